#pragma once
// Exchange of the measured Psi and Delta channels of an ellipsometry
// spectrum with the workbook (three columns x, Psi, Delta from the cell
// cursor), automation clients (variant arrays) and Woollam data lines
// ("E x angle Psi Delta", held in the display type's quantities like the
// instruments' files), and the conversions of measured data in degrees:
//   A  tan Psi, cos Delta       B  tan Psi, sin Delta
//   C  -cos 2Psi, sin 2Psi cos Delta
//   folding  Delta into 0 .. 360 (360 stays 360)
// The operations are members of TEllipsometry (ellipsometry_spectrum.h); this
// header holds their pure parts.

#include <vector>

#include "simulation/ellipsometry_files.h"

// Finest step of sorted positions: the span, lowered to every smaller
// neighbour difference; the grid then gets trunc(span / step) + 1 points, at
// most 10000. False when the step is not positive.
bool finest_step_grid(const std::vector<ellipsometry_point>& sorted_points, int& grid_points);

inline constexpr int variant_grid_point_limit = 10000;
