/*
 * Computes spectra tied to one layer of a stack, such as the light absorbed in it or emitted from
 * it, along with a spectrum built purely from peaks. The layer spectra split the active layer into
 * equal depth slices, evaluate the stack's optics at the slice centres and sum the results. They
 * may then weight the sum with an efficiency curve, which is the imaginary part of a list of
 * susceptibility terms. The layer stack is shared, mutable state: preparing it for a wavenumber
 * and angle replaces its optical quantities, so the order of preparation and use matters. In the
 * computing methods the manipulation formula is applied first, then smoothing, and the deviation
 * from the measured data is formed last.
 */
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

// The list of transitions hangs below the curve's own node, so the base class has to create that
// node first. Without a node the transitions are left out.
void TPL_internal_efficiency::create_treeview_item(object_tree_node*& parent) {
  Tgeneric_y_field::create_treeview_item(parent);
  if (my_tree_node) record.my_PL_transitions->create_treeview_item(my_tree_node);
}

// The field receives a reference to this record while the record is still being built. Its
// constructor may store the reference but must not reach for the transitions through it.
internal_efficiency_record::internal_efficiency_record()
    : field(std::make_unique<TPL_internal_efficiency>(*this)),
      my_PL_transitions(std::make_unique<Tsusceptibility_controller>("PL transitions")) {}

// True for exactly one term of the imported kind; none or two give false. The two import methods
// ask this first, so that an imported curve has a single, unambiguous target.
bool internal_efficiency_record::list_has_unique_import_spectrum_object() const {
  int n = 0;
  for (const susceptibility* t : my_PL_transitions->term_pointers())
    if (t->type_spec == "Imported data") ++n;
  return n == 1;
}

// Hands the sampled curve to the imported terms. The range is set before the points, so that the
// point indices refer to the field's own grid, and the loop stops at the shorter of no_points and
// y_data. Both value arguments of a point get the same number. Terms without a data object are
// passed over.
void internal_efficiency_record::copy_spectrum() {
  for (susceptibility* t : my_PL_transitions->term_pointers()) {
    auto* term = dynamic_cast<imported*>(t);
    if (!term || !term->the_df) continue;
    term->the_df->set_range(field->min, field->max, field->no_points, field->spectral_unit);
    for (std::int32_t i = 0; i < field->no_points && i < static_cast<std::int32_t>(field->y_data.size()); ++i)
      term->the_df->set_point(i, field->y_data[static_cast<std::size_t>(i)], field->y_data[static_cast<std::size_t>(i)]);
    term->the_df->data_changed = true;
  }
}

