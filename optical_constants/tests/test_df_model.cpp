// Susceptibility list, formula and tabulated terms, dielectric function model.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/tests/stream_test_support.h"
#include "core/user_interaction.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_formula.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "optical_constants/susceptibility_table.h"

namespace {

// Grid row 0 makes the list append, so terms keep the order in which a test adds them. T has to be
// the class that the type name creates: the expectation only records a mismatch and does not stop
// the dereference that follows. The list keeps the term, and the reference is for setting its
// parameters.
template <class T>
T& add(nv_susceptibility_controller& list, const std::string& type) {
  list.grid_row = 0;
  auto* t = dynamic_cast<T*>(list.new_term(type));
  EXPECT_NE(t, nullptr) << type;
  return *t;
}

}  // namespace

// ----- list -----

TEST(SusceptibilityList, EmptyListAndElectricalQuantities) {
  nv_susceptibility_controller list;
  // Starting at 5 proves that the call writes the zeros itself for an empty list.
  float re = 5, im = 5;
  list.calculate_suscept(1000, re, im);
  EXPECT_EQ(re, 0.0f);
  EXPECT_EQ(im, 0.0f);
  EXPECT_EQ(list.conductivity(), 0.0f);
  EXPECT_EQ(list.mobility(), 0.0f);
  EXPECT_EQ(list.carrier_concentration(), 0.0f);
  // Zero conductivity has no reciprocal, so 1e20 stands in for an infinite resistivity.
  EXPECT_EQ(list.resistivity(), 1e20f);

  auto& d1 = add<drude_model>(list, "Drude model");
  d1.omega_p = 5990;
  d1.omega_tau = 100;
  auto& d2 = add<drude_model>(list, "Drude model");
  d2.omega_p = 5990;
  d2.omega_tau = 200;
  d2.effective_mass = 0.5f;
  // sigma = wp^2 / gamma / 59.9 for each term.
  EXPECT_NEAR(list.conductivity(), 5990.0 * 5990 / 100 / 59.9 + 5990.0 * 5990 / 200 / 59.9, 1.0);
  EXPECT_NEAR(list.mobility(), 9333.9849 / 200 / 0.5, 1e-3);  // the later term
  EXPECT_NEAR(list.resistivity(), 1.0 / list.conductivity(), 1e-9);
  // The factor 2 * 0.75 = 1.5 is the sum of the effective masses 1 and 0.5, as both terms share
  // the same omega_p. The result is about 6.006 in units of 1e21.
  EXPECT_NEAR(list.carrier_concentration(), 2 * 5990.0 * 5990 * 11.16e13 * 0.75 / 1e21, 1e-3);
}

TEST(SusceptibilityList, CreationPlacementAndNames) {
  // The message log is shared by the tests, so it is emptied before a test looks for its own
  // messages.
  ui().clear_log();
  nv_susceptibility_controller list;
  list.grid_row = 0;
  list.new_term("Harmonic oscillator");
  list.new_term("Dielectric background");
  // Grid rows count from 1 below the header, so row 1 is term(0), and a new term goes in front of
  // the selected one.
  list.grid_row = 1;
  list.new_term("Drude model");  // before the first term
  EXPECT_EQ(list.term(0)->type_spec, "Drude model");
  list.new_term("Tauc-Lorentz model");  // always appended
  EXPECT_EQ(list.term(3)->type_spec, "Tauc-Lorentz model");
  // Four terms and the header row make five.
  EXPECT_EQ(list.row_count, 5);
  EXPECT_NE(dynamic_cast<liberty*>(list.new_term("Formula")), nullptr);
  // A name that creates no term gives null and a warning, and the list keeps its five terms.
  // Callers have to check the result before using it.
  EXPECT_EQ(list.new_term("----------------------"), nullptr);
  EXPECT_TRUE(logged("Warning: Object of type ---------------------- could not be created!"));
  EXPECT_EQ(list.term_count(), 5);

  Tsusceptibility_controller form;
  form.new_term("Drude model");
  form.grid_row = 1;
  form.new_term("Tauc-Lorentz model");  // the form list places it by the row
  EXPECT_EQ(form.term(0)->type_spec, "Tauc-Lorentz model");

  // Names: grid edits cut to 30 bytes; lookup by lower-case name.
  EXPECT_TRUE(list.edit_cell(1, 1, std::string(40, 'x')));
  EXPECT_EQ(list.term(0)->name, std::string(30, 'x'));
  list.term(1)->name = "Glass";
  // The two lookups count differently: index_by_name returns a grid row starting at 1, so term(1)
  // is found as 2, while index_of_object returns the position starting at 0. The name argument
  // itself is not converted, so it has to be passed in lower case, and a miss gives -1.
  EXPECT_EQ(list.index_by_name("glass"), 2);
  EXPECT_EQ(list.index_by_name("Glass"), -1);
  EXPECT_EQ(list.index_of_object(list.term(2)), 2);
}

