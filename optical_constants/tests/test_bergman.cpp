// The Bergman representation: the sum rules of the normalised spectral
// density, the closed-form integral against quadrature, the limits, the fit
// parameters and the stored record; and the fluorescent material.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/tests/scoped_error_popups.h"
#include "core/text_routines.h"
#include "optical_constants/fluorescent_material.h"
#include "optical_constants/bergman_representation.h"

namespace {

using cd = std::complex<double>;

// g(n) of the window: the spline inside its nodes plus the bump.
double g_of(const Tspec_dens& s, double n) {
  const auto nodes = s.nodes();
  const double spline = (n >= nodes.front().first && n <= nodes.back().first) ? s.spline_value(static_cast<float>(n)) : 0.0;
  return spline + s.bump_value(n);
}

// Midpoint sums of g and n g on [0, 1].
void moments(const Tspec_dens& s, double& m0, double& m1) {
  const int steps = 200000;
  m0 = m1 = 0.0;
  for (int i = 0; i < steps; ++i) {
    const double n = (i + 0.5) / steps;
    const double g = g_of(s, n);
    m0 += g / steps;
    m1 += n * g / steps;
  }
}

class Bergman : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    saved_file_ = file_object_version;
    saved_program_ = program_object_version;
  }
  void TearDown() override {
    file_object_version = saved_file_;
    program_object_version = saved_program_;
  }
  float saved_file_ = 0, saved_program_ = 0;
};

}  // namespace

TEST_F(Bergman, NormalisedDensityObeysBothSumRules) {
  struct tcase {
    float f, g0;
    std::vector<std::pair<float, float>> nodes;
  };
  const std::vector<tcase> cases = {
      {0.3f, 0.1f, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}},                 // the default shape
      {0.6f, 0.0f, {{0.05f, 0.0f}, {0.2f, 2.0f}, {0.35f, 0.5f}, {0.5f, 0.0f}}},  // weight at small n
      {0.1f, 0.2f, {{0.4f, 0.0f}, {0.7f, 1.0f}, {0.9f, 2.0f}, {1.0f, 0.0f}}},    // weight at large n
      {0.0f, 0.0f, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}},
  };
  for (const tcase& c : cases) {
    Tbergman_df b("B");
    b.parameters().volume_fraction = c.f;
    b.parameters().percolation = c.g0;
    Tspec_dens& s = *b.spectral;
    ASSERT_TRUE(s.set_nodes(c.nodes));
    ASSERT_TRUE(s.panel_text.empty()) << s.panel_text;
    EXPECT_GT(s.corr, 0.0f);
    double m0 = 0, m1 = 0;
    moments(s, m0, m1);
    EXPECT_NEAR(m0 + c.g0, 1.0, 2e-5) << "f=" << c.f;
    EXPECT_NEAR(m1, (1.0 - c.f) / 3.0, 2e-5) << "f=" << c.f;
    EXPECT_FLOAT_EQ(s.n_quer, (1.0f - c.f) / 3.0f);
    // The displayed curve is g(n) on the window's grid.
    for (int i = 0; i < s.no_points; i += 50) EXPECT_NEAR(s.yval(i), g_of(s, s.xval(i)), 1e-4) << i;
    // A second normalisation changes nothing.
    const auto heights = s.nodes();
    s.update_specdens();
    EXPECT_NEAR(s.corr, 1.0f, 1e-5f);
    for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(s.nodes()[i].second, heights[i].second, 1e-5f);
  }
}

TEST_F(Bergman, DefaultDensityIsRescaledAtTheFirstRecalculation) {
  Tbergman_df b("B");
  Tspec_dens& s = *b.spectral;
  EXPECT_NE(s.nodes()[1].second, 1.0f);  // no longer the middle of the y axis 0..2
  EXPECT_EQ(s.nodes()[0].second, 0.0f);
  b.parameters().volume_fraction = 0.2f;
  b.parameters().topology_changed = true;
  b.recalc();  // no partners: the density is normalised all the same
  double m0 = 0, m1 = 0;
  moments(s, m0, m1);
  EXPECT_NEAR(m0, 1.0, 2e-5);
  EXPECT_NEAR(m1, 0.8 / 3.0, 2e-5);
}

