// How the station takes measurement files from a head's "new" folder and
// files them, with real engine processes on the demo product and a head
// that writes its files as each case needs: links and special files in
// "new", a measurement written again while the station takes its sample, a
// sample delivered again after it was filed, archiving by the date of
// measurement, and faults of the filing road told when they start and when
// they end. Also the demo generator's answers to options it does not know,
// and its samples of one coating.

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <set>
#include <thread>

#include "inline_frontend/tests/station_end_to_end_support.h"

namespace e2e {
namespace {

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many lines of the message board hold the text.
int board_lines_with(const std::string& text) {
  const auto lines = message_board().lines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Entries of a folder of any kind (links and FIFOs too), not followed.
std::vector<std::string> entries_in(const fs::path& folder) {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// What lies in "in progress" besides the folder of the station's record slots.
std::vector<std::string> entries_in_progress(const fs::path& folder) {
  auto v = entries_in(folder);
  std::erase(v, ".filing slots");
  return v;
}

class StationIntakeEndToEnd : public station_fixture {
 protected:
  fs::path new_results() const { return measurements() / "new_results"; }
  fs::path archive_head(int year, int month, int day) const {
    return root / "archive" / product / std::to_string(year) / std::to_string(month) / std::to_string(day) / "H1";
  }
  fs::path archive_today() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return archive_head(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  }
  // The names of demo sample number k (from 1) with positions x = 10 k, y = 20, z = 0.
  static std::string file_name(const std::string& sample, int k, const std::string& channel) {
    return sample + "___" + channel + "___" + std::to_string(10 * k) + "___20___0.std";
  }
  bool settled() {
    return station->pending_filings() == 0 && files_in(head("new")).empty() && entries_in_progress(head("in progress")).empty();
  }
};

// Links and special files in "new" are never followed nor opened: each goes
// to "failed" as what it is, with a message, at once; the regular file of a
// sample whose other channel was such an entry follows after the head's
// time limit, as for any incomplete sample. A private file that a link
// leads to is neither copied nor filed, and a good sample beside them is
// analysed.
TEST_F(StationIntakeEndToEnd, LinksAndSpecialFilesInNewAreNeverFollowed) {
  make_product();
  const fs::path elsewhere = root / "elsewhere";
  const auto linked = measure(3, {"--first", "0", "--out", QString::fromStdString(elsewhere.string())});
  const fs::path secret = elsewhere / file_name("S0001", 1, "R");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const std::string secret_bytes = bytes_of(secret);
  // S0001: both channels are links to files elsewhere (one of them private).
  for (const char* channel : {"R", "T"})
    fs::create_symlink(elsewhere / file_name("S0001", 1, channel), head("new") / file_name("S0001", 1, channel));
  // S0002: R a file, T a FIFO. S0003: R a file, T a link to a device.
  for (const auto& [sample, k] : {std::pair<std::string, int>{"S0002", 2}, {"S0003", 3}})
    fs::rename(elsewhere / file_name(sample, k, "R"), head("new") / file_name(sample, k, "R"));
  ASSERT_EQ(::mkfifo((head("new") / file_name("S0002", 2, "T")).c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", head("new") / file_name("S0003", 3, "T"));
  const auto good = measure(1, {"--first", "3"});

  message_board().clear();
  start_station(1);
  const fs::path failed = head("failed");
  const std::vector<std::string> all_failed{file_name("S0001", 1, "R"), file_name("S0001", 1, "T"),
                                            file_name("S0002", 2, "R"), file_name("S0002", 2, "T"),
                                            file_name("S0003", 3, "R"), file_name("S0003", 3, "T")};
  ASSERT_TRUE(run_until([&] { return results().size() == 1 && entries_in(failed) == all_failed && settled(); }, 120.0))
      << ::testing::PrintToString(entries_in(failed)) << ::testing::PrintToString(message_board().lines());
  expect_fitted(good[0]);

  // Each entry is in "failed" as it was: the links lead where they led, the FIFO is a FIFO.
  for (const char* channel : {"R", "T"}) {
    const fs::path link = failed / file_name("S0001", 1, channel);
    ASSERT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(fs::read_symlink(link), elsewhere / file_name("S0001", 1, channel));
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(failed / file_name("S0002", 2, "T"))));
  ASSERT_TRUE(fs::is_symlink(failed / file_name("S0003", 3, "T")));
  EXPECT_EQ(fs::read_symlink(failed / file_name("S0003", 3, "T")), fs::path("/dev/zero"));
  for (const auto& sample : {std::pair<std::string, int>{"S0002", 2}, {"S0003", 3}})
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(failed / file_name(sample.first, sample.second, "R"))));
  // The private file is where it was, private, and its bytes are nowhere else.
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().string().rfind(elsewhere.string(), 0) == 0 || !e.is_regular_file() || e.is_symlink()) continue;
    EXPECT_NE(bytes_of(e.path()), secret_bytes) << e.path();
  }
  EXPECT_EQ(results(), std::vector<std::string>{result_name(good[0])});
  EXPECT_EQ(files_in(head("analyzed"), ".std").size(), 2u);
  EXPECT_EQ(files_in(archive_today(), ".std").size(), 2u);
  // Every entry was told.
  EXPECT_EQ(board_lines_with("a symbolic link, which the station does not follow"), 3)
      << ::testing::PrintToString(message_board().lines());
  EXPECT_EQ(board_lines_with("a FIFO, not a regular file"), 1);
  EXPECT_EQ(board_lines_with("did not arrive within the head's time limit"), 2);