TEST(SusceptibilityList, SortingWeakOscillatorsAndSearch) {
  nv_susceptibility_controller list;
  for (const char* n : {"b", "A", "a"}) add<dielectric_background>(list, "Dielectric background").name = n;
  list.sort_susceptibilities();
  EXPECT_EQ(list.term(0)->name, "A");
  EXPECT_EQ(list.term(1)->name, "a");
  EXPECT_EQ(list.term(2)->name, "b");

  nv_susceptibility_controller osc;
  std::string name;
  int index;
  // With no oscillator in the list the outputs are still set, to the name "---" and the index -1.
  osc.find_oscillator(1000, spec_unit_type::wavenumber, name, index);
  EXPECT_EQ(name, "---");
  EXPECT_EQ(index, -1);
  auto& k = add<kim_osc>(osc, "Kim oscillator");
  k.omega_p = 5;
  // 900 and 1100 both lie 100 away from the searched 1000, so this tests which of two equally near
  // terms wins.
  k.omega_to = 900;
  k.name = "first";
  auto& d = add<drude_model>(osc, "Drude model");
  // Its strength of 1 lies below both thresholds used later, yet the term stays: only oscillators
  // are removed as weak, and a Drude term is not one of them.
  d.omega_p = 1;
  auto& h = add<damp_harm_osc>(osc, "Harmonic oscillator");
  h.omega_to = 1100;
  h.omega_p = 50;
  h.name = "second";
  osc.find_oscillator(1000, spec_unit_type::wavenumber, name, index);  // equal distances: the earlier
  EXPECT_EQ(name, "first");
  EXPECT_EQ(index, 0);
  osc.remove_weak_oscillators(5);  // strictly below only
  EXPECT_EQ(osc.term_count(), 3);
  // Now 5 < 10 removes the Kim oscillator, while the harmonic one with strength 50 stays. The
  // Drude term moves up to position 0.
  osc.remove_weak_oscillators(10);
  ASSERT_EQ(osc.term_count(), 2);
  EXPECT_EQ(osc.term(0)->type_spec, "Drude model");
}

TEST(SusceptibilityList, WeakOscillatorDialogRefusals) {
  nv_susceptibility_controller list;
  add<damp_harm_osc>(list, "Harmonic oscillator").omega_p = 3;
  // Zero, a negative number and text that is no number are the three ways to be refused.
  for (const char* answer : {"0", "-2", "abc"}) {
    ui().clear_log();
    // The answer has to be queued before the dialog runs, because the dialog takes it from the
    // queue instead of asking a user.
    ui().queue_answer(answer);
    list.remove_weak_oscillators_dialog();
    EXPECT_TRUE(logged(std::string("Threshold for oscillator strength: ") + answer +
                       ".  This value is not accepted. Please try again!"));
    // The term's strength is 3, so it would go if any of the refused answers were used as a larger
    // threshold.
    EXPECT_EQ(list.term_count(), 1);
  }
  // An accepted answer is applied at once, 3 < 4.5 removes the term, and the threshold is also
  // remembered in the list.
  ui().queue_answer("4.5");
  list.remove_weak_oscillators_dialog();
  EXPECT_EQ(list.term_count(), 0);
  EXPECT_FLOAT_EQ(list.weak_oscillator_threshold, 4.5f);
}

