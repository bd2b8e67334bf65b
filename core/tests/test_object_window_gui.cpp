// The generic object window, offscreen: opened by show() through the window
// factory, keys forwarded to the object's graph operations by their exact
// key state, the Save button saving under a new name, closing by the user
// freeing the window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <QTableWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "core/gui/command_table.h"
#include "core/gui/list_window.h"
#include "core/gui/pen_dialog.h"
#include "core/gui/language_editor.h"
#include "core/word_table.h"
#include "core/gui/fluctuation_dialog.h"
#include "core/master_parameters.h"
#include "core/gui/small_dialogs.h"
#include "core/drawing_surface.h"
#include "core/program_settings.h"
#include "core/gui/text_editors.h"
#include "core/gui/object_window.h"
#include "core/nv_generic_list.h"
#include "core/type_registry.h"
#include "core/model_object.h"
#include "core/user_interaction.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"

namespace fs = std::filesystem;

namespace {

// Exists for the effect of its initialiser, which runs at program start, before the tests, and
// registers the environment that installs the window factory. Nothing reads the pointer, hence
// maybe_unused.
[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_object_window_gui", install_object_windows);

// An object that counts the operations its window calls.
class counting_object : public nv_generic_vexor_object {
 public:
  counting_object() : nv_generic_vexor_object("Counting object") {}
  // A name gets an entry with its first call, so a missing entry means that the operation has not
  // been called. Tests that read with [] create an entry of 0.
  std::map<std::string, int> calls;
  void move_graphic_view_up() override { ++calls["up"]; }
  void move_graphic_view_right_up() override { ++calls["right_up"]; }
  void move_graphic_view_left_down() override { ++calls["left_down"]; }
  // Puts the axes into the name: both give "autoxy", x alone "autox", y alone "autoy". A test can
  // thus tell the three key combinations apart.
  void auto_scale_graphics(bool x, bool y) override { ++calls[std::string("auto") + (x ? "x" : "") + (y ? "y" : "")]; }
  void key_zoom() override { ++calls["zoom"]; }
  void key_dezoom() override { ++calls["dezoom"]; }
  void restore_graphics_parameters() override { ++calls["restore"]; }
  void update_data() override { ++calls["update_data"]; }
  void update_plot() override { ++calls["update_plot"]; }
};

}  // namespace

// Sends each key with its modifiers to one window and compares the object's call counts before and
// after. The table holds both combinations that act and close neighbours that must do nothing.
TEST(object_window, keys_reach_the_object_by_their_exact_key_state) {
  counting_object o;
  o.show();
  // window() returns the general window interface; the cast both reaches the Qt widget and proves
  // that the installed factory made this kind of window.
  auto* w = dynamic_cast<Tv_generic_vexor_object*>(o.window());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Counting object");
  struct key {
    int k;
    Qt::KeyboardModifiers m;
    const char* call;  // nullptr: nothing
  };
  // The state must match exactly: Alt+X scales x, but Alt+Shift+X does nothing. Plus and minus
  // zoom on the keypad, and the plus of the main keyboard does nothing.
  const key keys[] = {
      {Qt::Key_Up, Qt::NoModifier, "up"},
      {Qt::Key_PageUp, Qt::NoModifier, "right_up"},
      {Qt::Key_End, Qt::NoModifier, "left_down"},
      {Qt::Key_A, Qt::NoModifier, "autoxy"},
      {Qt::Key_A, Qt::AltModifier, "autoxy"},
      {Qt::Key_A, Qt::ControlModifier, nullptr},
      {Qt::Key_X, Qt::AltModifier, "autox"},
      {Qt::Key_Y, Qt::AltModifier, "autoy"},
      {Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, nullptr},
      {Qt::Key_R, Qt::NoModifier, "restore"},
      {Qt::Key_R, Qt::AltModifier, nullptr},
      {Qt::Key_R, Qt::ControlModifier, nullptr},
      {Qt::Key_Plus, Qt::KeypadModifier, "zoom"},
      {Qt::Key_Minus, Qt::KeypadModifier, "dezoom"},
      {Qt::Key_Plus, Qt::NoModifier, nullptr},
  };
  for (const key& k : keys) {
    SCOPED_TRACE(k.k);
    // A copy, because the counts go on growing over the whole table: "autoxy" is expected to go
    // from 0 to 1 with A and then from 1 to 2 with Alt+A.
    const auto before = o.calls;
    QTest::keyClick(w, static_cast<Qt::Key>(k.k), k.m);
    if (k.call) {
      // at() throws for a missing name, so the first call of an operation is handled apart and has
      // to give 1.
      EXPECT_EQ(o.calls[k.call], before.count(k.call) ? before.at(k.call) + 1 : 1);
    }
    else {
      // Redrawing the window can call update_plot without any key operation, so that count is left
      // out on both sides before the maps are compared.
      o.calls.erase("update_plot");
      auto b = before;
      b.erase("update_plot");
      EXPECT_EQ(o.calls, b);
    }
  }
  ASSERT_TRUE(trigger_command(w, "update"));
  // Exactly 1 also shows that none of the keys above updated the data.
  EXPECT_EQ(o.calls["update_data"], 1);
  // Frees the window while the object it refers to still exists.
  o.hide();
}

namespace {

// The captions of a menu or bar as shown, "|" for a separator.
QStringList captions_of(const QList<QAction*>& actions) {
  QStringList out;
  // A separator has no useful text of its own; the bar sign makes its position part of the
  // compared list.
  for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("|") : a->text());
  return out;
}

}  // namespace

