#include "fitting/gui/fit_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* edit_in(QWidget* parent, int width = 110) {
  auto* e = new QLineEdit(parent);
  e->setMaximumWidth(width);
  e->setAlignment(Qt::AlignRight);
  return e;
}

// A row "label  editor  unit".
void add_row(QFormLayout* form, const char* label, QLineEdit* e, const char* unit = nullptr) {
  auto* row = new QHBoxLayout;
  row->addWidget(e);
  if (unit) row->addWidget(new QLabel(QString::fromUtf8(unit)));
  row->addStretch();
  form->addRow(QString::fromUtf8(label), row);
}
}  // namespace

Tfit_dialog::Tfit_dialog(QWidget* parent) : TBasic_dialog(parent) {
  my_caption = QStringLiteral("Fit dialog");
  auto* routine = new QGroupBox(QStringLiteral("Fit routine parameters"), this);
  auto* rf = new QFormLayout(routine);
  tolerance_edit = edit_in(routine);
  add_row(rf, "Tolerance threshold for finishing downhill simplex optimization:", tolerance_edit);
  restart_editor = edit_in(routine, 60);
  add_row(rf, "Number of re-starts after fit has finished:  ", restart_editor);
  honey_mode_mobility_edit = edit_in(routine);
  honey_mode_mobility_edit->setMinimumWidth(110);  // beside the check box it would be squeezed
  honey_mode_global_mobility_checkbox = new QCheckBox(QStringLiteral("Use this value for all parameters"), routine);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(honey_mode_mobility_edit);
    row->addWidget(honey_mode_global_mobility_checkbox);
    row->addStretch();
    rf->addRow(QStringLiteral("'Honey mode' mobility:"), row);
  }
  skip_window_update_checkbox = new QCheckBox(QStringLiteral("Skip window update during fit"), routine);
  rf->addRow(skip_window_update_checkbox);
  content_layout()->addWidget(routine);

  auto* sets = new QGroupBox(QStringLiteral("Fit parameters sets"), this);
  auto* sf = new QFormLayout(sets);
  time_interval_edit = edit_in(sets, 60);
  add_row(sf, "Time interval for checking change:", time_interval_edit, "ms");
  time_threshold_edit = edit_in(sets);
  add_row(sf, "Time threshold when not fit parameter sets are used:", time_threshold_edit, "s");
  max_iterations_edit = edit_in(sets);
  add_row(sf, "Maximum number of iterations when no fit parameter sets are used:", max_iterations_edit);
  content_layout()->addWidget(sets);

  auto* grid = new QGroupBox(QStringLiteral("Grid fit"), this);
  auto* gf = new QFormLayout(grid);
  multi_check = new QCheckBox(QStringLiteral("multidiimensional"), grid);
  export_check = new QCheckBox(QStringLiteral("export data"), grid);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(multi_check);
    row->addWidget(export_check);
    row->addStretch();
    gf->addRow(row);
  }
  user_defined_grid_n_editor = edit_in(grid, 60);
  add_row(gf, "User-defined number of grid points n:", user_defined_grid_n_editor);
  content_layout()->addWidget(grid);

  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  auto* of = new QVBoxLayout(options);
  prefit_check = new QCheckBox(QStringLiteral("Use pre-fit parameter sets"), options);
  include_current_parameters_check =
      new QCheckBox(QStringLiteral("Include current parameter values in pre-fit search"), options);
  conbine_check =
      new QCheckBox(QStringLiteral("Combine fit deviation of integral quantities and spectra (QUOR only)"), options);
  fit_spectra_ignore_iq_optimization_check =
      new QCheckBox(QStringLiteral("Fit spectra, ignoring integral quantity optimization"), options);
  exclude_opt_func_check = new QCheckBox(QStringLiteral("Do not re-compute optical functions while fitting"), options);
  exclude_int_quant_check =
      new QCheckBox(QStringLiteral("Do not re-compute integral quantities while fitting (QUOR only)"), options);
  Export_rounded_check = new QCheckBox(QStringLiteral("Export rounded parameter values in OLE automation"), options);
  apply_factor_in_transfers = new QCheckBox(QStringLiteral("Apply factor in fit parameter transfers"), options);
  for (QCheckBox* c : {prefit_check, include_current_parameters_check, conbine_check,
                       fit_spectra_ignore_iq_optimization_check, exclude_opt_func_check, exclude_int_quant_check,
                       Export_rounded_check, apply_factor_in_transfers})
    of->addWidget(c);
  auto* slider_row = new QHBoxLayout;
  slider_range_editor = edit_in(options, 60);
  slider_row->addWidget(new QLabel(QStringLiteral("Initial slider range for thickness values: +/- "), options));
  slider_row->addWidget(slider_range_editor);
  slider_row->addWidget(new QLabel(QStringLiteral("%"), options));
  slider_row->addStretch();
  of->addLayout(slider_row);
  content_layout()->addWidget(options);

  auto* substrate = new QGroupBox(QStringLiteral("Automatic substrate update"), this);
  auto* su = new QHBoxLayout(substrate);
  automatic_substrate_update_option = new QCheckBox(QStringLiteral("do it!"), substrate);
  automatic_substrate_update_material_editor = new QLineEdit(substrate);
  automatic_substrate_update_files_editor = edit_in(substrate, 50);
  automatic_substrate_update_delete_option = new QCheckBox(QStringLiteral("delete historic data"), substrate);
  su->addWidget(automatic_substrate_update_option);
  su->addWidget(new QLabel(QStringLiteral("Material:"), substrate));
  su->addWidget(automatic_substrate_update_material_editor);
  su->addWidget(new QLabel(QStringLiteral("Keep last "), substrate));
  su->addWidget(automatic_substrate_update_files_editor);
  su->addWidget(new QLabel(QStringLiteral("files"), substrate));
  su->addWidget(automatic_substrate_update_delete_option);
  content_layout()->addWidget(substrate);

  content_layout()->addWidget(new QLabel(QStringLiteral("Script to be executed before the fit starts:"), this));
  script_editor = new QPlainTextEdit(this);
  script_editor->setMaximumHeight(60);
  content_layout()->addWidget(script_editor);
}

