// The gas dialog, the Bergman window with its spectral density and t
// function, and the direct n,k inversion window, offscreen: values typed or
// chosen in each change the material, and each window leaves its screenshot
// in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <complex>
#include <memory>
#include <string>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "spectra/gui/spectra_dialogs.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "optical_constants/tests/material_test_windows.h"
#include "core/tests/null_workbook.h"
#include "core/text_routines.h"
#include "core/workbook_service.h"
#include <map>
#include "core/tests/test_folder.h"
#include "core/drawing_surface.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/direct_nk_inversion.h"
#include "core/user_interaction.h"
#include "optical_constants/material_list.h"
#include "optical_constants/gui/bergman_window.h"
#include "optical_constants/gui/gas_dialog.h"
#include "optical_constants/gui/inversion_window.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/gui/term_forms.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/gas.h"
#include "optical_constants/bergman_representation.h"
#include "spectra/gui/field_windows.h"

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment(
    "test_material_windows3_gui", install_material_test_windows, remove_material_test_windows);

}  // namespace

// ---------------------------------------------------------------------------
// Gas

TEST(gas_dialog, typed_fractions_are_normalised_and_accepted_into_the_material) {
  install_scripted_person();
  Tdf_list list;
  auto* gas = dynamic_cast<nv_gas*>(list.new_item("Gas"));
  ASSERT_NE(gas, nullptr);
  list.grid_row = list.item_count();

  // A new gas shows the argon values at 20 C; air 1 and argon 1 become 50
  // and 50 in the edits; the results are the mean of the two table rows.
  when_dialog<Tgas_property_form>(
      [](Tgas_property_form& f) {
        EXPECT_EQ(f.result_labels[0]->text(), "1.640");
        EXPECT_EQ(f.result_labels[1]->text(), "2.228");
        EXPECT_EQ(f.result_labels[2]->text(), "1.734");
        EXPECT_EQ(f.result_labels[3]->text(), "0.519");
        EXPECT_FALSE(f.user_group->isHidden());
        f.name_edit->setText("Air-argon 50/50");
        f.fraction_edits[0]->setText("1");
        f.fraction_edits[1]->setText("1");
        QTest::mouseClick(f.update_button, Qt::LeftButton);
        EXPECT_EQ(f.fraction_edits[0]->text(), "50.0");
        EXPECT_EQ(f.fraction_edits[1]->text(), "50.0");
        EXPECT_NEAR(f.result_labels[0]->text().toDouble(), 1.4145, 6e-4);  // (1.189 + 1.640)/2, three decimals
        screenshot(&f, "gas_dialog");
        QTest::mouseClick(f.ok_button, Qt::LeftButton);
      });
  list.edit_item();
  EXPECT_EQ(gas->object_name, "Air-argon 50/50");
  EXPECT_FLOAT_EQ(gas->c_air, 50.0f);
  EXPECT_FLOAT_EQ(gas->c_argon, 50.0f);
  EXPECT_NEAR(gas->density, 1.4145f, 1e-5f);
  EXPECT_NEAR(gas->thermal_conductivity, (0.02576f + 0.01734f) / 2.0f, 1e-6f);
  EXPECT_NEAR(gas->dynamic_viscosity, (1.811e-5f + 2.228e-5f) / 2.0f, 1e-10f);
  EXPECT_NEAR(gas->specific_heat, (1008.0f + 519.0f) / 2.0f, 1e-2f);
  // ISO 15099 at 273.15 K follows the new composition: the air-argon
  // conductivity lies between the pure-gas correlations.
  const float T = 273.15f;
  EXPECT_GT(gas->iso15099_thermal_conductivity(T), 0.002285f + 5.149e-5f * T);
  EXPECT_LT(gas->iso15099_thermal_conductivity(T), 0.002837f + 7.76e-5f * T);
}

