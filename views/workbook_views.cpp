/*
 * Draws three kinds of page view: curves plotted from workbook cells, a block of cells as text,
 * and the fit parameter table, which also takes mouse input. The two workbook views store a sheet
 * name and 1-based ranges and read the cells again at every draw, so they follow changes in the
 * workbook. Their load_config and store_config must handle the same fields in the same order. The
 * fit parameter table gets its rows from the view engine and sends changes back to it.
 * Registration at the end ties type names to constructors.
 */
#include "views/workbook_views.h"

#include <algorithm>
#include <cmath>

#include "core/asked_numbers.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_engine.h"
#include "core/plot_navigation.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectra/collector_list.h"
#include "views/view_drawing.h"

namespace {

// The order of the fields here is the stored format; read_legend has to take them back in the same
// order.
void write_legend(object_stream& s, const legend_plotparameter& p) {
  for (std::int32_t v : {p.top, p.left, p.height, p.mode, p.width, p.decimals}) s.write_i32(v);
  for (bool a : p.active) s.write_bool(a);
}

legend_plotparameter read_legend(object_stream& s) {
  // Checked before the first read, so a short stream throws before any field is taken. The six
  // 32-bit numbers need 24 of these bytes, the rest is for the active flags.
  if (s.remaining() < 75) throw stream_error("Stream too short for a legend");
  legend_plotparameter p;
  for (std::int32_t* v : {&p.top, &p.left, &p.height, &p.mode, &p.width, &p.decimals}) *v = s.read_i32();
  for (bool& a : p.active) a = s.read_bool();
  return p;
}

// A range text into four fields; false when it does not parse (the message is shown).
bool parse_range(const std::string& text, std::int32_t& r1, std::int32_t& c1, std::int32_t& r2, std::int32_t& c2) {
  // Works on int copies that start with the current fields, so a field decompose_range leaves
  // alone keeps its value. They are copied back whether or not the text parsed.
  int a = r1, b = c1, c = r2, d = c2;
  const bool ok = decompose_range(text, a, b, c, d);
  r1 = a;
  c1 = b;
  r2 = c;
  c2 = d;
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// workbook_graph

workbook_graph::workbook_graph(bool by_rows, bool batch)
    : plotpara(std::make_unique<xy_plotparameter_object>()), list(std::make_unique<Tcollector_list>()),
      by_rows_(by_rows), batch_(batch) {
  // These four texts are also the keys used in register_workbook_view_types; a text changed here
  // must be changed there too.
  type_spec = batch ? (by_rows ? "Batch control graph (rows)" : "Batch control graph (columns)")
                    : (by_rows ? "Workbook graph (rows)" : "Workbook graph (columns)");
  name = batch ? "Batch control display" : "Workbook display";
  left = 100;
  top = 100;
  width = 5000;
  height = 5000;
  if (by_rows) {
    x_end_col = 5;
    y_start_row = 2;
    y_end_row = 2;
  } else {
    x_end_row = 5;
    y_start_col = 2;
    y_end_col = 2;
  }
  parameter.top = by_rows ? 200 : 170;
  parameter.left = 205;
  parameter.height = 6;
  parameter.mode = 1;
  parameter.width = 85;
  set_default_plot_parameters(*plotpara);
}

workbook_graph::~workbook_graph() = default;

// A workbook set in my_book comes first, then the batch control workbook for batch graphs or the
// report window for the others. The result can be null, for instance for a batch graph without an
// engine, so callers test it.
workbook_service* workbook_graph::book() const {
  if (my_book) return my_book;
  if (batch_) {
    view_engine* e = engine();
    return e ? e->view_batch_control_workbook() : nullptr;
  }
  return report_window();
}

// Throws away the old curves with their names and colours. The numbers given as names here last
// until draw finds labels in the cells. If new_spectrum returns null the list stays shorter than
// count, which is why the loops in draw run to list->count() and not to the size of the y range.
void workbook_graph::refill_curves(int count) {
  list->clear_list();
  for (int i = 0; i < count; ++i) {
    Tspectrum_object* s = list->new_spectrum("Spectrum");
    if (!s) break;
    s->name = std::to_string(i + 1);
    s->active = true;
  }
  list->autocolor();
}

void workbook_graph::initialize() {
  workbook_service* b = book();
  if (!b) return;
  // The selection is counted from 0, the ranges of the graph from 1.
  const int left_col = b->selection_rect_left() + 1, top_row = b->selection_rect_top() + 1;
  const int right_col = b->selection_rect_right() + 1, bottom_row = b->selection_rect_bottom() + 1;
  worksheet = b->active_sheet_name();
  x_start_row = top_row;
  x_start_col = left_col;
  if (by_rows_) {
    x_end_col = right_col;
    y_end_row = bottom_row;
    // The first selected row holds x and the rows below it the curves. Selected rows 0 to 3 give x
    // in row 1 and y in rows 2 to 4, so refill_curves makes three curves.
    y_start_row = x_start_row + 1;
    multiple = y_end_row - y_start_row > 0;
    if (multiple) refill_curves(y_end_row - y_start_row + 1);
  } else {
    x_end_row = bottom_row;
    y_end_col = right_col;
    y_start_col = x_start_col + 1;
  }
}

// Mirrors store_config. by_rows_ is not in this record: it comes from the constructor chosen by
// the type name and decides which three fields the next numbers belong to, so it must be right
// before loading starts.
void workbook_graph::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  plotpara->load_config(stream);
  x_start_col = stream.read_i32();
  x_start_row = stream.read_i32();
  if (by_rows_) {
    x_end_col = stream.read_i32();
    y_start_row = stream.read_i32();
    y_end_row = stream.read_i32();
  } else {
    x_end_row = stream.read_i32();
    y_start_col = stream.read_i32();
    y_end_col = stream.read_i32();
  }
  worksheet = read_record_text(stream, "worksheet name");
  list->load_config(stream);
  parameter = read_legend(stream);
  // Streams from before this generation have no such flag. Reading it regardless would consume a
  // byte that belongs to whatever follows.
  display_text = generation_from(file_object_version, gate_workbook_graph_display_text) ? stream.read_bool() : false;
  // Compared, not subtracted: the stored cells may be any 32-bit numbers.
  multiple = by_rows_ ? y_end_row > y_start_row : y_end_col > y_start_col;
}

void workbook_graph::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  plotpara->store_config(stream);
  stream.write_i32(x_start_col);
  stream.write_i32(x_start_row);
  if (by_rows_) {
    stream.write_i32(x_end_col);
    stream.write_i32(y_start_row);
    stream.write_i32(y_end_row);
  } else {
    stream.write_i32(x_end_row);
    stream.write_i32(y_start_col);
    stream.write_i32(y_end_col);
  }
  save_string_to_stream(worksheet, stream);
  list->store_config(stream);
  write_legend(stream, parameter);
  // Writing depends on the generation of the program, reading on that of the file; both use the
  // same gate, so a file read back finds the flag exactly when it was written.
  if (generation_from(program_object_version, gate_workbook_graph_display_text)) stream.write_bool(display_text);
}

