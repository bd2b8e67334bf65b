// The scan-file road of the station and the correction spectra of the
// individual-spectra road, driven tick by tick against scripted engines in a
// temporary installation.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "inline_frontend/station.h"
#include "inline_frontend/tests/fake_engine.h"
#include "inline_frontend/tests/station_fixture.h"
#include "spectra/scan_data.h"
#include "spectra/spc_files.h"

namespace fs = std::filesystem;

namespace {

// A scan of the given head numbers: 3 spectra of up to 4 points; value
// (position, spectrum, point) = 100 p + 10 s + w; sheet resistance 5.5 + p.
scan_data make_scan(const std::vector<std::int32_t>& heads) {
  scan_data sc;
  sc.set_size(static_cast<std::int32_t>(heads.size()), 3, 4);
  for (std::size_t p = 0; p < heads.size(); ++p) {
    sc.positions[p] = heads[p];
    sc.sheet_resistance[p] = 5.5f + static_cast<float>(p);
  }
  const std::int32_t points[] = {4, 3, 2};
  for (std::int32_t s = 0; s < 3; ++s) {
    sc.x_min[static_cast<std::size_t>(s)] = 400.0f + 100.0f * s;
    sc.x_max[static_cast<std::size_t>(s)] = 800.0f + 100.0f * s;
    sc.no_points[static_cast<std::size_t>(s)] = points[s];
  }
  for (std::int32_t p = 0; p < sc.no_positions; ++p)
    for (std::int32_t s = 0; s < 3; ++s)
      for (std::int32_t w = 0; w < 4; ++w)
        sc.spectral_data[static_cast<std::size_t>(sc.the_index(p, s, w))] = static_cast<float>(100 * p + 10 * s + w);
  sc.time_of_measurement = 45000.5;  // 15 March 2023, noon
  return sc;
}

class StationScan : public station_fixture {
 protected:
  StationScan() : station_fixture("station_scan_test_", 20) {}
  void SetUp() override {
    station_fixture::SetUp();
    // Head 1 delivers the scan files; heads 2 and 3 are the positions' heads.
    make_product({{"SC", "scn", 30.0f}, {"A", "dat", 11.0f}, {"B", "dat", 22.0f}});
    write_text(pf() / "A/fit_parameters.fps", "A");
    write_text(pf() / "B/fit_parameters.fps", "B");
    options.scan_poll_interval_ms = 0;
    message_board().clear();
  }

  fs::path pf() const { return product_folder("P1"); }
  void make_product(const std::vector<head_spec>& heads) { station_fixture::make_product("P1", heads); }
  fs::path head_folder(const std::string& sub, const std::string& head = "SC") const {
    return pf() / "measurements" / head / sub;
  }
  void drop_scan(const std::string& file, const scan_data& sc) {
    ASSERT_TRUE(sc.savetofile((head_folder("new") / file).string()));
  }
  static std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool no_temporary_files() const {
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.path().extension() == ".tmp") return false;
    return true;
  }
};

