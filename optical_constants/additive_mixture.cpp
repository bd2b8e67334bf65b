/*
 * Labels the shared two-material base as a plain sum.
 */
#include "optical_constants/additive_mixture.h"

#include <utility>

// The body runs after the base constructor, so these values win.
nv_add_df::nv_add_df(std::string name) : basic_mix_df<nv_dielectric_function, nv_para_add_df>(std::move(name)) {
  type_spec = "Add susceptibilities";
  plotpara_real->title = "Add susceptibilities";
  required_object_generation = 3.87f;
}
