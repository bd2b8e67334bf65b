// JCAMP-DX data lines in every ASDF form, the header records, y checks and
// damaged tables; JASCO text headers and data. Fixtures are written here by
// hand from the format descriptions; the public files are read in
// test_instrument_samples.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spectra/jcamp_jasco_files.h"

namespace {

// The y values of one data table (x factor 1, y factor 1) in file order.
std::vector<double> table_values(const std::vector<std::string>& data_lines, int npoints = -1) {
  std::string s = "##TITLE=t\n##JCAMP-DX=4.24\n##FIRSTX=1\n##LASTX=2\n";
  if (npoints > 0) s += "##NPOINTS=" + std::to_string(npoints) + "\n";
  s += "##XYDATA=(X++(Y..Y))\n";
  for (const auto& l : data_lines) s += l + "\n";
  s += "##END=\n";
  import_messages m;
  const auto blocks = read_jcamp_blocks(s, m);
  if (!blocks) return {};
  return blocks->front().y;
}

TEST(JcampFiles, DataLinesInEveryForm) {
  struct line_case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<double> values;
  };
  const line_case cases[] = {
      {"signs separate (4.24 form)", {"4000 +120+130-5"}, {120, 130, -5}},
      {"minus signs without blanks", {"4000-5-6"}, {-5, -6}},
      {"blanks only", {"4000 1 2.5 3"}, {1, 2.5, 3}},
      {"commas and exponents", {"4000,1.5E2,-2e-1"}, {150, -0.2}},
      {"SQZ", {"4000A1B2@"}, {11, 22, 0}},
      {"SQZ then DIF", {"4000A1B2@j0"}, {11, 22, 0, -10}},
      {"SQZ negative", {"4000a1b23"}, {-11, -223}},
      {"DIF", {"4000A0JJ%j"}, {10, 11, 12, 12, 11}},
      {"DUP of a value", {"4000A0U"}, {10, 10, 10}},
      {"DUP of a difference", {"4000A0JT"}, {10, 11, 12}},
      {"DUP above 9", {"4000A0S0"}, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
      {"y check of a DIF line is read once", {"1A0JJ", "4A2J", "6A3"}, {10, 11, 12, 13}},
      {"comment after $$", {"4000 1 2 $$ 3 4"}, {1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(table_values(c.lines), c.values) << c.what;
}

TEST(JcampFiles, DamagedTablesAreRefused) {
  struct bad_case {
    const char* what;
    std::vector<std::string> lines;
    int npoints;
    const char* message;
  };
  const bad_case cases[] = {
      {"y check differs", {"1A0JJ", "4B2J"}, -1, jcamp_check_message},
      {"fewer points than NPOINTS", {"1 1 2 3"}, 5, jcamp_count_message},
      {"more points than NPOINTS", {"1 1 2 3"}, 2, jcamp_count_message},
      {"a text that is no value", {"1 1 2 x"}, -1, jcamp_bad_value_message},
      {"a missing value", {"1 1 ? 3"}, -1, jcamp_bad_value_message},
      {"DIF without a value before it", {"1J"}, -1, jcamp_bad_value_message},
      {"one point", {"1 5"}, -1, jcamp_count_message},
      {"DUP beyond any spectrum", {"1A0s99999999"}, -1, jcamp_count_message},
  };
  for (const auto& c : cases) {
    std::string s = "##TITLE=t\n##FIRSTX=1\n##LASTX=2\n";
    if (c.npoints > 0) s += "##NPOINTS=" + std::to_string(c.npoints) + "\n";
    s += "##XYDATA=(X++(Y..Y))\n";
    for (const auto& l : c.lines) s += l + "\n";
    const spectrum_import_result r = read_jcamp_text(s);
    EXPECT_FALSE(r.ok()) << c.what;
    ASSERT_EQ(r.messages.boxes.size(), 1u) << c.what;
    EXPECT_EQ(r.messages.boxes[0], c.message) << c.what;
  }
  EXPECT_EQ(read_jcamp_text("##TITLE=x\n##END=\n").messages.boxes.at(0), jcamp_no_data_message);
  EXPECT_EQ(read_jcamp_text("").messages.boxes.at(0), jcamp_no_data_message);
}

TEST(JcampFiles, HeaderGivesRangeFactorAndUnitTexts) {
  const std::string s =
      "##TITLE= test\n##JCAMP-DX= 4.24 $$ comment\n##XUNITS= 1/CM\n##YUNITS= TRANSMITTANCE\n"
      "##YFACTOR= 0.5\n##FIRSTX= 4000\n##LASTX= 400\n##NPOINTS= 3\n##XYDATA= (X++(Y..Y))\n4000 2 4 6\n##END=\n";
  const spectrum_import_result r = read_jcamp_text(s);
  ASSERT_TRUE(r.ok());
  // FIRSTX above LASTX: ascending grid, mirrored values.
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 4000.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(r.data->x_axis_unit_text, "1/CM");
  EXPECT_EQ(r.data->y_axis_text, "TRANSMITTANCE");
  EXPECT_FALSE(r.data->unit.has_value());
  // Without YFACTOR the values stand as they are.
  const spectrum_import_result plain = read_jcamp_text("##FIRSTX=1\n##LASTX=2\n##XYDATA=(X++(Y..Y))\n1 7 8\n");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.data->grid.values, (std::vector<float>{7, 8}));
}

TEST(JcampFiles, PairTablesAndBlockChoice) {
  const std::string s =
      "##TITLE=link\n##BLOCKS=2\n"
      "##TITLE=a\n##FIRSTX=1\n##LASTX=3\n##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n1 5 6 7\n##END=\n"
      "##TITLE=b\n##XFACTOR=10\n##YFACTOR=2\n##NPOINTS=3\n##XYPOINTS=(XY..XY)\n1, 1; 2, 2\n4, 5\n##END=\n##END=\n";
  import_messages m;
  const auto blocks = read_jcamp_blocks(s, m);
  ASSERT_TRUE(blocks.has_value());
  ASSERT_EQ(blocks->size(), 2u);
  EXPECT_EQ((*blocks)[1].x, (std::vector<double>{10, 20, 40}));
  EXPECT_EQ((*blocks)[1].y, (std::vector<double>{2, 4, 10}));
  // The pairs are resampled onto the grid of their smallest step.
  const spectrum_import_result second = read_jcamp_text(s, 2);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.data->grid.min, 10.0f);
  EXPECT_EQ(second.data->grid.max, 40.0f);
  EXPECT_EQ(second.data->grid.values, (std::vector<float>{2, 4, 7, 10}));
  // import_jcamp reads the first block; a block that does not exist is refused.
  EXPECT_EQ(read_jcamp_text(s).data->grid.values, (std::vector<float>{5, 6, 7}));
  EXPECT_FALSE(read_jcamp_text(s, 3).ok());
}

TEST(JcampFiles, HeaderFaultsNameTheirLabel) {
  struct header_case {
    const char* header;
    const char* message;
  };
  const std::string damaged = "The JCAMP-DX file is damaged: ";
  const header_case cases[] = {
      {"##FIRSTX=1\n", "the label ##LASTX is missing."},
      {"##LASTX=2\n##NPOINTS=2\n", "the label ##FIRSTX is missing."},
      {"", "the label ##FIRSTX is missing."},
      {"##FIRSTX=1\n##LASTX=inf\n", "##LASTX is not a finite number."},
      {"##FIRSTX=one\n##LASTX=2\n", "##FIRSTX is not a finite number."},
      {"##FIRSTX=1\n##LASTX=1e300\n", "##LASTX lies beyond the range of a Single."},
      {"##FIRSTX=1\n##LASTX=2\n##YFACTOR=nan\n", "##YFACTOR is not a finite number."},
      {"##FIRSTX=1\n##LASTX=2\n##YFACTOR=\n", "##YFACTOR is not a finite number."},
      {"##FIRSTX=1\n##LASTX=2\n##NPOINTS=two\n", "##NPOINTS is not a finite number."},
  };
  for (const auto& c : cases) {
    const spectrum_import_result r =
        read_jcamp_text(std::string("##TITLE=t\n") + c.header + "##XYDATA=(X++(Y..Y))\n1 1 2\n##END=\n");
    EXPECT_FALSE(r.ok()) << c.header;
    ASSERT_EQ(r.messages.boxes.size(), 1u) << c.header;
    EXPECT_EQ(r.messages.boxes[0], damaged + c.message) << c.header;
  }
  // Without NPOINTS the table gives the count.
  EXPECT_TRUE(read_jcamp_text("##TITLE=t\n##FIRSTX=1\n##LASTX=2\n##XYDATA=(X++(Y..Y))\n1 1 2\n").ok());
}

TEST(JcampFiles, RepeatedPairsAreOnePointAndARepeatedXIsNamed) {
  // A digitised table: 400 and 450 given twice with the same value, in
  // falling order. 400..500 in steps of 50: 0.1, 0.3, 0.5.
  const std::string repeated =
      "##TITLE=t\n##XUNITS=NANOMETERS\n##NPOINTS=6\n##XYPOINTS=(XY..XY)\n"
      "500, 0.5\n450, 0.3\n450, 0.3\n400, 0.1\n400, 0.1\n400, 0.1\n##END=\n";
  const spectrum_import_result r = read_jcamp_text(repeated);
  ASSERT_TRUE(r.ok()) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 500.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{0.1f, 0.3f, 0.5f}));