// Checks the table that builds menus and tool bar: the base entries, where added rows go, how
// handlers are attached and replaced, and the order of the rows in the table.
TEST(object_window, base_commands_and_the_rows_a_window_adds_sit_where_their_table_puts_them) {
  counting_object o;
  // Built directly on the object and not shown, so the captions are still those of the table, with
  // their & signs.
  Tv_generic_vexor_object w(o);
  QMenuBar* bar = w.menuBar();
  EXPECT_EQ(captions_of(bar->actions()), QStringList({"&File", "&Options", "&Report", "&Update", "&?"}));
  EXPECT_EQ(captions_of(w.File1->actions()),
            QStringList({"&New", "&Open...", "&Save", "Save &As...", "Export using old file format", "&Print...",
                         "P&rint Setup...", "|", "Exit"}));
  EXPECT_EQ(captions_of(w.Panel2->actions()), QStringList({"Exit", "Open", "Save", "Print", "Setup"}));
  EXPECT_TRUE(w.File1->actions()[7]->isSeparator());
  // The members are the table's actions.
  EXPECT_EQ(command_action(&w, "file.save_as"), w.SaveAs1);
  EXPECT_EQ(command_action(&w, "toolbar.save"), w.savebutton);
  EXPECT_EQ(command_action(&w, "update"), w.Update1);
  QAction* open = command_action(&w, "toolbar.open");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->toolTip(), "Load new configuration from file");

  // New has no command of its own: disabled until the window gives it one.
  int news = 0;
  EXPECT_FALSE(w.New1->isEnabled());
  // Attaching a handler also enables the entry; a caller needs no separate step.
  w.set_command_handler("file.new", [&news] { ++news; });
  EXPECT_TRUE(w.New1->isEnabled());
  w.New1->trigger();
  EXPECT_EQ(news, 1);

  // Rows into an existing menu go to its end, even after its shown title was
  // translated; new menus and bar entries go before Options.
  w.File1->setTitle(QStringLiteral("Datei"));
  int runs = 0;
  // The third field is the menu: an existing one, a new one that is created for the row, or an
  // empty string for an entry directly on the bar.
  const std::vector<QAction*> added = w.add_commands({
      {"file.extra", QStringLiteral("Extra"), QStringLiteral("&File"), [&runs] { ++runs; }},
      {"tools.one", QStringLiteral("One"), QStringLiteral("Tools"), [&runs] { runs += 10; }},
      {"go", QStringLiteral("Go"), QString(), [&runs] { runs += 100; }},
  });
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(w.File1->actions().back(), added[0]);
  EXPECT_EQ(captions_of(bar->actions()), QStringList({"Datei", "Tools", "Go", "&Options", "&Report", "&Update", "&?"}));
  // Before a given entry: also inside a menu; nullptr: at the end of the bar.
  const std::vector<QAction*> before_print =
      w.add_commands({{.id = "file.page", .caption = QStringLiteral("Page"), .menu = QStringLiteral("&File"),
                       .handler = [] {}, .separator_before = true}},
                     w.Print1);
  EXPECT_EQ(captions_of(w.File1->actions()).mid(4, 4),
            QStringList({"Export using old file format", "|", "Page", "&Print..."}));
  // An explicit nullptr differs from leaving the argument out: the entry lands behind "&?" instead
  // of before Options.
  w.add_commands({{"last", QStringLiteral("Last"), QString(), [] {}}}, nullptr);
  EXPECT_EQ(bar->actions().back()->text(), "Last");
  const std::vector<QAction*> button = w.add_toolbar_commands({{"toolbar.go", QStringLiteral("Go"), QString(), [&runs] {
                                                                  runs += 1000;
                                                                }}});
  EXPECT_EQ(w.Panel2->actions().back(), button[0]);

  for (QAction* a : added) a->trigger();
  button[0]->trigger();
  // Each handler adds its own power of ten: 1 + 10 + 100 + 1000 = 1111. A handler that did not run
  // or ran twice would change one digit.
  EXPECT_EQ(runs, 1111);
  // A new handler replaces the old one for the entry.
  w.set_command_handler("update", [&runs] { runs = -1; });
  w.Update1->trigger();
  EXPECT_EQ(runs, -1);
  EXPECT_EQ(o.calls["update_data"], 0);

  // The table holds every row, in the order they were added.
  std::vector<std::string> ids;
  // Rows that stand for a submenu are skipped. The others follow the order of adding, not of
  // display: "file.page" comes after "go" although it is shown in the middle of the File menu. 16
  // base rows and 6 added ones make 22.
  for (const window_command& c : w.commands())
    if (!c.submenu) ids.push_back(c.id);
  const std::vector<std::string> expected{
      "file.new",    "file.open",    "file.save",    "file.save_as",  "file.export_old_format", "file.print",
      "file.print_setup", "file.exit", "report",     "update",        "help",                   "toolbar.exit",
      "toolbar.open", "toolbar.save", "toolbar.print", "toolbar.print_setup", "file.extra",       "tools.one",
      "go",          "file.page",    "last",         "toolbar.go"};
  EXPECT_EQ(ids, expected);
}

