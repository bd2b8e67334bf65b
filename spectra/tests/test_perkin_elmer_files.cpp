// Perkin-Elmer files: the fixed 512-byte layout against its byte table
// (written by hand and by export_sp), the "PE " header layout from a
// hand-made file, the ASCII layout, and damaged files of every layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/object_stream.h"
#include "spectra/perkin_elmer_files.h"
#include "spectra/spectrum_formats.h"

namespace {

namespace fs = std::filesystem;

std::string as_text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::int32_t i32_at(const std::vector<std::uint8_t>& b, std::size_t off) {
  std::int32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}
std::int16_t i16_at(const std::vector<std::uint8_t>& b, std::size_t off) {
  std::int16_t v;
  std::memcpy(&v, b.data() + off, 2);
  return v;
}

spectrum_record ramp(std::int32_t n, float min, float max) {
  spectrum_record r;
  r.min = min;
  r.max = max;
  r.unit = spec_unit_type::nanometer;
  for (std::int32_t i = 0; i < n; ++i) r.values.push_back(0.25f + 0.001f * static_cast<float>(i));
  return r;
}

TEST(PerkinElmerFiles, WriterFollowsTheByteTable) {
  spectrum_record r = ramp(401, 400.0f, 800.0f);
  r.comment = "sample A";
  const std::vector<std::uint8_t> b = sp_file_bytes(r);
  ASSERT_EQ(b.size(), 512u + 4u * 401u);
  EXPECT_EQ(b[9], 4);
  EXPECT_EQ(i32_at(b, 10), 401);
  EXPECT_EQ(i32_at(b, 14), 80000);
  EXPECT_EQ(i32_at(b, 18), 40000);
  EXPECT_EQ(i16_at(b, 22), 100);
  EXPECT_EQ(b[25], 2);
  EXPECT_EQ(i32_at(b, 28), 4194304);
  EXPECT_EQ(i32_at(b, 36), 100);
  EXPECT_EQ(i16_at(b, 58), 19);
  EXPECT_EQ(i16_at(b, 66), 8200);
  EXPECT_EQ(i16_at(b, 80), 502);
  EXPECT_EQ(as_text(b).substr(146, 2), "%T");
  EXPECT_EQ(as_text(b).substr(150, 2), "NM");
  // The comment, then blanks up to offset 245.
  EXPECT_EQ(as_text(b).substr(176, 70), "sample A" + std::string(62, ' '));
  EXPECT_EQ(i16_at(b, 250), 256);
  EXPECT_EQ(i32_at(b, 252), 10000);
  // Values times 2^22, to the nearest integer.
  EXPECT_EQ(i32_at(b, 512), static_cast<std::int32_t>(std::nearbyint(0.25 * 4194304)));
  // A long comment is cut at 70 characters.
  r.comment = std::string(100, 'x');
  EXPECT_EQ(as_text(sp_file_bytes(r)).substr(176, 71), std::string(70, 'x') + '\0');
}

TEST(PerkinElmerFiles, ExportReadsBackThroughTheImportTable) {
  const fs::path dir = fs::temp_directory_path() / "pe_files_test";
  fs::create_directories(dir);
  const std::string file = (dir / "a.sp").string();
  spectrum_export_request request;
  request.spectrum = ramp(401, 400.0f, 800.0f);
  request.spectrum.values[7] = -3.1234567f;
  ASSERT_TRUE(export_spectrum_file(file, 4, request).ok);
  const spectrum_import_result back = import_spectrum_file(file, 5, 0, spectrum_import_context{});
  fs::remove_all(dir);
  ASSERT_TRUE(back.ok());
  const spectrum_grid& g = back.data->grid;
  EXPECT_EQ(g.min, 400.0f);
  EXPECT_EQ(g.max, 800.0f);
  ASSERT_EQ(g.values.size(), 401u);
  // Each value comes back as the nearest multiple of 2^-22.
  for (std::size_t i = 0; i < g.values.size(); ++i) {
    const double v = request.spectrum.values[i];
    EXPECT_EQ(g.values[i], static_cast<float>(std::nearbyint(v * 4194304) / 4194304)) << i;
  }
  EXPECT_FALSE(back.data->unit.has_value());  // the fixed layout names no unit the reader takes
}

// A "PE " file as the header layout describes it.
std::string pe_header_file(const std::string& g4, const std::string& g5, const std::string& g6, const std::string& g7,
                           const std::string& g8, const std::vector<std::int32_t>& values,
                           const std::string& data_line = "#DATA") {
  std::string s = "PE SPECTRUM FILE\r\nsome text\r\n#GR\r\nline a\r\nline b\r\nline c\r\n";
  s += g4 + "\r\n" + g5 + "\r\n" + g6 + "\r\n" + g7 + "\r\n" + g8 + "\r\n";
  s += "x\r\ny\r\nz\r\n" + data_line + "\r\n";
  for (std::int32_t v : values) s.append(reinterpret_cast<const char*>(&v), 4);
  return s;
}

TEST(PerkinElmerFiles, HeaderLayout) {
  std::vector<std::int32_t> raw(1801);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::int32_t>(i);
  // G6 = 4000, G7 = -2, G8 = 1801: 400 .. 4000, the first stored value at 4000.
  for (const char* g7 : {"-2", "2"}) {
    const spectrum_import_result r = read_perkin_elmer_bytes(pe_header_file("0.5", "10", "4000", g7, "1801", raw));
    ASSERT_TRUE(r.ok()) << g7;
    const spectrum_grid& g = r.data->grid;
    EXPECT_EQ(g.min, 400.0f);
    EXPECT_EQ(g.max, 4000.0f);
    ASSERT_EQ(g.values.size(), 1801u);
    EXPECT_EQ(g.values.back(), 10.0f);            // 0 * 0.5 + 10, at 4000
    EXPECT_EQ(g.values.front(), 1800 * 0.5f + 10);  // the last stored value, at 400
  }
  // A parameter line that is no number, a missing "#DATA", values missing.
  const spectrum_import_result bad_g4 = read_perkin_elmer_bytes(pe_header_file("0.5x", "10", "4000", "-2", "3", {1, 2, 3}));
  ASSERT_FALSE(bad_g4.ok());
  EXPECT_EQ(bad_g4.messages.boxes[0], "Error converting string G4 to floating point number! Error code:4");
  const spectrum_import_result bad_g8 = read_perkin_elmer_bytes(pe_header_file("1", "0", "4000", "-2", "x", {1, 2}));
  ASSERT_FALSE(bad_g8.ok());
  EXPECT_EQ(bad_g8.messages.boxes[0], "Error converting string G8 to integer!");
  EXPECT_FALSE(read_perkin_elmer_bytes(pe_header_file("1", "0", "4000", "-2", "3", {1, 2, 3}, "#DATB")).ok());
  const spectrum_import_result short_values =
      read_perkin_elmer_bytes(pe_header_file("1", "0", "4000", "-2", "300", {1, 2, 3}));
  ASSERT_FALSE(short_values.ok());
  EXPECT_EQ(short_values.messages.boxes[0], pe_damaged_message);
  EXPECT_FALSE(read_perkin_elmer_bytes("PE no graph block at all").ok());
}

TEST(PerkinElmerFiles, DamagedFilesOfEveryLayoutAreRefused) {
  spectrum_record r = ramp(5, 400.0f, 800.0f);
  const std::vector<std::uint8_t> good = sp_file_bytes(r);
  struct damaged {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string one_point = as_text(good);
  std::int32_t one = 1;
  std::memcpy(one_point.data() + 10, &one, 4);
  std::string huge = as_text(good);
  std::int32_t big = 0x7fffffff;
  std::memcpy(huge.data() + 10, &big, 4);
  std::string zero_divisor = as_text(good);
  std::memset(zero_divisor.data() + 28, 0, 4);
  std::ifstream in(std::string(TEST_DATA_DIR) + "/formats/pe_sp/Transmission1.sp", std::ios::binary);
  const std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string block_size = block;
  std::int32_t too_big = 0x40000000;
  std::memcpy(block_size.data() + 46, &too_big, 4);  // the first block's size
  const damaged cases[] = {
      {"empty", "", pe_damaged_message},
      {"header only", as_text(good).substr(0, 300), pe_damaged_message},
      {"values cut", as_text(good).substr(0, good.size() - 2), pe_damaged_message},
      {"one point", one_point, pe_no_points_message},
      {"count beyond the file", huge, pe_damaged_message},
      {"zero divisor", zero_divisor, pe_invalid_scale_message},
      {"block layout cut", block.substr(0, 1300), pe_damaged_message},
      {"block size beyond the file", block_size, pe_damaged_message},
      {"block layout without data set", block.substr(0, 44), pe_no_data_set_message},
  };
  for (const auto& c : cases) {
    const spectrum_import_result res = read_perkin_elmer_bytes(c.bytes);
    EXPECT_FALSE(res.ok()) << c.what;
    ASSERT_EQ(res.messages.boxes.size(), 1u) << c.what;
    EXPECT_EQ(res.messages.boxes[0], c.message) << c.what;
  }
  // Every prefix of a real file that cuts its data set (which ends at byte
  // 2603) is refused.
  for (std::size_t n = 0; n < 2603; n += 7) EXPECT_FALSE(read_perkin_elmer_bytes(block.substr(0, n)).ok()) << n;
  EXPECT_TRUE(read_perkin_elmer_bytes(block.substr(0, 2603)).ok());
}

TEST(PerkinElmerFiles, AsciiLayout) {
  // Decimal commas, tab or blank separators, a descending list: ascending grid.
  const spectrum_import_result r =
      read_pe_ascii_text("PE UV\r\n#HDR\r\n#DATA\r\n1,5\t0,25\r\n1\t0,5\r\n0,5 0,75\r\n\r\n");
  ASSERT_TRUE(r.ok());
  const spectrum_grid& g = r.data->grid;
  EXPECT_EQ(g.min, 0.5f);
  EXPECT_EQ(g.max, 1.5f);
  EXPECT_EQ(g.values, (std::vector<float>{0.75f, 0.5f, 0.25f}));
  // Two pairs are too few; without "#DATA" nothing is read.
  const spectrum_import_result two = read_pe_ascii_text("#DATA\n400\t1\n500\t2\n");
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.messages.boxes[0], not_enough_points_message);
  EXPECT_FALSE(read_pe_ascii_text("400\t1\n500\t2\n600\t3\n").ok());
  // A text that is no number is reported on the board and left out.
  const spectrum_import_result odd = read_pe_ascii_text("#DATA\n400\t1\n450\tx\n500\t2\n600\t3\n");
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd.data->grid.values.size(), 3u);
  ASSERT_EQ(odd.messages.board_lines.size(), 1u);
  EXPECT_EQ(odd.messages.board_lines[0],
            "Line 3 holds no x-y pair (a position and a value separated by a tab or a blank expected).");
}

}  // namespace
