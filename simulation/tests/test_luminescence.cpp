// Emission out of a layer stack: the transfer of an internal point source
// against the Airy sums written here and against reciprocity with the field
// of a wave arriving from outside, and the photoluminescence spectrum of a
// single emitting film against its slice sum computed here from the
// excitation field and the transfer formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "layers/gradient_definition.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "optical_constants/susceptibility_list.h"
#include "simulation/pl_absorption_distribution.h"
#include "simulation/electric_field.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/tests/constant_material_stack.h"
#include "spectra/spectrum.h"

namespace {

using cplx = std::complex<double>;
constexpr double pi = std::numbers::pi;

struct film_fixture : ::testing::Test {
  void SetUp() override { configuration_still_ok = true; }
  constant_material air{"Air", {1.0, 0.0}};
  constant_material glass{"Glass", {2.25, 0.0}};
  Tlayer_controller stack;
  // air (light side) / film of index N, d cm / glass
  void build(constant_material& film, float d) {
    add_layer<halfspace>(stack, air, 0.0f);
    add_layer<thin_film>(stack, film, d);
    add_layer<halfspace>(stack, glass, 0.0f);
    ASSERT_TRUE(stack.prepare_layer_list_new());
  }
  // air (light side) / film of d cm / 1 mm thick substrate (glass) / air
  void build_on_substrate(constant_material& film, float d) { build_on_substrate(film, d, glass); }
  void build_on_substrate(constant_material& film, float d, constant_material& substrate) {
    stack.clear();
    add_layer<halfspace>(stack, air, 0.0f);
    add_layer<thin_film>(stack, film, d);
    add_layer<thick_layer>(stack, substrate, 0.1f);
    add_layer<halfspace>(stack, air, 0.0f);
    ASSERT_TRUE(stack.prepare_layer_list_new());
  }
  // air (light side) / 1 mm thick layer / exit medium
  void build_thick(constant_material& layer, constant_material& exit) {
    add_layer<halfspace>(stack, air, 0.0f);
    add_layer<thick_layer>(stack, layer, 0.1f);
    add_layer<halfspace>(stack, exit, 0.0f);
    ASSERT_TRUE(stack.prepare_layer_list_new());
  }
};

// Power a source of unit amplitude (both directions) at distance t cm from
// the film's boundary with the observation medium n_o (other side n_b) sends
// out at normal incidence: A = t_ao (e^{ikNt} + r_ab e^{ikN(2d - t)}) /
// (1 - r_ao r_ab e^{2ikNd}), P = |A|^2 n_o / Re N.
double source_power(cplx N, double n_o, double n_b, double d, double t, double nu) {
  const cplx r_ao = (N - n_o) / (N + n_o), r_ab = (N - n_b) / (N + n_b), t_ao = 2.0 * N / (N + n_o);
  const cplx k = 2.0 * pi * nu * N, i(0, 1);
  const cplx A = t_ao * (std::exp(i * k * t) + r_ab * std::exp(i * k * (2 * d - t))) / (1.0 - r_ao * r_ab * std::exp(2.0 * i * k * d));
  return std::norm(A) * n_o / N.real();
}

using EmissionTransfer = film_fixture;

TEST_F(EmissionTransfer, SourcesInAFilmFollowTheAirySumsOnBothSides) {
  constant_material film{"Film", std::pow(cplx(2.0, 0.05), 2)};
  build(film, 150e-7f);
  TPL_Absorption_distribution a;
  a.set_layer_stack(&stack);
  a.PL_active_layer = 1;
  for (double nu : {12000.0, 17000.0, 23000.0})
    for (int pol : {0, 1}) {
      a.calc_lists(pol, 0.0f, static_cast<float>(nu));
      for (double t : {0.0, 20e-7, 75e-7, 149e-7}) {
        SCOPED_TRACE(std::to_string(nu) + " " + std::to_string(pol) + " " + std::to_string(t));
        EXPECT_NEAR(a.calc_T(pol, true, t, static_cast<float>(nu)), source_power({2.0, 0.05}, 1.0, 1.5, 150e-7, t, nu), 1e-6);
        EXPECT_NEAR(a.calc_T(pol, false, t, static_cast<float>(nu)), source_power({2.0, 0.05}, 1.5, 1.0, 150e-7, t, nu), 1e-6);
      }
      a.cleanup();
    }
}

TEST_F(EmissionTransfer, ReciprocityWithTheFieldOfAnIncomingWave) {
  // A lossless film: the power a source at distance t from the front face
  // sends into the front medium equals (n_a / n_0) |E(t)|^2, E the field at
  // that point of a unit wave arriving from the front medium.
  constant_material film{"Film", {4.0, 0.0}};
  build(film, 200e-7f);
  TPL_Absorption_distribution a;
  a.set_layer_stack(&stack);
  a.PL_active_layer = 1;
  TElectric_field_distribution e;
  e.set_layer_stack(&stack);
  e.spec_min = e.spec_max = 500.0f;
  e.spec_points = 1;
  e.z_min_editor = "0.0";
  e.z_max_editor = "0.2";
  e.z_points_editor = "21";
  e.recalc();
  ASSERT_TRUE(stack.prepare_layer_list_new());
  const float nu = 1e7f / 500.0f;
  a.calc_lists(0, 0.0f, nu);
  for (int j = 0; j < 21; ++j) {
    const double z_um = 0.01 * j, t = (0.2 - z_um) * 1e-4;
    const double E = e.y_data[static_cast<std::size_t>(j)];
    EXPECT_NEAR(a.calc_T(0, true, t, nu), 2.0 * E * E, 2e-5) << j;
  }
  // grazing observation from the high-index film still leaves light in air
  a.cleanup();
  a.calc_lists(0, 89.9f, nu);
  stack.prepare_layer_list_new();
  EXPECT_GT(a.calc_T(0, true, 50e-7, nu), 0.0f);
}

using Photoluminescence = film_fixture;

TEST_F(Photoluminescence, SingleEmittingFilmIsTheSliceSumOfExcitationTimesTransfer) {
  const cplx N(2.0, 0.1);
  constant_material film{"Emitter", N * N};
  build(film, 120e-7f);
  TPL_Spectrum_Simulation pl;
  pl.layer_stack = &stack;
  pl.active_layer = 1;
  pl.sources = 40;
  pl.incidence_angle = 0.0f;
  pl.out_angle = 0.0f;
  pl.excite = 400.0f;
  pl.spectrum_type = 0;  // observed in the incidence medium
  pl.set_range(500.0f, 800.0f, 4, spec_unit_type::nanometer);
  pl.ie->field->set_range(400.0f, 900.0f, 6, spec_unit_type::nanometer);
  for (float& v : pl.ie->field->y_data) v = 2.0f;
  pl.recalc();
  // the same here: excitation |E|^2 in the film for a unit wave from air at
  // 400 nm, dA/dz = 4 pi nu n kappa |E|^2 (n_0 = 1), slice k at depth
  // z_k = (k + 1/2) d / N below the front face, weight dA/dz d / N, times
  // the transfer to the front, times the internal spectrum 2.
  const double d = 120e-7, nu_x = 1e7 / 400.0;
  const cplx r01 = (1.0 - N) / (1.0 + N), r12 = (N - 1.5) / (N + 1.5), t01 = 2.0 / (1.0 + N);
  const cplx i(0, 1), kx = 2.0 * pi * nu_x * N;
  auto E = [&](double depth) {
    return t01 * (std::exp(i * kx * depth) + r12 * std::exp(i * kx * (2 * d - depth))) / (1.0 + r01 * r12 * std::exp(2.0 * i * kx * d));
  };
  for (int p = 0; p < 4; ++p) {
    const double nu = pl.wavenumber_from_point(p);
    double sum = 0;
    for (int k = 0; k < 40; ++k) {
      const double depth = (k + 0.5) * d / 40;
      const double dAdz = 4 * pi * nu_x * N.real() * N.imag() * std::norm(E(depth));
      sum += dAdz * d / 40 * source_power(N, 1.0, 1.5, d, depth, nu);
    }
    EXPECT_NEAR(pl.y_data[static_cast<std::size_t>(p)], 2.0 * sum, 2e-5 * 2.0 * sum) << p;
  }
  // an internal spectrum of zeros gives zeros
  for (float& v : pl.ie->field->y_data) v = 0.0f;
  pl.recalc();
  for (float v : pl.y_data) EXPECT_EQ(v, 0.0f);
}


// Electroluminescence: emitters spread evenly over the emitting layer, an
// internal spectrum of 1.
struct el_fixture : film_fixture {
  void setup(TEL_Spectrum_Simulation& el, int type) {
    el.layer_stack = &stack;
    el.active_layer = 1;
    el.sources = 40;
    el.incidence_angle = 0.0f;
    el.out_angle = 0.0f;
    el.spectrum_type = static_cast<std::uint8_t>(type);
    el.polarization_out_type = 0;
    el.set_range(500.0f, 800.0f, 4, spec_unit_type::nanometer);
    el.ie->field->set_range(400.0f, 900.0f, 6, spec_unit_type::nanometer);
    for (float& v : el.ie->field->y_data) v = 1.0f;
    el.spatial_distribution->formula_editor = "1";
  }
  // The spectrum of the given type seen at `degrees` in one polarisation.
  std::vector<float> observed(int type, int pol, double degrees) {
    TEL_Spectrum_Simulation el;
    setup(el, type);
    el.out_angle = static_cast<float>(degrees);
    el.polarization_out_type = static_cast<std::uint8_t>(pol);
    el.recalc();
    return el.y_data;
  }
};

using Electroluminescence = el_fixture;

TEST_F(Photoluminescence, CommandsAndFitParametersReachTheSpectrumAndItsInternalSpectrum) {
  TPL_Spectrum_Simulation pl;
  pl.change_name("PL");
  EXPECT_EQ(pl.no_of_fit_parameters(), 8);
  EXPECT_EQ(pl.name_of_fit_parameter(1), "Angle of incidence");
  EXPECT_EQ(pl.name_of_fit_parameter(2), "Observation angle");
  EXPECT_EQ(pl.name_of_fit_parameter(9), "Noname");
  pl.set_fit_parameter(2, 33.5f);
  float v = 0;
  EXPECT_TRUE(pl.evaluate_request("Observation angle", v));
  EXPECT_FLOAT_EQ(v, 33.5f);
  int decimals = 0;
  pl.get_fit_parameter(4, decimals, v);
  EXPECT_EQ(decimals, 6);
  // The internal emission spectrum travels through the clipboard.
  pl.ie->field->set_range(400.0f, 900.0f, 6, spec_unit_type::nanometer);
  for (std::size_t i = 0; i < pl.ie->field->y_data.size(); ++i) pl.ie->field->y_data[i] = 0.5f * static_cast<float>(i);
  EXPECT_FALSE(pl.object_command("Other spectrum", "copy internal emission spectrum to clipboard"));
  EXPECT_TRUE(pl.object_command("pl", "Copy internal emission spectrum to clipboard"));
  for (float& y : pl.ie->field->y_data) y = 0.0f;
  // Pasting needs one imported-data term of the transition list to hold it.
  EXPECT_TRUE(pl.object_command("PL", "paste internal emission spectrum from clipboard"));
  EXPECT_FLOAT_EQ(pl.ie->field->y_data[4], 0.0f);
  ASSERT_NE(pl.ie->my_PL_transitions->new_term("Imported data"), nullptr);
  EXPECT_TRUE(pl.object_command("PL", "paste internal emission spectrum from clipboard"));
  ASSERT_EQ(pl.ie->field->y_data.size(), 6u);
  EXPECT_NEAR(pl.ie->field->y_data[4], 2.0f, 1e-4f);
  // The list now reproduces the pasted curve at its grid points.
  for (float& y : pl.ie->field->y_data) y = -1.0f;
  pl.ie->recalc();
  EXPECT_NEAR(pl.ie->field->y_data[4], 2.0f, 1e-4f);
  EXPECT_NEAR(pl.ie->field->y_data[1], 0.5f, 1e-4f);
  // A second imported-data term makes the target ambiguous: refused.
  ASSERT_NE(pl.ie->my_PL_transitions->new_term("Imported data"), nullptr);
  EXPECT_FALSE(pl.ie->import_data_from_clipboard());
  // Electroluminescence adds the emitter distribution's six parameters.
  TEL_Spectrum_Simulation el;
  EXPECT_EQ(el.no_of_fit_parameters(), 14);
  el.spatial_distribution->set_name(1, "Peak depth");
  EXPECT_EQ(el.name_of_fit_parameter(9), "Peak depth");
  el.set_fit_parameter(9, 0.25f);
  EXPECT_FLOAT_EQ(el.spatial_distribution->d[0], 0.25f);
  el.get_fit_parameter(14, decimals, v);
  EXPECT_EQ(decimals, 6);
}


TEST_F(Electroluminescence, CoherentEmitterFollowsTheAirySumsOfItsSources) {
  // A single coherent part: what leaves on each side is the mean over the
  // emitters of the source power written above (distance to that side's face).
  const cplx N(2.0, 0.05);
  constant_material film{"Emitter", N * N};
  build(film, 150e-7f);
  const double d = 150e-7;
  for (int type : {0, 1}) {
    TEL_Spectrum_Simulation el;
    setup(el, type);
    el.recalc();
    for (int p = 0; p < 4; ++p) {
      const double nu = el.wavenumber_from_point(p);
      double sum = 0;
      for (int i = 0; i < 40; ++i) {
        const double from_front = (i + 0.5) * d / 40;
        sum += type == 0 ? source_power(N, 1.0, 1.5, d, from_front, nu) : source_power(N, 1.5, 1.0, d, d - from_front, nu);
      }
      EXPECT_NEAR(el.y_data[static_cast<std::size_t>(p)], sum / 40, 1e-5 * sum / 40) << type << " " << p;
    }
  }
  // Mixed output polarisation at normal observation equals either one.
  TEL_Spectrum_Simulation s, mixed;
  setup(s, 0);
  setup(mixed, 0);
  mixed.polarization_out_type = 2;
  s.recalc();
  mixed.recalc();
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(mixed.y_data[static_cast<std::size_t>(p)], s.y_data[static_cast<std::size_t>(p)], 1e-6);
}

TEST_F(Electroluminescence, ThickLosslessEmitterSendsEverythingOutOnOneSideOrTheOther) {
  // air / thick layer n = 1.5 / glass n = 1.5: upwards 1 - R leaves into
  // air (R = 0.04 at the air face), R comes back down; downwards all of it
  // enters the index-matched glass: front 0.96, back 1.04, together the 2
  // units the emitters send.
  constant_material layer{"Emitter", {2.25, 0.0}};
  build_thick(layer, glass);
  const double R = std::pow((1.5 - 1.0) / (1.5 + 1.0), 2);
  for (int type : {0, 1}) {
    TEL_Spectrum_Simulation el;
    setup(el, type);
    el.recalc();
    for (float y : el.y_data) EXPECT_NEAR(y, type == 0 ? 1.0 - R : 1.0 + R, 1e-5) << type;
  }
}

TEST_F(Electroluminescence, CoherentFilmOnAThickSubstrateKeepsTheEmittedPower) {
  // Lossless film on a lossless thick substrate: what the film part sends
  // up and down (the same as for a film on a glass halfspace) leaves the
  // stack on one side or the other; the substrate's back face sends part of
  // the downward light back out of the front.
  constant_material film{"Emitter", {4.0, 0.0}};
  auto spectrum_of = [&](int type) {
    TEL_Spectrum_Simulation el;
    setup(el, type);
    el.recalc();
    return el.y_data;
  };
  build(film, 150e-7f);  // air / film / glass halfspace
  const std::vector<float> up = spectrum_of(0), down = spectrum_of(1);
  build_on_substrate(film, 150e-7f);  // air / film / thick glass / air
  const std::vector<float> front = spectrum_of(0), back = spectrum_of(1);
  for (int p = 0; p < 4; ++p) {
    const auto k = static_cast<std::size_t>(p);
    EXPECT_NEAR(front[k] + back[k], up[k] + down[k], 1e-4 * (up[k] + down[k])) << p;
    EXPECT_GT(front[k], up[k]) << p;
  }
}

TEST_F(Electroluminescence, SecondVariantConvertsWithTheFlowsFromTheEmitterIntoTheObservationSide) {
  // air / thick lossless layer n = 1.5 / air, observed at 30 degrees: the
  // first variant sends T_u (1 + R_d) / (1 - R_u R_d) = 1 out of either side
  // (R_u = R_d, the Fresnel reflectance at the inner angle theta). The second
  // multiplies by the flow ratio from the layer into air: s
  // cos(alpha) / (n cos(theta)), p cos(theta) / (n cos(alpha)),
  // sin(theta) = sin(alpha) / n; the same on both sides of this symmetric stack.
  constant_material layer{"Emitter", {2.25, 0.0}};
  build_thick(layer, air);
  const double n = 1.5, alpha = 30.0 * pi / 180.0, theta = std::asin(std::sin(alpha) / n);
  const double factor[2] = {std::cos(alpha) / (n * std::cos(theta)), std::cos(theta) / (n * std::cos(alpha))};
  for (int pol : {0, 1})
    for (int type : {0, 1}) {
      TEL_Spectrum_Simulation first;
      TEL_Spectrum_Simulation2 second;
      for (TEL_Spectrum_Simulation* el : {&first, static_cast<TEL_Spectrum_Simulation*>(&second)}) {
        setup(*el, type);
        el->out_angle = 30.0f;
        el->polarization_out_type = static_cast<std::uint8_t>(pol);
        el->recalc();
      }
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(first.y_data[k], 1.0, 1e-5) << pol << " " << type;
        EXPECT_NEAR(second.y_data[k], factor[pol], 1e-5) << pol << " " << type;
      }
    }
}

