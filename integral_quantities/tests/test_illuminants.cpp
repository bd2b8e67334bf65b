// Illuminant files and the illuminant block of configuration streams.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/scripted_person.h"
#include "core/text_encoding.h"
#include "core/user_interaction.h"
#include "integral_quantities/color.h"
#include "integral_quantities/color_tables_data.h"
#include "integral_quantities/illuminant_files.h"

namespace {

// These tests write small semicolon-separated files or hand-made byte streams, feed them to
// color_factors and check the resulting names, spectra, white points and logged messages. An
// accepted import replaces earlier imports behind the 18 built-in illuminants, so the first
// imported one sits at index 18. Refused files and damaged streams must leave the set as it was.
// The message log is shared by the whole process, so it is cleared before a test and again
// wherever a test counts only later messages.
class Illuminants : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test processes running side by side out of each other's
    // directories, which TearDown deletes whole.
    dir_ = std::filesystem::temp_directory_path() /
           ("colour_illuminants_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // Both version globals are set to the current generation, so a value left behind by another
    // test cannot influence how streams are written or read here.
    program_object_version = current_object_generation;
    file_object_version = current_object_generation;
    ui().clear_log();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& q : ui().log()) out.push_back(q.text);
    return out;
  }
  std::string write(const std::string& name, const std::string& text) {
    // Binary mode keeps "\r\n" and single bytes such as 0xFC exactly as given. The temporary
    // stream closes at the end of this statement, so the file is complete before its path is
    // returned.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  // A file with a heading and the given names; line j holds the wavelength
  // and then, per illuminant, value(k, j).
  template <class Value>
  std::string file_text(const std::vector<std::string>& names, Value value, const std::string& eol = "\n") {
    std::string t = "nm";
    for (const auto& n : names) t += ";" + n;
    t += eol;
    // 81 lines at 5 nm steps run from 380 (j = 0) to 780 (j = 80); with the heading that makes 82
    // lines.
    for (int j = 0; j < 81; ++j) {
      t += std::to_string(380 + 5 * j);
      for (std::size_t k = 0; k < names.size(); ++k) t += ";" + value(k, j);
      t += eol;
    }
    return t;
  }

  std::filesystem::path dir_;
  color_factors cf;
};

TEST_F(Illuminants, FileWithTwoIlluminants) {
  // The blanks around the first name and its values must be trimmed away: " 100 " has to arrive as
  // 100 without a message.
  const auto path = write("two.csv", file_text({" Equal energy ", "Copy of A"}, [](std::size_t k, int j) {
                            return k == 0 ? std::string(" 100 ")
                                          : std::to_string(color_table_data::builtin_illuminants[0][j]);
                          }));
  cf.import_illuminants(path);
  EXPECT_TRUE(messages().empty());
  ASSERT_EQ(cf.no_illus(), 20);
  EXPECT_EQ(cf.illu_string(18), "Equal energy");
  EXPECT_EQ(cf.illu_string(19), "Copy of A");
  EXPECT_EQ(cf.illu_index("Copy of A"), 19);
  EXPECT_EQ(cf.illuminant[18][0], 100.0f);
  EXPECT_EQ(cf.illuminant[18][80], 100.0f);
  EXPECT_EQ(cf.illuminant[19][80], cf.illuminant[0][80]);
  // White points computed for every illuminant, A, D65 and C included.
  EXPECT_NEAR(cf.xn[1][0], 95.045, 0.002);
  // Index 19 has the spectrum of A, so its white point must agree with index 0. The comparison
  // allows for float rounding, as the values went through six-decimal text.
  EXPECT_FLOAT_EQ(cf.xn[19][0], cf.xn[0][0]);
  EXPECT_FLOAT_EQ(cf.zn[19][1], cf.zn[0][1]);
  // Equal energy: Xn = 100 sum xbar / sum ybar, Zn likewise (2 deg sums of the
  // CIE table at 5 nm: 21.3714, 21.3711, 21.3895).
  double sx = 0, sy = 0, sz = 0;
  for (int j = 0; j < 81; ++j) {
    sx += color_table_data::cmf_x[0][j];
    sy += color_table_data::cmf_y[0][j];
    sz += color_table_data::cmf_z[0][j];
  }
  // The constant 100 of the spectrum cancels out in the ratio. With the sums above, Xn is 100 *
  // 21.3714 / 21.3711, about 100.001, and Zn about 100.086.
  EXPECT_NEAR(cf.xn[18][0], 100 * sx / sy, 1e-3);
  EXPECT_NEAR(cf.zn[18][0], 100 * sz / sy, 1e-3);
  EXPECT_NEAR(cf.xn[18][0], 100.0, 0.1);
  EXPECT_EQ(cf.yn[18][1], 100.0f);

  // A later import without those illuminants drops them; a missing file is
  // no error and leaves the 18 built-in ones.
  cf.import_illuminants((dir_ / "no such file.csv").string());
  EXPECT_EQ(cf.no_illus(), 18);
  EXPECT_EQ(cf.illu_index("Copy of A"), -1);
  EXPECT_EQ(cf.illu_string(17), "F12");
  EXPECT_TRUE(messages().empty());
}

