/*
 * Minimises a sum of squares by damped Gauss-Newton steps and supplies the grids of the point
 * fits. Each iteration rebuilds the Jacobian at the accepted point, then tries steps with growing
 * damping until one lowers the sum. The damping carries over between iterations, so a run of good
 * steps moves towards plain Gauss-Newton.
 */
#include "fitting/point_fit.h"

#include <algorithm>
#include <cmath>

namespace {

Eigen::MatrixXd jacobian(const residual_function& f, const Eigen::VectorXd& u, Eigen::Index m, double relative_step) {
  Eigen::MatrixXd J(m, u.size());
  for (Eigen::Index j = 0; j < u.size(); ++j) {
    const double h = relative_step * (1.0 + std::abs(u(j)));
    Eigen::VectorXd up = u, down = u;
    up(j) += h;
    down(j) -= h;
    const Eigen::VectorXd rp = f(up), rm = f(down);
    // A residual vector of another length cannot be differenced; the zero column gives this
    // variable no gradient, so it stays put for this iteration.
    if (rp.size() != m || rm.size() != m) {
      J.col(j).setZero();
      continue;
    }
    J.col(j) = (rp - rm) / (2.0 * h);
  }
  return J;
}

}  // namespace

lm_result levenberg_marquardt(const residual_function& residuals, Eigen::VectorXd u0, const lm_settings& s) {
  lm_result result;
  result.u = std::move(u0);
  Eigen::VectorXd r = residuals(result.u);
  double cost = r.squaredNorm();
  double lambda = s.lambda0;
  for (int iteration = 0; iteration < s.max_iterations && std::isfinite(cost); ++iteration) {
    result.iterations = iteration + 1;
    const Eigen::MatrixXd J = jacobian(residuals, result.u, r.size(), s.relative_step);
    const Eigen::VectorXd g = J.transpose() * r;
    if (g.lpNorm<Eigen::Infinity>() < s.grad_tolerance) break;
    const Eigen::MatrixXd A = J.transpose() * J;
    const double floor = 1e-12 * std::max(1.0, A.diagonal().maxCoeff());
    bool taken = false;
    Eigen::VectorXd du;
    double new_cost = cost;
    while (lambda < 1e16) {
      Eigen::MatrixXd M = A;
      for (Eigen::Index j = 0; j < M.rows(); ++j) M(j, j) += lambda * std::max(A(j, j), floor);
      du = M.ldlt().solve(-g);
      if (!du.allFinite()) {
        lambda *= 10.0;
        continue;
      }
      const Eigen::VectorXd u_new = result.u + du;
      const Eigen::VectorXd r_new = residuals(u_new);
      // A changed length counts as an infinite sum, so the step is refused and the damping grows.
      new_cost = r_new.size() == r.size() ? r_new.squaredNorm() : INFINITY;
      if (std::isfinite(new_cost) && new_cost < cost) {
        result.u = u_new;
        r = r_new;
        lambda = std::max(lambda / 10.0, 1e-12);
        taken = true;
        break;
      }
      lambda *= 10.0;
    }
    // No damping below 1e16 lowered the sum, so result.u is still the last accepted point.
    if (!taken) break;
    const bool small_change = cost - new_cost <= s.tolerance * cost;
    const bool small_step = du.norm() <= s.tolerance * (1.0 + result.u.norm());
    cost = new_cost;
    if (small_change || small_step) break;
  }
  result.sum_of_squares = cost;
  return result;
}

double km_grid_value(double min, double max, int a, int n) {
  return n > 1 ? min + (max - min) * a / (n - 1) : min;
}

// For min 0, max 10 and n 3 the values are 2, 4 and 6.
double pointwise_grid_value(double min, double max, int a, int n) { return min + (max - min) * a / (n + 2); }
