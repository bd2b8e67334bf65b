// The layer stack windows on realistic stacks: the demo configuration's
// coated pane and a stack with a gradient, a rough interface and an
// incoherent pane; keys, drops and menus driven as a person would, the
// dialogs of the layers, the wizard window, the coating spectra window and
// the Ocean XML export read back with an XML parser.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/program_settings.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "layers/wizard_steps.h"
#include "layers/glass_coating_wizard.h"
#include "layers/gradient_definition.h"
#include "layers/gui/layer_windows.h"
#include "layers/measured_coating_data.h"
#include "layers/pane_wizard.h"
#include "layers/tests/stack_fixtures.h"
#include "optical_constants/direct_nk_inversion.h"
#include "optical_constants/gui/material_windows.h"
#include "spectra/gui/field_windows.h"
#include "spectra/gui/spectra_dialogs.h"

using namespace stack_testing;
namespace fs = std::filesystem;

namespace {

// The initialiser runs before main(), so the environment is registered before the first test
// starts. Nothing refers to the variable afterwards, hence maybe_unused.
[[maybe_unused]] const auto* const qt_env = add_window_test_environment(
    "test_layer_windows_gui",
    [] {
      install_object_windows();
      install_spectra_windows();
      install_layer_windows();
    },
    [] { set_layer_dialog_service(nullptr); });

// The static reference is set on the first call, so the tests share one person, one log and one
// queue of answers. A test that checks for messages has to clear the log first.
scripted_person& person() {
  static scripted_person& p = install_scripted_person();
  return p;
}

// Compares whole messages. For a part of a message, the tests search last_message() instead.
bool said(const std::string& text) {
  for (const auto& q : person().log())
    if (q.text == text) return true;
  return false;
}

// Uses /tmp when TMPDIR is not set. A folder that already exists is taken as it is, with its
// contents.
fs::path temp_folder(const std::string& name) {
  const char* t = std::getenv("TMPDIR");
  fs::path p = fs::path(t ? t : "/tmp") / name;
  fs::create_directories(p);
  return p;
}

// The demo configuration's stack: air / top coat 40 nm / conducting oxide
// 150 nm / float glass 4 mm (incoherent) / air, and a second stack.
struct demo_fixture : stack_fixture {
  dielectric_function_link *air, *glass, *top, *tco;
  demo_fixture() {
    stack->change_name("Standard");
    air = material("Vacuum", 1.0);
    glass = material("float glass", std::complex<double>(1.52, 1e-7));
    top = material("top coat", 2.05);
    tco = material("conducting oxide", std::complex<double>(1.9, 0.02));
    set_halfspaces(air, air);
    // Thicknesses are in centimetres: 40e-7 is 40 nm, and 0.4 is the 4 mm pane.
    add("Thin film", top, 40e-7);
    add("Thin film", tco, 150e-7);
    add<thick_layer>("Thick layer", glass, 0.4)->coherent = false;
    // The second stack has index 1 in the list. It keeps its two halfspaces and the name Noname,
    // and serves as the source of a stack drop and as the target of a file load.
    stacks->new_layer_stack();
  }
  // A material folder below `database` holding every material of the list.
  void material_database(const fs::path& database) {
    fs::create_directories(database / "materials");
    // Goes through the list as it stands now, so materials added after this call have no files.
    for (const auto& m : materials->the_list) {
      std::ofstream(database / "materials" / (m->object_name + ".oc")) << "x";
      std::ofstream(database / "materials" / (m->object_name + ".b")) << "x";
    }
    materials->set_database_path(database.string());
  }
};

// Types into grid cell (row from 1, column) as a person does: the cell is
// picked, F2 opens its editor, Ctrl+A and the keys replace the text and
// Return commits it.
void type_into_cell(Tv_layer_controller& w, int row, int col, const QString& text) {
  w.grid->setCurrentCell(row - 1, col);
  w.grid->setFocus();
  QTest::keyClick(w.grid, Qt::Key_F2);
  QLineEdit* editor = nullptr;
  // An editor that was closed earlier can still be a child of the viewport while it waits for
  // deletion, so just a visible one counts.
  for (QLineEdit* e : w.grid->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  // ASSERT leaves this helper but not the test that called it. The caller goes on, and its own
  // checks will fail too.
  ASSERT_NE(editor, nullptr) << "F2 opened no editor in row " << row << " column " << col;
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(30);  // the grid's deferred repaint
}

// Lets the grid's deferred repaint run until cell (row from 1, column) shows `text`.
void process_until_grid_shows(Tv_layer_controller& w, int row, int col, const QString& text) {
  // Waits at most 50 times 10 ms and stops as soon as the text fits. The item is fetched anew each
  // time, because a repaint may create or replace it.
  for (int k = 0; k < 50 && (!w.grid->item(row - 1, col) || w.grid->item(row - 1, col)->text() != text); ++k)
    QTest::qWait(10);
  ASSERT_NE(w.grid->item(row - 1, col), nullptr);
  EXPECT_EQ(w.grid->item(row - 1, col)->text(), text);
}

// The text of the last message the person was shown, or "".
std::string last_message() {
  const auto log = person().log();
  return log.empty() ? std::string{} : log.back().text;
}

// Rows count from 1 here, as in the stack, and the drop goes to the middle of column 1. The enter
// event comes first, as in a real drag, and shows whether the grid takes this kind of data. The
// events do not own the mime data, so the caller deletes it.
void drop_on_row(Tv_layer_controller& w, int row, QMimeData* mime) {
  const QRect cell = w.grid->visualItemRect(w.grid->item(row - 1, 1));
  QDragEnterEvent enter(cell.center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.grid->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(cell.center()), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.grid->viewport(), &drop);
}

}  // namespace

// The steps build on each other, so their order matters. The stack starts with 5 items, has 6
// after the film from the tree, 7 after the sub stack and 8 after the pane, and is back at 5 after
// three deletions.
TEST(LayerWindows, DemoStackKeysDropsAndMenus) {
  person().clear_log();
  const fs::path D = temp_folder("db_demo");
  fs::create_directories(D / "panes");
  fs::create_directories(D / "coatings" / "low-e");
  std::ofstream(D / "panes" / "Float 4 mm.ls") << "1\r\nThick layer\tfloat glass\t0.4000000000\t0.0000000000\t0\t0\r\n";
  std::ofstream(D / "coatings" / "low-e" / "Silver.ls") << "Binary\r\n";
  // Set before the window opens, so that its Panes branch can offer the file written above, which
  // is dropped further down.
  program_wide_settings().database_path = D.string();
  demo_fixture f;
  f.material_database(D);
  f.stack->show();
  auto& w = *dynamic_cast<Tv_layer_controller*>(f.stack->window());
  QApplication::processEvents();
  // Two halfspaces and three layers. The grid's own calls count rows from 0, while the stack's
  // grid_row counts from 1.
  ASSERT_EQ(w.grid->rowCount(), 5);
  EXPECT_EQ(w.grid->horizontalHeaderItem(5)->text(), QStringLiteral("Superposition"));
  EXPECT_EQ(w.grid->item(1, 2)->text(), QStringLiteral("top coat"));
  EXPECT_EQ(w.type_selection->currentText(), QStringLiteral("Thin film"));
  // The trees.
  QStringList roots;
  for (int i = 0; i < w.stacks->topLevelItemCount(); ++i) roots << w.stacks->topLevelItem(i)->text(0);
  // The order of the roots matters beyond the display: a dragged entry is named by branch and
  // position, so "stacks:0/0" is the first new layer and "stacks:2/0" the first pane.
  EXPECT_EQ(roots, (QStringList{"New single layers", "Coatings", "Panes", "Stacks in this configuration"}));
  EXPECT_EQ(w.materials->topLevelItem(0)->text(0), QStringLiteral("Materials (this configuration)"));
  EXPECT_EQ(w.materials->topLevelItem(0)->childCount(), f.materials->item_count());
  screenshot(&w, "layer_stack_window_demo");

  // F4 in the material column: the next material of the list.
  w.grid->setCurrentCell(1, 2);
  w.grid->setFocus();
  // F4 goes forward in the material list and F5 back. The fixture adds the conducting oxide right
  // after the top coat, so one step leads from one to the other.
  QTest::keyClick(w.grid, Qt::Key_F4);
  EXPECT_EQ(static_cast<simple_layer*>(f.stack->item(1))->df_ptr, f.tco);
  EXPECT_EQ(w.grid->item(1, 2)->text(), QStringLiteral("conducting oxide"));
  QTest::keyClick(w.grid, Qt::Key_F5);
  EXPECT_EQ(static_cast<simple_layer*>(f.stack->item(1))->df_ptr, f.top);
  // F5 in the superposition column: coherence toggles.
  w.grid->setCurrentCell(3, 5);
  // Coherence has two states, so F4 and F5 do the same thing in this column.
  QTest::keyClick(w.grid, Qt::Key_F5);
  EXPECT_TRUE(static_cast<simple_layer*>(f.stack->item(3))->coherent);
  QTest::keyClick(w.grid, Qt::Key_F4);
  EXPECT_FALSE(static_cast<simple_layer*>(f.stack->item(3))->coherent);

  // A material dragged from the material windows onto row 2.
  auto* mime = new QMimeData;
  // The drag carries the material's name, which the drop has to turn back into the material of
  // this configuration. Row 2 is item 1.
  mime->setData(material_mime_type, "float glass");
  drop_on_row(w, 2, mime);
  delete mime;
  EXPECT_EQ(static_cast<simple_layer*>(f.stack->item(1))->df_ptr, f.glass);
  // A tree entry: "Thin film" of "New single layers" onto row 2.
  auto* tree_mime = new QMimeData;
  // This drop inserts a new film, whereas the material drop before it changed an existing layer.
  // The former row 2 moves down.
  tree_mime->setData(stack_tree_mime_type, "stacks:0/0");
  drop_on_row(w, 2, tree_mime);
  delete tree_mime;
  ASSERT_EQ(f.stack->item_count(), 6);
  EXPECT_EQ(f.stack->item(1)->type_spec, "Thin film");
  // The other stack onto row 2; this stack onto itself is refused.
  auto* stack_mime = new QMimeData;
  // The payload is the stack's index in the list: 1 is the second stack, 0 the one this window
  // shows.
  stack_mime->setData(layer_stack_drag_mime_type, "1");
  drop_on_row(w, 2, stack_mime);
  // The dropped stack becomes a single layer that refers to it; its own layers are not copied in.
  EXPECT_EQ(f.stack->item(1)->type_id, sub_layer_stack_id);
  stack_mime->setData(layer_stack_drag_mime_type, "0");
  drop_on_row(w, 2, stack_mime);
  delete stack_mime;
  EXPECT_TRUE(said("Error! You cannot enter a layer stack as a sublayer in itself."));
  // A pane definition asks "Inverse?" and lands at the row.
  auto* pane_mime = new QMimeData;
  pane_mime->setData(stack_tree_mime_type, "stacks:2/0");
  drop_on_row(w, 3, pane_mime);
  delete pane_mime;
  EXPECT_TRUE(said("Inverse?"));
  EXPECT_EQ(f.stack->item_count(), 8);
  // Delete the inserted rows again with the Delete button.
  for (int r : {3, 2, 2}) {
    // The order 3, 2, 2 matters. The pane in row 3 goes first and the sub stack in row 2 next; the
    // film dropped earlier has then moved up to row 2 and goes last.
    w.grid->setCurrentCell(r - 1, 1);
    QTest::mouseClick(w.delete_button, Qt::LeftButton);
  }
  EXPECT_EQ(f.stack->item_count(), 5);
  // A layer drag carries its running index and parameter count.
  w.grid->setCurrentCell(1, 1);
  f.stack->grid_row = 2;
  std::unique_ptr<QMimeData> layer(w.layer_drag_data());
  ASSERT_TRUE(layer);
  EXPECT_EQ(QString::fromUtf8(layer->data(layer_drag_mime_type)), QStringLiteral("1 2"));

  // &Check and the flip.
  person().clear_log();
  ASSERT_TRUE(trigger_command(&w, "check"));
  EXPECT_TRUE(said("Layer stack OK."));
  // The two answers are the first and last row to flip. Row 2 holds float glass since the material
  // drop and row 3 the conducting oxide, so the two have changed places afterwards.
  person().queue_answer("2");
  person().queue_answer("3");
  ASSERT_TRUE(trigger_command(&w, "manipulate.flip"));
  EXPECT_EQ(w.grid->item(1, 2)->text(), QStringLiteral("conducting oxide"));
  EXPECT_EQ(w.grid->item(2, 2)->text(), QStringLiteral("float glass"));
  // The scattering-loss formula dialog.
  when_dialog<Tgradient_parameter_dialog>(
      [](Tgradient_parameter_dialog& d) {
        EXPECT_EQ(d.formula_label->text(), QStringLiteral("Y(X,Z,C1,...,C6)="));
        d.formula->setText(QStringLiteral("exp(-(C1*X)^2)"));
        d.values[0]->setText(QStringLiteral("0.002"));
        d.names[0]->setText(QStringLiteral("roughness"));
        d.accept();
      },
      "layer_stack_loss_formula_dialog");
  // The handler above has to be in place before this call. The call opens the dialog and is done
  // with it by the time the expectations below read the stack.
  ASSERT_TRUE(trigger_command(&w, "options.set_scattering_loss"));
  EXPECT_EQ(f.stack->scattering_loss_formula, "exp(-(C1*X)^2)");
  EXPECT_FLOAT_EQ(f.stack->scattering_loss_parameter_value[0], 0.002f);
  EXPECT_EQ(f.stack->scattering_loss_parameter_name[0], "roughness");
  QAction* use_loss = command_action(&w, "options.use_scattering_loss");
  EXPECT_FALSE(use_loss->isChecked());
  // One trigger has to change both the stack's flag and the menu's check mark; if they differed,
  // the menu would show the wrong state.
  use_loss->trigger();
  EXPECT_TRUE(f.stack->use_scattering_loss_formula);
  EXPECT_TRUE(use_loss->isChecked());
  // The pane wizard refuses a coherent layer.
  w.grid->setCurrentCell(1, 1);
  person().clear_log();
  ASSERT_TRUE(trigger_command(&w, "wizards.pane"));
  EXPECT_TRUE(said("Pane wizard only applicable to incoherent layers"));
  // File menu: save as text incl. HS and load it into the other stack.
  const std::string file = (temp_folder("stacks_out") / "demo.ls").string();
  person().queue_answer(file);
  ASSERT_TRUE(trigger_command(&w, "file.save_text_incl_hs"));
  ASSERT_TRUE(fs::exists(file));
  Tlayer_controller* other = f.stacks->stack(1);
  // Row 2 of the other stack is its lower halfspace, so the loaded lines go in between its two
  // halfspaces.
  other->grid_row = 2;
  // Answers are used up in the order they were queued, which has to be the order in which the
  // questions come.
  person().queue_answer("yes");  // clear
  person().queue_answer("no");   // not inverted
  person().queue_answer(file);
  other->open_as_text_click();
  EXPECT_EQ(other->item_count(), 7) << "the five lines between the cleared stack's own halfspaces";
  screenshot(&w, "layer_stack_window_demo_after_edits");
  f.stack->hide();
  fs::remove_all(D);
  // The folder is gone now, and the path is shared by the whole program, so it must not stay set
  // for the tests that follow.
  program_wide_settings().database_path.clear();
}

// The cases run in sequence on one stack, and each expected value depends on those before it.
// "12,5" changes the film from 40 nm to 12.5 nm, "0" makes it 0, and the material cases then still
// expect a thickness of 0.
TEST(LayerWindows, TypedCellsAreTakenOrRefusedWithTheReason) {
  demo_fixture f;
  f.stack->show();
  auto& w = *dynamic_cast<Tv_layer_controller*>(f.stack->window());
  QApplication::processEvents();
  auto* top_coat = dynamic_cast<simple_layer*>(f.stack->item(1));
  ASSERT_NE(top_coat, nullptr);
  struct typed {
    // Rows count from 1 and columns from 0; column 2 is the material and column 3 the thickness.
    int row, col;
    const char* text;
    float thickness_cm;            // of the layer in that row afterwards
    const char* material;          // its material afterwards
    const char* message;           // part of what the person is told, "" for nothing
  };
  // Thin films are typed in nanometres and a comma counts as the decimal sign, so "12,5" gives
  // 12.5e-7 cm. Zero is accepted, a negative value is not, and blanks around a material name are
  // dropped.
  const typed cases[] = {
      {2, 3, "-20", 40e-7f, "top coat", "cannot be negative"},
      {2, 3, "abc", 40e-7f, "top coat", "\"abc\" is not a number"},
      {2, 3, "12,5", 12.5e-7f, "top coat", ""},
      {2, 3, "0", 0.0f, "top coat", ""},
      {2, 2, "conducting oxide", 0.0f, "conducting oxide", ""},
      {2, 2, "  float glass ", 0.0f, "float glass", ""},
      {2, 2, "unobtainium", 0.0f, "float glass", "\"unobtainium\" names no material of this configuration"},
      {4, 3, "-4", 0.4f, "float glass", "cannot be negative"},
      {4, 3, "x2", 0.4f, "float glass", "is not a number"},
  };
  for (const typed& c : cases) {
    person().clear_log();
    type_into_cell(w, c.row, c.col, QString::fromUtf8(c.text));
    auto* layer = dynamic_cast<simple_layer*>(f.stack->item(c.row - 1));
    ASSERT_NE(layer, nullptr);
    // Adds the typed text and the cell to every failure reported in the rest of this pass,
    // including those from the helper that reads the grid.
    SCOPED_TRACE(std::string("typed \"") + c.text + "\" into row " + std::to_string(c.row) + " column " +
                 std::to_string(c.col));
    // The tolerance of 1e-9 cm is 0.01 nm, far below the differences between the cases.
    EXPECT_NEAR(layer->thickness, c.thickness_cm, 1e-9f);
    EXPECT_EQ(layer->string_out(2), c.material);
    // An empty text stands for accepted input. The log then has to be empty altogether, so an
    // unexpected message of another kind fails as well.
    if (*c.message) {
      EXPECT_NE(last_message().find(c.message), std::string::npos) << last_message();
    } else {
      EXPECT_TRUE(person().log().empty()) << last_message();
    }
    // The grid shows what the layer holds, not what was typed and refused.
    process_until_grid_shows(w, c.row, 2, QString::fromStdString(layer->string_out(2)));
    process_until_grid_shows(w, c.row, 3, QString::fromStdString(layer->string_out(3)));
  }
  EXPECT_TRUE(top_coat->coherent) << "typing a material name toggled the coherence";
  f.stack->hide();
}

namespace {
// The entries of a tree that show, with whether each is drawn whole (its
// text from its left edge fits in the list) and its tooltip.
struct shown_entry {
  QString text, tooltip;
  bool whole;
};
// Walks the whole tree, whatever the depth. An entry counts as whole if its left edge, its text
// width and 4 pixels of margin fit: with a left edge of 20 and a text of 100 pixels, the list has
// to be at least 124 wide.
std::vector<shown_entry> shown_entries(QTreeWidget* tree) {
  std::vector<shown_entry> out;
  const int visible = tree->viewport()->width();
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const QRect rect = tree->visualItemRect(*it);
    if (rect.isEmpty()) continue;  // in a closed branch
    const int needed = tree->fontMetrics().horizontalAdvance((*it)->text(0));
    out.push_back({(*it)->text(0), (*it)->toolTip(0), rect.left() + needed + 4 <= visible});
  }
  return out;
}
}  // namespace

