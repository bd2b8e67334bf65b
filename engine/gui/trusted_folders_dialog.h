#pragma once
// The window of the trusted folders (Options, Trusted folders): the folders
// whose configurations run their scripts by themselves when loaded
// (core/file_access.h). The program's folder and the folders the
// environment names are shown and cannot be removed here; the user's own
// list is edited and, on OK, stored in the program settings.

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

class trusted_folders_dialog : public QDialog {
 public:
  explicit trusted_folders_dialog(QWidget* parent = nullptr);

  // The user's folders as the list shows them.
  std::vector<std::string> folders() const;
  void add_folder(const std::string& folder);
  void remove_selected();
  // Stores the list in the program settings (and the settings file); false
  // with a message when the file could not be written.
  bool store();

  QListWidget* fixed_list = nullptr;
  QListWidget* user_list = nullptr;
  QPushButton* add_button = nullptr;
  QPushButton* remove_button = nullptr;
};
