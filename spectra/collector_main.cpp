/*
 * Keeps a family of parameterised spectra and moves spectra in, draws, scales and stores them. The
 * collector's own grid and values are a working buffer: an import first overwrites them, then
 * add_copy or copy_to_selected_object copies them into a list entry, and the multi-entry imports
 * finally put the grid back. Drawing and y scaling go the other way, resampling active entries
 * onto the collector's grid. Changes to entries end with update_lists, called once per group where
 * several are added together. The two stream methods must stay mirror images, field by field and
 * gate by gate.
 */
#include "spectra/collector_main.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "core/asked_numbers.h"
#include "core/drawing_surface.h"
#include "core/equation.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectra/complex_field.h"
#include "spectra/scan_data.h"
#include "spectra/spectrum_formats.h"

namespace {
constexpr float pi_f = 3.14159265358979f;
// Applies to all entries in the list, active or not. It also keeps the list index within the 51
// flags of parameter.active.
constexpr int max_legend_entries = 50;
}  // namespace

// Starts with 200 zero values from 500 to 5000 nm, so the grid is usable before anything is
// imported.
Tcollector_main::Tcollector_main(std::string name)
    : Ty_field(std::move(name)), list(std::make_unique<Tcollector_list>(this)), p_axis(std::make_unique<axis_object>()) {
  type_spec = "Collector";
  parameter.top = 200;
  parameter.left = 205;
  parameter.height = 4;
  parameter.mode = 1;
  parameter.width = 85;
  parameter.decimals = 0;
  set_data(500.0f, 5000.0f, std::vector<float>(200, 0.0f));
  spectral_unit = spec_unit_type::nanometer;
  xy_plotparameter_object& p = *plotpara;
  set_default_plot_parameters(p);
  p.title.clear();
  p.x_axis->set_layout("Wavelength", "Wavelength", "", 0, 500, 5000, 1000, 50, 150);
  p.y_axis->set_layout("Data", "Data", "", 1, 0, 1, 0.2f, 40, 140);
  p_axis->set_layout("Parameter", "p-axis", "", 1, 0, 1, 0.2f, 35, 150);
  // The backup is taken after the title and axes are set, so that it holds these layouts and not
  // the general defaults.
  plotpara_bu->copy_from_object(p);
  // The observer matches the defaults abstand 5 and phi_i -45 degrees: x = 5 cos(-45) = 3.54, y =
  // 5 sin(-45) = -3.54, with z set to 2. Change the three together.
  beobachter = {5.0f * std::cos(-pi_f / 4.0f), 5.0f * std::sin(-pi_f / 4.0f), 2.0f};
  f_mode_bu = p.frame_mode;
}

Tcollector_main::~Tcollector_main() = default;

// ---------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------

Tspectrum_object* Tcollector_main::add_copy(Tspectrum_object* entry, const std::string& file_name) {
  // A null entry means that the list refused to create one; it is passed on to the caller as null.
  if (!entry) return nullptr;
  entry->change_no_points(no_points);
  entry->min = min;
  entry->max = max;
  entry->spectral_unit = spectral_unit;
  entry->y_data = y_data;
  // Keeps the invariant that y_data holds exactly no_points values: a shorter buffer is padded
  // with zeros, a longer one is cut.
  entry->y_data.resize(static_cast<std::size_t>(entry->no_points), 0.0f);
  entry->comment = comment;
  entry->name = "no name";
  entry->type_spec = "Spectrum";
  entry->filename = file_name;
  // The entry is already in the list, hence the minus 1: the first gets pen 1, the eighth pen 8,
  // the ninth pen 1 again. The pen follows the number of entries, not the row where the new one
  // was inserted.
  entry->color = static_cast<std::int16_t>((list->count() - 1) % 8 + 1);
  entry->line_type = 1;
  entry->parameter = 0.0f;
  entry->active = true;
  list->update_lists();
  return entry;
}

Tspectrum_object* Tcollector_main::copy_to_new_object(const std::string& text) {
  return add_copy(list->new_item_and_pointer("Spectrum"), text);
}

