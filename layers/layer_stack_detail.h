#pragma once
// Helpers shared by the files of the layer stack (layer_stack*.cpp), the guard
// that finds a stack including itself and the cast to a simple layer.
// Internal to the layers library.

#include <algorithm>
#include <vector>

#include "layers/layer_stack.h"

namespace layer_stack_detail {

// Stacks whose preparation (or per-wavenumber update, or sheet resistance)
// is running: an included stack met again is a stack that includes itself.
struct busy_guard {
  std::vector<const Tlayer_controller*>& set;
  const Tlayer_controller* me;
  bool entered;
  busy_guard(std::vector<const Tlayer_controller*>& s, const Tlayer_controller* m) : set(s), me(m) {
    entered = std::find(set.begin(), set.end(), me) == set.end();
    if (entered) set.push_back(me);
  }
  ~busy_guard() {
    if (entered) set.erase(std::find(set.begin(), set.end(), me));
  }
};

inline simple_layer* as_simple(generic_layer* l) { return dynamic_cast<simple_layer*>(l); }

}  // namespace layer_stack_detail
