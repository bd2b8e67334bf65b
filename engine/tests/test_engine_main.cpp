// The engine main window: lists and lookups, the recalculation pipeline,
// fit control, rating, the function server, the close policy, password files
// and the designer's lookups and deviation.

#include <gtest/gtest.h>

#include <cmath>

#include "core/tests/file_environment.h"

#include "views/view_element.h"
#include "views/view_pages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/file_size_limit.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/tests/queue_dispatcher.h"
#include "core/bulk_analysis_folders.h"
#include "core/user_interaction.h"
#include "engine/bulk_analysis.h"
#include "engine/designer_model.h"
#include "engine/script_commands_automation.h"
#include "engine/password_files.h"
#include "engine/stack_protection.h"
#include "engine/customer_imports.h"
#include <random>
#include "engine/engine_model.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/master_model_slaves.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "optical_constants/master_model.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum_statistics.h"
#include "views/password_hash.h"
#include "engine/automation_server.h"
#include "engine/engine_automation.h"
#include "engine/tests/user_folders_environment.h"
#include "core/tests/bounded_memory.h"
#include "simulation/spectra_list.h"

namespace {

// The initialiser runs during static initialisation, so the environment is registered before a
// test body starts; the pointer is there to give that call a place at namespace scope.
const auto* const env = add_file_environment(new user_folders_environment("engine_main_"));

// Returns the matching lines in board order, so comparing the result with a list checks the order
// of the steps as well as their presence. The board is shared by the whole process: clear it right
// before the action under test, or lines of earlier work are counted too.
std::vector<std::string> board_lines_starting(const std::string& prefix) {
  std::vector<std::string> out;
  // rfind with start position 0 can match at the very front alone, which makes it a prefix test; a
  // line with the prefix further inside is left out.
  for (const auto& l : message_board().lines())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// A window whose deviation the test chooses.
class rated_window : public TVEXOR_98_main {
 public:
  // Tests write this field and then call update_data or compute_rating. has_deviation has to say
  // true as well, because a window without measured data shows no rating whatever its deviation
  // is.
  float deviation = 0.0f;
  float fit_deviation() override { return deviation; }
  bool has_deviation() override { return true; }
};

}  // namespace

TEST(EngineLifecycle, FreshWindowHoldsOneStackOfTwoHalfspacesAndOneSpectrum) {
  TVEXOR_98_main main;
  ASSERT_EQ(main.stacks->item_count(), 1);
  EXPECT_EQ(main.stacks->stack(0)->object_name, "Standard");
  ASSERT_EQ(main.stacks->stack(0)->item_count(), 2);
  EXPECT_EQ(main.stacks->stack(0)->item(0)->type_spec, "Halfspace");
  EXPECT_EQ(main.the_spectra->count(), 1);
  EXPECT_EQ(main.the_fit_parameters->no_fit_parameters(), 0);
  // The status bar names the graph of the first spectrum on the spectra
  // page of the first start: a name of its own, not the new items' "Dummy name".
  EXPECT_EQ(main.the_spectra->spectrum(0)->object_name, "Spectrum");
  EXPECT_EQ(main.the_spectra->spectrum(0)->experiment->object_name, "Spectrum: Measured data");
  main.views->create_view_of_spectra();
  // The name is emptied first, so that the "Spectrum" found below must come from
  // select_first_field and not from building the view.
  main.view_object_name.clear();
  main.views->select_first_field();
  EXPECT_EQ(main.view_object_name, "Spectrum");
  // The window makes itself known while it is constructed: both global accessors lead to this
  // object and its workbook without any registration by the test.
  EXPECT_EQ(engine_main_window_instance(), &main);
  EXPECT_EQ(report_window(), main.program_workbook.get());
  EXPECT_EQ(main.engine_settings::sample_description, "No sample ID");
  EXPECT_FLOAT_EQ(main.tolerance, 1e-5f);
}

TEST(EngineLifecycle, MasterModelsGetTheFitSubsystemsSlaveList) {
  TVEXOR_98_main main;
  nv_master_model model("M");
  // The pointer cast gives null for any list that is not a master_model_slave_list, so this tests
  // the dynamic class behind the reference. The window is built before the model, which is the
  // order the hook-up needs to be seen in.
  EXPECT_NE(dynamic_cast<master_model_slave_list*>(&model.slave_parameters()), nullptr);
}

TEST(EngineLifecycle, LookupsByNameAndPosition) {
  TVEXOR_98_main main;
  // Outer blanks and letter case do not count in this lookup: "  MATERIALS " finds the same list
  // as "Materials", the form in which name_from_object returns it below.
  EXPECT_EQ(main.object_from_name("  MATERIALS "), main.the_df_list.get());
  EXPECT_EQ(main.object_from_name("layer stacks"), main.stacks.get());
  EXPECT_EQ(main.object_from_name("Final numbers"), main.final_numbers.get());
  EXPECT_EQ(main.object_from_name("nothing"), nullptr);
  // A stack named "spectra" wins over the spectra list.
  main.stacks->stack(0)->object_name = "spectra";
  EXPECT_EQ(main.object_from_name("spectra"), main.stacks->stack(0));
  EXPECT_EQ(main.name_from_object(main.the_df_list.get()), "Materials");
  EXPECT_EQ(main.name_from_object(main.masters.get()), "Master parameters");

  // Stack and layer positions count from 0. The fresh window has one stack with two layers, so
  // layer 5 of stack 0 and layer 0 of stack 1 both lie outside and give null instead of failing.
  EXPECT_EQ(main.the_layer(0, 5), nullptr);
  EXPECT_EQ(main.the_layer(1, 0), nullptr);
  // Position 1 is the second halfspace. The next lines go back from the pointer to its position
  // and to its stack, so both directions of the lookup have to agree.
  generic_layer* bottom = main.the_layer(0, 1);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(main.the_layer_index(bottom), 1);
  EXPECT_EQ(main.layer_controller(bottom), main.stacks->stack(0));
  EXPECT_EQ(main.the_layer_controller(-1), nullptr);
  EXPECT_EQ(main.the_layer_controller_index(main.stacks->stack(0)), 0);
  // This layer is in no stack. The search by address ends without a match and answers -1 for the
  // position and null for the stack, values a caller has to test before using them.
  halfspace loose;
  EXPECT_EQ(main.the_layer_index(&loose), -1);
  EXPECT_EQ(main.the_layer_controller_of_layer(&loose), nullptr);
}

TEST(EngineLifecycle, CleanUpEmptiesListsButKeepsMasterParameters) {
  TVEXOR_98_main main;
  // One master parameter and one final number are added because a fresh window has neither; stacks
  // and spectra already hold one item each. After clean_up the counts 1, 0, 0 and 0 therefore show
  // real removal next to the one list that is kept.
  main.masters->create_master_parameter("m", 1.0f, 2);
  main.final_numbers->new_user_function();
  main.clean_up();
  EXPECT_EQ(main.masters->no_masters(), 1);
  EXPECT_EQ(main.stacks->item_count(), 0);
  EXPECT_EQ(main.the_spectra->count(), 0);
  EXPECT_EQ(main.final_numbers->no_final_numbers(), 0);
}

TEST(EngineLifecycle, CommandLine) {
  TVEXOR_98_main main;
  // Switches alone are a success although no file is loaded, so the result true does not mean that
  // a configuration was read; configuration_file tells that.
  EXPECT_TRUE(main.process_command_line({"-Embedding", "--stdio"}));
  EXPECT_TRUE(main.embedded);
  EXPECT_TRUE(main.hidden);

  // Two arguments joined by one blank name one file.
  const auto dir = std::filesystem::temp_directory_path() / ("engine_cmd_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "my file.vx2").string();
  TVEXOR_98_main other;
  ASSERT_TRUE(other.save_configuration_file(file));
  TVEXOR_98_main reader;
  // The path ending in "my" and the argument "file.vx2" are put together again as "my file.vx2".
  // This is what arrives when a path with a blank is passed without quotes, and the full path must
  // end up in configuration_file.
  EXPECT_TRUE(reader.process_command_line({(dir / "my").string(), "file.vx2"}));
  EXPECT_EQ(reader.configuration_file, file);
  // A missing file is reported and loads nothing.
  EXPECT_FALSE(reader.process_command_line({(dir / "missing.vx2").string()}));
  std::filesystem::remove_all(dir);
}

TEST(EngineLifecycle, ClosePolicyByHost) {
  TVEXOR_98_main main;
  // The setting is program-wide and may have been changed elsewhere; it is switched off here so
  // that the question is reached when neither host nor protection decides.
  program_wide_settings().do_not_ask_if_exit = false;
  EXPECT_TRUE(main.close_query("", "lumexa_inline_analysis_1"));
  // A refused close still has an effect: the window hides and goes on living for its host. Callers
  // must not read false as "nothing happened".
  EXPECT_FALSE(main.close_query("Traverse analysis", "form7"));
  EXPECT_TRUE(main.hidden);
  // Without a host and without protection the (headless) question says no.
  EXPECT_FALSE(main.close_query("", ""));
  // With the protection set the same call that was refused two lines above is granted, so the flag
  // decides before the question is put.
  main.ole_protection = true;
  EXPECT_TRUE(main.close_query("", ""));
}

// ---------------------------------------------------------------------------
// pipeline

TEST(EnginePipeline, DebugLinesFollowThePipelineOrder) {
  TVEXOR_98_main main;
  message_board().clear();
  // The switch is global and is on just around the one update_data. Left on, it would make later
  // updates in other tests write their lines to the shared board too.
  read_debug_info = true;
  main.update_data();
  read_debug_info = false;
  // The slaves are computed twice: before the materials are updated, which use them, and again
  // after the functions, so that slaves depending on function values are current when the final
  // numbers are evaluated.
  const std::vector<std::string> expected{"VEXOR prepare formulas ok", "VEXOR compute slaves ok", "VEXOR update df ok",
                                          "VEXOR spectra ok",          "VEXOR distributions ok",  "VEXOR functions ok",
                                          "VEXOR compute slaves ok",   "VEXOR final numbers ok"};
  EXPECT_EQ(board_lines_starting("VEXOR"), expected);
  EXPECT_TRUE(configuration_still_ok);
}

TEST(EnginePipeline, AnInvalidStackStopsTheStepsAfterTheSpectra) {
  TVEXOR_98_main main;
  main.stacks->stack(0)->the_list.clear();  // a stack without layers is invalid
  // A final number exists, so the absence of its line below comes from the stop and not from an
  // empty list.
  main.final_numbers->new_user_function();
  message_board().clear();
  read_debug_info = true;
  main.update_data();
  read_debug_info = false;
  // Five of the eight lines of a complete run remain. Distributions still report after the
  // spectra; functions, the second pass over the slaves and the final numbers are left out.
  const std::vector<std::string> expected{"VEXOR prepare formulas ok", "VEXOR compute slaves ok", "VEXOR update df ok",
                                          "VEXOR spectra ok", "VEXOR distributions ok"};
  EXPECT_EQ(board_lines_starting("VEXOR"), expected);
  EXPECT_FALSE(configuration_still_ok);
}

TEST(EnginePipeline, UpdateWhileLoadingOrBusyDoesNothing) {
  rated_window main;
  main.deviation = 0.25f;
  // The value -7 is a marker that the chosen deviation 0.25 cannot produce. As long as it stands,
  // update_data has not got as far as publishing the deviation to the equations.
  equation::master_deviation = -7.0f;
  loading_configuration = true;
  main.update_data();
  loading_configuration = false;
  EXPECT_EQ(equation::master_deviation, -7.0f);
  // Loading is a global flag and busy_computing belongs to the window; each blocks the update by
  // itself, which is why they are set one at a time. The flag must be taken back by whoever set
  // it, since a refused update leaves it alone.
  main.busy_computing = true;
  main.update_data();
  EXPECT_EQ(equation::master_deviation, -7.0f);
  main.busy_computing = false;
  main.update_data();
  EXPECT_EQ(equation::master_deviation, 0.25f);
  // A complete update hands the flag back. If it stayed set, the following calls of update_data
  // would be refused just as the one above was.
  EXPECT_FALSE(main.busy_computing);
  EXPECT_EQ(main.memory_usage_label.rfind("Memory used: ", 0), 0u);
}

// ---------------------------------------------------------------------------
// fit control and rating

TEST(EngineFit, StartWithEmptyListDoesNothing) {
  TVEXOR_98_main main;
  // With no fit parameters there is nothing to vary, so start refuses and no thread is created
  // that would have to be waited for.
  EXPECT_FALSE(main.start());
  EXPECT_FALSE(main.fitting());
}

TEST(EngineFit, StartRunsTheFitThreadUntilItEnds) {
  TVEXOR_98_main main;
  main.masters->create_master_parameter("thickness", 0.5f, 3);
  // These arguments address the first master parameter; the same call in the test of the formulas
  // yields a fit parameter with the master's value 0.5. The result is checked because null means
  // that no parameter was added.
  ASSERT_NE(main.the_fit_parameters->new_fit_parameter(4, 0, -1, -1, 1), nullptr);
  main.the_fit_parameters->item(0)->range_min = 0.0f;
  main.the_fit_parameters->item(0)->range_max = 1.0f;
  // The limits on iterations and time bound the run, so wait_for_fit below returns after a short
  // while even if the deviation does not improve.
  main.max_fit_iterations = 30;
  main.time_threshold = 5.0f;
  main.global_fitting = true;
  ASSERT_TRUE(main.start());
  // The fit runs on its own thread. Its label and flags are read after this wait, when the thread
  // can no longer change them.
  main.wait_for_fit();
  EXPECT_FALSE(main.fitting());
  EXPECT_EQ(main.fit_label.rfind("Fit done! Updates: ", 0), 0u);
  EXPECT_FALSE(main.global_fitting);  // no sets: the thread finished the run
}

// While a fit runs a second start is refused. The fit's hand-overs wait for
// this thread (as for the main thread of a windowed engine), so the fit
// cannot end before the test lets it.
TEST(EngineFit, StartIsRefusedWhileAFitRuns) {
  // The dispatcher is owned by the unique_ptr handed over on the next line; the raw pointer is
  // kept for pumping and is valid until the previous dispatcher is put back at the end.
  auto* queue = new queue_dispatcher(std::this_thread::get_id());
  auto previous = set_model_dispatcher(std::unique_ptr<dispatcher>(queue));
  {
    // The inner block destroys the window while the queue is still installed. Work the window
    // hands over up to its end thus finds the dispatcher it was started with.
    TVEXOR_98_main main;
    main.masters->create_master_parameter("thickness", 0.5f, 3);
    ASSERT_NE(main.the_fit_parameters->new_fit_parameter(4, 0, -1, -1, 1), nullptr);
    ASSERT_TRUE(main.start());
    EXPECT_TRUE(main.fitting());
    EXPECT_FALSE(main.start());
    // stop is a request and does not wait. The loop after it has to run the queued hand-overs on
    // this thread until the fit has ended; going straight to wait_for_fit would block the one
    // thread the fit is waiting for.
    main.stop();
    while (main.fitting()) queue->pump(std::chrono::milliseconds(5));
    main.wait_for_fit();
    EXPECT_FALSE(main.fitting());
  }
  set_model_dispatcher(std::move(previous));
}

// The automation member start answers a second start during a fit with an
// error of the call; the running fit goes on.
TEST(EngineFit, ASecondStartByAutomationIsAnErrorOfTheCall) {
  auto* queue = new queue_dispatcher(std::this_thread::get_id());
  auto previous = set_model_dispatcher(std::unique_ptr<dispatcher>(queue));
  {
    TVEXOR_98_main main;
    main.masters->create_master_parameter("thickness", 0.5f, 3);
    ASSERT_NE(main.the_fit_parameters->new_fit_parameter(4, 0, -1, -1, 1), nullptr);
    // The members registered on the server refer to the window, so the server is declared after it
    // and is destroyed before it.
    automation_server server;
    register_engine_automation_members(server, main);
    // One line of JSON is one request. The same text is sent twice, so the different answers come
    // from the state of the engine and not from the request.
    const std::string start = R"({"id": 1, "kind": "call", "member": "start"})";
    automation_reply first = decode_reply(server.handle_line(start));
    EXPECT_TRUE(first.ok) << first.error;
    EXPECT_TRUE(main.fitting());
    automation_reply second = decode_reply(server.handle_line(start));
    EXPECT_FALSE(second.ok);
    EXPECT_NE(second.error.find("A fit runs already"), std::string::npos) << second.error;
    // The kind tells the caller that the engine's state forbids the call. Unusable input is
    // reported differently: a measurement that cannot be taken comes back with error_kind_data.
    EXPECT_EQ(second.error_kind, error_kind_engine);
    EXPECT_TRUE(main.fitting());
    main.stop();
    while (main.fitting()) queue->pump(std::chrono::milliseconds(5));
    main.wait_for_fit();
  }
  set_model_dispatcher(std::move(previous));
}

namespace {
// A script element of a view page that counts its runs.
struct counting_script : generic_view, script_element_role {
  int runs = 0;
  void do_it() override { ++runs; }
};
}  // namespace

TEST(EngineFit, GlobalStartWithOnlyAPreFitScriptRunsItAndStops) {
  TVEXOR_98_main main;
  if (main.views->page_count() == 0) main.views->new_item("View list");
  TView_list* page = main.views->page(0);
  ASSERT_NE(page, nullptr);
  auto script = std::make_unique<counting_script>();
  script->name = "Prepare";
  // Ownership moves to the page on the next line. The raw pointer stays valid because the page and
  // its list live as long as the window, and it is how the test reads the counter afterwards.
  counting_script* observed = script.get();
  page->the_list.push_back(std::move(script));
  // The lower-case name finds the element called "Prepare", so the search ignores case.
  main.pre_fit_script = "prepare";
  // The script runs before the fit parameters are looked at. As there are none, the run ends here
  // and global_fitting and the button caption return to their idle state; exactly one run shows
  // that the script is not started again on the way out.
  main.global_start();
  EXPECT_EQ(observed->runs, 1);
  EXPECT_FALSE(main.global_fitting);
  EXPECT_FALSE(main.fitting());
  EXPECT_EQ(main.start_button_caption, "Start");
}

TEST(EngineFit, AFitParameterSetThatDoesNotLoadStartsNoFit) {
  TVEXOR_98_main main;
  main.masters->create_master_parameter("m", 0.5f, 3);
  main.the_fit_parameters->new_fit_parameter(4, 0, -1, -1, 1);
  fp_set* set = main.fp_sets->new_fp_set();
  // The set is in the list but its file does not exist, so the failure comes at loading time,
  // after the global run has begun.
  set->filename = "does_not_exist.fps";
  main.global_start();
  EXPECT_FALSE(main.fitting());
  EXPECT_FALSE(main.global_fitting);
  // The timer would go on to the next set later. It must be off after the failure, or a fit could
  // still begin after global_start has returned.
  EXPECT_FALSE(main.fp_set_timer_enabled);
  // The parameter that was there before is still there: a set that fails to load does not empty
  // the list.
  EXPECT_EQ(main.the_fit_parameters->no_fit_parameters(), 1);
}

// Without a measurement there is no deviation to show or rate; the
// simulation taken as measurement deviates by exactly 0.
TEST(EngineRating, NoMeasurementShowsNoDeviationAndNoRating) {
  TVEXOR_98_main main;
  ASSERT_FALSE(main.the_spectra->has_measured_data());
  main.update_data();
  main.update_plot();
  EXPECT_EQ(main.deviation_string, "---");
  EXPECT_EQ(main.rating, "");
  EXPECT_EQ(main.rating_label, "");
  // NaN compares unequal to everything including itself, hence isnan. A number such as 0 would be
  // mistaken for a perfect fit, the case the rating calls "Excellent".
  EXPECT_TRUE(std::isnan(main.view_fit_deviation()));

  // A measured R of 0.04 everywhere against the two vacuum halfspaces of a
  // fresh stack (no interface: R = 0): deviation (0.04 - 0)^2 = 0.0016,
  // below the threshold 0.01 of "Bad" and above 0.001 of "Acceptible".
  TSpectrum_simulation& s = *main.the_spectra->spectrum(0);
  // The range comes first and fixes five points over the simulation's own limits and unit; the
  // five values set next have to match that count. With the same grid on both sides no
  // interpolation enters the expected 0.0016.
  s.experiment->set_range(s.min, s.max, 5, s.spectral_unit);
  s.experiment->set_values({0.04f, 0.04f, 0.04f, 0.04f, 0.04f});
  ASSERT_TRUE(main.the_spectra->has_measured_data());
  main.update_data();
  main.update_plot();
  // The text has seven decimals and a leading blank, which belongs to the expected string.
  EXPECT_EQ(main.deviation_string, " 0.0016000");
  EXPECT_EQ(main.rating, "Bad");
  EXPECT_NEAR(main.view_fit_deviation(), 0.0016, 1e-6);
}

TEST(EngineRating, TableOfDeviations) {
  rated_window main;
  struct row {
    float deviation;
    const char* rating;
  };
  // A deviation takes the best level whose threshold it stays below: 0.005 is under 0.01 but not
  // under 0.001, so "Bad"; 0.0005 is under 0.001, so "Acceptible"; 0.05 is above all of them, so
  // "Rejected". Neighbouring rows expect different ratings, so a rating left over from the row
  // before cannot pass.
  for (const row& r : {row{0.0005f, "Acceptible"}, row{0.00001f, "Good"}, row{0.5f, "Rejected"},
                       row{0.0f, "Excellent"}, row{0.05f, "Rejected"}, row{0.005f, "Bad"}}) {
    main.deviation = r.deviation;
    main.compute_rating();
    EXPECT_EQ(main.rating, r.rating) << r.deviation;
  }
  // The rating is still "Bad" from the last row; with the display off compute_rating has to clear
  // it and not just leave it.
  main.show_rating_flag = false;
  main.compute_rating();
  EXPECT_EQ(main.rating, "");
}

TEST(EngineRating, ThresholdOfZeroIsRefused) {
  TVEXOR_98_main main;
  std::string message;
  // Levels are numbered from 1 and the array from 0, so level 2 is rating_threshold[1]. A refusal
  // explains itself through the message pointer, which may be left out as in the second call, and
  // keeps the old threshold 1e-4.
  EXPECT_FALSE(main.change_level_threshold(2, "0", &message));
  EXPECT_EQ(message, "Selected level threshold: 0.  This value is not allowed. Please try again!");
  EXPECT_FLOAT_EQ(main.rating_threshold[1], 1e-4f);
  EXPECT_TRUE(main.change_level_threshold(2, "0.002"));
  EXPECT_FLOAT_EQ(main.rating_threshold[1], 0.002f);
}

// ---------------------------------------------------------------------------
// function server

TEST(EngineFunctions, OpticalFunctionsByRoundedNumber) {
  // The functions get the numbers 1 to 3 in the order in which they are added below.
  TVEXOR_98_main main;
  for (const char* text : {"global(fit deviation)", "sample(position_x)", "global(number of global peaks)"})
    main.the_functions->new_function(text);
  main.sample_position_x = 7.5f;
  // The number arrives as a float and is rounded: 2.4 becomes 2, the sample position 7.5, while
  // 2.6 becomes 3, the third text. Numbers outside 1 to 3, such as 0 and 9, give 0 or an empty
  // text.
  EXPECT_FLOAT_EQ(main.function_evaluation_by_number(2.4f), 7.5f);
  EXPECT_FLOAT_EQ(main.function_evaluation_by_number(0.0f), 0.0f);
  EXPECT_EQ(main.function_text_by_number(2.6f), "global(number of global peaks)");
  EXPECT_EQ(main.function_text_by_number(9.0f), "");
}

TEST(EngineFunctions, SampleGlobalAndPeakRequests) {
  TVEXOR_98_main main;
  main.sample_position_y = 3.0f;
  float v = 0.0f;
  // The result says whether the request is known and the value comes back through the reference,
  // so a known request with the value 0 can be told from an unknown one. Case does not count.
  EXPECT_TRUE(main.function_evaluation("Sample(Position_Y)", v));
  EXPECT_FLOAT_EQ(v, 3.0f);
  // The peaks are global data, not part of the window. number_of has to agree with the length of
  // both vectors, and the structure is emptied again below so that other tests do not see these
  // peaks.
  global_peaks.number_of = 2;
  global_peaks.position = {500.0f, 650.0f};
  global_peaks.height = {0.5f, 0.25f};
  // Peaks count from 1: number 2 is position[1], 650. Number 5 lies beyond the two peaks, yet the
  // request is well formed, so it is answered with true and the value 0.
  EXPECT_TRUE(main.function_evaluation("global(global peak position 2)", v));
  EXPECT_FLOAT_EQ(v, 650.0f);
  EXPECT_TRUE(main.function_evaluation("global(global peak position 5)", v));
  EXPECT_FLOAT_EQ(v, 0.0f);
  EXPECT_FALSE(main.function_evaluation("global(something else)", v));
  global_peaks = {};
  // Text that reads as a number is taken as that number; other text is looked up among the names,
  // here a master parameter found without regard to case.
  EXPECT_FLOAT_EQ(main.value_from_name("2.5e3"), 2500.0f);
  main.masters->create_master_parameter("Gap", 1.25f, 2);
  EXPECT_FLOAT_EQ(main.value_from_name("gap"), 1.25f);
}

TEST(EngineFunctions, FormulasReachFitParametersThroughTheServer) {
  TVEXOR_98_main main;
  main.masters->create_master_parameter("m", 0.5f, 3);
  main.the_fit_parameters->new_fit_parameter(4, 0, -1, -1, 1);
  final_number* n = main.final_numbers->new_user_function();
  // FP counts from 1, so FP(1) is the master's 0.5 and the formula gives 0.5 * 4 = 2. The result
  // exists after update_data, which prepares the formula and then evaluates it.
  n->formula = "FP(1)*4";
  main.update_data();
  EXPECT_NEAR(main.final_numbers->final_number_value(1), 2.0f, 1e-6f);
  EXPECT_FLOAT_EQ(main.fit_parameter_value(1), 0.5f);
  // A number past the end of the list gives 0 and no error, so a formula with a wrong index goes
  // on computing with 0.
  EXPECT_FLOAT_EQ(main.fit_parameter_value(2), 0.0f);
}

// ---------------------------------------------------------------------------
// password files and the lock

TEST(EnginePassword, FileLayoutAndRoundTrip) {
  const auto dir = std::filesystem::temp_directory_path() / ("engine_pw_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string a = (dir / "a.bin").string(), b = (dir / "b.bin").string(), e = (dir / "e.bin").string();
  ASSERT_TRUE(write_password_to_file("", e));
  // The empty password already needs 754 bytes. The three characters below bring the file to 856,
  // which is 102 bytes more or 34 for each character, so the size depends on the length of the
  // password alone.
  EXPECT_EQ(std::filesystem::file_size(e), 754u);
  ASSERT_TRUE(write_password_to_file("abc", a));
  ASSERT_TRUE(write_password_to_file("abc", b));
  EXPECT_EQ(std::filesystem::file_size(a), 856u);
  // The "?" stands for a failed read. It keeps that case apart from the empty password, which is a
  // successful read with an empty string.
  EXPECT_EQ(read_password_from_file(a).value_or("?"), "abc");
  EXPECT_EQ(read_password_from_file(e).value_or("?"), "");
  EXPECT_NE(*read_file_bytes(a), *read_file_bytes(b));  // the filler words differ
  const auto perms = std::filesystem::status(a).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
  // A file that ends early gives nothing.
  auto bytes = *read_file_bytes(a);
  // 800 bytes cut the 856 byte file inside its content while leaving more than the 754 bytes of an
  // empty password, so a check for a minimum size would not be enough to notice it.
  bytes.resize(800);
  ASSERT_TRUE(save_file_atomically(a, bytes));
  EXPECT_FALSE(read_password_from_file(a).has_value());
  std::filesystem::remove_all(dir);
}

TEST(EnginePassword, LockDialogs) {
  auto ui = std::make_unique<headless_interaction>();
  // The service takes over the object in the next line; this raw pointer is for queueing answers
  // and reading the log, and must not be used after the previous service is restored at the end.
  auto* h = ui.get();
  auto previous = set_user_interaction_service(std::move(ui));
  EXPECT_TRUE(check_password(""));
  EXPECT_TRUE(h->log().empty());  // no dialog for an empty lock
  std::string lock = password_hash_form("old");
  // change_password asks for the old password, the new one and its repetition, and the answers are
  // used up in this order. Cancelling the third question leaves the lock as it was, although the
  // old password was right.
  h->queue_answer("old");
  h->queue_answer("new");
  h->queue_answer("<cancel>");
  EXPECT_FALSE(change_password(lock));
  EXPECT_TRUE(password_hash_matches(lock, "old"));
  // The same dialog with the repetition given succeeds and replaces the lock through the
  // reference. What is stored is again the hash form, not the password itself.
  h->queue_answer("old");
  h->queue_answer("new");
  h->queue_answer("new");
  EXPECT_TRUE(change_password(lock));
  EXPECT_TRUE(is_password_hash_form(lock));
  h->queue_answer("new");
  EXPECT_TRUE(check_password(lock));
  // The old password must now fail; together with the accepted "new" this shows that the lock was
  // replaced and not extended.
  h->queue_answer("old");
  EXPECT_FALSE(check_password(lock));
  set_user_interaction_service(std::move(previous));
}

// ---------------------------------------------------------------------------
// designer

TEST(EngineDesigner, LookupsAndIntegralQuantityValues) {
  TPallax_designer designer;
  ASSERT_NE(designer.int_quants, nullptr);
  EXPECT_EQ(designer.quor_signature, 1);
  EXPECT_EQ(designer.object_from_name("integral quantities"), designer.int_quants.get());
  // The designer's own name is compared without trimming, unlike the names the engine window looks
  // up: one leading blank is enough to miss it.
  EXPECT_EQ(designer.object_from_name(" integral quantities"), nullptr);
  EXPECT_EQ(designer.object_from_name("presentation"), nullptr);
  EXPECT_EQ(designer.name_from_object(designer.int_quants.get()), "Integral quantities");
  integral_quantity* q = designer.int_quants->new_item("Light transmittance (D65)");
  ASSERT_NE(q, nullptr);
  // Search strings reach the integral quantities after fit parameters and
  // functions: the value times its factor.
  q->nickname = "TL glass";
  q->thevalue = 0.75f;
  q->factor = 100.0f;
  // The nickname is found without regard to case, and the result is 0.75 * 100 = 75. An unknown
  // name gives 0 below, which a caller cannot tell from a quantity whose value is 0.
  EXPECT_FLOAT_EQ(designer.get_number_from_search_string("tl glass"), 75.0f);
  EXPECT_FLOAT_EQ(designer.get_number_from_search_string("no such name"), 0.0f);
  // Quantities count from 1. Number 0 lies before the first and gives 0 and an empty name; number
  // 2 lies past the one that was added.
  EXPECT_FLOAT_EQ(designer.int_value(0), 0.0f);
  EXPECT_FLOAT_EQ(designer.int_value(2), 0.0f);
  EXPECT_EQ(designer.int_value_name(0), "");
  EXPECT_FALSE(designer.int_value_name(1).empty());
}

TEST(EngineDesigner, PipelineLinesAndDeviationRule) {
  TPallax_designer designer;
  message_board().clear();
  read_debug_info = true;
  designer.update_data();
  read_debug_info = false;
  // The integral quantities come after the spectra, from which they are computed, and before
  // functions and final numbers, which may read them. The wording of the lines differs in places
  // from the engine window's and is compared exactly.
  const std::vector<std::string> expected{
      "QUOR prepare formulas ok", "QUOR compute slaves",         "QUOR update df ok", "QUOR spectra ok",
      "QUOR distributions ok",    "QUOR integral quantities ok", "QUOR functions ok", "QUOR final numbers updated"};
  EXPECT_EQ(board_lines_starting("QUOR"), expected);
  // Without a quantity to optimise the spectra decide.
  EXPECT_FLOAT_EQ(designer.fit_deviation(), designer.the_spectra->deviation());
}

TEST(EngineDesigner, WindowDimensionsFile) {
  TPallax_designer designer;
  const auto file = std::filesystem::temp_directory_path() / ("dims_" + std::to_string(::getpid()) + ".ini");
  // The file alternates between a line with a name and a line with its value. Width and height are
  // not in it and come out as 20 below.
  ASSERT_TRUE(save_file_atomically(file.string(), std::string("left\n10\ntop\n15\n")));
  designer.read_wanted_window_dimensions(file.string());
  EXPECT_EQ(designer.left, 10);
  EXPECT_EQ(designer.top, 15);
  EXPECT_EQ(designer.width, 20);
  EXPECT_EQ(designer.height, 20);
  std::filesystem::remove(file);
  // The file is optional: without one nothing is said.
  message_board().clear();
  designer.read_wanted_window_dimensions(file.string());
  EXPECT_TRUE(message_board().lines().empty());
  // Reading a file that does not exist leaves the values of the earlier read in place; they are
  // not reset.
  EXPECT_EQ(designer.left, 10);
}

// The designer's start-up ends with "wanted_window_dimensions.ini" of the
// program folder: its place and size win over those of the configuration
// the command line loaded, and the window takes them when it opens.
TEST(EngineDesigner, StartUpReadsTheWindowDimensionsAfterTheConfiguration) {
  const auto dims = std::filesystem::path(file_in_executable_directory("wanted_window_dimensions.ini"));
  // The file lies in the program folder and not in a temporary one. The test writes and later
  // removes it, so it stops here when one exists already and does not overwrite it.
  ASSERT_FALSE(std::filesystem::exists(dims)) << "a dimensions file is in the way: " << dims;
  const auto dir = std::filesystem::temp_directory_path() / ("designer_start_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "placed.oqd").string();
  TPallax_designer writer;
  // These numbers differ from those of the dimensions file in each of the four fields, so the
  // checks can tell which of the two sources won.
  writer.left = 5;
  writer.top = 6;
  writer.width = 700;
  writer.height = 500;
  ASSERT_TRUE(writer.save_configuration_file(file));
  ASSERT_TRUE(save_file_atomically(dims.string(), std::string("left\n30\ntop\n40\nwidth\n640\nheight\n480\n")));

  struct start_case {
    std::vector<std::string> arguments;
    bool loads;
  };
  // The first case loads the saved configuration, whose left of 5 has to give way to 30. The
  // second loads none, which shows that the dimensions file is read whether or not the command
  // line names a configuration.
  for (const start_case& c : {start_case{{file}, true}, start_case{{"-Embedding"}, false}}) {
    TPallax_designer designer;
    EXPECT_TRUE(designer.process_command_line(c.arguments));
    if (c.loads) {
      EXPECT_EQ(designer.configuration_file, file);
    }
    EXPECT_EQ(designer.left, 30);
    EXPECT_EQ(designer.top, 40);
    EXPECT_EQ(designer.width, 640);
    EXPECT_EQ(designer.height, 480);
    // The window_ fields are a second set: left and top hold the wanted place, and these carry it
    // to the window. Both have to follow the file.
    EXPECT_EQ(designer.window_left, 30);
    EXPECT_EQ(designer.window_top, 40);
    EXPECT_EQ(designer.window_width, 640);
    EXPECT_EQ(designer.window_height, 480);
  }
  // Removed before the next designer starts, so that 5 and 700 from the configuration come through
  // unchanged.
  std::filesystem::remove(dims);
  // Without the file the configuration's own place stays.
  TPallax_designer plain;
  EXPECT_TRUE(plain.process_command_line({file}));
  EXPECT_EQ(plain.left, 5);
  EXPECT_EQ(plain.width, 700);
  std::filesystem::remove_all(dir);
}

namespace {
// The value is put between the quotes as it is, so it must not contain quotes or backslashes; the
// paths used in these tests have none. A member "m" with the value "v" gives args ["v"].
std::string automation_put(const std::string& member, const std::string& value) {
  return R"({"id": 1, "kind": "put", "member": ")" + member + R"(", "args": [")" + value + R"("]})";
}
// The spectrum and the file go in as strings and the format as a bare number, so the arguments end
// in for example "a.dat", 2]. As above, nothing is escaped.
std::string automation_import(const std::string& spectrum, const std::string& file, int format) {
  return R"({"id": 1, "kind": "call", "member": "import_measurement_by_name", "args": [")" + spectrum + R"(", ")" +
         file + R"(", )" + std::to_string(format) + "]}";
}
// The name depends on the process number alone, so repeated calls give the same folder, and
// creating it again when it exists is no error. The tests below share it and keep their file names
// apart.
std::filesystem::path received_folder() {
  const auto dir = std::filesystem::temp_directory_path() / ("engine_received_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}
}  // namespace

// Configurations, fit parameter sets and measurements of 2 GiB (sparse: no
// disk is used) are refused at once with the limit in the message, through
// automation too, and the engine keeps what it had.
TEST(EngineReceivedFiles, HugeFilesAreRefusedBeforeTheyAreRead) {
  TVEXOR_98_main main;
  main.masters->create_master_parameter("kept", 0.5f, 3);
  automation_server server;
  register_engine_automation_members(server, main);
  const std::string spectrum = main.the_spectra->spectrum(0)->object_name;
  std::map<std::string, std::string> huge;
  for (const char* name : {"huge.vx2", "huge.fps", "huge.dat"}) {
    const auto p = received_folder() / name;
    { std::ofstream(p, std::ios::binary).put('x'); }
    // The one byte file is closed before it is enlarged. The 64 bit operand matters: 2 shifted by
    // 30 is 2147483648, one more than a 32 bit int can hold.
    std::filesystem::resize_file(p, std::uint64_t{2} << 30);
    huge[name] = p.string();
  }
  // The checks are folded into one bool because that is what the function hands back for the
  // expectation. Replies and board are examined inside, where the requests are made.
  EXPECT_TRUE(in_bounded_child([&] {
    message_board().clear();
    const automation_reply configuration = decode_reply(server.handle_line(automation_put("configuration_file", huge["huge.vx2"])));
    // For the fit parameter set the limit is looked for on the message board and not in the reply,
    // whose ok flag alone is checked. The other two replies carry the limit in their error text.
    const automation_reply set = decode_reply(server.handle_line(automation_put("fit_parameter_set", huge["huge.fps"])));
    const automation_reply measurement = decode_reply(server.handle_line(automation_import(spectrum, huge["huge.dat"], 2)));
    bool set_told = false;
    for (const auto& l : message_board().lines()) set_told = set_told || l.find("at most 4 MB") != std::string::npos;
    // Each kind of file has its own limit, 64 MB for configurations and measurements and 4 MB for
    // the set. The single master parameter shows that the refused configuration did not clear the
    // window first.
    return !configuration.ok && configuration.error.find("at most 64 MB") != std::string::npos && !set.ok &&
           set_told && !measurement.ok && measurement.error_kind == error_kind_data &&
           measurement.error.find("at most 64 MB") != std::string::npos && main.masters->no_masters() == 1;
  })) << "a huge file was read (or not refused with its limit)";
}

// The smaller readers of received files refuse a 2 GiB file (sparse) at
// once, each with its own limit in the message: a password file, a binary
// stack file to protect and an OPUS file imported in part.
TEST(EngineReceivedFiles, HugePasswordStackAndOpusFilesAreRefusedBeforeTheyAreRead) {
  TVEXOR_98_main main;
  const std::string spectrum = main.the_spectra->spectrum(0)->object_name;
  std::map<std::string, std::string> huge;
  for (const char* name : {"huge.pw", "huge.lsb", "huge.0"}) {
    const auto p = received_folder() / name;
    { std::ofstream(p, std::ios::binary).put('x'); }
    std::filesystem::resize_file(p, std::uint64_t{2} << 30);
    huge[name] = p.string();
  }
  EXPECT_TRUE(in_bounded_child([&] {
    // These two readers report through a string passed by pointer, while the OPUS import speaks
    // through the message board. That is why the board is cleared just before the import.
    std::string password_error, stack_error;
    const bool password_read = read_password_from_file(huge["huge.pw"], &password_error).has_value();
    // A fixed seed keeps the run repeatable.
    std::mt19937 random(1);
    const bool protected_file = protect_stack_file(huge["huge.lsb"], 1.5f, "pw", false, random, &stack_error);
    message_board().clear();
    import_opus_partial(main, spectrum, huge["huge.0"], 400, 800);
    bool opus_told = false;
    for (const auto& l : message_board().lines())
      opus_told = opus_told || (l.find("measurement") != std::string::npos && l.find("at most 64 MB") != std::string::npos);
    // Each message has to name the kind of file and its limit. The protected output huge.lsp must
    // not exist either, so the refusal comes before anything is written.
    return !password_read && password_error.find("password file") != std::string::npos &&
           password_error.find("at most 32 MB") != std::string::npos && !protected_file &&
           stack_error.find("stack file") != std::string::npos &&
           stack_error.find("at most 64 MB") != std::string::npos && opus_told &&
           !std::filesystem::exists(received_folder() / "huge.lsp");
  })) << "a huge file was read (or not refused with its limit)";
}

// Customer measurements (a Woollam dat file, a Quenta csv file), the
// designer's window dimensions and the bulk analysis's result files of
// 2 GiB (sparse) are refused at once with their limits in the message, and
// nothing changes.
TEST(EngineReceivedFiles, HugeCustomerMeasurementsDimensionsAndResultsAreRefusedBeforeTheyAreRead) {
  TVEXOR_98_main main;
  // The received configuration lies beside the files, which its commands read.
  main.configuration_file = (received_folder() / "received.vx2").string();
  TPallax_designer designer;
  // A copy of the state, since bulk_analysis returns the shared object by reference and the test
  // writes to it. State and path are put back at the end.
  const bulk_analysis_state kept_state = bulk_analysis();
  const std::string kept_path = bulk_analysis_path();
  bulk_analysis_path() = (received_folder() / "bulk").string() + "/";
  const std::string sample = "huge_" + std::to_string(::getpid());
  // Path, sample and method are set before the folder is asked for, because its location is built
  // from them. The process number keeps the sample's name apart from that of another run.
  bulk_analysis().sample = sample;
  bulk_analysis().method = "m";
  const std::filesystem::path results = bulk_analysis_sample_method_folder();
  std::filesystem::create_directories(results);
  const auto quenta_tree = received_folder() / "quenta_tree";
  std::filesystem::create_directories(quenta_tree / "pane");
  std::map<std::string, std::string> huge;
  // The first file lies one folder deep because that import is given a tree to search. The last is
  // named after the sample, as the report finds it through the results folder and not through a
  // name given to it.
  for (const auto& p : {quenta_tree / "pane" / "huge_t.csv", received_folder() / "huge_w.dat", received_folder() / "huge_q.csv",
                        received_folder() / "huge.ini", results / (sample + "_001.res")}) {
    { std::ofstream(p, std::ios::binary).put('x'); }
    std::filesystem::resize_file(p, std::uint64_t{2} << 30);
    huge[p.filename().string()] = p.string();
  }
  // Searches the whole board for one piece of text. Two calls joined by "and" may be satisfied by
  // different lines, so the board is cleared before each reader to keep their messages apart.
  auto told = [](const char* limit) {
    bool found = false;
    for (const auto& l : message_board().lines()) found = found || l.find(limit) != std::string::npos;
    return found;
  };
  EXPECT_TRUE(in_bounded_child([&] {
    // The cast to a reference throws if another service is installed, so the test cannot go on to
    // a real dialog.
    auto& h = dynamic_cast<headless_interaction&>(user_interaction_service());
    const int spectra = main.the_spectra->count();
    message_board().clear();
    // The import asks for its file through the user interaction, so the answer has to be queued
    // before the call. The same pattern follows for the csv file and, with a folder as the answer,
    // for the tree.
    h.queue_answer(huge["huge_w.dat"]);
    import_all_spectra_from_woollam_dat_file(main);
    const bool woollam_told = told("measurement") && told("at most 64 MB");
    message_board().clear();
    h.queue_answer(huge["huge_q.csv"]);
    const bool quenta_refused = extract_single_spectra_from_single_quenta_csv_file(main).empty();
    const bool quenta_told = told("measurement") && told("at most 64 MB");
    message_board().clear();
    h.queue_answer(quenta_tree.string());
    extract_single_spectra_from_quenta_csv_files(main);
    const bool tree_told = told("measurement") && told("at most 64 MB");
    // Remembered before the read, because a refused file must leave the designer's place as it
    // was, whatever it was.
    const int left = designer.left, top = designer.top;
    message_board().clear();
    designer.read_wanted_window_dimensions(huge["huge.ini"]);
    const bool dimensions_told = told("configuration") && told("at most 64 MB");
    message_board().clear();
    main.script_operations().bulk().write_report(main.workbook());
    const bool result_told = told("result file") && told("at most 16 MB");
    return woollam_told && quenta_refused && quenta_told && tree_told && main.the_spectra->count() == spectra &&
           designer.left == left && designer.top == top && dimensions_told && result_told;
  })) << "a huge file was read (or not refused with its limit)";
  // The two steps up remove the folders that were created above the results together with the
  // large file in them.
  std::filesystem::remove_all(results.parent_path().parent_path());
  bulk_analysis() = kept_state;
  bulk_analysis_path() = kept_path;
  std::filesystem::remove_all(quenta_tree);
}

// An error reply goes to another process: it says what is wrong with a
// file without quoting what the file holds, whichever reader tried it.
TEST(EngineReceivedFiles, ErrorRepliesQuoteNothingOfTheFile) {
  TVEXOR_98_main main;
  automation_server server;
  register_engine_automation_members(server, main);
  const std::string spectrum = main.the_spectra->spectrum(0)->object_name;
  // The marker at the front is what the checks look for; the text has no meaning to any reader.
  const std::string secret = "SECRET-7f3a token=9d2e";
  const auto text = received_folder() / "secret.txt";
  // The text stands alone on a line, before a number and behind a separator, so readers that split
  // their input in different ways each come upon it.
  std::ofstream(text, std::ios::binary) << secret << "\r\n" << secret << " 2\r\nx;y " << secret << "\r\n";
  // Every format number from 1 to 27 is tried on the same file. A format that accepts it makes no
  // error text and is skipped, so the check applies to refusals.
  for (int format = 1; format <= 27; ++format) {
    const automation_reply r = decode_reply(server.handle_line(automation_import(spectrum, text.string(), format)));
    if (r.ok) continue;
    EXPECT_EQ(r.error.find("SECRET"), std::string::npos) << "format " << format << ": " << r.error;
  }
  // A file with a generation in front, then text: the configuration reader
  // reads the text as a type name.
  const auto binary = received_folder() / "secret.vx2";
  {
    // The inner block closes the stream and so writes its buffer out before the server opens the
    // file.
    std::ofstream out(binary, std::ios::binary);
    const float g = 4.0f;
    out.write(reinterpret_cast<const char*>(&g), 4);
    // One byte gives the length, here 22, and the characters follow. With a correct length the
    // reader gets the whole text as a name and then fails on it as an unknown type, the case where
    // an error message would most naturally quote it.
    const auto n = static_cast<std::uint8_t>(secret.size());
    out.put(static_cast<char>(n));
    out << secret << secret;
  }
  const automation_reply c = decode_reply(server.handle_line(automation_put("configuration_file", binary.string())));
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.error.find("SECRET"), std::string::npos) << c.error;
  // The same text under the ending of a fit parameter set takes it to a third reader. Overwriting
  // is allowed so that a copy left in the folder does not make the call throw.
  std::filesystem::copy_file(text, received_folder() / "secret.fps", std::filesystem::copy_options::overwrite_existing);
  const automation_reply f =
      decode_reply(server.handle_line(automation_put("fit_parameter_set", (received_folder() / "secret.fps").string())));
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.error.find("SECRET"), std::string::npos) << f.error;
}
