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
#include "core/tests/scoped_error_popups.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/designer_model.h"
#include "engine/stack_editing.h"
#include "engine/engine_model.h"
#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/master_list.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/optical_functions.h"
#include "fitting/special_computations.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/kramers_kronig_material.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "optical_constants/effective_medium.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectrometer_drivers/tec5_spectrometers.h"
#include "views/parameter_views.h"
#include "views/result_views.h"
#include "views/field_view.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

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
  const scoped_error_popups quiet(false);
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
  const scoped_error_popups quiet(false);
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
  const scoped_error_popups quiet(false);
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
  const scoped_error_popups quiet(false);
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
  const scoped_error_popups quiet(false);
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
  const scoped_error_popups quiet(false);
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
  const scoped_error_popups quiet(false);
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
  const scoped_error_popups quiet(false);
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
  const scoped_error_popups quiet(false);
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
  const scoped_error_popups quiet(false);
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

// A spectrum that takes its measured spectra from a device keeps a link to
// that device; the device is not the link, and before, every road let the
// device go while the spectrum still acquired through it.
TEST(DeletingUsedObjects, ADeviceASpectrumMeasuresWithStays) {
  const scoped_error_popups quiet(false);
  const std::filesystem::path dir = make_test_folder("device_in_use");
  const std::string file = (dir / "devices.lst").string();
  for (const road& r : roads) {
    TVEXOR_98_main m;
    auto* device = dynamic_cast<generic_spectrometer*>(m.the_spectrometers->new_item("Dummy spectrometer"));
    ASSERT_NE(device, nullptr);
    TSpectrum_simulation* s = m.the_spectra->spectrum(0);
    s->spectrometer_index = 1;
    m.update_spectrometer_pointers();
    ASSERT_EQ(s->my_spectrometer, device->spectrum_link());
    message_board().clear();
    r.run(*m.the_spectrometers);
    ASSERT_EQ(m.the_spectrometers->device_count(), 1) << r.name;
    EXPECT_EQ(m.the_spectrometers->device(0), device) << r.name;
    EXPECT_TRUE(recent_message_says("It is used by the spectrum")) << r.name << ": " << message_board().last_line();

    // The list window's Open of a device list file leaves the list as it was.
    ASSERT_TRUE(m.the_spectrometers->savetofile(file));
    EXPECT_FALSE(m.the_spectrometers->loadfromfile(file)) << r.name;
    EXPECT_EQ(m.the_spectrometers->device(0), device) << r.name;
    EXPECT_TRUE(recent_message_says("still in use")) << r.name << ": " << message_board().last_line();
    EXPECT_EQ(s->my_spectrometer->name(), device->name);

    // Without its user the device goes.
    s->my_spectrometer = nullptr;
    r.run(*m.the_spectrometers);
    EXPECT_EQ(m.the_spectrometers->device_count(), 0) << r.name;
  }
  std::filesystem::remove_all(dir);
}

