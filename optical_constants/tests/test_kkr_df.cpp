// Kramers-Kronig dielectric functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/tests/scripted_person.h"
#include "core/tests/stream_test_support.h"
#include "core/user_interaction.h"
#include "optical_constants/kramers_kronig_material.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_formula.h"
#include "optical_constants/susceptibility_harmonic.h"

namespace {

// eps2 of a harmonic oscillator, written as a free formula in C1 = omega_p,
// C2 = omega_TO, C3 = damping.
free_formula& add_oscillator_eps2(nv_susceptibility_controller& list, float wp, float w0, float g) {
  list.grid_row = 0;
  // The reference cast throws std::bad_cast if the type name creates another kind of term, so a
  // wrong term ends the test here.
  auto& f = dynamic_cast<free_formula&>(*list.new_term("Free formula for imag. part"));
  // At X = C2 the squared bracket vanishes and the value is C1^2/(C2*C3): for 30000, 40000 and
  // 3000 that is 9e8/1.2e8 = 7.5. C1, C2 and C3 are a[0], a[1] and a[2], so the index is one lower
  // than the name.
  f.set_formula("C1^2*X*C3/((C2^2-X^2)^2+X^2*C3^2)");
  f.a[0] = wp;
  f.a[1] = w0;
  f.a[2] = g;
  // The list owns the term; the reference holds only as long as the term stays in it.
  return f;
}

}  // namespace

TEST(KkrDf, Defaults) {
  nv_KKR_df m("K");
  EXPECT_EQ(m.type_spec, "KKR dielectric function");
  // A power of two, as the transform requires; the tests with 1000 points show what happens
  // otherwise. The grid step is 250000/2047, about 122 1/cm.
  EXPECT_EQ(m.no_points, 2048);
  EXPECT_EQ(m.min, 0.0f);
  EXPECT_EQ(m.max, 250000.0f);
  EXPECT_EQ(m.spectral_unit, spec_unit_type::wavenumber);
  EXPECT_EQ(nv_KKR_df_zero("Z").type_spec, "KKR dielectric function (II)");
  EXPECT_EQ(TKKR_df_zero("T").type_spec, "KKR dielectric function (II)");
}

// The formula term supplies eps2 alone, so the real part compared here comes entirely from the
// transform. The reference oscillator has the same three parameters and gives both parts in closed
// form.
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
  // Points 20 to 1595, about 2400 to 195000 1/cm. The stretch just before the cut at 250000 1/cm
  // stays out of the comparison.
  for (int i = 20; i < 1600; i += 7) {
    const float nu = m.wavenumber_from_point(i);
    float re, im;
    reference.calc(nu, re, im);
    worst = std::max(worst, std::abs(m.real_data[static_cast<std::size_t>(i)] - re));
    // The imaginary part does not pass through the transform, hence the tight bound: 1e-4 absolute
    // up to im = 1, relative above it, so 7.5e-4 at the peak.
    EXPECT_NEAR(m.imag_data[static_cast<std::size_t>(i)], im, 1e-4f * std::max(1.0f, im));
  }
  // Discretisation and the cut at 250000 1/cm: a few percent of the peak.
  EXPECT_LT(worst, 0.05f * 3.75f);
}

// Neither term here supplies eps2 alone, so the model must give exactly what its list sums up at
// each wavenumber. Exact comparison is right because no transform may add even a rounding error.
TEST(KkrDf, WithoutEps2OnlyTermsThePlainSum) {
  nv_KKR_df m("K");
  auto& list = *m.suscept_list;
  list.grid_row = 0;
  dynamic_cast<dielectric_background&>(*list.new_term("Dielectric background")).real_p = 2.0f;
  auto& h = dynamic_cast<damp_harm_osc&>(*list.new_term("Harmonic oscillator"));
  h.omega_to = 20000;
  m.recalc();
  // First point, an inner one and the last of the 2048.
  for (int i : {0, 100, 2047}) {
    float re, im;
    list.calculate_suscept(m.wavenumber_from_point(i), re, im);
    EXPECT_EQ(m.real_data[static_cast<std::size_t>(i)], re);
    EXPECT_EQ(m.imag_data[static_cast<std::size_t>(i)], im);
  }
  const auto before = m.real_data;
  // A second run must start afresh; adding to the values already in real_data would show here.
  m.recalc();
  EXPECT_EQ(m.real_data, before);
}

