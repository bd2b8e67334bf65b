// Preparation of a layer stack for the optics, the flattened layer list
// (superlattices repeated, included stacks and gradients expanded, rough
// interfaces attached), the kernels' records and their update per wavenumber
// (operations of Tlayer_controller, declared in layers/layer_stack.h).
#include "layers/layer_stack.h"

#include <algorithm>
#include <typeinfo>

#include "core/message_board.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "layers/layer_stack_detail.h"
#include "layers/measured_coating_data.h"
#include "layers/stack_kernel.h"
#include "optical_constants/material.h"
#include "optical_constants/kubelka_munk_scatterer.h"

using layer_stack_detail::as_simple;
using layer_stack_detail::busy_guard;

namespace {

// Both lists are shared by all controllers and name those inside prepare_layer_list_new() or
// prepare_wavenumber_new() at the moment, so that a controller reached again through an included
// stack is recognised. They are separate, so an update is not taken for a nested preparation.
std::vector<const Tlayer_controller*> stacks_preparing, stacks_updating;

// The flattened stack from the bottom up: a roughness layer belongs to the
// layer below it (the last one listed), a concentration gradient lists its
// sublayers bottom first and without roughness.
void attach_roughness(std::vector<simple_layer*>& list, generic_layer* l) {
  // The list holds a bare pointer; the item stays owned by the stack it came from. With nothing
  // listed below it the roughness is dropped, and of two roughness items in a row the later
  // (upper) one wins.
  if (!list.empty()) list.back()->roughness_layer_ptr = static_cast<roughness_layer*>(l);
}
void append_gradient_sublayers(std::vector<simple_layer*>& list, generic_layer* l) {
  auto* g = static_cast<concentration_gradient*>(l);
  // Comes before the loop so that the pointers put on the list belong to the sublayers as they
  // stand after this update.
  g->update_no_of_sublayers();
  for (auto it = g->sub_stack.rbegin(); it != g->sub_stack.rend(); ++it) {
    (*it)->roughness_layer_ptr = nullptr;
    list.push_back(it->get());
  }
}

// The items above the last one from the bottom up, every superlattice
// repeated: going up, an end marker opens a superlattice and its begin marker
// closes it after the begin marker's number of repetitions (at least one);
// each pass before the last goes back to the item above the end marker. Every
// other item goes to `take`. A misplaced marker and a halfspace inside a
// superlattice are told to `complain`, and the walk goes on.
template <class Take, class Complain>
void walk_with_superlattices(const std::vector<std::unique_ptr<generic_layer>>& items, Take&& take,
                             Complain&& complain) {
  bool open = false;
  int counter = 0, remembered = 0;
  // Starts at the second item from the bottom, because both callers list the bottom item
  // themselves first. A stack of one item gives k = -1 and the loop does not run.
  for (int k = static_cast<int>(items.size()) - 2; k >= 0; --k) {
    generic_layer* l = items[static_cast<std::size_t>(k)].get();
    switch (l->type_id) {
      case end_superlattice_id:
        if (open) {
          // The second end marker is skipped: the superlattice already open keeps its counter and
          // its return point.
          complain("End superlattice occured in illegal position!");
        } else {
          open = true;
          counter = 0;
          remembered = k;
        }
        break;
      case begin_superlattice_id:
        // Example: items 0 to 5 are top, begin(3), A, B, end, bottom. The end marker sets
        // remembered = 4, then B and A are taken. At the begin marker counter becomes 1, k goes
        // back to 4 and steps to 3, so B and A follow again. At counter 3 the superlattice closes
        // and the walk goes on to item 0. The passes hand out the same objects, not copies.
        if (!open) {
          complain("Begin superlattice occured in illegal position!");
        } else if (++counter >= std::max<std::int32_t>(1, static_cast<begin_superlattice*>(l)->no_of_repetitions)) {
          open = false;
        } else {
          k = remembered;  // the loop steps on to the item after the end marker
        }
        break;
      default:
        if (l->type_id == halfspace_id && open) complain("Halfspace occured within superlattice!");
        take(l);
        break;
    }
  }
}

}  // namespace

