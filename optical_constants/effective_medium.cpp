/*
 * Computes the dielectric function of a mixture of two materials, a matrix and embedded particles,
 * for several mixing formulas. basic_mix_df carries the common work: recalc refreshes both
 * materials, lets the derived model prepare its formula once and then mixes the two values at each
 * grid point. The parameter object holds the links to the materials, the flags that they are
 * assigned, and the volume fraction. Loading takes two steps, because links are stored as list
 * positions: load_config keeps the positions, and update_after_loading turns them into pointers
 * once the material list is filled.
 */
#include "optical_constants/effective_medium.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "optical_constants/looyenga_mixture.h"
#include "optical_constants/maxwell_garnett_mixture.h"
#include "optical_constants/additive_mixture.h"
#include "optical_constants/bruggeman_mixture.h"

// ----- shared helpers -----

void calc_t(float a_re, float a_im, float b_re, float b_im, float& t_re, float& t_im) {
  // Computes t = a / (a - b) as a times the conjugate of (a - b), divided by |a - b|^2. Example: a
  // = 4 and b = 1 give d = 3, n = 9 and t = 12 / 9 = 1.333.
  const float d_re = a_re - b_re, d_im = a_im - b_im;
  const double n = static_cast<double>(d_re) * d_re + static_cast<double>(d_im) * d_im;
  // When a and b are closer than 1e-5, the quotient is replaced by -1e10 in both parts, which
  // avoids a division by zero. The double version does this below 1e-10 and returns -1e20.
  if (n < 1e-10) {
    t_re = t_im = -1e10f;
    return;
  }
  t_re = static_cast<float>((static_cast<double>(a_re) * d_re + static_cast<double>(a_im) * d_im) / n);
  t_im = static_cast<float>((static_cast<double>(a_im) * d_re - static_cast<double>(a_re) * d_im) / n);
}

void calc_t_double(double a_re, double a_im, double b_re, double b_im, double& t_re, double& t_im) {
  const double d_re = a_re - b_re, d_im = a_im - b_im;
  const double n = d_re * d_re + d_im * d_im;
  if (n < 1e-20) {
    t_re = t_im = -1e20;
    return;
  }
  t_re = (a_re * d_re + a_im * d_im) / n;
  t_im = (a_im * d_re - a_re * d_im) / n;
}

// Compares the whole text exactly, so the base class's own "Generic mix DF" gives false.
bool is_mixed_df(const std::string& t) {
  return t == "Maxwell-Garnett model" || t == "Bruggeman model" || t == "Looyenga model" ||
         t == "Bergman representation";
}

std::uint32_t mixed_colour(std::uint32_t host, std::uint32_t particle, float f) {
  std::uint32_t result = 0;
  for (int shift : {0, 8, 16}) {
    // Each of the three low bytes is interpolated separately: f = 0 gives the host, f = 1 the
    // particle. Example: 100 and 201 with f = 0.5 give 150.5, cut to 150. The mask in the sum
    // keeps a channel from spilling into the next one; the top byte of the result stays 0.
    const double ch = (host >> shift) & 0xFF, cp = (particle >> shift) & 0xFF;
    const auto c = static_cast<std::int32_t>(std::trunc((cp - ch) * f + ch));
    result += static_cast<std::uint32_t>(c & 0xFF) << shift;
  }
  return result;
}

// ----- mix_parameters -----

std::string mix_parameters::matrix_name() const { return matrix_df ? matrix_df->df_object().object_name : ""; }
// Like its neighbours, this may be called before a material is assigned and then returns an empty
// text, or 0 for the colours.
std::string mix_parameters::particle_name() const { return particle_df ? particle_df->df_object().object_name : ""; }
std::string mix_parameters::matrix_type_spec() const { return matrix_df ? matrix_df->df_object().type_spec : ""; }
std::string mix_parameters::particle_type_spec() const {
  return particle_df ? particle_df->df_object().type_spec : "";
}
std::uint32_t mix_parameters::matrix_color_in_list() const {
  return matrix_df ? matrix_df->df_object().color_in_list : 0;
}
std::uint32_t mix_parameters::particle_color_in_list() const {
  return particle_df ? particle_df->df_object().color_in_list : 0;
}