// Reflectance and transmittance of the boundary between lossless media n1
// (light arriving at angle t1 from the normal) and n2, from the Fresnel
// amplitudes of the electric field: s r = (n1 c1 - n2 c2) / (n1 c1 + n2 c2),
// t = 2 n1 c1 / (n1 c1 + n2 c2); p r = (n2 c1 - n1 c2) / (n2 c1 + n1 c2),
// t = 2 n1 c1 / (n2 c1 + n1 c2); R = r^2, T = t^2 n2 c2 / (n1 c1) (normal
// power flows). Total reflection beyond the critical angle.
struct boundary {
  double R, T;
};
boundary fresnel(int pol, double n1, double t1, double n2) {
  const double s2 = n1 * std::sin(t1) / n2;
  if (s2 >= 1.0) return {1.0, 0.0};
  const double c1 = std::cos(t1), c2 = std::sqrt(1.0 - s2 * s2);
  const double r = pol == 0 ? (n1 * c1 - n2 * c2) / (n1 * c1 + n2 * c2) : (n2 * c1 - n1 * c2) / (n2 * c1 + n1 * c2);
  const double t = 2.0 * n1 * c1 / (pol == 0 ? n1 * c1 + n2 * c2 : n2 * c1 + n1 * c2);
  return {r * r, t * t * n2 * c2 / (n1 * c1)};
}

