// Angle scan, X-ray reflectance, layer mix and ellipsometry stack average
// against closed forms; every spectrum type through the spectra list stream.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material.h"
#include "optical_constants/susceptibility_list.h"
#include "simulation/angle_scan.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/ellipsometry_stack_average.h"
#include "simulation/layer_mix.h"
#include "simulation/other_spectrum_types.h"
#include "simulation/spectra_list.h"
#include "simulation/tests/constant_material_stack.h"
#include "simulation/xray_reflectance.h"
#include "views/xml_reader.h"

namespace {

using cplx = std::complex<double>;
// Multiplying by this takes degrees to radians and dividing goes back, as in the critical angle of
// the X-ray test: sqrt(2e-5) = 0.00447 rad, divided by 0.01745, is 0.256 degrees.
constexpr double rad = std::numbers::pi / 180.0;

// Fresnel reflectance of one interface from medium 1 (eps1) into eps2.
double fresnel(cplx eps1, cplx eps2, double theta_deg, int pol) {
  const cplx n1 = std::sqrt(eps1);
  // The tangential wave vector component, in units of the vacuum wavenumber, is the same on both
  // sides of the interface. The normal components k1 and k2 follow from it, so no refraction angle
  // is needed and total reflection simply gives an imaginary k2.
  const cplx s = n1 * std::sin(theta_deg * rad);
  cplx k1 = std::sqrt(eps1 - s * s), k2 = std::sqrt(eps2 - s * s);
  // Of the two roots, the one with Im k2 >= 0 is the wave that decays into medium 2 for materials
  // stored with Im eps >= 0. The other would grow with depth and give a wrong reflectance.
  if (k2.imag() < 0) k2 = -k2;
  // pol 0 is s, anything else p, where each k is weighted with the eps of the opposite medium. At
  // normal incidence from air into glass s gives (1 - 1.52) / 2.52 = -0.206 and p gives +0.206, so
  // both reflect 0.0426.
  const cplx r = pol == 0 ? (k1 - k2) / (k1 + k2) : (eps2 * k1 - eps1 * k2) / (eps2 * k1 + eps1 * k2);
  return std::norm(r);
}

// Fixture for tests that compare whole stacks. The materials are members, so they outlive the
// stacks that the test bodies build from them as local variables.
class StackSpectra : public ::testing::Test {
 protected:
  // While this global flag is false a recalculation leaves y_data as it was, so each test sets it
  // first and does not depend on what ran before.
  void SetUp() override { configuration_still_ok = true; }
  constant_material air{"Air", {1.0, 0.0}};
  // Materials take eps, not n: 1.52 squared is 2.3104 for the glass and 2.1 squared is 4.41 for
  // the film. The imaginary part 0 means no absorption.
  constant_material glass{"Glass", {1.52 * 1.52, 0.0}};
  constant_material film{"Film", {2.1 * 2.1, 0.0}};
  // Air / 80 nm film / glass, twice (two stacks of identical layers).
  void coated(Tlayer_controller& s) {
    add_layer<halfspace>(s, air, 0.0f);
    // Thicknesses are in cm, so 80e-7f is 80 nm. The halfspaces on both sides pass 0.
    add_layer<thin_film>(s, film, 80e-7f);
    add_layer<halfspace>(s, glass, 0.0f);
  }
};

// Checks the scan over angle at a fixed wavelength for s and p light, along with its first fit
// parameter, whose name carries the current unit. As the material is constant and there is only
// one interface, the expected reflectance does not depend on the wavelength.
TEST_F(StackSpectra, AngleScanAtOneInterfaceIsFresnelOverAngle) {
  Tlayer_controller stack;
  add_layer<halfspace>(stack, air, 0.0f);
  add_layer<halfspace>(stack, glass, 0.0f);
  Tangle_scan scan{"scan"};
  EXPECT_EQ(scan.name_of_fit_parameter(1), "Wavelength [nm]");
  int decimals = 0;
  float value = 0;
  scan.get_fit_parameter(1, decimals, value);
  EXPECT_EQ(value, 500.0f);
  scan.layer_stack = &stack;
  // 45 points from 0 to 88 degrees give a step of 2 degrees. The wavelength unit changes from
  // nanometer to micron here, which the parameter name has to follow.
  scan.set_scan(2.0f, spec_unit_type::micron, 0.0f, 88.0f, 45);
  EXPECT_EQ(scan.name_of_fit_parameter(1), "Wavelength [micron]");
  for (std::uint8_t pol : {0, 1}) {
    scan.polarization_type = pol;
    scan.recalc();
    for (std::int32_t i = 0; i < scan.no_points; ++i) {
      const double theta = scan.xval(i);
      EXPECT_NEAR(scan.y_data[static_cast<std::size_t>(i)], fresnel(1.0, 1.52 * 1.52, theta, pol), 2e-5)
          << "pol " << int(pol) << " angle " << theta;
    }
  }
  // Mixed polarisation with the default s-fraction is the mean; a formula sees X = the wavenumber.
  scan.polarization_type = 0;
  // The formula ignores Y, so each angle must give the same number: 2 micron are 2e-4 cm, and 1 /
  // 2e-4 is 5000 per cm.
  scan.formula_editor = "X";
  scan.recalc();
  for (float v : scan.y_data) EXPECT_NEAR(v, 5000.0f, 1e-2);
}

// Compares the reflectance at grazing incidence with the closed form of one interface. Here xval
// is omega, measured from the surface, while the kernel takes the angle from the normal. Because
// eps lies so close to 1, Single rounding matters and the expected value has to copy it.
TEST_F(StackSpectra, XrrOfABareSubstrateFollowsTheGrazingFresnelCurve) {
  const double delta = 1e-5;  // eps = 1 - 2 delta: critical angle sqrt(2 delta) = 0.256 degrees
  constant_material substrate{"Si", {1.0 - 2.0 * delta, 0.0}};
  Tlayer_controller stack;
  add_layer<halfspace>(stack, air, 0.0f);
  add_layer<halfspace>(stack, substrate, 0.0f);
  TXRR xrr{"xrr"};
  EXPECT_EQ(xrr.min, 0.0f);
  EXPECT_EQ(xrr.max, 5.0f);
  xrr.layer_stack = &stack;
  xrr.set_scan(0.154f, spec_unit_type::nanometer, 0.05f, 1.0f, 20);
  xrr.recalc();
  // This only sorts points into zones, so the nominal delta is enough. The curve itself needs the
  // rounded one: Singles just below 1 lie 6e-8 apart, which turns 2e-5 into about 2.0027e-5, a
  // shift of 0.14 percent.
  const double critical = std::sqrt(2.0 * delta) / rad;
  // The material delivers eps as a Single, the kernel gets 90 - omega as a Single.
  const double two_delta = 1.0 - static_cast<double>(static_cast<float>(1.0 - 2.0 * delta));
  for (std::int32_t i = 0; i < xrr.no_points; ++i) {
    // Subtracting in Single and going back in double reproduces the angle the kernel works with.
    // Near 90 a Single has steps of about 8e-6 degrees, which counts against an omega of 0.05.
    const double omega = (90.0 - static_cast<double>(90.0f - xrr.xval(i))) * rad;
    // r = (sin w - sqrt(sin^2 w - 2 delta)) / (sin w + sqrt(...)), total below the critical angle.
    const cplx kz0 = std::sin(omega), kz1 = std::sqrt(cplx(std::sin(omega) * std::sin(omega) - two_delta, 0.0));
    // Below the critical angle kz1 is purely imaginary, numerator and denominator have equal
    // modulus and R is 1.
    const double R = std::norm((kz0 - kz1) / (kz0 + kz1));
    const double y = xrr.y_data[static_cast<std::size_t>(i)];
    // The tolerance scales with R because the curve falls steeply: at 1 degree R is only about
    // 2.9e-4, where a fixed bound fit for the plateau would accept nearly anything. The 1e-7 is a
    // floor for small values.
    EXPECT_NEAR(y, R, 2e-3 * R + 1e-7) << "omega " << xrr.xval(i);
    // Coarse bounds that do not rest on the closed form: up to 0.20 degrees the plateau must
    // stand, and from 0.40 degrees on the reflectance must have dropped. The points 0.25, 0.30 and
    // 0.35 between them are held to the curve alone.
    if (xrr.xval(i) < 0.95 * critical) {
      EXPECT_GT(y, 0.999);
    }
    if (xrr.xval(i) > 1.5 * critical) {
      EXPECT_LT(y, 0.05);
    }
  }
}

TEST(XrrImport, XrdmlCountsNormalisedOnTheOmegaGrid) {
  install_xml_reader();
  // The 2Theta section comes first with its own start position 9, so the axis attribute has to
  // decide which section counts. The text stops after the dataPoints end tag with xrdMeasurement
  // still open, yet it is accepted: the import does not need a complete document once it has the
  // counts.
  const std::string good =
      "<xrdMeasurement><positions axis=\"2Theta\"><startPosition>9</startPosition></positions>"
      "<positions axis=\"Omega\" unit=\"deg\">\n<startPosition>0.1</startPosition>\n<endPosition>0.3</endPosition>"
      "</positions>\n<intensities unit=\"counts\">10 20 40</intensities></dataPoints>";
  float a = 0, b = 0;
  std::vector<float> v;
  ASSERT_TRUE(parse_xrdml(good, a, b, v));
  EXPECT_EQ(a, 0.1f);
  EXPECT_EQ(b, 0.3f);
  // The counts are divided by the highest one: 10/40, 20/40 and 40/40. This is also why a list of
  // zeros is refused further down, as it has no maximum to divide by.
  EXPECT_EQ(v, (std::vector<float>{0.25f, 0.5f, 1.0f}));
  const std::string path = (std::filesystem::temp_directory_path() / "sim2.xrdml").string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the import opens the file.
  std::ofstream(path) << good;
  TXRR xrr{"x"};
  ASSERT_TRUE(xrr.import_data_reading_xrdml_file(path));
  EXPECT_EQ(xrr.experiment->no_points, 3);
  // Three points from 0.1 to 0.3 put the middle one at 0.2, where the value is 20/40.
  EXPECT_NEAR(xrr.experiment->interpol(0.2f), 0.5f, 1e-6);
  // Refused: double blank, trailing blank, a list of positions, counts elsewhere, all counts zero.
  for (std::string bad : {std::string("10  20 40"), std::string("10 20 40 "), std::string("0 0 0")}) {
    std::string t = good;
    // The 8 is the length of "10 20 40", so just the numbers are exchanged and the tags around
    // them stay intact.
    t.replace(t.find("10 20 40"), 8, bad);
    EXPECT_FALSE(parse_xrdml(t, a, b, v)) << bad;
  }
  std::string list = good;
  // The list of positions goes in front of the start position, which is then erased as a whole
  // element. The end position stays, so the refusal comes from the missing start value.
  list.replace(list.find("<startPosition>0.1"), 0, "<listPositions>0.1 0.2 0.3</listPositions>");
  list.erase(list.find("<startPosition>0.1"), std::string("<startPosition>0.1</startPosition>").size());
  EXPECT_FALSE(parse_xrdml(list, a, b, v));
  std::string other = good;
  // 27 is the length of the intensities start tag. The replacement is padded with blanks to the
  // same length and leaves the numbers in an element of another name.
  other.replace(other.find("<intensities unit=\"counts\">"), 27, "<counts unit=\"counts\">     ");
  EXPECT_FALSE(parse_xrdml(other, a, b, v));
}

// What only an XML reader tells apart: markup in comments and CDATA
// sections, attributes in another order or quoting, and references in the
// text. Each document holds start 0.1, end 0.3 and counts 10 20 40; a search
// for tag texts reads the decoy's numbers in the first two and refuses the
// others.
TEST(XrrImport, XrdmlIsReadAsXmlNotAsTagTexts) {
  install_xml_reader();
  const std::string decoy =
      "<positions axis=\"Omega\"><startPosition>7</startPosition><endPosition>9</endPosition></positions>"
      "<intensities unit=\"counts\">1 1</intensities></dataPoints>";
  const std::string section =
      "<positions axis=\"Omega\" unit=\"deg\"><startPosition>0.1</startPosition>"
      "<endPosition>0.3</endPosition></positions><intensities unit=\"counts\">10 20 40</intensities>";
  // The first argument lands ahead of the measurement, where the decoys go, and the second inside
  // dataPoints. Unlike the short text of the previous test, the result is a complete document with
  // its end tags.
  const auto document = [](const std::string& before, const std::string& inside) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements>" + before +
           "<xrdMeasurement><scan><dataPoints>" + inside + "</dataPoints></scan></xrdMeasurement></xrdMeasurements>";
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"earlier section in a comment", document("<!-- first try: " + decoy + " -->", section)},
      {"earlier section in a CDATA section",
       document("<comment><entry><![CDATA[" + decoy + "]]></entry></comment>", section)},
      {"comment inside the counts", document("", [&] {
         std::string t = section;
         // The comment splits the text of the element in two, "10 20" and " 40", which have to be
         // joined again. The end tag inside the comment must not end the element.
         t.replace(t.find("10 20 40"), 8, "10 20<!-- </intensities> --> 40");
         return t;
       }())},
      {"attributes in another order, single quotes",
       document("", "<positions unit='deg' axis='Omega'><startPosition>0.1</startPosition>"
                    "<endPosition>0.3</endPosition></positions><intensities unit='counts'>10 20 40</intensities>")},
      {"character references", document("", [&] {
         std::string t = section;
         // Searching with the "<" finds the start value, while the replaced length 3 leaves the
         // tag alone. &#48; and &#x30; are the digit 0 in decimal and hexadecimal, and &#32; is a
         // blank that has to separate 10 and 20 like a typed one.
         t.replace(t.find("0.1<"), 3, "&#48;.1");
         t.replace(t.find("10 20 40"), 8, "10&#32;20 4&#x30;");
         return t;
       }())},
  };
  for (const auto& [what, text] : cases) {
    // Declared inside the loop, so a case that sets nothing cannot pass with the numbers of the
    // one before.
    float a = 0, b = 0;
    std::vector<float> v;
    std::string error;
    EXPECT_TRUE(parse_xrdml(text, a, b, v, &error)) << what << ": " << error;
    EXPECT_EQ(a, 0.1f) << what;
    EXPECT_EQ(b, 0.3f) << what;
    EXPECT_EQ(v, (std::vector<float>{0.25f, 0.5f, 1.0f})) << what;
  }
}

