#include "simulation/local_absorption.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <typeinfo>

#include "core/drawing_surface.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"
#include "layers/batch_kernel.h"
#include "layers/layer_stack.h"
#include "layers/stack_kernel.h"
#include "layers/wave_amplitudes.h"
#include "simulation/propagation_factors.h"

namespace {
using cd = std::complex<double>;
constexpr double pi = std::numbers::pi;

double clock_time_of_day() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const double ms =
      static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ms / 1000.0) / 86400.0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Local absorption
// ---------------------------------------------------------------------------

TLocal_absorption::TLocal_absorption(std::string name) : TAbsorption_distribution(std::move(name)) {
  type_spec = "Local absorption";
  required_object_generation = 2.97f;
}

int TLocal_absorption::calc_index_of_layer(float z) {
  if (!layer_stack) return 0;
  const auto& L = layer_stack->comp.simple_layer_list;
  const int N = static_cast<int>(L.size());
  if (z < 0.0f) return 0;
  int i = 0;
  double s = 0.0;
  while (s < z && i < N - 1) {
    ++i;
    if (L[static_cast<std::size_t>(i)].type_id == layers::halfspace_type) s = 2.0 * z;
    else s += L[static_cast<std::size_t>(i)].thickness;
  }
  return i;
}

int TLocal_absorption::calc_index_of_space(float z) {
  if (!layer_stack || z < 0.0f) return -1;
  const auto& comp = layer_stack->comp;
  for (std::size_t k = 0; k < comp.space_list.size(); ++k) {
    const layers::a_space& s = comp.space_list[k];
    const double d = comp.simple_layer_list[static_cast<std::size_t>(s.layer_index)].thickness;
    if (s.position_top_in_stack <= z && z < s.position_top_in_stack + d) return static_cast<int>(k);
  }
  return -1;
}

int TLocal_absorption::calc_index_of_interface(float z) {
  if (!layer_stack) return -1;
  const int k = calc_index_of_layer(z);
  const auto& parts = layer_stack->comp.interface_list;
  for (std::size_t f = 0; f < parts.size(); ++f)
    if (parts[f].layer_index_top <= k && k <= parts[f].layer_index_bottom) return static_cast<int>(f);
  return -1;
}

// Normal power flow per unit squared tangential field of a single wave in
// entry j, Re Y_j (Y = q for s, eps / q for p), 0 when it is 1e-10 or less;
// each entry is computed once per wavenumber and polarisation.
struct TLocal_absorption::power_factors {
  const layers::computational_list& comp;
  std::uint8_t pol;
  float angle;
  int n = 0;
  int entry[4] = {};
  double value[4] = {};
  power_factors(const layers::computational_list& c, std::uint8_t p, float a) : comp(c), pol(p), angle(a) {}
  double operator()(int j) {
    for (int k = 0; k < n; ++k)
      if (entry[k] == j) return value[k];
    const layers::computational_layer& L = comp.simple_layer_list[static_cast<std::size_t>(j)];
    const cd q = L.n_gen_c;
    double v = 0.0;
    if (pol == 0) v = q.real();
    else if (std::norm(q) > 0.0) v = (L.epsilon_c / q).real();
    if (!(v > 1e-10)) v = 0.0;
    if (n < 4) {
      entry[n] = j;
      value[n++] = v;
    }
    return v;
  }
};

TLocal_absorption::depth_site TLocal_absorption::site_of(float z, int e) {
  depth_site site;
  site.entry = e;
  const layers::computational_list& comp = layer_stack->comp;
  const int N = comp.size();
  if (e > 0 && e < N - 1) {
    if (!comp.simple_layer_list[static_cast<std::size_t>(e)].coherent) site.space = calc_index_of_space(z);
    else site.part = calc_index_of_interface(z);
  }
  return site;
}

float TLocal_absorption::local_value(float z, int e, float nu, bool& keep) {
  power_factors P(layer_stack->comp, static_cast<std::uint8_t>(polarization), angle);
  return absorbed_power(z, site_of(z, e), nu, P, keep);
}