// The target is checked before anything is read, so a refused import leaves the field as it was.
// The copy into the term is what makes the import last: recalc fills the field from the
// transitions again and would overwrite a curve that existed in the field alone.
bool internal_efficiency_record::import_data_from_file(const std::string& file, int format_index) {
  if (!list_has_unique_import_spectrum_object()) {
    show_error_message(no_unique_import_target_message);
    return false;
  }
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

// With no transitions the method returns early and the field keeps its present values, for
// instance a curve that was loaded. Otherwise every point becomes the imaginary part of the summed
// terms at its wavenumber. The field's y_data must already hold no_points values, since nothing is
// resized here.
void internal_efficiency_record::recalc() {
  if (my_PL_transitions->term_count() < 1) return;
  for (std::int32_t i = 0; i < field->no_points; ++i) {
    float re = 0.0f, im = 0.0f;
    my_PL_transitions->calculate_suscept(field->wavenumber_from_point(i), re, im);
    field->y_data[static_cast<std::size_t>(i)] = im;
  }
}

// The order, field first and then transitions, must stay the mirror image of store.
void internal_efficiency_record::load(object_stream& s) {
  field->load_config(s);
  my_PL_transitions->load_config(s);
}

void internal_efficiency_record::store(object_stream& s) {
  field->store_config(s);
  my_PL_transitions->store_config(s);
}

// ---------------------------------------------------------------------------
// Load-only spectra
// ---------------------------------------------------------------------------

Tactive_layer_spectrum::Tactive_layer_spectrum(std::string name, const char* type_name,
                                               std::unique_ptr<TAbsorption_distribution> absorption_object)
    : TSpectrum_simulation(std::move(name)),
      absorption(std::move(absorption_object)),
      ie(std::make_unique<internal_efficiency_record>()) {
  // The efficiency curve starts on the spectrum's own range, point count and unit. The two grids
  // need not stay equal, because the spectra read the curve by interpolation.
  type_spec = type_name;
  incidence_angle = 20.0f;
  ie->field->set_range(min, max, no_points, spectral_unit);
}

Tactive_layer_spectrum::~Tactive_layer_spectrum() = default;

// Reports once per object through told_ and then returns silently, so repeated recalculations
// during a fit do not flood the message board. The spectrum values are left untouched.
// Tlayer_absorption replaces this method with a real calculation.
void Tactive_layer_spectrum::recalc() {
  // emission spectra: not computed in this version
  if (told_) return;
  told_ = true;
  message_board_message(object_name + ": spectra of type " + type_spec +
                        " are kept with the configuration but not computed in this version");
}

// The sequence and widths of these fields define the record, and load_config has to read them in
// the same order. The tail comes last, so a derived class can append its own data without shifting
// what precedes it.
void Tactive_layer_spectrum::store_config(object_stream& s) {
  TSpectrum_simulation::store_config(s);
  s.write_f32(excite);
  s.write_f32(out_angle);
  s.write_u8(polarization_out_type);
  s.write_f32(delta_det_angle);
  s.write_i32(sources);
  s.write_i32(active_layer);
  absorption->set_layer_stacks(layer_stacks);
  absorption->store_config(s);
  // A constant byte that load_config reads and drops. It keeps its place in the record: leaving it
  // out would shift the efficiency data by one byte.
  s.write_u8(1);
  ie->store(s);
  store_tail(s);
}

void Tactive_layer_spectrum::load_config(object_stream& s) {
  TSpectrum_simulation::load_config(s);
  excite = s.read_f32();
  out_angle = s.read_f32();
  polarization_out_type = s.read_u8();
  delta_det_angle = s.read_f32();
  sources = s.read_i32();
  active_layer = s.read_i32();
  absorption->set_layer_stacks(layer_stacks);
  absorption->load_config(s);
  s.read_u8();
  ie->load(s);
  load_tail(s);
}

Tlayer_absorption::Tlayer_absorption(std::string name, const char* type_name)
    : Tactive_layer_spectrum(std::move(name), type_name, std::make_unique<TLocal_absorption>("Local absorption")) {
  required_object_generation = 2.97f;
  plotpara->y_axis->text = "Absorbed fraction";
}

// Passes the spectrum's settings on to the depth distribution: a single spectral point and as many
// depth points as there are sources. The distribution handles one polarisation at a time, so an
// output type above 1 falls back to 0. The controls are refreshed at the end, because a
// recalculation of the distribution takes its depth settings from the edit texts.
void Tlayer_absorption::update_dependencies() {
  absorption->set_object_name(object_name + ": Local absorption");
  absorption->set_layer_stacks(layer_stacks);
  absorption->set_layer_stack(layer_stack);
  if (!layer_stack) show_error_message("Layer stack undefined in PL spectrum simulation!");
  absorption->angle = incidence_angle;
  absorption->polarization = polarization_out_type > 1 ? 0 : polarization_out_type;
  absorption->spec_points = 1;
  absorption->spec_unit = spec_unit_type::wavenumber;
  absorption->change_no_points(sources);
  absorption->parameters_to_controls();
}

// Goes through the conditions without stopping at the first failure, so several messages may
// appear in one run. It reads simple_layer_list, so the caller must have the stack's layer list
// prepared beforehand.
bool Tlayer_absorption::check() {
  bool ok = true;
  if (!layer_stack || !absorption->layer_stack) {
    ok = false;
  } else {
    const int count = static_cast<int>(layer_stack->simple_layer_list.size());
    // The first and last entries are the two halfspaces and cannot be the active layer. With 5
    // entries the indices 1 to 3 are accepted.
    if (active_layer < 1 || active_layer > count - 2) {
      show_error_message("Active layer problem\n\rIndex of active layer: " + std::to_string(active_layer) + "\n" +
                         "\r" + "Number of layers in layer stack " + layer_stack->object_name + ": " +
                         std::to_string(count));
      ok = false;
    }
  }
  if (sources < 2) {
    show_error_message("Error: Number of sources must be larger than 1.");
    ok = false;
  }
  if (no_points < 2) {
    show_error_message("Error: Number of points must be larger than 1.");
    ok = false;
  }
  if (incidence_angle < 0.0f) {
    show_error_message("Error: Angle of incidence must be positive.");
    ok = false;
  }
  if (spectrum_type >= 2) ok = false;
  return ok;
}

// Sums thicknesses (cm) from entry 1 up to the active layer, which is recognised by its address
// rather than by its index, and returns depths in micrometres. Example: the layers before it are
// 2e-4 cm thick in total, the active one 1e-4 cm, and sources is 4. Then S = 3e-4, so z_near = 2,
// z_far = 3 and d = 1. The slice centres run from z_first = 2.125 to z_last = 2.875.
void Tlayer_absorption::calc_boundaries_active_layer(float& z_first, float& z_last, float& z_near, float& z_far,
                                                     float& d) {
  double S = 0.0, t = 1e-4;
  bool found = false;
  if (layer_stack && active_layer != -1) {
    layer_stack->prepare_layer_list_new();
    const generic_layer* target = layer_stack->item(active_layer);
    const auto& L = layer_stack->simple_layer_list;
    for (std::size_t i = 1; i < L.size(); ++i) {
      t = L[i]->thickness;
      S += t;
      if (L[i] == target) {
        found = true;
        break;
      }
    }
  }
  // Without a stack, or with index -1, the result is a layer of 1 micrometre starting at depth 0,
  // so the depth range never collapses to nothing.
  if (!found && (!layer_stack || active_layer == -1)) {
    S = 1e-4;
    t = 1e-4;
  }
  // At least one slice is assumed, which keeps the divisions by 2 * N defined when sources is 0.
  const double N = std::max(sources, 1);
  z_near = static_cast<float>((S - t) * 1e4);
  z_far = static_cast<float>(S * 1e4);
  z_first = static_cast<float>((S - t + t / (2 * N)) * 1e4);
  z_last = static_cast<float>((S - t / (2 * N)) * 1e4);
  d = static_cast<float>(t * 1e4);
}

// Spaces the sources evenly with both end points included: for 4 sources between 2.125 and 2.875,
// source 1 lies at 2.375. A single source sits at z_first, which also avoids dividing by sources -
// 1 = 0.
float Tlayer_absorption::z_position_source(int i, float z_first, float z_last) const {
  return sources > 1 ? z_first + static_cast<float>(i) * (z_last - z_first) / static_cast<float>(sources - 1) : z_first;
}

namespace {
// The local absorption at one spectral point: wavenumber x, polarisation p,
// `sources` depth points from z_first to z_last (micrometres).
void set_up_single_point(TAbsorption_distribution& a, float x, int p, float z_first, float z_last, int sources) {
  a.polarization = p;
  a.polarization_editor = p;
  a.spec_min = x;
  // The upper limit merely keeps the spectral range from being empty; with one spectral point the
  // value of interest is the one at x.
  a.spec_max = x + 1.0f;
  a.spec_points = 1;
  a.spec_unit = spec_unit_type::wavenumber;
  a.min = z_first;
  a.max = z_last;
  a.change_no_points(sources);
  // Must come last: the recalculation reads the depth limits back from the edit texts, and stale
  // texts would override the values set above.
  a.parameters_to_controls();
}
}  // namespace

// Integrates the absorbed power per depth over the layer for one polarisation. Example: d = 2
// micrometres and four depth values of 0.1 per micrometre give 2 * 0.4 / 4 = 0.2. The stack must
// already be prepared for wavenumber x by the caller. An empty profile yields 0, because the
// divisor is at least 1.
float Tlayer_absorption::layer_absorptance(float x, int p, float z_first, float z_last, float d) {
  TAbsorption_distribution& a = *absorption;
  set_up_single_point(a, x, p, z_first, z_last, sources);
  a.recalc();
  double sum = 0.0;
  for (float v : a.y_data) sum += v;
  // midpoint rule over the N slices of thickness d / N
  return static_cast<float>(d * sum / std::max<std::size_t>(a.y_data.size(), 1));
}

// Fast path for the whole wavenumber grid. It returns false and leaves A alone when the
// distribution is of another kind, when the grid is empty or when depth_sums_grid declines; recalc
// then works point by point. The distribution's settings may have changed even so, which does no
// harm there, since layer_absorptance sets them again for each point.
bool Tlayer_absorption::layer_absorptance_grid(std::span<const float> wavenumbers, float z_first, float z_last,
                                               float d, std::vector<float>& A) {
  auto* local = dynamic_cast<TLocal_absorption*>(absorption.get());
  const std::size_t n = wavenumbers.size();
  if (!local || n == 0) return false;
  const bool mixed = polarization_type >= 2;
  // For unpolarised light both polarisations are requested and averaged later. Otherwise the span
  // covers the first entry alone and the second one is ignored.
  const std::uint8_t pols[2] = {static_cast<std::uint8_t>(mixed ? 0 : polarization_type), 1};
  const std::span<const std::uint8_t> asked(pols, mixed ? 2 : 1);
  set_up_single_point(*local, wavenumbers[0], pols[0], z_first, z_last, sources);
  // the depth grid and angle as the local absorption's recalculation takes them from its texts
  local->controls_to_parameters();
  local->parameters_to_controls();
  std::vector<double> sums(n * asked.size());
  if (!local->depth_sums_grid(wavenumbers, asked, sums)) return false;
  // midpoint rule over the N slices of thickness d / N, as layer_absorptance
  const std::size_t slices = std::max<std::size_t>(static_cast<std::size_t>(std::max(local->no_points, 0)), 1);
  // The sum is rounded to float here, before any averaging, just as layer_absorptance rounds its
  // return value. Averaging in double instead could make the two paths differ in the last digits.
  auto fraction = [&](double sum) { return static_cast<float>(d * sum / slices); };
  A.resize(n);
  // With two polarisations the sums are interleaved per wavenumber: point 3 uses sums[6] for
  // polarisation 0 and sums[7] for polarisation 1. With one polarisation the index is the point
  // itself.
  for (std::size_t p = 0; p < n; ++p)
    A[p] = mixed ? 0.5f * (fraction(sums[2 * p]) + fraction(sums[2 * p + 1])) : fraction(sums[p]);
  // the local absorption (its profile, fields and stack) as the last point leaves it
  layer_stack->prepare_wavenumber(wavenumbers[n - 1], incidence_angle);
  layer_absorptance(wavenumbers[n - 1], mixed ? 1 : polarization_type, z_first, z_last, d);
  return true;
}

// Prepares the stack, checks the parameters, fixes the slice geometry and fills absorbed, by the
// grid path if possible and point by point otherwise. Efficiency, formula, smoothing and deviation
// follow in that order. If the check fails, the previous y_data stays in place.
void Tlayer_absorption::recalc() {
  absorption->set_layer_stacks(layer_stacks);
  absorption->set_layer_stack(layer_stack);
  compile_manipulation_formulas();
  // check counts the entries of the layer list, so the list has to be brought up to date before it
  // runs.
  if (layer_stack && configuration_still_ok) layer_stack->prepare_layer_list_new();
  if (!check()) {
    show_error_message("Check parameters !");
    return;
  }
  float z_first = 0, z_last = 0, z_near = 0, z_far = 0, d = 0;
  calc_boundaries_active_layer(z_first, z_last, z_near, z_far, d);
  absorption->angle = incidence_angle;
  absorption->clearlist();
  // The efficiency curve is needed just for spectra that multiply by it, so the plain layer
  // absorption skips this work.
  if (multiply_by_ie) {
    ie->recalc();
    ie->field->update_plot();
  }
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  std::vector<float> wavenumbers(static_cast<std::size_t>(no_points)), absorbed;
  for (std::int32_t i = 0; i < no_points; ++i) wavenumbers[static_cast<std::size_t>(i)] = wavenumber_from_point(i);
  if (!layer_absorptance_grid(wavenumbers, z_first, z_last, d, absorbed)) {
    absorbed.resize(wavenumbers.size());
    for (std::size_t i = 0; i < wavenumbers.size(); ++i) {
      const float x = wavenumbers[i];
      // The distribution computes from the stack's current state, so the stack must be prepared
      // for this wavenumber before layer_absorptance is called. One preparation serves both
      // polarisations.
      layer_stack->prepare_wavenumber(x, incidence_angle);
      absorbed[i] = polarization_type < 2 ? layer_absorptance(x, polarization_type, z_first, z_last, d)
                                          : 0.5f * (layer_absorptance(x, 0, z_first, z_last, d) +
                                                    layer_absorptance(x, 1, z_first, z_last, d));
    }
  }
  int failed_points = 0;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumbers[static_cast<std::size_t>(i)];
    float y = absorbed[static_cast<std::size_t>(i)];
    if (multiply_by_ie) y *= ie->field->interpol(x);
    // The formula sees the value after the efficiency has been applied. A failed evaluation, or a
    // result that is not finite as a float, keeps the unmodified value and is merely counted, so
    // one bad point cannot spoil the deviation. The parameters are written as this->d because the
    // local d is the layer thickness.
    if (func) {
      const equation::formula_result r = equation::function_call_complete(
          func.get(), x, y, 0, 0, 0, reference_field->interpol(x), measured_at(x), this->d[0], this->d[1], this->d[2], this->d[3],
          this->d[4], this->d[5]);
      if (r.ok() && std::isfinite(static_cast<float>(r.value))) y = static_cast<float>(r.value);
      else ++failed_points;
    }
    y_data[static_cast<std::size_t>(i)] = y;
  }
  if (failed_points > 0)
    message_board_message(object_name + ": the manipulation formula failed at " + std::to_string(failed_points) +
                          " points");
  // Smoothing works on the finished values and has to precede compute_deviation, so that the
  // comparison with the measurement uses the smoothed curve.
  do_resolution_smoothing();
  // The user's setting is saved around the deviation and put back afterwards; without this a
  // recalculation would switch the option off for good.
  const bool penalty = penalty_shape_flag;
  penalty_shape_flag = false;  // no penalty shape in these spectra
  compute_deviation();
  penalty_shape_flag = penalty;
  plotpara->y_axis->text = func ? "Modified layer absorption" : "Layer absorption";
}

