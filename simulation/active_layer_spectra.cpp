// The spectra of an active layer computed from its local absorption, their
// common base, the layer absorption and the charge carrier generation.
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
// Load-only spectra
// ---------------------------------------------------------------------------

Tactive_layer_spectrum::Tactive_layer_spectrum(std::string name, const char* type_name,
                                               std::unique_ptr<TAbsorption_distribution> absorption_object)
    : TSpectrum_simulation(std::move(name)),
      absorption(std::move(absorption_object)),
      ie(std::make_unique<internal_efficiency_record>()) {
  type_spec = type_name;
  incidence_angle = 20.0f;
  // Gives the efficiency field the same range, point count and unit as the spectrum, so both start
  // on one grid.
  ie->field->set_range(min, max, no_points, spectral_unit);
}

Tactive_layer_spectrum::~Tactive_layer_spectrum() = default;

// Accepts indices from 1 to count - 2, so the first and last entries of simple_layer_list can't be
// the active layer: with 5 entries, 1 to 3 pass, while 0 and 4 bring up the message. If the
// spectrum or its absorption has no stack, the result is false without a message.
bool Tactive_layer_spectrum::active_layer_fits_stack() {
  if (!layer_stack || !absorption->layer_stack) return false;
  const int count = static_cast<int>(layer_stack->simple_layer_list.size());
  if (active_layer >= 1 && active_layer <= count - 2) return true;
  show_error_message("Active layer problem\n\rIndex of active layer: " + std::to_string(active_layer) + "\n" + "\r" +
                     "Number of layers in layer stack " + layer_stack->object_name + ": " + std::to_string(count));
  return false;
}

// Last step of a recalculation, working on y_data in place. The order matters: the formula acts on
// the raw values, the smoothing on the formula's result, and the deviation is taken from what both
// leave behind.
void Tactive_layer_spectrum::finish_emission_values() {
  apply_manipulation_formula(y_data);
  do_resolution_smoothing();
  // The deviation is computed with the penalty flag cleared; the saved value is put back
  // afterwards, so the user's setting survives the call.
  const bool penalty = penalty_shape_flag;
  penalty_shape_flag = false;
  compute_deviation();
  penalty_shape_flag = penalty;
}

void Tactive_layer_spectrum::recalc() {
  // emission spectra: not computed in this version
  if (told_) return;
  // Set before the message goes out and not reset here, so repeated recalculations of one object
  // report only once.
  told_ = true;
  message_board_message(object_name + ": spectra of type " + type_spec +
                        " are kept with the configuration but not computed in this version");
}

// The order and width of these writes are the record layout that load_config reads back; a field
// added or moved here has to be changed there in the same way.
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
  // A single byte of value 1 stands between the absorption and the efficiency record. load_config
  // reads it and drops the value.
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
  // The absorption receives the stack list before it reads its own record, just as store_config
  // hands the list over before writing.
  absorption->set_layer_stacks(layer_stacks);
  absorption->load_config(s);
  // Read only to move the stream past the byte that precedes the efficiency record; without it,
  // everything after would be shifted by one.
  s.read_u8();
  ie->load(s);
  load_tail(s);
}

// Passes a TLocal_absorption to the base, which is the type layer_absorptance_grid casts to; with
// another absorption object recalc would take its point-by-point path.
Tlayer_absorption::Tlayer_absorption(std::string name, const char* type_name)
    : Tactive_layer_spectrum(std::move(name), type_name, std::make_unique<TLocal_absorption>("Local absorption")) {
  required_object_generation = 2.97f;
  plotpara->y_axis->text = "Absorbed fraction";
}

// Brings the owned absorption in line with the spectrum's name, stack, angle and number of
// sources. The values go to its controls last, after all parameters are set. A missing stack is
// reported, but the remaining settings are still made.
void Tlayer_absorption::update_dependencies() {
  absorption->set_object_name(object_name + ": Local absorption");
  absorption->set_layer_stacks(layer_stacks);
  absorption->set_layer_stack(layer_stack);
  if (!layer_stack) show_error_message("Layer stack undefined in PL spectrum simulation!");
  absorption->angle = incidence_angle;
  // Output polarisations above 1 have no single counterpart in the absorption and fall back to 0;
  // 0 and 1 pass unchanged.
  absorption->polarization = polarization_out_type > 1 ? 0 : polarization_out_type;
  absorption->spec_points = 1;
  absorption->spec_unit = spec_unit_type::wavenumber;
  absorption->change_no_points(sources);
  absorption->parameters_to_controls();
}