// Tries the side lists at three widths: the usual one, the minimum, and a wider one after a person
// has moved a panel edge.
TEST(LayerWindows, SideListsShowTheirNamesBesideTheObjectTree) {
  demo_fixture f;
  f.stack->show();
  auto& w = *dynamic_cast<Tv_layer_controller*>(f.stack->window());
  // The width the window gets beside the main window's object tree.
  w.resize(770, 520);
  QApplication::processEvents();
  for (QTreeWidget* tree : {w.stacks, w.materials}) {
    const auto entries = shown_entries(tree);
    // Without a minimum number of entries, the loop below would pass on an empty list.
    ASSERT_GE(entries.size(), 4u);
    for (const shown_entry& e : entries) {
      EXPECT_TRUE(e.whole) << e.text.toStdString() << " is cut in a list " << tree->viewport()->width() << " px wide";
      EXPECT_TRUE(e.tooltip.startsWith(e.text)) << e.text.toStdString();
    }
  }
  // The grid keeps its room.
  EXPECT_GE(w.grid->width(), 770 * 2 / 5 - 20);
  screenshot(&w, "layer_stack_window_beside_the_object_tree");

  // Truly narrow, the longest names are elided and read whole in their
  // tooltips; nothing is hidden sideways.
  w.resize(w.minimumWidth(), 520);
  QApplication::processEvents();
  bool some_cut = false;
  for (QTreeWidget* tree : {w.stacks, w.materials}) {
    // A scroll bar would mean that names run out of sight sideways and are not shortened.
    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
    for (const shown_entry& e : shown_entries(tree)) {
      some_cut = some_cut || !e.whole;
      EXPECT_TRUE(e.tooltip.startsWith(e.text)) << e.text.toStdString();
    }
  }
  // Makes sure that the narrow case was really reached. If all names still fitted, the tooltip
  // checks above would prove nothing about shortened ones.
  EXPECT_TRUE(some_cut) << "the narrow window was expected to elide its longest names";

  // A panel edge the person moves stays where it was put.
  auto* splitter = qobject_cast<QSplitter*>(w.centralWidget());
  ASSERT_NE(splitter, nullptr);
  const QList<int> before = splitter->sizes();
  drag_splitter_handle(splitter, 60);
  const QList<int> moved = splitter->sizes();
  // The handle was dragged by 60 pixels; the 8 allow for a drag that does not land exactly.
  EXPECT_NEAR(moved.value(0), before.value(0) + 60, 8);
  w.resize(900, 520);
  QApplication::processEvents();
  // Widening the window must not hand the left panel a new share. Its size has to be exactly the
  // one after the drag, so the extra width goes elsewhere.
  EXPECT_EQ(splitter->sizes().value(0), moved.value(0));
  f.stack->hide();
}

