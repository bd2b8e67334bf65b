/*
 * Gives the batch control its access to the main object: the calls forward to the fit, the lists,
 * the views and the devices that `m` holds, and a missing list mostly yields 0, an empty text or a
 * false result. Inputs are addressed by one running number from 1, which `input_at` turns into a
 * spectrum or a measured plate plus a part; counting, naming, importing and smoothing inputs all
 * rest on that numbering. The imports that take a file name check it against the permitted folders
 * before opening it, and failures come back as false or empty with the reason in `why`. The batch
 * control itself is created on first request and then driven by timer ticks.
 */
#include "engine/batch_fit_engine.h"

#include <algorithm>
#include <filesystem>

#include "core/bulk_analysis_folders.h"
#include "core/file_access.h"
#include "core/folders.h"
#include "engine/batch_control_columns.h"
#include "engine/customer_files.h"
#include "engine/customer_imports.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "layers/measured_coating_data.h"
#include "simulation/ellipsometry_spectrum.h"
#include "spectra/instrument_text_formats.h"
#include "spectra/spectrum_exchange.h"
#include "views/report_window.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "layers/layer_stack_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/view_pages.h"
#include "acquisition/device_list.h"
#include "engine/engine_automation.h"

bool vexor_batch_engine::global_fitting() { return m.global_fitting; }
void vexor_batch_engine::global_start() { m.global_start(); }
// Stores the name before announcing the change, so whatever reacts to the announcement already
// finds the new description in `m`.
void vexor_batch_engine::set_sample_description(const std::string& name) {
  m.engine_settings::sample_description = name;
  m.sample_description_has_changed();
}
float vexor_batch_engine::fit_deviation() { return m.fit_deviation(); }
void vexor_batch_engine::update_data() { m.update_data(); }
void vexor_batch_engine::update_plot() { m.update_plot(); }
bool vexor_batch_engine::function_evaluation(const std::string& request, float& value) {
  return m.function_evaluation(request, value);
}
Tfit_parameter_list* vexor_batch_engine::batch_fit_parameters() { return m.the_fit_parameters.get(); }
int vexor_batch_engine::fit_parameter_set_count() { return m.fp_sets ? m.fp_sets->no_fp_sets() : 0; }
std::string vexor_batch_engine::fit_parameter_set_name(int s) { return m.fp_sets ? m.fp_sets->fp_set_name(s) : ""; }
std::string vexor_batch_engine::fit_parameter_set_stop_reason(int s) {
  return m.fp_sets ? m.fp_sets->reason_to_stop(s) : "";
}
int vexor_batch_engine::optical_function_count() { return m.the_functions ? m.the_functions->no_functions() : 0; }
std::string vexor_batch_engine::optical_function_name(int i) {
  // Both a missing function list and a number without a function end up as a null pointer here and
  // give an empty name.
  const auto* f = m.the_functions ? m.the_functions->function(i) : nullptr;
  return f ? f->output_name() : "";
}
float vexor_batch_engine::optical_function_value(int i) {
  return m.the_functions ? m.the_functions->function_evaluation_by_number(static_cast<float>(i)) : 0.0f;
}

namespace {

// The measured plates of the stacks in list order (glass coatings are not
// inputs of a batch).
std::vector<Plate_measured*> measured_plates(TVEXOR_98_main& m) {
  std::vector<Plate_measured*> plates;
  if (!m.stacks) return plates;
  for (int i = 0; i < m.stacks->item_count(); ++i) {
    Tlayer_controller* stack = m.stacks->stack(i);
    if (!stack) continue;
    for (const auto& layer : stack->the_list) {
      auto* plate = dynamic_cast<Plate_measured*>(layer.get());
      // Only plates with data are listed, so users of the list may dereference `my_data` without a
      // test. The filter and the order match those of the import from the "Input spectra" sheet.
      if (plate && !dynamic_cast<Glass_coating*>(plate) && plate->my_data) plates.push_back(plate);
    }
  }
  return plates;
}

}  // namespace

