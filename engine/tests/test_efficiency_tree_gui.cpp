// The objects that the emission and generation spectra own, in the engine
// window's object tree: a charge carrier generation hangs its measured data,
// local absorption and generation efficiency below its node, the efficiency
// its transition list ("Definition") and the list its terms; a layer
// absorption hangs measured data and local absorption, a pure peak fit its
// measured data, reference, target and peak list. Picking the nodes opens
// those objects' windows in the main window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QStandardItem>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <vector>

#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/engine_model.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/susceptibility_list.h"
#include "simulation/gui/distribution_windows.h"
#include "simulation/gui/internal_efficiency_window.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_efficiency_tree_gui", install_program_windows);

// The objects of the children of an object's node, in order.
std::vector<vexor_object*> children_of(Tv_vexor_98_main& w, const vexor_object* o) {
  std::vector<vexor_object*> v;
  QStandardItem* item = w.tree->item_of(o);
  if (!item) return v;
  for (int i = 0; i < item->rowCount(); ++i) v.push_back(object_tree_nodes::object_of(item->child(i)->index()));
  return v;
}

class EfficiencyTree : public ::testing::Test {
 protected:
  void SetUp() override {
    set_user_interaction_service(std::make_unique<headless_interaction>());
    cc = dynamic_cast<Tcharge_carrier_generation*>(engine.the_spectra->new_item("Charge carrier generation"));
    la = dynamic_cast<Tlayer_absorption*>(engine.the_spectra->new_item("Layer absorption"));
    peaks = dynamic_cast<TPure_peak_fit*>(engine.the_spectra->new_item("Pure peak fit"));
    ASSERT_TRUE(cc && la && peaks);
    la->change_name("Absorption");
    peaks->change_name("Bands");
    ASSERT_NE(cc->ie->my_PL_transitions->new_term("Harmonic oscillator"), nullptr);
    window = std::make_unique<Tv_vexor_98_main>(engine);
    window->resize(1100, 760);
    window->show();
    window->show_object_tree();
    QApplication::processEvents();
  }
  void TearDown() override { window.reset(); }

  // Errors go to the board; the setting is given back after the test.
  scoped_error_popups popups_{false};
  TVEXOR_98_main engine;
  Tcharge_carrier_generation* cc = nullptr;
  Tlayer_absorption* la = nullptr;
  TPure_peak_fit* peaks = nullptr;
  std::unique_ptr<Tv_vexor_98_main> window;
};

}  // namespace

TEST_F(EfficiencyTree, OwnedObjectsHangBelowTheirSpectraWithTheTransitionListBelowTheEfficiency) {
  Tv_vexor_98_main& w = *window;
  Tsusceptibility_controller* definition = cc->ie->my_PL_transitions.get();
  EXPECT_EQ(children_of(w, cc),
            (std::vector<vexor_object*>{cc->experiment.get(), cc->absorption.get(), cc->ie->field.get()}));
  EXPECT_EQ(children_of(w, cc->ie->field.get()), (std::vector<vexor_object*>{definition}));
  ASSERT_NE(w.tree->item_of(definition), nullptr);
  EXPECT_EQ(w.tree->item_of(definition)->text(), "Definition");
  EXPECT_EQ(w.tree->item_of(definition)->rowCount(), 1);  // the oscillator
  EXPECT_EQ(children_of(w, la), (std::vector<vexor_object*>{la->experiment.get(), la->absorption.get()}));
  EXPECT_EQ(children_of(w, peaks), (std::vector<vexor_object*>{peaks->experiment.get(), peaks->reference_field.get(),
                                                               peaks->target_spectrum.get(), peaks->peaks.get()}));

  // Renaming the spectrum renames the nodes of what it owns.
  cc->change_name("Generation");
  EXPECT_EQ(w.tree->item_of(cc->ie->field.get())->text(), "Generation: Generation efficiency");
  EXPECT_EQ(w.tree->item_of(cc->absorption.get())->text(), "Generation: Local absorption");

  // Selecting the list's node opens the transition list's window in the main window.
  w.object_treeview->setCurrentIndex(w.tree->item_of(definition)->index());
  QApplication::processEvents();
  EXPECT_EQ(w.last_object(), definition);
  ASSERT_NE(w.embedded_window(), nullptr);
  EXPECT_TRUE(w.embedded_window()->isVisible());
  EXPECT_EQ(w.Panel4->text(), "Definition");
  w.object_treeview->expandAll();
  screenshot(&w, "engine_tree_generation_efficiency_definition");

  // A double click on the efficiency's node opens its window, whose menu
  // entry for the list reads "Definition" too.
  const QModelIndex efficiency = w.tree->item_of(cc->ie->field.get())->index();
  w.object_treeview->scrollTo(efficiency);
  const QRect r = w.object_treeview->visualRect(efficiency);
  QTest::mouseDClick(w.object_treeview->viewport(), Qt::LeftButton, {}, r.center());
  QApplication::processEvents();
  EXPECT_EQ(w.last_object(), cc->ie->field.get());
  auto* ew = dynamic_cast<Tv_internal_efficiency*>(cc->ie->field->window());
  ASSERT_NE(ew, nullptr);
  QAction* transitions = command_action(ew, "transitions");
  ASSERT_NE(transitions, nullptr);
  EXPECT_EQ(transitions->text(), "Definition");
  // A photoluminescence spectrum's list keeps its caption.
  TPL_Spectrum_Simulation pl;
  EXPECT_EQ(pl.ie->my_PL_transitions->object_name, "PL transitions");
}
