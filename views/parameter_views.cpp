/*
 * Shows one adjustable number of the configuration as text, slider or bar, and writes it back when
 * the user moves it. The source is held twice: as list and index numbers, which are stored, and as
 * pointers, which are used while running. The set_..._parameter methods and update_pointers go
 * from numbers to pointers, store_config goes back. Each draw first calls refresh_value to fetch
 * the current value; a click computes a new one from the pixel, and set_clamped limits it and
 * passes it to set_value. The click formulas invert the track positions used in drawing, so both
 * must change together.
 */
#include "views/parameter_views.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/asked_numbers.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/master_parameters.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/view_drawing.h"

namespace {
constexpr colorref silver = make_rgb(192, 192, 192);
}

parameter_view::parameter_view() {
  type_spec = "Parameter view";
  name = "No assignment yet";
  left = 100;
  top = 100;
  width = 3000;
  height = 500;
}

void parameter_view::unassign() {
  the_list = -1;
  df = nullptr;
  suscept = nullptr;
  layer = nullptr;
  spectrum = nullptr;
  master = nullptr;
}

template <class Find>
auto parameter_view::assign_found(std::int32_t list, std::int32_t object, std::int32_t parameter_index, Find find) {
  // Clearing first means a failed lookup leaves the view unassigned, with the_list at -1 and no
  // pointer to the former source. The indexes are overwritten only on success. The caller stores
  // the typed pointer that find returned.
  unassign();
  view_engine* e = engine();
  auto* found = e ? find(*e) : nullptr;
  if (!found) return found;
  the_list = list;
  the_object = object;
  the_subobject = -1;
  parameter = parameter_index;
  return found;
}

void parameter_view::set_df_parameter(int df_index, int parameter_index) {
  df = assign_found(1, df_index, parameter_index,
                    [&](view_engine& e) { return e.list_item(view_source_list::materials, df_index); });
}

void parameter_view::set_suscept_parameter(int df_index, int suscept_index, int parameter_index) {
  set_df_parameter(df_index, parameter_index);
  // A failed material lookup has set the_list to -1, and then engine() may be null as well, so the
  // term must not be asked for. On success df stays set beside suscept, which is why the other
  // methods test suscept before df.
  if (the_list != 1) return;
  the_subobject = suscept_index;
  suscept = engine()->term_of(df, suscept_index);
}

void parameter_view::set_layer_parameter(int layer_index, int parameter_index) {
  layer = assign_found(2, layer_index, parameter_index, [&](view_engine& e) { return e.layer_by_index(layer_index); });
}

void parameter_view::set_spectrum_parameter(int spectrum_index, int parameter_index) {
  spectrum = assign_found(3, spectrum_index, parameter_index,
                          [&](view_engine& e) { return e.list_item(view_source_list::spectra, spectrum_index); });
}

void parameter_view::set_master_parameter(int index) {
  // A master parameter is a single value without a parameter index, hence the -1.
  master = assign_found(4, index, -1, [&](view_engine& e) { return e.master_parameter_at(index); });
}

void parameter_view::set_value(float v) {
  // For a term df is set too, so this test has to come first; otherwise the value would go into
  // the material's own parameter list. Changes to a term or a material are reported to the engine
  // through the material.
  if (suscept) {
    suscept->set_fit_parameter(parameter, v);
    if (df)
      if (view_engine* e = engine()) e->mark_material_changed(df);
  } else if (df) {
    df->set_fit_parameter(parameter, v);
    if (view_engine* e = engine()) e->mark_material_changed(df);
  } else if (layer) {
    layer->set_fit_parameter(parameter, v);
  } else if (master) {
    master->the_value = v;
  } else if (spectrum) {
    spectrum->set_fit_parameter(parameter, v);
  }
}

void parameter_view::refresh_value() {
  // The locals start with the present values, so an unassigned view keeps its last value and
  // decimals.
  int d = decimals;
  float v = value;
  if (suscept)
    suscept->get_fit_parameter(parameter, d, v);
  else if (df)
    df->get_fit_parameter(parameter, d, v);
  else if (layer)
    layer->get_fit_parameter(parameter, d, v);
  else if (master) {
    v = master->the_value;
    d = master->decimals;
  } else if (spectrum)
    spectrum->get_fit_parameter(parameter, d, v);
  decimals = d;
  value = v;
}

