// The load and save frame of the engine main window: a configuration is read
// into new lists and taken over whole, its trust is decided, and saves go
// through the generation rules.

#include "engine/configuration_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "acquisition/device_list.h"
#include "core/drawing_surface.h"
#include "core/file_access.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"
#include "fitting/fit_action.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "simulation/spectra_list.h"
#include "spectra/field_base.h"
#include "views/password_hash.h"
#include "views/view_pages.h"

// ---------------------------------------------------------------------------
// The load and save frame of the main window

bool TVEXOR_98_main::designer_file(const std::string& name) const {
  // The extension is compared in lower case, and whatever is not an engine extension counts as a
  // designer file: "Stack.VX2" gives false, while "stack.oqd" and a bare "stack" give true.
  const std::string ext = lower_case(std::filesystem::path(name).extension().string());
  return ext != ".vx2" && ext != ".vx98";
}

// Returns an empty string when there is nothing to hint at, that is when quor_signature is
// non-zero or the extension is not ".oqd". The load below appends the hint to its error text just
// when it is not empty.
std::string TVEXOR_98_main::designer_only_hint(const std::string& name) const {
  if (quor_signature != 0 || lower_case(std::filesystem::path(name).extension().string()) != ".oqd") return {};
  return "\".oqd\" files are designer configurations: open them with the designer (optics_engine --designer)";
}

// The lists are created for this window but do not belong to it yet. They can be filled and thrown
// away without touching the open configuration.
configuration_lists TVEXOR_98_main::make_empty_lists() {
  configuration_lists fresh;
  fresh.create(*this, quor_signature != 0, false);
  return fresh;
}

// The step at which a load becomes visible: up to here the new configuration lived in separate
// objects. The caller must have read the whole stream before, because the old lists are gone once
// the move assignment has run.
void TVEXOR_98_main::adopt(configuration_lists&& fresh, const engine_settings& settings,
                           const configuration_globals& globals) {
  // The active element and the fit control are let go before the lists are replaced, so that
  // neither is carried over from the old configuration into the new one.
  active_view_element_ = nullptr;
  fit_control_.reset();
  // The casts assign the base class parts alone. The window's other members, such as the file name
  // and the trust data, keep their values.
  static_cast<configuration_lists&>(*this) = std::move(fresh);
  static_cast<engine_settings&>(*this) = settings;
  globals.apply();
  // Moves what was read into a temporary window over to the program's permanent one by writing it
  // to a memory stream and reading it back. Without a block the permanent window stays as it is;
  // when storing reports false it also stays, but the block is dropped all the same.
  auto take_over = [](std::unique_ptr<Treport_window>& block, Treport_window& window) {
    if (!block) return;
    object_stream copy;
    const float saved = file_object_version;
    // The copy is written and read in the program's own generation. The generation of the file
    // being loaded must not govern this round trip, and it is put back afterwards for the rest of
    // the load.
    file_object_version = program_object_version;
    if (block->store_config(copy)) {
      copy.seek(0);
      window.load_config(copy);
    }
    file_object_version = saved;
    block.reset();
  };
  take_over(workbook_block, *program_workbook);
  take_over(batch_block, *the_batch_control);
}

// Brings the window in line with the lists just adopted. Pointers are renewed first, then pages
// and fields are chosen, and sliders and object tree are rebuilt from the result; it therefore has
// to follow adopt().
void TVEXOR_98_main::after_adopting() {
  generate_ole_servers(external_ole_servers_wanted_number_of);
  busy_computing = false;
  display_blocked = false;
  update_spectrometer_pointers();
  read_debug_info_message("before update_pointers");
  views->update_pointers();
  read_debug_info_message("after update_pointers");
  view_object_name.clear();
  read_debug_info_message("finally 1");
  // A configuration that holds spectra but no view page would show nothing, so it gets a view of
  // its spectra.
  if (views->page_count() == 0 && the_spectra->count() > 0) views->create_view_of_spectra();
  read_debug_info_message("finally 2");
  views->select_first_field();
  read_debug_info_message("finally 3");
  automatic_substrate_update_index = -1;
  if (show_spectra_after_loading)
    for (int i = 0; i < the_spectra->count(); ++i) the_spectra->spectrum(i)->show();
  place_sliders();
  update_object_tree();
  // The callback is optional and comes last, so a listener finds the pointers, views, sliders and
  // tree already renewed.
  if (configuration_replaced) configuration_replaced();
}

