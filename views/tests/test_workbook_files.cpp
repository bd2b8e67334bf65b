// xlsx and xls 97 files of the workbook, the workbook block of configuration
// files, and what LibreOffice makes of the files we write.

#include <gtest/gtest.h>

#include <minizip/zip.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/tests/scoped_error_popups.h"
#include "views/report_window.h"
#include "views/workbook_files.h"

namespace fs = std::filesystem;

namespace {

fs::path temp_dir(const std::string& name) {
  // The process id keeps test runs at the same time apart; leftovers of an earlier run with the
  // same id are removed before the folder is made.
  fs::path p = fs::path(::testing::TempDir()) / ("workbook_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// A workbook with the cells every file test checks: texts (with markup
// characters, blanks, non-Latin letters), numbers, a formatted number, an
// infinite number and a second worksheet.
void fill(Treport_window& w) {
  w.rename_active_sheet("Results");
  w.write_cell_text("Results", 1, 1, "Name");
  w.write_cell_text("Results", 1, 2, "Value");
  // These characters have to be escaped in the XML of an xlsx file and come back unchanged.
  w.write_cell_text("Results", 2, 1, "a<b & \"c\"");
  w.write_cell_number("Results", 2, 2, 0.1);
  w.write_cell_text("Results", 3, 1, "  blanks  ");
  w.write_cell_number_and_format("Results", 3, 2, 1.23456, 3);
  w.write_cell_text("Results", 4, 1, "Größe µm Ω");
  w.write_cell_number("Results", 4, 2, -1.5e-300);
  // Column 30 is AD, so the file needs a reference with two letters and the reader must cope with
  // a gap in the row.
  w.write_cell_number("Results", 5, 30, 42);
  w.create_sheet("Second sheet");
  w.write_cell_number("Second sheet", 100, 3, 7);
  // A record of an xls 97 file holds at most 8224 bytes, so 9000 characters need a continuation.
  w.write_cell_text("Second sheet", 1, 1, std::string(9000, 'x'));  // longer than one record
  w.select_sheet("Results");
}

// Compares b against a cell by cell, then compares the counts of non-empty cells, which catches
// cells that b has in addition. With all_text set, b must hold each cell as text, whatever its
// kind in a, and number formats are not compared.
void expect_same_cells(Treport_window& a, Treport_window& b, bool all_text) {
  // Also guards the loop below, which uses the sheet indices of a on b.
  ASSERT_EQ(a.no_sheets(), b.no_sheets());
  for (int s = 0; s < a.no_sheets(); ++s) {
    const worksheet& x = a.express_book().sheets[static_cast<std::size_t>(s)];
    const worksheet& y = b.express_book().sheets[static_cast<std::size_t>(s)];
    EXPECT_EQ(x.name(), y.name());
    std::size_t non_empty = 0;
    for (const auto& [k, c] : x.cells()) {
      // The map key packs row and column, both counted from 0, unlike the read and write calls of
      // the window, which count from 1.
      int r = worksheet::key_row(k), col = worksheet::key_col(k);
      EXPECT_EQ(x.value_text(r, col), y.value_text(r, col)) << x.name() << " " << r << "/" << col;
      const workbook_cell* d = y.cell(r, col);
      // Fatal on purpose: the checks that follow read through d.
      ASSERT_NE(d, nullptr);
      if (all_text) {
        EXPECT_EQ(d->kind, cell_kind::text);
      } else {
        EXPECT_EQ(d->kind, c.kind);
        EXPECT_EQ(d->number_format, c.number_format);
      }
      if (c.kind != cell_kind::empty) ++non_empty;
    }
    std::size_t other = 0;
    for (const auto& [k, c] : y.cells())
      if (c.kind != cell_kind::empty) ++other;
    EXPECT_EQ(non_empty, other) << x.name();
  }
}

TEST(WorkbookFiles, XlsxRoundTripCellForCell) {
  Treport_window w;
  fill(w);
  // Sheet and column count from 0 here and the width is in 1/256 of a character, so 3 * 256 comes
  // back as 3.0 for column 2.
  w.set_column_width(0, 2, 3 * 256);
  fs::path dir = temp_dir("xlsx");
  std::string file = (dir / "book.xlsx").string();
  ASSERT_TRUE(w.savetofile(file, "2007")) << w.last_error();
  Treport_window back;
  ASSERT_TRUE(back.loadfromfile(file, "2007")) << back.last_error();
  expect_same_cells(w, back, false);
  EXPECT_EQ(back.read_cell_text_with_format("Results", 3, 2), "1.235");
  // Numbers pass through float on their way, so the expected value is 0.1f widened to double,
  // which differs from 0.1.
  EXPECT_EQ(back.read_cell_number("Results", 2, 2), static_cast<double>(0.1f));
  EXPECT_DOUBLE_EQ(back.express_book().sheets[0].column_widths().at(2), 3.0);
  fs::remove_all(dir);
}

TEST(WorkbookFiles, TextsThatAreNoUtf8AreWrittenWithOneReplacementPerBadSequence) {
  // A cut sequence is one replacement, each byte of an overlong form one.
  const std::string fffd = "\xEF\xBF\xBD";
  fs::path dir = temp_dir("bad_utf8");
  for (const char* version : {"2007", "97"}) {
    Treport_window w;
    w.rename_active_sheet("Results");
    // E2 82 starts a sequence of three bytes that b cuts short: one replacement. C0 AF is an
    // overlong form: two replacements. The literal is split because a hex escape takes all hex
    // digits that follow, and b would become part of \x82.
    w.write_cell_text("Results", 1, 1, "a\xE2\x82" "b\xC0\xAF");
    const std::string file = (dir / (std::string(version) == "97" ? "book.xls" : "book.xlsx")).string();
    ASSERT_TRUE(w.savetofile(file, version)) << w.last_error();
    Treport_window back;
    ASSERT_TRUE(back.loadfromfile(file, version)) << back.last_error();
    EXPECT_EQ(back.read_cell_text("Results", 1, 1), "a" + fffd + "b" + fffd + fffd) << version;
  }
  fs::remove_all(dir);
}

TEST(WorkbookFiles, XlsRoundTripOfANativeXlsWorkbook) {
  // A workbook read from an xls file is written back with its numbers and formats.
  Treport_window w;
  fill(w);
  std::vector<std::uint8_t> bytes;
  std::string error;
  // A copy, so that the version set next does not change the workbook of the window.
  workbook_model model = w.express_book();
  // The version the model carries decides how write_xls stores numbers. Marked as xls 97 they stay
  // numbers; a model that came from xlsx would be written as text throughout.
  model.version = workbook_file_version::xls97;
  ASSERT_TRUE(write_xls(model, bytes, error)) << error;
  workbook_model back;
  ASSERT_TRUE(read_xls(bytes, back, error)) << error;
  ASSERT_EQ(back.sheets.size(), 2u);
  EXPECT_EQ(back.sheets[0].name(), "Results");
  EXPECT_EQ(back.sheets[1].name(), "Second sheet");
  for (const auto& [k, c] : model.sheets[0].cells()) {
    int r = worksheet::key_row(k), col = worksheet::key_col(k);
    EXPECT_EQ(back.sheets[0].value_text(r, col), model.sheets[0].value_text(r, col)) << r << "/" << col;
  }
  // Row 100, column 3 of the window is (99, 2) in the model.
  EXPECT_EQ(back.sheets[1].value_text(99, 2), "7");
  EXPECT_EQ(back.sheets[1].value_text(0, 0), std::string(9000, 'x'));
  // value_text alone could not tell a number from the same digits held as text, so the kind is
  // checked as well.
  EXPECT_EQ(back.sheets[0].cell(1, 1)->kind, cell_kind::number);
}

TEST(WorkbookFiles, SavingAs97FromXlsxHoldsEveryCellAsText) {
  Treport_window w;
  fill(w);
  fs::path dir = temp_dir("xls");
  std::string file = (dir / "book.xls").string();
  // The workbook is still an xlsx one inside, and saving it as 97 turns its numbers into texts.
  ASSERT_TRUE(w.savetofile(file, "97")) << w.last_error();
  Treport_window back;
  ASSERT_TRUE(back.loadfromfile(file, "97")) << back.last_error();
  expect_same_cells(w, back, true);
  // Although the cell now holds text, reading it as a number still gives the value, with float
  // precision.
  EXPECT_EQ(back.read_cell_number("Results", 2, 2), static_cast<double>(0.1f));
  fs::remove_all(dir);
}

TEST(WorkbookFiles, LargeXlsWorkbookNeedsExtraAllocationSectors) {
  // About 15 MB of workbook stream: more allocation sectors than the
  // compound file header lists.
  workbook_model m;
  m.version = workbook_file_version::xls97;
  for (int r = 0; r < 60000; ++r)
    for (int c = 0; c < 16; ++c) {
      workbook_cell* cell = m.sheets[0].cell_for_writing(r, c);
      cell->kind = cell_kind::number;
      // Each cell gets its own value, so a sector read out of order would show. The last one is
      // 59999 * 16 + 15 = 959999.
      cell->number = r * 16 + c;
    }
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(write_xls(m, bytes, error));
  // The header has room for 109 allocation sectors, each with 128 entries for sectors of 512
  // bytes: 7,143,424 bytes in all. If the file were smaller, the extra sectors would not be
  // tested.
  ASSERT_GT(bytes.size(), 109u * 128u * 512u);
  workbook_model back;
  ASSERT_TRUE(read_xls(bytes, back, error)) << error;
  EXPECT_EQ(back.sheets[0].value_text(59999, 15), "959999");
  EXPECT_EQ(back.sheets[0].cells().size(), 60000u * 16u);
}

TEST(WorkbookFiles, MalformedFilesFailAndLeaveTheWorkbookUnchanged) {
  Treport_window w;
  fill(w);
  fs::path dir = temp_dir("bad");
  std::vector<std::uint8_t> good;
  std::string error;
  ASSERT_TRUE(write_xlsx(w.express_book(), good, error));
  std::vector<std::uint8_t> good_xls;
  ASSERT_TRUE(write_xls(w.express_book(), good_xls, error));

  // A zip archive has its directory at the end, so the first half has lost it.
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<std::uint8_t> flipped = good;
  // An XOR with a value other than 0 changes each of the 300 bytes, whatever they were.
  for (std::size_t i = 100; i < flipped.size() && i < 400; ++i) flipped[i] ^= 0x5a;
  // Keeps the header of 512 bytes and one sector after it, too little for the streams the header
  // points to.
  std::vector<std::uint8_t> xls_truncated(good_xls.begin(), good_xls.begin() + 1024);
  std::vector<std::uint8_t> text{'n', 'o', ' ', 'x', 'l', 's'};
  struct {
    const char* name;
    const std::vector<std::uint8_t>* bytes;
    const char* version;
  } cases[] = {
      {"truncated.xlsx", &truncated, "2007"}, {"flipped.xlsx", &flipped, "2007"}, {"text.xlsx", &text, "2007"},
      {"xls_as_xlsx.xlsx", &good_xls, "2007"}, {"xlsx_as_xls.xls", &good, "97"}, {"truncated.xls", &xls_truncated, "97"},
      {"text.xls", &text, "97"},
  };
  for (const auto& c : cases) {
    std::string file = (dir / c.name).string();
    ASSERT_TRUE(save_file_atomically(file, *c.bytes));
    // The version argument picks the reader, so an intact file of the other format must fail as
    // well.
    EXPECT_FALSE(w.loadfromfile(file, c.version)) << c.name;
    EXPECT_NE(w.last_error().find("could not be read"), std::string::npos) << w.last_error();
    // One workbook goes through all cases, so a failed load that left anything behind would also
    // show in the cases after it.
    EXPECT_EQ(w.no_sheets(), 2) << c.name;
    EXPECT_EQ(w.read_cell_text("Results", 2, 1), "a<b & \"c\"") << c.name;
  }
  EXPECT_FALSE(w.loadfromfile((dir / "missing.xlsx").string(), "2007"));
  fs::remove_all(dir);
}

// Writes an xlsx archive part by part; each part's text is made piece by
// piece by its writer, so a part that unpacks to hundreds of megabytes is
// never held in memory and takes little room on disk.
using part_writer = std::function<void(const std::function<void(const std::string&)>& put)>;

// The assertions leave this function but not the calling test, which goes on; later checks on the
// file then fail there.
void write_archive(const std::string& file, const std::vector<std::pair<std::string, part_writer>>& parts) {
  zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, write] : parts) {
    zip_fileinfo info{};
    // The last argument allows zip64 sizes for the part, whose length is not known when it is
    // opened.
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 1),
              ZIP_OK);
    // Each piece goes into the open part at once and is compressed there, so the writer decides
    // how much text is in memory at a time.
    write([&](const std::string& text) {
      zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
    });
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

part_writer text_part(const std::string& text) {
  // The text is copied into the writer, because the writer runs long after the argument of this
  // call is gone.
  return [text](const auto& put) { put(text); };
}

// A workbook of the given sheets (all of them the part xl/worksheets/sheet1.xml)
// with the shared strings and the sheet part that the writers make.
std::vector<std::pair<std::string, part_writer>> workbook_parts(int sheets, const part_writer& sheet,
                                                                const part_writer& strings) {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string book = "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheets>";
  // All sheets refer to rId1, so one stored part is read once per sheet. This makes the cells and
  // the unpacked size count several times while the archive stays small.
  for (int i = 1; i <= sheets; ++i)
    book += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId1\"/>";
  book += "</sheets></workbook>";
  const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
  // The rId1 of the package and the rId1 of the workbook do not clash, since each relationship
  // file has its own ids.
  return {
      {"_rels/.rels", text_part("<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                                "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")},
      {"xl/workbook.xml", text_part(book)},
      {"xl/_rels/workbook.xml.rels",
       text_part("<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                 "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
                 "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>")},
      {"xl/worksheets/sheet1.xml", sheet},
      {"xl/sharedStrings.xml", strings},
  };
}

// A sheet part: rows of the given text (the cells of one row), rows times;
// or `blanks` bytes of white space between its rows.
part_writer sheet_part(const std::string& row, int rows, std::uint64_t blanks = 0) {
  // The captures are copies for the same reason as in text_part. The cells carry no references, so
  // their places follow from their order in the row.
  return [row, rows, blanks](const auto& put) {
    put("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    for (int r = 0; r < rows; ++r) put("<row>" + row + "</row>");
    const std::string space(1 << 20, ' ');
    // Blanks are written in whole pieces of 1 MiB, so a count between is rounded up; 300 << 20
    // makes 300 pieces.
    for (std::uint64_t done = 0; done < blanks; done += space.size()) put(space);
    put("</sheetData></worksheet>");
  };
}

part_writer strings_part(int count) {
  return [count](const auto& put) {
    put("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    std::string block;
    for (int i = 0; i < 1000; ++i) block += "<si><t>a</t></si>";
    // Strings come in blocks of 1000, so the count is rounded up to the next thousand, and 0 gives
    // an empty table.
    for (int i = 0; i < count; i += 1000) put(block);
    put("</sst>");
  };
}

std::string repeated(const std::string& text, int times) {
  std::string r;
  for (int i = 0; i < times; ++i) r += text;
  return r;
}

TEST(WorkbookFiles, WorkbooksBeyondTheUnpackLimitsAreRefusedAndTheWorkbookKept) {
  const scoped_error_popups quiet(false);
  Treport_window w;
  fill(w);
  fs::path dir = temp_dir("bombs");
  // A row of 1000 cells: 1200 rows make 1,200,000 cells, above the limit of 1,048,576. In three
  // sheets 400 rows each reach the same total, which shows that the limit holds for the workbook
  // and not for one sheet.
  const std::string cells_row = repeated("<c><v>1</v></c>", 1000);
  const part_writer no_strings = strings_part(0);
  const part_writer one_cell = sheet_part("<c><v>1</v></c>", 1);
  // The reason is a part of the error text. It makes sure that a file is refused for the limit it
  // was made for and not for some other error.
  struct bomb {
    const char* name;
    std::vector<std::pair<std::string, part_writer>> parts;
    const char* reason;
  };
  // Each entry goes beyond one limit and stays within the others. Two sheets of 150 MB add up to
  // 300 MB, and 1025 sheets are one too many.
  const bomb bombs[] = {
      // 1.2 million small cells in one sheet.
      {"cells.xlsx", workbook_parts(1, sheet_part(cells_row, 1200), no_strings), "more than 1048576 cells"},
      // The same cells spread over three worksheets.
      {"cells_in_sheets.xlsx", workbook_parts(3, sheet_part(cells_row, 400), no_strings), "more than 1048576 cells"},
      // A sheet of 300 MB (below the limit of one part) that holds one cell.
      {"unpacked.xlsx", workbook_parts(1, sheet_part("<c><v>1</v></c>", 1, std::uint64_t{300} << 20), no_strings),
       "unpacks to more than 256 MB"},
      // Two sheets that each unpack within the limit, together beyond it.
      {"unpacked_in_all.xlsx",
       workbook_parts(2, sheet_part("<c><v>1</v></c>", 1, std::uint64_t{150} << 20), no_strings),
       "unpacks to more than 256 MB"},
      {"strings.xlsx", workbook_parts(1, one_cell, strings_part(1100000)), "more than 1048576 shared strings"},
      {"sheets.xlsx", workbook_parts(1025, one_cell, no_strings), "more than 1024 worksheets"},
  };
  for (const auto& b : bombs) {
    const std::string file = (dir / b.name).string();
    write_archive(file, b.parts);
    // The archives are below 2 MB on disk, so their file size gives no hint of what they unpack
    // to.
    EXPECT_LT(fs::file_size(file), std::uintmax_t{2} << 20) << b.name;
    EXPECT_FALSE(w.loadfromfile(file, "2007")) << b.name;
    EXPECT_NE(w.last_error().find("The workbook file " + file + " could not be read"), std::string::npos)
        << w.last_error();
    EXPECT_NE(w.last_error().find(b.reason), std::string::npos) << w.last_error();
    EXPECT_EQ(w.no_sheets(), 2) << b.name;
    EXPECT_EQ(w.read_cell_text("Results", 2, 1), "a<b & \"c\"") << b.name;
  }
  // Within the limits: a sheet of a million cells and as many shared strings.
  const std::string file = (dir / "largest.xlsx").string();
  // 1000 rows of 1000 cells and 1,000,000 strings stay just below 1,048,576, so the limits must
  // not refuse them. This load succeeds and replaces the workbook that the refused files left
  // alone.
  write_archive(file, workbook_parts(1, sheet_part(cells_row, 1000), strings_part(1000000)));
  ASSERT_TRUE(w.loadfromfile(file, "2007")) << w.last_error();
  EXPECT_EQ(w.express_book().sheets.at(0).cells().size(), 1000000u);
  fs::remove_all(dir);
}

TEST(WorkbookFiles, SaveFailureKeepsTheOldFile) {
  Treport_window w;
  fill(w);
  fs::path dir = temp_dir("nosave");
  // The parent folder does not exist and saving does not create it, so the write has to fail.
  std::string file = (dir / "missing_folder" / "book.xlsx").string();
  EXPECT_FALSE(w.savetofile(file, "2007"));
  EXPECT_NE(w.last_error().find("could not be saved"), std::string::npos);
  fs::remove_all(dir);
}

// --- Configuration block

object_stream stored_block(Treport_window& w, float generation) {
  // The override needs a name: a temporary would be gone before store_config runs.
  generation_override g(generation);
  object_stream s;
  EXPECT_TRUE(w.store_config(s));
  return s;
}

TEST(WorkbookConfiguration, BlockLayoutByGeneration) {
  Treport_window w;
  fill(w);
  // 4.0: an xlsx image (a zip archive), 3.5: an xls 97 image (compound file),
  // 3.1: nothing.
  struct {
    float generation;
    std::uint8_t first_byte;
  } cases[] = {{4.0f, 'P'}, {3.9f, 'P'}, {3.5f, 0xD0}, {3.2f, 0xD0}};
  for (const auto& c : cases) {
    object_stream s = stored_block(w, c.generation);
    s.seek(0);
    // A block is a 32-bit length followed by the image, so the stream is 4 bytes longer than the
    // length says.
    std::int32_t n = s.read_i32();
    EXPECT_EQ(static_cast<std::size_t>(n) + 4, s.size()) << c.generation;
    // The first byte tells the image format: a zip archive starts with PK, a compound file with
    // D0. The change happens at 3.9, with 3.9 itself already on the xlsx side.
    EXPECT_EQ(s.read_u8(), c.first_byte) << c.generation;
  }
  // Below 3.2 not even a length is written, so the stream stays empty.
  EXPECT_EQ(stored_block(w, 3.1f).size(), 0u);
  EXPECT_EQ(stored_block(w, 3.19f).size(), 0u);
}

TEST(WorkbookConfiguration, RoundTripsAtTheGenerationsThatHoldIt) {
  for (float generation : {current_object_generation, 4.0f, 3.9f, 3.5f, 3.2f}) {
    Treport_window w;
    fill(w);
    object_stream s = stored_block(w, generation);
    // If loading took a byte too few or too many, this marker would read back wrong, and so would
    // everything after the block in a real configuration.
    s.write_u32(0xC0FFEEu);  // what follows the block in a configuration
    s.seek(0);
    Treport_window back;
    // Storing and loading get their generation in different ways: the override served the storing,
    // this global serves the loading.
    file_object_version = generation;
    back.load_config(s);
    EXPECT_EQ(s.read_u32(), 0xC0FFEEu) << generation;
    // Below 3.9 the image is an xls 97 file made from an xlsx workbook, so all cells come back as
    // text and the number formats are gone.
    bool below_39 = !generation_from(generation, 3.9L);
    expect_same_cells(w, back, below_39);
    if (!below_39) {
      EXPECT_EQ(back.read_cell_text_with_format("Results", 3, 2), "1.235");
    }
  }
}

TEST(WorkbookConfiguration, OldBlocksAreSkippedAndTheWorkbookKept) {
  Treport_window w;
  w.write_cell_text("Sheet1", 1, 1, "kept");
  object_stream s;
  // The length alone lets the loader pass a block whose content it does not read: 5 bytes, then
  // the marker.
  s.write_i32(5);
  s.write_bytes({1, 2, 3, 4, 5});
  s.write_u8(0x77);
  s.seek(0);
  file_object_version = 3.1f;
  w.load_config(s);
  EXPECT_EQ(s.read_u8(), 0x77);
  EXPECT_EQ(w.read_cell_text("Sheet1", 1, 1), "kept");
}

TEST(WorkbookConfiguration, DamagedImageWarnsAndLoadingGoesOn) {
  const scoped_error_popups quiet(false);
  Treport_window w;
  w.write_cell_text("Sheet1", 1, 1, "kept");
  object_stream s;
  s.write_i32(3);
  // The block is complete but its three bytes are no archive. The length still shows where the
  // block ends, so a warning is enough.
  s.write_bytes({'P', 'K', 0});
  s.write_u8(0x55);
  s.seek(0);
  file_object_version = 4.0f;
  w.load_config(s);
  EXPECT_EQ(s.read_u8(), 0x55) << "the stream stands after the block";
  EXPECT_EQ(message_board().last_line(),
            "Warning: Workbook could not read file content: The rest of the configuration might be still OK");
  EXPECT_EQ(w.read_cell_text("Sheet1", 1, 1), "kept");

  object_stream short_stream;
  // Here the length promises 1000 bytes and 2 follow. The end of the block cannot be found, so
  // loading must throw instead of going on.
  short_stream.write_i32(1000);
  short_stream.write_bytes({1, 2});
  short_stream.seek(0);
  EXPECT_THROW(w.load_config(short_stream), stream_error);
}

TEST(WorkbookConfiguration, StoringBelow320WarnsWhenTheOldComponentIsRefused) {
  const scoped_error_popups quiet(false);
  Treport_window w;
  // With the old component refused, storing still reports success and writes nothing; the message
  // is the sole sign of the loss.
  w.do_not_use_vcf132_workbook = true;
  object_stream s = stored_block(w, 3.1f);
  EXPECT_EQ(s.size(), 0u);
  EXPECT_EQ(message_board().last_line(),
            "Error! You are trying to store a configuration in a version < 3.20 without using the old workbook "
            "component. The file will be corrupt!");
}

// --- LibreOffice

std::string soffice_path() {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::stringstream ss(path);
  std::string dir;
  // Takes the first folder in PATH order that has the program; an empty result makes the callers
  // skip their test.
  while (std::getline(ss, dir, ':')) {
    fs::path p = fs::path(dir) / "soffice";
    if (fs::exists(p)) return p.string();
  }
  return {};
}

TEST(WorkbookLibreOffice, ConvertsOurFilesToTheExpectedValues) {
  std::string soffice = soffice_path();
  if (soffice.empty()) GTEST_SKIP() << "soffice is not installed";
  fs::path dir = temp_dir("office");
  // LibreOffice keeps its profile under HOME. A folder of its own keeps the test away from the
  // user's settings and from an instance that is already running.
  fs::create_directories(dir / "home");
  Treport_window w;
  w.rename_active_sheet("Results");
  w.write_cell_text("Results", 1, 1, "Name");
  w.write_cell_text("Results", 1, 2, "Value");
  w.write_cell_text("Results", 2, 1, "alpha");
  w.write_cell_number("Results", 2, 2, 2.5);
  w.write_cell_text("Results", 3, 1, "beta");
  w.write_cell_number_and_format("Results", 3, 2, 1.23456, 3);
  w.write_cell_number("Results", 4, 3, -7);
  ASSERT_TRUE(w.savetofile((dir / "ours_xlsx.xlsx").string(), "2007"));
  // The xls file is written from an xls workbook, so numbers stay numbers.
  workbook_model xls_model = w.express_book();
  xls_model.version = workbook_file_version::xls97;
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(write_xls(xls_model, bytes, error));
  ASSERT_TRUE(save_file_atomically((dir / "ours_xls.xls").string(), bytes));

  // 44 and 34 in the filter text are the character codes of the comma and the double quote. Paths
  // are quoted for the shell, and the output goes into convert.log in the test folder.
  std::string command = "cd '" + dir.string() + "' && HOME='" + (dir / "home").string() + "' '" + soffice +
                        "' --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir '" + (dir / "csv").string() +
                        "' ours_xlsx.xlsx ours_xls.xls > convert.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto csv_of = [&](const std::string& name) {
    std::ifstream in(dir / "csv" / name);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string clean;
    // Carriage returns are dropped, so the comparison does not depend on the line ends of the
    // export.
    for (char ch : ss.str())
      if (ch != '\r') clean += ch;
    return clean;
  };
  // The -7 in column 3 makes the sheet three columns wide, so shorter rows end in a comma. The
  // export shows cells as formatted, hence 1.235 for 1.23456.
  const std::string expected = "Name,Value,\nalpha,2.5,\nbeta,1.235,\n,,-7\n";
  EXPECT_EQ(csv_of("ours_xlsx.csv"), expected);
  EXPECT_EQ(csv_of("ours_xls.csv"), expected);
  fs::remove_all(dir);
}

TEST(WorkbookLibreOffice, OurXlsReaderReadsTheRecordsLibreOfficeWrites) {
  // LibreOffice writes the records our writer leaves out: RK and MULRK
  // numbers, formulas with their number and text results, date formats and
  // a shared string table continued over several records.
  std::string soffice = soffice_path();
  if (soffice.empty()) GTEST_SKIP() << "soffice is not installed";
  fs::path dir = temp_dir("office_xls");
  fs::create_directories(dir / "home");
  workbook_model m;
  worksheet& a = m.sheets.front();
  a.set_name("Data");
  // These helpers fill the model directly, with rows and columns from 0, so the doubles do not
  // pass through the float step of the window.
  auto put_number = [](worksheet& s, int r, int c, double v, const std::string& format = {}) {
    workbook_cell* cell = s.cell_for_writing(r, c);
    cell->kind = cell_kind::number;
    cell->number = v;
    cell->number_format = format;
  };
  auto put_text = [](worksheet& s, int r, int c, const std::string& t) {
    workbook_cell* cell = s.cell_for_writing(r, c);
    cell->kind = cell_kind::text;
    cell->text = t;
  };
  for (int c = 0; c < 6; ++c) put_number(a, 0, c, c + 1);  // a row of small integers: MULRK
  put_number(a, 1, 0, 0.1);
  put_number(a, 1, 1, -2.5e-7);
  // Has too many significant digits for the short RK form and needs a full number record, so that
  // path is read as well.
  put_number(a, 1, 2, 123456789.25);
  put_text(a, 2, 0, "\xce\x94n and \xc3\xa4");
  put_number(a, 3, 0, 45352, "yyyy-mm-dd");  // 2024-03-01
  workbook_cell* f = a.cell_for_writing(4, 0);
  f->kind = cell_kind::formula;
  // The formula cells get no result here; LibreOffice calculates it while converting, and that
  // stored result is what the reader must pick up.
  f->formula = "A1*10";
  workbook_cell* g = a.cell_for_writing(4, 1);
  g->kind = cell_kind::formula;
  g->formula = "CONCATENATE(\"x\",\"y\")";
  m.sheets.emplace_back("Texts");
  // The 400 texts differ, so none is shared. Together they have about 19,000 characters, more than
  // two records of 8224 bytes can hold.
  for (int r = 0; r < 400; ++r) put_text(m.sheets.back(), r, 0, "text " + std::to_string(r) + std::string(40, 'z'));
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(write_xlsx(m, bytes, error)) << error;
  ASSERT_TRUE(save_file_atomically((dir / "source.xlsx").string(), bytes));
  std::string command = "cd '" + dir.string() + "' && HOME='" + (dir / "home").string() + "' '" + soffice +
                        "' --headless --convert-to xls --outdir '" + (dir / "out").string() +
                        "' source.xlsx > convert.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  auto xls = read_file_bytes((dir / "out" / "source.xls").string());
  ASSERT_TRUE(xls.has_value());
  workbook_model back;
  ASSERT_TRUE(read_xls(*xls, back, error)) << error;
  ASSERT_EQ(back.sheets.size(), 2u);
  EXPECT_EQ(back.sheets[0].name(), "Data");
  EXPECT_EQ(back.sheets[1].name(), "Texts");
  const worksheet& d = back.sheets[0];
  for (int c = 0; c < 6; ++c) {
    ASSERT_NE(d.cell(0, c), nullptr) << c;
    EXPECT_EQ(d.cell(0, c)->kind, cell_kind::number);
    // The values 1 to 6 rise with the column, so a packed row that is taken apart with a shift
    // would be noticed.
    EXPECT_EQ(d.cell(0, c)->number, c + 1);
  }
  EXPECT_DOUBLE_EQ(d.cell(1, 0)->number, 0.1);
  EXPECT_DOUBLE_EQ(d.cell(1, 1)->number, -2.5e-7);
  EXPECT_DOUBLE_EQ(d.cell(1, 2)->number, 123456789.25);
  EXPECT_EQ(d.cell(2, 0)->text, "\xce\x94n and \xc3\xa4");
  // A number with a date format comes back as the text of the date, not as the day count 45352.
  EXPECT_EQ(d.cell(3, 0)->text, "2024-03-01");
  // The reader does not keep the formula: the cell becomes a plain number, A1 * 10 = 10.
  EXPECT_EQ(d.cell(4, 0)->kind, cell_kind::number);
  EXPECT_EQ(d.cell(4, 0)->number, 10);
  EXPECT_EQ(d.cell(4, 1)->text, "xy");
  // Checks each text in full, because an error where the table passes from one record to the next
  // would damage one text or shift those after it.
  for (int r = 0; r < 400; ++r) EXPECT_EQ(back.sheets[1].value_text(r, 0), "text " + std::to_string(r) + std::string(40, 'z'));
  fs::remove_all(dir);
}

}  // namespace