// Calls the version of vexor_object directly and then adds its own choice of children, here the
// measured spectrum and the absorption profile.
void Tlayer_absorption::create_treeview_item(object_tree_node*& parent) {
  vexor_object::create_treeview_item(parent);
  if (!my_tree_node) return;
  experiment->create_treeview_item(my_tree_node);
  absorption->create_treeview_item(my_tree_node);
}

void Tlayer_absorption::change_name(const std::string& name) {
  TSpectrum_simulation::change_name(name);
  absorption->change_name(object_name + ": Local absorption");
}

// The same calculation as the layer absorption with the efficiency switched on: the absorbed
// fraction at each wavenumber is multiplied by the curve that the user defines through the
// transition terms.
Tcharge_carrier_generation::Tcharge_carrier_generation(std::string name)
    : Tlayer_absorption(std::move(name), "Charge carrier generation") {
  multiply_by_ie = true;
  ie->field->set_object_name("Charge carrier generation efficiency");
  ie->transitions_caption = "Definition";
  ie->my_PL_transitions->set_object_name("Definition");
}

// The efficiency curve brings its own definition list along, since its create_treeview_item adds
// the transitions below it.
void Tcharge_carrier_generation::create_treeview_item(object_tree_node*& parent) {
  Tlayer_absorption::create_treeview_item(parent);
  if (my_tree_node) ie->field->create_treeview_item(my_tree_node);
}

void Tcharge_carrier_generation::change_name(const std::string& name) {
  Tlayer_absorption::change_name(name);
  ie->field->change_name(object_name + ": Generation efficiency");
}

TPL_Spectrum_Simulation::TPL_Spectrum_Simulation(std::string name, const char* type_name)
    : Tactive_layer_spectrum(std::move(name), type_name, std::make_unique<TPL_Absorption_distribution>("Dummy name")) {
  plotpara->y_axis->text = "PL intensity";
  plotpara->y_axis->unit_str = "a.u.";
}

