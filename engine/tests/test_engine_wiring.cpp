// The engine main window with its script interpreter, automation timer and
// members in one process: script lines reach the window, the timer tells the
// program when to tick, and the members act on the window's lists.

#include <gtest/gtest.h>

#include "core/tests/file_environment.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/message_board.h"
#include "core/program_settings.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/master_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "engine/automation_protocol.h"
#include "engine/automation_server.h"
#include "engine/automation_timer.h"
#include "engine/engine_automation.h"
#include "engine/progid_registry.h"
#include "engine/engine_model.h"

namespace fs = std::filesystem;

namespace {

class environment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("engine_wiring_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    show_error_message_popups = false;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};
environment* const env = add_file_environment(new environment);

// One request through the member table, as a client's line.
automation_reply call(automation_server& server, member_kind kind, const std::string& member,
                      std::vector<automation_value> args = {}) {
  automation_request r;
  r.id = 1;
  r.kind = kind;
  r.member = member;
  r.args = std::move(args);
  return server.dispatch(r);
}

}  // namespace

TEST(engine_wiring, script_lines_reach_the_main_window) {
  TVEXOR_98_main m;
  m.masters->create_master_parameter("temperature", 20.0f, 1);
  EXPECT_TRUE(m.process_script_line("set sample description, Pane 9"));
  EXPECT_EQ(m.engine_settings::sample_description, "Pane 9");
  EXPECT_TRUE(m.execute_script({"set master parameter, Temperature, 35", "/ a comment", "set sample position y, 12.5"}));
  EXPECT_FLOAT_EQ(m.masters->master(0)->the_value, 35.0f);
  EXPECT_FLOAT_EQ(m.sample_position_y, 12.5f);
  // A line no command knows does nothing and the script goes on.
  EXPECT_TRUE(m.process_script_line("no such command, 1"));
  // The designer commands do nothing in the engine.
  EXPECT_TRUE(m.process_script_line("edit climate"));
}

TEST(engine_wiring, the_automation_timer_tells_the_program_when_to_tick) {
  TVEXOR_98_main m;
  std::vector<std::pair<bool, int>> switches;
  m.automation_timer_switched = [&](bool running, int interval) { switches.emplace_back(running, interval); };
  m.automation_time_interval = 250;
  m.automation_maximum_time = 500;
  m.start_automation_timer();
  ASSERT_TRUE(m.automation_timer_is_on());
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_EQ(switches[0], std::make_pair(true, 250));
  m.the_automation_timer().tick();
  m.the_automation_timer().tick();
  EXPECT_TRUE(m.automation_timer_is_on());
  m.the_automation_timer().tick();  // 750 ms is past the maximum
  EXPECT_FALSE(m.automation_timer_is_on());
  EXPECT_EQ(switches.back(), std::make_pair(false, 250));
  m.toggle_automation_timer();
  EXPECT_TRUE(m.automation_timer_is_on());
  m.toggle_automation_timer();
  EXPECT_FALSE(m.automation_timer_is_on());
}

TEST(engine_wiring, members_act_on_the_window_and_refuse_what_they_cannot_do) {
  TVEXOR_98_main m;
  automation_server server;
  register_engine_automation_members(server, m);
  TSpectrum_simulation* r = m.the_spectra->spectrum(0);
  r->change_name("R");
  r->set_range(400.0f, 1000.0f, 7, spec_unit_type::nanometer);
  r->save_simulated_spectrum_as_measured_spectrum();
  const std::vector<float> before = r->experiment->y_data;

  // A configuration that does not load is an error; the window stays as it was.
  auto reply = call(server, member_kind::put, "configuration_file", {(env->dir / "missing.vx2").string()});
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.error.find("could not be loaded"), std::string::npos) << reply.error;
  EXPECT_EQ(m.the_spectra->spectrum(0)->object_name, "R");

