// The graph operations of the fields on the recording surface: automatic
// scaling, moves, key and mouse zoom, cut-outs, the position readout, the
// plot parameter dialog loop, and the two graphs of a complex field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/plot_navigation.h"
#include "core/plot_parameters.h"
#include "core/recording_surface.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "spectra/complex_field.h"
#include "spectra/xy_field.h"
#include "spectra/spectrum.h"
#include "spectra/data_column_field.h"
#include "spectra/tests/graph_clicks.h"

namespace {

struct range {
  double lo, hi;
};

void expect_range(const axis_object& a, range r, double tol = 1e-3) {
  EXPECT_NEAR(a.data_min, r.lo, tol * std::max(1.0, std::fabs(r.lo)));
  EXPECT_NEAR(a.data_max, r.hi, tol * std::max(1.0, std::fabs(r.hi)));
}

void set_axis(axis_object& a, float lo, float hi, int decimals = 1) {
  a.data_min = lo;
  a.data_max = hi;
  a.decimals = static_cast<std::int16_t>(decimals);
  a.tick_length = 0.5f;
}

// Segments drawn in the colour of a pen of the pen table.
std::size_t segments_of_pen(const recording_surface& s, int pen) {
  const colorref c = drawing().pen_info[static_cast<std::size_t>(pen)].color;
  std::size_t n = 0;
  for (const auto& p : s.items()) {
    if (p.pen.color != c) continue;
    if (p.kind == primitive_kind::line) ++n;
    if (p.kind == primitive_kind::polyline && !p.points.empty()) n += p.points.size() - 1;
  }
  return n;
}

std::unique_ptr<Tgeneric_y_field> spectrum_400_800() {
  auto f = std::make_unique<Tgeneric_y_field>("Measured R");
  std::vector<float> v;
  for (int i = 0; i < 41; ++i) v.push_back(0.2f + 0.1f * std::sin(0.3f * i));
  f->set_data(400.0f, 800.0f, v);
  return f;
}

}  // namespace

TEST(field_graphs, view_operations_of_a_spectrum) {
  struct step {
    const char* name;
    void (*op)(Tgeneric_y_field&);
    bool zoom_x;
    range x, y;
  };
  const step steps[] = {
      {"right", [](Tgeneric_y_field& f) { f.move_graphic_view_right(); }, true, {500, 900}, {0, 10}},
      {"left", [](Tgeneric_y_field& f) { f.move_graphic_view_left(); }, true, {300, 700}, {0, 10}},
      {"up", [](Tgeneric_y_field& f) { f.move_graphic_view_up(); }, true, {400, 800}, {2.5, 12.5}},
      {"right down", [](Tgeneric_y_field& f) { f.move_graphic_view_right_down(); }, true, {500, 900}, {-2.5, 7.5}},
      {"left up", [](Tgeneric_y_field& f) { f.move_graphic_view_left_up(); }, true, {300, 700}, {2.5, 12.5}},
      {"zoom x", [](Tgeneric_y_field& f) { f.key_zoom(); }, true, {500, 700}, {0, 10}},
      {"dezoom x", [](Tgeneric_y_field& f) { f.key_dezoom(); }, true, {200, 1000}, {0, 10}},
      {"zoom y", [](Tgeneric_y_field& f) { f.key_zoom(); }, false, {400, 800}, {2.5, 7.5}},
      {"dezoom y", [](Tgeneric_y_field& f) { f.key_dezoom(); }, false, {400, 800}, {-5, 15}},
      {"rescale 50 50 100 50", [](Tgeneric_y_field& f) { f.rescale_graph(50, 50, 100, 50); }, true, {490, 710},
       {0.09, 0.31}},
      {"rescale 100 50 100 50", [](Tgeneric_y_field& f) { f.rescale_graph(100, 50, 100, 50); }, true, {380, 820},
       {0.09, 0.31}},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    auto fp = spectrum_400_800();
  Tgeneric_y_field& f = *fp;
    for (int i = 0; i < 41; ++i) f.set_value(i, i == 0 ? 0.1f : (i == 1 ? 0.3f : 0.2f));
    set_axis(*f.plotpara->x_axis, 400, 800);
    set_axis(*f.plotpara->y_axis, 0, 10);
    f.zoom_x = s.zoom_x;
    s.op(f);
    expect_range(*f.plotpara->x_axis, s.x);
    expect_range(*f.plotpara->y_axis, s.y);
  }
}