  struct bad_case {
    const char* table;
    const char* message;
  };
  const bad_case cases[] = {
      {"400, 0.1\n450, 0.3\n450, 0.35\n500, 0.5\n",
       "Problem with xy-import: x = 450 is given twice, with y = 0.3 and y = 0.35!"},
      {"400, 0.1\n400, 0.2\n", "Problem with xy-import: data interval is zero!"},
      // One point given twice leaves one point.
      {"400, 0.1\n400, 0.1\n", "Warning: not enough data points!"},
  };
  for (const auto& c : cases) {
    const spectrum_import_result bad =
        read_jcamp_text(std::string("##TITLE=t\n##XYPOINTS=(XY..XY)\n") + c.table + "##END=\n");
    EXPECT_FALSE(bad.ok()) << c.table;
    ASSERT_EQ(bad.messages.boxes.size(), 1u) << c.table;
    EXPECT_EQ(bad.messages.boxes[0], c.message) << c.table;
  }
}

TEST(JcampFiles, FindNextEndsEachValue) {
  EXPECT_EQ(find_next("+120+130", 0, false), 4u);
  EXPECT_EQ(find_next("1.5E+02 3", 0, false), 7u);
  EXPECT_EQ(find_next("1.5E+02 3", 0, true), 3u);  // compressed: E starts a SQZ value
  EXPECT_EQ(find_next("A12J3", 0, true), 3u);
  EXPECT_EQ(find_next("x", 0, false), 0u);
  EXPECT_FALSE(process_line_424("1 Z").has_value());
  ASSERT_TRUE(process_line("1A2").has_value());
}

