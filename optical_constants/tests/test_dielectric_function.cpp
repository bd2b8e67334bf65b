// Material base, vacuum and Kubelka-Munk scatterer.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/program_settings.h"
#include "core/recording_surface.h"
#include "core/stream_strings.h"
#include "core/tests/stream_test_support.h"
#include "core/user_interaction.h"
#include "optical_constants/kubelka_munk_scatterer.h"
#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/vacuum.h"

namespace {

// A material whose every point holds eps.
void fill(nv_dielectric_function& df, float re, float im) {
  // The grid keeps its size and range. With equal values at each point, interpolation gives the
  // same result at any wavenumber, so the tests can choose one freely.
  std::fill(df.real_data.begin(), df.real_data.end(), re);
  std::fill(df.imag_data.begin(), df.imag_data.end(), im);
}

}  // namespace

TEST(DielectricFunction, NewMaterialIsOneEverywhere) {
  nv_dielectric_function df("m");
  EXPECT_EQ(df.type_spec, "Imported dielectric function");
  EXPECT_EQ(df.no_points, 20);
  EXPECT_FLOAT_EQ(df.min, 200.0f);
  EXPECT_FLOAT_EQ(df.max, 2500.0f);
  EXPECT_EQ(df.spectral_unit, spec_unit_type::nanometer);
  // The plain material starts with display quantity 1, the form class with 0.
  EXPECT_EQ(df.display_quantity, 1);
  EXPECT_EQ(TDielectric_function("t").display_quantity, 0);
  // On the grid of 200 to 2500 nm, 5000 1/cm is 2000 nm and lies inside, while 100 1/cm is 100000
  // nm and 1e5 1/cm is 100 nm, beyond either end.
  for (float wn : {100.0f, 5000.0f, 1e5f}) {
    float re, im, n, k;
    df.interpol(wn, re, im);
    df.get_n_kappa(wn, n, k);
    EXPECT_FLOAT_EQ(re, 1.0f);
    EXPECT_FLOAT_EQ(im, 0.0f);
    EXPECT_FLOAT_EQ(n, 1.0f);
    EXPECT_FLOAT_EQ(k, 0.0f);
  }
  // The refractive index array is filled along with the data and has one entry for each grid
  // point.
  EXPECT_EQ(df.ri_n.size(), 20u);
}

TEST(DielectricFunction, InterpolationAtAndBeyondTheGridEnds) {
  nv_dielectric_function df("m");
  df.set_range(200, 2500, 24, spec_unit_type::nanometer);  // 100 nm steps
  // The real part equals the point number plus 1, so a result tells directly which point it came
  // from.
  for (int i = 0; i < 24; ++i) df.set_point(i, 1.0f + i, 0.5f * i);
  float re, im;
  df.interpol(4000.0f, re, im);  // 2500 nm: the last point
  EXPECT_FLOAT_EQ(re, 24.0f);
  df.interpol(2000.0f, re, im);  // 5000 nm: beyond, the last point
  EXPECT_FLOAT_EQ(re, 24.0f);
  df.interpol(50000.0f, re, im);  // 200 nm: the first point
  EXPECT_FLOAT_EQ(re, 1.0f);
  // 150 nm is half a step below 200 nm. Continuing the line from 1 to 2 gives 0.5, and for the
  // imaginary part -0.25.
  df.interpol(1e7f / 150.0f, re, im);  // half a step below: first interval continued
  EXPECT_NEAR(re, 1.0f - 0.5f * (2.0f - 1.0f), 1e-4);
  EXPECT_NEAR(im, 0.0f - 0.5f * 0.5f, 1e-4);
  df.interpol(1e5f, re, im);  // one step below and further: the first point
  EXPECT_FLOAT_EQ(re, 1.0f);
  df.interpol(2e5f, re, im);
  EXPECT_FLOAT_EQ(re, 1.0f);
}

