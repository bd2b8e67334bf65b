#pragma once
// All layer stacks of a configuration ("Layer stacks"). Objects find a
// stack by name, by position or by one of its layers; layers of all stacks
// are numbered from 0 in stack order (each stack's layers, halfspaces
// included, in list order) and fluctuating quantities from 1.
//
// Stored as the list root stores every list (root part, column widths,
// int16 count, per stack its 31-byte type name and its record); loading is
// all or nothing and ends with update_after_loading of every stack (links
// of included stacks are resolved only when all stacks exist).

#include <functional>
#include <optional>
#include <string>

#include "core/generic_list.h"

class Tlayer_controller;
class generic_layer;

inline constexpr const char* type_name_layer_stack_list = "Layer stack list";

// What a stack's SQL export uses of the configuration database (table
// `layer_stack`): the engine's database access implements it and hands it
// to the engine's stack list; stacks of other lists have none and are not
// exported. Texts travel as bound values.
class layer_stack_sql_store {
 public:
  virtual ~layer_stack_sql_store() = default;
  // Appends a row (description, tag, binary stack file); its idx, or none
  // with *error when nothing was stored.
  virtual std::optional<long long> store_layer_stack(const std::string& description, const std::string& tag,
                                                     const std::string& data, std::string* error) = 0;
};

class Tlayer_stack_list : public Tgeneric_list {
 public:
  explicit Tlayer_stack_list(std::string name = "Layer stacks");
  ~Tlayer_stack_list() override;

  object_list* the_df_list = nullptr;  // the configuration's material list (not owned)
  // The configuration database of the engine owning the list (not owned;
  // none outside an engine).
  layer_stack_sql_store* sql_store = nullptr;
  // Receives the fit parameters the level commands of every stack of the list
  // generate (running layer index, parameter number, option text); the engine
  // main window installs it. A stack's own receiver, when set, goes first.
  std::function<void(int layer_index, int parameter, const std::string& option)> fit_parameter_sink;

  Tlayer_controller* stack(int index) const;  // 0-based, none outside
  // A new stack with two halfspaces, named "Standard" when it is the first
  // and "Noname" otherwise, appended to the list.
  Tlayer_controller* new_layer_stack();
  vexor_object* new_item(const std::string& /*type_name*/) override { return nullptr; }
  void duplicate_item() override;
  void load_action(int i, object_stream& stream) override;
  void store_action(int i, object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void update_after_loading() override;
  void update_lists() override;

  // ----- lookups -----
  vexor_object* object_from_name(const std::string& name) override;
  std::string name_from_object(const vexor_object* stack) override;
  int layer_index(const generic_layer* layer) const;
  generic_layer* get_layer(int index) const;
  int layer_stack_index(const generic_layer* layer) const;
  std::string layer_name(const generic_layer* layer) const;
  int no_layers() const;
  int layer_count_offset_this_layer_controller(const Tlayer_controller* stack) const;
  int number_of_measured_plates() const;

  // ----- fluctuation over all stacks -----
  int no_fluctuating_quantities() const;
  float fl_hi_value(int n);
  float fl_original_value(int n);
  float fl_lo_value(int n);
  std::string fl_variation_id(int n);
  void fl_backup_values() override;
  void fl_random_values() override;
  void fl_restore_values() override;
  void fl_give_info(std::string& text) override;

  // ----- commands and requests -----
  bool evaluate_string(const std::string& stack_name, const std::string& request, float& value) override;
  bool object_command(const std::string& command, const std::string& argument) override;
  // A new stack loaded from a binary stack file (with clearing) under
  // `name`. The layers keep the order of the file: read inverted, a stack
  // stored into the configuration database would come back upside down.
  Tlayer_controller* append_new_layer_stack_from_file(const std::string& fn, const std::string& name);
  bool save_dns(int stack_number, const std::string& fn);
  // The pane wizard on a grid row of the stack with 1-based number stack_number.
  bool show_pane_wizard(int stack_number, int layer_row);
  // On the first stack: every layer between the halfspaces deleted, a "Thick
  // layer" (pane, foil) or a "Glass coating (measured)" added in row 2 and
  // its wizard started.
  bool start_pane_wizard_externally();
  bool start_foil_wizard_externally();
  bool start_coating_wizard_externally();
  // The material selected in the material database browser becomes the
  // material of layer layer_position (0-based) of stack stack_index (0-based).
  bool assign_selected_database_material_to_layer(int stack_index, int layer_position);
  void divide_all_measured_plate_spectra_by_100();
  // Every stack's database trees are built again (their windows' trees).
  void update_database_path();

 private:
  bool start_wizard_externally(const std::string& layer_type, bool (Tlayer_controller::*start)());
  // Local number within the stack that holds fluctuating quantity n (1-based).
  Tlayer_controller* fluctuation_owner(int n, int& local) const;
};
