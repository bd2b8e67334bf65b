/*
 * Draws, stores and edits the text elements of a view, from a single text to blocks of lines and
 * status displays. Positions and sizes are kept in page units; drawing turns them into pixels, and
 * mouse handling divides by the pixel factors to get back. Drawing also measures the text and sets
 * select_width and select_height, so hit tests depend on the last drawing. Status elements fetch
 * their content, refresh the translation and then draw through their base class. Each load_config
 * must read the fields in the order and under the generation gates that store_config uses.
 */
#include "views/text_views.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>

#include "core/asked_numbers.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/object_stream.h"
#include "core/plot_text.h"
#include "core/program_settings.h"
#include "core/stream_strings.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "views/view_drawing.h"

namespace {

// The raster point nearest to v along one axis of a grid.
std::int32_t snapped(std::int64_t v, std::int64_t origin, float pitch) {
  // The pitch must not be zero, which grid_pitch() ensures for the callers here. In the default
  // rounding mode ties go to the even raster point: with origin 100 and pitch 20, both 130 (1.5
  // steps) and 150 (2.5 steps) land on 140.
  const double n = std::nearbyint(static_cast<double>(v - origin) / pitch);
  return round_to_int(n * pitch) + static_cast<std::int32_t>(origin);
}

// Gives the raster spacing in page units: 2100 wide with 7 sectors makes cx 300. It returns false
// for an element without the grid role, for sector counts below one and for a zero spacing, and
// callers then leave their position alone.
bool grid_pitch(generic_view& grid, float& cx, float& cy) {
  const auto* raster = dynamic_cast<const grid_element_role*>(&grid);
  if (!raster || raster->sectors_x() <= 0 || raster->sectors_y() <= 0) return false;
  cx = static_cast<float>(grid.width) / static_cast<float>(raster->sectors_x());
  cy = static_cast<float>(grid.height) / static_cast<float>(raster->sectors_y());
  return cx != 0.0f && cy != 0.0f;
}

// Guards the divisions that turn pixels into page units. Until both factors are positive, hit
// tests report no hit and shift_action() moves nothing.
bool pixel_factors_set() { return pixel_factor_x > 0.0f && pixel_factor_y > 0.0f; }

// Sector of a point seen from a centre: 2 above / 4 below when the vertical
// distance is at least the horizontal one, else 1 left / 3 right.
int sector_from(double X, double Y, double cx, double cy) {
  // For centre (100, 100) the point (110, 70) has dx 10 and dy -30, so it lies above and gives 2.
  // The centre itself also gives 2, because equal distances count as vertical and dy 0 as above.
  const double dx = X - cx, dy = Y - cy;
  if (std::fabs(dy) >= std::fabs(dx)) return dy <= 0 ? 2 : 4;
  return dx < 0 ? 1 : 3;
}

}  // namespace

// ---------------------------------------------------------------------------
// text_view

text_view::text_view() {
  type_spec = "Text view";
  name = "Dummy text";
  left = 100;
  top = 100;
  width = 2000;
  height = 500;
  // Within this constructor only the text_view version can run, so derived constructors that set
  // another name call translate() again.
  translate();
}

void text_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  const float g = file_object_version;
  the_color = stream.read_u32();
  // Files from before a gate do not hold the field, so nothing may be read for it and a default
  // stands in: no rotation, and below an alignment of 1, which leaves the text's left and top
  // edges at the stored position.
  angle = generation_from(g, gate_text_angle) ? stream.read_i32() : 0;
  if (generation_above(g, gate_text_alignment)) {
    ta_vertical = stream.read_i32();
    ta_horizontal = stream.read_i32();
  } else {
    ta_vertical = 1;
    ta_horizontal = 1;
  }
  translate();
}

void text_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  // Storing is gated by the program's own generation, loading by that of the file; what is written
  // therefore has the current layout even if the element came from an older file.
  const float g = program_object_version;
  stream.write_u32(the_color);
  if (generation_from(g, gate_text_angle)) stream.write_i32(angle);
  if (generation_above(g, gate_text_alignment)) {
    stream.write_i32(ta_vertical);
    stream.write_i32(ta_horizontal);
  }
}

