// The term protocol shared by every type: creation by type name, the shared
// stream part and its generation gates, the grid and fit numbering, the
// edit-dialog protocol, and the stream round trip of every registered type.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "optical_constants/susceptibility_list.h"
#include "optical_constants/susceptibility_relaxation.h"
#include "optical_constants/susceptibility_terms.h"

namespace {

// Reads streams as if they came from a file of the given generation.
class file_generation {
 public:
  // Replaces the global file_object_version for the lifetime of the object. The destructor puts
  // the old value back even when a load throws or an ASSERT leaves the test early, so the next
  // test starts from the generation it expects.
  explicit file_generation(float g) : saved_(file_object_version) { file_object_version = g; }
  ~file_generation() { file_object_version = saved_; }

 private:
  float saved_;
};

// Stores the term as a given generation would and rewinds, so the result can go straight into
// load_config. The override ends with this function and does not cover reading: a caller that
// loads the stream sets file_generation itself.
object_stream stored(susceptibility& t, float generation) {
  generation_override g(generation);
  object_stream s;
  t.store_config(s);
  s.seek(0);
  return s;
}

// The order matters: the registry test compares this list with type_names() as a whole, so a new
// type must stand here at the place where the registry reports it.
const std::vector<std::string> all_types = {
    "Dielectric background", "Constant refractive index", "Drude model",         "Extended Drude model",
    "Debye relaxation",      "Harmonic oscillator",       "Brendel oscillator",  "Kim oscillator",
    "Gervais oscillators",   "OJL interband transition",  "OJL2 interband transition",
    "Tauc-Lorentz model",    "Campi-Coriasso model"};

// Own bytes of each type after the shared part, at the current generation.
std::size_t own_bytes(const std::string& type) {
  // The counts are four-byte values: three for the harmonic oscillator give 12. They can exceed
  // the fit parameters: the Drude model has two of those and stores its effective mass as well,
  // again 12, and the extended model has five plus the mass, 24.
  if (type == "Constant refractive index") return 4;
  if (type == "Dielectric background" || type == "Debye relaxation") return 8;
  if (type == "Drude model") return 12;
  if (type == "Harmonic oscillator") return 12;
  if (type == "Extended Drude model") return 24;
  if (type == "Brendel oscillator" || type == "Kim oscillator") return 16;
  if (type == "Tauc-Lorentz model" || type == "Campi-Coriasso model") return 16;
  if (type == "OJL interband transition" || type == "OJL2 interband transition") return 20;
  // The round-trip test takes 0 to mean that there is no fixed size and skips its size check, so a
  // new type needs a line above for its length to be checked.
  return 0;  // Gervais: variable (names)
}

}  // namespace

TEST(SusceptibilityRegistry, CreatesEveryTypeByItsNameAndRefusesUnknownNames) {
  // A registry of this subsystem's own types (the program's registry gains
  // the material list's types once a list is made).
  susceptibility_registry r;
  register_susceptibility_types(r);
  // Compares order and number as well as the names, so an extra or missing registration fails here
  // too.
  EXPECT_EQ(r.type_names(), all_types);
  for (const std::string& type : all_types) {
    std::unique_ptr<susceptibility> t = r.create(type);
    ASSERT_TRUE(t) << type;
    EXPECT_EQ(t->type_spec, type);
    EXPECT_LE(t->type_spec.size(), susceptibility_name_capacity);
  }
  // Only the capital M differs from a registered name: the lookup is case-sensitive.
  EXPECT_FALSE(r.knows("Drude Model"));
  // An unknown name gives a null pointer and no exception, so a caller has to test the result
  // before using it.
  EXPECT_EQ(r.create("Plasma term"), nullptr);
}