void parameter_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  the_list = stream.read_i32();
  the_object = stream.read_i32();
  the_subobject = stream.read_i32();
  the_subsubobject = stream.read_i32();
  the_subsubsubobject = stream.read_i32();
  parameter = stream.read_i32();
  the_color = stream.read_u32();
  // Files of older generations lack this field; reading it anyway would shift everything after it.
  display_type = generation_above(file_object_version, gate_parameter_display_type) ? stream.read_i32() : 0;
}

void parameter_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  // Positions may have changed since the source was assigned, so they are worked out again from
  // the pointers just before writing. the_subobject stays -1 unless the bound term is found in its
  // material.
  if (view_engine* e = engine()) {
    if (the_list == 1 && df) {
      the_object = e->list_position(view_source_list::materials, df);
      the_subobject = -1;
      if (suscept)
        for (int i = 0; i < e->term_count_of(df); ++i)
          if (e->term_of(df, i) == suscept) the_subobject = i;
    } else if (the_list == 2 && layer) {
      the_object = e->index_of_layer(layer);
      the_subobject = -1;
    } else if (the_list == 3 && spectrum) {
      the_object = e->list_position(view_source_list::spectra, spectrum);
      the_subobject = -1;
    } else if (the_list == 4 && master) {
      for (int i = 0; i < e->master_parameter_count(); ++i)
        if (e->master_parameter_at(i) == master) the_object = i;
      the_subobject = -1;
    }
  } else {
    // Only a message: the record is still written in full with the indexes held so far, so its
    // length does not change.
    show_error_message("Parameter view error: VEXOR was not identified as owner of this object!");
  }
  stream.write_i32(the_list);
  stream.write_i32(the_object);
  stream.write_i32(the_subobject);
  stream.write_i32(the_subsubobject);
  stream.write_i32(the_subsubsubobject);
  stream.write_i32(parameter);
  stream.write_u32(the_color);
  if (generation_above(program_object_version, gate_parameter_display_type)) stream.write_i32(display_type);
}

// Binds the loaded numbers again. the_list 1 with object 2, subobject 0 and parameter 3 becomes
// parameter 3 of term 0 in material 2; with subobject -1 it is parameter 3 of the material itself.
// An unknown list number leaves the view unassigned.
void parameter_view::update_pointers() {
  if (read_debug_info) message_board_message("Parameter view update pointers. The_list: " + std::to_string(the_list));
  const std::int32_t p = parameter, o = the_object, s = the_subobject;
  switch (the_list) {
    case 1:
      if (s == -1)
        set_df_parameter(o, p);
      else
        set_suscept_parameter(o, s, p);
      break;
    case 2: set_layer_parameter(o, p); break;
    case 3: set_spectrum_parameter(o, p); break;
    case 4: set_master_parameter(o); break;
    default: unassign(); break;
  }
}

bool parameter_view::delete_ok(vexor_object& object) {
  // The object offered for deletion is not the master parameter but may carry it, so the carried
  // one is compared.
  const auto* carrier = dynamic_cast<const master_parameter_carrier*>(&object);
  if (&object == df || &object == spectrum || (master && carrier && &carrier->carried_master() == master)) {
    show_error_message("Object used in view - delete operation not allowed!");
    return false;
  }
  return true;
}

bool parameter_view::part_delete_ok(const void* part) {
  // suscept and layer are null when not in use, so a null part has to be let through before the
  // comparison would match them.
  if (!part || (part != static_cast<const void*>(suscept) && part != static_cast<const void*>(layer))) return true;
  show_error_message("Object used in view - delete operation not allowed!");
  return false;
}

std::string parameter_view::column_name(int column) {
  if (column != 6) return generic_view::column_name(column);
  if (suscept && df) return df->object_name + " " + suscept->name_of_fit_parameter(parameter);
  if (df) return df->object_name + " " + df->name_of_fit_parameter(parameter);
  if (layer) return layer->name_of_fit_parameter(parameter);
  if (master) return master->name;
  if (spectrum) return spectrum->object_name + " " + spectrum->name_of_fit_parameter(parameter);
  return {};
}

bool parameter_view::value_text(std::string& text) {
  view_engine* e = engine();
  // Thickness values can be suppressed by the engine; callers then leave out the value and, where
  // they have them, the range texts.
  if (layer && e && e->suppress_thickness_information()) return false;
  text = single_to_string(value, 10, decimals);
  return true;
}

void parameter_view::centred_text(drawing_surface& canvas, double x_page, double y_page, const std::string& text) {
  const int w = canvas.text_extent(text).width;
  text_top_left(canvas, page_px(x_page) - w / 2, page_py(y_page), text);
}