TEST(SusceptibilityList, GridProtocol) {
  nv_susceptibility_controller list;
  auto& f = add<free_formula>(list, "Free formula for imag. part");
  EXPECT_EQ(list.column_name(1), "Name");
  EXPECT_EQ(list.column_name(3), "Param.");
  EXPECT_EQ(list.column_name(4), "Value");
  EXPECT_EQ(list.row_name(1), "  1");
  // From column 3 on, columns come in pairs of label and value. Parameter n has its label in
  // column 2n + 1 and its value in 2n + 2: the formula is in 3 and 4, C1 in 5 and 6.
  EXPECT_EQ(list.cell_name(1, 3), "Formula");
  EXPECT_EQ(list.cell_name(1, 4), "0.0");
  EXPECT_EQ(list.cell_name(1, 5), "C1");
  // Row 2 lies below the only term, and its cells are empty rather than an error.
  EXPECT_EQ(list.cell_name(2, 1), "");
  EXPECT_EQ(list.cell_color(1, 1), 0x00B4B4B4u);
  EXPECT_EQ(list.cell_color(5, 1), colour_button_face);
  // Cell text for a formula is turned into upper case on the way in, as with set_formula.
  EXPECT_TRUE(list.edit_cell(1, 4, "c1*x"));
  EXPECT_EQ(f.the_formula, "C1*X");
  // Column 6 is the value cell of the second parameter, C1, which is stored in a[0].
  list.set_parameter_from_cell_number(1, 6, 0.001f);
  EXPECT_FLOAT_EQ(f.a[0], 0.001f);
}

// ----- formula and tabulated terms -----

TEST(FormulaTerms, ValuesAgainstHandResults) {
  free_formula ff;
  liberty lib;
  liberty_nk nk;
  float re, im;
  // The three classes share only the base interface, so the casts give the list one element type.
  for (susceptibility* t : {static_cast<susceptibility*>(&ff), static_cast<susceptibility*>(&lib),
                            static_cast<susceptibility*>(&nk)}) {
    t->calc(1234, re, im);
    EXPECT_EQ(re, 0.0f);
    EXPECT_EQ(im, 0.0f);
  }
  // The free formula supplies just an imaginary part, so its real part has to come from a
  // Kramers-Kronig transform. The other formula terms give both parts themselves.
  EXPECT_TRUE(ff.kkr_necessary);
  EXPECT_FALSE(lib.kkr_necessary);
  // (2 + 0.5i)^2 = 3.75 + 2i. The term returns the square itself, without subtracting 1.
  nk.set_formulas("2", "0.5");
  nk.calc(1000, re, im);
  EXPECT_FLOAT_EQ(re, 3.75f);
  EXPECT_FLOAT_EQ(im, 2.0f);
  ff.set_formula("c1*x");
  EXPECT_EQ(ff.the_formula, "C1*X");
  // Fit parameters count from 1, so number 1 is C1. At 2000 the formula gives 0.001 * 2000 = 2,
  // and calc leaves the real part at 0.
  ff.set_fit_parameter(1, 0.001f);
  ff.calc(2000, re, im);
  EXPECT_EQ(re, 0.0f);
  EXPECT_NEAR(im, 2.0f, 1e-6);
  // The six constants C1 to C6 are the fit parameters; the formula text is not counted.
  EXPECT_EQ(ff.no_of_fit_parameters(), 6);
  EXPECT_EQ(ff.name_of_fit_parameter(2), "C2");
  // At 500 the real part is 1 + 500/1000 = 1.5, and the imaginary part is C2 itself, which is
  // a[1].
  lib.set_formulas("1+x/1000", "c2");
  lib.a[1] = 3;
  lib.calc(500, re, im);
  EXPECT_FLOAT_EQ(re, 1.5f);
  EXPECT_FLOAT_EQ(im, 3.0f);
  // accept_value: true for every row of the table, even when the number does not convert.
  EXPECT_TRUE(lib.accept_value(3, "abc"));
  EXPECT_FLOAT_EQ(lib.a[0], 0.0f);
  // Rows 1 and 2 hold the formulas and rows 3 to 8 the constants, so row 9 is the first one
  // refused.
  EXPECT_FALSE(lib.accept_value(9, "1"));
}

