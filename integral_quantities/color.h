#pragma once
// The colorimetric and solar weighting tables of the whole program.
//
// Every colour coordinate and every light, solar and UV value is a weighted
// sum of a spectrum taken at the points of one of these tables. They all live
// in one object of class color_factors, held in the_color_factors, which the
// module's initialisation creates once. Every table is a Single constant
// filled in by the constructor; only the illuminant set (count, names,
// spectra, white points) changes afterwards, by an import of additional
// illuminants or by loading a configuration that carries a set.
//
// Index ranges follow the declared ranges of the tables: a table declared
// [1..95] is an array of 96 entries whose entry 0 is unused (0), so that
// iso9050_table2_wz[1] is the first row. Arrays whose name ends in _wz are
// typed in as wavelengths (nm) and converted in place to wavenumbers, so
// after construction they hold 1e7 / lambda in 1/cm (descending).
//
// Spectra are read by wavenumber (1/cm); the weighting routines below take
// either a callable giving the spectrum at a wavenumber, or a plain array of
// the spectrum's values at the table's own points.

#include <array>
#include <concepts>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

class object_stream;

class color_factors {
 public:
  static constexpr int colour_points = 81;   // 380..780 nm every 5 nm
  static constexpr int light_points = 41;    // 380..780 nm every 10 nm
  static constexpr int builtin_illuminants = 18;

  using colour_row = std::array<float, colour_points>;
  using light_row = std::array<float, light_points>;

  // Builds every table; afterwards the set holds the 18 built-in illuminants,
  // A, D65 and C with their typed-in white points, the others computed.
  color_factors();

  // --- fields, in declaration order --------------------------------------
  colour_row c_wavelength{}, c_wavenumber{};
  // Colour-matching functions [observer 0 = 2 deg, 1 = 10 deg][colour grid].
  std::array<colour_row, 2> x{}, y{}, z{};
  int number_of_illuminants = 0;
  std::vector<colour_row> illuminant;
  std::vector<std::string> illuminant_name;
  light_row t_wavelength{}, t_wavenumber{};
  // Light weights S V dlambda: 0 = illuminant A, 1 = D65, 2 = C.
  std::array<light_row, 3> sv{};
  std::array<float, 3> norm_sv{};
  std::array<float, 17> uv_trans_weight{}, uv_trans_wn{};
  std::array<float, 17> uv_trans_weight_en410_2011{}, uv_trans_wn_en410_2011{};
  std::array<float, 56> s_wavelength{}, s_wavenumber{}, sol{};
  std::array<float, 56> s_wavelength_en410{}, s_wavenumber_en410{}, sol_en410{};
  std::array<float, 20> s_wavelength_67507{}, s_wavenumber_67507{}, sol_67507{};
  // White points [illuminant][observer], Y = 100; all 0 for an illuminant
  // that has no white point (its ybar-weighted sum is 0).
  std::vector<std::array<float, 2>> xn, yn, zn;
  std::array<float, 209> pmoon_wl{}, pmoon_wn{}, pmoon{};
  float pmoon_norm = 0;
  std::array<light_row, 9> beta{};  // [1..8]
  std::array<float, 96> iso9050_table2_wz{}, iso9050_table2_sldl{};  // [1..95]
  std::array<float, 18> iso9050_table3_wz{}, iso9050_table3_sldl{};  // [1..17]
  std::array<float, 42> iso9050_table4_wz{}, iso9050_table4_sldl{};  // [1..41]
  std::array<float, 22> iso9050_table5_wz{}, iso9050_table5_sldl{};  // [1..21]
  std::array<float, 22> iso_13837_table1_wz{}, iso_13837_table1_e_prime{};  // [1..21]
  // Tables 2 and 4 of ISO 13837 are not compiled in (no public source at
  // hand): their wavenumbers are those of the ISO 9050 table 2 grid and their
  // weights stay 0 until load_iso_13837_solar_table fills them.
  std::array<float, 96> iso_13837_table2_wz{}, iso_13837_table2_e_prime{};  // [1..95]
  std::array<float, 18> iso_13837_table3_wz{}, iso_13837_table3_e_prime{};  // [1..17]
  std::array<float, 96> iso_13837_table4_wz{}, iso_13837_table4_e_prime{};  // [1..95]
  std::array<float, 31> nen2675_wavelength{}, nen2675_wavenumber{}, nen2675_a{};
  std::array<float, 445> ASTM_G173_2003_wavenumber{}, ASTM_G173_2003{};
  // Wavelength in um, wavenumber 1e4 / lambda, irradiance W m-2 um-1.
  std::array<float, 121> ASTM_E891_87_wavelength{}, ASTM_E891_87_wavenumber{}, ASTM_E891_87{};
  std::array<float, 46> y_at_ASTM_E891_87_wavelength{};  // [13..45]
  float nfrc_vtc_normalization = 0;
  std::array<float, 77> nfrc_vtc_wavenumber{}, nfrc_vtc_coefficient{};  // [1..76]