// Fit parameters and parameter views point at the master parameter an item
// of the master list carries, not at the item: a delete asked the users
// about the item and let the master go.
TEST(DeletingUsedObjects, AMasterParameterUsedByAFitParameterOrAViewStays) {
  const scoped_error_popups quiet(false);
  const std::filesystem::path dir = make_test_folder("masters_in_use");
  const std::string file = (dir / "masters.lst").string();
  TVEXOR_98_main m;
  ASSERT_NE(m.masters->create_master_parameter("C1", 2.0f, 2), nullptr);
  master_parameter* used = m.masters->master(0);
  ASSERT_TRUE(m.masters->savetofile(file));

  fit_parameter* fp = m.the_fit_parameters->new_fit_parameter(fit_source_master, 0, -1, -1, 1);
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(fp->master, used);
  for (const road& r : roads) {
    message_board().clear();
    r.run(*m.masters);
    ASSERT_EQ(m.masters->no_masters(), 1) << r.name;
    EXPECT_EQ(m.masters->master(0), used) << r.name;
    EXPECT_TRUE(recent_message_says("used by a fit parameter")) << r.name << ": " << message_board().last_line();
  }
  EXPECT_FALSE(m.masters->loadfromfile(file));
  EXPECT_EQ(m.masters->master(0), used);
  EXPECT_TRUE(recent_message_says("still in use")) << message_board().last_line();
  m.update_data();
  m.the_fit_parameters->delete_all();

  ASSERT_NE(m.views->new_item("View list"), nullptr);
  auto* view = dynamic_cast<parameter_view*>(m.views->page(0)->new_item("Parameter view"));
  ASSERT_NE(view, nullptr);
  view->set_master_parameter(0);
  ASSERT_EQ(view->master, used);
  for (const road& r : roads) {
    message_board().clear();
    r.run(*m.masters);
    ASSERT_EQ(m.masters->no_masters(), 1) << r.name;
    EXPECT_TRUE(recent_message_says("Object used in view")) << r.name << ": " << message_board().last_line();
  }
  EXPECT_FALSE(m.masters->loadfromfile(file));
  EXPECT_EQ(m.masters->master(0), used);
  EXPECT_EQ(view->column_name(6), "C1");

  // Nobody uses the master any more: the file is read anew.
  view->set_master_parameter(-1);
  used->name = "changed";
  EXPECT_TRUE(m.masters->loadfromfile(file));
  ASSERT_EQ(m.masters->no_masters(), 1);
  EXPECT_EQ(m.masters->master(0)->name, "C1");
  std::filesystem::remove_all(dir);
}

// Fit parameters and parameter views point at the terms of a model
// material, which are no model objects. Reading the material's own file
// over it (its window's Open) freed every term, and the term grid's delete
// and "remove weak oscillators" freed a term in use.
TEST(DeletingUsedObjects, ATermUsedByAFitParameterOrAViewStays) {
  const scoped_error_popups quiet(false);
  const std::filesystem::path dir = make_test_folder("terms_in_use");
  const std::string file = (dir / "model.dfm").string();
  TVEXOR_98_main m;
  auto* model = dynamic_cast<nv_df_model*>(m.the_df_list->new_item(type_name_df_model));
  ASSERT_NE(model, nullptr);
  nv_susceptibility_controller& terms = *model->suscept_list;
  terms.grid_row = 0;
  auto* weak = dynamic_cast<damp_harm_osc*>(terms.new_term("Harmonic oscillator"));
  ASSERT_NE(weak, nullptr);
  weak->omega_p = 10.0f;
  weak->name = "stored";
  ASSERT_TRUE(model->savetofile(file));
  const int position = m.the_df_list->index_of(model);

  fit_parameter* fp = m.the_fit_parameters->new_fit_parameter(fit_source_susceptibility, position, 0, -1, 2);
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(fp->suscept, weak);
  message_board().clear();
  terms.grid_row = 1;
  terms.delete_item();
  ASSERT_EQ(terms.term_count(), 1);
  EXPECT_EQ(terms.term(0), weak);
  EXPECT_TRUE(recent_message_says("used by a fit parameter")) << message_board().last_line();
  terms.remove_weak_oscillators(100.0f);
  ASSERT_EQ(terms.term_count(), 1);
  EXPECT_EQ(terms.term(0), weak);
  EXPECT_FALSE(model->loadfromfile(file));
  ASSERT_EQ(terms.term_count(), 1);
  EXPECT_EQ(terms.term(0), weak);
  EXPECT_TRUE(recent_message_says("some of its terms are still in use")) << message_board().last_line();
  fp->get_initial_value();
  m.update_data();
  m.the_fit_parameters->delete_all();

  ASSERT_NE(m.views->new_item("View list"), nullptr);
  auto* view = dynamic_cast<parameter_view*>(m.views->page(0)->new_item("Parameter view"));
  ASSERT_NE(view, nullptr);
  view->set_suscept_parameter(position, 0, 2);
  ASSERT_EQ(view->suscept, weak);
  message_board().clear();
  EXPECT_FALSE(model->loadfromfile(file));
  EXPECT_EQ(terms.term(0), weak);
  EXPECT_TRUE(recent_message_says("Object used in view")) << message_board().last_line();

  // Nobody uses the terms any more: the file is read anew, and a weak
  // oscillator goes.
  view->set_master_parameter(-1);
  weak->name = "changed";
  EXPECT_TRUE(model->loadfromfile(file));
  ASSERT_EQ(terms.term_count(), 1);
  EXPECT_EQ(terms.term(0)->name, "stored");
  terms.remove_weak_oscillators(100.0f);
  EXPECT_EQ(terms.term_count(), 0);
  std::filesystem::remove_all(dir);
}

