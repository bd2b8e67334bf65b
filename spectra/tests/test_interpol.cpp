// interpol of the equidistant fields: the grid rule (truncation of the index
// toward zero), every unit with its conversion constants, the ends of the
// grid and the guarded degenerate grids.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "spectra/complex_field.h"
#include "spectra/spectrum.h"
#include "spectra/data_column_field.h"

namespace {

// 5 points from 400 to 800 nm: x = 400, 500, 600, 700, 800.
const std::vector<float> five_values{2, 3, 7, 15, 31};

template <class F>
std::unique_ptr<F> five_point_field(float min = 400, float max = 800,
                                    spec_unit_type unit = spec_unit_type::nanometer) {
  auto f = std::make_unique<F>("five");
  f->set_range(min, max, 5, unit);
  f->set_values(five_values);
  return f;
}

double nm(double x) { return 1e7 / x; }  // wavenumber of a wavelength in nm

struct interpol_case {
  const char* what;
  double wavenumber;
  double expected;
};

// Values by hand from the grid rule; positions in nm.
const interpol_case ascending_cases[] = {
    {"on point 0", nm(400), 2},
    {"on point 1", nm(500), 3},
    {"on point 2 (600 nm)", nm(600), 7},
    {"mid of 1 and 2", nm(550), 5},
    {"quarter into 3..4", nm(725), 15 + 0.25 * 16},
    {"on the last point", nm(800), 31},
    {"beyond the last point", nm(900), 31},
    {"far beyond", nm(1e9), 31},
    {"half a step below: first interval continued", nm(350), 1.5 * 2 - 0.5 * 3},
    {"0.9 steps below", nm(310), 2 - 0.9 * 1},
    {"one and a half steps below", nm(250), 2},
    {"exactly one step below", nm(300), 2},
    {"far below", nm(1e-3), 2},
};

template <class F>
void check_ascending() {
  const auto p = five_point_field<F>();
  const F& f = *p;
  for (const auto& c : ascending_cases)
    EXPECT_NEAR(f.interpol(static_cast<float>(c.wavenumber)), c.expected, 2e-5 * std::abs(c.expected) + 1e-5)
        << c.what;
}

TEST(Interpol, GridRuleFormBased) { check_ascending<Tgeneric_y_field>(); }
TEST(Interpol, GridRuleNonVisual) { check_ascending<nv_generic_y_field>(); }

TEST(Interpol, DescendingGridUsesTheSameRule) {
  // x = 800, 700, 600, 500, 400
  const auto p = five_point_field<nv_generic_y_field>(800, 400);
  const nv_generic_y_field& f = *p;
  EXPECT_NEAR(f.interpol(nm(800)), 2, 1e-6);
  EXPECT_NEAR(f.interpol(nm(550)), (7 + 15) / 2.0, 1e-5);
  EXPECT_NEAR(f.interpol(nm(850)), 1.5 * 2 - 0.5 * 3, 1e-5);  // half a step "below" point 0
  EXPECT_EQ(f.interpol(nm(1000)), 2);
  EXPECT_EQ(f.interpol(nm(300)), 31);
}

// Each unit: a 5-point grid 1 .. 5 in that unit with values 10 x; a request
// at the wavenumber whose position (by the conversion into the unit) is x.
struct unit_case {
  spec_unit_type unit;
  double (*wavenumber_of)(double x);  // inverse of the conversion into the unit
};
const unit_case unit_cases[] = {
    {spec_unit_type::wavenumber, [](double x) { return x; }},
    {spec_unit_type::nanometer, [](double x) { return 1e7 / x; }},
    {spec_unit_type::electronvolt, [](double x) { return x * 8065.452; }},
    {spec_unit_type::micron, [](double x) { return 1e4 / x; }},
    {spec_unit_type::terahertz, [](double x) { return x / 0.02997925; }},
    {spec_unit_type::none, [](double x) { return x; }},
};

TEST(Interpol, EveryUnitInsideAndBeyondTheGrid) {
  for (const auto& u : unit_cases) {
    Tgeneric_y_field f("unit");
    f.set_range(1, 5, 5, u.unit);
    f.set_values({10, 20, 30, 40, 50});
    const auto at = [&](double x) { return f.interpol(static_cast<float>(u.wavenumber_of(x))); };
    const int unit = static_cast<int>(u.unit);
    EXPECT_NEAR(at(2.5), 25, 1e-3) << unit;
    EXPECT_NEAR(at(4.75), 47.5, 1e-3) << unit;
    EXPECT_NEAR(at(0.5), 5, 1e-3) << unit;  // half a step below: 10 - 0.5 * 10
    EXPECT_EQ(at(6), 50) << unit;
    EXPECT_EQ(at(-1), 10) << unit;
  }
}

TEST(Interpol, ConversionIntoTheUnitUsesItsOwnConstants) {
  EXPECT_FLOAT_EQ(x_from_wavenumber_in(spec_unit_type::nanometer, 2000), 5000);
  EXPECT_FLOAT_EQ(x_from_wavenumber_in(spec_unit_type::micron, 2000), 5);
  EXPECT_FLOAT_EQ(x_from_wavenumber_in(spec_unit_type::electronvolt, 2000), static_cast<float>(2000 / 8065.452));
  EXPECT_NEAR(x_from_wavenumber_in(spec_unit_type::terahertz, 2000), 59.9585, 1e-4);
  EXPECT_EQ(x_from_wavenumber_in(spec_unit_type::none, 2000), 2000);
  EXPECT_EQ(x_from_wavenumber_in(spec_unit_type::wavenumber, 2000), 2000);
  // 1 eV to a wavenumber (8065.0) and back (8065.452).
  const float k = wavenumber_from_spectral_position(1.0f, spec_unit_type::electronvolt);
  EXPECT_NEAR(x_from_wavenumber_in(spec_unit_type::electronvolt, k), 8065.0 / 8065.452, 1e-6);
  // The field's virtual conversion is the same.
  nv_generic_y_field f("f");
  f.spectral_unit = spec_unit_type::terahertz;
  EXPECT_EQ(f.x_from_wavenumber(2000), x_from_wavenumber_in(spec_unit_type::terahertz, 2000));
}

TEST(Interpol, ElectronvoltPointDoesNotLandExactlyOnItsWavenumber) {
  Tgeneric_y_field f("ev");
  f.set_range(1, 3, 3, spec_unit_type::electronvolt);
  f.set_values({0, 100, 200});
  // Point 1 (2 eV) as a wavenumber with 8065.0, read back with 8065.452.
  const float v = f.interpol(f.wavenumber_from_point(1));
  EXPECT_NE(v, 100.0f);
  EXPECT_NEAR(v, 100 * (2 * 8065.0 / 8065.452 - 1), 1e-2);
}

TEST(Interpol, DegenerateGridsNeverDivideByZero) {
  nv_generic_y_field f("d");
  f.set_range(400, 800, 1, spec_unit_type::nanometer);
  f.set_values({42});
  for (double w : {1.0, 1e4, 25000.0, 1e9}) EXPECT_EQ(f.interpol(static_cast<float>(w)), 42);

  f.set_range(500, 500, 3, spec_unit_type::nanometer);  // min = max
  f.set_values({1, 2, 3});
  EXPECT_EQ(f.interpol(nm(400)), 1);  // below the one position
  EXPECT_EQ(f.interpol(nm(500)), 3);
  EXPECT_EQ(f.interpol(nm(600)), 3);

  f.set_values({});  // no points at all
  EXPECT_EQ(f.interpol(20000), 0);

  f.set_range(400, 800, 5, spec_unit_type::nanometer);
  f.set_values(five_values);
  EXPECT_EQ(f.interpol(0.0f), 31);  // 1e7/0 nm: infinitely far beyond the last point
  EXPECT_EQ(f.interpol(std::numeric_limits<float>::quiet_NaN()), 2);
  EXPECT_EQ(f.interpol(-20000), 2);  // negative wavelength: far below
}

TEST(Interpol, ComplexFieldFollowsTheSameRule) {
  nv_generic_complex_field c("c");
  ASSERT_TRUE(c.set_data(400, 800, {2, 3, 7, 15, 31}, {-2, -3, -7, -15, -31}));
  c.spectral_unit = spec_unit_type::nanometer;
  for (const auto& k : ascending_cases) {
    float re = 0, im = 0;
    c.interpol(static_cast<float>(k.wavenumber), re, im);
    EXPECT_NEAR(re, k.expected, 2e-5 * std::abs(k.expected) + 1e-5) << k.what;
    EXPECT_NEAR(im, -k.expected, 2e-5 * std::abs(k.expected) + 1e-5) << k.what;
  }
  float re = 1, im = 1;
  ASSERT_TRUE(c.set_data(400, 800, {}, {}));
  c.interpol(20000, re, im);
  EXPECT_EQ(re, 0);
  EXPECT_EQ(im, 0);
}

// The reading of a whole list of wavenumbers at once gives the point-wise
// reading bit for bit: every unit, both grid directions, the degenerate grids
// and requests inside, at and beyond the ends (NaN, 0, negative, infinite).
TEST(Interpol, WholeListReadingEqualsThePointWiseReading) {
  struct grid {
    float min, max;
    int n;
  };
  const grid grids[] = {{1, 5, 5}, {5, 1, 5}, {0.3f, 7.9f, 37}, {2, 2, 3}, {2, 6, 1}, {1, 5, 0}};
  std::vector<float> wavenumbers{std::numeric_limits<float>::quiet_NaN(), 0.0f, -3.0f,
                                 std::numeric_limits<float>::infinity(), 1e-3f, 1e9f};
  for (int i = 0; i < 400; ++i) wavenumbers.push_back(0.05f * static_cast<float>(i) * (1.0f + 1e-3f * i));
  for (const auto& u : unit_cases)
    for (double x = -1.0; x < 10.0; x += 0.37) wavenumbers.push_back(static_cast<float>(u.wavenumber_of(x)));
  for (const auto& u : unit_cases)
    for (const grid& g : grids) {
      nv_generic_y_field f("f");
      f.set_range(g.min, g.max, g.n, u.unit);
      std::vector<float> values, imag;
      for (int i = 0; i < g.n; ++i) {
        values.push_back(std::sin(1.3f * i) + 0.1f * i);
        imag.push_back(std::cos(0.7f * i));
      }
      f.set_values(values);
      nv_generic_complex_field c("c");
      ASSERT_TRUE(c.set_data(g.min, g.max, values, imag));
      c.spectral_unit = u.unit;
      std::vector<float> y(wavenumbers.size()), re(wavenumbers.size()), im(wavenumbers.size());
      f.interpol_grid(wavenumbers, y.data());
      c.interpol_grid(wavenumbers, re.data(), im.data());
      for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
        float r = 0, i = 0;
        c.interpol(wavenumbers[p], r, i);
        const auto where = ::testing::Message() << "unit " << static_cast<int>(u.unit) << " grid " << g.min << ".."
                                                << g.max << "/" << g.n << " at " << wavenumbers[p];
        ASSERT_EQ(y[p], f.interpol(wavenumbers[p])) << where;
        ASSERT_EQ(re[p], r) << where;
        ASSERT_EQ(im[p], i) << where;
      }
      std::vector<float> k;
      f.grid_wavenumbers(k);
      ASSERT_EQ(k.size(), static_cast<std::size_t>(f.no_points));
      for (int i = 0; i < f.no_points; ++i) EXPECT_EQ(k[static_cast<std::size_t>(i)], f.wavenumber_from_point(i));
    }
}