// Absorbed power per depth, relative to the incident power, per micrometre.
//
// Coherent entries and the halfspaces: the power density (omega eps0 / 2) Im eps |E|^2
// over the power flow of the wave that drives the coherent part,
//   dA/dz = k Im(eps_e) |E|^2 w / P_f / 10000,  k = 2 pi nu (1/cm),
// with both field components: A and B the tangential amplitudes of the waves
// in and against the direction of incidence at z,
//   s: |E|^2 = |A + B|^2,
//   p: |E|^2 = |A + B|^2 + |xi / q_e|^2 |A - B|^2,
// the normal component E_z = -(xi / q_e)(A - B) following from k.E = 0 (the
// continuity of eps E_z at the boundaries), xi^2 = eps_e - q_e^2 = (n_a sin theta)^2.
// The amplitudes are relative to a wave of unit tangential field arriving from
// the front entry f (the entrance medium, or the incoherent layer next to the
// part on the light's side), P_f = Re Y_f its power flow per unit field
// (power_factors), and w the power that wave carries relative to the
// incident power: 1 from the entrance medium, s_inc_q_correction x
// internal transmittance from an incoherent layer (the counter-travelling
// s_ainc_q_correction for the light coming back through the part).
//
// Wave amplitudes of a coherent entry refer to its boundary on the side away
// from the light of their computation (the lower boundary b for light from
// the last entry, b + d for light from entry 0), as the stack's wave routine
// fills them; the wave travelling in the direction of incidence is carried
// back from there to z.
//
// Inside an incoherent layer the two intensities decay from the faces they
// enter, dA/dz = alpha I, alpha = 4 pi nu Im q. The standing wave that a wave
// forms with its reflection at a face absorbs F more (face_absorption_top,
// _bottom, compute_intensity_flow); its fringes are far finer than a thick
// layer's depth grid and fade within the light's coherence length, so F is
// laid out smoothly along the decay of the reflected wave,
// dA/dz = alpha F exp(-alpha u) / (1 - exp(-alpha d)), u the distance from the
// face (F / d for a layer too clear for that), and the layer's profile
// integrates to its absorptance.
float TLocal_absorption::absorbed_power(float z, const depth_site& site, float nu, power_factors& P, bool& keep) {
  return static_cast<float>(depth_profile(z, site, nu, P, keep, true) / 10000.0);
}

double TLocal_absorption::squared_field_per_power(float z, const depth_site& site, float nu, power_factors& P,
                                                  bool& keep) {
  return depth_profile(z, site, nu, P, keep, false);
}

