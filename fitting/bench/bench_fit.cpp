// Speed of a fit: six parameters (two film thicknesses, a Drude plasma
// frequency and damping, an OJL gap and a background) of R and T spectra of
// 500 points each on a coated glass pane, from a fixed start.
//
// BM_fit_engine_coated_pane_6_parameters runs it as a user does: an engine
// main window holding the materials (dielectric function models on a
// 1024-point grid), the stack, the two spectra with their measured data and
// the fit parameters, fitted by the fit thread (direct dispatcher) to a fixed
// number of simplex iterations; every evaluation is the engine's own
// recalculation (update of the materials, the spectra through their stack,
// the deviation).
//
// Counters:
//   evaluations_per_s        model evaluations per second of wall time, from the
//                            start of the fit to its end (thread start included)
//   model_us_per_eval        time of one evaluation (recalculation + deviation)
//   overhead_percent         the fit's own work between evaluations (simplex,
//                            lookup and clamping, sending the values, the
//                            hand-overs, the status), from the worker's first
//                            evaluation to its last, relative to the time of
//                            the evaluations in that stretch
//   start_and_end_ms_per_fit the rest of the wall time of a fit: the start (its
//                            recalculation and redraw, the thread start) and
//                            the wait for the thread's end
//   evaluations              evaluations (updates) of one fit
//
// What limits it (perf, one pinned core): of one evaluation about a third is
// the stack's batch kernel (one call: the second spectrum of the same stack
// takes the kernel's kept results), two fifths the recalculation of the two
// materials a parameter changed on their 1024-point grids (the OJL term most
// of it), an eighth the reading of the changed materials at the 500 points,
// and the rest (spectrum values, deviation, stack preparation, the engine's
// lists) about a seventh; the fit's own work is about 1 %. The floor is the
// kernel plus the materials' terms, about three quarters of the present
// time: the goal of 25,000 evaluations/s needs the kernel and the terms
// faster, not the work around them.
//
// BM_fit_coated_pane_6_parameters runs the same fit on the fit test model, a
// private recalculation of the same stack point by point (the figure it gives
// is that model's, not the engine's).
//
// BM_fit_overhead_cheap_model runs the same machinery on a model that costs
// almost nothing, so its ns_per_eval is the fit's own cost per evaluation.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "core/message_board.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "fitting/tests/coated_pane_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

