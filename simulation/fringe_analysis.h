#pragma once
// Thickness of a thick transparent layer from the interference fringes of a
// spectrum, without a fit.
//
// Fringes of a layer of index n and thickness d (cm) repeat in the
// wavenumber nu (1/cm) with the period 1/(2 n d): adjacent maxima at nu1, nu2
// give d = 1/(2 n |nu1 - nu2|), or with the index at both maxima
// d = 1/(|nu1 - nu2| (n1 + n2)).
//
// FFT analysis: N samples of the spectrum at x_i = nu_min + i 4L/(4N - 1)
// (L = nu_max - nu_min, i = 0 .. N-1), followed by 3N zeros, are transformed
// (length 4N, the direction that divides by 4N); bin c of the power spectrum P = re^2 + im^2 belongs to the
// optical frequency c/(4L) in cm, so the thickness of bin c is
//   d(c) = 10000 c / (8 n L)   micron.
// The thickness search window [d_min, d_max] (micron) selects the bins
//   i_min = trunc(4L 2 n d_min 1e-4), i_max = trunc(4L 2 n d_max 1e-4) + 1,
// limited to 0 .. 4N-1.

#include <functional>
#include <string>
#include <vector>

// Peaks of a sampled curve: local maxima between search_min and search_max
// (positions, either order) higher than min_height, thinned so that no two
// lie closer than `separation` (the higher one stays), sorted by position.
struct curve_peak {
  float position = 0.0f;
  float height = 0.0f;
};
std::vector<curve_peak> find_peaks(const std::vector<float>& positions, const std::vector<float>& values,
                                   float search_min, float search_max, float min_height, float separation);

// Mean thickness (cm) of the last m adjacent pairs of maxima (wavenumbers in
// list order): d_j = 1/(|nu1 - nu2| (n(nu1) + n(nu2))) with nu1 = peak np-1-j
// and nu2 = peak np-j, j = 1 .. m. 0 unless 2 <= np and 1 <= m < np.
float thickness_from_peak_pairs(const std::vector<float>& peak_wavenumbers, int m,
                                const std::function<float(float)>& refractive_index);

// Refractive index from the second and the second-last maximum (wavenumbers
// in list order) and a known thickness (micron):
// n = (np - 3) 0.5 / (nu2 - nu1) 10000 / d; 0 for fewer than 4 peaks.
float refractive_index_from_peaks(const std::vector<float>& peak_wavenumbers, float thickness_microns);

// Wavelength form: positions p (wavelengths) as they are,
// d = (1/m) sum p_(np-j) p_(np-j-1) / (2 n (p_(np-j) - p_(np-j-1))), j = 1 .. m;
// 0 unless 2 <= np and 1 <= m < np.
float thickness_from_peak_wavelengths(const std::vector<float>& peak_positions, float refractive_index, int m);

struct fft_thickness_settings {
  float wn_min = 500.0f, wn_max = 5000.0f;  // 1/cm
  int np = 2048;                            // N, a power of two
  float d_min = 5.0f, d_max = 50.0f;        // micron
  float n = 2.0f;
};

enum class fft_variant {
  peak = 1,               // strongest bin of the window, Hann-windowed samples
  peak_centroid = 2,      // centroid of the seven bins around the strongest
  window_centroid = 3,    // centroid of the whole window
  reference_centroid = 4  // unwindowed samples minus a reference term, centroid of the window
};

struct fft_thickness_result {
  bool done = false;        // false when N is no power of two or L is not positive
  float thickness = 0.0f;   // micron
  float strength = 0.0f;
  std::vector<float> power; // 4N bins
  float power_max = 0.0f;   // thickness of the last bin's edge: 10000 4N/(4L)
};

// Runs one analysis; `sample` gives the spectrum at a wavenumber. Variant 4
// subtracts r Sm/Sr from every sample, Sm and Sr the sums of the samples and
// of `reference` at the sample positions and r the reference at the last
// sample position.
fft_thickness_result fft_thickness_analysis(const fft_thickness_settings& settings, fft_variant variant,
                                            const std::function<float(float)>& sample,
                                            const std::function<float(float)>& reference = {});

// Text of the power spectrum file: per bin "10000 i/(4L) P_i".
std::string power_spectrum_text(const fft_thickness_settings& settings, const std::vector<float>& power);
