/*
 * Carries the program settings between the program_settings structure, a text file and the secret
 * store. One table, entries, drives saving, loading and the defaults for a missing file;
 * std::visit picks the conversion by the type of each row's member pointer. Saving first turns the
 * structure into lines, putting the protected text into the secret store on the way, and then
 * writes the file. Loading treats a missing file and a missing key as different cases with
 * separate defaults. The workbook options come from a second file and set two flags outside the
 * table. The overloads without a folder apply all this to the one program-wide instance.
 */
#include "core/program_settings.h"

#include <algorithm>
#include <filesystem>
#include <thread>
#include <system_error>
#include <variant>

#include "core/folders.h"
#include "core/message_board.h"
#include "core/secret_store.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

using integer_field = std::int32_t program_settings::*;
using boolean_field = bool program_settings::*;
using single_field = float program_settings::*;
using text_field = std::string program_settings::*;
using field = std::variant<integer_field, boolean_field, single_field, text_field>;

// Bits that may be combined with | and are tested with &.
enum entry_flags : unsigned {
  plain = 0,
  never_read = 1,         // written, emptied at load
  keep_without_file = 2,  // a missing file leaves the value as it is
  protected_text = 4,     // kept in the secret store, never in the file
};

// One row for each stored setting; a member without a row is neither saved nor loaded. The member
// pointer names the field without an object, so the same table serves any program_settings
// instance.
struct entry {
  // The label in the file and, for protected text, also the name in the secret store. Renaming it
  // makes values saved under the old key unreachable.
  const char* key;
  field member;
  // Used when the file exists but lacks the key, and can differ from missing_file: "Thickness
  // slider range" becomes 3 without its key but 5 without a file, and "automatic update after
  // loading" is off in the first case and on in the second.
  double missing_key;   // defaults of numbers and Booleans (texts: empty)
  // These numbers repeat the initializers in program_settings, so a missing file gives the same
  // start as a fresh structure. Change both together. A double holds every 32-bit integer exactly,
  // so one column serves the integer, Boolean and single rows.
  double missing_file;
  unsigned flags = plain;
};

// File order.
const entry entries[] = {
    {"default pen optical constants real part", &program_settings::default_pen_optical_constants_real_part, 1, 1},
    {"default pen optical constants imaginary part", &program_settings::default_pen_optical_constants_imaginary_part,
     3, 3},
    {"default pen simulated spectra", &program_settings::default_pen_simulated_spectra, 4, 4},
    {"default pen measured spectra", &program_settings::default_pen_measured_spectra, 2, 2},
    {"default line mode optical constants real part",
     &program_settings::default_line_mode_optical_constants_real_part, 1, 1},
    {"default line mode optical constants imaginary part",
     &program_settings::default_line_mode_optical_constants_imaginary_part, 3, 1},
    {"default line mode simulated spectra", &program_settings::default_line_mode_simulated_spectra, 4, 1},
    {"default line mode measured spectra", &program_settings::default_line_mode_measured_spectra, 2, 1},
    {"always use default pens", &program_settings::always_use_default_pens, 0, 0},
    {"automatic update after loading", &program_settings::automatic_update_after_loading, 0, 1},
    {"do not generate graphics titles automatically", &program_settings::skip_automatic_graphics_title_generation, 0,
     0},
    {"do not change database when loading new configurations",
     &program_settings::do_not_change_database_when_loading_configuration, 0, 0},
    {"ignore control character settings of configuration", &program_settings::ignore_control_char_file_setting, 0, 0},
    {"always use control characters when drawing text", &program_settings::always_use_control_chars, 0, 0},
    {"do not ask if user exits the program", &program_settings::do_not_ask_if_exit, 0, 0},
    {"apply factor in fit parameter transfers", &program_settings::apply_factor_in_fit_parameter_transfers, 0, 0,
     keep_without_file},
    {"Ostrand default samplename", &program_settings::ostrand_exsitu_default_samplename, 0, 0, never_read},
    {"Ostrand default position index", &program_settings::ostrand_exsitu_default_position_index, 1, 0},
    {"Ostrand YT maximum", &program_settings::ostrand_exsitu_YT_maximum, 98, 98},
    {"Ostrand YR minimum", &program_settings::ostrand_exsitu_YR_minimum, 2, 2},
    {"Ostrand merge name and position flag", &program_settings::ostrand_exsitu_default_merge, 0, 0},
    {"Start configuration", &program_settings::default_start_configuration, 0, 0},
    {"Window position x", &program_settings::default_window_position_x, 0, 0},
    {"Window position y", &program_settings::default_window_position_y, 0, 0},
    {"Window width", &program_settings::default_window_width, 1024, 1024},
    {"Window height", &program_settings::default_window_height, 768, 768},
    {"Default database", &program_settings::database_path, 0, 0},
    {"Default home configuration", &program_settings::default_home_configuration, 0, 0},
    {"Template server address", &program_settings::template_server_address, 0, 0},
    {"Show program maximized", &program_settings::show_program_maximized, 0, 0},
    {"Tec5 initialization mode", &program_settings::tec5_default_initialize_mode, 1, 1},
    {"Tec5 ini file", &program_settings::tec5_default_ini_file, 0, 0},
    {"Thickness slider range", &program_settings::thickness_slider_range, 3, 5},
    {"DidaVevadev connection string", &program_settings::didavevadev_default_connection_string, 0, 0,
     protected_text},
    {"Download low speed limit", &program_settings::download_low_speed_bytes_per_s, 100, 100},
    {"Download low speed time", &program_settings::download_low_speed_time_s, 30, 30},
    {"Download time limit", &program_settings::download_time_limit_s, 600, 600},
    {"Download size limit MB", &program_settings::download_size_limit_mb, 256, 256},
    {"Bulk analysis claim timeout", &program_settings::bulk_analysis_claim_timeout_s, 60, 60},
    {"Bulk analysis path", &program_settings::bulk_analysis_path, 0, 0},
    {"Trusted configuration folders", &program_settings::trusted_configuration_folders, 0, 0},
    {"Maximum engine instances", &program_settings::maximum_engine_instances,
     static_cast<double>(default_maximum_engine_instances()), static_cast<double>(default_maximum_engine_instances())},
    {"Maximum automation connections", &program_settings::maximum_automation_connections, 64, 64},
    {"Automation idle time limit", &program_settings::automation_idle_time_limit_s, 300, 300},
};

