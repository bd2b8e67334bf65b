// The road of a measurement through the station with real engine processes
// on the demo product: samples dropped into "new" come out as result files
// whose fitted values match the generating ones, the measurement files pass
// through "in progress" to "analyzed" and the archive, and the station goes
// on through engine deaths, bad files, late files, a product change and a
// close during fits without losing a file.

#include "inline_frontend/tests/station_end_to_end_support.h"

#include "core/processor_placement.h"
#include "core/text_routines.h"
#include "core/tests/thread_status.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace e2e {
namespace {

// The processors of each engine process (a child of this one) by process
// id, as the kernel lists them, where all its threads share one list;
// "several" where they do not.
std::map<int, std::string> processors_of_engines() {
  std::map<int, std::string> by_engine;
  for (const int pid : children_of(::getpid())) {
    const auto threads = processor_lists_of_threads(pid);
    const std::set<std::string> lists(threads.begin(), threads.end());
    by_engine[pid] = lists.size() == 1 ? *lists.begin() : "several";
  }
  return by_engine;
}

class StationEndToEnd : public station_fixture {
 protected:
  // The first filing is held after its "analyzed" step until the R file of
  // sample `next` has left "new" (taken into "in progress"), up to 30 s;
  // `while_held` runs then, on the filing's lane. What it saw lives as long
  // as the fixture, past the station's close.
  struct held_filing {
    std::atomic<bool> held{false}, taken_meanwhile{false};
  };
  held_filing& hold_first_filing_until_taken(const truth& next, std::function<void()> while_held = {}) {
    held_filing& h = *held_.emplace_back(std::make_unique<held_filing>());
    const std::string r = next.sample + "___R" + result_name(next).substr(next.sample.size());
    const fs::path in_new = head("new") / (r.substr(0, r.size() - 4) + ".std");
    options.filing_step = [&h, in_new, while_held](const std::string& step) {
      if (step != "analyzed" || h.held.exchange(true)) return;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (fs::exists(in_new) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      h.taken_meanwhile = !fs::exists(in_new);
      if (while_held) while_held();
    };
    return h;
  }
  std::vector<std::unique_ptr<held_filing>> held_;
};

TEST_F(StationEndToEnd, OneEngineFitsEverySampleAndFilesItsMeasurements) {
  make_product();
  start_station(1);
  const auto samples = measure(3);
  ASSERT_TRUE(run_until([&] { return results().size() == samples.size(); }));
  for (const auto& t : samples) expect_fitted(t);
  expect_road_empty();

  // Each sample's spectra are in "analyzed" and in today's archive folder,
  // with the result file; "last.txt" and the product's result folder too.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const fs::path archive = root / "archive" / product / std::to_string(tm.tm_year + 1900) /
                           std::to_string(tm.tm_mon + 1) / std::to_string(tm.tm_mday) / "H1";
  for (const auto& t : samples) {
    const std::string stem = result_name(t).substr(0, result_name(t).size() - 4);
    const std::string sample = t.sample, position = stem.substr(sample.size());
    for (const char* channel : {"R", "T"}) {
      const std::string file = sample + "___" + channel + position + ".std";
      EXPECT_TRUE(fs::exists(head("analyzed") / file)) << file;
      EXPECT_TRUE(fs::exists(archive / file)) << file;
    }
    EXPECT_TRUE(fs::exists(archive / result_name(t)));
    EXPECT_TRUE(fs::exists(measurements() / "new_results" / ("H1___" + result_name(t))));
  }
  EXPECT_TRUE(fs::exists(head("analyzed") / "last.txt"));
  const auto trailer = read_result(head("analyzed") / "last.txt").trailer;
  ASSERT_GE(trailer.size(), 7u);
  EXPECT_EQ(trailer[trailer.size() - 5], "H1");
  EXPECT_EQ(trailer[trailer.size() - 4], samples.back().sample);

  station->heartbeat_tick();
  EXPECT_TRUE(fs::exists(station->live_signal_file()));
  EXPECT_TRUE(fs::exists(station->message_log_file()));
  fs::remove(station->live_signal_file());
  station->heartbeat_tick();
  EXPECT_TRUE(fs::exists(station->live_signal_file()));
}

// A message given just before the stop, between two heartbeats, still
// reaches the message log: the stop writes it too.
TEST_F(StationEndToEnd, AMessageGivenJustBeforeTheStopReachesTheLog) {
  make_product();
  start_station(1);
  station->heartbeat_tick();
  ASSERT_TRUE(fs::exists(station->message_log_file()));
  std::ofstream(head("new") / "no sample name.std") << "1 2\n";
  station->tick();
  ASSERT_TRUE(fs::exists(head("failed") / "no sample name.std"));
  const std::string log = station->message_log_file();
  station->close();
  const auto lines = lines_of(log);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("no sample name.std cannot be analysed") != std::string::npos;
  })) << ::testing::PrintToString(lines);
}