// ---------------------------------------------------------------------------
// JASCO
// ---------------------------------------------------------------------------

std::string jasco(const std::string& deltax, const std::string& firstx, const std::string& lastx,
                  const std::string& npoints, int lines, const std::string& units = "NANOMETERS") {
  std::string s = "TITLE\tx\nDELTAX\t" + deltax + "\nXUNITS\t" + units + "\nFIRSTX\t" + firstx + "\nLASTX\t" + lastx +
                  "\nNPOINTS\t" + npoints + "\nXYDATA\n";
  for (int i = 0; i < lines; ++i) s += std::to_string(i) + "\t" + std::to_string(i + 1) + "\n";
  return s + "\n[footer]\nmore text\n";
}

TEST(JascoFiles, DirectionRangeAndUnit) {
  // DELTAX -1, FIRSTX 800, LASTX 400: the first data line is stored at 800.
  const spectrum_import_result r = read_jasco_text(jasco("-1", "800", "400", "401", 401));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 800.0f);
  EXPECT_EQ(r.data->grid.values.back(), 1.0f);
  EXPECT_EQ(r.data->grid.values.front(), 401.0f);
  EXPECT_EQ(r.data->unit, spec_unit_type::nanometer);
  const spectrum_import_result up = read_jasco_text(jasco("1", "400", "402", "3", 3, "1/CM"));
  ASSERT_TRUE(up.ok());
  EXPECT_EQ(up.data->grid.values, (std::vector<float>{1, 2, 3}));
  EXPECT_FALSE(up.data->unit.has_value());
  // Comma-separated exports with blanks in front of the numbers.
  const spectrum_import_result csv =
      read_jasco_text("DELTAX,1\nFIRSTX,  400\nLASTX, 401\nNPOINTS,    2\nXYDATA\n400,0.5\n401,0.25\n");
  ASSERT_TRUE(csv.ok());
  EXPECT_EQ(csv.data->grid.values, (std::vector<float>{0.5f, 0.25f}));
}

