/*
 * Computes a spectrum as the weighted sum of the spectra of several layer stacks, and keeps the
 * list of stacks and weights behind it. The list holds borrowed stack pointers that become
 * positions in the configuration's stack list on storing and are looked up again on loading, so
 * that list must be handed over before either step. The spectrum template exposes the weights as
 * extra fit parameters and refuses deletion of a stack in use. The layer mix's recalculation lends
 * each stack in turn to the single-stack routines of the base spectrum, adds up the results and
 * then forms the deviation.
 */
#include "simulation/layer_mix.h"

#include <cmath>
#include <utility>

#include "core/equation.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "simulation/ellipsometry_spectrum.h"

// ---------------------------------------------------------------------------
// Layer list
// ---------------------------------------------------------------------------

tlayer_entry::tlayer_entry() : nv_generic_vexor_object("Layer list entry") { type_spec = "Layer list entry"; }

// Column 0 has a width but no name; the name is in column 1 and the weight, the one editable
// column, in column 2.
Tlayer_list::Tlayer_list(std::string name) : entry_list(std::move(name)) {
  type_spec = "Layer list";
  col_count = 3;
  col_widths = {20, 142, 93};
}

// The cast relies on new_item() making tlayer_entry objects. The stack stays owned elsewhere, and
// a null stack is accepted: its entry still counts as a fit parameter but adds nothing to the
// spectrum.
tlayer_entry* Tlayer_list::add_stack(Tlayer_controller* stack, float weight) {
  auto* e = static_cast<tlayer_entry*>(new_item());
  e->the_layer_stack = stack;
  e->weight = weight;
  return e;
}

float Tlayer_list::get_weight(int i) const {
  const tlayer_entry* e = entry(i);
  return e ? e->weight : 0.0f;
}

void Tlayer_list::set_weight(int i, float value) {
  if (tlayer_entry* e = entry(i)) e->weight = value;
}

std::string Tlayer_list::get_stack_name(int i) const {
  const tlayer_entry* e = entry(i);
  if (!e) return {};
  return "Weight of " + (e->the_layer_stack ? e->the_layer_stack->object_name : std::string());
}

// Clears the pointers but keeps the entries and their weights, so the numbers of the fit
// parameters do not shift.
void Tlayer_list::forget_stack(const Tlayer_controller* stack) {
  for (int k = 1; k <= item_count(); ++k)
    if (entry(k)->the_layer_stack == stack) entry(k)->the_layer_stack = nullptr;
}

std::string Tlayer_list::column_name(int c) {
  if (c == 1) return "Name";
  if (c == 2) return "Weight";
  return {};
}

std::string Tlayer_list::cell_name(int r, int c) {
  const tlayer_entry* e = entry(r);
  if (!e) return {};
  if (c == 1) return e->the_layer_stack ? e->the_layer_stack->object_name : std::string();
  if (c == 2) return single_to_string(e->weight, 10, 4);
  return {};
}

// Text that is no number leaves the old weight. A number that parses is taken without a range
// check, and the other weights are not adjusted to it.
void Tlayer_list::gridSetEditText(int col, int row, const std::string& text) {
  if (col != 2 || !entry(row)) return;
  float v = 0.0f;
  if (!number_from_string(trim(text), v)) return;
  set_weight(row, v);
  update_lists();
}

// i counts from 0 while entry() counts from 1, so i = 0 stores entry 1.
void Tlayer_list::store_action(int i, object_stream& stream) {
  tlayer_entry* e = entry(i + 1);
  // The pointer is what the calculation uses; index is only brought up to date here and on
  // loading. Without the stack list, -1 is written and the reference to the stack is lost.
  e->index = e->the_layer_stack && the_layer_stack_list ? the_layer_stack_list->index_of(e->the_layer_stack) : -1;
  stream.write_i32(e->index);
  stream.write_f32(e->weight);
}

void Tlayer_list::load_action(int /*i*/, object_stream& stream) {
  const std::int32_t position = stream.read_i32();
  const float w = stream.read_f32();
  auto* e = static_cast<tlayer_entry*>(new_item());
  e->index = position;
  e->the_layer_stack = the_layer_stack_list ? the_layer_stack_list->stack(position) : nullptr;
  e->weight = w;
}

// Read whole, then applied: a short block leaves the entries as they were.
void Tlayer_list::load_config(object_stream& stream) {
  // One entry takes 8 bytes, 4 for the position and 4 for the weight, in the order store_action
  // writes them. A new field has to change both routines and this size.
  load_entries(
      stream, 8, "layer list entries",
      [](object_stream& s) {
        const std::int32_t p = s.read_i32();
        const float w = s.read_f32();
        return std::pair{p, w};
      },
      [this](tlayer_entry& e, const std::pair<std::int32_t, float>& r) {
        e.index = r.first;
        // The position is resolved at once, so the stack list must already hold its stacks.
        e.the_layer_stack = the_layer_stack_list ? the_layer_stack_list->stack(r.first) : nullptr;
        e.weight = r.second;
      });
}

