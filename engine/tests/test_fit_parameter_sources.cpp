// The fit parameter sources of a configuration as each of their users sees
// them: the fit parameter selection, the drags onto the fit parameter list,
// "select all parameters" of the active material and the parameter views.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/tests/scoped_error_popups.h"
#include "core/text_routines.h"
#include "engine/drag_drop_routing.h"
#include "engine/engine_model.h"
#include "engine/tests/engine_test_film.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/master_list.h"
#include "fitting/master_model_slaves.h"
#include "optical_constants/master_model.h"
#include "optical_constants/susceptibility_list.h"
#include "simulation/spectra_list.h"
#include "views/parameter_views.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

using binding = std::tuple<int, int, int, int>;  // kind, object, term, number

// Two model materials (one with three terms), two layers in the first stack,
// the engine's spectrum and a master parameter.
struct configuration {
  configuration() {
    film = add_constant_index_film(m, "titania", 2.3f, 100.0f);
    glass = dynamic_cast<nv_df_model*>(m.the_df_list->new_item(type_name_df_model));
    if (glass) {
      glass->change_name("glass");
      for (const char* t : {"Dielectric background", "Harmonic oscillator", "Kim oscillator"})
        glass->suscept_list->new_term(t);
    }
    Tlayer_controller* stack = m.stacks->stack(0);
    stack->grid_row = 2;
    stack->new_item("Thin film");
    m.masters->create_master_parameter("C1", 2.0f, 2);
  }
  const scoped_error_popups popups{false};
  TVEXOR_98_main m;
  simple_layer* film = nullptr;
  nv_df_model* glass = nullptr;

  // The selection's parameter lines of one object.
  std::vector<binding> listed(const std::vector<Tfit_parameter_list::selector_line>& lines, std::vector<int> kinds,
                              int object) const {
    std::vector<binding> out;
    for (const auto& l : lines)
      if (l.is_parameter && l.object_index == object && std::find(kinds.begin(), kinds.end(), l.kind) != kinds.end())
        out.emplace_back(l.kind, l.object_index, l.sub_index, l.parameter);
    return out;
  }
  // The bindings of the fit parameter list, which is emptied.
  std::vector<binding> made() {
    std::vector<binding> out;
    Tfit_parameter_list& list = *m.the_fit_parameters;
    for (int i = 0; i < list.no_fit_parameters(); ++i) {
      const fit_parameter_binding b = list.stored_binding(*list.item(i));
      out.emplace_back(b.kind, b.object_index, b.sub_index, b.parameter);
    }
    list.delete_all();
    return out;
  }
  bool drop(const drag_source& d) {
    return process_dragdrop(m, d, {drop_target::control::grid, m.the_fit_parameters.get(), "", 1}, 5, 5);
  }
};

TEST(FitParameterSources, SelectionDragsAndTheActiveMaterialAddTheSameParameters) {
  configuration c;
  ASSERT_NE(c.film, nullptr);
  ASSERT_NE(c.glass, nullptr);
  Tfit_parameter_list& list = *c.m.the_fit_parameters;
  const auto lines = list.fp_selector_lines();
  int with_parameters = 0;
  for (int k = 0; k < c.m.the_df_list->item_count(); ++k) {
    vexor_object* material = c.m.the_df_list->item_of_row(k + 1);
    const std::vector<binding> expected = c.listed(lines, {fit_source_material, fit_source_susceptibility}, k);
    with_parameters += !expected.empty();
    drag_source d;
    d.source = material;
    ASSERT_TRUE(c.drop(d)) << material->object_name;
    EXPECT_EQ(c.made(), expected) << material->object_name << " dragged";
    list.active_material = material->object_name;
    list.active_material_select_all_parameters();
    EXPECT_EQ(c.made(), expected) << material->object_name << " as the active material";
  }
  EXPECT_GE(with_parameters, 2);
  const int layers = c.m.stacks->no_layers();
  ASSERT_GE(layers, 2);
  with_parameters = 0;
  for (int l = 0; l < layers; ++l) {
    const std::vector<binding> expected = c.listed(lines, {fit_source_layer}, l);
    with_parameters += !expected.empty();
    ASSERT_TRUE(c.drop(layer_row_source(c.m, l))) << "layer " << l;
    EXPECT_EQ(c.made(), expected) << "layer " << l << " dragged";
  }
  EXPECT_GE(with_parameters, 2);
}

