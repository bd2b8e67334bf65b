// SpectraCalc files: byte layouts written by hand, the writer's exponent,
// round trips through the dispatch tables, subfiles, x arrays and the
// refusal of short or damaged files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "spectra/data_column_field.h"
#include "spectra/spc_files.h"
#include "spectra/spectrum_formats.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<std::uint8_t>;

// Little-endian pieces of a file built by hand.
void put_u8(bytes& b, std::size_t at, std::uint8_t v) {
  if (b.size() < at + 1) b.resize(at + 1);
  b[at] = v;
}
template <class T>
void put(bytes& b, std::size_t at, T v) {
  if (b.size() < at + sizeof v) b.resize(at + sizeof v);
  std::memcpy(b.data() + at, &v, sizeof v);  // the test machine is little-endian, as the format
}
template <class T>
T get(const bytes& b, std::size_t at) {
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// A new-layout header of 512 bytes.
bytes new_header(std::int32_t n, double first, double last, std::int32_t subfiles, std::uint8_t exponent,
                 std::uint8_t flags = 0) {
  bytes b(512, 0);
  put_u8(b, 0, flags);
  put_u8(b, 1, 75);
  put_u8(b, 3, exponent);
  put(b, 4, n);
  put(b, 8, first);
  put(b, 16, last);
  put(b, 24, subfiles);
  return b;
}
void append_subheader(bytes& b, float z, std::uint8_t exponent = 0) {
  const std::size_t at = b.size();
  b.resize(at + 32, 0);
  put_u8(b, at + 1, exponent);
  put(b, at + 4, z);
}
template <class T>
void append(bytes& b, T v) {
  put(b, b.size(), v);
}

spectrum_import_result read(const bytes& b, spc_subfile_choice choice = spc_subfile_choice::ask,
                            std::int32_t subfile = 1, spc_file_info* info = nullptr) {
  return read_spc_bytes(b.data(), b.size(), choice, subfile, info);
}

class SpcFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_test_folder("spc_files");
    auto h = std::make_unique<headless_interaction>();
    headless_ = h.get();
    previous_ = set_user_interaction_service(std::move(h));
  }
  void TearDown() override {
    set_user_interaction_service(std::move(previous_));
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const bytes& b) const {
    std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                       static_cast<std::streamsize>(b.size()));
  }

  fs::path dir_;
  headless_interaction* headless_ = nullptr;
  std::unique_ptr<user_interaction> previous_;
};

TEST_F(SpcFiles, NewLayoutScaledIntegersAndSingles) {
  // Exponent 2: y = int32 * 2^2 / 2^32 = int32 / 2^30.
  bytes b = new_header(3, 400.0, 800.0, 1, 2);
  append_subheader(b, 0.0f);
  for (std::int32_t v : {1 << 30, -(1 << 29), 0}) append(b, v);
  spectrum_import_result r = read(b);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 800.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{1.0f, -0.5f, 0.0f}));
  EXPECT_FALSE(r.data->unit.has_value());  // the range dialog decides the unit
  EXPECT_FALSE(r.data->comment.has_value());

  // Exponent 128: the values are Singles.
  bytes s = new_header(2, 1.0, 2.0, 1, 128);
  append_subheader(s, 0.0f);
  append(s, 0.125f);
  append(s, -3.5f);
  r = read(s);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{0.125f, -3.5f}));

  // Exponent byte 200 is -56: the factor is 2^-56 / 2^32.
  bytes t = new_header(1, 5.0, 5.0, 1, 200);
  append_subheader(t, 0.0f);
  append(t, std::int32_t{1 << 20});
  r = read(t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values[0], static_cast<float>(std::ldexp(1.0, 20 - 56 - 32)));
}

TEST_F(SpcFiles, DescendingRangeGivesAnAscendingFieldWithMirroredValues) {
  bytes b = new_header(3, 800.0, 400.0, 1, 128);
  append_subheader(b, 0.0f);
  for (float v : {1.0f, 2.0f, 3.0f}) append(b, v);
  spectrum_import_result r = read(b);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 800.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{3.0f, 2.0f, 1.0f}));
}

TEST_F(SpcFiles, OldLayoutHighWordFirst) {
  bytes b(256, 0);
  put_u8(b, 1, 77);
  put(b, 2, std::int16_t{32});  // y = int32 * 2^32 / 2^32 = int32
  put(b, 4, 3.0f);
  put(b, 8, 1000.0f);
  put(b, 12, 2000.0f);
  // 65535/65535 is -1; 0x0001/0x0000 is 65536; 0x0000/0x0005 is 5.
  for (std::uint16_t w : {0xFFFF, 0xFFFF, 0x0001, 0x0000, 0x0000, 0x0005}) append(b, w);
  spectrum_import_result r = read(b);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 1000.0f);
  EXPECT_EQ(r.data->grid.max, 2000.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{-1.0f, 65536.0f, 5.0f}));
}

