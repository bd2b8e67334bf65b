// Effective-medium mixtures: Maxwell Garnett, Looyenga, Bruggeman, additive.

#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/user_interaction.h"
#include "optical_constants/looyenga_mixture.h"
#include "optical_constants/maxwell_garnett_mixture.h"
#include "optical_constants/additive_mixture.h"
#include "optical_constants/bruggeman_mixture.h"

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;

// A real material list holding only constant materials (its initial vacuum
// removed, so that positions count from the first added material).
class test_list {
 public:
  Tdf_list list;
  // Non-owning pointers in the order of adding, so items[i] matches list position i as long as
  // materials are added through add().
  std::vector<nv_dielectric_function*> items;
  test_list() { list.clear(); }
  nv_dielectric_function& add(const std::string& name, cf eps) {
    // The cast to a reference throws std::bad_cast if the list creates another type under this
    // name, so a wrong type ends the test at once.
    auto& m = dynamic_cast<nv_dielectric_function&>(*list.new_item("Imported dielectric function"));
    m.change_name(name);
    // The whole grid gets one value, which makes the result of a mixture independent of the
    // wavenumber.
    std::fill(m.real_data.begin(), m.real_data.end(), eps.real());
    std::fill(m.imag_data.begin(), m.imag_data.end(), eps.imag());
    items.push_back(&m);
    return m;
  }
  // Lets a test_list be assigned directly to the df_list pointer of a mixture.
  operator Tdf_list*() { return &list; }
};

// Works for any mixture with the common parameters() interface. The fraction is written directly
// to the field, without the limiting done by set_fit_parameter, so recalc() has to follow before
// the grid is read. Index 3 stands for any point, since the partners are constant.
template <class Mix>
cf mixed(Mix& mix, dielectric_function_link& host, dielectric_function_link& particle, float f) {
  mix.parameters().assign_matrix(&host);
  mix.parameters().assign_particle(&particle);
  mix.parameters().volume_fraction = f;
  mix.recalc();
  return {mix.real_data[3], mix.imag_data[3]};
}

// Uses the partners and fraction that mixed() left in the object, so it must be called afterwards.
// The start value -99 would show up if the outputs were not written.
template <class Mix>
cf explicit_value(Mix& mix) {
  float re = -99, im = -99;
  mix.calculate_explicitly(10000.0f, re, im);
  return {re, im};
}

// Left side of the Bruggeman equation, which is 0 for a correct mixture value e. Exchanging em
// with ep and f with 1 - f leaves it unchanged; the symmetry test relies on that.
cd bruggeman_residual(cd e, cd em, cd ep, double f) {
  return f * (ep - e) / (ep + 2.0 * e) + (1 - f) * (em - e) / (em + 2.0 * e);
}

void expect_near(cf a, cf b, float tol, const std::string& what) {
  EXPECT_NEAR(a.real(), b.real(), tol) << what;
  EXPECT_NEAR(a.imag(), b.imag(), tol) << what;
}

}  // namespace

TEST(EffectiveMedium, FractionZeroAndOneGiveHostAndParticle) {
  test_list list;
  auto& host = list.add("host", {2.25f, 0.0f});
  auto& particle = list.add("particle", {-10.0f, 1.0f});
  const cf em{2.25f, 0.0f}, ep{-10.0f, 1.0f};
  Tmwg_df mwg("mwg");
  Tlooy_df looy("looy");
  nv_brugge_df brugge("brugge");
  expect_near(mixed(mwg, host, particle, 0), em, 1e-5f, "MG f=0");
  expect_near(mixed(mwg, host, particle, 1), ep, 1e-4f, "MG f=1");
  expect_near(mixed(looy, host, particle, 0), em, 1e-5f, "Looyenga f=0");
  expect_near(mixed(looy, host, particle, 1), ep, 1e-4f, "Looyenga f=1");
  // The Bruggeman equation is quadratic, so this also checks the choice of the root: at f = 0 the
  // second solution is -ep / 2 = 5 - 0.5i, and at f = 1 it is -em / 2 = -1.125.
  expect_near(mixed(brugge, host, particle, 0), em, 1e-5f, "Bruggeman f=0");
  expect_near(explicit_value(brugge), em, 1e-5f, "Bruggeman explicit f=0");
  expect_near(mixed(brugge, host, particle, 1), ep, 1e-4f, "Bruggeman f=1");
  expect_near(explicit_value(brugge), ep, 1e-4f, "Bruggeman explicit f=1");
}

