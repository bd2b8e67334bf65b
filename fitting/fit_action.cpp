#include "fitting/fit_action.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>

#include "core/dispatcher.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "fitting/fit_engine_services.h"
#include "fitting/fit_parameter_list.h"

namespace {

std::string seconds_text(double seconds) { return single_to_string(static_cast<float>(seconds), 10, 2) + " s"; }

// Bit for bit: -0 and +0 are different values sent to a model.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace

fit_routine::fit_routine(fit_engine_services& v, Tfit_parameter_list& l) : vexor(v), list(l) {}

// ---------------------------------------------------------------------------
// thread body

void fit_routine::execute() {
  try {
    run_on_model_thread([&] { no_of_trials = list.do_all_grid_fits(); });

    bool prepared = false;
    run_on_model_thread([&] {
      prepared = downhill_simplex_initialize();
      if (!prepared) prepare_failed(failure.empty() ? "no parameter to optimise" : failure);
    });
    if (!prepared) return;

    run_on_model_thread([&] { fitting_on(); });

    int round = 1;
    bool engine_flag = false;
    bool timeout = false;
    bool leave = false;
    // One hand-over per round; the call is built once.
    const std::function<void()> round_call = [&] {
      fit_state& fs = vexor.fit_settings();
      update_vexor_view();
      if (timeout || downhill_finished) {
        if (round < fs.no_fit_restarts + 1) {
          // A restart: a new simplex around the values last sent.
          fs.the_clock.stop();
          deviation1 = fs.smallest_deviation;
          fs.the_clock.start();
          downhill_simplex_initialize();
          ++round;
        } else if (deviation1 == fs.smallest_deviation) {
          engine_flag = true;
        } else {
          deviation1 = fs.smallest_deviation;
          engine_flag = false;
        }
      }
      timeout = fs.time_threshold > 0.001f && fs.the_clock.time_in_secs() > fs.time_threshold;
      leave = terminate_requested.load() || engine_flag || fs.smallest_deviation < fs.deviation_threshold ||
              (max_no_of_trials > 0 && no_of_trials >= max_no_of_trials) || round == fs.no_fit_restarts + 2;
      if (leave) {
        stop_reason.clear();
        if (terminate_requested.load()) stop_reason = "User";
        if (engine_flag) stop_reason = "VEXOR";
        if (timeout) stop_reason = "Timeout";
        if (fs.smallest_deviation < fs.deviation_threshold) stop_reason = "Deviation";
        if (status_pending_) show_improvement(fs.the_clock.time_in_secs(), true);
      }
    };
    // Rounds for up to a millisecond per hand-over: a hand-over to the
    // model's thread costs two thread switches, more than a cheap round,
    // and the model's thread still serves its events (a stop, a question
    // of a client) between two hand-overs.
    const std::function<void()> rounds = [&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
      do round_call();
      while (!leave && std::chrono::steady_clock::now() < until);
    };
    while (!leave) run_on_model_thread(rounds);

    run_on_model_thread([&] { set_stop_reason(); });
    run_on_model_thread([&] { downhill_simplex_finalization(); });
    run_on_model_thread([&] { fitting_off(); });
  } catch (const std::exception& e) {
    stop_after_failure(e.what());
  } catch (...) {
    stop_after_failure("the model failed");
  }
}

// The model threw: the fit ends, and `fitting` must not stay set. Nothing
// may leave the worker thread, which would end the process.
void fit_routine::stop_after_failure(const std::string& why) noexcept {
  try {
    run_on_model_thread([&] {
      failure = why;
      message_board_message("Fit stopped: " + why);
      vexor.fit_settings().the_clock.stop();
      vexor.fit_settings().fitting = false;
    });
  } catch (...) {
    vexor.fit_settings().fitting = false;
  }
}

void fit_routine::prepare_failed(const std::string& why) {
  failure = why;
  show_error_message(fit_preparation_failed_message);
  fit_state& fs = vexor.fit_settings();
  fs.the_clock.stop();
  fs.fitting = false;
}

// ---------------------------------------------------------------------------
// start values and the simplex

void fit_routine::set_start_values() {
  for (int i = 0; i < list.no_fit_parameters(); ++i) {
    fit_parameter* fp = list.item(i);
    switch (fp->var_mode) {
      case var_mode_start_low:
        fp->best_value = fp->range_min;
        break;
      case var_mode_start_center:
        fp->best_value = (fp->range_min + fp->range_max) * 0.5f;
        break;
      case var_mode_start_high:
        fp->best_value = fp->range_max;
        break;
      default:
        continue;
    }
    fp->send_best_value();
  }
}

bool fit_routine::downhill_simplex_initialize() {
  no_fit_paras = list.no_fit_parameters();
  ndim = 0;
  for (int i = 0; i < no_fit_paras; ++i)
    if (var_mode_is_optimised(list.item(i)->var_mode)) ++ndim;

  list.prepare_formulas();
  list.compute_slaves();

  // Master parameters first, then every other optimised parameter.
  look_up_table.clear();
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < no_fit_paras; ++i) {
      const fit_parameter* fp = list.item(i);
      if (!var_mode_is_optimised(fp->var_mode)) continue;
      if ((fp->mode == fit_source_master) == (pass == 0)) look_up_table.push_back(i);
    }
  if (static_cast<int>(look_up_table.size()) != ndim) message_board_message("Warning: Error in lookup table");

