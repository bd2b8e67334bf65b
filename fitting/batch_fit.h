#pragma once
// The batch fit: many samples analysed with one configuration, one after the
// other, without a person. The batch workbook (a workbook_service, normally
// the engine's "Batch control" workbook window) holds
//   "Results"        one column per sample (c >= 2): row 1 "Sample", row 2
//                    "Name" (an empty name ends the batch), row 3
//                    "Parameter", row 5 "Spectra", rows 5 + k the files of
//                    input spectrum k (k = 1..N), row N + 7 "Fit", N + 8
//                    "Pre-fit set", N + 9 "Fit deviation" (7 decimals),
//                    N + 11 "Fit parameter sets", N + 11 + s the stop reason
//                    of set s (s = 1..S), N + 13 + S "Parameters",
//                    N + 13 + S + j fit parameter j (j = 1..P), N + 15 + S +
//                    P "Functions" followed by formula rows, then the
//                    optical functions
//   "Input options"  row k + 1 for input spectrum k: label, folder, format,
//                    option, extension, smoothing triples from column 6
//   "Pre-fit"        row 1 the candidate set names from column 2, row 2 + j
//                    the value of fit parameter j in each set
//   "Start values"   optional, laid out like "Results"
// A 200 ms timer (the batch window's) calls timer_tick; a tick that finds no
// global fit running writes the results of the finished sample and starts
// the next one.
//
// A sample whose measured spectra cannot all be read is not fitted: the
// board names the file and the sample, its "Pre-fit set" cell says
// "Input not readable", its fit deviation stays empty, and the batch goes on
// with the next sample (fitting it would fit the previous sample's data and
// file the result under this sample's name).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Tfit_parameter_list;
class workbook_service;

inline constexpr const char* batch_results_sheet = "Results";
inline constexpr const char* batch_input_options_sheet = "Input options";
inline constexpr const char* batch_prefit_sheet = "Pre-fit";
inline constexpr const char* batch_start_values_sheet = "Start values";
inline constexpr const char* batch_statistics_sheet = "Statistics";
inline constexpr const char* batch_input_spectra_sheet = "Input spectra";
inline constexpr const char* batch_active_message = "Batch fit active! Please wait until it is finished.";
inline constexpr const char* batch_input_not_readable = "Input not readable";