TEST(SusceptibilityRegistry, ConstructorDefaultsOfNameColourAndFlags) {
  struct row {
    const char* type;
    const char* name;
    std::uint32_t colour;
    bool kkr;
    float required;
  };
  // One row for each entry of all_types. Debye relaxation stands out with a required generation of
  // 3.63, and the four interband types at the end are the ones that set the kkr flag.
  const row rows[] = {
      {"Dielectric background", "Noname", 0x00FFFFFF, false, 1.0f},
      {"Constant refractive index", "n0", 0x00FFFFFF, false, 1.0f},
      {"Drude model", "DR", 0x009696FF, false, 1.0f},
      {"Extended Drude model", "EDR", 0x009696FF, false, 1.0f},
      {"Debye relaxation", "", 0x0096C896, false, 3.63f},
      {"Harmonic oscillator", "DHO", 0x006E6EFF, false, 1.0f},
      {"Brendel oscillator", "BO", 0x0096FFFF, false, 1.0f},
      {"Kim oscillator", "KO", 0x00AAAAFF, false, 1.0f},
      {"Gervais oscillators", "", 0x006464C8, false, 1.0f},
      {"OJL interband transition", "", 0x00E68C8C, true, 1.0f},
      {"OJL2 interband transition", "", 0x00E68C8C, true, 1.0f},
      {"Tauc-Lorentz model", "", 0x00FFB4B4, true, 1.0f},
      {"Campi-Coriasso model", "", 0x00FFC8C8, true, 1.0f},
  };
  for (const row& r : rows) {
    auto t = susceptibility_types().create(r.type);
    EXPECT_EQ(t->name, r.name) << r.type;
    EXPECT_EQ(t->color_in_list, r.colour) << r.type;
    EXPECT_EQ(t->kkr_necessary, r.kkr) << r.type;
    EXPECT_EQ(t->required_object_generation, r.required) << r.type;
  }
}

// Pins what a derived type inherits when it overrides nothing: a constant chi of 1, no fit
// parameters, and neutral answers to calls with a parameter number that does not exist.
TEST(SusceptibilityBase, BaseBehaviourOfTheProtocol) {
  susceptibility t;
  EXPECT_EQ(t.name, "Noname");
  EXPECT_EQ(t.display, "Empty susceptibility");
  EXPECT_EQ(t.color_in_list, 0xFF00000Fu);
  EXPECT_EQ(t.chi(1000.0f), std::complex<float>(1.0f, 0.0f));
  // The value -1 stands for a term without a position on the wavenumber axis; the dielectric
  // background answers the same way.
  EXPECT_EQ(t.distance_to_wavenumber(1000.0f), -1.0f);
  EXPECT_FALSE(t.is_oscillator());
  EXPECT_EQ(t.no_of_fit_parameters(), 0);
  int decimals = 0;
  // Both outputs start at values other than the expected 3 and 0, which proves that the call
  // writes them even though there is no parameter 1.
  float value = 1.0f;
  t.get_fit_parameter(1, decimals, value);
  EXPECT_EQ(decimals, 3);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(t.name_of_fit_parameter(1), "noname");
  EXPECT_EQ(t.explanation_string(1), "");
  EXPECT_FALSE(t.accept_value(1, "1.0"));
  // Parameters are numbered from 1, which leaves 0 free to mean that no parameter has this name.
  EXPECT_EQ(t.parameter_index_by_name("x"), 0);
}

TEST(SusceptibilityStream, SharedPartKeepsNameAnglesColourAndRequiredGeneration) {
  damp_harm_osc t;
  t.name = "Si-O stretch";
  t.tilt_angle_theta = 12.5f;
  t.tilt_angle_phi = -3.0f;
  t.color_in_list = 0x00123456;
  t.required_object_generation = 4.2f;
  object_stream s = stored(t, current_object_generation);
  // The terms of the sum are the name, two angles of four bytes, the colour, the required
  // generation and the three values of the oscillator itself: 59 bytes.
  EXPECT_EQ(s.size(), 31u + 8u + 4u + 4u + 12u);
  // The name: its characters, a zero byte, zeros up to 31 bytes.
  EXPECT_EQ(s.bytes()[12], 0);
  // The name has 12 characters, so index 12 checked above is its terminating zero, and index 30 is
  // the last byte of the 31-byte name field.
  EXPECT_EQ(s.bytes()[30], 0);
  damp_harm_osc back;
  // Has to be in place before load_config, which decides by the file generation which of the
  // shared fields to expect in the stream.
  file_generation g(current_object_generation);
  back.load_config(s);
  EXPECT_TRUE(s.at_end());
  EXPECT_EQ(back.name, "Si-O stretch");
  EXPECT_EQ(back.tilt_angle_theta, 12.5f);
  EXPECT_EQ(back.tilt_angle_phi, -3.0f);
  EXPECT_EQ(back.color_in_list, 0x00123456u);
  EXPECT_EQ(back.required_object_generation, 4.2f);
}

