/*
 * Implements the base of the model objects: names and windows, the stored root part, object files,
 * fit-parameter lists and reports. A save builds the whole file in memory through store_config and
 * then writes it in one step. A load reads the generation first, because the gates in
 * read_root_part depend on file_object_version, then takes a snapshot and calls load_config.
 * Writing is gated on program_object_version instead, so a temporary override of it produces an
 * older layout. The window is created on demand by an installed factory and owned by the object.
 */
#include "core/model_object.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/load_refusal.h"
#include "core/message_board.h"
#include "core/nv_generic_list.h"
#include "core/stream_strings.h"
#include "core/timing.h"
#include "core/user_interaction.h"

bool use_treeview = true;
bool debug_info_in_message_board = false;
bool loading_configuration = false;
bool display_blocked = false;

namespace {

int g_screen_width = 1920;
int g_screen_height = 1080;

// The float is widened before printing, so its rounding error shows: 3.19f gives 3.19000005722046.
std::string general_15(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(value));
  return buf;
}

// A stream string inside a record: a count beyond the stream is a short
// file here, not an empty text.
std::string read_record_string(object_stream& stream, const char* what) {
  // The count itself takes four bytes, so they must be there before it can be looked at.
  if (stream.remaining() < 4) throw stream_error(std::string("Unexpected end of stream in ") + what);
  const std::size_t before = stream.position();
  const std::int32_t count = stream.read_i32();
  // Going back lets load_string_from_stream read the string from its count. It also means that
  // remaining() includes the four count bytes again, hence the minus 4 below: with 10 bytes left a
  // count of 6 passes and 7 throws.
  stream.seek(before);
  if (count < 0 || static_cast<std::size_t>(count) > stream.remaining() - 4)
    throw stream_error(std::string("Stream too short for ") + what);
  return load_string_from_stream(stream);
}

}  // namespace

// Affects objects constructed afterwards and later position checks; existing objects are not
// moved. At 1920 x 1080 a new object starts at 480, 270 with a size of 960 x 540.
void set_screen_size(int width, int height) {
  g_screen_width = width;
  g_screen_height = height;
}
int screen_width() { return g_screen_width; }
int screen_height() { return g_screen_height; }

std::string generation_field_text(float value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%10.5f", static_cast<double>(value));
  return buf;
}

// ---------------------------------------------------------------------------

vexor_object::vexor_object(std::string name)
    : object_name(std::move(name)),
      left(screen_width() / 4),
      top(screen_height() / 4),
      width(screen_width() / 2),
      height(screen_height() / 2) {
  // Entries not set below stay black: 0, 1 and 11 to 32. The values are in blue-green-red order,
  // so 0x0000FF at index 2 is red and 0xFF0000 at index 4 is blue.
  col_def.fill(0x000000);
  col_def[2] = 0x0000FF;
  col_def[3] = 0x00FF00;
  col_def[4] = 0xFF0000;
  col_def[5] = 0x00FFFF;
  col_def[6] = 0xFFFF00;
  col_def[7] = 0xFF00FF;
  col_def[8] = 0xFFFFFF;
  col_def[9] = 0x646464;
  col_def[10] = 0xC0C0C0;
}

// By now the subclass parts are gone, so a virtual call that comes back from the window while it
// hides reaches this class's versions. The closing flag is set first so that such calls can see
// it.
vexor_object::~vexor_object() {
  closing = true;
  if (v_object_) {
    v_object_->hide();
    v_object_.reset();
  }
}

// ----- root part -----

