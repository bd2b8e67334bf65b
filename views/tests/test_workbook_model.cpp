// Worksheets, cells, selection, formats and false colours of the workbook.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "views/report_window.h"

namespace {

// Lookups ignore case and run from index 0. After the two creations the list is Results, Data,
// results, so both "results" and "Results" lead to index 0 and the third sheet cannot be reached
// by name.
TEST(WorkbookSheets, SelectCreateRenameAndClear) {
  Treport_window w;
  ASSERT_EQ(w.no_sheets(), 1);
  w.rename_active_sheet("Results");
  w.create_sheet("Data");
  w.create_sheet("results");  // names need not be unique
  EXPECT_EQ(w.active_sheet_index(), 0) << "a new worksheet is not made active";

  EXPECT_TRUE(w.select_sheet("DATA"));
  EXPECT_EQ(w.active_sheet_name(), "Data");
  EXPECT_TRUE(w.select_sheet("results"));
  EXPECT_EQ(w.active_sheet_index(), 0) << "the first match wins";
  // A failed lookup must leave the active sheet alone as well as return false, which is why the
  // index is checked again afterwards.
  EXPECT_FALSE(w.select_sheet("nothing"));
  EXPECT_EQ(w.active_sheet_index(), 0);

  w.make_sure_sheet_exists("Fresh");
  EXPECT_EQ(w.no_sheets(), 4);
  EXPECT_EQ(w.active_sheet_name(), "Results") << "the previous worksheet stays active";

  w.rename_numbered_sheet(1, "Renamed");
  // Sheet indexes here are 0-based, so 1 is the former "Data". Index 9 lies past the four existing
  // sheets and has to be a no-op.
  w.rename_numbered_sheet(9, "ignored");
  EXPECT_EQ(w.sheet_name(1), "Renamed");

  // This cell tells the two ways of clearing apart: clear_workbook drops the extra sheets but
  // keeps the first one's cells, while wholeworkbook1Click empties those too.
  w.write_cell_text("Results", 1, 1, "kept");
  w.clear_workbook();
  EXPECT_EQ(w.no_sheets(), 1);
  EXPECT_EQ(w.read_cell_text("Results", 1, 1), "kept") << "the first worksheet keeps its cells";
  w.wholeworkbook1Click();
  EXPECT_EQ(w.no_sheets(), 1);
  EXPECT_TRUE(w.cell_is_empty("Results", 1, 1));
}

TEST(WorkbookSheets, DeleteCurrentWorksheetSelectsTheFirst) {
  Treport_window w;
  w.create_sheet("B");
  w.create_sheet("C");
  w.select_sheet("C");
  w.Deletecurrentworksheet1Click();
  EXPECT_EQ(w.no_sheets(), 2);
  EXPECT_EQ(w.active_sheet_index(), 0);
  // Two sheets are left at this point, so the first of these calls brings the count to one and the
  // second has to be refused.
  w.Deletecurrentworksheet1Click();
  w.Deletecurrentworksheet1Click();
  EXPECT_EQ(w.no_sheets(), 1) << "the last worksheet is never deleted";
}

TEST(WorkbookCells, WritesToAMissingWorksheetCreateItAndLeaveOthersAlone) {
  // Every writing road: text, number, number with format, number-or-text,
  // formula. None may touch the worksheet that happened to be active.
  struct {
    const char* what;
    // The sheet name is a parameter so that the same write can run twice, first as "Results" to
    // create the sheet and then as "RESULTS" to find it again.
    std::function<void(Treport_window&, const std::string&)> write;
    // Null means that the displayed text is not compared; the formula case uses it and is checked
    // only for landing in the right sheet.
    const char* expected;
  } cases[] = {
      {"text", [](Treport_window& w, const std::string& s) { w.write_cell_text(s, 3, 2, "x"); }, "x"},
      {"number", [](Treport_window& w, const std::string& s) { w.write_cell_number(s, 3, 2, 7.5); }, "7.5"},
      {"number and format",
       [](Treport_window& w, const std::string& s) { w.write_cell_number_and_format(s, 3, 2, 1.23456, 3); }, "1.235"},
      {"number if possible",
       [](Treport_window& w, const std::string& s) { w.write_cell_number_if_possible(s, 3, 2, "12"); }, "12"},
      {"formula", [](Treport_window& w, const std::string& s) { w.write_cell_formula(s, 3, 2, "=1+1"); }, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh window for each case, because the sheet count and the active sheet left by one
    // writer would decide the outcome of the next.
    Treport_window w;
    w.rename_active_sheet("Other");
    // Same row and column as the write under test, so a write that went to the previously active
    // sheet would overwrite this text and be noticed.
    w.write_cell_text("Other", 3, 2, "keep me");
    c.write(w, "Results");
    ASSERT_EQ(w.no_sheets(), 2) << c.what;
    EXPECT_EQ(w.sheet_name(1), "Results") << c.what;
    EXPECT_EQ(w.active_sheet_name(), "Results") << c.what << ": a write selects its worksheet";
    EXPECT_FALSE(w.express_book().sheets[1].empty()) << c.what;
    EXPECT_EQ(w.read_cell_text("Other", 3, 2), "keep me") << c.what;
    if (c.expected) {
      EXPECT_EQ(w.read_cell_text_with_format("Results", 3, 2), c.expected) << c.what;
    }
    c.write(w, "RESULTS");
    EXPECT_EQ(w.no_sheets(), 2) << c.what << ": names compare without regard to case";
  }

  Treport_window w;
  w.rename_active_sheet("Other");
  w.write_cell_text("", 1, 1, "here");
  EXPECT_EQ(w.no_sheets(), 1) << "an empty name means the active worksheet";
  EXPECT_EQ(w.read_cell_text("Other", 1, 1), "here");
  EXPECT_EQ(w.read_cell_text("Results", 3, 2), "") << "a text read of a missing worksheet is empty";
  EXPECT_EQ(w.no_sheets(), 1) << "reads create nothing";
}

TEST(WorkbookCells, NumbersNanInfinityAndConversions) {
  Treport_window w;
  const std::string s = w.active_sheet_name();
  // With a text already in the cell, a skipped NaN can be told from one that empties the cell.
  // Infinity, below, is stored.
  w.write_cell_text(s, 1, 1, "old");
  w.write_cell_number(s, 1, 1, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(w.read_cell_text(s, 1, 1), "old") << "NaN is not written";
  w.write_cell_number(s, 2, 1, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isinf(w.read_cell_number(s, 2, 1)));

  struct {
    const char* text;
    double expected;
  } cases[] = {{"", 0.0}, {"1,5", 0.0}, {"1.5", 1.5}, {" 2.25 ", 2.25}, {"abc", 0.0}, {"-3e2", -300.0}, {"1.5x", 0.0}};
  // The whole text has to be a number with a decimal point: blanks around it are accepted, but
  // "1.5x" gives 0 and not 1.5. Unreadable and empty texts both read as 0, so a 0 alone does not
  // show which it was.
  for (const auto& c : cases) {
    w.write_cell_text(s, 5, 1, c.text);
    EXPECT_DOUBLE_EQ(w.read_cell_number(s, 5, 1), c.expected) << "\"" << c.text << "\"";
  }
  w.write_cell_number(s, 6, 1, 0.1);
  // 0.1 has no exact binary form, so the float widened to double is about 0.1000000015 and an
  // exact comparison with 0.1 would fail. The text read below still gives 0.1.
  EXPECT_EQ(w.read_cell_number(s, 6, 1), static_cast<double>(0.1f)) << "numbers read at single precision";
  EXPECT_EQ(w.read_cell_text(s, 6, 1), "0.1");
}

TEST(WorkbookCells, ConversionProblemsGoToTheBoardOnlyWhenAsked) {
  Treport_window w;
  const std::string s = w.active_sheet_name();
  w.write_cell_text(s, 1, 1, "1,5");
  // The board outlives this window and may hold lines from earlier tests, so the count is compared
  // with its value just before the read.
  std::size_t before = message_board().line_count();
  w.read_cell_number(s, 1, 1);
  EXPECT_EQ(message_board().line_count(), before);
  w.debug_info_in_message_board = true;
  w.read_cell_number(s, 1, 1);
  EXPECT_EQ(message_board().last_line(), "Problem converting text to number: 1,5");
}

TEST(WorkbookCells, EmptyAndNumberTests) {
  Treport_window w;
  const std::string s = w.active_sheet_name();
  w.write_cell_text(s, 1, 1, "   ");
  EXPECT_TRUE(w.cell_is_empty(s, 1, 1));
  EXPECT_FALSE(w.cell_contains_number(s, 1, 1));
  w.write_cell_text(s, 1, 2, "\r");
  EXPECT_TRUE(w.cell_is_empty(s, 1, 2));
  w.write_cell_text(s, 1, 3, " 12.5 ");
  EXPECT_TRUE(w.cell_contains_number(s, 1, 3));
  EXPECT_TRUE(w.cell_is_empty("no such sheet", 1, 3)) << "a missing worksheet reads as empty text";
}

TEST(WorkbookCells, WritesOutsideTheSheetTouchNothing) {
  Treport_window w;
  const std::string s = w.active_sheet_name();
  // Rows and columns are 1-based in these calls, so 0 and -3 lie before the sheet and the maximum
  // plus one lies just past it. One stray cell from any of the four writes would make empty()
  // false.
  w.write_cell_text(s, 0, 1, "a");
  w.write_cell_text(s, 1, -3, "a");
  w.write_cell_number(s, max_sheet_rows + 1, 1, 1.0);
  w.write_cell_formula(s, 1, max_sheet_cols + 1, "=1");
  EXPECT_TRUE(w.express_book().sheets[0].empty());
  EXPECT_EQ(w.read_cell_text(s, 0, 0), "");
}

TEST(WorkbookCells, NumberFormatsAndSelection) {
  Treport_window w;
  const std::string s = w.active_sheet_name();
  w.write_cell_number_and_format(s, 3, 2, 1.23456, 3);
  EXPECT_EQ(w.read_cell_text_with_format(s, 3, 2), "1.235");
  EXPECT_EQ(w.read_cell_text(s, 3, 2), "1.23456");
  EXPECT_EQ(w.row(), 2);
  EXPECT_EQ(w.col(), 1) << "the selection moves to the cell";
  // Zero decimals still leave the point in the format, "0.", so 2.6 is shown as "3." with its
  // point.
  w.write_cell_number_and_format(s, 4, 2, 2.6, 0);
  EXPECT_EQ(w.express_book().sheets[0].cell(3, 1)->number_format, "0.");
  EXPECT_EQ(w.read_cell_text_with_format(s, 4, 2), "3.");
  w.write_cell_number_and_format(s, 5, 2, std::nan(""), 2);
  EXPECT_EQ(w.express_book().sheets[0].cell(4, 1), nullptr) << "NaN writes nothing and sets no format";
  // The skipped NaN write does not move the selection either: row 3 is still the 0-based row of
  // the write to row 4.
  EXPECT_EQ(w.row(), 3);

  w.write_cell_number_if_possible(s, 6, 1, "4.5");
  w.write_cell_number_if_possible(s, 7, 1, "4,5");
  EXPECT_EQ(w.express_book().sheets[0].cell(5, 0)->kind, cell_kind::number);
  EXPECT_EQ(w.express_book().sheets[0].cell(6, 0)->kind, cell_kind::text);

  // The leading = makes the entry a formula and is not stored with it.
  w.fill_cell_in_active_sheet(8, 1, "=A6*2");
  EXPECT_EQ(w.express_book().sheets[0].cell(7, 0)->kind, cell_kind::formula);
  EXPECT_EQ(w.express_book().sheets[0].cell(7, 0)->formula, "A6*2");
}

TEST(WorkbookCells, SelectionModesAndGridSize) {
  Treport_window w;
  const std::string s = w.active_sheet_name();
  w.grid_update();
  EXPECT_EQ(w.grid_col_count(), 257);
  EXPECT_EQ(w.grid_row_count(), 1001);

  w.write_cell_text(s, 10, 4, "x");
  // The arguments are left, top, right, bottom, 1-based, while the selection reads back 0-based. A
  // pair of zeros stands for the whole extent in that direction, here up to the cell at row 10,
  // column 4, hence 9 and 3.
  w.set_selection(0, 0, 0, 0);
  EXPECT_EQ(w.selection_rect_left(), 0);
  EXPECT_EQ(w.selection_rect_right(), 3);
  EXPECT_EQ(w.selection_rect_bottom(), 9);
  w.set_selection(0, 2, 0, 5);
  EXPECT_EQ(w.selection_rect_top(), 1);
  EXPECT_EQ(w.selection_rect_bottom(), 4);
  EXPECT_EQ(w.selection_rect_right(), 3);
  w.set_selection(3, 0, 4, 0);
  EXPECT_EQ(w.selection_rect_left(), 2);
  EXPECT_EQ(w.selection_rect_bottom(), 9);
  w.set_selection(5, 6, 2, 3);  // reversed rectangles pass unchanged
  EXPECT_EQ(w.selection_rect_left(), 4);
  EXPECT_EQ(w.selection_rect_right(), 1);

  w.update_dimensions(30, 20);
  EXPECT_EQ(w.last_row(), 29);
  EXPECT_EQ(w.last_col(), 19);
  w.grid_update();
  EXPECT_EQ(w.grid_col_count(), 19 + 257);
  // The extent set by hand is dropped and found again from the cells, whose last used row is 10.
  w.reset_dimensions();
  EXPECT_EQ(w.last_row(), 9);
}

TEST(WorkbookCells, GridTexts) {
  Treport_window w;
  EXPECT_EQ(w.column_name(26), "Z");
  EXPECT_EQ(w.column_name(27), "AA");
  // Letters count from 1 to 26 with no zero: 52 = 1*26 + 26 gives AZ, 53 = 2*26 + 1 gives BA, and
  // 702 = 26*26 + 26 is the last name with two letters.
  EXPECT_EQ(w.column_name(52), "AZ");
  EXPECT_EQ(w.column_name(53), "BA");
  EXPECT_EQ(w.column_name(702), "ZZ");
  EXPECT_EQ(w.column_name(703), "AAA");
  EXPECT_EQ(w.row_name(12), "12");
  EXPECT_EQ(w.cell_color(0, 3).r, 192);
  EXPECT_EQ(w.cell_color(2, 3).g, 255);
}

TEST(WorkbookFalseColours, PaletteIndexLimits) {
  const scoped_error_popups quiet(false);
  Treport_window w;
  EXPECT_EQ(w.false_color_palette_index_min, 10);
  EXPECT_EQ(w.false_color_palette_index_max, 50);
  EXPECT_TRUE(w.set_false_colors_in_palette({}, {}, {}, 10, 55));
  EXPECT_EQ(w.false_color_palette_index_max, 55);
  EXPECT_FALSE(w.set_false_colors_in_palette({}, {}, {}, 9, 20));
  EXPECT_EQ(message_board().last_line(), "Must be at least 10!");
  EXPECT_FALSE(w.set_false_colors_in_palette({}, {}, {}, 10, 56));
  EXPECT_EQ(message_board().last_line(), "Must be smaller than 55!");
  EXPECT_FALSE(w.set_false_colors_in_palette({}, {}, {}, 30, 20));
  // A refused range must not be stored even in part; a minimum assigned before the check would now
  // be 30.
  EXPECT_EQ(w.false_color_palette_index_min, 10);
}

TEST(WorkbookService, ProgramWorkbookSlotAndPrivateWorkbooks) {
  EXPECT_EQ(report_window(), nullptr);
  {
    Treport_window w;
    set_report_window(&w);
    // No sheet is called "x", so this write creates and selects it; the active sheet name in the
    // next line is therefore "x".
    report_window()->write_cell_text("x", 1, 1, "via service");
    EXPECT_EQ(w.read_cell_text(w.active_sheet_name(), 1, 1), "via service");
  }
  // The slot holds a plain pointer to a window it does not own, so it would dangle here if the
  // window's destruction did not clear it.
  EXPECT_EQ(report_window(), nullptr) << "a destroyed workbook leaves the slot";
  EXPECT_EQ(create_private_workbook(), nullptr);
  set_private_workbook_factory([] { return std::make_unique<Treport_window>(); });
  auto priv = create_private_workbook();
  ASSERT_NE(priv, nullptr);
  EXPECT_EQ(priv->no_sheets(), 1);
  // The factory is shared by the whole program; resetting it lets a later test start without one,
  // as this test did.
  set_private_workbook_factory(nullptr);
}

}  // namespace