// Without a matrix, re and im stay unchanged, so callers set them beforehand. The same holds for
// the particle.
void mix_parameters::matrix_interpol(float x, float& re, float& im) const {
  if (matrix_df) matrix_df->df_interpol(x, re, im);
}

void mix_parameters::particle_interpol(float x, float& re, float& im) const {
  if (particle_df) particle_df->df_interpol(x, re, im);
}

void mix_parameters::update_subobjects() {
  for (dielectric_function_link* df : {matrix_df, particle_df}) {
    if (!df) continue;
    // A material that is itself a mixture recalculates here and so refreshes its own two materials
    // in turn. The mark is cleared afterwards because that recalculation sets it.
    df->df_object().update_data();
    df->df_object().data_changed = false;
  }
}

// The links are plain pointers to materials owned elsewhere; deleting a linked material would
// leave them dangling. The comparison is by address, not by name.
bool mix_parameters::refuses_deletion_of(const vexor_object& object) const {
  return (matrix_df && &matrix_df->df_object() == &object) || (particle_df && &particle_df->df_object() == &object);
}

// Returns the text the entry field should show. "0.25" is kept and sets 0.25, while "25", a
// negative number or unreadable text sets the fraction to 0 and returns "0.0".
std::string mix_parameters::fraction_entry(const std::string& text) {
  float v = 0.0f;
  if (number_from_string(trim(text), v) && v >= 0.0f && v <= 1.0f) {
    volume_fraction = v;
    return text;
  }
  volume_fraction = 0.0f;
  return "0.0";
}

// Keeps flag and pointer in step, since recalc asks for both; a null pointer clears the
// assignment. The mixture is not recalculated here.
void mix_parameters::assign_matrix(dielectric_function_link* df) {
  matrix_df = df;
  matrix = df != nullptr;
  update_display();
}

void mix_parameters::assign_particle(dielectric_function_link* df) {
  particle_df = df;
  particle = df != nullptr;
  update_display();
}

// ----- parameter objects -----

nv_generic_para_mix_df::nv_generic_para_mix_df(std::string name) : nv_generic_vexor_object(std::move(name)) {
  type_spec = "Generic para mix df";
}

// Stores only the flags and the fraction. The links to the materials are saved by the mixture as
// list positions.
void nv_generic_para_mix_df::store_config(object_stream& s) {
  nv_generic_vexor_object::store_config(s);
  s.write_bool(matrix);
  s.write_bool(particle);
  s.write_f32(volume_fraction);
}

// All values are read before the first member changes, so a read that throws leaves the object as
// it was.
void nv_generic_para_mix_df::load_config(object_stream& s) {
  const root_part_record root = read_root_part(s);
  const bool m = s.read_bool();
  const bool p = s.read_bool();
  const float f = s.read_f32();
  apply_root_part(root);
  matrix = m;
  particle = p;
  volume_fraction = f;
}

void nv_generic_para_mix_df::update_display() {
  if (window()) window()->refresh();
}

nv_para_brugge_df::nv_para_brugge_df(std::string name) : nv_generic_para_mix_df(std::move(name)) {
  type_spec = "Bruggeman model parameters";
}

nv_para_add_df::nv_para_add_df(std::string name) : nv_generic_para_mix_df(std::move(name)) {
  type_spec = "Add susceptibilities parameters";
}

TGeneric_Para_mix_df::TGeneric_Para_mix_df(std::string c) : caption(std::move(c)) {}

// A label is renewed only while its material is assigned; otherwise it keeps its earlier text.
void TGeneric_Para_mix_df::Update() {
  if (matrix) matrix_label = matrix_name();
  if (particle) particle_label = particle_name();
}

void TGeneric_Para_mix_df::store_config(object_stream& s) const {
  s.write_bool(matrix);
  s.write_bool(particle);
  s.write_f32(volume_fraction);
}

