// The field root and the spectrum: defaults, grid changes, value operations,
// named filling, the stream block at its generation gates, hostile streams,
// the formula fields and the registry.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/tests/stream_test_support.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "spectra/spectrum.h"
#include "spectra/data_column_field.h"
#include "spectra/formula_field.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Measures only the root part written at the given generation. The spectrum block follows it
// directly, so the result doubles as the offset of the point count in a stored stream. The
// override must be in place before the write, because the root part is written for the generation
// in force.
std::size_t root_part_size(vexor_object& o, float generation) {
  generation_override g(generation);
  object_stream s;
  o.write_root_part(s);
  return s.size();
}

// A template, so the same values can go into the form-based and the non-visual spectrum. The
// values differ from one another where the stream would otherwise hide a swap, such as 7 and 8 for
// the two filter indexes or 12, 3, 9 and 4 for the axis settings. The stream tests below rely on
// these exact numbers, so a change here has to be followed in the hand-written layout.
template <class F>
void fill_sample(F& f) {
  f.set_object_name("sample");
  f.set_range(400, 800, 5, spec_unit_type::nanometer);
  f.set_values({2, 3, 7, 15, 31});
  f.zoom_x = false;
  f.spectrum_weight = 2.5f;
  f.x_size = 12;
  f.x_decimals = 3;
  f.y_size = 9;
  f.y_decimals = 4;
  f.last_import_file = "ab";
  f.last_export_file = "";
  f.last_import_filter_index = 7;
  f.last_export_filter_index = 8;
  f.skip_range_dialog_after_import = true;
  f.wvase32_spectrum_type = "";
  f.wvase32_search_angle = 65.0f;
  f.plotpara->title = "stored title";
}

class Fields : public ::testing::Test {
 protected:
  // The message log and the drawing switch are shared by the whole program. Without this reset, an
  // error text or a switch left by one test would change the result of the next.
  void SetUp() override {
    ui().clear_log();
    drawing().skip_automatic_graphics_title_generation = false;
  }
  // Compares whole texts, not parts of them, so a message with an object name in front has to be
  // asked for with that name.
  static bool logged(const std::string& text) {
    for (const auto& q : ui().log())
      if (q.text == text) return true;
    return false;
  }
};

TEST_F(Fields, DefaultsOfRootsAndSpectra) {
  Tgeneric_field form("f");
  nv_generic_field nv("n");
  EXPECT_EQ(form.spectral_unit, spec_unit_type::nanometer);
  EXPECT_EQ(nv.spectral_unit, spec_unit_type::none);
  EXPECT_EQ(form.type_spec, "Generic field");
  EXPECT_EQ(form.no_points, 20);
  EXPECT_TRUE(nv.zoom_x);
  EXPECT_EQ(nv.spectrum_weight, 1.0f);

  Tgeneric_y_field y("y");
  nv_generic_y_field n("n");
  // The cast to the shared base compiles only while the form-based spectrum derives from
  // basic_y_field over Tgeneric_field, so the loop checks the inheritance as well as the defaults.
  for (auto* f : {static_cast<basic_y_field<Tgeneric_field>*>(&y)}) {
    EXPECT_EQ(f->type_spec, "Single data column field");
    EXPECT_EQ(f->min, 1000);
    EXPECT_EQ(f->max, 5000);
    EXPECT_EQ(f->y_data, std::vector<float>(20, 0.0f));
    EXPECT_EQ(f->last_import_filter_index, 1);
    EXPECT_EQ(f->wvase32_file_angle, -1);
  }
  EXPECT_EQ(n.type_spec, "Single data column field");
  EXPECT_EQ(n.spectral_unit, spec_unit_type::nanometer);
  // The two variants start with different import filter indexes: 1 for the form-based spectrum
  // above, 0 for the non-visual one.
  EXPECT_EQ(n.last_import_filter_index, 0);
  EXPECT_EQ(n.wvase32_search_angle, -1);
  EXPECT_EQ(n.interpol(12345), 0);
  EXPECT_EQ(n.plotpara->title, "Title of test plot");
  EXPECT_EQ(n.plotpara->grid_line_mode, 3);
  EXPECT_EQ(n.plotpara_bu->y_axis->data_max, 2);
  EXPECT_EQ(n.plotpara_bu->x_axis->tick_length, 0.1f);
  // The expected sizes come to 1.2 * 200 + 50 = 290 and 1.2 * 150 + 35 = 215.
  EXPECT_FLOAT_EQ(n.reasonable_field_width(), 1.2f * 200 + 50);
  EXPECT_FLOAT_EQ(n.reasonable_field_height(), 1.2f * 150 + 35);
}