  // --- illuminant set -----------------------------------------------------
  int no_illus() const { return number_of_illuminants; }
  // Name of illuminant i; empty for an index outside the set.
  std::string illu_string(int i) const;
  // First index whose name equals the text exactly; -1 when none does.
  int illu_index(const std::string& name) const;
  // Gives the five illuminant arrays number_of_illuminants entries: existing
  // entries keep their contents, new ones are 0 (names empty).
  void set_array_sizes();
  // Names "A", "D65", "C" at indexes 0..2 with their typed-in white points;
  // the spectra are not touched.
  void set_default_illuminant_values();
  // Names and spectra of "D50" .. "F12" at indexes 3..17; white points untouched.
  void add_15_illuminants();
  // White points of every illuminant of the set by the white point rule.
  void process_additional_illuminants();
  // White point rule for one illuminant (both observers).
  void compute_white_point(int i);

  // Illuminant files and streams (illuminant_files.cpp).
  void import_illuminants(const std::string& file_name);
  void save_illuminants_to_stream(object_stream& stream) const;
  void load_illuminants_from_stream(object_stream& stream);

  // Fills ISO 13837 table 2 or 4 from a text file in the layout of the
  // reference tables: a header line, then 95 lines "wavelength_nm,weight" on
  // the ISO 9050 table 2 grid (comma, semicolon or tab separated, "." as the
  // decimal mark). All or nothing: on any fault the table stays as it was and
  // *error says why.
  bool load_iso_13837_solar_table(int table, const std::string& file_name, std::string* error = nullptr);
  // True once the weights of ISO 13837 table 2 or 4 have been loaded.
  bool has_iso_13837_solar_table(int table) const;

 private:
  void set_fixed_values();
  void set_standard_illuminants();
};

// The program-wide tables; created by initialise_color_module.
extern std::unique_ptr<color_factors> the_color_factors;
// Creates the_color_factors when it is empty and returns it.
color_factors& ensure_color_factors();
void initialise_color_module();
void finalise_color_module();

// ---------------------------------------------------------------------------
// Weighted sums of a spectrum
// ---------------------------------------------------------------------------

// One weighting table: wavenumber[i] (1/cm) and weight[i] for i = first..last
// (inclusive, the table's declared indexes). Weights taken `tenfold_from` on
// are counted ten times (the 10 nm part of the P. Moon spectrum). The value
// is the sum times `factor` divided by `divisor`.
struct spectral_weights {
  const float* wavenumber = nullptr;
  const float* weight = nullptr;
  int first = 0;
  int last = -1;
  float divisor = 1.0f;
  float factor = 1.0f;
  int tenfold_from = -1;
  int count() const { return last - first + 1; }
};