TEST(SusceptibilityStream, GenerationGatesOfTheSharedPart) {
  struct row {
    float generation;
    std::size_t shared_bytes;  // name, angles, colour, required generation
    bool angles, colour, required;
  };
  // The rows stand on both sides of each gate. The length grows from 31 bytes to 39 with the two
  // angles, to 43 with the colour and to 47 with the required generation.
  const row rows[] = {
      {1.6f, 31, false, false, false},
      {1.67f, 31, false, false, false},  // the Single nearest to 1.67 lies below 1.67
      {1.68f, 39, true, false, false},
      {2.0f, 39, true, false, false},
      {2.24f, 43, true, true, false},  // the Single nearest to 2.24 lies above 2.24
      {3.55f, 43, true, true, false},
      {3.63f, 47, true, true, true},
      {current_object_generation, 47, true, true, true},
  };
  for (const row& r : rows) {
    damp_harm_osc t;
    t.tilt_angle_theta = 1.0f;
    t.tilt_angle_phi = 2.0f;
    t.color_in_list = 0x00ABCDEF;
    t.required_object_generation = 4.0f;
    t.omega_to = 777.0f;
    object_stream s = stored(t, r.generation);
    // The 12 bytes are the oscillator's own three values, which are written at every generation
    // tested here.
    EXPECT_EQ(s.size(), r.shared_bytes + 12) << r.generation;
    damp_harm_osc back;
    // The target starts with values that match neither the stored ones nor the defaults. A field
    // missing from an old stream must therefore be reset by the load; leaving it untouched would
    // show up as 9 or 1.
    back.tilt_angle_theta = back.tilt_angle_phi = 9.0f;
    back.color_in_list = 1;
    back.required_object_generation = 9.0f;
    file_generation g(r.generation);
    back.load_config(s);
    EXPECT_TRUE(s.at_end()) << r.generation;
    EXPECT_EQ(back.tilt_angle_theta, r.angles ? 1.0f : 0.0f) << r.generation;
    EXPECT_EQ(back.tilt_angle_phi, r.angles ? 2.0f : 0.0f) << r.generation;
    // Without a stored colour the load falls back to the colour of the base class, 0xFF00000F, and
    // not to the 0x006E6EFF that the oscillator's constructor sets.
    EXPECT_EQ(back.color_in_list, r.colour ? 0x00ABCDEFu : 0xFF00000Fu) << r.generation;
    EXPECT_EQ(back.required_object_generation, r.required ? 4.0f : 1.0f) << r.generation;
    // This value follows the shared part in the stream, so a loader that read too many or too few
    // shared bytes would find it shifted.
    EXPECT_EQ(back.omega_to, 777.0f) << r.generation;
  }
}

TEST(SusceptibilityStream, ShortStreamThrowsAndNamesAreCutTo30Bytes) {
  drude_model t;
  t.name = std::string(40, 'x');
  object_stream s = stored(t, current_object_generation);
  file_generation g(current_object_generation);
  drude_model back;
  back.load_config(s);
  // The 31-byte name field keeps one byte for the terminating zero, which leaves 30 of the 40
  // characters.
  EXPECT_EQ(back.name, std::string(30, 'x'));

  object_stream cut = stored(t, current_object_generation);
  std::vector<std::uint8_t> bytes = cut.bytes();
  // Takes away half of the last four-byte value, 57 bytes instead of 59, so the shared part still
  // reads completely and the failure comes from the type's own part.
  bytes.resize(bytes.size() - 2);
  object_stream shorter(bytes);
  drude_model broken;
  EXPECT_THROW(broken.load_config(shorter), stream_error);
}

