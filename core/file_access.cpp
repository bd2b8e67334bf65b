#include "core/file_access.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/error_text.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;

namespace {

// The canonical form, or empty when the path cannot be canonicalised. A
// relative path is taken from the working folder.
fs::path canonical_form(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(path), ec);
  if (ec) return {};
  fs::path p = fs::weakly_canonical(absolute, ec);
  if (ec) return {};
  // "a/b/" and "a/b" name the same folder.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

void add_folder(std::vector<std::string>& list, const std::string& folder) {
  if (!folder.empty() && std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
}

std::string without_trailing_slash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// True when the path's parts begin with the folder's parts (both taken as
// they stand).
bool lexically_inside(const fs::path& p, const fs::path& f) {
  if (p.empty() || f.empty()) return false;
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty()) continue;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

// The folder of a configuration's resolved file, as it stands (made
// absolute and normal without following any link).
fs::path configuration_folder(const std::string& configuration_file) {
  if (configuration_file.empty()) return {};
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(configuration_file), ec);
  if (ec) return {};
  return absolute.lexically_normal().parent_path();
}

// True when a part of the canonical path below the folder begins with ".".
bool hidden_below(const fs::path& p, const fs::path& folder) {
  for (const auto& part : p.lexically_relative(folder)) {
    const std::string name = part.string();
    if (!name.empty() && name[0] == '.' && name != ".") return true;
  }
  return false;
}

// True when the resolved file lies in a trusted folder; the file's path is
// taken as it stands (it was resolved when the file was opened).
bool resolved_file_in_trusted_folder(const std::string& resolved_file) {
  if (resolved_file.empty()) return false;
  const fs::path p = fs::path(resolved_file).lexically_normal();
  for (const auto& folder : trusted_configuration_folders())
    if (lexically_inside(p, canonical_form(folder))) return true;
  return false;
}

// True when the canonical path lies in one of the program's own per-user
// folders, which files named by configurations never reach: the per-user
// folder (settings, the secret store, templates and the other files of the
// program) but for its automatic export and substrate-update folders, and
// of the data folder the configuration history (undo snapshots), downloads
// and uploads.
bool in_own_program_folders(const fs::path& p) {
  const std::string config = application_directory();
  if (config.empty()) return false;
  for (const char* shared : {"automatic_spectrum_export/", "automatic_substrate_update/"})
    if (lexically_inside(p, canonical_form(config + shared))) return false;
  for (const std::string& own : {config, undo_directory(), download_directory(), upload_directory()})
    if (lexically_inside(p, canonical_form(own))) return true;
  return false;
}

bool configuration_extension(const fs::path& p) {
  static const char* const extensions[] = {".vx2", ".vx98", ".oqd", ".mvq", ".qpj"};
  const std::string ext = lower_case(p.extension().string());
  return std::any_of(std::begin(extensions), std::end(extensions), [&](const char* e) { return ext == e; });
}

}  // namespace

bool path_inside_folder(const std::string& path, const std::string& folder) {
  return lexically_inside(canonical_form(path), canonical_form(folder));
}