// The absorbed power per depth (1/cm) with `absorbed`, else the squared
// field per unit incident power flow G, the same sum without k Im(eps):
// coherent entries sum |E|^2 w / P_f over the waves lighting them; inside an
// incoherent layer the intensity I (travelling waves and the faces' share)
// carries G = I / Re q, from dA/dz = alpha I = k Im(eps) G with
// Im(eps) = 2 Re q Im q.
double TLocal_absorption::depth_profile(float z, const depth_site& site, float nu, power_factors& P, bool& keep,
                                        bool absorbed_per_depth) {
  keep = false;
  const int e = site.entry;
  layers::computational_list& comp = layer_stack->comp;
  const auto& L = comp.simple_layer_list;
  const auto& W = comp.waves;
  const int N = static_cast<int>(L.size());
  const int K = static_cast<int>(comp.space_list.size());
  const layers::computational_layer& layer = L[static_cast<std::size_t>(e)];
  const cd q = layer.n_gen_c;
  const double d = layer.thickness;
  const double b = comp.bottom_position.empty() ? 0.0 : comp.bottom_position[static_cast<std::size_t>(e)];
  const double alpha = 4.0 * pi * nu * q.imag();
  const bool from_last = P.angle < 90.0f;
  const double k = 2.0 * pi * static_cast<double>(nu);
  const double im_eps = layer.epsilon_c.imag();
  auto wave = [&](const std::vector<cd>& v) { return static_cast<std::size_t>(e) < v.size() ? v[static_cast<std::size_t>(e)] : cd(0); };
  // the absorbed power of the waves A, B driven from entry f with power w
  const double weight = absorbed_per_depth ? k * im_eps : 1.0;
  auto absorbed = [&](cd A, cd B, int f, double w) {
    const double flow = P(f);
    if (!(flow > 0.0) || !(w > 0.0)) return 0.0;
    return weight * field_squared(P.pol, layer.epsilon_c, q, A, B) * w / flow;
  };
  auto through = [&](int space, bool against) {
    const layers::a_space& sp = comp.space_list[static_cast<std::size_t>(space)];
    return (against ? sp.s_ainc_q_correction : sp.s_inc_q_correction) * sp.internal_transmittance;
  };
  auto entry_of = [&](int space) { return comp.space_list[static_cast<std::size_t>(space)].layer_index; };
  double y = 0.0;
  if (e > 0 && e < N - 1 && !layer.coherent) {
    const int s = site.space;
    if (s < 0) {
      keep = true;
      return 0.0f;
    }
    const layers::a_space& sp = comp.space_list[static_cast<std::size_t>(s)];
    const double Pt = sp.position_top_in_stack;
    const double Ip = sp.s_inc_q_correction, Im = sp.s_ainc_q_correction;
    double I = from_last ? Ip * std::exp(-alpha * (Pt + d - z)) + Im * std::exp(-alpha * (z - Pt))
                         : Im * std::exp(-alpha * (Pt + d - z)) + Ip * std::exp(-alpha * (z - Pt));
    // the standing waves at the faces: each face's absorption laid out along
    // the decay of the wave reflected there, so that the layer's integral is
    // that of its absorptance
    double faces_per_depth = 0.0;  // a clear layer's share of its faces, evenly over it
    if (sp.face_absorption_top != 0.0 || sp.face_absorption_bottom != 0.0) {
      const double spread = -std::expm1(-alpha * d);  // integral of alpha exp(-alpha u) over the layer
      if (spread > 0.0)
        I += (sp.face_absorption_top * std::exp(-alpha * (z - Pt)) +
              sp.face_absorption_bottom * std::exp(-alpha * (Pt + d - z))) / spread;
      else if (d > 0.0)
        faces_per_depth = (sp.face_absorption_top + sp.face_absorption_bottom) / d;
    }
    if (absorbed_per_depth) y = alpha * I + faces_per_depth;
    else y = q.real() > 0.0 ? I / q.real() : 0.0;
  } else if (e > 0 && e < N - 1) {
    const int f = site.part;
    if (f < 0) {
      keep = true;
      return 0.0f;
    }
    if (from_last) {
      const propagation_factors F = propagation_pair(k, q, b - z);  // F(b - z), F(z - b)
      const cd A = wave(W.wave_inc) * F.forward, B = wave(W.wave_ainc) * F.back;
      y = f >= K ? absorbed(A, B, N - 1, 1.0) : absorbed(A, B, entry_of(f), through(f, false));
      if (f >= 1) {
        const propagation_factors F2 = propagation_pair(k, q, b + d - z);  // F(b + d - z), F(z - b - d)
        const cd A2 = wave(W.wave_inc_reverse) * F2.back, B2 = wave(W.wave_ainc_reverse) * F2.forward;
        y += absorbed(A2, B2, entry_of(f - 1), through(f - 1, true));
      }
    } else {
      const propagation_factors F = propagation_pair(k, q, b + d - z);  // F(b + d - z), F(z - b - d)
      const cd A = wave(W.wave_inc) * F.back, B = wave(W.wave_ainc) * F.forward;
      y = f == 0 ? absorbed(A, B, 0, 1.0) : absorbed(A, B, entry_of(f - 1), through(f - 1, false));
      if (f < K) {
        const propagation_factors F2 = propagation_pair(k, q, b - z);  // F(b - z), F(z - b)
        const cd A2 = wave(W.wave_inc_reverse) * F2.forward, B2 = wave(W.wave_ainc_reverse) * F2.back;
        y += absorbed(A2, B2, entry_of(f), through(f, true));
      }
    }
  } else if (e == 0) {
    if (from_last) {
      const cd A = wave(W.wave_inc) * propagation_factor(k, q, 0.0 - z);
      y = K > 0 ? absorbed(A, 0.0, entry_of(0), through(0, false)) : absorbed(A, 0.0, N - 1, 1.0);
    } else {
      const propagation_factors F = propagation_pair(k, q, z);  // F(z), F(-z)
      y = absorbed(wave(W.wave_inc) * F.forward, wave(W.wave_ainc) * F.back, 0, 1.0);
    }
  } else {
    const double bl = comp.bottom_position.empty() ? 0.0 : comp.bottom_position[static_cast<std::size_t>(N) - 1];
    if (from_last) {
      const propagation_factors F = propagation_pair(k, q, bl - z);  // F(bl - z), F(z - bl)
      y = absorbed(wave(W.wave_inc) * F.forward, wave(W.wave_ainc) * F.back, N - 1, 1.0);
    } else {
      const cd A = wave(W.wave_inc) * propagation_factor(k, q, z - bl);
      y = K > 0 ? absorbed(A, 0.0, entry_of(K - 1), through(K - 1, false)) : absorbed(A, 0.0, 0, 1.0);
    }
  }
  return y;
}