TEST(KkrDf, VariantTwoStartsAtZeroAndRepeatsExactly) {
  nv_KKR_df_zero m("Z");
  add_oscillator_eps2(*m.suscept_list, 20000, 30000, 2000);
  m.suscept_list->grid_row = 0;
  // The background joins the oscillator so that the zero at point 0 is demanded of the whole
  // model, not of the transformed part alone.
  m.suscept_list->new_term("Dielectric background");
  m.recalc();
  EXPECT_EQ(m.real_data[0], 0.0f);
  // Copies, since recalc overwrites both arrays. Equality afterwards shows that the shift is not
  // applied on top of an earlier one.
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
  // set_range already recalculates, and so reports, once. The log is cleared and the board's lines
  // are counted only after it, so that the single report expected below belongs to recalc.
  m.set_range(0, 250000, 1000, spec_unit_type::wavenumber);
  ui().clear_log();
  const std::size_t lines_before = message_board().lines().size();
  m.recalc();
  const auto lines = message_board().lines();
  // Guards the iterator arithmetic below: with fewer lines than before, begin() + lines_before
  // would lie past the end.
  ASSERT_GE(lines.size(), lines_before);
  const auto reports = std::count_if(lines.begin() + static_cast<long>(lines_before), lines.end(),
                                     [](const std::string& l) { return l.find("FFT not successfull!") != std::string::npos; });
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(ui().log().empty());  // no modal box when nobody can answer
  // The transformed real part is 0: only the background's real part remains.
  for (int i : {0, 300, 999}) EXPECT_EQ(m.real_data[static_cast<std::size_t>(i)], 1.5f);
  // Point 120 lies at 120*250000/999, about 30030 1/cm, next to the resonance at 30000. The
  // imaginary part survives a failed transform.
  EXPECT_GT(m.imag_data[120], 0.0f);
}

TEST(KkrDf, ExplicitValueIsThePlainSum) {
  nv_KKR_df m("K");
  auto& f = add_oscillator_eps2(*m.suscept_list, 20000, 30000, 2000);
  float re, im, fr, fi;
  // No recalculation and no transform take part, so the real part stays 0 although the term has an
  // eps2.
  m.calculate_explicitly(25000, re, im);
  f.calc(25000, fr, fi);
  EXPECT_EQ(re, 0.0f);
  EXPECT_EQ(im, fi);
}

