/*
 * Draws one quantity of the owner's integral quantity list on a page, as text, colour swatches,
 * chromaticity chart, graph or cylinder, and lets the user choose among these. The class of the
 * quantity and the number in mode together select the drawing: draw tries the special graphs first
 * and falls back to default_drawing for plain name and value texts. Configurations hold the
 * quantity's place in the list, not the quantity, so after loading update_int_quant_pointers has
 * to run once the list is filled. The graph paths hand their geometry to the plot engine through
 * the shared drawing_state, which must be set before a curve is plotted.
 */
#include "views/int_quant_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/model_object.h"
#include "core/object_stream.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "integral_quantities/chromaticity_chart.h"
#include "integral_quantities/color.h"
#include "integral_quantities/color_conversions.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_stack.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/integral_quantities.h"
#include "integral_quantities/virtual_tower.h"
#include "views/view_drawing.h"

namespace {

constexpr const char* no_designer = "Error: Pallax Designer not found as owner of this list!";

// Selects the option list, the colour question and the drawing path. A new kind needs its branch
// in mode_options, edit and handle_objects_with_special_graphs.
enum class quantity_kind { colour_view, tower, dominant_wavelength, sound_insulation, colour_variation, other };

// The first matching cast wins, so a class derived from one of these counts as its base. A null
// quantity fails each cast and ends as other, which lets mode_options and edit run without a bound
// quantity.
quantity_kind kind_of(const integral_quantity* q) {
  if (dynamic_cast<const color_view*>(q)) return quantity_kind::colour_view;
  if (dynamic_cast<const tvirtual_tower_object*>(q)) return quantity_kind::tower;
  if (dynamic_cast<const dominant_wavelength*>(q)) return quantity_kind::dominant_wavelength;
  if (dynamic_cast<const sound_insulation*>(q)) return quantity_kind::sound_insulation;
  if (dynamic_cast<const color_variation*>(q)) return quantity_kind::colour_variation;
  return quantity_kind::other;
}

// Texts of the value layouts.
constexpr const char* opt_name_value = "Quantity name, value (to the right of width)";
constexpr const char* opt_name_value_target = "Quantity name, value and target value (to the right of width";
constexpr const char* opt_name_value_right = "Quantity name, value (right bound at width)";
constexpr const char* opt_name_value_target_right = "Quantity name, value and target value (right bound at width";
constexpr const char* opt_value_only = "Value only";
constexpr const char* opt_name_only = "Name only";

// Number texts of the colour drawings: width 7, 2 decimals, trimmed.
std::string number_text(float v) { return trim(single_to_string(v, 7, 2)); }

// Keeps the low byte of each channel, so 300 becomes 44; convert_star_to_rgb below limits its
// channels to 0..255 instead.
colorref swatch(int r, int g, int b) { return make_rgb(r & 0xFF, g & 0xFF, b & 0xFF); }

}  // namespace

// Inverts the CIELAB formulas: the three f values come from L*, a* and b*, and their cubes scale
// the white point. L* = 100 with a* = b* = 0 gives f = 1 three times and so the white point
// itself; L* = 50 gives fy = 66/116 = 0.569 and Y = 0.184 of white.
colorref convert_star_to_rgb(float l_star, float a_star, float b_star, int illuminant, int observer) {
  const float fy = (l_star + 16.0f) / 116.0f;
  const float fx = a_star / 500.0f + fy;
  const float fz = fy - b_star / 200.0f;
  color_factors& c = ensure_color_factors();
  // The observer indexes a two-element array, so anything outside 0..1 is pulled to the nearer
  // end.
  const int obs = std::clamp(observer, 0, 1);
  // An illuminant outside the table yields 0 as white value, which makes that component 0 instead
  // of reading past the end.
  const auto white = [&](const std::vector<std::array<float, 2>>& t) {
    return illuminant >= 0 && illuminant < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(illuminant)][obs]
                                                                      : 0.0f;
  };
  const float X = white(c.xn) * fx * fx * fx;
  const float Y = white(c.yn) * fy * fy * fy;
  const float Z = white(c.zn) * fz * fz * fz;
  // Lab values can describe colours outside the RGB range; their channels are cut to the nearest
  // end so that they do not spill into a neighbouring channel.
  const auto channel = [](int v) { return std::clamp(v, 0, 255); };
  return make_rgb(channel(sR_from_XYZ(X, Y, Z, obs)), channel(sG_from_XYZ(X, Y, Z, obs)),
                  channel(sB_from_XYZ(X, Y, Z, obs)));
}

// The same type text is used in register_int_quant_view_type at the end; keep the two alike.
int_quant_view::int_quant_view() {
  type_spec = "Integral quantity view";
  name = "Dummy name";
  left = 100;
  top = 100;
  width = 4000;
  height = 400;
}