// ---------------------------------------------------------------------------
// Spectra over a layer list
// ---------------------------------------------------------------------------

template <class Spectrum>
layer_list_spectrum<Spectrum>::layer_list_spectrum(std::string name, const char* list_suffix)
    : Spectrum(std::move(name)) {
  // The argument name has been moved into the base by now, so the caption is built from
  // object_name.
  the_layer_list = std::make_unique<Tlayer_list>(this->object_name + list_suffix);
  the_layer_list->owner = this;
}

template <class Spectrum>
layer_list_spectrum<Spectrum>::~layer_list_spectrum() = default;

template <class Spectrum>
std::string layer_list_spectrum<Spectrum>::name_of_fit_parameter(int n) {
  // Parameter 8 is entry 1: with two entries, 8 and 9 are weights, and 10 goes to the base class.
  if (n > 7 && n <= 7 + the_layer_list->item_count()) return the_layer_list->get_stack_name(n - 7);
  return TSpectrum_simulation::name_of_fit_parameter(n);
}

template <class Spectrum>
void layer_list_spectrum<Spectrum>::get_fit_parameter(int n, int& decimals, float& value) {
  // Unlike the name, a number past the last entry does not reach the base class; it gives weight 0
  // with 2 decimals.
  if (n > 7) {
    decimals = n <= 7 + the_layer_list->item_count() ? 4 : 2;
    value = the_layer_list->get_weight(n - 7);
    return;
  }
  // Names TSpectrum_simulation rather than Spectrum, so the ellipsometry variant uses this version
  // too.
  TSpectrum_simulation::get_fit_parameter(n, decimals, value);
}

template <class Spectrum>
void layer_list_spectrum<Spectrum>::set_fit_parameter(int n, float value) {
  // A number past the last entry changes no weight, yet the data are still marked as changed.
  if (n > 7) the_layer_list->set_weight(n - 7, value);
  else TSpectrum_simulation::set_fit_parameter(n, value);
  this->data_changed = true;
}

// A stack of the list cannot be deleted while the spectrum uses it.
template <class Spectrum>
bool layer_list_spectrum<Spectrum>::delete_ok(vexor_object& object) {
  for (int k = 1; k <= the_layer_list->item_count(); ++k)
    if (static_cast<vexor_object*>(the_layer_list->entry(k)->the_layer_stack) == &object) {
      show_error_message("Object cannot be deleted. It is used by the spectrum " + this->object_name + ".");
      return false;
    }
  return Spectrum::delete_ok(object);
}

template <class Spectrum>
void layer_list_spectrum<Spectrum>::store_config(object_stream& stream) {
  Spectrum::store_config(stream);
  // Must come before the list is written, since the list needs it to turn pointers into positions.
  the_layer_list->the_layer_stack_list = this->layer_stacks;
  the_layer_list->store_config(stream);
  stream.write_u8(1);
}

template <class Spectrum>
void layer_list_spectrum<Spectrum>::load_config(object_stream& stream) {
  Spectrum::load_config(stream);
  the_layer_list->the_layer_stack_list = this->layer_stacks;
  the_layer_list->load_config(stream);
  // Takes up the end byte that store_config writes, so that the stream stands at the next record.
  stream.read_u8();
}

// The member templates are defined only in this file, so a further base spectrum needs its own
// instantiation here.
template class layer_list_spectrum<TSpectrum_simulation>;
template class layer_list_spectrum<TEllipsometry>;

// ---------------------------------------------------------------------------
// Layer mix
// ---------------------------------------------------------------------------

Tlayer_average::Tlayer_average(std::string name)
    : layer_list_spectrum<TSpectrum_simulation>(std::move(name), ": Layer stack list") {
  type_spec = type_name_layer_mix;
}

Tlayer_average::~Tlayer_average() = default;

