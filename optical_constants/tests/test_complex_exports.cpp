// The exports of complex fields, read back by the material imports: the
// standard format, the x,n,k table, DDSCAT, NanoCalc (951 lines), SPC parts
// and the workbook columns; the byte layouts of worked examples.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <algorithm>
#include <map>
#include <sstream>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/tests/null_workbook.h"
#include "core/tests/scoped_error_popups.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "optical_constants/material_workbook.h"
#include "optical_constants/nk_file_imports.h"
#include "optical_constants/imported_dielectric_function.h"
#include "spectra/complex_field_exports.h"
#include "spectra/spectrum_formats.h"

namespace fs = std::filesystem;

namespace {

// Splits at CR LF pairs only, so a lone line feed would stay inside its line. A text that ends
// with CR LF gives no empty last entry: "a\r\nb\r\n" gives two lines, and so does "a\r\nb". The
// line counts in the tests rely on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// A material on 400..800 nm: n = 1.5 + 0.1 (800 - lambda)/400, k = 0.01 lambda/800.
nv_dielectric_function& fill(nv_dielectric_function& m, int points = 41) {
  std::vector<float> e1, e2;
  for (int i = 0; i < points; ++i) {
    // Both ends are on the grid, so points must be at least 2, otherwise the divisor is 0. The 41
    // points of the default give steps of 10 nm.
    const double lambda = 400.0 + 400.0 * i / (points - 1);
    const std::complex<double> nk(1.5 + 0.1 * (800 - lambda) / 400, 0.01 * lambda / 800);
    // The material stores eps = (n + i k)^2, not n and k. At 400 nm, n = 1.6 and k = 0.005 give
    // eps = 2.559975 + 0.016 i.
    const std::complex<double> eps = nk * nk;
    e1.push_back(static_cast<float>(eps.real()));
    e2.push_back(static_cast<float>(eps.imag()));
  }
  m.set_data(400.0f, 800.0f, e1, e2);
  m.spectral_unit = spec_unit_type::nanometer;
  return m;
}

// A folder for the files of one test, deleted with its contents by the destructor. The process id
// in the name keeps test programs running at the same time apart; two objects alive in one process
// would share the folder, and the first one destroyed would empty it for both.
struct temp_folder {
  fs::path path;
  temp_folder() {
    path = fs::temp_directory_path() / ("complex_exports_" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~temp_folder() { fs::remove_all(path); }
  std::string file(const char* name) const { return (path / name).string(); }
};

class ComplexExports : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    // The dialog handler and the message board outlive a single test. Both are reset here, so that
    // no handler of an earlier test answers a dialog and a search of the board finds only lines of
    // the running test.
    set_export_dialog_handler({});
    message_board().clear();
  }
  void TearDown() override {
    set_export_dialog_handler({});
  }
  temp_folder dir;
};

// Records the value and the number of decimals written to each cell; the sheet name is ignored.
// Looking up an unwritten cell with [] yields {0, 0}, so a missing write shows up as a failed
// comparison with a nonzero value.
class cell_book : public null_workbook {
 public:
  std::map<std::pair<int, int>, std::pair<double, int>> cells;
  // The cursor on A1 (0-based row and column 0).
  int row() const override { return 0; }
  int col() const override { return 0; }
  std::string active_sheet_name() const override { return "Sheet1"; }
  void write_cell_number_and_format(const std::string&, int r, int c, double v, int d) override { cells[{r, c}] = {v, d}; }
};

}  // namespace

