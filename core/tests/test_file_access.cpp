// Where a configuration's files may go: the resolved path of the file that
// was opened, a configuration folder that is not resolved again, names made
// fit for one file name, and configurations kept out of trusted folders.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "core/buffered_copy.h"
#include "core/file_access.h"
#include "core/file_io.h"
#include "core/flush_workers.h"
#include "core/saves_flushed_together.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/user_interaction.h"
#include "core/tests/scoped_environment.h"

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

// The same with the switch right after the check of a read.
template <class Read>
auto with_folder_switched_after_the_read_check(const fs::path& folder, const fs::path& kept, const fs::path& elsewhere,
                                               const Read& read) {
  between_check_and_read() = [&](const std::string&) {
    if (fs::is_symlink(folder)) return;
    fs::rename(folder, kept);
    fs::create_symlink(elsewhere, folder);
  };
  auto result = read();
  between_check_and_read() = nullptr;
  if (fs::is_symlink(folder)) {
    fs::remove(folder);
    fs::rename(kept, folder);
  }
  return result;
}

std::string board_text() {
  std::string text;
  for (const auto& line : message_board().lines()) text += line + "\n";
  return text;
}

// A private folder with the per-user folders inside and no trusted folder
// but the ones a test names.
class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::canonical(fs::temp_directory_path()) / ("file_access_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    environment.set("XDG_CONFIG_HOME", (root / "config").string());
    environment.set("XDG_DATA_HOME", (root / "data").string());
    environment.unset(trusted_folders_variable);
    settings_before = program_wide_settings();
    program_wide_settings().trusted_configuration_folders.clear();
  }
  void TearDown() override {
    program_wide_settings() = settings_before;
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path root;
  scoped_environment environment;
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
  environment.set(trusted_folders_variable, trusted.string());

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
  environment.set(trusted_folders_variable, trusted.string());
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
      {"saved together", [&](std::string* e) {
         saves_flushed_together saves;
         const auto file = saves.write(target, "new\n");
         saves.flush();
         const bool saved = saves.replace(file, e);
         saves.flush_folders();
         return saved;
       }},
      // The files are made and flushed on the workers' threads, which hold
      // no guard: the folder is opened (and checked) where the guard is.
      {"saved and copied together by workers", [&](std::string* e) {
         flush_workers workers(2);
         saves_flushed_together saves(&workers);
         const auto file = saves.write(target, "new\n");
         const auto copied = saves.copy((cfg / "source.txt").string(), target + ".copy", {});
         saves.flush();
         const bool saved = saves.replace(file, e) && saves.replace(copied, e);
         saves.flush_folders();
         if (saved) fs::remove(target + ".copy");
         return saved;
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
    const std::string part = cleaned_for_file_name(r.name);
    EXPECT_EQ(part, r.part) << r.name;
    EXPECT_EQ(part.find_first_of("/\\"), std::string::npos) << r.name;
    EXPECT_EQ(part.find(".."), std::string::npos) << r.name;
  }
}

// While checked reads are on, a file named for reading is opened within the
// folder that was checked: a folder on the way switched for a link after the
// check, or the file itself replaced by a link, brings nothing of the place
// the link leads to (a 0600 file of the home, the program's settings); a link
// that stood there at the check and leads into a permitted folder is
// followed as the check resolved it; reads outside a guard read by name.
TEST_F(FileAccess, ChecksReadsThroughTheFolderThatWasChecked) {
  ASSERT_TRUE(create_user_folders());
  const fs::path cfg = root / "lab", sub = cfg / "sub", home = root / "home";
  const fs::path settings = fs::path(application_directory());
  for (const fs::path& folder : {sub, home, cfg / "other"}) fs::create_directories(folder);
  write_text(sub / "data.txt", "lab data\n");
  write_text(home / "data.txt", "mine\n");
  fs::permissions(home / "data.txt", fs::perms::owner_read | fs::perms::owner_write);
  write_text(settings / "data.txt", "settings\n");
  write_text(cfg / "other" / "linked.txt", "linked\n");
  fs::create_symlink(cfg / "other" / "linked.txt", sub / "link.txt");
  const configuration_origin origin = configuration_origin_of((cfg / "c.vx2").string());
  const std::string source = (sub / "data.txt").string();

  struct kind {
    const char* name;
    std::function<std::optional<std::string>(const std::string&, std::string*)> read;
  };
  const kind kinds[] = {
      {"bytes within a limit",
       [](const std::string& f, std::string* e) -> std::optional<std::string> {
         auto b = read_file_bytes(f, measurement_file_limit, e);
         if (!b) return std::nullopt;
         return std::string(b->begin(), b->end());
       }},
      {"text", [](const std::string& f, std::string* e) { return read_file_text(f, e); }},
      {"copy source",
       [&](const std::string& f, std::string* e) -> std::optional<std::string> {
         const fs::path copy = cfg / "copy.txt";
         fs::remove(copy);
         if (copy_to_new_file(f, copy.string(), e) != new_file_outcome::saved) return std::nullopt;
         return read_file_text(copy.string());
       }},
  };
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.name);
    std::string error;
    {
      const checked_reads checked("Copy file", origin);
      EXPECT_EQ(k.read(source, &error), "lab data\n") << error;
      EXPECT_EQ(k.read((sub / "link.txt").string(), &error), "linked\n") << error;
      // Outside the permitted folders nothing is read at all.
      EXPECT_FALSE(k.read((home / "data.txt").string(), &error));
      EXPECT_NE(error.find("was refused: it lies outside"), std::string::npos) << error;
    }
    for (const fs::path& elsewhere : {home, settings}) {
      SCOPED_TRACE(elsewhere.string());
      error.clear();
      EXPECT_FALSE(with_folder_switched_after_the_read_check(sub, cfg / "checked", elsewhere, [&] {
        const checked_reads checked("Copy file", origin);
        return k.read(source, &error);
      }));
      EXPECT_NE(error.find("Copy file: " + source + " was refused: the folder " + sub.string() +
                           " on its way is no longer the folder that was checked"),
                std::string::npos)
          << error;
    }
    // The file itself replaced by a link after the check.
    between_check_and_read() = [&](const std::string&) {
      fs::rename(sub / "data.txt", sub / "data.kept");
      fs::create_symlink(home / "data.txt", sub / "data.txt");
    };
    {
      const checked_reads checked("Copy file", origin);
      EXPECT_FALSE(k.read(source, &error));
    }
    between_check_and_read() = nullptr;
    EXPECT_NE(error.find("is no longer the file that was checked"), std::string::npos) << error;
    fs::remove(sub / "data.txt");
    fs::rename(sub / "data.kept", sub / "data.txt");
    EXPECT_FALSE(fs::exists(cfg / "copy.txt") && read_file_text((cfg / "copy.txt").string()) != "lab data\n");
  }
  // Outside a guard the reads read by the path as before.
  EXPECT_EQ(read_file_text((home / "data.txt").string()), "mine\n");
}

