/*
 * Checks the list of master parameters and the list of slave parameters computed from them.
 * Masters are edited through grid cells, moved to the ends of their variation range and streamed.
 * The slave tests put a small host with two terms in place of a material: compute_slaves takes six
 * master values, evaluates each slave's formula or table and writes the result into the term,
 * where the test reads it from a plain array. Master and term positions count from 0; grid rows,
 * slave numbers, fluctuating quantities and term parameters count from 1.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/fit_object.h"
#include "core/text_routines.h"
#include "fitting/fitting_services.h"
#include "fitting/master_list.h"
#include "fitting/slave_list.h"
#include "test_support.h"

// ----- master parameters -----

TEST(MasterList, CreationCellsAndEdits) {
  Tmaster_parameters list;
  list.new_master_parameter();
  // The 35-character name exceeds the limit and is cut to 30.
  list.create_master_parameter(std::string(35, 'm'), 1.5f, 3);
  EXPECT_EQ(list.no_masters(), 2);
  EXPECT_EQ(list.cell_name(1, 2), "noname");
  EXPECT_EQ(trim(list.cell_name(2, 1)), "1.500");
  EXPECT_EQ(list.master(1)->name.size(), 30u);
  EXPECT_EQ(list.cell_color(1, 1), colour_white);
  // The arguments are column, then row, so row 1 edits master(0).
  list.gridSetEditText(1, 1, "2.25");
  EXPECT_FLOAT_EQ(list.master(0)->the_value, 2.25f);
  EXPECT_TRUE(list.data_changed);
  EXPECT_EQ(list.new_item("anything"), nullptr);
  EXPECT_EQ(list.master_index(list.master(1)), 1);
}

TEST(MasterList, FluctuatingMasters) {
  Tmaster_parameters empty;
  EXPECT_EQ(empty.no_fluctuating_quantities(), 0);
  EXPECT_EQ(empty.fl_variation_id(1), "");
  std::string info;
  empty.fl_give_info(info);
  EXPECT_EQ(info, "\n\r");

  Tmaster_parameters list;
  const float ranges[] = {0.0f, 5.0f, -2.0f};
  const char* names[] = {"a", "b", "c"};
  // Only a range other than 0 makes a master fluctuate, and a negative one counts too: "b" becomes
  // quantity 1 and "c" quantity 2, while "a" is passed over.
  for (int i = 0; i < 3; ++i) list.create_master_parameter(names[i], 1.0f, 2)->value.fl_variation_range = ranges[i];
  EXPECT_EQ(list.no_fluctuating_quantities(), 2);
  EXPECT_EQ(list.fl_variation_id(2), "c");
  EXPECT_EQ(list.fl_variation_id(3), "");

  // Percent range 150 around 1: the low value is 0, never negative.
  master_parameter& b = *list.master(1);
  b.fl_variation_range = 150.0f;
  // The backup must come first, because both ends are worked out from it. After the low value has
  // set the master to 0, the high value is still 1 * (1 + 1.5) = 2.5.
  list.fl_backup_values();
  list.fl_lo_value(1);
  EXPECT_FLOAT_EQ(b.the_value, 0.0f);
  list.fl_hi_value(1);
  EXPECT_FLOAT_EQ(b.the_value, 2.5f);
  list.fl_original_value(1);
  EXPECT_FLOAT_EQ(b.the_value, 1.0f);
  list.fl_hi_value(7);  // no such quantity
  EXPECT_FLOAT_EQ(b.the_value, 1.0f);
}

TEST(MasterList, RoundTripAndRefusedDeletion) {
  Tmaster_parameters out;
  out.create_master_parameter("thickness", 105.5f, 1)->value.fl_variation_range = 3.0f;
  out.create_master_parameter("ratio", 0.25f, 4);
  Tmaster_parameters in;
  // This master must vanish on loading: the stream replaces the list, so 2 remain and not 3.
  in.new_master_parameter();
  round_trip_at(current_object_generation, [&](object_stream& s) { out.store_config(s); },
                [&](object_stream& s) { in.load_config(s); });
  ASSERT_EQ(in.no_masters(), 2);
  EXPECT_EQ(in.master(0)->name, "thickness");
  EXPECT_FLOAT_EQ(in.master(0)->the_value, 105.5f);
  EXPECT_FLOAT_EQ(in.master(0)->fl_variation_range, 3.0f);
  EXPECT_EQ(in.master(1)->decimals, 4);

  // The engine refuses: the master stays.
  test_engine main;
  main.refused_object = "Master parameter";
  in.owner = &main;
  in.grid_row = 1;
  in.delete_item();
  EXPECT_EQ(in.no_masters(), 2);
  main.refused_object.clear();
  in.delete_item();
  ASSERT_EQ(in.no_masters(), 1);
  EXPECT_EQ(in.master(0)->name, "ratio");
}

// ----- slave parameters -----

namespace {

// Parameter n is values[n] with n from 1 to 3, so it starts at n + 1; values[0] belongs to no
// parameter. The index is not checked.
class test_term : public fit_object {
 public:
  explicit test_term(std::string n) : name(std::move(n)) {}
  std::string name;
  float values[4] = {1, 2, 3, 4};
  int no_of_fit_parameters() const override { return 3; }
  void get_fit_parameter(int n, int& decimals, float& value) const override {
    decimals = 3;
    value = values[n];
  }
  std::string name_of_fit_parameter(int n) const override { return name + " p" + std::to_string(n); }
  void set_fit_parameter(int n, float value) override { values[n] = value; }
};

// Owns both terms, and slaves keep pointers to them, so it is declared before the lists that use
// it.
class test_material : public slave_parameter_host {
 public:
  test_term a{"osc"}, b{"drude"};
  int slave_host_term_count() const override { return 2; }
  fit_object* slave_host_term(int i) override { return i == 0 ? &a : i == 1 ? &b : nullptr; }
  int slave_host_term_position(const fit_object* t) const override { return t == &a ? 0 : t == &b ? 1 : -1; }
};

}  // namespace

TEST(SlaveList, NewSlavesReadTheirTermAndEvaluate) {
  test_material m;
  nv_slave_parameter_list list;
  list.the_df_model = &m;
  slave_parameter_item* s1 = list.new_slave_parameter(1, 2);
  slave_parameter_item* s2 = list.new_slave_parameter(0, 1);
  EXPECT_FLOAT_EQ(s1->record.best_value, 3.0f);
  EXPECT_EQ(list.cell_name(1, 2), "drude p2");
  EXPECT_EQ(list.row_count, 4);  // each new slave adds a row

  // Column 2 refuses edits; column 3 takes the formula and stores it in capitals.
  EXPECT_FALSE(list.gridSetEditText(2, 1, "x"));
  EXPECT_TRUE(list.gridSetEditText(3, 1, "c1*2"));
  EXPECT_EQ(list.cell_name(1, 3), "C1*2");
  // This slave has no formula, so its table decides: C1 = 0.5 lies halfway between 10 and 20 and
  // gives 15.
  s2->record.lut_x = {0, 1};
  s2->record.lut_y = {10, 20};

  // Formula with C1 = 1.5 gives 3; the table at C1 = 1.5 (beyond the end) gives 20.
  EXPECT_TRUE(list.compute_slaves({1.5f, 0, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(m.b.values[2], 3.0f);
  EXPECT_FLOAT_EQ(m.a.values[1], 20.0f);
  EXPECT_TRUE(list.compute_slaves({0.5f, 0, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(m.a.values[1], 15.0f);
  EXPECT_TRUE(list.parameter_is_slave(1, 2));
  EXPECT_FALSE(list.parameter_is_slave(1, 1));

  // A formula that fails leaves the term and the value, and marks the slave.
  list.gridSetEditText(3, 1, "1/(C1-C1)");
  EXPECT_FALSE(list.compute_slaves({1.5f, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(s1->valid);
  // The 1.0 is left from the previous call, 0.5 * 2.
  EXPECT_FLOAT_EQ(m.b.values[2], 1.0f);
  EXPECT_FLOAT_EQ(s1->record.best_value, 1.0f);
}

TEST(SlaveList, RoundTripKeepsTermAndParameter) {
  test_material m;
  nv_slave_parameter_list out;
  out.the_df_model = &m;
  out.new_slave_parameter(1, 2)->record.the_function = "C2+1";
  slave_parameter_item* t = out.new_slave_parameter(0, 3);
  t->record.lut_x = {0, 1, 2};
  t->record.lut_y = {1, 2, 3};

  nv_slave_parameter_list in;
  // Sharing one host lets the restored terms be compared by address.
  in.the_df_model = &m;
  round_trip_at(current_object_generation, [&](object_stream& s) { out.store_config(s); },
                [&](object_stream& s) { in.load_config(s); });
  ASSERT_EQ(in.item_count(), 2);
  EXPECT_EQ(in.slave(1)->suscept, &m.b);
  EXPECT_EQ(in.slave(1)->parameter, 2);
  EXPECT_EQ(in.slave(1)->record.the_function, "C2+1");
  // A loaded formula counts as changed although nobody edited it.
  EXPECT_TRUE(in.slave(1)->function_changed);
  EXPECT_EQ(in.slave(2)->suscept, &m.a);
  EXPECT_EQ(in.slave(2)->record.lut_y, (std::vector<float>{1, 2, 3}));
}

TEST(SlaveList, EqualXGrid) {
  test_material m;
  nv_slave_parameter_list list;
  list.the_df_model = &m;
  // An empty list passes.
  EXPECT_TRUE(list.x_grid_ok());
  slave_parameter_item* a = list.new_slave_parameter(0, 1);
  slave_parameter_item* b = list.new_slave_parameter(0, 2);
  a->record.lut_x = b->record.lut_x = {1, 2, 3, 4, 5};
  a->record.lut_y = {1, 1, 1, 1, 1};
  b->record.lut_y = {2, 2, 2, 2, 2};
  EXPECT_TRUE(list.x_grid_ok());
  // Only the last of five x values differs, so comparing the count or the first points would miss
  // it.
  b->record.lut_x[4] = 6;
  EXPECT_FALSE(list.x_grid_ok());
  // Now the remaining four x values agree and the length alone must fail the check.
  b->record.lut_x.pop_back();
  b->record.lut_y.pop_back();
  EXPECT_FALSE(list.x_grid_ok());
}