  station->close();
  station.reset();
  EXPECT_TRUE(entries_in(head("new")).empty());
  EXPECT_TRUE(entries_in_progress(head("in progress")).empty());
}

// The head repeats a sample under the same names while the station takes
// its files: the first R is taken, then both files are written again. The
// station never files one measurement's R with the other's T: the sample
// that is analysed is the second one, whole, and the first R, whose partner
// the head overwrote, goes to "failed" with a message instead of vanishing.
TEST_F(StationIntakeEndToEnd, AMeasurementWrittenAgainWhileItIsTakenIsNeverMixed) {
  make_product();
  const fs::path again = root / "again";
  const std::string r = file_name("S0001", 1, "R"), t = file_name("S0001", 1, "T");
  measure(1, {"--first", "0"});
  // The second measurement of the sample: flat spectra that no film explains.
  measure(1, {"--first", "0", "--flat", "0.9", "--out", QString::fromStdString(again.string())});
  const std::string first_r = bytes_of(head("new") / r);
  const std::string second_r = bytes_of(again / r), second_t = bytes_of(again / t);
  ASSERT_NE(first_r, second_r);
  bool written_again = false;
  options.intake_step = [&](const std::string& step) {
    if (written_again || step != "taken " + r) return;
    written_again = true;
    fs::rename(again / r, head("new") / r);
    fs::rename(again / t, head("new") / t);
  };
  message_board().clear();
  start_station(1);
  ASSERT_TRUE(run_until([&] { return results().size() == 1 && settled(); }, 120.0))
      << ::testing::PrintToString(message_board().lines());
  ASSERT_TRUE(written_again);
  // The spectra filed are the second measurement's, and so is the result.
  EXPECT_EQ(bytes_of(head("analyzed") / r), second_r);
  EXPECT_EQ(bytes_of(head("analyzed") / t), second_t);
  const auto result = read_result(head("analyzed") / "S0001___10___20___0.txt");
  ASSERT_GE(result.trailer.size(), 2u);
  EXPECT_EQ(result.trailer[1], "Rejected");
  // The first R is kept, and said so.
  EXPECT_EQ(bytes_of(head("failed") / r), first_r);
  EXPECT_EQ(board_lines_with("superseded by a newer measurement"), 1)
      << ::testing::PrintToString(message_board().lines());
}

// A sample delivered again after it was filed, with other measurements
// under the same names: nothing filed is replaced. The second delivery is
// filed as "S0001 (2)" in "analyzed", the archive and "new_results", each
// result beside its own spectra, with a message; the first stays as it was.
TEST_F(StationIntakeEndToEnd, ASampleDeliveredAgainIsFiledBesideTheFirst) {
  make_product();
  start_station(1);
  measure(1, {"--first", "0"});
  ASSERT_TRUE(run_until([&] { return results().size() == 1 && settled(); }, 90.0));
  const std::string result = "S0001___10___20___0.txt", repeat = "S0001 (2)___10___20___0.txt";
  const std::string r = file_name("S0001", 1, "R"), t = file_name("S0001", 1, "T");
  const std::string first_result = bytes_of(head("analyzed") / result);
  const std::string first_r = bytes_of(head("analyzed") / r), first_t = bytes_of(head("analyzed") / t);

  const fs::path again = root / "again";
  measure(1, {"--first", "0", "--noise", "0.004", "--out", QString::fromStdString(again.string())});
  const std::string second_r = bytes_of(again / r), second_t = bytes_of(again / t);
  ASSERT_NE(first_r, second_r);
  for (const auto& name : {r, t}) fs::rename(again / name, head("new") / name);
  message_board().clear();
  ASSERT_TRUE(run_until([&] { return results().size() == 2 && settled(); }, 90.0))
      << ::testing::PrintToString(results());
  EXPECT_EQ(results(), (std::vector<std::string>{repeat, result}));
  const std::string r2 = "S0001 (2)" + r.substr(5), t2 = "S0001 (2)" + t.substr(5);
  for (const fs::path& folder : {head("analyzed"), archive_today()}) {
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(bytes_of(folder / result), first_result);
    EXPECT_EQ(bytes_of(folder / r), first_r);
    EXPECT_EQ(bytes_of(folder / t), first_t);
    EXPECT_EQ(bytes_of(folder / r2), second_r);
    EXPECT_EQ(bytes_of(folder / t2), second_t);
    EXPECT_EQ(bytes_of(folder / repeat), bytes_of(head("analyzed") / repeat));
  }
  EXPECT_NE(bytes_of(head("analyzed") / repeat), first_result);
  EXPECT_EQ(files_in(new_results()), (std::vector<std::string>{"H1___" + repeat, "H1___" + result}));
  EXPECT_EQ(board_lines_with("was delivered again after it was filed"), 1)
      << ::testing::PrintToString(message_board().lines());

  // The second measurement delivered once more, the same bytes: its result
  // replaces the one filed as "S0001 (2)", no third filing is made.
  std::ofstream(head("new") / r, std::ios::binary) << second_r;
  std::ofstream(head("new") / t, std::ios::binary) << second_t;
  ASSERT_TRUE(run_until([&] { return files_in(head("new")).empty() && settled(); }, 90.0));
  Delay(200);
  station->tick();
  EXPECT_TRUE(settled());
  EXPECT_EQ(results(), (std::vector<std::string>{repeat, result}));
  EXPECT_EQ(files_in(new_results()), (std::vector<std::string>{"H1___" + repeat, "H1___" + result}));
  EXPECT_EQ(files_in(head("analyzed"), ".std"), (std::vector<std::string>{r2, t2, r, t}));
  EXPECT_EQ(bytes_of(head("analyzed") / r2), second_r);
  EXPECT_EQ(bytes_of(head("analyzed") / r), first_r);
  EXPECT_TRUE(entries_in(head("failed")).empty());
  EXPECT_EQ(board_lines_with("was delivered again after it was filed"), 1);
}

// Names that a filing gives while another sample is fitted are not given
// twice: a sample named "S0001 (2)" waits in its fit while S0001, delivered
// again, is filed under that very name. The sample is then filed as
// "S0001 (2) (2)", and S0001's second delivery stays as it was filed.
TEST_F(StationIntakeEndToEnd, NamesGivenWhileASampleIsFittedAreNotGivenTwice) {
  make_product();
  std::atomic<bool> hold{true}, held{false};
  options.own_names_looked = [&](const std::string& sample) {
    if (!sample.starts_with("S0001 (2)")) return;
    held = true;
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  start_station(2);
  measure(1, {"--first", "0"});
  ASSERT_TRUE(run_until([&] { return results().size() == 1 && settled(); }, 90.0));
  const std::string r = file_name("S0001", 1, "R"), t = file_name("S0001", 1, "T");
  const fs::path again = root / "again", named = root / "named";
  measure(1, {"--first", "0", "--noise", "0.004", "--out", QString::fromStdString(again.string())});
  measure(1, {"--first", "0", "--noise", "0.006", "--out", QString::fromStdString(named.string())});
  const std::string renamed_r = "S0001 (2)" + r.substr(5), renamed_t = "S0001 (2)" + t.substr(5);
  const std::string named_r = bytes_of(named / r), again_r = bytes_of(again / r);
  ASSERT_NE(named_r, again_r);

  // The sample named "S0001 (2)" is handed over first; its job waits once
  // it has found its names free.
  fs::rename(named / r, head("new") / renamed_r);
  fs::rename(named / t, head("new") / renamed_t);
  ASSERT_TRUE(run_until([&] { return held.load(); }, 90.0));
  for (const auto& name : {r, t}) fs::rename(again / name, head("new") / name);
  const std::string repeat = "S0001 (2)___10___20___0.txt", twice = "S0001 (2) (2)___10___20___0.txt";
  const bool filed_meanwhile = run_until(
      [&] {
        const auto v = results();
        return std::find(v.begin(), v.end(), repeat) != v.end();
      },
      90.0);
  hold = false;
  ASSERT_TRUE(filed_meanwhile) << ::testing::PrintToString(results());
  ASSERT_TRUE(run_until([&] { return results().size() == 3 && settled(); }, 90.0))
      << ::testing::PrintToString(results()) << ::testing::PrintToString(message_board().lines());
  EXPECT_EQ(results(), (std::vector<std::string>{twice, repeat, "S0001___10___20___0.txt"}));
  EXPECT_EQ(bytes_of(head("analyzed") / renamed_r), again_r);
  EXPECT_EQ(bytes_of(head("analyzed") / ("S0001 (2) (2)" + r.substr(5))), named_r);
  EXPECT_EQ(files_in(new_results()),
            (std::vector<std::string>{"H1___" + twice, "H1___" + repeat, "H1___S0001___10___20___0.txt"}));
}

// The head delivers a sample again while an engine still fits its first
// delivery and a second engine is idle: the second delivery waits in "new"
// instead of taking the first one's place in "in progress", and is filed
// beside it once the first is filed.
TEST_F(StationIntakeEndToEnd, ASampleDeliveredAgainWhileItIsAnalysedWaitsForTheFirst) {
  make_product();
  start_station(2);
  const std::string r = file_name("S0001", 1, "R"), t = file_name("S0001", 1, "T");
  measure(1, {"--first", "0"});
  const std::string first_r = bytes_of(head("new") / r);
  ASSERT_TRUE(run_until([&] { return station->instance_busy(0) || station->instance_busy(1); }, 60.0));
  const fs::path again = root / "again";
  measure(1, {"--first", "0", "--noise", "0.004", "--out", QString::fromStdString(again.string())});
  const std::string second_r = bytes_of(again / r), second_t = bytes_of(again / t);
  for (const auto& name : {r, t}) fs::rename(again / name, head("new") / name);
  // While the first fit runs, the second delivery waits.
  for (int i = 0; i < 3 && (station->instance_busy(0) || station->instance_busy(1)); ++i) {
    station->tick();
    EXPECT_FALSE(station->instance_busy(0) && station->instance_busy(1));
  }
  ASSERT_TRUE(run_until([&] { return results().size() == 2 && settled(); }, 90.0))
      << ::testing::PrintToString(results());
  EXPECT_EQ(bytes_of(head("analyzed") / r), first_r);
  EXPECT_EQ(bytes_of(head("analyzed") / ("S0001 (2)" + r.substr(5))), second_r);
  EXPECT_EQ(bytes_of(head("analyzed") / ("S0001 (2)" + t.substr(5))), second_t);
  EXPECT_TRUE(entries_in(head("failed")).empty());
}

// With "Archive using date of measurement" 1 a sample is archived under the
// day its files were written (their modification time), and its files keep
// that time through "in progress" into "analyzed" and the archive.
TEST_F(StationIntakeEndToEnd, ArchivingByTheDateOfMeasurementUsesTheFilesTimes) {
  std::ofstream(root / "kalda.ini") << "KALDA OLE server\nquor.colors\nArchive using date of measurement\n1\n";
  make_product();
  const fs::path staging = root / "staging";
  measure(1, {"--first", "0", "--out", QString::fromStdString(staging.string())});
  // Measured at noon on 4 March 2021, local time.
  std::tm tm{};
  tm.tm_year = 2021 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 4;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const std::time_t measured = std::mktime(&tm);
  const std::vector<std::string> names{file_name("S0001", 1, "R"), file_name("S0001", 1, "T")};
  for (const auto& name : names) {
    const timespec times[2] = {{measured, 0}, {measured, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (staging / name).c_str(), times, 0), 0);
    fs::rename(staging / name, head("new") / name);
  }
  start_station(1);
  ASSERT_TRUE(run_until([&] { return results().size() == 1 && settled(); }, 90.0));
  const fs::path archive = archive_head(2021, 3, 4);
  EXPECT_TRUE(fs::exists(archive / "S0001___10___20___0.txt")) << archive;
  for (const auto& name : names)
    for (const fs::path& folder : {head("analyzed"), archive}) {
      struct stat st{};
      ASSERT_EQ(::stat((folder / name).c_str(), &st), 0) << folder / name;
      EXPECT_EQ(st.st_mtim.tv_sec, measured) << folder / name;
    }
  EXPECT_FALSE(fs::exists(archive_today()));
}

// Faults of the filing road, one after the other: the "failed" folder, the
// take into "in progress", the filing record and the move into "analyzed"
// cannot be written for a while. Each fault is told once when it starts and
// once when it is over, and the samples are filed in the end.
TEST_F(StationIntakeEndToEnd, FaultsOfTheFilingRoadAreToldWhenTheyStartAndWhenTheyEnd) {
  make_product();
  // The first sample's filing record is kept in the folder's first slot file.
  const fs::path record = head("in progress") / ".filing slots" / "1";
  const fs::path analyzed = head("analyzed"), analyzed_aside = root / "analyzed_aside";
  std::string blocked;
  options.filing_step = [&](const std::string& step) {
    if (step == "new_results temporary" && blocked.empty()) {
      // The record cannot be rewritten: a folder holds its name.
      blocked = "record";
      fs::remove(record);
      fs::create_directories(record / "blocker");
    } else if (step == "measurements archived" && blocked == "record done") {
      // "analyzed" is replaced by a file.
      blocked = "move";
      fs::rename(analyzed, analyzed_aside);
      std::ofstream(analyzed) << "not a folder";
    }
  };
  message_board().clear();
  start_station(1);
  auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      station->tick();
      Delay(20);
    }
  };
  // Told once at its start and once at its end.
  auto expect_told = [&](const std::string& start, const std::string& end) {
    EXPECT_EQ(board_lines_with(start), 1) << start << ::testing::PrintToString(message_board().lines());
    EXPECT_EQ(board_lines_with(end), 1) << end << ::testing::PrintToString(message_board().lines());
  };

