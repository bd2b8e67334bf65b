// The window "SQL database connection" offscreen on a filled database
// (SQLite and MariaDB): its pages, taking a material into the engine's
// material list, the keyword search, the configuration page and the
// settings page with its hidden password. Screenshots of every page.
#define DATABASE_TEST_GUI 1
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "engine/config_db_engine.h"
#include "engine/gui/config_db_window.h"
#include "engine/gui/main_window.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/tests/stack_fixtures.h"
#include "engine/tests/database_support.h"
#include "engine/engine_model.h"
#include "optical_constants/material_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum.h"

namespace {

// Gives each test a database of its own, filled with three materials, one configuration record and
// one layer stack. The row counts the tests expect start from this content.
class ConfigDbWindow : public ::testing::TestWithParam<test_backend> {
 protected:
  const scoped_error_popups popups_{false};
  // Declared before the engine, so it is destroyed after it: the private folders still apply while
  // the engine is taken down.
  scoped_environment environment_;
  void SetUp() override {
    // The engine member already exists at this point, but the folders are redirected before the
    // database is connected or anything is saved.
    use_private_user_folders(environment_);
    db_ = fresh_test_database(GetParam());
    ASSERT_TRUE(connect_test_database(*m_.MySQL_database_window, db_));
    // Materials exported from another engine's list.
    Tdf_list source;
    source.set_sql_store(m_.MySQL_database_window.get());
    source.author_name = [] { return std::string("Lab"); };
    const char* names[] = {"Float glass", "Silver (sputtered)", "ZnO:Al 2%"};
    for (int i = 0; i < 3; ++i) {
      // The middle material, "Silver (sputtered)", gets another type than its neighbours, so the
      // type shown for a selected row can be checked.
      source.new_item(i == 1 ? "Dielectric function model" : "Imported dielectric function")->change_name(names[i]);
      // The export counts items from 1, so i + 1 is the item just added.
      ASSERT_TRUE(source.database_export_single_sql(i + 1, "DF of", true));
    }
    m_.sql_database_name = "Low-e demo";
    m_.sql_database_description = "double silver coating";
    ASSERT_TRUE(generate_new_record_and_save(m_));
    // The stack content is 100 filler characters, enough for a row in the grid. The drag test
    // stores a real stack as the second row.
    ASSERT_TRUE(m_.MySQL_database_window->store_layer_stack("Low-e stack", "glass", std::string(100, 'x')));
  }
  // The backend is part of the file name, as in config_db_material_SQLite.png, so the two runs do
  // not overwrite each other. The result of save is ignored: a picture that cannot be written
  // fails no check.
  void screenshot(QWidget& w, const std::string& name) {
    std::filesystem::create_directories(SCREENSHOT_DIR);
    w.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + "_" + backend_name(GetParam()) +
                                         ".png"));
  }
  // Returns the first button with exactly this text, or null. Captions such as "Take this!" and
  // "Show all" occur on several pages, so pass the page rather than the window when the caption is
  // not unique.
  QPushButton* find_button(QWidget& w, const QString& text) {
    for (auto* b : w.findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  test_database db_;
  TVEXOR_98_main m_;
};

}  // namespace