void text_view::edit() {
  // Text and angle; the angle is asked again until it is a whole number.
  auto& ui = user_interaction_service();
  // Each answer is optional and taken separately: cancelling one question keeps that value and
  // still lets the other one change.
  if (auto text = ui.input_box("Text view paramters", "Text:", name)) name = *text;
  if (auto a = ask_integer(ui, "Text view paramters", "Rotation angle [deg]:", std::to_string(angle))) angle = *a;
  translate();
}

// translated_name is a cache of name, so code that changes name must call this before the next
// drawing.
void text_view::translate() { translated_name = translated_text(name); }

std::string text_view::shown_text() const { return use_translations ? translated_name : name; }

void text_view::draw(drawing_surface& canvas) {
  if (visible) draw_text(canvas, shown_text());
}

// Takes the text as an argument, so that elements with untranslated text can call it directly. The
// font has to be set before the text is measured, since the extent depends on it.
void text_view::draw_text(drawing_surface& canvas, const std::string& text) {
  transparent_brush_scope brush(canvas);
  const int h = page_py(height);
  set_page_font(canvas, h, the_color);
  const int X = page_px(left), Y = page_py(top);
  const text_size size = canvas.text_extent(text);
  if (angle != 0) {
    VerticalText(angle, X, Y, text, canvas, drawing().font_string, h, 1, 1);
  } else {
    int x = X, y = Y;
    // With X at 200 and a text 80 pixels wide, alignment 1 starts at 200, 0 centres it from 160
    // and -1 ends it at 200, starting from 120. The vertical alignment works in the same way.
    if (ta_horizontal == 0) x = X - size.width / 2;
    if (ta_horizontal == -1) x = X - size.width;
    if (ta_vertical == 0) y = Y - size.height / 2;
    if (ta_vertical == -1) y = Y - size.height;
    text_top_left(canvas, x, y, text);
  }
  // Keeps the measured width in page units for selected(): 80 pixels at a factor of 0.5 become
  // 160. The width is that of the unrotated text.
  if (pixel_factor_x > 0.0f) select_width = round_to_int(size.width / static_cast<double>(pixel_factor_x));
}

// The clickable width is the one measured at the last drawing, not the stored width. Points
// exactly on the border do not count as hits.
bool text_view::selected(int x, int y) {
  if (!pixel_factors_set()) return false;
  const double X = x / static_cast<double>(pixel_factor_x), Y = y / static_cast<double>(pixel_factor_y);
  return left < X && X < static_cast<double>(left) + select_width && top < Y && Y < static_cast<double>(top) + height;
}

int text_view::sector(int x, int y) {
  if (!selected(x, y)) return 0;
  return sector_from(x / static_cast<double>(pixel_factor_x), y / static_cast<double>(pixel_factor_y),
                     left + select_width / 2.0, top + height / 2.0);
}

// Only the top left corner moves to the raster; the size stays. Each axis uses its own pitch and
// the grid's own origin.
void text_view::snap_to_grid(generic_view& grid) {
  float cx = 0, cy = 0;
  if (!grid_pitch(grid, cx, cy)) return;
  left = snapped(left, grid.left, cx);
  top = snapped(top, grid.top, cy);
}

// ---------------------------------------------------------------------------
// external_text_view (the label)

external_text_view::external_text_view() {
  type_spec = "Label";
  name = "Label 1";
  the_color = make_rgb(0, 0, 0);
  // Built from name, so name has to be set first.
  display_text = "No text assigned to " + name;
  translate();
}

std::string external_text_view::translated_text_of(const std::string& text) { return translated_text(text); }

void external_text_view::load_config(object_stream& stream) {
  text_view::load_config(stream);
  // The colour stands in the stream twice, once in the base record and once here. Both must be
  // read to keep the position right, and this later one wins.
  the_color = stream.read_u32();
  display_text = read_record_text(stream, "label text");
}

