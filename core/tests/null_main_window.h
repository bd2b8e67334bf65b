#pragma once
// An engine main window for tests that answers every request with nothing:
// every object may be deleted, no list takes a command, every value is 0.
// Test doubles derive from it and replace what they check.

#include <string>
#include <vector>

#include "core/engine_services.h"
#include "core/form_object.h"

class null_main_window : public Tgeneric_vexor_object, public engine_main_window {
 public:
  null_main_window() : Tgeneric_vexor_object("main") {}
  bool delete_ok(vexor_object&) override { return true; }
  void show_view() override {}
  bool object_command(const std::string&, const std::string&) override { return false; }
  void broadcast(const std::string&) override {}
  bool fill_field(const std::string&, int, float, float, spec_unit_type, std::vector<float>&) override {
    return false;
  }
  float function_evaluation_by_number(float) override { return 0; }
  float fit_parameter_value(int) override { return 0; }
  float int_value(int) override { return 0; }
  object_tree_node* object_tree_root() override { return nullptr; }
  spectra_list_services* spectra_list() override { return nullptr; }
  fit_parameter_list_services* fit_parameter_list() override { return nullptr; }
  engine_main_window* as_engine_main_window() override { return this; }
};