TEST(gas_dialog, cancel_and_wrong_fractions_change_nothing_and_the_reduced_form_hides_rows) {
  scripted_person* person = &install_scripted_person();
  nv_gas gas("Krypton fill");
  gas.c_argon = 0.0f;
  gas.c_krypton = 100.0f;
  gas.dialog_option = 3;
  when_dialog<Tgas_property_form>([](Tgas_property_form& f) {
    EXPECT_TRUE(f.user_group->isHidden());
    EXPECT_TRUE(f.fraction_edits[2]->isHidden());
    EXPECT_TRUE(f.name_edit->isHidden());
    EXPECT_FALSE(f.temperature_edit->isEnabled());
    EXPECT_FALSE(f.fraction_edits[3]->isHidden());
    EXPECT_EQ(f.result_labels[0]->text(), "3.430");
    screenshot(&f, "gas_dialog_reduced");
    // Fractions adding up to 0 are refused and the results stay.
    f.fraction_edits[3]->setText("0");
    QTest::mouseClick(f.update_button, Qt::LeftButton);
    EXPECT_EQ(f.result_labels[0]->text(), "3.430");
    QTest::mouseClick(f.cancel_button, Qt::LeftButton);
  });
  EXPECT_FALSE(gas.edit_gas_properties());
  EXPECT_FLOAT_EQ(gas.c_krypton, 100.0f);
  EXPECT_FLOAT_EQ(gas.density, 1.64f);
  bool told = false;
  for (const auto& q : person->log())
    if (q.text.find("Volume fractions wrong!") != std::string::npos) told = true;
  EXPECT_TRUE(told);
}

// ---------------------------------------------------------------------------
// Bergman representation

namespace {

// Glass (eps 2.25) and a Drude metal (hbar wp = 8.9 eV, hbar g = 0.07 eV:
// eps = 1 - wp^2 / (w^2 + i w g)) from 300 to 2500 nm in a material list.
void glass_and_gold(Tdf_list& list) {
  auto* glass = dynamic_cast<nv_dielectric_function*>(list.new_item("Imported dielectric function"));
  glass->change_name("Glass");
  glass->set_data(300.0f, 2500.0f, {2.25f, 2.25f}, {0.0f, 0.0f});
  glass->spectral_unit = spec_unit_type::nanometer;
  auto* gold = dynamic_cast<nv_dielectric_function*>(list.new_item("Imported dielectric function"));
  gold->change_name("Gold");
  std::vector<float> g1, g2;
  for (int i = 0; i <= 220; ++i) {
    const double w = 1239.84 / (300.0 + 10.0 * i);
    const std::complex<double> e = 1.0 - 8.9 * 8.9 / std::complex<double>(w * w, w * 0.07);
    g1.push_back(static_cast<float>(e.real()));
    g2.push_back(static_cast<float>(e.imag()));
  }
  gold->set_data(300.0f, 2500.0f, g1, g2);
  gold->spectral_unit = spec_unit_type::nanometer;
}

// Trapezoid sums of the displayed g(n) and n g(n) on the window's grid.
void displayed_moments(const Tspec_dens& s, double& m0, double& m1) {
  m0 = m1 = 0.0;
  for (int i = 1; i < s.no_points; ++i) {
    const double a = s.xval(i - 1), b = s.xval(i);
    m0 += 0.5 * (s.yval(i - 1) + s.yval(i)) * (b - a);
    m1 += 0.5 * (a * s.yval(i - 1) + b * s.yval(i)) * (b - a);
  }
}

}  // namespace

