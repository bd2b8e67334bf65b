/*
 * Holds the spectral weighting tables for colour, light, solar and UV quantities in one shared
 * object and applies them to sampled spectra. ensure_color_factors builds the object on first use,
 * and its constructor fills every compiled-in table, converts wavelengths to wavenumbers and
 * derives norms and white points. weights_of then picks a table as a view of pointers, index range
 * and scaling, and weighted_value sums a spectrum's values over that view. The solar weights of
 * ISO 13837 come from optional user files, so weights_loaded tells whether such a table can be
 * used.
 */
#include "integral_quantities/color.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "integral_quantities/color_tables_data.h"

// Null until ensure_color_factors runs, and again after finalise_color_module.
std::unique_ptr<color_factors> the_color_factors;

// The ISO 13837 solar tables 2 and 4 are not compiled in; a user who has
// them puts them into the per-user folder as "iso13837_table2.csv" and
// "iso13837_table4.csv" (layout: load_iso_13837_solar_table), and they are
// read when the tables are first needed.
color_factors& ensure_color_factors() {
  if (!the_color_factors) {
    the_color_factors = std::make_unique<color_factors>();
    for (const int table : {2, 4}) {
      const std::string file = file_in_application_directory("iso13837_table" + std::to_string(table) + ".csv");
      // A missing file is normal and passes silently. A file that is there but cannot be used is
      // reported, and the other tables remain usable.
      if (!std::filesystem::exists(file)) continue;
      std::string error;
      if (!the_color_factors->load_iso_13837_solar_table(table, file, &error)) message_board_message(error);
    }
  }
  return *the_color_factors;
}

void initialise_color_module() { ensure_color_factors(); }

// References from ensure_color_factors and the pointers held in a spectral_weights end with the
// object. A later ensure_color_factors builds a new one and reads the user files again.
void finalise_color_module() { the_color_factors.reset(); }

