// n and k tables over a parameter: the interpolation rule, the fit
// parameter, adding tables, the alloy file, the stored record with its two
// collectors, a record of the former table-set layout (a file kept from
// before), and edits of a collector reaching the material.
#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/tests/bounded_memory.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "optical_constants/interpolated_nk_tables.h"
#include "spectra/collector_main.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A table of constant n and k on 400..800 nm, in both collectors.
void add_pair(nv_interpolate_tables& m, float p, float n, float k) {
  m.add_table("p " + std::to_string(p), p, spec_unit_type::nanometer, 400.0f, 800.0f, {n, n, n}, {k, k, k});
}

Tspectrum_object& table(Tcollector_main& c, int i) { return c.list->item(i); }

}  // namespace

TEST(InterpolateTables, InterpolatesNAndKOverTheParameter) {
  nv_interpolate_tables m("AlGaAs");
  m.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  add_pair(m, 0.6f, 4.0f, 2.0f);
  add_pair(m, 0.2f, 2.0f, 1.0f);  // smaller parameter goes first
  EXPECT_EQ(table(*m.n_tables, 0).parameter, 0.2f);
  EXPECT_EQ(table(*m.k_tables, 0).parameter, 0.2f);
  struct tcase {
    float p, n, k;
  };
  for (const tcase& c : {tcase{0.5f, 0.25f * 2 + 0.75f * 4, 0.25f * 1 + 0.75f * 2}, tcase{0.1f, 2, 1},
                         tcase{0.9f, 4, 2}, tcase{0.2f, 2, 1}}) {
    m.master_parameter = c.p;
    m.update_data();
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(m.real_data[i], c.n * c.n - c.k * c.k, 1e-5) << c.p;
      EXPECT_NEAR(m.imag_data[i], 2 * c.n * c.k, 1e-5) << c.p;
    }
  }
  // A single table is followed for every parameter; no table gives 0.
  nv_interpolate_tables one("one");
  one.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  one.update_data();
  EXPECT_EQ(one.real_data[2], 0.0f);
  add_pair(one, 0.3f, 1.5f, 0.0f);
  one.master_parameter = 7.0f;
  one.update_data();
  EXPECT_FLOAT_EQ(one.real_data[2], 2.25f);

  // The fit parameter.
  m.master_parameter_name = "x";
  EXPECT_EQ(m.no_of_fit_parameters(), 1);
  EXPECT_EQ(m.name_of_fit_parameter(1), "AlGaAs: x");
  m.set_fit_parameter(1, 0.42f);
  int decimals = 7;
  float v = 0;
  m.get_fit_parameter(1, decimals, v);
  EXPECT_FLOAT_EQ(v, 0.42f);
  EXPECT_EQ(decimals, 7);
}

TEST(InterpolateTables, NewTableFromTheCurrentDataAndTheStoredRecord) {
  auto* headless = dynamic_cast<headless_interaction*>(&user_interaction_service());
  ASSERT_NE(headless, nullptr);
  nv_interpolate_tables m("m");
  m.set_data(400.0f, 800.0f, {4.0f, 4.0f, 4.0f}, {0.0f, 0.0f, 0.0f});  // n = 2, k = 0
  headless->queue_answer("abc");  // not a number: an unattended run gives up
  EXPECT_FALSE(m.shift_imported_data_to_n_and_k_tables("first"));
  headless->queue_answer("0.7");
  ASSERT_TRUE(m.shift_imported_data_to_n_and_k_tables("first"));
  EXPECT_FLOAT_EQ(m.master_parameter, 0.7f);
  ASSERT_EQ(m.n_tables->list->count(), 1);
  EXPECT_FLOAT_EQ(table(*m.n_tables, 0).y_data[1], 2.0f);
  m.add_current_data_as_table("second", 0.1f);
  EXPECT_EQ(table(*m.k_tables, 0).name, "second");

  m.master_parameter_name = "Al content";
  object_stream s;
  m.store_config(s);
  s.seek(0);
  file_object_version = program_object_version;
  nv_interpolate_tables back;
  back.load_config(s);
  EXPECT_TRUE(s.at_end());
  EXPECT_FLOAT_EQ(back.master_parameter, 0.7f);
  EXPECT_EQ(back.master_parameter_name, "Al content");
  ASSERT_EQ(back.n_tables->list->count(), 2);
  EXPECT_EQ(table(*back.n_tables, 1).name, "first");
  EXPECT_FLOAT_EQ(table(*back.n_tables, 1).parameter, 0.7f);
  EXPECT_EQ(table(*back.k_tables, 1).y_data, table(*m.k_tables, 1).y_data);
  EXPECT_EQ(back.n_tables->owner, &back);
  // The record is the two collectors' own: a collector reads it back.
  object_stream again;
  m.store_config(again);
  again.seek(0);
  nv_interpolate_tables skip;
  skip.nv_dielectric_function::load_config(again);
  again.read_f32();
  (void)read_checked_stream_string(again);
  Tcollector_main n_alone;
  n_alone.load_config(again);
  EXPECT_EQ(n_alone.list->count(), 2);
  // A damaged record (the k collector cut short) is refused.
  auto bytes = s.bytes();
  bytes.resize(bytes.size() * 3 / 4);
  object_stream cut(bytes);
  EXPECT_THROW(back.load_config(cut), stream_error);
}