TEST_F(ComplexExports, StandardLayoutOfThePartAndItsReadBack) {
  nv_dielectric_function m("m");
  m.set_data(1.0f, 3.0f, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
  m.comment = "three points";
  m.real_size = m.imag_size = 10;
  m.real_decimals = m.imag_decimals = 5;
  // Four header lines and one line for each of the three points make the seven lines expected
  // below.
  const auto lines = lines_of(complex_standard_text(m));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "0.0");
  EXPECT_EQ(lines[1], "0.0");
  EXPECT_EQ(lines[2], "3 2");
  EXPECT_EQ(lines[3], "three points");
  // Size 10 with 5 decimals pads "1.00000" with three blanks; the fourth blank is the separator,
  // and one more blank ends the line.
  EXPECT_EQ(lines[4], " 1.00000000000000E+0000    1.00000    0.00000 ");
  EXPECT_EQ(lines[6], " 3.00000000000000E+0000    1.00000    0.00000 ");

  nv_dielectric_function a("a");
  fill(a);
  // Seven decimals limit the rounding in the file to 5e-8, well inside the 1e-6 allowed after
  // reading back. With five decimals it could reach 5e-6 and the comparison could fail.
  a.real_decimals = a.imag_decimals = 7;
  ASSERT_TRUE(export_standard(a, dir.file("a.std")));
  nv_dielectric_function b("b");
  ASSERT_TRUE(import_standard(b, dir.file("a.std")));
  ASSERT_EQ(b.no_points, a.no_points);
  EXPECT_NEAR(b.min, 400.0f, 1e-3f);
  EXPECT_NEAR(b.max, 800.0f, 1e-3f);
  for (int i = 0; i < a.no_points; ++i) {
    EXPECT_NEAR(b.real_val(i), a.real_val(i), 1e-6f);
    EXPECT_NEAR(b.imag_val(i), a.imag_val(i), 1e-6f);
  }
}

TEST_F(ComplexExports, TablesRoundTripAndTheNegativeRealPart) {
  nv_dielectric_function a("Float glass");
  fill(a);
  a.x_decimals = 3;
  a.real_decimals = a.imag_decimals = 7;
  // x, n, k read back as n, k.
  ASSERT_TRUE(export_table_x_n_k(a, dir.file("a.txt")));
  nv_dielectric_function b("b");
  ASSERT_TRUE(import_nk_table(b, dir.file("a.txt")));
  ASSERT_EQ(b.no_points, a.no_points);
  for (int i = 0; i < a.no_points; ++i) {
    // The file holds n and k, so eps is squared again on import and a rounding error dn in n grows
    // to about 2 n dn, roughly three times dn here.
    EXPECT_NEAR(b.real_val(i), a.real_val(i), 2e-6f) << i;
    EXPECT_NEAR(b.imag_val(i), a.imag_val(i), 2e-6f) << i;
  }
  // DDSCAT: name, "1 0 0 2 3", the unit line, then the table.
  ASSERT_TRUE(export_ddscat_no_dialog(a, dir.file("a.tab"), 4, 8, 8));
  const auto ddscat = lines_of(*read_file_text(dir.file("a.tab")));
  EXPECT_EQ(ddscat[0], "Float glass");
  EXPECT_EQ(ddscat[1], "1 0 0 2 3");
  EXPECT_EQ(ddscat[2], "nm eps_real  eps_imag");
  EXPECT_EQ(ddscat.size(), 3u + 41u);
  nv_dielectric_function c("c");
  // The 3 equals the number of header lines checked above; the table follows them.
  ASSERT_TRUE(import_table(c, dir.file("a.tab"), 3));
  ASSERT_EQ(c.no_points, a.no_points);
  for (int i = 0; i < a.no_points; ++i) EXPECT_NEAR(c.real_val(i), a.real_val(i), 1e-6f) << i;
  // eps = -1 gives n = 0, k = 1; x decimals -1 write the scientific form.
  nv_dielectric_function d("d");
  d.set_data(500.0f, 600.0f, {-1.0f, -1.0f}, {0.0f, 0.0f});
  d.x_decimals = -1;
  d.real_decimals = d.imag_decimals = 4;
  const auto nk = lines_of(complex_table_x_n_k_text(d));
  std::istringstream in(nk[0]);
  std::string x;
  // Started at -1 because the expected n is 0: a missing column leaves the variable untouched, and
  // a start value of 0 would then pass the check.
  float n = -1, k = -1;
  in >> x >> n >> k;
  EXPECT_EQ(x, "5.00000000000000E+0002");
  EXPECT_NEAR(n, 0.0f, 1e-4f);
  EXPECT_NEAR(k, 1.0f, 1e-4f);
}

