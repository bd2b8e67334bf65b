#pragma once
// A coated glass pane for fit tests and the fit benchmark: air | conducting
// oxide film (dielectric background + Drude) | dielectric film (background +
// OJL band gap) | 4 mm glass (incoherent) | air, with normal-incidence R and T
// on 500 wavenumbers from 4000 to 25000 1/cm. The films' materials are
// dielectric function models on a 1024-point grid from 0 to 40000 1/cm; the
// stack is evaluated by the multilayer kernels. The deviation is the mean of
// (R - R_meas)^2 + (T - T_meas)^2 over the points.

#include <cmath>
#include <memory>
#include <vector>

#include "core/program_settings.h"
#include "layers/computational_layer.h"
#include "layers/stack_kernel.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "simplex_test_engine.h"

class coated_pane_model {
 public:
  static constexpr int points = 500;

  explicit coated_pane_model(fit_test_engine& engine) : e(engine) {
    e.layers.push_back(std::make_unique<test_layer>());  // conducting film, nm
    e.layers.push_back(std::make_unique<test_layer>());  // dielectric film, nm
    e.layers[0]->thickness = 150.0f;
    e.layers[1]->thickness = 40.0f;

    e.materials.push_back(std::make_unique<nv_df_model>("ITO"));
    e.materials.push_back(std::make_unique<nv_df_model>("TiOx"));
    ito = e.materials[0].get();
    tio = e.materials[1].get();
    for (nv_df_model* m : {ito, tio}) {
      m->set_range(0.0f, 40000.0f, 1024, spec_unit_type::wavenumber);
      m->suscept_list->grid_row = 0;
    }
    ito_background = static_cast<dielectric_background*>(ito->suscept_list->new_term("Dielectric background"));
    drude = static_cast<drude_model*>(ito->suscept_list->new_term("Drude model"));
    tio_background = static_cast<dielectric_background*>(tio->suscept_list->new_term("Dielectric background"));
    gap = static_cast<ojl*>(tio->suscept_list->new_term("OJL interband transition"));
    ito_background->real_p = 3.8f;
    drude->omega_p = 16000.0f;
    drude->omega_tau = 1200.0f;
    tio_background->real_p = 4.6f;
    gap->set_fit_parameter(1, 0.5f);
    gap->set_fit_parameter(2, 27000.0f);
    ito->suscept_list->data_changed = true;
    tio->suscept_list->data_changed = true;

    for (int i = 0; i < points; ++i) wn.push_back(4000.0f + 21000.0f * static_cast<float>(i) / (points - 1));
    r.assign(points, 0.0f);
    t.assign(points, 0.0f);
    r_meas.assign(points, 0.0f);
    t_meas.assign(points, 0.0f);

    using namespace layers;
    auto layer = [](int type, bool coherent, double thickness) {
      computational_layer L;
      L.type_id = type;
      L.coherent = coherent;
      L.thickness = thickness;
      return L;
    };
    // Computational order: exit air, glass, dielectric film, oxide film, entrance air.
    list.simple_layer_list = {layer(halfspace_type, true, 0.0), layer(thick_layer_type, false, 0.4),
                              layer(simple_layer_type, true, 0.0), layer(simple_layer_type, true, 0.0),
                              layer(halfspace_type, true, 0.0)};
    list.simple_layer_list[1].re_epsilon = 2.31f;
    list.simple_layer_list[1].im_epsilon = 1e-7f;
    cut_into_parts(list);
    e.model = [this] { return deviation(); };
  }

  // Recomputes what changed and the two spectra.
  void simulate() {
    ito->update_data();
    tio->update_data();
    auto& L = list.simple_layer_list;
    L[3].thickness = e.layers[0]->thickness * 1e-7;
    L[2].thickness = e.layers[1]->thickness * 1e-7;
    for (int i = 0; i < points; ++i) {
      ito->df_interpol(wn[static_cast<std::size_t>(i)], L[3].re_epsilon, L[3].im_epsilon);
      tio->df_interpol(wn[static_cast<std::size_t>(i)], L[2].re_epsilon, L[2].im_epsilon);
      layers::compute_r_t(list, wn[static_cast<std::size_t>(i)], 0.0f, 0, r[static_cast<std::size_t>(i)],
                          t[static_cast<std::size_t>(i)]);
    }
  }

  float deviation() {
    simulate();
    double s = 0;
    for (int i = 0; i < points; ++i) {
      const double dr = r[static_cast<std::size_t>(i)] - r_meas[static_cast<std::size_t>(i)];
      const double dt = t[static_cast<std::size_t>(i)] - t_meas[static_cast<std::size_t>(i)];
      s += dr * dr + dt * dt;
    }
    return static_cast<float>(s / points);
  }

  // The current spectra become the measurement, with noise of the given
  // amplitude (deterministic).
  void take_measurement(float noise_amplitude) {
    simulate();
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < points; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const float n1 = static_cast<float>(x % 20001u) / 10000.0f - 1.0f;
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const float n2 = static_cast<float>(x % 20001u) / 10000.0f - 1.0f;
      r_meas[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)] + noise_amplitude * n1;
      t_meas[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(i)] + noise_amplitude * n2;
    }
  }

  fit_test_engine& e;
  nv_df_model* ito = nullptr;
  nv_df_model* tio = nullptr;
  dielectric_background* ito_background = nullptr;
  dielectric_background* tio_background = nullptr;
  drude_model* drude = nullptr;
  ojl* gap = nullptr;
  std::vector<float> wn, r, t, r_meas, t_meas;
  layers::computational_list list;
};
