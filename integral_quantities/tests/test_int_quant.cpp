// Integral quantities: the common record and list stream at the generation
// gates, the factory, grid edits, the fit deviation and formula calls, the
// weighting, colour, dominant wavelength, user-spectrum, stack, sound
// insulation and variation quantities, checked against values computed here
// from the published tables and the formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_spectrum_product.h"
#include "integral_quantities/int_quant_stack.h"
#include "integral_quantities/int_quant_thermal.h"
#include "integral_quantities/int_quant_weighting.h"
#include "integral_quantities/spectrum_color.h"
#include "spectra/xy_field.h"
#include "spectra/formula_field.h"

namespace {

// ----- test doubles ---------------------------------------------------------

struct fake_stack : iq_layer_stack {
  // R and T per wavenumber; gaps marks thick layers that are gas.
  std::function<void(float, float, float&, float&)> whole;
  // Its size is also the thick layer count, so a test that leaves it empty presents a coating with
  // no thick layers at all, and thick_layer_is_gas must then not be asked.
  std::vector<bool> gaps;
  std::vector<std::string> sound;
  float resistance = 1e20f;
  std::vector<std::string> calls;
  int thick_layer_count() const override { return static_cast<int>(gaps.size()); }
  bool thick_layer_is_gas(int j) const override { return gaps[static_cast<std::size_t>(j)]; }
  void compute_r_t(float wn, float angle, int, float& r, float& t) override { whole(wn, angle, r, t); }
  void compute_partial_r_t(int first, int last, float wn, float angle, int, float& r, float& t) override {
    // Logs the request as "first-last@angle" with the angle cut to whole degrees, for example
    // "4-5@180", so that a test can count which sections were asked for and from which side.
    calls.push_back(std::to_string(first) + "-" + std::to_string(last) + "@" + std::to_string(static_cast<int>(angle)));
    // sections from 0: a front pane R 0.1 T 0.8; sections behind: R 0.2 T 0.7
    r = first == 0 ? 0.1f : 0.2f;
    t = first == 0 ? 0.8f : 0.7f;
    (void)last;
    (void)wn;
  }
  float sheet_resistance() override { return resistance; }
  std::vector<std::string> sound_insulation_stack() override { return sound; }
};

// A spectrum whose curves are plain functions of the wavenumber. The defaults give 0 everywhere
// and no stack, so a test sets just the part its quantity reads.
struct fake_spectrum : iq_spectrum {
  std::string my_name;
  std::function<float(float)> sim = [](float) { return 0.0f; };
  std::function<float(float)> meas = [](float) { return 0.0f; };
  // Borrowed, not owned: the test's stack has to outlive any compute that walks it. Null stands
  // for a spectrum without a layer stack.
  fake_stack* stack = nullptr;
  float angle = 0.0f;
  int recalcs = 0;
  std::vector<float> angles_seen;
  explicit fake_spectrum(std::string n) : my_name(std::move(n)) {}
  std::string name() const override { return my_name; }
  float interpol(float wn) const override { return sim(wn); }
  float experiment_interpol(float wn) const override { return meas(wn); }
  iq_layer_stack* layer_stack() override { return stack; }
  float incidence_angle() const override { return angle; }
  void set_incidence_angle(float a) override { angle = a; }
  // Notes the angle in force at the moment of the call, so the list also holds the recalculation
  // that follows when a quantity puts the old angle back.
  void recalc() override {
    ++recalcs;
    angles_seen.push_back(angle);
  }
};

struct fake_sources : integral_quantity_sources {
  // Held through pointers so that the references returned by add, and the raw pointers kept in
  // the_spectrum_object, stay valid when a later add makes the vector grow.
  std::vector<std::unique_ptr<fake_spectrum>> spectra;
  bool engine = false;
  fake_spectrum& add(const std::string& name) {
    spectra.push_back(std::make_unique<fake_spectrum>(name));
    return *spectra.back();
  }
  int spectrum_count() const override { return static_cast<int>(spectra.size()); }
  // There is no range check, so the index has to lie in 0 to spectrum_count() - 1. Code that reads
  // an index from a stream must test it before it asks here.
  iq_spectrum* spectrum(int i) override { return spectra[static_cast<std::size_t>(i)].get(); }
  bool owned_by_engine() const override { return engine; }
};

// ----- the published tables, read here --------------------------------------

std::vector<std::vector<double>> read_csv(const std::string& name) {
  std::ifstream f(std::string(REFERENCE_DATA_DIR) + "/" + name);
  // Throws instead of returning no rows, since a sum over an empty table would turn a missing file
  // into 0 / 0 or a wrong expected value.
  if (!f) throw std::runtime_error("reference table missing: " + name);
  std::vector<std::vector<double>> rows;
  std::string line;
  // Drops the heading line. From there on std::stod throws for a cell that is not a number, so a
  // second heading or an empty cell ends the test.
  std::getline(f, line);
  while (std::getline(f, line)) {
    std::vector<double> row;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) row.push_back(std::stod(cell));
    rows.push_back(row);
  }
  return rows;
}

// A glass-like transmittance: green-tinted, dropping in the UV and near IR.
float glass_t(float wavenumber) {
  // Wavenumbers are in 1/cm, so 1e7 divided by one gives nanometres: 20000 becomes 500 nm. The
  // same conversion is used the other way round wherever a table row in nm is looked up in a
  // curve.
  const double nm = 1e7 / wavenumber;
  // A Gaussian centred at 540 nm times a smooth step at 330 nm. At 330 nm the step is exactly one
  // half; some 40 nm lower it is below 0.01, which gives the UV weights a steep edge to work on.
  return static_cast<float>(0.88 * std::exp(-std::pow((nm - 540.0) / 900.0, 2)) *
                            (1.0 / (1.0 + std::exp(-(nm - 330.0) / 8.0))));
}

class IntQuant : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_color_factors();
    // Both versions are process-wide. They are set here as well as in TearDown, because the tests
    // change file_object_version in mid-test and leave it changed.
    program_object_version = current_object_generation;
    file_object_version = current_object_generation;
  }
  void TearDown() override {
    program_object_version = current_object_generation;
    file_object_version = current_object_generation;
  }
};

// ----- record and list stream -------------------------------------------------

TEST_F(IntQuant, EveryTypeNameRoundTripsThroughTheListAtTheGates) {
  fake_sources src;
  src.add("Sample A").sim = [](float) { return 0.5f; };
  src.add("Sample B");
  // Every gate of the common record and of the classes, each side of it.
  for (float gen : {current_object_generation, 4.75f, 4.74f, 4.61f, 4.2f, 4.07f, 4.01f, 3.78f, 3.57f, 3.49f, 3.47f,
                    3.22f, 3.21f, 3.0f, 2.14f, 2.0f}) {
    // Each type is stored alone in its own list, so a record that reads too much or too little is
    // pinned to one type and one generation by the trace line.
    for (const std::string& type : integral_quantity_type_names()) {
      SCOPED_TRACE(type + " at " + std::to_string(gen));
      Tint_quant_list list;
      list.the_spectra = &src;
      integral_quantity* q = list.new_item(type);
      ASSERT_NE(q, nullptr);
      // The stored values differ from each other, and the second spectrum is chosen instead of the
      // first, so that swapped fields or an index that falls back to 0 would show.
      q->thevalue = 0.25f;
      q->target_value = 0.5f;
      q->the_spectrum_object = src.spectrum(1);
      q->spectrum_internal = 1;
      q->nickname = "nick";
      object_stream s;
      {
        // The override covers the writing alone. Loading goes by file_object_version, which is set
        // separately below, just as a program of the current generation meets an old file.
        generation_override over(gen);
        list.store_config(s);
      }
      Tint_quant_list loaded;
      loaded.the_spectra = &src;
      file_object_version = gen;
      s.seek(0);
      loaded.load_config(s);
      // Ending exactly at the end of the stream is what shows that reader and writer agree on the
      // fields of this generation. A skipped or extra field would otherwise shift whatever follows
      // in a larger file.
      EXPECT_TRUE(s.at_end());
      ASSERT_EQ(loaded.item_count(), 1);
      const integral_quantity& r = *loaded.item(0);
      EXPECT_EQ(r.type_spec, q->type_spec);
      EXPECT_EQ(r.thevalue, 0.25f);
      EXPECT_EQ(r.the_spectrum_object, src.spectrum(1));
      EXPECT_EQ(r.spectrum_internal, 1);
      // Below its gate the nickname is not in the record, so the loaded item has an empty one. The
      // other fields compared here have to survive at all the generations listed.
      EXPECT_EQ(r.nickname, generation_above(gen, gate_iq_display) ? "nick" : "");
      // The loaded list writes the same bytes again.
      object_stream again;
      {
        generation_override over(gen);
        loaded.store_config(again);
      }
      // Comparing the bytes covers the fields not checked by hand above, including those of the
      // derived classes.
      EXPECT_EQ(again.bytes(), s.bytes());
    }
  }
}

