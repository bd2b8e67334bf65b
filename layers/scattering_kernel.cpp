/*
 * Computes reflectance and transmittance of a stack in two intensity channels, specular and
 * diffuse. compute_r_t_two_channels first fills the 2x2 matrices of the coherent parts, then those
 * of the thick layers between them, and finally adds them one by one from the far side towards the
 * light. The matrices and the angle-dependent indices are stored in the list itself, so the order
 * of these passes matters. Channels mix only in a scattering layer, whose Kubelka-Munk numbers
 * turn specular into diffuse light.
 */
#include "layers/scattering_kernel.h"

#include <Eigen/Dense>

#include <cmath>
#include <numbers>

#include "layers/optics_math.h"
#include "layers/stack_kernel.h"

namespace layers {

namespace {
constexpr double pi = std::numbers::pi;

std::array<float, 8> make_sines() {
  std::array<float, 8> s{};
  const float w = static_cast<float>(pi / 2.0 / 8.0);
  // Mid angles of eight equal steps: k = 0 gives 5.625 degrees, k = 7 gives 84.375 degrees, so
  // neither 0 nor 90 degrees is sampled.
  for (int k = 0; k < 8; ++k) s[static_cast<std::size_t>(k)] = std::sin((static_cast<float>(k) + 0.5f) * w);
  return s;
}
float sum_of(const std::array<float, 8>& s) {
  float total = 0.0f;
  for (float v : s) total += v;
  return total;
}
}  // namespace

const float diffuse_r_t_wtheta = static_cast<float>(pi / 2.0 / 8.0);
const std::array<float, 8> diffuse_r_t_sin_array = make_sines();
// Must stay below the array: globals of one source file are initialised in the order of their
// definition, and this one sums the array (about 5.101).
const float diffuse_r_t_no = sum_of(diffuse_r_t_sin_array);

// T_avg = sum_k exp((k + 0.5) g w) sin_k / no with g = -4 pi nu kappa d (Single).
double thick_layer_average_transmittance(double wavenumber, double kappa, double thickness) {
  const float g = static_cast<float>(-4.0 * pi * wavenumber * kappa * thickness);
  double total = 0.0;
  for (int k = 0; k < 8; ++k)
    total += std::exp((k + 0.5) * g * diffuse_r_t_wtheta) * diffuse_r_t_sin_array[static_cast<std::size_t>(k)];
  // Dividing by the sum of the weights normalises the average: kappa = 0 makes each exponential 1
  // and the result 1 up to rounding.
  return total / diffuse_r_t_no;
}

namespace {
// Kubelka-Munk expressions in Singles for given alpha-independent inputs.
struct km_result {
  float rc, tc;
};
// Collimated-to-diffuse reflection (rc) and transmission (tc) of the layer. At alpha = 1, G is 1/3
// and both numerators vanish together with F, so the caller must keep alpha away from 1.
km_result km_collimated(float omega, float alpha, float gamma, float d) {
  const float G = (2.0f - alpha) / (2.0f + alpha);
  const float E = 1.0f - G * G * std::exp(-2.0f * alpha * gamma * d);
  const float F = 1.0f - alpha * alpha;
  const float rc = ((1.0f - G * G) * std::exp(-(1.0f + alpha) * gamma * d) + 3.0f * G - 1.0f -
                    std::exp(-2.0f * alpha * gamma * d) * (3.0f - G) * G) *
                   (omega / 2.0f) / (F * E);
  const float tc = (3.0f * (1.0f - G * G) * std::exp(-alpha * gamma * d) - std::exp(-gamma * d) * (3.0f - G) +
                    std::exp(-(2.0f * alpha + 1.0f) * gamma * d) * (3.0f * G - 1.0f) * G) *
                   (omega / 2.0f) / (F * E);
  return {rc, tc};
}
}  // namespace

// K := K + 8 pi nu Im q (at least 1e-6); a = K/S + 1, b = sqrt((K/S)^2 + 2 K/S);
// rd = 1/(a + b/tanh(b S d)), td = b/(b cosh(b S d) + a sinh(b S d));
// kappa = K/2, sigma = S/2, omega = sigma/(kappa+sigma), alpha = 2 sqrt(1-omega),
// gamma = kappa+sigma, G = (2-alpha)/(2+alpha); rc, tc the collimated-to-diffuse
// parts, t_coll = exp(-gamma d). All intermediate values Singles.
void kubelka_munk_numbers(double K_in, double S_in, double wavenumber, double im_q, double thickness,
                          a_space& space) {
  float K = static_cast<float>(K_in);
  float S = static_cast<float>(S_in);
  // The added term is twice the absorption coefficient 4 pi nu Im q. Halving K below brings the
  // collimated beam back to the single coefficient.
  K = static_cast<float>(K + 8.0 * pi * wavenumber * im_q);
  // K = 0 would make b = 0 and turn b / tanh(bsd) into 0/0.
  if (K < 1e-6f) K = 1e-6f;
  // Written as a negated comparison so that a NaN is replaced too; S is a divisor in the next
  // step.
  if (!(S >= 1e-6f)) S = 1e-6f;  // no scattering: the limit of a vanishing S
  const float d = static_cast<float>(thickness);
  const float ks = K / S;
  const float a = ks + 1.0f;
  const float b = std::sqrt(ks * ks + 2.0f * ks);
  const float bsd = b * S * d;
  // For d = 0, tanh gives 0 and the quotient infinity, so rd = 0, while td = b / b = 1: a layer
  // without thickness changes nothing.
  space.km_rd = 1.0f / (a + b / std::tanh(bsd));
  space.km_td = b / (b * std::cosh(bsd) + a * std::sinh(bsd));
  const float kappa = K / 2.0f, sigma = S / 2.0f;
  const float omega = sigma / (kappa + sigma);
  const float alpha = 2.0f * std::sqrt(1.0f - omega);
  const float gamma = kappa + sigma;
  km_result c;
  // Example: S = 3K gives omega = 0.75 and alpha = 2 sqrt(0.25) = 1. The two substitutes 0.998 and
  // 1.002 lie outside this window, where F is about 0.004 in size and the quotient can be
  // evaluated.
  if (std::fabs(1.0f - alpha * alpha) < 1e-3f) {
    // alpha = 1 (S = 3K) is a removable 0/0: take the mean of both sides
    const km_result lo = km_collimated(omega, 1.0f - 2e-3f, gamma, d);
    const km_result hi = km_collimated(omega, 1.0f + 2e-3f, gamma, d);
    c = {0.5f * (lo.rc + hi.rc), 0.5f * (lo.tc + hi.tc)};
  } else {
    c = km_collimated(omega, alpha, gamma, d);
  }
  space.km_rc = c.rc;
  space.km_tc = c.tc;
  space.km_t_coll = std::exp(-gamma * d);
}

// Fills the diffuse numbers of one thick layer. A scattering layer gets the km_* values and
// returns early, leaving internal_diffuse_transmittance untouched. It reads n_gen_c, so the
// indices must already belong to the real angle of incidence.
void compute_diffuse_numbers(const computational_list& list, a_space& space, float wavenumber) {
  const computational_layer& L = list.simple_layer_list[static_cast<std::size_t>(space.layer_index)];
  if (L.type_id == scattering_layer_type) {
    kubelka_munk_numbers(L.scattering_properties.K, L.scattering_properties.S, wavenumber, L.n_gen_c.imag(),
                         L.thickness, space);
    return;
  }
  // Taken from epsilon itself and not from n_gen_c, because the average below brings its own
  // angles.
  const double kappa = imag_sqrt(L.epsilon()).imag();
  const double T_avg = thick_layer_average_transmittance(wavenumber, kappa, L.thickness);
  if (L.type_id == screen_print_type) {
    const double f = L.area_fraction;
    // The unprinted share passes without loss. With f = 0.25 and T_avg = 0.4 the result is 0.75 +
    // 0.1 = 0.85.
    space.internal_diffuse_transmittance = 1.0 - f + f * T_avg;
  } else {
    space.internal_diffuse_transmittance = T_avg;
  }
}

bool compute_matrix(const computational_list& list, a_space& space, float wavenumber) {
  compute_numbers(list, space, wavenumber);
  compute_diffuse_numbers(list, space, wavenumber);
  const computational_layer& L = list.simple_layer_list[static_cast<std::size_t>(space.layer_index)];
  if (L.type_id == scattering_layer_type) {
    // Values are entered row by row. Column 0 is specular input: km_t_coll stays specular and
    // km_tc becomes diffuse. The zero at the top right means that diffuse light does not return to
    // the specular channel.
    space.iteration_matrix_t << space.km_t_coll, 0.0, space.km_tc, space.km_td;
    space.iteration_matrix_r << 0.0, 0.0, space.km_rc, space.km_rd;
  } else {
    space.iteration_matrix_t << space.internal_transmittance, 0.0, 0.0, space.internal_diffuse_transmittance;
    space.iteration_matrix_r.setZero();
  }
  return true;
}

// Averages the part's reflectance and transmittance over eight angles and both polarisations, for
// light from either side. It overwrites epsilon_c and n_gen_c of the part's layers as well as the
// part's specular intensities, so the caller has to compute these again afterwards.
void compute_diffuse_refl_trans(computational_list& list, an_interface& part, float wavenumber) {
  part.intensity_diffuse_refl_top = part.intensity_diffuse_refl_bottom = 0.0;
  part.intensity_diffuse_trans_top = part.intensity_diffuse_trans_bottom = 0.0;
  auto& L = list.simple_layer_list;
  const int top = part.layer_index_top, bottom = part.layer_index_bottom;
  auto set_indices = [&](int entrance, double sin_theta) {
    const double n_a = imag_sqrt(L[static_cast<std::size_t>(entrance)].epsilon()).real();
    // n sin(theta) of the entrance layer is the same in all layers of the part, so it fixes each
    // generalised index.
    const double s = n_a * sin_theta;
    for (int j = top; j <= bottom; ++j) {
      computational_layer& layer = L[static_cast<std::size_t>(j)];
      layer.epsilon_c = layer.epsilon();
      layer.n_gen_c = imag_sqrt(layer.epsilon_c - complex{s * s, 0.0});
    }
  };
  for (int k = 0; k < diffuse_r_t_ntheta; ++k) {
    const double theta = (k + 0.5) * diffuse_r_t_wtheta;  // radians
    const float degrees = static_cast<float>(theta * 180.0 / pi);
    const double w = diffuse_r_t_sin_array[static_cast<std::size_t>(k)];
    set_indices(top, std::sin(theta));
    for (std::uint8_t pol = 0; pol <= 1; ++pol) {
      // Angles above 90 degrees mean light entering from the top side, hence 180 minus the mid
      // angle.
      compute_refl_trans(list, part, pol, wavenumber, 180.0f - degrees);
      part.intensity_diffuse_refl_top += w * part.intensity_refl_top;
      part.intensity_diffuse_trans_top +=
          w * part.intensity_trans_top * q_correction_transmittance_2(list, top, bottom, pol, 180.0f - degrees);
    }
    // The entrance layer is now the bottom one; its index gives another n sin(theta), so the
    // indices of the top pass cannot be reused.
    set_indices(bottom, std::sin(theta));
    for (std::uint8_t pol = 0; pol <= 1; ++pol) {
      compute_refl_trans(list, part, pol, wavenumber, degrees);
      part.intensity_diffuse_refl_bottom += w * part.intensity_refl_bottom;
      part.intensity_diffuse_trans_bottom +=
          w * part.intensity_trans_bottom * q_correction_transmittance_2(list, top, bottom, pol, degrees);
    }
  }
  // The factor 2 counts the two polarisations: a part reflecting 1 at every angle then averages to
  // 1.
  const double f = 1.0 / (static_cast<double>(diffuse_r_t_no) * 2.0);
  part.intensity_diffuse_refl_top *= f;
  part.intensity_diffuse_refl_bottom *= f;
  part.intensity_diffuse_trans_top *= f;
  part.intensity_diffuse_trans_bottom *= f;
}

void compute_matrix(computational_list& list, an_interface& part, std::uint8_t polarization, float wavenumber,
                    float angle) {
  // Has to run first, since it leaves the indices of its last angle in the layers; the next two
  // calls restore indices and intensities for the real angle.
  compute_diffuse_refl_trans(list, part, wavenumber);
  compute_generalized_refractive_index_values(list, wavenumber, angle);
  compute_refl_trans(list, part, polarization, wavenumber, angle);
  const int top = part.layer_index_top, bottom = part.layer_index_bottom;
  part.intensity_trans_bottom *= q_correction_transmittance_2(list, top, bottom, polarization, angle);
  part.intensity_trans_top *= q_correction_transmittance_2(list, top, bottom, polarization, 180.0f - angle);
  // Above 90 degrees the sides are swapped, so that "bot" is the side facing the incoming light in
  // both directions. The recursion can then use the same formulas either way.
  const bool from_last = !(angle > 90.0f);
  const double t_top = from_last ? part.intensity_trans_top : part.intensity_trans_bottom;
  const double t_bot = from_last ? part.intensity_trans_bottom : part.intensity_trans_top;
  const double r_top = from_last ? part.intensity_refl_top : part.intensity_refl_bottom;
  const double r_bot = from_last ? part.intensity_refl_bottom : part.intensity_refl_top;
  const double dt_top = from_last ? part.intensity_diffuse_trans_top : part.intensity_diffuse_trans_bottom;
  const double dt_bot = from_last ? part.intensity_diffuse_trans_bottom : part.intensity_diffuse_trans_top;
  const double dr_top = from_last ? part.intensity_diffuse_refl_top : part.intensity_diffuse_refl_bottom;
  const double dr_bot = from_last ? part.intensity_diffuse_refl_bottom : part.intensity_diffuse_refl_top;
  part.iteration_matrix_ttop << t_top, 0.0, 0.0, dt_top;
  part.iteration_matrix_tbot << t_bot, 0.0, 0.0, dt_bot;
  part.iteration_matrix_rtop << r_top, 0.0, 0.0, dr_top;
  part.iteration_matrix_rbot << r_bot, 0.0, 0.0, dr_bot;
}

namespace {
// (I - A B)^-1 for 2x2 matrices; a singular matrix (complete reflection on
// both sides of a step) is inverted with its determinant raised to 1e-10.
Eigen::Matrix2d multiple_reflections(const Eigen::Matrix2d& A, const Eigen::Matrix2d& B) {
  const Eigen::Matrix2d M = Eigen::Matrix2d::Identity() - A * B;
  double det = M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0);
  if (std::fabs(det) < 1e-10) det = det < 0.0 ? -1e-10 : 1e-10;
  Eigen::Matrix2d inv;
  inv << M(1, 1) / det, -M(0, 1) / det, -M(1, 0) / det, M(0, 0) / det;
  return inv;
}
}  // namespace

