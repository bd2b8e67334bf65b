/*
 * Holds three spectra of a coating, transmittance and the reflectances of top and bottom, as plain
 * vectors on the one spectral grid (min, max, no_points) of the base field. Files, workbooks and
 * data tables are first read into a temporary field, checked there, and then resampled at the
 * coating's own wavenumbers, so an import never changes the grid. Lookups go the other way: a
 * wavenumber is converted to a fractional index and interpolated linearly. The vectors must have
 * no_points entries whenever they are stored, exported or drawn, because those loops index them by
 * point number. Values are meant as fractions, so data in percent have to be divided by 100.
 */
#include "layers/measured_coating_data.h"

#include <algorithm>
#include <cmath>

#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "core/drawing_surface.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/plot_engine.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectra/column_text_import.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"

Tmeasured_coating_data::Tmeasured_coating_data(std::string name) : Tgeneric_y_field(std::move(name)) {
  type_spec = type_name_measured_coating_data;
  required_object_generation = 2.76f;
  set_range(320.0f, 2500.0f, 500, spec_unit_type::nanometer);
  // Gives the three vectors their 500 zero entries, so that a new object can be plotted or
  // exported before anything is imported.
  change_no_points(500);
  if (plotpara && plotpara->y_axis) plotpara->y_axis->text = "R / T";
}

// Turns the wavenumber into the grid's unit and then into a fractional index r. With 500 points
// from 320 to 2500, x = 1410 gives r = 0.5 * 499 = 249.5, the mean of y[249] and y[250]. An empty
// spectrum yields 0, a single point or a grid of zero width the first value.
float Tmeasured_coating_data::interpol_in(const std::vector<float>& y, float wavenumber) const {
  const auto n = static_cast<std::int32_t>(y.size());
  if (n == 0) return 0.0f;
  if (n == 1 || max == min) return y.front();
  const float x = x_from_wavenumber(wavenumber);
  const float r = (x - min) / (max - min) * static_cast<float>(n - 1);
  // Must come before the cast below, since converting an infinite or NaN float to an integer is
  // undefined. NaN fails r > 0 and takes the first value.
  if (!std::isfinite(r)) return r > 0 ? y.back() : y.front();
  if (r <= -1.0f) return y.front();
  const auto i = static_cast<std::int32_t>(r);  // toward zero
  const float f = r - static_cast<float>(i);
  if (i < 0) return y.front();
  if (i < n - 1) return y[static_cast<std::size_t>(i)] + f * (y[static_cast<std::size_t>(i) + 1] - y[static_cast<std::size_t>(i)]);
  return y.back();
}

// The base call comes first because it sets no_points, from which the sizes are taken. Existing
// values keep their index, not their wavelength, and added points are 0; a negative count is
// treated as 0.
void Tmeasured_coating_data::change_no_points(std::int32_t n) {
  Tgeneric_y_field::change_no_points(n);
  const auto size = static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0));
  transmittance.resize(size, 0.0f);
  reflectance_top.resize(size, 0.0f);
  reflectance_bottom.resize(size, 0.0f);
}

// Wavenumber is the common coordinate here: the source may have another range, unit or number of
// points. The whole target is overwritten, and points outside the source's range get whatever its
// interpol returns there.
void Tmeasured_coating_data::resample_into(std::vector<float>& target, const Tgeneric_y_field& source) {
  target.resize(static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0)));
  for (std::int32_t i = 0; i < no_points; ++i) target[static_cast<std::size_t>(i)] = source.interpol(wavenumber_from_point(i));
}

namespace {

// The coating's spectra are fractions of a reflectance or a transmittance.
measured_quantity quantity_of(const Tmeasured_coating_data& d, const std::vector<float>& target) {
  // Compares addresses, not contents: the caller must pass the member vector itself. A copy of the
  // transmittance would be taken for a reflectance.
  return &target == &d.transmittance ? measured_quantity::transmittance : measured_quantity::reflectance;
}

}  // namespace

// To be called before the import, which runs import_check on the data it has read. The flag only
// tells the check that a division by 100 will follow; nothing is divided here.
void Tmeasured_coating_data::prepare_import_field(Tgeneric_y_field& field, const std::vector<float>& target,
                                                  bool divides_by_100) const {
  field.spectral_unit = spectral_unit;
  const measured_quantity q = quantity_of(*this, target);
  const std::string name = object_name + (q == measured_quantity::transmittance ? ": transmittance"
                                          : &target == &reflectance_top       ? ": reflectance top"
                                                                              : ": reflectance bottom");
  // The field is captured by reference and holds this callback itself, so it has to stay in place
  // until the import is done. Its unit is read when the check runs, not now; q and name are
  // copies.
  field.import_check = [&field, q, name, divides_by_100](spectrum_import& data, import_messages& messages) {
    return check_measured_import(data, field.spectral_unit, q, name, divides_by_100, messages);
  };
}

