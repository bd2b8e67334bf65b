// Public instrument files read by the spectrum readers, checked against the
// contents stated in tests/data/formats/expected.json (decoded there
// independently of this program): point counts, the first and last three
// pairs in file order, and the sum of all values.
//
// The field holds Singles on an ascending grid, so every value must be the
// Single nearest to the stated value (exactly), positions agree to Single
// precision, and a file in descending x order is compared mirrored.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "core/text_routines.h"
#include "spectra/spectrum.h"
#include "spectra/instrument_text_formats.h"
#include "spectra/data_column_field.h"
#include "spectra/jcamp_jasco_files.h"
#include "spectra/opus_zeiss_files.h"
#include "spectra/perkin_elmer_files.h"
#include "spectra/spc_files.h"
#include "spectra/spectrum_formats.h"

namespace {

using json = nlohmann::json;

std::string folder() { return std::string(TEST_DATA_DIR) + "/formats/"; }

std::string read_bytes(const std::string& relative) {
  std::ifstream in(folder() + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const json& expected() {
  static const json j = [] {
    std::ifstream in(folder() + "expected.json");
    return json::parse(in);
  }();
  return j;
}

const json& entry(const std::string& path) {
  for (const auto& e : expected()["files"])
    if (e["path"] == path) return e;
  throw std::runtime_error("no expected entry for " + path);
}

// Value of grid point i in Single arithmetic (as the field computes it).
double grid_x(const spectrum_grid& g, std::size_t i) {
  return static_cast<float>(g.min + (static_cast<double>(g.max) - g.min) / (g.values.size() - 1) * i);
}

// An equidistant series of the file against the grid: count, the first and
// last three pairs (file order), the sum.
void expect_series(const spectrum_grid& g, const json& series, const std::string& what) {
  SCOPED_TRACE(what);
  const std::size_t n = series["points"];
  ASSERT_EQ(g.values.size(), n);
  const double x_first = series["x_first"], x_last = series["x_last"];
  const bool descending = x_first > x_last;
  auto grid_index = [&](std::size_t file_index) { return descending ? n - 1 - file_index : file_index; };
  auto check = [&](const json& pair, std::size_t file_index) {
    const std::size_t i = grid_index(file_index);
    const double x = pair[0], y = pair[1];
    EXPECT_EQ(g.values[i], static_cast<float>(y)) << "file point " << file_index;
    EXPECT_NEAR(grid_x(g, i), x, 2e-7 * std::max(1.0, std::fabs(x))) << "file point " << file_index;
  };
  const std::size_t shown = series["first3"].size();
  for (std::size_t k = 0; k < shown; ++k) check(series["first3"][k], k);
  for (std::size_t k = 0; k < shown; ++k) check(series["last3"][k], n - shown + k);
  double sum = 0;
  for (float v : g.values)
    if (std::isfinite(v)) sum += v;
  const double y_sum = series["y_sum"], y_abs_sum = series["y_abs_sum"];
  EXPECT_NEAR(sum, y_sum, 1e-7 * y_abs_sum + 1e-12);
}

TEST(InstrumentSamples, PerkinElmerBlockFiles) {
  for (const char* name : {"Transmission1.sp", "Reflection1.sp", "BG20.mod1.sp", "A1721001.sp", "spectra.sp"}) {
    const std::string path = std::string("pe_sp/") + name;
    const spectrum_import_result r = read_perkin_elmer_bytes(read_bytes(path));
    ASSERT_TRUE(r.ok()) << path;
    expect_series(r.data->grid, entry(path)["series"][0], path);
    const bool wavenumbers = entry(path)["x_unit"] == "cm-1";
    EXPECT_EQ(r.data->unit, wavenumbers ? spec_unit_type::wavenumber : spec_unit_type::nanometer) << path;
  }
}

// The x label of a block file names the unit of its positions: one this
// program knows becomes the field's unit, another refuses the file (here
// the two-letter label "nm" of a real file overwritten).
TEST(InstrumentSamples, PerkinElmerXLabelsNameTheUnit) {
  const std::string original = read_bytes("pe_sp/Transmission1.sp");
  const std::size_t member = original.find(std::string("\x77\x8b", 2));  // id -29833, little-endian
  ASSERT_NE(member, std::string::npos);
  const std::size_t label = member + 2 + 4 + 2 + 2;  // id, size, type tag, length
  ASSERT_EQ(original.substr(label, 2), "nm");
  struct row {
    const char* text;
    bool taken;
    spec_unit_type unit;
  };
  for (const row& c : {row{"um", true, spec_unit_type::micron}, row{"eV", true, spec_unit_type::electronvolt},
                       row{"Hz", false, spec_unit_type::none}, row{"s ", false, spec_unit_type::none}}) {
    std::string b = original;
    b.replace(label, 2, c.text);
    const spectrum_import_result r = read_perkin_elmer_bytes(b);
    EXPECT_EQ(r.ok(), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(r.data->unit, std::optional<spec_unit_type>(c.unit)) << c.text;
    } else {
      ASSERT_EQ(r.messages.boxes.size(), 1u) << c.text;
      EXPECT_EQ(r.messages.boxes[0], unknown_x_unit_message(c.text));
    }
  }
}

TEST(InstrumentSamples, JcampBlocksInEveryEncoding) {
  for (const char* name : {"dupinc1.jdx", "fixinc2.jdx", "pacdec1.jdx", "sqzdupd1.jdx", "CompoundFile.jdx"}) {
    const std::string path = std::string("jcamp/") + name;
    import_messages m;
    const auto blocks = read_jcamp_blocks(read_bytes(path), m);
    ASSERT_TRUE(blocks.has_value()) << path << (m.boxes.empty() ? "" : m.boxes[0]);
    const json& series = entry(path)["series"];
    ASSERT_EQ(blocks->size(), series.size()) << path;
    for (std::size_t k = 0; k < blocks->size(); ++k) {
      const jcamp_block& b = (*blocks)[k];
      const json& s = series[k];
      SCOPED_TRACE(path + " block " + std::to_string(k + 1));
      ASSERT_EQ(b.y.size(), static_cast<std::size_t>(s["points"]));
      // The decoded values in file order, exactly as stated.
      const std::size_t shown = s["first3"].size();
      for (std::size_t j = 0; j < shown; ++j) {
        const double x0 = s["first3"][j][0], x1 = s["last3"][j][0];
        EXPECT_NEAR(b.x[j], x0, 1e-12 * std::fabs(x0));
        EXPECT_EQ(b.y[j], s["first3"][j][1].get<double>());
        const std::size_t last = b.y.size() - shown + j;
        EXPECT_NEAR(b.x[last], x1, 1e-12 * std::fabs(x1));
        EXPECT_EQ(b.y[last], s["last3"][j][1].get<double>());
      }
      double sum = 0;
      for (double y : b.y) sum += y;
      EXPECT_NEAR(sum, s["y_sum"].get<double>(), 1e-12 * s["y_abs_sum"].get<double>() + 1e-12);
      if (std::string(s["table"]).find("XY..XY") == std::string::npos) {
        expect_series(b.grid, s, path);
      } else {
        // Pairs are resampled onto the grid of their smallest step: the
        // grid passes through every pair.
        const spectrum_grid& g = b.grid;
        for (std::size_t j = 0; j < b.x.size(); ++j) {
          const double p = (b.x[j] - g.min) / (g.max - g.min) * (g.values.size() - 1);
          const std::size_t i = static_cast<std::size_t>(std::lround(p));
          EXPECT_NEAR(p, static_cast<double>(i), 1e-4);
          EXPECT_FLOAT_EQ(g.values[i], static_cast<float>(b.y[j]));
        }
      }
    }
  }
}

TEST(InstrumentSamples, JcampThroughTheImportTable) {
  // Index 3 reads the first spectrum; the units go to the axis texts.
  const spectrum_import_result r =
      import_spectrum_file(folder() + "jcamp/dupinc1.jdx", 3, 0, spectrum_import_context{});
  ASSERT_TRUE(r.ok());
  expect_series(r.data->grid, entry("jcamp/dupinc1.jdx")["series"][0], "dupinc1");
  EXPECT_EQ(r.data->x_axis_unit_text, "NANOMETERS");
  EXPECT_EQ(r.data->y_axis_text, "ABSORBANCE");
  EXPECT_FALSE(r.data->unit.has_value());
}

TEST(InstrumentSamples, JascoTextExports) {
  for (const char* name : {"PbSe_batch_1.txt", "uvvis_abs.txt", "uvvis_test.csv", "legacy_trans_512_pair.csv"}) {
    const std::string path = std::string("jasco_text/") + name;
    const spectrum_import_result r = read_jasco_text(read_bytes(path));
    ASSERT_TRUE(r.ok()) << path << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
    const json& s = entry(path)["series"][0];
    const spectrum_grid& g = r.data->grid;
    const std::size_t n = s["points"];
    ASSERT_EQ(g.values.size(), n) << path;
    // The grid runs from FIRSTX to LASTX; the values are those of the file.
    const bool descending = s["x_first"].get<double>() > s["x_last"].get<double>();
    for (std::size_t j = 0; j < 3; ++j) {
      const std::size_t a = descending ? n - 1 - j : j;
      const std::size_t b = descending ? 2 - j : n - 3 + j;
      EXPECT_EQ(g.values[a], static_cast<float>(s["first3"][j][1].get<double>())) << path;
      EXPECT_EQ(g.values[b], static_cast<float>(s["last3"][j][1].get<double>())) << path;
    }
    double sum = 0;
    for (float v : g.values) sum += v;
    EXPECT_NEAR(sum, s["y_sum"].get<double>(), 1e-7 * s["y_abs_sum"].get<double>()) << path;
    const json& header = entry(path)["file_meta"]["header"];
    const bool nm = header["XUNITS"] == "NANOMETERS";
    EXPECT_EQ(r.data->unit.has_value(), nm) << path;
    if (!nm) {
      EXPECT_EQ(header["XUNITS"], "1/CM") << path;
      EXPECT_EQ(r.data->x_unit, std::optional<spec_unit_type>(spec_unit_type::wavenumber)) << path;
    }
    // The quantity the header names is the declared ordinate.
    EXPECT_EQ(r.data->ordinate, std::optional<std::string>(header["YUNITS"].get<std::string>())) << path;
  }
}

TEST(InstrumentSamples, OpusFilesGiveTheirChosenSpectrum) {
  // The block the reader chooses: the last data block of spectrum kind 3.
  const std::pair<const char*, const char*> cases[] = {{"opus/BF_lo_01_soil_cal.1", "0x0000100f"},
                                                       {"opus/issue81_A1.1.0", "0x4000100f"},
                                                       {"opus/test_spectra.0", "0x4000300f"},
                                                       {"opus/file.0", "0x0000100f"}};
  for (const auto& [path, type] : cases) {
    const spectrum_import_result r = read_opus_bytes(read_bytes(path));
    ASSERT_TRUE(r.ok()) << path << (r.messages.boxes.empty() ? "" : r.messages.boxes[0]);
    const json* chosen = nullptr;
    for (const auto& s : entry(path)["series"])
      if (s["block_type"] == type) chosen = &s;
    ASSERT_NE(chosen, nullptr) << path;
    expect_series(r.data->grid, *chosen, path);
    EXPECT_EQ(r.data->unit, spec_unit_type::wavenumber);
    ASSERT_TRUE(r.data->opus.has_value());
    // The declared ordinate names the quantity the reference decoder gives the series.
    EXPECT_EQ(r.data->ordinate, upper_case((*chosen)["label"].get<std::string>())) << path;
  }
}

// The x unit of the data (DXU record, "WN" in the real file) is overwritten
// in every block: micrometres are the field's unit, data points or minutes
// refuse the file with a message naming them.
TEST(InstrumentSamples, OpusDataUnitsNameTheFieldsUnit) {
  const std::string original = read_bytes("opus/test_spectra.0");
  const std::string record = std::string("DXU\0\x03\0\x02\0WN\0\0", 12);
  ASSERT_NE(original.find(record), std::string::npos);
  const auto with_unit = [&](const std::string& text) {
    std::string b = original;
    const std::string value = (text + std::string(4, '\0')).substr(0, 4);
    for (std::size_t at = b.find(record); at != std::string::npos; at = b.find(record, at + 1))
      b.replace(at + 8, 4, value);
    return b;
  };
  const spectrum_import_result um = read_opus_bytes(with_unit("MI"));
  ASSERT_TRUE(um.ok());
  EXPECT_EQ(um.data->unit, spec_unit_type::micron);
  EXPECT_EQ(um.data->grid.values, read_opus_bytes(original).data->grid.values);
  EXPECT_FALSE(read_opus_bytes(with_unit("MI"), 1000.0f, 2000.0f).ok());
  for (const char* other : {"PNT", "MIN"}) {
    const spectrum_import_result r = read_opus_bytes(with_unit(other));
    EXPECT_FALSE(r.ok()) << other;
    ASSERT_EQ(r.messages.boxes.size(), 1u) << other;
    EXPECT_EQ(r.messages.boxes[0], unknown_x_unit_message(std::string("DXU ") + other));
  }
}

TEST(InstrumentSamples, OpusPartialRangeOfARealFile) {
  const std::string bytes = read_bytes("opus/test_spectra.0");
  const spectrum_import_result all = read_opus_bytes(bytes);
  ASSERT_TRUE(all.ok());
  const spectrum_grid& g = all.data->grid;
  const spectrum_import_result part = read_opus_bytes(bytes, 1000.0f, 1100.0f);
  ASSERT_TRUE(part.ok());
  const spectrum_grid& p = part.data->grid;
  const double step = (static_cast<double>(g.max) - g.min) / (g.values.size() - 1);
  const std::size_t i_min = static_cast<std::size_t>(std::trunc((1000.0 - g.min) / step));
  ASSERT_GT(p.values.size(), 60u);
  EXPECT_LE(p.min, 1000.0f);
  EXPECT_GE(p.max, 1100.0f);
  for (std::size_t k = 0; k < p.values.size(); ++k) EXPECT_EQ(p.values[k], g.values[i_min + k]);
}

TEST(InstrumentSamples, OpusEllipsometryEntryReadsThroughTheTable) {
  const spectrum_import_result r =
      import_spectrum_file(folder() + "opus/issue81_A1.1.0", 7, 0, spectrum_import_context{});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data->grid.values.size(), 1866u);
}

TEST(InstrumentSamples, WvaseReflectanceRows) {
  const std::string path = "wvase/Woolam_staticTest.dat";
  const spectrum_import_result r = read_wvase32_text(read_bytes(path), "uR", -1.0f);
  ASSERT_TRUE(r.ok());
  const json* ur = nullptr;
  for (const auto& s : entry(path)["series"])
    if (std::string(s["label"]).find("uR") != std::string::npos) ur = &s;
  ASSERT_NE(ur, nullptr);
  const spectrum_grid& g = r.data->grid;
  ASSERT_EQ(g.values.size(), 398u);
  EXPECT_EQ(g.min, 370.324f);
  EXPECT_EQ(g.max, 999.935f);
  EXPECT_EQ(g.values.front(), static_cast<float>((*ur)["first3"][0][2].get<double>()));
  EXPECT_EQ(g.values.back(), static_cast<float>((*ur)["last3"][2][2].get<double>()));
  EXPECT_EQ(r.data->unit, spec_unit_type::nanometer);
  EXPECT_EQ(r.data->wvase32_file_angle, 0.0f);
  // The TohoSpec entry reads the same rows.
  const spectrum_import_result t = import_spectrum_file(folder() + path, 26, 0, spectrum_import_context{});
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.data->grid.values, g.values);
}

TEST(InstrumentSamples, WindowGlazingTables) {
  const std::pair<const char*, std::vector<const char*>> files[] = {
      {"lbnl_optics/CLEAR_3.DAT", {"T", "Rf", "Rb"}},
      {"lbnl_optics/LOW-E_5.LOF", {"T", "Rf", "Rb"}},
      {"lbnl_optics/diffuse_optics_file_2.txt", {"Tf_direct", "Tf_diffuse", "Tb_direct"}}};
  for (const auto& [path, columns] : files) {
    const json& s = entry(path)["series"][0];
    for (int index = 1; index <= 3; ++index) {
      SCOPED_TRACE(std::string(path) + " column " + std::to_string(index));
      const spectrum_import_result r =
          import_spectrum_file(folder() + path, 20 + index, 0, spectrum_import_context{});
      ASSERT_TRUE(r.ok());
      const spectrum_grid& g = r.data->grid;
      EXPECT_EQ(r.data->unit, spec_unit_type::nanometer);
      EXPECT_FLOAT_EQ(g.min, static_cast<float>(1000 * s["first3"][0][0].get<double>()));
      EXPECT_FLOAT_EQ(g.max, static_cast<float>(1000 * s["last3"][2][0].get<double>()));
      // The grid passes through the file's rows (micron read as nm).
      auto value_at = [&](double x_nm) {
        const double p = (x_nm - g.min) / (static_cast<double>(g.max) - g.min) * (g.values.size() - 1);
        const std::size_t i = static_cast<std::size_t>(std::lround(p));
        EXPECT_NEAR(p, static_cast<double>(i), 1e-3);
        return g.values[std::min(i, g.values.size() - 1)];
      };
      for (const char* which : {"first3", "last3"})
        for (const auto& row : s[which])
          EXPECT_NEAR(value_at(1000 * row[0].get<double>()), row[static_cast<std::size_t>(index)].get<double>(), 1e-6);
    }
    (void)columns;
  }
}

// SpectraCalc files: a single spectrum of the header's exponent, a
// multifile of 32 subfiles whose own exponents (-1 to 2) scale them, and an
// old-layout multifile of 10 subfiles (exponents 3 to 6). Every subfile's
// sum and z value and the listed subfiles point by point against the
// independent decoding; the units the headers declare (x type, y type).
TEST(InstrumentSamples, SpcSubfilesAsTheirExponentsScaleThem) {
  for (const char* name : {"s_evenx.spc", "m_evenz.spc", "m_ordz.spc"}) {
    const std::string path = std::string("spc/") + name;
    const std::string b = read_bytes(path);
    const auto* data = reinterpret_cast<const std::uint8_t*>(b.data());
    const json& e = entry(path);
    const json& sums = e["file_meta"]["subfile_y_sums"];
    ASSERT_EQ(static_cast<std::size_t>(e["file_meta"]["nsub"]), sums.size()) << path;
    for (std::size_t k = 0; k < sums.size(); ++k) {
      spc_file_info info;
      const spectrum_import_result r =
          read_spc_bytes(data, b.size(), spc_subfile_choice::given, static_cast<std::int32_t>(k + 1), &info);
      ASSERT_TRUE(r.ok()) << path << " subfile " << k + 1;
      EXPECT_EQ(info.no_subfiles, static_cast<std::int32_t>(sums.size()));
      double sum = 0;
      for (float v : r.data->grid.values) sum += v;
      const double expected_sum = sums[k];
      EXPECT_NEAR(sum, expected_sum, 1e-6 * std::fabs(expected_sum) + 1e-9) << path << " subfile " << k + 1;
      if (e["file_meta"].contains("subfile_z") && e["file_meta"]["subfile_z"].is_array()) {
        EXPECT_EQ(info.subfile_parameter, static_cast<float>(e["file_meta"]["subfile_z"][k].get<double>()))
            << path << " subfile " << k + 1;
      }
      for (const auto& series : e["series"])
        if (series["label"] == "subfile " + std::to_string(k))
          expect_series(r.data->grid, series, path + " subfile " + std::to_string(k + 1));
      const bool wavenumbers = e["x_unit"] == "wavenumber (cm-1)";
      EXPECT_EQ(r.data->x_unit, std::optional<spec_unit_type>(wavenumbers ? spec_unit_type::wavenumber
                                                                           : spec_unit_type::nanometer))
          << path;
      EXPECT_EQ(r.data->ordinate, std::optional<std::string>("Absorbance")) << path;
    }
  }
}

// What a format names besides the grid reaches the field: the JCAMP unit
// texts on the axes, the OPUS sample texts, the WVASE32 file angle.
TEST(InstrumentSamples, FieldsTakeWhatTheFilesName) {
  Tgeneric_y_field form("f");
  form.spectral_unit = spec_unit_type::wavenumber;  // the file's unit: nothing to convert
  ASSERT_TRUE(import_spectrum_into(form, folder() + "jcamp/pacdec1.jdx", 3, 0, spectrum_family::form_based));
  ASSERT_TRUE(form.plotpara && form.plotpara->x_axis && form.plotpara->y_axis);
  EXPECT_EQ(form.plotpara->x_axis->unit_str, "1/CM");
  EXPECT_EQ(form.plotpara->y_axis->text, "TRANSMITTANCE");
  EXPECT_EQ(form.no_points, 3301);
  EXPECT_EQ(form.min, 700.0f);
  EXPECT_EQ(form.max, 4000.0f);

  nv_generic_y_field nv("n");
  nv.spectral_unit = spec_unit_type::nanometer;
  ASSERT_TRUE(import_spectrum_into(nv, folder() + "opus/file.0", 7, 0, spectrum_family::non_visual));
  EXPECT_EQ(nv.spectral_unit, spec_unit_type::wavenumber);
  EXPECT_EQ(nv.no_points, 4927);
  EXPECT_EQ(nv.comment, trim(nv.SNM_comment) + "  " + trim(nv.SFM_comment) + "  " + trim(nv.CNM_comment));
  EXPECT_FALSE(nv.SNM_comment.empty());

  nv.wvase32_spectrum_type = "uR";
  nv.wvase32_search_angle = -1.0f;
  nv.wvase32_angle_detected = false;
  ASSERT_TRUE(import_spectrum_into(nv, folder() + "wvase/Woolam_staticTest.dat", 17, 0, spectrum_family::non_visual));
  EXPECT_TRUE(nv.wvase32_angle_detected);
  EXPECT_EQ(nv.wvase32_file_angle, 0.0f);
  EXPECT_EQ(nv.no_points, 398);

  // A damaged file leaves the field as it was.
  const std::vector<float> before = nv.y_data;
  EXPECT_FALSE(import_spectrum_into(nv, folder() + "SOURCES.md", 7, 0, spectrum_family::non_visual));
  EXPECT_FALSE(import_spectrum_into(nv, folder() + "SOURCES.md", 5, 0, spectrum_family::non_visual));
  EXPECT_FALSE(import_spectrum_into(nv, folder() + "SOURCES.md", 3, 0, spectrum_family::non_visual));
  EXPECT_EQ(nv.y_data, before);
}

}  // namespace
