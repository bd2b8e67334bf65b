// Files that say what they hold: a file picked as x-y columns that declares
// itself as JCAMP or Perkin-Elmer is read by that format's reader, and an
// x-y header naming absorbance declares the quantity of the values, which
// the measured spectrum then treats as every other import's absorbance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spectra/spectrum_formats.h"

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/formats/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

spectrum_import_result read_as(const std::string& bytes, int index, const std::string& name = "measurement") {
  return import_spectrum_bytes(bytes, index, 0, spectrum_import_context{}, name);
}

bool board_says(const import_messages& m, const std::string& part) {
  return std::any_of(m.board_lines.begin(), m.board_lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// A Perkin-Elmer ASCII file of three reflectance points in percent.
const char* pe_ascii_percent_r =
    "PE UV       SUBTECH     SPECTRUM    ASCII       PEDS        4.00        -1\r\n"
    "#HDR\r\nsample 7\r\n#GR\r\nnm\r\n%R\r\n1.0\r\n0.0\r\n#DATA\r\n"
    "500.000000\t40.000000\r\n600.000000\t50.000000\r\n700.000000\t60.000000\r\n";

}  // namespace

TEST(DeclaredFormats, AFilePickedAsXyThatDeclaresItsFormatIsReadByThatFormat) {
  struct declared_case {
    const char* what;
    std::string bytes;
    const char* format_name;
    std::string ordinate;
    float first, last;  // values at the ends of the ascending grid, as the file states them
  };
  // dupinc1: absorbance with YFACTOR .0001, 250 to 260.75 nm ("##MAXY=
  // 3.3747"); its raw numbers are ten thousand times the absorbance.
  const declared_case cases[] = {
      {"JCAMP absorbance", fixture("jcamp/dupinc1.jdx"), "JCAMP format", "ABSORBANCE", 1.1663f, 0.0f},
      {"Perkin-Elmer ASCII in percent", pe_ascii_percent_r, "Perkin-Elmer ASCII format", "%R", 40.0f, 60.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const spectrum_import_result r = read_as(c.bytes, 2);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.data->ordinate.has_value());
    EXPECT_EQ(*r.data->ordinate, c.ordinate);
    EXPECT_TRUE(board_says(r.messages, std::string("declares itself as ") + c.format_name));
    EXPECT_FLOAT_EQ(r.data->grid.values.front(), c.first);
    if (c.last != 0.0f) {
      EXPECT_FLOAT_EQ(r.data->grid.values.back(), c.last);
    }
    const float largest = *std::max_element(r.data->grid.values.begin(), r.data->grid.values.end());
    if (std::string(c.what) == "JCAMP absorbance") {
      EXPECT_NEAR(largest, 3.3747f, 1e-4f);
    }
  }
  // The Perkin-Elmer block file (binary) goes to its reader too: 501 points
  // starting at 850 nm with 52.69 %R, not whatever bytes look like numbers.
  const spectrum_import_result block = read_as(fixture("pe_sp/Reflection1.sp"), 2);
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block.data->grid.values.size(), 501u);
  EXPECT_NEAR(block.data->grid.values.back(), 52.6907f, 1e-3f);
  EXPECT_TRUE(board_says(block.messages, "declares itself as Perkin-Elmer format"));

  // Plain columns stay with the x-y reader, without a note.
  const spectrum_import_result plain = read_as("400 0.1\r\n500 0.2\r\n600 0.3\r\n", 2);
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain.data->ordinate.has_value());
  EXPECT_FALSE(board_says(plain.messages, "declares itself"));
}

