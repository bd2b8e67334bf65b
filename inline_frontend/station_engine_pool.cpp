// The station's pool of engine instances: creating, restarting and releasing
// them, handing samples to instances that run on a thread of their own and
// watching their fits, and showing their windows.

#include "inline_frontend/station_internal_types.h"

#include <algorithm>
#include <thread>

#include "core/advisory_lock.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/processor_placement.h"
#include "core/timing.h"

using namespace station_support;

// ---- engine instances ----

int Tlumexa_inline_analysis::engine_processor(int i) const {
  const auto at = static_cast<std::size_t>(i);
  return i >= 0 && at < engine_processors_.size() ? engine_processors_[at] : -1;
}

bool Tlumexa_inline_analysis::generate_server(int i) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  try {
    auto engine = factory_(settings_.kalda_ole_server);
    if (!engine) return false;
    engine->wait_until_ready();
    slot = instance_slot{};
    slot.engine = std::move(engine);
    return true;
  } catch (const std::exception& e) {
    message_board_message(e.what());
    return false;
  }
}

bool Tlumexa_inline_analysis::start_ole_servers() {
  instances_.clear();
  instances_.resize(static_cast<std::size_t>(std::max(options_.number_of_instances, 0)));
  engine_processors_.clear();
  for (int i = 0; i < number_of_instances(); ++i) {
    if (generate_server(i)) {
      instances_[static_cast<std::size_t>(i)].generation = 1;
      continue;
    }
    show("Error: Generation of OLE server #" + std::to_string(i) + " failed.\n\rWill try again now ...");
    Delay(options_.retry_wait_ms);
    if (!generate_server(i)) return false;
    instances_[static_cast<std::size_t>(i)].generation = 1;
  }
  // Apart from the processors that serve the devices and from those the
  // engines of another station on this machine are kept on; chosen and
  // taken under the machine's placement lock, so that a station starting
  // at the same time chooses after these engines are placed.
  const advisory_lock placement(worker_placement_lock_folder(), std::chrono::seconds(10));
  engine_processors_ = processors_for_workers_of_this_program(instances_.size());
  for (int i = 0; i < number_of_instances(); ++i)
    if (auto& engine = instances_[static_cast<std::size_t>(i)].engine) engine->keep_on_processor(engine_processor(i));
  return true;
}

void Tlumexa_inline_analysis::restart_instance(int i) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  const int generation = slot.generation;
  const std::uint64_t ticket = slot.ticket + 1;
  slot.engine.reset();  // releasing the old instance ends its process
  slot = instance_slot{};
  slot.generation = generation;
  slot.ticket = ticket;
  // Tried again on every tick while it fails; said once.
  const std::string fault = "create:" + std::to_string(i);
  try {
    slot.engine = factory_(settings_.kalda_ole_server);
  } catch (const std::exception& e) {
    report_fault(fault, "QUOR instance " + std::to_string(i) + " could not be created again: " + e.what());
  }
  if (!slot.engine) return;
  if (slot.engine->runs_detached()) {
    // It starts and loads the configuration on its own thread: the other
    // instances go on meanwhile.
    set_up_detached(i);
    return;
  }
  slot.engine->keep_on_processor(engine_processor(i));
  fault_over(fault);
  ++slot.generation;
  message_board_message("QUOR instance " + std::to_string(i) + " was started again.");
  if (!product_.empty() && !heads_.empty()) {
    load_quor_config(i);
    display_quor_instances(i);
  }
}

void Tlumexa_inline_analysis::release_instance(int i, const std::string& reason, engine_error::kind kind) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  message_board_message("QUOR instance " + std::to_string(i) + ": " + reason);
  // An error of the engine's own is no fault of the sample: it goes back to
  // "new" uncounted and is analysed on the next engine. A sample whose data
  // were refused is blamed, and so is one whose engine died or hung, which
  // the sample itself may have caused.
  // Neither is a configuration that no longer loads (the product's fault):
  // the engine is kept, and it takes samples again when the file loads.
  const bool configuration_missing = !slot.configured;
  const bool engine_fault = kind == engine_error::kind::engine_fault;
  if (slot.busy) {
    return_sample_files(slot.record, !engine_fault && !configuration_missing);
    slot.busy = false;
  }
  slot.prep_finished = true;
  slot.stop_requested = false;
  slot.pending = false;
  ++slot.ticket;
  // An engine that refused the sample's data works: only the sample is blamed.
  if (kind != engine_error::kind::refused && !configuration_missing) ++slot.failures;
  const bool gone = !slot.engine || !slot.engine->alive();
  if (closing_) {
    slot.engine.reset();  // the station is closing: the instance is let go, not started again
    return;
  }
  if (gone || (engine_fault && !configuration_missing) || kind == engine_error::kind::no_answer ||
      slot.failures >= options_.instance_failure_limit)
    restart_instance(i);
}