TEST_F(Illuminants, HeaderWithoutSemicolonAddsNothing) {
  // Three lines are too few for a spectrum, but a heading without names leaves nothing to fill, so
  // the import succeeds and still recomputes the white points.
  cf.import_illuminants(write("plain.csv", "wavelength\n380\n385\n"));
  EXPECT_EQ(cf.no_illus(), 18);
  EXPECT_NEAR(cf.xn[1][0], 95.045, 0.002);  // computed now, no longer 95.05
  EXPECT_NEAR(cf.zn[1][0], 108.892, 0.002);
  EXPECT_NEAR(cf.xn[0][0], 109.85, 0.03);
  cf.import_illuminants(write("empty.csv", ""));
  EXPECT_EQ(cf.no_illus(), 18);
  EXPECT_TRUE(messages().empty());
}

TEST_F(Illuminants, TrailingSemicolonAndBadFields) {
  // Header ending in ";": one more illuminant with an empty name and no values.
  cf.import_illuminants(write("trailing.csv", file_text({""}, [](std::size_t, int) { return std::string(); })));
  ASSERT_EQ(cf.no_illus(), 19);
  EXPECT_EQ(cf.illu_string(18), "");
  const auto msgs = messages();
  // One message per data line: an empty field is not a number, and its value stays 0.
  ASSERT_EQ(msgs.size(), 81u);
  EXPECT_EQ(msgs[0], "Error converting this string to a number: ");
  for (float v : cf.illuminant[18]) EXPECT_EQ(v, 0.0f);
  // No light, no white point.
  EXPECT_EQ(cf.yn[18][0], 0.0f);
  EXPECT_EQ(cf.xn[18][1], 0.0f);

  // A decimal comma is not a number; CR LF line ends are fine.
  ui().clear_log();
  cf.import_illuminants(write("comma.csv", file_text({"Comma"},
                                                     [](std::size_t, int j) {
                                                       // Only the line for 430 nm (j = 10) holds the bad
                                                       // field. A carriage return left on the other fields
                                                       // would show up as further messages.
                                                       return j == 10 ? std::string("12,5") : std::string("1.5e1");
                                                     },
                                                     "\r\n")));
  // Still 19, not 20: this import replaced the unnamed illuminant of the previous one.
  ASSERT_EQ(cf.no_illus(), 19);
  EXPECT_EQ(cf.illu_string(18), "Comma");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Error converting this string to a number: 12,5");
  EXPECT_EQ(cf.illuminant[18][10], 0.0f);
  EXPECT_EQ(cf.illuminant[18][11], 15.0f);
  EXPECT_EQ(cf.illuminant[18][80], 15.0f);
}

TEST_F(Illuminants, ShortFileIsRefusedAndChangesNothing) {
  cf.import_illuminants(write("one.csv", file_text({"Keep"}, [](std::size_t, int) { return std::string("50"); })));
  ASSERT_EQ(cf.no_illus(), 19);
  ui().clear_log();
  std::string shortened = "nm;New\n";
  // 40 data lines and the heading give the 41 lines named in the message. Unlike a missing file, a
  // short one does not reset the set to the built-in illuminants.
  for (int j = 0; j < 40; ++j) shortened += std::to_string(380 + 5 * j) + ";1\n";
  cf.import_illuminants(write("short.csv", shortened));
  EXPECT_EQ(cf.no_illus(), 19);
  EXPECT_EQ(cf.illu_string(18), "Keep");
  const auto msgs = messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NE(msgs[0].find("41 lines"), std::string::npos) << msgs[0];
}

TEST_F(Illuminants, Windows1252NamesAreRead) {
  // A lone 0xFC cannot occur in UTF-8, which marks the text as Windows-1252. The hex escape ends
  // before "h" because that is no hex digit; a following letter from a to f would be swallowed.
  cf.import_illuminants(write("cp1252.csv", file_text({"Gl\xFChlampe"}, [](std::size_t, int) { return std::string("1"); })));
  ASSERT_EQ(cf.no_illus(), 19);
  EXPECT_EQ(cf.illu_string(18), "Gl\u00FChlampe");
  // An overlong form is no UTF-8: such a file is Windows-1252 text as well.
  const auto parsed = parse_illuminant_file(file_text({"a\xC0\xAF"}, [](std::size_t, int) { return std::string("1"); }));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->names[0], "a\u00C0\u00AF");
}

