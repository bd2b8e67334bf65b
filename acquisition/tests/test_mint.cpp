// The MINT traverse on the simulated axis: connection, moves by command,
// homing over the polls, jog, the trigger variable, an unreachable
// controller and storage by generation.
#include <gtest/gtest.h>

#include "core/tests/file_environment.h"

#include "acquisition/mint_traverse.h"
#include "acquisition/device_list.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/user_interaction.h"

namespace {
simulated_mint_axis& axis_of(mint_traverse& t) { return dynamic_cast<simulated_mint_axis&>(*t.mint_control->controller); }

// These tests drive the simulated axis; the last one the program's default.
struct simulated_axis_environment : ::testing::Environment {
  void SetUp() override {
    set_mint_controller_factory([] { return std::make_unique<simulated_mint_axis>(); });
  }
};
[[maybe_unused]] const auto* const simulated = add_file_environment(new simulated_axis_environment);
}  // namespace

TEST(MintTraverse, WithoutTheControllerInterfaceTheTraverseSaysSoAndAnswersNoPosition) {
  set_mint_controller_factory(nullptr);  // the program's own controller
  auto* p = new headless_interaction;
  p->set_log_to_board(false);
  auto previous = set_user_interaction_service(std::unique_ptr<user_interaction>(p));
  {
    nv_spectrometer_list list;
    auto* t = dynamic_cast<mint_traverse*>(list.new_item("MINT traverse"));
    ASSERT_NE(t, nullptr);
    t->mint_control->initialize();
    EXPECT_EQ(t->mint_control->status_label, "Axis communication error!");
    EXPECT_FALSE(t->mint_control->timer_enabled);
    ASSERT_FALSE(p->log().empty());
    EXPECT_NE(p->log().back().text.find("is not installed on this computer"), std::string::npos);
    float v = -1.0f;
    EXPECT_FALSE(t->evaluate_request("position", v));
    EXPECT_EQ(v, -1.0f);
  }
  set_user_interaction_service(std::move(previous));
  set_mint_controller_factory([] { return std::make_unique<simulated_mint_axis>(); });
}

TEST(MintTraverse, CommandsPollsHomingAndJog) {
  nv_spectrometer_list list;
  auto* t = dynamic_cast<mint_traverse*>(list.new_item("MINT traverse"));
  ASSERT_NE(t, nullptr);
  simulated_mint_axis& axis = axis_of(*t);
  double clock = 0.0;
  axis.now_ms = [&] { return clock; };
  TMint_control_form& w = *t->mint_control;
  w.initialize();
  EXPECT_EQ(w.status_label, "Communication OK");
  EXPECT_TRUE(w.timer_enabled);
  EXPECT_TRUE(axis.enabled);

  struct row {
    const char* command;
    float position;
  };
  for (const row& r : {row{"Move to position 120", 120.0f}, row{"move to position abc", 0.0f},
                       row{"move to mm 250", 250.0f}, row{"move to home position", 0.0f}}) {
    EXPECT_TRUE(list.object_command("mint TRAVERSE", r.command)) << r.command;
    float v = -1;
    EXPECT_TRUE(t->evaluate_request("position", v));
    EXPECT_EQ(v, r.position) << r.command;
    EXPECT_EQ(list.traverse_position("MINT traverse"), r.position);
  }
  w.dark_position = 33.0f;
  EXPECT_TRUE(list.object_command("MINT traverse", "move to dark position"));
  EXPECT_EQ(axis.position, 33.0f);
  EXPECT_FALSE(list.object_command("MINT traverse", "acquire"));

  // Homing: required, in progress, complete at the second poll.
  w.timer_tick();
  EXPECT_EQ(w.homing_label, "Homing is required");
  w.home();
  w.timer_tick();
  EXPECT_EQ(w.homing_label, "Homing in progress ...");
  w.timer_tick();
  EXPECT_EQ(w.homing_label, "Homing complete");
  EXPECT_EQ(w.axis_position, 33.0f);  // polled before the controller finished
  w.timer_tick();
  EXPECT_EQ(w.axis_position, 0.0f);
  EXPECT_TRUE(w.reverse_limit);

  // JOG + for half a second at 100 mm/s.
  w.jog_pressed(true);
  clock += 500.0;
  w.jog_released();
  w.timer_tick();
  EXPECT_NEAR(w.axis_position, 50.0f, 1e-3f);
  // Released while the drive is disabled: nothing is sent.
  axis.enabled = false;
  const auto calls = axis.calls.size();
  w.jog_released();
  EXPECT_EQ(axis.calls.size(), calls);

  // The trigger variable.
  axis.variables[0].second = 0.75f;
  float v = 0;
  EXPECT_TRUE(t->evaluate_request("trigger value", v));
  EXPECT_EQ(v, 0.75f);
  EXPECT_FALSE(w.move_to_field("far"));
}

TEST(MintTraverse, AnUnreachableControllerAndStorage) {
  for (float g : {4.05f, 4.2f}) {
    mint_traverse a;
    a.mint_control->ethernet_link = "10.0.0.99";  // nobody answers there
    a.mint_control->trigger_threshold = 0.9f;
    a.mint_control->trigger_program = "Main";
    a.mint_control->dark_position = 12.5f;
    program_object_version = g;
    object_stream s;
    a.store_config(s);
    s.seek(0);
    file_object_version = g;
    mint_traverse b;
    b.load_config(s);
    EXPECT_TRUE(s.at_end());
    EXPECT_EQ(b.mint_control->status_label, "Axis communication error!");
    EXPECT_FALSE(b.mint_control->timer_enabled);
    EXPECT_EQ(b.mint_control->dark_label, "Dark position: 12.5");
    EXPECT_EQ(b.mint_control->trigger_threshold, g > 4.095f ? 0.9f : 0.5f);
    EXPECT_EQ(b.mint_control->trigger_program, g > 4.095f ? "Main" : "ParentTask");
  }
  program_object_version = current_object_generation;
  file_object_version = current_object_generation;
}
