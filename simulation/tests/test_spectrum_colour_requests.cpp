// Colour requests on spectra ("L* D65 2°" and the other coordinates) through
// the spectra list, checked against CIELAB of flat (grey) spectra, and the
// requests a spectrum does not know, which are not found rather than 0.
#include <gtest/gtest.h>

#include <cmath>

#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {
// CIELAB lightness of a neutral sample with luminance factor Y (0..1).
double l_star_of(double y) { return 116.0 * std::cbrt(y) - 16.0; }
}  // namespace

TEST(SpectrumColourRequests, FlatSpectraGiveTheirLightnessAndNoChroma) {
  Tspectra_list list;
  auto* s = static_cast<TSpectrum_simulation*>(list.new_item("R,T,ATR"));
  ASSERT_TRUE(s);
  s->change_name("Rf");
  s->Ty_field::set_range(300.0f, 900.0f, 61, spec_unit_type::nanometer);
  s->y_data.assign(61, 0.04f);
  s->experiment->set_range(300.0f, 900.0f, 61, spec_unit_type::nanometer);
  s->experiment->set_values(std::vector<float>(61, 0.25f));

  struct request_case {
    const char* request;
    double expected, tolerance;
  };
  const request_case cases[] = {
      {"L* D65 2\u00B0", l_star_of(0.04), 0.02},
      {"a* D65 2\u00B0", 0.0, 0.05},
      {"b* D65 2\u00B0", 0.0, 0.05},
      {"L* D65 10\u00B0", l_star_of(0.04), 0.02},
      {"L* A 2\u00B0", l_star_of(0.04), 0.02},
      {"Y D65 2\u00B0", 4.0, 0.01},
      {"L* D65 2\u00B0 measured", l_star_of(0.25), 0.02},
      {"L* D65 2\u00B0 Measured", l_star_of(0.25), 0.02},
      {"Y C 10\u00B0 measured", 25.0, 0.02},
  };
  for (const request_case& c : cases) {
    SCOPED_TRACE(c.request);
    float v = -1000.0f;
    EXPECT_TRUE(list.evaluate_string("Rf", c.request, v));
    EXPECT_NEAR(v, c.expected, c.tolerance);
  }

  // Unknown illuminant, unknown observer, unknown request, unknown spectrum:
  // not found, and the number is left alone.
  for (const char* unknown : {"L* D99 2\u00B0", "L* D65 5\u00B0", "L* D65", "no such request", "l* D65 2\u00B0"}) {
    SCOPED_TRACE(unknown);
    float v = -7.0f;
    EXPECT_FALSE(list.evaluate_string("Rf", unknown, v));
    EXPECT_EQ(v, -7.0f);
  }
  float v = -7.0f;
  EXPECT_FALSE(list.evaluate_string("Tf", "L* D65 2\u00B0", v));
  EXPECT_EQ(v, -7.0f);
}
