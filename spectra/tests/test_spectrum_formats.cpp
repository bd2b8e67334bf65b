// Spectrum files: filter tables, the standard format, x-y and csv text, xlsx
// through the workbook, and the field hooks.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <memory>
#include <string>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "spectra/data_column_field.h"
#include "spectra/spectrum_formats.h"
#include "views/report_window.h"

namespace fs = std::filesystem;

namespace {

// Drives spectrum import and export on text in memory, on files in a test folder and through a
// workbook, and compares bytes, values and messages. The fixture swaps two shared services: a
// headless interaction answers questions from a queue and logs messages, and a factory supplies
// workbooks; both must be reset after each test. A format index picks the reader or writer, and
// the result carries the data or the messages, with a retry flag on imports. The field hooks go
// one step further and store an accepted result in a field, leaving the field alone on failure.
class SpectrumFiles : public ::testing::Test {
 protected:
  // The raw pointer is taken before the move, since h is null afterwards. The service owns the
  // object from then on, so headless_ is only for queueing answers and reading the log while the
  // test runs.
  void SetUp() override {
    dir_ = make_test_folder("spectrum_formats");
    auto h = std::make_unique<headless_interaction>();
    headless_ = h.get();
    previous_ = set_user_interaction_service(std::move(h));
    set_private_workbook_factory([] { return std::make_unique<Treport_window>(); });
  }
  // The factory, dialog handler and interaction service outlive a single test, so all three are
  // put back here; a handler left installed would answer the exports of the next test.
  void TearDown() override {
    set_private_workbook_factory(nullptr);
    set_export_dialog_handler(nullptr);
    set_user_interaction_service(std::move(previous_));
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // An unreadable file gives the text "<missing>", so a comparison fails with a visible reason
  // instead of reading an empty optional.
  std::string read(const std::string& name) const { return read_file_text(path(name)).value_or("<missing>"); }

  fs::path dir_;
  headless_interaction* headless_ = nullptr;
  std::unique_ptr<user_interaction> previous_;
};

// Five values over 400 to 800 make a step of 100. Each value is a sum of powers of two with at
// most three decimals, so the expected texts hold it exactly; one negative value and a zero cover
// sign and padding.
spectrum_record five_points() {
  spectrum_record r;
  r.min = 400;
  r.max = 800;
  r.values = {0.5f, 0.25f, -0.125f, 1.5f, 0.0f};
  r.unit = spec_unit_type::nanometer;
  r.comment = "Glass sample";
  return r;
}

}  // namespace

TEST(FilterTables, ImportAndExportEntries) {
  const auto& form = import_format_table(spectrum_family::form_based);
  const auto& nv = import_format_table(spectrum_family::non_visual);
  ASSERT_EQ(form.size(), 27u);
  ASSERT_EQ(nv.size(), 27u);
  // Table position i holds index i + 1, and both families use the same pattern at the same index.
  // Only then does a number picked in one family's dialog mean the same file type in the other;
  // the texts may differ, as entry 27 shows.
  for (int i = 0; i < 27; ++i) {
    EXPECT_EQ(form[static_cast<std::size_t>(i)].index, i + 1);
    EXPECT_STREQ(form[static_cast<std::size_t>(i)].pattern, nv[static_cast<std::size_t>(i)].pattern);
  }
  // rfind with start position 0 can match only at the beginning, so this tests a prefix and leaves
  // the rest of the long filter open.
  EXPECT_EQ(dialog_filter(form).rfind("VEXOR standard format|*.std|xy-format (spreadsheet)|*.*|JCAMP format|*.dx;*.jdx;*.jcm|", 0),
            0u);
  EXPECT_STREQ(format_entry(form, 27)->filter_text, "Excel 2007");
  EXPECT_STREQ(format_entry(nv, 27)->filter_text, "Excel file");
  EXPECT_STREQ(format_entry(form, 25)->filter_text, "Te5 text file");
  EXPECT_STREQ(format_entry(nv, 21)->filter_text, "Window text file, transmission");
  // Lookup is 1-based: 0 and 28 lie just outside 1 to 27 and give null, so a caller has to test
  // the pointer before using it.
  EXPECT_EQ(format_entry(form, 0), nullptr);
  EXPECT_EQ(format_entry(form, 28), nullptr);
  const auto& out = export_format_table(spectrum_family::form_based);
  // The export list has its own numbering. The workbook format is 7 here but 27 in the import
  // list, so an index must not be carried from one list to the other.
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(dialog_filter(out),
            "VEXOR standard format|*.std|xy-format (spreadsheet)|*.xy|SpectraCalc format|*.spc|Perkin-Elmer "
            "format|*.sp|Comma separated text file|*.csv|Woollam text file|*.dat|Excel file|*.xlsx");
}

TEST(StandardFormat, LayoutOfTheFile) {
  // Width 10 and 5 decimals apply to the values only: 0.5 becomes three blanks and 0.50000. The
  // two limits keep their fixed exponent form, followed by the point count with the column count,
  // and then the comment.
  const std::string text = standard_text(five_points(), 10, 5);
  EXPECT_EQ(text,
            " 4.00000000000000E+0002\r\n"
            " 8.00000000000000E+0002\r\n"
            "5 1\r\n"
            "Glass sample\r\n"
            "   0.50000\r\n"
            "   0.25000\r\n"
            "  -0.12500\r\n"
            "   1.50000\r\n"
            "   0.00000\r\n");
  // A value wider than its column is written whole.
  spectrum_record r = five_points();
  // 0.50000 needs 7 characters and the width is 3. The line ends on both sides show that it is
  // neither cut nor padded.
  EXPECT_NE(standard_text(r, 3, 5).find("\r\n0.50000\r\n"), std::string::npos);
}

TEST_F(SpectrumFiles, StandardFileRoundTripIsByteExact) {
  spectrum_export_request request;
  request.spectrum = five_points();
  // Neither limit is an exact decimal, yet both must come back equal as floats. The head writes 15
  // significant digits, more than the 9 a float needs.
  request.spectrum.min = 1234.567f;
  request.spectrum.max = 0.1f;  // a descending grid that is no decimal number
  // The literal is split before C because C is a hex digit and would otherwise become part of the
  // \xB0 escape.
  request.spectrum.comment = "Probe \xC3\xA4 20\xC2\xB0" "C";  // non-ASCII, stored as Windows-1252
  // Five decimals lose digits here: 1/3 is written as 0.33333 and 1e-6 as zero. The test therefore
  // compares two files and not the values; 12345.678 also takes 11 characters, one more than its
  // column.
  request.spectrum.values = {1.0f / 3, 12345.678f, -0.00001f, 7, 1e-6f};
  ASSERT_TRUE(export_spectrum_file(path("a.std"), 1, request).ok);
  const std::string first = read("a.std");
  EXPECT_NE(first.find("Probe \xE4 20\xB0" "C\r\n"), std::string::npos);

  spectrum_import_result r = import_spectrum_file(path("a.std"), 1, 0, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 1234.567f);
  EXPECT_EQ(r.data->grid.max, 0.1f);
  EXPECT_EQ(*r.data->comment, request.spectrum.comment);
  EXPECT_TRUE(r.data->marks_data_changed);
  EXPECT_FALSE(r.data->unit);  // the format names no unit

  // Exporting what was imported must give the same bytes, which shows that the rounding of the
  // first export is the only loss and does not grow with further round trips.
  spectrum_export_request again;
  again.spectrum.min = r.data->grid.min;
  again.spectrum.max = r.data->grid.max;
  again.spectrum.values = r.data->grid.values;
  again.spectrum.comment = *r.data->comment;
  ASSERT_TRUE(export_spectrum_file(path("b.std"), 1, again).ok);
  EXPECT_EQ(read("b.std"), first);
}

TEST_F(SpectrumFiles, StandardFileColumnsAndPairs) {
  // Three columns of values: the headless answer is the default, the last column.
  spectrum_import_result three = read_standard_text("400\n800\n3 3\nc\n1 2 3\n4 5 6\n7 8 9\n", 0);
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three.data->grid.values, (std::vector<float>{3, 6, 9}));
  // Answers out of range are asked again.
  headless_->queue_answer("0");
  headless_->queue_answer("4");
  headless_->queue_answer("2");
  spectrum_import_result second = read_standard_text("400\n800\n3 3\nc\n1 2 3\n4 5 6\n7 8 9\n", 0);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.data->grid.values, (std::vector<float>{2, 5, 8}));
  // Pairs with three columns: default column 1 after x.
  spectrum_import_result pairs = read_standard_text("0\n0\n3 3\nc\n800 1 2 3\n600 4 5 6\n400 7 8 9\n", 0);
  ASSERT_TRUE(pairs.ok());
  // Limits of 0 and 0 in the head announce x-y pairs, so the range comes from the x values. The
  // lines run from 800 down to 400 and are turned round: column 1 reads 1, 4, 7 in the file and
  // arrives as 7, 4, 1.
  EXPECT_EQ(pairs.data->grid.min, 400);
  EXPECT_EQ(pairs.data->grid.values, (std::vector<float>{7, 4, 1}));
  // import_multi_standard: the column given.
  spectrum_import_result given = read_standard_text("0\n0\n3 3\nc\n800 1 2 3\n600 4 5 6\n400 7 8 9\n", 3);
  ASSERT_TRUE(given.ok());
  EXPECT_EQ(given.data->grid.values, (std::vector<float>{9, 6, 3}));
}

