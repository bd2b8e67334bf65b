// The electroluminescence spectra (both variants).
#include "simulation/other_spectrum_types.h"

#include <cmath>

#include "core/equation.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "layers/gradient_definition.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/stack_kernel.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_table.h"
#include "optical_constants/imported_dielectric_function.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"

std::string TEL_Spectrum_Simulation::name_of_fit_parameter(int n) {
  const int own = n - transition_parameter_count();
  if (own >= 9 && own <= 14) return spatial_distribution->names[static_cast<std::size_t>(own - 9)];
  return TPL_Spectrum_Simulation::name_of_fit_parameter(n);
}

void TEL_Spectrum_Simulation::get_fit_parameter(int n, int& decimals, float& value) {
  const int own = n - transition_parameter_count();
  if (own >= 9 && own <= 14) {
    decimals = 6;
    value = spatial_distribution->d[static_cast<std::size_t>(own - 9)];
    return;
  }
  TPL_Spectrum_Simulation::get_fit_parameter(n, decimals, value);
}

void TEL_Spectrum_Simulation::set_fit_parameter(int n, float value) {
  const int own = n - transition_parameter_count();
  if (own >= 9 && own <= 14) {
    spatial_distribution->d[static_cast<std::size_t>(own - 9)] = value;
    data_changed = true;
    return;
  }
  TPL_Spectrum_Simulation::set_fit_parameter(n, value);
}

TEL_Spectrum_Simulation::TEL_Spectrum_Simulation(std::string name, const char* type_name)
    : TPL_Spectrum_Simulation(std::move(name), type_name),
      spatial_distribution(std::make_unique<Tgradient_definition>(object_name + ": Emitter distribution")) {}

TEL_Spectrum_Simulation::~TEL_Spectrum_Simulation() = default;

void TEL_Spectrum_Simulation::load_tail(object_stream& s) { spatial_distribution->load_config(s); }
void TEL_Spectrum_Simulation::store_tail(object_stream& s) { spatial_distribution->store_config(s); }

TEL_Spectrum_Simulation2::TEL_Spectrum_Simulation2(std::string name)
    : TEL_Spectrum_Simulation(std::move(name), "EL spectrum 2") {}

namespace {

// Angle (degrees) of light with tangential wavenumber n_t (in units of the
// vacuum wavenumber) in a medium of real index n: sin phi = n_t / n; 90
// where no real angle exists.
double angle_inside(double n_t, double n) {
  const double s = n > 0.0 ? n_t / n : 2.0;
  return std::fabs(s) < 1.0 ? std::atan(s / std::sqrt(1.0 - s * s)) * 180.0 / M_PI : 90.0;
}

// Power flow ratio (behind / inside) of a tangential field amplitude carried
// from entry `inside` into entry `out`: s Re q_out / Re q_in, p
// Re(eps/q)_out / Re(eps/q)_in; 0 when the inside flow vanishes.
double flow_ratio(const layers::computational_list& L, int inside, int out, int pol) {
  const auto& in = L.simple_layer_list[static_cast<std::size_t>(inside)];
  const auto& ex = L.simple_layer_list[static_cast<std::size_t>(out)];
  auto flow = [pol](const layers::computational_layer& e) {
    if (pol == 0) return e.n_gen_c.real();
    return std::abs(e.n_gen_c) > 0.0 ? (e.epsilon_c / e.n_gen_c).real() : 0.0;
  };
  const double f_in = flow(in);
  return f_in > 1e-12 ? std::max(0.0, flow(ex)) / f_in : 0.0;
}

}  // namespace

