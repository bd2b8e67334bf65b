// The bulk analysis folder tree, the counts of waiting files, the sample
// identifier of Perkin-Elmer ASCII files, the reference file names of
// traverse positions (core/folders.h), the Ostrand position finder and the claims by which
// several engines share the markers of one folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/bulk_analysis_folders.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"

namespace fs = std::filesystem;

namespace {

// Replaces the whole content of an existing file. Binary mode stops the library from translating
// line ends, so \r\n and \n arrive as given, and the stream closes on return, so the next call
// sees the full text.
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The root path and the analysis state are process-wide objects handed out by reference, so a test
// that changes them would affect the tests after it. SetUp copies both and TearDown writes the
// copies back; each test gets the folder root to work in.
class bulk_folders : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / "bulk_root";
    fs::create_directories(root);
    saved_path = bulk_analysis_path();
    saved_state = bulk_analysis();
  }
  void TearDown() override {
    bulk_analysis_path() = saved_path;
    bulk_analysis() = saved_state;
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  std::string saved_path;
  bulk_analysis_state saved_state;
};

}  // namespace

TEST_F(bulk_folders, trailing_separators_are_normalised_to_one) {
  EXPECT_EQ(check_path_for_backslash("/data/bulk///"), "/data/bulk/");
  EXPECT_EQ(check_path_for_backslash("/data/bulk"), "/data/bulk/");
  EXPECT_EQ(check_path_for_backslash(""), "/");
}

TEST_F(bulk_folders, a_new_sample_gets_its_folders_and_the_counts_follow_the_mode) {
  bulk_analysis_path() = root.string() + "///";
  bulk_analysis().method = "m.vx2";
  ASSERT_TRUE(bulk_analysis_prepare_new_sample("S1"));
  EXPECT_EQ(bulk_analysis_path(), root.string() + "/");
  EXPECT_TRUE(fs::is_directory(root / "analysis_methods"));
  EXPECT_TRUE(fs::is_directory(root / "S1"));
  EXPECT_EQ(bulk_analysis_sample_method_folder(), root.string() + "/S1/m.vx2/");
  ASSERT_TRUE(bulk_analysis_create_sample_method_folder());
  // The files are placed so that the counts differ by folder: S1 itself holds one text file, its
  // method folder two markers, and the root two .asc files and one .txt file. Files in a subfolder
  // must not be counted, otherwise modes 0 and 4 would give 3 instead of 1.
  write_text(root / "S1" / "a_1.txt", "1 2\n");
  write_text(root / "S1" / "m.vx2" / "a_1.txt", "");
  write_text(root / "S1" / "m.vx2" / "b_1.txt", "");
  write_text(root / "x.asc", "");
  write_text(root / "y.asc", "");
  write_text(root / "r.txt", "");

  struct row {
    int mode;
    std::string watched;
    int new_spectra;
  };
  for (const row& r : {row{0, root.string() + "/S1/", 1}, row{4, root.string() + "/S1/", 1},
                       row{2, root.string() + "/", 2}, row{7, root.string() + "/", 1}}) {
    SCOPED_TRACE(r.mode);
    bulk_analysis().file_processing_mode = r.mode;
    EXPECT_EQ(bulk_analysis_watched_folder(), r.watched);
    EXPECT_EQ(bulk_analysis_number_of_new_spectra(), r.new_spectra);
  }
  EXPECT_EQ(bulk_analysis_number_of_fits_to_do(), 2);
  // Mode 2 with a transfer folder of its own.
  fs::create_directories(root / "transfer");
  write_text(root / "transfer" / "z.asc", "");
  bulk_analysis().file_processing_mode = 2;
  bulk_analysis().transfer_folder = (root / "transfer").string() + "/";
  // The count falls from 2 to 1, since z.asc in the transfer folder now counts in place of x.asc
  // and y.asc in the root.
  EXPECT_EQ(bulk_analysis_number_of_new_spectra(), 1);
  // Without a root nothing is made.
  bulk_analysis_path() = (root / "missing").string() + "/";
  bulk_analysis().sample = "S2";
  EXPECT_FALSE(bulk_analysis_create_sample_method_folder());
  EXPECT_FALSE(fs::exists(root / "missing"));
}

