// n and k tables over a parameter: the interpolation rule, the fit
// parameter, adding tables, the alloy file and the stored record.
#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/user_interaction.h"
#include "optical_constants/nv_interpolate_tables_unit.h"

namespace {

// A table of constant n and k on 400..800 nm.
nk_parameter_table flat(float p, float value) {
  nk_parameter_table t;
  t.parameter = p;
  t.spectral_unit = spec_unit_type::nanometer;
  t.min = 400.0f;
  t.max = 800.0f;
  t.values = {value, value, value};
  return t;
}

void add_pair(nv_interpolate_tables& m, float p, float n, float k) {
  m.n_tables.add(flat(p, n));
  m.n_tables.sort();
  m.k_tables.add(flat(p, k));
  m.k_tables.sort();
}

}  // namespace

TEST(InterpolateTables, InterpolatesNAndKOverTheParameter) {
  nv_interpolate_tables m("AlGaAs");
  m.set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  add_pair(m, 0.6f, 4.0f, 2.0f);
  add_pair(m, 0.2f, 2.0f, 1.0f);  // smaller parameter goes first
  EXPECT_EQ(m.n_tables.tables.front().parameter, 0.2f);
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
  nk_table_set one;
  one.add(flat(0.3f, 1.5f));
  EXPECT_FLOAT_EQ(one.get_interpolated_value(7.0f, 20000.0f), 1.5f);
  EXPECT_EQ(nk_table_set{}.get_interpolated_value(0.0f, 20000.0f), 0.0f);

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
  ASSERT_EQ(m.n_tables.tables.size(), 1u);
  EXPECT_FLOAT_EQ(m.n_tables.tables[0].values[1], 2.0f);
  m.add_current_data_as_table("second", 0.1f);
  EXPECT_EQ(m.k_tables.tables.front().name, "second");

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
  ASSERT_EQ(back.n_tables.tables.size(), 2u);
  EXPECT_EQ(back.n_tables.tables[1].name, "first");
  EXPECT_EQ(back.k_tables.tables[1].values, m.k_tables.tables[1].values);
  // A damaged record (count beyond the stream) is refused.
  auto bytes = s.bytes();
  bytes.resize(bytes.size() - 3);
  object_stream cut(bytes);
  EXPECT_THROW(back.load_config(cut), stream_error);
}

TEST(InterpolateTables, WoollamAlloyFile) {
  show_error_message_popups = false;
  nv_interpolate_tables m("m");
  const std::string alloy =
      "Woollam alloy\nsecond line\nnm\nnk\n2\n0.0 1.0\n\n400 2 0\n500 2 0\n600 2 0\n\n400 3 1\n500 3 1\n600 3 1\n";
  ASSERT_TRUE(m.read_woollam_alloy_text(alloy));
  ASSERT_EQ(m.n_tables.tables.size(), 2u);
  EXPECT_EQ(m.n_tables.tables[1].name, "Set 2");
  EXPECT_FLOAT_EQ(m.n_tables.tables[1].parameter, 1.0f);
  EXPECT_FLOAT_EQ(m.k_tables.tables[1].values[0], 1.0f);
  m.master_parameter = 0.5f;
  m.update_data();
  EXPECT_NEAR(m.real_data[0], 2.5 * 2.5 - 0.25, 1e-5);
  // Line 4 other than NK, or no table that reads: the message, and the
  // material keeps its two tables and its data.
  const std::vector<float> data_before = m.real_data;
  EXPECT_FALSE(m.read_woollam_alloy_text("a\nb\nnm\nXY\n1\n0\n\n400 1 0\n"));
  EXPECT_EQ(message_board().last_line(), "Is: XY");
  EXPECT_FALSE(m.read_woollam_alloy_text("a\nb\nnm\nNK\n1\n0\n\nno table here\n"));
  EXPECT_EQ(m.n_tables.tables.size(), 2u);
  EXPECT_EQ(m.k_tables.tables.size(), 2u);
  EXPECT_EQ(m.real_data, data_before);
  // Fewer blocks than announced: the blocks present are kept.
  ASSERT_TRUE(m.read_woollam_alloy_text("a\nb\nnm\nNK\n3\n1 2 3\n\n400 2 0\n500 2 0\n600 2 0\n"));
  EXPECT_EQ(m.n_tables.tables.size(), 1u);
}