int compute_r_t_two_channels(computational_list& list, float wavenumber, float incidence_angle,
                             std::uint8_t polarization, float& refl, float& trans) {
  // refl and trans keep their previous values in this case.
  if (polarization > 1 || list.interface_list.empty()) return 0;
  for (an_interface& part : list.interface_list) compute_matrix(list, part, polarization, wavenumber, incidence_angle);
  // Runs after the parts, whose last call left the indices of the real angle in the list; a
  // scattering layer reads them.
  for (a_space& space : list.space_list) compute_matrix(list, space, wavenumber);
  // The loops below need K + 1 interfaces for K spaces. With K = 0 the single interface is the
  // whole answer.
  const int K = static_cast<int>(list.space_list.size());
  const bool from_last = !(incidence_angle > 90.0f);
  const an_interface& far = list.interface_list[static_cast<std::size_t>(from_last ? 0 : K)];
  Eigen::Matrix2d Tt = far.iteration_matrix_tbot, Rt = far.iteration_matrix_rbot;
  // Puts a thick layer in front of the stack gathered so far. Matrices act from right to left:
  // through the layer, the bounces X, then the old stack. X must be taken before Rt changes.
  // Example in one channel: transmission 0.9 over Rt = 0.1 gives 0.9 * 0.1 * 0.9 = 0.081.
  auto layer_step = [&](const a_space& s) {
    const Eigen::Matrix2d X = multiple_reflections(s.iteration_matrix_r, Rt);
    Tt = (Tt * X * s.iteration_matrix_t).eval();
    Rt = (s.iteration_matrix_r + s.iteration_matrix_t * Rt * X * s.iteration_matrix_t).eval();
  };
  // Same step for a coherent part, whose two sides differ: rtop faces the gathered stack, rbot the
  // light. With 0.04 for both, transmissions of 0.96 and Rt = 0.081, the new Rt is about 0.115.
  auto part_step = [&](const an_interface& p) {
    const Eigen::Matrix2d X = multiple_reflections(p.iteration_matrix_rtop, Rt);
    Tt = (Tt * X * p.iteration_matrix_tbot).eval();
    Rt = (p.iteration_matrix_rbot + p.iteration_matrix_ttop * Rt * X * p.iteration_matrix_tbot).eval();
  };
  if (from_last) {
    for (int i = 1; i <= K; ++i) {
      layer_step(list.space_list[static_cast<std::size_t>(i - 1)]);
      part_step(list.interface_list[static_cast<std::size_t>(i)]);
    }
  } else {
    for (int i = K; i >= 1; --i) {
      layer_step(list.space_list[static_cast<std::size_t>(i - 1)]);
      part_step(list.interface_list[static_cast<std::size_t>(i - 1)]);
    }
  }
  // Column 0 is purely specular input; adding its two rows collects specular and diffuse output.
  refl = static_cast<float>(Rt(0, 0) + Rt(1, 0));
  trans = static_cast<float>(Tt(0, 0) + Tt(1, 0));
  return 0;
}

}  // namespace layers
