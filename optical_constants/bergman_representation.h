#pragma once
// The Bergman representation ("Bergman representation") of a two-phase
// mixture of a host (e_m) and a particle material (e_p), fraction f:
//
//   e = e_m (1 - f S),   S = integral_0^1 g(n) / (t - n) dn + g0 / t,
//   t = e_m / (e_m - e_p),
//
// g(n) the spectral density and g0 the percolation strength (a delta at
// n = 0). The user draws g(n) as a spline (Tspec_dens, a spline field on
// 0 <= n <= 1); the program adds a smooth quadratic correction bump of weight
// ga and multiplies the node heights by corr so that the sum rules hold:
//
//   integral g dn + ga + g0 = 1,     integral n g dn + ga c_b = (1 - f)/3,
//
// c_b the bump's centre. S is evaluated in closed form on every spline
// interval and every bump piece (no quadrature).
//
// Stored after the material part: f, g0 (Single), host and particle
// positions (Int32, -1 for none), the spectral density's record (spline
// field), the t function's record (complex field), from generation above
// 3.75 the two show flags (byte each), then a byte 1.

#include <complex>
#include <memory>
#include <string>

#include "optical_constants/effective_medium.h"
#include "optical_constants/spline_w95.h"
#include "spectra/complex_field.h"

inline constexpr const char* type_name_bergman_df = "Bergman representation";
inline constexpr long double gate_bergman_show_flags = 3.75L;

// The spectral density g(n) with its normalisation.
class Tspec_dens : public Tspline_field {
 public:
  explicit Tspec_dens(std::string name = "Spectral Density");

  TPara_bergman_df* ptp = nullptr;  // source of f and g0, not owned
  float corr = 1.0f;    // factor of the last normalisation
  float ga = 0.0f;      // weight of the correction bump
  float n_quer = 1.0f / 3.0f;  // (1 - f)/3
  float h = 0.0f;       // the bump's central height
  float k = 0.0f;       // the bump's curvature
  bool correction_left = true;  // bump on [0, n_quer], else on [n_quer, 1]
  bool same_df = false;  // host and particle coincided in the last calc_t
  std::string panel_text;  // the window's top panel

  // Normalisation of the spline and the displayed curve (spline + bump).
  void update_spline_field() override;
  // The nodes and the curve as stored: normalised at the first
  // recalculation, not while reading (a stored density reads back to the
  // same heights and values).
  void load_config(object_stream& stream) override;
  void update_specdens();
  // The root's update_data, then recalc.
  void update_data() override;
  // Only while Ctrl is held (or latched).
  void mouse_zoom(int x, int y, unsigned shift) override;
  void mouse_dezoom(int x, int y, unsigned shift) override;

  // e_m (1 - f S) for the host value and t.
  std::complex<double> calc_effeps(std::complex<double> e_m, std::complex<double> t);
  // The bump at n (0 outside its interval).
  double bump_value(double n) const;
  // Heights and plot millimetres on the (linear) y axis.
  float y_value_from_screen(float s) const;
  float screen_value_from_y(float v) const;

 private:
  float fraction() const;
  float percolation() const;
  bool loading_ = false;
};

// t over the spectral range of the mixture (0 where host and particle meet).
class TBergman_t_function : public Tgeneric_complex_field {
 public:
  explicit TBergman_t_function(std::string name = "t function");
  TPara_bergman_df* ptp = nullptr;  // not owned
  // t at every point of its own grid; nothing while a link is missing.
  void update_t();
};

class Tbergman_df : public basic_mix_df<TDielectric_function, TPara_bergman_df> {
 public:
  explicit Tbergman_df(std::string name = {});
  ~Tbergman_df() override;

  TPara_bergman_df& para_bergman() { return parameters(); }
  std::unique_ptr<Tspec_dens> spectral;
  std::unique_ptr<TBergman_t_function> t_function;
  bool show_spectral_density = false;
  bool show_t_function = false;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_after_loading() override;
  void update_data() override;
  void update_plot() override;
  int no_of_fit_parameters() override;
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;
  void do_plot(drawing_surface& canvas) override;
  void create_treeview_item(object_tree_node*& parent) override;
  void recalc() override;
  // t = e_m/(e_m - e_p); -1e10 - 1e10 i (and same_df set) when
  // |e_m - e_p|^2 < 1e-10.
  std::complex<double> calc_t(std::complex<double> e_m, std::complex<double> e_p);
  // The range command: the range dialog, then recalculation when both
  // materials are linked.
  void range_command();

 protected:
  std::complex<float> mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) override;
  void link_parts();
};

void register_bergman_type(class type_registry& registry);
