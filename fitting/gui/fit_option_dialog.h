#pragma once
// The fit parameter options dialog ("Fit parameter") of the view elements'
// option strings: the variation mode, whether the limits below are used, and
// the minimum and maximum. OK with a used limit that is no number says so
// and keeps the dialog open.

#include <QDialog>

#include "fitting/fit_parameter.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class Tfit_option_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tfit_option_dialog(const fit_option_entries& entries, QWidget* parent = nullptr);
  fit_option_entries entries() const;
  void accept() override;

  QComboBox* mode_box = nullptr;
  QCheckBox* use_limits_box = nullptr;
  QLineEdit *minimum_edit = nullptr, *maximum_edit = nullptr;
};

// Makes the dialog the editor of fit parameter option strings.
void install_fit_option_dialog();