Tspectrum_object* Tcollector_main::copy_to_new_object_3(const std::string& entry_name, const std::string& parameter_text) {
  // entry_name goes in as the filename here; the placeholder name and parameter that add_copy sets
  // are replaced below.
  Tspectrum_object* entry = copy_to_new_object(entry_name);
  if (!entry) return nullptr;
  float value = 0.0f;
  // With entry_name "a.dat", the text " 12.5 " gives name "a.dat" and parameter 12.5, while
  // "glass" gives name "glass" and parameter 0. The filename is "a.dat" in both cases.
  const bool is_number = number_from_string(trim(parameter_text), value);
  entry->name = is_number ? entry_name : parameter_text;
  entry->parameter = is_number ? value : 0.0f;
  return entry;
}

Tspectrum_object* Tcollector_main::copy_to_new_object_2() {
  auto& ui = user_interaction_service();
  // A cancelled name box counts as an empty name and the dialog goes on. Only a missing value
  // stops it, and since both questions come before the copy, no half-filled entry is left behind.
  const std::string entry_name = ui.input_box("New collect entry", "New name", "").value_or("");
  const auto value = ask_single(ui, "New collect entry", "New value", "");
  if (!value) return nullptr;
  Tspectrum_object* entry = copy_to_new_object("Dropped");
  if (!entry) return nullptr;
  entry->name = entry_name;
  entry->parameter = *value;
  return entry;
}

void Tcollector_main::copy_to_selected_object(int index, const std::string& file_name) {
  // An index outside the list is ignored silently. The entry's comment is left as it was, unlike
  // in add_copy.
  if (index < 0 || index >= list->count()) return;
  Tspectrum_object& e = list->item(index);
  e.change_no_points(no_points);
  e.min = min;
  e.max = max;
  e.spectral_unit = spectral_unit;
  e.y_data = y_data;
  e.y_data.resize(static_cast<std::size_t>(e.no_points), 0.0f);
  e.type_spec = "Spectrum";
  e.filename = file_name;
  list->update_lists();
}

void Tcollector_main::add_empty_entry(const std::string& entry_name, std::int16_t pen, std::int16_t line_type) {
  // new_spectrum appends regardless of the selected row, so the entries of a group stay together
  // in call order. The list display is not updated here; callers do that once after the whole
  // group.
  Tspectrum_object* e = list->new_spectrum("Spectrum");
  e->name = entry_name;
  e->color = pen;
  e->line_type = line_type;
}

// Pen 1 marks simulated and pen 2 measured data; line type 1 is psi and 3 is delta. The names
// double as keys: entries without points get their values from the main window by name, so the
// suffixes must match what it knows.
void Tcollector_main::add_external_spectrum(const std::string& caption, bool ellipsometric) {
  if (ellipsometric) {
    add_empty_entry(caption + " (psi, simulated)", 1, 1);
    add_empty_entry(caption + " (psi, measured)", 2, 1);
    add_empty_entry(caption + " (delta, simulated)", 1, 3);
    add_empty_entry(caption + " (delta, measured)", 2, 3);
  } else {
    add_empty_entry(caption + " (simulated)", 1, 1);
    add_empty_entry(caption + " (measured)", 2, 1);
  }
  list->update_lists();
}

void Tcollector_main::add_external_nv_generic_complex_field(const nv_generic_complex_field& field) {
  // Only the object's name is used; no values are copied from the field.
  add_external_tgeneric_complex_field(field.object_name);
}

void Tcollector_main::add_external_tgeneric_complex_field(const std::string& caption) {
  add_empty_entry(caption + " (n)", 1, 1);
  add_empty_entry(caption + " (k)", 2, 1);
  list->update_lists();
}