// ===================================================================
// preparation
// ===================================================================

void Tlayer_controller::report(const std::string& text, bool box) const {
  if (box)
    user_interaction_service().show_message("Layer stack", text, message_kind::warning);
  else
    show_error_message(text);
}

void Tlayer_controller::clear_space_and_interface_list() {
  comp.interface_list.clear();
  comp.space_list.clear();
}

namespace {
// True for the exact plain layer types, which are none of the special kinds
// (measured, anisotropic, scattering, variable thickness, screen print): the
// usual stack is then prepared without a cast per kind.
bool plain_layer(const simple_layer& s) {
  const std::type_info& t = typeid(s);
  return t == typeid(simple_layer) || t == typeid(thin_film) || t == typeid(thick_layer) || t == typeid(halfspace);
}

// `s` as a layer of a special kind, none for a plain layer.
template <class Kind>
Kind* kind_of(simple_layer* s, bool plain) {
  // The caller works out `plain` once per layer and passes it to each query, so a plain layer
  // costs one type comparison chain and no dynamic_cast.
  return plain ? nullptr : dynamic_cast<Kind*>(s);
}
}  // namespace

bool Tlayer_controller::prepare_layer_list_new() {
  // Works as a latch: a failed preparation clears the flag, and no method here sets it again, so
  // later calls return at once until it is set elsewhere.
  if (!configuration_still_ok) return false;
  busy_guard guard(stacks_preparing, this);
  // A nested call must leave before the clearing below, or it would wipe the list that the outer
  // call is still filling.
  if (!guard.entered) {
    show_error_message("Layer stack \"" + object_name +
                       "\" includes itself through included layer stacks - the inclusion is refused!");
    return false;
  }
  // Has to precede build_records(), which reads the formula pointer.
  compute_scattering_loss_formula();
  clear_space_and_interface_list();
  no_incoherent_layers = 0;
  no_var_thick_layers = 0;
  simple_layer_list.clear();
  bool result = true;
  if (the_list.empty()) result = false;

  if (result) {
    // The bottom item becomes index 0 of the flattened list, so index i + 1 is the layer above i
    // throughout. An item that is no simple layer is left out.
    if (simple_layer* last = as_simple(the_list.back().get())) {
      // Layer objects outlive a preparation, so the pointer may still name a roughness item from
      // an earlier one. It is cleared when the layer is listed and set again only if a roughness
      // item follows on the way up.
      last->roughness_layer_ptr = nullptr;
      simple_layer_list.push_back(last);
    }
    auto take = [&](generic_layer* l) {
      switch (l->type_id) {
        case simple_layer_id:
        case thin_film_id:
        case thick_layer_id:
        case screen_print_id:
        case scattering_layer_id:
        case halfspace_id:
          as_simple(l)->roughness_layer_ptr = nullptr;
          simple_layer_list.push_back(as_simple(l));
          break;
        case var_thick_layer_id:
        case anisotropic_layer_id:
        case thickness_averaging_id:
        case measured_coating_id:
        case plate_measured_id:
        case glass_coating_id:
          simple_layer_list.push_back(as_simple(l));
          break;
        case roughness_layer_id:
          attach_roughness(simple_layer_list, l);
          break;
        case concentration_gradient_id:
          append_gradient_sublayers(simple_layer_list, l);
          break;
        case sub_layer_stack_id:
          // A failed inclusion makes the whole preparation fail, but the walk continues, so
          // further problems in the stack are still reported.
          if (!static_cast<sub_layer_stack*>(l)->copy_to(simple_layer_list)) result = false;
          break;
        default:
          break;
      }
    };
    walk_with_superlattices(the_list, take, [](const char* text) { show_error_message(text); });
  }

  // Runs after a failure or for an empty stack too, so that the records match simple_layer_list
  // and none remain from the previous preparation. It must precede cut_into_parts(), which works
  // on `comp`; the two counts are then copied back from there.
  build_records();
  if (!layers::cut_into_parts(comp)) result = false;
  no_incoherent_layers = comp.no_incoherent_layers;
  no_var_thick_layers = comp.no_var_thick_layers;

  if (result) {
    bool glass = false;
    for (simple_layer* s : simple_layer_list) {
      if (s->type_id == glass_coating_id) glass = true;
      // A glass coating can also be hidden behind an inverted layer whose original it is; both
      // forms trigger the neighbour check.
      if (auto* inv = kind_of<inverted_measured_coating>(s, plain_layer(*s));
          inv && inv->the_original && inv->the_original->type_id == glass_coating_id)
        glass = true;
    }
    if (glass && !glass_coating_check()) result = false;
  }
  if (!result) configuration_still_ok = false;
  return result;
}