void parameter_view::draw(drawing_surface& canvas) {
  // Comes before the visibility test, so value and decimals stay current in a hidden element too.
  refresh_value();
  if (!visible) return;
  transparent_brush_scope brush(canvas);
  set_page_font(canvas, page_py(height), the_color);
  // The name ends before the value text begins.
  const int room = page_px(static_cast<double>(left) + width) - page_px(left) - std::max(2, page_py(height) / 4);
  // The value starts at the right edge of the element, so the name may use its width less a gap.
  // Width 3000 and height 500 at factor 0.1 give 300 - max(2, 50 / 4) = 288 pixels.
  text_top_left(canvas, page_px(left), page_py(top), fitted_text(canvas, name, room));
  std::string v;
  if (value_text(v)) text_top_left(canvas, page_px(static_cast<double>(left) + width), page_py(top), v);
}

// ---------------------------------------------------------------------------

parameter_slider::parameter_slider() {
  type_spec = "Parameter slider";
  width = 4000;
  height = 1000;
  const std::string folder = executable_directory() + "pictures/";
  std::error_code ec;
  // Both pictures or none are loaded; draw falls back to plain rectangles when either is empty.
  // The error code form of exists reports a bad path as false instead of throwing.
  if (std::filesystem::exists(folder + "slider_background.emf", ec) && std::filesystem::exists(folder + "slider.emf", ec)) {
    background.load_file(folder + "slider_background.emf");
    slider.load_file(folder + "slider.emf");
  }
}

void parameter_slider::load_config(object_stream& stream) {
  parameter_view::load_config(stream);
  minimum = stream.read_f32();
  maximum = stream.read_f32();
}

void parameter_slider::store_config(object_stream& stream) {
  parameter_view::store_config(stream);
  stream.write_f32(minimum);
  stream.write_f32(maximum);
}

double parameter_slider::fraction() const {
  // Equal limits give no position: the value sits at the minimum.
  if (maximum == minimum) return 0.0;
  // Also works with swapped limits: minimum 10, maximum 0 and value 2.5 give -7.5 / -10 = 0.75.
  // The result is not limited to 0..1 when the value lies outside the range.
  return (static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum);
}

void parameter_slider::set_clamped(double v) {
  const double lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
  // Written as a negated comparison so that NaN, which fails every comparison, ends at the lower
  // limit instead of reaching the source.
  if (!(v >= lo)) v = lo;
  if (v > hi) v = hi;
  value = static_cast<float>(v);
  set_value(value);
}

void parameter_slider::edit() {
  auto& ui = user_interaction_service();
  // The limits are asked one after the other; cancelling one keeps its old value and still asks
  // for the next. A minimum above the maximum is accepted.
  for (float* limit : {&minimum, &maximum}) {
    const char* prompt = limit == &minimum ? "Slider range minimum: " : "Slider range maximum: ";
    if (auto v = ask_single(ui, "Slider range", prompt, trim(single_to_string(*limit, 10, 4))))
      *limit = *v;
  }
}

void parameter_slider::click(int x, int, bool) {
  if (!(pixel_factor_x > 0.0f) || width == 0) return;
  // The track runs from 10 % to 90 % of the width, as in draw. With left 100, width 4000 and
  // factor 0.1 it starts at pixel 50 and is 320 long, so x 210 is (210 - 50) / 320 = 0.5, the
  // middle of the range.
  const double track = 0.8 * width * pixel_factor_x;
  set_clamped(minimum + (static_cast<double>(maximum) - minimum) * (x - (left + 0.1 * width) * pixel_factor_x) / track);
}

void parameter_slider::draw(drawing_surface& canvas) {
  refresh_value();
  if (!visible) return;
  const double L = left, T = top, W = width, H = height;
  const int x1 = page_px(L), y1 = page_py(T), x2 = page_px(L + W), y2 = page_py(T + H);
  const int cx = page_px(L + 0.1 * W + fraction() * 0.8 * W), cy = page_py(T + 0.83 * H);
  const int hh = round_to_int((y2 - y1) / 8.0), hw = round_to_int((x2 - x1) / 28.0);
  if (!background.empty() && !slider.empty()) {
    background.play(canvas, x1, y1, x2, y2);
    slider.play(canvas, cx - hw, cy - hh, cx + hw, cy + hh);
  } else {
    // Without the picture files: a grey track and a knob in the text colour.
    set_pen_and_brush(canvas, make_rgb(128, 128, 128), make_rgb(220, 220, 220));
    canvas.rectangle(page_px(L + 0.1 * W), cy - hh / 3, page_px(L + 0.9 * W), cy + hh / 3);
    set_pen_and_brush(canvas, 0, the_color);
    canvas.rectangle(cx - hw, cy - hh, cx + hw, cy + hh);
  }
  transparent_brush_scope brush(canvas);
  set_page_font(canvas, page_py(0.2 * H), the_color);
  centred_text(canvas, L + 0.5 * W, T + 0.1 * H, fitted_text(canvas, name, x2 - x1));
  std::string v;
  if (value_text(v)) {
    centred_text(canvas, L + 0.5 * W, T + 0.35 * H, v);
    range_texts(canvas, page_py(0.15 * H), L + 0.2 * W, L + 0.8 * W, T + 0.35 * H, v);
  }
}