void external_text_view::store_config(object_stream& stream) {
  text_view::store_config(stream);
  stream.write_u32(the_color);
  save_string_to_stream(display_text, stream);
}

void external_text_view::edit() {
  auto& ui = user_interaction_service();
  // The label edits display_text; name stays as it is.
  if (auto text = ui.input_box("Text view paramters", "Text:", display_text)) display_text = *text;
  if (auto a = ask_integer(ui, "Text view paramters", "Rotation angle [deg]:", std::to_string(angle))) angle = *a;
  translate();
}

// ---------------------------------------------------------------------------
// lines_view

lines_view::lines_view() {
  type_spec = "Lines";
  name = "Some text lines";
  the_color = make_rgb(0, 0, 0);
  left = 100;
  top = 100;
  width = 3000;
  height = 250;
  translate();
}

void lines_view::load_config(object_stream& stream) {
  text_view::load_config(stream);
  const float g = file_object_version;
  the_color = stream.read_u32();
  const std::int32_t count = stream.read_count32(4, "line count");
  // An element may be loaded over existing content, so the old lines go first and the new ones are
  // appended.
  the_text.clear();
  for (std::int32_t i = 0; i < count; ++i) the_text.push_back(read_record_text(stream, "text line"));
  if (generation_above(g, gate_lines_wrap)) {
    auto_word_wrap = stream.read_bool();
    check_back = stream.read_bool();
  } else {
    auto_word_wrap = false;
    check_back = false;
  }
  back_color = generation_above(g, gate_lines_back_color) ? stream.read_u32() : make_rgb(128, 128, 128);
  // The picture is reset before the gate, so a file from before pictures does not leave the
  // previous one showing.
  the_metafile.clear();
  use_metafile = false;
  if (generation_from(g, gate_lines_picture)) {
    use_metafile = stream.read_bool();
    // The picture data is present only if the flag is set, whereas the aspect ratio and its switch
    // follow in either case.
    if (use_metafile) the_metafile.read(stream);
    metafile_aspect_ratio = stream.read_f32();
    keep_aspect_ratio = stream.read_bool();
  }
  // The base class has already translated, but at that point the lines had not been read.
  translate();
}

void lines_view::store_config(object_stream& stream) {
  text_view::store_config(stream);
  const float g = program_object_version;
  stream.write_u32(the_color);
  stream.write_i32(static_cast<std::int32_t>(the_text.size()));
  for (const auto& line : the_text) save_string_to_stream(line, stream);
  if (generation_above(g, gate_lines_wrap)) {
    stream.write_bool(auto_word_wrap);
    stream.write_bool(check_back);
  }
  if (generation_above(g, gate_lines_back_color)) stream.write_u32(back_color);
  if (generation_from(g, gate_lines_picture)) {
    // A picture flag without a picture would leave the reader without its
    // length: the flag is written only with a picture.
    const bool with_picture = use_metafile && !the_metafile.empty();
    stream.write_bool(with_picture);
    if (with_picture) the_metafile.write(stream);
    stream.write_f32(metafile_aspect_ratio);
    stream.write_bool(keep_aspect_ratio);
  }
}

namespace {
lines_editor_handler& lines_editor() {
  // A static inside the function is created on first use, so a handler can be set from another
  // file's start-up code regardless of initialization order.
  static lines_editor_handler handler;
  return handler;
}
}  // namespace

// An empty handler is allowed: edit_lines() then asks through the plain input box.
void set_lines_editor_handler(lines_editor_handler handler) { lines_editor() = std::move(handler); }

lines_editor_values lines_view::editor_values(const std::string& caption, bool with_picture) const {
  lines_editor_values v;
  v.caption = caption;
  v.lines = the_text;
  v.word_wrap = auto_word_wrap;
  v.background = check_back;
  v.text_color = the_color;
  v.back_color = back_color;
  v.offers_picture = with_picture;
  v.use_picture = use_metafile;
  v.dialog_left = dialog_position_left;
  v.dialog_top = dialog_position_top;
  return v;
}

