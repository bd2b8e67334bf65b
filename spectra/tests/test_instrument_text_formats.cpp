// The text formats of instruments, programs and customers, each with
// fixtures written here from its description: what a file gives, what the
// user is asked, and which files are refused (the field then stays as it
// was).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "spectra/instrument_text_formats.h"
#include "spectra/data_column_field.h"
#include "spectra/perkin_elmer_files.h"

namespace {

namespace fs = std::filesystem;

// Every line gets a CR LF, the last one too: {"a", "b"} becomes "a\r\nb\r\n".
std::string lines(std::initializer_list<std::string> l) {
  std::string s;
  for (const auto& x : l) s += x + "\r\n";
  return s;
}

// Gives an empty string when there is no message, so a comparison with an expected text fails
// normally instead of reading from an empty vector.
std::string first_box(const spectrum_import_result& r) { return r.messages.boxes.empty() ? "" : r.messages.boxes[0]; }

// ----- WVASE32 -----

TEST(Wvase32Files, TypeAngleAndUnit) {
  // Each row holds type, position, angle and value. For uT at 65 degrees the rows at 400, 500 and
  // 600 remain (the last through uTb). The rows at 75 degrees and the pT row must stay out, or
  // 0.5, 0.6 or 9 would show up in the values.
  const std::string f = lines({"title", "nm", "uT\t400\t65\t0.1", "uT\t500\t65\t0.2", "uTb\t600\t65\t0.3",
                               "uT\t400\t75\t0.5", "uT\t500\t75\t0.6", "pT\t400\t65\t9"});
  // Angle -1: the first angle (65) fixes the lines; uT also matches uTb.
  const spectrum_import_result first = read_wvase32_text(f, "uT", -1.0f);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.data->grid.values, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(first.data->wvase32_file_angle, 65.0f);
  EXPECT_EQ(first.data->unit, spec_unit_type::nanometer);
  // A given angle takes its own lines.
  const spectrum_import_result at75 = read_wvase32_text(f, "ut", 75.0f);
  // The type is asked for as "ut" while the rows say "uT", so case does not matter. Two rows match
  // the angle 75, which is just enough for a spectrum.
  ASSERT_TRUE(at75.ok());
  EXPECT_EQ(at75.data->grid.values, (std::vector<float>{0.5f, 0.6f}));
  EXPECT_EQ(at75.data->wvase32_file_angle, 75.0f);
  // Without a unit line the positions are Angstroms: 4000 .. 8000 gives 400 .. 800 nm.
  const spectrum_import_result a = read_wvase32_text(lines({"uR 4000 0 1", "uR 8000 0 2"}), "uR", -1.0f);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.data->grid.min, 400.0f);
  EXPECT_EQ(a.data->grid.max, 800.0f);
  EXPECT_EQ(a.data->unit, spec_unit_type::nanometer);
  // These rows are separated by blanks and those of the first fixture by tabs; the reader takes
  // both.
  const spectrum_import_result ev = read_wvase32_text(lines({"eV", "uR 1.5 0 1", "uR 2.5 0 2"}), "uR", -1.0f);
  EXPECT_EQ(ev.data->unit, spec_unit_type::electronvolt);
  // Fewer than 2 lines: refused, the field keeps its values.
  EXPECT_EQ(first_box(read_wvase32_text(lines({"nm", "uT 400 0 1"}), "uT", -1.0f)),
            "Error: Not enough data points were found.");
  // Rows without a type tag are Psi and Delta data: no uT spectrum, and the
  // message names the kind of file.
  EXPECT_EQ(first_box(read_wvase32_text(lines({"title", "nm", "400 65 30.5 120.25", "500 65 31 121"}), "uT", -1.0f)),
            "Error: The WVASE32 file holds ellipsometric data (rows without a type tag: Psi and Delta), no uT data. "
            "It is read by ellipsometry spectra.");
  // An empty type is asked for (unattended: uT).
  ui().clear_log();
  // The log of questions is shared by the tests of this program, so it is cleared first. The one
  // entry counted below then belongs to this call.
  ASSERT_TRUE(read_wvase32_text(f, "", -1.0f).ok());
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].caption, "Import WVASE32 data");
}