void parameter_slider::range_texts(drawing_surface& canvas, int font_px, double x_min, double x_max, double y,
                                   const std::string& value) {
  const std::string lo = trim(single_to_string(minimum, 10, decimals));
  const std::string hi = trim(single_to_string(maximum, 10, decimals));
  const int left_px = page_px(left), right_px = page_px(static_cast<double>(left) + width);
  // The value text as drawn (in the canvas's present font), without the
  // blanks that lead it.
  const int value_width = canvas.text_extent(value).width;
  const std::size_t first = std::min(value.find_first_not_of(' '), value.size());
  // The value was centred with its leading blanks, so its visible part sits right of the centre. A
  // text 100 pixels wide around 200 ends at 250; if 60 of them are visible, it begins at 190.
  // Measure before the loop below changes the font.
  const int value_right = page_px(left + 0.5 * width) - value_width / 2 + value_width;
  const int value_left = value_right - canvas.text_extent(value.substr(first)).width;
  // Each text is centred at its place: it fits when half its width stays
  // clear of the element's side and of the value text.
  const auto fits = [&](const std::string& t, double x_page, int lo_px, int hi_px) {
    const int c = page_px(x_page), half = (canvas.text_extent(t).width + 1) / 2;
    return c - half >= lo_px && c + half <= hi_px;
  };
  // Shrinks the font pixel by pixel until both limits fit beside the value, then draws both at
  // that size. If they do not fit even at the smallest readable size, neither is drawn.
  for (int f = font_px; f >= smallest_readable_font_px; --f) {
    set_page_font(canvas, f, the_color);
    const int gap = std::max(2, f / 3);
    if (!fits(lo, x_min, left_px, value_left - gap) || !fits(hi, x_max, value_right + gap, right_px)) continue;
    centred_text(canvas, x_min, y, lo);
    centred_text(canvas, x_max, y, hi);
    return;
  }
}

// ---------------------------------------------------------------------------

parameter_horiz_bar::parameter_horiz_bar() {
  type_spec = "Horizontal bar";
  width = 4000;
  height = 1000;
}

void parameter_horiz_bar::draw(drawing_surface& canvas) {
  refresh_value();
  if (!visible) return;
  const double L = left, T = top, W = width, H = height;
  {
    transparent_brush_scope brush(canvas);
    set_page_font(canvas, page_py(0.25 * H), the_color);
    centred_text(canvas, L + 0.5 * W, T + 0.03 * H, fitted_text(canvas, name, page_px(L + W) - page_px(L)));
    std::string v;
    if (value_text(v)) {
      centred_text(canvas, L + 0.5 * W, T + 0.28 * H, v);
      range_texts(canvas, page_py(0.25 * H), L + 0.1 * W, L + 0.9 * W, T + 0.28 * H, v);
    }
  }
  const int y1 = page_py(T + 0.6 * H), y2 = page_py(T + H), x1 = page_px(L + 0.1 * W), x2 = page_px(L + 0.9 * W);
  // Above the maximum the whole bar takes the text colour, below the minimum it stays silver, and
  // within the range the block below paints the reached part over the silver.
  surface_brush b{true, silver};
  if (value > maximum) b.color = the_color;
  canvas.set_brush(b);
  canvas.rectangle(x1, y1, x2, y2);
  if (value >= minimum && value <= maximum) {
    canvas.set_brush(surface_brush{true, the_color});
    canvas.rectangle(x1, y1, page_px(L + 0.1 * W + fraction() * 0.8 * W), y2);
  }
}

parameter_vert_bar::parameter_vert_bar() {
  type_spec = "Vertical bar";
  width = 2000;
  height = 5000;
}