TEST(DielectricFunction, RefractiveIndexAndLossAgainstHandValues) {
  // One dielectric constant e1 + i e2 with its expected refractive index n + i k and energy loss.
  struct row {
    float e1, e2, n, k, loss;
  };
  // The loss is e2 / (e1^2 + e2^2), for example 4 / (9 + 16). The row with 0 for both parts checks
  // that this becomes 0 instead of a division by zero.
  const row rows[] = {
      {2.25f, 0.0f, 1.5f, 0.0f, 0.0f},
      {3.0f, 4.0f, 2.0f, 1.0f, 4.0f / 25.0f},   // (2 + i)^2
      {-3.0f, 4.0f, 1.0f, 2.0f, 4.0f / 25.0f},  // (1 + 2i)^2
      {-4.0f, 0.0f, 0.0f, 2.0f, 0.0f},
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {0.0f, 2.0f, 1.0f, 1.0f, 0.5f},  // (1 + i)^2
  };
  nv_dielectric_function df("m");
  for (const row& r : rows) {
    fill(df, r.e1, r.e2);
    float n, k;
    df.get_n_kappa(10000.0f, n, k);
    EXPECT_NEAR(n, r.n, 1e-6) << r.e1 << " " << r.e2;
    EXPECT_NEAR(k, r.k, 1e-6) << r.e1 << " " << r.e2;
    EXPECT_GE(k, 0.0f);
    EXPECT_NEAR(df.energy_loss(10000.0f), r.loss, 1e-6);
  }
  // A gaining eps2 < 0 keeps k >= 0 and turns n negative.
  fill(df, 4.0f, -0.1f);
  float n, k;
  // 2nk = -0.1 with k kept positive forces n to be negative: n is about -2 and k about 0.025.
  df.get_n_kappa(10000.0f, n, k);
  EXPECT_LT(n, 0.0f);
  EXPECT_GT(k, 0.0f);
  EXPECT_NEAR(n * n - k * k, 4.0f, 1e-5);
  // k = 1 at 10000 1/cm: alpha = 4 pi 1e4 1/cm.
  fill(df, -1.0f, 0.0f);
  // eps = -1 gives n = 0 and k = 1, and alpha = 4 pi k times the wavenumber is about 125664 1/cm.
  EXPECT_NEAR(df.intensity_absorption(10000.0f), 4.0 * std::numbers::pi * 1e4, 1.0);
}

TEST(DielectricFunction, WavenumberOfAlpha1e4) {
  nv_dielectric_function df("m");
  // Steps of 100 1/cm. With k = 0.1 alpha runs from about 1257 at the lower end to 13823 at the
  // upper, so the grid encloses the crossing.
  df.set_range(1000, 11000, 101, spec_unit_type::wavenumber);
  // eps = (1 + 0.1 i)^2: k = 0.1 everywhere, alpha = 0.4 pi nu crosses 1e4 at 1e4/(0.4 pi).
  fill(df, 0.99f, 0.2f);
  // The crossing is at 7957.7, between the points 7900 and 8000, so the tolerance of 1 can be met
  // only by interpolating between them.
  EXPECT_NEAR(df.wavenumber_alpha1e4(), 1e4 / (0.4 * std::numbers::pi), 1.0);
  float v = 0;
  EXPECT_TRUE(df.evaluate_request("alpha1e4", v));
  EXPECT_NEAR(v, 7957.7, 1.0);
  // Both ends below, both above: 0.
  fill(df, 0.9999f, 0.002f);
  // k is about 0.001, so alpha reaches just 138 at the upper end. The 0 returned means that there
  // is no crossing on the grid.
  EXPECT_EQ(df.wavenumber_alpha1e4(), 0.0f);
  fill(df, -1.0f, 0.0f);
  // With k = 1 alpha is already 12566 at the lower end, above 1e4 everywhere.
  EXPECT_EQ(df.wavenumber_alpha1e4(), 0.0f);
}

