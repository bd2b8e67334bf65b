// The R,T,ATR spectrum's persistence: its stored record and the U-value
// parameters it carries, written and read by generation.

#include "simulation/rtatr_spectrum.h"

#include <algorithm>
#include "core/drawing_surface.h"
#include "core/file_io.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "simulation/spectra_list.h"
#include "core/word_table.h"
#include "layers/coherent_kernel.h"
#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/u_value_settings_stream.h"
#include "core/workbook_service.h"
#include "core/plot_parameters.h"

// ---------------------------------------------------------------------------
// U-value parameters
// ---------------------------------------------------------------------------

u_value_parameters::u_value_parameters() {
  // Until set_emissivity is called, each entry holds 0.837 with its compute flag on. The two
  // arrays run in parallel, so an index means the same entry in both.
  eps.fill(0.837f);
  compute_eps.fill(true);
}

// Positions count from 1, so position 1 lands in eps[0] and the last accepted position equals
// eps.size(). Zero, negative and larger positions are dropped without a report; a caller that
// needs to know must check the range itself.
void u_value_parameters::set_emissivity(int position, float value) {
  if (position < 1 || position > static_cast<int>(eps.size())) return;
  eps[static_cast<std::size_t>(position - 1)] = value;
  // Setting a value by hand also turns off its compute flag, which marks the entry as given. The
  // flags of the other entries stay as they were.
  compute_eps[static_cast<std::size_t>(position - 1)] = false;
}

// Carries twelve settings over to q and leaves everything else there alone. take_from moves the
// same twelve back, so a setting added to one method must be added to the other, or it gets lost
// on the way there and back.
void u_value_parameters::copy_to(u& q) const {
  q.ti = ti;
  q.ta = ta;
  q.hi = hi;
  q.he = he;
  q.flag_kelvin = flag_kelvin;
  q.tilt_angle = tilt_angle;
  q.tilt_angle_formula = tilt_angle_formula;
  q.eps = eps;
  q.compute_eps = compute_eps;
  q.take_emissivity_settings_from_spectrum = take_emissivity_settings_from_spectrum;
  q.use_inside_emissivity = use_inside_emissivity;
  q.hi_he_2011 = hi_he_2011;
}

// Replaces the settings but not the quantity's own bookkeeping: thevalue, target_value, weight,
// nickname and the other fields written at the head of store keep their present values.
void u_value_parameters::take_from(const u& q) {
  ti = q.ti;
  ta = q.ta;
  hi = q.hi;
  he = q.he;
  flag_kelvin = q.flag_kelvin;
  tilt_angle = q.tilt_angle;
  tilt_angle_formula = q.tilt_angle_formula;
  eps = q.eps;
  compute_eps = q.compute_eps;
  take_emissivity_settings_from_spectrum = q.take_emissivity_settings_from_spectrum;
  use_inside_emissivity = q.use_inside_emissivity;
  hi_he_2011 = q.hi_he_2011;
}

// Fields go out without tags, so their order and widths are the format. load must read them in
// exactly this order and behind the same generation gates; a field added on one side alone shifts
// everything stored after it.
void u_value_parameters::store(object_stream& s) const {
  // Writing goes by the program's generation while load goes by the file's. That is how a newer
  // program can still read a record that ends its optional fields earlier.
  const float g = program_object_version;
  s.write_f32(thevalue);
  s.write_f32(target_value);
  s.write_i32(spectrum_index);
  s.write_i32(spectrum_internal);
  s.write_bool(optimization);
  s.write_f32(weight);
  if (generation_above(g, 2.14L)) {
    s.write_f32(factor);
    s.write_u8(decimals);
    save_string_to_stream(nickname, s);
    save_string_to_stream(the_unit, s);
  }
  if (generation_above(g, 3.57L)) save_string_to_stream(penalty_shape_function, s);
  if (generation_above(g, 4.61L)) save_string_to_stream(my_internal_quantity, s);
  store_u_value_settings(*this, s, g);
}

