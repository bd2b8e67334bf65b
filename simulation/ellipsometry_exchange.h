#pragma once
// Exchange of the measured Psi and Delta channels of an ellipsometry
// spectrum with the workbook (three columns x, Psi, Delta from the cell
// cursor), automation clients (variant arrays) and Woollam data lines
// ("E x angle Psi Delta"), and the conversions of measured data in degrees:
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

// The display-type conversion of a Woollam line import (degrees in).
ellipsometry_point woollam_converted(int display_type, const ellipsometry_point& degrees);

inline constexpr int variant_grid_point_limit = 10000;