// A declaration is taken only from a format's signature: x-y columns whose
// first line merely begins like a JCAMP record or a Perkin-Elmer head are
// read as columns, and every real JCAMP and Perkin-Elmer file still goes to
// its format's reader.
TEST(DeclaredFormats, OnlyAFormatsSignatureDeclaresIt) {
  for (const char* header : {"## wavelength [nm], transmittance", "PE foil 50 um", "##TITLE= foil 7",
                             "PE UV sample\r\n#GR"}) {
    SCOPED_TRACE(header);
    const spectrum_import_result r = read_as(std::string(header) + "\r\n400\t0.5\r\n500\t0.6\r\n600\t0.7\r\n", 2);
    ASSERT_TRUE(r.ok()) << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
    EXPECT_FALSE(board_says(r.messages, "declares itself"));
    EXPECT_EQ(r.data->grid.min, 400.0f);
    EXPECT_EQ(r.data->grid.max, 600.0f);
    EXPECT_EQ(r.data->grid.values, (std::vector<float>{0.5f, 0.6f, 0.7f}));
  }
  struct real_file {
    const char* name;
    int index;
    const char* format_name;
  };
  const real_file files[] = {
      {"jcamp/dupinc1.jdx", 3, "JCAMP format"},           {"jcamp/fixinc2.jdx", 3, "JCAMP format"},
      {"jcamp/pacdec1.jdx", 3, "JCAMP format"},           {"jcamp/sqzdupd1.jdx", 3, "JCAMP format"},
      {"jcamp/CompoundFile.jdx", 3, "JCAMP format"},      {"pe_sp/A1721001.sp", 5, "Perkin-Elmer format"},
      {"pe_sp/BG20.mod1.sp", 5, "Perkin-Elmer format"},   {"pe_sp/Reflection1.sp", 5, "Perkin-Elmer format"},
      {"pe_sp/Transmission1.sp", 5, "Perkin-Elmer format"}, {"pe_sp/spectra.sp", 5, "Perkin-Elmer format"},
  };
  for (const real_file& f : files) {
    SCOPED_TRACE(f.name);
    const std::string bytes = fixture(f.name);
    ASSERT_FALSE(bytes.empty());
    const spectrum_import_result own = read_as(bytes, f.index);
    const spectrum_import_result picked = read_as(bytes, 2);
    ASSERT_TRUE(own.ok());
    ASSERT_TRUE(picked.ok());
    EXPECT_TRUE(board_says(picked.messages, std::string("declares itself as ") + f.format_name));
    EXPECT_EQ(picked.data->grid.values, own.data->grid.values);
    EXPECT_EQ(picked.data->grid.min, own.data->grid.min);
    EXPECT_EQ(picked.data->grid.max, own.data->grid.max);
  }
}

TEST(DeclaredFormats, AnXyHeaderNamingAbsorbanceDeclaresTheQuantityOfTheColumnRead) {
  struct header_case {
    const char* header;
    const char* ordinate;  // nullptr: nothing declared
  };
  const header_case cases[] = {
      {"Wavelength (nm)\tAbsorbance", "Absorbance"},
      {"nm;Abs.", "Abs"},
      {"Wavelength nm Absorbance (AU)", "Absorbance"},
      {"nm,ABSORBANCE", "ABSORBANCE"},
      {"nm\tT%\tAbsorbance", nullptr},  // the column read is T
      {"Wavelength Transmittance Absorbance", nullptr},  // two quantities, no column order
      {"Wavelength (nm)\tTransmittance", nullptr},
      {"Sample absorber 7", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const std::string text = std::string(c.header) + "\r\n400\t1.0\t0.5\r\n500\t2.0\t0.5\r\n600\t0.5\t0.5\r\n";
    const spectrum_import_result r = read_as(text, 2);
    ASSERT_TRUE(r.ok());
    if (c.ordinate) {
      ASSERT_TRUE(r.data->ordinate.has_value());
      EXPECT_EQ(*r.data->ordinate, c.ordinate);
    } else {
      EXPECT_FALSE(r.data->ordinate.has_value());
    }
  }

  // Into a transmittance spectrum the absorbance becomes T = 10^-A with a
  // note; a reflectance spectrum refuses it and keeps its data.
  const std::string text = "Wavelength (nm)\tAbsorbance\r\n400\t1.0\r\n500\t2.0\r\n600\t0.5\r\n";
  spectrum_import_result t = read_as(text, 2);
  ASSERT_TRUE(t.ok());
  import_messages messages;
  ASSERT_TRUE(bring_ordinate_to(*t.data, measured_quantity::transmittance, "T", false, messages));
  ASSERT_EQ(t.data->grid.values.size(), 3u);
  EXPECT_NEAR(t.data->grid.values.front(), 0.1f, 1e-7f);
  EXPECT_NEAR(t.data->grid.values[1], 0.01f, 1e-8f);
  EXPECT_NEAR(t.data->grid.values.back(), 1.0f / std::sqrt(10.0f), 1e-6f);
  EXPECT_TRUE(board_says(messages, "T = 10^-A"));
  spectrum_import_result r = read_as(text, 2);
  import_messages refused;
  EXPECT_FALSE(bring_ordinate_to(*r.data, measured_quantity::reflectance, "R", false, refused));
  ASSERT_EQ(refused.boxes.size(), 1u);
  EXPECT_NE(refused.boxes[0].find("absorbance"), std::string::npos);
}
