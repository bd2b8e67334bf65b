#pragma once
// A thin film of constant refractive index for the window tests: a
// dielectric function model of the engine's material list (3000 to 27000
// 1/cm) and a "Thin film" layer of that material in the first stack, so that
// spectra pages show interference fringes.

#include <string>

#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"

// The film (none when the stack refused it), `thickness_nm` thick.
inline simple_layer* add_constant_index_film(TVEXOR_98_main& m, const std::string& material, float index,
                                             float thickness_nm) {
  Tlayer_controller* stack = m.stacks->stack(0);
  stack->grid_row = 2;
  auto* film = dynamic_cast<simple_layer*>(stack->new_item("Thin film"));
  auto* model = dynamic_cast<nv_df_model*>(m.the_df_list->new_item(type_name_df_model));
  if (model && film) {
    model->change_name(material);
    model->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
    auto* terms = model->suscept_list.get();
    terms->grid_row = terms->term_count();
    if (auto* n = dynamic_cast<const_refr_index*>(terms->new_term("Constant refractive index"))) n->the_value = index;
    terms->data_changed = true;
    model->update_data();
    film->df_ptr = dynamic_cast<dielectric_function_link*>(static_cast<vexor_object*>(model));
  }
  if (film) film->thickness = thickness_nm * 1e-7f;
  return film;
}