// Requires exactly one gas or vacuum neighbour for each Glass_coating in the flattened list and
// sets its `flipped` flag from the side that neighbour is on. The first violation clears
// configuration_still_ok and ends the check.
bool Tlayer_controller::glass_coating_check() {
  const int last = static_cast<int>(simple_layer_list.size()) - 1;
  auto is_gas = [&](int i) {
    simple_layer* s = simple_layer_list[static_cast<std::size_t>(i)];
    return s->is_gas_layer() || s->is_vacuum_layer();
  };
  auto fail = [&](const char* english, const char* german) {
    configuration_still_ok = false;
    if (show_error_message_popups)
      show_error_message(language == 2 ? german : english);
    else
      message_board_message(english);
  };
  for (int i = 0; i <= last && configuration_still_ok; ++i) {
    auto* coating = dynamic_cast<Glass_coating*>(simple_layer_list[static_cast<std::size_t>(i)]);
    if (!coating) continue;
    // Also keeps is_gas(i + 1) and is_gas(i - 1) below within the list, so this test has to come
    // first.
    if (i == 0 || i == last) {
      fail("Glass coating occurs at wrong position in the stack.\n\r\n\rWe should have a halfspace here!",
           "Glasbeschichtung an falscher Position im Schichtsystem.\n\r\n\rHier sollte ein Halbraum sein!");
      return false;
    }
    // Example: with the list halfspace, glass, coating, gas, halfspace the coating has index 2;
    // index 3 is gas and index 1 is not, so flipped becomes false. With gas at index 1 and glass
    // at index 3 it becomes true.
    const bool above = is_gas(i + 1), below = is_gas(i - 1);
    if (above) {
      if (below) {
        fail("Glass coating occurs between two gas layers. This is not allowed!",
             "Glasbeschichtung umgeben von F\xC3\xBCllgasen. Das ist nicht erlaubt!");
        return false;
      }
      coating->flipped = false;
    } else {
      if (!below) {
        fail("Glass coating has no gas layer as neighbour. This is not allowed!",
             "Glasbeschichtung hat kein F\xC3\xBCllgas als Nachbar. Das ist nicht erlaubt!");
        return false;
      }
      coating->flipped = true;
    }
  }
  return configuration_still_ok;
}