// Works on the material's own grid and leaves the collector's grid and values untouched, so
// nothing needs saving or restoring.
Tspectrum_object* Tcollector_main::add_material_entry(nv_generic_complex_field& material, float p,
                                                      const std::string& entry_name, const n_kappa_function& n_kappa,
                                                      bool k) {
  Tspectrum_object* e = list->new_item_and_pointer("Spectrum");
  if (!e) return nullptr;
  // Must come before the loop, which writes y_data by index and relies on it having no_points
  // elements.
  e->change_no_points(material.no_points);
  e->min = material.min;
  e->max = material.max;
  e->spectral_unit = material.spectral_unit;
  for (std::int32_t i = 0; i < material.no_points; ++i) {
    float n = 0.0f, kappa = 0.0f;
    // An empty function is allowed and gives an entry of zeros. Both results are reset for each
    // point, so a call that leaves one unset cannot carry over the previous value.
    if (n_kappa) n_kappa(material.wavenumber_from_point(i), n, kappa);
    e->y_data[static_cast<std::size_t>(i)] = k ? kappa : n;
  }
  e->comment = material.comment;
  e->name = entry_name;
  e->filename = entry_name;
  e->color = 1;
  e->line_type = 1;
  e->parameter = p;
  e->active = true;
  list->update_lists();
  return e;
}

Tspectrum_object* Tcollector_main::add_external_nv_dielectric_function_n_only(nv_generic_complex_field& material,
                                                                             float p, const std::string& entry_name,
                                                                             const n_kappa_function& n_kappa) {
  return add_material_entry(material, p, entry_name, n_kappa, false);
}

Tspectrum_object* Tcollector_main::add_external_nv_dielectric_function_k_only(nv_generic_complex_field& material,
                                                                             float p, const std::string& entry_name,
                                                                             const n_kappa_function& n_kappa) {
  return add_material_entry(material, p, entry_name, n_kappa, true);
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

float Tcollector_main::f(std::int32_t i, std::int32_t j) {
  if (j < 0 || j >= list->count()) return 0.0f;
  // The wavenumber is the common currency between the two grids: the collector's point is
  // converted to it, and the entry converts it to its own unit before interpolating.
  return list->item(j).interpol(wavenumber_from_point(i));
}

void Tcollector_main::clearlist() {
  list->clear_list();
  update_plot();
}

// The x axis is set to the exact limits, without the 5 % margins of auto_scale_graphics.
// restore_grid comes through here too, so an import that restores the grid also resets the x axis
// and updates the plot.
void Tcollector_main::set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) {
  Ty_field::set_range(new_min, new_max, n, unit);
  plotpara->x_axis->data_min = new_min;
  plotpara->x_axis->data_max = new_max;
  update_plot();
}

void Tcollector_main::recalc() {
  // The previous parse is released before its pointer is overwritten. If the new text does not
  // parse, func stays null, and the entries and data_changed are left alone.
  equation::delete_function(func);
  func = equation::FunktionsAnalyse(formula_editor);
  if (!func) {
    show_error_message("Error in formula");
    return;
  }
  // Each entry is evaluated in place over its own limits, not the collector's. The results replace
  // the values, so a second recalc works on the output of the first: Y*2 applied twice gives a
  // factor of 4.
  for (auto& entry : list->spectra)
    evaluate_formula_on_grid(*func, entry->min, entry->max, entry->y_data, object_name);
  data_changed = true;
}

void Tcollector_main::process_key_input(int key) {
  constexpr int key_f7 = 0x76;
  if (key == key_f7) show_view();
}

// ---------------------------------------------------------------------------
// Imports
// ---------------------------------------------------------------------------

int Tcollector_main::import_files(const std::vector<std::string>& files, int filter_index) {
  // Taken once before the loop, since each import replaces the grid. It holds the number of
  // points, limits and unit, but not the values.
  const saved_grid grid = save_grid();
  int added = 0;
  for (const std::string& file : files) {
    // The import fills the collector itself; copy_to_new_object then takes the spectrum from
    // there. The copy must therefore be made before the next file is read.
    if (!import_spectrum_into(*this, file, filter_index, 0, spectrum_family::form_based)) {
      show_error_message("Error occured during reading file !");
      continue;
    }
    if (copy_to_new_object(file)) ++added;
  }
  restore_grid(grid);
  list->update_lists();
  return added;
}