TEST_F(StationScan, EveryPositionIsFittedWithItsOwnHeadAndTheScanIsFiled) {
  const scan_data sc = make_scan({2, 3});
  drop_scan("S7___line4.scn", sc);
  const auto original = read_file_bytes((head_folder("new") / "S7___line4.scn").string());
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));

  const auto& engine = *factory.created[0];
  EXPECT_EQ(engine.starts, 2);
  EXPECT_EQ(engine.parameter_sets,
            (std::vector<std::string>{kalda + "database/products/P1/A/fit_parameters.fps",
                                      kalda + "database/products/P1/B/fit_parameters.fps"}));
  EXPECT_EQ(engine.time_thresholds, (std::vector<float>{11.0f, 22.0f}));
  // The head has two channels: the scan's third spectrum is not handed over.
  ASSERT_EQ(engine.spectra.size(), 4u);
  EXPECT_EQ(engine.spectra[0].number, 1);
  EXPECT_EQ(engine.spectra[0].x_min, 400.0f);
  EXPECT_EQ(engine.spectra[0].x_max, 800.0f);
  EXPECT_EQ(engine.spectra[0].points, 4);
  EXPECT_EQ(engine.spectra[0].text, "");
  EXPECT_EQ(engine.spectra[0].values, (std::vector<float>{0, 1, 2, 3}));
  EXPECT_EQ(engine.spectra[1].number, 2);
  EXPECT_EQ(engine.spectra[1].points, 3);
  EXPECT_EQ(engine.spectra[1].values, (std::vector<float>{10, 11, 12}));
  EXPECT_EQ(engine.spectra[3].values, (std::vector<float>{110, 111, 112}));
  // The sheet resistance follows every spectrum.
  EXPECT_EQ(engine.sheet_resistances, (std::vector<float>{5.5f, 5.5f, 6.5f, 6.5f}));
  // Each fit was handed over after the previous one had ended.
  const auto& calls = engine.calls;
  const auto second_set = std::find(std::find(calls.begin(), calls.end(), "fit_parameter_set") + 1, calls.end(),
                                    "fit_parameter_set");
  EXPECT_NE(std::find(calls.begin(), second_set, "rating"), second_set);

  // One result per position in its head's folders; the text names the scan head.
  EXPECT_EQ(names_in(head_folder("analyzed", "A")), std::vector<std::string>{"S7.txt"});
  EXPECT_EQ(names_in(head_folder("analyzed", "B")), std::vector<std::string>{"S7.txt"});
  EXPECT_EQ(names_in(pf() / "measurements/new_results"), (std::vector<std::string>{"A___S7.txt", "B___S7.txt"}));
  const auto text = lines_of(head_folder("analyzed", "A") / "S7.txt");
  ASSERT_EQ(text.size(), 16u);
  EXPECT_EQ(std::vector<std::string>(text.begin(), text.begin() + 9),
            (std::vector<std::string>{"thickness", "100.5", "n", "1.25", "quality", "0.5", "---", "0.125", "good"}));
  EXPECT_EQ(std::vector<std::string>(text.begin() + 10, text.end()),
            (std::vector<std::string>{"SC", "S7", "-100000", "-100000", "-100000", "Modul updates in fit routine: 42"}));

  // The scan file is in "analyzed" unchanged, and archived with the last position's head.
  EXPECT_EQ(names_in(head_folder("analyzed")), std::vector<std::string>{"S7___line4.scn"});
  EXPECT_EQ(read_file_bytes((head_folder("analyzed") / "S7___line4.scn").string()), original);
  int scans = 0, results = 0;
  for (const auto& f : files_below(root / "archive")) {
    const fs::path p(f);
    if (p.extension() == ".scn") {
      ++scans;
      EXPECT_EQ(p.parent_path().filename(), "B") << f;
    } else {
      ++results;
    }
  }
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(results, 2);
  EXPECT_FALSE(station->instance_busy(0));
  EXPECT_TRUE(no_temporary_files());
}

TEST_F(StationScan, PositionsWithoutParameterSetOrHeadAreSkipped) {
  fs::remove(pf() / "B/fit_parameters.fps");
  drop_scan("S1.scn", make_scan({3, 9, 2}));
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  EXPECT_EQ(factory.created[0]->starts, 1);
  EXPECT_EQ(names_in(head_folder("analyzed", "B")), std::vector<std::string>{});
  EXPECT_EQ(names_in(head_folder("analyzed", "A")), std::vector<std::string>{"S1.txt"});
  EXPECT_EQ(names_in(head_folder("analyzed")), std::vector<std::string>{"S1.scn"});
  EXPECT_TRUE(board_has("names head 9"));
}

TEST_F(StationScan, ScanWithoutPositionsIsFiledWithoutResults) {
  drop_scan("E.scn", make_scan({}));
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  EXPECT_EQ(factory.created[0]->starts, 0);
  EXPECT_EQ(names_in(head_folder("analyzed")), std::vector<std::string>{"E.scn"});
  EXPECT_TRUE(names_in(pf() / "measurements/new_results").empty());
}

TEST_F(StationScan, InvalidDataLeavesOutPairsAndIterations) {
  factory.setup = [](fake_engine_state& s, int) { s.rating = "Invalid data"; };
  drop_scan("S1.scn", make_scan({2}));
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  const auto text = lines_of(head_folder("analyzed", "A") / "S1.txt");
  ASSERT_EQ(text.size(), 9u);
  EXPECT_EQ(text[0], "---");
  EXPECT_EQ(text[2], "Invalid data");
}

