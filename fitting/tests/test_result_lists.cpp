/*
 * Tests two lists that hold named quantities: final numbers, whose formulas are computed from the
 * master parameters, and optical functions, whose names are put as questions to the engine. Both
 * lists evaluate through their owner pointer, so a test sets it before it expects results and
 * leaves it null to see entries stay untouched. A failed evaluation shows as value 0 with the
 * valid flag cleared. Storage is checked by writing a list at a given file generation and loading
 * it into a second list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/equation.h"
#include "core/text_routines.h"
#include "fitting/final_numbers.h"
#include "fitting/optical_functions.h"
#include "test_support.h"

// ----- final numbers -----

TEST(FinalNumbers, AccessorsCountFromOne) {
  nv_final_number_list list;
  EXPECT_EQ(list.no_final_numbers(), 0);
  // Entries are numbered from 1. A number outside the list, such as 1 here or 0 and 2 once a
  // single entry exists, yields placeholder results instead of failing.
  EXPECT_EQ(list.final_number_name(1), "---");
  EXPECT_EQ(list.final_number_value(1), 0.0f);
  EXPECT_EQ(list.final_number_decimals(1), 0);
  list.new_user_function()->name = "sum";
  EXPECT_EQ(list.final_number_name(1), "sum");
  EXPECT_EQ(list.final_number_decimals(1), 2);
  EXPECT_EQ(list.final_number_name(0), "---");
  EXPECT_EQ(list.final_number_name(2), "---");
}

TEST(FinalNumbers, EvaluationInsideAnEngineOnly) {
  nv_final_number_list list;
  final_number* f = list.new_user_function();
  f->formula = "1+2";
  list.evaluate_functions();  // no engine: nothing changes
  EXPECT_EQ(f->the_value, 0.0f);

  test_engine main;
  list.owner = &main;
  final_number* bad = list.new_user_function();
  bad->formula = "1/0";
  final_number* broken = list.new_user_function();
  broken->formula = "1+*";
  // A non-zero start value makes the check below meaningful: the 0 must come from the failed
  // evaluation, not from the entry's initial state.
  broken->the_value = 7.0f;
  list.update_data();
  EXPECT_FLOAT_EQ(f->the_value, 3.0f);
  EXPECT_TRUE(list.final_number_valid(1));
  for (final_number* x : {bad, broken}) {
    EXPECT_FALSE(x->valid);
    EXPECT_EQ(x->the_value, 0.0f);  // never the evaluator's error value
  }
  // cell_name takes the row first and then the column, while gridSetEditText takes the column
  // first. Column 1 is the value, so this is the value of the second entry.
  EXPECT_EQ(list.cell_name(2, 1), "invalid");
  EXPECT_EQ(trim(list.cell_name(1, 1)), "3.00");

  recording_workbook wb;
  // Entries fill consecutive rows from 5 on, with the name in column 1 and the value in column 3.
  // An invalid entry gets a text there in place of a number.
  list.export_to_workbook_vertical(wb, "Results", 5, 3);
  EXPECT_EQ(wb.at("Results", 5, 1).text, "---");
  EXPECT_DOUBLE_EQ(wb.at("Results", 5, 3).number, 3.0);
  EXPECT_EQ(wb.at("Results", 5, 3).decimals, 2);
  EXPECT_EQ(wb.at("Results", 6, 3).text, "invalid");
  EXPECT_EQ(wb.at("Results", 7, 3).text, "invalid");
}

// The list keeps each formula parsed between evaluations (a fit evaluates
// them at every step): the values follow the masters, and an edited formula
// or a renamed master parameter is read as a fresh parse reads it.
TEST(FinalNumbers, EvaluationsFollowValuesFormulasAndMasterNames) {
  test_engine main;
  nv_final_number_list list;
  list.owner = &main;
  // The master table is static and outlives the test, so the last line empties it again for the
  // tests that follow.
  equation::set_no_masters(2);
  equation::master_name[1] = "D";
  equation::master_value[1] = 50;
  equation::master_name[2] = "N";
  equation::master_value[2] = 2;
  final_number* f = list.new_user_function();
  f->formula = "D*N";
  list.update_data();
  EXPECT_FLOAT_EQ(f->the_value, 100.0f);
  equation::master_value[1] = 60;  // the next step of a fit
  list.update_data();
  EXPECT_FLOAT_EQ(f->the_value, 120.0f);
  f->formula = "D+N";
  list.update_data();
  EXPECT_FLOAT_EQ(f->the_value, 62.0f);
  // The values stay in their slots while the names move: N is now 60 and D is missing. Once slot 2
  // is called D, D+N is 2 + 60, again 62, so the invalid state in between is what shows that the
  // names were read anew.
  equation::master_name[1] = "N";  // "D" is no master's name any more
  equation::master_name[2] = "X";
  list.update_data();
  EXPECT_FALSE(f->valid);
  equation::master_name[2] = "D";
  list.update_data();
  EXPECT_TRUE(f->valid);
  EXPECT_FLOAT_EQ(f->the_value, 62.0f);
  equation::set_no_masters(0);
}

TEST(FinalNumbers, GridEdits) {
  nv_final_number_list list;
  list.new_user_function();
  EXPECT_FALSE(list.gridSetEditText(1, 1, "5"));
  EXPECT_TRUE(list.gridSetEditText(2, 1, "d total"));
  EXPECT_TRUE(list.gridSetEditText(3, 1, "FP(1)+FP(2)"));
  // Decimals must be a whole number; a refused text leaves the earlier setting of 2 in place.
  EXPECT_FALSE(list.gridSetEditText(4, 1, "2.5"));
  EXPECT_EQ(list.final_number_decimals(1), 2);
  EXPECT_TRUE(list.gridSetEditText(4, 1, "4"));
  EXPECT_EQ(list.final_number_decimals(1), 4);
  EXPECT_EQ(list.cell_name(1, 3), "FP(1)+FP(2)");
}

TEST(FinalNumbers, StoredFormulaAndColourGates) {
  nv_final_number_list out;
  final_number* f = out.new_user_function();
  f->name = "ratio";
  f->formula = "2*3";
  f->the_value = 6;
  f->decimals = 3;
  // Differs from the 0xC0C0C0 an entry has when the file holds no colour, so a loaded colour can
  // be told from the default.
  f->color_in_list = 0x123456;
  struct row {
    float g;
    bool colour, formula;
  } rows[] = {{current_object_generation, true, true}, {2.4f, true, true}, {2.3f, true, false}, {2.26f, false, false}};
  for (const row& r : rows) {
    nv_final_number_list in;
    round_trip_at(r.g, [&](object_stream& s) { out.store_config(s); }, [&](object_stream& s) { in.load_config(s); });
    // Stops here if nothing was loaded, because number(1) is dereferenced below.
    ASSERT_EQ(in.no_final_numbers(), 1) << r.g;
    EXPECT_EQ(in.final_number_name(1), "ratio");
    EXPECT_FLOAT_EQ(in.final_number_value(1), 6);
    EXPECT_EQ(in.final_number_decimals(1), 3);
    EXPECT_EQ(in.number(1)->formula, r.formula ? "2*3" : "") << r.g;
    EXPECT_EQ(in.number(1)->color_in_list, r.colour ? 0x123456u : 0xC0C0C0u) << r.g;
  }
}

// Small records: three entries with empty texts take 20 bytes each, fewer
// than a type name; the list still loads them.
TEST(FinalNumbers, ManySmallRecordsLoad) {
  nv_final_number_list out;
  for (int i = 0; i < 3; ++i) {
    // A new entry is named "---", so the name has to be cleared to get the shortest record.
    out.new_user_function()->name.clear();
  }
  nv_final_number_list in;
  round_trip_at(current_object_generation, [&](object_stream& s) { out.store_config(s); },
                [&](object_stream& s) { in.load_config(s); });
  EXPECT_EQ(in.no_final_numbers(), 3);
}

TEST(FinalNumbers, FailedLoadKeepsTheList) {
  nv_final_number_list out;
  out.new_user_function()->name = "a";
  out.new_user_function()->name = "b";
  auto bytes = bytes_at(current_object_generation, [&](object_stream& s) { out.store_config(s); });
  bytes.resize(bytes.size() - 10);  // into the second entry's decimals
  nv_final_number_list in;
  in.new_user_function()->name = "kept";
  object_stream s(bytes);
  // The stream is built directly from the cut bytes, so the generation is set by hand before
  // loading.
  file_object_version = current_object_generation;
  EXPECT_THROW(in.load_config(s), stream_error);
  // The first stored entry is still complete in the cut data. Finding only "kept" shows that
  // entries read before the error do not reach the list either.
  ASSERT_EQ(in.no_final_numbers(), 1);
  EXPECT_EQ(in.final_number_name(1), "kept");
}

TEST(FinalNumbers, TemplateAppendsOneEntry) {
  nv_final_number_list list;
  final_number* f = list.add_template("Spectrum name (L* D65 2\u00b0)");
  EXPECT_EQ(list.no_final_numbers(), 1);
  EXPECT_EQ(f->name, "---");
  EXPECT_EQ(f->formula, "Spectrum name (L* D65 2\u00b0)");
  int function_list_only = 0;
  // Adds one for each flagged template, so a change to the template table has to be matched in
  // both counts below.
  for (const formula_template& t : formula_templates()) function_list_only += t.function_list_only;
  EXPECT_EQ(formula_templates().size(), 24u);
  EXPECT_EQ(function_list_only, 5);
}

// ----- optical functions -----

TEST(OpticalFunctions, EvaluationThroughTheEngine) {
  test_engine main;
  main.answers["Glass (n at 400 nm)"] = 1.52f;
  main.answers["Bad (Sheet resistance)"] = INFINITY;
  nv_function_list list;
  list.owner = &main;
  // With an owner set, new_function evaluates at once, so the engine's answers must be in place
  // before the entry is created.
  optical_function* n = list.new_function("Glass (n at 400 nm)");
  EXPECT_FLOAT_EQ(n->the_value, 1.52f);
  optical_function* unknown = list.new_function("Nothing (k at 400 nm)");
  EXPECT_EQ(unknown->the_value, 0.0f);
  EXPECT_FALSE(unknown->valid);
  optical_function* inf = list.new_function("Bad (Sheet resistance)");
  EXPECT_EQ(inf->the_value, 0.0f);
  EXPECT_FALSE(inf->valid);
  // The number may be fractional: 1.4 selects entry 1. With three entries, 0 and 4 are out of
  // range and give 0.
  EXPECT_FLOAT_EQ(list.function_evaluation_by_number(1.4f), 1.52f);
  EXPECT_EQ(list.function_evaluation_by_number(0.0f), 0.0f);
  EXPECT_EQ(list.function_evaluation_by_number(4.0f), 0.0f);

  nv_function_list orphan;
  optical_function* o = orphan.new_function("Glass (n at 400 nm)");
  EXPECT_EQ(o->the_value, 0.0f);  // nothing evaluated outside an engine
  EXPECT_TRUE(o->valid);
}

TEST(OpticalFunctions, SpectrumDependentUpdateAndSearch) {
  test_engine main;
  nv_function_list list;
  list.owner = &main;
  list.new_function("Spec1 (L* D65 2\u00b0)");
  list.new_function("SPEC1(a* D65 2\u00b0)");
  list.new_function("Spec12 (b* D65 2\u00b0)");
  list.new_function("x (spec1 value)");
  // Creating the entries has already questioned the engine; clearing the record leaves only what
  // the update asks.
  main.asked.clear();
  list.update_functions_depending_on_spectrum("spec1");
  // The spectrum name must stand in front of the bracket, with case and the space before the
  // bracket ignored. Spec12 merely begins with it, and the fourth entry has it inside the
  // brackets.
  EXPECT_EQ(main.asked, (std::vector<std::string>{"Spec1 (L* D65 2\u00b0)", "SPEC1(a* D65 2\u00b0)"}));

  main.answers["x (spec1 value)"] = 4.0f;
  bool found = false;
  // This search accepts the text anywhere in a name, so all four entries match and the fourth
  // supplies the 4.
  EXPECT_FLOAT_EQ(list.get_number_from_search_string("SpEc1", found), 4.0f);  // last match wins
  EXPECT_TRUE(found);
  found = false;
  EXPECT_EQ(list.get_number_from_search_string("nowhere", found), 0.0f);
  EXPECT_FALSE(found);
  EXPECT_EQ(list.function(4)->the_value, 0.0f);  // the stored value stays
}

TEST(OpticalFunctions, NicknameRoundTripAndExport) {
  nv_function_list out;
  optical_function* f = out.new_function("Glass (n at 400 nm)");
  f->nickname = "n400";
  f->the_value = 1.5f;
  for (float g : {current_object_generation, 2.4f, 2.3f}) {
    nv_function_list in;
    round_trip_at(g, [&](object_stream& s) { out.store_config(s); }, [&](object_stream& s) { in.load_config(s); });
    ASSERT_EQ(in.no_functions(), 1);
    EXPECT_EQ(in.function(1)->name, "Glass (n at 400 nm)");
    // Comparing floats exactly works here because g is a copy of the same literal.
    EXPECT_EQ(in.function(1)->nickname, g == 2.3f ? "" : "n400") << g;
  }
  recording_workbook wb;
  out.export_functions_to_workbook_vertical(wb, "S", 2, 4);
  EXPECT_EQ(wb.at("S", 2, 4).text, "n400");
  EXPECT_EQ(out.cell_name(1, 2), "Glass (n at 400 nm)");
  EXPECT_TRUE(out.gridSetEditText(3, 1, "5"));
  EXPECT_FALSE(out.gridSetEditText(1, 1, "5"));
}