// The layer type box beside the object tree shows the type a person picks
// whole, and every other type too: each text fits the box's field.
TEST(LayerWindows, TheLayerTypeBoxShowsEveryTypeWhole) {
  demo_fixture f;
  f.stack->show();
  auto& w = *dynamic_cast<Tv_layer_controller*>(f.stack->window());
  w.resize(770, 520);
  QApplication::processEvents();
  QComboBox* box = w.type_selection;
  box->setFocus();
  // Typing into the focused box picks the entry that begins with the typed letters, as it does for
  // a person at the keyboard.
  QTest::keyClicks(box, QStringLiteral("Measured"));
  EXPECT_EQ(box->currentText(), QStringLiteral("Measured coating"));
  QApplication::processEvents();
  QStyleOptionComboBox option;
  option.initFrom(box);
  // The style gives the part of the box that is left for text, without the arrow. Comparing with
  // the full width of the box would let texts pass that are cut off.
  const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
  const QFontMetrics metrics(box->font());
  for (int i = 0; i < box->count(); ++i)
    EXPECT_LE(metrics.horizontalAdvance(box->itemText(i)), field.width()) << box->itemText(i).toStdString();
  // The grid keeps its room.
  EXPECT_GE(w.grid->width(), 770 * 2 / 5 - 20);
  screenshot(&w, "layer_stack_window_type_box");
  f.stack->hide();
}

