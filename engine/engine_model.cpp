// The engine main window: lists and lifecycle, the recalculation pipeline,
// fit control and rating, and the formula function server.

#include "engine/engine_model.h"

#include "engine/batch_fit_engine.h"
#include "engine/substrate_wizard.h"

#include "engine/configuration_database.h"
#include "engine/customer_database_forms.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/plot_parameters.h"
#include "views/int_quant_view.h"
#include "views/script_views.h"
#include "core/dispatcher.h"
#include "core/drawing_surface.h"
#include "core/file_access.h"
#include "core/folders.h"
#include "core/type_registry.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "engine/automation_client.h"
#include "optical_constants/vacuum.h"
#include "fitting/fit_parameter.h"
#include "core/bulk_analysis_folders.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_action.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/master_model_slaves.h"
#include "fitting/special_computations.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/gradient_definition.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/wave_amplitudes.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "optical_constants/susceptibility_terms.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/spectra_list.h"
#include "spectrometer_drivers/tec5_library.h"
#include "spectrometer_drivers/virtual_spectrometer.h"
#include "spectra/spectrum_statistics.h"
#include "views/view_page.h"
#include "views/text_views.h"
#include "views/view_pages.h"
// After the list headers (the accessor optical_function would hide the class).
#include "engine/automation_timer.h"
#include "engine/engine_automation.h"
#include "engine/external_instances.h"
#include "engine/script_interpreter.h"
#include "core/generations.h"
#include "engine/script_commands_automation.h"
#include "engine/bulk_analysis.h"

bool suppress_thickness_information_flag = false;
bool suppress_material_information_flag = false;
std::string tec5_specific_ini_file;
std::vector<float> global_peak_position_averaged;

namespace {

TVEXOR_98_main* the_engine_window = nullptr;

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Round to the nearest integer, ties to even.
int round_even(float x) { return static_cast<int>(std::nearbyint(x)); }

// The susceptibility list of a model material, or none.
nv_susceptibility_controller* term_list_of(vexor_object* material) {
  if (auto* m = dynamic_cast<nv_df_model*>(material)) return m->suscept_list.get();
  if (auto* m = dynamic_cast<Tdf_model*>(material)) return m->suscept_list.get();
  return nullptr;
}

}  // namespace

TVEXOR_98_main* engine_main_window_instance() { return the_engine_window; }

void engine_settings::initialize_km_fit_parameters() {
  km_fit_min = 300;
  km_fit_max = 2500;
  km_fit_s_min = 0.1f;
  km_fit_s_max = 200;
  km_fit_k_min = 0.1f;
  km_fit_k_max = 200;
  km_fit_np = 20;
  km_grid_k = 10;
  km_grid_s = 10;
  km_fit_unit = 1;
  km_fit_grid = false;
  km_fit_incl_nb = false;
}

// ---------------------------------------------------------------------------
// program-wide values of the configuration

configuration_globals configuration_globals::current() {
  configuration_globals g;
  g.database_path = program_wide_settings().database_path;
  g.font_string = drawing().font_string;
  g.suppress_thickness_information_flag = ::suppress_thickness_information_flag;
  g.suppress_material_information_flag = ::suppress_material_information_flag;
  g.use_subscript_superscript_control_chars = drawing().use_subscript_superscript_control_chars;
  for (int i = 0; i < pen_count; ++i) {
    g.pen_width[static_cast<std::size_t>(i)] = drawing().pen_info[static_cast<std::size_t>(i)].width;
    g.pen_colour[static_cast<std::size_t>(i)] = drawing().pen_info[static_cast<std::size_t>(i)].color;
  }
  g.honey_mode_global_mobility = ::honey_mode_global_mobility;
  g.honey_mode_use_global_mobility = ::honey_mode_use_global_mobility;
  g.ojl_model_minimum_gamma = ::ojl_model_minimum_gamma;
  g.tec5_specific_ini_file = ::tec5_specific_ini_file;
  g.global_peak_position = ::global_peaks.position;
  g.global_peak_height = ::global_peaks.height;
  g.global_peak_number_of = ::global_peaks.number_of;
  g.global_peak_position_averaged = ::global_peak_position_averaged;
  return g;
}

void configuration_globals::apply() const {
  program_wide_settings().database_path = database_path;
  drawing().font_string = font_string;
  ::suppress_thickness_information_flag = suppress_thickness_information_flag;
  ::suppress_material_information_flag = suppress_material_information_flag;
  drawing().use_subscript_superscript_control_chars = use_subscript_superscript_control_chars;
  for (int i = 0; i < pen_count; ++i) {
    drawing().pen_info[static_cast<std::size_t>(i)].width = pen_width[static_cast<std::size_t>(i)];
    drawing().pen_info[static_cast<std::size_t>(i)].color = pen_colour[static_cast<std::size_t>(i)];
  }
  ::honey_mode_global_mobility = honey_mode_global_mobility;
  ::honey_mode_use_global_mobility = honey_mode_use_global_mobility;
  ::ojl_model_minimum_gamma = ojl_model_minimum_gamma;
  ::tec5_specific_ini_file = tec5_specific_ini_file;
  ::global_peaks.number_of = global_peak_number_of;
  ::global_peaks.position = global_peak_position;
  ::global_peaks.height = global_peak_height;
  ::global_peak_position_averaged = global_peak_position_averaged;
}

// ---------------------------------------------------------------------------
// The adapters of one set of lists

class engine_fit_sources : public fit_source_lists {
 public:
  explicit engine_fit_sources(configuration_lists& l) : l_(&l) {}
  void rebind(configuration_lists& l) { l_ = &l; }

  int material_count() override { return l_->the_df_list ? l_->the_df_list->item_count() : 0; }
  vexor_object* material(int i) override {
    return (i >= 0 && i < material_count()) ? l_->the_df_list->the_list[static_cast<std::size_t>(i)].get() : nullptr;
  }
  int material_position(const vexor_object* m) override { return l_->the_df_list ? l_->the_df_list->index_of(m) : -1; }
  std::string material_caption(vexor_object* m) override { return object_name(m); }
  std::uint32_t material_colour(vexor_object* m) override { return m ? m->color_in_list : colour_white; }
  bool material_is_model(vexor_object* m) override { return term_list_of(m) != nullptr; }
  int term_count(vexor_object* m) override {
    auto* t = term_list_of(m);
    return t ? t->term_count() : 0;
  }
  susceptibility* term(vexor_object* m, int i) override {
    auto* t = term_list_of(m);
    return t ? t->term(i) : nullptr;
  }
  int term_position(vexor_object* m, const susceptibility* s) override {
    auto* t = term_list_of(m);
    if (!t) return -1;
    for (int i = 0; i < t->term_count(); ++i)
      if (t->term(i) == s) return i;
    return -1;
  }
  void mark_terms_changed(vexor_object* m) override {
    if (auto* t = term_list_of(m)) t->data_changed = true;
  }
  std::uint32_t term_colour(susceptibility* s) override { return s ? s->color_in_list : colour_white; }
  fit_object* layer(int i) override { return l_->stacks ? l_->stacks->get_layer(i) : nullptr; }
  int layer_position(const fit_object* f) override {
    auto* layer = dynamic_cast<const generic_layer*>(f);
    return (l_->stacks && layer) ? l_->stacks->layer_index(layer) : -1;
  }
  std::uint32_t layer_colour(fit_object* f) override {
    auto* layer = dynamic_cast<generic_layer*>(f);
    return layer ? layer->color_in_list() : colour_white;
  }
  std::string layer_name(fit_object* f) override {
    auto* layer = dynamic_cast<generic_layer*>(f);
    return (l_->stacks && layer) ? l_->stacks->layer_name(layer) : std::string();
  }
  int stack_count() override { return l_->stacks ? l_->stacks->item_count() : 0; }
  vexor_object* stack(int i) override { return l_->stacks ? l_->stacks->stack(i) : nullptr; }
  int stack_position(const vexor_object* s) override { return l_->stacks ? l_->stacks->index_of(s) : -1; }
  int spectrum_count() override { return l_->the_spectra ? l_->the_spectra->count() : 0; }
  vexor_object* spectrum(int i) override { return l_->the_spectra ? l_->the_spectra->spectrum(i) : nullptr; }
  int spectrum_position(const vexor_object* s) override { return l_->the_spectra ? l_->the_spectra->index_of(s) : -1; }
  std::string caption(vexor_object* o) override { return o ? o->object_name : std::string(); }
  std::uint32_t parameter_colour(vexor_object* o, int, int) override { return o ? o->color_in_list : colour_white; }
  int master_count() override { return l_->masters ? l_->masters->no_masters() : 0; }
  master_parameter* master(int i) override { return l_->masters ? l_->masters->master(i) : nullptr; }
  int master_position(const master_parameter* m) override { return l_->masters ? l_->masters->master_index(m) : -1; }

 private:
  configuration_lists* l_;
};