// The mode numbers are written to configurations and tested in the drawing switches, so
// renumbering changes what stored views show. They have a meaning only together with the kind: 2
// is a table of L*, a*, b* for a colour view, a result string for sound insulation and a graph for
// a colour variation. The order is that of the menu, not of the numbers, and the position in the
// list must not be used as mode.
std::vector<int_quant_view::mode_option> int_quant_view::mode_options(const integral_quantity* q) {
  switch (kind_of(q)) {
    case quantity_kind::colour_view:
      return {{0, "Rectangles in original and brightended color"},
              {1, "Rectangle in original color"},
              {2, "L*, a*, b* values on white rectangle as background"},
              {20, "Y, L*, a*, b* values on white rectangle as background"},
              {3, "L*, a*, b* values, no background"},
              {30, "Y, L*, a*, b* values, no background"},
              {4, "Color impression as text"},
              {14, "Color impression as German text"},
              {5, "Rectangle in brightened color"},
              {6, "Color as dot in x-y-plane"},
              {7, "Color as dot in u'-y'-plane"}};
    // A tower has one drawing, so there is nothing to choose and edit skips the question.
    case quantity_kind::tower:
      return {};
    case quantity_kind::dominant_wavelength:
      return {{0, opt_name_value},        {10, opt_name_value_target},
              {1, opt_name_value_right},  {11, opt_name_value_target_right},
              {3, "Show graph of point in x-y-plane"},
              {12, opt_value_only},       {13, opt_name_only}};
    case quantity_kind::sound_insulation:
      return {{0, opt_name_value},
              {1, opt_name_value_right},
              {2, "Quantity name, result string (to the right of width)"},
              {3, "Quantity name, result string (right bound at width)"},
              {12, opt_value_only},
              {13, opt_name_only}};
    case quantity_kind::colour_variation:
      return {{0, opt_name_value},
              {10, opt_name_value_target},
              {1, opt_name_value_right},
              {11, opt_name_value_target_right},
              {2, "Color coordinates vs. angle"},
              {7, "Colored rectangle vs. angle"},
              {8, "Colored coordinates vs. angle with color background"},
              {9, "Draw 3D cylinder"},
              {3, "Angle variation of color in a*-b* plane"},
              {12, opt_value_only},
              {13, opt_name_only}};
    case quantity_kind::other:
      break;
  }
  return {{0, opt_name_value},       {10, opt_name_value_target}, {1, opt_name_value_right},
          {11, opt_name_value_target_right}, {12, opt_value_only}, {13, opt_name_only}};
}

// ----- persistence and binding -----

void int_quant_view::load_config(object_stream& stream) {
  // Reads in the order in which store_config writes. The version of the file decides which fields
  // are present: without the colour gate the_color keeps the value it had, without the mode gate
  // the view gets mode 0. The index is merely stored here; update_int_quant_pointers turns it into
  // a pointer.
  generic_view::load_config(stream);
  const float g = file_object_version;
  list_index = stream.read_i32();
  if (generation_above(g, gate_int_quant_view_color)) the_color = stream.read_u32();
  mode = generation_above(g, gate_int_quant_view_mode) ? stream.read_i32() : 0;
}

void int_quant_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  const float g = program_object_version;
  // The list may have been reordered or shortened since the index was last set, so it is looked up
  // again right before writing. A quantity that is no longer in the list is stored as -1.
  update_list_index();
  stream.write_i32(list_index);
  if (generation_above(g, gate_int_quant_view_color)) stream.write_u32(the_color);
  if (generation_above(g, gate_int_quant_view_mode)) stream.write_i32(mode);
}

void int_quant_view::update_list_index() {
  list_index = -1;
  view_engine* e = engine();
  Tint_quant_list* list = e ? e->integral_quantity_list() : nullptr;
  if (!list) {
    show_error_message(no_designer);
    return;
  }
  // The search goes by address and runs to the end, so for a quantity listed twice the last place
  // is kept.
  for (int i = 0; i < list->item_count(); ++i)
    if (list->item(i) == the_quantity) list_index = i;
}

// The pointer is cleared first, so a missing list leaves the view unbound, and draw then paints
// nothing.
void int_quant_view::update_int_quant_pointers() {
  the_quantity = nullptr;
  view_engine* e = engine();
  Tint_quant_list* list = e ? e->integral_quantity_list() : nullptr;
  if (!list) {
    message_board_message(no_designer);
    return;
  }
  // An index outside the list (-1 for a quantity that had left it) binds nothing.
  if (list_index >= 0 && list_index < list->item_count()) the_quantity = list->item(list_index);
}

// Sets pointer and index together. A quantity that is not in the owner's list is still shown, but
// its index is -1 and the binding does not survive storing and loading.
void int_quant_view::take_quantity(integral_quantity* quantity) {
  the_quantity = quantity;
  update_list_index();
}