// A new layer must not end up above the upper halfspace. If that row is picked, the layer goes to
// the first place inside the stack, and New tells the person why.
TEST(LayerWindows, NewLayersGoInsideTheStackAndTheAmbientChoiceIsExplained) {
  demo_fixture f;
  f.stack->show();
  auto& w = *dynamic_cast<Tv_layer_controller*>(f.stack->window());
  QApplication::processEvents();
  // The person picks the ambient halfspace (row 1) and presses New.
  person().clear_log();
  const QRect ambient = w.grid->visualItemRect(w.grid->item(0, 1));
  QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, Qt::NoModifier, ambient.center());
  // The click has to have moved the stack's own row, since that is what New goes by. If it had
  // not, the following checks would test another case.
  ASSERT_EQ(f.stack->grid_row, 1);
  QTest::mouseClick(w.new_button, Qt::LeftButton);
  ASSERT_EQ(f.stack->item_count(), 6);
  EXPECT_EQ(f.stack->item(0)->type_id, halfspace_id) << "a film went above the ambient halfspace";
  EXPECT_EQ(f.stack->item(1)->type_spec, "Thin film");
  EXPECT_EQ(f.stack->item(5)->type_id, halfspace_id);
  EXPECT_NE(last_message().find("cannot go above the halfspace on top"), std::string::npos) << last_message();
  EXPECT_EQ(w.grid->item(1, 1)->text(), QStringLiteral("Thin film"));
  // Picked inside the stack (row 3), New puts the film there without a word.
  person().clear_log();
  // The position is computed again, because the first insertion has shifted the rows. Row 3 is
  // inside the stack, so the film goes exactly there and no message may appear.
  const QRect inside = w.grid->visualItemRect(w.grid->item(2, 1));
  QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, Qt::NoModifier, inside.center());
  QTest::mouseClick(w.new_button, Qt::LeftButton);
  ASSERT_EQ(f.stack->item_count(), 7);
  EXPECT_EQ(f.stack->item(2)->type_spec, "Thin film");
  EXPECT_TRUE(person().log().empty()) << last_message();
  // A layer type dragged from the tree onto the ambient row goes inside too.
  auto* tree_mime = new QMimeData;
  tree_mime->setData(stack_tree_mime_type, "stacks:0/1");  // "Thick layer"
  drop_on_row(w, 1, tree_mime);
  delete tree_mime;
  // 5 items at the start and three insertions make 8. The drop on row 1 follows the same rule as
  // the button.
  ASSERT_EQ(f.stack->item_count(), 8);
  EXPECT_EQ(f.stack->item(0)->type_id, halfspace_id);
  EXPECT_EQ(f.stack->item(1)->type_spec, "Thick layer");
  f.stack->hide();
}