TEST(field_graphs, tick_lengths_follow_the_operation) {
  auto fp = spectrum_400_800();
  Tgeneric_y_field& f = *fp;
  set_axis(*f.plotpara->x_axis, 400, 800);
  f.move_graphic_view_right();
  EXPECT_EQ(f.plotpara->x_axis->tick_length, 0.5f);  // moves keep ticks
  f.key_zoom();
  EXPECT_EQ(f.plotpara->x_axis->tick_length, 0.0f);  // zooms choose them anew
}

TEST(field_graphs, logarithmic_axes_change_in_decades) {
  auto fp = spectrum_400_800();
  Tgeneric_y_field& f = *fp;
  set_axis(*f.plotpara->x_axis, 1, 100, -1);
  f.key_zoom();
  expect_range(*f.plotpara->x_axis, {3.1623, 31.623});
  EXPECT_EQ(f.plotpara->x_axis->tick_length, 0.5f);  // a logarithmic axis keeps its ticks
  f.key_dezoom();
  expect_range(*f.plotpara->x_axis, {1, 100});
  set_axis(*f.plotpara->x_axis, 1, 100, -1);
  f.move_graphic_view_right();
  expect_range(*f.plotpara->x_axis, {3.1623, 316.23});
  // Automatic scaling of a logarithmic x axis: 0.95 min .. 1.05 max.
  f.auto_scale_graphics(true, false);
  expect_range(*f.plotpara->x_axis, {380, 840});
}

TEST(field_graphs, automatic_scaling_of_equal_values_and_short_axes) {
  auto fp = spectrum_400_800();
  Tgeneric_y_field& f = *fp;
  for (int i = 0; i < 41; ++i) f.set_value(i, 2.0f);
  f.plotpara->x_axis->len = 2.0f;
  f.auto_scale_graphics(false, true);
  expect_range(*f.plotpara->y_axis, {1.95, 3.05});
  EXPECT_EQ(f.plotpara->x_axis->len, 5.0f);
  EXPECT_EQ(f.plotpara->y_axis->tick_length, 0.0f);
  nv_generic_y_field g("nv");
  g.set_data(400, 800, std::vector<float>(5, 3.0f));
  g.auto_scale_graphics(true, true);
  expect_range(*g.plotpara->y_axis, {2.95, 4.05});
  expect_range(*g.plotpara->x_axis, {380, 820});
}

TEST(field_graphs, mouse_zoom_needs_ctrl_and_a_point_inside) {
  struct click {
    const char* name;
    bool left;
    unsigned shift;
    float x, y;  // data point clicked
    range after;
  };
  const click clicks[] = {
      {"ctrl left centre", true, shift_key_ctrl, 5, 5, {2.5, 7.5}},
      {"ctrl right centre", false, shift_key_ctrl, 5, 5, {-5, 15}},
      {"left without ctrl", true, 0, 5, 5, {0, 10}},
      {"shift left", true, shift_key_shift, 5, 5, {0, 10}},
      {"ctrl left at 2", true, shift_key_ctrl, 2, 2, {-0.5, 4.5}},
  };
  for (const click& c : clicks) {
    SCOPED_TRACE(c.name);
    auto fp = spectrum_400_800();
  Tgeneric_y_field& f = *fp;
    set_axis(*f.plotpara->x_axis, 0, 10);
    set_axis(*f.plotpara->y_axis, 0, 10);
    area a(f);
    const pixel_point p = pixel_of(*f.plotpara, c.x, c.y);
    if (c.left) f.mouse_zoom(p.x, p.y, c.shift);
    else f.mouse_dezoom(p.x, p.y, c.shift);
    expect_range(*f.plotpara->x_axis, c.after, 0.02);
    expect_range(*f.plotpara->y_axis, c.after, 0.02);
  }
}