// An old-layout file: the 256-byte header, whose last 32 bytes are the
// first subfile's subheader, then per subfile the values (int32, high word
// first) and, before every further subfile, its subheader.
struct old_subfile {
  std::uint8_t exponent;
  float z;
  std::vector<std::int32_t> raw;
};
bytes old_layout_file(std::uint8_t flags, std::int16_t exponent, float first, float last,
                      const std::vector<old_subfile>& subfiles) {
  bytes b(224, 0);
  put_u8(b, 0, flags);
  put_u8(b, 1, 77);
  put(b, 2, exponent);
  put(b, 4, static_cast<float>(subfiles.at(0).raw.size()));
  put(b, 8, first);
  put(b, 12, last);
  put_u8(b, 16, 3);  // nanometres
  for (std::size_t k = 0; k < subfiles.size(); ++k) {
    const std::size_t at = b.size();
    b.resize(at + 32, 0);
    put_u8(b, at + 1, subfiles[k].exponent);
    put(b, at + 2, static_cast<std::uint16_t>(k));
    put(b, at + 4, subfiles[k].z);
    for (std::int32_t v : subfiles[k].raw) {
      const auto u = static_cast<std::uint32_t>(v);
      append(b, static_cast<std::uint16_t>(u >> 16));
      append(b, static_cast<std::uint16_t>(u & 0xFFFF));
    }
  }
  return b;
}

