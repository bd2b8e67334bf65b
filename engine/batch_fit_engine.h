#pragma once
// The batch fit of the engine main window: its batch control (fitting/
// batch_fit.h) on the "Batch control" workbook, and what the batch
// needs of the main window. The program ticks the batch's 200 ms loop
// (batch_timer_tick) whether or not the batch window is shown, so scripts
// of a hidden engine can run a batch too.
//
// Input spectra, in order: every spectrum whose measured data are imported
// (an ellipsometry spectrum as "<name>: Psi" and "<name>: Delta"), then for
// every measured plate "<name>: T", "<name>: R top", "<name>: R bottom".
// Sources: files (plain spectra in their import format, ellipsometry files
// with formats 1 standard, 2 x-y, 3 SOPRA ASCII, plates into their measured
// coating data), the batch control's "Input spectra" page, references into
// the program workbook, and the customer position files (Quenta NGQ,
// Ostrand ex-situ).

#include <memory>
#include <string>
#include <vector>

#include "fitting/batch_fit.h"

class TVEXOR_98_main;
class TSpectrum_simulation;

class vexor_batch_engine : public batch_engine {
 public:
  explicit vexor_batch_engine(TVEXOR_98_main& main) : m(main) {}
  TVEXOR_98_main& m;

  bool global_fitting() override;
  void global_start() override;
  void set_sample_description(const std::string& name) override;
  float fit_deviation() override;
  void update_data() override;
  void update_plot() override;
  bool function_evaluation(const std::string& request, float& value) override;
  Tfit_parameter_list* batch_fit_parameters() override;
  int fit_parameter_set_count() override;
  std::string fit_parameter_set_name(int s) override;
  std::string fit_parameter_set_stop_reason(int s) override;
  int optical_function_count() override;
  std::string optical_function_name(int i) override;
  float optical_function_value(int i) override;
  int input_spectrum_count() override;
  std::string input_spectrum_label(int k) override;
  bool import_input_spectrum(int k, const std::string& file, int format, int option, std::string& why) override;
  void smooth_input_spectrum(int k, float wn_min, float wn_max, int times) override;
  input_kind input_spectrum_kind(int k) override;
  std::string input_spectrum_name(int k) override;
  int spectrum_list_count() override;
  bool import_input_spectra_page(int column, std::string& why) override;
  void export_input_spectra_page(int column) override;
  bool import_workbook_reference(int k, const std::string& sheet, int row, int col, int n,
                                 std::string& why) override;
  bool import_customer_file(int format, const std::string& file, int position, std::string& why) override;
  bool import_customer_positions(int format, std::string& file, std::vector<int>& positions,
                                 std::string& why) override;
  int quenta_51_pane_id() override;
  void set_quenta_51_pane_id(int id) override;
  std::string extract_quenta_51_single_spectra(int pane_id, std::string& why) override;
  std::string configuration_folder() override;
  std::string pre_fit_script() override;
  void execute_script_by_name(const std::string& name) override;
  bool acquire_spectra(std::string& why) override;
  bool export_measured_spectrum(int m, const std::string& file, int format, std::string& why) override;
  void smooth_spectrum(int m, float wn_min, float wn_max, int times) override;

 private:
  // Input k (from 1): the spectrum and, for ellipsometry, which half; none
  // for a measured plate or outside.
  struct input {
    TSpectrum_simulation* spectrum = nullptr;
    int part = 0;  // ellipsometry: 0 Psi, 1 Delta; plates: 0 T, 1 R top, 2 R bottom
    int plate = 0;  // measured plate number from 1, 0 for a spectrum
    class Plate_measured* plate_layer = nullptr;
  };
  input input_at(int k);
};

// The main window's batch: the engine seam and the control on its workbook.
class vexor_batch_fit {
 public:
  explicit vexor_batch_fit(TVEXOR_98_main& main);
  vexor_batch_engine engine;
  Tbatch_control control;
};

// The batch of a main window, made on first use.
Tbatch_control& batch_control_of(TVEXOR_98_main& main);
// One tick of the batch loop (nothing while no batch runs).
void batch_timer_tick(TVEXOR_98_main& main);
