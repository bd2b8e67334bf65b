// Optical-constant file imports: the table reader's grid building, each
// format on a small hand-made file (good and malformed), and the hooks that
// put the result into a material without changing it on failure.
#include <gtest/gtest.h>

#include <optional>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/message_board.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "optical_constants/nk_file_imports.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/interpolated_nk_tables.h"

namespace {

class NkImports : public testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    dir_ = make_test_folder("nk_imports");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& content) {
    const auto p = dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  static bool board_has(const std::string& text) {
    for (const auto& l : message_board().lines())
      if (l == text) return true;
    return false;
  }
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(NkImports, TableOfNAndKBecomesEpsOnTheGrid) {
  for (const char* text : {"400,2,0\n500,2,0\n600,2,0\n", "600\t2\t0\r\n500\t2\t0\r\n400\t2\t0\r\n",
                           "500 2 0\n600 2 0\n400 2 0\n"}) {
    nv_dielectric_function m("m");
    ASSERT_TRUE(import_nk_table(m, file("t.txt", text))) << text;
    EXPECT_EQ(m.no_points, 3);
    EXPECT_EQ(m.min, 400.0f);
    EXPECT_EQ(m.max, 600.0f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(m.real_data[i], 4.0f);
      EXPECT_FLOAT_EQ(m.imag_data[i], 0.0f);
    }
    EXPECT_EQ(m.spectral_unit, spec_unit_type::nanometer);  // the reader keeps the unit
  }
  // n = 2, k = 0.5: eps = 3.75 + 2i.
  nv_dielectric_function m("m");
  ASSERT_TRUE(import_nk_table(m, file("t.txt", "1,2,0.5\n2,2,0.5\n3,2,0.5\n")));
  EXPECT_FLOAT_EQ(m.real_data[1], 3.75f);
  EXPECT_FLOAT_EQ(m.imag_data[1], 2.0f);
  // The eps table keeps its values as they are.
  ASSERT_TRUE(import_table(m, file("e.txt", "1,5,1\n2,6,2\n3,7,3\n"), 0));
  EXPECT_FLOAT_EQ(m.real_data[2], 7.0f);
  EXPECT_FLOAT_EQ(m.imag_data[2], 3.0f);
}

TEST_F(NkImports, GridStepPointLimitAndResampling) {
  import_report r;
  auto t = read_optical_table("400,1,0\n401,2,0\n1400,1001,0\n", 0, r);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->size(), 1001u);
  EXPECT_FLOAT_EQ(t->first[1], 2.0f);
  EXPECT_NEAR(t->first[500], 2.0 + 999.0 * 499.0 / 999.0, 1e-3);  // linear between 401 and 1400
  EXPECT_FLOAT_EQ(t->first[1000], 1001.0f);

  std::string fine;
  for (int i = 0; i <= 100000; ++i) fine += std::to_string(i * 0.01) + ",1,0\n";
  t = read_optical_table(fine, 0, r);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->size(), 10000u);
  EXPECT_TRUE(r.messages.empty());
}

TEST_F(NkImports, MalformedTablesAreReportedAndLeaveTheMaterialAlone) {
  struct tcase {
    const char* text;
    bool accepted;
    const char* message;
  };
  const tcase cases[] = {
      {"400,1,0\n500,1,0\n", false, nk_not_enough_points},
      {"400;1;0\n500;1;0\n600;1;0\n", false, nk_no_x_separator},  // semicolons are no separator
      // No grid from equal positions; one row given three times is one row.
      {"400,1,0\n400,2,0\n400,3,0\n", false,
       "Problem with xy-import: data interval is zero! x = 400 is given twice (lines 1 and 2)."},
      {"400,1,0\n400,1,0\n400,1,0\n", false, nk_not_enough_points},
      {"400,1,0\n500,1,0\n500,2,0\n600,3,0\n", false,  // two values at 500
       "Problem with xy-import: data interval is zero! x = 500 is given twice (lines 2 and 3)."},
      {"400,1,0\n500,1\n600,x,0\n", true, nk_no_value_separator},
      {"400,1,0\n500,1,0\n600,x,0\n", true, "Error converting the string x to a floating point number!"},
  };
  for (const tcase& c : cases) {
    message_board().clear();
    nv_dielectric_function m("m");
    EXPECT_EQ(import_nk_table(m, file("bad.txt", c.text)), c.accepted) << c.text;
    EXPECT_TRUE(board_has(c.message)) << c.text;
    if (!c.accepted) {
      EXPECT_EQ(m.no_points, 20);
      EXPECT_EQ(m.min, 200.0f);
      EXPECT_EQ(m.real_data[0], 1.0f);
    }
  }
  // A missing file changes nothing either.
  nv_dielectric_function m("m");
  EXPECT_FALSE(import_nk_table(m, (dir_ / "missing.txt").string()));
  EXPECT_EQ(m.no_points, 20);
}

