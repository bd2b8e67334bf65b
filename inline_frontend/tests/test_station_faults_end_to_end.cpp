// The station under faults with real engine processes on the demo product:
// an engine frozen during its fit, result places that cannot be written
// (a folder replaced by a file, a full file system), the station stopped in
// the middle of a filing, and the program started without an installation.
// After every fault each sample ends exactly once in "analyzed" with its
// result in "new_results" and the archive, or in "failed" with a message.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <ctime>
#include <stdexcept>

#include "inline_frontend/tests/station_end_to_end_support.h"

namespace e2e {
namespace {

class StationFaultsEndToEnd : public station_fixture {
 protected:
  fs::path new_results() const { return measurements() / "new_results"; }
  fs::path archive_head() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return root / "archive" / product / std::to_string(tm.tm_year + 1900) / std::to_string(tm.tm_mon + 1) /
           std::to_string(tm.tm_mday) / "H1";
  }
  // Every sample fitted and filed once: result and spectra in "analyzed"
  // and the archive, the result in "new_results"; nothing left on the road.
  void expect_filed(const std::vector<truth>& samples) {
    for (const auto& t : samples) {
      expect_fitted(t);
      EXPECT_TRUE(fs::exists(new_results() / ("H1___" + result_name(t)))) << t.sample;
      EXPECT_TRUE(fs::exists(archive_head() / result_name(t))) << t.sample;
      const std::string stem = result_name(t).substr(0, result_name(t).size() - 4);
      const std::string position = stem.substr(t.sample.size());
      for (const char* channel : {"R", "T"}) {
        const std::string file = t.sample + "___" + channel + position + ".std";
        EXPECT_TRUE(fs::exists(head("analyzed") / file)) << file;
        EXPECT_TRUE(fs::exists(archive_head() / file)) << file;
      }
    }
    EXPECT_EQ(files_in(new_results(), ".txt").size(), samples.size());
    EXPECT_TRUE(files_in(new_results(), ".tmp").empty());
    EXPECT_EQ(results().size(), samples.size());
    expect_road_empty();
    EXPECT_EQ(station->pending_filings(), 0);
  }
  bool settled(std::size_t n) {
    return results().size() == n && station->pending_filings() == 0 && files_in(head("new")).empty() &&
           files_in(head("in progress")).empty();
  }
};

// One of two engines is frozen in the middle of its fit: it is found out
// within seconds and replaced, its sample is fitted again, and the other
// engine goes on working meanwhile.
TEST_F(StationFaultsEndToEnd, AFrozenEngineIsReplacedAndCostsTheOtherNothing) {
  make_product();
  start_station(2);
  const auto samples = measure(6);
  ASSERT_TRUE(run_until([&] { return station->instance_busy(0) && station->instance_busy(1); }, 30.0));
  const auto engines = children_of(::getpid());
  ASSERT_EQ(engines.size(), 2u);
  const int frozen = engines[0];
  ::kill(frozen, SIGSTOP);
  // The other engine may well finish every sample before the frozen one is found out.
  const bool done = run_until(
      [&] {
        return settled(samples.size()) && station->instance_generation(0) + station->instance_generation(1) >= 3;
      },
      120.0);
  if (process_running(frozen)) {
    ::kill(frozen, SIGKILL);
    ::kill(frozen, SIGCONT);
  }
  ASSERT_TRUE(done);
  EXPECT_FALSE(process_running(frozen));
  EXPECT_GE(station->instance_generation(0) + station->instance_generation(1), 3);
  expect_filed(samples);
}

// While a frozen engine waits to be found out (its unanswered `fitting`
// call) and is replaced, the other engine goes on taking samples and its
// results are filed: the wait holds only the frozen engine.
TEST_F(StationFaultsEndToEnd, TheOtherEngineFilesResultsWhileAFrozenOneIsFoundOutAndReplaced) {
  make_product();
  // A frozen engine's `fitting` call is given 15 s: room for the other
  // engine's results on a loaded machine.
  options.number_of_instances = 2;
  station = std::make_unique<Tlumexa_inline_analysis>(
      options, automation_engine_factory({std::chrono::milliseconds(15000), std::chrono::milliseconds(30000)},
                                         station_engine_start_options(get_kalda_path(options.executable_path))));
  ASSERT_TRUE(station->start());
  station->tick();  // the first tick only minimises
  const auto samples = measure(24);
  ASSERT_TRUE(run_until([&] { return results().size() >= 2; }, 60.0));
  const auto engines = children_of(::getpid());
  ASSERT_EQ(engines.size(), 2u);
  const int frozen = engines[0];
  ::kill(frozen, SIGSTOP);
  const std::size_t before = results().size();
  // Three more results while the frozen process still stands: nothing
  // waited for it.
  const bool filed_meanwhile =
      run_until([&] { return results().size() >= before + 3 || !process_running(frozen); }, 60.0) &&
      process_running(frozen);
  EXPECT_TRUE(filed_meanwhile) << results().size() - before << " results were filed while the engine was frozen";
  const bool done = run_until(
      [&] {
        return settled(samples.size()) && station->instance_generation(0) + station->instance_generation(1) >= 3;
      },
      120.0);
  if (process_running(frozen)) {
    ::kill(frozen, SIGKILL);
    ::kill(frozen, SIGCONT);
  }
  ASSERT_TRUE(done);
  EXPECT_FALSE(process_running(frozen));
  expect_filed(samples);
}

// A damaged engine configuration (cut short, or no configuration at all)
// is the product's fault: the station says so once, naming the file, keeps
// the samples in "new", starts no engine again and withholds its heartbeat;
// it tries the file again (at once when the file changes) and analyses the
// samples when the file is mended. Whether the engine would answer a
// hand-over with an error of its own or one about the request, no sample
// goes to "failed".
TEST_F(StationFaultsEndToEnd, ADamagedConfigurationHoldsTheSamplesUntilItIsMended) {
  make_product();
  const fs::path configuration = root / "database/products" / product / "H1" / "quor.oqd";
  std::string good;
  {
    std::ifstream in(configuration, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(good.size(), 1000u);
  const std::vector<std::pair<std::string, std::string>> damages{
      {"truncated", good.substr(0, good.size() / 3)},
      {"garbage", std::string(4000, '\x5a') + "not a configuration\n"}};
  std::vector<truth> all;
  for (const auto& [what, bytes] : damages) {
    SCOPED_TRACE(what);
    // The measuring head simulates with the good file; its samples arrive after the damage.
    const fs::path staging = root / ("staging_" + what);
    const auto samples = measure(2, {"--first", QString::number(all.size()), "--out",
                                     QString::fromStdString(staging.string())});
    std::ofstream(configuration, std::ios::binary | std::ios::trunc) << bytes;
    message_board().clear();
    options.configuration_retry_first_seconds = 0.5;
    options.configuration_retry_longest_seconds = 2.0;
    start_station(1);
    ASSERT_NE(station->configuration_fault().find(configuration.string()), std::string::npos)
        << station->configuration_fault();
    for (const auto& name : files_in(staging)) fs::rename(staging / name, head("new") / name);
    // Seconds of polling: the samples wait, the engine is not started again.
    fs::remove(root / "live_signals/lumexa_inline.alv");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (std::chrono::steady_clock::now() < end) {
      station->tick();
      station->heartbeat_tick();
      Delay(50);
    }
    EXPECT_EQ(files_in(head("new"), ".std").size(), 2 * samples.size());
    EXPECT_TRUE(files_in(head("in progress")).empty());
    EXPECT_TRUE(files_in(head("failed")).empty());
    EXPECT_EQ(station->instance_generation(0), 1);
    EXPECT_EQ(children_of(::getpid()).size(), 1u);
    EXPECT_FALSE(fs::exists(root / "live_signals/lumexa_inline.alv"));
    // The file and the reason are said once; nothing is said on every try.
    const auto lines = message_board().lines();
    const auto naming = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find("cannot be loaded") != std::string::npos && l.find(configuration.string()) != std::string::npos &&
             l.find("heartbeat") == std::string::npos;
    });
    EXPECT_EQ(naming, 1) << ::testing::PrintToString(lines);
    EXPECT_LE(lines.size(), 6u) << ::testing::PrintToString(lines);

    // Mended: the samples are analysed and the heartbeat comes back.
    std::ofstream(configuration, std::ios::binary | std::ios::trunc) << good;
    all.insert(all.end(), samples.begin(), samples.end());
    ASSERT_TRUE(run_until([&] { return station->configuration_fault().empty() && settled(all.size()); }, 120.0));
    station->heartbeat_tick();
    EXPECT_TRUE(fs::exists(root / "live_signals/lumexa_inline.alv"));
    for (const auto& t : samples) expect_fitted(t);
    station->close();
    station.reset();
  }
}

// Flat samples that no film of the product explains are fitted and
// rejected; a good sample that follows starts its fit from the
// configuration's start values, not from where the rejected fits ended:
// its start deviation is the one the same measurement has on a fresh
// engine (the generator writes the same data for the same sample number),
// and every good sample comes out within the demo's tolerance of its truth.
TEST_F(StationFaultsEndToEnd, GoodSamplesAfterRejectedFitsAreFittedFromGoodStartValues) {
  make_product();
  start_station(1);
  // The deviation before the fit of a sample, as the station logged it.
  auto start_deviation = [&](const std::string& sample) {
    const auto& m = station->messages();
    const auto at = std::find(m.begin(), m.end(), "Results for sample " + sample + "  20");
    const auto line = std::find_if(at, m.end(), [](const std::string& l) { return l.rfind("Start deviation ", 0) == 0; });
    return line == m.end() ? -1.0 : std::strtod(line->c_str() + 16, nullptr);
  };
  const int first_good = 10;
  const auto fresh = measure(1, {"--first", QString::number(first_good), "--prefix", "G"});
  ASSERT_TRUE(run_until([&] { return settled(1); }, 120.0));
  expect_fitted(fresh[0]);
  const double fresh_start = start_deviation(fresh[0].sample);
  ASSERT_GT(fresh_start, 0.0);

  const auto flat = measure(10, {"--first", "0", "--flat", "0.9", "--prefix", "F"});
  ASSERT_TRUE(run_until([&] { return settled(1 + flat.size()); }, 300.0));
  for (const auto& t : flat) {
    const auto r = read_result(head("analyzed") / result_name(t));
    ASSERT_GE(r.trailer.size(), 2u) << t.sample;
    EXPECT_EQ(r.trailer[1], "Rejected") << t.sample;
  }
  const auto good = measure(3, {"--first", QString::number(first_good)});
  ASSERT_TRUE(run_until([&] { return settled(1 + flat.size() + good.size()); }, 180.0));
  EXPECT_NEAR(start_deviation(good[0].sample), fresh_start, 1e-5 * fresh_start);
  for (const auto& t : good) expect_fitted(t);
}

// "new_results" and then the archive are replaced by a file (no writes
// possible) while samples are analysed, and the station is restarted in
// between: the results wait with their measurement files in "in progress",
// and each is written once the folder is back.
TEST_F(StationFaultsEndToEnd, ResultPlacesThatCannotBeWrittenAreWrittenWhenTheyWorkAgain) {
  make_product();
  start_station(1);
  std::vector<truth> all;
  for (const fs::path& folder : {new_results(), root / "archive" / product}) {
    SCOPED_TRACE(folder.string());
    fs::create_directories(folder);
    const fs::path aside = folder.string() + ".aside";
    fs::rename(folder, aside);
    std::ofstream(folder) << "not a folder";
    const auto samples = measure(2, {"--first", QString::number(all.size() + 1)});
    ASSERT_TRUE(run_until([&] { return station->pending_filings() == 2; }, 90.0));
    for (int i = 0; i < 5; ++i) station->tick();
    EXPECT_EQ(station->pending_filings(), 2);
    EXPECT_EQ(files_in(head("in progress"), ".std").size(), 4u);

    station.reset();  // ended without closing
    start_station(1);
    EXPECT_TRUE(files_in(head("new")).empty());
    EXPECT_EQ(station->pending_filings(), 2);

    fs::remove(folder);
    fs::rename(aside, folder);
    all.insert(all.end(), samples.begin(), samples.end());
    ASSERT_TRUE(run_until([&] { return settled(all.size()); }, 60.0));
  }
  expect_filed(all);
}

// The station stops (as when killed) in the middle of a filing: after the
// result reached "analyzed", and after the first spectrum was moved there
// while the second still waits in "in progress". The next start finishes
// the filing; no sample is fitted twice.
TEST_F(StationFaultsEndToEnd, AFilingInterruptedByAStopIsFinishedByTheNextStart) {
  make_product();
  std::vector<truth> all;
  for (const std::string step : {"analyzed", "moved"}) {
    SCOPED_TRACE(step);
    bool armed = true;
    options.filing_step = [&](const std::string& s) {
      if (armed && s.rfind(step, 0) == 0) {
        armed = false;
        throw std::runtime_error("stopped");
      }
    };
    start_station(1);
    const auto samples = measure(1, {"--first", QString::number(all.size() + 1)});
    ASSERT_TRUE(run_until([&] { return !armed; }, 60.0));
    station.reset();  // ended without closing
    options.filing_step = nullptr;
    start_station(1);
    all.insert(all.end(), samples.begin(), samples.end());
    ASSERT_TRUE(run_until([&] { return settled(all.size()); }, 60.0));
    station.reset();
  }
  start_station(1);
  expect_filed(all);
}

// A sample name of 233 characters makes measurement files of 255 bytes, the
// longest name a file system allows; its result in "new_results" would be
// longer. The sample goes to "failed" with a message and the next sample is
// filed. A fault of the filing road that does not clear ("new_results" a
// file) shows in the status line and withholds the heartbeat, until it is
// mended.
TEST_F(StationFaultsEndToEnd, ASampleThatCannotBeFiledGoesToFailedAndALastingFaultShows) {
  options.heartbeat_progress_limit_seconds = 1.0;
  make_product();
  start_station(1);
  const fs::path staging = root / "staging";
  measure(1, {"--out", QString::fromStdString(staging.string())});
  const std::string sample = "Line 4 pane " + std::string(221, 'x');
  ASSERT_EQ(sample.size(), 233u);
  std::vector<std::string> long_files;
  for (const char* channel : {"R", "T"}) {
    long_files.push_back(sample + "___" + channel + "___10___20___0.std");
    ASSERT_EQ(long_files.back().size(), 255u);
    fs::rename(staging / (std::string("S0001___") + channel + "___10___20___0.std"), head("new") / long_files.back());
  }
  const auto normal = measure(1);
  ASSERT_TRUE(run_until([&] { return settled(1); }, 60.0)) << ::testing::PrintToString(message_board().lines());
  expect_fitted(normal[0]);
  EXPECT_EQ(files_in(head("failed")), long_files);
  EXPECT_TRUE(files_in(head("in progress")).empty());
  const auto lines = message_board().lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) {
                            return l.find("Sample " + sample) != std::string::npos &&
                                   l.find("cannot be filed") != std::string::npos;
                          }),
            1);

  const fs::path aside = new_results().string() + ".aside";
  fs::rename(new_results(), aside);
  std::ofstream(new_results()) << "not a folder";
  const auto held = measure(1);
  ASSERT_TRUE(run_until([&] { return station->pending_filings() == 1; }, 60.0));
  ASSERT_TRUE(run_until([&] { return station->message_line().find("Not cleared for more than 1 s") != std::string::npos; },
                        10.0));
  fs::remove(station->live_signal_file());
  station->heartbeat_tick();
  EXPECT_FALSE(fs::exists(station->live_signal_file()));

  fs::remove(new_results());
  fs::rename(aside, new_results());
  ASSERT_TRUE(run_until([&] { return settled(2); }, 60.0));
  station->heartbeat_tick();
  EXPECT_TRUE(fs::exists(station->live_signal_file()));
  EXPECT_EQ(station->message_line().find("Not cleared"), std::string::npos);
  expect_fitted(held[0]);
}