TEST_F(StationScan, OneScanFilePerTickInNameOrderAndOnlyThisInstancesFiles) {
  write_text(root / "lumexa_inline_instance.ini", "3\n");
  drop_scan("S2.sc3", make_scan({2}));
  drop_scan("S1.sc3", make_scan({2}));
  drop_scan("S0.scn", make_scan({2}));
  drop_scan("S0.sc4", make_scan({2}));
  start();
  EXPECT_EQ(station->this_instance(), 3);
  station->tick();
  EXPECT_EQ(names_in(head_folder("analyzed")), std::vector<std::string>{"S1.sc3"});
  station->tick();
  EXPECT_EQ(names_in(head_folder("analyzed")), (std::vector<std::string>{"S1.sc3", "S2.sc3"}));
  station->tick();
  EXPECT_EQ(names_in(head_folder("new")), (std::vector<std::string>{"S0.sc4", "S0.scn"}));
  EXPECT_EQ(factory.created[0]->starts, 2);
}

TEST_F(StationScan, DamagedScanFileGoesToFailedAndTheRoadGoesOn) {
  options.hand_over_attempts = 2;
  write_text(head_folder("new") / "A0.scn", "this is no scan");
  drop_scan("B1.scn", make_scan({2}));
  start();
  station->tick();
  EXPECT_EQ(names_in(head_folder("new")), (std::vector<std::string>{"A0.scn", "B1.scn"}));
  station->tick();
  EXPECT_EQ(names_in(head_folder("failed")), std::vector<std::string>{"A0.scn"});
  EXPECT_EQ(lines_of(head_folder("failed") / "A0.scn"), std::vector<std::string>{"this is no scan"});
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  EXPECT_EQ(names_in(head_folder("analyzed")), std::vector<std::string>{"B1.scn"});
}

TEST_F(StationScan, FailedHandOverKeepsTheScanInNew) {
  factory.setup = [](fake_engine_state& s, int) {
    s.fail_on = "import_measured_spectrum_via_variant";
    s.fail_times = 1;
  };
  drop_scan("S1.scn", make_scan({2, 3}));
  start();
  station->tick();
  EXPECT_EQ(names_in(head_folder("new")), std::vector<std::string>{"S1.scn"});
  EXPECT_TRUE(names_in(head_folder("analyzed")).empty());
  EXPECT_EQ(factory.created[0]->starts, 0);
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  EXPECT_EQ(names_in(pf() / "measurements/new_results"), (std::vector<std::string>{"A___S1.txt", "B___S1.txt"}));
}

// An error of the engine's own during a scan's fits: the engine is
// replaced and the scan analysed on the new one, without counting against
// the file (one allowed attempt: a counted failure would send it to "failed").
TEST_F(StationScan, EngineFaultReplacesTheEngineWithoutCountingAgainstTheScan) {
  options.hand_over_attempts = 1;
  factory.setup = [](fake_engine_state& s, int index) {
    if (index != 0) return;
    s.fail_on = "fit_iterations";
    s.fail_kind = engine_error::kind::engine_fault;
  };
  drop_scan("S1.scn", make_scan({2, 3}));
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  ASSERT_EQ(factory.created.size(), 2u);
  EXPECT_EQ(station->instance_generation(0), 2);
  EXPECT_TRUE(names_in(head_folder("failed")).empty());
  EXPECT_EQ(names_in(head_folder("analyzed")), std::vector<std::string>{"S1.scn"});
  EXPECT_EQ(names_in(pf() / "measurements/new_results"), (std::vector<std::string>{"A___S1.txt", "B___S1.txt"}));
}

TEST_F(StationScan, EngineThatDiesIsRecreatedAndTheScanAnalysedAgain) {
  factory.setup = [](fake_engine_state& s, int index) { s.die_at_first_poll = index == 0; };
  drop_scan("S1.scn", make_scan({2}));
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  ASSERT_GE(factory.created.size(), 2u);
  EXPECT_EQ(factory.created[1]->starts, 1);
  EXPECT_EQ(names_in(head_folder("analyzed", "A")), std::vector<std::string>{"S1.txt"});
}