std::vector<std::uint8_t> block_of(const color_factors& cf) {
  object_stream s;
  cf.save_illuminants_to_stream(s);
  return s.take_bytes();
}

TEST_F(Illuminants, StreamRoundTripIsExact) {
  // Every cell gets a different value, so swapped illuminants or shifted wavelengths cannot go
  // unnoticed.
  cf.import_illuminants(write("two.csv", file_text({"One", "Tw\u00F6"}, [](std::size_t k, int j) {
                          return std::to_string(0.1 + k + j * 0.37);
                        })));
  ASSERT_EQ(cf.no_illus(), 20);
  const auto bytes = block_of(cf);
  // count + per illuminant: name (int32 + UTF-16), 6 + 81 Singles.
  std::size_t expected = 4;
  for (int i = 0; i < 20; ++i) expected += 4 + 2 * utf8_to_utf16(cf.illu_string(i)).size() + 87 * 4;
  EXPECT_EQ(bytes.size(), expected);
  std::int32_t count;
  std::memcpy(&count, bytes.data(), 4);
  EXPECT_EQ(count, 20);

  color_factors other;
  object_stream in(bytes);
  other.load_illuminants_from_stream(in);
  // The loader must consume exactly its own block, or whatever is read next from the stream would
  // start at the wrong place.
  EXPECT_TRUE(in.at_end());
  ASSERT_EQ(other.no_illus(), 20);
  EXPECT_EQ(other.illuminant_name, cf.illuminant_name);
  EXPECT_EQ(other.illuminant, cf.illuminant);
  EXPECT_EQ(other.xn, cf.xn);
  EXPECT_EQ(other.yn, cf.yn);
  EXPECT_EQ(other.zn, cf.zn);
  EXPECT_EQ(block_of(other), bytes);
}

// The block of three illuminants: A, D65 and C as stored, D50..F12 built in,
// every white point computed from the spectra.
TEST_F(Illuminants, BlockOfThreeIsCompleted) {
  object_stream s;
  s.write_i32(3);
  for (int i = 0; i < 3; ++i) {
    save_string_to_stream(i == 1 ? "D65 (own)" : cf.illu_string(i), s);
    // The value 1.0 is far from any real white point here, so using it by mistake would fail the
    // checks below.
    for (int k = 0; k < 6; ++k) s.write_f32(1.0f);  // stored white points are ignored
    // D65 stored with the spectrum of A.
    for (int j = 0; j < 81; ++j) s.write_f32(cf.illuminant[i == 1 ? 0 : static_cast<std::size_t>(i)][j]);
  }
  // Writing left the position at the end; loading has to start at the count.
  s.seek(0);
  color_factors other;
  other.load_illuminants_from_stream(s);
  ASSERT_EQ(other.no_illus(), 18);
  EXPECT_EQ(other.illu_string(1), "D65 (own)");
  EXPECT_EQ(other.illu_string(3), "D50");
  EXPECT_EQ(other.illu_string(17), "F12");
  EXPECT_EQ(other.illuminant[1], cf.illuminant[0]);
  EXPECT_EQ(other.illuminant[17], cf.illuminant[17]);
  EXPECT_NEAR(other.xn[1][0], 109.85, 0.03);  // the white point of A's spectrum
  EXPECT_FLOAT_EQ(other.xn[1][0], other.xn[0][0]);
  EXPECT_NEAR(other.xn[2][0], 98.07, 0.03);
  EXPECT_FLOAT_EQ(other.xn[3][0], cf.xn[3][0]);
}

TEST_F(Illuminants, EmptyBlockAndStoredZeroWhitePoint) {
  object_stream empty;
  empty.write_i32(0);
  empty.seek(0);
  color_factors other;
  other.load_illuminants_from_stream(empty);
  // A count of 0 is taken literally and not filled up with built-in illuminants, unlike the count
  // of 3 above.
  EXPECT_EQ(other.no_illus(), 0);
  EXPECT_EQ(other.illu_index("A"), -1);
  EXPECT_TRUE(other.xn.empty());
  // An import afterwards brings back the whole built-in set.
  other.import_illuminants((dir_ / "missing.csv").string());
  ASSERT_EQ(other.no_illus(), 18);
  EXPECT_EQ(other.illuminant[1], cf.illuminant[1]);
  EXPECT_NEAR(other.xn[1][0], 95.045, 0.002);

  // A stored white point of 0 is computed from the spectrum on loading.
  object_stream s;
  s.write_i32(1);
  save_string_to_stream("Zero white", s);
  for (int k = 0; k < 6; ++k) s.write_f32(0.0f);
  for (int j = 0; j < 81; ++j) s.write_f32(cf.illuminant[1][j]);
  s.seek(0);
  other.load_illuminants_from_stream(s);
  // Loading replaces the 18 illuminants present, and a block of one is not completed either.
  ASSERT_EQ(other.no_illus(), 1);
  EXPECT_NEAR(other.xn[0][0], 95.045, 0.002);
  EXPECT_EQ(other.yn[0][1], 100.0f);
}