TEST(DielectricFunction, Requests) {
  ui().clear_log();
  nv_dielectric_function df("m");
  // 3 + 4i is (2 + i)^2, so n = 2 and k = 1 at any wavelength, whichever unit the request uses.
  fill(df, 3.0f, 4.0f);
  float v = -7;
  EXPECT_TRUE(df.evaluate_request("N AT 550 nm", v));
  EXPECT_NEAR(v, 2.0f, 1e-6);
  EXPECT_TRUE(df.evaluate_request("k at 1 eV", v));
  EXPECT_NEAR(v, 1.0f, 1e-6);
  EXPECT_TRUE(df.evaluate_request("alpha at 10000 1/cm", v));
  EXPECT_NEAR(v, 4.0 * std::numbers::pi * 1e4, 1.0);
  v = -7;
  // The request is recognised, so the answer is true, but its number cannot be read: v keeps its
  // old value and the error is logged. True alone therefore does not mean that v was set.
  EXPECT_TRUE(df.evaluate_request("n at abc nm", v));
  EXPECT_EQ(v, -7);
  EXPECT_TRUE(logged("Error in function evaluation! Argument:n at abc nm"));
  EXPECT_FALSE(df.evaluate_request("density", v));
  TDielectric_function form("f");
  // The form class does not answer these two requests, while the plain material does.
  EXPECT_FALSE(form.evaluate_request("alpha1e4", v));
  EXPECT_FALSE(form.evaluate_request("gervais_condition", v));
  // A plain material has no value of its own for this request and answers it with 0.
  EXPECT_TRUE(df.evaluate_request("gervais_condition", v));
  EXPECT_EQ(v, 0.0f);
}

TEST(DielectricFunction, FillFieldByNameAndQuantity) {
  nv_dielectric_function df("Glass");
  fill(df, 2.25f, 0.0f);
  std::vector<float> values{9};
  EXPECT_FALSE(df.fill_field("other(n)", 3, 400, 800, spec_unit_type::nanometer, values));
  // The field name is the material's name and a quantity in brackets. Blanks and case do not
  // matter, and the vector is resized to the requested 3 points, each sqrt(2.25) = 1.5.
  EXPECT_TRUE(df.fill_field(" glass (n)", 3, 400, 800, spec_unit_type::nanometer, values));
  ASSERT_EQ(values.size(), 3u);
  for (float x : values) EXPECT_FLOAT_EQ(x, 1.5f);
  std::vector<float> untouched{9};
  // The name matches but the quantity is unknown. The material still claims the field and leaves
  // the vector alone, so a caller cannot tell this from a filled field by the result.
  EXPECT_TRUE(df.fill_field("GLASS(colour)", 3, 400, 800, spec_unit_type::nanometer, untouched));
  EXPECT_EQ(untouched, std::vector<float>{9});
}

TEST(DielectricFunction, FitParametersAndElectricalQuantities) {
  nv_dielectric_function df("m");
  EXPECT_EQ(df.no_of_fit_parameters(), 0);
  // Half the parameter number is the point, counted from 0, and the remainder picks the part: 5 =
  // 2 * 2 + 1 is the imaginary part of point 2. The name is available even while pointwise fitting
  // is off.
  EXPECT_EQ(df.name_of_fit_parameter(5), "m: Imaginary part of data point 2");
  df.pointwise_fit = true;
  // Two parameters for each of the 20 points, and none unless pointwise_fit is set.
  EXPECT_EQ(df.no_of_fit_parameters(), 40);
  df.set_fit_parameter(5, 0.25f);
  EXPECT_FLOAT_EQ(df.imag_data[2], 0.25f);
  EXPECT_TRUE(df.data_changed);
  df.set_fit_parameter(40, 3.0f);  // point 20 lies beyond the grid
  int decimals;
  float value;
  // Past the grid nothing is stored on writing, and reading gives 0 with 8 decimals.
  df.get_fit_parameter(40, decimals, value);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(decimals, 8);
  EXPECT_FLOAT_EQ(df.resistivity(), 1e20f);
  df.electrical_conductivity = 100.0f;
  EXPECT_FLOAT_EQ(df.resistivity(), 0.01f);
  EXPECT_EQ(df.mobility(), 0.0f);
}

