#pragma once
// The program-wide values a configuration file carries and the engine's
// program-wide view, tec5 and peak values.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The program-wide values a configuration file carries.
struct configuration_globals {
  std::string database_path;
  std::string font_string = "Times New Roman";
  bool suppress_thickness_information_flag = false;
  bool suppress_material_information_flag = false;
  bool use_subscript_superscript_control_chars = true;
  std::array<std::int32_t, 17> pen_width{};
  std::array<std::uint32_t, 17> pen_colour{};
  float honey_mode_global_mobility = 0.02f;
  bool honey_mode_use_global_mobility = true;
  float ojl_model_minimum_gamma = 150.0f;
  std::string tec5_specific_ini_file;
  std::vector<float> global_peak_position, global_peak_height, global_peak_position_averaged;
  std::int32_t global_peak_number_of = 0;

  // The values in force now, and their application.
  static configuration_globals current();
  void apply() const;
};

// Program-wide values of the engine (the two view suppression flags, the
// tec5 file of the configuration and the averaged peak positions).
extern bool suppress_thickness_information_flag;
extern bool suppress_material_information_flag;
extern std::string tec5_specific_ini_file;
extern std::vector<float> global_peak_position_averaged;