void lines_view::take_editor_values(const lines_editor_values& v) {
  the_text = v.lines;
  auto_word_wrap = v.word_wrap;
  check_back = v.background;
  the_color = v.text_color;
  back_color = v.back_color;
  // An editor that did not offer the picture choice must not change it, so the flag is taken over
  // only when it was offered.
  if (v.offers_picture) use_metafile = v.use_picture;
  dialog_position_left = v.dialog_left;
  dialog_position_top = v.dialog_top;
}

// Works on a copy of the values, so cancelling leaves the element as it was. The line editor is
// used only if one is set and the session is interactive; otherwise an input box asks for the
// lines alone and the other values return unchanged. The result tells whether the input was
// accepted.
bool lines_view::edit_lines(const std::string& caption, bool with_picture) {
  lines_editor_values v = editor_values(caption, with_picture);
  bool ok = false;
  if (lines_editor() && user_interaction_service().interactive()) {
    ok = lines_editor()(v);
  } else {
    std::string joined;
    // The separator goes before every line but the first, so the lines "a" and "b" are offered as
    // "a", a line break and "b".
    for (std::size_t i = 0; i < the_text.size(); ++i) joined += (i ? "\n" : "") + the_text[i];
    if (auto text = user_interaction_service().input_box(caption.empty() ? "Text lines" : caption, "Lines:", joined)) {
      v.lines = lines_at_any_break(*text, after_last_break::no_line);
      ok = true;
    }
  }
  if (ok) take_editor_values(v);
  translate();
  return ok;
}

void lines_view::edit() { edit_lines("", false); }

void lines_view::set_label_text(const std::string& text) {
  the_text = lines_at_any_break(text, after_last_break::no_line);
}

// The cache holds one entry per source line, or none while translations are off. draw_lines()
// reads it as soon as use_translations is set, so switching that on needs a call of this method
// before the next drawing.
void lines_view::translate() {
  text_view::translate();
  the_translated_text.clear();
  if (use_translations)
    for (const auto& line : the_text) the_translated_text.push_back(translated_text(line));
}

void lines_view::draw(drawing_surface& canvas) {
  if (!visible) return;
  if (use_metafile) {
    draw_picture(canvas);
    return;
  }
  draw_lines(canvas);
}

void lines_view::draw_picture(drawing_surface& canvas) {
  // Right and bottom are converted from the page position of the edge, not added as a converted
  // width, so rounding agrees with other elements that share that edge.
  int L = page_px(left), T = page_py(top), R = page_px(static_cast<double>(left) + width),
      B = page_py(static_cast<double>(top) + height);
  if (keep_aspect_ratio && !the_metafile.empty()) {
    // The ratio is height divided by width. A square picture (1.0) in a box of 200 by 100 pixels
    // has area 0.5, so it is limited by height: w becomes 100 and L moves by 50. In a box of 100
    // by 200 the other branch centres it vertically instead.
    metafile_aspect_ratio = the_metafile.aspect_ratio();
    const double ratio = metafile_aspect_ratio;
    // A box less than a pixel wide would divide by zero; it counts as square. A ratio that is not
    // positive skips the fitting, and the picture fills the whole box.
    const double area = R - L < 1 ? 1.0 : static_cast<double>(B - T) / (R - L);
    if (ratio > 0) {
      if (area < ratio) {
        const int w = round_to_int((B - T) / ratio);
        L += (R - L - w) / 2;
        R = L + w;
      } else {
        const int h = round_to_int((R - L) * ratio);
        T += (B - T - h) / 2;
        B = T + h;
      }
    }
  }
  the_metafile.play(canvas, L, T, R, B);
}

