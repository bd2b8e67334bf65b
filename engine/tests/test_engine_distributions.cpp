// Configurations holding depth distributions: every type of the distribution
// list is created by name, saved and loaded again with its stack link, and
// the recalculation pipeline updates those set to update automatically.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/message_board.h"
#include "core/tests/file_environment.h"
#include "engine/engine_model.h"
#include "engine/tests/user_folders_environment.h"
#include "fitting/distribution_list.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "simulation/electric_field.h"
#include "simulation/local_absorption.h"
#include "simulation/growth_monitors.h"

namespace {

// The file's tests keep their per-user files in one folder for the whole run.
const auto* const files_env = add_file_environment(new user_folders_environment("engine_distributions_"));

std::string file(const std::string& name) { return (files_env->dir / name).string(); }

const char* const all_types[] = {"Electric field distribution", "Absorption distribution", "Local absorption",
                                 "Local field",  "Optical growth monitor",  "Opt. growth mon. (time)",
                                 "TIRK etching monitor"};

}  // namespace

TEST(EngineDistributions, EveryDistributionTypeSavesAndLoadsWithItsStack) {
  TVEXOR_98_main m;
  m.the_df_list->new_item("Vacuum");
  m.stacks->new_layer_stack();
  for (const char* type : all_types) ASSERT_NE(m.distributions->new_item(type), nullptr) << type;
  ASSERT_EQ(m.distributions->item_count(), 7);
  auto* local = dynamic_cast<TLocal_absorption*>(m.distributions->the_list[2].get());
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->layer_stack, m.stacks->stack(0));  // the list attaches the first stack
  local->set_layer_stack(m.stacks->stack(1));
  local->automatic_update = true;
  local->angle = 12.5f;
  const std::string f = file("distributions.vx2");
  ASSERT_TRUE(m.save_configuration_file(f));

  TVEXOR_98_main r;
  ASSERT_TRUE(r.load_configuration_file(f));
  ASSERT_EQ(r.distributions->item_count(), 7);
  for (int i = 0; i < 7; ++i) {
    auto* d = dynamic_cast<TElectric_field_distribution*>(r.distributions->the_list[static_cast<std::size_t>(i)].get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type_spec, all_types[i]);
  }
  auto* back = dynamic_cast<TLocal_absorption*>(r.distributions->the_list[2].get());
  EXPECT_EQ(back->layer_stack, r.stacks->stack(1));
  EXPECT_EQ(back->stack_name, r.stacks->stack(1)->object_name);
  EXPECT_TRUE(back->automatic_update);
  EXPECT_FLOAT_EQ(back->angle, 12.5f);
  // the pipeline recomputes the one set to update automatically
  r.update_data();
  EXPECT_EQ(back->list->count(), back->spec_points);
  auto* other = dynamic_cast<TElectric_field_distribution*>(r.distributions->the_list[0].get());
  EXPECT_EQ(other->list->count(), 0);
  std::filesystem::remove(f);
}

TEST(EngineDistributions, AnUnknownDistributionTypeIsRefusedByName) {
  TVEXOR_98_main m;
  EXPECT_EQ(m.distributions->new_item("electric field distribution"), nullptr);  // the case counts
  EXPECT_EQ(m.distributions->item_count(), 0);
}
