#pragma once
// Bulk imports of customers' and instruments' measurement files into the
// measured data of a configuration's spectra, and the files the engine
// writes for them: Ostrand ex-situ and in-situ files (and the export of the
// simulated spectra in the ex-situ layout), Quenta NGQ and IIC files, the
// Quenta CSV files split into single ".xy" files, scan files, Woollam,
// WVASE32, TohoSpec3100 and Sentech files, window-program text files, the
// workbook block and column and a part of an OPUS file.
//
// Every import walks the spectra list in list order and fills only spectra
// whose import flag is set (the workbook imports fill all of them);
// ellipsometry spectra read only the formats that carry ellipsometry data.
// The file is chosen in the user-interaction service's open dialog, which
// starts in the format's own folder (kept in the configuration).
//
// The position dialog ("Ostrand file import") is a seam: the window library
// installs it; without it the proposal is taken as if OK was pressed, so a
// hidden engine never waits.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TVEXOR_98_main;

struct exsitu_import_request {
  std::string caption = "Ostrand file import";
  std::string file_name;
  std::string sample;
  std::vector<std::string> positions;
  int selected = 0;  // -1 when the list is empty
  bool merge = false;
  bool show_thresholds = true;
  std::string yt_text, yr_text;  // the thresholds with two decimals
  bool woollam_layout = false;   // the narrow Woollam form
};
struct exsitu_import_answer {
  std::string sample;
  int selected = 0;
  bool merge = false;
  std::string yt_text, yr_text;
};
using exsitu_import_dialog_handler = std::function<std::optional<exsitu_import_answer>(const exsitu_import_request&)>;
void set_exsitu_import_dialog_handler(exsitu_import_dialog_handler handler);
// The answer without a dialog: the request's proposal as it stands.
exsitu_import_answer proposed_exsitu_import_answer(const exsitu_import_request& request);
// Runs the installed dialog, or answers the proposal.
std::optional<exsitu_import_answer> run_exsitu_import_dialog(const exsitu_import_request& request);

inline constexpr const char* no_file_selected_message = "No file selected - no import action!";
inline constexpr const char* no_stack_for_pane_wizard_message =
    "Error: No layer stack found. Pane wizard could not be started.";

// Ostrand files. The pane-wizard variant hands the two spectra of the chosen
// position ("Reflectance coating" and "Transmittance") to the inversion
// window of the first stack's pane wizard (created when the stack has none)
// and shows the wizard at its first step.
void import_all_spectra_from_ostrand_exsitu_file(TVEXOR_98_main& m, bool pane_wizard);
void import_all_spectra_from_ostrand_insitu_file(TVEXOR_98_main& m);
void export_simulated_spectra_to_ostrand_exsitu_file(TVEXOR_98_main& m);

// Quenta NGQ and IIC ex-situ files.
void quenta_ngq_import(TVEXOR_98_main& m);
void quenta_IIC_exsitu_import(TVEXOR_98_main& m);

// Quenta CSV files into single-spectrum files; the single-file variant
// answers the output folder (empty when nothing was written).
// The refusal of a folder of Quenta csv files (read, and written into) that
// lies outside the permitted folders (core/file_access.h); empty when it is
// permitted.
std::string quenta_csv_folder_refusal(TVEXOR_98_main& m, const std::string& folder);
void extract_single_spectra_from_quenta_csv_files_by_pane_id(TVEXOR_98_main& m, int pane_id);
void extract_single_spectra_from_quenta_csv_files(TVEXOR_98_main& m);
std::string extract_single_spectra_from_single_quenta_csv_file(TVEXOR_98_main& m);

// Scan, Woollam, WVASE32, TohoSpec3100 and Sentech files.
void import_all_spectra_from_scan_file(TVEXOR_98_main& m);
void import_all_spectra_from_woollam_dat_file(TVEXOR_98_main& m);
void import_all_spectra_from_wvase32_ascii_file(TVEXOR_98_main& m);
void import_all_spectra_from_tohospec3100_ascii_file(TVEXOR_98_main& m);
void import_all_spectra_from_sentech_spectraray_files(TVEXOR_98_main& m);

// Window text files, the workbook and OPUS.
void import_all_spectra_from_window_text_file(TVEXOR_98_main& m);
// The pane-wizard variant: the front reflectance and the transmission go to
// the wizard of stack `stack_number` (from 1; 0 or less the first, beyond the
// list nothing), the layer row (0 or more) is selected and the stack runs
// its pane wizard on that layer.
void import_pane_wizard_spectra_from_window_text_file(TVEXOR_98_main& m, int stack_number, int layer_row);
void import_all_spectra_from_workbook_block(TVEXOR_98_main& m);
void import_all_spectra_from_workbook_column(TVEXOR_98_main& m);
void import_opus_partial(TVEXOR_98_main& m, const std::string& spectrum_name, const std::string& file_name,
                         float wanted_min, float wanted_max);