// A reading through a memo follows every change of what it depends on:
// after each step (one value of either part, an end, the unit, the point
// count, one wavenumber of the list) the memoised reading is the point-wise
// reading of the field as it is now, and a repeated reading is unchanged.
TEST(Interpol, MemoisedReadingFollowsEveryChange) {
  nv_generic_complex_field c("c");
  ASSERT_TRUE(c.set_data(400, 800, {2, 3, 7, 15, 31}, {-2, -3, -7, -15, -31}));
  c.spectral_unit = spec_unit_type::nanometer;
  nv_generic_y_field f("f");
  f.set_range(400, 800, 5, spec_unit_type::nanometer);
  f.set_values(five_values);
  std::vector<float> wavenumbers;
  for (int i = 0; i < 40; ++i) wavenumbers.push_back(static_cast<float>(nm(390.0 + 11.0 * i)));
  grid_reading_memo<2> complex_memo;
  grid_reading_memo<1> memo;
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"first reading", [] {}},
      {"again, unchanged", [] {}},
      {"one real value", [&] { c.real_data[2] = 8.0f; }},
      {"one imaginary value", [&] { c.imag_data[3] = -16.0f; }},
      {"one measured value", [&] { f.y_data[1] = 4.0f; }},
      {"lower end", [&] { c.min = f.min = 410.0f; }},
      {"upper end", [&] { c.max = f.max = 790.0f; }},
      {"unit", [&] { c.spectral_unit = f.spectral_unit = spec_unit_type::micron; }},
      {"unit back", [&] { c.spectral_unit = f.spectral_unit = spec_unit_type::nanometer; }},
      {"point count", [&] {
         c.real_data.push_back(40.0f);
         c.imag_data.push_back(-40.0f);
         f.y_data.push_back(40.0f);
         f.no_points = 6;
       }},
      {"one wavenumber", [&] { wavenumbers[7] = static_cast<float>(nm(455.0)); }},
      {"a longer list", [&] { wavenumbers.push_back(static_cast<float>(nm(600.0))); }},
      {"again, unchanged", [] {}},
  };
  for (const auto& [what, change] : steps) {
    change();
    std::vector<float> y(wavenumbers.size()), re(wavenumbers.size()), im(wavenumbers.size());
    f.interpol_grid(wavenumbers, y.data(), memo);
    c.interpol_grid(wavenumbers, re.data(), im.data(), complex_memo);
    for (std::size_t p = 0; p < wavenumbers.size(); ++p) {
      float r = 0, i = 0;
      c.interpol(wavenumbers[p], r, i);
      ASSERT_EQ(re[p], r) << what << " at " << wavenumbers[p];
      ASSERT_EQ(im[p], i) << what << " at " << wavenumbers[p];
      ASSERT_EQ(y[p], f.interpol(wavenumbers[p])) << what << " at " << wavenumbers[p];
    }
  }
}

