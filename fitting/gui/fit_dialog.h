#pragma once
// The fit settings dialog "Fit dialog": tolerance, time and deviation
// limits, restarts, iteration limit, honey-mode mobility, grid-fit and
// pre-fit options, the initial slider range and the engine's fit switches.
// The caller fills the fields, calls user_interaction() and, after OK, reads
// them back. A number that does not parse is reported ("Warning: <text>
// could not be converted to a number.") and keeps its field; only a slider
// range that does not parse keeps the dialog open.

#include <QString>

#include "core/gui/basic_dialog.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class Tfit_dialog : public TBasic_dialog {
  Q_OBJECT
 public:
  explicit Tfit_dialog(QWidget* parent = nullptr);

  bool multi = false, export_ = false, combine = false, fit_spectra = false, use_prefit = false,
       include_current_parameters_in_prefit = false, honey_mode_use_global_mobility = true, skip_window_update = false;
  int time_interval = 500, user_grid_n = 200, restarts = 0, max_fit_iterations = 0,
      my_automatic_substrate_update_no_files_to_keep = 10;
  float time_threshold = 10.0f, tolerance = 1e-5f, honey_mode_global_mobility = 0.02f, slider_range = 5.0f;

  void copy_original_values_to_dialog() override;
  bool user_values_are_ok() override;

  QCheckBox *multi_check = nullptr, *export_check = nullptr, *conbine_check = nullptr,
            *fit_spectra_ignore_iq_optimization_check = nullptr, *prefit_check = nullptr,
            *include_current_parameters_check = nullptr, *honey_mode_global_mobility_checkbox = nullptr,
            *skip_window_update_checkbox = nullptr, *exclude_opt_func_check = nullptr,
            *exclude_int_quant_check = nullptr, *Export_rounded_check = nullptr, *apply_factor_in_transfers = nullptr,
            *automatic_substrate_update_option = nullptr, *automatic_substrate_update_delete_option = nullptr;
  QLineEdit *user_defined_grid_n_editor = nullptr, *time_interval_edit = nullptr, *time_threshold_edit = nullptr,
            *max_iterations_edit = nullptr, *tolerance_edit = nullptr, *restart_editor = nullptr,
            *honey_mode_mobility_edit = nullptr, *slider_range_editor = nullptr,
            *automatic_substrate_update_files_editor = nullptr, *automatic_substrate_update_material_editor = nullptr;
  QPlainTextEdit* script_editor = nullptr;
};