TEST(Wvase32Files, ExportWritesTheLinesAndReadsBack) {
  spectrum_record r;
  r.min = 400;
  r.max = 800;
  r.unit = spec_unit_type::nanometer;
  r.values = {0.5f, 0.25f, 0.125f};
  const std::string text = wvase32_text(r, "uT", 0.0f);
  const std::vector<std::string> l = split_text_lines(text);
  // One line before the unit line, the unit line and three rows make five. The rows therefore
  // start at index 2.
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[1], "nm");
  EXPECT_EQ(l[2], "uT\t400.000\t 0.0\t 0.50000\t0");
  // The record stores just its ends, so the position is computed: (800 - 400) / 2 = 200 per step,
  // and 400 + 1 * 200 = 600 for the second value.
  EXPECT_EQ(l[3], "uT\t600.000\t 0.0\t 0.25000\t0");
  EXPECT_EQ(l[4], "uT\t800.000\t 0.0\t 0.12500\t0");
  // Through the export and import tables, with the field's type and angle.
  const fs::path dir = fs::temp_directory_path() / "wvase32_export_test";
  fs::create_directories(dir);
  const std::string file = (dir / "a.dat").string();
  spectrum_export_request request;
  request.spectrum = r;
  // Type and angle travel with the request into every row, and the import context below has to
  // name the same pair to find the rows again.
  request.wvase32_spectrum_type = "pR";
  request.wvase32_file_angle = 70.0f;
  ASSERT_TRUE(export_spectrum_file(file, 6, request).ok);
  spectrum_import_context context;
  context.wvase32_spectrum_type = "pR";
  context.wvase32_search_angle = 70.0f;
  const spectrum_import_result back = import_spectrum_file(file, 17, 0, context);
  // The folder goes before the assertion on the result, because a failed ASSERT leaves the test at
  // once and would skip a later removal.
  fs::remove_all(dir);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.data->grid.min, 400.0f);
  EXPECT_EQ(back.data->grid.max, 800.0f);
  // Exact equality is possible because 0.5, 0.25 and 0.125 are written in full with five decimals
  // and are exact in binary. A value such as 0.123456 would come back rounded.
  EXPECT_EQ(back.data->grid.values, r.values);
  // Terahertz and no unit write no unit line.
  r.unit = spec_unit_type::terahertz;
  EXPECT_EQ(split_text_lines(wvase32_text(r, "uT", 0.0f)).size(), 4u);
}

// ----- NanoCalc, NanoSpec -----

TEST(NanoFiles, NanoCalcAndNanoSpec) {
  // The rows stand in the order 500, 400, 600 and one has blanks around its comma. The values come
  // out as 0.1, 0.2, 0.3, so the reader sorts by position.
  const spectrum_import_result c = read_nanocalc_text("NanoCalc\r\n[data]\r\n500, 0.2\r\n 400 , 0.1\r\n600,0.3\r\n\r\n");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.data->grid.values, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(c.data->unit, spec_unit_type::nanometer);
  // The empty last line is reported by its number, never by its text, and left out.
  ASSERT_EQ(c.messages.boxes.size(), 3u);
  EXPECT_EQ(c.messages.boxes[1], "Line 6 holds no x-y pair (a position and a value separated by a comma expected).");
  EXPECT_EQ(c.messages.boxes[2], "Data point 3");
  // Good rows alone are not enough: without the [data] line the file is refused.
  EXPECT_FALSE(read_nanocalc_text("400, 1\r\n500, 2\r\n").ok());

  // Two heading lines are passed over. Of each row the second item is the position and the fourth
  // the value, so "1 400 x 0.1" gives 0.1 at 400.
  const spectrum_import_result s =
      read_nanospec_text(lines({"head", "head", "  1 400 x 0.1", "2 500 x 0.2", "3 600 x 0.3"}));
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.data->grid.min, 400.0f);
  EXPECT_EQ(s.data->grid.values, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  // Two rows are too few here, whereas the WVASE32 reader accepts two. The limit belongs to each
  // format.
  EXPECT_EQ(first_box(read_nanospec_text(lines({"h", "h", "1 400 x 1", "2 500 x 2"}))), not_enough_points_message);
  const spectrum_import_result short_line =
      read_nanospec_text(lines({"h", "h", "1 400 x 1", "2 500", "3 600 x 3", "4 700 x 4"}));
  ASSERT_TRUE(short_line.ok());
  // The row "2 500" has no fourth item and is left out with a message. The other three rows still
  // reach the minimum, so the import succeeds.
  EXPECT_EQ(short_line.data->grid.values.size(), 3u);
  EXPECT_EQ(short_line.messages.boxes.size(), 3u);
}

// ----- tec5 -----

std::string tec5_single(int data_lines, float scale) {
  // Four lines before the data and one after it give data_lines + 5 lines in total. The value is
  // the whole number scale * (i + 1) with ",5" appended: row 0 is 1.5 at scale 1 and 2.5 at scale
  // 2, row 9 is 10.5 and 20.5.
  std::string s = "a\r\nb\r\nc\r\nd\r\n";
  for (int i = 0; i < data_lines; ++i)
    s += std::to_string(400 + i) + "\t" + std::to_string(static_cast<int>(scale * (i + 1))) + ",5\r\n";
  return s + "end\r\n";
}

