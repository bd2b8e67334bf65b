// The layer stack as a container: creation, flattening, inclusion, the
// configuration stream and the stack list.

#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/user_interaction.h"
#include "layers/measured_coating_data.h"
#include "layers/tests/stack_fixtures.h"

using namespace stack_testing;

namespace {
// Checks how a stack holds its items, flattens them for the calculation, includes other stacks and
// passes through the configuration stream. The items run from the top halfspace to the bottom one;
// prepare_layer_list_new turns them into simple_layer_list, which runs bottom first, with matching
// records in comp that prepare_wavenumber_new then fills for one wavenumber. A failed preparation
// clears the global configuration_still_ok, and further preparations are refused until it is set
// again, so tests that provoke a failure restore it before they go on or end. Complaints do not
// stop every preparation, so tests look for the text as well as the result.
std::vector<std::string> types_of(const std::vector<simple_layer*>& list) {
  std::vector<std::string> out;
  for (auto* l : list) out.push_back(l->material_name());
  return out;
}
// Looks for the text as a substring, first on the message board and then in the headless
// interaction log. Both keep old entries, so a caller that needs proof of a fresh message has to
// clear both first.
bool board_has(const std::string& text) {
  for (const auto& l : message_board().lines())
    if (l.find(text) != std::string::npos) return true;
  for (const auto& q : dynamic_cast<headless_interaction&>(user_interaction_service()).log())
    if (q.text.find(text) != std::string::npos) return true;
  return false;
}
}  // namespace

TEST(LayerStack, NewItemInsertsBeforeTheSelectedRow) {
  stack_fixture f;
  f.add("Thin film");
  f.add("Thick layer");
  ASSERT_EQ(f.stack->item_count(), 4);
  f.stack->grid_row = 3;
  generic_layer* a = f.stack->new_item("Thin film");
  // Rows count from 1 and items from 0, so row 3 is item 2 and the new film takes that place.
  EXPECT_EQ(f.stack->item(2), a);
  f.stack->grid_row = 0;
  generic_layer* b = f.stack->new_item("Simple layer");
  // Row 0 means that nothing is selected, and the item is appended, here even after the bottom
  // halfspace. index_in_stack counts from 1, hence 6 for item 5.
  EXPECT_EQ(f.stack->item(5), b);
  EXPECT_EQ(f.stack->last_layer, b);
  EXPECT_EQ(b->index_in_stack, 6);
  EXPECT_EQ(f.stack->new_item("Nonsense"), nullptr);
  // An unknown type name yields null and must not leave an empty entry behind.
  EXPECT_EQ(f.stack->item_count(), 6);
  EXPECT_FALSE(f.stack->layer_delete_ok(f.stack->item(0)));  // a halfspace
}

TEST(LayerStack, PartsOfSimpleStacks) {
  stack_fixture f;
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  // Neighbouring entries share one interface, so two halfspaces give one, between entries 0 and 1,
  // and no space to cross.
  ASSERT_EQ(f.stack->comp.interface_list.size(), 1u);
  EXPECT_EQ(f.stack->comp.interface_list[0].layer_index_top, 0);
  EXPECT_EQ(f.stack->comp.interface_list[0].layer_index_bottom, 1);
  EXPECT_EQ(f.stack->no_incoherent_layers, 0);
  EXPECT_EQ(f.stack->comp.bottom_position, (std::vector<float>{0, 0}));

  f.add("Thick layer");
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  ASSERT_EQ(f.stack->comp.interface_list.size(), 2u);
  EXPECT_EQ(f.stack->comp.interface_list[1].layer_index_top, 1);
  EXPECT_EQ(f.stack->comp.interface_list[1].layer_index_bottom, 2);
  // Only the inner layer, entry 1, has a thickness to be crossed; the halfspaces add no space.
  ASSERT_EQ(f.stack->comp.space_list.size(), 1u);
  EXPECT_EQ(f.stack->comp.space_list[0].layer_index, 1);
}