TEST_F(Electroluminescence, ThickEmitterSendsItsLightOutAtTheObservedTangentialWavenumber) {
  // air / thick lossless emitter n = 2 / glass n = 1.5, observed at alpha in
  // air (front) or in glass (back). The light seen there travels inside the
  // emitter at theta, n sin(theta) = n_o sin(alpha); each face is a Fresnel
  // boundary seen from inside at theta; the intensities bounce between them
  // without loss: front T_air (1 + R_glass) / (1 - R_air R_glass), back
  // T_glass (1 + R_air) / (1 - R_air R_glass).
  constant_material layer{"Emitter", {4.0, 0.0}};
  build_thick(layer, glass);
  const double n = 2.0;
  for (double degrees : {0.0, 40.0})
    for (int type : {0, 1}) {
      const double n_o = type == 0 ? 1.0 : 1.5, alpha = degrees * pi / 180.0;
      const double theta = std::asin(n_o * std::sin(alpha) / n);
      double expected[2];
      for (int pol : {0, 1}) {
        const boundary to_air = fresnel(pol, n, theta, 1.0), to_glass = fresnel(pol, n, theta, 1.5);
        const boundary out = type == 0 ? to_air : to_glass, other = type == 0 ? to_glass : to_air;
        expected[pol] = out.T * (1.0 + other.R) / (1.0 - out.R * other.R);
      }
      for (int pol : {0, 1, 2}) {
        TEL_Spectrum_Simulation el;
        setup(el, type);
        el.out_angle = static_cast<float>(degrees);
        el.polarization_out_type = static_cast<std::uint8_t>(pol);
        el.recalc();
        const double want = pol < 2 ? expected[pol] : (expected[0] + expected[1]) / 2.0;
        for (float y : el.y_data) EXPECT_NEAR(y, want, 1e-5) << degrees << " " << type << " " << pol;
      }
    }
}