TEST_F(IntQuant, AcceptedAliasesStoreTheirClassName) {
  // Maps the name asked for to a pair: first the type_spec that gets stored, then the text
  // quantity() shows. The two can differ, as for the DIN 67507 transmittance, so code that looks
  // up a stored type must not use the display text.
  const std::map<std::string, std::pair<std::string, std::string>> cases = {
      {"NFRC U-value (winter)", {"NFRC U-value", "NFRC U-value"}},
      {"Solar transmittance (DIN 67507)", {"Solar direct transmittance", "Solar transmittance (DIN 67507)"}},
      {"Color matching index", {"Color rendering index", "Color rendering index"}},
      {"Light Reflectance", {"Light reflectance (D65)", "Light reflectance (D65)"}},
      {"qe (ISO 9050)", {"qe (ISO 9050)", "qe (ISO 9050)"}},
      {"Sound insulation", {"Sound insulation Rw", "Sound insulation Rw"}}};
  for (const auto& [name, expected] : cases) {
    auto q = create_integral_quantity(name);
    ASSERT_NE(q, nullptr) << name;
    EXPECT_EQ(q->type_spec, expected.first);
    EXPECT_EQ(q->quantity(), expected.second);
  }
  // 139 selection entries: 113 names and 26 separators, each name creatable.
  const auto& sel = integral_quantity_type_selection();
  EXPECT_EQ(sel.size(), 139u);
  int blanks = 0;
  for (const auto& e : sel) {
    // An empty entry is a separator of the selection and is not passed to the factory. The two
    // counts are linked: 113 names plus 26 separators make the 139 entries.
    if (e.empty())
      ++blanks;
    else
      EXPECT_NE(create_integral_quantity(e), nullptr) << e;
  }
  EXPECT_EQ(blanks, 26);
  EXPECT_EQ(integral_quantity_type_names().size(), 139u);
}

TEST_F(IntQuant, UnknownTypeNameFailsTheLoadAndKeepsTheList) {
  fake_sources src;
  Tint_quant_list list;
  list.the_spectra = &src;
  list.new_item("Light transmittance (D65)");
  list.new_item("Color coordinate");
  object_stream s;
  list.store_config(s);
  // Rename the second item's type in the stream.
  std::vector<std::uint8_t> bytes = s.bytes();
  const std::string old_name = "Color coordinate";
  // Finds the first place where the name occurs in the stream. One letter is then exchanged, which
  // keeps all lengths and positions, so the load fails over the name and not over a damaged
  // layout.
  auto it = std::search(bytes.begin(), bytes.end(), old_name.begin(), old_name.end());
  ASSERT_NE(it, bytes.end());
  *it = 'X';
  Tint_quant_list target;
  target.the_spectra = &src;
  // The list to be loaded already holds an item of another type. That makes it possible to tell a
  // list left alone from one emptied or half filled before the error: the first item in the stream
  // is valid and is read before the bad one.
  target.new_item("Purity");
  object_stream bad(bytes);
  try {
    target.load_config(bad);
    FAIL() << "load should fail";
  } catch (const stream_error& e) {
    EXPECT_NE(std::string(e.what()).find("Xolor coordinate"), std::string::npos);
  }
  ASSERT_EQ(target.item_count(), 1);
  EXPECT_EQ(target.item(0)->type_spec, "Purity");
  // A stream cut short fails as cleanly.
  std::vector<std::uint8_t> cut(s.bytes().begin(), s.bytes().end() - 5);
  // The last five bytes are missing here, so the failure comes at the end of the load, after the
  // items have started to arrive. The old item still has to be there.
  object_stream short_stream(cut);
  EXPECT_THROW(target.load_config(short_stream), stream_error);
  EXPECT_EQ(target.item_count(), 1);
}

TEST_F(IntQuant, RecordGatesAndSpectrumIndexes) {
  fake_sources src;
  src.add("A");
  src.add("B");
  struct gate_case {
    float gen;
    bool penalty, internal;
  };
  // The three generations lie on both sides of two gates: 3.57 has neither field, 3.58 adds the
  // penalty formula, 4.61 adds the internal quantity's name as well.
  for (gate_case c : {gate_case{3.57f, false, false}, gate_case{3.58f, true, false}, gate_case{4.61f, true, true}}) {
    light_t_d65 q;
    q.spec_list = &src;
    q.penalty_shape_function = "ABS(Z)";
    q.my_internal_quantity = "temperature pane 1";
    object_stream s;
    {
      generation_override over(c.gen);
      q.store_config(s);
    }
    light_t_d65 r;
    r.spec_list = &src;
    file_object_version = c.gen;
    s.seek(0);
    r.load_config(s);
    EXPECT_TRUE(s.at_end());
    EXPECT_EQ(r.penalty_shape_function.empty(), !c.penalty) << c.gen;
    // Loading has to build the evaluator from the stored text too. With the text alone the fit
    // would not apply the penalty formula until someone called build_penalty_shape_func.
    EXPECT_EQ(r.penalty_shape_func != nullptr, c.penalty);
    EXPECT_EQ(r.my_internal_quantity.empty(), !c.internal) << c.gen;
  }
  // Index -1 removes the spectrum, -2 and out-of-range keep the assignment.
  for (std::int32_t index : {-1, -2, 2, 1}) {
    // A record written by hand in the field order of generation 2.0, which allows indexes that
    // storing a real quantity would not produce. The third field is the spectrum index under test.
    object_stream s;
    s.write_f32(0);
    s.write_f32(0);
    s.write_i32(index);
    s.write_i32(0);
    s.write_bool(false);
    s.write_f32(1);
    file_object_version = 2.0f;
    s.seek(0);
    light_t_d65 r;
    r.spec_list = &src;
    // Starts from the first spectrum so that "kept" and "removed" can be told apart. With two
    // spectra index 2 is the first one out of range, and index 1 moves the assignment to the
    // second.
    r.the_spectrum_object = src.spectrum(0);
    r.load_config(s);
    iq_spectrum* expected = index == -1 ? nullptr : index == 1 ? src.spectrum(1) : src.spectrum(0);
    EXPECT_EQ(r.the_spectrum_object, expected) << index;
  }
}

TEST_F(IntQuant, StoringForATooOldGenerationWarnsOnceAndWrites) {
  auto* ui = dynamic_cast<headless_interaction*>(&user_interaction_service());
  ASSERT_NE(ui, nullptr);
  // The interaction service is shared by the whole process, so messages from earlier tests have to
  // go before the count of exactly one below means anything.
  ui->clear_log();
  sound_insulation_rw q;  // required 4.54
  object_stream s;
  {
    generation_override over(4.0f);
    q.store_config(s);
  }
  // The message is a warning, not a refusal: the record is written all the same, so that the rest
  // of a file being stored does not lose its place.
  EXPECT_GT(s.size(), 0u);
  const auto log = ui->log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].text.find("Required object generation: 4.5400"), std::string::npos);
  EXPECT_NE(log[0].text.find("Integral quantity reports error!!"), std::string::npos);
}

// ----- grid, display and the fit ----------------------------------------------

TEST_F(IntQuant, GridEditsNamesAndDisplay) {
  fake_sources src;
  Tint_quant_list list;
  list.the_spectra = &src;
  integral_quantity* q = list.new_item("Solar direct transmittance");
  EXPECT_EQ(q->the_spectrum_object, nullptr);
  EXPECT_EQ(q->full_name(), "Solar transmittance (DIN 67507)");
  // Column 7 edits the weight. Text that is not a number is refused and leaves the old weight of 1
  // in place.
  EXPECT_FALSE(q->accept_value(7, "abc"));
  EXPECT_EQ(q->weight, 1.0f);
  EXPECT_TRUE(q->accept_value(7, "0.5"));
  EXPECT_EQ(q->weight, 0.5f);
  EXPECT_TRUE(q->accept_value(3, ""));  // no spectra: none
  EXPECT_EQ(q->the_spectrum_object, nullptr);
  src.add("S1");
  src.add("S2");
  src.add("S3");
  // Column 3 ignores its text and steps on: from no spectrum to the first, then 1, 2 and round to
  // 0 again.
  for (int expected : {0, 1, 2, 0}) {
    q->accept_value(3, "");
    EXPECT_EQ(q->the_spectrum_object, src.spectrum(expected));
  }
  // Stepping the spectrum does not choose between simulation and experiment. That stays at -1,
  // unset, until column 4 is edited.
  EXPECT_EQ(q->spectrum_internal, -1);
  for (int expected : {0, 1, 0}) {
    q->accept_value(4, "");
    EXPECT_EQ(q->spectrum_internal, expected);
  }
  EXPECT_EQ(q->full_name(), "Solar transmittance (DIN 67507) (S1, Simulation) ");
  // Backwards (F5): the previous spectrum wraps to the last; unset steps to the first; sim/exp from unset to 1.
  q->the_spectrum_object = nullptr;
  // Going back from unset gives index 0 and not the last one; from 0 it wraps to 2, then 1 and 0.
  // Unset is therefore not treated as a position before the first spectrum.
  for (int expected : {0, 2, 1, 0, 2}) {
    q->step_choice(3, false);
    EXPECT_EQ(q->the_spectrum_object, src.spectrum(expected));
  }
  q->spectrum_internal = -1;
  // With two choices going back looks like going forward, except at the start: unset goes to 1
  // here, while the forward step above went to 0.
  for (int expected : {1, 0, 1}) {
    q->step_choice(4, false);
    EXPECT_EQ(q->spectrum_internal, expected);
  }
  EXPECT_FALSE(q->step_choice(6, true));
  q->the_spectrum_object = src.spectrum(0);
  q->spectrum_internal = 0;
  // Values are kept as plain fractions and scaled for display only: 0.8531 times 100 with one
  // decimal reads 85.3. The fit and formula calls work with the unscaled number.
  q->factor = 100;
  q->decimals = 1;
  q->thevalue = 0.8531f;
  EXPECT_EQ(trim(q->value_string()), "85.3");
  q->the_unit = "%";
  EXPECT_EQ(trim(q->value_string()), "85.3  %");
  // The program-wide extra digits add to the quantity's own.
  int_quant_additional_decimals = 2;
  // One own decimal plus two extra ones make three, so 0.8531 reads 85.310 and 0.80125 reads
  // 80.125. The target follows the same rule as the value.
  q->target_value = 0.80125f;
  EXPECT_EQ(trim(q->value_string()), "85.310  %");
  EXPECT_EQ(trim(q->target_value_string()), "80.125  %");
  // This is a program-wide setting, so it must go back to 0 here; otherwise the names and cells
  // checked below, and later tests, would show more digits.
  int_quant_additional_decimals = 0;
  EXPECT_EQ(q->name_plus_unit(), "Solar transmittance (DIN 67507) (S1, Simulation)  [%]");
  // Grid rows count from 1, row 0 being left to the headings, so row 1 is item(0).
  EXPECT_EQ(list.cell_name(1, 4), "Simulation");
  EXPECT_EQ(list.cell_name(1, 5), "Off");
  // The value column: the number of a computed quantity, none of one that
  // could not be computed (never a 0 that reads as a result).
  for (const bool valid : {true, false}) {
    q->valid_result = valid;
    EXPECT_EQ(trim(list.cell_name(1, 1)), valid ? "85.3  %" : "---");
  }
  q->valid_result = true;
  // A new item goes before the selected row; with spectra it gets the first one.
  list.new_item("Purity");
  list.new_item("Tuv");
  // The selected row counts from 1 and the items from 0: row 2 is item(1), so the new item takes
  // index 1 and pushes the former one down.
  list.grid_row = 2;
  integral_quantity* inserted = list.new_item("Delta E");
  EXPECT_EQ(list.item(1), inserted);
  EXPECT_EQ(inserted->the_spectrum_object, src.spectrum(0));
  EXPECT_EQ(inserted->spectrum_internal, 0);
  // An unknown name adds nothing and returns null, and last_created_object goes on pointing at the
  // item made before.
  EXPECT_EQ(list.new_item("No such quantity"), nullptr);
  EXPECT_EQ(list.last_created_object, inserted);
}

