// Configurations, layer stacks, samples with their spectra and fit results
// in the configuration database, on SQLite, MariaDB and ODBC.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tests/database_support.h"
#include "spectra/spc_files.h"

namespace {

// Value-parameterised fixture. SetUp runs before each test, so each one starts on its own database
// from fresh() with access_ already connected. If the connection fails, the ASSERT in SetUp keeps
// the test body from running.
class StoredData : public database_test {
 protected:
  scoped_environment environment_;
  void SetUp() override {
    use_private_user_folders(environment_);
    db_ = fresh();
    ASSERT_TRUE(connect_test_database(access_, db_)) << access_.last_error;
  }
  test_database db_;
  Tconfig_db_access access_;
};

// Bytes of every value, so that a blob that loses or changes one shows.
std::string all_bytes(std::size_t n) {
  // The factor 7 shares no divisor with 256, so 256 consecutive bytes hit every value once: 0, 7,
  // 14 up to 252, then 3, 10 and so on. NUL, quotes and bytes above 127 are therefore all present
  // once n reaches 256.
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 % 256);
  return s;
}

}  // namespace

TEST_P(StoredData, ConfigurationsStoreReadDuplicateAndSearch) {
  const auto idx = access_.generate_new_record();
  ASSERT_TRUE(idx) << access_.last_error;
  EXPECT_FALSE(access_.configuration_data(*idx));  // nothing stored yet

  // 70000 bytes is more than the 65535 a plain MariaDB BLOB column can hold, so a column type that
  // is too small shows up here.
  const std::string file = all_bytes(70000);
  // The apostrophe in the name would end an SQL string literal if the text were pasted into the
  // statement unescaped.
  const quor_texts texts{"Low-e 'A'", "double silver", "silver;low-e", "Ag, ZnO"};
  ASSERT_TRUE(access_.store_configuration(*idx, file, 4.5f, &texts));
  EXPECT_EQ(*access_.configuration_data(*idx), file);
  auto row = access_.configuration_row(*idx);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->filename, "Low-e 'A'");
  EXPECT_EQ(row->size, 70000);
  EXPECT_FLOAT_EQ(row->generation, 4.5f);

  // Storing again replaces the one blob row; empty texts leave the row's texts.
  const std::string second = all_bytes(10);
  // Only the material is filled. Below, the tag must still be the first one while the material has
  // changed, which proves that each text is judged separately.
  const quor_texts partial{"", "", "", "TiO2"};
  ASSERT_TRUE(access_.store_configuration(*idx, second, 4.98f, &partial));
  EXPECT_EQ(*access_.configuration_data(*idx), second);
  // Counted over the raw connection, because configuration_data returns a single blob and would
  // not reveal a second row left behind.
  const auto blobs = access_.connection()->query("SELECT COUNT(*) FROM quor_blob WHERE configuration_idx = ?", {*idx});
  EXPECT_EQ(blobs->rows[0][0].toInt(), 1);
  row = access_.configuration_row(*idx);
  EXPECT_EQ(row->tag, "silver;low-e");
  EXPECT_EQ(row->material, "TiO2");

  // A row that does not exist takes nothing.
  EXPECT_FALSE(access_.store_configuration(*idx + 1000, file, 4.5f, nullptr));

  // A duplicate takes over the description and the other texts but not the stored file, so the
  // copy has no data until something is stored under its index.
  const auto copy = access_.duplicate_record(*idx);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(access_.configuration_data(*copy));
  EXPECT_EQ(access_.configuration_row(*copy)->description, "double silver");

  // Both hits are expected: the original and its copy carry the same texts.
  EXPECT_EQ(access_.search_configurations("silver").size(), 2u);
  EXPECT_EQ(access_.search_configurations("SILVER").size(), 2u);  // letter case follows the collation
  EXPECT_EQ(access_.search_configurations("tio2").size(), 2u);  // the copy took the texts
  EXPECT_EQ(access_.search_configurations("nothing like it").size(), 0u);
  // Two rows also confirm that the failed store on the missing index above did not create one.
  EXPECT_EQ(access_.show_all_configurations().size(), 2u);
}