// Rebuilds the layer list itself before counting entries, so callers need not do so. Just the
// layer index gets a message of its own; the other failures return false and leave the general
// message to the caller. At least two sources are required because the depth step of the emission
// sum divides by sources - 1.
bool TPL_Spectrum_Simulation::check() {
  bool ok = true;
  if (layer_stack) layer_stack->prepare_layer_list_new();
  if (!layer_stack || !absorption->layer_stack) {
    ok = false;
  } else {
    const int count = static_cast<int>(layer_stack->simple_layer_list.size());
    if (active_layer < 1 || active_layer > count - 2) {
      show_error_message("Active layer problem\n\rIndex of active layer: " + std::to_string(active_layer) + "\n" +
                         "\r" + "Number of layers in layer stack " + layer_stack->object_name + ": " +
                         std::to_string(count));
      ok = false;
    }
  }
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
  double S = 0.0, t = 1e-4;
  if (layer_stack && active_layer != -1) {
    const auto& L = layer_stack->simple_layer_list;  // exit medium first
    const int count = static_cast<int>(L.size());
    // The list runs from the exit medium, the user's index from the other end. With 5 entries,
    // active_layer 1 becomes a = 3 and S sums entries 1 and 2. For active_layer 3, a is 1, the
    // loop adds nothing and the layer starts at depth 0.
    const int a = count - 1 - active_layer;           // the active layer in this order
    S = 0.0;
    for (int j = 1; j < a && j < count - 1; ++j) S += L[static_cast<std::size_t>(j)]->thickness;
    t = a >= 0 && a < count ? L[static_cast<std::size_t>(a)]->thickness : 1e-4;
  }
  const double N = std::max(sources, 1);
  z_near = static_cast<float>(S * 1e4);
  z_far = static_cast<float>((S + t) * 1e4);
  z_first = static_cast<float>((S + t / (2 * N)) * 1e4);
  z_last = static_cast<float>((S + t - t / (2 * N)) * 1e4);
  d = static_cast<float>(t * 1e4);
}

// Fills p with the excitation absorbed in each slice: the depth value at the slice centre times
// the slice thickness d / sources. The profile is computed at the single excitation wavelength
// excite, in nanometres, and at the angle of incidence. It returns false when the distribution
// delivers a profile of unexpected length, and p must then not be used.
bool TPL_Spectrum_Simulation::calc_absorption(std::vector<double>& p, float& z_first, float& z_last, float& z_near,
                                              float& z_far, float& d) {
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
  p.assign(static_cast<std::size_t>(sources), 0.0);
  // Adds one polarisation to p. The length is compared before the addition, because the loop
  // indexes both arrays with the same counter.
  auto add = [&](int e) {
    a.polarization = e;
    a.recalc();
    if (a.y_data.size() != p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) p[i] += a.y_data[i] * static_cast<double>(d) / sources;
    return true;
  };
  bool ok = true;
  if (polarization_type < 2) {
    ok = add(polarization_type);
  } else {
    // Unpolarised excitation is the mean of both polarisations. The second run is skipped if the
    // first one fails.
    ok = add(0) && add(1);
    for (double& v : p) v /= 2.0;
  }
  return ok;
}

// Works in two stages. The excitation profile p is found once at the excitation wavelength; then,
// for each emission wavenumber, the light escaping from every slice is weighted with p and summed.
// The efficiency curve supplies the internal emission spectrum. A failed check or excitation run
// leaves y_data as it was.
void TPL_Spectrum_Simulation::compute_photoluminescence() {
  compile_manipulation_formulas();
  absorption->set_layer_stacks(layer_stacks);
  absorption->set_layer_stack(layer_stack);
  if (!check()) {
    show_error_message("Check parameters !");
    return;
  }
  ie->recalc();
  const bool front = spectrum_type == 0;
  std::vector<double> p;
  float z_first = 0, z_last = 0, z_near = 0, z_far = 0, d = 0;
  // Has to be finished before the loop over the emission wavenumbers, since that loop prepares the
  // same stack for other wavenumbers.
  if (!calc_absorption(p, z_first, z_last, z_near, z_far, d)) return;
  TPL_Absorption_distribution& a = pl_absorption();
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  int failed_points = 0;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    layer_stack->prepare_wavenumber(x, incidence_angle);
    // The escape factors for polarisation o are set up by calc_lists, read slice by slice through
    // calc_T and released by cleanup, so the calls must stay in this order.
    auto intensity = [&](int o) {
      a.calc_lists(o, out_angle, x);
      double I = 0.0;
      for (int k = 0; k < sources; ++k) {
        const double zk = z_first + static_cast<double>(k) * (z_last - z_first) / (sources - 1);
        // Distance in cm from the source to the face of the layer through which the light leaves.
        // With z_near = 2, z_far = 3 and a source at 2.125, it is 0.875 micrometres towards the
        // front and 0.125 towards the back.
        const double t = (front ? z_far - zk : zk - z_near) / 1e4;
        I += a.calc_T(o, front, t, x) * p[static_cast<std::size_t>(k)];
      }
      a.cleanup();
      return I;
    };
    double I = polarization_out_type < 2 ? intensity(polarization_out_type) : (intensity(0) + intensity(1)) / 2.0;
    float y = static_cast<float>(I * ie->field->interpol(x));
    if (func) {
      const equation::formula_result r = equation::function_call_complete(
          func.get(), x, y, 0, 0, 0, reference_field->interpol(x), measured_at(x), this->d[0], this->d[1], this->d[2],
          this->d[3], this->d[4], this->d[5]);
      if (r.ok() && std::isfinite(static_cast<float>(r.value))) y = static_cast<float>(r.value);
      else ++failed_points;
    }
    y_data[static_cast<std::size_t>(i)] = y;
  }
  if (failed_points > 0)
    message_board_message(object_name + ": the manipulation formula failed at " + std::to_string(failed_points) +
                          " points");
  do_resolution_smoothing();
  const bool penalty = penalty_shape_flag;
  penalty_shape_flag = false;
  compute_deviation();
  penalty_shape_flag = penalty;
  plotpara->y_axis->text = func ? "Modified PL intensity" : "PL intensity";
  // the window shows the excitation profile again
  calc_absorption(p, z_first, z_last, z_near, z_far, d);
}

// Number of parameters that belong to the transition terms. They come first in the numbering of
// the fit parameters, so this count is also the offset at which the spectrum's own parameters
// begin.
int TPL_Spectrum_Simulation::transition_parameter_count() const {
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
  // Walks through the terms and reduces n until it falls inside one of them. With terms of 3 and 2
  // parameters, n = 4 returns the second term with n = 1, while n = 7 returns null with n = 2, the
  // observation angle. Callers must rule out n below 1 first, because such a value would match the
  // first term.
  const Tsusceptibility_controller* t = ie ? ie->my_PL_transitions.get() : nullptr;
  for (int i = 0; t && i < t->term_count(); ++i) {
    susceptibility* term = t->term(i);
    const int count = term->no_of_fit_parameters();
    if (n <= count) return term;
    n -= count;
  }
  return nullptr;
}
}  // namespace