TEST_F(SpcFiles, OldLayoutMultifileGivesEverySubfileByItsOwnExponent) {
  // y = int32 * 2^e / 2^32 with e the subfile's own exponent (a signed
  // byte), whatever the file's; the first subfile's exponent stands in the
  // header's last 32 bytes.
  struct multifile_case {
    const char* label;
    std::int16_t file_exponent;
    std::vector<old_subfile> subfiles;
    std::vector<std::vector<float>> values;
  };
  const multifile_case cases[] = {
      {"first subfile's exponent not the file's",
       32,
       {{30, 1.5f, {-1, 65536, 5}}, {32, 2.5f, {-1, 65536, 5}}, {33, 3.5f, {-1, 65536, 5}}},
       {{-0.25f, 16384.0f, 1.25f}, {-1.0f, 65536.0f, 5.0f}, {-2.0f, 131072.0f, 10.0f}}},
      {"negative subfile exponent",
       5,
       {{0xFE, 0.0f, {1 << 30, -(1 << 30), 3 << 28}}, {1, 7.0f, {1 << 30, -(1 << 30), 3 << 28}}},
       {{0.0625f, -0.0625f, 0.046875f}, {0.5f, -0.5f, 0.375f}}},
      {"one subfile flagged as a multifile", 2, {{4, 9.0f, {1 << 28, 0, -(1 << 27)}}}, {{1.0f, 0.0f, -0.5f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const bytes b = old_layout_file(0x14, c.file_exponent, 400.0f, 600.0f, c.subfiles);
    const auto count = static_cast<std::int32_t>(c.subfiles.size());
    for (std::int32_t k = 1; k <= count; ++k) {
      spc_file_info info;
      spectrum_import_result r = read(b, spc_subfile_choice::given, k, &info);
      ASSERT_TRUE(r.ok()) << k << ": " << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
      EXPECT_EQ(info.no_subfiles, count);
      EXPECT_EQ(info.subfile_parameter, c.subfiles[static_cast<std::size_t>(k - 1)].z) << k;
      EXPECT_EQ(r.data->grid.min, 400.0f);
      EXPECT_EQ(r.data->grid.max, 600.0f);
      EXPECT_EQ(r.data->grid.values, c.values[static_cast<std::size_t>(k - 1)]) << k;
      EXPECT_EQ(r.data->x_unit, std::optional<spec_unit_type>(spec_unit_type::nanometer));
    }
    spectrum_import_result r = read(b, spc_subfile_choice::given, count + 1);
    EXPECT_FALSE(r.ok());
  }

  // import_spc asks for the subfile as for the new layout; unattended the
  // last one, and the count reaches the program-wide variable.
  const bytes three = old_layout_file(0x04, 32, 1.0f, 2.0f, {{32, 1, {1, 2}}, {32, 2, {3, 4}}, {32, 3, {5, 6}}});
  write("old_three.spc", three);
  headless_->queue_answer("2");
  spectrum_import_result r = import_spc_file(path("old_three.spc"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{3.0f, 4.0f}));
  ASSERT_FALSE(headless_->log().empty());
  EXPECT_NE(headless_->log()[0].text.find("There are   3 subfiles. Read from "), std::string::npos);
  EXPECT_EQ(spectracalc_no_subfiles, 3);
  EXPECT_EQ(spectracalc_subfile_parameter, 2.0f);
  r = import_spc_file(path("old_three.spc"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{5.0f, 6.0f}));

  // What cannot be read with certainty is refused whole, the field kept.
  bytes extra_byte = three;
  extra_byte.push_back(0);
  const std::string ragged = "The SpectraCalc file is damaged: its " + std::to_string(three.size() - 1) +
                             " bytes hold no whole number of subfiles of 2 points in the old layout, so no "
                             "subfile of it is read.";
  struct refused_case {
    const char* label;
    bytes data;
    std::string message;
  };
  const refused_case refused[] = {
      {"one byte short", bytes(three.begin(), three.end() - 1), ragged},
      {"one byte more", extra_byte,
       "The SpectraCalc file is damaged: its " + std::to_string(extra_byte.size()) +
           " bytes hold no whole number of subfiles of 2 points in the old layout, so no subfile of it is read."},
      {"values of 16 bits", old_layout_file(0x05, 32, 1, 2, {{32, 0, {1, 2}}}),
       spc_old_layout_form_message("values of 16 bits")},
      {"x array", old_layout_file(0x80, 32, 1, 2, {{32, 0, {1, 2}}}), spc_old_layout_form_message("x values")},
      {"x values per subfile", old_layout_file(0x44, 32, 1, 2, {{32, 0, {1, 2}}}),
       spc_old_layout_form_message("x values")},
      {"a subfile of Singles", old_layout_file(0x04, 32, 1, 2, {{32, 0, {1, 2}}, {128, 0, {1, 2}}}),
       spc_old_layout_form_message("Singles")},
      {"a file of Singles", old_layout_file(0x00, 128, 1, 2, {{0, 0, {1, 2}}}),
       spc_old_layout_form_message("Singles")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    write("bad_old.spc", c.data);
    nv_generic_y_field field;
    field.set_data(5, 6, {9.0f, 8.0f});
    field.spectral_unit = spec_unit_type::nanometer;
    EXPECT_FALSE(import_spectrum_into(field, path("bad_old.spc"), 4, 0, spectrum_family::non_visual));
    EXPECT_EQ(field.y_data, (std::vector<float>{9.0f, 8.0f}));
    EXPECT_EQ(field.min, 5.0f);
    EXPECT_EQ(field.max, 6.0f);
    for (std::int32_t k : {1, 2}) {
      r = read(c.data, spc_subfile_choice::given, k);
      EXPECT_FALSE(r.ok()) << k;
      ASSERT_EQ(r.messages.boxes.size(), 1u) << k;
      EXPECT_EQ(r.messages.boxes[0], c.message) << k;
    }
  }
}

TEST_F(SpcFiles, WriterExponentAndIntegers) {
  struct exponent_case {
    std::vector<float> values;
    std::int32_t exponent;
  };
  // 2^31 * 1 exceeds 2147483647 by one; -2^31 lies below -2147483646.
  const exponent_case cases[] = {
      {{0.0f, 0.5f, 1.0f}, 2}, {{-1.0f, 0.0f}, 2}, {{0.0f, 0.0f}, 0}, {{0.25f}, 0},
      {{-0.75f, 0.5f}, 1},     {{1000.0f}, 11},    {{-3.0f, 2.0f}, 3}, {{1e-6f}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(spc_exponent_for(c.values), c.exponent) << c.values[0];

  spectrum_record rec;
  rec.min = 400;
  rec.max = 800;
  rec.values = {0.0f, 0.5f, 1.0f};
  const bytes b = spc_file_bytes(rec);
  ASSERT_EQ(b.size(), 512u + 32u + 12u);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 75);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 2);
  EXPECT_EQ(get<std::int32_t>(b, 4), 3);
  EXPECT_EQ(get<double>(b, 8), 400.0);
  EXPECT_EQ(get<double>(b, 16), 800.0);
  EXPECT_EQ(get<std::int32_t>(b, 24), 1);
  for (std::size_t i = 28; i < 544; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(get<std::int32_t>(b, 544), 0);
  EXPECT_EQ(get<std::int32_t>(b, 548), 1 << 29);
  EXPECT_EQ(get<std::int32_t>(b, 552), 1 << 30);

  // Zeros give exponent 0 and zero integers.
  rec.values = {0.0f, 0.0f};
  const bytes z = spc_file_bytes(rec);
  EXPECT_EQ(z[3], 0);
  EXPECT_EQ(get<std::int32_t>(z, 544), 0);
  EXPECT_EQ(get<std::int32_t>(z, 548), 0);
}

TEST_F(SpcFiles, ComplexPartExportsUseExponentSixteen) {
  const bytes b = spc_part_file_bytes(1.0f, 3.0f, {1.5f, -2.0f, 0.5f / 65536.0f * 3.0f});
  EXPECT_EQ(b[3], 16);
  EXPECT_EQ(get<std::int32_t>(b, 544), 98304);
  EXPECT_EQ(get<std::int32_t>(b, 548), -131072);
  EXPECT_EQ(get<std::int32_t>(b, 552), 2);  // 1.5 halves to the even neighbour
  // Values beyond the fixed exponent's reach take the computed one.
  const bytes big = spc_part_file_bytes(1.0f, 2.0f, {40000.0f, 1.0f});
  EXPECT_EQ(big[3], spc_exponent_for({40000.0f, 1.0f}));
  spectrum_import_result r = read(big);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values[0], 40000.0f);
}

TEST_F(SpcFiles, RoundTripThroughTheDispatchTables) {
  spectrum_record rec;
  rec.min = 350;
  rec.max = 1050;
  rec.values = {0.125f, -0.25f, 0.875f, 0.0f, 0.5f};
  spectrum_export_request request;
  request.spectrum = rec;
  ASSERT_TRUE(format_entry(export_format_table(spectrum_family::form_based), 3)->available);
  ASSERT_TRUE(format_entry(import_format_table(spectrum_family::non_visual), 4)->available);
  ASSERT_TRUE(export_spectrum_file(path("a.spc"), 3, request).ok);
  ASSERT_TRUE(export_spectrum_file_by_import_index(path("b.spc"), 4, request).ok);
  EXPECT_EQ(read_file_bytes(path("a.spc")), read_file_bytes(path("b.spc")));

  nv_generic_y_field field;
  field.spectral_unit = spec_unit_type::micron;
  field.comment = "kept";
  ASSERT_TRUE(import_spectrum_into(field, path("a.spc"), 4, 0, spectrum_family::non_visual));
  EXPECT_EQ(field.min, 350.0f);
  EXPECT_EQ(field.max, 1050.0f);
  EXPECT_EQ(field.y_data, rec.values);  // multiples of 2^-3 are exact
  EXPECT_EQ(field.spectral_unit, spec_unit_type::micron);
  EXPECT_EQ(field.comment, "kept");

  // Arbitrary values come back within the scaling's resolution.
  rec.values = {0.3f, -0.7f, 0.01f, 0.99f};
  ASSERT_TRUE(export_spc_file(path("c.spc"), rec).ok);
  spectrum_import_result r = import_spc_file(path("c.spc"));
  ASSERT_TRUE(r.ok());
  for (std::size_t i = 0; i < rec.values.size(); ++i)
    EXPECT_NEAR(r.data->grid.values[i], rec.values[i], 1e-9) << i;
}

TEST_F(SpcFiles, SubfilesAskedOrGiven) {
  bytes b = new_header(2, 10.0, 20.0, 3, 128);
  for (int k = 1; k <= 3; ++k) {
    append_subheader(b, 45.0f + k);
    append(b, static_cast<float>(k));
    append(b, static_cast<float>(10 * k));
  }
  write("three.spc", b);

  // The question shows the count in three characters and offers it.
  headless_->queue_answer("4");  // out of range: asked again
  headless_->queue_answer("2");
  spectrum_import_result r = import_spc_file(path("three.spc"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{2.0f, 20.0f}));
  const auto log = headless_->log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].caption, "Select subfile");
  EXPECT_NE(log[0].text.find("There are   3 subfiles. Read from "), std::string::npos);
  EXPECT_EQ(log[1].text, "The number must lie between 1 and 3. Try again!");
  EXPECT_EQ(spectracalc_no_subfiles, 3);
  EXPECT_EQ(spectracalc_subfile_parameter, 47.0f);

  // Unattended: the default, the last subfile.
  r = import_spc_file(path("three.spc"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{3.0f, 30.0f}));

  // Given subfiles: no question; one outside the file is refused.
  headless_->clear_log();
  for (std::int32_t k = 1; k <= 3; ++k) {
    spc_file_info info;
    r = import_multi_spc_file(path("three.spc"), k, &info);
    ASSERT_TRUE(r.ok()) << k;
    EXPECT_EQ(r.data->grid.values[0], static_cast<float>(k));
    EXPECT_EQ(spectracalc_subfile_parameter, 45.0f + k);
    EXPECT_EQ(info.subfile_parameter, 45.0f + k);
    EXPECT_EQ(info.no_subfiles, 3);
  }
  EXPECT_TRUE(headless_->log().empty());
  nv_generic_y_field field;
  field.set_data(1, 2, {7.0f, 8.0f});
  EXPECT_FALSE(import_multi_spc(field, path("three.spc"), 4));
  EXPECT_FALSE(import_multi_spc(field, path("three.spc"), 0));
  EXPECT_EQ(field.y_data, (std::vector<float>{7.0f, 8.0f}));
  EXPECT_TRUE(import_multi_spc(field, path("three.spc"), 1));
  EXPECT_EQ(field.y_data, (std::vector<float>{1.0f, 10.0f}));
}

TEST_F(SpcFiles, XArrayIsResampled) {
  // x 400, 410, 430: smallest step 10, so 4 grid points from 400 to 430.
  bytes b = new_header(3, 0.0, 0.0, 1, 128, 0x80);
  for (float x : {400.0f, 410.0f, 430.0f}) append(b, x);
  append_subheader(b, 0.0f);
  for (float y : {1.0f, 2.0f, 4.0f}) append(b, y);
  spectrum_import_result r = read(b);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 430.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // The given-subfile read passes the x array as well.
  r = read(b, spc_subfile_choice::given, 1);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values.size(), 4u);

  // A repeated x, or a list that neither rises nor falls throughout, is
  // refused with what is wrong; all x equal is a zero interval.
  struct bad_x {
    std::vector<float> x;
    std::string message;
  };
  const bad_x cases[] = {
      {{400.0f, 400.0f, 430.0f}, "Problem with xy-import: x = 400 is given twice, with y = 1 and y = 2!"},
      {{400.0f, 430.0f, 410.0f}, "Problem with xy-import: x falls from 430 to 410!"},
      {{500.0f, 500.0f, 500.0f}, zero_interval_message},
  };
  for (const auto& c : cases) {
    bytes f = new_header(3, 0.0, 0.0, 1, 128, 0x80);
    for (float x : c.x) append(f, x);
    append_subheader(f, 0.0f);
    for (float y : {1.0f, 2.0f, 4.0f}) append(f, y);
    r = read(f);
    EXPECT_FALSE(r.ok()) << c.message;
    ASSERT_EQ(r.messages.boxes.size(), 1u);
    EXPECT_EQ(r.messages.boxes[0], c.message);
  }
}

// A subheader of an "XYXY" multifile: exponent, z and the subfile's points.
void append_xyxy_subheader(bytes& b, std::uint8_t exponent, float z, std::int32_t points) {
  const std::size_t at = b.size();
  b.resize(at + 32, 0);
  put_u8(b, at + 1, exponent);
  put(b, at + 4, z);
  put(b, at + 16, points);
}

TEST_F(SpcFiles, XyxyMultifileGivesEverySubfileOnItsOwnGrid) {
  // Flags TMULTI | TXYXYS | TXVALS (0x04 | 0x40 | 0x80); the main point count
  // is the offset of a directory (here none, 0). Subfile 1: Singles on x 400,
  // 410, 430 (4 grid points of step 10); subfile 2: integers with exponent 32
  // (y = raw) on x 300, 700, z 45.
  bytes b = new_header(0, 0.0, 0.0, 2, 128, 0xC4);
  append_xyxy_subheader(b, 128, 20.0f, 3);
  for (float x : {400.0f, 410.0f, 430.0f}) append(b, x);
  for (float y : {1.0f, 2.0f, 4.0f}) append(b, y);
  append_xyxy_subheader(b, 32, 45.0f, 2);
  for (float x : {300.0f, 700.0f}) append(b, x);
  for (std::int32_t y : {5, 9}) append(b, y);
  // The file's exponent 128 makes both subfiles Singles; the second subfile
  // as integers needs a file exponent of its own.
  bytes ints = b;
  put_u8(ints, 3, 0);

  spc_file_info info;
  spectrum_import_result r = read(b, spc_subfile_choice::given, 1, &info);
  ASSERT_TRUE(r.ok()) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 430.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(info.no_subfiles, 2);
  EXPECT_EQ(info.subfile_parameter, 20.0f);

  r = read(ints, spc_subfile_choice::given, 2, &info);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 300.0f);
  EXPECT_EQ(r.data->grid.max, 700.0f);
  ASSERT_GE(r.data->grid.values.size(), 2u);
  EXPECT_EQ(r.data->grid.values.front(), 5.0f);
  EXPECT_EQ(r.data->grid.values.back(), 9.0f);
  EXPECT_EQ(info.subfile_parameter, 45.0f);

  // Asked: unattended the last subfile.
  r = read(ints);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 300.0f);

  // A subfile that ends early, or no points, refuses the whole file.
  bytes cut(b.begin(), b.end() - 4);
  r = read(cut, spc_subfile_choice::given, 1);
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(r.messages.boxes.size(), 1u);
  EXPECT_EQ(r.messages.boxes[0], spc_damaged_message);
  bytes none = new_header(0, 0.0, 0.0, 1, 128, 0xC4);
  append_xyxy_subheader(none, 128, 0.0f, 0);
  r = read(none);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.messages.boxes.at(0), spc_no_points_message);
}