TEST_F(IntQuant, FitDeviationAndPenaltyShape) {
  Tint_quant_list list;
  // An empty list has nothing to fit and gives 0.
  EXPECT_EQ(list.fit_deviation(), 0.0f);
  integral_quantity* q = list.new_item("Tuv");
  q->optimization = true;
  q->thevalue = 0.8f;
  q->valid_result = true;
  q->target_value = 0.7f;
  q->weight = 2.0f;
  EXPECT_TRUE(list.fit_target());
  // Weight times squared difference: 2 * (0.8 - 0.7)^2 = 0.02.
  EXPECT_NEAR(list.fit_deviation(), 0.02f, 1e-6f);
  // Z is the value minus the target, and the formula replaces the square while the weight still
  // applies: 2 * |0.1| = 0.2. Changing the text has no effect until build_penalty_shape_func has
  // run.
  q->penalty_shape_function = "ABS(Z)";
  q->build_penalty_shape_func();
  EXPECT_NEAR(list.fit_deviation(), 0.2f, 1e-6f);
  // A formula that does not parse falls back to the squared difference, so the result is 0.02
  // again and not 0 or an error.
  q->penalty_shape_function = "2*";
  q->build_penalty_shape_func();
  EXPECT_NEAR(list.fit_deviation(), 0.02f, 1e-6f);
}

// A glazing whose U-value cannot be computed (no stack to walk, or equal
// climates) gives the fit a finite penalty and one message, however often the
// fit asks; a penalty formula that fails or overflows does not make the
// deviation infinite either.
TEST_F(IntQuant, FitDeviationOfQuantitiesWithoutResultIsFinite) {
  Tint_quant_list list;
  integral_quantity* u_value = list.new_item("NFRC U-value");
  ASSERT_NE(u_value, nullptr);
  u_value->thevalue = 5.0f;  // a stale value from before must not count
  u_value->compute();
  ASSERT_FALSE(u_value->valid_result);
  u_value->optimization = true;
  u_value->target_value = 1.1f;
  u_value->weight = 2.0f;
  // Counts the board's lines that report a missing deviation. The count runs on through the whole
  // test, since the board is cleared just once, so the later expectations of 2 and 3 include the
  // earlier messages.
  auto said = [] {
    int n = 0;
    for (const std::string& l : message_board().lines())
      n += l.find("gives the fit no deviation") != std::string::npos;
    return n;
  };
  message_board().clear();
  for (int evaluation = 0; evaluation < 5; ++evaluation) {
    const float d = list.fit_deviation();
    EXPECT_TRUE(std::isfinite(d));
    // The weight of 2 applies to the penalty as well. If the old value of 5 still counted, the
    // result would be 2 * (5 - 1.1)^2 = 30.42 instead.
    EXPECT_EQ(d, 2.0f * Tint_quant_list::no_result_penalty);
  }
  EXPECT_EQ(said(), 1);
  // Beside a quantity with a result, the penalty adds to its squared difference.
  integral_quantity* tuv = list.new_item("Tuv");
  tuv->optimization = true;
  tuv->valid_result = true;
  tuv->thevalue = 0.5f;
  tuv->target_value = 0.25f;
  // The Tuv has the default weight of 1, so it adds (0.5 - 0.25)^2 = 0.0625 to the two penalties
  // of the U-value.
  EXPECT_FLOAT_EQ(list.fit_deviation(), 2.0f * Tint_quant_list::no_result_penalty + 0.0625f);
  // Penalty formulas that fail or overflow (the evaluator's failure value).
  for (const char* formula : {"1/0", "EXP(1E5)", "LN(0-Z)"}) {
    // With Z = 0.25 these are a division by zero, an overflow and the logarithm of -0.25. In each
    // case the Tuv counts as one penalty at weight 1, which with the U-value's two makes three.
    tuv->penalty_shape_function = formula;
    tuv->build_penalty_shape_func();
    const float d = list.fit_deviation();
    EXPECT_TRUE(std::isfinite(d)) << formula;
    EXPECT_FLOAT_EQ(d, 3.0f * Tint_quant_list::no_result_penalty) << formula;
  }
  // Weights that would overflow hold the deviation at the largest Single.
  tuv->weight = 3e38f;
  // Both weights are close to the largest Single, about 3.4e38, so neither the weighted terms nor
  // their sum can be left to plain Single arithmetic: an infinite deviation would give the fit
  // nothing to compare.
  u_value->weight = 3e38f;
  EXPECT_TRUE(std::isfinite(list.fit_deviation()));
  EXPECT_EQ(said(), 2);  // the Tuv's formula once, the U-value not again
  // Once the quantity has a result again, a later failure is said again.
  u_value->valid_result = true;
  // The value now equals the target, so the U-value adds 0 and the next deviation is the Tuv's
  // 0.0625 alone.
  u_value->thevalue = 1.1f;
  u_value->weight = 1.0f;
  tuv->weight = 1.0f;
  tuv->penalty_shape_function.clear();
  tuv->build_penalty_shape_func();
  // This evaluation is needed for more than its number: it is where the list sees the U-value with
  // a result, so that the failure after the next compute counts as new and is reported a third
  // time.
  EXPECT_FLOAT_EQ(list.fit_deviation(), 0.0625f);
  u_value->compute();
  EXPECT_EQ(list.fit_deviation(), Tint_quant_list::no_result_penalty + 0.0625f);
  EXPECT_EQ(said(), 3);
}

TEST_F(IntQuant, FormulaCallsSearchAndSheetResistanceTarget) {
  fake_sources src;
  src.add("Sample A");
  Tint_quant_list list;
  list.the_spectra = &src;
  integral_quantity* q = list.new_item("Light transmittance (D65)");
  q->thevalue = 0.7f;
  q->target_value = 0.6f;
  q->factor = 100;
  float v = -1;
  // The second text names the spectrum and then simulation or experiment, and case does not
  // matter. The result is the stored 0.7, without the display factor of 100.
  EXPECT_TRUE(list.evaluate_string("Light transmittance (D65)", "sample a, Simulation", v));
  EXPECT_FLOAT_EQ(v, 0.7f);
  // "target value" in small letters picks the target. The next call shows that this word, unlike
  // the spectrum's name, is matched with its case: written with capitals it is taken for the name
  // of an internal quantity.
  EXPECT_TRUE(list.evaluate_string("Light transmittance (D65)", "Sample A, simulation, target value", v));
  EXPECT_FLOAT_EQ(v, 0.6f);
  EXPECT_TRUE(list.evaluate_string("Light transmittance (D65)", "Sample A, simulation, Target Value", v));
  EXPECT_FLOAT_EQ(v, 0.0f);  // an internal quantity this class does not have
  // The -1 shows that a call which finds no matching item returns false and leaves the caller's
  // variable as it was. The item here is set to simulation, so asking for the experiment does not
  // match.
  v = -1;
  EXPECT_FALSE(list.evaluate_string("Light transmittance (D65)", "Sample A, experiment", v));
  EXPECT_EQ(v, -1);
  bool found = false;
  // A part of the name is enough here and case is ignored. Unlike evaluate_string this gives the
  // displayed number, 0.7 * 100 = 70.
  EXPECT_FLOAT_EQ(list.get_number_from_search_string("TRANSMITTANCE", found), 70.0f);
  EXPECT_TRUE(found);
  integral_quantity* r = list.new_item("Sheet resistance");
  // The measured value has to reach the item by its type even though a nickname is set, and must
  // leave the targets of other types alone.
  r->nickname = "Sheet resistance fit";
  list.import_measured_sheet_resistance(12.5f);
  EXPECT_EQ(r->target_value, 12.5f);
  EXPECT_EQ(q->target_value, 0.6f);
  // The list has two items, so index 5 is out of range and reads as 0.
  EXPECT_EQ(list.value_of_int_quant(5), 0.0f);
}

