#include "core/user_interaction.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/folders.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/text_routines.h"

namespace {
std::unique_ptr<user_interaction>& service_slot() {
  static std::unique_ptr<user_interaction> slot = std::make_unique<headless_interaction>();
  return slot;
}
const char* kind_text(message_kind k) {
  switch (k) {
    case message_kind::warning: return "warning";
    case message_kind::error: return "error";
    default: return "message";
  }
}
}  // namespace

user_interaction& user_interaction_service() { return *service_slot(); }

std::unique_ptr<user_interaction> set_user_interaction_service(std::unique_ptr<user_interaction> service) {
  auto old = std::move(service_slot());
  service_slot() = service ? std::move(service) : std::make_unique<headless_interaction>();
  return old;
}

void headless_interaction::queue_answer(std::string answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<headless_interaction::logged_question> headless_interaction::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void headless_interaction::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

std::optional<std::string> headless_interaction::next_answer() {
  std::lock_guard lock(mutex_);
  if (answers_.empty()) return std::nullopt;
  std::string a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

void headless_interaction::record(const std::string& kind, const std::string& caption, const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    log_.push_back({kind, caption, text});
  }
  if (to_board_) {
    std::string line = "[" + kind + "] ";
    if (!caption.empty()) line += caption + ": ";
    message_board().append(line + text);
  }
}

void headless_interaction::show_message(const std::string& caption, const std::string& text, message_kind kind) {
  record(kind_text(kind), caption, text);
}

bool headless_interaction::open_with_desktop(const std::string& caption, const std::string& address) {
  record("open", caption, address);
  return false;
}

bool headless_interaction::confirm(const std::string& caption, const std::string& question, bool default_answer) {
  record("question", caption, question);
  if (auto a = next_answer()) return *a == "yes";
  return default_answer;
}

int headless_interaction::confirm_cancel(const std::string& caption, const std::string& question, int default_answer) {
  record("question", caption, question);
  if (auto a = next_answer()) return *a == "yes" ? 1 : (*a == "no" ? 0 : -1);
  return default_answer;
}

std::optional<std::string> headless_interaction::input_box(const std::string& caption, const std::string& prompt,
                                                           const std::string& default_value) {
  record("input", caption, prompt);
  if (auto a = next_answer()) {
    if (*a == "<cancel>") return std::nullopt;
    return a;
  }
  return default_value;
}

std::optional<int> headless_interaction::choose(const std::string& caption, const std::string& prompt,
                                                const std::vector<std::string>& items, int default_index) {
  record("choice", caption, prompt);
  if (auto a = next_answer()) {
    if (*a == "<cancel>") return std::nullopt;
    try {
      const int i = std::stoi(*a);
      if (i >= 0 && i < static_cast<int>(items.size())) return i;
    } catch (...) {
    }
    return std::nullopt;
  }
  if (default_index < 0 || default_index >= static_cast<int>(items.size())) return std::nullopt;
  return default_index;
}

std::vector<picked_folder> user_interaction::picked_folders() const {
  std::lock_guard<std::mutex> lock(picked_mutex_);
  return picked_;
}

void user_interaction::note_picked_folder(const std::string& path) {
  if (path.empty()) return;
  // Resolved and identified now, at the pick; a folder that is not there
  // yet is held by its resolved path alone.
  picked_folder picked;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
  if (ec) return;
  if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path())
    resolved = resolved.parent_path();
  picked.resolved = resolved.string();
  struct stat st{};
  if (::lstat(picked.resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    picked.held = true;
    picked.device = static_cast<std::uint64_t>(st.st_dev);
    picked.inode = static_cast<std::uint64_t>(st.st_ino);
  }
  std::lock_guard<std::mutex> lock(picked_mutex_);
  const auto same = [&](const picked_folder& f) {
    return f.resolved == picked.resolved && f.held == picked.held && f.device == picked.device &&
           f.inode == picked.inode;
  };
  if (std::find_if(picked_.begin(), picked_.end(), same) == picked_.end()) picked_.push_back(picked);
}

void user_interaction::note_picked_file(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  note_picked_folder(folder.empty() ? std::string(".") : folder);
}

bool names_a_file_pattern(const std::string& path) {
  return file_name_part(path).find_first_of("*?") != std::string::npos;
}

std::string file_dialog_suggestion(const std::string& suggested) {
  if (!names_a_file_pattern(suggested)) return suggested;
  return folder_name_part(suggested);
}

std::string file_pattern_refusal(const std::string& path) {
  return "\"" + path + "\" is a pattern, not a file name: a name with * or ? is never read or written. Please enter the name of a file.";
}

std::string file_dialog_filter_entry(const std::string& text, const std::string& patterns) {
  std::string blanks = patterns;
  std::replace(blanks.begin(), blanks.end(), ';', ' ');
  return text + " (" + blanks + ")";
}

std::vector<std::string> filter_patterns(const std::string& filter_entry) {
  std::vector<std::string> patterns;
  const std::size_t open = filter_entry.rfind('(');
  if (open == std::string::npos) return patterns;
  const std::size_t close = filter_entry.find(')', open);
  std::istringstream list(filter_entry.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
  for (std::string pattern; list >> pattern;) patterns.push_back(pattern);
  return patterns;
}

std::string filter_extension(const std::string& filter_entry) {
  const std::vector<std::string> patterns = filter_patterns(filter_entry);
  if (patterns.empty() || patterns.front().rfind("*.", 0) != 0) return {};
  const std::string extension = patterns.front().substr(2);
  if (extension.empty() || extension.find_first_of("*?[]./\\") != std::string::npos) return {};
  return extension;
}

std::string name_with_filter_extension(const std::string& path, const std::string& filter_entry) {
  const std::string extension = filter_extension(filter_entry);
  const std::string name = file_name_part(path);
  if (extension.empty() || name.empty()) return path;
  for (const std::string& pattern : filter_patterns(filter_entry))
    if (wildcard_matches(pattern, name)) return path;
  return path + (name.back() == '.' ? "" : ".") + extension;
}

namespace {
// A scripted answer stands for a person's pick; the suggested name does not.
std::optional<std::string> file_answer(std::optional<std::string> scripted, const std::string& suggested) {
  if (scripted) {
    if (*scripted == "<cancel>") return std::nullopt;
    return scripted;
  }
  if (suggested.empty()) return std::nullopt;
  return suggested;
}

// The same for file dialogs: a pattern is no file, neither suggested nor
// given as the answer.
std::optional<std::string> file_name_answer(std::optional<std::string> scripted, const std::string& suggested) {
  std::optional<std::string> answer = file_answer(std::move(scripted), file_dialog_suggestion(suggested));
  if (answer && (names_a_file_pattern(*answer) || answer->empty() || answer->back() == '/')) return std::nullopt;
  return answer;
}
}  // namespace

std::optional<std::string> headless_interaction::open_file(const std::string& caption, const std::string& filter,
                                                           const std::string& suggested) {
  record("open file", caption, filter);
  auto scripted = next_answer();
  if (scripted && *scripted != "<cancel>" && !names_a_file_pattern(*scripted)) note_picked_file(*scripted);
  return file_name_answer(scripted, suggested);
}

std::optional<std::string> headless_interaction::save_file(const std::string& caption, const std::string& filter,
                                                           const std::string& suggested) {
  record("save file", caption, filter);
  auto scripted = next_answer();
  if (scripted && *scripted != "<cancel>" && !names_a_file_pattern(*scripted)) note_picked_file(*scripted);
  return file_name_answer(scripted, suggested);
}

std::optional<std::uint32_t> headless_interaction::choose_color(const std::string& caption, std::uint32_t initial) {
  record("color", caption, std::to_string(initial));
  if (auto a = next_answer()) {
    if (*a == "<cancel>") return std::nullopt;
    try {
      const long long v = std::stoll(*a);
      if (v >= 0 && v <= 0xFFFFFF) return static_cast<std::uint32_t>(v);
    } catch (...) {
    }
    return std::nullopt;
  }
  return initial;
}

std::optional<std::string> headless_interaction::choose_folder(const std::string& caption, const std::string& suggested) {
  record("folder", caption, suggested);
  auto scripted = next_answer();
  if (scripted && *scripted != "<cancel>") note_picked_folder(*scripted);
  return file_answer(scripted, suggested);
}
