// The virtual tower: perspective geometry checked against hand-worked
// vectors, and a rendering on the recording surface whose pane colours are
// checked against the sRGB of the grey levels the fluctuation can reach.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/recording_surface.h"
#include "integral_quantities/color.h"
#include "integral_quantities/virtual_tower.h"

namespace {

// A neutral (grey) sample whose level the engine's fluctuation draws anew.
struct grey_spectrum : iq_spectrum {
  float level = 0.5f;
  float angle = 0.0f;
  int recalcs = 0;
  std::string name() const override { return "coated glass"; }
  float interpol(float) const override { return level; }
  float experiment_interpol(float) const override { return level; }
  float incidence_angle() const override { return angle; }
  void set_incidence_angle(float a) override { angle = a; }
  void recalc() override { ++recalcs; }
};

struct fluctuating_engine : integral_quantity_sources {
  grey_spectrum spectrum_;
  std::mt19937 random{42};
  float lo = 0.4f, hi = 0.6f;
  int draws = 0, backups = 0, restores = 0, updates = 0;
  float kept = 0;
  int spectrum_count() const override { return 1; }
  iq_spectrum* spectrum(int) override { return &spectrum_; }
  bool owned_by_engine() const override { return true; }
  void fl_backup_values() override {
    ++backups;
    kept = spectrum_.level;
  }
  void fl_restore_values() override {
    ++restores;
    spectrum_.level = kept;
  }
  void fl_random_values() override {
    ++draws;
    spectrum_.level = std::uniform_real_distribution<float>(lo, hi)(random);
  }
  void update_data() override { ++updates; }
};

// sRGB of a neutral reflector R: 255 (1.055 R^(1/2.4) - 0.055) (IEC 61966-2-1).
int srgb_of_grey(double r) { return static_cast<int>(std::lround(255.0 * (1.055 * std::pow(r, 1.0 / 2.4) - 0.055))); }

}  // namespace

TEST(VirtualTower, DefaultGeometryShowsBothFacadesFromTheFront) {
  Tvirtual_tower t;
  t.calc_screen_vectors();
  // Both facades face the observer at (-160, -350, 20): every viewing angle
  // lies strictly between 0 and 90 degrees.
  for (int i = 0; i < t.para.blocks; ++i)
    for (int j = 0; j < t.para.floors; ++j) {
      const long double a = (i + 0.5L) * t.para.dblocks, h = (j + 0.5L) * t.para.dfloors;
      const float a0 = t.viewing_angle({0, a, h}, {-1, 0, 0});
      const float a1 = t.viewing_angle({a, 0, h}, {0, -1, 0});
      EXPECT_GT(a0, 0.0f);
      EXPECT_LT(a0, 90.0f);
      EXPECT_GT(a1, 0.0f);
      EXPECT_LT(a1, 90.0f);
    }
  // A pane seen straight on: observer on the pane's normal.
  t.para.observer = {-100, 50, 30};
  EXPECT_NEAR(t.viewing_angle({0, 50, 30}, {-1, 0, 0}), 0.0f, 1e-4f);
  // 45 degrees: the observer as far beside the normal as in front.
  t.para.observer = {-100, 150, 30};
  EXPECT_NEAR(t.viewing_angle({0, 50, 30}, {-1, 0, 0}), 45.0f, 1e-3f);
}

TEST(VirtualTower, ProjectionPutsTheTargetAtTheScreenCentreNearTheBottom) {
  Tvirtual_tower t;
  t.calc_screen_vectors();
  // Screen vectors worked out by hand: d = (360, 550, -20)/|.|, vec1 = d x z
  // horizontal with length 5, the normal along -d.
  const double dl = std::sqrt(360.0 * 360.0 + 550.0 * 550.0 + 20.0 * 20.0);
  const double dx = 360.0 / dl, dy = 550.0 / dl;
  EXPECT_NEAR(static_cast<double>(t.para.screen.x), -160.0 + 14.0 * dx, 1e-9);
  EXPECT_NEAR(static_cast<double>(t.para.vec1.z), 0.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(vector_length(t.para.vec1)), 5.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(vector_length(t.para.vec2)), 5.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(std::fabs(dot_product(t.norm, {dx, dy, -20.0 / dl}))), 1.0, 1e-9);

  long double u = 7, w = 7;
  Tvector to_observer;
  add_vectors(1, -1, t.para.observer, t.para.target_point, to_observer);
  EXPECT_TRUE(t.hit_on_screen(t.para.target_point, to_observer, u, w));
  EXPECT_NEAR(static_cast<double>(u), 0.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(w), 0.0, 1e-9);
  t.para.x_steps = 400;
  t.para.y_steps = 600;
  // Column of the centre in the middle; row at 95 % of the height.
  EXPECT_EQ(t.bitmapx(0), 200);
  EXPECT_EQ(t.bitmapy(0), 570);
  // A ray pointing away from the screen misses it.
  Tvector away;
  add_vectors(-1, 0, to_observer, to_observer, away);
  EXPECT_FALSE(t.hit_on_screen(t.para.target_point, away, u, w));
  EXPECT_EQ(u, 0.0L);
}

