// The material list: creation by type name, lookup with the vacuum
// fallback, common ranges, updates, and the round trip of a list holding
// every available material type through a configuration stream.
#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/type_registry.h"
#include "optical_constants/df_list_Unit.h"
#include "optical_constants/nv_gas_unit.h"
#include "optical_constants/nv_interpolate_tables_unit.h"
#include "optical_constants/vacuum_unit.h"

namespace {

struct MaterialList : testing::Test {
  void SetUp() override {
    show_error_message_popups = false;
    message_board().clear();
  }
  static bool board_has(const std::string& text) {
    for (const auto& l : message_board().lines())
      if (l == text) return true;
    return false;
  }
};

}  // namespace

TEST_F(MaterialList, NewListAndCreationByTypeName) {
  Tdf_list list;
  ASSERT_EQ(list.item_count(), 1);
  EXPECT_EQ(list.the_list[0]->object_name, "Vacuum");
  EXPECT_EQ(list.the_list[0]->type_spec, "Vacuum");
  EXPECT_EQ(list.type_spec, "Dielectric function list");
  bool check = false;
  EXPECT_EQ(list.pointer_to_df("VACUUM", check, false), list.the_list[0].get());
  EXPECT_TRUE(check);

  // New materials go to the end with their initial names.
  list.grid_row = 1;
  ASSERT_NE(list.new_item("Gas"), nullptr);
  ASSERT_NE(list.new_item("Imported dielectric function"), nullptr);
  EXPECT_EQ(list.the_list[1]->object_name, "Gas");
  EXPECT_EQ(list.the_list[2]->object_name, "Dummy name");
  EXPECT_EQ(list.the_list[2]->owner, &list);
  // Exact, case-sensitive type names; the separator line creates nothing.
  EXPECT_EQ(list.new_item(""), nullptr);
  EXPECT_TRUE(board_has("Warning: Object of type  could not be created!"));
  EXPECT_EQ(list.new_item("gas"), nullptr);
  EXPECT_EQ(list.item_count(), 3);

  list.change_name("Other");
  EXPECT_EQ(list.object_name, "Materials");
}

TEST_F(MaterialList, LookupFallbackAndDuplicates) {
  Tdf_list list;
  list.new_item("Imported dielectric function")->change_name("Glass");
  list.new_item("Imported dielectric function")->change_name("Glass");
  list.new_item("Vacuum");
  EXPECT_EQ(list.object_index("glass"), 1);
  bool check = false;
  EXPECT_EQ(list.pointer_to_df("GLASS", check, true), list.the_list[1].get());
  EXPECT_TRUE(check);
  // The later of two vacuum materials stands in for a missing name.
  EXPECT_EQ(list.pointer_to_df("Unobtainium", check, true), list.the_list[3].get());
  EXPECT_FALSE(check);
  EXPECT_TRUE(board_has("DF Unobtainium not in list or database - used vacuum DF instead!"));
  // Exact names for requests, any case for lookups.
  float value = 0;
  EXPECT_TRUE(list.evaluate_string("Glass", "n at 500 nm", value));
  EXPECT_FALSE(list.evaluate_string("glass", "n at 500 nm", value));
  // Without any vacuum: both messages and no material.
  list.clear();
  EXPECT_EQ(list.pointer_to_df("x", check, true), nullptr);
  EXPECT_TRUE(board_has("Internal error - no vacuum df!"));
}

