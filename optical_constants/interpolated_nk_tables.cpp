#include "optical_constants/interpolated_nk_tables.h"

#include <algorithm>
#include <optional>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "optical_constants/material_list.h"
#include "optical_constants/nk_file_imports.h"
#include "spectra/collector_main.h"

namespace {

std::vector<std::string> trimmed_lines(const std::string& text) {
  std::vector<std::string> lines = lines_at_any_break(text, after_last_break::no_line);
  for (std::string& line : lines) line = trim(line);
  return lines;
}

// A collector of the material, hidden until its menu shows it.
std::unique_ptr<Tcollector_main> new_collector(nv_interpolate_tables& owner, const char* name) {
  auto c = std::make_unique<Tcollector_main>(name);
  c->owner = &owner;
  return c;
}

// Appends a table (values on its own grid) to a collector.
void append_table(Tcollector_main& c, const std::string& name, float parameter, spec_unit_type unit, float table_min,
                  float table_max, const std::vector<float>& values) {
  // Appended, whatever row the collector's list has selected.
  const int selected = c.list->grid_row;
  c.list->grid_row = 0;
  Tspectrum_object* e = c.list->new_item_and_pointer("Spectrum");
  c.list->grid_row = selected;
  if (!e) return;
  e->change_no_points(static_cast<std::int32_t>(values.size()));
  e->y_data = values;
  e->spectral_unit = unit;
  e->min = table_min;
  e->max = table_max;
  e->name = e->filename = name;
  e->parameter = parameter;
  e->active = true;
  c.list->update_lists();
}

// The table set of a record written before the tables became collectors
// (layout in the header), into a collector. Throws stream_error on a
// stream that cannot hold the record.
void read_table_set_before_collectors(object_stream& s, Tcollector_main& c) {
  auto unit_byte = [&s] {
    const std::uint8_t u = s.read_u8();
    if (u > 5) throw stream_error("Unknown spectral unit in an n,k table");
    return static_cast<spec_unit_type>(u);
  };
  const float grid_min = s.read_f32();
  const float grid_max = s.read_f32();
  const std::int32_t grid_points = s.read_i32();
  // The grid's values are not stored in this layout (a count below 2 is no
  // grid); a grid of more four-byte values than the whole record holds bytes
  // would take memory out of all proportion to the file.
  if (grid_points >= 2 && static_cast<std::size_t>(grid_points) > s.size() / 4)
    throw stream_error("The grid of an n,k table set has more points (" + std::to_string(grid_points) +
                       ") than its file could hold");
  const spec_unit_type grid_unit = unit_byte();
  // Smallest table record: empty name (4), parameter, unit, min, max, count.
  const std::int32_t count = s.read_count32(21, "n,k tables");
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = read_checked_stream_string(s);
    const float parameter = s.read_f32();
    const spec_unit_type unit = unit_byte();
    const float table_min = s.read_f32();
    const float table_max = s.read_f32();
    const std::int32_t n = s.read_count32(4, "n,k table values");
    std::vector<float> values(static_cast<std::size_t>(n));
    for (float& v : values) v = s.read_f32();
    append_table(c, name, parameter, unit, table_min, table_max, values);
  }
  c.list->autocolor();
  if (grid_points >= 2) c.set_range(grid_min, grid_max, grid_points, grid_unit);
}

// A collector's record begins with its type name, 31 bytes of zero-ended
// text; a table set of the former layout begins with a grid minimum.
// Ordered by parameter, one pen (and after six tables one line type) per
// table so that the curves can be told apart.
void sort_tables(Tcollector_main& c) {
  c.sort();
  c.list->autocolor();
}

bool collector_record_follows(object_stream& s) {
  const std::string type = Tcollector_main().type_spec;
  if (s.position() + type.size() + 1 > s.size()) return false;
  const std::size_t at = s.position();
  std::vector<std::uint8_t> head(type.size() + 1);
  s.read_raw(head.data(), head.size());
  s.seek(at);
  return std::equal(type.begin(), type.end(), head.begin()) && head.back() == 0;
}

}  // namespace

// ---------------------------------------------------------------------------

nv_interpolate_tables::nv_interpolate_tables(std::string name) : nv_dielectric_function(std::move(name)) {
  type_spec = type_name_interpolate_tables;
  display_quantity = 1;
  master_parameter = 0.0f;
  required_object_generation = 3.91f;
  n_tables = new_collector(*this, "n tables");
  k_tables = new_collector(*this, "k tables");
}