TEST(EffectiveMedium, MaxwellGarnettClosedForm) {
  test_list list;
  auto& host = list.add("host", {2.25f, 0.0f});
  auto& particle = list.add("particle", {-10.0f, 1.0f});
  const cd em{2.25, 0}, ep{-10, 1};
  for (double f : {0.1, 0.3, 0.7}) {
    Tmwg_df mwg("mwg");
    // For f = 0.3 the numerator factor is -12.85 + 1.6i and the denominator -1.825 + 0.7i, which
    // gives about 14.47 + 3.58i. The mixture thus has a positive real part although the particle's
    // is negative.
    const cd expected = em * (ep + 2.0 * em + 2.0 * f * (ep - em)) / (ep + 2.0 * em - f * (ep - em));
    const cf got = mixed(mwg, host, particle, static_cast<float>(f));
    EXPECT_NEAR(got.real(), expected.real(), 1e-4) << f;
    EXPECT_NEAR(got.imag(), expected.imag(), 1e-4) << f;
    // Grid and single-wavenumber calculation must agree; they can be compared here because the
    // partners do not depend on the wavenumber.
    expect_near(explicit_value(mwg), got, 1e-6f, "explicit");
  }
}

TEST(EffectiveMedium, LooyengaRealPartners) {
  test_list list;
  auto& host = list.add("host", {2.0f, 0.0f});
  auto& particle = list.add("particle", {6.0f, 0.0f});
  for (float f : {0.25f, 0.5f, 0.9f}) {
    Tlooy_df looy("looy");
    // Looyenga mixes the cube roots linearly: for f = 0.5 the mean of 1.2599 and 1.8171 is 1.5385,
    // and its cube is 3.642.
    const double s = (1 - f) * std::cbrt(2.0) + f * std::cbrt(6.0);
    const cf got = mixed(looy, host, particle, f);
    EXPECT_NEAR(got.real(), s * s * s, 1e-4) << f;
    EXPECT_NEAR(got.imag(), 0.0, 1e-5) << f;
  }
  // A particle value of 0 gives e_m (1 - f)^3.
  auto& empty = list.add("zero", {0.0f, 0.0f});
  Tlooy_df looy("looy");
  EXPECT_NEAR(mixed(looy, host, empty, 0.5f).real(), 2.0 * 0.125, 1e-5);
}

TEST(EffectiveMedium, LooyengaDivergenceReportedOnce) {
  test_list list;
  auto& zero = list.add("zero", {0.0f, 0.0f});
  auto& particle = list.add("particle", {4.0f, 0.0f});
  Tlooy_df looy("looy");
  // The board is not cleared here, so only lines added after this count are examined.
  const std::size_t before = message_board().lines().size();
  const cf got = mixed(looy, zero, particle, 0.5f);
  EXPECT_EQ(got, cf(0.0f, 0.0f));
  // A local copy, so that begin and end belong to the same container.
  const auto lines = message_board().lines();
  // Every grid point has the same zero host, yet a recalculation may post the message only once.
  EXPECT_EQ(std::count(lines.begin() + static_cast<long>(before), lines.end(), "Divergence in Looyenga formula"), 1);
}

TEST(EffectiveMedium, BruggemanSolvesItsEquationAndIsSymmetric) {
  test_list list;
  struct pair_case {
    cf em, ep;
  };
  // A particle with negative real part, a strongly absorbing particle, and a weakly absorbing host
  // with a transparent particle.
  const pair_case cases[] = {{{2.25f, 0.0f}, {-10.0f, 1.0f}}, {{1.0f, 0.0f}, {12.0f, 3.0f}}, {{4.0f, 0.1f}, {1.0f, 0.0f}}};
  for (const pair_case& c : cases) {
    auto& a = list.add("a", c.em);
    auto& b = list.add("b", c.ep);
    for (float f : {0.2f, 0.5f, 0.8f}) {
      nv_brugge_df one("one"), two("two");
      const cf e1 = mixed(one, a, b, f);
      // The same mixture with the roles exchanged: 20 percent of b in a is 80 percent of a in b.
      // The tolerance is relative to the result because 1 - f and the solution are rounded to
      // float.
      const cf e2 = mixed(two, b, a, 1.0f - f);
      const double res = std::abs(bruggeman_residual(cd(e1.real(), e1.imag()), cd(c.em.real(), c.em.imag()),
                                                     cd(c.ep.real(), c.ep.imag()), f));
      EXPECT_LT(res, 1e-5) << f;
      expect_near(e1, e2, 2e-5f * std::abs(e1), "symmetry");
      EXPECT_GE(e1.imag(), 0.0f);
    }
  }
}

