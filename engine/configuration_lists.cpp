// The object lists of one configuration: the program-wide values, the
// adapters through which the fit and the integral quantities reach the
// lists, the lists' creation, exchange and clean-up, and the checks and
// accessors that need the adapters.

#include "engine/engine_model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/configuration_database.h"
#include "engine/customer_database_forms.h"

#include "acquisition/device_list.h"
#include "views/int_quant_view.h"
#include "core/folders.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/master_model_slaves.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack.h"
#include "layers/wave_amplitudes.h"
#include "optical_constants/material_list.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "simulation/other_spectrum_types.h"
#include "spectra/spectrum_statistics.h"
#include "views/view_pages.h"
// After the list headers (the accessor optical_function would hide the class).
bool suppress_thickness_information_flag = false;
bool suppress_material_information_flag = false;
std::string tec5_specific_ini_file;
std::vector<float> global_peak_position_averaged;

// Finds the term list of a material by trying the two model classes in turn. A null material, a
// material of another class or a model without a list all give null, and the callers below take
// null to mean "not a model". The pointer is borrowed: the material keeps ownership of its list.
nv_susceptibility_controller* term_list_of(vexor_object* material) {
  if (auto* m = dynamic_cast<nv_df_model*>(material)) return m->suscept_list.get();
  if (auto* m = dynamic_cast<Tdf_model*>(material)) return m->suscept_list.get();
  return nullptr;
}

// Resets only the km_ values; the other settings stay as they are. Each pair of limits is set with
// its minimum below its maximum, for example 0.1 and 200 for s.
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
  // Takes a snapshot that shares nothing with the program: strings, pens and peak vectors are
  // copied. Each field of the structure is set here, so its default initialisers do not show in
  // the result. A field added to the structure has to be added here and in apply().
  configuration_globals g;
  g.database_path = program_wide_settings().database_path;
  g.font_string = drawing().font_string;
  // The leading :: is needed because the structure has a field of the same name, which would hide
  // the program-wide variable.
  g.suppress_thickness_information_flag = ::suppress_thickness_information_flag;
  g.suppress_material_information_flag = ::suppress_material_information_flag;
  g.use_subscript_superscript_control_chars = drawing().use_subscript_superscript_control_chars;
  // pen_width and pen_colour have 17 entries and operator[] does not check the index, so pen_count
  // must not exceed 17 here or in apply().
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