TEST_F(Illuminants, DamagedBlocksLeaveTheSetAsItWas) {
  cf.import_illuminants(write("one.csv", file_text({"Kept"}, [](std::size_t, int) { return std::string("7"); })));
  const auto good = block_of(cf);
  const auto before_names = cf.illuminant_name;
  const auto before_xn = cf.xn;

  std::vector<std::vector<std::uint8_t>> damaged;
  // By the time the missing byte is noticed, 18 illuminants and most of the last have been read,
  // so nothing may reach cf until the whole block is in.
  damaged.emplace_back(good.begin(), good.end() - 1);        // cut short in the last spectrum
  damaged.emplace_back(good.begin(), good.begin() + 2);      // not even a count
  std::vector<std::uint8_t> negative = good;
  const std::int32_t minus = -1;
  std::memcpy(negative.data(), &minus, 4);
  damaged.push_back(negative);
  std::vector<std::uint8_t> huge = good;
  // At 352 bytes or more per illuminant this count would need about 704 GB. It must end in
  // stream_error; a failed allocation would throw another type and fail the test.
  const std::int32_t big = 2000000000;
  std::memcpy(huge.data(), &big, 4);
  damaged.push_back(huge);
  for (std::size_t k = 0; k < damaged.size(); ++k) {
    SCOPED_TRACE(k);
    object_stream in(damaged[k]);
    EXPECT_THROW(cf.load_illuminants_from_stream(in), stream_error);
    EXPECT_EQ(cf.no_illus(), 19);
    EXPECT_EQ(cf.illuminant_name, before_names);
    EXPECT_EQ(cf.xn, before_xn);
  }
}

TEST(IlluminantFileParser, FieldsAndLines) {
  std::string text = "nm ; First;Second;\n";
  // The first field is not parsed, since the wavelength follows from the line's position; "x"
  // therefore causes no conversion error. Tabs are trimmed, -2E-1 gives -0.2, and fields beyond
  // the three names are dropped.
  for (int j = 0; j < 81; ++j) text += "x;\t1.25\t;-2E-1;3;extra;fields\n";
  text += "further lines;are;ignored\n";
  std::string error;
  const auto parsed = parse_illuminant_file(text, &error);
  ASSERT_TRUE(parsed) << error;
  // The semicolon ending the heading opens a third, empty name, which still receives its column of
  // 3s.
  ASSERT_EQ(parsed->names.size(), 3u);
  EXPECT_EQ(parsed->names[0], "First");
  EXPECT_EQ(parsed->names[2], "");
  EXPECT_EQ(parsed->spectra[0][80], 1.25f);
  EXPECT_EQ(parsed->spectra[1][0], -0.2f);
  EXPECT_EQ(parsed->spectra[2][40], 3.0f);
  EXPECT_TRUE(parsed->conversion_errors.empty());

  EXPECT_FALSE(parse_illuminant_file("nm;A\n380;1\n", &error));
  EXPECT_NE(error.find("2 lines"), std::string::npos) << error;
  // Empty text is a valid file without illuminants, whereas two lines with a name are refused as
  // too short.
  const auto none = parse_illuminant_file("", &error);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->names.empty());
}

}  // namespace

// A 2 GiB illuminant file (sparse) is refused at once with its limit in the
// message, and the illuminants imported before stay.
TEST_F(Illuminants, HugeFileIsRefusedBeforeItIsRead) {
  cf.import_illuminants(write("one.csv", file_text({"Equal energy"}, [](std::size_t, int) { return std::string("100"); })));
  ASSERT_EQ(cf.no_illus(), 19);
  const auto huge = write("huge.csv", "x");
  // Growing the one-byte file avoids writing 2 GiB. The shift needs the 64-bit operand, as 2 << 30
  // does not fit a 32-bit int.
  std::filesystem::resize_file(huge, std::uint64_t{2} << 30);
  EXPECT_TRUE(in_bounded_child([&] {
    ui().clear_log();
    cf.import_illuminants(huge);
    bool told = false;
    // The log is searched for one message holding both parts, so the limit must be stated together
    // with the kind of file.
    for (const auto& m : messages())
      told = told || (m.find("illuminant file") != std::string::npos && m.find("at most 16 MB") != std::string::npos);
    return told && cf.no_illus() == 19 && cf.illu_string(18) == "Equal energy";
  })) << "the huge file was read (or not refused with its limit)";
}
