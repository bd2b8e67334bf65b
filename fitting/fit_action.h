#pragma once
// The fit: a worker thread that first runs the grid fits of the fit
// parameter list, then minimises the engine's fit deviation by a downhill
// simplex (Nelder-Mead: reflection 1, expansion 2, contraction 0.5, shrink
// 0.5) over every parameter in var mode 0 or 2 to 10, with honey mode,
// restarts and four stop rules (user stop, time threshold, deviation
// threshold, iteration limit).
//
// The worker only sequences the rounds and checks the stop rules. Every
// model access (initialisation, each simplex iteration with its evaluations,
// status and plot updates, switching `fitting`) runs on the model's thread
// through run_on_model_thread, which blocks the worker until it has run; one
// round (one simplex iteration) is one hand-over.
//
// `fit_controller` is the engine main window's start and stop. `fitting`
// (in fit_state) is true from start until the last hand-over of the worker;
// a fit that cannot start leaves it false and says why.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class fit_engine_services;
class Tfit_parameter_list;

inline constexpr int max_simplex_parameters = 499;

inline constexpr const char* fit_preparation_failed_message = "Preparation of fitting routine failed!";

// The picture and the status labels follow an improving fit at most this
// often (seconds of the fit clock); the last improvement is always shown
// before the fit ends.
inline constexpr double fit_status_interval_s = 0.05;

class fit_routine {
 public:
  fit_routine(fit_engine_services& vexor, Tfit_parameter_list& list);

  fit_engine_services& vexor;
  Tfit_parameter_list& list;

  int no_of_trials = 0;
  int max_no_of_trials = 0;
  float ftol = 1e-5f;
  // Vertices p[i] (i from 0 to ndim) with coordinates 0 .. ndim-1; Y[i] the
  // deviation at vertex i.
  std::vector<std::vector<float>> p;
  std::vector<float> Y;
  std::vector<float> pr, prr, pbar, this_vec;
  int ndim = 0;
  int mpts = 0;
  int iter = 0;
  int ilo = 0, ihi = 0, inhi = 0;
  float rtol = 0.0f;
  int no_fit_paras = 0;
  float deviation1 = 0.0f;
  float downhill_simplex_f_value = 0.0f;
  // Coordinate j -> 0-based position of its fit parameter in the list.
  std::vector<int> look_up_table;
  bool downhill_finished = false;
  std::string stop_reason;
  // Why the routine failed to prepare (empty when it did not fail).
  std::string failure;

  std::atomic<bool> terminate_requested{false};

  // The thread body.
  void execute();

  // ----- model thread -----
  void set_start_values();
  bool downhill_simplex_initialize();
  // One simplex step; false when the simplex has converged (nothing evaluated).
  bool downhill_simplex_iteration();
  void downhill_simplex_finalization();
  float downhill_simplex_f(const std::vector<float>& v);
  void compute_downhill_simplex_f();
  void update_vexor_view();
  void show_status();
  void fitting_on();
  void fitting_off();
  void set_stop_reason();

 private:
  void prepare_failed(const std::string& why);
  void stop_after_failure(const std::string& why) noexcept;
  void step();
  // True when the simplex (its vertices, their deviations and the values
  // last sent) is the one kept at the last checkpoint; keeps a new
  // checkpoint after 1, 2, 4, ... iterations.
  bool simplex_repeats();
  // The plot and show_status for an improvement, when the last showing is
  // fit_status_interval_s ago (or `now` is set).
  void show_improvement(double elapsed, bool now);
  bool stalled_ = false;
  // The checkpoint of simplex_repeats.
  std::vector<std::vector<float>> kept_p_;
  std::vector<float> kept_Y_, kept_sent_;
  std::int64_t kept_age_ = 0, kept_span_ = 0;
  bool status_pending_ = false;
  double last_status_time_ = -1.0;
};

// The engine main window's start and stop of a fit.
class fit_controller {
 public:
  fit_controller(fit_engine_services& vexor, Tfit_parameter_list& list);
  ~fit_controller();
  fit_controller(const fit_controller&) = delete;
  fit_controller& operator=(const fit_controller&) = delete;

  // On the model's thread. False, with the reason in *why, when no fit was
  // started (a fit runs already, or the list is empty).
  bool start(std::string* why = nullptr);
  // Asks a running fit to end after its current round.
  void stop();
  // Waits for the worker to end. Never call it on the model's thread while
  // a queuing dispatcher is installed (the worker needs that thread).
  void wait();
  // The routine of the last fit (its stop reason, counts); none before the first.
  const fit_routine* last_routine() const { return routine_.get(); }

 private:
  fit_engine_services& vexor_;
  Tfit_parameter_list& list_;
  std::unique_ptr<fit_routine> routine_;
  std::thread thread_;
};
