/*
 * Finds interference maxima in a sampled curve and turns their spacing, or the Fourier transform
 * of the spectrum, into a layer thickness. The peak functions take positions in list order, as
 * find_peaks returns them in ascending position. The transform path samples the spectrum, pads it
 * with zeros, forms the power spectrum and searches the bins that belong to the thickness window.
 * Results of 0, or done left false, mean that the input could not be used.
 */
#include "simulation/fringe_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/fft.h"
#include "core/text_routines.h"

std::vector<curve_peak> find_peaks(const std::vector<float>& positions, const std::vector<float>& values,
                                   float search_min, float search_max, float min_height, float separation) {
  std::vector<curve_peak> found;
  const std::size_t n = std::min(positions.size(), values.size());
  const float lo = std::min(search_min, search_max), hi = std::max(search_min, search_max);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const float y = values[i];
    // Strict on the left and not on the right, so a flat top is reported once, at its first
    // sample: 1, 3, 3, 1 yields index 1.
    if (!(y > values[i - 1] && y >= values[i + 1])) continue;
    if (positions[i] < lo || positions[i] > hi || !(y > min_height)) continue;
    found.push_back({positions[i], y});
  }
  // Thinning: the higher peaks first, each keeps its neighbourhood.
  std::stable_sort(found.begin(), found.end(), [](const curve_peak& a, const curve_peak& b) { return a.height > b.height; });
  std::vector<curve_peak> kept;
  // Heights descend here, so a kept neighbour is at least as high as p. With separation 3, peaks
  // at 10, 12 and 20 of heights 5, 9 and 4 leave 12 and 20.
  for (const curve_peak& p : found) {
    bool close = false;
    for (const curve_peak& k : kept)
      if (std::fabs(k.position - p.position) < separation) close = true;
    if (!close) kept.push_back(p);
  }
  std::sort(kept.begin(), kept.end(), [](const curve_peak& a, const curve_peak& b) { return a.position < b.position; });
  return kept;
}

float thickness_from_peak_pairs(const std::vector<float>& nu, int m, const std::function<float(float)>& index) {
  const int np = static_cast<int>(nu.size());
  if (np < 2 || m < 1 || m >= np) return 0.0f;
  double sum = 0.0;
  for (int j = 1; j <= m; ++j) {
    // With maxima at 1000, 1500 and 2000, m = 1 and index 2, the pair is 1500 and 2000, giving
    // 1/(500 * 4) = 0.0005 cm, or 5 micron.
    const double nu1 = nu[static_cast<std::size_t>(np - 1 - j)], nu2 = nu[static_cast<std::size_t>(np - j)];
    const double n1 = index(static_cast<float>(nu1)), n2 = index(static_cast<float>(nu2));
    sum += 1.0 / (std::fabs(nu1 - nu2) * (n1 + n2));
  }
  return static_cast<float>(sum / m);
}

float refractive_index_from_peaks(const std::vector<float>& nu, float thickness_microns) {
  const int np = static_cast<int>(nu.size());
  if (np <= 3) return 0.0f;
  const double nu1 = nu[1], nu2 = nu[static_cast<std::size_t>(np - 2)];
  // There are np - 3 spacings between the second and second-last peak. Five peaks from 1000 to
  // 3000 and 5 micron give 2 * 0.5 / 1000 * 10000 / 5 = 2. Ascending order is needed for a
  // positive index.
  return static_cast<float>((np - 3) * 0.5 / (nu2 - nu1) * 10000.0 / thickness_microns);
}

float thickness_from_peak_wavelengths(const std::vector<float>& p, float refractive_index, int m) {
  const int np = static_cast<int>(p.size());
  if (np < 2 || m < 1 || m >= np) return 0.0f;
  double sum = 0.0;
  for (int j = 1; j <= m; ++j) {
    const double a = p[static_cast<std::size_t>(np - j)], b = p[static_cast<std::size_t>(np - j - 1)];
    // The difference keeps its sign, so positions must ascend. 500 and 600 with index 1.5 give
    // 300000 / 300 = 1000, in the unit of the positions.
    sum += a * b / (2.0 * refractive_index * (a - b));
  }
  return static_cast<float>(sum / m);
}

