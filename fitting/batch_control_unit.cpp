#include "fitting/batch_control_unit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/fit_parameter_list_unit.h"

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

std::string Tbatch_control::input_file(int k, int column, bool) {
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

bool Tbatch_control::loadspectra_at(int column) {
  if (!engine_ok()) return false;
  current_sample = cell(R, 2, column);
  engine->set_sample_description(current_sample);
  const std::string source = trim(cell(IO, 2, 2));
  const std::string format_all = trim(cell(IO, 2, 3));
  bool ok = true;
  std::string why;
  if (source.empty() || source == "workbook") {
    message_board_message(std::string("Batch fit: reading the input spectra from ") +
                          (source.empty() ? "the \"Input spectra\" page" : "workbook references") +
                          " is not available.");
    ok = false;
  } else if (format_all == "-1" || format_all == "-2") {
    if (!engine->import_customer_file(format_all == "-1" ? -1 : -2, source, column - 2, why)) {
      message_board_message("File " + source + ": " + why);
      ok = false;
    }
  } else {
    for (int k = 1; k <= N(); ++k) {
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
      for (int c = 6; !trim(cell(IO, k + 1, c)).empty(); c += 3) {
        double lo = 0, hi = 0, times = 0;
        double_from_string(trim(cell(IO, k + 1, c)), lo);
        double_from_string(trim(cell(IO, k + 1, c + 1)), hi);
        double_from_string(trim(cell(IO, k + 1, c + 2)), times);
        engine->smooth_input_spectrum(k, static_cast<float>(lo), static_cast<float>(hi), rounded(times));
      }
    }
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

void Tbatch_control::new_batch() {
  if (!engine_ok()) return;
  for (const char* sheet : {R, IO, PF}) {
    wb->make_sure_sheet_exists(sheet);
    wb->select_sheet(sheet);
    wb->clear_sheet();
  }
  const int n = N(), s = S(), p = P();
  wb->write_cell_text(R, 1, 1, "Sample");
  wb->write_cell_text(R, 2, 1, "Name");
  wb->write_cell_text(R, 3, 1, "Parameter");
  wb->write_cell_text(R, 5, 1, "Spectra");
  for (int k = 1; k <= n; ++k) wb->write_cell_text(R, 5 + k, 1, engine->input_spectrum_label(k));
  wb->write_cell_text(R, n + 7, 1, "Fit");
  wb->write_cell_text(R, n + 8, 1, "Pre-fit set");
  wb->write_cell_text(R, n + 9, 1, "Fit deviation");
  wb->write_cell_text(R, n + 11, 1, "Fit parameter sets");
  for (int k = 1; k <= s; ++k) wb->write_cell_text(R, n + 11 + k, 1, engine->fit_parameter_set_name(k));
  wb->write_cell_text(R, n + 13 + s, 1, "Parameters");
  Tfit_parameter_list* l = engine->batch_fit_parameters();
  for (int j = 1; j <= p; ++j) wb->write_cell_text(R, n + 13 + s + j, 1, l->item(j - 1)->name());
  wb->write_cell_text(R, n + 15 + s + p, 1, "Functions");
  const char* titles[] = {"Spectrum", "Path", "Input format", "Input option", "Extension", "Data smoothing"};
  for (int c = 0; c < 6; ++c) wb->write_cell_text(IO, 1, c + 1, titles[c]);
  for (int k = 1; k <= n; ++k) wb->write_cell_text(IO, k + 1, 1, engine->input_spectrum_label(k));
  wb->write_cell_text(PF, 1, 1, "Parameter set name");
  for (int j = 1; j <= p; ++j) wb->write_cell_text(PF, j + 2, 1, l->item(j - 1)->name());
  wb->select_sheet(R);
}

int Tbatch_control::scan_directory(const std::string& folder) {
  if (!engine_ok() || N() < 1) return 0;
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return 0;
  last_scan_folder = folder;
  std::string ext = trim(cell(IO, 2, 5));
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const fs::path p = e.path();
    std::string x = p.extension().string();
    if (!x.empty()) x.erase(0, 1);
    if (!ext.empty() && x != ext) continue;
    names.push_back(ext.empty() ? p.filename().string() : p.stem().string());
  }
  std::sort(names.begin(), names.end());
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += "/";
  for (int k = 1; k <= N(); ++k) wb->write_cell_text(IO, k + 1, 2, path);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int c = static_cast<int>(i) + 2;
    wb->write_cell_number(R, 1, c, static_cast<double>(i + 1));
    wb->write_cell_text(R, 2, c, names[i]);
    for (int k = 1; k <= N(); ++k) wb->write_cell_text(R, 5 + k, c, names[i]);
  }
  return static_cast<int>(names.size());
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