  // The "failed" folder is a file.
  std::ofstream(head("failed")) << "not a folder";
  std::ofstream(head("new") / "no sample name.std") << "x\n";
  ticks(5);
  EXPECT_EQ(board_lines_with("could not be moved to " + head("failed").string() + "/"), 1);
  fs::remove(head("failed"));
  ticks(2);
  EXPECT_TRUE(fs::exists(head("failed") / "no sample name.std"));
  expect_told("could not be moved to " + head("failed").string() + "/",
              "Files are moved to " + head("failed").string() + "/ again.");

  // "in progress" is a file: the sample cannot be taken.
  const fs::path in_progress_aside = root / "in_progress_aside";
  fs::rename(head("in progress"), in_progress_aside);
  std::ofstream(head("in progress")) << "not a folder";
  measure(1, {"--first", "0"});
  ticks(5);
  EXPECT_EQ(files_in(head("new")).size(), 2u);
  fs::remove(head("in progress"));
  fs::rename(in_progress_aside, head("in progress"));

  // The record, then the move into "analyzed".
  ASSERT_TRUE(run_until([&] { return blocked == "record"; }, 60.0));
  ticks(5);
  EXPECT_EQ(station->pending_filings(), 1);
  fs::remove_all(record);
  blocked = "record done";
  ASSERT_TRUE(run_until([&] { return blocked == "move"; }, 30.0));
  ticks(5);
  EXPECT_EQ(station->pending_filings(), 1);
  fs::remove(analyzed);
  fs::rename(analyzed_aside, analyzed);
  ASSERT_TRUE(run_until([&] { return results().size() == 1 && settled(); }, 30.0));
  expect_told("Copy action failed  from " + (head("new") / "S0001").string(),
              "Measurement files are taken into " + head("in progress").string() + "/ again.");
  expect_told("cannot be recorded in " + head("in progress").string(),
              "Filings are recorded in " + head("in progress").string() + "/ again.");
  expect_told("could not be moved to " + analyzed.string() + "/",
              "Measurement files are moved to " + analyzed.string() + "/ again.");
}