void workbook_graph::edit() {
  auto& ui = user_interaction_service();
  if (!by_rows_)
    if (auto w = ui.input_box("Workbook display", "Enter name of workshheet: ", worksheet)) worksheet = *w;
  // x lies on a single row or column, so its end is set equal to its start before the range is
  // offered for editing.
  if (by_rows_)
    x_end_row = x_start_row;
  else
    x_end_col = x_start_col;
  if (auto r = ui.input_box("Workbook range", "Enter range of x-values",
                            compose_range(x_start_row, x_start_col, x_end_row, x_end_col)))
    parse_range(*r, x_start_row, x_start_col, x_end_row, x_end_col);
  // The y range is offered with the same extent as x along the data, so that the user normally
  // changes just the lines it covers. Cancelling a prompt keeps the range that was offered.
  if (by_rows_) {
    y_start_col = x_start_col;
    y_end_col = x_end_col;
  } else {
    y_start_row = x_start_row;
    y_end_row = x_end_row;
  }
  if (auto r = ui.input_box("Workbook range", "Enter range of y-values",
                            compose_range(y_start_row, y_start_col, y_end_row, y_end_col)))
    parse_range(*r, y_start_row, y_start_col, y_end_row, y_end_col);
  // The range includes both ends: y columns 2 to 4 give extra = 2 and need three curves. A list
  // that already has three is left alone and keeps its colours and line types.
  const int extra = by_rows_ ? y_end_row - y_start_row : y_end_col - y_start_col;
  multiple = extra > 0;
  if (multiple && list->count() != extra + 1) refill_curves(extra + 1);
  // With display_text set, draw shows no plot, so there are no plot settings to ask for.
  if (!display_text) edit_plotpara_only();
}

