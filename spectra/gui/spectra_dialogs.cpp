/*
 * Shows the two dialogs the spectrum model asks for and hands the typed texts back. A request
 * fills the editors, the user confirms or cancels, and the handlers installed at the end turn this
 * into an optional result in which nothing means cancelled. The entries stay plain text here;
 * turning them into numbers or units is left to the receiver.
 */
#include "spectra/gui/spectra_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/user_interaction.h"
#include "core/gui/qt_strings.h"

namespace {

// The buttons end exec() with Accepted or Rejected, which is what the handlers test. The dialog is
// the parent of the box and deletes it.
QDialogButtonBox* ok_cancel(QDialog* d) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}
}  // namespace

Trange_dialog::Trange_dialog(const range_dialog_request& r, QWidget* parent) : QDialog(parent) {
  setWindowTitle(qs(r.caption.empty() ? std::string("Spectral range") : r.caption));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  Minimum_editor = new QLineEdit(qs(r.minimum).trimmed(), this);
  maximum_editor = new QLineEdit(qs(r.maximum).trimmed(), this);
  no_points_editor = new QLineEdit(qs(r.points).trimmed(), this);
  Unit_editor = new QComboBox(this);
  // Since the box is editable, a unit outside the list can be typed, and entries() returns the
  // text instead of a list index.
  Unit_editor->setEditable(true);
  Unit_editor->addItems({"1/cm", "nm", "eV", "micron", "THz", "None"});
  Unit_editor->setCurrentText(qs(unitstring_from_unit(r.unit)));
  unit_label = new QLabel(QStringLiteral("Unit"), this);
  auto* min_label = new QLabel(QStringLiteral("Minimum"), this);
  auto* max_label = new QLabel(QStringLiteral("Maximum"), this);
  auto* np_label = new QLabel(QStringLiteral("Number of points"), this);
  form->addRow(min_label, Minimum_editor);
  form->addRow(max_label, maximum_editor);
  form->addRow(np_label, no_points_editor);
  form->addRow(unit_label, Unit_editor);
  top->addLayout(form);
  top->addWidget(ok_cancel(this));
  // Only the three number editors follow editors_enabled; the unit can still be changed when they
  // are locked.
  for (QLineEdit* e : {Minimum_editor, maximum_editor, no_points_editor}) e->setEnabled(r.editors_enabled);
  // Labels and editors are hidden in pairs, or an empty caption would stay in the form. A hidden
  // editor keeps its text, so entries() still returns the value the request gave for it.
  min_label->setVisible(r.show_minimum);
  Minimum_editor->setVisible(r.show_minimum);
  max_label->setVisible(r.show_maximum);
  maximum_editor->setVisible(r.show_maximum);
  np_label->setVisible(r.show_points);
  no_points_editor->setVisible(r.show_points);
  unit_label->setVisible(r.show_unit);
  Unit_editor->setVisible(r.show_unit);
}

range_dialog_entries Trange_dialog::entries() const {
  return {Minimum_editor->text().toStdString(), maximum_editor->text().toStdString(),
          no_points_editor->text().toStdString(), Unit_editor->currentText().toStdString()};
}

Tio_paras_dialog::Tio_paras_dialog(const export_dialog_request& r, QWidget* parent) : QDialog(parent) {
  setWindowTitle(qs(r.caption));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // The labels decide how many rows there are. With three labels and two values the third editor
  // starts empty; values beyond the labels are not shown and not returned.
  for (std::size_t i = 0; i < r.labels.size(); ++i) {
    auto* e = new QLineEdit(i < r.values.size() ? qs(r.values[i]).trimmed() : QString(), this);
    // The order of this list is the order of the labels, and values() relies on it. The editors
    // belong to the dialog, the list merely points to them.
    editors.push_back(e);
    form->addRow(qs(r.labels[i]), e);
  }
  top->addLayout(form);
  top->addWidget(ok_cancel(this));
}

std::vector<std::string> Tio_paras_dialog::values() const {
  std::vector<std::string> v;
  for (const QLineEdit* e : editors) v.push_back(e->text().toStdString());
  return v;
}

void install_spectra_dialogs() {
  set_range_dialog_handler([](const range_dialog_request& r) -> std::optional<range_dialog_entries> {
    // An unattended run gets the same answer as a cancelled dialog, and no window is opened that
    // nobody could close.
    if (!user_interaction_service().interactive()) return std::nullopt;
    Trange_dialog dialog(r);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.entries();
  });
  set_export_dialog_handler([](const export_dialog_request& r) -> std::optional<std::vector<std::string>> {
    // Unattended: the stored values count as confirmed, as without a dialog.
    if (!user_interaction_service().interactive()) return r.values;
    Tio_paras_dialog dialog(r);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.values();
  });
}