// The program itself, offscreen, with two engine instances; a signal ends
// it, and it shuts its engines down.
// When a fit ends and samples wait, the next one is handed over at once:
// after the tick that hands over the first sample no tick comes (as with a
// very long polling interval), and still every sample is fitted and filed.
TEST_F(StationEndToEnd, AFinishedFitTakesTheNextWaitingSampleWithoutATick) {
  make_product();
  const auto samples = measure(3);
  start_station(1);
  ASSERT_TRUE(run_until([&] { return station->instance_busy(0); }, 30.0));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (results().size() < samples.size() && std::chrono::steady_clock::now() < end) Delay(20);
  ASSERT_EQ(results().size(), samples.size());
  for (const auto& t : samples) expect_fitted(t);
  expect_road_empty();
}

// A result is filed beside the hand-over: while the filing of the first
// sample is held after its first step, the engine takes the second sample.
// The held sample's spectra stay in "in progress" until its result has
// gone to every place, and both samples end filed and fitted.
TEST_F(StationEndToEnd, AnEngineTakesItsNextSampleWhileItsLastResultIsFiled) {
  make_product();
  const auto samples = measure(2);
  const std::string first = result_name(samples[0]);
  std::atomic<bool> first_spectra_waited{false};
  const held_filing& h = hold_first_filing_until_taken(samples[1], [&] {
    first_spectra_waited =
        files_in(head("in progress"), ".std").size() >= 2 && results_being_filed().count(first) == 1;
  });
  start_station(1);
  ASSERT_TRUE(run_until([&] { return results().size() == samples.size(); }, 90.0));
  EXPECT_TRUE(h.held);
  EXPECT_TRUE(h.taken_meanwhile);
  EXPECT_TRUE(first_spectra_waited);
  for (const auto& t : samples) expect_fitted(t);
  expect_road_empty();
}

// While a filing waits for the disk, the engine goes on with the next
// samples until its lane owes three results, then waits for the lane: the
// third sample is taken while the first result is held, the fourth only
// once the lane has gone on.
TEST_F(StationEndToEnd, AnEngineLeavesTwoResultsToItsLaneAndWaitsForAThird) {
  make_product();
  const auto samples = measure(4);
  const std::string r_of_fourth =
      samples[3].sample + "___R" + result_name(samples[3]).substr(samples[3].sample.size());
  const fs::path fourth_in_new = head("new") / (r_of_fourth.substr(0, r_of_fourth.size() - 4) + ".std");
  std::atomic<bool> fourth_waited{false};
  const held_filing& h = hold_first_filing_until_taken(samples[2], [&] {
    // Ample time for a fit and its hand-over, were the instance free.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    fourth_waited = fs::exists(fourth_in_new);
  });
  start_station(1);
  ASSERT_TRUE(run_until([&] { return results().size() == samples.size(); }, 90.0));
  EXPECT_TRUE(h.held);
  EXPECT_TRUE(h.taken_meanwhile);
  EXPECT_TRUE(fourth_waited);
  for (const auto& t : samples) expect_fitted(t);
  expect_road_empty();
}

// The start deviation the station told for a sample ("" when not told).
std::string told_start_deviation(const Tlumexa_inline_analysis& station, const std::string& sample) {
  const auto& lines = station.messages();
  for (std::size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i].starts_with("Results for sample " + sample + " ") && lines[i + 2].starts_with("Start deviation "))
      return lines[i + 2];
  return {};
}