// The lookup rewrites n, so the tests below it count the spectrum's own parameters: two angles,
// then 3 to 8 for the six formula parameters stored at index 0 to 5.
std::string TPL_Spectrum_Simulation::name_of_fit_parameter(int n) {
  if (n < 1) return "Noname";
  if (susceptibility* term = transition_parameter(ie.get(), n)) return object_name + ": " + term->name_of_fit_parameter(n);
  if (n == 1) return "Angle of incidence";
  if (n == 2) return "Observation angle";
  if (n >= 3 && n <= 8) return names[static_cast<std::size_t>(n - 3)];
  return "Noname";
}

// Both outputs receive defaults before any test, so an unknown number yields 0 with 2 decimals
// instead of leaving them unset. The formula parameters are given with 6 decimals.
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
    value = d[static_cast<std::size_t>(n - 3)];
  }
}

// The numbering must agree with name_of_fit_parameter and get_fit_parameter; a change in one of
// the three has to be made in the others too.
void TPL_Spectrum_Simulation::set_fit_parameter(int n, float value) {
  if (n < 1) return;
  if (susceptibility* term = transition_parameter(ie.get(), n)) term->set_fit_parameter(n, value);
  else if (n == 1) incidence_angle = value;
  else if (n == 2) out_angle = value;
  else if (n >= 3 && n <= 8) d[static_cast<std::size_t>(n - 3)] = value;
  data_changed = true;
}

// Compares just the beginning of the argument and ignores case, so text after the words
// observation angle does not matter. Other requests go to the base class.
bool TPL_Spectrum_Simulation::evaluate_request(const std::string& the_argument, float& the_number) {
  if (lower_case(the_argument).rfind("observation angle", 0) == 0) {
    the_number = out_angle;
    return true;
  }
  return TSpectrum_simulation::evaluate_request(the_argument, the_number);
}

