/*
 * Holds the collected spectra of a list and lets a grid edit them, a stream store them and
 * plotting code read them. Each spectrum keeps equidistant values between min and max in its own
 * spectral unit, and readers go through the wavenumber, so spectra in different units can be
 * sampled on one common grid. The list owns its spectra and shows them one grid row lower than
 * their index, row 0 being the header. Interpolation over the parameter relies on ascending
 * parameters, which edits and insertions do not maintain; sort() must be called for that. Loading
 * gathers the whole content first and replaces the old one only at the end.
 */
#include "spectra/collector_list.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "core/asked_numbers.h"
#include "core/engine_services.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/path_names.h"
#include "core/plot_parameters.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "spectra/field_base.h"

// ---------------------------------------------------------------------------
// One collected spectrum
// ---------------------------------------------------------------------------

void Tspectrum_object::change_no_points(std::int32_t n) {
  // A negative count becomes 0. Values below the new count are kept and added points start at 0,
  // so growing from 3 to 5 points leaves the first three as they were.
  no_points = n < 0 ? 0 : n;
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);
}

float Tspectrum_object::x_from_wavenumber(float wavenumber) const {
  return x_from_wavenumber_in(spectral_unit, wavenumber);
}

float Tspectrum_object::convert_to_wavenumber(float x, spec_unit_type unit) {
  return wavenumber_from_spectral_position(x, unit);
}

// The wavenumber is first turned into a position in this spectrum's own unit, because min and max
// are given in that unit. The length comes from y_data and not from no_points, so the two must
// agree.
float Tspectrum_object::interpol(float wavenumber) const {
  return interpolate_equidistant(y_data.data(), static_cast<std::int32_t>(y_data.size()), min, max,
                                 x_from_wavenumber(wavenumber));
}

// Samples the spectrum on the caller's grid of np positions from dmin to dmax. These are in the
// caller's unit, which may differ from spectral_unit, so each goes to a wavenumber first and
// interpol() converts it back into the own unit. With np of 0 or less the result is empty.
void Tspectrum_object::give_field(std::int32_t np, float dmin, float dmax, spec_unit_type unit,
                                  std::vector<float>& values) const {
  values.assign(static_cast<std::size_t>(np > 0 ? np : 0), 0.0f);
  for (std::int32_t i = 0; i < np; ++i)
    values[static_cast<std::size_t>(i)] = interpol(convert_to_wavenumber(equidistant_position(dmin, dmax, np, i), unit));
}

// The order of the reads is the file format and has to match store_config(). Members are assigned
// only after the last read, so an exception on the way leaves the spectrum as it was.
void Tspectrum_object::load_config(object_stream& s) {
  const std::int32_t n = s.read_count32(4, "collected spectrum points");
  std::string new_name, new_file;
  // Two layouts exist: later file generations hold the names as stream strings, earlier ones as
  // short strings of 50. Reading goes by the generation of the file, storing by that of the
  // program.
  if (generation_from(file_object_version, gate_collected_names)) {
    new_name = load_string_from_stream(s);
    new_file = load_string_from_stream(s);
  } else {
    new_name = read_short_string(s, 50);
    new_file = read_short_string(s, 50);
  }
  const std::uint8_t unit = s.read_u8();
  // Checked before the cast further down, so that no value beyond the last enumerator gets into
  // spectral_unit.
  if (unit > static_cast<std::uint8_t>(spec_unit_type::none))
    throw object_load_error("Collected spectrum " + new_name + ": unknown spectral unit");
  const float new_min = s.read_f32(), new_max = s.read_f32();
  s.require(static_cast<std::size_t>(n), 4, "collected spectrum values");
  std::vector<float> values(static_cast<std::size_t>(n));
  for (float& v : values) v = s.read_f32();
  const std::int16_t new_color = s.read_i16(), new_line_type = s.read_i16();
  const float new_parameter = s.read_f32();
  const bool new_active = s.read_bool();
  // Store_config() ends a spectrum with one extra byte. It has to be consumed, although its value
  // is not used, or the next object would start one byte early.
  s.read_u8();
  no_points = n;
  name = std::move(new_name);
  filename = std::move(new_file);
  spectral_unit = static_cast<spec_unit_type>(unit);
  min = new_min, max = new_max;
  y_data = std::move(values);
  color = new_color, line_type = new_line_type;
  parameter = new_parameter;
  active = new_active;
}

