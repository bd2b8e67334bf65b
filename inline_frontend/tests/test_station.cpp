// The road of a measurement through the station, driven tick by tick
// against scripted engines in a temporary installation.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "core/tests/scoped_environment.h"
#include "inline_frontend/station.h"
#include "inline_frontend/tests/fake_engine.h"
#include "inline_frontend/tests/station_fixture.h"

namespace fs = std::filesystem;

namespace {

class Station : public station_fixture {
 protected:
  Station() : station_fixture("station_test_", 30) {}
  void SetUp() override {
    station_fixture::SetUp();
    make_product("P1", {{"H1", "dat", 30.0f}});
  }

  fs::path head_folder(const std::string& sub, const std::string& product = "P1", const std::string& head = "H1") {
    return root / "database/products" / product / "measurements" / head / sub;
  }

  void drop(const std::string& file, const std::string& product = "P1", const std::string& head = "H1") {
    write_text(head_folder("new", product, head) / file, "400 0.5\n800 0.6\n");
  }
  void drop_sample(const std::string& sample, int x, const std::string& product = "P1") {
    drop(sample + "___R___" + std::to_string(x) + "___20___0.dat", product);
    drop(sample + "___T___" + std::to_string(x) + "___20___0.dat", product);
  }

  bool road_empty() { return names_in(head_folder("new")).empty() && names_in(head_folder("in progress")).empty(); }
};

TEST_F(Station, SamplesTravelFromNewToAnalyzedArchiveAndResults) {
  drop_sample("S1", 10);
  drop_sample("S2", 20);
  drop_sample("S3", 30);
  start();
  ASSERT_TRUE(station->online());
  EXPECT_EQ(station->caption(), "P1 title");
  EXPECT_EQ(factory.created[0]->configurations,
            std::vector<std::string>{kalda + "database/products/P1/H1/quor.oqd"});

  ASSERT_TRUE(tick_until([&] { return road_empty() && !station->instance_busy(0); }));
  const auto analyzed = names_in(head_folder("analyzed"));
  EXPECT_EQ(analyzed, (std::vector<std::string>{"S1___10___20___0.txt", "S1___R___10___20___0.dat",
                                                "S1___T___10___20___0.dat", "S2___20___20___0.txt",
                                                "S2___R___20___20___0.dat", "S2___T___20___20___0.dat",
                                                "S3___30___20___0.txt", "S3___R___30___20___0.dat",
                                                "S3___T___30___20___0.dat", "last.txt"}));
  EXPECT_EQ(names_in(root / "database/products/P1/measurements/new_results"),
            (std::vector<std::string>{"H1___S1___10___20___0.txt", "H1___S2___20___20___0.txt",
                                      "H1___S3___30___20___0.txt"}));

  // Every import read the sample's copy in "in progress".
  const auto& engine = *factory.created[0];
  ASSERT_EQ(engine.imports.size(), 6u);
  for (const auto& [file, existed] : engine.imports) {
    EXPECT_NE(file.find("/in progress/"), std::string::npos);
    EXPECT_TRUE(existed) << file;
  }
  EXPECT_EQ(engine.descriptions.front(), "S1 10 20 0");
  EXPECT_EQ(engine.starts, 3);

  // The result text: pairs, separator, deviation, rating, time, head, sample, positions.
  const auto text = lines_of(head_folder("analyzed") / "S2___20___20___0.txt");
  ASSERT_EQ(text.size(), 15u);
  EXPECT_EQ(std::vector<std::string>(text.begin(), text.begin() + 9),
            (std::vector<std::string>{"thickness", "100.5", "n", "1.25", "quality", "0.5", "---", "0.125", "good"}));
  EXPECT_EQ(std::vector<std::string>(text.begin() + 10, text.end()),
            (std::vector<std::string>{"H1", "S2", "20", "20", "0"}));
  EXPECT_EQ(lines_of(head_folder("analyzed") / "last.txt")[11], "S3");

  // The dated archive holds the spectra and the results.
  int archived = 0;
  for (const auto& e : fs::recursive_directory_iterator(root / "archive"))
    if (e.is_regular_file()) {
      ++archived;
      EXPECT_EQ(e.path().parent_path().filename(), "H1");
    }
  EXPECT_EQ(archived, 9);

  station->heartbeat_tick();
  EXPECT_TRUE(fs::exists(root / "live_signals/lumexa_inline.alv"));
  EXPECT_TRUE(fs::exists(root / "lumexa_inline_messages.txt"));
  // No temporary file is left anywhere.
  for (const auto& e : fs::recursive_directory_iterator(root))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

// The installation in memory (/dev/shm where there is one), where the
// flushes of thousands of filings cost nothing.
class StationInMemory : public Station {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::optional<scoped_environment_variable> in_memory;
    if (fs::is_directory("/dev/shm", ec)) in_memory.emplace("TMPDIR", "/dev/shm");
    Station::SetUp();
  }
};

// A station files samples without end: its message list keeps its newest
// lines, so what it holds levels off however many samples it files.
TEST_F(StationInMemory, WhatTheStationKeepsLevelsOffOverThousandsOfSamples) {
  options.message_lines_kept = 60;
  factory.setup = [](fake_engine_state& s, int) { s.records = false; };
  start(2);
  int filed = 0;
  std::size_t most = 0, heap_at_1000 = 0;
  while (filed < 2000) {
    for (int i = 0; i < 100; ++i, ++filed)
      for (const char* channel : {"R", "T"})
        write_text(head_folder("new") / ("S" + std::to_string(filed) + "___" + channel + "___10___20___0.dat"),
                   "400 0.5\n600 0.55\n800 0.6\n");
    ASSERT_TRUE(tick_until([&] {
      return road_empty() && !station->instance_busy(0) && !station->instance_busy(1) && station->pending_filings() == 0;
    }, 400));
    most = std::max(most, station->messages().size());
    if (filed == 1000) heap_at_1000 = mallinfo2().uordblks;
  }
  EXPECT_EQ(names_in(head_folder("analyzed")).size(), 3u * 2000 + 1);  // with "last.txt"
  EXPECT_EQ(most, 60u);
  // The heap in use levels off: the second thousand samples leave less
  // than 50 bytes each (one line of the list kept for each would be more).
  const std::size_t heap_at_2000 = mallinfo2().uordblks;
  EXPECT_LT(heap_at_2000, heap_at_1000 + 50 * 1000) << heap_at_1000 << " -> " << heap_at_2000;
  EXPECT_GE(station->messages_added(), 6u * 2000);
  // The newest lines are kept.
  EXPECT_NE(std::find(station->messages().begin(), station->messages().end(), "Results for sample S1999  20"),
            station->messages().end());
}

TEST_F(Station, StartValuesComeFromThePreviousResult) {
  write_text(head_folder("analyzed") / "S1___10___20___0.txt", "thickness\n1,5\nbad\nxyz\nlast\n");
  write_text(head_folder("analyzed") / "last.txt", "other\n7\n");
  drop_sample("S1", 10);
  start();
  station->tick();
  const auto& calls = factory.created[0]->calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_fit_parameter_by_name thickness"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_fit_parameter_by_name bad"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_fit_parameter_by_name other"), 0);
}

TEST_F(Station, TwoInstancesShareTheWork) {
  factory.setup = [](fake_engine_state& s, int) { s.fit_polls = 3; };
  drop_sample("S1", 10);
  drop_sample("S2", 20);
  drop_sample("S3", 30);
  start(2);
  station->tick();
  EXPECT_TRUE(station->instance_busy(0));
  EXPECT_TRUE(station->instance_busy(1));
  EXPECT_EQ(factory.created[0]->starts, 1);
  EXPECT_EQ(factory.created[1]->starts, 1);
  // The third sample waits in "new" until an instance is free.
  EXPECT_EQ(names_in(head_folder("new")).size(), 2u);
  ASSERT_TRUE(tick_until([&] { return road_empty() && !station->instance_busy(0) && !station->instance_busy(1); }));
  EXPECT_EQ(factory.created[0]->starts + factory.created[1]->starts, 3);
  EXPECT_EQ(names_in(root / "database/products/P1/measurements/new_results").size(), 3u);
}

TEST_F(Station, SampleWaitsForAllItsFiles) {
  start();
  drop("S1___R___10___20___0.dat");
  station->tick();
  station->tick();
  EXPECT_EQ(factory.created[0]->starts, 0);
  EXPECT_EQ(names_in(head_folder("new")), std::vector<std::string>{"S1___R___10___20___0.dat"});
  drop("S1___T___10___20___0.dat");
  station->tick();
  EXPECT_EQ(factory.created[0]->starts, 1);
  EXPECT_TRUE(names_in(head_folder("new")).empty());
}

TEST_F(Station, FileHeldOpenByAWriterWaits) {
  start();
  drop("S1___R___10___20___0.dat");
  const std::string t = (head_folder("new") / "S1___T___10___20___0.dat").string();
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::execl("/bin/sh", "sh", "-c", "exec 3>>\"$0\"; echo 400 0.5 >&3; exec sleep 30", t.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until the writer has the file open.
  for (int i = 0; i < 200 && !fs::exists(t); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  station->tick();
  station->tick();
  EXPECT_EQ(factory.created[0]->starts, 0);
  EXPECT_EQ(names_in(head_folder("new")).size(), 2u);
  ::kill(writer, SIGTERM);
  ::waitpid(writer, nullptr, 0);
  station->tick();
  EXPECT_EQ(factory.created[0]->starts, 1);
}

TEST_F(Station, FailingImportReturnsTheFilesAndReleasesTheInstance) {
  options.hand_over_attempts = 2;
  factory.setup = [](fake_engine_state& s, int) { s.fail_on = "import_measurement_by_name"; };
  drop_sample("S1", 10);
  start();
  station->tick();
  EXPECT_FALSE(station->instance_busy(0));
  EXPECT_EQ(factory.created[0]->starts, 0);
  EXPECT_EQ(factory.created[0]->count("update_data"), 0);
  EXPECT_EQ(names_in(head_folder("new")).size(), 2u);
  EXPECT_TRUE(names_in(head_folder("in progress")).empty());
  EXPECT_TRUE(names_in(head_folder("analyzed")).empty());
  EXPECT_TRUE(names_in(root / "database/products/P1/measurements/new_results").empty());

  // The second failure of the same sample files it under "failed".
  station->tick();
  EXPECT_TRUE(names_in(head_folder("new")).empty());
  EXPECT_EQ(names_in(head_folder("failed")).size(), 2u);
  EXPECT_TRUE(names_in(head_folder("analyzed")).empty());
  EXPECT_FALSE(station->instance_busy(0));
  // The instance takes the next sample.
  factory.created.back()->fail_on.clear();
  drop_sample("S2", 20);
  ASSERT_TRUE(tick_until([&] { return road_empty() && !station->instance_busy(0); }));
  EXPECT_EQ(names_in(root / "database/products/P1/measurements/new_results"),
            std::vector<std::string>{"H1___S2___20___20___0.txt"});
}

TEST_F(Station, EngineThatDiesMidFitIsRestartedAndTheSampleIsNotLost) {
  factory.setup = [](fake_engine_state& s, int index) { s.die_at_first_poll = index == 0; };
  drop_sample("S1", 10);
  start();
  station->tick();  // hand-over
  EXPECT_EQ(factory.created[0]->starts, 1);
  station->tick();  // the engine has died
  ASSERT_GE(factory.created.size(), 2u);
  EXPECT_EQ(station->instance_generation(0), 2);
  EXPECT_EQ(factory.created[1]->configurations.size(), 1u);
  ASSERT_TRUE(tick_until([&] { return road_empty() && !station->instance_busy(0); }));
  EXPECT_EQ(factory.created[1]->starts, 1);
  EXPECT_TRUE(fs::exists(head_folder("analyzed") / "S1___10___20___0.txt"));
  EXPECT_TRUE(fs::exists(head_folder("analyzed") / "S1___R___10___20___0.dat"));
}

TEST_F(Station, FitExceedingItsTimeLimitIsStoppedAndMarked) {
  factory.setup = [](fake_engine_state& s, int) { s.never_finishes = true; };
  drop_sample("S1", 10);
  start();
  station->tick();
  station->tick();
  EXPECT_EQ(factory.created[0]->stops, 0);
  clock_now += std::chrono::seconds(41);  // 30 s limit + 10 s margin passed
  station->tick();
  EXPECT_EQ(factory.created[0]->stops, 1);
  ASSERT_TRUE(tick_until([&] { return road_empty() && !station->instance_busy(0); }));
  const auto text = lines_of(head_folder("analyzed") / "S1___10___20___0.txt");
  ASSERT_EQ(text.size(), 15u);
  EXPECT_EQ(text[8], std::string("good - ") + time_limit_mark);
}

TEST_F(Station, ProductChangeDuringAFitFilesTheResultUnderItsOwnProduct) {
  factory.setup = [](fake_engine_state& s, int) { s.fit_polls = 1000; };
  make_product("P2", {{"H1", "dat", 30.0f}});
  drop_sample("S1", 10);
  start();
  station->tick();
  ASSERT_TRUE(station->instance_busy(0));
  fs::remove(root / "database/current_product/P1");
  write_text(root / "database/current_product/P2", "");
  station->tick();  // loads P2, stops the running fit
  EXPECT_EQ(station->product(), "P2");
  EXPECT_EQ(factory.created[0]->stops, 1);
  EXPECT_EQ(factory.created[0]->configurations.back(), kalda + "database/products/P2/H1/quor.oqd");
  factory.created[0]->fit_polls = 1;
  drop_sample("S9", 90, "P2");
  ASSERT_TRUE(tick_until([&] {
    return !station->instance_busy(0) && names_in(head_folder("new", "P2")).empty() &&
           names_in(head_folder("in progress", "P2")).empty();
  }));
  EXPECT_TRUE(fs::exists(head_folder("analyzed", "P1") / "S1___10___20___0.txt"));
  EXPECT_TRUE(fs::exists(head_folder("analyzed", "P1") / "S1___T___10___20___0.dat"));
  EXPECT_TRUE(names_in(head_folder("in progress", "P1")).empty());
  EXPECT_TRUE(fs::exists(head_folder("analyzed", "P2") / "S9___90___20___0.txt"));
  EXPECT_FALSE(fs::exists(head_folder("analyzed", "P2") / "S1___10___20___0.txt"));
}

TEST_F(Station, ShutdownDuringFitsLosesNoFile) {
  factory.setup = [](fake_engine_state& s, int) { s.fit_polls = 1000; };
  drop_sample("S1", 10);
  drop_sample("S2", 20);
  drop_sample("S3", 30);
  start(2);
  // A loaded machine may need more than one tick before both samples are taken.
  ASSERT_TRUE(tick_until([&] { return station->instance_busy(0) && station->instance_busy(1); }));
  station->close();
  EXPECT_EQ(names_in(head_folder("new")).size(), 6u);
  EXPECT_TRUE(names_in(head_folder("in progress")).empty());
  for (const auto& s : factory.created) {
    EXPECT_EQ(s->stops, 1);
    EXPECT_EQ(s->shutdowns, 1);
  }
  // A new station analyses them all.
  station.reset();
  factory.setup = nullptr;
  start();
  ASSERT_TRUE(tick_until([&] { return road_empty() && !station->instance_busy(0); }));
  EXPECT_EQ(names_in(root / "database/products/P1/measurements/new_results").size(), 3u);
}

// Engines that end while the station closes (a Ctrl+C that reached their
// process group) are let go: their samples return to "new" and no engine is
// started again just to be shut down.
TEST_F(Station, EnginesThatEndDuringTheCloseAreNotStartedAgain) {
  factory.setup = [](fake_engine_state& s, int) { s.fit_polls = 1000; };
  drop_sample("S1", 10);
  drop_sample("S2", 20);
  start(2);
  // A loaded machine may need more than one tick before both samples are taken.
  ASSERT_TRUE(tick_until([&] { return station->instance_busy(0) && station->instance_busy(1); }));
  for (const auto& s : factory.created) s->dead = true;
  const std::size_t engines_before = factory.created.size();
  station->close();
  EXPECT_EQ(factory.created.size(), engines_before);
  EXPECT_EQ(names_in(head_folder("new")).size(), 4u);
  EXPECT_TRUE(names_in(head_folder("in progress")).empty());
  for (const auto& line : message_board().lines()) EXPECT_EQ(line.find("was started again"), std::string::npos) << line;
}

TEST_F(Station, FilesLeftInProgressByAnEndedRunReturnToNew) {
  write_text(head_folder("in progress") / "S1___R___10___20___0.dat", "x");
  write_text(head_folder("in progress") / "S1___T___10___20___0.dat", "x");
  start();
  EXPECT_EQ(names_in(head_folder("new")).size(), 2u);
  EXPECT_TRUE(names_in(head_folder("in progress")).empty());
}

TEST_F(Station, InstanceCreationIsRetriedOnceThenReported) {
  factory.failures_left = 1;
  options.number_of_instances = 1;
  station = std::make_unique<Tlumexa_inline_analysis>(options, factory.make());
  EXPECT_TRUE(station->start());
  EXPECT_TRUE(station->instance_present(0));

  factory.failures_left = 2;
  auto second = std::make_unique<Tlumexa_inline_analysis>(options, factory.make());
  EXPECT_FALSE(second->start());
  EXPECT_FALSE(second->instance_present(0));
  // A later tick creates the missing instance.
  second->tick();
  second->tick();
  EXPECT_TRUE(second->instance_present(0));
}

TEST_F(Station, InvalidDataLeavesOutThePairs) {
  factory.setup = [](fake_engine_state& s, int) { s.rating = "Invalid data"; };
  drop_sample("S1", 10);
  start();
  ASSERT_TRUE(tick_until([&] { return road_empty() && !station->instance_busy(0); }));
  const auto text = lines_of(head_folder("analyzed") / "S1___10___20___0.txt");
  ASSERT_EQ(text.size(), 9u);
  EXPECT_EQ(text[0], "---");
  EXPECT_EQ(text[2], "Invalid data");
}

}  // namespace