TEST(bergman_window, parameters_spectral_density_and_t_function_follow_the_edits) {
  install_scripted_person();
  Tdf_list list;
  glass_and_gold(list);
  auto* b = dynamic_cast<Tbergman_df*>(list.new_item("Bergman representation"));
  ASSERT_NE(b, nullptr);
  b->change_name("Gold in glass (Bergman)");
  b->set_range(300.0f, 900.0f, 301, spec_unit_type::nanometer);
  b->show();
  auto* w = dynamic_cast<Tv_bergman_df*>(b->window());
  ASSERT_NE(w, nullptr);
  w->resize(820, 580);
  for (const char* id : {"parameters.volume_percolation", "parameters.spectral_density", "parameters.t_function"})
    EXPECT_NE(command_action(w, id), nullptr) << id;
  QAction* percolation = command_action(w, "parameters.volume_percolation");
  ASSERT_NE(percolation, nullptr);
  auto* parameters = qobject_cast<QMenu*>(percolation->parent());
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(parameters->title(), "Parameters");

  ASSERT_TRUE(trigger_command(w, "parameters.volume_percolation"));
  Tbergman_parameter_form* f = w->form();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), "Parameters for Bergman DF");
  EXPECT_EQ(f->vf_caption->text(), "Volume fraction f:");
  ASSERT_TRUE(f->drop_material(true, "Glass"));
  ASSERT_TRUE(f->drop_material(false, "Gold"));
  f->vf_edit->clear();
  QTest::keyClicks(f->vf_edit, "0.2");
  EXPECT_FLOAT_EQ(b->para_bergman().volume_fraction, 0.2f);
  // f = 0.2 with a metal in glass: the mixture absorbs where glass does not.
  float n1 = 0, k1 = 0;
  b->get_n_kappa(1e7f / 600.0f, n1, k1);
  EXPECT_GT(k1, 0.01f);
  screenshot(f, "bergman_parameter_form");

  // A percolation strength typed into its edit is taken, the density is
  // normalised anew (total weight 1 with g0, first moment (1 - f)/3) and the
  // material's n and k change.
  f->perc_edit->clear();
  QTest::keyClicks(f->perc_edit, "0.3");
  EXPECT_FLOAT_EQ(b->para_bergman().percolation, 0.3f);
  double m0 = 0, m1 = 0;
  displayed_moments(*b->spectral, m0, m1);
  EXPECT_NEAR(m0 + 0.3, 1.0, 2e-3);
  EXPECT_NEAR(m1, 0.8 / 3.0, 2e-3);
  float n2 = 0, k2 = 0;
  b->get_n_kappa(1e7f / 600.0f, n2, k2);
  EXPECT_GT(std::abs(n2 - n1) + std::abs(k2 - k1), 1e-3f);
  // A value outside [0, 1] enters 0 and shows "0.0".
  f->perc_edit->clear();
  QTest::keyClicks(f->perc_edit, "2");
  EXPECT_EQ(f->perc_edit->text(), "0.0");
  EXPECT_FLOAT_EQ(b->para_bergman().percolation, 0.0f);

  b->auto_scale_graphics(true, true);
  drawing().paint_mode = 10;
  b->update_plot();
  screenshot(w, "bergman_window");

  // The spectral density window.
  ASSERT_TRUE(trigger_command(w, "parameters.spectral_density"));
  ASSERT_NE(b->spectral->window(), nullptr);
  EXPECT_TRUE(b->spectral->window()->visible());
  if (auto* sw = dynamic_cast<QWidget*>(b->spectral->window())) {
    sw->resize(700, 500);
    screenshot(sw, "bergman_spectral_density");
  }

  // The t function over the material's range: t = e_m/(e_m - e_p).
  ASSERT_TRUE(trigger_command(w, "parameters.t_function"));
  TBergman_t_function& t = *b->t_function;
  ASSERT_NE(t.window(), nullptr);
  EXPECT_EQ(t.no_points, 301);
  float mr = 0, mi = 0, pr = 0, pi = 0;
  const float x = t.wavenumber_from_point(150);
  list.object_from_name("Glass");
  b->para_bergman().matrix_interpol(x, mr, mi);
  b->para_bergman().particle_interpol(x, pr, pi);
  const std::complex<double> em(mr, mi), ep(pr, pi);
  const std::complex<double> expected = em / (em - ep);
  EXPECT_NEAR(t.real_val(150), expected.real(), 1e-5 * std::abs(expected));
  EXPECT_NEAR(t.imag_val(150), expected.imag(), 1e-5 * std::abs(expected));
  if (auto* tw = dynamic_cast<QWidget*>(t.window())) {
    tw->resize(700, 500);
    screenshot(tw, "bergman_t_function");
  }

  // "View": the spectral density drawn into the material's graph.
  ASSERT_TRUE(trigger_command(w, "view.spectral_density"));
  EXPECT_TRUE(b->show_spectral_density);
  ASSERT_TRUE(trigger_command(w, "view.spectral_density"));
  EXPECT_FALSE(b->show_spectral_density);
  b->hide();
}

