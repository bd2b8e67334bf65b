#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/buffered_copy.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scripted_person.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/path_names.h"
#include "core/timing.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/files_test_XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const { return read_file_text(path(name)).value_or("<missing>"); }
  std::set<std::string> entries() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  std::string dir_;
};

// ---- names and folders ----

TEST(ApplicationName, ExtensionGoesAndTheRestIsUpperCase) {
  EXPECT_EQ(application_name_of("a.exe"), "A");
  EXPECT_EQ(application_name_of("engine.exe"), "ENGINE");
  EXPECT_EQ(application_name_of("/usr/bin/engine"), "ENGINE");
  EXPECT_EQ(application_name_of("Front.End.com"), "FRONT.END");
}

TEST_F(FilesTest, PerUserFoldersFollowXdgAndAreCreatedPrivate) {
  scoped_environment environment;
  environment.set("XDG_CONFIG_HOME", dir_ + "/config");
  environment.set("XDG_DATA_HOME", dir_ + "/data/share");
  const std::string app = application_name();
  EXPECT_EQ(GetRoamingUserAppDataPath(), dir_ + "/config");
  EXPECT_EQ(application_directory(), dir_ + "/config/" + app + "/");
  EXPECT_EQ(file_in_application_directory("default_values.ini"), dir_ + "/config/" + app + "/default_values.ini");
  EXPECT_EQ(file_in_application_directory_passing_application_name("x.ini", "OTHER"), dir_ + "/config/OTHER/x.ini");
  // Positions in hundredths of a mm, halves to the even neighbour.
  EXPECT_EQ(position_dependent_reference_filename(1.5f, -0.125f, 0.0f),
            dir_ + "/config/" + app + "/reference___150___-12___0.spc");
  EXPECT_EQ(undo_directory(), dir_ + "/data/share/" + app + "/undo_history/");
  EXPECT_EQ(undo_file(12), undo_directory() + "12");
  EXPECT_EQ(upload_directory(), dir_ + "/data/share/" + app + "/uploads/");
  EXPECT_EQ(download_directory(), dir_ + "/data/share/" + app + "/downloads/");

  ASSERT_TRUE(create_user_folders());
  for (const auto& d : {application_directory(), download_directory(), upload_directory(), undo_directory()}) {
    struct stat st{};
    ASSERT_EQ(::stat(d.c_str(), &st), 0) << d;
    EXPECT_EQ(st.st_mode & 077, 0u) << d;
  }
  std::ofstream(undo_file(1)) << "a";
  std::ofstream(undo_file(2)) << "b";
  clear_undo_directory();
  EXPECT_TRUE(fs::is_empty(undo_directory()));
  // Relative XDG values are ignored as the base directory rules say.
  environment.set("XDG_CONFIG_HOME", "relative/path");
  EXPECT_EQ(GetRoamingUserAppDataPath(), std::string(std::getenv("HOME")) + "/.config");
}

TEST(FolderNames, FolderOfAndWithSlash) {
  const std::vector<std::pair<std::string, std::string>> folders = {
      {"a/b.txt", "a"}, {"/data/run/a.txt", "/data/run"}, {"/a.txt", "/"}, {"a.txt", "."}, {"a/b/", "a/b"}};
  for (const auto& [path, folder] : folders) EXPECT_EQ(folder_of(path), folder) << path;
  EXPECT_EQ(with_slash("/data"), "/data/");
  EXPECT_EQ(with_slash("/data/"), "/data/");
  EXPECT_EQ(with_slash(""), "/");
  EXPECT_EQ(with_slash(folder_of("/usr/bin/engine")), "/usr/bin/");
}

TEST_F(FilesTest, CreateFolderMakesOneLevelOnly) {
  EXPECT_TRUE(create_folder(path("a")));
  EXPECT_TRUE(create_folder(path("a")));
  EXPECT_FALSE(create_folder(path("b/c")));
  EXPECT_FALSE(fs::exists(path("b")));
}

TEST_F(FilesTest, ArchiveFileBuildsTheDatedTree) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  const std::string expected = dir_ + "/" + std::to_string(t.tm_year + 1900) + "/" + std::to_string(t.tm_mon + 1) +
                               "/" + std::to_string(t.tm_mday) + "/scan.txt";
  EXPECT_EQ(archive_file(dir_, "scan.txt"), expected);
  EXPECT_TRUE(fs::is_directory(fs::path(expected).parent_path()));
  // A base that does not exist gives nothing and creates nothing.
  EXPECT_EQ(archive_file(path("missing"), "scan.txt"), "");
  EXPECT_FALSE(fs::exists(path("missing")));
}

// ---- temporary names ----

TEST_F(FilesTest, TemporaryNamesHaveThreeNumbersAndAreCreatedExclusively) {
  const std::string name = temporary_name(dir_, ".tmp");
  ASSERT_EQ(name.rfind(dir_ + "/", 0), 0u);
  const std::string stem = name.substr(dir_.size() + 1);
  int a = -1, b = -1, c = -1;
  char ext[8] = {};
  ASSERT_EQ(std::sscanf(stem.c_str(), "%d_%d_%d%7s", &a, &b, &c, ext), 4) << stem;
  for (int v : {a, b, c}) EXPECT_TRUE(v >= 0 && v <= 999999);
  EXPECT_STREQ(ext, ".tmp");
  EXPECT_EQ(temporary_name("", ".png").front(), '/');
  EXPECT_EQ(temporary_name(dir_ + "/", ".tmp").rfind(dir_ + "/", 0), 0u);
  EXPECT_EQ(temporary_name(dir_ + "/", ".tmp").find("//"), std::string::npos);

  // Each call creates a new empty file; none is handed out twice.
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    const std::string t = i % 2 ? temporary_filename(dir_) : temporary_png_filename(dir_);
    ASSERT_FALSE(t.empty());
    EXPECT_TRUE(names.insert(t).second);
    EXPECT_EQ(fs::file_size(t), 0u);
  }
  EXPECT_EQ(entries().size(), 200u);
  EXPECT_EQ(temporary_filename(path("missing")), "");

  const std::string t = tempfile();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(fs::path(t).filename().string().rfind("vxr", 0), 0u);
  EXPECT_TRUE(fs::exists(t));
  fs::remove(t);
}