// The first record of a result cannot be written (a folder holds its
// name): the result waits with its spectra in "in progress" and is tried
// again on the ticks, told when the fault starts, not on every try (the
// other sample's record, which can be written, may end it once for a
// while); once the name is free, both samples are filed and the end of the
// fault is told.
TEST_F(StationIntakeEndToEnd, AResultWhoseRecordCannotBeWrittenWaitsUntilItCan) {
  make_product();
  // The first result's record goes to the folder's first slot file.
  const fs::path record = head("in progress") / ".filing slots" / "1";
  fs::create_directories(record / "blocker");
  message_board().clear();
  start_station(1);
  const auto samples = measure(2);
  ASSERT_TRUE(run_until([&] { return board_lines_with("cannot be recorded in") >= 1; }, 60.0));
  for (int i = 0; i < 20; ++i) {
    station->tick();
    Delay(20);
  }
  EXPECT_LE(board_lines_with("cannot be recorded in"), 2);
  EXPECT_GE(station->pending_filings(), 1);
  EXPECT_TRUE(fs::exists(head("in progress") / "S0001___R___10___20___0.std"));
  EXPECT_TRUE(fs::exists(head("in progress") / "S0001___T___10___20___0.std"));
  EXPECT_FALSE(fs::exists(head("analyzed") / result_name(samples[0])));
  fs::remove_all(record);
  ASSERT_TRUE(run_until([&] { return results().size() == 2 && settled(); }, 60.0));
  for (const auto& t : samples) expect_fitted(t);
  EXPECT_EQ(board_lines_with("Filings are recorded in " + head("in progress").string() + "/ again."),
            board_lines_with("cannot be recorded in"));
}