  // Import by variant: a wrong count changes nothing, a right one takes the values.
  const std::vector<double> seven{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
  reply = call(server, member_kind::call, "import_measured_spectrum_via_variant",
               {1, 400.0, 1000.0, 6, "", automation_value(seven)});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(r->experiment->y_data, before);
  reply = call(server, member_kind::call, "import_measured_spectrum_via_variant",
               {1, 400.0, 1000.0, 7, "", automation_value(seven)});
  ASSERT_TRUE(reply.ok) << reply.error;
  ASSERT_EQ(r->experiment->y_data.size(), 7u);
  EXPECT_FLOAT_EQ(r->experiment->y_data[6], 0.7f);

  // A file that does not read leaves the measured data and their marks.
  std::ofstream(env->dir / "garbage.xy") << "not a spectrum\r\n";
  reply = call(server, member_kind::call, "import_measurement_by_name", {"R", (env->dir / "garbage.xy").string(), 2});
  EXPECT_FALSE(reply.ok);
  EXPECT_FLOAT_EQ(r->experiment->y_data[6], 0.7f);
  EXPECT_FALSE(r->last_import_failed);

  // The correction takes the number of points it is given.
  reply = call(server, member_kind::call, "set_correction_by_name",
               {"R", 500.0, 900.0, 3, automation_value(std::vector<double>{1.0, 0.9, 0.8, 0.7})});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(r->reference_field->y_data, (std::vector<float>{1.0f, 0.9f, 0.8f}));
  EXPECT_FLOAT_EQ(r->reference_field->min, 500.0f);
  EXPECT_FLOAT_EQ(r->reference_field->max, 900.0f);

  // prepare_shutdown answers and asks nothing when the program closes.
  program_wide_settings().do_not_ask_if_exit = false;
  reply = call(server, member_kind::call, "prepare_shutdown");
  EXPECT_TRUE(reply.ok);
  EXPECT_TRUE(program_wide_settings().do_not_ask_if_exit);
  EXPECT_TRUE(m.extra_close_query());
  program_wide_settings().do_not_ask_if_exit = false;
}

// Members this engine cannot carry out fail with the reason, so a client can
// tell that nothing happened; members that by their nature do nothing here
// still answer with success.
TEST(engine_wiring, members_this_engine_cannot_carry_out_answer_with_an_error) {
  TVEXOR_98_main m;
  automation_server server;
  register_engine_automation_members(server, m);
  struct member_case {
    const char* member;
    std::vector<automation_value> args;
    const char* refusal;  // part of the error text; none: the call succeeds
  };
  const member_case table[] = {
      // Without a connection to the production table nothing is read.
      {"read_quenta_halvar_spectra", {1, 2, "pane", 3, 4}, "The production table cannot be reached"},
      // A bulk analysis needs its folder and plain sample and method names.
      {"bulk_analysis_start_remote_fit", {"/no such bulk folder", "S1", "method.vx2"},
       "The bulk analysis folder \"/no such bulk folder\" does not exist."},
      {"bulk_analysis_start_remote_fit", {"/", "../S1", "method.vx2"}, "is no valid bulk analysis"},
      {"bulk_analysis_stop_remote_fit", {}, nullptr},
      {"import_measured_sheet_resistance", {12.5}, nullptr},
      {"bulk_analysis_prepare_new_sample", {"S1"}, nullptr},
  };
  for (const member_case& c : table) {
    SCOPED_TRACE(c.member);
    const std::vector<std::string> board_before = message_board().lines();
    const automation_reply reply = call(server, member_kind::call, c.member, c.args);
    if (c.refusal) {
      EXPECT_FALSE(reply.ok);
      EXPECT_NE(reply.error.find(c.refusal), std::string::npos) << reply.error;
      // The reply carries the reason; nothing else is noted.
      EXPECT_EQ(message_board().lines(), board_before);
    } else {
      EXPECT_TRUE(reply.ok) << reply.error;
    }
  }
  // A refused call leaves the server answering.
  EXPECT_TRUE(call(server, member_kind::call, "number_of_fit_parameters").ok);
}

TEST(engine_wiring, progid_list_arguments) {
  progid_registry reg({"quor.colors", "/opt/e/optics_engine", "quor.colors arguments", "--designer --x=1",
                       "vexor.application", "/opt/e/optics_engine"},
                      "test");
  EXPECT_EQ(reg.arguments("QUOR.colors"), (std::vector<std::string>{"--designer", "--x=1"}));
  EXPECT_TRUE(reg.arguments("vexor.application").empty());
  EXPECT_EQ(*reg.executable("vexor.application"), "/opt/e/optics_engine");
}
