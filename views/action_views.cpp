#include "views/action_views.h"

#include <filesystem>

#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/button_views.h"
#include "views/view_list_unit.h"
#include "views/views_list_unit.h"

namespace {

constexpr const char* downloads_not_available = "Configuration downloads are not available in this engine.";

bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A network path or one with a drive (or, here, an absolute path) is taken as it is.
bool absolute_name(const std::string& name) {
  return name.find("\\\\") != std::string::npos || name.find(':') != std::string::npos || (!name.empty() && name[0] == '/');
}

std::string database_template(const std::string& name) {
  return program_wide_settings().database_path + "/config_templates/" + name;
}

void command(vexor_object* boss, const std::string& text) {
  if (view_button_engine* e = button_engine_of(boss)) e->set_view_command(text);
}

}  // namespace

// ---------------------------------------------------------------------------

external_action_view::external_action_view() {
  type_spec = "External file action";
  first_line_bold = true;
}

void external_action_view::load_config(object_stream& stream) {
  lines_view::load_config(stream);
  the_external_file = read_record_text(stream, "action target");
}

void external_action_view::store_config(object_stream& stream) {
  lines_view::store_config(stream);
  save_string_to_stream(the_external_file, stream);
}

void external_action_view::edit() {
  lines_view::edit();
  if (auto target = user_interaction_service().input_box("Define external file to be launched", "Target:", the_external_file))
    the_external_file = *target;
}

void external_action_view::click(int, int, bool) {
  // The presentation folder belongs to the designer's presentations.
  if (button_engine_of(the_boss)) message_board_message("Presentations are not available in this engine.");
}

project_page_link::project_page_link() { type_spec = "Project page link"; }

void project_page_link::click(int, int, bool) {
  if (!button_engine_of(the_boss)) return;
  message_board_message("Presentations are not available in this engine.");
  command(the_boss, "");
}

jump_to_view::jump_to_view() {
  type_spec = "Jump to view";
  required_object_generation = 3.4f;
}

void jump_to_view::click(int, int, bool) {
  TView_list* page = page_of(this);
  if (auto* views = page ? dynamic_cast<Tviews_list*>(page->owner) : nullptr) views->select_view(the_external_file);
}

jump_to_configuration::jump_to_configuration() {
  type_spec = "Jump to configuration";
  required_object_generation = 3.48f;
}

void jump_to_configuration::load_config(object_stream& stream) {
  external_action_view::load_config(stream);
  if (generation_from(file_object_version, flags_gate_)) {
    database_check = stream.read_bool();
    ftp_check = stream.read_bool();
  } else {
    database_check = ftp_check = false;
  }
}

void jump_to_configuration::store_config(object_stream& stream) {
  external_action_view::store_config(stream);
  if (generation_from(program_object_version, flags_gate_)) {
    stream.write_bool(database_check);
    stream.write_bool(ftp_check);
  }
}

void jump_to_configuration::click(int, int, bool) {
  if (!button_engine_of(the_boss)) return;
  if (ftp_check) {
    show_error_message(downloads_not_available);
    command(the_boss, "");
  } else if (database_check) {
    command(the_boss, "Load " + database_template(the_external_file));
  } else if (absolute_name(the_external_file)) {
    command(the_boss, "Load " + the_external_file);
  } else {
    command(the_boss, "Load " + file_in_executable_directory(the_external_file));
  }
}

launch_external_file::launch_external_file() {
  type_spec = "Launch external file";
  required_object_generation = 3.53f;
}

void launch_external_file::click(int, int, bool) {
  if (!button_engine_of(the_boss)) return;
  if (ftp_check) {
    show_error_message(downloads_not_available);
    command(the_boss, "");
  } else if (database_check) {
    if (exists(database_template(the_external_file))) command(the_boss, "Shellexecute " + database_template(the_external_file));
  } else if (absolute_name(the_external_file)) {
    command(the_boss, "Shellexecute " + the_external_file);
  } else if (exists(file_in_executable_directory(the_external_file))) {
    command(the_boss, "Shellexecute " + file_in_executable_directory(the_external_file));
  }
}

jump_to_database_configuration::jump_to_database_configuration() {
  type_spec = "Jump to database configuration";
  required_object_generation = 1.0f;
  flags_gate_ = gate_database_jump_flags;
}

void jump_to_database_configuration::click(int, int, bool) {
  if (!button_engine_of(the_boss)) return;
  if (ftp_check)
    show_error_message(downloads_not_available);
  else if (database_check) {
    if (exists(database_template(the_external_file))) command(the_boss, "Load " + database_template(the_external_file));
  } else if (exists(file_in_executable_directory(the_external_file))) {
    command(the_boss, "Load " + file_in_executable_directory(the_external_file));
  }
}

jump_to_orvane_configuration::jump_to_orvane_configuration() {
  type_spec = "Download configuration";
  required_object_generation = 3.43f;
}

void jump_to_orvane_configuration::click(int, int, bool) {
  if (button_engine_of(the_boss)) show_error_message(downloads_not_available);
}

// ---------------------------------------------------------------------------

start_stop_action_view::start_stop_action_view() {
  type_spec = "Start/Stop action text";
  first_line_bold = true;
  required_object_generation = 3.82f;
  backup_back_color = back_color;
}

void start_stop_action_view::load_config(object_stream& stream) {
  lines_view::load_config(stream);
  backup_back_color = back_color;
}

void start_stop_action_view::store_config(object_stream& stream) {
  back_color = backup_back_color;
  lines_view::store_config(stream);
}

void start_stop_action_view::draw(drawing_surface& canvas) {
  view_engine* e = engine();
  if (e && e->fitting()) {
    the_text = {"Click here or press \"f\" to stop fitting"};
    back_color = make_rgb(255, 0, 0);
  } else {
    the_text = {"Click here or press \"f\" to start fitting"};
    back_color = backup_back_color;
  }
  translate();
  lines_view::draw(canvas);
}

void start_stop_action_view::click(int, int, bool) { command(the_boss, "Start button action"); }

// ---------------------------------------------------------------------------

void register_action_view_types() {
  const auto add = [](const char* type, auto make) {
    object_types().add(view_element_family, type,
                       [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
  };
  add("External file action", [] { return std::make_unique<external_action_view>(); });
  add("Launch file in presentation folder", [] { return std::make_unique<external_action_view>(); });
  add("Project page link", [] { return std::make_unique<project_page_link>(); });
  add("Presentation page link", [] { return std::make_unique<project_page_link>(); });
  add("Jump to view", [] { return std::make_unique<jump_to_view>(); });
  add("Jump to configuration", [] { return std::make_unique<jump_to_configuration>(); });
  add("Launch external file", [] { return std::make_unique<launch_external_file>(); });
  add("Jump to database configuration", [] { return std::make_unique<jump_to_database_configuration>(); });
  add("Download configuration", [] { return std::make_unique<jump_to_orvane_configuration>(); });
  add("Start/Stop action text", [] { return std::make_unique<start_stop_action_view>(); });
}