void TLocal_absorption::recalc() {
  if (layer_stack && layer_stack->prepare_layer_list_new() && layer_stack->comp.size() >= 2) {
    prepare_report_sheet();
    clearlist();
    controls_to_parameters();
    parameters_to_controls();
    y_data.assign(static_cast<std::size_t>(no_points), 0.0f);
    const std::uint8_t pol = static_cast<std::uint8_t>(polarization);
    for (int k = 0; k < spec_points; ++k) {
      const float x_k = spectral_position(k);
      report_cell(1, k + 2, x_k);
      const float nu = convert_to_wn(x_k, spec_unit);
      nu_ = nu;
      layer_stack->prepare_wavenumber_new(nu, angle);
      float R = 0.0f, T = 0.0f;
      layer_stack->compute_r_t(nu, angle, pol, R, T);
      layers::compute_intensity_flow(layer_stack->comp, angle, pol);
      layers::compute_waves(layer_stack->comp, pol, nu, angle);
      for (int j = 0; j < no_points; ++j) {
        const float zj = depth_point(j);
        const float z = zj / 10000.0f;
        const int e = calc_index_of_layer(z);
        bool keep = false;
        const float y = local_value(z, e, nu, keep);
        if (!keep) y_data[static_cast<std::size_t>(j)] = y;
        report_cell(j + 2, 1, zj);
        report_cell(j + 2, k + 2, y_data[static_cast<std::size_t>(j)]);
      }
      add_profile(k, x_k);
    }
    finish_collection();
    const auto& L = layer_stack->comp.simple_layer_list;
    interface_positions.assign(L.size(), 0.0f);
    for (std::size_t k = 1; k < L.size(); ++k)
      interface_positions[k] = interface_positions[k - 1] +
                               (L[k].type_id == layers::halfspace_type ? 0.0f : static_cast<float>(L[k].thickness) * 10000.0f);
  }
  if (automatic_update) update_plot();
}

