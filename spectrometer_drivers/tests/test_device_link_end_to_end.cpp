// A simulated spectrometer bound to the measured spectrum of a coated-glass
// configuration: the automation timer acquires (dark, reference and sample
// counts, normalised), the engine fits the film thickness back from the
// acquired data, and the assignment survives saving and loading.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "acquisition/device_list.h"
#include "core/generations.h"
#include "core/random_gauss_seed.h"
#include "engine/automation_timer.h"
#include "engine/engine_automation.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectrometer_drivers/virtual_spectrometer.h"

namespace {

nv_susceptibility_controller* terms_of(vexor_object* material) {
  if (auto* m = dynamic_cast<nv_df_model*>(material)) return m->suscept_list.get();
  if (auto* m = dynamic_cast<Tdf_model*>(material)) return m->suscept_list.get();
  return nullptr;
}

vexor_object* constant_index_material(TVEXOR_98_main& m, const std::string& name, float n) {
  vexor_object* material = m.the_df_list->new_item(type_name_df_model);
  if (!material || !terms_of(material)) return nullptr;
  material->change_name(name);
  if (auto* model = dynamic_cast<nv_df_model*>(material)) model->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
  if (auto* model = dynamic_cast<Tdf_model*>(material)) model->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
  nv_susceptibility_controller* list = terms_of(material);
  list->grid_row = list->term_count();
  auto* term = static_cast<const_refr_index*>(list->new_term("Constant refractive index"));
  term->the_value = n;
  if (auto* model = dynamic_cast<nv_df_model*>(material)) model->update_data();
  if (auto* model = dynamic_cast<Tdf_model*>(material)) model->update_data();
  return material;
}

simple_layer* insert_layer(Tlayer_controller& stack, int row, const std::string& type, vexor_object* material,
                           float thickness_cm, bool coherent) {
  stack.grid_row = row;
  auto* layer = dynamic_cast<simple_layer*>(stack.new_item(type));
  layer->df_ptr = dynamic_cast<dielectric_function_link*>(material);
  layer->thickness = thickness_cm;
  layer->coherent = coherent;
  return layer;
}

// Air | top coat (n = 2.05, d_top) | 4 mm glass (n = 1.52) | air, R at normal
// incidence on 400 .. 900 nm, the fit parameter d_top in nm.
struct coated_glass {
  TVEXOR_98_main m;
  TSpectrum_simulation* r = nullptr;
  get_simulated_spectrum* device = nullptr;

  coated_glass() {
    program_object_version = current_object_generation;
    vexor_object* glass = constant_index_material(m, "float glass", 1.52f);
    vexor_object* top = constant_index_material(m, "top coat", 2.05f);
    Tlayer_controller* stack = m.stacks->stack(0);
    simple_layer* film = insert_layer(*stack, 2, "Thin film", top, 100e-7f, true);
    insert_layer(*stack, 3, "Thick layer", glass, 0.4f, false);
    r = m.the_spectra->spectrum(0);
    r->change_name("R");
    r->layer_stack = stack;
    r->spectrum_type = 0;
    r->set_range(400.0f, 900.0f, 101, spec_unit_type::nanometer);
    r->save_simulated_spectrum_as_measured_spectrum();
    int layer_index = -1;
    for (int i = 0; i < m.stacks->no_layers(); ++i)
      if (m.stacks->get_layer(i) == film) layer_index = i;
    fit_parameter* p = m.the_fit_parameters->new_fit_parameter(fit_source_layer, layer_index, -1, -1, 1);
    p->short_name = "d_top";
    p->range_min = 20.0f;
    p->range_max = 200.0f;
    m.max_fit_iterations = 400;
    m.time_threshold = 30.0f;
    m.tolerance = 1e-7f;

    device = dynamic_cast<get_simulated_spectrum*>(m.the_spectrometers->new_item("Get simulated spectrum"));
    Tvirtual_r_t& w = *device->the_virtual_spectrometer;
    w.dev_min = 400.0f;
    w.dev_max = 900.0f;
    w.dev_nop = 251;
    w.initialize_subobjects();
    r->spectrometer_index = 1;
    r->spectrometer_spectrum_index = 1;
    m.update_spectrometer_pointers();
    m.update_data();
  }
  float d_top() { return m.the_fit_parameters->fit_parameter_value(0); }
  void set_d_top(float v) {
    m.the_fit_parameters->set_fit_parameter_value_by_index(0, v);
    m.update_data();
  }
};

// Largest |measured - simulated| over the spectrum's grid.
float largest_difference(TSpectrum_simulation& s) {
  float d = 0.0f;
  for (std::int32_t i = 0; i < s.no_points; ++i) {
    const float w = s.wavenumber_from_point(i);
    d = std::max(d, std::fabs(s.experiment->interpol(w) - s.interpol(w)));
  }
  return d;
}

}  // namespace

