// Clipboard text, workbook columns and rows, automation arrays, and the same
// for x-y fields.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/user_interaction.h"
#include "spectra/xy_field.h"
#include "spectra/data_column_field.h"
#include "spectra/spectrum_exchange.h"
#include "views/report_window.h"

namespace {

// Fixture for the tests that need a user interaction service in place. It swaps in a headless one
// before each test and puts the earlier one back afterwards, so one test's service and log do not
// carry over to the next.
class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<headless_interaction>();
    // The raw pointer has to be taken before the move, because h is null afterwards. It does not
    // own the object, it only lets tests read the log.
    headless_ = h.get();
    previous_ = set_user_interaction_service(std::move(h));
  }
  // The call returns the service it replaces, as SetUp relies on. Here that return value is
  // dropped, and the headless object goes with it, so headless_ must not be used from this point
  // on.
  void TearDown() override { set_user_interaction_service(std::move(previous_)); }
  headless_interaction* headless_ = nullptr;
  std::unique_ptr<user_interaction> previous_;
};

// Builds a record exactly as given: nothing is sorted, and the limits are not checked against the
// values.
spectrum_record record(float min, float max, std::vector<float> values, spec_unit_type unit) {
  spectrum_record r;
  r.min = min;
  r.max = max;
  r.values = std::move(values);
  r.unit = unit;
  return r;
}

// Cells (1-based) of column `col` filled with the given numbers from `row` down.
void fill_column(Treport_window& book, int row, int col, const std::vector<double>& v) {
  // Only the cells from row to row + v.size() - 1 are written and the rest of the column is left
  // alone. Two calls on one column can therefore leave an empty cell between them, and an empty
  // vector writes nothing.
  for (std::size_t i = 0; i < v.size(); ++i)
    book.write_cell_number(book.active_sheet_name(), row + static_cast<int>(i), col, v[i]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Clipboard
// ---------------------------------------------------------------------------

TEST(ClipboardText, Layout) {
  // Numbers take a sign place, three decimals and a four-digit exponent, so 1000 becomes "
  // 1.000E+0003" and -1 becomes "-1.000E+0000". Each is 12 characters wide, with a blank standing
  // for plus. The point count is a bare integer.
  EXPECT_EQ(clipboard_text(record(1000, 2000, {0.5f, -1}, spec_unit_type::wavenumber)),
            "VEXOR data\r\nx-min\r\n 1.000E+0003\r\nx-max\r\n 2.000E+0003\r\nNumber of points\r\n2\r\n"
            "Spectral unit\r\n1/cm\r\nNumber of data columns\r\n1\r\nData\r\n 5.000E-0001\r\n-1.000E+0000\r\n");
}

// The text keeps four significant digits, so the first trip rounds: 1234.4 is written as
// 1.234E+0003 and returns as 1234, and 0.123456 returns as 0.1235. The comparison is therefore
// with the rounded numbers, not with r.
TEST(ClipboardText, RoundTripToFourDigits) {
  const spectrum_record r = record(1234.4f, 2500, {0.123456f, 42.0f, -7.5f}, spec_unit_type::micron);
  spectrum_import_result back = read_clipboard_text(clipboard_text(r));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.data->grid.min, 1234.0f);
  EXPECT_EQ(back.data->grid.max, 2500.0f);
  EXPECT_EQ(back.data->grid.values, (std::vector<float>{0.1235f, 42.0f, -7.5f}));
  EXPECT_EQ(back.data->unit, spec_unit_type::micron);
  // Text the system wrote itself is stable: writing it again gives the same text.
  spectrum_record again = record(back.data->grid.min, back.data->grid.max, back.data->grid.values, *back.data->unit);
  EXPECT_EQ(clipboard_text(again), clipboard_text(r));
}

// Each case damages one good text in a single place. An unreadable limit is reported with the
// offending string, while the other defects are refused without a message.
TEST_F(Exchange, ClipboardTextRefusals) {
  const std::string good = clipboard_text(record(400, 800, {1, 2, 3, 4, 5}, spec_unit_type::nanometer));
  struct row {
    std::string text;
    std::string message;  // empty: silent
  };
  std::string bad_min = good;
  // The search string can only hit the x-min line, since the value 4 is written with exponent
  // +0000. The length 12 is the full width of a written number.
  bad_min.replace(bad_min.find(" 4.000E+0002"), 12, "four hundred");
  std::string bad_value = good;
  bad_value.replace(bad_value.rfind(" 5.000E+0000"), 12, "x");
  // Cuts off the last value while the count line still says 5, so the text promises one more value
  // than it holds.
  std::string short_text = good.substr(0, good.rfind(" 5.000E+0000"));
  std::string bad_count = good;
  // The line breaks on both sides make this match the count line alone; the data line for 5 starts
  // with a blank and has an exponent.
  bad_count.replace(bad_count.find("\r\n5\r\n"), 5, "\r\nfive\r\n");
  // In the second row, substr(12) drops "VEXOR data" and its two line-end characters, so only the
  // heading differs from a good text. The last row is a correct heading with nothing after it.
  const std::vector<row> table = {
      {"Some other text\r\n", ""},
      {"VEXOR data (old)\r\n" + good.substr(12), ""},
      {bad_min, "Problem reading a number from this string:\nfour hundred"},
      {bad_value, ""},
      {short_text, ""},
      {bad_count, ""},
      {"VEXOR data\r\n", ""},
  };
  for (const auto& t : table) {
    spectrum_import_result r = read_clipboard_text(t.text);
    EXPECT_FALSE(r.ok()) << t.text;
    if (t.message.empty())
      EXPECT_TRUE(r.messages.empty()) << t.text;
    else
      EXPECT_EQ(r.messages.boxes, std::vector<std::string>{t.message});
  }
}

TEST(ClipboardText, UnitLineAndColumnCountLine) {
  std::string text = clipboard_text(record(400, 800, {1, 2, 3, 4, 5}, spec_unit_type::none));
  spectrum_import_result none = read_clipboard_text(text);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.data->unit, spec_unit_type::none);
  // A column count other than 1 does not cause a refusal: all five values are still read.
  text.replace(text.find("Number of data columns\r\n1"), 25, "Number of data columns\r\n2");
  // The replacement ends without a line break, so the word is put in front of whatever the unit
  // line already holds. The number of lines stays the same and the later ones keep their places.
  // An unknown unit is read as none instead of failing the import.
  text.replace(text.find("Spectral unit\r\n"), 15, "Spectral unit\r\nfurlong");
  spectrum_import_result odd = read_clipboard_text(text);
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd.data->unit, spec_unit_type::none);
  EXPECT_EQ(odd.data->grid.values.size(), 5u);
}