// Refusals tell why: a document that breaks off inside the section, one that
// is malformed before it, one past the depth limit, an entity declaration,
// and no installed XML reader at all.
TEST(XrrImport, XrdmlRefusalsSayWhy) {
  install_xml_reader();
  // Breaks off in the middle of the counts and serves as a building block for the cases. Its root
  // tag <xrdMeasurements> has 17 characters, so head.substr(17) is the same text without the root,
  // ready for another beginning.
  const std::string head =
      "<xrdMeasurements><scan><dataPoints><positions axis=\"Omega\"><startPosition>0.1</startPosition>"
      "<endPosition>0.3</endPosition></positions><intensities unit=\"counts\">10 20";
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "<a>";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {head, "XML error at line 1"},
      {"<xrdMeasurements><x></y>" + head.substr(17) + " 40</intensities></dataPoints>", "mismatched tag"},
      {deep + head, "nested deeper than"},
      {"<!DOCTYPE x [<!ENTITY c \"10 \">]><x>" + head.substr(17) + " 40</intensities></dataPoints></scan></x>",
       "entity declarations"},
  };
  for (const auto& [text, reason] : cases) {
    float a = 0, b = 0;
    std::vector<float> v;
    std::string error;
    EXPECT_FALSE(parse_xrdml(text, a, b, v, &error)) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
  const std::string path = (std::filesystem::temp_directory_path() / "cut.xrdml").string();
  std::ofstream(path) << head;
  TXRR xrr{"x"};
  // A failed import must not touch the experiment, so its values are kept for comparison. The
  // message board is emptied before the import, so a line found afterwards was written by it.
  const std::vector<float> kept = xrr.experiment->y_data;
  message_board().clear();
  EXPECT_FALSE(xrr.import_data_reading_xrdml_file(path));
  EXPECT_EQ(xrr.experiment->y_data, kept);
  bool told = false;
  for (const std::string& l : message_board().lines()) told = told || l.find("XML error") != std::string::npos;
  EXPECT_TRUE(told);

  // The installed reader is remembered and put back at the end, since the slot is shared by the
  // whole program. The checks in between are EXPECT, which carry on after a failure, so the
  // restoring line is still reached.
  xml_reading_service* installed = xml_reading_slot();
  set_xml_reading_service(nullptr);
  float a = 0, b = 0;
  std::vector<float> v;
  std::string error;
  EXPECT_FALSE(parse_xrdml(head + " 40</intensities></dataPoints></scan></xrdMeasurements>", a, b, v, &error));
  EXPECT_NE(error.find("no XML reader is installed"), std::string::npos) << error;
  set_xml_reading_service(installed);
}