namespace {

// A layer stack as the integral quantities compute it.
class iq_stack_adapter : public iq_layer_stack {
 public:
  explicit iq_stack_adapter(Tlayer_controller& s) : s_(s) {}
  bool prepare_layer_list_new() override { return s_.prepare_layer_list_new(); }
  void compute_r_t(float wavenumber, float angle, int polarisation, float& r, float& t) override {
    s_.prepare_wavenumber_new(wavenumber, angle);
    s_.compute_r_t(wavenumber, angle, static_cast<std::uint8_t>(polarisation), r, t);
  }
  // The stack's grid pass (the batch kernel where it applies), one
  // polarisation; 0 for any other, where compute_r_t writes nothing.
  void compute_r_t_grid(std::span<const float> wavenumbers, float angle, int polarisation, float* r,
                        float* t) override {
    std::fill_n(r, wavenumbers.size(), 0.0f);
    std::fill_n(t, wavenumbers.size(), 0.0f);
    if (polarisation != 0 && polarisation != 1) return;
    grid_.assign(wavenumbers.size(), layers::sp_results{});
    s_.compute_r_t_grid(wavenumbers, angle, grid_,
                        polarisation == 0 ? layers::batch_polarizations::s_only : layers::batch_polarizations::p_only);
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      r[p] = grid_[p].refl[polarisation];
      t[p] = grid_[p].trans[polarisation];
    }
  }
  // The stack's grid pass with the flows into its thick layers (the batch
  // kernel where it applies), one polarisation; all 0 for any other, where
  // compute_r_t writes nothing and the flows would be those of no point.
  void compute_r_t_flow_grid(std::span<const float> wavenumbers, float angle, int polarisation, float* r, float* t,
                             double* flows) override {
    const std::size_t n = wavenumbers.size(), K = static_cast<std::size_t>(thick_layer_count());
    std::fill_n(r, n, 0.0f);
    std::fill_n(t, n, 0.0f);
    std::fill_n(flows, n * K, 0.0);
    if (polarisation != 0 && polarisation != 1) return;
    grid_.assign(n, layers::sp_results{});
    flows_.assign(2 * K * n, 0.0);
    s_.compute_r_t_flow_grid(wavenumbers, angle, grid_, flows_,
                             polarisation == 0 ? layers::batch_polarizations::s_only
                                               : layers::batch_polarizations::p_only);
    for (std::size_t p = 0; p < n; ++p) {
      r[p] = grid_[p].refl[polarisation];
      t[p] = grid_[p].trans[polarisation];
      std::copy_n(flows_.data() + (2 * p + static_cast<std::size_t>(polarisation)) * K, K, flows + p * K);
    }
  }
  void compute_partial_r_t(int first, int last, float wavenumber, float angle, int polarisation, float& r,
                           float& t) override {
    r = t = 0.0f;
    s_.prepare_wavenumber_new(wavenumber, 0.0f);
    s_.compute_partial_r_t(first, last, wavenumber, angle, static_cast<std::uint8_t>(polarisation), r, t);
  }
  // The stack's grid pass of the sections (the batch kernel where it applies), one polarisation.
  void compute_partial_r_t_grid(int first, int last, std::span<const float> wavenumbers, float angle,
                                int polarisation, float* r, float* t) override {
    grid_.assign(wavenumbers.size(), layers::sp_results{});
    if (polarisation == 0 || polarisation == 1)
      s_.compute_partial_r_t_grid(first, last, wavenumbers, angle, grid_,
                                  polarisation == 0 ? layers::batch_polarizations::s_only
                                                    : layers::batch_polarizations::p_only);
    const int k = polarisation == 1 ? 1 : 0;
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      r[p] = grid_[p].refl[k];
      t[p] = grid_[p].trans[k];
    }
  }
  float sheet_resistance() override { return s_.sheet_resistance(); }
  std::vector<std::string> sound_insulation_stack() override {
    std::vector<std::string> lines;
    s_.build_sound_insulation_stack(lines);
    return lines;
  }

  // ----- the glazing model's view of the flattened list -----
  void clear_flip_stack() override { s_.flip_stack = false; }
  int thick_layer_count() const override { return static_cast<int>(s_.comp.space_list.size()); }
  bool thick_layer_is_gas(int j) const override {
    if (j < 0 || j >= thick_layer_count()) return false;
    const int at = s_.comp.space_list[static_cast<std::size_t>(j)].layer_index;
    return at >= 0 && at < layer_count() && s_.simple_layer_list[static_cast<std::size_t>(at)]->is_gas_layer();
  }
  void prepare_wavenumber(float wavenumber) override { s_.prepare_wavenumber_new(wavenumber, 0.0f); }
  int layer_count() const override {
    // The records and the layers are one list only while both were built together.
    return s_.comp.simple_layer_list.size() == s_.simple_layer_list.size()
               ? static_cast<int>(s_.simple_layer_list.size())
               : 0;
  }
  layer_entry layer(int j) const override {
    layer_entry e;
    if (j < 0 || j >= layer_count()) return e;
    simple_layer* l = s_.simple_layer_list[static_cast<std::size_t>(j)];
    e.simple = true;
    e.type_id = l->type_id;
    if (auto* inv = dynamic_cast<inverted_measured_coating*>(l); inv && inv->the_original)
      e.source_type_id = inv->the_original->type_id;
    e.coherent = l->coherent;
    e.gas = l->is_gas_layer();
    e.thickness = l->thickness;
    e.material_name = l->material_name();
    e.density = l->density();
    e.dynamic_viscosity = l->dynamic_viscosity();
    e.thermal_conductivity = l->thermal_conductivity();
    e.specific_heat = l->specific_heat();
    for (std::size_t k = 0; k < s_.comp.space_list.size(); ++k)
      if (s_.comp.space_list[k].layer_index == j) e.thick_index = static_cast<int>(k);
    return e;
  }
  gas_state gas_properties(int j, bool iso52022, float T) const override {
    gas_state g;
    if (j < 0 || j >= layer_count()) return g;
    const simple_layer* l = s_.simple_layer_list[static_cast<std::size_t>(j)];
    if (iso52022) {
      g.density = l->iso52022_density(T);
      g.dynamic_viscosity = l->iso52022_dynamic_viscosity(T);
      g.thermal_conductivity = l->iso52022_thermal_conductivity(T);
      g.specific_heat_capacity = l->iso52022_specific_heat_capacity(T);
    } else {
      g.density = l->iso15099_density(T);
      g.dynamic_viscosity = l->iso15099_dynamic_viscosity(T);
      g.thermal_conductivity = l->iso15099_thermal_conductivity(T);
      g.specific_heat_capacity = l->iso15099_specific_heat_capacity(T);
    }
    return g;
  }
  void compute_intensity_flow(float angle, int polarisation) override {
    layers::compute_intensity_flow(s_.comp, angle, static_cast<std::uint8_t>(polarisation));
  }
  double net_flow(int k) const override {
    if (k < 0 || k >= thick_layer_count()) return 0.0;
    const layers::a_space& sp = s_.comp.space_list[static_cast<std::size_t>(k)];
    return sp.s_inc_q_correction - sp.s_ainc_q_correction;
  }

 private:
  Tlayer_controller& s_;
  std::vector<layers::sp_results> grid_;
  std::vector<double> flows_;
};

class iq_spectrum_adapter : public iq_spectrum {
 public:
  explicit iq_spectrum_adapter(TSpectrum_simulation& s) : s_(s), lifetime_(s.lifetime()) {}
  // The spectrum this view was made for has been freed.
  bool orphaned() const { return lifetime_.expired(); }
  std::string name() const override { return s_.object_name; }
  float interpol(float wavenumber) const override { return s_.interpol(wavenumber); }
  float experiment_interpol(float wavenumber) const override {
    return s_.experiment ? s_.experiment->interpol(wavenumber) : 0.0f;
  }
  std::uint32_t color_in_list() const override { return s_.color_in_list; }
  iq_layer_stack* layer_stack() override {
    if (!s_.layer_stack) return nullptr;
    if (!stack_ || stack_for_ != s_.layer_stack) {
      stack_ = std::make_unique<iq_stack_adapter>(*s_.layer_stack);
      stack_for_ = s_.layer_stack;
    }
    return stack_.get();
  }
  float incidence_angle() const override { return s_.incidence_angle; }
  void set_incidence_angle(float a) override { s_.incidence_angle = a; }
  void recalc() override { s_.recalc(); }
  // Electroluminescence spectra: the observation angle as the window's
  // text (width 6, 3 decimals) and the internal efficiency spectrum.
  bool is_el_simulation() const override { return el() != nullptr; }
  std::string output_angle_text() const override {
    const TEL_Spectrum_Simulation* e = el();
    return e ? single_to_string(e->out_angle, 6, 3) : std::string();
  }
  void set_output_angle_text(const std::string& text) override {
    TEL_Spectrum_Simulation* e = el();
    float v = 0.0f;
    if (e && number_from_string(trim(text), v)) e->out_angle = v;
  }
  float internal_efficiency(float wavenumber) const override {
    const TEL_Spectrum_Simulation* e = el();
    return e && e->ie && e->ie->field ? e->ie->field->interpol(wavenumber) : 1.0f;
  }
  bool own_emissivity_settings(std::array<float, 103>& eps, std::array<bool, 103>& computed) const override {
    eps = s_.my_u_value.eps;
    computed = s_.my_u_value.compute_eps;
    return true;
  }
  TSpectrum_simulation& spectrum() { return s_; }
  TEL_Spectrum_Simulation* el() const { return dynamic_cast<TEL_Spectrum_Simulation*>(&s_); }

 private:
  TSpectrum_simulation& s_;
  std::weak_ptr<const void> lifetime_;  // of s_
  std::unique_ptr<iq_stack_adapter> stack_;
  Tlayer_controller* stack_for_ = nullptr;
};

}  // namespace

class engine_iq_sources : public integral_quantity_sources {
 public:
  engine_iq_sources(configuration_lists& l, TVEXOR_98_main& main) : l_(&l), main_(main) {}
  void rebind(configuration_lists& l) { l_ = &l; }
  int spectrum_count() const override { return l_->the_spectra ? l_->the_spectra->count() : 0; }
  // One view per spectrum, kept while the spectrum lives so that a quantity
  // holds the same view from call to call. Views of freed spectra are dropped
  // here; a spectrum made later at a freed one's address gets a view of its own.
  iq_spectrum* spectrum(int i) override {
    TSpectrum_simulation* s = l_->the_spectra ? l_->the_spectra->spectrum(i) : nullptr;
    if (!s) return nullptr;
    std::erase_if(adapters_, [](const auto& entry) { return entry.second->orphaned(); });
    auto& slot = adapters_[s];
    if (!slot) slot = std::make_unique<iq_spectrum_adapter>(*s);
    return slot.get();
  }
  std::size_t views_kept() const { return adapters_.size(); }
  bool owned_by_engine() const override { return true; }
  bool configuration_still_ok() const override { return ::configuration_still_ok; }
  void set_configuration_still_ok(bool ok) override { ::configuration_still_ok = ok; }
  void update_data_without_integral_quantities_and_special_computations() override {
    main_.update_data_without_integral_quantities_and_special_computations();
  }
  bool function_evaluation(const std::string& request, float& value) override {
    return main_.function_evaluation(request, value);
  }
  // A quantity shown by an integral quantity view of a page stays.
  bool can_delete_quantity(const integral_quantity& q) override {
    if (!l_->views) return true;
    bool ok = true;
    for (int p = 0; p < l_->views->item_count(); ++p)
      if (TView_list* page = l_->views->page(p))
        for (int e = 0; e < page->element_count(); ++e)
          if (auto* v = dynamic_cast<int_quant_view*>(page->element(e)); v && !v->quantity_delete_ok(q)) ok = false;
    return ok;
  }
  void update_objects_depending_on_spectrum(iq_spectrum& s, const integral_quantity* except) override {
    main_.update_objects_depending_on_spectrum(s, except);
  }

  // Fluctuating quantities: the stacks' layers first, then the master
  // parameters, numbered from 1.
  int no_fluctuating_quantities() override { return stack_quantities() + master_quantities(); }
  void fl_backup_values() override { main_.fl_backup_values(); }
  void fl_restore_values() override { main_.fl_restore_values(); }
  void fl_random_values() override {
    if (l_->stacks) l_->stacks->fl_random_values();
    if (l_->masters) l_->masters->fl_random_values();
  }
  void update_data() override { main_.update_data(); }
  void update_plot() override { main_.update_plot(); }
  void set_view_label(const std::string& label, const std::string& text) override {
    if (l_->views) l_->views->set_label(label, text);
  }
  void fl_hi_value(int i) override { set_quantity(i, 1); }
  void fl_original_value(int i) override { set_quantity(i, 0); }
  void fl_lo_value(int i) override { set_quantity(i, -1); }
  std::string fl_variation_ID(int i) override {
    const int n = stack_quantities();
    if (i >= 1 && i <= n) return l_->stacks->fl_variation_id(i);
    if (i > n && l_->masters) return l_->masters->fl_variation_id(i - n);
    return {};
  }

 private:
  int stack_quantities() const { return l_->stacks ? l_->stacks->no_fluctuating_quantities() : 0; }
  int master_quantities() const { return l_->masters ? l_->masters->no_fluctuating_quantities() : 0; }
  // which: 1 high, 0 remembered, -1 low value.
  void set_quantity(int i, int which) {
    const int n = stack_quantities();
    if (i >= 1 && i <= n) {
      if (which > 0) l_->stacks->fl_hi_value(i);
      else if (which < 0) l_->stacks->fl_lo_value(i);
      else l_->stacks->fl_original_value(i);
    } else if (i > n && l_->masters) {
      if (which > 0) l_->masters->fl_hi_value(i - n);
      else if (which < 0) l_->masters->fl_lo_value(i - n);
      else l_->masters->fl_original_value(i - n);
    }
  }