// Lines at the top whose first item is no number are the header: one board
// line each and no error; the first column's name may declare the unit of
// the positions. A bad row below the header is still an error.
TEST_F(NkImports, HeaderLinesNameTheColumnsAndMayDeclareTheUnit) {
  struct tcase {
    const char* text;
    std::optional<spec_unit_type> unit;
    std::size_t notes, messages;
  };
  const tcase cases[] = {
      {"\"Wavelength, \xC2\xB5m\",n,k\n0.5,1,0\n0.6,1,0\n0.7,1,0\n", spec_unit_type::micron, 1, 0},
      {"Energy (eV),n,k\n1,1,0\n2,1,0\n3,1,0\n", spec_unit_type::electronvolt, 1, 0},
      {"Wavelength [nm]\tn\tk\n400\t1\t0\n500\t1\t0\n600\t1\t0\n", spec_unit_type::nanometer, 1, 0},
      {"Gold, Johnson and Christy\nlambda,n,k\n400,1,0\n500,1,0\n600,1,0\n", std::nullopt, 2, 0},
      {"x,n,k\n400,1,0\n500,1,0\n600,x,0\n", std::nullopt, 1, 1},
      {"400,1,0\n500,1,0\n600,1,0\n", std::nullopt, 0, 0},
  };
  for (const tcase& c : cases) {
    import_report r;
    const auto t = read_optical_table(c.text, 0, r);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(t->x_unit, c.unit) << c.text;
    EXPECT_EQ(r.notes.size(), c.notes) << c.text;
    EXPECT_EQ(r.messages.size(), c.messages) << c.text;
    EXPECT_EQ(t->size(), 3u) << c.text;
  }
}

// Rows out of order land at their own x; a repeated x (a zero step after
// sorting) refuses the table with the message and leaves the field alone, in
// the table reader and in a standard file with its own x column.
TEST_F(NkImports, RowsLandAtTheirOwnXAndARepeatedXIsRefused) {
  // eps = 10 x + i x at x = 1 .. 4, rows in shuffled and descending order.
  for (const char* text : {"3,30,3\n1,10,1\n4,40,4\n2,20,2\n", "4,40,4\n3,30,3\n2,20,2\n1,10,1\n"}) {
    nv_dielectric_function m("m");
    ASSERT_TRUE(import_table(m, file("o.txt", text), 0)) << text;
    ASSERT_EQ(m.no_points, 4) << text;
    EXPECT_EQ(m.min, 1.0f);
    EXPECT_EQ(m.max, 4.0f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(m.real_data[i], 10.0f * (i + 1)) << text;
      EXPECT_FLOAT_EQ(m.imag_data[i], 1.0f * (i + 1)) << text;
    }
  }
  struct tcase {
    const char* name;
    const char* text;
    bool standard;
    const char* where;  // the repeat as the message names it
  };
  const tcase repeated[] = {
      {"r1.txt", "1,10,1\n2,20,2\n2,25,3\n3,30,3\n", false, "x = 2 is given twice (lines 2 and 3)."},
      {"r2.txt", "3,30,3\n2,20,2\n1,10,1\n2,25,2\n", false,  // a step back to an x already read
       "x = 2 is given twice (lines 2 and 4)."},
      {"r4.std", "0\n0\n4 2\nc\n1 10 1\n2 20 2\n2 25 3\n3 30 3\n", true, "x = 2 is given twice (lines 6 and 7)."},
  };
  for (const tcase& c : repeated) {
    message_board().clear();
    nv_dielectric_function m("m");
    const bool accepted = c.standard ? import_standard(m, file(c.name, c.text)) : import_table(m, file(c.name, c.text), 0);
    EXPECT_FALSE(accepted) << c.text;
    EXPECT_TRUE(board_has(std::string(nk_zero_interval) + " " + c.where)) << c.text;
    EXPECT_EQ(m.no_points, 20) << c.text;
    EXPECT_EQ(m.min, 200.0f) << c.text;
    EXPECT_EQ(m.real_data[0], 1.0f) << c.text;
  }
}

