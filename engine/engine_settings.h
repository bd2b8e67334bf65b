#pragma once
// The settings of the engine main window that a configuration file carries,
// copyable so that a load reads into a copy first.

#include <array>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// The settings of the main window that a configuration file carries (and a
// few that only live while the window lives). Copyable, so a load can read
// into a copy and take it over only when the file was read completely.
struct engine_settings {
  // fit stop rules and fit options
  float tolerance = 1e-5f;
  float time_threshold = 0.0f;       // s, 0 = none
  float deviation_threshold = 0.0f;  // 0 = none
  std::int32_t max_fit_iterations = 0;
  std::int32_t no_fit_restarts = 0;
  bool skip_window_update_during_fit = false;
  bool exclude_optical_functions_from_fit = false;
  bool exclude_int_quants_from_fit = false;
  bool export_rounded_values_in_ole = false;
  std::int32_t fp_set_timer_interval = 500;  // ms
  std::string pre_fit_script;
  std::string after_loading_script;

  // configuration lock (stored form: a PBKDF2 form, or clear text of an older file)
  std::string vexor_password;

  // toolbar and menu
  bool toolbar_method = true, toolbar_acquire = false, toolbar_import = true, toolbar_start = true,
       toolbar_export = true, toolbar_workbook = true, toolbar_view = true, toolbar_autoscale = true,
       toolbar_menu = true;
  bool menu_visible = true;
  bool show_sliders_after_loading = false;
  bool show_spectra_after_loading = false;
  bool statusbar_visible = true;

  // parameter variation, fluctuation and animation
  float parameter_variation_min = 0.0f, parameter_variation_max = 1.0f;
  std::int32_t parameter_variation_np = 11;
  std::int32_t parameter_fluctuation_np = 20;
  std::int32_t parameter_animation_interval = 200;  // ms
  float parameter_animation_min = 0.0f, parameter_animation_max = 1.0f;
  std::int32_t parameter_animation_np = 11;

  // rating and sample
  std::array<float, 5> rating_threshold{1e-5f, 1e-4f, 0.001f, 0.01f, 0.1f};
  std::array<std::string, 5> rating_description{"Excellent", "Good", "Acceptible", "Bad", "Rejected"};
  bool show_rating_flag = true;
  std::string sample_description = "No sample ID";
  std::string rating;
  std::string username;
  float dummy1 = 0.0f, dummy2 = 0.0f, dummy3 = 0.0f, dummy4 = 0.0f;
  bool save_workbook = false, save_batch_window = false;
  bool merge_sample_name_and_index = false;

  // acquisition and automation
  bool save_acquired_spectra = false, start_fit_after_acquire = false, automation_acquire = false;
  bool synchronize_batch_right = false, synchronize_batch_bottom = false, batch_control_always_on_top = false;
  std::int32_t automation_time_interval = 1000, automation_maximum_time = 0, automation_step = 0;
  bool automation_autostart = false, automation_logging = false, automation_cycle = false;
  // Not stored in the configuration: the log file of the automation timer
  // and whether starting the timer rewrites it.
  bool automation_clear_log_file = false;
  std::string automation_log_file;
  std::int32_t data_acquisition_series_no_points = 10, data_acquisition_series_delay_ms = 2000;

  // import folders
  std::string ostrand_import_path, wvase32_import_path, sentech_import_path, scan_import_path,
      quenta_ngq_import_path, tohospec_import_path, quenta_51_path;
  std::int32_t quenta_51_pane_id = 0;

  // Kubelka-Munk fit (the fitted layer is km_fit_layer of the lists)
  float km_fit_min = 300, km_fit_max = 2500, km_fit_s_min = 0.1f, km_fit_s_max = 200, km_fit_k_min = 0.1f,
        km_fit_k_max = 200;
  std::int32_t km_fit_np = 20, km_grid_k = 10, km_grid_s = 10;
  std::uint8_t km_fit_unit = 1;
  bool km_fit_grid = false, km_fit_incl_nb = false;

  // database entry and connection settings
  std::string sql_database_name, sql_database_description, sql_database_tags, sql_database_materials;
  std::string ado_connection_string, ado_default_database, ado_results_query;

  // substrate update
  bool automatic_substrate_update = false, automatic_substrate_file_delete = true;
  std::string automatic_substrate_update_material;
  std::int32_t automatic_substrate_update_no_files_to_keep = 100;

  // measurement series
  std::string measurement_series_product = "---", measurement_series_sample = "---";
  std::int32_t measurement_series_n = 0, measurement_series_count = 0;

  // further engine instances
  std::int32_t external_ole_servers_wanted_number_of = 0;
  std::string external_ole_servers_method;

  // designer deviation rule
  bool combine_intquant_spectra_deviation = false;
  bool fit_spectra_ignoring_int_quant_optimization = false;

  // Kubelka-Munk defaults (initialize_km_fit_parameters).
  void initialize_km_fit_parameters();
};
