/*
 * Computes reflectance and transmittance of a layer stack by multiplying 2x2 matrices, one chain
 * for p and one for s. The two wrappers at the end only gather layer pointers, entrance medium
 * first, and pass them to anisotropic_calculation. That function fixes one in-plane wave number
 * from the entrance medium, prepares the matrices of each medium once and then runs the chain.
 * Thickness enters only through the propagation factors, so the averaging over an incoherent layer
 * repeats the chain without preparing the media again.
 */
#include "layers/anisotropic_kernel.h"

#include <Eigen/Dense>

#include <cmath>
#include <numbers>

#include "layers/optics_math.h"

namespace layers {

namespace {

constexpr double pi = std::numbers::pi;
using block = Eigen::Matrix2cd;

struct vec3 {
  complex x, y, z;
};

inline double length_complex(const vec3& v) { return std::sqrt(norm2(v.x) + norm2(v.y) + norm2(v.z)); }
inline void norm_complex(vec3& v) {
  const double l = length_complex(v);
  // A shorter vector keeps its length, which avoids a division by zero; set_up_medium replaces
  // vanishing p vectors by a fixed direction before it calls this.
  if (l > 1e-10) {
    const double f = 1.0 / l;
    v = {scale(v.x, f), scale(v.y, f), scale(v.z, f)};
  }
}
inline vec3 complex_cross_product(const vec3& a, const vec3& b) {
  return {cmul(a.y, b.z) - cmul(a.z, b.y), cmul(a.z, b.x) - cmul(a.x, b.z), cmul(a.x, b.y) - cmul(a.y, b.x)};
}

// Per medium: the p and s blocks of D and Dinv, the wave-vector z components
// of the four modes, and the normal power flow of the forward p and s modes.
struct medium_state {
  block Dp, Ds, Dinvp, Dinvs;
  complex k_z[4];
  double flow_p = 0, flow_s = 0;
};

struct call_state {
  // Held and squared in single precision; set_up_medium widens the values to double only
  // afterwards.
  float k0, k02, kx, kx2;
};

void set_up_medium(const computational_layer& L, const call_state& cs, medium_state& m) {
  // get_dielectric_values
  const complex eps_x = L.epsilon(), eps_y = eps_x;
  // With eps_z = eps_x an isotropic layer gets Jx = Jy = Jz, so its p and s modes share one k_z.
  const complex eps_z = L.is_anisotropic() ? complex{L.re_epsilon2, L.im_epsilon2} : eps_x;
  const double k02 = cs.k02, kx2 = cs.kx2, kx = cs.kx;
  const complex Jx = scale(eps_x, k02) - kx2, Jy = scale(eps_y, k02) - kx2, Jz = scale(eps_z, k02) - kx2;
  // calc_k_z
  if (L.is_anisotropic()) {
    // For p, k_z^2 = (eps_x/eps_z)(eps_z k0^2 - kx^2). With eps_x = 4, eps_z = 2, k0^2 = 1 and
    // kx^2 = 0.5 this is 2 * 1.5 = 3, while the s mode gets 4 - 0.5 = 3.5.
    m.k_z[0] = original_sqrt(cmul(c__div(eps_x, eps_z), Jz));
    m.k_z[2] = original_sqrt(Jy);
  } else {
    m.k_z[0] = m.k_z[2] = original_sqrt(Jx);
  }
  // Backward modes differ only in the sign of k_z: indices 0 and 2 are forward, 1 and 3 backward.
  m.k_z[1] = -m.k_z[0];
  m.k_z[3] = -m.k_z[2];
  // calc_p_vectors, calc_q_vectors
  vec3 p[4], q[4];
  for (int i = 0; i < 4; ++i) {
    if (i < 2) {
      // This direction keeps k perpendicular to eps E: eps_x kx Jz - eps_z kx k_z^2 vanishes for
      // the k_z^2 chosen above.
      p[i] = {Jz, {0, 0}, -scale(m.k_z[i], kx)};
      if (length_complex(p[i]) < 1e-10) p[i].x = p[i].z = {1, 0};
    } else {
      // The bracket reduces to kx^2 (eps_z - eps_x), so it vanishes for isotropic media and at
      // normal incidence. The two tests below then put the field along y with unit length.
      p[i] = {{0, 0}, scale(cmul(eps_x, Jz) - cmul(eps_z, Jy), k02), {0, 0}};
      if (cs.kx == 0.0f) p[i].y = {1, 0};
      if (length_complex(p[i]) < 1e-10) p[i].y = {1, 0};
    }
    norm_complex(p[i]);
    const vec3 k{{kx, 0}, {0, 0}, m.k_z[i]};
    // k x E is the magnetic field up to a factor common to all media, which cancels in the ratios
    // taken later.
    q[i] = complex_cross_product(k, p[i]);
  }
  // calc_D_matrix: rows E_x, E_y, H_x, H_y; p block rows (E_x, H_y), s block rows (E_y, H_x)
  m.Dp << p[0].x, p[1].x, q[0].y, q[1].y;
  m.Ds << p[2].y, p[3].y, q[2].x, q[3].x;
  // calc_Dinv_matrix by the two block inverses
  const complex det_p = cmul(m.Dp(0, 0), m.Dp(1, 1)) - cmul(m.Dp(1, 0), m.Dp(0, 1));
  const complex det_s = cmul(m.Ds(0, 0), m.Ds(1, 1)) - cmul(m.Ds(0, 1), m.Ds(1, 0));
  m.Dinvp << c__div(m.Dp(1, 1), det_p), c__div(-m.Dp(0, 1), det_p), c__div(-m.Dp(1, 0), det_p),
      c__div(m.Dp(0, 0), det_p);
  m.Dinvs << c__div(m.Ds(1, 1), det_s), c__div(-m.Ds(0, 1), det_s), c__div(-m.Ds(1, 0), det_s),
      c__div(m.Ds(0, 0), det_s);
  // normal power flow Re(E_x conj(H_y) - E_y conj(H_x)) of the forward modes
  m.flow_p = cmul(p[0].x, conj_of(q[0].y)).real();
  // The minus sign makes the forward flow positive for positive Re k_z, because q[2].x = -k_z
  // p[2].y.
  m.flow_s = -cmul(p[2].y, conj_of(q[2].x)).real();
}

// P = diag(exp(-i d k_z[m])), capped at magnitude 1e300.
inline void propagation(const medium_state& m, float thickness, block& Pp, block& Ps) {
  const double d = thickness;
  complex e[4];
  // -i d k_z has the real part d Im k_z. As the chain leads from the exit back to the entrance, a
  // positive Im k_z makes the forward factor grow with thickness, hence the cap.
  for (int i = 0; i < 4; ++i) e[i] = exp_capped({d * m.k_z[i].imag(), -d * m.k_z[i].real()});
  Pp << e[0], complex{0, 0}, complex{0, 0}, e[1];
  Ps << e[2], complex{0, 0}, complex{0, 0}, e[3];
}

}  // namespace

void anisotropic_calculation(std::span<const computational_layer* const> media, float wavenumber,
                             float incidence_angle, std::uint8_t polarization, double& refl, double& trans,
                             optics_workspace& ws) {
  (void)ws;
  const int count = static_cast<int>(media.size());
  // Such a call returns with refl and trans unchanged.
  if (count < 3 || polarization > 2) return;
  call_state cs;
  cs.k0 = static_cast<float>(static_cast<double>(wavenumber) * 2.0 * pi);
  const complex n_in = original_sqrt(media[0]->epsilon());
  float int_angle = incidence_angle;
  if (int_angle == 45.0f) int_angle = 45.05f;
  // The in-plane wave number is the same in every medium (Snell's law), so one kx serves the whole
  // stack; only the real part of the entrance index enters.
  cs.kx = static_cast<float>(std::sin(static_cast<double>(int_angle) * pi / 180.0) * cs.k0 * n_in.real());
  cs.k02 = cs.k0 * cs.k0;
  cs.kx2 = cs.kx * cs.kx;

  // determine_coherent: the last non-coherent layer is averaged
  int idx_inco = -1;
  // With layers 2 and 4 non-coherent, idx_inco ends at 4; layer 2 then keeps its nominal thickness
  // and is treated as coherent.
  for (int i = 1; i <= count - 2; ++i)
    if (!media[static_cast<std::size_t>(i)]->coherent) idx_inco = i;

  // The vector only grows, so after a longer stack it holds stale entries beyond count. The exit
  // must therefore be taken at count - 1, not at the vector's end.
  thread_local std::vector<medium_state> state;  // reused scratch, no state survives a call
  if (state.size() < static_cast<std::size_t>(count)) state.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) set_up_medium(*media[static_cast<std::size_t>(i)], cs, state[static_cast<std::size_t>(i)]);

