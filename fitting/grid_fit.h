#pragma once
// Grid fits: fit parameters in var modes 2 to 5 and 9 are scanned over evenly
// spaced values between their limits before the downhill simplex starts,
// one parameter after the other or all together on their joint grid. The
// operations are members of Tfit_parameter_list (fit_parameter_list.h);
// this header holds the program-wide switch and the joint-grid export layout.
//
// Joint-grid export file (text, fields separated by a tab): a header with
// the names of the grid parameters, each followed by a tab, then
// "Fit deviation"; then one line per evaluated point with each grid
// parameter's value followed by a tab, then the fit deviation. The first
// point is written twice (before the scan and as its first point).

// Grid fits show their progress, and the joint grid may be exported.
extern bool show_grid_fit_progress;
