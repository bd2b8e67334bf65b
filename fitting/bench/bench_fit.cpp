// Speed of a fit: six parameters (two film thicknesses, a Drude plasma
// frequency and damping, an OJL gap and a background) of R and T spectra of
// 500 points each on a coated glass pane, from a fixed start, run to the
// deviation threshold by the fit thread with the direct dispatcher.
//
// Counters:
//   evaluations_per_s     model evaluations per second of the whole fit
//   model_us_per_eval     time of one evaluation (recalculation + deviation)
//   overhead_us_per_eval  everything else per evaluation: the simplex, the
//                         lookup and clamping, the thread hand-over per round
//   overhead_percent      that overhead relative to one evaluation
//   start_and_end_ms_per_fit  starting the thread and waiting for its end (set
//                         by the scheduler; on a busy machine milliseconds)
//   evaluations           evaluations (updates) of one fit
//   iterations            simplex iterations of one fit
//
// BM_fit_overhead_cheap_model runs the same machinery on a model that costs
// almost nothing, so its ns_per_eval is the fit's own cost per evaluation.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "fitting/tests/coated_pane_model.h"

namespace {

// Times every evaluation, and the stretch from the first evaluation of the
// worker to the end of the fit (without the start of the thread and the wait
// for it, which the machine's scheduler decides).
struct timed_engine : test_engine {
  double model_seconds = 0.0;
  std::chrono::steady_clock::time_point first, last;
  bool in_fit = false;
  void update_data() override {
    const auto t0 = std::chrono::steady_clock::now();
    if (!in_fit && state.fitting.load() && std::this_thread::get_id() != main_thread) {
      in_fit = true;
      first = t0;
    }
    test_engine::update_data();
    const auto t1 = std::chrono::steady_clock::now();
    if (in_fit) model_seconds += std::chrono::duration<double>(t1 - t0).count();
  }
  void global_fit_finished() override {
    last = std::chrono::steady_clock::now();
    test_engine::global_fit_finished();
  }
  std::thread::id main_thread = std::this_thread::get_id();
};

void set_start(coated_pane_model& m, timed_engine& e) {
  e.layers[0]->thickness = 130.0f;
  e.layers[1]->thickness = 48.0f;
  m.drude->omega_p = 15000.0f;
  m.drude->omega_tau = 1500.0f;
  m.gap->set_fit_parameter(2, 28000.0f);
  m.ito_background->real_p = 3.5f;
  m.ito->suscept_list->data_changed = true;
  m.tio->suscept_list->data_changed = true;
  e.list.get_values_from_sources();
}

void BM_fit_coated_pane_6_parameters(benchmark::State& state) {
  show_error_message_popups = false;
  program_wide_settings().thickness_slider_range = 0.0f;
  timed_engine e;
  coated_pane_model m(e);
  m.take_measurement(0.0f);
  auto add = [&](std::int32_t kind, int object, int sub, int number, float lo, float hi) {
    fit_parameter* fp = e.list.new_fit_parameter(kind, object, sub, -1, number);
    fp->range_min = lo;
    fp->range_max = hi;
  };
  add(fit_source_layer, 0, -1, 1, 10.0f, 400.0f);
  add(fit_source_layer, 1, -1, 1, 5.0f, 200.0f);
  add(fit_source_susceptibility, 0, 1, 1, 5000.0f, 30000.0f);  // omega_p
  add(fit_source_susceptibility, 0, 1, 2, 100.0f, 5000.0f);    // omega_tau
  add(fit_source_susceptibility, 1, 1, 2, 20000.0f, 35000.0f); // OJL gap E0
  add(fit_source_susceptibility, 0, 0, 1, 2.0f, 6.0f);         // background
  e.state.tolerance = 0.0f;
  e.state.time_threshold = 0.0f;
  e.state.deviation_threshold = 1e-7f;
  e.state.max_fit_iterations = 20000;

  double total_seconds = 0.0, model_seconds = 0.0, wall_seconds = 0.0;
  long evaluations = 0, iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    set_start(m, e);
    e.model_seconds = 0.0;
    e.in_fit = false;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    e.run_fit();
    const auto t1 = std::chrono::steady_clock::now();
    wall_seconds += std::chrono::duration<double>(t1 - t0).count();
    total_seconds += std::chrono::duration<double>(e.last - e.first).count();
    model_seconds += e.model_seconds;
    evaluations += e.controller.last_routine()->no_of_trials;
    iterations += e.controller.last_routine()->iter;
  }
  const double n = static_cast<double>(state.iterations());
  const double per_eval = model_seconds / static_cast<double>(evaluations);
  const double overhead = (total_seconds - model_seconds) / static_cast<double>(evaluations);
  state.counters["evaluations_per_s"] = static_cast<double>(evaluations) / total_seconds;
  state.counters["start_and_end_ms_per_fit"] = 1e3 * (wall_seconds - total_seconds) / n;
  state.counters["model_us_per_eval"] = per_eval * 1e6;
  state.counters["overhead_us_per_eval"] = overhead * 1e6;
  state.counters["overhead_percent"] = 100.0 * overhead / per_eval;
  state.counters["evaluations"] = static_cast<double>(evaluations) / n;
  state.counters["iterations"] = static_cast<double>(iterations) / n;
  state.counters["final_deviation"] = e.current;
  state.SetLabel(e.stop_reason);
  program_wide_settings().thickness_slider_range = 5.0f;
}
BENCHMARK(BM_fit_coated_pane_6_parameters)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same fit machinery on a model that costs next to nothing: six master
// parameters, deviation sum (m_i - t_i)^2 (with one cross term so the
// simplex has to turn). Nearly all of the time is the fit's own work per
// evaluation: the simplex step, clamping and sending the values, the
// hand-over per round and the status of each improvement.
//   ns_per_eval   wall time of the whole fit (first evaluation to end) per evaluation
void BM_fit_overhead_cheap_model(benchmark::State& state) {
  show_error_message_popups = false;
  timed_engine e;
  const float target[6] = {1.5f, 2.5f, 0.75f, 4.0f, 3.0f, 0.2f};
  const char* names[6] = {"M1", "M2", "M3", "M4", "M5", "M6"};
  for (const char* name : names) e.add_master(name, 1.0f);
  e.model = [&] {
    float s = 0.0f;
    for (int i = 0; i < 6; ++i) {
      const float d = e.m(i) - target[i];
      s += d * d;
    }
    return s + 0.5f * (e.m(0) - target[0]) * (e.m(1) - target[1]);
  };
  for (int i = 0; i < 6; ++i) e.fit_master(i, var_mode_downhill, 0.0f, 10.0f);
  e.state.tolerance = 0.0f;
  e.state.time_threshold = 0.0f;
  e.state.deviation_threshold = 1e-9f;
  e.state.max_fit_iterations = 20000;
  e.state.no_fit_restarts = 10;

  double total_seconds = 0.0;
  long evaluations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 6; ++i) e.masters[static_cast<std::size_t>(i)]->the_value = 1.0f;
    e.list.get_values_from_sources();
    e.in_fit = false;
    state.ResumeTiming();
    e.run_fit();
    total_seconds += std::chrono::duration<double>(e.last - e.first).count();
    evaluations += e.controller.last_routine()->no_of_trials;
  }
  state.counters["ns_per_eval"] = 1e9 * total_seconds / static_cast<double>(evaluations);
  state.counters["evaluations"] = static_cast<double>(evaluations) / static_cast<double>(state.iterations());
  state.counters["final_deviation"] = e.current;
  state.SetLabel(e.stop_reason);
}
BENCHMARK(BM_fit_overhead_cheap_model)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