// Under checked writes the folders made with create_folder go through the
// folder that was checked too, and a refused one is named on the board.
TEST_F(FileAccess, CreateFolderUnderCheckedWritesMakesNothingBehindALink) {
  const fs::path cfg = root / "lab", sub = cfg / "sub", home = root / "home";
  for (const fs::path& folder : {sub, home}) fs::create_directories(folder);
  const configuration_origin origin = configuration_origin_of((cfg / "c.vx2").string());
  {
    const checked_writes checked("Bulk analysis", origin);
    EXPECT_TRUE(create_folder((sub / "sample").string()));
  }
  EXPECT_TRUE(fs::is_directory(sub / "sample"));
  fs::remove(sub / "sample");
  message_board().clear();
  EXPECT_FALSE(with_folder_switched_after_the_check(sub, cfg / "checked", home, [&] {
    const checked_writes checked("Bulk analysis", origin);
    return create_folder((sub / "sample").string());
  }));
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_NE(board_text().find("Bulk analysis: " + (sub / "sample").string() + " was refused"), std::string::npos)
      << board_text();
  message_board().clear();
  {
    const checked_writes checked("Bulk analysis", origin);
    EXPECT_FALSE(create_folder((home / "sample").string()));
  }
  EXPECT_FALSE(fs::exists(home / "sample"));
  EXPECT_NE(board_text().find("lies outside"), std::string::npos) << board_text();
}

// A folder picked in a dialog is held as it was at the pick: once it is
// switched for a link, or another folder takes its name, neither the link's
// target nor the new folder counts as picked, also for a checked write whose
// folder is switched between its check and its write.
TEST_F(FileAccess, APickedFolderIsHeldByItsIdentity) {
  const fs::path picked = root / "picked", home = root / "home";
  for (const fs::path& folder : {picked, home}) fs::create_directories(folder);
  write_text(home / "notes.txt", "mine\n");
  auto* person = new headless_interaction;
  person->set_log_to_board(false);
  auto previous = set_user_interaction_service(std::unique_ptr<user_interaction>(person));
  person->queue_answer(picked.string());
  ASSERT_TRUE(person->choose_folder("Folder", ""));
  const configuration_origin origin = configuration_origin_of((root / "mail" / "c.vx2").string());
  const std::string in_picked = (picked / "notes.txt").string();
  EXPECT_EQ(file_write_refusal("Export", in_picked, origin), "");

  // A checked write while the picked folder is switched after the check.
  std::string error;
  EXPECT_FALSE(with_folder_switched_after_the_check(picked, root / "picked_kept", home, [&] {
    const checked_writes checked("Export", origin);
    return save_file_atomically(in_picked, std::string_view("replaced\n"), &error);
  }));
  EXPECT_NE(error.find("no longer the folder that was checked"), std::string::npos) << error;
  EXPECT_EQ(read_file_text((home / "notes.txt").string()), "mine\n");

  // The picked folder switched for a link, or replaced by another folder.
  const auto refused = [&](const std::string& path) {
    return file_write_refusal("Export", path, origin).find("lies outside") != std::string::npos;
  };
  fs::rename(picked, root / "picked_kept");
  fs::create_symlink(home, picked);
  EXPECT_TRUE(refused(in_picked));
  EXPECT_TRUE(refused((home / "notes.txt").string()));
  fs::remove(picked);
  fs::create_directories(picked);
  EXPECT_TRUE(refused(in_picked));
  // The folder picked, back in its place, is picked again.
  fs::remove(picked);
  fs::rename(root / "picked_kept", picked);
  EXPECT_EQ(file_write_refusal("Export", in_picked, origin), "");
  set_user_interaction_service(std::move(previous));
}
