// Settings, names, product info files, heads, channels and result texts of
// the station.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/settings_pairs.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/test_folder.h"
#include "inline_frontend/station_objects.h"
#include "inline_frontend/station.h"
#include "inline_frontend/result_files.h"

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class TempRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("station_settings_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    kalda = root.string() + "/";
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
  std::string kalda;
};

TEST(MeasurementNames, PartsAndPositions) {
  struct row {
    const char* file;
    bool valid;
    const char* sample;
    const char* spectrum;
    int x, y, z;
  };
  const row rows[] = {
      {"S7___T___120___450___0.dat", true, "S7", "T", 120, 450, 0},
      {"S7___R.dat", true, "S7", "R", missing_position, missing_position, missing_position},
      {"S7___R___5.dat", true, "S7", "R", 5, missing_position, missing_position},
      {"S7___R___abc___3.dat", true, "S7", "R", missing_position, 3, missing_position},
      {"S7___R___1___2___3___extra.dat", true, "S7", "R", 1, 2, 3},
      {"S7___R___010.dat", true, "S7", "R", 10, missing_position, missing_position},
      {"plain.dat", false, "plain.dat", "", missing_position, missing_position, missing_position},
  };
  for (const auto& r : rows) {
    const auto m = get_name_and_position(r.file);
    EXPECT_EQ(m.valid, r.valid) << r.file;
    EXPECT_EQ(m.sample, r.sample) << r.file;
    EXPECT_EQ(m.spectrum, r.spectrum) << r.file;
    EXPECT_EQ(m.x, r.x) << r.file;
    EXPECT_EQ(m.y, r.y) << r.file;
    EXPECT_EQ(m.z, r.z) << r.file;
  }
  // A position written as 010 is composed as 10: that sample never completes.
  EXPECT_EQ(make_core_name("S7", "R", 10, missing_position, missing_position, ".dat"), "S7___R___10.dat");
  EXPECT_EQ(make_core_name("S1", "T", missing_position, 5, missing_position, ".dat"), "S1___T___5.dat");
}

TEST(ResultNames, MissingXDropsTheRest) {
  EXPECT_EQ(get_results_filename("S1", 10, missing_position, 5), "S1___10.txt");
  EXPECT_EQ(get_results_filename("S1", missing_position, missing_position, missing_position), "S1.txt");
  EXPECT_EQ(get_results_filename("S1", 10, 20, 0), "S1___10___20___0.txt");
  EXPECT_EQ(get_results_filename("S1", missing_position, 20, 0), "S1.txt");
  EXPECT_EQ(get_decimals_from_parameter_name("anything"), 8);
}

TEST(ResultText, LayoutForRatings) {
  fit_result r;
  r.fit_deviation = 0.25;
  r.parameters = {{"a", 1.5}, {"b", 0.200000002980232}};
  r.final_numbers = {{"c", -3.0}};
  r.rating = "";
  auto lines = result_text_lines(r, "2024-07-05  12:00:00", "H1", "S1", 10, missing_position, 0);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[3], "0.200000002980232");
  EXPECT_EQ(lines[5], "-3");
  EXPECT_EQ(lines[6], "---");
  EXPECT_EQ(lines[7], "0.25");
  EXPECT_EQ(lines[8], "---");  // empty rating
  EXPECT_EQ(lines[13], "-100000");

  r.rating = invalid_data_rating;
  lines = result_text_lines(r, "t", "H1", "S1", 1, 2, 3);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "---");
  EXPECT_EQ(lines[2], "Invalid data");

  r.rating = "";
  r.time_limit_exceeded = true;
  lines = result_text_lines(r, "t", "H1", "S1", 1, 2, 3);
  EXPECT_EQ(lines[8], time_limit_mark);
  // CR LF line ends.
  EXPECT_EQ(result_file_bytes({"a", "b"}), "a\r\nb\r\n");
  // One encoding whatever the sample is called: Windows-1252, no byte-order
  // mark; a character the code page lacks becomes "?", a name that came in
  // an 8-bit encoding keeps its bytes.
  EXPECT_EQ(result_file_bytes({"caf\xc3\xa9", "1 \xe2\x82\xac"}), "caf\xe9\r\n1 \x80\r\n");
  EXPECT_EQ(result_file_bytes({"\xce\x94\xce\xb5\xce\xaf\xce\xb3\xce\xbc\xce\xb1 7"}), "?????? 7\r\n");
  EXPECT_EQ(result_file_bytes({"\xce\x94 caf\xc3\xa9", "caf\xe9"}), "? caf\xe9\r\ncaf\xe9\r\n");
}

