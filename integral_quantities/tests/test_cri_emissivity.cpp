// Colour rendering index and emissivities against the CIE test method and
// the ratio table, with the spectrum given as a plain function.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "integral_quantities/color.h"
#include "integral_quantities/int_quant_cri.h"

namespace {

struct function_spectrum : iq_spectrum {
  std::function<float(float)> sim, meas;
  std::string name() const override { return "s"; }
  float interpol(float wn) const override { return sim(wn); }
  float experiment_interpol(float wn) const override { return meas(wn); }
};

function_spectrum constant(float v, float measured = 0.0f) {
  function_spectrum s;
  s.sim = [v](float) { return v; };
  s.meas = [measured](float) { return measured; };
  return s;
}

TEST(ColourRendering, ReferenceIlluminantItselfRendersFully) {
  ensure_color_factors();
  // A clear pane passes D65 unchanged: every sample is rendered as under
  // the reference, R_a close to 100 (the references are fixed, d uses 1.48).
  function_spectrum clear = constant(1.0f);
  r_a q;
  q.the_spectrum_object = &clear;
  q.compute();
  ASSERT_TRUE(q.valid_result);
  EXPECT_NEAR(q.thevalue, 100.0f, 0.5f);
  // A neutral grey filter changes nothing in the chromaticities.
  function_spectrum grey = constant(0.3f);
  r_a g;
  g.the_spectrum_object = &grey;
  g.compute();
  EXPECT_NEAR(g.thevalue, q.thevalue, 1e-3f);
  // A strongly coloured filter renders worse.
  function_spectrum green;
  green.sim = [](float wn) {
    const double nm = 1e7 / wn;
    return static_cast<float>(std::exp(-std::pow((nm - 530.0) / 40.0, 2)));
  };
  r_a c;
  c.the_spectrum_object = &green;
  c.compute();
  EXPECT_LT(c.thevalue, 60.0f);
  // The measured data are used with spectrum_internal 1.
  function_spectrum both = constant(1.0f);
  both.meas = green.sim;
  r_a m;
  m.the_spectrum_object = &both;
  m.spectrum_internal = 1;
  m.compute();
  EXPECT_FLOAT_EQ(m.thevalue, c.thevalue);
  // "Color matching index" is stored as the rendering index.
  EXPECT_EQ(create_integral_quantity("Color matching index")->type_spec, "Color rendering index");
}

TEST(Emissivity, NormalAndEffective) {
  struct c {
    float reflectance, normal, effective;
  };
  for (c k : {c{0.0f, 1.0f, 0.94f - 0.11f * 0.01f / 0.09f}, c{0.97f, 0.03f, 0.0366f}, c{0.5f, 0.5f, 0.5f},
              c{0.55f, 0.45f, 0.45f * 1.015f}}) {
    function_spectrum s = constant(k.reflectance);
    emissivity_n n;
    emissivity_e e;
    n.the_spectrum_object = e.the_spectrum_object = &s;
    n.compute();
    e.compute();
    EXPECT_NEAR(n.thevalue, k.normal, 1e-5f) << k.reflectance;
    EXPECT_NEAR(e.thevalue, k.effective, 1e-4f) << k.reflectance;
  }
  // The ratio table: a table point belongs to the segment above it; the
  // end segments continue outside.
  EXPECT_FLOAT_EQ(emissivity_e::ratio(0.5f), 1.0f);
  EXPECT_NEAR(emissivity_e::ratio(0.45f), 1.015f, 1e-6f);
  EXPECT_NEAR(emissivity_e::ratio(0.01f), 1.26f, 1e-6f);
  EXPECT_NEAR(emissivity_e::ratio(0.98f), 0.93f, 1e-6f);
  // The 30 points are read at 1e4 / lambda.
  std::vector<float> seen;
  function_spectrum probe;
  probe.sim = [&seen](float wn) {
    seen.push_back(wn);
    return 0.0f;
  };
  emissivity_n n;
  n.the_spectrum_object = &probe;
  n.compute();
  ASSERT_EQ(seen.size(), 30u);
  EXPECT_NEAR(seen.front(), 1818.18f, 0.01f);
  EXPECT_NEAR(seen.back(), 200.0f, 1e-4f);
  // Without a spectrum: invalid, value kept.
  emissivity_e none;
  none.thevalue = 7;
  none.compute();
  EXPECT_FALSE(none.valid_result);
  EXPECT_EQ(none.thevalue, 7);
}

}  // namespace
