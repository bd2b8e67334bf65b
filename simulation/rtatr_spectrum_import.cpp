// The R,T,ATR spectrum's measured data: import from files, the clipboard and
// the workbook, validation and smoothing, the measured and target copies,
// acquisition, the automatic export names and the automation step.

#include "simulation/rtatr_spectrum.h"

#include <tuple>

#include "core/object_edits.h"
#include <algorithm>
#include <cmath>
#include "core/file_access.h"
#include "core/drawing_surface.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "simulation/spectra_list.h"
#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"
#include "spectra/spectrum_statistics.h"
#include "core/workbook_service.h"
#include "core/plot_parameters.h"
#include "spectra/field_graph.h"

// ---------------------------------------------------------------------------
// Measured data
// ---------------------------------------------------------------------------

spectrum_import_result TSpectrum_simulation::read_measured_file(const std::string& path, int format_index, int option,
                                                                bool with_retries) {
  // Must come before the context is filled: it sets the line type and angle in the experiment,
  // which are copied from there into the context.
  prepare_wvase32_import();
  spectrum_import_context context;
  context.family = spectrum_family::form_based;
  context.wvase32_spectrum_type = experiment->wvase32_spectrum_type;
  context.wvase32_search_angle = experiment->wvase32_search_angle;
  return with_retries ? import_spectrum_file_with_retries(path, format_index, option, context)
                      : import_spectrum_file(path, format_index, option, context);
}

// The values are still as read from the file here. divide_by_100 goes along because the scaling
// itself happens later, in after_import_action.
bool TSpectrum_simulation::check_measured_import_here(spectrum_import& data, import_messages& messages) const {
  const measured_quantity q = spectrum_type == 0   ? measured_quantity::reflectance
                              : spectrum_type == 1 ? measured_quantity::transmittance
                                                   : measured_quantity::other;
  return check_measured_import(data, spectral_unit, q, object_name, divide_by_100, messages);
}

// Takes over data that were read and pass the check, and otherwise leaves the experiment untouched
// and only sets the failure flags. Without import_actions the scaling, smoothing and reference
// steps are left out, but the validation and the notification still take place.
bool TSpectrum_simulation::take_measured_data(spectrum_import_result& r, bool import_actions) {
  // Dropping rejected data lets a failed check and a failed read share the one failure path below.
  if (r.data && !check_measured_import_here(*r.data, r.messages)) r.data.reset();
  if (!r.data) {
    last_import_failed = true;
    measured_data_validation_ok = false;
    return false;
  }
  apply_spectrum_import(*experiment, *r.data);
  last_import_failed = false;
  // What the import said comes before what the spectrum says of the data.
  for (const std::string& line : r.messages.board_lines) message_board_message(line);
  // These lines are on the board now. Clearing them keeps a later show() by the caller from
  // repeating them.
  r.messages.board_lines.clear();
  if (import_actions) {
    after_import_action();
  } else {
    measured_data_validation_ok = measured_data_checks_pass();
    measured_data_changed();
  }
  return true;
}

namespace {

// Common end of the text and xlsx imports. The messages are shown for success and failure alike,
// and the simulation is recalculated only once new data are in place.
bool take_measured_file(TSpectrum_simulation& s, spectrum_import_result& r, const std::string& path) {
  const bool ok = s.take_measured_data(r);
  r.messages.show();
  if (!ok) {
    message_board_message(s.object_name + ": measured data not imported from " + path +
                          " - the previous measured data are kept and marked as not valid");
    return false;
  }
  s.recalc();
  return true;
}

}  // namespace

bool TSpectrum_simulation::import_measured_file(const std::string& path, int format_index) {
  spectrum_import_result r = read_measured_file(path, format_index);
  return take_measured_file(*this, r, path);
}

bool TSpectrum_simulation::import_measured_xlsx(const std::string& path) {
  spectrum_import_result r = import_xlsx_file(path);
  return take_measured_file(*this, r, path);
}

