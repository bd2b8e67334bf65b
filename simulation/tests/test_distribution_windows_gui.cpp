// The distribution windows, offscreen: each distribution type opened by
// show() on a film stack, its controls driven with QTest (angle, range,
// Update, Automatic update, the views), and the distribution list window
// with its type drop-down, New and the right click that opens a row. Each
// window leaves its screenshot in the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/type_registry.h"
#include "fitting/distribution_list.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "simulation/electric_field.h"
#include "simulation/gui/distribution_windows.h"
#include "optical_constants/susceptibility_list.h"
#include "simulation/gui/internal_efficiency_window.h"
#include "simulation/other_spectrum_types.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum.h"
#include <cmath>
#include "simulation/local_absorption.h"
#include "simulation/growth_monitors.h"
#include "simulation/tests/constant_material_stack.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_distribution_windows_gui", [] {
  install_object_windows();
  install_spectra_windows();
  install_distribution_windows();
  register_distribution_types(object_types());
});

// Pixels of the graph area that are neither white nor grey (curves, maps).
int coloured_pixels(QWidget* w) {
  const QImage image = w->grab().toImage();
  int n = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (image.pixelColor(x, y).saturation() > 80) ++n;
  return n;
}

struct film_stack {
  constant_material air{"Air", {1.0, 0.0}};
  constant_material film{"TiO2", {std::pow(std::complex<double>(2.3, 0.05), 2)}};
  constant_material glass{"Glass", {2.25, 0.0}};
  Tlayer_stack_list stacks;
  Tlayer_controller* stack = nullptr;
  film_stack() {
    stack = stacks.new_layer_stack();
    stack->the_list.clear();
    add_layer<halfspace>(*stack, air, 0.0f);
    add_layer<thin_film>(*stack, film, 0.25e-4f);
    add_layer<thin_film>(*stack, glass, 0.15e-4f);
    add_layer<halfspace>(*stack, glass, 0.0f);
    configuration_still_ok = true;
  }
};

}  // namespace

TEST(DistributionWindows, EveryTypeOpensComputesFromItsControlsAndDraws) {
  film_stack f;
  const char* types[] = {"Electric field distribution", "Absorption distribution", "Local absorption", "Local field",
                         "Optical growth monitor",      "Opt. growth mon. (time)",  "TIRK etching monitor"};
  for (const char* type : types) {
    SCOPED_TRACE(type);
    auto object = object_types().create(distribution_list_family, type, type);
    auto* d = dynamic_cast<TElectric_field_distribution*>(object.get());
    ASSERT_NE(d, nullptr);
    d->set_layer_stacks(&f.stacks);
    d->set_layer_stack(f.stack);
    d->spec_min = 400;
    d->spec_max = 800;
    d->spec_points = 5;
    d->show();
    auto* w = dynamic_cast<Tv_electric_field_distribution*>(d->window());
    ASSERT_NE(w, nullptr);
    w->resize(1000, 700);
    EXPECT_EQ(w->stack_name->text(), QString::fromStdString(f.stack->object_name));
    const bool time = dynamic_cast<TOpgromon_time*>(d) != nullptr;
    const bool monitor = dynamic_cast<TOpgromon*>(d) != nullptr;
    // the controls set the grid the next Update computes
    w->z_min_editor->clear();
    QTest::keyClicks(w->z_min_editor, time ? "0" : monitor ? "-0.05" : "-0.1");
    w->z_max_editor->clear();
    QTest::keyClicks(w->z_max_editor, time ? "500" : "0.5");
    w->z_points_editor->clear();
    QTest::keyClicks(w->z_points_editor, "101");
    w->angle_editor->clear();
    QTest::keyClicks(w->angle_editor, "20");
    w->polarization_editor->setCurrentIndex(1);
    w->Update1->trigger();
    EXPECT_EQ(d->no_points, 101);
    EXPECT_FLOAT_EQ(d->angle, 20.0f);
    EXPECT_EQ(d->polarization, 1);
    EXPECT_EQ(d->list->count(), 5);
    d->auto_scale_graphics(true, true);
    drawing().paint_mode = 10;
    w->refresh();
    EXPECT_GT(coloured_pixels(w), 100);
    std::string name = type;
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    screenshot(w, "distribution_" + name);
    // Automatic update toggles the object's flag
    QAction* automatic = command_action(w, "options.automatic_update");
    ASSERT_NE(automatic, nullptr);
    automatic->trigger();
    EXPECT_TRUE(d->automatic_update);
    EXPECT_TRUE(automatic->isChecked());
    if (std::string(type) == "Local absorption") {
      ASSERT_TRUE(trigger_command(w, "view.3d_cross_hatch"));
      EXPECT_EQ(d->plotpara->frame_mode, 31);
      screenshot(w, "distribution_Local_absorption_3d");
      ASSERT_TRUE(trigger_command(w, "view.2d_curves"));
      EXPECT_LT(d->plotpara->frame_mode, 31);
    }
    d->hide();
  }
}