nv_interpolate_tables::~nv_interpolate_tables() = default;

void nv_interpolate_tables::add_table(const std::string& name, float parameter, spec_unit_type unit, float table_min,
                                      float table_max, const std::vector<float>& n, const std::vector<float>& k) {
  append_table(*n_tables, name, parameter, unit, table_min, table_max, n);
  sort_tables(*n_tables);
  append_table(*k_tables, name, parameter, unit, table_min, table_max, k);
  sort_tables(*k_tables);
}

namespace {
void show_tables(nv_interpolate_tables& m, Tcollector_main& c, const char* what) {
  c.object_name = m.object_name + ": " + what + " tables";
  // A collector without a grid of its own draws on the material's.
  if (c.no_points < 2) c.set_range(m.min, m.max, m.no_points, m.spectral_unit);
  c.auto_scale_graphics(true, true);
  c.show();
  if (object_window* w = c.window()) w->set_caption(c.object_name);
}
}  // namespace

void nv_interpolate_tables::show_n_tables() { show_tables(*this, *n_tables, "n"); }
void nv_interpolate_tables::show_k_tables() { show_tables(*this, *k_tables, "k"); }

// eps1 = n^2 - k^2, eps2 = 2 n k with n, k interpolated over the parameter
// at the wavenumber of each grid point.
void nv_interpolate_tables::update_data() {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(real_data.size()); ++i) {
    const float x = wavenumber_from_point(i);
    const float n = n_tables->get_interpolated_value(x, master_parameter);
    const float k = k_tables->get_interpolated_value(x, master_parameter);
    set_point(i, n * n - k * k, 2.0f * n * k);
  }
  data_changed = true;
}

std::string nv_interpolate_tables::name_of_fit_parameter(int /*n*/) {
  return object_name + ": " + master_parameter_name;
}

void nv_interpolate_tables::get_fit_parameter(int /*n*/, int& /*decimals*/, float& value) { value = master_parameter; }

void nv_interpolate_tables::set_fit_parameter(int /*n*/, float value) { master_parameter = value; }

// n and k of the material at each of its grid points, on its grid.
void nv_interpolate_tables::add_current_data_as_table(const std::string& table_name, float parameter) {
  std::vector<float> n(real_data.size()), k(real_data.size());
  for (std::size_t i = 0; i < real_data.size(); ++i) n_kappa_from_eps(real_data[i], imag_data[i], n[i], k[i]);
  add_table(table_name, parameter, spectral_unit, min, max, n, k);
}

bool nv_interpolate_tables::shift_imported_data_to_n_and_k_tables(const std::string& table_name) {
  const auto p = ask_single(object_name, "Enter master parameter of new n and k table: ", "");
  if (!p) return false;
  master_parameter = *p;
  add_current_data_as_table(table_name, master_parameter);
  return true;
}

bool nv_interpolate_tables::import_new_table(const std::string& file, int filter_index) {
  std::string carried_name;
  if (!import_by_filter_index(*this, file, filter_index, carried_name)) return false;
  do_range_dialog(1);
  return shift_imported_data_to_n_and_k_tables(carried_name.empty() ? file : carried_name);
}

bool nv_interpolate_tables::import_all_tables_from_woollam_file(const std::string& file) {
  if (!user_interaction_service().confirm(
          "Import n and k tables",
          "Do you want to import all tables from the file " + file + "?  This will erase all current data ...", false))
    return false;
  std::string error;
  const auto text = read_file_text(file, optical_table_file_limit, &error);
  if (!text) {
    show_error_message("Error: file " + file + " could not be read! " + error);
    return false;
  }
  return read_woollam_alloy_text(*text);
}

