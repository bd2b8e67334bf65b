// Where a configuration's files may go: the resolved path of the file that
// was opened, a configuration folder that is not resolved again, names made
// fit for one file name, and configurations kept out of trusted folders.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/buffered_copy.h"
#include "core/file_access.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/program_settings.h"

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Runs `write` while a folder is switched for a link to `elsewhere` right
// after the check (the real folder kept as `kept`), then puts the folder
// back; the write's result.
bool with_folder_switched_after_the_check(const fs::path& folder, const fs::path& kept, const fs::path& elsewhere,
                                          const std::function<bool()>& write) {
  between_check_and_write() = [&](const std::string&) {
    fs::rename(folder, kept);
    fs::create_symlink(elsewhere, folder);
  };
  const bool written = write();
  between_check_and_write() = nullptr;
  if (fs::is_symlink(folder)) {
    fs::remove(folder);
    fs::rename(kept, folder);
  }
  return written;
}

// A private folder with the per-user folders inside and no trusted folder
// but the ones a test names.
class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::canonical(fs::temp_directory_path()) / ("file_access_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", trusted_folders_variable}) {
      const char* v = std::getenv(name);
      kept[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::unsetenv(trusted_folders_variable);
    settings_before = program_wide_settings();
    program_wide_settings().trusted_configuration_folders.clear();
  }
  void TearDown() override {
    program_wide_settings() = settings_before;
    for (const auto& [name, value] : kept)
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path root;
  std::map<std::string, std::optional<std::string>> kept;
  program_settings settings_before;
};

}  // namespace

// The path of the file actually opened comes from its descriptor: a link on
// the way is followed once, at the open.
TEST_F(FileAccess, ReadingGivesTheResolvedPathOfTheFileOpened) {
  fs::create_directories(root / "real");
  write_text(root / "real" / "c.vx2", "content");
  fs::create_symlink(root / "real", root / "link");
  std::string resolved, error;
  const auto bytes = read_file_bytes((root / "link" / "c.vx2").string(), configuration_file_limit, &error, nullptr,
                                     &resolved);
  ASSERT_TRUE(bytes) << error;
  EXPECT_EQ(resolved, (root / "real" / "c.vx2").string());
  // A failed read names no file.
  EXPECT_FALSE(read_file_bytes((root / "missing.vx2").string(), configuration_file_limit, &error, nullptr, &resolved));
  EXPECT_EQ(resolved, "");
}

// The folder of the configuration and its trust are decided once: a folder
// switched for a link afterwards (to a home folder, to a trusted folder)
// neither lets a file command out nor makes the configuration trusted.
TEST_F(FileAccess, AConfigurationFolderSwitchedForALinkLeadsNowhereNew) {
  const fs::path shared = root / "shared" / "x";
  const fs::path home = root / "home";
  const fs::path trusted = root / "trusted";
  for (const fs::path& p : {shared, home, trusted}) fs::create_directories(p);
  write_text(shared / "c.vx2", "received");
  write_text(trusted / "c.vx2", "own");
  ::setenv(trusted_folders_variable, trusted.c_str(), 1);

  const configuration_origin origin = configuration_origin_of((shared / "c.vx2").string());
  EXPECT_FALSE(origin.trusted);
  const std::string target = (shared / "out.txt").string();
  EXPECT_EQ(file_access_refusal("Copy file", target, origin.resolved_file), "");

  fs::rename(shared, root / "shared" / "x_old");
  fs::create_symlink(home, shared);
  EXPECT_NE(file_access_refusal("Copy file", target, origin.resolved_file).find("was refused"), std::string::npos);
  EXPECT_NE(file_write_refusal("Copy file", target, origin), "");

  // The file opened in the untrusted folder stays untrusted when its folder
  // is switched for a link to a trusted folder afterwards.
  fs::remove(shared);
  fs::rename(root / "shared" / "x_old", shared);
  const configuration_origin opened = origin_of_opened_configuration((shared / "c.vx2").string());
  EXPECT_FALSE(opened.trusted);
  fs::rename(shared, root / "shared" / "x_old");
  fs::create_symlink(trusted, shared);
  EXPECT_FALSE(origin_of_opened_configuration((shared / "c.vx2").string()).trusted);
  EXPECT_TRUE(origin_of_opened_configuration((trusted / "c.vx2").string()).trusted);
  EXPECT_FALSE(origin_of_opened_configuration("").trusted);
}

// A configuration that is not trusted writes no configuration or project
// into a trusted folder, under any case of the extension or through a link;
// other files, its own folder and a trusted configuration are not affected.
TEST_F(FileAccess, AnUntrustedConfigurationWritesNoConfigurationIntoATrustedFolder) {
  const fs::path own = root / "mail";
  const fs::path trusted = root / "database";
  fs::create_directories(own);
  fs::create_directories(trusted);
  write_text(trusted / "product.oqd", "trusted configuration");
  fs::create_symlink(trusted / "product.oqd", trusted / "notes.txt");
  ::setenv(trusted_folders_variable, trusted.c_str(), 1);
  const configuration_origin untrusted = configuration_origin_of((own / "received.vx2").string());
  ASSERT_FALSE(untrusted.trusted);
  const configuration_origin trusted_origin = configuration_origin_of((trusted / "product.oqd").string());
  ASSERT_TRUE(trusted_origin.trusted);

  struct row {
    fs::path target;
    bool from_trusted;
    const char* refusal;  // part of the refusal, empty: written
  };
  const char* const into_trusted = "does not write configurations into a trusted folder";
  const row rows[] = {
      {trusted / "copy.vx2", false, into_trusted},
      {trusted / "COPY.OQD", false, into_trusted},
      {trusted / "old.vx98", false, into_trusted},
      {trusted / "project.mvq", false, into_trusted},
      {trusted / "project.Qpj", false, into_trusted},
      {trusted / "sub" / "deeper.vx2", false, into_trusted},
      {trusted / "notes.txt", false, into_trusted},  // a link to a configuration
      {trusted / "result.csv", false, ""},
      {own / "copy.vx2", false, ""},
      {root / "elsewhere" / "copy.txt", false, "lies outside"},
      {trusted / "copy.vx2", true, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.target.string() + (r.from_trusted ? " (trusted)" : " (untrusted)"));
    const std::string refusal = file_write_refusal("Copy file", r.target.string(), r.from_trusted ? trusted_origin : untrusted);
    if (*r.refusal == '\0')
      EXPECT_EQ(refusal, "");
    else
      EXPECT_NE(refusal.find(r.refusal), std::string::npos) << refusal;
  }
  // Reading a configuration of a trusted folder stays possible.
  EXPECT_EQ(file_access_refusal("Copy file", (trusted / "product.oqd").string(), untrusted.resolved_file), "");
}

