#include "fitting/fit_parameter_sources.h"

#include "core/fit_object.h"
#include "core/model_object.h"
#include "fitting/fit_engine_services.h"
#include "fitting/fit_parameter_list.h"
#include "optical_constants/susceptibility_terms.h"

namespace {

// Parameters 1 .. count of one object.
void numbered(std::vector<fit_parameter_source>& out, std::int32_t kind, int object, int term, int count) {
  for (int p = 1; p <= count; ++p) out.push_back({kind, object, term, p});
}

}  // namespace

bool fit_parameters_from_terms(fit_source_lists& s, vexor_object* material) {
  return material && s.material_is_model(material) && !s.is_master_model(material);
}

std::vector<fit_parameter_source> material_parameter_sources(fit_source_lists& s, int m) {
  return fit_parameters_from_terms(s, s.material(m)) ? term_parameter_sources(s, m) : material_own_parameter_sources(s, m);
}

std::vector<fit_parameter_source> term_parameter_sources(fit_source_lists& s, int m, int only_term) {
  std::vector<fit_parameter_source> out;
  vexor_object* material = s.material(m);
  if (!material) return out;
  for (int t = 0; t < s.term_count(material); ++t) {
    if (only_term >= 0 && t != only_term) continue;
    if (const susceptibility* term = s.term(material, t))
      numbered(out, fit_source_susceptibility, m, t, term->no_of_fit_parameters());
  }
  return out;
}

std::vector<fit_parameter_source> material_own_parameter_sources(fit_source_lists& s, int m) {
  std::vector<fit_parameter_source> out;
  if (vexor_object* material = s.material(m)) numbered(out, fit_source_material, m, -1, material->no_of_fit_parameters());
  return out;
}

std::vector<fit_parameter_source> layer_parameter_sources(fit_source_lists& s, int layer, bool only_standard) {
  std::vector<fit_parameter_source> out;
  if (const fit_object* l = s.layer(layer))
    for (int p = 1; p <= l->no_of_fit_parameters(); ++p)
      if (!only_standard || l->fit_parameter_is_standard(p)) out.push_back({fit_source_layer, layer, -1, p});
  return out;
}

std::vector<fit_parameter_source> stack_parameter_sources(fit_source_lists& s, int k) {
  std::vector<fit_parameter_source> out;
  if (vexor_object* stack = s.stack(k)) numbered(out, fit_source_layer_stack, k, -1, stack->no_of_fit_parameters());
  return out;
}

std::vector<fit_parameter_source> spectrum_parameter_sources(fit_source_lists& s, int k) {
  std::vector<fit_parameter_source> out;
  if (vexor_object* spectrum = s.spectrum(k)) numbered(out, fit_source_spectrum, k, -1, spectrum->no_of_fit_parameters());
  return out;
}

void add_fit_parameters(Tfit_parameter_list& list, const std::vector<fit_parameter_source>& sources) {
  for (const fit_parameter_source& p : sources) list.new_fit_parameter(p.kind, p.object, p.term, -1, p.parameter);
}
