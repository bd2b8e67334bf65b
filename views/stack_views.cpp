/*
 * Shows one layer stack of the owning engine as a page element and draws it as a sketch of bands
 * between two half-spaces. The link to the stack is a pointer at run time but an index in the
 * stream: loading reads the index, update_pointers turns it into the pointer, and storing derives
 * it again from the pointer's current position. Naming, editing and drawing look the stack up
 * through position(), so they follow it when its place in the engine changes. Drawing also leaves
 * behind the vertical extent that the hit test in selected() uses.
 */
#include "views/stack_views.h"

#include <cmath>

#include "core/asked_numbers.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/object_stream.h"
#include "core/text_contrast.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/view_drawing.h"

namespace {
constexpr double pi = 3.14159265358979323846;
// Null when the owner is null or not a view_stack_engine; callers test for that or rely on
// position() having done so.
view_stack_engine* stack_engine_of(vexor_object* boss) { return dynamic_cast<view_stack_engine*>(boss); }
}  // namespace

// The height is that of one band in the unscaled sketch, not of the whole sketch, which grows
// upwards from top.
layer_stack_view::layer_stack_view() {
  type_spec = "Layer stack view";
  left = 5000;
  top = 8000;
  width = 2000;
  height = 500;
}

// Compares addresses, so stacks with equal contents stay distinct. A result of 0 or more also
// proves that the owner is a stack engine, which the_name, edit and draw rely on when they use the
// cast unchecked.
int layer_stack_view::position() const {
  view_stack_engine* e = stack_engine_of(the_boss);
  if (!e || !the_object) return -1;
  for (int i = 0; i < e->stack_count(); ++i)
    if (e->stack_object(i) == the_object) return i;
  return -1;
}

std::string layer_stack_view::the_name() {
  const int i = position();
  return i >= 0 ? stack_engine_of(the_boss)->stack_caption(i) : "Not assigned";
}

void layer_stack_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  the_index = stream.read_i32();
  // Files from before the gate hold no height, so nothing may be read for them; -1 selects the
  // unscaled sketch.
  height_in_microns = generation_from(file_object_version, gate_stack_view_height) ? stream.read_f32() : -1.0f;
}

void layer_stack_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  // Stacks may have moved since loading, so the index is refreshed first. Without a stack engine
  // the loaded index is written back unchanged; an unassigned view writes -1.
  if (stack_engine_of(the_boss)) the_index = position();
  stream.write_i32(the_index);
  if (generation_from(program_object_version, gate_stack_view_height)) stream.write_f32(height_in_microns);
}

void layer_stack_view::update_pointers() {
  // Cleared first, so that a missing engine or an index out of range leaves the view unassigned
  // instead of keeping an old pointer.
  the_object = nullptr;
  view_stack_engine* e = stack_engine_of(the_boss);
  if (!e) {
    show_error_message("Error: VEXOR not found as owner of this object!");
    return;
  }
  if (the_index >= 0 && the_index < e->stack_count()) the_object = e->stack_object(the_index);
}

void layer_stack_view::edit() {
  const int i = position();
  if (i >= 0) stack_engine_of(the_boss)->show_stack_editor(i);
}

void layer_stack_view::click(int, int, bool) {
  if (auto v =
          ask_single("Layer stack view", "Basic height in microns (set negative for unscaled sketch of layer stack): ",
                     general_number_text(height_in_microns, 7)))
    height_in_microns = *v;
}

bool layer_stack_view::selected(int x, int y) {
  if (!(pixel_factor_x > 0.0f) || !(pixel_factor_y > 0.0f)) return false;
  const double X = x / static_cast<double>(pixel_factor_x), Y = y / static_cast<double>(pixel_factor_y);
  // The vertical range comes from drawing, because the sketch rises above top. Points exactly on
  // an edge do not count.
  return left < X && X < static_cast<double>(left) + width && select_top < Y &&
         Y < static_cast<double>(select_top) + select_height;
}