TEST_F(IntQuant, TiltAngleAndClimateHandOver) {
  std::string message;
  // The angle has to be whole degrees from 0 to 180. Refused text comes back in the message, so
  // that the user sees what was typed.
  EXPECT_FALSE(Tint_quant_list::tilt_angle_from_text("45.5", message));
  EXPECT_EQ(message, "45.5 could not be converted to an angle! Try again ...");
  EXPECT_FALSE(Tint_quant_list::tilt_angle_from_text("-1", message));
  EXPECT_EQ(Tint_quant_list::tilt_angle_from_text("0", message), 0);
  EXPECT_EQ(Tint_quant_list::tilt_angle_from_text("180", message), 180);
  Tint_quant_list list;
  auto* uq = dynamic_cast<u*>(list.new_item("g (EN 410)"));
  auto* pt = dynamic_cast<first_pane_temperature*>(list.new_item("Temperature 3rd pane"));
  auto* iso = dynamic_cast<pane_1_temperature_ISO52022_3*>(list.new_item("Temperature pane 2 (ISO52022)"));
  // Stops here if one of the names no longer creates the class expected, since the pointers are
  // used without further checks.
  ASSERT_TRUE(uq && pt && iso);
  list.set_window_tilt_angle(45);
  EXPECT_EQ(uq->tilt_angle, 45.0f);
  // Two climates in a row: inside 20, outside 0, coefficients 8 and 23 and power 1000, then 21, 5,
  // 3, 17 and 400 for the ISO 52022 quantities. The final true says that the temperatures are in
  // Celsius.
  list.temperature_settings(20, 0, 8, 23, 1000, 21, 5, 3, 17, 400, true);
  // The quantities hold kelvin, so 20 becomes 20 + 273.15 = 293.15, and the outside 5 of the
  // second climate becomes 278.15.
  EXPECT_FLOAT_EQ(pt->ti, 293.15f);
  EXPECT_FLOAT_EQ(iso->ta, 278.15f);
  EXPECT_EQ(iso->solar_power, 400.0f);
  EXPECT_FALSE(pt->flag_kelvin);
  float ti, ta, hi, he, p, iti, ita, ihi, ihe, ip;
  bool celsius = false;
  list.get_temperature_settings(ti, ta, hi, he, p, iti, ita, ihi, ihe, ip, celsius);
  EXPECT_TRUE(celsius);
  // A tolerance is needed because adding and then taking off 273.15 in Single rounds. The power
  // and the coefficients are passed through unconverted and compare exactly.
  EXPECT_NEAR(ti, 20.0f, 1e-4f);
  EXPECT_EQ(p, 1000.0f);
  EXPECT_NEAR(ita, 5.0f, 1e-4f);
  EXPECT_EQ(ihe, 17.0f);
}

TEST_F(IntQuant, WordTablesFollowTheirGates) {
  // At 3.2 neither table is in the stream, at 3.21 the foils are, and at 3.22 the gases as well.
  // The limits in the checks lie between these numbers, so that Single rounding of a generation
  // cannot turn a comparison.
  for (float gen : {3.2f, 3.21f, 3.22f}) {
    Tint_quant_list list;
    list.sound_insulation_foils->new_word("PVB");
    list.sound_insulation_gases->new_word("Argon");
    object_stream s;
    {
      generation_override over(gen);
      list.store_config(s);
    }
    Tint_quant_list loaded;
    file_object_version = gen;
    s.seek(0);
    loaded.load_config(s);
    EXPECT_TRUE(s.at_end());
    EXPECT_EQ(loaded.sound_insulation_foils->word_known("PVB"), gen > 3.2f) << gen;
    EXPECT_EQ(loaded.sound_insulation_gases->word_known("Argon"), gen > 3.215f) << gen;
  }
}

// ----- weighting quantities -----------------------------------------------------

TEST_F(IntQuant, ConstantSpectrumGivesItsValueForEveryStandard) {
  fake_sources src;
  src.add("flat").sim = [](float) { return 0.8f; };
  for (const char* type :
       {"Light transmittance (D65)", "Light reflectance (A)", "Light transmittance (C)", "NFRC VTc",
        "Solar direct transmittance", "Solar reflectance (EN 410)", "Solar transmittance (ISO 9050)",
        "Solar transmittance (P.Moon)", "Solar reflectance (SolarPACES)", "UV transmission (EN 410)",
        "UV transmission (ISO 9050)", "CIE damage factor (ISO 9050)", "Skin damage factor (ISO 9050)",
        "UV transm. A (ISO 13837)", "UV transm. B (ISO 13837)", "NFRC 300-2004 solar average", "Tuv", "Tdw-ISO"}) {
    auto q = create_integral_quantity(type);
    q->spec_list = &src;
    q->the_spectrum_object = src.spectrum(0);
    q->compute();
    EXPECT_TRUE(q->valid_result) << type;
    // A weighted mean of a constant is that constant, whatever the weights. The tolerance leaves
    // room for published weights that do not add up to exactly 1.
    EXPECT_NEAR(q->thevalue, 0.8f, 2e-3f) << type;
  }
  const color_factors& cf = ensure_color_factors();
  double a = 0;
  // This quantity is a plain weighted sum and not a mean, so the expected value needs the sum of
  // the table itself: 0.8 * 0.00045 * a.
  for (float w : cf.nen2675_a) a += w;
  nen2675_t nen;
  nen.the_spectrum_object = src.spectrum(0);
  nen.compute();
  EXPECT_NEAR(nen.thevalue, 0.8 * 0.00045 * a, 1e-4);
  Tdw_K k;
  k.the_spectrum_object = src.spectrum(0);
  k.compute();
  EXPECT_NEAR(k.thevalue, 1691.0f, 2.0f);
  // No spectrum: no valid result, value kept.
  solar_light_t none;
  none.thevalue = 3;
  none.compute();
  EXPECT_FALSE(none.valid_result);
  EXPECT_EQ(none.thevalue, 3);
}

// The ISO 13837 solar weights are not compiled in: without them a direct
// transmittance has no valid result; a table in the per-user folder is read
// when the tables are first needed.
TEST_F(IntQuant, DirectTransmittanceIso13837NeedsItsLoadedTable) {
  fake_sources src;
  src.add("flat").sim = [](float) { return 0.8f; };
  // Drops the tables already loaded, so that the next compute has to read them again and looks in
  // the folder set below. Without this a table loaded by an earlier test would decide the result.
  finalise_color_module();
  // The process number keeps test programs that run side by side out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("iq_iso13837_" + std::to_string(::getpid()));
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", dir.string());
  // Returns validity and value together. The start value of 3 lies outside any transmittance, so
  // finding it again proves that a failed compute wrote nothing.
  const auto compute = [&src](const char* type, float start) {
    auto q = create_integral_quantity(type);
    q->spec_list = &src;
    q->the_spectrum_object = src.spectrum(0);
    q->thevalue = start;
    q->compute();
    return std::make_pair(q->valid_result, q->thevalue);
  };
  message_board().clear();
  EXPECT_EQ(compute("Direct transm. A (ISO 13837)", 3.0f), std::make_pair(false, 3.0f));
  EXPECT_EQ(compute("Direct transm. B (ISO 13837)", 3.0f), std::make_pair(false, 3.0f));
  ASSERT_FALSE(message_board().lines().empty());
  EXPECT_NE(message_board().lines().back().find("iso13837_table4.csv"), std::string::npos);

  // Table 2 in the per-user folder: the ISO 9050 grid, weights summing to 1.
  finalise_color_module();
  // Asked for after the environment variable is set, so that the path lies in the temporary folder
  // and not in the user's real settings.
  const std::string file = file_in_application_directory("iso13837_table2.csv");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  {
    std::ofstream out(file);
    out << "wavelength_nm,e_prime\n";
    // The grid has three steps: k 1 to 21 gives 300 to 400 nm by 5, k 22 to 61 gives 410 to 800 by
    // 10, and k 62 to 95 gives 850 to 2500 by 50. With 95 equal weights of 1/95 the flat 0.8 comes
    // out as 0.8.
    for (int k = 1; k <= 95; ++k)
      out << (k <= 21 ? 300 + 5 * (k - 1) : k <= 61 ? 410 + 10 * (k - 22) : 850 + 50 * (k - 62)) << ","
          << 1.0 / 95.0 << "\n";
  }
  const auto a = compute("Direct transm. A (ISO 13837)", 3.0f);
  EXPECT_TRUE(a.first);
  EXPECT_NEAR(a.second, 0.8f, 1e-4f);
  // The two tables are independent: having the one for A does not make B valid.
  EXPECT_FALSE(compute("Direct transm. B (ISO 13837)", 3.0f).first);

  // The made-up table must leave memory before its folder goes, otherwise later tests in this
  // process would compute with equal weights.
  finalise_color_module();
  std::filesystem::remove_all(dir);
}

TEST_F(IntQuant, GlassLikeSpectrumAgreesWithThePublishedWeights) {
  fake_sources src;
  fake_spectrum& s = src.add("glass");
  s.sim = glass_t;
  s.meas = [](float wn) { return glass_t(wn) * 0.5f; };
  // tau_v = sum D65 V dlambda tau / sum D65 V dlambda (EN 410 table 1)
  double num = 0, den = 0;
  // The second column already holds the product of illuminant, eye sensitivity and step width.
  // Dividing by its sum makes the expected value independent of how the table is scaled.
  for (const auto& row : read_csv("en410_table1_d65_v_dlambda_380_780_10nm.csv")) {
    num += row[1] * glass_t(static_cast<float>(1e7 / row[0]));
    den += row[1];
  }
  light_t_d65 tv;
  tv.the_spectrum_object = &s;
  tv.spectrum_internal = 0;
  tv.compute();
  EXPECT_NEAR(tv.thevalue, num / den, 1e-3);
  tv.spectrum_internal = 1;  // the measured data instead
  tv.compute();
  EXPECT_NEAR(tv.thevalue, 0.5 * num / den, 1e-3);
  // tau_e = sum S dlambda tau (EN 410 table 2)
  double te = 0;
  // No division here, unlike the light transmittance: the solar weights of this table are already
  // normalised to a sum of 1.
  for (const auto& row : read_csv("en410_table2_solar_s_dlambda_56wl.csv"))
    te += row[1] * glass_t(static_cast<float>(1e7 / row[0]));
  solar_light_t_en410 ts;
  solar_light_r_en410 rs;
  ts.the_spectrum_object = rs.the_spectrum_object = &s;
  ts.compute();
  rs.compute();
  EXPECT_NEAR(ts.thevalue, te, 2e-3);
  // Transmittance and reflectance share the weights and differ in name; which of the two is meant
  // depends on the spectrum assigned. The same spectrum must therefore give exactly the same
  // number.
  EXPECT_EQ(ts.thevalue, rs.thevalue);
}

