// The station under faults, driven tick by tick against scripted engines:
// a stop at any step of the filing, result places that cannot be written,
// files that can never make a sample, engines that refuse data or do not
// answer, a tick that hangs, a rejected fit and a missing installation.
// After every fault each sample ends exactly once in "analyzed" with its
// result in "new_results" and the archive, or in "failed" with a message.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/record_slot_file.h"
#include "core/settings_pairs.h"
#include "inline_frontend/station.h"
#include "inline_frontend/tests/fake_engine.h"
#include "inline_frontend/tests/station_fixture.h"

namespace fs = std::filesystem;

namespace {

class StationFaults : public station_fixture {
 protected:
  StationFaults() : station_fixture("station_faults_", 40) {}
  void SetUp() override {
    station_fixture::SetUp();
    make_product("P1", {{"H1", "dat", 30.0f}});
    message_board().clear();
  }

  path head_folder(const std::string& sub) const { return root / "database/products/P1/measurements/H1" / sub; }
  path new_results() const { return root / "database/products/P1/measurements/new_results"; }
  path archive() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return root / "archive/P1" / std::to_string(tm.tm_year + 1900) / std::to_string(tm.tm_mon + 1) /
           std::to_string(tm.tm_mday) / "H1";
  }
  void drop(const std::string& file) { write_text(head_folder("new") / file, "400 0.5\n800 0.6\n"); }
  void drop_sample(const std::string& sample, int x) {
    drop(sample + "___R___" + std::to_string(x) + "___20___0.dat");
    drop(sample + "___T___" + std::to_string(x) + "___20___0.dat");
  }
  static std::string result_of(const std::string& sample, int x) {
    return sample + "___" + std::to_string(x) + "___20___0.txt";
  }
  // The record of a filing of S1 at x = 10 (R and T, archived with its
  // result) that nothing was done for yet, with the given result.
  station_filing filing_of_s1(std::vector<std::string> result_lines) const {
    station_filing f;
    f.id = "1_2_3";
    f.sequence = 1;
    f.head_name = "H1";
    f.in_progress_path = head_folder("in progress").string() + "/";
    f.analyzed_path = head_folder("analyzed").string() + "/";
    f.results_path = new_results().string() + "/";
    f.archive_path = archive().string();
    f.archive_results = true;
    f.results_fn = result_of("S1", 10);
    f.file_names = {"S1___R___10___20___0.dat", "S1___T___10___20___0.dat"};
    f.filed_names = f.file_names;
    f.result_lines = std::move(result_lines);
    return f;
  }
  bool settled_but_new() {
    return names_in(head_folder("in progress")).empty() && station->pending_filings() == 0 &&
           !station->instance_busy(0);
  }
  bool settled() {
    return names_in(head_folder("new")).empty() && names_in(head_folder("in progress")).empty() &&
           station->pending_filings() == 0 && !station->instance_busy(0);
  }
  // The sample is filed completely: result and measurements in "analyzed"
  // and the archive, the result once in "new_results".
  void expect_filed(const std::string& sample, int x) {
    const std::string r = result_of(sample, x);
    EXPECT_TRUE(fs::exists(head_folder("analyzed") / r)) << r;
    EXPECT_TRUE(fs::exists(archive() / r)) << r;
    EXPECT_TRUE(fs::exists(new_results() / ("H1___" + r))) << r;
    for (const char* channel : {"R", "T"}) {
      const std::string file = sample + "___" + channel + "___" + std::to_string(x) + "___20___0.dat";
      EXPECT_TRUE(fs::exists(head_folder("analyzed") / file)) << file;
      EXPECT_TRUE(fs::exists(archive() / file)) << file;
    }
  }
  void expect_no_temporary_files() {
    for (const auto& e : fs::recursive_directory_iterator(root))
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
  static int board_count(const std::string& part) {
    int n = 0;
    for (const auto& line : message_board().lines())
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }
};

// A head whose "new" folder is a remote folder on another file system (a
// small tmpfs, where this environment may mount one): a sample is taken by
// a copy that keeps the files' times and the remote files go; a link there
// cannot be moved to "failed" as what it is, so it stays where it is,
// untaken, told once; a regular file of its sample goes to "failed" after
// the time limit as usual.
TEST_F(StationFaults, ARemoteNewFolderOnAnotherFileSystemIsTakenByCopiesKeepingTimes) {
  const path remote = root / "remote";
  fs::create_directories(remote);
  if (::mount("tmpfs", remote.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
  struct unmount {
    path p;
    ~unmount() { ::umount2(p.c_str(), MNT_DETACH); }
  } guard{remote};
  {
    std::ofstream info(product_folder("P1") / "H1/info.txt", std::ios::app);
    info << "Remote path\n" << remote.string() << "\n";
  }
  const std::time_t measured = 1600000000;
  for (const char* channel : {"R", "T"}) {
    const path file = remote / (std::string("S1___") + channel + "___10___20___0.dat");
    write_text(file, "400 0.5\n800 0.6\n");
    const timespec times[2] = {{measured, 0}, {measured, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  write_text(root / "elsewhere.dat", "400 0.5\n800 0.6\n");
  fs::create_symlink(root / "elsewhere.dat", remote / "S2___R___20___20___0.dat");
  write_text(remote / "S2___T___20___20___0.dat", "400 0.5\n800 0.6\n");
  start();
  ASSERT_TRUE(tick_until([&] { return fs::exists(head_folder("analyzed") / result_of("S1", 10)) && settled_but_new(); }));
  expect_filed("S1", 10);
  for (const char* channel : {"R", "T"}) {
    const std::string name = std::string("S1___") + channel + "___10___20___0.dat";
    EXPECT_FALSE(fs::exists(remote / name)) << name;
    for (const path& folder : {head_folder("analyzed"), archive()}) {
      struct stat st{};
      ASSERT_EQ(::stat((folder / name).c_str(), &st), 0) << folder / name;
      EXPECT_EQ(st.st_mtim.tv_sec, measured) << folder / name;
    }
  }
  // The link stays, told once however many ticks pass; its sample's file follows the time limit.
  clock_now += std::chrono::seconds(31);
  for (int i = 0; i < 5; ++i) station->tick();
  EXPECT_TRUE(fs::is_symlink(remote / "S2___R___20___20___0.dat"));
  EXPECT_EQ(board_count("stays where it is"), 1) << ::testing::PrintToString(message_board().lines());
  EXPECT_TRUE(fs::exists(head_folder("failed") / "S2___T___20___20___0.dat"));
  EXPECT_FALSE(fs::exists(remote / "S2___T___20___20___0.dat"));
  EXPECT_FALSE(fs::exists(head_folder("failed") / "S2___R___20___20___0.dat"));
  station.reset();
}

// A head whose "new" folder is a bind mount of a folder on the same file
// system (a chrooted upload folder): both report the same device, yet no
// rename crosses the mount. The station copies, and the copy that keeps the
// size and time of what it saw closed is that file: the sample is filed
// once, nothing waits or comes back.
TEST_F(StationFaults, ANewFolderBoundFromTheSameFileSystemIsTakenByCopies) {
  const path upload = root / "upload";
  fs::create_directories(upload);
  if (::mount(upload.c_str(), head_folder("new").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no bind mount can be made here (" << std::strerror(errno) << ")";
  struct unmount {
    path p;
    ~unmount() { ::umount2(p.c_str(), MNT_DETACH); }
  } guard{head_folder("new")};
  drop_sample("S1", 10);
  start();
  ASSERT_TRUE(tick_until([&] { return fs::exists(head_folder("analyzed") / result_of("S1", 10)) && settled(); }))
      << ::testing::PrintToString(message_board().lines());
  expect_filed("S1", 10);
  EXPECT_TRUE(names_in(upload).empty());
  EXPECT_EQ(board_count("changed while they were taken"), 0);
  EXPECT_EQ(factory.created[0]->starts, 1);
  station.reset();
}

// A sample whose files change every time they are taken from "new" comes
// back for ever: told once, not at every round, and once that lasts past
// the progress limit it shows in the status line and withholds the
// heartbeat, until the sample is taken.
TEST_F(StationFaults, ASampleThatKeepsComingBackIsALastingFault) {
  options.heartbeat_progress_limit_seconds = 1.0;
  bool meddle = true;
  options.intake_step = [&](const std::string& step) {
    if (!meddle || !step.starts_with("taken ")) return;
    // Another writer touches the taken file before the station checks it.
    std::ofstream(head_folder("in progress") / step.substr(6), std::ios::app) << "0\n";
  };
  drop_sample("S1", 10);
  start();
  for (int i = 0; i < 10; ++i) {
    clock_now += std::chrono::milliseconds(300);
    station->tick();
  }
  EXPECT_FALSE(fs::exists(head_folder("analyzed") / result_of("S1", 10)));
  EXPECT_EQ(board_count("changed while they were taken"), 1) << ::testing::PrintToString(message_board().lines());
  EXPECT_NE(station->message_line().find("Not cleared for more than 1 s"), std::string::npos)
      << station->message_line();
  EXPECT_NE(station->message_line().find("S1___10___20___0"), std::string::npos) << station->message_line();
  fs::remove(station->live_signal_file());
  station->heartbeat_tick();
  EXPECT_FALSE(fs::exists(station->live_signal_file()));

  meddle = false;
  ASSERT_TRUE(tick_until([&] { return fs::exists(head_folder("analyzed") / result_of("S1", 10)) && settled(); }));
  station->heartbeat_tick();
  EXPECT_TRUE(fs::exists(station->live_signal_file()));
  EXPECT_EQ(station->message_line().find("Not cleared"), std::string::npos) << station->message_line();
}

struct stopped_here : std::runtime_error {
  stopped_here() : std::runtime_error("the station stops here") {}
};

// The station is stopped (as by a kill) after each step of a filing and
// started again: the filing is finished, and every result reaches each of
// its places once, also when a supervisor took the "new_results" file away
// before the restart.
TEST_F(StationFaults, AFilingStoppedAtAnyStepIsFinishedByTheNextStart) {
  const std::vector<std::string> steps{"analyzed",
                                       "archive",
                                       "last",
                                       "new_results temporary",
                                       "new_results recorded",
                                       "new_results",
                                       "measurements archived",
                                       "moved S6___R___60___20___0.dat",
                                       "done"};
  std::map<std::string, int> delivered;  // "new_results" files taken away by the supervisor
  auto take_delivered = [&] {
    for (const auto& name : names_in(new_results())) {
      if (fs::path(name).extension() == ".tmp") continue;  // not yet a result
      ++delivered[name];
      fs::remove(new_results() / name);
    }
  };
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(steps[k]);
    const std::string sample = "S" + std::to_string(k);
    const int x = 10 * static_cast<int>(k);
    std::string step = steps[k];
    if (step.rfind("moved ", 0) == 0) step = "moved " + sample + "___R___" + std::to_string(x) + "___20___0.dat";
    bool armed = true;
    options.filing_step = [&](const std::string& s) {
      if (armed && s == step) {
        armed = false;
        throw stopped_here();
      }
    };
    drop_sample(sample, x);
    start();
    ASSERT_TRUE(tick_until([&] { return !armed; }));
    station.reset();  // ended without closing
    take_delivered();
    options.filing_step = nullptr;
    start();
    ASSERT_TRUE(tick_until([&] { return settled(); }));
    take_delivered();
    EXPECT_EQ(delivered["H1___" + result_of(sample, x)], 1);
    fs::create_directories(new_results());
    write_text(new_results() / ("H1___" + result_of(sample, x)), "delivered");  // for expect_filed
    expect_filed(sample, x);
    fs::remove(new_results() / ("H1___" + result_of(sample, x)));
    EXPECT_TRUE(names_in(head_folder("in progress")).empty());
    station.reset();
  }
  EXPECT_EQ(delivered.size(), steps.size());
  expect_no_temporary_files();
}

// The station stopped in the middle of a copy leaves a temporary file of
// it: a copy into "in progress" (its original still in "new"), or a return
// to "new" (its original still in "in progress"). The next start removes
// such leftovers instead of treating them as measurements, and the samples
// are analysed.
TEST_F(StationFaults, TemporaryCopiesOfAStoppedRunAreRemovedAtStart) {
  drop_sample("S1", 10);
  write_text(head_folder("in progress") / ".S1___R___10___20___0.dat.1519032152.tmp", "400 0.");
  write_text(head_folder("in progress") / "S2___R___20___20___0.dat", "400 0.5\n800 0.6\n");
  write_text(head_folder("in progress") / "S2___T___20___20___0.dat", "400 0.5\n800 0.6\n");
  write_text(head_folder("new") / ".S2___T___20___20___0.dat.77.tmp", "400");
  // The atomic save of a result's temporary file in "new_results", stopped
  // before it got its name "<id>.tmp".
  fs::create_directories(new_results());
  write_text(new_results() / ".123_456_789.tmp.2046.tmp", "Sample: S0");
  // Not leftovers of the station's own: they stay.
  write_text(head_folder("new") / ".instrument.tmp", "x");
  write_text(new_results() / ".supervisor.tmp", "x");
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("new")).size() == 1 && settled_but_new(); }));
  expect_filed("S1", 10);
  expect_filed("S2", 20);
  EXPECT_EQ(names_in(head_folder("new")), std::vector<std::string>{".instrument.tmp"});
  EXPECT_TRUE(names_in(head_folder("in progress")).empty());
  EXPECT_EQ(names_in(new_results()),
            (std::vector<std::string>{".supervisor.tmp", "H1___" + result_of("S1", 10), "H1___" + result_of("S2", 20)}));
}

// A result place that cannot be written (the folder replaced by a file)
// keeps the measurement files in "in progress", is tried again on later
// ticks with one message for the fault, survives a restart, and is written
// once when the place works again. The engine meanwhile takes new samples.
TEST_F(StationFaults, AResultPlaceThatCannotBeWrittenIsWrittenLaterOnce) {
  const std::vector<std::pair<const char*, path>> places{{"new_results", new_results()},
                                                          {"archive", root / "archive/P1"}};
  int base = 0;
  for (const auto& [name, folder] : places) {
    SCOPED_TRACE(name);
    message_board().clear();
    fs::create_directories(folder);
    const path aside = folder.string() + ".aside";
    fs::rename(folder, aside);
    write_text(folder, "not a folder");
    start();
    for (int i = 0; i < 3; ++i) drop_sample("W" + std::to_string(base + i), 10 * (base + i));
    ASSERT_TRUE(tick_until([&] { return station->pending_filings() == 3; }));
    for (int i = 0; i < 10; ++i) station->tick();
    EXPECT_EQ(station->pending_filings(), 3);
    EXPECT_FALSE(station->instance_busy(0));
    EXPECT_EQ(names_in(head_folder("in progress")).size(), 6u);  // 3 x (R, T)
    EXPECT_EQ(names_in(head_folder("in progress") / ".filing slots").size(), 3u);  // their records
    EXPECT_EQ(board_count("could not be written"), 1);

    // A restart meanwhile sends nothing back to "new" and writes nothing twice.
    station.reset();
    start();
    EXPECT_TRUE(names_in(head_folder("new")).empty());
    EXPECT_EQ(station->pending_filings(), 3);

    fs::remove(folder);
    fs::rename(aside, folder);
    ASSERT_TRUE(tick_until([&] { return settled(); }));
    for (int i = 0; i < 3; ++i) expect_filed("W" + std::to_string(base + i), 10 * (base + i));
    EXPECT_EQ(names_in(new_results()).size(), static_cast<std::size_t>(base + 3));
    EXPECT_EQ(factory.created.back()->starts, 0);  // the restarted engine fitted nothing again
    station.reset();
    base += 3;
  }
  expect_no_temporary_files();
}

// A measurement file the archive cannot take (a folder holds its name)
// keeps the sample's measurement files in "in progress" with one message,
// but its result reaches all of its places meanwhile, once; the copies are
// made when the name is free again.
TEST_F(StationFaults, AMeasurementCopyTheArchiveCannotTakeHoldsOnlyTheMeasurementFiles) {
  // The folder comes once the sample's names are chosen (a name filed
  // before would make it "W1 (2)").
  const path blocker = archive() / "W1___R___10___20___0.dat";
  options.filing_step = [&, placed = false](const std::string& step) mutable {
    if (step == "new_results temporary" && !placed) {
      placed = true;
      fs::create_directories(blocker / "inside");
    }
  };
  start();
  drop_sample("W1", 10);
  ASSERT_TRUE(tick_until([&] { return fs::exists(new_results() / ("H1___" + result_of("W1", 10))); }))
      << ::testing::PrintToString(message_board().lines());
  for (int i = 0; i < 10; ++i) station->tick();
  EXPECT_EQ(station->pending_filings(), 1);
  EXPECT_EQ(names_in(head_folder("in progress")).size(), 2u);  // R and T
  EXPECT_TRUE(fs::exists(head_folder("analyzed") / result_of("W1", 10)));
  EXPECT_TRUE(fs::exists(archive() / result_of("W1", 10)));
  EXPECT_EQ(board_count("could not be copied to"), 1) << ::testing::PrintToString(message_board().lines());

  fs::remove_all(blocker);
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  expect_filed("W1", 10);
  EXPECT_EQ(names_in(new_results()).size(), 1u);
  EXPECT_EQ(board_count("Measurement files are copied to"), 1);
  expect_no_temporary_files();
}

// Files that can never make a sample go to "failed" at once; files of a
// sample that stays incomplete after the head's time limit too; files whose
// name only differs in letter case of the extension or in leading zeros of a
// position make their sample as written.
TEST_F(StationFaults, FilesThatCannotMakeASampleGoToFailedWithAMessage) {
  const std::vector<std::pair<std::string, std::string>> at_once{
      {"S1.dat", "no \"___\""},
      {"S2___X___20___20___0.dat", "no spectrum channel \"X\""},
      {"S3___R___3a___20___0.dat", "\"3a\" is no whole number"},
  };
  for (const auto& [file, why] : at_once) drop(file);
  drop("S4___R___40___20___0.DAT");
  drop("S4___T___40___20___0.DAT");
  drop("S5___R___050___20___0.dat");
  drop("S5___T___050___20___0.dat");
  drop("S6___R___60___20___0.dat");  // its T never comes
  start();
  ASSERT_TRUE(tick_until([&] { return fs::exists(head_folder("analyzed") / "S5___50___20___0.txt"); }));
  ASSERT_TRUE(tick_until([&] { return settled() || names_in(head_folder("new")).size() == 1; }));
  EXPECT_TRUE(fs::exists(head_folder("analyzed") / "S4___40___20___0.txt"));
  EXPECT_TRUE(fs::exists(head_folder("analyzed") / "S4___R___40___20___0.DAT"));
  EXPECT_TRUE(fs::exists(head_folder("analyzed") / "S5___R___050___20___0.dat"));
  for (const auto& [file, why] : at_once) {
    EXPECT_TRUE(fs::exists(head_folder("failed") / file)) << file;
    EXPECT_TRUE(board_has(file) && board_has(why)) << why;
  }
  // The lone R waits for the head's time limit (30 s), then goes.
  EXPECT_EQ(names_in(head_folder("new")), std::vector<std::string>{"S6___R___60___20___0.dat"});
  clock_now += std::chrono::seconds(31);
  station->tick();
  EXPECT_TRUE(names_in(head_folder("new")).empty());
  EXPECT_TRUE(fs::exists(head_folder("failed") / "S6___R___60___20___0.dat"));
  EXPECT_TRUE(board_has("channel T did not arrive within the head's time limit"));
}

// A measurement beyond the measurement limit (a sparse 2 GiB file) can never
// be read by an engine: it goes to "failed" at once, whole, with one message
// however many passes follow; the other file of its sample follows after the
// head's time limit, and other samples are analysed meanwhile.
TEST_F(StationFaults, AMeasurementBeyondTheLimitGoesToFailedWithOneMessage) {
  const std::string huge = "S1___R___10___20___0.dat";
  const std::uint64_t size = std::uint64_t{2} << 30;
  drop(huge);
  fs::resize_file(head_folder("new") / huge, size);
  drop("S1___T___10___20___0.dat");
  drop_sample("S2", 20);
  start();
  ASSERT_TRUE(tick_until([&] { return fs::exists(head_folder("analyzed") / result_of("S2", 20)); }));
  for (int i = 0; i < 5; ++i) station->tick();
  ASSERT_TRUE(fs::exists(head_folder("failed") / huge));
  EXPECT_EQ(fs::file_size(head_folder("failed") / huge), size);
  EXPECT_EQ(board_count("is 2048 MB large; at most 64 MB are read"), 1);
  EXPECT_EQ(names_in(head_folder("new")), std::vector<std::string>{"S1___T___10___20___0.dat"});
  clock_now += std::chrono::seconds(31);
  station->tick();
  EXPECT_TRUE(fs::exists(head_folder("failed") / "S1___T___10___20___0.dat"));
  EXPECT_EQ(board_count("is 2048 MB large"), 1);
  expect_no_temporary_files();
}

// While the station runs, entries that are never closed after writing nor
// moved in appear in "new": a measurement hard-linked in (its other file
// moved in) makes its sample with it; a symbolic link and a FIFO go to
// "failed" at the next look, not at the next whole look of the folder.
TEST_F(StationFaults, EntriesMadeInNewWithoutWritingAreSeenAtTheNextLook) {
  start();
  station->tick();
  write_text(root / "R.dat", "400 0.5\n800 0.6\n");
  write_text(root / "T.dat", "400 0.5\n800 0.6\n");
  fs::create_hard_link(root / "R.dat", head_folder("new") / "S1___R___10___20___0.dat");
  fs::rename(root / "T.dat", head_folder("new") / "S1___T___10___20___0.dat");
  write_text(root / "elsewhere.dat", "400 0.5\n800 0.6\n");
  fs::create_symlink(root / "elsewhere.dat", head_folder("new") / "S2___R___20___20___0.dat");
  ASSERT_EQ(::mkfifo((head_folder("new") / "S3___R___30___20___0.dat").c_str(), 0600), 0);
  for (int i = 0; i < 3; ++i) station->tick();
  EXPECT_TRUE(fs::is_symlink(head_folder("failed") / "S2___R___20___20___0.dat"));
  EXPECT_TRUE(fs::is_fifo(head_folder("failed") / "S3___R___30___20___0.dat"));
  clock_now += std::chrono::seconds(31);
  ASSERT_TRUE(tick_until([&] { return fs::exists(head_folder("analyzed") / result_of("S1", 10)) && settled(); }))
      << ::testing::PrintToString(message_board().lines());
  expect_filed("S1", 10);
  EXPECT_FALSE(fs::exists(head_folder("failed") / "S1___T___10___20___0.dat"));
  EXPECT_EQ(fs::read_symlink(head_folder("failed") / "S2___R___20___20___0.dat"), root / "elsewhere.dat");
}

// A sample of a 230-character name is filed; delivered again with other
// bytes it would be filed as "<name> (2)", whose names no file system
// holds. The log says that it cannot be filed, and not that it is filed
// beside the earlier one.
TEST_F(StationFaults, ARedeliveryThatCannotBeFiledIsNotToldAsFiled) {
  const std::string sample = "S" + std::string(229, 'x');
  const std::string r = sample + "___R___10___20___0.dat", t = sample + "___T___10___20___0.dat";
  drop_sample(sample, 10);
  start();
  ASSERT_TRUE(tick_until([&] { return fs::exists(head_folder("analyzed") / result_of(sample, 10)) && settled(); }));
  write_text(head_folder("new") / r, "400 0.55\n800 0.65\n");
  write_text(head_folder("new") / t, "400 0.55\n800 0.65\n");
  ASSERT_TRUE(tick_until([&] { return fs::exists(head_folder("failed") / r) && settled(); }));
  EXPECT_TRUE(fs::exists(head_folder("failed") / t));
  EXPECT_EQ(board_count("cannot be filed: the name"), 1) << ::testing::PrintToString(message_board().lines());
  EXPECT_EQ(board_count("was delivered again"), 0) << ::testing::PrintToString(message_board().lines());
  EXPECT_EQ(board_count("beside the earlier ones"), 0);
  for (const auto& m : station->messages()) EXPECT_EQ(m.find("beside the earlier ones"), std::string::npos) << m;
}

// An engine that answers an import with an error works: the sample is
// blamed (and filed under "failed"), the engine is kept however many bad
// samples come. An engine that does not answer is replaced at once.
TEST_F(StationFaults, RefusedDataBlamesTheSampleAndASilentEngineIsReplaced) {
  options.hand_over_attempts = 2;
  factory.setup = [](fake_engine_state& s, int) {
    s.fail_on = "import_measurement_by_name";
    s.fail_kind = engine_error::kind::refused;
  };
  for (int i = 0; i < 4; ++i) drop_sample("B" + std::to_string(i), 10 * i);
  start();
  ASSERT_TRUE(tick_until([&] { return names_in(head_folder("failed")).size() == 8; }));
  EXPECT_EQ(factory.created.size(), 1u);
  EXPECT_EQ(station->instance_generation(0), 1);

  factory.created[0]->fail_on = "fitting";
  factory.created[0]->fail_kind = engine_error::kind::no_answer;
  factory.created[0]->fail_times = 1;
  factory.setup = nullptr;
  drop_sample("G1", 10);
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  EXPECT_EQ(station->instance_generation(0), 2);
  expect_filed("G1", 10);
}

// An error reply that is not about the data (the engine's own state: a
// configuration that did not load, an internal failure) is the engine's
// fault, wherever on the road it comes: the engine is replaced at once and
// the sample is analysed on the new one without counting against it (one
// allowed attempt: a counted failure would send it to "failed").
TEST_F(StationFaults, AnEngineFaultReplacesTheEngineAndTheSampleIsAnalysedOnTheNextOne) {
  struct fault_case {
    const char* member;
    bool during_fit;  // set once the fit runs (`fitting` is also asked before a hand-over)
  };
  const std::vector<fault_case> cases{
      {"import_measurement_by_name", false}, {"update_data", false}, {"start", false},
      {"fitting", true},                     {"fit_iterations", false}, {"fit_parameter_value", false},
  };
  options.hand_over_attempts = 1;
  int x = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    factory.created.clear();
    factory.setup = [&](fake_engine_state& s, int index) {
      s.fail_kind = engine_error::kind::engine_fault;
      s.fail_times = 1;
      if (index == 0 && !c.during_fit) s.fail_on = c.member;
    };
    station.reset();
    message_board().clear();
    drop_sample("E" + std::to_string(x), x);
    start();
    if (c.during_fit) {
      station->tick();  // hand-over
      ASSERT_TRUE(station->instance_busy(0));
      factory.created[0]->fail_on = c.member;
    }
    ASSERT_TRUE(tick_until([&] { return settled(); }));
    ASSERT_EQ(factory.created.size(), 2u);
    EXPECT_EQ(station->instance_generation(0), 2);
    expect_filed("E" + std::to_string(x), x);
    EXPECT_TRUE(names_in(head_folder("failed")).empty());
    EXPECT_TRUE(board_has("scripted failure of " + std::string(c.member)));
    EXPECT_EQ(factory.created[1]->starts, 1);
    x += 10;
  }
}

// The heartbeat tells a supervisor that the station works: not while a
// tick hangs in a call.
TEST_F(StationFaults, NoHeartbeatWhileATickHangs) {
  drop_sample("S1", 10);
  start();
  station->heartbeat_tick();
  ASSERT_TRUE(fs::exists(station->live_signal_file()));
  fs::remove(station->live_signal_file());
  bool beat_while_hanging = false;
  factory.created[0]->on_call = [&](const std::string& member) {
    if (member != "update_data") return;
    clock_now += std::chrono::seconds(40);  // the call hangs ...
    station->heartbeat_tick();              // ... while the heartbeat timer fires
    beat_while_hanging = fs::exists(station->live_signal_file());
  };
  station->tick();
  EXPECT_FALSE(beat_while_hanging);
  EXPECT_TRUE(board_has("makes no progress"));
  factory.created[0]->on_call = nullptr;
  station->heartbeat_tick();
  EXPECT_TRUE(fs::exists(station->live_signal_file()));
}

// An engine that dies and cannot be started again for a while: tried on
// every tick, told once, no heartbeat meanwhile; its sample is analysed
// when the engine is back.
TEST_F(StationFaults, AnEngineThatCannotBeStartedAgainIsToldOnceAndStopsTheHeartbeat) {
  factory.setup = [](fake_engine_state& s, int index) { s.die_at_first_poll = index == 0; };
  drop_sample("S1", 10);
  start();
  station->tick();  // hand-over
  factory.failures_left = 5;
  for (int i = 0; i < 4; ++i) station->tick();
  EXPECT_FALSE(station->instance_present(0));
  station->heartbeat_tick();
  EXPECT_FALSE(fs::exists(station->live_signal_file()));
  EXPECT_TRUE(board_has("no engine instance is running"));
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  EXPECT_EQ(board_count("could not be created again"), 1);
  expect_filed("S1", 10);
  station->heartbeat_tick();
  EXPECT_TRUE(fs::exists(station->live_signal_file()));
}

// A filing record is trusted only with this head's folders, the product's
// result and archive folders and plain file names.
TEST_F(StationFaults, AFilingRecordThatNamesOtherFoldersIsNotUsed) {
  const path elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);
  write_text(head_folder("in progress") / "S1___R___10___20___0.dat", "400 0.5\n");
  station_filing f;
  f.id = "1_2_3";
  f.head_name = "H1";
  f.in_progress_path = head_folder("in progress").string() + "/";
  f.analyzed_path = elsewhere.string() + "/";
  f.results_path = new_results().string() + "/";
  f.results_fn = "S1___10___20___0.txt";
  f.file_names = {"S1___R___10___20___0.dat"};
  f.result_lines = {"---", "0.5", "Good"};
  write_text(head_folder("in progress") / "S1___10___20___0.filing",
             settings_bytes_from_lines(filing_record_lines(f)));
  f.analyzed_path = head_folder("analyzed").string() + "/";
  f.file_names = {"../../../../elsewhere/x.dat"};
  write_text(head_folder("in progress") / "S2___10___20___0.filing",
             settings_bytes_from_lines(filing_record_lines(f)));
  start();
  for (int i = 0; i < 3; ++i) station->tick();
  EXPECT_EQ(station->pending_filings(), 0);
  EXPECT_TRUE(names_in(elsewhere).empty());
  EXPECT_EQ(board_count("outside its head and product"), 2);
}

// A stop after the measurement files were moved to "analyzed" but before
// the names of their archive copies were on disk (the folders are flushed
// side by side, so either may be lost): the filing taken up again copies
// them from "analyzed", and the archive has them as after a filing without
// a stop.
TEST_F(StationFaults, AFilingTakenUpAfterTheMovesCopiesTheMeasurementsToTheArchiveFromAnalyzed) {
  const path in_progress = head_folder("in progress");
  for (const char* channel : {"R", "T"})
    write_text(head_folder("analyzed") / (std::string("S1___") + channel + "___10___20___0.dat"), "400 0.5\n800 0.6\n");
  station_filing f = filing_of_s1({"thickness", "123.5", "---", "0.5", "Good"});
  write_text(in_progress / "S1___10___20___0.filing", settings_bytes_from_lines(filing_record_lines(f)));

  start();
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  expect_filed("S1", 10);
  for (const char* channel : {"R", "T"}) {
    const std::string file = std::string("S1___") + channel + "___10___20___0.dat";
    EXPECT_EQ(read_file_text((archive() / file).string()).value_or(""), "400 0.5\n800 0.6\n") << file;
  }
  EXPECT_EQ(names_in(new_results()).size(), 1u);
}

// A record in a slot file whose last write was cut off by a stop (its
// region's checksum fails) is taken up from the write before it: the
// filing that record describes is done exactly once, with the result the
// record holds. A free slot and a slot never written hold no filing.
TEST_F(StationFaults, ASlotRecordIsTakenUpFromItsLastWholeWrite) {
  const path in_progress = head_folder("in progress"), slot_folder = in_progress / ".filing slots";
  fs::create_directories(slot_folder);
  for (const char* channel : {"R", "T"})
    write_text(in_progress / (std::string("S1___") + channel + "___10___20___0.dat"), "400 0.5\n800 0.6\n");
  station_filing f = filing_of_s1({"thickness", "123.5", "---", "0.5", "Good", "the result of the record"});
  record_slot_writer w;
  ASSERT_TRUE(w.open((slot_folder / "1").string()));
  ASSERT_TRUE(w.write(settings_bytes_from_lines(filing_record_lines(f))));
  // The next write says every step is done, but is cut off: one byte of its
  // record differs from what its checksum was made of.
  station_filing done = f;
  done.analyzed_done = done.archive_done = done.last_done = done.measurements_archived = true;
  done.new_results_state = 2;
  ASSERT_TRUE(w.write(settings_bytes_from_lines(filing_record_lines(done))));
  w.close();
  {
    std::fstream torn((slot_folder / "1").string(), std::ios::in | std::ios::out | std::ios::binary);
    torn.seekp(static_cast<std::streamoff>(2 * record_slot_region_bytes + record_slot_header_bytes + 10));
    torn.put('#');
  }
  record_slot_writer free_slot;
  ASSERT_TRUE(free_slot.open((slot_folder / "2").string()));
  ASSERT_TRUE(free_slot.write(settings_bytes_from_lines(filing_record_lines(f))));
  ASSERT_TRUE(free_slot.write(""));
  free_slot.close();
  write_text(slot_folder / "3", std::string(3 * record_slot_region_bytes, '\0'));

  start();
  EXPECT_TRUE(board_has("left by an earlier run is taken up again"));
  EXPECT_EQ(board_count("left by an earlier run is taken up again"), 1);
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  expect_filed("S1", 10);
  auto text_of = [](const path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_NE(text_of(new_results() / ("H1___" + result_of("S1", 10))).find("the result of the record"),
            std::string::npos);
  EXPECT_EQ(names_in(new_results()).size(), 1u);
  EXPECT_TRUE(names_in(head_folder("new")).empty());  // not analysed again
  for (const char* n : {"1", "2"}) {
    record_slot_reading r;
    ASSERT_TRUE(read_record_slot((slot_folder / n).string(), r));
    EXPECT_TRUE(r.found && r.bytes.empty()) << n;
  }
  EXPECT_FALSE(board_has("cannot be read"));
}

// Filings keep their records in the slot files of "in progress", one for
// each filing under way: while a result is filed, its record is there and
// no record file of its own is made; once it is filed, its slot is free
// and the next filing takes it again.
TEST_F(StationFaults, FilingRecordsAreRewrittenInSlotFiles) {
  const path in_progress = head_folder("in progress"), slot_folder = in_progress / ".filing slots";
  std::vector<std::string> recorded_at_analyzed;
  bool own_record_file = false;
  options.filing_step = [&](const std::string& step) {
    for (const auto& name : names_in(in_progress)) own_record_file = own_record_file || name.ends_with(".filing");
    if (step != "analyzed") return;
    record_slot_reading r;
    station_filing g;
    if (read_record_slot((slot_folder / "1").string(), r) && read_filing_record(settings_lines_from_bytes(r.bytes), g))
      recorded_at_analyzed.push_back(g.results_fn);
  };
  start();
  for (int k = 1; k <= 3; ++k) {
    drop_sample("S" + std::to_string(k), 10 * k);
    ASSERT_TRUE(tick_until([&] { return settled(); }));
  }
  for (int k = 1; k <= 3; ++k) expect_filed("S" + std::to_string(k), 10 * k);
  EXPECT_EQ(recorded_at_analyzed,
            (std::vector<std::string>{result_of("S1", 10), result_of("S2", 20), result_of("S3", 30)}));
  EXPECT_FALSE(own_record_file);
  EXPECT_EQ(names_in(slot_folder), std::vector<std::string>{"1"});
  record_slot_reading r;
  ASSERT_TRUE(read_record_slot((slot_folder / "1").string(), r));
  EXPECT_TRUE(r.found && r.bytes.empty());
}

// A result whose record is longer than a slot holds (a fit of very many
// parameters) keeps its record in a file of its own beside the spectra,
// and is filed as any other.
TEST_F(StationFaults, ARecordTooLongForASlotHasAFileOfItsOwn) {
  factory.setup = [](fake_engine_state& s, int) {
    s.parameters.clear();
    for (int i = 0; i < 1500; ++i) s.parameters.emplace_back("layer thickness " + std::to_string(i), 100.0 + i);
  };
  bool own_record_file = false;
  options.filing_step = [&](const std::string& step) {
    if (step == "analyzed") own_record_file = fs::exists(head_folder("in progress") / "S1___10___20___0.filing");
  };
  start();
  drop_sample("S1", 10);
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  expect_filed("S1", 10);
  EXPECT_TRUE(own_record_file);
  EXPECT_FALSE(fs::exists(head_folder("in progress") / "S1___10___20___0.filing"));
  EXPECT_GT(fs::file_size(new_results() / ("H1___" + result_of("S1", 10))), record_slot_capacity);
}

// The head's channels show the very spectra a filing has just put into
// "analyzed": also where the files' names are written with leading zeros
// and an extension in capitals, and not an older measurement whose name is
// the sample's name without a position.
TEST_F(StationFaults, AFiledSampleShowsItsOwnSpectra) {
  // x-y spectra of 11 points from 400 to 800 nm, from `first` to `last`.
  auto spectrum = [](double first, double last) {
    std::string text;
    for (int i = 0; i <= 10; ++i) text += std::to_string(400 + 40 * i) + " " + std::to_string(first + (last - first) * i / 10.0) + "\n";
    return text;
  };
  write_text(head_folder("analyzed") / "S1___R.dat", spectrum(0.9, 0.9));
  write_text(head_folder("analyzed") / "S1___T.dat", spectrum(0.9, 0.9));
  write_text(head_folder("new") / "S1___R___010___20___0.DAT", spectrum(0.25, 0.75));
  write_text(head_folder("new") / "S1___T___010___20___0.DAT", spectrum(0.5, 0.5));
  start();
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  EXPECT_TRUE(fs::exists(head_folder("analyzed") / "S1___R___010___20___0.DAT"));
  const auto& head = station->heads().at(0);
  for (const auto& [k, first, last] : {std::tuple{0, 0.25f, 0.75f}, std::tuple{1, 0.5f, 0.5f}}) {
    const auto& data = head.the_spectra.at(static_cast<std::size_t>(k)).measured_data;
    ASSERT_FALSE(data.empty()) << k;
    EXPECT_FLOAT_EQ(data.front(), first) << k;
    EXPECT_FLOAT_EQ(data.back(), last) << k;
  }
}

// A fit rated "Rejected" gives no start values: neither through the
// sample's own result nor through "last.txt".
TEST_F(StationFaults, ARejectedResultGivesNoStartValues) {
  const std::string rejected = "thickness\n50\n---\n0.5\nRejected\ndate\nH1\nS0\n0\n20\n0\n";
  const std::string good = "thickness\n147\n---\n0.001\nGood\ndate\nH1\nS9\n90\n20\n0\n";
  write_text(head_folder("analyzed") / "last.txt", rejected);
  drop_sample("S1", 10);
  start();
  station->tick();
  auto& calls = factory.created[0]->calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_fit_parameter_by_name thickness"), 0);
  ASSERT_TRUE(tick_until([&] { return settled(); }));

  // The sample's own result is rejected: the start values come from the next candidate.
  write_text(head_folder("analyzed") / "S2___20___20___0.txt", rejected);
  write_text(head_folder("analyzed") / "last.txt", good);
  calls.clear();
  drop_sample("S2", 20);
  station->tick();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_fit_parameter_by_name thickness"), 1);
}

// A fit that gets no start values from an earlier result starts from the
// configuration's values: an engine that has fitted since it loaded the
// configuration loads it again before the sample's data; a fresh one and
// one that gets start values do not.
TEST_F(StationFaults, AFitWithoutStartValuesStartsFromTheConfigurationsValues) {
  factory.setup = [](fake_engine_state& s, int) { s.rating = "Rejected"; };
  drop_sample("S1", 10);
  start();
  auto& engine = *factory.created[0];
  ASSERT_EQ(engine.configurations.size(), 1u);
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  EXPECT_EQ(engine.configurations.size(), 1u);  // fresh from its load

  // "last.txt" is rejected now: the engine loads its configuration again, before the data.
  engine.calls.clear();
  engine.rating = "Good";
  drop_sample("S2", 20);
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  ASSERT_EQ(engine.configurations.size(), 2u);
  const auto load = std::find(engine.calls.begin(), engine.calls.end(), "configuration_file");
  const auto import = std::find(engine.calls.begin(), engine.calls.end(), "import_measurement_by_name");
  EXPECT_LT(load, import);
  EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "set_fit_parameter_by_name thickness"), 0);