// Fills old_layer_list with its own records and sources, beside the list of
// prepare_layer_list_new(). `shout` controls the messages on misplaced markers and on variable
// thickness, not the result.
bool Tlayer_controller::prepare_layer_list(bool shout) {
  // These two counters are also written by prepare_layer_list_new(), so their values are those of
  // whichever preparation ran last.
  no_incoherent_layers = 0;
  no_var_thick_layers = 0;
  sort_anisotropic = 0;
  old_layer_list.clear();
  if (the_list.empty()) return false;
  if (simple_layer* last = as_simple(the_list.back().get())) {
    last->roughness_layer_ptr = nullptr;
    old_layer_list.push_back(last);
  }
  bool result = true;
  // With an anisotropic layer among the direct items the walk is skipped: the old list keeps just
  // the bottom layer, sort_anisotropic tells the case, and the result stays true.
  if (anisotropic_included() > 0) {
    sort_anisotropic = 2;
  } else {
    auto say = [&](const char* text) {
      if (shout) report(text, true);
    };
    auto take = [&](generic_layer* l) {
      const int t = l->type_id;
      if (t > 16) return;
      switch (t) {
        case simple_layer_id:
        case thin_film_id:
        case thick_layer_id:
        case halfspace_id:
          // A thick layer counts as incoherent whatever its flag says, a simple layer only if its
          // flag is off. Counting happens per pass: one such layer in a superlattice of 3
          // repetitions adds 3.
          if ((t == simple_layer_id && !as_simple(l)->coherent) || t == thick_layer_id) ++no_incoherent_layers;
          as_simple(l)->roughness_layer_ptr = nullptr;
          old_layer_list.push_back(as_simple(l));
          break;
        case var_thick_layer_id:
        case thickness_averaging_id:
          ++no_var_thick_layers;
          old_layer_list.push_back(as_simple(l));
          break;
        case roughness_layer_id:
          attach_roughness(old_layer_list, l);
          break;
        case concentration_gradient_id:
          append_gradient_sublayers(old_layer_list, l);
          break;
        case sub_layer_stack_id:
          if (!static_cast<sub_layer_stack*>(l)->copy_to(old_layer_list)) result = false;
          break;
        case measured_coating_id:
        case plate_measured_id:
        case glass_coating_id:
          report("Warning!\n\rA layer of type \"Measured coating\" is not supported yet.", true);
          break;
        default:
          break;
      }
    };
    walk_with_superlattices(the_list, take, say);
    if (flip_stack) {
      std::reverse(old_layer_list.begin(), old_layer_list.end());
      // A roughness pointer describes the interface to the next layer up. For A, B, C with
      // roughness a on A/B and b on B/C, the reversed list is C, B, A: C takes b from B, then B
      // takes a from A. The loop must run upwards, since each step reads the neighbour's pointer
      // before it is replaced.
      for (std::size_t i = 0; i + 1 < old_layer_list.size(); ++i)
        old_layer_list[i]->roughness_layer_ptr = old_layer_list[i + 1]->roughness_layer_ptr;
    }
    // Repeated passes count here as well, so a single variable thickness layer in a superlattice
    // of 2 repetitions is refused.
    if (no_var_thick_layers >= 2) {
      result = false;
      if (shout) report("Error: More than one layer with variable thickness defined!", true);
    }
  }
  old_records.clear();
  old_sources_.clear();
  for (simple_layer* s : old_layer_list) {
    old_records.push_back(record_of(s));
    old_sources_.push_back(source_of(s));
  }
  if (!result) configuration_still_ok = false;
  return result;
}

void Tlayer_controller::prepare_wavenumber(float wavenumber, float angle_of_incidence) {
  prepare_wavenumber_new(wavenumber, angle_of_incidence);
}

void Tlayer_controller::prepare_wavenumber_new(float wavenumber, float angle_of_incidence) {
  busy_guard guard(stacks_updating, this);
  if (!guard.entered) return;  // a stack that includes itself; its preparation refuses it
  // Updates the original items rather than the flattened list, so a layer repeated by a
  // superlattice is updated once. It must precede sync_records(), which copies the new values into
  // the records.
  for (auto& l : the_list) l->update_dielectric_functions(wavenumber, angle_of_incidence);
  sync_records(wavenumber);
}

