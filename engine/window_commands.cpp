// Commands of the engine main window that change what it shows or when it
// acts: presentations, the parameter animation, the arrangement of the
// spectrum and layer stack windows, and the database folder.

#include <algorithm>
#include <optional>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/numeric_routines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_record.h"
#include "fitting/fit_parameter.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_database_folder.h"
#include "optical_constants/df_database_browser.h"
#include "optical_constants/material_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/field_base.h"

namespace {

// Both ways of starting a sweep and the interval question use this caption, so their messages look
// alike.
constexpr const char* animation_caption = "Parameter variation: Animation";
constexpr file_size_limit page_list_limit{page_list_max_bytes, "page list"};

// The window's callbacks are optional. Calling an empty std::function throws
// std::bad_function_call, so an unset one is skipped here.
void notify(const std::function<void()>& f) {
  if (f) f();
}

// The animated parameter at a value: sent to its source, recalculated and
// redrawn.
void show_animated_value(TVEXOR_98_main& m, fit_parameter& p, float value) {
  // The value goes into best_value first because send_best_value takes no argument. Data is
  // updated before the plot, which would otherwise still be drawn from the previous step.
  p.best_value = value;
  p.send_best_value();
  m.update_data();
  m.update_plot();
}

// Ends a sweep: the window stops its timer and the parameter gets its value
// from before the sweep back.
void end_parameter_animation(TVEXOR_98_main& m, fit_parameter& p) {
  // Clearing the flag comes first: a tick arriving during the callback or the recalculation below
  // then returns at once. The step counter stays as it is, since both ways of starting a sweep set
  // it to zero.
  m.parameter_animation_running = false;
  if (m.parameter_animation_switched) m.parameter_animation_switched(false, m.parameter_animation_interval);
  show_animated_value(m, p, m.parameter_animation_backup);
}

}  // namespace

// ----- presentation -----

bool TVEXOR_98_main::open_presentation(const std::string& folder) {
  // With an error_code the filesystem tests do not throw; a path that cannot be examined simply
  // counts as no directory.
  std::error_code ec;
  // The list of pages is read before anything changes: one beyond the limit
  // is refused, a missing one names no page.
  std::optional<std::string> list;
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) {
    bool too_large = false;
    list = read_file_text_or_show_refusal((std::filesystem::path(folder) / "the_show.txt").string(), page_list_limit,
                                          refusal_shown::as_error, nullptr, &too_large);
    // Leaving here keeps the presentation that was open, with its path, pages and selection,
    // because nothing has been assigned yet.
    if (too_large) return false;
  }
  presentation_path = folder;
  presentation_path_refers_to_database = presentation_path_refers_to_website = false;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
  // update_presentation joins path and page name without adding a separator, so the path must end
  // in one: "C:\show" becomes "C:\show/". back() is defined because an empty folder has already
  // returned.
  if (presentation_path.back() != '/' && presentation_path.back() != '\\') presentation_path += '/';
  presentation_controls_visible = true;
  presentation_page_names.clear();
  // Without a list the stream is empty and the presentation has no pages. It still counts as open,
  // and update_presentation then returns without loading anything.
  std::istringstream show(list.value_or(std::string()));
  std::string line;
  while (std::getline(show, line)) {
    // getline splits at the line feed only, so a list with CR LF line ends would leave a carriage
    // return on each name and no page file would be found. Blank lines stay in the list as pages,
    // which keeps the index equal to the line position.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    presentation_page_names.push_back(line);
  }
  presentation_page_selected = 0;
  last_presentation_index = 0;
  // Called once with the new page list before the first page is loaded, and again after loading,
  // when the configuration may have changed.
  notify(presentation_changed);
  update_presentation();
  notify(presentation_changed);
  return true;
}