// Resolves input number k, counted from 1. Spectra flagged for import come first, an ellipsometry
// spectrum taking two numbers (Psi, Delta), then three numbers per measured plate (T, R top, R
// bottom). With a plain spectrum, an ellipsometry spectrum and two plates, k = 3 is Delta, and k =
// 8 gives plate (8 - 3 - 1) / 3 + 1 = 2 with part 4 % 3 = 1, its R top. A number past the end
// returns with neither spectrum nor plate set, which callers test.
vexor_batch_engine::input vexor_batch_engine::input_at(int k) {
  input in;
  int counted = 0;
  if (m.the_spectra) {
    for (int i = 0; i < m.the_spectra->count(); ++i) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(i);
      if (!s || !s->import_measured_data) continue;
      const int n = s->is_ellipsometry() ? 2 : 1;
      // No lower bound is needed: a smaller k would already have returned at an earlier spectrum.
      // `counted` holds the numbers used up by the flagged spectra before this one.
      if (k <= counted + n) {
        in.spectrum = s;
        in.part = k - counted - 1;
        return in;
      }
      counted += n;
    }
  }
  const std::vector<Plate_measured*> plates = measured_plates(m);
  if (k > counted && k <= counted + 3 * static_cast<int>(plates.size())) {
    in.plate = (k - counted - 1) / 3 + 1;
    in.part = (k - counted - 1) % 3;
    in.plate_layer = plates[static_cast<std::size_t>(in.plate - 1)];
  }
  return in;
}

// Has to count by the same rules as `input_at`, otherwise the last inputs could not be reached or
// numbers without an input would be offered. One plain spectrum, one ellipsometry spectrum and two
// plates give 1 + 2 + 6 = 9.
int vexor_batch_engine::input_spectrum_count() {
  int n = 0;
  if (m.the_spectra)
    for (int i = 0; i < m.the_spectra->count(); ++i)
      if (TSpectrum_simulation* s = m.the_spectra->spectrum(i); s && s->import_measured_data)
        n += s->is_ellipsometry() ? 2 : 1;
  return n + 3 * static_cast<int>(measured_plates(m).size());
}

batch_engine::input_kind vexor_batch_engine::input_spectrum_kind(int k) {
  const input in = input_at(k);
  if (in.spectrum)
    return !in.spectrum->is_ellipsometry() ? input_kind::spectrum
           : in.part == 0                  ? input_kind::ellipsometry_psi
                                           : input_kind::ellipsometry_delta;
  if (in.plate_layer)
    return in.part == 0 ? input_kind::plate_t : in.part == 1 ? input_kind::plate_r_top : input_kind::plate_r_bottom;
  // A number without an input also reports the plain spectrum kind, so the kind alone does not
  // show that the input exists.
  return input_kind::spectrum;
}

// The Psi and Delta numbers of one spectrum share this name, as do the three numbers of a plate;
// `input_spectrum_label` tells them apart.
std::string vexor_batch_engine::input_spectrum_name(int k) {
  const input in = input_at(k);
  if (in.spectrum) return in.spectrum->object_name;
  if (in.plate_layer) return in.plate_layer->my_coating_name;
  return {};
}

std::string vexor_batch_engine::input_spectrum_label(int k) {
  const input in = input_at(k);
  if (in.spectrum) {
    if (!in.spectrum->is_ellipsometry()) return in.spectrum->object_name;
    return in.spectrum->object_name + (in.part == 0 ? ": Psi" : ": Delta");
  }
  if (in.plate_layer) {
    // Indexed by `part`, so the order must stay T, R top, R bottom as in `input_spectrum_kind` and
    // the imports.
    static const char* const parts[] = {": T", ": R top", ": R bottom"};
    return in.plate_layer->my_coating_name + parts[in.part];
  }
  return {};
}

// Counts the whole list, including spectra not flagged for import. This is the numbering of
// `export_measured_spectrum` and `smooth_spectrum`, not that of the inputs.
int vexor_batch_engine::spectrum_list_count() { return m.the_spectra ? m.the_spectra->count() : 0; }

namespace {
constexpr const char* batch_input_reading = "Batch fit input";

// The input files a batch page names keep to the permitted folders; empty
// when the file may be read.
std::string batch_input_refusal(TVEXOR_98_main& m, const std::string& file) {
  return m.file_access_refusal(batch_input_reading, file);
}
}  // namespace

