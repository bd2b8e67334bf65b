// The ways in which fit parameters are added other than by loading: the
// lines of the selection dialog, the materials' level-1 parameter lists, the
// commands on the active material and the list's script commands.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/master_parameters.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "fitting/fit_engine_services.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sources.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/interpolated_nk_tables.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_terms.h"

namespace {

nv_susceptibility_controller* term_list_of(vexor_object* material) {
  if (auto* m = dynamic_cast<nv_df_model*>(material)) return m->suscept_list.get();
  if (auto* m = dynamic_cast<Tdf_model*>(material)) return m->suscept_list.get();
  return nullptr;
}

bool is_mixture(vexor_object* material) { return dynamic_cast<mixture_material_parts*>(material) != nullptr; }
bool is_interpolation_table(vexor_object* material) { return dynamic_cast<nv_interpolate_tables*>(material) != nullptr; }

// Harmonic, Kim and Brendel oscillators; how many of their parameters count
// as oscillator parameters (0 for other terms).
int oscillator_parameter_count(const susceptibility& term) {
  if (term.type_spec == "Harmonic oscillator" || term.type_spec == "Brendel oscillator")
    return term.no_of_fit_parameters();
  if (term.type_spec == "Kim oscillator") return std::min(3, term.no_of_fit_parameters());
  return 0;
}

}  // namespace

std::vector<Tfit_parameter_list::selector_line> Tfit_parameter_list::fp_selector_lines() {
  std::vector<selector_line> lines;
  auto text = [&](std::string t) { lines.push_back({std::move(t)}); };
  // One line per source, its text the indent and the parameter's name.
  auto parameters = [&](const char* indent, auto& object, const std::vector<fit_parameter_source>& sources) {
    for (const fit_parameter_source& p : sources)
      lines.push_back({indent + object.name_of_fit_parameter(p.parameter), true, p.kind, p.object, p.term, p.parameter});
  };
  fit_source_lists* s = sources();
  if (read_debug_info) message_board_message("Start build up fit parameter dialog");
  text("Materials");
  if (s) {
    for (int m = 0; m < s->material_count(); ++m) {
      vexor_object* mat = s->material(m);
      if (!mat) continue;
      text("   " + s->material_caption(mat));
      if (fit_parameters_from_terms(*s, mat)) {
        for (int t = 0; t < s->term_count(mat); ++t) {
          susceptibility* term = s->term(mat, t);
          if (!term) continue;
          text("      " + term->name);
          parameters(">        ", *term, term_parameter_sources(*s, m, t));
        }
      } else if (s->is_master_model(mat) || is_mixture(mat)) {
        parameters(">       ", *mat, material_own_parameter_sources(*s, m));
      } else if (is_interpolation_table(mat)) {
        parameters(">       ", *mat, {{fit_source_material, m, -1, 1}});
      }
    }
  }
  if (read_debug_info) message_board_message("df ready fit parameter dialog");
  text("");
  text("Layers");
  if (s) {
    for (int l = 0;; ++l) {
      fit_object* layer = s->layer(l);
      if (!layer) break;
      text(s->layer_name(layer));
      parameters(">        ", *layer, layer_parameter_sources(*s, l));
    }
  }
  if (read_debug_info) message_board_message("layers ready fit parameter dialog");
  // Stacks and spectra: a caption line per object, then its parameters.
  const auto objects = [&](const char* title, int count, auto object_at, auto sources_of) {
    text("");
    text(title);
    if (!s) return;
    for (int k = 0; k < count; ++k) {
      vexor_object* o = object_at(k);
      if (!o) continue;
      text("   " + s->caption(o));
      parameters(">        ", *o, sources_of(*s, k));
    }
  };
  objects("Layer stacks", s ? s->stack_count() : 0, [&](int k) { return s->stack(k); }, stack_parameter_sources);
  if (read_debug_info) message_board_message("layer stacks ready fit parameter dialog");
  objects("Spectra", s ? s->spectrum_count() : 0, [&](int k) { return s->spectrum(k); }, spectrum_parameter_sources);
  if (read_debug_info) message_board_message("spectra ready fit parameter dialog");
  text("");
  text("Master parameters");
  if (s) {
    for (int k = 0; k < s->master_count(); ++k)
      if (master_parameter* mp = s->master(k)) lines.push_back({">       " + mp->name, true, fit_source_master, k, -1, 1});
    for (int k = 0; k < s->master_count(); ++k)
      if (master_parameter* mp = s->master(k))
        lines.push_back({">       " + mp->name + " (fluctuation)", true, fit_source_master, k, -1, 2});
  }
  return lines;
}