TEST(KkrDf, FailedTransformIsReportedByTheModelOnlyOncePerRecalculation) {
  // The transform itself shows nothing: it gives 0 and says it failed.
  kramers_kronig_transform work;
  // 1000 is no power of two. The output starts at 5 so that the zeros checked below must have been
  // written by the transform.
  std::vector<float> im(1000, 1.0f), re(1000, 5.0f);
  const std::size_t lines_before = message_board().lines().size();
  ui().clear_log();
  EXPECT_FALSE(work.real_part(im, re));
  EXPECT_TRUE(std::all_of(re.begin(), re.end(), [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(ui().log().empty());
  EXPECT_EQ(message_board().lines().size(), lines_before);

  // With someone to answer, one box per recalculation, not one per transform.
  std::unique_ptr<user_interaction> previous;
  scripted_person& attended = install_scripted_person(&previous);
  nv_KKR_df m("K");
  add_oscillator_eps2(*m.suscept_list, 20000, 30000, 2000);
  // The term is added first, so that the recalculation made by set_range already has an eps2 to
  // transform and fails as the next one does.
  m.set_range(0, 250000, 1000, spec_unit_type::wavenumber);  // recalculates once
  m.recalc();
  // A copy, taken before the previous service is put back: attended may no longer exist after
  // that. No fatal assertion stands between installing and restoring, so later tests get their
  // service back.
  const auto log = attended.log();
  set_user_interaction_service(std::move(previous));
  const auto boxes = std::count_if(log.begin(), log.end(), [](const headless_interaction::logged_question& q) {
    return q.text == "FFT not successfull!";
  });
  EXPECT_EQ(boxes, 2);  // two recalculations
  // Together with the count above this rules out boxes with any other text.
  EXPECT_EQ(log.size(), 2u);
}

// ----- the Kramers-Kronig term -----

TEST(KkrSuscept, CreatedByTypeNameWithItsNestedModel) {
  nv_df_model outer("Outer");
  auto& list = *outer.suscept_list;
  list.grid_row = 0;
  // This cast would also accept the (II) term, which derives from KKR_suscept; the type_spec and
  // shifts_to_zero checks below tell the two apart.
  auto* one = dynamic_cast<KKR_suscept*>(list.new_term("KKR susceptibility"));
  auto* two = dynamic_cast<KKR_suscept_II*>(list.new_term("KKR susceptibility (II)"));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(one->name, "Noname");
  EXPECT_EQ(one->color_in_list, 0x00FF9696u);
  EXPECT_EQ(two->color_in_list, 0x00FF6464u);
  EXPECT_FALSE(one->kkr_necessary);
  EXPECT_EQ(one->kkr_df().object_name, "KKR reconstruction");
  EXPECT_EQ(one->kkr_df().type_spec, "KKR dielectric function");
  EXPECT_FALSE(one->kkr_df().shifts_to_zero());
  EXPECT_EQ(two->kkr_df().object_name, "KKR DF");
  EXPECT_EQ(two->kkr_df().type_spec, "KKR dielectric function (II)");
  EXPECT_TRUE(two->kkr_df().shifts_to_zero());
  // The list owns the nested models.
  EXPECT_EQ(one->kkr_df().owner, &list);
  // An empty nested list contributes 0 + 0i.
  one->preparation();
  // Start values other than 0 show that calc writes both results.
  float re = 9, im = 9;
  one->calc(30000, re, im);
  EXPECT_EQ(re, 0.0f);
  EXPECT_EQ(im, 0.0f);
}

TEST(KkrSuscept, ModelHoldingOneFollowsTheOscillatorItReconstructs) {
  // Outer model: a background of 1 and a KKR term whose nested model holds
  // only the eps2 of a harmonic oscillator. The outer real part must follow
  // 1 + eps1 of the oscillator; the nested grid (0 .. 250000 1/cm, 2048
  // points) limits it to discretisation and the cut at the grid's end.
  const float wp = 30000, w0 = 40000, g = 3000;
  nv_df_model outer("Outer");
  // The step is 95000/299, about 318 1/cm, against 122 in the nested grid. The points do not
  // coincide, but the whole range lies inside the nested one.
  outer.set_range(5000.0f, 100000.0f, 300, spec_unit_type::wavenumber);
  auto& list = *outer.suscept_list;
  list.grid_row = 0;
  dynamic_cast<dielectric_background&>(*list.new_term("Dielectric background")).real_p = 1.0f;
  auto& kkr = dynamic_cast<KKR_suscept&>(*list.new_term("KKR susceptibility"));
  add_oscillator_eps2(*kkr.kkr_df().suscept_list, wp, w0, g);
  outer.update_data();
  damp_harm_osc reference;
  reference.omega_p = wp;
  reference.omega_to = w0;
  reference.omega_tau = g;
  float worst_re = 0.0f, worst_im = 0.0f;
  for (int i = 0; i < 300; ++i) {
    const float nu = outer.wavenumber_from_point(i);
    float re, im;
    reference.calc(nu, re, im);
    worst_re = std::max(worst_re, std::abs(outer.real_data[static_cast<std::size_t>(i)] - (1.0f + re)));
    worst_im = std::max(worst_im, std::abs(outer.imag_data[static_cast<std::size_t>(i)] - im));
  }
  // Peak |eps1| and eps2 are about wp^2/(2 w0 g) = 3.75 and wp^2/(w0 g) = 7.5.
  EXPECT_LT(worst_re, 0.05f * 3.75f);
  // The bound is 0.15, far wider than in the direct test, because the values come here by way of
  // the nested grid.
  EXPECT_LT(worst_im, 0.02f * 7.5f);

  // A changed nested parameter through the fit reaches the outer model at
  // its next update.
  const float before = outer.real_data[150];
  ASSERT_EQ(kkr.no_of_fit_parameters(), kkr.kkr_df().suscept_list->term(0)->no_of_fit_parameters());
  int decimals = 0;
  float strength = 0;
  kkr.get_fit_parameter(1, decimals, strength);
  kkr.set_fit_parameter(1, strength * 2.0f);
  EXPECT_TRUE(kkr.kkr_df().suscept_list->data_changed);
  // The setter is checked for marking the nested list; the outer list is marked here by the caller
  // before the update.
  list.data_changed = true;
  outer.update_data();
  EXPECT_NE(outer.real_data[150], before);
}

TEST(KkrSuscept, FitParametersAreTheNestedTermsInListOrder) {
  nv_df_model outer("Outer");
  auto& list = *outer.suscept_list;
  list.grid_row = 0;
  list.new_term("Drude model");
  auto& kkr = dynamic_cast<KKR_suscept&>(*list.new_term("KKR susceptibility"));
  auto& inner = *kkr.kkr_df().suscept_list;
  susceptibility* tl = inner.new_term("Tauc-Lorentz model");
  susceptibility* cc = inner.new_term("Campi-Coriasso model");
  ASSERT_NE(tl, nullptr);
  ASSERT_NE(cc, nullptr);
  // The indices below rest on these counts: 1 to 4 belong to the first inner term, 5 to 8 to the
  // second.
  ASSERT_EQ(tl->no_of_fit_parameters(), 4);
  ASSERT_EQ(cc->no_of_fit_parameters(), 4);
  cc->name = "CC";
  EXPECT_EQ(kkr.no_of_fit_parameters(), 8);
  // Parameter 6 is the Campi-Coriasso term's parameter 2, named after it.
  EXPECT_EQ(kkr.name_of_fit_parameter(6), cc->name_of_fit_parameter(2));
  EXPECT_EQ(kkr.name_of_fit_parameter(6).rfind("CC", 0), 0u);
  int d1 = 0, d2 = 0;
  float v1 = 0, v2 = 0;
  kkr.set_fit_parameter(6, 1.25f);
  kkr.get_fit_parameter(6, d1, v1);
  cc->get_fit_parameter(2, d2, v2);
  EXPECT_EQ(v1, 1.25f);
  EXPECT_EQ(v2, 1.25f);
  EXPECT_EQ(d1, d2);
  // One past the last of the eight parameters: the answer is a placeholder name, not an error.
  EXPECT_EQ(kkr.name_of_fit_parameter(9), "noname");
  // The outer model counts through the KKR term to the inner term.
  EXPECT_EQ(outer.no_of_fit_parameters(), 2 + 8);
  int offset = -1;
  // Parameter 8 of the outer model: less 2 for the Drude term leaves 6 in the KKR term, less 4 for
  // the first inner term leaves 2 in cc.
  EXPECT_EQ(outer.get_susceptibility(2 + 6, offset), cc);
  EXPECT_EQ(offset, 2);
}

TEST(KkrSuscept, ModelWithKkrTermsRoundTripsThroughItsStream) {
  nv_df_model outer("Outer");
  outer.set_range(2000.0f, 80000.0f, 200, spec_unit_type::wavenumber);
  auto& list = *outer.suscept_list;
  list.grid_row = 0;
  dynamic_cast<dielectric_background&>(*list.new_term("Dielectric background")).real_p = 2.0f;
  auto& one = dynamic_cast<KKR_suscept&>(*list.new_term("KKR susceptibility"));
  one.name = "UV edge";
  add_oscillator_eps2(*one.kkr_df().suscept_list, 20000, 50000, 4000);
  auto& two = dynamic_cast<KKR_suscept&>(*list.new_term("KKR susceptibility (II)"));
  add_oscillator_eps2(*two.kkr_df().suscept_list, 10000, 30000, 2000);
  // A grid other than the default, so that a load that ignored the stored grid would be noticed;
  // 1024 is still a power of two.
  two.kkr_df().set_range(0.0f, 125000.0f, 1024, spec_unit_type::wavenumber);
  outer.update_data();

  object_stream s;
  outer.store_config(s);
  s.seek(0);
  // load_config reads by this global generation, which other tests change, so it is set before
  // loading.
  file_object_version = program_object_version;
  nv_df_model back("other");
  back.load_config(s);
  EXPECT_TRUE(s.at_end());
  ASSERT_EQ(back.suscept_list->term_count(), 3);
  auto* one_back = dynamic_cast<KKR_suscept*>(back.suscept_list->term(1));
  auto* two_back = dynamic_cast<KKR_suscept_II*>(back.suscept_list->term(2));
  ASSERT_NE(one_back, nullptr);
  ASSERT_NE(two_back, nullptr);
  EXPECT_EQ(one_back->name, "UV edge");
  EXPECT_EQ(two_back->kkr_df().no_points, 1024);
  EXPECT_EQ(one_back->kkr_df().owner, back.suscept_list.get());
  object_stream again;
  back.store_config(again);
  // Equal bytes also cover the stored fields that are not compared one by one.
  EXPECT_EQ(again.bytes(), s.bytes());
  back.update_data();
  EXPECT_EQ(back.real_data, outer.real_data);
  EXPECT_EQ(back.imag_data, outer.imag_data);
  // A stream cut inside the nested model fails the load and keeps the model.
  std::vector<std::uint8_t> cut(s.bytes().begin(), s.bytes().end() - 40);
  object_stream bad(cut);
  EXPECT_THROW(back.load_config(bad), stream_error);
  // The load that threw must leave the earlier terms and data in place, not a half-read model.
  EXPECT_EQ(back.suscept_list->term_count(), 3);
  EXPECT_EQ(back.real_data, outer.real_data);
}
