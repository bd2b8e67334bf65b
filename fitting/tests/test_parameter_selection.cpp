/*
 * Tests the ways fit parameters get into a Tfit_parameter_list and are changed there: picked
 * selector lines, text commands for the active material, strings stored with a material, and an
 * option string. Each test builds its own fixture, so its list starts empty and no entry carries
 * over to the next test. After acting on the list, the tests compare its entries with the terms of
 * the one material, by pointer or by parameter number. Parameter numbers count from 1, while
 * material, term and item indexes count from 0.
 */
#include <gtest/gtest.h>

#include "optical_constants/susceptibility_list.h"
#include "test_support.h"
#include "simplex_test_engine.h"

namespace {

// A model material "Glass": background (1 parameter), a harmonic, a Kim and
// a Brendel oscillator; one master "T" and one layer.
struct selection_fixture {
  fit_test_engine e;
  // Not owned: it points to the model that e.materials holds by unique_ptr, so it is valid only as
  // long as that entry exists.
  nv_df_model* glass = nullptr;
  selection_fixture() {
    ui();
    e.materials.push_back(std::make_unique<nv_df_model>("Glass"));
    glass = e.materials.back().get();
    for (const char* t : {"Dielectric background", "Harmonic oscillator", "Kim oscillator", "Brendel oscillator"})
      EXPECT_NE(glass->suscept_list->new_term(t), nullptr) << t;
    e.add_master("T", 1.0f);
    e.layers.push_back(std::make_unique<test_layer>());
  }
  susceptibility& term(int i) { return *glass->suscept_list->term(i); }
  // Position of the term of a type (the term list orders its terms itself).
  int of_type(const std::string& type) {
    for (int i = 0; i < glass->suscept_list->term_count(); ++i)
      if (term(i).type_spec == type) return i;
    return -1;
  }
  int count_of_term(int i) {
    int n = 0;
    // Compares addresses, not types, so two terms of the same type would be counted apart. The
    // comparison adds 1 for a match and 0 otherwise.
    for (auto& fp : e.list.items) n += fp->suscept == &term(i);
    return n;
  }
};

}  // namespace

TEST(ParameterSelection, SelectorLinesAndSelection) {
  selection_fixture f;
  auto lines = f.e.list.fp_selector_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].text, "Materials");
  EXPECT_EQ(lines[1].text, "   Glass");
  // The master's two lines come last: value (number 1), then fluctuation (2).
  ASSERT_GE(lines.size(), 2u);
  const auto& fl = lines.back();
  EXPECT_EQ(fl.text, ">       T (fluctuation)");
  EXPECT_EQ(fl.kind, fit_source_master);
  EXPECT_EQ(fl.parameter, 2);
  const int fl_line = static_cast<int>(lines.size()) - 1;
  int layer_line = -1, header_line = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    // The check for a negative layer_line keeps the first layer line; without it a later one would
    // overwrite the index.
    if (lines[static_cast<std::size_t>(i)].kind == fit_source_layer && layer_line < 0) layer_line = i;
    if (lines[static_cast<std::size_t>(i)].text == "Layers") header_line = i;
  }
  ASSERT_GE(layer_line, 0);
  EXPECT_EQ(lines[static_cast<std::size_t>(layer_line)].text, ">        Thickness");
  // Header lines create nothing; selecting the same line in two openings makes two.
  f.e.list.apply_fp_selector_selection(lines, {header_line, fl_line});
  f.e.list.apply_fp_selector_selection(lines, {fl_line});
  ASSERT_EQ(f.e.list.no_fit_parameters(), 2);
  EXPECT_EQ(f.e.list.item(0)->mode, fit_source_master);
  EXPECT_EQ(f.e.list.item(0)->parameter, 2);
  // Binding mode: the last selected line wins; none selected keeps the binding.
  fit_parameter p;
  // fl_line is the last of all lines and layer_line lies before it, so the winner is the last
  // entry of the index vector, not the line furthest down.
  f.e.list.apply_fp_selector_selection(lines, {fl_line, layer_line}, &p);
  EXPECT_EQ(p.mode, fit_source_layer);
  EXPECT_EQ(p.parameter, 1);
  f.e.list.apply_fp_selector_selection(lines, {}, &p);
  EXPECT_EQ(p.mode, fit_source_layer);
  // Still the two entries from above: with a target parameter given, the selection goes into it
  // and the list does not grow.
  EXPECT_EQ(f.e.list.no_fit_parameters(), 2);
}

