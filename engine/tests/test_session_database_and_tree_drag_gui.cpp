// The engine window as a person drives it with the mouse and the real Qt
// dialogs, offscreen: a database chosen with "Select database" serves the
// Materials list's "Database" entry and its browser at once, and a spectrum
// dragged from the object tree onto the element grid of the page shown
// beside the tree becomes an element of that page. Each leaves its
// screenshot in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/program_settings.h"
#include "core/tests/dialog_script.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/engine_test_film.h"
#include "engine/tests/demo_main_window.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/gui/material_list_windows.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/material_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "views/gui/view_page_window.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_session_database_and_tree_drag_gui", install_program_windows);

QPoint centre_of(Tv_vexor_98_main& w, QStandardItem* item) {
  w.object_treeview->scrollTo(item->index());
  return w.object_treeview->visualRect(item->index()).center();
}

}  // namespace

// The configuration starts without a database. The person opens the
// Materials list, then chooses a database folder with File actions >
// Options > Database > Select database: the list's "Database" entry can be
// clicked at once, and the browser lists the folder's two materials and
// names the folder.
TEST(session_database, a_database_chosen_in_the_session_serves_the_material_list_and_its_browser) {
  real_dialogs dialogs;
  const fs::path db = make_test_folder("session_database");
  fs::create_directories(db / "materials");
  fs::create_directories(db / "coatings");
  {
    // The database's content, written by a list of its own.
    Tdf_list writer;
    writer.set_database_path(db.string());
    // Cauchy dispersions n = A + B / lambda^2 (lambda in nm), k = 0.
    const double cauchy[2][2] = {{1.76, 9000.0}, {1.45, 3500.0}};
    const char* names[2] = {"Alumina", "Silica"};
    for (int i = 0; i < 2; ++i) {
      auto* m = dynamic_cast<nv_dielectric_function*>(writer.new_item("Imported dielectric function"));
      ASSERT_NE(m, nullptr);
      m->change_name(names[i]);
      std::vector<float> re, im;
      for (int p = 0; p < 45; ++p) {
        const double lambda = 300.0 + 50.0 * p;
        const double n = cauchy[i][0] + cauchy[i][1] / (lambda * lambda);
        re.push_back(static_cast<float>(n * n));
        im.push_back(0.0f);
      }
      m->set_data(300.0f, 2500.0f, re, im);
      m->spectral_unit = spec_unit_type::nanometer;
      m->auto_scale_graphics(true, true);
      ASSERT_TRUE(writer.database_export_single(writer.object_index(names[i]), "DF of", true));
    }
  }
  program_wide_settings().database_path.clear();
  TVEXOR_98_main m;
  m.the_df_list->set_database_path("");
  Tv_vexor_98_main w(m);
  w.resize(1000, 700);
  w.show();
  QApplication::processEvents();

  m.the_df_list->show();
  auto* list_window = dynamic_cast<Tv_df_list*>(m.the_df_list->window());
  ASSERT_NE(list_window, nullptr);
  list_window->resize(640, 320);
  QApplication::processEvents();
  EXPECT_FALSE(list_window->NewDatabase1->isEnabled());

  dialog_script script;
  script.then<QFileDialog>([&](QFileDialog& d) {
    d.setDirectory(QString::fromStdString(db.string()));
    auto* buttons = d.findChild<QDialogButtonBox*>();
    QPushButton* choose = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    ASSERT_NE(choose, nullptr);
    QTest::mouseClick(choose, Qt::LeftButton);
  });
  QAction* select = command_action(&w, "options.database.select");
  ASSERT_NE(select, nullptr);
  select->trigger();
  for (int i = 0; i < 300 && !script.finished(); ++i) QTest::qWait(10);
  ASSERT_TRUE(script.finished());
  for (const auto& u : script.unexpected) ADD_FAILURE() << "unexpected dialog: " << u;
  ASSERT_EQ(fs::path(program_wide_settings().database_path), db);

  // Back in the Materials list: "Database" opens the browser.
  list_window->activateWindow();
  click_menu_bar_entry(list_window, list_window->NewDatabase1);
  EXPECT_TRUE(list_window->NewDatabase1->isEnabled());
  screenshot(list_window, "session_database_material_list");
  TDF_Database& browser = m.the_df_list->database_browser();
  auto* bw = dynamic_cast<Tv_DF_Database*>(browser.window());
  ASSERT_NE(bw, nullptr) << "the browser did not open";
  EXPECT_TRUE(bw->isVisible());
  bw->resize(1000, 650);
  QApplication::processEvents();
  ASSERT_EQ(bw->StringGrid->rowCount(), 2);
  EXPECT_EQ(bw->StringGrid->item(0, 0)->text(), "Alumina");
  EXPECT_EQ(bw->StringGrid->item(1, 0)->text(), "Silica");
  EXPECT_EQ(fs::path(bw->Connect_Label->text().toStdString()), db);
  EXPECT_TRUE(bw->Connect_Label->isVisible()) << "the folder's name is hidden";
  EXPECT_EQ(bw->name_label->text(), "Alumina");
  screenshot(bw, "session_database_browser");
  browser.hide();
  m.the_df_list->hide();
  program_wide_settings().database_path.clear();
  fs::remove_all(db);
}

