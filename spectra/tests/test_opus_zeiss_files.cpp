// OPUS and Zeiss files written here by hand from their byte layouts: block
// choice, range and direction, partial reads, sample texts, and damaged
// files. The public OPUS files are read in test_instrument_samples.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/user_interaction.h"
#include "spectra/opus_zeiss_files.h"

namespace {

void put(std::string& s, const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); }
template <class T>
void put(std::string& s, T v) {
  put(s, &v, sizeof v);
}

// One parameter record: 4-byte name, int16 type, int16 size in words, value.
std::string record(const std::string& name, std::int16_t type, const std::string& value) {
  std::string r = name;
  r.resize(4, '\0');
  put(r, type);
  put(r, static_cast<std::int16_t>(value.size() / 2));
  return r + value;
}
std::string int_value(std::int32_t v) { std::string s; put(s, v); return s; }
std::string double_value(double v) { std::string s; put(s, v); return s; }
std::string text_value(const std::string& t) {
  std::string s = t + '\0';
  if (s.size() % 2) s += '\0';
  return s;
}

struct opus_block {
  std::uint32_t type;
  std::string body;
};

// Header, directory and blocks in the order given.
std::string opus_file(const std::vector<opus_block>& blocks, std::int32_t length_override = -1,
                      std::int32_t offset_shift = 0) {
  std::string s;
  put(s, static_cast<std::int32_t>(0xFEFE0A0A));
  put(s, 920622.0);
  put(s, static_cast<std::int32_t>(24));
  put(s, static_cast<std::int32_t>(40));
  put(s, static_cast<std::int32_t>(blocks.size()));
  std::int32_t offset = 24 + 12 * static_cast<std::int32_t>(blocks.size());
  for (const auto& b : blocks) {
    put(s, b.type);
    put(s, length_override >= 0 && b.type & (0x7F << 10) && !((b.type >> 4) & 0x1F)
               ? length_override
               : static_cast<std::int32_t>(b.body.size() / 4));
    put(s, offset + offset_shift);
    offset += static_cast<std::int32_t>(b.body.size());
  }
  for (const auto& b : blocks) s += b.body;
  return s;
}

std::string status_block(std::int32_t npt, double fxv, double lxv, double csf = 1.0) {
  return record("NPT", 0, int_value(npt)) + record("FXV", 1, double_value(fxv)) +
         record("LXV", 1, double_value(lxv)) + record("CSF", 1, double_value(csf)) +
         record("MXY", 1, double_value(9)) + record("END", 0, "");
}

std::string data_block(std::int32_t n) {
  std::string s;
  for (std::int32_t i = 0; i < n; ++i) put(s, static_cast<float>(i));
  return s;
}

// Types: data kind 4 (absorbance) of spectrum kind `styp`, its status
// block (parameter kind 1), the sample origin block (parameter kind 10).
std::uint32_t data_type(int styp) { return (4u << 10) | (static_cast<std::uint32_t>(styp) << 2) | 3u; }
std::uint32_t status_type(int styp) { return data_type(styp) | (1u << 4); }
constexpr std::uint32_t origin_type = 10u << 4;

std::string origin_block() {
  return record("SNM", 2, text_value("Pane 7 ")) + record("SFM", 2, text_value(" glass")) + record("END", 0, "");
}

TEST(OpusFiles, DescendingFileGivesAscendingGrid) {
  const std::string f = opus_file({{origin_type, origin_block()},
                                   {status_type(3), status_block(7101, 7500, 400, 2.0)},
                                   {data_type(3), data_block(7101)}});
  const spectrum_import_result r = read_opus_bytes(f);
  ASSERT_TRUE(r.ok());
  const spectrum_grid& g = r.data->grid;
  EXPECT_EQ(g.min, 400.0f);
  EXPECT_EQ(g.max, 7500.0f);
  ASSERT_EQ(g.values.size(), 7101u);
  EXPECT_EQ(g.values.back(), 0.0f);        // the first stored value, at 7500
  EXPECT_EQ(g.values.front(), 7100 * 2.0f);  // the last, times CSF
  EXPECT_EQ(r.data->unit, spec_unit_type::wavenumber);
  // Sample name, two blanks, sample form, two blanks, and no chemist's name.
  EXPECT_EQ(r.data->comment, "Pane 7  glass  ");
  EXPECT_EQ(r.data->opus->snm, "Pane 7 ");
  EXPECT_EQ(r.data->opus->cnm, "");
  EXPECT_EQ(read_opus_comment(f, "SFM"), " glass");
  EXPECT_EQ(read_opus_comment(f, "CNM"), "");

  // import_opus_partial from 3990 to 4010: grid points 3590 to 3611.
  const spectrum_import_result p = read_opus_bytes(f, 3990.0f, 4010.0f);
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(p.data->grid.values.size(), 22u);
  EXPECT_EQ(p.data->grid.min, 3990.0f);
  EXPECT_EQ(p.data->grid.max, 4011.0f);
  EXPECT_EQ(p.data->grid.values.front(), g.values[3590]);
  EXPECT_EQ(p.data->grid.values.back(), g.values[3611]);
}