// The demo generator: "--help" prints the usage and writes nothing; an
// option it does not know, also where the root folder belongs, gives the
// usage on the standard error and an error exit, and writes nothing.
TEST_F(StationIntakeEndToEnd, TheDemoGeneratorAnswersUnknownOptionsWithItsUsage) {
  const fs::path folder = root / "calls";
  struct call {
    QStringList arguments;
    int exit_code;
  };
  const std::vector<call> calls{{{"--help"}, 0},
                                {{"--measure", "--help"}, 0},
                                {{"--bogus"}, 2},
                                {{"--product", "P"}, 2},
                                {{"--measure", "--samples", "1"}, 2},
                                {{(folder / "installation").c_str(), "--bogus"}, 2}};
  for (const auto& c : calls) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    fs::create_directories(folder);
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(folder.string()));
    p.start(DEMO_PRODUCT_PATH, c.arguments);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.exit_code);
    const std::string out = p.readAllStandardOutput().toStdString(), err = p.readAllStandardError().toStdString();
    EXPECT_NE((c.exit_code == 0 ? out : err).find("usage: demo_product"), std::string::npos) << out << err;
    EXPECT_TRUE(entries_in(folder).empty()) << ::testing::PrintToString(entries_in(folder));
    fs::remove_all(folder);
  }
}