TEST_F(ComplexExports, NanoCalcHas951TableLinesAndReadsBack) {
  nv_dielectric_function a("Float glass pane");
  fill(a);
  ASSERT_TRUE(export_nanocalc(a, dir.file("a.dat")));
  const auto lines = lines_of(*read_file_text(dir.file("a.dat")));
  // Four header lines, then one line per nanometre from 150 to 1100, both included: 1100 - 150 + 1
  // = 951.
  ASSERT_EQ(lines.size(), 4u + 951u);
  EXPECT_EQ(lines[0], "Float_glass_pane");
  EXPECT_EQ(lines[2], "400,800");
  EXPECT_EQ(lines[3], "Table");
  EXPECT_EQ(lines[4].substr(0, 4), "150,");
  EXPECT_EQ(lines.back().substr(0, 5), "1100,");
  // n at 633 nm: 1.5 + 0.1 * 167/400
  EXPECT_EQ(lines[1].substr(0, 10), "633,1.5418");
  nv_dielectric_function b("b");
  ASSERT_TRUE(import_nanocalc(b, dir.file("a.dat")));
  float n = 0, k = 0;
  // The position is passed as a wavenumber in 1/cm, 1e7 / 600 nm = 16666.7, although the file is
  // in nanometres. The expected values there are n = 1.55 and k = 0.0075.
  b.get_n_kappa(10000000.0f / 600.0f, n, k);
  EXPECT_NEAR(n, 1.5 + 0.1 * 200 / 400, 1e-4);
  EXPECT_NEAR(k, 0.01 * 600 / 800, 1e-4);
  // A field outside 150..1100 nm writes 1101,149.
  nv_dielectric_function ir("ir");
  ir.set_data(2000.0f, 3000.0f, {2.0f, 2.0f}, {0.0f, 0.0f});
  ir.spectral_unit = spec_unit_type::nanometer;
  // The two numbers lie one step beyond the ends of the table and in reversed order, so the range
  // they describe is empty.
  EXPECT_EQ(lines_of(complex_nanocalc_text(ir))[2], "1101,149");
  // 2 to 3 eV: the whole wavelengths inside 413..620 nm.
  nv_dielectric_function ev("ev");
  ev.set_data(2.0f, 3.0f, {2.0f, 2.0f}, {0.0f, 0.0f});
  ev.spectral_unit = spec_unit_type::electronvolt;
  const std::string range = lines_of(complex_nanocalc_text(ev))[2];
  // With 1239.84 eV nm the limits are 413.28 nm (3 eV) and 619.92 nm (2 eV). The whole numbers
  // strictly inside are 414 and 619; the other two accepted texts have one or both ends rounded
  // outwards.
  EXPECT_TRUE(range == "414,619" || range == "414,620" || range == "413,620") << range;
}