// The stack mixes three special layer types, each with a dialog of its own. One is opened through
// the layer's object, the other two by a right click on the layer's row.
TEST(LayerWindows, GradientRoughInterfaceAndIncoherentPane) {
  person().clear_log();
  stack_fixture f;
  auto* air = f.material("Vacuum", 1.0);
  auto* glass = f.material("float glass", std::complex<double>(1.52, 1e-7));
  auto* ito = f.material("ITO", std::complex<double>(1.9, 0.01));
  f.set_halfspaces(air, air);
  auto* gradient = f.add<concentration_gradient>("Concentration gradient", ito, 120e-7);
  f.add<roughness_layer>("Rough interface");
  auto* pane = f.add<thick_layer>("Thick layer", glass, 0.4);
  pane->coherent = false;
  f.stack->show();
  auto& w = *dynamic_cast<Tv_layer_controller*>(f.stack->window());
  QApplication::processEvents();
  EXPECT_EQ(w.grid->rowCount(), 5);
  // The check has to accept this mixture before the parameters of its layers are edited.
  EXPECT_TRUE(f.stack->check_click());
  screenshot(&w, "layer_stack_window_gradient_rough_incoherent");

  // The gradient's parameters.
  when_dialog<Tgradient_parameter_dialog>(
      [](Tgradient_parameter_dialog& d) {
        EXPECT_TRUE(d.explanation->text().contains(QStringLiteral("X=0 is at the top")));
        d.formula->setText(QStringLiteral("C1*X"));
        d.values[0]->setText(QStringLiteral("0.8"));
        d.accept();
      },
      "gradient_parameter_dialog");
  ASSERT_TRUE(gradient->gradient_definition->parameters_click());
  EXPECT_FLOAT_EQ(gradient->gradient_definition->d[0], 0.8f);
  // With the formula C1*X and C1 = 0.8, the value at X = 1 is 0.8. This shows that the new formula
  // is really evaluated; the line before shows just that the parameter was stored.
  EXPECT_NEAR(gradient->gradient_definition->interpol(1.0f), 0.8f, 1e-5);
  // The rough interface by the right button on its row.
  when_dialog<Tgradient_parameter_dialog>(
      [](Tgradient_parameter_dialog& d) {
        d.formula->setText(QStringLiteral("exp(-C1)"));
        d.values[0]->setText(QStringLiteral("0.5"));
        d.accept();
      },
      "rough_interface_dialog");
  const QRect rough_cell = w.grid->visualItemRect(w.grid->item(2, 1));
  // The right click opens the dialog that belongs to the layer in that row, here row 3 of the
  // stack; one row further down it is the incoherence dialog.
  QTest::mouseClick(w.grid->viewport(), Qt::RightButton, Qt::NoModifier, rough_cell.center());
  auto* rough = dynamic_cast<roughness_layer*>(f.stack->item(2));
  ASSERT_NE(rough, nullptr);
  EXPECT_EQ(rough->formula, "exp(-C1)");
  EXPECT_FLOAT_EQ(rough->p[0], 0.5f);
  // The pane's incoherence dialog.
  when_dialog<TIncoherence>(
      [](TIncoherence& d) {
        // While all orders are taken into account, the single strengths are locked. Clearing the
        // box frees them, and a strength typed into field 1 has to arrive in factor 1 of the pane.
        EXPECT_TRUE(d.all_orders->isChecked());
        EXPECT_FALSE(d.strengths[0]->isEnabled());
        d.all_orders->setChecked(false);
        EXPECT_TRUE(d.strengths[0]->isEnabled());
        d.strengths[1]->setText(QStringLiteral("0.5"));
        d.accept();
      },
      "incoherence_dialog");
  const QRect pane_cell = w.grid->visualItemRect(w.grid->item(3, 1));
  QTest::mouseClick(w.grid->viewport(), Qt::RightButton, Qt::NoModifier, pane_cell.center());
  EXPECT_FALSE(pane->incoherent_all_reflections);
  EXPECT_FLOAT_EQ(pane->incoherent_reflection_factors[1], 0.5f);
  f.stack->hide();
}

