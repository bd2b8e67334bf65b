// Depth distributions against closed forms and conservation laws: the field
// at a bare boundary, continuity of the tangential field, absorbed power
// integrated over depth against 1 - R - T of the Airy formulas, growth and
// etching monitors against the reflectance of a growing film.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/spectral_units.h"
#include "core/type_registry.h"
#include "fitting/fitting_services.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/wave_amplitudes.h"
#include "simulation/electric_field.h"
#include "simulation/local_absorption.h"
#include "simulation/growth_monitors.h"
#include "simulation/other_spectrum_types.h"
#include "spectra/spectrum.h"
#include "simulation/tests/constant_material_stack.h"

namespace {

using cplx = std::complex<double>;
constexpr double pi = std::numbers::pi;

// Normal incidence on a film (index N1, thickness d cm) between n0 (light
// side) and n2: amplitude reflection and transmission (Airy sums).
void film_rt(cplx n0, cplx N1, cplx n2, double d, double nu, double& R, double& T) {
  const cplx r01 = (n0 - N1) / (n0 + N1), r12 = (N1 - n2) / (N1 + n2);
  const cplx t01 = 2.0 * n0 / (n0 + N1), t12 = 2.0 * N1 / (N1 + n2);
  const cplx e = std::exp(cplx(0, 1) * 2.0 * pi * nu * N1 * d);
  const cplx den = 1.0 + r01 * r12 * e * e;
  R = std::norm((r01 + r12 * e * e) / den);
  T = (n2.real() / n0.real()) * std::norm(t01 * t12 * e / den);
}

// Midpoint sum of a profile collected on min .. max (micrometres), the grid
// points being the interval midpoints.
double midpoint_integral(const TElectric_field_distribution& d) {
  const double h = (d.max - d.min) / (d.no_points - 1);
  double s = 0.0;
  for (float v : d.y_data) s += v;
  return s * h;
}

// Sets a midpoint grid over [a, b] micrometres with n cells.
void midpoint_grid(TElectric_field_distribution& d, double a, double b, int n) {
  const double h = (b - a) / n;
  d.z_min_editor = std::to_string(a + h / 2);
  d.z_max_editor = std::to_string(b - h / 2);
  d.z_points_editor = std::to_string(n);
}

struct fixture : ::testing::Test {
  void SetUp() override { configuration_still_ok = true; }
  constant_material air{"Air", {1.0, 0.0}};
  constant_material glass{"Glass", {2.25, 0.0}};
  constant_material film{"Film", {4.0, 0.0}};
  constant_material absorber{"Absorber", std::pow(cplx(2.0, 0.3), 2)};
  Tlayer_controller stack;
  template <class L>
  void add(constant_material& m, float thickness_cm) {
    add_layer<L>(stack, m, thickness_cm);
  }
  // One profile at wavelength lambda_nm.
  void single_position(TElectric_field_distribution& d, float lambda_nm, int pol = 0, float angle = 0.0f) {
    d.set_layer_stack(&stack);
    d.spec_min = d.spec_max = lambda_nm;
    d.spec_points = 1;
    d.spec_unit = spec_unit_type::nanometer;
    d.polarization_editor = pol;
    d.angle_editor = std::to_string(angle);
  }
};

using FieldDistribution = fixture;

TEST_F(FieldDistribution, EqualHalfspacesGiveUnitFieldEverywhere) {
  add<halfspace>(glass, 0.0f);
  add<halfspace>(glass, 0.0f);
  TElectric_field_distribution d;
  single_position(d, 500.0f);
  d.z_min_editor = "-1";
  d.z_max_editor = "1";
  d.z_points_editor = "41";
  d.recalc();
  ASSERT_EQ(d.list->count(), 1);
  for (float v : d.y_data) EXPECT_NEAR(v, 1.0f, 1e-6f);
}

TEST_F(FieldDistribution, BareBoundaryFollowsTheStandingWaveOfTheIncidenceMedium) {
  // eps 1 (light side) onto eps 2.25: below the boundary the transmitted
  // amplitude 2/(1+1.5) = 0.8, above it |exp(-ikz) + r exp(ikz)| with
  // r = -0.2, between 0.8 and 1.2 with the period of half a wavelength.
  add<halfspace>(air, 0.0f);
  add<halfspace>(glass, 0.0f);
  for (int pol : {0, 1}) {
    SCOPED_TRACE(pol);
    TElectric_field_distribution d;
    single_position(d, 500.0f, pol);
    d.z_min_editor = "-1";
    d.z_max_editor = "1";
    d.z_points_editor = "401";
    d.recalc();
    const double k = 2.0 * pi / 0.5;  // per micrometre
    float lo = 10, hi = 0;
    for (int j = 0; j < d.no_points; ++j) {
      const double z = -1.0 + 2.0 * j / 400.0;
      const double expected = z <= 0 ? 0.8 : std::abs(std::exp(cplx(0, -k * z)) - 0.2 * std::exp(cplx(0, k * z)));
      EXPECT_NEAR(d.y_data[static_cast<std::size_t>(j)], expected, 2e-5) << z;
      if (z > 0) {
        lo = std::min(lo, d.y_data[static_cast<std::size_t>(j)]);
        hi = std::max(hi, d.y_data[static_cast<std::size_t>(j)]);
      }
    }
    EXPECT_NEAR(lo, 0.8f, 1e-3f);
    EXPECT_NEAR(hi, 1.2f, 1e-3f);
  }
}

TEST_F(FieldDistribution, SFieldIsContinuousAndMirrorAnglesAgree) {
  add<halfspace>(air, 0.0f);
  add<thin_film>(film, 120e-7f);
  add<thin_film>(absorber, 50e-7f);
  add<halfspace>(glass, 0.0f);
  for (int pol : {0, 1}) {
    TElectric_field_distribution d;
    single_position(d, 633.0f, pol, 35.0f);
    const double boundaries[] = {0.0, 0.05, 0.17};
    // the s field is all tangential; the p field's normal part jumps (eps E_z is continuous)
    for (double b : boundaries) {
      if (pol == 1) break;
      d.z_min_editor = std::to_string(b - 1e-6);
      d.z_max_editor = std::to_string(b + 1e-6);
      d.z_points_editor = "2";
      d.recalc();
      EXPECT_NEAR(d.y_data[0], d.y_data[1], 2e-4) << "pol " << pol << " boundary " << b;
    }
    // 35 and 145 degrees give the same profile
    d.z_min_editor = "-0.2";
    d.z_max_editor = "0.3";
    d.z_points_editor = "51";
    d.recalc();
    const std::vector<float> a = d.y_data;
    d.angle_editor = "145";
    d.recalc();
    for (std::size_t j = 0; j < a.size(); ++j) EXPECT_FLOAT_EQ(a[j], d.y_data[j]);
  }
}

// A bare boundary at oblique incidence, the field of a wave of unit
// amplitude from medium 1 (index n1, angle theta; xi = n1 sin theta) into
// medium 2, u the distance from the boundary into medium 1:
//   s: E_y = e- + r e+ above, t exp(i k q2 |u|) below, r = (q1 - q2)/(q1 + q2),
//      t = 2 q1 / (q1 + q2);
//   p: E = (c1, 0, -s1) e- + r (c1, 0, s1) e+ above and
//      tau (c2, 0, -s2) exp(i k q2 |u|) below, with s2 = xi / n2,
//      c2 = q2 / n2, r = (n1 c2 - n2 c1) / (n1 c2 + n2 c1) and
//      tau = n1 (1 - r) / n2 (eps E_z continuous),
// e-+ = exp(-+ i k q1 u), q = sqrt(eps - xi^2). The evanescent field behind
// total reflection is mostly normal to the boundary.
TEST_F(FieldDistribution, FieldAtABoundaryHasItsNormalComponentForP) {
  constant_material metal{"Metal", std::pow(cplx(2.0, 0.5), 2)};
  struct boundary_case {
    constant_material *in, *out;
    cplx n1, n2;
    float angle;
  };
  const boundary_case cases[] = {{&glass, &air, 1.5, 1.0, 30.0f},
                                 {&glass, &air, 1.5, 1.0, 60.0f},  // total reflection
                                 {&air, &glass, 1.0, 1.5, 50.0f},
                                 {&air, &metal, 1.0, {2.0, 0.5}, 65.0f}};
  const double lambda_um = 0.5, k = 2 * pi / lambda_um;
  for (const boundary_case& c : cases) {
    stack.the_list.clear();
    add<halfspace>(*c.in, 0.0f);
    add<halfspace>(*c.out, 0.0f);
    const double s1 = std::sin(c.angle * pi / 180), c1 = std::cos(c.angle * pi / 180);
    const cplx xi = c.n1 * s1;
    auto root = [](cplx v) {
      cplx q = std::sqrt(v);
      return q.imag() < 0 ? -q : q;
    };
    const cplx q1 = c.n1 * c1, q2 = root(c.n2 * c.n2 - xi * xi);
    const cplx c2 = q2 / c.n2, s2 = xi / c.n2;
    for (int pol : {0, 1}) {
      auto expected = [&](double u) {
        if (u <= 0) {
          const double decay = std::norm(std::exp(cplx(0, 1) * k * q2 * (-u)));
          if (pol == 0) return std::sqrt(std::norm(2.0 * q1 / (q1 + q2)) * decay);
          const cplx r = (c.n1 * c2 - c.n2 * c1) / (c.n1 * c2 + c.n2 * c1), tau = c.n1 * (1.0 - r) / c.n2;
          return std::sqrt(std::norm(tau) * (std::norm(c2) + std::norm(s2)) * decay);
        }
        const cplx down = std::exp(cplx(0, -1) * k * q1 * u), up = std::exp(cplx(0, 1) * k * q1 * u);
        if (pol == 0) return std::abs(down + (q1 - q2) / (q1 + q2) * up);
        const cplx r = (c.n1 * c2 - c.n2 * c1) / (c.n1 * c2 + c.n2 * c1);
        return std::sqrt(c1 * c1 * std::norm(down + r * up) + s1 * s1 * std::norm(-down + r * up));
      };
      TElectric_field_distribution e;
      TLocal_field f;
      for (TElectric_field_distribution* d : {&e, static_cast<TElectric_field_distribution*>(&f)}) {
        single_position(*d, 500.0f, pol, c.angle);
        d->z_min_editor = "-0.6";
        d->z_max_editor = "0.6";
        d->z_points_editor = "121";
        d->recalc();
        ASSERT_EQ(d->y_data.size(), 121u);
        for (int j = 0; j < 121; ++j) {
          const double u = -0.6 + 0.01 * j, want = expected(u);
          EXPECT_NEAR(d->y_data[static_cast<std::size_t>(j)], want, 2e-5 * std::max(1.0, want))
              << d->type_spec << " " << c.n1 << " into " << c.n2 << " at " << c.angle << " pol " << pol << " u " << u;
        }
      }
    }
  }
}

// Snapshots of a single wave a quarter period apart give its whole field:
// y(t)^2 + y(t + quarter)^2 = |E|^2. Air onto glass at 50 degrees, p: the
// incident wave 1, the reflected |r|^2, the transmitted
// |tau|^2 (|c2|^2 + |s2|^2) = |tau|^2 of the boundary formulas above.
TEST_F(FieldDistribution, LocalFieldSnapshotsOfAWaveHoldItsWholeField) {
  add<halfspace>(air, 0.0f);
  add<halfspace>(glass, 0.0f);
  const double a = 50 * pi / 180, c1 = std::cos(a), s1 = std::sin(a), s2 = s1 / 1.5, c2 = std::sqrt(1 - s2 * s2);
  const double r = (c2 - 1.5 * c1) / (c2 + 1.5 * c1), tau = (1 - r) / 1.5;
  const double nu = 1e7 / 500.0;
  struct wave_case {
    int quantity;
    const char *from, *to;
    double squared;
  };
  for (const wave_case& w : {wave_case{2, "0.05", "0.6", 1.0}, wave_case{3, "0.05", "0.6", r * r},
                             wave_case{2, "-0.6", "-0.05", tau * tau}}) {
    TLocal_field f;
    single_position(f, 500.0f, 1, 50.0f);
    f.z_min_editor = w.from;
    f.z_max_editor = w.to;
    f.z_points_editor = "12";
    f.set_computed_quantity(w.quantity);
    double t = 0.2;
    f.time_of_day = [&] { return t; };
    f.recalc();
    const std::vector<float> first = f.y_data;
    t += 1.0 / (2.998 * nu) / 2;  // a quarter turn of the phase factor
    f.recalc();
    ASSERT_EQ(first.size(), 12u);
    for (std::size_t j = 0; j < first.size(); ++j)
      EXPECT_NEAR(first[j] * first[j] + f.y_data[j] * f.y_data[j], w.squared, 2e-5) << w.quantity << " " << w.from << " " << j;
  }
}

TEST_F(FieldDistribution, LayerLookupPutsBoundariesOnTheExitSide) {
  add<halfspace>(air, 0.0f);
  add<thin_film>(film, 100e-7f);
  add<halfspace>(glass, 0.0f);
  TElectric_field_distribution d;
  single_position(d, 500.0f);
  d.recalc();  // fills the reversed list: 0 air, 1 film, 2 glass
  EXPECT_EQ(d.calc_index_of_layer(-1e-6f), 2);
  EXPECT_EQ(d.calc_index_of_layer(0.0f), 2);
  EXPECT_EQ(d.calc_index_of_layer(50e-7f), 1);
  EXPECT_EQ(d.calc_index_of_layer(100e-7f), 1);
  EXPECT_EQ(d.calc_index_of_layer(101e-7f), 0);
  ASSERT_EQ(d.interface_positions.size(), 3u);
  EXPECT_NEAR(d.interface_positions[1], 0.1f, 1e-6f);
}

TEST_F(FieldDistribution, AbsorbedPowerOverDepthEqualsOneMinusRMinusT) {
  add<halfspace>(air, 0.0f);
  add<thin_film>(absorber, 80e-7f);
  add<halfspace>(glass, 0.0f);
  const double nu = 1e7 / 600.0;
  double R = 0, T = 0;
  film_rt(1.0, cplx(2.0, 0.3), 1.5, 80e-7, nu, R, T);
  TAbsorption_distribution a;
  single_position(a, 600.0f);
  midpoint_grid(a, 0.0, 0.08, 4000);
  a.recalc();
  EXPECT_NEAR(midpoint_integral(a), 1.0 - R - T, 1e-6);
  TLocal_absorption l;
  single_position(l, 600.0f);
  midpoint_grid(l, 0.0, 0.08, 4000);
  l.recalc();
  EXPECT_NEAR(midpoint_integral(l), 1.0 - R - T, 1e-6);
  // both profiles are the same function of depth
  for (std::size_t j = 0; j < l.y_data.size(); j += 97) EXPECT_NEAR(a.y_data[j], l.y_data[j], 2e-5f * a.y_data[j] + 1e-7f);
  // nothing is absorbed in the lossless media
  midpoint_grid(l, -0.5, 0.0, 10);
  l.recalc();
  for (float v : l.y_data) EXPECT_EQ(v, 0.0f);
}

TEST_F(FieldDistribution, LocalAbsorptionOfAThickSlabIsTwoExponentialsAddingUpToTheAbsorptance) {
  // Incoherent slab of N = 1.5 + 0.002 i, 0.05 cm, in air: faces with
  // R1 = |(1 - N)/(1 + N)|^2, internal transmittance tau = exp(-alpha d),
  // R = R1 + (1-R1)^2 R1 tau^2 / (1 - R1^2 tau^2), T = (1-R1)^2 tau / (1 - R1^2 tau^2).
  constant_material slab{"Slab", std::pow(cplx(1.5, 0.002), 2)};
  add<halfspace>(air, 0.0f);
  add<thick_layer>(slab, 0.05f);
  add<halfspace>(air, 0.0f);
  const double nu = 1e4, d = 0.05;
  const double R1 = std::norm((1.0 - cplx(1.5, 0.002)) / (1.0 + cplx(1.5, 0.002)));
  const double alpha = 4 * pi * nu * std::sqrt(std::pow(cplx(1.5, 0.002), 2)).imag();
  const double tau = std::exp(-alpha * d);
  const double R = R1 + (1 - R1) * (1 - R1) * R1 * tau * tau / (1 - R1 * R1 * tau * tau);
  const double T = (1 - R1) * (1 - R1) * tau / (1 - R1 * R1 * tau * tau);
  TLocal_absorption l;
  single_position(l, 1000.0f);
  midpoint_grid(l, 0.0, 500.0, 5000);
  l.recalc();
  EXPECT_NEAR(midpoint_integral(l), 1.0 - R - T, 1e-5);
  // the profile: I+ alpha exp(-alpha (d - z)) + I- alpha exp(-alpha z), the
  // forward intensity entering at the top face (z = d)
  const double Iplus = (1 - R1) / (1 - R1 * R1 * tau * tau), Iminus = Iplus * tau * R1;
  for (int j = 0; j < 5000; j += 499) {
    const double z = (l.min + (l.max - l.min) * j / 4999.0) / 1e4;
    const double expected = (alpha * Iplus * std::exp(-alpha * (d - z)) + alpha * Iminus * std::exp(-alpha * z)) / 1e4;
    EXPECT_NEAR(l.y_data[static_cast<std::size_t>(j)], expected, 1e-5 * expected) << j;
  }
}

TEST_F(FieldDistribution, LocalAbsorptionOfAFilmBehindAThickPlateAddsTheMultipleReflections) {
  // air / 1 mm plate n = 1.5 (incoherent) / absorbing film / air: the film
  // is lit through the plate; A_film = T1 A_b / (1 - R_b R1) with the plate
  // face R1 = 0.04, T1 = 0.96, and R_b, A_b the film's reflectance and
  // absorptance for light from the plate side (Airy sums).
  constant_material plate{"Plate", {2.25, 0.0}};
  add<halfspace>(air, 0.0f);
  add<thick_layer>(plate, 0.1f);
  add<thin_film>(absorber, 70e-7f);
  add<halfspace>(air, 0.0f);
  const double nu = 1e7 / 550.0;
  double Rb = 0, Tb = 0;
  film_rt(1.5, cplx(2.0, 0.3), 1.0, 70e-7, nu, Rb, Tb);
  const double R1 = 0.04, T1 = 0.96;
  const double expected = T1 * (1 - Rb - Tb) / (1 - Rb * R1);
  TLocal_absorption l;
  single_position(l, 550.0f);
  midpoint_grid(l, 0.0, 0.07, 3000);
  l.recalc();
  EXPECT_NEAR(midpoint_integral(l), expected, 1e-5);
}

TEST_F(FieldDistribution, LocalFieldSnapshotsAndQuantities) {
  add<halfspace>(air, 0.0f);
  add<thin_film>(film, 100e-7f);
  add<halfspace>(glass, 0.0f);
  TLocal_field f;
  single_position(f, 550.0f);
  f.z_min_editor = "-0.3";
  f.z_max_editor = "-0.01";
  f.z_points_editor = "30";
  f.set_computed_quantity(3);
  f.recalc();
  for (float v : f.y_data) EXPECT_EQ(v, 0.0f);  // nothing travels back in the exit medium
  // the modulus equals the field distribution's; the snapshots move with time
  TElectric_field_distribution e;
  single_position(e, 550.0f);
  for (auto* d : {static_cast<TElectric_field_distribution*>(&f), &e}) {
    d->z_min_editor = "-0.2";
    d->z_max_editor = "0.3";
    d->z_points_editor = "26";
  }
  f.set_computed_quantity(0);
  f.recalc();
  e.recalc();
  for (std::size_t j = 0; j < e.y_data.size(); ++j) EXPECT_NEAR(f.y_data[j], e.y_data[j], 1e-4f) << j;
  f.set_computed_quantity(1);
  double t = 0.1;
  f.time_of_day = [&] { return t; };
  f.recalc();
  const std::vector<float> first = f.y_data;
  t = 0.1 + 1.0 / (2.998 * 1e7 / 550.0) / 2;  // a quarter turn of the phase factor
  f.recalc();
  double diff = 0;
  for (std::size_t j = 0; j < first.size(); ++j) diff += std::abs(first[j] - f.y_data[j]);
  EXPECT_GT(diff, 0.5);
}

// Normal incidence reflectance of a lossless film n1, thickness D um, on n2.
double growing_film_R(double n1, double n2, double D_um, double lambda_um) {
  double R = 0, T = 0;
  film_rt(1.0, n1, n2, D_um * 1e-4, 1.0 / (lambda_um * 1e-4), R, T);
  return R;
}

using Monitors = fixture;

TEST_F(Monitors, GrowthMonitorOscillatesWithTheHalfWaveOpticalThickness) {
  add<halfspace>(air, 0.0f);
  add<thin_film>(film, 0.6e-4f);  // 0.6 um of n = 2
  add<halfspace>(glass, 0.0f);
  TOpgromon m;
  single_position(m, 600.0f);
  m.z_min_editor = "-0.1";
  m.z_max_editor = "0.8";
  m.z_points_editor = "91";
  m.recalc();
  for (int j = 0; j < 91; ++j) {
    const double D = -0.1 + 0.01 * j;
    const double expected = growing_film_R(2.0, 1.5, std::clamp(D, 0.0, 0.6), 0.6);
    EXPECT_NEAR(m.y_data[static_cast<std::size_t>(j)], expected, 2e-5) << D;
  }
  // period lambda / (2 n) = 0.15 um: points 15 apart agree inside the film
  for (int j = 10; j + 15 <= 70; ++j)
    EXPECT_NEAR(m.y_data[static_cast<std::size_t>(j)], m.y_data[static_cast<std::size_t>(j) + 15], 2e-5);
  // n of the material: substrate, growing film, incidence medium
  m.computed_quantity = 7;
  m.recalc();
  EXPECT_NEAR(m.y_data[0], 1.5f, 1e-6f);
  EXPECT_NEAR(m.y_data[30], 2.0f, 1e-6f);
  EXPECT_NEAR(m.y_data[90], 1.0f, 1e-6f);
  EXPECT_EQ(m.plotpara->title, "Refractive index (real part)");
  // the noise stays within R B +- sqrt(R B) when the dark noise is 0
  m.computed_quantity = 3;
  m.spectrometer_background_signal->set_range(400, 800, 5, spec_unit_type::nanometer);
  for (float& v : m.spectrometer_background_signal->y_data) v = 10000.0f;
  m.random_generator.seed(7);
  m.recalc();
  for (int j = 0; j < 91; ++j) {
    const double D = -0.1 + 0.01 * j;
    const double RB = growing_film_R(2.0, 1.5, std::clamp(D, 0.0, 0.6), 0.6) * 1e4;
    EXPECT_LE(std::abs(m.y_data[static_cast<std::size_t>(j)] - RB), std::sqrt(RB) + 1e-2);
  }
}

TEST_F(Monitors, TimeAndEtchingMonitorsRunAtOneNanometrePerSecondWithoutAWorkbook) {
  add<halfspace>(air, 0.0f);
  add<thin_film>(film, 0.3e-4f);  // 300 nm: 300 s
  add<halfspace>(glass, 0.0f);
  TOpgromon_time g;
  single_position(g, 600.0f);
  g.z_min_editor = "0";
  g.z_max_editor = "400";
  g.z_points_editor = "41";
  g.recalc();
  for (int j = 0; j < 41; ++j)
    EXPECT_NEAR(g.y_data[static_cast<std::size_t>(j)], growing_film_R(2.0, 1.5, std::min(10.0 * j, 300.0) / 1000, 0.6), 2e-5);
  Ttirk t;
  single_position(t, 600.0f);
  t.z_min_editor = "0";
  t.z_max_editor = "400";
  t.z_points_editor = "41";
  t.recalc();
  for (int j = 0; j < 41; ++j)
    EXPECT_NEAR(t.y_data[static_cast<std::size_t>(j)], growing_film_R(2.0, 1.5, std::max(300.0 - 10.0 * j, 0.0) / 1000, 0.6), 2e-5);
}

// Normal incidence on films (index, thickness cm; light side first) between
// n0 and ns by the characteristic matrices M_j = [[cos b, -i sin b / N],
// [-i N sin b, cos b]], b = 2 pi nu N d: (B, C) = prod M_j (1, ns),
// r = (n0 B - C) / (n0 B + C), t = 2 n0 / (n0 B + C), T = ns |t|^2 / n0.
void abeles(double n0, const std::vector<std::pair<cplx, double>>& films, double ns, double nu, double& R, double& T) {
  cplx m11 = 1, m12 = 0, m21 = 0, m22 = 1;
  for (const auto& [N, d] : films) {
    const cplx b = 2.0 * pi * nu * N * d, c = std::cos(b), s = std::sin(b);
    const cplx a11 = c, a12 = cplx(0, -1) * s / N, a21 = cplx(0, -1) * N * s, a22 = c;
    const cplx n11 = m11 * a11 + m12 * a21, n12 = m11 * a12 + m12 * a22;
    const cplx n21 = m21 * a11 + m22 * a21, n22 = m21 * a12 + m22 * a22;
    m11 = n11; m12 = n12; m21 = n21; m22 = n22;
  }
  const cplx B = m11 + m12 * ns, C = m21 + m22 * ns;
  R = std::norm((n0 * B - C) / (n0 * B + C));
  T = ns * std::norm(2.0 * n0 / (n0 * B + C)) / n0;
}

struct LayerAbsorption : fixture {
  // The layer absorption spectrum's values at lambda_nm for stack positions 1 .. layers.
  std::vector<double> layer_absorptances(float lambda_nm, float angle, int pol, int layers) {
    Tlayer_absorption a;
    a.layer_stack = &stack;
    a.set_range(lambda_nm, lambda_nm + 1.0f, 2, spec_unit_type::nanometer);
    a.sources = 2000;
    a.incidence_angle = angle;
    a.polarization_type = static_cast<std::uint8_t>(pol);
    std::vector<double> A;
    for (int layer = 1; layer <= layers; ++layer) {
      a.active_layer = layer;
      a.recalc();
      A.push_back(a.y_data[0]);
    }
    return A;
  }
};

TEST_F(LayerAbsorption, LayerAbsorptancesAddUpToOneMinusRMinusT) {
  constant_material second{"Second", std::pow(cplx(1.8, 0.12), 2)};
  add<halfspace>(air, 0.0f);
  add<thin_film>(absorber, 60e-7f);  // stack position 1
  add<thin_film>(film, 90e-7f);      // 2, lossless
  add<thin_film>(second, 120e-7f);   // 3
  add<halfspace>(glass, 0.0f);
  Tlayer_absorption a;
  a.layer_stack = &stack;
  a.set_range(400.0f, 900.0f, 6, spec_unit_type::nanometer);
  a.sources = 1500;
  a.incidence_angle = 0.0f;  // these spectra start at 20 degrees
  std::vector<std::vector<float>> by_layer;
  for (int layer : {1, 2, 3}) {
    a.active_layer = layer;
    a.recalc();
    by_layer.push_back(a.y_data);
  }
  for (int i = 0; i < 6; ++i) {
    const double nu = a.wavenumber_from_point(i);
    double R = 0, T = 0;
    abeles(1.0, {{cplx(2.0, 0.3), 60e-7}, {cplx(2.0, 0.0), 90e-7}, {cplx(1.8, 0.12), 120e-7}}, 1.5, nu, R, T);
    const double sum = by_layer[0][static_cast<std::size_t>(i)] + by_layer[1][static_cast<std::size_t>(i)] +
                       by_layer[2][static_cast<std::size_t>(i)];
    EXPECT_NEAR(sum, 1.0 - R - T, 1e-6) << i;
    EXPECT_NEAR(by_layer[1][static_cast<std::size_t>(i)], 0.0, 1e-9);
    EXPECT_GT(by_layer[0][static_cast<std::size_t>(i)], 0.01f);
  }
  // mixed polarisation at normal incidence equals either one
  a.active_layer = 1;
  a.polarization_type = 2;
  a.recalc();
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(a.y_data[static_cast<std::size_t>(i)], by_layer[0][static_cast<std::size_t>(i)], 1e-6);
}

// Oblique incidence by characteristic matrices (tangential E and H): films
// (eps, thickness cm; light side first) between a lossless medium of index n0
// and a lossless exit medium eps_s. xi = n0 sin theta, q_j = sqrt(eps_j - xi^2),
// eta_j = q_j (s) or eps_j / q_j (p); M_j(u) = [[cos b, -i sin b / eta], [-i eta sin b, cos b]],
// b = 2 pi nu q_j u, carries (E, H) over a distance u towards the light.
// With (B, C) = prod M_j (1, eta_s): incident amplitude a = (eta0 B + C) / (2 eta0),
// R = |(eta0 B - C) / (eta0 B + C)|^2, T = Re eta_s / (eta0 |a|^2), and the
// absorbed power per depth k Im eps |E|^2 / (eta0 |a|^2) with
// |E|^2 = |E_x|^2 (s: |E_y|^2) plus, for p, |E_z|^2 = |xi H / eps|^2.
struct oblique_stack {
  double n0;
  std::vector<std::pair<cplx, double>> films;
  cplx eps_s;
  double nu, xi;
  int pol;
  cplx eta0, eta_s, a;
  double R = 0, T = 0;
  oblique_stack(double n0_, std::vector<std::pair<cplx, double>> f, cplx es, double nu_, double angle_deg, int p)
      : n0(n0_), films(std::move(f)), eps_s(es), nu(nu_), xi(n0_ * std::sin(angle_deg * pi / 180)), pol(p) {
    eta0 = eta(cplx(n0 * n0, 0));
    eta_s = eta(eps_s);
    cplx E = 1, H = eta_s;
    for (auto it = films.rbegin(); it != films.rend(); ++it) carry(it->first, it->second, E, H);
    a = (eta0 * E + H) / (2.0 * eta0);
    R = std::norm((eta0 * E - H) / (eta0 * E + H));
    T = eta_s.real() / (eta0.real() * std::norm(a));
  }
  cplx q(cplx eps) const { return std::sqrt(eps - xi * xi); }
  cplx eta(cplx eps) const { return pol == 0 ? q(eps) : eps / q(eps); }
  void carry(cplx eps, double u, cplx& E, cplx& H) const {
    const cplx b = 2.0 * pi * nu * q(eps) * u, c = std::cos(b), s = std::sin(b), y = eta(eps);
    const cplx E2 = c * E - cplx(0, 1) * s / y * H, H2 = -cplx(0, 1) * y * s * E + c * H;
    E = E2;
    H = H2;
  }
  // dA/dz per micrometre at a depth (cm) from the face the light enters.
  double density(double depth) const {
    double front = 0;
    std::size_t j = 0;
    while (j < films.size() && depth > front + films[j].second) front += films[j++].second;
    if (j == films.size()) return 0;
    cplx E = 1, H = eta_s;
    for (std::size_t k = films.size() - 1; k > j; --k) carry(films[k].first, films[k].second, E, H);
    const cplx eps = films[j].first;
    carry(eps, front + films[j].second - depth, E, H);
    double field = std::norm(E);
    if (pol == 1) field += xi * xi * std::norm(H) / std::norm(eps);
    return 2 * pi * nu * eps.imag() * field / (eta0.real() * std::norm(a)) / 1e4;
  }
};

// Absorbing multilayers at oblique incidence, s and p, from either side:
// the layer absorptances add up to 1 - R - T of the characteristic matrices
// and the depth profile is theirs.
TEST_F(LayerAbsorption, ObliqueLayerAbsorptancesAndProfilesMatchTheCharacteristicMatrices) {
  constant_material second{"Second", std::pow(cplx(1.8, 0.12), 2)};
  constant_material metal{"Metal", {-15.0, 2.0}};
  add<halfspace>(air, 0.0f);
  add<thin_film>(absorber, 60e-7f);  // stack position 1
  add<thin_film>(metal, 12e-7f);     // 2
  add<thin_film>(film, 90e-7f);      // 3, lossless
  add<thin_film>(second, 120e-7f);   // 4
  add<halfspace>(glass, 0.0f);
  const std::vector<std::pair<cplx, double>> from_air = {
      {std::pow(cplx(2.0, 0.3), 2), 60e-7}, {cplx(-15.0, 2.0), 12e-7}, {4.0, 90e-7}, {std::pow(cplx(1.8, 0.12), 2), 120e-7}};
  const std::vector<std::pair<cplx, double>> from_glass(from_air.rbegin(), from_air.rend());
  const double total = 282e-7;
  const float lambda = 633.0f;
  const double nu = 1e7 / lambda;
  for (float angle : {0.0f, 30.0f, 50.0f, 70.0f, 130.0f})
    for (int pol : {0, 1}) {
      const bool air_side = angle < 90.0f;
      const oblique_stack reference = air_side ? oblique_stack(1.0, from_air, 2.25, nu, angle, pol)
                                               : oblique_stack(1.5, from_glass, 1.0, nu, 180.0 - angle, pol);
      const std::string where = "angle " + std::to_string(angle) + " pol " + std::to_string(pol);
      // the stack's own R and T are the reference's
      float R = 0, T = 0;
      stack.prepare_layer_list_new();
      stack.prepare_wavenumber_new(static_cast<float>(nu), angle);
      stack.compute_r_t(static_cast<float>(nu), angle, static_cast<std::uint8_t>(pol), R, T);
      EXPECT_NEAR(R, reference.R, 2e-6) << where;
      EXPECT_NEAR(T, reference.T, 2e-6) << where;
      // layer absorptances
      double sum = 0;
      for (double v : layer_absorptances(lambda, angle, pol, 4)) sum += v;
      EXPECT_NEAR(sum, 1.0 - reference.R - reference.T, 1e-6) << where;
      // the profile, depth measured from the glass side: the local absorption,
      // and the absorption distribution (which takes light from air only)
      auto expect_profile = [&](TElectric_field_distribution& d) {
        single_position(d, lambda, pol, angle);
        midpoint_grid(d, 0.0, total * 1e4, 600);
        d.recalc();
        for (std::size_t j = 0; j < d.y_data.size(); ++j) {
          const double z = (d.min + (d.max - d.min) * static_cast<double>(j) / (d.no_points - 1)) / 1e4;
          const double expected = reference.density(air_side ? total - z : z);
          EXPECT_NEAR(d.y_data[j], expected, 2e-5 * std::fabs(expected) + 1e-7) << where << " " << d.type_spec << " z " << z;
        }
      };
      TLocal_absorption l;
      expect_profile(l);
      TAbsorption_distribution ad;
      if (air_side) expect_profile(ad);
    }
}

// A 2 micrometre absorbing plate coated on both sides, in air.
struct CoatedAbsorbingPlate : LayerAbsorption {
  constant_material second{"Second", std::pow(cplx(1.8, 0.12), 2)};
  constant_material metal{"Metal", {-15.0, 2.0}};
  constant_material plate{"Plate", std::pow(cplx(1.5, 1e-2), 2)};
  void SetUp() override {
    LayerAbsorption::SetUp();
    add<halfspace>(air, 0.0f);
    add<thin_film>(absorber, 60e-7f);
    add<thin_film>(metal, 12e-7f);
    add<thick_layer>(plate, 0.0002f);
    add<thin_film>(second, 120e-7f);
    add<thin_film>(film, 90e-7f);
    add<halfspace>(air, 0.0f);
  }
  // R and T of the stack and the intensities in its plate, at one point.
  bool r_t_and_flow(float nu, float angle, int pol, float& R, float& T) {
    if (!stack.prepare_layer_list_new()) return false;
    stack.prepare_wavenumber_new(nu, angle);
    stack.compute_r_t(nu, angle, static_cast<std::uint8_t>(pol), R, T);
    layers::compute_intensity_flow(stack.comp, angle, static_cast<std::uint8_t>(pol));
    return stack.comp.space_list.size() == 1;
  }
};

// Energy balance around an absorbing incoherent plate coated on both sides:
// what the films absorb (their depth profiles integrated), what the plate
// absorbs (its travelling waves and the standing waves at its faces, here
// about 1e-3), R and T add up to 1, for s and p at oblique incidence. The
// depths are Singles, which limits the integrals to about 1e-5.
TEST_F(CoatedAbsorbingPlate, ConservesEnergy) {
  const float lambda = 633.0f;
  const float nu = static_cast<float>(1e7 / lambda);
  for (float angle : {0.0f, 50.0f, 70.0f})
    for (int pol : {0, 1}) {
      const std::string where = "angle " + std::to_string(angle) + " pol " + std::to_string(pol);
      float R = 0, T = 0;
      ASSERT_TRUE(r_t_and_flow(nu, angle, pol, R, T));
      const double in_plate = layers::absorption(stack.comp.space_list[0]);
      double in_films = 0;
      for (auto [from, to] : {std::pair{0.0, 0.21}, std::pair{2.21, 2.282}}) {
        TLocal_absorption l;
        single_position(l, lambda, pol, angle);
        midpoint_grid(l, from, to, 3000);
        l.recalc();
        in_films += midpoint_integral(l);
      }
      EXPECT_NEAR(R + T + in_plate + in_films, 1.0, 2e-5) << where << " R " << R << " T " << T << " plate "
                                                           << in_plate << " films " << in_films << " faces " << stack.comp.space_list[0].face_absorption_top << " "
                                                           << stack.comp.space_list[0].face_absorption_bottom;
    }
}

// The layer absorptances of a coated absorbing plate, each the integral of
// its depth profile: the plate's is its absorptance in the intensity model
// (its two travelling waves and the standing waves at its faces, here 1e-4
// to 1e-3 of the incident power), and all of them with R and T add up to 1,
// for s and p at several angles and from both sides (the plate is thin
// enough for Single depths to resolve the films beyond it).
TEST_F(CoatedAbsorbingPlate, LayerAbsorptancesAddUpToOne) {
  const float lambda = 633.0f;
  for (float angle : {0.0f, 40.0f, 70.0f, 130.0f})
    for (int pol : {0, 1}) {
      const std::string where = "angle " + std::to_string(angle) + " pol " + std::to_string(pol);
      const std::vector<double> A = layer_absorptances(lambda, angle, pol, 5);
      const float nu = static_cast<float>(convert_to_wn(lambda, spec_unit_type::nanometer));
      float R = 0, T = 0;
      ASSERT_TRUE(r_t_and_flow(nu, angle, pol, R, T));
      const layers::a_space& space = stack.comp.space_list[0];
      EXPECT_GT(std::fabs(space.face_absorption_top + space.face_absorption_bottom), 5e-5) << where;
      EXPECT_NEAR(A[2], layers::absorption(space), 1e-6) << where;
      EXPECT_NEAR(A[0] + A[1] + A[2] + A[3] + A[4] + R + T, 1.0, 1e-6) << where;
    }
}

// The local field is the whole field relative to the incident wave's, so
// that the power density k Im(eps) |E|^2 / (n0 cos theta0) integrated over
// each layer of the coated absorbing plate is that layer's absorptance: the
// films lit from both sides, the plate with its travelling waves and the
// standing waves at its faces; s and p at 60 degrees.
TEST_F(CoatedAbsorbingPlate, LocalFieldGivesEachLayersAbsorptance) {
  const float lambda = 633.0f, angle = 60.0f;
  const double k = 2 * pi * 1e7 / lambda, p0 = std::cos(angle * pi / 180);
  struct layer_range {
    double from, to, im_eps;  // depth from the exit side, micrometres
  };
  // stack positions 1 .. 4 from the light side: absorber, metal, plate, second
  const layer_range layers_from_top[] = {
      {2.222, 2.282, 1.2}, {2.21, 2.222, 2.0}, {0.21, 2.21, 2 * 1.5 * 1e-2}, {0.09, 0.21, 2 * 1.8 * 0.12}};
  for (int pol : {0, 1}) {
    const std::vector<double> A = layer_absorptances(lambda, angle, pol, 4);
    for (std::size_t i = 0; i < 4; ++i) {
      const layer_range& r = layers_from_top[i];
      TLocal_field f;
      single_position(f, lambda, pol, angle);
      midpoint_grid(f, r.from, r.to, 4000);
      f.recalc();
      double sum = 0;
      for (float v : f.y_data) sum += static_cast<double>(v) * v;
      const double integral = k * r.im_eps * sum * (r.to - r.from) / 4000 * 1e-4 / p0;
      EXPECT_NEAR(integral, A[i], 1e-6) << "pol " << pol << " layer " << i + 1;
    }
  }
}

TEST_F(LayerAbsorption, CarrierGenerationIsTheAbsorbedFractionTimesTheEfficiency) {
  add<halfspace>(air, 0.0f);
  add<thin_film>(absorber, 60e-7f);
  add<halfspace>(glass, 0.0f);
  Tcharge_carrier_generation g;
  g.layer_stack = &stack;
  g.set_range(500.0f, 700.0f, 3, spec_unit_type::nanometer);
  g.sources = 400;
  g.incidence_angle = 0.0f;
  g.active_layer = 1;
  g.ie->field->set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  for (float& v : g.ie->field->y_data) v = 0.75f;  // no transitions: the values stay
  g.recalc();
  for (int i = 0; i < 3; ++i) {
    double R = 0, T = 0;
    film_rt(1.0, cplx(2.0, 0.3), 1.5, 60e-7, g.wavenumber_from_point(i), R, T);
    EXPECT_NEAR(g.y_data[static_cast<std::size_t>(i)], 0.75 * (1.0 - R - T), 2e-6) << i;
  }
  // a bad active layer is refused and leaves the values
  const std::vector<float> before = g.y_data;
  g.active_layer = 2;
  g.recalc();
  EXPECT_EQ(g.y_data, before);
}

// ---- persistence and registration ----

TEST(DistributionTypes, EveryTypeIsRegisteredAndRoundTripsItsRecord) {
  type_registry registry;
  register_distribution_types(registry);
  const char* names[] = {"Electric field distribution", "Absorption distribution", "Local absorption", "Local field",
                         "Optical growth monitor", "Opt. growth mon. (time)", "TIRK etching monitor"};
  Tlayer_stack_list stacks;
  stacks.new_layer_stack();
  stacks.new_layer_stack();
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto object = registry.create(distribution_list_family, name, "Dummy name");
    ASSERT_TRUE(object);
    auto* d = dynamic_cast<TElectric_field_distribution*>(object.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->type_spec, name);
    d->set_layer_stacks(&stacks);
    d->set_layer_stack(stacks.stack(1));
    d->angle = 33.0f;
    d->polarization = 1;
    d->spec_points = 3;
    d->automatic_update = true;
    if (auto* f = dynamic_cast<TLocal_field*>(d)) f->set_computed_quantity(2);
    if (auto* m = dynamic_cast<TOpgromon*>(d)) {
      m->dark_signal_noise = 12.5f;
      m->computed_quantity = 5;
    }
    object_stream s;
    d->store_config(s);
    s.seek(0);
    auto back = registry.create(distribution_list_family, name, "Other");
    auto* e = dynamic_cast<TElectric_field_distribution*>(back.get());
    e->set_layer_stacks(&stacks);
    file_object_version = current_object_generation;
    e->load_config(s);
    EXPECT_EQ(s.position(), s.bytes().size());
    EXPECT_EQ(e->layer_stack, stacks.stack(1));
    EXPECT_EQ(e->angle, 33.0f);
    EXPECT_EQ(e->polarization, 1);
    EXPECT_EQ(e->spec_points, 3);
    EXPECT_TRUE(e->automatic_update);
    if (auto* f = dynamic_cast<TLocal_field*>(e)) {
      EXPECT_EQ(f->computed_quantity, 2);
    }
    if (auto* m = dynamic_cast<TOpgromon*>(e)) {
      EXPECT_EQ(m->dark_signal_noise, 12.5f);
      EXPECT_EQ(m->computed_quantity, 5);
    }
  }
}