// Runs the single-stack calculation once per entry with layer_stack set to that entry's stack. An
// entry without a stack, or one whose parameters or preparation fail, is skipped; the remaining
// weights are not rescaled, so the sum is then simply smaller.
void Tlayer_average::recalc() {
  static const char* type_text[] = {"Reflectance", "Transmittance", "ATR", "Absorbance", "Refl.-Absorb.", "1-R-T", "None"};
  use_angle_distribution = angle_distribution->get_no_points() > 0;
  y_data.assign(static_cast<std::size_t>(no_points), 0.0f);
  const int n_angles = angle_distribution->get_no_points();
  const int type = spectrum_type, pol = polarization_type;
  std::vector<float> values(y_data.size());  // one stack's values
  for (int k = 1; k <= the_layer_list->item_count(); ++k) {
    tlayer_entry* e = the_layer_list->entry(k);
    layer_stack = e->the_layer_stack;
    if (!layer_stack) continue;
    // Set before the stack is prepared. With an angle list, the angle loop replaces it for each
    // angle.
    layer_stack->flip_stack = flip_stack;
    if (!configuration_still_ok) continue;
    if (!parameters_ok() || !layer_stack->prepare_layer_list_new()) {
      if (show_error_message_popups) report_check_layer_parameters();
      continue;
    }
    compile_manipulation_formulas();
    // One angle (or list angle) of one polarisation.
    auto at = [&](float x, float angle, int p, float& R, float& T) {
      layer_stack->compute_r_t(x, angle, static_cast<std::uint8_t>(p), R, T);
    };
    // The stack's whole grid in one pass where that gives the point-by-point
    // values (as for a single spectrum); the stack is then left as the
    // angle loop below leaves it.
    const bool from_grid = stack_grid_applies(pol) && compute_stack_grid(n_angles);
    if (from_grid && n_angles > 0) {
      const float last = angle_distribution->get_angle(n_angles);
      // Same rule as in the angle loop: for list angles 60 and 120 the last one, 120, leaves the
      // stack flipped.
      layer_stack->flip_stack = last > 90.0f && last <= 180.0f;
    }
    for (std::int32_t i = 0; i < no_points; ++i) {
      const float x = wavenumber_from_point(i);
      float Rs = 0, Ts = 0, Rp = 0, Tp = 0, R = 0, T = 0;
      if (from_grid) {
        const layers::sp_results& sum = grid_sums_[static_cast<std::size_t>(i)];
        Rs = sum.refl[0], Ts = sum.trans[0], Rp = sum.refl[1], Tp = sum.trans[1];
        if (pol != 2) R = sum.refl[pol], T = sum.trans[pol];
      }
      if (!from_grid) {
        auto accumulate = [&](float angle, float w) {
          float r = 0, t = 0;
          // Polarisation 2 mixes s and p, so both are computed and kept apart until the mixing
          // below; 0 and 1 need a single pass.
          if (pol == 2) {
            at(x, angle, 0, r, t);
            Rs += w * r, Ts += w * t;
            at(x, angle, 1, r, t);
            Rp += w * r, Tp += w * t;
          } else {
            at(x, angle, pol, r, t);
            R += w * r, T += w * t;
          }
        };
        if (n_angles == 0) {
          prepare_stack_at(x, incidence_angle);
          accumulate(incidence_angle, 1.0f);
        } else {
          for (int a = 1; a <= n_angles; ++a) {
            incidence_angle = angle_distribution->get_angle(a);
            // Angles above 90 up to 180 count as light from the other side: 90 itself does not
            // flip the stack, 180 does.
            layer_stack->flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
            // The stack is prepared for this point and angle before accumulate() reads it; one
            // preparation serves both polarisations.
            prepare_stack_at(x, incidence_angle);
            accumulate(incidence_angle, angle_distribution->get_weight(a));
          }
        }
      }
      values[static_cast<std::size_t>(i)] = pol == 2
                                                ? mixed_spectrum_value(type, polarization_field->interpol(x), Rs, Ts, Rp, Tp)
                                                : spectrum_value_of_type(type, R, T);
    }
    // Applied to each stack before weighting, which matters for a nonlinear formula. With
    // squaring, values 0.4 and 0.6 at weights 0.5 give 0.08 + 0.18 = 0.26, not the 0.25 of the
    // squared mean.
    apply_manipulation_formula(values);
    for (std::int32_t i = 0; i < no_points; ++i)
      y_data[static_cast<std::size_t>(i)] += e->weight * values[static_cast<std::size_t>(i)];
  }
  // Deviation with the weight formula only.
  difference_data.assign(static_cast<std::size_t>(no_points), 0.0f);
  float sum = 0.0f;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    const float y = y_data[static_cast<std::size_t>(i)];
    const float dd = y - measured_at(x);
    difference_data[static_cast<std::size_t>(i)] = dd;
    float term = dd * dd;
    if (weight_func) term = static_cast<float>(equation::FunktionsBerechnung(weight_func.get(), xval(i), y).value * dd * dd);
    sum += term;
  }
  // One infinite or undefined term spoils the whole sum; the deviation then becomes 1e30, so a fit
  // sees a very poor result instead of a NaN. An empty grid gives 0 and counts as valid.
  deviation_valid = std::isfinite(sum);
  fit_deviation = !deviation_valid ? 1e30f : no_points > 0 ? sum / static_cast<float>(no_points) : 0.0f;
  data_changed = true;
  // type_text has entries 0 to 6; a higher type keeps the axis text it had.
  if (spectrum_type <= 6) {
    std::string text = type_text[spectrum_type];
    if (func) text = "Modified " + text;
    y_axis_text = text;
    plotpara->y_axis->text = text;
  }
  // The pointer was only lent for the loop, and a skipped entry may have left it set.
  layer_stack = nullptr;
}

void Tlayer_average::load_config(object_stream& stream) {
  layer_list_spectrum<TSpectrum_simulation>::load_config(stream);
  layer_stack = nullptr;
}