void Tfit_parameter_list::apply_fp_selector_selection(const std::vector<selector_line>& lines,
                                                      const std::vector<int>& selected,
                                                      fit_parameter* binding_item) {
  for (int i : selected) {
    if (i < 0 || i >= static_cast<int>(lines.size())) continue;
    const selector_line& l = lines[static_cast<std::size_t>(i)];
    if (!l.is_parameter) continue;
    if (binding_item)
      set_dialog_fit_parameter(*binding_item, l.kind, l.object_index, l.sub_index, -1, l.parameter);
    else
      new_fit_parameter(l.kind, l.object_index, l.sub_index, -1, l.parameter);
  }
  sync_rows();
  refresh_window();
}

// ---------------------------------------------------------------------------
// level-1 parameters

void Tfit_parameter_list::set_level_1_parameters() {
  for (auto& fp : items)
    if ((fp->mode == fit_source_material || fp->mode == fit_source_susceptibility) && fp->df)
      fp->df->fitparameters_by_level_clear_level(1);
  for (auto& fp : items)
    if ((fp->mode == fit_source_material || fp->mode == fit_source_susceptibility) && fp->df)
      fp->df->add_fitparameter_by_level(1, fp->subobject_fitparameter_string());
}

void Tfit_parameter_list::get_level_1_parameters() {
  items.clear();
  if (fit_source_lists* s = sources())
    for (int m = 0; m < s->material_count(); ++m) get_level_1_parameters_of_material_by_index(m);
  sync_rows();
  refresh_window();
}

void Tfit_parameter_list::generate_material_fitparameter(const std::string& text, int material_position) {
  std::int32_t term = 0, number = 0;
  if (!integer_from_string(trim(item_from_string_comma(text, 1)), term)) return;
  if (!integer_from_string(trim(item_from_string_comma(text, 3)), number)) return;
  if (term < 0)
    new_fit_parameter(fit_source_material, material_position, -1, -1, number);
  else
    new_fit_parameter(fit_source_susceptibility, material_position, term, -1, number);
}

void Tfit_parameter_list::get_level_1_parameters_of_material_by_index(int material_position) {
  fit_source_lists* s = sources();
  vexor_object* m = s ? s->material(material_position) : nullptr;
  if (!m || m->fitparameter_by_level.empty()) return;
  const std::vector<std::string> level = m->fitparameter_by_level[0];  // level 1
  for (const std::string& text : level) generate_material_fitparameter(text, material_position);
  sync_rows();
}

// ---------------------------------------------------------------------------
// the active material

namespace {
// Position of the active material in the source lists, -1 when missing.
int active_position(fit_source_lists* s, const std::string& name) {
  if (!s || name.empty()) return -1;
  for (int m = 0; m < s->material_count(); ++m)
    if (vexor_object* mat = s->material(m); mat && (s->material_caption(mat) == name || mat->object_name == name))
      return m;
  return -1;
}
}  // namespace

void Tfit_parameter_list::set_active_material_dialog() {
  const std::optional<std::string> answer =
      user_interaction_service().input_box("Active material", "Enter name of active material: ", active_material);
  if (answer) active_material = *answer;
}

void Tfit_parameter_list::active_material_select_all_parameters() {
  fit_source_lists* s = sources();
  const int m = active_position(s, active_material);
  if (m < 0) return;
  add_fit_parameters(*this, material_parameter_sources(*s, m));
  sync_rows();
  refresh_window();
}