TEST(LayerStack, SuperlatticeRepetitionsAndIllegalMarkers) {
  // Zero and negative counts are included because the stack must then still contain the period
  // once.
  for (int reps : {3, 0, -2}) {
    stack_fixture f;
    auto* b = f.add<begin_superlattice>("Begin superlattice");
    b->no_of_repetitions = reps;
    f.add("Thin film", f.material("A", 1.4));
    f.add("Thin film", f.material("B", 2.0));
    f.add("End superlattice");
    ASSERT_TRUE(f.stack->prepare_layer_list_new());
    const int n = std::max(1, reps);
    auto names = types_of(f.stack->simple_layer_list);
    // Two halfspaces plus two films per repetition: 8 entries for 3 repetitions, 4 for 0 and -2.
    ASSERT_EQ(names.size(), static_cast<std::size_t>(2 + 2 * n));
    for (int k = 0; k < n; ++k) {  // computational order: bottom first
      EXPECT_EQ(names[1 + 2 * k], "B");
      EXPECT_EQ(names[2 + 2 * k], "A");
    }
  }
  stack_fixture g;
  g.add("End superlattice");
  message_board().clear();
  // A misplaced marker is reported, but the list is still prepared, so the result here is true.
  EXPECT_TRUE(g.stack->prepare_layer_list_new());
  EXPECT_TRUE(board_has("Halfspace occured within superlattice!"));
}

// The usual flattening and the older one (angle scans) repeat superlattices
// alike, also around a misplaced marker, and both say what is misplaced.
TEST(LayerStack, BothFlatteningsRepeatSuperlatticesAlike) {
  struct arrangement {
    const char* items;  // from the top: A, B films, [ begin (2 repetitions), ] end
    // Null marks a legal arrangement, for which no message is looked for.
    const char* complaint;
  };
  const arrangement cases[] = {
      {"A[BA]B", nullptr},
      {"[A]B[BA]", nullptr},
      {"A[B", "Begin superlattice occured in illegal position!"},
      {"[A]]B", "End superlattice occured in illegal position!"},
      {"]A", "Halfspace occured within superlattice!"},
  };
  auto& ui = dynamic_cast<headless_interaction&>(user_interaction_service());
  for (const arrangement& c : cases) {
    stack_fixture f;
    auto* a = f.material("A", 1.4);
    auto* b = f.material("B", 2.0);
    for (const char* p = c.items; *p; ++p) {
      if (*p == '[') f.add<begin_superlattice>("Begin superlattice")->no_of_repetitions = 2;
      if (*p == ']') f.add("End superlattice");
      if (*p == 'A' || *p == 'B') f.add("Thin film", *p == 'A' ? a : b, 1e-5);
    }
    message_board().clear();
    ui.clear_log();
    ASSERT_TRUE(f.stack->prepare_layer_list_new()) << c.items;
    if (c.complaint) {
      EXPECT_TRUE(board_has(c.complaint)) << c.items;
    }
    // Both sources are cleared again between the two flattenings; otherwise the message of the
    // first would satisfy the check on the second.
    message_board().clear();
    ui.clear_log();
    ASSERT_TRUE(f.stack->prepare_layer_list(true)) << c.items;
    if (c.complaint) {
      EXPECT_TRUE(board_has(c.complaint)) << c.items;
    }
    // This compares pointers, so both lists must repeat the very same layer objects in the same
    // order; equal copies would not do.
    EXPECT_EQ(f.stack->old_layer_list, f.stack->simple_layer_list) << c.items;
  }
  stack_fixture f;
  f.add("Thin film", f.material("A", 1.4), 1e-5);
  f.add<begin_superlattice>("Begin superlattice")->no_of_repetitions = 3;
  f.add("Thin film", f.material("B", 2.0), 1e-5);
  f.add("End superlattice");
  ASSERT_TRUE(f.stack->prepare_layer_list(false));
  const auto names = types_of(f.stack->old_layer_list);  // bottom first, between the halfspaces
  // Two halfspaces, B three times and A once. The film outside the markers must not be repeated.
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end() - 1),
            (std::vector<std::string>{"B", "B", "B", "A"}));
}

