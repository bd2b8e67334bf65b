/*
 * Writes lists of special computations to an object stream at a chosen file generation, reads them
 * back and compares the settings, then checks a failed load, lookups, grid edits and duplication
 * on lists held in memory. The stream tests fill one list and pass it through round_trip, which
 * hands back a second list to compare with the first. Positions in a list count from 1, and the
 * static_casts rely on the type string given to new_item at that position. Tests that read
 * messages clear the shared ui() log first, because it outlives a single test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/plot_parameters.h"
#include "core/stream_strings.h"
#include "core/user_interaction.h"
#include "fitting/special_computations.h"
#include "spectra/xy_field.h"
#include "spectra/data_column_field.h"
#include "spectra/formula_field.h"
#include "test_support.h"

namespace {

std::unique_ptr<nv_special_computations_list> round_trip(nv_special_computations_list& out, float g) {
  auto in = std::make_unique<nv_special_computations_list>();
  round_trip_at(g, [&](object_stream& s) { out.store_config(s); },
                [&](object_stream& s) {
                  in->load_config(s);
                  // Reading must end exactly where writing ended. A field that is stored but not
                  // loaded at this generation would leave bytes over here.
                  EXPECT_TRUE(s.at_end());
                });
  return in;
}

}  // namespace

TEST(SpecialComputations, EveryTypeRoundTrips) {
  nv_special_computations_list out;
  // The order matters: the casts below pick items by position, so computation(4) must be types[3],
  // the function fluctuation.
  const char* types[] = {"Generic special computation", "Color box", "Optical function fluctuation",
                         "Function fluctuation", "Parameter variation", "2 parameter variation", "Polynomial fit"};
  // A null result stops the test here, before the casts below could dereference it.
  for (const char* t : types) ASSERT_NE(out.new_item(t), nullptr) << t;

  auto* box = static_cast<color_box*>(out.computation(2));
  box->name = "box";
  box->automatic_update = true;
  box->number_of_fluctuations = 50;
  box->the_spectrum = "Spec R";
  box->the_export_spectrum = "Spec avg";
  box->systematic_variation = true;
  box->targetbox_astar_min = -3;
  box->compute_average_spectrum = true;
  box->graphics_parameters->title = "box title";
  static_cast<function_fluctuation*>(out.computation(4))->function_y = "C1+1";
  auto* pv = static_cast<special_computation_parameter_variation*>(out.computation(5));
  pv->range_mode = 2;
  pv->synchronize_graph_index = 1;
  pv->the_parameter_binding = {2, 7, -1, -1, 1};
  pv->sc_parameter_variation_the_parameter.best_value = 120;
  pv->offset_function_x = "OF(1)";
  auto* pv2 = static_cast<special_computation_2_parameter_variation*>(out.computation(6));
  pv2->the_parameter_2_binding = {4, 0, -1, -1, 1};
  pv2->range_mode_2 = 1;
  pv2->z_function = "FP(1)*FP(2)";
  pv2->automatic_export_to_workbook = true;
  auto* poly = static_cast<polynomial_fit*>(out.computation(7));
  poly->polynome_degree = 3;
  poly->the_polynome->the_formula = "(1)*x^0";

  auto in = round_trip(out, current_object_generation);
  ASSERT_EQ(in->item_count(), 7);
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(in->computation(i)->type_spec, types[i - 1]);
  auto* b = static_cast<color_box*>(in->computation(2));
  EXPECT_EQ(b->name, "box");
  EXPECT_TRUE(b->automatic_update);
  EXPECT_EQ(b->number_of_fluctuations, 50);
  EXPECT_EQ(b->the_spectrum, "Spec R");
  EXPECT_EQ(b->the_export_spectrum, "Spec avg");
  EXPECT_TRUE(b->systematic_variation);
  EXPECT_FLOAT_EQ(b->targetbox_astar_min, -3);
  // The test set just the compute_average_spectrum flag, yet the loaded box must come with a
  // spectrum object.
  ASSERT_TRUE(b->average_spectrum);
  EXPECT_EQ(b->graphics_parameters->title, "box title");
  EXPECT_EQ(static_cast<function_fluctuation*>(in->computation(4))->function_y, "C1+1");
  auto* p = static_cast<special_computation_parameter_variation*>(in->computation(5));
  EXPECT_EQ(p->range_mode, 2);
  EXPECT_EQ(p->synchronize_graph_index, 1);
  EXPECT_EQ(p->the_parameter_binding, pv->the_parameter_binding);
  EXPECT_FLOAT_EQ(p->sc_parameter_variation_the_parameter.best_value, 120);
  EXPECT_EQ(p->offset_function_x, "OF(1)");
  auto* p2 = static_cast<special_computation_2_parameter_variation*>(in->computation(6));
  EXPECT_EQ(p2->the_parameter_2_binding, pv2->the_parameter_2_binding);
  EXPECT_EQ(p2->range_mode_2, 1);
  EXPECT_EQ(p2->z_function, "FP(1)*FP(2)");
  EXPECT_TRUE(p2->automatic_export_to_workbook);
  auto* q = static_cast<polynomial_fit*>(in->computation(7));
  EXPECT_EQ(q->polynome_degree, 3);
  EXPECT_EQ(q->the_polynome->the_formula, "(1)*x^0");
  // Not set anywhere above, unlike the box's flag, so true is what a polynomial fit has without
  // being told.
  EXPECT_TRUE(q->automatic_update);
}

TEST(SpecialComputations, ColourBoxGates) {
  nv_special_computations_list out;
  auto* box = static_cast<color_box*>(out.new_item("Color box"));
  box->compute_average_spectrum = true;
  box->the_export_spectrum = "x";
  box->systematic_variation = true;
  // False is chosen because a freshly loaded box shows true when the field is absent; the 2.56
  // case below depends on that difference.
  box->show_data = false;

  auto a = round_trip(out, 4.13f);  // average kept, no export name
  auto* ba = static_cast<color_box*>(a->computation(1));
  EXPECT_TRUE(ba->compute_average_spectrum);
  EXPECT_TRUE(ba->average_spectrum);
  EXPECT_EQ(ba->the_export_spectrum, "");
  EXPECT_FALSE(ba->systematic_variation);

  // The same list is written again. The name was lost at 4.13 and survives here, so its gate lies
  // above 4.13 and not above 4.15.
  auto b = round_trip(out, 4.15f);
  EXPECT_EQ(static_cast<color_box*>(b->computation(1))->the_export_spectrum, "x");

  auto c = round_trip(out, 2.56f);  // no display fields
  auto* bc = static_cast<color_box*>(c->computation(1));
  EXPECT_TRUE(bc->show_data);
  EXPECT_FALSE(bc->compute_average_spectrum);
}

// Generation 3.9 cannot hold either object in full. Both items are still written and read back,
// but range_mode 1 returns as 0, and the log must hold exactly one message per item, in list
// order.
TEST(SpecialComputations, OldGenerationWritesWithMessages) {
  ui().clear_log();
  nv_special_computations_list out;
  auto* pv = static_cast<special_computation_parameter_variation*>(out.new_item("Parameter variation"));
  pv->name = "pv";
  pv->range_mode = 1;
  out.new_item("Polynomial fit")->object_name = "poly";
  auto in = round_trip(out, 3.9f);
  ASSERT_EQ(in->item_count(), 2);
  EXPECT_EQ(static_cast<special_computation_parameter_variation*>(in->computation(1))->range_mode, 0);
  const auto log = ui().log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "pv reports problem writing a consistent configuration.\n\rThe parameter range must be absolute");
  EXPECT_EQ(log[1].text,
            "Dummy\n\rSpecial computation object reports error!!\n\rObject generation of file is too low to save "
            "the object.\n\rRequired object generation: 4.1800");
}

TEST(SpecialComputations, UnknownTypeFailsTheLoadAndKeepsTheList) {
  nv_special_computations_list out;
  out.new_item("Color box");
  object_stream s;
  out.store_config(s);
  // Rename the stored type: find "Color box" in the bytes and damage it.
  auto bytes = s.bytes();
  const std::string needle = "Color box";
  // The first match is overwritten in place, C to K, so the byte count stays the same and the load
  // meets an unknown type name instead of a shifted stream.
  auto it = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  ASSERT_NE(it, bytes.end());
  *it = 'K';

  nv_special_computations_list list;
  // An item that is there beforehand shows that a failed load neither clears the list nor appends
  // to it.
  list.new_item("Polynomial fit");
  object_stream damaged(bytes);
  // This load does not go through round_trip, so the global generation has to be set by hand.
  file_object_version = current_object_generation;
  try {
    list.load_config(damaged);
    // FAIL records the failure and returns from the test, so the catch below sees just a
    // stream_error thrown by the load.
    FAIL() << "the load must fail";
  } catch (const stream_error& e) {
    EXPECT_NE(std::string(e.what()).find("Kolor box"), std::string::npos);
  }
  ASSERT_EQ(list.item_count(), 1);
  EXPECT_EQ(list.computation(1)->type_spec, "Polynomial fit");

  ui().clear_log();
  EXPECT_EQ(list.new_item(""), nullptr);
  EXPECT_EQ(list.item_count(), 1);
}

TEST(SpecialComputations, RequestsCommandsAndUpdates) {
  nv_special_computations_list list;
  auto* a = static_cast<color_box*>(list.new_item("Color box"));
  a->name = "Box";
  a->delta_e = 1.5f;
  // The average covers the first number_of_fluctuations entries: (1 + 3) / 2 = 2. Including the
  // surplus 100 would give about 34.7.
  a->number_of_fluctuations = 2;
  a->a_star = {1, 3, 100};
  auto* b = static_cast<color_box*>(list.new_item("Color box"));
  b->name = "Box";
  b->delta_e = 9;
  float v = 0;
  EXPECT_TRUE(list.evaluate_string("Box", "delta_e", v));
  EXPECT_FLOAT_EQ(v, 1.5f);  // the first of that name
  EXPECT_TRUE(list.evaluate_string("Box", "A* AVERAGE", v));
  EXPECT_FLOAT_EQ(v, 2.0f);
  EXPECT_FALSE(list.evaluate_string("box", "delta_e", v));  // names compare exactly
  EXPECT_FALSE(list.evaluate_string("Box", "delta e", v));
  // True means that an object of that name was found, not that the command was understood.
  EXPECT_TRUE(list.object_command("BOX", "anything"));  // commands ignore case
  EXPECT_FALSE(list.object_command("other", "update"));

  // Column 1 is the name, cut from 40 to 30 characters; column 2 is the type, which refuses edits.
  EXPECT_TRUE(list.gridSetEditText(1, 1, std::string(40, 'n')));
  EXPECT_EQ(a->name.size(), 30u);
  EXPECT_FALSE(list.gridSetEditText(2, 1, "new type"));
  EXPECT_EQ(a->type_spec, "Color box");
}

TEST(SpecialComputations, DuplicateCopiesSettingsNotResults) {
  nv_special_computations_list list;
  auto* a = static_cast<color_box*>(list.new_item("Color box"));
  a->name = "orig";
  a->number_of_fluctuations = 33;
  a->delta_e = 4;
  // duplicate_item copies the item in the selected grid row, and the copy lands at the end of the
  // list.
  list.grid_row = 1;
  list.duplicate_item();
  ASSERT_EQ(list.item_count(), 2);
  auto* c = static_cast<color_box*>(list.computation(2));
  EXPECT_EQ(c->type_spec, "Color box");
  EXPECT_EQ(c->name, "orig");
  EXPECT_EQ(c->number_of_fluctuations, 33);
  // delta_e is a result, so the copy starts at 0 and not at the original's 4.
  EXPECT_EQ(c->delta_e, 0.0f);
}