TEST_F(IntQuant, UvTableChoiceIsNotStored) {
  fake_sources src;
  // A curve that rises with wavelength, 0.3 at 300 nm and 0.38 at 380 nm. With a constant one both
  // UV tables would give the same mean and the switch could not be seen.
  src.add("s").sim = [](float wn) { return static_cast<float>(1e7 / wn / 1000.0); };
  uv_t q;
  q.spec_list = &src;
  q.the_spectrum_object = src.spectrum(0);
  q.compute();
  const float v2011 = q.thevalue;
  q.ignore_2011_changes = true;
  q.compute();
  EXPECT_NE(q.thevalue, v2011);
  object_stream s;
  q.store_config(s);
  uv_t r;
  r.spec_list = &src;
  s.seek(0);
  r.load_config(s);
  // The flag is true in the stored object and false in the loaded one, so a caller who wants the
  // older table has to set it again after each load.
  EXPECT_FALSE(r.ignore_2011_changes);
}

// ----- colour ------------------------------------------------------------------------

TEST_F(IntQuant, PerfectReflectorIsWhite) {
  fake_sources src;
  src.add("white").sim = [](float) { return 1.0f; };
  struct c {
    int colcord;
    float value, tol;
  };
  // Coordinates 0 to 2 are L*, a*, b*, 4 is Y, and 9 to 11 are Hunter L, a, b. For a reflectance
  // of 1 the lightnesses are 100 and the colour axes 0, the latter with a wider tolerance because
  // white point and table sums do not cancel exactly.
  for (c k : {c{4, 100.0f, 1e-3f}, c{0, 100.0f, 1e-3f}, c{1, 0.0f, 0.05f}, c{2, 0.0f, 0.05f}, c{9, 100.0f, 1e-3f},
              c{10, 0.0f, 0.05f}, c{11, 0.0f, 0.05f}}) {
    color_coordinate q;
    q.spec_list = &src;
    q.the_spectrum_object = src.spectrum(0);
    q.spectrum_internal = 0;
    q.colcord = k.colcord;
    q.compute();
    EXPECT_TRUE(q.valid_result);
    EXPECT_NEAR(q.thevalue, k.value, k.tol) << k.colcord;
  }
  color_L l;
  color_y y;
  l.the_spectrum_object = y.the_spectrum_object = src.spectrum(0);
  l.compute();
  y.compute();
  EXPECT_NEAR(l.thevalue, 100.0f, 1e-3f);
  EXPECT_NEAR(y.thevalue, 100.0f, 1e-3f);
  color_coordinate named;
  named.colcord = 0;
  EXPECT_EQ(named.quantity(), "L* / D65 / 2°");
  named.illu = 3;
  EXPECT_EQ(named.quantity(), "L* / D50 / 2°");
  delta_color_coordinate d;
  d.illu = 3;
  EXPECT_EQ(d.quantity(), "Delta L* / 2°");
  d.colcord = 2;
  d.illu = 1;
  // Observer 1 is the 10 degree one and 0 the 2 degree one, as the names show.
  d.angle = 1;
  EXPECT_EQ(d.quantity(), "Delta b* / D65 / 10°");
}

TEST_F(IntQuant, CielabAndHunterAgreeWithTheFormulas) {
  // Independent colour computation from the published CIE tables.
  const auto cmf = read_csv("cie_cmf_2deg_10deg_380_780_5nm.csv");
  const auto ill = read_csv("cie_illuminants_380_780_5nm.csv");
  fake_sources src;
  fake_spectrum& s = src.add("glass");
  s.sim = glass_t;
  for (int illum : {0, 1}) {  // A, D65
    for (int obs : {0, 1}) {
      double sy = 0, X = 0, Y = 0, Z = 0, wx = 0, wz = 0;
      // Both tables run from 380 to 780 nm in steps of 5, which makes 81 rows, so row i is the
      // same wavelength in each.
      for (std::size_t i = 0; i < 81; ++i) {
        // Column 0 is the wavelength. The illuminant table follows with A and D65, the observer
        // table with three columns for 2 degrees and three for 10, hence the offset 3 * obs:
        // columns 1 to 3 or 4 to 6.
        const double S = ill[i][1 + static_cast<std::size_t>(illum)], lambda = cmf[i][0];
        const double xb = cmf[i][1 + 3 * static_cast<std::size_t>(obs)], yb = cmf[i][2 + 3 * static_cast<std::size_t>(obs)],
                     zb = cmf[i][3 + 3 * static_cast<std::size_t>(obs)];
        const double R = glass_t(static_cast<float>(1e7 / lambda));
        sy += S * yb;
        X += S * R * xb;
        Y += S * R * yb;
        Z += S * R * zb;
        wx += S * xb;
        wz += S * zb;
      }
      // Scaled so that a reflectance of 1 gives Y = 100, which is why all three are divided by the
      // sum for Y and not each by its own.
      X *= 100 / sy;
      Y *= 100 / sy;
      Z *= 100 / sy;
      // The white point comes from the program's own factors, so these checks test the formulas
      // and the sums for the sample but not the white point itself.
      const white_point w = white_point_of(ensure_color_factors(), illum, obs);
      // The cube root with its linear part for dark samples. The two meet at 0.008856, where both
      // give about 0.207, so the choice of >= does not matter to the result.
      auto f = [](double t) { return t >= 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
      const double L = 116 * f(Y / w.y) - 16, a = 500 * (f(X / w.x) - f(Y / w.y)), b = 200 * (f(Y / w.y) - f(Z / w.z));
      const double HL = 100 * std::sqrt(Y / w.y);
      const double Ha = 175 * std::sqrt(0.0102 * w.x * w.y / Y) * (X / w.x - Y / w.y);
      const double Hb = 70 * std::sqrt(0.00847 * w.z * w.y / Y) * (Y / w.y - Z / w.z);
      // The position in this array is the coordinate number used by colcord, so the order must not
      // be changed: 0 to 2 CIELAB, 3 to 5 X, Y, Z, 6 to 8 chromaticities, 9 to 11 Hunter.
      const double expected[12] = {L, a, b, X, Y, Z, X / (X + Y + Z), Y / (X + Y + Z), Z / (X + Y + Z), HL, Ha, Hb};
      for (int k = 0; k < 12; ++k) {
        color_coordinate q;
        q.the_spectrum_object = &s;
        q.spectrum_internal = 0;
        q.colcord = k;
        q.illu = illum;
        q.angle = obs;
        q.compute();
        // Chromaticities lie between 0 and 1 while the others run to about 100, so they need a
        // much smaller tolerance to be tested as strictly.
        const double tol = k >= 6 && k <= 8 ? 1e-4 : 0.02;
        EXPECT_NEAR(q.thevalue, expected[k], tol) << "coordinate " << k << " illuminant " << illum << " observer " << obs;
        EXPECT_NEAR(compute_color(s, k, illum, obs), expected[k], tol);
      }
      (void)wx;
      (void)wz;
    }
  }
}

TEST_F(IntQuant, DeltaQuantitiesCompareSimulationWithMeasurement) {
  fake_sources src;
  fake_spectrum& s = src.add("s");
  s.sim = glass_t;
  s.meas = glass_t;
  delta_color_coordinate d;
  d.the_spectrum_object = &s;
  d.compute();
  EXPECT_TRUE(d.valid_result);
  // With equal curves the difference has to be exactly 0, which holds when both sides go through
  // the same calculation.
  EXPECT_EQ(d.thevalue, 0.0f);
  EXPECT_EQ(d.spectrum_internal, 1);
  s.meas = [](float wn) { return glass_t(wn) * 0.9f; };
  delta_e e;
  e.the_spectrum_object = &s;
  e.compute();
  color_coordinate c;
  c.the_spectrum_object = &s;
  float diff[3];
  // Works out simulated minus measured for L*, a* and b* with the single coordinate class, so that
  // Delta E is checked as the root of the summed squares of these three.
  for (int k = 0; k < 3; ++k) {
    c.colcord = k;
    c.spectrum_internal = 0;
    c.compute();
    diff[k] = c.thevalue;
    c.spectrum_internal = 1;
    c.compute();
    diff[k] -= c.thevalue;
  }
  EXPECT_NEAR(e.thevalue, std::sqrt(diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2]), 1e-4);
  EXPECT_EQ(e.colcord, 2);
}