TEST(LayerStack, RoughInterfaceAttachesToTheLayerBelowAndStaysOnItsBoundary) {
  stack_fixture f;
  auto* A = f.add("Thin film", f.material("A", 1.4));
  f.add("Rough interface");
  auto* B = f.add("Thin film", f.material("B", 2.0));
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  // The rough interface is no entry of its own in the flattened list; it lives on as a link held
  // by the layer below it.
  EXPECT_NE(B->roughness_layer_ptr, nullptr);
  EXPECT_EQ(A->roughness_layer_ptr, nullptr);
  // B is entry 1, A entry 2: the link on entry 1 governs the boundary 1|2.
  f.stack->flip_simple_layer_stack();
  // After the reversal A is entry 1 and carries the link of the same boundary.
  EXPECT_EQ(f.stack->simple_layer_list[1], A);
  // Reversing the entries alone would leave the link on B, by then entry 2, and move the roughness
  // to the boundary 2|3.
  EXPECT_NE(A->roughness_layer_ptr, nullptr);
}

// The per-wavenumber update reads the measured spectra of measured coatings
// and the second eps of anisotropic layers; each record must get what its own
// layer carries after the list is reversed or rebuilt with other layers.
TEST(LayerStack, PerWavenumberRecordsFollowTheirLayersWhenTheListChanges) {
  stack_fixture f;
  f.set_halfspaces(f.material("air", 1.0), f.material("glass", 1.52));
  // Inserts a coating before the given row and gives it constant spectra, so the expected values
  // do not depend on the wavenumber.
  auto measured = [&](int row) {
    f.stack->grid_row = row;
    auto* c = dynamic_cast<measured_coating*>(f.stack->new_item("Measured coating"));
    auto& d = *c->my_data;
    d.set_range(1000.0f, 30000.0f, 2, spec_unit_type::wavenumber);
    d.change_no_points(2);
    d.transmittance = {0.6f, 0.6f};
    d.reflectance_top = {0.1f, 0.1f};
    d.reflectance_bottom = {0.3f, 0.3f};
    return c;
  };
  f.add("Thin film", f.material("A", 1.4), 1e-5);
  // The row equal to the item count is the bottom halfspace, so the coating lands just above it.
  measured(f.stack->item_count());
  auto* a = f.add<anisotropic_layer>("Anisotropic layer", f.material("x", 2.0), 2e-5);
  // The second material has index 1.5, which gives the 1.5 * 1.5 = 2.25 expected as second eps
  // below.
  a->df_ptr_z = f.material("z", 1.5);
  // Fills the records for one wavenumber and compares each with the layer at the same index. The
  // text passed in tells the built, reversed and rebuilt states apart in a failure message.
  const auto expect_records_of_own_layers = [&](const char* when) {
    f.stack->prepare_wavenumber_new(10000.0f, 0.0f);
    const auto& list = f.stack->simple_layer_list;
    // The sizes must agree before the loop indexes both lists. A failing ASSERT leaves only this
    // lambda, not the whole test.
    ASSERT_EQ(f.stack->comp.simple_layer_list.size(), list.size()) << when;
    int measured_seen = 0, anisotropic_seen = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const layers::computational_layer& r = f.stack->comp.simple_layer_list[i];
      EXPECT_EQ(r.re_epsilon, list[i]->re_epsilon) << when << ", entry " << i;
      if (list[i]->type_id == measured_coating_id) {
        ++measured_seen;
        EXPECT_FLOAT_EQ(r.interpol_transmittance, 0.6f) << when << ", entry " << i;
        EXPECT_FLOAT_EQ(r.interpol_reflectance_top, 0.1f) << when << ", entry " << i;
      } else {
        // A record whose layer has no measured spectra must show the neutral 0; anything else
        // would be left over from a coating that once had this index. The second eps is checked
        // the same way against 1.
        EXPECT_EQ(r.interpol_transmittance, 0.0f) << when << ", entry " << i;
      }
      if (list[i]->type_id == anisotropic_layer_id) {
        ++anisotropic_seen;
        EXPECT_FLOAT_EQ(r.re_epsilon2, 2.25f) << when << ", entry " << i;
      } else {
        EXPECT_EQ(r.re_epsilon2, 1.0f) << when << ", entry " << i;
      }
    }
    // Without these counts the loop could pass without ever meeting the two special layers.
    EXPECT_EQ(measured_seen, 1) << when;
    EXPECT_EQ(anisotropic_seen, 1) << when;
  };
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  expect_records_of_own_layers("built");
  f.stack->flip_simple_layer_stack();
  expect_records_of_own_layers("reversed");
  // The measured coating moves from the middle to the top: another film takes its place.
  f.stack->grid_row = 3;
  // Row 3 is the measured coating, below the top halfspace and film A.
  f.stack->delete_item();
  f.add("Thin film", f.material("B", 1.7), 1e-5);
  measured(2);
  // Preparation is refused while this flag is cleared, so it is set before the rebuild.
  configuration_still_ok = true;
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  ASSERT_EQ(f.stack->simple_layer_list.size(), 6u);
  // Bottom first the list now reads glass, B, anisotropic, A, coating, air. Entry 2, which held
  // the coating at first, is now the anisotropic layer, so values kept by position would show up.
  EXPECT_EQ(f.stack->simple_layer_list[4]->type_id, measured_coating_id);
  expect_records_of_own_layers("rebuilt");
}