// Reads one file into input k. The checks run from the input number over the folder permission to
// the existence of the file, and the first that fails sets `why`. `option` matters for plates
// only; `why` is left alone on success.
bool vexor_batch_engine::import_input_spectrum(int k, const std::string& file, int format, int option,
                                               std::string& why) {
  const input in = input_at(k);
  if (!in.spectrum && !in.plate_layer) {
    why = "there is no input spectrum " + std::to_string(k);
    return false;
  }
  if (std::string refusal = batch_input_refusal(m, file); !refusal.empty()) {
    why = refusal;
    return false;
  }
  if (!is_file(file)) {
    why = "File " + file + " could not be found. No valid data!";
    return false;
  }
  // Read through the folder that was checked.
  const checked_reads reads(batch_input_reading, m.configuration_in_use());
  if (in.plate_layer) {
    Tmeasured_coating_data& d = *in.plate_layer->my_data;
    const bool ok = in.part == 0   ? d.import_t(file, format, option)
                    : in.part == 1 ? d.import_r_top(file, format, option)
                                   : d.import_r_bottom(file, format, option);
    if (!ok) why = "File " + file + " could not be read.";
    return ok;
  }
  // Must come before the plain spectrum import below, because ellipsometry has its own format
  // numbers 1 to 3. Any other number is refused without opening the file.
  if (auto* e = dynamic_cast<TEllipsometry*>(in.spectrum)) {
    // Both rows of an ellipsometry spectrum name files that carry Psi and
    // Delta together.
    bool ok = false;
    switch (format) {
      case 1: ok = e->import_standard(file); break;
      case 2: ok = e->import_xy(file, 1); break;
      case 3: ok = e->import_sopra_ascii(file); break;
      default:
        why = "the ellipsometry input format " + std::to_string(format) +
              " is none of 1 (standard), 2 (x-y), 3 (SOPRA ASCII)";
        return false;
    }
    if (!ok) why = "File " + file + " could not be read.";
    return ok;
  }
  // This format needs the spectrum prepared first, so the call has to stay ahead of the import.
  if (format == 17) in.spectrum->prepare_wvase32_import();
  if (!in.spectrum->import_measured_file(file, format)) {
    why = "File " + file + " could not be read.";
    return false;
  }
  return true;
}

// Fails when the sheet is missing and also when single blocks did not read. In the second case the
// other blocks have already been taken over: with 2 of 5 unread the result is false, yet 3 hold
// new data.
bool vexor_batch_engine::import_input_spectra_page(int column, std::string& why) {
  int unread = 0;
  if (!import_all_spectra_from_batch_control_column(m, column, &unread)) {
    why = no_input_spectra_message;
    return false;
  }
  if (unread > 0) {
    why = std::to_string(unread) + " of its spectra could not be read from column " + std::to_string(column);
    return false;
  }
  return true;
}

// Writes unflagged spectra as well. The reader steps over their blocks, so the rows of both
// directions stay aligned.
void vexor_batch_engine::export_input_spectra_page(int column) {
  export_all_spectra_to_batch_control_column(m, column);
}

// Takes the data of input k from a cell position in the program workbook; plates are refused. The
// meaning of `n` depends on the spectrum: for ellipsometry only whether it equals 2 counts,
// otherwise it is the distance from the x column to the y column.
bool vexor_batch_engine::import_workbook_reference(int k, const std::string& sheet, int row, int col, int n,
                                                   std::string& why) {
  const input in = input_at(k);
  workbook_service* book = m.workbook();
  if (!in.spectrum || !book) {
    why = !book ? "there is no workbook" : "input " + std::to_string(k) + " is no spectrum";
    return false;
  }
  if (!book->select_sheet(sheet)) {
    why = "the workbook has no sheet \"" + sheet + "\"";
    return false;
  }
  if (auto* e = dynamic_cast<TEllipsometry*>(in.spectrum)) {
    // The ellipsometry import is given no position, so the start cell is passed as a one-cell
    // selection. The arguments go column first, then row.
    book->set_selection(col, row, col, row);
    if (!e->import_workbook(*book, n == 2)) {
      why = "no x, Psi and Delta columns at row " + std::to_string(row) + ", column " + std::to_string(col);
      return false;
    }
    return true;
  }
  // The distance is at least 1, so y never falls on the x column: col 3 with n = 2 reads y from
  // column 5, with n = 0 from column 4.
  spectrum_import_result result = import_workbook_columns(*book, sheet, row, col, col + std::max(1, n));
  if (!result.ok() || !result.data) {
    result.messages.show();
    why = "no x-y columns at row " + std::to_string(row) + ", column " + std::to_string(col);
    return false;
  }
  // Columns that read well can still be refused by the spectrum, so its answer decides the result.
  // The messages are shown in both cases.
  const bool taken = in.spectrum->take_measured_data(result);
  result.messages.show();
  if (!taken) why = "the measured data of " + in.spectrum->object_name + " refused the columns";
  return taken;
}