// ---- engines with a thread of their own ----

void Tlumexa_inline_analysis::job_answer(std::function<void()> answer) {
  if (closed_) return;
  if (busy_) {
    waiting_answers_.push_back(std::move(answer));
    return;
  }
  try {
    while_busy(answer);
  } catch (const std::exception& e) {
    report_fault(std::string("poll:") + e.what(), std::string("Polling failed: ") + e.what());
  }
  changed();
}

void Tlumexa_inline_analysis::run_waiting_answers() {
  while (!waiting_answers_.empty() && !closed_) {
    auto answer = std::move(waiting_answers_.front());
    waiting_answers_.erase(waiting_answers_.begin());
    answer();
  }
}

void Tlumexa_inline_analysis::set_up_detached(int i) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  // What loading and placing need, taken now (as load_quor_config and
  // display_quor_instances take it for one instance).
  const bool load = !product_.empty() && !heads_.empty();
  std::string configuration;
  window_place place;
  std::optional<window_place> display;
  if (load) {
    configuration = choose_configuration(true);
    place = loaded_place(i);
    display = display_file_place(i);
  }
  slot.pending = true;
  const std::uint64_t ticket = slot.ticket;
  auto out = std::make_shared<job_outcome>();
  const std::string number = std::to_string(i);
  const int processor = engine_processor(i);
  slot.engine->run_detached(
      [=](engine_instance& e) {
        try {
          e.wait_until_ready();
        } catch (const std::exception& ex) {
          out->started = false;
          out->error = ex.what();
          return;
        }
        e.keep_on_processor(processor);
        if (!load) return;
        out->configuration_reason = load_configuration_file(e, configuration);
        out->configuration_loaded = out->configuration_reason.empty();
        try {
          if (out->configuration_loaded) place_loaded(e, place);
        } catch (const std::exception& ex) {
          out->notes.push_back("QUOR instance " + number + " could not be placed: " + ex.what());
        }
        try {
          place_displayed(e, display);
        } catch (const std::exception& ex) {
          out->notes.push_back("QUOR instance " + number + " could not be placed: " + ex.what());
        }
      },
      [this, i, ticket, out, load] {
        job_answer([this, i, ticket, out, load] {
          auto& s = instances_[static_cast<std::size_t>(i)];
          if (s.ticket != ticket) return;
          s.pending = false;
          const std::string fault = "create:" + std::to_string(i);
          if (!out->started) {
            report_fault(fault, "QUOR instance " + std::to_string(i) + " could not be created again: " + out->error);
            s.engine.reset();  // tried again on the next tick
            return;
          }
          fault_over(fault);
          ++s.generation;
          message_board_message("QUOR instance " + std::to_string(i) + " was started again.");
          for (const auto& note : out->notes) message_board_message(note);
          if (!load) return;
          s.configured = out->configuration_loaded;
          if (s.configured) s.holds_fit_values = false;
          configuration_result(out->configuration_reason);
          if (s.configured && online_ && !closing_) hand_over_waiting_samples();
        });
      });
}

