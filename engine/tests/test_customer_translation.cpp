// The engine's plate number from the sample description and the
// translation table between process-database and configuration spectrum
// names, with its file in the per-user folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/folders.h"
#include "core/tests/scoped_environment.h"
#include "core/word_table.h"
#include "engine/customer_database_forms.h"
#include "engine/engine_model.h"

namespace fs = std::filesystem;

namespace {

void private_user_folders(scoped_environment& environment) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/customer_translation_" + std::to_string(::getpid());
  environment.set("XDG_CONFIG_HOME", base + "/config");
  environment.set("XDG_DATA_HOME", base + "/data");
  create_user_folders();
}

}  // namespace

TEST(CustomerDatabases, PlateNumberFromTheSampleDescription) {
  TVEXOR_98_main m;
  struct row {
    bool merge;
    const char* description;
    int plate;
  };
  for (const row& r : {row{true, "ABC-000042", 42}, row{true, "AB12", 0}, row{true, "ABC-000000", 0},
                       row{true, "12345", 0}, row{true, "123456", 123456}, row{true, "Pane 007001", 7001},
                       row{true, "Sample12x456", 0}, row{true, "XY-00042", 0}, row{false, "ABC-000042", 0}}) {
    m.merge_sample_name_and_index = r.merge;
    m.engine_settings::sample_description = r.description;
    EXPECT_EQ(get_sample_index(m), r.plate) << r.description;
  }
  m.customer_forms->quenta_halvar_position_index = 7;
  EXPECT_EQ(get_position_index(m), 7);
}

TEST(CustomerDatabases, TranslationTableIsKeptInItsFile) {
  scoped_environment environment;
  private_user_folders(environment);
  const std::string file = didavevadev_translation_file();
  fs::remove(file);
  EXPECT_EQ(fs::path(file).filename(), "thin process translation table.bin");
  {
    TVEXOR_98_main m;
    // The first entry on a system without table file: header row and one entry.
    ASSERT_TRUE(set_thin_process_spectrum_nickname(m, "Transmission", "T"));
    ASSERT_TRUE(fs::exists(file));
    const sprachen& t = *m.customer_forms->didavevadev_spectrum_nicknames;
    ASSERT_EQ(t.anzahl_vokabeln(), 2);
    EXPECT_EQ(t.wort(0, 0), "Quenta name");
    EXPECT_EQ(t.wort(0, 1), "QUOR name");
    EXPECT_EQ(t.wort(1, 0), "Transmission");
    EXPECT_EQ(t.wort(1, 1), "T");
    // A configuration name already in the table: its row gets the new name, no row is added.
    ASSERT_TRUE(set_thin_process_spectrum_nickname(m, "Transmission 'film'", "T"));
    // A known process-database name gets another configuration name.
    ASSERT_TRUE(set_thin_process_spectrum_nickname(m, "Reflection", "R"));
    ASSERT_TRUE(set_thin_process_spectrum_nickname(m, "Reflection", "R side"));
    EXPECT_EQ(m.customer_forms->didavevadev_spectrum_nicknames->anzahl_vokabeln(), 3);
  }
  // Another engine reads the file.
  TVEXOR_98_main other;
  EXPECT_EQ(didavevadev_name_of(other, "T"), "Transmission 'film'");
  EXPECT_EQ(didavevadev_name_of(other, "R side"), "Reflection");
  EXPECT_EQ(didavevadev_name_of(other, "R"), "R");
  // The header row translates nothing.
  EXPECT_EQ(didavevadev_name_of(other, "QUOR name"), "QUOR name");
  delete_didavevadev_translation_table(other);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(other.customer_forms->didavevadev_spectrum_nicknames, nullptr);
  const char* tmp = std::getenv("TMPDIR");
  fs::remove_all(std::string(tmp && *tmp ? tmp : "/tmp") + "/customer_translation_" + std::to_string(::getpid()));
}