TEST_F(StationScan, FitBeyondItsTimeLimitIsStoppedAndMarked) {
  factory.setup = [](fake_engine_state& s, int) { s.never_finishes = true; };
  options.now = [this] { return clock_now += std::chrono::seconds(5); };  // every look at the clock: 5 s
  drop_scan("S1.scn", make_scan({2}));
  start();
  station->tick();
  EXPECT_EQ(factory.created[0]->stops, 1);
  const auto text = lines_of(head_folder("analyzed", "A") / "S1.txt");
  ASSERT_EQ(text.size(), 16u);
  EXPECT_EQ(text[8], std::string("good - ") + time_limit_mark);
}

TEST_F(StationScan, CloseDuringAFitLeavesTheScanInNew) {
  factory.setup = [](fake_engine_state& s, int) { s.never_finishes = true; };
  int looks = 0;
  options.now = [&] {
    if (++looks == 3) station->close();  // the window closes while the tick waits
    return clock_now;
  };
  drop_scan("S1.scn", make_scan({2, 3}));
  start();
  station->tick();
  EXPECT_EQ(names_in(head_folder("new")), std::vector<std::string>{"S1.scn"});
  EXPECT_TRUE(names_in(head_folder("analyzed")).empty());
  EXPECT_EQ(factory.created[0]->shutdowns, 1);
}

TEST_F(StationScan, ScanHeldOpenByAWriterWaits) {
  start();
  const scan_data sc = make_scan({2});
  const auto bytes = sc.to_bytes();
  const std::string target = (head_folder("new") / "S1.scn").string();
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // Holds the file open for writing.
    ::execl("/bin/sh", "sh", "-c", "exec 3>>\"$0\"; exec sleep 30", target.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 200 && !fs::exists(target); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  {
    std::ofstream(target, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  station->tick();
  station->tick();
  EXPECT_EQ(factory.created[0]->starts, 0);
  EXPECT_EQ(names_in(head_folder("new")), std::vector<std::string>{"S1.scn"});
  ::kill(writer, SIGTERM);
  ::waitpid(writer, nullptr, 0);
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  EXPECT_EQ(factory.created[0]->starts, 1);
}

TEST_F(StationScan, AnalysedScanOfTheSameNameIsNotReplaced) {
  write_text(head_folder("analyzed") / "S1.scn", "older analysis");
  drop_scan("S1.scn", make_scan({2}));
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  EXPECT_EQ(lines_of(head_folder("analyzed") / "S1.scn"), std::vector<std::string>{"older analysis"});
  // The new one is kept beside it under its temporary name.
  EXPECT_EQ(names_in(head_folder("analyzed")).size(), 2u);
  EXPECT_TRUE(board_has("could not be renamed!"));
}

// The head writes a scan file again while the station analyses it (the
// new file replaces the one being analysed): the new scan is not filed as
// the analysed one nor deleted, it stays in "new" and is analysed in the
// next round, with a message.
TEST_F(StationScan, AScanWrittenAgainWhileItIsAnalysedStaysForTheNextRound) {
  drop_scan("S1.scn", make_scan({2}));
  const fs::path staging = root / "staging.scn";
  ASSERT_TRUE(make_scan({3, 3}).savetofile(staging.string()));
  const std::string second = read_bytes(staging);
  bool written_again = false;
  options.intake_step = [&](const std::string& step) {
    if (written_again || step != "analysed S1.scn") return;
    written_again = true;
    fs::rename(staging, head_folder("new") / "S1.scn");
  };
  start();
  ASSERT_TRUE(tick_until([&] { return written_again && names_in(head_folder("new")).empty(); }));
  EXPECT_EQ(factory.created[0]->starts, 3);  // the first scan's position, then the second's two
  EXPECT_EQ(read_bytes(head_folder("analyzed") / "S1.scn"), second);
  EXPECT_EQ(names_in(head_folder("analyzed")), std::vector<std::string>{"S1.scn"});
  EXPECT_TRUE(board_has("was written again while it was analysed"));
}

// "new_results" cannot be written (the folder replaced by a file): the
// positions' results are kept in filing records, told once, and written
// when the folder is back, also after a restart; the scan file is filed.
TEST_F(StationScan, ResultsOfPositionsWaitForAResultFolderThatCannotBeWritten) {
  const fs::path results = pf() / "measurements/new_results";
  fs::create_directories(results);
  fs::rename(results, root / "results_aside");
  write_text(results, "not a folder");
  drop_scan("S7.scn", make_scan({2, 3}));
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  for (int i = 0; i < 5; ++i) station->tick();
  EXPECT_EQ(station->pending_filings(), 2);
  EXPECT_TRUE(fs::exists(head_folder("analyzed", "A") / "S7.txt"));
  int told = 0;
  for (const auto& line : message_board().lines())
    if (line.find("could not be written") != std::string::npos) ++told;
  EXPECT_EQ(told, 1);
  station.reset();
  start();
  EXPECT_EQ(station->pending_filings(), 2);
  fs::remove(results);
  fs::rename(root / "results_aside", results);
  ASSERT_TRUE(tick_until([&] { return station->pending_filings() == 0; }));
  EXPECT_EQ(names_in(results), (std::vector<std::string>{"A___S7.txt", "B___S7.txt"}));
  EXPECT_TRUE(names_in(head_folder("in progress", "A")).empty());
  EXPECT_TRUE(no_temporary_files());
}

// A scan file's fits run inside one tick: the heartbeat goes on while the
// engine answers, however long the tick takes.
TEST_F(StationScan, TheHeartbeatGoesOnWhileTheScanFitsAnswer) {
  factory.setup = [](fake_engine_state& s, int) { s.fit_polls = 3; };
  drop_scan("S1.scn", make_scan({2, 3}));
  start();
  bool beat_missing = false;
  int polls = 0;
  factory.created[0]->on_call = [&](const std::string& member) {
    if (member != "fitting") return;
    ++polls;
    clock_now += std::chrono::seconds(15);  // each poll 15 s after the one before
    fs::remove(station->live_signal_file());
    station->heartbeat_tick();
    beat_missing = beat_missing || !fs::exists(station->live_signal_file());
  };
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).empty(); }));
  EXPECT_GE(polls, 4);
  EXPECT_FALSE(beat_missing);
}