// Runs through all tests instead of stopping at the first failure, so several messages can appear
// in one go. A spectrum type of 2 or more fails without a message of its own; recalc then shows
// its general one.
bool Tlayer_absorption::check() {
  bool ok = true;
  if (!active_layer_fits_stack()) ok = false;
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

// Finds the active layer's faces and its outermost source depths in micrometres, from thicknesses
// in centimetres. Sources sit in the middle of equal slices. Example: layers 1 and 2 are 1e-5 and
// 2e-5 cm thick, layer 2 is active, sources is 10. Then S = 3e-5 and t = 2e-5, giving z_near 0.1,
// z_far 0.3, z_first 0.11, z_last 0.29 and d 0.2.
void Tlayer_absorption::calc_boundaries_active_layer(float& z_first, float& z_last, float& z_near, float& z_far,
                                                     float& d) {
  double S = 0.0, t = 1e-4;
  bool found = false;
  if (layer_stack && active_layer != -1) {
    layer_stack->prepare_layer_list_new();
    const generic_layer* target = layer_stack->item(active_layer);
    const auto& L = layer_stack->simple_layer_list;
    // Starts at entry 1, so depth zero is the boundary behind the first layer. S includes the
    // active layer itself when the loop stops, which makes S its far face and S - t its near face.
    for (std::size_t i = 1; i < L.size(); ++i) {
      t = L[i]->thickness;
      S += t;
      if (L[i] == target) {
        found = true;
        break;
      }
    }
  }
  // Without a stack, or with index -1, a layer of 1 micrometre starting at depth zero is assumed.
  if (!found && (!layer_stack || active_layer == -1)) {
    S = 1e-4;
    t = 1e-4;
  }
  const double N = std::max(sources, 1);
  z_near = static_cast<float>((S - t) * 1e4);
  z_far = static_cast<float>(S * 1e4);
  z_first = static_cast<float>((S - t + t / (2 * N)) * 1e4);
  z_last = static_cast<float>((S - t / (2 * N)) * 1e4);
  d = static_cast<float>(t * 1e4);
}

// Index i counts from 0, so sources - 1 lands on z_last. With z_first 0.11, z_last 0.29 and 10
// sources the step is 0.02. A single source returns z_first, which avoids a division by zero.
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
  // Keeps the spectral range from being empty although only one point is asked for.
  a.spec_max = x + 1.0f;
  a.spec_points = 1;
  a.spec_unit = spec_unit_type::wavenumber;
  a.min = z_first;
  a.max = z_last;
  a.change_no_points(sources);
  // Comes last so that the controls show the values just set; the local absorption's recalculation
  // takes its depth grid and angle from those texts.
  a.parameters_to_controls();
}
}  // namespace

float Tlayer_absorption::layer_absorptance(float x, int p, float z_first, float z_last, float d) {
  TAbsorption_distribution& a = *absorption;
  set_up_single_point(a, x, p, z_first, z_last, sources);
  a.recalc();
  double sum = 0.0;
  for (float v : a.y_data) sum += v;
  // midpoint rule over the N slices of thickness d / N
  return static_cast<float>(d * sum / std::max<std::size_t>(a.y_data.size(), 1));
}