  configuration_lists* l_;
  TVEXOR_98_main& main_;
  std::map<const TSpectrum_simulation*, std::unique_ptr<iq_spectrum_adapter>> adapters_;
};

// ---------------------------------------------------------------------------
// configuration_lists

configuration_lists::configuration_lists() = default;
configuration_lists::configuration_lists(configuration_lists&& other) noexcept { *this = std::move(other); }
configuration_lists& configuration_lists::operator=(configuration_lists&& other) noexcept {
  if (this == &other) return *this;
  // Free what this set held in the order of the window's destruction.
  configuration_lists old;
  old.the_df_list = std::move(the_df_list);
  old.the_fit_parameters = std::move(the_fit_parameters);
  old.the_spectra = std::move(the_spectra);
  old.masters = std::move(masters);
  old.views = std::move(views);
  old.stacks = std::move(stacks);
  old.fp_sets = std::move(fp_sets);
  old.distributions = std::move(distributions);
  old.the_spectrometers = std::move(the_spectrometers);
  old.the_functions = std::move(the_functions);
  old.final_numbers = std::move(final_numbers);
  old.the_special_computations = std::move(the_special_computations);
  old.int_quants = std::move(int_quants);
  old.parameter_variation_the_parameter = std::move(parameter_variation_the_parameter);
  old.parameter_animation_the_parameter = std::move(parameter_animation_the_parameter);
  old.fit_sources = std::move(fit_sources);
  old.iq_sources = std::move(iq_sources);
  the_df_list = std::move(other.the_df_list);
  the_fit_parameters = std::move(other.the_fit_parameters);
  the_spectra = std::move(other.the_spectra);
  masters = std::move(other.masters);
  views = std::move(other.views);
  stacks = std::move(other.stacks);
  fp_sets = std::move(other.fp_sets);
  distributions = std::move(other.distributions);
  the_spectrometers = std::move(other.the_spectrometers);
  the_functions = std::move(other.the_functions);
  final_numbers = std::move(other.final_numbers);
  the_special_computations = std::move(other.the_special_computations);
  int_quants = std::move(other.int_quants);
  parameter_variation_the_parameter = std::move(other.parameter_variation_the_parameter);
  parameter_animation_the_parameter = std::move(other.parameter_animation_the_parameter);
  km_fit_layer = other.km_fit_layer;
  sliders = std::move(other.sliders);
  workbook_block = std::move(other.workbook_block);
  batch_block = std::move(other.batch_block);
  fit_sources = std::move(other.fit_sources);
  iq_sources = std::move(other.iq_sources);
  if (fit_sources) fit_sources->rebind(*this);
  if (iq_sources) iq_sources->rebind(*this);
  return *this;
}

configuration_lists::~configuration_lists() {
  // Destruction order of the window: the lists that refer to others first.
  int_quants.reset();
  parameter_variation_the_parameter.reset();
  parameter_animation_the_parameter.reset();
  the_special_computations.reset();
  final_numbers.reset();
  the_functions.reset();
  the_spectrometers.reset();
  distributions.reset();
  fp_sets.reset();
  views.reset();
  masters.reset();
  the_spectra.reset();
  stacks.reset();
  the_df_list.reset();
  the_fit_parameters.reset();
}

std::size_t configuration_lists::integral_quantity_spectrum_views() const {
  return iq_sources ? iq_sources->views_kept() : 0;
}

void configuration_lists::create(TVEXOR_98_main& owner, bool with_int_quants, bool with_first_items) {
  fit_sources = std::make_unique<engine_fit_sources>(*this);
  iq_sources = std::make_unique<engine_iq_sources>(*this, owner);
  if (with_int_quants) {
    int_quants = std::make_unique<Tint_quant_list>();
    int_quants->owner = &owner;
    int_quants->the_spectra = iq_sources.get();
  }
  the_df_list = std::make_unique<Tdf_list>();
  the_df_list->owner = &owner;
  the_df_list->set_sql_store(owner.MySQL_database_window.get());
  the_df_list->author_name = [&owner] { return owner.username; };
  the_df_list->material_picture = [&owner](vexor_object& material) {
    return owner.material_picture ? owner.material_picture(material) : std::string();
  };
  stacks = std::make_unique<Tlayer_stack_list>();
  stacks->owner = &owner;
  stacks->the_df_list = the_df_list.get();
  stacks->sql_store = owner.MySQL_database_window.get();
  // The level commands of the stacks make layer fit parameters in the fit
  // parameter list of the window whose lists these are at the time.
  stacks->fit_parameter_sink = [&owner](int layer_index, int parameter, const std::string& option) {
    if (!owner.the_fit_parameters) return;
    owner.the_fit_parameters->new_fit_parameter(fit_source_layer, layer_index, -1, -1, parameter);
    owner.the_fit_parameters->apply_fit_option_to_last_fitparameter(option);
  };
  if (with_first_items) stacks->new_layer_stack();
  the_spectra = std::make_unique<Tspectra_list>();
  the_spectra->owner = &owner;
  the_spectra->customer_databases = owner.customer_forms.get();
  the_spectra->the_layer_stacks = stacks.get();
  // The first spectrum gets a name of its own (new items are "Dummy name"):
  // the status bar and the spectra page show it from the first start.
  if (with_first_items)
    if (vexor_object* first = the_spectra->new_item(type_name_rtatr)) first->change_name("Spectrum");
  masters = std::make_unique<Tmaster_parameters>();
  masters->owner = &owner;
  views = std::make_unique<Tviews_list>();
  views->owner = &owner;
  views->picture_folder = file_in_executable_directory("pictures/");
  fp_sets = std::make_unique<nv_fp_set_list>("Fit parameter sets");
  fp_sets->owner = &owner;
  distributions = std::make_unique<nv_distribution_list>("Distribution list");
  distributions->owner = &owner;
  the_spectrometers = std::make_unique<nv_spectrometer_list>("Spectrometer list");
  the_spectrometers->owner = &owner;
  the_spectrometers->run_script_by_name = [&owner](const std::string& script) {
    if (owner.views) owner.views->execute_script_by_name(script);
  };
  the_spectrometers->value_from_name = [&owner](const std::string& text) { return owner.value_from_name(text); };
  the_functions = std::make_unique<nv_function_list>("Optical functions");
  the_functions->owner = &owner;
  final_numbers = std::make_unique<nv_final_number_list>("Final numbers");
  final_numbers->owner = &owner;
  the_special_computations = std::make_unique<nv_special_computations_list>("Special computations");
  the_special_computations->owner = &owner;
  the_special_computations->the_boss = &owner;
  distributions->layer_stacks = stacks.get();
  the_fit_parameters = std::make_unique<Tfit_parameter_list>(&owner);
  the_fit_parameters->owner = &owner;
  parameter_variation_the_parameter = std::make_unique<fit_parameter>();
  parameter_animation_the_parameter = std::make_unique<fit_parameter>();
  parameter_variation_the_parameter->sources = fit_sources.get();
  parameter_animation_the_parameter->sources = fit_sources.get();
}

void configuration_lists::clean_up() {
  views->clear();
  the_spectrometers->clear();
  the_special_computations->clear();
  distributions->clear();
  the_functions->clear();
  final_numbers->clear();
  fp_sets->clear();
  the_fit_parameters->clear();
  the_spectra->clear();
  stacks->clear();
  the_df_list->clear();
  sliders.clear();
  km_fit_layer = nullptr;
}

// ---------------------------------------------------------------------------
// The formula function server (OF, IQ, FP)

class TVEXOR_98_main::formula_server : public equation::formula_function_server {
 public:
  explicit formula_server(TVEXOR_98_main& m) : m_(m) {}
  equation::server_answer function_evaluation_by_number(float x) override {
    return {m_.function_evaluation_by_number(x), true};
  }
  equation::server_answer int_value(int i) override { return {m_.int_value(i), true}; }
  equation::server_answer fit_parameter_value(int i) override { return {m_.fit_parameter_value(i), true}; }

 private:
  TVEXOR_98_main& m_;
};

// ---------------------------------------------------------------------------
// creation and destruction

void register_engine_object_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_spectra_types(object_types());
    register_material_types(object_types());
    register_simulation_types(object_types());
    register_view_element_types();
    register_device_types();
    register_driver_device_types();
    // tec5 systems initialised from the configuration's own ini file read it here.
    tec5_specific_ini_file_source() = [] { return ::tec5_specific_ini_file; };
    register_master_model_slaves();
  });
}

TVEXOR_98_main::TVEXOR_98_main(int signature) : Tgeneric_vexor_object("VEXOR"), quor_signature(signature) {
  register_engine_object_types();
  MySQL_database_window = std::make_unique<Tconfig_db_access>();
  // The connection profiles the user stored (passwords from the secret store).
  MySQL_database_window->read_stored_profiles();
  customer_forms = std::make_unique<engine_customer_forms>();
  the_engine_window = this;
  // Script elements of the pages run their scripts through the engine that owns them.
  // They count as the configuration's scripts while they run.
  struct configuration_script {
    TVEXOR_98_main& m;
    explicit configuration_script(TVEXOR_98_main& e) : m(e) { ++m.configuration_scripts_running; }
    ~configuration_script() { --m.configuration_scripts_running; }
  };
  script_runner().execute_script = [](vexor_object* boss, const std::vector<std::string>& lines) {
    auto* engine = dynamic_cast<TVEXOR_98_main*>(boss);
    if (!engine) return false;
    configuration_script running(*engine);
    return engine->execute_script(lines);
  };
  script_runner().process_script_line = [](vexor_object* boss, const std::string& line) {
    auto* engine = dynamic_cast<TVEXOR_98_main*>(boss);
    if (!engine) return false;
    configuration_script running(*engine);
    return engine->process_script_line(line);
  };
  // File fields of spectra and devices keep to the folders of this engine's configuration.
  open_configuration_source() = [] {
    return the_engine_window ? the_engine_window->configuration_in_use() : configuration_origin{};
  };
  type_spec = "VEXOR main window";
  formula_server_ = std::make_unique<formula_server>(*this);
  equation::function_server = formula_server_.get();
  path_for_automatic_spectrum_export = file_in_application_directory("automatic_spectrum_export/");
  path_for_automatic_substrate_update = file_in_application_directory("automatic_substrate_update/");
  program_workbook = std::make_unique<Treport_window>(this);
  set_report_window(program_workbook.get());
  // Spreadsheet imports and exports of spectra work on private workbooks.
  if (!private_workbook_factory_slot())
    set_private_workbook_factory([] { return std::make_unique<Treport_window>(); });
  the_book = std::make_unique<Treport_window>(this);
  the_batch_control = std::make_unique<Treport_window>(this);
  the_batch_control->caption = "Batch control";
  configuration_lists::create(*this, quor_signature != 0, true);
  fit.tolerance = tolerance;
  fit.time_threshold = time_threshold;
  fit.deviation_threshold = deviation_threshold;
  fit.max_fit_iterations = max_fit_iterations;
  fit.smallest_deviation = -1.0f;
  initialize_km_fit_parameters();
  automation_adapter_ = std::make_unique<engine_automation_adapter>(*this);
  the_fit_parameters->json_export_fit_parameters = [this] { ::json_export_fit_parameters(automation_target()); };
  the_fit_parameters->json_import_fit_parameters = [this] { ::json_import_fit_parameters(automation_target()); };
  interpreter_ = std::make_unique<script_interpreter>();
  add_model_commands(*interpreter_, *automation_adapter_);
  add_verification_commands(*interpreter_);
  script_operations_ = std::make_unique<engine_script_operations>(*this);
  add_automation_commands(*interpreter_, *this, *script_operations_);
  automation_timer_ = std::make_unique<class automation_timer>(*automation_adapter_);
  automation_timer_->on_switch = [this](bool running, std::int32_t interval) {
    if (automation_timer_switched) automation_timer_switched(running, interval);
  };
  update_menu();
}

