#include "layers/wave_amplitudes.h"

#include <cstdio>
#include <string>

#include "core/message_board.h"
#include "layers/optics_math.h"
#include "layers/stack_kernel.h"

namespace layers {

void compute_wave_amplitudes(computational_list& list, int index_1, int index_2, float angle, std::uint8_t pol,
                             float wavenumber) {
  if (pol > 1 || index_2 <= index_1) return;
  const int i1 = index_1, i2 = index_2;
  range_coefficients(list, i1, i2, pol, wavenumber, false);
  const optics_workspace& ws = list.workspace;
  wave_arrays& w = list.waves;
  auto at = [](std::vector<complex>& v, int i) -> complex& { return v[static_cast<std::size_t>(i)]; };
  auto k_of = [](int k) { return static_cast<std::size_t>(k); };
  if (angle < 90.0f) {
    // light from i2: r_k = rho_r[k], r'_k = rho[k], t_k = tau_r[k], t'_k = tau[k]
    complex R = ws.rho_r[1], T = ws.tau_r[1];
    at(w.refl_total_bottom, i1 + 1) = R;
    for (int j = i1 + 1; j < i2; ++j) {
      const std::size_t k = k_of(j - i1 + 1);
      const complex P = ws.phase[static_cast<std::size_t>(j)], P2 = ws.phase2[static_cast<std::size_t>(j)];
      const complex D = complex{1.0, 0.0} - cmul(ws.rho[k], cmul(R, P2));
      at(w.nenner, j) = D;
      at(w.phase_mem, j) = P;
      R = ws.rho_r[k] + cd_div(cmul(cmul(ws.tau_r[k], ws.tau[k]), cmul(R, P2)), D);
      at(w.refl_total_bottom, j + 1) = R;
      T = cd_div(cmul(cmul(ws.tau_r[k], P), T), D);
    }
    complex A{1, 0};
    at(w.wave_inc, i2) = {1, 0};
    at(w.wave_ainc, i2) = at(w.refl_total_bottom, i2);
    for (int j = i2 - 1; j > i1; --j) {
      const std::size_t k = k_of(j - i1 + 1);
      at(w.wave_inc, j) = cmul(cd_div(cmul(A, ws.tau_r[k]), at(w.nenner, j)), at(w.phase_mem, j));
      at(w.wave_ainc, j) = cmul(at(w.wave_inc, j), at(w.refl_total_bottom, j));
      A = at(w.wave_inc, j);
    }
    at(w.wave_inc, i1) = cmul(T, at(w.wave_inc, i2));
    at(w.wave_ainc, i1) = {0, 0};
  } else {
    // light from i1: r_k = rho[k], r'_k = rho_r[k], t_k = tau[k], t'_k = tau_r[k]
    const int n = i2 - i1;
    complex R = ws.rho[k_of(n)], T = ws.tau[k_of(n)];
    at(w.refl_total_top, i2 - 1) = R;
    for (int j = i2 - 1; j > i1; --j) {
      const std::size_t k = k_of(j - i1);
      const complex P = ws.phase[static_cast<std::size_t>(j)], P2 = ws.phase2[static_cast<std::size_t>(j)];
      const complex D = complex{1.0, 0.0} - cmul(ws.rho_r[k], cmul(R, P2));
      at(w.nenner, j) = D;
      at(w.phase_mem, j) = P;
      R = ws.rho[k] + cd_div(cmul(cmul(ws.tau[k], ws.tau_r[k]), cmul(R, P2)), D);
      at(w.refl_total_top, j - 1) = R;
      T = cd_div(cmul(cmul(ws.tau[k], P), T), D);
    }
    complex A{1, 0};
    at(w.wave_inc, i1) = {1, 0};
    at(w.wave_ainc, i1) = at(w.refl_total_top, i1);
    for (int j = i1 + 1; j < i2; ++j) {
      const std::size_t k = k_of(j - i1);
      at(w.wave_inc, j) = cmul(cd_div(cmul(A, ws.tau[k]), at(w.nenner, j)), at(w.phase_mem, j));
      at(w.wave_ainc, j) = cmul(at(w.wave_inc, j), at(w.refl_total_top, j));
      A = at(w.wave_inc, j);
    }
    at(w.wave_inc, i2) = cmul(T, at(w.wave_inc, i1));
    at(w.wave_ainc, i2) = {0, 0};
  }
}

namespace {
// True when the part's amplitudes come from the amplitude recursion (no
// measured, variable-thickness or anisotropic layer in it).
bool part_has_amplitudes(const computational_list& list, const an_interface& part) {
  if (part.is_measured || part.contains_var_thick_layer) return false;
  for (int j = part.layer_index_top + 1; j < part.layer_index_bottom; ++j)
    if (list.simple_layer_list[static_cast<std::size_t>(j)].is_anisotropic()) return false;
  return true;
}

void compute_parts(computational_list& list, std::uint8_t pol, float wavenumber, float angle) {
  for (const an_interface& part : list.interface_list) {
    if (part.is_measured) {
      show_error_message("Wave amplitudes cannot be computed for measured coating properties");
      continue;
    }
    if (!part_has_amplitudes(list, part)) {
      show_error_message("Wave amplitudes cannot be computed for stacks with variable thickness layers");
      continue;
    }
    compute_wave_amplitudes(list, part.layer_index_top, part.layer_index_bottom, angle, pol, wavenumber);
  }
}

// Power absorbed by the standing wave that a wave of power P, arriving at a
// face from inside an incoherent layer of admittance Y (q for s, eps / q for
// p), forms with its reflection r (tangential field): the normal power flow
// next to the face is Re Y (|A|^2 - |r A|^2) + 2 Im Y Im r |A|^2, P = Re Y |A|^2, so
// beyond what the two travelling waves carry the face passes on
// 2 (Im Y / Re Y) Im r P, which the layer does not absorb:
//   face absorption = -2 (Im Y / Re Y) Im r P.
// Parts without amplitudes (measured, variable-thickness, anisotropic) give 0.
double standing_wave_absorption(const computational_list& list, const a_space& space, const an_interface& part,
                                bool arriving_at_top, std::uint8_t pol, double P) {
  if (!part_has_amplitudes(list, part) || !(P > 0.0)) return 0.0;
  const computational_layer& L = list.simple_layer_list[static_cast<std::size_t>(space.layer_index)];
  const complex Y = pol == 0 ? L.n_gen_c : cd_div(L.epsilon_c, L.n_gen_c);
  if (!(Y.real() > 1e-10)) return 0.0;
  const complex r = arriving_at_top ? part.ampl_refl_top : part.ampl_refl_bottom;
  return -2.0 * Y.imag() / Y.real() * r.imag() * P;
}
}  // namespace

void compute_waves(computational_list& list, std::uint8_t pol, float wavenumber, float angle) {
  const std::size_t N = list.simple_layer_list.size();
  wave_arrays& w = list.waves;
  for (auto* v : {&w.wave_inc, &w.wave_ainc, &w.wave_inc_reverse, &w.wave_ainc_reverse, &w.refl_total_bottom,
                  &w.refl_total_top, &w.nenner, &w.phase_mem})
    v->resize(N);
  compute_parts(list, pol, wavenumber, 180.0f - angle);
  w.wave_inc_reverse = w.wave_inc;
  w.wave_ainc_reverse = w.wave_ainc;
  compute_parts(list, pol, wavenumber, angle);
}

void compute_intensity_flow(computational_list& list, float angle, std::uint8_t pol) {
  const int K = static_cast<int>(list.space_list.size());
  if (K == 0) return;
  const int N = list.size();
  double I = 1.0;
  if (angle < 90.0f) {
    for (int i = K - 1; i >= 0; --i) {
      a_space& s = list.space_list[static_cast<std::size_t>(i)];
      const an_interface& p = list.interface_list[static_cast<std::size_t>(i + 1)];
      const double t = s.internal_transmittance;
      s.s_inc = I * p.intensity_trans_bottom / (1.0 - t * t * p.intensity_refl_top * s.r_total_bottom);
      s.s_ainc = s.s_inc * t * s.r_total_bottom;
      I = s.s_inc * t;
      const double c = q_correction_transmittance_2(list, s.layer_index, N - 1, pol, angle);
      s.s_inc_q_correction = s.s_inc * c;
      s.s_ainc_q_correction = s.s_ainc * c;
      // the forward wave meets part i (the top face) from its bottom, the
      // returning one part i + 1 (the bottom face) from its top
      s.face_absorption_top = standing_wave_absorption(list, s, list.interface_list[static_cast<std::size_t>(i)],
                                                       false, pol, s.s_inc_q_correction * t);
      s.face_absorption_bottom = standing_wave_absorption(list, s, p, true, pol, s.s_ainc_q_correction * t);
    }
  } else {
    for (int i = 0; i < K; ++i) {
      a_space& s = list.space_list[static_cast<std::size_t>(i)];
      const an_interface& p = list.interface_list[static_cast<std::size_t>(i)];
      const double t = s.internal_transmittance;
      s.s_inc = I * p.intensity_trans_top / (1.0 - t * t * p.intensity_refl_bottom * s.r_total_top);
      s.s_ainc = s.s_inc * t * s.r_total_top;
      const double c = q_correction_transmittance_2(list, 0, s.layer_index, pol, angle);
      s.s_inc_q_correction = s.s_inc * c;
      s.s_ainc_q_correction = s.s_ainc * c;
      // the forward wave meets part i + 1 (the bottom face) from its top, the
      // returning one part i (the top face) from its bottom
      s.face_absorption_bottom = standing_wave_absorption(
          list, s, list.interface_list[static_cast<std::size_t>(i + 1)], true, pol, s.s_inc_q_correction * t);
      s.face_absorption_top = standing_wave_absorption(list, s, p, false, pol, s.s_ainc_q_correction * t);
      I = s.s_inc * t;
    }
  }
}

float absorption(const a_space& space) {
  return static_cast<float>((space.s_inc_q_correction + space.s_ainc_q_correction) *
                                (1.0 - space.internal_transmittance) +
                            (space.face_absorption_top + space.face_absorption_bottom));
}

namespace {
std::string fixed(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%10.6f", v);
  return buffer;
}
}  // namespace

void intensity_info(const computational_list& list) {
  message_board_message("");
  message_board_message("Intensity coefficients");
  for (std::size_t i = 0; i < list.space_list.size(); ++i) {
    const a_space& s = list.space_list[i];
    message_board_message("Space " + std::to_string(i));
    message_board_message("   r_total_bottom: " + fixed(s.r_total_bottom));
    message_board_message("      inc_q_corr: " + fixed(s.s_inc_q_correction));
    message_board_message("      ainc_q_corr: " + fixed(s.s_ainc_q_correction));
    message_board_message(" ");
    message_board_message("      internal transmittance: : " + fixed(s.internal_transmittance));
    message_board_message("      absorption: " + fixed(absorption(s)));
  }
  message_board_message("Wave amplitudes");
  const wave_arrays& w = list.waves;
  auto value = [](const std::vector<complex>& v, std::size_t j) { return j < v.size() ? v[j] : complex{0, 0}; };
  for (std::size_t j = 0; j < list.simple_layer_list.size(); ++j) {
    const std::string n = std::to_string(j);
    message_board_message(n + "   wave amp          " + fixed(value(w.wave_inc, j).real()) + "   " +
                          fixed(value(w.wave_ainc, j).real()));
    message_board_message(n + "   refl_tot_bottom   " + fixed(value(w.refl_total_bottom, j).real()) + "   " +
                          fixed(value(w.refl_total_bottom, j).imag()));
    message_board_message(n + "   refl_tot_top      " + fixed(value(w.refl_total_top, j).real()) + "   " +
                          fixed(value(w.refl_total_top, j).imag()));
  }
}

}  // namespace layers