// Reads the body that follows the generation number into local objects and adopts them at the end.
// An exception on the way leaves the open lists and settings as they were, which is what allows
// the caller to report the configuration as unchanged.
void TVEXOR_98_main::load_config(object_stream& stream) {
  last_file_object_version = file_object_version;
  configuration_lists fresh = make_empty_lists();
  // Copies the settings part of this window as a starting point, so a setting that the reader does
  // not assign keeps its present value. The globals are prepared the same way on the next line.
  engine_settings settings = *this;
  configuration_globals globals = configuration_globals::current();
  // Clears the pointer also when the reader throws. Without it, binding_lists would go on pointing
  // at the local lists after they are destroyed.
  struct binding_scope {
    TVEXOR_98_main& m;
    ~binding_scope() { m.binding_lists = nullptr; }
  } scope{*this};
  binding_lists = &fresh;
  read_configuration_body(*this, stream, fresh, settings, globals);
  // Left-over bytes mean that the blocks were not read as they were written. The test stands
  // before adopt(), so such a file is refused as a whole.
  if (!stream.at_end()) throw stream_error("unexpected data after the last block");
  // Cleared before the lists are moved from, so that nothing called by adopt() or after_adopting()
  // binds to the emptied local object. The guard clears it a second time on leaving, which changes
  // nothing.
  binding_lists = nullptr;
  adopt(std::move(fresh), settings, globals);
  after_adopting();
}

// Writes the body without the generation head; configuration_bytes() puts the head in front of it.
void TVEXOR_98_main::store_config(object_stream& stream) { write_configuration_body(*this, stream); }

