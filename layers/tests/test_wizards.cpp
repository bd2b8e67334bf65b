// The layer wizards' computations: the glass-coating Part's reference
// numbers, and panes, coatings, laminates and prints simulated with the
// stack's own kernel from known constants and recovered by the wizards.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>

#include "core/program_settings.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "layers/foil_wizard.h"
#include "layers/glass_coating_wizard.h"
#include "layers/measured_coating_data.h"
#include "layers/pane_wizard.h"
#include "layers/screenprint_wizard.h"
#include "layers/tests/stack_fixtures.h"
#include "optical_constants/direct_nk_inversion.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/material.h"

using namespace stack_testing;
using cd = std::complex<double>;

namespace {

// Glass of the wizards: 0.4 cm, n = 1.52, weak absorption.
constexpr double n_glass = 1.52, kappa_glass = 2.0e-7, d_glass = 0.4;

// R and T of a stack at normal incidence from the first item (angle 0) or
// from the last one (angle 180).
rt from_top(Tlayer_controller& s, double nu) { return compute(s, static_cast<float>(nu), 0, 0); }
rt from_bottom(Tlayer_controller& s, double nu) { return compute(s, static_cast<float>(nu), 180, 0); }

thick_layer* add_thick(stack_fixture& f, Tlayer_controller& s, dielectric_function_link* df, double d_cm) {
  auto* l = f.add<thick_layer>(s, "Thick layer", df, d_cm);
  l->coherent = false;
  return l;
}

std::string temp_file(const std::string& name) {
  const char* t = std::getenv("TMPDIR");
  return (std::filesystem::path(t ? t : "/tmp") / name).string();
}

// An x-y text file of a spectrum in nm: y(wavelength) for 300 .. 2600 nm.
std::string write_xy(const std::string& name, const std::function<double(double)>& y_of_nm, double scale = 1.0) {
  const std::string path = temp_file(name);
  std::ofstream out(path);
  for (int nm = 300; nm <= 2600; nm += 5) out << nm << "\t" << scale * y_of_nm(nm) << "\r\n";
  return path;
}

}  // namespace

TEST(PaneInversion, ReferenceNumbersOfTheGlassCoatingWizard) {
  const pane_inversion_result p = pane_inversion(0.08, 0.90, 20000, 0.4, false);
  ASSERT_TRUE(p.valid);
  EXPECT_NEAR(p.r, 0.0425, 5e-5);
  EXPECT_NEAR(p.kappa, 2.01e-7, 0.005e-7);
  EXPECT_NEAR(p.n, 1.519, 5e-4);
  EXPECT_NEAR(p.t_i, 0.980, 5e-4);
  // The coating 0.05 / 0.07 / 0.80 on that pane is measured as 0.0762,
  // 0.1043 and 0.7528, and those turn back into the coating.
  const coating_values c = extract_coating(0.08, 0.90, 0.0762, 0.1043, 0.7528, 20000);
  ASSERT_TRUE(c.valid);
  EXPECT_NEAR(c.reflectance_top, 0.05, 2e-4);
  EXPECT_NEAR(c.reflectance_bottom, 0.07, 2e-4);
  EXPECT_NEAR(c.transmittance, 0.80, 2e-4);
  // Clamping: values outside 0 .. 1 are stored as 0 and 1.
  const coating_values high = extract_coating(0.08, 0.90, 0.0, 0.1043, 1.2, 20000);
  EXPECT_EQ(high.transmittance, 1.0);
  EXPECT_EQ(high.reflectance_top, 0.0);
  // Undefined points: no reflectance, no transmittance.
  EXPECT_FALSE(pane_inversion(0.0, 0.9, 20000, 0.4, false).valid);
  EXPECT_FALSE(pane_inversion(0.08, 0.0, 20000, 0.4, false).valid);
}

TEST(PaneInversion, RecoversAGlassPaneSimulatedByTheStackKernel) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  f.set_halfspaces(air, air);
  for (const cd n : {cd(n_glass, kappa_glass), cd(1.9, 5e-7), cd(1.45, 0.0)}) {
    add_thick(f, *f.stack, f.material("glass", n), d_glass);
    for (double nu : {8000.0, 15000.0, 25000.0}) {
      const rt v = from_top(*f.stack, nu);
      const pane_inversion_result p = pane_inversion(v.R, v.T, nu, d_glass, false);
      ASSERT_TRUE(p.valid) << n << " " << nu;
      EXPECT_NEAR(p.n, n.real(), 2e-4) << nu;
      EXPECT_NEAR(p.kappa, n.imag(), 2e-9) << nu;
      EXPECT_NEAR(p.r_i, std::pow((n.real() - 1) / (n.real() + 1), 2), 2e-5);
    }
    f.stack->grid_row = 2;
    f.stack->delete_item();
  }
}