TEST(SusceptibilityStream, EveryTypeRoundTripsItsParametersAtEachGate) {
  for (float generation : {1.6f, 2.0f, 2.24f, 3.63f, current_object_generation}) {
    for (const std::string& type : all_types) {
      auto t = susceptibility_types().create(type);
      // The length of a Gervais record depends on its names, so two entries are named before the
      // parameters are counted. They leave a gap between indices 2 and 6, and the second name
      // contains a character outside ASCII.
      if (auto* g = dynamic_cast<gervais_osc*>(t.get())) {
        g->osc_name[2] = "A1";
        g->osc_name[6] = "Ölbande";
        g->update_take_this();
      }
      t->name = "term";
      const int n = t->no_of_fit_parameters();
      ASSERT_GT(n, 0) << type;
      // Gives every parameter a different number, 317, 334, 351 and so on, so that two parameters
      // exchanged between store and load cannot pass unnoticed.
      for (int k = 1; k <= n; ++k) t->set_fit_parameter(k, 300.0f + 17.0f * k);
      // Sized n + 1 because the numbering starts at 1; element 0 stays unused. The values are read
      // back from the term, so the comparison holds even if a setter adjusts what it is given.
      std::vector<float> expected(n + 1);
      int decimals = 0;
      for (int k = 1; k <= n; ++k) t->get_fit_parameter(k, decimals, expected[k]);

      object_stream s = stored(*t, generation);
      // The constant 47 in the check is the full shared part, which exists from generation 3.63
      // on; older streams are shorter and are judged by at_end() alone. A Kim oscillator, for
      // example, takes 47 + 16 = 63 bytes.
      if (own_bytes(type) && generation >= 3.63f) {
        EXPECT_EQ(s.size(), 47 + own_bytes(type)) << type;
      }
      auto back = susceptibility_types().create(type);
      file_generation g(generation);
      back->load_config(s);
      EXPECT_TRUE(s.at_end()) << type << " at " << generation;
      EXPECT_EQ(back->name, "term");
      ASSERT_EQ(back->no_of_fit_parameters(), n) << type;
      for (int k = 1; k <= n; ++k) {
        float v = 0.0f;
        back->get_fit_parameter(k, decimals, v);
        EXPECT_EQ(v, expected[k]) << type << " parameter " << k << " at " << generation;
        EXPECT_EQ(back->name_of_fit_parameter(k), t->name_of_fit_parameter(k));
      }
      // The same values give the same contribution.
      EXPECT_EQ(back->chi(2345.0f), t->chi(2345.0f)) << type;
    }
  }
}

TEST(SusceptibilityStream, DrudeEffectiveMassFromGeneration27On) {
  // The unary plus turns each lambda into a plain function pointer. Two lambdas have two different
  // types, and without the conversion the braced list would have no common element type to loop
  // over.
  for (auto make : {+[]() -> std::unique_ptr<susceptibility> { return std::make_unique<drude_model>(); },
                    +[]() -> std::unique_ptr<susceptibility> { return std::make_unique<ext_drude_model>(); }}) {
    auto t = make();
    if (auto* d = dynamic_cast<drude_model*>(t.get())) d->effective_mass = 0.3f;
    if (auto* d = dynamic_cast<ext_drude_model*>(t.get())) d->effective_mass = 0.3f;
    // One generation on each side of the gate. The expectation below divides them at 2.65, so it
    // does not depend on how 2.7 is rounded to a Single.
    for (float generation : {2.6f, 2.7f}) {
      object_stream s = stored(*t, generation);
      auto back = make();
      file_generation g(generation);
      back->load_config(s);
      EXPECT_TRUE(s.at_end());
      // Zero is neither of the two expected masses, so a cast that matched nothing would fail the
      // check.
      float mass = 0.0f;
      if (auto* d = dynamic_cast<drude_model*>(back.get())) mass = d->effective_mass;
      if (auto* d = dynamic_cast<ext_drude_model*>(back.get())) mass = d->effective_mass;
      // The Single nearest to 2.7 lies above 2.7 and carries the mass.
      EXPECT_EQ(mass, generation < 2.65f ? 1.0f : 0.3f) << generation;
    }
  }
}

TEST(SusceptibilityGrid, NumberingFromOneAndAcceptValue) {
  drude_model d;
  EXPECT_EQ(d.explanation_string(1), "Str.");
  EXPECT_EQ(d.parameter_string(1), "1000.0");
  EXPECT_EQ(d.explanation_string(2), "Damp.");
  EXPECT_EQ(d.parameter_string(2), "100.000");
  // Numbers outside 1..2 give an empty label instead of an error, at both ends of the range.
  EXPECT_EQ(d.explanation_string(0), "");
  EXPECT_EQ(d.explanation_string(3), "");
  EXPECT_TRUE(d.accept_value(2, " 55.5 "));
  EXPECT_EQ(d.omega_tau, 55.5f);
  // A decimal comma does not convert, whereas the blanks around 55.5 above were accepted. A
  // refused text leaves the stored value as it was, as the next checks confirm.
  EXPECT_FALSE(d.accept_value(2, "55,5"));
  EXPECT_FALSE(d.accept_value(1, "abc"));
  EXPECT_EQ(d.omega_tau, 55.5f);
  EXPECT_EQ(d.omega_p, 1000.0f);
  EXPECT_TRUE(d.accept_value(7, "1"));  // converts; no parameter 7 to store
  d.set_parameter_value(3, 5.0f);       // ignored
  d.set_fit_parameter(0, 5.0f);         // ignored
  EXPECT_EQ(d.omega_p, 1000.0f);

  dielectric_background b;
  EXPECT_EQ(b.explanation_string(2), "  + i");
  EXPECT_EQ(b.parameter_string(1), "1.0000000");
  // A value that rounds to zero loses its minus sign; plain printf formatting would give "-0.0".
  EXPECT_EQ(fixed_point_text(-0.0001f, 8, 1), "0.0");
  // The number has nine digits before the point, more than the eight allowed, so the text changes
  // to exponent form with eight significant digits.
  EXPECT_EQ(fixed_point_text(123456789.0f, 8, 1), "1.2345679e+08");
}