// A selection typed by the user may return rows, but statements that delete or drop must be
// refused. The single record made here is the witness for both.
TEST_P(StoredData, TypedSelectionCanReadButNotWrite) {
  ASSERT_TRUE(access_.generate_new_record());
  std::string error;
  if (db_.backend == test_backend::odbc) {
    // Not applied on the SQL Server road.
    EXPECT_FALSE(access_.apply_sql_selection("SELECT * FROM quor", &error));
    // On ODBC even a plain SELECT is refused, so the remaining expectations do not apply to that
    // backend.
    return;
  }
  const auto rows = access_.apply_sql_selection("SELECT idx FROM quor", &error);
  ASSERT_TRUE(rows) << error;
  EXPECT_EQ(rows->rows.size(), 1u);
  EXPECT_FALSE(access_.apply_sql_selection("DELETE FROM quor", &error));
  EXPECT_FALSE(access_.apply_sql_selection("DROP TABLE quor", &error));
  // Listing the record again shows that both the table and its row survived the refused
  // statements.
  EXPECT_EQ(access_.show_all_configurations().size(), 1u);
}

TEST_P(StoredData, LayerStacksAreAppended) {
  const std::string stack = all_bytes(3000);
  const auto a = access_.store_layer_stack("Stack \"one\"", "glass", stack);
  // Same two texts as the first stack, but data that is five bytes shorter. Equal texts must not
  // overwrite the earlier entry, and differing contents show whether each index leads to its own
  // data.
  const auto b = access_.store_layer_stack("Stack \"one\"", "glass", stack.substr(5));
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(*access_.layer_stack_data(*a), stack);
  EXPECT_EQ(*access_.layer_stack_data(*b), stack.substr(5));
  ASSERT_EQ(access_.show_all_layer_stacks().size(), 2u);
  EXPECT_EQ(access_.show_all_layer_stacks()[0].description, "Stack \"one\"");
}

// Follows one sample through saving twice, adding a second position, reading back and searching.
// The counts further down depend on the saves made before them, so an added save changes several
// expectations.
TEST_P(StoredData, SamplesPositionsAndSpectraRoundTrip) {
  spectrum_record r;
  r.min = 380.0f;
  r.max = 780.0f;
  // 81 points from 380 to 780 nm give a step of 5 nm, and the sine keeps the values between 0.1
  // and 0.9. Neighbouring values differ, so a shifted point would be noticed.
  for (int i = 0; i < 81; ++i) r.values.push_back(0.5f + 0.4f * std::sin(0.1f * static_cast<float>(i)));
  const auto spc = spc_file_bytes(r);
  stored_spectrum s;
  s.probehead = "T";
  s.unit = "nm";
  s.no_points = r.no_points();
  s.minimum = r.min;
  s.maximum = r.max;
  s.spc.assign(spc.begin(), spc.end());
  // Both records carry identical SPC bytes, so only the probehead tells them apart when they are
  // read back.
  stored_spectrum reflectance = s;
  reflectance.probehead = "R";

  const auto pos = access_.save_sample_and_spectra("Pane 7", "first text", 10.1f, 20.0f, 0.0f, 1, "line 3",
                                                   {s, reflectance});
  ASSERT_TRUE(pos) << access_.last_error;
  // Saving again: same sample and position, a second set of spectra; the
  // sample keeps its first description.
  const auto again = access_.save_sample_and_spectra("Pane 7", "other text", 10.1f, 20.0f, 0.0f, 2, "line 3",
                                                     {s, reflectance});
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *pos);
  ASSERT_EQ(access_.show_all_samples().size(), 1u);
  EXPECT_EQ(access_.show_all_samples()[0].description, "first text");
  // 10.1 has no exact binary form, so this lookup also checks that a stored coordinate still
  // matches the float it was saved from.
  EXPECT_EQ(access_.sample_position_index("Pane 7", 10.1f, 20.0f, 0.0f), *pos);
  // Differing in z only is another position.
  EXPECT_FALSE(access_.sample_position_exists("Pane 7", 10.1f, 20.0f, 1.0f));
  // One spectrum and an empty last text: the new position must add nothing to the counts for the
  // first position or for the search on "line".
  const auto third = access_.save_sample_and_spectra("Pane 7", "", 10.1f, 20.0f, 1.0f, 1, "", {s});
  ASSERT_TRUE(third);
  EXPECT_NE(*third, *pos);

  const auto spectra = access_.position_spectra(*pos);
  // Two saves of two spectra each. The spectrum saved at z = 1 belongs to the other position and
  // must not appear.
  ASSERT_EQ(spectra.size(), 4u);
  EXPECT_EQ(spectra[0].probehead, "T");
  EXPECT_EQ(spectra[1].probehead, "R");
  EXPECT_EQ(spectra[0].spc, s.spc);  // the SPC file byte for byte
  const auto back = read_spc_bytes(reinterpret_cast<const std::uint8_t*>(spectra[0].spc.data()),
                                   spectra[0].spc.size(), spc_subfile_choice::given);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.data->grid.values.size(), 81u);
  EXPECT_NEAR(back.data->grid.values[40], r.values[40], 1e-6);
  // The second argument narrows the result to the save that was made with the number 2, which
  // leaves its T and R spectra.
  EXPECT_EQ(access_.position_spectra(*pos, 2).size(), 2u);
  EXPECT_EQ(access_.search_spectra("line").size(), 4u);
  EXPECT_EQ(access_.search_samples("first").size(), 1u);
  // The two positions differ in z alone, 0 and 1.
  EXPECT_EQ(access_.sample_positions(access_.sample_index("Pane 7")).size(), 2u);
}

