#include "views/gui/jump_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/user_interaction.h"
#include "core/gui/qt_strings.h"

Tjump_to_configuration_dialog::Tjump_to_configuration_dialog(const jump_dialog_values& v, QWidget* parent)
    : QDialog(parent), filter_index_(v.filter_index) {
  setWindowTitle(v.caption.empty() ? QStringLiteral("Jump to configuration") : qs(v.caption));
  auto* layout = new QVBoxLayout(this);
  description_label = new QLabel(qs(v.description), this);
  description_label->setVisible(!v.description.empty());
  layout->addWidget(description_label);

  auto* file_row = new QHBoxLayout;
  file_row->addWidget(new QLabel("Filename:", this));
  file_edit = new QLineEdit(qs(v.file), this);
  file_edit->setMinimumWidth(360);
  file_row->addWidget(file_edit, 1);
  select_button = new QPushButton("Select", this);
  file_row->addWidget(select_button);
  layout->addLayout(file_row);

  relative_button = new QPushButton("Generate relative path", this);
  auto* relative_row = new QHBoxLayout;
  relative_row->addStretch(1);
  relative_row->addWidget(relative_button);
  layout->addLayout(relative_row);

  database_check = new QCheckBox("File located in database folder", this);
  ftp_check = new QCheckBox("Download from website", this);
  database_check->setChecked(v.database_check && !v.ftp_check);
  ftp_check->setChecked(v.ftp_check);
  database_check->setVisible(v.show_checks);
  ftp_check->setVisible(v.show_checks);
  layout->addWidget(database_check);
  layout->addWidget(ftp_check);

  auto* database_row = new QHBoxLayout;
  database_row->addWidget(new QLabel("Current database:", this));
  database_label = new QLabel(qs(v.database_label), this);
  database_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  database_row->addWidget(database_label, 1);
  layout->addLayout(database_row);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Ticking one box clears the other.
  connect(database_check, &QCheckBox::toggled, this, [this](bool on) {
    if (on) ftp_check->setChecked(false);
  });
  connect(ftp_check, &QCheckBox::toggled, this, [this](bool on) {
    if (on) database_check->setChecked(false);
  });
  connect(select_button, &QPushButton::clicked, this, [this] { select_click(); });
  connect(relative_button, &QPushButton::clicked, this, [this] {
    file_edit->setText(qs(path_relative_to_executable_folder(file_edit->text().toStdString())));
  });
}

void Tjump_to_configuration_dialog::select_click() {
  const std::string current = file_edit->text().toStdString();
  const auto chosen = user_interaction_service().open_file_of_type("Select", jump_dialog_filter, current, filter_index_);
  if (chosen) file_edit->setText(qs(chosen->path));
}

void Tjump_to_configuration_dialog::take_values(jump_dialog_values& v) const {
  v.file = file_edit->text().toStdString();
  v.database_check = database_check->isChecked();
  v.ftp_check = ftp_check->isChecked();
}

void install_jump_dialog() {
  set_jump_dialog_handler([](jump_dialog_values& v) {
    Tjump_to_configuration_dialog dialog(v, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.take_values(v);
    return true;
  });
}
