#pragma once
// Pre-fit parameter sets: stored snapshots of all fit parameter values, tried
// before a fit so that the simplex starts from the best of them. The sets
// belong to the fit parameter list (Tfit_parameter_list::prefit and its
// companions, fit_parameter_list.h) and are stored after its items:
//   above generation 3.88: use flag (1 byte), n int32, m int32, sets 1..n of m
//   Singles each, then the m parameter names as stream strings;
//   above generation 4.85: the include-current-values flag (1 byte).
// A set holds each parameter's value as the grid shows it (factor x best
// value) and is put back on the same scale.

#include "fitting/fit_parameter_list.h"