void workbook_graph::edit_plotpara_only() {
  xy_plotparameter_object backup;
  // The copy is taken before the dialog can change anything, so it holds the settings as they
  // were.
  backup.copy_from_object(*plotpara);
  run_plot_parameter_dialog(*plotpara, backup);
}

void workbook_graph::modify_plot(int action) {
  if (action == 2) edit_plotpara_only();
}

void workbook_graph::draw(drawing_surface& canvas) {
  if (!visible) return;
  // In this mode no cells are read: the row layout shows a plain box, the column layout nothing.
  if (display_text) {
    if (by_rows_) {
      set_pen_and_brush(canvas, make_rgb(255, 255, 0), make_rgb(128, 128, 128));
      canvas.rectangle(page_px(left), page_py(top), page_px(static_cast<double>(left) + width),
                       page_py(static_cast<double>(top) + height));
    }
    return;
  }
  workbook_service* b = book();
  if (!b) return;
  // x along one column (row) and the curves from the neighbouring ones.
  const auto cell_text = [&](int along, int across) {
    return by_rows_ ? b->read_cell_text(worksheet, across, along) : b->read_cell_text(worksheet, along, across);
  };
  const auto cell_number = [&](int along, int across) {
    return static_cast<float>(by_rows_ ? b->read_cell_number(worksheet, across, along)
                                       : b->read_cell_number(worksheet, along, across));
  };
  // From here on "along" counts the points of a curve and "across" picks the row or column it is
  // read from. By rows, along is a column number and across a row number; by columns it is the
  // other way round. The lambdas above swap them back for the workbook.
  const int along0 = by_rows_ ? x_start_col : x_start_row, along1 = by_rows_ ? x_end_col : x_end_row;
  const int x_line = by_rows_ ? x_start_row : x_start_col, y_line = by_rows_ ? y_start_row : y_start_col;
  // If the first x cell is not a number, the first cell of every line is taken as a heading: the x
  // one names the x axis, the y ones name the curves or, with a single curve, the y axis.
  labels_in_first_row = !b->cell_contains_number(worksheet, x_start_row, x_start_col);
  if (labels_in_first_row) {
    plotpara->x_axis->text = cell_text(along0, x_line);
    if (multiple) {
      for (int i = 0; i < list->count(); ++i) list->item(i).name = cell_text(along0, y_line + i);
    } else {
      plotpara->y_axis->text = cell_text(along0, y_line);
    }
  }
  // Points along 1 to 5 with a heading leave n = 4, read from position 2 on. A range whose end
  // lies before its start gives n = 0 instead of a negative size for the arrays below.
  const int n = std::max(0, along1 - along0 + 1 - (labels_in_first_row ? 1 : 0));
  const int first = along0 + (labels_in_first_row ? 1 : 0);
  // By rows the sheet has to be selected before its numbers are read. If that fails the loop is
  // skipped, and the arrays keep their former values, with 0 in new places.
  const bool readable = !by_rows_ || b->select_sheet(worksheet);
  x_data.resize(static_cast<std::size_t>(n), 0.0f);
  y_data.resize(static_cast<std::size_t>(n), 0.0f);
  // The read loop writes by index up to n - 1, so every curve needs its n points beforehand.
  for (int i = 0; i < list->count() && multiple; ++i) list->item(i).change_no_points(n);
  if (readable) {
    for (int k = 0; k < n; ++k) {
      x_data[static_cast<std::size_t>(k)] = cell_number(first + k, x_line);
      if (multiple)
        for (int i = 0; i < list->count(); ++i) list->item(i).y_data[static_cast<std::size_t>(k)] = cell_number(first + k, y_line + i);
      else
        y_data[static_cast<std::size_t>(k)] = cell_number(first + k, y_line);
    }
  }
  // This state is shared by the drawing routines, so the canvas and the pixel rectangle of this
  // view have to be set before the first plot call; otherwise values left by another view would
  // apply.
  drawing_state& d = drawing();
  d.current_dc = &canvas;
  d.measure_textextent_dc = &canvas;
  d.pixel_offset_x = page_px(left);
  d.pixel_offset_y = page_py(top);
  d.pixel_maxx = page_px(width);
  d.pixel_maxy = page_py(height);
  d.paint_mode = 10;
  if (!multiple) {
    bare_plot(x_data, y_data, false, 0.0f, 1.0f, n, *plotpara);
  } else {
    // The curves are drawn with the view's own plot parameters, changed for each one. The three
    // values are put back afterwards, since store_config would otherwise save those of the last
    // curve. After the first pass the frame mode is 0 for the curves that follow.
    const auto pen = plotpara->pen_data, mode = plotpara->line_mode, frame = plotpara->frame_mode;
    for (int i = 0; i < list->count(); ++i) {
      Tspectrum_object& s = list->item(i);
      plotpara->pen_data = s.color;
      plotpara->line_mode = s.line_type;
      if (s.active) bare_plot(x_data, s.y_data, false, 0.0f, 1.0f, n, *plotpara);
      plotpara->frame_mode = 0;
    }
    plotpara->pen_data = pen;
    plotpara->line_mode = mode;
    plotpara->frame_mode = frame;
    // Longer lists get no legend, which also limits the index into parameter.active.
    if (parameter.mode >= 1 && list->count() <= 50) {
      std::vector<std::string> names, texts;
      std::vector<std::int16_t> pens, modes;
      for (int i = 0; i < list->count(); ++i) {
        Tspectrum_object& s = list->item(i);
        // The flags go by position in the list, while the four vectors hold active curves alone.
        // With the second of three curves inactive, the third has flag 2 but entry 1 in the
        // vectors.
        parameter.active[static_cast<std::size_t>(i)] = s.active;
        if (!s.active) continue;
        names.push_back(s.name);
        texts.push_back(single_to_string(s.parameter, 10, 4));
        pens.push_back(s.color);
        modes.push_back(s.line_type);
      }
      draw_legend(parameter, names, texts, pens, modes);
    }
  }
  select_pen(1);
}