TEST(FormulaTerms, GridRowsAreTheFormulasThenTheConstants) {
  free_formula ff;
  liberty lib;
  ff.set_formula("c1*x");
  lib.set_formulas("c2", "x");
  ff.a[5] = 1.5f;
  lib.a[0] = -2.0f;
  // One expected grid row: n counts from 1, label is the text of the explanation and text the
  // displayed value.
  struct row {
    susceptibility* term;
    int n;
    const char* label;
    const char* text;
  };
  // The constants start below the formulas, so C6 is row 7 with one formula and row 8 with two.
  // Numbers are shown with three decimals, and a row outside the table, 0 included, gives two
  // empty strings.
  const row rows[] = {
      {&ff, 1, "Formula", "C1*X"},  {&ff, 2, "C1", "0.000"},     {&ff, 7, "C6", "1.500"},  {&ff, 8, "", ""},
      {&ff, 0, "", ""},             {&lib, 1, "Real part", "C2"}, {&lib, 2, "Imag. part", "X"},
      {&lib, 3, "C1", "-2.000"},    {&lib, 8, "C6", "0.000"},     {&lib, 9, "", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.term->explanation_string(r.n), r.label) << r.n;
    EXPECT_EQ(r.term->parameter_string(r.n), r.text) << r.n;
  }
  // A formula row takes the text in upper case and parses it; a constant row the number.
  EXPECT_TRUE(lib.accept_value(2, "x/1000"));
  EXPECT_EQ(lib.imag_formula, "X/1000");
  // Row 2 of the free formula is already C1, and blanks around the number are accepted.
  EXPECT_TRUE(ff.accept_value(2, " 0.5 "));
  lib.set_parameter_value(8, 4.0f);
  ff.set_parameter_value(1, 9.0f);  // the formula row holds no number
  EXPECT_EQ(lib.a[5], 4.0f);
  float re, im;
  lib.calc(2000, re, im);
  EXPECT_FLOAT_EQ(im, 2.0f);
  // 0.5 * 10 = 5 shows that the formula C1*X is still in force after the write to its row.
  ff.calc(10, re, im);
  EXPECT_FLOAT_EQ(im, 5.0f);
}

TEST(FormulaTerms, StreamsOldAndNew) {
  // Both record layouts have to give back the same term, the old one with fixed text blocks as
  // well as the current one.
  for (float generation : {1.6f, current_object_generation}) {
    liberty a;
    a.set_formulas("sqrt(x)+c1", "2*c3");
    a.a = {1, 2, 3, 4, 5, 6};
    a.name = "lib";
    liberty b;
    object_stream s(stored(a, generation));
    // load_config reads the layout from the global file_object_version, so it has to match the
    // generation the bytes were stored with. It is put back afterwards because other tests read
    // the same global.
    const float saved = file_object_version;
    file_object_version = generation;
    b.load_config(s);
    file_object_version = saved;
    // Being at the end shows that the reader consumed exactly what the writer produced; a field
    // missing on one side would leave bytes over.
    EXPECT_TRUE(s.at_end());
    EXPECT_EQ(b.real_formula, "SQRT(X)+C1");
    EXPECT_EQ(b.imag_formula, "2*C3");
    EXPECT_EQ(b.a, a.a);
    float re, im;
    // Evaluating shows that the loaded texts were parsed as well as stored: sqrt(400) + 1 = 21 and
    // 2 * 3 = 6.
    b.calc(400, re, im);
    EXPECT_FLOAT_EQ(re, 21.0f);
    EXPECT_FLOAT_EQ(im, 6.0f);
  }
  // A 1.6 record holds the formula in a 256-byte block.
  free_formula f;
  // The last 24 bytes are the six constants at 4 bytes each, which makes 311 in all.
  EXPECT_EQ(stored(f, 1.6f).size(), 31u + 256u + 24u);
}