TEST_F(SpectrumFiles, StandardPairsInAnyOrderArriveAtTheirPositions) {
  // Each y is its x divided by 100, so a value that landed at the wrong grid position would show
  // up directly in the expected list.
  spectrum_import_result r = read_standard_text("0\n0\n5 1\nc\n400 4\n500 5\n800 8\n700 7\n600 6\n", 1);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.min, 400);
  EXPECT_EQ(r.data->grid.max, 800);
  EXPECT_EQ(r.data->grid.values, (std::vector<float>{4, 5, 6, 7, 8}));
}

TEST_F(SpectrumFiles, MalformedStandardFilesLeaveTheFieldUnchanged) {
  struct row {
    std::string text;
    std::string message;
  };
  const std::vector<row> table = {
      {"400\n800\n1 1\nc\n5\n", wrong_point_count_message},
      {"400\n800\n-3 1\nc\n", wrong_point_count_message},
      {"400\n800\n5 1\nc\n1\n2\nthree\n4\n5\n", "line 7: value 1 is not a number."},
      {"400\n800\n5 1\nc\n1\n2\n3\n", "the file ends after 3 of the 5 points that line 3 declares."},
      {"400\nabc\n5 1\nc\n1\n2\n3\n4\n5\n", "line 2: the maximum is not a number."},
      {"400\n800\n2000000000 1\nc\n1\n2\n", "the file ends after 2 of the 2000000000 points that line 3 declares."},
      {"0\n0\n3 1\nc\n400 1\n400 2\n500 3\n", "Problem with xy-import: x = 400 is given twice, with y = 1 and y = 2!"},
      {"", "the file ends after 0 lines, before the head of 4 lines"},
      // A head of one data column over lines of two: the x values would be
      // taken as the measurement.
      {"400\n800\n3 1\nc\n400 0.1\n600 0.2\n800 0.3\n",
       "line 5: 2 numbers where the head (line 3) declares 1 data column (1 per line)."},
      {"400\n800\n3 2\nc\n0.1 0.2\n0.3\n0.5 0.6\n",
       "line 6: 1 number where the head (line 3) declares 2 data columns (2 per line)."},
      {"0\n0\n2 1\nc\n400 0.1\n800 0.2\n", "the file holds 2 x-y pairs"},
      {"400\n800\nfive 1\nc\n1\n", "line 3: no number of points followed by the number"},
      // Blank lines (LF, CR LF, CR) are passed over and still counted.
      {"400\n800\n3 1\nc\n1\n\n\r\nx\n3\n", "line 8: value 1 is not a number."},
      {"400\r800\r3 1\rc\r1\r\r2\r \r", "the file ends after 2 of the 3 points that line 3 declares."},
  };
  nv_generic_y_field field("test");
  // One field serves all rows, with contents that no row would produce, so a partial store by any
  // of them is noticed.
  field.set_data(1, 2, {9, 9, 9});
  for (std::size_t i = 0; i < table.size(); ++i) {
    write("bad.std", table[i].text);
    EXPECT_FALSE(import_spectrum_into(field, path("bad.std"), 1, 0, spectrum_family::non_visual)) << i;
    EXPECT_EQ(field.y_data, (std::vector<float>{9, 9, 9})) << i;
    EXPECT_EQ(field.min, 1);
    EXPECT_EQ(field.max, 2);
    ASSERT_FALSE(headless_->log().empty()) << i;
    // The log grows from row to row, so the message of the current import is its last entry.
    const std::string text = headless_->log().back().text;
    // Messages starting with "line" or "the file" are read errors and are looked up as part of a
    // longer text; the others must match in full.
    if (table[i].message.rfind("line", 0) == 0 || table[i].message.rfind("the file", 0) == 0) {
      // A read error names the file, the line and the fault.
      EXPECT_EQ(text.rfind(std::string(input_failed_message) + " " + path("bad.std") + ", ", 0), 0u) << text;
      EXPECT_NE(text.find(table[i].message), std::string::npos) << i << ": " << text;
    } else {
      EXPECT_EQ(text, table[i].message) << i;
    }
  }
}