// A sample taken while the last result is still being filed starts from
// that result, as when it came after the filing: the same two samples give
// the second the same start deviation whether the first result had reached
// "last.txt" at its hand-over or was held before that.
TEST_F(StationEndToEnd, ASampleTakenWhileTheLastResultIsFiledStartsFromThatResult) {
  make_product();
  start_station(1);
  const auto first = measure(1);
  ASSERT_TRUE(run_until([&] { return results().size() == 1; }, 60.0));
  const auto second = measure(1);
  ASSERT_TRUE(run_until([&] { return results().size() == 2; }, 60.0));
  const std::string after_filing = told_start_deviation(*station, second[0].sample);
  ASSERT_FALSE(after_filing.empty()) << ::testing::PrintToString(station->messages());

  // The same two samples anew, both at once; the first result is held
  // before it reaches "last.txt" until the second sample has been taken.
  station->close();
  station.reset();
  fs::remove_all(root);
  fs::create_directories(root);
  make_product();
  const auto both = measure(2);
  ASSERT_EQ(both[1].sample, second[0].sample);
  const held_filing& h = hold_first_filing_until_taken(both[1]);
  start_station(1);
  ASSERT_TRUE(run_until([&] { return results().size() == 2; }, 90.0));
  ASSERT_TRUE(h.taken_meanwhile);
  EXPECT_EQ(told_start_deviation(*station, both[1].sample), after_filing);
  for (const auto& t : both) expect_fitted(t);
}

TEST_F(StationEndToEnd, ProgramWithTwoEnginesRunsOffscreenAndShutsDownOnSignal) {
  if (std::string(INLINE_STATION_PATH).empty()) GTEST_SKIP() << "the station program is not built";
  make_product(product, INLINE_STATION_PATH);
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QString::fromStdString((root / "lumexa_inline").string()), {"--instances", "2"});
  ASSERT_TRUE(program.waitForStarted(10000));
  const int pid = static_cast<int>(program.processId());

  const auto samples = measure(4);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  std::size_t most_engines = 0;
  // A result is written before its measurement files leave "in progress".
  while ((results().size() < samples.size() || !files_in(head("in progress")).empty()) &&
         std::chrono::steady_clock::now() < end && program.state() == QProcess::Running) {
    most_engines = std::max(most_engines, children_of(pid).size());
    Delay(100);
  }
  ASSERT_EQ(results().size(), samples.size());
  for (const auto& t : samples) expect_fitted(t);
  expect_road_empty();
  const auto engines = children_of(pid);
  EXPECT_EQ(std::max(most_engines, engines.size()), 2u);
  // The heartbeat comes within 5 s of the start.
  const auto beat_end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!fs::exists(root / "live_signals/lumexa_inline.alv") && std::chrono::steady_clock::now() < beat_end) Delay(100);
  EXPECT_TRUE(fs::exists(root / "live_signals/lumexa_inline.alv"));

  program.terminate();  // SIGTERM
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  for (int engine : engines) EXPECT_FALSE(process_running(engine)) << "engine " << engine;
  EXPECT_TRUE(fs::exists(root / "lumexa_inline_messages.txt"));
}

TEST_F(StationEndToEnd, AnEngineKilledDuringItsFitIsStartedAgainAndItsSampleIsAnalysed) {
  make_product();
  start_station(1);
  const auto samples = measure(2);
  // Kill the engine right after the first hand-over: its fit is running.
  ASSERT_TRUE(run_until([&] { return station->instance_busy(0); }, 30.0));
  const auto engines = children_of(::getpid());
  ASSERT_EQ(engines.size(), 1u);
  ::kill(engines[0], SIGKILL);
  ASSERT_TRUE(run_until([&] { return results().size() == samples.size(); }, 90.0));
  EXPECT_GE(station->instance_generation(0), 2);
  for (const auto& t : samples) expect_fitted(t);
  expect_road_empty();
  EXPECT_EQ(files_in(head("analyzed"), ".std").size(), 2 * samples.size());
}