void u_value_parameters::load(object_stream& s) {
  const float g = file_object_version;
  // Everything is read into a copy that replaces the object at the very end. If a read throws
  // halfway, the object keeps its former state. Fields that the file's generation lacks keep the
  // values they had before the load, since the copy starts from them.
  u_value_parameters r = *this;
  r.thevalue = s.read_f32();
  r.target_value = s.read_f32();
  r.spectrum_index = s.read_i32();
  r.spectrum_internal = s.read_i32();
  r.optimization = s.read_bool();
  r.weight = s.read_f32();
  if (generation_above(g, 2.14L)) {
    r.factor = s.read_f32();
    r.decimals = s.read_u8();
    r.nickname = read_checked_stream_string(s);
    r.the_unit = read_checked_stream_string(s);
  }
  if (generation_above(g, 3.57L)) r.penalty_shape_function = read_checked_stream_string(s);
  if (generation_above(g, 4.61L)) r.my_internal_quantity = read_checked_stream_string(s);
  // The string reader is handed over as an argument, so strings among the settings pass the same
  // check as those read directly here.
  load_u_value_settings(r, s, g, read_checked_stream_string);
  *this = std::move(r);
}

// ---------------------------------------------------------------------------
// Persistence
// ---------------------------------------------------------------------------

void TSpectrum_simulation::store_config(object_stream& s) { store_spectrum_record(s, formula_editor, weight_editor); }

// The two formula texts come in as arguments, so a caller decides which texts go into the record;
// store_config passes the editors' contents. The rest is taken from the members.
// load_spectrum_record mirrors this sequence step by step.
void TSpectrum_simulation::store_spectrum_record(object_stream& s, const std::string& manipulation,
                                                 const std::string& weight) {
  const float g = program_object_version;
  write_y_record(s);
  // Both texts share one stored field with a carriage return between them: a and b become a\rb.
  // load_config splits at the first carriage return, so the manipulation text must not contain one
  // itself.
  write_formula_text(s, manipulation + "\r" + weight);
  s.write_u8(spectrum_type);
  s.write_u8(polarization_type);
  s.write_f32(atr_n);
  s.write_f32(incidence_angle);
  experiment->store_config(s);
  polarization_field->store_config(s);
  reference_field->store_config(s);
  if (generation_from(g, gate_spectrum_target)) {
    s.write_bool(show_target_spectrum);
    s.write_i32(target_spectrum_pen);
    s.write_i32(target_spectrum_line_mode);
    target_spectrum->store_config(s);
  }
  if (generation_from(g, gate_spectrum_power)) power_spectrum->store_config(s);
  if (generation_from(g, gate_spectrum_constants)) {
    for (float v : d) s.write_f32(v);
    // Names are cut to 30 characters to fit the short string that load reads back with the same
    // limit; a name of 34 characters comes back without its last four.
    for (const std::string& n : names) write_short_string(s, n.substr(0, 30), 30);
  }
  // The layer stack is stored as a position in the stack list, not as an object. Reordering the
  // stacks between saving and loading therefore changes what the number refers to.
  if (generation_from(g, gate_spectrum_stack)) s.write_i32(layer_stack_position());
  if (generation_from(g, gate_spectrum_angles)) angle_distribution->store_config(s);
  if (generation_from(g, gate_spectrum_difference)) {
    s.write_bool(difference_flag);
    s.write_i32(difference_line_mode);
    s.write_i32(difference_pen);
  }
  if (generation_from(g, gate_spectrum_weight_curve)) {
    s.write_bool(weight_flag);
    s.write_i32(weight_line_mode);
    s.write_i32(weight_pen);
  }
  if (generation_from(g, gate_spectrum_import_flag)) s.write_bool(import_measured_data);
  if (generation_from(g, gate_spectrum_spectrometer)) {
    // Storing can change the object: with a context and a bound device, the member
    // spectrometer_index is refreshed too, so memory and file agree afterwards.
    spectrum_engine_context* engine = find_spectrum_engine_context(this);
    // A bound device gives its position; an assignment read from a file and
    // not bound to a device here is written as it was read.
    if (engine && my_spectrometer) spectrometer_index = engine->spectrometer_position(my_spectrometer);
    s.write_i32(spectrometer_index);
    s.write_i32(spectrometer_spectrum_index);
  }
  if (generation_from(g, gate_spectrum_resolution)) s.write_f32(resolution);
  // This byte belongs to every generation and carries no state. load reads and discards it, so
  // dropping it on one side would shift all later fields by one byte.
  s.write_u8(1);
  if (generation_from(g, gate_spectrum_automation)) {
    s.write_bool(automation_export);
    save_string_to_stream(automation_export_file, s);
    s.write_i32(automation_export_format);
  }
  if (generation_from(g, gate_spectrum_smoothing)) {
    s.write_bool(smooth_after_import);
    s.write_f32(smooth_wn_min);
    s.write_f32(smooth_wn_max);
    s.write_i32(smooth_times);
  }
  if (generation_from(g, gate_spectrum_divide)) s.write_bool(divide_by_100);
  if (generation_from(g, gate_spectrum_u_value)) my_u_value.store(s);
  if (generation_from(g, gate_spectrum_rules)) {
    // The count goes first because the strings have no end mark; load reads exactly that many. An
    // empty list is stored as a plain 0.
    s.write_i32(static_cast<std::int32_t>(validate_measured_spectra_rules.size()));
    for (const std::string& r : validate_measured_spectra_rules) save_string_to_stream(r, s);
  }
  if (generation_from(g, gate_spectrum_penalty)) save_string_to_stream(penalty_editor, s);
  if (generation_from(g, gate_spectrum_wvase32)) {
    save_string_to_stream(wvase32_search_string, s);
    s.write_f32(wvase32_search_angle_setting);
  }
  if (generation_from(g, gate_spectrum_peak_command)) {
    save_string_to_stream(global_peak_search_after_fft_command, s);
    s.write_bool(global_peak_search_after_fft);
  }
  if (generation_from(g, gate_spectrum_interval_fit)) {
    s.write_f32(interval_amplitude_base_length);
    s.write_bool(interval_amplitude_fit);
  }
  if (generation_from(g, gate_spectrum_error_limits)) {
    experimental_error_lower_limit->store_config(s);
    experimental_error_upper_limit->store_config(s);
  }
}

