#include "views/action_views.h"

#include <filesystem>

#include "core/folders.h"
#include "core/generations.h"
#include "core/path_names.h"
#include "core/secret_store.h"
#include <random>
#include <cstdio>
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/button_views.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

constexpr const char* ftp_secret_reference = "secret-store:";

bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A network path or one with a drive (or, here, an absolute path) is taken as it is.
bool absolute_name(const std::string& name) {
  return name.find("\\\\") != std::string::npos || name.find(':') != std::string::npos || (!name.empty() && name[0] == '/');
}

// The extension of a file name (with its dot), or empty.
std::string extension_of(const std::string& name) {
  const std::string file = file_name_part(name);
  const auto dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}

// The fixed work file of downloads in `folder` (the per-user folder for
// configurations that are loaded), taking the target's extension when asked
// to.
std::string work_file(const std::string& base, const std::string& target, bool take_extension,
                      const std::string& folder = application_directory()) {
  std::string work = with_slash(folder) + base;
  if (take_extension) {
    const std::string ext = extension_of(target);
    if (!ext.empty() && ext != extension_of(work)) work = work.substr(0, work.size() - extension_of(work).size()) + ext;
  }
  return work;
}

// Downloads a template of the template server into the work file; on
// failure the message with the address.
bool fetch_template(view_button_engine& e, const std::string& name, const std::string& work) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  const std::string base = e.template_base_address();
  const std::string address = base + path;
  create_user_folders();
  if (base.empty()) message_board_message("No configuration-template server is set.");
  if (!base.empty() && e.download_from_website(address, work)) return true;
  show_error_message("Error: Download failed ...\n\r" + address);
  return false;
}

// A template of the database folder; the backslashes of names written on
// Windows separate folders here too.
std::string database_template(const std::string& name) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  return program_wide_settings().database_path + "/config_templates/" + path;
}

void command(vexor_object* boss, const std::string& text) {
  if (view_button_engine* e = button_engine_of(boss)) e->set_view_command(text);
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {
jump_dialog_handler& jump_dialog() {
  static jump_dialog_handler handler;
  return handler;
}
}  // namespace

void set_jump_dialog_handler(jump_dialog_handler handler) { jump_dialog() = std::move(handler); }

bool run_jump_dialog(jump_dialog_values& values) {
  if (!jump_dialog() || !user_interaction_service().interactive()) return false;
  return jump_dialog()(values);
}

namespace {
// The name without the folder in front of it (compared without regard to
// case); the name as it is when it does not begin with the folder.
std::string without_leading_folder(const std::string& name, const std::string& folder) {
  if (folder.empty() || name.size() < folder.size()) return name;
  if (!equal_ignoring_case(std::string_view(name).substr(0, folder.size()), folder)) return name;
  return name.substr(folder.size());
}
}  // namespace

std::string path_relative_to_executable_folder(const std::string& name) {
  return without_leading_folder(name, executable_directory());
}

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
  jump_dialog_values v;
  v.caption = "Define link to file in presentation directory";
  v.description = "Select file in presentation directory: ";
  v.file = the_external_file;
  v.show_checks = false;
  v.filter_index = 4;
  std::string name = run_jump_dialog(v) ? v.file : the_external_file;
  // A click opens the name in the presentation folder: a file picked there
  // keeps only its name below that folder.
  if (view_button_engine* e = button_engine_of(the_boss)) name = without_leading_folder(name, e->presentation_folder());
  the_external_file =
      user_interaction_service().input_box("External action", "Enter external file to be processed: ", name).value_or(name);
}

void external_action_view::click(int, int, bool) {
  view_button_engine* e = button_engine_of(the_boss);
  if (!e) return;
  const std::string folder = e->presentation_folder();
  const std::string file =
      (folder.empty() ? file_in_executable_directory("") : folder) + the_external_file;
  if (exists(file)) command(the_boss, "Shellexecute " + file);
}

project_page_link::project_page_link() { type_spec = "Project page link"; }

void project_page_link::edit() {
  lines_view::edit();
  if (auto v = user_interaction_service().input_box("Presentation page link",
                                                    "Enter the name of the page you want to switch to: ",
                                                    the_external_file))
    the_external_file = *v;
}