  if (ndim > max_simplex_parameters) {
    failure = "Error preparing parameter fit!\n\r\n\rThe number of parameters to be fitted is " +
              std::to_string(ndim) + ".\n\rThis is larger than the allowed maximum of " +
              std::to_string(max_simplex_parameters) + ".";
    show_error_message(failure);
    return false;
  }
  if (ndim == 0) {
    failure = "no parameter to optimise";
    return false;
  }

  const std::size_t n = static_cast<std::size_t>(ndim);
  p.assign(n + 1, std::vector<float>(n, 0.0f));
  Y.assign(n + 1, 0.0f);
  pr.assign(n, 0.0f);
  prr.assign(n, 0.0f);
  pbar.assign(n, 0.0f);
  this_vec.assign(n, 0.0f);
  for (std::size_t i = 0; i <= n; ++i)
    for (std::size_t j = 0; j < n; ++j) p[i][j] = list.item(look_up_table[j])->best_value;

  // Start step: vertex j+1 moves along coordinate j.
  for (std::size_t j = 0; j < n; ++j) {
    fit_parameter* fp = list.item(look_up_table[j]);
    float& c = p[j + 1][j];
    const float best = fp->best_value;
    if (fp->var_mode == var_mode_honey) {
      const float m = honey_mode_use_global_mobility ? honey_mode_global_mobility : fp->honey_mode_mobility;
      const float d = m * best;
      fp->honey_mode_max = best + d;
      fp->honey_mode_min = best - d;
      c = best + 0.1f * d;
    } else if (fp->range_max <= fp->range_min) {
      if (fp->range_min == 0.0f && fp->range_max == 0.0f)
        c = 1.01f * c;
      else
        c = fp->range_max;
    } else {
      const float d = 0.01f * (fp->range_max - fp->range_min);
      c = best + d >= fp->range_max ? best - d : best + d;
    }
  }

  for (std::size_t i = 0; i <= n; ++i) Y[i] = downhill_simplex_f(p[i]);
  mpts = ndim + 1;
  iter = 0;
  stalled_ = false;
  kept_p_.clear();
  kept_Y_.clear();
  kept_sent_.clear();
  kept_age_ = 0;
  kept_span_ = 1;
  max_no_of_trials = vexor.fit_settings().max_fit_iterations;
  failure.clear();
  return true;
}

float fit_routine::downhill_simplex_f(const std::vector<float>& v) {
  this_vec.assign(v.begin(), v.end());
  compute_downhill_simplex_f();
  ++no_of_trials;
  return downhill_simplex_f_value;
}

void fit_routine::compute_downhill_simplex_f() {
  for (int j = 0; j < ndim; ++j) {
    fit_parameter* fp = list.item(look_up_table[static_cast<std::size_t>(j)]);
    if (fp->var_mode == var_mode_formula) continue;
    float x = this_vec[static_cast<std::size_t>(j)];
    if (fp->var_mode == var_mode_honey) {
      if (x < fp->honey_mode_min)
        x = fp->honey_mode_min;
      else if (x > fp->honey_mode_max)
        x = fp->honey_mode_max;
    } else if (fp->range_max < fp->range_min || (fp->range_min == 0.0f && fp->range_max == 0.0f)) {
      if (x < 0.0f) x = fp->best_value;  // refused: the previous value is sent again
    } else {
      if (x < fp->range_min)
        x = fp->range_min;
      else if (x > fp->range_max)
        x = fp->range_max;
    }
    this_vec[static_cast<std::size_t>(j)] = x;
    fp->best_value = x;
    fp->send_best_value();
  }
  vexor.update_data();
  downhill_simplex_f_value = vexor.fit_deviation();
  vexor.process_messages();
}

