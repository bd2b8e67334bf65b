/*
 * Finds how far one fit parameter can move up and down by trying values and reading back the
 * model's violation. Every trial sends the value, re-fits the other parameters, recalculates the
 * model and returns the violation. One search routine serves both directions: it steps outward
 * until the violation is above 0, then goes back and forth over that crossing with shrinking
 * steps. The list's own parameters are changed during the work, so their modes and values are
 * saved first and put back on each way out after that.
 */
#include "fitting/confidence_intervals.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "fitting/fit_engine_services.h"
#include "fitting/fit_parameter_list.h"

namespace {

std::string number_text(float x) { return general_number_text(static_cast<double>(x)); }

}  // namespace

// Row 1 is the first parameter, hence row - 1. The call blocks until both searches are done;
// poll_ms is the pause between checks for the end of a re-fit.
void Tfit_parameter_list::find_confidence_interval(int row, unsigned poll_ms) {
  fit_parameter* tested = item(row - 1);
  if (!tested) return;
  message_board().clear();
  message_board().set_visible(true);
  message_board_message("Computing fit parameter confidence interval");
  message_board_message("");

  // n is taken once and items are addressed by index, so the list must keep its length and order
  // until restore_all has run.
  const int n = no_fit_parameters();
  std::vector<std::int32_t> saved_modes(static_cast<std::size_t>(n));
  std::vector<float> saved_values(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    saved_modes[static_cast<std::size_t>(i)] = item(i)->var_mode;
    saved_values[static_cast<std::size_t>(i)] = item(i)->best_value;
    item(i)->var_mode = var_mode_downhill;
  }
  // Leaves the modes alone, so the tested parameter stays frozen between the two searches.
  auto restore_values = [&] {
    for (int i = 0; i < n; ++i) {
      item(i)->best_value = saved_values[static_cast<std::size_t>(i)];
      item(i)->send_best_value();
    }
  };
  auto restore_all = [&] {
    for (int i = 0; i < n; ++i) item(i)->var_mode = saved_modes[static_cast<std::size_t>(i)];
    restore_values();
    refresh_window();
  };

  const float v = tested->best_value;
  if (!the_boss) {
    restore_all();
    return;
  }
  // A start value of 0 gives no step to search with.
  if (v == 0.0f || !std::isfinite(v)) {
    message_board_message("Parameter: " + tested->name());
    message_board_message("The parameter value is 0 - no confidence interval can be searched.");
    restore_all();
    return;
  }

  tested->var_mode = var_mode_frozen;
  // The step and the search bounds use |v|, so that negative values search
  // upwards and downwards like positive ones (for v > 0: 2 v and v / 2).
  const float s0 = 0.01f * std::fabs(v);
  // For v = -10 the bounds are 0 and -15, for v = 10 they are 20 and 5.
  const float upper_bound = v + std::fabs(v);
  const float lower_bound = v - 0.5f * std::fabs(v);
  the_boss->set_model_errors();
  message_board_message("Parameter: " + tested->name());

  auto trial = [&](float x) -> float {
    tested->best_value = x;
    tested->send_best_value();
    tested->var_mode = var_mode_frozen;
    refresh_window();
    // With a single parameter nothing is left to re-fit, and if the fit does not start, the
    // violation is that of the values as they stand.
    if (no_fit_parameters() > 1 && the_boss->start_fit()) {
      while (the_boss->fit_settings().fitting.load()) Delay(poll_ms);
    }
    // Recalculate after the fit has ended, so that the violation belongs to the final values.
    the_boss->update_data();
    the_boss->update_plot();
    return the_boss->violation_of_confidence_limits();
  };

  // direction +1: upper limit, -1: lower limit.
  auto search = [&](int direction) {
    const bool up = direction > 0;
    message_board_message(up ? "Finding upper limit ..." : "Finding lower limit ...");
    message_board_message("Maximun number of iterations: " + std::to_string(confidence_interval_max_iterations));
    float x = v;
    float s = s0;
    float violation = 0.0f;
    auto beyond = [&] { return up ? x > upper_bound : x < lower_bound; };
    // With v = 100 the trials go 101, 103, 107, 115, 131, 163, 227 while the violation stays 0.
    // The bound is tested after the trial, so the last value can lie beyond it.
    do {
      x += direction * s;
      violation = trial(x);
      if (violation < 1.0f) s *= 2.0f;
      message_board_replace_last_line(std::string(up ? "Test confidence range going upwards. Value: "
                                                     : "Test confidence range going downwards. Value: ") +
                                      number_text(x));
    } while (!(violation > 0.0f || beyond()));
    // Takes back the last doubling. If the violation was 1 or more there was none, and the way
    // back starts with half the last step.
    s /= 2.0f;
    if (!(violation > 0.0f)) {
      message_board_message(up ? "Model stays within experimental limits even for twice the original value.\n\r"
                                 "Computation stopped - no result!"
                               : "Model stays within experimental limits even for half the fit parameter value.\n\r"
                                 "Computation stopped - no result!");
    } else {
      int counter = 1;
      for (int iteration = 1;; ++iteration) {
        message_board_message("Iteration " + std::to_string(iteration));
        // Back into the range.
        int steps = 0;
        do {
          x -= direction * s;
          // The way back must not pass v, or it would end up on the other side. The step is
          // quartered and x walked outward until it is strictly beyond v again.
          if (up ? x < v : x > v) {
            s /= 4.0f;
            while (up ? x <= v : x >= v) {
              const float next = x + direction * s;
              // A step too small to move x any more: take the next value beyond v.
              if (next == x) {
                x = std::nextafter(v, up ? HUGE_VALF : -HUGE_VALF);
                break;
              }
              x = next;
            }
          }
          violation = trial(x);
          message_board_replace_last_line(std::string(up ? "Enter confidence range going downwards. Value: "
                                                         : "Enter confidence range going upwards. Value: ") +
                                          number_text(x));
        } while (!(violation < 1.0f) && ++steps < confidence_interval_max_steps);
        s /= 2.0f;
        // And out of it again.
        steps = 0;
        do {
          x += direction * s;
          violation = trial(x);
          message_board_replace_last_line(std::string(up ? "Leave confidence range going upwards. Value: "
                                                         : "Leave confidence range going downwards. Value: ") +
                                          number_text(x));
        } while (!(violation > 0.0f) && ++steps < confidence_interval_max_steps);
        s /= 2.0f;
        ++counter;
        // A pass halves the step twice: with s0 = 1 a step of 4 becomes 1, 0.25, 0.0625, 0.0156
        // and 0.0039, which is below 0.01 and ends the search after five passes.
        if (s < s0 / 100.0f || counter >= confidence_interval_max_iterations) break;
      }
      message_board_message(std::string(up ? "Upper limit of confidence interval: "
                                            : "Lower limit of confidence interval found: ") +
                            number_text(tested->best_value));
    }
    // The second search has to start from the saved values, not from those the last re-fit left
    // behind.
    restore_values();
    the_boss->update_data();
    the_boss->update_plot();
  };

  search(+1);
  search(-1);
  restore_all();
}
