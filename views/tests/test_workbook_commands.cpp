// Workbook command lines, formula functions and range texts.

#include <gtest/gtest.h>

#include <cmath>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "views/report_window.h"

namespace {

// An engine stand-in with three fit parameters, five final numbers and two
// optical functions.
class fake_engine : public report_window_owner {
 public:
  // Handed out by value on each call, so a test can change count between two commands and the next
  // command sees the new state.
  measurement_series series{"Product", "Sample", 2, 1};
  // One text can be evaluated, "t(550)"; for others the result is false and the value 0.
  bool function_evaluation(const std::string& text, float& value) override {
    value = text == "t(550)" ? 0.25f : 0.0f;
    return text == "t(550)";
  }
  int no_fit_parameters() override { return 3; }
  // Indices count from 1, so the parameters are 1.5, 3 and 4.5, shown with two decimals as "1.50",
  // "3.00" and "4.50".
  double fitparameter(int i) override { return i * 1.5; }
  std::string fitparameter_name(int i) override { return "fp" + std::to_string(i); }
  int fitparameter_decimals(int) override { return 2; }
  int no_optical_functions() override { return 2; }
  double optical_function(int i) override { return i * 10.0; }
  std::string optical_function_name(int i) override { return "of" + std::to_string(i); }
  int optical_function_decimals(int) override { return 1; }
  int no_final_numbers() override { return 5; }
  // The five values are 100 to 500 without decimals, so each cell text tells which index was
  // written.
  double final_number_value(int i) override { return i * 100.0; }
  std::string final_number_name(int i) override { return "fn" + std::to_string(i); }
  int final_number_decimals(int) override { return 0; }
  measurement_series measurement_series_state() override { return series; }
};

class WorkbookCommands : public ::testing::Test {
 protected:
  // The workbook keeps a pointer to the engine. The member engine is declared before w, so it is
  // built earlier and destroyed later.
  WorkbookCommands() : w(&engine) {
    w.rename_active_sheet("Results");
    // A fixed date makes the header cell of the measurement series comparable.
    w.date_provider = [] { return std::string("2024-05-06"); };
  }
  std::string text(int row, int col) { return w.read_cell_text("Results", row, col); }
  fake_engine engine;
  Treport_window w;
};

TEST_F(WorkbookCommands, ScriptFillsFormatsAndSavesAWorkbook) {
  // The order matters: the sheets get their names "data" and "summary" first, since the later
  // lines address cells by these names.
  const char* script[] = {
      "workbook command, clear",
      "workbook command, append sheet, data",
      "workbook command, rename sheet, 0, summary",
      "workbook command, write cell text, hello, summary, 2+1, 2",
      "workbook command, write cell number, 1.5*2, data, 1, 1",
      "workbook command, write cell number, 4, data, 2, 1",
      "workbook command, save fit parameter values, summary, 5, 1",
      "workbook command, set column width, 1, 0, 5120",
  };
  for (const char* line : script) w.execute_command(line);
  ASSERT_EQ(w.no_sheets(), 2);
  EXPECT_EQ(w.sheet_name(0), "summary");
  // Rows and numbers may be arithmetic: "2+1" is row 3, and "1.5*2" is stored as 3.
  EXPECT_EQ(w.read_cell_text("summary", 3, 2), "hello");
  EXPECT_DOUBLE_EQ(w.read_cell_number("data", 1, 1), 3.0);
  // The values start in row 5, so row 6 holds parameter 2: 2 * 1.5 with two decimals.
  EXPECT_EQ(w.read_cell_text_with_format("summary", 6, 1), "3.00");
  // The command takes the sheet and column from 0 and the width in 1/256 of a character: 5120 /
  // 256 = 20.
  EXPECT_DOUBLE_EQ(w.express_book().sheets[1].column_widths().at(0), 20.0);

  std::string file = ::testing::TempDir() + "/script_workbook.xlsx";
  ASSERT_TRUE(w.savetofile(file, "2007")) << w.last_error();
  Treport_window back;
  ASSERT_TRUE(back.loadfromfile(file, "2007")) << back.last_error();
  EXPECT_EQ(back.read_cell_text("summary", 3, 2), "hello");
  EXPECT_EQ(back.read_cell_text_with_format("summary", 7, 1), "4.50");
  EXPECT_DOUBLE_EQ(back.read_cell_number("data", 2, 1), 4.0);
}

TEST_F(WorkbookCommands, CommandNamesCompareWithCase) {
  w.write_cell_text("Results", 1, 1, "keep");
  w.create_sheet("Second");
  // The capital letter makes this an unknown command, which is ignored; the sheets and the cell
  // must survive it.
  w.execute_command("workbook command, Clear");
  EXPECT_EQ(w.no_sheets(), 2);
  EXPECT_EQ(text(1, 1), "keep");
  w.execute_command("workbook command, clear");
  EXPECT_EQ(w.no_sheets(), 1);
  EXPECT_TRUE(w.cell_is_empty("Results", 1, 1));
  w.execute_command("workbook command, no such command, 1, 2");
  w.execute_command("workbook command");
  EXPECT_EQ(w.no_sheets(), 1);
}

TEST_F(WorkbookCommands, RenameSheetIndexAndOpticalFunction) {
  // Index 3 lies beyond the one sheet and "one" is no integer; neither may rename anything.
  w.execute_command("workbook command, rename sheet, 3, x");
  w.execute_command("workbook command, rename sheet, one, x");
  EXPECT_EQ(w.sheet_name(0), "Results");
  w.execute_command("workbook command, write optical function to cell, t(550), Results, 1, 1");
  EXPECT_DOUBLE_EQ(w.read_cell_number("Results", 1, 1), 0.25);
  // The row text 0-4 evaluates to -4. The single cell counted below is the 0.25 written before.
  w.execute_command("workbook command, write cell text, x, Results, 0-4, 1");
  EXPECT_EQ(w.express_book().sheets[0].cells().size(), 1u) << "a row above the sheet writes nothing";
}

TEST_F(WorkbookCommands, FinalNumberIndexRange) {
  // The last two arguments are the first and last index, both included, and 0 as last means up to
  // the end: 3 to 5 go to rows 2 to 4.
  w.execute_command("workbook command, save final number names, Results, 2, 1, 3, 0");
  EXPECT_EQ(text(2, 1), "fn3");
  EXPECT_EQ(text(4, 1), "fn5");
  EXPECT_EQ(text(5, 1), "");
  // A first index of 0 starts at 1, so 0, 0 writes all five names.
  w.execute_command("workbook command, save final number names, Results, 2, 2, 0, 0");
  EXPECT_EQ(text(2, 2), "fn1");
  EXPECT_EQ(text(6, 2), "fn5");
  w.execute_command("workbook command, save final number values, Results, 2, 3, 2, 3");
  EXPECT_EQ(text(2, 3), "200");
  EXPECT_EQ(text(3, 3), "300");
  EXPECT_EQ(text(4, 3), "");
  w.execute_command("workbook command, save optical function names, Results, 10, 1");
  EXPECT_EQ(text(11, 1), "of2");
  w.execute_command("workbook command, save fit parameter names, Results, x, 1");
  EXPECT_EQ(text(1, 1), "") << "a row that is no integer writes nothing";
}

TEST_F(WorkbookCommands, OwnerlessWorkbookIgnoresEngineCommands) {
  // Built without an owner, so there is nothing to ask for parameters or functions and the
  // commands leave the cells empty. An empty cell reads as the number 0.
  Treport_window plain;
  plain.execute_command("workbook command, save fit parameter names, Sheet1, 1, 1");
  plain.execute_command("workbook command, write optical function to cell, t(550), Sheet1, 1, 2");
  EXPECT_TRUE(plain.cell_is_empty("Sheet1", 1, 1));
  EXPECT_DOUBLE_EQ(plain.read_cell_number("Sheet1", 1, 2), 0.0);
}

TEST_F(WorkbookCommands, MeasurementSeriesColumnsAndAverage) {
  engine.series.count = 2;
  // The column is the given one plus the count: 1 + 2 = 3. The four rows above the start row take
  // date, product, sample and measurement number.
  w.execute_command("workbook command, measurement series save fit parameter values, Results, 5, 1");
  EXPECT_EQ(text(1, 3), "2024-05-06");
  EXPECT_EQ(text(2, 3), "Product");
  EXPECT_EQ(text(3, 3), "Sample");
  EXPECT_EQ(text(4, 3), "2");
  EXPECT_EQ(text(5, 3), "1.5");
  EXPECT_EQ(text(7, 3), "4.5");
  // Measurement 1 into column 2 by hand, then the average into column 4.
  for (int r = 5; r <= 7; ++r) w.write_cell_number("Results", r, 2, 1.0);
  // The average goes into the column after the last measurement, 1 + 2 + 1 = 4. Row 5 gives (1 +
  // 1.5) / 2 = 1.25, row 7 gives (1 + 4.5) / 2 = 2.75.
  w.execute_command("workbook command, measurement series average fit parameter values, Results, 5, 1");
  EXPECT_EQ(text(4, 4), "Average");
  EXPECT_DOUBLE_EQ(w.read_cell_number("Results", 5, 4), 1.25);
  EXPECT_EQ(w.read_cell_text_with_format("Results", 7, 4), "2.75");

  engine.series.count = 1;  // series not complete: no average
  w.execute_command("workbook command, measurement series average optical function values, Results, 20, 1");
  // Row 19 is the header row just above start row 20, where "Average" would stand if the average
  // had been written.
  EXPECT_TRUE(w.cell_is_empty("Results", 19, 4));
}

TEST_F(WorkbookCommands, FunctionTable) {
  // Block A1:B2 = 1 2 / 3 4; C1 holds a text, C2 is empty.
  w.write_cell_number("Results", 1, 1, 1);
  w.write_cell_number("Results", 1, 2, 2);
  w.write_cell_number("Results", 2, 1, 3);
  w.write_cell_number("Results", 2, 2, 4);
  w.write_cell_text("Results", 1, 3, "n/a");
  // Arguments are worksheet, start row, start column, end row, end column. The spread divides by n
  // - 1: the squared deviations of 1 to 4 sum to 5, and the root of 5 / 3 is 1.29099. An empty
  // block leaves minimum and maximum at their start values 1e30 and -1e30, so the range is -2e30.
  // An unknown function gives 42.
  struct {
    const char* text;
    float expected;
  } cases[] = {
      {"average,Results,1,1,2,2", 2.5f},
      {"AVERAGE,results,1,1,2,2", 2.5f},
      {"stddev,Results,1,1,2,2", 1.2909944f},
      {"range,Results,1,1,2,2", 3.0f},
      {"minimum,Results,1,1,2,2", 1.0f},
      {"maximum,Results,1,1,2,2", 4.0f},
      {"average,Results,1,1,2,3", 10.0f / 6.0f},  // text and empty cell count as 0
      {"minimum,Results,1,2,2,3", 0.0f},
      {"maximum,Results,1,3,2,3", 0.0f},
      {"stddev,Results,1,1,1,1", 0.0f},  // one cell: no spread
      {"average,Results,5,1,2,2", 0.0f},  // end row before start row
      {"stddev,Results,1,2,1,1", 0.0f},
      {"minimum,Results,5,1,2,2", 1e30f},
      {"maximum,Results,5,1,2,2", -1e30f},
      {"range,Results,5,1,2,2", -2e30f},
      {"median,Results,1,1,2,2", 42.0f},
      {"", 42.0f},
      {"average,Nothing,2,1,2,2", 3.5f},  // a missing worksheet reads the active one
      {"average,Results,x,1,2,2", 10.0f / 6.0f},  // invalid numbers read as 0: rows 0 to 2
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(w.evaluate_function(c.text), c.expected) << c.text;
}

TEST(WorkbookRanges, DecomposeAndCompose) {
  {
    const scoped_error_popups popups(false);
    // The error code tells where reading stopped: 1 no first column, 2 no first row, 3 no colon, 4
    // no second column, 5 no second row. Parts read before the error are kept, the others are 0.
    // Columns count in base 26 from A = 1: AD = 26 + 4 = 30, AAA = 676 + 26 + 1 = 703.
    struct {
      const char* text;
      int error, r1, c1, r2, c2;
    } cases[] = {
        {"B3:AD17", 0, 3, 2, 17, 30},  {"b3:ad17", 0, 3, 2, 17, 30}, {"3B:C4", 1, 0, 0, 0, 0},
        {"B3", 3, 3, 2, 0, 0},         {"B:C4", 2, 0, 2, 0, 0},      {"B3:4", 4, 3, 2, 0, 0},
        {"B3:C", 5, 3, 2, 0, 3},       {"AAA1:A1x", 0, 1, 703, 1, 1}, {"", 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
      // Starting at -1 shows that all four outputs are set, on failure as well.
      int r1 = -1, c1 = -1, r2 = -1, c2 = -1;
      EXPECT_EQ(decompose_range_quiet(c.text, r1, c1, r2, c2), c.error) << c.text;
      EXPECT_EQ(r1, c.r1) << c.text;
      EXPECT_EQ(c1, c.c1) << c.text;
      EXPECT_EQ(r2, c.r2) << c.text;
      EXPECT_EQ(c2, c.c2) << c.text;
    }
    int r1, c1, r2, c2;
    // Unlike the quiet form, this one returns success as a bool and reports the code on the
    // message board.
    EXPECT_FALSE(decompose_range("B3", r1, c1, r2, c2));
    EXPECT_EQ(message_board().last_line(), "Error in range conversion: 3");
  }

  // Rows come before columns in the arguments. Columns 52 and 26 are the edge cases of the
  // letters, where the last letter is Z and must not carry: 52 = 26 + 26 is AZ.
  EXPECT_EQ(compose_range(17, 52, 20, 703), "AZ17:AAA20");
  EXPECT_EQ(compose_range(1, 1, 2, 26), "A1:Z2");
}

TEST(WorkbookBlocks, ClearCellsAndItems) {
  Treport_window w;
  const std::string s = w.active_sheet_name();
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 4; ++c) w.write_cell_number(s, r, c, r * 10 + c);
  // Both corners belong to the block. Each cell holds row * 10 + column, so the surviving
  // neighbours 24 and 42 prove their own position.
  w.clear_cells(2, 2, 3, 3);
  EXPECT_TRUE(w.cell_is_empty(s, 2, 2));
  EXPECT_TRUE(w.cell_is_empty(s, 3, 3));
  EXPECT_EQ(w.read_cell_text(s, 2, 4), "24");
  EXPECT_EQ(w.read_cell_text(s, 4, 2), "42");
  w.clear_cells(-5, -5, 0, 0);  // nothing inside the sheet

  // Items count from 1 and lose the blanks around them. An empty item still takes a number, and an
  // index past the end gives an empty text too.
  EXPECT_EQ(item_from_string_comma(" a , b ,, c", 2), "b");
  EXPECT_EQ(item_from_string_comma(" a , b ,, c", 3), "");
  EXPECT_EQ(item_from_string_comma("a,b", 3), "");
  EXPECT_EQ(integer_from_string_minus_one_as_default("12"), 12);
  EXPECT_EQ(integer_from_string_minus_one_as_default("1.5"), -1);
  EXPECT_EQ(integer_from_string_null_as_default("x"), 0);
  // The power binds before the product and the quotient: 3 ^ 2 = 9, 3 * 9 / 9 = 3, plus 2 is 5.
  EXPECT_DOUBLE_EQ(evaluate_arithmetic("2+3*(4-1)^2/9"), 5.0);
  // An incomplete expression yields NaN, so callers can tell it from a real 0.
  EXPECT_TRUE(std::isnan(evaluate_arithmetic("2+")));
}

}  // namespace
