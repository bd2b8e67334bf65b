/*
 * Holds the inversion formulas for a bare and a coated pane, the shared machinery of wizards that
 * import spectra step by step, and the glass coating wizard built on it. An imported spectrum
 * lands in my_import_field, is resampled onto the result grid into the array of the current step,
 * and is shown again from that array by update(). The last step runs the derived class's
 * compute(), which here removes the glass from the coated pane's spectra and stores the coating's
 * own reflectances and transmittance.
 */
#include "layers/glass_coating_wizard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/drawing_surface.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/layers.h"
#include "layers/measured_coating_data.h"
#include "spectra/spectrum.h"
#include "spectra/spectrum_formats.h"

namespace {
constexpr double four_pi = 4.0 * std::numbers::pi;
}

// Inverts R and T of a thick pane with incoherent multiple reflections: first the surface
// reflectance r, then kappa from the internal transmission, then n. For R = 1/13 and T = 12/13
// this gives r = 0.04, ratio 1, kappa 0 and n = 1.5. Early returns can leave r and kappa filled,
// so callers have to test valid.
pane_inversion_result pane_inversion(double R, double T, double nu, double d, bool clamp_kappa) {
  pane_inversion_result out;
  const double A = T * T + 2.0 - (1.0 - R) * (1.0 - R);
  // Discriminant of (2 - R) r^2 - A r + R = 0, the equation left after eliminating the internal
  // transmission.
  const double disc = A * A - 8.0 * R + 4.0 * R * R;
  // The negated comparison also refuses NaN; R = 2 would make the divisor below zero.
  if (!(disc >= 0.0) || R == 2.0) return out;
  // The smaller root is the surface reflectance. In the example A = 2 and sqrt(disc) = 1.84615, so
  // r = 0.15385 x 0.5 / 1.92308 = 0.04.
  out.r = (A - std::sqrt(disc)) * 0.5 / (2.0 - R);
  // This quotient is the transmission of a single pass through the glass, exp(-4 pi nu d kappa). R
  // = T = 0 gives 0/0 and is refused by the next test.
  const double ratio = (R - out.r) / (out.r * T);
  if (!(ratio > 0.0) || !std::isfinite(ratio) || nu == 0.0 || d == 0.0) return out;
  out.kappa = std::log(ratio) * (-1.0 / (four_pi * nu * d));
  // Measured noise can push the ratio above 1 and kappa below 0. Without the clamp the negative
  // value stays and t_i comes out above 1.
  if (clamp_kappa && out.kappa < 0.0) out.kappa = 0.0;
  // Solves r = ((n - 1)^2 + kappa^2) / ((n + 1)^2 + kappa^2) for n. The minus signs below pick the
  // larger solution, because r - 1 is negative for r < 1.
  const double root = 4.0 * out.r - ((out.r - 1.0) * out.kappa) * ((out.r - 1.0) * out.kappa);
  if (!(root >= 0.0) || out.r == 1.0) return out;
  out.n = (-out.r - 1.0 - std::sqrt(root)) / (out.r - 1.0);
  out.t_i = std::exp(-four_pi * nu * d * out.kappa);
  // The inner reflectance is taken from n alone, without kappa.
  out.r_i = ((out.n - 1.0) / (out.n + 1.0)) * ((out.n - 1.0) / (out.n + 1.0));
  out.valid = std::isfinite(out.n) && std::isfinite(out.t_i) && out.t_i > 0.0;
  return out;
}

// Strips the glass from the coated pane: rho_s and tau_s of the bare pane give its inner
// reflectance and transmission, then the multiple reflections between coating and back surface are
// solved in closed form. An uncoated pane with ri = 0.04, ti = 1, rho_1 = rho_2 = 1/13 and tau =
// 12/13 returns a bare glass surface: 0.04, 0.04 and 0.96.
coating_values extract_coating(double rho_s, double tau_s, double rho_1, double rho_2, double tau, double nu) {
  coating_values out;
  const pane_inversion_result g = pane_inversion(rho_s, tau_s, nu, wizard_glass_thickness_cm, false);
  if (!g.valid) return out;
  const double ri = g.r_i, ti = g.t_i;
  // Common denominator, from solving rho_2 = ri + (1 - ri)^2 x / (1 - ri x) for x = ti^2 times the
  // coating's glass-side reflectance. In the example G = 0.9231.
  const double G = (1.0 - ri) * (1.0 - ri) + (rho_2 - ri) * ri;
  if (G == 0.0) return out;
  // Measuring errors can carry the results slightly outside 0 to 1.
  const auto clamp01 = [](double v) { return std::max(0.0, std::min(1.0, v)); };
  // Subtracts the light that passed the coating, was reflected at the back and came out again:
  // 0.0769 - 0.0369 = 0.04 in the example.
  out.reflectance_top = clamp01(rho_1 - tau * tau * ri / G);
  out.reflectance_bottom = clamp01((rho_2 - ri) / (ti * ti * G));
  out.transmittance = clamp01((1.0 - ri) * tau / G / ti);
  out.valid = std::isfinite(out.reflectance_top) && std::isfinite(out.reflectance_bottom) &&
              std::isfinite(out.transmittance);
  return out;
}