TEST_F(IntQuant, DominantWavelengthAndPurity) {
  // The locus holds the published chromaticities.
  EXPECT_NEAR(dominant_wavelength::locus_x()[28], 0.0743f, 1e-4f);  // 520 nm
  EXPECT_NEAR(dominant_wavelength::locus_y()[28], 0.8338f, 1e-4f);
  // The locus starts at 380 nm in steps of 5, so index i is 380 + 5 * i nm: 28 is 520, 44 is 600
  // and 64 is 700.
  EXPECT_NEAR(dominant_wavelength::locus_x()[44], 0.6270f, 1e-4f);  // 600 nm
  // A monochromatic 520 nm stimulus.
  fake_sources src;
  fake_spectrum& mono = src.add("520");
  // A triangle that is 1 at 520 nm and 0 from 1 nm away, so at the 5 nm points of the tables just
  // 520 nm counts. Its colour then lies on the locus itself, where purity is 1.
  mono.sim = [](float wn) {
    const double nm = 1e7 / wn;
    return static_cast<float>(std::max(0.0, 1.0 - std::fabs(nm - 520.0) / 1.0));
  };
  dominant_wavelength dw;
  purity pu;
  dw.the_spectrum_object = pu.the_spectrum_object = &mono;
  dw.spectrum_internal = pu.spectrum_internal = 0;
  dw.compute();
  pu.compute();
  ASSERT_TRUE(dw.valid_result && pu.valid_result);
  EXPECT_NEAR(dw.thevalue, 520.0f, 0.05f);
  EXPECT_NEAR(pu.thevalue, 1.0f, 2e-3f);
  // Half of 600 nm light on white (D65): 600 nm, purity 0.5 in chromaticity.
  float xw, yw;
  {
    const white_point w = white_point_of(ensure_color_factors(), 1, 0);
    xw = w.x / (w.x + w.y + w.z);
    yw = w.y / (w.x + w.y + w.z);
  }
  const float xl = dominant_wavelength::locus_x()[44], yl = dominant_wavelength::locus_y()[44];
  const float xm = (xl + xw) / 2, ym = (yl + yw) / 2;
  // The midpoint lies on the straight line from the white point to 600 nm, so its direction seen
  // from white is the same as that of the locus point, whatever the purity.
  EXPECT_NEAR(dw.get_angle(xm, ym, xw, yw), dw.dw_angles[1][44], 1e-3f);
  // A magenta sample is a purple: negative complementary wavelength.
  const float magenta = dw.get_angle(0.40f, 0.20f, xw, yw);
  // Purples lie in the gap between the red and the blue end of the locus. Their direction is
  // therefore above the angle at 700 nm or below the one at 380 nm, and no wavelength of the locus
  // matches it.
  EXPECT_TRUE(magenta > dw.dw_angles[1][64] || magenta < dw.dw_angles[1][0]);
  fake_spectrum& purple = src.add("purple");
  // Strong in the blue and the red and weak between 460 and 620 nm. The complement is a green, so
  // the result is expected between -570 and -490, the sign marking a complementary wavelength.
  purple.sim = [](float wn) {
    const double nm = 1e7 / wn;
    return static_cast<float>(nm < 460 || nm > 620 ? 1.0 : 0.05);
  };
  dw.the_spectrum_object = &purple;
  dw.compute();
  EXPECT_LT(dw.thevalue, -490.0f);
  EXPECT_GT(dw.thevalue, -570.0f);
  // No spectrum: invalid, value kept.
  dw.the_spectrum_object = nullptr;
  dw.compute();
  EXPECT_FALSE(dw.valid_result);
}

TEST_F(IntQuant, ColourViewStoresItsWindowSettingsFrom347) {
  for (float gen : {3.47f, 3.46f}) {
    color_view v;
    v.illu = 0;
    v.angle = 1;
    v.lightness_position = 30;
    object_stream s;
    {
      generation_override over(gen);
      v.store_config(s);
    }
    color_view r;
    file_object_version = gen;
    s.seek(0);
    r.load_config(s);
    EXPECT_TRUE(s.at_end());
    // Below the gate the settings are missing from the stream and the loaded object keeps its
    // defaults, illuminant 1 and lightness position 70. The stored 0 and 30 are chosen to differ
    // from these.
    EXPECT_EQ(r.illu, gen > 3.465f ? 0 : 1);
    EXPECT_EQ(r.lightness_position, gen > 3.465f ? 30 : 70);
  }
  fake_sources src;
  src.add("grey").sim = [](float) { return 0.5f; };
  color_view v;
  v.the_spectrum_object = src.spectrum(0);
  v.lightness_position = 100;
  v.compute();
  EXPECT_TRUE(v.valid_result);
  // The result is a colour and not a number, so it can be valid and still have no value to show.
  // Callers have to ask for both.
  EXPECT_FALSE(v.gives_numerical_value());
  EXPECT_EQ(v.spec, "grey");
  EXPECT_EQ(v.r_bright, 255);
}

// ----- user-supplied spectra ------------------------------------------------------------

TEST_F(IntQuant, SpectrumProductMyStandardAndPhotocurrent) {
  fake_sources src;
  src.add("half").sim = [](float) { return 0.5f; };
  spectrum_product p;
  p.the_spectrum_object = src.spectrum(0);
  // 401 points from 400 to 800 nm give steps of 1 nm. The product 0.5 * 1 integrated over the 400
  // nm is 200; adding up all 401 points would give 200.5 and fail the tolerance.
  p.the_window->set_range(400, 800, 401, spec_unit_type::nanometer);
  p.the_window->set_values(std::vector<float>(401, 1.0f));
  p.compute();
  EXPECT_NEAR(p.thevalue, 200.0f, 1e-3f);
  // Stream round trip restores the input spectrum.
  object_stream s;
  p.store_config(s);
  spectrum_product r;
  s.seek(0);
  r.load_config(s);
  EXPECT_TRUE(s.at_end());
  // The loaded object has no spectrum list, so the index in the record cannot be turned into a
  // spectrum and the test has to assign it again.
  r.the_spectrum_object = src.spectrum(0);
  r.compute();
  EXPECT_NEAR(r.thevalue, 200.0f, 1e-3f);

  fake_spectrum& d = src.add("steps");
  d.sim = [](float wn) {
    const float nm = 1e7f / wn;
    return nm < 450 ? 0.2f : nm < 550 ? 0.4f : 0.6f;
  };
  my_standard m;
  m.the_spectrum_object = &d;
  // The curve is 0.2, 0.4 and 0.6 at the three points, so the weighted mean is (0.2 + 0.4 + 2 *
  // 0.6) / 4 = 0.45. The points are used as they are, with no step width.
  m.the_window->set_data({400, 500, 600}, {1, 1, 2});
  m.compute();
  EXPECT_NEAR(m.thevalue, 0.45f, 1e-5f);
  // The weights add up to 0 and there is no mean to form. The quantity must notice this instead of
  // dividing, and unlike the table-based ones it sets the value to 0.
  m.the_window->set_data({400, 500}, {1, -1});
  m.compute();
  EXPECT_FALSE(m.valid_result);
  EXPECT_EQ(m.thevalue, 0.0f);

  photocurrent pc;
  pc.the_spectrum_object = src.spectrum(0);
  pc.the_window->set_range(400, 800, 5, spec_unit_type::nanometer);
  pc.the_window->set_values({1, 2, 3, 2, 2});
  pc.normalization_constant = 10;
  pc.compute();
  double expected = 0;
  // Each point adds reflected or transmitted share times input divided by its wavenumber, 25000 at
  // 400 nm down to 12500 at 800 nm. The sum is 3.1e-4, which makes a photocurrent of about 24.99.
  for (int i = 0; i < 5; ++i) expected += 0.5 * pc.the_window->y_data[static_cast<std::size_t>(i)] / (1e7 / (400 + 100.0 * i));
  EXPECT_NEAR(pc.thevalue, 80611.6 * expected, 1e-3 * 80611.6 * expected);
}

TEST_F(IntQuant, ElEmissionRecomputesAtEveryMidAngle) {
  // A spectrum that says it is an emission simulation and records the angles set on it as text,
  // which is how such a spectrum takes its output angle.
  struct el_spectrum : fake_spectrum {
    using fake_spectrum::fake_spectrum;
    std::string text = "0.000";
    std::vector<std::string> texts;
    bool is_el_simulation() const override { return true; }
    std::string output_angle_text() const override { return text; }
    void set_output_angle_text(const std::string& t) override {
      text = t;
      texts.push_back(trim(t));
    }
  } el("el");
  el.sim = [](float) { return 1.0f; };
  el_emission q;
  q.the_spectrum_object = &el;
  q.the_angle_distribution->min = 0;
  q.the_angle_distribution->max = 90;
  // Ten points from 0 to 90 degrees enclose nine intervals of 10 degrees, with mid-angles 5, 15
  // and so on to 85.
  q.the_angle_distribution->np = 10;
  q.the_window->set_range(500, 600, 2, spec_unit_type::nanometer);
  q.the_window->set_values({1, 1});
  q.compute();
  ASSERT_EQ(el.texts.size(), 10u);
  EXPECT_EQ(el.texts[0], "5.000");
  EXPECT_EQ(el.texts[8], "85.000");
  // The tenth text is the original angle being put back, followed by a recalculation of its own.
  // This is why there are ten recalculations for nine mid-angles; without the last the model would
  // stay at 85 degrees.
  EXPECT_EQ(el.texts[9], "0.000");
  EXPECT_EQ(el.recalcs, 10);
  // 2 pi sum (c_i - c_{i-1}) * 2 = 2 pi * 2 * sin(90 deg)
  EXPECT_NEAR(q.thevalue, 4 * 3.14159265, 1e-4);
  object_stream s;
  q.store_config(s);
  el_emission r;
  s.seek(0);
  r.load_config(s);
  EXPECT_TRUE(s.at_end());
  EXPECT_EQ(r.the_angle_distribution->np, 10);
}

// ----- stack quantities and sound insulation ------------------------------------------------

