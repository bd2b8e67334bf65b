#pragma once
// The station against real engine processes: a demo installation written by
// the demo product generator, measurements simulated by it, and helpers that
// read the station's folders and result files.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/record_slot_file.h"
#include "core/settings_pairs.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "core/timing.h"
#include "inline_frontend/automation_engine_instance.h"
#include "inline_frontend/station.h"

// The build names the programs; without them (no window build) the tests skip.
#if defined(OPTICS_ENGINE_PATH) && defined(DEMO_PRODUCT_PATH)
#include "core/gui/qt_event_pump.h"
#define STATION_E2E_PROGRAMS 1
#else
#define OPTICS_ENGINE_PATH ""
#define DEMO_PRODUCT_PATH ""
#define STATION_E2E_PROGRAMS 0
#endif
#ifndef INLINE_STATION_PATH
#define INLINE_STATION_PATH ""
#endif

namespace e2e {

namespace fs = std::filesystem;

inline std::vector<std::string> files_in(const fs::path& folder, const std::string& suffix = "") {
  std::vector<std::string> v;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return v;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file()) {
      const std::string name = e.path().filename().string();
      if (suffix.empty() || (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0))
        v.push_back(name);
    }
  std::sort(v.begin(), v.end());
  return v;
}

inline std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The generating values of one demo sample.
struct truth {
  std::string sample;
  double d_top = 0, d_tco = 0, omega_p = 0;
};

// Name/value pairs of a result file up to its "---" line, and what follows.
struct result_file {
  std::map<std::string, double> values;
  std::vector<std::string> trailer;
};

inline result_file read_result(const fs::path& p) {
  result_file r;
  const auto lines = lines_of(p);
  std::size_t i = 0;
  for (; i + 1 < lines.size() && lines[i] != "---"; i += 2) r.values[lines[i]] = std::strtod(lines[i + 1].c_str(), nullptr);
  for (++i; i < lines.size(); ++i) r.trailer.push_back(lines[i]);
  return r;
}

// Ids of the running engine processes that are children of a process (its
// engine instances); other children, as the fuzz corpora's folder watcher
// of a test program that ran them before, are not counted.
inline std::vector<int> children_of(int parent) {
  // The command name the kernel keeps: the program's file name, at most 15 characters.
  const std::string engine = fs::path(OPTICS_ENGINE_PATH).filename().string().substr(0, 15);
  std::vector<int> pids;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (stat.substr(open + 1, close - open - 1) != engine) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z') pids.push_back(std::stoi(name));
  }
  return pids;
}

inline bool process_running(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Runs a program to its end; its standard output.
inline std::string run_program(const std::string& program, const QStringList& arguments, int* exit_code = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(QString::fromStdString(program), arguments);
  p.waitForFinished(120000);
  if (exit_code) *exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  const std::string err = p.readAllStandardError().toStdString();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) ADD_FAILURE() << program << " failed: " << err;
  return p.readAllStandardOutput().toStdString();
}