// The loop of recalc for every point of the grid with the stack prepared
// once: the entries' values at each point come from the columns read over
// the whole grid (the values the stack's preparation at the point gives),
// then the stack kernel, the intensity flow and the wave amplitudes of the
// point and polarisation, and the depth values at sites looked up once.
bool TLocal_absorption::depth_sums_grid(std::span<const float> wavenumbers, std::span<const std::uint8_t> pols,
                                        std::span<double> sums) {
  const std::size_t n = wavenumbers.size(), np = pols.size();
  if (typeid(*this) != typeid(TLocal_absorption) || sums.size() != n * np || n == 0 || np == 0) return false;
  if (!layer_stack || !layer_stack->prepare_layer_list_new() || layer_stack->comp.size() < 2) return false;
  layers::spectral_inputs columns;
  if (!layer_stack->read_grid_columns(wavenumbers, angle, columns)) return false;
  for (std::uint8_t pol : pols)
    if (pol > 1) return false;
  layers::computational_list& comp = layer_stack->comp;
  // the static fields of the records (rough interfaces, thicknesses)
  layer_stack->prepare_wavenumber_new(wavenumbers[0], angle);
  const std::size_t points = static_cast<std::size_t>(std::max(no_points, 0));
  grid_depths_.resize(points);
  grid_sites_.resize(points);
  for (std::size_t j = 0; j < points; ++j) {
    const float z = depth_point(static_cast<int>(j)) / 10000.0f;
    grid_depths_[j] = z;
    grid_sites_[j] = site_of(z, calc_index_of_layer(z));
  }
  auto& records = comp.simple_layer_list;
  for (std::size_t p = 0; p < n; ++p) {
    const float nu = wavenumbers[p];
    for (std::size_t i = 0; i < records.size(); ++i) {
      layers::computational_layer& r = records[i];
      r.re_epsilon = columns.re_epsilon[i * n + p];
      r.im_epsilon = columns.im_epsilon[i * n + p];
      if (r.has_rough_interface) {
        r.rho_correction = columns.rho_correction[i * n + p];
        r.tau_correction = columns.tau_correction[i * n + p];
      }
    }
    for (std::size_t k = 0; k < np; ++k) {
      const std::uint8_t pol = pols[k];
      float R = 0.0f, T = 0.0f;
      layer_stack->compute_r_t(nu, angle, pol, R, T);
      layers::compute_intensity_flow(comp, angle, pol);
      layers::compute_waves(comp, pol, nu, angle);
      power_factors flows(comp, pol, angle);
      double sum = 0.0;
      for (std::size_t j = 0; j < points; ++j) {
        bool keep = false;
        const float y = absorbed_power(grid_depths_[j], grid_sites_[j], nu, flows, keep);
        sum += keep ? 0.0f : y;  // a kept point holds the 0 recalc starts from
      }
      sums[p * np + k] = sum;
    }
  }
  layer_stack->prepare_wavenumber_new(wavenumbers[n - 1], angle);  // layers and records at the last point
  return true;
}

// ---------------------------------------------------------------------------
// Local field
// ---------------------------------------------------------------------------

const char* const TLocal_field::quantity_items[4] = {"Maximum amplitude", "Time dependent fields", "Transmitted waves",
                                                     "Reflected waves"};

TLocal_field::TLocal_field(std::string name) : TLocal_absorption(std::move(name)) {
  type_spec = "Local field";
  plotpara->title = "Local electric field";
  plotpara->y_axis->text = "Electric field";
  plotpara->y_axis->unit_str.clear();
  set_computed_quantity(0);
}

void TLocal_field::set_computed_quantity(int quantity_index) {
  quantity_selection = quantity_index;
  computed_quantity = quantity_index;
}