double TEL_Spectrum_Simulation::el_intensity(int o, float x, double theta, bool front, int p, int part_case,
                                             int space) {
  layers::computational_list& L = layer_stack->comp;
  const int count = static_cast<int>(L.simple_layer_list.size());
  const int a = active_layer_in_simple_layer_list;
  const int N = std::max(sources, 1);
  const auto pol = static_cast<std::uint8_t>(o);
  const double d = L.simple_layer_list[static_cast<std::size_t>(a)].thickness;
  auto rho = [this](double u) { return static_cast<double>(spatial_distribution->interpol(static_cast<float>(u))); };
  auto real_index = [&](int j) { return layers::imag_sqrt(L.simple_layer_list[static_cast<std::size_t>(j)].epsilon_c).real(); };
  const double n_tangential = std::sin(out_angle * M_PI / 180.0) * real_index(front ? count - 1 : 0);
  // Angle of the observed light inside thick layer k (for the thick emitting
  // layer itself: theta).
  auto phi_of = [&](int k) {
    return k == space ? theta : angle_inside(n_tangential, real_index(L.space_list[static_cast<std::size_t>(k)].layer_index));
  };
  // The stretches around thick layer k, both lit from inside that layer at
  // its angle phi: (Ru, Tu) from part k + 1 to the incidence medium, (Rd, Td)
  // from part k to the exit medium. compute_partial_r_t takes angles up to 90
  // as light from the stretch's last entry (here the exit-side stretch) and
  // 180 - phi as light from its first entry (the incidence-side stretch).
  const int last = static_cast<int>(L.interface_list.size()) - 1;
  auto around = [&](int k, double phi, double& Ru, double& Tu, double& Rd, double& Td) {
    float r = 0, t = 0;
    layers::compute_partial_r_t(L, k + 1, last, x, static_cast<float>(180.0 - phi), pol, r, t);
    Ru = r;
    Tu = t;
    layers::compute_partial_r_t(L, 0, k, x, static_cast<float>(phi), pol, r, t);
    Rd = r;
    Td = t;
  };
  auto decay = [&](int k, double z) {
    return static_cast<double>(
        layers::intensity_decay(L, L.space_list[static_cast<std::size_t>(k)], x, static_cast<float>(z)));
  };
  auto D_full = [&](int k) {
    const int idx = L.space_list[static_cast<std::size_t>(k)].layer_index;
    return decay(k, L.simple_layer_list[static_cast<std::size_t>(idx)].thickness);
  };

  if (space >= 0) {  // thick emitting layer: intensities only
    double Ru = 0, Tu = 0, Rd = 0, Td = 0;
    around(space, theta, Ru, Tu, Rd, Td);
    const double denominator = 1.0 - decay(space, 2 * d) * Ru * Rd;
    if (!(std::fabs(denominator) > 1e-30)) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < N; ++i) {
      const double u = (i + 0.5) / N;
      const double z = front ? d * u : d * (1.0 - u);
      sum += (front ? Tu : Td) * rho(u) * (decay(space, z) + (front ? Rd : Ru) * decay(space, 2 * d - z));
    }
    return sum / N / denominator;
  }

  // Coherent emission out of the emitting part, towards both ends.
  const layers::an_interface& part = L.interface_list[static_cast<std::size_t>(p)];
  const int u_end = p == last ? count - 1 : part.layer_index_bottom;
  const int l_end = p == 0 ? 0 : part.layer_index_top;
  layers::complex r_u, t_u, r_l, t_l;
  layers::coherent_refl_trans(L, a, u_end, false, pol, x, r_u, t_u);  // from the layer up
  layers::coherent_refl_trans(L, l_end, a, true, pol, x, r_l, t_l);   // from the layer down
  const layers::complex q = L.simple_layer_list[static_cast<std::size_t>(a)].n_gen_c;
  const layers::complex i_unit(0.0, 1.0);
  const double k = 2.0 * M_PI * static_cast<double>(x);
  const layers::complex C = std::exp(2.0 * i_unit * k * q * d);
  const layers::complex denominator = 1.0 - r_l * r_u * C;
  double e_up = 0.0, e_down = 0.0;
  if (std::abs(denominator) > 1e-30) {
    for (int i = 0; i < N; ++i) {
      const double uu = (i + 0.5) / N, z = d * uu;
      const layers::complex up = t_u * (std::exp(i_unit * k * q * z) + r_l * std::exp(i_unit * k * q * (2 * d - z))) / denominator;
      const layers::complex down =
          t_l * (std::exp(i_unit * k * q * (d - z)) + r_u * std::exp(i_unit * k * q * (d + z))) / denominator;
      e_up += rho(uu) * std::norm(up);
      e_down += rho(uu) * std::norm(down);
    }
    e_up *= flow_ratio(L, a, u_end, o) / N;
    e_down *= flow_ratio(L, a, l_end, o) / N;
  }

  // The thick layer next to the emitting part on side k and its stretches.
  double Ru = 0, Tu = 0, Rd = 0, Td = 0, D = 0;
  auto stretches_around = [&](int k) {
    const double phi = phi_of(k);
    around(k, phi, Ru, Tu, Rd, Td);
    D = D_full(k);
  };
  switch (part_case) {
    case 0:
      return front ? e_up : e_down;
    case 1:  // the part next to the incidence medium
      stretches_around(p - 1);
      if (front) return D * D > 1e-10 ? e_up + e_down * D * D * Tu * Rd / (1.0 - Ru * Rd * D * D) : e_up;
      return D > 1e-20 ? e_down * D * Td / (1.0 - D * D * Ru * Rd) : 0.0;
    case 2:  // the part next to the exit medium
      stretches_around(0);
      if (front) return D > 1e-20 ? e_up * D * Tu / (1.0 - D * D * Ru * Rd) : 0.0;
      return D * D > 1e-10 ? e_down + e_up * D * D * Td * Ru / (1.0 - Ru * Rd * D * D) : e_down;
    default: {  // a part between two thick layers
      double I = 0.0;
      if (front) {
        stretches_around(p);
        if (D > 1e-20) I += e_up * D * Tu / (1.0 - D * D * Ru * Rd);
        stretches_around(p - 1);
        if (D * D > 1e-20) I += e_down * D * D * Rd * Tu / (1.0 - Ru * Rd * D * D);
      } else {
        stretches_around(p - 1);
        if (D > 1e-20) I += e_down * D * Td / (1.0 - D * D * Ru * Rd);
        stretches_around(p);
        if (D * D > 1e-20) I += e_up * D * D * Ru * Td / (1.0 - Ru * Rd * D * D);
      }
      return I;
    }
  }
}