std::string int_quant_view::column_name(int column) {
  if (column == 1) {
    if (!the_quantity) return "No reference";
    return the_quantity->nickname.empty() ? the_quantity->full_name() : the_quantity->nickname;
  }
  if (column == 6) return "Integral quantity";
  return generic_view::column_name(column);
}

// The view holds a plain reference to the quantity, so it objects to the deletion of exactly that
// object, compared by address; an equal copy may go.
bool int_quant_view::quantity_delete_ok(const integral_quantity& quantity) {
  if (&quantity != the_quantity) return true;
  show_error_message("Object used in view - delete operation not allowed!");
  return false;
}

// With no quantity bound both casts give null and the answer is false.
bool int_quant_view::shows_first_pane_temperature() const {
  return dynamic_cast<const first_pane_temperature*>(the_quantity) ||
         dynamic_cast<const pane_1_temperature_ISO52022_3*>(the_quantity);
}

// ----- editing -----

namespace {
// The chooser lives in a function-local static, which is built at first use, so
// set_view_mode_chooser may be called before this file's own globals would have been set up.
view_mode_chooser& mode_chooser() {
  static view_mode_chooser chooser;
  return chooser;
}
}  // namespace

void set_view_mode_chooser(view_mode_chooser chooser) { mode_chooser() = std::move(chooser); }

void int_quant_view::edit() {
  const quantity_kind kind = kind_of(the_quantity);
  // 1. The display mode.
  if (kind != quantity_kind::tower) {
    const auto options = mode_options(the_quantity);
    std::vector<std::string> texts;
    std::vector<int> modes;
    // Stays -1 when the present mode is not among the options, for instance after the view was
    // bound to another kind of quantity; the plain list then starts at its first entry.
    int current = -1;
    for (std::size_t i = 0; i < options.size(); ++i) {
      texts.emplace_back(options[i].text);
      modes.push_back(options[i].mode);
      if (current < 0 && options[i].mode == mode) current = static_cast<int>(i);
    }
    const std::string caption = "View of integral quantity", description = "Select display mode from the options below:";
    // The two ways answer differently: the installed chooser returns a mode number, the service a
    // position in the list. For a colour view position 3 is mode 20, while mode 3 sits at position
    // 4, hence the lookup in the second branch. If the user cancels, the mode stays as it was.
    if (mode_chooser() && user_interaction_service().interactive()) {
      if (auto chosen = mode_chooser()(caption, description, texts, modes, mode)) mode = *chosen;
    } else if (auto chosen = user_interaction_service().choose(caption, description, texts, std::max(current, 0))) {
      mode = options[static_cast<std::size_t>(*chosen)].mode;
    }
  }
  // 2. The text colour, where the mode writes texts in it.
  bool ask_colour = false;
  // Runs after the mode question because the mode just chosen decides whether the colour is asked
  // for.
  switch (kind) {
    case quantity_kind::sound_insulation:
    case quantity_kind::other:
      ask_colour = true;
      break;
    case quantity_kind::colour_view:
      ask_colour = mode == 2 || mode == 20 || mode == 3 || mode == 30 || mode == 4 || mode == 14;
      break;
    case quantity_kind::colour_variation:
      ask_colour = mode != 2 && mode != 3;
      break;
    case quantity_kind::tower:
    case quantity_kind::dominant_wavelength:
      break;
  }
  if (ask_colour)
    if (auto c = user_interaction_service().choose_color("Text color", the_color)) the_color = *c;
}

void int_quant_view::export_action() {
  // For other kinds, and with no quantity bound, the cast gives null and the action does nothing.
  if (auto* v = dynamic_cast<color_variation*>(the_quantity)) v->export_data_to_workbook();
}

// ----- texts -----

std::string int_quant_view::name_text() const {
  if (!the_quantity) return {};
  return translated_text(the_quantity->nickname.empty() ? the_quantity->full_name() : the_quantity->nickname);
}

// The dashes stand in for a missing quantity as well as for a result that is not valid, so the
// layouts can place the text without checking.
std::string int_quant_view::value_text() const {
  if (!the_quantity || !the_quantity->valid_result) return "---";
  return the_quantity->value_string();
}

// Depends on the validity of the computed result, like value_text, so value and target turn to
// dashes together.
std::string int_quant_view::target_text() const {
  if (!the_quantity || !the_quantity->valid_result) return "---";
  return "(" + trim(the_quantity->target_value_string()) + ")";
}

// ----- drawing -----

void int_quant_view::draw(drawing_surface& canvas) {
  if (!visible || loading_configuration || !the_quantity) return;
  drawing_state& d = drawing();
  // The graph paths put their own page size into the shared drawing_state. It is put back after
  // either path, otherwise whatever is drawn next would work with the size of this graph.
  const float saved_width = d.pagewidth, saved_height = d.pageheight;
  if (!handle_objects_with_special_graphs(canvas)) default_drawing(canvas);
  d.pagewidth = saved_width;
  d.pageheight = saved_height;
}