// Returns the line label and angle to look for in a WVASE32 file. A search string set by the user
// wins, together with its own angle. Otherwise p polarization, spectrum type 0 and 70° give "pRb"
// and 70, while s polarization, type 1 and 110° give "sTr" and 70.
std::pair<std::string, float> TSpectrum_simulation::wvase32_line_type_and_angle() const {
  if (!wvase32_search_string.empty()) return {wvase32_search_string, wvase32_search_angle_setting};
  std::string s;
  // At normal incidence from either side s and p polarization are the same, so the label is "u"
  // whatever the polarization setting.
  if (incidence_angle == 0.0f || incidence_angle == 180.0f) s = "u";
  else s = polarization_type == 0 ? "s" : polarization_type == 1 ? "p" : "u";
  float angle = incidence_angle;
  // A spectrum type in neither group adds nothing to the label, which then consists of the
  // polarization letter alone.
  const bool r_type = spectrum_type == 0 || spectrum_type == 2 || spectrum_type == 4;
  const bool t_type = spectrum_type == 1 || spectrum_type == 3;
  if (angle <= 90.0f) {
    if (r_type) s += "Rb";
    else if (t_type) s += "T";
  } else {
    // Above 90° the light comes from the other side. The label gets its own ending and the angle
    // is measured from that side's normal: 110 becomes 70.
    angle = 180.0f - angle;
    if (r_type) s += "Rr";
    else if (t_type) s += "Tr";
  }
  return {s, angle};
}

// Clears the detected flag as well, so that an angle found in an earlier file is not applied again
// in after_import_action.
void TSpectrum_simulation::prepare_wvase32_import() {
  std::tie(experiment->wvase32_spectrum_type, experiment->wvase32_search_angle) = wvase32_line_type_and_angle();
  experiment->wvase32_angle_detected = false;
}

// The order matters: scaling, smoothing and reference come first, so that the validation rules
// judge the final values. A reading of 50 becomes 0.5 with divide_by_100 and then 0.45 with a
// reference of 0.9.
void TSpectrum_simulation::after_import_action() {
  if (divide_by_100) experiment->divide_by_100();
  if (smooth_after_import) do_data_smoothing();
  // If the formula itself names REFERENCE, the stored data stay relative to the reference.
  // Otherwise they are made absolute here, and export_original_experiment undoes this under the
  // same test, so the two conditions must be changed together.
  if (formula_editor.find("REFERENCE") == std::string::npos) {
    for (std::int32_t i = 0; i < experiment->no_points; ++i)
      experiment->y_data[static_cast<std::size_t>(i)] *= reference_field->interpol(experiment->wavenumber_from_point(i));
  }
  if (experiment->spectral_unit != spectral_unit)
    show_error_message("Warning: Spectral unit of experiment does not match that of the simulation!");
  measured_data_validation_ok = measured_data_checks_pass();
  // The angle found in the file replaces the one set in the model, so the spectrum must be
  // recalculated afterwards. The import methods do this after the present method returns.
  if (experiment->wvase32_angle_detected) {
    incidence_angle = experiment->wvase32_file_angle;
    update_angles();
  }
  redraw_field(*this);
  measured_data_changed();
}

bool TSpectrum_simulation::measured_data_checks_pass() {
  // Measured points outside the simulated range take no part in the
  // deviation (the interpolation holds the end values there): a measurement
  // that lies mostly there is said, and one that covers none of the range
  // would only compare the simulation with its edge value, so it fails the
  // check like bad values.
  bool covers_range = true;
  // A range without width cannot be covered or missed, so the coverage test is skipped for it and
  // for empty data.
  if (experiment->no_points > 0 && max != min) {
    const float lo = std::min(min, max), hi = std::max(min, max);
    std::int32_t outside = 0;
    float first = 0.0f, last = 0.0f;
    for (std::int32_t i = 0; i < experiment->no_points; ++i) {
      // Going through the wavenumber puts each measured point on the simulation's axis, so data in
      // another unit are judged correctly.
      const float x = x_from_wavenumber(experiment->wavenumber_from_point(i));
      if (i == 0) first = last = x;
      first = std::min(first, x);
      last = std::max(last, x);
      // Written as a negation so that a NaN position counts as outside. For a range of 400 to
      // 4000, two points at 300 and 5000 are both outside and yet span it, so they still count as
      // covering.
      if (!(x >= lo && x <= hi)) ++outside;
    }
    // Points on both sides of the range still span it.
    covers_range = outside < experiment->no_points || (first < lo && last > hi);
    // Warns from more than half the points on: 51 of 100 do, 50 of 100 do not.
    if (2 * outside > experiment->no_points)
      message_board_message("Warning: " + object_name + ": " + std::to_string(outside) + " of the " +
                            std::to_string(experiment->no_points) + " measured points lie outside the range " +
                            trim(single_to_string(lo, 12, 2)) + " to " + trim(single_to_string(hi, 12, 2)) + " " +
                            unitstring_from_unit(spectral_unit) + " of the simulation.");
    if (!covers_range)
      message_board_message("Error: " + object_name +
                            ": the measured data cover none of the simulated range; they are not valid and "
                            "nothing is fitted to them.");
  }
  // The rules run even when the coverage test has failed, so that the user sees their messages
  // too.
  const bool rules = measured_data_validation();
  return rules && covers_range;
}

