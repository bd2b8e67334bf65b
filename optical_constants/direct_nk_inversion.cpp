/*
 * Derives the optical constants of a plate from measured reflectance and transmittance and exports
 * the result to a material database. TMainWindow holds the two spectra, the thickness and the
 * result material. Calculate_df samples both spectra on the window's own grid, passes each pair to
 * invert_plate and copies the permittivity into the_df, which the export then saves. Run the
 * calculation before an export, because the export writes whatever the_df holds at that moment.
 * The database actions share path_to_database and database_connected.
 */
#include "optical_constants/direct_nk_inversion.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <utility>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/df_database_browser.h"
#include "spectra/field_graph.h"
#include "spectra/spectrum_formats.h"

namespace {

constexpr long double four_pi = 12.566370614359172L;

// Gives both measured spectra the same starting grid and a 0 to 1 ordinate, which suits fractions
// rather than percent. The axis limits are set after set_spectrum_axis so that the explicit values
// stand.
template <class Spectrum>
void set_up_spectrum(Spectrum& s, const char* title) {
  s.set_range(320.0f, 2500.0f, 500, spec_unit_type::nanometer);
  s.set_spectrum_axis();
  axis_object& x = *s.plotpara->x_axis;
  x.data_min = 320.0f;
  x.data_max = 2500.0f;
  x.tick_length = 500.0f;
  x.decimals = 0;
  axis_object& y = *s.plotpara->y_axis;
  y.name = y.text = title;
  y.data_min = 0.0f;
  y.data_max = 1.0f;
  y.tick_length = 0.2f;
  y.decimals = 1;
  s.plotpara->title = title;
  s.backup_plotparas();
}

}  // namespace

// The inversion of one point, in extended precision (see the header).
plate_inversion invert_plate(double R_in, double T_in, double wavenumber, double thickness_cm) {
  plate_inversion out;
  // Both values are divisors further on, R indirectly through r, so values near zero are refused
  // along with a zero wavenumber. The returned struct then still has valid = false.
  if (R_in <= 1e-5 || T_in <= 1e-5 || wavenumber == 0.0) return out;
  const long double R = R_in, T = T_in, nu = wavenumber, d = thickness_cm;
  const long double A = T * T + 2.0L - (1.0L - R) * (1.0L - R);
  const long double disc = A * A - 8.0L * R + 4.0L * R * R;
  if (disc < 0.0L) return out;
  // The smaller root of (2 - R) r^2 - A r + R = 0. Example without absorption: R = 0.076923 and T
  // = 0.923077 give A = 2, sqrt(disc) = 1.846154 and r = 0.04; then tau = 1, kappa = 0 and n =
  // (1.04 + 0.4) / 0.96 = 1.5.
  const long double r = (A - std::sqrt(disc)) / (2.0L * (2.0L - R));
  const long double tau = (R - r) / (T * r);
  // Written as a negation so that NaN is rejected too, along with values whose logarithm does not
  // exist.
  if (!(tau > 0.0L)) return out;
  // A tau above 1 makes kappa negative. This happens when R + T > 1: R = 0.1 and T = 0.95 give r
  // of about 0.050 and tau of about 1.05.
  const long double kappa = -std::log(tau) / (four_pi * nu * d);
  const long double root = 4.0L * r - kappa * kappa * (1.0L - r) * (1.0L - r);
  // The test on r must stay ahead of the next line, which divides by 1 - r.
  if (root < 0.0L || r >= 1.0L) return out;
  const long double n = (1.0L + r + std::sqrt(root)) / (1.0L - r);
  out.valid = true;
  out.r = static_cast<double>(r);
  out.tau = static_cast<double>(tau);
  out.kappa = static_cast<double>(kappa);
  out.n = static_cast<double>(n);
  // Only the square of kappa enters here, so a negative kappa affects eps1 like a positive one,
  // while the imaginary part is cut to 0 below.
  out.eps1 = static_cast<double>(n * n - kappa * kappa);
  const long double eps2 = 2.0L * n * kappa;
  out.eps2 = eps2 < 0.0L ? 0.0 : static_cast<double>(eps2);
  return out;
}

void plate_r_t(double n, double kappa, double wavenumber, double thickness_cm, double& R, double& T) {
  // r = ((n-1)^2 + k^2)/((n+1)^2 + k^2), tau = exp(-4 pi nu k d)
  const double r = ((n - 1) * (n - 1) + kappa * kappa) / ((n + 1) * (n + 1) + kappa * kappa);
  // Example: nu = 20000 1/cm (500 nm), kappa = 0.01 and d = 1e-4 cm (1 micrometre) give an
  // exponent of -0.251 and tau of about 0.78.
  const double tau = std::exp(-static_cast<double>(four_pi) * wavenumber * kappa * thickness_cm);
  const double den = 1.0 - r * r * tau * tau;
  R = r + (1 - r) * (1 - r) * r * tau * tau / den;
  T = (1 - r) * (1 - r) * tau / den;
}

// ---------------------------------------------------------------------------