TEST(ParameterSelection, ActiveMaterialCommands) {
  selection_fixture f;
  Tfit_parameter_list& l = f.e.list;
  // No active material, or one that does not exist: nothing.
  EXPECT_TRUE(l.object_command("Fit Parameter List", "active material select all parameters"));
  EXPECT_EQ(l.no_fit_parameters(), 0);
  // The answer depends on the object name: the call above returned true although it added nothing,
  // and its capital letters made no difference.
  EXPECT_FALSE(l.object_command("another list", "delete all"));
  l.object_command("fit parameter list", "set active material,Nothing");
  l.object_command("fit parameter list", "active material select all parameters");
  EXPECT_EQ(l.no_fit_parameters(), 0);

  l.object_command("fit parameter list", "set active material,Glass");
  EXPECT_EQ(l.active_material, "Glass");
  l.object_command("fit parameter list", "active material select all parameters");
  int all = 0;
  // The background's parameter is part of this sum, unlike in the oscillator commands below.
  for (int t = 0; t < 4; ++t) all += f.term(t).no_of_fit_parameters();
  EXPECT_EQ(l.no_fit_parameters(), all);
  l.object_command("fit parameter list", "delete all");
  EXPECT_EQ(l.no_fit_parameters(), 0);

  // Oscillators: harmonic and Brendel whole, Kim parameters 1 to 3, no background.
  l.object_command("fit parameter list", "active material select all oscillator parameters");
  const int bg = f.of_type("Dielectric background"), ho = f.of_type("Harmonic oscillator"),
            kim = f.of_type("Kim oscillator"), br = f.of_type("Brendel oscillator");
  EXPECT_EQ(f.count_of_term(bg), 0);
  EXPECT_EQ(f.count_of_term(ho), f.term(ho).no_of_fit_parameters());
  EXPECT_EQ(f.count_of_term(kim), 3);
  EXPECT_EQ(f.count_of_term(br), f.term(br).no_of_fit_parameters());
  // Emptied so that the next count comes from one command alone.
  l.clear();
  l.object_command("fit parameter list", "active material select all oscillator strengths");
  // Three oscillators with one strength each; the background has none to offer.
  ASSERT_EQ(l.no_fit_parameters(), 3);
  for (auto& fp : l.items) EXPECT_EQ(fp->parameter, 2);
  l.clear();
  l.object_command("fit parameter list", "active material select all oscillator damping constants");
  ASSERT_EQ(l.no_fit_parameters(), 3);
  for (auto& fp : l.items) EXPECT_EQ(fp->parameter, 3);
}

TEST(ParameterSelection, LevelOneParametersRoundTrip) {
  selection_fixture f;
  Tfit_parameter_list& l = f.e.list;
  // Without level-1 entries the list stays empty.
  l.get_level_1_parameters();
  EXPECT_EQ(l.no_fit_parameters(), 0);
  l.new_fit_parameter(fit_source_susceptibility, 0, 1, -1, 2);
  l.new_fit_parameter(fit_source_susceptibility, 0, 3, -1, 1);
  l.new_fit_parameter(fit_source_master, 0, -1, -1, 1);  // no material: not kept
  l.set_level_1_parameters();
  ASSERT_GE(f.glass->fitparameter_by_level.size(), 1u);
  // Each string holds the last three arguments of new_fit_parameter: term index, -1 and parameter
  // number. The material index is left out because the strings are kept in the material itself.
  // Level 1 is element 0.
  EXPECT_EQ(f.glass->fitparameter_by_level[0], (std::vector<std::string>{"1,-1,2", "3,-1,1"}));
  l.set_level_1_parameters();  // cleared first, so no doubles
  EXPECT_EQ(f.glass->fitparameter_by_level[0].size(), 2u);
  // The list still holds three entries here, two of Glass and one master. Ending with two shows
  // that the stored entries replace the list; appending would give five.
  l.get_level_1_parameters();
  ASSERT_EQ(l.no_fit_parameters(), 2);
  // The term index in the text has become a pointer to the term in the model again.
  EXPECT_EQ(l.item(0)->suscept, &f.term(1));
  EXPECT_EQ(l.item(0)->parameter, 2);
  EXPECT_EQ(l.item(1)->suscept, &f.term(3));
}

TEST(ParameterSelection, OptionForTheLastParameter) {
  selection_fixture f;
  Tfit_parameter_list& l = f.e.list;
  l.new_fit_parameter(fit_source_master, 0, -1, -1, 1);
  // The fields are variation mode, low limit and high limit, in this order.
  l.apply_fit_option_to_last_fitparameter("1,0.5,2.5");
  EXPECT_EQ(l.item(0)->var_mode, 1);
  EXPECT_FLOAT_EQ(l.item(0)->range_min, 0.5f);
  EXPECT_FLOAT_EQ(l.item(0)->range_max, 2.5f);
}