TEST(JascoFiles, ExportsWithoutDeltaxTakeTheRowsX) {
  // An instrument export without DELTAX (and here without FIRSTX): x on every
  // row, descending, with a header line of its own kind before them. The
  // pairs 500/0.5, 450/0.25, 400/0.125 give the ascending grid 400 .. 500 in
  // steps of 50.
  const std::string text =
      "TITLE\tsample A\nDATA TYPE\tUV/VIS SPECTRUM\nXUNITS\tNANOMETERS\nYUNITS\tABSORBANCE\nLASTX\t400\n"
      "NPOINTS\t3\nXYDATA\n500\t0.5\n450\t0.25\n400\t0.125\n";
  const spectrum_import_result r = read_jasco_text(text);
  ASSERT_TRUE(r.ok()) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 500.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{0.125f, 0.25f, 0.5f}));
  EXPECT_EQ(r.data->unit, spec_unit_type::nanometer);
  // Without NPOINTS every row to the first empty line counts; comma-separated.
  const spectrum_import_result csv = read_jasco_text("XYDATA\n1000,2\n1002,4\n1004,6\n\ntrailer\n");
  ASSERT_TRUE(csv.ok());
  EXPECT_EQ(csv.data->grid.values, (std::vector<float>{2, 4, 6}));
  EXPECT_FALSE(csv.data->unit.has_value());
}

TEST(JascoFiles, DamagedFilesAreRefused) {
  const struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"DELTAX 0", jasco("0", "400", "400", "5", 5), "The JASCO file holds no data: its DELTAX is 0."},
      {"DELTAX no number", jasco("x", "400", "500", "5", 5), "Error: DELTA not recognized!\n\x13Please ask Orvane for help."},
      {"FIRSTX no number", jasco("1", "x", "500", "5", 5), "Error: FIRSTX not recognized!\n\x13Please ask Orvane for help."},
      {"NPOINTS no number", jasco("1", "400", "500", "x", 5),
       "Error: NPOINTS not recognized!\n\x13Please ask Orvane for help."},
      {"ends early", jasco("1", "400", "500", "101", 5),
       "The JASCO file is damaged: it ends before the 101 data points its header gives."},
      {"no XYDATA", "DELTAX\t1\nFIRSTX\t1\nLASTX\t2\n",
       "The JASCO file holds no data: the XYDATA line is missing."},
      {"no step, one pair", "FIRSTX\t1\nLASTX\t2\nXYDATA\n1\t2\n",
       "The JASCO file holds no data: fewer than two x-y pairs follow the XYDATA line."},
      {"data line without pair", "DELTAX\t1\nFIRSTX\t1\nLASTX\t2\nNPOINTS\t2\nXYDATA\n1\t2\nzz\n",
       "The JASCO file is damaged: line 7 holds no x-y pair."},
  };
  for (const auto& c : cases) {
    const spectrum_import_result r = read_jasco_text(c.text);
    EXPECT_FALSE(r.ok()) << c.what;
    ASSERT_EQ(r.messages.boxes.size(), 1u) << c.what;
    EXPECT_EQ(r.messages.boxes[0], c.message) << c.what;
  }
}

}  // namespace