TT::TT(std::string name) : Tgeneric_y_field(std::move(name)) {
  set_up_spectrum(*this, "Transmittance");
  check_imports_as_measured(*this, measured_quantity::transmittance, object_name);
}

// Turns percent values into the fractions the inversion expects. Each click scales the current
// data again, so a second click divides by 100 once more.
void TT::divide_by_100_click() {
  multiply_by(0.01f);
  redraw_field(*this);
}

TReflectance::TReflectance(std::string name) : Tgeneric_y_field(std::move(name)) {
  set_up_spectrum(*this, "Reflectance");
  check_imports_as_measured(*this, measured_quantity::reflectance, object_name);
}

void TReflectance::divide_by_100_click() {
  multiply_by(0.01f);
  redraw_field(*this);
}

// ---------------------------------------------------------------------------

TMainWindow::TMainWindow(std::string name)
    : Tgeneric_complex_field(std::move(name)),
      trans(std::make_unique<TT>()),
      refl(std::make_unique<TReflectance>()),
      the_df(std::make_unique<TDielectric_function>("Result")) {
  // The window owns the three objects through its unique pointers; owner is only the link back to
  // it.
  trans->owner = refl->owner = the_df->owner = this;
  set_range(320.0f, 2500.0f, 500, spec_unit_type::nanometer);
  axis_object& x = *plotpara_real->x_axis;
  x.data_min = 320.0f;
  x.data_max = 2500.0f;
  x.tick_length = 500.0f;
  plotpara_real->y_axis->name = plotpara_real->y_axis->text = "Dielectric function";
  plotpara_real->title = "Dielectric function from R and T";
  // The export writes this text as the type name in the material header.
  the_df->type_spec = "Imported dielectric function";
}

TMainWindow::~TMainWindow() = default;

// Only stores the range, in the unit of the window's x axis; the factor itself is worked out by
// the next Calculate_df.
void TMainWindow::set_reflectance_correction(float range_min, float range_max) {
  correct_reflectance_in_selected_range = true;
  correct_reflectance_range_min = range_min;
  correct_reflectance_range_max = range_max;
}

void TMainWindow::reset_reflectance_correction() { correct_reflectance_in_selected_range = false; }

void TMainWindow::Calculate_df() {
  // 1. The reflectance correction factor: R is scaled down so that R + T <= 1
  //    inside the range.
  long double factor = 1.0L;
  if (correct_reflectance_in_selected_range) {
    for (std::int32_t i = 0; i < no_points; ++i) {
      const float x = xval(i);
      if (x < correct_reflectance_range_min || x > correct_reflectance_range_max) continue;
      const float nu = wavenumber_from_point(i);
      const long double R = refl->interpol(nu), T = trans->interpol(nu);
      // The smallest factor wins, so the worst point decides. Example: R = 0.3 and T = 0.8 give
      // 0.2 / 0.3 = 0.667, which brings R down to 0.2.
      if (R + T > 1.0L) factor = std::min(factor, (1.0L - T) / R);
    }
    std::ostringstream text;
    text << "Correction factor: " << static_cast<double>(factor);
    user_interaction_service().show_message("Reflectance correction", text.str());
  }
  correction_factor = static_cast<double>(factor);

  // 2. The inversion point by point.
  const double d = thickness * 1e-4;  // cm
  // The flags collect problems over the whole grid, so each message appears at most once per run
  // instead of once per point.
  bool too_small = false, zero_wavenumber = false, inconsistent = false;
  std::vector<float> e1(static_cast<std::size_t>(no_points), 0.0f), e2(e1.size(), 0.0f);
  for (std::int32_t i = 0; i < no_points; ++i) {
    // The spectra are read by wavenumber, so their grids and units may differ from those of the
    // window.
    const float nu = wavenumber_from_point(i);
    // The factor found inside the selected range scales R at every grid point, also outside that
    // range.
    const double R = static_cast<double>(factor * refl->interpol(nu));
    const double T = trans->interpol(nu);
    if (R <= 1e-5 || T <= 1e-5) too_small = true;
    if (nu == 0.0f) zero_wavenumber = true;
    if (R + T > 1.0) inconsistent = true;
    const plate_inversion p = invert_plate(R, T, nu, d);
    if (!p.valid) continue;  // eps = 0 there
    e1[static_cast<std::size_t>(i)] = static_cast<float>(p.eps1);
    e2[static_cast<std::size_t>(i)] = static_cast<float>(p.eps2);
  }
  set_data(min, max, e1, e2);

  // 3. Messages, then the result material takes the grid and the values.
  if (too_small) show_error_message("Reflectance or transmittance too close to zero!");
  if (zero_wavenumber) show_error_message("Wavenumber = 0 !");
  if (inconsistent)
    show_error_message("Inconsistent data: R+T>1 !\n\rNevertheless the data were processed. Negative imaginary parts set to 0.");
  // The result material takes over number of points, limits, values and unit together, so that its
  // grid matches the window's before its axis and graphics are scaled.
  the_df->change_no_points(no_points);
  the_df->set_data(min, max, real_data, imag_data);
  the_df->spectral_unit = spectral_unit;
  the_df->set_spectrum_axis();
  the_df->auto_scale_graphics(true, true);
}

