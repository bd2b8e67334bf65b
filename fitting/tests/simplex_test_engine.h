/*
 * Lets the parameter list and the fit controller work on small in-memory sources by answering both
 * of their interfaces from one object. Sources sit in vectors and are looked up by zero-based
 * index or by pointer. A recalculation goes through update_data, which runs the model function and
 * caches its result; fit_deviation then returns that cache. Sources and model have to be in place
 * before a fit starts, while labels, stop reasons and counters are merely recorded for the test to
 * read.
 */
#pragma once
// A small engine main window for the fit tests: its sources are master
// parameters, plain fit objects standing for layers, and model materials with
// their terms; its "model" is a deviation function of those sources.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/fit_object.h"
#include "core/master_parameters.h"
#include "core/model_object.h"
#include "fitting/fit_action.h"
#include "fitting/fit_engine_services.h"
#include "fitting/fit_parameter_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_terms.h"

// A layer: parameter 1 its thickness, parameter 2 a second number.
struct test_layer : fit_object {
  float thickness = 100.0f;
  float other = 1.0f;
  int no_of_fit_parameters() const override { return 2; }
  // Every n other than 1 falls through to the second number, here and in the setter; there is no
  // range check.
  void get_fit_parameter(int n, int& decimals, float& value) const override {
    decimals = 1;
    value = n == 1 ? thickness : other;
  }
  std::string name_of_fit_parameter(int n) const override { return n == 1 ? "Thickness" : "Other"; }
  void set_fit_parameter(int n, float value) override { (n == 1 ? thickness : other) = value; }
};

class fit_test_engine : public fit_engine_services, public fit_source_lists {
 public:
  // The list is declared before the controller, so it is already constructed when the controller
  // receives it.
  fit_test_engine() : list(this), controller(*this, list) {}
  // Members are destroyed only after this body, the model and the sources before the controller,
  // so a fit still running has to end here or it would evaluate destroyed objects.
  ~fit_test_engine() override { controller.wait(); }

  Tfit_parameter_list list;
  fit_controller controller;
  fit_state state;
  std::vector<std::unique_ptr<master_parameter>> masters;
  std::vector<std::unique_ptr<test_layer>> layers;
  std::vector<std::unique_ptr<nv_df_model>> materials;
  // The model's deviation as a function of the sources.
  std::function<float()> model;
  // Counts evaluations; being atomic, it can be read from another thread while a fit is running.
  std::atomic<int> updates{0};
  std::string stop_reason;
  std::string last_label;
  // Minimum duration added to each evaluation to stretch a fit: at 5000, 20 evaluations take at
  // least 100 ms.
  std::chrono::microseconds evaluation_delay{0};
  int sets_finished = 0;

  // The reference survives later additions, because the vector may move its pointers but not the
  // objects they own.
  master_parameter& add_master(const std::string& name, float value) {
    masters.push_back(std::make_unique<master_parameter>());
    masters.back()->name = name;
    masters.back()->the_value = value;
    masters.back()->decimals = 4;
    return *masters.back();
  }
  // Unchecked, unlike master(), so i must be below the number of masters added.
  float m(int i) const { return masters[static_cast<std::size_t>(i)]->the_value; }

  // Adds master i to the fit list in var mode `mode` with the given limits.
  fit_parameter* fit_master(int i, std::int32_t mode = var_mode_downhill, float lo = 0.0f, float hi = 0.0f) {
    fit_parameter* fp = list.new_fit_parameter(fit_source_master, i, -1, -1, 1);
    fp->var_mode = mode;
    fp->range_min = lo;
    fp->range_max = hi;
    return fp;
  }

  // Blocks until the controller is done. The result tells only whether the fit started, not how it
  // ended; stop_reason holds what was reported about that. start_fit, in contrast, returns without
  // waiting.
  bool run_fit(std::string* why = nullptr) {
    const bool started = controller.start(why);
    controller.wait();
    return started;
  }