TEST_F(StackSpectra, LayerMixOfTwoIdenticalStacksEqualsOne) {
  Tlayer_controller one, two;
  coated(one);
  coated(two);
  TSpectrum_simulation single{"single"};
  single.layer_stack = &one;
  single.set_range(400.0f, 900.0f, 11, spec_unit_type::nanometer);
  single.recalc();
  Tlayer_average mix{"mix"};
  mix.set_range(400.0f, 900.0f, 11, spec_unit_type::nanometer);
  mix.recalc();
  for (float v : mix.y_data) EXPECT_EQ(v, 0.0f);  // empty list
  // Seven parameters exist without stacks and each stack adds its weight behind them, so two
  // stacks give 9, and number 9 is the weight of the second.
  EXPECT_EQ(mix.no_of_fit_parameters(), 7);
  mix.the_layer_list->add_stack(&one, 0.5f);
  mix.the_layer_list->add_stack(&two, 0.5f);
  mix.recalc();
  for (std::size_t i = 0; i < single.y_data.size(); ++i) EXPECT_NEAR(mix.y_data[i], single.y_data[i], 1e-6);
  mix.the_layer_list->set_weight(1, 1.0f);
  mix.the_layer_list->set_weight(2, 1.0f);
  mix.recalc();
  for (std::size_t i = 0; i < single.y_data.size(); ++i) EXPECT_NEAR(mix.y_data[i], 2 * single.y_data[i], 1e-6);
  // The formula applies per entry before weighting.
  mix.formula_editor = "2*Y";
  mix.the_layer_list->set_weight(1, 0.5f);
  mix.the_layer_list->set_weight(2, 0.5f);
  mix.recalc();
  for (std::size_t i = 0; i < single.y_data.size(); ++i) EXPECT_NEAR(mix.y_data[i], 2 * single.y_data[i], 1e-6);
  EXPECT_EQ(mix.no_of_fit_parameters(), 9);
  one.object_name = "First";
  two.object_name = "Second";
  EXPECT_EQ(mix.name_of_fit_parameter(9), "Weight of Second");
  mix.set_fit_parameter(9, 0.25f);
  EXPECT_EQ(mix.the_layer_list->get_weight(2), 0.25f);
  // The edit call takes the column first and then the row, while cell_name takes the row first.
  // Text that is not a number leaves the weight at 0.5. A valid one is shown right-aligned in ten
  // characters with four decimals.
  mix.the_layer_list->gridSetEditText(2, 1, "abc");
  EXPECT_EQ(mix.the_layer_list->get_weight(1), 0.5f);
  mix.the_layer_list->gridSetEditText(2, 1, "0.25");
  EXPECT_EQ(mix.the_layer_list->cell_name(1, 2), "    0.2500");
  // The mix has no stack of its own, just the entries of its list. A stack in that list must still
  // refuse deletion.
  EXPECT_EQ(mix.layer_stack, nullptr);
  EXPECT_FALSE(mix.delete_ok(one));
}