std::vector<std::string> split_folder_list(const std::string& text) {
  std::vector<std::string> folders;
  std::string current;
  for (char c : text) {
    if (c == folder_list_separator || c == '\n' || c == '\r') {
      if (!current.empty()) add_folder(folders, current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) add_folder(folders, current);
  return folders;
}

std::string join_folder_list(const std::vector<std::string>& folders) {
  std::string text;
  for (const auto& f : folders) {
    if (f.empty()) continue;
    if (!text.empty()) text += folder_list_separator;
    text += f;
  }
  return text;
}

std::vector<std::string> trusted_configuration_folders() {
  std::vector<std::string> folders;
  // The program's folder holds its start configurations and the
  // installation's database folder.
  add_folder(folders, executable_directory());
  if (const char* env = std::getenv(trusted_folders_variable))
    for (const auto& f : split_folder_list(env)) add_folder(folders, f);
  for (const auto& f : split_folder_list(program_wide_settings().trusted_configuration_folders)) add_folder(folders, f);
  return folders;
}

bool configuration_in_trusted_folder(const std::string& configuration_file) {
  if (configuration_file.empty()) return false;
  for (const auto& folder : trusted_configuration_folders())
    if (path_inside_folder(configuration_file, folder)) return true;
  return false;
}

bool trust_configuration_folder(const std::string& folder, std::string* error) {
  const std::string name = without_trailing_slash(folder);
  if (name.empty() || name.find(folder_list_separator) != std::string::npos) {
    if (error) *error = "the folder name \"" + folder + "\" cannot stand in the list of trusted folders";
    return false;
  }
  program_settings& s = program_wide_settings();
  std::vector<std::string> list = split_folder_list(s.trusted_configuration_folders);
  add_folder(list, name);
  s.trusted_configuration_folders = join_folder_list(list);
  create_user_folders();
  return save_default_values(error);
}

bool in_program_folders(const std::string& path) {
  for (const std::string& folder : {application_directory(), application_data_directory()})
    if (!folder.empty() && path_inside_folder(path, folder)) return true;
  return false;
}

std::string configuration_origin::folder() const { return fs::path(resolved_file).parent_path().string(); }

configuration_origin configuration_origin_of(const std::string& configuration_file) {
  configuration_origin origin;
  if (configuration_file.empty()) return origin;
  origin.resolved_file = canonical_form(configuration_file).string();
  origin.trusted = resolved_file_in_trusted_folder(origin.resolved_file);
  return origin;
}

configuration_origin origin_of_opened_configuration(const std::string& resolved_file) {
  configuration_origin origin;
  origin.resolved_file = resolved_file;
  origin.trusted = resolved_file_in_trusted_folder(resolved_file);
  return origin;
}

namespace {

// A permitted folder as the checks take it: the configuration's folder as
// decided at its load (hidden entries below it stay out of reach), the
// program's data folders and the trusted folders canonical, a picked folder
// as it was resolved at the pick and, where it was there then, only while
// the folder of that path is still the one picked (device and inode).
struct permitted_folder {
  fs::path folder;
  bool configuration = false;
  bool held = false;
  std::uint64_t device = 0, inode = 0;
};

bool still_the_picked_folder(const picked_folder& f) {
  if (!f.held) return true;
  struct stat st{};
  return ::lstat(f.resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_dev) == f.device && static_cast<std::uint64_t>(st.st_ino) == f.inode;
}

std::vector<permitted_folder> permitted_folders_of(const std::string& configuration_file) {
  std::vector<permitted_folder> list;
  const auto add = [&list](permitted_folder f) {
    if (f.folder.empty()) return;
    for (const auto& there : list)
      if (there.folder == f.folder) return;
    list.push_back(std::move(f));
  };
  if (!configuration_file.empty()) add({configuration_folder(configuration_file), true});
  add({canonical_form(application_data_directory())});
  add({canonical_form(file_in_application_directory("automatic_spectrum_export/"))});
  add({canonical_form(file_in_application_directory("automatic_substrate_update/"))});
  // Of the program's own folder only the database is written to.
  add({canonical_form(file_in_executable_directory("database"))});
  for (const auto& f : trusted_configuration_folders())
    if (f != executable_directory()) add({canonical_form(f)});
  for (const auto& f : user_interaction_service().picked_folders())
    if (still_the_picked_folder(f)) add({fs::path(f.resolved), false, f.held, f.device, f.inode});
  return list;
}

}  // namespace

std::vector<std::string> permitted_file_folders(const std::string& configuration_file) {
  std::vector<std::string> folders;
  for (const auto& f : permitted_folders_of(configuration_file)) folders.push_back(f.folder.string());
  return folders;
}

std::string file_access_refusal(const std::string& what, const std::string& path,
                                const std::string& configuration_file) {
  const fs::path p = canonical_form(path);
  if (in_own_program_folders(p))
    return what + ": " + path +
           " was refused: it lies in the program's own folders (settings, secrets, templates, the configuration "
           "history), which the files named by configurations and their scripts never reach.";
  if (!p.empty())
    for (const auto& f : permitted_folders_of(configuration_file))
      if (lexically_inside(p, f.folder) && !(f.configuration && hidden_below(p, f.folder))) return {};
  return what + ": " + path +
         " was refused: it lies outside the configuration's folder, the program's data folders and the folders "
         "picked in this session.";
}

bool configuration_file_name(const std::string& path) {
  if (path.empty()) return false;
  return configuration_extension(fs::path(path)) || configuration_extension(canonical_form(path));
}

std::string file_write_refusal(const std::string& what, const std::string& path, const configuration_origin& origin) {
  if (std::string refusal = file_access_refusal(what, path, origin.resolved_file); !refusal.empty()) return refusal;
  if (origin.trusted || !configuration_file_name(path)) return {};
  const fs::path p = canonical_form(path);
  for (const auto& folder : trusted_configuration_folders())
    if (lexically_inside(p, canonical_form(folder)))
      return what + ": " + path +
             " was refused: a configuration from an untrusted folder does not write configurations into a trusted "
             "folder, where they would run their scripts by themselves.";
  return {};
}

std::function<configuration_origin()>& open_configuration_source() {
  static std::function<configuration_origin()> source;
  return source;
}

std::string configuration_file_refusal(const std::string& what, const std::string& path) {
  const auto& source = open_configuration_source();
  return file_access_refusal(what, path, source ? source().resolved_file : std::string());
}

std::string configuration_file_write_refusal(const std::string& what, const std::string& path) {
  const auto& source = open_configuration_source();
  return file_write_refusal(what, path, source ? source() : configuration_origin{});
}

namespace {

// The permitted folder that holds the canonical path, as the check took it.
permitted_folder permitted_folder_holding(const fs::path& p, const std::string& configuration_file) {
  for (auto& f : permitted_folders_of(configuration_file))
    if (lexically_inside(p, f.folder)) return f;
  return {};
}

// Opens the folder `relative` below the open folder dirfd without following
// any link: -1 with errno set (ELOOP, ENOTDIR: a link or no folder there).
int open_beneath(int dirfd, const fs::path& relative) {
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dirfd, relative.c_str(), &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  // Kernels without openat2: one folder after the other.
  int current = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  for (const fs::path& part : relative) {
    if (current < 0) break;
    const std::string name = part.string();
    const int next = name == ".." ? (errno = EXDEV, -1)
                                  : ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    const int e = errno;
    ::close(current);
    current = next;
    errno = e;
  }
  return current;
}

// The refusal of a checked write or folder whose folder on the way is no
// longer the one that was checked.
bool refuse_on_the_way(const std::string& what, const std::string& target, const fs::path& on_the_way,
                       std::string* error) {
  set_error(error, what + ": " + target + " was refused: the folder " + on_the_way.string() +
                       " on its way is no longer the folder that was checked (a link or another entry took its "
                       "place).");
  return false;
}

// The start of every checked read, write and folder: the target is checked
// (like file_write_refusal for a write, like file_access_refusal for a
// read), then the permitted folder that holds it is opened, which must
// still be the folder that was checked. Its descriptor (with the target's
// canonical path and that folder), or -1 with the refusal or the reason in
// error; `missing` is the text of a permitted folder that is gone.
int open_checked_root(const std::string& what, const configuration_origin& origin, const std::string& target,
                      bool writing, const std::string& missing, fs::path& p, fs::path& root, std::string* error) {
  // The path as it is checked; the walk after this takes these folders.
  p = canonical_form(target);
  const std::string refusal =
      writing ? file_write_refusal(what, target, origin) : file_access_refusal(what, target, origin.resolved_file);
  if (!refusal.empty()) {
    set_error(error, refusal);
    errno = EACCES;
    return -1;
  }
  if (const auto& hook = writing ? between_check_and_write() : between_check_and_read()) hook(target);
  const permitted_folder holding = permitted_folder_holding(p, origin.resolved_file);
  root = holding.folder;
  if (root.empty() || !p.has_filename()) return refuse_on_the_way(what, target, p.parent_path(), error), -1;
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    set_error(error, missing + ": " + std::strerror(ENOENT));
    return -1;
  }
  struct stat st{};
  if (fd < 0 || resolved_path_of_open_file(fd, root.string()) != root.string() ||
      (holding.held && (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != holding.device ||
                        static_cast<std::uint64_t>(st.st_ino) != holding.inode))) {
    if (fd >= 0) ::close(fd);
    return refuse_on_the_way(what, target, root, error), -1;
  }
  return fd;
}

// The folder opener of checked writes (see checked_writes).
bool open_checked_folder(const std::string& what, const configuration_origin& origin, const std::string& target,
                         target_folder& folder, std::string* error) {
  const std::string missing = "Could not open the folder of " + target;
  fs::path p, root;
  const int root_fd = open_checked_root(what, origin, target, true, missing, p, root, error);
  if (root_fd < 0) return false;
  const fs::path below = p.parent_path().lexically_relative(root);
  if (below.empty() || below == ".") {
    folder.fd = root_fd;
  } else {
    folder.fd = open_beneath(root_fd, below);
    const int e = errno;
    ::close(root_fd);
    if (folder.fd < 0) {
      if (e != ENOENT) return refuse_on_the_way(what, target, p.parent_path(), error);
      set_error(error, missing + ": " + std::strerror(ENOENT));
      return false;
    }
  }
  folder.name = p.filename().string();
  folder.folder_path = "/proc/self/fd/" + std::to_string(folder.fd);
  return true;
}

// The file opener of checked reads (see checked_reads): the file is opened
// within the folder that was checked, no link followed on the way or at its
// end.
int open_checked_file(const std::string& what, const configuration_origin& origin, const std::string& path, int flags,
                      std::string* error) {
  fs::path p, root;
  const int root_fd = open_checked_root(what, origin, path, false, "Could not open file " + path, p, root, error);
  if (root_fd < 0) return -1;
  if (p == root) return root_fd;  // a folder: the reader finds it is no file
  const fs::path below = p.parent_path().lexically_relative(root);
  int folder_fd = root_fd;
  if (!below.empty() && below != ".") {
    folder_fd = open_beneath(root_fd, below);
    const int e = errno;
    ::close(root_fd);
    if (folder_fd < 0) {
      if (e != ENOENT) return refuse_on_the_way(what, path, p.parent_path(), error), errno = EACCES, -1;
      errno = e;
      return -1;
    }
  }
  const int fd = ::openat(folder_fd, p.filename().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | flags);
  const int e = errno;
  ::close(folder_fd);
  if (fd < 0 && e == ELOOP) {
    set_error(error, what + ": " + path + " was refused: the file " + p.string() +
                         " is no longer the file that was checked (a link took its place).");
    errno = EACCES;
    return -1;
  }
  errno = e;
  return fd;
}

}  // namespace

bool create_folders_checked(const std::string& what, const configuration_origin& origin, const std::string& folder,
                            std::string* error) {
  fs::path p, root;
  int current = open_checked_root(what, origin, folder, true, "Could not make the folder " + folder, p, root, error);
  if (current < 0) return false;
  fs::path reached = root;
  for (const fs::path& part : p.lexically_relative(root)) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    reached /= part;
    int next = -1;
    if (name != ".." && (::mkdirat(current, name.c_str(), 0777) == 0 || errno == EEXIST))
      next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    const int e = errno;
    ::close(current);
    current = next;
    if (current < 0) {
      if (e == ELOOP || e == ENOTDIR || name == "..") return refuse_on_the_way(what, folder, reached, error);
      set_error(error, "Could not make the folder " + reached.string() + ": " + std::strerror(e));
      return false;
    }
  }
  ::close(current);
  return true;
}