TEST(OpusFiles, BlockChoice) {
  // Only spectrum kind 1: the second pass finds it.
  const spectrum_import_result kind1 =
      read_opus_bytes(opus_file({{status_type(1), status_block(3, 400, 402)}, {data_type(1), data_block(3)}}));
  ASSERT_TRUE(kind1.ok());
  EXPECT_EQ(kind1.data->grid.values, (std::vector<float>{0, 1, 2}));
  // Kind 3 wins over kind 1 wherever it stands; each data block takes its own
  // status block.
  std::string kind3_data;
  put(kind3_data, 5.0f);
  put(kind3_data, 6.0f);
  const spectrum_import_result both = read_opus_bytes(opus_file({{status_type(3), status_block(2, 10, 20)},
                                                                 {data_type(3), kind3_data},
                                                                 {status_type(1), status_block(3, 400, 402)},
                                                                 {data_type(1), data_block(3)}}));
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both.data->grid.values, (std::vector<float>{5, 6}));
  EXPECT_EQ(both.data->grid.min, 10.0f);
  // An interferogram-like block with the integration bit is no data block.
  const spectrum_import_result none =
      read_opus_bytes(opus_file({{status_type(3), status_block(3, 1, 3)}, {data_type(3) | (1u << 22), data_block(3)}}));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.messages.boxes.at(0), opus_no_data_message);
}

TEST(OpusFiles, TheDataKindOfTheChosenBlockIsTheDeclaredOrdinate) {
  // Data kinds of the directory type (bits 10 to 16) and what they declare.
  const std::pair<std::uint32_t, const char*> kinds[] = {
      {4, "ABSORBANCE"},    {5, "TRANSMITTANCE"}, {12, "REFLECTANCE"}, {6, "KUBELKA-MUNK"},
      {15, "LOG REFLECTANCE"}, {1, "SINGLE CHANNEL"}, {18, "TRANSMITTANCE"}, {19, "ABSORBANCE"}};
  for (const auto& [kind, text] : kinds) {
    const std::uint32_t data = (kind << 10) | (3u << 2) | 3u;
    const spectrum_import_result r =
        read_opus_bytes(opus_file({{data | (1u << 4), status_block(3, 400, 402)}, {data, data_block(3)}}));
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(r.data->ordinate, std::optional<std::string>(text)) << kind;
  }
  // A kind this reader does not name declares nothing.
  const std::uint32_t unnamed = (40u << 10) | (3u << 2) | 3u;
  const spectrum_import_result r =
      read_opus_bytes(opus_file({{unnamed | (1u << 4), status_block(3, 400, 402)}, {unnamed, data_block(3)}}));
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.data->ordinate.has_value());
}