TEST_F(SpectrumFiles, FieldHookTakesTheImport) {
  Tgeneric_y_field field("spectrum");
  // The file carries no unit, so micron is set beforehand to show that the import leaves it alone
  // while replacing range, values and comment.
  field.spectral_unit = spec_unit_type::micron;
  write("ok.std", "400\n800\n5 1\nNew comment\n1\n2\n3\n4\n5\n");
  ASSERT_TRUE(import_spectrum_into(field, path("ok.std"), 1, 0, spectrum_family::form_based));
  EXPECT_EQ(field.no_points, 5);
  EXPECT_EQ(field.min, 400);
  EXPECT_EQ(field.max, 800);
  EXPECT_EQ(field.y_data, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(field.comment, "New comment");
  EXPECT_EQ(field.spectral_unit, spec_unit_type::micron);  // the range dialog decides the unit
  EXPECT_TRUE(field.data_changed);
}

TEST_F(SpectrumFiles, XyImportLimitsDifferByClass) {
  // With a step of 1, the range 0 to 200000 would need 200001 points, more than either limit. The
  // default context is cut to 100000 points and the non_visual one to 10000.
  write("wide.txt", "0.0 0\n1.0 1\n200000 2\n");
  spectrum_import_context form;
  spectrum_import_context nv;
  nv.family = spectrum_family::non_visual;
  spectrum_import_result a = import_spectrum_file(path("wide.txt"), 2, 0, form);
  spectrum_import_result b = import_spectrum_file(path("wide.txt"), 2, 0, nv);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(a.data->grid.values.size(), 100000u);
  EXPECT_EQ(b.data->grid.values.size(), 10000u);
}

TEST_F(SpectrumFiles, EveryEntryIsBuiltAndUnknownIndexesDoNothing) {
  for (auto family : {spectrum_family::form_based, spectrum_family::non_visual}) {
    for (const auto& e : import_format_table(family)) EXPECT_TRUE(e.available) << e.filter_text;
    for (const auto& e : export_format_table(family)) EXPECT_TRUE(e.available) << e.filter_text;
  }
  write("x.dx", "##TITLE=x\n");
  // An index past the table fails without any message, unlike a file that cannot be read; the
  // caller gets only ok() as false.
  spectrum_import_result none = import_spectrum_file(path("x.dx"), 28, 0, {});
  EXPECT_FALSE(none.ok());
  EXPECT_TRUE(none.messages.empty());

  spectrum_export_request request;
  request.spectrum = five_points();
  // export_to_file_2 numbers formats as the import list: 3 is JCAMP, which has no writer.
  export_result three = export_spectrum_file_by_import_index(path("three.std"), 3, request);
  EXPECT_FALSE(three.ok);
  EXPECT_TRUE(three.messages.empty());
  EXPECT_FALSE(fs::exists(path("three.std")));
  EXPECT_TRUE(export_spectrum_file_by_import_index(path("one.std"), 1, request).ok);
}

TEST_F(SpectrumFiles, UnreadableFileIsTriedFiveTimes) {
  // A missing file counts as a fault that may pass, so the tries are used up and the giving-up
  // message is the last box.
  spectrum_import_result r = import_spectrum_file_with_retries(path("missing.std"), 1, 0, {});
  EXPECT_FALSE(r.ok());
  ASSERT_FALSE(r.messages.boxes.empty());
  EXPECT_EQ(r.messages.boxes.back(), import_given_up_message);
}

// A FIFO (or a folder) named as a measurement is refused at once: opening a
// FIFO for reading would wait for a writer, and trying again does not help.
TEST_F(SpectrumFiles, NonRegularFilesAreRefusedAtOnceWithoutRetries) {
  const std::string fifo = path("measured.std");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(path("folder.std"));
  for (const std::string& name : {fifo, path("folder.std")}) {
    // The import runs on another thread so that a blocked open can be timed. Capturing name by
    // reference is valid because both branches wait for the thread before the loop moves on.
    auto pending = std::async(std::launch::async, [&] { return import_spectrum_file_with_retries(name, 1, 0, {}); });
    if (pending.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
      // Release a reader that waits for a writer, then report the fault.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      pending.wait();
      FAIL() << name << " blocked the import";
    }
    const spectrum_import_result r = pending.get();
    EXPECT_FALSE(r.ok());
    // Exactly one board line shows that a single try was made.
    ASSERT_EQ(r.messages.board_lines.size(), 1u) << name;
    EXPECT_NE(r.messages.board_lines[0].find(name), std::string::npos);
    EXPECT_NE(r.messages.board_lines[0].find("not a regular file"), std::string::npos);
    for (const auto& box : r.messages.boxes) EXPECT_NE(box, import_given_up_message);
  }
  // Reading the FIFO's bytes does not wait either.
  std::string error;
  EXPECT_FALSE(read_file_text(fifo, &error));
  EXPECT_NE(error.find("Not a file"), std::string::npos) << error;
}

TEST_F(SpectrumFiles, XyAndCsvText) {
  spectrum_record r;
  r.min = 1000;
  r.max = 1002;
  r.values = {0.5f, 1.25f, 2};
  text_export_format f;  // 10/5 and 10/5
  // There is no separator in the x-y text: 1000.00000 fills its 10 characters, and the gap before
  // 0.50000 is only the padding of the y column. The csv text puts a comma between the same two
  // columns.
  EXPECT_EQ(xy_text(r, f), "1000.00000   0.50000\r\n1001.00000   1.25000\r\n1002.00000   2.00000\r\n");
  EXPECT_EQ(csv_text(r, f), "1000.00000,   0.50000\r\n1001.00000,   1.25000\r\n1002.00000,   2.00000\r\n");
  // The fixed form ignores the format settings: two columns of 12 characters with 6 decimals, a
  // comma and the line end make 27 characters.
  EXPECT_EQ(csv_text_fixed(r).substr(0, 27), " 1000.000000,    0.500000\r\n");
  // Whatever the widths, the x-y reader of the system reads the file back.
  import_messages m;
  // The values need no more than two decimals, so 4 decimals keep them exact and the comparison
  // can be for equality.
  auto g = import_xy_text(xy_text(r, text_export_format{12, 3, 9, 4}), 0, 100000, "f", m);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->values, r.values);
  auto c = import_xy_text(csv_text(r, f), 0, 100000, "f", m);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->values, r.values);
}