TEST(field_graphs, clicks_outside_the_data_window) {
  person_at_the_screen person;  // the dialog opens only when someone can answer it
  auto fp = spectrum_400_800();
  Tgeneric_y_field& f = *fp;
  set_axis(*f.plotpara->x_axis, 0, 10);
  set_axis(*f.plotpara->y_axis, 0, 10);
  area a(f);
  const pixel_point outside = pixel_of(*f.plotpara, -1, 5);
  // Ctrl + right click outside toggles direct plotting each time.
  const bool before = f.direct_plot_on_paint;
  f.mouse_dezoom(outside.x, outside.y, shift_key_ctrl);
  EXPECT_EQ(f.direct_plot_on_paint, !before);
  f.mouse_dezoom(outside.x, outside.y, shift_key_ctrl);
  EXPECT_EQ(f.direct_plot_on_paint, before);
  // tablet_ctrl_down counts as Ctrl; a left click outside opens the dialog.
  int dialogs = 0;
  set_plot_parameter_dialog_handler([&](xy_plotparameter_object&) -> std::optional<bool> {
    ++dialogs;
    return std::nullopt;
  });
  drawing().tablet_ctrl_down = true;
  f.mouse_zoom(outside.x, outside.y, 0);
  drawing().tablet_ctrl_down = false;
  set_plot_parameter_dialog_handler(nullptr);
  EXPECT_EQ(dialogs, 1);
  expect_range(*f.plotpara->x_axis, {0, 10});
}

TEST(field_graphs, cursor_position_reads_data_under_the_mouse) {
  auto fp = spectrum_400_800();
  Tgeneric_y_field& f = *fp;  // x axis 50 + 200 mm, y axis 35 + 150 mm
  set_axis(*f.plotpara->x_axis, 0, 1);
  set_axis(*f.plotpara->y_axis, 0, 2);
  const float w = f.reasonable_field_width(), h = f.reasonable_field_height();
  ASSERT_FLOAT_EQ(w, 290.0f);
  ASSERT_FLOAT_EQ(h, 215.0f);
  // Data (0.5, 1) lies at 150 mm, 110 mm.
  EXPECT_EQ(f.cursor_position(150.0f / w, 1.0f - 110.0f / h), " 0.500, 1.000");
  EXPECT_EQ(f.cursor_position(10.0f / w, 0.5f), "");   // left of the axis
  EXPECT_EQ(f.cursor_position(0.5f, 0.99f), "");        // below it
}

TEST(field_graphs, plot_parameter_dialog_loop_and_backup) {
  person_at_the_screen person;  // the dialog opens only when someone can answer it
  headless_interaction* ui = &person.person();
  auto fp = spectrum_400_800();
  Tgeneric_y_field& f = *fp;
  std::vector<std::optional<bool>> answers = {false, true};  // invalid, then valid
  std::size_t k = 0;
  set_plot_parameter_dialog_handler([&](xy_plotparameter_object& p) -> std::optional<bool> {
    p.title = "Edited " + std::to_string(k);
    return answers[k++];
  });
  f.edit_plotparameters();
  EXPECT_EQ(k, 2u);
  ASSERT_EQ(ui->log().size(), 1u);
  EXPECT_EQ(ui->log()[0].text, "Error in graphics parameters - please correct!");
  EXPECT_EQ(f.plotpara_bu->title, "Edited 1");
  // Cancel still refreshes the backup from the present parameters.
  f.plotpara->title = "zoomed";
  set_plot_parameter_dialog_handler([](xy_plotparameter_object&) -> std::optional<bool> { return std::nullopt; });
  f.edit_plotparameters();
  EXPECT_EQ(f.plotpara_bu->title, "zoomed");
  set_plot_parameter_dialog_handler(nullptr);
}

TEST(field_graphs, spectrum_draws_its_curve_in_the_frame) {
  auto fp = spectrum_400_800();
  Tgeneric_y_field& f = *fp;
  f.auto_scale_graphics(true, true);
  area a(f);
  a.surface.set_record_invisible(false);
  f.do_plot(a.surface);
  // The curve: 40 segments through the 41 points in the data pen.
  EXPECT_EQ(segments_of_pen(a.surface, f.plotpara->pen_data), 40u);
  const auto texts = a.surface.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Title of test plot"), texts.end());
}

