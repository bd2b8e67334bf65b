#pragma once
// The two loops of reading fields on an equidistant grid at a list of
// wavenumbers (interpolate_equidistant_grid): the coordinates several points
// per instruction (built for the widest vector unit the processor has,
// chosen at run time), the values without a branch (the rule's cases taken
// by selects). Both give every point the bits of the point-wise rule
// (locate_on_grid, interpolate_between).

#include <cstddef>
#include <cstdint>

// r[p] := (r[p] - lo)/width steps for p < count, in double, rounded to Single.
void grid_coordinates(float* r, std::size_t count, double lo, double width, double steps);

// For p < count, with the grid coordinate r[p] of n >= 2 points:
//   r <= -1 or NaN       -> y[0]
//   r >= n - 1           -> y[n - 1]
//   otherwise            -> y_i + f (y_{i+1} - y_i), i = r truncated toward
//                           zero, f = r - i (Single), the difference rounded
//                           to Single first
// into out0 from y0 and, when y1 is given, into out1 from y1. out0 may be r
// itself (each point's coordinate is read before its value is written);
// nothing else may overlap.
void read_at_grid_coordinates(const float* y0, const float* y1, std::int32_t n, const float* r, float* out0,
                              float* out1, std::size_t count);