int open_folder_checked(const std::string& what, const configuration_origin& origin, const std::string& folder,
                        std::string* error) {
  fs::path p, root;
  const int root_fd = open_checked_root(what, origin, folder, true, "Could not open the folder " + folder, p, root, error);
  if (root_fd < 0 || p == root) return root_fd;
  const int fd = open_beneath(root_fd, p.lexically_relative(root));
  const int e = errno;
  ::close(root_fd);
  if (fd >= 0) return fd;
  if (e != ENOENT) return refuse_on_the_way(what, folder, p, error), -1;
  set_error(error, "Could not open the folder " + folder + ": " + std::strerror(e));
  return -1;
}

std::string refusal_or(const std::string& why, const std::string& otherwise) {
  return why.find(" was refused") != std::string::npos ? why : otherwise;
}

namespace {
configuration_origin origin_in_use() {
  return open_configuration_source() ? open_configuration_source()() : configuration_origin{};
}
}  // namespace

checked_writes::checked_writes(std::string what, configuration_origin origin)
    : previous_(std::exchange(this_thread_folder_opener(),
                              [what, origin](const std::string& target, target_folder& folder, std::string* error) {
                                return open_checked_folder(what, origin, target, folder, error);
                              })),
      previous_maker_(std::exchange(this_thread_folder_maker(),
                                    [what, origin](const std::string& folder, std::string* error) {
                                      std::string why;
                                      if (create_folders_checked(what, origin, folder, &why)) return true;
                                      if (why.find(" was refused") != std::string::npos) message_board_message(why);
                                      set_error(error, why);
                                      return false;
                                    })) {}