TEST_F(TempRoot, RootFolderFromKaldaPathIni) {
  const std::string exe = (root / "bin/lumexa_inline").string();
  EXPECT_EQ(get_kalda_path(exe), (root / "bin").string() + "/");
  write_text(root / "bin/kalda_path.ini", "/srv/kalda\r\nsecond line\r\n");
  EXPECT_EQ(get_kalda_path(exe), "/srv/kalda/");
  write_text(root / "bin/kalda_path.ini", "");
  EXPECT_EQ(get_kalda_path(exe), (root / "bin").string() + "/");
  // A demo production program reads only its own file.
  const std::string demo = (root / "demo_production/lumexa_inline").string();
  write_text(root / "demo_production/kalda_path.ini", "/ignored/\n");
  write_text(root / "demo_production/kalda_path_demo_production.ini", "/demo/\n");
  EXPECT_EQ(get_kalda_path(demo), "/demo/");
}

TEST_F(TempRoot, KaldaIniSettings) {
  kalda_settings d = read_kalda_settings(kalda);
  EXPECT_EQ(d.online_color, 0x00FF00u);
  EXPECT_EQ(d.offline_color, 0xB4B4B4u);
  EXPECT_EQ(d.kalda_ole_server, "quor.colors");
  EXPECT_EQ(d.save_scan_files_to_archive, 1);
  EXPECT_EQ(d.save_result_files_to_archive, 1);
  EXPECT_EQ(d.configuration_retry_interval, 0.0);

  write_text(root / "kalda.ini",
             "online color g\n128\nOnline color G\n7\nOffline color R\n300\nArchive using date of measurement\n2\n"
             "KALDA OLE server\nquor.other\nExternal archive directory\n/arch\nIgnore remote path\n1\n"
             "Configuration retry interval\n60\n");
  kalda_settings s = read_kalda_settings(kalda);
  EXPECT_EQ(s.online_color, 128u * 256u);  // case-blind key, first occurrence
  EXPECT_EQ(s.offline_color, 0xB4B4B4u);   // a component out of range keeps the default
  EXPECT_FALSE(s.archive_using_date_of_measurement);
  EXPECT_EQ(s.kalda_ole_server, "quor.other");
  EXPECT_EQ(s.external_archive_directory, "/arch/");
  EXPECT_TRUE(s.ignore_remote_path);
  EXPECT_EQ(s.configuration_retry_interval, 60.0);
}

TEST_F(TempRoot, InstanceFile) {
  const std::string exe = (root / "front").string();
  EXPECT_EQ(get_program_instance(exe), 0);
  write_text(root / "front_instance.ini", "2\n");
  EXPECT_EQ(get_program_instance(exe), 2);
  write_text(root / "front_instance.ini", "B\n");
  EXPECT_EQ(get_program_instance(exe), 0);
}

