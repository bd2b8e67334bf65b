// The R,T,ATR spectrum's comparison with its measurement: the weighted
// deviation, limits and extrema of the difference, and thickness and index
// from the measured fringes and their FFT.

#include "simulation/rtatr_spectrum.h"

#include <algorithm>
#include <cmath>
#include "core/drawing_surface.h"
#include "core/folders.h"
#include "core/file_io.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "simulation/spectra_list.h"
#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "spectra/field_graph.h"

namespace {

// d_i = y_i - m_i for i < n, and the sum of the d_i^2 added in the order of
// i in Single (a function of its own, so that the running sum stays in a
// register).
[[gnu::noinline]] float squared_differences(const float* __restrict y, const float* __restrict m, float* __restrict d, std::size_t n) {
  float s = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float dd = y[i] - m[i];
    d[i] = dd;
    s += dd * dd;
  }
  return s;
}

// A finite number below the float limit of about 3.4e38, so a fit that compares deviations ranks a
// failed one as very bad, where a NaN would make each comparison false.
constexpr float failed_deviation = 1e30f;

}  // namespace

// ---------------------------------------------------------------------------
// Deviation
// ---------------------------------------------------------------------------

void TSpectrum_simulation::compute_deviation() {
  // Stores simulation minus measurement in difference_data and the mean of the per-point terms in
  // fit_deviation. The extremum searches further down read difference_data, so they reflect the
  // state of the last call made here.
  difference_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  deviation_valid = true;
  // The flag asks for a penalty formula but no usable one exists. The loop still runs, so that
  // difference_data is filled, and the sum is thrown away at the end.
  const bool penalty_missing = penalty_shape_flag && !penalty_shape_func;
  if (penalty_missing)
    message_board_message(object_name + ": Error in penalty formula - the deviation is not valid");
  float sum = 0.0f;
  int failed = 0;
  const std::vector<float>& wavenumbers = point_wavenumbers();
  deviation_measured_.resize(wavenumbers.size());
  experiment->interpol_grid(wavenumbers, deviation_measured_.data(), deviation_memo_);
  // Without weight and penalty formulas the sum of squares alone, in a loop
  // that keeps the running sum in a register (same order, same roundings).
  const bool plain = !weight_func && !penalty_shape_flag;
  // The fast loop works on raw pointers, so the three vectors must hold no_points values before it
  // is chosen. With no points the other branch runs zero times and the sum stays 0.
  if (plain && no_points > 0 && difference_data.size() >= static_cast<std::size_t>(no_points) &&
      y_data.size() >= static_cast<std::size_t>(no_points) &&
      deviation_measured_.size() >= static_cast<std::size_t>(no_points)) {
    sum = squared_differences(y_data.data(), deviation_measured_.data(), difference_data.data(),
                              static_cast<std::size_t>(no_points));
  } else {
    for (std::int32_t i = 0; i < no_points; ++i) {
      const float y = y_data[static_cast<std::size_t>(i)];
      const float dd = y - deviation_measured_[static_cast<std::size_t>(i)];
      difference_data[static_cast<std::size_t>(i)] = dd;
      // Without a formula this float square is the term, rounded as in the fast loop, so both
      // branches give the same sum. W and P below matter only once a formula is set.
      float t = dd * dd;
      double W = 1.0, P = static_cast<double>(dd) * dd;
      const float X = weight_func || penalty_shape_func ? xval(i) : 0.0f;  // only the formulas read the position
      if (weight_func) {
        const auto r = equation::FunktionsBerechnung(weight_func.get(), X, y);
        // A failed evaluation is counted for a single message after the loop, and its value still
        // enters the sum. If that value is not finite, the test after the loop rejects the whole
        // deviation.
        if (!r.ok()) ++failed;
        W = r.value;
      }
      if (penalty_shape_flag && penalty_shape_func) {
        const auto r = equation::FunktionsBerechnung(penalty_shape_func.get(), X, y, dd);
        if (!r.ok()) ++failed;
        P = r.value;
      }
      // The penalty replaces the squared difference and the weight multiplies whichever of the two
      // is in P. With dd = 0.1, W = 2 and no penalty the term is 2 * 0.01 = 0.02.
      if (weight_func || penalty_shape_flag) t = static_cast<float>(W * P);
      sum += t;
    }
  }
  if (failed > 0)
    message_board_message(object_name + ": weight or penalty formula failed at " + std::to_string(failed) + " points");
  data_changed = true;
  // One infinite or NaN term makes the whole sum non-finite, so testing the sum once covers all
  // the points.
  if (penalty_missing || !std::isfinite(sum)) {
    deviation_valid = false;
    fit_deviation = failed_deviation;
    return;
  }
  // Dividing by the number of points keeps deviations comparable between grids of different
  // density. The test avoids 0 / 0 for an empty grid.
  fit_deviation = no_points > 0 ? sum / static_cast<float>(no_points) : 0.0f;
}