// ---------------------------------------------------------------------------
// workbook_text_view

workbook_text_view::workbook_text_view() {
  type_spec = "Workbook text";
  required_object_generation = 3.24f;
  make_name();
  translate();
}

workbook_service* workbook_text_view::book() const { return my_book ? my_book : report_window(); }

// Writes the form that take_name reads, so the name doubles as the text the user edits.
void workbook_text_view::make_name() {
  name = worksheet + " (" + compose_range(start_row, start_col, end_row, end_col) + ")";
}

// Takes the sheet and range out of the name and selects that sheet in the workbook. A name without
// a bracket leaves both fields as they were, but the sheet is still checked.
bool workbook_text_view::take_name() {
  // Searched from the end, because a sheet name may contain brackets itself: in "Data (old)
  // (range)" the sheet is "Data (old)".
  const std::size_t open = name.rfind('(');
  if (open != std::string::npos) {
    worksheet = trim(name.substr(0, open));
    std::string inside = name.substr(open + 1);
    const std::size_t close = inside.find(')');
    if (close != std::string::npos) inside = inside.substr(0, close);
    parse_range(trim(inside), start_row, start_col, end_row, end_col);
  }
  workbook_service* b = book();
  if (!b || !b->select_sheet(worksheet)) {
    show_error_message("Warning: " + name + " is not a valid workbook range!");
    return false;
  }
  return true;
}