// A run stopped in the middle of a temporary write leaves the write's
// hidden temporary file (".<name>.<number>.tmp") in a folder the station
// writes: the next start removes it from "analyzed", the archive, "failed"
// and "new_results". Other files stay, and so does a temporary file that a
// process still writes.
TEST_F(StationFaultsEndToEnd, TemporaryFilesOfAStoppedRunAreSweptAtStart) {
  make_product();
  start_station(1);
  const auto samples = measure(1);
  ASSERT_TRUE(run_until([&] { return settled(1); }, 60.0));
  station.reset();  // ended without closing
  const std::vector<fs::path> left = {
      head("analyzed") / ".S0001___10___20___0.txt.1234567890.tmp",
      archive_head() / ".S0001___R___10___20___0.std.42.tmp",
      head("failed") / ".S0002___T___20___20___0.std.7.tmp",
      new_results() / ".H1___S0001___10___20___0.txt.991.tmp",
  };
  const std::vector<fs::path> kept = {head("analyzed") / "notes.tmp", archive_head() / ".S0001.tmp",
                                      head("analyzed") / ".last.txt.tmp"};
  fs::create_directories(head("failed"));
  for (const auto& p : left) std::ofstream(p) << "half a result";
  for (const auto& p : kept) std::ofstream(p) << "not the station's";
  const fs::path written = head("analyzed") / ".last.txt.31.tmp";
  const int writer = ::open(written.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(writer, 0);
  start_station(1);
  ::close(writer);
  for (const auto& p : left) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(written));
  fs::remove(written);
  for (const auto& p : kept) fs::remove(p);
  expect_filed(samples);
}