TEST(Tec5Files, SingleFileWithReferenceAndMultipleSpectra) {
  // 105 lines give 100 points; a comma is a decimal point.
  const spectrum_import_result r = read_tec5_text(tec5_single(100, 1), 3, std::nullopt);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.data->grid.values.size(), 100u);
  EXPECT_EQ(r.data->grid.min, 400.0f);
  EXPECT_EQ(r.data->grid.max, 499.0f);
  EXPECT_EQ(r.data->grid.values[0], 1.5f);
  EXPECT_EQ(r.data->unit, spec_unit_type::nanometer);
  // With a reference each value is divided by the reference's value of its line.
  const spectrum_import_result ratio = read_tec5_text(tec5_single(100, 1), 3, tec5_single(100, 2));
  ASSERT_TRUE(ratio.ok());
  // The ",5" is not scaled, so the quotient changes from row to row: 0.6 here and about 0.512 at
  // row 9. A reference read one line off would give other numbers, which a constant quotient of
  // 0.5 would hide.
  EXPECT_FLOAT_EQ(ratio.data->grid.values[0], 1.5f / 2.5f);
  EXPECT_FLOAT_EQ(ratio.data->grid.values[9], 10.5f / 20.5f);
  // A reference value of 0 refuses the import.
  EXPECT_FALSE(read_tec5_text(tec5_single(3, 1), 3, lines({"a", "b", "c", "d", "400\t0", "401\t0", "402\t0", "e"})).ok());
  // 6 lines: one point; 5 lines: the message.
  EXPECT_EQ(first_box(read_tec5_text(lines({"a", "b", "c", "d", "e"}), 3, std::nullopt)),
            "Error: tec5 file does not contain enough lines to be processed. No data imported.");
  // Several spectra: spectrum 3 in items 5 and 6, no resampling.
  std::string multi = "x\r\n*** Spectra data ***\r\nh\r\nh\r\n";
  // Row i holds three pairs side by side, with the value k * 10 + i for spectrum k. Tens tell the
  // spectrum and units the row, so 30, 31, 32, 33 can come from the third pair alone.
  for (int i = 0; i < 4; ++i) {
    for (int k = 1; k <= 3; ++k) multi += std::to_string(400 + 10 * i) + "\t" + std::to_string(k * 10 + i) + "\t";
    multi += "\r\n";
  }
  multi += "*** Result data ***\r\nr\r\n";
  const spectrum_import_result m = read_tec5_text(multi, 3, std::nullopt);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.data->grid.min, 400.0f);
  EXPECT_EQ(m.data->grid.max, 430.0f);
  EXPECT_EQ(m.data->grid.values, (std::vector<float>{30, 31, 32, 33}));
  EXPECT_FALSE(read_tec5_text("*** Spectra data ***\r\na\r\nb\r\n1\t2\r\n", 1, std::nullopt).ok());
}

TEST(Tec5Files, OnlyTheFormBasedSpectrumReadsTheReferenceFile) {
  const fs::path dir = fs::temp_directory_path() / "tec5_reference_test";
  fs::create_directories(dir);
  // Measurement and reference share the base name and differ in the extension, which is how the
  // import finds the reference without being given its path.
  std::ofstream(dir / "m.txt", std::ios::binary) << tec5_single(3, 1);
  std::ofstream(dir / "m.t5r", std::ios::binary) << tec5_single(3, 2);
  spectrum_import_context form, nv;
  nv.family = spectrum_family::non_visual;
  const spectrum_import_result a = import_spectrum_file((dir / "m.txt").string(), 25, 0, form);
  const spectrum_import_result b = import_spectrum_file((dir / "m.txt").string(), 25, 0, nv);
  fs::remove_all(dir);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  // The context left at its defaults divides by the reference, 1.5 / 2.5. The non-visual one,
  // reading the same file with the same table index, returns the plain 1.5.
  EXPECT_FLOAT_EQ(a.data->grid.values[0], 1.5f / 2.5f);
  EXPECT_FLOAT_EQ(b.data->grid.values[0], 1.5f);
  // The last extension alone is replaced; the dot in the folder name "b.c" stays.
  EXPECT_EQ(tec5_reference_path("/a/b.c/m.txt"), "/a/b.c/m.t5r");
}

// ----- UltraScan, Minolta, Hitachi -----