void TSpectrum_simulation::measured_data_changed() {
  // New measured data change the deviation and its rating as an edit of the
  // model does: the configuration the spectrum belongs to follows at once.
  notify_object_edited(*this);
}

// A rule reads "request operator number", such as "whole range measured minimum>0". The text
// before the operator goes to evaluate_request and the rest is the limit. A rule that cannot be
// split, evaluated or converted counts as failed, with a message.
bool TSpectrum_simulation::check_validation_rule(const std::string& rule) {
  // The search for '<' comes first, then '>', then '=', and the operator is one character long. In
  // "<=" the '=' would become part of the number text.
  std::size_t op = rule.find('<');
  if (op == std::string::npos) op = rule.find('>');
  if (op == std::string::npos) op = rule.find('=');
  if (op == std::string::npos) {
    user_interaction_service().show_message(object_name, "\n" + rule.substr(0, 1) + "\n" + rule,
                                            message_kind::warning);
    return false;
  }
  const std::string request = rule.substr(0, op);
  const std::string number_text = rule.substr(op + 1);
  float value = 0.0f;
  if (!evaluate_request(request, value)) {
    message_board_message("Error in validation of measured data\n\rThe function " + request + " could not be evaluated!");
    return false;
  }
  float limit = 0.0f;
  if (!number_from_string(trim(number_text), limit)) {
    message_board_message("Error in validation of measured data\n\r" + number_text + " could not be converted to a number!");
    return false;
  }
  switch (rule[op]) {
    case '<': return value < limit;
    case '>': return value > limit;
    // Equality is exact in float, so '=' suits whole numbers and set values better than calculated
    // ones.
    default: return value == limit;
  }
}

// Goes on after a failed rule so that each rule can report its own problem. Without rules the data
// pass.
bool TSpectrum_simulation::measured_data_validation() {
  bool ok = true;
  for (const std::string& rule : validate_measured_spectra_rules)
    if (!check_validation_rule(rule)) ok = false;
  return ok;
}

// Smooths the experiment in place between two positions on its own axis, so each call changes the
// stored data further. Fewer than three points or a range without width end it at once, the latter
// to avoid a division by zero.
void TSpectrum_simulation::smooth_measured_data(float wn_min, float wn_max, int times) {
  Tgeneric_y_field& e = *experiment;
  const int n = e.no_points;
  if (n < 3 || e.max == e.min) return;
  auto index = [&](float pos) {
    // Maps a position to the grid index at or below it, in double to keep precision. With 5 points
    // from 400 to 800, position 550 gives 150 * 4 / 400 = 1.5 and so index 1. Positions outside
    // the data are clamped to the first or last point.
    const double r = std::trunc((static_cast<double>(pos) - e.min) * (n - 1) / (static_cast<double>(e.max) - e.min));
    return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(n - 1)));
  };
  three_point_smoothing(e.y_data, index(wn_min), index(wn_max), times);
}

void TSpectrum_simulation::do_data_smoothing() { smooth_measured_data(smooth_wn_min, smooth_wn_max, smooth_times); }

// Smooths a copy over its whole length and subtracts it, which leaves the fast variations such as
// fringes and removes the slow background. A larger smooth_times makes the subtracted curve
// smoother.
void TSpectrum_simulation::subtract_average() {
  std::vector<float> base = experiment->y_data;
  three_point_smoothing(base, 0, static_cast<int>(base.size()) - 1, smooth_times);
  for (std::size_t i = 0; i < base.size(); ++i) experiment->y_data[i] -= base[i];
}

