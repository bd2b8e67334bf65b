#include "views/script_views.h"

#include <exception>

#include "core/message_board.h"

#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_lines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/view_drawing.h"
#include "views/view_page.h"

view_script_runner& script_runner() {
  static view_script_runner runner;
  return runner;
}

script_view::script_view() {
  type_spec = "Script";
  first_line_bold = true;
  required_object_generation = 3.48f;
}

void script_view::load_config(object_stream& stream) {
  lines_view::load_config(stream);
  const std::int32_t count = stream.read_count32(4, "script line count");
  the_script.clear();
  for (std::int32_t i = 0; i < count; ++i) the_script.push_back(read_record_text(stream, "script line"));
  check_the_password = stream.read_bool();
  the_password = page_password_stored_form(read_record_text(stream, "script password"));
}

void script_view::store_config(object_stream& stream) {
  lines_view::store_config(stream);
  stream.write_i32(static_cast<std::int32_t>(the_script.size()));
  for (const auto& line : the_script) save_string_to_stream(line, stream);
  stream.write_bool(check_the_password);
  save_string_to_stream(the_password, stream);
}

namespace {
script_editor_handler& script_editor() {
  static script_editor_handler handler;
  return handler;
}

// The headless form of the script editor: one question per field.
bool ask_script_values(script_editor_values& v) {
  auto& ui = user_interaction_service();
  const std::string caption = v.caption.empty() ? "Automation script" : v.caption;
  auto join = [](const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
    return joined;
  };
  auto description = ui.input_box(caption, "Description as it appears to the user in a view:", join(v.lines));
  if (!description) return false;
  auto script = ui.edit_text(caption + ": The script:", join(v.script));
  if (!script) return false;
  v.lines = lines_at_any_break(*description, after_last_break::no_line);
  v.script = lines_at_any_break(*script, after_last_break::no_line);
  v.check_password = ui.confirm(caption, "Check password when user tries to edit script", v.check_password);
  if (auto password = ui.input_box(caption, "Password:", "", input_echo::password)) v.new_password = *password;
  return true;
}
}  // namespace

void set_script_editor_handler(script_editor_handler handler) { script_editor() = std::move(handler); }

void script_view::edit() {
  if (check_the_password && !the_password.empty()) {
    auto typed = user_interaction_service().input_box("Password Dialog", "Enter password:", "", input_echo::password);
    if (!typed || !page_password_matches(the_password, *typed)) {
      user_interaction_service().show_message(object_name, "Wrong password: the script stays as it is.",
                                              message_kind::warning);
      return;
    }
  }
  script_editor_values v;
  static_cast<lines_editor_values&>(v) = editor_values(object_name, true);
  v.script = the_script;
  v.check_password = check_the_password;
  const bool ok = script_editor() && user_interaction_service().interactive() ? script_editor()(v) : ask_script_values(v);
  if (ok) {
    take_editor_values(v);
    the_script = v.script;
    check_the_password = v.check_password;
    if (!v.new_password.empty()) the_password = page_password_form(v.new_password);
  }
  translate();
}

void script_view::click(int, int, bool mouse_move_flag) {
  if (!mouse_move_flag) do_it();
}

bool doing_something = false;

void script_view::do_it() {
  if (!visible || doing_something) return;
  auto& run = script_runner().execute_script;
  if (!run) return;
  doing_something = true;
  // A command that fails ends the run; the flag is cleared and the reason
  // goes to the message board.
  try {
    run(the_boss, the_script);
  } catch (const std::exception& e) {
    message_board_message(std::string("Script ") + object_name + " ended: " + e.what());
  } catch (...) {
    message_board_message("Script " + object_name + " ended by an error.");
  }
  doing_something = false;
}

void script_view::execute_command(const std::string& command) {
  if (command != "execute" || !visible) return;
  auto& run = script_runner().process_script_line;
  if (!run) return;
  for (const auto& line : the_script) run(the_boss, line);
}

void register_script_view_types() {
  object_types().add(view_element_family, "Script", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<script_view>();
  });
}