TEST(VirtualTower, RenderingDrawsEveryPaneWithinTheFluctuationAndRestoresTheModel) {
  ensure_color_factors();
  fluctuating_engine engine;
  tvirtual_tower_object q;
  q.spec_list = &engine;
  q.the_spectrum_object = &engine.spectrum_;
  engine.spectrum_.angle = 8.0f;

  recording_surface canvas;
  const auto error = q.the_tower.lets_plot(canvas, 0, 600, 400, 0);
  ASSERT_FALSE(error.has_value());
  const auto panes = canvas.of_kind(primitive_kind::polygon);
  const int n = 2 * q.the_tower.para.blocks * q.the_tower.para.floors;
  ASSERT_EQ(static_cast<int>(panes.size()), n);
  EXPECT_EQ(engine.draws, n);
  EXPECT_EQ(engine.spectrum_.recalcs, n);
  EXPECT_EQ(engine.backups, 1);
  EXPECT_EQ(engine.restores, 1);
  EXPECT_EQ(engine.updates, 1);
  EXPECT_FLOAT_EQ(engine.spectrum_.level, 0.5f);
  EXPECT_FLOAT_EQ(engine.spectrum_.angle, 8.0f);  // the simulation's own angle is back
  EXPECT_EQ(q.the_tower.caption, "coated glass");
  // Every pane grey between the sRGB of the lowest and highest level (a few
  // steps for the illuminant's white against the sRGB white), and the panes
  // differ from each other.
  const int lo = srgb_of_grey(0.4) - 3, hi = srgb_of_grey(0.6) + 3;
  int distinct = 0;
  for (std::size_t k = 0; k < panes.size(); ++k) {
    const colorref c = panes[k].brush.color;
    for (int ch : {red_of(c), green_of(c), blue_of(c)}) {
      EXPECT_GE(ch, lo);
      EXPECT_LE(ch, hi);
    }
    EXPECT_EQ(panes[k].points.size(), 4u);
    if (k > 0 && c != panes[k - 1].brush.color) ++distinct;
  }
  EXPECT_GT(distinct, n / 2);
  // The drawing size follows the rectangle, not the parameter window.
  EXPECT_EQ(q.the_tower.para.x_steps, 400);
  EXPECT_EQ(q.the_tower.para.y_steps, 600);

  // The same seed draws the same facade.
  fluctuating_engine again;
  q.spec_list = &again;
  q.the_spectrum_object = &again.spectrum_;
  recording_surface second;
  ASSERT_FALSE(q.the_tower.lets_plot(second, 0, 600, 400, 0).has_value());
  const auto panes2 = second.of_kind(primitive_kind::polygon);
  ASSERT_EQ(panes2.size(), panes.size());
  for (std::size_t k = 0; k < panes.size(); ++k) EXPECT_EQ(panes2[k].brush.color, panes[k].brush.color);
}

TEST(VirtualTower, WithoutTheEngineNothingIsDrawn) {
  tvirtual_tower_object q;
  recording_surface canvas;
  const auto error = q.the_tower.lets_plot(canvas, 0, 100, 100, 0);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "Error! VEXOR not found as main program!");
  EXPECT_TRUE(canvas.items().empty());
  // Without a quantity the tower greys its panes by the viewing angle.
  Tvirtual_tower bare;
  int r = 0, g = 0, b = 0;
  bare.getRGB(r, g, b, 0.0f);
  EXPECT_EQ(r, 255);
  bare.getRGB(r, g, b, 60.0f);
  EXPECT_NEAR(r, 127.5, 0.5);  // 255 cos 60
  EXPECT_EQ(g, r);
  EXPECT_EQ(b, r);
  bare.getRGB(r, g, b, 90.0f);
  EXPECT_EQ(r, 0);
}

TEST(VirtualTower, ParameterEntries) {
  Tpara_virtual_tower p;
  auto texts = p.editor_texts();
  EXPECT_EQ(texts[0], "-160.00000000");
  EXPECT_EQ(texts[10], "481");
  struct c {
    int entry;
    const char* text;
    bool taken;
  };
  for (const c& k : {c{6, "0", true}, c{9, "400", true}, c{10, "5", true}, c{3, "abc", false}, c{11, "2.5", false}}) {
    Tpara_virtual_tower q;
    auto t = q.editor_texts();
    t[static_cast<std::size_t>(k.entry)] = k.text;
    const auto message = q.take_editor_texts(t);
    EXPECT_EQ(!message.has_value(), k.taken) << k.entry << " " << k.text;
    if (message) {
      EXPECT_EQ(*message, "Error in vector parameters !");
      EXPECT_EQ(q.observer.x, -160.0L);  // nothing changed
    }
  }
  Tpara_virtual_tower q;
  auto t = q.editor_texts();
  t[6] = "0";    // a length of 0 becomes 1
  t[9] = "400";  // an angle above 360 becomes 0
  t[10] = "5";   // pixel counts at least 20
  ASSERT_FALSE(q.take_editor_texts(t).has_value());
  EXPECT_EQ(q.l1, 1.0f);
  EXPECT_EQ(q.alpha, 0.0f);
  EXPECT_EQ(q.x_steps, 20);
}