TEST_F(Exchange, ClipboardHooksOfAField) {
  nv_generic_y_field source("a");
  source.set_range(1000, 4000, 4, spec_unit_type::wavenumber);
  source.set_values({1, 2, 3, 4});
  // The two fields are of different classes and share nothing but the clipboard, so range, unit
  // and values must all travel in the text.
  data_to_clipboard(source);
  Tgeneric_y_field target("b");
  ASSERT_TRUE(data_from_clipboard(target));
  EXPECT_EQ(target.no_points, 4);
  EXPECT_EQ(target.spectral_unit, spec_unit_type::wavenumber);
  EXPECT_EQ(target.y_data, source.y_data);
  // Text of another kind leaves the field alone.
  clipboard_service().set_text("hello");
  EXPECT_FALSE(data_from_clipboard(target));
  EXPECT_EQ(target.y_data, source.y_data);
}

// ---------------------------------------------------------------------------
// Workbook
// ---------------------------------------------------------------------------

TEST_F(Exchange, WorkbookColumnChosenBySelection) {
  Treport_window book;
  fill_column(book, 1, 2, {400, 500, 600, 700, 800});  // B
  fill_column(book, 1, 3, {1, 2, 3, 4, 5});            // C
  fill_column(book, 1, 4, {10, 20, 30, 40, 50});       // D
  // set_selection takes left column, top row, right column, bottom row, while the cell functions
  // take row before column. Positions come from the left selected column. Values come from the
  // right one, or from the next column when only one is selected: B1 gives C, B1:D1 gives D and
  // skips C.
  book.set_selection(2, 1, 2, 1);                      // B1 alone
  spectrum_import_result c = import_workbook(book);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.data->grid.values, (std::vector<float>{1, 2, 3, 4, 5}));
  // Bare columns say nothing about a unit, so it is left unset, which differs from
  // spec_unit_type::none.
  EXPECT_FALSE(c.data->unit);
  book.set_selection(2, 1, 4, 1);  // B1:D1
  spectrum_import_result d = import_workbook(book);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.data->grid.values, (std::vector<float>{10, 20, 30, 40, 50}));
  book.set_selection(2, 1, 3, 1);  // B1:C1
  EXPECT_EQ(import_workbook(book).data->grid.values, (std::vector<float>{1, 2, 3, 4, 5}));
  book.set_selection(2, 1, 2, 1);
  // The offset counts from the default value column: with B selected the default is C, and 1 moves
  // on to D.
  EXPECT_EQ(import_workbook_offset(book, 1).data->grid.values, (std::vector<float>{10, 20, 30, 40, 50}));
}