TEST(LayerStack, GlassCoatingCheck) {
  stack_fixture f;
  auto* gas = f.material("argon", 1.0);
  // The density is what makes a material count as a gas, and the check needs to find the gas side
  // of the coating.
  static_cast<nv_dielectric_function*>(gas)->density = 1.7f;
  auto* glass = f.material("float glass", 1.52);
  f.set_halfspaces(gas, glass);
  auto* c = f.add<Glass_coating>("Glass coating (measured)");
  ASSERT_TRUE(f.stack->prepare_layer_list_new());  // gas above (higher index), glass below
  EXPECT_FALSE(c->flipped);
  f.set_halfspaces(glass, gas);
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  // Preparation itself sets flipped from the surroundings: false with the gas above, true with the
  // gas below.
  EXPECT_TRUE(c->flipped);
  f.set_halfspaces(glass, glass);
  // With glass on both sides there is no gas side to decide by, so preparation fails and clears
  // the global flag.
  EXPECT_FALSE(f.stack->prepare_layer_list_new());
  EXPECT_FALSE(configuration_still_ok);
  EXPECT_FALSE(f.stack->prepare_layer_list_new());  // nothing is prepared while the flag is cleared
  configuration_still_ok = true;
  f.stack->grid_row = 1;
  f.stack->delete_item();  // not a halfspace item... the top halfspace is asked to stay
  Tlayer_controller* s = f.stacks->new_layer_stack();
  // Row 0 makes new_item append, so after the clear the coating becomes the first item, with no
  // layer above it.
  s->grid_row = 0;
  s->clear();
  s->new_item("Glass coating (measured)");
  s->new_item("Halfspace");
  EXPECT_FALSE(s->prepare_layer_list_new());
  EXPECT_TRUE(board_has("Glass coating occurs at wrong position"));
  // The flag is global and would make preparations in later tests fail if it stayed cleared.
  configuration_still_ok = true;
}

