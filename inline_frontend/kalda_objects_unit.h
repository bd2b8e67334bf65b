#pragma once
// The station's object model: measuring heads (`lumexa`), their spectrum
// channels (`a_kalda_spectrum`) with ring buffers, result parameters with
// running statistics, and the naming routines of products, heads and result
// files.
//
// Folders of an installation below the root folder (which ends in "/"):
//   database/current_product/<PRODUCT>                marker file
//   database/products/<PRODUCT>/<HEAD>/               head settings (S)
//   database/products/<PRODUCT>/measurements/<HEAD>/  new, in progress, analyzed (M)
//   database/products/<PRODUCT>/measurements/new_results/
//   archive/<PRODUCT>/<year>/<month>/<day>/<HEAD>/
//   live_signals/
// Every folder text here ends in "/".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A position that a file name or record does not give.
inline constexpr std::int32_t missing_position = -100000;

// ---- naming ----

std::string product_folder(const std::string& kalda_path, const std::string& product);
// S: the head's settings folder.
std::string head_settings_folder(const std::string& kalda_path, const std::string& product, const std::string& head);
// M: the head's measurement folder.
std::string head_measurement_folder(const std::string& kalda_path, const std::string& product,
                                    const std::string& head);
std::string results_folder(const std::string& kalda_path, const std::string& product);

// name, then "___" x, "___" y, "___" z while each is given (a missing x also
// drops y and z), then ".txt".
std::string get_results_filename(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t z);

// Name/decimals text pairs; starts empty and the station adds nothing.
std::vector<std::pair<std::string, std::string>>& decimals_lookup();
// Decimals of the first entry whose name equals the name without regard to
// case and whose text is an integer; 8 otherwise.
std::int32_t get_decimals_from_parameter_name(const std::string& name);

// ---- spectra of a channel ----

// One spectrum on min + i (max - min)/(n - 1).
struct channel_spectrum {
  float min = 0.0f, max = 0.0f;
  std::vector<float> values;
};

// Reads a spectrum file with a file-import option (1 standard text, 2 x-y
// text, 4 SpectraCalc, ... as the spectrum import table numbers them).
// Nothing (and a message in *error) when the file does not parse or the
// format is not available.
std::optional<channel_spectrum> read_channel_spectrum(const std::string& path, std::int32_t option,
                                                      std::string* error = nullptr);
inline constexpr std::int32_t spc_import_option = 4;

struct a_ring_buffer_spectrum {
  std::string pane_id, pos_x, pos_y, pos_z;
  std::int32_t no_points = 0;
  std::vector<float> the_data;
};

class a_ring_buffer {
 public:
  a_ring_buffer();
  // Next place, back to 0 at the number of places.
  void increase_index();
  // n places (at least 1); place 0 keeps its spectrum, the others start
  // empty, current_index 0.
  void set_no_spectra(std::int32_t n);
  // Red and green v, blue 255, v = (no_spectra - age) * 230 / no_spectra.
  std::uint32_t spectrum_color(std::int32_t place) const;

  std::int32_t current_index = 0;
  std::int32_t no_spectra = 1;
  std::int32_t high_light_index = -1;
  std::vector<a_ring_buffer_spectrum> the_spectra;
};

// One spectrum channel of a head.
class a_kalda_spectrum {
 public:
  a_kalda_spectrum();

  // Measured data from a file read with the channel's option; a missing or
  // unreadable file changes nothing (an unreadable one goes to the message
  // board).
  bool import_measured_data(const std::string& file_name);
  // Reference data (SpectraCalc file); missing or unreadable: no points.
  void import_reference(const std::string& file_name);
  // Correction data (SpectraCalc file); missing: the neutral correction of
  // two points of 1.0 on 0 .. 1. An unreadable file also gives the neutral
  // correction, with a message-board line.
  void import_correction(const std::string& file_name);

  // Index of the measured point nearest to x (halves to the even neighbour),
  // limited to 0 .. n - 1.
  std::int32_t closest_point(float x) const;

  void activate_ring_buffer();
  void save_to_ring_buffer(const std::string& pane, const std::string& x, const std::string& y,
                           const std::string& z);
  void get_prediction_spectrum_from_ring_buffer(const std::string& x, const std::string& y, const std::string& z);
  void save_to_prediction_buffer();

  std::string name;
  std::string filename;
  std::int32_t option = 1;
  std::int32_t no_points_measured_data = 10;
  std::int32_t no_points_reference_data = 0;
  std::int32_t no_points_correction_data = 0;
  std::vector<float> measured_data;
  std::vector<float> reference_data;
  std::vector<float> correction_data;
  std::vector<float> prediction_buffer;
  float min_reference = 0.0f, max_reference = 0.0f;
  float min_measured = 0.0f, max_measured = 10.0f;
  float min_correction = 0.0f, max_correction = 0.0f;
  std::unique_ptr<a_ring_buffer> my_ring_buffer;
};

// ---- result parameters ----

class a_parameter {
 public:
  void reset_statistics();
  // Mean and standard deviation from the running sums; false (nothing
  // changed) below two values.
  bool finalize_statistics();
  void update_decimals();

  std::string name;
  float permanent_target_value = 1.0f, temporary_target_value = 1.0f;
  float optical_value = 0.0f, production_value = 0.0f;
  float tolerated_max = 1.5f, tolerated_min = 0.5f;
  float statistics_minimum = 0.0f, statistics_maximum = 0.0f;
  float statistics_average = 0.0f, statistics_stddev = 0.0f;
  std::int32_t statistics_no_values = 0;
  std::int32_t decimals = 8;
  bool value_assigned = false, value_measured = false;
};

// ---- measuring head ----

class lumexa {
 public:
  lumexa();

  // Reads S/info.txt and S/measuring_head_positions.txt of the product.
  // A missing info.txt: "File <path> not found!" through the user
  // interaction service, false, and the head keeps its other fields.
  bool initialize(const std::string& kalda_path, const std::string& product);
  // Every channel's correction data from S/correction___<channel>.spc.
  void load_correction_data();

  void change_ring_buffer_size(std::int32_t n);
  void activate_ring_buffers();

  // M/analyzed/pane, then "___" and each non-empty position, then ".txt".
  std::string results_filename(const std::string& pane, const std::string& x, const std::string& y,
                               const std::string& z) const;

  // Statistics of result parameters.
  void add_statistics_parameter(const std::string& parameter_name);
  void reset_statistics();
  void update_statistics(const std::string& parameter_name, const std::string& value_text);
  bool finalize_statistics();
  bool finalize_statistics_check() const;

  std::string name = "Lumexa";
  std::vector<a_kalda_spectrum> the_spectra;
  std::vector<a_parameter> the_statistics_parameters;
  std::string last_pane = "---";
  std::string remote_path;
  std::string default_extension = "dat";
  std::int32_t no_positions = 0;
  std::int32_t ring_buffer_size = 1;
  std::int32_t max_no_positions = 0;
  std::vector<std::int32_t> position_x, position_y, position_z;
  float left = 20.0f, top = 20.0f, width = 1.0f, height = 5.0f;

  // Set by initialize.
  std::string settings_folder;     // S
  std::string measurement_folder;  // M
};