TEST_F(Bergman, ClosedFormIntegralAgreesWithQuadrature) {
  Tbergman_df b("B");
  TPara_bergman_df& p = b.parameters();
  p.volume_fraction = 0.4f;
  p.percolation = 0.05f;
  p.matrix = p.particle = true;  // flags only: calc_effeps reads f and g0
  Tspec_dens& s = *b.spectral;
  ASSERT_TRUE(s.set_nodes({{0.0f, 0.0f}, {0.15f, 0.8f}, {0.3f, 2.0f}, {0.55f, 0.6f}, {0.8f, 0.3f}, {1.0f, 0.0f}}));
  const cd ts[] = {{0.3, 0.2}, {0.5, 0.05}, {-0.7, 0.4}, {1.8, -0.3}, {0.05, 0.02}, {0.9, -0.1}};
  for (const cd t : ts) {
    // S = integral g(n)/(t - n) dn + g0/t, by midpoint sums on a fine grid.
    const int steps = 400000;
    cd sum = 0.0;
    for (int i = 0; i < steps; ++i) {
      const double n = (i + 0.5) / steps;
      sum += g_of(s, n) / (t - n) / static_cast<double>(steps);
    }
    sum += static_cast<double>(p.percolation) / t;
    const cd em(2.25, 0.1);
    const cd e = s.calc_effeps(em, t);
    const cd expected = em * (1.0 - static_cast<double>(p.volume_fraction) * sum);
    EXPECT_NEAR(e.real(), expected.real(), 1e-5 * std::abs(expected)) << t;
    EXPECT_NEAR(e.imag(), expected.imag(), 1e-5 * std::abs(expected)) << t;
  }
  // |t_i| below 1e-5: no arctan contributions, only the logarithmic terms.
  const cd e = s.calc_effeps({1.0, 0.0}, {0.3, 1e-6});
  EXPECT_LT(std::fabs(e.imag()), 1e-3);
}

TEST_F(Bergman, MixtureLimitsAndPartners) {
  Tbergman_df b("B");
  nv_dielectric_function host("host"), particle("particle");
  host.set_data(1000.0f, 2000.0f, {2.25f, 2.25f, 2.25f}, {0.0f, 0.0f, 0.0f});
  particle.set_data(1000.0f, 2000.0f, {-10.0f, -12.0f, -14.0f}, {1.0f, 1.5f, 2.0f});
  host.spectral_unit = particle.spectral_unit = spec_unit_type::wavenumber;
  b.set_range(1000.0f, 2000.0f, 3, spec_unit_type::wavenumber);
  TPara_bergman_df& p = b.parameters();
  // Without partners: the grid stays and the message is given.
  message_board().clear();
  b.recalc();
  bool told = false;
  for (const auto& l : message_board().lines()) told |= l.find("One or two dielectric functions undefined") != std::string::npos;
  EXPECT_TRUE(told);

  p.assign_matrix(&host);
  p.assign_particle(&particle);
  // f = 0 gives the host.
  p.volume_fraction = 0.0f;
  b.update_data();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b.real_data[i], 2.25f, 1e-6f);
    EXPECT_NEAR(b.imag_data[i], 0.0f, 1e-6f);
  }
  // The grid value is e_m (1 - f S) with S by quadrature of the density.
  p.volume_fraction = 0.3f;
  p.topology_changed = true;
  b.update_data();
  const cd em(2.25, 0.0), ep(-12.0, 1.5);
  const cd t = em / (em - ep);
  cd sum = 0.0;
  const int steps = 200000;
  for (int i = 0; i < steps; ++i) {
    const double n = (i + 0.5) / steps;
    sum += g_of(*b.spectral, n) / (t - n) / static_cast<double>(steps);
  }
  const cd expected = em * (1.0 - 0.3 * sum);
  EXPECT_NEAR(b.real_data[1], expected.real(), 1e-4);
  EXPECT_NEAR(b.imag_data[1], expected.imag(), 1e-4);
  // Identical partners give the host.
  p.assign_particle(&host);
  p.volume_fraction = 0.5f;
  b.update_data();
  EXPECT_TRUE(b.spectral->same_df);
  EXPECT_FLOAT_EQ(b.real_data[2], 2.25f);
  // The t function: t = e_m/(e_m - e_p), 0 where they meet.
  b.t_function->set_range(1000.0f, 2000.0f, 3, spec_unit_type::wavenumber);
  p.assign_particle(&particle);
  b.t_function->update_t();
  EXPECT_NEAR(b.t_function->real_val(1), t.real(), 1e-6);
  EXPECT_NEAR(b.t_function->imag_val(1), t.imag(), 1e-6);
}