void lines_view::draw_lines(drawing_surface& canvas) {
  const std::vector<std::string>& lines = use_translations ? the_translated_text : the_text;
  if (lines.empty()) return;
  // The selection size starts from the stored one and is replaced by measured values below. An
  // empty text returns earlier and keeps the size of the last drawing.
  select_width = width;
  select_height = height;
  no_lines = 0;
  transparent_brush_scope brush_scope(canvas);
  // Here height sets the font and so the height of one line, not of the block; the block's height
  // follows from the number of lines.
  set_page_font(canvas, page_py(height), the_color);
  // The first line is written in bold; the style goes after it.
  const auto set_bold = [&canvas](bool bold) {
    surface_font f = canvas.font();
    f.bold = bold;
    canvas.set_font(f);
  };
  set_bold(first_line_bold);
  // Read back from the surface after the font is set, as every row below is placed by this height.
  const int fh = canvas.font().cell_height;
  const int x = page_px(left), y0 = page_py(top);
  const double pfx = pixel_factor_x, pfy = pixel_factor_y;
  if (auto_word_wrap) {
    const int W = page_px(width);
    // Greedy wrap of every source line into output lines.
    std::vector<std::string> out;
    for (const auto& source : lines) {
      std::vector<std::string> words;
      std::string word;
      // Runs one step past the end so that the last word is flushed as well. For "a", two spaces
      // and "b" the words are "a", " " and "b". An empty source line gives one empty word and thus
      // keeps its own row.
      for (std::size_t i = 0; i <= source.size(); ++i) {
        if (i == source.size() || source[i] == ' ') {
          words.push_back(word.empty() && i < source.size() ? " " : word);
          word.clear();
        } else {
          word += source[i];
        }
      }
      std::string line;
      bool started = false;
      for (const auto& w : words) {
        if (!started) {
          line = w;
          // The test is strict: a line that would be exactly W wide already breaks. A single word
          // wider than W is never split and stands on its own line.
          started = true;
        } else if (canvas.text_extent(line + " " + w).width < W) {
          line += " " + w;
        } else {
          out.push_back(line);
          line = w;
        }
      }
      out.push_back(line);
    }
    int y = y0;
    // All backgrounds are painted before any text, because a filled rectangle would cover text
    // already written. The brush is then set back to unfilled.
    if (check_back) {
      canvas.set_pen(surface_pen{pen_style::solid, 1, back_color});
      canvas.set_brush(surface_brush{true, back_color});
      for (std::size_t i = 0; i < out.size(); ++i) {
        canvas.rectangle(x, y, x + W, y + fh);
        y += fh;
        ++no_lines;
      }
      canvas.set_brush(surface_brush{false, back_color});
      canvas.set_text_color(the_color);
    }
    // The background pass has moved y down, so the text starts again from the top.
    y = y0;
    for (const auto& line : out) {
      text_top_left(canvas, x, y, line);
      set_bold(false);
      y += fh;
      ++no_lines;
      if (pfx > 0 && select_width < round_to_int(W / pfx)) select_width = round_to_int(W / pfx);
    }
    // y is now the lower edge of the last row in pixels, so top has to be taken off. With top 100,
    // y0 50, a factor of 0.5 and three rows of 20 pixels, y is 110 and the height 220 - 100 = 120.
    if (pfy > 0) select_height = round_to_int(y / pfy) - top;
    return;
  }
  select_width = width;
  if (check_back) {
    canvas.set_pen(surface_pen{pen_style::solid, 1, back_color});
    canvas.set_brush(surface_brush{true, back_color});
    const int R = page_px(static_cast<double>(left) + width);
    // Each row's lower edge is computed as the next row's upper edge, so the filled rows join
    // without gaps.
    for (std::size_t i = 0; i < lines.size(); ++i)
      canvas.rectangle(x, y0 + static_cast<int>(i) * fh, R, y0 + static_cast<int>(i + 1) * fh);
    canvas.set_brush(surface_brush{false, back_color});
    canvas.set_text_color(the_color);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text_top_left(canvas, x, y0 + static_cast<int>(i) * fh, lines[i]);
    if (pfx > 0) {
      const int w = round_to_int(canvas.text_extent(lines[i]).width / pfx);
      // Without wrapping a line may run past the stored width; select_width grows to the longest
      // one.
      if (select_width < w) select_width = w;
    }
    set_bold(false);
  }
  no_lines = static_cast<std::int32_t>(lines.size());
  if (pfy > 0) select_height = round_to_int(no_lines * fh / pfy);
}