TEST(object_window, save_button_keeps_the_new_name_and_close_frees_the_window) {
  // The process number keeps test programs running at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("object_window_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The reference is valid until another service is installed; the inner block ends its use of it,
  // and the last lines then put a fresh service in place for later tests.
  headless_interaction& p = install_headless();
  {
    counting_object o;
    o.show();
    auto* w = dynamic_cast<Tv_generic_vexor_object*>(o.window());
    ASSERT_NE(w, nullptr);
    const std::string file = (dir / "object.vx98").string();
    // The file name for the coming question. It must be queued before the button is triggered,
    // because the question is asked during the trigger.
    p.queue_answer(file);
    w->savebutton->trigger();
    EXPECT_EQ(o.configuration_filename, file);
    EXPECT_TRUE(fs::exists(file));
    // The user closes the window: it goes, and the object knows.
    w->move(123, 77);
    w->close();
    // Lets Qt carry out what closing has put off. From here on w may point to a deleted window and
    // is not used again.
    QApplication::processEvents();
    EXPECT_EQ(o.window(), nullptr);
    EXPECT_FALSE(o.visible());
    EXPECT_EQ(o.left, 123);
    // A window far right of the screen comes back at a tenth of its width.
    o.left = QApplication::primaryScreen()->geometry().width() + 500;
    o.show();
    auto* again = dynamic_cast<QWidget*>(o.window());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->x(), QApplication::primaryScreen()->geometry().width() / 10);
    o.hide();
  }
  set_user_interaction_service(std::make_unique<headless_interaction>());
  fs::remove_all(dir);
}

