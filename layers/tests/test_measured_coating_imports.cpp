// Measured coating data from workbooks and data tables: which column lands
// in which spectrum, resampled onto the coating's grid.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "layers/measured_coating_data.h"
#include "views/report_window.h"

namespace {

// Linear test spectra in nm: T = 0.5 + x/10000, R top = x/10000, R bottom = 0.1 + x/20000.
double T_of(double x) { return 0.5 + x / 10000; }
// Unlike T_of and Rb_of this line passes through zero, so the three spectra differ at every grid
// point used here: at 400 nm T is 0.54, R top 0.04 and R bottom 0.12. A column that lands in the
// wrong spectrum therefore fails the 1e-5 comparison.
double Rt_of(double x) { return x / 10000; }
double Rb_of(double x) { return 0.1 + x / 20000; }

// 400 .. 1000 nm in 100 nm steps.
void set_up(Tmeasured_coating_data& d) {
  d.set_range(400.0f, 1000.0f, 7, spec_unit_type::nanometer);
  d.change_no_points(7);
}

void expect_spectra(const Tmeasured_coating_data& d, const std::vector<float>& t, const std::vector<float>& top,
                    const std::vector<float>& bottom) {
  for (std::int32_t i = 0; i < d.no_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_NEAR(d.transmittance[k], t[k], 1e-5) << i;
    EXPECT_NEAR(d.reflectance_top[k], top[k], 1e-5) << i;
    EXPECT_NEAR(d.reflectance_bottom[k], bottom[k], 1e-5) << i;
  }
}

// Samples f at the grid positions of d itself. As the test spectra are linear in x, linear
// interpolation between source rows gives these same values up to rounding.
std::vector<float> on_grid(const Tmeasured_coating_data& d, double (*f)(double)) {
  std::vector<float> v;
  for (std::int32_t i = 0; i < d.no_points; ++i) v.push_back(static_cast<float>(f(d.xval(i))));
  return v;
}

}  // namespace

TEST(MeasuredCoatingImports, ArbitraryWorkbookWithOffset) {
  Treport_window book;
  book.select_or_create_sheet("Input data");
  for (int i = 0; i < 13; ++i) {
    // x runs from 300 to 1140, so the source encloses the 400 to 1000 grid. Most grid points fall
    // between rows: 500 lies between 440 and 510.
    const double x = 300 + 70 * i;
    book.write_cell_number("Input data", 3 + i, 2, x);
    book.write_cell_number("Input data", 3 + i, 3, T_of(x));
    book.write_cell_number("Input data", 3 + i, 4, Rt_of(x));
    book.write_cell_number("Input data", 3 + i, 5, Rb_of(x));
  }
  Tmeasured_coating_data d;
  set_up(d);
  // The last argument counts spectrum columns to the right of x: with x in column 2, offset 0
  // reads column 3, 1 reads column 4 and 2 reads column 5.
  ASSERT_TRUE(d.import_t_from_arbitrary_workbook_with_offset(book, "Input data", 3, 2, 0));
  ASSERT_TRUE(d.import_r_top_from_arbitrary_workbook_with_offset(book, "Input data", 3, 2, 1));
  ASSERT_TRUE(d.import_r_bottom_from_arbitrary_workbook_with_offset(book, "Input data", 3, 2, 2));
  expect_spectra(d, on_grid(d, T_of), on_grid(d, Rt_of), on_grid(d, Rb_of));
  // An empty place changes nothing.
  const std::vector<float> before = d.transmittance;
  // The data end at row 15, so row 40 is blank.
  EXPECT_FALSE(d.import_t_from_arbitrary_workbook_with_offset(book, "Input data", 40, 2, 0));
  EXPECT_EQ(d.transmittance, before);
}

TEST(MeasuredCoatingImports, DataTablesInThreeColumnOrders) {
  const char* t = std::getenv("TMPDIR");
  const std::string file = (std::filesystem::path(t ? t : "/tmp") / "table.txt").string();
  {
    std::ofstream out(file);
    for (int i = 0; i < 13; ++i) {
      const double x = 300 + 70 * i;
      out << x << "\t" << 0.5 + x / 10000 << "\t" << x / 10000 << "\t" << 0.1 + x / 20000 << "\r\n";
    }
  }
  using order = Tmeasured_coating_data::column_order;
  // The functions are listed by target spectrum (T, R top, R bottom), not by file column. For
  // rtop_rbottom_t, column 1 (T_of) goes to R top, column 2 (Rt_of) to R bottom and column 3
  // (Rb_of) to T, hence Rb_of, T_of, Rt_of.
  struct item {
    order o;
    double (*first)(double);
    double (*second)(double);
    double (*third)(double);
  };
  // Columns 1, 2, 3 of the file hold f1 = T_of, f2 = Rt_of, f3 = Rb_of.
  for (const item c : {item{order::t_rtop_rbottom, T_of, Rt_of, Rb_of}, item{order::rtop_t_rbottom, Rt_of, T_of, Rb_of},
                       item{order::rtop_rbottom_t, Rb_of, T_of, Rt_of}}) {
    Tmeasured_coating_data d;
  set_up(d);
    ASSERT_TRUE(d.import_data_table(file, 2, c.o));
    // The spectrum each column went to, as T, R top, R bottom.
    expect_spectra(d, on_grid(d, c.first), on_grid(d, c.second), on_grid(d, c.third));
    EXPECT_EQ(d.input_path, file);
  }
  std::filesystem::remove(file);
}

TEST(MeasuredCoatingImports, WorkbookColumnsExportAndImportBack) {
  Treport_window book;
  Tmeasured_coating_data d;
  set_up(d);
  d.transmittance = on_grid(d, T_of);
  d.reflectance_top = on_grid(d, Rt_of);
  d.reflectance_bottom = on_grid(d, Rb_of);
  // The selection takes the column first, whereas the cell read and write calls take the row
  // first.
  book.set_selection(2, 3, 2, 3);  // B3
  d.export_workbook_columns(book, false);  // x, R top, T, R bottom
  const std::string s = book.active_sheet_name();
  EXPECT_NEAR(book.read_cell_number(s, 3, 2), 400, 1e-3);
  EXPECT_NEAR(book.read_cell_number(s, 3, 3), Rt_of(400), 1e-6);
  EXPECT_NEAR(book.read_cell_number(s, 3, 4), T_of(400), 1e-6);
  // Row 9 is 3 + 6, the last of the seven grid points.
  EXPECT_NEAR(book.read_cell_number(s, 9, 5), Rb_of(1000), 1e-6);
  EXPECT_TRUE(book.cell_is_empty(s, 10, 2)) << "one row per grid point";
  Tmeasured_coating_data back;
  set_up(back);
  // The order given here has to match the exported columns, otherwise T and R top would come back
  // swapped.
  ASSERT_TRUE(back.import_workbook_columns(book, Tmeasured_coating_data::column_order::rtop_t_rbottom));
  expect_spectra(back, d.transmittance, d.reflectance_top, d.reflectance_bottom);
}