TEST(DielectricFunction, PropertyEntries) {
  ui().clear_log();
  nv_dielectric_function df("m");
  df.density = 2500;
  // Zero, negative numbers and text are refused alike, each leaving the density at 2500.
  EXPECT_FALSE(df.set_property_from_text(material_property::density, "0"));
  EXPECT_TRUE(logged("Illegal density value: 0   Current setting is not changed. Try again!"));
  EXPECT_FALSE(df.set_property_from_text(material_property::density, "-3"));
  EXPECT_FALSE(df.set_property_from_text(material_property::density, "x"));
  EXPECT_FLOAT_EQ(df.density, 2500);
  // The entry is in units of 1e-5, so 1.8 is stored as 1.8e-5. Likewise the specific heat below is
  // entered in units of 1000, and 0.84 becomes 840.
  EXPECT_TRUE(df.set_property_from_text(material_property::dynamic_viscosity, "1.8"));
  EXPECT_FLOAT_EQ(df.dynamic_viscosity, 1.8e-5f);
  EXPECT_TRUE(df.set_property_from_text(material_property::specific_heat, "0.84"));
  EXPECT_FLOAT_EQ(df.specific_heat, 840.0f);
  // The answer is queued first, because enter_property takes its text from there and then applies
  // the same checks.
  ui().queue_answer("1.2");
  EXPECT_TRUE(df.enter_property(material_property::thermal_conductivity));
  EXPECT_FLOAT_EQ(df.thermal_conductivity, 1.2f);
}

TEST(DielectricFunction, PropertyEntryRefusesWhatASingleKeepsOnlyAsZeroOrSubnormal) {
  // The smallest normal Single is 1.17549435e-38; below it a positive entry
  // would be kept with few digits or as 0, above 3.40282347e38 as infinity.
  nv_dielectric_function df("m");
  // The first two would be subnormal as a Single, 1e-50 would become 0 and 1e39 infinity. A check
  // made only on the double value would let all four pass, as each is positive and finite there.
  for (const char* entry : {"1e-40", "1.1e-38", "1e-50", "1e39"}) {
    ui().clear_log();
    // Set again in each round, so that one accepted entry cannot hide behind the next.
    df.density = 2500;
    EXPECT_FALSE(df.set_property_from_text(material_property::density, entry)) << entry;
    EXPECT_EQ(df.density, 2500.0f) << entry;
    EXPECT_TRUE(logged(std::string("Illegal density value: ") + entry +
                       "   Current setting is not changed. Try again!"))
        << entry;
  }
  EXPECT_TRUE(df.set_property_from_text(material_property::density, " 1.2e-38 "));
  // The entry lies just above the smallest normal Single and has to be kept exactly, which is why
  // the comparison has no tolerance.
  EXPECT_EQ(df.density, 1.2e-38f);
  // Entries in a scaled unit must be kept in the stored unit as well: the
  // viscosity is entered in 10^-5 kg/(m s), the specific heat in 10^3 J/(kg K).
  struct scaled_case {
    // Which property is entered, the text typed, and the start of the message expected for it.
    material_property property;
    const char* entry;
    const char* refusal;
  };
  // Each entry fits a Single as typed and fails only after scaling: 1e-34 * 1e-5 = 1e-39 is
  // subnormal, and 1e36 * 1e3 = 1e39 is too large. The check therefore has to look at the stored
  // value.
  for (const scaled_case& c : {scaled_case{material_property::dynamic_viscosity, "1e-34", "Illegal dynamic viscosity value: "},
                               scaled_case{material_property::specific_heat, "1e36", "Illegal specific heat value: "}}) {
    ui().clear_log();
    df.dynamic_viscosity = 1.8e-5f;
    df.specific_heat = 840.0f;
    EXPECT_FALSE(df.set_property_from_text(c.property, c.entry)) << c.entry;
    EXPECT_EQ(df.dynamic_viscosity, 1.8e-5f) << c.entry;
    EXPECT_EQ(df.specific_heat, 840.0f) << c.entry;
    EXPECT_TRUE(logged(std::string(c.refusal) + c.entry + "   Current setting is not changed. Try again!")) << c.entry;
  }
  // The same entries asked for: refused, then the next answer is taken.
  for (const char* a : {"1e-34", "1.8"}) ui().queue_answer(a);
  EXPECT_TRUE(df.enter_property(material_property::dynamic_viscosity));
  EXPECT_FLOAT_EQ(df.dynamic_viscosity, 1.8e-5f);
}

