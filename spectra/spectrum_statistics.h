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

#include "spectra/data_column_field.h"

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

// The whole field smoothed by the same rule, `passes` times (nothing with
// fewer than 3 points), then redrawn.
template <class Field>
void three_point_smoothing(basic_y_field<Field>& field, int passes);

// Smallest or largest value between two positions (field's unit) and where it
// lies. The two ends are interpolated, the points inside are grid values; ties
// keep the earliest candidate in the order lower end, upper end, inner points
// ascending, so an interval inside one grid step compares its two ends only.
struct interval_extremum {
  float value = 0.0f;
  float position = 0.0f;
};
template <class Field>
interval_extremum extremum_of_interval(const basic_y_field<Field>& field, float interval_min, float interval_max,
                                       bool largest);
template <class Field>
float minimum_of_interval(const basic_y_field<Field>& f, float lo, float hi) {
  return extremum_of_interval(f, lo, hi, false).value;
}
template <class Field>
float maximum_of_interval(const basic_y_field<Field>& f, float lo, float hi) {
  return extremum_of_interval(f, lo, hi, true).value;
}
template <class Field>
float minimum_of_interval_position(const basic_y_field<Field>& f, float lo, float hi) {
  return extremum_of_interval(f, lo, hi, false).position;
}
template <class Field>
float maximum_of_interval_position(const basic_y_field<Field>& f, float lo, float hi) {
  return extremum_of_interval(f, lo, hi, true).position;
}
// The same over the whole grid, min .. max.
template <class Field>
float minimum(const basic_y_field<Field>& f) { return minimum_of_interval(f, f.min, f.max); }
template <class Field>
float maximum(const basic_y_field<Field>& f) { return maximum_of_interval(f, f.min, f.max); }
template <class Field>
float minimum_position(const basic_y_field<Field>& f) { return minimum_of_interval_position(f, f.min, f.max); }
template <class Field>
float maximum_position(const basic_y_field<Field>& f) { return maximum_of_interval_position(f, f.min, f.max); }

extern template void get_peaks(const basic_y_field<nv_generic_field>&, float, float, float, float, peak_list&, int);
extern template void get_peaks(const basic_y_field<Tgeneric_field>&, float, float, float, float, peak_list&, int);
extern template void data_smoothing(basic_y_field<nv_generic_field>&, float, float, int);
extern template void data_smoothing(basic_y_field<Tgeneric_field>&, float, float, int);
extern template void three_point_smoothing(basic_y_field<nv_generic_field>&, int);
extern template void three_point_smoothing(basic_y_field<Tgeneric_field>&, int);
extern template interval_extremum extremum_of_interval(const basic_y_field<nv_generic_field>&, float, float, bool);
extern template interval_extremum extremum_of_interval(const basic_y_field<Tgeneric_field>&, float, float, bool);