// Drives the list window like a user and checks the list behind it after each step. The grid's
// rows count from 0 without the heading, while list.grid_row counts the heading as 0 and the first
// item as 1.
TEST(list_window, grid_selection_new_delete_move_and_rename) {
  // The type has to be registered before new_item can create it by name and before the window
  // offers it for selection.
  object_types().add(nv_list_family, "Sample holder",
                     [](const std::string& n) { return std::make_unique<nv_generic_vexor_object>(n); });
  nv_generic_list list("Samples");
  for (const char* n : {"Float glass 4 mm", "Low-e coating", "Solar control film"}) {
    // Row 0 selects no item, so each new item goes to the end and the list keeps the order of the
    // names. With an item selected, the new one would be inserted before it.
    list.grid_row = 0;
    list.new_item("Sample holder")->set_object_name(n);
  }
  // Red and blue are equal here, so the expected colour is the same whichever end of the number
  // red is stored in.
  list.the_list[1]->color_in_list = 0x00C0FFC0;
  // Item 2 of the list, which the window must show as its current row 1.
  list.grid_row = 2;
  list.show();
  auto* w = dynamic_cast<Tv_generic_list*>(list.window());
  ASSERT_NE(w, nullptr);
  QTableWidget* g = w->grid;
  ASSERT_EQ(g->rowCount(), 3);
  EXPECT_EQ(g->horizontalHeaderItem(1)->text(), "Name");
  EXPECT_EQ(g->item(1, 1)->text(), "Low-e coating");
  EXPECT_EQ(g->currentRow(), 1);
  EXPECT_EQ(g->item(1, 1)->background().color(), QColor(0xC0, 0xFF, 0xC0));
  // Lets the window finish its layout and painting before the picture is taken. The picture is for
  // looking at; no check depends on it.
  QApplication::processEvents();
  w->grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/list_window.png"));
  // New inserts before the selected item.
  w->Type_selection->setCurrentText("Sample holder");
  g->setCurrentCell(1, 1);
  // The new item takes index 1 and pushes "Low-e coating" to index 2. It gets a default name,
  // which the next steps use to follow it.
  w->New_button->trigger();
  ASSERT_EQ(list.item_count(), 4);
  EXPECT_EQ(list.the_list[1]->object_name, "Dummy name");
  EXPECT_EQ(g->rowCount(), 4);
  // Move the new item down, then delete it.
  ASSERT_TRUE(trigger_command(w, "toolbar.down"));
  EXPECT_EQ(list.the_list[2]->object_name, "Dummy name");
  EXPECT_EQ(list.grid_row, 3);
  w->delete_button->trigger();
  EXPECT_EQ(list.item_count(), 3);
  // Typing into a name cell renames the item.
  g->item(0, 1)->setText("Clear glass 6 mm");
  EXPECT_EQ(list.the_list[0]->object_name, "Clear glass 6 mm");
  // Widths and selection go back into the list when the user closes the window.
  g->setColumnWidth(1, 222);
  // Row 2 of the grid must come back as grid_row 3. Both values are read after the window is gone,
  // so they must have been copied while it closed.
  g->setCurrentCell(2, 1);
  w->close();
  QApplication::processEvents();
  EXPECT_EQ(list.window(), nullptr);
  EXPECT_EQ(list.col_widths[1], 222);
  EXPECT_EQ(list.grid_row, 3);
}