TEST(LayerStack, IncludedStacksAndMutualInclusionIsRefused) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  f.set_halfspaces(air, air);
  Tlayer_controller* inner = f.stacks->new_layer_stack();
  f.add(*inner, "Thin film", f.material("A", 1.4));
  f.add(*inner, "Thin film", f.material("B", 1.8));
  f.add(*inner, "Thin film", f.material("C", 2.2));
  // Position 2 is the row below the top halfspace, which makes the inclusion item 1.
  ASSERT_TRUE(f.stack->add_sublayer(2, inner));
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  // Only the films of the included stack are taken over, not its halfspaces; A, B, C from the top
  // read C, B, A from the bottom.
  EXPECT_EQ(types_of(f.stack->simple_layer_list), (std::vector<std::string>{"air", "C", "B", "A", "air"}));
  // Inverting turns round the included films only; the outer stack keeps its order.
  static_cast<sub_layer_stack*>(f.stack->item(1))->inverted = true;
  ASSERT_TRUE(f.stack->prepare_layer_list_new());
  EXPECT_EQ(types_of(f.stack->simple_layer_list), (std::vector<std::string>{"air", "A", "B", "C", "air"}));

  // B includes A is refused while A includes B.
  EXPECT_FALSE(inner->add_sublayer(2, f.stack));
  EXPECT_FALSE(f.stack->add_sublayer(2, f.stack));
  // A cycle made behind the editor's back (as a file could hold it) is refused, not recursed into.
  inner->grid_row = 2;
  // new_item together with a directly set pointer goes round the check in add_sublayer, so
  // flattening has to detect the cycle by itself.
  auto* back = static_cast<sub_layer_stack*>(inner->new_item("Include layer stack"));
  back->the_pointer = f.stack;
  message_board().clear();
  EXPECT_FALSE(f.stack->prepare_layer_list_new());
  EXPECT_TRUE(board_has("includes itself"));
  configuration_still_ok = true;
  // These two calls come after a refused preparation with the cycle still in place, so each of
  // them needs its own way to end.
  f.stack->prepare_wavenumber_new(10000, 0);  // returns
  EXPECT_GT(f.stack->sheet_resistance(), 1e19f);  // finite, no endless recursion
}

TEST(LayerStack, ConfigurationStreamRoundTripAndGates) {
  stack_fixture f;
  auto* glass = f.material("glass", 1.5);
  f.add("Thin film", glass, 123e-7);
  f.add<begin_superlattice>("Begin superlattice")->no_of_repetitions = 4;
  f.add("End superlattice");
  f.stack->use_scattering_loss_formula = true;
  f.stack->scattering_loss_formula = "C1*X";
  f.stack->scattering_loss_parameter_value[0] = 0.75f;
  f.stack->scattering_loss_parameter_name[0] = "loss";
  // 4.08 lies just below the gate of the scattering-loss block and 4.09 at it; the current
  // generation covers the newest layout.
  for (float generation : {4.08f, 4.09f, current_object_generation}) {
    object_stream s;
    {
      generation_override g(generation);
      f.stack->store_config(s);
    }
    s.seek(0);
    file_object_version = generation;
    Tlayer_controller back;
    // The stack needs the material list before loading, since the record's material references are
    // resolved to objects in it; df_ptr below must be the very same glass.
    back.the_df_list = f.materials.get();
    back.load_config(s);
    file_object_version = current_object_generation;
    EXPECT_TRUE(s.at_end());
    ASSERT_EQ(back.item_count(), 5);
    EXPECT_NEAR(static_cast<simple_layer*>(back.item(1))->thickness, 123e-7f, 1e-12);
    EXPECT_EQ(static_cast<simple_layer*>(back.item(1))->df_ptr, glass);
    EXPECT_EQ(static_cast<begin_superlattice*>(back.item(2))->no_of_repetitions, 4);
    // Below the gate the block is absent, so the loaded stack keeps its defaults: no formula in
    // use, empty text and a constant of 1.
    const bool block = generation >= 4.09f;
    EXPECT_EQ(back.use_scattering_loss_formula, block) << generation;
    EXPECT_EQ(back.scattering_loss_formula, block ? "C1*X" : "");
    EXPECT_FLOAT_EQ(back.scattering_loss_parameter_value[0], block ? 0.75f : 1.0f);
  }
  // A damaged record leaves the stack as it was.
  object_stream s;
  f.stack->store_config(s);
  std::vector<std::uint8_t> bytes = s.bytes();
  // Cutting the last 30 bytes makes the record end early, after much of it has been read.
  bytes.resize(bytes.size() - 30);
  object_stream cut(bytes);
  Tlayer_controller back;
  back.the_df_list = f.materials.get();
  back.grid_row = 0;
  back.new_item("Halfspace");
  EXPECT_THROW(back.load_config(cut), stream_error);
  // The single halfspace must survive, so a load may replace the items only once the whole record
  // has been read.
  EXPECT_EQ(back.item_count(), 1);
}