// A full file system under "new_results" (a small tmpfs, where this
// environment may mount one): results wait and are written when space is free.
TEST_F(StationFaultsEndToEnd, AFullDiskKeepsResultsUntilThereIsSpace) {
  make_product();
  fs::create_directories(new_results());
  if (::mount("tmpfs", new_results().c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
  struct unmount {
    fs::path p;
    ~unmount() { ::umount2(p.c_str(), MNT_DETACH); }
  } guard{new_results()};
  // Fill it.
  {
    std::ofstream filler(new_results() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
  }
  start_station(1);
  const auto samples = measure(2);
  ASSERT_TRUE(run_until([&] { return station->pending_filings() == 2; }, 90.0));
  for (int i = 0; i < 5; ++i) station->tick();
  EXPECT_EQ(station->pending_filings(), 2);
  fs::remove(new_results() / "filler");
  ASSERT_TRUE(run_until([&] { return settled(samples.size()); }, 60.0));
  expect_filed(samples);
  station.reset();
}

// "new_results" made read-only (a read-only bind mount, where this
// environment allows one) for a while: the results wait and are written
// once when the folder is writable again.
TEST_F(StationFaultsEndToEnd, AReadOnlyResultFolderKeepsResultsUntilItIsWritable) {
  make_product();
  const fs::path folder = new_results();
  fs::create_directories(folder);
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no bind mount can be made here (" << std::strerror(errno) << ")";
  struct unmount {
    fs::path p;
    ~unmount() { ::umount2(p.c_str(), MNT_DETACH); }
  } guard{folder};
  if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "the bind mount cannot be made read-only here (" << std::strerror(errno) << ")";
  message_board().clear();
  start_station(1);
  const auto samples = measure(3);
  ASSERT_TRUE(run_until([&] { return station->pending_filings() == 3; }, 90.0));
  for (int i = 0; i < 5; ++i) station->tick();
  EXPECT_EQ(station->pending_filings(), 3);
  int messages = 0;
  for (const auto& line : message_board().lines())
    if (line.find("could not be written") != std::string::npos) ++messages;
  EXPECT_EQ(messages, 1);
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT, nullptr), 0) << std::strerror(errno);
  ASSERT_TRUE(run_until([&] { return settled(samples.size()); }, 60.0));
  expect_filed(samples);
  station.reset();
}

// The program itself is killed (SIGKILL) again and again while it works
// through a burst of samples and a supervisor takes the results out of
// "new_results": in the end every sample has been filed once.
TEST_F(StationFaultsEndToEnd, TheProgramKilledAgainAndAgainLosesNothingAndFilesEachResultOnce) {
  if (std::string(INLINE_STATION_PATH).empty()) GTEST_SKIP() << "the station program is not built";
  make_product(product, INLINE_STATION_PATH);
  const auto samples = measure(8);
  std::map<std::string, int> delivered;
  auto take_delivered = [&] {
    for (const auto& name : files_in(new_results(), ".txt")) {
      ++delivered[name];
      fs::remove(new_results() / name);
    }
  };
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  auto run_program_for = [&](double seconds, bool kill) {
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QString::fromStdString((root / "lumexa_inline").string()), {"--instances", "2"});
    if (!program.waitForStarted(10000)) return false;
    const int pid = static_cast<int>(program.processId());
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<int> engines;
    while (std::chrono::steady_clock::now() < end && program.state() == QProcess::Running) {
      for (int e : children_of(pid))
        if (std::find(engines.begin(), engines.end(), e) == engines.end()) engines.push_back(e);
      take_delivered();
      if (!kill && results().size() == samples.size() && files_in(head("in progress")).empty() &&
          files_in(head("new")).empty())
        break;
      Delay(50);
    }
    if (kill)
      ::kill(pid, SIGKILL);
    else
      program.terminate();
    program.waitForFinished(30000);
    // Engines whose client has gone end by themselves.
    const auto engines_end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    auto any_running = [&] {
      return std::any_of(engines.begin(), engines.end(), [](int e) { return process_running(e); });
    };
    while (any_running() && std::chrono::steady_clock::now() < engines_end) Delay(50);
    for (int e : engines)
      if (process_running(e)) ::kill(e, SIGKILL);
    return true;
  };
  for (double seconds : {1.5, 2.5, 1.0, 3.0}) ASSERT_TRUE(run_program_for(seconds, true));
  // A loaded two-core machine may need minutes for the burst; the loop ends as soon as all is filed.
  ASSERT_TRUE(run_program_for(300.0, false));
  take_delivered();
  ASSERT_EQ(results().size(), samples.size());
  for (const auto& t : samples) {
    expect_fitted(t);
    EXPECT_EQ(delivered["H1___" + result_name(t)], 1) << t.sample;
    EXPECT_TRUE(fs::exists(archive_head() / result_name(t))) << t.sample;
  }
  EXPECT_EQ(delivered.size(), samples.size());
  expect_road_empty();
  EXPECT_TRUE(files_in(new_results(), ".tmp").empty());
  EXPECT_TRUE(files_in(head("failed")).empty());
}

