#pragma once
// The numbers of the layer grid's cells, read and written alike by every
// layer kind (layers.cpp and the *_layer_kinds.cpp files beside it). Internal
// to the layers library.

#include <cstdint>
#include <string>

#include "core/text_routines.h"

namespace layer_cells {

inline std::string fixed(double value, int width, int decimals) {
  return trim(single_to_string(static_cast<float>(value), width, decimals));
}

// A number typed into a cell (a comma taken as a decimal point).
inline bool cell_number(const std::string& text, float& value) {
  double v = 0;
  if (!double_from_string(trim(replace_comma_by_point(text)), v)) return false;
  value = static_cast<float>(v);
  return true;
}

inline bool cell_integer(const std::string& text, std::int32_t& value) { return integer_from_string(trim(text), value); }

// Why `text` cannot be the value `what` of a cell: no number (no whole
// number when `whole`), or below zero when the value cannot be. "" when it can.
inline std::string number_refusal(const std::string& text, const std::string& what, bool non_negative, bool whole = false) {
  float v = 0;
  std::int32_t k = 0;
  const bool number = whole ? cell_integer(text, k) : cell_number(text, v);
  if (whole) v = static_cast<float>(k);
  if (!number)
    return "\"" + trim(text) + "\" is not " + (whole ? "a whole number" : "a number") + ": the " + what +
           " keeps its value.";
  if (non_negative && v < 0.0f)
    return "The " + what + " cannot be negative (" + trim(text) + "): it keeps its value.";
  return {};
}

}  // namespace layer_cells
