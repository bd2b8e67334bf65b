/*
 * Gives the form-based object its loading, saving and window handling, and finds the engine main
 * window above an object. Model fields such as left, top, width and height outlive the window:
 * they are copied from it before storing or releasing, and put back into it when a root part is
 * applied. Loading and saving report failures on the message board. Deletion questions, view
 * requests and edit notices travel upwards along the owner links.
 */
#include "core/form_object.h"
#include "core/object_edits.h"

#include <filesystem>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"

Tgeneric_vexor_object::Tgeneric_vexor_object(std::string name) : vexor_object(std::move(name)) {
  direct_plot_on_paint = true;
  check_position_on_screen();
}

std::string Tgeneric_vexor_object::newer_file_long_message(float file_generation, float program_generation) {
  const std::string nl = "\n\r";
  return std::string(newer_file_message) + nl + "You need object generation " + generation_text(file_generation) +
         " to read the file." + nl + "Unfortunately you have version " + generation_text(program_generation) +
         " only." + nl + nl + "Possible solutions:" + nl + " - update to the latest program version" + nl +
         " - ask the author of the configuration to save it in your format";
}

bool Tgeneric_vexor_object::load_configuration() {
  // The first attempt reads a file a little newer than the program; the
  // second refuses every newer file without a message.
  return load_configuration_file(newer_file_tolerance, [](int attempt) {
    // With the program at 4.98001, a file of 4.9801 lies within the tolerance, while one of 4.9802
    // brings up this message.
    if (attempt == 0) show_error_message(newer_file_long_message(file_object_version, program_object_version));
  });
}

bool Tgeneric_vexor_object::save_configuration() {
  const std::string head = "Error saving file:\n\r\n\r";
  std::vector<std::uint8_t> bytes;
  try {
    // The whole object is serialised in memory first, so an exception here leaves the target file
    // untouched.
    bytes = object_file_bytes();
  } catch (const std::exception& e) {
    show_error_message(head + "Saving to local temporary file failed.\n" + e.what());
    return false;
  }
  std::string error;
  if (!save_file_atomically(configuration_filename, bytes, &error)) {
    // The new content is written beside the target and renamed over it; a
    // failure at either step leaves the old file as it was.
    const bool rename_stage = error.rfind("Could not replace", 0) == 0;
    // The stage is told only by how the error text begins, so the wording "Could not replace" must
    // stay in step with save_file_atomically.
    show_error_message(head +
                       (rename_stage ? "Renaming temporary file in destination folder failed."
                                     : "Copying local temporary file to destination folder failed.") +
                       "\n" + error);
    return false;
  }
  // With the error code a size that cannot be read ends in the message below instead of an
  // exception.
  std::error_code ec;
  const auto size = std::filesystem::file_size(configuration_filename, ec);
  if (ec || size < 1) {
    show_error_message(head + "Generated file has zero length:\n\r" + configuration_filename);
    return false;
  }
  return true;
}

void Tgeneric_vexor_object::apply_root_part(const root_part_record& r) {
  if (!r.name.empty()) change_name(r.name);
  take_root_placement(r, position_update);
  // Comes after the placement is taken, so that an existing window gets the resulting fields;
  // without a window only the fields change.
  if (window()) window()->set_geometry(left, top, width, height);
  take_root_lists(r);
  change_name(object_name);
}

void Tgeneric_vexor_object::before_store_root_part() { copy_window_dimensions(); }

bool Tgeneric_vexor_object::stored_visibility() const { return visible(); }

bool Tgeneric_vexor_object::can_this_object_be_deleted(vexor_object& object) {
  // The question climbs recursively, and only the topmost form-based owner calls delete_ok, still
  // with the object first asked about.
  if (auto* form_owner = dynamic_cast<Tgeneric_vexor_object*>(owner))
    return form_owner->can_this_object_be_deleted(object);
  return delete_ok(object);
}

void Tgeneric_vexor_object::show_view() {
  if (auto* form_owner = dynamic_cast<Tgeneric_vexor_object*>(owner)) form_owner->show_view();
  if (owner_object && !dynamic_cast<Tgeneric_vexor_object*>(owner_object)) owner_object->show_view();
}

void Tgeneric_vexor_object::show() {
  vexor_object::show();
  // Read after the base class has shown the object, so vis holds the resulting state.
  vis = visible();
}

void Tgeneric_vexor_object::show_in_new_window() {
  borderstyle = window_border_style::sizeable;
  show();
}

void Tgeneric_vexor_object::free_resources() {
  // Must precede the deletion, as the dimensions are taken from the window.
  copy_window_dimensions();
  delete_visual_object();
}

void Tgeneric_vexor_object::restore_resources() { show(); }

// ---------------------------------------------------------------------------

vexor_object* find_engine_main_object(vexor_object* object) {
  // Owner chains are short; the bound only protects against a cycle.
  for (int depth = 0; object && depth < 1000; ++depth) {
    if (object->as_engine_main_window()) return object;
    vexor_object* next = object->owner;
    // owner_object is followed only where owner is null, so an owner takes precedence.
    if (!next)
      if (auto* form = dynamic_cast<Tgeneric_vexor_object*>(object)) next = form->owner_object;
    object = next;
  }
  return nullptr;
}

engine_main_window* find_engine_main_window(vexor_object* object) {
  vexor_object* main = find_engine_main_object(object);
  return main ? main->as_engine_main_window() : nullptr;
}

void notify_object_edited(vexor_object& object) {
  // Without a main window the cast of a null pointer gives null, and the edit goes unreported.
  if (auto* listener = dynamic_cast<object_edit_listener*>(find_engine_main_window(&object)))
    listener->object_edited(object);
}
