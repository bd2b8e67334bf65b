#pragma once
// The dielectric function model ("Dielectric function model"): a material
// whose grid values are the sum of the terms of its susceptibility list,
//   eps(x_i) = sum over the terms of calc(nu_i),  nu_i the wavenumber of point i,
// recomputed by recalc (the whole grid) when update_data finds the list
// changed. Fit parameters are counted through the terms in list order.
//   nv_df_model  non-visual (list nv_susceptibility_controller)
//   Tdf_model    form-based (list Tsusceptibility_controller); with an empty
//                list its recalc sets the grid to 0 + 0i, where the
//                non-visual model leaves the grid as it is.
//
// Stored: the material part, then the list. Model files (".dfm") are object
// files of the model; the old 16-bit model files (first 31 bytes "Model
// dielectric function") are read as well. Loads are all or nothing.

#include <memory>
#include <string>
#include <vector>

#include "optical_constants/material.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/susceptibility_list.h"

inline constexpr const char* type_name_df_model = "Dielectric function model";

template <class Material, class List>
class basic_df_model : public Material {
 public:
  static constexpr bool form_based = Material::form_based;

  explicit basic_df_model(std::string name);
  ~basic_df_model() override;

  std::unique_ptr<List> suscept_list;

  // ----- computation -----
  void recalc() override;
  // Recalculates when the list is marked changed, then clears the mark.
  void update_data() override;
  // Sets the grid and recalculates.
  void set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) override;
  void update_lists() override;
  // The sum of the terms at one wavenumber, without the grid.
  void calculate_explicitly(float wavenumber, float& re, float& im) override;
  // Wavenumbers of the grid points (cached until the grid changes).
  const std::vector<float>& grid_wavenumbers();

  // ----- fit parameters counted through the terms -----
  int no_of_fit_parameters() override;
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;
  virtual int number_of_fit_parameters_of_susceptibility(int i);
  virtual std::string name_of_fit_parameter_of_susceptibility(int i, int j);
  virtual float value_of_fit_parameter_of_susceptibility(int i, int j);
  virtual int susceptibility_offset(const susceptibility* term);
  // The term that owns parameter n (the innermost one through nested
  // Kramers-Kronig models) and the number of parameters before its outer
  // term; none (offset unchanged) when no term owns n.
  susceptibility* get_susceptibility(int n, int& offset);

  // ----- operations -----
  void remove_weak_oscillators(float threshold);
  void add_kim_oscillator(const std::string& name, float position, float strength, float damping, float the_switch);
  bool evaluate_request(const std::string& request, float& value) override;
  float resistivity() override;
  float conductivity() override;
  float mobility() override;
  float gervais_condition() override;
  // "add kim oscillator,<name>,<position>,<strength>,<damping>,<switch>"
  // (the four numbers are formulas).
  bool object_command(const std::string& name, const std::string& command) override;
  void create_treeview_item(object_tree_node*& parent) override;

  // ----- streams -----
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  bool is_old_file_type(const std::string& leading_name) const override;
  void read_old_file(object_stream& stream) override;

  std::vector<float> wavenumbers_;
  float cached_min_ = 0.0f, cached_max_ = 0.0f;
  std::int32_t cached_n_ = -1;
  spec_unit_type cached_unit_ = spec_unit_type::none;
};

class nv_df_model : public basic_df_model<nv_dielectric_function, nv_susceptibility_controller> {
 public:
  explicit nv_df_model(std::string name = {});
};

class Tdf_model : public basic_df_model<TDielectric_function, Tsusceptibility_controller> {
 public:
  explicit Tdf_model(std::string name = {});
};

extern template class basic_df_model<nv_dielectric_function, nv_susceptibility_controller>;
extern template class basic_df_model<TDielectric_function, Tsusceptibility_controller>;
