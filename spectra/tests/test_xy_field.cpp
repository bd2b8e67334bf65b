// The x-y fields: interpolation by bisection, sorting, the two classes'
// grid changes and their streams.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/tests/stream_test_support.h"
#include "spectra/xy_field.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Checks the two x-y field classes side by side: default curves, interpolation, sorting, range
// changes and the bytes of their streams. Data goes in through set_data or straight into the
// public vectors and is read back by interpol, sort or the stream helpers. While a field is in
// nanometers, interpol expects a wavenumber, so this conversion turns 500 nm into 20000 before the
// call.
double nm(double x) { return 1e7 / x; }

TEST(XyField, Defaults) {
  Tgeneric_xy_field form("f");
  nv_generic_xy_field nv("n");
  EXPECT_EQ(form.type_spec, "Field of (x,y)-data");
  EXPECT_EQ(form.no_points, 200);
  // The default curve is an arc of the unit circle with the angle i / 100, so index 199 is at 1.99
  // and index 100 at 1.0.
  EXPECT_FLOAT_EQ(form.x_data[199], static_cast<float>(std::cos(1.99)));
  EXPECT_FLOAT_EQ(form.y_data[100], static_cast<float>(std::sin(1.0)));
  EXPECT_EQ(nv.type_spec, "xy-field");
  EXPECT_EQ(nv.no_points, 20);
  EXPECT_EQ(nv.x_data[19], 590);
  EXPECT_EQ(nv.plotpara->x_axis->name, "Wavelength");
  EXPECT_EQ(nv.plotpara->x_axis->text, "x-axis");
  EXPECT_EQ(nv.plotpara_bu->x_axis->unit_str, "nm");
  EXPECT_EQ(nv.interpol(20000), 0);
}

TEST(XyField, InterpolationByBisection) {
  nv_generic_xy_field f("f");
  for (int i = 0; i < 20; ++i) f.y_data[static_cast<std::size_t>(i)] = static_cast<float>(i);
  // The grid runs from 400 to 590 in steps of 10, with y equal to the index. 587.5 lies three
  // quarters of the way from 580 to 590 and gives 18.75; 300 and 1000 are outside and take the
  // nearest end value.
  struct {
    double nm_position, expected;
  } cases[] = {{405, 0.5}, {400, 0}, {590, 19}, {500, 10}, {587.5, 18.75}, {300, 0}, {1000, 19}};
  for (const auto& c : cases) EXPECT_NEAR(f.interpol(static_cast<float>(nm(c.nm_position))), c.expected, 1e-4) << c.nm_position;
  EXPECT_EQ(f.interpol(std::numeric_limits<float>::quiet_NaN()), 0);

  // Non-uniform spacing, exact inner points, equal neighbours.
  ASSERT_TRUE(f.set_data({1, 2, 4, 8, 8, 16}, {10, 20, 40, 80, 90, 160}));
  // Without a unit the position is compared with x directly, so no conversion is applied from here
  // on.
  f.spectral_unit = spec_unit_type::none;
  EXPECT_EQ(f.interpol(4), 40);
  EXPECT_NEAR(f.interpol(3), 30, 1e-5);
  // 12 is halfway between 8 and 16. The second of the two equal x values, with y 90, is the left
  // neighbour: 90 + 35 = 125.
  EXPECT_NEAR(f.interpol(12), 90 + 0.5 * 70, 1e-4);
  EXPECT_TRUE(std::isfinite(f.interpol(8)));  // on two equal x values: no 0/0
  ASSERT_TRUE(f.set_data({5}, {7}));
  EXPECT_EQ(f.interpol(1), 7);
  EXPECT_EQ(f.interpol(9), 7);
  ASSERT_TRUE(f.set_data({}, {}));
  EXPECT_EQ(f.interpol(1), 0);
  // Vectors of different lengths are refused.
  EXPECT_FALSE(f.set_data({1, 2}, {1}));
}