// The layer mix through the stacks' grid pass: every point is the weighted
// sum of the point-by-point values of its stacks (one angle or an angle
// list, one polarisation or both, reflectance and ATR).
TEST_F(StackSpectra, LayerMixGivesThePointByPointWeightedSums) {
  constant_material metal{"Metal", {-8.0, 1.5}};
  Tlayer_controller one, two;
  coated(one);
  add_layer<halfspace>(two, air, 0.0f);
  add_layer<thin_film>(two, metal, 9e-7f);
  add_layer<thin_film>(two, film, 50e-7f);
  add_layer<halfspace>(two, glass, 0.0f);
  // The weights add up to 1.1 on purpose of the check: a mix that normalised them would miss the
  // expected values.
  const float weights[2] = {0.7f, 0.4f};
  for (const int type : {0, 1, 2})
    for (const std::uint8_t pol : {0, 1, 2})
      for (const int n_angles : {0, 2}) {
        Tlayer_average mix{"mix"};
        mix.spectrum_type = static_cast<std::uint8_t>(type);
        mix.polarization_type = pol;
        mix.atr_n = 4.0f;
        mix.incidence_angle = 35.0f;
        // With 0 points the single incidence angle of 35 degrees applies. With 2 points the list
        // replaces it, so the expected sum below uses 20 and 55 degrees with weights 0.3 and 0.7.
        mix.angle_distribution->set_no_points(n_angles);
        if (n_angles) {
          mix.angle_distribution->set_angle(1, 20.0f);
          mix.angle_distribution->set_angle(2, 55.0f);
          mix.angle_distribution->set_weight(1, 0.3f);
          mix.angle_distribution->set_weight(2, 0.7f);
        }
        mix.the_layer_list->add_stack(&one, weights[0]);
        mix.the_layer_list->add_stack(&two, weights[1]);
        mix.set_range(400.0f, 900.0f, 13, spec_unit_type::nanometer);
        mix.recalc();
        std::vector<float> expected(13, 0.0f);
        Tlayer_controller* stacks[2] = {&one, &two};
        for (int k = 0; k < 2; ++k) {
          ASSERT_TRUE(stacks[k]->prepare_layer_list_new());
          for (std::int32_t i = 0; i < 13; ++i) {
            const float x = mix.wavenumber_from_point(i);
            float sums[2][2] = {{0, 0}, {0, 0}};
            for (int a = 0; a < (n_angles ? n_angles : 1); ++a) {
              const float angle = n_angles ? (a == 0 ? 20.0f : 55.0f) : 35.0f;
              const float w = n_angles ? (a == 0 ? 0.3f : 0.7f) : 1.0f;
              for (std::uint8_t p = 0; p < 2; ++p) {
                stacks[k]->prepare_wavenumber_new(x, angle);
                if (type == 2) {
                  // The last entry of the simple layer list is the entrance medium, which the ATR
                  // element replaces. This has to come after prepare_wavenumber_new and before
                  // compute_r_t, and it is repeated because the preparation runs again for each
                  // angle and polarisation.
                  stacks[k]->comp.simple_layer_list.back().re_epsilon = 4.0f;
                  stacks[k]->comp.simple_layer_list.back().im_epsilon = 0.0f;
                }
                float r = 0, t = 0;
                stacks[k]->compute_r_t(x, angle, p, r, t);
                sums[p][0] += w * r;
                sums[p][1] += w * t;
              }
            }
            // The order matters: R and T are first summed over the angles for each polarisation,
            // then turned into the spectrum value, with the s and p parts mixed by the
            // polarization field at this wavenumber. The stack weight comes last.
            const float v = pol == 2 ? mixed_spectrum_value(type, mix.polarization_field->interpol(x), sums[0][0],
                                                            sums[0][1], sums[1][0], sums[1][1])
                                     : spectrum_value_of_type(type, sums[pol][0], sums[pol][1]);
            expected[static_cast<std::size_t>(i)] += weights[k] * v;
          }
        }
        // The comparison is exact, without tolerance. The sums above therefore run in Single and
        // in the order of angles and stacks; another order or precision could differ in the last
        // bit.
        for (std::size_t i = 0; i < expected.size(); ++i)
          EXPECT_EQ(mix.y_data[i], expected[i]) << "type " << type << " pol " << int(pol) << " angles " << n_angles
                                                << " point " << i;
      }
}