TEST_F(Exchange, WorkbookCountsUntilTheFirstEmptyCell) {
  Treport_window book;
  // Descending positions come back as an ascending grid with the values turned round to match, so
  // 400 pairs with 1 and 600 with 3.
  fill_column(book, 1, 1, {600, 500, 400});  // descending
  fill_column(book, 1, 2, {3, 2, 1});
  // If reading went past the gap, the maximum would be 900 and there would be more than three
  // values.
  fill_column(book, 5, 1, {900});            // after the empty A4
  fill_column(book, 5, 2, {9});
  book.set_selection(1, 1, 1, 1);
  spectrum_import_result r = import_workbook(book);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 400);
  EXPECT_EQ(r.data->grid.max, 600);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{1, 2, 3}));
  // Starting at A2 leaves 500 and 400 before the gap. Two points are too few here, where three
  // were enough above.
  book.set_selection(1, 2, 1, 2);  // from A2: two numbers only
  spectrum_import_result few = import_workbook(book);
  EXPECT_FALSE(few.ok());
  EXPECT_EQ(few.messages.boxes, std::vector<std::string>{not_enough_points_message});
}

TEST_F(Exchange, WorkbookRows) {
  Treport_window book;
  const std::string s = book.active_sheet_name();
  // Positions go to row 3 and two candidate value rows to rows 4 and 6, in columns B to E. Row 5
  // stays empty.
  for (int i = 0; i < 4; ++i) {
    book.write_cell_number(s, 3, 2 + i, 400 + 100 * i);
    book.write_cell_number(s, 4, 2 + i, i);
    book.write_cell_number(s, 6, 2 + i, 10 * i);
  }
  // The column rule turned on its side: the top selected row holds positions and the bottom one
  // values, so B3:B6 reads row 6. With B3 alone the values come from row 4, and an offset of 2
  // moves that to row 6.
  book.set_selection(2, 3, 2, 6);  // B3:B6
  spectrum_import_result r = import_workbook_row(book);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{0, 10, 20, 30}));
  book.set_selection(2, 3, 2, 3);
  EXPECT_EQ(import_workbook_row(book).data->grid.values, (std::vector<float>{0, 1, 2, 3}));
  EXPECT_EQ(import_workbook_row_offset(book, 2).data->grid.values, (std::vector<float>{0, 10, 20, 30}));
}

TEST_F(Exchange, WorkbookExports) {
  const spectrum_record r = record(400, 600, {0.5f, 0.25f, 0.125f}, spec_unit_type::nanometer);
  Treport_window book;
  const std::string s = book.active_sheet_name();
  // Three points from B2 fill rows 2 to 4, positions in B and values in C. The empty checks on B1
  // and B5 show that no heading is written and nothing runs over the end.
  book.set_selection(2, 2, 2, 2);  // B2
  export_workbook_at_cursor(book, r);
  EXPECT_TRUE(book.cell_is_empty(s, 1, 2));
  EXPECT_EQ(book.read_cell_number(s, 2, 2), 400);
  EXPECT_EQ(book.read_cell_number(s, 4, 2), 600);
  EXPECT_EQ(book.read_cell_number(s, 3, 3), 0.25);
  EXPECT_TRUE(book.cell_is_empty(s, 5, 2));

  Treport_window header;
  // The heading takes row 1, so point i (from 0) lands in row i + 2. The 500 in row 3 is not
  // stored in the record; it is the middle of 400 to 600 over three points.
  export_workbook_with_header(header, r, "Reflectance");
  const std::string h = header.active_sheet_name();
  EXPECT_EQ(header.read_cell_text(h, 1, 1), "nm");
  EXPECT_EQ(header.read_cell_text(h, 1, 2), "Reflectance");
  EXPECT_EQ(header.read_cell_number(h, 3, 1), 500);
  EXPECT_EQ(header.read_cell_number(h, 4, 2), 0.125);

  Treport_window rows;
  // From C1 the positions run along row 1 and the values along row 2, so the third position is in
  // E1 and the second value in D2.
  rows.set_selection(3, 1, 3, 1);  // C1
  export_workbook_row(rows, r);
  const std::string w = rows.active_sheet_name();
  EXPECT_EQ(rows.read_cell_number(w, 1, 5), 600);
  EXPECT_EQ(rows.read_cell_number(w, 2, 4), 0.25);

  Treport_window any;
  // Writing starts in row 5, so the third point is in row 7, with positions in column 1 and values
  // in column 3. The result counts the rows written.
  EXPECT_EQ(rows_written_exporting_to_arbitrary_workbook(any, r, any.active_sheet_name(), 5, 3), 3);
  EXPECT_EQ(any.read_cell_number(any.active_sheet_name(), 7, 1), 600);
  EXPECT_EQ(any.read_cell_number(any.active_sheet_name(), 7, 3), 0.125);
}