TEST(EffectiveMedium, BruggemanClampsNegativeImaginaryPartsOnTheGridOnly) {
  test_list list;
  auto& a = list.add("a", {2.0f, -0.5f});
  auto& b = list.add("b", {3.0f, -0.4f});
  nv_brugge_df mix("mix");
  const cf grid = mixed(mix, a, b, 0.5f);
  // The grid gets exactly 0, while calculate_explicitly returns the negative imaginary part
  // unchanged. Code that needs a non-negative value must not take it from the explicit call
  // unchecked.
  EXPECT_EQ(grid.imag(), 0.0f);
  EXPECT_LT(explicit_value(mix).imag(), 0.0f);
}

TEST(EffectiveMedium, IdenticalPartnersGiveTheHost) {
  test_list list;
  auto& a = list.add("a", {3.0f, 0.2f});
  auto& b = list.add("b", {3.0f, 0.2f});
  Tmwg_df mwg("m");
  Tlooy_df looy("l");
  nv_brugge_df brugge("b");
  // With ep = em the fraction drops out of the three formulas; in Maxwell Garnett, for instance,
  // numerator and denominator both reduce to 3 em.
  expect_near(mixed(mwg, a, b, 0.4f), {3.0f, 0.2f}, 1e-5f, "MG");
  expect_near(mixed(looy, a, b, 0.4f), {3.0f, 0.2f}, 1e-5f, "Looyenga");
  expect_near(mixed(brugge, a, b, 0.4f), {3.0f, 0.2f}, 1e-5f, "Bruggeman");
}

TEST(EffectiveMedium, AdditiveMixture) {
  test_list list;
  auto& a = list.add("a", {1.0f, 0.0f});
  auto& b = list.add("b", {1.0f, 0.0f});
  nv_add_df add("add");
  EXPECT_EQ(add.type_spec, "Add susceptibilities");
  EXPECT_FLOAT_EQ(add.required_object_generation, 3.87f);
  EXPECT_EQ(add.no_of_fit_parameters(), 0);
  // The values are simply added, 1 + 1 = 2. The fraction 0.3 has no influence; weighting with 0.7
  // and 0.3 would give 1.
  EXPECT_EQ(mixed(add, a, b, 0.3f), cf(2.0f, 0.0f));
  // Although it has two partners, the additive type does not count as a mixed one, so code that
  // branches on is_mixed_df treats it differently from the other two.
  EXPECT_FALSE(is_mixed_df("Add susceptibilities"));
  EXPECT_TRUE(is_mixed_df("Bruggeman model"));
  EXPECT_TRUE(is_mixed_df("Maxwell-Garnett model"));
}

TEST(EffectiveMedium, MissingPartnerReportedOnceAndGridKept) {
  test_list list;
  auto& a = list.add("a", {2.0f, 0.0f});
  nv_brugge_df mix("mix");
  // Only the host is set; the particle stays undefined on purpose.
  mix.parameters().assign_matrix(&a);
  const auto before_values = mix.real_data;
  const std::size_t before = message_board().lines().size();
  mix.recalc();
  const auto lines = message_board().lines();
  EXPECT_EQ(std::count(lines.begin() + static_cast<long>(before), lines.end(), " One or two dielectric functions undefined ! "),
            1);
  EXPECT_EQ(mix.real_data, before_values);
  // With a partner missing the outputs are not written, so callers must give them a value
  // beforehand; the 7 has to survive.
  float re = 7, im = 7;
  mix.calculate_explicitly(1000, re, im);
  EXPECT_EQ(re, 7.0f);
}