bool TVEXOR_98_main::load_configuration_file(const std::string& file_name) {
  // A snapshot loaded again is the configuration it was taken of: its trust
  // and folder hold for this load (its scripts, its database folder), not
  // those of the snapshot folder.
  const std::optional<configuration_origin> snapshot_origin = std::exchange(origin_of_snapshot_load_, std::nullopt);
  // The snapshot origin has already been taken out of its member here, so a call refused at this
  // point does not leave it behind for a later load of some other file.
  if (fit.fitting) {
    last_load_error = "a fit runs";
    report_error("Error: A configuration cannot be loaded while a fit runs. Stop the fit first!");
    return false;
  }
  // The parameter set timer rests while the file is read; a refused file
  // gives it back as it was.
  const bool fp_set_timer_was_enabled = fp_set_timer_enabled;
  fp_set_timer_enabled = false;
  std::string reason;
  bool ok = false;
  bool newer = false;
  bool not_a_configuration = false;
  bool too_large = false;
  // Set when the reason comes from the file's content: it may quote it, so
  // it is shown here but never handed to a caller (an automation reply).
  bool content_fault = false;
  // The trust and the folder of the configuration are decided from the file
  // actually opened (its resolved path from the open descriptor), never from
  // the name again, which another party may switch meanwhile.
  std::string opened_path;
  // Remembered before the load can change the setting, since the check at the end compares against
  // it and may have to restore it.
  const std::string database_before = program_wide_settings().database_path;
  // An unreadable file, a short one or one whose content throws gets a second try after 100 ms,
  // which helps when another process is just writing it. A newer generation, a foreign head or an
  // excessive size ends the loop at once, as reading again would not change the verdict.
  for (int attempt = 0; attempt < 2 && !ok && !newer && !not_a_configuration && !too_large; ++attempt) {
    if (attempt == 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string error;
    auto bytes = read_file_bytes(file_name, configuration_file_limit, &error, &too_large, &opened_path);
    if (!bytes) {
      reason = error.empty() ? "the file cannot be read" : error;
      content_fault = false;
      continue;
    }
    object_stream s(std::move(*bytes));
    // The generation head is a four-byte float, so anything shorter cannot be examined further.
    if (s.size() < 4) {
      reason = "the file is too short";
      continue;
    }
    // Reading the head leaves the stream at the first byte of the body, which is where
    // load_config() goes on.
    const float g = s.read_f32();
    // A head that is no generation at all is no configuration, not one from a
    // newer program.
    if (no_generation_head(s.bytes())) {
      not_a_configuration = true;
      break;
    }
    // The tolerance keeps a file of the program's own generation from being taken for a newer one
    // through a small difference between the two floats.
    if (g > program_object_version + configuration_generation_tolerance) {
      newer = true;
      user_interaction_service().show_message(
          "VEXOR", Tgeneric_vexor_object::newer_file_long_message(g, program_object_version), message_kind::error);
      break;
    }
    const float saved_generation = file_object_version;
    // Must be set before load_config(), which records it as the last file generation.
    file_object_version = g;
    loading_configuration = true;
    io_file_name = file_name;
    try {
      load_config(s);
      ok = true;
    } catch (const std::exception& e) {
      reason = e.what();
      content_fault = true;
    }
    loading_configuration = false;
    // After a success the file's generation stays in force; after a failure the earlier value
    // returns, matching the configuration that is still open.
    file_object_version = ok ? g : saved_generation;
  }
  // Stays empty after a successful load, so callers can take an empty text as "no error". A newer
  // file has had its own message box and is left out of the general report below.
  last_load_error.clear();
  if (newer) last_load_error = "the file was written by a newer program generation";
  if (not_a_configuration) {
    reason = "it is not a configuration file of this program: it does not begin with an object generation";
  }
  if (!ok && !newer) {
    const std::string hint = designer_only_hint(file_name);
    if (!hint.empty()) reason += "; " + hint;
    last_load_error = content_fault ? "its content does not read as a configuration of this program" : reason;
    if (content_fault && !hint.empty()) last_load_error += "; " + hint;
  }
  if (!ok && !newer)
    report_error("Error: The configuration file " + file_name + " could not be read (" + reason +
                 "). The open configuration is unchanged.");
  // After a success the timer flag is not restored: what the load left in it belongs to the new
  // configuration.
  if (!ok) fp_set_timer_enabled = fp_set_timer_was_enabled;
  // Name and origin are recorded before the database folder check and after_loading(), since both
  // ask configuration_in_use() and would otherwise judge the new configuration by the trust of the
  // previous one.
  if (ok) {
    configuration_file = file_name;
    caption = application_name() + " " + file_name;
    opened_name_ = file_name;
    opened_origin_ = snapshot_origin ? *snapshot_origin : origin_of_opened_configuration(opened_path);
    check_database_folder_of_load(database_before);
  }
  after_loading(ok);
  return ok;
}

// Tells which file the open configuration stands for and whether it is trusted. The origin found
// at loading is used while the name is still the loaded one; another name, set for example by
// saving under it, gets an origin of its own.
configuration_origin TVEXOR_98_main::configuration_in_use() const {
  // A load whose name was cleared afterwards (a downloaded file) keeps its
  // trust; before any load the configuration was made here.
  if (configuration_file.empty()) return {std::string(), opened_origin_.trusted};
  if (configuration_file == opened_name_) return opened_origin_;
  // The origin of such a name is worked out once and kept until the name changes, so repeated
  // calls do not look at the file system again and a trust granted by the person is not lost.
  if (configuration_file != named_name_) {
    named_name_ = configuration_file;
    named_origin_ = configuration_origin_of(configuration_file);
  }
  return named_origin_;
}

// Gives the subject of a message sentence. With the name cleared it falls back on the resolved
// file of the load, and with neither it says "The configuration".
std::string TVEXOR_98_main::the_configuration_in_messages() const {
  const std::string& name = configuration_file.empty() ? opened_origin_.resolved_file : configuration_file;
  return name.empty() ? std::string("The configuration") : "The configuration " + name;
}

// Marks the origin or origins that match the current name, because configuration_in_use() may
// answer from either. The next load replaces the opened origin and with it this mark.
void TVEXOR_98_main::open_configuration_trusted_by_person() {
  if (configuration_file == opened_name_) opened_origin_.trusted = true;
  if (configuration_file == named_name_) named_origin_.trusted = true;
}

// Decides whether the database folder brought by a load may stay. An empty folder, or the one in
// use before, passes without a question.
void TVEXOR_98_main::check_database_folder_of_load(const std::string& previous) {
  // A reference to the setting itself, so the assignment at the end of the method puts the earlier
  // folder back into the program settings.
  std::string& folder = program_wide_settings().database_path;
  if (folder.empty() || folder == previous) return;
  // The leading colons are needed: the member function of the same name takes two arguments and
  // would hide the free one.
  const std::string refusal = ::file_access_refusal("Database folder", folder, configuration_in_use().resolved_file);
  if (refusal.empty()) {
    database_folder_of_configuration_ = folder;
    return;
  }
  const std::string situation = the_configuration_in_messages() + " names the database folder " + folder +
                                ", which lies outside the configuration's folder, the program's data folders and "
                                "the folders picked in this session.";
  user_interaction& ui = user_interaction_service();
  if (ui.interactive() &&
      ui.confirm("Database folder of a configuration", situation + " Use it as the database folder?", false)) {
    ui.note_confirmed_folder(folder);
    database_folder_of_configuration_ = folder;
    return;
  }
  // Reached when the person declines and also when nobody can be asked, so an unattended engine
  // falls back on the previous folder.
  message_board_message(refusal + " " + situation + " The database folder stays " +
                        (previous.empty() ? std::string("the default one") : previous) + ".");
  folder = previous;
}

namespace {

// What an untrusted configuration would run by itself, for the messages.
std::string own_scripts_text(const TVEXOR_98_main& m) {
  // With both present the text reads: its after-loading script "x" and the automatic start of its
  // automation timer. It is empty when neither is set; the caller asks for it when at least one
  // is.
  std::string text;
  if (!m.after_loading_script.empty()) text = "its after-loading script \"" + m.after_loading_script + "\"";
  if (m.automation_autostart) text += std::string(text.empty() ? "" : " and ") + "the automatic start of its automation timer";
  return text;
}

// Asks the person what to do with what the untrusted configuration would
// run or open: 0 leave it, 1 run it now, 2 trust the configuration's folder
// and run it (offered only for a folder that may be trusted; trusted here).
int untrusted_configuration_answer(TVEXOR_98_main& m, const std::string& situation, const std::string& leave,
                                   const std::string& run_now, const std::string& and_run) {
  // The folder of the file actually opened, not of the name.
  const std::string file = m.configuration_in_use().resolved_file;
  const std::string folder = m.configuration_in_use().folder();
  // The position in this list is the answer that is returned, so the order must stay: 0 leave, 1
  // run now, 2 trust.
  std::vector<std::string> choices{leave, run_now};
  const bool may_trust = !folder.empty() && !in_program_folders(file);
  if (may_trust) choices.push_back("Trust the folder " + folder + and_run);
  const auto answer = user_interaction_service().choose("Configuration from an untrusted folder",
                                                        situation + " Trusted folders are set in Options, Trusted folders.",
                                                        choices, 0);
  if (answer && *answer == 2) {
    std::string error;
    if (trust_configuration_folder(folder, &error))
      m.open_configuration_trusted_by_person();
    else
      m.report_error("The folder " + folder + " could not be trusted: " + error);
  }
  // A dialog closed without a choice counts as 0, the answer that runs nothing.
  return answer ? *answer : 0;
}

}  // namespace

// Decides about the scripts of a freshly loaded configuration, then refreshes data and plots. It
// relies on the origin recorded by the load and does nothing for a load that failed.
void TVEXOR_98_main::after_loading(bool ok) {
  if (!ok) return;
  if (!program_wide_settings().do_not_change_database_when_loading_configuration) the_df_list->update_database_path();
  const bool own_scripts = !after_loading_script.empty() || automation_autostart;
  bool run = own_scripts && load_script_trust != script_trust::never && configuration_in_use().trusted;
  // Stays false for a configuration that has no scripts of its own: nothing was held back then, so
  // no question or message follows.
  configuration_scripts_off = own_scripts && !run;
  // A permission given by the person holds for one configuration. Without this reset
  // external_file_refusal() would extend it to the next one loaded.
  configuration_allowed_by_person = false;
  if (configuration_scripts_off) {
    const std::string what = own_scripts_text(*this);
    if (load_script_trust == script_trust::never) {
      message_board_message(the_configuration_in_messages() + " was loaded without running " + what +
                            ": this engine runs no scripts.");
    } else if (load_script_trust == script_trust::ask && user_interaction_service().interactive()) {
      // Answers 1 and 2 both run the scripts now; 2 has also dealt with trusting the folder by the
      // time it returns.
      run = untrusted_configuration_answer(*this,
                                           the_configuration_in_messages() +
                                               " does not lie in a trusted folder, so " + what + " did not run.",
                                           "Leave the scripts off", "Run the scripts now", " and run the scripts") >= 1;
      configuration_allowed_by_person = run;
    } else {
      message_board_message(the_configuration_in_messages() + " does not lie in a trusted folder: " + what +
                            " did not run.");
    }
    configuration_scripts_off = !run;
  }
  // The after-loading script runs only after a load that succeeded.
  if (run && !after_loading_script.empty()) views->execute_script_by_name(after_loading_script);
  // The script comes before this update so that its changes enter the data and plots, and the
  // timer starts last, on refreshed data.
  if (program_wide_settings().automatic_update_after_loading) update_data();
  update_plot();
  fit_label.clear();
  if (run && automation_autostart && !automation_timer_is_on()) start_automation_timer();
}

// Runs the held-back actions on the caller's word without testing the trust again. The permission
// it sets also lets external_file_refusal() open files named by this configuration.
void TVEXOR_98_main::run_after_loading_actions() {
  configuration_scripts_off = false;
  configuration_allowed_by_person = true;
  if (!after_loading_script.empty()) views->execute_script_by_name(after_loading_script);
  if (automation_autostart && !automation_timer_is_on()) start_automation_timer();
}

std::string TVEXOR_98_main::file_access_refusal(const std::string& what, const std::string& path) const {
  return ::file_access_refusal(what, path, configuration_in_use().resolved_file);
}

// Unlike the read check, which gets just the resolved file, the write check receives the whole
// origin including the trust.
std::string TVEXOR_98_main::file_write_refusal(const std::string& what, const std::string& path) const {
  return ::file_write_refusal(what, path, configuration_in_use());
}

// An empty result means that the target may be opened; any other text is the reason why not. A
// path has to pass the file access check first, and then path and web address alike need trust or
// a person's consent.
std::string TVEXOR_98_main::external_file_refusal(const std::string& target, const std::string& what) {
  if (target.empty()) return what + ": no file is named.";
  const std::string head = lower_case(target.substr(0, 8));
  const bool address = head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
  if (!address)
    if (std::string refusal = file_access_refusal(what, target); !refusal.empty()) return refusal;
  // A configuration made here (none loaded) or trusted opens its files.
  if (configuration_allowed_by_person || configuration_in_use().trusted) return {};
  const std::string situation = the_configuration_in_messages() +
                                " does not lie in a trusted folder, so it opens no file by itself: " + target +
                                " was not opened.";
  // The question comes up just in the ask mode with somebody present. "Open it now" is not
  // remembered, so the next file asks again, whereas a folder trusted successfully answers later
  // calls at the test above.
  if (load_script_trust == script_trust::ask && user_interaction_service().interactive() &&
      untrusted_configuration_answer(*this, situation, "Leave it closed", "Open it now", " and open it") >= 1)
    return {};
  return what + ": " + situation;
}

// Builds the complete file image in memory: generation head first, then the body. An empty vector
// means failure, with the reason in why when the caller passed one.
std::vector<std::uint8_t> TVEXOR_98_main::configuration_bytes(float generation, const std::string& file_name,
                                                               std::string* why) {
  const std::string refusal = configuration_save_refusal(*this, generation);
  if (!refusal.empty()) {
    if (why) *why = refusal;
    return {};
  }
  object_stream s;
  generation_override o(generation);
  io_file_name = file_name;
  try {
    // The counterpart of the read_f32() at the start of a load; the head must come before the
    // body.
    s.write_f32(generation);
    store_config(s);
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    return {};
  }
  return s.take_bytes();
}

bool TVEXOR_98_main::save_configuration_file(const std::string& file_name, int filter_index) {
  const float generation = configuration_save_generation(file_name, filter_index);
  // A generation of zero or less means that there is none to save in, and the save ends here
  // without a message of its own.
  if (generation <= 0.0f) return false;
  std::string why;
  // The image is finished before the target is touched, so a refusal or an exception while writing
  // the blocks leaves an existing file as it was.
  const auto bytes = configuration_bytes(generation, file_name, &why);
  if (bytes.empty()) {
    report_error(why);
    return false;
  }
  // Declared outside the condition so that the object, if made, lives until the method returns and
  // thus covers the write below.
  std::optional<checked_writes> checked;
  if (!configuration_save_checked_as_.empty()) checked.emplace(configuration_save_checked_as_, configuration_in_use());
  if (!save_file_atomically(file_name, bytes, &why)) {
    report_error("Saving to " + file_name + " failed: " + why);
    return false;
  }
  caption = "VEXOR " + file_name;
  return true;
}
