// Every model, fit and sample command: the operation it calls, where its
// arguments come from (as written or lower case), the recalculation and
// redraw after it, and its result.

#include <gtest/gtest.h>

#include <cmath>

#include "core/user_interaction.h"
#include "engine/script_interpreter.h"
#include "test_members_fake_engine.h"

namespace {

headless_interaction& headless() { return dynamic_cast<headless_interaction&>(user_interaction_service()); }

struct command_case {
  const char* line;
  std::vector<std::string> log;  // operations called, in order
  int updates, plots;            // recalculations and redraws after it
};

class script_commands : public ::testing::Test {
 protected:
  void SetUp() override {
    add_model_commands(in, engine);
    add_verification_commands(in);
    headless().clear_log();
  }
  fake_engine engine;
  script_interpreter in;
};

TEST_F(script_commands, each_command_calls_its_operation_with_its_arguments) {
  const command_case table[] = {
      {"Start Fit", {"global start"}, 0, 0},
      {"stop fit", {"global stop"}, 0, 0},
      {"update data", {}, 1, 0},
      {"update_data", {}, 1, 0},
      {"update plot", {}, 0, 1},
      {"update special computations", {"special computations"}, 0, 0},
      {"set number of spectral points, 250", {"points 250"}, 0, 0},
      {"delete all fit parameters", {"delete all fit parameters"}, 0, 1},
      {"create fit parameter, 2, 2, 1, 0, 3", {"create fit parameter 2 2 1 0 3"}, 1, 1},
      {"create fit parameter by name, Material, Silver, Drude, x, Plasma Frequency",
       {"create fit parameter by name material|silver|drude|x|plasma frequency"}, 1, 1},
      {"parameter variation", {"parameter variation"}, 0, 0},
      {"repeat parameter variation", {"repeat parameter variation"}, 0, 0},
      {"increase sample index", {"increase sample index"}, 0, 1},
      {"reset sample index", {"reset sample index"}, 0, 1},
      {"rename material, 2, NewName", {"rename material 2 newname"}, 0, 0},
      {"rename material dialog, 3", {"rename material dialog 3"}, 0, 0},
      {"select material from database", {"select material from database"}, 0, 0},
      {"save material to database, 4", {"save material to database 4"}, 0, 0},
      {"update database lists", {"update database lists"}, 0, 0},
      {"append material to excel file, Silver, /data/Book.xlsx", {"append material silver /data/book.xlsx"}, 1, 1},
      {"assign layer stack to spectrum simulation object, Front Stack, R 8°", {"assign front stack|r 8°"}, 0, 0},
      {"assign selected database material to layer, 2, 3", {"assign database material 1 2"}, 0, 0},
      {"show pane wizard, 1, 2", {"pane wizard 1 2"}, 0, 0},
      {"import pane wizard spectra from window text file, 1, 3", {"pane wizard import 1 3"}, 0, 0},
      {"generate new substrate, R, T, 4, 300, 2500, 200, NM", {"substrate r|t|4|300|2500|200|nm"}, 0, 0},
      {"generate new substrate correction range, 400, 700", {"substrate range 400|700"}, 0, 0},
      {"generate new substrate reset correction range", {"substrate reset range"}, 0, 0},
      {"set emissivity, Emission, 2, 0.85", {"emissivity emission 2 0.85"}, 1, 1},
      {"flip measured and target spectra", {"flip"}, 0, 0},
      {"flip target and measured spectra", {"flip"}, 0, 0},
      {"save simulated as measured spectra", {"simulated as measured"}, 0, 0},
      {"save simulated as target spectra", {"simulated as target"}, 0, 0},
      {"store angle dependent reference, Spec1, 2, 10*2, 5", {"store reference spec1 2 20 5 0"}, 0, 0},
      {"load angle dependent reference, Spec1, 1, 30, 1+1", {"load reference spec1 1 30 2 0"}, 0, 0},
      {"edit climate", {"edit climate"}, 0, 0},
      {"edit window tilt angle", {"edit window tilt angle"}, 0, 0},
      {"edit sample description", {"sample dialog"}, 1, 1},
      {"take sample position y from traverse, Traverse A", {"sample changed"}, 0, 0},
      {"take sample position from x_y_table, Table", {"sample changed"}, 0, 0},
  };
  for (const auto& c : table) {
    fake_engine e;
    script_interpreter i;
    add_model_commands(i, e);
    EXPECT_TRUE(i.process_script_line(c.line)) << c.line;
    EXPECT_EQ(e.log, c.log) << c.line;
    EXPECT_EQ(e.updates, c.updates) << c.line;
    EXPECT_EQ(e.plots, c.plots) << c.line;
  }
}

TEST_F(script_commands, sample_description_and_positions) {
  EXPECT_TRUE(in.process_script_line("set sample description, Batch A7"));
  EXPECT_EQ(engine.sample, "Batch A7");  // as written
  EXPECT_EQ(engine.log, std::vector<std::string>{"sample changed"});
  EXPECT_EQ(engine.updates, 1);

  in.process_script_line("set sample position y, 12.5");
  EXPECT_FLOAT_EQ(engine.y, 12.5f);
  EXPECT_EQ(engine.updates, 1);  // no recalculation for y
  in.process_script_line("set sample position x, 12.5");
  EXPECT_FLOAT_EQ(engine.x, 12.5f);
  EXPECT_EQ(engine.updates, 2);
  EXPECT_EQ(engine.plots, 2);
  in.process_script_line("set sample position x, 12,5");
  EXPECT_FLOAT_EQ(engine.x, 12.0f);  // the 5 is a further item
  in.process_script_line("set sample position z, -3");
  EXPECT_FLOAT_EQ(engine.z, -3.0f);
  EXPECT_EQ(engine.updates, 3);
  in.process_script_line("set sample position z, deep");
  EXPECT_TRUE(std::isnan(engine.z));  // a number that does not convert is stored as not-a-number

  in.process_script_line("take sample position y from traverse, Traverse A");  // device name as written
  EXPECT_FLOAT_EQ(engine.y, 42.5f);
  in.process_script_line("take sample position from x_y_table, Table");
  EXPECT_FLOAT_EQ(engine.x, 1.5f);
  EXPECT_FLOAT_EQ(engine.y, 2.5f);
}

TEST_F(script_commands, only_a_cancelled_sample_dialog_of_the_exit_form_ends_the_script) {
  engine.dialog_answer = false;
  EXPECT_FALSE(in.execute_script({"edit sample description exit script after cancel", "update plot"}));
  EXPECT_EQ(engine.updates, 1);  // recalculated also after a cancel
  EXPECT_EQ(engine.plots, 1);
  EXPECT_TRUE(in.execute_script({"edit sample description", "update plot"}));
  engine.dialog_answer = true;
  EXPECT_TRUE(in.execute_script({"edit sample description exit script after cancel", "update plot"}));
}

TEST_F(script_commands, master_parameters) {
  EXPECT_TRUE(in.process_script_line("create master parameter, Temp, 25, 1"));
  ASSERT_EQ(engine.masters.size(), 1u);
  EXPECT_EQ(engine.masters[0].name, "Temp");
  EXPECT_FLOAT_EQ(engine.masters[0].value, 25.0f);
  EXPECT_EQ(engine.masters[0].decimals, 1);

  in.process_script_line("set master parameter, TEMP, 30.5");  // names without regard to case
  EXPECT_FLOAT_EQ(engine.masters[0].value, 30.5f);
  in.process_script_line("create master parameter, Offset, 4, 0");
  in.process_script_line("set master parameter, temp, offset");  // a value may name a master parameter
  EXPECT_FLOAT_EQ(engine.masters[0].value, 4.0f);
  EXPECT_EQ(engine.updates, 0);

  engine.log.clear();
  in.process_script_line("move master parameter, Temp, 0, 1, 4");
  EXPECT_EQ(engine.log, (std::vector<std::string>{"master Temp=0.25", "master Temp=0.5", "master Temp=0.75",
                                                   "master Temp=1"}));
  EXPECT_EQ(engine.updates, 4 + 1);  // one per step, then the command's own
  EXPECT_EQ(engine.plots, 4 + 1);
  engine.log.clear();
  in.process_script_line("move master parameter, Unknown, 0, 1, 4");
  EXPECT_TRUE(engine.log.empty());
}

TEST_F(script_commands, edit_fit_and_master_parameter_ask_until_a_number_is_given) {
  engine.fit_parameters = {{"Thickness", 100.0f, 1.0f, 1}};
  engine.masters = {{"Angle", 8.0f, 0}};
  headless().queue_answer("abc");
  headless().queue_answer("120.5");
  EXPECT_TRUE(in.process_script_line("edit fit parameter, thickness"));
  EXPECT_FLOAT_EQ(engine.fit_parameters[0].best, 120.5f);
  auto log = headless().log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].caption, "Fit parameter value");
  EXPECT_EQ(log[0].text, "thickness: ");
  EXPECT_EQ(log[1].text, "abc could not be converted to a number. Please try again!");
  EXPECT_EQ(engine.updates, 1);

  headless().clear_log();
  headless().queue_answer("<cancel>");
  in.process_script_line("edit master parameter, Angle");
  EXPECT_FLOAT_EQ(engine.masters[0].value, 8.0f);  // cancel keeps the value

  headless().clear_log();
  in.process_script_line("edit fit parameter, Width");
  ASSERT_EQ(headless().log().size(), 1u);
  EXPECT_EQ(headless().log()[0].text, "Error: Fit parameter Width could not be found.");
  headless().clear_log();
  in.process_script_line("edit master parameter, Width");
  EXPECT_EQ(headless().log().at(0).text, "Error: Master parameter Width could not be found.");
}