void Tspectrum_object::store_config(object_stream& s) const {
  // The count is taken from y_data itself, so it matches the number of values written in the loop
  // below.
  s.write_i32(static_cast<std::int32_t>(y_data.size()));
  if (generation_from(program_object_version, gate_collected_names)) {
    save_string_to_stream(name, s);
    save_string_to_stream(filename, s);
  } else {
    write_short_string(s, name, 50);
    write_short_string(s, filename, 50);
  }
  s.write_u8(static_cast<std::uint8_t>(spectral_unit));
  s.write_f32(min);
  s.write_f32(max);
  for (float v : y_data) s.write_f32(v);
  s.write_i16(color);
  s.write_i16(line_type);
  s.write_f32(parameter);
  s.write_bool(active);
  s.write_u8(1);
}

// Unlike the base version, this takes x directly as a position between min and max, with no unit
// conversion. The normalization passes angles in degrees.
float Tspectrum_scatterer_object::interpol(float x) const {
  return interpolate_equidistant(y_data.data(), static_cast<std::int32_t>(y_data.size()), min, max, x);
}

// Scales the values so that their integral over the full solid angle is 1. The integral is a
// midpoint sum in 180 steps of one degree, at 0.5, 1.5 up to 179.5, weighted with sin(theta); the
// factor 2 pi covers the azimuth. A constant value of 1 gives about 12.57 (4 pi), so each value
// becomes about 0.0796.
void Tspectrum_scatterer_object::normalize_angle_distribution() {
  const double step = std::numbers::pi / 180.0;
  double integral = 0.0;
  for (int j = 1; j <= 180; ++j) {
    const double theta = j - 0.5;
    integral += interpol(static_cast<float>(theta)) * std::sin(theta * step) * step;
  }
  integral *= 2.0 * std::numbers::pi;
  // A zero or negative integral cannot be scaled to 1, so the values then stay unchanged.
  if (integral > 0.0)
    for (float& v : y_data) v = static_cast<float>(v / integral);
}

void Tspectrum_scatterer_object::load_config(object_stream& s) {
  // The base class load fills its object before WK and WS are read. Going through a temporary
  // keeps this object whole if one of those two reads throws.
  Tspectrum_scatterer_object read;
  read.Tspectrum_object::load_config(s);
  read.WK = s.read_f32();
  read.WS = s.read_f32();
  *this = std::move(read);
}