TEST(LayerWindows, StackListWindow) {
  person().clear_log();
  demo_fixture f;
  // The text export compares the material names with the database, so the files have to exist for
  // the export below to succeed.
  f.material_database(temp_folder("db_list"));
  f.stacks->show();
  auto& w = *dynamic_cast<Tv_layer_stack_list*>(f.stacks->window());
  QApplication::processEvents();
  ASSERT_EQ(w.grid->rowCount(), 2);
  EXPECT_EQ(w.grid->item(0, 1)->text(), QStringLiteral("Standard"));
  EXPECT_EQ(w.grid->item(1, 1)->text(), QStringLiteral("Noname"));
  screenshot(&w, "layer_stack_list_window");
  const std::string file = (temp_folder("stacks_list") / "excl.ls").string();
  // The list window exports the stack of the current row, so row 0 selects Standard.
  w.grid->setCurrentCell(0, 1);
  person().queue_answer(file);
  ASSERT_TRUE(trigger_command(&w, "export.excl_hs"));
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  // getline removes the line feed and leaves the carriage return of the file's line ends. The
  // count is 3 because the halfspaces are excluded.
  EXPECT_EQ(first, "3\r");
  f.stacks->hide();
}

TEST(LayerWindows, WizardWindowSteps) {
  person().clear_log();
  // The wizard gets just a raw pointer to the coating. The owner is declared first and so is
  // destroyed last, which keeps the pointer valid.
  auto owner = create_layer("Glass coating (measured)");
  auto* coating = dynamic_cast<Glass_coating*>(owner.get());
  coating->my_data->set_range(400.0f, 2000.0f, 81, spec_unit_type::nanometer);
  coating->my_data->change_no_points(81);
  Tglass_coating_wizard wizard;
  wizard.my_coating = coating;
  wizard.restart();
  wizard.show();
  auto& w = *dynamic_cast<Tv_wizard*>(wizard.window());
  QApplication::processEvents();
  EXPECT_FALSE(w.left_button->isEnabled());
  EXPECT_FALSE(w.action_button->isVisible());
  screenshot(&w, "glass_coating_wizard_welcome");
  // From the welcome page to page 2, which has one action button; the next click leads to page 3,
  // where the second one is in use.
  QTest::mouseClick(w.right_button, Qt::LeftButton);
  EXPECT_TRUE(w.action_button->isVisible());
  EXPECT_FALSE(w.action2_button->isVisible());
  QTest::mouseClick(w.right_button, Qt::LeftButton);
  // Step 3 with a blank pane's reflectance.
  std::vector<float> r(81);
  // One value for each of the 81 points of the grid, between 0.07 and 0.09.
  for (int i = 0; i < 81; ++i) r[static_cast<std::size_t>(i)] = 0.08f + 0.01f * std::sin(i / 10.0f);
  wizard.rho_s = r;
  // The spectrum was set directly and not through the page's import, so the wizard and then its
  // window have to be brought up to date by hand.
  wizard.update();
  w.sync();
  EXPECT_EQ(w.action2_button->text(), QStringLiteral("Divide by 100"));
  // The welcome page is not numbered, so the third page calls itself step 2.
  EXPECT_TRUE(w.explanation->text().startsWith(QStringLiteral("Step 2: Import the reflectance spectrum")));
  screenshot(&w, "glass_coating_wizard_step_3");
  // Five more clicks lead from page 3 to page 8, the last one, where the button changes its text.
  for (int k = 0; k < 5; ++k) QTest::mouseClick(w.right_button, Qt::LeftButton);
  EXPECT_EQ(w.right_button->text(), QStringLiteral("Finish!"));
  wizard.hide();

  Tpane_wizard pane;
  pane.nk_inversion_window->thickness = 4000;
  // Setting the step directly skips the pages before it; update() then brings the wizard in line
  // before it is shown. As there are earlier pages, the left button is enabled, unlike on the
  // welcome page above.
  pane.current_step = 3;
  pane.update();
  pane.show();
  auto& pw = *dynamic_cast<Tv_wizard*>(pane.window());
  QApplication::processEvents();
  EXPECT_TRUE(pw.left_button->isEnabled());
  screenshot(&pw, "pane_wizard_step_3");
  pane.hide();
}