// Walks through the pages in one window, so later steps build on earlier ones: the material list
// is changed by the import, the grid by the keyword search and then by "Show all".
TEST_P(ConfigDbWindow, PagesShowTheDatabaseAndTakeAMaterial) {
  config_db_window w(m_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), "SQL database connection");
  ASSERT_EQ(w.pages()->count(), 8);
  EXPECT_EQ(w.pages()->tabText(0), "Configuration");
  EXPECT_EQ(w.pages()->tabText(7), "Settings");

  // The one row is the record saved in SetUp; column 1 holds its name.
  EXPECT_EQ(w.the_grid->rowCount(), 1);
  EXPECT_EQ(w.the_grid->item(0, 1)->text(), "Low-e demo");
  screenshot(w, "config_db_configuration");

  w.pages()->setCurrentIndex(1);
  ASSERT_EQ(w.material_selection->rowCount(), 3);
  // Row 1 is the second material exported in SetUp; selecting it fills the name and type labels.
  w.material_selection->selectRow(1);
  EXPECT_EQ(w.material_name->text(), "Silver (sputtered)");
  EXPECT_EQ(w.material_type->text(), "Dielectric function model");
  // Counts are compared with this value, so the test does not depend on what a new engine's list
  // holds.
  const int before = m_.the_df_list->item_count();
  QTest::mouseClick(find_button(*w.pages()->widget(1), "Take this!"), Qt::LeftButton);
  EXPECT_EQ(m_.the_df_list->item_count(), before + 1);
  EXPECT_TRUE(m_.the_df_list->object_exists("Silver (sputtered)"));
  // Taking it twice imports it once.
  QTest::mouseClick(find_button(*w.pages()->widget(1), "Take this!"), Qt::LeftButton);
  EXPECT_EQ(m_.the_df_list->item_count(), before + 1);
  screenshot(w, "config_db_material");

  // A keyword with a wildcard character of SQL finds the name holding it.
  w.material_search_editor->setText("2%");
  QTest::mouseClick(find_button(w, "Keyword search"), Qt::LeftButton);
  // An assertion, because the next line dereferences the item of row 0, which is null in an empty
  // grid.
  ASSERT_GE(w.material_selection->rowCount(), 1);
  EXPECT_EQ(w.material_selection->item(0, 1)->text(), "ZnO:Al 2%");
  // "Show all" of the material page.
  QPushButton* show_all = nullptr;
  // Searches the material page alone, as the sample state page has a button with the same caption.
  for (auto* b : w.pages()->widget(1)->findChildren<QPushButton*>())
    if (b->text() == "Show all") show_all = b;
  ASSERT_NE(show_all, nullptr);
  QTest::mouseClick(show_all, Qt::LeftButton);
  // All three materials are back, so the keyword no longer filters.
  EXPECT_EQ(w.material_selection->rowCount(), 3);

  w.pages()->setCurrentIndex(2);
  EXPECT_EQ(w.layer_stack_selection->rowCount(), 1);
  screenshot(w, "config_db_layer_stack");

  w.pages()->setCurrentIndex(7);
  EXPECT_EQ(w.password_editor->echoMode(), QLineEdit::Password);
  screenshot(w, "config_db_settings");
}

// Follows a material's plot from the engine's list through the database to the material page,
// checking the stored PNG by its pixels on the way.
TEST_P(ConfigDbWindow, MaterialPictureIsTheMaterialsOwnPlot) {
  // Comes before the export, whose database row is asked for its picture below.
  install_material_pictures(m_);
  auto* glass = stack_testing::constant_material(*m_.the_df_list, "Dense flint", 1.75);
  glass->set_range(8000.0f, 25000.0f, 50, spec_unit_type::wavenumber);
  // Both arrays are replaced with 50 values to match the 50 points of the range.
  glass->real_data.assign(50, 3.0f);
  glass->imag_data.assign(50, 0.0f);
  // The imaginary part climbs from 0 to 0.02 * 49 = 0.98 while the real part stays at 3, which
  // gives one flat and one rising curve.
  for (int i = 0; i < 50; ++i) glass->imag_data[static_cast<std::size_t>(i)] = 0.02f * static_cast<float>(i);
  glass->auto_scale_graphics(true, true);  // as an imported material is shown
  ASSERT_TRUE(m_.the_df_list->database_export_single_sql(m_.the_df_list->object_index("Dense flint"), "DF of", true));
  // Stays -1 when no row bears the name; the ids are the database's own and cannot be assumed.
  long long idx = -1;
  for (const auto& r : m_.MySQL_database_window->show_all_materials())
    if (r.name == "Dense flint") idx = r.idx;
  const std::string png = m_.MySQL_database_window->material_picture(idx);
  QImage picture;
  ASSERT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
  EXPECT_EQ(picture.width(), 650);
  EXPECT_EQ(picture.height(), 420);
  // A drawn graph: white paper, black frame and texts, and the curves in
  // the colours of their pens (frame and texts alone have none).
  int drawn = 0, coloured = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      drawn += c != QColor(Qt::white);
      // Black and grey have saturation 0 and drop out. The value limit also drops nearly black
      // pixels, where saturation says little: (10, 0, 0) has saturation 255 but value 10.
      coloured += c.hsvSaturation() > 100 && c.value() > 60;
    }
  EXPECT_GT(drawn, 2000);
  // The picture has 273000 pixels, so between 2000 and 136500 may differ from white: an empty
  // sheet fails as well as a mostly filled one.
  EXPECT_LT(drawn, 650 * 420 / 2);
  EXPECT_GT(coloured, 300);
  // The material page shows it.
  config_db_window w(m_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.pages()->setCurrentIndex(1);
  // The row is looked up by name, so the order in which the database lists the materials does not
  // matter.
  for (int r = 0; r < w.material_selection->rowCount(); ++r)
    if (w.material_selection->item(r, 1)->text() == "Dense flint") w.material_selection->selectRow(r);
  EXPECT_FALSE(w.material_picture->pixmap().isNull());
  screenshot(w, "config_db_material_picture");
}