TEST(DistributionWindows, ListWindowOffersItsTypesAndOpensARowOnARightClick) {
  film_stack f;
  nv_distribution_list list;
  list.layer_stacks = &f.stacks;
  list.show();
  auto* w = dynamic_cast<Tv_distribution_list*>(list.window());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Distribution list");
  ASSERT_EQ(w->Type_selection->count(), 6);
  EXPECT_EQ(w->Type_selection->itemText(0), "Local absorption");
  EXPECT_EQ(w->Type_selection->itemText(5), "TIRK etching monitor");
  // choosing the separator moves on to the next type
  w->Type_selection->setCurrentIndex(2);
  EXPECT_EQ(w->Type_selection->currentText(), "Optical growth monitor");
  w->new_object();
  w->Type_selection->setCurrentIndex(1);
  w->new_object();
  ASSERT_EQ(list.item_count(), 2);
  auto* monitor = dynamic_cast<TOpgromon*>(list.the_list[0].get());
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->layer_stack, f.stack);
  // The rows tell new distributions apart by their names.
  EXPECT_EQ(w->grid->item(0, 1)->text(), "Optical growth monitor 1");
  EXPECT_EQ(w->grid->item(1, 1)->text(), "Local field 1");
  w->resize(700, 300);
  screenshot(w, "distribution_list_window");
  // a right click on the title row or below the last row opens nothing
  w->open_row(0);
  w->open_row(3);
  EXPECT_EQ(monitor->window(), nullptr);
  w->open_row(1);
  EXPECT_NE(monitor->window(), nullptr);
  monitor->hide();
  list.hide();
}

TEST(DistributionWindows, InternalEfficiencyWindowPastesIntoItsImportedTerm) {
  TPL_Spectrum_Simulation pl;
  internal_efficiency_record& ie = *pl.ie;
  ie.field->set_range(400.0f, 900.0f, 11, spec_unit_type::nanometer);
  for (std::size_t i = 0; i < ie.field->y_data.size(); ++i)
    ie.field->y_data[i] = 1.0f + std::sin(0.6f * static_cast<float>(i));
  ie.field->auto_scale_graphics(true, true);
  ie.field->show_in_new_window();
  auto* w = dynamic_cast<Tv_internal_efficiency*>(ie.field->window());
  ASSERT_NE(w, nullptr);
  ASSERT_NE(command_action(w, "transitions"), nullptr);
  // The clipboard holds the curve; without an imported-data term the paste
  // is refused and the values stay.
  data_to_clipboard(*ie.field);
  const std::vector<float> curve = ie.field->y_data;
  for (float& y : ie.field->y_data) y = 0.5f;
  w->data_from_clipboard();
  EXPECT_FLOAT_EQ(ie.field->y_data[3], 0.5f);
  ASSERT_NE(ie.my_PL_transitions->new_term("Imported data"), nullptr);
  w->data_from_clipboard();
  EXPECT_NEAR(ie.field->y_data[3], curve[3], 5e-4f);  // the clipboard text holds 4 decimals
  // Update recomputes from the list: the pasted curve again.
  for (float& y : ie.field->y_data) y = 0.0f;
  w->Update1->trigger();
  EXPECT_NEAR(ie.field->y_data[3], curve[3], 5e-4f);
  w->resize(640, 420);
  drawing().paint_mode = 10;
  w->refresh();
  EXPECT_GT(coloured_pixels(w), 50);
  screenshot(w, "simulation_internal_efficiency_window");
  ie.field->hide();
}
