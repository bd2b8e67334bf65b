// A presentation whose pages lie in the database: a database link sets the
// presentation's folder relative to the database's configuration
// templates, and stepping through the pages loads each page from there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "engine/designer_model.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

bool board_mentions(const std::string& text) {
  for (const auto& l : message_board().lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(DatabasePresentation, PagesAreLoadedFromTheDatabaseTemplates) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path database = fs::path(tmp && *tmp ? tmp : "/tmp") / ("presentation_db_" + std::to_string(::getpid()));
  fs::remove_all(database);
  fs::create_directories(database / "config_templates" / "shows");
  const scoped_error_popups popups(false);
  message_board().clear();
  // The pages carry the database path, as configurations of this database do.
  const std::string before = program_wide_settings().database_path;
  program_wide_settings().database_path = database.string();
  {
    TPallax_designer maker;
    maker.views->new_item("View list");
    for (const char* page : {"first page", "second page"}) {
      maker.views->page(0)->object_name = page;
      const std::string file = std::string(page) == "first page" ? "p1.oqd" : "p2.oqd";
      ASSERT_TRUE(maker.save_configuration_file((database / "config_templates" / "shows" / file).string()));
    }
  }

  TPallax_designer d;
  d.presentation().automatic_save_option = true;
  d.presentation_page_names = {"p1.oqd", "p2.oqd", "p3.oqd"};
  // As the database link of an action element leaves it (Windows separators kept).
  d.set_presentation_source("shows\\", true, false);
  for (int page : {0, 1, 0}) {
    d.presentation_page_selected = page;
    d.update_presentation();
    ASSERT_GT(d.views->page_count(), 0);
    EXPECT_EQ(d.views->page(0)->object_name, page == 0 ? "first page" : "second page");

    EXPECT_EQ(d.last_presentation_index, page);
  }
  // Automatic saving never writes into the database: no backups there.
  EXPECT_FALSE(fs::exists(database / "config_templates" / "shows" / "backup_p1.oqd"));
  // A page missing from the database: the message, and the loaded page stays.
  d.presentation_page_selected = 2;
  d.update_presentation();
  EXPECT_TRUE(board_mentions("Loading of configuration failed!"));
  EXPECT_EQ(d.views->page(0)->object_name, "first page");

  program_wide_settings().database_path = before;
  fs::remove_all(database);
}
