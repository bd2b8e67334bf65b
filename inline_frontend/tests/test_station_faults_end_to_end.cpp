// The station under faults with real engine processes on the demo product:
// an engine frozen during its fit, result places that cannot be written
// (a folder replaced by a file, a full file system), the station stopped in
// the middle of a filing, and the program started without an installation.
// After every fault each sample ends exactly once in "analyzed" with its
// result in "new_results" and the archive, or in "failed" with a message.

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
  const bool done = run_until([&] { return settled(samples.size()); }, 120.0);
  if (process_running(frozen)) {
    ::kill(frozen, SIGKILL);
    ::kill(frozen, SIGCONT);
  }
  ASSERT_TRUE(done);
  EXPECT_FALSE(process_running(frozen));
  EXPECT_GE(station->instance_generation(0) + station->instance_generation(1), 3);
  expect_filed(samples);
}

// The engine's configuration does not load (a damaged file) when the
// station starts; the file is mended before samples come. The engine
// without a configuration answers the hand-over with an error of its own:
// it is replaced (the new engine loads the mended file) and the samples are
// fitted on it, without counting against them (one allowed attempt: a
// counted failure would send a sample to "failed").
TEST_F(StationFaultsEndToEnd, AnEngineWhoseConfigurationDidNotLoadIsReplacedAndItsSampleFitted) {
  make_product();
  const fs::path configuration = root / "database/products" / product / "H1" / "quor.oqd";
  ASSERT_TRUE(fs::exists(configuration));
  const fs::path good = configuration.string() + ".good";
  fs::rename(configuration, good);
  std::ofstream(configuration) << "not a configuration\n";
  message_board().clear();
  options.hand_over_attempts = 1;
  start_station(1);
  const auto lines = message_board().lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("could not load") != std::string::npos; }));
  fs::rename(good, configuration);

  const auto samples = measure(2);
  ASSERT_TRUE(run_until([&] { return settled(samples.size()); }, 120.0));
  EXPECT_EQ(station->instance_generation(0), 2);
  EXPECT_TRUE(files_in(head("failed")).empty());
  expect_filed(samples);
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