// Where the machine has processors enough, each engine runs on one of its
// own, apart from those that serve the devices, and an engine started again
// after a death runs where the dead one did: a process free to run anywhere
// is moved away from its caches at many of its short waits for the station.
// (Which processors exactly depends on the stations of other tests running
// meanwhile, whose engines they keep apart from.)
TEST_F(StationEndToEnd, EachEngineRunsOnAProcessorOfItsOwnAndItsReplacementToo) {
  const auto compute = processors_for_compute();
  if (processors_for_workers(compute, 2, 0).empty()) GTEST_SKIP() << "fewer than four processors: the engines run anywhere";
  make_product();
  start_station(2);
  auto as_set = [](const std::map<int, std::string>& m) {
    std::set<std::string> s;
    for (const auto& [pid, list] : m) s.insert(list);
    return s;
  };
  const auto before = processors_of_engines();
  ASSERT_EQ(before.size(), 2u);
  const auto expected = as_set(before);
  ASSERT_EQ(expected.size(), 2u);
  for (const std::string& list : expected) {
    // One processor, not a list of them.
    ASSERT_TRUE(all_digits(list)) << list;
    EXPECT_NE(std::find(compute.begin(), compute.end(), std::stoi(list)), compute.end()) << list;
  }
  // An engine dies during its fit; its replacement takes its processor again.
  const auto samples = measure(4);
  ASSERT_TRUE(run_until([&] { return station->instance_busy(0) || station->instance_busy(1); }, 30.0));
  ::kill(before.begin()->first, SIGKILL);
  ASSERT_TRUE(run_until([&] { return results().size() == samples.size(); }, 90.0));
  for (const auto& t : samples) expect_fitted(t);
  EXPECT_GE(station->instance_generation(0) + station->instance_generation(1), 3);
  const auto after = processors_of_engines();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_FALSE(after.contains(before.begin()->first));
  EXPECT_EQ(as_set(after), expected);
}

// Two stations on one machine keep their engines on processors of their
// own. Here both run in one process, so with one process id: turned by it
// alone, they put their engines on the same processors, where each ran at
// half its speed.
TEST_F(StationEndToEnd, TwoStationsOnOneMachineKeepTheirEnginesOnProcessorsApart) {
  const auto compute = processors_for_compute();
  if (processors_for_workers(compute, 4, 0).empty()) GTEST_SKIP() << "too few processors for two stations' engines";
  make_product();
  start_station(2);
  const fs::path second = root / "second installation";
  run_program(DEMO_PRODUCT_PATH, {QString::fromStdString(second.string()), "--product", QString::fromStdString(product),
                                  "--engine", OPTICS_ENGINE_PATH, "--station", "", "--points", "40", "--time-limit", "8"});
  // The engines of other tests running meanwhile take processors too: with
  // too few left, the second station's engines could not keep apart (a
  // margin of two more, for the tests that start engines meanwhile).
  const auto taken = processors_kept_by_other_processes();
  std::vector<int> free;
  for (const int p : compute)
    if (std::find(taken.begin(), taken.end(), p) == taken.end()) free.push_back(p);
  if (processors_for_workers(free, 4, 0).empty()) GTEST_SKIP() << "the engines of other tests hold the processors";
  station_options o = options;
  o.executable_path = (second / "lumexa_inline").string();
  o.number_of_instances = 2;
  Tlumexa_inline_analysis other(
      o, automation_engine_factory({}, station_engine_start_options(get_kalda_path(o.executable_path))));
  ASSERT_TRUE(other.start());
  std::set<std::string> processors;
  const auto engines = processors_of_engines();
  ASSERT_EQ(engines.size(), 4u);
  for (const auto& [pid, list] : engines) {
    ASSERT_NE(list, "several") << pid;
    processors.insert(list);
  }
  EXPECT_EQ(processors.size(), 4u);
  other.close();
}