TEST(EffectiveMedium, ParametersFractionColourAndDeletion) {
  test_list list;
  auto& host = list.add("host", {2.0f, 0.0f});
  auto& particle = list.add("particle", {4.0f, 0.0f});
  host.color_in_list = 0x00000064;      // red 100
  particle.color_in_list = 0x00C80000;  // blue 200
  nv_brugge_df mix("mix");
  EXPECT_EQ(mix.parameters().matrix_name(), "");
  EXPECT_EQ(mix.parameters().matrix_type_spec(), "");
  EXPECT_EQ(mix.parameters().object_name, "mix parameters");
  mix.parameters().assign_matrix(&host);
  mix.parameters().assign_particle(&particle);
  // Fit parameters count from 1. Values outside 0 to 1 are moved to the nearest limit, so a fit
  // cannot leave the valid range.
  mix.set_fit_parameter(1, 1.7f);
  EXPECT_EQ(mix.parameters().volume_fraction, 1.0f);
  mix.set_fit_parameter(1, -0.2f);
  EXPECT_EQ(mix.parameters().volume_fraction, 0.0f);
  mix.set_fit_parameter(1, 0.25f);
  EXPECT_EQ(mix.name_of_fit_parameter(1), "Volume fraction");
  // Channels trunc((c_p - c_h) f + c_h): red 75, blue 50.
  EXPECT_EQ(mix.color_in_list, 0x0032004Bu);
  // A material in use as a partner must not be deleted, whereas the mixture does not block its own
  // deletion. Asking leaves the links as they are.
  EXPECT_FALSE(mix.delete_ok(host));
  EXPECT_TRUE(mix.delete_ok(mix));
  EXPECT_EQ(mix.parameters().matrix_name(), "host");
  mix.change_name("renamed");
  EXPECT_EQ(mix.parameters().object_name, "renamed parameters");

  TPara_mwg_df form;
  // Unlike the fit parameter, a typed 1.5 is not limited to 1: text and fraction end up at 0. The
  // limit 1 itself is accepted.
  form.vf_editChange("1.5");
  EXPECT_EQ(form.vf_edit, "0.0");
  EXPECT_EQ(form.volume_fraction, 0.0f);
  form.vf_editChange("1");
  EXPECT_EQ(form.volume_fraction, 1.0f);
}

TEST(EffectiveMedium, StreamsKeepPositionsAndResolveAfterLoading) {
  test_list list;
  for (int i = 0; i < 4; ++i) list.add("m" + std::to_string(i), {1.0f + i, 0.0f});
  nv_brugge_df a("a");
  a.df_list = list;
  // The partners sit at positions 1 and 3, and the stream records these positions.
  a.parameters().assign_matrix(list.items[1]);
  a.parameters().assign_particle(list.items[3]);
  a.parameters().volume_fraction = 0.25f;
  object_stream s;
  a.store_config(s);

  nv_brugge_df b("b");
  b.df_list = list;
  object_stream in(s.bytes());
  const float saved = file_object_version;
  file_object_version = current_object_generation;
  b.load_config(in);
  // load_config only fills the temporary positions; update_after_loading then turns them into
  // links through df_list, so the names are available only after that call.
  EXPECT_EQ(b.temp_matrix, 1);
  EXPECT_EQ(b.temp_particle, 3);
  b.update_after_loading();
  EXPECT_EQ(b.parameters().particle_name(), "m3");
  EXPECT_EQ(b.parameters().matrix_name(), "m1");
  EXPECT_FLOAT_EQ(b.parameters().volume_fraction, 0.25f);

  // Short streams are refused and change nothing.
  for (std::size_t cut : {std::size_t{3}, s.size() - 4}) {
    nv_brugge_df c("c");
    std::vector<std::uint8_t> part(s.bytes().begin(), s.bytes().begin() + static_cast<long>(cut));
    object_stream p(part);
    EXPECT_THROW(c.load_config(p), stream_error);
    EXPECT_EQ(c.temp_matrix, -1);
    EXPECT_EQ(c.parameters().volume_fraction, 0.0f);
  }
  // The form mixture writes its fraction and positions the same way.
  Tmwg_df m("m");
  m.df_list = list;
  m.parameters().assign_matrix(list.items[0]);
  object_stream ms;
  m.store_config(ms);
  Tmwg_df n("n");
  object_stream mi(ms.bytes());
  n.load_config(mi);
  EXPECT_EQ(n.temp_matrix, 0);
  // A partner that was not assigned is stored as position -1.
  EXPECT_EQ(n.temp_particle, -1);
  file_object_version = saved;
}