// Fills the flagged spectra from one file holding several positions, each spectrum looked up by
// its `object_name`. Format -1 selects the Quenta reader, otherwise the Ostrand reader is used.
// `position` counts from 0. One spectrum without data makes the result false, but those already
// read keep their new data.
bool vexor_batch_engine::import_customer_file(int format, const std::string& file, int position, std::string& why) {
  if (std::string refusal = batch_input_refusal(m, file); !refusal.empty()) {
    why = refusal;
    return false;
  }
  if (!is_file(file)) {
    why = "could not be found. No valid data!";
    return false;
  }
  // Stays in scope to the end of the function and so covers the position lookup as well as the
  // import of each spectrum.
  const checked_reads reads(batch_input_reading, m.configuration_in_use());
  int first_column = 0;
  if (format == -2) {
    // Starts at -1 so that a lookup that finds no position row can be recognised; the column it
    // gives is needed by each import below.
    int row = -1;
    ostrand_exsitu_find_first_position(file, row, first_column);
    if (row < 0) {
      why = ostrand_position_row_missing;
      return false;
    }
  }
  std::vector<std::string> unread;
  if (m.the_spectra)
    for (int i = 0; i < m.the_spectra->count(); ++i) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(i);
      if (!s || !s->import_measured_data || s->is_ellipsometry()) continue;
      const bool ok = format == -1
                          ? quenta_exsitu_import(*s->experiment, file, s->object_name, position)
                          : ostrand_exsitu_import(*s->experiment, file, s->object_name, position, first_column);
      if (ok) {
        // File name and follow-up action belong to a successful read only; a failed spectrum is
        // just collected for the message.
        s->experiment->configuration_filename = file;
        s->after_import_action();
      } else {
        unread.push_back(s->object_name);
      }
    }
  // Also true when no spectrum qualified for the import.
  if (unread.empty()) return true;
  // Reported from 1, so position 0 appears as position 1.
  why = "no data of position " + std::to_string(position + 1) + " for";
  for (const std::string& name : unread) why += " \"" + name + "\"";
  return false;
}

bool vexor_batch_engine::import_customer_positions(int format, std::string& file, std::vector<int>& positions,
                                                   std::string& why) {
  // The import leaves the file it read and its positions; a file that gave
  // none leaves these as they were before.
  const std::string last_file = m.ostrand_last_file;
  const std::int32_t last_count = m.ostrand_no_positions;
  const std::vector<std::int32_t> last_positions = m.ostrand_positions;
  // The importers' outcome is judged by these members alone, so they are emptied first; otherwise
  // values of an earlier import would pass for a new result.
  m.ostrand_last_file.clear();
  m.ostrand_no_positions = 0;
  m.ostrand_positions.clear();
  if (format == -1)
    quenta_ngq_import(m);
  else
    import_all_spectra_from_ostrand_exsitu_file(m, false);
  // Overwritten on failure too: empty when no file was read, else the name of the file that held
  // no positions.
  file = m.ostrand_last_file;
  if (file.empty() || m.ostrand_no_positions <= 0) {
    why = file.empty() ? "no file was read" : "it holds no measurement positions";
    m.ostrand_last_file = last_file;
    m.ostrand_no_positions = last_count;
    m.ostrand_positions = last_positions;
    return false;
  }
  positions.assign(m.ostrand_positions.begin(), m.ostrand_positions.end());
  return true;
}