TEST_F(ComplexExports, DialogCancelWritesNothingAndSpcAndWorkbookLayouts) {
  nv_dielectric_function a("a");
  fill(a);
  // An empty optional as the answer stands for Cancel. The export must then return false before it
  // creates the file.
  set_export_dialog_handler([](const export_dialog_request&) { return std::nullopt; });
  EXPECT_FALSE(export_table(a, dir.file("none.xy")));
  EXPECT_FALSE(fs::exists(dir.file("none.xy")));
  bool told = false;
  for (const auto& l : message_board().lines()) told |= l.find("Warning: no output to file!") != std::string::npos;
  EXPECT_TRUE(told);
  // An entry that is no integer: nothing written, settings kept.
  set_export_dialog_handler([](const export_dialog_request& r) {
    // Starts from the proposed values and spoils only the first, so the refusal can come only from
    // that entry. The size saved below shows that it was not taken over.
    auto v = r.values;
    v[0] = "wide";
    return std::optional<std::vector<std::string>>(v);
  });
  const std::int32_t size = a.x_size;
  EXPECT_FALSE(export_table(a, dir.file("none.xy")));
  EXPECT_EQ(a.x_size, size);
  // The comment stays after a table export.
  set_export_dialog_handler({});
  a.comment = "kept";
  ASSERT_TRUE(export_table(a, dir.file("a.xy")));
  EXPECT_EQ(a.comment, "kept");

  // SPC of the value 1.5 holds 98304 in its first data word (after 512 + 32 bytes).
  nv_dielectric_function s("s");
  s.set_data(1.0f, 2.0f, {1.5f, 1.5f}, {0.25f, 0.25f});
  ASSERT_TRUE(export_re_spc(s, dir.file("re.spc")));
  const auto bytes = *read_file_bytes(dir.file("re.spc"));
  // Two points of four bytes each follow the 544 header bytes. The check must come before the
  // indexing below, which would otherwise read past the end of a short file.
  ASSERT_GE(bytes.size(), 544u + 8u);
  // Puts the word together from its lowest byte up, independent of the byte order of the machine.
  // 98304 is 1.5 * 65536, stored as the bytes 00 80 01 00.
  const std::int32_t word = static_cast<std::int32_t>(bytes[544] | (bytes[545] << 8) | (bytes[546] << 16) |
                                                      (static_cast<std::uint32_t>(bytes[547]) << 24));
  EXPECT_EQ(word, 98304);

  cell_book book;
  export_workbook(s, book);
  // The cursor is at (0, 0), so the x value of the first point lands one row down and one column
  // right. Row 2 belongs to the second point.
  EXPECT_EQ(book.cells[std::make_pair(1, 1)].first, 1.0);
  EXPECT_EQ(book.cells[std::make_pair(1, 1)].second, 2);
  EXPECT_EQ(book.cells[std::make_pair(2, 2)].first, 1.5);
  EXPECT_EQ(book.cells[std::make_pair(2, 3)].second, 4);
}

namespace {

// A sheet of texts: numbers are written as their text.
class text_book : public null_workbook {
 public:
  std::map<std::pair<int, int>, std::string> cells;
  int at_row = 2, at_col = 3;  // the cursor, 0-based
  int row() const override { return at_row; }
  int col() const override { return at_col; }
  std::string active_sheet_name() const override { return "Sheet1"; }
  // Uses find instead of [], so that reading an empty cell does not create it and the map keeps
  // telling written cells from gaps.
  std::string read_cell_text(const std::string&, int r, int c) override {
    auto it = cells.find({r, c});
    return it == cells.end() ? std::string() : it->second;
  }
  // Takes a decimal comma as well as a point. Empty cells and words give 0, the same as a real
  // zero; only the cell text tells them apart.
  double read_cell_number(const std::string& s, int r, int c) override {
    float v = 0;
    std::string t = read_cell_text(s, r, c);
    std::replace(t.begin(), t.end(), ',', '.');
    return number_from_string(t, v) ? v : 0.0;
  }
  void write_cell_text(const std::string&, int r, int c, const std::string& t) override { cells[{r, c}] = t; }
  void write_cell_number_and_format(const std::string&, int r, int c, double v, int d) override {
    // Only the rounded digits survive, as in a cell shown with d decimals: 400 with two decimals
    // becomes "400.00". What is read back is therefore no more exact than the decimals written.
    cells[{r, c}] = trim(single_to_string(static_cast<float>(v), 12, d));
  }
};

}  // namespace