TEST(XyField, SortIsStableAscending) {
  Tgeneric_xy_field f("f");
  // x = 1 occurs twice, with 10 before 11, and that order must survive the sort.
  ASSERT_TRUE(f.set_data({3, 1, 2, 1, 0}, {30, 10, 20, 11, 0}));
  f.sort();
  EXPECT_EQ(f.x_data, (std::vector<float>{0, 1, 1, 2, 3}));
  EXPECT_EQ(f.y_data, (std::vector<float>{0, 10, 11, 20, 30}));
}

TEST(XyField, SetRangeTakesOnlyCountAndUnit) {
  nv_generic_xy_field f("f");
  f.set_range(1000, 2000, 30, spec_unit_type::micron);
  ASSERT_EQ(f.x_data.size(), 30u);
  // The limits 1000 and 2000 are ignored: the 20 old points stay and the 10 new ones are zero.
  EXPECT_EQ(f.x_data[19], 590);
  EXPECT_EQ(f.x_data[20], 0);
  EXPECT_EQ(f.y_data[29], 0);
  EXPECT_EQ(f.spectral_unit, spec_unit_type::micron);
  EXPECT_EQ(f.plotpara->x_axis->unit_str, "micron");
  Tgeneric_xy_field g("g");
  g.set_range(1000, 2000, 30, spec_unit_type::micron);  // the form-based field keeps the root's: nothing
  EXPECT_EQ(g.no_points, 200);
  f.set_range(0, 0, 2, spec_unit_type::none);
  f.y_data = {5, 15};
  EXPECT_FLOAT_EQ(f.total_sum(), 20);
  f.divide_by_100();
  EXPECT_FLOAT_EQ(f.y_data[1], 0.15f);
}

TEST(XyField, StreamsOfBothClasses) {
  Tgeneric_xy_field a("a");
  nv_generic_xy_field b("b");
  ASSERT_TRUE(a.set_data({1, 2, 3}, {4, 5, 6}));
  ASSERT_TRUE(b.set_data({1, 2, 3}, {4, 5, 6}));
  a.x_size = 12;
  b.x_size = 12;
  const bytes sa = stored(a), sb = stored(b);
  // The same up to the widths: four int32 against four int16.
  const auto own_size = [](vexor_object& o, const xy_plotparameter_object& p, std::size_t total) {
    object_stream r, q;
    o.write_root_part(r);
    p.store_config(q);
    return total - r.size() - q.size();
  };
  EXPECT_EQ(own_size(a, *a.plotpara, sa.size()), 15 + 24 + 16 + 1u);
  EXPECT_EQ(own_size(b, *b.plotpara, sb.size()), 15 + 24 + 8 + 1u);
  Tgeneric_xy_field a2("a2");
  load_at(a2, sa);
  EXPECT_EQ(a2.x_data, a.x_data);
  EXPECT_EQ(a2.y_data, a.y_data);
  EXPECT_EQ(a2.x_size, 12);
  EXPECT_EQ(stored(a2), sa);
  nv_generic_xy_field b2("b2");
  load_at(b2, sb);
  EXPECT_EQ(stored(b2), sb);
  // The x values follow the field part directly, then the y values.
  object_stream root;
  b.write_root_part(root);
  float xs[3], ys[3];
  std::memcpy(xs, sb.data() + root.size() + 15, 12);
  std::memcpy(ys, sb.data() + root.size() + 27, 12);
  EXPECT_EQ(xs[2], 3);
  EXPECT_EQ(ys[0], 4);

  const bytes before = stored(b2);
  // Cuts the stream at every second length. Each load must throw and leave the field as it was, so
  // nothing may be stored before the whole stream is read.
  for (std::size_t n = 0; n < sb.size(); n += 2) {
    EXPECT_THROW(load_at(b2, bytes(sb.begin(), sb.begin() + static_cast<long>(n))), stream_error) << n;
    ASSERT_EQ(stored(b2), before);
  }
  bytes negative = sb;
  const std::int32_t minus = -5;
  // The field part starts directly after the root part; a negative int32 there must be refused.
  std::memcpy(negative.data() + root.size(), &minus, 4);
  EXPECT_THROW(load_at(b2, negative), stream_error);
  EXPECT_EQ(stored(b2), before);
}

}  // namespace