TEST(DielectricFunction, StreamRoundTripAtEachGate) {
  nv_dielectric_function a("a");
  a.set_range(300, 900, 7, spec_unit_type::nanometer);
  for (int i = 0; i < 7; ++i) a.set_point(i, 2.0f + i, 0.1f * i);
  a.display_quantity = 2;
  // The property values 1 to 7 all differ, so two fields swapped between writing and reading would
  // show up.
  a.thermal_conductivity = 1;
  a.electrical_conductivity = 2;
  a.etch_rate = 3;
  a.deposition_rate = 4;
  a.specific_heat = 5;
  a.density = 6;
  a.dynamic_viscosity = 7;
  // The character outside ASCII checks that the text encoding survives the stream as well.
  a.database_comment = "comment ü";
  a.database_tag = "tag";

  // For one file generation, the groups of fields that its record contains.
  struct gate_case {
    float generation;
    bool display, properties, thermal, database;
  };
  // The generations lie closely on both sides of the points where a group was added: the display
  // quantity between 2.1 and 2.11, the properties by 2.115, the thermal values by 3.0 and the
  // database texts between 4.12 and 4.125. Moving a gate in the writer or the reader changes which
  // files can be read.
  const gate_case cases[] = {
      {2.0f, false, false, false, false},
      {2.1f, false, false, false, false},  // Single nearest 2.1 lies below 2.1
      {2.11f, true, false, false, false},
      {2.115f, true, true, false, false},
      {3.0f, true, true, true, false},
      {4.12f, true, true, true, false},
      {4.125f, true, true, true, true},
      {current_object_generation, true, true, true, true},
  };
  for (const gate_case& c : cases) {
    // A new object each time, so a group missing from the record shows as its default: display
    // quantity 1, zero or empty text.
    nv_dielectric_function b("b");
    load_at(b, stored(a, c.generation), c.generation);
    EXPECT_EQ(b.no_points, 7);
    EXPECT_FLOAT_EQ(b.real_data[6], 8.0f);
    EXPECT_FLOAT_EQ(b.imag_data[3], 0.3f);
    EXPECT_EQ(b.display_quantity, c.display ? 2 : 1) << c.generation;
    EXPECT_EQ(b.thermal_conductivity, c.properties ? 1.0f : 0.0f) << c.generation;
    EXPECT_EQ(b.deposition_rate, c.properties ? 4.0f : 0.0f) << c.generation;
    EXPECT_EQ(b.density, c.thermal ? 6.0f : 0.0f) << c.generation;
    EXPECT_EQ(b.database_comment, c.database ? "comment ü" : "") << c.generation;
    // The refractive indices are rebuilt for the loaded grid, 7 points instead of 20.
    EXPECT_EQ(b.ri_n.size(), 7u);
  }
}