// The counterpart of current(): it writes the same fields back to the places they were taken from
// and leaves the snapshot unchanged, so one snapshot can be applied more than once. Nothing is
// redrawn or recalculated at this level.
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
  // Keeps a pointer instead of a reference so that rebind() can aim the adapter at another set
  // after the lists have been moved. The adapter owns nothing and looks each list up again in
  // every call, so a list that is still absent simply reads as empty.
  explicit engine_fit_sources(configuration_lists& l) : l_(&l) {}
  void rebind(configuration_lists& l) { l_ = &l; }

  int material_count() override { return l_->the_df_list ? l_->the_df_list->item_count() : 0; }
  // The range test also covers the absent list, since material_count() is then 0 and no index
  // passes. With three materials, 0 to 2 give an object while -1 and 3 give null.
  vexor_object* material(int i) override {
    return (i >= 0 && i < material_count()) ? l_->the_df_list->the_list[static_cast<std::size_t>(i)].get() : nullptr;
  }
  int material_position(const vexor_object* m) override { return l_->the_df_list ? l_->the_df_list->index_of(m) : -1; }
  std::string material_caption(vexor_object* m) override { return object_name(m); }
  std::uint32_t material_colour(vexor_object* m) override { return m ? m->color_in_list : colour_white; }
  // A model object whose term list is null is not counted as a model here, in agreement with
  // term_count(), which gives 0 for it.
  bool material_is_model(vexor_object* m) override { return term_list_of(m) != nullptr; }
  int term_count(vexor_object* m) override {
    auto* t = term_list_of(m);
    return t ? t->term_count() : 0;
  }
  susceptibility* term(vexor_object* m, int i) override {
    auto* t = term_list_of(m);
    return t ? t->term(i) : nullptr;
  }
  // Compares addresses, not contents, and returns the position counted from 0. A material without
  // a term list and a term belonging to another material both give -1.
  int term_position(vexor_object* m, const susceptibility* s) override {
    auto* t = term_list_of(m);
    if (!t) return -1;
    for (int i = 0; i < t->term_count(); ++i)
      if (t->term(i) == s) return i;
    return -1;
  }
  // Sets the flag on the term list, not on the material; a material without terms is passed over
  // silently.
  void mark_terms_changed(vexor_object* m) override {
    if (auto* t = term_list_of(m)) t->data_changed = true;
  }
  // A master model's fit parameters are its running numbers; the fit reads
  // and sets them through the model, which passes a term's on to the term.
  bool is_master_model(vexor_object* m) override { return dynamic_cast<nv_master_model*>(m) != nullptr; }
  std::uint32_t master_model_cell_colour(vexor_object* m, int column, int number) override {
    auto* model = dynamic_cast<nv_master_model*>(m);
    return model ? model->cell_color(column, number) : colour_white;
  }
  std::uint32_t term_colour(susceptibility* s) override { return s ? s->color_in_list : colour_white; }
  fit_object* layer(int i) override { return l_->stacks ? l_->stacks->get_layer(i) : nullptr; }
  // The cast gives null both for a null argument and for a fit object that is not a layer, so
  // either ends in -1 just as an absent stack list does.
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
  // The two numbers are ignored: each parameter of an object is shown in the object's own list
  // colour.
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
  // Holds the stack by reference and does not extend its life, so the adapter must not be used
  // once the stack has been freed.
  explicit iq_stack_adapter(Tlayer_controller& s) : s_(s) {}
  bool prepare_layer_list_new() override { return s_.prepare_layer_list_new(); }
  void compute_r_t(float wavenumber, float angle, int polarisation, float& r, float& t) override {
    // The preparation must come first and for the same wavenumber and angle, because compute_r_t
    // works on the state it leaves in the stack.
    s_.prepare_wavenumber_new(wavenumber, angle);
    s_.compute_r_t(wavenumber, angle, static_cast<std::uint8_t>(polarisation), r, t);
  }
  // The stack's grid pass (the batch kernel where it applies), one
  // polarisation; 0 for any other, where compute_r_t writes nothing.
  void compute_r_t_grid(std::span<const float> wavenumbers, float angle, int polarisation, float* r,
                        float* t) override {
    // Both outputs are cleared before the polarisation is tested, so that the early return still
    // leaves defined values in the caller's arrays.
    std::fill_n(r, wavenumbers.size(), 0.0f);
    std::fill_n(t, wavenumbers.size(), 0.0f);
    if (polarisation != 0 && polarisation != 1) return;
    // grid_ is a member only to reuse its memory between calls; assign() resets every entry. The
    // grid methods share this buffer, so one adapter must not run two of them at the same time.
    grid_.assign(wavenumbers.size(), layers::sp_results{});
    s_.compute_r_t_grid(wavenumbers, angle, grid_,
                        polarisation == 0 ? layers::batch_polarizations::s_only : layers::batch_polarizations::p_only);
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      // The polarisation serves directly as the index, 0 for s and 1 for p. Only the one asked for
      // was requested from the grid pass, so the other entry must not be read.
      r[p] = grid_[p].refl[polarisation];
      t[p] = grid_[p].trans[polarisation];
    }
  }
  // The stack's grid pass with the flows into its thick layers (the batch
  // kernel where it applies), one polarisation; all 0 for any other, where
  // compute_r_t writes nothing and the flows would be those of no point.
  void compute_r_t_flow_grid(std::span<const float> wavenumbers, float angle, int polarisation, float* r, float* t,
                             double* flows) override {
    // K is the number of thick layers at this moment. The caller must supply room for n values in
    // r and t and for n * K values in flows, laid out wavenumber by wavenumber.
    const std::size_t n = wavenumbers.size(), K = static_cast<std::size_t>(thick_layer_count());
    std::fill_n(r, n, 0.0f);
    std::fill_n(t, n, 0.0f);
    std::fill_n(flows, n * K, 0.0);
    if (polarisation != 0 && polarisation != 1) return;
    grid_.assign(n, layers::sp_results{});
    // The stack writes a row of K flows for s and one for p at each wavenumber, hence the factor
    // 2, although only one of the two rows is passed on.
    flows_.assign(2 * K * n, 0.0);
    s_.compute_r_t_flow_grid(wavenumbers, angle, grid_, flows_,
                             polarisation == 0 ? layers::batch_polarizations::s_only
                                               : layers::batch_polarizations::p_only);
    for (std::size_t p = 0; p < n; ++p) {
      r[p] = grid_[p].refl[polarisation];
      t[p] = grid_[p].trans[polarisation];
      // Picks the row of the wanted polarisation and closes the gaps. With K = 3, p = 2 and
      // polarisation 1 the source starts at (2 * 2 + 1) * 3 = 15 and the target at 2 * 3 = 6.
      std::copy_n(flows_.data() + (2 * p + static_cast<std::size_t>(polarisation)) * K, K, flows + p * K);
    }
  }
  void compute_partial_r_t(int first, int last, float wavenumber, float angle, int polarisation, float& r,
                           float& t) override {
    // Gives both results a defined value in case the computation of the section writes nothing.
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
    // For a polarisation other than 0 and 1 the grid pass was skipped, so index 0 then reads the
    // freshly reset entries and stays inside the two-element arrays.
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
  // Thick layers are the entries of space_list, numbered from 0. This numbering differs from that
  // of the flattened layers; layer_index leads from a thick layer to its flattened layer.
  int thick_layer_count() const override { return static_cast<int>(s_.comp.space_list.size()); }
  // Goes from the thick layer to its flattened layer and asks that one. Both indices are checked,
  // and since layer_count() is 0 when records and layers do not match, the answer is then false
  // instead of a read from the wrong layer.
  bool thick_layer_is_gas(int j) const override {
    if (j < 0 || j >= thick_layer_count()) return false;
    const int at = s_.comp.space_list[static_cast<std::size_t>(j)].layer_index;
    return at >= 0 && at < layer_count() && s_.simple_layer_list[static_cast<std::size_t>(at)]->is_gas_layer();
  }
  // No angle is known yet at this step, so 0 is used; the angle follows with
  // compute_intensity_flow(), which has to be called after this and before net_flow() is read.
  void prepare_wavenumber(float wavenumber) override { s_.prepare_wavenumber_new(wavenumber, 0.0f); }
  // With 5 records and 4 layers, for example, the count is 0, and layer(), gas_properties() and
  // thick_layer_is_gas() then refuse every index.
  int layer_count() const override {
    // The records and the layers are one list only while both were built together.
    return s_.comp.simple_layer_list.size() == s_.simple_layer_list.size()
               ? static_cast<int>(s_.simple_layer_list.size())
               : 0;
  }
  // Returns a copy of the layer's data. An index out of range gives an untouched default entry;
  // simple is set to true only for a layer that was found.
  layer_entry layer(int j) const override {
    layer_entry e;
    if (j < 0 || j >= layer_count()) return e;
    simple_layer* l = s_.simple_layer_list[static_cast<std::size_t>(j)];
    e.simple = true;
    e.type_id = l->type_id;
    // Only an inverted coating that has its original fills in source_type_id, so the type behind
    // the inversion can be told from the type of the layer itself. For other layers the field
    // keeps its default.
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
    // Looks up the reverse of layer_index. If space_list is 0 -> layer 1 and 1 -> layer 4, then j
    // = 4 gives thick_index 1, while j = 2 matches nothing and leaves the default.
    for (std::size_t k = 0; k < s_.comp.space_list.size(); ++k)
      if (s_.comp.space_list[k].layer_index == j) e.thick_index = static_cast<int>(k);
    return e;
  }
  // The four values always come from the same standard, chosen by iso52022, and are evaluated at
  // the given T; the two sets are not mixed. An index out of range gives a default state.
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
  // Reads the difference of the two flows stored in the stack's record, so it describes the
  // wavenumber, angle and polarisation computed last. Stored values of 0.75 and 0.25 give 0.5; an
  // invalid k gives 0.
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

// Presents one spectrum to the integral quantities. It refers to the spectrum without owning it;
// lifetime_ is what lets the owner of this view find out that the spectrum is gone. Once
// orphaned() is true, nothing that goes through s_ may be called any more.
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
    // The stack adapter is kept from call to call and replaced only when the spectrum has been
    // given another stack. A pointer returned earlier becomes invalid at that moment, so callers
    // should ask again instead of storing it.
    if (!stack_ || stack_for_ != s_.layer_stack) {
      stack_ = std::make_unique<iq_stack_adapter>(*s_.layer_stack);
      stack_for_ = s_.layer_stack;
    }
    return stack_.get();
  }
  float incidence_angle() const override { return s_.incidence_angle; }
  // Only stores the angle. Results belong to the old angle until recalc() is called.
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
    // The number is parsed into a local variable first, so text that is no number leaves the
    // observation angle as it was. For a spectrum of another type the call does nothing.
    if (e && number_from_string(trim(text), v)) e->out_angle = v;
  }
  float internal_efficiency(float wavenumber) const override {
    const TEL_Spectrum_Simulation* e = el();
    // Without an efficiency spectrum, or for another type of spectrum, the result is 1, which
    // leaves a product unchanged.
    return e && e->ie && e->ie->field ? e->ie->field->interpol(wavenumber) : 1.0f;
  }
  bool own_emissivity_settings(std::array<float, 103>& eps, std::array<bool, 103>& computed) const override {
    // Both arrays are copied in full, so the caller may change its copies without touching the
    // spectrum. The result is always true here because each simulation has its own settings.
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
  // Used for comparison only and never dereferenced, so it may outlive the stack it names.
  Tlayer_controller* stack_for_ = nullptr;
};

}  // namespace