// Joins several lambdas into one visitor by inheriting all their call operators. A type added to
// `field` will not compile until each std::visit here has a lambda for it.
template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
// Deduces the base classes from the lambdas given in braces.
template <class... F>
overloaded(F...) -> overloaded<F...>;

// An empty folder gives a bare file name, which is then relative to the current directory.
std::string file_in(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

// Saving and loading must both come through here: a secret stored under one path is not found
// under another.
std::string secret_file_in(const std::string& folder) {
  return (std::filesystem::path(folder) / "secrets").string();
}

// hardware_concurrency returns 0 where the number is unknown; the maximum with 1 keeps at least
// one instance.
std::int32_t default_maximum_engine_instances() {
  return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// Built at the first call, so it is ready whenever it is first asked for. The reference stays the
// same for the whole run, and a change made through it is seen by all callers.
program_settings& program_wide_settings() {
  static program_settings settings;
  return settings;
}

bool default_values_to_lines(const program_settings& s, const std::string& key_folder, settings_lines& list,
                             std::string* error) {
  // Lines collect here first, so a failure leaves the caller's list untouched. The secret store
  // may already have been changed by then.
  settings_lines out;
  for (const entry& e : entries) {
    // All four lambdas return bool because std::visit needs one common result type; only the
    // protected text can actually fail.
    const bool ok = std::visit(
        overloaded{
            [&](integer_field m) { write_integer_to_strings(e.key, out, s.*m); return true; },
            [&](boolean_field m) { write_boolean_to_strings(e.key, out, s.*m); return true; },
            [&](single_field m) { write_single_to_strings(e.key, out, s.*m); return true; },
            [&](text_field m) {
              if (!(e.flags & protected_text)) {
                write_string_to_strings(e.key, out, s.*m);
                return true;
              }
              // The value line stays empty; the secret goes to the
              // user-only secret store beside the settings file.
              write_string_to_strings(e.key, out, "");
              secret_store store(secret_file_in(key_folder));
              // A cleared setting has to be removed from the store. Its line in the file is empty
              // either way, and loading turns to the store on an empty line, so the old secret
              // would otherwise come back.
              return (s.*m).empty() ? store.remove(e.key, error) : store.store(e.key, s.*m, error);
            },
        },
        e.member);
    if (!ok) return false;
  }
  // Reached only when every row succeeded.
  list = std::move(out);
  return true;
}

// Goes by the table, not by the list, so each stored setting receives a value, and keys in the
// list that no row names are ignored.
void default_values_from_lines(const settings_lines& list, const std::string& key_folder, program_settings& s) {
  for (const entry& e : entries) {
    std::visit(overloaded{
                   [&](integer_field m) {
                     s.*m = get_integer_from_strings(e.key, list, static_cast<std::int32_t>(e.missing_key));
                   },
                   [&](boolean_field m) { s.*m = get_boolean_from_strings(e.key, list, e.missing_key != 0); },
                   [&](single_field m) {
                     s.*m = get_single_from_strings(e.key, list, static_cast<float>(e.missing_key));
                   },
                   [&](text_field m) {
                     // Tested before the list is consulted: whatever the file holds under such a
                     // key is dropped.
                     if (e.flags & never_read) {
                       (s.*m).clear();
                     } else if (e.flags & protected_text) {
                       // A value still written in clear (older files) is taken as
                       // it is and moves to the secret store on the next save.
                       s.*m = get_string_from_strings(e.key, list, "");
                       // The store is asked only when the line is empty or missing, so a value in
                       // the file wins over a stored one. With neither, the text becomes empty.
                       if ((s.*m).empty()) s.*m = secret_store(secret_file_in(key_folder)).load(e.key).value_or("");
                     } else {
                       s.*m = get_string_from_strings(e.key, list, "");
                     }
                   },
               },
               e.member);
  }
}

void default_values_for_missing_file(program_settings& s) {
  for (const entry& e : entries) {
    // Skipping the row keeps whatever the structure held before, which matters when settings are
    // loaded into an instance already in use.
    if (e.flags & keep_without_file) continue;
    std::visit(overloaded{
                   [&](integer_field m) { s.*m = static_cast<std::int32_t>(e.missing_file); },
                   [&](boolean_field m) { s.*m = e.missing_file != 0; },
                   [&](single_field m) { s.*m = static_cast<float>(e.missing_file); },
                   [&](text_field m) { (s.*m).clear(); },
               },
               e.member);
  }
}

bool load_default_values(const std::string& folder, program_settings& s, std::string* error) {
  const std::string path = file_in(folder, default_values_file_name);
  std::error_code ec;
  // Asked before reading, because a failed read is reported as an error while a missing file is an
  // ordinary first start.
  if (!std::filesystem::exists(path, ec)) {
    default_values_for_missing_file(s);
    return true;
  }
  settings_lines list;
  // The file is read into a separate list and s is assigned only afterwards, so a failed read
  // cannot leave it half changed.
  if (!read_settings_file(path, list, error)) return false;
  default_values_from_lines(list, folder, s);
  return true;
}

bool save_default_values(const std::string& folder, const program_settings& s, std::string* error) {
  settings_lines list;
  // The secret is stored before the file is written, and a failure returns here. A file that still
  // holds the value in clear is therefore not overwritten with an empty line before the store has
  // taken it.
  if (!default_values_to_lines(s, folder, list, error)) return false;
  return write_settings_file(file_in(folder, default_values_file_name), list, error);
}

bool ini_file_present(const std::string& per_user_folder, const std::string& executable_folder, std::string& path) {
  // The order sets the precedence: a file in the per-user folder hides one beside the executable.
  for (const std::string* folder : {&per_user_folder, &executable_folder}) {
    // An empty folder name would make file_in point into the current directory.
    if (folder->empty()) continue;
    const std::string candidate = file_in(*folder, vcf132_file_name);
    std::error_code ec;
    // A directory of that name does not count, and the error code form reports a failed query as
    // "not found" instead of throwing.
    if (std::filesystem::is_regular_file(candidate, ec)) {
      // Assigned only on success; otherwise the caller's string keeps its content.
      path = candidate;
      return true;
    }
  }
  return false;
}

void initialize_vcf132(const std::string& per_user_folder, const std::string& executable_folder, program_settings& s) {
  // Both flags are reset before anything can return, so a missing or unreadable file leaves the
  // component allowed and no question asked, even after an earlier call had set them.
  s.do_not_use_vcf132_workbook = false;
  s.ask_for_vcf132_workbook = false;
  std::string path;
  if (!ini_file_present(per_user_folder, executable_folder, path)) return;
  settings_lines list;
  std::string error;
  if (!read_settings_file(path, list, &error)) {
    // There is no return value to carry the failure, so it goes to the message board and the start
    // continues with the reset flags.
    message_board_message(error);
    return;
  }
  s.do_not_use_vcf132_workbook = lower_case(get_string_from_strings("never use f1book", list, "")) == "true";
  s.ask_for_vcf132_workbook = get_string_from_strings("ask for f1book", list, "") == "true";
  // A refusal in the file settles the matter: with both options "true" the user is not asked.
  if (!s.do_not_use_vcf132_workbook && s.ask_for_vcf132_workbook) {
    const bool yes = user_interaction_service().confirm(
        "Optional setting",
        "Generate \"historic\" workbook component to be able to load old configurations (version<3.20) including "
        "workbook data?",
        false);
    // The answer ends up in the same flag as the option in the file, so do_not_use_vcf132_workbook
    // alone tells the outcome. It has no row in entries, so saving the settings does not preserve
    // it.
    if (!yes) s.do_not_use_vcf132_workbook = true;
  }
}

bool load_default_values(std::string* error) {
  // The one folder serves for both the settings file and the secret store beside it.
  return load_default_values(application_directory(), program_wide_settings(), error);
}

// Saves unconditionally; store_default_values is not looked at here, so the caller has to test it.
bool save_default_values(std::string* error) {
  return save_default_values(application_directory(), program_wide_settings(), error);
}

// May run before or after load_default_values, since neither touches the fields that the other
// sets.
void initialize_vcf132() { initialize_vcf132(application_directory(), executable_directory(), program_wide_settings()); }