bool Tmeasured_coating_data::import_into(std::vector<float>& target, const std::string& filename, int format,
                                         int option, bool divides_by_100) {
  Tgeneric_y_field temporary("temporary spectrum");
  prepare_import_field(temporary, target, divides_by_100);
  // A failed or refused import leaves before the target, input_path and the remembered format are
  // touched.
  if (!import_spectrum_into(temporary, filename, format, option, spectrum_family::form_based)) return false;
  resample_into(target, temporary);
  input_path = filename;
  last_importfilterindex = format;
  data_changed = true;
  return true;
}

bool Tmeasured_coating_data::import_t(const std::string& f, int format, int option) {
  return import_into(transmittance, f, format, option);
}
bool Tmeasured_coating_data::import_r_top(const std::string& f, int format, int option) {
  return import_into(reflectance_top, f, format, option);
}
bool Tmeasured_coating_data::import_r_bottom(const std::string& f, int format, int option) {
  return import_into(reflectance_bottom, f, format, option);
}

// Scales all three spectra, whichever of them were imported in percent: 85 becomes 0.85. Each call
// divides again.
void Tmeasured_coating_data::divide_by_100() {
  for (auto* v : {&transmittance, &reflectance_top, &reflectance_bottom})
    for (float& x : *v) x /= 100.0f;
  data_changed = true;
}

// Takes commands such as "import reflectance top,a.txt,2,divide by 100": spectrum, file, format
// number, optional scaling. The result tells whether the command was recognized, not whether the
// import succeeded.
bool Tmeasured_coating_data::process_command(const std::string& text) {
  const bool has_comma = text.find(',') != std::string::npos;
  const std::string command = has_comma ? item_from_string_comma(text, 1) : trim(text);
  std::vector<float>* target = nullptr;
  if (command == "import transmittance") target = &transmittance;
  else if (command == "import reflectance top") target = &reflectance_top;
  else if (command == "import reflectance bottom") target = &reflectance_bottom;
  if (!target) return false;
  input_path = has_comma ? item_from_string_comma(text, 2) : std::string{};
  std::int32_t format = 0;
  // A readable format number is remembered for later commands and dialogs, even if this import
  // fails; without one the last format is used again.
  if (has_comma && integer_from_string(item_from_string_comma(text, 3), format)) last_importfilterindex = format;
  // Without a window the dialog answers with the proposed file and format.
  const int use_format = last_importfilterindex > 0 ? last_importfilterindex : 1;
  const bool divides = has_comma && lower_trimmed(item_from_string_comma(text, 4)) == "divide by 100";
  // The division touches only the spectrum just imported, and only after success; otherwise a
  // failed import would scale the old values down.
  if (!input_path.empty() && import_into(*target, input_path, use_format, 0, divides) && divides)
    for (float& x : *target) x /= 100.0f;
  update_plot();
  return true;
}

void Tmeasured_coating_data::load_config(object_stream& stream) {
  Tgeneric_y_field::load_config(stream);
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0));
  // Each point takes three Singles of 4 bytes, 12 in all. Asking for them before the vectors are
  // allocated keeps a damaged point count from causing a huge allocation.
  stream.require(n, 12, "measured coating spectra");
  std::vector<float> t(n), rt(n), rb(n);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = stream.read_f32();
    rt[i] = stream.read_f32();
    rb[i] = stream.read_f32();
  }
  // The members are replaced only once all points have been read.
  transmittance = std::move(t);
  reflectance_top = std::move(rt);
  reflectance_bottom = std::move(rb);
}

void Tmeasured_coating_data::store_config(object_stream& stream) {
  Tgeneric_y_field::store_config(stream);
  // Sizes are matched to the no_points of the base record just written, because load_config reads
  // exactly that many triples, in the order transmittance, top, bottom.
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0));
  transmittance.resize(n, 0.0f);
  reflectance_top.resize(n, 0.0f);
  reflectance_bottom.resize(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    stream.write_f32(transmittance[i]);
    stream.write_f32(reflectance_top[i]);
    stream.write_f32(reflectance_bottom[i]);
  }
}

