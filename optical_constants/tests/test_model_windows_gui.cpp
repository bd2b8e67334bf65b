// The master model and Kramers-Kronig model windows, offscreen: the masters
// dialog writes C1..C6, names and digits into the model, refuses what does
// not convert, and a slave bound to C1 moves its oscillator so that n and k
// change; "Slaves" shows the slave list. The Kramers-Kronig model's window
// edits its band-gap term, whose gap moves the absorption edge. Each window
// leaves its screenshot in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <memory>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/nv_generic_list.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "optical_constants/tests/material_test_windows.h"
#include "core/user_interaction.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/gui/model_windows.h"
#include "optical_constants/gui/term_forms.h"
#include "optical_constants/fluorescent_material.h"
#include "optical_constants/kramers_kronig_material.h"
#include "optical_constants/interpolated_nk_tables.h"
#include "optical_constants/master_model.h"
#include "spectra/collector_main.h"
#include "spectra/collector_list.h"
#include <sstream>
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "spectra/gui/field_windows.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_model_windows_gui", install_material_test_windows, remove_material_test_windows);

// One slave: the resonance position (parameter 1) of the term at position 1
// follows C1, as the formula "C1" of the fit subsystem's slave would.
class c1_slave_list : public nv_generic_list, public master_slave_list {
 public:
  explicit c1_slave_list(nv_master_model& m) : nv_generic_list("Slave parameters"), model(m) {
    type_spec = "Slave parameter list";
  }
  nv_master_model& model;
  vexor_object& list_object() override { return *this; }
  void compute_slaves(const std::array<float, master_count>& masters, bool) override {
    if (susceptibility* t = model.suscept_list->term(1)) t->set_fit_parameter(1, masters[0]);
  }
  bool parameter_is_slave(int i, int j) const override { return i == 1 && j == 1; }
  int slave_count() const override { return 1; }
  vexor_object* new_item(const std::string&) override { return nullptr; }
};

}  // namespace

TEST(model_windows, masters_dialog_drives_the_slave_and_n_k) {
  install_scripted_person();
  const auto previous = set_master_slave_list_maker(
      [](nv_master_model& m) -> std::unique_ptr<master_slave_list> { return std::make_unique<c1_slave_list>(m); });
  nv_master_model m("Silica master");
  set_master_slave_list_maker(previous);
  m.set_range(600.0f, 1600.0f, 501, spec_unit_type::wavenumber);
  m.suscept_list->grid_row = 0;
  m.suscept_list->new_item("Dielectric background");
  m.suscept_list->new_item("Harmonic oscillator");
  auto* osc = dynamic_cast<damp_harm_osc*>(m.suscept_list->term(1));
  ASSERT_NE(osc, nullptr);
  m.d[0] = 1000.0f;
  m.suscept_list->data_changed = true;
  m.update_data();
  EXPECT_EQ(osc->omega_to, 1000.0f);
  m.auto_scale_graphics(true, true);
  m.show();
  auto* w = dynamic_cast<Tv_master_model*>(m.window());
  ASSERT_NE(w, nullptr);
  w->resize(820, 580);
  screenshot(w, "master_model_window");
  float n0 = 0, k0 = 0;
  m.get_n_kappa(1000.0f, n0, k0);

  // A value that does not convert shows the dialog again; then C1 = 1300
  // with its name and 1 digit is taken.
  int shown = 0;
  std::function<void(Tmaster_parameter_dialog&)> answer = [&](Tmaster_parameter_dialog& d) {
    ++shown;
    if (shown == 1) {
      d.value_edits[0]->setText("abc");
      d.accept();
      when_dialog<Tmaster_parameter_dialog>(answer);
      return;
    }
    EXPECT_EQ(d.value_edits[0]->text().trimmed(), "1000.0000");
    d.value_edits[0]->setText("1300");
    d.name_edits[0]->setText("Resonance");
    d.digit_edits[0]->setText("1");
    screenshot(&d, "master_parameter_dialog");
    d.accept();
  };
  when_dialog<Tmaster_parameter_dialog>(answer);
  ASSERT_TRUE(trigger_command(w, "parameters.masters"));
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(m.d[0], 1300.0f);
  EXPECT_EQ(m.names[0], "Resonance");
  EXPECT_EQ(m.dig[0], 1);
  EXPECT_EQ(m.name_of_fit_parameter(1), "Resonance");
  EXPECT_EQ(osc->omega_to, 1300.0f);
  float n1 = 0, k1 = 0;
  m.get_n_kappa(1000.0f, n1, k1);
  EXPECT_LT(k1, 0.5f * k0);
  EXPECT_NE(n1, n0);
  // Cancel changes nothing.
  when_dialog<Tmaster_parameter_dialog>([](Tmaster_parameter_dialog& d) {
    d.value_edits[0]->setText("900");
    d.reject();
  });
  ASSERT_TRUE(trigger_command(w, "parameters.masters"));
  EXPECT_EQ(m.d[0], 1300.0f);
  m.auto_scale_graphics(true, true);
  screenshot(w, "master_model_window_after_masters");
  // "Slaves" shows the slave list's window.
  ASSERT_TRUE(trigger_command(w, "parameters.slaves"));
  ASSERT_NE(m.slave_parameters().list_object().window(), nullptr);
  EXPECT_TRUE(m.slave_parameters().list_object().visible());
  m.slave_parameters().list_object().hide();
  m.hide();
}

