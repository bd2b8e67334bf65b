#include "optical_constants/nv_interpolate_tables_unit.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "optical_constants/df_list_Unit.h"
#include "optical_constants/nk_file_imports.h"

namespace {

std::vector<std::string> trimmed_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(trim(text.substr(start, i - start)));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(trim(text.substr(start)));
  return lines;
}

// Asks for a number until one is given; nothing when the answer cannot
// become a number without a person (the same answer would come again).
std::optional<float> ask_number(const std::string& caption, const std::string& prompt, std::string default_text) {
  for (;;) {
    const auto answer = user_interaction_service().input_box(caption, prompt, default_text);
    const std::string text = answer ? *answer : default_text;
    float v = 0.0f;
    if (number_from_string(trim(text), v)) return v;
    if (!user_interaction_service().interactive() && text == default_text) return std::nullopt;
    default_text = text;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

float nk_parameter_table::interpol(float wavenumber) const {
  return interpolate_equidistant(values.data(), static_cast<std::int32_t>(values.size()), min, max,
                                 x_from_wavenumber_in(spectral_unit, wavenumber));
}

void nk_table_set::sort() {
  std::stable_sort(tables.begin(), tables.end(),
                   [](const nk_parameter_table& a, const nk_parameter_table& b) { return a.parameter < b.parameter; });
}

void nk_table_set::set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) {
  min = new_min;
  max = new_max;
  no_points = n;
  spectral_unit = unit;
}

// Linear in p between the first table whose parameter is at or above p and
// the table before it; clamped to the first and last table.
float nk_table_set::get_interpolated_value(float p, float wavenumber) const {
  if (tables.empty()) return 0.0f;
  if (tables.size() == 1 || p <= tables.front().parameter) return tables.front().interpol(wavenumber);
  if (p >= tables.back().parameter) return tables.back().interpol(wavenumber);
  std::size_t j = 1;
  while (j < tables.size() - 1 && tables[j].parameter < p) ++j;
  const nk_parameter_table& lo = tables[j - 1];
  const nk_parameter_table& hi = tables[j];
  const float y0 = lo.interpol(wavenumber), y1 = hi.interpol(wavenumber);
  const double dp = static_cast<double>(hi.parameter) - lo.parameter;
  if (!(dp > 0.0)) return y1;
  return static_cast<float>(y0 + (static_cast<double>(p) - lo.parameter) / dp * (static_cast<double>(y1) - y0));
}

void nk_table_set::store(object_stream& s) const {
  s.write_f32(min);
  s.write_f32(max);
  s.write_i32(no_points);
  s.write_u8(static_cast<std::uint8_t>(spectral_unit));
  s.write_i32(static_cast<std::int32_t>(tables.size()));
  for (const auto& t : tables) {
    save_string_to_stream(t.name, s);
    s.write_f32(t.parameter);
    s.write_u8(static_cast<std::uint8_t>(t.spectral_unit));
    s.write_f32(t.min);
    s.write_f32(t.max);
    s.write_i32(static_cast<std::int32_t>(t.values.size()));
    for (float v : t.values) s.write_f32(v);
  }
}

nk_table_set nk_table_set::read(object_stream& s) {
  auto unit_byte = [&s] {
    const std::uint8_t u = s.read_u8();
    if (u > 5) throw stream_error("Unknown spectral unit in an n,k table");
    return static_cast<spec_unit_type>(u);
  };
  nk_table_set set;
  set.min = s.read_f32();
  set.max = s.read_f32();
  set.no_points = s.read_i32();
  set.spectral_unit = unit_byte();
  // Smallest table record: empty name (4), parameter, unit, min, max, count.
  const std::int32_t count = s.read_count32(21, "n,k tables");
  for (std::int32_t i = 0; i < count; ++i) {
    nk_parameter_table t;
    t.name = read_checked_stream_string(s);
    t.parameter = s.read_f32();
    t.spectral_unit = unit_byte();
    t.min = s.read_f32();
    t.max = s.read_f32();
    const std::int32_t n = s.read_count32(4, "n,k table values");
    t.values.resize(static_cast<std::size_t>(n));
    for (float& v : t.values) v = s.read_f32();
    set.tables.push_back(std::move(t));
  }
  return set;
}

// ---------------------------------------------------------------------------

nv_interpolate_tables::nv_interpolate_tables(std::string name) : nv_dielectric_function(std::move(name)) {
  type_spec = type_name_interpolate_tables;
  display_quantity = 1;
  master_parameter = 0.0f;
  required_object_generation = 3.91f;
}

// eps1 = n^2 - k^2, eps2 = 2 n k with n, k interpolated over the parameter
// at the wavenumber of each grid point.
void nv_interpolate_tables::update_data() {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(real_data.size()); ++i) {
    const float x = wavenumber_from_point(i);
    const float n = n_tables.get_interpolated_value(master_parameter, x);
    const float k = k_tables.get_interpolated_value(master_parameter, x);
    set_point(i, n * n - k * k, 2.0f * n * k);
  }
  data_changed = true;
}