int Tcollector_main::import_scan(const scan_data& scan, const std::string& file_name) {
  const saved_grid grid = save_grid();
  int added = 0;
  for (std::int32_t p = 0; p < scan.no_positions; ++p)
    for (std::int32_t s = 0; s < scan.no_spectra; ++s) {
      const auto us = static_cast<std::size_t>(s);
      // Bounds w by the scan's maximum before it reaches the_index: a stored count of 1200 with a
      // maximum of 1024 reads 1024 values, and a negative count gives an entry without points.
      const std::int32_t np = std::clamp(scan.no_points[us], 0, scan.max_no_points);
      std::vector<float> values(static_cast<std::size_t>(np));
      for (std::int32_t w = 0; w < np; ++w)
        values[static_cast<std::size_t>(w)] = scan.spectral_data[static_cast<std::size_t>(scan.the_index(p, s, w))];
      set_data(scan.x_min[us], scan.x_max[us], std::move(values));
      // The composed text becomes the entry's filename, with s counted from 0; the name stays "no
      // name" and the parameter 0, as add_copy sets them.
      if (copy_to_new_object(file_name + "  " + std::to_string(scan.positions[static_cast<std::size_t>(p)]) + "  " +
                             std::to_string(s)))
        ++added;
    }
  restore_grid(grid);
  list->update_lists();
  return added;
}

bool Tcollector_main::onlyimport(int index, const std::string& file, int filter_index) {
  // Tested before the import, so that a wrong index does not cost the collector its own spectrum.
  if (index < 0 || index >= list->count()) return false;
  if (!import_spectrum_into(*this, file, filter_index, 0, spectrum_family::form_based)) {
    show_error_message("Error occured during reading file !");
    return false;
  }
  copy_to_selected_object(index, file);
  return true;
}

// ---------------------------------------------------------------------------
// Legend and drawing
// ---------------------------------------------------------------------------

bool Tcollector_main::set_legend_parameters(const std::array<std::string, 5>& entries) {
  // All five texts are parsed into v before the legend is touched. If the fourth is "x", the first
  // three are discarded as well and the old placement stays complete.
  std::array<std::int32_t, 5> v{};
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!integer_from_string(trim(entries[i]), v[i])) {
      show_error_message("Error in dialog parameters");
      return false;
    }
  parameter.top = v[0];
  parameter.left = v[1];
  parameter.height = v[2];
  parameter.mode = v[3];
  parameter.width = v[4];
  update_plot();
  return true;
}

void Tcollector_main::do_plot() {
  if (collector_3d_frame_mode(plotpara->frame_mode)) {
    // The method returns either way: in a 3-D mode with an entry lacking points nothing is drawn,
    // not even the 2-D frame.
    if (list->data_valid_for_3D()) draw_3d();
    return;
  }
  // A copy is drawn, so that the entries' pens leave the stored ones alone.
  xy_plotparameter_object para;
  para.copy_from_object(*plotpara);
  const std::span<const float> none;
  // This first call has no points and keeps the frame mode, so it draws the frame and axes. The
  // mode is then set to 0 so that the calls for the curves do not repeat them.
  bare_plot(none, none, true, min, max, 0, para);
  para.frame_mode = 0;
  std::vector<float> values;
  for (int j = 0; j < list->count(); ++j) {
    if (!list->active(j)) continue;
    // Brings each entry onto the collector's grid and unit, whatever its own are. An entry without
    // points whose name cannot be resolved comes back empty and is skipped.
    list->give_selected_field(j, no_points, min, max, spectral_unit, values);
    if (values.empty()) continue;
    list->set_plotpara(j, para);
    bare_plot(none, values, true, min, max, static_cast<std::int32_t>(values.size()), para);
  }
  // Counts every entry, so 51 entries with only three active get no legend. legend_drawn repeats
  // these conditions and must be changed along with them.
  if (list->count() > max_legend_entries || parameter.mode < 1) return;
  std::vector<std::string> names, texts;
  std::vector<std::int16_t> pens, lines;
  parameter.active.fill(false);
  for (int j = 0; j < list->count(); ++j) {
    // Flags are indexed by list position, while the vectors below hold active entries only. With
    // entries 0 and 2 active, flags 0 and 2 are set, but their names stand at 0 and 1.
    parameter.active[static_cast<std::size_t>(j)] = list->active(j);
    if (!list->active(j)) continue;
    const Tspectrum_object& e = list->item(j);
    names.push_back(e.name);
    // The number of decimals comes from the parameter axis, not from the legend's own decimals
    // field.
    texts.push_back(single_to_string(e.parameter, 10, p_axis->decimals));
    pens.push_back(e.color);
    lines.push_back(e.line_type);
  }
  draw_legend(parameter, names, texts, pens, lines);
}

