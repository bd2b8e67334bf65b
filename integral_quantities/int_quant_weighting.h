#pragma once
// Quantities that reduce one spectrum to one number by weighting it with a
// table of a standard (light, solar and UV transmittances and reflectances,
// damage factors, NFRC averages). A member does not know whether its
// spectrum is a transmittance or a reflectance: the two members of a pair
// compute the same thing and differ in their type names only.
//
// Three forms (D the spectrum's data read by wavenumber, sums in Single):
//   sum             value = sum_i D(nu_i) w_i            (weights summing to 1)
//   normalised sum  value = factor / divisor * sum_i D(nu_i) w_i
//   trapezoid       value = 0.5 * sum_k (f_{k-1} + f_k)(lambda_k - lambda_{k-1}) / divisor
//                   over the ASTM E891-87 spectrum, f_k = D(nu_k) E_k K(lambda_k)
//                   (lambda in um, K a damage function, 1 where none)

#include "integral_quantities/color.h"
#include "integral_quantities/integral_quantities.h"

class spectral_weighting_quantity : public integral_quantity {
 public:
  enum class form { table, trapezoid };
  spectral_weighting_quantity(const char* type_name, weighting_table table, float generation = 1.0f);
  spectral_weighting_quantity(const char* type_name, int first, int last, bool first_value_zero, float divisor,
                              float generation);
  void compute() override;

 protected:
  // The weighted value of the data D (no spectrum check).
  virtual float weighted(const color_factors& cf) const;
  form form_ = form::table;
  weighting_table table_ = weighting_table::light_d65;
  int first_ = 0, last_ = 0;
  bool first_value_zero_ = false;
  float divisor_ = 1.0f;
};

#define IQ_TABLE_QUANTITY(cls, name, table, gen)                                           \
  class cls : public spectral_weighting_quantity {                                         \
   public:                                                                                 \
    cls() : spectral_weighting_quantity(name, weighting_table::table, gen) {}              \
  };

IQ_TABLE_QUANTITY(light_t_d65, "Light transmittance (D65)", light_d65, 1.0f)
IQ_TABLE_QUANTITY(light_r_d65, "Light reflectance (D65)", light_d65, 1.0f)
IQ_TABLE_QUANTITY(light_t_a, "Light transmittance (A)", light_a, 1.0f)
IQ_TABLE_QUANTITY(light_r_a, "Light reflectance (A)", light_a, 1.0f)
IQ_TABLE_QUANTITY(light_t_c, "Light transmittance (C)", light_c, 1.0f)
IQ_TABLE_QUANTITY(light_r_c, "Light reflectance (C)", light_c, 1.0f)
IQ_TABLE_QUANTITY(nen2675_t, "Light transmittance (NEN 2675)", light_nen2675, 3.31f)
IQ_TABLE_QUANTITY(NFRC_VTc, "NFRC VTc", nfrc_vtc, 3.7f)
IQ_TABLE_QUANTITY(solar_light_t_en410, "Solar transmittance (EN 410)", solar_en410, 1.0f)
IQ_TABLE_QUANTITY(solar_light_r_en410, "Solar reflectance (EN 410)", solar_en410, 1.0f)
IQ_TABLE_QUANTITY(solar_light_t_iso9050, "Solar transmittance (ISO 9050)", solar_iso9050, 1.0f)
IQ_TABLE_QUANTITY(solar_light_r_iso9050, "Solar reflectance (ISO 9050)", solar_iso9050, 1.0f)
IQ_TABLE_QUANTITY(solar_light_t_pm, "Solar transmittance (P.Moon)", solar_p_moon, 1.0f)
IQ_TABLE_QUANTITY(solar_light_r_pm, "Solar reflectance (P.Moon)", solar_p_moon, 1.0f)
IQ_TABLE_QUANTITY(ASTM_G173_2003_r, "Solar reflectance (SolarPACES)", solar_astm_g173, 3.5f)
IQ_TABLE_QUANTITY(uv_t_iso9050, "UV transmission (ISO 9050)", uv_iso9050, 1.0f)
IQ_TABLE_QUANTITY(cie_damage_factor_iso9050, "CIE damage factor (ISO 9050)", cie_damage_iso9050, 1.0f)
IQ_TABLE_QUANTITY(skin_damage_factor_iso9050, "Skin damage factor (ISO 9050)", skin_damage_iso9050, 1.0f)
IQ_TABLE_QUANTITY(uv_t_iso13837_A, "UV transm. A (ISO 13837)", uv_iso13837_a, 1.0f)
IQ_TABLE_QUANTITY(uv_t_iso13837_B, "UV transm. B (ISO 13837)", uv_iso13837_b, 1.0f)
IQ_TABLE_QUANTITY(solar_t_iso13837_A, "Direct transm. A (ISO 13837)", solar_iso13837_a, 1.0f)
IQ_TABLE_QUANTITY(solar_t_iso13837_B, "Direct transm. B (ISO 13837)", solar_iso13837_b, 1.0f)
#undef IQ_TABLE_QUANTITY

// DIN 67507 solar direct values: stored as "Solar direct ...", shown as
// "Solar ... (DIN 67507)".
class solar_light_t : public spectral_weighting_quantity {
 public:
  solar_light_t() : spectral_weighting_quantity("Solar direct transmittance", weighting_table::solar_din67507) {}
  std::string quantity() const override { return "Solar transmittance (DIN 67507)"; }
};
class solar_light_r : public spectral_weighting_quantity {
 public:
  solar_light_r() : spectral_weighting_quantity("Solar direct reflectance", weighting_table::solar_din67507) {}
  std::string quantity() const override { return "Solar reflectance (DIN 67507)"; }
};

// EN 410 UV transmittance: the 2011 table unless ignore_2011_changes is set
// (the flag is not stored).
class uv_t : public spectral_weighting_quantity {
 public:
  uv_t() : spectral_weighting_quantity("UV transmission (EN 410)", weighting_table::uv_en410_2011) {}
  bool ignore_2011_changes = false;
  void edit() override;

 protected:
  float weighted(const color_factors& cf) const override;
};

// Trapezoid members over the ASTM E891-87 spectrum.
class NFRC_300_2004_solar : public spectral_weighting_quantity {
 public:
  NFRC_300_2004_solar() : spectral_weighting_quantity("NFRC 300-2004 solar average", 1, 106, false, 756.8905f, 3.7f) {}
};
class Tuv : public spectral_weighting_quantity {
 public:
  Tuv() : spectral_weighting_quantity("Tuv", 2, 13, false, 13.519f, 3.86f) {}
};
// K(lambda) = exp(3.6 - 12 lambda); closes with a half interval to 0.700 um.
class Tdw_ISO : public spectral_weighting_quantity {
 public:
  Tdw_ISO() : spectral_weighting_quantity("Tdw-ISO", 0, 37, true, 31.4126f, 3.86f) {}

 protected:
  float weighted(const color_factors& cf) const override;
};
// K(lambda) = exp(12.28 - 22.56 lambda); no divisor.
class Tdw_K : public spectral_weighting_quantity {
 public:
  Tdw_K() : spectral_weighting_quantity("Tdw-K", 0, 25, true, 1.0f, 3.86f) {}

 protected:
  float weighted(const color_factors& cf) const override;
};