// Multifiles on one x grid (flags bit 2), with and without an x array:
// every subfile is scaled by its own exponent (subheader byte 1), 128 there
// marking Singles, whatever the file's exponent (main header byte 3) is. Of
// three subfiles the first and the last hold integers of the file's
// exponent, the middle one those of the case, so that a subfile of another
// width must be walked over. Expected values worked out by hand from the
// raw numbers: y = raw 2^e / 2^32 (int32), raw 2^e / 2^16 (int16).
TEST_F(SpcFiles, MultifileSubfilesAreScaledByTheirOwnExponents) {
  enum class width { int16, int32, singles };
  struct row {
    std::uint8_t file_exponent, own_exponent;
    width values;
    bool x_array;
    std::vector<double> raw;       // the middle subfile as stored
    std::vector<float> expected;   // its values
  };
  const std::vector<row> rows = {
      // 2^28 2^(5-32) = 2 ...
      {0, 5, width::int32, false, {268435456, -134217728, 201326592}, {2.0f, -1.0f, 1.5f}},
      {8, 4, width::int32, true, {268435456, -134217728, 201326592}, {1.0f, -0.5f, 0.75f}},
      // exponent 0xFE = -2: 2^30 2^(-2-32) = 1/16
      {3, 0xFE, width::int32, false, {1073741824, -536870912, 0}, {0.0625f, -0.03125f, 0.0f}},
      // file exponent 0xFF = -1; int16: 16384 2^(2-16) = 1
      {0xFF, 2, width::int16, false, {16384, -8192, 32767}, {1.0f, -0.5f, 32767.0f / 16384.0f}},
      {0xFF, 0xFF, width::int16, true, {16384, -8192, 2}, {0.125f, -0.0625f, 2.0f / 131072.0f}},
      // Singles in a file of integers, 4 bytes each also where the others take 2
      {3, 128, width::singles, false, {0.0002, 0.17, 3.5}, {0.0002f, 0.17f, 3.5f}},
      {7, 128, width::singles, true, {0.0002, 0.17, 3.5}, {0.0002f, 0.17f, 3.5f}},
  };
  for (const row& c : rows) {
    for (const bool sixteen : {false, true}) {
      if (c.values == width::int16 && !sixteen) continue;
      if (c.values == width::int32 && sixteen) continue;
      const std::string label = "file exponent " + std::to_string(c.file_exponent) + ", own " +
                                std::to_string(c.own_exponent) + (sixteen ? ", 16-bit" : ", 32-bit") +
                                (c.x_array ? ", x array" : "");
      const std::uint8_t flags = 0x04 | (sixteen ? 0x01 : 0) | (c.x_array ? 0x80 : 0);
      bytes b = new_header(3, 400.0, 600.0, 3, c.file_exponent, flags);
      if (c.x_array)
        for (float x : {400.0f, 500.0f, 600.0f}) append(b, x);
      // The outer subfiles: raw 4, 8, 12 with the file's exponent e give
      // 4, 8, 12 times 2^(e - 16) or 2^(e - 32).
      const auto outer = [&](float z) {
        append_subheader(b, z, c.file_exponent);
        for (int v : {4, 8, 12}) {
          if (sixteen) append(b, static_cast<std::int16_t>(v));
          else append(b, static_cast<std::int32_t>(v));
        }
      };
      outer(1.0f);
      append_subheader(b, 2.0f, c.own_exponent);
      for (double v : c.raw) {
        if (c.values == width::singles) append(b, static_cast<float>(v));
        else if (c.values == width::int16) append(b, static_cast<std::int16_t>(v));
        else append(b, static_cast<std::int32_t>(v));
      }
      outer(3.0f);
      spc_file_info info;
      spectrum_import_result r = read(b, spc_subfile_choice::given, 2, &info);
      ASSERT_TRUE(r.ok()) << label << ": " << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
      EXPECT_EQ(r.data->grid.min, 400.0f) << label;
      EXPECT_EQ(r.data->grid.max, 600.0f) << label;
      EXPECT_EQ(r.data->grid.values, c.expected) << label;
      EXPECT_EQ(info.subfile_parameter, 2.0f) << label;
      const float unit = static_cast<float>(std::ldexp(1.0, static_cast<std::int8_t>(c.file_exponent) - (sixteen ? 16 : 32)));
      r = read(b, spc_subfile_choice::given, 3, &info);
      ASSERT_TRUE(r.ok()) << label;
      EXPECT_EQ(r.data->grid.values, (std::vector<float>{4 * unit, 8 * unit, 12 * unit})) << label;
      EXPECT_EQ(info.subfile_parameter, 3.0f) << label;
      // One byte short of the last subfile: damaged, whatever subfile is asked for.
      r = read(bytes(b.begin(), b.end() - 1), spc_subfile_choice::given, 2);
      EXPECT_FALSE(r.ok()) << label;
    }
  }

  // A file of one spectrum takes the header's exponent: writers leave its
  // subheader zero (so does ours).
  bytes one = new_header(2, 1.0, 2.0, 1, 30);
  append_subheader(one, 0.0f, 0);
  for (std::int32_t v : {4, -8}) append(one, v);
  spectrum_import_result r = read(one);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{1.0f, -2.0f}));  // 4 2^(30-32)
}