void Tspectrum_scatterer_object::store_config(object_stream& s) const {
  Tspectrum_object::store_config(s);
  s.write_f32(WK);
  s.write_f32(WS);
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------

namespace {
// Used both as the type name accepted for new items and as the tag written before each stored
// spectrum. A changed text would make load_config() refuse lists stored before.
constexpr const char* spectrum_type = "Spectrum";
// The headings, the widths in the constructor and the number of widths in the stream depend on
// this count, so changing it also changes the file format.
constexpr int collector_columns = 8;
}  // namespace

Tcollector_list::Tcollector_list(vexor_object* list_owner) : Tgeneric_list("List of spectra") {
  owner = list_owner;
  type_spec = "Collector list";
  col_count = collector_columns;
  col_widths = {20, 51, 46, 56, 48, 120, 190, 166};
  row_count = 2;
}

Tcollector_list::~Tcollector_list() = default;

// One header row plus one row per spectrum, but at least 2, so that an empty list still shows a
// blank row below the header.
void Tcollector_list::grow_rows() { row_count = std::max(2, count() + 1); }

std::string Tcollector_list::column_name(int c) {
  static const std::array<const char*, collector_columns> heads{
      "", "Parameter", "Color", "Line Type", "Active", "Name", "Filename", "Spectral Unit"};
  return c >= 0 && c < collector_columns ? heads[static_cast<std::size_t>(c)] : "";
}

std::string Tcollector_list::row_name(int r) { return integer_to_string(r, 3); }

// Grid rows count from 1 below the header, so row r shows item r - 1. The header and the blank row
// of an empty list give an empty text.
std::string Tcollector_list::cell_name(int r, int c) {
  if (r < 1 || r > count()) return {};
  const Tspectrum_object& s = item(r - 1);
  switch (c) {
    case 0: return row_name(r);
    case 1: return single_to_string(s.parameter, 7, 10);
    case 2: return std::to_string(s.color);
    case 3: return std::to_string(s.line_type);
    case 4: return s.active ? "active" : "inactive";
    case 5: return s.name;
    case 6: return s.filename;
    case 7: return unitstring_from_unit(s.spectral_unit);
    default: return {};
  }
}

// Text that does not parse as a number leaves the old value. Columns 4, 6 and 7 ignore typed text;
// active state and unit are changed through step_cell().
void Tcollector_list::gridSetEditText(int col, int row, const std::string& text) {
  if (row < 1 || row > count()) return;
  Tspectrum_object& s = item(row - 1);
  float value = 0.0f;
  std::int32_t whole = 0;
  switch (col) {
    case 1:
      if (number_from_string(trim(text), value)) s.parameter = value;
      break;
    case 2:
      if (integer_from_string(trim(text), whole)) s.color = static_cast<std::int16_t>(whole);
      break;
    case 3:
      if (integer_from_string(trim(text), whole)) s.line_type = static_cast<std::int16_t>(whole);
      break;
    case 5: s.name = text; break;
    default: break;
  }
}

// The cell is remembered even when it lies outside the spectra, because delete_item(),
// process_grid_key() and new_item_and_pointer() work on the remembered row. Each of them tests the
// range again.
void Tcollector_list::step_cell(int col, int row) {
  grid_row = row;
  grid_col = col;
  if (row < 1 || row > count()) return;
  Tspectrum_object& s = item(row - 1);
  switch (col) {
    case 1: s.parameter += 1.0f; break;
    case 2: s.color = static_cast<std::int16_t>(s.color >= 8 ? 0 : s.color + 1); break;
    case 3:
      // The cycle runs 1 to 8, jumps to 11, goes on to 16 and returns to 1; the values 9 and 10
      // are left out.
      if (s.line_type == 8) s.line_type = 11;
      else if (s.line_type >= 16) s.line_type = 1;
      else s.line_type = static_cast<std::int16_t>(s.line_type + 1);
      break;
    case 4: s.active = !s.active; break;
    case 7: {
      const int unit = static_cast<int>(s.spectral_unit);
      // Units 0 to 4 follow each other in a ring, 4 going back to 0. A unit numbered 5 or higher
      // is not changed by stepping.
      if (unit < 5) s.spectral_unit = static_cast<spec_unit_type>(unit >= 4 ? 0 : unit + 1);
      break;
    }
    default: break;
  }
  refresh_window();
}

// F4 or F5 toggles the active state, but only while the remembered cell is in the "Active" column
// of an existing spectrum. With alt_alone set the key is ignored.
void Tcollector_list::process_grid_key(int key, bool alt_alone) {
  constexpr int key_f4 = 0x73, key_f5 = 0x74;  // virtual key codes
  if ((key != key_f4 && key != key_f5) || alt_alone) return;
  if (grid_col != 4 || grid_row < 1 || grid_row > count()) return;
  item(grid_row - 1).active = !item(grid_row - 1).active;
  refresh_window();
}

// The spectrum is appended although the result is null, so null does not signal a failure here.
// Callers that need the new object use new_spectrum() or new_item_and_pointer().
vexor_object* Tcollector_list::new_item(const std::string& type_name_in) {
  new_spectrum(type_name_in);
  return nullptr;
}

// Appends at the end. The returned pointer stays owned by the list and is valid until that
// spectrum is deleted or the list is cleared or loaded; an unknown type gives a message and null.
Tspectrum_object* Tcollector_list::new_spectrum(const std::string& type_name_in) {
  if (type_name_in != spectrum_type) {
    show_error_message("Warning: Object of type " + type_name_in + " could not be created!");
    return nullptr;
  }
  spectra.push_back(std::make_unique<Tspectrum_object>());
  grow_rows();
  return spectra.back().get();
}

// Inserts before the selected row: with row 2 selected, the new spectrum gets index 1 and the
// former second one moves to row 3. Without a valid selection it is appended. A wrong type goes to
// new_spectrum() just for its message and null result.
Tspectrum_object* Tcollector_list::new_item_and_pointer(const std::string& type_name_in) {
  if (type_name_in != spectrum_type) return new_spectrum(type_name_in);
  auto made = std::make_unique<Tspectrum_object>();
  Tspectrum_object* result = made.get();
  if (grid_row >= 1 && grid_row <= count())
    spectra.insert(spectra.begin() + (grid_row - 1), std::move(made));
  else
    spectra.push_back(std::move(made));
  grow_rows();
  return result;
}

void Tcollector_list::delete_item() {
  if (grid_row < 1 || grid_row > count()) return;
  spectra.erase(spectra.begin() + (grid_row - 1));
  if (row_count > 2) --row_count;
  refresh_window();
}

void Tcollector_list::clear_list() {
  while (!spectra.empty()) spectra.pop_back();
  clear();
  row_count = 2;
}

void Tcollector_list::set_last_name_to(const std::string& text) {
  if (spectra.empty()) return;
  spectra.back()->name = text;
  refresh_window();
}

void Tcollector_list::set_last_pen_to(std::int16_t pen) {
  if (spectra.empty()) return;
  spectra.back()->color = pen;
  refresh_window();
}

void Tcollector_list::set_last_line_type_to(std::int16_t line) {
  if (spectra.empty()) return;
  spectra.back()->line_type = line;
  refresh_window();
}

bool Tcollector_list::active(int index) const {
  return index >= 0 && index < count() && spectra[static_cast<std::size_t>(index)]->active;
}

void Tcollector_list::set_plotpara(int index, xy_plotparameter_object& para) const {
  if (index < 0 || index >= count()) return;
  para.line_mode = spectra[static_cast<std::size_t>(index)]->line_type;
  para.pen_data = spectra[static_cast<std::size_t>(index)]->color;
}

// An empty list counts as valid, so callers have to test the number of entries themselves, as
// draw_3d() does.
bool Tcollector_list::data_valid_for_3D() const {
  for (const auto& s : spectra)
    if (s->no_points < 1) return false;
  return true;
}

// A spectrum with its own points is sampled directly. One without points is looked up by its name
// in the main window, so its name then acts as the key to the data. If neither source delivers,
// values comes back empty.
void Tcollector_list::give_selected_field(int index, std::int32_t np, float dmin, float dmax, spec_unit_type unit,
                                          std::vector<float>& values) {
  if (index < 0 || index >= count()) {
    values.clear();
    return;
  }
  const Tspectrum_object& s = item(index);
  if (s.no_points > 0) {
    s.give_field(np, dmin, dmax, unit, values);
    return;
  }
  if (engine_main_window* main = find_engine_main_window(this)) {
    if (!main->fill_field(s.name, np, dmin, dmax, unit, values)) values.clear();
    return;
  }
  values.clear();
  show_error_message("Warning collector list: no valid data!");
}

// Expects ascending parameters. Outside their range the first or last spectrum is used unchanged,
// without extrapolation. Inactive spectra take part as well.
float Tcollector_list::get_interpolated_value(float wavenumber, float p) const {
  if (spectra.empty()) return 0.0f;
  const Tspectrum_object& first = *spectra.front();
  const Tspectrum_object& last = *spectra.back();
  if (spectra.size() == 1 || p <= first.parameter) return first.interpol(wavenumber);
  if (p >= last.parameter) return last.interpol(wavenumber);
  // Finds the first spectrum whose parameter is not below p; the one before it is the lower
  // neighbour. For parameters 0 and 10, p = 2.5 and values 4 and 8 the result is 4 + 4 * 2.5 / 10
  // = 5.
  std::size_t high = 1;
  while (high < spectra.size() && spectra[high]->parameter < p) ++high;
  if (high >= spectra.size()) return last.interpol(wavenumber);
  const Tspectrum_object& lo = *spectra[high - 1];
  const Tspectrum_object& hi = *spectra[high];
  const float v_low = lo.interpol(wavenumber), v_high = hi.interpol(wavenumber);
  if (hi.parameter == lo.parameter) return v_high;
  return v_low + (v_high - v_low) * (p - lo.parameter) / (hi.parameter - lo.parameter);
}

// Swaps neighbours until a pass finds nothing to swap. Equal parameters keep their order because
// the comparison is strict, and only the owning pointers move, so pointers to spectra stay valid.
void Tcollector_list::sort() {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (std::size_t j = 0; j + 1 < spectra.size(); ++j)
      if (spectra[j]->parameter > spectra[j + 1]->parameter) {
        std::swap(spectra[j], spectra[j + 1]);
        swapped = true;
      }
  }
}