TEST(FormulaTerms, ImportedDataInterpolatesItsTable) {
  imported t;
  EXPECT_EQ(t.the_df->object_name, "Subobject of Noname");
  // Three points over 1000..2000 lie 500 apart, with the real parts 1, 2 and 3.
  t.the_df->set_range(1000, 2000, 3, spec_unit_type::wavenumber);
  for (int i = 0; i < 3; ++i) t.the_df->set_point(i, 1.0f + i, 0.1f * i);
  float re, im;
  t.calc(500, re, im);  // more than one step below: the first point
  EXPECT_FLOAT_EQ(re, 1.0f);
  t.calc(2500, re, im);
  EXPECT_FLOAT_EQ(re, 3.0f);
  // 1250 is halfway between the points at 1000 and 1500, so the result is the mean of 1 and 2.
  t.calc(1250, re, im);
  EXPECT_FLOAT_EQ(re, 1.5f);
  imported u;
  // The table belongs to the term's record, so a second term gives the same interpolated value
  // after loading.
  object_stream s(stored(t, current_object_generation));
  u.load_config(s);
  u.calc(1250, re, im);
  EXPECT_FLOAT_EQ(re, 1.5f);
}

// ----- model -----

TEST(DfModel, NewModelAndRecalculation) {
  nv_df_model m("M");
  EXPECT_EQ(m.type_spec, "Dielectric function model");
  EXPECT_EQ(m.no_points, 500);
  EXPECT_FLOAT_EQ(m.min, 200);
  EXPECT_FLOAT_EQ(m.max, 2500);
  // A new model holds 0 at each point, unlike a new imported material, which starts at 1.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(m.real_data[static_cast<std::size_t>(i)], 0.0f);
  auto& bg = add<dielectric_background>(*m.suscept_list, "Dielectric background");
  bg.real_p = 2.25f;
  // update_data brings the grid up to date and then clears the list's data_changed flag, so the
  // next change to a term can be noticed.
  m.update_data();
  EXPECT_FLOAT_EQ(m.real_data[17], 2.25f);
  EXPECT_FLOAT_EQ(m.real_data[499], 2.25f);
  EXPECT_FALSE(m.suscept_list->data_changed);
  // The grid equals the sum of the terms point by point.
  auto& h = add<damp_harm_osc>(*m.suscept_list, "Harmonic oscillator");
  h.omega_to = 10000;
  m.recalc();
  for (int i : {0, 123, 499}) {
    float re, im;
    // The model grid is in nanometres while the terms take wavenumbers, so the point is converted
    // first. Exact equality holds only if recalc uses the same conversion and the same sum.
    m.suscept_list->calculate_suscept(m.wavenumber_from_point(i), re, im);
    EXPECT_EQ(m.real_data[static_cast<std::size_t>(i)], re);
    EXPECT_EQ(m.imag_data[static_cast<std::size_t>(i)], im);
  }
  // Deleting the last terms leaves the values of the non-visual model ...
  const float kept = m.real_data[5];
  m.suscept_list->clear();
  m.recalc();
  EXPECT_EQ(m.real_data[5], kept);
  // ... and sets the form model to 0.
  Tdf_model f("F");
  add<dielectric_background>(*f.suscept_list, "Dielectric background");
  f.recalc();
  // A new background term has a real part of 1, so the 0 below can only come from the
  // recalculation with an empty list.
  EXPECT_EQ(f.real_data[5], 1.0f);
  f.suscept_list->clear();
  f.recalc();
  EXPECT_EQ(f.real_data[5], 0.0f);
}