// ---------------------------------------------------------------------------
// Automation arrays
// ---------------------------------------------------------------------------

TEST_F(Exchange, VariantArraysOfMismatchedLengthsAreRefused) {
  // Four positions against three values are refused, and so are four values against a stated count
  // of 3. Nothing is cut to the shorter length.
  spectrum_import_result pairs = import_data_via_variants({{400, 500, 600, 700}}, {{1, 2, 3}}, "nm");
  EXPECT_FALSE(pairs.ok());
  EXPECT_EQ(pairs.messages.boxes, std::vector<std::string>{inconsistent_arrays_message});
  spectrum_import_result grid = import_spectrum_via_variant(400, 800, 3, "nm", {{1, 2, 3, 4}}, spec_unit_type::none);
  EXPECT_FALSE(grid.ok());
  EXPECT_EQ(grid.messages.boxes, std::vector<std::string>{inconsistent_count_message});
  EXPECT_FALSE(import_spectrum_via_variant(400, 800, -1, "nm", {{}}, spec_unit_type::none).ok());
  EXPECT_FALSE(import_spectrum_via_variant(NAN, 800, 2, "nm", {{1, 2}}, spec_unit_type::none).ok());
  EXPECT_FALSE(import_data_via_variants({{400, 500}}, {{1, 2}}, "nm").ok());

  nv_generic_y_field field("m");
  field.set_data(1, 2, {7, 7});
  // Applying a failed result must return false, leave the field's values alone and pass the
  // message on to the user interaction service.
  EXPECT_FALSE(apply_ranged_import_result(field, grid));
  EXPECT_EQ(field.y_data, (std::vector<float>{7, 7}));
  // Has to be an ASSERT, since calling back() on an empty log is undefined.
  ASSERT_FALSE(headless_->log().empty());
  EXPECT_EQ(headless_->log().back().text, inconsistent_count_message);
}