// With no pages the selection is left alone, and update_presentation finds it out of range.
// Otherwise the first page is loaded even if it is selected already.
void TVEXOR_98_main::presentation_start() {
  // The page being left is noted before the selection moves. update_presentation overwrites it
  // with the new page once that page's file is found, so the two differ afterwards only if no page
  // file was there to load.
  last_presentation_index = presentation_page_selected;
  if (!presentation_page_names.empty()) presentation_page_selected = 0;
  update_presentation();
  notify(presentation_changed);
}

// On the first page the selection stays at 0, and that page is loaded again, which brings back its
// configuration.
void TVEXOR_98_main::presentation_previous() {
  last_presentation_index = presentation_page_selected;
  if (presentation_page_selected > 0) --presentation_page_selected;
  update_presentation();
  notify(presentation_changed);
}

void TVEXOR_98_main::presentation_next() {
  last_presentation_index = presentation_page_selected;
  // The size is made an int before 1 is subtracted. For an empty list this gives -1 and the index
  // stays put, whereas the unsigned size would wrap to a huge number. On the last page the same
  // page is loaded again.
  if (presentation_page_selected < static_cast<int>(presentation_page_names.size()) - 1) ++presentation_page_selected;
  update_presentation();
  notify(presentation_changed);
}

void TVEXOR_98_main::presentation_select(int index) {
  // An index outside the list changes nothing and calls no callback, unlike the stepping commands,
  // which stop at the ends.
  if (index < 0 || index >= static_cast<int>(presentation_page_names.size())) return;
  presentation_page_selected = index;
  update_presentation();
  notify(presentation_changed);
}

void TVEXOR_98_main::update_presentation() {
  const int n = static_cast<int>(presentation_page_names.size());
  if (presentation_page_selected < 0 || presentation_page_selected >= n) return;
  const std::string page = presentation_page_names[static_cast<std::size_t>(presentation_page_selected)];
  const std::string file = presentation_path + page;
  std::error_code ec;
  // An empty name is tested by itself, since the joined path would then be just the folder. A page
  // that is not found leaves the loaded configuration and last_presentation_index untouched, while
  // the selection has already moved.
  if (page.empty() || !std::filesystem::is_regular_file(file, ec)) {
    message_board_message("Presentation page " + file + " not found.");
    return;
  }
  // Only a successful load adds a history entry. The index below is set either way, as the page
  // file was there.
  if (load_configuration_file(file)) history_snapshot();
  last_presentation_index = presentation_page_selected;
}

// ----- parameter animation -----

bool TVEXOR_98_main::parameter_animation_has_parameter() const {
  const fit_parameter* p = parameter_animation_the_parameter.get();
  // The test is an inclusive range over the enumeration, so it depends on the order of its values:
  // a new source kind placed between these two becomes animatable.
  return p && p->mode >= fit_source_material && p->mode <= fit_source_layer_stack;
}

bool TVEXOR_98_main::start_parameter_animation(const std::string& minimum, const std::string& maximum,
                                               const std::string& points) {
  auto& ui = user_interaction_service();
  if (!parameter_animation_has_parameter()) return false;
  fit_parameter& p = *parameter_animation_the_parameter;
  // The backup is read from best_value right after this call, because the sweep overwrites
  // best_value at every step and end_parameter_animation needs the starting value.
  p.get_original_value();
  parameter_animation_backup = p.best_value;
  float low = 0.0f, high = 0.0f;
  std::int32_t count = 0;
  // At least two points are needed because the step formula divides by count - 1. The limits may
  // come in either order: from 5 to 1 in 3 points the sweep shows 5, 3 and 1.
  if (!number_from_string(trim(minimum), low) || !number_from_string(trim(maximum), high) ||
      !integer_from_string(trim(points), count) || count < 2) {
    ui.show_message(animation_caption, "Error in animation parameters!", message_kind::error);
    return false;
  }
  if (fitting()) {
    ui.show_message(animation_caption, "Animation cannot be started while fitting!", message_kind::error);
    return false;
  }
  // The limits are stored only after all checks have passed, so a refused start leaves those of
  // the last sweep for repeat_parameter_animation.
  parameter_animation_min = low;
  parameter_animation_max = high;
  parameter_animation_np = count;
  parameter_animation_count = 0;
  parameter_animation_running = true;
  if (parameter_animation_switched) parameter_animation_switched(true, parameter_animation_interval);
  return true;
}