bool fit_routine::downhill_simplex_iteration() {
  if (mpts < 2) return false;
  ilo = 0;
  if (Y[0] > Y[1]) {
    ihi = 0;
    inhi = 1;
  } else {
    ihi = 1;
    inhi = 0;
  }
  for (int i = 0; i < mpts; ++i) {
    const float yi = Y[static_cast<std::size_t>(i)];
    if (yi < Y[static_cast<std::size_t>(ilo)]) ilo = i;
    if (yi > Y[static_cast<std::size_t>(ihi)]) {
      inhi = ihi;
      ihi = i;
    } else if (yi > Y[static_cast<std::size_t>(inhi)] && i != ihi) {
      inhi = i;
    }
  }
  const float yhi = Y[static_cast<std::size_t>(ihi)], ylo = Y[static_cast<std::size_t>(ilo)];
  const float denominator = std::fabs(yhi) + std::fabs(ylo);
  // Both deviations 0: the spread is undefined and the simplex has converged.
  rtol = denominator > 0.0f ? 2.0f * std::fabs(yhi - ylo) / denominator : 0.0f;
  if (!(rtol >= ftol) || stalled_) return false;
  step();
  ++iter;
  // A simplex that comes back to a state it had before goes round that
  // cycle for ever (the steps are a function of the state): it can make no
  // further progress. In Single precision this happens when the vertices
  // lie a few rounding steps apart and the deviations differ by the
  // rounding of the evaluation, not by the shape of the function, so the
  // spread never falls below the tolerance.
  if (simplex_repeats()) stalled_ = true;
  return true;
}

// Brent's cycle detection: a cycle of any length is found within twice its
// length after the simplex has entered it. The deviations are compared
// first, so the cost is one pass over them in all but the repeating steps.
bool fit_routine::simplex_repeats() {
  if (!kept_Y_.empty() && same_bits(Y, kept_Y_) && same_bits(this_vec, kept_sent_) &&
      std::equal(p.begin(), p.end(), kept_p_.begin(), kept_p_.end(), same_bits))
    return true;
  if (++kept_age_ == kept_span_) {
    kept_p_ = p;
    kept_Y_ = Y;
    kept_sent_ = this_vec;
    kept_age_ = 0;
    kept_span_ *= 2;
  }
  return false;
}

void fit_routine::step() {
  const std::size_t n = static_cast<std::size_t>(ndim);
  const std::size_t hi = static_cast<std::size_t>(ihi), lo = static_cast<std::size_t>(ilo);
  for (std::size_t j = 0; j < n; ++j) {
    float sum = 0.0f;
    for (std::size_t i = 0; i <= n; ++i)
      if (i != hi) sum += p[i][j];
    pbar[j] = sum / static_cast<float>(ndim);
  }
  for (std::size_t j = 0; j < n; ++j) pr[j] = 2.0f * pbar[j] - p[hi][j];
  const float ypr = downhill_simplex_f(pr);
  if (ypr < Y[lo]) {
    list.save_test_as_best();
    for (std::size_t j = 0; j < n; ++j) prr[j] = 2.0f * pr[j] - pbar[j];
    const float yprr = downhill_simplex_f(prr);
    if (yprr < ypr) {
      p[hi].swap(prr);
      Y[hi] = yprr;
      list.save_test_as_best();
    } else {
      p[hi].swap(pr);
      Y[hi] = ypr;
    }
  } else if (ypr < Y[static_cast<std::size_t>(inhi)]) {
    p[hi].swap(pr);
    Y[hi] = ypr;
  } else {
    if (ypr < Y[hi]) {
      p[hi].swap(pr);
      Y[hi] = ypr;
    }
    for (std::size_t j = 0; j < n; ++j) prr[j] = 0.5f * p[hi][j] + 0.5f * pbar[j];
    const float yprr = downhill_simplex_f(prr);
    if (yprr < Y[hi]) {
      p[hi].swap(prr);
      Y[hi] = yprr;
    } else {
      bool moved = false;
      for (std::size_t i = 0; i <= n; ++i) {
        if (i == lo) continue;
        for (std::size_t j = 0; j < n; ++j) {
          const float shrunk = 0.5f * (p[i][j] + p[lo][j]);
          if (shrunk != p[i][j]) moved = true;
          p[i][j] = shrunk;
        }
        Y[i] = downhill_simplex_f(p[i]);
      }
      // Vertices one rounding step apart cannot shrink any further: the
      // simplex has converged as far as Single precision allows.
      if (!moved) stalled_ = true;
    }
  }
}

void fit_routine::downhill_simplex_finalization() {
  // The best vertex of the current simplex (after a restart the indices of
  // the last iteration may belong to the old one).
  if (mpts > 0) {
    ilo = 0;
    for (int i = 1; i < mpts; ++i)
      if (Y[static_cast<std::size_t>(i)] < Y[static_cast<std::size_t>(ilo)]) ilo = i;
    downhill_simplex_f(p[static_cast<std::size_t>(ilo)]);
  }
  vexor.update_data();
  vexor.update_plot();
}

