#pragma once
// The ellipsometry stack average ("Ellipsometry stack average"): both
// channels of an ellipsometry spectrum are weighted sums over the stacks of
// its layer list,
//   A_i = sum_k w_k F(A_k), B_i = sum_k w_k G(B_k)   (F, G the channel
//   formulas, identity without),
// A_k, B_k the display values of stack k from its tan Psi, cos Delta and
// sin Delta: type 1 Psi and Delta in degrees (Delta above 180 when sin
// Delta < 0), type 2 sin 2Psi cos Delta and sin 2Psi sin Delta, every other
// type tan Psi and cos Delta. Weights are not normalised. Deviation as the
// ellipsometry spectrum's. Stored: the ellipsometry record, the layer list
// block, an end byte.

#include <memory>

#include "simulation/ellipsometry_spectrum.h"
#include "simulation/layer_mix.h"

inline constexpr const char* type_name_ellipsometry_stack_average = "Ellipsometry stack average";

extern template class layer_list_spectrum<TEllipsometry>;

class TEllipsometry_layer_average : public layer_list_spectrum<TEllipsometry> {
 public:
  explicit TEllipsometry_layer_average(std::string name = "Dummy name");
  ~TEllipsometry_layer_average() override;

  void recalc() override;

 protected:
  // Types 1 and 2 as they are, every other type tan Psi and cos Delta.
  int shown_display_type() const override { return spectrum_type == 1 || spectrum_type == 2 ? spectrum_type : 0; }
};