void project_page_link::click(int, int, bool) {
  view_button_engine* e = button_engine_of(the_boss);
  if (!e) return;
  e->switch_presentation_page(the_external_file);
  command(the_boss, "");
}

jump_to_view::jump_to_view() {
  type_spec = "Jump to view";
  required_object_generation = 3.4f;
}

void jump_to_view::edit() {
  lines_view::edit();
  if (auto v = user_interaction_service().input_box("Jump to view", "Enter the name of the view you want to jump to: ",
                                                    the_external_file))
    the_external_file = *v;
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

void jump_to_configuration::edit_target(const std::string& caption, const std::string& description, int filter_index,
                                        const std::string& database_label) {
  jump_dialog_values v;
  v.caption = caption;
  v.description = description;
  v.file = the_external_file;
  v.database_check = database_check;
  v.ftp_check = ftp_check;
  v.filter_index = filter_index;
  v.database_label = database_label;
  if (!run_jump_dialog(v)) return;
  the_external_file = v.file;
  // The dialog clears one box when the other is ticked; a caller that set
  // both gets the download.
  database_check = v.database_check && !v.ftp_check;
  ftp_check = v.ftp_check;
}

void jump_to_configuration::edit() {
  if (!edit_lines("Define jump to configuration", true)) return;
  if (view_button_engine* e = button_engine_of(the_boss)) e->update_database_path();
  edit_target("Define jump to configuration", "Define configuration file to jump to", 1,
              "Folder: " + database_template(""));
}

void resolve_configuration_jump(vexor_object* boss, const std::string& name, bool website, bool database) {
  view_button_engine* e = button_engine_of(boss);
  if (!e) return;
  if (website) {
    const std::string work = work_file("___configuration_download.oqd", name, true);
    if (fetch_template(*e, name, work)) {
      e->set_presentation_source(folder_name_part(name), false, true);
      command(boss, "Load " + work);
    } else {
      command(boss, "");
    }
  } else if (database) {
    e->set_presentation_source(folder_name_part(name), true, false);
    command(boss, "Load " + database_template(name));
  } else {
    // A path: the presentation source becomes a folder; its path stays.
    e->set_presentation_source(e->presentation_folder(), false, false);
    if (absolute_name(name))
      command(boss, "Load " + name);
    else
      command(boss, "Load " + file_in_executable_directory(name));
  }
}

void jump_to_configuration::click(int, int, bool) {
  resolve_configuration_jump(the_boss, the_external_file, ftp_check, database_check);
}

launch_external_file::launch_external_file() {
  type_spec = "Launch external file";
  required_object_generation = 3.53f;
}

void launch_external_file::edit() {
  if (!edit_lines("Define external file to be launched", false)) return;
  edit_target("Select external file to be launched", "Set external file ...", 4, {});
}

void launch_external_file::click(int, int, bool) {
  view_button_engine* e = button_engine_of(the_boss);
  if (!e) return;
  if (ftp_check) {
    // A file opened by the desktop's program lies where the launch check
    // lets it be opened: the per-user data folder, outside the program's own
    // folders.
    const std::string work =
        work_file("___configuration_download.oqd", the_external_file, true, application_data_directory());
    command(the_boss, fetch_template(*e, the_external_file, work) ? "Shellexecute " + work : std::string());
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

void jump_to_database_configuration::edit() {
  if (!edit_lines("Define jump to configuration", false)) return;
  edit_target("Define jump to configuration", "Define configuration file to jump to", 1, {});
}

void jump_to_database_configuration::click(int, int, bool) {
  view_button_engine* e = button_engine_of(the_boss);
  if (!e) return;
  if (ftp_check) {
    const std::string work = work_file("___configuration_download.oqd", the_external_file, false);
    if (fetch_template(*e, the_external_file, work)) command(the_boss, "Load " + work);
  } else if (database_check) {
    if (exists(database_template(the_external_file))) command(the_boss, "Load " + database_template(the_external_file));
  } else if (exists(file_in_executable_directory(the_external_file))) {
    command(the_boss, "Load " + file_in_executable_directory(the_external_file));
  }
}

jump_to_orvane_configuration::jump_to_orvane_configuration() {
  type_spec = "Download configuration";
  required_object_generation = 3.43f;
}

void jump_to_orvane_configuration::edit() {
  lines_view::edit();
  if (auto v = user_interaction_service().input_box(
          "Download configuration", "Enter the name of the database configuration you want to download: ",
          the_external_file))
    the_external_file = *v;
}

void jump_to_orvane_configuration::click(int, int, bool) {
  view_button_engine* e = button_engine_of(the_boss);
  if (!e) return;
  const std::string work = work_file("___configuration_download.oqd", the_external_file, false);
  if (fetch_template(*e, the_external_file, work)) command(the_boss, "Load " + work);
}

// ---------------------------------------------------------------------------

namespace {
std::string ftp_secret_name(const std::string& key) { return "view element FTP password " + key; }
}  // namespace

std::string ftp_password_stored_form(const std::string& password, std::string& key) {
  if (password.empty()) return {};
  secret_store store;
  if (!key.empty()) {
    // A key whose entry holds another password is not reused.
    auto held = store.load(ftp_secret_name(key));
    if (held && *held != password) key.clear();
  }
  if (key.empty()) {
    std::random_device rd;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
    key = buf;
  }
  std::string why;
  if (!store.store(ftp_secret_name(key), password, &why)) {
    message_board_message(why);
    return {};
  }
  return ftp_secret_reference + key;
}

std::string ftp_password_from_stored_form(const std::string& stored) {
  if (stored.rfind(ftp_secret_reference, 0) != 0) return stored;
  std::string why;
  auto password = secret_store().load(ftp_secret_name(stored.substr(std::string(ftp_secret_reference).size())), &why);
  if (!why.empty()) message_board_message(why);
  return password.value_or("");
}

jump_to_ftp_configuration::jump_to_ftp_configuration() {
  type_spec = "Jump to FTP configuration";
  required_object_generation = 3.58f;
}

void jump_to_ftp_configuration::load_config(object_stream& stream) {
  external_action_view::load_config(stream);
  website = read_record_text(stream, "FTP site");
  user = read_record_text(stream, "FTP user");
  const std::string stored = read_record_text(stream, "FTP password");
  filename = read_record_text(stream, "FTP file");
  password = ftp_password_from_stored_form(stored);
  password_key_ = stored.rfind(ftp_secret_reference, 0) == 0 ? stored.substr(std::string(ftp_secret_reference).size())
                                                             : std::string();
}

void jump_to_ftp_configuration::store_config(object_stream& stream) {
  external_action_view::store_config(stream);
  save_string_to_stream(website, stream);
  save_string_to_stream(user, stream);
  save_string_to_stream(ftp_password_stored_form(password, password_key_), stream);
  save_string_to_stream(filename, stream);
}

void jump_to_ftp_configuration::edit() {
  lines_view::edit();
  auto& ui = user_interaction_service();
  if (auto v = ui.input_box("Define jump to FTP configuration", "Website: ", website)) website = *v;
  if (auto v = ui.input_box("Define jump to FTP configuration", "User: ", user)) user = *v;
  if (auto v = ui.input_box("Define jump to FTP configuration", "Password (empty keeps the stored one): ", "",
                             input_echo::password))
    if (!v->empty()) password = *v;
  if (auto v = ui.input_box("Define jump to FTP configuration", "File name: ", filename)) filename = *v;
}

void jump_to_ftp_configuration::click(int, int, bool) {
  view_button_engine* e = button_engine_of(the_boss);
  if (!e) return;
  create_user_folders();
  const std::string work = work_file("___ftp_download.oqd", filename, true);
  std::error_code ec;
  std::filesystem::remove(work, ec);
  if (!e->download_from_ftp(website, user, password, work, filename)) {
    show_error_message("Download failed!");
    return;
  }
  e->take_ftp_site(website, user, password, filename);
  command(the_boss, "Load " + work);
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
  add("Jump to FTP configuration", [] { return std::make_unique<jump_to_ftp_configuration>(); });
  add("Start/Stop action text", [] { return std::make_unique<start_stop_action_view>(); });
}
