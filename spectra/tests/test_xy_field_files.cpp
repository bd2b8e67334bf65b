// File and workbook operations of the x-y fields: the standard format in
// both forms (column asked or given), the two x-y text rules, the exports
// with their widths and the round trips, the workbook columns; a file that
// cannot be read leaves the field as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/tests/null_workbook.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "spectra/xy_field.h"
#include "spectra/xy_field_files.h"

namespace {

class XyFieldFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_test_folder("xy_field_files");
    person = &install_headless(&previous);
  }
  void TearDown() override {
    set_user_interaction_service(std::move(previous));
    std::filesystem::remove_all(dir);
  }
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool asked(const std::string& what) const {
    for (const auto& q : person->log())
      if (q.text.find(what) != std::string::npos || q.caption.find(what) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path dir;
  headless_interaction* person = nullptr;
  std::unique_ptr<user_interaction> previous;
};

class cell_book : public null_workbook {
 public:
  std::map<std::pair<int, int>, double> cells;  // 1-based
  int at_row = 0, at_col = 0;
  int row() const override { return at_row; }
  int col() const override { return at_col; }
  bool cell_is_empty(const std::string&, int r, int c) override { return !cells.count({r, c}); }
  double read_cell_number(const std::string&, int r, int c) override {
    auto it = cells.find({r, c});
    return it == cells.end() ? 0.0 : it->second;
  }
  void write_cell_number(const std::string&, int r, int c, double v) override { cells[{r, c}] = v; }
};

}  // namespace

TEST_F(XyFieldFiles, standard_files_in_both_forms_and_columns) {
  nv_generic_xy_field f("curve");
  // Equidistant: x on the grid 400, 450, 500.
  ASSERT_TRUE(xy_import_standard(f, file("eq.std", "400\r\n500\r\n3 1\r\nthree points\r\n1\r\n2\r\n3\r\n")));
  ASSERT_EQ(f.no_points, 3);
  EXPECT_FLOAT_EQ(f.xval(1), 450.0f);
  EXPECT_FLOAT_EQ(f.yval(2), 3.0f);
  EXPECT_EQ(f.comment, "three points");
  EXPECT_FALSE(asked("Standard file import"));
  // Pairs with three columns: the column is asked (default "1"), here 3;
  // a given column is taken without asking.
  const std::string pairs = file("pairs.std", "0\n0\n3 3\nc\n1 10 20 30\n2 11 21 31\n4 12 22 32\n");
  person->queue_answer("3");
  ASSERT_TRUE(xy_import_standard(f, pairs));
  EXPECT_TRUE(asked("Standard file import"));
  EXPECT_FLOAT_EQ(f.xval(2), 4.0f);
  EXPECT_FLOAT_EQ(f.yval(2), 32.0f);
  person->clear_log();
  ASSERT_TRUE(xy_import_standard(f, pairs, 2));
  EXPECT_FALSE(asked("Standard file import"));
  EXPECT_FLOAT_EQ(f.yval(0), 20.0f);
  // Fewer than 2 points and a missing file leave the field as it was.
  EXPECT_FALSE(xy_import_standard(f, file("bad.std", "0\n0\n1 1\nc\n1 2\n")));
  EXPECT_FALSE(xy_import_standard(f, (dir / "missing.std").string()));
  EXPECT_EQ(f.no_points, 3);
  EXPECT_FLOAT_EQ(f.yval(0), 20.0f);
}

TEST_F(XyFieldFiles, text_rules_of_both_fields) {
  // Non-visual: "400,1.5" and "400 1.5" are pairs, "400;1.5" is not, short lines are skipped.
  nv_generic_xy_field f("curve");
  ASSERT_TRUE(xy_import_xy(f, file("a.txt", "400,1.5\n500 2.5\n550;7\nab\n600\t3.5\n")));
  ASSERT_EQ(f.no_points, 3);
  EXPECT_FLOAT_EQ(f.xval(1), 500.0f);
  EXPECT_FLOAT_EQ(f.yval(2), 3.5f);
  // Multi-column: "400,1.5,7" gives 7 for column 2.
  ASSERT_TRUE(xy_import_multi_xy(f, file("m.txt", "400,1.5,7\n500,2.5,8\n600,3.5,9\n"), 2));
  EXPECT_FLOAT_EQ(f.yval(0), 7.0f);
  // Two lines are not enough; the field stays.
  EXPECT_FALSE(xy_import_xy(f, file("two.txt", "1,2\n3,4\n")));
  EXPECT_EQ(f.no_points, 3);
  // Form-based: comma, blank and tab give (1, 2), (3, 4), (5, 6).
  Tgeneric_xy_field g("form");
  ASSERT_TRUE(xy_import_xy(g, file("b.txt", "1,2\n3 4\n5\t6\n")));
  ASSERT_EQ(g.no_points, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(g.xval(i), 2.0f * i + 1.0f);
    EXPECT_FLOAT_EQ(g.yval(i), 2.0f * i + 2.0f);
  }
  EXPECT_FALSE(xy_import_xy(g, file("one.txt", "1,2\n")));
  EXPECT_TRUE(asked("Not enough data points"));
  EXPECT_EQ(g.no_points, 3);
}

