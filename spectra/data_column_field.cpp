/*
 * Names the non-visual spectrum through its base and totals its values, 0 when empty.
 */
#include "spectra/data_column_field.h"

#include <utility>

nv_generic_y_field::nv_generic_y_field(std::string name) : basic_y_field<nv_generic_field>(std::move(name)) {}

float nv_generic_y_field::total_sum() const {
  float sum = 0.0f;
  for (float v : y_data) sum += v;
  return sum;
}
