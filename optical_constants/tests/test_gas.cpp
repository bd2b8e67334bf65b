// Gas fillings: property methods against the standards' formulas and the
// published check values, mixing limits, the dialog's table evaluation and
// the stored composition block.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/tests/scoped_error_popups.h"
#include "optical_constants/gas.h"

namespace {

gas_mixture mix(float air, float argon, float sf6, float krypton, float xenon, float user = 0.0f) {
  gas_mixture g;
  g.c_air = air, g.c_argon = argon, g.c_sf6 = sf6, g.c_krypton = krypton, g.c_xenon = xenon, g.c_userdefined = user;
  return g;
}

// ISO 15099 clause 5 written out independently in double precision with
// pow and sqrt: pure-gas laws, then the mixing rules.
struct ref_gas {
  double M, a_mu, b_mu, a_l, b_l, a_cp, b_cp;
};
const ref_gas ref_air{28.97, 3.723e-6, 4.94e-8, 2.837e-3, 7.76e-5, 1002.737, 1.2324e-2};
const ref_gas ref_ar{39.948, 3.379e-6, 6.451e-8, 2.285e-3, 5.149e-5, 521.9285, 0};
const ref_gas ref_kr{83.8, 2.213e-6, 7.777e-8, 9.433e-4, 2.826e-5, 248.0907, 0};
const ref_gas ref_xe{131.3, 1.069e-6, 7.414e-8, 4.538e-4, 1.723e-5, 158.3397, 0};

struct ref_result {
  double mu, lambda, rho, cp;
};

ref_result iso15099_reference(const std::vector<std::pair<ref_gas, double>>& gases, double T) {
  const double R = 8314.462;  // J/(kmol K)
  std::vector<double> M, x, mu, lt, li;
  double Mmix = 0, cp_num = 0;
  for (auto& [g, frac] : gases) {
    M.push_back(g.M);
    x.push_back(frac);
    const double m = g.a_mu + g.b_mu * T;
    const double l = g.a_l + g.b_l * T;
    mu.push_back(m);
    lt.push_back(15.0 / 4.0 * R * m / g.M);
    li.push_back(l - lt.back());
    Mmix += frac * g.M;
    cp_num += frac * g.M * (g.a_cp + g.b_cp * T);
  }
  const std::size_t n = M.size();
  double mu_mix = 0, lt_mix = 0, li_mix = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double sm = 1, st = 1, si = 1;
    for (std::size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const double d = 2 * std::sqrt(2.0) * std::sqrt(1 + M[i] / M[j]);
      const double phi_mu = std::pow(1 + std::sqrt(mu[i] / mu[j]) * std::pow(M[j] / M[i], 0.25), 2) / d;
      const double phi_l = std::pow(1 + std::sqrt(lt[i] / lt[j]) * std::pow(M[i] / M[j], 0.25), 2) / d;
      const double psi = phi_l * (1 + 2.41 * (M[i] - M[j]) * (M[i] - 0.142 * M[j]) / std::pow(M[i] + M[j], 2));
      sm += phi_mu * x[j] / x[i];
      st += psi * x[j] / x[i];
      si += phi_l * x[j] / x[i];
    }
    mu_mix += mu[i] / sm;
    lt_mix += lt[i] / st;
    li_mix += li[i] / si;
  }
  return {mu_mix, lt_mix + li_mix, Mmix * 101300.0 / (8314.462 * T), cp_num / Mmix};
}

}  // namespace

TEST(GasIso15099, PureGasesReturnTheirOwnCorrelations) {
  // A pure gas: the mixing terms vanish, viscosity and conductivity are the
  // pure-gas laws, density is the ideal gas at 101300 Pa.
  const float T = 273.15f;
  EXPECT_NEAR(iso15099_thermal_conductivity(mix(0, 100, 0, 0, 0), T), 0.002285 + 5.149e-5 * 273.15, 1e-8);
  EXPECT_NEAR(iso15099_dynamic_viscosity(mix(100, 0, 0, 0, 0), T), 3.723e-6 + 4.94e-8 * 273.15, 1e-11);
  EXPECT_NEAR(iso15099_thermal_conductivity(mix(0, 0, 0, 100, 0), T), 0.0009433 + 2.826e-5 * 273.15, 1e-8);
  EXPECT_NEAR(iso15099_specific_heat_capacity(mix(100, 0, 0, 0, 0), 300.0f), 1002.737 + 1.2324e-2 * 300, 1e-3);
  EXPECT_NEAR(iso15099_density(mix(0, 0, 0, 0, 100), 283.0f), 131.3 * 101300 / (8314.4621 * 283), 1e-5);
  EXPECT_NEAR(iso15099_molecular_mass(mix(0, 100, 0, 0, 0)), 39.948, 1e-4);
}