void Tlumexa_inline_analysis::hand_over_detached(int ci, int h, const measurement_name& m,
                                                 std::vector<std::string> start_values) {
  auto& slot = instances_[static_cast<std::size_t>(ci)];
  sample_record& r = slot.record;
  // Everything the engine is given, taken now.
  const fit_start start = fit_start_for(h, r, start_values);
  const std::string name = sample_name_including_position_info(m.sample, m.x, m.y, m.z);
  // Where the result goes under the sample's own names (the date of
  // measurement is known now): looked at while the engine fits.
  filed_names_look names;
  names.analyzed_path = r.analyzed_path;
  names.results_path = r.results_path;
  names.head_name = r.head_name;
  names.archive_path =
      archive_folder_for(r.product, r.head_name, r.date_of_measurement, std::chrono::system_clock::now());
  names.results_fn = get_results_filename(r.sample, r.x, r.y, r.z);
  names.file_names = r.file_names;
  slot.names_given_since = false;
  // Without start values an engine that has fitted loads the configuration again.
  const bool reload = start_value_pairs(start_values, true).empty() && slot.holds_fit_values;
  if (reload && !is_file(configuration_)) {
    slot.configured = false;
    configuration_result("the file does not exist");
    release_instance(ci, "hand-over of sample " + name + " failed: the engine configuration " + configuration_ +
                             " cannot be loaded: the file does not exist");
    return;
  }
  const std::string configuration = configuration_;
  slot.pending = true;
  const std::uint64_t ticket = slot.ticket;
  auto out = std::make_shared<job_outcome>();
  // The fit that started is watched in the same job, without a turn
  // through the station's thread in between.
  auto seen = std::make_shared<job_outcome>();
  auto began = std::make_shared<std::chrono::steady_clock::time_point>();
  const auto longest_pause = std::chrono::milliseconds(std::max<std::uint32_t>(options_.scan_poll_interval_ms, 1));
  slot.engine->run_detached(
      [=, this](engine_instance& e) {
        try {
          // The station takes an instance as idle only when it says so.
          if (e.fitting() != 0) throw engine_error("the engine is still fitting", engine_error::kind::engine_fault);
          if (reload) {
            out->configuration_reason = load_configuration_file(e, configuration);
            if (!out->configuration_reason.empty()) return;
            out->configuration_loaded = true;
          }
          out->start_deviation = start_sample_fit(e, start);
        } catch (const std::exception& ex) {
          out->failed = true;
          out->error = ex.what();
          out->kind = kind_of(ex);
          return;
        }
        *began = std::chrono::steady_clock::now();
        seen->names = names;
        seen->names.in_use = filed_names_on_disk(names.analyzed_path, names.results_path, names.head_name,
                                                 names.archive_path, names.results_fn, names.file_names);
        seen->names.looked = true;
        if (options_.own_names_looked) options_.own_names_looked(name);
        watch_in_job(e, *seen, *began, longest_pause, false);
        out->watched = true;
      },
      [this, ci, ticket, out, name, seen, began] {
        job_answer([this, ci, ticket, out, name, seen, began] {
          auto& s = instances_[static_cast<std::size_t>(ci)];
          if (s.ticket != ticket || !s.busy || s.prep_finished) return;
          s.pending = false;
          if (!out->configuration_reason.empty()) {
            // The file has changed since and no longer loads: the samples wait for it.
            s.configured = false;
            configuration_result(out->configuration_reason);
            release_instance(ci, "hand-over of sample " + name + " failed: the engine configuration " + configuration_ +
                                     " cannot be loaded: " + out->configuration_reason);
            return;
          }
          if (out->configuration_loaded) {
            s.configured = true;
            s.holds_fit_values = false;
          }
          if (out->failed) {
            release_instance(ci, "hand-over of sample " + name + " failed: " + out->error, out->kind);
            return;
          }
          fit_started(s, out->start_deviation);
          s.fit_began = *began;
          hand_over_failures_.erase(s.record.new_path + name);
          if (out->watched) {
            s.pending = true;  // as for the answer of a watch of its own
            fit_watched(ci, *seen);
          } else {
            watch_fit(ci);
          }
        });
      });
}

void Tlumexa_inline_analysis::watch_in_job(engine_instance& e, job_outcome& out,
                                           std::chrono::steady_clock::time_point began,
                                           std::chrono::milliseconds longest_pause, bool stopped) {
  // Half a second at most: other calls of the station on this engine wait
  // behind the watch, and the time limit is checked in between.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  try {
    while ((out.fitting = e.fitting()) == 1 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(fit_poll_pause(std::chrono::steady_clock::now() - began, longest_pause));
  } catch (const std::exception& ex) {
    out.failed = true;
    out.error = ex.what();
    out.kind = kind_of(ex);
    return;
  }
  if (out.fitting != 0) return;
  // The fit has ended: its result is read here too (read_fit_result asks the engine only).
  try {
    out.result = read_fit_result(e, stopped);
  } catch (const std::exception& ex) {
    out.read_failed = true;
    out.read_error = ex.what();
    out.read_kind = kind_of(ex);
  }
}

