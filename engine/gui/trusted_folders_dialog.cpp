#include "engine/gui/trusted_folders_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/file_access.h"
#include "core/folders.h"
#include "core/program_settings.h"
#include "core/user_interaction.h"
#include "core/gui/qt_strings.h"

trusted_folders_dialog::trusted_folders_dialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Trusted folders"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("A configuration from these folders runs its after-loading script and starts its automation "
                     "timer by itself. A configuration from anywhere else loads with its scripts off."),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  layout->addWidget(new QLabel(QStringLiteral("Always trusted (program and installation):"), this));
  fixed_list = new QListWidget(this);
  fixed_list->setSelectionMode(QAbstractItemView::NoSelection);
  const std::vector<std::string> own = split_folder_list(program_wide_settings().trusted_configuration_folders);
  for (const auto& f : trusted_configuration_folders())
    if (std::find(own.begin(), own.end(), f) == own.end()) fixed_list->addItem(qs(f));
  fixed_list->setMaximumHeight(90);
  layout->addWidget(fixed_list);
  layout->addWidget(new QLabel(QStringLiteral("Folders you trust:"), this));
  user_list = new QListWidget(this);
  for (const auto& f : own) user_list->addItem(qs(f));
  layout->addWidget(user_list);
  auto* row = new QHBoxLayout;
  add_button = new QPushButton(QStringLiteral("Add folder ..."), this);
  remove_button = new QPushButton(QStringLiteral("Remove"), this);
  row->addWidget(add_button);
  row->addWidget(remove_button);
  row->addStretch(1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(add_button, &QPushButton::clicked, this, [this] {
    if (auto folder = user_interaction_service().choose_folder("Trust folder", "")) add_folder(*folder);
  });
  connect(remove_button, &QPushButton::clicked, this, [this] { remove_selected(); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (store()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(560, 380);
}

std::vector<std::string> trusted_folders_dialog::folders() const {
  std::vector<std::string> list;
  for (int i = 0; i < user_list->count(); ++i) list.push_back(user_list->item(i)->text().toStdString());
  return list;
}

void trusted_folders_dialog::add_folder(const std::string& folder) {
  if (folder.empty()) return;
  if (folder.find(folder_list_separator) != std::string::npos) {
    user_interaction_service().show_message("Trusted folders",
                                            "The folder " + folder + " cannot be trusted: its name holds a \":\".",
                                            message_kind::error);
    return;
  }
  if (user_list->findItems(qs(folder), Qt::MatchExactly).isEmpty()) user_list->addItem(qs(folder));
}

void trusted_folders_dialog::remove_selected() { qDeleteAll(user_list->selectedItems()); }

bool trusted_folders_dialog::store() {
  program_settings& s = program_wide_settings();
  const std::string before = s.trusted_configuration_folders;
  s.trusted_configuration_folders = join_folder_list(folders());
  std::string error;
  create_user_folders();
  if (!save_default_values(&error)) {
    s.trusted_configuration_folders = before;
    user_interaction_service().show_message("Trusted folders", "The trusted folders could not be stored: " + error,
                                            message_kind::error);
    return false;
  }
  return true;
}