// Times every evaluation, and the stretch from the first evaluation of the
// worker to the end of the fit (without the start of the thread and the wait
// for it, which the machine's scheduler decides).
struct timed_engine : fit_test_engine {
  double model_seconds = 0.0;
  std::chrono::steady_clock::time_point first, last;
  bool in_fit = false;
  void update_data() override {
    const auto t0 = std::chrono::steady_clock::now();
    if (!in_fit && state.fitting.load() && std::this_thread::get_id() != main_thread) {
      in_fit = true;
      first = t0;
    }
    fit_test_engine::update_data();
    const auto t1 = std::chrono::steady_clock::now();
    if (in_fit) model_seconds += std::chrono::duration<double>(t1 - t0).count();
  }
  void global_fit_finished() override {
    last = std::chrono::steady_clock::now();
    fit_test_engine::global_fit_finished();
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

// The engine main window with every evaluation timed, and the stretch from
// the fit thread's first evaluation to the end of its last.
class timed_main : public TVEXOR_98_main {
 public:
  double model_seconds = 0.0, worker_model_seconds = 0.0;
  long evaluations = 0;
  std::chrono::steady_clock::time_point first, last;
  bool in_worker = false;
  void update_data() override {
    const auto t0 = std::chrono::steady_clock::now();
    const bool worker = std::this_thread::get_id() != main_thread;
    if (worker && !in_worker) {
      in_worker = true;
      first = t0;
    }
    TVEXOR_98_main::update_data();
    const auto t1 = std::chrono::steady_clock::now();
    model_seconds += std::chrono::duration<double>(t1 - t0).count();
    if (worker) {
      worker_model_seconds += std::chrono::duration<double>(t1 - t0).count();
      last = t1;
    }
    ++evaluations;
  }
  std::thread::id main_thread = std::this_thread::get_id();
};

// Materials, stack and spectra of the coated pane in an engine; the measured
// spectra are the simulated ones of the true parameters.
struct engine_pane {
  timed_main m;
  nv_df_model* ito = nullptr;
  nv_df_model* tio = nullptr;
  simple_layer* ito_film = nullptr;
  simple_layer* tio_film = nullptr;

  static nv_df_model* model(TVEXOR_98_main& m, const std::string& name) {
    auto* material = dynamic_cast<nv_df_model*>(m.the_df_list->new_item(type_name_df_model));
    material->change_name(name);
    material->set_range(0.0f, 40000.0f, 1024, spec_unit_type::wavenumber);
    return material;
  }
  static susceptibility* term(nv_df_model* material, const std::string& type) {
    nv_susceptibility_controller& list = *material->suscept_list;
    list.grid_row = list.term_count();
    susceptibility* t = list.new_term(type);
    list.data_changed = true;
    return t;
  }
  // Position of a material's term of a type.
  static int term_index(nv_df_model* material, const std::string& type) {
    const nv_susceptibility_controller& list = *material->suscept_list;
    for (int i = 0; i < list.term_count(); ++i)
      if (list.term(i)->type_spec == type) return i;
    return -1;
  }
  template <class Term>
  static Term* term_of(nv_df_model* material, const std::string& type) {
    return static_cast<Term*>(material->suscept_list->term(term_index(material, type)));
  }

  engine_pane() {
    ito = model(m, "ITO");
    tio = model(m, "TiOx");
    nv_df_model* glass = model(m, "glass");
    static_cast<dielectric_background*>(term(ito, "Dielectric background"))->real_p = 3.8f;
    auto* drude = static_cast<drude_model*>(term(ito, "Drude model"));
    drude->omega_p = 16000.0f;
    drude->omega_tau = 1200.0f;
    static_cast<dielectric_background*>(term(tio, "Dielectric background"))->real_p = 4.6f;
    auto* gap = static_cast<ojl*>(term(tio, "OJL interband transition"));
    gap->set_fit_parameter(1, 0.5f);
    gap->set_fit_parameter(2, 27000.0f);
    auto* pane = static_cast<dielectric_background*>(term(glass, "Dielectric background"));
    pane->real_p = 2.31f;
    pane->imag_p = 1e-7f;
    Tlayer_controller* stack = m.stacks->stack(0);
    auto layer = [&](int row, const std::string& type, nv_df_model* material, float thickness_cm, bool coherent) {
      stack->grid_row = row;
      auto* l = dynamic_cast<simple_layer*>(stack->new_item(type));
      l->df_ptr = dynamic_cast<dielectric_function_link*>(static_cast<vexor_object*>(material));
      l->thickness = thickness_cm;
      l->coherent = coherent;
      return l;
    };
    ito_film = layer(2, "Thin film", ito, 150e-7f, true);
    tio_film = layer(3, "Thin film", tio, 40e-7f, true);
    layer(4, "Thick layer", glass, 0.4f, false);
    m.the_spectra->new_item("R,T,ATR");
    for (int k = 0; k < 2; ++k) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(k);
      s->change_name(k == 0 ? "R" : "T");
      s->layer_stack = stack;
      s->spectrum_type = static_cast<std::uint8_t>(k);
      s->set_range(4000.0f, 25000.0f, 500, spec_unit_type::wavenumber);
    }
    m.update_data();
    for (int k = 0; k < 2; ++k) m.the_spectra->spectrum(k)->save_simulated_spectrum_as_measured_spectrum();
    // running layer indexes: 0 the top halfspace, 1 and 2 the films
    auto add = [&](std::int32_t kind, int object, int sub, int number, float lo, float hi) {
      fit_parameter* fp = m.the_fit_parameters->new_fit_parameter(kind, object, sub, -1, number);
      fp->range_min = lo;
      fp->range_max = hi;
    };
    const int ito_index = m.the_df_list->object_index("ITO"), tio_index = m.the_df_list->object_index("TiOx");
    add(fit_source_layer, 1, -1, 1, 10.0f, 400.0f);
    add(fit_source_layer, 2, -1, 1, 5.0f, 200.0f);
    const int drude_index = term_index(ito, "Drude model"), gap_index = term_index(tio, "OJL interband transition"),
              background_index = term_index(ito, "Dielectric background");
    add(fit_source_susceptibility, ito_index, drude_index, 1, 5000.0f, 30000.0f);  // omega_p
    add(fit_source_susceptibility, ito_index, drude_index, 2, 100.0f, 5000.0f);    // omega_tau
    add(fit_source_susceptibility, tio_index, gap_index, 2, 20000.0f, 35000.0f);   // OJL gap E0
    add(fit_source_susceptibility, ito_index, background_index, 1, 2.0f, 6.0f);    // background
  }

  void set_start() {
    ito_film->thickness = 130e-7f;
    tio_film->thickness = 48e-7f;
    auto* drude = term_of<drude_model>(ito, "Drude model");
    drude->omega_p = 15000.0f;
    drude->omega_tau = 1500.0f;
    term_of<ojl>(tio, "OJL interband transition")->set_fit_parameter(2, 28000.0f);
    term_of<dielectric_background>(ito, "Dielectric background")->real_p = 3.5f;
    ito->suscept_list->data_changed = true;
    tio->suscept_list->data_changed = true;
    m.the_fit_parameters->get_values_from_sources();
  }
};

// Settings and per-user files of the engine go to a folder of their own.
struct private_folders {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("fit_bench_" + std::to_string(::getpid()));
  private_folders() {
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  }
  ~private_folders() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_fit_engine_coated_pane_6_parameters(benchmark::State& state) {
  private_folders folders;
  show_error_message_popups = false;
  program_wide_settings().thickness_slider_range = 0.0f;
  {
    engine_pane pane;
    TVEXOR_98_main& m = pane.m;
    m.tolerance = 0.0f;
    m.time_threshold = 0.0f;
    m.deviation_threshold = 0.0f;
    m.max_fit_iterations = 400;
    double wall_seconds = 0.0, model_seconds = 0.0, span_seconds = 0.0, span_model_seconds = 0.0;
    long evaluations = 0;
    float final_deviation = 0.0f, start_deviation = 0.0f;
    for (auto _ : state) {
      state.PauseTiming();
      pane.set_start();
      m.update_data();
      start_deviation = m.fit_deviation();
      pane.m.model_seconds = 0.0;
      pane.m.worker_model_seconds = 0.0;
      pane.m.in_worker = false;
      pane.m.evaluations = 0;
      state.ResumeTiming();
      const auto t0 = std::chrono::steady_clock::now();
      m.global_fitting = true;
      if (!m.start()) {
        state.SkipWithError("the fit did not start");
        break;
      }
      m.wait_for_fit();
      wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      model_seconds += pane.m.model_seconds;
      span_seconds += std::chrono::duration<double>(pane.m.last - pane.m.first).count();
      span_model_seconds += pane.m.worker_model_seconds;
      evaluations += pane.m.evaluations;
      final_deviation = m.fit_deviation();
    }
    if (evaluations > 0) {
      const double per_eval = model_seconds / static_cast<double>(evaluations);
      state.counters["evaluations_per_s"] = static_cast<double>(evaluations) / wall_seconds;
      state.counters["model_us_per_eval"] = per_eval * 1e6;
      state.counters["overhead_percent"] = 100.0 * (span_seconds - span_model_seconds) / span_model_seconds;
      state.counters["start_and_end_ms_per_fit"] =
          1e3 * (wall_seconds - span_seconds) / static_cast<double>(state.iterations());
      state.counters["evaluations"] = static_cast<double>(evaluations) / static_cast<double>(state.iterations());
      state.counters["start_deviation"] = start_deviation;
      state.counters["final_deviation"] = final_deviation;
    }
  }
  program_wide_settings().thickness_slider_range = 5.0f;
}
BENCHMARK(BM_fit_engine_coated_pane_6_parameters)->Unit(benchmark::kMillisecond)->Iterations(25);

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