void workbook_text_view::load_config(object_stream& stream) {
  text_view::load_config(stream);
  // Column comes before row here, the reverse of the argument order of compose_range and
  // parse_range; store_config writes the same order.
  start_col = stream.read_i32();
  start_row = stream.read_i32();
  end_col = stream.read_i32();
  end_row = stream.read_i32();
  worksheet = read_record_text(stream, "worksheet name");
  // The name follows from the fields just read, so it is built again after them and before
  // translate.
  make_name();
  translate();
}

void workbook_text_view::store_config(object_stream& stream) {
  text_view::store_config(stream);
  stream.write_i32(start_col);
  stream.write_i32(start_row);
  stream.write_i32(end_col);
  stream.write_i32(end_row);
  save_string_to_stream(worksheet, stream);
}

void workbook_text_view::edit() {
  // Rebuilt first, so the prompt offers the present sheet and range even if the name was changed
  // elsewhere.
  make_name();
  if (auto text = user_interaction_service().input_box("Text view paramters", "Text:", name)) name = *text;
  take_name();
  translate();
}

void workbook_text_view::draw(drawing_surface& canvas) {
  if (!visible) return;
  const int c = end_col - start_col + 1, n = end_row - start_row + 1;
  // A reversed range draws nothing; the divisions below also need at least one row and one column.
  if (c < 1 || n < 1) return;
  workbook_service* b = book();
  if (!b) return;
  transparent_brush_scope brush(canvas);
  // The row height stays unrounded for the font size. 100 pixels for 3 rows give 33.33, hence a
  // step of 33 and a font of 23.
  const double exact_h = height * static_cast<double>(pixel_factor_y) / n;
  const int cw = round_to_int(width * static_cast<double>(pixel_factor_x) / c), ch = round_to_int(exact_h);
  set_page_font(canvas, round_to_int(0.7 * exact_h), the_color);
  const int x0 = page_px(left), y0 = page_py(top);
  for (int i = 0; i < c; ++i)
    for (int j = 0; j < n; ++j)
      text_top_left(canvas, x0 + i * cw, y0 + j * ch, b->read_cell_text_with_format(worksheet, start_row + j, start_col + i));
}

// ---------------------------------------------------------------------------
// fit_parameter_list_view

fit_parameter_list_view::fit_parameter_list_view() {
  type_spec = "Fit parameters";
  name = "Current fit parameters";
  width = 4000;
  height = 4000;
  translate();
}

void fit_parameter_list_view::edit() {
  if (view_engine* e = engine()) e->view_show_fit_parameter_list();
}

// Turns the page rectangle into pixels and stores the result in members. draw and click both start
// with it, so a click is matched against the same rows and columns that are drawn. Returns false
// without an engine.
bool fit_parameter_list_view::compute_geometry() {
  view_engine* e = engine();
  if (!e) return false;
  hei = page_py(height);
  np = e->view_fit_parameter_count();
  // At least ten rows are assumed, so a short list does not get oversized ones: 400 pixels with 4
  // parameters give rows of 40, not 100.
  cell_hei = hei / std::max(np, 10);
  l = page_px(left);
  t = page_py(top);
  r = page_px(static_cast<double>(left) + width);
  // A twentieth of the width is the unit of the columns: one for the mode, one for the minimum,
  // one at the right edge for the maximum, and the 17 or so between them for the value bar. click
  // relies on the same division.
  ll = (r - l) / 20;
  return true;
}