TEST_F(IntQuant, FrontPaneAbsorptionAndSheetResistance) {
  fake_sources src;
  fake_spectrum& s = src.add("pane");
  fake_stack stack;
  stack.whole = [](float, float, float& r, float& t) {
    r = 0.08f;
    t = 0.84f;
  };
  s.stack = &stack;
  front_pane_absorption a;
  a.spec_list = &src;
  a.the_spectrum_object = &s;
  a.compute();
  // Without gas gaps there is a single pane and the whole stack is its own front: 1 - 0.08 - 0.84
  // = 0.08.
  EXPECT_NEAR(a.thevalue, 0.08f, 1e-5f);  // weights sum to 1: 1 - R - T
  // Triple glazing: the split is at the later gap.
  stack.gaps = {false, true, false, true, false};
  // With the double's fixed numbers the light that gets through to the inner pane is 0.9 * 0.7 /
  // (1 - 0.2 * 0.1) = 0.6429, so the front part keeps 0.92 - 0.6429 = 0.2771.
  a.compute();
  // at each of the 20 points: the panes up to the gap from outside, those behind it from the gap
  ASSERT_EQ(stack.calls.size(), 40u);
  EXPECT_EQ(std::count(stack.calls.begin(), stack.calls.end(), "0-3@0"), 20);
  EXPECT_EQ(std::count(stack.calls.begin(), stack.calls.end(), "4-5@180"), 20);
  // r 0.08 whole; rbottom 0.1; rb 0.2, t 0.7 behind
  EXPECT_NEAR(a.thevalue, (1 - 0.08) - (1 - 0.1) * 0.7 / (1 - 0.2 * 0.1), 1e-5);
  sheet_resistance sr;
  sr.the_spectrum_object = &s;
  sr.compute();
  EXPECT_EQ(sr.thevalue, 1e20f);
  iq_function f;
  f.compute();
  // The default formula yields 1, so a new quantity of this type is valid before anyone has typed
  // a formula.
  EXPECT_EQ(f.thevalue, 1.0f);
  f.the_function = "2*";
  f.compute();
  EXPECT_FALSE(f.valid_result);
}

TEST_F(IntQuant, SoundInsulationKeyAndReversedLookup) {
  fake_sources src;
  fake_spectrum& s = src.add("glazing");
  fake_stack stack;
  stack.whole = [](float, float, float& r, float& t) { r = t = 0; };
  // Layers come as pairs of name and thickness in micrometres. 15500 becomes Ar16 in the key and
  // 14500 further down becomes G14, so halves round to the even number.
  stack.sound = {"Float", "4000", "Argon fill", "15500", "Float", "6000"};
  s.stack = &stack;
  Tint_quant_list list;
  list.the_spectra = &src;
  sprachen& gases = *list.sound_insulation_gases;
  gases.new_word("Argon fill");
  // The first column holds the name used in the stack and column 1 the short form that goes into
  // the key.
  gases.set_wort(gases.get_index("Argon fill", 0), 1, "Ar");
  sprachen& values = *list.sound_insulation_stacks;
  // The table has the glazing just in the opposite order to the key G4/Ar16/G6, so a result is
  // found only if the lookup also tries the layers from back to front.
  values.new_word("G6/Ar16/G4");
  const int row = values.get_index("G6/Ar16/G4", 0);
  while (values.anzahl_sprachen() < 7) values.neue_sprache("c");
  // Column 1 is the Rw value, column 2 the text with both correction terms and column 6 the Ctr
  // value. The loop above adds columns until there are seven, so that column 6 exists when it is
  // written.
  values.set_wort(row, 1, "37");
  values.set_wort(row, 2, "37 -1 -4");
  values.set_wort(row, 6, "-4");
  auto* rw = dynamic_cast<sound_insulation*>(list.new_item("Sound insulation Rw"));
  auto* ctr = dynamic_cast<sound_insulation*>(list.new_item("Sound insulation Ctr"));
  EXPECT_EQ(rw->glazing_key(stack.sound), "G4/Ar16/G6");
  rw->compute();
  ctr->compute();
  EXPECT_TRUE(rw->valid_result);
  EXPECT_EQ(rw->thevalue, 37.0f);
  EXPECT_EQ(ctr->thevalue, -4.0f);
  EXPECT_EQ(rw->result_string, "37 (-1; -4)");
  // Foils: 760 um of a 380 um foil gives two.
  sprachen& foils = *list.sound_insulation_foils;
  foils.new_word("PVB");
  foils.set_wort(foils.get_index("PVB", 0), 1, "P");
  foils.set_wort(foils.get_index("PVB", 0), 2, "380");
  // 760 / 380 = 2, so the foil's short form appears twice in the key; the thickness of a single
  // foil is in column 2 of its row.
  EXPECT_EQ(rw->glazing_key({"Float", "4000", "PVB", "760", "Float", "14500"}), "G4/P/P/G14");
  // Text that already has brackets must pass unchanged, and so must text that does not consist of
  // three parts, as in the next line.
  EXPECT_EQ(sound_insulation::format_result("37 (-1; -4)"), "37 (-1; -4)");
  EXPECT_EQ(sound_insulation::format_result("37 -1"), "37 -1");
  // A stack with no entry in the table in either direction gives no valid result and shows dashes,
  // not the text of the last lookup that worked.
  stack.sound = {"Float", "5000"};
  rw->compute();
  EXPECT_FALSE(rw->valid_result);
  EXPECT_EQ(rw->result_string, "---");
}

// ----- colour fluctuation and angle variation ----------------------------------------------

struct fluctuating_engine : fake_sources {
  // One fluctuating quantity moving L* by +-2 and a* by +-1.
  float offset = 0, backup = 0;
  // Counts recalculations of the whole model, which is a different count from the one in
  // fake_spectrum.
  int recalcs = 0;
  bool owned_by_engine() const override { return true; }
  int no_fluctuating_quantities() override { return 1; }
  // Saves the design value, which the hi and lo calls overwrite. A quantity that forgets to
  // restore leaves offset at 1 or -1, and the tests look for exactly that.
  void fl_backup_values() override { backup = offset; }
  void fl_restore_values() override { offset = backup; }
  void fl_hi_value(int) override { offset = 1; }
  void fl_lo_value(int) override { offset = -1; }
  void fl_original_value(int) override { offset = backup; }
  std::string fl_variation_ID(int) override { return "layer 1"; }
  void update_data_without_integral_quantities_and_special_computations() override { ++recalcs; }
  bool function_evaluation(const std::string& request, float& value) override {
    // Answers by searching the request for the coordinate's name after the opening bracket, so
    // just the name has to match. With offset 1 the colour is L* 52 and a* 1, against 50 and 0 for
    // the design.
    if (request.find("(L*") != std::string::npos) value = 50 + 2 * offset;
    else if (request.find("(a*") != std::string::npos) value = 1 * offset;
    else value = 0;
    return true;
  }
};

TEST_F(IntQuant, ColourFluctuationModes) {
  fluctuating_engine engine;
  engine.add("design");
  color_fluctuation q;
  q.spec_list = &engine;
  q.the_spectrum_object = engine.spectrum(0);
  struct m {
    int mode;
    float value;
  };
  // Both variants move L* by 2 and a* by 1, so their Delta E is sqrt(4 + 1) = 2.236. Mode 2 takes
  // the mean over low, design and high: (2.236 + 0 + 2.236) / 3 = 1.491.
  const float d = std::sqrt(5.0f);
  for (m c : {m{0, d}, m{1, 1.0f}, m{2, 2 * d / 3}, m{3, 2.0f / 3}}) {
    q.computation_mode = c.mode;
    q.compute();
    EXPECT_TRUE(q.valid_result);
    EXPECT_NEAR(q.thevalue, c.value, 1e-5f) << c.mode;
    // Whatever the mode, the model has to be back at the design value afterwards.
    EXPECT_EQ(engine.offset, 0.0f);
  }
  q.computation_mode = 0;
  q.compute();
  const std::string csv = q.csv_text();
  // Lines end with carriage return and line feed and the columns are parted by semicolons. The low
  // variant appears as 50 - 2 = 48 and 0 - 1 = -1.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Variation;L*;a*;b*;Delta E");
  EXPECT_NE(csv.find("Design;50.000;0.000;0.000;0"), std::string::npos);
  EXPECT_NE(csv.find("layer 1;48.000;-1.000;0.000;2.236"), std::string::npos);
  EXPECT_NE(csv.find("Computation mode: 0"), std::string::npos);
  // Mode 2 cannot be stored below 4.75: 0 is written, the object keeps 2.
  q.computation_mode = 2;
  object_stream s;
  {
    generation_override over(4.74f);
    q.store_config(s);
  }
  // Replacing the mode applies to the written record alone. If the object itself were changed,
  // saving a file for an older generation would alter the running model.
  EXPECT_EQ(q.computation_mode, 2);
  color_fluctuation r;
  file_object_version = 4.74f;
  s.seek(0);
  r.load_config(s);
  EXPECT_EQ(r.computation_mode, 0);
  // Not owned by the engine: 0 and invalid.
  fake_sources plain;
  plain.add("x");
  color_fluctuation lone;
  lone.spec_list = &plain;
  lone.the_spectrum_object = plain.spectrum(0);
  // A value of 5 set beforehand shows that this quantity resets to 0 on failure, where the
  // weighting quantities keep what they had.
  lone.thevalue = 5;
  lone.compute();
  EXPECT_FALSE(lone.valid_result);
  EXPECT_EQ(lone.thevalue, 0.0f);
}