// False means that the command is addressed to another object. Once the name matches, regardless
// of case, the result is true for the commands handled here, even if the user cancels the file
// dialog or an import fails.
bool TPL_Spectrum_Simulation::object_command(const std::string& the_object, const std::string& the_command) {
  if (upper_case(the_object) != upper_case(object_name)) return false;
  const std::string c = lower_case(trim(the_command));
  if (c == "import measured spectrum" || c == "acquire") return TSpectrum_simulation::object_command(the_object, c);
  Tgeneric_y_field& field = *ie->field;
  if (c == "import internal emission spectrum") {
    const auto file = user_interaction_service().open_file(object_name + ": internal emission spectrum",
                                                           "All files (*)", field.last_import_file);
    // The field is marked as changed just after a successful import. A cancelled dialog or an
    // empty file name ends here without any effect.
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

// Extends the numbering of the base class by the six parameters of the emitter distribution. With
// 5 transition parameters, n = 14 gives own = 9 and hence index 0 of the distribution. Everything
// outside 9 to 14 is left to the base class, which resolves the transitions itself and therefore
// gets the original n.
std::string TEL_Spectrum_Simulation::name_of_fit_parameter(int n) {
  const int own = n - transition_parameter_count();
  if (own >= 9 && own <= 14) return spatial_distribution->names[static_cast<std::size_t>(own - 9)];
  return TPL_Spectrum_Simulation::name_of_fit_parameter(n);
}

void TEL_Spectrum_Simulation::get_fit_parameter(int n, int& decimals, float& value) {
  const int own = n - transition_parameter_count();
  if (own >= 9 && own <= 14) {
    decimals = 6;
    value = spatial_distribution->d[static_cast<std::size_t>(own - 9)];
    return;
  }
  TPL_Spectrum_Simulation::get_fit_parameter(n, decimals, value);
}

// Writes to the distribution's parameters alone; the curve itself follows when
// compute_electroluminescence recalculates it.
void TEL_Spectrum_Simulation::set_fit_parameter(int n, float value) {
  const int own = n - transition_parameter_count();
  if (own >= 9 && own <= 14) {
    spatial_distribution->d[static_cast<std::size_t>(own - 9)] = value;
    data_changed = true;
    return;
  }
  TPL_Spectrum_Simulation::set_fit_parameter(n, value);
}

// The emitter distribution is named after object_name because the constructor argument has already
// been moved into the base class.
TEL_Spectrum_Simulation::TEL_Spectrum_Simulation(std::string name, const char* type_name)
    : TPL_Spectrum_Simulation(std::move(name), type_name),
      spatial_distribution(std::make_unique<Tgradient_definition>(object_name + ": Emitter distribution")) {}

TEL_Spectrum_Simulation::~TEL_Spectrum_Simulation() = default;

// Called at the end of load_config in Tactive_layer_spectrum, so the emitter distribution follows
// the efficiency data in the stream.
void TEL_Spectrum_Simulation::load_tail(object_stream& s) { spatial_distribution->load_config(s); }
void TEL_Spectrum_Simulation::store_tail(object_stream& s) { spatial_distribution->store_config(s); }

TEL_Spectrum_Simulation2::TEL_Spectrum_Simulation2(std::string name)
    : TEL_Spectrum_Simulation(std::move(name), "EL spectrum 2") {}

namespace {

// Angle (degrees) of light with tangential wavenumber n_t (in units of the
// vacuum wavenumber) in a medium of real index n: sin phi = n_t / n; 90
// where no real angle exists.
double angle_inside(double n_t, double n) {
  // A medium without a positive real index gets s = 2, which leads to the 90 degree result below.
  // Example: n_t = 0.5 in n = 1 gives 30 degrees, while n_t = 1.2 in n = 1 has no real angle and
  // gives 90. The test also keeps the square root from reaching zero or a negative argument.
  const double s = n > 0.0 ? n_t / n : 2.0;
  return std::fabs(s) < 1.0 ? std::atan(s / std::sqrt(1.0 - s * s)) * 180.0 / M_PI : 90.0;
}

// Power flow ratio (behind / inside) of a tangential field amplitude carried
// from entry `inside` into entry `out`: s Re q_out / Re q_in, p
// Re(eps/q)_out / Re(eps/q)_in; 0 when the inside flow vanishes.
double flow_ratio(const layers::computational_list& L, int inside, int out, int pol) {
  // Reads the generalised indices as they currently stand in the list, so they must belong to the
  // observation geometry when this is called.
  const auto& in = L.simple_layer_list[static_cast<std::size_t>(inside)];
  const auto& ex = L.simple_layer_list[static_cast<std::size_t>(out)];
  auto flow = [pol](const layers::computational_layer& e) {
    if (pol == 0) return e.n_gen_c.real();
    return std::abs(e.n_gen_c) > 0.0 ? (e.epsilon_c / e.n_gen_c).real() : 0.0;
  };
  const double f_in = flow(in);
  // An outward flow below zero counts as none. Example for s: Re q of 1.5 inside and 1.0 outside
  // gives 0.667.
  return f_in > 1e-12 ? std::max(0.0, flow(ex)) / f_in : 0.0;
}

}  // namespace

// Intensity at one wavenumber and polarisation that leaves towards the chosen side, averaged over
// N emitter depths weighted with the emitter distribution. A thick emitting layer (space >= 0) is
// treated with intensities throughout. Otherwise the emission out of the coherent part is computed
// with amplitudes, and the neighbouring thick layers are added as intensities according to
// part_case. The generalised indices must belong to the observation geometry on entry, and they
// may be changed on return.
double TEL_Spectrum_Simulation::el_intensity(int o, float x, double theta, bool front, int p, int part_case,
                                             int space) {
  layers::computational_list& L = layer_stack->comp;
  const int count = static_cast<int>(L.simple_layer_list.size());
  const int a = active_layer_in_simple_layer_list;
  const int N = std::max(sources, 1);
  const auto pol = static_cast<std::uint8_t>(o);
  const double d = L.simple_layer_list[static_cast<std::size_t>(a)].thickness;
  // Relative depth u runs from 0 at the face towards the incidence medium to 1 at the face towards
  // the exit medium, in the thick and the coherent branch alike.
  auto rho = [this](double u) { return static_cast<double>(spatial_distribution->interpol(static_cast<float>(u))); };
  auto real_index = [&](int j) { return layers::imag_sqrt(L.simple_layer_list[static_cast<std::size_t>(j)].epsilon_c).real(); };
  // The tangential wavenumber is the same in all layers, so the observation angle and the index of
  // the observation halfspace fix the direction of this light everywhere in the stack.
  const double n_tangential = std::sin(out_angle * M_PI / 180.0) * real_index(front ? count - 1 : 0);
  // Angle of the observed light inside thick layer k (for the thick emitting
  // layer itself: theta).
  auto phi_of = [&](int k) {
    return k == space ? theta : angle_inside(n_tangential, real_index(L.space_list[static_cast<std::size_t>(k)].layer_index));
  };
  // The stretches around thick layer k, both lit from inside that layer at
  // its angle phi: (Ru, Tu) from part k + 1 to the incidence medium, (Rd, Td)
  // from part k to the exit medium. compute_partial_r_t takes angles up to 90
  // as light from the stretch's last entry (here the exit-side stretch) and
  // 180 - phi as light from its first entry (the incidence-side stretch).
  const int last = static_cast<int>(L.interface_list.size()) - 1;
  auto around = [&](int k, double phi, double& Ru, double& Tu, double& Rd, double& Td) {
    float r = 0, t = 0;
    layers::compute_partial_r_t(L, k + 1, last, x, static_cast<float>(180.0 - phi), pol, r, t);
    Ru = r;
    Tu = t;
    layers::compute_partial_r_t(L, 0, k, x, static_cast<float>(phi), pol, r, t);
    Rd = r;
    Td = t;
  };
  auto decay = [&](int k, double z) {
    return static_cast<double>(
        layers::intensity_decay(L, L.space_list[static_cast<std::size_t>(k)], x, static_cast<float>(z)));
  };
  // Intensity left after one full passage through thick layer k.
  auto D_full = [&](int k) {
    const int idx = L.space_list[static_cast<std::size_t>(k)].layer_index;
    return decay(k, L.simple_layer_list[static_cast<std::size_t>(idx)].thickness);
  };

  if (space >= 0) {  // thick emitting layer: intensities only
    double Ru = 0, Tu = 0, Rd = 0, Td = 0;
    around(space, theta, Ru, Tu, Rd, Td);
    // Sums all round trips between the two faces as a geometric series. With Ru = Rd = 0.5 and a
    // decay of 0.8 over 2 * d, the denominator is 0.8, so the round trips raise the intensity by a
    // factor of 1.25.
    const double denominator = 1.0 - decay(space, 2 * d) * Ru * Rd;
    // Written as a negated comparison so that a value that is not a number also ends here with 0.
    if (!(std::fabs(denominator) > 1e-30)) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < N; ++i) {
      const double u = (i + 0.5) / N;
      // z is the distance to the face through which the light leaves. Light that starts the other
      // way covers d - z to the opposite face and d back, together 2 * d - z: for d = 10 and z = 3
      // that is 7 + 10 = 17. It is weakened by the reflectance of that opposite face.
      const double z = front ? d * u : d * (1.0 - u);
      sum += (front ? Tu : Td) * rho(u) * (decay(space, z) + (front ? Rd : Ru) * decay(space, 2 * d - z));
    }
    return sum / N / denominator;
  }

  // Coherent emission out of the emitting part, towards both ends.
  const layers::an_interface& part = L.interface_list[static_cast<std::size_t>(p)];
  // Top and bottom of a part refer to list indices here: layer_index_top is the lower index, on
  // the exit side, and layer_index_bottom the higher one, on the incidence side. The upward
  // stretch therefore ends at layer_index_bottom.
  const int u_end = p == last ? count - 1 : part.layer_index_bottom;
  const int l_end = p == 0 ? 0 : part.layer_index_top;
  layers::complex r_u, t_u, r_l, t_l;
  layers::coherent_refl_trans(L, a, u_end, false, pol, x, r_u, t_u);  // from the layer up
  layers::coherent_refl_trans(L, l_end, a, true, pol, x, r_l, t_l);   // from the layer down
  const layers::complex q = L.simple_layer_list[static_cast<std::size_t>(a)].n_gen_c;
  const layers::complex i_unit(0.0, 1.0);
  const double k = 2.0 * M_PI * static_cast<double>(x);
  // Phase and damping of one round trip through the emitting layer. The wavenumber is in 1/cm and
  // the thickness in cm, so the exponent has no unit.
  const layers::complex C = std::exp(2.0 * i_unit * k * q * d);
  const layers::complex denominator = 1.0 - r_l * r_u * C;
  double e_up = 0.0, e_down = 0.0;
  // At a vanishing denominator both emissions stay 0 instead of growing without limit.
  if (std::abs(denominator) > 1e-30) {
    for (int i = 0; i < N; ++i) {
      const double uu = (i + 0.5) / N, z = d * uu;
      // z counts from the upper face. The upward wave combines the direct path z with the path 2 *
      // d - z by way of the lower face; the downward wave combines d - z with d + z by way of the
      // upper face. Both paths of one emitter are added as amplitudes, so they interfere.
      const layers::complex up = t_u * (std::exp(i_unit * k * q * z) + r_l * std::exp(i_unit * k * q * (2 * d - z))) / denominator;
      const layers::complex down =
          t_l * (std::exp(i_unit * k * q * (d - z)) + r_u * std::exp(i_unit * k * q * (d + z))) / denominator;
      // Squared amplitudes are added from depth to depth, so emitters at different depths do not
      // interfere with each other.
      e_up += rho(uu) * std::norm(up);
      e_down += rho(uu) * std::norm(down);
    }
    // Turns the squared field amplitudes into power flow and divides by N for the mean. This has
    // to happen before the stretches around the thick layers are computed, because those replace
    // the generalised indices that flow_ratio reads.
    e_up *= flow_ratio(L, a, u_end, o) / N;
    e_down *= flow_ratio(L, a, l_end, o) / N;
  }

  // The thick layer next to the emitting part on side k and its stretches.
  double Ru = 0, Tu = 0, Rd = 0, Td = 0, D = 0;
  // Overwrites the shared values Ru, Tu, Rd, Td and D. Results for one thick layer must be used up
  // before the call for the next one.
  auto stretches_around = [&](int k) {
    const double phi = phi_of(k);
    around(k, phi, Ru, Tu, Rd, Td);
    D = D_full(k);
  };
  switch (part_case) {
    case 0:
      return front ? e_up : e_down;
    case 1:  // the part next to the incidence medium
      stretches_around(p - 1);
      // To the front, the upward light leaves directly. The downward light crosses the thick
      // layer, is reflected with Rd, crosses it again and leaves with Tu. With both emissions 1, D
      // = 0.5, Ru = Rd = 0.2 and Tu = 0.8, this adds 0.04 / 0.99, or about 0.04. If the thick
      // layer is practically opaque, the returning share is dropped.
      if (front) return D * D > 1e-10 ? e_up + e_down * D * D * Tu * Rd / (1.0 - Ru * Rd * D * D) : e_up;
      return D > 1e-20 ? e_down * D * Td / (1.0 - D * D * Ru * Rd) : 0.0;
    case 2:  // the part next to the exit medium
      stretches_around(0);
      // Mirror image of the previous case, with thick layer 0 on the incidence side of the part:
      // the upward light now has to cross it, and the downward light leaves directly.
      if (front) return D > 1e-20 ? e_up * D * Tu / (1.0 - D * D * Ru * Rd) : 0.0;
      return D * D > 1e-10 ? e_down + e_up * D * D * Td * Ru / (1.0 - Ru * Rd * D * D) : e_down;
    default: {  // a part between two thick layers
      // The thick layers on both sides are treated one after the other and their contributions
      // added. Layer p lies towards the incidence medium, layer p - 1 towards the exit medium. One
      // carries the light that starts in the viewing direction, the other sends back part of the
      // light that starts away from it.
      double I = 0.0;
      if (front) {
        stretches_around(p);
        if (D > 1e-20) I += e_up * D * Tu / (1.0 - D * D * Ru * Rd);
        stretches_around(p - 1);
        if (D * D > 1e-20) I += e_down * D * D * Rd * Tu / (1.0 - Ru * Rd * D * D);
      } else {
        stretches_around(p - 1);
        if (D > 1e-20) I += e_down * D * Td / (1.0 - D * D * Ru * Rd);
        stretches_around(p);
        if (D * D > 1e-20) I += e_up * D * D * Ru * Td / (1.0 - Ru * Rd * D * D);
      }
      return I;
    }
  }
}

// Unlike the photoluminescence, no excitation is calculated: the emitter distribution gives the
// strength at each depth directly. The emitter is located once in the computational list, then
// each wavenumber is evaluated by el_intensity and multiplied by the internal emission curve. With
// variant_2 the result is also converted by a power flow factor between the emitting layer and the
// observation halfspace.
void TEL_Spectrum_Simulation::compute_electroluminescence(bool variant_2) {
  if (!spatial_distribution) return;
  compile_manipulation_formulas();
  // The distribution is evaluated by interpolation later on, so it must reflect the current
  // parameters before the loop starts.
  spatial_distribution->recalc();
  absorption->set_layer_stacks(layer_stacks);
  absorption->set_layer_stack(layer_stack);
  const bool front = spectrum_type == 0;
  if (!check()) {
    show_error_message("Check parameters !");
    return;
  }
  ie->recalc();
  if (variant_2 || configuration_still_ok) layer_stack->prepare_layer_list_new();
  layers::computational_list& L = layer_stack->comp;
  const int count = static_cast<int>(L.simple_layer_list.size());
  y_data.assign(static_cast<std::size_t>(no_points), 0.0f);
  // Locating the emitter: its coherent part and that part's place, or its
  // thick layer. A layer not found gives a spectrum of zeros.
  const int a = count - 1 - active_layer;
  // el_intensity reads the emitter's position from this member, so it has to be set before the
  // loop over the wavenumbers.
  active_layer_in_simple_layer_list = a;
  int part = -1, part_case = 0, space = -1;
  bool located = a >= 1 && a <= count - 2;
  if (located && L.simple_layer_list[static_cast<std::size_t>(a)].coherent) {
    const int parts = static_cast<int>(L.interface_list.size());
    for (int k = 0; k < parts && part < 0; ++k)
      if (L.interface_list[static_cast<std::size_t>(k)].layer_index_top <= a &&
          a <= L.interface_list[static_cast<std::size_t>(k)].layer_index_bottom)
        part = k;
    if (part < 0) {
      show_error_message("Warning: Emitting coherent layer has not been localized in the current stack!");
      located = false;
    } else {
      // Example with three coherent parts: part 2 touches the incidence medium and gives case 1,
      // part 0 touches the exit medium and gives 2, part 1 lies between thick layers and gives 3.
      // If there is a single part, no thick layer is involved and the case is 0.
      part_case = parts == 1 ? 0 : part == parts - 1 ? 1 : part == 0 ? 2 : 3;
    }
  } else if (located) {
    for (int k = 0; k < static_cast<int>(L.space_list.size()) && space < 0; ++k)
      if (L.space_list[static_cast<std::size_t>(k)].layer_index == a) space = k;
    if (space < 0) {
      show_error_message("Warning: Emitting incoherent layer has not been localized in the current stack!");
      located = false;
    }
  }
  int failed_points = 0;
  // An emitter that was not located skips this loop, and the zeros assigned above remain.
  for (std::int32_t i = 0; located && i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    // Observation geometry: light leaves through the observation halfspace at
    // out_angle (the kernel's angles above 90 mean the exit medium).
    const float view_angle = front ? out_angle : 180.0f - out_angle;
    layer_stack->prepare_wavenumber(x, view_angle);
    layers::compute_generalized_refractive_index_values(L, x, view_angle);
    const auto& obs = L.simple_layer_list[static_cast<std::size_t>(front ? count - 1 : 0)];
    const double n_o = layers::imag_sqrt(obs.epsilon_c).real();
    const double n_e = layers::imag_sqrt(L.simple_layer_list[static_cast<std::size_t>(a)].epsilon_c).real();
    // Refraction from the observation halfspace back into the emitter: 30 degrees in air and an
    // emitter index of 1.5 give a sine of 0.333, about 19.5 degrees.
    const double theta = angle_inside(std::sin(out_angle * M_PI / 180.0) * n_o, n_e);
    // The second variant converts with the power flows of the light passing
    // from the emitting layer into the observation halfspace, Re Y_obs /
    // Re Y_emitter (Y = q for s, eps/q for p), on either side; taken here,
    // while the generalised indices are those of the observation geometry.
    const layers::computational_layer& emitter = L.simple_layer_list[static_cast<std::size_t>(a)];
    double exit_flow[2] = {1.0, 1.0};
    if (variant_2)
      for (std::uint8_t o : {0, 1})
        exit_flow[o] = layers::inner_exit_power_factor(o, emitter.epsilon_c, emitter.n_gen_c, obs.epsilon_c, obs.n_gen_c);
    // The stretch computations leave their own generalised indices behind;
    // each polarisation starts again from the observation geometry.
    auto intensity = [&](int o) {
      layers::compute_generalized_refractive_index_values(L, x, view_angle);
      return el_intensity(o, x, theta, front, part, part_case, space) * exit_flow[o];
    };
    const double I = polarization_out_type < 2 ? intensity(polarization_out_type) : (intensity(0) + intensity(1)) / 2.0;
    y_data[static_cast<std::size_t>(i)] = static_cast<float>(I * ie->field->interpol(x));
  }
  // Runs as a pass of its own over all points, so it also applies when the emitter was not
  // located; the formula then starts from y = 0.
  if (func) {
    for (std::int32_t i = 0; i < no_points; ++i) {
      const float x = wavenumber_from_point(i);
      const equation::formula_result r = equation::function_call_complete(
          func.get(), x, y_data[static_cast<std::size_t>(i)], 0, 0, 0, reference_field->interpol(x), measured_at(x),
          this->d[0], this->d[1], this->d[2], this->d[3], this->d[4], this->d[5]);
      if (r.ok() && std::isfinite(static_cast<float>(r.value))) y_data[static_cast<std::size_t>(i)] = static_cast<float>(r.value);
      else ++failed_points;
    }
  }
  if (failed_points > 0)
    message_board_message(object_name + ": the manipulation formula failed at " + std::to_string(failed_points) +
                          " points");
  do_resolution_smoothing();
  const bool penalty = penalty_shape_flag;
  penalty_shape_flag = false;
  compute_deviation();
  penalty_shape_flag = penalty;
  plotpara->y_axis->text = func ? "Modified EL intensity" : "EL intensity";
  data_changed = true;
}

// ---------------------------------------------------------------------------
// Pure peak fit
// ---------------------------------------------------------------------------

TPure_peak_fit::TPure_peak_fit(std::string name)
    : TSpectrum_simulation(std::move(name)), peaks(std::make_unique<Tsusceptibility_controller>("Peaks")) {
  type_spec = "Pure peak fit";
}

TPure_peak_fit::~TPure_peak_fit() = default;

void TPure_peak_fit::create_treeview_item(object_tree_node*& parent) {
  vexor_object::create_treeview_item(parent);
  if (!my_tree_node) return;
  experiment->create_treeview_item(my_tree_node);
  reference_field->create_treeview_item(my_tree_node);
  target_spectrum->create_treeview_item(my_tree_node);
  peaks->create_treeview_item(my_tree_node);
}

// The spectrum is the imaginary part of the summed peaks, and no layer stack is involved. In
// contrast to the layer spectra, the penalty shape stays in force here, so its expression is
// compiled before compute_deviation runs.
void TPure_peak_fit::recalc() {
  compile_manipulation_formulas();
  // The earlier compiled expression is released before its pointer is replaced. An empty editor
  // text switches the penalty shape off.
  equation::delete_function(penalty_shape_func);
  penalty_shape_flag = !penalty_editor.empty();
  if (penalty_shape_flag) penalty_shape_func = equation::FunktionsAnalyse(penalty_editor);
  y_data.resize(static_cast<std::size_t>(no_points), 0.0f);
  int failed_points = 0;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    float re = 0.0f, im = 0.0f;
    peaks->calculate_suscept(x, re, im);
    float y = im;
    // The formula receives the peak sum as its y value. If it fails or gives no finite number, the
    // point keeps the plain peak sum.
    if (func) {
      const equation::formula_result r = equation::function_call_complete(
          func.get(), x, im, 0, 0, 0, reference_field->interpol(x), measured_at(x), d[0], d[1], d[2], d[3], d[4], d[5]);
      if (r.ok() && std::isfinite(static_cast<float>(r.value))) y = static_cast<float>(r.value);
      else ++failed_points;
    }
    y_data[static_cast<std::size_t>(i)] = y;
  }
  if (failed_points > 0)
    message_board_message(object_name + ": the manipulation formula failed at " + std::to_string(failed_points) +
                          " points");
  do_resolution_smoothing();
  compute_deviation();
}