std::string ultrascan_with_header() {
  // The wavelengths are in the column titles: (700 - 400) / 10 + 1 = 31 of them. A value is k *
  // 1000 + w, so it names its own origin: 2400 is sample 2 at 400 nm.
  std::string head = "\"Name\",\"Date\",\"Time\"";
  for (int w = 400; w <= 700; w += 10) head += ",\"" + std::to_string(w) + " nm\"";
  std::string s = head + "\r\n";
  for (int k = 1; k <= 2; ++k) {
    s += "\"S" + std::to_string(k) + "\",\"d\",\"t\"";
    for (int w = 400; w <= 700; w += 10) s += "," + std::to_string(k * 1000 + w);
    s += "\r\n";
  }
  return s;
}

TEST(UltraScanFiles, HeaderLayoutOldLayoutAndSampleChoice) {
  // 31 wavelength columns after three label columns; sample 2 without a question.
  ui().clear_log();
  const spectrum_import_result two = read_ultrascan_text(ultrascan_with_header(), 2);
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two.data->grid.values.size(), 31u);
  EXPECT_EQ(two.data->grid.min, 400.0f);
  EXPECT_EQ(two.data->grid.max, 700.0f);
  EXPECT_EQ(two.data->grid.values.front(), 2400.0f);
  EXPECT_EQ(two.data->grid.values.back(), 2700.0f);
  // A sample number given by the caller must not lead to a question. The clearing of the log above
  // makes this check meaningful.
  EXPECT_TRUE(ui().log().empty());
  // Option 0 asks with the sample list; unattended the first sample is taken.
  const spectrum_import_result asked = read_ultrascan_text(ultrascan_with_header(), 0);
  ASSERT_TRUE(asked.ok());
  EXPECT_EQ(asked.data->grid.values.front(), 1400.0f);
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].caption, "HunterLab UltraScan data import");
  // Old layout: a label and 40 values for 360 .. 750 nm.
  std::string old = "\"S1\"";
  // The old layout has no titles, so the positions follow from the count: value i lies at 360 + 10
  // * i nm, and the last one, 39, at 750 nm.
  for (int i = 0; i < 40; ++i) old += "," + std::to_string(i);
  const spectrum_import_result o = read_ultrascan_text(old + "\r\n", 1);
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.data->grid.min, 360.0f);
  EXPECT_EQ(o.data->grid.max, 750.0f);
  EXPECT_EQ(o.data->grid.values[39], 39.0f);
  // The file has two samples, so a third is refused rather than replaced by another one.
  EXPECT_FALSE(read_ultrascan_text(ultrascan_with_header(), 3).ok());
  // A label with two values fits neither the titled layout nor the 40 values of the old one.
  EXPECT_FALSE(read_ultrascan_text("\"S1\",1,2\r\n", 1).ok());
}

TEST(MinoltaFiles, ColumnOfThe360nmHeader) {
  // Five label columns come before the wavelengths, and (740 - 360) / 10 + 1 = 39 columns follow.
  // The reader finds the first of them by its title "360nm".
  std::string head = "No\tName\tDate\tTime\tNote";
  for (int w = 360; w <= 740; w += 10) head += "\t" + std::to_string(w) + "nm";
  auto sample = [](int k) {
    std::string s = std::to_string(k) + "\ts" + std::to_string(k) + "\td\tt\tn";
    // The comma is a decimal one: sample 1 has "1,3" in its fourth wavelength column, read as 1.3.
    // The whole part is the sample number, which shows which row was read.
    for (int i = 0; i < 39; ++i) s += "\t" + std::to_string(k) + "," + std::to_string(i % 10);
    return s;
  };
  // One sample: no question; "360nm" in column 6 gives columns 6 to 44.
  ui().clear_log();
  const spectrum_import_result one = read_minolta_text(lines({head, sample(1)}), 0);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.data->grid.values.size(), 39u);
  EXPECT_EQ(one.data->grid.min, 360.0f);
  EXPECT_EQ(one.data->grid.max, 740.0f);
  EXPECT_EQ(one.data->grid.values[3], 1.3f);
  EXPECT_TRUE(one.data->marks_data_changed);
  EXPECT_TRUE(ui().log().empty());
  // Two samples and option 0: the list is shown; option 2 reads the second.
  ASSERT_TRUE(read_minolta_text(lines({head, sample(1), sample(2)}), 0).ok());
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].caption, "Select Minolta spectrum");
  EXPECT_EQ(read_minolta_text(lines({head, sample(1), sample(2)}), 2).data->grid.values[0], 2.0f);
  // The heading "a\tb" has no 360 nm title, so there is no column to start from and the import
  // stops with a message.
  EXPECT_EQ(first_box(read_minolta_text(lines({"a\tb", sample(1)}), 1)),
            "Error reading Minolta data: Could not identify data column");
  std::string bad = sample(1);
  // Replaces the first "1,3", the value at 390 nm. One unreadable item refuses the whole spectrum,
  // and the message quotes just that item.
  bad.replace(bad.find("1,3"), 3, "xx");
  EXPECT_EQ(first_box(read_minolta_text(lines({head, bad}), 1)),
            "Error reading Minolta file - the following string could not be converted to a number:\n\rxx");
}