TEST(DfModel, FitParametersCountedThroughTerms) {
  nv_df_model m("M");
  add<drude_model>(*m.suscept_list, "Drude model");
  auto& h = add<damp_harm_osc>(*m.suscept_list, "Harmonic oscillator");
  h.omega_to = 777;
  // The terms' parameters are numbered in one run: the Drude model has 1 and 2, the oscillator 3
  // to 5. Inserting, removing or sorting terms therefore shifts the numbers.
  EXPECT_EQ(m.no_of_fit_parameters(), 5);
  int decimals;
  float value;
  m.get_fit_parameter(3, decimals, value);
  EXPECT_FLOAT_EQ(value, 777.0f);
  // The start value -1 makes it visible whether the call sets the offset. On a hit it becomes the
  // number of parameters ahead of the term, here 2, so number 3 is the oscillator's own parameter
  // 3 - 2 = 1.
  int offset = -1;
  EXPECT_EQ(m.get_susceptibility(3, offset), &h);
  EXPECT_EQ(offset, 2);
  EXPECT_EQ(m.susceptibility_offset(&h), 2);
  EXPECT_EQ(m.name_of_fit_parameter(6), "Noname");
  // rfind with position 0 can match only at the start, so this checks that the model's name leads
  // the parameter's name.
  EXPECT_EQ(m.name_of_fit_parameter(3).rfind("M: ", 0), 0u);
  // A number past the last parameter still sets both outputs, to 0 and 4 decimals.
  m.get_fit_parameter(6, decimals, value);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(decimals, 4);
  offset = -1;
  EXPECT_EQ(m.get_susceptibility(6, offset), nullptr);
  EXPECT_EQ(offset, -1);
  m.set_fit_parameter(3, 900);
  EXPECT_FLOAT_EQ(h.omega_to, 900.0f);
  m.data_changed = false;
  // Number 9 belongs to no term, yet the model is marked as changed all the same.
  m.set_fit_parameter(9, 1);
  EXPECT_TRUE(m.data_changed);
}

TEST(DfModel, RequestsAndObjectCommands) {
  nv_df_model m("Model");
  auto& d = add<drude_model>(*m.suscept_list, "Drude model");
  d.omega_p = 5990;
  d.omega_tau = 100;
  float v = 0;
  // Requests are compared without regard to case and by their beginning only, so trailing text
  // does no harm. The value is 5990^2 / 100 / 59.9 = 5990.
  EXPECT_TRUE(m.evaluate_request("CoNdUcTiViTy of it", v));
  EXPECT_NEAR(v, 5990.0 * 5990 / 100 / 59.9, 1.0);
  EXPECT_TRUE(m.evaluate_request("MOBILITYxyz", v));
  EXPECT_NEAR(v, 93.339849, 1e-4);
  EXPECT_TRUE(m.evaluate_request("resistivity", v));
  EXPECT_TRUE(m.evaluate_request("carrier concentration", v));
  EXPECT_FALSE(m.evaluate_request("mass", v));

  // The first argument names the object addressed. A different name gives false, so that a caller
  // can offer the command to another object.
  EXPECT_FALSE(m.object_command("other", "add kim oscillator,K,1000,500,50,0.01"));
  // The numbers follow the name as omega_to, omega_p, omega_tau and sigma, and each may be an
  // expression: 250*2 arrives as 500.
  EXPECT_TRUE(m.object_command("MODEL", "add kim oscillator,K,1000,250*2,50,0.01"));
  ASSERT_EQ(m.suscept_list->term_count(), 2);
  auto* k = dynamic_cast<kim_osc*>(m.suscept_list->term(1));
  ASSERT_NE(k, nullptr);
  EXPECT_FLOAT_EQ(k->omega_to, 1000);
  EXPECT_FLOAT_EQ(k->omega_p, 500);
  EXPECT_FLOAT_EQ(k->omega_tau, 50);
  EXPECT_FLOAT_EQ(k->sigma, 0.01f);
  EXPECT_NE(k->name, "K");
  // Other commands addressed to the model are not its own: it does not take them.
  EXPECT_FALSE(m.object_command("Model", "no such command"));
  EXPECT_EQ(m.suscept_list->term_count(), 2);
}