void parameter_vert_bar::click(int, int y, bool) {
  // Pixels grow downwards while the value grows upwards, so y is subtracted from the bar's lower
  // end. With top 0, height 5000 and factor 0.1 that end is at 490 and the bar is 390 high: y 295
  // gives 195 / 390 = 0.5.
  if (!(pixel_factor_y > 0.0f) || height == 0) return;
  set_clamped(minimum + (static_cast<double>(maximum) - minimum) * ((top + 0.98 * height) * pixel_factor_y - y) /
                            (0.78 * height * pixel_factor_y));
}

void parameter_vert_bar::draw(drawing_surface& canvas) {
  refresh_value();
  if (!visible) return;
  const double L = left, T = top, W = width, H = height;
  {
    transparent_brush_scope brush(canvas);
    set_page_font(canvas, page_py(0.1 * H), the_color);
    centred_text(canvas, L + 0.5 * W, T - 0.02 * H, fitted_text(canvas, name, page_px(L + W) - page_px(L)));
    std::string v;
    // No range texts are placed beside this value, so its padding can be trimmed and the digits
    // themselves are centred.
    if (value_text(v)) centred_text(canvas, L + 0.5 * W, T + 0.08 * H, trim(v));
  }
  const int x1 = page_px(L), x2 = page_px(L + W), y1 = page_py(T + 0.2 * H), y2 = page_py(T + 0.98 * H);
  surface_brush b{true, silver};
  if (value > maximum) b.color = the_color;
  canvas.set_brush(b);
  canvas.rectangle(x1, y1, x2, y2);
  if (value >= minimum && value <= maximum) {
    canvas.set_brush(surface_brush{true, the_color});
    // Grows upwards from the fixed lower end at 98 % of the height; a fraction of 1 reaches the
    // top of the bar at 20 %.
    canvas.rectangle(x1, page_py(T + 0.98 * H - fraction() * 0.78 * H), x2, y2);
  }
}

void register_parameter_view_types() {
  const auto add = [](const char* type, auto make) {
    // make is captured by value because the registry calls it long after this function has
    // returned.
    object_types().add(view_element_family, type,
                       [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
  };
  add("Parameter view", [] { return std::make_unique<parameter_view>(); });
  add("Parameter slider", [] { return std::make_unique<parameter_slider>(); });
  add("Horizontal bar", [] { return std::make_unique<parameter_horiz_bar>(); });
  add("Vertical bar", [] { return std::make_unique<parameter_vert_bar>(); });
}

namespace {
parameter_source_picker& source_picker() {
  static parameter_source_picker picker;
  return picker;
}
}  // namespace

void set_parameter_source_picker(parameter_source_picker picker) { source_picker() = std::move(picker); }

bool get_parameter_view_assignment(generic_view& element) {
  auto* view = dynamic_cast<parameter_view*>(&element);
  view_engine* e = view_engine_of(element.the_boss);
  if (!view || !e || !source_picker()) return false;
  const std::optional<parameter_source_pick> pick = source_picker()(element.the_boss);
  // Cancel leaves the present assignment untouched.
  if (!pick) return false;
  const auto term_index = [&](vexor_object* df, const fit_object* term) {
    for (int i = 0; i < e->term_count_of(df); ++i)
      if (e->term_of(df, i) == term) return i;
    return -1;
  };
  const auto master_index = [&](const master_parameter* m) {
    for (int i = 0; i < e->master_parameter_count(); ++i)
      if (e->master_parameter_at(i) == m) return i;
    return -1;
  };
  // The kinds differ from the_list numbers at the start: 0 is a material and 1 one of its terms,
  // both list 1, while 2, 3 and 4 agree. The picked pointers are turned into positions first,
  // because the setters look their source up by index.
  switch (pick->kind) {
    case 0:
      view->set_df_parameter(e->list_position(view_source_list::materials, pick->df), pick->parameter);
      break;
    case 1:
      view->set_suscept_parameter(e->list_position(view_source_list::materials, pick->df),
                                  term_index(pick->df, pick->suscept), pick->parameter);
      break;
    case 2:
      view->set_layer_parameter(e->index_of_layer(pick->layer), pick->parameter);
      break;
    case 3:
      view->set_spectrum_parameter(e->list_position(view_source_list::spectra, pick->spectrum), pick->parameter);
      break;
    case 4:
      view->set_master_parameter(master_index(pick->master));
      break;
    default:
      return false;
  }
  // The setters return nothing; a lookup that failed shows in the_list being -1, and the former
  // assignment is then gone.
  return view->the_list > 0;
}
