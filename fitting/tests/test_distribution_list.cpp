/*
 * Exercises a distribution list with a stub item that records the stack pointers it is handed and
 * counts its updates. The stub's type has to be in the type registry before the list can create it
 * by name, so the test registers it first. It then follows items made before and after the list is
 * given its layer stacks, and ends with an update that reaches only items asking for it.
 */
#include <gtest/gtest.h>

#include "core/form_object.h"
#include "core/type_registry.h"
#include "fitting/distribution_list.h"
#include "fitting/fitting_services.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "test_support.h"

namespace {

class test_distribution : public Tgeneric_vexor_object, public depth_distribution {
 public:
  explicit test_distribution(std::string name) : Tgeneric_vexor_object(std::move(name)) {
    type_spec = "Electric field distribution";
  }
  Tlayer_stack_list* stacks = nullptr;
  Tlayer_controller* stack = nullptr;
  bool automatic = false;
  int updates = 0;
  void set_layer_stacks(Tlayer_stack_list* s) override { stacks = s; }
  void set_layer_stack(Tlayer_controller* s) override { stack = s; }
  bool automatic_update_checked() const override { return automatic; }
  void update_data() override { ++updates; }
};

struct registered {
  registered() {
    object_types().add(distribution_list_family, "Electric field distribution",
                       [](const std::string& n) { return std::make_unique<test_distribution>(n); });
  }
};

}  // namespace

TEST(DistributionList, NewDistributionsAttachToTheFirstStack) {
  // Static, so the type is registered once per process even when the test is repeated.
  static registered r;
  nv_distribution_list list;
  auto* d0 = dynamic_cast<test_distribution*>(list.new_item("Electric field distribution"));
  ASSERT_NE(d0, nullptr);
  EXPECT_EQ(d0->stack, nullptr);
  // New distributions are named after their type, numbered apart.
  EXPECT_EQ(d0->object_name, "Electric field distribution 1");
  EXPECT_EQ(d0->owner_object, &list);

  Tlayer_stack_list stacks;
  stacks.new_layer_stack();
  stacks.new_layer_stack();
  list.layer_stacks = &stacks;
  auto* d1 = dynamic_cast<test_distribution*>(list.new_item("Electric field distribution"));
  EXPECT_EQ(d1->stacks, &stacks);
  EXPECT_EQ(d1->stack, stacks.stack(0));
  EXPECT_EQ(d1->object_name, "Electric field distribution 2");

  // One letter short of the registered name: the result is null and nothing is added.
  EXPECT_EQ(list.new_item("Electric field distributio"), nullptr);
  EXPECT_EQ(list.item_count(), 2);

  d1->automatic = true;
  list.update_data();
  EXPECT_EQ(d0->updates, 0);
  EXPECT_EQ(d1->updates, 1);
}