TEST(DfModel, ModelFileNewerThanTheProgramIsRefused) {
  nv_df_model a("A");
  add<drude_model>(*a.suscept_list, "Drude model").omega_p = 12000;
  object_stream file;
  file.write_f32(9.5f);  // a generation this program does not know yet
  // An object file is the generation number followed by the object's record. The record here is a
  // valid one, so the refusal can come only from the number in front.
  file.write_bytes(stored(a, current_object_generation));

  nv_df_model b("B");
  add<dielectric_background>(*b.suscept_list, "Dielectric background");
  ui().clear_log();
  EXPECT_FALSE(b.load_material_file_bytes(file.bytes()));
  EXPECT_TRUE(logged("Warning: Object version in file younger than program version!"));
  // The background term put in beforehand shows that the refusal comes before anything in the
  // model is replaced.
  ASSERT_EQ(b.suscept_list->term_count(), 1);
  EXPECT_EQ(b.suscept_list->term(0)->type_spec, "Dielectric background");
}

TEST(DfModel, ModelFileRoundTrip) {
  nv_df_model a("A");
  // Range, unit and point count all differ from a new model's 200 to 2500 nm with 500 points, so
  // defaults cannot pass for loaded values.
  a.set_range(1, 5, 64, spec_unit_type::electronvolt);
  add<dielectric_background>(*a.suscept_list, "Dielectric background").real_p = 2.1f;
  auto& d = add<drude_model>(*a.suscept_list, "Drude model");
  d.omega_p = 12000;
  d.name = "carriers";
  add<damp_harm_osc>(*a.suscept_list, "Harmonic oscillator").omega_to = 20000;
  add<liberty_nk>(*a.suscept_list, "Formula for n and k").set_formulas("1", "X/1E5");
  a.recalc();
  const auto dir = std::filesystem::temp_directory_path() / "materials_dfm_test";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "model.dfm").string();
  ASSERT_TRUE(a.savetofile(file));

  nv_df_model b("B");
  ASSERT_TRUE(b.loadfromfile(file));
  // Index 1 marks a file in the current format; the old 16-bit format gives 2.
  EXPECT_EQ(b.opendialog_filterindex, 1);
  ASSERT_EQ(b.suscept_list->term_count(), 4);
  EXPECT_EQ(b.suscept_list->term(1)->name, "carriers");
  EXPECT_EQ(b.spectral_unit, spec_unit_type::electronvolt);
  EXPECT_EQ(b.no_points, 64);
  // The terms are the source of the values, so recalculating b from them has to give exactly a's
  // data, which shows that no parameter lost digits on the way.
  b.recalc();
  EXPECT_EQ(b.real_data, a.real_data);
  EXPECT_EQ(b.imag_data, a.imag_data);
  std::filesystem::remove_all(dir);
}

TEST(DfModel, DamagedStreamsLeaveTheModel) {
  nv_df_model a("A");
  add<drude_model>(*a.suscept_list, "Drude model");
  add<damp_harm_osc>(*a.suscept_list, "Harmonic oscillator");
  const auto bytes = stored(a, current_object_generation);

  nv_df_model b("B");
  add<dielectric_background>(*b.suscept_list, "Dielectric background");
  // The cuts fall once early in the record and once 5 bytes before its end, when nearly everything
  // has been read. To pass both, loading must not touch the model until the whole record is in.
  for (std::size_t cut : {bytes.size() / 3, bytes.size() - 5}) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_THROW(load_at(b, part, current_object_generation), stream_error);
    ASSERT_EQ(b.suscept_list->term_count(), 1);
    EXPECT_EQ(b.suscept_list->term(0)->type_spec, "Dielectric background");
    EXPECT_EQ(b.no_points, 500);
  }
  // An unknown term type fails the whole load.
  std::vector<std::uint8_t> hostile = bytes;
  const std::string drude = "Drude model";
  // Changing the first letter keeps the length of the type name, so the rest of the record stays
  // aligned and just the type is unknown.
  auto at = std::search(hostile.begin(), hostile.end(), drude.begin(), drude.end());
  ASSERT_NE(at, hostile.end());
  *at = 'X';
  EXPECT_THROW(load_at(b, hostile, current_object_generation), stream_error);
  EXPECT_EQ(b.suscept_list->term_count(), 1);
  // Through the object file: false, nothing changed.
  object_stream file;
  // With the generation in front the same bytes form an object file. There the error is caught and
  // reported as false instead of an exception.
  write_generation(file);
  file.write_bytes(hostile);
  EXPECT_FALSE(b.load_material_file_bytes(file.bytes()));
  EXPECT_EQ(b.suscept_list->term_count(), 1);
}

