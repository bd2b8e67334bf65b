// Fit parameters and the fit parameter list: grid edits, variation modes,
// names and colours, lookup tables, option labels, value scales, bindings,
// formulas, pre-fit sets and stream round trips at the generation gates.

#include <gtest/gtest.h>

#include <cmath>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/program_settings.h"
#include "core/tests/scoped_error_popups.h"
#include "core/text_routines.h"
#include "simplex_test_engine.h"

namespace {

class fit_parameter_test : public ::testing::Test {
 protected:
  // A member rather than a local, so it is in force before SetUp runs and until after TearDown.
  const scoped_error_popups popups_{false};
  // Both generations are globals that steer reading and writing. They are set before and after
  // each test, because a test that ends early while reading an old generation would otherwise pass
  // that generation on to the next one.
  void SetUp() override {
    program_object_version = current_object_generation;
    file_object_version = current_object_generation;
  }
  void TearDown() override {
    program_object_version = current_object_generation;
    file_object_version = current_object_generation;
  }
  fit_test_engine e;
};

// One edit of a fresh parameter and the whole state expected afterwards. The text is on the
// display scale, while best, lo and hi are stored values, which is the display value divided by
// the factor.
struct edit_case {
  int index;
  const char* text;
  bool accepted;
  float best, lo, hi, factor;
  int decimals;
};

TEST_F(fit_parameter_test, grid_edits_by_column) {
  // With factor 2, "8" in column 1 is stored as 4 and " 6.5 " in column 5 as 3.25, the blanks
  // being ignored. An edit of the factor itself leaves the stored best value at 0.5, so the
  // displayed value changes instead. Refused rows list the starting values in each field.
  const edit_case cases[] = {
      {1, "8", true, 4.0f, 0.0f, 0.0f, 2.0f, 2},     // value / factor
      {1, "abc", false, 0.5f, 0.0f, 0.0f, 2.0f, 2},  // refused, field kept
      {4, "2", true, 0.5f, 1.0f, 0.0f, 2.0f, 2},
      {5, " 6.5 ", true, 0.5f, 0.0f, 3.25f, 2.0f, 2},
      {6, "4", true, 0.5f, 0.0f, 0.0f, 4.0f, 2},
      {6, "1e-9", false, 0.5f, 0.0f, 0.0f, 2.0f, 2},  // near-zero factor refused
      {7, "5", true, 0.5f, 0.0f, 0.0f, 2.0f, 5},
      {7, "5.5", false, 0.5f, 0.0f, 0.0f, 2.0f, 2},
      {8, "1", false, 0.5f, 0.0f, 0.0f, 2.0f, 2},
  };
  for (const edit_case& c : cases) {
    // A new parameter for each row, so a refused edit can be compared with the defaults and no row
    // depends on an earlier one.
    fit_parameter fp;
    fp.factor = 2.0f;
    EXPECT_EQ(fp.accept_value(c.index, c.text), c.accepted) << c.index << " " << c.text;
    EXPECT_FLOAT_EQ(fp.best_value, c.best);
    EXPECT_FLOAT_EQ(fp.range_min, c.lo);
    EXPECT_FLOAT_EQ(fp.range_max, c.hi);
    EXPECT_FLOAT_EQ(fp.factor, c.factor);
    EXPECT_EQ(fp.decimals, c.decimals);
  }
  fit_parameter fp;
  // The name is cut to 30 characters, here 26 letters and 4 digits, and the edit still counts as
  // accepted.
  EXPECT_TRUE(fp.accept_value(2, "abcdefghijklmnopqrstuvwxyz0123456789"));
  EXPECT_EQ(fp.short_name, "abcdefghijklmnopqrstuvwxyz0123");
  // True does not mean the formula was stored: outside formula mode the text is accepted but
  // dropped.
  EXPECT_TRUE(fp.accept_value(3, "A*2"));
  EXPECT_EQ(fp.formula, "");  // taken only in var mode 1
  fp.var_mode = var_mode_formula;
  EXPECT_TRUE(fp.accept_value(3, "A*2"));
  EXPECT_EQ(fp.formula, "A*2");
  EXPECT_EQ(fp.var_mode_text(), "A*2");

  slave_parameter sp;
  // The value column of a slave refuses input; what can be edited is its function, which is kept
  // in upper case.
  EXPECT_FALSE(sp.accept_value(1, "3"));
  EXPECT_TRUE(sp.accept_value(3, "sqrt(4)*2"));
  EXPECT_EQ(sp.the_function, "SQRT(4)*2");
  // A new function text only raises the flag. build_function then creates func from the text and
  // lowers the flag again.
  EXPECT_TRUE(sp.function_changed);
  sp.build_function();
  EXPECT_FALSE(sp.function_changed);
  EXPECT_NE(sp.func, nullptr);
}

TEST_F(fit_parameter_test, variation_modes_wrap_and_name_themselves) {
  fit_parameter fp;
  // Modes form a ring from -1 to 10, so one step up from 10 gives -1 and one step down from -1
  // gives 10.
  fp.var_mode = 10;
  fp.increase_var_mode();
  EXPECT_EQ(fp.var_mode, -1);
  fp.decrease_var_mode();
  EXPECT_EQ(fp.var_mode, 10);
  EXPECT_EQ(fp.var_mode_text(), "Honey mode");
  EXPECT_EQ(fp.var_mode_text_tiny(), "HM");
  EXPECT_EQ(fp.var_mode_color(), 0x9696FFu);
  // A mode outside the ring can still be assigned directly. It is shown as its number padded to
  // three characters, in a colour of its own, instead of failing.
  fp.var_mode = 12;
  EXPECT_EQ(fp.var_mode_text(), " 12");
  EXPECT_EQ(fp.var_mode_color(), 0x00FFFFu);
  // The option reads mode, low limit, high limit. Equal limits of zero mean no limits, so no range
  // is shown for the first string.
  EXPECT_EQ(fitparameter_var_mode_text_for_views("0,0,0"), "Downhill");
  EXPECT_EQ(fitparameter_var_mode_text_for_views("2,1,5"), "Grid 10 pts [1,5]");
  EXPECT_EQ(fitparameter_var_mode_text_for_views(""), "");

  // Unbound: "Noname" in silver.
  EXPECT_EQ(fp.name(), "Noname");
  EXPECT_EQ(fp.draw_color(1), fit_colour_silver);
  EXPECT_EQ(fp.subobject_fitparameter_string(), "test");
}

// The option strings of view elements read into the options dialog and
// written back from it.
TEST_F(fit_parameter_test, option_strings_fill_the_options_dialog_and_come_back_from_it) {
  // The limits stay text, as they go into edit fields. They count as used only when they differ:
  // "10,3,3" keeps both threes but leaves the box off. An empty string means Frozen with "0" in
  // both fields, whereas "6" has no limit fields and leaves both texts empty.
  struct read_case {
    const char* option;
    std::int32_t mode;
    bool use_limits;
    const char* low;
    const char* high;
  };
  for (const read_case& c : {read_case{"", -1, false, "0", "0"}, read_case{"0,0,0", 0, false, "0", "0"},
                             read_case{"2, 1.5 ,7", 2, true, "1.5", "7"}, read_case{"10,3,3", 10, false, "3", "3"},
                             read_case{"6", 6, false, "", ""}}) {
    const fit_option_entries e = fit_option_entries_from_string(c.option);
    EXPECT_EQ(e.mode, c.mode) << c.option;
    EXPECT_EQ(e.use_limits, c.use_limits) << c.option;
    EXPECT_EQ(e.minimum, c.low) << c.option;
    EXPECT_EQ(e.maximum, c.high) << c.option;
  }

  // No value means the entries were refused, which differs from the empty string that a valid
  // Frozen choice writes. Limits are checked only when they are used: "x" and "y" pass with the
  // box off and become zeros, while "1,5" is refused because its comma would add a field to the
  // option.
  struct write_case {
    fit_option_entries entries;
    std::optional<std::string> option;
  };
  for (const write_case& c : {write_case{{-1, true, "1", "2"}, ""}, write_case{{0, false, "1", "2"}, "0,0,0"},
                              write_case{{9, true, " 1e-3", "2.5 "}, "9,1e-3,2.5"},
                              write_case{{3, true, "1,5", "2"}, std::nullopt},
                              write_case{{3, true, "", "2"}, std::nullopt},
                              write_case{{3, false, "x", "y"}, "3,0,0"}})
    EXPECT_EQ(fit_option_string(c.entries), c.option) << c.entries.mode << " " << c.entries.minimum;

  // Without a dialog, cancelled or with a refused limit the option stays;
  // a confirmed choice replaces it.
  std::string option = "2,1,5";
  // The handler is global; with none set, the edit returns false at once and the option is kept.
  set_fit_option_dialog_handler(nullptr);
  EXPECT_FALSE(edit_fitparameter_options(option));
  std::optional<fit_option_entries> answer;
  fit_option_entries shown;
  // The handler refers to the locals answer and shown, so it has to be removed before they go out
  // of scope, as the last line of the test does. An empty answer plays the part of a cancelled
  // dialog.
  set_fit_option_dialog_handler([&](const fit_option_entries& e) {
    shown = e;
    return answer;
  });
  EXPECT_FALSE(edit_fitparameter_options(option));
  EXPECT_EQ(shown.mode, 2);
  EXPECT_TRUE(shown.use_limits);
  answer = fit_option_entries{4, true, "abc", "5"};
  EXPECT_FALSE(edit_fitparameter_options(option));
  EXPECT_EQ(option, "2,1,5");
  // Frozen wins over the limits given with it, so the confirmed option is empty.
  answer = fit_option_entries{-1, true, "1", "5"};
  EXPECT_TRUE(edit_fitparameter_options(option));
  EXPECT_EQ(option, "");
  set_fit_option_dialog_handler(nullptr);
}

TEST_F(fit_parameter_test, lookup_table) {
  slave_parameter sp;
  // A single point is no table: the result is 0, not the 5 stored at exactly that x.
  sp.lut_x = {1.0f};
  sp.lut_y = {5.0f};
  EXPECT_EQ(sp.lut(1.0f), 0.0f);
  // Between points the table is linear: 1.5 lies halfway from 10 to 20 and gives 15, and 3 lies
  // halfway from 20 to 0 and gives 10. Outside the table the nearest end value holds, so 0 gives
  // 10 and 9 gives 0.
  sp.lut_x = {1.0f, 2.0f, 4.0f};
  sp.lut_y = {10.0f, 20.0f, 0.0f};
  EXPECT_FLOAT_EQ(sp.lut(0.0f), 10.0f);
  EXPECT_FLOAT_EQ(sp.lut(1.5f), 15.0f);
  EXPECT_FLOAT_EQ(sp.lut(3.0f), 10.0f);
  EXPECT_FLOAT_EQ(sp.lut(4.0f), 0.0f);
  EXPECT_FLOAT_EQ(sp.lut(9.0f), 0.0f);
}

TEST_F(fit_parameter_test, bindings_names_and_colours_by_kind) {
  e.add_master("Mass", 2.5f);
  e.layers.push_back(std::make_unique<test_layer>());
  e.materials.push_back(std::make_unique<nv_df_model>("Glass"));
  susceptibility* drude = e.materials[0]->suscept_list->new_term("Drude model");
  ASSERT_NE(drude, nullptr);
  drude->name = "DR";
  drude->color_in_list = 0x112233;

  // The first index picks the source within its kind, the next ones go down into it, and -1 marks
  // a level that is not used. The new parameter starts from the present value of its source, here
  // 2.5.
  fit_parameter* m = e.list.new_fit_parameter(fit_source_master, 0, -1, -1, 1);
  EXPECT_EQ(m->name(), "Mass");
  EXPECT_FLOAT_EQ(m->best_value, 2.5f);
  EXPECT_EQ(m->decimals, 4);

  fit_parameter* t = e.list.new_fit_parameter(fit_source_susceptibility, 0, 0, -1, 1);
  EXPECT_EQ(t->suscept, drude);
  EXPECT_EQ(t->original_name(), drude->name_of_fit_parameter(1) + ":Glass");
  EXPECT_EQ(t->draw_color(2), 0x112233u);
  EXPECT_EQ(t->subobject_fitparameter_string(), "0,-1,1");
  t->best_value = 1234.0f;
  // Cleared first, so that the flag found set below can only come from sending the value.
  e.materials[0]->suscept_list->data_changed = false;
  t->send_best_value();
  float v = 0;
  int d = 0;
  drude->get_fit_parameter(1, d, v);
  EXPECT_FLOAT_EQ(v, 1234.0f);
  EXPECT_TRUE(e.materials[0]->suscept_list->data_changed);

  // A new layer parameter gets limits from the slider range (5 %).
  program_wide_settings().thickness_slider_range = 5.0f;
  // The slider range has to be set before this call, since the limits are worked out on creation:
  // a thickness of 100 less and plus 5 % gives 95 and 105.
  fit_parameter* l = e.list.new_fit_parameter(fit_source_layer, 0, -1, -1, 1);
  EXPECT_FLOAT_EQ(l->range_min, 95.0f);
  EXPECT_FLOAT_EQ(l->range_max, 105.0f);
  EXPECT_EQ(l->name(), "Thickness");
  EXPECT_EQ(l->draw_color(1), 0x123456u);

  // Positions that do not exist make the parameter invalid, not dangling.
  fit_parameter* bad = e.list.new_fit_parameter(fit_source_layer, 7, -1, -1, 1);
  EXPECT_EQ(bad->mode, fit_source_invalid);
  EXPECT_EQ(bad->name(), "Noname");
  bad->send_best_value();  // does nothing

  // Deleting a source in use is refused once per referring item.
  EXPECT_FALSE(e.list.delete_ok(*e.materials[0]));
  EXPECT_TRUE(e.list.delete_ok_pointer(e.masters[0].get()) == false);
  // This layer is bound to no parameter, so its deletion is allowed.
  test_layer unused;
  EXPECT_TRUE(e.list.delete_ok_pointer(&unused));

  // Grid cells.
  m->factor = 10.0f;
  // Grid rows count from 1, so row 1 shows item 0. Its value cell is 2.5 times the factor 10,
  // written with the parameter's 4 decimals; trim removes the padding.
  EXPECT_EQ(trim(e.list.cell_name(1, 1)), "25.0000");
  EXPECT_EQ(e.list.cell_name(1, 2), "Mass");
  EXPECT_EQ(e.list.cell_name(1, 3), "Downhill simplex");
  EXPECT_EQ(trim(e.list.cell_name(1, 6)), "10.0000");
  EXPECT_EQ(e.list.cell_name(1, 7), "  4");
  EXPECT_EQ(e.list.column_name(5), "High limit");
  // A heading row and four parameters, the invalid one included.
  EXPECT_EQ(e.list.row_count, 5);
}

TEST_F(fit_parameter_test, values_read_and_set_on_the_same_scale) {
  e.add_master("d1", 3.0f);
  e.add_master("d12", 7.0f);
  fit_parameter* a = e.list.new_fit_parameter(fit_source_master, 0, -1, -1, 1);
  e.list.new_fit_parameter(fit_source_master, 1, -1, -1, 1);
  // Reading multiplies by the factor and setting divides by it, so 3 reads as 3000, and 5000 is
  // stored as 5 and passed to the master at once.
  a->factor = 1000.0f;
  EXPECT_FLOAT_EQ(e.list.fit_parameter_value(0), 3000.0f);
  // What is read is set back unchanged.
  e.list.set_fit_parameter_value_by_index(0, e.list.fit_parameter_value(0));
  EXPECT_FLOAT_EQ(a->best_value, 3.0f);
  EXPECT_FLOAT_EQ(e.m(0), 3.0f);
  e.list.set_fit_parameter_value_by_index(0, 5000.0f);
  EXPECT_FLOAT_EQ(e.m(0), 5.0f);
  // Indices start at 0. Those outside the list read as 0 or as an empty name instead of failing.
  EXPECT_FLOAT_EQ(e.list.fit_parameter_value(-1), 0.0f);
  EXPECT_FLOAT_EQ(e.list.fit_parameter_value(2), 0.0f);
  EXPECT_EQ(e.list.fit_parameter_name(2), "");
  // The search reads the plain value; the last match wins.
  bool found = false;
  // Case is ignored and part of a name is enough: "D1" fits both d1 and d12, and d12 comes later.
  EXPECT_FLOAT_EQ(e.list.get_number_from_search_string("D1", found), 7.0f);
  EXPECT_TRUE(found);
  // The flag is what tells a missing name from a parameter whose value is 0, so callers need to
  // test it.
  e.list.get_number_from_search_string("zz", found);
  EXPECT_FALSE(found);
}

TEST_F(fit_parameter_test, formulas_follow_the_masters) {
  e.add_master("A", 2.0f);
  e.add_master("B", 0.0f);
  fit_parameter* fp = e.list.new_fit_parameter(fit_source_master, 1, -1, -1, 1);
  fp->var_mode = var_mode_formula;
  fp->formula = "A*3+1";
  // Formulas have to be prepared before they are computed, and again after each change of their
  // text. A change of a master's value needs only compute_slaves: A = 2 gives 7, and A = 4 then
  // gives 13.
  e.list.prepare_formulas();
  e.list.compute_slaves();
  EXPECT_FLOAT_EQ(e.m(1), 7.0f);
  e.masters[0]->the_value = 4.0f;
  e.list.compute_slaves();
  EXPECT_FLOAT_EQ(e.m(1), 13.0f);
  // A formula that fails leaves the value as it was.
  fp->formula = "1/(A-4)";
  e.list.prepare_formulas();
  e.list.compute_slaves();
  EXPECT_FLOAT_EQ(e.m(1), 13.0f);
}

TEST_F(fit_parameter_test, prefit_sets) {
  e.add_master("X", 1.0f);
  // The deviation to be minimised is the distance of X from 5. The three sets below hold X = 1,
  // 4.8 and 9, with deviations 4, 0.2 and 4, which makes set 2 the best.
  e.model = [&] { return std::fabs(e.m(0) - 5.0f); };
  fit_parameter* fp = e.list.new_fit_parameter(fit_source_master, 0, -1, -1, 1);
  fp->factor = 10.0f;
  e.list.prefit_set_new();
  EXPECT_EQ(e.list.prefit_caption, "Pre-fit set (1/1)");
  // Sets are numbered from 1, and a new set becomes the current one.
  e.list.prefit_set_next();  // one set: nothing
  EXPECT_EQ(e.list.prefit_set_index, 1);
  // Given on the display scale: 48 with factor 10 is X = 4.8.
  e.list.set_fit_parameter_value_by_index(0, 48.0f);
  e.list.prefit_set_new();
  e.list.set_fit_parameter_value_by_index(0, 90.0f);
  e.list.prefit_set_new();
  EXPECT_EQ(e.list.prefit_caption, "Pre-fit set (3/3)");
  e.list.prefit_set_previous();
  EXPECT_EQ(e.list.prefit_set_index, 2);
  EXPECT_FLOAT_EQ(e.m(0), 4.8f);  // the stored factored value came back unchanged

  // The pre-fit starts from the best set.
  e.list.prefit_use_in_fit = true;
  // Moves X away from the stored value, so that 4.8 can only come back from the chosen set.
  e.list.set_fit_parameter_value_by_index(0, 0.0f);
  e.list.prefit();
  EXPECT_EQ(e.list.best_prefit_set_index, 2);
  EXPECT_FLOAT_EQ(e.m(0), 4.8f);
  // Current values included and better than every set.
  e.list.prefit_include_current_parameters = true;
  // X = 5 has deviation 0 and beats the 0.2 of set 2. Index 0 stands for the current values, as no
  // set has that number.
  e.list.set_fit_parameter_value_by_index(0, 50.0f);
  e.list.prefit();
  EXPECT_EQ(e.list.best_prefit_set_index, 0);
  EXPECT_FLOAT_EQ(e.m(0), 5.0f);

  // A renamed parameter keeps the sets from loading, silently.
  fp->short_name = "renamed";
  // Set 3 holds X = 9 under the old name. Names are compared before values are loaded, so X stays
  // at 5.
  e.list.prefit_set_index = 3;
  e.list.get_prefit_values();
  EXPECT_FLOAT_EQ(e.m(0), 5.0f);

  e.list.prefit_set_delete();
  e.list.prefit_set_delete();
  e.list.prefit_set_delete();
  EXPECT_EQ(e.list.no_prefit_sets, 0);
  EXPECT_EQ(e.list.prefit_caption, "Pre-fit set (0/0)");
}

// Writes the list for a generation and reads it into a fresh list.
void round_trip(fit_test_engine& from, fit_test_engine& to, float generation) {
  object_stream s;
  {
    // The inner block limits the override to the writing; it has ended before the stream is read.
    generation_override g(generation);
    from.list.store_config(s);
  }
  s.seek(0);
  // The reader takes the generation from this global, so it has to match the one used for writing.
  // Reaching the end of the stream then shows that both sides agree on which fields are present.
  file_object_version = generation;
  to.list.load_config(s);
  EXPECT_TRUE(s.at_end());
  file_object_version = current_object_generation;
}

// Gives both engines of a round trip the same sources in the same order. The stream holds
// positions rather than pointers, so a loaded parameter binds to whatever stands at its position
// in the receiving engine.
void fill_sources(fit_test_engine& e) {
  e.add_master("M0", 1.5f);
  e.add_master("M1", 2.5f);
  e.layers.push_back(std::make_unique<test_layer>());
  e.layers.push_back(std::make_unique<test_layer>());
  e.layers[1]->thickness = 250.0f;
  e.materials.push_back(std::make_unique<nv_df_model>("Film"));
  e.materials[0]->suscept_list->new_term("Dielectric background");
  e.materials[0]->suscept_list->new_term("Drude model");
}

TEST_F(fit_parameter_test, list_round_trips_at_the_generation_gates) {
  fill_sources(e);
  // Most bindings use position 1 rather than 0, so a lost or defaulted index would lead to a
  // different source.
  fit_parameter* a = e.list.new_fit_parameter(fit_source_master, 1, -1, -1, 1);
  a->short_name = "mass";
  a->factor = 2.0f;
  a->honey_mode_mobility = 0.07f;
  a->var_mode = var_mode_honey;
  fit_parameter* b = e.list.new_fit_parameter(fit_source_layer, 1, -1, -1, 1);
  b->range_min = 10.0f;
  b->range_max = 300.0f;
  b->var_mode = var_mode_grid_20;
  fit_parameter* c = e.list.new_fit_parameter(fit_source_susceptibility, 0, 1, -1, 2);
  c->var_mode = var_mode_formula;
  c->formula = "M0*2";
  // Taken after the name is assigned, since a set keeps the parameter names along with the values.
  e.list.prefit_set_new();
  e.list.prefit_use_in_fit = true;
  e.list.prefit_include_current_parameters = true;

  // Tells which groups of fields are expected to survive at a generation; the others have to come
  // back as defaults, such as factor 1 and mobility 0.02.
  struct gate_case {
    float generation;
    bool names, honey, prefit, include;
  };
  // The generations are floats, so a number at a gate may fall just above or just below its
  // decimal value. That decides whether the fields of that gate are written and read, which is why
  // the rows sit at the gates themselves.
  const gate_case cases[] = {
      {current_object_generation, true, true, true, true},
      {4.85f, true, true, true, false},   // 4.85 as a Single lies below 4.85
      {3.92f, true, true, true, false},   // 3.92 rounds up: the mobility is there
      {3.88f, true, false, true, false},  // 3.88 rounds up: the sets are there
      {3.87f, true, false, false, false},
      {1.645f, false, false, false, false},  // rounds down: no short name, no factor
  };
  for (const gate_case& g : cases) {
    SCOPED_TRACE(g.generation);
    // A fresh engine for each generation, so nothing loaded by an earlier row can hide a missing
    // field.
    fit_test_engine to;
    fill_sources(to);
    round_trip(e, to, g.generation);
    ASSERT_EQ(to.list.no_fit_parameters(), 3);
    const fit_parameter* ra = to.list.item(0);
    const fit_parameter* rb = to.list.item(1);
    const fit_parameter* rc = to.list.item(2);
    EXPECT_EQ(ra->master, to.masters[1].get());
    EXPECT_EQ(rb->layer, to.layers[1].get());
    EXPECT_EQ(rc->suscept, to.materials[0]->suscept_list->term(1));
    EXPECT_EQ(rc->parameter, 2);
    EXPECT_EQ(rb->var_mode, var_mode_grid_20);
    EXPECT_FLOAT_EQ(rb->range_max, 300.0f);
    EXPECT_EQ(rc->formula, "M0*2");
    EXPECT_EQ(ra->short_name, g.names ? "mass" : "");
    EXPECT_FLOAT_EQ(ra->factor, g.names ? 2.0f : 1.0f);
    EXPECT_FLOAT_EQ(ra->honey_mode_mobility, g.honey ? 0.07f : 0.02f);
    EXPECT_EQ(to.list.no_prefit_sets, g.prefit ? 1 : 0);
    EXPECT_EQ(to.list.prefit_use_in_fit, g.prefit);
    EXPECT_EQ(to.list.prefit_include_current_parameters, g.include);
    if (g.prefit) {
      EXPECT_EQ(to.list.prefit_set_parameter_name[0], "mass");
      // The second parameter is the layer of thickness 250, and its factor is 1, so the stored
      // value is the thickness itself.
      EXPECT_FLOAT_EQ(to.list.prefit_set_parameter_value[1][1], 250.0f);
    }
  }
}

TEST_F(fit_parameter_test, short_or_hostile_streams_leave_the_list_as_it_was) {
  fill_sources(e);
  e.list.new_fit_parameter(fit_source_master, 0, -1, -1, 1);
  e.list.new_fit_parameter(fit_source_layer, 0, -1, -1, 1);
  object_stream s;
  e.list.store_config(s);
  const std::vector<std::uint8_t> bytes = s.bytes();

  fit_test_engine to;
  fill_sources(to);
  // A marker: if a failed load replaced or cleared the list, this parameter would be gone. Loading
  // has to succeed completely or change nothing.
  to.list.new_fit_parameter(fit_source_master, 1, -1, -1, 1)->short_name = "keep";
  // The first cut loses only the include flag, and the second ends just before the two pre-fit
  // counts. The others stop much earlier.
  for (std::size_t cut : {bytes.size() - 1, bytes.size() - 9, bytes.size() / 2, std::size_t{40}}) {
    object_stream part(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    EXPECT_THROW(to.list.load_config(part), stream_error) << cut;
    ASSERT_EQ(to.list.no_fit_parameters(), 1);
    EXPECT_EQ(to.list.item(0)->short_name, "keep");
  }
  // Hostile pre-fit counts. At the end: use flag, n, m (both 0 here), then
  // the include flag.
  const std::size_t n_pos = bytes.size() - 1 - 4 - 4;
  // Changes the last of the four bytes of each count in turn. With the low byte stored first, 0x10
  // there turns 0 into 268435456, far more than the stream could hold.
  for (std::size_t pos : {n_pos + 3, n_pos + 4 + 3}) {
    std::vector<std::uint8_t> hostile = bytes;
    hostile[pos] = 0x10;
    object_stream hs(hostile);
    EXPECT_THROW(to.list.load_config(hs), stream_error) << pos;
    EXPECT_EQ(to.list.no_fit_parameters(), 1);
  }

  // Positions beyond the lists load as invalid parameters.
  fit_test_engine empty;
  object_stream full(bytes);
  // This engine has no sources at all. Both parameters are kept as invalid ones, so the number of
  // items still matches the stream.
  empty.list.load_config(full);
  ASSERT_EQ(empty.list.no_fit_parameters(), 2);
  EXPECT_EQ(empty.list.item(0)->mode, fit_source_invalid);
  EXPECT_EQ(empty.list.item(1)->name(), "Noname");
}

TEST_F(fit_parameter_test, slave_parameter_record_round_trip) {
  slave_parameter sp;
  sp.the_function = "A+1";
  sp.lut_x = {1.0f, 2.0f};
  sp.lut_y = {3.0f, 4.0f};
  sp.best_value = 9.0f;
  object_stream s;
  sp.store_config(s);
  s.seek(0);
  slave_parameter back;
  // Lowered by hand to show that loading raises it, as a function read from a stream has yet to be
  // built.
  back.function_changed = false;
  back.load_config(s);
  EXPECT_EQ(back.the_function, "A+1");
  EXPECT_EQ(back.lut_x, sp.lut_x);
  EXPECT_EQ(back.lut_y, sp.lut_y);
  EXPECT_FLOAT_EQ(back.best_value, 9.0f);
  EXPECT_TRUE(back.function_changed);
}

TEST_F(fit_parameter_test, grid_keys_and_commands) {
  e.add_master("X", 1.0f);
  e.list.new_fit_parameter(fit_source_master, 0, -1, -1, 1);
  // Column 3 is the variation mode. In column 2 the key is not taken and the mode stays as it was.
  EXPECT_FALSE(e.list.grid_key(fit_grid_key::ctrl_h, 2, 1));
  EXPECT_EQ(e.list.item(0)->var_mode, var_mode_downhill);
  EXPECT_TRUE(e.list.grid_key(fit_grid_key::ctrl_h, 3, 1));
  EXPECT_TRUE(e.list.grid_key(fit_grid_key::f4, 3, 1));
  EXPECT_EQ(e.list.item(0)->var_mode, var_mode_frozen);
  EXPECT_FALSE(e.list.grid_key(fit_grid_key::f5, 3, 1, true));
  // An edit in the grid goes through to the master, not just into the parameter.
  e.list.gridSetEditText(1, 1, "4.5");
  EXPECT_FLOAT_EQ(e.m(0), 4.5f);
  e.list.set_all_to_honey_mode();
  EXPECT_EQ(e.list.item(0)->var_mode, var_mode_honey);
  // Deletion acts on the selected grid row, and row 1 is item 0.
  e.list.grid_row = 1;
  e.list.delete_item();
  EXPECT_EQ(e.list.no_fit_parameters(), 0);
  // An empty list still keeps one row below the heading.
  EXPECT_EQ(e.list.row_count, 2);
}

}  // namespace