// A subfile whose x values give no grid (falling back, repeated, not
// finite) damages the whole "XYXY" file: no subfile of it is read, the
// message names the subfile, and the fuzz oracle sees a refusal, not a file
// that reads differently the second time.
TEST_F(SpcFiles, XyxyFileWithAnUnusableSubfileIsRefusedWhole) {
  const float nan = std::nanf("");
  const std::vector<std::vector<float>> bad_x = {{500.0f, 450.0f, 480.0f}, {500.0f, 500.0f, 600.0f},
                                                 {500.0f, nan, 600.0f}};
  for (const auto& xs : bad_x) {
    for (const bool bad_last : {true, false}) {
      bytes b = new_header(0, 0.0, 0.0, 2, 128, 0xC4);
      const auto good = [&] {
        append_xyxy_subheader(b, 128, 1.0f, 2);
        for (float x : {400.0f, 410.0f}) append(b, x);
        for (float y : {1.0f, 2.0f}) append(b, y);
      };
      const auto bad = [&] {
        append_xyxy_subheader(b, 128, 2.0f, 3);
        for (float x : xs) append(b, x);
        for (float y : {1.0f, 2.0f, 3.0f}) append(b, y);
      };
      if (bad_last) {
        good();
        bad();
      } else {
        bad();
        good();
      }
      const std::string label = std::to_string(xs[1]) + (bad_last ? ", last subfile" : ", first subfile");
      for (std::int32_t k : {1, 2}) {
        const spectrum_import_result r = read(b, spc_subfile_choice::given, k);
        EXPECT_FALSE(r.ok()) << label << ", subfile " << k;
        ASSERT_FALSE(r.messages.boxes.empty()) << label;
        EXPECT_NE(r.messages.boxes.back().find(bad_last ? "subfile 2 of 2" : "subfile 1 of 2"), std::string::npos)
            << r.messages.boxes.back();
      }
      EXPECT_EQ(spc_round_trip_check(b.data(), b.size()), spc_round_trip::refused) << label;
      // Asked for, nothing is asked: the file is refused first.
      headless_->clear_log();
      EXPECT_FALSE(read(b).ok());
      EXPECT_TRUE(headless_->log().empty()) << label;
    }
  }
}