// The peaks follow the general spectrum data, and load_config relies on the same order.
void TPure_peak_fit::store_config(object_stream& s) {
  TSpectrum_simulation::store_config(s);
  peaks->store_config(s);
}

void TPure_peak_fit::load_config(object_stream& s) {
  TSpectrum_simulation::load_config(s);
  peaks->load_config(s);
}

int TPure_peak_fit::peak_parameter_count() const {
  int n = 0;
  for (int i = 0; i < peaks->term_count(); ++i) n += peaks->term(i)->no_of_fit_parameters();
  return n;
}

// Finds the peak that owns fit parameter n and writes its local number to k. With two peaks of 3
// parameters each, n = 5 returns the second peak with k = 2, and n = 8 returns null. Numbers below
// 1 match no peak either. Without a match k is left unchanged.
susceptibility* TPure_peak_fit::peak_parameter(int n, int& k) const {
  for (int i = 0; i < peaks->term_count(); ++i) {
    susceptibility* t = peaks->term(i);
    const int count = t->no_of_fit_parameters();
    if (n >= 1 && n <= count) {
      k = n;
      return t;
    }
    n -= count;
  }
  return nullptr;
}

// The six additional parameters are the formula parameters d[0] to d[5], numbered after those of
// the peaks.
int TPure_peak_fit::no_of_fit_parameters() { return peak_parameter_count() + 6; }