TEST(DistributionTypes, OlderGenerationsLeaveOutTheirGatedBlocks) {
  // 1.9 carries no automatic-update flag, 3.69 no local-field quantity,
  // 3.59 no monitor signals; a stack index beyond the list leaves no stack.
  Tlayer_stack_list stacks;
  stacks.new_layer_stack();
  struct row {
    float generation;
    const char* type;
  };
  type_registry registry;
  register_distribution_types(registry);
  for (row r : {row{1.9f, "Electric field distribution"}, row{3.69f, "Local field"}, row{3.59f, "Optical growth monitor"},
                row{3.7f, "Local field"}, row{2.0f, "Electric field distribution"}}) {
    SCOPED_TRACE(std::string(r.type) + " " + std::to_string(r.generation));
    auto a = registry.create(distribution_list_family, r.type, "A");
    auto* d = dynamic_cast<TElectric_field_distribution*>(a.get());
    d->set_layer_stacks(&stacks);
    d->automatic_update = true;
    if (auto* f = dynamic_cast<TLocal_field*>(d)) f->set_computed_quantity(3);
    object_stream s;
    {
      generation_override older(r.generation);
      d->store_config(s);
    }
    s.seek(0);
    auto b = registry.create(distribution_list_family, r.type, "B");
    auto* e = dynamic_cast<TElectric_field_distribution*>(b.get());
    e->set_layer_stacks(&stacks);
    file_object_version = r.generation;
    e->load_config(s);
    EXPECT_EQ(s.position(), s.bytes().size());
    EXPECT_EQ(e->automatic_update, r.generation > 1.95f);
    if (auto* f = dynamic_cast<TLocal_field*>(e)) {
      EXPECT_EQ(f->computed_quantity, r.generation >= 3.7f ? 3 : 0);
    }
  }
  file_object_version = current_object_generation;
}

}  // namespace