bytes fixture(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/spc/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SpcFiles, SixteenBitValuesAreScaledByTwoToTheExponentMinusSixteen) {
  // Hand-made files: the int16 ramp 0, 100, ..., 9900 with exponent 16, so
  // y = int16 * 2^16 / 2^16 is the ramp itself, on 400..499.
  std::vector<float> ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 100.0f * static_cast<float>(i);
  for (const char* name : {"spc_16bit_with_log.spc", "spc_16bit_no_log.spc"}) {
    const bytes b = fixture(name);
    ASSERT_GT(b.size(), 512u) << name;
    spectrum_import_result r = read(b);
    ASSERT_TRUE(r.ok()) << name << ": " << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
    EXPECT_EQ(r.data->grid.min, 400.0f) << name;
    EXPECT_EQ(r.data->grid.max, 499.0f) << name;
    EXPECT_EQ(r.data->grid.values, ramp) << name;
  }

  // Exponent 2 (each subfile's own): y = int16 * 2^2 / 2^16 = int16 / 2^14.
  // A multifile with a common x array takes the same 2 bytes per value in
  // every subfile.
  bytes m = new_header(3, 0.0, 0.0, 2, 2, 0x80 | 0x04 | 0x01);
  for (float x : {400.0f, 500.0f, 600.0f}) append(m, x);
  append_subheader(m, 10.0f, 2);
  for (std::int16_t v : {16384, -8192, 0}) append(m, v);
  append_subheader(m, 20.0f, 2);
  for (std::int16_t v : {-16384, 4096, 32767}) append(m, v);
  spc_file_info info;
  spectrum_import_result r = read(m, spc_subfile_choice::given, 2, &info);
  ASSERT_TRUE(r.ok()) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 600.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{-1.0f, 0.25f, 32767.0f / 16384.0f}));
  EXPECT_EQ(info.subfile_parameter, 20.0f);
  r = read(m, spc_subfile_choice::given, 1);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{1.0f, -0.5f, 0.0f}));
  // One byte short of the second subfile's values: damaged.
  r = read(bytes(m.begin(), m.end() - 1), spc_subfile_choice::given, 1);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.messages.boxes.at(0), spc_damaged_message);

  // Exponent 128 means Singles whatever the 16-bit flag says.
  bytes s = new_header(2, 1.0, 2.0, 1, 128, 0x01);
  append_subheader(s, 0.0f);
  append(s, 0.125f);
  append(s, -3.5f);
  r = read(s);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{0.125f, -3.5f}));
}