// Called by the window's timer, one step for each call. From 1 to 3 in 5 points the ticks show 1,
// 1.5, 2, 2.5 and 3, and the sixth restores the value from before.
void TVEXOR_98_main::parameter_animation_tick() {
  if (!parameter_animation_running || !parameter_animation_has_parameter()) return;
  fit_parameter& p = *parameter_animation_the_parameter;
  // repeat_parameter_animation starts with the stored number of points without checking it, so the
  // lower bound of 2 here keeps the divisor np - 1 from becoming zero.
  const int np = std::max<std::int32_t>(2, parameter_animation_np);
  if (parameter_animation_count < np) {
    // Step k of np: min + (max - min) k / (np - 1).
    show_animated_value(*this, p,
                        parameter_animation_min + (parameter_animation_max - parameter_animation_min) *
                                                      static_cast<float>(parameter_animation_count) /
                                                      static_cast<float>(np - 1));
    ++parameter_animation_count;
  } else {
    // The tick after the last step (which stays on screen for one
    // interval) ends the sweep.
    end_parameter_animation(*this, p);
  }
}

// Works as a switch: a running sweep is stopped and its parameter restored, otherwise one starts
// with the stored limits and number of points. While a fit runs it does neither.
void TVEXOR_98_main::repeat_parameter_animation() {
  auto& ui = user_interaction_service();
  if (fitting()) {
    ui.show_message(animation_caption, "Animation cannot be started while fitting!", message_kind::error);
    return;
  }
  if (!parameter_animation_has_parameter()) return;
  fit_parameter& p = *parameter_animation_the_parameter;
  if (!parameter_animation_running) {
    // The backup is taken anew, since the parameter may have changed since the last sweep and an
    // old backup would undo that.
    p.get_original_value();
    parameter_animation_backup = p.best_value;
    parameter_animation_count = 0;
    parameter_animation_running = true;
    if (parameter_animation_switched) parameter_animation_switched(true, parameter_animation_interval);
    return;
  }
  end_parameter_animation(*this, p);
}

bool TVEXOR_98_main::edit_parameter_animation_interval() {
  const auto answer = ask_integer(animation_caption, "Change refresh interval: ",
                                  std::to_string(parameter_animation_interval), 1, INT32_MAX, refusals_not_accepted("Selected refresh interval"));
  // Without an answer the interval stays as it was.
  if (!answer) return false;
  const std::int32_t value = *answer;
  parameter_animation_interval = value;
  // A running sweep reports itself as switched on again, so that the new interval takes effect now
  // and not with the next start. The step counter is not touched and the sweep goes on where it
  // was.
  if (parameter_animation_running && parameter_animation_switched) parameter_animation_switched(true, value);
  return true;
}

// ----- window arrangement -----