  const medium_state& entrance = state[0];
  const medium_state& exit = state[static_cast<std::size_t>(count - 1)];
  auto product_and_coefficients = [&](int averaged, float averaged_thickness, double& r, double& t) {
    block ep = block::Identity(), es = block::Identity(), Pp, Ps;
    for (int n = 1; n <= count - 2; ++n) {
      const medium_state& prev = state[static_cast<std::size_t>(n - 1)];
      const medium_state& cur = state[static_cast<std::size_t>(n)];
      const float d = n == averaged ? averaged_thickness : static_cast<float>(media[static_cast<std::size_t>(n)]->thickness);
      propagation(cur, d, Pp, Ps);
      ep = ((ep * prev.Dinvp) * cur.Dp).eval() * Pp;
      es = ((es * prev.Dinvs) * cur.Ds).eval() * Ps;
    }
    ep = (ep * state[static_cast<std::size_t>(count - 2)].Dinvp).eval() * exit.Dp;
    es = (es * state[static_cast<std::size_t>(count - 2)].Dinvs).eval() * exit.Ds;
    const complex rs = c__div(es(1, 0), es(0, 0)), ts = c__div({1, 0}, es(0, 0));
    const complex rp = c__div(ep(1, 0), ep(0, 0)), tp = c__div({1, 0}, ep(0, 0));
    // An entrance mode without normal power flow gives a transmittance of 0 instead of a division
    // by zero.
    const double fs = entrance.flow_s != 0.0 ? exit.flow_s / entrance.flow_s : 0.0;
    const double fp = entrance.flow_p != 0.0 ? exit.flow_p / entrance.flow_p : 0.0;
    if (polarization == 0) {
      r = norm2(rs);
      t = norm2(ts) * fs;
    } else if (polarization == 1) {
      r = norm2(rp);
      t = norm2(tp) * fp;
    } else {
      r = (norm2(rs) + norm2(rp)) / 2.0;
      t = (norm2(ts) * fs + norm2(tp) * fp) / 2.0;
    }
  };

