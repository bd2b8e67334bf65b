// A traverse scan analysed by real engine processes: 25 positions of the
// demo product measured across one pane, fitted by two engine instances
// with the first-position and other-position parameter sets; one engine is
// killed in the middle of the scan. Every position gets its own result,
// fitted to the values it was simulated with, and the archive holds the scan
// file and every result.

#include <signal.h>

#include <QTimer>
#include <ctime>

#include "inline_frontend/station_objects.h"
#include "inline_frontend/tests/station_end_to_end_support.h"
#include "spectra/scan_data.h"

namespace e2e {
namespace {

class StationTraverseEndToEnd : public station_fixture {
 protected:
  fs::path archive_head() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return root / "archive" / product / std::to_string(tm.tm_year + 1900) / std::to_string(tm.tm_mon + 1) /
           std::to_string(tm.tm_mday) / "H1";
  }
};

TEST_F(StationTraverseEndToEnd, TwentyFivePositionsOnTwoEnginesLoseNoneWhenOneIsKilled) {
  make_product();
  // H1 becomes a scan head with the two parameter sets of a traverse.
  const fs::path settings = root / "database/products" / product / "H1";
  {
    auto lines = lines_of(settings / "info.txt");
    std::ofstream out(settings / "info.txt", std::ios::binary);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == "Default extension" && i + 1 < lines.size()) {
        out << lines[i] << "\r\nscn\r\n";
        ++i;
        continue;
      }
      out << lines[i] << "\r\n";
    }
    if (std::find(lines.begin(), lines.end(), "Default extension") == lines.end()) out << "Default extension\r\nscn\r\n";
  }
  fs::copy_file(settings / "fit_parameters.fps", settings / "first_position.fps");
  fs::copy_file(settings / "fit_parameters.fps", settings / "other_position.fps");

  // 25 simulated samples become the positions 10 .. 250 mm of one scan.
  const fs::path staging = root / "staging";
  const auto samples = measure(25, {"--out", QString::fromStdString(staging.string())});
  ASSERT_EQ(samples.size(), 25u);
  scan_data sc;
  sc.set_size(25, 2, 40);
  for (std::size_t p = 0; p < samples.size(); ++p) {
    sc.positions[p] = 10 * static_cast<std::int32_t>(p + 1);
    sc.sheet_resistance[p] = 10.0f;
    const int k = std::stoi(samples[p].sample.substr(1));
    const std::string position = "___" + std::to_string(10 * k) + "___20___0.std";
    int s = 0;
    for (const char* channel : {"R", "T"}) {
      const auto spectrum = read_channel_spectrum((staging / (samples[p].sample + "___" + channel + position)).string(), 1);
      ASSERT_TRUE(spectrum.has_value()) << samples[p].sample << " " << channel;
      ASSERT_EQ(spectrum->values.size(), 40u);
      sc.x_min[static_cast<std::size_t>(s)] = spectrum->min;
      sc.x_max[static_cast<std::size_t>(s)] = spectrum->max;
      sc.no_points[static_cast<std::size_t>(s)] = 40;
      for (std::int32_t w = 0; w < 40; ++w)
        sc.spectral_data[static_cast<std::size_t>(sc.the_index(static_cast<std::int32_t>(p), s, w))] =
            spectrum->values[static_cast<std::size_t>(w)];
      ++s;
    }
  }
  sc.time_of_measurement = 46000.25;
  ASSERT_TRUE(sc.savetofile((head("new") / "PANE7___traverse.scn").string()));

  options.traverse = true;
  start_station(2);
  // The scan is analysed within ticks; the engine is killed from inside the
  // wait for the fits, once a few results are written.
  int killed = 0;
  const auto watcher = std::make_shared<QTimer>();
  QObject::connect(watcher.get(), &QTimer::timeout, [&] {
    if (killed != 0 || results().size() < 4) return;
    const auto engines = children_of(::getpid());
    if (engines.size() < 2) return;
    killed = engines[1];
    ::kill(killed, SIGKILL);
  });
  watcher->start(50);
  ASSERT_TRUE(run_until([&] { return files_in(head("new")).empty(); }, 400.0));
  watcher->stop();
  ASSERT_NE(killed, 0) << "the scan ended before an engine could be killed";
  // The killed engine is replaced, at the latest on the ticks after the scan.
  EXPECT_TRUE(run_until([&] { return station->instance_generation(0) + station->instance_generation(1) >= 3; }, 30.0));

  // Every position: its result, fitted to the values it was made with.
  std::vector<std::string> expected;
  for (std::size_t p = 0; p < samples.size(); ++p) {
    const std::string name = "PANE7___0___" + std::to_string(10 * (p + 1)) + ".txt";
    expected.push_back(name);
    const auto r = read_result(head("analyzed") / name);
    ASSERT_EQ(r.values.count("d_top"), 1u) << name;
    EXPECT_NEAR(r.values.at("d_top"), samples[p].d_top, thickness_tolerance_nm) << name;
    EXPECT_NEAR(r.values.at("d_tco"), samples[p].d_tco, thickness_tolerance_nm) << name;
    EXPECT_NEAR(r.values.at("omega_p"), samples[p].omega_p, plasma_frequency_tolerance) << name;
    ASSERT_GE(r.trailer.size(), 8u);
    EXPECT_EQ(r.trailer[3], "H1");
    EXPECT_EQ(r.trailer[5], "0");
    EXPECT_EQ(r.trailer[6], std::to_string(10 * (p + 1)));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(results(), expected);
  EXPECT_TRUE(fs::exists(head("analyzed") / "PANE7___traverse.scn"));
  EXPECT_EQ(files_in(measurements() / "new_results").size(), 25u);
  // The archive: the scan file and every position's result.
  auto archived = files_in(archive_head());
  EXPECT_NE(std::find(archived.begin(), archived.end(), "PANE7___traverse.scn"), archived.end());
  archived.erase(std::remove(archived.begin(), archived.end(), "PANE7___traverse.scn"), archived.end());
  EXPECT_EQ(archived, expected);
  expect_road_empty();
  EXPECT_EQ(station->pending_filings(), 0);
}

}  // namespace
}  // namespace e2e