// ---------------------------------------------------------------------------
// rounds, labels and the end

void fit_routine::update_vexor_view() {
  fit_state& fs = vexor.fit_settings();
  const double elapsed = fs.the_clock.time_in_secs();
  fs.average_time = no_of_trials > 0 ? static_cast<float>(elapsed / static_cast<double>(no_of_trials)) : 0.0f;
  downhill_finished = !downhill_simplex_iteration();
  const float f = vexor.fit_deviation();
  if (f < fs.smallest_deviation) {
    fs.smallest_deviation = f;
    if (!fs.skip_window_update_during_fit) {
      status_pending_ = true;
      show_improvement(elapsed, false);
    }
  }
}

// Formatting the labels and redrawing for every improving iteration would
// cost more than a cheap model evaluation; nobody can read them that fast.
void fit_routine::show_improvement(double elapsed, bool now) {
  // The clock starts anew at a restart: a time before the last showing
  // counts as due.
  const bool due = last_status_time_ < 0.0 || elapsed < last_status_time_ ||
                   elapsed - last_status_time_ >= fit_status_interval_s;
  if (!now && !due) return;
  last_status_time_ = elapsed;
  status_pending_ = false;
  vexor.update_plot();
  show_status();
}

void fit_routine::show_status() {
  fit_state& fs = vexor.fit_settings();
  vexor.show_deviation_string(single_to_string(vexor.fit_deviation(), 10, 7));
  vexor.show_fit_label("Updates: " + integer_to_string(no_of_trials, 5) + " " + seconds_text(fs.the_clock.time_in_secs()) +
                       "  Time/update: " + single_to_string(fs.average_time * 1000.0f, 10, 1) + " ms" +
                       "   Tol.: " + single_to_string(rtol, 10, 5));
  list.update_list();
}

void fit_routine::fitting_on() { vexor.show_fit_label("Fitting ..."); }

void fit_routine::set_stop_reason() { vexor.fit_stop_reason(stop_reason); }

void fit_routine::fitting_off() {
  fit_state& fs = vexor.fit_settings();
  vexor.show_fit_label("Fit done! Updates: " + integer_to_string(no_of_trials, 5) + " " +
                       seconds_text(fs.the_clock.time_in_secs()) + "  Time/update: " +
                       single_to_string(fs.average_time * 1000.0f, 10, 1) + " ms");
  fs.the_clock.stop();
  fs.fit_iterations = no_of_trials;
  if (vexor.fit_parameter_sets_empty()) vexor.global_fit_finished();
  // Last: after this the worker touches nothing any more.
  fs.fitting = false;
}

// ---------------------------------------------------------------------------
// controller

fit_controller::fit_controller(fit_engine_services& vexor, Tfit_parameter_list& list) : vexor_(vexor), list_(list) {}

fit_controller::~fit_controller() {
  if (routine_) routine_->terminate_requested = true;
  if (thread_.joinable()) thread_.join();
}

bool fit_controller::start(std::string* why) {
  fit_state& fs = vexor_.fit_settings();
  auto refuse = [&](const std::string& reason) {
    message_board_message("Fit not started: " + reason);
    if (why) *why = reason;
    return false;
  };
  if (fs.fitting) return refuse("a fit is running already.");
  if (list_.no_fit_parameters() == 0) return refuse("the fit parameter list is empty.");
  // The previous worker has made its last hand-over (it cleared `fitting`).
  if (thread_.joinable()) thread_.join();

  fs.fitting = true;
  try {
    list_.prefit();
    routine_ = std::make_unique<fit_routine>(vexor_, list_);
    routine_->ftol = fs.tolerance;
    routine_->no_of_trials = 0;
    routine_->set_start_values();
    vexor_.update_data();
    vexor_.update_plot();
    fs.smallest_deviation = vexor_.fit_deviation();
  } catch (const std::exception& e) {
    fs.fitting = false;
    return refuse(e.what());
  }
  fs.fitting = true;
  fs.the_clock.start();
  fit_routine* r = routine_.get();
  thread_ = std::thread([r] { r->execute(); });
  return true;
}

void fit_controller::stop() {
  fit_state& fs = vexor_.fit_settings();
  if (!fs.fitting) return;
  fs.the_clock.stop();
  vexor_.show_fit_label("Fit stopped!");
  if (routine_) routine_->terminate_requested = true;
}

void fit_controller::wait() {
  if (thread_.joinable()) thread_.join();
}
