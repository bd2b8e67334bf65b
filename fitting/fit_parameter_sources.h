#pragma once
// The parameters that the objects of the engine's source lists offer to the
// fit, each as the binding a fit parameter takes (kind, object position,
// term position, parameter number), in the one order in which the fit
// parameter selection lists them. The selection, the commands on the active
// material and the drags onto the fit parameter list take their parameters
// from here; the parameter views pick theirs through the selection.

#include <cstdint>
#include <vector>

#include "fitting/fit_parameter_record.h"

class fit_source_lists;
class vexor_object;

struct fit_parameter_source {
  std::int32_t kind = fit_source_none;
  std::int32_t object = -1;
  std::int32_t term = -1;
  std::int32_t parameter = 0;
};

// Whether the fit takes a material's parameters from its terms: a model
// material that is no master model. A master model offers its own running
// numbers instead (its masters, then the free parameters of its terms,
// counted through), as every other material offers its own parameters.
bool fit_parameters_from_terms(fit_source_lists& s, vexor_object* material);
// The parameters of material m as a whole: those of its terms when the fit
// takes them from there, its own otherwise.
std::vector<fit_parameter_source> material_parameter_sources(fit_source_lists& s, int m);
// Parameters 1 .. N of every term of model material m, term by term in the
// term list's order (of term only_term alone when it is 0 or more).
std::vector<fit_parameter_source> term_parameter_sources(fit_source_lists& s, int m, int only_term = -1);
// The material's own parameters 1 .. N.
std::vector<fit_parameter_source> material_own_parameter_sources(fit_source_lists& s, int m);
// Parameters 1 .. N of the layer at a running position over all stacks;
// only_standard keeps those of the standard selection.
std::vector<fit_parameter_source> layer_parameter_sources(fit_source_lists& s, int layer, bool only_standard = false);
// Parameters 1 .. N of layer stack k and of simulated spectrum k.
std::vector<fit_parameter_source> stack_parameter_sources(fit_source_lists& s, int k);
std::vector<fit_parameter_source> spectrum_parameter_sources(fit_source_lists& s, int k);

// A new fit parameter of the list per source, in their order.
class Tfit_parameter_list;
void add_fit_parameters(Tfit_parameter_list& list, const std::vector<fit_parameter_source>& sources);