TEST_F(script_commands, edit_username_keeps_the_name_on_cancel) {
  headless().queue_answer("Alice");
  in.process_script_line("edit username");
  EXPECT_EQ(engine.user, "Alice");
  EXPECT_EQ(headless().log().at(0).caption, "Username");
  EXPECT_EQ(headless().log().at(0).text, "Enter name of current user");
  headless().queue_answer("<cancel>");
  in.process_script_line("edit username");
  EXPECT_EQ(engine.user, "Alice");
  EXPECT_EQ(engine.updates, 2);
}

TEST_F(script_commands, continue_if_fit_stopped_waits_for_the_fit_or_the_time) {
  in.process_script_line("start fit");
  engine.fit_polls_left = 3;  // the fit ends at the third look
  EXPECT_TRUE(in.process_script_line("continue if fit stopped, 60"));
  EXPECT_FALSE(engine.is_fitting);

  in.process_script_line("start fit");
  engine.fit_polls_left = 0;  // runs on
  EXPECT_TRUE(in.process_script_line("continue if fit stopped, 0.2"));
  EXPECT_TRUE(engine.is_fitting);  // a fit that outlasts the wait keeps running
  EXPECT_TRUE(in.process_script_line("continue if fit stopped, soon"));  // not a number: no wait
}

TEST_F(script_commands, a_script_mixes_commands_and_stops_at_a_failed_exit_verification) {
  const auto lines = split_script_text(
      "// fit the sample\n"
      "set sample description, Plate 7\n"
      "create master parameter, Limit, 3, 0\n"
      "verify function value exit script when false, 5, 0, 4, deviation\n"
      "start fit\n");
  EXPECT_FALSE(in.execute_script(lines));
  EXPECT_EQ(engine.sample, "Plate 7");
  EXPECT_FALSE(engine.is_fitting);
}

}  // namespace