// A table glued from two sources: a row given twice as it stands is one
// row; a position given again with other values refuses the table, naming
// the position and both lines, and the material keeps its data.
TEST_F(NkImports, ARepeatedRowIsOneRowAndARepeatWithOtherValuesIsNamed) {
  const std::string rows = "2.5,1.40,0.001\n2.9499,1.42,0.002\n3.7594,1.45,0.003\n2.9499,1.42,0.002\n";
  import_report r;
  const auto t = read_optical_table(rows, 0, r);
  ASSERT_TRUE(t);
  EXPECT_TRUE(r.messages.empty());
  // Three rows; the smallest step 0.4499 gives trunc(1.2594 / 0.4499) + 1 = 3
  // points at 2.5, 3.1297 and 3.7594 um, the middle one on the straight line
  // between the rows at 2.9499 and 3.7594.
  ASSERT_EQ(t->size(), 3u);
  EXPECT_FLOAT_EQ(t->min, 2.5f);
  EXPECT_FLOAT_EQ(t->max, 3.7594f);
  const double f = (3.1297 - 2.9499) / (3.7594 - 2.9499);
  EXPECT_FLOAT_EQ(t->first[0], 1.40f);
  EXPECT_NEAR(t->first[1], 1.42 + f * 0.03, 1e-6);
  EXPECT_NEAR(t->second[1], 0.002 + f * 0.001, 1e-7);
  EXPECT_FLOAT_EQ(t->first[2], 1.45f);
  EXPECT_FLOAT_EQ(t->second[2], 0.003f);

  message_board().clear();
  nv_dielectric_function m("m");
  EXPECT_FALSE(import_nk_table(m, file("glued.txt", "x n k\n" + rows + "3.7594,1.46,0.004\n4.0,1.47,0.005\n")));
  EXPECT_TRUE(board_has("Problem with xy-import: data interval is zero! x = 3.7594 is given twice (lines 4 and 6)."));
  EXPECT_EQ(m.no_points, 20);
  EXPECT_EQ(m.min, 200.0f);
  EXPECT_EQ(m.real_data[0], 1.0f);
}

TEST_F(NkImports, NanoCalcRefusesCauchyModels) {
  const std::string head = "NanoCalc\nmaterial\nunit\n";
  const std::string data = "400,2,0\n500,2,0\n600,2,0\n";
  nv_dielectric_function m("m");
  message_board().clear();
  EXPECT_FALSE(import_nanocalc(m, file("c.dat", head + "  Cauchy \n" + data)));
  EXPECT_TRUE(board_has(nk_cauchy_refused));
  EXPECT_EQ(m.no_points, 20);
  ASSERT_TRUE(import_nanocalc(m, file("n.dat", head + "cauchy\n" + data)));
  EXPECT_EQ(m.no_points, 3);
  EXPECT_FLOAT_EQ(m.real_data[0], 4.0f);
  // Fewer than four lines is no Cauchy file; the table reader refuses it.
  EXPECT_FALSE(nanocalc_is_cauchy("a\nb\n"));
  EXPECT_FALSE(import_nanocalc(m, file("s.dat", "a\nb\n")));
  EXPECT_EQ(m.no_points, 3);
}

