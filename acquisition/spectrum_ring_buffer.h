#pragma once
// The spectrum ring buffer of the stability recognition: the last
// buffer_size raw spectra, compared through the averages of a few pixel
// ranges. With a_rj the average of range j in buffered row r and
// m_j = (1/buffer_size) sum_r a_rj, the spectra are stable when
//   D = max_rj |a_rj - m_j| 100 / m_j  <  tolerated_deviation_in_percent.
// A spectrum is like the dark (background) when every range average of the
// newest row lies within the tolerance of the dark (background) vector.
// A zero mean or vector entry counts as a deviation of 0 when the compared
// value is also 0 and as an infinite one otherwise.
//
// Stored (exchange object type 13) after the generic spectrum block:
// buffer_size int32 | buffer_position int32 | buffer_size rows of
// no_points Singles | > 4.94: floating_background_no_spectra int32.

#include <cstdint>
#include <utility>
#include <vector>

#include "acquisition/exchange_objects.h"

inline constexpr long double gate_ring_buffer_floating = 4.94L;
// The most rows a ring buffer holds (its dialog and its stream).
inline constexpr std::int32_t max_ring_buffer_rows = 100000;

class vav_spectrum_ring_buffer : public vav_generic_spectrum {
 public:
  vav_spectrum_ring_buffer();

  std::vector<std::vector<float>> spectral_data;
  std::vector<float> wavelength, dark_spectrum, background_spectrum;
  std::vector<float> dark_spectrum_vector, background_spectrum_vector;
  std::vector<std::vector<float>> average_spectral_data;
  std::vector<std::vector<float>> floating_background_spectra;
  std::int32_t buffer_size = 0;
  std::int32_t buffer_position = -1;
  std::int32_t status = 0;
  std::int32_t no_pixel_ranges = 5;
  std::int32_t floating_background_no_spectra = 1;
  std::int32_t floating_background_counter = -1;
  std::int32_t floating_background_no_points = 0;
  float tolerated_deviation_in_percent = 5.0f;
  std::vector<std::pair<std::int32_t, std::int32_t>> pixel_ranges;
  bool learning = false, learning_first_round = false, measure_sample = false, display_sample_spectrum = false;

  void set_no_points(std::int32_t n) override;
  void set_buffer_size(std::int32_t n);
  void set_buffer_position(std::int32_t p) { buffer_position = p; }
  void set_no_pixel_ranges(std::int32_t n);
  void automatic_pixel_range_selection();
  void move_buffer_position();
  void absorb_new_data(const std::vector<float>& values);
  void compute_average_vector();
  bool spectra_are_stable(float& difference);
  void export_average(std::vector<float>& values);
  void save_as_dark();
  void save_as_background();
  void zero_dark_spectrum();
  bool darker_than_dark() const;
  bool brighter_than_background() const;
  bool is_like_dark() const;
  bool is_like_background() const;
  bool floating_background_active() const { return floating_background_no_spectra > 1; }
  void floating_background_absorb_new_data(const std::vector<float>& values);
  float floating_background_pixel_value(std::int32_t pixel) const;
  void floating_background_reset_data();
  void buffer_size_dialog();
  void tolerated_deviation_dialog();
  void floating_background_dialog();
  std::string pixel_ranges_text() const;
  std::string average_vectors_text() const;
  void show_pixel_ranges() const;
  void show_average_vectors() const;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  std::unique_ptr<VAV> make_empty() const override { return std::make_unique<vav_spectrum_ring_buffer>(); }
  void assign_from(VAV& other) override;

 private:
  // Mean of pixel i over all rows into `target` (length of the newest row).
  void mean_of_rows(std::vector<float>& target) const;
  bool like(const std::vector<float>& vector) const;
};