TEST(DeviceLinkEndToEnd, TheAutomationTimerAcquiresAndTheEngineFitsTheAcquiredSpectrum) {
  // One fixed draw of the virtual spectrometer's random factors, so the
  // tolerances below judge the same measurement on every run.
  random_gauss_seed(20261217);
  coated_glass c;
  ASSERT_NE(c.device, nullptr);
  ASSERT_EQ(c.r->my_spectrometer, c.device->spectrum_link());
  EXPECT_EQ(c.m.spectrometer_position(c.r->my_spectrometer), 1);

  // The sample "is" a 100 nm film: the device measures the simulation.
  c.set_d_top(100.0f);
  auto& timer = c.m.the_automation_timer();
  timer.settings.acquire = true;
  timer.settings.interval = 100;
  timer.start();
  timer.tick();
  timer.stop();
  EXPECT_FALSE(c.r->last_import_failed);

  // Dark near the dark level 50, the reference near 50 + 2000 counts, the
  // raw sample in between; the normalised result is the simulated R within
  // the scatter of the four random factors (sigma 5/2000, 0.01, 0.01).
  const Tvirtual_r_t& w = *c.device->the_virtual_spectrometer;
  ASSERT_EQ(w.dark->no_points, 251);
  EXPECT_NEAR(w.dark->y_data[100], 50.0f, 30.0f);
  EXPECT_NEAR(w.ref->y_data[100], 2050.0f, 150.0f);
  EXPECT_LT(w.raw->y_data[100], w.ref->y_data[100]);
  EXPECT_GT(w.raw->y_data[100], w.dark->y_data[100]);
  ASSERT_EQ(c.r->experiment->no_points, 251);
  EXPECT_FLOAT_EQ(c.r->experiment->min, 400.0f);
  EXPECT_FLOAT_EQ(c.r->experiment->max, 900.0f);
  EXPECT_LT(largest_difference(*c.r), 0.02f);

  // From a wrong start the fit finds the film again.
  c.set_d_top(70.0f);
  EXPECT_GT(largest_difference(*c.r), 0.03f);
  c.m.global_fitting = true;
  ASSERT_TRUE(c.m.start());
  c.m.wait_for_fit();
  EXPECT_NEAR(c.d_top(), 100.0f, 3.0f);
}

TEST(DeviceLinkEndToEnd, TheAssignmentSurvivesSaveAndLoadAndStillAcquires) {
  const std::string file = (std::filesystem::current_path() / "bound.vx2").string();
  {
    coated_glass c;
    ASSERT_TRUE(c.m.save_configuration_file(file));
  }
  TVEXOR_98_main loaded;
  ASSERT_TRUE(loaded.load_configuration_file(file));
  ASSERT_EQ(loaded.the_spectrometers->device_count(), 1);
  generic_spectrometer* d = loaded.the_spectrometers->device(0);
  EXPECT_EQ(d->type_spec, "Get simulated spectrum");
  TSpectrum_simulation* r = loaded.the_spectra->spectrum(0);
  EXPECT_EQ(r->spectrometer_index, 1);
  EXPECT_EQ(r->spectrometer_spectrum_index, 1);
  EXPECT_EQ(r->my_spectrometer, d->spectrum_link());
  // The detector settings came back with the device.
  auto* g = dynamic_cast<get_simulated_spectrum*>(d);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->the_virtual_spectrometer->dev_nop, 251);
  loaded.automation_target().acquire_spectra();
  EXPECT_FALSE(r->last_import_failed);
  EXPECT_EQ(r->experiment->no_points, 251);
  EXPECT_LT(largest_difference(*r), 0.02f);
  // Saved again, the assignment is written as it was read.
  ASSERT_TRUE(loaded.save_configuration_file(file));
  TVEXOR_98_main again;
  ASSERT_TRUE(again.load_configuration_file(file));
  EXPECT_EQ(again.the_spectra->spectrum(0)->spectrometer_index, 1);
  EXPECT_EQ(again.the_spectra->spectrum(0)->my_spectrometer, again.the_spectrometers->device(0)->spectrum_link());
  std::filesystem::remove(file);
}

// A spectrum assigned to a device position the list does not have binds
// nothing and acquiring reports it and keeps the measured data.
TEST(DeviceLinkEndToEnd, AnAssignmentBeyondTheListBindsNothing) {
  coated_glass c;
  c.r->spectrometer_index = 5;
  c.m.update_spectrometer_pointers();
  EXPECT_EQ(c.r->my_spectrometer, nullptr);
  EXPECT_EQ(c.r->spectrometer_index, 5);
  const auto before = c.r->experiment->values();
  c.m.automation_target().acquire_spectra();
  EXPECT_EQ(c.r->experiment->values(), before);
}
