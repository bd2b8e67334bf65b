// Objects that others still use (a stack computed by a spectrum, a
// distribution or another stack; a material of a layer; a spectrum of an
// integral quantity) survive every deletion road, and the user is told why.
// Before, the roads that ask no question freed them and the next
// recalculation ran through a dangling pointer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/tests/test_folder.h"
#include "engine/pallax_unit.h"
#include "engine/vexor_98_unit.h"
#include "fitting/distribution_list.h"
#include "integral_quantities/int_quant_unit.h"
#include "layers/layer_controller_unit.h"
#include "layers/layer_stack_list_unit.h"
#include "layers/layers_unit.h"
#include "optical_constants/df_list_Unit.h"
#include "optical_constants/generic_mix_df_unit.h"
#include "optical_constants/nv_dielectric_function_unit.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list_unit.h"

namespace {

struct quiet_messages {
  quiet_messages() { show_error_message_popups = false; }
  ~quiet_messages() { show_error_message_popups = true; }
};

// Every way a list deletes its last item without asking the user which
// item: the "no question" deletes (scripts, automation, list code), the
// grid's delete of the selected row, and the window's "Delete all".
struct road {
  const char* name;
  std::function<void(object_list&)> run;
};
const road roads[] = {
    {"delete_last_item_no_question", [](object_list& l) { l.delete_last_item_no_question(); }},
    {"delete_item_no_question",
     [](object_list& l) {
       l.grid_row = l.item_count();
       l.delete_item_no_question();
     }},
    {"delete_item",
     [](object_list& l) {
       l.grid_row = l.item_count();
       l.delete_item();
     }},
    {"Delete all", [](object_list& l) { l.delete_all_items_not_in_use(); }},
};

void delete_all_spectra(TVEXOR_98_main& m) {
  while (m.the_spectra->item_count() > 0 && m.the_spectra->delete_last_item_no_question()) {}
  ASSERT_EQ(m.the_spectra->item_count(), 0);
}

// Whether one of the last few board lines holds the text (a refused grid
// delete adds its own line after the user's reason).
bool recent_message_says(const std::string& part) {
  const std::vector<std::string> lines = message_board().lines();
  for (std::size_t k = 0; k < lines.size() && k < 3; ++k)
    if (lines[lines.size() - 1 - k].find(part) != std::string::npos) return true;
  return false;
}

TEST(DeletingUsedObjects, AStackUsedByASpectrumStaysOnEveryRoad) {
  quiet_messages quiet;
  for (const road& r : roads) {
    TVEXOR_98_main m;
    ASSERT_EQ(m.stacks->item_count(), 1);
    ASSERT_EQ(m.the_spectra->item_count(), 1);
    TSpectrum_simulation* s = m.the_spectra->spectrum(0);
    ASSERT_EQ(s->layer_stack, m.stacks->stack(0));
    message_board().clear();
    r.run(*m.stacks);
    ASSERT_EQ(m.stacks->item_count(), 1) << r.name;
    EXPECT_EQ(s->layer_stack, m.stacks->stack(0)) << r.name;
    EXPECT_TRUE(recent_message_says("It is used by the spectrum")) << r.name << ": " << message_board().last_line();
    m.update_data();  // ran through the freed stack before

    // Without its user the stack goes.
    delete_all_spectra(m);
    r.run(*m.stacks);
    EXPECT_EQ(m.stacks->item_count(), 0) << r.name;
  }
}

TEST(DeletingUsedObjects, DeleteAllKeepsOnlyTheStacksInUse) {
  quiet_messages quiet;
  TVEXOR_98_main m;
  Tlayer_controller* used = m.stacks->stack(0);
  m.stacks->new_layer_stack();
  m.stacks->new_layer_stack();
  ASSERT_EQ(m.stacks->item_count(), 3);
  m.stacks->delete_all_items_not_in_use();
  ASSERT_EQ(m.stacks->item_count(), 1);
  EXPECT_EQ(m.stacks->stack(0), used);
  m.update_data();
}

TEST(DeletingUsedObjects, AStackUsedByADistributionStays) {
  quiet_messages quiet;
  TVEXOR_98_main m;
  delete_all_spectra(m);
  ASSERT_NE(m.distributions->new_item("Electric field distribution"), nullptr);
  for (const road& r : roads) {
    message_board().clear();
    r.run(*m.stacks);
    ASSERT_EQ(m.stacks->item_count(), 1) << r.name;
    EXPECT_TRUE(recent_message_says("It is used by the distribution")) << r.name << ": " << message_board().last_line();
  }
  m.update_data();
  ASSERT_TRUE(m.distributions->delete_last_item_no_question());
  EXPECT_TRUE(m.stacks->delete_last_item_no_question());
}

TEST(DeletingUsedObjects, AnIncludedStackStays) {
  quiet_messages quiet;
  TVEXOR_98_main m;
  Tlayer_controller* host = m.stacks->stack(0);
  Tlayer_controller* included = m.stacks->new_layer_stack();
  ASSERT_NE(included, nullptr);
  ASSERT_TRUE(host->add_sublayer(2, included));
  ASSERT_TRUE(host->includes_stack(included));
  for (const road& r : roads) {
    message_board().clear();
    r.run(*m.stacks);
    ASSERT_EQ(m.stacks->item_count(), 2) << r.name;
    EXPECT_EQ(m.stacks->stack(1), included) << r.name;
    EXPECT_TRUE(recent_message_says("included as a layer")) << r.name << ": " << message_board().last_line();
  }
  m.update_data();
}

TEST(DeletingUsedObjects, AMaterialUsedByALayerSurvivesDeleteAll) {
  quiet_messages quiet;
  TVEXOR_98_main m;
  auto* glass = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  ASSERT_NE(glass, nullptr);
  glass->object_name = "glass";
  auto* unused = m.the_df_list->new_item("Imported dielectric function");
  ASSERT_NE(unused, nullptr);
  unused->object_name = "unused";
  Tlayer_controller* s = m.stacks->stack(0);
  s->grid_row = 2;
  auto* layer = dynamic_cast<simple_layer*>(s->new_item("Simple layer"));
  ASSERT_NE(layer, nullptr);
  int index = 0;
  while (s->item(index) != layer) ++index;
  s->assign_material_to_layer("glass", index);
  ASSERT_NE(layer->df_ptr, nullptr);
  ASSERT_EQ(&layer->df_ptr->df_object(), static_cast<vexor_object*>(glass));

  message_board().clear();
  m.the_df_list->clear_except_vacuum();
  EXPECT_EQ(m.the_df_list->object_by_name("unused"), nullptr) << "materials nobody uses go";
  EXPECT_EQ(m.the_df_list->object_by_name("glass"), glass) << "the layer's material stays";
  EXPECT_TRUE(recent_message_says("still used by a layer")) << message_board().last_line();
  m.update_data();
}

TEST(DeletingUsedObjects, ASpectrumUsedByAnIntegralQuantityStays) {
  quiet_messages quiet;
  TPallax_designer d;
  ASSERT_NE(d.int_quants, nullptr);
  ASSERT_GE(d.the_spectra->item_count(), 1);
  integral_quantity* q = d.int_quants->new_item("Light transmittance");
  ASSERT_NE(q, nullptr);
  ASSERT_NE(q->the_spectrum_object, nullptr);
  const int before = d.the_spectra->item_count();
  for (const road& r : roads) {
    message_board().clear();
    r.run(*d.the_spectra);
    ASSERT_EQ(d.the_spectra->item_count(), before) << r.name;
    EXPECT_TRUE(recent_message_says("It is used by the integral quantity")) << r.name << ": " << message_board().last_line();
  }
  d.update_data();
  d.int_quants->grid_row = 1;
  d.int_quants->delete_item();
  ASSERT_EQ(d.int_quants->item_count(), 0);
  EXPECT_TRUE(d.the_spectra->delete_last_item_no_question());
}

// Every road by which the engine deletes a material: the list's roads
// above, the material list's "clear all but vacuum" and the material view's
// delete of a row. Each aims at the material in the list's last row.
struct material_road {
  const char* name;
  std::function<void(TVEXOR_98_main&)> run;
};
std::vector<material_road> material_roads() {
  std::vector<material_road> all;
  for (const road& r : roads) {
    std::function<void(object_list&)> run = r.run;
    all.push_back({r.name, [run](TVEXOR_98_main& m) { run(*m.the_df_list); }});
  }
  all.push_back({"clear_except_vacuum", [](TVEXOR_98_main& m) { m.the_df_list->clear_except_vacuum(); }});
  all.push_back({"view_delete_material",
                 [](TVEXOR_98_main& m) { m.view_delete_material(m.the_df_list->item_count() - 1); }});
  return all;
}

dielectric_function_link* new_material(TVEXOR_98_main& m, const std::string& type, const std::string& name) {
  vexor_object* o = m.the_df_list->new_item(type);
  if (!o) return nullptr;
  o->object_name = name;
  return dynamic_cast<dielectric_function_link*>(o);
}

// A layer of that kind in the first stack, below the top halfspace.
simple_layer* new_layer(TVEXOR_98_main& m, const std::string& kind) {
  Tlayer_controller* s = m.stacks->stack(0);
  s->grid_row = 2;
  return dynamic_cast<simple_layer*>(s->new_item(kind));
}

bool in_list(TVEXOR_98_main& m, const dielectric_function_link* material) {
  const vexor_object* o = &const_cast<dielectric_function_link*>(material)->df_object();
  for (int i = 0; i < m.the_df_list->item_count(); ++i)
    if (m.the_df_list->item_of_row(i + 1) == o) return true;
  return false;
}

TEST(DeletingUsedObjects, EveryLayerKindKeepsItsMaterialOnEveryRoad) {
  quiet_messages quiet;
  // kind, and for the uniaxial layer which of its two materials is last in the list
  struct kind_case {
    const char* kind;
    bool z_material = false;
  };
  const kind_case kinds[] = {{"Simple layer"},         {"Thin film"},
                             {"Thick layer"},          {"Screen print"},
                             {"Variable thickness"},   {"Thickness averaging"},
                             {"Scattering layer"},     {"Concentration gradient"},
                             {"Anisotropic layer"},    {"Anisotropic layer", true}};
  for (const kind_case& k : kinds) {
    for (const material_road& r : material_roads()) {
      const std::string what = std::string(k.kind) + (k.z_material ? " [z]" : "") + " / " + r.name;
      TVEXOR_98_main m;
      simple_layer* layer = new_layer(m, k.kind);
      ASSERT_NE(layer, nullptr) << what;
      dielectric_function_link* held = nullptr;
      if (auto* a = dynamic_cast<anisotropic_layer*>(layer)) {
        dielectric_function_link* first = new_material(m, "Imported dielectric function", "first");
        held = new_material(m, "Imported dielectric function", "held");
        a->df_ptr = k.z_material ? first : held;
        a->df_ptr_z = k.z_material ? held : first;
      } else {
        held = new_material(m, "Imported dielectric function", "held");
        layer->df_ptr = held;
      }
      ASSERT_NE(held, nullptr) << what;
      message_board().clear();
      r.run(m);
      EXPECT_TRUE(in_list(m, held)) << what;
      EXPECT_TRUE(recent_message_says("still used by a layer")) << what << ": " << message_board().last_line();
      m.update_data();  // would run through the freed material
    }
  }
}

// A concentration gradient mixes two materials through an effective-medium
// material; the mixture and both of its partners stay while it is used.
TEST(DeletingUsedObjects, AGradientKeepsItsMixtureAndBothPartners) {
  quiet_messages quiet;
  for (const char* last : {"host", "particle", "mixture"}) {
    for (const material_road& r : material_roads()) {
      const std::string what = std::string(last) + " / " + r.name;
      TVEXOR_98_main m;
      std::vector<std::pair<std::string, std::string>> order = {
          {"Imported dielectric function", "host"},
          {"Imported dielectric function", "particle"},
          {"Bruggeman model", "mixture"}};
      std::stable_partition(order.begin(), order.end(), [&](const auto& e) { return e.second != last; });
      dielectric_function_link *host = nullptr, *particle = nullptr, *mixture = nullptr;
      for (const auto& [type, name] : order) {
        dielectric_function_link* d = new_material(m, type, name);
        (name == "host" ? host : name == "particle" ? particle : mixture) = d;
      }
      ASSERT_TRUE(host && particle && mixture) << what;
      auto* parts = dynamic_cast<mixture_material_parts*>(&mixture->df_object());
      ASSERT_NE(parts, nullptr) << what;
      parts->mix_para().assign_matrix(host);
      parts->mix_para().assign_particle(particle);
      auto* gradient = dynamic_cast<concentration_gradient*>(new_layer(m, "Concentration gradient"));
      ASSERT_NE(gradient, nullptr) << what;
      gradient->df_ptr = mixture;

      r.run(m);
      EXPECT_TRUE(in_list(m, host)) << what;
      EXPECT_TRUE(in_list(m, particle)) << what;
      EXPECT_TRUE(in_list(m, mixture)) << what;
      EXPECT_EQ(parts->mix_para().matrix_df, host) << what;
      EXPECT_EQ(parts->mix_para().particle_df, particle) << what;
      m.update_data();
    }
  }
}

// The integral quantities read spectra through views the engine keeps per
// spectrum. A deleted spectrum's view goes with it, and a spectrum made
// afterwards, perhaps at the freed one's address, is read through its own.
TEST(DeletingUsedObjects, AQuantityReadsTheSpectrumMadeAfterADeletion) {
  quiet_messages quiet;
  TPallax_designer d;
  ASSERT_NE(d.int_quants, nullptr);
  integral_quantity_sources* sources = d.int_quants->the_spectra;
  ASSERT_NE(sources, nullptr);
  for (int k = 0; k < 3; ++k) ASSERT_NE(d.the_spectra->new_item("R,T,ATR"), nullptr);
  const int n = d.the_spectra->count();
  for (int i = 0; i < n; ++i) ASSERT_NE(sources->spectrum(i), nullptr);
  EXPECT_EQ(d.integral_quantity_spectrum_views(), static_cast<std::size_t>(n));

  for (int k = 0; k < 3; ++k) ASSERT_TRUE(d.the_spectra->delete_last_item_no_question());
  ASSERT_NE(sources->spectrum(0), nullptr);
  EXPECT_EQ(d.integral_quantity_spectrum_views(), static_cast<std::size_t>(n - 3)) << "views of deleted spectra";

  for (int round = 0; round < 4; ++round) {
    auto* fresh = dynamic_cast<TSpectrum_simulation*>(d.the_spectra->new_item("R,T,ATR"));
    ASSERT_NE(fresh, nullptr);
    const std::string name = "fresh " + std::to_string(round);
    fresh->object_name = name;
    const float level = 0.1f * static_cast<float>(round + 1);
    std::fill(fresh->y_data.begin(), fresh->y_data.end(), level);
    const float middle = 0.5f * (fresh->min + fresh->max);

    // A quantity stepped to the new spectrum reads it.
    integral_quantity* q = d.int_quants->new_item("Light transmittance");
    ASSERT_NE(q, nullptr);
    const int last = d.the_spectra->count() - 1;
    while (q->spec_list->index_of(q->the_spectrum_object) != last) ASSERT_TRUE(q->step_choice(3, true));
    ASSERT_NE(q->the_spectrum_object, nullptr);
    EXPECT_EQ(q->the_spectrum_object->name(), name);
    EXPECT_FLOAT_EQ(q->the_spectrum_object->interpol(middle), level);

    // Without the quantity the spectrum goes, and its view with it.
    d.int_quants->grid_row = d.int_quants->item_count();
    d.int_quants->delete_item();
    ASSERT_TRUE(d.the_spectra->delete_last_item_no_question());
    ASSERT_NE(sources->spectrum(0), nullptr);
    EXPECT_EQ(d.integral_quantity_spectrum_views(), static_cast<std::size_t>(n - 3));
  }
  d.update_data();
}

// A list window's Open reads a list file over the list in place. While
// other objects use its items, the list stays as it was and the load says
// it failed; a list nobody uses is replaced.
TEST(DeletingUsedObjects, OpeningAListFileOverItemsInUseKeepsThem) {
  quiet_messages quiet;
  const std::filesystem::path dir = make_test_folder("open_list_in_use");
  {
    TVEXOR_98_main m;
    simple_layer* layer = new_layer(m, "Simple layer");
    ASSERT_NE(layer, nullptr);
    dielectric_function_link* held = new_material(m, "Imported dielectric function", "held");
    ASSERT_NE(held, nullptr);
    layer->df_ptr = held;
    const int materials = m.the_df_list->item_count();
    const std::string material_file = (dir / "materials.lst").string();
    ASSERT_TRUE(m.the_df_list->savetofile(material_file));
    message_board().clear();
    EXPECT_FALSE(m.the_df_list->loadfromfile(material_file));
    EXPECT_TRUE(in_list(m, held));
    EXPECT_EQ(m.the_df_list->item_count(), materials);
    EXPECT_TRUE(recent_message_says("still used by a layer")) << message_board().last_line();
    EXPECT_TRUE(recent_message_says("still in use")) << message_board().last_line();
    m.update_data();

    Tlayer_controller* stack = m.stacks->stack(0);
    const std::string stack_file = (dir / "stacks.lst").string();
    ASSERT_TRUE(m.stacks->savetofile(stack_file));
    EXPECT_FALSE(m.stacks->loadfromfile(stack_file));
    ASSERT_EQ(m.stacks->item_count(), 1);
    EXPECT_EQ(m.stacks->stack(0), stack);
    EXPECT_EQ(m.the_spectra->spectrum(0)->layer_stack, stack);
    m.update_data();

    // Nothing uses the spectra of this configuration: their list is read anew.
    TSpectrum_simulation* before = m.the_spectra->spectrum(0);
    before->object_name = "stored";
    const std::string spectra_file = (dir / "spectra.lst").string();
    ASSERT_TRUE(m.the_spectra->savetofile(spectra_file));
    before->object_name = "changed";
    EXPECT_TRUE(m.the_spectra->loadfromfile(spectra_file));
    ASSERT_EQ(m.the_spectra->count(), 1);
    EXPECT_EQ(m.the_spectra->spectrum(0)->object_name, "stored");
  }
  {
    // A quantity of the designer uses the first spectrum.
    TPallax_designer d;
    ASSERT_NE(d.int_quants->new_item("Light transmittance"), nullptr);
    TSpectrum_simulation* used = d.the_spectra->spectrum(0);
    const int spectra = d.the_spectra->count();
    const std::string spectra_file = (dir / "designer spectra.lst").string();
    ASSERT_TRUE(d.the_spectra->savetofile(spectra_file));
    message_board().clear();
    EXPECT_FALSE(d.the_spectra->loadfromfile(spectra_file));
    EXPECT_EQ(d.the_spectra->count(), spectra);
    EXPECT_EQ(d.the_spectra->spectrum(0), used);
    EXPECT_TRUE(recent_message_says("It is used by the integral quantity")) << message_board().last_line();
    d.update_data();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