// Values stay at their index when the grid changes. They are neither interpolated nor moved to the
// x position they had before.
TEST_F(Fields, GridChangesKeepValuesByIndex) {
  nv_generic_y_field f("f");
  f.set_values({1, 2, 3});
  f.change_no_points(5);
  // Growing from 3 to 5 points keeps the first three values and fills the two new ones with zero.
  EXPECT_EQ(f.y_data, (std::vector<float>{1, 2, 3, 0, 0}));
  EXPECT_EQ(f.no_points, 5);
  f.change_no_points(5);
  EXPECT_EQ(f.y_data.size(), 5u);
  f.set_range(2, 10, 2, spec_unit_type::micron);
  // Going from 5 to 2 points cuts the tail, so 1 and 2 survive although the range and the unit are
  // new as well.
  EXPECT_EQ(f.y_data, (std::vector<float>{1, 2}));
  EXPECT_EQ(f.min, 2);
  EXPECT_EQ(f.max, 10);
  EXPECT_EQ(f.plotpara->x_axis->name, "Wavelength");
  EXPECT_EQ(f.plotpara->x_axis->unit_str, "micron");
  // A negative count is taken as zero and empties the values, so no_points and the size of y_data
  // still agree.
  f.change_no_points(-3);
  EXPECT_EQ(f.no_points, 0);
  EXPECT_TRUE(f.y_data.empty());

  // Unit none and the program-wide switch leave the axis texts alone.
  f.set_range(0, 1, 2, spec_unit_type::none);
  EXPECT_EQ(f.plotpara->x_axis->name, "Wavelength");
  drawing().skip_automatic_graphics_title_generation = true;
  // Electronvolt would otherwise rename the axis to "Energy", as the range dialog test shows, so
  // the old name proves that the switch works.
  f.set_range(0, 1, 2, spec_unit_type::electronvolt);
  EXPECT_EQ(f.plotpara->x_axis->name, "Wavelength");
}

TEST_F(Fields, ValueOperations) {
  nv_generic_y_field f("f");
  f.set_values({1.1f, -2.0f, 300.0f});
  const std::vector<float> before = f.y_data;
  f.multiply_by(1.0f);
  // Compares the bits, so that even a rounding change in the last place would show after a factor
  // of exactly one.
  EXPECT_EQ(std::memcmp(f.y_data.data(), before.data(), before.size() * sizeof(float)), 0);
  // This literal is the next float above 1, about 1.00000012. The values must change, so a
  // shortcut for factor one may not use a tolerance.
  f.multiply_by(1.0000001f);
  EXPECT_NE(f.y_data, before);
  f.set_values({50, 100, 250});
  f.divide_by_100();
  EXPECT_EQ(f.y_data, (std::vector<float>{0.5f, 1.0f, 2.5f}));
  EXPECT_FLOAT_EQ(f.total_sum(), 4.0f);
  f.set_minus_ten();
  EXPECT_EQ(f.y_data, std::vector<float>(3, -10.0f));
  f.set_zero();
  EXPECT_EQ(f.total_sum(), 0.0f);
}

TEST_F(Fields, IntegratedAreaIsAMidpointSum) {
  // Constant 2 in wavenumbers from 1000 to 3000: area 2 * 2000.
  nv_generic_y_field f("f");
  // Eleven points from 0 to 10000 lie 1000 apart, so value i belongs to x = 1000 * i. The linear
  // case below relies on this spacing.
  f.set_range(0, 10000, 11, spec_unit_type::wavenumber);
  f.set_values(std::vector<float>(11, 2.0f));
  EXPECT_NEAR(f.integrated_area(1000, 3000), 4000, 4000 * 1e-3);
  // A linear spectrum y = x/1000: area of x/1000 from 0 to 10000 is 50000.
  std::vector<float> v(11);
  for (int i = 0; i < 11; ++i) v[i] = static_cast<float>(i);
  f.set_values(v);
  EXPECT_NEAR(f.integrated_area(0, 10000), 50000, 50000 * 1e-3);
  // An empty interval ends after one sample instead of running forever.
  EXPECT_EQ(f.integrated_area(5000, 5000), 0.0f);
}

