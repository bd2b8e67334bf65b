#include "layers/stack_kernel.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/message_board.h"
#include "layers/anisotropic_kernel.h"
#include "layers/kernel_steps.h"
#include "layers/lane_pair.h"
#include "layers/memo_key.h"
#include "layers/optics_math.h"
#include "layers/scattering_kernel.h"

namespace layers {

namespace {

constexpr double pi = std::numbers::pi;

inline bool light_from_last(float angle) { return !(angle > 90.0f); }  // NaN counts as at most 90

// The four intensities of a part as the squared moduli of its amplitudes.
inline void intensities_of_amplitudes(an_interface& part) {
  part.intensity_refl_top = norm2(part.ampl_refl_top);
  part.intensity_trans_top = norm2(part.ampl_trans_top);
  part.intensity_refl_bottom = norm2(part.ampl_refl_bottom);
  part.intensity_trans_bottom = norm2(part.ampl_trans_bottom);
}

// Admittance Y = q (s) or eps / q (p).
inline complex admittance_of(const computational_layer& L, int pol) {
  return pol == 0 ? L.n_gen_c : cd_div(L.epsilon_c, L.n_gen_c);
}

using batch_detail::cv;
inline cv<double> cv_of(complex z) { return {z.real(), z.imag()}; }
inline complex complex_of(cv<double> z) { return {z.re, z.im}; }

// Light from i1: R = rho_n, T = tau_n; for j = i2-1 down to i1+1 (k = j - i1)
// the step of boundary k for light from above (recursion_step with rho'_k, rho_k, tau_k):
// D = 1 - rho'_k R P_j^2, R = rho_k + tau_k tau'_k R P_j^2 / D, T = tau_k P_j T / D.
void recursion_from_top(const optics_workspace& ws, int i1, int i2, complex& R, complex& T) {
  const std::size_t n = static_cast<std::size_t>(i2 - i1);
  cv<double> r = cv_of(ws.rho[n]), t = cv_of(ws.tau[n]);
  for (int j = i2 - 1; j > i1; --j) {
    const std::size_t k = static_cast<std::size_t>(j - i1);
    const cv<double> tau = cv_of(ws.tau[k]);
    batch_detail::recursion_step(r, t, cv_of(ws.rho_r[k]), cv_of(ws.rho[k]), tau, tau * cv_of(ws.tau_r[k]),
                                 cv_of(ws.phase[static_cast<std::size_t>(j)]),
                                 cv_of(ws.phase2[static_cast<std::size_t>(j)]));
  }
  R = complex_of(r);
  T = complex_of(t);
}

// Light from i2: R = rho'_1, T = tau'_1; for j = i1+1 up to i2-1 (k = j - i1 + 1)
// the step of boundary k for light from below (recursion_step with rho_k, rho'_k, tau'_k):
// D = 1 - rho_k R P_j^2, R = rho'_k + tau_k tau'_k R P_j^2 / D, T = tau'_k P_j T / D.
void recursion_from_bottom(const optics_workspace& ws, int i1, int i2, complex& R, complex& T) {
  cv<double> r = cv_of(ws.rho_r[1]), t = cv_of(ws.tau_r[1]);
  for (int j = i1 + 1; j < i2; ++j) {
    const std::size_t k = static_cast<std::size_t>(j - i1 + 1);
    const cv<double> tau_r = cv_of(ws.tau_r[k]);
    batch_detail::recursion_step(r, t, cv_of(ws.rho[k]), cv_of(ws.rho_r[k]), tau_r, cv_of(ws.tau[k]) * tau_r,
                                 cv_of(ws.phase[static_cast<std::size_t>(j)]),
                                 cv_of(ws.phase2[static_cast<std::size_t>(j)]));
  }
  R = complex_of(r);
  T = complex_of(t);
}

// eps and q of entries first..last for a wavenumber, an angle and the entrance entry.
void generalized_indices(computational_list& list, int first, int last, int entrance, float angle,
                         bool fresh_materials, double nu) {
  auto& L = list.simple_layer_list;
  auto eps_of = [&](computational_layer& layer) -> complex {
    if (fresh_materials && layer.dielectric_function) return layer.dielectric_function(nu);
    return layer.epsilon();
  };
  const double n_a = imag_sqrt(eps_of(L[static_cast<std::size_t>(entrance)])).real();
  const double s = n_a * std::sin(static_cast<double>(angle) * pi / 180.0);
  const double s_sqr = s * s;
  for (int j = first; j <= last; ++j) {
    computational_layer& layer = L[static_cast<std::size_t>(j)];
    layer.epsilon_c = eps_of(layer);
    layer.n_gen_c = complex_of(lanes::generalized_root(layer.epsilon_c.real() - s_sqr, layer.epsilon_c.imag() - 0.0));
  }
}

}  // namespace

// Boundary coefficients of the range i1..i2 into ws (k = 1..n, the boundary
// between entries i1+k-1 and i1+k) and phase factors P_j of its layers:
//   rho_k = (Y_(j-1) - Y_j) / (Y_(j-1) + Y_j), rho'_k = -rho_k, tau_k = 1 + rho_k, tau'_k = 1 + rho'_k,
// reflection amplitudes times the reflection factor and transmission
// amplitudes times the transmission factor of the boundary;
//   P_j = exp(2 pi i nu q_j d_j).
void range_coefficients(computational_list& list, int i1, int i2, int pol, double nu, bool use_formula) {
  optics_workspace& ws = list.workspace;
  ws.reserve(list.simple_layer_list.size());
  const auto& L = list.simple_layer_list;
  const bool formula = use_formula && static_cast<bool>(list.scattering_loss_factor);
  complex Y_prev = admittance_of(L[static_cast<std::size_t>(i1)], pol);
  for (int k = 1; k <= i2 - i1; ++k) {
    const int j = i1 + k;
    const computational_layer& above = L[static_cast<std::size_t>(j - 1)];
    const complex Y = admittance_of(L[static_cast<std::size_t>(j)], pol);
    double fr = 1.0, ft = 1.0;
    bool apply = false;
    if (formula) {
      const double depth = (static_cast<double>(list.bottom_position[static_cast<std::size_t>(j)]) -
                            list.bottom_position[static_cast<std::size_t>(i1 + 1)]) * 1e7;
      fr = ft = list.scattering_loss_factor(nu, depth);
      apply = true;
    } else if (above.has_rough_interface) {
      fr = above.rho_correction;
      ft = above.tau_correction;
      apply = true;
    }
    cv<double> c[batch_detail::boundary_slots];
    batch_detail::boundary_into(c, cv_of(Y_prev), cv_of(Y), apply, fr, ft);
    ws.rho[static_cast<std::size_t>(k)] = complex_of(c[batch_detail::b_rho]);
    ws.rho_r[static_cast<std::size_t>(k)] = complex_of(c[batch_detail::b_rho_r]);
    ws.tau[static_cast<std::size_t>(k)] = complex_of(c[batch_detail::b_tau]);
    ws.tau_r[static_cast<std::size_t>(k)] = complex_of(c[batch_detail::b_tau_r]);
    Y_prev = Y;
  }
  const double two_pi_nu = 2.0 * pi * nu;
  for (int j = i1 + 1; j < i2; ++j) {
    const computational_layer& layer = L[static_cast<std::size_t>(j)];
    const double w = two_pi_nu * layer.thickness;
    const complex P = exp_capped({-w * layer.n_gen_c.imag(), w * layer.n_gen_c.real()});
    ws.phase[static_cast<std::size_t>(j)] = P;
    ws.phase2[static_cast<std::size_t>(j)] = cmul(P, P);
  }
}

void compute_generalized_refractive_index_values(computational_list& list, float wavenumber, float angle) {
  const int N = list.size();
  if (N == 0) return;
  generalized_indices(list, 0, N - 1, light_from_last(angle) ? N - 1 : 0, angle, false, wavenumber);
}

void coherent_refl_trans(computational_list& list, int index_1, int index_2, bool reverse, std::uint8_t pol,
                         float wavenumber, complex& refl, complex& trans) {
  if (pol > 1 || index_2 <= index_1) return;
  range_coefficients(list, index_1, index_2, pol, wavenumber, true);
  if (reverse)
    recursion_from_bottom(list.workspace, index_1, index_2, refl, trans);
  else
    recursion_from_top(list.workspace, index_1, index_2, refl, trans);
}

double q_correction_transmittance_2(const computational_list& list, int index_1, int index_2, std::uint8_t pol,
                                    float angle) {
  const bool from_2 = light_from_last(angle);
  const int front = from_2 ? index_2 : index_1;
  const auto& L = list.simple_layer_list;
  const computational_layer& f = L[static_cast<std::size_t>(front)];
  const computational_layer& b = L[static_cast<std::size_t>(from_2 ? index_1 : index_2)];
  if (front != 0 && front != list.size() - 1)
    return inner_exit_power_factor(pol, f.epsilon_c, f.n_gen_c, b.epsilon_c, b.n_gen_c);
  const double alpha = static_cast<double>(angle) * pi / 180.0;
  const double C = from_2 ? std::cos(alpha) : -std::cos(alpha);
  const double n_f = imag_sqrt(f.epsilon_c).real();
  return exit_power_factor(pol, n_f, C, b.epsilon_c, b.n_gen_c);
}

void compute_refl_trans(computational_list& list, an_interface& part, std::uint8_t polarization, float wavenumber,
                        float angle) {
  const int top = part.layer_index_top, bottom = part.layer_index_bottom;
  auto& L = list.simple_layer_list;
  if (part.is_measured) {
    const computational_layer& m = L[static_cast<std::size_t>(top + 1)];
    const bool straight = m.type_id == inverted_measured_coating_type ? m.flipped : !m.flipped;
    if (straight) {
      part.intensity_refl_top = m.interpol_reflectance_bottom;
      part.intensity_refl_bottom = m.interpol_reflectance_top;
    } else {
      part.intensity_refl_top = m.interpol_reflectance_top;
      part.intensity_refl_bottom = m.interpol_reflectance_bottom;
    }
    const double c_bottom = q_correction_transmittance_2(list, top, bottom, polarization, angle);
    const double c_top = q_correction_transmittance_2(list, bottom, top, polarization, angle);
    part.intensity_trans_bottom = c_bottom > 0.0 ? m.interpol_transmittance / c_bottom : 0.0;
    part.intensity_trans_top = c_top > 0.0 ? m.interpol_transmittance / c_top : 0.0;
    return;
  }
  if (part.contains_var_thick_layer) {
    compute_thickness_averaged_part(list, part, polarization, wavenumber);
    return;
  }
  bool anisotropic = false;
  for (int j = top + 1; j < bottom; ++j)
    if (L[static_cast<std::size_t>(j)].is_anisotropic()) anisotropic = true;
  if (anisotropic) {
    // The 4x4 kernel returns transmittances; they are brought to the scale of
    // squared amplitudes so that the stack's final correction restores them.
    const float folded = light_from_last(angle) ? angle : 180.0f - angle;
    double r = 0, t = 0;
    anisotropic3_calculation(list, top, bottom, wavenumber, folded, polarization, r, t, false);
    const double c_bottom = q_correction_transmittance_2(list, top, bottom, polarization, folded);
    part.intensity_refl_bottom = r;
    part.intensity_trans_bottom = c_bottom > 0.0 ? t / c_bottom : 0.0;
    anisotropic3_calculation(list, top, bottom, wavenumber, folded, polarization, r, t, true);
    const double c_top = q_correction_transmittance_2(list, top, bottom, polarization, 180.0f - folded);
    part.intensity_refl_top = r;
    part.intensity_trans_top = c_top > 0.0 ? t / c_top : 0.0;
    return;
  }
  if (polarization > 1) return;
  range_coefficients(list, top, bottom, polarization, wavenumber, true);
  recursion_from_bottom(list.workspace, top, bottom, part.ampl_refl_bottom, part.ampl_trans_bottom);
  recursion_from_top(list.workspace, top, bottom, part.ampl_refl_top, part.ampl_trans_top);
  intensities_of_amplitudes(part);
}

void compute_numbers(const computational_list& list, a_space& space, float wavenumber) {
  const computational_layer& L = list.simple_layer_list[static_cast<std::size_t>(space.layer_index)];
  const double t = std::exp(-4.0 * pi * wavenumber * L.n_gen_c.imag() * L.thickness);
  if (L.type_id == screen_print_type) {
    const double f = L.area_fraction;
    space.internal_transmittance = f * t + 1.0 - f;
  } else {
    space.internal_transmittance = t;
  }
}

// Intensity left after light crosses `distance` (cm, along the normal) of the
// layer: exp(-4 pi nu Im q z), nu in 1/cm, q the layer's generalised index of
// the current geometry (screen print: f exp(...) + 1 - f). Im q ~ k / cos phi
// already holds the slanted path at the angle phi inside the layer, so the
// angle adds nothing here.
float intensity_decay(const computational_list& list, const a_space& space, float wavenumber, float distance) {
  const computational_layer& L = list.simple_layer_list[static_cast<std::size_t>(space.layer_index)];
  const double t = std::exp(-4.0 * pi * wavenumber * L.n_gen_c.imag() * distance);
  if (L.type_id == screen_print_type) {
    const double f = L.area_fraction;
    return static_cast<float>(f * t + 1.0 - f);
  }
  return static_cast<float>(t);
}

bool thin_film_parts_only(const computational_list& list) {
  if (list.scattering_loss_factor) return false;
  const auto& L = list.simple_layer_list;
  for (const an_interface& part : list.interface_list) {
    if (part.is_measured || part.contains_var_thick_layer) return false;
    for (int j = part.layer_index_top + 1; j < part.layer_index_bottom; ++j)
      if (L[static_cast<std::size_t>(j)].is_anisotropic()) return false;
  }
  return true;
}

namespace {

using lanes::v2;
using lanes::zv;

// Everything the thin-film path reads of one entry, without padding.
struct stack_key_record {
  float re_epsilon, im_epsilon, rho_correction, tau_correction, area_fraction;
  std::int32_t type_id;
  double thickness;
  std::uint32_t has_rough_interface, unused;
};
static_assert(sizeof(stack_key_record) == 40);

// Writes the key of a call, or compares it with a stored one, through `key`.
bool stack_key(const computational_list& list, float wavenumber, float angle, memo_key_cursor key) {
  const std::size_t N = list.simple_layer_list.size(), parts = list.interface_list.size(),
                    spaces = list.space_list.size();
  if (!key.put(wavenumber) || !key.put(angle) || !key.put(static_cast<std::int64_t>(N)) ||
      !key.put(static_cast<std::int64_t>(parts)) || !key.put(static_cast<std::int64_t>(spaces)))
    return false;
  for (const computational_layer& L : list.simple_layer_list) {
    stack_key_record r;
    r.re_epsilon = L.re_epsilon;
    r.im_epsilon = L.im_epsilon;
    r.rho_correction = L.rho_correction;
    r.tau_correction = L.tau_correction;
    r.area_fraction = L.area_fraction;
    r.type_id = L.type_id;
    r.thickness = L.thickness;
    r.has_rough_interface = L.has_rough_interface;
    r.unused = 0;
    if (!key.put(r)) return false;
  }
  for (const an_interface& part : list.interface_list)
    if (!key.put(static_cast<std::int32_t>(part.layer_index_top)) ||
        !key.put(static_cast<std::int32_t>(part.layer_index_bottom)))
      return false;
  for (const a_space& space : list.space_list)
    if (!key.put(static_cast<std::int32_t>(space.layer_index))) return false;
  return key.equal();
}

std::size_t stack_key_size(const computational_list& list) {
  return 2 * sizeof(float) + 3 * sizeof(std::int64_t) + list.simple_layer_list.size() * sizeof(stack_key_record) +
         (2 * list.interface_list.size() + list.space_list.size()) * sizeof(std::int32_t);
}

// Layout of the memo values: per entry eps and q (4 doubles), per part the
// amplitudes refl_top, trans_top, refl_bottom, trans_bottom as s and p pairs
// (16 doubles), per incoherent layer the internal transmittance.
constexpr std::size_t entry_values = 4, part_values = 16;

// Admittances of an entry for s and p (admittance_of) in the two lanes.
inline cv<v2> admittance_pair(const computational_layer& L) {
  const complex Ys = admittance_of(L, 0), Yp = admittance_of(L, 1);
  return {v2{Ys.real(), Yp.real()}, v2{Ys.imag(), Yp.imag()}};
}

// Amplitudes of the part i1..i2 for s and p, by the recursions of
// recursion_from_top and recursion_from_bottom run side by side; the boundary
// coefficients and phase factors are those of range_coefficients.
void thin_film_part_pair(computational_list& list, int i1, int i2, double nu, double* out) {
  const auto& L = list.simple_layer_list;
  const int n = i2 - i1;
  // per boundary k: rho, rho', tau, tau', tau tau' (10 pairs of doubles, as 5 complex pairs);
  // per layer: P and P^2 (4 doubles)
  std::vector<double>& scratch = list.workspace.pair_scratch;
  const std::size_t need = static_cast<std::size_t>(n + 1) * (5 * 4 + 4);
  if (scratch.size() < need) scratch.resize(need);
  auto* coeff = reinterpret_cast<cv<v2>*>(scratch.data());
  zd* phase = reinterpret_cast<zd*>(scratch.data() + static_cast<std::size_t>(n + 1) * 20);
  cv<v2> Y_prev = admittance_pair(L[static_cast<std::size_t>(i1)]);
  for (int k = 1; k <= n; ++k) {
    const int j = i1 + k;
    const computational_layer& above = L[static_cast<std::size_t>(j - 1)];
    const cv<v2> Y = admittance_pair(L[static_cast<std::size_t>(j)]);
    batch_detail::boundary_into<v2>(coeff + 5 * k, Y_prev, Y, above.has_rough_interface,
                                    lanes::splat(above.rho_correction), lanes::splat(above.tau_correction));
    Y_prev = Y;
  }
  const double two_pi_nu = 2.0 * pi * nu;
  for (int j = i1 + 1; j < i2; ++j) {
    // P = exp(2 pi i nu q d) = exp(-a) (cos b + i sin b), a = w Im q, b = w Re q;
    // magnitude 1e300 for a < -690 (exp_capped); 0 below the smallest normal number
    const computational_layer& layer = L[static_cast<std::size_t>(j)];
    const double w = two_pi_nu * layer.thickness;
    const double a = w * layer.n_gen_c.imag(), b = w * layer.n_gen_c.real();
    const zd P = lanes::stack_phase(a, b);
    zd* slot = phase + 2 * (j - i1);
    slot[0] = P;
    slot[1] = P * P;
  }
  // the phase factors of layer j, the same for both polarisations
  auto both = [](zd z) { return cv<v2>{lanes::splat(z.re), lanes::splat(z.im)}; };
  // light from i1 (top) and from i2 (bottom), one step of each per pass
  cv<v2> Rt = coeff[5 * n + 0], Tt = coeff[5 * n + 2];
  cv<v2> Rb = coeff[5 * 1 + 1], Tb = coeff[5 * 1 + 3];
  for (int m = 0; m < n - 1; ++m) {
    {
      const int j = i2 - 1 - m, k = n - 1 - m;
      const cv<v2>* c = coeff + 5 * k;
      const zd* ph = phase + 2 * (j - i1);
      batch_detail::recursion_step(Rt, Tt, c[1], c[0], c[2], c[4], both(ph[0]), both(ph[1]));
    }
    {
      const int j = i1 + 1 + m, k = m + 2;
      const cv<v2>* c = coeff + 5 * k;
      const zd* ph = phase + 2 * (j - i1);
      batch_detail::recursion_step(Rb, Tb, c[0], c[1], c[3], c[4], both(ph[0]), both(ph[1]));
    }
  }
  const cv<v2> amplitudes[4] = {Rt, Tt, Rb, Tb};
  for (int v = 0; v < 4; ++v) {
    for (int k = 0; k < 2; ++k) {
      out[4 * v + 2 * k] = amplitudes[v].re[k];
      out[4 * v + 2 * k + 1] = amplitudes[v].im[k];
    }
  }
}

// Fills the memo of a thin-film list for a wavenumber and angle (both polarisations).
void compute_thin_film_memo(computational_list& list, float wavenumber, float incidence_angle) {
  const int N = list.size();
  compute_generalized_refractive_index_values(list, wavenumber, incidence_angle);
  auto& memo = list.workspace.thin_film_memo;
  const std::size_t parts = list.interface_list.size(), spaces = list.space_list.size();
  memo.values.resize(static_cast<std::size_t>(N) * entry_values + parts * part_values + spaces);
  double* v = memo.values.data();
  for (const computational_layer& L : list.simple_layer_list) {
    v[0] = L.epsilon_c.real();
    v[1] = L.epsilon_c.imag();
    v[2] = L.n_gen_c.real();
    v[3] = L.n_gen_c.imag();
    v += entry_values;
  }
  for (const an_interface& part : list.interface_list) {
    thin_film_part_pair(list, part.layer_index_top, part.layer_index_bottom, wavenumber, v);
    v += part_values;
  }
  for (a_space& space : list.space_list) {
    compute_numbers(list, space, wavenumber);
    *v++ = space.internal_transmittance;
  }
}

// Writes the remembered values of one polarisation into the list, as the
// general path leaves them.
void apply_thin_film_memo(computational_list& list, int pol) {
  const double* v = list.workspace.thin_film_memo.values.data();
  for (computational_layer& L : list.simple_layer_list) {
    L.epsilon_c = {v[0], v[1]};
    L.n_gen_c = {v[2], v[3]};
    v += entry_values;
  }
  for (an_interface& part : list.interface_list) {
    auto amplitude = [&](int which) { return complex{v[4 * which + 2 * pol], v[4 * which + 2 * pol + 1]}; };
    part.ampl_refl_top = amplitude(0);
    part.ampl_trans_top = amplitude(1);
    part.ampl_refl_bottom = amplitude(2);
    part.ampl_trans_bottom = amplitude(3);
    intensities_of_amplitudes(part);
    v += part_values;
  }
  for (a_space& space : list.space_list) space.internal_transmittance = *v++;
}

// The intensity recursion over parts a..b of the list and the incoherent
// layers between them (from_bottom: light from the last entry). It starts at
// the part farthest from the light with R and T as that part's for light from
// the light's side, and takes the layers one by one towards the light: with t
// the layer's internal transmittance and p the part next on the light's side,
//   D = 1 - t^2 R r_p,  T := T t t_p / D,  R := t^2 t_p,top t_p,bottom R / D + r'_p,
// r_p being p's reflectance for light from the layer, t_p and r'_p its
// transmittance and reflectance for light from the light's side; each step rounded to
// Singles. record_totals: each layer keeps the R of the stretch behind it
// (r_total_bottom or r_total_top).
template <bool record_totals>
[[gnu::always_inline]] inline void intensity_recursion(computational_list& list, int a, int b, bool from_bottom,
                                                       float& R, float& T) {
  auto& parts = list.interface_list;
  auto& spaces = list.space_list;
  auto step = [&R, &T](double t, double refl_back, double trans_on, const an_interface& p, double refl_front) {
    const double D = 1.0 - t * t * R * refl_back;
    const double T_new = T * t * trans_on / D;
    const double R_new = t * t * p.intensity_trans_top * p.intensity_trans_bottom * R / D + refl_front;
    T = static_cast<float>(T_new);
    R = static_cast<float>(R_new);
  };
  if (from_bottom) {
    R = static_cast<float>(parts[static_cast<std::size_t>(a)].intensity_refl_bottom);
    T = static_cast<float>(parts[static_cast<std::size_t>(a)].intensity_trans_bottom);
    for (int m = a + 1; m <= b; ++m) {
      a_space& s = spaces[static_cast<std::size_t>(m - 1)];
      const an_interface& p = parts[static_cast<std::size_t>(m)];
      const double t = s.internal_transmittance;
      if constexpr (record_totals) s.r_total_bottom = R;
      step(t, p.intensity_refl_top, p.intensity_trans_bottom, p, p.intensity_refl_bottom);
    }
  } else {
    R = static_cast<float>(parts[static_cast<std::size_t>(b)].intensity_refl_top);
    T = static_cast<float>(parts[static_cast<std::size_t>(b)].intensity_trans_top);
    for (int m = b - 1; m >= a; --m) {
      a_space& s = spaces[static_cast<std::size_t>(m)];
      const an_interface& p = parts[static_cast<std::size_t>(m)];
      const double t = s.internal_transmittance;
      if constexpr (record_totals) s.r_total_top = R;
      step(t, p.intensity_refl_bottom, p.intensity_trans_top, p, p.intensity_refl_top);
    }
  }
}

}  // namespace

int compute_r_t(computational_list& list, float wavenumber, float incidence_angle, std::uint8_t polarization,
                float& refl, float& trans) {
  const int N = list.size();
  if (N < 2 || list.interface_list.empty()) return 0;
  if (list.number_of_channels() == 2) return compute_r_t_two_channels(list, wavenumber, incidence_angle,
                                                                      polarization, refl, trans);
  if (polarization > 1) return 0;
  if (thin_film_parts_only(list)) {
    // s and p are computed together; the other polarisation of the same point
    // is then taken from the memo when every input is still the same
    auto& memo = list.workspace.thin_film_memo;
    const std::size_t key_size = stack_key_size(list);
    const bool hit =
        memo.valid && stack_key(list, wavenumber, incidence_angle, memo_key_cursor::comparer(memo.key, key_size));
    if (!hit) {
      memo.valid = false;
      compute_thin_film_memo(list, wavenumber, incidence_angle);
      stack_key(list, wavenumber, incidence_angle, memo_key_cursor::writer(memo.key, key_size));
      memo.valid = true;
    }
    apply_thin_film_memo(list, polarization);
  } else {
    compute_generalized_refractive_index_values(list, wavenumber, incidence_angle);
    for (an_interface& part : list.interface_list)
      compute_refl_trans(list, part, polarization, wavenumber, incidence_angle);
    for (a_space& space : list.space_list) compute_numbers(list, space, wavenumber);
  }

  float R, T;
  intensity_recursion<true>(list, 0, static_cast<int>(list.space_list.size()), light_from_last(incidence_angle), R,
                            T);
  trans = static_cast<float>(T * q_correction_transmittance_2(list, 0, N - 1, polarization, incidence_angle));
  refl = R;
  return 0;
}

int compute_partial_r_t(computational_list& list, int interface_top, int interface_bottom, float wavenumber,
                        float incidence_angle, std::uint8_t polarization, float& refl, float& trans) {
  const int N = list.size();
  const int last_part = static_cast<int>(list.interface_list.size()) - 1;
  if (polarization > 1 || interface_top < 0 || interface_bottom > last_part || interface_top > interface_bottom)
    return 0;
  const int a = interface_top, b = interface_bottom;
  const int top = a == 0 ? 0 : list.space_list[static_cast<std::size_t>(a - 1)].layer_index;
  const int bottom = b == last_part ? N - 1 : list.space_list[static_cast<std::size_t>(b)].layer_index;
  const bool from_bottom = light_from_last(incidence_angle);
  generalized_indices(list, top, bottom, from_bottom ? bottom : top, incidence_angle, true, wavenumber);
  for (int m = a; m <= b; ++m)
    compute_refl_trans(list, list.interface_list[static_cast<std::size_t>(m)], polarization, wavenumber,
                       incidence_angle);
  for (int m = a; m < b; ++m) compute_numbers(list, list.space_list[static_cast<std::size_t>(m)], wavenumber);
  // the same intensity recursion as compute_r_t over the stretch
  float R, T;
  intensity_recursion<false>(list, a, b, from_bottom, R, T);
  trans = static_cast<float>(T * q_correction_transmittance_2(list, top, bottom, polarization, incidence_angle));
  refl = R;
  return 0;
}

// Thickness average over the variable layer V of a part (light from the
// bottom medium first, then from the top medium), with
// a2 = exp(-4 pi nu d Im q_V), e = exp(4 pi i nu Re q_V d) and the Fourier
// coefficients ft(n) of the thickness distribution up to the fourth order.
void compute_thickness_averaged_part(computational_list& list, an_interface& part, std::uint8_t polarization,
                                     float wavenumber) {
  if (polarization > 1) return;
  const int top = part.layer_index_top, bottom = part.layer_index_bottom, V = part.var_thick_layer_index;
  complex rho_f, tau_f, rho_fr, tau_fr, rho_b, tau_b, rho_br, tau_br;
  coherent_refl_trans(list, V, bottom, true, polarization, wavenumber, rho_f, tau_f);
  coherent_refl_trans(list, V, bottom, false, polarization, wavenumber, rho_fr, tau_fr);
  coherent_refl_trans(list, top, V, true, polarization, wavenumber, rho_b, tau_b);
  coherent_refl_trans(list, top, V, false, polarization, wavenumber, rho_br, tau_br);

  const computational_layer& Vl = list.simple_layer_list[static_cast<std::size_t>(V)];
  const double nu = wavenumber, d = Vl.thickness, delta = Vl.thickness_variation;
  const complex qV = Vl.n_gen_c;
  const double a2 = std::exp(-4.0 * pi * nu * d * qV.imag());
  const double a4 = a2 * a2;
  const double arg = 4.0 * pi * nu * qV.real() * d;
  const complex e{std::cos(arg), std::sin(arg)};
  double ft[5] = {1, 0, 0, 0, 0};
  for (int n = 1; n <= 4; ++n) {
    if (Vl.profile == 1) {
      ft[n] = si(static_cast<float>(2.0 * n * pi * nu * qV.real() * delta));
    } else if (Vl.profile == 2) {
      const double x = n * pi * nu * qV.real() * delta;
      ft[n] = std::exp(-x * x);
    }
  }
  auto series = [&](complex dd, complex& S, complex& St) {
    complex e_pow{1, 0}, d_pow{1, 0}, term{1, 0};
    S = St = {0, 0};
    for (int n = 1; n <= 4; ++n) {
      e_pow = cmul(e_pow, e);
      S += scale(cmul(e_pow, d_pow), ft[n]);
      d_pow = cmul(d_pow, dd);
      term = scale(cmul(term, cmul(dd, e)), ft[n]);
      St += term;
    }
  };
  const double N = 1.0 - norm2(rho_fr) * norm2(rho_b) * a4;
  // Light from one side: r1, t1 the amplitudes of the sub-stack between that
  // side and V for light from the side, t1r and r1r the same sub-stack's for
  // light from V, r2 and t2 the other sub-stack's for light from V.
  auto side = [&](complex r1, complex t1, complex t1r, complex r2, complex t2, complex r1r, double& refl,
                  double& trans) {
    const double b = norm2(t1) * norm2(t1r) * norm2(r2) * a4 / N;
    const double Tb = norm2(t1) * norm2(t2) * a2 / N;
    const complex c = scale(cmul(r2, cmul(conj_of(r1), cmul(t1, t1r)) + scale(r1r, b)), a2);
    const complex dd = scale(cmul(r1r, r2), a2);
    complex S, St;
    series(dd, S, St);
    refl = norm2(r1) + b + 2.0 * cmul(c, S).real();
    trans = Tb * (1.0 + 2.0 * St.real());
  };
  // light from the bottom medium, then from the top medium
  side(rho_f, tau_f, tau_fr, rho_b, tau_b, rho_fr, part.intensity_refl_bottom, part.intensity_trans_bottom);
  side(rho_br, tau_br, tau_b, rho_fr, tau_fr, rho_b, part.intensity_refl_top, part.intensity_trans_top);
}

}  // namespace layers
