// The collector window, its list window "List of spectra" and the "3D plot
// parameters" dialog, offscreen, on a family of film reflectances: buttons,
// menus, mouse clicks and dialogs act on the model through QTest; ".3d"
// files written by the dialog read back; every window leaves its screenshot.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/gui/object_window.h"
#include "core/plot_parameters.h"
#include "core/recording_surface.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scripted_person.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "spectra/collector_main.h"
#include "spectra/gui/collector_windows.h"
#include "spectra/gui/field_windows.h"
#include "spectra/plot_3d_files.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_collector_windows_gui", [] {
  install_object_windows();
  install_spectra_windows();
});

// Normal-incidence reflectance of a film (n = 2.0) of thickness d on glass
// (n = 1.5) in air, for d = 100 .. 400 nm, on 400 .. 1000 nm; the entries
// are added in descending thickness so that sorting has work to do.
void fill_family(Tcollector_main& c) {
  c.set_range(400.0f, 1000.0f, 121, spec_unit_type::nanometer);
  c.plotpara->title = "Film on glass";
  c.plotpara->y_axis->text = "Reflectance";
  c.p_axis->text = "Thickness [nm]";
  const double n1 = 2.0, r01 = (1.0 - n1) / (1.0 + n1), r12 = (n1 - 1.5) / (n1 + 1.5);
  for (int k = 6; k >= 0; --k) {
    const double d = 100.0 + 50.0 * k;
    std::vector<float> y(121);
    for (int i = 0; i < 121; ++i) {
      const double delta = 4.0 * std::numbers::pi * n1 * d / (400.0 + 5.0 * i);
      const double num = r01 * r01 + r12 * r12 + 2 * r01 * r12 * std::cos(delta);
      y[static_cast<std::size_t>(i)] = static_cast<float>(num / (1 + r01 * r01 * r12 * r12 + 2 * r01 * r12 * std::cos(delta)));
    }
    c.set_values(y);
    c.copy_to_new_object_3("d = " + std::to_string(static_cast<int>(d)) + " nm", std::to_string(d));
  }
}