void int_quant_view::default_drawing(drawing_surface& canvas) {
  transparent_brush_scope brush(canvas);
  set_page_font(canvas, page_py(height), the_color);
  const int x = page_px(left), y = page_py(top);
  // Places text so that it ends at the given page position: the measured pixel width is taken off
  // after the conversion to pixels, so the font must already be set.
  const auto right_bound = [&](double at, const std::string& text) {
    text_top_left(canvas, page_px(at) - canvas.text_extent(text).width, y, text);
  };
  switch (mode) {
    case 0:
      text_top_left(canvas, x, y, name_text());
      text_top_left(canvas, page_px(static_cast<double>(left) + width), y, value_text());
      break;
    case 1:
      text_top_left(canvas, x, y, name_text());
      right_bound(static_cast<double>(left) + width, value_text());
      break;
    // Here the columns start at left + width and left + 2 * width, in mode 11 they end at left +
    // width and left + 1.5 * width. With left 100 and width 4000 that is a start at 4100 and 8100
    // against an end at 4100 and 6100.
    case 10:
      text_top_left(canvas, x, y, name_text());
      text_top_left(canvas, page_px(static_cast<double>(left) + width), y, value_text());
      text_top_left(canvas, page_px(static_cast<double>(left) + 2.0 * width), y, target_text());
      break;
    case 11:
      text_top_left(canvas, x, y, name_text());
      right_bound(static_cast<double>(left) + width, value_text());
      right_bound(static_cast<double>(left) + 1.5 * width, target_text());
      break;
    case 12:
      text_top_left(canvas, x, y, value_text());
      break;
    case 13:
      text_top_left(canvas, x, y, name_text());
      break;
    default:
      break;
  }
}

void int_quant_view::draw_sound_insulation(drawing_surface& canvas) {
  const auto& q = static_cast<const sound_insulation&>(*the_quantity);
  transparent_brush_scope brush(canvas);
  set_page_font(canvas, page_py(height), the_color);
  const int x = page_px(left), y = page_py(top), right = page_px(static_cast<double>(left) + width);
  switch (mode) {
    case 0:
      text_top_left(canvas, x, y, name_text());
      text_top_left(canvas, right, y, value_text());
      break;
    case 1:
      text_top_left(canvas, x, y, name_text());
      text_top_left(canvas, right - canvas.text_extent(value_text()).width, y, value_text());
      break;
    case 2:
      text_top_left(canvas, x, y, name_text());
      text_top_left(canvas, right, y, q.result_string);
      break;
    case 3:
      text_top_left(canvas, x, y, name_text());
      text_top_left(canvas, right - canvas.text_extent(q.result_string).width, y, q.result_string);
      break;
    // Value only means the result string for this kind, whereas default_drawing prints value_text
    // in mode 12.
    case 12:
      text_top_left(canvas, x, y, q.result_string);
      break;
    case 13:
      text_top_left(canvas, x, y, name_text());
      break;
    default:
      break;
  }
}

// Answers true when the view is dealt with, even if nothing was painted, and false to let
// default_drawing write the texts. The static casts here and in the functions it calls rely on
// kind_of having just identified the class.
bool int_quant_view::handle_objects_with_special_graphs(drawing_surface& canvas) {
  switch (kind_of(the_quantity)) {
    case quantity_kind::colour_view:
      draw_color_view_object(canvas);
      return true;
    case quantity_kind::tower: {
      auto& tower = static_cast<tvirtual_tower_object&>(*the_quantity);
      const int l = page_px(left), t = page_py(top);
      const int r = page_px(static_cast<double>(left) + width), b = page_py(static_cast<double>(top) + height);
      // The corners go in as left, bottom, right, top, so the bottom edge comes before the top
      // one.
      if (auto error = tower.the_tower.lets_plot(canvas, l, b, r, t)) message_board_message(*error);
      return true;
    }
    case quantity_kind::dominant_wavelength:
      if (mode != 3) return false;
      draw_dominant_wavelength_graph(canvas);
      return true;
    case quantity_kind::sound_insulation:
      draw_sound_insulation(canvas);
      return true;
    case quantity_kind::colour_variation: {
      auto& v = static_cast<color_variation&>(*the_quantity);
      // An angle_variation has its own form of the mode 2 graph and takes mode 3 without drawing.
      // Its modes 7, 8 and 9 go on to the common branch below, and the text modes return false.
      if (dynamic_cast<angle_variation*>(&v)) {
        if (mode == 2) draw_color_variation(canvas, v, true);
        if (mode == 2 || mode == 3) return true;
      }
      if (mode == 2 || mode == 3 || mode == 7 || mode == 8 || mode == 9) {
        draw_color_variation(canvas, v, false);
        return true;
      }
      return false;
    }
    case quantity_kind::other:
      break;
  }
  return false;
}