bool Tcollector_main::legend_drawn() const {
  if (collector_3d_frame_mode(plotpara->frame_mode) || list->count() > max_legend_entries || parameter.mode < 1)
    return false;
  for (int j = 0; j < list->count(); ++j)
    if (list->active(j)) return true;
  return false;
}

float Tcollector_main::reasonable_field_width() {
  const float graph = Ty_field::reasonable_field_width();
  // The legend can only enlarge the page, never shrink it. With the default placement the width is
  // at least 205 + 85 + 2 = 292.
  return legend_drawn() ? std::max(graph, static_cast<float>(parameter.left + parameter.width) + 2.0f) : graph;
}

float Tcollector_main::reasonable_field_height() {
  const float graph = Ty_field::reasonable_field_height();
  return legend_drawn() ? std::max(graph, static_cast<float>(parameter.top) + 2.0f) : graph;
}

void Tcollector_main::auto_scale_graphics(bool x, bool y) {
  axis_object& xa = *plotpara->x_axis;
  axis_object& ya = *plotpara->y_axis;
  if (x) {
    const float r = max - min;
    // A logarithmic axis gets factors because a margin taken from the range could reach zero or
    // below: for 100 to 5000 it would start at 100 - 245 = -145, while the factor gives 95. On a
    // linear axis 500 to 5000 becomes 275 to 5225.
    if (xa.logarithmic()) {
      xa.data_min = 0.95f * min;
      xa.data_max = 1.05f * max;
    } else {
      xa.data_min = min - 0.05f * r;
      xa.data_max = max + 0.05f * r;
    }
    xa.tick_length = 0.0f;
  }
  if (y) {
    // The start values are reversed on purpose: if no active entry supplies a value, lo stays
    // above hi, which is recognised below.
    float lo = 1e30f, hi = -1e30f;
    std::vector<float> values;
    for (int j = 0; j < list->count(); ++j) {
      if (!list->active(j)) continue;
      list->give_selected_field(j, no_points, min, max, spectral_unit, values);
      if (static_cast<std::int32_t>(values.size()) != no_points) continue;
      for (float v : values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    // Without data the range becomes 0 to 1, and a constant curve at 3 gets 3 to 4, so the axis
    // never collapses to zero length here. On a linear axis the margins turn these into -0.05 to
    // 1.05 and 2.95 to 4.05.
    if (lo > hi) lo = 0.0f, hi = 1.0f;
    if (lo == hi) hi = lo + 1.0f;
    xa.len = std::max(xa.len, 5.0f);
    ya.len = std::max(ya.len, 5.0f);
    if (ya.logarithmic()) {
      ya.data_min = 0.95f * lo;
      ya.data_max = 1.05f * hi;
    } else {
      const float r = hi - lo;
      ya.data_min = lo - 0.05f * r;
      ya.data_max = hi + 0.05f * r;
    }
    ya.tick_length = 0.0f;
  }
  update_plot();
}

// ---------------------------------------------------------------------------
// Stream
// ---------------------------------------------------------------------------

void Tcollector_main::load_config(object_stream& s) {
  // Everything is read into locals first and taken over only at the end, so a read that throws on
  // the way leaves the collector as it was. New fields must follow the same pattern.
  y_field_record r;
  read_y_record(s, r);
  std::string formula_text = read_formula_text(s);
  auto new_list = std::make_unique<Tcollector_list>(this);
  new_list->object_name = list->object_name;
  new_list->load_config(s);
  legend_plotparameter leg;
  leg.top = s.read_i32();
  leg.left = s.read_i32();
  leg.height = s.read_i32();
  leg.mode = s.read_i32();
  leg.width = s.read_i32();
  leg.decimals = s.read_i32();
  for (bool& a : leg.active) a = s.read_bool();
  // The current values serve as defaults: a file too old for the 3-D block keeps the present
  // observer, parameter axis and frame mode.
  float ab = abstand;
  vector_3 beo = beobachter;
  std::int32_t phi = phi_i, fmode = f_mode_bu;
  auto axis = std::make_unique<axis_object>();
  axis->copy_from_object(*p_axis);
  if (generation_above(file_object_version, gate_collector_3d)) {
    ab = s.read_f32();
    beo.x = s.read_f32();
    beo.y = s.read_f32();
    beo.z = s.read_f32();
    phi = s.read_i32();
    axis->load_config(s);
    fmode = s.read_i32();
  }
  // The end mark stands before the two later blocks, so it has to be consumed here to keep them
  // aligned.
  s.read_u8();
  // This is a program-wide drawing setting, so loading a collector that carries the flag changes
  // it for other plots too.
  bool control = drawing().use_subscript_superscript_control_chars;
  if (generation_above(file_object_version, gate_collector_control_chars)) control = s.read_bool();
  // Unlike the 3-D values, these are not preset from the current state: an older file switches all
  // four options off and empties the worksheet and cell texts.
  std::array<bool, 4> options{};
  std::string ws, co, cop;
  if (generation_above(file_object_version, gate_collector_workbook)) {
    for (bool& o : options) o = s.read_bool();
    ws = load_string_from_stream(s);
    co = load_string_from_stream(s);
    cop = load_string_from_stream(s);
  }
  // Everything was there: taken over.
  apply_y_record(r);
  formula_editor = std::move(formula_text);
  // Destroys the previous list with its entries; pointers to them obtained earlier are invalid
  // from here on.
  list = std::move(new_list);
  parameter = leg;
  abstand = ab;
  beobachter = beo;
  phi_i = phi;
  p_axis = std::move(axis);
  f_mode_bu = fmode;
  drawing().use_subscript_superscript_control_chars = control;
  read_data_from_workbook = options[0];
  read_data_from_batch_control = options[1];
  update_data_after_parameter_variation = options[2];
  update_data_after_parameter_fluctuation = options[3];
  worksheet = std::move(ws);
  cell_origin = std::move(co);
  cell_origin_parameters = std::move(cop);
}

void Tcollector_main::store_config(object_stream& s) {
  // Writes the part that load_config reads back with read_y_record and read_formula_text.
  Ty_field::store_config(s);
  list->store_config(s);
  s.write_i32(parameter.top);
  s.write_i32(parameter.left);
  s.write_i32(parameter.height);
  s.write_i32(parameter.mode);
  s.write_i32(parameter.width);
  s.write_i32(parameter.decimals);
  // The flags are written in full whatever the number of entries: six 4-byte integers and 51 flags
  // make the fixed 75 bytes of the legend.
  for (bool a : parameter.active) s.write_bool(a);
  // Writing tests the program's generation, reading tests the file's. Both must use the same gate
  // constants in the same order, or older and newer files lose their alignment.
  if (generation_above(program_object_version, gate_collector_3d)) {
    s.write_f32(abstand);
    s.write_f32(beobachter.x);
    s.write_f32(beobachter.y);
    s.write_f32(beobachter.z);
    s.write_i32(phi_i);
    p_axis->store_config(s);
    s.write_i32(f_mode_bu);
  }
  s.write_u8(1);
  if (generation_above(program_object_version, gate_collector_control_chars))
    s.write_bool(drawing().use_subscript_superscript_control_chars);
  if (generation_above(program_object_version, gate_collector_workbook)) {
    s.write_bool(read_data_from_workbook);
    s.write_bool(read_data_from_batch_control);
    s.write_bool(update_data_after_parameter_variation);
    s.write_bool(update_data_after_parameter_fluctuation);
    save_string_to_stream(worksheet, s);
    save_string_to_stream(cell_origin, s);
    save_string_to_stream(cell_origin_parameters, s);
  }
}
