#pragma once
// The excitation and emission-transfer object of the luminescence spectra
// ("PL Absorption distribution"). Mode 0 is the absorption distribution:
// the excitation profile dA/dz across the active layer. For an emission
// wavenumber it builds the 2 x 2 transfer matrices of the stack read from
// the incidence medium (position 0) to the exit medium (last position) and
// derives, seen from inside the active layer, the amplitude reflection and
// transmission coefficients towards both halfspaces; calc_T then gives the
// power that a point source of unit amplitude (both directions) at a
// distance t from the active layer's boundary on the observation side sends
// into the observation halfspace at the observation angle.
//
// Transfer matrices (tangential electric amplitudes; s: a = q, p: a = eps / q):
//   interface j -> j+1:  (1/t) [[1, r], [r, 1]], r = (a_j - a_{j+1}) / (a_j + a_{j+1}),
//                        t = 2 a_j / (a_j + a_{j+1});  reverse: j and j+1 exchanged
//   propagation j:       diag(exp(-i delta), exp(i delta)), delta = 2 pi x q_j d_j
//   q_j = sqrt(eps_j - Re(eps_0) sin^2 theta), Im q >= 0
// The stored form is that of the absorption distribution.

#include <array>
#include <complex>
#include <vector>

#include "simulation/electric_field.h"

class TPL_Absorption_distribution : public TAbsorption_distribution {
 public:
  explicit TPL_Absorption_distribution(std::string name = "Dummy name");

  std::int32_t PL_active_layer = 1;  // index in the list read from the incidence medium
  std::complex<double> PL_rho1, PL_rho2, PL_tau1, PL_tau2;

  // Mode 0: the excitation profile at spec_min (in spec_unit) over min .. max.
  void recalc() override;
  // The matrices of one emission wavenumber x (1/cm), polarisation, angle.
  void calc_lists(int pol, float angle_degrees, float x);
  // Emitted power fraction into the observation halfspace (front: position
  // 0, else the last) for a source t cm from the observation-side boundary.
  float calc_T(int pol, bool front, double t, float x);
  // The collected excitation profile at depth z (um); 0 with a message
  // unless exactly one profile is collected.
  float calc_absorbance(float z);
  void cleanup();

 private:
  using m2 = std::array<std::complex<double>, 4>;
  std::vector<m2> prop_, inter_, inter_reverse_;
  std::vector<std::complex<double>> eps_, q_;
  float x_ = 0.0f;
  int built_pol_ = -1;
  float built_angle_ = -1.0f;
  bool build(float x);
  // What calc_T computes once per build, side, polarisation, wavenumber x,
  // angle, active layer and its thickness d: the coefficients, k = 2 pi x,
  // q of the active layer at the observation angle, back = rho_back
  // exp(i k d q), gain = tau / (1 - rho1 rho2 exp(2 i k d q)) and the
  // power-flow factors (blocked: calc_T gives 0).
  struct source_terms {
    bool valid = false, front = false, blocked = true;
    int active = -1, pol = -1;
    float x = 0.0f, angle = 0.0f;
    double d = 0.0, k = 0.0, flux_out = 0.0, flux_in = 1.0;
    std::complex<double> q, back, gain;
  };
  source_terms terms_;
  void prepare_source_terms(bool front, double d, float x);
  m2 partial(int a, int k) const;
  void coefficients();
};
