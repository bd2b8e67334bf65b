#pragma once
// The user-interaction service: every message box, question, input box,
// choice and file or folder dialog of model code goes through it. The apps
// install the Qt implementation when a person is there; tests, hidden
// engines and the station use the headless one, which answers from the
// caller's defaults or from a scripted queue and logs every question to the
// message board. Nothing unattended ever waits for a person.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum class message_kind { information, warning, error };

// A folder a person picked, held by what it was at the pick: its path
// resolved then (links followed once, never again) and, when it existed,
// its device and inode, so that a folder put in its place later (a link or
// another folder of that name) is not the folder picked.
struct picked_folder {
  std::string resolved;
  bool held = false;  // device and inode were taken
  std::uint64_t device = 0, inode = 0;
};
// How an input box shows what is typed: as it is, or hidden (passwords).
enum class input_echo { normal, password };

class user_interaction {
 public:
  virtual ~user_interaction() = default;
  // A modal message box (logged headless).
  virtual void show_message(const std::string& caption, const std::string& text,
                            message_kind kind = message_kind::information) = 0;
  // Yes/no question; headless answers default_answer.
  virtual bool confirm(const std::string& caption, const std::string& question, bool default_answer) = 0;
  // Yes/no/cancel question: 1 yes, 0 no, -1 cancel.
  virtual int confirm_cancel(const std::string& caption, const std::string& question, int default_answer) = 0;
  // Input box; empty when cancelled. Headless answers the default value.
  virtual std::optional<std::string> input_box(const std::string& caption, const std::string& prompt,
                                               const std::string& default_value) = 0;
  // The same with the typing shown as `echo` says; a password box never
  // shows what is typed. Without an override the plain input box (the
  // headless service answers it in the same way).
  virtual std::optional<std::string> input_box(const std::string& caption, const std::string& prompt,
                                               const std::string& default_value, input_echo /*echo*/) {
    return input_box(caption, prompt, default_value);
  }
  // Choice from a list; index or empty when cancelled.
  virtual std::optional<int> choose(const std::string& caption, const std::string& prompt,
                                    const std::vector<std::string>& items, int default_index) = 0;
  // File dialogs. filter: "Text files (*.txt);;All files (*)". Headless answers
  // the suggested name, or nothing when it is empty. A suggestion that is a
  // pattern ("*.std") never fills the name box, and a name with '*' or '?'
  // is never answered (names_a_file_pattern).
  virtual std::optional<std::string> open_file(const std::string& caption, const std::string& filter,
                                               const std::string& suggested) = 0;
  virtual std::optional<std::string> save_file(const std::string& caption, const std::string& filter,
                                               const std::string& suggested) = 0;
  virtual std::optional<std::string> choose_folder(const std::string& caption, const std::string& suggested) = 0;
  // File dialogs that also answer which filter (1-based, in the order of
  // `filter`) was chosen; the filter_index given is preselected. Without an
  // override, the plain dialogs with the given filter kept.
  struct file_choice {
    std::string path;
    int filter_index = 1;
  };
  virtual std::optional<file_choice> open_file_of_type(const std::string& caption, const std::string& filter,
                                                       const std::string& suggested, int filter_index) {
    auto path = open_file(caption, filter, suggested);
    if (!path) return std::nullopt;
    return file_choice{*path, filter_index};
  }
  virtual std::optional<file_choice> save_file_of_type(const std::string& caption, const std::string& filter,
                                                       const std::string& suggested, int filter_index) {
    auto path = save_file(caption, filter, suggested);
    if (!path) return std::nullopt;
    return file_choice{*path, filter_index};
  }
  // A colour (red in the lowest byte); empty when cancelled. Without an
  // override nothing is chosen.
  virtual std::optional<std::uint32_t> choose_color(const std::string& /*caption*/, std::uint32_t /*initial*/) {
    return std::nullopt;
  }
  // A multi-line text editor on a text; the edited text, empty when
  // cancelled. Without an override the input box with the text as default.
  virtual std::optional<std::string> edit_text(const std::string& caption, const std::string& text) {
    return input_box(caption, "", text);
  }
  // Opens a page or file, given as an address ("file:///..." for a file),
  // with the desktop's program for it; no shell ever sees the text. True
  // when the desktop took it. Without an override nothing opens.
  virtual bool open_with_desktop(const std::string& /*caption*/, const std::string& /*address*/) { return false; }
  // True when a person can answer (the Qt implementation with a display).
  virtual bool interactive() const = 0;

  // The folders a person picked in this session's dialogs: the folder of a
  // picked file, a picked folder (file commands of configurations may use
  // them, core/file_access.h). Answers nobody gave (a headless default) do
  // not count.
  std::vector<picked_folder> picked_folders() const;
  // A folder the person accepted in a question of this session (a database
  // folder that a configuration brought) counts as picked.
  void note_confirmed_folder(const std::string& path) { note_picked_folder(path); }