void TEL_Spectrum_Simulation::compute_electroluminescence(bool variant_2) {
  if (!spatial_distribution) return;
  compile_manipulation_formulas();
  spatial_distribution->recalc();
  absorption->set_layer_stacks(layer_stacks);
  absorption->set_layer_stack(layer_stack);
  const bool front = spectrum_type == 0;
  if (!check()) {
    show_error_message("Check parameters !");
    return;
  }
  ie->recalc();
  if (variant_2 || configuration_still_ok) layer_stack->prepare_layer_list_new();
  layers::computational_list& L = layer_stack->comp;
  const int count = static_cast<int>(L.simple_layer_list.size());
  y_data.assign(static_cast<std::size_t>(no_points), 0.0f);
  // Locating the emitter: its coherent part and that part's place, or its
  // thick layer. A layer not found gives a spectrum of zeros.
  const int a = count - 1 - active_layer;
  active_layer_in_simple_layer_list = a;
  int part = -1, part_case = 0, space = -1;
  bool located = a >= 1 && a <= count - 2;
  if (located && L.simple_layer_list[static_cast<std::size_t>(a)].coherent) {
    const int parts = static_cast<int>(L.interface_list.size());
    for (int k = 0; k < parts && part < 0; ++k)
      if (L.interface_list[static_cast<std::size_t>(k)].layer_index_top <= a &&
          a <= L.interface_list[static_cast<std::size_t>(k)].layer_index_bottom)
        part = k;
    if (part < 0) {
      show_error_message("Warning: Emitting coherent layer has not been localized in the current stack!");
      located = false;
    } else {
      part_case = parts == 1 ? 0 : part == parts - 1 ? 1 : part == 0 ? 2 : 3;
    }
  } else if (located) {
    for (int k = 0; k < static_cast<int>(L.space_list.size()) && space < 0; ++k)
      if (L.space_list[static_cast<std::size_t>(k)].layer_index == a) space = k;
    if (space < 0) {
      show_error_message("Warning: Emitting incoherent layer has not been localized in the current stack!");
      located = false;
    }
  }
  for (std::int32_t i = 0; located && i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    // Observation geometry: light leaves through the observation halfspace at
    // out_angle (the kernel's angles above 90 mean the exit medium).
    const float view_angle = front ? out_angle : 180.0f - out_angle;
    layer_stack->prepare_wavenumber(x, view_angle);
    layers::compute_generalized_refractive_index_values(L, x, view_angle);
    const auto& obs = L.simple_layer_list[static_cast<std::size_t>(front ? count - 1 : 0)];
    const double n_o = layers::imag_sqrt(obs.epsilon_c).real();
    const double n_e = layers::imag_sqrt(L.simple_layer_list[static_cast<std::size_t>(a)].epsilon_c).real();
    const double theta = angle_inside(std::sin(out_angle * M_PI / 180.0) * n_o, n_e);
    // The second variant converts with the power flows of the light passing
    // from the emitting layer into the observation halfspace, Re Y_obs /
    // Re Y_emitter (Y = q for s, eps/q for p), on either side; taken here,
    // while the generalised indices are those of the observation geometry.
    const layers::computational_layer& emitter = L.simple_layer_list[static_cast<std::size_t>(a)];
    double exit_flow[2] = {1.0, 1.0};
    if (variant_2)
      for (std::uint8_t o : {0, 1})
        exit_flow[o] = layers::inner_exit_power_factor(o, emitter.epsilon_c, emitter.n_gen_c, obs.epsilon_c, obs.n_gen_c);
    // The stretch computations leave their own generalised indices behind;
    // each polarisation starts again from the observation geometry.
    auto intensity = [&](int o) {
      layers::compute_generalized_refractive_index_values(L, x, view_angle);
      return el_intensity(o, x, theta, front, part, part_case, space) * exit_flow[o];
    };
    const double I = polarization_out_type < 2 ? intensity(polarization_out_type) : (intensity(0) + intensity(1)) / 2.0;
    y_data[static_cast<std::size_t>(i)] = static_cast<float>(I * ie->field->interpol(x));
  }
  finish_emission_values();
  plotpara->y_axis->text = func ? "Modified EL intensity" : "EL intensity";
  data_changed = true;
}