// A fit parameter of a Kramers-Kronig term reaches the terms of the term's
// inner model by number, not by pointer: the inner model reads its own file
// again while the fit parameter holds the outer term, which stays. A binding
// that holds an inner term itself (as bindings through a master model do)
// keeps the inner terms as well.
TEST(DeletingUsedObjects, AKramersKronigTermInUseStaysAndItsInnerModelReadsItsFile) {
  const scoped_error_popups quiet(false);
  const std::filesystem::path dir = make_test_folder("inner_terms_in_use");
  const std::string outer_file = (dir / "outer.dfm").string();
  const std::string inner_file = (dir / "inner.dfm").string();
  TVEXOR_98_main m;
  auto* model = dynamic_cast<nv_df_model*>(m.the_df_list->new_item(type_name_df_model));
  ASSERT_NE(model, nullptr);
  model->suscept_list->grid_row = 0;
  auto* kkr = dynamic_cast<KKR_suscept*>(model->suscept_list->new_term(type_name_kkr_suscept));
  ASSERT_NE(kkr, nullptr);
  nv_susceptibility_controller& inner_terms = *kkr->kkr_df().suscept_list;
  inner_terms.grid_row = 0;
  ASSERT_NE(inner_terms.new_term("Harmonic oscillator"), nullptr);
  ASSERT_TRUE(model->savetofile(outer_file));
  ASSERT_TRUE(kkr->kkr_df().savetofile(inner_file));

  fit_parameter* fp =
      m.the_fit_parameters->new_fit_parameter(fit_source_susceptibility, m.the_df_list->index_of(model), 0, -1, 1);
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(fp->suscept, kkr);
  message_board().clear();
  EXPECT_FALSE(model->loadfromfile(outer_file));
  EXPECT_EQ(model->suscept_list->term(0), kkr);
  EXPECT_TRUE(recent_message_says("some of its terms are still in use")) << message_board().last_line();
  EXPECT_TRUE(kkr->kkr_df().loadfromfile(inner_file));
  ASSERT_EQ(inner_terms.term_count(), 1);
  fp->get_initial_value();
  m.update_data();

  susceptibility* inner = inner_terms.term(0);
  fp->my_kkr_suscept = inner;
  EXPECT_FALSE(kkr->kkr_df().loadfromfile(inner_file));
  EXPECT_EQ(inner_terms.term(0), inner);
  fp->my_kkr_suscept = nullptr;

  m.the_fit_parameters->delete_all();
  EXPECT_TRUE(model->loadfromfile(outer_file));
  EXPECT_EQ(model->suscept_list->term_count(), 1);
  m.update_data();
  std::filesystem::remove_all(dir);
}

