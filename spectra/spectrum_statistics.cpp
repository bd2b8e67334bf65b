/*
 * Finds local maxima of a field, smooths its values and locates the smallest or largest value of
 * an interval. A peak search gathers candidates from inner grid points, thins them in height order
 * and then sorts the survivors as requested. The global variants run that search into one shared
 * list, which the averaged variant refines in place. Both smoothing functions share one pass
 * routine and differ in the index range and in whether they redraw. The template bodies live here,
 * so they exist for the two field types instantiated at the end.
 */
#include "spectra/spectrum_statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/message_board.h"

peak_list global_peaks;

namespace {
// Bubble sort of the pairs; swaps only on strict inequality.
void sort_peaks(peak_list& p, bool by_height) {
  const std::size_t n = p.position.size();
  for (std::size_t pass = 0; pass + 1 < n; ++pass)
    for (std::size_t j = 0; j + 1 < n - pass; ++j) {
      // Heights run downward, positions upward. Equal keys are not swapped, so peaks of equal
      // height keep the order in which they were found.
      const bool swap = by_height ? p.height[j] < p.height[j + 1] : p.position[j] > p.position[j + 1];
      if (swap) {
        std::swap(p.height[j], p.height[j + 1]);
        std::swap(p.position[j], p.position[j + 1]);
      }
    }
}
}  // namespace

template <class Field>
void get_peaks(const basic_y_field<Field>& field, float peak_search_min, float peak_search_max,
               float peak_height_threshold, float separation, peak_list& peaks, int sort_option) {
  const std::int32_t n = static_cast<std::int32_t>(field.y_data.size());
  if (n > 2) {
    peaks = {};
    const auto& y = field.y_data;
    // The search stays within 1 .. n - 2, because a candidate is compared with both neighbours;
    // the two end points of the grid cannot be peaks.
    std::int32_t i = 1;
    while (i < n - 2 && field.xval(i) < peak_search_min) ++i;
    if (field.xval(i) >= peak_search_min) {
      auto examine = [&](std::int32_t k) {
        const auto u = static_cast<std::size_t>(k);
        // Equality with a neighbour is allowed, so the values 1, 3, 3, 1 give two candidates,
        // which become one only if the separation exceeds their distance. A height equal to the
        // threshold does not count.
        if (y[u] >= y[u - 1] && y[u] >= y[u + 1] && y[u] > peak_height_threshold) {
          peaks.position.push_back(field.xval(k));
          peaks.height.push_back(y[u]);
        }
      };
      examine(i);
      while (i < n - 2 && field.xval(i) < peak_search_max) examine(++i);
    }
  }
  // Matters for a list kept from the caller when the field has fewer than 3 points: both vectors
  // are cut to the shorter length, since the sort and the erasing index them in parallel.
  peaks.position.resize(std::min(peaks.position.size(), peaks.height.size()));
  peaks.height.resize(peaks.position.size());
  if (!peaks.position.empty()) {
    // Height order makes peak k at least as high as any j it removes. Heights 5, 4, 3 at 10, 11,
    // 12 with separation 1.5: the first removes 11 and keeps 12, and the removed 11 no longer
    // counts against 12.
    sort_peaks(peaks, true);
    for (std::size_t k = 0; k + 1 < peaks.position.size(); ++k)
      for (std::size_t j = k + 1; j < peaks.position.size();)
        if (std::fabs(peaks.position[j] - peaks.position[k]) < separation) {
          peaks.position.erase(peaks.position.begin() + static_cast<std::ptrdiff_t>(j));
          peaks.height.erase(peaks.height.begin() + static_cast<std::ptrdiff_t>(j));
        } else {
          ++j;
        }
    if (peaks.position.size() > 1) sort_peaks(peaks, sort_option == 1);
  }
  peaks.number_of = static_cast<std::int32_t>(peaks.position.size());
}

void get_global_peaks(const nv_generic_y_field& field, float peak_search_min, float peak_search_max,
                      float peak_height_threshold, float separation, int sort_option) {
  get_peaks(field, peak_search_min, peak_search_max, peak_height_threshold, separation, global_peaks, sort_option);
}

void get_global_peaks_averaged(const nv_generic_y_field& field, float peak_search_min, float peak_search_max,
                               float peak_height_threshold, float separation, int sort_option, int pixels_averaged) {
  read_debug_info_message("Before get_peaks");
  get_global_peaks(field, peak_search_min, peak_search_max, peak_height_threshold, separation, sort_option);
  read_debug_info_message("after get_peaks");
  // With an empty field the list still holds the peaks of an earlier search, so the loop can be
  // entered without grid points; n stops it before the lookup.
  const std::int32_t n = static_cast<std::int32_t>(field.y_data.size());
  for (float& p : global_peaks.position) {
    // position = sum y_k x_k / sum y_k over c - j .. c + j
    if (n == 0) break;
    const std::int32_t c = field.closest_point(p);
    // Values 1, 4, 3 at x = 10, 11, 12 give s = 8 and m = 90, hence the position 11.25.
    float s = field.yval(c);
    float m = field.yval(c) * field.xval(c);
    // Both sides grow together, so the window stays symmetric near an edge: with c = 1 and
    // pixels_averaged = 3 it stops after j = 1.
    for (std::int32_t j = 1; c + j <= n - 1 && c - j >= 0 && j <= pixels_averaged; ++j) {
      s = s + field.yval(c + j) + field.yval(c - j);
      m = m + field.yval(c + j) * field.xval(c + j) + field.yval(c - j) * field.xval(c - j);
    }
    // A window whose values sum to 0 keeps the grid position.
    p = s != 0.0f ? m / s : field.xval(c);
  }
  read_debug_info_message("after global_peak_position ...");
}