root_part_record vexor_object::read_root_part(object_stream& stream) {
  // The caller must have set file_object_version from the stream's own generation; a wrong value
  // shifts every field after the first gate.
  const float g = file_object_version;
  root_part_record r;
  r.type_name = read_type_name(stream);
  if (generation_from(g, gate_name_stream_string)) {
    r.name = read_record_string(stream, "object name");
  } else {
    r.name = read_short_string(stream, short_name_capacity);
  }
  read_debug_info_message(clock_time_text() + " " + general_15(g) + "  Type: " + r.type_name +
                          "    Current object:" + r.name);
  r.left = stream.read_i16();
  r.top = stream.read_i16();
  r.width = stream.read_i16();
  r.height = stream.read_i16();
  r.vis = stream.read_bool();
  r.direct_plot_on_paint = stream.read_bool();
  // For an older file the optional stays empty, which tells take_root_lists to keep the object's
  // present colour.
  if (generation_from(g, gate_color_in_list)) r.color_in_list = stream.read_u32();
  if (generation_from(g, gate_fit_parameter_levels)) {
    // Four bytes is the least an entry can take: a level holds at least its name count, and a name
    // at least its length.
    const std::int32_t levels = stream.read_count32(4, "fit-parameter levels");
    std::vector<std::vector<std::string>> all(static_cast<std::size_t>(levels));
    for (auto& level : all) {
      const std::int32_t n = stream.read_count32(4, "fit-parameter names");
      level.resize(static_cast<std::size_t>(n));
      for (auto& name : level) name = read_record_string(stream, "fit-parameter names");
    }
    r.levels = std::move(all);
  }
  stream.read_u8();  // end marker, value ignored
  return r;
}

void vexor_object::write_root_part(object_stream& stream) {
  // These gates must match those of read_root_part one for one, in the same order. The reader
  // applies them to the generation in the file, which is the one in force here.
  const float g = program_object_version;
  write_type_name(stream, type_spec);
  if (generation_from(g, gate_name_stream_string))
    save_string_to_stream(object_name, stream);
  else
    write_short_string(stream, object_name, short_name_capacity);
  // The low 16 bits are stored as they are: -8 becomes 65528 and is read back as -8. Values
  // outside -32768 to 32767 do not survive the round trip.
  stream.write_i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(left & 0xFFFF)));
  stream.write_i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(top & 0xFFFF)));
  stream.write_i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(width & 0xFFFF)));
  stream.write_i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(height & 0xFFFF)));
  stream.write_bool(stored_visibility());
  stream.write_bool(direct_plot_on_paint);
  if (generation_from(g, gate_color_in_list)) stream.write_u32(color_in_list);
  if (generation_from(g, gate_fit_parameter_levels)) {
    stream.write_i32(static_cast<std::int32_t>(fitparameter_by_level.size()));
    for (const auto& level : fitparameter_by_level) {
      stream.write_i32(static_cast<std::int32_t>(level.size()));
      for (const auto& name : level) save_string_to_stream(name, stream);
    }
  }
  stream.write_u8(1);
}

// Without with_position the present geometry stays, but it still goes through the screen check,
// which subclasses can override.
void vexor_object::take_root_placement(const root_part_record& r, bool with_position) {
  if (with_position) {
    left = r.left;
    top = r.top;
    width = r.width;
    height = r.height;
  }
  vis = r.vis;
  direct_plot_on_paint = r.direct_plot_on_paint;
  check_position_on_screen();
}

void vexor_object::take_root_lists(const root_part_record& r) {
  if (r.color_in_list) color_in_list = *r.color_in_list;
  // Unlike the colour, levels missing from the file clear the list, so names from an earlier
  // configuration do not linger.
  if (r.levels)
    fitparameter_by_level = *r.levels;
  else
    fitparameter_by_level.clear();
}

void vexor_object::apply_root_part(const root_part_record& r) {
  object_name = r.name;
  take_root_placement(r, true);
  take_root_lists(r);
}

// The flag is what separates a window on display from one left over: show clears it, hide sets it.
void vexor_object::before_store_root_part() {
  if (v_object_can_be_deleted) delete_visual_object();
}

void vexor_object::store_config(object_stream& stream) {
  before_store_root_part();
  // The warning does not stop the save. During save_for_generation the comparison uses the older
  // generation asked for, so this is where a user learns that the object needs a newer format.
  if (program_object_version < required_object_generation) {
    show_error_message("Warning! Unsafe file created.\n\r" + object_name + " requires at least object generation " +
                       generation_field_text(required_object_generation) + " for proper file saving.");
  }
  write_root_part(stream);
}

// The record is complete before any field changes, so a stream that ends inside the root part
// leaves the object untouched. A failure in a subclass's later fields is undone by the snapshot in
// read_object_file_bytes.
void vexor_object::load_config(object_stream& stream) { apply_root_part(read_root_part(stream)); }

