// The station with real engine processes on the demo product:
//   BM_station_throughput/N   samples per minute with N engine instances
//                             (batches of 4 samples of one coating per
//                             instance dropped at once, so that every
//                             instance has work), the ratio to one engine (a
//                             station with one engine works off a batch of 4
//                             just before each one), and the station's own
//                             time per sample: the ticks that hand a sample
//                             over or collect its result (automation calls,
//                             file moves, result files), everything but the
//                             fit itself;
//   BM_closed_file_to_result  time from a sample's closed files appearing in
//                             "new" to its result file, with the station
//                             ticking every 5 ms (the real polling timer adds
//                             up to its 1000 ms);
//   BM_closed_file_to_result_shipped_settings  the same at the shipped
//                             settings: a tick every 1000 ms (the polling
//                             timer) and demo spectra of 60 points;
//   BM_samples_per_second_per_engine/N  a queue of samples worked off by N
//                             engine instances at the shipped polling
//                             interval of 1000 ms: samples per second and
//                             engine (a hand-over per timer tick caps it at 1);
//   BM_hand_over_burst/N      three bursts of 200 samples of one coating,
//                             each dropped once the last is filed and worked
//                             off by N engine instances, the station driven
//                             as the window drives it (a polling tick every
//                             1000 ms, the engines' answers in between) with
//                             the program's closed-file setting: samples per
//                             second from the first hand-over to the last
//                             result, the ratio to one engine (a station with
//                             one engine works off the same burst just before
//                             each one), the wait for the files to count as
//                             closed before it, and the longest tick in the
//                             measured part;
//   BM_hand_over_backlog/W    the same with 4 engines while W samples wait in
//                             "new": samples per second over the 40 after
//                             the first result.
// All times are wall time: the fits run in the engine processes. The demo
// spectra have 40 points each unless said otherwise; the measurements are
// made outside the timed part.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/gui/qt_event_pump.h"
#include "core/message_board.h"
#include "core/timing.h"
#include "inline_frontend/automation_engine_instance.h"
#include "inline_frontend/folder_watch.h"
#include "inline_frontend/station.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

