#pragma once
// The non-visual spectrum ("Single data column field"): the spectrum of
// spectra/spectrum.h on the non-visual root. It shares every
// behaviour of the form-based spectrum (basic_y_field) and differs in its
// stream (no filter indexes after the file names), its start values (filter
// indexes 0, root unit none before the spectrum sets nanometer) and the two
// operations only it has: closest_point_below and total_sum.

#include "spectra/spectrum.h"

class nv_generic_y_field : public basic_y_field<nv_generic_field> {
 public:
  explicit nv_generic_y_field(std::string name = {});

  // Point at or below a position in the field's unit (truncation), limited
  // to 0 .. no_points-1.
  std::int32_t closest_point_below(float x) const {
    return closest_grid_point_below(x, min, max, no_points);
  }
  // Sum of all values from index 0 upward, each partial sum a Single.
  float total_sum() const;
};