std::vector<TVEXOR_98_main::window_place> TVEXOR_98_main::spectra_and_stack_places(int screen_width,
                                                                                   int screen_height) const {
  std::vector<window_place> places;
  // The windows share the area right of window_left and below the main window, split into two rows
  // of equal height. On a 1920 by 1080 screen with left 20, top 30 and height 150, it is 1900 wide
  // and 900 high: spectra start at 180, layer stacks at 630, each 450 high. Four windows get 475
  // each, two get 633.
  const int free_width = screen_width - window_left;
  const int free_height = screen_height - window_top - window_height;
  auto row = [&](const std::vector<vexor_object*>& objects, int top) {
    const int n = static_cast<int>(objects.size());
    if (n == 0) return;
    // One or two windows take a third of the free width each.
    const int w = n > 2 ? free_width / n : free_width / 3;
    for (int i = 0; i < n; ++i)
      places.push_back({objects[static_cast<std::size_t>(i)], window_left + i * w, top, w, free_height / 2});
  };
  std::vector<vexor_object*> spectra, layer_stacks;
  // A null list gives no windows. Null entries are left out before the row is divided, so they
  // leave no gap.
  for (int i = 0; the_spectra && i < the_spectra->count(); ++i)
    if (auto* s = the_spectra->spectrum(i)) spectra.push_back(s);
  for (int i = 0; stacks && i < stacks->item_count(); ++i)
    if (auto* s = stacks->stack(i)) layer_stacks.push_back(s);
  row(spectra, window_top + window_height);
  // The lower row keeps its place even when there are no spectra above it.
  row(layer_stacks, window_top + window_height + free_height / 2);
  return places;
}

void TVEXOR_98_main::arrange_spectra_windows_and_layer_stacks(int screen_width, int screen_height) {
  for (const window_place& p : spectra_and_stack_places(screen_width, screen_height)) {
    // The place is stored before the window is hidden and shown again, because show is what opens
    // it there.
    p.object->left = p.left;
    p.object->top = p.top;
    p.object->width = p.width;
    p.object->height = p.height;
    // A window already open moves to its new place.
    if (p.object->window()) p.object->hide();
    p.object->borderstyle = window_border_style::sizeable;
    p.object->show();
  }
}

// Opens the spectra where they are; only the arranging command above assigns places.
void TVEXOR_98_main::show_spectra() {
  for (int i = 0; the_spectra && i < the_spectra->count(); ++i)
    if (auto* s = the_spectra->spectrum(i)) {
      s->borderstyle = window_border_style::sizeable;
      s->show();
    }
}

void TVEXOR_98_main::hide_spectra() {
  for (int i = 0; the_spectra && i < the_spectra->count(); ++i)
    if (auto* s = the_spectra->spectrum(i)) s->hide();
}

void TVEXOR_98_main::show_first_layer_stack() {
  if (stacks && stacks->item_count() > 0)
    if (auto* s = stacks->stack(0)) {
      s->borderstyle = window_border_style::sizeable;
      s->show();
    }
}

// ----- database folder -----

namespace {

// The first of the two subfolders a database needs that is missing, or "".
std::string missing_database_subfolder(const std::string& folder) {
  std::error_code ec;
  for (const char* sub : {"materials", "coatings"}) {
    const std::string path = folder + "/" + sub;
    // The empty folder is tested too, because the path would otherwise be "/materials" and be
    // looked for at the root of the drive. The returned path is then not empty, which callers read
    // as missing.
    if (folder.empty() || !std::filesystem::is_directory(path, ec)) return path;
  }
  return {};
}

}  // namespace

void TVEXOR_98_main::update_database_path() {
  // A reference, so the assignments below change the program-wide setting itself.
  std::string& path = program_wide_settings().database_path;
  if (path.empty()) path = file_in_executable_directory("database");
  // A folder without both subfolders is dropped, the default one included; an empty path then
  // stands for no database. The material and stack lists are told in either case, so that they do
  // not keep an earlier folder.
  if (!missing_database_subfolder(path).empty()) path.clear();
  if (the_df_list) the_df_list->update_database_path();
  if (stacks) stacks->update_database_path();
}

bool TVEXOR_98_main::select_database(const std::string& folder) {
  std::string chosen = folder;
  while (chosen.size() > 1 && (chosen.back() == '/' || chosen.back() == '\\')) chosen.pop_back();
  const std::string missing = missing_database_subfolder(chosen);
  if (!missing.empty()) {
    // A refused folder also ends the use of the previous one: the setting is empty until another
    // choice or the next update_database_path, which tries the default folder.
    program_wide_settings().database_path.clear();
    user_interaction_service().show_message(
        "Select database", "Incorrect database structure\n\rSubfolder " + missing + " not found.",
        message_kind::error);
    return false;
  }
  program_wide_settings().database_path = chosen;
  // save_material_to_database applies the permitted folders only to a database equal to this one.
  // Clearing it marks the new folder as the user's own choice.
  database_folder_of_configuration_.clear();
  update_database_path();
  return true;
}