TEST(Grid, PositionsAndClosestPoints) {
  const auto p = five_point_field<nv_generic_y_field>();
  nv_generic_y_field& f = *p;
  EXPECT_EQ(f.xval(1), 500);
  EXPECT_EQ(f.xval(4), 800);
  EXPECT_EQ(f.closest_point(450), 0);  // index 0.5: to the even neighbour
  EXPECT_EQ(f.closest_point(550), 2);  // index 1.5: to the even neighbour
  EXPECT_EQ(f.closest_point(470), 1);
  EXPECT_EQ(f.closest_point(-1000), 0);
  EXPECT_EQ(f.closest_point(5000), 4);
  EXPECT_EQ(f.closest_point_below(590), 1);
  EXPECT_EQ(f.closest_point_below(350), 0);
  EXPECT_EQ(f.closest_point_below(9000), 4);
  EXPECT_NEAR(f.wavenumber_from_point(1), 20000, 1e-2);

  nv_generic_y_field one("one");
  one.set_range(300, 900, 1, spec_unit_type::nanometer);
  EXPECT_EQ(one.xval(0), 300);  // one point: the minimum
  EXPECT_EQ(one.closest_point(800), 0);
  nv_generic_y_field flat("flat");
  flat.set_range(300, 300, 4, spec_unit_type::nanometer);
  EXPECT_EQ(flat.closest_point(300), 0);
  EXPECT_EQ(flat.closest_point_below(500), 0);
}

}  // namespace
