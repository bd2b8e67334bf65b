// Measured data take one road into a spectrum, whichever way they come: the
// toolbar's Import, the spectrum window, the pane and glass-coating wizards,
// the measured-coating window (each driven as a person does, through Qt's
// own file dialog), the automation member and the batch. Three files that
// declare what they hold give on each route the values the file declares
// and the same board lines:
//   a Perkin-Elmer ASCII "%R" file, 10 .. 50 % at 400 .. 800 nm:
//     R(lambda) = (lambda - 300 nm) / 1000 nm;
//   a SpectraCalc transmittance (y type 128) of 20 .. 100 % at 400 .. 800 nm:
//     T(lambda) = (lambda - 300 nm) / 500 nm;
//   a JCAMP-DX absorbance at 12500 .. 25000 1/cm (800 .. 400 nm) whose
//     values are A = lambda / 1000 nm - 0.3 at lambda = 1e7 / nu, linear in
//     lambda, so the wavelength grid holds it exactly: T = 10^-A at its
//     points.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/gui/command_table.h"
#include "core/message_board.h"
#include "core/tests/dialog_script.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "engine/batch_fit_engine.h"
#include "engine/engine_automation.h"
#include "engine/engine_model.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "layers/glass_coating_wizard.h"
#include "layers/gui/layer_windows.h"
#include "layers/layers.h"
#include "layers/measured_coating_data.h"
#include "layers/pane_wizard.h"
#include "optical_constants/direct_nk_inversion.h"
#include "optical_constants/gui/material_windows.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_measured_data_routes_gui", install_program_windows);

constexpr int format_jcamp = 3, format_spc = 4, format_pe_ascii = 9;
enum class quantity { reflectance, transmittance };

struct measured_file {
  std::string name;
  int format;
  quantity q;
  std::function<double(double)> expected;  // the fraction at lambda (nm)
  std::vector<std::string> said;           // what the board must say
};

void write_pe_percent_reflectance(const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  f << "PE UV       SUBTECH     SPECTRUM    ASCII       PEDS        4.00        -1\r\n"
       "#HDR\r\nsample 7\r\n#GR\r\nnm\r\n%R\r\n1.0\r\n0.0\r\n#DATA\r\n";
  for (int nm = 400; nm <= 800; nm += 100) f << nm << ".000000\t" << (nm - 300) / 10 << ".000000\r\n";
}

// A new-layout SpectraCalc file of one spectrum of Singles (exponent 128).
void write_spc_percent_transmittance(const std::string& path) {
  std::string b(512 + 32, '\0');
  b[1] = 75;
  b[3] = static_cast<char>(128);
  const std::int32_t n = 5, subfiles = 1;
  const double first = 400.0, last = 800.0;
  std::memcpy(&b[4], &n, 4);
  std::memcpy(&b[8], &first, 8);
  std::memcpy(&b[16], &last, 8);
  std::memcpy(&b[24], &subfiles, 4);
  b[28] = 3;                          // nanometres
  b[29] = static_cast<char>(128);     // transmittance
  for (float v : {20.0f, 40.0f, 60.0f, 80.0f, 100.0f}) b.append(reinterpret_cast<const char*>(&v), 4);
  std::ofstream(path, std::ios::binary) << b;
}

void write_jcamp_absorbance_wavenumbers(const std::string& path) {
  std::ostringstream s;
  s << std::setprecision(10);
  s << "##TITLE=absorbance\n##JCAMP-DX=4.24\n##DATA TYPE=UV/VIS SPECTRUM\n##XUNITS=1/CM\n##YUNITS=ABSORBANCE\n"
       "##FIRSTX=12500\n##LASTX=25000\n##NPOINTS=5\n##XYDATA=(X++(Y..Y))\n12500";
  for (int k = 0; k < 5; ++k) s << ' ' << (1e7 / (12500.0 + 3125.0 * k)) / 1000.0 - 0.3;
  s << "\n##END=\n";
  std::ofstream(path, std::ios::binary) << s.str();
}

// What a route made of a file: the fraction at 400, 500 .. 800 nm and the
// board lines of the import check, each without the name of the spectrum
// it speaks of.
struct route_result {
  bool taken = false;
  std::vector<double> values;
  std::vector<std::string> lines;
};