TEST_F(MaterialList, RangesRatesAndClearing) {
  Tdf_list list;
  list.new_item("Imported dielectric function")->change_name("Table");
  list.new_item("Gas");
  list.new_item("Interpolate n and k tables");
  list.set_all_ranges(1000.0f, 5000.0f, 50, spec_unit_type::wavenumber);
  for (auto& m : list.the_list) EXPECT_EQ(dynamic_cast<field_base&>(*m).no_points, 20) << m->type_spec;
  list.set_spectral_range_of_object("TABLE", 1.0f, 3.0f, 7, "eV");
  auto& table = dynamic_cast<nv_dielectric_function&>(*list.the_list[1]);
  EXPECT_EQ(table.no_points, 7);
  EXPECT_EQ(table.spectral_unit, spec_unit_type::electronvolt);

  list.set_deposition_rate("table", 0.25f);
  EXPECT_FLOAT_EQ(list.get_deposition_rate("Table"), 0.25f);
  EXPECT_EQ(list.get_deposition_rate("nothing"), 0.0f);

  list.rename_material_by_index(3, "Vacuum");    // a gas named Vacuum stays
  list.the_list[0]->change_name("vacuum");      // a vacuum renamed goes
  list.clear_except_vacuum();
  ASSERT_EQ(list.item_count(), 1);
  EXPECT_EQ(list.the_list[0]->type_spec, "Gas");
}

TEST_F(MaterialList, DuplicateAndUpdateAll) {
  Tdf_list list;
  auto* tables = dynamic_cast<nv_interpolate_tables*>(list.new_item("Interpolate n and k tables"));
  tables->change_name("Alloy");
  tables->set_data(400.0f, 800.0f, {4, 4}, {0, 0});
  tables->add_current_data_as_table("t", 0.5f);
  list.grid_row = 2;
  list.duplicate_item();
  ASSERT_EQ(list.item_count(), 3);
  auto* copy = dynamic_cast<nv_interpolate_tables*>(list.the_list[2].get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->object_name, "Alloy");
  ASSERT_EQ(copy->n_tables.tables.size(), 1u);
  copy->real_data.assign(copy->real_data.size(), 0.0f);
  list.update_all_df();
  EXPECT_FLOAT_EQ(copy->real_data[0], 4.0f);
}

TEST_F(MaterialList, EveryTypeRoundTripsThroughAConfigurationStream) {
  Tdf_list list;
  const std::vector<std::string> types = object_types().type_names(material_family);
  ASSERT_GE(types.size(), 4u);
  for (const auto& t : types) {
    vexor_object* m = list.new_item(t);
    ASSERT_NE(m, nullptr) << t;
    m->change_name("M " + t);
  }
  auto* gas = dynamic_cast<nv_gas*>(list.object_from_name("M Gas"));
  ASSERT_NE(gas, nullptr);
  gas->c_air = 25.0f;
  gas->c_argon = 75.0f;
  auto* table = dynamic_cast<nv_dielectric_function*>(list.object_from_name("M Imported dielectric function"));
  table->set_data(1.0f, 2.0f, {2.0f, 3.0f, 4.0f}, {0.5f, 0.25f, 0.125f});

  object_stream s;
  list.store_config(s);
  const auto first = s.bytes();
  s.seek(0);
  file_object_version = program_object_version;
  Tdf_list back;
  back.load_config(s);
  EXPECT_TRUE(s.at_end());
  ASSERT_EQ(back.item_count(), list.item_count());
  for (int i = 0; i < list.item_count(); ++i) {
    EXPECT_EQ(back.the_list[i]->type_spec, list.the_list[i]->type_spec);
    EXPECT_EQ(back.the_list[i]->object_name, list.the_list[i]->object_name);
  }
  EXPECT_FLOAT_EQ(dynamic_cast<nv_gas&>(*back.object_from_name("m gas")).c_air, 25.0f);
  EXPECT_EQ(dynamic_cast<nv_dielectric_function&>(*back.object_from_name("M Imported dielectric function")).real_data,
            table->real_data);
  object_stream again;
  back.store_config(again);
  EXPECT_EQ(again.bytes(), first);

  // A stream naming an unknown type fails the whole load and keeps the list.
  auto bytes = first;
  const std::string gas_name = "Gas";
  for (std::size_t i = 0; i + 3 < bytes.size(); ++i)
    if (std::equal(gas_name.begin(), gas_name.end(), bytes.begin() + i) && bytes[i + 3] == 0) {
      bytes[i] = 'X';
      break;
    }
  object_stream bad(bytes);
  EXPECT_THROW(back.load_config(bad), stream_error);
  EXPECT_EQ(back.item_count(), list.item_count());
}