  if (idx_inco < 0) {
    product_and_coefficients(-1, 0.0f, refl, trans);
    return;
  }
  const double nu = wavenumber;
  // The 100 steps span 0.05 at nu = 600, which is 30 vacuum wavelengths; just above 600 the step
  // is ten times finer and the span about 3 wavelengths.
  const double delta_t = nu <= 60.0 ? 0.005 : nu <= 600.0 ? 0.0005 : nu <= 6000.0 ? 0.00005 : 0.000005;
  const float d0 = static_cast<float>(media[static_cast<std::size_t>(idx_inco)]->thickness);
  double sum_refl = 0, sum_trans = 0;
  for (int j = -50; j <= 50; ++j) {
    const float d = static_cast<float>(d0 + j * delta_t);
    double r = 0, t = 0;
    product_and_coefficients(idx_inco, d, r, t);
    sum_refl += r;
    sum_trans += t;
  }
  refl = sum_refl / 101.0;
  trans = sum_trans / 101.0;
}

void anisotropic3_calculation(computational_list& list, int layer_index_top, int layer_index_bottom,
                              float wavenumber, float incidence_angle, std::uint8_t polarization, double& refl,
                              double& trans, bool from_top) {
  // The pointers refer into simple_layer_list, so the list must not be resized before the
  // calculation returns.
  auto& media = list.workspace.media;
  media.clear();
  if (from_top)
    for (int i = layer_index_top; i <= layer_index_bottom; ++i)
      media.push_back(&list.simple_layer_list[static_cast<std::size_t>(i)]);
  else
    for (int i = layer_index_bottom; i >= layer_index_top; --i)
      media.push_back(&list.simple_layer_list[static_cast<std::size_t>(i)]);
  anisotropic_calculation(media, wavenumber, incidence_angle, polarization, refl, trans, list.workspace);
}

void anisotropic2_calculation(std::span<const computational_layer> items, optics_workspace& ws, float wavenumber,
                              float incidence_angle, std::uint8_t polarization, float& refl, float& trans) {
  ws.media.clear();
  for (const computational_layer& item : items) ws.media.push_back(&item);
  // Starting from the caller's values keeps them when the calculation returns early.
  double r = refl, t = trans;
  anisotropic_calculation(ws.media, wavenumber, incidence_angle, polarization, r, t, ws);
  refl = static_cast<float>(r);
  trans = static_cast<float>(t);
}

}  // namespace layers