void Tlumexa_inline_analysis::watch_fit(int i) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  slot.pending = true;
  const std::uint64_t ticket = slot.ticket;
  auto out = std::make_shared<job_outcome>();
  const auto longest_pause = std::chrono::milliseconds(std::max<std::uint32_t>(options_.scan_poll_interval_ms, 1));
  const bool stopped = slot.stop_requested;
  const auto began = slot.fit_began;
  slot.engine->run_detached(
      [out, longest_pause, stopped, began](engine_instance& e) { watch_in_job(e, *out, began, longest_pause, stopped); },
      [this, i, ticket, out] {
        job_answer([this, i, ticket, out] {
          if (instances_[static_cast<std::size_t>(i)].ticket == ticket) fit_watched(i, *out);
        });
      });
}

void Tlumexa_inline_analysis::fit_watched(int i, const job_outcome& out) {
  auto& slot = instances_[static_cast<std::size_t>(i)];
  slot.pending = false;
  if (!slot.engine || !slot.busy || !slot.prep_finished) return;
  if (out.failed) {
    release_instance(i, "fitting failed: " + out.error, out.kind);
    return;
  }
  if (out.fitting == 0) {
    save_fit_results(i, &out);
    // The instance is free: a sample found ready goes to it now, not at the next tick.
    if (!slot.busy && online_ && !closing_) hand_over_waiting_samples();
    return;
  }
  if (check_time_limit(i) && slot.busy && !slot.pending) watch_fit(i);
}

int Tlumexa_inline_analysis::available_quor_instance() {
  for (int i = 0; i < number_of_instances(); ++i) {
    auto& slot = instances_[static_cast<std::size_t>(i)];
    if (!slot.engine || slot.busy || !slot.prep_finished || !slot.configured || slot.pending) continue;
    // While its lane still files more results than it may be left, the
    // instance waits.
    if (filing_jobs_on(static_cast<std::size_t>(i)) > results_left_to_the_lane) continue;
    // An engine on a thread of its own is asked at the hand-over, where a wait holds no one.
    if (slot.engine->runs_detached()) return i;
    if (instance_fitting(i) == 0) return i;
  }
  return -1;
}

namespace {

void window_call(engine_instance* engine, int i, const char* what, const std::function<void(engine_instance&)>& call) {
  if (!engine) return;
  try {
    call(*engine);
  } catch (const std::exception& e) {
    message_board_message("QUOR instance " + std::to_string(i) + ": " + what + " failed: " + e.what());
  }
}

}  // namespace

void Tlumexa_inline_analysis::while_busy(const std::function<void()>& f) {
  // The answer of a job that comes while f waits for an engine waits for f:
  // it may release the very instance f calls.
  if (busy_) {
    f();
    return;
  }
  busy_ = true;
  try {
    f();
    run_waiting_answers();
  } catch (...) {
    busy_ = false;
    throw;
  }
  busy_ = false;
}

void Tlumexa_inline_analysis::show_instance(int i) {
  if (i < 1 || i > number_of_instances()) return;
  const int w = options_.screen_width / 6, h = options_.screen_height / 6;
  while_busy([&] {
    window_call(instances_[static_cast<std::size_t>(i - 1)].engine.get(), i - 1, "show", [&](engine_instance& e) {
      e.main_window_left(w);
      e.main_window_top(h);
      e.main_window_width(w * 4);
      e.main_window_height(h * 4);
      e.show();
    });
  });
}

void Tlumexa_inline_analysis::hide_instance(int i) {
  if (i < 1 || i > number_of_instances()) return;
  while_busy([&] {
    window_call(instances_[static_cast<std::size_t>(i - 1)].engine.get(), i - 1, "hide",
                [](engine_instance& e) { e.hide(); });
  });
}

void Tlumexa_inline_analysis::show_all_instances() {
  while_busy([&] {
    for (int i = 0; i < number_of_instances(); ++i)
      window_call(instances_[static_cast<std::size_t>(i)].engine.get(), i, "show",
                  [](engine_instance& e) { e.show(); });
  });
}

void Tlumexa_inline_analysis::hide_all_instances() {
  while_busy([&] {
    for (int i = 0; i < number_of_instances(); ++i)
      window_call(instances_[static_cast<std::size_t>(i)].engine.get(), i, "hide",
                  [](engine_instance& e) { e.hide(); });
  });
}

std::optional<std::int32_t> Tlumexa_inline_analysis::instance_fitting(int i) {
  try {
    return instances_[static_cast<std::size_t>(i)].engine->fitting();
  } catch (const std::exception& e) {
    release_instance(i, std::string("fitting failed: ") + e.what(), kind_of(e));
    return std::nullopt;
  }
}
