// The photoluminescence spectrum and its internal efficiency.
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

// ---------------------------------------------------------------------------
// Internal efficiency
// ---------------------------------------------------------------------------

TPL_internal_efficiency::TPL_internal_efficiency(internal_efficiency_record& r)
    : Tgeneric_y_field("Internal efficiency"), record(r) {
  if (plotpara) {
    plotpara->title = "Internal efficiency";
    if (plotpara->y_axis) {
      plotpara->y_axis->text = "Internal efficiency";
      plotpara->y_axis->unit_str = "a.u.";
    }
  }
}

// The transitions hang below this field's own node, so the base call runs first, and nothing is
// added when there is no node.
void TPL_internal_efficiency::create_treeview_item(object_tree_node*& parent) {
  Tgeneric_y_field::create_treeview_item(parent);
  if (my_tree_node) record.my_PL_transitions->create_treeview_item(my_tree_node);
}

// The field receives a reference to this record while the record is still being constructed. Its
// constructor only binds that reference, so it must not reach through it to my_PL_transitions at
// that point.
internal_efficiency_record::internal_efficiency_record()
    : field(std::make_unique<TPL_internal_efficiency>(*this)),
      my_PL_transitions(std::make_unique<Tsusceptibility_controller>("PL transitions")) {}

// Zero matches fail as well as two or more. The import methods ask this before they read anything,
// so that the data has one unambiguous target term.
bool internal_efficiency_record::list_has_unique_import_spectrum_object() const {
  int n = 0;
  for (const susceptibility* t : my_PL_transitions->term_pointers())
    if (t->type_spec == "Imported data") ++n;
  return n == 1;
}

// Pushes the field's curve into the imported terms on the same range, point count and unit, so
// that a later recalc(), which rebuilds the field from the terms, finds the imported data there.
void internal_efficiency_record::copy_spectrum() {
  for (susceptibility* t : my_PL_transitions->term_pointers()) {
    auto* term = dynamic_cast<imported*>(t);
    if (!term || !term->the_df) continue;
    term->the_df->set_range(field->min, field->max, field->no_points, field->spectral_unit);
    // Bounded by both the point count and the stored values, so a short y_data is never read past
    // its end. The same value goes in as both arguments of set_point.
    for (std::int32_t i = 0; i < field->no_points && i < static_cast<std::int32_t>(field->y_data.size()); ++i)
      term->the_df->set_point(i, field->y_data[static_cast<std::size_t>(i)], field->y_data[static_cast<std::size_t>(i)]);
    term->the_df->data_changed = true;
  }
}

bool internal_efficiency_record::import_data_from_file(const std::string& file, int format_index) {
  if (!list_has_unique_import_spectrum_object()) {
    show_error_message(no_unique_import_target_message);
    return false;
  }
  // A failed read returns before copy_spectrum(), which leaves the transition terms as they were.
  if (!import_spectrum_into(*field, file, format_index, 0, spectrum_family::form_based)) return false;
  copy_spectrum();
  return true;
}

bool internal_efficiency_record::import_data_from_clipboard() {
  if (!list_has_unique_import_spectrum_object()) {
    show_error_message(no_unique_import_target_message);
    return false;
  }
  if (!data_from_clipboard(*field)) return false;
  copy_spectrum();
  return true;
}

internal_efficiency_record::~internal_efficiency_record() = default;

void internal_efficiency_record::recalc() {
  // Without terms the field keeps its present values instead of being overwritten with zeros.
  if (my_PL_transitions->term_count() < 1) return;
  for (std::int32_t i = 0; i < field->no_points; ++i) {
    float re = 0.0f, im = 0.0f;
    my_PL_transitions->calculate_suscept(field->wavenumber_from_point(i), re, im);
    // Only the imaginary part of the summed susceptibility serves as the efficiency; re is
    // discarded. y_data must already hold no_points values, since nothing here resizes it.
    field->y_data[static_cast<std::size_t>(i)] = im;
  }
}