// Keys of the main window go to the active view element, a plain pointer
// into a page. It pointed at a freed element once the element went: deleted
// from its page, or its page or the whole view list read over from a file.
TEST(DeletingUsedObjects, TheActiveViewElementGoesWithItsElement) {
  const scoped_error_popups quiet(false);
  const std::filesystem::path dir = make_test_folder("active_element");
  const std::string page_file = (dir / "page.vie").string();
  const std::string views_file = (dir / "views.lst").string();
  struct element_road {
    const char* name;
    std::function<void(TVEXOR_98_main&)> run;
  };
  const element_road element_roads[] = {
      {"delete from the page",
       [](TVEXOR_98_main& m) {
         TView_list& page = *m.views->page(0);
         page.grid_row = page.item_count();
         page.delete_item();
       }},
      {"page Open", [&](TVEXOR_98_main& m) { EXPECT_TRUE(m.views->page(0)->loadfromfile(page_file)); }},
      {"view list Open", [&](TVEXOR_98_main& m) { EXPECT_TRUE(m.views->loadfromfile(views_file)); }},
  };
  for (const element_road& r : element_roads) {
    TVEXOR_98_main m;
    ASSERT_NE(m.views->new_item("View list"), nullptr);
    auto* element = dynamic_cast<generic_view*>(m.views->page(0)->new_item("Parameter view"));
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(m.views->page(0)->savetofile(page_file));
    ASSERT_TRUE(m.views->savetofile(views_file));
    m.set_active_view_object(element);
    ASSERT_EQ(m.active_view_object(), element) << r.name;
    r.run(m);
    EXPECT_EQ(m.active_view_object(), nullptr) << r.name;
    // A live element of the pages stays active.
    auto* other = dynamic_cast<generic_view*>(m.views->page(0)->new_item("Parameter view"));
    ASSERT_NE(other, nullptr);
    m.set_active_view_object(other);
    EXPECT_EQ(m.active_view_object(), other) << r.name;
  }
  std::filesystem::remove_all(dir);
}

// View elements point at distributions, special computations, optical
// functions and final numbers; the list window's Open of any of these lists
// freed the items they show.
TEST(DeletingUsedObjects, OpeningAListFileOverItemsAViewShowsKeepsThem) {
  const scoped_error_popups quiet(false);
  const std::filesystem::path dir = make_test_folder("open_shown_items");
  struct shown_case {
    const char* list;
    const char* element_type;
    std::function<object_list&(TVEXOR_98_main&)> of;
    std::function<vexor_object*(TVEXOR_98_main&)> add_item;
    // Points the element at the list's first item.
    std::function<void(generic_view&, vexor_object&)> bind;
  };
  auto by_position = [](generic_view& e, vexor_object&) {
    if (auto* c = dynamic_cast<special_computation_view*>(&e)) c->list_index = 0;
    if (auto* r = dynamic_cast<result_value_view*>(&e)) r->list_index = 0;
    e.update_pointers();
  };
  const shown_case cases[] = {
      {"distributions", "Field view", [](TVEXOR_98_main& m) -> object_list& { return *m.distributions; },
       [](TVEXOR_98_main& m) { return m.distributions->new_item("Electric field distribution"); },
       [](generic_view& e, vexor_object& item) { e.take_source(&item); }},
      {"special computations", "Special computation view",
       [](TVEXOR_98_main& m) -> object_list& { return *m.the_special_computations; },
       [](TVEXOR_98_main& m) { return m.the_special_computations->new_item("Color box"); }, by_position},
      {"optical functions", "Optical function view",
       [](TVEXOR_98_main& m) -> object_list& { return *m.the_functions; },
       [](TVEXOR_98_main& m) { return m.the_functions->new_item(""); }, by_position},
      {"final numbers", "Final number view", [](TVEXOR_98_main& m) -> object_list& { return *m.final_numbers; },
       [](TVEXOR_98_main& m) { return m.final_numbers->new_item(""); }, by_position},
  };
  for (const shown_case& c : cases) {
    TVEXOR_98_main m;
    object_list& list = c.of(m);
    vexor_object* item = c.add_item(m);
    ASSERT_NE(item, nullptr) << c.list;
    const std::string file = (dir / (std::string(c.list) + ".lst")).string();
    auto& list_root = dynamic_cast<vexor_object&>(list);
    ASSERT_TRUE(list_root.savetofile(file)) << c.list;
    ASSERT_NE(m.views->new_item("View list"), nullptr);
    TView_list& page = *m.views->page(0);
    auto* element = dynamic_cast<generic_view*>(page.new_item(c.element_type));
    ASSERT_NE(element, nullptr) << c.list;
    c.bind(*element, *item);
    ASSERT_FALSE(element->delete_ok(*item)) << c.list << ": the element shows the item";

    message_board().clear();
    EXPECT_FALSE(list_root.loadfromfile(file)) << c.list;
    ASSERT_EQ(list.item_count(), 1) << c.list;
    EXPECT_EQ(list.item_of_row(1), item) << c.list;
    EXPECT_TRUE(recent_message_says("still in use")) << c.list << ": " << message_board().last_line();
    m.update_data();

    // Without the element the file is read anew.
    page.grid_row = 1;
    page.delete_item();
    ASSERT_EQ(page.item_count(), 0) << c.list;
    EXPECT_TRUE(list_root.loadfromfile(file)) << c.list;
    EXPECT_EQ(list.item_count(), 1) << c.list;
  }
  std::filesystem::remove_all(dir);
}

