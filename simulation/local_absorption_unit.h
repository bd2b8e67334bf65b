#pragma once
// Depth profiles computed by the stack's own optics engine, so that thick
// incoherent layers keep the stack's intensity model: the local absorption
// ("Local absorption", absorbed power per depth dA/dz in 1/micrometre, also
// the engine of the layer absorption spectra) and the local field ("Local
// field": field modulus or snapshots of the oscillating field).
//
// Both work on the stack's computational list in its own order (entry 0 the
// exit medium for angles up to 90 degrees); depth z (cm) runs from the
// boundary between entries 0 and 1 towards higher entries, the coordinate of
// the electric field distribution.
//
// Stream: the electric field distribution's record; the local field adds,
// above generation 3.7, i32 computed_quantity.

#include <functional>

#include "simulation/electric_field_unit.h"

inline constexpr long double gate_local_field_quantity = 3.7L;  // above

class TLocal_absorption : public TAbsorption_distribution {
 public:
  explicit TLocal_absorption(std::string name = "Dummy name");

  int calc_index_of_layer(float z) override;
  // Incoherent layer (space_list index) holding z, or -1.
  int calc_index_of_space(float z);
  // Coherent part (interface_list index) holding the entry at z, or -1.
  int calc_index_of_interface(float z);
  void recalc() override;

 protected:
  // The value at depth z (cm) of entry e; `keep` when the point keeps its
  // previous content. Subclasses replace the per-point formula.
  virtual float local_value(float z, int e, float nu, bool& keep);
  float nu_ = 0.0f;
};

class TLocal_field : public TLocal_absorption {
 public:
  explicit TLocal_field(std::string name = "Dummy name");

  std::int32_t computed_quantity = 0;  // 0 |E|, 1 time-dependent, 2 transmitted, 3 reflected
  int quantity_selection = 0;          // the drop-down's item
  static const char* const quantity_items[4];

  void set_computed_quantity(int quantity_index);
  void quantity_selectionChange(int item) { set_computed_quantity(item); }

  // The time of day (fraction of a day) of the snapshots; the clock unless set.
  std::function<double()> time_of_day;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;

 protected:
  float local_value(float z, int e, float nu, bool& keep) override;
};
