#pragma once
// The glass coating wizard and what it shares with the foil and screen print
// wizards: the pane inversion of an uncoated glass pane, and the scheme of a
// wizard that collects spectra step by step onto one spectral grid.
//
// Pane inversion of an incoherent slab of thickness d (cm) with two equal
// surfaces from its reflectance R and transmittance T (fractions) at the
// wavenumber nu (1/cm):
//   A = T^2 + 2 - (1 - R)^2
//   r = (A - sqrt(A^2 - 8R + 4R^2)) / (2 (2 - R))         one surface
//   kappa = -ln((R - r) / (r T)) / (4 pi nu d)              extinction
//   n = (1 + r + sqrt(4r - (1 - r)^2 kappa^2)) / (1 - r)    refractive index
//   t_i = exp(-4 pi nu d kappa)                             internal transmittance
//   r_i = ((n - 1)/(n + 1))^2                               surface reflectance used further on
// The glass of all three wizards is 0.4 cm thick.
//
// Coating extraction: a coating with front reflectance Rc, back reflectance
// Rc' and transmittance Tc on that glass gives, summed incoherently,
//   rho_1 = Rc + Tc^2 t_i^2 r_i / (1 - Rc' r_i t_i^2)        coating side
//   rho_2 = r_i + (1 - r_i)^2 t_i^2 Rc' / (1 - r_i Rc' t_i^2) glass side
//   tau   = Tc t_i (1 - r_i) / (1 - Rc' r_i t_i^2)
// and, with G = (1 - r_i)^2 + (rho_2 - r_i) r_i, the inversion is
//   Rc = rho_1 - tau^2 r_i / G,  Rc' = (rho_2 - r_i) / (t_i^2 G),  Tc = (1 - r_i) tau / (G t_i),
// each clamped to 0 .. 1.
//
// A point at which a logarithm or root is undefined cannot be computed; the
// wizards then refuse to finish, say where, and change nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layers/wizard_steps.h"

class field_base;
class Glass_coating;
class Tmeasured_coating_data;

inline constexpr double wizard_glass_thickness_cm = 0.4;

struct pane_inversion_result {
  bool valid = false;  // false where a logarithm or root is undefined
  double r = 0, kappa = 0, n = 0, t_i = 0, r_i = 0;
};
// With clamp_kappa a negative kappa is set to 0 before n and t_i are formed.
pane_inversion_result pane_inversion(double R, double T, double wavenumber, double d_cm, bool clamp_kappa);

struct coating_values {
  bool valid = false;
  double reflectance_top = 0, reflectance_bottom = 0, transmittance = 0;
};
coating_values extract_coating(double rho_s, double tau_s, double rho_1, double rho_2, double tau, double wavenumber);

// n and kappa of a material at one grid point; not valid where the
// inversion is undefined.
struct refractive_index_point {
  bool valid = false;
  double n = 0, kappa = 0;
};

// A wizard whose steps first/last_import_step each import one spectrum into
// an array on the grid of a target field; step 1 is an opening page, step 2
// sets the grid, the last step computes.
class Tspectra_wizard : public Tgeneric_wizard {
 public:
  explicit Tspectra_wizard(std::string caption);
  ~Tspectra_wizard() override;

  std::unique_ptr<Tgeneric_y_field> my_import_field;

  void update() override;
  void do_it() override;
  void do_it_2() override;
  bool step_finished() override;
  void restart() override;
  void draw_display(drawing_surface& canvas, int width, int height) override;

  // The grid of all spectra (none while the wizard has no target).
  virtual field_base* grid_field() const = 0;
  virtual void grid_range(float& lo, float& hi) const = 0;
  // Every array at the grid's length (new points 0).
  void size_arrays();
  // The array of an import step with its display texts, none elsewhere.
  struct step_spectrum {
    std::vector<float>* values = nullptr;
    std::string title, y_text;
  };
  virtual step_spectrum spectrum_of_step(int step) = 0;
  // Value i of the step's array := the import field at the wavenumber of grid point i.
  void resample_step(int step);

 protected:
  int first_import_step = 3, last_import_step = 3;
  std::vector<std::vector<float>*> arrays;
  // Step 2's action: set the grid (and what goes with it).
  virtual void set_grid() = 0;
  // The last step's computation; false when it refused.
  virtual bool compute() = 0;
  // The opening page.
  std::string welcome_title;
  std::vector<std::string> welcome_lines;
  std::vector<int> welcome_line_positions;  // k of (H - h) k / welcome_divisor
  int welcome_divisor = 10;
  std::string welcome_last_line, welcome_last_line_step_2;
  // "Problem: ... at x unit ..." for the first point that failed and the count.
  void report_undefined_points(const std::string& what, int first_bad, int bad_count);
  // The opening page's closing lines of a wizard whose import steps offer
  // "Divide by 100" (step 2, the grid, does not).
  void use_divide_by_100_hints();
  // The last step of a wizard whose result is a material of its own (the
  // grid is the material's): e1 = n^2 - kappa^2, e2 = 2 n kappa at every
  // grid point i from at(i, wavenumber); where a point has none, the report
  // names `what` and the material keeps its values.
  template <class Material, class Constants>
  bool set_material_from(Material& material, const std::string& what, Constants at);
};

template <class Material, class Constants>
bool Tspectra_wizard::set_material_from(Material& material, const std::string& what, Constants at) {
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(material.no_points, 0));
  std::vector<float> e1(n), e2(n);
  int first_bad = -1, bad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const refractive_index_point p = at(i, material.wavenumber_from_point(static_cast<std::int32_t>(i)));
    if (!p.valid) {
      if (first_bad < 0) first_bad = static_cast<int>(i);
      ++bad;
      continue;
    }
    e1[i] = static_cast<float>(p.n * p.n - p.kappa * p.kappa);
    e2[i] = static_cast<float>(2.0 * p.n * p.kappa);
  }
  if (bad > 0) {
    report_undefined_points(what, first_bad, bad);
    return false;
  }
  material.set_data(material.min, material.max, std::move(e1), std::move(e2));
  return true;
}

class Tglass_coating_wizard : public Tspectra_wizard {
 public:
  Tglass_coating_wizard();
  ~Tglass_coating_wizard() override;

  Glass_coating* my_coating = nullptr;  // set by the caller, not owned
  std::vector<float> rho_s, tau_s, rho_1, rho_2, tau;

  field_base* grid_field() const override;
  void grid_range(float& lo, float& hi) const override;
  step_spectrum spectrum_of_step(int step) override;
  void update() override;
  void draw_display(drawing_surface& canvas, int width, int height) override;

 protected:
  void set_grid() override;
  bool compute() override;
  Tmeasured_coating_data* data() const;
};