void TGeneric_Para_mix_df::load_config(object_stream& s) {
  const bool m = s.read_bool();
  const bool p = s.read_bool();
  const float f = s.read_f32();
  matrix = m;
  particle = p;
  volume_fraction = f;
  // The edit text is not stored, so it is rebuilt from the fraction to keep the two equal.
  vf_edit = general_number_text(f);
}

// ----- the mixture base -----

template <class Material, class Para>
basic_mix_df<Material, Para>::basic_mix_df(std::string name)
    : Material(std::move(name)), para_(std::make_unique<Para>()) {
  this->type_spec = "Generic mix DF";
  // Some parameter types are objects with a name and an owner, others are plain form data; only
  // the former can take these two values.
  if constexpr (std::is_base_of_v<vexor_object, Para>) {
    para_->object_name = this->object_name + " parameters";
    para_->owner = this;
  }
}

template <class Material, class Para>
basic_mix_df<Material, Para>::~basic_mix_df() = default;

template <class Material, class Para>
void basic_mix_df<Material, Para>::report_once(const std::string& text) {
  // Lets one message through until recalc or calculate_explicitly resets the flag, so a problem
  // that recurs at many grid points is shown once.
  if (reported_) return;
  reported_ = true;
  report_recalculation_problem(text);
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::recalc() {
  reported_ = false;
  // With a material missing, the old grid values stay and data_changed is not set.
  if (!para_->matrix || !para_->particle || !para_->matrix_df || !para_->particle_df) {
    report_once(" One or two dielectric functions undefined ! ");
    return;
  }
  para_->update_subobjects();
  // Comes after the refresh, so that anything the formula takes from the two materials is current,
  // and before the loop, because it is needed once and not per point.
  prepare_formula();
  const std::int32_t n = this->no_points;
  // A negative number of points is treated as an empty grid.
  this->real_data.resize(static_cast<std::size_t>(std::max<std::int32_t>(n, 0)));
  this->imag_data.resize(this->real_data.size());
  for (std::int32_t i = 0; i < n; ++i) {
    const float x = this->wavenumber_from_point(i);
    float mr = 0, mi = 0, pr = 0, pi = 0;
    para_->matrix_interpol(x, mr, mi);
    para_->particle_interpol(x, pr, pi);
    const std::complex<float> e = mix_on_grid({mr, mi}, {pr, pi});
    this->real_data[static_cast<std::size_t>(i)] = e.real();
    this->imag_data[static_cast<std::size_t>(i)] = e.imag();
  }
  this->data_changed = true;
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::calculate_explicitly(float wavenumber, float& re, float& im) {
  // Without both materials, re and im keep the caller's values. Unlike recalc, this does not
  // refresh the materials first; it uses them in their present state.
  if (!para_->matrix_df || !para_->particle_df) return;
  reported_ = false;
  prepare_formula();
  float mr = 0, mi = 0, pr = 0, pi = 0;
  para_->matrix_interpol(wavenumber, mr, mi);
  para_->particle_interpol(wavenumber, pr, pi);
  const std::complex<float> e = mix_explicitly({mr, mi}, {pr, pi});
  re = e.real();
  im = e.imag();
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::update_data() {
  // Recalculates every time, without asking whether something changed. The colour follows because
  // a nested mixture gets its own new colour during recalc.
  recalc();
  update_color();
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) {
  // The base sets the new grid first; recalc then fills it.
  Material::set_range(new_min, new_max, n, unit);
  recalc();
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::update_color() {
  if (!mixes_colour()) return;
  this->color_in_list =
      mixed_colour(para_->matrix_color_in_list(), para_->particle_color_in_list(), para_->volume_fraction);
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::update_after_loading() {
  if (df_list) {
    // The material at a stored position; none outside the list.
    const auto material_at = [this](std::int32_t i) -> dielectric_function_link* {
      // The stored position -1 stands for "not assigned" and gives null here, as does an entry
      // that is not a material. The existing link and flag are then left alone.
      if (i < 0 || i >= df_list->item_count()) return nullptr;
      return dynamic_cast<dielectric_function_link*>(df_list->the_list[static_cast<std::size_t>(i)].get());
    };
    if (dielectric_function_link* m = material_at(temp_matrix)) {
      para_->matrix_df = m;
      para_->matrix = true;
    }
    if (dielectric_function_link* p = material_at(temp_particle)) {
      para_->particle_df = p;
      para_->particle = true;
    }
  }
  para_->update_display();
  // Setting the same name again passes it on to the parameter object, whose name is derived from
  // it.
  if constexpr (!Material::form_based) this->change_name(this->object_name);
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::change_name(const std::string& name) {
  Material::change_name(name);
  if constexpr (std::is_base_of_v<vexor_object, Para>) para_->change_name(name + " parameters");
}

// Fit parameters count from 1 and there is at most one, the volume fraction; models without a
// fraction give an empty name.
template <class Material, class Para>
std::string basic_mix_df<Material, Para>::name_of_fit_parameter(int n) {
  return (has_fraction() && n == 1) ? "Volume fraction" : "";
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::get_fit_parameter(int n, int& decimals, float& value) {
  decimals = 4;
  value = (has_fraction() && n == 1) ? para_->volume_fraction : 0.0f;
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::set_fit_parameter(int n, float value) {
  if (!has_fraction() || n != 1) return;
  // A fit may step outside the physical range: 1.2 becomes 1 and -0.1 becomes 0.
  para_->volume_fraction = std::clamp(value, 0.0f, 1.0f);
  if constexpr (std::is_base_of_v<TGeneric_Para_mix_df, Para>) {
    para_->vf_edit = trim(single_to_string(para_->volume_fraction, 14, -1));
  }
  para_->update_display();
  update_color();
  // Only marks the change; the grid values follow with the next recalc or update_data.
  this->data_changed = true;
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::store_config(object_stream& s) {
  Material::store_config(s);
  // The fraction is in the stream only for models that have one, so load_config has to ask the
  // same question to stay aligned with the data.
  if (has_fraction()) s.write_f32(para_->volume_fraction);
  const auto position = [this](dielectric_function_link* df) -> std::int32_t {
    if (!df || !df_list) return -1;
    return df_list->index_of(&df->df_object());
  };
  // A cleared flag stores -1 even if a pointer is still set.
  s.write_i32(para_->matrix ? position(para_->matrix_df) : -1);
  s.write_i32(para_->particle ? position(para_->particle_df) : -1);
}

template <class Material, class Para>
void basic_mix_df<Material, Para>::load_config(object_stream& s) {
  material_record r;
  this->read_material_record(s, r);
  const float f = has_fraction() ? s.read_f32() : para_->volume_fraction;
  const std::int32_t m = s.read_i32();
  const std::int32_t p = s.read_i32();
  this->apply_material_record(r);
  para_->volume_fraction = f;
  if constexpr (std::is_base_of_v<TGeneric_Para_mix_df, Para>) {
    para_->vf_edit = trim(single_to_string(f, 14, -1));
  }
  // The positions wait here until update_after_loading; up to then the links still point to the
  // previous materials.
  temp_matrix = m;
  temp_particle = p;
}

// The member bodies are in this source file, so each pair of material and parameter type has to be
// instantiated here. A new mixture type needs its own line, or linking fails.
template class basic_mix_df<TDielectric_function, TPara_mwg_df>;
template class basic_mix_df<TDielectric_function, TPara_looy_df>;
template class basic_mix_df<nv_dielectric_function, nv_para_brugge_df>;
template class basic_mix_df<nv_dielectric_function, nv_para_add_df>;
template class basic_mix_df<TDielectric_function, TPara_bergman_df>;

// Follows the same rule as the volume fraction: numbers from 0 to 1 are accepted, anything else
// becomes 0 and "0.0".
std::string TPara_bergman_df::perc_editChange(const std::string& text) {
  float v = 0.0f;
  if (number_from_string(trim(text), v) && v >= 0.0f && v <= 1.0f) {
    percolation = v;
    perc_edit = text;
  } else {
    percolation = 0.0f;
    perc_edit = "0.0";
  }
  // Set for refused entries too, because those also change the percolation value, to 0.
  topology_changed = true;
  return perc_edit;
}