// A list with one stack of weight 1 must reproduce the plain ellipsometry spectrum, and so must
// two equal stacks of weight 0.5 each. Both output types are checked, tan Psi with cos Delta (0)
// and the angles in degrees (1).
TEST_F(StackSpectra, EllipsometryStackAverageFollowsItsDefinition) {
  Tlayer_controller one, two;
  coated(one);
  coated(two);
  TEllipsometry single{"single"};
  single.layer_stack = &one;
  single.incidence_angle = 65.0f;
  single.set_range(400.0f, 900.0f, 11, spec_unit_type::nanometer);
  for (std::uint8_t type : {0, 1}) {
    single.spectrum_type = type;
    single.recalc();
    TEllipsometry_layer_average avg{"avg"};
    avg.incidence_angle = 65.0f;
    avg.spectrum_type = type;
    avg.set_range(400.0f, 900.0f, 11, spec_unit_type::nanometer);
    avg.the_layer_list->add_stack(&one, 1.0f);
    avg.recalc();
    for (std::size_t i = 0; i < single.y_data.size(); ++i) {
      EXPECT_NEAR(avg.y_data[i], single.y_data[i], 1e-4) << int(type);
      EXPECT_NEAR(avg.delta_sim[i], single.delta_sim[i], 1e-3) << int(type);
    }
    // Halved before the second stack joins, so that the weights add up to 1 again.
    avg.the_layer_list->set_weight(1, 0.5f);
    avg.the_layer_list->add_stack(&two, 0.5f);
    avg.recalc();
    for (std::size_t i = 0; i < single.y_data.size(); ++i) {
      EXPECT_NEAR(avg.y_data[i], single.y_data[i], 1e-4) << int(type);
      EXPECT_NEAR(avg.delta_sim[i], single.delta_sim[i], 1e-3) << int(type);
    }
  }
}

