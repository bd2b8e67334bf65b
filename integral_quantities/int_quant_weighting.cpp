/*
 * Reduces the spectrum at hand to one number, either by a standard's weight table or by a
 * trapezoid sum over the ASTM E891-87 solar spectrum. The constructor used fixes which of the two
 * forms applies. compute() checks for a spectrum and, in the table form, for loaded weights, then
 * calls the virtual weighted(), where the UV and damage quantities put their own sums.
 */
#include "integral_quantities/int_quant_weighting.h"

#include <cmath>

#include "core/message_board.h"
#include "core/user_interaction.h"

spectral_weighting_quantity::spectral_weighting_quantity(const char* type_name, weighting_table table,
                                                         float generation)
    : form_(form::table), table_(table) {
  type_spec = type_name;
  required_object_generation = generation;
}

spectral_weighting_quantity::spectral_weighting_quantity(const char* type_name, int first, int last,
                                                         bool first_value_zero, float divisor, float generation)
    : form_(form::trapezoid), first_(first), last_(last), first_value_zero_(first_value_zero), divisor_(divisor) {
  type_spec = type_name;
  required_object_generation = generation;
}

float spectral_weighting_quantity::weighted(const color_factors& cf) const {
  auto d = [this](double wn) { return data_at(static_cast<float>(wn)); };
  if (form_ == form::table) return weighted_value(weights_of(cf, table_), d);
  return astm_e891_trapezoid(cf, first_, last_, first_value_zero_, d) / divisor_;
}

void spectral_weighting_quantity::compute() {
  // Cleared first, so that both early returns leave the result invalid while thevalue keeps its
  // old number.
  valid_result = false;
  if (!the_spectrum_object) return;
  const color_factors& cf = ensure_color_factors();
  // Without its weights a direct transmittance would read 0 and look valid.
  std::string why;
  if (form_ == form::table && !weights_loaded(cf, table_, &why)) {
    message_board_message(type_spec + ": " + why);
    return;
  }
  thevalue = weighted(cf);
  valid_result = true;
}

float uv_t::weighted(const color_factors& cf) const {
  auto d = [this](double wn) { return data_at(static_cast<float>(wn)); };
  return weighted_value(weights_of(cf, ignore_2011_changes ? weighting_table::uv_en410 : weighting_table::uv_en410_2011), d);
}

void uv_t::edit() {
  integral_quantity::edit();
  // A cancelled base dialog leaves the flag as it was.
  if (edit_cancelled) return;
  auto& ui = user_interaction_service();
  // Yes keeps the present setting and no flips it; the second branch negates the answer because
  // its question is worded the other way round.
  if (ignore_2011_changes)
    ignore_2011_changes =
        ui.confirm("UV transmission", "Changes of EN410 in 2011 are ignored in the computation. Is that OK?", true);
  else
    ignore_2011_changes =
        !ui.confirm("UV transmission", "Changes of EN410 in 2011 are not ignored in the computation. Is that OK?", true);
}

namespace {
// Wavelengths are in um: at 0.3 um the exponent is 3.6 - 3.6 = 0, so the factor is 1, and it falls
// as the wavelength grows.
float damage_iso(float lambda) { return static_cast<float>(std::exp(3.6 - 12.0 * lambda)); }
float damage_k(float lambda) { return static_cast<float>(std::exp(12.28 - 22.56 * lambda)); }
}  // namespace

float Tdw_ISO::weighted(const color_factors& cf) const {
  // Trapezoid over k = 1..37 with f_0 = 0, then the half interval from
  // lambda_37 to lambda_m = (lambda_37 + lambda_38) / 2 with
  // f_m = D(1e4 / lambda_m) K(lambda_m) E_38.
  auto f = [&](int k) {
    return static_cast<float>(data_at(cf.ASTM_E891_87_wavenumber[k]) * cf.ASTM_E891_87[k] *
                              damage_iso(cf.ASTM_E891_87_wavelength[k]));
  };
  float sum = 0.0f;
  float lambda_prev = cf.ASTM_E891_87_wavelength[0];
  // Entry 0 gives only the starting wavelength; its own product is taken as zero.
  float f_prev = 0.0f;
  for (int k = 1; k <= 37; ++k) {
    const float fk = f(k);
    // The trapezoid's factor 1/2 is left out here and applied once to the whole sum at the return.
    sum += (f_prev + fk) * (cf.ASTM_E891_87_wavelength[k] - lambda_prev);
    lambda_prev = cf.ASTM_E891_87_wavelength[k];
    f_prev = fk;
  }
  const float lambda_m = (cf.ASTM_E891_87_wavelength[37] + cf.ASTM_E891_87_wavelength[38]) / 2.0f;
  const float f_m = static_cast<float>(data_at(10000.0f / lambda_m) * damage_iso(lambda_m) * cf.ASTM_E891_87[38]);
  // f_prev still holds the value at entry 37 from the loop's last pass.
  sum += (f_prev + f_m) * (lambda_m - cf.ASTM_E891_87_wavelength[37]);
  return sum * 0.5f / divisor_;
}

float Tdw_K::weighted(const color_factors& cf) const {
  auto d = [this](double wn) { return data_at(static_cast<float>(wn)); };
  // The range is passed as literals, so changing the constructor's limits would not alter this
  // sum.
  return astm_e891_trapezoid(cf, 0, 25, true, d, damage_k);
}
