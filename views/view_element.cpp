/*
 * Implements what all page elements share: a rectangle in page units, hit testing and dragging
 * with the mouse, formulas that move the rectangle, grid snapping, and loading and storing. Mouse
 * positions are turned into page units by the two global pixel factors, which must be above zero
 * before an element can be hit. Formula texts are parsed into trees by update_formulas, and
 * apply_formulas then evaluates the trees into the rectangle. Nearly all conversions to whole
 * units pass through round_to_int.
 */
#include "views/view_element.h"

#include <cmath>
#include <limits>

#include "core/drawing_surface.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"

// Pixels per page unit, shared by all elements. They start at zero, which hit testing takes as not
// yet set.
float pixel_factor_x = 0.0f;
float pixel_factor_y = 0.0f;

// Gives nullptr both for no boss and for a boss that is no engine, so callers test the result.
view_engine* view_engine_of(vexor_object* boss) { return dynamic_cast<view_engine*>(boss); }

// 2.5 gives 2, 3.5 gives 4, 1e12 gives 2147483647 and NaN gives 0. The limits are tested before
// the cast, because casting a double outside the range is undefined.
std::int32_t round_to_int(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  const double r = std::nearbyint(value);  // the default mode: halves to even
  if (r <= lo) return std::numeric_limits<std::int32_t>::min();
  if (r >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// Looks at the length first and refuses a record that cannot fit in the rest of the stream, before
// the string loader relies on it. In the older block format a count of 254 needs 256 bytes, and a
// count of 300 needs 512.
std::string read_record_text(object_stream& stream, const char* what) {
  if (stream.remaining() < 4) throw stream_error(std::string("Unexpected end of stream in ") + what);
  const std::size_t before = stream.position();
  const std::int32_t count = stream.read_i32();
  // Goes back to the count, since load_string_from_stream reads it again itself.
  stream.seek(before);
  if (count < 0) throw stream_error(std::string("Negative text length in ") + what);
  // Above 3.18 the count is in bytes; below it counts characters held in
  // blocks of 256 bytes, 255 characters each.
  const std::size_t needed = generation_above(file_object_version, stream_string_utf16_gate)
                                 ? static_cast<std::size_t>(count)
                                 : (static_cast<std::size_t>(count) / 255 + 1) * 256;
  // After the seek the remaining bytes include the four of the count. The first check guarantees
  // at least four, so the subtraction cannot wrap.
  if (needed > stream.remaining() - 4) throw stream_error(std::string("Stream too short for ") + what);
  return load_string_from_stream(stream);
}

std::string shortest_number_text(double value) { return general_number_text(value, 15); }

void draw_canvas_rectangle_floats(drawing_surface& canvas, float x, float y, float w, float h) {
  const int xi = round_to_int(x), yi = round_to_int(y), wi = round_to_int(w), hi = round_to_int(h);
  if (wi != 0 && hi != 0)
    canvas.rectangle(xi, yi, xi + wi, yi + hi);
  else if (hi == 0 && wi != 0)
    canvas.draw_line(xi, yi, xi + wi, yi);
  else if (wi == 0 && hi != 0)
    canvas.draw_line(xi, yi, xi, yi + hi);
  else
    canvas.draw_line(xi, yi, xi + 1, yi);  // the end point is left out: one pixel
}

// ---------------------------------------------------------------------------

generic_view::generic_view() : vexor_object("Dummy name") {
  type_spec = "Generic view";
  // Coordinates are hundredths of a percent of the page, so a new element starts at 10 percent and
  // is 20 percent wide and high.
  left = 1000;
  top = 1000;
  width = 2000;
  height = 2000;
  color_in_list = colour_button_face;
  required_object_generation = 1.0f;
  // During construction a virtual call does not reach a derived class's override, so a derived
  // type that needs its own translation must call it itself.
  translate();
}

generic_view::~generic_view() = default;

std::string generic_view::type_name() const {
  const std::size_t zero = type_spec.find('\0');
  return zero == std::string::npos ? type_spec : type_spec.substr(0, zero);
}

// Reads in exactly the order store_config writes, under the same generation gates. Changing one
// without the other shifts every later field. file_object_version must already hold the generation
// of the stream.
void generic_view::load_config(object_stream& stream) {
  const float g = file_object_version;
  name = read_record_text(stream, "view element name");
  translate();
  // The rectangle is stored top first, but the formulas further down are stored left first.
  top = stream.read_i32();
  left = stream.read_i32();
  width = stream.read_i32();
  height = stream.read_i32();
  if (generation_from(g, gate_view_color_in_list)) color_in_list = stream.read_u32();
  if (generation_from(g, gate_view_formulas)) {
    left_formula = read_record_text(stream, "view element formula");
    top_formula = read_record_text(stream, "view element formula");
    width_formula = read_record_text(stream, "view element formula");
    height_formula = read_record_text(stream, "view element formula");
    update_formulas();
  } else {
    equation::delete_function(left_func);
    equation::delete_function(top_func);
    equation::delete_function(width_func);
    equation::delete_function(height_func);
  }
  if (generation_from(g, gate_view_comment))
    comment = read_record_text(stream, "view element comment");
  else
    comment.clear();
  // A stream from before this field leaves the flag as it was, while comment and visible are reset
  // to defaults.
  if (generation_from(g, gate_view_position_fixed)) position_fixed = stream.read_bool();
  if (generation_from(g, gate_view_visible))
    visible = stream.read_bool();
  else
    visible = true;
}

void generic_view::store_config(object_stream& stream) {
  const float g = program_object_version;
  // The warning does not stop the saving; the element is still written in the program's
  // generation.
  if (g < required_object_generation) {
    show_error_message("Warning! Unsafe file created.\n\r" + name + " requires at least object generation " +
                       trim(single_to_string(required_object_generation, 10, 5)) + " for proper file saving.");
  }
  save_string_to_stream(name, stream);
  stream.write_i32(top);
  stream.write_i32(left);
  stream.write_i32(width);
  stream.write_i32(height);
  if (generation_from(g, gate_view_color_in_list)) stream.write_u32(color_in_list);
  if (generation_from(g, gate_view_formulas)) {
    save_string_to_stream(left_formula, stream);
    save_string_to_stream(top_formula, stream);
    save_string_to_stream(width_formula, stream);
    save_string_to_stream(height_formula, stream);
  }
  if (generation_from(g, gate_view_comment)) save_string_to_stream(comment, stream);
  if (generation_from(g, gate_view_position_fixed)) stream.write_bool(position_fixed);
  if (generation_from(g, gate_view_visible)) stream.write_bool(visible);
}

// Takes the column numbers of column_name: 1 is the name, 2 to 5 the rectangle. Returns false for
// other columns and for text that is no number, with nothing changed. "12.5" in column 2 sets left
// to 1250, which column_name shows as 12.5 again.
bool generic_view::accept_value(int column, const std::string& text) {
  if (column == 1) {
    name = text;
    translate();
    return true;
  }
  if (column < 2 || column > 5) return false;
  double value = 0.0;
  if (!double_from_string(text, value)) return false;
  const std::int32_t units = round_to_int(value * 100.0);
  switch (column) {
    case 2: left = units; break;
    case 3: top = units; break;
    case 4: width = units; break;
    default: height = units; break;
  }
  return true;
}

void generic_view::edit() { translate(); }

void generic_view::draw(drawing_surface& canvas) {
  if (visible) canvas.rectangle(left, top, left + width, top + height);
}

std::string generic_view::column_name(int column) {
  switch (column) {
    case 1: return name;
    case 2: return shortest_number_text(left / 100.0);
    case 3: return shortest_number_text(top / 100.0);
    case 4: return shortest_number_text(width / 100.0);
    case 5: return shortest_number_text(height / 100.0);
    case 7: return type_name();
    default: return {};
  }
}

bool generic_view::selected(int x, int y) {
  if (!(pixel_factor_x > 0.0f) || !(pixel_factor_y > 0.0f)) return false;
  const double X = x / static_cast<double>(pixel_factor_x);
  const double Y = y / static_cast<double>(pixel_factor_y);
  // The edges themselves do not count as hits. The sum is formed in double, so a large left plus
  // width cannot overflow.
  return left < X && X < static_cast<double>(left) + width && top < Y && Y < static_cast<double>(top) + height;
}

// Splits the rectangle along its diagonals: 1 left, 2 top, 3 right, 4 bottom, 0 outside. For an
// element at 1000, 1000 of size 2000, the page point 1200, 1900 has dx = -800 and dy = -100, which
// gives 1. Ties between the two go to left or right.
int generic_view::sector(int x, int y) {
  if (!(pixel_factor_x > 0.0f) || !(pixel_factor_y > 0.0f) || !selected(x, y)) return 0;
  const float dx = static_cast<float>(x / static_cast<double>(pixel_factor_x) - (left + 0.5 * width));
  const float dy = static_cast<float>(y / static_cast<double>(pixel_factor_y) - (top + 0.5 * height));
  if (std::fabs(dy) > std::fabs(dx)) return dy <= 0.0f ? 2 : 4;
  return dx < 0.0f ? 1 : 3;
}

void generic_view::shift_action(int x0, int y0, int x1, int y1, bool resize) {
  if (position_fixed) return;
  const std::int32_t DX = round_to_int((x1 - x0) / static_cast<double>(pixel_factor_x));
  const std::int32_t DY = round_to_int((y1 - y0) / static_cast<double>(pixel_factor_y));
  // The zone comes from where the drag began, and 0 moves the whole element.
  const int zone = resize ? sector(x0, y0) : 0;
  switch (zone) {
    case 1:
      // Left and width change in opposite directions so the right edge stays put: 1000 and 2000
      // dragged by 300 become 1300 and 1700, still ending at 3000. Zone 2 does the same with the
      // bottom edge.
      left += DX;
      width -= DX;
      break;
    case 2:
      top += DY;
      height -= DY;
      break;
    case 3: width += DX; break;
    case 4: height += DY; break;
    default:
      left += DX;
      top += DY;
      break;
  }
}

void generic_view::size_action(int /*x*/, int y0, int y1) {
  if (position_fixed) return;
  // Each pixel of vertical drag is one percent: 50 pixels down give 1.5, 20 up give 0.8. Left and
  // top stay, so the element grows from its top-left corner.
  float f = static_cast<float>((y1 - y0 + 100) * 0.01);
  if (f < 0.1f) f = 0.01f;
  width = round_to_int(static_cast<double>(width) * f);
  height = round_to_int(static_cast<double>(height) * f);
}

void generic_view::process_automation_step(double /*time*/, int /*automation_time*/, int /*automation_step*/) {
  apply_formulas();
}

// Each old tree is dropped first, so an emptied formula leaves no tree and its coordinate stays
// where it is.
void generic_view::update_formulas() {
  const auto parse = [](const std::string& text, equation::formula_ptr& tree) {
    equation::delete_function(tree);
    if (!text.empty()) tree = equation::FunktionsAnalyse(text);
  };
  parse(left_formula, left_func);
  parse(top_formula, top_func);
  parse(width_formula, width_func);
  parse(height_formula, height_func);
}

void generic_view::update_position() {
  update_formulas();
  apply_formulas();
}

void generic_view::apply_formulas() {
  // A formula gives a percentage of the page. A failed evaluation (its value
  // is an error value) leaves the coordinate where it is.
  const auto apply = [](const equation::formula_ptr& tree, std::int32_t& field) {
    if (!tree) return;
    const equation::formula_result r = equation::FunktionsBerechnung(tree.get(), 0, 0, 0, 0, 0);
    // A result of 25 sets the field to 2500.
    if (r.ok() && std::isfinite(r.value)) field = round_to_int(r.value * 100.0);
  };
  apply(left_func, left);
  apply(top_func, top);
  apply(width_func, width);
  apply(height_func, height);
}

// Snaps both edges and derives the size from them. With cells of 1000 from 0, left 1400 and width
// 1300 have edges at 1400 and 2700, which move to 1000 and 3000, so the width becomes 2000.
void generic_view::snap_to_grid(generic_view& grid) {
  if (position_fixed) return;
  const auto* raster = dynamic_cast<const grid_element_role*>(&grid);
  if (!raster || raster->sectors_x() <= 0 || raster->sectors_y() <= 0) return;
  const float cx = static_cast<float>(grid.width) / static_cast<float>(raster->sectors_x());
  const float cy = static_cast<float>(grid.height) / static_cast<float>(raster->sectors_y());
  if (!(cx != 0.0f) || !(cy != 0.0f)) return;
  // Distance v from the grid's edge moved to the nearest multiple of the cell.
  const auto snapped = [](std::int64_t v, float c) {
    const double n = std::nearbyint(static_cast<double>(v) / c);
    return round_to_int(n * c);
  };
  const std::int32_t L = snapped(static_cast<std::int64_t>(left) - grid.left, cx) + grid.left;
  const std::int32_t T = snapped(static_cast<std::int64_t>(top) - grid.top, cy) + grid.top;
  width = snapped(static_cast<std::int64_t>(left) + width - grid.left, cx) + grid.left - L;
  // Both edges can land on the same grid line, as 1100 and 1400 do on 1000; the element then gets
  // one cell instead of vanishing.
  if (width == 0) width = round_to_int(cx);
  // Assigned after the width, whose calculation needs the old left; top waits for the height in
  // the same way.
  left = L;
  height = snapped(static_cast<std::int64_t>(top) + height - grid.top, cy) + grid.top - T;
  if (height == 0) height = round_to_int(cy);
  top = T;
}