void Tfit_parameter_list::active_material_select_oscillators() {
  fit_source_lists* s = sources();
  const int m = active_position(s, active_material);
  if (m < 0) return;
  vexor_object* mat = s->material(m);
  if (fit_parameters_from_terms(*s, mat)) {
    for (int t = 0; t < s->term_count(mat); ++t)
      if (susceptibility* term = s->term(mat, t))
        for (int p = 1; p <= oscillator_parameter_count(*term); ++p)
          new_fit_parameter(fit_source_susceptibility, m, t, -1, p);
  } else {
    add_fit_parameters(*this, material_own_parameter_sources(*s, m));
  }
  sync_rows();
  refresh_window();
}

namespace {
void select_oscillator_parameter(Tfit_parameter_list& list, const std::string& active, int number) {
  fit_source_lists* s = list.sources();
  const int m = active_position(s, active);
  if (m < 0) return;
  vexor_object* mat = s->material(m);
  if (!fit_parameters_from_terms(*s, mat)) return;
  for (int t = 0; t < s->term_count(mat); ++t)
    if (susceptibility* term = s->term(mat, t); term && oscillator_parameter_count(*term) >= number)
      list.new_fit_parameter(fit_source_susceptibility, m, t, -1, number);
}
}  // namespace

void Tfit_parameter_list::active_material_select_oscillator_strengths() {
  select_oscillator_parameter(*this, active_material, 2);
  sync_rows();
  refresh_window();
}

void Tfit_parameter_list::active_material_select_oscillator_damping_constants() {
  select_oscillator_parameter(*this, active_material, 3);
  sync_rows();
  refresh_window();
}

void Tfit_parameter_list::active_material_set_default_names() {
  fit_source_lists* s = sources();
  const int m = active_position(s, active_material);
  if (m < 0) return;
  if (nv_susceptibility_controller* terms = term_list_of(s->material(m))) terms->set_default_names();
  refresh_window();
}

void Tfit_parameter_list::active_material_sort() {
  fit_source_lists* s = sources();
  const int m = active_position(s, active_material);
  if (m < 0) return;
  if (nv_susceptibility_controller* terms = term_list_of(s->material(m))) terms->sort_susceptibilities();
  refresh_window();
}

void Tfit_parameter_list::active_material_remove_weak_oscillators(float threshold) {
  fit_source_lists* s = sources();
  const int m = active_position(s, active_material);
  if (m < 0) return;
  if (nv_susceptibility_controller* terms = term_list_of(s->material(m))) {
    // Fit parameters bound to a term that goes would point at nothing.
    terms->remove_weak_oscillators(threshold);
    for (auto& fp : items)
      if (fp->mode == fit_source_susceptibility && fp->df == s->material(m) && fp->suscept &&
          terms->index_of_object(fp->suscept) < 0) {
        fp->suscept = nullptr;
        fp->mode = fit_source_invalid;
      }
    s->mark_terms_changed(s->material(m));
  }
  refresh_window();
}

std::string Tfit_parameter_list::oscillator_name(float position, spec_unit_type unit) {
  fit_source_lists* s = sources();
  const int m = active_position(s, active_material);
  if (m < 0) return {};
  nv_susceptibility_controller* terms = term_list_of(s->material(m));
  if (!terms) return {};
  std::string name;
  int index = 0;
  terms->find_oscillator(position, unit, name, index);
  active_material_oscillator_name = name;
  active_material_oscillator_index = index;
  return name;
}

bool Tfit_parameter_list::object_command(const std::string& object_name, const std::string& command) {
  if (lower_case(object_name) != "fit parameter list") return false;
  const std::string what = trim(item_from_string_comma(command, 1));
  const std::string arg = trim(item_from_string_comma(command, 2));
  if (what == "set active material") active_material = arg;
  else if (what == "delete all") clear();
  else if (what == "active material set default names") active_material_set_default_names();
  else if (what == "active material select all parameters") active_material_select_all_parameters();
  else if (what == "active material select all oscillator parameters") active_material_select_oscillators();
  else if (what == "active material select all oscillator strengths") active_material_select_oscillator_strengths();
  else if (what == "active material remove weak oscillators") {
    float threshold = 0.0f;
    if (number_from_string(arg, threshold)) active_material_remove_weak_oscillators(threshold);
  } else if (what == "active material select all oscillator damping constants")
    active_material_select_oscillator_damping_constants();
  else if (what == "active material sort") active_material_sort();
  return true;
}