// The word table translates the entries of the object and list windows by
// their words, which are not always their captions ("Save as" for "Save
// &As...", "Help" for "&?", "New object" for the list's "New").
TEST(object_window, showing_a_window_translates_its_entries_by_their_words) {
  // A small table made for this test. It is local, and the global pointer to it is put back at the
  // end together with the language.
  sprachen words;
  for (const auto& [word, shown] : std::map<std::string, std::string>{{"Save as", "Save as ..."},
                                                                      {"Help", "?"},
                                                                      {"File", "Datei"},
                                                                      {"Options", "Optionen"},
                                                                      {"Print setup", "Druckereinrichtung"},
                                                                      {"New object", "Neues Objekt"},
                                                                      {"Page setup", "Seite einrichten"}}) {
    words.new_word(word);
    // Column 0 holds the word used for the lookup, and column 2 the text shown while language is
    // 2.
    words.set_wort(words.get_index(word, 0), 2, shown);
  }
  sprachen* const table_before = translations;
  const int language_before = language;
  // Both globals must be set before the window is shown, because translation takes place while
  // showing.
  translations = &words;
  language = 2;
  // Registered here as well, so that the test also works when it is run alone.
  object_types().add(nv_list_family, "Sample holder",
                     [](const std::string& n) { return std::make_unique<nv_generic_vexor_object>(n); });
  nv_generic_list list("Samples");
  list.show();
  auto* w = dynamic_cast<Tv_generic_list*>(list.window());
  ASSERT_NE(w, nullptr);
  // "New object" is in the table but "New" is not, so the list's menu entry is translated while
  // the tool bar button with the same caption keeps its text. Words without an entry appear plain,
  // without the & or the dots of the caption.
  const std::map<std::string, QString> shown = {{"file.save_as", "Save as ..."},
                                                {"help", "?"},
                                                {"file.print_setup", "Druckereinrichtung"},
                                                {"file.page_setup", "Seite einrichten"},
                                                {"edit.new", "Neues Objekt"},
                                                // words the table does not know show as they stand
                                                {"file.open", "Open"},
                                                {"edit.delete_all", "Delete all"},
                                                {"toolbar.new", "New"}};
  for (const auto& [id, text] : shown) {
    QAction* a = command_action(w, id);
    ASSERT_NE(a, nullptr) << id;
    EXPECT_EQ(a->text(), text) << id;
  }
  EXPECT_EQ(w->File1->title(), "Datei");
  EXPECT_EQ(w->Options->title(), "Optionen");
  w->resize(640, 360);
  // popup opens the menu and returns at once, so the test can take a picture of it and close it
  // again.
  w->File1->popup(w->mapToGlobal(QPoint(0, w->menuBar()->height())));
  QApplication::processEvents();
  w->grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/list_window_translated.png"));
  w->File1->grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/list_window_translated_file_menu.png"));
  w->File1->hide();
  // Shown again, the window translates its words again, not its shown texts.
  w->hide();
  // Changes the translation while the entry still shows "Save as ...". That text is not a word of
  // the table, so the new translation is found only if the window looks up the original word.
  words.set_wort(words.get_index("Save as", 0), 2, "Speichern unter");
  list.show();
  QAction* save_as = command_action(w, "file.save_as");
  ASSERT_NE(save_as, nullptr);
  EXPECT_EQ(save_as->text(), "Speichern unter");
  list.hide();
  translations = table_before;
  language = language_before;
}