void fit_parameter_list_view::draw(drawing_surface& canvas) {
  select_width = width;
  select_height = height;
  if (!visible || !compute_geometry()) return;
  view_engine* e = engine();
  const colorref grey = make_rgb(100, 100, 100);
  // The brush is changed many times below and put back at the end for whoever draws next on this
  // canvas.
  const surface_brush saved = canvas.brush();
  set_pen_and_brush(canvas, grey, grey);
  const double exact_row = static_cast<double>(hei) / std::max(np, 10);
  set_page_font(canvas, round_to_int(0.6 * exact_row), the_color);
  canvas.set_brush(surface_brush{true, make_rgb(120, 120, 120)});
  canvas.rectangle(l, t, r, t + np * cell_hei + 1);
  std::vector<view_engine::fit_parameter_row> rows;
  for (int i = 0; i < np; ++i) rows.push_back(e->view_fit_parameter(i));
  const auto box = [&](colorref c, int x1, int y1, int x2, int y2) {
    canvas.set_brush(surface_brush{true, c});
    canvas.rectangle(x1, y1, x2, y2);
  };
  for (int i = 0; i < np; ++i) {
    const int y1 = t + i * cell_hei + 1, y2 = t + (i + 1) * cell_hei;
    box(rows[static_cast<std::size_t>(i)].min_max_colour, l + ll + 1, y1, l + 2 * ll - 1, y2);
    box(rows[static_cast<std::size_t>(i)].min_max_colour, r - ll + 1, y1, r - 1, y2);
    box(rows[static_cast<std::size_t>(i)].mode_colour, l + 1, y1, l + ll - 1, y2);
  }
  for (int i = 0; i < np; ++i) box(make_rgb(220, 220, 220), l + 2 * ll, t + i * cell_hei + 1, r - ll, t + (i + 1) * cell_hei);
  for (int i = 0; i < np; ++i) {
    const auto& row = rows[static_cast<std::size_t>(i)];
    // The share of the bar that is filled. Limits 0 and 10 with a best value of 2.5 give 0.25; at
    // a width of 400 the bar area is 340 pixels, so 85 are filled. Equal limits would divide by
    // zero and show half a bar instead.
    const double f = row.range_max == row.range_min ? 0.5 : (row.best_value - row.range_min) / (row.range_max - row.range_min);
    box(row.bar_colour, l + 2 * ll, t + i * cell_hei + 1, l + 2 * ll + round_to_int(f * (r - l - 3 * ll)), t + (i + 1) * cell_hei);
  }
  // The font shrinks until the value and name texts fit their widths.
  int size = std::max(1, canvas.text_extent("M").height * 2 / 3);
  set_page_font(canvas, size, the_color);
  font_scaling = 1.0f;
  for (const auto& row : rows) {
    // Measured in the starting font set just above; the scale is relative to that size, so the
    // font must not change inside this loop.
    const int value_w = canvas.text_extent(row.value_text).width, name_w = canvas.text_extent(row.name_text).width;
    // A value may take a seventh of the width, a name two thirds, and the smallest ratio of all
    // rows wins. At a width of 420 a value 80 pixels wide has room for 60, which gives 0.75 and
    // turns size 12 into 9. Empty texts are passed over, as their width would be a divisor of 0.
    if (value_w > 0) font_scaling = std::min(font_scaling, static_cast<float>((r - l) / 7) / static_cast<float>(value_w));
    if (name_w > 0) font_scaling = std::min(font_scaling, static_cast<float>(2.0 * (r - l) / 3.0) / static_cast<float>(name_w));
  }
  if (font_scaling < 1.0f) size = std::max(1, static_cast<int>(size * font_scaling));
  set_page_font(canvas, size, 0);
  // Centres a line of text in its row, measured after the final font is set.
  const int offset = (cell_hei - canvas.text_extent("M").height) / 2;
  canvas.set_brush(surface_brush{false, saved.color});
  for (int i = 0; i < np; ++i) {
    const auto& row = rows[static_cast<std::size_t>(i)];
    const int y = t + i * cell_hei + offset;
    const int vw = canvas.text_extent(row.value_text).width;
    // Value and mode texts are centred on their positions by half their own width, while names
    // start at a fixed x so that they line up.
    text_top_left(canvas, l + ll + (r - l) / 8 - vw / 2, y, row.value_text);
    text_top_left(canvas, l + ll + (r - l) / 4, y, row.name_text);
    const int mw = canvas.text_extent(row.mode_text).width;
    text_top_left(canvas, l + ll / 2 - mw / 2, y, row.mode_text);
  }
  canvas.set_brush(saved);
}