TEST(model_windows, kkr_model_window_edits_its_band_gap_term) {
  install_scripted_person();
  nv_KKR_df m("a-Si KKR");
  m.suscept_list->grid_row = 0;
  m.suscept_list->new_item("Dielectric background");
  m.suscept_list->new_item("OJL2 interband transition");
  ASSERT_EQ(m.suscept_list->term_count(), 2);
  auto* gap = dynamic_cast<ojl2*>(m.suscept_list->term(1));
  ASSERT_NE(gap, nullptr);
  m.suscept_list->data_changed = true;
  m.update_data();
  m.set_display_quantity(1);
  m.auto_scale_graphics(true, true);
  m.show();
  auto* w = dynamic_cast<Tv_kkr_df_model*>(m.window());
  ASSERT_NE(w, nullptr);
  w->resize(820, 580);
  screenshot(w, "kkr_model_window");
  float n0 = 0, k0 = 0;
  m.get_n_kappa(22000.0f, n0, k0);
  EXPECT_GT(k0, 0.0f);
  // The gap typed into the term grid (E0 is the term's parameter 2).
  ASSERT_TRUE(trigger_command(w, "susceptibilities"));
  auto* g = dynamic_cast<Tv_susceptibility_controller*>(m.suscept_list->window());
  ASSERT_NE(g, nullptr);
  // The value cells of parameter j lie in column 2 + 2 j.
  ASSERT_NE(g->grid->item(1, 6), nullptr);
  g->grid->item(1, 6)->setText("30000");
  EXPECT_EQ(gap->e0, 30000.0f);
  m.update_data();
  float n1 = 0, k1 = 0;
  m.get_n_kappa(22000.0f, n1, k1);
  EXPECT_LT(k1, k0);
  EXPECT_NE(n1, n0);
  screenshot(g, "kkr_term_grid");
  m.auto_scale_graphics(true, true);
  screenshot(w, "kkr_model_window_after_edit");
  m.suscept_list->hide();
  m.hide();
}

TEST(model_windows, fluorescent_material_shows_its_two_spectra_from_the_parameters_menu) {
  install_scripted_person();
  Tfluorescent_material m;
  m.change_name("Dye");
  m.show();
  auto* w = dynamic_cast<Tv_fluorescent_material*>(m.window());
  ASSERT_NE(w, nullptr);
  QAction* efficiency = command_action(w, "parameters.quantum_efficiency");
  ASSERT_NE(efficiency, nullptr);
  auto* parameters = qobject_cast<QMenu*>(efficiency->parent());
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(parameters->title(), "Parameters");
  efficiency->trigger();
  ASSERT_NE(m.qe->window(), nullptr);
  EXPECT_TRUE(m.qe->window()->visible());
  EXPECT_EQ(m.qe->object_name, "Dye: Quantum efficiency");
  // The default quantum efficiency is 0.5 over its whole grid.
  ASSERT_FALSE(m.qe->y_data.empty());
  for (float v : m.qe->y_data) EXPECT_FLOAT_EQ(v, 0.5f);
  screenshot(dynamic_cast<QWidget*>(m.qe->window()), "fluorescent_quantum_efficiency");
  ASSERT_TRUE(trigger_command(w, "parameters.emission_distribution"));
  ASSERT_NE(m.emission->window(), nullptr);
  EXPECT_TRUE(m.emission->window()->visible());
  EXPECT_EQ(m.emission->object_name, "Dye: Spectral distribution of emitted radiation");
  screenshot(dynamic_cast<QWidget*>(m.emission->window()), "fluorescent_emission");
  m.qe->hide();
  m.emission->hide();
  m.hide();
}