// Field values at depth z (cm) in entry e.
//
// The modulus is that of the whole field (for p with its normal component)
// relative to the incident wave's: |E| = sqrt(G P_0), G the squared field per
// unit incident power flow of the local absorption (every wave lighting the
// entry, the incoherent layers' intensities with their faces' standing
// waves), P_0 = Re q = n cos theta the incident wave's power flow per unit
// squared field. So dA/dz = k Im(eps) |E|^2 / P_0 everywhere. Inside an
// incoherent layer every quantity shows the modulus.
//
// The snapshots show the waves of the coherent computation, A and B
// travelling in and against the direction of incidence (Local absorption
// notation), relative to the whole field of the wave that drives their part
// (cos theta_f = |q_f| / |sqrt(eps_f)| of it being tangential for p), each
// with its whole field along its own polarisation: s A, p A n / q (the
// tangential part being A); times the snapshot factor
// E_t = exp(-i pi 2.998 nu t), t the time of day as a fraction of a day.
float TLocal_field::local_value(float z, int e, float nu, bool& keep) {
  keep = false;
  layers::computational_list& comp = layer_stack->comp;
  const auto& L = comp.simple_layer_list;
  const auto& W = comp.waves;
  const int N = static_cast<int>(L.size());
  const layers::computational_layer& layer = L[static_cast<std::size_t>(e)];
  const bool from_last = angle < 90.0f;
  if (computed_quantity == 0 || (e > 0 && e < N - 1 && !layer.coherent)) {
    power_factors P(comp, static_cast<std::uint8_t>(polarization), angle);
    const double G = squared_field_per_power(z, site_of(z, e), nu, P, keep);
    const double incident_flow = L[static_cast<std::size_t>(from_last ? N - 1 : 0)].n_gen_c.real();
    return keep ? 0.0f : static_cast<float>(std::sqrt(std::max(0.0, G * std::max(incident_flow, 0.0))));
  }
  if (computed_quantity < 1 || computed_quantity > 3) {
    keep = true;
    return 0.0f;
  }
  const cd q = layer.n_gen_c;
  const double d = layer.thickness;
  const double b = comp.bottom_position.empty() ? 0.0 : comp.bottom_position[static_cast<std::size_t>(e)];
  auto F = [&](double s) { return std::exp(cd(0, 1) * 2.0 * pi * static_cast<double>(nu) * q * s); };
  auto wave = [&](const std::vector<cd>& v) { return static_cast<std::size_t>(e) < v.size() ? v[static_cast<std::size_t>(e)] : cd(0); };
  const double t = time_of_day ? time_of_day() : clock_time_of_day();
  const cd Et = std::exp(cd(0, -1) * pi * 2.998 * static_cast<double>(nu) * t);
  // the whole field of a wave from its tangential amplitude, relative to the
  // whole field of the wave driving the part
  cd whole = 1.0;
  const int parts = static_cast<int>(comp.interface_list.size());
  if (polarization == 1) {
    if (std::norm(q) > 0.0) whole = layers::imag_sqrt(layer.epsilon_c) / q;
    const int part = e == 0 ? 0 : e == N - 1 ? parts - 1 : calc_index_of_interface(z);
    if (part >= 0 && part < parts) {
      const layers::an_interface& pt = comp.interface_list[static_cast<std::size_t>(part)];
      const layers::computational_layer& f = L[static_cast<std::size_t>(from_last ? pt.layer_index_bottom : pt.layer_index_top)];
      if (std::norm(f.epsilon_c) > 0.0) whole *= std::abs(f.n_gen_c) / std::sqrt(std::abs(f.epsilon_c));
    }
  }
  auto snapshot = [&](cd A) { return static_cast<float>((A * whole * Et).real()); };
  auto both = [&](cd A, cd B) {
    return computed_quantity == 1 ? snapshot(A) + snapshot(B) : computed_quantity == 2 ? snapshot(A) : snapshot(B);
  };
  auto single = [&](cd A) { return computed_quantity == 3 ? 0.0f : snapshot(A); };
  if (e > 0 && e < N - 1) {
    const cd A = from_last ? wave(W.wave_inc) * F(b - z) : wave(W.wave_inc) * F(z - b - d);
    const cd B = from_last ? wave(W.wave_ainc) * F(z - b) : wave(W.wave_ainc) * F(b + d - z);
    return both(A, B);
  }
  if (e == 0) return from_last ? single(wave(W.wave_inc) * F(0.0 - z)) : both(wave(W.wave_inc) * F(z), wave(W.wave_ainc) * F(-z));
  const double bl = comp.bottom_position.empty() ? 0.0 : comp.bottom_position[static_cast<std::size_t>(N) - 1];
  return from_last ? both(wave(W.wave_inc) * F(bl - z), wave(W.wave_ainc) * F(z - bl)) : single(wave(W.wave_inc) * F(z - bl));
}

void TLocal_field::store_config(object_stream& s) {
  TElectric_field_distribution::store_config(s);
  if (generation_above(program_object_version, gate_local_field_quantity)) s.write_i32(quantity_selection);
}

void TLocal_field::load_config(object_stream& s) {
  TElectric_field_distribution::load_config(s);
  std::int32_t q = 0;
  if (generation_above(file_object_version, gate_local_field_quantity)) q = s.read_i32();
  set_computed_quantity(q);
}