TEST_F(SpectrumFiles, ExportDialogCancelledOrInvalidWritesNothing) {
  spectrum_export_request request;
  request.spectrum = five_points();
  // An empty optional stands for a cancelled dialog. That is reported in one box and must not
  // leave a file behind.
  set_export_dialog_handler([](const export_dialog_request&) { return std::nullopt; });
  export_result cancelled = export_spectrum_file(path("c.std"), 1, request);
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancelled.messages.boxes, std::vector<std::string>{no_output_message});
  EXPECT_FALSE(fs::exists(path("c.std")));

  set_export_dialog_handler([](const export_dialog_request& q) {
    EXPECT_EQ(q.caption, "x-y format (spreadsheet)");
    // The second answer is not a number, which refuses the export as a whole although the other
    // three are valid.
    return std::vector<std::string>{"12", "x", "10", "2"};
  });
  EXPECT_FALSE(export_spectrum_file(path("c.xy"), 2, request).ok);
  EXPECT_FALSE(fs::exists(path("c.xy")));

  set_export_dialog_handler([](const export_dialog_request& q) {
    EXPECT_EQ(q.caption, "Standard data format parameters");
    // The dialog is offered the widths held in the request, still 10 and 5 after the refused
    // answers above.
    EXPECT_EQ(q.values, (std::vector<std::string>{"10", "5"}));
    // The leading blank in " 8" is tolerated. Accepted answers are written back into
    // request.format, so the request has to be modifiable and a later export starts from 8 and 2.
    return std::vector<std::string>{" 8", "2"};
  });
  ASSERT_TRUE(export_spectrum_file(path("d.std"), 1, request).ok);
  EXPECT_EQ(request.format.y_size, 8);
  EXPECT_EQ(request.format.y_decimals, 2);
  EXPECT_NE(read("d.std").find("\r\n    0.50\r\n"), std::string::npos);
}