  // ----- fit_engine_services -----
  fit_source_lists& fit_sources() override { return *this; }
  fit_state& fit_settings() override { return state; }
  float current = 0.0f;
  // Must run after a source changes, otherwise fit_deviation still returns the value for the old
  // sources. Without a model the deviation is 0.
  void update_data() override {
    ++updates;
    if (evaluation_delay.count() > 0) std::this_thread::sleep_for(evaluation_delay);
    current = model ? model() : 0.0f;
  }
  float fit_deviation() override { return current; }
  void show_fit_label(const std::string& text) override { last_label = text; }
  void fit_stop_reason(const std::string& reason) override { stop_reason = reason; }
  void global_fit_finished() override { ++sets_finished; }
  bool start_fit() override { return controller.start(); }
  // Window input handled after each evaluation.
  std::function<void()> on_messages;
  void process_messages() override {
    if (on_messages) on_messages();
  }

  // ----- fit_source_lists -----
  int material_count() override { return static_cast<int>(materials.size()); }
  vexor_object* material(int i) override {
    return i >= 0 && i < material_count() ? materials[static_cast<std::size_t>(i)].get() : nullptr;
  }
  // Compares addresses, not names, so two materials with the same name stay distinct; a pointer
  // not held here gives -1.
  int material_position(const vexor_object* mat) override {
    for (int i = 0; i < material_count(); ++i)
      if (materials[static_cast<std::size_t>(i)].get() == mat) return i;
    return -1;
  }
  std::string material_caption(vexor_object* mat) override { return mat->object_name; }
  std::uint32_t material_colour(vexor_object* mat) override { return mat->color_in_list; }
  bool material_is_model(vexor_object* mat) override { return dynamic_cast<nv_df_model*>(mat) != nullptr; }
  // For a material that is not a dielectric function model the term queries answer 0, null and -1.
  // A null material takes the same path, as dynamic_cast of null yields null.
  int term_count(vexor_object* mat) override {
    auto* model_material = dynamic_cast<nv_df_model*>(mat);
    return model_material ? model_material->suscept_list->term_count() : 0;
  }
  susceptibility* term(vexor_object* mat, int i) override {
    auto* model_material = dynamic_cast<nv_df_model*>(mat);
    return model_material ? model_material->suscept_list->term(i) : nullptr;
  }
  int term_position(vexor_object* mat, const susceptibility* t) override {
    auto* model_material = dynamic_cast<nv_df_model*>(mat);
    return model_material ? model_material->suscept_list->index_of_object(t) : -1;
  }
  // Only raises the flag, recalculating nothing itself; coated_pane_model sets the same flag after
  // writing term fields directly.
  void mark_terms_changed(vexor_object* mat) override {
    if (auto* model_material = dynamic_cast<nv_df_model*>(mat)) model_material->suscept_list->data_changed = true;
  }
  std::uint32_t term_colour(susceptibility* t) override { return t->color_in_list; }
  fit_object* layer(int i) override {
    return i >= 0 && i < static_cast<int>(layers.size()) ? layers[static_cast<std::size_t>(i)].get() : nullptr;
  }
  int layer_position(const fit_object* l) override {
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i].get() == l) return static_cast<int>(i);
    return -1;
  }
  std::uint32_t layer_colour(fit_object*) override { return 0x123456; }
  // Stacks and spectra do not exist here, so their counts, lookups and positions consistently
  // answer 0, null and -1.
  int stack_count() override { return 0; }
  vexor_object* stack(int) override { return nullptr; }
  int stack_position(const vexor_object*) override { return -1; }
  int spectrum_count() override { return 0; }
  vexor_object* spectrum(int) override { return nullptr; }
  int spectrum_position(const vexor_object*) override { return -1; }
  std::string caption(vexor_object* o) override { return o->object_name; }
  std::uint32_t parameter_colour(vexor_object*, int, int) override { return 0; }
  int master_count() override { return static_cast<int>(masters.size()); }
  // An index out of range gives null rather than failing, and master_position is the inverse:
  // master(2) maps back to 2.
  master_parameter* master(int i) override {
    return i >= 0 && i < master_count() ? masters[static_cast<std::size_t>(i)].get() : nullptr;
  }
  int master_position(const master_parameter* mp) override {
    for (int i = 0; i < master_count(); ++i)
      if (masters[static_cast<std::size_t>(i)].get() == mp) return i;
    return -1;
  }
};