TEST(SusceptibilityGrid, FitNamesAndDecimals) {
  struct row {
    const char* type;
    int count;
    int k;
    const char* name;
    int decimals;
  };
  // A fit name is the term's name, a colon and the parameter's description. The constant
  // refractive index has a single parameter and uses the bare name. The Gervais type has no row
  // because its parameters depend on the names given to it.
  const row rows[] = {
      {"Dielectric background", 2, 2, "T: imaginary part", 4},
      {"Constant refractive index", 1, 1, "T", 7},
      {"Drude model", 2, 1, "T: plasma frequency", 4},
      {"Extended Drude model", 5, 3, "T: Damping (high)", 4},
      {"Debye relaxation", 2, 2, "T: Relaxation frequency", 4},
      {"Harmonic oscillator", 3, 2, "T: oscillator strength", 4},
      {"Brendel oscillator", 4, 4, "T: distribution width", 4},
      {"Kim oscillator", 4, 4, "T: Gauss-Lorentz-switch", 4},
      {"OJL interband transition", 5, 4, "T: Ratio gamma_c/gamma_v", 4},
      {"OJL2 interband transition", 4, 3, "T: Gamma", 4},
      {"Tauc-Lorentz model", 4, 2, "T: strength", 4},
      {"Campi-Coriasso model", 4, 2, "T: oscillator strength", 4},
  };
  for (const row& r : rows) {
    auto t = susceptibility_types().create(r.type);
    t->name = "T";
    EXPECT_EQ(t->no_of_fit_parameters(), r.count) << r.type;
    EXPECT_EQ(t->name_of_fit_parameter(r.k), r.name) << r.type;
    int decimals = 0;
    float value = 0.0f;
    t->get_fit_parameter(r.k, decimals, value);
    EXPECT_EQ(decimals, r.decimals) << r.type;
  }
}

TEST(SusceptibilityNames, DefaultNamesAndOscillatorSearch) {
  damp_harm_osc h;
  h.set_default_name();
  // The default name is the resonance wavenumber without decimals, right-aligned to eight
  // characters; the Brendel oscillator below turns 1234.4 into "    1234" in the same way.
  EXPECT_EQ(h.name, "    1000");
  EXPECT_TRUE(h.is_oscillator());
  EXPECT_EQ(h.distance_to_wavenumber(1200.0f), 200.0f);
  drude_model d;
  d.name = "x";
  d.set_default_name();
  EXPECT_EQ(d.name, "DR");
  ext_drude_model e;
  e.name = "x";
  e.set_default_name();
  EXPECT_EQ(e.name, "EDR");
  const_refr_index n;
  n.name = "x";
  n.set_default_name();
  EXPECT_EQ(n.name, "n0");
  // With a single parameter there is nothing to search for: every name leads to number 1, even one
  // that does not occur.
  EXPECT_EQ(n.parameter_index_by_name("anything"), 1);
  dielectric_background b;
  b.name = "x";
  b.set_default_name();
  EXPECT_EQ(b.name, "Noname");
  EXPECT_EQ(b.distance_to_wavenumber(5.0f), -1.0f);
  brendel_osc o;
  o.omega_to = 1234.4f;
  o.set_default_name();
  EXPECT_EQ(o.name, "    1234");
}

TEST(SusceptibilityDisplay, StaysWithin60Characters) {
  for (const std::string& type : all_types) {
    auto t = susceptibility_types().create(type);
    t->make_display();
    EXPECT_LE(t->display.size(), susceptibility_display_capacity) << type;
    EXPECT_NE(t->display, "") << type;
  }
}

// ---------------------------------------------------------------------------
// Edit dialogs

