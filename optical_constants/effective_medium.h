#pragma once
// Effective-medium materials: the dielectric function is computed, point by
// point of the mixture's own grid, from a host material (e_m, "matrix"), a
// particle material (e_p) and the particle volume fraction f. The formulas
// (maxwell_garnett_mixture.h, looyenga_mixture.h, bruggeman_mixture.h, additive_mixture.h) are
// written in the variable
//   t = e_m / (e_m - e_p)    (t = -1e10 - 1e10 i when |e_m - e_p|^2 < 1e-10;
//                             -1e20 - 1e20 i in double precision below 1e-20).
// Each material is read at the mixture's wavenumbers by its own grid
// interpolation, whatever its range, unit or point count.
//
// A mixture owns its parameter object (fraction and the two links, which are
// not owned: the material list owns every material). It keeps the material
// list that created it (material_list.h: material_list_member), stores the
// list positions of its partners (-1 for none) after its own fields and makes
// the links in update_after_loading, once the whole list is there.
//
// A recalculation with a partner missing leaves the grid as it is and
// reports " One or two dielectric functions undefined ! " once (to the
// message board when nobody can answer).

#include <complex>
#include <cstdint>
#include <memory>
#include <string>

#include "optical_constants/material_list.h"
#include "optical_constants/material.h"
#include "optical_constants/imported_dielectric_function.h"

// Host, particle and fraction, shared by every parameter kind.
class mix_parameters {
 public:
  virtual ~mix_parameters() = default;

  float volume_fraction = 0.0f;
  dielectric_function_link* matrix_df = nullptr;    // host, not owned
  dielectric_function_link* particle_df = nullptr;  // particle, not owned
  bool matrix = false;                              // host assigned
  bool particle = false;                            // particle assigned

  std::string matrix_name() const;
  std::string particle_name() const;
  // Type names of the partners; empty (31 zero bytes when stored) for none.
  std::string matrix_type_spec() const;
  std::string particle_type_spec() const;
  std::uint32_t matrix_color_in_list() const;
  std::uint32_t particle_color_in_list() const;
  // eps of a partner at the wavenumber; the outputs stay when it is missing.
  void matrix_interpol(float x, float& re, float& im) const;
  void particle_interpol(float x, float& re, float& im) const;
  // update_data of each linked partner, then its data-changed mark cleared.
  void update_subobjects();
  // False for the host and the particle material.
  bool refuses_deletion_of(const vexor_object& object) const;
  // The fraction edit: a number in [0, 1] is taken; anything else enters 0
  // and the edit text becomes "0.0". Returns the edit text afterwards.
  std::string fraction_entry(const std::string& text);
  // Links a partner as a drop onto its label does.
  void assign_matrix(dielectric_function_link* df);
  void assign_particle(dielectric_function_link* df);
  virtual void update_display() {}
};

// Non-visual parameter object ("Generic para mix df"). Stored after its root
// part: matrix flag byte, particle flag byte, fraction Single.
class nv_generic_para_mix_df : public nv_generic_vexor_object, public mix_parameters {
 public:
  explicit nv_generic_para_mix_df(std::string name = {});
  bool delete_ok(vexor_object& object) override { return !refuses_deletion_of(object); }
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_display() override;
};

class nv_para_brugge_df : public nv_generic_para_mix_df {
 public:
  explicit nv_para_brugge_df(std::string name = {});
};

class nv_para_add_df : public nv_generic_para_mix_df {
 public:
  explicit nv_para_add_df(std::string name = {});
};

// Parameter form of the form-based mixtures and of the anisotropic layer.
class TGeneric_Para_mix_df : public mix_parameters {
 public:
  explicit TGeneric_Para_mix_df(std::string caption = {});
  std::string caption;
  std::string vf_edit = "0.0";
  std::string matrix_label = "none", particle_label = "none";
  // Shows the partners' names on the labels of the assigned partners.
  void Update();
  void update_display() override { Update(); }
  void vf_editChange(const std::string& text) { vf_edit = fraction_entry(text); }
  void load_config(object_stream& stream);
  void store_config(object_stream& stream) const;
};

class TPara_mwg_df : public TGeneric_Para_mix_df {
 public:
  TPara_mwg_df() : TGeneric_Para_mix_df("Maxwell Garnett effective medium formula") {}
};

class TPara_looy_df : public TGeneric_Para_mix_df {
 public:
  TPara_looy_df() : TGeneric_Para_mix_df("Looyenga effective medium formula") {}
};