std::string nv_interpolate_tables::name_of_fit_parameter(int /*n*/) {
  return object_name + ": " + master_parameter_name;
}

void nv_interpolate_tables::get_fit_parameter(int /*n*/, int& /*decimals*/, float& value) { value = master_parameter; }

void nv_interpolate_tables::set_fit_parameter(int /*n*/, float value) { master_parameter = value; }

void nv_interpolate_tables::add_current_data_as_table(const std::string& table_name, float parameter) {
  nk_parameter_table tn, tk;
  tn.name = tk.name = table_name;
  tn.parameter = tk.parameter = parameter;
  tn.spectral_unit = tk.spectral_unit = spectral_unit;
  tn.min = tk.min = min;
  tn.max = tk.max = max;
  for (std::size_t i = 0; i < real_data.size(); ++i) {
    float n = 0.0f, k = 0.0f;
    n_kappa_from_eps(real_data[i], imag_data[i], n, k);
    tn.values.push_back(n);
    tk.values.push_back(k);
  }
  n_tables.add(std::move(tn));
  n_tables.sort();
  k_tables.add(std::move(tk));
  k_tables.sort();
}

bool nv_interpolate_tables::shift_imported_data_to_n_and_k_tables(const std::string& table_name) {
  const auto p = ask_number(object_name, "Enter master parameter of new n and k table: ", "");
  if (!p) return false;
  master_parameter = *p;
  add_current_data_as_table(table_name, *p);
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
  const auto text = read_file_text(file, &error);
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
  std::string line4 = lines[3];
  for (char& c : line4) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
  nk_table_set new_n = n_tables, new_k = k_tables;
  new_n.clear();
  new_k.clear();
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
    nk_parameter_table tn, tk;
    tn.name = tk.name = "Set " + std::to_string(j);
    tn.parameter = tk.parameter = parameters[static_cast<std::size_t>(j - 1)];
    tn.spectral_unit = tk.spectral_unit = unit;
    tn.min = tk.min = t->min;
    tn.max = tk.max = t->max;
    tn.values = t->first;
    tk.values = t->second;
    new_n.add(std::move(tn));
    new_n.sort();
    new_k.add(std::move(tk));
    new_k.sort();
    last = std::move(t);
  }
  if (!last) return false;
  // The material's own data: the last table, as eps.
  spectral_unit = unit;
  convert_nk_to_eps(last->first, last->second);
  set_data(last->min, last->max, std::move(last->first), std::move(last->second));
  n_tables = std::move(new_n);
  k_tables = std::move(new_k);
  n_tables.set_range(min, max, no_points, spectral_unit);
  k_tables.set_range(min, max, no_points, spectral_unit);
  update_data();
  update_plot();
  return true;
}

bool nv_interpolate_tables::edit_master_parameter() {
  const auto p = ask_number(object_name, "Enter master parameter: ", trim(single_to_string(master_parameter, 12, 5)));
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
  n_tables.store(stream);
  k_tables.store(stream);
}

void nv_interpolate_tables::load_config(object_stream& stream) {
  nv_dielectric_function::load_config(stream);
  const float p = stream.read_f32();
  std::string name = read_checked_stream_string(stream);
  nk_table_set n = nk_table_set::read(stream);
  nk_table_set k = nk_table_set::read(stream);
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