TEST_F(Bergman, FitParametersNameAndMoveTheNodes) {
  Tbergman_df b("B");
  ASSERT_EQ(b.no_of_fit_parameters(), 5);
  EXPECT_EQ(b.name_of_fit_parameter(1), "Volume fraction");
  EXPECT_EQ(b.name_of_fit_parameter(2), "Percolation");
  EXPECT_EQ(b.name_of_fit_parameter(4), "Def. point #2 (at n=0.500000)");
  b.set_fit_parameter(2, 1.5f);
  EXPECT_EQ(b.parameters().percolation, 1.0f);
  float shown = 0;
  ASSERT_TRUE(number_from_string(b.parameters().perc_edit, shown)) << b.parameters().perc_edit;
  EXPECT_EQ(shown, 1.0f);
  b.set_fit_parameter(4, 0.75f);
  int decimals = 0;
  float v = 0;
  b.get_fit_parameter(4, decimals, v);
  EXPECT_EQ(decimals, 6);
  EXPECT_NEAR(v, 0.75f, 1e-5f);
  EXPECT_TRUE(b.spectral->data_changed);
  // The parameter form takes only fractions.
  EXPECT_EQ(b.parameters().perc_editChange("0.25"), "0.25");
  EXPECT_EQ(b.parameters().percolation, 0.25f);
  EXPECT_EQ(b.parameters().perc_editChange("2"), "0.0");
  EXPECT_EQ(b.parameters().percolation, 0.0f);
  EXPECT_TRUE(b.parameters().topology_changed);
}