 protected:
  void note_picked_file(const std::string& path);
  void note_picked_folder(const std::string& path);

 private:
  mutable std::mutex picked_mutex_;
  std::vector<picked_folder> picked_;
};

// The headless implementation. Answers are taken from the scripted queue
// first (in order, one per question), then from the caller's default.
class headless_interaction : public user_interaction {
 public:
  using user_interaction::input_box;
  struct logged_question {
    std::string kind, caption, text;
  };

  void show_message(const std::string& caption, const std::string& text, message_kind kind) override;
  bool confirm(const std::string& caption, const std::string& question, bool default_answer) override;
  int confirm_cancel(const std::string& caption, const std::string& question, int default_answer) override;
  std::optional<std::string> input_box(const std::string& caption, const std::string& prompt,
                                       const std::string& default_value) override;
  std::optional<int> choose(const std::string& caption, const std::string& prompt,
                            const std::vector<std::string>& items, int default_index) override;
  std::optional<std::string> open_file(const std::string& caption, const std::string& filter,
                                       const std::string& suggested) override;
  std::optional<std::string> save_file(const std::string& caption, const std::string& filter,
                                       const std::string& suggested) override;
  std::optional<std::string> choose_folder(const std::string& caption, const std::string& suggested) override;
  // A scripted answer is the colour's number; without one the initial colour.
  std::optional<std::uint32_t> choose_color(const std::string& caption, std::uint32_t initial) override;
  // Nobody is there to read a page: the request is logged ("open", the
  // address) and nothing starts; the answer is false.
  bool open_with_desktop(const std::string& caption, const std::string& address) override;
  bool interactive() const override { return false; }

  // Scripted answers: "yes"/"no"/"cancel" for questions, a text for input
  // boxes and file dialogs, a number for choices; "<cancel>" cancels.
  void queue_answer(std::string answer);
  std::vector<logged_question> log() const;
  void clear_log();
  // Log every question to the message board as well (on by default).
  void set_log_to_board(bool on) { to_board_ = on; }

 private:
  std::optional<std::string> next_answer();
  void record(const std::string& kind, const std::string& caption, const std::string& text);
  mutable std::mutex mutex_;
  std::deque<std::string> answers_;
  std::vector<logged_question> log_;
  bool to_board_ = true;
};

// True when the file-name part of `path` holds a wildcard ('*' or '?'): a
// filter's pattern ("*.csv"), never the name of a file to read or write.
bool names_a_file_pattern(const std::string& path);
// One format of a file dialog's filter, "JCAMP format (*.dx *.jdx *.jcm)",
// from a format table's text and patterns; the tables join several patterns
// of one format with ';' ("*.dx;*.jdx;*.jcm"), the dialogs want blanks.
std::string file_dialog_filter_entry(const std::string& text, const std::string& patterns);
// The whole filter of a file dialog ("text (patterns);;text (patterns)...")
// from a format table whose entries hold `filter_text` and `pattern`.
template <class Table>
std::string file_dialog_filter(const Table& table) {
  std::string filter;
  for (const auto& entry : table) {
    if (!filter.empty()) filter += ";;";
    filter += file_dialog_filter_entry(entry.filter_text, entry.pattern);
  }
  return filter;
}
// The patterns of one format of a filter ("Configuration (*.oqd *.vx2)"
// gives "*.oqd" and "*.vx2").
std::vector<std::string> filter_patterns(const std::string& filter_entry);
// The extension (without its point) that a save dialog adds to a name typed
// without one when `filter_entry` ("Configuration (*.oqd *.vx2)") is chosen:
// that of its first pattern; empty when the pattern names no extension
// ("*", "*.*", "data*").
std::string filter_extension(const std::string& filter_entry);
// The name a save dialog answers when `filter_entry` is chosen: the name as
// typed when its file name matches one of the entry's patterns (or the entry
// names no extension), otherwise the name with the entry's extension added,
// so that "disc 4.5" or "glass 2.1 mm" is saved as "disc 4.5.oqd" and is
// listed and opened again under its filter.
std::string name_with_filter_extension(const std::string& path, const std::string& filter_entry);
// What a file dialog's name box starts with: the suggestion, or only its
// folder (empty without one) when the suggestion is a pattern.
std::string file_dialog_suggestion(const std::string& suggested);
// The message when a dialog was left with such a name.
std::string file_pattern_refusal(const std::string& path);

// The service in use; headless until an app installs another.
user_interaction& user_interaction_service();
// Installs a service and returns the previous one.
std::unique_ptr<user_interaction> set_user_interaction_service(std::unique_ptr<user_interaction> service);