void int_quant_view::draw_color_view_object(drawing_surface& canvas) {
  const auto& q = static_cast<const color_view&>(*the_quantity);
  const double l = left, t = top, w = width, h = height;
  const auto px = [](double v) { return page_px(v); };
  const auto py = [](double v) { return page_py(v); };
  const colorref normal = swatch(q.r_normal, q.g_normal, q.b_normal);
  const colorref bright = swatch(q.r_bright, q.g_bright, q.b_bright);
  const int hp = py(h);
  // Text size is a fraction of the view's height, so a larger divisor means smaller text: at 220
  // pixels, 11 gives 20 and 5 gives 44.
  const auto font = [&](double divisor) { set_page_font(canvas, round_to_int(hp / divisor), the_color); };
  const auto centred = [&](double x, double y, const std::string& text) {
    text_top_left(canvas, px(x) - canvas.text_extent(text).width / 2, py(y), text);
  };
  switch (mode) {
    case 1:
    case 5: {
      const colorref c = mode == 1 ? normal : bright;
      set_pen_and_brush(canvas, c, c, 1);
      canvas.rectangle(px(l), py(t), px(l + w), py(t + h));
      break;
    }
    case 0: {
      set_pen_and_brush(canvas, make_rgb(0, 0, 0), make_rgb(255, 255, 255), 1);
      canvas.rectangle(px(l), py(t), px(l + w), py(t + h));
      transparent_brush_scope clear(canvas);
      font(11);
      centred(l + 0.5 * w, t + 0.02 * h, translated_text(q.spec));
      font(15);
      text_top_left(canvas, px(l + 0.02 * w), py(t + 0.06 * h), "Original");
      const std::string fixed = "Fixed L*:" + number_text(q.l2_star);
      text_top_left(canvas, px(l + 0.98 * w) - canvas.text_extent(fixed).width, py(t + 0.06 * h), fixed);
      font(13);
      text_top_left(canvas, px(l + 0.03 * w), py(t + 0.88 * h),
                    " L*:" + number_text(q.l_star) + "  a*:" + number_text(q.a_star) + "  b*:" +
                        number_text(q.b_star));
      // The two swatches cover 2 to 48 and 52 to 98 percent of the width, which leaves 4 percent
      // between them; both lie between the captions above and the L*, a*, b* line at 88 percent.
      set_pen_and_brush(canvas, make_rgb(0, 0, 0), normal, 1);
      canvas.rectangle(px(l + 0.02 * w), py(t + 0.12 * h), px(l + 0.48 * w), py(t + 0.85 * h));
      set_pen_and_brush(canvas, make_rgb(0, 0, 0), bright, 1);
      canvas.rectangle(px(l + 0.52 * w), py(t + 0.12 * h), px(l + 0.98 * w), py(t + 0.85 * h));
      break;
    }
    case 2:
    case 20:
    case 3:
    case 30: {
      const bool with_y = mode == 20 || mode == 30;
      set_pen_and_brush(canvas, make_rgb(0, 0, 0), make_rgb(255, 255, 255), 1);
      if (mode == 2 || mode == 20) canvas.rectangle(px(l), py(t), px(l + w), py(t + h));
      transparent_brush_scope clear(canvas);
      // Four rows need the smaller font. Taking the font size as line height, the last row at 0.83
      // ends at 0.83 + 1/7 = 0.97 of the height; with a fifth it would end at 1.03, below the
      // frame.
      font(with_y ? 7 : 5);
      centred(l + 0.5 * w, t + 0.05 * h, translated_text(q.nickname));
      struct row {
        const char* label;
        float value;
        double y;
      };
      std::vector<row> rows;
      if (with_y)
        rows = {{"Y:", q.Y, 0.23}, {"L*:", q.l_star, 0.43}, {"a*:", q.a_star, 0.63}, {"b*:", q.b_star, 0.83}};
      else
        rows = {{"L*:", q.l_star, 0.3}, {"a*:", q.a_star, 0.5}, {"b*:", q.b_star, 0.7}};
      for (const row& r : rows) {
        text_top_left(canvas, px(l + 0.1 * w), py(t + r.y * h), r.label);
        const std::string v = number_text(r.value);
        text_top_left(canvas, px(l + 0.9 * w) - canvas.text_extent(v).width, py(t + r.y * h), v);
      }
      break;
    }
    case 4:
    case 14: {
      transparent_brush_scope clear(canvas);
      font(5);
      // The German text is used as it comes, while the other one goes through the translation.
      std::string text = mode == 4 ? translated_text(color_impression(q.l_star, q.a_star, q.b_star))
                                   : color_impression_german(q.l_star, q.a_star, q.b_star);
      const text_size s = canvas.text_extent(text);
      // The position passed to text_out is the baseline, so the ascent is added to the top of the
      // centred box. With the centre at 200, height 40 and ascent 32 the box runs from 180 to 220
      // and the baseline is 212.
      canvas.text_out(px(l + 0.5 * w) - s.width / 2, py(t + 0.5 * h) - s.height / 2 + s.ascent, text);
      break;
    }
    case 6:
    case 7: {
      const int lp = px(l), tp = py(t), wp = px(l + w) - lp, hpix = py(t + h) - tp;
      int side = 0, x = lp, y = tp;
      // The chart is drawn in the largest square that fits, centred along the longer side: 300 by
      // 200 pixels give a side of 200, moved 50 to the right.
      if (wp > hpix) {
        side = hpix;
        x = lp + (wp - side) / 2;
      } else {
        side = wp;
        y = tp + (hpix - side) / 2;
      }
      set_pen_and_brush(canvas, make_rgb(255, 255, 255), make_rgb(255, 255, 255), 1);
      canvas.rectangle(x, y, x + side, y + side);
      chromaticity_chart chart;
      chart.full_chart = true;
      chart.grid_lines = true;
      chart.wavelength_values = true;
      if (mode == 6) {
        chart.sample = chromaticity_point{q.small_x, q.small_y};
      } else {
        chart.plane = chromaticity_plane::uv_1976;
        chart.sample = chromaticity_point{q.u, q.v};
      }
      draw_chromaticity_chart(canvas, x, y, side, side, chart);
      break;
    }
    default:
      break;
  }
}

