// The complex field: defaults of both classes, the shared stream layout
// (either class reads the other's), named filling, hostile streams.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/tests/stream_test_support.h"
#include "spectra/complex_field.h"

namespace {

using bytes = std::vector<std::uint8_t>;

std::size_t root_size(vexor_object& o) {
  object_stream s;
  o.write_root_part(s);
  return s.size();
}
std::size_t plot_size(const xy_plotparameter_object& p) {
  object_stream s;
  p.store_config(s);
  return s.size();
}

template <class C>
void fill_sample(C& c) {
  c.set_object_name("Glass");
  ASSERT_TRUE(c.set_data(400, 800, {1.5f, 1.6f, 1.7f, 1.8f, 1.9f}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
  c.spectral_unit = spec_unit_type::nanometer;
  c.real_size = 11;
  c.imag_decimals = 7;
  c.plotpara_imag->title = "imaginary";
}

TEST(ComplexField, Defaults) {
  Tgeneric_complex_field form("f");
  nv_generic_complex_field nv("n");
  EXPECT_EQ(form.type_spec, "Field of complex numbers");
  EXPECT_EQ(nv.type_spec, "Field of complex numbers");
  EXPECT_EQ(form.spectral_unit, spec_unit_type::nanometer);
  EXPECT_EQ(nv.spectral_unit, spec_unit_type::nanometer);
  EXPECT_EQ(form.min, 0);
  EXPECT_EQ(form.max, 1);
  EXPECT_EQ(nv.min, 200);
  EXPECT_EQ(nv.max, 2500);
  EXPECT_EQ(nv.real_data, std::vector<float>(20, 1.0f));
  EXPECT_EQ(nv.imag_data, std::vector<float>(20, 0.0f));
  EXPECT_EQ(nv.plotpara_real->x_axis->unit_str, "nm");
  EXPECT_EQ(nv.plotpara_real->x_axis->tick_length, 500);
  EXPECT_EQ(form.plotpara_real->x_axis->data_max, 2);
  EXPECT_EQ(form.plotpara_real->pen_grid, 5);
  EXPECT_EQ(form.plotpara_imag->frame_mode, 0);
  EXPECT_EQ(form.plotpara_imag->pen_data, 2);
  EXPECT_EQ(form.plotpara_imag_bu->pen_data, 2);
  EXPECT_EQ(form.plotpara_real_bu->pen_data, 4);
  EXPECT_NE(form.plotpara_real.get(), form.plotpara_real_bu.get());
}

TEST(ComplexField, StreamLayoutIsSharedByBothClasses) {
  nv_generic_complex_field a("a");
  fill_sample(a);
  const bytes b = stored(a);
  // Field part, then 8 + 8 N, two plot parameter objects, 24 and 1.
  const std::size_t field_part = root_size(a) + 15;
  EXPECT_EQ(b.size(), field_part + 8 + 8 * 5 + plot_size(*a.plotpara_real) + plot_size(*a.plotpara_imag) + 24 + 1);
  float first_pair[2];
  std::memcpy(first_pair, b.data() + field_part + 8, 8);
  EXPECT_EQ(first_pair[0], 1.5f);
  EXPECT_EQ(first_pair[1], 0.1f);

  Tgeneric_complex_field c("c");
  load_at(c, b);
  EXPECT_EQ(c.real_data, a.real_data);
  EXPECT_EQ(c.imag_data, a.imag_data);
  EXPECT_EQ(c.min, 400);
  EXPECT_EQ(c.real_size, 11);
  EXPECT_EQ(c.imag_decimals, 7);
  EXPECT_EQ(c.plotpara_imag->title, "imaginary");
  // Byte exact both ways (the object names differ only in the root part).
  nv_generic_complex_field d("d");
  load_at(d, stored(c));
  EXPECT_EQ(stored(d), b);
}

TEST(ComplexField, HostileStreamsChangeNothing) {
  nv_generic_complex_field a("a");
  fill_sample(a);
  const bytes good = stored(a);
  Tgeneric_complex_field t("t");
  const bytes before = stored(t);
  for (std::size_t n = 0; n < good.size(); n += 3) {
    EXPECT_THROW(load_at(t, bytes(good.begin(), good.begin() + static_cast<long>(n))), stream_error) << n;
    ASSERT_EQ(stored(t), before);
  }
  bytes huge = good;
  const std::int32_t count = 100000000;
  std::memcpy(huge.data() + root_size(a), &count, 4);
  EXPECT_THROW(load_at(t, huge), stream_error);
  EXPECT_EQ(stored(t), before);
}

TEST(ComplexField, FillFieldByQuantity) {
  nv_generic_complex_field c("Glass");
  fill_sample(c);
  std::vector<float> out{42};
  EXPECT_FALSE(c.fill_field("Silver(real part)", 3, 400, 800, spec_unit_type::nanometer, out));
  EXPECT_TRUE(c.fill_field(" glass (n)", 3, 400, 800, spec_unit_type::nanometer, out));
  EXPECT_EQ(out, std::vector<float>{42});
  ASSERT_TRUE(c.fill_field("GLASS(Real Part)", 3, 400, 800, spec_unit_type::nanometer, out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NEAR(out[1], 1.7f, 1e-6);
  ASSERT_TRUE(c.fill_field("glass(imaginary part)", 2, 400, 800, spec_unit_type::nanometer, out));
  EXPECT_NEAR(out[0], 0.1f, 1e-6);
  EXPECT_NEAR(out[1], 0.5f, 1e-6);
}

TEST(ComplexField, GridChangesAndAxis) {
  Tgeneric_complex_field c("c");
  fill_sample(c);
  c.set_range(1, 3, 7, spec_unit_type::electronvolt);
  EXPECT_EQ(c.real_data.size(), 7u);
  EXPECT_EQ(c.imag_data.size(), 7u);
  EXPECT_EQ(c.real_data[4], 1.9f);
  EXPECT_EQ(c.real_data[5], 0.0f);
  EXPECT_EQ(c.plotpara_real->x_axis->name, "Energy");
  EXPECT_EQ(c.plotpara_imag->x_axis->name, "x-axis");
  EXPECT_EQ(c.xval(3), 2.0f);
  EXPECT_NEAR(c.wavenumber_from_point(3), 2 * 8065.0, 1e-2);
  float re = 0, im = 0;
  c.calculate_explicitly(2 * 8065.452f, re, im);  // exactly on point 3 by the forward constant
  EXPECT_NEAR(re, 1.8f, 1e-5);
  EXPECT_NEAR(im, 0.4f, 1e-5);
  EXPECT_FALSE(c.set_data(0, 1, {1, 2}, {1}));
  EXPECT_EQ(c.no_points, 7);
}

// The range dialog states the unit of imported data (mode 1: nothing else
// changes) or sets the grid (mode 0: values stay index by index); Cancel and
// a missing dialog leave the field as it was.
TEST(ComplexField, RangeDialogTakesTheUnitAndTheGrid) {
  nv_generic_complex_field c("c");
  fill_sample(c);
  EXPECT_FALSE(c.do_range_dialog(1));  // no dialog installed
  std::optional<range_dialog_entries> answer;
  range_dialog_request seen;
  set_range_dialog_handler([&](const range_dialog_request& q) {
    seen = q;
    return answer;
  });
  EXPECT_FALSE(c.do_range_dialog(1));  // Cancel
  EXPECT_EQ(c.spectral_unit, spec_unit_type::nanometer);
  answer = range_dialog_entries{"ignored", "ignored", "ignored", "micron"};
  ASSERT_TRUE(c.do_range_dialog(1));
  EXPECT_FALSE(seen.editors_enabled);
  EXPECT_EQ(seen.caption, "Spectral range");
  EXPECT_EQ(c.spectral_unit, spec_unit_type::micron);
  EXPECT_EQ(c.min, 400.0f);
  EXPECT_EQ(c.no_points, 5);
  EXPECT_EQ(c.plotpara_real->x_axis->unit_str, unitstring_from_unit(spec_unit_type::micron));
  answer = range_dialog_entries{"1", "2", "6", "eV"};
  ASSERT_TRUE(c.do_range_dialog(0));
  EXPECT_EQ(c.min, 1.0f);
  EXPECT_EQ(c.max, 2.0f);
  EXPECT_EQ(c.spectral_unit, spec_unit_type::electronvolt);
  ASSERT_EQ(c.real_data.size(), 6u);
  EXPECT_EQ(c.real_data[4], 1.9f);
  EXPECT_EQ(c.imag_data[5], 0.0f);
  set_range_dialog_handler(nullptr);
}

}  // namespace