// ---- file tests and copies ----

TEST_F(FilesTest, ExistenceAndSize) {
  write("a.txt", "12345");
  fs::create_directory(path("sub"));
  EXPECT_TRUE(SafeFileExists(path("a.txt")));
  EXPECT_TRUE(SafeFileExists(path("sub")));
  EXPECT_TRUE(SafeFileExists(path("*.TXT")));
  EXPECT_FALSE(SafeFileExists(path("*.dat")));
  EXPECT_FALSE(SafeFileExists(path("b.txt")));
  EXPECT_TRUE(exist(path("a.txt")));
  EXPECT_FALSE(exist(path("sub")));
  EXPECT_FALSE(exist(path("b.txt")));
  EXPECT_EQ(file_size_in_byte(path("a.txt")), 5);
  EXPECT_THROW(file_size_in_byte(path("b.txt")), std::system_error);

  // A link counts as what it leads to; a dangling one, a missing name and
  // the empty name are neither file nor folder.
  fs::create_symlink(path("a.txt"), path("to_file"));
  fs::create_directory_symlink(path("sub"), path("to_sub"));
  fs::create_symlink(path("gone"), path("dangling"));
  const struct {
    std::string name;
    bool file, folder;
  } cases[] = {{path("a.txt"), true, false},  {path("sub"), false, true},   {path("to_file"), true, false},
               {path("to_sub"), false, true}, {path("dangling"), false, false}, {path("b.txt"), false, false},
               {"", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(is_file(c.name), c.file) << c.name;
    EXPECT_EQ(is_folder(c.name), c.folder) << c.name;
  }
}

TEST_F(FilesTest, SafeFileCopyNeverReplacesAnExistingDestination) {
  write("src", "new content");
  fs::create_directory(path("out"));
  ASSERT_TRUE(safe_filecopy(path("src"), path("out/dst")));
  EXPECT_EQ(read("out/dst"), "new content");
  EXPECT_EQ(fs::directory_iterator(path("out")) == fs::directory_iterator(), false);
  EXPECT_EQ(std::distance(fs::directory_iterator(path("out")), fs::directory_iterator()), 1);

  write("src", "newer content");
  EXPECT_FALSE(safe_filecopy(path("src"), path("out/dst")));
  EXPECT_EQ(read("out/dst"), "new content");
  // The temporary copy stays beside the destination.
  std::vector<std::string> tmp;
  get_filenames(path("out"), "*.tmp", tmp);
  ASSERT_EQ(tmp.size(), 1u);
  EXPECT_EQ(read("out/" + tmp[0]), "newer content");

  EXPECT_FALSE(safe_filecopy(path("missing"), path("out/other")));
  EXPECT_FALSE(fs::exists(path("out/other")));
}

// The shared buffered copy: both names of its temporary file, the two kinds
// of permissions, holes kept, and a FIFO refused at once instead of waited on.
TEST_F(FilesTest, BufferedCopyNamesItsTemporaryAndRefusesNonFiles) {
  write("src", "content");
  ::chmod(path("src").c_str(), 0640);
  write("old", "old");
  ::chmod(path("old").c_str(), 0600);

  const std::string numbered = copy_to_temporary_file(path("src"), path("old"), {});
  ASSERT_FALSE(numbered.empty());
  EXPECT_EQ(fs::path(numbered).parent_path(), fs::path(dir_));
  EXPECT_EQ(fs::path(numbered).extension(), ".tmp");
  EXPECT_EQ(fs::status(numbered).permissions() & fs::perms::all, fs::perms(0640));

  const std::string hidden = copy_to_temporary_file(
      path("src"), path("old"), {temporary_copy_name::hidden_beside_target, copy_permissions::of_replaced_target});
  EXPECT_TRUE(std::regex_match(fs::path(hidden).filename().string(), std::regex(R"(\.old\.[0-9]+\.tmp)"))) << hidden;
  EXPECT_EQ(fs::status(hidden).permissions() & fs::perms::all, fs::perms(0600));
  std::ifstream copied(hidden, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "content");

  // A sparse file: 8 MiB of hole around one byte stays that size and those bytes.
  {
    std::ofstream sparse(path("sparse"), std::ios::binary);
    sparse.seekp(4 << 20);
    sparse.put('x');
    sparse.seekp((8 << 20) - 1);
    sparse.put('\0');
  }
  const std::string sparse_copy = copy_to_temporary_file(path("sparse"), path("sparse_out"), {});
  ASSERT_FALSE(sparse_copy.empty());
  EXPECT_EQ(fs::file_size(sparse_copy), std::uintmax_t{8} << 20);
  std::ifstream in(sparse_copy, std::ios::binary);
  in.seekg(4 << 20);
  EXPECT_EQ(in.get(), 'x');

  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  std::string error;
  EXPECT_TRUE(copy_to_temporary_file(path("fifo"), path("out_fifo"), {}, &error).empty());
  EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
  EXPECT_FALSE(safe_filecopy(path("fifo"), path("out_fifo")));
  EXPECT_TRUE(copy_to_temporary_file(path("missing"), path("x"), {}, &error).empty());
  EXPECT_NE(error.find("Could not open"), std::string::npos) << error;
  // Nothing left behind by the refusals: the three copies and the inputs only.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 7);
}

// A copy may keep the source's times and refuse a link instead of
// following it; the rename that never replaces moves a link as itself.
TEST_F(FilesTest, BufferedCopyKeepsTimesRefusesLinksAndRenamesWithoutReplacing) {
  write("measured", "spectrum");
  const timespec times[2] = {{1500000000, 0}, {1600000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("measured").c_str(), times, 0), 0);
  copy_options keep;
  keep.keep_times = true;
  keep.refuse_links = true;
  const std::string copy = copy_to_temporary_file(path("measured"), path("copy"), keep);
  ASSERT_FALSE(copy.empty());
  struct stat st{};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);

  fs::create_symlink(path("measured"), path("link"));
  std::string error;
  EXPECT_TRUE(copy_to_temporary_file(path("link"), path("copy2"), keep, &error).empty());
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_FALSE(copy_to_temporary_file(path("link"), path("copy3"), {}).empty());  // followed when allowed

  EXPECT_EQ(rename_unless_taken(path("link"), path("measured")), EEXIST);
  EXPECT_EQ(read("measured"), "spectrum");
  EXPECT_EQ(rename_unless_taken(path("link"), path("moved_link")), 0);
  EXPECT_TRUE(fs::is_symlink(path("moved_link")));
  EXPECT_EQ(fs::read_symlink(path("moved_link")), fs::path(path("measured")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(path("link"))));
}

