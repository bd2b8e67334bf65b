#pragma once
// Two intensity channels (0 specular, 1 diffuse) for stacks with a scattering
// layer. Every coherent part and incoherent layer becomes a pair of 2x2
// channel matrices M (M[r, c]: the part of channel c leaving in channel r);
// the scattering layer's matrices follow from a Kubelka-Munk model with
// collimated-to-diffuse conversion; the diffuse channel of other parts is an
// average over eight propagation angles weighted with their sines.

#include <array>
#include <cstdint>

#include "layers/computational_layer.h"

namespace layers {

constexpr int diffuse_r_t_ntheta = 8;
// Angle step pi/2/8 (radians), the sines of the eight mid angles and their sum.
extern const float diffuse_r_t_wtheta;
extern const std::array<float, 8> diffuse_r_t_sin_array;
extern const float diffuse_r_t_no;

// Angle-averaged transmittance of a thick layer with extinction kappa and thickness d (cm).
double thick_layer_average_transmittance(double wavenumber, double kappa, double thickness);

// Kubelka-Munk numbers of a scattering layer: K, S (1/cm) of its scatterer,
// Im q of its generalised index and thickness d (cm); fills km_* of `space`.
void kubelka_munk_numbers(double K, double S, double wavenumber, double im_q, double thickness, a_space& space);

void compute_diffuse_numbers(const computational_list& list, a_space& space, float wavenumber);
bool compute_matrix(const computational_list& list, a_space& space, float wavenumber);
void compute_diffuse_refl_trans(computational_list& list, an_interface& part, float wavenumber);
void compute_matrix(computational_list& list, an_interface& part, std::uint8_t polarization, float wavenumber,
                    float angle);

// Two-channel branch of compute_r_t: refl and trans are specular plus diffuse
// output for specular input. Result always 0.
int compute_r_t_two_channels(computational_list& list, float wavenumber, float incidence_angle,
                             std::uint8_t polarization, float& refl, float& trans);

}  // namespace layers