// Builds what stays fixed between preparations, including the functions that look up optical data
// at a given wavenumber. Values for the current wavenumber are filled in by sync_record().
layers::computational_layer Tlayer_controller::record_of(simple_layer* s) const {
  layers::computational_layer r;
  r.type_id = s->type_id;
  r.coherent = s->coherent;
  r.thickness = s->thickness;
  r.incoherent_all_reflections = s->incoherent_all_reflections;
  r.incoherent_reflection_factors = s->incoherent_reflection_factors;
  const bool plain = plain_layer(*s);
  if (auto* v = kind_of<var_thick_layer>(s, plain)) {
    r.thickness_variation = v->thickness_variation;
    r.profile = v->profile;
  }
  if (auto* p = kind_of<screen_print>(s, plain)) r.area_fraction = p->area_fraction;
  const bool measured = kind_of<measured_coating>(s, plain) || kind_of<inverted_measured_coating>(s, plain);
  // Measured coatings and layers that take their data from a source layer get no function here.
  // The lambda keeps a bare pointer to the link, so the link must live as long as the record;
  // after replacing it the records have to be rebuilt.
  if (!measured && s->df_ptr && !s->df_source_layer) {
    dielectric_function_link* df = s->df_ptr;
    r.dielectric_function = [df](double nu) {
      float re = 1, im = 0;
      df->df_interpol(static_cast<float>(nu), re, im);
      return layers::complex{re, im};
    };
  }
  if (auto* a = kind_of<anisotropic_layer>(s, plain); a && a->df_ptr_z) {
    dielectric_function_link* dz = a->df_ptr_z;
    r.dielectric_function_z = [dz](double nu) {
      float re = 1, im = 0;
      dz->df_interpol(static_cast<float>(nu), re, im);
      return layers::complex{re, im};
    };
  }
  if (auto* sc = kind_of<scattering_layer>(s, plain)) {
    // The record borrows the scatterer owned by the layer; exchanging scattering_properties calls
    // for new records too.
    const nv_KM_scatterer* km = sc->scattering_properties.get();
    r.scattering_properties_source = [km](double nu) {
      float K = 0, S = 0;
      km->interpol(static_cast<float>(nu), K, S);
      return layers::km_coefficients{K, S};
    };
  }
  return r;
}

// Stores the results of the casts, so that sync_record() needs none at each wavenumber.
Tlayer_controller::record_source Tlayer_controller::source_of(simple_layer* s) {
  record_source k;
  k.layer = s;
  k.type_id = s->type_id;
  const bool plain = plain_layer(*s);
  k.anisotropic = kind_of<anisotropic_layer>(s, plain);
  k.measured = kind_of<measured_coating>(s, plain);
  k.inverted = kind_of<inverted_measured_coating>(s, plain);
  return k;
}

const Tlayer_controller::record_source& Tlayer_controller::refreshed(record_source& source, simple_layer* layer) {
  // The type is compared besides the address because a new layer of another kind may be created
  // where a deleted one was; the stored cast results would then be wrong.
  if (source.layer != layer || source.type_id != layer->type_id) source = source_of(layer);
  return source;
}

void Tlayer_controller::sync_record(layers::computational_layer& r, const record_source& source,
                                    float wavenumber) const {
  const simple_layer* s = source.layer;
  r.re_epsilon = s->re_epsilon;
  r.im_epsilon = s->im_epsilon;
  r.thickness = s->thickness;
  r.coherent = s->coherent;
  if (const anisotropic_layer* a = source.anisotropic) {
    r.re_epsilon2 = a->re_epsilon2;
    r.im_epsilon2 = a->im_epsilon2;
  }
  // Without roughness the two corrections keep their former values, so they mean something only
  // while has_rough_interface is true.
  r.has_rough_interface = s->roughness_layer_ptr != nullptr;
  if (s->roughness_layer_ptr) {
    r.rho_correction = s->roughness_layer_ptr->rho_correction;
    r.tau_correction = s->roughness_layer_ptr->tau_correction;
  }
  const measured_coating* m = source.measured;
  // An inverted coating has its tables and its `flipped` flag read from the original. If it has no
  // original, m is null and the measured values are left as they are.
  if (source.inverted) m = source.inverted->the_original;
  if (m) {
    r.interpol_transmittance = m->interpol_transmittance(wavenumber);
    r.interpol_reflectance_top = m->interpol_reflectance_top(wavenumber);
    r.interpol_reflectance_bottom = m->interpol_reflectance_bottom(wavenumber);
    r.flipped = m->flipped;
  }
  if (r.scattering_properties_source) r.scattering_properties = r.scattering_properties_source(wavenumber);
}