// Two station programs on one installation: started at once, or one after
// the other, the second says which process holds the installation and ends
// with its own exit code, taking no sample; the lock goes when the holder
// ends, and the lock of a holder killed with SIGKILL is taken over.
TEST_F(StationFaultsEndToEnd, ASecondStationOnTheInstallationRefusesToStart) {
  if (std::string(INLINE_STATION_PATH).empty()) GTEST_SKIP() << "the station program is not built";
  make_product(product, INLINE_STATION_PATH);
  const fs::path lock = root / "station.lock";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  auto launch = [&](QProcess& p) {
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString((root / "lumexa_inline").string()), {});
    return p.waitForStarted(10000);
  };
  auto lock_pid = [&] {
    const auto lines = lines_of(lock);
    return lines.size() >= 2 ? std::atoi(lines[1].c_str()) : 0;
  };
  auto wait_for = [&](auto done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) Delay(50);
    return done();
  };
  auto end_program = [&](QProcess& p, bool kill) {
    const auto engines = children_of(static_cast<int>(p.processId()));
    if (kill)
      ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    else
      p.terminate();
    p.waitForFinished(30000);
    wait_for([&] { return std::none_of(engines.begin(), engines.end(), process_running); }, 15.0);
    for (int e : engines)
      if (process_running(e)) ::kill(e, SIGKILL);
  };
  // The refused one ends on its own, with its exit code and the holder named.
  auto expect_refused = [&](QProcess& p, int holder) {
    if (p.state() != QProcess::NotRunning) {
      ASSERT_TRUE(p.waitForFinished(30000));
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 3);
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_NE(err.find("process " + std::to_string(holder)), std::string::npos) << err;
    EXPECT_NE(err.find(lock.string()), std::string::npos) << err;
  };

  {
    SCOPED_TRACE("at once");
    QProcess a, b;
    ASSERT_TRUE(launch(a));
    ASSERT_TRUE(launch(b));
    // One of them holds the lock; the other ends.
    ASSERT_TRUE(wait_for([&] { return a.state() != QProcess::Running || b.state() != QProcess::Running; }, 30.0));
    QProcess& refused = a.state() != QProcess::Running ? a : b;
    QProcess& holder = &refused == &a ? b : a;
    expect_refused(refused, static_cast<int>(holder.processId()));
    EXPECT_EQ(lock_pid(), static_cast<int>(holder.processId()));
    // The holder alone analyses the samples.
    const auto samples = measure(2);
    ASSERT_TRUE(wait_for([&] { return results().size() == samples.size() && files_in(head("in progress")).empty(); },
                         120.0));
    for (const auto& t : samples) expect_fitted(t);
    EXPECT_EQ(files_in(new_results(), ".txt").size(), samples.size());
    end_program(holder, false);
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_FALSE(fs::exists(lock));
  }
  {
    SCOPED_TRACE("one after the other, the holder killed");
    QProcess a;
    ASSERT_TRUE(launch(a));
    ASSERT_TRUE(wait_for([&] { return lock_pid() == static_cast<int>(a.processId()); }, 30.0));
    QProcess b;
    ASSERT_TRUE(launch(b));
    expect_refused(b, static_cast<int>(a.processId()));
    const int killed = static_cast<int>(a.processId());
    end_program(a, true);
    EXPECT_EQ(lock_pid(), killed);  // left behind
    QProcess c;
    ASSERT_TRUE(launch(c));
    ASSERT_TRUE(wait_for([&] { return lock_pid() == static_cast<int>(c.processId()); }, 30.0));
    Delay(1000);
    EXPECT_EQ(c.state(), QProcess::Running);
    end_program(c, false);
    EXPECT_EQ(c.exitCode(), 0);
    const std::string err = c.readAllStandardError().toStdString();
    EXPECT_NE(err.find("taken over"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(lock));
  }
}

// The program started from a folder that is no installation says what is
// missing, ends with exit code 1 and writes nothing beside itself.
TEST_F(StationFaultsEndToEnd, TheProgramWithoutAnInstallationSaysWhatIsMissing) {
  if (std::string(INLINE_STATION_PATH).empty()) GTEST_SKIP() << "the station program is not built";
  const fs::path folder = root / "bin";
  fs::create_directories(folder);
  fs::create_symlink(INLINE_STATION_PATH, folder / "lumexa_inline");
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.start(QString::fromStdString((folder / "lumexa_inline").string()), {});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  const std::string err = program.readAllStandardError().toStdString();
  EXPECT_NE(err.find((folder / "database").string()), std::string::npos) << err;
  EXPECT_EQ(files_in(folder), std::vector<std::string>{"lumexa_inline"});
  EXPECT_FALSE(fs::exists(folder / "live_signals"));
}

}  // namespace
}  // namespace e2e