TEST_F(StationEndToEnd, BadLateAndUnfinishedFilesLoseNothingAndTheStationGoesOn) {
  make_product();
  start_station(1);

  // A sample whose files are no spectra: tried, then filed under "failed".
  for (const char* channel : {"R", "T"}) {
    std::ofstream(head("new") / (std::string("B0001___") + channel + "___1___20___0.std")) << "no spectrum\n";
  }
  ASSERT_TRUE(run_until([&] { return files_in(head("failed")).size() == 2; }, 90.0));
  expect_road_empty();
  EXPECT_TRUE(station->online());
  // The engine refused the data: the sample is blamed, the engine is kept.
  EXPECT_EQ(station->instance_generation(0), 1);

  // A sample whose files arrive one by one over several ticks.
  const fs::path staging = root / "staging";
  const auto late = measure(1, {"--out", QString::fromStdString(staging.string())});
  auto staged = files_in(staging, ".std");
  ASSERT_EQ(staged.size(), 2u);
  fs::rename(staging / staged[0], head("new") / staged[0]);
  for (int i = 0; i < 5; ++i) {
    station->tick();
    Delay(50);
  }
  EXPECT_TRUE(results().empty());
  EXPECT_TRUE(fs::exists(head("new") / staged[0]));
  fs::rename(staging / staged[1], head("new") / staged[1]);
  ASSERT_TRUE(run_until([&] { return results().size() == 1; }));
  expect_fitted(late[0]);
  expect_road_empty();

  // A sample whose second file is still being written.
  const auto unfinished = measure(1, {"--out", QString::fromStdString(staging.string())});
  staged = files_in(staging, ".std");
  ASSERT_EQ(staged.size(), 2u);
  fs::rename(staging / staged[0], head("new") / staged[0]);
  std::string text;
  {
    std::ifstream in(staging / staged[1], std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  {
    std::ofstream writer(head("new") / staged[1], std::ios::binary);
    writer << text.substr(0, text.size() / 2) << std::flush;
    for (int i = 0; i < 5; ++i) {
      station->tick();
      Delay(50);
    }
    EXPECT_EQ(results().size(), 1u);
    EXPECT_TRUE(fs::exists(head("new") / staged[0]));
    writer << text.substr(text.size() / 2);
  }
  ASSERT_TRUE(run_until([&] { return results().size() == 2; }));
  expect_fitted(unfinished[0]);
  expect_road_empty();
}

TEST_F(StationEndToEnd, AProductChangeDuringAFitFilesItsResultWithTheOldProduct) {
  make_product("other_glass");
  make_product();  // the active one
  start_station(1);
  const auto first = measure(1, {"--product", product});
  ASSERT_TRUE(run_until([&] { return station->instance_busy(0); }, 30.0));
  // The line switches to the other product while the fit runs.
  fs::remove(root / "database/current_product" / product);
  std::ofstream(root / "database/current_product/other_glass").put('\n');
  const auto second = measure(1, {"--product", "other_glass"});
  ASSERT_TRUE(run_until([&] { return results("other_glass").size() == 1 && results().size() == 1; }, 90.0));
  EXPECT_EQ(station->product(), "other_glass");
  expect_fitted(second[0], "other_glass");
  EXPECT_EQ(results()[0], result_name(first[0]));
  expect_road_empty();
  expect_road_empty("other_glass");
}

TEST_F(StationEndToEnd, ClosingDuringFitsReturnsTheirFilesAndEndsTheEngines) {
  make_product();
  start_station(2);
  // Enough samples that both engines stay busy: a finished fit takes the next one at once.
  const auto samples = measure(8);
  ASSERT_TRUE(run_until([&] { return station->instance_busy(0) && station->instance_busy(1); }, 30.0));
  const auto engines = children_of(::getpid());
  EXPECT_EQ(engines.size(), 2u);
  station->close();
  // Every sample is either analysed or back in "new"; nothing in "in progress".
  EXPECT_TRUE(files_in(head("in progress")).empty());
  for (const auto& t : samples) {
    const std::string stem = result_name(t).substr(0, result_name(t).size() - 4);
    const std::string position = stem.substr(t.sample.size());
    const bool analysed = fs::exists(head("analyzed") / result_name(t));
    for (const char* channel : {"R", "T"}) {
      const std::string file = t.sample + "___" + channel + position + ".std";
      EXPECT_TRUE(fs::exists(head(analysed ? "analyzed" : "new") / file)) << file;
    }
  }
  station.reset();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto any_running = [&] {
    return std::any_of(engines.begin(), engines.end(), [](int pid) { return process_running(pid); });
  };
  while (any_running() && std::chrono::steady_clock::now() < end) Delay(50);
  EXPECT_FALSE(any_running());
}

}  // namespace
}  // namespace e2e