void int_quant_view::draw_dominant_wavelength_graph(drawing_surface& canvas) {
  const auto& q = static_cast<const dominant_wavelength&>(*the_quantity);
  drawing_state& d = drawing();
  d.pagewidth = 297.0f;
  d.pageheight = 210.0f;
  d.current_dc = &canvas;
  d.measure_textextent_dc = &canvas;
  d.pixel_offset_x = page_px(left);
  // pixel_maxx and pixel_maxy hold the extent of the area, not its right and lower edge, as the
  // rectangle below shows by adding the offsets.
  d.pixel_maxx = page_px(width);
  d.pixel_offset_y = page_py(top);
  d.pixel_maxy = page_py(height);
  set_pen_and_brush(canvas, make_rgb(255, 255, 255), make_rgb(255, 255, 255), 1);
  canvas.rectangle(d.pixel_offset_x, d.pixel_offset_y, d.pixel_offset_x + d.pixel_maxx,
                   d.pixel_offset_y + d.pixel_maxy);
  chromaticity_chart chart;
  // Without a located wavelength the sample, white and locus points stay unset and the chart is
  // drawn without them.
  if (q.located) {
    chart.sample = chromaticity_point{q.sample_x, q.sample_y};
    chart.white = chromaticity_point{q.white_x, q.white_y};
    chart.locus_point = chromaticity_point{q.locus_point_x, q.locus_point_y};
  }
  draw_chromaticity_chart(canvas, d.pixel_offset_x, d.pixel_offset_y, d.pixel_maxx, d.pixel_maxy, chart);
}

// ----- colour variations -----

void int_quant_view::prepare_graph(drawing_surface& canvas, color_variation& q, bool mode_3_graph) {
  xy_plotparameter_object& p = mode_3_graph ? *q.plotpara_mode_3 : *q.plotpara;
  drawing_state& d = drawing();
  d.current_dc = &canvas;
  d.measure_textextent_dc = &canvas;
  d.pagewidth = p.reasonable_width();
  d.pageheight = p.reasonable_height();
  d.pixel_offset_x = page_px(left);
  d.pixel_maxx = page_px(width);
  d.pixel_offset_y = page_py(top);
  d.pixel_maxy = page_py(height);
  if (!d.skip_automatic_graphics_title_generation) p.title = "Angle variation: " + q.value_string();
}