TEST_P(StoredData, FitResultsTable) {
  const std::string table = Tconfig_db_access::results_table_name_root("optics_engine") + "12";
  EXPECT_EQ(table, "OPTICS_ENGINE_results_12");
  const std::vector<std::string> columns = {"fp1", "fp2", "fp3", "fn1", "fn2"};
  ASSERT_TRUE(access_.generate_results_table_by_name(table, columns)) << access_.last_error;
  ASSERT_TRUE(access_.generate_results_table_by_name(table, columns));  // exists: nothing happens
  fit_result_row row;
  row.quor_idx = 12;
  row.sample = "Pane 'x'";
  row.position_x = 10;
  row.position_y = 12;
  row.operator_name = "me";
  row.deviation = 1.25e-4;
  row.fit_quality = "Good";
  // Negative, very small and many-digit numbers, so that a column type or text conversion with too
  // little precision would show.
  row.values = {{"fp1", 101.5}, {"fp2", 0.123456789}, {"fp3", -3}, {"fn1", 1e-9}, {"fn2", 42}};
  ASSERT_TRUE(access_.write_fit_result(table, row));
  // The same row is written twice on purpose: results are appended, and identical ones are not
  // merged.
  ASSERT_TRUE(access_.write_fit_result(table, row));
  // A result with a column the table lacks fails and writes nothing.
  fit_result_row more = row;
  more.values.push_back({"fp4", 1.0});
  EXPECT_FALSE(access_.write_fit_result(table, more));
  const auto rows = access_.read_fit_results(table);
  // The two good writes and nothing from the one with the extra column.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].sample, "Pane 'x'");
  EXPECT_EQ(rows[0].position_y, 12);
  EXPECT_DOUBLE_EQ(rows[0].deviation, 1.25e-4);
  ASSERT_EQ(rows[0].values.size(), 5u);
  // Index 1 is fp2, so the values come back in the order of the table's columns.
  EXPECT_DOUBLE_EQ(rows[0].values[1].second, 0.123456789);
  // Names that are no plain names never reach the SQL text.
  EXPECT_FALSE(access_.generate_results_table_by_name("x; DROP TABLE quor", columns));
  // A new table name is needed here: for an existing table the call succeeds without doing
  // anything, and the bad column name would not be tested. The closing bracket is the character
  // that ends a quoted identifier in SQL Server.
  EXPECT_FALSE(access_.generate_results_table_by_name(table + "b", {"fp1]"}));
}

// Tests written with TEST_P run only once their suite is instantiated with parameters.
INSTANTIATE_DATABASE_TESTS(StoredData);