// Leaves a single zero point rather than an empty field, so that interpolating the experiment
// still finds a value.
void TSpectrum_simulation::delete_measurement() {
  experiment->set_range(min, max, 1, spectral_unit);
  experiment->y_data.assign(1, 0.0f);
  update_data();
}

void TSpectrum_simulation::set_experimental_values(float value) {
  experiment->set_range(min, max, no_points, spectral_unit);
  experiment->y_data.assign(static_cast<std::size_t>(no_points), value);
  update_data();
}

// The values are copied as they are, without the scaling, reference or validation of an import.
// The stored deviation stays as it was until the next calculation.
void TSpectrum_simulation::save_simulated_spectrum_as_measured_spectrum() {
  experiment->set_range(min, max, no_points, spectral_unit);
  experiment->set_values(y_data);
}

void TSpectrum_simulation::save_simulated_spectrum_as_target_spectrum() {
  target_spectrum->set_range(min, max, no_points, spectral_unit);
  target_spectrum->set_values(y_data);
  show_target_spectrum = true;
}

// Range, unit and values of the experiment are saved first because the next calls overwrite them.
// Both grids change places completely, so the two spectra may differ in length and unit.
void TSpectrum_simulation::flip_measured_and_target_spectrum() {
  const float e_min = experiment->min, e_max = experiment->max;
  const spec_unit_type e_unit = experiment->spectral_unit;
  std::vector<float> e_values = experiment->y_data;
  experiment->set_range(target_spectrum->min, target_spectrum->max, target_spectrum->no_points,
                        target_spectrum->spectral_unit);
  experiment->set_values(target_spectrum->y_data);
  target_spectrum->set_range(e_min, e_max, static_cast<std::int32_t>(e_values.size()), e_unit);
  target_spectrum->set_values(std::move(e_values));
}

// Writes the measurement as it was before the reference was multiplied in: a stored 0.45 with a
// reference of 0.9 is written as 0.5. The division works on the copy in the request, so the
// experiment keeps its values. Scaling by 100 and smoothing are not undone.
bool TSpectrum_simulation::export_original_experiment(const std::string& file_name, int format) {
  if (format != 1 && format != 2 && format != 4) {
    show_error_message(object_name + ":  Export action failed. Unsupported file format!");
    return false;
  }
  spectrum_export_request request;
  request.spectrum = spectrum_record_of(*experiment);
  request.format = text_export_format_of(*experiment);
  request.ask_parameters = false;
  if (formula_editor.find("REFERENCE") == std::string::npos) {
    for (std::int32_t i = 0; i < experiment->no_points; ++i) {
      const float r = reference_field->interpol(experiment->wavenumber_from_point(i));
      request.spectrum.values[static_cast<std::size_t>(i)] /= r;
    }
  }
  export_result r = export_spectrum_file_by_import_index(file_name, format, request);
  r.messages.show();
  return r.ok;
}

void TSpectrum_simulation::get_acquired_spectrum() {
  if (!my_spectrometer) return;
  // A simulated source first needs the calculated spectrum and then an acquire call. For other
  // devices this method only fetches what they already hold.
  if (my_spectrometer->is_simulated_spectrum_source()) {
    my_spectrometer->take_simulated_spectrum(min, max, spectral_unit, y_data);
    my_spectrometer->acquire();
  }
  // Local copies serve as start values for the export call, so if it fails the experiment is still
  // unchanged.
  float from = experiment->min, to = experiment->max;
  std::int32_t points = experiment->no_points;
  spec_unit_type unit = experiment->spectral_unit;
  std::vector<float> values;
  if (!my_spectrometer->export_spectrum(from, to, spectrometer_spectrum_index, points, unit, values) ||
      values.empty()) {
    last_import_failed = true;
    measured_data_validation_ok = false;
    message_board_message(object_name + ": no spectrum acquired - the previous measured data are kept and marked as not valid");
    return;
  }
  // The number of points comes from the values received, not from points, so that grid and data
  // always have the same length.
  experiment->set_range(from, to, static_cast<std::int32_t>(values.size()), unit);
  experiment->set_values(std::move(values));
  last_import_failed = false;
  after_import_action();
}