// What the batch needs of the engine main window.
class batch_engine {
 public:
  virtual ~batch_engine() = default;
  // A global fit runs (from its start until its last fit parameter set ended).
  virtual bool global_fitting() = 0;
  // Starts the global fit of the loaded sample.
  virtual void global_start() = 0;
  virtual void set_sample_description(const std::string& name) = 0;
  virtual float fit_deviation() = 0;
  virtual void update_data() = 0;
  virtual void update_plot() {}
  virtual bool function_evaluation(const std::string& request, float& value) = 0;
  virtual Tfit_parameter_list* batch_fit_parameters() = 0;
  // Fit parameter sets: names and stop reasons of the last global fit.
  virtual int fit_parameter_set_count() { return 0; }
  virtual std::string fit_parameter_set_name(int /*s*/) { return {}; }  // from 1
  virtual std::string fit_parameter_set_stop_reason(int /*s*/) { return {}; }
  // Optical functions: names and values (from 1).
  virtual int optical_function_count() { return 0; }
  virtual std::string optical_function_name(int /*i*/) { return {}; }
  virtual float optical_function_value(int /*i*/) { return 0.0f; }
  // Input spectra: their count N and labels (from 1).
  virtual int input_spectrum_count() = 0;
  virtual std::string input_spectrum_label(int k) = 0;
  // Reads input spectrum k from a file in a format and option; false with
  // the reason when the file is missing or does not parse (the spectrum then
  // keeps its data).
  virtual bool import_input_spectrum(int k, const std::string& file, int format, int option,
                                     std::string& why) = 0;
  // Smoothing of input spectrum k after its import.
  virtual void smooth_input_spectrum(int /*k*/, float /*wn_min*/, float /*wn_max*/, int /*times*/) {}
  // What input k (from 1) is.
  enum class input_kind { spectrum, ellipsometry_psi, ellipsometry_delta, plate_t, plate_r_top, plate_r_bottom };
  virtual input_kind input_spectrum_kind(int /*k*/) { return input_kind::spectrum; }
  // The name of the spectrum or plate of input k (the label without ": Psi",
  // ": T", ...).
  virtual std::string input_spectrum_name(int k) { return input_spectrum_label(k); }
  // The number of spectra of the configuration's spectrum list.
  virtual int spectrum_list_count() { return input_spectrum_count(); }
  // All inputs of one sample from its column of the "Input spectra" page;
  // false with the reason when the page is missing or a flagged spectrum's
  // block does not read (that spectrum keeps its data).
  virtual bool import_input_spectra_page(int /*column*/, std::string& why) {
    why = "reading the \"Input spectra\" page is not available";
    return false;
  }
  // Input k from a workbook reference of the main workbook: the block whose
  // x column starts at (row, col) of the sheet; n is the column offset of the
  // y values (ellipsometry: 1 x, Psi, Delta as they stand, 2 converted to
  // tan Psi and cos Delta).
  virtual bool import_workbook_reference(int /*k*/, const std::string& /*sheet*/, int /*row*/, int /*col*/,
                                         int /*n*/, std::string& why) {
    why = "workbook references are not available";
    return false;
  }
  // Customer files of all inputs for one measurement position (format -1
  // the Quenta NGQ file, -2 the Ostrand ex-situ file).
  virtual bool import_customer_file(int /*format*/, const std::string& /*file*/, int /*position*/,
                                    std::string& why) {
    why = "customer files are not available";
    return false;
  }
  // All measured spectra of the configuration into one sample column of the
  // "Input spectra" page (its sample heading from "Results" row 1).
  virtual void export_input_spectra_page(int /*column*/) {}
  // Imports a customer position file (format -1 or -2) chosen by the user:
  // the file and its measurement positions (whole numbers, 0 for rejected or
  // unnamed ones); false with the reason when no positions were read.
  virtual bool import_customer_positions(int /*format*/, std::string& /*file*/, std::vector<int>& /*positions*/,
                                         std::string& why) {
    why = "customer files are not available";
    return false;
  }
  // The Quenta 5.1 pane id, and the split of the customer csv files into
  // single spectra of one pane: the folder of the single files, or empty
  // with the reason when none were written.
  virtual int quenta_51_pane_id() { return 0; }
  virtual void set_quenta_51_pane_id(int /*id*/) {}
  virtual std::string extract_quenta_51_single_spectra(int /*pane_id*/, std::string& why) {
    why = "the Quenta 5.1 extraction is not available";
    return {};
  }
  // Folder of the configuration last opened (base of relative paths).
  virtual std::string configuration_folder() { return {}; }
  // The script run after loading the spectra of a sample (empty: none).
  virtual std::string pre_fit_script() { return {}; }
  virtual void execute_script_by_name(const std::string& /*name*/) {}
  // The main window acquires all spectra of its spectrometers; false with
  // the reason when it cannot.
  virtual bool acquire_spectra(std::string& why) {
    why = "data acquisition is not available";
    return false;
  }
  // Spectrum m (from 1) of the spectrum list saves its measured data to a
  // file in an export format; false with the reason.
  virtual bool export_measured_spectrum(int /*m*/, const std::string& /*file*/, int /*format*/, std::string& why) {
    why = "saving measured spectra is not available";
    return false;
  }
  // Smoothing of spectrum m (from 1) of the spectrum list.
  virtual void smooth_spectrum(int /*m*/, float /*wn_min*/, float /*wn_max*/, int /*times*/) {}
  // Recompute and redraw after an acquisition.
  virtual void recompute_and_redraw() {
    update_data();
    update_plot();
  }
};

// A cumulative Zeiss csv file: semicolon-separated lines; the header is the
// first line whose first item begins with "Timestamp", its items 7, 8, ...
// are the wavelengths; every later non-blank line is one measurement with
// the sample name as item 2, two describing items 5 and 6 and the spectrum
// values from item 7 on (a decimal comma is read as a point).
struct cumulative_zeiss_csv {
  struct sample {
    std::string name, item5, item6;
    std::vector<double> values;
  };
  int header_line = 0;  // from 1
  std::vector<double> wavelengths;
  std::vector<sample> samples;
};
// False with the reason when there is no header, no wavelength, or a
// measurement line whose values are not as many numbers as the header's.
bool read_cumulative_zeiss_csv(std::string_view text, cumulative_zeiss_csv& out, std::string& why);
inline constexpr const char* batch_template_file_name = "batch_control_template.xlsx";

class Tbatch_control {
 public:
  Tbatch_control(batch_engine* engine, workbook_service* workbook);

  batch_engine* engine = nullptr;
  workbook_service* wb = nullptr;

  bool timer_enabled = false;  // the 200 ms loop
  bool batch_operation = false;
  bool single_column = false;
  bool single_column_go = false;
  bool leave_out_samples_with_results = false;
  std::int32_t this_column = 0;
  std::int32_t data_column = 0;
  std::string current_sample;
  std::string pre_fit_set;
  std::string last_scan_folder;
  std::string sample_ID;  // the label of the sample being fitted
  std::int32_t timer_count = 0;
  // Samples fitted and skipped in the last run.
  std::vector<std::string> fitted_samples, skipped_samples;

  // Counts of the layouts.
  int N() const;
  int S() const;
  int P() const;
  int fit_deviation_row() const { return N() + 9; }
  int parameter_row(int j) const { return N() + 13 + S() + j; }
  int functions_row() const { return N() + 15 + S() + P(); }

  // ----- the loop -----
  void go();
  void fit_all_missing_samples();
  void fit_current_sample(int column);
  void batch_fit();
  void stop();
  void timer_tick();
  void next_sample();
  void pre_fit();
  void Loadprefitparameters_from(int column);
  void load_start_values();
  // False when an input of the sample could not be read.
  bool loadspectra_at(int column);
  bool Loadfitparameters_from(int column);
  void Enterfitparameters_in(int column);