void Tmeasured_coating_data::auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) {
  if (!plotpara || !plotpara->x_axis || !plotpara->y_axis) return;
  // With decimals >= 0 the margin is 5 % of the span, otherwise 5 % of each limit. For 320 to 2500
  // the first gives 211 to 2609, the second 304 to 2625.
  auto margins = [](axis_object& a, float lo, float hi) {
    const float s = hi - lo;
    if (a.decimals >= 0) {
      a.data_min = lo - 0.05f * s;
      a.data_max = hi + 0.05f * s;
    } else {
      a.data_min = 0.95f * lo;
      a.data_max = 1.05f * hi;
    }
    a.tick_length = 0;
  };
  if (scale_x_axis) margins(*plotpara->x_axis, min, max);
  if (scale_y_axis) {
    float lo = 0, hi = 0;
    bool first = true;
    for (const auto* v : {&transmittance, &reflectance_top, &reflectance_bottom})
      for (float x : *v) {
        if (first) lo = hi = x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        first = false;
      }
    // A flat or empty set of spectra would give an axis of zero length; all zeros become the range
    // 0 to 1.
    if (hi <= lo) hi = lo + 1.0f;
    margins(*plotpara->y_axis, lo, hi);
    plotpara->x_axis->len = std::max(plotpara->x_axis->len, 5.0f);
    plotpara->y_axis->len = std::max(plotpara->y_axis->len, 5.0f);
  }
  update_plot();
}

// ----- workbook and data-table imports -----

bool Tmeasured_coating_data::take_import(std::vector<float>& target, spectrum_import_result r) {
  Tgeneric_y_field temporary("temporary spectrum");
  prepare_import_field(temporary, target, false);
  if (!take_spectrum_import(temporary, r)) return false;
  resample_into(target, temporary);
  data_changed = true;
  return true;
}

bool Tmeasured_coating_data::import_t_from_arbitrary_workbook_with_offset(workbook_service& book,
                                                                        const std::string& sheet, int row, int col,
                                                                        int offset) {
  return take_import(transmittance, import_from_arbitrary_workbook_with_offset(book, sheet, row, col, offset));
}
bool Tmeasured_coating_data::import_r_top_from_arbitrary_workbook_with_offset(workbook_service& book,
                                                                            const std::string& sheet, int row,
                                                                            int col, int offset) {
  return take_import(reflectance_top, import_from_arbitrary_workbook_with_offset(book, sheet, row, col, offset));
}
bool Tmeasured_coating_data::import_r_bottom_from_arbitrary_workbook_with_offset(workbook_service& book,
                                                                               const std::string& sheet, int row,
                                                                               int col, int offset) {
  return take_import(reflectance_bottom, import_from_arbitrary_workbook_with_offset(book, sheet, row, col, offset));
}

// Maps a y column (0 to 2) of the given order to its spectrum: for rtop_t_rbottom, position 1 is
// the transmittance. Positions other than 0 and 1 count as the third column.
std::vector<float>* Tmeasured_coating_data::spectrum_of(column_order order, int position) {
  static constexpr int t = 0, top = 1, bottom = 2;
  int which = t;
  switch (order) {
    case column_order::t_rtop_rbottom: which = position == 0 ? t : position == 1 ? top : bottom; break;
    case column_order::rtop_t_rbottom: which = position == 0 ? top : position == 1 ? t : bottom; break;
    case column_order::rtop_rbottom_t: which = position == 0 ? top : position == 1 ? bottom : t; break;
  }
  return which == t ? &transmittance : which == top ? &reflectance_top : &reflectance_bottom;
}

bool Tmeasured_coating_data::import_data_table(const std::string& filename, int format, column_order order) {
  // The first y column through the chosen format.
  Tgeneric_y_field temporary("temporary spectrum");
  prepare_import_field(temporary, *spectrum_of(order, 0), false);
  if (!import_spectrum_into(temporary, filename, format, 0, spectrum_family::form_based)) return false;
  resample_into(*spectrum_of(order, 0), temporary);
  data_changed = true;
  // Only format 2 can supply the further columns. With another one the first spectrum has already
  // been replaced at this point, while input_path and the remembered format stay as they were.
  if (format != 2) {
    show_error_message("Error!\n\rFile format must be xy-format for this action!");
    update_plot();
    return false;
  }
  input_path = filename;
  last_importfilterindex = format;
  const auto text = read_file_text(filename, measurement_file_limit, nullptr);
  for (int column = 2; column <= 3 && text; ++column) {
    import_messages messages;
    const auto grid = import_multi_xy_text(*text, column, false, messages);
    messages.show();
    if (!grid) continue;
    Tgeneric_y_field y("temporary spectrum");
    // The parsed grid carries only limits and values, so the unit is taken over from the first
    // column's import.
    y.spectral_unit = temporary.spectral_unit;
    y.set_data(grid->min, grid->max, grid->values);
    // Text column 2 is position 1 and column 3 position 2. A column that cannot be read is skipped
    // above and its spectrum keeps its old values.
    resample_into(*spectrum_of(order, column - 1), y);
  }
  update_plot();
  return true;
}