TEST(LayerStack, LayerNeedingANewerGenerationRefusesTheWholeRecord) {
  stack_fixture f;
  f.add("Scattering layer");
  object_stream s;
  generation_override g(3.50f);
  EXPECT_THROW(f.stack->store_config(s), stream_error);
  // The halfspace above the scattering layer could be written at this generation, yet the stream
  // must stay empty: a refused stack leaves no partial record behind.
  EXPECT_EQ(s.size(), 0u);
}

TEST(LayerStack, StackListStreamRoundTripAndLookups) {
  stack_fixture f;
  auto* glass = f.material("glass", 1.5);
  f.add("Thin film", glass, 50e-7);
  f.add("Thin film", glass, 60e-7);
  Tlayer_controller* second = f.stacks->new_layer_stack();
  EXPECT_EQ(f.stack->object_name, "Standard");
  EXPECT_EQ(second->object_name, "Noname");
  f.add(*second, "Include layer stack");
  static_cast<sub_layer_stack*>(second->item(1))->the_pointer = f.stack;

  // Four items in the first stack and three in the second, halfspaces included.
  EXPECT_EQ(f.stacks->no_layers(), 7);
  // The index runs from 0 through all stacks: 0 to 3 are in the first, so 5 is item 1 of the
  // second. Index 7 is one past the end and gives null.
  generic_layer* l = f.stacks->get_layer(5);
  EXPECT_EQ(l, second->item(1));
  EXPECT_EQ(f.stacks->layer_name(l), "Noname 2 ");
  EXPECT_EQ(f.stacks->layer_index(l), 5);
  EXPECT_EQ(f.stacks->get_layer(7), nullptr);
  // Stack names are matched without regard to case.
  EXPECT_EQ(f.stacks->object_from_name("STANDARD"), f.stack);

  const std::vector<std::uint8_t> bytes = f.stacks->object_file_bytes();
  Tlayer_stack_list copy;
  copy.the_df_list = f.materials.get();
  std::string error;
  ASSERT_TRUE(copy.read_object_file_bytes(bytes, &error)) << error;
  ASSERT_EQ(copy.item_count(), 2);
  Tlayer_controller* s0 = copy.stack(0);
  Tlayer_controller* s1 = copy.stack(1);
  EXPECT_EQ(s0->object_name, "Standard");
  EXPECT_EQ(s1->object_name, "Noname");
  EXPECT_EQ(s0->item_count(), 4);
  EXPECT_EQ(static_cast<simple_layer*>(s0->item(2))->df_ptr, glass);
  // The inclusion must point to the stack inside the copy, not to the one in the fixture, so
  // loading has to connect it anew among the stacks just read.
  EXPECT_EQ(static_cast<sub_layer_stack*>(s1->item(1))->the_pointer, s0);
  // Writing the copy again gives identical bytes, which also covers fields not compared one by one
  // above.
  EXPECT_EQ(copy.object_file_bytes(), bytes);
}