TVEXOR_98_main::~TVEXOR_98_main() {
  if (fit_control_) {
    fit_control_->stop();
    fit_control_.reset();
  }
  prepare_shutdown();
  if (report_window() == program_workbook.get()) set_report_window(nullptr);
  if (equation::function_server == formula_server_.get()) equation::function_server = nullptr;
  if (the_engine_window == this) the_engine_window = nullptr;
}

bool TVEXOR_98_main::process_command_line(const std::vector<std::string>& arguments) {
  if (take_embedding_argument(arguments)) return true;
  if (quor_signature != 0) return true;
  return open_command_line_file(arguments, "start.vx2", "VEXOR", {".vx2", ".vx98"});
}

bool TVEXOR_98_main::take_embedding_argument(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && arguments[0] == "-Embedding") {
    embedded = true;
    hidden = true;
    return true;
  }
  hidden = false;
  return false;
}

bool TVEXOR_98_main::open_command_line_file(const std::vector<std::string>& arguments, const std::string& start_file,
                                            const char* caption, std::initializer_list<std::string_view> extensions) {
  if (arguments.empty()) {
    load_existing_configuration(file_in_executable_directory(start_file));
    return true;
  }
  std::string name;
  for (const auto& a : arguments) name += (name.empty() ? "" : " ") + a;
  if (!std::filesystem::exists(name)) {
    user_interaction_service().show_message(caption, "File doesn´t exist!", message_kind::error);
    return false;
  }
  const std::string ext = lower(std::filesystem::path(name).extension().string());
  if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) {
    std::string accepted;
    for (auto e : extensions) accepted += (accepted.empty() ? "" : " or ") + std::string(e);
    const std::string hint = designer_only_hint(name);
    report_error("Error: " + name + " is not a configuration file (" + accepted + "); nothing was loaded." +
                 (hint.empty() ? std::string() : " " + hint + "."));
    return false;
  }
  // A configuration that is refused (damaged, newer, not a configuration)
  // fails the command line as a missing one does.
  return load_existing_configuration(name);
}

bool TVEXOR_98_main::load_existing_configuration(const std::string& file_name) {
  if (!std::filesystem::exists(file_name) || !load_configuration_file(file_name)) return false;
  history_snapshot();
  return true;
}

void TVEXOR_98_main::report_error(const std::string& text) {
  if (embedded || !user_interaction_service().interactive())
    message_board_message(text);
  else
    user_interaction_service().show_message("VEXOR", text, message_kind::error);
}

// ---------------------------------------------------------------------------
// lookups

vexor_object* TVEXOR_98_main::object_from_name(const std::string& name) {
  const std::string n = lower(trim(name));
  if (n == "materials") return the_df_list.get();
  if (n == "layer stacks") return stacks.get();
  if (vexor_object* s = stacks->object_from_name(name)) return s;
  if (n == "spectra") return the_spectra.get();
  if (n == "fit parameters") return the_fit_parameters.get();
  if (n == "master parameters") return masters.get();
  if (n == "optical functions") return the_functions.get();
  if (n == "final numbers") return final_numbers.get();
  return nullptr;
}

std::string TVEXOR_98_main::name_from_object(const vexor_object* o) {
  if (!o) return {};
  if (o == the_df_list.get()) return "Materials";
  if (o == stacks.get()) return "Layer stacks";
  std::string s = stacks->name_from_object(o);
  if (!s.empty()) return s;
  if (o == the_spectra.get()) return "Spectra";
  if (o == the_fit_parameters.get()) return "Fit parameters";
  if (o == masters.get()) return "Master parameters";
  if (o == the_functions.get()) return "Optical functions";
  if (o == final_numbers.get()) return "Final numbers";
  return {};
}

Tlayer_controller* TVEXOR_98_main::the_layer_controller(int i) const { return stacks->stack(i); }

int TVEXOR_98_main::the_layer_controller_index(const vexor_object* stack) const { return stacks->index_of(stack); }

generic_layer* TVEXOR_98_main::the_layer(int i, int j) const {
  Tlayer_controller* s = stacks->stack(i);
  return s ? s->item(j) : nullptr;
}

int TVEXOR_98_main::the_layer_index(const generic_layer* layer) const {
  for (int k = 0; k < stacks->item_count(); ++k)
    if (Tlayer_controller* s = stacks->stack(k))
      for (int j = 0; j < s->item_count(); ++j)
        if (s->item(j) == layer) return j;
  return -1;
}

Tlayer_controller* TVEXOR_98_main::the_layer_controller_of_layer(const generic_layer* layer) const {
  for (int k = 0; k < stacks->item_count(); ++k)
    if (Tlayer_controller* s = stacks->stack(k))
      for (int j = 0; j < s->item_count(); ++j)
        if (s->item(j) == layer) return s;
  return nullptr;
}

bool TVEXOR_98_main::fill_field(const std::string& name, int n, float minimum, float maximum, spec_unit_type unit,
                                std::vector<float>& values) {
  return the_df_list->fill_field(name, n, minimum, maximum, unit, values) ||
         the_spectra->fill_field(name, n, minimum, maximum, unit, values);
}

void TVEXOR_98_main::broadcast(const std::string& message) {
  the_df_list->broadcast(message);
  stacks->broadcast(message);
  the_spectra->broadcast(message);
  the_fit_parameters->broadcast(message);
  views->broadcast(message);
}

namespace {
// An integral quantity computed from the spectrum keeps it.
bool spectrum_free_of_quantities(const Tint_quant_list* quantities, const vexor_object& object) {
  if (!quantities) return true;
  for (int i = 0; i < quantities->item_count(); ++i) {
    const integral_quantity* q = quantities->item(i);
    auto* a = q ? dynamic_cast<iq_spectrum_adapter*>(q->the_spectrum_object) : nullptr;
    if (a && static_cast<const vexor_object*>(&a->spectrum()) == &object) {
      show_error_message("Object cannot be deleted. It is used by the integral quantity " + q->full_name() + ".");
      return false;
    }
  }
  return true;
}

// Views point at parts an object owns and frees with itself: a parameter
// view at a layer of a stack, a field view at a device's own window.
bool parts_free_of_views(Tviews_list& views, vexor_object& object) {
  if (auto* stack = dynamic_cast<Tlayer_controller*>(&object)) {
    for (int i = 0; i < stack->item_count(); ++i)
      if (!views.part_delete_ok(static_cast<const fit_object*>(stack->item(i)))) return false;
  } else if (auto* device = dynamic_cast<generic_spectrometer*>(&object)) {
    vexor_object* field = device->default_field();
    if (field && field != &object && !views.delete_ok(*field)) return false;
  }
  return true;
}
}  // namespace

bool TVEXOR_98_main::delete_ok(vexor_object& object) {
  return the_df_list->delete_ok(object) && stacks->delete_ok(object) && the_spectra->delete_ok(object) &&
         the_fit_parameters->delete_ok(object) && views->delete_ok(object) && parts_free_of_views(*views, object) &&
         (!distributions || distributions->delete_ok(object)) && spectrum_free_of_quantities(int_quants.get(), object);
}

generic_view* TVEXOR_98_main::active_view_object() const {
  return views && views->holds_element(active_view_element_) ? active_view_element_ : nullptr;
}

bool TVEXOR_98_main::part_delete_ok(const void* part) {
  if (part && part == static_cast<const void*>(static_cast<const fit_object*>(km_fit_layer))) {
    show_error_message("Object cannot be deleted - it is the layer of the KM fit.");
    return false;
  }
  return the_fit_parameters->delete_ok_pointer(part) && views->part_delete_ok(part);
}

bool TVEXOR_98_main::object_command(const std::string& command, const std::string& argument) {
  // Materials, devices, spectra, stacks, views, special computations, fit
  // parameters: the first list that takes the command ends the search.
  return the_df_list->object_command(command, argument) || the_spectrometers->object_command(command, argument) ||
         the_spectra->object_command(command, argument) || stacks->object_command(command, argument) ||
         views->object_command(command, argument) || the_special_computations->object_command(command, argument) ||
         the_fit_parameters->object_command(command, argument);
}

void TVEXOR_98_main::clean_up() {
  active_view_element_ = nullptr;
  configuration_lists::clean_up();
}

void TVEXOR_98_main::update_spectrometer_pointers() {
  // Each spectrum's 1-based device position becomes its device link; a
  // position outside the list binds nothing and is kept as it was read.
  for (int i = 0; i < the_spectra->count(); ++i) {
    TSpectrum_simulation* s = the_spectra->spectrum(i);
    if (!s) continue;
    const int index = s->spectrometer_index;
    generic_spectrometer* d = index >= 1 ? the_spectrometers->device(index - 1) : nullptr;
    s->my_spectrometer = d ? d->spectrum_link() : nullptr;
  }
}

int TVEXOR_98_main::spectrometer_position(const spectrum_device* device) const {
  if (!device) return 0;
  for (int i = 0; i < the_spectrometers->device_count(); ++i)
    if (the_spectrometers->device(i)->spectrum_link() == device) return i + 1;
  return 0;
}

iq_spectrum* TVEXOR_98_main::integral_quantity_spectrum(TSpectrum_simulation& spectrum) {
  if (!the_spectra || !iq_sources) return nullptr;
  for (int i = 0; i < the_spectra->count(); ++i)
    if (the_spectra->spectrum(i) == &spectrum) return iq_sources->spectrum(i);
  return nullptr;
}