// A parameter view given the parameter of a selection line (as the page's
// Source command does through the selection) shows the value and the name
// of the fit parameter the same line makes.
TEST(FitParameterSources, AParameterViewShowsTheSourceOfItsSelectionLine) {
  configuration c;
  Tfit_parameter_list& list = *c.m.the_fit_parameters;
  ASSERT_NE(c.m.views->new_item("View list"), nullptr);
  auto* view = dynamic_cast<parameter_view*>(c.m.views->page(0)->new_item("Parameter view"));
  ASSERT_NE(view, nullptr);
  const fit_parameter* picked = nullptr;
  set_parameter_source_picker([&](vexor_object*) -> std::optional<parameter_source_pick> {
    parameter_source_pick pick;
    pick.kind = picked->mode;
    pick.df = picked->df;
    pick.suscept = picked->suscept;
    pick.layer = picked->layer;
    pick.spectrum = picked->spectrum;
    pick.master = picked->master;
    pick.parameter = picked->parameter;
    return pick;
  });
  int shown = 0;
  for (const auto& l : list.fp_selector_lines()) {
    // Views show materials, terms, layers, spectra and a master's value.
    if (!l.is_parameter || l.kind > fit_source_master || (l.kind == fit_source_master && l.parameter != 1)) continue;
    picked = list.new_fit_parameter(l.kind, l.object_index, l.sub_index, -1, l.parameter);
    ASSERT_NE(picked, nullptr) << l.text;
    ASSERT_TRUE(get_parameter_view_assignment(*view)) << l.text;
    view->refresh_value();
    EXPECT_EQ(view->value, picked->best_value) << l.text;
    EXPECT_TRUE(view->column_name(6).ends_with(trim(l.text.substr(l.text.find('>') + 1)))) << view->column_name(6);
    list.delete_all();
    ++shown;
  }
  set_parameter_source_picker(nullptr);
  EXPECT_GT(shown, 10);
}

// A master model offers the fit its running numbers as parameters of the
// material: the six masters, then the free parameters of its terms (not
// those a slave drives), term after term. The selection, a drag of the
// model, the active material's "select all" and a parameter view given a
// selection line all take these, and none takes the terms' own parameters.
TEST(FitParameterSources, AMasterModelOffersItsMastersAndFreeTermParameters) {
  configuration c;
  auto* model = dynamic_cast<nv_master_model*>(c.m.the_df_list->new_item(type_name_master_model));
  ASSERT_NE(model, nullptr);
  model->change_name("graded");
  model->suscept_list->grid_row = 0;
  susceptibility* oscillator = model->suscept_list->new_term("Harmonic oscillator");
  susceptibility* background = model->suscept_list->new_term("Dielectric background");
  ASSERT_NE(oscillator, nullptr);
  ASSERT_NE(background, nullptr);
  ASSERT_EQ(oscillator->no_of_fit_parameters(), 3);
  // The oscillator's position follows the masters.
  ASSERT_NE(dynamic_cast<master_model_slave_list&>(model->slave_parameters()).new_slave_parameter(0, 1), nullptr);
  oscillator->set_fit_parameter(2, 1234.5f);
  const int k = c.m.the_df_list->index_of(model);
  ASSERT_GE(k, 0);

  // 1..6 the masters, 7 and 8 the oscillator's strength and damping, then
  // the background's parameters.
  const int count = 6 + 2 + background->no_of_fit_parameters();
  std::vector<binding> expected;
  for (int n = 1; n <= count; ++n) expected.emplace_back(fit_source_material, k, -1, n);

  Tfit_parameter_list& list = *c.m.the_fit_parameters;
  const auto lines = list.fp_selector_lines();
  EXPECT_EQ(c.listed(lines, {fit_source_material, fit_source_susceptibility}, k), expected);
  for (const auto& l : lines)
    if (l.is_parameter && l.object_index == k && l.kind == fit_source_material && l.parameter == 7) {
      EXPECT_EQ(trim(l.text.substr(l.text.find('>') + 1)), oscillator->name_of_fit_parameter(2));
    }
  drag_source d;
  d.source = model;
  ASSERT_TRUE(c.drop(d));
  EXPECT_EQ(c.made(), expected) << "dragged";
  list.active_material = model->object_name;
  list.active_material_select_all_parameters();
  EXPECT_EQ(c.made(), expected) << "as the active material";
  // Its term list and its terms' grid rows give no term parameters.
  drag_source terms;
  terms.source = model->suscept_list.get();
  EXPECT_FALSE(c.drop(terms));
  EXPECT_EQ(term_parameters_source(c.m, std::to_string(k) + ";0;2").source, nullptr);
  EXPECT_EQ(list.no_fit_parameters(), 0);

  // Running number 7 is the oscillator's strength, in the list and in a view.
  ASSERT_NE(c.m.views->new_item("View list"), nullptr);
  auto* view = dynamic_cast<parameter_view*>(c.m.views->page(0)->new_item("Parameter view"));
  ASSERT_NE(view, nullptr);
  const fit_parameter* picked = list.new_fit_parameter(fit_source_material, k, -1, -1, 7);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->best_value, 1234.5f);
  set_parameter_source_picker([&](vexor_object*) -> std::optional<parameter_source_pick> {
    parameter_source_pick pick;
    pick.kind = picked->mode;
    pick.df = picked->df;
    pick.suscept = picked->suscept;
    pick.parameter = picked->parameter;
    return pick;
  });
  ASSERT_TRUE(get_parameter_view_assignment(*view));
  view->refresh_value();
  EXPECT_EQ(view->value, 1234.5f);
  set_parameter_source_picker(nullptr);
}

}  // namespace