TEST(model_windows, interpolated_tables_window_sets_the_parameter_and_shows_the_tables) {
  scripted_person* person = &install_scripted_person();
  nv_interpolate_tables m("InGaN");
  m.set_range(400.0f, 800.0f, 81, spec_unit_type::nanometer);
  // An alloy file of three compositions x = 0, 0.5, 1 on 400..800 nm:
  // n = 2.3 + 0.3 x + 0.2 (800 - lambda)/400, k = 0.3 x (480/lambda)^4.
  std::ostringstream alloy;
  alloy << "Woollam alloy\nInGaN\nnm\nNK\n3\n0.0 0.5 1.0\n";
  for (double x : {0.0, 0.5, 1.0}) {
    alloy << "\n";
    for (int l = 400; l <= 800; l += 25)
      alloy << l << " " << 2.3 + 0.3 * x + 0.2 * (800 - l) / 400.0 << " " << 0.3 * x * std::pow(480.0 / l, 4) << "\n";
  }
  ASSERT_TRUE(m.read_woollam_alloy_text(alloy.str()));
  ASSERT_EQ(m.n_tables->list->count(), 3);
  m.master_parameter = 0.25f;
  m.update_data();
  m.auto_scale_graphics(true, true);
  m.show();
  auto* w = dynamic_cast<Tv_interpolate_tables*>(m.window());
  ASSERT_NE(w, nullptr);
  w->resize(820, 580);
  screenshot(w, "interpolate_tables_window");
  float n0 = 0, k0 = 0;
  m.get_n_kappa(1e7f / 500.0f, n0, k0);
  // Between the tables of x = 0 and 0.5 at 500 nm: n = 2.3 + 0.075 + 0.15.
  EXPECT_NEAR(n0, 2.525f, 2e-3f);
  // "set value": a text that is no number is asked again, then 0.75.
  person->queue_answer("much");
  person->queue_answer("0.75");
  ASSERT_TRUE(trigger_command(w, "master_parameter.set_value"));
  EXPECT_FLOAT_EQ(m.master_parameter, 0.75f);
  float n1 = 0, k1 = 0;
  m.get_n_kappa(1e7f / 500.0f, n1, k1);
  EXPECT_NEAR(n1, 2.3f + 0.225f + 0.15f, 2e-3f);
  EXPECT_GT(k1, k0);
  // "change name".
  person->queue_answer("In content");
  ASSERT_TRUE(trigger_command(w, "master_parameter.change_name"));
  EXPECT_EQ(m.master_parameter_name, "In content");
  // "Tables" / "n": the collector with one curve per composition.
  ASSERT_TRUE(trigger_command(w, "tables.n"));
  ASSERT_NE(m.n_tables, nullptr);
  EXPECT_EQ(m.n_tables->list->count(), 3);
  EXPECT_EQ(m.n_tables->object_name, "InGaN: n tables");
  // Each table's curve has a pen of its own.
  EXPECT_NE(m.n_tables->list->item(0).color, m.n_tables->list->item(1).color);
  EXPECT_NE(m.n_tables->list->item(1).color, m.n_tables->list->item(2).color);
  EXPECT_NE(m.n_tables->list->item(0).color, m.n_tables->list->item(2).color);
  ASSERT_NE(m.n_tables->window(), nullptr);
  if (auto* cw = dynamic_cast<QWidget*>(m.n_tables->window())) {
    cw->resize(820, 580);
    screenshot(cw, "interpolate_tables_n_collector");
  }
  ASSERT_TRUE(trigger_command(w, "tables.k"));
  ASSERT_NE(m.k_tables, nullptr);
  EXPECT_EQ(m.k_tables->list->count(), 3);
  if (auto* cw = dynamic_cast<QWidget*>(m.k_tables->window())) {
    cw->resize(820, 580);
    screenshot(cw, "interpolate_tables_k_collector");
  }
  // An edit in the n collector's list window reaches the material: the
  // table of x = 1 (row 3) imported from a file of n = 3.0 everywhere.
  // At x = 0.75, 500 nm: n = (2.6 + 3.0) / 2, the x = 0.5 table giving
  // 2.3 + 0.15 + 0.15.
  const fs::path flat_file = fs::temp_directory_path() / "interpolate_tables_flat_n.std";
  std::ofstream(flat_file) << "400\n800\n3 1\nflat n\n3.0\n3.0\n3.0\n";
  m.n_tables->list->show();
  auto* list_window = dynamic_cast<QWidget*>(m.n_tables->list->window());
  ASSERT_NE(list_window, nullptr);
  m.n_tables->list->grid_row = 3;
  person->queue_answer(flat_file.string());
  QAction* import_action = command_action(list_window, "import");
  ASSERT_NE(import_action, nullptr);
  import_action->trigger();
  EXPECT_FLOAT_EQ(m.n_tables->list->item(2).y_data[1], 3.0f);
  EXPECT_FLOAT_EQ(m.n_tables->list->item(2).parameter, 1.0f);
  m.update_data();
  float n2 = 0, k2 = 0;
  m.get_n_kappa(1e7f / 500.0f, n2, k2);
  EXPECT_NEAR(n2, 2.8f, 2e-3f);
  screenshot(list_window, "interpolate_tables_n_collector_list");
  m.n_tables->list->hide();
  fs::remove(flat_file);
  m.auto_scale_graphics(true, true);
  screenshot(w, "interpolate_tables_window_after_value");
  m.hide();
}