// Computes all wavenumbers in one pass. It returns false, with A untouched, if the absorption is
// of another type, there are no wavenumbers or depth_sums_grid declines; recalc then goes point by
// point. The layer stack must exist, which recalc ensures through check.
bool Tlayer_absorption::layer_absorptance_grid(std::span<const float> wavenumbers, float z_first, float z_last,
                                               float d, std::vector<float>& A) {
  auto* local = dynamic_cast<TLocal_absorption*>(absorption.get());
  const std::size_t n = wavenumbers.size();
  if (!local || n == 0) return false;
  const bool mixed = polarization_type >= 2;
  // Mixed polarisation asks for 0 and 1; otherwise only the first entry is used and the second is
  // cut off by the span's length.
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
  auto fraction = [&](double sum) { return static_cast<float>(d * sum / slices); };
  A.resize(n);
  // Mixed sums lie in pairs per wavenumber: point 3 averages sums[6] and sums[7]. With one
  // polarisation point 3 is simply sums[3].
  for (std::size_t p = 0; p < n; ++p)
    A[p] = mixed ? 0.5f * (fraction(sums[2 * p]) + fraction(sums[2 * p + 1])) : fraction(sums[p]);
  // the local absorption (its profile, fields and stack) as the last point leaves it
  layer_stack->prepare_wavenumber(wavenumbers[n - 1], incidence_angle);
  // In the mixed case polarisation 1 comes last in the point-by-point path, so that is the state
  // restored here.
  layer_absorptance(wavenumbers[n - 1], mixed ? 1 : polarization_type, z_first, z_last, d);
  return true;
}

// Takes the absorbed fraction at each wavenumber, scales it by the efficiency if asked, and passes
// the result to finish_emission_values. If check fails, it returns before y_data is touched, so
// the previous values stay.
void Tlayer_absorption::recalc() {
  absorption->set_layer_stacks(layer_stacks);
  absorption->set_layer_stack(layer_stack);
  compile_manipulation_formulas();
  if (layer_stack && configuration_still_ok) layer_stack->prepare_layer_list_new();
  if (!check()) {
    show_error_message("Check parameters !");
    return;
  }
  float z_first = 0, z_last = 0, z_near = 0, z_far = 0, d = 0;
  calc_boundaries_active_layer(z_first, z_last, z_near, z_far, d);
  absorption->angle = incidence_angle;
  absorption->clearlist();
  // The efficiency has to be up to date before the final loop interpolates it.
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
      // The stack is prepared once per wavenumber and serves both polarisations.
      layer_stack->prepare_wavenumber(x, incidence_angle);
      // Mixed polarisation is the plain average of both results, with equal weights.
      absorbed[i] = polarization_type < 2 ? layer_absorptance(x, polarization_type, z_first, z_last, d)
                                          : 0.5f * (layer_absorptance(x, 0, z_first, z_last, d) +
                                                    layer_absorptance(x, 1, z_first, z_last, d));
    }
  }
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumbers[static_cast<std::size_t>(i)];
    float y = absorbed[static_cast<std::size_t>(i)];
    if (multiply_by_ie) y *= ie->field->interpol(x);
    y_data[static_cast<std::size_t>(i)] = y;
  }
  finish_emission_values();
  plotpara->y_axis->text = func ? "Modified layer absorption" : "Layer absorption";
}

// Calls the vexor_object version directly and then adds the experiment and the absorption as
// children. Without a node of its own there is nothing to attach them to.
void Tlayer_absorption::create_treeview_item(object_tree_node*& parent) {
  vexor_object::create_treeview_item(parent);
  if (!my_tree_node) return;
  experiment->create_treeview_item(my_tree_node);
  absorption->create_treeview_item(my_tree_node);
}

// The absorption's name is built from object_name, so the base has to take the new name first.
void Tlayer_absorption::change_name(const std::string& name) {
  TSpectrum_simulation::change_name(name);
  absorption->change_name(object_name + ": Local absorption");
}

Tcharge_carrier_generation::Tcharge_carrier_generation(std::string name)
    : Tlayer_absorption(std::move(name), "Charge carrier generation") {
  // Makes recalc multiply the absorbed fraction by the efficiency field at each wavenumber.
  multiply_by_ie = true;
  ie->field->set_object_name("Charge carrier generation efficiency");
  ie->transitions_caption = "Definition";
  ie->my_PL_transitions->set_object_name("Definition");
}

void Tcharge_carrier_generation::create_treeview_item(object_tree_node*& parent) {
  Tlayer_absorption::create_treeview_item(parent);
  // Here the efficiency field also gets a node, since it shapes the result of this spectrum.
  if (my_tree_node) ie->field->create_treeview_item(my_tree_node);
}

// The base call updates object_name, from which the field's name is then derived.
void Tcharge_carrier_generation::change_name(const std::string& name) {
  Tlayer_absorption::change_name(name);
  ie->field->change_name(object_name + ": Generation efficiency");
}