TEST_F(SpcFiles, DataReadWithTheWrongWidthAreNeverTakenSilently) {
  // The 16-bit files with their flag cleared: read as int32 the 100 values
  // need 400 bytes. Where the header's log block follows the data, the wider
  // read reaches into it; without the log block the file is too short.
  bytes with_log = fixture("spc_16bit_with_log.spc");
  bytes no_log = fixture("spc_16bit_no_log.spc");
  ASSERT_FALSE(with_log.empty());
  ASSERT_FALSE(no_log.empty());
  with_log[0] = 0;
  no_log[0] = 0;
  spectrum_import_result r = read(with_log);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.messages.boxes.at(0), spc_data_overlap_message);
  r = read(no_log);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.messages.boxes.at(0), spc_damaged_message);

  // A log offset inside the header names no block and is passed over; one
  // right at the end of the data is where it belongs.
  spectrum_record rec;
  rec.min = 1;
  rec.max = 2;
  rec.values = {0.5f, 0.25f};
  bytes good = spc_file_bytes(rec);
  for (std::uint32_t offset : {100u, static_cast<std::uint32_t>(good.size())}) {
    bytes b = good;
    put(b, 248, offset);
    EXPECT_TRUE(read(b).ok()) << offset;
  }
  bytes inside = good;
  put(inside, 248, static_cast<std::uint32_t>(good.size() - 4));
  r = read(inside);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.messages.boxes.at(0), spc_data_overlap_message);
}

TEST_F(SpcFiles, FallingXArrayIsReadLikeTheRisingOne) {
  const bytes falling = fixture("spc_x_array_descending.spc");
  const bytes rising = fixture("spc_x_array_ascending.spc");
  spectrum_import_result down = read(falling);
  spectrum_import_result up = read(rising);
  ASSERT_TRUE(up.ok());
  ASSERT_TRUE(down.ok()) << (down.messages.boxes.empty() ? "" : down.messages.boxes[0]);
  // x = 731.59 - 0.1847 i, y = i: the lowest x carries y = 19, the highest 0.
  EXPECT_FLOAT_EQ(down.data->grid.min, 731.59f - 0.1847f * 19);
  EXPECT_FLOAT_EQ(down.data->grid.max, 731.59f);
  ASSERT_GE(down.data->grid.values.size(), 20u);
  EXPECT_EQ(down.data->grid.values.front(), 19.0f);
  EXPECT_EQ(down.data->grid.values.back(), 0.0f);
  EXPECT_EQ(down.data->grid.min, up.data->grid.min);
  EXPECT_EQ(down.data->grid.max, up.data->grid.max);
  EXPECT_EQ(down.data->grid.values, up.data->grid.values);
}

TEST_F(SpcFiles, XyxyMultifileOfSixteenBitValuesWithSubfilesOfDifferentLengths) {
  // Flags 16-bit | TMULTI | TXYXYS | TXVALS. Subfile 1: x 400, 410, 430 with
  // exponent 16 (y = int16): 1, 2, 4, so 4 grid points 1, 2, 3, 4. Subfile
  // 2: x 300, 500, 700, 900, 1100 falling in the file, exponent 17 (y =
  // 2 int16). Then the directory (3 entries of 12 bytes) and a log block,
  // both named by the header.
  bytes b = new_header(0, 0.0, 0.0, 2, 0, 0xC4 | 0x01);
  append_xyxy_subheader(b, 16, 20.0f, 3);
  for (float x : {400.0f, 410.0f, 430.0f}) append(b, x);
  for (std::int16_t y : {1, 2, 4}) append(b, y);
  append_xyxy_subheader(b, 17, 45.0f, 5);
  for (float x : {1100.0f, 900.0f, 700.0f, 500.0f, 300.0f}) append(b, x);
  for (std::int16_t y : {-5, -4, -3, 9, 10}) append(b, y);
  put(b, 4, static_cast<std::int32_t>(b.size()));
  b.resize(b.size() + 24, 0);
  put(b, 248, static_cast<std::uint32_t>(b.size()));
  b.resize(b.size() + 64, 'L');

  spc_file_info info;
  spectrum_import_result r = read(b, spc_subfile_choice::given, 1, &info);
  ASSERT_TRUE(r.ok()) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 430.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(info.no_subfiles, 2);
  EXPECT_EQ(info.subfile_parameter, 20.0f);

  r = read(b, spc_subfile_choice::given, 2, &info);
  ASSERT_TRUE(r.ok()) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
  EXPECT_EQ(r.data->grid.min, 300.0f);
  EXPECT_EQ(r.data->grid.max, 1100.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{20.0f, 18.0f, -6.0f, -8.0f, -10.0f}));
  EXPECT_EQ(info.subfile_parameter, 45.0f);

  // Read as 32-bit values the subfiles would run past their own data.
  bytes wide = b;
  wide[0] = 0xC4;
  r = read(wide, spc_subfile_choice::given, 1);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.messages.boxes.size(), 1u);
}

