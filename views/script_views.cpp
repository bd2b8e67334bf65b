#include "views/script_views.h"

#include <exception>

#include "core/message_board.h"

#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/type_registry.h"
#include "views/view_list_unit.h"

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