TEST_F(IntQuant, DetailedColourFluctuationRefusesTooManyQuantitiesWithItsMessage) {
  // 40 quantities would ask for 3^40 recalculations (and as many stored
  // variants): refused at once with the message, the model left alone.
  struct many_quantities : fluctuating_engine {
    // Stays 30 above the limit even if the limit is changed; with the limit of 10 it is 40.
    int count = max_detailed_fluctuating_quantities + 30;
    int no_fluctuating_quantities() override { return count; }
  } engine;
  engine.add("design");
  auto* ui = dynamic_cast<headless_interaction*>(&user_interaction_service());
  ASSERT_NE(ui, nullptr);
  ui->clear_log();
  color_fluctuation q;
  q.spec_list = &engine;
  q.the_spectrum_object = engine.spectrum(0);
  q.computation_mode = 2;
  q.thevalue = 7;
  q.compute();
  EXPECT_FALSE(q.valid_result);
  EXPECT_EQ(q.thevalue, 0.0f);
  // No recalculation at all: the number is checked before the first variant is set, so there is
  // nothing to restore.
  EXPECT_EQ(engine.recalcs, 0);
  EXPECT_EQ(engine.offset, 0.0f);
  EXPECT_TRUE(q.l_star_max.empty());
  const auto log = ui->log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log.back().text.find("at most 10 fluctuating quantities"), std::string::npos) << log.back().text;
  // The fast modes take any number: 2n recalculations.
  q.computation_mode = 0;
  engine.count = 12;
  q.compute();
  EXPECT_TRUE(q.valid_result);
  // One recalculation for the high and one for the low value of each of the 12 quantities, and one
  // more at the end, which makes 25. The limit of 10 does not apply to this mode.
  EXPECT_EQ(engine.recalcs, 2 * 12 + 1);
}

TEST_F(IntQuant, ColourAngleVariationDefaultObject) {
  fake_sources src;
  fake_spectrum& s = src.add("coat");
  s.angle = 7;
  // The colour shifts with the angle: a reddish tail growing with angle.
  s.sim = [&s](float wn) {
    const double nm = 1e7 / wn;
    // Reads the angle when called, so changing s.angle is enough to change the curve. At 50
    // degrees it is 0.7 above 600 nm and 0.4 below; at 0 degrees it is a flat 0.5.
    return static_cast<float>(0.5 + 0.004 * s.angle * (nm > 600 ? 1 : -0.5));
  };
  color_variation q;
  q.spec_list = &src;
  q.the_spectrum_object = &s;
  q.spectrum_internal = 0;
  q.compute();
  ASSERT_TRUE(q.valid_result);
  // Nine angles, 0 to 80 degrees in steps of 10, and one more recalculation when the starting
  // angle of 7 is put back.
  ASSERT_EQ(s.angles_seen.size(), 10u);
  EXPECT_EQ(s.angles_seen[1], 10.0f);
  EXPECT_EQ(s.angle, 7.0f);  // put back
  double mean = 0;
  // Repeats the sum by hand: a*^2 + b*^2 at each of the nine angles, then the mean. The loop
  // leaves s.angle at 80, which is why the check that 7 was restored comes before it.
  for (int i = 0; i < 9; ++i) {
    s.angle = 10.0f * i;
    color_coordinate a, b;
    a.the_spectrum_object = b.the_spectrum_object = &s;
    a.spectrum_internal = b.spectrum_internal = 0;
    a.colcord = 1;
    b.colcord = 2;
    a.compute();
    b.compute();
    mean += a.thevalue * a.thevalue + b.thevalue * b.thevalue;
  }
  EXPECT_NEAR(q.thevalue, mean / 9, 1e-3 * mean / 9 + 1e-6);
  q.reverse_plot = true;
  s.angles_seen.clear();
  q.compute();
  // The reversed plot looks from the other side, so the second angle is 180 - 10 = 170.
  EXPECT_EQ(s.angles_seen[1], 170.0f);
  // Unset means neither simulation nor experiment. This quantity then gives 0 and is not valid; it
  // does not fall back to the simulation.
  q.spectrum_internal = -1;
  q.compute();
  EXPECT_FALSE(q.valid_result);
  EXPECT_EQ(q.thevalue, 0.0f);
  // Old files: no reverse flag before 3.0+, no colour set up to 3.78.
  q.color_set = 4;
  q.reverse_plot = true;
  // At 3.0 neither field is stored, at 3.78 the reverse flag is, and at 3.79 the colour set too.
  // The values 4 and true differ from the defaults 1 and false, so a missing field shows.
  for (float gen : {3.0f, 3.78f, 3.79f}) {
    object_stream st;
    {
      generation_override over(gen);
      q.store_config(st);
    }
    color_variation r;
    file_object_version = gen;
    st.seek(0);
    r.load_config(st);
    EXPECT_TRUE(st.at_end());
    EXPECT_EQ(r.reverse_plot, gen > 3.0f);
    EXPECT_EQ(r.color_set, gen > 3.785f ? 4 : 1);
  }
  angle_variation av;
  av.the_spectrum_object = &s;
  av.spectrum_internal = 0;
  // The computed formula cannot be evaluated and the wanted one is 3. The result is 9, the square
  // of that 3, as if the broken formula had given 0.
  av.the_formula = "2*";
  av.l_star_formula = "3";
  av.compute();
  EXPECT_NEAR(av.thevalue, 9.0f, 1e-5f);
}

}  // namespace

TEST(ColorVariationDialog, EntriesAreCheckedTogetherAndTakenOnlyWhenAllPass) {
  // Keeps the expected errors from opening popups; they still reach the message board, where the
  // test looks for them.
  const scoped_error_popups popups(false);
  color_variation q;
  color_variation_entries e = q.dialog_entries();
  EXPECT_EQ(e.no_points, "9");
  EXPECT_EQ(e.formulas[0], "100");
  struct c {
    const char* what;
    std::function<void(color_variation_entries&)> change;
    bool taken;
  };
  // Each case starts from the default entries and changes just one of them, so a refusal can be
  // put down to that entry.
  const std::vector<c> cases{
      {"valid", [](color_variation_entries& x) { x.formulas[1] = "2*x"; }, true},
      {"angles reversed", [](color_variation_entries& x) { x.angle_min = "90"; }, false},
      {"no points", [](color_variation_entries& x) { x.no_points = "0"; }, false},
      {"pen not whole", [](color_variation_entries& x) { x.pens[2] = "1.5"; }, false},
      {"formula", [](color_variation_entries& x) { x.formulas[3] = "1+*"; }, false},
  };
  for (const c& k : cases) {
    color_variation r;
    color_variation_entries x = r.dialog_entries();
    x.color_set = 3;
    // The check box for L* is off by default, so finding it on shows that the entries were taken.
    // It is itself a valid entry, so a refused set must leave it out along with the bad one.
    x.use = {true, false, false};
    k.change(x);
    message_board().clear();
    EXPECT_EQ(r.take_dialog_entries(x, false), k.taken) << k.what;
    // The colour set is the exception to taking all or nothing: it has changed even when the other
    // entries are refused.
    EXPECT_EQ(r.color_set, 3) << k.what;  // taken in any case
    EXPECT_EQ(r.use_l_star, k.taken) << k.what;
    if (!k.taken) {
      bool said = false;
      for (const std::string& l : message_board().lines()) said = said || l.find("Error in dialog parameters") != std::string::npos;
      EXPECT_TRUE(said) << k.what;
    }
  }
  // The angle variation checks only its own entries: a bad pen passes, a bad
  // wanted formula does not; its computed formula is taken unchecked.
  angle_variation a;
  color_variation_entries x = a.dialog_entries();
  // Pens are checked for the colour variation, where "1.5" was refused, but not in this form,
  // which is chosen by the second argument.
  x.pens[0] = "pen";
  x.the_formula = "of(1";
  EXPECT_TRUE(a.take_dialog_entries(x, true));
  EXPECT_EQ(a.the_formula, "of(1");
  x.formulas[0] = "(";
  EXPECT_FALSE(a.take_dialog_entries(x, true));
  EXPECT_EQ(color_variation::colour_row_labels(5)[1], "C*");
}

// Each quantity's edit reaches the window installed for its own type: the
// angle variation its form of the angle dialog, not the colour variation's;
// the photocurrent the input spectrum of the spectrum product it is.
TEST_F(IntQuant, EditShowsTheWindowInstalledForTheQuantitysType) {
  std::map<std::string, std::vector<const integral_quantity*>> shown;
  // The windows are installed for the whole process, and these functions capture the local map by
  // reference. They have to be removed before the test returns, or a later edit would write into a
  // map that is gone.
  set_iq_window<color_variation>([&](color_variation& q) { shown["colour variation"].push_back(&q); });
  set_iq_window<angle_variation>([&](angle_variation& q) { shown["angle variation"].push_back(&q); });
  set_iq_window<spectrum_product>([&](spectrum_product& q) { shown["input spectrum"].push_back(&q); });
  set_iq_window<color_view>([&](color_view& q) { shown["colour view"].push_back(&q); });
  angle_variation angles;
  angles.edit();
  EXPECT_FALSE(angles.edit_cancelled);
  EXPECT_EQ(shown["angle variation"], std::vector<const integral_quantity*>{&angles});
  EXPECT_TRUE(shown["colour variation"].empty());
  photocurrent current;
  current.edit();
  ASSERT_FALSE(shown["input spectrum"].empty());
  // Checks that each window shown got this object, without fixing how often edit shows it.
  for (const integral_quantity* q : shown["input spectrum"]) EXPECT_EQ(q, &current);
  // A type without a window of its own shows none.
  my_standard standard;
  standard.edit();
  // The three keys include "colour variation", which the emptiness check above created by looking
  // it up. A fourth key would mean that the colour view's window had been called.
  EXPECT_EQ(shown.size(), 3u);
  for (auto* forget : {&typeid(color_variation), &typeid(angle_variation), &typeid(spectrum_product),
                       &typeid(color_view)})
    set_iq_window_of_type(*forget, {});
}
