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

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "simulation/electric_field.h"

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

  // Sums over this distribution's depth points (min .. max micrometres,
  // no_points, spaced as recalc spaces them) of the values recalc stores
  // there, for every wavenumber (1/cm) of the grid and each polarisation of
  // `pols`: sums[p * pols.size() + k] belongs to wavenumbers[p] and pols[k],
  // the stored floats added in double in depth order. The same values as
  // recalc at spec_points 1 for each point and polarisation, by the same
  // arithmetic, with the stack prepared once and its materials read over the
  // whole grid column by column. The fields min, max, no_points and angle are
  // taken as they stand (recalc first takes them from the edit texts).
  // False, with nothing written, where this does not apply: a subclass with
  // its own values, a stack that cannot be prepared, one whose materials are
  // not read by columns, or sums of the wrong size. The stack is left
  // prepared at the last wavenumber.
  bool depth_sums_grid(std::span<const float> wavenumbers, std::span<const std::uint8_t> pols,
                       std::span<double> sums);

 protected:
  // The value at depth z (cm) of entry e; `keep` when the point keeps its
  // previous content. Subclasses replace the per-point formula.
  virtual float local_value(float z, int e, float nu, bool& keep);
  float nu_ = 0.0f;

  // Where depth z lies: its entry, and the incoherent layer (space) or the
  // coherent part holding it where the entry's formula needs one (-1 else).
  struct depth_site {
    int entry = 0, part = -1, space = -1;
  };
  depth_site site_of(float z, int e);
  // Power-flow factors of one wavenumber and polarisation (see the .cpp).
  struct power_factors;
  // dA/dz at z (cm) in the site's entry from the stack's current waves and
  // intensities; the value of local_value.
  float absorbed_power(float z, const depth_site& site, float nu, power_factors& P, bool& keep);
  // |E|^2 at z per unit incident power flow, summed over the waves that light
  // the site's entry: dA/dz = k Im(eps) times this (see the .cpp).
  double squared_field_per_power(float z, const depth_site& site, float nu, power_factors& P, bool& keep);

 private:
  double depth_profile(float z, const depth_site& site, float nu, power_factors& P, bool& keep,
                       bool absorbed_per_depth);
  // Buffers of depth_sums_grid, kept from call to call.
  std::vector<float> grid_depths_;
  std::vector<depth_site> grid_sites_;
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