// While checked writes are on, every kind of save goes through the folder
// it checked: a sub-folder switched for a link after the check gets nothing
// and leaves nothing behind, writers that write by name write into the open
// folder, and saves outside the guard write as before.
TEST_F(FileAccess, ChecksWritesThroughTheFolderThatWasChecked) {
  const fs::path cfg = root / "lab", sub = cfg / "sub", home = root / "home";
  for (const fs::path& folder : {sub, home}) fs::create_directories(folder);
  write_text(cfg / "source.txt", "source\n");
  const configuration_origin origin = configuration_origin_of((cfg / "c.vx2").string());
  const std::string target = (sub / "out.txt").string();
  struct kind {
    const char* name;
    std::function<bool(std::string*)> save;
  };
  const kind kinds[] = {
      {"atomic save", [&](std::string* e) { return save_file_atomically(target, std::string_view("new\n"), e); }},
      {"new file", [&](std::string* e) { return save_new_file_atomically(target, "new\n", e) == new_file_outcome::saved; }},
      {"through a name",
       [&](std::string* e) {
         return save_file_atomically_through(
             target,
             [](const std::string& temporary, std::string*) {
               std::ofstream out(temporary, std::ios::binary);
               out << "new\n";
               return bool(out);
             },
             e);
       }},
      {"copy", [&](std::string* e) {
         return copy_to_new_file((cfg / "source.txt").string(), target, e) == new_file_outcome::saved;
       }},
  };
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.name);
    std::string error;
    {
      const checked_writes checked("Export", origin);
      ASSERT_TRUE(k.save(&error)) << error;
    }
    EXPECT_TRUE(fs::exists(target));
    fs::remove(target);

    EXPECT_FALSE(with_folder_switched_after_the_check(sub, cfg / "checked", home, [&] {
      const checked_writes checked("Export", origin);
      return k.save(&error);
    }));
    EXPECT_NE(error.find("Export: " + target + " was refused: the folder " + sub.string() +
                         " on its way is no longer the folder that was checked"),
              std::string::npos)
        << error;
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_TRUE(fs::is_empty(sub));
  }
  // Outside a guard the saves write by the path as before.
  std::string error;
  EXPECT_TRUE(save_file_atomically((home / "own.txt").string(), std::string_view("own\n"), &error)) << error;
}

TEST_F(FileAccess, FoldersAreMadeThroughTheFolderThatWasChecked) {
  const fs::path cfg = root / "lab", sub = cfg / "sub", home = root / "home";
  for (const fs::path& folder : {sub, home}) fs::create_directories(folder);
  const configuration_origin origin = configuration_origin_of((cfg / "c.vx2").string());
  const fs::path wanted = sub / "2026" / "day 1";
  std::string error;
  ASSERT_TRUE(create_folders_checked("Export", origin, wanted.string(), &error)) << error;
  EXPECT_TRUE(fs::is_directory(wanted));
  ASSERT_TRUE(create_folders_checked("Export", origin, wanted.string(), &error)) << error;  // there already

  // A folder on the way switched for a link after the check: nothing is made
  // behind the link, and the refusal names the folder.
  fs::remove_all(sub / "2026");
  EXPECT_FALSE(with_folder_switched_after_the_check(
      sub, cfg / "checked", home, [&] { return create_folders_checked("Export", origin, wanted.string(), &error); }));
  EXPECT_NE(error.find("Export: " + wanted.string() + " was refused: the folder " + sub.string() +
                       " on its way is no longer the folder that was checked"),
            std::string::npos)
      << error;
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_TRUE(fs::is_empty(sub));

  // A folder outside the permitted ones is refused as a write there is.
  EXPECT_FALSE(create_folders_checked("Export", origin, (home / "x").string(), &error));
  EXPECT_FALSE(fs::exists(home / "x"));
  EXPECT_NE(error.find("Export"), std::string::npos) << error;
}

TEST(FileNamePart, NamesFromElsewhereStandForOneFileName) {
  struct row {
    const char* name;
    const char* part;
  };
  const row rows[] = {
      {"Rf", "Rf"},
      {"R 8\xC2\xB0", "R 8\xC2\xB0"},
      {"layer v1.2", "layer v1.2"},
      {"x/../../../outside/evil", "x__________outside_evil"},
      {"a\\b", "a_b"},
      {"..", "__"},
      {"...hidden", "___hidden"},
      {"tab\there", "tab_here"},
      {"", "_"},
  };
  for (const row& r : rows) {
    const std::string part = file_name_part(r.name);
    EXPECT_EQ(part, r.part) << r.name;
    EXPECT_EQ(part.find_first_of("/\\"), std::string::npos) << r.name;
    EXPECT_EQ(part.find(".."), std::string::npos) << r.name;
  }
}