// With --film K every sample the generator writes has the film values of
// sample K (the benchmark's samples of one coating), under names of its own.
TEST_F(StationIntakeEndToEnd, TheDemoGeneratorsFilmOptionGivesEverySampleOneCoating) {
  make_product();
  const auto first = measure(1);
  const auto same = measure(3, {"--film", "0"});
  ASSERT_EQ(same.size(), 3u);
  std::set<std::string> names{first[0].sample};
  for (const auto& t : same) {
    EXPECT_EQ(t.d_top, first[0].d_top);
    EXPECT_EQ(t.d_tco, first[0].d_tco);
    EXPECT_EQ(t.omega_p, first[0].omega_p);
    names.insert(t.sample);
  }
  EXPECT_EQ(names.size(), 4u);
  // Sample 2 of the plain generator has other film values.
  const auto next = measure(1, {"--first", "1"});
  EXPECT_NE(next[0].d_top, first[0].d_top);
}

// A file counts as closed when a look at least the closed-file interval
// after the first finds it unchanged: the tick that first sees a sample
// does not wait for that, nor takes it; a file that changes between two
// looks is seen anew. Samples found ready go to the engine one after the
// other as its fits end, without another look at "new".
TEST_F(StationIntakeEndToEnd, ClosedFilesAreFoundByTwoLooksWithoutAWaitingTick) {
  options.closed_file_interval_ms = 400;
  make_product();
  start_station(1);
  const auto samples = measure(3);
  station->tick();
  EXPECT_EQ(files_in(head("new")).size(), 6u);
  EXPECT_FALSE(station->instance_busy(0));
  const int first_wait = station->second_look_ms();
  EXPECT_GT(first_wait, 0);
  EXPECT_LE(first_wait, 400);

  // The head appends to a file of the first sample before the second look.
  const fs::path changed = head("new") / file_name(samples[0].sample, 1, "R");
  const std::string bytes = bytes_of(changed);
  std::ofstream(changed, std::ios::binary | std::ios::app) << "\n";
  Delay(static_cast<std::uint32_t>(first_wait) + 20);
  station->tick();
  // The two other samples were unchanged: the first of them is handed over.
  EXPECT_TRUE(fs::exists(changed));
  EXPECT_TRUE(station->instance_busy(0) || !results().empty());
  EXPECT_GT(station->second_look_ms(), 0);  // the changed file waits for its own second look

  // No more ticks: the second ready sample follows at the first one's end.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (results().size() < 2 && std::chrono::steady_clock::now() < end) Delay(20);
  ASSERT_EQ(results().size(), 2u);
  EXPECT_EQ(results(), (std::vector<std::string>{result_name(samples[1]), result_name(samples[2])}));
  EXPECT_TRUE(fs::exists(changed));

  ASSERT_TRUE(run_until([&] { return results().size() == 3 && settled(); }));
  EXPECT_EQ(bytes_of(head("analyzed") / file_name(samples[0].sample, 1, "R")), bytes + "\n");
  for (const auto& t : samples) expect_fitted(t);
}