void TMainWindow::Update1Click() {
  Calculate_df();
  redraw_field(*this);
}

// Zero is excluded because invert_plate divides by the thickness. A new value does not recalculate
// the result by itself.
void TMainWindow::Thickness2Click() {
  const auto refused = [](const std::string& answer) { return "Thickness: " + answer + " is not accepted."; };
  // Cancel keeps the thickness.
  if (auto v =
          ask_single("Thickness", " Unit : Micrometer", trim(single_to_string(static_cast<float>(thickness), 5, 0)),
                     {.minimum = 0.0, .minimum_excluded = true}, refusals_saying(refused)))
    thickness = *v;
}

// Checks the subfolder before changing anything, so a failed attempt keeps the previous paths. The
// return value reports success; setting database_connected is left to the callers.
bool TMainWindow::connect_database(const std::string& folder, bool silent) {
  const std::string sub = folder + "/materials";
  std::error_code ec;
  if (!std::filesystem::is_directory(sub, ec)) {
    if (!silent)
      show_error_message("Incorrect database structure\n\rSubfolder " + sub + " not found.\n\r\n\rTry to connect again!");
    return false;
  }
  program_wide_settings().database_path = folder;
  path_to_database = material_folder_of(folder);
  if (df_database) {
    df_database->path_to_database = path_to_database;
    df_database->update_database_path();
  }
  return true;
}

void TMainWindow::Connect1Click() {
  const auto folder = user_interaction_service().choose_folder("Select database directory", "");
  // Cancel leaves the present connection as it is.
  if (!folder) return;
  database_connected = connect_database(*folder);
}

void TMainWindow::Open2Click() {
  // Without a connection, the "database" folder in the application directory is tried first.
  if (!database_connected) database_connected = connect_database(file_in_application_directory("database"));
  if (database_connected && df_database) df_database->show();
}

// Names become file names: besides / \ * < > (the characters the question
// names) every name the material folder refuses is refused too, and an
// empty or cancelled name ends the export.
bool TMainWindow::SpeedButton2Click() {
  if (!database_connected) database_connected = connect_database(file_in_application_directory("database"));
  if (!database_connected) return false;
  std::string name;
  for (;;) {
    const auto answer = user_interaction_service().input_box("New material", "Material name:", "");
    if (!answer || trim(*answer).empty()) return false;
    name = *answer;
    std::error_code ec;
    // Passing ec makes a file system error count as "not found" instead of throwing.
    if (std::filesystem::exists(path_to_database + name + ".oc", ec)) {
      show_error_message("This material already exists in the database. Please use a different name!");
      continue;
    }
    if (name.find_first_of("/\\*<>") != std::string::npos || !legal_material_name(name)) {
      show_error_message("The specified name contains illegal characters (like /,\\,*,<,>). Please use a different name!");
      continue;
    }
    break;
  }
  const std::string io_error = "I/O error during exporting " + name;
  // The material is renamed before saving, so it keeps the new name even when the save fails.
  the_df->change_name(name);
  the_df->configuration_filename = path_to_database + name + ".b";
  // The data file comes before the header file: when this save fails, no ".oc" entry for the
  // material is created.
  if (!the_df->save_configuration()) {
    show_error_message(io_error);
    return false;
  }
  material_header h;
  h.name = name;
  h.type_name = the_df->type_spec;
  h.minimum = the_df->min;
  h.maximum = the_df->max;
  h.unit_text = unitstring_from_unit(the_df->spectral_unit);
  // Cancel here, or at the comment, keeps the last entry and the export goes on. Both texts stay
  // in the window as defaults for the next export.
  if (auto a = user_interaction_service().input_box(name, "Entry created by:", username)) username = *a;
  h.author = username;
  h.date = make_date_string();
  if (auto c = user_interaction_service().input_box(name, "Comment:", comment)) comment = *c;
  h.comment = comment;
  const std::string text = material_header_text(h);
  if (!save_file_atomically(path_to_database + name + ".oc", text.data(), text.size())) {
    show_error_message(io_error);
    return false;
  }
  if (df_database) df_database->update_all();
  return true;
}

// The order of these writes is the file format and must match load_config. The result material and
// the correction settings are not written, so the_df has to be calculated again after loading.
void TMainWindow::store_config(object_stream& s) {
  Tgeneric_complex_field::store_config(s);
  refl->store_config(s);
  trans->store_config(s);
  s.write_f64(thickness);
}

// Reads everything into temporaries first, so a read that throws leaves the window's spectra and
// thickness untouched.
void TMainWindow::load_config(object_stream& s) {
  complex_field_record own;
  read_complex_record(s, own);
  auto new_refl = std::make_unique<TReflectance>();
  auto new_trans = std::make_unique<TT>();
  new_refl->load_config(s);
  new_trans->load_config(s);
  const double d = s.read_f64();
  apply_complex_record(own);
  refl = std::move(new_refl);
  trans = std::move(new_trans);
  // The new spectra were built without an owner and need the link back to this window.
  refl->owner = trans->owner = this;
  thickness = d;
}