TEST(LayerStack, FluctuatingQuantitiesAreNumberedOverAllStacks) {
  stack_fixture f;
  Tlayer_controller* second = f.stacks->new_layer_stack();
  for (int k = 0; k < 2; ++k) f.add("Thin film")->fl_variation_range = 5;
  // The thicknesses 1e-5, 2e-5 and 3e-5 differ so that the value found below tells which film was
  // picked.
  for (int k = 0; k < 3; ++k) f.add(*second, "Thin film", nullptr, 1e-5 * (k + 1))->fl_variation_range = 10;
  EXPECT_EQ(f.stacks->no_fluctuating_quantities(), 5);
  f.stacks->fl_backup_values();
  // Numbers count from 1 and the first stack uses up two, so 4 is the second film here: 2e-5 plus
  // 10 % is 2.2e-5.
  EXPECT_NEAR(f.stacks->fl_hi_value(4), 2e-5 * 1.1, 1e-10);  // the second quantity of the second stack
  f.stacks->fl_restore_values();
  // rfind with position 0 is a test for a prefix. The second film is layer 3 because the top
  // halfspace is layer 1.
  EXPECT_EQ(f.stacks->fl_variation_id(4).rfind("Layer   3", 0), 0u);
}

TEST(LayerStack, RequestsAndSheetResistance) {
  stack_fixture f;
  f.set_halfspaces(f.material("air", 1.0), f.material("glass", 1.5));
  // No reflectance can be -1, so a request that leaves its result unset cannot pass.
  float a = -1, b = -1;
  EXPECT_TRUE(f.stack->evaluate_request("REFLECTANCE AT 550 nm", a));
  EXPECT_TRUE(f.stack->evaluate_request("Reflectance at 550 nm", b));
  // Bare glass in air reflects ((1.5 - 1) / (1.5 + 1))^2 = 0.04, and the case of the request makes
  // no difference.
  EXPECT_NEAR(a, 0.04f, 1e-6);
  EXPECT_FLOAT_EQ(a, b);
  float c = 7;
  EXPECT_TRUE(f.stack->evaluate_request("Reflectance at", c));
  // Without a wavelength the request is still recognised, but the caller's value stays as it was.
  // True therefore does not mean that a number was written.
  EXPECT_FLOAT_EQ(c, 7.0f);
  float t = 0;
  EXPECT_TRUE(f.stack->evaluate_request("absorption at 500 nm", t));
  EXPECT_NEAR(t, 0.0f, 1e-6);
  EXPECT_FALSE(f.stack->evaluate_request("Colour at 500 nm", t));
  float r = 0;
  EXPECT_TRUE(f.stack->evaluate_request("Sheet resistance", r));
  // With no conducting layer the result is a large finite number, not infinity or a division by
  // zero.
  EXPECT_FLOAT_EQ(r, 1e20f);
  EXPECT_TRUE(f.stacks->evaluate_string("standard", "Transmittance at 1 micron", t));
  // Nothing is absorbed, so the transmittance is 1 - 0.04 = 0.96; this route also takes the stack
  // by name and the wavelength in microns.
  EXPECT_NEAR(t, 0.96f, 1e-6);
}

TEST(LayerStack, SoundInsulationList) {
  stack_fixture f;
  f.add("Thick layer", f.material("pane", 1.5), 0.4);
  f.add("Thick layer", f.material("gap", 1.0), 1.6);
  std::vector<std::string> list{"old"};
  f.stack->build_sound_insulation_stack(list);
  // The old entry is dropped, the halfspaces are left out, and the layers follow from the top as
  // name and thickness in microns: 0.4 cm is 4000, 1.6 cm is 16000.
  EXPECT_EQ(list, (std::vector<std::string>{"pane", "4000", "gap", "16000"}));
}
