#include "fitting/gui/fit_option_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/user_interaction.h"

namespace {
// The list holds the modes -1 .. 10 in order: entry i is mode i - 1.
constexpr int first_mode = var_mode_frozen, last_mode = var_mode_honey;
}  // namespace

Tfit_option_dialog::Tfit_option_dialog(const fit_option_entries& e, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Fit parameter");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Parameter variation options:", this));
  auto* form = new QFormLayout;
  mode_box = new QComboBox(this);
  for (int m = first_mode; m <= last_mode; ++m) mode_box->addItem(QString::fromStdString(var_mode_dialog_text(m)));
  form->addRow("Variation mode:", mode_box);
  layout->addLayout(form);
  use_limits_box = new QCheckBox("Use the limits below", this);
  layout->addWidget(use_limits_box);
  auto* limits = new QFormLayout;
  minimum_edit = new QLineEdit(this);
  maximum_edit = new QLineEdit(this);
  limits->addRow("Minimum:", minimum_edit);
  limits->addRow("Maximum:", maximum_edit);
  layout->addLayout(limits);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // A mode beyond the list shows as downhill simplex.
  const int mode = e.mode >= first_mode && e.mode <= last_mode ? e.mode : var_mode_downhill;
  mode_box->setCurrentIndex(mode - first_mode);
  use_limits_box->setChecked(e.use_limits);
  minimum_edit->setText(QString::fromStdString(e.minimum));
  maximum_edit->setText(QString::fromStdString(e.maximum));
}

fit_option_entries Tfit_option_dialog::entries() const {
  fit_option_entries e;
  e.mode = mode_box->currentIndex() + first_mode;
  e.use_limits = use_limits_box->isChecked();
  e.minimum = minimum_edit->text().toStdString();
  e.maximum = maximum_edit->text().toStdString();
  return e;
}

void Tfit_option_dialog::accept() {
  if (!fit_option_string(entries())) {
    user_interaction_service().show_message("Fit parameter", "Minimum and maximum must be numbers (with a point).",
                                            message_kind::error);
    return;
  }
  QDialog::accept();
}

void install_fit_option_dialog() {
  set_fit_option_dialog_handler([](const fit_option_entries& e) -> std::optional<fit_option_entries> {
    if (!user_interaction_service().interactive()) return std::nullopt;
    Tfit_option_dialog dialog(e, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.entries();
  });
}