// The fit's worker thread reads and sets the fit parameters while the fit
// runs; the fit parameter list window's Open and deletes freed them under it.
TEST(DeletingUsedObjects, FitParametersStayWhileAFitRuns) {
  const scoped_error_popups quiet(false);
  const std::filesystem::path dir = make_test_folder("fit_runs");
  const std::string file = (dir / "fit parameters.lst").string();
  TVEXOR_98_main m;
  ASSERT_NE(m.masters->create_master_parameter("C1", 2.0f, 2), nullptr);
  fit_parameter* fp = m.the_fit_parameters->new_fit_parameter(fit_source_master, 0, -1, -1, 1);
  ASSERT_NE(fp, nullptr);
  ASSERT_TRUE(m.the_fit_parameters->savetofile(file));

  m.fit_settings().fitting = true;  // as a running fit holds it
  message_board().clear();
  EXPECT_FALSE(m.the_fit_parameters->loadfromfile(file));
  EXPECT_EQ(m.the_fit_parameters->item(0), fp);
  EXPECT_TRUE(recent_message_says("Stop the fit first")) << message_board().last_line();
  m.the_fit_parameters->grid_row = 1;
  m.the_fit_parameters->delete_item();
  m.the_fit_parameters->delete_all();
  ASSERT_EQ(m.the_fit_parameters->no_fit_parameters(), 1);
  EXPECT_EQ(m.the_fit_parameters->item(0), fp);

  m.fit_settings().fitting = false;
  EXPECT_TRUE(m.the_fit_parameters->loadfromfile(file));
  ASSERT_EQ(m.the_fit_parameters->no_fit_parameters(), 1);
  EXPECT_EQ(m.the_fit_parameters->item(0)->master, m.masters->master(0));
  m.the_fit_parameters->delete_all();
  EXPECT_EQ(m.the_fit_parameters->no_fit_parameters(), 0);
  std::filesystem::remove_all(dir);
}