  // An accepted result gives the start values: no load.
  drop_sample("S3", 30);
  ASSERT_TRUE(tick_until([&] { return settled(); }));
  EXPECT_EQ(engine.configurations.size(), 2u);
  EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "set_fit_parameter_by_name thickness"), 1);
}

// A configuration that does not load, whatever error the engine answers:
// told once with the file's name, the samples wait in "new", no engine is
// started again, no heartbeat; tried again after 5, 10, 20, 20 s (first
// interval 5 s, doubled, at most 20 s) and at once when the file changes;
// when it loads, the samples are analysed.
TEST_F(StationFaults, AConfigurationThatDoesNotLoadHoldsTheSamplesAndIsTriedAgain) {
  const path configuration = root / "database/products/P1/H1/quor.oqd";
  for (const auto kind : {engine_error::kind::engine_fault, engine_error::kind::refused}) {
    SCOPED_TRACE(static_cast<int>(kind));
    station.reset();
    factory.created.clear();
    message_board().clear();
    options.configuration_retry_first_seconds = 5.0;
    options.configuration_retry_longest_seconds = 20.0;
    std::vector<double> tries;  // seconds after the start
    const auto started = clock_now;
    factory.setup = [&](fake_engine_state& s, int) {
      s.fail_on = "configuration_file";
      s.fail_kind = kind;
      s.on_call = [&](const std::string& member) {
        if (member == "configuration_file")
          tries.push_back(std::chrono::duration<double>(clock_now - started).count());
      };
    };
    drop_sample("S1", 10);
    start();
    EXPECT_NE(station->configuration_fault().find(configuration.string()), std::string::npos);
    for (int second = 1; second <= 60; ++second) {
      clock_now += std::chrono::seconds(1);
      station->tick();
      station->heartbeat_tick();
    }
    EXPECT_EQ(tries, (std::vector<double>{0, 5, 15, 35, 55}));
    EXPECT_EQ(factory.created.size(), 1u);
    EXPECT_EQ(factory.created[0]->count("import_measurement_by_name"), 0);
    EXPECT_EQ(names_in(head_folder("new")).size(), 2u);
    EXPECT_TRUE(names_in(head_folder("failed")).empty());
    EXPECT_FALSE(fs::exists(station->live_signal_file()));
    // Once each: the fault with the file and the reason, and the withheld heartbeat.
    EXPECT_EQ(board_count(configuration.string() + " cannot be loaded: scripted failure of configuration_file. The "
                                                   "samples wait in \"new\""),
              1);
    EXPECT_EQ(board_count("the heartbeat file is not renewed"), 1);
    EXPECT_EQ(message_board().lines().size(), 2u);

    // The file changes (still damaged): tried on the next tick, not said again.
    write_text(configuration, "configuration, changed");
    clock_now += std::chrono::seconds(1);
    station->tick();
    EXPECT_EQ(tries.size(), 6u);
    EXPECT_EQ(message_board().lines().size(), 2u);

    // Mended: it loads on the next try and the sample is analysed.
    factory.created[0]->fail_on.clear();
    write_text(configuration, "configuration, mended");
    ASSERT_TRUE(tick_until([&] { return settled(); }));
    EXPECT_TRUE(station->configuration_fault().empty());
    EXPECT_TRUE(board_has("loads again"));
    expect_filed("S1", 10);
    station->heartbeat_tick();
    EXPECT_TRUE(fs::exists(station->live_signal_file()));
    station->close();
    station.reset();
    fs::remove(root / "live_signals" / "lumexa_inline.alv");
    fs::remove_all(head_folder("analyzed"));
    fs::create_directories(head_folder("analyzed"));
    fs::remove_all(new_results());
    fs::remove_all(root / "archive/P1");
  }
}

// Without an installation the station says what is missing and starts
// nothing: no engine, no heartbeat, no message log in the program folder.
TEST_F(StationFaults, WithoutAnInstallationTheStationSaysWhatIsMissingAndStops) {
  const path program_folder = root / "bin";
  fs::create_directories(program_folder);
  options.executable_path = (program_folder / "lumexa_inline").string();
  station = std::make_unique<Tlumexa_inline_analysis>(options, factory.make());
  EXPECT_FALSE(station->start());
  EXPECT_TRUE(station->installation_missing());
  EXPECT_TRUE(factory.created.empty());
  EXPECT_TRUE(board_has((program_folder / "database").string()));
  station->tick();
  station->heartbeat_tick();
  EXPECT_TRUE(names_in(program_folder).empty());
  EXPECT_FALSE(fs::exists(program_folder / "live_signals"));
  EXPECT_TRUE(installation_problem(root.string() + "/").empty());
}

}  // namespace
