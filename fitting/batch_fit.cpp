#include "fitting/batch_fit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/asked_numbers.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"

namespace {
constexpr const char* R = batch_results_sheet;
constexpr const char* IO = batch_input_options_sheet;
constexpr const char* PF = batch_prefit_sheet;
constexpr const char* SV = batch_start_values_sheet;

int rounded(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

Tbatch_control::Tbatch_control(batch_engine* e, workbook_service* w) : engine(e), wb(w) {}

std::string Tbatch_control::cell(const std::string& sheet, int row, int col) {
  return wb ? wb->read_cell_text(sheet, row, col) : std::string();
}

int Tbatch_control::N() const { return engine ? engine->input_spectrum_count() : 0; }
int Tbatch_control::S() const { return engine ? engine->fit_parameter_set_count() : 0; }
int Tbatch_control::P() const {
  Tfit_parameter_list* l = engine ? engine->batch_fit_parameters() : nullptr;
  return l ? l->no_fit_parameters() : 0;
}

// ---------------------------------------------------------------------------
// the loop

void Tbatch_control::go() {
  single_column = false;
  leave_out_samples_with_results = false;
  batch_fit();
}

void Tbatch_control::fit_all_missing_samples() {
  single_column = false;
  leave_out_samples_with_results = true;
  batch_fit();
}

void Tbatch_control::fit_current_sample(int column) {
  this_column = column;
  single_column = true;
  single_column_go = true;
  leave_out_samples_with_results = false;
  batch_fit();
}

void Tbatch_control::batch_fit() {
  if (!engine_ok()) return;
  if (batch_operation) {
    user_interaction_service().show_message("Batch fit", batch_active_message);
    return;
  }
  fitted_samples.clear();
  skipped_samples.clear();
  data_column = 1;
  batch_operation = true;
  timer_enabled = true;
  next_sample();
}

void Tbatch_control::stop() {
  timer_enabled = false;
  batch_operation = false;
  sample_ID.clear();
}

void Tbatch_control::end_batch() {
  timer_enabled = false;
  batch_operation = false;
  sample_ID.clear();
  engine->update_plot();
}

bool Tbatch_control::start_sample(int column) {
  engine->set_sample_description(current_sample);
  if (!loadspectra_at(column)) {
    wb->write_cell_text(R, N() + 8, column, batch_input_not_readable);
    message_board_message("Batch fit: sample " + current_sample + " skipped - its measured data could not be read.");
    skipped_samples.push_back(current_sample);
    return false;
  }
  sample_ID = "Fitting " + current_sample;
  pre_fit();
  fitted_samples.push_back(current_sample);
  engine->global_start();
  return true;
}

void Tbatch_control::next_sample() {
  if (!engine_ok()) return;
  for (;;) {
    ++data_column;
    if (single_column) {
      current_sample = cell(R, 2, this_column);
      if (single_column_go) {
        single_column_go = false;
        if (!start_sample(this_column)) end_batch();
      } else {
        stop();
        engine->update_plot();
      }
      return;
    }
    current_sample = cell(R, 2, data_column);
    if (current_sample.empty()) {
      end_batch();
      return;
    }
    if (leave_out_samples_with_results) {
      while (!cell(R, fit_deviation_row(), data_column).empty()) ++data_column;
      current_sample = cell(R, 2, data_column);
      if (current_sample.empty()) {
        end_batch();
        return;
      }
    }
    if (start_sample(data_column)) return;
    // A sample that could not be read: on to the next one.
  }
}

void Tbatch_control::timer_tick() {
  if (!timer_enabled || !engine_ok()) return;
  ++timer_count;
  if (engine->global_fitting()) return;
  Enterfitparameters_in(single_column ? this_column : data_column);
  next_sample();
}

void Tbatch_control::Loadprefitparameters_from(int column) {
  Tfit_parameter_list* l = engine->batch_fit_parameters();
  if (!l) return;
  for (int j = 1; j <= l->no_fit_parameters(); ++j) {
    const std::string t = cell(PF, j + 2, column);
    double v = 0;
    if (double_from_string(trim(t), v)) l->item(j - 1)->set_best_value_applying_factor(static_cast<float>(v));
  }
  engine->update_data();
  engine->update_plot();
}

void Tbatch_control::pre_fit() {
  float best = 1e30f;
  int best_column = 0;
  for (int c = 2; !cell(PF, 1, c).empty(); ++c) {
    Loadprefitparameters_from(c);
    const float d = engine->fit_deviation();
    if (d < best) {
      best = d;
      best_column = c;
    }
  }
  if (best_column > 0) Loadprefitparameters_from(best_column);
  pre_fit_set = best_column > 0 ? cell(PF, 1, best_column) : std::string();
  for (int i = 0; i < wb->no_sheets(); ++i)
    if (wb->sheet_name(i) == SV) {
      load_start_values();
      break;
    }
}

void Tbatch_control::load_start_values() {
  int column = 0;
  for (int c = 1;; ++c) {
    const std::string name = cell(R, 2, c);
    if (c > 1 && name.empty()) break;
    if (name == current_sample) {
      column = c;
      break;
    }
  }
  Tfit_parameter_list* l = engine->batch_fit_parameters();
  if (column == 0 || !l) return;
  for (int j = 1; j <= l->no_fit_parameters(); ++j) {
    const std::string t = trim(cell(SV, parameter_row(j), column));
    double v = 0;
    if (!t.empty() && double_from_string(t, v)) l->item(j - 1)->set_best_value_applying_factor(static_cast<float>(v));
  }
  engine->update_data();
  engine->update_plot();
}

std::string Tbatch_control::input_file(int k, int column) {
  std::string path = cell(IO, k + 1, 2);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += "/";
  if (path.empty() || (path.front() != '/' && path.find(':') == std::string::npos)) {
    std::string base = engine->configuration_folder();
    if (!base.empty() && base.back() != '/') base += "/";
    path = base + path;
  }
  std::string file = path + cell(R, k + 5, column);
  const std::string ext = trim(cell(IO, k + 1, 5));
  if (!ext.empty()) file += "." + ext;
  return file;
}

bool Tbatch_control::load_from_files(int column, bool plates_only) {
  bool ok = true;
  std::string why;
  for (int k = 1; k <= N(); ++k) {
    const batch_engine::input_kind kind = engine->input_spectrum_kind(k);
    const bool plate = kind == batch_engine::input_kind::plate_t || kind == batch_engine::input_kind::plate_r_top ||
                       kind == batch_engine::input_kind::plate_r_bottom;
    if (plates_only && !plate) continue;
    const std::string file = input_file(k, column);
    double f = 0, o = 0;
    double_from_string(trim(cell(IO, k + 1, 3)), f);
    double_from_string(trim(cell(IO, k + 1, 4)), o);
    if (!std::filesystem::exists(file)) {
      message_board_message("File " + file + " could not be found. No valid data!");
      ok = false;
      continue;
    }
    if (!engine->import_input_spectrum(k, file, rounded(f), rounded(o), why)) {
      message_board_message("File " + file + " could not be read: " + why);
      ok = false;
      continue;
    }
    if (kind != batch_engine::input_kind::spectrum) continue;
    for (int c = 6; !trim(cell(IO, k + 1, c)).empty(); c += 3) {
      double lo = 0, hi = 0, times = 0;
      double_from_string(trim(cell(IO, k + 1, c)), lo);
      double_from_string(trim(cell(IO, k + 1, c + 1)), hi);
      double_from_string(trim(cell(IO, k + 1, c + 2)), times);
      engine->smooth_input_spectrum(k, static_cast<float>(lo), static_cast<float>(hi), rounded(times));
    }
  }
  return ok;
}

bool Tbatch_control::load_from_workbook_references(int column) {
  bool ok = true;
  std::string why;
  for (int k = 1; k <= N(); ++k) {
    const batch_engine::input_kind kind = engine->input_spectrum_kind(k);
    // An ellipsometry spectrum reads both channels through its Psi row.
    if (kind != batch_engine::input_kind::spectrum && kind != batch_engine::input_kind::ellipsometry_psi) continue;
    const std::string reference = cell(R, k + 5, column);
    std::vector<std::string> items;
    for (int i = 1; i <= 4; ++i) items.push_back(item_from_string_comma(reference, i));
    double row = 0, col = 0, n = 0;
    if (number_of_commas(reference) != 3 || trim(items[0]).empty() || !double_from_string(trim(items[1]), row) ||
        !double_from_string(trim(items[2]), col) || !double_from_string(trim(items[3]), n) || rounded(row) < 1 ||
        rounded(col) < 1 || rounded(n) < 0) {
      message_board_message("Batch fit: \"" + reference + "\" of " + engine->input_spectrum_label(k) +
                            " is no workbook reference (sheet, row, column, count).");
      ok = false;
      continue;
    }
    if (!engine->import_workbook_reference(k, trim(items[0]), rounded(row), rounded(col), rounded(n), why)) {
      message_board_message("Batch fit: workbook reference \"" + reference + "\" could not be read: " + why);
      ok = false;
    }
  }
  return load_from_files(column, true) && ok;
}

bool Tbatch_control::loadspectra_at(int column) {
  if (!engine_ok()) return false;
  current_sample = cell(R, 2, column);
  engine->set_sample_description(current_sample);
  const std::string source = trim(cell(IO, 2, 2));
  const std::string format_all = trim(cell(IO, 2, 3));
  bool ok = true;
  std::string why;
  if (source.empty()) {
    if (!engine->import_input_spectra_page(column, why)) {
      message_board_message("Batch fit: the \"Input spectra\" page of sample " + current_sample +
                            " could not be read: " + why);
      ok = false;
    }
  } else if (source == "workbook") {
    ok = load_from_workbook_references(column);
  } else if (format_all == "-1" || format_all == "-2") {
    if (!engine->import_customer_file(format_all == "-1" ? -1 : -2, source, column - 2, why)) {
      message_board_message("File " + source + ": " + why);
      ok = false;
    }
    ok = load_from_files(column, true) && ok;
  } else {
    ok = load_from_files(column, false);
  }
  if (ok && !engine->pre_fit_script().empty()) engine->execute_script_by_name(engine->pre_fit_script());
  wb->select_sheet(R);
  return ok;
}

bool Tbatch_control::Loadfitparameters_from(int column) {
  Tfit_parameter_list* l = engine ? engine->batch_fit_parameters() : nullptr;
  if (!l || !wb) return false;
  std::vector<float> values;
  for (int j = 1; j <= l->no_fit_parameters(); ++j) {
    double v = 0;
    if (!double_from_string(trim(cell(R, parameter_row(j), column)), v)) {
      message_board_message("Error: One of the fit parameters could not be read (cell empty)!");
      return false;
    }
    values.push_back(static_cast<float>(v));
  }
  for (int j = 1; j <= l->no_fit_parameters(); ++j)
    l->item(j - 1)->set_best_value_applying_factor(values[static_cast<std::size_t>(j - 1)]);
  engine->update_data();
  engine->update_plot();
  return true;
}

void Tbatch_control::Enterfitparameters_in(int column) {
  if (!engine_ok() || column < 2) return;
  const int n = N(), s = S();
  wb->write_cell_text(R, n + 8, column, pre_fit_set);
  wb->write_cell_number_and_format(R, n + 9, column, engine->fit_deviation(), 7);
  for (int k = 1; k <= s; ++k) wb->write_cell_text(R, n + 11 + k, column, engine->fit_parameter_set_stop_reason(k));
  if (Tfit_parameter_list* l = engine->batch_fit_parameters())
    for (int j = 1; j <= l->no_fit_parameters(); ++j) {
      const fit_parameter& fp = *l->item(j - 1);
      wb->write_cell_number_and_format(R, parameter_row(j), column, fp.best_value_applying_factor(), fp.decimals);
    }
  int r = functions_row();
  if (trim(cell(R, r, 1)) != "Functions") return;
  ++r;
  for (; !cell(R, r, 1).empty(); ++r) {
    float v = 0;
    if (engine->function_evaluation(cell(R, r, 1), v)) wb->write_cell_number(R, r, column, v);
  }
  for (int i = 1; i <= engine->optical_function_count(); ++i) {
    wb->write_cell_text(R, r + i, 1, engine->optical_function_name(i));
    wb->write_cell_number(R, r + i, column, engine->optical_function_value(i));
  }
}

// ---------------------------------------------------------------------------
// preparation

void Tbatch_control::write_results_labels(int from_row) {
  const int n = N(), s = S(), p = P();
  if (from_row <= 1) {
    wb->write_cell_text(R, 1, 1, "Sample");
    wb->write_cell_text(R, 2, 1, "Name");
    wb->write_cell_text(R, 3, 1, "Parameter");
    wb->write_cell_text(R, 5, 1, "Spectra");
    for (int k = 1; k <= n; ++k) wb->write_cell_text(R, 5 + k, 1, engine->input_spectrum_label(k));
  }
  wb->write_cell_text(R, n + 7, 1, "Fit");
  wb->write_cell_text(R, n + 8, 1, "Pre-fit set");
  wb->write_cell_text(R, n + 9, 1, "Fit deviation");
  wb->write_cell_text(R, n + 11, 1, "Fit parameter sets");
  for (int k = 1; k <= s; ++k) wb->write_cell_text(R, n + 11 + k, 1, engine->fit_parameter_set_name(k));
  wb->write_cell_text(R, n + 13 + s, 1, "Parameters");
  Tfit_parameter_list* l = engine->batch_fit_parameters();
  for (int j = 1; j <= p; ++j) wb->write_cell_text(R, n + 13 + s + j, 1, l->item(j - 1)->name());
  wb->write_cell_text(R, n + 15 + s + p, 1, "Functions");
}

void Tbatch_control::new_batch() {
  if (!engine_ok()) return;
  for (const char* sheet : {R, IO, PF}) {
    wb->make_sure_sheet_exists(sheet);
    wb->select_sheet(sheet);
    wb->clear_sheet();
  }
  const int n = N();
  write_results_labels();
  const char* titles[] = {"Spectrum", "Path", "Input format", "Input option", "Extension", "Data smoothing"};
  for (int c = 0; c < 6; ++c) wb->write_cell_text(IO, 1, c + 1, titles[c]);
  for (int k = 1; k <= n; ++k) {
    wb->write_cell_text(IO, k + 1, 1, engine->input_spectrum_label(k));
    // Formats and options: ellipsometry files in the standard format, other
    // spectra as x-y files; the plates' rows are left to the user.
    switch (engine->input_spectrum_kind(k)) {
      case batch_engine::input_kind::spectrum:
        wb->write_cell_number(IO, k + 1, 3, 2);
        wb->write_cell_number(IO, k + 1, 4, 1);
        break;
      case batch_engine::input_kind::ellipsometry_psi:
      case batch_engine::input_kind::ellipsometry_delta:
        wb->write_cell_number(IO, k + 1, 3, 1);
        wb->write_cell_number(IO, k + 1, 4, engine->input_spectrum_kind(k) == batch_engine::input_kind::ellipsometry_psi ? 1 : 2);
        wb->write_cell_text(IO, k + 1, 5, "std");
        break;
      default: break;
    }
  }
  write_prefit_page();
  wb->select_sheet(R);
}

void Tbatch_control::write_prefit_page() {
  wb->make_sure_sheet_exists(PF);
  wb->select_sheet(PF);
  wb->clear_sheet();
  wb->write_cell_text(PF, 1, 1, "Parameter set name");
  wb->write_cell_text(PF, 1, 2, "Set 1");
  Tfit_parameter_list* l = engine->batch_fit_parameters();
  for (int j = 1; j <= P(); ++j) {
    const fit_parameter& fp = *l->item(j - 1);
    wb->write_cell_text(PF, j + 2, 1, fp.name());
    wb->write_cell_number(PF, j + 2, 2, fp.best_value_applying_factor());
  }
}

void Tbatch_control::prepare_new_batch_fit_keeping_spectra() {
  if (!engine_ok()) return;
  write_prefit_page();
  wb->make_sure_sheet_exists(R);
  wb->select_sheet(R);
  // Everything from row N + 7 on goes; the names and files above stay.
  // (last_row and last_col may count from 0: one more is looked at.)
  for (int r = N() + 7, last = wb->last_row() + 1, cols = wb->last_col() + 1; r <= last; ++r)
    for (int c = 1; c <= cols; ++c)
      if (!wb->cell_is_empty(R, r, c)) wb->write_cell_text(R, r, c, "");
  write_results_labels(N() + 7);
  wb->grid_update();
}

namespace {

// Asks until the answer is a whole number of at least `least`; a cancelled
// box answers the default.
std::int32_t ask_whole_number(const std::string& caption, const std::string& prompt, std::int32_t preset,
                              std::int32_t least) {
  return ask_integer(caption, prompt, std::to_string(preset), least).value_or(preset);
}

std::string five_digits(int i) {
  std::string s = std::to_string(i);
  return s.size() < 5 ? std::string(5 - s.size(), '0') + s : s;
}

}  // namespace

int Tbatch_control::prepare_sample_series() {
  if (!engine_ok()) return 0;
  const int n = ask_whole_number("Acquire a series of spectra", "Enter number of samples: ", 1, 1);
  prepare_results_page();
  const std::string base =
      user_interaction_service().input_box("Acquire a series of spectra", "Basic sample name: ", "Sample").value_or("Sample");
  for (int i = 1; i <= n; ++i) wb->write_cell_text(R, 2, i + 1, base + five_digits(i));
  wb->grid_update();
  return n;
}

void Tbatch_control::Acquireaseriesofspectra1Click() {
  if (!engine_ok()) return;
  if (prepare_sample_series() < 1) return;
  user_interaction& ui = user_interaction_service();
  user_prompt = !ui.confirm("Batch control", "Acquire spectra without user prompts?", false);
  delay = 0;
  if (!user_prompt) {
    delay = ask_whole_number("Data acquisition", "Enter delay between measurements [ms]: ", 0, 0);
    ui.show_message("Batch control",
                    "Press OK when ready for automatic data acquisition!\n\n"
                    "This message will disappear when all measurements have been preformed.");
  }
  for (int c = 2; !cell(R, 2, c).empty(); ++c) {
    const std::string name = cell(R, 2, c);
    for (int k = 1; !cell(R, 5 + k, 1).empty(); ++k) wb->write_cell_text(R, 5 + k, c, cell(R, 5 + k, 1) + "_" + name);
    wb->write_cell_number(R, 3, c, c - 1);
    if (user_prompt)
      ui.show_message("Batch control", "Prepare sample " + name + " for data acquisition. Press OK when ready!");
    acquire_spectra_at(c);
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
  ui.show_message("Batch control", "All spectra have been measured!");
}

bool Tbatch_control::acquire_spectra_at(int column) {
  if (!engine_ok() || column < 2) return false;
  std::string why;
  if (!engine->acquire_spectra(why)) {
    message_board_message("Batch fit: the spectra of " + cell(R, 2, column) + " were not acquired: " + why);
    return false;
  }
  for (int m = 1; m <= engine->spectrum_list_count(); ++m) {
    const std::string file = input_file(m, column);
    double f = 0;
    double_from_string(trim(cell(IO, m + 1, 3)), f);
    if (!engine->export_measured_spectrum(m, file, rounded(f), why))
      message_board_message("Batch fit: the measured spectrum could not be saved to " + file + ": " + why);
    for (int c = 6; !trim(cell(IO, m + 1, c)).empty(); c += 3) {
      double lo = 0, hi = 0, times = 0;
      double_from_string(trim(cell(IO, m + 1, c)), lo);
      double_from_string(trim(cell(IO, m + 1, c + 1)), hi);
      double_from_string(trim(cell(IO, m + 1, c + 2)), times);
      engine->smooth_spectrum(m, static_cast<float>(lo), static_cast<float>(hi), rounded(times));
    }
  }
  wb->select_sheet(R);
  engine->recompute_and_redraw();
  return true;
}

void Tbatch_control::Addmultiplefiles1Click(int r) {
  if (!engine_ok() || r < 6) return;
  // The dialog answers the chosen files one a line.
  const std::optional<std::string> answer =
      user_interaction_service().open_file("Add multiple files", "All files (*)", "");
  if (!answer) return;
  std::vector<std::string> chosen;
  for (const std::string& line : lines_of_text(*answer)) {
    const std::string f = trim(line);
    if (!f.empty()) chosen.push_back(f);
  }
  if (chosen.empty()) return;
  const std::vector<std::string>* files = &chosen;
  int c = 1;
  while (!cell(R, r, c).empty()) ++c;
  std::string folder = std::filesystem::path(files->front()).parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += "/";
  if (folder != cell(IO, r - 4, 2)) {
    user_interaction_service().show_message("Batch control", "Warning! File path is replaced!",
                                            message_kind::warning);
    wb->write_cell_text(IO, r - 4, 2, folder);
    wb->write_cell_text(IO, r - 4, 5, "");
  }
  for (std::size_t i = 0; i < files->size(); ++i, ++c) {
    if (cell(R, 2, c).empty()) wb->write_cell_number(R, 2, c, static_cast<double>(i + 1));
    wb->write_cell_text(R, r, c, std::filesystem::path((*files)[i]).filename().string());
  }
  wb->select_sheet(R);
  wb->grid_update();
}

int Tbatch_control::scan_directory(bool ask_for_folder, bool with_positions) {
  if (!engine_ok()) return 0;
  if (ask_for_folder) {
    const std::optional<std::string> folder =
        user_interaction_service().choose_folder("Select folder to be searched for spectra", last_scan_folder);
    if (!folder || folder->empty()) return 0;
    last_scan_folder = *folder;
  }
  return scan_directory_by_names(last_scan_folder, with_positions);
}

namespace {

bool zeiss_number(std::string text, double& v) {
  text = trim(text);
  std::replace(text.begin(), text.end(), ',', '.');
  return !text.empty() && double_from_string(text, v) && std::isfinite(v);
}

std::vector<std::string> semicolon_items(std::string_view line) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find(';', start);
    items.emplace_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return items;
}

}  // namespace

bool read_cumulative_zeiss_csv(std::string_view text, cumulative_zeiss_csv& out, std::string& why) {
  cumulative_zeiss_csv z;
  const std::vector<std::string> lines = lines_of_text(text);
  std::size_t h = 0;
  while (h < lines.size() && trim(semicolon_items(lines[h]).front()).rfind("Timestamp", 0) != 0) ++h;
  if (h == lines.size()) {
    why = "it has no header line beginning with \"Timestamp\"";
    return false;
  }
  z.header_line = static_cast<int>(h) + 1;
  const std::vector<std::string> header = semicolon_items(lines[h]);
  for (std::size_t i = 6; i < header.size(); ++i) {
    double v = 0;
    if (trim(header[i]).empty() && i + 1 == header.size()) break;  // a closing semicolon
    if (!zeiss_number(header[i], v)) {
      why = "item " + std::to_string(i + 1) + " of the header line (line " + std::to_string(h + 1) +
            ") is no wavelength";
      return false;
    }
    z.wavelengths.push_back(v);
  }
  if (z.wavelengths.empty()) {
    why = "the header line holds no wavelengths";
    return false;
  }
  for (std::size_t l = h + 1; l < lines.size(); ++l) {
    if (trim(lines[l]).empty()) continue;
    const std::vector<std::string> items = semicolon_items(lines[l]);
    cumulative_zeiss_csv::sample s;
    if (items.size() < 6 + z.wavelengths.size()) {
      why = "line " + std::to_string(l + 1) + " holds fewer values than the header has wavelengths";
      return false;
    }
    s.name = trim(items[1]);
    s.item5 = trim(items[4]);
    s.item6 = trim(items[5]);
    for (std::size_t i = 0; i < z.wavelengths.size(); ++i) {
      double v = 0;
      if (!zeiss_number(items[6 + i], v)) {
        why = "item " + std::to_string(7 + i) + " of line " + std::to_string(l + 1) + " is no number";
        return false;
      }
      s.values.push_back(v);
    }
    z.samples.push_back(std::move(s));
  }
  if (z.samples.empty()) {
    why = "it holds no measurement after its header line";
    return false;
  }
  out = std::move(z);
  return true;
}

bool Tbatch_control::prepare_batch_fit_for_cumulative_Zeiss_csv_file() {
  if (!engine_ok() || engine->spectrum_list_count() != 1) return false;
  const std::optional<std::string> file =
      user_interaction_service().open_file("Cumulative Zeiss csv file", "Zeiss csv files (*.csv);;All files (*)", "");
  if (!file || file->empty()) return false;
  return prepare_batch_fit_for_cumulative_Zeiss_csv_file(*file);
}

bool Tbatch_control::prepare_batch_fit_for_cumulative_Zeiss_csv_file(const std::string& file) {
  if (!engine_ok() || engine->spectrum_list_count() != 1) return false;
  std::string why;
  cumulative_zeiss_csv z;
  const std::optional<std::string> text = read_file_text(file, measurement_file_limit, &why);
  // The whole file is read before a page changes: a refused file leaves the batch as it was.
  if (!text || !read_cumulative_zeiss_csv(*text, z, why)) {
    message_board_message("Batch fit: the Zeiss csv file " + file + " was not read: " + why);
    user_interaction_service().show_message("Batch control",
                                            "The Zeiss csv file " + file + " was not read: " + why,
                                            message_kind::error);
    return false;
  }
  new_batch();
  const std::string IS = batch_input_spectra_sheet;
  wb->make_sure_sheet_exists(IS);
  wb->select_sheet(IS);
  wb->clear_sheet();
  // The page's reader takes the first point from row 4 (row 3 is the
  // block's name row): item i goes into row i - 3, so no point is lost.
  for (std::size_t i = 0; i < z.wavelengths.size(); ++i)
    wb->write_cell_number(IS, static_cast<int>(i) + 4, 1, z.wavelengths[i]);
  for (std::size_t j = 0; j < z.samples.size(); ++j) {
    const int c = static_cast<int>(j) + 2;
    const cumulative_zeiss_csv::sample& s = z.samples[j];
    for (std::size_t i = 0; i < s.values.size(); ++i) wb->write_cell_number(IS, static_cast<int>(i) + 4, c, s.values[i]);
    wb->write_cell_number(R, 1, c, static_cast<double>(j + 1));
    wb->write_cell_text(R, 2, c, s.name);
    wb->write_cell_number_if_possible(R, 3, c, s.item5);
    wb->write_cell_number_if_possible(R, 4, c, s.item6);
  }
  wb->write_cell_text(IO, 2, 2, "");
  wb->select_sheet(IS);
  wb->grid_update();
  return true;
}

bool Tbatch_control::create_start_value_page() {
  if (!wb) return false;
  for (int i = 0; i < wb->no_sheets(); ++i)
    if (wb->sheet_name(i) == SV) {
      wb->select_sheet(SV);
      wb->grid_update();
      return true;
    }
  return false;
}

bool Tbatch_control::save_template() {
  if (!wb) return false;
  const std::string file = application_directory() + batch_template_file_name;
  if (!wb->savetofile(file, "2007")) {
    message_board_message("Batch fit: the template " + file + " could not be saved: " + wb->last_error());
    return false;
  }
  return true;
}

bool Tbatch_control::load_template() {
  if (!wb) return false;
  const std::string file = application_directory() + batch_template_file_name;
  if (!std::filesystem::exists(file) || !wb->loadfromfile(file, "2007")) {
    message_board_message("Batch fit: the template " + file + " could not be loaded" +
                          (std::filesystem::exists(file) ? ": " + wb->last_error() : std::string(" (no such file).")));
    return false;
  }
  wb->grid_update();
  return true;
}

void Tbatch_control::restore_sample(int column) {
  if (!engine_ok()) return;
  engine->set_sample_description(cell(R, 2, column));
  loadspectra_at(column);
  Loadfitparameters_from(column);
}

void Tbatch_control::recompute_functions() {
  if (!engine_ok()) return;
  for (int c = 2; !cell(R, 2, c).empty(); ++c) {
    loadspectra_at(c);
    Loadfitparameters_from(c);
    Enterfitparameters_in(c);
  }
  wb->grid_update();
}

void Tbatch_control::prepare_results_page() {
  if (!engine_ok()) return;
  wb->make_sure_sheet_exists(R);
  wb->select_sheet(R);
  wb->clear_sheet();
  write_results_labels();
  wb->grid_update();
}

bool Tbatch_control::prepare_customer_batch_fit(int format) {
  if (!engine_ok()) return false;
  std::string file, why;
  std::vector<int> positions;
  if (!engine->import_customer_positions(format, file, positions, why) || positions.empty()) {
    message_board_message(std::string("Batch fit: no batch prepared from the ") +
                          (format == -1 ? "Quenta NGQ" : "Ostrand ex-situ") + " file" +
                          (file.empty() ? std::string() : " " + file) + ": " +
                          (why.empty() ? std::string("it holds no measurement positions") : why));
    return false;
  }
  prepare_results_page();
  for (std::size_t i = 0; i < positions.size(); ++i) {
    int c = 2;
    while (!cell(R, 2, c).empty()) ++c;
    wb->write_cell_text(R, 2, c, std::to_string(i + 1));
    wb->write_cell_number(R, 3, c, positions[i]);
  }
  wb->make_sure_sheet_exists(IO);
  for (int m = 1; m <= engine->spectrum_list_count(); ++m) {
    wb->write_cell_text(IO, m + 1, 2, file);
    wb->write_cell_text(IO, m + 1, 3, std::to_string(format));
  }
  wb->select_sheet(R);
  wb->grid_update();
  return true;
}

void Tbatch_control::create_input_spectra_page() {
  if (!engine_ok()) return;
  wb->make_sure_sheet_exists(batch_input_spectra_sheet);
  for (int c = 2; !cell(R, 2, c).empty(); ++c) wb->write_cell_text(batch_input_spectra_sheet, 1, c, cell(R, 2, c));
  wb->select_sheet(batch_input_spectra_sheet);
  wb->grid_update();
}

void Tbatch_control::store_spectra_to_input_spectra_page_column(int column) {
  if (!engine_ok() || column < 2) return;
  wb->make_sure_sheet_exists(batch_input_spectra_sheet);
  wb->select_sheet(batch_input_spectra_sheet);
  engine->export_input_spectra_page(column);
}

void Tbatch_control::store_spectra_to_input_spectra_page() {
  if (!engine_ok()) return;
  for (int c = 2; !cell(R, 2, c).empty(); ++c) {
    engine->set_sample_description(cell(R, 2, c));
    // A sample whose spectra could not be read would store the previous
    // sample's spectra under its name: its column stays as it was.
    if (!loadspectra_at(c)) {
      message_board_message("Batch fit: the spectra of sample " + cell(R, 2, c) +
                            " were not stored on the \"Input spectra\" page.");
      continue;
    }
    store_spectra_to_input_spectra_page_column(c);
  }
  wb->select_sheet(batch_input_spectra_sheet);
}

bool Tbatch_control::new_batch_fit_for_quenta_51_files() {
  if (!engine_ok()) return false;
  prepare_results_page();
  // Cancel answers the preset.
  std::int32_t id = engine->quenta_51_pane_id();
  id = ask_integer("Quenta pane ID", "Enter pane ID: ", std::to_string(id)).value_or(id);
  engine->set_quenta_51_pane_id(id);
  std::string why;
  const std::string folder = engine->extract_quenta_51_single_spectra(id, why);
  if (folder.empty()) {
    message_board_message("Batch fit: no Quenta 5.1 spectra of pane " + std::to_string(id) + ": " + why);
    return false;
  }
  last_scan_folder = folder;
  scan_directory_by_names(folder, true);
  return true;
}

namespace {

// Whole-name wildcard match with "*" (any run) and "?" (one character),
// letters compared without case as a folder listing does on the maker's
// systems.
bool wildcard_match(const std::string& mask, const std::string& name) {
  std::size_t m = 0, n = 0, star = std::string::npos, mark = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

int Tbatch_control::scan_directory_by_names(const std::string& folder, bool with_positions) {
  if (!engine_ok()) return 0;
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    message_board_message("Batch fit: the folder " + folder + " could not be searched for spectra.");
    return 0;
  }
  last_scan_folder = folder;
  std::vector<std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) files.push_back(e.path().filename().string());
  // The listing in name order, so that a scan gives the same columns everywhere.
  std::sort(files.begin(), files.end());
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += "/";
  int samples = 0;
  for (int k = 1; k <= N(); ++k) {
    using kind = batch_engine::input_kind;
    const kind what = engine->input_spectrum_kind(k);
    const std::string name = engine->input_spectrum_name(k);
    std::string mask;
    switch (what) {
      case kind::spectrum: mask = "*" + name + "*.*"; break;
      case kind::ellipsometry_psi: mask = "*" + name + "_psi_*.*"; break;
      case kind::ellipsometry_delta: mask = "*" + name + "_delta_*.*"; break;
      case kind::plate_t: mask = "*" + name + "_T_*.*"; break;
      case kind::plate_r_top: mask = "*" + name + "_R_top_*.*"; break;
      case kind::plate_r_bottom: mask = "*" + name + "_R_bottom_*.*"; break;
    }
    int i = 0;
    for (const std::string& f : files) {
      if (!wildcard_match(mask, f)) continue;
      const int c = i + 2;
      wb->write_cell_text(R, 5 + k, c, f);
      if (k == 1) {
        wb->write_cell_text(R, 2, c, std::to_string(i + 1));
        if (with_positions && what == kind::spectrum) {
          // The fourth item of the name split at "___".
          std::string rest = f;
          std::string item;
          for (int j = 1; j <= 4; ++j) {
            const std::size_t at = rest.find("___");
            item = rest.substr(0, at);
            rest = at == std::string::npos ? std::string() : rest.substr(at + 3);
            if (at == std::string::npos && j < 4) item.clear();
          }
          std::int32_t v = 0;
          if (!item.empty() && integer_from_string(trim(item), v)) wb->write_cell_number(R, 3, c, v);
        }
        ++samples;
      }
      ++i;
    }
    if (what != kind::plate_t && what != kind::plate_r_top && what != kind::plate_r_bottom) {
      wb->write_cell_text(IO, k + 1, 2, path);
      wb->write_cell_text(IO, k + 1, 5, "");
    }
  }
  wb->select_sheet(R);
  wb->grid_update();
  return samples;
}

// ---------------------------------------------------------------------------
// evaluation

int Tbatch_control::last_sample_column() {
  int c = 1;
  while (!cell(R, 2, c + 1).empty()) ++c;
  return c;
}

void Tbatch_control::statistics() {
  if (!engine_ok()) return;
  wb->make_sure_sheet_exists(batch_statistics_sheet);
  wb->select_sheet(batch_statistics_sheet);
  wb->clear_sheet();
  const std::string st = batch_statistics_sheet;
  wb->write_cell_text(st, 1, 1, "Statistics of batch fit results");
  const char* heads[] = {"Parameter", "Average", "Standard deviation", "Minimum", "Maximum"};
  for (int c = 0; c < 5; ++c) wb->write_cell_text(st, 3, c + 1, heads[c]);
  auto formulas = [&](int row, int r) {
    const std::string range = "(Results!A" + std::to_string(r) + ":IV" + std::to_string(r) + ")";
    wb->write_cell_formula(st, row, 2, "AVERAGE" + range);
    wb->write_cell_formula(st, row, 3, "STDEV" + range);
    wb->write_cell_formula(st, row, 4, "MIN" + range);
    wb->write_cell_formula(st, row, 5, "MAX" + range);
  };
  for (int j = 1; j <= P(); ++j) {
    wb->write_cell_text(st, j + 3, 1, cell(R, parameter_row(j), 1));
    formulas(j + 3, parameter_row(j));
  }
  int r = functions_row();
  if (trim(cell(R, r, 1)) == "Functions") {
    ++r;
    for (int block = 0; block < 2; ++block) {
      for (; !cell(R, r, 1).empty(); ++r) {
        wb->write_cell_text(st, r - 12, 1, cell(R, r, 1));
        formulas(r - 12, r);
      }
      ++r;
    }
  }
  wb->select_sheet(batch_statistics_sheet);
}

void Tbatch_control::search_extrema(int& best_column, int& worst_column, float& best, float& worst) {
  best_column = worst_column = 0;
  best = worst = 0.0f;
  const int row = fit_deviation_row();
  for (int c = 2; !cell(R, 2, c).empty(); ++c) {
    // A sample without a fit deviation was not fitted: it is neither.
    if (trim(cell(R, row, c)).empty()) continue;
    const float d = static_cast<float>(wb->read_cell_number(R, row, c));
    if (best_column == 0) {
      best_column = worst_column = c;
      best = worst = d;
    } else if (d > worst) {
      worst = d;
      worst_column = c;
    } else if (d < best) {
      best = d;
      best_column = c;
    }
  }
}

std::string Tbatch_control::find_best_fit() {
  int b = 0, w = 0;
  float bd = 0, wd = 0;
  if (!engine_ok()) return {};
  search_extrema(b, w, bd, wd);
  if (b == 0) return {};
  const std::string text = "Sample with smallest fit deviation: " + cell(R, 2, b) + "\n\rSmallest fit deviation: " +
                           general_number_text(bd) + "\n\rColumn: " + std::to_string(b);
  user_interaction_service().show_message("Batch fit", text);
  return text;
}

std::string Tbatch_control::find_worst_fit() {
  int b = 0, w = 0;
  float bd = 0, wd = 0;
  if (!engine_ok()) return {};
  search_extrema(b, w, bd, wd);
  if (w == 0) return {};
  const std::string text = "Sample with largest fit deviation: " + cell(R, 2, w) + "\n\rLargest fit deviation: " +
                           general_number_text(wd) + "\n\rColumn: " + std::to_string(w);
  user_interaction_service().show_message("Batch fit", text);
  return text;
}

void Tbatch_control::loop_through_results() {
  if (!engine_ok()) return;
  for (int c = 2; !trim(cell(R, 2, c)).empty(); ++c) {
    loadspectra_at(c);
    Loadfitparameters_from(c);
    engine->update_plot();
    if (!user_interaction_service().confirm(trim(cell(R, 2, c)), "Next sample?", false)) break;
  }
}