std::vector<std::string> check_lines() {
  std::vector<std::string> out;
  for (std::string line : message_board().lines()) {
    for (const char* part : {": the file declares", "The file gives its x values", "The SpectraCalc file's"}) {
      const std::size_t at = line.find(part);
      if (at == std::string::npos) continue;
      out.push_back(part[0] == ':' ? line.substr(at + 2) : line.substr(at));
      break;
    }
  }
  return out;
}

template <class Field>
std::vector<double> samples(const Field& f) {
  std::vector<double> v;
  for (int nm = 400; nm <= 800; nm += 100) v.push_back(f.interpol(1e7f / static_cast<float>(nm)));
  return v;
}

// The person at the file dialog picks the file's format and types its name.
void pick(QFileDialog& d, const measured_file& file, const std::string& path) {
  d.selectNameFilter(d.nameFilters().value(file.format - 1));
  type_file_name(d, path);
}

// The person picks the file in the one file dialog that `act` opens (after
// answering the sample description box first where `asks_sample`).
void import_as_a_person(const measured_file& file, const std::string& path, const std::function<void()>& act,
                        bool asks_sample = false) {
  real_dialogs dialogs;
  dialog_script person;
  if (asks_sample) person.then<QInputDialog>([](QInputDialog& d) { d.accept(); });
  person.then<QFileDialog>([&](QFileDialog& d) { pick(d, file, path); });
  act();
  EXPECT_TRUE(person.finished());
  EXPECT_TRUE(person.unexpected.empty()) << person.unexpected.front();
}

// A configuration whose first spectrum is of the file's quantity on
// 400 .. 800 nm and the only one taking part in the import.
void prepare_spectrum(TVEXOR_98_main& m, quantity q) {
  for (int i = 0; i < m.the_spectra->count(); ++i) m.the_spectra->spectrum(i)->import_measured_data = false;
  TSpectrum_simulation& s = *m.the_spectra->spectrum(0);
  s.spectrum_type = q == quantity::reflectance ? 0 : 1;
  s.import_measured_data = true;
  s.set_range(400.0f, 800.0f, 41, spec_unit_type::nanometer);
  s.experiment->skip_range_dialog_after_import = true;
}

using route = std::function<bool(const measured_file&, const std::string&, std::vector<double>&)>;

bool toolbar(const measured_file& file, const std::string& path, std::vector<double>& values) {
  TVEXOR_98_main m;
  prepare_spectrum(m, file.q);
  Tv_vexor_98_main w(m);
  w.resize(1100, 760);
  w.show();
  QApplication::processEvents();
  message_board().clear();
  import_as_a_person(file, path, [&] { click_toolbar_button(&w, w.import_button); }, true);
  values = samples(*m.the_spectra->spectrum(0)->experiment);
  return !m.the_spectra->spectrum(0)->last_import_failed;
}

bool spectrum_window(const measured_file& file, const std::string& path, std::vector<double>& values) {
  TVEXOR_98_main m;
  prepare_spectrum(m, file.q);
  TSpectrum_simulation& s = *m.the_spectra->spectrum(0);
  s.show();
  auto* window = dynamic_cast<QWidget*>(s.window());
  EXPECT_NE(window, nullptr);
  if (!window) return false;
  message_board().clear();
  import_as_a_person(file, path, [&] { ASSERT_TRUE(trigger_command(window, "import.from_file")); });
  if (file.format == format_jcamp) screenshot(window, "measured_routes_spectrum_window_absorbance");
  values = samples(*s.experiment);
  s.hide();
  return !s.last_import_failed;
}

bool pane_wizard(const measured_file& file, const std::string& path, std::vector<double>& values) {
  Tpane_wizard pane;
  pane.current_step = file.q == quantity::reflectance ? 1 : 2;
  pane.update();
  pane.show();
  auto* w = dynamic_cast<Tv_wizard*>(pane.window());
  EXPECT_NE(w, nullptr);
  if (!w) return false;
  QApplication::processEvents();
  w->sync();
  message_board().clear();
  import_as_a_person(file, path, [&] { QTest::mouseClick(w->action_button, Qt::LeftButton); });
  QApplication::processEvents();
  if (file.format == format_pe_ascii) screenshot(w, "measured_routes_pane_wizard_percent_r");
  TMainWindow& inversion = *pane.nk_inversion_window;
  const Tgeneric_y_field& f = file.q == quantity::reflectance ? static_cast<Tgeneric_y_field&>(*inversion.refl)
                                                              : static_cast<Tgeneric_y_field&>(*inversion.trans);
  values = samples(f);
  pane.hide();
  return f.last_import_file == path;
}