TEST(InterpolateTables, WoollamAlloyFile) {
  const scoped_error_popups popups(false);
  nv_interpolate_tables m("m");
  const std::string alloy =
      "Woollam alloy\nsecond line\nnm\nnk\n2\n0.0 1.0\n\n400 2 0\n500 2 0\n600 2 0\n\n400 3 1\n500 3 1\n600 3 1\n";
  ASSERT_TRUE(m.read_woollam_alloy_text(alloy));
  ASSERT_EQ(m.n_tables->list->count(), 2);
  EXPECT_EQ(table(*m.n_tables, 1).name, "Set 2");
  EXPECT_FLOAT_EQ(table(*m.n_tables, 1).parameter, 1.0f);
  EXPECT_FLOAT_EQ(table(*m.k_tables, 1).y_data[0], 1.0f);
  m.master_parameter = 0.5f;
  m.update_data();
  EXPECT_NEAR(m.real_data[0], 2.5 * 2.5 - 0.25, 1e-5);
  // Line 4 other than NK, or no table that reads: the message, and the
  // material keeps its two tables and its data.
  const std::vector<float> data_before = m.real_data;
  EXPECT_FALSE(m.read_woollam_alloy_text("a\nb\nnm\nXY\n1\n0\n\n400 1 0\n"));
  EXPECT_EQ(message_board().last_line(), "Is: XY");
  EXPECT_FALSE(m.read_woollam_alloy_text("a\nb\nnm\nNK\n1\n0\n\nno table here\n"));
  EXPECT_EQ(m.n_tables->list->count(), 2);
  EXPECT_EQ(m.k_tables->list->count(), 2);
  EXPECT_EQ(m.real_data, data_before);
  // Fewer blocks than announced: the blocks present are kept.
  ASSERT_TRUE(m.read_woollam_alloy_text("a\nb\nnm\nNK\n3\n1 2 3\n\n400 2 0\n500 2 0\n600 2 0\n"));
  EXPECT_EQ(m.n_tables->list->count(), 1);
}

// A material stored before the tables became collectors (kept as written
// then): tables x = 0.2 on 400..800 nm (n 2.0, 2.2, 2.4; k 0.1, 0.2, 0.3)
// and x = 0.6 on 1.5..3.1 eV (n 3.0, 3.5; k 0.5, 1.0), master parameter
// 0.5 named "x", grid 400..800 nm in 5 points.
TEST(InterpolateTables, AFileOfTheFormerTableLayoutReadsIntoTheCollectors) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/interpolate_tables_before_collectors.vx98", std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  nv_interpolate_tables m;
  std::string error;
  ASSERT_TRUE(m.read_object_file_bytes(bytes, &error)) << error;
  EXPECT_EQ(m.object_name, "AlGaAs old");
  EXPECT_FLOAT_EQ(m.master_parameter, 0.5f);
  EXPECT_EQ(m.master_parameter_name, "x");
  ASSERT_EQ(m.n_tables->list->count(), 2);
  ASSERT_EQ(m.k_tables->list->count(), 2);
  const Tspectrum_object& second = table(*m.n_tables, 1);
  EXPECT_EQ(second.name, "x=0.6");
  EXPECT_FLOAT_EQ(second.parameter, 0.6f);
  EXPECT_EQ(second.spectral_unit, spec_unit_type::electronvolt);
  EXPECT_FLOAT_EQ(second.min, 1.5f);
  EXPECT_FLOAT_EQ(second.max, 3.1f);
  EXPECT_EQ(second.y_data, (std::vector<float>{3.0f, 3.5f}));
  EXPECT_EQ(table(*m.k_tables, 0).y_data, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(m.n_tables->no_points, 5);
  // At 600 nm (mid grid): table 1 gives n 2.2, k 0.2; table 2 at
  // 1239.84/600 = 2.0664 eV lies in its first interval below 1.5 + 1.6:
  // n = 3.0 + 0.5 (2.0664 - 1.5) / 1.6, k = 0.5 + 0.5 (2.0664 - 1.5) / 1.6.
  // Master parameter 0.5 weights table 1 by 1/4 and table 2 by 3/4.
  m.update_data();
  const double ev = 1.0e7 / 600.0 / 8065.452;
  const double n2 = 3.0 + 0.5 * (ev - 1.5) / 1.6, k2 = 0.5 + 0.5 * (ev - 1.5) / 1.6;
  const double n = 0.25 * 2.2 + 0.75 * n2, k = 0.25 * 0.2 + 0.75 * k2;
  EXPECT_NEAR(m.real_data[2], n * n - k * k, 2e-4);
  EXPECT_NEAR(m.imag_data[2], 2 * n * k, 2e-4);
  // Stored again, it is stored as collectors and reads back the same.
  const auto stored = m.object_file_bytes();
  nv_interpolate_tables back;
  ASSERT_TRUE(back.read_object_file_bytes(stored, &error)) << error;
  ASSERT_EQ(back.n_tables->list->count(), 2);
  EXPECT_EQ(table(*back.n_tables, 1).y_data, second.y_data);
  back.update_data();
  EXPECT_FLOAT_EQ(back.real_data[2], m.real_data[2]);
  // The former layout cut short: refused, the material as it was.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 5);
  EXPECT_FALSE(back.read_object_file_bytes(cut, &error));
  EXPECT_EQ(back.n_tables->list->count(), 2);
}