// A parameter view of a layer points at the layer, which belongs to its
// stack. Deleting the layer, clearing its stack, deleting the stack or
// reading a stack file over it freed the layer under the view, which read
// it when it was drawn or stored.
TEST(DeletingUsedObjects, ALayerAParameterViewShowsStays) {
  const scoped_error_popups quiet(false);
  const std::filesystem::path dir = make_test_folder("layer_in_view");
  const std::string stack_file = (dir / "stack.stk").string();
  const std::string stacks_file = (dir / "stacks.lst").string();
  struct layer_road {
    const char* name;
    std::function<void(TVEXOR_98_main&, Tlayer_controller&, int row)> run;
  };
  const layer_road layer_roads[] = {
      {"stack window Delete",
       [](TVEXOR_98_main&, Tlayer_controller& s, int row) {
         s.grid_row = row;
         s.delete_item();
       }},
      {"active stack view delete",
       [](TVEXOR_98_main& m, Tlayer_controller& s, int row) { m.view_layer_stack_delete(&s, row); }},
      {"automation clear", [](TVEXOR_98_main& m, Tlayer_controller&, int) { clear_layer_stack(m, 2); }},
      {"stack Open", [&](TVEXOR_98_main&, Tlayer_controller& s, int) { EXPECT_FALSE(s.loadfromfile(stack_file)); }},
      {"stack list delete", [](TVEXOR_98_main& m, Tlayer_controller&, int) { m.stacks->delete_last_item_no_question(); }},
      {"stack list Delete all", [](TVEXOR_98_main& m, Tlayer_controller&, int) { m.stacks->delete_all_items_not_in_use(); }},
      {"stack list Open", [&](TVEXOR_98_main& m, Tlayer_controller&, int) { EXPECT_FALSE(m.stacks->loadfromfile(stacks_file)); }},
  };
  for (const layer_road& r : layer_roads) {
    TVEXOR_98_main m;
    // A second stack, which no spectrum computes.
    Tlayer_controller* s = m.stacks->new_layer_stack();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(m.stacks->stack(1), s);
    s->grid_row = 2;
    auto* film = dynamic_cast<simple_layer*>(s->new_item("Thin film"));
    ASSERT_NE(film, nullptr) << r.name;
    ASSERT_TRUE(s->savetofile(stack_file));
    ASSERT_TRUE(m.stacks->savetofile(stacks_file));
    int row = 1;
    while (s->item(row - 1) != film) ++row;

    ASSERT_NE(m.views->new_item("View list"), nullptr);
    TView_list& page = *m.views->page(0);
    auto* view = dynamic_cast<parameter_view*>(page.new_item("Parameter view"));
    ASSERT_NE(view, nullptr);
    view->set_layer_parameter(m.stacks->layer_index(film), 1);
    ASSERT_EQ(view->layer, static_cast<fit_object*>(film)) << r.name;
    film->thickness = 2.5e-5f;

    message_board().clear();
    r.run(m, *s, row);
    ASSERT_EQ(m.stacks->item_count(), 2) << r.name;
    ASSERT_EQ(m.stacks->stack(1), s) << r.name;
    ASSERT_EQ(s->item(row - 1), film) << r.name;
    EXPECT_TRUE(recent_message_says("Object used in view") || recent_message_says("still in use") ||
                recent_message_says("views"))
        << r.name << ": " << message_board().last_line();
    // The view reads, draws and stores the layer it shows.
    view->refresh_value();
    EXPECT_EQ(view->column_name(6), film->name_of_fit_parameter(1)) << r.name;
    int decimals = 0;
    float thickness = 0.0f;
    film->get_fit_parameter(1, decimals, thickness);
    EXPECT_EQ(view->value, thickness) << r.name;
    EXPECT_FALSE(page.object_file_bytes().empty()) << r.name;
    m.update_data();

    // Once the view lets go, the layer goes.
    view->set_master_parameter(-1);
    ASSERT_EQ(view->layer, nullptr);
    s->grid_row = row;
    s->delete_item();
    EXPECT_EQ(s->item_count(), 2) << r.name;
  }
  std::filesystem::remove_all(dir);
}

// A tec5 device draws in a window of its own, which a field view shows;
// the device frees that window with itself.
TEST(DeletingUsedObjects, ADeviceWhoseWindowAFieldViewShowsStays) {
  const scoped_error_popups quiet(false);
  for (const road& r : roads) {
    TVEXOR_98_main m;
    auto* device = dynamic_cast<tec5_USB_double*>(m.the_spectrometers->new_item("tec5 USB (double)"));
    ASSERT_NE(device, nullptr);
    vexor_object* window = device->default_field();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(m.views->new_item("View list"), nullptr);
    TView_list& page = *m.views->page(0);
    auto* view = dynamic_cast<field_view*>(page.new_item("Field view"));
    ASSERT_NE(view, nullptr);
    view->list_index = static_cast<std::int32_t>(view_source_list::devices);
    view->object_index = 0;
    view->update_pointers();
    ASSERT_EQ(view->the_field, window) << r.name;

    message_board().clear();
    r.run(*m.the_spectrometers);
    ASSERT_EQ(m.the_spectrometers->device_count(), 1) << r.name;
    EXPECT_EQ(m.the_spectrometers->device(0), device) << r.name;
    EXPECT_TRUE(recent_message_says("Object used in view")) << r.name << ": " << message_board().last_line();
    EXPECT_EQ(view->column_name(6), window->object_name) << r.name;
    EXPECT_FALSE(page.object_file_bytes().empty()) << r.name;

    // Without the view the device goes.
    page.grid_row = 1;
    page.delete_item();
    r.run(*m.the_spectrometers);
    EXPECT_EQ(m.the_spectrometers->device_count(), 0) << r.name;
  }
}

}  // namespace