TEST_F(FilesTest, SafeFileCopyUsingWildcardTakesTheNthMatchingFile) {
  fs::create_directory(path("in"));
  fs::create_directory(path("out"));
  write("in/b.dat", "B");
  write("in/a.dat", "A");
  write("in/c.txt", "C");
  fs::create_directory(path("in/z.dat"));
  write("out/b.dat", "old");
  EXPECT_TRUE(safe_filecopy_using_wildcard(path("in"), path("out/"), "*.dat", 2));
  EXPECT_EQ(read("out/b.dat"), "B");
  EXPECT_FALSE(safe_filecopy_using_wildcard(path("in"), path("out"), "*.dat", 3));
  EXPECT_FALSE(safe_filecopy_using_wildcard(path("in"), path("out"), "*.dat", 0));
  EXPECT_TRUE(safe_filecopy_using_wildcard(path("in/"), path("out"), "*.dat", 1));
  EXPECT_EQ(read("out/a.dat"), "A");
  EXPECT_EQ(std::distance(fs::directory_iterator(path("out")), fs::directory_iterator()), 2);
}

// ---- listings ----

TEST_F(FilesTest, ListingsSkipFoldersAndCountOnlyFiles) {
  fs::create_directory(path("a.std"));  // a folder that matches comes first
  write("b.std", "");
  write("C.STD", "");
  write(".hidden.std", "");
  write("d.txt", "");
  fs::create_directory(path("sub"));
  fs::create_directory(path(".git"));

  int count = -1;
  EXPECT_EQ(get_first_File_in_folder(dir_, "*.std", count), ".hidden.std");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(get_first_File_in_folder(dir_, "b*", count), "b.std");
  EXPECT_EQ(get_first_File_in_folder(dir_, "*.xyz", count), "");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(no_Files_in_folder(dir_ + "/", "*.*"), 4);
  EXPECT_EQ(no_Files_in_folder(path("missing"), "*"), 0);

  std::vector<std::string> list = {"stale"};
  get_filenames(dir_, "*.std", list);
  EXPECT_EQ(list, (std::vector<std::string>{".hidden.std", "C.STD", "b.std"}));
  get_filenames(path("missing"), "*", list);
  EXPECT_TRUE(list.empty());

  EXPECT_EQ(number_of_files("std", dir_, list), 3);
  EXPECT_EQ(number_of_subfolders(dir_, list), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"a.std", "sub"}));
}

TEST_F(FilesTest, DeletingFilesLeavesFoldersAndYoungFiles) {
  write("a.tmp", "");
  write("b.tmp", "");
  write("keep.txt", "");
  fs::create_directory(path("dir.tmp"));
  EXPECT_TRUE(delete_all_Files_in_folder(dir_, "*.tmp"));
  EXPECT_EQ(entries(), (std::set<std::string>{"keep.txt", "dir.tmp"}));
  EXPECT_FALSE(delete_all_Files_in_folder(path("missing"), "*"));

  write("old.log", "");
  write("new.log", "");
  const auto two_hours_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(path("old.log"), two_hours_ago);
  delete_all_overaged_Files_in_folder(dir_, "*.log", 0, 1, 0, 0);
  EXPECT_FALSE(fs::exists(path("old.log")));
  EXPECT_TRUE(fs::exists(path("new.log")));
  // With all ages 0 every file written before now goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  delete_all_overaged_Files_in_folder(dir_, "*", 0, 0, 0, 0);
  EXPECT_EQ(entries(), (std::set<std::string>{"dir.tmp"}));
}

// ---- atomic save and object files ----