TEST(HitachiFiles, CountRangeAndCheck) {
  // The lines hold the count, the two ends of the range, a check value, two lines without data and
  // then the values. This range falls from 800 to 200, so the grid is turned to ascend and the
  // values 1, 2, 3 come out as 3, 2, 1.
  const spectrum_import_result r = read_hitachi_text(lines({"3", "800", "200", "3", "a", "b", "1", "2", "3"}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 200.0f);
  EXPECT_EQ(r.data->grid.max, 800.0f);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(r.data->unit, spec_unit_type::nanometer);
  EXPECT_TRUE(r.data->marks_data_changed);
  // Another check value: the message, the import goes on without the unit.
  const spectrum_import_result other = read_hitachi_text(lines({"2", "200", "800", "4", "a", "b", "1", "2"}));
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(other.data->unit.has_value());
  EXPECT_EQ(first_box(other),
            "Hitachi ASCII format: Unexpected file content.\n\rPlease contact Orvane and attach the file causing the "
            "error.");
  EXPECT_EQ(read_hitachi_text(lines({"1", "200", "800", "3", "a", "b", "1"})).messages.boxes.back(),
            "Number of data points<1. No data imported!");
  // The file declares five values and holds one, so it is refused instead of being filled up.
  EXPECT_FALSE(read_hitachi_text(lines({"5", "200", "800", "3", "a", "b", "1"})).ok());
}

// ----- WINDOW, Quenta P -----

TEST(WindowFiles, ColumnsInMicronGiveNanometres) {
  // Each row has the wavelength and three value columns. Positions are multiplied by 1000: 0.300
  // becomes 300 nm.
  const std::string f = lines({"{ Units, Wavelength Units } SI Microns", "{ Thickness } 3", "0.300 0.1 0.2 0.3",
                               "0.310 0.2 0.3 0.4", "0.320 0.4 0.5 0.6"});
  for (int index = 1; index <= 3; ++index) {
    const spectrum_import_result r = read_window_text(f, index, "f.dat");
    ASSERT_TRUE(r.ok());
    EXPECT_FLOAT_EQ(r.data->grid.min, 300.0f);
    EXPECT_FLOAT_EQ(r.data->grid.max, 320.0f);
    ASSERT_EQ(r.data->grid.values.size(), 3u);
    // The last row holds 0.4, 0.5 and 0.6, which is 0.3 + 0.1 * index, so each index must reach
    // its own column.
    EXPECT_FLOAT_EQ(r.data->grid.values[2], 0.3f + 0.1f * static_cast<float>(index));
    EXPECT_EQ(r.data->unit, spec_unit_type::nanometer);
  }
  EXPECT_EQ(first_box(read_window_text(lines({"{x}", "0.3 1 2 3", "0.4 1 2 3"}), 1, "f.dat")),
            "Warning: not enough data points!\n\rf.dat");
}

TEST(QuentaPFiles, WavelengthAndSpectrumLines) {
  auto file = [](const std::string& wl, const std::string& sp) {
    // These are nine lines, exactly the least number that the reader accepts. Any line taken away
    // would bring the message about too few rows instead of the one under test.
    return lines({"a", "b", "c", "WAVELENGTH;", wl, "Spectrum;", sp, "x", "y"});
  };
  const spectrum_import_result three = read_quenta_p_text(file("380;385;390;", "1;2;3;"));
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three.data->grid.values, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(three.data->grid.min, 380.0f);
  EXPECT_FALSE(three.data->unit.has_value());
  // Without the trailing semicolon only two points are read.
  EXPECT_EQ(read_quenta_p_text(file("380;385;390", "1;2;3")).data->grid.values.size(), 2u);
  const std::string prefix = "Error reading Quenta P file:\n\r";
  // A semicolon ends each number, so "380;" counts as one point, and one point gives no interval.
  EXPECT_EQ(first_box(read_quenta_p_text(file("380;", "1;"))), prefix + "Number of spectral points must be larger than 1");
  EXPECT_EQ(first_box(read_quenta_p_text(lines({"a", "b"}))), prefix + "File must contain at least 9 rows");
  // Two equal wavelengths pass the count check but give the interval 380 - 380 = 0, from which no
  // grid can be built.
  EXPECT_EQ(first_box(read_quenta_p_text(file("380;380;", "1;2;"))), prefix + "Problem with wavelength data: interval is zero!");
  // "Wavelength;" is recognised although the other fixtures write it in capitals. The file fails
  // later, for want of a "Spectrum;" line.
  EXPECT_EQ(first_box(read_quenta_p_text(lines({"a", "b", "c", "Wavelength;", "380;390;", "x", "y", "z", "w"}))),
            prefix + "Spectral data could not be read.");
}

// ----- ex-situ files -----

std::string quenta_blocks(int blocks, int values_per_position) {
  // After the header line each block has eight lines: name, two texts, wavelengths, a label and
  // three rows for positions 0 to 2. A value is b * 100 + p * 10 + i, so block 2 at position 2
  // starts with 220. Wavelengths are written as "1,010", with the comma as thousands separator.
  std::string s = "header\r\n";
  for (int b = 1; b <= blocks; ++b) {
    s += "x;y;Name" + std::to_string(b) + "\r\nSpectrum\r\nunit\r\n";
    for (int i = 0; i < values_per_position; ++i) s += "1,0" + std::to_string(10 + i) + ";";
    s += "\r\nlabel\r\n";
    for (int p = 0; p <= 2; ++p) {
      for (int i = 0; i < values_per_position; ++i) s += std::to_string(b * 100 + p * 10 + i) + ";";
      s += "\r\n";
    }
  }
  return s;
}

TEST(ExsituFiles, QuentaBlocksAndPositions) {
  const std::string f = quenta_blocks(5, 3);
  const auto second = quenta_exsitu_text(f, "Name2", 2);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->grid.values, (std::vector<float>{220, 221, 222}));
  EXPECT_EQ(second->grid.min, 1010.0f);  // thousands separators removed
  EXPECT_EQ(second->grid.max, 1012.0f);
  EXPECT_EQ(second->unit, spec_unit_type::nanometer);
  // The fifth block is beyond the four attempts.
  EXPECT_FALSE(quenta_exsitu_text(f, "Name5", 1).has_value());
  EXPECT_FALSE(quenta_exsitu_text(f, "Other", 1).has_value());
  // The block exists but has no row for position 40, so nothing is returned.
  EXPECT_FALSE(quenta_exsitu_text(f, "Name1", 40).has_value());
  // IIC: no wavelength row; 81 values give 380 .. 780 nm.
  std::string iic = "x;y;T\r\nspectrum\r\nlabel\r\nposition 0\r\n";
  // Without a wavelength row the positions follow from the count of 81: 380 + 5 * 80 = 780 nm.
  for (int i = 0; i < 81; ++i) iic += std::to_string(i) + ";";
  iic += "\r\nend\r\n";
  const auto t = quenta_IIC_exsitu_text(iic, "T", 1);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->grid.values.size(), 81u);
  EXPECT_EQ(t->grid.min, 380.0f);
  EXPECT_EQ(t->grid.max, 780.0f);
}