void int_quant_view::draw_color_values_vs_angle(color_variation& q, bool angle_form) {
  xy_plotparameter_object& p = *q.plotpara;
  const int n = q.no_points;
  // Draws no more points than the field holds, and nothing for an empty one, so a missing list of
  // wanted values is simply left out. The x values are not passed; the angle range and the count
  // stand for them.
  const auto curve = [&](const std::vector<float>& values) {
    const int count = std::min(n, static_cast<int>(values.size()));
    if (count < 1) return;
    bare_plot({}, std::span<const float>(values.data(), static_cast<std::size_t>(count)), true, q.angle_min,
              q.angle_max, count, p);
  };
  // The computed curve is drawn with the current frame mode and line mode, the wanted one in the
  // same pen with line mode 3. From then on frame_mode is 0, so later curves join the existing
  // graph.
  const auto computed_and_wanted = [&](int pen, const std::vector<float>& computed, const std::vector<float>& wanted) {
    p.pen_data = static_cast<std::int16_t>(pen);
    curve(computed);
    p.frame_mode = 0;
    p.line_mode = 3;
    curve(wanted);
    p.line_mode = 1;
  };
  p.pen_data = static_cast<std::int16_t>(q.pen_lstar);
  // The parameters belong to the quantity and outlive this drawing, so the frame mode is kept here
  // and put back at the end; otherwise the next drawing would start with 0.
  const std::int16_t frame = p.frame_mode;
  if (angle_form) {
    computed_and_wanted(q.pen_lstar, q.l_star_field, q.l_star_wanted);
  } else {
    if (q.plot_l_star) computed_and_wanted(q.pen_lstar, q.l_star_field, q.l_star_wanted);
    if (q.plot_a_star) computed_and_wanted(q.pen_astar, q.a_star_field, q.a_star_wanted);
    if (q.plot_b_star) computed_and_wanted(q.pen_bstar, q.b_star_field, q.b_star_wanted);
  }
  // If no L*, a* or b* curve was drawn, frame_mode is still untouched here and the weight curve is
  // plotted with it.
  if (q.plot_weight) {
    p.pen_data = 3;
    curve(q.weight);
  }
  p.frame_mode = frame;
}

// Paints one rectangle per angle in the colour computed for it. Alone, they share the view's width
// evenly: 4000 wide with 10 points gives 400 each. Under a graph they follow its x axis, which
// needs two points because the angle step divides by n - 1.
void int_quant_view::draw_color_rectangles_vs_angle(drawing_surface& canvas, color_variation& q, bool under_graph) {
  const int n = std::min({q.no_points, static_cast<int>(q.l_star_field.size()), static_cast<int>(q.a_star_field.size()),
                          static_cast<int>(q.b_star_field.size())});
  if (n < 1 || (under_graph && n < 2)) return;
  const xy_plotparameter_object& p = *q.plotpara;
  drawing_state& d = drawing();
  // Set here as well as in prepare_graph because mode 8 paints these rectangles first, and the
  // axis offsets and lengths below are scaled by this page size.
  d.pagewidth = p.reasonable_width();
  d.pageheight = p.reasonable_height();
  double x0 = 0, rect_w = static_cast<double>(width) / n, bottom = static_cast<double>(top) + height,
         rect_h = height;
  if (under_graph) {
    const double step = (q.angle_max - q.angle_min) / (n - 1);
    const double range = p.x_axis->data_max - p.x_axis->data_min;
    if (range == 0.0 || d.pagewidth <= 0.0f || d.pageheight <= 0.0f) return;
    // One angle step on the graph's x axis, from the x axis up the y axis's length.
    rect_w = step * width * p.x_axis->len / (range * d.pagewidth);
    rect_h = static_cast<double>(height) * p.y_axis->len / d.pageheight;
    bottom = static_cast<double>(top) + height - static_cast<double>(height) * p.y_axis->offset / d.pageheight;
    // Each rectangle centred on its angle: the first starts half a step before angle_min.
    const double first = q.angle_min - 0.5 * step;
    // Example: angles 0 to 80 in 9 points, axis data 0 to 100, axis length 200 at offset 30, page
    // width 250, view width 4000. The step is 10, rect_w is 320, and the first rectangle starts at
    // 16 * (30 - 10) = 320. Its middle, 480, is 16 * 30, the place of angle 0 on the axis.
    x0 = static_cast<double>(width) / d.pagewidth *
         (p.x_axis->offset + (first - p.x_axis->data_min) / range * p.x_axis->len);
  }
  for (int i = 0; i < n; ++i) {
    const colorref c = convert_star_to_rgb(q.l_star_field[static_cast<std::size_t>(i)],
                                           q.a_star_field[static_cast<std::size_t>(i)],
                                           q.b_star_field[static_cast<std::size_t>(i)], q.illu, q.observation_angle);
    // Pen and brush have the same colour, so no outline separates neighbours. The right edge of
    // one rectangle and the left edge of the next come from the same expression, which keeps
    // rounding from opening a gap.
    set_pen_and_brush(canvas, c, c, 1);
    canvas.rectangle(page_px(left + x0 + i * rect_w), page_py(bottom - rect_h), page_px(left + x0 + (i + 1) * rect_w),
                     page_py(bottom));
  }
}