TEST_F(bulk_folders, the_sample_identifier_comes_from_line_nine_in_mode_two) {
  fs::create_directories(root / "t");
  bulk_analysis().transfer_folder = (root / "t").string() + "/";
  // The ninth line is 4711_23_B, and the part before its first underscore is the identifier, 4711.
  // A file with fewer than nine lines or a ninth line without an underscore gives an empty string.
  write_text(root / "t" / "ok.asc", "PE\n2\n3\n4\n5\n6\n7\n8\n4711_23_B\n10\n");
  write_text(root / "t" / "short.asc", "PE\n2\n3\n");
  write_text(root / "t" / "plain.asc", "1\n2\n3\n4\n5\n6\n7\n8\nnounderscore\n");
  bulk_analysis().file_processing_mode = 2;
  EXPECT_EQ(bulk_analysis_sample_ID_from_filename("ok.asc"), "4711");
  EXPECT_EQ(bulk_analysis_sample_ID_from_filename("short.asc"), "");
  EXPECT_EQ(bulk_analysis_sample_ID_from_filename("plain.asc"), "");
  bulk_analysis().file_processing_mode = 0;
  EXPECT_EQ(bulk_analysis_sample_ID_from_filename("ok.asc"), "ok.asc");
}

TEST_F(bulk_folders, reference_names_round_positions_to_hundredths_half_to_even) {
  auto name = [](float a, float b, float c) { return fs::path(position_dependent_reference_filename(a, b, c)).filename(); };
  // Each position is multiplied by 100 and written as an integer: 1.5 gives 150 and -2.25 gives
  // -225. Only the file name is compared, so the folder in front does not matter.
  EXPECT_EQ(name(1.5f, -2.25f, 0.0f), "reference___150___-225___0.spc");
  // 0.125 and 0.375 are exact binary fractions: 12.5 goes to 12, 37.5 to 38.
  EXPECT_EQ(name(0.125f, 0.375f, -0.125f), "reference___12___38___-12.spc");
}

TEST_F(bulk_folders, the_first_ostrand_position_is_the_first_number_of_its_row) {
  const fs::path f = root / "ostrand.csv";
  write_text(f, "Header,1\r\nColour,2\r\nMeasurement position,,x,12.5,13\r\nData,1,2\r\n");
  int row = 99, col = 99;
  ostrand_exsitu_find_first_position(f.string(), row, col);
  // The row counts from 0 and the column from 1: the third line gives 2, and 12.5 is the fourth
  // item, with the empty second item counted.
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 4);
  write_text(f, "Measurement position,a,b\n");
  ostrand_exsitu_find_first_position(f.string(), row, col);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 3);  // no number: the number of items
  write_text(f, "nothing here\n");
  // Without a matching row only the row is set, to -1; the column keeps the value the caller put
  // in, here 42.
  col = 42;
  ostrand_exsitu_find_first_position(f.string(), row, col);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(col, 42);
}

TEST_F(bulk_folders, claims_take_each_marker_once_and_stale_claims_come_back) {
  const fs::path folder = root / "method";
  fs::create_directories(folder);
  for (const char* m : {"a.txt", "b.txt"}) write_text(folder / m, "");
  auto first = bulk_analysis_claim_first_marker(folder.string());
  auto second = bulk_analysis_claim_first_marker(folder.string());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->marker, second->marker);
  EXPECT_FALSE(bulk_analysis_claim_first_marker(folder.string()));
  // A claim takes the marker out of the folder and leaves a claim file in its stead, so another
  // engine looking for markers no longer finds it.
  EXPECT_FALSE(fs::exists(folder / first->marker));
  EXPECT_TRUE(fs::exists(first->claim_path));
  EXPECT_EQ(bulk_analysis_number_of_claims(folder.string()), 2);

  // A claim refreshed now stays; one not refreshed for longer than the
  // timeout goes back to its marker, with a message.
  fs::last_write_time(second->claim_path, fs::file_time_type::clock::now() - std::chrono::seconds(120));
  // Cleared so that the message looked for below can only come from the return of the claim.
  message_board().clear();
  // The second claim is 120 s old against a timeout of 60 s and comes back; the first was made
  // moments ago and stays, hence one name in the result.
  const auto returned = bulk_analysis_return_stale_claims(folder.string(), 60.0);
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_EQ(returned[0], second->marker);
  EXPECT_TRUE(fs::exists(folder / second->marker));
  EXPECT_FALSE(fs::exists(second->claim_path));
  bool told = false;
  for (const auto& l : message_board().lines()) told = told || l.find(second->marker) != std::string::npos;
  EXPECT_TRUE(told);

  // A stale claim whose marker exists again is left alone (nothing replaced).
  fs::last_write_time(first->claim_path, fs::file_time_type::clock::now() - std::chrono::seconds(120));
  write_text(folder / first->marker, "new marker");
  EXPECT_TRUE(bulk_analysis_return_stale_claims(folder.string(), 60.0).empty());
  EXPECT_TRUE(fs::exists(first->claim_path));

  bulk_analysis_release_claim(*first);
  EXPECT_FALSE(fs::exists(first->claim_path));
  EXPECT_EQ(bulk_analysis_number_of_claims(folder.string()), 0);
}