TEST_F(SpcFiles, ShortOrDamagedFilesLeaveTheFieldUnchanged) {
  spectrum_record rec;
  rec.min = 1;
  rec.max = 2;
  rec.values = {0.5f, 0.25f, 0.75f};
  const bytes good = spc_file_bytes(rec);

  bytes huge_count = new_header(0x7FFFFFFF, 1.0, 2.0, 1, 0);
  append_subheader(huge_count, 0);
  bytes huge_subfiles = good;
  put(huge_subfiles, 24, std::int32_t{0x7FFFFFFF});
  bytes no_points = good;
  put(no_points, 4, std::int32_t{0});
  bytes negative_points = good;
  put(negative_points, 4, std::int32_t{-5});
  bytes bad_range = good;
  put(bad_range, 8, std::numeric_limits<double>::quiet_NaN());
  bytes overflow_range = good;
  put(overflow_range, 16, 1e300);
  bytes old_huge(256, 0);
  put_u8(old_huge, 1, 77);
  put(old_huge, 4, 3e9f);
  bytes old_nan = old_huge;
  put(old_nan, 4, std::numeric_limits<float>::quiet_NaN());
  bytes x_array_short = good;
  x_array_short[0] = 0x80;  // announces an x array the file does not hold
  bytes other_kind = good;
  other_kind[1] = 76;

  struct damaged {
    const char* name;
    bytes data;
    const char* message;
  };
  const damaged cases[] = {
      {"empty", {}, spc_damaged_message},
      {"one byte", {0}, spc_damaged_message},
      {"header cut", bytes(good.begin(), good.begin() + 300), spc_damaged_message},
      {"values cut", bytes(good.begin(), good.end() - 1), spc_damaged_message},
      {"subheader cut", bytes(good.begin(), good.begin() + 530), spc_damaged_message},
      {"huge point count", huge_count, spc_damaged_message},
      {"huge subfile count", huge_subfiles, spc_damaged_message},
      {"no points", no_points, spc_no_points_message},
      {"negative points", negative_points, spc_no_points_message},
      {"range NaN", bad_range, spc_invalid_range_message},
      {"range beyond Single", overflow_range, spc_invalid_range_message},
      {"old layout huge count", old_huge, spc_damaged_message},
      {"old layout NaN count", old_nan, spc_damaged_message},
      {"old layout header cut", bytes(old_huge.begin(), old_huge.begin() + 100), spc_damaged_message},
      {"x array missing", x_array_short, spc_damaged_message},
      {"other version", other_kind, spc_unknown_version_message},
  };
  for (const auto& c : cases) {
    write("bad.spc", c.data);
    nv_generic_y_field field;
    field.set_data(5, 6, {9.0f, 8.0f});
    field.spectral_unit = spec_unit_type::nanometer;
    EXPECT_FALSE(import_spectrum_into(field, path("bad.spc"), 4, 0, spectrum_family::non_visual)) << c.name;
    EXPECT_EQ(field.min, 5.0f) << c.name;
    EXPECT_EQ(field.max, 6.0f) << c.name;
    EXPECT_EQ(field.y_data, (std::vector<float>{9.0f, 8.0f})) << c.name;
    spectrum_import_result r = read(c.data);
    EXPECT_FALSE(r.ok()) << c.name;
    ASSERT_EQ(r.messages.boxes.size(), 1u) << c.name;
    EXPECT_EQ(r.messages.boxes[0], c.message) << c.name;
  }
  // A missing file may be there on a later attempt.
  EXPECT_TRUE(import_spc_file(path("missing.spc")).retry);
}

TEST_F(SpcFiles, ExportReplacesAtomicallyAndRefusesEmptySpectra) {
  write("t.spc", bytes{1, 2, 3});
  spectrum_record empty;
  export_result r = export_spc_file(path("t.spc"), empty);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(read_file_bytes(path("t.spc")), bytes({1, 2, 3}));
  // A folder that does not exist: the export fails and says so.
  spectrum_record one;
  one.values = {1.0f};
  r = export_spc_file(path("no/such/folder/t.spc"), one);
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(r.messages.board_lines.empty());
  EXPECT_EQ(r.messages.board_lines[0], not_exported_message);
  EXPECT_TRUE(export_spc_file(path("t.spc"), one).ok);
  EXPECT_EQ(read_file_bytes(path("t.spc"))->size(), 548u);
}

}  // namespace
