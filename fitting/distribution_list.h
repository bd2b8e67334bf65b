#pragma once
// The engine main window's list of depth distributions ("Distribution
// list"): field and absorption profiles inside a layer stack, local
// absorption and field, growth and etching monitors. The list creates them
// from their type names through the registry family distribution_list_family
// (the simulation subsystem registers them), attaches each new one to the
// configuration's layer stacks and recomputes those set to update
// automatically. Stored as the list root stores a list (type name, data).

#include <string>

#include "core/nv_generic_list.h"

class Tlayer_stack_list;

class nv_distribution_list : public nv_generic_list {
 public:
  explicit nv_distribution_list(std::string name = "Distribution list");

  Tlayer_stack_list* layer_stacks = nullptr;  // the configuration's stacks (not owned)

  // A distribution of the type (exact case), attached to the first stack
  // when there is one; none with "Warning: Object of type <name> could not
  // be created!" for an unknown type (a load fails instead).
  vexor_object* new_item(const std::string& type_name) override;
  // update_data of every item whose "Automatic update" is ticked.
  void update_data() override;
  // Refused (load_refused) while a view shows one of the distributions.
  void load_config(object_stream& stream) override;
};