fft_thickness_result fft_thickness_analysis(const fft_thickness_settings& s, fft_variant variant,
                                            const std::function<float(float)>& sample,
                                            const std::function<float(float)>& reference) {
  fft_thickness_result r;
  const int N = s.np;
  const double L = static_cast<double>(s.wn_max) - s.wn_min;
  // N & (N - 1) is zero only for powers of two among these N, and the negated comparison also
  // refuses a NaN range.
  if (N < 2 || (N & (N - 1)) != 0 || !(L > 0.0) || N > (1 << 24)) return r;
  const int M = 4 * N;
  std::vector<float> re(static_cast<std::size_t>(M), 0.0f), im(static_cast<std::size_t>(M), 0.0f);
  const double step = 4.0 * L / (M - 1);
  auto x_of = [&](int i) { return static_cast<float>(s.wn_min + i * step); };
  if (variant == fft_variant::reference_centroid) {
    double sum_m = 0.0, sum_r = 0.0;
    for (int i = 0; i < N; ++i) {
      re[static_cast<std::size_t>(i)] = sample(x_of(i));
      sum_m += re[static_cast<std::size_t>(i)];
      sum_r += reference ? reference(x_of(i)) : 1.0;
    }
    const double r_last = reference ? reference(x_of(N - 1)) : 1.0;
    // Without a reference this term is the mean of the samples, so the constant part, which would
    // otherwise dominate the lowest bins, is removed.
    const double term = sum_r != 0.0 ? r_last * sum_m / sum_r : 0.0;
    for (int i = 0; i < N; ++i) re[static_cast<std::size_t>(i)] = static_cast<float>(re[static_cast<std::size_t>(i)] - term);
  } else {
    for (int i = 0; i < N; ++i) {
      // The squared sine falls to zero at both ends, so the samples run into the zero padding
      // without a step.
      const double w = std::sin(std::numbers::pi * i / (N - 1));
      re[static_cast<std::size_t>(i)] = static_cast<float>(sample(x_of(i)) * w * w);
    }
  }
  int error = 0;
  FastFT(M, re, im, true, error);  // direction flag 1: the scaled transform
  if (error != 0) return r;
  r.power.resize(static_cast<std::size_t>(M));
  for (int i = 0; i < M; ++i) {
    const double a = re[static_cast<std::size_t>(i)], b = im[static_cast<std::size_t>(i)];
    r.power[static_cast<std::size_t>(i)] = static_cast<float>(a * a + b * b);
  }
  r.power_max = static_cast<float>(10000.0 * M / (4.0 * L));

  auto clamp_bin = [&](double v) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(M - 1))); };
  // With L = 4500, n = 2 and a window of 5 to 50 micron the bins are 36 to 361; thickness_of(36)
  // leads back to 5 micron.
  const int i_min = clamp_bin(std::trunc(4.0 * L * s.d_min * 2.0 * s.n * 1e-4));
  const int i_max = clamp_bin(std::trunc(4.0 * L * s.d_max * 2.0 * s.n * 1e-4) + 1.0);
  auto thickness_of = [&](double c) { return static_cast<float>(10000.0 * c / (8.0 * s.n * L)); };
  const auto& P = r.power;
  auto p = [&](int i) { return static_cast<double>(P[static_cast<std::size_t>(i)]); };

  if (variant == fft_variant::window_centroid || variant == fft_variant::reference_centroid) {
    double sum = 0.0, moment = 0.0;
    for (int i = i_min; i <= i_max; ++i) {
      sum += p(i);
      moment += i * p(i);
    }
    r.thickness = sum > 0.0 ? thickness_of(moment / sum) : 0.0f;
    r.strength = static_cast<float>(10000.0 * sum);
  } else {
    double best = 0.0;
    int b = 0;
    for (int i = i_min; i <= i_max; ++i)
      if (p(i) > best) {
        best = p(i);
        b = i;
      }
    r.thickness = thickness_of(b);
    r.strength = static_cast<float>(10000.0 * p(b));
    // The bounds keep b - 3 and b + 3 inside the spectrum; nearer to an end the plain peak result
    // stands.
    if (variant == fft_variant::peak_centroid && b > 2 && b < M - 3) {
      double sum = 0.0, moment = 0.0;
      for (int j = b - 3; j <= b + 3; ++j) {
        sum += p(j);
        moment += j * p(j);
      }
      if (sum > 0.0) {
        r.thickness = thickness_of(moment / sum);
        r.strength = static_cast<float>(10000.0 * sum);
      }
    }
  }
  r.done = true;
  return r;
}

std::string power_spectrum_text(const fft_thickness_settings& s, const std::vector<float>& power) {
  std::string text;
  const double L = static_cast<double>(s.wn_max) - s.wn_min;
  for (std::size_t i = 0; i < power.size(); ++i) {
    // The first column is the optical path in micron, not yet divided by 2n: for L = 4500, bin 36
    // is written as 20, which at n = 2 is 5 micron.
    text += general_number_text(10000.0 * static_cast<double>(i) / (4.0 * L), 7);
    text += ' ';
    text += general_number_text(power[i], 7);
    text += "\r\n";
  }
  return text;
}