TEST(ExsituFiles, OstrandTables) {
  // The blank line ends the table. The row at 700 after it must not be read, or the grid would
  // reach beyond 600 and end with a zero.
  const std::string table = "400,1,2,3\r\n500,4,5,6\r\n600,7,8,9\r\n\r\n700,0,0,0\r\n";
  // The name occurs twice before the table, once in lower case with blanks around it, and one more
  // line is passed over before the rows. The arguments 1 and 2 used below select the third item of
  // each row, hence 2, 5, 8.
  const std::string f = "head\r\n  r \r\nx\r\nR\r\nskipped\r\n" + table;
  import_messages m;
  const auto r = ostrand_exsitu_text(f, "R", 1, 2, m);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->grid.min, 400.0f);
  EXPECT_EQ(r->grid.max, 600.0f);
  EXPECT_EQ(r->grid.values, (std::vector<float>{2, 5, 8}));
  EXPECT_EQ(r->unit, spec_unit_type::nanometer);  // the files give wavelengths in nm
  EXPECT_FALSE(ostrand_exsitu_text("R\r\nR\r\nx\r\n400,1\r\n500,2\r\n", "R", 1, 1, m).has_value());
  EXPECT_EQ(m.boxes.back(), not_enough_points_message);
  // With the name on a single line before the same table nothing is found.
  EXPECT_FALSE(ostrand_exsitu_text("R\r\n" + table, "R", 1, 1, m).has_value());
  // The non-visual variant searches from the 30th line on, value in item position + 4.
  std::string nv;
  for (int i = 0; i < 29; ++i) nv += (i == 3 ? "T" : "h") + std::string("\r\n");
  nv += "t\r\nskipped\r\n400,0,0,0,1\r\n500,0,0,0,2\r\n600,0,0,0,3\r\n";
  const auto v = ostrand_exsitu_text_nv(nv, "T", 1, m);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->grid.values, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(v->unit, spec_unit_type::nanometer);
  // Through the field hooks.
  const fs::path dir = fs::temp_directory_path() / "ostrand_exsitu_test";
  fs::create_directories(dir);
  std::ofstream(dir / "o.csv", std::ios::binary) << f;
  nv_generic_y_field field("x");
  field.set_data(1, 2, {7, 8});
  field.spectral_unit = spec_unit_type::wavenumber;
  // The refused import comes first, on a field that already holds values and another unit. The
  // check after it shows the values unchanged, and the successful import then replaces values and
  // unit.
  EXPECT_FALSE(ostrand_exsitu_import(field, (dir / "o.csv").string(), "missing", 1, 2));
  EXPECT_EQ(field.y_data, (std::vector<float>{7, 8}));
  EXPECT_TRUE(ostrand_exsitu_import(field, (dir / "o.csv").string(), "R", 1, 2));
  EXPECT_EQ(field.y_data, (std::vector<float>{2, 5, 8}));
  EXPECT_EQ(field.spectral_unit, spec_unit_type::nanometer);
  fs::remove_all(dir);
}

