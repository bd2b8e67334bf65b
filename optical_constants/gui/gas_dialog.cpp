/*
 * Shows a gas mixture's inputs and results in a modal form and moves them as text between the
 * controls and a Tgas_property_dialog, which does the calculation. The constructor builds all
 * controls, hides some in the reduced form and then fills them from the dialog object. OK and
 * Update both go through compute, which copies the texts in, calculates, and copies them back on
 * success. The form holds only a reference to the dialog object, so that object must outlive it.
 */
#include "optical_constants/gui/gas_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/user_interaction.h"
#include "core/word_table.h"
#include "core/gui/qt_strings.h"

namespace {

// The parent owns the returned edit. The object name lets the edit be found with Qt's findChild.
QLineEdit* number_edit(QWidget* parent, const char* object_name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromUtf8(object_name));
  e->setAlignment(Qt::AlignRight);
  e->setMinimumWidth(90);
  return e;
}

}  // namespace

Tgas_property_form::Tgas_property_form(Tgas_property_dialog& d, QWidget* parent) : QDialog(parent), dialog(d) {
  setWindowTitle(qs(caption_translation(Tgas_property_dialog::caption)));
  auto* outer = new QVBoxLayout(this);

  auto* top = new QGridLayout;
  outer->addLayout(top);
  int row = 0;
  name_caption = new QLabel(qs(caption_translation("Name:")), this);
  name_edit = new QLineEdit(this);
  name_edit->setObjectName(QStringLiteral("name_edit"));
  name_edit->setMinimumWidth(200);
  top->addWidget(name_caption, row, 0);
  top->addWidget(name_edit, row++, 1);
  // The position in this list is the index into dialog.fraction_text, and the reduced form hides
  // entries 2 and 5 by number. Reordering the captions therefore means changing the object names,
  // the dialog's array and those indices as well.
  const char* fraction_names[6] = {"Air volume fraction [%]",     "Argon volume fraction [%]",
                                   "SF6 volume fraction [%]",     "Krypton volume fraction [%]",
                                   "Xenon volume fraction [%]",   "User-defined gas volume fraction [%]"};
  const char* fraction_objects[6] = {"air_edit", "argon_edit", "sf6_edit", "krypton_edit", "xenon_edit",
                                     "user_edit"};
  for (int k = 0; k < 6; ++k) {
    fraction_captions[k] = new QLabel(qs(caption_translation(fraction_names[k])), this);
    fraction_edits[k] = number_edit(this, fraction_objects[k]);
    top->addWidget(fraction_captions[k], row, 0);
    top->addWidget(fraction_edits[k], row++, 1);
  }
  top->addWidget(new QLabel(qs(caption_translation("Temperature [°C]")), this), row, 0);
  temperature_edit = number_edit(this, "temperature_edit");
  top->addWidget(temperature_edit, row++, 1);

  // This order is shared by the user edits and the results. The two copy methods address the user
  // edits by number, from 0 for density to 3 for specific heat, so a changed order would put
  // values under the wrong caption.
  const char* property_names[4] = {"Density [kg/m^3]", "Dynamic viscosity [10^(-5) kg/(m s)]",
                                   "Thermal conductivity [10^(-2) W/(m K)]", "Specific heat [10^3 J/(kg K)]"};
  const char* user_objects[4] = {"user_density_edit", "user_viscosity_edit", "user_conductivity_edit",
                                 "user_heat_edit"};
  auto* groups = new QHBoxLayout;
  outer->addLayout(groups);
  user_group = new QGroupBox(qs(caption_translation("User-defined gas properties")), this);
  auto* ug = new QGridLayout(user_group);
  for (int k = 0; k < 4; ++k) {
    ug->addWidget(new QLabel(qs(caption_translation(property_names[k])), user_group), k, 0);
    user_edits[k] = number_edit(user_group, user_objects[k]);
    ug->addWidget(user_edits[k], k, 1);
  }
  groups->addWidget(user_group);
  result_group = new QGroupBox(qs(caption_translation("Final gas properties")), this);
  auto* rg = new QGridLayout(result_group);
  for (int k = 0; k < 4; ++k) {
    rg->addWidget(new QLabel(qs(caption_translation(property_names[k])), result_group), k, 0);
    // The dashes are only a start value; parameters_to_controls replaces them with result_text at
    // the end of the constructor.
    result_labels[k] = new QLabel(QStringLiteral("---"), result_group);
    result_labels[k]->setObjectName(QStringLiteral("result%1").arg(k));
    result_labels[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    result_labels[k]->setMinimumWidth(70);
    result_labels[k]->setFrameShape(QFrame::Panel);
    result_labels[k]->setFrameShadow(QFrame::Sunken);
    rg->addWidget(result_labels[k], k, 1);
  }
  groups->addWidget(result_group);

  auto* buttons = new QHBoxLayout;
  outer->addLayout(buttons);
  buttons->addStretch();
  ok_button = new QPushButton(qs(caption_translation("OK")), this);
  update_button = new QPushButton(qs(caption_translation("Update properties")), this);
  cancel_button = new QPushButton(qs(caption_translation("Cancel")), this);
  ok_button->setDefault(true);
  buttons->addWidget(ok_button);
  buttons->addWidget(update_button);
  buttons->addWidget(cancel_button);
  // Computing before accept puts the texts as typed into the dialog object before exec returns to
  // the caller. As the default button, OK also answers the Enter key.
  connect(ok_button, &QPushButton::clicked, this, [this] {
    compute();
    accept();
  });
  connect(update_button, &QPushButton::clicked, this, [this] { compute(); });
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

  // The reduced form: no SF6, no user-defined gas, no name.
  if (dialog.reduced) {
    // The controls are hidden, not left out, so both copy methods can go on using every index, and
    // the hidden texts pass through unchanged. The casts give the list one common element type,
    // which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(name_caption), static_cast<QWidget*>(name_edit),
                       static_cast<QWidget*>(fraction_captions[2]), static_cast<QWidget*>(fraction_edits[2]),
                       static_cast<QWidget*>(fraction_captions[5]), static_cast<QWidget*>(fraction_edits[5]),
                       static_cast<QWidget*>(user_group)})
      w->hide();
  }
  // A disabled temperature edit still shows its value and is still read back by controls_to_texts.
  temperature_edit->setEnabled(dialog.temperature_enabled);
  parameters_to_controls();
}