TEST(LayerWindows, CoatingSpectraWindow) {
  Tmeasured_coating_data d;
  d.set_range(320.0f, 2500.0f, 200, spec_unit_type::nanometer);
  d.change_no_points(200);
  for (std::size_t i = 0; i < 200; ++i) {
    // x runs from 0 to 1 over the 200 points. The transmittance falls from 0.8 to 0.3, while the
    // reflectances rise from 0.05 to 0.45 and from 0.07 to 0.37.
    const float x = static_cast<float>(i) / 199.0f;
    d.transmittance[i] = 0.8f - 0.5f * x * x;
    d.reflectance_top[i] = 0.05f + 0.4f * x * x;
    d.reflectance_bottom[i] = 0.07f + 0.3f * x;
  }
  d.auto_scale_graphics(true, true);
  d.show();
  auto& w = *dynamic_cast<Tv_measured_coating_data*>(d.window());
  QApplication::processEvents();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Coating spectra"));
  ASSERT_NE(command_action(&w, "import.table_rtop_rbottom_t"), nullptr);
  // The spectrum window's own imports give way to those of the three spectra.
  QAction* transmittance = command_action(&w, "import.transmittance");
  ASSERT_NE(transmittance, nullptr);
  // The menu is the parent of its action, so it can be found without relying on its place in the
  // menu bar.
  auto* imports = qobject_cast<QMenu*>(transmittance->parent());
  ASSERT_NE(imports, nullptr);
  EXPECT_EQ(imports->title(), QStringLiteral("Import spectra"));
  QStringList bar;
  for (QAction* a : w.menuBar()->actions())
    if (a->isVisible()) bar << a->text();
  // Entries that are merely hidden still belong to the bar, so the comparison is made with the
  // visible ones.
  EXPECT_EQ(bar, QStringList({"&File", "Import spectra", "Range", "Graphics", "Workbook", "Actions", "&Report",
                              "&Update", "&?"}));
  QStringList shown;
  for (QAction* a : imports->actions())
    if (a->isVisible() && !a->isSeparator()) shown << a->text();
  EXPECT_EQ(shown, QStringList({"Transmittance", "Reflectance top", "Reflectance bottom",
                                "Import x, T, R top, R bottom from file with data table",
                                "Import x, R top, T, R bottom from file with data table",
                                "Import x, R top, R bottom, T from file with data table"}));
  screenshot(&w, "coating_spectra_window");
  ASSERT_TRUE(trigger_command(&w, "actions.divide_by_100"));
  // The first point has x = 0 and a transmittance of 0.8, which becomes 0.008.
  EXPECT_NEAR(d.transmittance[0], 0.008f, 1e-7);
  d.hide();
}

// Whether the graph's axes show the grid and the values of the spectra.
void expect_axes_show(const Tmeasured_coating_data& d, float y_low, float y_high) {
  const axis_object& x = *d.plotpara->x_axis;
  const axis_object& y = *d.plotpara->y_axis;
  EXPECT_LE(x.data_min, d.min) << "x axis " << x.data_min << " .. " << x.data_max;
  EXPECT_GE(x.data_max, d.max) << "x axis " << x.data_min << " .. " << x.data_max;
  // The upper limit catches an axis that was not fitted again. A grid of 400 .. 2000 allows a span
  // below 2080; after the change to 1000 .. 1800 the limit is 1040, which the old axis of 1600 or
  // more would exceed.
  EXPECT_LT(x.data_max - x.data_min, 1.3f * (d.max - d.min)) << "x axis " << x.data_min << " .. " << x.data_max;
  EXPECT_LE(y.data_min, y_low) << "y axis " << y.data_min << " .. " << y.data_max;
  EXPECT_GE(y.data_max, y_high) << "y axis " << y.data_min << " .. " << y.data_max;
}

