// Kramers-Kronig dielectric functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/message_board.h"
#include "core/user_interaction.h"
#include "optical_constants/kkr_df_unit.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_formula.h"
#include "optical_constants/susceptibility_harmonic.h"

namespace {

headless_interaction& ui() { return dynamic_cast<headless_interaction&>(user_interaction_service()); }

// eps2 of a harmonic oscillator, written as a free formula in C1 = omega_p,
// C2 = omega_TO, C3 = damping.
free_formula& add_oscillator_eps2(nv_susceptibility_controller& list, float wp, float w0, float g) {
  list.grid_row = 0;
  auto& f = dynamic_cast<free_formula&>(*list.new_term("Free formula for imag. part"));
  f.set_formula("C1^2*X*C3/((C2^2-X^2)^2+X^2*C3^2)");
  f.a[0] = wp;
  f.a[1] = w0;
  f.a[2] = g;
  return f;
}

}  // namespace

TEST(KkrDf, Defaults) {
  nv_KKR_df m("K");
  EXPECT_EQ(m.type_spec, "KKR dielectric function");
  EXPECT_EQ(m.no_points, 2048);
  EXPECT_EQ(m.min, 0.0f);
  EXPECT_EQ(m.max, 250000.0f);
  EXPECT_EQ(m.spectral_unit, spec_unit_type::wavenumber);
  EXPECT_EQ(nv_KKR_df_zero("Z").type_spec, "KKR dielectric function (II)");
  EXPECT_EQ(TKKR_df_zero("T").type_spec, "KKR dielectric function (II)");
}

TEST(KkrDf, HarmonicOscillatorRealPartFromItsImaginaryPart) {
  const float wp = 30000, w0 = 40000, g = 3000;
  nv_KKR_df m("K");
  add_oscillator_eps2(*m.suscept_list, wp, w0, g);
  m.recalc();
  damp_harm_osc reference;
  reference.omega_p = wp;
  reference.omega_to = w0;
  reference.omega_tau = g;
  // The largest |eps1| of the oscillator is about wp^2/(2 w0 g) = 3.75.
  float worst = 0.0f;
  for (int i = 20; i < 1600; i += 7) {
    const float nu = m.wavenumber_from_point(i);
    float re, im;
    reference.calc(nu, re, im);
    worst = std::max(worst, std::abs(m.real_data[static_cast<std::size_t>(i)] - re));
    EXPECT_NEAR(m.imag_data[static_cast<std::size_t>(i)], im, 1e-4f * std::max(1.0f, im));
  }
  // Discretisation and the cut at 250000 1/cm: a few percent of the peak.
  EXPECT_LT(worst, 0.05f * 3.75f);
}

TEST(KkrDf, WithoutEps2OnlyTermsThePlainSum) {
  nv_KKR_df m("K");
  auto& list = *m.suscept_list;
  list.grid_row = 0;
  dynamic_cast<dielectric_background&>(*list.new_term("Dielectric background")).real_p = 2.0f;
  auto& h = dynamic_cast<damp_harm_osc&>(*list.new_term("Harmonic oscillator"));
  h.omega_to = 20000;
  m.recalc();
  for (int i : {0, 100, 2047}) {
    float re, im;
    list.calculate_suscept(m.wavenumber_from_point(i), re, im);
    EXPECT_EQ(m.real_data[static_cast<std::size_t>(i)], re);
    EXPECT_EQ(m.imag_data[static_cast<std::size_t>(i)], im);
  }
  const auto before = m.real_data;
  m.recalc();
  EXPECT_EQ(m.real_data, before);
}

TEST(KkrDf, VariantTwoStartsAtZeroAndRepeatsExactly) {
  nv_KKR_df_zero m("Z");
  add_oscillator_eps2(*m.suscept_list, 20000, 30000, 2000);
  m.suscept_list->grid_row = 0;
  m.suscept_list->new_term("Dielectric background");
  m.recalc();
  EXPECT_EQ(m.real_data[0], 0.0f);
  const auto re = m.real_data;
  const auto im = m.imag_data;
  m.recalc();
  EXPECT_EQ(m.real_data, re);
  EXPECT_EQ(m.imag_data, im);
}

TEST(KkrDf, GridWithoutPowerOfTwoReportsOncePerRecalculation) {
  nv_KKR_df m("K");
  add_oscillator_eps2(*m.suscept_list, 20000, 30000, 2000);
  m.suscept_list->grid_row = 0;
  dynamic_cast<dielectric_background&>(*m.suscept_list->new_term("Dielectric background")).real_p = 1.5f;
  m.set_range(0, 250000, 1000, spec_unit_type::wavenumber);
  ui().clear_log();
  const std::size_t lines_before = message_board().lines().size();
  m.recalc();
  const auto lines = message_board().lines();
  ASSERT_GE(lines.size(), lines_before);
  const auto reports = std::count_if(lines.begin() + static_cast<long>(lines_before), lines.end(),
                                     [](const std::string& l) { return l.find("FFT not successfull!") != std::string::npos; });
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(ui().log().empty());  // no modal box when nobody can answer
  // The transformed real part is 0: only the background's real part remains.
  for (int i : {0, 300, 999}) EXPECT_EQ(m.real_data[static_cast<std::size_t>(i)], 1.5f);
  EXPECT_GT(m.imag_data[120], 0.0f);
}

TEST(KkrDf, ExplicitValueIsThePlainSum) {
  nv_KKR_df m("K");
  auto& f = add_oscillator_eps2(*m.suscept_list, 20000, 30000, 2000);
  float re, im, fr, fi;
  m.calculate_explicitly(25000, re, im);
  f.calc(25000, fr, fi);
  EXPECT_EQ(re, 0.0f);
  EXPECT_EQ(im, fi);
}

namespace {

// A user who can answer: messages become boxes (logged here).
class attended_interaction : public headless_interaction {
 public:
  bool interactive() const override { return true; }
};

}  // namespace

TEST(KkrDf, FailedTransformIsReportedByTheModelOnlyOncePerRecalculation) {
  // The transform itself shows nothing: it gives 0 and says it failed.
  kramers_kronig_transform work;
  std::vector<float> im(1000, 1.0f), re(1000, 5.0f);
  const std::size_t lines_before = message_board().lines().size();
  ui().clear_log();
  EXPECT_FALSE(work.real_part(im, re));
  EXPECT_TRUE(std::all_of(re.begin(), re.end(), [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(ui().log().empty());
  EXPECT_EQ(message_board().lines().size(), lines_before);

  // With someone to answer, one box per recalculation, not one per transform.
  auto previous = set_user_interaction_service(std::make_unique<attended_interaction>());
  auto& attended = dynamic_cast<attended_interaction&>(user_interaction_service());
  attended.set_log_to_board(false);
  nv_KKR_df m("K");
  add_oscillator_eps2(*m.suscept_list, 20000, 30000, 2000);
  m.set_range(0, 250000, 1000, spec_unit_type::wavenumber);  // recalculates once
  m.recalc();
  const auto log = attended.log();
  set_user_interaction_service(std::move(previous));
  const auto boxes = std::count_if(log.begin(), log.end(), [](const headless_interaction::logged_question& q) {
    return q.text == "FFT not successfull!";
  });
  EXPECT_EQ(boxes, 2);  // two recalculations
  EXPECT_EQ(log.size(), 2u);
}