TEST_F(NkImports, CustomerFormat3CarriesTheMaterialName) {
  nv_dielectric_function m("m");
  std::string name;
  ASSERT_TRUE(import_customer_format_3(m, file("c3.txt", "Silver sample\nx n k\n400 0.1 2\n500 0.1 3\n600 0.1 4\n"), name));
  EXPECT_EQ(name, "Silver sample");
  EXPECT_NEAR(m.real_data[2], 0.01 - 16.0, 1e-5);
  EXPECT_NEAR(m.imag_data[2], 0.8, 1e-6);
}

TEST_F(NkImports, StandardFormatOfComplexFields) {
  nv_dielectric_function m("m");
  // Equidistant eps values.
  ASSERT_TRUE(import_standard(m, file("e.std", "100\n300\n3 2\ncomment\n1 0\n2 0.5\n3 1\n")));
  EXPECT_EQ(m.min, 100.0f);
  EXPECT_EQ(m.max, 300.0f);
  EXPECT_FLOAT_EQ(m.real_data[1], 2.0f);
  EXPECT_FLOAT_EQ(m.imag_data[2], 1.0f);
  EXPECT_EQ(m.comment, "comment");
  // n,k with their own x (customer format 2), descending.
  ASSERT_TRUE(import_nk_standard_q(m, file("q.nk", "0\n0\n3 2\nc\n600 2 0\n500 2 0\n400 2 1\n")));
  EXPECT_EQ(m.min, 400.0f);
  EXPECT_FLOAT_EQ(m.real_data[0], 3.0f);
  EXPECT_FLOAT_EQ(m.imag_data[0], 4.0f);
  // Four columns: the input box picks the pair (headless: column 1).
  ASSERT_TRUE(import_nk_standard(m, file("4.std", "1\n2\n2 4\nc\n2 0 9 9\n3 0 9 9\n")));
  EXPECT_FLOAT_EQ(m.real_data[1], 9.0f);
  // Malformed: a short file and an unreadable value.
  message_board().clear();
  EXPECT_FALSE(import_standard(m, file("b.std", "1\n2\n5 2\nc\n1 0\n")));
  EXPECT_TRUE(board_has("Incorrect data file!"));
  EXPECT_FALSE(import_standard(m, file("b2.std", "1\n2\n2 2\nc\n1 0\nx 0\n")));
  EXPECT_TRUE(board_has("Input operation failed !"));
  EXPECT_EQ(m.no_points, 2);
}

TEST_F(NkImports, ExchangeDataAndTheImportCommand) {
  nv_dielectric_function m("m");
  nk_exchange_data d;
  d.min = 1.0f, d.max = 3.0f, d.no_points = 3, d.spectral_unit = spec_unit_type::electronvolt;
  d.n = {1, 2, 3};
  d.k = {0, 1, 0};
  ASSERT_TRUE(absorb_vav_data(m, d));
  EXPECT_EQ(m.spectral_unit, spec_unit_type::electronvolt);
  EXPECT_FLOAT_EQ(m.real_data[1], 3.0f);
  EXPECT_FLOAT_EQ(m.imag_data[1], 4.0f);
  d.k.pop_back();
  EXPECT_FALSE(absorb_vav_data(m, d));

  // The command: reads, comments and names the material (headless answers
  // the suggested name).
  const std::string f = file("cmd.txt", "Gold\nh\n400,0.2,3\n500,0.2,3\n600,0.2,3\n");
  ASSERT_TRUE(material_import_action(m, f, 9));
  EXPECT_EQ(m.object_name, "Gold");
  EXPECT_EQ(m.comment, "Data imported from " + f);
  EXPECT_FALSE(material_import_action(m, f, 6));  // not a customer format 1 file
  EXPECT_EQ(m.object_name, "Gold");
  EXPECT_NE(material_import_filter().find("NanoCalc format (*.dat)"), std::string::npos);
}