int vexor_batch_engine::quenta_51_pane_id() { return m.quenta_51_pane_id; }

void vexor_batch_engine::set_quenta_51_pane_id(int id) {
  m.quenta_51_pane_id = id;
  if (m.views) m.views->set_label("quenta 51 pane id", std::to_string(id));
}

// Runs the extraction for the pane and returns its folder, named by the pane id below
// `quenta_51_path`. The path is looked at only after the extraction; an empty return means
// failure.
std::string vexor_batch_engine::extract_quenta_51_single_spectra(int pane_id, std::string& why) {
  extract_single_spectra_from_quenta_csv_files_by_pane_id(m, pane_id);
  if (m.quenta_51_path.empty()) {
    why = "no folder of Quenta csv files was chosen";
    return {};
  }
  const std::filesystem::path folder = std::filesystem::path(m.quenta_51_path) / std::to_string(pane_id);
  if (std::string refusal = quenta_csv_folder_refusal(m, folder.string()); !refusal.empty()) {
    why = refusal;
    return {};
  }
  // With the error code these queries do not throw. A missing folder and an empty one are reported
  // alike.
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec) || std::filesystem::is_empty(folder, ec)) {
    why = "the folder " + m.quenta_51_path + " holds no csv files with spectra of this pane";
    return {};
  }
  // Ends in a slash so that a file name can be appended directly.
  return folder.string() + "/";
}

// Takes an input number; plates, ellipsometry spectra and unknown numbers are passed over
// silently.
void vexor_batch_engine::smooth_input_spectrum(int k, float wn_min, float wn_max, int times) {
  const input in = input_at(k);
  if (in.spectrum && !in.spectrum->is_ellipsometry()) in.spectrum->smooth_measured_data(wn_min, wn_max, times);
}

std::string vexor_batch_engine::configuration_folder() {
  // The folder of the file actually opened, as decided at the load.
  return m.configuration_in_use().folder();
}
std::string vexor_batch_engine::pre_fit_script() { return m.pre_fit_script; }
void vexor_batch_engine::execute_script_by_name(const std::string& name) {
  if (m.views) m.views->execute_script_by_name(name);
}

// True means that the acquisition was called, not that it delivered data. It is refused during a
// running fit.
bool vexor_batch_engine::acquire_spectra(std::string& why) {
  if (!m.the_spectrometers || m.the_spectrometers->device_count() == 0) {
    why = "there is no spectrometer";
    return false;
  }
  if (m.global_fitting) {
    why = "a fit is running";
    return false;
  }
  m.automation_target().acquire_spectra();
  return true;
}

// `i` counts from 1 through the whole spectra list. If the first spectrum is not flagged for
// import, list number 2 is input number 1.
bool vexor_batch_engine::export_measured_spectrum(int i, const std::string& file, int format, std::string& why) {
  TSpectrum_simulation* s = m.the_spectra ? m.the_spectra->spectrum(i - 1) : nullptr;
  if (!s) {
    why = "there is no spectrum " + std::to_string(i);
    return false;
  }
  if (!s->export_original_experiment(file, format)) {
    why = "the file could not be written";
    return false;
  }
  return true;
}

void vexor_batch_engine::smooth_spectrum(int i, float wn_min, float wn_max, int times) {
  if (TSpectrum_simulation* s = m.the_spectra ? m.the_spectra->spectrum(i - 1) : nullptr)
    s->smooth_measured_data(wn_min, wn_max, times);
}

// The control gets the address of the engine in the same object, and the batch workbook as it is
// at construction.
vexor_batch_fit::vexor_batch_fit(TVEXOR_98_main& main) : engine(main), control(&engine, main.the_batch_control.get()) {}

// Creates the batch fit at the first call and returns the same control as long as `main.batch_fit`
// is kept.
Tbatch_control& batch_control_of(TVEXOR_98_main& main) {
  if (!main.batch_fit) main.batch_fit = std::make_unique<vexor_batch_fit>(main);
  return main.batch_fit->control;
}

// Does not create the batch fit, so ticks before the first use of the control have no effect.
void batch_timer_tick(TVEXOR_98_main& main) {
  if (main.batch_fit) main.batch_fit->control.timer_tick();
}