void Tcollector_list::autocolor() {
  // Six pens are used in turn, and each further group of six raises the line type by 2. Index 7
  // gets pen 2 and line type 3.
  static constexpr std::array<std::int16_t, 6> pens{1, 2, 3, 4, 6, 7};
  for (int i = 0; i < count(); ++i) {
    item(i).color = pens[static_cast<std::size_t>(i % 6)];
    item(i).line_type = static_cast<std::int16_t>(1 + 2 * (i / 6));
  }
  refresh_window();
}

void Tcollector_list::set_parameters_to_index(int first) {
  for (int i = 0; i < count(); ++i) item(i).parameter = static_cast<float>(i + first);
  refresh_window();
}

// A negative factor reverses the order of the parameters and 0 makes them all equal, so the list
// may have to be sorted before interpolating over it.
void Tcollector_list::multiply_parameters(float factor) {
  for (auto& s : spectra) s->parameter *= factor;
  refresh_window();
}

void Tcollector_list::add_parameter_offset(float offset) {
  for (auto& s : spectra) s->parameter += offset;
  refresh_window();
}

// If the question yields no value, the parameters stay untouched; the same holds for the offset
// below.
void Tcollector_list::ask_parameter_factor() {
  if (auto v = ask_single("Multiply parameters by constant factor", "Constant factor: ", "1.0"))
    multiply_parameters(*v);
}

