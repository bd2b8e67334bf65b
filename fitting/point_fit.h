#pragma once
// The Levenberg-Marquardt optimiser of the point-by-point fits (Kubelka-Munk
// K and S, pointwise n and k): minimises the sum of squares of a residual
// vector r(u) over unbounded variables u.
//
// Step: J the Jacobian of r (central differences with the step
// h_j = relative_step (1 + |u_j|), wide enough for residuals that carry
// single-precision noise), g = J^T r, A = J^T J; solve
// (A + lambda diag(A)) du = -g (diagonal floored so a flat direction still
// moves); a step that lowers the sum is taken and lambda shrinks tenfold,
// otherwise lambda grows tenfold and the step is tried again. Ends after
// max_iterations, when |g| (max norm) is below grad_tolerance, or when a
// taken step changes the sum by less than tolerance times the sum or moves u
// by less than tolerance (1 + |u|).
//
// Bounded values are mapped with finite_to_inf / inf_to_finite of the core,
// so every value the optimiser tries lies strictly inside its range.

#include <functional>

#include <Eigen/Dense>

struct lm_settings {
  int max_iterations = 100;
  double tolerance = 1e-8;
  double grad_tolerance = 1e-8;
  double lambda0 = 1.0;
  double relative_step = 1e-4;
};

struct lm_result {
  Eigen::VectorXd u;
  double sum_of_squares = 0.0;
  int iterations = 0;
};

using residual_function = std::function<Eigen::VectorXd(const Eigen::VectorXd& u)>;

lm_result levenberg_marquardt(const residual_function& residuals, Eigen::VectorXd u0,
                              const lm_settings& settings = {});

// The grid of a point fit: value a of n in [min, max] for the Kubelka-Munk
// grid (a = 0 .. n - 1 reaching both ends) and for the pointwise grid
// (a = 1 .. n, min + (max - min) a / (n + 2), never reaching max).
double km_grid_value(double min, double max, int a, int n);
double pointwise_grid_value(double min, double max, int a, int n);