bool glass_coating_wizard(const measured_file& file, const std::string& path, std::vector<double>& values) {
  auto owner = create_layer("Glass coating (measured)");
  Tglass_coating_wizard wizard;
  wizard.my_coating = dynamic_cast<Glass_coating*>(owner.get());
  EXPECT_NE(wizard.my_coating, nullptr);
  if (!wizard.my_coating) return false;
  wizard.my_coating->my_data->set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  wizard.my_coating->my_data->change_no_points(5);
  wizard.restart();
  wizard.show();
  auto* w = dynamic_cast<Tv_wizard*>(wizard.window());
  EXPECT_NE(w, nullptr);
  if (!w) return false;
  QApplication::processEvents();
  // Step 3 imports the reflectance of the uncoated glass, step 4 its
  // transmittance.
  const int clicks = file.q == quantity::reflectance ? 2 : 3;
  for (int k = 0; k < clicks; ++k) QTest::mouseClick(w->right_button, Qt::LeftButton);
  EXPECT_TRUE(w->action_button->isVisible());
  message_board().clear();
  import_as_a_person(file, path, [&] { QTest::mouseClick(w->action_button, Qt::LeftButton); });
  const std::vector<float>& held = file.q == quantity::reflectance ? wizard.rho_s : wizard.tau_s;
  values.assign(held.begin(), held.end());
  wizard.hide();
  return held.size() == 5;
}

bool measured_coating_window(const measured_file& file, const std::string& path, std::vector<double>& values) {
  Tmeasured_coating_data d;
  d.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  d.change_no_points(5);
  d.show();
  auto* window = dynamic_cast<QWidget*>(d.window());
  EXPECT_NE(window, nullptr);
  if (!window) return false;
  message_board().clear();
  const bool r = file.q == quantity::reflectance;
  import_as_a_person(file, path,
                     [&] { ASSERT_TRUE(trigger_command(window, r ? "import.reflectance_top" : "import.transmittance")); });
  const std::vector<float>& held = r ? d.reflectance_top : d.transmittance;
  values.assign(held.begin(), held.end());
  d.hide();
  return d.input_path == path;
}

bool automation(const measured_file& file, const std::string& path, std::vector<double>& values) {
  TVEXOR_98_main m;
  prepare_spectrum(m, file.q);
  message_board().clear();
  std::string error;
  const bool ok = m.automation_target().import_measured_data(0, path, file.format, error);
  EXPECT_TRUE(ok) << error;
  values = samples(*m.the_spectra->spectrum(0)->experiment);
  return ok;
}

bool batch(const measured_file& file, const std::string& path, std::vector<double>& values) {
  TVEXOR_98_main m;
  // A batch's input files lie in the folder of its configuration.
  m.configuration_file = (std::filesystem::path(path).parent_path() / "batch.vx2").string();
  prepare_spectrum(m, file.q);
  vexor_batch_engine engine(m);
  message_board().clear();
  std::string why;
  const bool ok = engine.import_input_spectrum(1, path, file.format, 0, why);
  EXPECT_TRUE(ok) << why;
  values = samples(*m.the_spectra->spectrum(0)->experiment);
  return ok;
}

// The absorbance file's transmittance where the routes read it: the pairs
// at lambda = 1e7 / nu (nm) lie 57.1 nm apart at the shortest, so the grid
// in nm takes 8 points 400 + 400 j / 7 holding T = 10^-A(lambda) exactly
// (A is linear in lambda), and between them the straight line of the grid.
double absorbance_file_transmittance(double nm) {
  const auto t = [](double l) { return std::pow(10.0, -(l / 1000.0 - 0.3)); };
  const double step = 400.0 / 7.0;
  const int j = std::min(6, static_cast<int>((nm - 400.0) / step));
  const double a = 400.0 + step * j, b = a + step;
  return t(a) + (nm - a) / step * (t(b) - t(a));
}

}  // namespace