namespace {

namespace data = color_table_data;

// 1e7 / lambda(nm) (or 1e4 / lambda(um)) as a Single.
float wavenumber_of(double scale, float wavelength) { return static_cast<float>(scale / wavelength); }

// Copies a typed-in list to dst from offset on; offset 1 serves the tables that count from 1. The
// size is checked before the first write, so a list that is too long throws and leaves dst as it
// was.
template <std::size_t N>
void fill(std::array<float, N>& dst, std::size_t offset, std::initializer_list<float> values) {
  if (offset + values.size() > N) throw std::logic_error("color table overflow");
  std::copy(values.begin(), values.end(), dst.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The same for a plain data array. Only dst is checked here: src must hold at least n values.
template <std::size_t N>
void fill(std::array<float, N>& dst, std::size_t offset, const float* src, std::size_t n) {
  if (offset + n > N) throw std::logic_error("color table overflow");
  std::copy(src, src + n, dst.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Typed-in wavelengths (nm) of a 1-based table, converted in place.
template <std::size_t N>
void wavelengths_to_wavenumbers(std::array<float, N>& wz) {
  // Entry 0 is no table point and is skipped. 500 nm becomes 20000 per cm. Run it once per table,
  // as a second pass would turn the wavenumbers back into wavelengths.
  for (std::size_t i = 1; i < N; ++i) wz[i] = wavenumber_of(1e7, wz[i]);
}

// Wavelengths of a 1-based table: start, start + step, ... for n rows, then
// further segments.
struct grid_segment {
  // {300, 5, 21} stands for 300, 305, ... 400, and a following {410, 10, 20} goes on with 410,
  // 420, ... 600, 41 rows together.
  float start, step;
  int rows;
};
template <std::size_t N>
void fill_grid(std::array<float, N>& dst, std::size_t offset, std::initializer_list<grid_segment> segments) {
  std::size_t k = offset;
  for (const auto& s : segments)
    for (int r = 0; r < s.rows; ++r) {
      if (k >= N) throw std::logic_error("color table overflow");
      // Each value is computed from its row number rather than by repeated adding, so rounding
      // errors do not build up along the table.
      dst[k++] = s.start + s.step * static_cast<float>(r);
    }
}

// The order is that of the rows in the spectral data, and the first three match the typed white
// points. An index means the same illuminant in names, spectra and white points.
const char* const builtin_names[color_factors::builtin_illuminants] = {
    "A", "D65", "C", "D50", "D55", "D75", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

}  // namespace

// The order matters: the later steps fill only rows that set_array_sizes has made, and white
// points need the spectra and matching functions from set_fixed_values. The loop starts at 3
// because A, D65 and C keep their typed white points.
color_factors::color_factors() {
  number_of_illuminants = builtin_illuminants;
  set_array_sizes();
  set_default_illuminant_values();
  set_fixed_values();
  for (int i = 3; i < builtin_illuminants; ++i) compute_white_point(i);
}

// An index outside the table gives an empty name rather than an error.
std::string color_factors::illu_string(int i) const {
  if (i < 0 || i >= static_cast<int>(illuminant_name.size())) return {};
  return illuminant_name[static_cast<std::size_t>(i)];
}

// Exact, case-sensitive comparison; the first match wins and -1 means not found.
int color_factors::illu_index(const std::string& name) const {
  for (int i = 0; i < number_of_illuminants && i < static_cast<int>(illuminant_name.size()); ++i)
    if (illuminant_name[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

// Makes one row per illuminant in each of the parallel tables. Rows already there keep their
// contents, new ones start at zero, and a negative count is taken as 0.
void color_factors::set_array_sizes() {
  const auto n = static_cast<std::size_t>(std::max(number_of_illuminants, 0));
  illuminant.resize(n, colour_row{});
  illuminant_name.resize(n);
  xn.resize(n, {0.0f, 0.0f});
  yn.resize(n, {0.0f, 0.0f});
  zn.resize(n, {0.0f, 0.0f});
}

void color_factors::set_default_illuminant_values() {
  // Typed-in white points (Y = 100) of A, D65 and C for the 2 and 10 degree
  // observers.
  struct typed_white {
    const char* name;
    float x2, z2, x10, z10;
  };
  static const typed_white whites[3] = {{"A", 109.85f, 35.58f, 111.15f, 35.20f},
                                        {"D65", 95.05f, 108.90f, 94.81f, 107.34f},
                                        {"C", 98.07f, 118.22f, 97.28f, 116.14f}};
  for (std::size_t i = 0; i < 3 && i < illuminant_name.size(); ++i) {
    illuminant_name[i] = whites[i].name;
    // Element 0 of each pair is the 2 degree observer and element 1 the 10 degree one, the same
    // order as index o in compute_white_point.
    xn[i] = {whites[i].x2, whites[i].x10};
    yn[i] = {100.0f, 100.0f};
    zn[i] = {whites[i].z2, whites[i].z10};
  }
}

// Fills names and spectra of the rows from 3 on; the first three get their spectra from
// set_standard_illuminants and their names from set_default_illuminant_values.
void color_factors::add_15_illuminants() {
  for (std::size_t i = 3; i < static_cast<std::size_t>(builtin_illuminants) && i < illuminant.size(); ++i) {
    illuminant_name[i] = builtin_names[i];
    std::copy(data::builtin_illuminants[i], data::builtin_illuminants[i] + colour_points, illuminant[i].begin());
  }
}

void color_factors::set_standard_illuminants() {
  for (std::size_t i = 0; i < 3 && i < illuminant.size(); ++i)
    std::copy(data::builtin_illuminants[i], data::builtin_illuminants[i] + colour_points, illuminant[i].begin());
}

// White point of illuminant i for observer o (Y scaled to 100):
//   Sy = sum_j S_j ybar_j,  Xn = 100 sum_j S_j xbar_j / Sy,  Zn = 100 sum_j S_j zbar_j / Sy
// over the 81 colour-grid points (the wavelength interval cancels), sums in
// Single from 0. An illuminant with Sy = 0 has no white point: all three 0.
void color_factors::compute_white_point(int i) {
  if (i < 0 || i >= number_of_illuminants) return;
  const auto& s = illuminant[static_cast<std::size_t>(i)];
  for (int o = 0; o < 2; ++o) {
    float sy = 0.0f, sx = 0.0f, sz = 0.0f;
    for (int j = 0; j < colour_points; ++j) sy += s[j] * y[o][j];
    for (int j = 0; j < colour_points; ++j) sx += s[j] * x[o][j];
    for (int j = 0; j < colour_points; ++j) sz += s[j] * z[o][j];
    auto idx = static_cast<std::size_t>(i);
    // Catches a sum of NaN or infinity as well as zero, since the divisions below would spread it
    // into the white point.
    if (sy == 0.0f || !std::isfinite(sy)) {
      xn[idx][o] = yn[idx][o] = zn[idx][o] = 0.0f;
      continue;
    }
    yn[idx][o] = 100.0f;
    xn[idx][o] = 100.0f * sx / sy;
    zn[idx][o] = 100.0f * sz / sy;
  }
}

// Starts at 0, so the typed white points of A, D65 and C are replaced by computed ones too.
void color_factors::process_additional_illuminants() {
  for (int i = 0; i < number_of_illuminants; ++i) compute_white_point(i);
}

// Fills the fixed tables in an order that later steps depend on: the illuminant spectra must be in
// place before the light weights of A and C are derived from them. Tables filled from offset 1 are
// the ones weights_of reads from index 1.
void color_factors::set_fixed_values() {
  // Colour grid.
  for (int i = 0; i < colour_points; ++i) {
    // Entry i lies at 380 + 5 i nm, so entry 34 is 550 nm.
    c_wavelength[i] = 380.0f + 5.0f * static_cast<float>(i);
    c_wavenumber[i] = wavenumber_of(1e7, c_wavelength[i]);
  }
  // Colour-matching functions (CIE 1931 2 deg, CIE 1964 10 deg).
  for (int o = 0; o < 2; ++o) {
    std::copy(data::cmf_x[o], data::cmf_x[o] + colour_points, x[o].begin());
    std::copy(data::cmf_y[o], data::cmf_y[o] + colour_points, y[o].begin());
    std::copy(data::cmf_z[o], data::cmf_z[o] + colour_points, z[o].begin());
  }
  // Must come before the light weights below, which divide by the D65 spectrum and multiply by
  // those of A and C.
  set_standard_illuminants();
  add_15_illuminants();

  // EN 410 Table 2 solar grid and weights, twice.
  fill(s_wavelength, 0, data::en410_table2_wavelength, 56);
  fill(sol, 0, data::en410_table2_sol, 56);
  for (int i = 0; i < 56; ++i) s_wavenumber[i] = wavenumber_of(1e7, s_wavelength[i]);
  s_wavelength_en410 = s_wavelength;
  sol_en410 = sol;
  for (int i = 0; i < 56; ++i) s_wavenumber_en410[i] = wavenumber_of(1e7, s_wavelength_en410[i]);

  // DIN 67507 global solar radiation weights (sum 1).
  fill(s_wavelength_67507, 0,
       {300, 340, 380, 420, 460, 500, 540, 580, 620, 660, 700, 740, 780, 900, 1100, 1300, 1500, 1700, 1900, 2500});
  fill(sol_67507, 0,
       {0.005f, 0.024f, 0.032f, 0.050f, 0.065f, 0.063f, 0.058f, 0.054f, 0.055f, 0.049f, 0.046f, 0.041f, 0.037f,
        0.139f, 0.097f, 0.058f, 0.039f, 0.026f, 0.018f, 0.044f});
  for (int i = 0; i < 20; ++i) s_wavenumber_67507[i] = wavenumber_of(1e7, s_wavelength_67507[i]);

  // Light grid and light weights. sv[1] is EN 410 Table 1 (D65 V dlambda);
  // the rows of A and C take the same V dlambda with their own illuminant:
  //   sv[k][i] = sv[1][i] / D65(lambda_i) * S_k(lambda_i)
  // at colour-grid index 2 i (the same wavelength). Each norm is its row sum.
  for (int i = 0; i < light_points; ++i) {
    // Twice the step of the colour grid: entry 17 is 550 nm here and entry 34 there.
    t_wavelength[i] = 380.0f + 10.0f * static_cast<float>(i);
    t_wavenumber[i] = wavenumber_of(1e7, t_wavelength[i]);
  }
  fill(sv[1], 0, data::en410_table1_sv, light_points);
  const auto sum_row = [](const light_row& r) {
    float s = 0.0f;
    for (float v : r) s += v;
    return s;
  };
  // Dividing by the row's own sum makes a constant spectrum of 1 come out as 1, whatever rounding
  // the typed weights carry.
  norm_sv[1] = sum_row(sv[1]);
  // Row 1 is skipped because it is the source of the other two and must be filled first.
  for (int k : {0, 2}) {
    for (int i = 0; i < light_points; ++i)
      sv[k][i] = sv[1][i] / illuminant[1][2 * i] * illuminant[static_cast<std::size_t>(k)][2 * i];
    norm_sv[k] = sum_row(sv[k]);
  }

  // P. Moon: 295..319 nm at 1 nm count once, 320..2150 nm at 10 nm ten times.
  fill(pmoon_wl, 0, data::pmoon_wavelength, 209);
  fill(pmoon, 0, data::pmoon_irradiance, 209);
  for (int i = 0; i < 209; ++i) pmoon_wn[i] = wavenumber_of(1e7, pmoon_wl[i]);
  {
    // The first 25 entries are 295 to 319 nm and the other 184 are 320 to 2150 nm, 209 in all. The
    // split must agree with tenfold_from in weights_of, or the norm no longer belongs to the
    // weighted sum.
    float first = 0.0f, rest = 0.0f;
    for (int i = 0; i < 25; ++i) first += pmoon[i];
    for (int i = 25; i < 209; ++i) rest += pmoon[i];
    pmoon_norm = first + 10.0f * rest;
  }

  // CIE test colour samples 1..8.
  for (int k = 1; k <= 8; ++k) fill(beta[k], 0, data::test_colour_samples[k - 1], light_points);

  // EN 410 UV weights: the first table at 377.5 .. 297.5 nm (descending),
  // the 2011 edition at 300 .. 380 nm; wavenumbers typed in to 7 digits.
  fill(uv_trans_wn, 0,
       {26490.07f, 26845.64f, 27210.88f, 27586.21f, 27972.03f, 28368.79f, 28776.98f, 29197.08f, 29629.63f,
        30075.19f, 30534.35f, 31007.75f, 31496.06f, 32000.0f, 32520.33f, 33057.85f, 33613.45f});
  // Weights and wavenumbers pair up by position, so this list runs from 377.5 nm downwards as
  // well. The 2011 pair below runs the other way; the two sets cannot be mixed.
  fill(uv_trans_weight, 0,
       {0.09073f, 0.08631f, 0.08337f, 0.08043f, 0.07896f, 0.07700f, 0.07601f, 0.07454f, 0.07258f, 0.07062f, 0.06572f,
        0.05591f, 0.04120f, 0.02746f, 0.01373f, 0.00461f, 0.00082f});
  fill(uv_trans_wn_en410_2011, 0,
       {33333.33f, 32786.89f, 32258.06f, 31746.03f, 31250.0f, 30769.23f, 30303.03f, 29850.75f, 29411.76f, 28985.51f,
        28571.43f, 28169.01f, 27777.78f, 27397.26f, 27027.03f, 26666.67f, 26315.79f});
  fill(uv_trans_weight_en410_2011, 0,
       {0.00063f, 0.00554f, 0.01471f, 0.02750f, 0.03975f, 0.05125f, 0.06757f, 0.06822f, 0.07183f, 0.07242f, 0.07681f,
        0.07886f, 0.08142f, 0.09022f, 0.09911f, 0.10223f, 0.05193f});

  // ISO 9050:2003 tables 2 (solar), 3 (UV), 4 (CIE damage), 5 (skin damage).
  fill(iso9050_table2_wz, 1, data::iso9050_table2_wavelength, 95);
  // Done after the fill, as it converts the wavelengths in place.
  wavelengths_to_wavenumbers(iso9050_table2_wz);
  fill(iso9050_table2_sldl, 1, data::iso9050_table2_sldl, 95);

  fill_grid(iso9050_table3_wz, 1, {{300, 5, 17}});
  wavelengths_to_wavenumbers(iso9050_table3_wz);
  fill(iso9050_table3_sldl, 1,
       {0.0f, 0.001859f, 0.007665f, 0.017961f, 0.029732f, 0.042466f, 0.062108f, 0.065462f, 0.071020f, 0.073326f,
        0.079330f, 0.082894f, 0.087039f, 0.097963f, 0.108987f, 0.113837f, 0.058351f});

  // 21 + 20 = 41 rows, the same number as the weights below and the last index in weights_of.
  fill_grid(iso9050_table4_wz, 1, {{300, 5, 21}, {410, 10, 20}});
  wavelengths_to_wavenumbers(iso9050_table4_wz);
  fill(iso9050_table4_sldl, 1,
       {0.0f,      0.001003f, 0.003896f, 0.008597f, 0.013402f, 0.018028f, 0.024831f, 0.024648f, 0.025183f,
        0.024487f, 0.024949f, 0.024551f, 0.024278f, 0.025734f, 0.026962f, 0.026522f, 0.025624f, 0.023656f,
        0.022418f, 0.025529f, 0.043742f, 0.057799f, 0.052317f, 0.044328f, 0.045896f, 0.047150f, 0.044062f,
        0.039108f, 0.035167f, 0.030034f, 0.026650f, 0.023893f, 0.020373f, 0.018671f, 0.016517f, 0.014665f,
        0.012799f, 0.011108f, 0.009522f, 0.008208f, 0.003695f});

  fill_grid(iso9050_table5_wz, 1, {{300, 5, 21}});
  wavelengths_to_wavenumbers(iso9050_table5_wz);
  fill(iso9050_table5_sldl, 1,
       {0.0f, 0.168176f, 0.230555f, 0.187429f, 0.102699f, 0.050895f, 0.034134f, 0.030432f, 0.027729f, 0.024094f,
        0.021930f, 0.019298f, 0.017028f, 0.016157f, 0.015108f, 0.013298f, 0.011471f, 0.009440f, 0.008009f,
        0.008165f, 0.003953f});

  // ISO 13837 tables 1 (UV, convention A) and 3 (UV, convention B); tables 2
  // and 4 (solar) share the ISO 9050 table 2 grid and are loaded from a file.
  fill_grid(iso_13837_table1_wz, 1, {{300, 5, 21}});
  wavelengths_to_wavenumbers(iso_13837_table1_wz);
  fill(iso_13837_table1_e_prime, 1,
       {0.0f, 0.001045f, 0.004634f, 0.011800f, 0.019807f, 0.027019f, 0.043271f, 0.042703f, 0.047644f, 0.048041f,
        0.052948f, 0.054947f, 0.056946f, 0.064930f, 0.072925f, 0.075901f, 0.077991f, 0.075890f, 0.073777f,
        0.092335f, 0.055446f});

  // Only the grid is set here; the weights arrive through load_iso_13837_solar_table.
  fill(iso_13837_table2_wz, 1, data::iso9050_table2_wavelength, 95);
  wavelengths_to_wavenumbers(iso_13837_table2_wz);

  fill_grid(iso_13837_table3_wz, 1, {{300, 5, 17}});
  wavelengths_to_wavenumbers(iso_13837_table3_wz);
  fill(iso_13837_table3_e_prime, 1,
       {0.0f, 0.005026f, 0.014169f, 0.027622f, 0.040070f, 0.049865f, 0.070579f, 0.067061f, 0.072643f, 0.071541f,
        0.077316f, 0.078834f, 0.080353f, 0.090180f, 0.100040f, 0.102521f, 0.052180f});

  fill(iso_13837_table4_wz, 1, data::iso9050_table2_wavelength, 95);
  wavelengths_to_wavenumbers(iso_13837_table4_wz);

  // NEN 2675 light weights, 400..700 nm every 10 nm.
  fill_grid(nen2675_wavelength, 0, {{400, 10, 31}});
  for (int i = 0; i < 31; ++i) nen2675_wavenumber[i] = wavenumber_of(1e7, nen2675_wavelength[i]);
  fill(nen2675_a, 0,
       {23.64f, 53.59f, 56.06f, 53.25f, 65.91f, 75.22f, 77.42f, 77.12f, 79.49f, 76.17f, 78.11f,
        78.54f, 77.84f, 81.54f, 80.54f, 81.75f, 80.00f, 78.44f, 79.37f, 74.75f, 77.15f, 78.08f,
        77.68f, 74.96f, 76.54f, 74.31f, 75.63f, 78.75f, 76.04f, 68.72f, 35.80f});

  // ASTM G173-03 direct + circumsolar, normalised to sum 1.
  fill(ASTM_G173_2003_wavenumber, 0, data::astm_g173_wavenumber, 445);
  fill(ASTM_G173_2003, 0, data::astm_g173_weight, 445);

  // ASTM E891-87 Table 1 and the photopic V at its wavelengths 0.380..0.7675 um.
  fill(ASTM_E891_87_wavelength, 0, data::astm_e891_wavelength, 121);
  fill(ASTM_E891_87_wavenumber, 0, data::astm_e891_wavenumber, 121);
  fill(ASTM_E891_87, 0, data::astm_e891_irradiance, 121);
  // The 33 values go to entries 13 to 45, so that each sits at the index of its wavelength in the
  // E891 table.
  fill(y_at_ASTM_E891_87_wavelength, 13,
       {0.0f,    0.0001f, 0.0004f, 0.0012f, 0.0040f, 0.0116f, 0.0230f, 0.0380f, 0.0600f, 0.0910f, 0.1390f,
        0.2080f, 0.3230f, 0.5030f, 0.7100f, 0.8620f, 0.9540f, 0.9950f, 0.9520f, 0.7570f, 0.5030f, 0.2650f,
        0.1070f, 0.0320f, 0.0082f, 0.0021f, 0.0012f, 0.0007f, 0.0002f, 0.0001f, 0.0001f, 0.0001f, 0.0f});

  // NFRC VTc weights, 385..760 nm; the normalisation is their sum.
  fill(nfrc_vtc_wavenumber, 1, data::nfrc_vtc_wavenumber, 76);
  fill(nfrc_vtc_coefficient, 1, data::nfrc_vtc_weight, 76);
  // Reset first, since the loop adds to it. Entry 0 is left out because the table counts from 1.
  nfrc_vtc_normalization = 0.0f;
  for (int k = 1; k <= 76; ++k) nfrc_vtc_normalization += nfrc_vtc_coefficient[k];
}

// A table counts as loaded once one of its weights differs from 0, so a file holding nothing but
// zero weights still counts as not loaded. Entry 0 is not a table point and is not looked at.
bool color_factors::has_iso_13837_solar_table(int table) const {
  const auto& w = table == 2 ? iso_13837_table2_e_prime : iso_13837_table4_e_prime;
  // Any number but 2 and 4 gives false; the reference above has then merely been bound to table 4.
  if (table != 2 && table != 4) return false;
  return std::any_of(w.begin() + 1, w.end(), [](float v) { return v != 0.0f; });
}

// Code 0 marks a compiled-in table, which is ready at once. The text in why is written only when
// the answer is false, and why may be null.
bool weights_loaded(const color_factors& cf, weighting_table t, std::string* why) {
  const int table = t == weighting_table::solar_iso13837_a ? 2 : t == weighting_table::solar_iso13837_b ? 4 : 0;
  if (table == 0 || cf.has_iso_13837_solar_table(table)) return true;
  if (why)
    *why = "the weights of ISO 13837 table " + std::to_string(table) + " are not loaded (put iso13837_table" +
           std::to_string(table) + ".csv into the per-user folder)";
  return false;
}

// ---------------------------------------------------------------------------

spectral_weights weights_of(const color_factors& cf, weighting_table t) {
  // The result points into cf and copies no weights: it must not outlive cf, and weights loaded
  // later show through a view taken earlier. Cases that set no divisor or factor keep the defaults
  // of the struct.
  spectral_weights w;
  const auto set = [&w](const float* wn, const float* weight, int first, int last) {
    // first and last are both included: 0 to 40 means 41 points, 1 to 95 means 95.
    w.wavenumber = wn;
    w.weight = weight;
    w.first = first;
    w.last = last;
  };
  switch (t) {
    case weighting_table::light_d65:
      set(cf.t_wavenumber.data(), cf.sv[1].data(), 0, 40);
      // Rows of sv and norm_sv are numbered like the illuminants: 0 is A, 1 is D65, 2 is C.
      w.divisor = cf.norm_sv[1];
      break;
    case weighting_table::light_a:
      set(cf.t_wavenumber.data(), cf.sv[0].data(), 0, 40);
      w.divisor = cf.norm_sv[0];
      break;
    case weighting_table::light_c:
      set(cf.t_wavenumber.data(), cf.sv[2].data(), 0, 40);
      w.divisor = cf.norm_sv[2];
      break;
    case weighting_table::light_nen2675:
      set(cf.nen2675_wavenumber.data(), cf.nen2675_a.data(), 0, 30);
      // The 31 weights add up to about 2222.4, so this factor brings a constant spectrum of 1 to
      // about 1.0001 without a divisor.
      w.factor = 0.00045f;
      break;
    case weighting_table::nfrc_vtc:
      set(cf.nfrc_vtc_wavenumber.data(), cf.nfrc_vtc_coefficient.data(), 1, 76);
      w.divisor = cf.nfrc_vtc_normalization;
      break;
    case weighting_table::solar_din67507:
      set(cf.s_wavenumber_67507.data(), cf.sol_67507.data(), 0, 19);
      break;
    case weighting_table::solar_en410:
      set(cf.s_wavenumber_en410.data(), cf.sol_en410.data(), 0, 55);
      break;
    case weighting_table::solar_iso9050:
      set(cf.iso9050_table2_wz.data(), cf.iso9050_table2_sldl.data(), 1, 95);
      break;
    case weighting_table::solar_p_moon:
      set(cf.pmoon_wn.data(), cf.pmoon.data(), 0, 208);
      w.divisor = cf.pmoon_norm;
      // Entry 25 is 320 nm, where the step grows from 1 to 10 nm. pmoon_norm counts the same
      // entries ten times.
      w.tenfold_from = 25;
      break;
    case weighting_table::solar_astm_g173:
      set(cf.ASTM_G173_2003_wavenumber.data(), cf.ASTM_G173_2003.data(), 0, 444);
      break;
    case weighting_table::uv_en410:
      set(cf.uv_trans_wn.data(), cf.uv_trans_weight.data(), 0, 16);
      break;
    case weighting_table::uv_en410_2011:
      set(cf.uv_trans_wn_en410_2011.data(), cf.uv_trans_weight_en410_2011.data(), 0, 16);
      break;
    case weighting_table::uv_iso9050:
      set(cf.iso9050_table3_wz.data(), cf.iso9050_table3_sldl.data(), 1, 17);
      break;
    case weighting_table::cie_damage_iso9050:
      set(cf.iso9050_table4_wz.data(), cf.iso9050_table4_sldl.data(), 1, 41);
      break;
    case weighting_table::skin_damage_iso9050:
      set(cf.iso9050_table5_wz.data(), cf.iso9050_table5_sldl.data(), 1, 21);
      break;
    case weighting_table::uv_iso13837_a:
      set(cf.iso_13837_table1_wz.data(), cf.iso_13837_table1_e_prime.data(), 1, 21);
      break;
    case weighting_table::uv_iso13837_b:
      set(cf.iso_13837_table3_wz.data(), cf.iso_13837_table3_e_prime.data(), 1, 17);
      break;
    case weighting_table::solar_iso13837_a:
      set(cf.iso_13837_table2_wz.data(), cf.iso_13837_table2_e_prime.data(), 1, 95);
      break;
    case weighting_table::solar_iso13837_b:
      set(cf.iso_13837_table4_wz.data(), cf.iso_13837_table4_e_prime.data(), 1, 95);
      break;
  }
  return w;
}

// The values must be sampled at the wavenumbers of the same view and in its order. A wrong number
// of them throws, as the sum would otherwise pair values with the wrong weights or read past the
// end.
float weighted_value(const spectral_weights& w, std::span<const float> values) {
  if (static_cast<int>(values.size()) != w.count())
    throw std::invalid_argument("weighted_value: one value per table point expected");
  float sum = 0.0f;
  for (int i = w.first; i <= w.last; ++i) {
    // A negative tenfold_from switches the tenfold weighting off.
    const float weight = (w.tenfold_from >= 0 && i >= w.tenfold_from) ? 10.0f * w.weight[i] : w.weight[i];
    // values counts from 0 even where the table counts from 1: with first = 1, values[0] goes with
    // weight[1].
    sum += values[static_cast<std::size_t>(i - w.first)] * weight;
  }
  return sum * w.factor / w.divisor;
}

// ISO 13837 solar weights from a data file: a header line, then 95 rows
// "wavelength_nm,weight" on the ISO 9050 table 2 grid.
bool color_factors::load_iso_13837_solar_table(int table, const std::string& file_name, std::string* error) {
  // Gives every failure the same exit: the text is stored if the caller wants it, and the result
  // is false.
  const auto fail = [error](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  if (table != 2 && table != 4) return fail("ISO 13837 solar weights: table 2 or 4 expected");
  // 96 short lines: a few kilobytes.
  constexpr file_size_limit solar_weight_table_limit{std::uint64_t{1} << 20, "solar weight table"};
  std::string read_error;
  const auto text = read_file_text(file_name, solar_weight_table_limit, &read_error);
  if (!text) return fail("Cannot read " + file_name + ": " + read_error);

  std::vector<std::string> lines;
  for (const std::string& raw : lines_of_text(*text)) {
    std::string line = trim(raw);
    // Blank lines are dropped, so a trailing newline or spacing between rows does not change the
    // count. Row numbers in the messages therefore count non-blank lines after the header.
    if (!line.empty()) lines.push_back(std::move(line));
  }
  if (lines.size() != 96)
    return fail(file_name + ": a header line and 95 rows expected, found " + std::to_string(lines.size()) +
                " lines");

  // Rows are gathered here and copied into the object only after the last one has passed, so a bad
  // file leaves the former weights untouched. Entry 0 stays 0 because the table counts from 1.
  std::array<float, 96> weights{};
  for (int k = 1; k <= 95; ++k) {
    std::string line = lines[static_cast<std::size_t>(k)];
    // Comma, semicolon and tab all separate fields, so "300;0.0" reads like "300,0.0". Numbers
    // need a decimal point, as a decimal comma would split them.
    for (char& c : line)
      if (c == ';' || c == '\t') c = ',';
    const std::string wl_text = trim(item_from_string_comma(line, 1));
    const std::string w_text = trim(item_from_string_comma(line, 2));
    float wl = 0.0f, w = 0.0f;
    const float expected = data::iso9050_table2_wavelength[k - 1];
    // The weights are later used with the built-in grid and not with the file's wavelengths, so
    // each row must match its grid point to 0.001 nm. This also catches rows that are swapped,
    // missing or in another unit.
    if (!number_from_string(wl_text, wl) || std::fabs(wl - expected) > 1e-3f)
      return fail(file_name + ", row " + std::to_string(k) + ": wavelength " + general_number_text(expected) +
                  " nm expected, found \"" + wl_text + "\"");
    // Zero is a valid weight; negative, infinite and NaN ones are refused along with text that is
    // no number.
    if (!number_from_string(w_text, w) || !std::isfinite(w) || w < 0.0f)
      return fail(file_name + ", row " + std::to_string(k) + ": weight is not a number: \"" + w_text + "\"");
    weights[static_cast<std::size_t>(k)] = w;
  }
  (table == 2 ? iso_13837_table2_e_prime : iso_13837_table4_e_prime) = weights;
  return true;
}
