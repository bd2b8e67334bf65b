#pragma once
// The user interaction service of the windowed programs: message boxes,
// questions, input boxes, choices and file and folder dialogs. Calls from
// other threads are carried to the main thread and wait for the answer.

#include <map>
#include <mutex>
#include <string>

#include "core/user_interaction.h"

class QWidget;

class qt_user_interaction : public user_interaction {
 public:
  // parent: the window the dialogs belong to (none for top-level dialogs).
  explicit qt_user_interaction(QWidget* parent = nullptr) : parent_(parent) {}

  void show_message(const std::string& caption, const std::string& text, message_kind kind) override;
  bool confirm(const std::string& caption, const std::string& question, bool default_answer) override;
  int confirm_cancel(const std::string& caption, const std::string& question, int default_answer) override;
  std::optional<std::string> input_box(const std::string& caption, const std::string& prompt,
                                       const std::string& default_value) override;
  std::optional<std::string> input_box(const std::string& caption, const std::string& prompt,
                                       const std::string& default_value, input_echo echo) override;
  std::optional<int> choose(const std::string& caption, const std::string& prompt,
                            const std::vector<std::string>& items, int default_index) override;
  std::optional<std::string> open_file(const std::string& caption, const std::string& filter,
                                       const std::string& suggested) override;
  std::optional<std::string> save_file(const std::string& caption, const std::string& filter,
                                       const std::string& suggested) override;
  std::optional<std::string> choose_folder(const std::string& caption, const std::string& suggested) override;
  std::optional<std::uint32_t> choose_color(const std::string& caption, std::uint32_t initial) override;
  std::optional<std::string> edit_text(const std::string& caption, const std::string& text) override;
  std::optional<file_choice> open_file_of_type(const std::string& caption, const std::string& filter,
                                               const std::string& suggested, int filter_index) override;
  std::optional<file_choice> save_file_of_type(const std::string& caption, const std::string& filter,
                                               const std::string& suggested, int filter_index) override;
  bool open_with_desktop(const std::string& caption, const std::string& address) override;
  bool interactive() const override { return true; }

 private:
  // Where a file dialog starts: at the suggestion when it names its folder;
  // otherwise in the folder last used in this session for the kind of file
  // (the extension of the filter's first format; one kind for filters of
  // any file), else in the folder of the configuration in use, else in the
  // home folder; never in the working folder the program was started from.
  std::string file_dialog_start(const std::string& filter, const std::string& suggested) const;
  void note_used_folder(const std::string& filter, const std::string& path);
  static std::string file_kind(const std::string& filter);

  QWidget* parent_;
  mutable std::mutex last_folders_mutex_;
  std::map<std::string, std::string> last_folders_;  // by file_kind
};