// The former layout's grid point count is not followed by values; a count
// the file could not hold as values (1 GiB, 8 GiB of Singles from a file of
// a kilobyte) refuses the file with a message and keeps the material.
TEST(InterpolateTables, AFormerTableSetWhoseGridTheFileCannotHoldIsRefused) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/interpolate_tables_before_collectors.vx98", std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Grid 400..800 nm in 5 points, in front of the n set and of the k set.
  const std::uint8_t grid[] = {0x00, 0x00, 0xC8, 0x43, 0x00, 0x00, 0x48, 0x44, 0x05, 0x00, 0x00, 0x00};
  std::vector<std::size_t> at;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), std::begin(grid), std::end(grid))) != bytes.end(); ++it)
    at.push_back(static_cast<std::size_t>(it - bytes.begin()) + 8);
  ASSERT_EQ(at.size(), 2u);
  nv_interpolate_tables m;
  std::string error;
  ASSERT_TRUE(m.read_object_file_bytes(bytes, &error)) << error;
  const std::vector<std::uint8_t> before = m.object_file_bytes();
  for (const std::size_t where : at) {
    for (const std::uint32_t points : {0x10000000u, 0x7FFFFFFFu, 264u}) {
      SCOPED_TRACE(std::to_string(where) + ": " + std::to_string(points));
      std::vector<std::uint8_t> crafted = bytes;
      for (int b = 0; b < 4; ++b) crafted[where + b] = static_cast<std::uint8_t>(points >> (8 * b));
      // In a child of bounded memory: a reader that took the count at its
      // word fails there instead of filling the machine.
      EXPECT_TRUE(in_bounded_child([&] {
        std::string message;
        const bool read = m.read_object_file_bytes(crafted, &message);
        const bool named = message.find("more points (" + std::to_string(points) + ")") != std::string::npos;
        if (read || !named) std::fprintf(stderr, "read %d, message: %s\n", read, message.c_str());
        return !read && named && m.object_file_bytes() == before;
      }));
    }
  }
  // A grid the file could hold as values (263 four-byte values in 1052
  // bytes) is read.
  std::vector<std::uint8_t> largest = bytes;
  largest[at[0]] = 0x07;
  largest[at[0] + 1] = 0x01;
  ASSERT_EQ(bytes.size(), 1052u);
  ASSERT_TRUE(m.read_object_file_bytes(largest, &error)) << error;
  EXPECT_EQ(m.n_tables->no_points, 263);
  EXPECT_EQ(m.k_tables->no_points, 5);
}

TEST(InterpolateTables, EditsOfTheCollectorsReachTheMaterial) {
  nv_interpolate_tables m("m");
  m.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  add_pair(m, 0.0f, 2.0f, 0.0f);
  add_pair(m, 1.0f, 3.0f, 0.0f);
  m.master_parameter = 0.5f;
  m.update_data();
  EXPECT_NEAR(m.real_data[0], 2.5 * 2.5, 1e-5);
  // The second n table's parameter moved to 2 in its collector: the master
  // parameter 0.5 now lies a quarter of the way.
  table(*m.n_tables, 1).parameter = 2.0f;
  m.update_data();
  EXPECT_NEAR(m.real_data[0], 2.25 * 2.25, 1e-5);
  // A k table's values edited: k = 0.5 at every point of the first table.
  table(*m.k_tables, 0).y_data = {0.5f, 0.5f, 0.5f};
  m.update_data();
  EXPECT_NEAR(m.imag_data[0], 2 * 2.25 * 0.25, 1e-5);
}