void internal_efficiency_record::load(object_stream& s) {
  // The stream is sequential: field first, then transitions, in the same order as store() writes
  // them.
  field->load_config(s);
  my_PL_transitions->load_config(s);
}

void internal_efficiency_record::store(object_stream& s) {
  field->store_config(s);
  my_PL_transitions->store_config(s);
}

// ---------------------------------------------------------------------------
// Photoluminescence
// ---------------------------------------------------------------------------

TPL_Spectrum_Simulation::TPL_Spectrum_Simulation(std::string name, const char* type_name)
    : Tactive_layer_spectrum(std::move(name), type_name, std::make_unique<TPL_Absorption_distribution>("Dummy name")) {
  plotpara->y_axis->text = "PL intensity";
  plotpara->y_axis->unit_str = "a.u.";
}

bool TPL_Spectrum_Simulation::check() {
  bool ok = true;
  // The layer list is refreshed before the active layer is tested against the stack.
  if (layer_stack) layer_stack->prepare_layer_list_new();
  if (!active_layer_fits_stack()) ok = false;
  // At least two sources are required because compute_photoluminescence() divides by sources - 1
  // when it places the slices.
  if (sources < 2 || no_points < 2) ok = false;
  if (out_angle < 0.0f || out_angle >= 90.0f || incidence_angle < 0.0f || incidence_angle >= 90.0f) ok = false;
  if (spectrum_type > 1) ok = false;
  return ok;
}

// Depths (um) of the active layer, counted from the exit side: S the layers
// between it and the exit medium, z_near = S, z_far = S + d, slice centres
// z_first = S + d / 2N .. z_last = S + d - d / 2N.
void TPL_Spectrum_Simulation::calc_boundaries_active_layer(float& z_first, float& z_last, float& z_near, float& z_far,
                                                           float& d) {
  // Thicknesses are in cm, and the factor 1e4 below turns them into um. Without a stack or a
  // chosen layer the result is a layer of 1 um at depth 0.
  double S = 0.0, t = 1e-4;
  if (layer_stack && active_layer != -1) {
    const auto& L = layer_stack->simple_layer_list;  // exit medium first
    const int count = static_cast<int>(L.size());
    // active_layer counts from the opposite end of the list. With 5 layers and active_layer = 1, a
    // is 3, and S sums the thicknesses at indices 1 and 2; index 0, the exit medium, is left out.
    const int a = count - 1 - active_layer;           // the active layer in this order
    S = 0.0;
    for (int j = 1; j < a && j < count - 1; ++j) S += L[static_cast<std::size_t>(j)]->thickness;
    t = a >= 0 && a < count ? L[static_cast<std::size_t>(a)]->thickness : 1e-4;
  }
  const double N = std::max(sources, 1);
  z_near = static_cast<float>(S * 1e4);
  z_far = static_cast<float>((S + t) * 1e4);
  // Example: S = 2e-5 cm, t = 1e-4 cm and N = 10 give z_near = 0.2, z_far = 1.2, z_first = 0.25
  // and z_last = 1.15 um.
  z_first = static_cast<float>((S + t / (2 * N)) * 1e4);
  z_last = static_cast<float>((S + t - t / (2 * N)) * 1e4);
  d = static_cast<float>(t * 1e4);
}