TEST(GasIso15099, MixturesFollowTheStandardsMixingRules) {
  struct tcase {
    float air, argon, krypton, xenon, T;
  };
  for (const tcase& c : {tcase{10, 90, 0, 0, 283.15f}, tcase{5, 0, 95, 0, 273.15f}, tcase{20, 30, 50, 0, 300.0f},
                         tcase{0, 40, 30, 30, 260.0f}}) {
    std::vector<std::pair<ref_gas, double>> g;
    if (c.air > 0) g.push_back({ref_air, c.air / 100.0});
    if (c.argon > 0) g.push_back({ref_ar, c.argon / 100.0});
    if (c.krypton > 0) g.push_back({ref_kr, c.krypton / 100.0});
    if (c.xenon > 0) g.push_back({ref_xe, c.xenon / 100.0});
    const ref_result r = iso15099_reference(g, c.T);
    const gas_mixture m = mix(c.air, c.argon, 0, c.krypton, c.xenon);
    SCOPED_TRACE(testing::Message() << c.air << "/" << c.argon << "/" << c.krypton << "/" << c.xenon);
    EXPECT_NEAR(iso15099_dynamic_viscosity(m, c.T) / r.mu, 1.0, 2e-6);
    EXPECT_NEAR(iso15099_thermal_conductivity(m, c.T) / r.lambda, 1.0, 2e-6);
    EXPECT_NEAR(iso15099_density(m, c.T) / r.rho, 1.0, 2e-6);
    EXPECT_NEAR(iso15099_specific_heat_capacity(m, c.T) / r.cp, 1.0, 2e-6);
  }
  // The mixture lies between its components.
  const float l_air = iso15099_thermal_conductivity(mix(100, 0, 0, 0, 0), 283.0f);
  const float l_ar = iso15099_thermal_conductivity(mix(0, 100, 0, 0, 0), 283.0f);
  const float l_mix = iso15099_thermal_conductivity(mix(10, 90, 0, 0, 0), 283.0f);
  EXPECT_GT(l_mix, l_ar);
  EXPECT_LT(l_mix, l_air);
}

TEST(GasIso15099, Sf6AndUserGasTakeNoPart) {
  const gas_mixture sf6 = mix(0, 0, 100, 0, 0);
  EXPECT_EQ(iso15099_density(sf6, 283.0f), 0.0f);
  EXPECT_EQ(iso15099_dynamic_viscosity(sf6, 283.0f), 0.0f);
  EXPECT_EQ(iso15099_thermal_conductivity(sf6, 283.0f), 0.0f);
  EXPECT_EQ(iso15099_specific_heat_capacity(sf6, 283.0f), 0.0f);  // no molar mass: 0, not NaN
  // SF6 does not renormalise the rest: argon 90 + SF6 10 is 90 % argon.
  EXPECT_NEAR(iso15099_density(mix(0, 90, 10, 0, 0), 283.0f), 0.9f * iso15099_density(mix(0, 100, 0, 0, 0), 283.0f),
              1e-6);
}

TEST(GasNfrc, CoefficientSetsAndCoverage) {
  // SF6 absent: the polynomial set; pure argon at 273.15 K and 283.15 K.
  const gas_mixture ar = mix(0, 100, 0, 0, 0);
  EXPECT_NEAR(nfrc_thermal_conductivity(ar, 273.15f), (0.857 + 0.897 - 0.097) / 100, 1e-7);
  EXPECT_NEAR(nfrc_thermal_conductivity(ar, 283.15f), (0.857 + 0.897 - 0.097) / 100 + 10 * (2.123 + 2.723 + 0.406) / 1e5,
              1e-7);
  EXPECT_NEAR(nfrc_dynamic_viscosity(ar, 273.15f), (1.061 + 0.958 + 0.131) / 1e5, 1e-11);
  EXPECT_NEAR(nfrc_density(ar, 293.15f), 1.78 - 20 * 6.0 / 1000, 1e-5);
  EXPECT_NEAR(nfrc_prandtl(mix(100, 0, 0, 0, 0), 283.15f), 0.72 + 10 * 1.8 / 1000, 1e-6);
  // SF6 present: the argon-SF6 set with x = x_argon.
  EXPECT_NEAR(nfrc_density(mix(0, 0, 100, 0, 0), 273.15f), 6.6, 1e-6);
  EXPECT_NEAR(nfrc_density(mix(0, 90, 10, 0, 0), 273.15f), 6.6 - 4.9 * 0.9, 1e-5);
  EXPECT_NEAR(nfrc_thermal_conductivity(mix(0, 90, 10, 0, 0), 283.15f),
              (1.303 + 0.153 * 0.9 + 0.212 * 0.81) / 100 + 10 * (7.1 - 2.1 * 0.9) / 1e5, 1e-7);
  // Mixtures no set covers give 0.
  for (const gas_mixture& g : {mix(5, 90, 5, 0, 0), mix(0, 90, 0, 0, 10), mix(0, 90, 0, 0, 0, 10)}) {
    EXPECT_EQ(nfrc_density(g, 283.0f), 0.0f);
    EXPECT_EQ(nfrc_thermal_conductivity(g, 283.0f), 0.0f);
    EXPECT_EQ(nfrc_prandtl(g, 283.0f), 0.0f);
  }
  // Xenon is still known to the other methods.
  EXPECT_GT(iso15099_thermal_conductivity(mix(0, 90, 0, 0, 10), 283.0f), 0.0f);
  EXPECT_GT(iso52022_thermal_conductivity(mix(0, 90, 0, 0, 10), 283.0f), 0.0f);
}