void Tfit_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  multi_check->setChecked(multi);
  export_check->setChecked(export_);
  conbine_check->setChecked(combine);
  fit_spectra_ignore_iq_optimization_check->setChecked(fit_spectra);
  prefit_check->setChecked(use_prefit);
  include_current_parameters_check->setChecked(include_current_parameters_in_prefit);
  honey_mode_global_mobility_checkbox->setChecked(honey_mode_use_global_mobility);
  skip_window_update_checkbox->setChecked(skip_window_update);
  time_interval_edit->setText(q(integer_to_string(time_interval, 5)).trimmed());
  user_defined_grid_n_editor->setText(q(integer_to_string(user_grid_n, 5)).trimmed());
  restart_editor->setText(q(integer_to_string(restarts, 5)).trimmed());
  max_iterations_edit->setText(QString::number(max_fit_iterations));
  automatic_substrate_update_files_editor->setText(QString::number(my_automatic_substrate_update_no_files_to_keep));
  time_threshold_edit->setText(q(trim(single_to_string(time_threshold, 10, 5))));
  tolerance_edit->setText(q(trim(single_to_string(tolerance, 12, 8))));
  honey_mode_mobility_edit->setText(q(trim(single_to_string(honey_mode_global_mobility, 12, 8))));
  slider_range_editor->setText(q(trim(single_to_string(slider_range, 4, 1))));
}

bool Tfit_dialog::user_values_are_ok() {
  if (!TBasic_dialog::user_values_are_ok()) return false;
  auto warn = [](QLineEdit* e) {
    user_interaction_service().show_message(
        "Fit dialog", "Warning: " + e->text().toStdString() + " could not be converted to a number.",
        message_kind::warning);
  };
  auto integer = [&](QLineEdit* e, int& into) {
    std::int32_t v = 0;
    if (integer_from_string(e->text().trimmed().toStdString(), v)) into = v;
    else warn(e);
  };
  auto single = [&](QLineEdit* e, float& into) {
    float v = 0;
    if (number_from_string(e->text().trimmed().toStdString(), v)) {
      into = v;
      return true;
    }
    warn(e);
    return false;
  };
  integer(time_interval_edit, time_interval);
  single(time_threshold_edit, time_threshold);
  integer(max_iterations_edit, max_fit_iterations);
  integer(restart_editor, restarts);
  single(tolerance_edit, tolerance);
  single(honey_mode_mobility_edit, honey_mode_global_mobility);
  integer(user_defined_grid_n_editor, user_grid_n);
  integer(automatic_substrate_update_files_editor, my_automatic_substrate_update_no_files_to_keep);
  if (!single(slider_range_editor, slider_range)) return false;
  multi = multi_check->isChecked();
  export_ = export_check->isChecked();
  combine = conbine_check->isChecked();
  fit_spectra = fit_spectra_ignore_iq_optimization_check->isChecked();
  use_prefit = prefit_check->isChecked();
  include_current_parameters_in_prefit = include_current_parameters_check->isChecked();
  honey_mode_use_global_mobility = honey_mode_global_mobility_checkbox->isChecked();
  skip_window_update = skip_window_update_checkbox->isChecked();
  return true;
}
