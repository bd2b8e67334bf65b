/*
 * Builds the user's configuration and data paths, lists and filters folder contents, and creates,
 * copies and deletes files by path. The listings, the wildcard test for existence and the bulk
 * deletions go through matching_entries, which reads the folder anew on each call. The user
 * folders are composed from an XDG base and the name of the running executable; composing a path
 * creates nothing, so create_user_folders has to run before files are put there. The only state
 * kept between calls here is the random engine for temporary names, guarded by its mutex. Failures
 * come back as false or an empty value, except that file_size_in_byte throws.
 */
#include "core/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <system_error>

#include "core/buffered_copy.h"
#include "core/closed_file.h"
#include "core/file_io.h"
#include "core/path_names.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

bool wildcard_matches(const std::string& wildcard, const std::string& name) {
  // "*.*" names every entry, also those without a period.
  if (wildcard == "*.*" || wildcard == "*") return true;
  // Case is ignored, so "*.spc" also takes "A.SPC". FNM_PERIOD is not given, so a leading period
  // needs no explicit match and "*.spc" takes ".x.spc" too.
  return ::fnmatch(wildcard.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

namespace {

// An unset and an empty HOME are treated alike: the account record of the effective user decides
// then. Empty when that has no folder either.
std::string home_directory() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// An XDG base directory: the variable when it holds an absolute path,
// otherwise HOME followed by the fallback.
std::string xdg_base(const char* variable, const char* fallback) {
  // A relative value is ignored as if the variable were unset, since it would make the folder
  // depend on the current directory.
  if (const char* v = std::getenv(variable); v && v[0] == '/') {
    // Trailing slashes go, but the last character stays: "/cfg//" gives "/cfg" and "/" remains
    // "/".
    std::string s = v;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  const std::string home = home_directory();
  if (home.empty()) return {};
  return with_slash(home) + fallback;
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

struct entry {
  std::string name;
  bool folder = false;
};

// The entries of a folder that match the wildcard, in name order; "." and
// ".." are included (they are folders). ok is false when the folder cannot
// be searched.
std::vector<entry> matching_entries(const std::string& folder, const std::string& wildcard, bool* ok = nullptr) {
  std::vector<entry> out;
  const std::string dir = with_slash(folder);
  DIR* d = ::opendir(dir.c_str());
  // Set before the early return, so a caller can tell a folder that cannot be opened from one
  // without matches; both give an empty list.
  if (ok) *ok = d != nullptr;
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!wildcard_matches(wildcard, name)) continue;
    // is_folder follows links: a link to a folder counts as a folder, a dangling link as a file.
    out.push_back({name, is_folder(dir + name)});
  }
  ::closedir(d);
  // readdir promises no order. The comparison is by bytes, so "B" comes before "a" and "10" before
  // "2"; callers that pick the first file or one by index depend on this order.
  std::sort(out.begin(), out.end(), [](const entry& a, const entry& b) { return a.name < b.name; });
  return out;
}

// Whatever is not a folder is listed, and a folder that cannot be searched gives an empty list
// like one without matches.
std::vector<std::string> matching_files(const std::string& folder, const std::string& wildcard) {
  std::vector<std::string> names;
  for (const auto& e : matching_entries(folder, wildcard))
    if (!e.folder) names.push_back(e.name);
  return names;
}

// Seeded once, at the first call. The engine itself is not synchronized, so random_mutex must be
// held while numbers are drawn from it.
std::mt19937& random_engine() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}
std::mutex& random_mutex() {
  static std::mutex m;
  return m;
}

// Creates a temporary file exclusively; empty when no name could be created.
std::string create_exclusive(const std::string& folder, const std::string& extension) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporary_name(folder, extension);
    // O_EXCL makes the test for a free name and the creation one step, so two programs cannot both
    // get the same name. The empty file stays on disk, readable and writable by its owner only,
    // and the caller has to fill or delete it.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Only a name already taken is worth another draw; a missing folder or lacking permission
    // would fail the same way each time.
    if (errno != EEXIST) return {};
  }
  return {};
}