TEST_F(Fields, FillFieldByNameAnyCase) {
  nv_generic_y_field f("Reflectance");
  f.set_range(400, 800, 5, spec_unit_type::nanometer);
  f.set_values({2, 3, 7, 15, 31});
  // The 9 is a marker: a name that does not match must return false and leave the caller's buffer
  // as it was.
  std::vector<float> out{9};
  EXPECT_FALSE(f.fill_field("other", 3, 400, 800, spec_unit_type::nanometer, out));
  EXPECT_EQ(out, std::vector<float>{9});
  // The name matches without regard to case or surrounding blanks. Three points from 400 to 800
  // fall on 400, 600 and 800, which are grid points holding 2, 7 and 31.
  ASSERT_TRUE(f.fill_field("  reflectance ", 3, 400, 800, spec_unit_type::nanometer, out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NEAR(out[0], 2, 1e-5);
  EXPECT_NEAR(out[1], 7, 1e-5);
  EXPECT_NEAR(out[2], 31, 1e-5);
  // The buffer still holds three values from the call before and must shrink to one. The start,
  // 500, is the second grid point, with value 3.
  ASSERT_TRUE(f.fill_field("REFLECTANCE", 1, 500, 800, spec_unit_type::nanometer, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0], 3, 1e-5);  // one point: at the start, no 0/0
}

TEST_F(Fields, RangeDialogChecksAndApplies) {
  Tgeneric_y_field f("f");
  EXPECT_FALSE(f.do_range_dialog(0));  // no dialog installed: nothing changes
  range_dialog_request seen;
  // The entries are texts in the order minimum, maximum, number of points, unit. Here the minimum
  // of 800 exceeds the maximum of 400, so the dialog call must refuse them and leave the range
  // alone.
  range_dialog_entries answer{"800", "400", "10", "nm"};
  // The handler holds seen and answer by reference: assigning a new answer later in the test
  // changes the next reply, and seen shows the latest request.
  set_range_dialog_handler([&](const range_dialog_request& q) -> std::optional<range_dialog_entries> {
    seen = q;
    return answer;
  });
  EXPECT_FALSE(f.do_range_dialog(0));
  EXPECT_TRUE(logged("Error in dialog parameters"));
  EXPECT_EQ(f.min, 1000);
  EXPECT_EQ(seen.minimum, "  1000.000");  // width 10, x axis decimals 1 + 2
  answer = {"400", "800", "10", "eV"};
  ASSERT_TRUE(f.do_range_dialog(0));
  EXPECT_EQ(f.no_points, 10);
  EXPECT_EQ(f.spectral_unit, spec_unit_type::electronvolt);
  EXPECT_EQ(f.plotpara->x_axis->name, "Energy");
  answer = {"-5", "5", "3", "nm"};
  // With argument 2 the dialog asks for an angle range. The unit entry "nm" is then not used and
  // the spectrum ends up with unit none.
  ASSERT_TRUE(f.do_range_dialog(2));
  EXPECT_EQ(seen.caption, "Angle range");
  EXPECT_EQ(f.spectral_unit, spec_unit_type::none);
  EXPECT_EQ(f.no_points, 3);
  // With argument 3 only the minimum is taken over, so the unreadable entries do no harm. The
  // maximum stays 5 from the previous call, and a minimum of 7 above it is accepted.
  answer = {"7", "junk", "junk", "THz"};
  ASSERT_TRUE(f.do_range_dialog(3));
  EXPECT_EQ(f.min, 7);
  EXPECT_EQ(f.max, 5);
  // The handler refers to locals of this test, so it has to be removed before they go out of
  // scope.
  set_range_dialog_handler(nullptr);
}

// ----- streams -----

TEST_F(Fields, StreamLayoutOfTheSpectrum) {
  // Builds the expected stream by hand and compares it byte for byte with the stored one, so a
  // reordered, widened or added item fails even if reader and writer still agree with each other.
  for (bool form : {true, false}) {
    std::unique_ptr<vexor_object> owner;
    object_stream e;
    bytes actual;
    auto build = [&](auto& f) {
      fill_sample(f);
      actual = stored(f, current_object_generation);
      // The override lasts to the end of the lambda, so the root part and the plot parameters of
      // the expected stream are written at the generation used for the stored one.
      generation_override g(current_object_generation);
      f.write_root_part(e);
      // The block starts with the point count, four reserved bytes, zoom_x and the unit. That puts
      // zoom_x at offset 8 and the unit at offset 9, which the hostile stream test uses to patch
      // them.
      e.write_i32(5);
      e.write_i32(0);
      e.write_u8(0);  // zoom_x false
      e.write_u8(1);  // nanometer
      e.write_f32(2.5f);
      e.write_u8(1);
      e.write_f32(400);
      e.write_f32(800);
      for (float v : {2, 3, 7, 15, 31}) e.write_f32(v);
      f.plotpara->store_config(e);
      // The order is x_size, x_decimals, y_size, y_decimals, each as a 16-bit number.
      for (std::int16_t v : {12, 3, 9, 4}) e.write_i16(v);
      // The length counts bytes, not characters: two UTF-16 units make 4.
      e.write_i32(4);  // "ab" as UTF-16
      e.write_u16('a');
      e.write_u16('b');
      e.write_i32(0);
      // Only the form-based spectrum stores its import and export filter indexes, so the two
      // variants cannot read each other's streams at this generation.
      if (form) {
        e.write_i32(7);
        e.write_i32(8);
      }
      e.write_u8(1);  // skip flag
      e.write_i32(0);
      e.write_f32(65);
      e.write_u8(1);
    };
    if (form) {
      Tgeneric_y_field f("x");
      build(f);
    } else {
      nv_generic_y_field f("x");
      build(f);
    }
    EXPECT_EQ(actual, e.bytes()) << (form ? "form-based" : "non-visual");
  }
}

TEST_F(Fields, GenerationGatesOfTheSpectrum) {
  // Sizes between neighbouring generations: the file names (and, form-based,
  // the filter indexes) from 3.55, the skip flag from 3.84, WVASE32 from 3.9.
  for (bool form : {true, false}) {
    std::unique_ptr<vexor_object> o;
    if (form) {
      auto f = std::make_unique<Tgeneric_y_field>("g");
      fill_sample(*f);
      o = std::move(f);
    } else {
      auto f = std::make_unique<nv_generic_y_field>("g");
      fill_sample(*f);
      o = std::move(f);
    }
    // Subtracts the root part of the same generation, so that its own growth does not enter the
    // difference. The sizes are made signed first because unsigned subtraction would wrap below
    // zero.
    const auto size_at = [&](float g) {
      return static_cast<long>(stored(*o, g).size()) - static_cast<long>(root_part_size(*o, g));
    };
    // Twelve bytes are the two file names: a length of 4 and 4 bytes of text for "ab", then the
    // 4-byte length of the export name. The form-based spectrum adds two 32-bit indexes, hence 8
    // more.
    EXPECT_EQ(size_at(3.56f) - size_at(3.55f), 12 + (form ? 8 : 0));
    EXPECT_EQ(size_at(3.85f) - size_at(3.84f), 1);
    EXPECT_EQ(size_at(3.9f) - size_at(3.89f), 8);
  }

  // Reading older streams: defaults for what is missing.
  Tgeneric_y_field src("src");
  fill_sample(src);
  for (float g : {3.55f, 3.84f, 3.9f, 3.56f, current_object_generation}) {
    Tgeneric_y_field dst("dst");
    // Values unlike the defaults are set before loading, so the checks can tell an item that is
    // reset from one that keeps its old value.
    dst.skip_range_dialog_after_import = true;
    dst.last_import_file = "old";
    dst.wvase32_spectrum_type = "old";
    dst.wvase32_search_angle = 3;
    load_at(dst, stored(src, g), g);
    // The limits lie between the tested generations, for example 3.555 between 3.55 and 3.56.
    // WVASE32 items begin at 3.9 itself, so that comparison includes equality.
    const bool names = g > 3.555f, skip = g > 3.845f, wvase = g >= 3.9f;
    EXPECT_EQ(dst.last_import_file, names ? "ab" : "") << g;
    EXPECT_EQ(dst.last_import_filter_index, names ? 7 : 1) << g;
    EXPECT_TRUE(dst.skip_range_dialog_after_import) << g;  // stored true, or kept
    EXPECT_EQ(dst.wvase32_search_angle, wvase ? 65.0f : -1.0f) << g;
    EXPECT_EQ(dst.wvase32_spectrum_type, "") << g;
    EXPECT_EQ(dst.y_data, src.y_data);
    EXPECT_EQ(dst.plotpara->title, "stored title");
    // The stream holds the plot parameters once. Loading must therefore fill the second set,
    // plotpara_bu, from the same data.
    EXPECT_EQ(dst.plotpara_bu->title, "stored title");
    (void)skip;
  }
  // A stream of exactly 3.84 has no skip flag: the reader keeps its own.
  nv_generic_y_field off("off");
  fill_sample(off);
  off.skip_range_dialog_after_import = false;
  nv_generic_y_field keep("keep");
  keep.skip_range_dialog_after_import = true;
  load_at(keep, stored(off, 3.84f), 3.84f);
  EXPECT_TRUE(keep.skip_range_dialog_after_import);
  load_at(keep, stored(off, 3.85f), 3.85f);
  EXPECT_FALSE(keep.skip_range_dialog_after_import);
}

TEST_F(Fields, StreamRoundTripsAreByteExact) {
  for (float g : {1.5f, 2.0f, 3.19f, 3.55f, 3.84f, 3.9f, 4.5f, current_object_generation}) {
    Tgeneric_y_field a("a");
    fill_sample(a);
    const bytes first = stored(a, g);
    Tgeneric_y_field b("b");
    load_at(b, first, g);
    // Storing the loaded spectrum again must reproduce the stream. This covers what a generation
    // can hold; items it lacks appear in neither stream.
    EXPECT_EQ(stored(b, g), first) << g;
    nv_generic_y_field c("c");
    fill_sample(c);
    const bytes nv_first = stored(c, g);
    nv_generic_y_field d("d");
    load_at(d, nv_first, g);
    EXPECT_EQ(stored(d, g), nv_first) << g;
  }
}

TEST_F(Fields, HostileStreamsLeaveTheSpectrumUnchanged) {
  Tgeneric_y_field src("src");
  fill_sample(src);
  const float g = current_object_generation;
  const bytes good = stored(src, g);
  const std::size_t count_at = root_part_size(src, g);

  Tgeneric_y_field target("target");
  // The target holds two values where the stream holds five, so a load that fails halfway would
  // show in the stored bytes.
  target.set_values({5, 6});
  const bytes before = stored(target, g);

  // Every truncation fails as a whole.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const bytes cut(good.begin(), good.begin() + static_cast<long>(n));
    EXPECT_THROW(load_at(target, cut, g), stream_error) << n;
    // Stops at the first difference, because a changed target would make the comparisons for the
    // remaining lengths meaningless.
    ASSERT_EQ(stored(target, g), before) << n;
  }
  auto patched = [&](std::size_t at, std::int32_t v) {
    bytes b = good;
    // Copies the bytes with memcpy because the offset need not be aligned for a 32-bit integer.
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  // The lowest integer is written as a difference because its magnitude does not fit an int
  // literal. A count of 6 is only one too many: the sixth value would come from the plot
  // parameters and shift whatever follows.
  for (std::int32_t count : {-1, -2147483647 - 1, 6, 1 << 20, 2147483647}) {
    EXPECT_THROW(load_at(target, patched(count_at, count), g), stream_error) << count;
    EXPECT_EQ(stored(target, g), before) << count;
  }
  bytes bad_unit = good;
  bad_unit[count_at + 9] = 6;
  EXPECT_THROW(load_at(target, bad_unit, g), stream_error);
  // A string length running past the end.
  bytes bad_text = good;
  // Counts back from the end: the last byte, the angle (4), the type length (4), the skip flag
  // (1), two filter indexes (8), the export name length (4), the text "ab" (4) and the import
  // length itself (4). That is 30 bytes.
  const std::size_t tail = bad_text.size() - 1 - 4 - 4 - 1 - 8 - 4 - 4 - 4;  // import file length
  std::int32_t huge = 1 << 30;
  std::memcpy(bad_text.data() + tail, &huge, 4);
  EXPECT_THROW(load_at(target, bad_text, g), stream_error);
  EXPECT_EQ(stored(target, g), before);

  // The four reserved bytes are ignored whatever they hold; count 0 is an
  // empty spectrum.
  Tgeneric_y_field other("o");
  load_at(other, patched(count_at + 4, 0x12345678), g);
  EXPECT_EQ(other.y_data, src.y_data);
}

TEST_F(Fields, ZeroPointsRoundTrip) {
  nv_generic_y_field f("z");
  f.set_values({});
  const bytes b = stored(f, current_object_generation);
  nv_generic_y_field g("g");
  load_at(g, b, current_object_generation);
  EXPECT_EQ(g.no_points, 0);
  EXPECT_TRUE(g.y_data.empty());
  // With no points there is nothing to interpolate between, and the result must be 0 rather than a
  // read from the empty vector.
  EXPECT_EQ(g.interpol(1000), 0);
}

TEST_F(Fields, WholeObjectFileLoadsThroughTheRoot) {
  nv_generic_y_field f("whole");
  fill_sample(f);
  const bytes file = f.object_file_bytes();
  nv_generic_y_field g("other");
  std::string error;
  ASSERT_TRUE(g.read_object_file_bytes(file, &error)) << error;
  EXPECT_EQ(g.object_name, "sample");
  EXPECT_EQ(g.y_data, f.y_data);
  // Unlike load_at, which throws, this reader reports failure by its return value. The object name
  // comes early in the data, so its old value shows that nothing is taken over from a file that
  // breaks off later.
  const bytes cut(file.begin(), file.end() - 3);
  nv_generic_y_field h("h");
  EXPECT_FALSE(h.read_object_file_bytes(cut, &error));
  EXPECT_EQ(h.object_name, "h");
  EXPECT_EQ(h.y_data, std::vector<float>(20, 0.0f));
}

TEST_F(Fields, ReportLines) {
  nv_generic_y_field f("r");
  f.comment = "note";
  const auto lines = f.field_report_lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Number of data points:    20");
  EXPECT_EQ(lines[1], "Comment: note");
  EXPECT_EQ(lines[2], "Spectral unit: nm");
  EXPECT_EQ(lines[3], "Spectrum weight:    1.000");
}

// ----- formula fields -----

TEST_F(Fields, FormulaFieldComputesFromXAndY) {
  Ty_field f("formula");
  f.set_range(400, 800, 5, spec_unit_type::nanometer);
  f.formula_editor = "X";
  f.recalc();
  EXPECT_EQ(f.y_data, (std::vector<float>{400, 500, 600, 700, 800}));
  EXPECT_TRUE(f.data_changed);
  f.formula_editor = "Y*2";
  f.recalc();
  // Each run starts from the current values, not from the original ones: 400 becomes 800 and then
  // 1600.
  f.recalc();
  EXPECT_EQ(f.y_data, (std::vector<float>{1600, 2000, 2400, 2800, 3200}));

  f.formula_editor = "2*(";
  f.recalc();
  EXPECT_TRUE(logged("Error in formula"));
  EXPECT_EQ(f.y_data[0], 1600);
  // After a failed parse no compiled formula remains, while the values of the last good run are
  // kept.
  EXPECT_EQ(f.func, nullptr);
  f.formula_editor = "";  // the form-based field parses even an empty text
  // The same message is already in the log from the formula before, so it must be cleared for the
  // next check to prove anything.
  ui().clear_log();
  f.recalc();
  EXPECT_TRUE(logged("Error in formula"));
  f.formula_editor = "Y/2";
  f.recalc();
  EXPECT_EQ(f.y_data[0], 800);
}

TEST_F(Fields, FormulaFailuresAreReportedNotStoredSilently) {
  Ty_field f("f");
  f.set_range(400, 800, 5, spec_unit_type::nanometer);
  f.set_values({1, 1, 1, 1, 1});
  f.formula_editor = "1/(X-600)";
  // The message board is not cleared by SetUp, so only its growth during this test counts.
  const std::size_t lines_before = message_board().line_count();
  const formula_recalc_outcome out = f.recalc_formula();
  // Parsing and evaluation are reported apart: the text is valid, but X = 600, the third of five
  // points, divides by zero. The other four are still computed, such as 1 / (400 - 600) = -0.005
  // at the first.
  EXPECT_TRUE(out.parsed);
  EXPECT_EQ(out.failed_points, 1);
  EXPECT_EQ(out.first_error, equation::formula_error::division_by_zero);
  EXPECT_EQ(out.first_failed_x, 600);
  EXPECT_GT(message_board().line_count(), lines_before);
  EXPECT_NE(message_board().last_line().find("Error in formula at 1 of 5 points"), std::string::npos);
  for (float v : f.y_data) EXPECT_TRUE(std::isfinite(v));
  EXPECT_FLOAT_EQ(f.y_data[0], -1.0f / 200);
}

TEST_F(Fields, NonVisualFormulaFieldSkipsEmptyAndNamesItself) {
  nv_y_field f("aux curve");
  f.set_values({1, 2, 3});
  f.recalc();  // empty: nothing
  EXPECT_EQ(f.y_data, (std::vector<float>{1, 2, 3}));
  EXPECT_FALSE(f.data_changed);
  f.the_formula = "Y+";
  f.recalc();
  EXPECT_TRUE(logged("aux curve: Error in formula"));
  EXPECT_EQ(f.y_data, (std::vector<float>{1, 2, 3}));
  f.the_formula = "Y+1";
  f.recalc();
  EXPECT_EQ(f.y_data, (std::vector<float>{2, 3, 4}));
}

TEST_F(Fields, FormulaTextInStreams) {
  // The text has 300 characters, more than the 255 that survive in the older form of the stream.
  const std::string long_formula = "X+" + std::string(298, '1');
  for (float g : {1.6f, 1.62f, current_object_generation}) {
    Ty_field f("f");
    f.set_values({4, 5});
    f.formula_editor = long_formula;
    const bytes b = stored(f, g);
    Ty_field back("b");
    back.formula_editor = "old";
    load_at(back, b, g);
    EXPECT_EQ(back.formula_editor, g < 1.61f ? long_formula.substr(0, 255) : long_formula) << g;
    // The formula X+... would change 4 and 5 if it ran, so the unchanged values show that loading
    // restores the stored data without evaluating the text.
    EXPECT_EQ(back.y_data, (std::vector<float>{4, 5})) << "loading does not recompute";
    EXPECT_EQ(back.func, nullptr);
    EXPECT_EQ(stored(back, g).size(), b.size());

    nv_y_field n("n");
    n.the_formula = long_formula;
    const bytes nb = stored(n, g);
    nv_y_field nback("nb");
    load_at(nback, nb, g);
    EXPECT_EQ(nback.the_formula, g < 1.61f ? long_formula.substr(0, 255) : long_formula) << g;
  }
  // Below 1.62 the text takes exactly 256 bytes after the spectrum.
  Ty_field plain("p");
  nv_generic_y_field none("p");
  Tgeneric_y_field base("p");
  EXPECT_EQ(stored(plain, 1.6f).size(), stored(base, 1.6f).size() + 256);
  // A formula cut short in the stream fails the whole load.
  Ty_field f("f");
  f.formula_editor = "X*2";
  bytes b = stored(f, current_object_generation);
  // The formula stands at the end of the stream, so dropping one byte damages it after the whole
  // spectrum has been read. The old text must still be there afterwards.
  b.resize(b.size() - 1);
  Ty_field g("g");
  g.formula_editor = "keep";
  EXPECT_THROW(load_at(g, b, current_object_generation), stream_error);
  EXPECT_EQ(g.formula_editor, "keep");
}

TEST(Registry, FieldTypesAreCreatedByTheLists) {
  // A registry of its own keeps the test independent of types registered elsewhere in the program.
  type_registry registry;
  register_spectra_types(registry);
  const auto nv = registry.create(nv_list_family, "Single data column field", "Dummy name");
  ASSERT_NE(nv, nullptr);
  EXPECT_NE(dynamic_cast<nv_generic_y_field*>(nv.get()), nullptr);
  EXPECT_EQ(nv->object_name, "Dummy name");
  // Both families use the same type name, and the family decides which class is created. The
  // created object lives only until the end of the comparison, so its pointer is not kept.
  EXPECT_NE(dynamic_cast<Tgeneric_y_field*>(registry.create(form_list_family, "Single data column field", "d").get()),
            nullptr);
  EXPECT_TRUE(registry.knows(nv_list_family, "Field of complex numbers"));
  EXPECT_TRUE(registry.knows(form_list_family, "Field of complex numbers"));
  EXPECT_TRUE(registry.knows(form_list_family, "Field of (x,y)-data"));
  EXPECT_TRUE(registry.knows(nv_list_family, "Generic vexor object"));
}

}  // namespace