TEST(OpusFiles, DamagedFilesAreRefused) {
  const std::string good = opus_file({{status_type(3), status_block(5, 400, 800)}, {data_type(3), data_block(5)}});
  ASSERT_TRUE(read_opus_bytes(good).ok());
  struct bad_case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string huge_count = good;
  const std::int32_t many = 0x10000000;
  std::memcpy(huge_count.data() + 20, &many, 4);
  std::string dir_beyond = good;
  const std::int32_t far = 1 << 30;
  std::memcpy(dir_beyond.data() + 12, &far, 4);
  const bad_case cases[] = {
      {"empty", "", opus_no_data_message},
      {"header only", good.substr(0, 20), opus_no_data_message},
      {"entry count beyond the file", huge_count, opus_no_data_message},
      {"directory beyond the file", dir_beyond, opus_no_data_message},
      {"blocks beyond the file", opus_file({{status_type(3), status_block(5, 400, 800)}, {data_type(3), data_block(5)}},
                                           -1, 100000),
       opus_old_structure_message},
      {"NPT larger than the data block",
       opus_file({{status_type(3), status_block(500, 400, 800)}, {data_type(3), data_block(5)}}),
       opus_no_data_message},
      {"data block cut", good.substr(0, good.size() - 4), opus_old_structure_message},
      {"equal FXV and LXV", opus_file({{status_type(3), status_block(5, 400, 400)}, {data_type(3), data_block(5)}}),
       opus_no_data_message},
  };
  for (const auto& c : cases) {
    const spectrum_import_result r = read_opus_bytes(c.bytes);
    EXPECT_FALSE(r.ok()) << c.what;
    ASSERT_EQ(r.messages.boxes.size(), 1u) << c.what;
    EXPECT_EQ(r.messages.boxes[0], c.message) << c.what;
  }
  for (std::size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(read_opus_bytes(good.substr(0, n)).ok()) << n;
}

// ---------------------------------------------------------------------------
// Zeiss
// ---------------------------------------------------------------------------

std::string zeiss_file(int typ, int ncycl, const std::vector<float>& xs, const std::vector<std::vector<float>>& ys,
                       const std::string& first = "400", const std::string& last = "700") {
  std::string s = "TITLE=t\r\nTYP=" + std::to_string(typ) + "\r\n";
  if (ncycl > 0) s += "NCYCL=" + std::to_string(ncycl) + "\r\n";
  s += "FIRSTX=" + first + "\r\nLASTX=" + last + "\r\nNPOINT=" +
       std::to_string(ys.empty() ? 0 : ys[0].size()) + "\r\nXUNITS=nm\r\nYUNITS=%T\r\nXYDATA\r\n";
  for (float x : xs) put(s, x);
  if (typ == 4) s += std::string(10, '\0');
  for (const auto& block : ys)
    for (float y : block) put(s, y);
  return s;
}

TEST(ZeissFiles, XBlockAndChosenSpectrum) {
  auto* headless = dynamic_cast<headless_interaction*>(&user_interaction_service());
  ASSERT_NE(headless, nullptr);
  headless->clear_log();
  // Three spectra: asked with the default 3, unattended the third is taken.
  const std::string f = zeiss_file(4, 3, {700, 600, 500, 400}, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
  const spectrum_import_result r = read_zeiss_bytes(f);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(headless->log().size(), 1u);
  EXPECT_EQ(headless->log()[0].caption, "Zeiss import");
  EXPECT_EQ(headless->log()[0].text, "The file has 3 spectra. Import spectrum #:");
  // x descending in the file: reversed to an ascending grid.
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 700.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{12, 11, 10, 9}));
  EXPECT_EQ(r.data->x_axis_text, "nm");
  EXPECT_EQ(r.data->y_axis_text, "%T");
  EXPECT_FALSE(r.data->unit.has_value());
  headless->queue_answer("2");
  EXPECT_EQ(read_zeiss_bytes(f).data->grid.values, (std::vector<float>{8, 7, 6, 5}));
  headless->clear_log();
  // Without TYP 4 the values lie on FIRSTX .. LASTX; one spectrum asks nothing.
  const spectrum_import_result plain = read_zeiss_bytes(zeiss_file(1, 0, {}, {{1, 2, 3}}, "400", "800"));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.data->grid.min, 400.0f);
  EXPECT_EQ(plain.data->grid.max, 800.0f);
  EXPECT_EQ(plain.data->grid.values, (std::vector<float>{1, 2, 3}));
  EXPECT_TRUE(headless->log().empty());
}

TEST(ZeissFiles, DamagedFilesAreRefused) {
  const std::string good = zeiss_file(4, 2, {400, 500}, {{1, 2}, {3, 4}});
  for (std::size_t n = 0; n < good.size(); ++n) {
    const spectrum_import_result r = read_zeiss_bytes(good.substr(0, n));
    EXPECT_FALSE(r.ok()) << n;
  }
  EXPECT_EQ(read_zeiss_bytes(zeiss_file(4, 1, {400}, {{1}})).messages.boxes.at(0), zeiss_no_points_message);
  EXPECT_EQ(read_zeiss_bytes(zeiss_file(4, 5, {400, 500}, {{1, 2}})).messages.boxes.at(0), zeiss_damaged_message);
}

}  // namespace