// A file with a fault on every data line: the first line is named by its
// number, the others counted; no message quotes a line, and the messages do
// not grow with the file.
TEST(NanoFiles, LinesWithoutPairsAreCountedNotQuoted) {
  const std::string marker = "password=Zq7";
  // Each line has two items, so it looks like a pair, but neither is a number. The text is easy to
  // search for in the messages.
  std::string body;
  for (int i = 0; i < 2000; ++i) body += marker + " " + marker + "\r\n";
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "header\r\n";
  struct reader_case {
    const char* name;
    spectrum_import_result result;
    std::string first;  // the message that names the first line
  };
  // The line number expected is the count of lines before the body plus one: 15 headers give 16,
  // one marker line gives 2, two headings give 3.
  const reader_case cases[] = {
      {"customer 1", read_special_1_text(fifteen + body), "Line 16 holds no x-y pair"},
      {"Perkin-Elmer ASCII", read_pe_ascii_text("#DATA\r\n" + body), "Line 2 holds no x-y pair"},
      {"NanoSpec", read_nanospec_text("h\r\nh\r\n" + body), "Line 3 holds no x-y pair"},
      {"NanoCalc", read_nanocalc_text("[data]\r\n" + body), "Line 2 holds no x-y pair"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.result.ok()) << c.name;
    std::string all;
    // Messages can go to boxes or to board lines. Both are gathered, so a quoted line would be
    // found in either place.
    for (const auto& l : c.result.messages.boxes) all += l + "\n";
    for (const auto& l : c.result.messages.board_lines) all += l + "\n";
    EXPECT_EQ(all.find(marker), std::string::npos) << c.name << ": " << all;
    EXPECT_NE(all.find(c.first), std::string::npos) << c.name << ": " << all;
    // Of the 2000 faulty lines one is named and 1999 are counted, which keeps the total at five
    // messages or fewer.
    EXPECT_NE(all.find("1999 further lines hold no x-y pair."), std::string::npos) << c.name << ": " << all;
    EXPECT_LE(c.result.messages.boxes.size() + c.result.messages.board_lines.size(), 5u) << c.name;
  }
}

// ----- customer formats -----

