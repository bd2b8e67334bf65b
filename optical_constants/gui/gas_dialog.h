#pragma once
// The gas dialog ("Gas properties") over Tgas_property_dialog: the name, the
// six volume fractions, the temperature, the user-defined gas in its group
// and the four results of the table evaluation in "Final gas properties".
// "Update properties" computes and shows the results; "OK" computes and
// closes (also after a failed computation, as the dialog always did);
// "Cancel" closes and changes nothing. The reduced form hides the SF6 row,
// the user-defined gas and the name. install_gas_dialog() makes it the
// window of edit_gas_properties; unattended nothing is shown (Cancel).

#include <QDialog>
#include <array>

#include "optical_constants/gas.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tgas_property_form : public QDialog {
  Q_OBJECT
 public:
  explicit Tgas_property_form(Tgas_property_dialog& dialog, QWidget* parent = nullptr);

  // The dialog's texts into the edits and labels, and back.
  void parameters_to_controls();
  void controls_to_texts();
  // Both buttons: texts to the dialog, its compute, the results shown.
  bool compute();

  Tgas_property_dialog& dialog;
  QLineEdit* name_edit = nullptr;
  QLineEdit* temperature_edit = nullptr;
  std::array<QLineEdit*, 6> fraction_edits{};  // air, argon, SF6, krypton, xenon, user-defined
  // density, viscosity, conductivity, specific heat
  std::array<QLineEdit*, 4> user_edits{};
  std::array<QLabel*, 4> result_labels{};
  QGroupBox *user_group = nullptr, *result_group = nullptr;
  QPushButton *ok_button = nullptr, *update_button = nullptr, *cancel_button = nullptr;
  QLabel* name_caption = nullptr;
  std::array<QLabel*, 6> fraction_captions{};
};

bool run_gas_dialog(Tgas_property_dialog& dialog);
void install_gas_dialog();