bool Tmeasured_coating_data::import_data_table_click(column_order order) {
  const auto& table = import_format_table(spectrum_family::form_based);
  const std::string filter = file_dialog_filter(table);
  // Preselects filter 2, the xy format import_data_table needs. The filter index returned is used
  // directly as the format number.
  const auto choice = user_interaction_service().open_file_of_type(
      user_title.empty() ? "Import data table" : user_title, filter, input_path, 2);
  if (!choice || choice->path.empty()) return false;
  return import_data_table(choice->path, choice->filter_index, order);
}

bool Tmeasured_coating_data::import_spectrum_click(std::vector<float>& target, const std::string& default_title) {
  const auto& table = import_format_table(spectrum_family::form_based);
  const std::string filter = file_dialog_filter(table);
  const auto choice = user_interaction_service().open_file_of_type(
      user_title.empty() ? default_title : user_title, filter, input_path,
      last_importfilterindex > 0 ? last_importfilterindex : 1);
  if (!choice || choice->path.empty()) return false;
  const bool ok = import_into(target, choice->path, choice->filter_index, 0);
  update_plot();
  return ok;
}

bool Tmeasured_coating_data::import_workbook_columns(workbook_service& book, column_order order) {
  bool any = take_import(*spectrum_of(order, 0), import_workbook(book));
  // take_import stands left of || so that it runs even if an earlier column succeeded; the other
  // way round, the remaining columns would be skipped. The result is true if at least one spectrum
  // was taken.
  any = take_import(*spectrum_of(order, 1), import_workbook_offset(book, 1)) || any;
  any = take_import(*spectrum_of(order, 2), import_workbook_offset(book, 2)) || any;
  update_plot();
  return any;
}

// Writes four columns from the current cell: x, then transmittance and top reflectance in the
// order chosen by t_first, then bottom reflectance.
void Tmeasured_coating_data::export_workbook_columns(workbook_service& book, bool t_first) {
  const std::string sheet = book.active_sheet_name();
  const int row = book.row() + 1, col = book.col() + 1;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    book.write_cell_number(sheet, row + i, col, xval(i));
    book.write_cell_number(sheet, row + i, col + 1, t_first ? transmittance[k] : reflectance_top[k]);
    book.write_cell_number(sheet, row + i, col + 2, t_first ? reflectance_top[k] : transmittance[k]);
    book.write_cell_number(sheet, row + i, col + 3, reflectance_bottom[k]);
  }
}

void Tmeasured_coating_data::Dividespectraby1001Click() {
  divide_by_100();
  update_plot();
}

void Tmeasured_coating_data::do_plot(drawing_surface& canvas) {
  if (!plotpara) return;
  xy_plotparameter_object& p = *plotpara;
  p.title.clear();
  const std::int16_t pen = p.pen_data, frame = p.frame_mode;
  p.pen_data = 1;
  bare_plot({}, transmittance, true, min, max, no_points, p);
  // The first curve is drawn with the caller's frame mode, the other two with 0. Pen and frame
  // mode are put back before the axis check below can return.
  p.frame_mode = 0;
  p.pen_data = 2;
  bare_plot({}, reflectance_top, true, min, max, no_points, p);
  p.pen_data = 4;
  bare_plot({}, reflectance_bottom, true, min, max, no_points, p);
  p.pen_data = pen;
  p.frame_mode = frame;
  // The legend row above the graph.
  if (!p.x_axis || !p.y_axis) return;
  // The legend sits 10 % of the axis length above the graph's upper end. Its pens 1, 2 and 4 must
  // match those of the curves above.
  const float y_mm = p.y_axis->offset + 1.1f * p.y_axis->len;
  const float L = p.x_axis->len, x0 = p.x_axis->offset;
  surface_font font = canvas.font();
  font.face = drawing().font_string;
  font.cell_height = std::max(8, static_cast<int>(ys(0.0f) - ys(6.0f)));
  canvas.set_font(font);
  const struct {
    float at;
    int pen;
    const char* text;
  } entries[] = {{L / 6.0f, 1, "Transmittance"}, {0.475f * L, 2, "Reflectance top"}, {5.0f * L / 6.0f, 4, "Reflectance bottom"}};
  for (const auto& e : entries) {
    select_pen(e.pen);
    const int x = static_cast<int>(xs(x0 + e.at)), y = static_cast<int>(ys(y_mm));
    canvas.set_pen(drawing().current_pen);
    canvas.draw_line(x - 30, y - font.cell_height / 3, x - 8, y - font.cell_height / 3);
    canvas.set_text_color(drawing().current_pen.color);
    canvas.text_out(x, y, e.text);
  }
}
