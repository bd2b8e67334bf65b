// The dialogs of the engine's tools on realistic content: the position
// dialog of an Ostrand file (rejected positions shown as "---", Enter in the
// sample name is OK), the Kubelka-Munk dialog whose layer list follows the
// chosen stack and whose answer starts the fit settings, and the pointwise
// dialog; each photographed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/gui/basic_dialog.h"
#include "core/message_board.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/window_test_environment.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/gui/program_windows.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"

namespace {

// Shows the dialogs without a modal loop, operates their widgets directly and checks what comes
// back. Data goes from a request or the model into the dialog, is edited there, and returns as an
// answer or as entries that a separate call writes to the model. Registering the environment
// during static initialisation puts it in place before the tests run; the pointer itself is not
// needed afterwards.
[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_tool_dialogs_gui", install_program_windows);

TEST(ToolDialogs, PositionDialogShowsTheFileAndAnswersWithEnter) {
  exsitu_import_request r;
  r.file_name = "/data/ostrand/2024-05-03/pane17.csv";
  r.sample = "pane17";
  // Rejected positions keep their place in the selector, so index 3 still means "400" and the
  // answer's index fits this list.
  r.positions = {"100", "---", "---", "400"};
  r.selected = 3;
  r.merge = true;
  r.yt_text = "98.00";
  r.yr_text = "2.00";
  Tostrand_exsitu_import_dialog d(r);
  d.show();
  screenshot(&d, "ostrand_position_dialog");
  EXPECT_EQ(d.position_selector->count(), 4);
  EXPECT_EQ(d.position_selector->currentText(), "400");
  d.sample_edit->setFocus();
  d.sample_edit->selectAll();
  QTest::keyClicks(d.sample_edit, "Pane 17");
  // Return goes to the edit field, not to a button, and must still end the dialog as accepted.
  QTest::keyClick(d.sample_edit, Qt::Key_Return);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const exsitu_import_answer a = d.answer();
  EXPECT_EQ(a.sample, "Pane 17");
  EXPECT_EQ(a.selected, 3);
  EXPECT_TRUE(a.merge);

  r.caption = "Woollam import";
  r.show_thresholds = false;
  r.woollam_layout = true;
  r.positions = {"10 20", "15 20"};
  r.selected = 0;
  Tostrand_exsitu_import_dialog w(r);
  w.show();
  screenshot(&w, "woollam_position_dialog");
  // Checked after show(), since a widget of a window not yet shown is never visible and the test
  // would prove nothing.
  EXPECT_FALSE(w.YT_editor->isVisible());
}

TEST(ToolDialogs, KubelkaMunkDialogFollowsTheStackAndFillsTheSettings) {
  const scoped_error_popups popups(false);
  TVEXOR_98_main m;
  auto* matrix = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  matrix->object_name = "paint matrix";
  Tlayer_controller* first = m.stacks->stack(0);
  first->grid_row = first->item_count();
  auto* paint = dynamic_cast<simple_layer*>(first->new_item("Scattering layer"));
  paint->df_ptr = matrix;
  // A second stack gives the selector something to switch to.
  Tlayer_controller* second = m.stacks->new_layer_stack();
  second->object_name = "Second stack";
  // Set before the values are collected, so that the dialog opens on this layer, index 1 of the
  // first stack.
  m.km_fit_layer = paint;

  Tpointwise_fit_dialog d(m, true);
  d.fill(km_fit_dialog_values(m));
  d.copy_original_values_to_dialog();
  d.show();
  screenshot(&d, "km_fit_dialog");
  EXPECT_EQ(d.windowTitle(), "Kubelka-Munk parameter fitting");
  // In this mode the material selector lists the layer stacks, hence two entries.
  EXPECT_EQ(d.material_selector->count(), 2);
  EXPECT_EQ(d.layer_selector->count(), first->item_count());
  EXPECT_EQ(d.layer_selector->currentIndex(), 1);
  // Changing the stack must refill the layer list at once, without another call to fill.
  d.material_selector->setCurrentIndex(1);
  EXPECT_EQ(d.layer_selector->count(), second->item_count());
  d.material_selector->setCurrentIndex(0);
  d.np_editor->setText("7");
  d.grid_test_cb->setChecked(true);
  const point_fit_dialog_entries e = d.read();
  // The edits reach the model here; reading the widgets merely gathers the entries. After the
  // switch to the second stack and back, the layer taken must again be the one at index 1.
  EXPECT_TRUE(read_km_fit_dialog(m, e));
  EXPECT_EQ(m.km_fit_np, 7);
  EXPECT_TRUE(m.km_fit_grid);
  EXPECT_EQ(m.km_fit_layer, first->item(1));

  Tpointwise_fit_dialog p(m, false);
  // Must precede the call that collects the values, because the preselected material comes from
  // this pointer.
  m.pointwise_fit_df = matrix;
  p.fill(pointwise_fit_dialog_values(m));
  p.copy_original_values_to_dialog();
  p.show();
  screenshot(&p, "pointwise_fit_dialog");
  EXPECT_EQ(p.material_selector->currentText(), "paint matrix");
  EXPECT_EQ(p.unit_editor->currentText(), "nm");
  EXPECT_TRUE(p.grid_test_cb->isChecked());
}

}  // namespace
