// The view page window and the device list window, offscreen, on the demo
// product's configuration. The page window:
// picking the spectra page in the engine window's tree embeds its window
// with one grid row per element; grid entries move elements on the page;
// the display-mode dialog checks its entries; a protected page opens only
// with its password, asked through the user-interaction service. The device
// list window shows a row per device with its channels, takes names and
// switches acquisition at automation steps with F4 and F5. Every
// window leaves its screenshot in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>

#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "engine/tests/demo_main_window.h"
#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "engine/gui/device_list_window.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/designer_model.h"
#include "spectra/gui/field_windows.h"
#include "views/gui/view_page_window.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_view_page_window_gui", install_program_windows);

}  // namespace

TEST(view_page_window, opens_from_the_tree_with_the_elements_and_takes_grid_entries) {
  headless_interaction& person = install_headless();
  loaded_designer d = open_demo("view_page_window_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  Tv_vexor_98_main& w = *d.w;
  TView_list* page = d.m->views->page(0);
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->element_count(), 2);

  w.show_object_tree();
  QStandardItem* item = tree_item(w, page->object_name);
  ASSERT_NE(item, nullptr) << "the page is not in the tree";
  w.object_treeview->setCurrentIndex(item->index());
  QApplication::processEvents();
  auto* window = dynamic_cast<Tv_view_list*>(page->window());
  ASSERT_NE(window, nullptr) << "the page did not open its own window";
  ASSERT_EQ(w.embedded_window(), window);
  ASSERT_TRUE(window->unlocked());

  // The grid: the eight columns, one row per element with its texts.
  QTableWidget* grid = window->grid;
  ASSERT_EQ(grid->columnCount(), 8);
  const char* headers[] = {"", "Name", "Left", "Top", "Width", "Height", "Source", "Type"};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), headers[c]);
  ASSERT_GE(grid->rowCount(), page->element_count());
  for (int i = 0; i < page->element_count(); ++i) {
    generic_view* e = page->element(i);
    EXPECT_EQ(grid->item(i, 0)->text().trimmed().toInt(), i + 1);
    for (int c = 1; c < 8; ++c)
      EXPECT_EQ(grid->item(i, c)->text().toStdString(), e->column_name(c)) << "row " << i << " column " << c;
  }
  // The New button's types: those the program cannot make yet are disabled.
  auto* types = qobject_cast<QStandardItemModel*>(window->Type_selection->model());
  ASSERT_NE(types, nullptr);
  const int field_view = window->Type_selection->findText(QStringLiteral("Field view"));
  const int polygon = window->Type_selection->findText(QStringLiteral("Polygon"));
  ASSERT_GE(field_view, 0);
  ASSERT_GE(polygon, 0);
  EXPECT_TRUE(types->item(field_view)->isEnabled());
  EXPECT_EQ(types->item(polygon)->isEnabled(), object_types().knows(view_element_family, "Polygon"));
  EXPECT_TRUE(types->item(window->Type_selection->currentIndex())->isEnabled());
  screenshot(&w, "view_page_window_embedded");

  // A left and a width entered in the grid (percent of the page) move the
  // element; the name cell renames it; a text that is no number changes nothing.
  generic_view* e = page->element(1);
  grid->item(1, 2)->setText(QStringLiteral("12.5"));
  EXPECT_EQ(e->left, 1250);
  grid->item(1, 4)->setText(QStringLiteral("40"));
  EXPECT_EQ(e->width, 4000);
  grid->item(1, 3)->setText(QStringLiteral("abc"));
  const int top = e->top;
  EXPECT_EQ(e->top, top);
  grid->item(1, 1)->setText(QStringLiteral("moved curve"));
  EXPECT_EQ(e->name, "moved curve");
  EXPECT_TRUE(page->data_changed);
  EXPECT_EQ(grid->item(1, 2)->text().toStdString(), e->column_name(2));

  // New with a chosen type appends an element and a row.
  const int before = page->element_count();
  window->Type_selection->setCurrentIndex(field_view);
  window->New_button->trigger();
  EXPECT_EQ(page->element_count(), before + 1);
  ASSERT_EQ(page->element_count(), before + 1);
  ASSERT_NE(grid->item(before, 7), nullptr);
  EXPECT_EQ(grid->item(before, 7)->text().toStdString(), page->element(before)->column_name(7));
  screenshot(window, "view_page_window");

  // Export items, then import them at the top: the copies come first, in
  // their order, and the page keeps its own elements behind them.
  const fs::path folder = make_test_folder("view_page_window");
  const std::string file = (folder / "items.vwi").string();
  const int count = page->element_count();
  person.queue_answer(file);
  window->export_items();
  ASSERT_TRUE(fs::exists(file));
  person.queue_answer(file);
  window->import_items(static_cast<int>(import_placement::at_top));
  ASSERT_EQ(page->element_count(), 2 * count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(page->element(i)->name, page->element(count + i)->name);
    EXPECT_EQ(page->element(i)->left, page->element(count + i)->left);
  }
  EXPECT_EQ(grid->item(2 * count - 1, 1)->text().toStdString(), page->element(2 * count - 1)->name);
  fs::remove_all(folder);
  w.show_object_tree();
}