bool TPL_Spectrum_Simulation::calc_absorption(std::vector<double>& p, float& z_first, float& z_last, float& z_near,
                                              float& z_far, float& d) {
  // The distribution object is shared with the emission calculation, whose calc_lists() overwrites
  // its angle, polarization, spec_min and spec_unit. All of them are therefore set again on each
  // call here.
  TPL_Absorption_distribution& a = pl_absorption();
  a.set_layer_stacks(layer_stacks);
  a.set_layer_stack(layer_stack);
  if (configuration_still_ok && layer_stack) layer_stack->prepare_layer_list_new();
  calc_boundaries_active_layer(z_first, z_last, z_near, z_far, d);
  a.cleanup();
  a.min = z_first;
  a.max = z_last;
  a.change_no_points(sources);
  a.spec_min = excite;
  a.spec_max = excite + 1.0f;
  a.spec_points = 1;
  a.spec_unit = spec_unit_type::nanometer;
  a.angle = incidence_angle;
  a.PL_active_layer = active_layer;
  // p starts at zero because add() accumulates into it; it ends with one value per slice.
  p.assign(static_cast<std::size_t>(sources), 0.0);
  auto add = [&](int e) {
    a.polarization = e;
    a.recalc();
    if (a.y_data.size() != p.size()) return false;
    // The profile value is multiplied by the slice width d / sources. With d = 1 um and 10
    // sources, a value of 2 contributes 0.2.
    for (std::size_t i = 0; i < p.size(); ++i) p[i] += a.y_data[i] * static_cast<double>(d) / sources;
    return true;
  };
  bool ok = true;
  if (polarization_type < 2) {
    ok = add(polarization_type);
  } else {
    // Any other polarization type means the mean of both: 0.3 and 0.2 in a slice give 0.25. If the
    // first run fails, the second is skipped.
    ok = add(0) && add(1);
    for (double& v : p) v /= 2.0;
  }
  return ok;
}

void TPL_Spectrum_Simulation::compute_photoluminescence() {
  compile_manipulation_formulas();
  absorption->set_layer_stacks(layer_stacks);
  absorption->set_layer_stack(layer_stack);
  if (!check()) {
    show_error_message("Check parameters !");
    return;
  }
  // The efficiency must be current before the loop, which interpolates it at each spectral point.
  ie->recalc();
  const bool front = spectrum_type == 0;
  // The excitation profile does not depend on the emission wavenumber, so it is computed once and
  // reused as the slice weights for all points.
  std::vector<double> p;
  float z_first = 0, z_last = 0, z_near = 0, z_far = 0, d = 0;
  if (!calc_absorption(p, z_first, z_last, z_near, z_far, d)) return;
  TPL_Absorption_distribution& a = pl_absorption();
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    layer_stack->prepare_wavenumber(x, incidence_angle);
    auto intensity = [&](int o) {
      // Builds the matrices for this polarization, observation angle and wavenumber. calc_T()
      // below finds them matching and reuses them for all slices.
      a.calc_lists(o, out_angle, x);
      double I = 0.0;
      for (int k = 0; k < sources; ++k) {
        // Slice centres are evenly spaced: from 0.25 to 1.15 um with 10 sources the step is 0.1,
        // so k = 3 lies at 0.55 um.
        const double zk = z_first + static_cast<double>(k) * (z_last - z_first) / (sources - 1);
        // Distance in cm from the slice to the boundary on the observation side. Depth counts from
        // the exit side, so the front boundary is z_far: with zk = 0.55, z_near = 0.2 and z_far =
        // 1.2, it is 0.65 um for the front and 0.35 um otherwise.
        const double t = (front ? z_far - zk : zk - z_near) / 1e4;
        I += a.calc_T(o, front, t, x) * p[static_cast<std::size_t>(k)];
      }
      a.cleanup();
      return I;
    };
    double I = polarization_out_type < 2 ? intensity(polarization_out_type) : (intensity(0) + intensity(1)) / 2.0;
    // Interpolation is needed because the efficiency field has its own range and point count.
    y_data[static_cast<std::size_t>(i)] = static_cast<float>(I * ie->field->interpol(x));
  }
  finish_emission_values();
  plotpara->y_axis->text = func ? "Modified PL intensity" : "PL intensity";
  // the window shows the excitation profile again
  calc_absorption(p, z_first, z_last, z_near, z_far, d);
}

int TPL_Spectrum_Simulation::transition_parameter_count() const {
  // Transition parameters come first in the numbering and the spectrum's own follow, so adding a
  // term shifts the numbers of the latter.
  const Tsusceptibility_controller* t = ie ? ie->my_PL_transitions.get() : nullptr;
  int n = 0;
  for (int i = 0; t && i < t->term_count(); ++i) n += t->term(i)->no_of_fit_parameters();
  return n;
}

int TPL_Spectrum_Simulation::no_of_fit_parameters() { return transition_parameter_count() + own_parameter_count(); }