// Calls the handlers for the end of a drag directly with a target widget and a global point, so no
// real mouse drag is needed. The material step comes first because the stack exported later uses
// that material.
TEST_P(ConfigDbWindow, RowsDraggedOntoTheObjectTreeComeIntoTheConfiguration) {
  config_db_window w(m_);
  Tv_vexor_98_main main_window(m_);
  main_window.show();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
  main_window.show_object_tree();
  // Nodes inside collapsed branches have no visible rectangle, so the tree is expanded and pending
  // events handled before positions are asked for.
  main_window.object_treeview->expandAll();
  QApplication::processEvents();
  QTreeView* tree = main_window.object_treeview;
  // Gives the global centre of the first node with this text. A missing node is reported and
  // yields an empty point, as front() must not be called on an empty list.
  auto at = [&](const QString& text) {
    const auto found = main_window.tree->model().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_FALSE(found.isEmpty()) << text.toStdString();
    return found.isEmpty() ? QPoint() : tree->viewport()->mapToGlobal(tree->visualRect(found.front()->index()).center());
  };

  // A material row onto the tree: imported once; onto anything else: nothing.
  w.pages()->setCurrentIndex(1);
  w.material_selection->selectRow(0);
  const std::string name = w.material_selection->item(0, 1)->text().toStdString();
  EXPECT_FALSE(w.material_drag_ended_at(&w, QPoint()));
  EXPECT_FALSE(m_.the_df_list->object_exists(name));
  ASSERT_TRUE(w.material_drag_ended_at(tree->viewport(), at("Objects")));
  EXPECT_TRUE(m_.the_df_list->object_exists(name));
  const int materials = m_.the_df_list->item_count();
  w.material_drag_ended_at(tree->viewport(), at("Objects"));
  EXPECT_EQ(m_.the_df_list->item_count(), materials);

  // A real stack in the database: a layer of that material.
  Tlayer_controller& standard = *m_.stacks->stack(0);
  // Taken before new_item runs, so it is the number of entries without the new layer.
  standard.grid_row = standard.item_count();
  auto* layer = dynamic_cast<simple_layer*>(standard.new_item("Simple layer"));
  // Points at the material in the engine's list that the drop above imported; without that drop
  // there would be nothing to find under this name.
  layer->df_ptr = dynamic_cast<dielectric_function_link*>(m_.the_df_list->object_from_name(name));
  layer->thickness = 1e-5f;
  // The cast to a reference throws std::bad_cast when another interaction service is installed, so
  // the test cannot go on with unanswered questions.
  auto& person = dynamic_cast<headless_interaction&>(user_interaction_service());
  // Answers are queued before the export that asks for them, and their order matters. The second
  // one becomes the name under which the dropped stack appears below.
  person.queue_answer("4.98");
  person.queue_answer("Dragged stack");
  person.queue_answer("");
  ASSERT_TRUE(standard.export_stack_to_sql(false));
  // The export went past the window, so its grids are read again before the rows are counted.
  w.refresh();
  w.pages()->setCurrentIndex(2);
  // The filler stack of SetUp and the one just exported; row 1 is the real one.
  ASSERT_EQ(w.layer_stack_selection->rowCount(), 2);
  w.layer_stack_selection->selectRow(1);
  main_window.update_object_tree();
  main_window.object_treeview->expandAll();
  QApplication::processEvents();

  // Onto the list node: a new stack named after the row.
  const int stacks = m_.stacks->item_count();
  ASSERT_TRUE(w.layer_stack_drag_ended_at(tree->viewport(), at(QString::fromStdString(m_.stacks->object_name))));
  ASSERT_EQ(m_.stacks->item_count(), stacks + 1);
  // Stacks are indexed from 0, so the old count is the index of the stack just added.
  EXPECT_EQ(m_.stacks->stack(stacks)->object_name, "Dragged stack");
  EXPECT_FALSE(use_sql_database);
  // Onto a stack node: that stack's layers are replaced, its name kept.
  main_window.update_object_tree();
  main_window.object_treeview->expandAll();
  QApplication::processEvents();
  Tlayer_controller& second = *m_.stacks->new_layer_stack();
  second.change_name("Second");
  // Has to follow the creation and renaming of the stack, otherwise the lookup of "Second" finds
  // no node.
  main_window.update_object_tree();
  main_window.object_treeview->expandAll();
  QApplication::processEvents();
  ASSERT_TRUE(w.layer_stack_drag_ended_at(tree->viewport(), at("Second")));
  EXPECT_EQ(second.object_name, "Second");
  // The new stack now has the three entries of the exported one, the simple layer among them.
  EXPECT_EQ(second.item_count(), 3);
  // Onto the root "Objects": nothing.
  EXPECT_FALSE(w.layer_stack_drag_ended_at(tree->viewport(), at("Objects")));
  main_window.object_treeview->expandAll();
  QApplication::processEvents();
  // The tree shows the replaced layers.
  EXPECT_EQ(main_window.tree->model().findItems("Second", Qt::MatchExactly | Qt::MatchRecursive).front()->rowCount(), 3);
  screenshot(main_window, "config_db_stack_dropped_on_tree");
}