// Coating: 60 nm absorbing film on glass. The coating's own values come from
// air / film / glass halfspace, the measurements from the coated 0.4 cm pane.
struct coating_case {
  stack_fixture f;
  Tlayer_controller* coating = nullptr;  // air / film / glass halfspace
  Tlayer_controller* coated = nullptr;   // air / film / glass / air
  Tlayer_controller* blank = nullptr;    // air / glass / air
  coating_case() {
    auto* air = f.material("air", 1.0);
    auto* glass = f.material("glass", cd(n_glass, kappa_glass));
    auto* film = f.material("film", cd(2.3, 0.25));
    auto* glass_clear = f.material("glass clear", n_glass);
    coating = f.stack;
    f.set_halfspaces(*coating, air, glass_clear);
    f.add(*coating, "Thin film", film, 60e-7);
    coated = f.stacks->new_layer_stack();
    f.set_halfspaces(*coated, air, air);
    f.add(*coated, "Thin film", film, 60e-7);
    add_thick(f, *coated, glass, d_glass);
    blank = f.stacks->new_layer_stack();
    f.set_halfspaces(*blank, air, air);
    add_thick(f, *blank, glass, d_glass);
  }
};

TEST(GlassCoatingWizard, ExtractsACoatingSimulatedByTheStackKernel) {
  coating_case c;
  for (double nu : {6000.0, 12000.0, 18000.0, 24000.0}) {
    const rt own_front = from_top(*c.coating, nu), own_back = from_bottom(*c.coating, nu);
    const rt pane = from_top(*c.blank, nu);
    const rt coated_front = from_top(*c.coated, nu), coated_back = from_bottom(*c.coated, nu);
    const coating_values v = extract_coating(pane.R, pane.T, coated_front.R, coated_back.R, coated_front.T, nu);
    ASSERT_TRUE(v.valid);
    EXPECT_NEAR(v.reflectance_top, own_front.R, 1e-4) << nu;
    EXPECT_NEAR(v.reflectance_bottom, own_back.R, 1e-4) << nu;
    EXPECT_NEAR(v.transmittance, own_front.T, 1e-4) << nu;
    EXPECT_GT(std::fabs(own_front.R - own_back.R), 0.01);  // an absorbing film: the two sides differ
  }
}

TEST(GlassCoatingWizard, StepsImportsDivisionAndResultOnTheLayer) {
  coating_case c;
  auto layer_owner = create_layer("Glass coating (measured)");
  auto* layer = dynamic_cast<Glass_coating*>(layer_owner.get());
  ASSERT_NE(layer, nullptr);
  Tmeasured_coating_data& data = *layer->my_data;
  data.set_range(400.0f, 2000.0f, 81, spec_unit_type::nanometer);
  data.change_no_points(81);
  const std::vector<float> before = data.transmittance;

  auto value = [](Tlayer_controller* s, bool back, bool reflect) {
    return [s, back, reflect](double nm) {
      const rt v = back ? from_bottom(*s, 1e7 / nm) : from_top(*s, 1e7 / nm);
      return reflect ? v.R : v.T;
    };
  };
  // The coated pane's transmittance comes in percent.
  const std::vector<std::string> files = {
      write_xy("rho_s.xy", value(c.blank, false, true)), write_xy("tau_s.xy", value(c.blank, false, false)),
      write_xy("rho_1.xy", value(c.coated, false, true)), write_xy("rho_2.xy", value(c.coated, true, true)),
      write_xy("tau.xy", value(c.coated, false, false), 100.0)};

  Tglass_coating_wizard w;
  w.my_coating = layer;
  w.restart();
  EXPECT_FALSE(w.back_enabled);
  EXPECT_FALSE(w.action_visible);
  w.forward_click();  // to step 2
  EXPECT_TRUE(w.action_visible);
  EXPECT_FALSE(w.action2_visible);
  w.forward_click();
  for (int step = 3; step <= 7; ++step) {
    ASSERT_EQ(w.current_step, step);
    EXPECT_EQ(w.action2_caption, "Divide by 100");
    w.my_import_field->last_import_filter_index = 2;
    ui().queue_answer(files[static_cast<std::size_t>(step - 3)]);
    w.do_it();
    if (step == 7) w.do_it_2();
    w.forward_click();
  }
  EXPECT_EQ(w.current_step, 8);
  EXPECT_EQ(w.forward_caption, "Finish!");
  EXPECT_EQ(data.transmittance, before) << "nothing is written before the last step";
  w.forward_click();
  EXPECT_TRUE(w.closed);
  ASSERT_TRUE(w.valid_result);
  for (std::int32_t i = 0; i < data.no_points; i += 10) {
    const double nu = data.wavenumber_from_point(i);
    const rt own_front = from_top(*c.coating, nu), own_back = from_bottom(*c.coating, nu);
    // The files hold 5 nm steps: linear interpolation between them.
    EXPECT_NEAR(data.reflectance_top[static_cast<std::size_t>(i)], own_front.R, 2e-3) << i;
    EXPECT_NEAR(data.reflectance_bottom[static_cast<std::size_t>(i)], own_back.R, 2e-3) << i;
    EXPECT_NEAR(data.transmittance[static_cast<std::size_t>(i)], own_front.T, 2e-3) << i;
  }
}