TEST(DielectricFunction, ShortStreamsAreRefusedWithoutChange) {
  nv_dielectric_function a("a");
  a.set_range(300, 900, 7, spec_unit_type::nanometer);
  a.density = 9;
  const auto bytes = stored(a, current_object_generation);
  // An empty stream, a cut near the start, one in the middle and one that lacks only the last
  // byte. The last case shows that nothing may be taken over before the final field has been read.
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, bytes.size() / 2, bytes.size() - 1}) {
    nv_dielectric_function b("b");
    b.density = 1;
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    const float saved = file_object_version;
    file_object_version = current_object_generation;
    object_stream s(part);
    // The exception is caught inside the macro, so the next line still restores the global
    // version.
    EXPECT_THROW(b.load_config(s), stream_error) << cut;
    file_object_version = saved;
    EXPECT_EQ(b.no_points, 20);
    EXPECT_EQ(b.density, 1.0f);
  }
}

TEST(DielectricFunction, ObjectFilesAllOrNothing) {
  nv_dielectric_function a("a");
  a.set_range(300, 900, 5, spec_unit_type::nanometer);
  a.set_point(2, 7.0f, 1.0f);
  const auto file = a.object_file_bytes();
  nv_dielectric_function b("b");
  ASSERT_TRUE(b.load_material_file_bytes(file));
  EXPECT_EQ(b.opendialog_filterindex, 1);
  EXPECT_EQ(b.no_points, 5);
  EXPECT_FLOAT_EQ(b.real_data[2], 7.0f);

  nv_dielectric_function c("c");
  // Only the end is missing, so the generation and the data points read well before the load
  // fails.
  std::vector<std::uint8_t> damaged(file.begin(), file.end() - 20);
  EXPECT_FALSE(c.load_material_file_bytes(damaged));
  EXPECT_EQ(c.no_points, 20);
  // Two bytes are too few even for the 4-byte generation number.
  EXPECT_FALSE(c.load_material_file_bytes({1, 2}));
  // A hostile point count that the file cannot hold.
  std::vector<std::uint8_t> hostile = file;
  // Several fields are overwritten together. A 4-byte count read from these bytes is 2139062143,
  // so it has to be checked against the bytes left before memory is reserved for it.
  for (std::size_t i = 40; i < 60 && i < hostile.size(); ++i) hostile[i] = 0x7F;
  EXPECT_FALSE(c.load_material_file_bytes(hostile));
  EXPECT_EQ(c.no_points, 20);

  // A file newer than the program is refused with the warning.
  ui().clear_log();
  std::vector<std::uint8_t> newer = file;
  object_stream head;
  head.write_f32(9.5f);
  // Only the first 4 bytes, the generation number, are replaced; the rest is still the valid file.
  std::copy(head.bytes().begin(), head.bytes().end(), newer.begin());
  EXPECT_FALSE(c.load_material_file_bytes(newer));
  EXPECT_TRUE(logged("Warning: Object version in file younger than program version!"));
}

TEST(DielectricFunction, OldSixteenBitMaterialFile) {
  object_stream s;
  write_type_name(s, "Imported dielectric function");
  // The head of the 16-bit format has four 2-byte integers ahead of the point count. The 512 zero
  // bytes below take the place of a block that this test leaves empty.
  for (int i = 0; i < 4; ++i) s.write_i16(0);
  s.write_i32(3);
  s.write_zeros(512);
  s.write_f32(1.0f);
  s.write_f32(3.0f);
  for (int i = 0; i < 3; ++i) {
    s.write_f32(2.0f + i);
    s.write_f32(0.5f);
  }
  xy_plotparameter_object p;
  // The unit is known only from the axis text, so "eV" has to turn up as electronvolt after
  // loading.
  p.x_axis->unit_str = "eV";
  {
    // Both plot parameter records, for the real and the imaginary part, are written in the old
    // layout while the override is alive.
    generation_override old(1.0f);
    p.store_config(s);
    p.store_config(s);
  }
  nv_dielectric_function df("m");
  const float saved = file_object_version;
  ASSERT_TRUE(df.load_material_file_bytes(s.bytes()));
  // The loader may change the global version while it reads an old file, but has to put it back
  // for whatever is loaded next.
  EXPECT_EQ(file_object_version, saved);
  EXPECT_EQ(df.opendialog_filterindex, 2);
  EXPECT_EQ(df.no_points, 3);
  EXPECT_EQ(df.spectral_unit, spec_unit_type::electronvolt);
  EXPECT_FLOAT_EQ(df.min, 1.0f);
  EXPECT_FLOAT_EQ(df.real_data[2], 4.0f);
  // Cut before the plot parameters: refused, nothing changed.
  nv_dielectric_function other("o");
  // The sum follows the fields written above: 31 for the type name, 8 for the integers, 4 for the
  // count, 512, 8 for the range and 24 for three points, 587 in all. The final 10 bytes reach just
  // into the first plot parameter record.
  std::vector<std::uint8_t> cut(s.bytes().begin(), s.bytes().begin() + 31 + 8 + 4 + 512 + 8 + 24 + 10);
  EXPECT_FALSE(other.load_material_file_bytes(cut));
  EXPECT_EQ(other.no_points, 20);
}