class Tspec_dens;

// Parameter form of the Bergman representation: fraction, links and the
// percolation strength g0 (0 <= g0 <= 1).
class TPara_bergman_df : public TGeneric_Para_mix_df {
 public:
  TPara_bergman_df() : TGeneric_Para_mix_df("Parameters for Bergman DF") {}
  float percolation = 0.0f;
  std::string perc_edit = "0.0";
  Tspec_dens* point_to_spectral = nullptr;  // not owned
  bool topology_changed = false;  // f or g0 edited since the last update_data
  // A number in [0, 1] is taken as g0; anything else enters 0 and the edit
  // text becomes "0.0". Returns the edit text afterwards.
  std::string perc_editChange(const std::string& text);
  std::string vf_edit_change(const std::string& text) {
    vf_editChange(text);
    topology_changed = true;
    return vf_edit;
  }
};

class Tanisotropic_data : public TGeneric_Para_mix_df {
 public:
  Tanisotropic_data() : TGeneric_Para_mix_df("Anisotropic Data") {}
};

// t = a / (a - b) in Single and in Double precision.
void calc_t(float a_re, float a_im, float b_re, float b_im, float& t_re, float& t_im);
void calc_t_double(double a_re, double a_im, double b_re, double b_im, double& t_re, double& t_im);
// True for "Maxwell-Garnett model", "Bruggeman model", "Looyenga model" and
// "Bergman representation".
bool is_mixed_df(const std::string& type_name);
// Channel-wise trunc((c_particle - c_host) f + c_host) of two colours.
std::uint32_t mixed_colour(std::uint32_t host, std::uint32_t particle, float f);

// The mixture base over the material form and the parameter kind.
template <class Material, class Para>
class basic_mix_df : public Material, public mixture_material_parts {
 public:
  explicit basic_mix_df(std::string name);
  ~basic_mix_df() override;

  Tdf_list* df_list = nullptr;  // the list that created it (not owned)
  std::int32_t temp_matrix = -1, temp_particle = -1;  // stored positions

  Para& parameters() { return *para_; }
  Para* pointer_to_para() { return para_.get(); }

  // ----- what the material list uses of a mixture -----
  void set_df_list(Tdf_list* list) override { df_list = list; }
  Tdf_list* material_list() const override { return df_list; }
  std::string host_material_name() const override { return para_->matrix_name(); }
  std::string particle_material_name() const override { return para_->particle_name(); }
  void set_part_positions(int host_position, int particle_position) override {
    temp_matrix = host_position;
    temp_particle = particle_position;
  }
  mix_parameters& mix_para() override { return *para_; }

  // The common loop: partners up to date, then the formula at every point.
  void recalc() override;
  void update_data() override;
  void set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) override;
  void calculate_explicitly(float wavenumber, float& re, float& im) override;
  void update_after_loading() override;
  void update_color() override;
  // Renames the mixture and (non-visual) its parameter object to the name
  // followed by " parameters".
  void change_name(const std::string& name) override;
  bool delete_ok(vexor_object& object) override { return !para_->refuses_deletion_of(object); }

  // Fit parameter 1: the volume fraction (mixtures with a fraction).
  int no_of_fit_parameters() override { return has_fraction() ? 1 : 0; }
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  virtual bool has_fraction() const { return true; }
  virtual bool mixes_colour() const { return true; }
  // Called once per recalculation before the points (constants of f).
  virtual void prepare_formula() {}
  // The mixture of one point on the grid.
  virtual std::complex<float> mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) = 0;
  // The mixture at one wavenumber (calculate_explicitly); the grid formula
  // unless a mixture computes it otherwise.
  virtual std::complex<float> mix_explicitly(std::complex<float> e_m, std::complex<float> e_p) {
    return mix_on_grid(e_m, e_p);
  }
  // Reports a message of the running recalculation once.
  void report_once(const std::string& text);

  std::unique_ptr<Para> para_;
  bool reported_ = false;
};

extern template class basic_mix_df<TDielectric_function, TPara_mwg_df>;
extern template class basic_mix_df<TDielectric_function, TPara_looy_df>;
extern template class basic_mix_df<nv_dielectric_function, nv_para_brugge_df>;
extern template class basic_mix_df<nv_dielectric_function, nv_para_add_df>;
extern template class basic_mix_df<TDielectric_function, TPara_bergman_df>;