TEST_F(Bergman, StoredRecordWithAndWithoutTheShowFlags) {
  Tbergman_df b("B");
  b.parameters().volume_fraction = 0.3f;
  b.parameters().percolation = 0.1f;
  ASSERT_TRUE(b.spectral->set_nodes({{0.0f, 0.0f}, {0.2f, 1.0f}, {0.6f, 0.5f}, {1.0f, 0.0f}}));
  b.show_spectral_density = true;
  const auto nodes = b.spectral->nodes();
  for (const float generation : {3.76f, 3.75f}) {
    program_object_version = generation;
    object_stream s;
    b.store_config(s);
    Tbergman_df c("C");
    file_object_version = generation;
    object_stream in(s.bytes());
    c.load_config(in);
    EXPECT_TRUE(in.at_end()) << generation;
    EXPECT_EQ(c.show_spectral_density, generation > 3.755f) << generation;
    EXPECT_FLOAT_EQ(c.parameters().volume_fraction, 0.3f);
    EXPECT_FLOAT_EQ(c.parameters().percolation, 0.1f);
    EXPECT_EQ(c.temp_matrix, -1);
    ASSERT_EQ(c.spectral->number_of_nodes(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.spectral->nodes()[i].second, nodes[i].second, 1e-5f);
    EXPECT_EQ(c.spectral->ptp, &c.parameters());
    // A cut record is refused and leaves the material as it was.
    std::vector<std::uint8_t> cut(s.bytes().begin(), s.bytes().end() - 20);
    object_stream cut_in(cut);
    EXPECT_THROW(c.load_config(cut_in), stream_error);
    EXPECT_FLOAT_EQ(c.parameters().volume_fraction, 0.3f);
    EXPECT_EQ(c.spectral->ptp, &c.parameters());
  }
}

TEST_F(Bergman, StoredNodesReadBackAsStoredAndNormaliseAtTheFirstRecalculation) {
  // A record whose node heights do not obey the sum rules for its f and g0
  // (as a file of another program or an edited density holds): reading keeps
  // them bit for bit, so load, store, load, store gives the same bytes twice;
  // the first recalculation then normalises them.
  Tbergman_df b("B");
  b.parameters().volume_fraction = 0.4f;
  b.parameters().percolation = 0.05f;
  object_stream first;
  b.store_config(first);
  // The heights 0, 3, 7, 0 written over the stored nodes.
  const std::vector<std::pair<float, float>> stored = {{0.0f, 0.0f}, {0.3f, 3.0f}, {0.7f, 7.0f}, {1.0f, 0.0f}};
  Tbergman_df c("C");
  ASSERT_TRUE(c.spectral->set_nodes(stored));
  c.spectral->data_changed = false;
  for (std::size_t i = 0; i < stored.size(); ++i) c.spectral->g_y[static_cast<int>(i) + 1] = stored[i].second;
  c.parameters().volume_fraction = 0.4f;
  c.parameters().percolation = 0.05f;
  object_stream written;
  c.store_config(written);
  Tbergman_df d("D");
  object_stream in(written.bytes());
  d.load_config(in);
  for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(d.spectral->nodes()[i].second, stored[i].second) << i;
  object_stream again;
  d.store_config(again);
  Tbergman_df e("E");
  object_stream in_again(again.bytes());
  e.load_config(in_again);
  object_stream third;
  e.store_config(third);
  EXPECT_EQ(third.bytes(), again.bytes());
  for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(e.spectral->nodes()[i].second, stored[i].second) << i;
  d.recalc();
  double m0 = 0, m1 = 0;
  moments(*d.spectral, m0, m1);
  EXPECT_NEAR(m0 + 0.05, 1.0, 2e-5);
  EXPECT_NEAR(m1, 0.6 / 3.0, 2e-5);
}

TEST(Fluorescent, DefaultSpectraCaptionsAndRecord) {
  const float saved_file = file_object_version, saved_program = program_object_version;
  file_object_version = program_object_version = current_object_generation;
  Tfluorescent_material m("M");
  ASSERT_EQ(m.qe->no_points, 100);
  EXPECT_EQ(m.qe->min, 300.0f);
  EXPECT_EQ(m.qe->max, 800.0f);
  for (int i = 0; i < 100; i += 11) EXPECT_FLOAT_EQ(m.qe->yval(i), 0.5f);
  for (int i = 0; i < 100; i += 11) {
    const double x = m.emission->xval(i);
    EXPECT_NEAR(m.emission->yval(i), std::exp(-std::pow((x - 700.0) / 100.0, 2)), 1e-5) << x;
  }
  EXPECT_EQ(m.qe->plotpara->y_axis->text, "QE");
  m.change_name("M");
  EXPECT_EQ(m.qe->object_name, "M: Quantum efficient");
  EXPECT_EQ(m.emission->object_name, "M: Spectral distribution of emitted radiation");
  m.Quantumefficiency1Click();
  EXPECT_EQ(m.qe->object_name, "M: Quantum efficiency");

  m.qe->formula_editor = "0.25";
  m.qe->recalc();
  object_stream s;
  m.store_config(s);
  Tfluorescent_material back("other");
  object_stream in(s.bytes());
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back.qe->formula_editor, "0.25");
  EXPECT_FLOAT_EQ(back.qe->yval(5), 0.25f);
  EXPECT_EQ(back.emission->values(), m.emission->values());
  file_object_version = saved_file;
  program_object_version = saved_program;
}