// ---------------------------------------------------------------------------

Tspectra_wizard::Tspectra_wizard(std::string caption)
    : Tgeneric_wizard(std::move(caption)), my_import_field(std::make_unique<Tgeneric_y_field>("Import")) {
  my_import_field->owner = this;
}

Tspectra_wizard::~Tspectra_wizard() = default;

// Without a grid the arrays become empty. Resizing keeps old values by index and fills new points
// with 0; it does not interpolate, which is the job of resample_step.
void Tspectra_wizard::size_arrays() {
  const field_base* g = grid_field();
  const auto n = static_cast<std::size_t>(g ? std::max<std::int32_t>(g->no_points, 0) : 0);
  for (std::vector<float>* a : arrays) a->resize(n, 0.0f);
}

void Tspectra_wizard::resample_step(int step) {
  const step_spectrum s = spectrum_of_step(step);
  field_base* g = grid_field();
  if (!s.values || !g) return;
  size_arrays();
  // The import field is asked by wavenumber, so its own point count and spacing need not match the
  // grid's.
  for (std::int32_t i = 0; i < g->no_points; ++i)
    (*s.values)[static_cast<std::size_t>(i)] = my_import_field->interpol(g->wavenumber_from_point(i));
}

void Tspectra_wizard::restart() {
  size_arrays();
  Tgeneric_wizard::restart();
}

// Rebuilds the import field from the current step's array, overwriting what the field held. New or
// rescaled data therefore has to go through resample_step before this is called.
void Tspectra_wizard::update() {
  Tgeneric_wizard::update();
  size_arrays();
  action_visible = action2_visible = false;
  // Step 2 sets the range and needs just the first button; import steps show both.
  if (current_step == 2) action_visible = true;
  const step_spectrum s = spectrum_of_step(current_step);
  field_base* g = grid_field();
  if (s.values && g) {
    // The step's array becomes the import field on the grid.
    float lo = 0, hi = 0;
    grid_range(lo, hi);
    my_import_field->set_data(lo, hi, *s.values);
    my_import_field->spectral_unit = g->spectral_unit;
    my_import_field->set_spectrum_axis();
    if (my_import_field->plotpara) {
      my_import_field->plotpara->title = s.title;
      if (my_import_field->plotpara->y_axis) my_import_field->plotpara->y_axis->text = s.y_text;
    }
    my_import_field->auto_scale_graphics(true, true);
    action_visible = action2_visible = true;
  }
}

void Tspectra_wizard::do_it() {
  if (current_step == 2) {
    set_grid();
    // The dialog may have changed the number of points.
    size_arrays();
  } else if (current_step >= first_import_step && current_step <= last_import_step) {
    // Every step imports a reflectance or a transmittance, checked as
    // measured data of that quantity.
    const step_spectrum s = spectrum_of_step(current_step);
    // Has to be set before the import starts, so that the incoming data is checked as the right
    // quantity.
    check_imports_as_measured(*my_import_field,
                              s.y_text == "Transmittance" ? measured_quantity::transmittance
                                                          : measured_quantity::reflectance,
                              s.title);
    // After a failed or cancelled import the array is left alone, and update() below restores the
    // display from it.
    if (wizard_import_spectrum(*my_import_field, actions[static_cast<std::size_t>(current_step - 1)]))
      resample_step(current_step);
  }
  update();
}

void Tspectra_wizard::do_it_2() {
  if (current_step < first_import_step || current_step > last_import_step) return;
  // Scales the field first and then copies it to the array. Every press divides again: 85 becomes
  // 0.85, then 0.0085.
  my_import_field->divide_by_100();
  resample_step(current_step);
  update();
}