// The combo box holds options while the result is a mode, and several options may carry the same
// mode. The test covers the way from mode to option and back.
TEST(small_dialogs, mode_dialog_picks_the_first_option_of_a_mode) {
  Tmode_dialog d;
  d.my_caption = "Display mode";
  d.options = {"Reflectance", "Transmittance", "Absorptance", "Reflectance (back)"};
  // Runs parallel to options: entry i is the mode of option i. Options 0 and 3 both carry mode 1.
  d.assigned_mode = {1, 2, 5, 1};
  d.number_of_modes = 4;
  d.selected_mode = 1;
  // Carries the fields into the controls, so it has to come after all of them are set.
  d.copy_original_values_to_dialog();
  EXPECT_EQ(d.mode_selection->currentIndex(), 0);  // the first option of mode 1
  EXPECT_EQ(d.selected_mode_label->text(), "Selected mode: 1");
  // Option 2 carries mode 5. The label follows at once, but selected_mode receives the value when
  // user_values_are_ok is called.
  d.mode_selection->setCurrentIndex(2);
  EXPECT_EQ(d.selected_mode_label->text(), "Selected mode: 5");
  d.show();
  QApplication::processEvents();
  d.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/mode_dialog.png"));
  d.accept();
  EXPECT_TRUE(d.user_values_are_ok());
  EXPECT_EQ(d.selected_mode, 5);
  // A mode that no option carries selects nothing.
  Tmode_dialog e;
  e.options = {"a", "b"};
  e.assigned_mode = {1, 2};
  e.number_of_modes = 2;
  e.selected_mode = 7;
  e.copy_original_values_to_dialog();
  EXPECT_EQ(e.mode_selection->currentIndex(), -1);
  EXPECT_EQ(e.selected_mode_label->text(), "Selected mode: ");
  e.accept();
  e.user_values_are_ok();
  // With nothing selected there is no mode to take over, so the value the caller set stays.
  EXPECT_EQ(e.selected_mode, 7);
}

// The formulas are handled as text: expressions such as "297-LEFT" come back exactly as typed, and
// an empty field is allowed at the start.
TEST(small_dialogs, formula_dialog_and_parameter_selector) {
  Tformel_dialog f;
  f.left = "10";
  f.width = "";
  f.top = "C1*2";
  f.height = "200-C1";
  f.copy_original_values_to_dialog();
  f.width_edit->setText("297-LEFT");
  f.accept();
  // This call copies the edited texts back into the fields; untouched ones such as top return
  // unchanged.
  EXPECT_TRUE(f.user_values_are_ok());
  EXPECT_EQ(f.width, "297-LEFT");
  EXPECT_EQ(f.top, "C1*2");
  f.show();
  QApplication::processEvents();
  f.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/formula_dialog.png"));
  Tfit_parameter_selector s;
  s.the_list->addItems({"Thickness of SiO2 layer", "Drude plasma frequency", "Background epsilon"});
  s.variation_flag = true;
  s.re_scale();
  // A Qt child counts as visible only if its window is shown, so the selector must be open before
  // isVisible can tell anything about re_scale.
  s.show();
  QApplication::processEvents();
  EXPECT_TRUE(s.min_editor->isVisible());
  s.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/fit_parameter_selector.png"));
  s.variation_flag = false;
  // The flag alone changes nothing on screen; re_scale reads it and hides the editor for the lower
  // limit. The window is still open, so the editor was hidden by itself.
  s.re_scale();
  EXPECT_FALSE(s.min_editor->isVisible());
}