// The weighting tables of the light, solar and UV values.
enum class weighting_table {
  light_d65, light_a, light_c, light_nen2675, nfrc_vtc,
  solar_din67507, solar_en410, solar_iso9050, solar_p_moon, solar_astm_g173,
  uv_en410, uv_en410_2011, uv_iso9050, cie_damage_iso9050, skin_damage_iso9050,
  uv_iso13837_a, uv_iso13837_b, solar_iso13837_a, solar_iso13837_b
};
inline constexpr weighting_table all_weighting_tables[] = {
    weighting_table::light_d65,          weighting_table::light_a,           weighting_table::light_c,
    weighting_table::light_nen2675,      weighting_table::nfrc_vtc,          weighting_table::solar_din67507,
    weighting_table::solar_en410,        weighting_table::solar_iso9050,     weighting_table::solar_p_moon,
    weighting_table::solar_astm_g173,    weighting_table::uv_en410,          weighting_table::uv_en410_2011,
    weighting_table::uv_iso9050,         weighting_table::cie_damage_iso9050, weighting_table::skin_damage_iso9050,
    weighting_table::uv_iso13837_a,      weighting_table::uv_iso13837_b,     weighting_table::solar_iso13837_a,
    weighting_table::solar_iso13837_b};

spectral_weights weights_of(const color_factors& cf, weighting_table t);
// Whether the table's weights are there: every compiled table is; the ISO
// 13837 solar tables only once loaded. *why (when given) says what is missing.
bool weights_loaded(const color_factors& cf, weighting_table t, std::string* why = nullptr);

// value = factor / divisor * sum_i D(nu_i) w_i (w_i ten times from tenfold_from
// on), products and sum accumulated in Single in table order from 0.
// `spectrum` is called with a wavenumber in 1/cm.
template <class Spectrum>
  requires std::invocable<Spectrum&, double>
float weighted_value(const spectral_weights& w, Spectrum&& spectrum) {
  float sum = 0.0f;
  for (int i = w.first; i <= w.last; ++i) {
    const float weight = (w.tenfold_from >= 0 && i >= w.tenfold_from) ? 10.0f * w.weight[i] : w.weight[i];
    sum += static_cast<float>(spectrum(static_cast<double>(w.wavenumber[i]))) * weight;
  }
  return sum * w.factor / w.divisor;
}
// The same with the spectrum's values at the table's points:
// values[k] belongs to index first + k (values.size() must be count()).
float weighted_value(const spectral_weights& w, std::span<const float> values);

// Trapezoid over the ASTM E891-87 spectrum for the indexes a..b:
// f_k = D(nu_k) E_k K(lambda_k) (lambda in um, K = damage function, 1 where
// none), sum over k = a+1..b of (f_{k-1} + f_k)(lambda_k - lambda_{k-1}),
// result 0.5 * sum (W m-2 before any normalisation). With first_value_zero
// f_a counts as 0.
template <class Spectrum, class Damage>
float astm_e891_trapezoid(const color_factors& cf, int a, int b, bool first_value_zero, Spectrum&& spectrum,
                          Damage&& damage) {
  auto f = [&](int k) {
    return static_cast<float>(static_cast<float>(spectrum(static_cast<double>(cf.ASTM_E891_87_wavenumber[k]))) *
                              cf.ASTM_E891_87[k] * static_cast<float>(damage(cf.ASTM_E891_87_wavelength[k])));
  };
  float sum = 0.0f;
  float lambda_prev = cf.ASTM_E891_87_wavelength[a];
  float f_prev = first_value_zero ? 0.0f : f(a);
  for (int k = a + 1; k <= b; ++k) {
    const float fk = f(k);
    sum += (f_prev + fk) * (cf.ASTM_E891_87_wavelength[k] - lambda_prev);
    lambda_prev = cf.ASTM_E891_87_wavelength[k];
    f_prev = fk;
  }
  return sum * 0.5f;
}
template <class Spectrum>
float astm_e891_trapezoid(const color_factors& cf, int a, int b, bool first_value_zero, Spectrum&& spectrum) {
  return astm_e891_trapezoid(cf, a, b, first_value_zero, spectrum, [](float) { return 1.0f; });
}
