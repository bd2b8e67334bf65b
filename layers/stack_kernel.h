#pragma once
// Reflectance and transmittance of a whole computational list: amplitudes of
// every coherent part by the amplitude recursion (or from measured spectra,
// the anisotropic kernel or the thickness average), turned into intensities
// and chained through the incoherent layers by an intensity recursion.
//
// Amplitudes are ratios of tangential field amplitudes; the admittance of
// entry j is Y_j = q_j (s) or eps_j / q_j (p), q_j = sqrt(eps_j - (n_a sin theta)^2)
// with Im q_j >= 0, n_a the real index of the entrance medium. The phase
// factor of layer j is P_j = exp(2 pi i nu q_j d_j). An angle up to 90 degrees
// (or not a number) means light from entry N-1, above 90 light from entry 0.

#include <cstdint>

#include "layers/computational_layer.h"
#include "layers/optics_math.h"

namespace layers {

// eps_j and q_j of every entry (epsilon_c, n_gen_c) for a wavenumber and angle.
void compute_generalized_refractive_index_values(computational_list& list, float wavenumber, float angle);

// Amplitude reflection and transmission of the coherent layers strictly
// between entries index_1 and index_2 (the surrounding media); reverse false:
// light arriving from index_1, true: from index_2. pol 0 s, 1 p.
void coherent_refl_trans(computational_list& list, int index_1, int index_2, bool reverse, std::uint8_t pol,
                         float wavenumber, complex& refl, complex& trans);

// Transmittance from a squared tangential-field transmission amplitude t:
// T = |t|^2 Re Y_b / Re Y_f, the ratio of the normal power flows (Poynting
// vector, z component) of the wave in the back (exit) medium and the wave
// arriving in the front medium, per unit squared tangential electric field.
// The admittance is Y = q (s) or eps / q (p), q = n cos(theta) complex; in
// terms of the whole field E the flow is Re(n cos theta) |E|^2 for s and
// Re(conj(n) cos theta) |E|^2 for p (E_t = E cos theta).
inline double power_flow(std::uint8_t pol, complex eps, complex q) {
  return pol == 0 ? q.real() : cd_div(eps, q).real();
}

// The factor for light from an entrance halfspace: its incident wave is taken
// as one of the real index n_f = Re sqrt(eps_f) at the angle of incidence
// alpha, Re Y_f = n_f cos alpha (s) or n_f / cos alpha (p), so with
// A = C n_f (C = cos alpha, or -cos alpha for light from entry 0):
//   s: Re q_b / A,   p: Re(eps_b / q_b) A / n_f^2,
// 0 when A or Re q_b is 1e-10 or less. For an absorbing back medium
// Re(eps_b / q_b) = Re q_b (|q_b|^2 + (n_f sin alpha)^2) / |q_b|^2.
// (Inline so that the batch entries take it into their per-point loop; the
// vector bodies built for other instruction sets never include this header.)
inline double exit_power_factor(std::uint8_t pol, double n_f, double C, complex eps_back, complex q_back) {
  const double A = C * n_f;
  if (pol == 0) return A > 1e-10 ? q_back.real() / A : 0.0;
  // p; a front medium without refractive index gives 0 as for s
  if (!(q_back.real() > 1e-10) || !(A > 1e-10)) return 0.0;
  return cd_div(eps_back, q_back).real() * A / (n_f * n_f);
}

// The factor for light arriving from an incoherent layer inside the stack,
// which may absorb and whose index may differ from the entrance medium's:
// the flows of both layers from their own eps and q at the light's
// tangential wavenumber, Re Y_b / Re Y_f; 0 when Re q of the front medium
// (for p also of the back medium, or Re Y_f) is 1e-10 or less.
inline double inner_exit_power_factor(std::uint8_t pol, complex eps_front, complex q_front, complex eps_back,
                                      complex q_back) {
  if (!(q_front.real() > 1e-10)) return 0.0;
  const double front = power_flow(pol, eps_front, q_front);
  if (pol == 0) return q_back.real() / front;
  if (!(q_back.real() > 1e-10) || !(front > 1e-10)) return 0.0;
  return power_flow(pol, eps_back, q_back) / front;
}

// The factor between entries index_1 and index_2 (front medium index_2 for
// angles up to 90 degrees, index_1 above), from their epsilon_c and n_gen_c:
// exit_power_factor when the front medium is entry 0 or N-1, else
// inner_exit_power_factor.
double q_correction_transmittance_2(const computational_list& list, int index_1, int index_2, std::uint8_t pol,
                                    float angle);

// The four intensities (and, for thin-film parts, the amplitudes) of one part.
void compute_refl_trans(computational_list& list, an_interface& part, std::uint8_t polarization, float wavenumber,
                        float angle);
// Internal transmittance exp(-4 pi nu Im q d) of an incoherent layer
// (screen print: f exp(...) + 1 - f).
void compute_numbers(const computational_list& list, a_space& space, float wavenumber);
// Fraction of intensity left after `distance` cm (along the normal) inside
// the layer, for the geometry its generalised index was computed for.
float intensity_decay(const computational_list& list, const a_space& space, float wavenumber, float distance);

// True when every coherent part is computed by the amplitude recursion: no
// measured, variable-thickness or anisotropic part and no scattering-loss formula.
bool thin_film_parts_only(const computational_list& list);

// Whole-list reflectance and transmittance; two channels when the list holds
// a scattering layer. Preconditions: cut_into_parts succeeded and the eps of
// every entry is current (prepare_wavenumber). Result always 0.
int compute_r_t(computational_list& list, float wavenumber, float incidence_angle, std::uint8_t polarization,
                float& refl, float& trans);
// The same for the stretch from coherent part interface_top to interface_bottom.
int compute_partial_r_t(computational_list& list, int interface_top, int interface_bottom, float wavenumber,
                        float incidence_angle, std::uint8_t polarization, float& refl, float& trans);

// Boundary coefficients of the range index_1..index_2 into list.workspace:
// for k = 1..n the boundary between entries index_1+k-1 and index_1+k,
//   rho[k] = (Y_(j-1) - Y_j)/(Y_(j-1) + Y_j) (light from j-1), rho_r[k] = -rho[k],
//   tau[k] = 1 + rho[k], tau_r[k] = 1 + rho_r[k],
// times the boundary's factors (the scattering-loss formula when use_formula
// and the list has one, else the rough interface of entry j-1); and for the
// layers j strictly inside, phase[j] = exp(2 pi i nu q_j d_j), phase2[j] = phase[j]^2.
void range_coefficients(computational_list& list, int index_1, int index_2, int pol, double wavenumber,
                        bool use_formula);

// Thickness-averaged intensities of a part holding a variable layer.
void compute_thickness_averaged_part(computational_list& list, an_interface& part, std::uint8_t polarization,
                                     float wavenumber);

}  // namespace layers