TEST_F(XyFieldFiles, exports_write_their_widths_and_read_back) {
  nv_generic_xy_field f("curve");
  ASSERT_TRUE(f.set_data({1000.0f, 1250.5f, 1600.25f}, {0.5f, 0.625f, 0.75f}));
  f.comment = "haze";
  const std::string xy = (dir / "out.xy").string();
  f.x_size = 10;
  f.x_decimals = 5;
  f.y_size = 8;
  f.y_decimals = 3;
  ASSERT_TRUE(xy_export_xy(f, xy, false));
  const std::string text = read(xy);
  EXPECT_EQ(text.substr(0, 18), "1000.00000   0.500");  // x in 10 characters, y directly after
  const std::string std_file = (dir / "out.std").string();
  f.y_size = 12;
  f.y_decimals = 4;
  ASSERT_TRUE(xy_export_standard(f, std_file));  // no dialog installed: the stored widths
  EXPECT_EQ(read(std_file).substr(0, 11), "0\r\n0\r\n3 1\r\n");
  nv_generic_xy_field back("back");
  person->clear_log();
  ASSERT_TRUE(xy_import_standard(back, std_file));
  EXPECT_FALSE(asked("Standard file import"));
  ASSERT_EQ(back.no_points, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(back.xval(i), f.xval(i), 1e-4);
    EXPECT_NEAR(back.yval(i), f.yval(i), 1e-4);
  }
  EXPECT_EQ(back.comment, "haze");
  // The form-based default field (an arc) through its standard format.
  Tgeneric_xy_field g("form");
  const std::string g_file = (dir / "form.std").string();
  ASSERT_TRUE(xy_export_standard(g, g_file));
  EXPECT_EQ(read(g_file).substr(0, 10), "0.0\r\n0.0\r\n");
  Tgeneric_xy_field h("again");
  ASSERT_TRUE(xy_import_standard(h, g_file));
  ASSERT_EQ(h.no_points, g.no_points);
  for (int i = 0; i < g.no_points; i += 37) {
    EXPECT_NEAR(h.xval(i), g.xval(i), 1e-5);
    EXPECT_NEAR(h.yval(i), g.yval(i), 1e-5);
  }
}

TEST_F(XyFieldFiles, workbook_columns) {
  cell_book book;
  book.at_row = 1;  // second row, second column (0-based cursor)
  book.at_col = 1;
  book.cells[{2, 2}] = 700;
  book.cells[{2, 3}] = 0.7;
  book.cells[{3, 2}] = 500;
  book.cells[{3, 3}] = 0.5;
  // Two rows: the form-based field becomes (0, 0), (1, 0).
  Tgeneric_xy_field g("form");
  EXPECT_FALSE(xy_import_workbook(g, book));
  ASSERT_EQ(g.no_points, 2);
  EXPECT_FLOAT_EQ(g.xval(1), 1.0f);
  EXPECT_FLOAT_EQ(g.yval(1), 0.0f);
  // A descending column is stored ascending.
  book.cells[{4, 2}] = 400;
  book.cells[{4, 3}] = 0.4;
  ASSERT_TRUE(xy_import_workbook(g, book));
  ASSERT_EQ(g.no_points, 3);
  EXPECT_FLOAT_EQ(g.xval(0), 400.0f);
  EXPECT_FLOAT_EQ(g.yval(2), 0.7f);
  // The non-visual field keeps the order and writes back where the cursor is.
  nv_generic_xy_field f("curve");
  ASSERT_TRUE(xy_import_workbook(f, book));
  EXPECT_FLOAT_EQ(f.xval(0), 700.0f);
  book.at_col = 5;
  xy_export_workbook(f, book);
  EXPECT_DOUBLE_EQ((book.cells[{4, 6}]), 400.0);
  EXPECT_NEAR((book.cells[{4, 7}]), 0.4, 1e-7);
}