// Returns the name of the imported material. An empty result means nothing was imported: nobody to
// ask, nothing chosen, or a failed import.
std::string TVEXOR_98_main::select_material_from_database() {
  if (!user_interaction_service().interactive()) {
    message_board_message("Select material from database: nobody is there to choose a material.");
    return {};
  }
  const std::string name = the_df_list->database_browser().material_selected_from_database();
  if (name.empty()) return {};
  // The browser lists the material folder; with the SQL tables in use the
  // material is taken from them and may be missing there.
  if (!the_df_list->database_import_flexible(name)) {
    message_board_message("Select material from database: " + name + " could not be imported" +
                          (use_sql_database ? " from the SQL database." : "."));
    return {};
  }
  data_changed = true;
  update_object_tree();
  return name;
}

bool TVEXOR_98_main::save_material_to_database(int grid_row) {
  // Grid rows count from 1 and the list from 0, so the last valid row equals the item count and
  // the list is read at grid_row - 1.
  if (grid_row < 1 || grid_row > the_df_list->item_count()) return false;
  // The export calls below take no row, so the material to save is handed over through this
  // member.
  the_df_list->grid_row = grid_row;
  // A database folder that came with a configuration keeps to the
  // permitted folders like every folder a configuration names.
  const std::string& database = program_wide_settings().database_path;
  // Declared outside the block so that, once set, it lasts through the export and until the
  // function returns.
  std::optional<checked_writes> checked;
  if (!use_sql_database && !database.empty() && database == database_folder_of_configuration_) {
    const std::string folder = material_folder_of(database);
    const std::string name = the_df_list->the_list[static_cast<std::size_t>(grid_row - 1)]->object_name;
    // The folder and both files of the material are asked for before anything is written, so a
    // refusal of the second file cannot leave the first one written alone.
    for (const std::string& path : {folder, folder + name + ".b", folder + name + ".oc"})
      if (const std::string refusal = file_write_refusal("Save material to database", path); !refusal.empty()) {
        report_error(refusal);
        return false;
      }
    // The files are written through the folder that was checked.
    checked.emplace("Save material to database", configuration_in_use());
  }
  if (use_sql_database)
    the_df_list->database_export_action_sql(false);
  else
    the_df_list->database_export_action(false);
  update_database_lists();
  return true;
}

void TVEXOR_98_main::update_database_lists() { the_df_list->database_browser().update_all(); }

// The first spectrum's dialog supplies the range, which is then given to all spectra and to each
// material that has one.
bool TVEXOR_98_main::set_global_range() {
  TSpectrum_simulation* first = the_spectra->item_count() > 0 ? the_spectra->spectrum(0) : nullptr;
  if (!first) {
    user_interaction_service().show_message("Range", "No spectrum defined!", message_kind::error);
    return false;
  }
  // A cancelled dialog ends the command before any other object is touched.
  if (!first->do_range_dialog(0)) return false;
  const float minimum = first->min, maximum = first->max;
  const std::int32_t points = first->no_points;
  const spec_unit_type unit = first->spectral_unit;
  // List entries that are not a field_base have no range to set and are passed over.
  for (int i = 0; i < the_df_list->item_count(); ++i)
    if (auto* material = dynamic_cast<field_base*>(the_df_list->the_list[static_cast<std::size_t>(i)].get()))
      material->set_range(minimum, maximum, points, unit);
  for (int i = 0; i < the_spectra->item_count(); ++i) the_spectra->spectrum(i)->set_range(minimum, maximum, points, unit);
  data_changed = true;
  update_data();
  update_plot();
  return true;
}