// While 2,000 files wait in "new" for samples that never complete, a
// sample written there is found at the next looks; a file is never taken
// while a writer holds it open: neither one being written when the station
// starts, nor one closed and then opened again to append. Each is taken
// once its writer closes it, with all its bytes.
TEST_F(StationIntakeEndToEnd, ASampleWrittenIntoALongBacklogIsFoundAndNoFileIsTakenWhileOpen) {
  options.closed_file_interval_ms = 50;
  make_product();
  const fs::path staging = root / "staging";
  const auto samples = measure(2, {"--out", QString::fromStdString(staging.string())});
  ASSERT_EQ(samples.size(), 2u);
  const auto staged = [&](int k, const char* channel) {
    return bytes_of(staging / file_name(samples[static_cast<std::size_t>(k)].sample, k + 1, channel));
  };
  const auto in_new = [&](int k, const char* channel) {
    return head("new") / file_name(samples[static_cast<std::size_t>(k)].sample, k + 1, channel);
  };
  for (int i = 0; i < 2000; ++i)
    std::ofstream(head("new") / ("W" + std::to_string(i) + "___R___1___2___0.std"), std::ios::binary) << staged(0, "R");
  // The second sample's R is being written as the station starts (by a
  // descriptor the engine processes do not inherit).
  const auto open_to_write = [](const fs::path& p, int flags) {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  };
  const auto write_all = [](int fd, const std::string& bytes) {
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  };
  const int writing = open_to_write(in_new(1, "R"), O_TRUNC);
  ASSERT_GE(writing, 0);
  ASSERT_TRUE(write_all(writing, staged(1, "R")));
  std::ofstream(in_new(1, "T"), std::ios::binary) << staged(1, "T");
  start_station(1);
  const auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      station->tick();
      Delay(60);
    }
  };
  ticks(5);
  EXPECT_FALSE(station->instance_busy(0));
  EXPECT_TRUE(results().empty());
  EXPECT_EQ(files_in(head("new")).size(), 2002u);

  // The first sample is written and closed, then opened again to append.
  std::ofstream(in_new(0, "R"), std::ios::binary) << staged(0, "R");
  std::ofstream(in_new(0, "T"), std::ios::binary) << staged(0, "T");
  const int appending = open_to_write(in_new(0, "R"), O_APPEND);
  ASSERT_GE(appending, 0);
  ticks(5);
  EXPECT_FALSE(station->instance_busy(0));
  EXPECT_TRUE(results().empty());

  // The second sample's writer closes: it is taken, well before the next
  // whole look at "new" (30 s after the first).
  ::close(writing);
  EXPECT_TRUE(run_until([&] { return !fs::exists(in_new(1, "R")); }, 20.0));
  ASSERT_TRUE(run_until([&] { return results().size() == 1 && station->pending_filings() == 0; }));
  EXPECT_EQ(results(), std::vector<std::string>{result_name(samples[1])});
  ticks(5);
  EXPECT_TRUE(fs::exists(in_new(0, "R")));
  EXPECT_EQ(results().size(), 1u);

  // The first sample's writer appends and closes.
  EXPECT_TRUE(write_all(appending, "\n"));
  ::close(appending);
  ASSERT_TRUE(run_until([&] { return results().size() == 2 && station->pending_filings() == 0; }));
  EXPECT_EQ(bytes_of(head("analyzed") / file_name(samples[0].sample, 1, "R")), staged(0, "R") + "\n");
  EXPECT_EQ(bytes_of(head("analyzed") / file_name(samples[1].sample, 2, "R")), staged(1, "R"));
  for (const auto& t : samples) expect_fitted(t);
}

}  // namespace
}  // namespace e2e
