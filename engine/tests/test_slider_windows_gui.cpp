// Slider windows kept with the configuration, driven as a person does: the
// sliders are opened from the fit parameter list window, moved and closed,
// the configuration is saved through "Save as..." and opened again through
// "Open...". A slider open and on the screen when saving comes back at its
// place (shown when "Show sliders after loading" is checked); one closed
// before saving does not come back.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/message_board.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/tests/engine_test_film.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "fitting/gui/slider_window.h"
#include "optical_constants/gui/material_windows.h"
#include "simulation/spectra_list.h"
#include "spectra/gui/field_windows.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_slider_windows_gui", install_program_windows);

Tslider* slider_of(TVEXOR_98_main& m, int i) {
  fit_parameter* p = m.the_fit_parameters->item(i);
  return p ? dynamic_cast<Tslider*>(p->the_slider.get()) : nullptr;
}

// The fit parameter list's window, and its "Slider" entry on a row.
void open_slider_of_row(TVEXOR_98_main& m, int row) {
  m.the_fit_parameters->show();
  auto* list_window = dynamic_cast<Tv_fit_parameter_list*>(m.the_fit_parameters->window());
  ASSERT_NE(list_window, nullptr);
  list_window->grid->setCurrentCell(row, 1);
  ASSERT_TRUE(trigger_command(list_window, "parameters.slider"));
}

}  // namespace

TEST(slider_windows, open_sliders_come_back_at_their_places_and_closed_ones_stay_closed) {
  const fs::path dir = make_test_folder("slider_windows");
  scoped_environment environment;
  environment.set("XDG_CONFIG_HOME", (dir / "config").string());
  environment.set("XDG_DATA_HOME", (dir / "data").string());
  person_at_the_screen at_the_screen;
  scripted_person& person = at_the_screen.person();

  TVEXOR_98_main m;
  simple_layer* a = add_constant_index_film(m, "titania", 2.3f, 100.0f);
  simple_layer* b = add_constant_index_film(m, "silica", 1.45f, 80.0f);
  ASSERT_TRUE(a && b);
  m.the_spectra->spectrum(0)->layer_stack = m.stacks->stack(0);
  for (simple_layer* film : {a, b})
    ASSERT_NE(m.the_fit_parameters->new_fit_parameter(fit_source_layer, m.stacks->layer_index(film), -1, -1, 1),
              nullptr);
  ASSERT_EQ(m.the_fit_parameters->no_fit_parameters(), 2);
  m.update_data();
  m.views->create_view_of_spectra();
  Tv_vexor_98_main w(m);
  w.resize(900, 600);
  w.show();
  QApplication::processEvents();

  // Both sliders opened from the list window; the first one dragged to a
  // place of its own, the second one closed again.
  open_slider_of_row(m, 0);
  open_slider_of_row(m, 1);
  Tslider* first = slider_of(m, 0);
  Tslider* second = slider_of(m, 1);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->isVisible() && second->isVisible());
  first->move(140, 170);
  second->move(400, 300);
  QApplication::processEvents();
  const QPoint place = first->pos();
  second->close();
  QApplication::processEvents();
  ASSERT_FALSE(second->isVisible());

  QAction* show_sliders = command_action(&w, "appearance.show_sliders_after_loading");
  ASSERT_NE(show_sliders, nullptr);
  if (!m.show_sliders_after_loading) show_sliders->trigger();
  ASSERT_TRUE(m.show_sliders_after_loading);

  const fs::path file = dir / "sliders.vx2";
  person.queue_answer(file.string());
  ASSERT_TRUE(trigger_command(&w, "file.save_as"));
  ASSERT_TRUE(fs::exists(file));

  // Opened again: the first slider is back at its place and shown, the
  // second has no window.
  person.queue_answer(file.string());
  ASSERT_TRUE(trigger_command(&w, "file.open"));
  ASSERT_EQ(m.configuration_file, file.string());
  ASSERT_EQ(m.the_fit_parameters->no_fit_parameters(), 2);
  first = slider_of(m, 0);
  ASSERT_NE(first, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->pos(), place);
  EXPECT_EQ(slider_of(m, 1), nullptr);
  screenshot(first, "slider_window_after_loading");

  // Saved with the check mark off, the same slider is placed but stays
  // hidden after loading until the person shows it.
  show_sliders->trigger();
  ASSERT_FALSE(m.show_sliders_after_loading);
  ASSERT_TRUE(trigger_command(&w, "file.save"));
  person.queue_answer(file.string());
  ASSERT_TRUE(trigger_command(&w, "file.open"));
  first = slider_of(m, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(first->pos(), place);
  EXPECT_EQ(slider_of(m, 1), nullptr);
  fs::remove_all(dir);
}
