#pragma once
// Peak search and smoothing of a spectrum (form-based or non-visual).
//
// Peaks are local maxima y[i] >= y[i-1], y[i] >= y[i+1], y[i] > threshold
// between the position limits (x in the field's own unit); they are sorted
// by height, peaks nearer than the separation to a higher one are dropped,
// and the rest is sorted by position (or by height with sort option 1).
// The program-wide result of the last global search is `global_peaks`.

#include <cstdint>
#include <vector>

#include "spectra/nv_generic_y_field_unit.h"

struct peak_list {
  std::int32_t number_of = 0;
  std::vector<float> position;  // x in the field's unit
  std::vector<float> height;
};

// The result of the last get_global_peaks(_averaged).
extern peak_list global_peaks;

// With fewer than 3 points nothing is searched and `peaks` keeps its
// content, which is sorted and thinned again.
template <class Field>
void get_peaks(const basic_y_field<Field>& field, float peak_search_min, float peak_search_max,
               float peak_height_threshold, float separation, peak_list& peaks, int sort_option);
void get_global_peaks(const nv_generic_y_field& field, float peak_search_min, float peak_search_max,
                      float peak_height_threshold, float separation, int sort_option);
// As get_global_peaks, then each position is replaced by the y-weighted mean
// position over the symmetric window of half-width pixels_averaged around
// its closest point (stopping where either side would leave the grid).
void get_global_peaks_averaged(const nv_generic_y_field& field, float peak_search_min, float peak_search_max,
                               float peak_height_threshold, float separation, int sort_option, int pixels_averaged);

// Smooths the values between the points of x_min and x_max (field's unit)
// `repetitions` times: inner points take the mean of themselves and their
// two neighbours, the two end points the mean with their one neighbour.
template <class Field>
void data_smoothing(basic_y_field<Field>& field, float x_min, float x_max, int repetitions);

extern template void get_peaks(const basic_y_field<nv_generic_field>&, float, float, float, float, peak_list&, int);
extern template void get_peaks(const basic_y_field<Tgeneric_field>&, float, float, float, float, peak_list&, int);
extern template void data_smoothing(basic_y_field<nv_generic_field>&, float, float, int);
extern template void data_smoothing(basic_y_field<Tgeneric_field>&, float, float, int);