namespace {
// The transition term and its parameter number of fit parameter n; none
// beyond the transitions (n then counts the spectrum's own parameters).
susceptibility* transition_parameter(const internal_efficiency_record* ie, int& n) {
  const Tsusceptibility_controller* t = ie ? ie->my_PL_transitions.get() : nullptr;
  for (int i = 0; t && i < t->term_count(); ++i) {
    susceptibility* term = t->term(i);
    const int count = term->no_of_fit_parameters();
    // With terms of 3 and 4 parameters, n = 5 returns the second term with n = 2. For n = 9 no
    // term is found and n is left at 2, the observation angle.
    if (n <= count) return term;
    n -= count;
  }
  return nullptr;
}
}  // namespace

std::string TPL_Spectrum_Simulation::name_of_fit_parameter(int n) {
  // Must precede the lookup, where an n below 1 would satisfy n <= count and select the first
  // term.
  if (n < 1) return "Noname";
  if (susceptibility* term = transition_parameter(ie.get(), n)) return object_name + ": " + term->name_of_fit_parameter(n);
  if (n == 1) return "Angle of incidence";
  if (n == 2) return "Observation angle";
  if (n >= 3 && n <= 8) return names[static_cast<std::size_t>(n - 3)];
  return "Noname";
}

void TPL_Spectrum_Simulation::get_fit_parameter(int n, int& decimals, float& value) {
  decimals = 2;
  value = 0.0f;
  if (n < 1) return;
  if (susceptibility* term = transition_parameter(ie.get(), n)) {
    term->get_fit_parameter(n, decimals, value);
    return;
  }
  if (n == 1) value = incidence_angle;
  else if (n == 2) value = out_angle;
  else if (n >= 3 && n <= 8) {
    decimals = 6;
    // This d is the member array, with numbers 3 to 8 mapped to indices 0 to 5 as for names. In
    // the calculation methods above, d is a local layer thickness that hides it.
    value = d[static_cast<std::size_t>(n - 3)];
  }
}

void TPL_Spectrum_Simulation::set_fit_parameter(int n, float value) {
  if (n < 1) return;
  if (susceptibility* term = transition_parameter(ie.get(), n)) term->set_fit_parameter(n, value);
  else if (n == 1) incidence_angle = value;
  else if (n == 2) out_angle = value;
  else if (n >= 3 && n <= 8) d[static_cast<std::size_t>(n - 3)] = value;
  data_changed = true;
}

bool TPL_Spectrum_Simulation::evaluate_request(const std::string& the_argument, float& the_number) {
  // A prefix test that ignores case, so text after "observation angle" is accepted.
  if (lower_case(the_argument).rfind("observation angle", 0) == 0) {
    the_number = out_angle;
    return true;
  }
  return TSpectrum_simulation::evaluate_request(the_argument, the_number);
}

bool TPL_Spectrum_Simulation::object_command(const std::string& the_object, const std::string& the_command) {
  // False means the command was addressed to another object. Once the name matches, the internal
  // emission commands lead to true even if an import fails or is cancelled.
  if (upper_case(the_object) != upper_case(object_name)) return false;
  const std::string c = lower_trimmed(the_command);
  if (c == "import measured spectrum" || c == "acquire") return TSpectrum_simulation::object_command(the_object, c);
  Tgeneric_y_field& field = *ie->field;
  if (c == "import internal emission spectrum") {
    const auto file = user_interaction_service().open_file(object_name + ": internal emission spectrum",
                                                           "All files (*)", field.last_import_file);
    // A cancelled dialog or an empty name skips the import, and the field is marked as changed
    // only after a successful one.
    if (file && !file->empty() && ie->import_data_from_file(*file, field.last_import_filter_index))
      field.data_changed = true;
  } else if (c == "copy internal emission spectrum to clipboard") {
    data_to_clipboard(field);
  } else if (c == "paste internal emission spectrum from clipboard") {
    if (ie->import_data_from_clipboard()) field.data_changed = true;
  } else if (c == "show internal emission spectrum") {
    field.show_in_new_window();
  }
  return true;
}