namespace {
std::string rounded_position(float v) { return std::to_string(static_cast<long long>(std::nearbyint(v))); }
}  // namespace

// Builds the path from the engine's folder, the sample, this spectrum's name and the rounded
// sample position, as in "folder/S1___R___10___-5___0.xlsx". An empty string means that no file
// may be written, and callers must test for it.
std::string TSpectrum_simulation::filename_for_automatic_spectrum_export(const std::string& extension) {
  spectrum_engine_context* engine = find_spectrum_engine_context(this);
  if (!engine) return {};
  if (const std::string problem = Tspectra_list::automatic_sample_name_problem(engine->sample_description());
      !problem.empty()) {
    show_error_message(problem);
    return {};
  }
  // The spectrum's name comes with the configuration: it names no folder,
  // and the finished path keeps to the permitted folders.
  const std::string file = engine->path_for_automatic_spectrum_export() + "/" + engine->sample_description() + "___" +
                           cleaned_for_file_name(object_name) + "___" + rounded_position(engine->sample_position_x()) + "___" +
                           rounded_position(engine->sample_position_y()) + "___" +
                           rounded_position(engine->sample_position_z()) + "." + cleaned_for_file_name(extension);
  if (const std::string refusal =
          configuration_file_write_refusal(object_name + ": automatic export of measured spectra", file);
      !refusal.empty()) {
    message_board_message(refusal);
    show_error_message(refusal);
    return {};
  }
  return file;
}

void TSpectrum_simulation::process_automation_step(double /*time*/, int /*automation_time*/, int /*automation_step*/) {
  if (!automation_export) return;
  // Translates the automation formats 1 to 4 into the import indices 1, 2, 4 and 5. Slot 0 only
  // lets the format serve directly as the index, and the range test below must stay ahead of the
  // lookup.
  static const int import_index[] = {0, 1, 2, 4, 5};
  if (automation_export_format < 1 || automation_export_format > 4) return;
  // The file named by the configuration keeps to its permitted folders.
  if (const std::string refusal = configuration_file_write_refusal(object_name + ": automatic spectrum export",
                                                             automation_export_file);
      !refusal.empty()) {
    message_board_message(refusal);
    return;
  }
  spectrum_export_request request;
  request.spectrum = spectrum_record_of(*this);
  request.format = text_export_format_of(*this);
  request.ask_parameters = false;
  // A named object, so that it lives until after the export call. A temporary would be gone before
  // the file is written.
  const checked_writes checked(object_name + ": automatic spectrum export");
  export_result r = export_spectrum_file_by_import_index(automation_export_file,
                                                         import_index[automation_export_format], request);
  r.messages.show();
}

// ---------------------------------------------------------------------------
// Exchange with the clipboard and the workbook
// ---------------------------------------------------------------------------

void TSpectrum_simulation::export_simulated_spectrum_dialog() {
  const auto& table = export_format_table(spectrum_family::form_based);
  const std::string filter = file_dialog_filter(table);
  const std::string suggested = last_export_file.empty() ? "*.std" : last_export_file;
  // The dialog counts its filters from 1, so a stored 0 means that none has been chosen yet.
  const int index = last_export_filter_index > 0 ? last_export_filter_index : 1;
  auto choice = user_interaction_service().save_file_of_type(object_name + ": Save spectrum", filter, suggested, index);
  if (!choice) return;
  // A WVASE32 file of the simulated spectrum carries the line type and the
  // angle its import searches.
  const std::string type = wvase32_spectrum_type;
  const float angle = wvase32_file_angle;
  // The export reads these two fields from the spectrum itself, so they are set for the call only
  // and put back afterwards.
  std::tie(wvase32_spectrum_type, wvase32_file_angle) = wvase32_line_type_and_angle();
  export_spectrum_from(*this, choice->path, choice->filter_index, true, spectrum_family::form_based);
  wvase32_spectrum_type = type;
  wvase32_file_angle = angle;
  last_export_file = choice->path;
  last_export_filter_index = choice->filter_index;
}