TEST(CustomerFormats, OneToFour) {
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "header\r\n";
  EXPECT_EQ(first_box(read_special_1_text(fifteen + "400,1\r\n")), not_enough_points_message);
  // After the 15 header lines two rows are enough. They may use a blank or a comma as separator
  // and come in any order: 500 stands before 400 here, and the values are returned as 1, 2.
  const spectrum_import_result one = read_special_1_text(fifteen + "  500 2\r\n400,1\r\n");
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.data->grid.values, (std::vector<float>{1, 2}));

  // The line after FILE gives start, end and, as its fourth item, the count. 501 values from 300
  // to 800 make a step of 500 / 500 = 1 nm.
  std::string two = "x\r\nFILE info\r\n300 800 0 501\r\nINTENSITY\r\n";
  for (int i = 0; i < 501; ++i) two += std::to_string(i) + "\r\n";
  const spectrum_import_result t = read_special_2_text(two);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.data->grid.min, 300.0f);
  EXPECT_EQ(t.data->grid.max, 800.0f);
  EXPECT_EQ(t.data->grid.values.size(), 501u);
  EXPECT_EQ(t.data->unit, spec_unit_type::nanometer);
  // This file has the range line but no INTENSITY line, so its structure is refused.
  EXPECT_EQ(first_box(read_special_2_text("FILE\r\n300 800 0 3\r\n1\r\n")), customer_structure_message);

  const spectrum_import_result three =
      read_special_3_text("h\r\nLambda\r\nh2\r\n400 1 2 3 4 0.5 9\r\n550 1 2 3 4 0.6\r\n700 1 2 3 4 0.7\r\n");
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three.data->grid.min, 400.0f);
  EXPECT_EQ(three.data->grid.max, 700.0f);
  // The value is the sixth item, so a seventh (the 9 in the first row) is ignored and may be
  // missing.
  EXPECT_EQ(three.data->grid.values, (std::vector<float>{0.5f, 0.6f, 0.7f}));
  EXPECT_EQ(first_box(read_special_3_text("400 1 2 3 4 5\r\n")), customer_structure_message);

  // A line starting with NM, in either case, opens a spectrum, and its rows run up to the next
  // one. The second block is chosen by 2, and its rows must not mix with the neighbours'.
  const std::string four = "NM a\r\nU 400 x 1\r\nU 500 x 2\r\nnm b\r\nu 400\tx 3\r\nu 600 x 4\r\nu 800 x 5\r\nNM c\r\nU 1 x 1\r\nU 2 x 2\r\n";
  const spectrum_import_result f2 = read_special_4_text(four, 2);
  ASSERT_TRUE(f2.ok());
  EXPECT_EQ(f2.data->grid.min, 400.0f);
  EXPECT_EQ(f2.data->grid.max, 800.0f);
  EXPECT_EQ(f2.data->grid.values, (std::vector<float>{3, 4, 5}));
  EXPECT_EQ(first_box(read_special_4_text(four, 4)), customer_structure_message);
  ui().clear_log();
  // With 0 the user is asked; unattended the first block is taken. The range in the question, 1
  // ... 3, is the number of blocks found.
  EXPECT_EQ(read_special_4_text(four, 0).data->grid.values, (std::vector<float>{1, 2}));
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].caption, "Select input spectrum");
  EXPECT_EQ(ui().log()[0].text, "Select from the range 1 ... 3: ");
}

std::string kanal_file(bool rising) {
  std::string s = "head\r\n\tKanal 1 data\r\nA B C D E F\r\n";
  for (int i = 0; i < 32; ++i) {
    // Without rising the same 32 rows are written backwards, from 710 down to 400, so the two
    // files differ in order alone.
    const int k = rising ? i : 31 - i;
    const double x = 400 + 10 * k;
    s += std::to_string(static_cast<int>(x));
    // Spectrum j is the straight line j * (x / 100) + 1, with decimal commas.
    for (int j = 1; j <= 6; ++j) {
      // For example spectrum 3 at 400 is 3 * 400 / 100 + 1 = 13, written as "13,000000".
      std::string v = std::to_string(j * x / 100 + 1);
      v.replace(v.find('.'), 1, ",");
      s += "\t" + v;
    }
    s += "\r\n";
  }
  return s;
}

TEST(CustomerFormats, FiveSplinesTo500Points) {
  const spectrum_import_result r = read_special_5_text(kanal_file(true), 3);
  ASSERT_TRUE(r.ok());
  const spectrum_grid& g = r.data->grid;
  EXPECT_EQ(g.min, 400.0f);
  EXPECT_EQ(g.max, 710.0f);
  ASSERT_EQ(g.values.size(), 500u);
  // A natural cubic spline reproduces a straight line exactly.
  for (std::size_t i = 0; i < g.values.size(); ++i) {
    // 500 points have 499 intervals over the 310 nm from 400 to 710, so the file's own positions
    // mostly fall between grid points and the values there are truly interpolated.
    const double x = 400 + 310.0 * static_cast<double>(i) / 499;
    EXPECT_NEAR(g.values[i], 3 * x / 100 + 1, 1e-4) << i;
  }
  // The spline needs ascending positions. Falling rows are not sorted first, as NanoCalc rows are,
  // but end in an error.
  EXPECT_EQ(first_box(read_special_5_text(kanal_file(false), 1)), "Error in spline interpolation ...");
  EXPECT_EQ(first_box(read_special_5_text("no channel line\r\n", 1)), "Unexpected file structure - no data imported!");
  std::string bad = kanal_file(true);
  // The row at 410 is the fifth line of the file but the second data row. The message says 2, so
  // it counts from the first data row.
  bad.replace(bad.find("410\t"), 4, "x10\t");
  EXPECT_EQ(first_box(read_special_5_text(bad, 1)), "Error occured in line 2");
}

}  // namespace