TEST(GlassCoatingWizard, UndefinedPointsRefuseTheFinishAndLeaveTheLayerAsItWas) {
  auto layer_owner = create_layer("Glass coating (measured)");
  auto* layer = dynamic_cast<Glass_coating*>(layer_owner.get());
  Tmeasured_coating_data& data = *layer->my_data;
  data.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  data.change_no_points(5);
  data.transmittance.assign(5, 0.5f);
  Tglass_coating_wizard w;
  w.my_coating = layer;
  w.restart();
  w.rho_s.assign(5, 0.08f);
  w.tau_s.assign(5, 0.90f);
  w.tau_s[2] = 0.0f;  // an opaque point of the blank pane
  w.rho_1.assign(5, 0.07f);
  w.rho_2.assign(5, 0.10f);
  w.tau.assign(5, 0.75f);
  w.current_step = 8;
  w.update();
  ui().clear_log();
  w.forward_click();
  EXPECT_FALSE(w.valid_result);
  EXPECT_FALSE(w.closed);
  EXPECT_EQ(w.current_step, 8);
  EXPECT_EQ(data.transmittance, std::vector<float>(5, 0.5f));
  ASSERT_FALSE(ui().log().empty());
  EXPECT_NE(ui().log().back().text.find("cannot be computed at 600"), std::string::npos) << ui().log().back().text;
}

TEST(WizardBase, ButtonsAndDefaults) {
  Tgeneric_wizard w;
  EXPECT_EQ(w.max_step, 1);
  EXPECT_EQ(w.explanation, "Step 1: Dummy");
  EXPECT_EQ(w.action_caption, "No action defined");
  EXPECT_EQ(w.forward_caption, "Finish!");
  ui().clear_log();
  w.do_it();
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].text, "No action defined!");
  w.forward_click();
  EXPECT_TRUE(w.valid_result);
  EXPECT_TRUE(w.closed);
  // Without a window library a modal run ends at once without a result.
  EXPECT_FALSE(w.run_modally());
}

TEST(PaneWizard, StepsAndTheInversionOfASimulatedPane) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  f.set_halfspaces(air, air);
  add_thick(f, *f.stack, f.material("glass", cd(n_glass, kappa_glass)), d_glass);

  Tpane_wizard w;
  EXPECT_EQ(w.max_step, 4);
  EXPECT_FALSE(w.back_enabled);
  TMainWindow& nk = *w.nk_inversion_window;
  nk.set_range(400.0f, 2000.0f, 33, spec_unit_type::nanometer);
  // Spectra in percent on the window's grid, divided by 100 on steps 1 and 2.
  for (auto* s : {static_cast<Tgeneric_y_field*>(nk.refl.get()), static_cast<Tgeneric_y_field*>(nk.trans.get())}) {
    std::vector<float> v(33);
    for (int i = 0; i < 33; ++i) {
      const rt r = from_top(*f.stack, nk.wavenumber_from_point(i));
      v[static_cast<std::size_t>(i)] = 100.0f * (s == nk.refl.get() ? r.R : r.T);
    }
    s->set_data(400.0f, 2000.0f, v);
    s->spectral_unit = spec_unit_type::nanometer;
  }
  const float t_before = nk.trans->yval(5);
  w.do_it_2();  // step 1: only the reflectance
  EXPECT_FLOAT_EQ(nk.trans->yval(5), t_before);
  w.forward_click();
  w.do_it_2();
  EXPECT_FLOAT_EQ(nk.trans->yval(5), t_before / 100.0f);
  w.forward_click();
  ASSERT_EQ(w.current_step, 3);
  ui().queue_answer("4000");  // micrometres
  w.do_it();
  EXPECT_DOUBLE_EQ(nk.thickness, 4000.0);
  for (int i = 0; i < 33; i += 8) {
    float n = 0, k = 0;
    nk.the_df->get_n_kappa(nk.wavenumber_from_point(i), n, k);
    EXPECT_NEAR(n, n_glass, 5e-4) << i;
    EXPECT_NEAR(k, kappa_glass, 5e-9) << i;
  }
  w.forward_click();
  EXPECT_EQ(w.forward_caption, "Finish!");
  // No usable database: the wizard stays in step 4.
  program_wide_settings().database_path = temp_file("no such database");
  w.forward_click();
  EXPECT_EQ(w.current_step, 4);
  EXPECT_FALSE(w.closed);
}