  // ----- preparation -----
  // New batch: "Results" with its labels for the configuration, "Input
  // options" with one row per input spectrum, "Pre-fit" with the current
  // values as "Set 1".
  void new_batch();
  void prepare_new_batch() { new_batch(); }
  // "Pre-fit" rebuilt; "Results" kept up to row N + 6 (names and spectrum
  // files), cleared and labelled again from row N + 7 on.
  void prepare_new_batch_fit_keeping_spectra();
  // Asks for the number of samples and a basic name; names the samples
  // basic name + five-digit number on a fresh "Results" page. Returns the
  // number of samples.
  int prepare_sample_series();
  // A series of samples acquired one after the other, each into its column.
  void Acquireaseriesofspectra1Click();
  // Acquires all spectra and saves each spectrum's measured data into the
  // sample's files (the names of its column); false when nothing was acquired.
  bool acquire_spectra_at(int column);
  // The files chosen in a multiple-selection dialog into the input row
  // `row` of "Results", from its first empty column on.
  void Addmultiplefiles1Click(int row);
  // scan_directory_by_names in a folder asked for ("Select folder to be
  // searched for spectra") when ask_for_folder, else in last_scan_folder.
  // Returns the number of samples (0 when cancelled).
  int scan_directory(bool ask_for_folder, bool with_positions);
  // One measurement of a cumulative Zeiss csv file per sample on the
  // "Input spectra" page; false (pages unchanged) when the file is refused.
  bool prepare_batch_fit_for_cumulative_Zeiss_csv_file();
  bool prepare_batch_fit_for_cumulative_Zeiss_csv_file(const std::string& file);
  // Selects the "Start values" page; false when there is none.
  bool create_start_value_page();
  // The whole workbook as template in the per-user folder, and back.
  bool save_template();
  bool load_template();
  // Every sample restored from its stored parameters and its results written again.
  void recompute_functions();
  // Restores the spectra and parameters of one column.
  void restore_sample(int column);
  // Pause between acquisitions (ms) and whether each sample is prompted.
  std::int32_t delay = 0;
  bool user_prompt = true;
  // "Results" (made when missing) cleared and labelled; nothing else changes.
  void prepare_results_page();
  // Samples of a customer position file (format -1 Quenta NGQ, -2 Ostrand
  // ex-situ): one sample per position, named 1, 2, ... with the position as
  // its parameter, every input read from that file. A file that gives no
  // positions is reported and leaves the pages as they were; false then.
  bool prepare_customer_batch_fit(int format);
  bool prepare_quenta_ngq_batch_fit() { return prepare_customer_batch_fit(-1); }
  bool prepare_ostrand_exsitu_batch_fit() { return prepare_customer_batch_fit(-2); }
  // The "Input spectra" page: made when missing, the sample names of
  // "Results" row 2 copied into its row 1, and selected.
  void create_input_spectra_page();
  // The measured spectra now in the configuration into a sample's column.
  void store_spectra_to_input_spectra_page_column(int column);
  // Every sample's spectra read from its source and stored into its column.
  void store_spectra_to_input_spectra_page();
  // Quenta 5.1 single spectra of one pane (its id asked for), scanned with
  // their positions; false when nothing was extracted (reported).
  bool new_batch_fit_for_quenta_51_files();
  // The scan of the batch's own naming: input k's files in the folder whose
  // names hold its spectrum name ("<name>_psi_", "<name>_delta_" for
  // ellipsometry, "<name>_T_", "<name>_R_top_", "<name>_R_bottom_" for
  // plates), the i-th into sample column i + 2, samples named 1, 2, ...;
  // with positions a sample's parameter is the fourth "___" item of its
  // first input's file name when that is a whole number. Returns the number
  // of samples.
  int scan_directory_by_names(const std::string& folder, bool with_positions);
  // Restores sample after sample (spectra and parameters) and asks "Next
  // sample?" (captioned with the sample's name) after each; a no ends it.
  void loop_through_results();

  // ----- evaluation -----
  void statistics();
  // Columns of the smallest and the largest fit deviation among the samples
  // that have one (0 without such samples).
  void search_extrema(int& best_column, int& worst_column, float& best, float& worst);
  std::string find_best_fit();
  std::string find_worst_fit();
  // Sample columns from 2 while the name is not empty.
  int last_sample_column();
  std::string cell(const std::string& sheet, int row, int col);

 private:
  bool engine_ok() const { return engine && wb; }
  void end_batch();
  // Starts the sample of a column: spectra, pre-fit, fit; false (and the
  // sample skipped) when its input is not readable.
  bool start_sample(int column);
  std::string input_file(int k, int column);
  // The labels of "Results"; from row N + 7 on only with from_row > 1.
  void write_results_labels(int from_row = 1);
  void write_prefit_page();
  // The inputs of a sample from files, from workbook references, from the
  // plates' files only (after the other sources).
  bool load_from_files(int column, bool plates_only);
  bool load_from_workbook_references(int column);
};