bool lines_view::selected(int x, int y) {
  if (!pixel_factors_set()) return false;
  const double X = x / static_cast<double>(pixel_factor_x), Y = y / static_cast<double>(pixel_factor_y);
  // The text block is as high as its rows at the last drawing, while a picture fills the stored
  // height. sector() has to use the same height, or its centre would not fit the area tested here.
  const double h = use_metafile ? height : select_height;
  return left < X && X < static_cast<double>(left) + width && top < Y && Y < top + h;
}

int lines_view::sector(int x, int y) {
  if (!selected(x, y)) return 0;
  const double h = use_metafile ? height : select_height;
  return sector_from(x / static_cast<double>(pixel_factor_x), y / static_cast<double>(pixel_factor_y),
                     left + width / 2.0, top + h / 2.0);
}

void lines_view::shift_action(int x0, int y0, int x1, int y1, bool resize) {
  if (!pixel_factors_set()) return;
  const std::int32_t DX = round_to_int((x1 - x0) / static_cast<double>(pixel_factor_x));
  const std::int32_t DY = round_to_int((y1 - y0) / static_cast<double>(pixel_factor_y));
  // The sector comes from the point where the drag began and must be found before left or top
  // change. Without resize, or with a start outside the element, the default case moves the whole
  // element.
  switch (resize ? sector(x0, y0) : 0) {
    case 1:
      left += DX;
      // Left and width change by opposite amounts, so the right edge stays: left 100 and width 300
      // with DX 20 become 120 and 280.
      width -= DX;
      break;
    case 2: top += DY; break;
    case 3: width += DX; break;
    case 4:
      // For text the height is the font size, so dragging the lower edge changes it only for a
      // picture.
      if (use_metafile) height += DY;
      break;
    default:
      left += DX;
      top += DY;
      break;
  }
}

void lines_view::snap_to_grid(generic_view& grid) {
  float cx = 0, cy = 0;
  if (!grid_pitch(grid, cx, cy)) return;
  const std::int32_t L = snapped(left, grid.left, cx);
  // Both edges are snapped, so the width becomes a whole number of steps apart from rounding. With
  // origin 100 and pitch 50, left 130 and width 90 give L 150, R 200 and width 50. The sum is
  // formed in 64 bits so that it cannot overflow.
  const std::int32_t R = snapped(static_cast<std::int64_t>(left) + width, grid.left, cx);
  left = L;
  top = snapped(top, grid.top, cy);
  width = R - L;
  // Both edges of a narrow element can land on the same raster point; it then gets one pitch as
  // its width.
  if (width == 0) width = round_to_int(cx);
}

// ---------------------------------------------------------------------------
// filling elements

spectrometer_status::spectrometer_status() {
  type_spec = "Spectrometer status";
  name = "Spectrometer status";
  required_object_generation = 4.93f;
  translate();
}

void spectrometer_status::draw(drawing_surface& canvas) {
  // The text is fetched anew for each drawing; without an engine the last one stays. translate()
  // must come before the base drawing, which may read the translated copy.
  if (view_engine* e = engine()) {
    the_text = lines_at_any_break(e->view_device_status_text(), after_last_break::no_line);
    translate();
  }
  lines_view::draw(canvas);
}

error_messages_view::error_messages_view() {
  type_spec = "Error messages view";
  name = "Errors";
  translate();
}

void error_messages_view::draw(drawing_surface& canvas) {
  the_text.clear();
  // Bounded by the message counter and by the size of the container, so a counter above the size
  // cannot read past the end.
  for (std::int32_t i = 0; i < error_messages_number_of && i < static_cast<std::int32_t>(error_messages_text.size()); ++i)
    the_text.push_back(error_messages_text[static_cast<std::size_t>(i)]);
  translate();
  lines_view::draw(canvas);
}

external_fit_view::external_fit_view() {
  type_spec = "External fit view";
  name = "External fit info";
  required_object_generation = 4.98f;
  translate();
}