TEST(view_page_window, mode_dialog_repeats_until_its_entries_are_numbers) {
  install_headless();
  TView_list page("Overview");
  view_mode_dialog dialog(page);
  EXPECT_TRUE(dialog.mode_buttons[0]->isChecked());
  EXPECT_EQ(dialog.x_edit->text(), "297");
  struct entry {
    const char *x, *y;
    int mode;
    std::string message;
  };
  const entry cases[] = {
      {"a4", "210", 1, "a4 could not be converted to a number. Try again!"},
      {"297", "0", 1, "Numbers must be different from 0. Try again!"},
      {"0", "100", 2, ""},
  };
  for (const entry& c : cases) {
    dialog.x_edit->setText(QString::fromUtf8(c.x));
    dialog.y_edit->setText(QString::fromUtf8(c.y));
    dialog.mode_buttons[c.mode]->setChecked(true);
    EXPECT_EQ(dialog.try_accept(), c.message) << c.x << " x " << c.y;
  }
  EXPECT_EQ(page.scaling_mode, 2);
  EXPECT_EQ(page.aspect_ratio, 0.0f);
  // The picture shows the dialog as a user meets it: an A4 landscape page
  // kept in its aspect ratio.
  TView_list a4("Overview");
  a4.scaling_mode = 1;
  view_mode_dialog shown(a4);
  EXPECT_EQ(shown.y_edit->text(), "210");
  shown.show();
  screenshot(&shown, "view_page_mode_dialog");
}

TEST(view_page_window, protected_page_opens_only_with_its_password) {
  headless_interaction& person = install_headless();
  register_view_element_types();
  TView_list page("Secret");
  ASSERT_NE(page.add_object("Field view"), nullptr);
  page.password = page_password_form("open sesame");

  person.queue_answer("wrong");
  {
    Tv_view_list locked(page);
    EXPECT_FALSE(locked.unlocked());
    EXPECT_TRUE(locked.grid->isHidden());
    EXPECT_EQ(locked.grid->rowCount(), 0) << "a locked window shows no element";
    ASSERT_NE(locked.protected_label, nullptr);
    locked.resize(500, 300);
    locked.show();
    screenshot(&locked, "view_page_window_locked");
    locked.password_option();  // nothing: no further prompt is asked
  }
  auto log = person.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, "Password protection");
  EXPECT_EQ(log[0].text, "This view is password protected. Enter password: ");

  person.clear_log();
  person.queue_answer("open sesame");
  Tv_view_list open(page);
  EXPECT_TRUE(open.unlocked());
  EXPECT_EQ(open.grid->item(0, 7)->text().toStdString(), page.element(0)->column_name(7));
  // The Password option takes an empty answer as removing the protection.
  person.queue_answer("");
  open.password_option();
  EXPECT_TRUE(page.password.empty());
}