bool Tspectra_wizard::step_finished() {
  // Takes the field over once more when the step is left, so the array matches what the field
  // holds at that moment.
  if (current_step >= first_import_step && current_step <= last_import_step) resample_step(current_step);
  if (current_step == max_step) return compute();
  return true;
}

void Tspectra_wizard::use_divide_by_100_hints() {
  welcome_last_line =
      "If your spectra are scaled in %, please use the \"Divide by 100\" button to scale them to the range 0 ... 1.";
  welcome_last_line_step_2 =
      "Spectra scaled in % must first be converted to the range 0 ... 1 with a separate conversion tool.";
}

// Expects bad_count of at least 1, since the text names the first bad point and counts the others.
void Tspectra_wizard::report_undefined_points(const std::string& what, int first_bad, int bad_count) {
  field_base* g = grid_field();
  float lo = 0, hi = 0;
  grid_range(lo, hi);
  // Position in the grid's own unit, assuming equal spacing: index 100 of 500 points from 320 to
  // 2500 gives 756.87. A grid of one point would divide by zero, so it reports lo.
  const float x = g && g->no_points > 1
                      ? lo + (hi - lo) * static_cast<float>(first_bad) / static_cast<float>(g->no_points - 1)
                      : lo;
  user_interaction_service().show_message(
      object_name,
      "Problem: the " + what + " cannot be computed at " + trim(single_to_string(x, 10, 2)) + " " +
          (g ? unitstring_from_unit(g->spectral_unit) : std::string{}) + " and " + std::to_string(bad_count - 1) +
          " further points (a logarithm or square root is undefined there).\n\rPlease narrow the spectral range "
          "or check the spectra. Nothing was changed.",
      message_kind::warning);
}

void Tspectra_wizard::draw_display(drawing_surface& canvas, int W, int H) {
  const step_spectrum s = spectrum_of_step(current_step);
  // Import steps and the last step show the plot; the others show the welcome text.
  if (s.values || current_step == max_step) {
    draw_spectrum(canvas, W, H, *my_import_field);
    return;
  }
  clear_display(canvas, W, H);
  canvas.set_text_color(0);
  canvas.set_font(surface_font{drawing().font_string, 30, 0});
  const text_size t = canvas.text_extent(welcome_title);
  // The ascent is added because the text is placed by its baseline. Titles wider than the window
  // start at the left edge.
  canvas.text_out(std::max(0, (W - t.width) / 2), (H - t.height) / 15 + t.ascent, welcome_title);
  canvas.set_font(surface_font{drawing().font_string, 20, 0});
  // Stops at the shorter of the two lists, so a line without a position is not drawn.
  for (std::size_t k = 0; k < welcome_lines.size() && k < welcome_line_positions.size(); ++k) {
    const text_size l = canvas.text_extent(welcome_lines[k]);
    // Positions are fractions of the free height: position 2 of 10 with H = 420 and a line height
    // of 20 puts the top at 80. Multiplying before the integer division keeps the precision.
    canvas.text_out(W / 10, (H - l.height) * welcome_line_positions[k] / welcome_divisor + l.ascent, welcome_lines[k]);
  }
  canvas.set_font(surface_font{drawing().font_string, 16, 0});
  const std::string& last = current_step == 2 ? welcome_last_line_step_2 : welcome_last_line;
  const text_size l = canvas.text_extent(last);
  canvas.text_out(W / 15, (H - l.height) * 9 / 10 + l.ascent, last);
}

// ---------------------------------------------------------------------------