// If the text holds no spectrum, the experiment stays and only the flags change. On success recalc
// has to follow after_import_action.
bool TSpectrum_simulation::import_measured_from_clipboard() {
  if (!apply_ranged_import_result(*experiment, read_clipboard_text(clipboard_service().text()))) {
    last_import_failed = true;
    measured_data_validation_ok = false;
    message_board_message(object_name + ": the clipboard holds no spectrum - the measured data are kept");
    return false;
  }
  last_import_failed = false;
  experiment->data_changed = true;
  after_import_action();
  recalc();
  update_plot();
  return true;
}

bool TSpectrum_simulation::import_measured_from_workbook(bool rows) {
  workbook_service* book = report_window();
  // Without a workbook nothing was tried, so the import flags keep their state. They change only
  // when reading fails.
  if (!book) {
    message_board_message(object_name + ": no workbook - importing from the workbook is not available");
    return false;
  }
  const spectrum_import_result r = rows ? import_workbook_row(*book) : import_workbook(*book);
  if (!apply_ranged_import_result(*experiment, r)) {
    last_import_failed = true;
    measured_data_validation_ok = false;
    return false;
  }
  last_import_failed = false;
  experiment->data_changed = true;
  // The range must be settled before after_import_action, because the reference values and the
  // coverage check both depend on the positions of the points.
  if (!experiment->skip_range_dialog_after_import) experiment->do_range_dialog(1);
  after_import_action();
  recalc();
  update_plot();
  return true;
}

// Writes position, simulation and measurement side by side, starting one row below and one column
// right of the cursor. With the cursor in the first cell r and c are 1, so the first point goes to
// row 2, columns 2 to 4.
void TSpectrum_simulation::export_xy_to_workbook() {
  workbook_service* book = report_window();
  if (!book) return;
  const std::string sheet = book->active_sheet_name();
  const int r = book->row() + 1, c = book->col() + 1;  // the cursor cell, 1-based
  for (std::int32_t i = 0; i < no_points; ++i) {
    // A single point sits at min, since the formula would divide by zero. Five points from 400 to
    // 800 give 400, 500, 600, 700 and 800.
    const float x = no_points > 1 ? min + static_cast<float>(i) * (max - min) / static_cast<float>(no_points - 1) : min;
    book->write_cell_number_and_format(sheet, r + i + 1, c + 1, x, 2);
    book->write_cell_number_and_format(sheet, r + i + 1, c + 2, yval(i), 4);
    book->write_cell_number_and_format(sheet, r + i + 1, c + 3, measured_at(wavenumber_from_point(i)), 4);
  }
}

void TSpectrum_simulation::export_xy_rows_to_workbook() {
  if (workbook_service* book = report_window()) export_workbook_row(*book, spectrum_record_of(*this));
}

void TSpectrum_simulation::export_data_to_workbook() {
  workbook_service* book = report_window();
  if (!book) return;
  // Comes before the two exports so that they write to the new page. The simulation goes first and
  // the measurement is placed on the same sheet.
  generate_workbook_page();
  export_workbook_with_header(*book, spectrum_record_of(*this), object_name);
  export_to_worksheet(*book, spectrum_record_of(*experiment), experiment->object_name, object_name, 1, 5);
}

// Reads range, height, separation and sort order from items 2 to 6 of the command, and a pixel
// count from item 7 when averaging. A number that cannot be read ends the method with false before
// power_spectrum is touched. The search uses the result of the last successful run_fft.
bool TSpectrum_simulation::power_spectrum_global_peaks(const std::string& command, bool averaged) {
  auto item = [&](int k) { return trim(item_from_string_comma(command, k)); };
  float a = 0, b = 0, height = 0, separation = 0;
  std::int32_t sort = 0, pixels = 0;
  if (!number_from_string(item(2), a) || !number_from_string(item(3), b) || !number_from_string(item(4), height) ||
      !number_from_string(item(5), separation) || !integer_from_string(item(6), sort))
    return false;
  if (averaged) {
    if (!integer_from_string(item(7), pixels)) return false;
    get_global_peaks_averaged(*power_spectrum, a, b, height, separation, sort, pixels);
  } else {
    get_global_peaks(*power_spectrum, a, b, height, separation, sort);
  }
  return true;
}