TEST(CollectorWindows, CollectorAndListWindowsActOnTheFamily) {
  Tcollector_main c;
  fill_family(c);
  c.show();
  QApplication::processEvents();
  auto* w = dynamic_cast<Tv_collector_main*>(c.window());
  ASSERT_NE(w, nullptr);
  w->resize(1000, 720);
  c.auto_scale_graphics(true, true);
  // The family's extremes: quarter-wave films reach ((1 - 4/1.5)/(1 + 4/1.5))^2.
  const double r_max = std::pow((1.0 - 4.0 / 1.5) / (1.0 + 4.0 / 1.5), 2);
  EXPECT_GE(c.plotpara->y_axis->data_max, r_max);
  screenshot(w, "collector_window_family");
  // The page the window draws takes in the legend: its box, frame and texts
  // lie inside the drawing area, whose page is fitted to it as the window's is.
  {
    recording_surface rec(0.6);
    drawing_state& d = drawing();
    const float page_w = d.pagewidth, page_h = d.pageheight;
    d.pagewidth = c.reasonable_field_width();
    d.pageheight = c.reasonable_field_height();
    {
      drawing_target_scope scope(&rec, &rec, 0, 0, 980, 600);
      fit_area_to_page(5);
      c.do_plot();
    }
    d.pagewidth = page_w;
    d.pageheight = page_h;
    int legend_texts = 0;
    for (const recorded_primitive& p : rec.items()) {
      if (p.kind == primitive_kind::text) {
        const int right = p.x1 + static_cast<int>(std::lround(0.6 * std::abs(p.font.cell_height) * p.text.size()));
        EXPECT_LE(right, 980) << p.text;
        EXPECT_GE(p.y1, 0) << p.text;
        if (p.text.starts_with("d = ")) ++legend_texts;
      } else if (p.kind == primitive_kind::line || p.kind == primitive_kind::rectangle) {
        EXPECT_LE(std::max(p.x1, p.x2), 980);
        EXPECT_GE(std::min(p.y1, p.y2), 0);
      }
    }
    EXPECT_EQ(legend_texts, 7);
  }

  // The list window: eight columns, one row per entry.
  ASSERT_TRUE(trigger_command(w, "show_list"));
  auto* lw = dynamic_cast<Tv_collector_list*>(c.list->window());
  ASSERT_NE(lw, nullptr);
  ASSERT_EQ(c.list->count(), 7);
  EXPECT_EQ(lw->grid->columnCount(), 8);
  c.list->item(0).parameter = 450.0f;  // out of order
  ASSERT_TRUE(trigger_command(lw, "sort"));
  EXPECT_FLOAT_EQ(c.list->item(0).parameter, 150.0f);
  EXPECT_FLOAT_EQ(c.list->item(6).parameter, 450.0f);
  ASSERT_TRUE(trigger_command(lw, "autocolor"));
  EXPECT_EQ(c.list->item(4).color, 6);  // pen 5 is skipped
  EXPECT_EQ(c.list->item(6).line_type, 3);
  // A right click on the "Active" cell of the first entry switches it off.
  const QRect cell = lw->grid->visualItemRect(lw->grid->item(0, 4));
  QTest::mouseClick(lw->grid->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
  EXPECT_FALSE(c.list->active(0));
  EXPECT_EQ(lw->grid->item(0, 4)->text().trimmed(), QStringLiteral("inactive"));
  ASSERT_TRUE(trigger_command(lw, "actions.activate_all"));
  EXPECT_TRUE(c.list->active(0));
  headless_interaction& h = dynamic_cast<headless_interaction&>(user_interaction_service());
  h.queue_answer("0.001");
  ASSERT_TRUE(trigger_command(lw, "parameters.multiply"));
  EXPECT_NEAR(c.list->item(6).parameter, 0.45f, 1e-6f);
  // The file dialogs: collector object files of the collector, spectra
  // list files of the list.
  h.clear_log();
  for (QAction* open : {w->Open1, w->SaveAs1, lw->Open1, lw->SaveAs1}) {
    h.queue_answer("<cancel>");
    open->trigger();
  }
  ASSERT_EQ(h.log().size(), 4u);
  EXPECT_EQ(h.log()[0].text, "Collector (*.col);;All files (*)");
  EXPECT_EQ(h.log()[1].text, "Collector object (*.col);;All files (*)");
  EXPECT_EQ(h.log()[2].text, "Collector spectra list (*.csl);;All files (*)");
  EXPECT_EQ(h.log()[3].text, "Collector spectra list (*.csl);;All files (*)");
  // The factor made the thicknesses micrometres: the axis says so.
  c.p_axis->text = "Thickness [\xC2\xB5m]";
  lw->resize(760, 300);
  screenshot(lw, "collector_list_window");

  // Plot modes and the observer.
  ASSERT_TRUE(trigger_command(w, "view.mode_wire_frame"));
  EXPECT_EQ(c.plotpara->frame_mode, 32);
  const float z = c.beobachter.z;
  ASSERT_TRUE(trigger_command(w, "view.observer_up"));
  EXPECT_FLOAT_EQ(c.beobachter.z, z + 0.5f);
  c.p_axis->data_min = 0.1f;
  c.p_axis->data_max = 0.45f;
  screenshot(w, "collector_window_wire_frame");
  ASSERT_TRUE(trigger_command(w, "view.mode_grey_map"));
  EXPECT_EQ(c.plotpara->frame_mode, 33);
  screenshot(w, "collector_window_grey_map");
  ASSERT_TRUE(trigger_command(w, "view.mode_2d"));
  EXPECT_EQ(c.plotpara->frame_mode, 1);

  // The legend dialog takes integers only.
  auto previous = set_user_interaction_service(std::make_unique<scripted_person>());
  when_dialog<QDialog>([](QDialog& d) {
    auto edits = d.findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 5);
    edits[0]->setText("180");
    edits[3]->setText("2");
    d.accept();
  });
  EXPECT_TRUE(w->edit_legend_parameters());
  EXPECT_EQ(c.parameter.top, 180);
  EXPECT_EQ(c.parameter.mode, 2);
  when_dialog<QDialog>([](QDialog& d) {
    d.findChildren<QLineEdit*>()[1]->setText("left");
    d.accept();
  });
  EXPECT_FALSE(w->edit_legend_parameters());
  EXPECT_EQ(c.parameter.left, 205);
  set_user_interaction_service(std::move(previous));

  ASSERT_TRUE(trigger_command(w, "clear_list"));
  EXPECT_EQ(c.list->count(), 0);
  c.list->hide();
  c.hide();
}