// Starts a program without a shell and without waiting for it.
bool launch_detached(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must stay unchanged until the fork; execvp
  // needs the closing null pointer.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The grandchild runs the program; the child ends at once so that the
    // program is never left as a zombie of ours.
    ::setsid();
    if (::fork() == 0) {
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  // Waiting is short because the child ends right after its own fork. A signal may interrupt
  // waitpid, which is then repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Tells that the intermediate child ended normally, not whether execvp could start the program.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// ---- names and folders ----

std::string application_name_of(const std::string& executable_file_name) {
  std::string name = last_path_part(executable_file_name);
  // Only the last extension is cut, and a leading period does not count as one: "tool.v2.bin"
  // gives "TOOL.V2", ".tool" gives ".TOOL".
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return upper_case(name);
}

std::string application_name() {
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length. The name
  // also names the user folders: an executable started under another file name uses other folders.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "PROGRAM";
  return application_name_of(std::string(buf, static_cast<std::size_t>(n)));
}

std::string GetRoamingUserAppDataPath() { return xdg_base("XDG_CONFIG_HOME", ".config"); }
std::string user_data_path() { return xdg_base("XDG_DATA_HOME", ".local/share"); }

std::string application_directory() {
  const std::string base = GetRoamingUserAppDataPath();
  if (base.empty()) return {};
  return with_slash(base) + application_name() + "/";
}

std::string application_data_directory() {
  const std::string base = user_data_path();
  if (base.empty()) return {};
  return with_slash(base) + application_name() + "/";
}

std::string file_in_application_directory(const std::string& name) { return application_directory() + name; }

std::string position_dependent_reference_filename(float x, float y, float z) {
  // Positions enter the name as whole hundredths, so nearby positions share a file: 1.5, -0.25 and
  // 0 give "reference___150___-25___0.spc". In the default rounding mode halves go to the even
  // number: 0.125 gives 12.
  auto hundredths = [](float v) { return std::to_string(static_cast<long long>(std::nearbyint(100.0 * v))); };
  return file_in_application_directory("reference___" + hundredths(x) + "___" + hundredths(y) + "___" + hundredths(z) +
                                       ".spc");
}

std::string file_in_application_directory_passing_application_name(const std::string& name,
                                                                  const std::string& application) {
  return with_slash(GetRoamingUserAppDataPath()) + application + "/" + name;
}

std::string download_directory() { return application_data_directory() + "downloads/"; }
std::string upload_directory() { return application_data_directory() + "uploads/"; }
std::string undo_directory() { return application_data_directory() + "undo_history/"; }
std::string undo_file(int n) { return undo_directory() + std::to_string(n); }
// Subfolders are left in place, as only non-folders are deleted.
void clear_undo_directory() { delete_all_Files_in_folder(undo_directory(), "*"); }

bool create_user_folders() {
  const std::string config = application_directory();
  const std::string data = application_data_directory();
  if (config.empty() || data.empty()) return false;
  bool ok = true;
  for (const std::string& base : {GetRoamingUserAppDataPath(), user_data_path()}) {
    // The XDG bases themselves may be missing on a fresh account.
    std::string path;
    // Creates each missing level from the top down, as mkdir makes one level at a time:
    // "/home/u/.config" is cut at 5, 7 and 15 characters, giving "/home", "/home/u" and the whole
    // path.
    for (std::size_t i = 1; i <= base.size(); ++i) {
      if (i == base.size() || base[i] == '/') {
        path = base.substr(0, i);
        if (!is_folder(path) && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ok = false;
      }
    }
  }
  // The order matters: the data folder must exist before the three folders inside it.
  for (const std::string& dir : {config, data, download_directory(), upload_directory(), undo_directory()}) {
    if (!is_folder(dir) && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) ok = false;
  }
  // EEXIST was tolerated above because another process may have made the folder meanwhile, but it
  // is also reported for a plain file of that name; hence the final test.
  return ok && is_folder(config) && is_folder(undo_directory());
}

std::string executable_directory() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  return with_slash(folder_of(std::string(buf, static_cast<std::size_t>(n))));
}

std::string file_in_executable_directory(const std::string& name) { return executable_directory() + name; }

bool create_folder(const std::string& name) {
  // A folder maker set for this thread takes over completely, including the answer for a folder
  // that exists already.
  if (const folder_maker& maker = this_thread_folder_maker()) return maker(name, nullptr);
  if (is_folder(name)) return true;
  // Makes the last level only; the parent must exist. The second test accepts a folder that
  // someone else created between the first test and mkdir.
  return ::mkdir(name.c_str(), 0777) == 0 || is_folder(name);
}

std::string archive_file(const std::string& base_path, const std::string& name) {
  if (base_path.empty() || !is_folder(base_path)) return {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::string path = with_slash(base_path);
  // Year, month and day become nested folders in local time, without leading zeros: on 7 March
  // 2024 the base "/data" gives "/data/2024/3/7/". tm_year counts from 1900 and tm_mon from 0. The
  // folders are created, the file is not.
  for (const int part : {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}) {
    path += std::to_string(part);
    if (!create_folder(path)) return {};
    path += "/";
  }
  return path + name;
}

// ---- temporary names ----

std::string temporary_name(const std::string& folder, const std::string& extension) {
  std::uniform_int_distribution<int> number(0, 999999);
  // Held over all three draws, since threads share the engine. The name is merely composed here; a
  // caller that must own it has to create the file exclusively, as create_exclusive does.
  std::lock_guard lock(random_mutex());
  auto& engine = random_engine();
  const int a = number(engine), b = number(engine), c = number(engine);
  return with_slash(folder) + std::to_string(a) + "_" + std::to_string(b) + "_" + std::to_string(c) + extension;
}

std::string temporary_filename(const std::string& folder) { return create_exclusive(folder, ".tmp"); }
std::string temporary_png_filename(const std::string& folder) { return create_exclusive(folder, ".png"); }
std::string temporary_filename_in_user_folder() { return temporary_filename(application_directory()); }
std::string temporary_png_filename_in_user_folder() { return temporary_png_filename(application_directory()); }

std::string tempfile() {
  const char* t = std::getenv("TMPDIR");
  std::string name = with_slash(t && *t ? t : "/tmp") + "vxrXXXXXX";
  // mkstemp replaces the six X in place and creates the file, so the name must end with them. The
  // file remains after the close and is the caller's to delete.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    user_interaction_service().show_message("", "Warning - creation of temporary file failed", message_kind::warning);
    return {};
  }
  ::close(fd);
  return name;
}

// ---- file tests and copies ----

bool SafeFileExists(const std::string& name) {
  const auto slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  // Wildcards are looked for in the last part only; in the folder part they are taken literally.
  if (has_wildcard(last)) {
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    for (const auto& e : matching_entries(folder, last))
      if (e.name != "." && e.name != "..") return true;
    return false;
  }
  struct stat st{};
  // lstat does not follow links, so a dangling link exists here, while is_file and exist say false
  // for it. Folders count as existing too.
  return ::lstat(name.c_str(), &st) == 0;
}

bool is_file(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exist(const std::string& name) {
  // Opening the file also tests that it may be read: an unreadable file gives false here, though
  // is_file can give true for it.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return ok;
}

std::int64_t file_size_in_byte(const std::string& name) {
  struct stat st{};
  if (::stat(name.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), "file size of " + name);
  // A folder has a size for stat as well, but it says nothing about contents, so it is reported as
  // an error.
  if (S_ISDIR(st.st_mode)) throw std::system_error(EISDIR, std::generic_category(), "file size of " + name);
  return static_cast<std::int64_t>(st.st_size);
}

bool safe_filecopy(const std::string& source, const std::string& destination) {
  // The content is written under a temporary name first, so an unfinished copy does not appear
  // under the destination's name.
  const std::string temp = copy_to_temporary_file(source, destination, {});
  if (temp.empty()) return false;
  // The copy stays beside the destination when the destination exists.
  return rename_unless_taken(temp, destination) == 0;
}

bool safe_filecopy_using_wildcard(const std::string& source_folder, const std::string& destination_folder,
                                  const std::string& wildcard, int file_index) {
  const auto names = matching_files(source_folder, wildcard);
  // file_index counts from 1 in name order: with a, b and c, index 2 copies b. The folder is
  // listed anew on each call, so added or removed files shift the indices.
  if (file_index < 1 || file_index > static_cast<int>(names.size())) return false;
  const std::string& name = names[static_cast<std::size_t>(file_index - 1)];
  const std::string target = with_slash(destination_folder) + name;
  const std::string temp = copy_to_temporary_file(with_slash(source_folder) + name, target, {});
  if (temp.empty()) return false;
  return rename_into_place(temp, target);
}

// ---- listings ----

int no_Files_in_folder(const std::string& folder, const std::string& wildcard) {
  return static_cast<int>(matching_files(folder, wildcard).size());
}

void get_filenames(const std::string& folder, const std::string& wildcard, std::vector<std::string>& list) {
  list = matching_files(folder, wildcard);
}

void get_filenames_of_closed_files_only(const std::string& folder, const std::string& wildcard,
                                        std::vector<std::string>& list) {
  const auto names = matching_files(folder, wildcard);
  std::vector<std::string> paths;
  for (const auto& n : names) paths.push_back(with_slash(folder) + n);
  // All paths are asked about in one call; closed[i] belongs to names[i], so both lists must keep
  // the same order.
  const auto closed = files_are_closed(paths);
  list.clear();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (closed[i]) list.push_back(names[i]);
}

std::string get_first_File_in_folder(const std::string& folder, const std::string& wildcard, int& count) {
  const auto names = matching_files(folder, wildcard);
  count = static_cast<int>(names.size());
  return names.empty() ? std::string() : names.front();
}

int number_of_files(const std::string& extension, const std::string& folder, std::vector<std::string>& list) {
  list.clear();
  // The extension is passed without its period: "spc" searches for "*.spc".
  for (const auto& e : matching_entries(folder, "*." + extension))
    if (!e.folder) list.push_back(e.name);
  return static_cast<int>(list.size());
}

int number_of_subfolders(const std::string& folder, std::vector<std::string>& list) {
  list.clear();
  // Skipping names with a leading period drops "." and ".." along with hidden folders.
  for (const auto& e : matching_entries(folder, "*"))
    if (e.folder && e.name.front() != '.') list.push_back(e.name);
  return static_cast<int>(list.size());
}

bool delete_all_Files_in_folder(const std::string& folder, const std::string& wildcard) {
  bool ok = false;
  const auto entries = matching_entries(folder, wildcard, &ok);
  // False means that the folder could not be searched. An empty folder gives true, and so does a
  // file that could not be deleted.
  if (!ok) return false;
  for (const auto& e : entries)
    if (!e.folder) ::unlink((with_slash(folder) + e.name).c_str());
  return true;
}

void delete_all_overaged_Files_in_folder(const std::string& folder, const std::string& wildcard, double days,
                                         double hours, double minutes, double seconds) {
  // The four parts add up and may be fractions: 1 day and 12 hours give 1.5 days, or 129600
  // seconds.
  const double limit_seconds = (days + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0) * 86400.0;
  const auto now = std::chrono::system_clock::now();
  std::vector<std::string> doomed;
  for (const auto& e : matching_entries(folder, wildcard)) {
    if (e.folder) continue;
    const std::string path = with_slash(folder) + e.name;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) continue;  // time cannot be read: skipped
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                        std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    const double age = std::chrono::duration<double>(now - written).count();
    // A file exactly at the limit stays, and one dated in the future has a negative age. Deleting
    // waits until the whole list has been judged against the same time.
    if (age > limit_seconds) doomed.push_back(path);
  }
  for (const auto& p : doomed) ::unlink(p.c_str());
}

// ---- shell actions ----

bool open_explorer_and_show_file(const std::string& name) {
  std::string folder = folder_of(name);
  // A relative name must never be read as an option of the program.
  if (folder.front() != '/') folder = "./" + folder;
  return launch_detached({"xdg-open", folder});
}
bool show_file_in_application_folder(const std::string& name) {
  return open_explorer_and_show_file(file_in_application_directory(name));
}
bool show_file_in_executable_folder(const std::string& name) {
  return open_explorer_and_show_file(file_in_executable_directory(name));
}

std::string BrowseForFolder(const std::string& browseTitle, const std::string& initialFolder,
                            bool /*mayCreateNewFolder*/) {
  // No choice becomes an empty string, which callers have to check before using it as a folder.
  return user_interaction_service().choose_folder(browseTitle, initialFolder).value_or(std::string());
}