TEST(field_graphs, the_field_root_draws_a_yellow_area) {
  nv_generic_field root("root");
  recording_surface s;
  drawing_target_scope scope(&s, &s, 10, 20, 100, 50);
  root.do_plot(s);
  ASSERT_EQ(s.count(primitive_kind::rectangle), 1u);
  const recorded_primitive r = s.of_kind(primitive_kind::rectangle)[0];
  EXPECT_EQ(r.brush.color, make_rgb(255, 255, 0));
  EXPECT_EQ(r.pen.color, make_rgb(255, 0, 0));
  EXPECT_EQ(r.x1, 10);
  EXPECT_EQ(r.y2, 70);
}

TEST(field_graphs, xy_field_scales_both_kinds_of_axes_by_five_percent) {
  nv_generic_xy_field f("pairs");
  f.set_data({10, 20, 100}, {1, 4, 2});
  f.plotpara->x_axis->decimals = -1;
  f.auto_scale_graphics(true, true);
  expect_range(*f.plotpara->x_axis, {5.5, 104.5});
  expect_range(*f.plotpara->y_axis, {0.85, 4.15});
  area a(f);
  f.do_plot(a.surface);
  EXPECT_EQ(segments_of_pen(a.surface, f.plotpara->pen_data), 2u);
}

// ----- the complex field's two graphs -----

namespace {
std::unique_ptr<Tgeneric_complex_field> dielectric_function() {
  auto f = std::make_unique<Tgeneric_complex_field>("eps");
  std::vector<float> re, im;
  for (int i = 0; i < 21; ++i) {
    re.push_back(1.0f + 2.0f * i / 20.0f);  // 1 .. 3
    im.push_back(0.5f * i / 20.0f);         // 0 .. 0.5
  }
  f->set_data(400, 800, re, im);
  return f;
}
}  // namespace

TEST(field_graphs, complex_field_scales_both_parts_together) {
  auto fp = dielectric_function();
  Tgeneric_complex_field& f = *fp;
  f.auto_scale_graphics(true, true);
  expect_range(*f.plotpara_real->y_axis, {-0.15, 3.15});
  expect_range(*f.plotpara_real->x_axis, {380, 820});
  // The imaginary part takes a copy of the real part's parameters, data pen 2.
  expect_range(*f.plotpara_imag->y_axis, {-0.15, 3.15});
  EXPECT_EQ(f.plotpara_imag->frame_mode, 0);
  EXPECT_EQ(f.plotpara_imag->pen_data, 2);
  f.plotpara_imag->y_axis->data_max = 99;  // no shared objects
  EXPECT_NE(f.plotpara_real->y_axis->data_max, 99.0f);
}

TEST(field_graphs, complex_field_with_its_own_imaginary_axis) {
  auto fp = dielectric_function();
  Tgeneric_complex_field& f = *fp;
  f.plotpara_imag->frame_mode = 10;
  f.auto_scale_graphics(true, true);
  expect_range(*f.plotpara_real->y_axis, {0.9, 3.1});
  expect_range(*f.plotpara_imag->y_axis, {-0.025, 0.525});
  expect_range(*f.plotpara_imag->x_axis, {380, 820});
  // Key zoom on y halves both y ranges around their own centres.
  f.zoom_x = false;
  f.key_zoom();
  expect_range(*f.plotpara_real->y_axis, {1.45, 2.55});
  expect_range(*f.plotpara_imag->y_axis, {0.1125, 0.3875});
  // Dezoom of y keeps the y tick length.
  f.plotpara_real->y_axis->tick_length = 0.5f;
  f.key_dezoom();
  EXPECT_EQ(f.plotpara_real->y_axis->tick_length, 0.5f);
  // Moves act on both graphs in this mode.
  f.move_graphic_view_up();
  expect_range(*f.plotpara_imag->y_axis, {0.1125, 0.6625});
}