TEST(FoilWizard, RecoversTheFoilOfASimulatedLaminate) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  auto* glass = f.material("glass", cd(n_glass, kappa_glass));
  const cd n_foil(1.75, 3e-6);
  const double d_foil_micron = 380;
  auto* foil = f.material("foil", n_foil);
  Tlayer_controller* pane = f.stack;
  f.set_halfspaces(*pane, air, air);
  add_thick(f, *pane, glass, d_glass);
  Tlayer_controller* laminate = f.stacks->new_layer_stack();
  f.set_halfspaces(*laminate, air, air);
  add_thick(f, *laminate, glass, d_glass);
  add_thick(f, *laminate, foil, d_foil_micron * 1e-4);
  add_thick(f, *laminate, glass, d_glass);
  for (double nu : {6000.0, 12000.0, 20000.0}) {
    const rt p = from_top(*pane, nu), l = from_top(*laminate, nu);
    const foil_point v = foil_constants(p.R, p.T, p.R, p.T, l.R, l.T, nu, d_foil_micron);
    ASSERT_TRUE(v.valid);
    // The wizard's laminate reflectance leaves out the surfaces' factors
    // (1 - r_i)^2 on the interface and back-surface terms, about 8 % of
    // terms that are themselves of the size of rho (here 0.005): the index
    // comes out some 4 % low. kappa is within the laminate's neglected terms
    // (about 1e-3 in T) over 4 pi nu d.
    EXPECT_NEAR(v.n, n_foil.real(), 0.07) << nu;
    EXPECT_LT(v.n, n_foil.real());
    EXPECT_NEAR(v.kappa, n_foil.imag(), 2e-3 / (4 * std::numbers::pi * nu * d_foil_micron * 1e-4) + 1e-7) << nu;
  }
  // The Part's edge cases: a laminate transmitting what both panes' surfaces
  // and bulks pass gives kappa 0; a reflectance of the outer terms only gives n1.
  const double nu = 20000;
  const pane_inversion_result g = pane_inversion(0.08, 0.9, nu, 0.4, true);
  const double t_plain = (1 - g.r_i) * (1 - g.r_i) * g.t_i * g.t_i;
  const double r_outer = g.r_i + std::pow(g.t_i * g.t_i, 2) * g.r_i;  // t_f = 1
  const foil_point e = foil_constants(0.08, 0.9, 0.08, 0.9, r_outer, t_plain, nu, 380);
  ASSERT_TRUE(e.valid);
  EXPECT_NEAR(e.kappa, 0.0, 1e-12);
  EXPECT_NEAR(e.n, g.n, 1e-9);
}

TEST(FoilWizard, ThicknessDialogStepsAndPercentSpectra) {
  Tfoil_wizard w;
  EXPECT_EQ(w.max_step, 9);
  EXPECT_EQ(w.thickness, 100.0f);
  ui().queue_answer("3,8");
  ui().queue_answer("380");
  ui().clear_log();
  EXPECT_TRUE(w.ask_thickness());
  EXPECT_EQ(w.thickness, 380.0f);
  bool refused = false;
  for (const auto& q : ui().log())
    refused |= q.text == "3,8 cannot be converted to a valid thickness value. Please try again!";
  EXPECT_TRUE(refused);
  EXPECT_EQ(ui().log().front().text, " Unit : Micrometer");

  w.my_imported_df->set_range(500.0f, 1500.0f, 11, spec_unit_type::nanometer);
  w.my_imported_df->change_no_points(11);
  // Constant spectra, the laminate's transmittance in percent.
  const std::vector<double> values = {0.08, 0.90, 0.08, 0.90, 0.10, 0.60};
  Tfoil_wizard fractions;
  fractions.thickness = 380;
  fractions.my_imported_df->set_range(500.0f, 1500.0f, 11, spec_unit_type::nanometer);
  fractions.my_imported_df->change_no_points(11);
  w.restart();
  fractions.restart();
  for (int step = 3; step <= 8; ++step) {
    w.current_step = fractions.current_step = step;
    w.update();
    fractions.update();
    const double v = values[static_cast<std::size_t>(step - 3)];
    const bool percent = step == 8;
    w.my_import_field->set_data(300.0f, 2600.0f, std::vector<float>(24, static_cast<float>(percent ? 100 * v : v)));
    fractions.my_import_field->set_data(300.0f, 2600.0f, std::vector<float>(24, static_cast<float>(v)));
    w.resample_step(step);
    fractions.resample_step(step);
    if (percent) w.do_it_2();
  }
  w.current_step = fractions.current_step = 9;
  w.update();
  fractions.update();
  w.forward_click();
  fractions.forward_click();
  ASSERT_TRUE(w.valid_result);
  ASSERT_TRUE(fractions.valid_result);
  EXPECT_EQ(w.my_imported_df->real_data, fractions.my_imported_df->real_data);
  EXPECT_EQ(w.my_imported_df->imag_data, fractions.my_imported_df->imag_data);
  EXPECT_GT(w.my_imported_df->imag_data[5], 0.0f);
}