TEST(measured_data_routes, every_route_takes_a_declared_file_to_the_same_fractions_and_board_lines) {
  const scoped_error_popups popups(false);
  const fs::path dir = make_test_folder("measured_routes");
  const std::vector<measured_file> files = {
      {"sample_R.asc", format_pe_ascii, quantity::reflectance, [](double nm) { return (nm - 300.0) / 1000.0; },
       {"the file declares its values in percent (%R); they were divided by 100."}},
      {"sample_T.spc", format_spc, quantity::transmittance, [](double nm) { return (nm - 300.0) / 500.0; },
       {"The SpectraCalc file's transmittance values reach 100.00, above 2: they are percent.",
        "the file declares its values in percent (% Transmittance); they were divided by 100."}},
      {"sample_A.jdx", format_jcamp, quantity::transmittance, absorbance_file_transmittance,
       {"The file gives its x values in 1/cm; they were converted to nm (8 points from 400.00 to 800.00 nm).",
        "the file declares absorbance (ABSORBANCE); its values were converted to transmittance T = 10^-A."}},
  };
  write_pe_percent_reflectance((dir / files[0].name).string());
  write_spc_percent_transmittance((dir / files[1].name).string());
  write_jcamp_absorbance_wavenumbers((dir / files[2].name).string());
  const std::vector<std::pair<std::string, route>> routes = {
      {"toolbar", toolbar},
      {"spectrum window", spectrum_window},
      {"pane wizard", pane_wizard},
      {"glass-coating wizard", glass_coating_wizard},
      {"measured-coating window", measured_coating_window},
      {"automation", automation},
      {"batch", batch},
  };
  for (const measured_file& file : files) {
    const std::string path = (dir / file.name).string();
    for (const auto& [name, run] : routes) {
      SCOPED_TRACE(name + ", " + file.name);
      std::vector<double> values;
      EXPECT_TRUE(run(file, path, values));
      ASSERT_EQ(values.size(), 5u);
      for (int k = 0; k < 5; ++k) {
        const double nm = 400.0 + 100.0 * k;
        EXPECT_NEAR(values[static_cast<std::size_t>(k)], file.expected(nm), 2e-6) << "at " << nm << " nm";
      }
      EXPECT_EQ(check_lines(), file.said);
    }
  }
  fs::remove_all(dir);
}

// The spectrum window of the start configuration shows no deviation until
// the spectrum is measured: R and T against the zeros of no measurement
// are no deviation.
TEST(measured_data_routes, the_spectrum_window_shows_no_deviation_without_a_measurement) {
  const scoped_error_popups popups(false);
  const fs::path dir = make_test_folder("measured_routes_deviation");
  const measured_file file{"sample_T.spc", format_spc, quantity::transmittance, nullptr, {}};
  const std::string path = (dir / file.name).string();
  write_spc_percent_transmittance(path);
  TVEXOR_98_main m;
  prepare_spectrum(m, quantity::transmittance);
  TSpectrum_simulation& s = *m.the_spectra->spectrum(0);
  s.recalc();
  s.show();
  auto* window = dynamic_cast<Tv_spectrum_simulation*>(s.window());
  ASSERT_NE(window, nullptr);
  window->resize(900, 560);
  QApplication::processEvents();
  window->refresh();
  EXPECT_EQ(window->deviation_label->text().toStdString(), "---");
  screenshot(window, "measured_routes_spectrum_window_no_measurement");

  import_as_a_person(file, path, [&] { ASSERT_TRUE(trigger_command(window, "import.from_file")); });
  window->refresh();
  // The vacuum stack's T = 1 against the measured (lambda - 300) / 500 on
  // 400 .. 800 nm: the mean of (1 - T)^2 over the 41 points of the grid.
  double sum = 0.0;
  for (int i = 0; i < 41; ++i) {
    const double nm = 400.0 + 10.0 * i;
    sum += std::pow(1.0 - (nm - 300.0) / 500.0, 2);
  }
  const std::string shown = window->deviation_label->text().toStdString();
  ASSERT_NE(shown, "---");
  EXPECT_NEAR(std::stod(shown), sum / 41.0, 1e-6);
  screenshot(window, "measured_routes_spectrum_window_measured");
  s.hide();
  fs::remove_all(dir);
}