TEST(field_graphs, complex_field_draws_two_curves_in_one_frame) {
  for (int mode : {0, 10}) {
    SCOPED_TRACE(mode);
    auto fp = dielectric_function();
  Tgeneric_complex_field& f = *fp;
    f.auto_scale_graphics(true, true);
    f.plotpara_imag->frame_mode = static_cast<std::int16_t>(mode);
    f.plotpara_imag->y_axis->data_min = -1;
    f.plotpara_imag->y_axis->data_max = 1;
    f.plotpara_imag->x_axis->offset = 1;
    area a(f);
    f.do_plot(a.surface);
    // Both parts drawn: 20 segments in each part's data pen (the imaginary
    // part of mode 10 runs partly outside its own range and is clipped).
    EXPECT_EQ(segments_of_pen(a.surface, f.plotpara_real->pen_data), 20u);
    if (mode == 0) {
      EXPECT_EQ(segments_of_pen(a.surface, f.plotpara_imag->pen_data), 20u);
    }
    else EXPECT_GT(segments_of_pen(a.surface, f.plotpara_imag->pen_data), 0u);
    // The imaginary x axis takes the real one's place and range in both modes.
    EXPECT_EQ(f.plotpara_imag->x_axis->offset, f.plotpara_real->x_axis->offset);
    EXPECT_EQ(f.plotpara_imag->x_axis->data_max, f.plotpara_real->x_axis->data_max);
    // Mode 0 also takes the real y range; mode 10 keeps its own.
    if (mode == 0) {
      EXPECT_EQ(f.plotpara_imag->y_axis->data_max, f.plotpara_real->y_axis->data_max);
    }
    else EXPECT_EQ(f.plotpara_imag->y_axis->data_max, 1.0f);
  }
}

TEST(field_graphs, complex_field_log_zoom_rescale_and_readout) {
  auto fp = dielectric_function();
  Tgeneric_complex_field& f = *fp;
  set_axis(*f.plotpara_real->x_axis, 100, 1000, -1);
  f.zoom_x = true;
  f.key_zoom();
  expect_range(*f.plotpara_real->x_axis, {177.83, 562.34});
  f.rescale_graph(50, 50, 100, 50);
  // Automatic x range 380 .. 840 (0.95 and 1.05 of the grid 400 .. 800 on a
  // logarithmic axis), half the decades around the middle.
  const double c = 0.5 * (std::log10(380.0) + std::log10(840.0));
  const double w = 0.5 * (std::log10(840.0) - std::log10(380.0));
  expect_range(*f.plotpara_real->x_axis, {std::pow(10, c - w / 2), std::pow(10, c + w / 2)});
  // Readout: inside the real graph "x,y"; outside empty.
  auto gp = dielectric_function();
  Tgeneric_complex_field& g = *gp;
  set_axis(*g.plotpara_real->x_axis, 0, 1);
  set_axis(*g.plotpara_real->y_axis, 0, 2);
  g.plotpara_imag->copy_from_object(*g.plotpara_real);
  const float wmm = g.reasonable_field_width(), hmm = g.reasonable_field_height();
  const float x_mm = g.plotpara_real->x_axis->offset + 0.5f * g.plotpara_real->x_axis->len;
  const float y_mm = g.plotpara_real->y_axis->offset + 0.5f * g.plotpara_real->y_axis->len;
  EXPECT_EQ(g.cursor_position(x_mm / wmm, 1.0f - y_mm / hmm), " 0.500, 1.000");
  EXPECT_EQ(g.cursor_position(0.001f, 0.5f), "");
}

TEST(field_graphs, complex_restore_returns_to_the_last_dialog_values) {
  person_at_the_screen person;  // the dialog opens only when someone can answer it
  auto fp = dielectric_function();
  Tgeneric_complex_field& f = *fp;
  set_plot_parameter_dialog_handler([](xy_plotparameter_object& p) -> std::optional<bool> {
    p.y_axis->data_max = 42;
    return true;
  });
  f.edit_plotpara_imag();
  set_plot_parameter_dialog_handler(nullptr);
  f.plotpara_imag->y_axis->data_max = 7;
  f.restore_graphics_parameters();
  EXPECT_EQ(f.plotpara_imag->y_axis->data_max, 42.0f);
  f.plotpara_imag->y_axis->data_max = 8;  // copies, never shared
  EXPECT_EQ(f.plotpara_imag_bu->y_axis->data_max, 42.0f);
}