TEST(DfModel, UnsafeFileWarningForOlderGenerations) {
  ui().clear_log();
  nv_df_model a("A");
  auto& bg = add<dielectric_background>(*a.suscept_list, "Dielectric background");
  bg.name = "bg";
  // The term asks for at least 3.5 and is stored as 3.0 below. This only causes a warning naming
  // the term, and the number appears with five decimals.
  bg.required_object_generation = 3.5f;
  stored(a, 3.0f);
  EXPECT_TRUE(logged("Warning! Unsafe file created.\n\rbg requires at least object generation 3.50000 for proper file saving."));
}

TEST(DfModel, OldSixteenBitModelFile) {
  dielectric_background bg;
  bg.real_p = 3.0f;
  drude_model dr;
  dr.omega_p = 8000;
  // Builds the file field by field in the order the loader reads it: type name, point count,
  // range, points, plot parameters, then the terms. Only the type of the second term varies, so
  // the good and the refused file differ in nothing else.
  const auto make_file = [&](const std::string& second_type) {
    object_stream s;
    write_type_name(s, "Model dielectric function");
    s.write_zeros(8);
    s.write_i32(4);
    s.write_zeros(512);
    s.write_f32(1000);
    s.write_f32(4000);
    for (int i = 0; i < 4; ++i) {
      s.write_f32(9);
      s.write_f32(9);
    }
    xy_plotparameter_object p;
    // The spectral unit has no field of its own in this format; it is taken from the unit text of
    // the x axis, here 1/cm.
    p.x_axis->unit_str = "1/cm";
    {
      // The plot parameters have to be written in their old layout too. The override lasts to the
      // end of the inner block.
      generation_override old(1.0f);
      p.store_config(s);
      p.store_config(s);
    }
    s.write_zeros(4 * 256 + 12 + 31 + 8);
    // The number of terms comes first, then for each one its type, its name and its record.
    s.write_i16(2);
    write_type_name(s, "Constant susceptibility");
    write_type_name(s, "bg");
    s.write_bytes(stored(bg, 1.0f));
    write_type_name(s, second_type);
    write_type_name(s, "dr");
    s.write_bytes(stored(dr, 1.0f));
    return s.take_bytes();
  };
  nv_df_model m("M");
  ASSERT_TRUE(m.load_material_file_bytes(make_file("Drude model")));
  EXPECT_EQ(m.opendialog_filterindex, 2);
  EXPECT_EQ(m.no_points, 4);
  EXPECT_EQ(m.spectral_unit, spec_unit_type::wavenumber);
  ASSERT_EQ(m.suscept_list->term_count(), 2);
  // The old type name "Constant susceptibility" is translated to the present one while loading.
  EXPECT_EQ(m.suscept_list->term(0)->type_spec, "Dielectric background");
  EXPECT_FLOAT_EQ(dynamic_cast<dielectric_background*>(m.suscept_list->term(0))->real_p, 3.0f);
  EXPECT_FLOAT_EQ(dynamic_cast<drude_model*>(m.suscept_list->term(1))->omega_p, 8000.0f);

  ui().clear_log();
  nv_df_model other("O");
  // The first term of this file is valid, but one unknown type refuses the file as a whole: the
  // list stays empty and the grid keeps its 500 points.
  EXPECT_FALSE(other.load_material_file_bytes(make_file("Lorentz oscillator")));
  EXPECT_TRUE(logged("The susceptibility of type Lorentz oscillator was not identified!"));
  EXPECT_EQ(other.suscept_list->term_count(), 0);
  EXPECT_EQ(other.no_points, 500);
}