void Tgas_property_form::parameters_to_controls() {
  name_edit->setText(qs(dialog.name));
  temperature_edit->setText(qs(dialog.temperature_text));
  for (int k = 0; k < 6; ++k) fraction_edits[k]->setText(qs(dialog.fraction_text[k]));
  user_edits[0]->setText(qs(dialog.user_density_text));
  user_edits[1]->setText(qs(dialog.user_dynamic_viscosity_text));
  user_edits[2]->setText(qs(dialog.user_thermal_conductivity_text));
  user_edits[3]->setText(qs(dialog.user_specific_heat_text));
  for (int k = 0; k < 4; ++k) result_labels[k]->setText(qs(dialog.result_text[k]));
}

// The inverse of parameters_to_controls for the inputs; the results are not read back because only
// the calculation sets them. Texts are copied without any check here, so a new input field needs a
// line in both methods.
void Tgas_property_form::controls_to_texts() {
  dialog.name = name_edit->text().toStdString();
  dialog.temperature_text = temperature_edit->text().toStdString();
  for (int k = 0; k < 6; ++k) dialog.fraction_text[k] = fraction_edits[k]->text().toStdString();
  dialog.user_density_text = user_edits[0]->text().toStdString();
  dialog.user_dynamic_viscosity_text = user_edits[1]->text().toStdString();
  dialog.user_thermal_conductivity_text = user_edits[2]->text().toStdString();
  dialog.user_specific_heat_text = user_edits[3]->text().toStdString();
}

bool Tgas_property_form::compute() {
  // dialog.compute takes no arguments and works on the dialog's own texts, so the edits have to be
  // copied first. Calculating first would use the values from before the last typing.
  controls_to_texts();
  const bool ok = dialog.compute();
  // A failed computation keeps the edits as typed and the previous results.
  if (ok) parameters_to_controls();
  return ok;
}

bool run_gas_dialog(Tgas_property_dialog& dialog) {
  // Without an interactive session no widget is created and the answer is false, the same as for a
  // cancelled form.
  if (!user_interaction_service().interactive()) return false;
  Tgas_property_form form(dialog);
  return form.exec() == QDialog::Accepted;
}

void install_gas_dialog() { set_gas_dialog_handler(run_gas_dialog); }
