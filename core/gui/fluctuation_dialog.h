#pragma once
// The "Parameter fluctuation" window of a master parameter (and of the thin
// films of the layers): fluctuation type, range and range unit. It is the
// windows library's form of the model's fluctuation_dialog.

#include <QDialog>

#include "core/master_parameters.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfluctuation_dial : public QDialog, public fluctuation_dialog {
  Q_OBJECT
 public:
  explicit Tfluctuation_dial(QWidget* parent = nullptr);

  void fill_controls(const std::string& pname, const std::string& pvalue, const std::string& prange,
                     const std::string& punit, int the_type, int the_variation_type) override;
  // Unattended runs answer Cancel without showing anything.
  bool show_modal() override;
  int selected_type() const override;
  int selected_range_type() const override;
  std::string range_text() const override;
  bool for_all() const override;
  // "+/-" for an equal distribution, "Sigma: " for a Gaussian one.
  void update_type_selector();

  QLabel *parameter_name = nullptr, *current_value = nullptr, *parameter_unit = nullptr,
         *fluctuation_variation_string = nullptr;
  QComboBox *type_selector = nullptr, *range_unit_selector = nullptr;
  QLineEdit* range_editor = nullptr;
  QCheckBox* for_all_box = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;
};