void external_fit_view::update_data_before_drawing() {
  // Cleared before the engine is asked for: without one the element has no lines and draw_lines()
  // draws nothing.
  the_text.clear();
  if (view_engine* e = engine()) {
    const view_engine::external_fit_state s = e->view_external_fit_state();
    the_text.push_back("Number of external OLE servers: " + std::to_string(s.servers.size()));
    the_text.emplace_back();
    the_text.push_back("Folder watched for new spectra: " + s.watched_folder);
    the_text.push_back("Method: " + s.method);
    the_text.push_back("Current sample: " + s.sample);
    the_text.push_back("Number of fits to do: " + s.fits_to_do);
    the_text.emplace_back();
    for (std::size_t k = 0; k < s.servers.size(); ++k) {
      const std::string n = std::to_string(k + 1);
      // Servers are shown counting from 1. A running fit takes precedence, so the timer is
      // mentioned only for a server that is not fitting.
      if (s.servers[k].fitting)
        the_text.push_back("Server " + n + " is fitting sample " + s.servers[k].sample_description);
      else if (s.servers[k].timer_running)
        the_text.push_back("Server " + n + ": timer is running");
      else
        the_text.push_back("Server " + n + ": timer is not running, server is not fitting");
    }
  }
  translate();
}

// ---------------------------------------------------------------------------
// status elements

std::int64_t view_stopwatch::now_ms() {
  // The steady clock does not jump when the system time is set. Its zero point is arbitrary, so
  // only differences between two readings mean anything.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void view_stopwatch::start() {
  start_ms = now_ms();
  running = true;
}
// Only a running stopwatch takes the stop time: stopping again keeps the
// time shown, and a stopwatch that never ran shows 0.
void view_stopwatch::stop() {
  if (!running) return;
  stop_ms = now_ms();
  running = false;
}
view_stopwatch& program_stopwatch() {
  static view_stopwatch clock;
  return clock;
}

// Returns the resident memory in bytes, read from the Linux process status, or 0 if the file, the
// line or a number in it is missing.
std::int64_t current_memory_usage() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      std::int64_t kb = 0;
      try {
        // Conversion skips leading blanks and stops at the unit: "VmRSS: 2048 kB" gives 2048,
        // which becomes 2097152 bytes.
        kb = std::stoll(line.substr(6));
      } catch (...) {
        return 0;
      }
      return kb * 1024;
    }
  }
  return 0;
}

namespace {
void status_defaults(text_view& v, const char* type, const char* name, int top, float generation) {
  v.type_spec = type;
  v.name = name;
  v.left = 100;
  v.top = top;
  v.width = 2000;
  v.height = 500;
  v.required_object_generation = generation;
  // The base constructor translated its own default name, so the new name needs another pass.
  v.translate();
}
}  // namespace

clock_view::clock_view() { status_defaults(*this, "Clock view", "clock", 100, 4.25f); }
void clock_view::draw(drawing_surface& canvas) {
  // name is borrowed for the display and put back afterwards, so saving or editing the element
  // never sees the time. A start at 3000 ms and a stop at 4500 ms show 1.5 seconds.
  const std::string own = name;
  const view_stopwatch& w = program_stopwatch();
  name = w.running ? "... running ..." : single_to_string(static_cast<float>((w.stop_ms - w.start_ms) / 1000.0), 6, 3);
  translate();
  text_view::draw(canvas);
  name = own;
  translate();
}

sample_view::sample_view() { status_defaults(*this, "Sample view", "No name yet", 100, 1.0f); }
void sample_view::draw(drawing_surface& canvas) {
  if (view_engine* e = engine()) name = e->view_sample_description();
  translate();
  text_view::draw(canvas);
}
void sample_view::edit() {
  auto& ui = user_interaction_service();
  view_engine* e = engine();
  // The description belongs to the engine, and the next drawing copies it into name. Without an
  // engine only the angle is asked for.
  if (e)
    if (auto text = ui.input_box("Sample ID", "Enter description of current sample", e->view_sample_description()))
      e->set_view_sample_description(*text);
  if (auto a = ask_integer(ui, "Modify text", "Enter tilt angle", std::to_string(angle))) angle = *a;
}