TEST_F(SpectrumFiles, FailedExportKeepsTheOldFileAndReports) {
  write("keep.std", "old content");
  spectrum_export_request request;
  request.spectrum = five_points();
  // The folder is gone: nothing can be written there.
  export_result r = export_spectrum_file(path("gone/keep.std"), 1, request);
  EXPECT_FALSE(r.ok);
  ASSERT_FALSE(r.messages.board_lines.empty());
  EXPECT_EQ(r.messages.board_lines[0], not_exported_message);
  // A target that cannot be replaced (a folder of that name) stays as it was.
  fs::create_directories(path("target.std"));
  // The file inside makes the folder non-empty, so it cannot quietly be removed to make room for
  // the export.
  write("target.std/inside", "x");
  EXPECT_FALSE(export_spectrum_file(path("target.std"), 1, request).ok);
  EXPECT_TRUE(fs::is_directory(path("target.std")));
  // Replacing a file leaves no temporary file beside it.
  ASSERT_TRUE(export_spectrum_file(path("keep.std"), 1, request).ok);
  EXPECT_EQ(read("keep.std"), standard_text(request.spectrum, 10, 5));
  int files = 0;
  // The iterator does not descend, so target.std is seen as a folder and its content is not
  // counted. A count of 1 is keep.std alone, which also rules out leftovers of the failed exports.
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(SpectrumFiles, XlsxRoundTripLeavesTheSpectrumUnchanged) {
  spectrum_record r;
  r.min = 400;
  r.max = 800;
  // Sine values have no short decimal form, so the equality below holds only if the cells keep
  // every float exactly, with no rounding to a display width.
  for (int i = 0; i < 101; ++i) r.values.push_back(static_cast<float>(std::sin(i * 0.1) * 0.37 + 0.5));
  ASSERT_TRUE(export_xlsx_file(path("s.xlsx"), r, 1, 1).ok);
  spectrum_import_result back = import_spectrum_file(path("s.xlsx"), 27, 0, {});
  ASSERT_TRUE(back.ok()) << (back.messages.board_lines.empty() ? "" : back.messages.board_lines[0]);
  EXPECT_EQ(back.data->grid.min, r.min);
  EXPECT_EQ(back.data->grid.max, r.max);
  EXPECT_EQ(back.data->grid.values, r.values);

  // Through the field hooks of both classes.
  nv_generic_y_field source("source");
  source.set_data(-2.5f, 7.5f, {1, 2, 3, 4, 5});
  // Export index 7 and import index 27 name the same workbook format. The source and target fields
  // are of different classes, so the file must not depend on the class that wrote it.
  ASSERT_TRUE(export_spectrum_from(source, path("f.xlsx"), 7, false, spectrum_family::non_visual));
  Tgeneric_y_field target("target");
  ASSERT_TRUE(import_spectrum_into(target, path("f.xlsx"), 27, 0, spectrum_family::form_based));
  EXPECT_EQ(target.min, -2.5f);
  EXPECT_EQ(target.max, 7.5f);
  EXPECT_EQ(target.y_data, source.y_data);
}

TEST_F(SpectrumFiles, XlsxRowsEndAtTheFirstNonNumber) {
  Treport_window book;
  const std::string sheet = book.active_sheet_name();
  for (int row = 1; row <= 6; ++row) {
    book.write_cell_number(sheet, row, 1, 400 + 100 * row);
    book.write_cell_number(sheet, row, 2, row);
  }
  // Rows 1 to 6 hold x from 500 to 1000. The text in the y cell of row 5 ends the data, so rows 1
  // to 4 remain with a maximum of 800, and row 6 is not picked up again although it holds numbers.
  book.write_cell_text(sheet, 5, 2, "n/a");
  ASSERT_TRUE(book.savetofile(path("rows.xlsx"), "2007"));
  spectrum_import_result r = import_xlsx_file(path("rows.xlsx"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.max, 800);
  EXPECT_EQ(r.data->grid.values.size(), 4u);

  Treport_window two;
  two.write_cell_number(two.active_sheet_name(), 1, 1, 400);
  two.write_cell_number(two.active_sheet_name(), 1, 2, 1);
  two.write_cell_number(two.active_sheet_name(), 2, 1, 500);
  two.write_cell_number(two.active_sheet_name(), 2, 2, 2);
  ASSERT_TRUE(two.savetofile(path("two.xlsx"), "2007"));
  // Two rows of numbers are too few for a spectrum. This refusal leaves the retry flag set, unlike
  // the one for too many worksheets.
  spectrum_import_result few = import_xlsx_file(path("two.xlsx"));
  EXPECT_FALSE(few.ok());
  EXPECT_TRUE(few.retry);

  // An xlsx file is a zip archive, which starts with PK. This one has the right first bytes but no
  // archive behind them, so a check of the start alone would accept it.
  write("broken.xlsx", "PK not really a workbook");
  EXPECT_FALSE(import_xlsx_file(path("broken.xlsx")).ok());
}

// A workbook refused for what it holds (more worksheets than are read) is
// refused at the first try: reading the same bytes again gives the same
// refusal, so it is neither tried again nor given up on.
TEST_F(SpectrumFiles, AWorkbookRefusedForItsContentIsNotTriedAgain) {
  Treport_window book;
  // 1025 created sheets exceed the limit of 1024 whether or not a new book already has one.
  for (int i = 0; i < 1025; ++i) book.create_sheet("S" + std::to_string(i));
  ASSERT_TRUE(book.savetofile(path("sheets.xlsx"), "2007"));
  // The message board is shared, so it is emptied first; the count below then covers this import
  // alone, and one line means one try.
  message_board().clear();
  const spectrum_import_result r = import_spectrum_file_with_retries(path("sheets.xlsx"), 27, 0, {});
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.retry);
  for (const auto& box : r.messages.boxes) EXPECT_NE(box, import_given_up_message);
  const auto lines = message_board().lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("more than 1024 worksheets") != std::string::npos; }),
            1)
      << ::testing::PrintToString(lines);
  // A workbook that cannot be read now (it is not there yet) may be there
  // at the next try.
  const spectrum_import_result missing = import_xlsx_file(path("missing.xlsx"));
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(missing.retry);
}

TEST_F(SpectrumFiles, WithoutAWorkbookComponentXlsxIsRefusedClearly) {
  // Removes the factory that SetUp installed. The export must then fail with a box for the user
  // and without creating the file.
  set_private_workbook_factory(nullptr);
  export_result r = export_xlsx_file(path("n.xlsx"), five_points(), 1, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.messages.boxes.empty());
  EXPECT_FALSE(fs::exists(path("n.xlsx")));
}