TEST_F(Exchange, VariantArraysImport) {
  // Pairs are sorted by position with each value staying beside its own: (700,4), (400,1),
  // (600,3), (500,2) become 1, 2, 3, 4.
  spectrum_import_result r = import_data_via_variants({{700, 400, 600, 500}}, {{4, 1, 3, 2}}, "wave number");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(r.data->unit, spec_unit_type::wavenumber);
  EXPECT_EQ(import_data_via_variants({{1, 2, 3}}, {{1, 2, 3}}, "parsec").data->unit, spec_unit_type::none);

  Tgeneric_y_field field("measured");
  field.set_range(1, 2, 2, spec_unit_type::electronvolt);
  // The field's current unit is passed as the last argument so that the import has one to fall
  // back on. A recognised unit text overrides it, as "nm" does in the later call.
  ASSERT_TRUE(apply_ranged_import_result(
      field, import_spectrum_via_variant(1.5f, 3.5f, 3, "", {{0.1, 0.2, 0.3}}, field.spectral_unit)));
  EXPECT_EQ(field.spectral_unit, spec_unit_type::electronvolt);  // an empty unit text keeps the unit
  EXPECT_EQ(field.min, 1.5f);
  EXPECT_EQ(field.max, 3.5f);
  // The array elements are doubles and the field stores floats, so the expected values are float
  // literals.
  EXPECT_EQ(field.y_data, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  // Two points are enough when the limits are given, unlike the import of position and value
  // pairs.
  ASSERT_TRUE(apply_ranged_import_result(
      field, import_spectrum_via_variant(400, 800, 2, "nm", {{1, 2}}, field.spectral_unit)));
  EXPECT_EQ(field.spectral_unit, spec_unit_type::nanometer);

  variant_export e = export_data_via_variants(record(400, 800, {1, 2, 3}, spec_unit_type::nanometer));
  EXPECT_EQ(e.positions.elements, (std::vector<double>{400, 600, 800}));
  EXPECT_EQ(e.data.elements, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(e.unit_string, "nm");
}

// ---------------------------------------------------------------------------
// x-y fields
// ---------------------------------------------------------------------------

TEST_F(Exchange, XyFieldStandardFormat) {
  // The lines are both limits, then point and column counts, a comment and the data. With real
  // limits the positions are worked out: 400 to 500 over 3 points gives steps of 50. Plain \n line
  // ends are accepted although the writer uses \r\n.
  xy_field_import_result eq = read_xy_field_standard_text("400\n500\n3 1\ncomment\n1\n2\n3\n", 0);
  ASSERT_TRUE(eq.ok());
  EXPECT_EQ(eq.data->pairs.x, (std::vector<float>{400, 450, 500}));
  EXPECT_EQ(eq.data->pairs.y, (std::vector<float>{1, 2, 3}));

  xy_pairs_record f;
  f.x = {500, 400.25f, 700};  // any order, kept as it is
  f.y = {0.5f, 0.75f, 1};
  f.comment = "pairs";
  // Both limits are written as 0 and each data line then carries its own x. The arguments 10 and 5
  // are field width and decimals: 400.25 fills ten places as " 400.25000", followed by a blank and
  // the padded y.
  const std::string text = xy_field_standard_text(f, 10, 5);
  EXPECT_EQ(text.substr(0, 18), "0\r\n0\r\n3 1\r\npairs\r\n");
  EXPECT_NE(text.find(" 400.25000    0.75000\r\n"), std::string::npos);
  xy_field_import_result back = read_xy_field_standard_text(text, 0);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.data->pairs.x, f.x);
  EXPECT_EQ(back.data->pairs.y, f.y);
  EXPECT_EQ(*back.data->comment, "pairs");
  EXPECT_TRUE(headless_->log().empty());  // one column: nothing asked

  EXPECT_FALSE(read_xy_field_standard_text("0\n0\n1 1\nc\n1 2\n", 0).ok());
  // One unreadable number refuses the whole text; the bad line is not skipped.
  EXPECT_FALSE(read_xy_field_standard_text("0\n0\n3 1\nc\n1 2\n3 x\n5 6\n", 0).ok());
}

TEST_F(Exchange, XyFieldTextAndHooks) {
  // Unusable lines are passed over here. The heading and "1 2" add no point, and only one of the
  // blank and semicolon lines counts. The repeated 400 is kept and the third number, 7, is
  // ignored.
  xy_field_import_result t = read_xy_field_text("x,y\n400,1.5\n400 1.5\n400;1.5\n1 2\n500, 2.5, 7\n", "f.txt");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.data->pairs.x, (std::vector<float>{400, 400, 500}));
  EXPECT_EQ(t.data->pairs.y, (std::vector<float>{1.5f, 1.5f, 2.5f}));
  EXPECT_FALSE(read_xy_field_text("400,1\n500,2\n", "f.txt").ok());
  // The 2 picks the second value column. The line with blanks after its commas adds no point here,
  // though read_xy_field_text takes such a line, so 8 is absent from the result.
  xy_field_import_result m = read_xy_field_multi_text("400,1,7\n500, 2, 8\n600,3,9\n700,4,10\n", 2);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.data->pairs.y, (std::vector<float>{7, 9, 10}));

  nv_generic_xy_field field("xy");
  field.set_data({1, 2}, {3, 4});
  EXPECT_FALSE(apply_xy_field_import(field, read_xy_field_text("bad\n", "f")));
  EXPECT_EQ(field.x_data, (std::vector<float>{1, 2}));
  ASSERT_TRUE(apply_xy_field_import(field, xy_field_import_data_via_variants({{3, 1, 2}}, {{30, 10, 20}}, "eV")));
  // The given order is kept, whereas the spectrum import sorts its pairs.
  EXPECT_EQ(field.x_data, (std::vector<float>{3, 1, 2}));
  EXPECT_EQ(field.spectral_unit, spec_unit_type::electronvolt);
  EXPECT_FALSE(apply_xy_field_import(field, xy_field_import_data_via_variants({{3, 1, 2}}, {{30, 10}}, "eV")));
  // The refused import leaves the three points in place, and the workbook checks below build on
  // them.
  EXPECT_EQ(field.no_points, 3);

  Treport_window book;
  book.set_selection(2, 2, 2, 2);
  // Export and import start from the same selection, B2, so the import finds what was just
  // written. The unsorted x values 3, 1, 2 must come back in that order.
  xy_field_export_workbook(book, xy_field_record_of(field));
  xy_field_import_result w = xy_field_import_workbook(book);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.data->pairs.x, field.x_data);
  EXPECT_EQ(w.data->pairs.y, field.y_data);
  Treport_window rows;
  rows.set_selection(1, 1, 1, 1);
  xy_field_export_workbook_row(rows, xy_field_record_of(field));
  EXPECT_EQ(xy_field_import_workbook_row(rows).data->pairs.y, field.y_data);
}