TEST(GasIso52022, LinearLawsAroundTheReferenceTemperature) {
  const gas_mixture air = mix(100, 0, 0, 0, 0);
  EXPECT_NEAR(iso52022_dynamic_viscosity(air, 303.0f), 1.861e-5, 1e-10);
  EXPECT_NEAR(iso52022_thermal_conductivity(air, 303.0f), 0.02656, 1e-7);
  EXPECT_LT(iso52022_density(air, 303.0f), iso52022_density(air, 293.0f));
  EXPECT_NEAR(iso52022_specific_heat_capacity(air, 100.0f), 1008.0, 1e-3);
  // Weighted, not normalised; the user gas is ignored.
  const gas_mixture g = mix(0, 90, 10, 0, 0, 50);
  EXPECT_NEAR(iso52022_density(g, 293.0f), 0.9 * 1.64 + 0.1 * 6.118, 1e-5);
}

TEST(GasTable, InterpolationSegmentsAndMixtureValues) {
  // A new gas (argon 100 %, 20 C) shows the argon row.
  const gas_properties ar = compute_values(gas_mixture{}, 20.0f);
  EXPECT_NEAR(ar.density, 1.64, 1e-6);
  EXPECT_NEAR(ar.dynamic_viscosity, 2.228e-5, 1e-11);
  EXPECT_NEAR(ar.thermal_conductivity, 0.01734, 1e-8);
  EXPECT_NEAR(ar.specific_heat, 519.0, 1e-3);
  // 25 C extends the 10-20 segment, -15 C the -10-0 segment, 5 C lies inside 0-10.
  EXPECT_NEAR(compute_values(mix(100, 0, 0, 0, 0), 25.0f).density, 1.1675, 1e-6);
  EXPECT_NEAR(compute_values(mix(100, 0, 0, 0, 0), -15.0f).density, 1.326 + 0.5 * (1.326 - 1.277), 1e-6);
  EXPECT_NEAR(compute_values(mix(100, 0, 0, 0, 0), 5.0f).density, (1.277 + 1.232) / 2, 1e-6);
  // The user-defined gas joins with its own values.
  gas_mixture u = mix(50, 0, 0, 0, 0, 50);
  u.user_density = 2.0f;
  u.user_thermal_conductivity = 0.01f;
  EXPECT_NEAR(compute_values(u, 20.0f).density, (1.189 + 2.0) / 2, 1e-6);
  EXPECT_NEAR(compute_values(u, 20.0f).thermal_conductivity, (0.02576 + 0.01) / 2, 1e-8);
}

TEST(GasNormalisation, FractionsAddUpTo100) {
  gas_mixture g = mix(1, 1, 0, 0, 0);
  ASSERT_TRUE(normalize_volume_fractions(g));
  EXPECT_FLOAT_EQ(g.c_air, 50.0f);
  EXPECT_FLOAT_EQ(g.c_argon, 50.0f);
  gas_mixture zero = mix(0, 0, 0, 0, 0);
  EXPECT_FALSE(normalize_volume_fractions(zero));
  EXPECT_EQ(zero.c_air, 0.0f);
}