version_view::version_view() { status_defaults(*this, "Version view", "Version info", 100, 1.0f); }
void version_view::draw(drawing_surface& canvas) {
  name = application_name() + " " + trim(single_to_string(program_object_version, 6, 2));
  // Both texts are set alike and draw_text() is called directly, so the program name and version
  // are never translated.
  translated_name = name;
  if (visible) draw_text(canvas, name);
}

memory_usage_view::memory_usage_view() { status_defaults(*this, "Memory usage view", "Memory info", 100, 1.0f); }
void memory_usage_view::draw(drawing_surface& canvas) {
  name = "Memory usage: " + std::to_string(current_memory_usage());
  translated_name = name;
  if (visible) draw_text(canvas, name);
}

rating_view::rating_view() { status_defaults(*this, "Rating view", "No rating yet", 600, 1.0f); }
void rating_view::draw(drawing_surface& canvas) {
  if (view_engine* e = engine()) name = e->view_rating();
  translate();
  text_view::draw(canvas);
}

database_view::database_view() { status_defaults(*this, "Database path view", "---", 600, 3.96f); }
void database_view::draw(drawing_surface& canvas) {
  name = program_wide_settings().database_path;
  translate();
  text_view::draw(canvas);
}

fp_set_view::fp_set_view() { status_defaults(*this, "Fit parameter set view", "---", 600, 1.0f); }
void fp_set_view::draw(drawing_surface& canvas) {
  // The text stays in a local variable and name is not touched. The placeholder remains if there
  // is no engine or no set is selected.
  std::string text = "---";
  if (view_engine* e = engine()) {
    const std::string set = e->view_selected_fit_parameter_set();
    if (!set.empty()) text = set;
  }
  transparent_brush_scope brush(canvas);
  const int h = page_py(height);
  set_page_font(canvas, h, the_color);
  if (visible) VerticalText(angle, page_px(left), page_py(top), text, canvas, drawing().font_string, h, ta_vertical, ta_horizontal);
}

deviation_view::deviation_view() { status_defaults(*this, "Deviation view", no_deviation_text, 1100, 1.0f); }
void deviation_view::draw(drawing_surface& canvas) {
  // Without a measurement there is no deviation: the view shows no_deviation_text.
  if (view_engine* e = engine()) {
    const double d = e->view_fit_deviation();
    // Infinite values count as no measurement too. Without an engine the name from the last
    // drawing stays.
    name = std::isfinite(d) ? single_to_string(static_cast<float>(d), 10, 7) : no_deviation_text;
  }
  translate();
  text_view::draw(canvas);
}

// ---------------------------------------------------------------------------

void register_text_view_types() {
  // The names registered below equal the type_spec each constructor sets; keep the two in step
  // when adding a type. Every factory call makes a new element and hands its ownership to the
  // caller.
  const auto add = [](const char* type, auto make) {
    object_types().add(view_element_family, type,
                       [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
  };
  add("Text view", [] { return std::make_unique<text_view>(); });
  add("Label", [] { return std::make_unique<external_text_view>(); });
  add("Lines", [] { return std::make_unique<lines_view>(); });
  add("Spectrometer status", [] { return std::make_unique<spectrometer_status>(); });
  add("Error messages view", [] { return std::make_unique<error_messages_view>(); });
  add("External fit view", [] { return std::make_unique<external_fit_view>(); });
  add("Clock view", [] { return std::make_unique<clock_view>(); });
  add("Sample view", [] { return std::make_unique<sample_view>(); });
  add("Version view", [] { return std::make_unique<version_view>(); });
  add("Memory usage view", [] { return std::make_unique<memory_usage_view>(); });
  add("Rating view", [] { return std::make_unique<rating_view>(); });
  add("Database path view", [] { return std::make_unique<database_view>(); });
  add("Fit parameter set view", [] { return std::make_unique<fp_set_view>(); });
  add("Deviation view", [] { return std::make_unique<deviation_view>(); });
}