// Gives the integral quantities access to the spectra, views and fluctuating values of one set of
// lists. l_ can be rebound after a move, whereas main_ is fixed for life, so recalculation
// requests always go to the same window.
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
    // This has to run before the lookup, since the map is keyed by address and a new spectrum may
    // sit where a freed one was. It is skipped when the index has no spectrum, so views_kept() can
    // still count orphaned views for a while.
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
    // One objecting view on one page is enough to keep the quantity. The loops run to the end even
    // after an objection, so every integral quantity view that is reached before one objects, and
    // each later one, is asked.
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
  // Backup and restore are left to the window, while the random values below are set directly in
  // the lists of this set.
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
    // With 4 stack quantities, i = 4 is the last of the stacks and i = 6 becomes number 2 of the
    // master parameters. An i below 1 gives an empty text. If there are no stacks, n is 0 and the
    // first branch cannot be taken, so l_->stacks needs no further test.
    const int n = stack_quantities();
    if (i >= 1 && i <= n) return l_->stacks->fl_variation_id(i);
    if (i > n && l_->masters) return l_->masters->fl_variation_id(i - n);
    return {};
  }

 private:
  // Counted afresh on each call, because the number shifts the start of the master parameters.
  // Changing the fluctuating layers between two calls therefore changes what a given number means.
  int stack_quantities() const { return l_->stacks ? l_->stacks->no_fluctuating_quantities() : 0; }
  int master_quantities() const { return l_->masters ? l_->masters->no_fluctuating_quantities() : 0; }
  // which: 1 high, 0 remembered, -1 low value.
  void set_quantity(int i, int which) {
    // Uses the same split as fl_variation_ID(), so that a number and its text always belong to the
    // same quantity. The two have to be changed together.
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
// The new set starts out empty, so the assignment has nothing to free and only takes over the
// lists of the other set.
configuration_lists::configuration_lists(configuration_lists&& other) noexcept { *this = std::move(other); }
// The present contents go into a local set, the new ones are taken over, and the local set is
// destroyed on return. Its destructor thus frees the old lists in the required order, which plain
// member-by-member moves would not do. A list added to the structure must appear in both blocks
// and in the destructor.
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
  // Only the owning pointers move; the lists themselves stay at their addresses. Links between
  // lists, such as the one from the stacks to the materials, therefore remain valid without
  // repair.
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
  // A plain pointer, copied without ownership. It stays valid because the layer it points at does
  // not move with the list.
  km_fit_layer = other.km_fit_layer;
  sliders = std::move(other.sliders);
  workbook_block = std::move(other.workbook_block);
  batch_block = std::move(other.batch_block);
  fit_sources = std::move(other.fit_sources);
  iq_sources = std::move(other.iq_sources);
  // The adapters point at the set itself, not at single lists, so they are the one link that a
  // move breaks. Without this they would go on reading the emptied other set.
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

// Builds a complete set from the bottom up: adapters, materials, stacks, spectra, then the rest,
// since later lists receive plain pointers to earlier ones. Without with_int_quants that list
// stays null, and users must test for it. The callbacks capture owner by reference, so the window
// must outlive the set.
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
  // The pointer is fetched once, here and for the stacks below. The database window must therefore
  // exist before create() if it is to be used, and must not be replaced while these lists live.
  the_df_list->set_sql_store(owner.MySQL_database_window.get());
  // Evaluated at each call, so a user name changed later is picked up, unlike the database pointer
  // above.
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
    // The window's list is looked up when the command runs and may be absent, in which case
    // nothing happens. The option applies to the last parameter of the list, so nothing may be
    // added between the two calls.
    if (!owner.the_fit_parameters) return;
    owner.the_fit_parameters->new_fit_parameter(fit_source_layer, layer_index, -1, -1, parameter);
    owner.the_fit_parameters->apply_fit_option_to_last_fitparameter(option);
  };
  // Made before the first spectrum, so that a stack is already there when the spectrum is created.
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
  // Goes through the window's views at the time of the call, not through those made above. While
  // this set is not yet the window's own, a script would run in the window's present views.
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
  // These two parameters stand alone, outside the_fit_parameters, so they do not get their sources
  // through that list and are given them explicitly below. The adapter keeps its address when the
  // set is moved, so the pointers stay good.
  parameter_variation_the_parameter = std::make_unique<fit_parameter>();
  parameter_animation_the_parameter = std::make_unique<fit_parameter>();
  parameter_variation_the_parameter->sources = fit_sources.get();
  parameter_animation_the_parameter->sources = fit_sources.get();
}

