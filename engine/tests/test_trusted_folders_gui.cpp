// The window of the trusted folders: the program's own folders are shown
// apart and stay; the user's folders are added, removed and stored in the
// program settings file on OK.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>

#include "core/file_access.h"
#include "core/folders.h"
#include "core/program_settings.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "engine/gui/trusted_folders_dialog.h"
#include "engine/gui/program_windows.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_trusted_folders_gui", install_program_windows);

TEST(TrustedFolders, FoldersAreAddedRemovedAndStored) {
  const fs::path root = fs::temp_directory_path() / ("trusted_gui_" + std::to_string(::getpid()));
  fs::create_directories(root);
  scoped_environment environment;
  environment.set("XDG_CONFIG_HOME", (root / "config").string());
  environment.set("XDG_DATA_HOME", (root / "data").string());
  environment.set(trusted_folders_variable, "/srv/station/database");
  const program_settings before = program_wide_settings();
  program_wide_settings().trusted_configuration_folders = "/home/lab/methods:/mnt/share/coatings";

  trusted_folders_dialog d;
  d.show();
  // The program's folder and the station's database are shown apart.
  ASSERT_EQ(d.fixed_list->count(), 2);
  EXPECT_EQ(d.fixed_list->item(1)->text(), QStringLiteral("/srv/station/database"));
  ASSERT_EQ(d.user_list->count(), 2);

  auto& headless = dynamic_cast<headless_interaction&>(user_interaction_service());
  headless.queue_answer("/home/lab/received from partners");
  d.add_button->click();
  d.add_folder("/home/lab/methods");  // no double entry
  d.add_folder("/odd:name");          // cannot stand in the list
  ASSERT_EQ(d.user_list->count(), 3);
  screenshot(&d, "trusted_folders_dialog");

  d.user_list->item(1)->setSelected(true);
  d.remove_selected();
  ASSERT_TRUE(d.store());
  EXPECT_EQ(program_wide_settings().trusted_configuration_folders,
            "/home/lab/methods:/home/lab/received from partners");
  program_settings stored;
  ASSERT_TRUE(load_default_values(application_directory(), stored));
  EXPECT_EQ(stored.trusted_configuration_folders, "/home/lab/methods:/home/lab/received from partners");

  program_wide_settings() = before;
  fs::remove_all(root);
}

}  // namespace