void vexor_object::check_position_on_screen() {
  if (debug_info_in_message_board)
    message_board_message(std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) + " " +
                          std::to_string(height));
  // On a 1920 x 1080 screen, left = -5 becomes 1, 1900 stays, and 1901 becomes 192. A top of 1050
  // becomes 1000, which keeps the upper 80 pixels of the window in reach.
  if (left < 0) left = 1;
  if (top < 0) top = 1;
  if (screen_width() < left + 20) left = screen_width() / 10;
  if (top > screen_height() - 80) top = screen_height() - 80;
}

// ----- object files -----

std::vector<std::uint8_t> vexor_object::object_file_bytes() {
  // store_config is virtual, so the bytes include the subclass's fields after the root part.
  object_stream s;
  write_generation(s);
  store_config(s);
  return s.take_bytes();
}

void vexor_object::restore_snapshot(const std::vector<std::uint8_t>& snapshot) {
  // An empty snapshot means that none could be taken, so there is nothing to go back to.
  if (snapshot.empty()) return;
  // read_generation overwrites the global with the snapshot's generation, which load_config needs
  // for its gates; the caller's value is put back at the end.
  const float file_generation = file_object_version;
  try {
    object_stream s(snapshot);
    read_generation(s);
    load_config(s);
  } catch (const std::exception&) {
    // A snapshot made by this program reads back; nothing more can be done.
  }
  file_object_version = file_generation;
}

bool vexor_object::read_object_file_bytes(const std::vector<std::uint8_t>& bytes, std::string* error,
                                          float newer_tolerance) {
  if (no_generation_head(bytes)) {
    if (error) *error = no_object_file_message(configuration_filename);
    return false;
  }
  object_stream s(bytes);
  read_generation(s);  // the head holds four bytes
  // Checked before the snapshot and before any field is read, so a file that is too new does not
  // touch the object.
  if (generation_is_newer(file_object_version, newer_tolerance)) {
    if (error) *error = newer_file_message;
    return false;
  }
  const float file_generation = file_object_version;
  // What the object was, to go back to when the file cannot be read.
  std::vector<std::uint8_t> snapshot;
  {
    // The snapshot is written at the current generation even if an older one is in force, because
    // older gates would leave fields out and a restore would lose them. The braces end the
    // override before the load.
    generation_override current(current_object_generation);
    const bool saved_can_delete = v_object_can_be_deleted;
    v_object_can_be_deleted = false;  // taking the snapshot must not free the window
    try {
      snapshot = object_file_bytes();
    } catch (const std::exception&) {
      snapshot.clear();
    }
    v_object_can_be_deleted = saved_can_delete;
  }
  // The gates of load_config read this global, so it must hold the file's generation again after
  // the snapshot work.
  file_object_version = file_generation;
  try {
    load_config(s);
    return true;
  } catch (const load_refused& e) {
    // A refusal is passed on without a restore, so code that throws load_refused must do so before
    // it changes the object. Other exceptions may come halfway through and go back to the
    // snapshot.
    if (error) *error = e.what();
    file_object_version = file_generation;
    return false;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    restore_snapshot(snapshot);
    file_object_version = file_generation;
    return false;
  }
}

void vexor_object::report_load_failure(const std::string& file, const std::string& reason) const {
  show_error_message("Error: The object file " + file + " could not be loaded:\n" + reason);
}

// Failures to read or parse the file are tried again once, while an oversized file or one without
// a generation head ends the attempts at once.
bool vexor_object::load_configuration_file(float first_tolerance, void (*too_new)(int attempt)) {
  std::string reason;
  bool ok = false;
  bool too_large = false;
  for (int attempt = 0; attempt < 2 && !ok && !too_large; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Only the last attempt counts. If the second finds the file too new, the reason stays empty
    // and too_new has the only say.
    reason.clear();
    std::string read_error;
    auto bytes = read_file_bytes(configuration_filename, object_file_limit, &read_error, &too_large);
    if (!bytes) {
      reason = read_error;
      continue;
    }
    if (no_generation_head(*bytes)) {
      show_error_message(no_object_file_message(configuration_filename));
      return false;
    }
    const float tolerance = attempt == 0 ? first_tolerance : 0.0f;
    // A separate stream looks at the generation first, so that a file that is too new goes to the
    // callback instead of becoming an error text. read_object_file_bytes starts again from the
    // first byte.
    object_stream head(*bytes);
    if (read_generation(head) && generation_is_newer(file_object_version, tolerance)) {
      too_new(attempt);
      continue;
    }
    ok = read_object_file_bytes(*bytes, &reason, tolerance);
  }
  if (!ok && !reason.empty()) report_load_failure(configuration_filename, reason);
  return ok;
}

