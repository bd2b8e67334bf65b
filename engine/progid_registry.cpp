/*
 * Answers which executable, switches and remote command belong to an automation server, from the
 * line pairs of one settings file. load reads the lines once and each query searches that kept
 * copy, so an edit to the file shows only after another load. A missing entry gives an empty
 * result or a default, while an unreadable file makes load throw.
 */
#include "engine/progid_registry.h"

#include <QProcess>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

#include "core/folders.h"
#include "core/settings_pairs.h"
#include "engine/automation_protocol.h"

namespace {
constexpr std::string_view remote_command_key = "remote command";
}

progid_registry::progid_registry(std::vector<std::string> lines, std::string source)
    : lines_(std::move(lines)), source_(std::move(source)) {}

std::string progid_registry::default_path() {
  return file_in_application_directory_passing_application_name("automation_servers.ini", "AUTOMATION");
}

progid_registry progid_registry::load(const std::string& path) {
  struct stat st {};
  // Every stat failure counts as a missing file. The path is kept even then, so source() can still
  // name the place that was looked at.
  if (::stat(path.c_str(), &st) != 0) return progid_registry({}, path);
  settings_lines lines;
  std::string error;
  if (!read_settings_file(path, lines, &error))
    throw automation_error("The list of automation servers \"" + path + "\" cannot be read: " + error);
  return progid_registry(std::move(lines), path);
}

std::optional<std::string> progid_registry::executable(std::string_view progid) const {
  // The remote command shares its key space with the ProgIDs. Without this test, asking for the
  // ProgID "remote command" would return its value line, such as "ssh", as a server executable.
  if (progid.empty() || settings_key_matches(progid, remote_command_key)) return std::nullopt;
  std::string exe = get_string_from_strings(progid, lines_, "");
  if (exe.empty()) return std::nullopt;
  return exe;
}

namespace {
// Double quotes keep blanks inside one word: --dir "a b" becomes the two words --dir and a b.
std::vector<std::string> command_words(const std::string& text) {
  std::vector<std::string> words;
  for (const QString& w : QProcess::splitCommand(QString::fromStdString(text))) words.push_back(w.toStdString());
  return words;
}
}  // namespace

std::vector<std::string> progid_registry::arguments(std::string_view progid) const {
  if (progid.empty()) return {};
  return command_words(get_string_from_strings(std::string(progid) + " arguments", lines_, ""));
}

std::vector<std::string> progid_registry::remote_command() const {
  std::string text = get_string_from_strings(remote_command_key, lines_, "ssh");
  std::vector<std::string> words;
  for (const QString& w : QProcess::splitCommand(QString::fromStdString(text))) words.push_back(w.toStdString());
  // A text of nothing but blanks splits into no words, so this keeps a program in the first place
  // of the result.
  if (words.empty()) words.push_back("ssh");
  return words;
}

std::string executable_problem(const std::string& path) {
  if (path.empty() || path.front() != '/') return "\"" + path + "\" is not an absolute path";
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes this check and the next.
  if (::stat(path.c_str(), &st) != 0) return "\"" + path + "\" does not exist";
  if (!S_ISREG(st.st_mode)) return "\"" + path + "\" is not a file";
  if (::access(path.c_str(), X_OK) != 0) return "\"" + path + "\" may not be executed";
  return {};
}
