/*
 * Keeps named secrets in one small text file that is read and rewritten as a whole. Changes go
 * through modify, which prepares the folder, locks it, reads the file into a map, applies the
 * change and writes the map back. Loading only reads and takes no lock. Every path passes the
 * checks in read_secrets, and a refused file stops a change before the write, so it is never
 * replaced by a map that lacks its contents.
 */
#include "core/secret_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include "core/advisory_lock.h"
#include "core/error_text.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/path_names.h"
#include "core/text_lines.h"

namespace {

using secret_map = std::map<std::string, std::string>;

// The secret file holds a few connection strings and passwords: a few
// kilobytes at most.
constexpr file_size_limit secret_file_limit{std::uint64_t{1} << 20, "secret file"};

// Escaping keeps raw tabs and line breaks out of names and values, so the first raw tab in a line
// is the separator and a line break ends the entry.
std::string escape(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Strict inverse of escape: an unknown escape or a lone backslash at the end fails, which
// read_secrets reports as damage. out may then hold a partial text.
bool unescape(const std::string& s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

// Reads all secrets. A missing file is an empty store; a file that others
// may read, that is not ours or not a plain file, or that is damaged, is
// refused.
bool read_secrets(const std::string& file, secret_map& secrets, std::string* error) {
  secrets.clear();
  // O_NOFOLLOW refuses a symbolic link as the last path component. O_NONBLOCK keeps the open from
  // hanging on a named pipe, which the plain-file check then turns away.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    set_error(error, "The secret file " + file + " cannot be opened: " + std::strerror(errno));
    return false;
  }
  struct stat st{};
  // The checks use the open descriptor, not the path, so they concern the very file read below
  // even if the name is switched meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    set_error(error, "The secret file " + file + " is not a plain file; secrets are not read from it.");
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    set_error(error, "The secret file " + file + " belongs to another user; secrets are not read from it.");
    return false;
  }
  // Any group or other permission bit refuses the file, not just reading: 0640 & 077 is 040 and
  // fails, 0600 leaves 0 and passes.
  if ((st.st_mode & 077) != 0) {
    ::close(fd);
    set_error(error, "The secret file " + file +
                         " may be read by other users; secrets are not read from it. "
                         "Make it readable by you only (chmod 600).");
    return false;
  }
  // A secret file beyond its limit (also one that grows beyond it while it
  // is read) is refused before it fills the memory, and left as it is.
  if (static_cast<std::uint64_t>(st.st_size) > secret_file_limit.max_bytes) {
    ::close(fd);
    set_error(error, file_size_refusal(file, secret_file_limit) + "; it was left as it is.");
    return false;
  }
  std::string content;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      set_error(error, "The secret file " + file + " cannot be read: " + std::strerror(errno));
      return false;
    }
    if (n == 0) break;
    // st_size was only a snapshot, so the limit is tested again before each append; content never
    // exceeds 1 MB.
    if (content.size() + static_cast<std::size_t>(n) > secret_file_limit.max_bytes) {
      ::close(fd);
      set_error(error, "The secret file " + file + " grew beyond " +
                           std::to_string(secret_file_limit.max_bytes >> 20) +
                           " MB while it was read; it was left as it is.");
      return false;
    }
    content.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // One bad line refuses the whole file: skipping it would drop that secret at the next rewrite.
  // On failure the map may be partly filled, so callers must not use it.
  for (const std::string& line : lines_of_text(content)) {
    if (line.empty()) continue;
    const auto tab = line.find('\t');
    std::string name, value;
    if (tab == std::string::npos || !unescape(line.substr(0, tab), name) || !unescape(line.substr(tab + 1), value)) {
      set_error(error, "The secret file " + file + " is damaged; it was left as it is.");
      return false;
    }
    // If a name occurs twice, the later line wins, and the next rewrite keeps only that one.
    secrets[name] = value;
  }
  return true;
}

bool write_secrets(const std::string& file, const secret_map& secrets, std::string* error) {
  std::string content;
  // The map is ordered, so entries are written sorted by name. A value made of p, a tab and q is
  // written as p\tq, which leaves one raw tab in the line.
  for (const auto& [name, value] : secrets) content += escape(name) + "\t" + escape(value) + "\n";
  return save_file_atomically_with_mode(file, content.data(), content.size(), 0600, error);
}

// change receives the map as just read under the lock and edits it in memory. Any failure before
// the write leaves the file as it was.
bool modify(const std::string& file, std::string* error, const std::function<void(secret_map&)>& change) {
  const std::string folder = folder_of(file);
  struct stat st{};
  // Only the default file's missing folder goes through create_user_folders. The second stat then
  // sees whether a folder is still to be made; mkdir makes one level only, so the parent must
  // exist.
  if (::stat(folder.c_str(), &st) != 0 && file == secret_store::default_file()) create_user_folders();
  // EEXIST is no error here: another program may have made the folder between stat and mkdir.
  if (::stat(folder.c_str(), &st) != 0 && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    set_error(error, "The folder " + folder + " for secrets cannot be created: " + std::strerror(errno));
    return false;
  }
  // An exclusive lock on the folder for one read-modify-write, so that two
  // programs storing at once lose nothing (where the file system has such
  // locks: elsewhere the secrets are stored without one).
  const advisory_lock lock(folder);
  if (!lock.opened()) {
    set_error(error, "The folder " + folder + " for secrets cannot be opened: " + std::strerror(errno));
    return false;
  }
  secret_map secrets;
  // Read only after the lock is taken; a map read earlier could lack another program's entry and
  // erase it on writing.
  if (!read_secrets(file, secrets, error)) return false;
  change(secrets);
  return write_secrets(file, secrets, error);
}

}  // namespace

std::string secret_store::default_file() { return file_in_application_directory("secrets"); }

bool secret_store::store(const std::string& name, const std::string& value, std::string* error) {
  if (name.empty()) {
    set_error(error, "A secret needs a name.");
    return false;
  }
  return modify(file_, error, [&](secret_map& s) { s[name] = value; });
}

std::optional<std::string> secret_store::load(const std::string& name, std::string* error) const {
  // Cleared first, so that an empty result with an empty error means the name is not stored,
  // whatever the string held before.
  if (error) error->clear();
  secret_map secrets;
  if (!read_secrets(file_, secrets, error)) return std::nullopt;
  const auto it = secrets.find(name);
  if (it == secrets.end()) return std::nullopt;
  return it->second;
}

bool secret_store::remove(const std::string& name, std::string* error) {
  // The probe avoids creating a folder or rewriting the file when there is nothing to remove. Its
  // map is not reused: modify reads again under the lock, and erasing a name that has gone
  // meanwhile does nothing.
  secret_map probe;
  if (!read_secrets(file_, probe, error)) return false;
  if (!probe.count(name)) return true;
  return modify(file_, error, [&](secret_map& s) { s.erase(name); });
}