void layer_stack_view::snap_to_grid(generic_view& grid) {
  const auto* raster = dynamic_cast<const grid_element_role*>(&grid);
  if (!raster || raster->sectors_x() <= 0 || raster->sectors_y() <= 0) return;
  const float cx = static_cast<float>(grid.width) / raster->sectors_x(), cy = static_cast<float>(grid.height) / raster->sectors_y();
  if (cx == 0.0f || cy == 0.0f) return;
  const auto snap = [](std::int64_t v, std::int64_t o, float c) {
    return round_to_int(std::nearbyint((v - o) / static_cast<double>(c)) * c) + static_cast<std::int32_t>(o);
  };
  // Both edges are snapped, and the width follows from them. With cells 1000 wide and the grid at
  // 0, left 5200 and width 400 give edges 5000 and 6000, so width 1000. The height stays as it is.
  const std::int32_t L = snap(left, grid.left, cx), R = snap(static_cast<std::int64_t>(left) + width, grid.left, cx);
  left = L;
  top = snap(top, grid.top, cy);
  width = R - L;
  // Both edges can land on the same grid line, as with left 5100 and width 300; one cell then
  // keeps the view from vanishing.
  if (width == 0) width = round_to_int(cx);
}

void layer_stack_view::draw(drawing_surface& canvas) {
  if (!visible) return;
  const int i = position();
  if (i < 0) return;
  view_stack_engine* e = stack_engine_of(the_boss);
  std::vector<sketch_layer> layers;
  if (!e->stack_sketch(i, layers) || layers.empty()) return;
  draw_sketch(canvas, layers, e->suppress_material_information(), e->suppress_thickness_information());
}