TEST_F(Electroluminescence, FilmOnAThickSubstrateBouncesItsLightInsideTheSubstrateAtTheSubstrateAngle) {
  // Film of the substrate's index on a thick lossless substrate n = 1.5 in
  // air, observed at 40 degrees: inside the substrate the light runs at phi,
  // 1.5 sin(phi) = sin(40), and meets the same glass/air boundary (R, 1 - R)
  // at both faces. What the film part emits up (E_up, seen in air) and down
  // (E_down, seen in a glass halfspace at phi) is that of air / film / glass:
  // front E_up + E_down R / (1 + R), back E_down / (1 + R).
  constant_material film{"Emitter", {2.25, 0.0}};
  const double alpha = 40.0 * pi / 180.0, phi = std::asin(std::sin(alpha) / 1.5);
  build(film, 150e-7f);  // air / film / glass halfspace
  std::vector<float> up[2], down[2];
  for (int pol : {0, 1}) {
    up[pol] = observed(0, pol, 40.0);
    down[pol] = observed(1, pol, phi * 180.0 / pi);
  }
  build_on_substrate(film, 150e-7f);  // air / film / thick glass / air
  for (int pol : {0, 1}) {
    const double R = fresnel(pol, 1.5, phi, 1.0).R;
    const std::vector<float> front = observed(0, pol, 40.0), back = observed(1, pol, 40.0);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(front[k], up[pol][k] + down[pol][k] * R / (1.0 + R), 1e-5) << pol << " " << k;
      EXPECT_NEAR(back[k], down[pol][k] / (1.0 + R), 1e-5) << pol << " " << k;
    }
  }
}