TEST_F(FilesTest, AtomicSaveReplacesAndKeepsPermissions) {
  write("cfg", "old");
  fs::permissions(path("cfg"), fs::perms::owner_read | fs::perms::owner_write);
  std::string error;
  ASSERT_TRUE(save_file_atomically(path("cfg"), std::string_view("new"), &error)) << error;
  EXPECT_EQ(read("cfg"), "new");
  EXPECT_EQ(fs::status(path("cfg")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(save_file_atomically_with_mode(path("secret"), "x", 1, 0600, &error));
  EXPECT_EQ(fs::status(path("secret")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(entries(), (std::set<std::string>{"cfg", "secret"}));
}

// A saved file, a new one as well as one that replaces another, arrives in
// its folder complete by a rename: a folder watcher that waits for files
// written and closed or moved in (the usual pair) sees it under its name.
TEST_F(FilesTest, AtomicSaveGivesEveryNameByARename) {
  write("old.txt", "old");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  std::string error;
  ASSERT_TRUE(save_file_atomically(path("new.txt"), std::string_view("new"), &error)) << error;
  ASSERT_TRUE(save_file_atomically(path("old.txt"), std::string_view("newer"), &error)) << error;
  std::set<std::string> arrived;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (event->len > 0) arrived.insert(event->name);
      p += sizeof(inotify_event) + event->len;
    }
  ::close(watch);
  EXPECT_TRUE(arrived.contains("new.txt"));
  EXPECT_TRUE(arrived.contains("old.txt"));
  EXPECT_EQ(read("new.txt"), "new");
  EXPECT_EQ(read("old.txt"), "newer");
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFileAndIsReported) {
  write("cfg", "old content");
  // A real write failure: the file size limit stops the write part-way
  // (EFBIG), as a full disk would.
  struct rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(5000, 'x');
  std::string error;
  const bool ok = save_file_atomically(path("cfg"), std::string_view(big), &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find(path("cfg")), std::string::npos) << error;
  EXPECT_EQ(read("cfg"), "old content");
  EXPECT_EQ(entries(), (std::set<std::string>{"cfg"}));  // no temporary file left

  // A target that cannot be replaced (a folder of that name).
  fs::create_directory(path("dir"));
  write("dir/inside", "");
  EXPECT_FALSE(save_file_atomically(path("dir"), std::string_view("x"), &error));
  EXPECT_TRUE(fs::is_directory(path("dir")));
  EXPECT_EQ(entries(), (std::set<std::string>{"cfg", "dir"}));

  // A folder that cannot be written (only meaningful without root rights).
  if (::geteuid() != 0) {
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(save_file_atomically(path("cfg"), std::string_view("new"), &error));
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(read("cfg"), "old content");
  }
}

TEST_F(FilesTest, AtomicSaveThroughANamedWriterLeavesNoHalfFileAndNoTemporary) {
  write("plot.pdf", "old content");
  fs::permissions(path("plot.pdf"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string error;
  std::string seen;
  // A writer that fails half-way (as a printer on a full disk) or throws:
  // the old file stays whole, the temporary file goes, the reason is told.
  const auto half = [&](const std::string& temporary, std::string* why) {
    seen = temporary;
    std::ofstream(temporary, std::ios::binary) << "new co";
    *why = "The printer stopped";
    return false;
  };
  EXPECT_FALSE(save_file_atomically_through(path("plot.pdf"), half, &error));
  EXPECT_EQ(error, "The printer stopped");
  EXPECT_EQ(fs::path(seen).parent_path(), fs::path(dir_));  // beside the target
  EXPECT_EQ(read("plot.pdf"), "old content");
  EXPECT_EQ(entries(), (std::set<std::string>{"plot.pdf"}));
  EXPECT_FALSE(save_file_atomically_through(
      path("plot.pdf"),
      [](const std::string& temporary, std::string*) -> bool {
        std::ofstream(temporary, std::ios::binary) << "partial";
        throw std::runtime_error("out of paper");
      },
      &error));
  EXPECT_EQ(error, "out of paper");
  EXPECT_EQ(read("plot.pdf"), "old content");
  EXPECT_EQ(entries(), (std::set<std::string>{"plot.pdf"}));

  // A writer that puts a link where its file should be is refused: only a
  // plain file takes the target's name.
  write("elsewhere", "not mine");
  EXPECT_FALSE(save_file_atomically_through(
      path("plot.pdf"),
      [&](const std::string& temporary, std::string*) {
        fs::remove(temporary);
        fs::create_symlink(path("elsewhere"), temporary);
        return true;
      },
      &error));
  EXPECT_EQ(read("plot.pdf"), "old content");
  EXPECT_EQ(entries(), (std::set<std::string>{"elsewhere", "plot.pdf"}));
  fs::remove(path("elsewhere"));

  // A writer that writes by name, also one that makes the file anew: the
  // whole content replaces the target, which keeps its permissions.
  ASSERT_TRUE(save_file_atomically_through(
      path("plot.pdf"),
      [](const std::string& temporary, std::string*) {
        fs::remove(temporary);
        std::ofstream(temporary, std::ios::binary) << "new content";
        return true;
      },
      &error))
      << error;
  EXPECT_EQ(read("plot.pdf"), "new content");
  EXPECT_EQ(fs::status(path("plot.pdf")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(), (std::set<std::string>{"plot.pdf"}));

  // A target that cannot be replaced: the written temporary file goes too.
  fs::create_directory(path("dir"));
  write("dir/inside", "");
  EXPECT_FALSE(save_file_atomically_through(
      path("dir"),
      [](const std::string& temporary, std::string*) {
        std::ofstream(temporary, std::ios::binary) << "x";
        return true;
      },
      &error));
  EXPECT_NE(error.find(path("dir")), std::string::npos) << error;
  EXPECT_EQ(entries(), (std::set<std::string>{"dir", "plot.pdf"}));
}

// The save that never replaces: whatever bears the name, also an entry that
// appears while the new content is being written, stays exactly as it was;
// the new content goes, and so does its temporary file.
TEST_F(FilesTest, SaveThatNeverReplacesKeepsEveryEntryThatBearsTheName) {
  std::string error;
  ASSERT_EQ(save_new_file_atomically(path("r.res"), std::string_view("first")), new_file_outcome::saved);
  EXPECT_EQ(read("r.res"), "first");

  write("kept", "not mine");
  fs::create_symlink(path("kept"), path("link.res"));
  fs::create_symlink(path("nowhere"), path("dangling.res"));
  fs::create_directory(path("dir.res"));
  for (const char* name : {"r.res", "link.res", "dangling.res", "dir.res"}) {
    SCOPED_TRACE(name);
    error.clear();
    EXPECT_EQ(save_new_file_atomically(path(name), std::string_view("second"), &error), new_file_outcome::name_taken);
    EXPECT_EQ(error, "The file " + path(name) + " exists already.");
    error.clear();
    EXPECT_EQ(save_new_file_atomically_through(
                  path(name),
                  [](const std::string& temporary, std::string*) {
                    std::ofstream(temporary, std::ios::binary) << "second";
                    return true;
                  },
                  &error),
              new_file_outcome::name_taken);
    EXPECT_EQ(error, "The file " + path(name) + " exists already.");
  }
  EXPECT_EQ(read("r.res"), "first");
  EXPECT_EQ(read("kept"), "not mine");
  EXPECT_EQ(fs::read_symlink(path("dangling.res")), fs::path(path("nowhere")));
  EXPECT_TRUE(fs::is_empty(path("dir.res")));
  EXPECT_EQ(entries(), (std::set<std::string>{"dangling.res", "dir.res", "kept", "link.res", "r.res"}));

  // A file that appears while the new content is being written, after any
  // look at the name, is kept too.
  EXPECT_EQ(save_new_file_atomically_through(
                path("late.res"),
                [&](const std::string& temporary, std::string*) {
                  std::ofstream(temporary, std::ios::binary) << "downloaded";
                  write("late.res", "came first");
                  return true;
                },
                &error),
            new_file_outcome::name_taken);
  EXPECT_EQ(read("late.res"), "came first");
  EXPECT_EQ(entries().count("late.res"), 1u);
  EXPECT_EQ(entries().size(), 6u);

  // The failing steps are told apart and leave nothing behind.
  EXPECT_EQ(save_new_file_atomically(path("no_folder/r.res"), std::string_view("x"), &error),
            new_file_outcome::no_temporary);
  EXPECT_EQ(save_new_file_atomically_through(
                path("w.res"),
                [](const std::string& temporary, std::string* why) {
                  std::ofstream(temporary, std::ios::binary) << "half";
                  *why = "The server went away";
                  return false;
                },
                &error),
            new_file_outcome::not_written);
  EXPECT_EQ(error, "The server went away");
  EXPECT_EQ(entries().size(), 6u);
}

// A target of the longest legal name: the temporary file beside it gets a
// shortened name, so the save and the copy work; the short form of a long
// name is within the limit, the same for the same name, cut between whole
// UTF-8 characters, and other for another name.
TEST_F(FilesTest, TemporaryFilesOfTheLongestNamesStayWithinTheLimit) {
  const std::size_t limit = longest_file_name(dir_);
  const std::string longest = std::string(limit - 4, 'x') + ".txt";
  std::string error;
  ASSERT_TRUE(save_file_atomically(path(longest), std::string_view("result"), &error)) << error;
  copy_options copy;
  copy.naming = temporary_copy_name::hidden_beside_target;
  const std::string copy_target = path(std::string(limit - 4, 'y') + ".txt");
  const std::string temporary = copy_to_temporary_file(path(longest), copy_target, copy, &error);
  ASSERT_FALSE(temporary.empty()) << error;
  ASSERT_TRUE(rename_into_place(temporary, copy_target, &error)) << error;
  EXPECT_EQ(entries(), (std::set<std::string>{longest, copy_target.substr(dir_.size() + 1)}));

  EXPECT_EQ(name_within("short", ".filing", 255), "short.filing");
  const std::string greek = std::string(200, 'a') + "\xCE\xB1\xCE\xB2\xCE\xB3" + std::string(100, 'b');
  const std::string a = name_within(greek, ".filing", 210), b = name_within(greek, ".filing", 210);
  EXPECT_EQ(a, b);
  EXPECT_LE(a.size(), 210u);
  EXPECT_TRUE(a.ends_with(".filing"));
  const std::size_t mark = a.rfind('~');
  ASSERT_NE(mark, std::string::npos);
  EXPECT_NE(static_cast<unsigned char>(a[mark - 1]) & 0xC0, 0xC0u);  // no character cut after its first byte
  EXPECT_NE(name_within(greek + "c", ".filing", 210), a);
}

TEST_F(FilesTest, RenameIntoPlaceReplacesOrRemovesTheTemporary) {
  write("cfg", "old");
  write(".cfg.1.tmp", "new");
  std::string error;
  ASSERT_TRUE(rename_into_place(path(".cfg.1.tmp"), path("cfg"), &error)) << error;
  EXPECT_EQ(read("cfg"), "new");
  fs::create_directory(path("dir"));
  write("dir/inside", "");
  write(".dir.1.tmp", "x");
  EXPECT_FALSE(rename_into_place(path(".dir.1.tmp"), path("dir"), &error));
  EXPECT_NE(error.find(path("dir")), std::string::npos) << error;
  EXPECT_EQ(entries(), (std::set<std::string>{"cfg", "dir"}));
}

TEST_F(FilesTest, ObjectFilesCarryTheGenerationAndLoadAllOrNothing) {
  std::string error;
  ASSERT_TRUE(save_object_file(
      path("o.vx98"), [](object_stream& s) { s.write_i32(42); }, &error))
      << error;
  const auto bytes = read_file_bytes(path("o.vx98")).value();
  ASSERT_EQ(bytes.size(), 8u);
  EXPECT_EQ(bytes[0], 0x3E);  // the Single 4.98001 in file order
  EXPECT_EQ(bytes[3], 0x40);

  int value = 0;
  file_object_version = 0;
  ASSERT_TRUE(load_object_file(path("o.vx98"), [&](object_stream& s) { value = s.read_i32(); }, &error));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(file_object_version, program_object_version);

  // A writer that fails leaves the old file.
  EXPECT_FALSE(save_object_file(
      path("o.vx98"), [](object_stream&) { throw std::runtime_error("broken"); }, &error));
  EXPECT_EQ(read_file_bytes(path("o.vx98")).value(), bytes);

  // A short file fails both attempts; the reader was called twice.
  int calls = 0;
  EXPECT_FALSE(load_object_file(path("o.vx98"), [&](object_stream& s) { ++calls; s.read_f64(); }, &error));
  EXPECT_EQ(calls, 2);

  // A newer file is refused before the reader runs.
  {
    generation_override newer(5.5f);
    ASSERT_TRUE(save_object_file(path("new.vx98"), [](object_stream&) {}, &error));
  }
  calls = 0;
  EXPECT_FALSE(load_object_file(path("new.vx98"), [&](object_stream&) { ++calls; }, &error));
  EXPECT_EQ(error, newer_file_message);
  EXPECT_EQ(calls, 0);

  EXPECT_FALSE(load_object_file(path("missing"), [](object_stream&) {}, &error));
}

// ---- timing ----

TEST(TickCount, WrapOfTheThirtyTwoBitCountIsBridged) {
  advance_tick_count(4294967000u);
  const std::uint64_t before = total_system_ticks;
  EXPECT_EQ(advance_tick_count(100u), before + 396u);
  EXPECT_EQ(last_gettickcount_value, 100u);
  EXPECT_EQ(advance_tick_count(100u), before + 396u);
  // The real counter never goes back.
  const std::uint64_t a = my_gettickcount();
  EXPECT_GE(my_gettickcount(), a);
}

TEST(LocalTimeText, FormatsTheLocalTimeByAnyFormatLength) {
  auto year_now = [] {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&now, &t);
    return std::to_string(t.tm_year + 1900);
  };
  const std::string before = year_now(), year = local_time_text("%Y"), after = year_now();
  EXPECT_TRUE(year == before || year == after) << year;
  const std::regex date_time(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"), clock(R"(\d{2}:\d{2}:\d{2})");
  EXPECT_TRUE(std::regex_match(local_time_text("%Y-%m-%d %H:%M:%S"), date_time));
  EXPECT_TRUE(std::regex_match(clock_time_text(), clock));
  // Longer than any fixed buffer: complete; nothing to format: empty.
  std::string long_format;
  for (int i = 0; i < 100; ++i) long_format += "%Y.";
  const std::string long_text = local_time_text(long_format);
  ASSERT_EQ(long_text.size(), 500u);
  EXPECT_EQ(long_text.substr(495), local_time_text("%Y") + ".");
  EXPECT_EQ(local_time_text(""), "");
  EXPECT_EQ(local_time_text("plain"), "plain");
}

TEST(LocalDayCounts, DaysSince30December1899OfTheLocalWallClock) {
  // Serial day numbers of the spreadsheet convention (day 1 is 31 December
  // 1899 here, so 25569 is 1 January 1970 and 45000 is 15 March 2023); the
  // wall-clock fields of the time point, in the local zone, must be these
  // whatever the zone and its daylight saving time.
  struct row {
    double days;
    int year, month, day, hour, minute;
  };
  const row rows[] = {
      {25569.0, 1970, 1, 1, 0, 0},
      {45000.5, 2023, 3, 15, 12, 0},
      {45000.28125, 2023, 3, 15, 6, 45},
      {45123.75, 2023, 7, 16, 18, 0},  // summer time where there is one
      {1.0, 1899, 12, 31, 0, 0},
  };
  for (const row& r : rows) {
    const auto point = time_point_from_local_days(r.days);
    ASSERT_TRUE(point) << r.days;
    const std::time_t t = std::chrono::system_clock::to_time_t(*point);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_year + 1900, r.year) << r.days;
    EXPECT_EQ(tm.tm_mon + 1, r.month) << r.days;
    EXPECT_EQ(tm.tm_mday, r.day) << r.days;
    EXPECT_EQ(tm.tm_hour, r.hour) << r.days;
    EXPECT_EQ(tm.tm_min, r.minute) << r.days;
  }
  for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e9, -1e9})
    EXPECT_FALSE(time_point_from_local_days(bad)) << bad;
  // The present time goes there and back within the second it was taken in.
  const auto before = std::chrono::system_clock::now();
  const auto now = time_point_from_local_days(local_time_as_days());
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(now);
  EXPECT_GE(*now, std::chrono::floor<std::chrono::seconds>(before) - std::chrono::seconds(1));
  EXPECT_LE(*now, after);
}

TEST(DelayWait, PumpsEventsAndEndsAtTermination) {
  // Zero returns at once without pumping.
  int pumped = 0;
  set_event_pump([&](std::uint32_t) {
    ++pumped;
    return true;
  });
  Delay(0);
  EXPECT_EQ(pumped, 0);
  // With a pump the wait keeps calling it; the pump's false ends the wait.
  set_event_pump([&](std::uint32_t max_wait) {
    EXPECT_LE(max_wait, 10000u);
    return ++pumped < 3;
  });
  Delay(10000);
  EXPECT_EQ(pumped, 3);
  set_event_pump({});

  // Headless: termination from another thread ends a long wait.
  std::thread terminator([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    set_application_terminating(true);
  });
  const auto start = std::chrono::steady_clock::now();
  Delay(60000);
  terminator.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(application_terminating());
  set_application_terminating(false);

  time_marker = static_cast<std::int64_t>(my_gettickcount()) - 1000;
  EXPECT_GE(ms_since_last_time_marker(), 1000);
  Delay_since_last_time_marker(500);  // already passed: no wait
}

// The working set follows memory the process touches, also when asked
// again and again, and in a forked child it is the child's own.
TEST(Processes, MemoryUsageFollowsTouchedMemory) {
  constexpr std::size_t size = 64u << 20;
  auto touch_and_measure = [&] {
    const std::uint64_t before = currentmemoryusage();
    std::vector<char> block(size);
    for (std::size_t k = 0; k < size; k += 4096) block[k] = 1;
    const std::uint64_t during = currentmemoryusage();
    return during > before && during - before >= size * 3 / 4;
  };
  EXPECT_TRUE(touch_and_measure());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(touch_and_measure() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child read its parent's working set";
}

TEST(Processes, MemoryAndProcessCount) {
  EXPECT_GT(currentmemoryusage(), 0u);
  const std::string text = memory_info();
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  std::string self = fs::path(std::string(buf, static_cast<std::size_t>(n))).filename().string();
  EXPECT_GE(process_count(self), 1);
  for (auto& c : self) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_GE(process_count(self), 1);
  EXPECT_EQ(process_count("no-such-program-here"), 0);
}

}  // namespace

// ---- file list ----
#include "core/file_list.h"
#include "core/secret_store.h"
#include "core/user_interaction.h"

namespace {

// Records the message boxes of the code under test.
struct recorded_messages {
  recorded_messages() {
    service = &install_headless(&previous);
  }
  ~recorded_messages() { set_user_interaction_service(std::move(previous)); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& q : service->log()) out.push_back(q.text);
    return out;
  }
  headless_interaction* service;
  std::unique_ptr<user_interaction> previous;
};

TEST_F(FilesTest, FileListFindsMainFilesAndTheirCompanions) {
  write("a.b", "");
  write("a.oc", "");
  write("c.b", "");
  write("d.B", "");   // main extension differs in case: not taken
  write("e.b", "");
  write("e.OC", "");  // companion differing in case: found
  fs::create_directory(path("f.b"));
  TFileList list;
  list.Set_extension("b", 0);
  list.Set_extension("oc", 1);
  EXPECT_EQ(list.typ_of_index(1), ".oc");
  EXPECT_EQ(list.index_of_typ("oc"), 1);
  EXPECT_EQ(list.index_of_typ("OC"), -1);
  ASSERT_TRUE(list.ReadFiles(dir_));
  ASSERT_EQ(list.Count(), 3);
  std::string name;
  EXPECT_TRUE(list.Item(0, "b", name));
  EXPECT_EQ(name, path("a.b"));
  EXPECT_TRUE(list.Item(0, 1, name));
  EXPECT_EQ(name, path("a.oc"));
  EXPECT_FALSE(list.Item(1, "oc", name));
  EXPECT_EQ(name, "---");
  EXPECT_TRUE(list.Item(2, "oc", name));
  EXPECT_EQ(name, path("e.OC"));
  EXPECT_TRUE(list.Included("A.OC"));
  EXPECT_FALSE(list.Included("a.x"));
  EXPECT_EQ(list.IndexOf("A"), 0);
  EXPECT_EQ(list.IndexOf("c"), 1);
  EXPECT_EQ(list.IndexOf("d"), -1);
  // A second reading appends; Clear empties.
  ASSERT_TRUE(list.ReadFiles(dir_ + "/"));
  EXPECT_EQ(list.Count(), 6);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(FilesTest, FileListReportsWrongArguments) {
  recorded_messages messages;
  write("a.b", "");
  TFileList list;
  list.Set_extension("b", 0);
  ASSERT_TRUE(list.ReadFiles(dir_));
  std::string name = "unchanged";
  EXPECT_FALSE(list.Item(0, 3, name));
  EXPECT_FALSE(list.Item(5, 0, name));
  EXPECT_FALSE(list.Item(0, "xyz", name));
  EXPECT_EQ(name, "unchanged");
  list.Clear_Extensions();
  EXPECT_EQ(list.extension_count(), 1);
  list.close();
  EXPECT_EQ(list.Count(), -1);
  EXPECT_FALSE(list.ReadFiles(dir_));
  EXPECT_EQ(messages.texts(),
            (std::vector<std::string>{"3 is no legal typ index! [FileList]", "5 out of bounds! [FileList]",
                                      "xyz not defined! [FileList]", "List does not exist! [FileList]"}));
}

// ---- secret store ----

TEST_F(FilesTest, SecretsAreKeptInAPrivateFile) {
  secret_store store(path("profile/secrets"));
  std::string error;
  EXPECT_FALSE(store.load("db", &error).has_value());
  EXPECT_TRUE(error.empty());
  const std::string odd = "Server=x;Pwd=a\tb\\n\nc\r";
  ASSERT_TRUE(store.store("db", odd, &error)) << error;
  ASSERT_TRUE(store.store("mail\tline", "pw2", &error)) << error;
  EXPECT_EQ(fs::status(path("profile/secrets")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(path("profile")).permissions(), fs::perms::owner_all);
  EXPECT_EQ(store.load("db").value(), odd);
  EXPECT_EQ(secret_store(path("profile/secrets")).load("mail\tline").value(), "pw2");
  ASSERT_TRUE(store.store("db", "new", &error));
  EXPECT_EQ(store.load("db").value(), "new");
  EXPECT_TRUE(store.remove("db", &error));
  EXPECT_FALSE(store.load("db").has_value());
  EXPECT_EQ(store.load("mail\tline").value(), "pw2");
  EXPECT_TRUE(store.remove("never stored", &error));
  EXPECT_FALSE(store.store("", "x", &error));
}

TEST_F(FilesTest, SecretFileReadableByOthersIsRefused) {
  secret_store store(path("secrets"));
  ASSERT_TRUE(store.store("db", "pw"));
  const std::string before = read("secrets");
  for (const auto extra : {fs::perms::group_read, fs::perms::others_read}) {
    fs::permissions(path("secrets"), fs::perms::owner_read | fs::perms::owner_write | extra);
    std::string error;
    EXPECT_FALSE(store.load("db", &error).has_value());
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    // Nothing is written through a refused file either.
    EXPECT_FALSE(store.store("other", "x", &error));
    EXPECT_FALSE(store.remove("db", &error));
    EXPECT_EQ(read("secrets"), before);
  }
  fs::permissions(path("secrets"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(store.load("db").value(), "pw");

  // A symbolic link in place of the file is not followed.
  fs::create_symlink(path("secrets"), path("link"));
  std::string error;
  EXPECT_FALSE(secret_store(path("link")).load("db", &error).has_value());
  EXPECT_FALSE(error.empty());
  // A damaged file is refused and kept.
  write("damaged", "no tab here\n");
  fs::permissions(path("damaged"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(secret_store(path("damaged")).store("x", "y", &error));
  EXPECT_EQ(read("damaged"), "no tab here\n");
}

TEST_F(FilesTest, SecretFileBeyondItsLimitIsRefusedAndKept) {
  // A valid line padded far beyond any real secret file: refused before it is
  // read, and no store or removal rewrites it.
  const std::string huge = "db\t" + std::string(std::size_t{2} << 20, 'x') + "\n";
  write("secrets", huge);
  fs::permissions(path("secrets"), fs::perms::owner_read | fs::perms::owner_write);
  secret_store store(path("secrets"));
  std::string error;
  EXPECT_FALSE(store.load("db", &error).has_value());
  EXPECT_NE(error.find("at most 1 MB"), std::string::npos) << error;
  EXPECT_FALSE(store.store("other", "x", &error));
  EXPECT_FALSE(store.remove("db", &error));
  EXPECT_EQ(fs::file_size(path("secrets")), huge.size());
}

}  // namespace

TEST(FileReading, FolderAndMissingFileGiveAnErrorNotAnException) {
  std::string error;
  EXPECT_FALSE(read_file_bytes("/tmp", &error).has_value());
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(read_file_text("/nonexistent/file.txt", &error).has_value());
  EXPECT_FALSE(error.empty());
}

// Files from other people may be of any size. A reader names its limit and a
// larger file is refused before anything is read: a sparse 2 GiB file costs
// no disk, and reading it whole would need 2 GiB of memory.
TEST_F(FilesTest, FilesBeyondTheirLimitAreRefusedBeforeAnythingIsRead) {
  const std::string huge = path("huge.vx2");
  { std::ofstream(huge, std::ios::binary).put('x'); }
  fs::resize_file(huge, std::uint64_t{2} << 30);
  const file_size_limit limit{std::uint64_t{64} << 20, "configuration"};
  EXPECT_TRUE(in_bounded_child([&] {
    std::string error;
    bool too_large = false;
    const bool refused = !read_file_bytes(huge, limit, &error, &too_large).has_value();
    return refused && too_large && error.find("2048 MB") != std::string::npos &&
           error.find("at most 64 MB") != std::string::npos && error.find("configuration") != std::string::npos;
  })) << "the 2 GiB file was not refused before it was read";
  EXPECT_NE(file_size_refusal(huge, limit).find("2048 MB"), std::string::npos);
  // Object files: refused before the reader sees a byte.
  EXPECT_TRUE(in_bounded_child([&] {
    std::string error;
    int reads = 0;
    const bool refused = !load_object_file(huge, [&](object_stream&) { ++reads; }, &error);
    return refused && reads == 0 && error.find("at most 64 MB") != std::string::npos;
  }));
  std::string error;

  // The edges: a file of exactly the limit is read, one byte more is not.
  const file_size_limit small{100, "measurement"};
  write("edge", std::string(100, 'a'));
  bool too_large = true;
  EXPECT_EQ(read_file_text(path("edge"), small, &error, &too_large).value_or(""), std::string(100, 'a'));
  EXPECT_FALSE(too_large);
  EXPECT_TRUE(file_size_refusal(path("edge"), small).empty());
  write("edge", std::string(101, 'a'));
  EXPECT_FALSE(read_file_text(path("edge"), small, &error, &too_large).has_value());
  EXPECT_TRUE(too_large);
  EXPECT_NE(error.find("measurement"), std::string::npos) << error;
  // A missing file is no size refusal: the read tells why.
  EXPECT_TRUE(file_size_refusal(path("none"), small).empty());
  EXPECT_FALSE(read_file_text(path("none"), small, &error, &too_large).has_value());
  EXPECT_FALSE(too_large);
}