TEST(Vacuum, OneEverywhereAndFixedPointCount) {
  nv_vacuum v("Vacuum");
  EXPECT_EQ(v.type_spec, "Vacuum");
  // Vacuum accepts a new range, but the request for 500 points has no effect, as its values do not
  // depend on the grid.
  v.set_range(1, 5, 500, spec_unit_type::electronvolt);
  EXPECT_EQ(v.no_points, 20);
  for (float wn : {100.0f, 1e5f}) {
    float re, im, n, k;
    v.interpol(wn, re, im);
    v.get_n_kappa(wn, n, k);
    EXPECT_EQ(re, 1.0f);
    EXPECT_EQ(im, 0.0f);
    EXPECT_EQ(n, 1.0f);
    EXPECT_EQ(k, 0.0f);
  }
  nv_vacuum w("w");
  // The fixed point count has to hold after loading as well, and the data array has to match it.
  load_at(w, stored(v, current_object_generation), current_object_generation);
  EXPECT_EQ(w.no_points, 20);
  EXPECT_EQ(w.real_data.size(), 20u);
  EXPECT_EQ(Tvacuum("t").type_spec, "Vacuum");
}

TEST(KMScatterer, StartsWithKOneAndSZero) {
  nv_KM_scatterer s;
  EXPECT_EQ(s.type_spec, "KM scatterer");
  EXPECT_EQ(s.object_name, "KM scatterer");
  EXPECT_FLOAT_EQ(s.required_object_generation, 3.71f);
  for (float wn : {1000.0f, 20000.0f, 80000.0f}) {
    float k, sc;
    // The scatterer uses the material's complex grid for its own pair: K stands in the real part
    // and S in the imaginary part.
    s.interpol(wn, k, sc);
    EXPECT_EQ(k, 1.0f);
    EXPECT_EQ(sc, 0.0f);
  }
  EXPECT_EQ(s.plotpara_real->title, "Scattering properties K and S");
}