bool TVEXOR_98_main::edit_u_value_parameters_of_stack(vexor_object& stack) {
  if (!the_spectra) return false;
  for (int i = 0; i < the_spectra->count(); ++i) {
    TSpectrum_simulation* s = the_spectra->spectrum(i);
    if (s && s->layer_stack && static_cast<vexor_object*>(s->layer_stack) == &stack) {
      s->edit_u_value_parameters();
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// recalculation pipeline

void TVEXOR_98_main::update_model_lists(const std::string& prefix, const char* slaves_line) {
  auto step = [&](auto&& work, const char* line) {
    if (configuration_still_ok) work();
    read_debug_info_message(prefix + line);
  };
  step([&] { the_fit_parameters->prepare_formulas(); }, "prepare formulas ok");
  step([&] { the_fit_parameters->compute_slaves(); }, slaves_line);
  step([&] { the_df_list->update_all_df(); }, "update df ok");
  step([&] { the_spectra->update_data(); }, "spectra ok");
  step([&] { distributions->update_data(); }, "distributions ok");
}

void TVEXOR_98_main::update_optical_functions(const std::string& prefix) {
  if (configuration_still_ok && !(global_fitting && exclude_optical_functions_from_fit)) {
    the_functions->update_data();
    read_debug_info_message(prefix + "functions ok");
  }
}

void TVEXOR_98_main::update_data_without_special_computations() {
  if (loading_configuration) return;
  try {
    configuration_still_ok = true;
    equation::function_server = formula_server_.get();
    update_model_lists("VEXOR ");
    update_optical_functions("VEXOR ");
    if (configuration_still_ok) {
      the_fit_parameters->compute_slaves();
      read_debug_info_message("VEXOR compute slaves ok");
      final_numbers->update_data();
      read_debug_info_message("VEXOR final numbers ok");
    }
  } catch (const std::exception&) {
    report_error("An error occurred during the computation!");
  }
}

void TVEXOR_98_main::update_data_without_integral_quantities_and_special_computations() {
  if (loading_configuration) return;
  try {
    configuration_still_ok = true;
    equation::function_server = formula_server_.get();
    update_model_lists("VEXOR no iq no sc ");
    update_optical_functions("VEXOR no iq no sc ");
    if (configuration_still_ok) the_fit_parameters->compute_slaves();
    final_numbers->update_data();
    read_debug_info_message("VEXOR no iq no sc final numbers ok");
  } catch (const std::exception&) {
    report_error("An error occurred during the computation!");
  }
}

void TVEXOR_98_main::update_data() {
  if (loading_configuration || busy_computing) return;
  busy_computing = true;
  struct guard {
    bool& b;
    ~guard() { b = false; }
  } g{busy_computing};
  update_data_without_special_computations();
  try {
    if (configuration_still_ok) the_special_computations->update_data();
  } catch (const std::exception&) {
    report_error("An error occurred during the computation!");
  }
  // The label is read again at most a few times a second, not at every
  // recalculation of a fit.
  const auto now = std::chrono::steady_clock::now();
  if (memory_usage_label.empty() || now - memory_read_at_ >= std::chrono::milliseconds(250)) {
    memory_read_at_ = now;
    try {
      memory_usage_label = "Memory used: " + std::to_string(currentmemoryusage());
    } catch (const std::exception&) {
      memory_usage_label.clear();
    }
  }
  equation::master_deviation = fit_deviation();
}

void TVEXOR_98_main::update_plot() {
  if (loading_configuration) return;
  views->update_positions();
  deviation_string = has_deviation() ? single_to_string(fit_deviation(), 10, 7) : no_deviation_text;
  compute_rating();
}

bool TVEXOR_98_main::has_deviation() { return the_spectra && the_spectra->has_measured_data(); }

double TVEXOR_98_main::view_fit_deviation() {
  return has_deviation() ? fit_deviation() : std::numeric_limits<double>::quiet_NaN();
}

void TVEXOR_98_main::object_edited(vexor_object& /*object*/) {
  if (loading_configuration) return;
  if (!fitting()) {
    update_fit_para_list();
    update_data();
    update_plot();
  }
  if (tree_edit_heard) tree_edit_heard();
}

void TVEXOR_98_main::update_fit_para_list() { the_fit_parameters->get_values_from_sources(); }

float TVEXOR_98_main::fit_deviation() { return the_spectra->deviation(); }
float TVEXOR_98_main::violation_of_experimental_limits() { return the_spectra->violation_of_experimental_limits(); }
float TVEXOR_98_main::violation_of_confidence_limits() { return the_spectra->violation_of_confidence_limits(); }
bool TVEXOR_98_main::set_experimental_limits_for_all_spectra() {
  if (!the_spectra) return false;
  the_spectra->set_experimental_error_limits_for_all_spectra_dialog();
  return true;
}

void TVEXOR_98_main::set_model_errors() { the_spectra->set_model_errors(); }

// ---------------------------------------------------------------------------
// fit control

fit_source_lists& TVEXOR_98_main::fit_sources() {
  return binding_lists ? *binding_lists->fit_sources : *configuration_lists::fit_sources;
}

fit_state& TVEXOR_98_main::fit_settings() { return fit; }

spectra_list_services* TVEXOR_98_main::spectra_list() { return the_spectra.get(); }
fit_parameter_list_services* TVEXOR_98_main::fit_parameter_list() { return the_fit_parameters.get(); }

bool TVEXOR_98_main::start() {
  if (fit.fitting || the_fit_parameters->no_fit_parameters() == 0) return false;
  if (automatic_substrate_update && automatic_substrate_update_do_it(*this)) update_data();
  fit.tolerance = tolerance;
  fit.time_threshold = time_threshold;
  fit.deviation_threshold = deviation_threshold;
  fit.max_fit_iterations = max_fit_iterations;
  fit.no_fit_restarts = no_fit_restarts;
  fit.skip_window_update_during_fit = skip_window_update_during_fit;
  if (fit_control_) fit_control_->wait();
  fit_control_ = std::make_unique<fit_controller>(*this, *the_fit_parameters);
  std::string why;
  if (!fit_control_->start(&why)) {
    report_error("The fit could not be started: " + why);
    return false;
  }
  // The stopwatch window times the fit.
  program_stopwatch().start();
  if (clock_switched) clock_switched();
  return true;
}

void TVEXOR_98_main::stop() {
  if (!fit.fitting || !fit_control_) return;
  fit_control_->stop();
  program_stopwatch().stop();
  if (clock_switched) clock_switched();
}

void TVEXOR_98_main::wait_for_fit() {
  if (fit_control_) fit_control_->wait();
}

void TVEXOR_98_main::global_start() {
  if (the_fit_parameters->no_fit_parameters() == 0 && fp_sets->no_fp_sets() == 0 && pre_fit_script.empty()) return;
  if (!the_spectra->measured_data_validation_ok()) {
    compute_rating();
    return;
  }
  // A fit run and the automation steps exclude each other.
  if (automation_timer_is_on()) stop_automation_timer();
  global_fitting = true;
  start_button_caption = "Stop";
  start_button_red = true;
  if (!pre_fit_script.empty()) views->execute_script_by_name(pre_fit_script);
  if (fp_sets->no_fp_sets() > 0) {
    fp_sets->grid_row = 1;
    if (!load_fp_set() || !start()) {
      global_stop();
      return;
    }
    fp_set_timer_enabled = true;
    if (timers_changed) timers_changed();
  } else if (the_fit_parameters->no_fit_parameters() == 0) {
    global_stop();
  } else if (!start()) {
    global_stop();
  }
}

void TVEXOR_98_main::fp_set_timer_tick() {
  if (!fp_set_timer_enabled || fit.fitting) return;
  fp_set_timer_enabled = false;
  if (timers_changed) timers_changed();
  const int next = fp_sets->grid_row + 1;
  if (fp_sets->grid_row < fp_sets->no_fp_sets() && next >= 1 && next <= fp_sets->no_fp_sets()) {
    fp_sets->grid_row = next;
    if (load_fp_set() && start()) {
      fp_set_timer_enabled = true;
      if (timers_changed) timers_changed();
    } else {
      global_stop();
    }
    return;
  }
  const bool after_last = fp_sets->grid_row >= fp_sets->no_fp_sets();
  global_stop();
  if (after_last) write_results();
}

bool TVEXOR_98_main::load_fp_set() {
  if (fp_sets->no_fp_sets() == 0 || fp_sets->grid_row < 1) return false;
  fp_set* set = fp_sets->set(fp_sets->grid_row);
  if (!set) return false;
  std::filesystem::path folder = std::filesystem::path(configuration_in_use().resolved_file).parent_path();
  const std::string file = (folder / set->filename).string();
  if (!load_fit_parameter_set(file)) return false;
  tolerance = set->tolerance;
  time_threshold = set->time_threshold;
  deviation_threshold = set->deviation_threshold;
  return true;
}

void TVEXOR_98_main::global_stop() {
  if (fp_sets->no_fp_sets() > 0 && fp_set_timer_enabled) {
    fp_set_timer_enabled = false;
    if (timers_changed) timers_changed();
  }
  stop();
  update_data();
  start_button_caption = "Start";
  start_button_red = false;
  global_fitting = false;
}

void TVEXOR_98_main::global_fit_finished() {
  update_data();
  write_results();
  start_button_caption = "Start";
  start_button_red = false;
  update_plot();
  global_fitting = false;
}

void TVEXOR_98_main::compute_rating() {
  sample_label = engine_settings::sample_description;
  if (show_rating_flag && has_deviation()) {
    const float d = fit_deviation();
    rating = rating_description[4];
    for (int level = 5; level >= 1; --level)
      if (d < rating_threshold[static_cast<std::size_t>(level - 1)])
        rating = rating_description[static_cast<std::size_t>(level - 1)];
  } else {
    rating.clear();
  }
  if (!the_spectra->measured_data_validation_ok()) rating = "Invalid data";
  rating_label = rating;
}

bool TVEXOR_98_main::change_level_threshold(int level, const std::string& text, std::string* message) {
  float v = 0.0f;
  if (level < 1 || level > 5 || !number_from_string(trim(text), v) || !(v > 0.0f)) {
    const std::string m = "Selected level threshold: " + text + ".  This value is not allowed. Please try again!";
    if (message) *message = m;
    user_interaction_service().show_message("Change rating threshold", m, message_kind::warning);
    return false;
  }
  rating_threshold[static_cast<std::size_t>(level - 1)] = v;
  return true;
}

std::string TVEXOR_98_main::rating_settings_text() const {
  const std::string nl = "\n\r";
  std::string s = "Rating settings:" + nl + nl + "Level  Threshold    Description";
  for (int level = 1; level <= 5; ++level)
    s += nl + std::to_string(level) + "     " +
         single_to_string(rating_threshold[static_cast<std::size_t>(level - 1)], 12, 7) + "  " +
         rating_description[static_cast<std::size_t>(level - 1)];
  s += nl + nl + (show_rating_flag ? "Rating information is displayed" : "Rating information is not displayed");
  return s;
}

void TVEXOR_98_main::update_objects_depending_on_spectrum(iq_spectrum& spectrum, const integral_quantity*) {
  if (the_functions) the_functions->update_functions_depending_on_spectrum(spectrum.name());
}

void TVEXOR_98_main::object_data_to_workbook() {
  the_df_list->export_data_to_workbook();
  if (program_object_version > 4.94f)
    for (int i = 0; i < stacks->item_count(); ++i)
      if (vexor_object* s = stacks->stack(i)) s->export_data_to_workbook();
  the_spectra->export_data_to_workbook();
}

void TVEXOR_98_main::start_ole_update() {
  if (fit.fitting || ole_update_in_progress) return;
  ole_update_in_progress = true;
  run_on_model_thread([this] { update_data(); });
  ole_update_in_progress = false;
}

int TVEXOR_98_main::number_of_fp_sets() const { return fp_sets->no_fp_sets(); }

void TVEXOR_98_main::reason_to_stop_fp_set(bool& stop_it, int& index) {
  index = fp_sets->grid_row;
  stop_it = !fp_sets->reason_to_stop(index).empty();
}

void TVEXOR_98_main::fit_stop_reason(const std::string& reason) { fp_sets->fit_stop_reason(reason); }

bool TVEXOR_98_main::fit_parameter_sets_empty() { return fp_sets->no_fp_sets() == 0; }

// ---------------------------------------------------------------------------
// function server and name lookup

bool TVEXOR_98_main::function_evaluation(const std::string& function_string, float& value) {
  const std::string object = object_from_function_string(function_string);
  const std::string argument = argument_from_function_string(function_string);
  value = 0.0f;
  if (global_function_evaluation(object, argument, value)) return true;
  if (the_df_list->evaluate_string(object, argument, value)) return true;
  if (stacks->evaluate_string(object, argument, value)) return true;
  if (the_spectra->evaluate_string(object, argument, value)) return true;
  if (the_special_computations->evaluate_string(object, argument, value)) return true;
  if (the_spectrometers->evaluate_string(object, argument, value)) return true;
  if (int_quants && int_quants->evaluate_string(object, argument, value)) return true;
  bool found = false;
  final_function_check(object, argument, found, value);
  if (found) return true;
  workbook_function_check(object, argument, found, value);
  return found;
}

float TVEXOR_98_main::function_evaluation_by_number(float x) {
  const int n = round_even(x);
  class optical_function* f = the_functions->function(n);
  if (!f) return 0.0f;
  float v = 0.0f;
  if (!function_evaluation(f->name, v)) v = 0.0f;
  f->the_value = v;
  return v;
}

std::string TVEXOR_98_main::function_text_by_number(float x) {
  class optical_function* f = the_functions->function(round_even(x));
  return f ? f->name : std::string();
}

float TVEXOR_98_main::fit_parameter_value(int i) { return the_fit_parameters->fit_parameter_value(i - 1); }

bool TVEXOR_98_main::global_function_evaluation(const std::string& object, const std::string& argument,
                                                float& value) {
  if (lower(object) != "global") return false;
  const std::string a = lower(argument);
  auto peak = [&](const std::vector<float>& table) {
    std::int32_t n = 0;
    if (!integer_from_string(item_from_string(a, 4), n)) n = 0;
    value = (n >= 1 && n <= global_peaks.number_of && static_cast<std::size_t>(n) <= table.size())
                ? table[static_cast<std::size_t>(n - 1)]
                : 0.0f;
  };
  if (a == "fit deviation") value = fit_deviation();
  else if (a == "violation of experimental limits") value = violation_of_experimental_limits();
  else if (a == "violation of confidence limits") value = violation_of_confidence_limits();
  else if (a == "number of global peaks") value = static_cast<float>(global_peaks.number_of);
  else if (a.rfind("global peak position", 0) == 0) peak(global_peaks.position);
  else if (a.rfind("global peak height", 0) == 0) peak(global_peaks.height);
  else if (a.rfind("bulk analysis number of fits to do", 0) == 0) value = 0.0f;
  else if (a.rfind("bulk analysis number of new spectra", 0) == 0) value = 0.0f;
  else return false;
  return true;
}

void TVEXOR_98_main::final_function_check(const std::string& object, const std::string& argument, bool& found,
                                          float& value) {
  if (lower(object) != "sample") return;
  const std::string a = lower(argument);
  if (a == "position x" || a == "position_x") value = sample_position_x, found = true;
  else if (a == "position y" || a == "position_y") value = sample_position_y, found = true;
  else if (a == "position z" || a == "position_z") value = sample_position_z, found = true;
}

void TVEXOR_98_main::workbook_function_check(const std::string& object, const std::string& argument, bool& found,
                                             float& value) {
  const std::string o = lower(object);
  if (o == "workbook") {
    found = true;
    value = program_workbook->evaluate_function(argument);
  } else if (o == "batch control") {
    found = true;
    value = the_batch_control->evaluate_function(argument);
  }
}

float TVEXOR_98_main::value_from_name(const std::string& name) {
  float v = 0.0f;
  if (number_from_string(trim(name), v)) return v;
  equation::formula_error error = equation::formula_error::none;
  if (auto tree = equation::FunktionsAnalyse(name, &error)) {
    auto r = equation::FunktionsBerechnung(tree.get(), 0);
    if (r.ok()) return static_cast<float>(r.value);
  }
  const std::string n = lower(trim(name));
  for (int i = 0; i < masters->no_masters(); ++i)
    if (master_parameter* m = masters->master(i); m && lower(m->name) == n) return m->the_value;
  for (int i = 0; i < the_fit_parameters->no_fit_parameters(); ++i)
    if (lower(the_fit_parameters->fit_parameter_name(i)) == n) return the_fit_parameters->item(i)->best_value;
  if (function_evaluation(name, v)) return v;
  return 0.0f;
}

float TVEXOR_98_main::get_number_from_search_string(const std::string& text) {
  if (lower(text) == "fit deviation") return fit_deviation();
  bool found = false;
  float v = the_fit_parameters->get_number_from_search_string(text, found);
  if (found) return v;
  v = the_functions->get_number_from_search_string(text, found);
  if (found) return v;
  if (int_quants) {
    v = int_quants->get_number_from_search_string(text, found);
    if (found) return v;
  }
  return 0.0f;
}

void TVEXOR_98_main::execute_command(const std::string& command) {
  if (command == "show_spectra") {
    for (int i = 0; i < the_spectra->count(); ++i) the_spectra->spectrum(i)->show();
  } else if (command == "hide_spectra") {
    for (int i = 0; i < the_spectra->count(); ++i) the_spectra->spectrum(i)->hide();
  } else if (command == "show_fit_parameters") {
    the_fit_parameters->show();
  } else if (command == "hide_fit_parameters") {
    the_fit_parameters->hide();
  }
}

// ---------------------------------------------------------------------------
// further engine instances and closing

std::unique_ptr<automation_client> TVEXOR_98_main::new_ole_server_instance() {
  automation_start_options options;
  mark_as_further_instance(options);
  return create_automation_object(engine_progid, options);
}

void TVEXOR_98_main::generate_ole_servers(int wanted) {
  external_ole_servers_wanted_number_of = std::max(0, wanted);
  // An engine that runs no scripts (--batch) only checks files: it starts no engines either.
  if (load_script_trust == script_trust::never && wanted > 0) {
    message_board_message("External engine instances: " + std::to_string(wanted) +
                          " asked for, none started (this engine only checks that files load).");
    wanted = 0;
  }
  external_instances instances(external_ole_servers, external_ole_servers_method,
                               [this] { return new_ole_server_instance(); });
  try {
    instances.generate_ole_servers(wanted);
  } catch (const automation_error& e) {
    // An instance that fails its hide or method call is reported; the
    // configuration that asked for the instances stays loaded.
    report_error(std::string("External engine instances: ") + e.what());
  }
}

void TVEXOR_98_main::prepare_shutdown() {
  external_instances instances(external_ole_servers, external_ole_servers_method, [] {
    return std::unique_ptr<automation_client>();
  });
  instances.generate_ole_servers(0);
  external_ole_servers.clear();
}

// ---------------------------------------------------------------------------
// scripts and the automation timer

// No line runs while a configuration load waits for the scripts to end:
// the lines were written for the configuration that is about to go.
bool TVEXOR_98_main::process_script_line(const std::string& line) {
  if (script_operations_->configuration_load_pending()) return false;
  return interpreter_->process_script_line(line);
}

bool TVEXOR_98_main::execute_script(const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    if (!process_script_line(line)) return false;
  return true;
}

void TVEXOR_98_main::start_automation_timer() {
  automation_settings& a = automation_timer_->settings;
  a.interval = std::max<std::int32_t>(1, automation_time_interval);
  a.maximum_time = automation_maximum_time;
  a.autostart = automation_autostart;
  a.logging = automation_logging;
  a.cycle = automation_cycle;
  a.clear_log_file = automation_clear_log_file;
  a.acquire = automation_acquire;
  a.log_file = automation_log_file;
  automation_timer_->start();
}

void TVEXOR_98_main::stop_automation_timer() { automation_timer_->stop(); }

void TVEXOR_98_main::toggle_automation_timer() {
  if (automation_timer_->is_on())
    stop_automation_timer();
  else
    start_automation_timer();
}

bool TVEXOR_98_main::automation_timer_is_on() const { return automation_timer_->is_on(); }

void TVEXOR_98_main::sample_description_has_changed() {
  // The engine has no configuration database window: the sample label
  // takes the description at the next redraw.
  sample_label = engine_settings::sample_description;
}

bool TVEXOR_98_main::close_query(const std::string& owner_caption, const std::string& owner_name) {
  if (!owner_caption.empty() || !owner_name.empty()) {
    const std::string c = lower(owner_caption), n = lower(owner_name);
    const bool host = owner_caption.rfind("Felmarosta", 0) == 0 || owner_caption.rfind("Prilvask", 0) == 0 ||
                      n.rfind("frontend", 0) == 0 || n.rfind("dravo", 0) == 0 || n.rfind("kornaxe", 0) == 0 ||
                      c.rfind("lumexa", 0) == 0 || c.rfind("traverse", 0) == 0;
    if (host) {
      hidden = true;
      return false;
    }
    if (n.rfind("lumexa_inline_analysis", 0) == 0) return true;
    return extra_close_query();
  }
  if (ole_protection) return true;
  return extra_close_query();
}

bool TVEXOR_98_main::extra_close_query() {
  if (program_wide_settings().do_not_ask_if_exit) return true;
  return user_interaction_service().confirm("VEXOR", "Are you sure to close the program? (All changes will be lost!)",
                                            false);
}

// ---------------------------------------------------------------------------
// view_engine and report_window_owner

int TVEXOR_98_main::list_size(view_source_list list) {
  switch (list) {
    case view_source_list::materials: return the_df_list->item_count();
    case view_source_list::spectra: return the_spectra->count();
    case view_source_list::distributions: return distributions->item_count();
    case view_source_list::special_computations: return the_special_computations->item_count();
    case view_source_list::devices: return the_spectrometers->device_count();
    default: return 0;
  }
}

vexor_object* TVEXOR_98_main::list_item(view_source_list list, int i) {
  if (i < 0 || i >= list_size(list)) return nullptr;
  const auto k = static_cast<std::size_t>(i);
  switch (list) {
    case view_source_list::materials: return the_df_list->the_list[k].get();
    case view_source_list::spectra: return the_spectra->spectrum(i);
    case view_source_list::distributions: return distributions->the_list[k].get();
    case view_source_list::special_computations: return the_special_computations->the_list[k].get();
    case view_source_list::devices: return the_spectrometers->the_field_of_object_by_index(i);
    default: return nullptr;
  }
}

int TVEXOR_98_main::list_position(view_source_list list, const vexor_object* object) {
  for (int i = 0; i < list_size(list); ++i)
    if (list_item(list, i) == object) return i;
  return -1;
}

std::string TVEXOR_98_main::view_selected_fit_parameter_set() {
  if (!fp_sets || fp_sets->grid_row < 1 || fp_sets->grid_row > fp_sets->no_fp_sets()) return {};
  return fp_sets->fp_set_name(fp_sets->grid_row);
}

std::string TVEXOR_98_main::view_device_status_text() {
  return the_spectrometers ? the_spectrometers->status_text() : std::string();
}

int TVEXOR_98_main::result_count(result_list list) {
  if (list == result_list::optical_functions) return the_functions ? the_functions->no_functions() : 0;
  return final_numbers ? final_numbers->no_final_numbers() : 0;
}

const void* TVEXOR_98_main::result_object(result_list list, int i) {
  // The identity is the object root, as deletions pass it.
  if (list == result_list::optical_functions)
    return the_functions ? static_cast<const vexor_object*>(the_functions->function(i + 1)) : nullptr;
  return final_numbers ? static_cast<const vexor_object*>(final_numbers->number(i + 1)) : nullptr;
}

std::string TVEXOR_98_main::result_name(result_list list, int i) {
  if (list == result_list::optical_functions) return optical_function_name(i + 1);
  return final_number_name(i + 1);
}

double TVEXOR_98_main::result_value(result_list list, int i) {
  if (list == result_list::optical_functions) return optical_function(i + 1);
  return final_number_value(i + 1);
}

int TVEXOR_98_main::result_decimals(result_list list, int i) {
  if (list == result_list::optical_functions) return optical_function_decimals(i + 1);
  return final_number_decimals(i + 1);
}

void TVEXOR_98_main::draw_special_computation(vexor_object* computation, generic_view* element) {
  auto* sc = dynamic_cast<generic_special_computation*>(computation);
  if (!sc) return;
  sc->my_view_object = element;
  drawing_state& d = drawing();
  if (auto* box = dynamic_cast<color_box*>(sc)) {
    if (box->graphics_parameters) {
      const auto& g = *box->graphics_parameters;
      d.pagewidth = 1.2f * g.x_axis->len + g.x_axis->offset;
      d.pageheight = 1.2f * g.y_axis->len + g.y_axis->offset;
    }
    d.paint_mode = 10;
  }
  sc->draw_it();
  select_pen(1);
}

vexor_object* TVEXOR_98_main::average_spectrum_of(vexor_object* computation) {
  auto* box = dynamic_cast<color_box*>(computation);
  return box ? box->average_spectrum.get() : nullptr;
}

// The vacuum material by its type (a gas derives from it but is none).
bool TVEXOR_98_main::is_vacuum_material(const vexor_object* material) {
  return material && material->type_spec == type_name_vacuum;
}

view_engine::external_fit_state TVEXOR_98_main::view_external_fit_state() {
  external_fit_state s;
  s.watched_folder = bulk_analysis_watched_folder();
  s.method = bulk_analysis().method;
  s.sample = bulk_analysis().sample;
  s.fits_to_do = std::to_string(bulk_analysis_number_of_fits_to_do());
  // An instance that does not answer counts as neither fitting nor timed.
  for (const auto& server : external_ole_servers) {
    external_server_state state;
    try {
      if (server) {
        state.fitting = server->call("fitting").to_boolean();
        if (state.fitting) state.sample_description = server->get("sample_description").to_string();
        else state.timer_running = server->call("automation_timer_state").to_boolean();
      }
    } catch (const automation_error&) {
    }
    s.servers.push_back(state);
  }
  return s;
}

std::string TVEXOR_98_main::view_fit_option_short_text(const std::string& option) {
  return fitparameter_var_mode_text_for_views(option);
}

generic_special_computation* TVEXOR_98_main::special_computation_at(int position) {
  return the_special_computations ? the_special_computations->computation(position) : nullptr;
}

// The element that drew the computation last, when it is still on a page
// (found by address among the pages' elements: one that went is never used).
generic_view* TVEXOR_98_main::synchronized_view_element(vexor_object* computation) {
  auto* variation = dynamic_cast<special_computation_parameter_variation*>(computation);
  const vexor_object* element = variation ? variation->synchronized_view_object() : nullptr;
  if (!element || !views) return nullptr;
  for (int p = 0; p < views->page_count(); ++p)
    if (TView_list* page = views->page(p))
      for (int i = 0; i < page->element_count(); ++i)
        if (generic_view* v = page->element(i); v && static_cast<const vexor_object*>(v) == element) return v;
  return nullptr;
}

void TVEXOR_98_main::recompute_special_computation(vexor_object* computation) {
  if (auto* sc = dynamic_cast<generic_special_computation*>(computation)) sc->re_compute();
}

fit_object* TVEXOR_98_main::layer_by_index(int index) {
  return stacks && index >= 0 && index < stacks->no_layers() ? stacks->get_layer(index) : nullptr;
}

int TVEXOR_98_main::index_of_layer(const fit_object* layer) {
  const auto* l = dynamic_cast<const generic_layer*>(layer);
  return stacks && l ? stacks->layer_index(l) : -1;
}

int TVEXOR_98_main::term_count_of(vexor_object* material) { return fit_sources().term_count(material); }

fit_object* TVEXOR_98_main::term_of(vexor_object* material, int index) {
  return fit_sources().term(material, index);
}

void TVEXOR_98_main::mark_material_changed(vexor_object* material) {
  if (!material) return;
  material->data_changed = true;
  fit_sources().mark_terms_changed(material);
}

int TVEXOR_98_main::master_parameter_count() { return masters ? masters->no_masters() : 0; }
master_parameter* TVEXOR_98_main::master_parameter_at(int index) {
  return masters && index >= 0 && index < masters->no_masters() ? masters->master(index) : nullptr;
}

workbook_service* TVEXOR_98_main::view_batch_control_workbook() { return the_batch_control.get(); }

int TVEXOR_98_main::view_fit_parameter_count() { return the_fit_parameters ? the_fit_parameters->no_fit_parameters() : 0; }

view_engine::fit_parameter_row TVEXOR_98_main::view_fit_parameter(int i) {
  fit_parameter_row row;
  fit_parameter* p = the_fit_parameters ? the_fit_parameters->item(i) : nullptr;
  if (!p) return row;
  row.value_text = the_fit_parameters->cell_name(i + 1, 1);
  row.name_text = the_fit_parameters->cell_name(i + 1, 2);
  row.mode_text = p->var_mode_text_tiny();
  row.min_max_colour = the_fit_parameters->cell_color(i + 1, 1);
  row.bar_colour = the_fit_parameters->cell_color(i + 1, 2);
  row.mode_colour = p->var_mode_color();
  row.best_value = p->best_value;
  row.range_min = p->range_min;
  row.range_max = p->range_max;
  return row;
}

void TVEXOR_98_main::view_set_fit_parameter_limit(int i, bool maximum, double value) {
  fit_parameter* p = the_fit_parameters ? the_fit_parameters->item(i) : nullptr;
  if (!p) return;
  (maximum ? p->range_max : p->range_min) = static_cast<float>(value);
}

void TVEXOR_98_main::view_step_fit_parameter_mode(int i, int step) {
  fit_parameter* p = the_fit_parameters ? the_fit_parameters->item(i) : nullptr;
  if (!p) return;
  if (step > 0)
    p->increase_var_mode();
  else
    p->decrease_var_mode();
}

void TVEXOR_98_main::view_send_fit_parameter_value(int i, double value) {
  fit_parameter* p = the_fit_parameters ? the_fit_parameters->item(i) : nullptr;
  if (!p) return;
  p->best_value = static_cast<float>(value);
  p->send_best_value();
}

std::int64_t TVEXOR_98_main::automation_time_ms() const {
  return automation_timer_ ? automation_timer_->automation_time : 0;
}

void TVEXOR_98_main::show_next_view() {
  if (!views || views->page_count() < 1) return;
  views->grid_row = views->grid_row >= views->page_count() ? 1 : views->grid_row + 1;
  update_plot();
}

void TVEXOR_98_main::show_previous_view() {
  if (!views || views->page_count() < 1) return;
  views->grid_row = views->grid_row <= 1 ? views->page_count() : views->grid_row - 1;
  update_plot();
}

std::string TVEXOR_98_main::configuration_folder() const {
  // The folder of the file actually opened, as decided at the load.
  const std::string folder = std::filesystem::path(configuration_in_use().resolved_file).parent_path().string();
  return folder.empty() ? std::string() : folder + "/";
}

int TVEXOR_98_main::stack_count() { return stacks ? stacks->item_count() : 0; }

const void* TVEXOR_98_main::stack_object(int index) {
  return stacks ? static_cast<const vexor_object*>(stacks->stack(index)) : nullptr;
}

std::string TVEXOR_98_main::stack_caption(int index) {
  Tlayer_controller* c = stacks ? stacks->stack(index) : nullptr;
  return c ? c->object_name : std::string();
}

bool TVEXOR_98_main::stack_sketch(int index, std::vector<sketch_layer>& out) {
  out.clear();
  Tlayer_controller* c = stacks ? stacks->stack(index) : nullptr;
  if (!c) return false;
  c->flip_stack = false;
  if (!c->prepare_layer_list_new()) return false;
  for (simple_layer* l : c->simple_layer_list) {
    if (!l) continue;
    sketch_layer s;
    s.colour = l->color_in_list();
    s.incoherent = !l->coherent;
    s.rough = l->roughness_layer_ptr != nullptr;
    s.thickness_cm = l->thickness;
    s.material_text = l->string_out(2);
    if (s.material_text == "Not linked") s.material_text.clear();
    s.thickness_text = l->string_out(3);
    if (auto* inverted = dynamic_cast<inverted_measured_coating*>(l)) {
      if (dynamic_cast<Plate_measured*>(inverted->the_original))
        s.kind = sketch_layer::inverted_plate;
      else if (inverted->the_original)
        s.kind = sketch_layer::inverted_coating;
      else
        s.kind = sketch_layer::inverted_other;
      if (inverted->the_original) s.colour = inverted->the_original->my_color;
    } else if (dynamic_cast<Plate_measured*>(l)) {
      s.kind = sketch_layer::measured_plate;
      s.colour = l->my_color;
    } else if (dynamic_cast<measured_coating*>(l)) {
      s.kind = sketch_layer::measured_coating;
      s.colour = l->my_color;
    }
    out.push_back(s);
  }
  return !out.empty();
}

int TVEXOR_98_main::stack_index_of(const vexor_object* stack) {
  return stack && stacks ? stacks->index_of(stack) : -1;
}

int TVEXOR_98_main::stack_layer_count(int stack) {
  Tlayer_controller* c = stacks ? stacks->stack(stack) : nullptr;
  return c ? c->item_count() : 0;
}

std::string TVEXOR_98_main::stack_layer_name(int stack, int layer) {
  generic_layer* l = stacks ? the_layer(stack, layer) : nullptr;
  return l ? l->my_name() : std::string();
}

bool TVEXOR_98_main::plot_layer_gradient(int stack, int layer, drawing_surface& canvas) {
  auto* gradient = dynamic_cast<concentration_gradient*>(stacks ? the_layer(stack, layer) : nullptr);
  if (!gradient || !gradient->gradient_definition) return false;
  drawing_state& d = drawing();
  d.paint_mode = 10;
  const float saved_width = d.pagewidth, saved_height = d.pageheight;
  gradient->gradient_definition->do_plot(canvas);
  d.pagewidth = saved_width;
  d.pageheight = saved_height;
  return true;
}

void TVEXOR_98_main::show_layer_gradient(int stack, int layer) {
  auto* gradient = dynamic_cast<concentration_gradient*>(stacks ? the_layer(stack, layer) : nullptr);
  if (gradient && gradient->gradient_definition) gradient->gradient_definition->show();
}

void TVEXOR_98_main::show_stack_editor(int index) {
  if (Tlayer_controller* c = stacks ? stacks->stack(index) : nullptr) c->show();
}

void TVEXOR_98_main::view_show_fit_parameter_list() {
  if (the_fit_parameters) the_fit_parameters->show();
}

bool TVEXOR_98_main::view_list_table(vexor_object* list, list_view_table& table) {
  table = {};
  if (auto* quantities = dynamic_cast<Tint_quant_list*>(list)) {
    table.quantity_table = true;
    for (int i = 0; i < quantities->item_count(); ++i) {
      const integral_quantity* q = quantities->item(i);
      if (!q) continue;
      table.quantities.push_back({q->name_plus_unit(), q->value_string_no_unit(), q->target_value_string_no_unit(),
                                  q->gives_numerical_value(), q->optimization});
    }
    table.item_count = quantities->item_count();
    return true;
  }
  if (auto* stack = dynamic_cast<Tlayer_controller*>(list)) {
    for (int c = 1; c <= stack->list_view_no_columns(); ++c)
      table.columns.push_back({stack->list_view_header(c), stack->list_view_column_offset_fraction(c),
                               stack->list_view_column_width_fraction(c), stack->list_view_column_alignment(c)});
    for (int r = 1; r <= stack->item_count(); ++r) {
      std::vector<std::string> cells;
      for (int c = 1; c <= stack->list_view_no_columns(); ++c) cells.push_back(stack->list_view_content(r, c));
      table.rows.push_back(std::move(cells));
    }
    table.item_count = stack->item_count();
    return true;
  }
  return false;
}

int TVEXOR_98_main::no_fit_parameters() { return the_fit_parameters->no_fit_parameters(); }
double TVEXOR_98_main::fitparameter(int i) { return the_fit_parameters->fit_parameter_value(i - 1); }
std::string TVEXOR_98_main::fitparameter_name(int i) { return the_fit_parameters->fit_parameter_name(i - 1); }
int TVEXOR_98_main::fitparameter_decimals(int i) {
  fit_parameter* p = the_fit_parameters->item(i - 1);
  return p ? p->decimals : 0;
}
int TVEXOR_98_main::no_optical_functions() { return the_functions->no_functions(); }
double TVEXOR_98_main::optical_function(int i) {
  auto* f = the_functions->function(i);
  return f ? f->the_value : 0.0;
}
std::string TVEXOR_98_main::optical_function_name(int i) {
  auto* f = the_functions->function(i);
  return f ? f->output_name() : std::string();
}
int TVEXOR_98_main::optical_function_decimals(int i) {
  auto* f = the_functions->function(i);
  return f ? f->decimals : 0;
}
int TVEXOR_98_main::no_final_numbers() { return final_numbers->no_final_numbers(); }
double TVEXOR_98_main::final_number_value(int i) { return final_numbers->final_number_value(i); }
std::string TVEXOR_98_main::final_number_name(int i) { return final_numbers->final_number_name(i); }
int TVEXOR_98_main::final_number_decimals(int i) { return final_numbers->final_number_decimals(i); }
report_window_owner::measurement_series TVEXOR_98_main::measurement_series_state() {
  return {engine_settings::measurement_series_product, engine_settings::measurement_series_sample,
          engine_settings::measurement_series_n, engine_settings::measurement_series_count};
}

void TVEXOR_98_main::fl_backup_values() {
  for (object_list* list : std::initializer_list<object_list*>{the_df_list.get(), stacks.get(), the_spectra.get(), masters.get()})
    if (list) list->fl_backup_values();
}

void TVEXOR_98_main::fl_restore_values() {
  for (object_list* list : std::initializer_list<object_list*>{the_df_list.get(), stacks.get(), the_spectra.get(), masters.get()})
    if (list) list->fl_restore_values();
}

int TVEXOR_98_main::no_fluctuating_quantities() {
  return (stacks ? stacks->no_fluctuating_quantities() : 0) + (masters ? masters->no_fluctuating_quantities() : 0);
}

void TVEXOR_98_main::fl_random_values() {
  if (stacks) stacks->fl_random_values();
  if (masters) masters->fl_random_values();
}

namespace {
// which: 1 high, 0 remembered, -1 low value of fluctuating quantity i.
void set_fluctuating_quantity(Tlayer_stack_list* stacks, Tmaster_parameters* masters, int i, int which) {
  const int n = stacks ? stacks->no_fluctuating_quantities() : 0;
  if (i >= 1 && i <= n) {
    if (which > 0) stacks->fl_hi_value(i);
    else if (which < 0) stacks->fl_lo_value(i);
    else stacks->fl_original_value(i);
  } else if (i > n && masters) {
    if (which > 0) masters->fl_hi_value(i - n);
    else if (which < 0) masters->fl_lo_value(i - n);
    else masters->fl_original_value(i - n);
  }
}
}  // namespace

void TVEXOR_98_main::fl_hi_value(int i) { set_fluctuating_quantity(stacks.get(), masters.get(), i, 1); }
void TVEXOR_98_main::fl_original_value(int i) { set_fluctuating_quantity(stacks.get(), masters.get(), i, 0); }
void TVEXOR_98_main::fl_lo_value(int i) { set_fluctuating_quantity(stacks.get(), masters.get(), i, -1); }

vexor_object* TVEXOR_98_main::spectrum_by_name(const std::string& name) {
  return the_spectra ? the_spectra->object_by_name(name) : nullptr;
}

void TVEXOR_98_main::special_computation_progress(const std::string& text) {
  if (views) views->set_label("status", text);
  show_fit_label(text);
  update_plot();
  Delay(1);  // pending window input is handled
}

// ---------------------------------------------------------------------------
// Parameter variation of the main menu

namespace {

constexpr const char* variation_caption = "Parameter variation";

bool bound_to_a_source(const fit_parameter& p) {
  return p.mode >= fit_source_material && p.mode <= fit_source_layer_stack;
}

// The worksheets of one spectrum with the values each shows.
struct variation_sheet {
  std::string name;
  TSpectrum_simulation* spectrum;
  const std::vector<float>* values;
};

std::vector<variation_sheet> variation_sheets(Tspectra_list& spectra) {
  std::vector<variation_sheet> sheets;
  for (int i = 0; i < spectra.count(); ++i) {
    TSpectrum_simulation* s = spectra.spectrum(i);
    if (!s) continue;
    if (auto* e = dynamic_cast<TEllipsometry*>(s)) {
      sheets.push_back({s->object_name + " Psi", s, &s->y_data});
      sheets.push_back({s->object_name + " Delta", s, &e->delta_sim});
    } else {
      sheets.push_back({s->object_name, s, &s->y_data});
    }
  }
  return sheets;
}

workbook_service* variation_workbook(TVEXOR_98_main& m) {
  workbook_service* wb = m.workbook();
  return wb ? wb : report_window();
}

}  // namespace

bool TVEXOR_98_main::parameter_variation_dialog() {
  auto& ui = user_interaction_service();
  const int n = the_fit_parameters->no_fit_parameters();
  if (n == 0) {
    ui.show_message(variation_caption, "There is no fit parameter to vary.", message_kind::error);
    return false;
  }
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(the_fit_parameters->fit_parameter_name(i));
  const auto chosen = ui.choose(variation_caption, "Parameter: ", names, 0);
  if (!chosen || *chosen < 0 || *chosen >= n) return false;
  // The editors open with the same texts every time.
  const auto minimum = ui.input_box(variation_caption, "Minimum: ", "0");
  if (!minimum) return false;
  const auto maximum = ui.input_box(variation_caption, "Maximum: ", "1");
  if (!maximum) return false;
  const auto points = ui.input_box(variation_caption, "Points: ", "11");
  if (!points) return false;

  const fit_parameter& source = *the_fit_parameters->item(*chosen);
  fit_parameter& p = *parameter_variation_the_parameter;
  static_cast<fit_parameter_record&>(p) = static_cast<const fit_parameter_record&>(source);
  const fit_parameter_binding b = the_fit_parameters->stored_binding(source);
  the_fit_parameters->set_dialog_fit_parameter(p, b.kind, b.object_index, b.sub_index, b.third_index, b.parameter);
  return start_parameter_variation(*minimum, *maximum, *points);
}

bool TVEXOR_98_main::start_parameter_variation(const std::string& minimum, const std::string& maximum,
                                               const std::string& points) {
  float low = 0.0f, high = 0.0f;
  std::int32_t count = 0;
  const bool low_ok = number_from_string(trim(minimum), low);
  const bool high_ok = number_from_string(trim(maximum), high);
  const bool count_ok = integer_from_string(trim(points), count);
  if (low_ok) parameter_variation_min = low;
  if (high_ok) parameter_variation_max = high;
  if (count_ok) parameter_variation_np = count;
  if (!low_ok || !high_ok || !count_ok || count < 2) {
    user_interaction_service().show_message(variation_caption, "Error in parameters!", message_kind::error);
    return false;
  }
  return run_parameter_variation();
}

bool TVEXOR_98_main::run_parameter_variation() {
  fit_parameter& p = *parameter_variation_the_parameter;
  if (!bound_to_a_source(p)) {
    report_error("Parameter variation: the parameter to be varied is not set or its object does not exist any more.");
    return false;
  }
  const int np = parameter_variation_np;
  if (np < 2) {
    report_error("Parameter variation: Error in parameters! The number of points must be at least 2.");
    return false;
  }
  // The value the model has now is the one restored afterwards.
  p.get_original_value();
  const float remembered = p.best_value;
  auto put_back = [&] {
    p.best_value = remembered;
    p.send_best_value();
  };
  prepare_writing_variation_results(p.name());
  try {
    for (int i = 0; i < np; ++i) {
      const float v = variation_range_value(parameter_variation_min, parameter_variation_max, np, i);
      p.best_value = v;
      p.send_best_value();
      update_data();
      write_variation_results(i, v);
    }
  } catch (...) {
    put_back();
    update_data();
    throw;
  }
  put_back();
  broadcast(variation_finished_broadcast);
  update_data();
  update_plot();
  return true;
}

void TVEXOR_98_main::prepare_writing_variation_results(const std::string& parameter_name) {
  workbook_service* wb = variation_workbook(*this);
  if (!wb) return;
  for (const variation_sheet& sheet : variation_sheets(*the_spectra)) {
    wb->make_sure_sheet_exists(sheet.name);
    wb->select_sheet(sheet.name);
    wb->clear_sheet();
    wb->write_cell_text(sheet.name, 1, 1, parameter_name);
    const TSpectrum_simulation& s = *sheet.spectrum;
    const int n = s.no_points;
    for (int j = 0; j < n; ++j) {
      const double x = n > 1 ? static_cast<double>(s.min) + (static_cast<double>(s.max) - s.min) * j / (n - 1)
                             : static_cast<double>(s.min);
      wb->write_cell_number(sheet.name, j + 2, 1, x);
    }
    wb->write_cell_text(sheet.name, n + 3, 1, unitstring_from_unit(s.spectral_unit));
  }
}

void TVEXOR_98_main::write_variation_results(int step, float value) {
  workbook_service* wb = variation_workbook(*this);
  if (!wb) return;
  for (const variation_sheet& sheet : variation_sheets(*the_spectra)) {
    wb->select_sheet(sheet.name);
    wb->write_cell_number(sheet.name, 1, step + 2, value);
    const std::size_t n = std::min(sheet.values->size(), static_cast<std::size_t>(std::max(0, sheet.spectrum->no_points)));
    for (std::size_t j = 0; j < n; ++j)
      wb->write_cell_number(sheet.name, static_cast<int>(j) + 2, step + 2, (*sheet.values)[j]);
  }
}

// ---------------------------------------------------------------------------
// object tree

void TVEXOR_98_main::update_object_tree() {
  if (!object_tree || !object_tree->in_tree()) return;
  object_tree->delete_children();
  if (!use_treeview) return;
  // Nodes of the former tree are gone: every object gets its node again.
  vexor_object* lists[] = {the_df_list.get(),       stacks.get(),         the_spectra.get(),
                           the_fit_parameters.get(), masters.get(),        views.get(),
                           fp_sets.get(),           distributions.get(),  the_spectrometers.get(),
                           the_functions.get(),     final_numbers.get(),  the_special_computations.get(),
                           int_quants.get()};
  for (vexor_object* list : lists) {
    if (!list) continue;
    object_tree_node* root = object_tree;
    list->my_tree_node = nullptr;
    list->create_treeview_item(root);
  }
  object_tree->set_expanded(true);
}