TEST(CollectorWindows, ThreeDimensionalPlotParametersAndTheirFiles) {
  Tcollector_main c;
  fill_family(c);
  c.p_axis->factor = 1000.0f;
  c.p_axis->data_min = 0.0f;
  c.p_axis->data_max = 5000.0f;
  c.p_axis->tick_length = 1000.0f;
  const fs::path dir = make_test_folder("collector_3d");
  const std::string file = (dir / "view.3d").string();
  auto previous = set_user_interaction_service(std::make_unique<scripted_person>());
  auto& person = dynamic_cast<headless_interaction&>(user_interaction_service());

  int shown = 0;
  std::function<void(Tplotparameter_dialog&)> act = [&](Tplotparameter_dialog& base) {
    auto& d = dynamic_cast<Tplotpara_dialog_3d&>(base);
    ++shown;
    if (shown == 1) {
      EXPECT_EQ(d.windowTitle(), QStringLiteral("3D plot parameters"));
      // With the factor 1000 the maximum 5000 shows as 5.
      EXPECT_FLOAT_EQ(d.p.maximum->text().toFloat(), 5.0f);
      screenshot(&d, "collector_3d_plot_parameters_dialog");
      // Saved as it stands, then changed and loaded back.
      person.queue_answer(file);
      d.Save_button->click();
      d.title->setText("Changed");
      d.p.text->setText("Changed axis");
      person.queue_answer(file);
      d.load_button->click();
      EXPECT_EQ(d.title->text(), QStringLiteral("Film on glass"));
      EXPECT_EQ(d.p.text->text(), QStringLiteral("Thickness [nm]"));
      // A file that cannot be taken says why, and the entries stay.
      const std::string damaged = (dir / "damaged.3d").string();
      { std::ofstream(damaged, std::ios::binary) << "3d?"; }
      const std::string huge = (dir / "huge.3d").string();
      { std::ofstream(huge, std::ios::binary).put('x'); }
      fs::resize_file(huge, std::uint64_t{2} << 30);  // sparse: nothing is written
      const std::pair<std::string, std::string> refused_files[] = {
          {damaged, "is not a 3-D plot parameter file"}, {huge, "at most 64 MB"}};
      for (const auto& [f, told] : refused_files) {
        person.clear_log();
        person.queue_answer(f);
        d.load_button->click();
        bool said = false;
        for (const auto& q : person.log()) said |= q.text.find(told) != std::string::npos;
        EXPECT_TRUE(said) << f;
        EXPECT_EQ(d.title->text(), QStringLiteral("Film on glass"));
      }
      // An empty parameter range is refused: the dialog comes again.
      d.p.minimum->setText("2");
      d.p.maximum->setText("2");
      when_dialog<Tplotparameter_dialog>(act);
      d.accept();
      return;
    }
    // Swapped limits are accepted.
    d.p.minimum->setText("4");
    d.p.maximum->setText("1");
    d.p.text->setText("d [micron]");
    d.accept();
  };
  when_dialog<Tplotparameter_dialog>(act);
  c.edit_plotparameters();
  EXPECT_EQ(shown, 2);
  const auto log = person.log();
  bool refused = false;
  for (const auto& q : log) refused |= q.text == "Error in graphics parameters - please correct!";
  EXPECT_TRUE(refused);
  set_user_interaction_service(std::move(previous));
  EXPECT_FLOAT_EQ(c.p_axis->data_min, 4000.0f);
  EXPECT_FLOAT_EQ(c.p_axis->data_max, 1000.0f);
  EXPECT_EQ(c.p_axis->text, "d [micron]");
  EXPECT_EQ(c.plotpara_bu->title, c.plotpara->title);  // the backup follows

  // The file holds the graph and the parameter axis as they were saved.
  xy_plotparameter_object p;
  axis_object a;
  ASSERT_TRUE(load_3d_plot_parameters(file, p, a));
  EXPECT_EQ(p.title, "Film on glass");
  EXPECT_EQ(a.text, "Thickness [nm]");
  EXPECT_FLOAT_EQ(a.data_max, 5000.0f);
  EXPECT_FLOAT_EQ(a.factor, 1000.0f);
  EXPECT_EQ(p.x_axis->unit_str, c.plotpara->x_axis->unit_str);
  // A damaged file changes nothing.
  std::vector<std::uint8_t> half = [&] {
    object_stream s;
    p.store_config(s);
    return s.bytes();
  }();
  EXPECT_FALSE(read_3d_plot_parameters(half, p, a));
  EXPECT_EQ(a.text, "Thickness [nm]");
  fs::remove_all(dir);
}

}  // namespace