bool run(const QStringList& arguments) {
  QProcess p;
  p.start(DEMO_PRODUCT_PATH, arguments);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The stations' folders, removed when the program ends, not when each
// benchmark ends: on a file system that passes over recently removed files
// when it makes one (ext4 without a journal), the thousands of files of one
// benchmark's station would slow the filing of every benchmark after it.
std::vector<fs::path>& folders_to_remove() {
  static std::vector<fs::path> folders;
  return folders;
}

class demo_station {
 public:
  // closed_file_ms < 0: the program's closed-file setting.
  explicit demo_station(int instances, int points = 40, int tick_ms = 5, int closed_file_ms = 20) : tick_ms_(tick_ms) {
    root_ = fs::temp_directory_path() / ("bench_station_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(folders_to_remove().size()) + "_" + std::to_string(instances));
    fs::remove_all(root_);
    folders_to_remove().push_back(root_);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ok_ = run({QString::fromStdString(root_.string()), "--engine", OPTICS_ENGINE_PATH, "--points",
               QString::number(points), "--time-limit", "8"});
    if (!ok_) return;
    station_options o;
    o.executable_path = (root_ / "lumexa_inline").string();
    o.number_of_instances = instances;
    if (closed_file_ms >= 0) o.closed_file_interval_ms = closed_file_ms;
    station_ = std::make_unique<Tlumexa_inline_analysis>(o, automation_engine_factory());
    ok_ = station_->start();
    station_->tick();
  }
  ~demo_station() {
    if (station_) station_->close();
    station_.reset();
  }
  bool ok() const { return ok_; }

  fs::path head(const char* sub) const { return root_ / "database/products/demo_glass/measurements/H1" / sub; }
  // Samples filed: both spectra of a demo sample (R and T) reach "analyzed"
  // in the filing's last step, after its result went to every place. The
  // spectra there are counted from what the kernel tells of the folder's
  // changes, so that a count costs the same at the 600th sample as at the
  // first and takes no time from the station's thread, on which it runs.
  std::size_t results() {
    if (!analyzed_watch_) analyzed_watch_ = std::make_unique<folder_watch>(head("analyzed").string() + "/");
    std::set<std::string> changed;
    if (analyzed_watch_->changes(changed)) {
      filed_spectra_.clear();
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(head("analyzed"), ec)) changed.insert(e.path().filename().string());
    }
    for (const std::string& name : changed) {
      std::error_code ec;
      if (!name.ends_with(".std")) continue;
      if (fs::is_regular_file(head("analyzed") / name, ec))
        filed_spectra_.insert(name);
      else
        filed_spectra_.erase(name);
    }
    return filed_spectra_.size() / 2;
  }

  // Measures n samples into a staging folder and moves them into "new" at
  // once; with film >= 0 all of them have the film values of that sample.
  bool drop(int n, int film = -1) {
    const fs::path staging = root_ / "staging";
    QStringList arguments{"--measure", QString::fromStdString(root_.string()), "--samples", QString::number(n),
                          "--out", QString::fromStdString(staging.string())};
    if (film >= 0) arguments << "--film" << QString::number(film);
    if (!run(arguments))
      return false;
    for (const auto& e : fs::directory_iterator(staging)) fs::rename(e.path(), head("new") / e.path().filename());
    return true;
  }

  // Ticks every tick_ms until `wanted` results exist; the time of the ticks
  // that changed something is added to busy_seconds.
  // As the window drives the station: a polling tick polling_ms after the
  // end of the last one (sooner for a second look at new files), the
  // engines' answers in between, until `wanted` results exist.
  bool drive_until(std::size_t wanted, int polling_ms, double limit_seconds) {
    const auto end = clock_type::now() + std::chrono::duration<double>(limit_seconds);
    auto next_tick = clock_type::now();
    bool early = false;
    while (results() < wanted) {
      const auto now = clock_type::now();
      if (now > end) return false;
      if (now >= next_tick) {
        const auto t0 = clock_type::now();
        station_->tick();
        const double spent = std::chrono::duration<double>(clock_type::now() - t0).count();
        longest_tick_seconds_ = std::max(longest_tick_seconds_, spent);
        if (!first_hand_over_) {
          for (int i = 0; i < station_->number_of_instances(); ++i)
            if (station_->instance_busy(i)) first_hand_over_ = clock_type::now();
        }
        // An early tick for a second look at files seen for the first
        // time, once between two regular ones.
        const int second_look = early ? -1 : station_->second_look_ms();
        early = second_look >= 0 && second_look < polling_ms;
        next_tick = clock_type::now() + std::chrono::milliseconds(early ? second_look : polling_ms);
        continue;
      }
      // A look every millisecond: the last result is seen within one of
      // its arrival, not up to 5 ms later (2 % of a burst of four engines).
      Delay(1);
    }
    return true;
  }

  // The longest tick drive_until made so far, in seconds.
  double longest_tick_seconds() const { return longest_tick_seconds_; }
  void reset_longest_tick() { longest_tick_seconds_ = 0.0; }
  // When drive_until first saw an instance take a sample (the first
  // hand-over is made by a tick: the files must have been seen closed).
  std::optional<clock_type::time_point> first_hand_over() const { return first_hand_over_; }
  void reset_first_hand_over() { first_hand_over_.reset(); }

  bool run_until(std::size_t wanted, double& busy_seconds, double limit_seconds = 120.0) {
    const auto end = clock_type::now() + std::chrono::duration<double>(limit_seconds);
    while (results() < wanted) {
      if (clock_type::now() > end) return false;
      const std::size_t before_results = results();
      std::vector<bool> before_busy;
      for (int i = 0; i < station_->number_of_instances(); ++i) before_busy.push_back(station_->instance_busy(i));
      const auto t0 = clock_type::now();
      station_->tick();
      const double spent = std::chrono::duration<double>(clock_type::now() - t0).count();
      bool changed = results() != before_results;
      for (int i = 0; i < station_->number_of_instances(); ++i)
        changed = changed || before_busy[static_cast<std::size_t>(i)] != station_->instance_busy(i);
      if (changed) busy_seconds += spent;
      Delay(tick_ms_);
    }
    return true;
  }

 private:
  int tick_ms_ = 5;
  double longest_tick_seconds_ = 0.0;
  std::optional<clock_type::time_point> first_hand_over_;
  fs::path root_;
  std::unique_ptr<folder_watch> analyzed_watch_;
  std::set<std::string> filed_spectra_;
  bool ok_ = false;
  std::unique_ptr<Tlumexa_inline_analysis> station_;
};

// One batch through s: `batch` samples of one coating dropped at once and
// ticked until the last is filed. The seconds from the drop to the last
// result (the wait for the files to count as closed included); a negative
// time when it failed.
double one_batch(demo_station& s, std::size_t batch, std::size_t& filed, double& busy_seconds) {
  if (!s.drop(static_cast<int>(batch), 0)) return -1.0;
  const auto t0 = clock_type::now();
  if (!s.run_until(filed + batch, busy_seconds)) return -1.0;
  filed += batch;
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

void BM_station_throughput(benchmark::State& state) {
  const int engines = static_cast<int>(state.range(0));
  demo_station s(engines);
  if (!s.ok()) {
    state.SkipWithError("the demo station could not be started");
    return;
  }
  // As for the bursts: the ratio to one engine is taken from a station with
  // one engine that works off a batch of the same coating just before each
  // one (outside the timed part), so that both see the machine as it is at
  // that moment and fit the same work.
  std::unique_ptr<demo_station> one;
  if (engines > 1) {
    one = std::make_unique<demo_station>(1);
    if (!one->ok()) {
      state.SkipWithError("the demo station with one engine could not be started");
      return;
    }
  }
  const std::size_t batch = 4 * static_cast<std::size_t>(engines);
  double total_seconds = 0.0, busy_seconds = 0.0, one_engine_seconds = 0.0, one_engine_busy = 0.0;
  std::size_t samples = 0, filed_by_one = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double beside = one ? one_batch(*one, 4, filed_by_one, one_engine_busy) : 0.0;
    state.ResumeTiming();
    std::size_t filed = samples;
    const double seconds = beside < 0.0 ? -1.0 : one_batch(s, batch, filed, busy_seconds);
    if (seconds < 0.0) {
      state.SkipWithError("the samples were not measured or not analysed in time");
      return;
    }
    state.SetIterationTime(seconds);
    total_seconds += seconds;
    one_engine_seconds += beside;
    samples = filed;
  }
  state.counters["samples_per_minute"] = static_cast<double>(samples) / total_seconds * 60.0;
  // Samples per second over those of the one engine: N batches of 4 in the
  // time of one such batch each.
  if (one && total_seconds > 0.0)
    state.counters["ratio_to_one_engine"] = static_cast<double>(engines) * one_engine_seconds / total_seconds;
  state.counters["station_ms_per_sample"] = busy_seconds / static_cast<double>(samples) * 1000.0;
}
BENCHMARK(BM_station_throughput)->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void closed_file_to_result(benchmark::State& state, int points, int tick_ms) {
  demo_station s(1, points, tick_ms);
  if (!s.ok()) {
    state.SkipWithError("the demo station could not be started");
    return;
  }
  std::size_t samples = 0;
  double busy_seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool made = s.drop(1);
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError("the demo measurement could not be made");
      return;
    }
    const auto t0 = clock_type::now();
    if (!s.run_until(++samples, busy_seconds)) {
      state.SkipWithError("the sample was not analysed in time");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - t0).count());
  }
}
void BM_closed_file_to_result(benchmark::State& state) { closed_file_to_result(state, 40, 5); }
BENCHMARK(BM_closed_file_to_result)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_closed_file_to_result_shipped_settings(benchmark::State& state) { closed_file_to_result(state, 60, 1000); }
BENCHMARK(BM_closed_file_to_result_shipped_settings)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_samples_per_second_per_engine(benchmark::State& state) {
  const int engines = static_cast<int>(state.range(0));
  demo_station s(engines, 40, 1000);
  if (!s.ok()) {
    state.SkipWithError("the demo station could not be started");
    return;
  }
  const int queue = 8 * engines;
  double total_seconds = 0.0, busy_seconds = 0.0;
  std::size_t samples = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool made = s.drop(queue);
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError("the demo measurements could not be made");
      return;
    }
    const auto t0 = clock_type::now();
    if (!s.run_until(samples + static_cast<std::size_t>(queue), busy_seconds)) {
      state.SkipWithError("the samples were not analysed in time");
      return;
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
    state.SetIterationTime(seconds);
    total_seconds += seconds;
    samples += static_cast<std::size_t>(queue);
  }
  state.counters["samples_per_second_per_engine"] = static_cast<double>(samples) / total_seconds / engines;
}
BENCHMARK(BM_samples_per_second_per_engine)->Arg(1)->Arg(2)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// One burst through s: `burst` samples of one coating dropped at once and
// driven until the last is filed. The seconds from the first hand-over to
// the last result, and the wait before it for the files to count as closed
// added to *closed_file_wait; a negative time when it failed.
double one_burst(demo_station& s, int burst, std::size_t& filed, double* closed_file_wait) {
  if (!s.drop(burst, 0)) return -1.0;
  s.reset_longest_tick();
  s.reset_first_hand_over();
  const auto dropped = clock_type::now();
  if (!s.drive_until(filed + static_cast<std::size_t>(burst), 1000, 600.0)) return -1.0;
  filed += static_cast<std::size_t>(burst);
  const auto t0 = s.first_hand_over().value_or(dropped);
  if (closed_file_wait) *closed_file_wait += std::chrono::duration<double>(t0 - dropped).count();
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Samples per second while `counted` of `burst` samples dropped at once are
// worked off, with the window's polling interval: from the first hand-over
// (the burst), whose wait for the files to count as closed is given apart
// as closed_file_wait_ms, or from the first result on (the backlog), so that
// the rate is the one while the others wait. The burst's samples are of one
// coating (the film values of the first demo sample, each with its own
// noise): whichever earlier result a fit starts from, it takes about the
// same work, so one, two and four engines are given the same work. Where
// `counted` is less than `burst` (the backlog), the rest is left to the
// station's close.
void hand_over(benchmark::State& state, int engines, int burst, int counted, bool from_first_result) {
  demo_station s(engines, 40, 1000, -1);
  if (!s.ok()) {
    state.SkipWithError("the demo station could not be started");
    return;
  }
  // The bursts' ratio to one engine is taken from a station with one engine
  // that works off the same burst just before each one (outside the timed
  // part), so that both see the machine as it is at that moment.
  std::unique_ptr<demo_station> one;
  if (!from_first_result && engines > 1) {
    one = std::make_unique<demo_station>(1, 40, 1000, -1);
    if (!one->ok()) {
      state.SkipWithError("the demo station with one engine could not be started");
      return;
    }
  }
  double total_seconds = 0.0, closed_file_wait_seconds = 0.0, one_engine_seconds = 0.0;
  std::size_t samples = 0, filed = 0, filed_by_one = 0;
  for (auto _ : state) {
    if (!from_first_result) {
      state.PauseTiming();
      const double beside = one ? one_burst(*one, burst, filed_by_one, nullptr) : 0.0;
      state.ResumeTiming();
      const double seconds = beside < 0.0 ? -1.0 : one_burst(s, burst, filed, &closed_file_wait_seconds);
      if (seconds < 0.0) {
        state.SkipWithError("the samples were not measured or not analysed in time");
        return;
      }
      state.SetIterationTime(seconds);
      total_seconds += seconds;
      one_engine_seconds += beside;
      samples += static_cast<std::size_t>(burst);
      continue;
    }
    state.PauseTiming();
    bool ok = s.drop(burst);
    if (ok) ok = s.drive_until(++filed, 1000, 600.0);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the demo measurements could not be made or analysed");
      return;
    }
    s.reset_longest_tick();
    const auto dropped = clock_type::now();
    if (!s.drive_until(filed + static_cast<std::size_t>(counted), 1000, 600.0)) {
      state.SkipWithError("the samples were not analysed in time");
      return;
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - dropped).count();
    state.SetIterationTime(seconds);
    total_seconds += seconds;
    samples += static_cast<std::size_t>(counted);
    filed += static_cast<std::size_t>(counted);
  }
  state.counters["samples_per_second"] = static_cast<double>(samples) / total_seconds;
  state.counters["longest_tick_ms"] = s.longest_tick_seconds() * 1000.0;
  if (!from_first_result) {
    state.counters["closed_file_wait_ms"] = closed_file_wait_seconds * 1000.0 / static_cast<double>(state.iterations());
    if (one && total_seconds > 0.0) state.counters["ratio_to_one_engine"] = one_engine_seconds / total_seconds;
  }
}

void BM_hand_over_burst(benchmark::State& state) {
  hand_over(state, static_cast<int>(state.range(0)), 200, 200, false);
}
BENCHMARK(BM_hand_over_burst)->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_hand_over_backlog(benchmark::State& state) {
  hand_over(state, 4, static_cast<int>(state.range(0)), 40, true);
}
BENCHMARK(BM_hand_over_backlog)->Arg(50)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  install_qt_event_pump();
  show_error_message_popups = false;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const fs::path& folder : folders_to_remove()) {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  return 0;
}