// The Sample page saves the engine's sample with its measured spectra and
// loads a position's spectra back; the Spectrum page finds them by tag and
// takes one; the Fit results page writes a result and reads it back.
TEST_P(ConfigDbWindow, SamplesSpectraAndFitResultsThroughThePages) {
  // Each round trip below has the same form: store known values, overwrite them in the engine,
  // load, and compare with the known ones.
  config_db_window w(m_);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_EQ(w.the_grid->rowCount(), 1);
  // Column 0 holds the id of the record saved in SetUp, which is loaded before any spectrum is
  // touched.
  ASSERT_TRUE(load_from_record(m_, w.the_grid->item(0, 0)->text().toLongLong()));
  // Looks on one page only, since captions repeat between pages. The cast of nullptr gives both
  // returns the same type, which the deduced return type requires.
  auto page_button = [&w](int page, const QString& text) {
    for (auto* b : w.pages()->widget(page)->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    ADD_FAILURE() << text.toStdString();
    return static_cast<QPushButton*>(nullptr);
  };
  // Fetched after the record is loaded, so the reference belongs to the loaded configuration.
  TSpectrum_simulation& s = *m_.the_spectra->spectrum(0);
  s.experiment->set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  // Five different values for the five points, so a shifted or reversed order would show.
  const std::vector<float> measured{0.11f, 0.22f, 0.33f, 0.44f, 0.55f};
  s.experiment->set_values(measured);
  m_.engine_settings::sample_description = "Pane 7";
  // x and y differ, so exchanged coordinates would be noticed.
  m_.sample_position_x = 3.0f;
  m_.sample_position_y = 4.0f;

  // Two sample states; the "Sample state" page lists them after "Show all".
  sql_connection* c = m_.MySQL_database_window->connection();
  ASSERT_NE(c, nullptr);
  std::string error;
  ASSERT_TRUE(c->execute("INSERT INTO sample_state (idx, state, description) VALUES (1, 1, 'as received')", {}, &error))
      << error;
  ASSERT_TRUE(c->execute("INSERT INTO sample_state (idx, state, description) VALUES (2, 2, 'annealed')", {}, &error)) << error;
  QTest::mouseClick(page_button(5, "Show all"), Qt::LeftButton);
  ASSERT_EQ(w.state_grid->rowCount(), 2);
  EXPECT_EQ(w.state_grid->item(1, 1)->text(), "annealed");

  w.pages()->setCurrentIndex(4);
  ASSERT_EQ(w.pages()->tabText(4), "Sample");
  w.tag_editor->setText("first run");
  w.sample_description_editor->setText("test pane");
  QTest::mouseClick(page_button(4, "Save sample, position and spectra to database"), Qt::LeftButton);
  ASSERT_EQ(w.sample_grid->rowCount(), 1);
  EXPECT_EQ(w.sample_grid->item(0, 1)->text(), "Pane 7");
  EXPECT_EQ(w.sample_grid->item(0, 2)->text(), "test pane");

  // Other data in the engine; the position's spectra bring the stored ones back.
  s.experiment->set_values({9, 9, 9, 9, 9});
  m_.engine_settings::sample_description = "elsewhere";
  w.sample_grid->selectRow(0);
  // Emitting the signal runs the double-click handler without having to hit a cell with the mouse;
  // it fills the position grid.
  emit w.sample_grid->cellDoubleClicked(0, 0);
  ASSERT_EQ(w.position_grid->rowCount(), 1);
  EXPECT_EQ(w.position_grid->item(0, 2)->text(), "3");
  // Saving stored one spectrum for each entry of the engine's list, so the counts agree.
  EXPECT_EQ(w.position_spectra_grid->rowCount(), m_.the_spectra->count());
  // The lookup box names the state of the current spectrum row (state 1 as
  // the spectra were saved); a state without a row shows nothing.
  EXPECT_EQ(w.position_spectra_grid->currentRow(), 0);
  EXPECT_EQ(w.sample_state_display->text(), "as received");
  // Without a WHERE clause the state of all stored spectra changes; the window shows it after the
  // position is opened again.
  ASSERT_TRUE(c->execute("UPDATE spectrum SET sample_state = 2", {}, &error)) << error;
  emit w.position_grid->cellDoubleClicked(0, 0);
  EXPECT_EQ(w.position_spectra_grid->item(0, 2)->text(), "2");
  EXPECT_EQ(w.sample_state_display->text(), "annealed");
  screenshot(w, "config_db_sample");
  // No sample_state row has the number 9, which is the case of the empty display.
  ASSERT_TRUE(c->execute("UPDATE spectrum SET sample_state = 9", {}, &error)) << error;
  emit w.position_grid->cellDoubleClicked(0, 0);
  EXPECT_EQ(w.sample_state_display->text(), "");
  // Puts the state back to 1 before the spectra are loaded.
  ASSERT_TRUE(c->execute("UPDATE spectrum SET sample_state = 1", {}, &error)) << error;
  emit w.position_grid->cellDoubleClicked(0, 0);
  QTest::mouseClick(page_button(4, "Load spectra taken at this position from database"), Qt::LeftButton);
  EXPECT_EQ(m_.engine_settings::sample_description, "Pane 7");
  EXPECT_EQ(w.sample_label->text(), "Pane 7");
  ASSERT_EQ(s.experiment->values().size(), 5u);
  // The 9s set above are gone, so these values can only come from the database; the tolerance
  // allows for rounding on the way.
  for (std::size_t i = 0; i < measured.size(); ++i) EXPECT_NEAR(s.experiment->values()[i], measured[i], 1e-6);

  // The Spectrum page: a keyword of the tag finds the rows; "Take this!".
  w.pages()->setCurrentIndex(3);
  ASSERT_EQ(w.pages()->tabText(3), "Spectrum");
  w.spectrum_keyword_editor->setText("nothing like it");
  QTest::mouseClick(page_button(3, "Search"), Qt::LeftButton);
  EXPECT_EQ(w.spectrum_grid->rowCount(), 0);
  // Part of the tag "first run" given on the Sample page, which all spectra saved there carry.
  w.spectrum_keyword_editor->setText("first");
  QTest::mouseClick(page_button(3, "Search"), Qt::LeftButton);
  ASSERT_EQ(w.spectrum_grid->rowCount(), m_.the_spectra->count());
  s.experiment->set_values({7, 7, 7, 7, 7});
  w.spectrum_grid->selectRow(0);
  EXPECT_EQ(w.spectrum_grid->item(0, 1)->text().toStdString(), s.object_name);
  QTest::mouseClick(page_button(3, "Take this!"), Qt::LeftButton);
  // Row 0 is the first simulation, as its name showed, so its third point returns from 7 to 0.33.
  EXPECT_NEAR(s.experiment->values()[2], 0.33f, 1e-6);
  screenshot(w, "config_db_spectrum");

  // The Fit results page: the table of the configuration, a written result
  // and the sample read back from it.
  w.pages()->setCurrentIndex(6);
  ASSERT_EQ(w.pages()->tabText(6), "Fit results");
  QTest::mouseClick(page_button(6, "Generate/open results table"), Qt::LeftButton);
  EXPECT_NE(w.results_table_label->text().indexOf("_results_"), -1);
  EXPECT_EQ(w.results_grid->rowCount(), 0);
  QTest::mouseClick(page_button(6, "Write to results table"), Qt::LeftButton);
  ASSERT_EQ(w.results_grid->rowCount(), 1);
  EXPECT_EQ(w.results_grid->item(0, 2)->text(), "Pane 7");
  m_.engine_settings::sample_description = "changed";
  // Description and values are changed after the result was written, so the checks below see what
  // reading brings back.
  s.experiment->set_values({5, 5, 5, 5, 5});
  w.results_grid->selectRow(0);
  QTest::mouseClick(page_button(6, "Read results from table"), Qt::LeftButton);
  EXPECT_EQ(m_.engine_settings::sample_description, "Pane 7");
  EXPECT_FLOAT_EQ(m_.sample_position_y, 4.0f);
  EXPECT_NEAR(s.experiment->values()[4], 0.55f, 1e-6);
  screenshot(w, "config_db_fit_results");
}

// Runs the tests on SQLite and MariaDB, leaving out ODBC; the backend name ends the test name, as
// in Backends/ConfigDbWindow.MaterialPictureIsTheMaterialsOwnPlot/SQLite.
INSTANTIATE_TEST_SUITE_P(Backends, ConfigDbWindow, ::testing::Values(test_backend::sqlite, test_backend::mariadb),
                         [](const ::testing::TestParamInfo<test_backend>& info) { return backend_name(info.param); });