checked_writes::checked_writes(std::string what) : checked_writes(std::move(what), origin_in_use()) {}

checked_writes::~checked_writes() {
  this_thread_folder_opener() = std::move(previous_);
  this_thread_folder_maker() = std::move(previous_maker_);
}

checked_reads::checked_reads(std::string what, configuration_origin origin)
    : previous_(std::exchange(this_thread_file_opener(),
                              [what = std::move(what), origin = std::move(origin)](const std::string& path, int flags,
                                                                                   std::string* error) {
                                return open_checked_file(what, origin, path, flags, error);
                              })) {}

checked_reads::checked_reads(std::string what) : checked_reads(std::move(what), origin_in_use()) {}

checked_reads::~checked_reads() { this_thread_file_opener() = std::move(previous_); }

std::function<void(const std::string& path)>& between_check_and_write() {
  static std::function<void(const std::string& path)> hook;
  return hook;
}

std::function<void(const std::string& path)>& between_check_and_read() {
  static std::function<void(const std::string& path)> hook;
  return hook;
}

bool single_folder_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string cleaned_for_file_name(const std::string& name) {
  if (name.empty()) return "_";
  std::string part = name;
  for (char& c : part) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  for (std::size_t i = 0; i < part.size();) {
    if (part[i] != '.') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < part.size() && part[end] == '.') ++end;
    if (end - i >= 2) part.replace(i, end - i, end - i, '_');
    i = end;
  }
  return part;
}