// A press picks the row and remembers it in the_parameter; later moves keep using that row even
// when the pointer leaves it, so a drag changes one parameter. The geometry is computed anew
// because the size or the number of parameters may have changed since the last draw.
void fit_parameter_list_view::click(int x, int y, bool mouse_move_flag) {
  if (!compute_geometry() || cell_hei <= 0) return;
  view_engine* e = engine();
  int i = the_parameter;
  if (!mouse_move_flag) {
    i = (y - t) / cell_hei;
    // Integer division rounds towards zero, so a point 5 pixels above the table would still give
    // row 0; y < t catches it. A press outside the rows also clears the remembered row, and moves
    // after it do nothing.
    if (y < t || i < 0 || i >= np) {
      the_parameter = -1;
      return;
    }
    the_parameter = i;
  }
  if (i < 0 || i >= np) return;
  const int span = r - l - 3 * ll;
  if (span == 0) return;
  // Position along the value bar, 0 at its left end and 1 at its right. With l = 0, r = 400 and ll
  // = 20 the span is 340, so x = 210 gives 0.5.
  double u = static_cast<double>(x - l - 2 * ll) / span;
  const view_engine::fit_parameter_row row = e->view_fit_parameter(i);
  auto& ui = user_interaction_service();
  // Asks for one limit, offering the current one; without an answer the limit stays as it is.
  const auto ask_limit = [&](bool maximum) {
    const double current = maximum ? row.range_max : row.range_min;
    const auto refused = [](const std::string& answer) {
      return "New value: " + answer + ".  This value is not allowed. Please try again!";
    };
    if (auto v = ask_single(ui, "Fit parameter", maximum ? "Fit parameter maximum: " : "Fit parameter minimum: ",
                            trim(single_to_string(static_cast<float>(current), 10, 4)), {}, refusals_saying(refused)))
      e->view_set_fit_parameter_limit(i, maximum, *v);
  };
  // The side columns in units of the bar: a twentieth of the width is about 0.059 of the span, so
  // the minimum column lies between -0.06 and 0 and the mode column to the left of it. The small
  // margins of 0.01 next to the bar still count as the bar, which makes its ends easier to hit.
  // Moves skip these three cases, so a drag across a side column opens no prompt and steps no
  // mode.
  if (!mouse_move_flag && u > 1.01) {
    ask_limit(true);
  } else if (!mouse_move_flag && u > -0.06 && u < -0.01) {
    ask_limit(false);
  } else if (!mouse_move_flag && u < -0.06) {
    // The upper half of the row steps the mode forward, the lower half back.
    e->view_step_fit_parameter_mode(i, y - t - i * cell_hei < cell_hei / 2 ? 1 : -1);
  } else if (row.range_min != row.range_max) {
    // Dragging past an end sends the limit itself. Inside, limits 2 and 6 with u = 0.25 send 3.
    u = std::clamp(u, 0.0, 1.0);
    e->view_send_fit_parameter_value(i, row.range_min + (row.range_max - row.range_min) * u);
  }
}

// ---------------------------------------------------------------------------

void register_workbook_view_types() {
  // Wraps a constructor so that its result becomes a vexor_object pointer; the text the registry
  // passes is not used. The key has to equal the type_spec that the constructor sets, or a stored
  // view would not find its type again. For the graphs the flags are by_rows, then batch.
  const auto add = [](const char* type, auto make) {
    object_types().add(view_element_family, type,
                       [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
  };
  add("Workbook graph (columns)", [] { return std::make_unique<workbook_graph>(false, false); });
  add("Workbook graph (rows)", [] { return std::make_unique<workbook_graph>(true, false); });
  add("Batch control graph (columns)", [] { return std::make_unique<workbook_graph>(false, true); });
  add("Batch control graph (rows)", [] { return std::make_unique<workbook_graph>(true, true); });
  add("Workbook text", [] { return std::make_unique<workbook_text_view>(); });
  add("Fit parameters", [] { return std::make_unique<fit_parameter_list_view>(); });
}