bool vexor_object::load_configuration() {
  return load_configuration_file(0.0f, [](int) { show_error_message(newer_file_message); });
}

bool vexor_object::save_configuration() {
  std::vector<std::uint8_t> bytes;
  try {
    // Everything is serialised before the disk is touched, so an exception here leaves an existing
    // file as it was.
    bytes = object_file_bytes();
  } catch (const std::exception& e) {
    show_error_message(std::string("Error - file not created!\n") + e.what());
    return false;
  }
  std::string error;
  if (!save_file_atomically(configuration_filename, bytes, &error)) {
    show_error_message("Error - file not created!\n" + error);
    return false;
  }
  return true;
}

bool vexor_object::savetofile(const std::string& file) {
  // The name stays set whether or not the save succeeds, and later saves go to the same file.
  configuration_filename = file;
  return save_configuration();
}

bool vexor_object::loadfromfile(const std::string& file) {
  configuration_filename = file;
  return load_configuration();
}

bool vexor_object::save_for_generation(const std::string& file, float generation) {
  // Must live until the function returns, since both the generation head and the gates are written
  // inside save_configuration.
  generation_override old(generation);
  configuration_filename = file;
  return save_configuration();
}

bool vexor_object::export_using_old_file_format(const std::string& file) {
  // A file claiming a generation above the program's would hold fields its
  // own gates do not describe and could not be read back.
  const number_range generations{.minimum = 0.0, .maximum = program_object_version, .minimum_excluded = true};
  const auto value = ask_single("VEXOR object version", "Enter VEXOR object version for saving the configuration: ",
                                "2.0", generations);
  // Cancel answers the default, as the box always did.
  if (!value && !(2.0f <= program_object_version)) return false;
  // A cancelled box saves as 2.0. With a program generation of 1.5 it has already returned false
  // above, since 2.0 would be beyond the program.
  return save_for_generation(file, value ? *value : 2.0f);
}

// ----- fit-parameter levels -----

void vexor_object::fitparameters_by_level_clear_level(int level) {
  // Empties the level but keeps its place, so the levels after it keep their numbers. Levels that
  // do not exist are ignored.
  if (level >= 1 && static_cast<std::size_t>(level) <= fitparameter_by_level.size())
    fitparameter_by_level[static_cast<std::size_t>(level - 1)].clear();
}

void vexor_object::add_fitparameter_by_level(int level, const std::string& name) {
  // Missing levels are filled in as empty ones below: adding to level 3 of an empty list makes
  // three levels, and the name goes to index 2.
  if (level < 1) return;
  while (fitparameter_by_level.size() < static_cast<std::size_t>(level)) fitparameter_by_level.emplace_back();
  fitparameter_by_level[static_cast<std::size_t>(level - 1)].push_back(name);
}

// ----- reports -----

void vexor_object::Report_line(const std::string& text) {
  // Without a report window the line is dropped.
  if (report_window()) report_window()->line(text);
}

void vexor_object::write_report(workbook_service* workbook, std::uint8_t mode) {
  if (!workbook) return;
  if (!workbook->select_sheet("Object info")) {
    workbook->create_sheet("Object info");
    // Selecting again both makes the new sheet current and shows whether it was really created.
    if (!workbook->select_sheet("Object info")) {
      show_error_message("Worksheet Object info not found");
      return;
    }
  }
  if (mode == 1) {
    Report_line("_____ VEXOR object report _____");
    Report_line("");
    Report_line("Name: " + object_name);
    Report_line("Type: " + type_spec);
  }
}

void vexor_object::generate_workbook_page() {
  if (!report_window()) return;
  report_window()->select_or_create_sheet(object_name);
}