class station_fixture : public ::testing::Test {
 protected:
  static constexpr const char* product = "demo_glass";
  static constexpr double thickness_tolerance_nm = 2.0;
  static constexpr double plasma_frequency_tolerance = 300.0;  // 1/cm

  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "station_end_to_end";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
#if STATION_E2E_PROGRAMS
    install_qt_event_pump();
#endif
  }

  void SetUp() override {
    if (!STATION_E2E_PROGRAMS) GTEST_SKIP() << "the engine program is not built";
    root = fs::temp_directory_path() / ("station_e2e_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    // The engines are found through the installation's list of automation
    // servers; their per-user folders lie in the installation too.
    environment.set("XDG_CONFIG_HOME", (root / "config").string());
    environment.set("XDG_DATA_HOME", (root / "data").string());
    options.executable_path = (root / "lumexa_inline").string();
    options.closed_file_interval_ms = 20;
    options.retry_wait_ms = 200;
    options.fit_time_margin_seconds = 20.0;
    options.stop_wait_limit_seconds = 20.0;
  }

  void TearDown() override {
    if (station) station->close();
    station.reset();
    if (!root.empty() && !std::getenv("KEEP_STATION_E2E")) fs::remove_all(root);
  }

  void make_product(const std::string& name = product, const std::string& station_program = "") {
    run_program(DEMO_PRODUCT_PATH, {QString::fromStdString(root.string()), "--product", QString::fromStdString(name),
                                    "--engine", OPTICS_ENGINE_PATH, "--station",
                                    QString::fromStdString(station_program), "--points", "40", "--time-limit", "8"});
  }

  // Simulated samples; extra arguments go to the generator.
  std::vector<truth> measure(int samples, QStringList extra = {}) {
    QStringList args{"--measure", QString::fromStdString(root.string()), "--samples", QString::number(samples)};
    args += extra;
    std::istringstream out(run_program(DEMO_PRODUCT_PATH, args));
    std::vector<truth> v;
    truth t;
    while (out >> t.sample >> t.d_top >> t.d_tco >> t.omega_p) v.push_back(t);
    EXPECT_EQ(static_cast<int>(v.size()), samples);
    return v;
  }

  void start_station(int instances = 1) {
    options.number_of_instances = instances;
    station = std::make_unique<Tlumexa_inline_analysis>(
        options, automation_engine_factory({}, station_engine_start_options(get_kalda_path(options.executable_path))));
    ASSERT_TRUE(station->start());
    ASSERT_TRUE(station->online());
    station->tick();  // the first tick only minimises
  }

  // Ticks (with short pauses that keep events flowing) until the condition
  // holds or the time is up. The condition is asked right after each tick
  // too: a short fit may start and end within one pause.
  template <class F>
  bool run_until(F done, double seconds = 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      station->tick();
      if (done()) return true;
      Delay(20);
    }
    return done();
  }

  fs::path measurements(const std::string& p = product) const { return root / "database/products" / p / "measurements"; }
  fs::path head(const std::string& sub, const std::string& p = product) const { return measurements(p) / "H1" / sub; }

  // The result files of the head (not "last.txt") whose filing has ended:
  // results are filed beside the station's thread, and one in "analyzed"
  // whose filing record still lies in "in progress" is being filed.
  std::vector<std::string> results(const std::string& p = product) const {
    auto v = files_in(head("analyzed", p), ".txt");
    const std::set<std::string> being_filed = results_being_filed(p);
    std::erase_if(v, [&](const std::string& name) { return name == "last.txt" || being_filed.count(name); });
    return v;
  }

  // The result files named by the filing records in the head's "in
  // progress" folder: in record files of their own and in its slot files.
  std::set<std::string> results_being_filed(const std::string& p = product) const {
    std::set<std::string> names;
    auto add = [&](const settings_lines& lines) {
      station_filing f;
      if (read_filing_record(lines, f)) names.insert(f.results_fn);
    };
    settings_lines lines;
    for (const auto& name : files_in(head("in progress", p), ".filing"))
      if (read_settings_file((head("in progress", p) / name).string(), lines)) add(lines);
    for (const auto& name : files_in(head("in progress", p) / ".filing slots")) {
      record_slot_reading slot;
      if (read_record_slot((head("in progress", p) / ".filing slots" / name).string(), slot) && !slot.bytes.empty())
        add(settings_lines_from_bytes(slot.bytes));
    }
    return names;
  }

  static std::string result_name(const truth& t) {
    // Positions of demo sample k (from 1): x = 10 k, y = 20, z = 0.
    const int k = std::stoi(t.sample.substr(1));
    return t.sample + "___" + std::to_string(10 * k) + "___20___0.txt";
  }

  void expect_fitted(const truth& t, const std::string& p = product) {
    const auto r = read_result(head("analyzed", p) / result_name(t));
    ASSERT_EQ(r.values.count("d_top"), 1u) << t.sample;
    EXPECT_NEAR(r.values.at("d_top"), t.d_top, thickness_tolerance_nm) << t.sample;
    EXPECT_NEAR(r.values.at("d_tco"), t.d_tco, thickness_tolerance_nm) << t.sample;
    EXPECT_NEAR(r.values.at("omega_p"), t.omega_p, plasma_frequency_tolerance) << t.sample;
    EXPECT_NEAR(r.values.at("total thickness"), r.values.at("d_top") + r.values.at("d_tco"), 0.01) << t.sample;
  }

  // Nothing waits in "new" or "in progress".
  void expect_road_empty(const std::string& p = product) {
    EXPECT_TRUE(files_in(head("new", p)).empty());
    EXPECT_TRUE(files_in(head("in progress", p)).empty());
  }

  static inline QCoreApplication* app_ = nullptr;
  const scoped_error_popups popups_{false};
  fs::path root;
  scoped_environment environment;  // inherited by the engines while the test runs
  station_options options;
  std::unique_ptr<Tlumexa_inline_analysis> station;
};

}  // namespace e2e