TEST(KMScatterer, PlotsKAndSOverTheWavelength) {
  nv_KM_scatterer s;
  const xy_plotparameter_object& p = *s.plotpara_real;
  EXPECT_EQ(p.title_height, 7);
  // Comparing whole vectors checks several settings in one step, and a failure prints both lists.
  EXPECT_EQ((std::vector<int>{p.frame_mode, p.line_mode, p.grid_line_mode, p.pen_data, p.pen_frame, p.pen_grid}),
            (std::vector<int>{1, 1, 1, 4, 1, 5}));
  const axis_object& x = *p.x_axis;
  EXPECT_EQ(x.name, "Wavelength");
  EXPECT_EQ(x.text, "Wavelength");
  EXPECT_EQ(x.unit_str, "nm");
  EXPECT_EQ(x.decimals, 0);
  // In order: the data range of 200 to 2500, the tick distance, then the position, length, factor
  // and letter height on the page.
  EXPECT_EQ((std::vector<float>{x.data_min, x.data_max, x.tick_length, x.offset, x.len, x.factor, x.letter_height}),
            (std::vector<float>{200, 2500, 500, 50, 200, 1, 7}));
  const axis_object& y = *p.y_axis;
  EXPECT_EQ(y.name, "K and S");
  EXPECT_EQ(y.text, "K, S");
  EXPECT_EQ(y.unit_str, "1/cm");
  EXPECT_EQ(y.decimals, 1);
  EXPECT_EQ((std::vector<float>{y.data_min, y.data_max, y.tick_length, y.offset, y.len, y.factor, y.letter_height}),
            (std::vector<float>{-2, 2, 1, 35, 150, 1, 7}));
  // The imaginary part (S) is drawn into the same frame in pen 2; the
  // backups hold the defaults.
  EXPECT_EQ(s.plotpara_imag->frame_mode, 0);
  EXPECT_EQ(s.plotpara_imag->pen_data, 2);
  EXPECT_EQ(s.plotpara_imag->y_axis->text, "K, S");
  // The backups have to be set together with the active parameters; otherwise returning to them
  // would bring back the axes of an ordinary material.
  EXPECT_EQ(s.plotpara_real_bu->x_axis->name, "Wavelength");
  EXPECT_EQ(s.plotpara_imag_bu->pen_data, 2);
}

TEST(DielectricFunction, DefaultPensReplaceTheMaterialsOwnWhenTheSettingAsks) {
  nv_dielectric_function a("a");
  a.set_range(300, 900, 7, spec_unit_type::nanometer);
  for (int i = 0; i < 7; ++i) a.set_point(i, 2.0f + i, 0.1f * i);
  // The material's own pens differ from the defaults set below, so each expectation shows which of
  // the two was used.
  a.plotpara_real->pen_data = 9;
  a.plotpara_imag->pen_data = 10;
  a.plotpara_imag->line_mode = 4;
  recording_surface canvas;
  // s refers to the settings of the whole program, while the next line makes a real copy. Both are
  // needed, so that the changes take effect in do_plot and can be undone afterwards.
  program_settings& s = program_wide_settings();
  const program_settings saved = s;
  s.default_pen_optical_constants_real_part = 5;
  s.default_pen_optical_constants_imaginary_part = 6;
  s.default_line_mode_optical_constants_imaginary_part = 2;
  s.always_use_default_pens = false;
  // With the switch off, drawing leaves the material's own pens as they are even though other
  // defaults are set.
  a.do_plot(canvas);
  EXPECT_EQ(a.plotpara_real->pen_data, 9);
  EXPECT_EQ(a.plotpara_imag->pen_data, 10);
  s.always_use_default_pens = true;
  // The defaults are written into the material's plot parameters, not just used for this drawing,
  // so its earlier pens are gone afterwards.
  a.do_plot(canvas);
  EXPECT_EQ(a.plotpara_real->pen_data, 5);
  EXPECT_EQ(a.plotpara_imag->pen_data, 6);
  EXPECT_EQ(a.plotpara_imag->line_mode, 2);
  // Restored before the part on scaling, which does not depend on the settings, and so that later
  // tests find them unchanged.
  s = saved;
  // Scaling with the imaginary part on its own axis: the real curve takes its
  // frame's pen, the imaginary frame its curve's pen.
  a.plotpara_real->pen_frame = 7;
  a.plotpara_imag->frame_mode = 10;
  a.plotpara_imag->pen_data = 3;
  a.auto_scale_graphics(true, true);
  // The copy goes in opposite directions for the two parts: the real curve takes 7 from its frame,
  // while the imaginary frame takes 3 from its curve. Each curve then matches the axis it belongs
  // to.
  EXPECT_EQ(a.plotpara_real->pen_data, 7);
  EXPECT_EQ(a.plotpara_imag->pen_frame, 3);
  EXPECT_EQ(a.plotpara_imag->frame_mode, 10);
}