// Expects at least one layer: the first is the lower half-space, the last the upper one, and those
// between are stacked upwards.
void layer_stack_view::draw_sketch(drawing_surface& canvas, const std::vector<sketch_layer>& layers, bool no_material,
                                   bool no_thickness) {
  const double pfx = pixel_factor_x, pfy = pixel_factor_y;
  if (!(pfx > 0) || !(pfy > 0)) return;
  const int n = static_cast<int>(layers.size());
  set_page_font(canvas, round_to_int(height * pfy / 2.2), 0);
  const int L = page_px(left), R = page_px(static_cast<double>(left) + width);
  const bool scaled = scaled_layer_thickness();
  // Top of what is drawn so far in the scaled sketch, in page units. It stays a double so that
  // pixel rounding does not add up over many layers.
  double Y = top;
  // A list colour may name a system colour: drawn as that colour's RGB.
  const auto rgb = [](colorref c) { return static_cast<colorref>(color_to_rgb(static_cast<std::int32_t>(c))); };
  // The text is black or white, whichever reads on the band's colour.
  const auto centred = [&](const std::string& text, int y, colorref band) {
    transparent_brush_scope brush(canvas);
    const bool white = takes_white_text(red_of(band), green_of(band), blue_of(band));
    canvas.set_text_color(white ? make_rgb(255, 255, 255) : make_rgb(0, 0, 0));
    text_top_left(canvas, (L + R - canvas.text_extent(text).width) / 2, y, text);
  };
  // Draws a rough edge that bulges away from the band by up to a tenth of its thickness. The sine
  // only scatters the points; it depends on k alone, so each redraw gives the same outline.
  const auto jagged = [&](int edge, int other, bool close_to_first) {
    std::vector<pixel_point> pts;
    for (int k = 0; k <= 46; ++k) {
      const double s = std::sin(45.4532 * pi * k);
      pts.push_back({L + (R - L) * k / 46, round_to_int(edge + s * s * (edge - other) / 10.0)});
    }
    pts.push_back({R, edge});
    pts.push_back({L, edge});
    if (close_to_first) pts.push_back(pts.front());
    canvas.polygon(pts);
  };
  const auto halfspace = [&](const sketch_layer& h, bool lower) {
    int T, B;
    if (lower) {
      T = round_to_int(Y * pfy);
      B = page_py(static_cast<double>(top) + height);
      select_height = round_to_int(B / pfy) - select_top;
    } else if (!scaled) {
      // The n - 2 inner bands lie below: with n = 4 the bottom edge is at top - 2 * height, the
      // upper edge of band 2.
      B = page_py(top - (n - 2.0) * height);
      T = B - page_py(height);
      select_top = round_to_int(T / pfy);
    } else {
      T = round_to_int((Y - height) * pfy);
      B = round_to_int(Y * pfy);
      select_top = round_to_int(T / pfy);
    }
    set_pen_and_brush(canvas, rgb(h.colour), rgb(h.colour));
    std::vector<pixel_point> pts;
    // One full sine period forms the outer edge, with an amplitude of a sixth of the thickness.
    for (int k = 0; k <= 14; ++k)
      pts.push_back({L + (R - L) * k / 14, round_to_int((lower ? B : T) + std::sin(pi * k / 7) * (B - T) / 6.0)});
    if (lower) {
      pts.push_back({R, T});
      pts.push_back({L, T});
      pts.push_back({L, B});
    } else {
      pts.push_back({R, B});
      pts.push_back({L, B});
      pts.push_back({L, T});
    }
    canvas.polygon(pts);
    if (h.rough) jagged(lower ? T : B, lower ? B : T, true);
    centred(h.material_text, lower ? T : T + (B - T) / 2, rgb(h.colour));
  };
  halfspace(layers[0], true);
  for (int i = 1; i <= n - 2; ++i) {
    const sketch_layer& layer = layers[static_cast<std::size_t>(i)];
    // Skipped layers leave their slot empty in the unscaled sketch and add no height in the scaled
    // one.
    if (layer.kind == sketch_layer::inverted_other) continue;
    int T, B;
    if (!scaled) {
      T = page_py(top - static_cast<double>(i) * height);
      B = T + page_py(height) + 1;
    } else {
      B = round_to_int(pfy * Y);
      // Centimetres become microns: 0.00001 cm is 0.1 micron, which at height 500 and 0.5 microns
      // per height moves Y up by 100.
      if (height_in_microns > 0.0f) Y -= height * (10000.0 * layer.thickness_cm) / height_in_microns;
      T = round_to_int(pfy * Y);
    }
    set_pen_and_brush(canvas, rgb(layer.colour), rgb(layer.colour));
    // An incoherent layer is split by a wavy gap: the wave runs at 47 % of the thickness and its
    // copy 6 % lower, so the gap is centred.
    if (layer.incoherent && !scaled) {
      std::vector<pixel_point> wave;
      for (int k = 0; k <= 14; ++k)
        wave.push_back({L + (R - L) * k / 14, round_to_int(T + 0.47 * (B - T) + std::sin(pi * k / 7) * (B - T) / 6.0)});
      std::vector<pixel_point> upper = wave;
      upper.push_back({R, T});
      upper.push_back({L, T});
      canvas.polygon(upper);
      const int shift = round_to_int(0.06 * (B - T));
      std::vector<pixel_point> lower;
      for (auto p : wave) lower.push_back({p.x, p.y + shift});
      lower.push_back({R, B});
      lower.push_back({L, B});
      canvas.polygon(lower);
    } else {
      canvas.rectangle(L, T, R, B);
    }
    if (layer.rough && !scaled) jagged(T, B, false);
    // Labels need room for two lines: with an M 14 pixels high, the band must exceed 28 pixels.
    if (2 * canvas.text_extent("M").height < B - T) {
      if (!no_material) centred(layer.material_text, T, rgb(layer.colour));
      if (!no_thickness) {
        std::string text = trim(layer.thickness_text);
        if (layer.kind == sketch_layer::measured_coating) text = "(measured coating)";
        if (layer.kind == sketch_layer::measured_plate) text = "(measured plate)";
        if (layer.kind == sketch_layer::inverted_plate) text = "(measured plate, inverted)";
        if (layer.kind == sketch_layer::inverted_coating) text = "(measured coating, inverted)";
        centred(text, (T + B) / 2, rgb(layer.colour));
      }
    }
  }
  // Comes last because the scaled sketch places it on the Y left by the layers. A single layer is
  // drawn as the lower half-space only.
  if (n > 1) halfspace(layers[static_cast<std::size_t>(n - 1)], false);
}

void register_stack_view_types() {
  // The registered name equals the type_spec set in the constructor; change both together.
  object_types().add(view_element_family, "Layer stack view", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<layer_stack_view>();
  });
}