// ---- correction spectra on the individual-spectra road ----

class StationCorrection : public StationScan {
 protected:
  void SetUp() override {
    StationScan::SetUp();
    fs::remove_all(root / "database/products");
    make_product({{"H1", "dat", 30.0f}});
    for (const char* channel : {"R", "T"})
      write_text(head_folder("new", "H1") / ("S1___" + std::string(channel) + "___10___20___0.dat"),
                 "400 0.5\n800 0.6\n");
  }
};

TEST_F(StationCorrection, SpcCorrectionsReachTheEngine) {
  spectrum_record correction;
  correction.min = 380;
  correction.max = 780;
  correction.values = {1.0f, 0.5f, 0.25f, 0.125f, 0.75f};
  ASSERT_TRUE(export_spc_file((pf() / "H1/correction___R.spc").string(), correction).ok);
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new", "H1")).empty() && !station->instance_busy(0); }));
  const auto& engine = *factory.created[0];
  // T has no correction file: the neutral correction is not handed over.
  ASSERT_EQ(engine.corrections.size(), 1u);
  EXPECT_EQ(engine.corrections[0].name, "R");
  EXPECT_EQ(engine.corrections[0].minimum, 380.0f);
  EXPECT_EQ(engine.corrections[0].maximum, 780.0f);
  EXPECT_EQ(engine.corrections[0].points, 5);
  EXPECT_EQ(engine.corrections[0].values, correction.values);
  // It was set before the spectrum of its channel was imported.
  const auto& calls = engine.calls;
  EXPECT_LT(std::find(calls.begin(), calls.end(), "set_correction_by_name") - calls.begin(),
            std::find(calls.begin(), calls.end(), "import_measurement_by_name") - calls.begin());
}

TEST_F(StationCorrection, DamagedCorrectionIsReportedAndNotHandedOver) {
  write_text(pf() / "H1/correction___R.spc", std::string("\0K", 2) + "short");
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new", "H1")).empty() && !station->instance_busy(0); }));
  EXPECT_TRUE(factory.created[0]->corrections.empty());
  EXPECT_TRUE(board_has(spc_damaged_message));
  EXPECT_EQ(factory.created[0]->starts, 1);
}

}  // namespace