TEST_F(TempRoot, ProductInfoFile) {
  write_text(root / "a.ini", "x\nTitle\nx\nx\nx\n  2 heads\nh\nH1\np\nH0\nt\n12.5 s\nh\nH2\np\nH1\nt\n3\n Start Minimized \n");
  std::string error;
  auto info = read_product_info((root / "a.ini").string(), &error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->title, "Title");
  ASSERT_EQ(info->heads.size(), 2u);
  EXPECT_EQ(info->heads[0].name, "H1");
  EXPECT_EQ(info->heads[0].previous_name, "H0");
  EXPECT_FLOAT_EQ(info->heads[0].time_limit, 12.5f);
  EXPECT_TRUE(info->start_minimized);

  for (const char* bad : {"x\nT\nx\nx\nx\nmany\n", "x\nT\nx\nx\nx\n1\nh\nH1\np\nH0\nt\n", "x\nT\nx\nx\nx\n1\nh\nH1\np\nH0\nt\nsoon\n"}) {
    write_text(root / "b.ini", bad);
    EXPECT_FALSE(read_product_info((root / "b.ini").string(), &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(TempRoot, HeadSettings) {
  const fs::path s = root / "database/products/P/H1";
  write_text(s / "info.txt",
             "Number of spectra\n2\nSpectrum 1\nR\nSpectrum 2\nT\nSpectrum option 2\n4\nRemote path\n/remote\n"
             "Default extension\ntxt\nBuffer size\n3\n");
  write_text(s / "measuring_head_positions.txt", "Number of positions\n2\nPos_x 1\n5\nPos_y 2\n7\n");
  lumexa head;
  head.name = "H1";
  ASSERT_TRUE(head.initialize(kalda, "P"));
  ASSERT_EQ(head.the_spectra.size(), 2u);
  EXPECT_EQ(head.the_spectra[0].option, 1);
  EXPECT_EQ(head.the_spectra[1].option, 4);
  EXPECT_EQ(head.remote_path, "/remote/");
  EXPECT_EQ(head.default_extension, "txt");
  EXPECT_EQ(head.ring_buffer_size, 3);
  EXPECT_EQ(head.max_no_positions, -1);
  EXPECT_EQ(head.position_x, (std::vector<std::int32_t>{5, 0}));
  EXPECT_EQ(head.position_y, (std::vector<std::int32_t>{0, 7}));
  EXPECT_EQ(head.results_filename("P7", "", "12", ""), kalda + "database/products/P/measurements/H1/analyzed/P7___12.txt");

  // Missing correction files give the neutral correction, which is not handed over.
  head.load_correction_data();
  EXPECT_EQ(head.the_spectra[0].no_points_correction_data, 2);
  EXPECT_EQ(head.the_spectra[0].correction_data, (std::vector<float>{1.0f, 1.0f}));

  // Without spectra the remote path and extension are not applied.
  write_text(s / "info.txt", "Number of spectra\n0\nRemote path\n/remote\nDefault extension\ntxt\n");
  lumexa bare;
  bare.name = "H1";
  ASSERT_TRUE(bare.initialize(kalda, "P"));
  EXPECT_TRUE(bare.the_spectra.empty());
  EXPECT_EQ(bare.remote_path, "");
  EXPECT_EQ(bare.default_extension, "dat");

  lumexa missing;
  missing.name = "none";
  EXPECT_FALSE(missing.initialize(kalda, "P"));

  // Counts beyond what the file names or the buffer keeps are refused before
  // anything changes (they made the head loop over 2e9 spectra or allocate
  // 2e9 buffer places).
  for (const char* counts : {"Number of spectra\n2000000000\nLeft\n99\n", "Number of spectra\n-1\nLeft\n99\n",
                             "Number of spectra\n1\nSpectrum 1\nR\nBuffer size\n2000000000\nLeft\n99\n"}) {
    write_text(s / "info.txt", counts);
    lumexa big;
    big.name = "H1";
    big.left = 1.0f;
    EXPECT_FALSE(big.initialize(kalda, "P")) << counts;
    EXPECT_EQ(big.left, 1.0f) << counts;
    EXPECT_TRUE(big.the_spectra.empty()) << counts;
  }
  // The largest buffer is taken.
  write_text(s / "info.txt", "Number of spectra\n1\nSpectrum 1\nR\nBuffer size\n" +
                                 std::to_string(max_ring_buffer_places) + "\n");
  lumexa largest;
  largest.name = "H1";
  ASSERT_TRUE(largest.initialize(kalda, "P"));
  EXPECT_EQ(largest.ring_buffer_size, max_ring_buffer_places);
}

TEST(Channel, ClosestPointAndRingBuffer) {
  a_kalda_spectrum c;  // ten points on 0 .. 10
  c.max_measured = 9.0f;
  EXPECT_EQ(c.closest_point(-5.0f), 0);
  EXPECT_EQ(c.closest_point(50.0f), 9);
  EXPECT_EQ(c.closest_point(2.5f), 2);  // halves to the even neighbour
  EXPECT_EQ(c.closest_point(3.5f), 4);

  a_ring_buffer rb;
  rb.set_no_spectra(4);
  rb.current_index = 1;
  std::vector<std::uint32_t> v;
  for (int place : {1, 0, 3, 2}) v.push_back(rb.spectrum_color(place) & 0xFF);
  EXPECT_EQ(v, (std::vector<std::uint32_t>{230, 172, 115, 57}));

  c.activate_ring_buffer();
  c.my_ring_buffer->set_no_spectra(2);
  c.save_to_ring_buffer("pane1", "1", "2", "3");
  c.measured_data.assign(10, 0.7f);
  c.save_to_ring_buffer("pane2", "1", "2", "3");
  c.get_prediction_spectrum_from_ring_buffer("1", "2", "3");
  ASSERT_EQ(c.prediction_buffer.size(), 10u);
  EXPECT_FLOAT_EQ(c.prediction_buffer[0], 0.7f);  // place 0 is searched first
}

TEST(Statistics, RunningSumsAndFinalisation) {
  lumexa head;
  head.add_statistics_parameter("Quality_number");
  head.add_statistics_parameter("d");
  head.update_statistics("Quality_number", "0.01");
  EXPECT_FLOAT_EQ(head.the_statistics_parameters[0].statistics_average, 2.0f);
  head.update_statistics("d", "not a number");
  EXPECT_EQ(head.the_statistics_parameters[1].statistics_no_values, 0);
  head.update_statistics("d", "1");
  EXPECT_FALSE(head.the_statistics_parameters[1].finalize_statistics());
  head.update_statistics("d", "3");
  EXPECT_TRUE(head.the_statistics_parameters[1].finalize_statistics());
  EXPECT_FLOAT_EQ(head.the_statistics_parameters[1].statistics_average, 2.0f);
  EXPECT_FLOAT_EQ(head.the_statistics_parameters[1].statistics_stddev, std::sqrt(2.0f));
  head.max_no_positions = -1;
  EXPECT_FALSE(head.finalize_statistics_check());
}

TEST_F(TempRoot, ResultFilesKeepOrReplaceAsTheirPlaceAsks) {
  const std::string target = (root / "r.txt").string();
  EXPECT_TRUE(save_file_atomically(target, std::string_view("one")));
  EXPECT_TRUE(save_file_atomically(target, std::string_view("two")));
  std::string temp;
  EXPECT_EQ(write_file_without_replacing(target, "three", true, &temp), write_outcome::target_exists);
  EXPECT_TRUE(fs::exists(temp));
  std::ifstream in(target);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "two");
  EXPECT_EQ(write_file_without_replacing((root / "s.txt").string(), "x", false), write_outcome::written);
  EXPECT_EQ(write_file_without_replacing((root / "missing/s.txt").string(), "x", false), write_outcome::failed);
  // Without keeping, a taken name leaves the file there as it was and no
  // temporary file beside it (only the one kept above).
  EXPECT_EQ(write_file_without_replacing(target, "four", false), write_outcome::target_exists);
  std::ifstream again(target);
  again >> content;
  EXPECT_EQ(content, "two");
  int temporaries = 0;
  for (const auto& e : fs::directory_iterator(root)) temporaries += e.path().extension() == ".tmp";
  EXPECT_EQ(temporaries, 1);

  EXPECT_FALSE(archive_available(kalda, ""));
  EXPECT_TRUE(archive_available(kalda, "/elsewhere/"));
  fs::create_directories(root / "arch");
  EXPECT_EQ(make_archive_path(kalda, kalda + "arch/", "P", 2024, 7, 5, "H1"), kalda + "arch/P/2024/7/5/H1");
  EXPECT_TRUE(fs::is_directory(root / "arch/P/2024/7/5/H1"));
}

}  // namespace

namespace {

// A sparse file of `size` bytes with a few marks (offset, text) in it.
void write_sparse(const fs::path& file, std::uint64_t size,
                  const std::vector<std::pair<std::uint64_t, std::string>>& marks) {
  { std::ofstream(file, std::ios::binary).put('x'); }
  fs::resize_file(file, size);
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  for (const auto& [at, text] : marks) {
    out.seekp(static_cast<std::streamoff>(at));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

std::string bytes_at(const fs::path& file, std::uint64_t at, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(at));
  std::string text(n, '\0');
  in.read(text.data(), static_cast<std::streamsize>(n));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

bool has_temporary_files(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().extension() == ".tmp") return true;
  return false;
}

}  // namespace

// A measurement file of 3 GiB (sparse) is moved through a bounded buffer:
// the move works in a process that could not hold a tenth of it, and the
// target has the size and the bytes of the source.
TEST(MeasurementMoves, AHugeFileIsMovedWithoutBeingHeldInMemory) {
  const auto dir = make_test_folder("inline_huge");
  const auto source = dir / "new" / "huge.dat";
  fs::create_directories(dir / "new");
  fs::create_directories(dir / "failed");
  const std::uint64_t size = std::uint64_t{3} << 30;
  const std::vector<std::pair<std::uint64_t, std::string>> marks{
      {0, "400 0.5"}, {(std::uint64_t{3} << 29) + 12345, "middle"}, {size - 3, "end"}};
  write_sparse(source, size, marks);
  EXPECT_TRUE(in_bounded_child(
      [&] { return move_file_by_copy(source.string(), (dir / "failed" / "huge.dat").string()); },
      std::size_t{256} << 20))
      << "the huge file was not moved within the memory bound";
  const auto target = dir / "failed" / "huge.dat";
  EXPECT_FALSE(fs::exists(source));
  ASSERT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), size);
  for (const auto& [at, text] : marks) EXPECT_EQ(bytes_at(target, at, text.size()), text) << at;
  EXPECT_EQ(bytes_at(target, 1u << 20, 4), std::string(4, '\0'));
  EXPECT_FALSE(has_temporary_files(dir));
  fs::remove_all(dir);
}

// A target folder that cannot take the copy (missing, or a file in its
// place) fails the move and leaves the source as it was and no copy behind.
TEST(MeasurementMoves, AFailingTargetLeavesTheSourceInPlace) {
  const auto dir = make_test_folder("inline_move_fails");
  const auto source = dir / "m.dat";
  write_text(source, "400 0.5\n800 0.6\n");
  write_text(dir / "not_a_folder", "x");
  for (const fs::path& target : {dir / "missing" / "m.dat", dir / "not_a_folder" / "m.dat"}) {
    std::string error;
    EXPECT_FALSE(move_file_by_copy(source.string(), target.string(), &error)) << target;
    EXPECT_FALSE(error.empty()) << target;
    EXPECT_FALSE(copy_file_replacing(source.string(), target.string())) << target;
    EXPECT_EQ(copy_file_without_replacing(source.string(), target.string(), true), write_outcome::failed) << target;
    EXPECT_EQ(bytes_at(source, 0, 100), "400 0.5\n800 0.6\n");
  }
  // A source that is gone (or no file) fails the same way.
  EXPECT_FALSE(move_file_by_copy((dir / "gone.dat").string(), (dir / "gone2.dat").string()));
  EXPECT_FALSE(move_file_by_copy(dir.string(), (dir / "dir.dat").string()));
  EXPECT_FALSE(has_temporary_files(dir));
  fs::remove_all(dir);
}

// A copy without replacing keeps an existing target and, when asked, the
// temporary copy under its own name; a copy over a target replaces it.
TEST(MeasurementMoves, CopiesKeepOrReplaceTheTarget) {
  const auto dir = make_test_folder("inline_copies");
  const auto source = dir / "s.scn", target = dir / "t.scn";
  write_text(source, "scan");
  write_text(target, "old");
  std::string temp;
  EXPECT_EQ(copy_file_without_replacing(source.string(), target.string(), true, &temp), write_outcome::target_exists);
  EXPECT_EQ(bytes_at(target, 0, 10), "old");
  EXPECT_EQ(bytes_at(temp, 0, 10), "scan");
  EXPECT_EQ(copy_file_without_replacing(source.string(), (dir / "u.scn").string(), false), write_outcome::written);
  EXPECT_EQ(bytes_at(dir / "u.scn", 0, 10), "scan");
  EXPECT_TRUE(copy_file_replacing(source.string(), target.string()));
  EXPECT_EQ(bytes_at(target, 0, 10), "scan");
  EXPECT_TRUE(fs::exists(source));
  fs::remove_all(dir);
}