std::string TPure_peak_fit::name_of_fit_parameter(int n) {
  int k = 0;
  if (susceptibility* t = peak_parameter(n, k)) return object_name + ": " + t->name_of_fit_parameter(k);
  const int c = n - peak_parameter_count();
  return c >= 1 && c <= 6 ? names[static_cast<std::size_t>(c - 1)] : "Noname";
}

// With 6 peak parameters, n = 8 gives c = 2 and therefore d[1]. A number outside both groups
// yields 0 with 2 decimals.
void TPure_peak_fit::get_fit_parameter(int n, int& decimals, float& value) {
  int k = 0;
  if (const susceptibility* t = peak_parameter(n, k)) return t->get_fit_parameter(k, decimals, value);
  const int c = n - peak_parameter_count();
  decimals = c >= 1 && c <= 6 ? 6 : 2;
  value = c >= 1 && c <= 6 ? d[static_cast<std::size_t>(c - 1)] : 0.0f;
}

void TPure_peak_fit::set_fit_parameter(int n, float value) {
  int k = 0;
  if (susceptibility* t = peak_parameter(n, k)) {
    t->set_fit_parameter(k, value);
  } else {
    const int c = n - peak_parameter_count();
    if (c >= 1 && c <= 6) d[static_cast<std::size_t>(c - 1)] = value;
  }
  data_changed = true;
}

// Column 1 shows the spectrum's own colour. Other columns show the colour of the peak that owns
// parameter i, or a neutral grey for parameters that belong to no peak, such as the formula
// parameters.
colour_value TPure_peak_fit::parameter_color(int i, int j) {
  if (j == 1) return color_in_list;
  int k = 0;
  if (const susceptibility* t = peak_parameter(i, k)) return t->color_in_list;
  return 0xC0C0C0;
}