TEST(GasDialog, ComputeParsesNormalisesAndReportsFailures) {
  const scoped_error_popups popups(false);
  Tgas_property_dialog d;
  d.parameters_to_controls();
  ASSERT_TRUE(d.compute());
  EXPECT_EQ(d.result_text[0], "1.640");
  EXPECT_EQ(d.result_text[1], "2.228");
  EXPECT_EQ(d.result_text[2], "1.734");
  EXPECT_EQ(d.result_text[3], "0.519");
  // Air 1 and argon 1 are normalised to 50 and 50 and written back.
  d.fraction_text[0] = "1";
  d.fraction_text[1] = "1";
  ASSERT_TRUE(d.compute());
  EXPECT_EQ(d.fraction_text[0], "50.0");
  EXPECT_EQ(d.fraction_text[1], "50.0");
  // All fractions 0: both messages, results keep their text.
  for (auto& t : d.fraction_text) t = "0";
  const std::string before = d.result_text[0];
  const std::size_t lines = message_board().line_count();
  EXPECT_FALSE(d.compute());
  auto board = message_board().lines();
  ASSERT_GE(board.size(), lines + 2);
  EXPECT_EQ(board[board.size() - 2], "Volume fractions wrong!");
  EXPECT_EQ(board.back(), "Error in gas parameters - check values and try again!");
  EXPECT_EQ(d.result_text[0], before);
  // A text that does not parse stops the reading; earlier fields stay taken.
  d.temperature_text = "15";
  d.fraction_text[0] = "abc";
  EXPECT_FALSE(d.compute());
  EXPECT_FLOAT_EQ(d.temperature, 15.0f);
}

TEST(GasMaterial, DefaultsEditingAndTheStoredBlock) {
  const scoped_error_popups popups(false);
  nv_gas gas;
  EXPECT_EQ(gas.type_spec, "Gas");
  EXPECT_EQ(gas.object_name, "Gas");
  EXPECT_FLOAT_EQ(gas.density, 1.64f);
  EXPECT_FLOAT_EQ(gas.c_argon, 100.0f);
  float re = 0, im = 0;
  gas.interpol(100000.0f, re, im);
  EXPECT_EQ(re, 1.0f);
  EXPECT_EQ(im, 0.0f);

  // Without a dialog window nothing changes.
  EXPECT_FALSE(gas.edit_gas_properties());
  // An accepted dialog takes the composition and the table results.
  set_gas_dialog_handler([](Tgas_property_dialog& d) {
    d.fraction_text[0] = "10";
    d.fraction_text[1] = "90";
    return d.compute();
  });
  ASSERT_TRUE(gas.edit_gas_properties());
  set_gas_dialog_handler(nullptr);
  EXPECT_FLOAT_EQ(gas.c_air, 10.0f);
  EXPECT_NEAR(gas.density, 0.1 * 1.189 + 0.9 * 1.64, 1e-5);
  EXPECT_NEAR(gas.iso15099_thermal_conductivity(283.0f), iso15099_thermal_conductivity(gas.mixture(), 283.0f), 0);

  // Round trip through a stream at the program's generation.
  gas.c_krypton = 3.0f;
  gas.temperature = -5.0f;
  object_stream s;
  gas.store_config(s);
  s.seek(0);
  file_object_version = program_object_version;
  nv_gas back;
  back.load_config(s);
  EXPECT_TRUE(s.at_end());
  EXPECT_FLOAT_EQ(back.c_air, 10.0f);
  EXPECT_FLOAT_EQ(back.c_krypton, 3.0f);
  EXPECT_FLOAT_EQ(back.temperature, -5.0f);
  EXPECT_NEAR(back.density, gas.density, 0);
}

TEST(GasMaterial, OldGenerationsKeepDefaultsOrRefuseTheSave) {
  const scoped_error_popups popups(false);
  nv_gas gas;
  gas.c_air = 40.0f;
  gas.c_argon = 60.0f;
  // The Single nearest 2.77 lies below 2.77: such a file holds no gas block.
  {
    generation_override old(2.77f);
    object_stream s;
    EXPECT_THROW(gas.store_config(s), stream_error);  // the composition would be lost
  }
  object_stream s;
  {
    generation_override old(3.0f);
    gas.store_config(s);
  }
  nv_gas back;
  s.seek(0);
  file_object_version = 3.0f;
  back.load_config(s);
  EXPECT_FLOAT_EQ(back.c_air, 40.0f);

  object_stream older;
  {
    generation_override old(2.7f);
    gas.nv_vacuum::store_config(older);  // what an old program wrote
  }
  older.seek(0);
  file_object_version = 2.77f;
  nv_gas defaults;
  defaults.load_config(older);
  EXPECT_FLOAT_EQ(defaults.c_argon, 100.0f);
  EXPECT_FLOAT_EQ(defaults.c_air, 0.0f);
  EXPECT_EQ(message_board().last_line(), "Warning: The gas object Gas could not be loaded properly!");
  file_object_version = program_object_version;
}