class SusceptibilityDialog : public ::testing::Test {
 protected:
  // The service that was active before is parked in previous_ui_, so TearDown can hand it back and
  // messages of other tests do not end up in this log.
  void SetUp() override {
    ui_ = &install_headless(&previous_ui_);
  }
  void TearDown() override {
    // The runners set by the tests capture local variables by reference, and those are gone once
    // the test body ends. The runner is therefore removed here and never outlives them.
    set_term_dialog_runner({});
    set_user_interaction_service(std::move(previous_ui_));
  }
  // Borrowed pointer to the installed service, not an owner; it must not be used after TearDown
  // has put the previous service back.
  headless_interaction* ui_ = nullptr;
  std::unique_ptr<user_interaction> previous_ui_;
};

TEST_F(SusceptibilityDialog, WithoutARunnerEditDoesNothing) {
  drude_model d;
  d.edit();
  EXPECT_TRUE(ui_->log().empty());
}

TEST_F(SusceptibilityDialog, FieldsAreFilledWithTheirDecimalsAndStoredOnOk) {
  std::vector<std::string> shown;
  // The runner stands in for the user: it sees the filled fields, types into them and returns the
  // button that closes the dialog.
  set_term_dialog_runner([&](term_dialog& d) {
    EXPECT_EQ(d.caption, "Drude model");
    for (const auto& f : d.fields) shown.push_back(f.label + "=" + f.text);
    d.fields[0].text = "2500.5";
    d.fields[2].text = "Free electrons";
    return dialog_close::ok;
  });
  drude_model d;
  d.edit();
  ASSERT_EQ(shown.size(), 4u);
  // Numbers are right-aligned to ten characters with the decimals of their field, two for the
  // frequencies and four for the mass, while the name is shown without padding.
  EXPECT_EQ(shown[0], "Plasma frequency=   1000.00");
  EXPECT_EQ(shown[1], "Damping constant=    100.00");
  EXPECT_EQ(shown[2], "Name=DR");
  EXPECT_EQ(shown[3], "Effective mass : =    1.0000");
  EXPECT_EQ(d.omega_p, 2500.5f);
  EXPECT_EQ(d.name, "Free electrons");
  EXPECT_TRUE(ui_->log().empty());
}

TEST_F(SusceptibilityDialog, BadFieldShowsIncorrectValuesKeepsTypedTextAndStoresTheOthers) {
  int calls = 0;
  set_term_dialog_runner([&](term_dialog& d) {
    ++calls;
    // The first call types one good and one bad value and presses OK. The second call finds the
    // dialog open again and cancels, which ends the loop inside edit().
    if (calls == 1) {
      d.fields[0].text = "600";   // resonance frequency
      d.fields[1].text = "x12";  // oscillator strength: does not convert
      return dialog_close::ok;
    }
    EXPECT_EQ(d.fields[1].text, "x12");  // the dialog comes back as the user left it
    return dialog_close::cancel;
  });
  damp_harm_osc h;
  h.edit();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(h.omega_to, 600.0f);  // already stored by the failed OK
  // The refused field keeps its default of 500. Cancel does not undo the resonance frequency,
  // which the OK before it had already stored.
  EXPECT_EQ(h.omega_p, 500.0f);
  const auto log = ui_->log();
  ASSERT_EQ(log.size(), 1u);  // the oscillator is silent on Cancel
  EXPECT_EQ(log[0].caption, "Susceptibility parameters");
  EXPECT_EQ(log[0].text, "Incorrect values");
}

TEST_F(SusceptibilityDialog, CancelMessageOnlyForBackgroundAndDrudeTypes) {
  set_term_dialog_runner([](term_dialog&) { return dialog_close::cancel; });
  for (const std::string& type : all_types) {
    // The log belongs to the fixture and would otherwise carry the message of the previous type
    // into the next count.
    ui_->clear_log();
    auto t = susceptibility_types().create(type);
    t->edit();
    const bool expected =
        type == "Dielectric background" || type == "Drude model" || type == "Extended Drude model";
    ASSERT_EQ(ui_->log().size(), expected ? 1u : 0u) << type;
    if (expected) {
      EXPECT_EQ(ui_->log()[0].text, "Cancelled");
      EXPECT_EQ(ui_->log()[0].caption, "Susceptibility dialog");
    }
  }
}