// Customer format 1 written by hand: five lines of angular frequency v
// (lambda = 1000 / v * 2 pi nm: 400 .. 800 nm), eps1 and eps2 linear in
// lambda, a fourth column, separators comma, tab and blank.
TEST(NkImportsCustomer, CustomerFormat1FromAHandWrittenFile) {
  const scoped_error_popups popups(false);
  nv_dielectric_function m("m");
  m.spectral_unit = spec_unit_type::wavenumber;
  ASSERT_TRUE(import_customer_format_1(m, std::string(TEST_DATA_DIR) + "/customer_format_1.DATA"));
  EXPECT_EQ(m.spectral_unit, spec_unit_type::nanometer);
  EXPECT_NEAR(m.min, 400.0f, 1e-3f);
  EXPECT_NEAR(m.max, 800.0f, 1e-3f);
  ASSERT_EQ(m.no_points, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(m.real_val(i), 2.25f + 0.1f * i, 1e-4f) << i;
    EXPECT_NEAR(m.imag_val(i), 0.40f + 0.1f * i, 1e-4f) << i;
  }
  // Fewer than three points: refused, the unit still becomes nanometre.
  nv_dielectric_function n("n");
  n.spectral_unit = spec_unit_type::wavenumber;
  import_report report;
  EXPECT_FALSE(read_customer_format_1("2\r\n1, 2, 3\r\n2, 3, 4\r\n", report).has_value());
  EXPECT_EQ(report.messages.front(), "Warning: not enough data points!");
}

// Every reader of optical constants, and the Woollam file of alloy tables,
// refuses a 2 GiB file (sparse) at once with the limit in the message; the
// material keeps its data.
TEST_F(NkImports, HugeFilesAreRefusedBeforeTheyAreRead) {
  const std::string huge = file("huge.txt", "x");
  std::filesystem::resize_file(huge, std::uint64_t{2} << 30);
  using import_fn = bool (*)(nv_dielectric_function&, const std::string&);
  const std::pair<const char*, import_fn> readers[] = {
      {"table", [](nv_dielectric_function& m, const std::string& f) { return import_table(m, f, 0); }},
      {"nk table", [](nv_dielectric_function& m, const std::string& f) { return import_nk_table(m, f); }},
      {"standard", [](nv_dielectric_function& m, const std::string& f) { return import_standard(m, f); }},
      {"nk standard", [](nv_dielectric_function& m, const std::string& f) { return import_nk_standard(m, f); }},
      {"NanoCalc", [](nv_dielectric_function& m, const std::string& f) { return import_nanocalc(m, f); }},
      {"customer 1", [](nv_dielectric_function& m, const std::string& f) { return import_customer_format_1(m, f); }},
      {"customer 3",
       [](nv_dielectric_function& m, const std::string& f) {
         std::string first_line;
         return import_customer_format_3(m, f, first_line);
       }},
      {"Woollam alloys",
       [](nv_dielectric_function& m, const std::string& f) {
         dynamic_cast<headless_interaction&>(user_interaction_service()).queue_answer("yes");
         return static_cast<nv_interpolate_tables&>(m).import_all_tables_from_woollam_file(f);
       }},
  };
  auto told = [] {
    for (const auto& l : message_board().lines())
      if (l.find("table of optical constants") != std::string::npos && l.find("at most 64 MB") != std::string::npos)
        return true;
    return false;
  };
  for (const auto& [name, read] : readers) {
    EXPECT_TRUE(in_bounded_child([&] {
      nv_interpolate_tables m("m");
      m.set_data(400, 600, {2, 3, 4}, {0, 0.5f, 1});
      message_board().clear();
      return !read(m, huge) && told() && m.no_points == 3 && m.real_data[1] == 3.0f && m.imag_data[2] == 1.0f;
    })) << name << ": the huge file was read (or not refused with its limit)";
  }
}