// Both spectra over a layer list store their list after their own record:
// root part, column widths, an int16 count, per entry the int32 position of
// the stack in the stack list (-1 none) and the Single weight, then an end
// byte. Loaded, the entries find their stacks again by position, the weights
// become the fit parameters 8 and 9, and a stack of the list cannot be
// deleted.
TEST(LayerListSpectra, StoreTheirStacksByPositionAndLoadThemBack) {
  Tlayer_stack_list stacks;
  stacks.new_layer_stack();
  Tlayer_controller* second = stacks.new_layer_stack();
  second->object_name = "Second";
  Tlayer_controller loose;  // in no list
  const auto check = [&](auto& spectrum, auto& copy) {
    spectrum.layer_stacks = &stacks;
    spectrum.the_layer_list->add_stack(second, 0.25f);
    spectrum.the_layer_list->add_stack(&loose, 0.75f);
    object_stream s;
    spectrum.store_config(s);
    const std::vector<std::uint8_t> bytes = s.bytes();
    // 19 bytes are the list's tail: 2 for the count, twice 4 + 4 for the entries and 1 for the end
    // byte. The assertion stops here on a shorter record, as the offsets below reach back to end -
    // 18.
    ASSERT_GE(bytes.size(), 19u);
    const auto i32_at = [&](std::size_t at) {
      std::int32_t v = 0;
      // Copied bytewise because the values sit at arbitrary offsets, where reading through a cast
      // pointer would not be allowed.
      std::memcpy(&v, bytes.data() + at, 4);
      return v;
    };
    const auto f32_at = [&](std::size_t at) {
      float v = 0;
      std::memcpy(&v, bytes.data() + at, 4);
      return v;
    };
    const std::size_t end = bytes.size() - 1;
    EXPECT_EQ(bytes[end], 1);
    EXPECT_EQ(f32_at(end - 4), 0.75f);
    // The loose stack belongs to no list and is stored as -1. The entry before it holds 1, the
    // position of the second stack counted from 0.
    EXPECT_EQ(i32_at(end - 8), -1);
    EXPECT_EQ(f32_at(end - 12), 0.25f);
    EXPECT_EQ(i32_at(end - 16), 1);
    EXPECT_EQ(bytes[end - 18] | bytes[end - 17] << 8, 2);

    s.seek(0);
    // The record was just written in the program's own version, so the load is told that version
    // whatever the global held before. The stack list is also set ahead of loading, because a
    // stored position means nothing without it.
    file_object_version = program_object_version;
    copy.layer_stacks = &stacks;
    copy.load_config(s);
    EXPECT_TRUE(s.at_end());
    ASSERT_EQ(copy.the_layer_list->item_count(), 2);
    EXPECT_EQ(copy.the_layer_list->entry(1)->the_layer_stack, second);
    // The entry whose stack was not found stays in the list without one. Its weight survives and
    // still counts as fit parameter 9.
    EXPECT_EQ(copy.the_layer_list->entry(2)->the_layer_stack, nullptr);
    EXPECT_EQ(copy.no_of_fit_parameters(), 9);
    EXPECT_EQ(copy.name_of_fit_parameter(8), "Weight of Second");
    int decimals = 0;
    float value = 0;
    copy.get_fit_parameter(9, decimals, value);
    EXPECT_EQ(decimals, 4);
    EXPECT_EQ(value, 0.75f);
    // One past the last parameter: the call overwrites the 4 and 0.75 left from number 9 with 2
    // decimals and the value 0.
    copy.get_fit_parameter(10, decimals, value);
    EXPECT_EQ(decimals, 2);
    EXPECT_EQ(value, 0.0f);
    copy.set_fit_parameter(8, 0.5f);
    EXPECT_EQ(copy.the_layer_list->get_weight(1), 0.5f);
    EXPECT_FALSE(copy.delete_ok(*second));
    EXPECT_TRUE(copy.delete_ok(*stacks.stack(0)));
  };
  {
    SCOPED_TRACE("layer mix");
    Tlayer_average mix{"mix"}, copy{"copy"};
    check(mix, copy);
    EXPECT_EQ(copy.layer_stack, nullptr);
  }
  {
    SCOPED_TRACE("ellipsometry stack average");
    TEllipsometry_layer_average average{"average"}, copy{"copy"};
    check(average, copy);
  }
}