TEST(ScreenprintWizard, RecoversThePrintOfASimulatedSample) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  auto* glass = f.material("glass", cd(n_glass, kappa_glass));
  const double kappa_print = 4e-5, d_print = 0.02, fraction = 0.4;
  Tlayer_controller* substrate = f.stack;
  f.set_halfspaces(*substrate, air, air);
  add_thick(f, *substrate, glass, d_glass);
  Tlayer_controller* sample = f.stacks->new_layer_stack();
  f.set_halfspaces(*sample, air, air);
  auto* print = f.add<screen_print>(*sample, "Screen print", f.material("print", cd(n_glass, kappa_print)), d_print);
  print->coherent = false;
  print->area_fraction = static_cast<float>(fraction);
  add_thick(f, *sample, glass, d_glass);
  for (double nu : {8000.0, 15000.0, 22000.0}) {
    const rt s = from_top(*substrate, nu), p = from_top(*sample, nu);
    const screenprint_point v = screenprint_constants(s.R, s.T, p.T, fraction, nu, d_print);
    ASSERT_TRUE(v.valid);
    EXPECT_NEAR(v.n, n_glass, 2e-4);
    // The sample's multiple reflections are left out: about r_i^2 in T.
    const double tolerance = 4e-3 / fraction / (4 * std::numbers::pi * nu * d_print);
    EXPECT_NEAR(v.kappa, kappa_print, tolerance) << nu;
  }
  // The Part's edge cases: (1 - r_i)^2 t_i gives q = 1 and kappa 0 for every f;
  // (1 - f)(1 - r_i)^2 t_i is a fully opaque print.
  const pane_inversion_result g = pane_inversion(0.08, 0.9, 20000, 0.4, true);
  const double clear = (1 - g.r_i) * (1 - g.r_i) * g.t_i;
  for (double ff : {0.1, 0.5, 1.0}) EXPECT_NEAR(screenprint_constants(0.08, 0.9, clear, ff, 20000, 0.02).kappa, 0, 1e-12);
  EXPECT_FALSE(screenprint_constants(0.08, 0.9, 0.5 * clear, 0.5, 20000, 0.02).valid);
  EXPECT_FALSE(screenprint_constants(0.08, 0.9, clear, 0.0, 20000, 0.02).valid);
}

TEST(ScreenprintWizard, AreaFractionDialogAndRefusals) {
  Tscreenprint_wizard w;
  EXPECT_EQ(w.max_step, 7);
  EXPECT_FLOAT_EQ(w.default_thickness, 0.2f);
  EXPECT_DOUBLE_EQ(w.print_thickness_cm(), 0.2f * 0.1);
  ui().clear_log();
  ui().queue_answer("half");
  EXPECT_TRUE(w.ask_area_fraction());  // then the default
  ASSERT_GE(ui().log().size(), 3u);
  EXPECT_EQ(ui().log()[0].text, "Enter the fraction of the printed area [0 ... 1]:");
  EXPECT_EQ(ui().log()[1].text, "half cannot be converted to a valid area fraction. Please try again!");
  EXPECT_EQ(w.area_fraction, 0.0f);
  // An area fraction of 0 refuses the computation.
  w.my_imported_df->set_range(500.0f, 1500.0f, 3, spec_unit_type::nanometer);
  w.my_imported_df->change_no_points(3);
  w.restart();
  w.current_step = 7;
  w.update();
  w.forward_click();
  EXPECT_FALSE(w.valid_result);
  EXPECT_EQ(w.current_step, 7);
}