// Compares the amplitude of measurement and simulation per window of
// interval_amplitude_base_length instead of point by point, so a sideways shift of the fringes
// costs little. When a point passes the end of a window, finish adds that window. Measured values
// from 0.2 to 0.6 against simulated ones from 0.25 to 0.55 add 0.05² + 0.05² = 0.005.
void TSpectrum_simulation::do_interval_amplitude_fit() {
  float start = min;
  float sum = 0.0f;
  float mmin = 1e30f, mmax = -1e30f, smin = 1e30f, smax = -1e30f;
  auto finish = [&] {
    // The start values of ±1e30 survive in a window that received no points. The bounds of 9e29
    // recognise them, so that such a window adds nothing.
    if (mmin < 9e29f && smin < 9e29f && mmax > -9e29f && smax > -9e29f)
      sum += (mmin - smin) * (mmin - smin) + (mmax - smax) * (mmax - smax);
  };
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float p = xval(i);
    if (p - start > interval_amplitude_base_length) {
      finish();
      mmin = smin = 1e30f;
      mmax = smax = -1e30f;
      start += interval_amplitude_base_length;
    }
    const float s = y_data[static_cast<std::size_t>(i)];
    const float m = measured_at(wavenumber_from_point(i));
    if (m < mmin) mmin = m;
    if (m > mmax) mmax = m;
    if (s < smin) smin = s;
    if (s > smax) smax = s;
  }
  fit_deviation = sum;
}

// Returns 0 if the difference stays within both limit curves, 1 if it rises above the upper and 2
// if it falls below the lower one. If several points violate a limit, the last of them in grid
// order decides the code.
float TSpectrum_simulation::violation_of_experimental_limits() {
  float result = 0.0f;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    const float dd = y_data[static_cast<std::size_t>(i)] - measured_at(x);
    if (experimental_error_upper_limit->interpol(x) < dd) result = 1.0f;
    else if (experimental_error_lower_limit->interpol(x) > dd) result = 2.0f;
  }
  return result;
}

// Works like the check above, but with the limits shifted by the stored model errors, so
// set_model_errors must have run for the present model. With an upper limit of 0.02 and a
// model_error_max of 0.01, a difference of 0.025 passes and 0.035 gives 1.
float TSpectrum_simulation::violation_of_confidence_limits() {
  float result = 0.0f;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    const float dd = y_data[static_cast<std::size_t>(i)] - measured_at(x);
    if (experimental_error_upper_limit->interpol(x) + model_error_max < dd) result = 1.0f;
    else if (experimental_error_lower_limit->interpol(x) + model_error_min > dd) result = 2.0f;
  }
  return result;
}

// Takes the smallest (type 3) and largest (type 2) signed difference over the whole range as the
// model's error band. The search reads difference_data, so compute_deviation has to come first.
void TSpectrum_simulation::set_model_errors() {
  model_error_min = difference_extremum_of_interval(min, max, 3);
  model_error_max = difference_extremum_of_interval(min, max, 2);
  message_board_message("model error min: " + general_number_text(model_error_min, 7));
  message_board_message("model error max: " + general_number_text(model_error_max, 7));
}

namespace {
struct extremum {
  float value, position;
};
}  // namespace

// Type 1 looks for the largest absolute difference, type 2 for the largest signed and type 3 for
// the smallest signed one. The two interval ends are interpolated and the grid points between them
// come from difference_data. For type 1 the returned value is the magnitude, without its sign.
static extremum difference_extremum(TSpectrum_simulation& s, float a, float b, int type) {
  auto diff_at = [&](float pos) {
    // a, b and the result's position are in the spectrum's own unit, while both interpolations
    // expect a wavenumber.
    const float k = s.wavenumber_from_x(pos);
    const float dd = s.interpol(k) - s.experiment->interpol(k);
    return type == 1 ? std::fabs(dd) : dd;
  };
  // The comparison is strict, so on a tie the candidate tested first stays: a before b, and both
  // before the grid points.
  auto better = [&](float v, float best) { return type == 3 ? v < best : v > best; };
  const std::int32_t n = s.no_points;
  // The closest point may lie just outside the interval, so both indices are moved inwards. With
  // points at 400 and 410 and a = 403, the closest is 400 and first moves on to 410.
  std::int32_t first = s.closest_point(a);
  while (first < n - 1 && s.xval(first) < a) ++first;
  std::int32_t last = s.closest_point(b);
  while (last > 0 && s.xval(last) > b) --last;
  extremum e{diff_at(a), a};
  const float vb = diff_at(b);
  if (better(vb, e.value)) e = {vb, b};
  // difference_data can be shorter than the grid until compute_deviation has sized it, hence the
  // second bound.
  for (std::int32_t i = first; i <= last && i < static_cast<std::int32_t>(s.difference_data.size()); ++i) {
    if (i < 0) continue;
    const float dd = s.difference_data[static_cast<std::size_t>(i)];
    const float v = type == 1 ? std::fabs(dd) : dd;
    if (better(v, e.value)) e = {v, s.xval(i)};
  }
  return e;
}