TEST_F(ComplexExports, WorkbookColumnsOfMaterialsRoundTrip) {
  nv_dielectric_function a("a");
  fill(a);
  text_book book;
  export_xnk_to_workbook(a, book);
  // One row below and one column right of the current cell: the header.
  EXPECT_EQ(book.cells[std::make_pair(3, 4)], "nm");
  EXPECT_EQ(book.cells[std::make_pair(3, 5)], "n");
  EXPECT_EQ(book.cells[std::make_pair(4, 4)], "400.00");
  EXPECT_EQ(book.cells[std::make_pair(4, 5)], "1.60000");  // 5 decimals in the non-visual material
  // "Import x, n, k" from the first data row (cursor 0-based) gives the
  // material back.
  book.at_row = 3;
  // The cursor (3, 3) is one row above and one column left of the first data cell (4, 4), the same
  // offset as in the export, so the header in row 3 is passed over.
  book.at_col = 3;
  nv_dielectric_function b("b");
  ASSERT_TRUE(import_xnk_from_workbook(b, book));
  ASSERT_EQ(b.no_points, a.no_points);
  EXPECT_NEAR(b.min, 400.0f, 1e-3f);
  for (int i = 0; i < a.no_points; ++i) {
    // Five decimals leave up to 5e-6 in n, which squaring turns into about 1.6e-5 in eps, below
    // the limit of 5e-5.
    EXPECT_NEAR(b.real_val(i), a.real_val(i), 5e-5f) << i;
    EXPECT_NEAR(b.imag_val(i), a.imag_val(i), 5e-5f) << i;
  }
  // The complete export: eps, n, k, alpha and loss with the gaps between.
  text_book all;
  export_all_to_workbook(a, all);
  EXPECT_EQ(all.cells[std::make_pair(3, 5)], "e1");
  EXPECT_EQ(all.cells[std::make_pair(3, 11)], "alpha [1/cm]");
  EXPECT_EQ(all.cells[std::make_pair(3, 13)], "energy loss");
  // Column 7 is the gap after the eps columns. count is used because [] would create the cell.
  EXPECT_EQ(all.cells.count(std::make_pair(4, 7)), 0u);
  // alpha = 4 pi k nu at 400 nm: k = 0.005, nu = 25000 1/cm.
  float alpha = 0;
  ASSERT_TRUE(number_from_string(all.cells[std::make_pair(4, 11)], alpha));
  // 4 pi * 0.005 * 25000 is about 1570.8.
  EXPECT_NEAR(alpha, 4 * M_PI * 0.005 * 25000, 0.05);
  // The non-visual column import skips rows that are not three numbers and
  // takes decimal commas; fewer than three rows are refused.
  text_book rows;
  rows.at_row = 1;
  rows.at_col = 2;
  // Row 3 holds words and must be dropped, which leaves 500, 600 and 700 with the real parts 2.25,
  // 2.5 and 2.75.
  rows.cells = {{{2, 3}, "500"}, {{2, 4}, "2,25"}, {{2, 5}, "0"},    {{3, 3}, "note"}, {{3, 4}, "x"},
                {{3, 5}, "y"},   {{4, 3}, "600"}, {{4, 4}, "2.5"},   {{4, 5}, "0.1"},  {{5, 3}, "700"},
                {{5, 4}, "2.75"}, {{5, 5}, "0.2"}};
  nv_dielectric_function c("c");
  ASSERT_TRUE(import_workbook_columns(c, rows));
  EXPECT_EQ(c.no_points, 3);
  EXPECT_NEAR(c.real_val(0), 2.25f, 1e-6f);
  EXPECT_NEAR(c.real_val(2), 2.75f, 1e-6f);
  text_book two;
  two.at_row = 1;
  two.at_col = 2;
  two.cells = {{{2, 3}, "1"}, {{2, 4}, "1"}, {{2, 5}, "1"}, {{3, 3}, "2"}, {{3, 4}, "1"}, {{3, 5}, "1"}};
  EXPECT_FALSE(import_workbook_columns(c, two));
  // The refused import leaves the material with its three points from the import before.
  EXPECT_EQ(c.no_points, 3);
}
