#pragma once
// The script element: text lines shown on the page and a script that a click
// (or the engine's after-loading and named script runs) hands to the
// engine's script interpreter.
//
// Stored after the text-lines part: int32 line count, each script line,
// check_the_password byte, the_password (its one-way form; a plain password
// of an older file is turned into that form on reading).

#include <functional>
#include <string>
#include <vector>

#include "views/text_views.h"

// How script elements reach the engine's interpreter; the engine installs
// it. Without it scripts do nothing.
struct view_script_runner {
  // Runs the lines as one script, stopping at the first failing line.
  std::function<bool(vexor_object* engine, const std::vector<std::string>& lines)> execute_script;
  // Runs one line; false when it fails.
  std::function<bool(vexor_object* engine, const std::string& line)> process_script_line;
};
view_script_runner& script_runner();

// True while a script started from a script view runs (program-wide): no
// script view starts meanwhile. "Recover script execution" clears it.
extern bool doing_something;

// What the script editor shows of a script element and gives back on OK:
// the text-lines settings, the script, the protection flag and a new
// password (empty: the stored one stays). The stored password is never shown.
struct script_editor_values : lines_editor_values {
  std::vector<std::string> script;
  bool check_password = false;
  std::string new_password;
};
// The script editor the windows install; true when closed with OK. Without it
// the description, the script and the protection are asked for in input
// boxes and a question.
using script_editor_handler = std::function<bool(script_editor_values& values)>;
void set_script_editor_handler(script_editor_handler handler);

class script_view : public lines_view, public script_element_role {
 public:
  script_view();
  std::vector<std::string> the_script;
  std::string the_password;  // one-way form, empty: none
  bool check_the_password = false;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // Asks for the password first when the script is protected; a wrong or
  // cancelled entry leaves the element as it is.
  void edit() override;
  void click(int x, int y, bool mouse_move_flag) override;
  void execute_command(const std::string& command) override;
  void do_it() override;
};

void register_script_view_types();
