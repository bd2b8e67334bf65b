// Every object list of the engine's Objects menu, opened as a person opens
// it, makes a new item of every type its type box offers with the New
// button: the program lives through each and the new item has its row.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/command_table.h"
#include "core/gui/list_window.h"
#include "core/gui/object_window.h"
#include "core/nv_generic_list.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "engine/engine_model.h"
#include "engine/gui/device_list_window.h"
#include "engine/gui/main_window.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/engine_test_film.h"
#include "fitting/gui/slider_window.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "layers/gui/layer_windows.h"
#include "optical_constants/gui/material_windows.h"
#include "simulation/gui/distribution_windows.h"
#include "simulation/gui/spectrum_simulation_window.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "views/gui/view_page_window.h"
#include "views/view_pages.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_object_list_new_gui", install_program_windows);

// The list window shown, among the program's windows.
Tv_generic_list* shown_list_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* l = dynamic_cast<Tv_generic_list*>(w); l && l->isVisible()) return l;
  return nullptr;
}

// The New button of a list window.
QToolButton* new_button_of(Tv_generic_list& window) {
  for (QToolBar* bar : window.findChildren<QToolBar*>())
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(window.New_button))) return b;
  return nullptr;
}

}  // namespace

TEST(object_list_new, every_list_makes_an_item_of_every_type_it_offers) {
  install_headless();
  TVEXOR_98_main m;
  add_constant_index_film(m, "titania", 2.3f, 150.0f);
  m.the_spectra->spectrum(0)->layer_stack = m.stacks->stack(0);
  m.update_data();
  m.views->create_view_of_spectra();
  Tv_vexor_98_main w(m);
  w.resize(1100, 760);
  w.show();
  QApplication::processEvents();

  // A dialog a new item opens is closed as a person closes it (Cancel).
  QTimer closer;
  closer.setInterval(50);
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  closer.start();

  const char* const lists[] = {"objects.materials",         "objects.spectra",          "objects.fit_parameters",
                               "objects.distributions",     "objects.layer_stacks",     "objects.master_parameters",
                               "objects.views",             "objects.fit_parameter_sets", "objects.spectrometers",
                               "objects.optical_functions", "objects.special_computations"};
  for (const std::string id : lists) {
    SCOPED_TRACE(id);
    QAction* open = command_action(&w, id);
    ASSERT_NE(open, nullptr);
    open->trigger();
    QApplication::processEvents();
    Tv_generic_list* window = shown_list_window();
    ASSERT_NE(window, nullptr);
    object_list& list = window->list();
    QToolButton* new_button = new_button_of(*window);
    ASSERT_NE(new_button, nullptr);
    QComboBox* types = window->Type_selection;
    if (!types->isVisibleTo(window)) {
      // A list whose items are not made by type (fit parameters are picked
      // in a dialog of their own): New, and the program lives.
      QTest::mouseClick(new_button, Qt::LeftButton);
      QApplication::processEvents();
      screenshot(window, "object_list_new_" + id.substr(8));
      window->close();
      continue;
    }
    int made = 0;
    for (int k = 0; k < types->count(); ++k) {
      const std::string type = types->itemText(k).toStdString();
      if (type.empty() || type.find("---") != std::string::npos) continue;  // separators make nothing
      SCOPED_TRACE(type);
      types->setCurrentIndex(k);
      const int before = list.item_count();
      QTest::mouseClick(new_button, Qt::LeftButton);
      QApplication::processEvents();
      // Alive, one item more, and the grid shows a row for each item.
      ASSERT_EQ(list.item_count(), before + 1);
      EXPECT_GE(window->grid->rowCount(), list.item_count());
      ++made;
    }
    EXPECT_GT(made, 0);
    screenshot(window, "object_list_new_" + id.substr(8));
    window->close();
    QApplication::processEvents();
  }
}

TEST(object_list_new, the_views_list_shows_the_pages_of_the_configuration) {
#ifndef ENGINE_TEMPLATE_FOLDER
  GTEST_SKIP() << "built without the engine program";
#else
  install_headless();
  TVEXOR_98_main m;
  ASSERT_TRUE(m.load_configuration_file(std::string(ENGINE_TEMPLATE_FOLDER) + "/start.vx2"));
  ASSERT_GE(m.views->page_count(), 1);
  Tv_vexor_98_main w(m);
  w.resize(1100, 760);
  w.show();
  QApplication::processEvents();
  ASSERT_TRUE(trigger_command(&w, "objects.views"));
  QApplication::processEvents();
  Tv_generic_list* window = shown_list_window();
  ASSERT_NE(window, nullptr);
  screenshot(window, "views_list_of_the_start_configuration");
  // A row per page, named by its caption.
  ASSERT_GE(window->grid->rowCount(), m.views->page_count());
  for (int p = 0; p < m.views->page_count(); ++p) {
    ASSERT_NE(window->grid->item(p, 1), nullptr);
    EXPECT_EQ(window->grid->item(p, 1)->text().toStdString(), m.views->page(p)->object_name);
  }
  // New makes a page whatever the type: the box offers the pages' own type
  // only, the one the grid's type column shows, and New adds a page.
  ASSERT_EQ(window->Type_selection->count(), 1);
  EXPECT_EQ(window->Type_selection->itemText(0), window->grid->item(0, 2)->text());
  const int pages = m.views->page_count();
  ASSERT_NE(new_button_of(*window), nullptr);
  QTest::mouseClick(new_button_of(*window), Qt::LeftButton);
  EXPECT_EQ(m.views->page_count(), pages + 1);
  EXPECT_EQ(window->grid->item(0, 1)->text(), "New view");  // in front of the current page
  window->close();
#endif
}