TEST_F(SusceptibilityDialog, OtherClosingShowsTheDialogAgainAndLongNamesAreCut) {
  int calls = 0;
  set_term_dialog_runner([&](term_dialog& d) {
    // Closing the dialog by neither OK nor Cancel twice makes edit() show it again; the third call
    // answers with OK and ends it.
    if (++calls < 3) return dialog_close::other;
    d.fields.back().text = std::string(45, 'n');
    return dialog_close::ok;
  });
  debye_relaxation t;
  t.edit();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(t.name, std::string(30, 'n'));
}

namespace {

// Two lower-case digits per byte with the high half first, so 15 becomes "0f" and the text is
// always twice as long as the data.
std::string hex_of(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Compares floats by their 32 bits, which avoids rounding in decimal text and tells -0 from 0. The
// copy by memcpy is the defined way to do this; a pointer cast would break the aliasing rules.
std::uint32_t bits_of(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// A term of the type with every parameter set to a value of its own: the
// numeric dialog fields first (they reach the fields that are no fit
// parameters, such as the effective mass), then the fit parameters.
std::unique_ptr<susceptibility> filled_term(const std::string& type) {
  auto t = material_term_types().create(type);
  if (auto* g = dynamic_cast<gervais_osc*>(t.get())) {
    g->osc_name[1] = "B2";
    g->osc_name[4] = "E1u";
    g->update_take_this();
  }
  t->name = "term " + type.substr(0, 4);
  t->tilt_angle_theta = 12.5f;
  t->tilt_angle_phi = -3.25f;
  t->color_in_list = 0x00123456;
  term_dialog d;
  if (t->describe_dialog(d)) {
    // The fields get 1037.625, 1074.75 and so on. All these steps are multiples of 1/8 and exact
    // in a float, so the recorded bits do not depend on rounding.
    float v = 1000.5f;
    for (term_dialog_field& f : d.fields)
      if (f.number) *f.number = (v += 37.125f);
    // The loop wrote through the field pointers directly into the term, past its setters, so the
    // term has to be told afterwards, as after an OK.
    t->dialog_values_stored();
  }
  // Comes last, so a field that is also a fit parameter ends with the value from here, 2041.75 for
  // the first, and the remaining fields keep their dialog value.
  for (int k = 1; k <= t->no_of_fit_parameters(); ++k) t->set_fit_parameter(k, 2000.25f + 41.5f * k);
  return t;
}

// One line per type and generation: type, generation, the stored bytes in hex,
// then per fit parameter its name, decimals and value bits after reloading,
// the text and value bits of the numeric dialog rows, then the bits of chi(2345/cm) of the reloaded term.
std::string record_line(const std::string& type, float generation) {
  auto t = filled_term(type);
  object_stream s = stored(*t, generation);
  std::string line = type + "|" + std::to_string(generation) + "|" + hex_of(s.bytes());
  auto back = material_term_types().create(type);
  {
    // Limits the changed file generation to the load; the second store further down sets its own.
    file_generation g(generation);
    back->load_config(s);
  }
  EXPECT_TRUE(s.at_end()) << type << " at " << generation;
  for (int k = 1; k <= back->no_of_fit_parameters(); ++k) {
    int decimals = 0;
    float value = 0.0f;
    back->get_fit_parameter(k, decimals, value);
    line += "|" + back->name_of_fit_parameter(k) + ":" + std::to_string(decimals) + ":" +
            std::to_string(bits_of(value));
  }
  // The numeric dialog rows reach the stored fields that are no fit parameters.
  term_dialog d;
  // Uses the reloaded term, so the line shows what survived the stream. At generation 2.6 the
  // Drude mass therefore appears as its default 1, not as the value filled in before.
  if (back->describe_dialog(d))
    for (const term_dialog_field& f : d.fields)
      if (f.number) line += "|" + f.label + "=" + f.text + "=" + std::to_string(bits_of(*f.number));
  const std::complex<float> c = back->chi(2345.0f);
  line += "|" + std::to_string(bits_of(c.real())) + "," + std::to_string(bits_of(c.imag()));
  // Storing the reloaded term gives the same bytes again.
  EXPECT_EQ(hex_of(stored(*back, generation).bytes()), hex_of(s.bytes())) << type << " at " << generation;
  return line;
}

}  // namespace

// Every registered type stores and reloads its parameters as the recorded
// streams of the fixture hold them, byte for byte and value for value.
TEST(SusceptibilityStream, EveryTypeMatchesTheRecordedStreams) {
  std::vector<std::string> lines;
  // Two lines per type, the older generation first. They are matched with the fixture by position,
  // so the order of the registry is part of what the fixture records.
  for (const std::string& type : material_term_types().type_names())
    for (float generation : {2.6f, current_object_generation}) lines.push_back(record_line(type, generation));
  // Setting the variable writes the current lines to that path before the fixture is opened, so
  // they can be produced even while it is missing. The comparison still runs afterwards.
  if (const char* out = std::getenv("TERM_STREAM_FIXTURE_OUT")) {
    std::ofstream f(out, std::ios::binary);
    for (const std::string& l : lines) f << l << "\n";
  }
  // Binary mode keeps the bytes of the names and the line ends as they are, so the comparison does
  // not depend on the platform's newline conversion.
  std::ifstream in(std::string(TEST_DATA_DIR) + "/susceptibility_streams.txt", std::ios::binary);
  ASSERT_TRUE(in) << "fixture missing";
  std::vector<std::string> recorded;
  std::string l;
  while (std::getline(in, l))
    if (!l.empty() && l[0] != '#') recorded.push_back(l);
  // Has to be an ASSERT: with fewer recorded lines the loop below would index past the end of the
  // vector.
  ASSERT_EQ(lines.size(), recorded.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], recorded[i]);
}

// Every parameter of a term's table names its unit, and the units are the
// physics': chi is a pure number, so measuring every wavenumber in a unit
// half as large (nu and each parameter in 1/cm doubled, a parameter in
// (1/cm)^(1/2) times sqrt 2, pure numbers kept) leaves chi as it was. The OJL
// terms are the exception: their normalisation (nu/1e4)^2 + 10 fixes a scale.
TEST(SusceptibilityUnits, EveryParameterNamesTheUnitInWhichChiIsAPureNumber) {
  // Maps a unit to the power of the scale its parameter is multiplied by. With a scale of 2, 1000
  // in 1/cm becomes 2000, a value in (1/cm)^(1/2) grows by about 1.414, and a pure number stays.
  const std::map<std::string, double> exponent = {{"1/cm", 1.0}, {"1", 0.0}, {"(1/cm)^(1/2)", 0.5}};
  int checked = 0;
  for (const std::string& type : all_types) {
    SCOPED_TRACE(type);
    std::unique_ptr<susceptibility> t = susceptibility_types().create(type);
    auto* term = dynamic_cast<numeric_susceptibility*>(t.get());
    // Terms without a table of numeric parameters have no units to check and are left out; the
    // count at the end keeps this from emptying the test.
    if (!term) continue;
    const bool fixed_scale = type.starts_with("OJL");
    std::unique_ptr<susceptibility> scaled_term = susceptibility_types().create(type);
    auto* scaled = dynamic_cast<numeric_susceptibility*>(scaled_term.get());
    const double s = 2.0;
    for (int n = 1; n <= term->no_of_fit_parameters(); ++n) {
      const std::string unit = term->parameter_unit(n);
      EXPECT_FALSE(unit.empty()) << term->explanation_string(n);
      if (fixed_scale) {
        EXPECT_TRUE(unit == "1/cm" || unit == "1" || unit == "1e-6 cm^2") << unit;
        continue;
      }
      ASSERT_TRUE(exponent.count(unit)) << term->explanation_string(n) << ": " << unit;
      int decimals = 0;
      float value = 0.0f;
      term->get_fit_parameter(n, decimals, value);
      scaled->set_fit_parameter(n, static_cast<float>(value * std::pow(s, exponent.at(unit))));
    }
    if (fixed_scale) continue;
    ++checked;
    for (float nu : {300.0f, 1100.0f, 5200.0f, 17000.0f, 31000.0f}) {
      float re = 0, im = 0, re_s = 0, im_s = 0;
      term->calc(nu, re, im);
      scaled->calc(static_cast<float>(s * nu), re_s, im_s);
      // Makes the tolerance relative to the size of chi, since both sides are computed in single
      // precision: for a magnitude of 2 it is 2e-4. The small addend keeps it above zero where chi
      // vanishes.
      const double size = std::abs(std::complex<double>(re, im)) + 1e-6;
      EXPECT_NEAR(re_s, re, 1e-4 * size) << nu;
      EXPECT_NEAR(im_s, im, 1e-4 * size) << nu;
    }
  }
  // Of the 13 types the two OJL terms never count, which leaves at most 11. The lower bound fails
  // the test if the cast above starts to skip most of them.
  EXPECT_GE(checked, 8);
}