TEST_F(Electroluminescence, AbsorbingThickSubstrateWeakensTheLightOncePerSlantedPass) {
  // As above, but the substrate absorbs: eps = 2.25 + 3e-4 i (n = 1.5,
  // k = 1e-4), 1 mm. One pass through it at phi leaves
  // t = exp(-4 pi nu Im q d), q = sqrt(eps - sin^2 alpha) (nu in 1/cm, d in
  // cm; Im q ~ k / cos phi is already the slanted path). The light E_down
  // sent into it bounces between the two glass/air faces (R at phi): back
  // E_down t (1 - R) / (1 - R^2 t^2); the front gets E_up and what returns,
  // E_down t^2 R (1 - R) / (1 - R^2 t^2).
  constant_material film{"Emitter", {2.25, 0.0}};
  constant_material absorbing{"Absorbing glass", {2.25, 3e-4}};
  const cplx eps_s(2.25, 3e-4);
  const double d = 0.1;
  for (double degrees : {0.0, 40.0}) {
    const double alpha = degrees * pi / 180.0, phi = std::asin(std::sin(alpha) / 1.5);
    // E_up from air / film / absorbing halfspace (the film's faint
    // reflection at the absorbing glass shapes it), E_down from air / film /
    // lossless glass halfspace, seen at phi.
    std::vector<float> up[2], down[2];
    stack.clear();
    add_layer<halfspace>(stack, air, 0.0f);
    add_layer<thin_film>(stack, film, 150e-7f);
    add_layer<halfspace>(stack, absorbing, 0.0f);
    ASSERT_TRUE(stack.prepare_layer_list_new());
    for (int pol : {0, 1}) up[pol] = observed(0, pol, degrees);
    stack.clear();
    build(film, 150e-7f);
    for (int pol : {0, 1}) down[pol] = observed(1, pol, phi * 180.0 / pi);
    build_on_substrate(film, 150e-7f, absorbing);  // air / film / thick absorbing glass / air
    const double Im_q = std::sqrt(eps_s - std::sin(alpha) * std::sin(alpha)).imag();
    std::vector<double> nu;  // 1/cm at the spectrum's points
    {
      TEL_Spectrum_Simulation el;
      setup(el, 0);
      for (int p = 0; p < 4; ++p) nu.push_back(el.wavenumber_from_point(p));
    }
    for (int pol : {0, 1}) {
      const double R = fresnel(pol, 1.5, phi, 1.0).R;
      const std::vector<float> front = observed(0, pol, degrees), back = observed(1, pol, degrees);
      for (std::size_t k = 0; k < 4; ++k) {
        const double t = std::exp(-4.0 * pi * nu[k] * Im_q * d), loop = 1.0 - R * R * t * t;
        const double returned = down[pol][k] * t * t * R * (1.0 - R) / loop;
        const double want_back = down[pol][k] * t * (1.0 - R) / loop;
        EXPECT_NEAR(front[k] - up[pol][k], returned, 1e-2 * returned + 1e-6) << degrees << " " << pol << " " << k;
        EXPECT_NEAR(back[k], want_back, 1e-3 * want_back) << degrees << " " << pol << " " << k;
      }
    }
  }
}

}  // namespace