// Passes of the three-point rule over y[first..last], each from the values
// of the pass before: inner points the mean of three, the two ends the mean
// with their one neighbour.
static void three_point_passes(std::vector<float>& y, std::size_t first, std::size_t last, int passes) {
  if (last >= y.size() || first + 1 >= last) return;
  // The buffer keeps a pass from reading its own results: 0, 3, 0 becomes 1.5, 1, 1.5.
  std::vector<float> next(last - first + 1);
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t u = first; u <= last; ++u) {
      float v;
      if (u == first)
        v = (y[u] + y[u + 1]) / 2.0f;
      else if (u == last)
        v = (y[u] + y[u - 1]) / 2.0f;
      else
        v = (y[u - 1] + y[u] + y[u + 1]) / 3.0f;
      next[u - first] = v;
    }
    std::copy(next.begin(), next.end(), y.begin() + static_cast<std::ptrdiff_t>(first));
  }
}

template <class Field>
void data_smoothing(basic_y_field<Field>& field, float x_min, float x_max, int repetitions) {
  const std::int32_t n = static_cast<std::int32_t>(field.y_data.size());
  if (n < 3 || field.max == field.min) return;
  auto index_of = [&](float x) {
    const float p = (x - field.min) * static_cast<float>(n) / (field.max - field.min);
    std::int32_t i = static_cast<std::int32_t>(p);
    // Rounds up to the next index, with a tolerance for float noise: 3.2 gives 4, 3.0005 stays 3.
    if (p - static_cast<float>(i) > 0.001f) ++i;
    return std::max<std::int32_t>(0, std::min(i, n - 1));
  };
  const std::int32_t i1 = index_of(x_min), i2 = index_of(x_max);
  if (i1 + 1 >= i2) return;
  three_point_passes(field.y_data, static_cast<std::size_t>(i1), static_cast<std::size_t>(i2), repetitions);
}

template <class Field>
void three_point_smoothing(basic_y_field<Field>& field, int passes) {
  if (passes <= 0 || field.y_data.size() <= 2) return;
  three_point_passes(field.y_data, 0, field.y_data.size() - 1, passes);
  field.update_plot();
}

template <class Field>
interval_extremum extremum_of_interval(const basic_y_field<Field>& field, float interval_min, float interval_max,
                                       bool largest) {
  // The ends are interpolated, the inner points are grid values; a later
  // candidate replaces the earlier one only when strictly smaller (larger).
  interval_extremum best;
  if (field.y_data.empty()) return best;
  const std::int32_t n = static_cast<std::int32_t>(field.y_data.size());
  // The closest point may lie outside the interval and is then moved inward: on the grid 0, 1, 2
  // the interval 0.4 .. 1.6 leaves point 1 alone.
  std::int32_t first = field.closest_point(interval_min);
  if (field.xval(first) < interval_min) ++first;
  std::int32_t last = field.closest_point(interval_max);
  if (field.xval(last) > interval_max) --last;
  auto better = [&](float v) { return largest ? v > best.value : v < best.value; };
  best = {field.interpol(field.wavenumber_from_x(interval_min)), interval_min};
  const float upper = field.interpol(field.wavenumber_from_x(interval_max));
  if (better(upper)) best = {upper, interval_max};
  for (std::int32_t i = std::max(first, 0); i <= std::min(last, n - 1); ++i)
    if (better(field.yval(i))) best = {field.yval(i), field.xval(i)};
  return best;
}

// The header declares these instantiations extern, so a call with a further field type links only
// after a line is added here.
template void get_peaks(const basic_y_field<nv_generic_field>&, float, float, float, float, peak_list&, int);
template void get_peaks(const basic_y_field<Tgeneric_field>&, float, float, float, float, peak_list&, int);
template void data_smoothing(basic_y_field<nv_generic_field>&, float, float, int);
template void data_smoothing(basic_y_field<Tgeneric_field>&, float, float, int);
template void three_point_smoothing(basic_y_field<nv_generic_field>&, int);
template void three_point_smoothing(basic_y_field<Tgeneric_field>&, int);
template interval_extremum extremum_of_interval(const basic_y_field<nv_generic_field>&, float, float, bool);
template interval_extremum extremum_of_interval(const basic_y_field<Tgeneric_field>&, float, float, bool);