TEST(text_editors, viewer_saves_its_lines_and_the_memo_dialogs_edit_text) {
  const fs::path dir = fs::temp_directory_path() / ("text_editors_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  scripted_person& p = install_scripted_person();
  Teditor e;
  e.thelines->setPlainText("Layer stack report\nSiO2  112.4 nm\nTiO2   58.1 nm");
  e.show();
  QApplication::processEvents();
  e.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/text_editor.png"));
  const std::string file = (dir / "report.txt").string();
  // save_as asks for a file name and takes this answer.
  p.queue_answer(file);
  ASSERT_TRUE(e.save_as());
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "Layer stack report");

  Tstringlist_editor s;
  s.memo->setPlainText("Sample 17: float glass, low-e coating on side 3");
  // There is nothing to copy until a picture has been set; set_picture enables the button.
  EXPECT_FALSE(s.copy_button->isEnabled());
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  s.set_picture(&picture);
  EXPECT_TRUE(s.copy_button->isEnabled());
  s.background_check->setChecked(true);
  // The two boxes exclude each other: checking the second one clears the first.
  s.image_check->setChecked(true);
  EXPECT_FALSE(s.background_check->isChecked());
  s.word_wrap->setChecked(false);
  EXPECT_EQ(s.memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  s.show();
  QApplication::processEvents();
  s.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/stringlist_editor.png"));

  std::string comment = "old comment";
  // edit_memo_string does not return until its dialog is closed. The timer is therefore set
  // beforehand and fires inside the dialog's own event loop, where it plays the user.
  QTimer::singleShot(0, [] {
    // Looks for the dialog at most 200 times, handling events in between, so the callback ends
    // even if no dialog appears.
    for (int i = 0; i < 200; ++i) {
      if (auto* d = QApplication::activeModalWidget()) {
        EXPECT_EQ(d->windowTitle(), "Change object comment");
        d->findChild<QPlainTextEdit*>()->setPlainText("measured 2026-12-17");
        // Ends the modal dialog and lets edit_memo_string return true with the new text.
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return;
      }
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  });
  EXPECT_TRUE(edit_memo_string("ignored", comment));
  EXPECT_EQ(comment, "measured 2026-12-17");
  set_user_interaction_service(std::make_unique<headless_interaction>());
  std::string kept = "kept";
  // With the headless service no dialog may open, since nobody could close it. The call returns
  // false at once.
  EXPECT_FALSE(edit_memo_string("x", kept));  // nobody there: unchanged
  EXPECT_EQ(kept, "kept");
  fs::remove_all(dir);
}

// The dialog is worked from a timer while set_pen_properties waits for it. The first OK is refused
// because of a bad number, the second one is accepted.
TEST(pen_dialog, edits_pens_and_defaults_and_refuses_bad_thicknesses) {
  scripted_person& p = install_scripted_person();
  // The pens are shared by the whole program, so a copy is kept and put back after the checks.
  const auto saved = drawing().pen_info;
  QTimer::singleShot(0, [] {
    for (int i = 0; i < 200; ++i) {
      if (auto* d = qobject_cast<Tpen_dialog*>(QApplication::activeModalWidget())) {
        EXPECT_EQ(d->windowTitle(), "Pen properties");
        d->grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/pen_dialog.png"));
        // The edit fields count from 0 and the pens from 1: field 2 belongs to pen_info[3]. The
        // same shift turns list index 6 into pen 7 and index 10 into line mode 11.
        d->thickness_edits[2]->setText("3x");
        d->lb_spec_sim->setCurrentIndex(6);                 // pen 7
        d->lb_spec_meas_line_mode->setCurrentIndex(10);     // circles, line mode 11
        d->OKBtn->click();                                  // refused: "3x"
        // The correction runs in a later turn of the event loop. The refused click has left the
        // dialog open, so the copied pointer d is still valid then.
        QTimer::singleShot(0, [d] {
          d->thickness_edits[2]->setText("45");
          d->OKBtn->click();
        });
        return;
      }
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  });
  set_pen_properties();
  ASSERT_FALSE(p.log().empty());
  // The refusal names the text as typed, and the choices made before it are kept for the second
  // OK.
  EXPECT_EQ(p.log()[0].text, "Warning: 3x could not be converted to a number.");
  EXPECT_EQ(drawing().pen_info[3].width, 45);
  EXPECT_EQ(program_wide_settings().default_pen_simulated_spectra, 7);
  EXPECT_EQ(program_wide_settings().default_line_mode_measured_spectra, 11);
  drawing().pen_info = saved;
  set_user_interaction_service(std::make_unique<headless_interaction>());
}

TEST(fluctuation_dialog, edits_a_master_parameter) {
  auto person = std::make_unique<scripted_person>();
  // Must be set before the move, which leaves person empty.
  person->set_log_to_board(false);
  set_user_interaction_service(std::move(person));
  master_parameter m;
  m.name = "Layer thickness scale";
  m.the_value = 1.25f;
  m.decimals = 3;
  m.fl_variation_range = 5.0f;
  Tfluctuation_dial d;
  // Takes the dialog by reference; it lives until the end of the test, and the timer fires while
  // edit_fluctuation runs it.
  QTimer::singleShot(0, [&d] {
    // 1.25 with 3 decimals is shown as "1.250".
    EXPECT_EQ(d.current_value->text(), "1.250");
    EXPECT_EQ(d.fluctuation_variation_string->text(), "+/-");
    // The second type describes the range as a sigma instead of a +/- width, so the caption
    // changes with the selection. The index becomes fl_type, here 1.
    d.type_selector->setCurrentIndex(1);
    EXPECT_EQ(d.fluctuation_variation_string->text(), "Sigma: ");
    d.range_editor->setText("2.5");
    d.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/fluctuation_dialog.png"));
    d.OKBtn->click();
  });
  m.edit_fluctuation(d);
  EXPECT_EQ(m.fl_type, 1);
  EXPECT_FLOAT_EQ(m.fl_variation_range, 2.5f);
  set_user_interaction_service(std::make_unique<headless_interaction>());
  Tfluctuation_dial unattended;
  // The earlier results must survive: without a user the call returns without taking anything over
  // from the dialog.
  m.edit_fluctuation(unattended);  // nobody there: nothing changes, nothing waits
  EXPECT_FLOAT_EQ(m.fl_variation_range, 2.5f);
}

// Row 0 of the table is its header, so two words give three rows. The grid has one more column in
// front: table column c is grid column c + 1, as in item(1, 3) for wort(1, 2).
TEST(language_editor, edits_a_word_table_by_memos_and_grid) {
  sprachen table;
  table.my_title = "Captions";
  table.new_word("Range");
  table.set_wort(1, 1, "Range");
  table.set_wort(1, 2, "Bereich");
  table.new_word("Graphics");
  table.set_wort(2, 1, "Graphics");
  table.set_wort(2, 2, "Grafik");
  Tlanguage_editor_form e;
  // The editor works on this table and not on a copy, so each edit can be checked in the table
  // itself. The table is declared first and so outlives the editor.
  e.attach(table);
  e.show();
  QApplication::processEvents();
  EXPECT_EQ(e.grid->rowCount(), 3);
  EXPECT_EQ(e.grid->columnCount(), 4);
  EXPECT_EQ(e.grid->item(1, 3)->text(), "Bereich");
  EXPECT_EQ(e.cell_color(1, 2), QColor(170, 170, 170));
  // Next shows row 1; the memo edits the German word.
  e.step_row(1);
  EXPECT_EQ(e.memo2->toPlainText(), "Range");
  // Moves the second memo one column on, from the English word to the German one in the same row.
  e.step_column(2, 1);
  EXPECT_EQ(e.memo2->toPlainText(), "Bereich");
  e.memo2->setPlainText("Spektralbereich");
  // Leaving the row must not lose the text in the memo; after the step it has to be in the table.
  e.step_row(1);
  EXPECT_EQ(table.wort(1, 2), "Spektralbereich");
  // Wrapping: Next from the last row goes to the header row.
  e.step_row(1);
  EXPECT_EQ(e.word_index, 0);
  // The count includes the header row: 3 becomes 4 with the copy and 3 again after deleting.
  e.duplicate_word();
  EXPECT_EQ(table.anzahl_vokabeln(), 4);
  e.delete_word();
  EXPECT_EQ(table.anzahl_vokabeln(), 3);
  // Editing a grid cell writes the table.
  e.grid->item(2, 1)->setText("Graphs");
  EXPECT_EQ(table.wort(2, 0), "Graphs");
  e.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/language_editor.png"));
}
