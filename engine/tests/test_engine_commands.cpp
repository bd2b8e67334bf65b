// Script commands, object commands and members of the engine and designer
// main windows: the order in which the lists are offered an object command,
// the fit run's relation to the automation timer, and the commands and
// members that either do their job or say that they are not available.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/bulk_analysis_folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"
#include "engine/automation_protocol.h"
#include "engine/automation_server.h"
#include "engine/engine_automation.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_record.h"
#include "fitting/special_computations.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace fs = std::filesystem;

namespace {

// A device that counts its acquisitions.
class counting_device : public generic_spectrometer {
 public:
  int acquisitions = 0;
  void acquire() override { ++acquisitions; }
};

automation_reply call(automation_server& server, const std::string& member, std::vector<automation_value> args = {}) {
  automation_request r;
  r.id = 1;
  r.kind = member_kind::call;
  r.member = member;
  r.args = std::move(args);
  return server.dispatch(r);
}

bool board_has(const std::string& part) {
  for (const std::string& l : message_board().lines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

// Materials, devices, spectra, stacks, views, special computations, fit
// parameters: a device and a spectrum of one name both take "acquire"; the
// device, asked first, gets it.
TEST(EngineCommands, ObjectCommandsGoToTheDeviceBeforeTheSpectrumOfTheSameName) {
  TVEXOR_98_main m;
  auto device = std::make_unique<counting_device>();
  counting_device* d = device.get();
  d->object_name = "Sample";
  m.the_spectrometers->the_list.push_back(std::move(device));
  m.the_spectra->spectrum(0)->change_name("Sample");
  EXPECT_TRUE(m.object_command("Sample", "acquire"));
  EXPECT_EQ(d->acquisitions, 1);
}

TEST(EngineCommands, AFitRunStopsTheAutomationTimer) {
  TVEXOR_98_main m;
  m.automation_time_interval = 250;
  m.start_automation_timer();
  ASSERT_TRUE(m.automation_timer_is_on());
  m.pre_fit_script = "no such script";
  m.global_start();
  EXPECT_FALSE(m.automation_timer_is_on());
  EXPECT_FALSE(m.global_fitting);  // nothing to fit: the run ends at once
}

// "Generate fit parameters for level", as the fit parameter commands write
// it, makes the layer parameters of that level in the window's list and
// applies the option to each.
TEST(EngineCommands, LevelCommandsOfAStackMakeLayerFitParameters) {
  TVEXOR_98_main m;
  Tlayer_controller* stack = m.stacks->stack(0);
  ASSERT_NE(stack, nullptr);
  stack->grid_row = stack->item_count();  // before the bottom halfspace
  ASSERT_NE(stack->new_item("Thin film"), nullptr);
  ASSERT_EQ(stack->item(1)->type_spec, "Thin film");
  const int before = m.the_fit_parameters->no_fit_parameters();
  EXPECT_TRUE(m.object_command(stack->object_name, "Generate fit parameters for level 1 with option 0,5,500"));
  ASSERT_EQ(m.the_fit_parameters->no_fit_parameters(), before + 1);
  const fit_parameter* p = m.the_fit_parameters->item(before);
  EXPECT_EQ(p->mode, fit_source_layer);
  EXPECT_EQ(p->parameter, 1);
  EXPECT_EQ(p->layer, stack->item(1));
  // The subobject form carries its option (var mode, low and high limit).
  EXPECT_TRUE(m.object_command(stack->object_name,
                               "Generate fit parameters of subobject 1 for level 1 with option 0,5,500"));
  ASSERT_EQ(m.the_fit_parameters->no_fit_parameters(), before + 2);
  p = m.the_fit_parameters->item(before + 1);
  EXPECT_EQ(p->layer, stack->item(1));
  EXPECT_FLOAT_EQ(p->range_min, 5.0f);
  EXPECT_FLOAT_EQ(p->range_max, 500.0f);
}

// Commands whose work this engine does not offer say so; none answers
// success silently.
TEST(EngineCommands, CommandsWithoutTheirWorkSaySoOnTheBoard) {
  TVEXOR_98_main m;
  const scoped_error_popups popups(false);
  struct command_case {
    const char* object;
    const char* command;
    bool taken;           // the object takes the command
    const char* board;    // part of the board line it leaves; none: no line
  };
  m.the_df_list->new_item("Imported dielectric function");
  const std::string material = m.the_df_list->the_list.back()->object_name;
  auto* box = m.the_special_computations->new_item("Color box");
  ASSERT_NE(box, nullptr);
  static_cast<generic_special_computation*>(box)->name = "box";
  auto* fit = m.the_special_computations->new_item("Polynomial fit");
  ASSERT_NE(fit, nullptr);
  static_cast<generic_special_computation*>(fit)->name = "curve";
  m.the_spectra->spectrum(0)->change_name("R");
  const command_case cases[] = {
      // The material's import dialog asks for the file (unattended: Cancel).
      {material.c_str(), "import from file", true, ": Import: "},
      {material.c_str(), "no such command", false, nullptr},
      {"curve", "update", true, nullptr},  // a polynomial fit refits on its own commands only
      {"R", "acquire", true, "R: no spectrometer is assigned - acquiring is not available."},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(std::string(c.object) + ": " + c.command);
    message_board().clear();
    EXPECT_EQ(m.object_command(c.object, c.command), c.taken);
    if (c.board)
      EXPECT_TRUE(board_has(c.board));
    else
      EXPECT_TRUE(message_board().lines().empty());
  }
  // The colour box computes on "update": its twenty draws are there.
  EXPECT_TRUE(m.object_command("box", "update"));
  EXPECT_EQ(static_cast<color_box*>(box)->a_star.size(), 20u);
  // The engine has neither a climate nor a tilt angle.
  for (const char* line : {"edit climate", "edit window tilt angle"}) {
    message_board().clear();
    EXPECT_TRUE(m.process_script_line(line));
    EXPECT_TRUE(board_has("is not available in this engine.")) << line;
  }
}

TEST(EngineCommands, TheDesignerEditsItsTiltAngleByScript) {
  TPallax_designer designer;
  auto& ui = dynamic_cast<headless_interaction&>(user_interaction_service());
  ui.queue_answer("35");
  EXPECT_TRUE(designer.process_script_line("edit window tilt angle"));
  EXPECT_EQ(designer.int_quants->global_window_tilt_angle, 35);
  // Without a window the climate dialog counts as cancelled: no value
  // changes, the chosen climate (the user climate) and its parameters are kept.
  message_board().clear();
  EXPECT_TRUE(designer.process_script_line("edit climate"));
  EXPECT_FALSE(board_has("is not available in this engine."));
  EXPECT_EQ(designer.int_quants->climate_string, "User climate");
  EXPECT_EQ(designer.int_quants->climate_parameter_string.front(), '(');
}

TEST(EngineCommands, PreparingABulkAnalysisSampleMakesItsFolders) {
  TVEXOR_98_main m;
  automation_server server;
  register_engine_automation_members(server, m);
  const fs::path root = fs::temp_directory_path() / ("bulk_" + std::to_string(::getpid()));
  std::string& path = program_wide_settings().bulk_analysis_path;
  const std::string kept = path;

  // Without a root the name is taken and no folder is made.
  path.clear();
  message_board().clear();
  automation_reply reply = call(server, "bulk_analysis_prepare_new_sample", {"S1"});
  EXPECT_TRUE(reply.ok) << reply.error;
  EXPECT_TRUE(board_has("no bulk analysis folder is set, no folders made"));
  EXPECT_FALSE(fs::exists("S1"));

  path = root.string();
  reply = call(server, "bulk_analysis_prepare_new_sample", {"S1"});
  EXPECT_TRUE(reply.ok) << reply.error;
  EXPECT_TRUE(fs::is_directory(root / "S1"));
  EXPECT_TRUE(fs::is_directory(root / "analysis_methods"));
  EXPECT_EQ(path, root.string() + "/");
  // A name that would leave the root is refused and makes nothing: a fault
  // of the request (not of the engine), told with the name, with or without
  // a root; the current sample stays.
  for (const std::string& root_path : {root.string(), std::string()}) {
    path = root_path;
    for (const char* bad : {"../escape", "a/b", "a\\b", "..", "."}) {
      SCOPED_TRACE(std::string(bad) + " root " + root_path);
      reply = call(server, "bulk_analysis_prepare_new_sample", {bad});
      EXPECT_FALSE(reply.ok);
      EXPECT_EQ(reply.error_kind, error_kind_request);
      EXPECT_NE(reply.error.find("\"" + std::string(bad) + "\" was refused: it is no valid bulk analysis sample name"),
                std::string::npos)
          << reply.error;
      EXPECT_EQ(bulk_analysis().sample, "S1");
    }
  }
  path = root.string();
  reply = call(server, "bulk_analysis_start_remote_fit", {root.string(), "S1", "../m"});
  EXPECT_EQ(reply.error_kind, error_kind_request);
  EXPECT_NE(reply.error.find("\"../m\" was refused: it is no valid bulk analysis method name"), std::string::npos) << reply.error;
  // The script command that takes the sample description as the sample.
  m.engine_settings::sample_description = "../escape";
  message_board().clear();
  m.process_script_line("bulk analysis command, set default sample");
  EXPECT_TRUE(board_has("set default sample: \"../escape\" was refused: it is no valid bulk analysis sample name"));
  EXPECT_EQ(bulk_analysis().sample, "S1");
  m.process_script_line("bulk analysis command, start");
  EXPECT_FALSE(fs::exists(root.parent_path() / "escape"));
  // The folders themselves are never made for such a name.
  bulk_analysis().sample = "../escape";
  EXPECT_FALSE(bulk_analysis_create_sample_method_folder());
  EXPECT_FALSE(bulk_analysis_prepare_new_sample("../escape"));
  bulk_analysis().sample = "S1";
  EXPECT_FALSE(fs::exists(root.parent_path() / "escape"));
  std::error_code ignored;
  fs::remove_all(root, ignored);
  path = kept;
}