void Tlayer_controller::build_records() {
  comp.simple_layer_list.clear();
  sources_.clear();
  for (simple_layer* s : simple_layer_list) {
    comp.simple_layer_list.push_back(record_of(s));
    sources_.push_back(source_of(s));
  }
  // Reset first, so that a formula switched off or no longer parsing leaves no factor from before.
  comp.scattering_loss_factor = nullptr;
  if (use_scattering_loss_formula) {
    if (scattering_loss_formula_pointer) {
      const equation::formula_tree* f = scattering_loss_formula_pointer.get();
      // The parameters are copied, while the formula tree is only pointed to. A changed parameter
      // value therefore takes effect at the next build_records(), and the tree must outlive the
      // lambda.
      const auto p = scattering_loss_parameter_value;
      comp.scattering_loss_factor = [f, p](double nu, double depth_nm) {
        return equation::function_call_complete(f, nu, 0, depth_nm, 0, 0, 0, 0, p[0], p[1], p[2], p[3], p[4], p[5])
            .value;
      };
    } else {
      message_board_message("Scattering loss formula of " + object_name + " does not parse - it is not applied.");
    }
  }
}

void Tlayer_controller::sync_records(float wavenumber) {
  // Records and layers are paired by index; if the sizes differ, the records do not belong to this
  // list and are left alone.
  if (comp.simple_layer_list.size() != simple_layer_list.size()) return;
  sources_.resize(simple_layer_list.size());
  for (std::size_t i = 0; i < simple_layer_list.size(); ++i)
    sync_record(comp.simple_layer_list[i], refreshed(sources_[i], simple_layer_list[i]), wavenumber);
}

// Looks at the direct items only; a scattering layer inside an included stack does not count here.
int Tlayer_controller::get_number_of_channels() const {
  for (const auto& l : the_list)
    if (l->type_id == scattering_layer_id) return 2;
  return 1;
}

int Tlayer_controller::anisotropic_included() const {
  int n = 0;
  for (const auto& l : the_list)
    if (l->type_id == anisotropic_layer_id) ++n;
  return n;
}

// The index refers to the flattened list, bottom first with repetitions, unlike
// original_layer_is_incoherent(), which takes the position among the items of the stack. An index
// out of range gives false.
bool Tlayer_controller::layer_is_incoherent(int index) const {
  if (index < 0 || index >= static_cast<int>(simple_layer_list.size())) return false;
  return !simple_layer_list[static_cast<std::size_t>(index)]->coherent;
}

bool Tlayer_controller::original_layer_is_incoherent(int index) const {
  auto* s = dynamic_cast<simple_layer*>(item(index));
  return s && !s->coherent;
}

void Tlayer_controller::flip_simple_layer_stack() {
  std::reverse(simple_layer_list.begin(), simple_layer_list.end());
  for (std::size_t i = 0; i + 1 < simple_layer_list.size(); ++i)
    simple_layer_list[i]->roughness_layer_ptr = simple_layer_list[i + 1]->roughness_layer_ptr;
  // Records and sources are reversed along with the layers to keep the three lists paired by
  // index.
  std::reverse(comp.simple_layer_list.begin(), comp.simple_layer_list.end());
  std::reverse(sources_.begin(), sources_.end());
  // The records hold copies of the roughness data, so these move by one interface as the pointers
  // did above; otherwise they would be out of step until the next sync_records().
  for (std::size_t i = 0; i + 1 < comp.simple_layer_list.size(); ++i) {
    auto& a = comp.simple_layer_list[i];
    const auto& b = comp.simple_layer_list[i + 1];
    a.has_rough_interface = b.has_rough_interface;
    a.rho_correction = b.rho_correction;
    a.tau_correction = b.tau_correction;
  }
}

bool Tlayer_controller::substack_contains_anisotropic_layer(int index_top, int index_bottom) const {
  // Both ends are inclusive and cut to the flattened list; an empty range, such as index_top above
  // index_bottom, gives false.
  for (int i = std::max(0, index_top); i <= index_bottom && i < static_cast<int>(simple_layer_list.size()); ++i)
    if (simple_layer_list[static_cast<std::size_t>(i)]->type_id == anisotropic_layer_id) return true;
  return false;
}