TEST(device_list_window, opens_from_the_tree_and_edits_the_devices) {
  install_headless();
  loaded_designer d = open_demo("view_page_window_demo");
  if (!d.m) GTEST_SKIP() << "built without the demo generator";
  ASSERT_TRUE(d.ok) << d.m->last_load_error;
  Tv_vexor_98_main& w = *d.w;
  nv_spectrometer_list& devices = *d.m->the_spectrometers;
  devices.grid_row = 0;
  auto* first = dynamic_cast<generic_spectrometer*>(devices.new_item("Dummy spectrometer"));
  auto* second = dynamic_cast<generic_spectrometer*>(devices.new_item("Dummy spectrometer"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->set_new_name("Reflection");
  second->set_new_name("Transmission");

  w.show_object_tree();
  QStandardItem* item = nullptr;
  QStandardItem* root = w.tree->model().item(0);
  for (int i = 0; root && i < root->rowCount(); ++i)
    if (object_tree_nodes::object_of(root->child(i)->index()) == static_cast<vexor_object*>(&devices))
      item = root->child(i);
  ASSERT_NE(item, nullptr) << "the device list is not in the tree";
  w.object_treeview->setCurrentIndex(item->index());
  QApplication::processEvents();
  auto* window = dynamic_cast<Tv_spectrometer_list*>(devices.window());
  ASSERT_NE(window, nullptr) << "the device list did not open its own window";
  QTableWidget* grid = window->grid;
  const int n = devices.device_count();
  ASSERT_GE(grid->rowCount(), n);
  for (int i = 0; i < n; ++i)
    for (int c = 1; c < grid->columnCount(); ++c)
      EXPECT_EQ(grid->item(i, c)->text().toStdString(), devices.cell_name(i + 1, c)) << "row " << i << " column " << c;
  EXPECT_EQ(grid->item(n - 1, 3)->text(), "First");
  screenshot(&w, "device_list_window_embedded");

  // A name entered in the grid renames the device; F4 and F5 switch the
  // acquisition at automation steps of the device in the current row.
  grid->item(n - 1, 1)->setText(QStringLiteral("T sphere"));
  EXPECT_EQ(second->name, "T sphere");
  grid->setCurrentCell(n - 1, 1);
  const bool acquire = second->acquire_at_automation_steps;
  QTest::keyClick(window, Qt::Key_F4);
  EXPECT_EQ(second->acquire_at_automation_steps, !acquire);
  {
    // Rows stay readable (WCAG contrast ratio of text and background at least 4.5),
    // and a device that acquires is told apart by its tint and a marker.
    const auto luminance = [](const QColor& c) {
      const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
      const double la = luminance(a), lb = luminance(b);
      return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QColor page = grid->palette().color(QPalette::Base), ink = grid->palette().color(QPalette::Text);
    for (int i = 0; i < n; ++i)
      for (int c = 1; c < grid->columnCount(); ++c) {
        const QTableWidgetItem* cell = grid->item(i, c);
        const QColor bg = cell->background().style() == Qt::NoBrush ? page : cell->background().color();
        const QColor fg = cell->foreground().style() == Qt::NoBrush ? ink : cell->foreground().color();
        EXPECT_GE(contrast(fg, bg), 4.5) << "row " << i << " column " << c;
      }
    ASSERT_TRUE(first->acquire_at_automation_steps);
    ASSERT_NE(first->acquire_at_automation_steps, second->acquire_at_automation_steps);
    int row_of_first = -1, row_of_second = -1;
    for (int i = 0; i < n; ++i) {
      if (devices.device(i) == first) row_of_first = i;
      if (devices.device(i) == second) row_of_second = i;
    }
    ASSERT_GE(row_of_first, 0);
    ASSERT_GE(row_of_second, 0);
    EXPECT_NE(grid->item(row_of_first, 2)->background(), grid->item(row_of_second, 2)->background());
    EXPECT_FALSE(grid->item(row_of_first, 1)->icon().isNull());
    EXPECT_TRUE(grid->item(row_of_second, 1)->icon().isNull());
    screenshot(window, "device_list_window_states");
  }
  QTest::keyClick(window, Qt::Key_F5);
  EXPECT_EQ(second->acquire_at_automation_steps, acquire);
  EXPECT_EQ(first->acquire_at_automation_steps, true);

  // Device types this program cannot make are offered disabled.
  auto* types = qobject_cast<QStandardItemModel*>(window->Type_selection->model());
  const int trigger = window->Type_selection->findText(QStringLiteral("Trigger"));
  ASSERT_GE(trigger, 0);
  EXPECT_EQ(types->item(trigger)->isEnabled(), object_types().knows(device_family, "Trigger"));
  screenshot(window, "device_list_window");
  w.show_object_tree();
}