// ---------------------------------------------------------------------------
// Direct n,k inversion

TEST(inversion_window, a_glass_plate_is_inverted_and_exported_into_the_database) {
  scripted_person* person = &install_scripted_person();
  TMainWindow inv;
  // A 4 mm float glass: Cauchy n = 1.5 + 4000 nm^2 / lambda^2, kappa 2e-7,
  // R and T of the plate (two interfaces, incoherent multiple reflections,
  // R = r + (1-r)^2 r tau^2/(1 - r^2 tau^2), T = (1-r)^2 tau/(1 - r^2 tau^2),
  // r = ((n-1)^2 + kappa^2)/((n+1)^2 + kappa^2), tau = exp(-4 pi nu kappa d)),
  // measured in percent.
  const double d_cm = 0.4;
  auto n_of = [](double nm) { return 1.5 + 4000.0 / (nm * nm); };
  const double kappa = 2e-7;
  const int points = 221;
  std::vector<float> r_pc, t_pc;
  for (int i = 0; i < points; ++i) {
    const double nm = 300.0 + 10.0 * i;
    const double nu = 1e7 / nm;
    const double n = n_of(nm);
    const double r = ((n - 1) * (n - 1) + kappa * kappa) / ((n + 1) * (n + 1) + kappa * kappa);
    const double tau = std::exp(-4.0 * M_PI * nu * kappa * d_cm);
    const double den = 1.0 - r * r * tau * tau;
    r_pc.push_back(static_cast<float>(100.0 * (r + (1 - r) * (1 - r) * r * tau * tau / den)));
    t_pc.push_back(static_cast<float>(100.0 * (1 - r) * (1 - r) * tau / den));
  }
  inv.refl->set_data(300.0f, 2500.0f, r_pc);
  inv.trans->set_data(300.0f, 2500.0f, t_pc);
  inv.refl->auto_scale_graphics(true, true);
  inv.trans->auto_scale_graphics(true, true);

  inv.show();
  auto* w = dynamic_cast<Tv_direct_inversion*>(inv.window());
  ASSERT_NE(w, nullptr);
  w->resize(860, 600);
  EXPECT_FALSE(w->Import1->menuAction()->isVisible());

  // Percent data: every point has R + T > 1, which the run reports.
  person->queue_answer("4000");
  ASSERT_TRUE(trigger_command(w, "thickness"));
  EXPECT_DOUBLE_EQ(inv.thickness, 4000.0);
  EXPECT_EQ(w->thickness_label->text(), QString::fromUtf8("Thickness: 4000.000 µm"));
  person->clear_log();
  ASSERT_TRUE(trigger_command(w, "calculate"));
  bool inconsistent = false;
  for (const auto& q : person->log()) inconsistent |= q.text.find("Inconsistent data: R+T>1 !") != std::string::npos;
  EXPECT_TRUE(inconsistent);

  // "Divide by 100" in both measured windows, then the inversion.
  ASSERT_TRUE(trigger_command(w, "r"));
  ASSERT_TRUE(trigger_command(w, "t"));
  auto* rw = dynamic_cast<Tv_measured_rt<TReflectance>*>(inv.refl->window());
  auto* tw = dynamic_cast<Tv_measured_rt<TT>*>(inv.trans->window());
  ASSERT_NE(rw, nullptr);
  ASSERT_NE(tw, nullptr);
  ASSERT_TRUE(trigger_command(rw, "toolbar.divide_by_100"));
  ASSERT_TRUE(trigger_command(tw, "toolbar.divide_by_100"));
  EXPECT_NEAR(inv.trans->yval(0), t_pc[0] / 100.0f, 1e-6f);
  inv.refl->auto_scale_graphics(true, true);
  inv.trans->auto_scale_graphics(true, true);
  rw->resize(700, 480);
  tw->resize(700, 480);
  screenshot(rw, "inversion_reflectance");
  screenshot(tw, "inversion_transmittance");
  person->clear_log();
  ASSERT_TRUE(trigger_command(w, "calculate"));
  for (const auto& q : person->log()) ADD_FAILURE() << q.text;
  // eps = n^2 - kappa^2 + 2 n kappa i at the window's grid points (the
  // measured Singles limit the precision).
  for (int i : {0, 100, 250, 499}) {
    const double nm = inv.xval(i);
    const double n = n_of(nm);
    EXPECT_NEAR(inv.real_val(i), n * n - kappa * kappa, 2e-4) << nm;
    EXPECT_NEAR(inv.imag_val(i), 2.0 * n * kappa, 2e-6) << nm;
  }
  ASSERT_TRUE(trigger_command(w, "show_result_field"));
  ASSERT_NE(inv.the_df->window(), nullptr);
  float n_res = 0, k_res = 0;
  inv.the_df->get_n_kappa(1e7f / 1000.0f, n_res, k_res);
  EXPECT_NEAR(n_res, n_of(1000.0), 1e-4);
  screenshot(w, "inversion_window");

  // Export into a database folder: a name that exists is refused and asked
  // again; the browser lists the new material.
  const auto folder = make_test_folder("inversion_window");
  std::filesystem::create_directories(folder / "materials");
  {
    std::ofstream((folder / "materials" / "Old glass.oc").string()) << "Old glass\n";
  }
  TDF_Database browser;
  inv.df_database = &browser;
  ASSERT_TRUE(inv.connect_database(folder.string()));
  inv.database_connected = true;
  person->clear_log();
  for (const char* a : {"Old glass", "Float glass 4 mm", "Lab", "inverted from R and T"}) person->queue_answer(a);
  ASSERT_TRUE(trigger_command(w, "toolbar.result_to_database"));
  EXPECT_TRUE(std::filesystem::exists(folder / "materials" / "Float glass 4 mm.b"));
  EXPECT_TRUE(std::filesystem::exists(folder / "materials" / "Float glass 4 mm.oc"));
  bool refused = false;
  for (const auto& q : person->log())
    refused |= q.text.find("This material already exists in the database.") != std::string::npos;
  EXPECT_TRUE(refused);
  bool listed = false;
  for (const auto& e : browser.paralist) listed |= e.header.name == "Float glass 4 mm";
  EXPECT_TRUE(listed);

  // The window's configuration: saved as ".rtn" and opened in a new window,
  // with its measured spectra and thickness.
  const std::string rtn = (folder / "float glass.rtn").string();
  person->queue_answer(rtn);
  w->SaveAs1->trigger();
  ASSERT_TRUE(std::filesystem::exists(rtn));
  bool rtn_filter = false;
  for (const auto& q : person->log()) rtn_filter |= q.text.find("*.rtn") != std::string::npos;
  EXPECT_TRUE(rtn_filter);
  TMainWindow again;
  again.show();
  auto* w2 = dynamic_cast<Tv_direct_inversion*>(again.window());
  ASSERT_NE(w2, nullptr);
  person->queue_answer(rtn);
  w2->Open1->trigger();
  EXPECT_DOUBLE_EQ(again.thickness, 4000.0);
  EXPECT_EQ(w2->thickness_label->text(), QString::fromUtf8("Thickness: 4000.000 µm"));
  EXPECT_FLOAT_EQ(again.refl->yval(10), inv.refl->yval(10));
  again.hide();
  inv.hide();
  std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------
// Complex field imports

namespace {

// Cells as texts, numbers read from them (1-based rows and columns).
class text_book : public null_workbook {
 public:
  std::map<std::pair<int, int>, std::string> cells;
  int row() const override { return 0; }
  int col() const override { return 0; }
  std::string read_cell_text(const std::string&, int r, int c) override {
    auto it = cells.find({r, c});
    return it == cells.end() ? std::string() : it->second;
  }
  bool cell_is_empty(const std::string& s, int r, int c) override { return read_cell_text(s, r, c).empty(); }
  bool cell_contains_number(const std::string& s, int r, int c) override {
    float v = 0;
    return number_from_string(read_cell_text(s, r, c), v);
  }
  double read_cell_number(const std::string& s, int r, int c) override {
    float v = 0;
    return number_from_string(read_cell_text(s, r, c), v) ? v : 0.0;
  }
};

}  // namespace

TEST(complex_field_window, file_and_workbook_imports_fill_the_field) {
  scripted_person* person = &install_scripted_person();
  const auto folder = make_test_folder("complex_import");
  // A standard file of eps of a Lorentz oscillator at 700 1/cm on 5 points.
  const std::string std_file = (folder / "lorentz.std").string();
  {
    std::ofstream out(std_file);
    out << "400\n800\n5 2\nLorentz oscillator\n";
    for (int i = 0; i < 5; ++i) {
      const double w = 400.0 + 100.0 * i, w0 = 700, wp = 500, g = 40;
      const double d = (w0 * w0 - w * w) * (w0 * w0 - w * w) + g * g * w * w;
      out << 2.1 + wp * wp * (w0 * w0 - w * w) / d << " " << wp * wp * g * w / d << "\n";
    }
  }
  nv_generic_complex_field f("Oscillator");
  f.spectral_unit = spec_unit_type::wavenumber;
  f.plotpara_real->title = "Oscillator";
  f.plotpara_real->y_axis->text = "Dielectric function";
  f.show();
  auto* w = dynamic_cast<complex_import_window<nv_generic_complex_field>*>(f.window());
  ASSERT_NE(w, nullptr);
  person->queue_answer(std_file);
  // After the import the range dialog asks for the unit of the data read.
  when_dialog<Trange_dialog>([](Trange_dialog& d) { d.accept(); });
  ASSERT_TRUE(trigger_command(w, "import.from_file"));
  ASSERT_EQ(f.no_points, 5);
  EXPECT_FLOAT_EQ(f.min, 400.0f);
  EXPECT_FLOAT_EQ(f.max, 800.0f);
  EXPECT_NEAR(f.real_val(2), 2.1 + 500.0 * 500.0 * (700.0 * 700.0 - 600.0 * 600.0) /
                                       ((700.0 * 700.0 - 600.0 * 600.0) * (700.0 * 700.0 - 600.0 * 600.0) +
                                        1600.0 * 600.0 * 600.0),
              1e-4);
  EXPECT_EQ(f.comment, "Lorentz oscillator");

  // Workbook columns x, real, imaginary from the cursor; a row with a word
  // is skipped by the non-visual field, a decimal comma is accepted.
  text_book book;
  const char* rows[][3] = {{"1", "2", "3"}, {"2", "4", "6"}, {"2.5", "word", "1"}, {"3", "6,0", "9"}, {"4", "8", "12"}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) book.cells[{r + 1, c + 1}] = rows[r][c];
  set_report_window(&book);
  when_dialog<Trange_dialog>([](Trange_dialog& d) { d.accept(); });
  ASSERT_TRUE(trigger_command(w, "workbook.import_complex"));
  set_report_window(nullptr);
  ASSERT_EQ(f.no_points, 4);
  EXPECT_FLOAT_EQ(f.min, 1.0f);
  EXPECT_FLOAT_EQ(f.max, 4.0f);
  EXPECT_FLOAT_EQ(f.real_val(2), 6.0f);
  EXPECT_FLOAT_EQ(f.imag_val(3), 12.0f);
  w->resize(760, 520);
  screenshot(w, "complex_field_window_imported");
  f.hide();
  std::filesystem::remove_all(folder);
}