Tglass_coating_wizard::Tglass_coating_wizard() : Tspectra_wizard("Glass coating wizard") {
  first_import_step = 3;
  last_import_step = 7;
  // The base sizes exactly these arrays, and compute() relies on all of them having the grid's
  // length.
  arrays = {&rho_s, &tau_s, &rho_1, &rho_2, &tau};
  // Entry k of each list belongs to step k + 1; do_it() takes its import caption from the second
  // list in this way.
  set_steps(
      {"Please read the information above.",
       wizard_lines({"Step 1: Set the wanted spectral range.", "The range must be fully covered by all imported spectra."}),
       wizard_lines({"Step 2: Import the reflectance spectrum of the uncoated pane.", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 3: Import the transmittance spectrum of the uncoated pane", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 4: Import the reflectance spectrum (coating side) of the coated pane.", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 5: Import the reflectance spectrum (glass side) of the coated pane.", "The spectrum must be scaled from 0 to 1."}),
       wizard_lines({"Step 6: Import the transmittance spectrum of the coated pane.", "The spectrum must be scaled from 0 to 1."}),
       "Step 7: All data collected."},
      {"", "Set the spectral range", "Import reflectance spectrum of blank pane",
       "Import transmittance spectrum of blank pane", "Import reflectance spectrum of coated pane (coating side)",
       "Import reflectance spectrum of coated pane (glass side)", "Import transmittance spectrum of coated pane",
       "Finish computation"},
      {"", "-----", "Divide by 100", "Divide by 100", "Divide by 100", "Divide by 100", "Divide by 100", "---"});
  welcome_title = "Welcome to glass coating wizard!";
  welcome_lines = {"First set the wanted spectral range (must be fully covered by the input spectra)",
                   "Be prepared to supply 5 spectra:",
                   "- reflectance of the uncoated pane",
                   "- transmittance of the uncoated pane",
                   "- reflectance of the coated pane (coating side)",
                   "- reflectance of the coated pane (glass side)",
                   "- transmittance of the coated pane"};
  welcome_line_positions = {2, 3, 4, 5, 6, 7, 8};
  welcome_divisor = 10;
  welcome_last_line =
      "If your spectra are scaled in %, please use the \"Divide by 100\" button to scale them to 0 ... 1";
  welcome_last_line_step_2 = welcome_last_line;
  update();
}

Tglass_coating_wizard::~Tglass_coating_wizard() = default;

// Null as long as no coating is attached. The grid methods accept that: the arrays are then empty,
// the range is 0 to 0 and compute() fails.
Tmeasured_coating_data* Tglass_coating_wizard::data() const {
  return my_coating ? my_coating->my_data.get() : nullptr;
}

field_base* Tglass_coating_wizard::grid_field() const { return data(); }

void Tglass_coating_wizard::grid_range(float& lo, float& hi) const {
  lo = hi = 0;
  if (auto* d = data()) {
    lo = d->min;
    hi = d->max;
  }
}

// Steps outside 3 to 7 return null values, by which the base recognises a step without a spectrum.
Tspectra_wizard::step_spectrum Tglass_coating_wizard::spectrum_of_step(int step) {
  switch (step) {
    case 3: return {&rho_s, "Reflectance of uncoated glass", "Reflectance"};
    case 4: return {&tau_s, "Transmittance of uncoated glass", "Transmittance"};
    case 5: return {&rho_1, "Coating side reflectance of coated glass", "Reflectance"};
    case 6: return {&rho_2, "Glass side reflectance of coated glass", "Reflectance"};
    case 7: return {&tau, "Transmittance of coated glass", "Transmittance"};
    default: return {};
  }
}

void Tglass_coating_wizard::update() { Tspectra_wizard::update(); }

void Tglass_coating_wizard::draw_display(drawing_surface& canvas, int W, int H) {
  if (current_step == 2) {
    clear_display(canvas, W, H);
    centred_text(canvas, W, H / 2 - 15, 30, "Set the spectral range for the results");
    return;
  }
  Tspectra_wizard::draw_display(canvas, W, H);
}

void Tglass_coating_wizard::set_grid() {
  if (auto* d = data()) d->do_range_dialog(0);
}

// All or nothing: results are collected in local vectors and moved into the coating data only when
// every point could be computed, so a failure leaves the earlier data untouched.
bool Tglass_coating_wizard::compute() {
  Tmeasured_coating_data* d = data();
  if (!d) return false;
  size_arrays();
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(d->no_points, 0));
  std::vector<float> top(n), bottom(n), trans(n);
  int first_bad = -1, bad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double nu = d->wavenumber_from_point(static_cast<std::int32_t>(i));
    const coating_values c = extract_coating(rho_s[i], tau_s[i], rho_1[i], rho_2[i], tau[i], nu);
    if (!c.valid) {
      if (first_bad < 0) first_bad = static_cast<int>(i);
      ++bad;
      // The loop goes on after a bad point to get the full count for the message.
      continue;
    }
    top[i] = static_cast<float>(c.reflectance_top);
    bottom[i] = static_cast<float>(c.reflectance_bottom);
    trans[i] = static_cast<float>(c.transmittance);
  }
  if (bad > 0) {
    report_undefined_points("glass coating", first_bad, bad);
    return false;
  }
  d->reflectance_top = std::move(top);
  d->reflectance_bottom = std::move(bottom);
  d->transmittance = std::move(trans);
  // Set after the three spectra are in place, together with valid_result, which this method sets
  // only on success.
  d->data_changed = true;
  valid_result = true;
  return true;
}