float TSpectrum_simulation::difference_extremum_of_interval(float a, float b, int type) {
  return difference_extremum(*this, a, b, type).value;
}

float TSpectrum_simulation::difference_extremum_position_of_interval(float a, float b, int type) {
  return difference_extremum(*this, a, b, type).position;
}

// ---------------------------------------------------------------------------
// Fringes and FFT
// ---------------------------------------------------------------------------

namespace {
// The peaks are searched on the field's own x axis, so a, b, separation and the returned positions
// are in its unit. Callers that need wavenumbers convert them.
std::vector<curve_peak> measured_peaks(const Tgeneric_y_field& f, float a, float b, float height, float separation) {
  std::vector<float> x(static_cast<std::size_t>(f.no_points));
  for (std::int32_t i = 0; i < f.no_points; ++i) x[static_cast<std::size_t>(i)] = f.xval(i);
  return find_peaks(x, f.y_data, a, b, height, separation);
}
}  // namespace

// Gets the thickness of stack layer k, counted from 1, from pairs of measured peaks that lie m
// apart, using the layer's index at each wavenumber. The result is in microns, and 0 stands for
// "not possible".
float TSpectrum_simulation::thickness_from_fringes_advanced(int k, int m, float a, float b, float height,
                                                            float separation) {
  const auto peaks = measured_peaks(*experiment, a, b, height, separation);
  const int np = static_cast<int>(peaks.size());
  // A pair m apart needs at least m + 1 peaks: with m = 3, three peaks are refused and four are
  // enough.
  if (np < 2 || m < 1 || m >= np || k < 1 || k > stack_layer_count()) return 0.0f;
  float n0 = 0, k0 = 0;
  // One trial call finds out whether the layer has an index at all. The lambda below ignores the
  // return value and would then work with n = 0.
  if (!stack_layer_index(k, 1000.0f, n0, k0)) return 0.0f;
  std::vector<float> nu;
  for (const curve_peak& p : peaks) nu.push_back(experiment->wavenumber_from_x(p.position));
  const float d_cm = thickness_from_peak_pairs(nu, m, [&](float wn) {
    float n = 0, kappa = 0;
    stack_layer_index(k, wn, n, kappa);
    return n;
  });
  // From centimetres to microns: 0.0012 cm becomes 12.
  return 10000.0f * d_cm;
}

float TSpectrum_simulation::refractive_index_from_fringes(float a, float b, float height, float separation,
                                                          float thickness_microns) {
  std::vector<float> nu;
  for (const curve_peak& p : measured_peaks(*experiment, a, b, height, separation))
    nu.push_back(experiment->wavenumber_from_x(p.position));
  return refractive_index_from_peaks(nu, thickness_microns);
}

// Hands on the peak positions in the experiment's own unit, unlike the two methods above, which
// turn them into wavenumbers first. Here the index is one fixed number, without dispersion.
float TSpectrum_simulation::thickness_from_fringes(float a, float b, float height, float separation,
                                                   float refractive_index, int m) {
  std::vector<float> p;
  for (const curve_peak& q : measured_peaks(*experiment, a, b, height, separation)) p.push_back(q.position);
  return thickness_from_peak_wavelengths(p, refractive_index, m);
}

// Results go to fft_d, fft_strength and power_spectrum. If the grid has two points or fewer, or
// the analysis is not done, all of them keep the values of the previous run. fft.np is put back
// after the analysis, so a change made to it there does not reach the next run.
void TSpectrum_simulation::run_fft(fft_variant variant, bool simulated) {
  if (no_points <= 2) return;
  const int saved_np = fft.np;
  // The analysis takes its samples through interpolation at wavenumbers of its own choice, so the
  // grid and unit of the data need not suit the FFT.
  auto sample = [&](float wn) { return simulated ? interpol(wn) : experiment->interpol(wn); };
  auto reference = [&](float wn) { return reference_field->interpol(wn); };
  const fft_thickness_result r = fft_thickness_analysis(fft, variant, sample, reference);
  fft.np = saved_np;
  if (!r.done) {
    message_board_message(object_name + ": FFT analysis needs a power of two of samples and a wavenumber range");
    return;
  }
  fft_d = r.thickness;
  fft_strength = r.strength;
  power_spectrum->set_range(0.0f, r.power_max, static_cast<std::int32_t>(r.power.size()), spec_unit_type::micron);
  power_spectrum->set_values(r.power);
  if (export_power_spectrum)
    save_file_atomically(file_in_application_directory("___last_fft_power_spectrum.txt"),
                         std::string_view(power_spectrum_text(fft, r.power)));
}
