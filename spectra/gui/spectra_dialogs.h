#pragma once
// The dialogs the spectrum model asks for: the range dialog ("Spectral
// range", "Angle range", "Spectral point") and the parameter dialog of the
// text exports (field widths and decimals).

#include <QDialog>
#include <string>
#include <vector>

#include "spectra/field_base.h"
#include "spectra/spectrum_formats.h"

class QComboBox;
class QLabel;
class QLineEdit;

class Trange_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Trange_dialog(const range_dialog_request& request, QWidget* parent = nullptr);
  range_dialog_entries entries() const;

  QLineEdit *Minimum_editor = nullptr, *maximum_editor = nullptr, *no_points_editor = nullptr;
  QComboBox* Unit_editor = nullptr;
  QLabel* unit_label = nullptr;
};

class Tio_paras_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tio_paras_dialog(const export_dialog_request& request, QWidget* parent = nullptr);
  std::vector<std::string> values() const;
  std::vector<QLineEdit*> editors;
};

// Installs both as the model's dialogs; unattended runs get none (the
// user-interaction service answers that no person is there).
void install_spectra_dialogs();
