#pragma once
// What the parameter-side lists of the fitting subsystem need from objects
// that live elsewhere (the master-model material, the depth distributions,
// the engine main window). Those objects implement these interfaces; the
// lists only call them.

#include <string>

class fit_object;
class vexor_object;
class Tlayer_stack_list;
class Tlayer_controller;

// The material whose term parameters a slave parameter list drives: its
// susceptibility terms in list order, each with the fit-parameter protocol.
class slave_parameter_host {
 public:
  virtual ~slave_parameter_host() = default;
  virtual int slave_host_term_count() const = 0;
  // Term at a 0-based position; none outside the list.
  virtual fit_object* slave_host_term(int position) = 0;
  // Position of a term in the list, -1 when it is not there.
  virtual int slave_host_term_position(const fit_object* term) const = 0;
  // Name of the term at a 0-based position (empty outside the list).
  virtual std::string slave_host_term_name(int /*position*/) const { return {}; }
};

// A depth distribution as the distribution list handles it. The objects
// themselves (field and absorption profiles, growth monitors) come with the
// simulation subsystem and register their type names in the registry family
// distribution_list_family.
class depth_distribution {
 public:
  virtual ~depth_distribution() = default;
  // The configuration's layer stacks and the stack the profile is computed
  // for; the distribution shows the stack's name in its stack label.
  virtual void set_layer_stacks(Tlayer_stack_list* stacks) = 0;
  virtual void set_layer_stack(Tlayer_controller* stack) = 0;
  // The "Automatic update" menu item is ticked.
  virtual bool automatic_update_checked() const = 0;
};

inline constexpr const char* distribution_list_family = "nv_distribution_list";