void Tcollector_list::ask_parameter_offset() {
  if (auto v = ask_single("Add offset to parameters", "Offset: ", "0.0")) add_parameter_offset(*v);
}

void Tcollector_list::set_all_spectral_units(spec_unit_type unit) {
  for (auto& s : spectra) s->spectral_unit = unit;
  refresh_window();
}

void Tcollector_list::set_filenames_as_spectrumnames() {
  for (auto& s : spectra) s->name = file_name_part(s->filename);
  refresh_window();
}

void Tcollector_list::set_all_active(bool on) {
  for (auto& s : spectra) s->active = on;
  refresh_window();
}

// Read into locals first, then taken over: a short or refused list changes
// nothing.
void Tcollector_list::load_config(object_stream& s) {
  read_type_name(s);  // the list's own type name: the list is always a collector list
  const bool stream_caption = generation_from(file_object_version, gate_collector_list_caption);
  std::string caption = stream_caption ? load_string_from_stream(s) : read_short_string(s, 100);
  const std::int16_t l = s.read_i16(), t = s.read_i16(), w = s.read_i16(), h = s.read_i16();
  s.read_bool();  // visible: not applied
  const bool direct = s.read_bool();
  // Files from before the column widths were stored keep the widths the grid has now.
  std::vector<std::int32_t> widths = col_widths;
  if (generation_from(file_object_version, gate_collected_names)) {
    widths.assign(collector_columns, 0);
    for (std::int32_t& v : widths) v = s.read_i32();
  }
  const int n = s.read_count16(31, "collected spectra");
  std::vector<std::unique_ptr<Tspectrum_object>> items;
  items.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string item_type = read_type_name(s);
    // A single item of another type refuses the whole list, since the layout of its data, and thus
    // the start of the next item, is unknown.
    if (item_type != spectrum_type)
      throw object_load_error("Warning: Object of type " + item_type + " could not be created!");
    auto item = std::make_unique<Tspectrum_object>();
    item->load_config(s);
    items.push_back(std::move(item));
  }
  s.read_u8();
  if (!stream_caption) object_name = caption;
  left = l, top = t, width = w, height = h;
  check_position_on_screen();
  direct_plot_on_paint = direct;
  col_widths = std::move(widths);
  spectra = std::move(items);
  grow_rows();
  if (read_debug_info)
    read_debug_info_message(clock_time_text() + " " + general_number_text(file_object_version) + "  Collector list:" +
                            object_name);
}

void Tcollector_list::store_config(object_stream& s) {
  write_type_name(s, type_spec);
  if (generation_from(program_object_version, gate_collector_list_caption)) save_string_to_stream(object_name, s);
  else write_short_string(s, object_name, 100);
  s.write_i16(static_cast<std::int16_t>(left));
  s.write_i16(static_cast<std::int16_t>(top));
  s.write_i16(static_cast<std::int16_t>(width));
  s.write_i16(static_cast<std::int16_t>(height));
  s.write_bool(visible());
  s.write_bool(direct_plot_on_paint);
  // Exactly collector_columns widths are written, with 100 standing in for a missing one, because
  // load_config() reads that fixed number without a count.
  if (generation_from(program_object_version, gate_collected_names))
    for (int c = 0; c < collector_columns; ++c)
      s.write_i32(static_cast<std::size_t>(c) < col_widths.size() ? col_widths[static_cast<std::size_t>(c)] : 100);
  s.write_count16(spectra.size(), "collected spectra");
  for (const auto& item : spectra) {
    write_type_name(s, spectrum_type);
    item->store_config(s);
  }
  s.write_u8(1);
}