TEST(LayerWindows, CoatingSpectraWindowDrawsWhatItImports) {
  // A transmittance of 0.30 .. 0.70 over 400 .. 2000 nm (x-y columns).
  const fs::path file = temp_folder("coating_draws") / "coating T.txt";
  {
    std::ofstream out(file);
    // Writes 161 lines, matching the grid set below. The cosine has a period of 800 nm, so the
    // values are 0.7 at 400, 1200 and 2000 nm and 0.3 at 800 and 1600 nm.
    for (int nm = 400; nm <= 2000; nm += 10)
      out << nm << " " << 0.5 + 0.2 * std::cos(2.0 * M_PI * (nm - 400) / 800.0) << "\n";
  }
  Tmeasured_coating_data d;
  d.set_range(400.0f, 2000.0f, 161, spec_unit_type::nanometer);
  d.change_no_points(161);
  d.show();
  auto* w = dynamic_cast<Tv_measured_coating_data*>(d.window());
  ASSERT_NE(w, nullptr);
  // Import spectra > Transmittance, the file picked in the dialog under the
  // x-y filter.
  d.last_importfilterindex = 2;
  person().queue_answer(file.string());
  ASSERT_TRUE(trigger_command(w, "import.transmittance"));
  QApplication::processEvents();
  ASSERT_NEAR(d.transmittance[0], 0.7f, 1e-3f);
  expect_axes_show(d, 0.3f, 0.7f);
  screenshot(w, "coating_spectra_window_after_the_import");

  // Range: 1000 .. 1800 nm, OK; the graph follows the new grid.
  when_dialog<Trange_dialog>([](Trange_dialog& dialog) {
    dialog.Minimum_editor->setText("1000");
    dialog.maximum_editor->setText("1800");
    // 81 points over 800 nm keep the step of 10 nm. The new range still contains a maximum at 1200
    // and a minimum at 1600 nm, so the same limits of 0.3 and 0.7 apply afterwards.
    dialog.no_points_editor->setText("81");
    dialog.accept();
  });
  ASSERT_TRUE(trigger_command(w, "range"));
  QApplication::processEvents();
  ASSERT_FLOAT_EQ(d.min, 1000.0f);
  expect_axes_show(d, 0.3f, 0.7f);
  screenshot(w, "coating_spectra_window_after_the_range");

  // Closed and opened again.
  d.hide();
  // Showing the window again must not bring back default axes; they have to fit the spectra
  // without a new import.
  d.show();
  QApplication::processEvents();
  expect_axes_show(d, 0.3f, 0.7f);
  d.hide();
}

TEST(LayerWindows, OceanExportReadBackWithAnXmlParser) {
  stack_fixture f;
  f.set_halfspaces(f.material("Vacuum", 1.0), f.material("glass", 1.5));
  const std::string file = (temp_folder("ocean") / "glass.ocxml").string();
  person().queue_answer(file);
  // The name contains characters that have a meaning in XML. If they were written unescaped, the
  // parser would stop with an error or return another name.
  person().queue_answer("Glass & <co>");
  ASSERT_TRUE(f.stack->ocean_export());
  QFile in(QString::fromStdString(file));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&in);
  QStringList kinds;
  int spectra = 0;
  QString material_name;
  QString kind;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QStringLiteral("oceanroot")) {
      EXPECT_EQ(xml.attributes().value("version"), QStringLiteral("3.2.6"));
    }
    if (xml.name() == QStringLiteral("material")) material_name = xml.attributes().value("name").toString();
    if (xml.name() == QStringLiteral("avspectrum")) {
      kind = xml.attributes().value("name").toString();
      kinds << kind;
      EXPECT_EQ(xml.attributes().value("scale"), QStringLiteral("angle"));
    }
    if (xml.name() == QStringLiteral("spectrum")) {
      ++spectra;
      // The attributes are read before the text, because readElementText() moves the reader on to
      // the end of the element.
      const int k = xml.attributes().value("name").toInt();
      const QStringList items = xml.readElementText().split('\t', Qt::SkipEmptyParts);
      QStringList numbers;
      // Line breaks between the tabs leave pieces that consist of blanks; they are dropped so that
      // positions in the list can be relied on.
      for (const QString& s : items)
        if (!s.trimmed().isEmpty()) numbers << s.trimmed();
      // 162 numbers are 81 pairs of wavelength and value. Wavelengths stand at even positions,
      // from 3.80E-7 at 0 to 7.80E-7 at 160, in metres. The ASSERT protects the indexing below.
      ASSERT_EQ(numbers.size(), 162) << kind.toStdString() << " " << k;
      EXPECT_EQ(numbers[0], QStringLiteral("3.80E-7"));
      EXPECT_EQ(numbers[160], QStringLiteral("7.80E-7"));
      // Spectrum 1 belongs to 0 degrees and spectrum 19 to 90 degrees, in steps of 5.
      const double angle = 5.0 * (k - 1);
      for (int i = 0; i < 81; ++i) {
        const double v = numbers[2 * i + 1].toDouble();
        if (k == 19) {
          // At grazing incidence everything is reflected. The comparison is exact, so a value that
          // merely comes close to 0 or 1 fails.
          EXPECT_EQ(v, kind.startsWith('t') ? 0.0 : 1.0);
        } else if (k == 1 && kind == QStringLiteral("ers")) {
          EXPECT_NEAR(v, 0.04, 1e-5);  // (0.5 / 2.5)^2
        } else if (kind == QStringLiteral("ts") || kind == QStringLiteral("tp")) {
          EXPECT_GE(v, 0.0);
          EXPECT_LE(v, 1.0);
        }
        (void)angle;
      }
    }
  }
  // The loop also ends when the parser meets an error, so the end of the loop does not yet mean
  // that the file was well formed.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(kinds, (QStringList{"ers", "irs", "ts", "erp", "irp", "tp"}));
  // Six kinds with 19 angles each make 114 spectra. A missing one would not be noticed inside the
  // loop, which checks just what it finds.
  EXPECT_EQ(spectra, 6 * 19);
  EXPECT_EQ(material_name, QStringLiteral("Glass & <co>"));
}
