#pragma once
// Action elements: text lines whose click makes the engine load another
// configuration, open a file with the desktop's program, show another page
// or start and stop the fit. An element never loads anything itself: it
// leaves a command in the engine's view_command ("Load " + path,
// "Shellexecute " + path, "Start button action").
//
// Stored after the text-lines part:
//   external_action_view (and the page link, jump to view, download): the_external_file
//   jump_to_configuration, launch_external_file: + from 3.43 database_check, ftp_check
//   jump_to_database_configuration: + from 3.44 database_check, ftp_check
//   jump_to_ftp_configuration: website, user, password (as a secret-store
//   reference), filename
//   start_stop_action_view: nothing (its background colour is stored as the
//   text part's background colour)

#include <functional>
#include <string>

#include "views/text_views.h"

inline constexpr long double gate_jump_flags = 3.43L;
inline constexpr long double gate_database_jump_flags = 3.44L;

// Resolves a configuration target into the engine's view command: downloaded
// from the template website into the per-user work file, taken from the
// database folder's templates, or a path (relative ones to the program's
// folder); sets the presentation source accordingly.
void resolve_configuration_jump(vexor_object* boss, const std::string& name, bool website, bool database);

// The jump dialog of the action elements: the caller's caption and
// description, the file edit, the check boxes "File located in database
// folder" and "Download from website" (hidden for links to the presentation
// folder), the current database label, and the file open dialog's filter
// preselected for "Select".
struct jump_dialog_values {
  std::string caption, description;
  std::string file;
  bool database_check = false, ftp_check = false;
  bool show_checks = true;
  int filter_index = 1;  // 1-based, in jump_dialog_filter
  std::string database_label;
};
// The filter of the dialog's "Select" (its default extension is ".oqd").
inline constexpr const char* jump_dialog_filter =
    "QUOR configuration (*.oqd);;VEXOR configuration (*.vx2);;QUOR project (*.mvq);;All files (*)";
// The dialog the windows install; true when it closed with OK (the values
// then hold the file and the flags). Without one, or with nobody to answer,
// nothing changes.
using jump_dialog_handler = std::function<bool(jump_dialog_values& values)>;
void set_jump_dialog_handler(jump_dialog_handler handler);
bool run_jump_dialog(jump_dialog_values& values);
// "Generate relative path": the name without the program's folder in front
// (compared without regard to case); other names unchanged.
std::string path_relative_to_executable_folder(const std::string& name);

class external_action_view : public lines_view {
 public:
  external_action_view();
  std::string the_external_file;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  // Launching from the presentation folder needs the designer's presentations.
  void click(int x, int y, bool flag) override;
};

class project_page_link : public external_action_view {
 public:
  project_page_link();
  void edit() override;
  void click(int x, int y, bool flag) override;
};

class jump_to_view : public external_action_view {
 public:
  jump_to_view();
  void edit() override;
  void click(int x, int y, bool flag) override;
};

class jump_to_configuration : public external_action_view {
 public:
  jump_to_configuration();
  bool database_check = false, ftp_check = false;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void click(int x, int y, bool flag) override;

 protected:
  long double flags_gate_ = gate_jump_flags;
  // The jump dialog with the caller's caption and description, after the
  // text-lines editor closed with OK; the file and flags taken on OK.
  void edit_target(const std::string& caption, const std::string& description, int filter_index,
                   const std::string& database_label);
};

class launch_external_file : public jump_to_configuration {
 public:
  launch_external_file();
  void edit() override;
  void click(int x, int y, bool flag) override;
};

class jump_to_database_configuration : public jump_to_configuration {
 public:
  jump_to_database_configuration();
  void edit() override;
  void click(int x, int y, bool flag) override;
};

class jump_to_orvane_configuration : public external_action_view {
 public:
  jump_to_orvane_configuration();
  void edit() override;
  void click(int x, int y, bool flag) override;
};

// A jump to a configuration on an FTP site. The stored password is a
// reference to the secret store of the user who set it ("secret-store:"
// and a key); a plain password of an older file is read and stored that way
// when the element is written again. On another account the reference finds
// nothing and the password has to be entered again.
class jump_to_ftp_configuration : public external_action_view {
 public:
  jump_to_ftp_configuration();
  std::string website, user, password, filename;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void click(int x, int y, bool flag) override;

 private:
  std::string password_key_;
};

// The stored form of an element's FTP password: a secret-store reference
// (the password is stored under the key, a new key drawn when `key` is
// empty), or empty for an empty password or when the store refuses it.
std::string ftp_password_stored_form(const std::string& password, std::string& key);
// The password of a stored form: a reference is looked up in the secret
// store, any other text is a plain password of an older file.
std::string ftp_password_from_stored_form(const std::string& stored);

class start_stop_action_view : public lines_view {
 public:
  start_stop_action_view();
  colorref backup_back_color = make_rgb(128, 128, 128);
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void draw(drawing_surface& canvas) override;
  void click(int x, int y, bool flag) override;
};

void register_action_view_types();