// The page of the spectra is shown beside the tree. The person presses the
// mouse on the spectrum's node, moves it onto the page's element grid and
// lets go: the page gets an element of the spectrum and stays shown.
TEST(tree_drag, a_spectrum_dragged_from_the_tree_onto_a_page_grid_becomes_an_element) {
  install_headless();
  TVEXOR_98_main m;
  add_constant_index_film(m, "titania", 2.3f, 100.0f);
  TSpectrum_simulation* spectrum = m.the_spectra->spectrum(0);
  spectrum->layer_stack = m.stacks->stack(0);
  spectrum->set_range(400.0f, 1000.0f, 61, spec_unit_type::nanometer);
  m.update_data();
  m.views->create_view_of_spectra();
  TView_list* page = m.views->page(0);
  ASSERT_NE(page, nullptr);
  Tv_vexor_98_main w(m);
  w.resize(1100, 760);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.show_object_tree();
  w.object_treeview->expandAll();
  QApplication::processEvents();

  // A click on the page's node shows its window beside the tree.
  QStandardItem* page_node = tree_item(w, page->object_name);
  ASSERT_NE(page_node, nullptr);
  QTest::mouseClick(w.object_treeview->viewport(), Qt::LeftButton, Qt::NoModifier, centre_of(w, page_node));
  QApplication::processEvents();
  auto* page_window = dynamic_cast<Tv_view_list*>(page->window());
  ASSERT_NE(page_window, nullptr);
  ASSERT_EQ(w.embedded_window(), page_window);
  QTableWidget* grid = page_window->grid;
  const int before = page->element_count();

  // Press on the spectrum, move onto the grid, let go there.
  QStandardItem* spectrum_node = tree_item(w, spectrum->object_name);
  ASSERT_NE(spectrum_node, nullptr);
  QWidget* tree = w.object_treeview->viewport();
  const QPoint from = centre_of(w, spectrum_node);
  const QPoint onto = grid->viewport()->rect().center();
  QTest::mousePress(tree, Qt::LeftButton, Qt::NoModifier, from);
  EXPECT_EQ(w.embedded_window(), page_window) << "the press picked the spectrum";
  QTest::mouseMove(tree, from + QPoint(4, 2));
  // The mouse reaches the grid: the drag ends where it is.
  QCursor::setPos(grid->viewport()->mapToGlobal(onto));
  QTest::mouseMove(tree, tree->mapFromGlobal(grid->viewport()->mapToGlobal(onto)));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, onto);
  QApplication::processEvents();

  EXPECT_EQ(page->element_count(), before + 1);
  EXPECT_EQ(w.embedded_window(), page_window);
  screenshot(&w, "tree_drag_spectrum_onto_page_grid");
  // A click (no drag) on the spectrum still picks it.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  w.object_treeview->expandAll();
  spectrum_node = tree_item(w, spectrum->object_name);
  ASSERT_NE(spectrum_node, nullptr);
  QTest::mouseClick(tree, Qt::LeftButton, Qt::NoModifier, centre_of(w, spectrum_node));
  QApplication::processEvents();
  EXPECT_NE(w.embedded_window(), page_window);
  w.show_object_tree();
}