// A spectrum computes a stack but holds none of its layers: the stack
// window's Delete and the active stack view take a layer out of the stack a
// spectrum computes, which then computes the stack without it. A halfspace
// and the layer of the KM fit stay.
TEST(DeletingUsedObjects, ALayerOfAStackASpectrumComputesGoes) {
  const scoped_error_popups quiet(false);
  struct layer_road {
    const char* name;
    std::function<void(TVEXOR_98_main&, Tlayer_controller&, int row)> run;
    bool asks = false;  // asks the person "Delete the layer in row ...?" before it deletes
  };
  const layer_road layer_roads[] = {
      {"stack window Delete",
       [](TVEXOR_98_main&, Tlayer_controller& s, int row) {
         s.grid_row = row;
         s.delete_item();
       }},
      {"active stack view delete",
       [](TVEXOR_98_main& m, Tlayer_controller& s, int row) { m.view_layer_stack_delete(&s, row); }, true},
  };
  for (const layer_road& r : layer_roads) {
    TVEXOR_98_main m;
    Tlayer_controller* s = m.stacks->stack(0);
    ASSERT_EQ(m.the_spectra->spectrum(0)->layer_stack, s);
    s->grid_row = 2;
    generic_layer* film = s->new_item("Thin film");
    ASSERT_NE(film, nullptr);
    const int layers = s->item_count();
    int row = 1;
    while (s->item(row - 1) != film) ++row;

    m.km_fit_layer = film;
    r.run(m, *s, row);
    ASSERT_EQ(s->item_count(), layers) << r.name;
    EXPECT_TRUE(recent_message_says("KM fit")) << r.name << ": " << message_board().last_line();

    m.km_fit_layer = nullptr;
    if (r.asks) dynamic_cast<headless_interaction&>(user_interaction_service()).queue_answer("yes");
    r.run(m, *s, row);
    EXPECT_EQ(s->item_count(), layers - 1) << r.name << ": " << message_board().last_line();
    for (int i = 0; i < s->item_count(); ++i) EXPECT_NE(s->item(i), film) << r.name;
    m.update_data();

    // The first row is a halfspace.
    r.run(m, *s, 1);
    EXPECT_EQ(s->item_count(), layers - 1) << r.name;
  }
}

// Converting superlattices writes every layer between the halfspaces anew; a
// layer a parameter view shows keeps the stack as it is.
TEST(DeletingUsedObjects, ConvertingSuperlatticesKeepsALayerAViewShows) {
  const scoped_error_popups quiet(false);
  TVEXOR_98_main m;
  Tlayer_controller* s = m.stacks->stack(0);
  s->grid_row = 2;
  auto* film = dynamic_cast<simple_layer*>(s->new_item("Thin film"));
  ASSERT_NE(film, nullptr);
  film->thickness = 1e-5f;
  ASSERT_NE(m.views->new_item("View list"), nullptr);
  auto* view = dynamic_cast<parameter_view*>(m.views->page(0)->new_item("Parameter view"));
  ASSERT_NE(view, nullptr);
  view->set_layer_parameter(m.stacks->layer_index(film), 1);
  ASSERT_EQ(view->layer, static_cast<fit_object*>(film));
  const int layers = s->item_count();

  message_board().clear();
  EXPECT_FALSE(s->convert_superlattices_into_normal_layers());
  ASSERT_EQ(s->item_count(), layers);
  EXPECT_TRUE(std::any_of(s->the_list.begin(), s->the_list.end(), [&](const auto& l) { return l.get() == film; }));
  EXPECT_TRUE(recent_message_says("still in use")) << message_board().last_line();
  view->refresh_value();
  EXPECT_FALSE(m.views->page(0)->object_file_bytes().empty());

  // Once the view lets go, the stack is converted (its film written anew).
  view->set_master_parameter(-1);
  EXPECT_TRUE(s->convert_superlattices_into_normal_layers()) << message_board().last_line();
  EXPECT_EQ(s->item_count(), layers);
  EXPECT_TRUE(std::none_of(s->the_list.begin(), s->the_list.end(), [&](const auto& l) { return l.get() == film; }));
}