// Every accepted type name is created, stored and loaded with its record.
TEST(SpectraListTypes, EveryTypeNameRoundTripsThroughTheListStream) {
  Tspectra_list list;
  for (const spectrum_type_entry& e : spectrum_type_table()) {
    // The name accepted on creation and the one kept in the record are separate columns of the
    // table, so type_spec is compared with the stored name.
    auto* s = static_cast<TSpectrum_simulation*>(list.new_item(e.accepted));
    ASSERT_NE(s, nullptr) << e.accepted;
    EXPECT_EQ(s->type_spec, e.stored) << e.accepted;
    s->object_name = std::string("S ") + e.accepted;
    s->d[2] = 2.5f;
  }
  // Some own fields, to see them come back.
  auto* mix = dynamic_cast<Tlayer_average*>(list.spectrum(1));
  ASSERT_NE(mix, nullptr);
  mix->the_layer_list->add_stack(nullptr, 0.75f);
  auto* elli = dynamic_cast<TEllipsometry*>(list.spectrum(2));
  elli->set_measured_data(1, 3, {1, 2, 3}, {4, 5, 6});
  auto* scan = dynamic_cast<Tangle_scan*>(list.spectrum(7));
  scan->spectral_point = 633.0f;
  auto* pl = dynamic_cast<TPL_Spectrum_Simulation*>(list.spectrum(9));
  pl->sources = 17;
  Tspectrum_object* profile = pl->absorption->list->new_spectrum("Spectrum");
  profile->name = "profile";
  profile->filename = "file";
  profile->spectral_unit = spec_unit_type::none;
  profile->min = 0;
  profile->max = 1;
  // The number of points is set before the values, so that the two entries of y_data match it.
  profile->change_no_points(2);
  profile->y_data = {1, 2};
  profile->color = 3;
  profile->line_type = 4;
  profile->parameter = 5;
  pl->ie->my_PL_transitions->new_item("Harmonic oscillator");

  object_stream s;
  list.store_config(s);
  const std::vector<std::uint8_t> first = s.bytes();
  s.seek(0);
  file_object_version = program_object_version;
  Tspectra_list copy;
  copy.load_config(s);
  // Nothing may be left over: a record that read fewer bytes than it had written would shift those
  // behind it.
  EXPECT_TRUE(s.at_end());
  ASSERT_EQ(copy.count(), list.count());
  for (int i = 0; i < list.count(); ++i) {
    EXPECT_EQ(copy.spectrum(i)->type_spec, list.spectrum(i)->type_spec);
    EXPECT_EQ(copy.spectrum(i)->object_name, list.spectrum(i)->object_name);
    EXPECT_EQ(copy.spectrum(i)->d[2], 2.5f);
  }
  EXPECT_EQ(dynamic_cast<Tlayer_average*>(copy.spectrum(1))->the_layer_list->get_weight(1), 0.75f);
  EXPECT_EQ(dynamic_cast<TEllipsometry*>(copy.spectrum(2))->delta_exp, (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(dynamic_cast<Tangle_scan*>(copy.spectrum(7))->spectral_point, 633.0f);
  auto* pl2 = dynamic_cast<TPL_Spectrum_Simulation*>(copy.spectrum(9));
  EXPECT_EQ(pl2->sources, 17);
  ASSERT_EQ(pl2->absorption->list->count(), 1);
  EXPECT_EQ(pl2->absorption->list->item(0).y_data, (std::vector<float>{1, 2}));
  EXPECT_EQ(pl2->ie->my_PL_transitions->term_count(), 1);
  // Stored again, the same bytes.
  object_stream again;
  copy.store_config(again);
  // Comparing the bytes also covers stored fields that are not checked one by one above.
  EXPECT_EQ(again.bytes(), first);

  // A record cut short fails the load and leaves the list as it was.
  std::vector<std::uint8_t> cut(first.begin(), first.end() - 20);
  object_stream short_stream(cut);
  Tspectra_list third;
  third.new_item("R,T,ATR");
  EXPECT_THROW(third.load_config(short_stream), stream_error);
  EXPECT_EQ(third.count(), 1);
}

}  // namespace