// Empties the lists but keeps the list objects and the links between them, so the set can be
// filled again without create(). There are no null tests: create() must have run. Lists that refer
// to others are cleared before the spectra, stacks and materials they refer to.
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
  // The layer may have been freed with the stacks just cleared, so the pointer must not survive
  // them.
  km_fit_layer = nullptr;
}

// Turns a spectrum into the view the quantities use, by finding its position in the window's list
// through its address. A spectrum outside the list gives null. The view belongs to iq_sources and
// is the same one a quantity of this spectrum holds.
iq_spectrum* TVEXOR_98_main::integral_quantity_spectrum(TSpectrum_simulation& spectrum) {
  if (!the_spectra || !iq_sources) return nullptr;
  for (int i = 0; i < the_spectra->count(); ++i)
    if (the_spectra->spectrum(i) == &spectrum) return iq_sources->spectrum(i);
  return nullptr;
}

namespace {
// An integral quantity computed from the spectrum keeps it.
bool spectrum_free_of_quantities(const Tint_quant_list* quantities, const vexor_object& object) {
  // The list may never have been created, in which case no quantity can hold the spectrum.
  if (!quantities) return true;
  for (int i = 0; i < quantities->item_count(); ++i) {
    const integral_quantity* q = quantities->item(i);
    // Quantities hold a view and not the spectrum itself, so the view has to be unwrapped before
    // addresses can be compared. A quantity without a spectrum drops out here because the cast of
    // null gives null.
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
  // Each layer is asked about separately, because a view may point at a layer without pointing at
  // its stack. Objects that are neither stacks nor devices have no such parts and pass.
  if (auto* stack = dynamic_cast<Tlayer_controller*>(&object)) {
    for (int i = 0; i < stack->item_count(); ++i)
      if (!views.part_delete_ok(static_cast<const fit_object*>(stack->item(i)))) return false;
  } else if (auto* device = dynamic_cast<generic_spectrometer*>(&object)) {
    vexor_object* field = device->default_field();
    // A device can be its own default field; that case is left out because delete_ok() has already
    // asked the views about the object itself.
    if (field && field != &object && !views.delete_ok(*field)) return false;
  }
  return true;
}
}  // namespace

bool TVEXOR_98_main::delete_ok(vexor_object& object) {
  // The checks run from left to right and stop at the first refusal, so later ones are not asked.
  // Only distributions and int_quants may be null; the other lists must have been created.
  return the_df_list->delete_ok(object) && stacks->delete_ok(object) && the_spectra->delete_ok(object) &&
         the_fit_parameters->delete_ok(object) && views->delete_ok(object) && parts_free_of_views(*views, object) &&
         (!distributions || distributions->delete_ok(object)) && spectrum_free_of_quantities(int_quants.get(), object);
}

fit_source_lists& TVEXOR_98_main::fit_sources() {
  // While binding_lists is set, parameters are resolved against that set instead of the window's
  // own lists. The class name is needed because plain fit_sources would mean this function. Either
  // set must have been through create(), since the pointer is dereferenced untested.
  return binding_lists ? *binding_lists->fit_sources : *configuration_lists::fit_sources;
}