// Undoes the joining done by store_spectrum_record: x*2\ry gives x*2 and y. Without a carriage
// return, cr is npos, so substr(0, cr) yields the whole text as the manipulation formula and the
// weight formula becomes empty.
void TSpectrum_simulation::load_config(object_stream& s) {
  std::string text;
  load_spectrum_record(s, text);
  const std::size_t cr = text.find('\r');
  formula_editor = text.substr(0, cr);
  weight_editor = cr == std::string::npos ? std::string() : text.substr(cr + 1);
}

// Hands the joined formula text back instead of assigning it, which leaves the split to the
// caller. Where a gate has an else branch, it sets a default for files older than the field, so
// that loading into a used object does not leave earlier values behind.
void TSpectrum_simulation::load_spectrum_record(object_stream& s, std::string& joined) {
  const float g = file_object_version;
  y_field_record record;
  // The record is kept in a local until the formula text has been read as well; if either read
  // throws, nothing of the object has changed yet.
  read_y_record(s, record);
  joined = read_formula_text(s);
  apply_y_record(record);
  // Sized after apply_y_record, so that the array follows the point count in force once the record
  // is applied.
  difference_data.assign(static_cast<std::size_t>(no_points), 0.0f);
  spectrum_type = s.read_u8();
  polarization_type = s.read_u8();
  atr_n = s.read_f32();
  incidence_angle = s.read_f32();
  // Derived from the angle rather than stored. 120 degrees sets the flag and so does exactly 180,
  // while 90 and anything beyond 180 leave it off.
  flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
  experiment->load_config(s);
  polarization_field->load_config(s);
  reference_field->load_config(s);
  if (generation_from(g, gate_spectrum_target)) {
    show_target_spectrum = s.read_bool();
    target_spectrum_pen = s.read_i32();
    target_spectrum_line_mode = s.read_i32();
    target_spectrum->load_config(s);
  } else {
    show_target_spectrum = false;
    target_spectrum_pen = 3;
    target_spectrum_line_mode = 1;
  }
  if (generation_from(g, gate_spectrum_power)) power_spectrum->load_config(s);
  if (generation_from(g, gate_spectrum_constants)) {
    for (float& v : d) v = s.read_f32();
    for (std::string& n : names) n = read_short_string(s, 30);
  }
  // Turning the number back into a stack needs the stack list, which is why
  // Tspectra_list::new_item links layer_stacks before a record is read.
  if (generation_from(g, gate_spectrum_stack)) assign_layer_stack_position(s.read_i32());
  if (generation_from(g, gate_spectrum_angles)) angle_distribution->load_config(s);
  else angle_distribution->set_no_points(0);
  if (generation_from(g, gate_spectrum_difference)) {
    difference_flag = s.read_bool();
    difference_line_mode = s.read_i32();
    difference_pen = s.read_i32();
  } else {
    difference_flag = false;
    difference_line_mode = 1;
    difference_pen = 2;
  }
  if (generation_from(g, gate_spectrum_weight_curve)) {
    weight_flag = s.read_bool();
    weight_line_mode = s.read_i32();
    weight_pen = s.read_i32();
  } else {
    weight_flag = false;
    weight_line_mode = 1;
    weight_pen = 3;
  }
  // Files from before this flag count as importing. With true, the spectrum takes part in the
  // automatic import and in the list's validation check.
  import_measured_data = generation_from(g, gate_spectrum_import_flag) ? s.read_bool() : true;
  if (generation_from(g, gate_spectrum_spectrometer)) {
    spectrometer_index = s.read_i32();
    spectrometer_spectrum_index = s.read_i32();
  } else {
    spectrometer_index = spectrometer_spectrum_index = 0;
  }
  resolution = generation_from(g, gate_spectrum_resolution) ? s.read_f32() : 0.0f;
  s.read_u8();
  if (generation_from(g, gate_spectrum_automation)) {
    automation_export = s.read_bool();
    automation_export_file = read_checked_stream_string(s);
    automation_export_format = s.read_i32();
  } else {
    automation_export = false;
    automation_export_file.clear();
    automation_export_format = 4;
  }
  if (generation_from(g, gate_spectrum_smoothing)) {
    smooth_after_import = s.read_bool();
    smooth_wn_min = s.read_f32();
    smooth_wn_max = s.read_f32();
    smooth_times = s.read_i32();
  } else {
    smooth_after_import = false;
    smooth_wn_min = 500.0f;
    smooth_wn_max = 5000.0f;
    smooth_times = 1;
  }
  divide_by_100 = generation_from(g, gate_spectrum_divide) ? s.read_bool() : false;
  if (generation_from(g, gate_spectrum_u_value)) my_u_value.load(s);
  // Cleared ahead of the gate, because the rules are appended one by one: a second load would
  // otherwise add to the first, and an older file would leave the previous rules in force.
  validate_measured_spectra_rules.clear();
  if (generation_from(g, gate_spectrum_rules)) {
    const std::int32_t n = s.read_count32(4, "validation rules");
    for (std::int32_t i = 0; i < n; ++i) validate_measured_spectra_rules.push_back(read_checked_stream_string(s));
  }
  penalty_editor = generation_from(g, gate_spectrum_penalty) ? read_checked_stream_string(s) : std::string();
  if (generation_from(g, gate_spectrum_wvase32)) {
    wvase32_search_string = read_checked_stream_string(s);
    wvase32_search_angle_setting = s.read_f32();
  } else {
    wvase32_search_string.clear();
    wvase32_search_angle_setting = 0.0f;
  }
  if (generation_from(g, gate_spectrum_peak_command)) {
    global_peak_search_after_fft_command = read_checked_stream_string(s);
    global_peak_search_after_fft = s.read_bool();
  } else {
    global_peak_search_after_fft_command.clear();
    global_peak_search_after_fft = false;
  }
  if (generation_from(g, gate_spectrum_interval_fit)) {
    interval_amplitude_base_length = s.read_f32();
    interval_amplitude_fit = s.read_bool();
  } else {
    interval_amplitude_base_length = 100.0f;
    interval_amplitude_fit = false;
  }
  if (generation_from(g, gate_spectrum_error_limits)) {
    experimental_error_lower_limit->load_config(s);
    experimental_error_upper_limit->load_config(s);
  } else {
    experimental_error_lower_limit->set_zero();
    experimental_error_upper_limit->set_zero();
  }
  // Has to wait until the incidence angle and the angle distribution are both in place.
  update_angles();
  last_import_failed = false;
}

// Validation is a separate step because load_config neither reads nor computes this flag. Whoever
// loads a spectrum calls this afterwards, as Tspectra_list::duplicate_item does.
void TSpectrum_simulation::update_after_loading() { measured_data_validation_ok = measured_data_validation(); }
