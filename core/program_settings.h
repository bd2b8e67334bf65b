#pragma once
// The program settings file "default_values.ini" in the per-user folder: the
// user's defaults (pens, line modes, behaviour switches, window placement,
// paths, device defaults). Read once at start, written when the engine main
// window closes (while store_default_values is set). Also the optional
// workbook-component options "vcf132.ini".

#include <cstdint>
#include <string>

#include "core/settings_pairs.h"

inline constexpr const char* default_values_file_name = "default_values.ini";
inline constexpr const char* vcf132_file_name = "vcf132.ini";

// The number of processor cores (at least 1).
std::int32_t default_maximum_engine_instances();

// The program-wide settings, with their values before any file is read.
struct program_settings {
  std::int32_t default_pen_optical_constants_real_part = 1;
  std::int32_t default_pen_optical_constants_imaginary_part = 3;
  std::int32_t default_pen_simulated_spectra = 4;
  std::int32_t default_pen_measured_spectra = 2;
  std::int32_t default_line_mode_optical_constants_real_part = 1;
  std::int32_t default_line_mode_optical_constants_imaginary_part = 1;
  std::int32_t default_line_mode_simulated_spectra = 1;
  std::int32_t default_line_mode_measured_spectra = 1;
  bool always_use_default_pens = false;
  bool automatic_update_after_loading = true;
  bool skip_automatic_graphics_title_generation = false;
  bool do_not_change_database_when_loading_configuration = false;
  bool ignore_control_char_file_setting = false;
  bool always_use_control_chars = false;
  bool do_not_ask_if_exit = false;
  bool apply_factor_in_fit_parameter_transfers = false;
  std::string ostrand_exsitu_default_samplename;  // written, never read back
  std::int32_t ostrand_exsitu_default_position_index = 0;
  float ostrand_exsitu_YT_maximum = 98;
  float ostrand_exsitu_YR_minimum = 2;
  bool ostrand_exsitu_default_merge = false;
  std::string default_start_configuration;
  std::int32_t default_window_position_x = 0;
  std::int32_t default_window_position_y = 0;
  std::int32_t default_window_width = 1024;
  std::int32_t default_window_height = 768;
  std::string database_path;
  std::string default_home_configuration;
  // The configuration-template server ("https://host/..."), empty: none.
  std::string template_server_address;
  std::int32_t show_program_maximized = 0;
  std::int32_t tec5_default_initialize_mode = 1;
  std::string tec5_default_ini_file;
  float thickness_slider_range = 5;
  std::string didavevadev_default_connection_string;  // stored in protected form
  // Seconds after which a bulk-analysis sample claimed by an engine that no
  // longer refreshes its claim is handed back to the other engines.
  // Limits of FTP and HTTP downloads: a transfer slower than the low speed
  // (bytes per second) for the low-speed time, longer than the time limit
  // or larger than the size limit is stopped and counts as failed.
  std::int32_t download_low_speed_bytes_per_s = 100;
  std::int32_t download_low_speed_time_s = 30;
  std::int32_t download_time_limit_s = 600;
  std::int32_t download_size_limit_mb = 256;
  float bulk_analysis_claim_timeout_s = 60;
  std::string bulk_analysis_path;
  // Folders whose configurations run their scripts by themselves, separated
  // by ":" (core/file_access.h).
  std::string trusted_configuration_folders;
  // Most further engine instances an engine starts (default: the number of cores).
  std::int32_t maximum_engine_instances = default_maximum_engine_instances();
  // Most automation clients an engine serves at once; further connections
  // are refused with a message.
  std::int32_t maximum_automation_connections = 64;
  // Seconds an automation connection may go without a request since it was
  // made (or without the end of a request it began) before it is closed; 0:
  // no limit.
  std::int32_t automation_idle_time_limit_s = 300;

  // Not stored in the file.
  bool store_default_values = true;         // the main window saves on closing while set
  bool do_not_use_vcf132_workbook = false;  // set by initialize_vcf132
  bool ask_for_vcf132_workbook = false;
};

// The settings of this program.
program_settings& program_wide_settings();

// The settings as a list in file order; the connection string is protected
// with the key of key_folder. False with *error when that fails.
bool default_values_to_lines(const program_settings& s, const std::string& key_folder, settings_lines& list,
                             std::string* error = nullptr);
// Takes every stored setting from a list (last pair of a key wins; the
// default for a missing key or a value that does not parse).
void default_values_from_lines(const settings_lines& list, const std::string& key_folder, program_settings& s);
// The values of a missing file (apply_factor_in_fit_parameter_transfers and
// the flags not stored in the file keep their values).
void default_values_for_missing_file(program_settings& s);

// Reads "default_values.ini" of the folder (the per-user folder). A missing
// file is no error and gives the missing-file values; a file that cannot be
// read gives false with *error and leaves the settings as they were.
bool load_default_values(const std::string& folder, program_settings& s, std::string* error = nullptr);
// Writes every setting, in file order, to "default_values.ini" of the folder
// (replaced atomically). False with *error on failure.
bool save_default_values(const std::string& folder, const program_settings& s, std::string* error = nullptr);

// Full name of "vcf132.ini" in the per-user folder, else beside the
// executable; empty when neither exists.
bool ini_file_present(const std::string& per_user_folder, const std::string& executable_folder, std::string& path);
// Reads the workbook-component options: "never use f1book" = "true" refuses
// the component; "ask for f1book" = "true" asks the user (any answer but Yes
// refuses it).
void initialize_vcf132(const std::string& per_user_folder, const std::string& executable_folder, program_settings& s);

// The same for this program's settings and folders: the per-user folder
// (application_directory) and the executable's folder.
bool load_default_values(std::string* error = nullptr);
bool save_default_values(std::string* error = nullptr);
void initialize_vcf132();