void int_quant_view::draw_cylinder(drawing_surface& canvas, color_variation& q) {
  const int n = std::min({q.no_points, static_cast<int>(q.l_star_field.size()), static_cast<int>(q.a_star_field.size()),
                          static_cast<int>(q.b_star_field.size())});
  if (n < 2) return;
  const double step = (q.angle_max - q.angle_min) / (n - 1);
  const double r = width / 2.0;
  // The cylinder is seen from about two thirds of the angle range. Angles 0 to 80 in 9 points give
  // step 10 and view 0 + 20 * 3 = 60, so c = 0.5 flattens the top circle to an ellipse half as
  // high as wide. The division n / 3 drops the remainder.
  const double view = q.angle_min + 2.0 * step * (n / 3);
  const double c = std::cos(view * M_PI / 180.0);
  const auto colour_of = [&](int i) {
    const auto k = static_cast<std::size_t>(i);
    return convert_star_to_rgb(q.l_star_field[k], q.a_star_field[k], q.b_star_field[k], q.illu, q.observation_angle);
  };
  const colorref top_colour = colour_of((2 * n) / 3);
  const int cx = page_px(left + r), cy = page_py(top + r * c);
  // The wall takes what the ellipse leaves of the height: width 4000, height 5000 and c = 0.5 give
  // an ellipse 2000 high and a wall of 3000, before scaling to pixels.
  const int depth = round_to_int((height - 2.0 * r * c) * pixel_factor_y);
  // dx and dy are pixel offsets from the centre of the top, with angle 0 pointing to the front and
  // 90 to the side. They use the bare scale factors since they are distances, not page positions.
  const auto dx = [&](double a) { return round_to_int(std::sin(a * M_PI / 180.0) * pixel_factor_x * r); };
  const auto dy = [&](double a) { return round_to_int(std::cos(a * M_PI / 180.0) * pixel_factor_y * r * c); };
  const auto fill = [&](colorref colour, std::vector<pixel_point> points) {
    set_pen_and_brush(canvas, colour, colour, 1);
    canvas.polygon(points);
  };
  for (int i = 0; i < n; ++i) {
    // Each piece reaches half a step to both sides of its angle, so neighbouring pieces meet
    // without a gap.
    const double a1 = q.angle_min + i * step - step / 2, a2 = a1 + step;
    const colorref side = colour_of(i);
    const int x1 = dx(a1), y1 = dy(a1), x2 = dx(a2), y2 = dy(a2);
    // One angle range is mirrored left to right and front to back: four wedges make up the top,
    // all in one colour. The wall is painted just for the two front pieces, where y1 and y2 are
    // added, as the rear is hidden.
    fill(top_colour, {{cx, cy}, {cx + x1, cy + y1}, {cx + x2, cy + y2}});
    fill(side, {{cx + x1, cy + y1}, {cx + x2, cy + y2}, {cx + x2, cy + y2 + depth}, {cx + x1, cy + y1 + depth}});
    fill(top_colour, {{cx, cy}, {cx + x1, cy - y1}, {cx + x2, cy - y2}});
    fill(top_colour, {{cx, cy}, {cx - x1, cy + y1}, {cx - x2, cy + y2}});
    fill(side, {{cx - x1, cy + y1}, {cx - x2, cy + y2}, {cx - x2, cy + y2 + depth}, {cx - x1, cy + y1 + depth}});
    fill(top_colour, {{cx, cy}, {cx - x1, cy - y1}, {cx - x2, cy - y2}});
  }
}

void int_quant_view::draw_color_variation(drawing_surface& canvas, color_variation& q, bool angle_form) {
  if (angle_form || mode == 2) {
    prepare_graph(canvas, q, false);
    draw_color_values_vs_angle(q, angle_form);
    return;
  }
  switch (mode) {
    case 3: {
      // The a* values serve as x and the b* values as y, so the angle range is passed as 0, 0 and
      // the count is the shorter of the two fields.
      prepare_graph(canvas, q, true);
      const int n = std::min({q.no_points, static_cast<int>(q.a_star_field.size()),
                              static_cast<int>(q.b_star_field.size())});
      if (n >= 1)
        bare_plot(std::span<const float>(q.a_star_field.data(), static_cast<std::size_t>(n)),
                  std::span<const float>(q.b_star_field.data(), static_cast<std::size_t>(n)), false, 0, 0, n,
                  *q.plotpara_mode_3);
      break;
    }
    case 7:
      draw_color_rectangles_vs_angle(canvas, q, false);
      break;
    case 8:
      // The coloured background comes first and the graph is plotted over it; in the reverse order
      // the filled rectangles would cover the curves.
      draw_color_rectangles_vs_angle(canvas, q, true);
      prepare_graph(canvas, q, false);
      draw_color_values_vs_angle(q, false);
      break;
    case 9:
      draw_cylinder(canvas, q);
      break;
    default:
      break;
  }
}

// The factory ignores the string it is given and returns a view with the constructor's default
// position and size; the quantity is bound later by take_quantity or update_int_quant_pointers.
void register_int_quant_view_type() {
  object_types().add(view_element_family, "Integral quantity view",
                     [](const std::string&) -> std::unique_ptr<vexor_object> { return std::make_unique<int_quant_view>(); });
}