// ----- deletion and the owner chain -----

bool vexor_object::can_this_object_be_deleted(vexor_object& object) {
  if (owner) return owner->can_this_object_be_deleted(object);
  return delete_ok(object);
}

void vexor_object::show_view() {
  // Climbs to the top owner; an object without an owner does nothing here, so the effect comes
  // from an override along the chain.
  if (owner) owner->show_view();
}

// ----- names, windows and the tree -----

void vexor_object::set_object_name(const std::string& name) {
  object_name = name;
  if (v_object_) v_object_->set_caption(name);
}

void vexor_object::change_name(const std::string& name) {
  // Updates the tree and the owner's list but not the caption of the object's own window, while
  // set_object_name does the reverse.
  object_name = name;
  if (use_treeview && my_tree_node) my_tree_node->set_text(name);
  // The list window that shows this object among its rows follows the name.
  if (owner && owner->window() && dynamic_cast<object_list*>(owner)) owner->window()->refresh();
}

void vexor_object::update_my_tree_node() {
  if (use_treeview && my_tree_node) my_tree_node->set_text(object_name);
}

void vexor_object::create_treeview_item(object_tree_node*& parent) {
  // The node belongs to the tree; the object keeps only a pointer for later renaming.
  if (use_treeview && parent && parent->in_tree()) my_tree_node = parent->add_child(object_name, this);
}

bool vexor_object::visible() const { return v_object_ && v_object_->visible(); }

void vexor_object::delete_visual_object() { v_object_.reset(); }

void vexor_object::window_closed_by_user() {
  // The window deletes itself; the object only forgets it.
  (void)v_object_.release();
}

void vexor_object::copy_window_dimensions() {
  // The stored fields do not follow the window by themselves; without this call a save writes the
  // placement they last held.
  if (v_object_) v_object_->get_geometry(left, top, width, height);
}

bool vexor_object::prepare_object_window() {
  if (!v_object_) v_object_ = create_object_window(*this);
  if (!v_object_) return false;
  v_object_->set_geometry(left, top, width, height);
  v_object_->set_border_style(borderstyle);
  v_object_->set_caption(object_name);
  v_object_->check_position_on_screen();
  return true;
}

void vexor_object::show() {
  if (!prepare_object_window()) return;
  v_object_->show();
  // From here on a save must not free the window, which before_store_root_part would do while the
  // flag is set.
  v_object_can_be_deleted = false;
  update_plot();
}

void vexor_object::show_in_new_window() {
  borderstyle = window_border_style::sizeable;
  show();
}

void vexor_object::show_and_hide_immediately() {
  show();
  // Hides only the window and keeps it, whereas the object's own hide would destroy it.
  if (v_object_) v_object_->hide();
}

void vexor_object::showmodal() {
  // Does not go through prepare_object_window or show, so update_plot is not called on this path.
  if (!v_object_) v_object_ = create_object_window(*this);
  if (!v_object_) return;
  v_object_->set_geometry(left, top, width, height);
  v_object_->set_caption(object_name);
  v_object_->check_position_on_screen();
  v_object_->set_border_style(borderstyle);
  v_object_->show_modal();
}

void vexor_object::hide() {
  if (!v_object_) return;
  v_object_->hide();
  // Has to come before the reset, while the window still exists to save its settings.
  v_object_->save_settings_before_close();
  v_object_can_be_deleted = true;
  v_object_.reset();
}

// ---------------------------------------------------------------------------

nv_generic_vexor_object::nv_generic_vexor_object(std::string name) : vexor_object(std::move(name)) {}

// ----- services of the windows library and the engine -----


namespace {
object_window_factory& window_factory() {
  // Built at first use, so a factory can be installed even during static initialisation of another
  // source file.
  static object_window_factory f;
  return f;
}
}  // namespace

void set_object_window_factory(object_window_factory factory) { window_factory() = std::move(factory); }

std::unique_ptr<object_window> create_object_window(vexor_object& object) {
  // With no factory installed, as in a headless run, the null result makes show and showmodal
  // return without effect.
  if (!window_factory()) return nullptr;
  return window_factory()(object);
}