// The tables are read into new sets first: a text that gives none leaves
// the material as it was.
bool nv_interpolate_tables::read_woollam_alloy_text(const std::string& text) {
  const std::vector<std::string> lines = trimmed_lines(text);
  if (lines.size() < 5) return false;
  const spec_unit_type unit = unit_from_string(lines[2]);
  const std::string line4 = upper_case(lines[3]);
  if (line4 != "NK") {
    show_error_message("Error reading line 4 of Woollam file\n\rShould be: NK\n\rIs: " + line4);
    return false;
  }
  std::int32_t count = 0;
  if (!integer_from_string(lines[4], count) || count <= 0) return false;
  // The parameters from line 6 on, separated by white space.
  std::vector<float> parameters;
  for (std::size_t l = 5; l < lines.size() && static_cast<std::int32_t>(parameters.size()) < count; ++l) {
    if (lines[l].empty()) break;
    for (int k = 1;; ++k) {
      const std::string item = item_from_string(remove_double_blanks(lines[l]), k);
      if (item.empty()) break;
      float v = 0.0f;
      if (!number_from_string(item, v)) break;
      parameters.push_back(v);
    }
  }
  // Table j is the block after the j-th empty line of the file.
  std::vector<std::size_t> empty_lines;
  for (std::size_t l = 0; l < lines.size(); ++l)
    if (lines[l].empty()) empty_lines.push_back(l);
  std::unique_ptr<Tcollector_main> new_n = new_collector(*this, "n tables"), new_k = new_collector(*this, "k tables");
  std::optional<optical_table> last;
  for (std::int32_t j = 1; j <= count && j <= static_cast<std::int32_t>(parameters.size()); ++j) {
    if (static_cast<std::size_t>(j) > empty_lines.size()) break;
    std::size_t l = empty_lines[static_cast<std::size_t>(j - 1)] + 1;
    while (l < lines.size() && lines[l].empty()) ++l;
    std::string block;
    for (; l < lines.size() && !lines[l].empty(); ++l) block += lines[l] + "\n";
    if (block.empty()) break;  // fewer blocks than announced: keep those read
    import_report report;
    auto t = read_optical_table(block, 0, report);
    report.show();
    if (!t) break;
    const std::string name = "Set " + std::to_string(j);
    const float parameter = parameters[static_cast<std::size_t>(j - 1)];
    append_table(*new_n, name, parameter, unit, t->min, t->max, t->first);
    sort_tables(*new_n);
    append_table(*new_k, name, parameter, unit, t->min, t->max, t->second);
    sort_tables(*new_k);
    last = std::move(t);
  }
  if (!last) return false;
  // The material's own data: the last table, as eps.
  spectral_unit = unit;
  convert_nk_to_eps(last->first, last->second);
  set_data(last->min, last->max, std::move(last->first), std::move(last->second));
  // The collectors keep their windows: the tables move into them.
  n_tables->list.swap(new_n->list);
  k_tables->list.swap(new_k->list);
  n_tables->list->owner = n_tables.get();
  k_tables->list->owner = k_tables.get();
  n_tables->set_range(min, max, no_points, spectral_unit);
  k_tables->set_range(min, max, no_points, spectral_unit);
  update_data();
  update_plot();
  return true;
}

bool nv_interpolate_tables::edit_master_parameter() {
  const auto p = ask_single(object_name, "Enter master parameter: ", trim(single_to_string(master_parameter, 12, 5)));
  if (!p) return false;
  master_parameter = *p;
  return true;
}

void nv_interpolate_tables::edit_master_parameter_name() {
  const auto answer =
      user_interaction_service().input_box(object_name, "Enter master parameter name: ", master_parameter_name);
  if (answer) master_parameter_name = *answer;
}

void nv_interpolate_tables::store_config(object_stream& stream) {
  nv_dielectric_function::store_config(stream);
  stream.write_f32(master_parameter);
  save_string_to_stream(master_parameter_name, stream);
  n_tables->store_config(stream);
  k_tables->store_config(stream);
}

void nv_interpolate_tables::load_config(object_stream& stream) {
  nv_dielectric_function::load_config(stream);
  const float p = stream.read_f32();
  std::string name = read_checked_stream_string(stream);
  // Read into new collectors: the material changes only when all is there.
  std::unique_ptr<Tcollector_main> n = new_collector(*this, "n tables"), k = new_collector(*this, "k tables");
  for (Tcollector_main* c : {n.get(), k.get()}) {
    if (collector_record_follows(stream))
      c->load_config(stream);
    else
      read_table_set_before_collectors(stream, *c);
  }
  master_parameter = p;
  master_parameter_name = std::move(name);
  n_tables = std::move(n);
  k_tables = std::move(k);
  update_display_quantity_checks();
}

void register_interpolate_tables_types(type_registry& registry) {
  registry.add(material_family, type_name_interpolate_tables,
               [](const std::string& name) -> std::unique_ptr<vexor_object> {
                 return std::make_unique<nv_interpolate_tables>(name);
               });
}
