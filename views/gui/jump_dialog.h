#pragma once
// The jump dialog of the action elements ("Jump to configuration"): the
// caller's description, "Filename:" with the file edit, "Select" (the file
// open dialog of the interaction service) and "Generate relative path", the
// check boxes "File located in database folder" and "Download from
// website", which clear each other, and the current database.

#include <QDialog>

#include "views/action_views.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tjump_to_configuration_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tjump_to_configuration_dialog(const jump_dialog_values& values, QWidget* parent = nullptr);
  // The file and the flags as they stand.
  void take_values(jump_dialog_values& values) const;

  QLabel* description_label = nullptr;
  QLineEdit* file_edit = nullptr;
  QPushButton *select_button = nullptr, *relative_button = nullptr;
  QCheckBox *database_check = nullptr, *ftp_check = nullptr;
  QLabel* database_label = nullptr;

 private:
  void select_click();
  int filter_index_ = 1;
};

// Makes the dialog the action elements' jump dialog.
void install_jump_dialog();
