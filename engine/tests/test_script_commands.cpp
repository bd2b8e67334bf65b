// Every model, fit and sample command: the operation it calls, where its
// arguments come from (as written or lower case), the recalculation and
// redraw after it, and its result.

#include <gtest/gtest.h>

#include <cmath>

#include "core/tests/scripted_person.h"
#include "core/text_lines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "engine/script_interpreter.h"
#include "engine/engine_model.h"
#include "test_members_fake_engine.h"

namespace {

// Runs script lines through the interpreter and checks what they do to the engine behind it. The
// first half uses a fake engine that logs the operations called and counts recalculations and
// redraws, so a command's own effect can be told from what follows it. Questions to the person are
// answered from a queue in ui(), which must be filled before the line runs, and its log shows what
// was asked. The second half runs parameter variations on a full engine model and compares the
// workbook with closed formulas for a coated glass pane.
struct command_case {
  const char* line;
  std::vector<std::string> log;  // operations called, in order
  int updates, plots;            // recalculations and redraws after it
};

// The engine is declared before the interpreter, whose commands are bound to it in SetUp, and is
// thus destroyed after it. The log of ui() is shared between tests and is emptied first, so that
// counts of its entries start at zero.
class script_commands : public ::testing::Test {
 protected:
  void SetUp() override {
    add_model_commands(in, engine);
    add_verification_commands(in);
    ui().clear_log();
  }
  fake_engine engine;
  script_interpreter in;
};

TEST_F(script_commands, each_command_calls_its_operation_with_its_arguments) {
  // Several rows fix how arguments are converted. Names arrive in lower case, as "NewName" becomes
  // "newname". Layer 2 and material 3 of "assign selected database material to layer" arrive as 1
  // and 2, counted from zero, while "show pane wizard, 1, 2" passes its numbers unchanged. Numbers
  // may be expressions: "10*2" arrives as 20. The reference commands are given without their last
  // argument and pass 0 for it.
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
    // A new engine and interpreter for every row, so that the log and both counters start empty
    // and no row depends on the one before.
    fake_engine e;
    script_interpreter i;
    add_model_commands(i, e);
    EXPECT_TRUE(i.process_script_line(c.line)) << c.line;
    // The whole log is compared, so an additional or repeated operation fails as well as a missing
    // one.
    EXPECT_EQ(e.log, c.log) << c.line;
    EXPECT_EQ(e.updates, c.updates) << c.line;
    EXPECT_EQ(e.plots, c.plots) << c.line;
  }
}

TEST_F(script_commands, sample_description_and_positions) {
  // Unlike the names in the table above, the description keeps its capitals, since it is text for
  // people and not a name to look up.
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
  // One redraw from the description and one from x; setting y brought neither a recalculation nor
  // a redraw.
  EXPECT_EQ(engine.plots, 2);
  in.process_script_line("set sample position x, 12,5");
  EXPECT_FLOAT_EQ(engine.x, 12.0f);  // the 5 is a further item
  in.process_script_line("set sample position z, -3");
  EXPECT_FLOAT_EQ(engine.z, -3.0f);
  // The description and the two settings of x make three, so z, like y, leaves the count alone.
  EXPECT_EQ(engine.updates, 3);
  in.process_script_line("set sample position z, deep");
  // Not-a-number is unequal even to itself, so a comparison of values could not check this.
  EXPECT_TRUE(std::isnan(engine.z));  // a number that does not convert is stored as not-a-number

  in.process_script_line("take sample position y from traverse, Traverse A");  // device name as written
  EXPECT_FLOAT_EQ(engine.y, 42.5f);
  // The table delivers both coordinates and replaces the 42.5 that the traverse had just set for
  // y.
  in.process_script_line("take sample position from x_y_table, Table");
  EXPECT_FLOAT_EQ(engine.x, 1.5f);
  EXPECT_FLOAT_EQ(engine.y, 2.5f);
}

TEST_F(script_commands, only_a_cancelled_sample_dialog_of_the_exit_form_ends_the_script) {
  engine.dialog_answer = false;
  // The cancel makes the script return false before its second line. The single redraw counted
  // below belongs to the sample command itself; had "update plot" run as well, there would be two.
  EXPECT_FALSE(in.execute_script({"edit sample description exit script after cancel", "update plot"}));
  EXPECT_EQ(engine.updates, 1);  // recalculated also after a cancel
  EXPECT_EQ(engine.plots, 1);
  // The plain form goes on after the same cancel, and the exit form goes on when the dialog is
  // confirmed: it takes both the form and the cancel to end a script.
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
  // "offset" is no number, so it is looked up among the master parameters, again without regard to
  // case, and its present value 4 is taken over.
  in.process_script_line("set master parameter, temp, offset");  // a value may name a master parameter
  EXPECT_FLOAT_EQ(engine.masters[0].value, 4.0f);
  // Creating and setting master parameters does not recalculate; a script has to ask for that with
  // a command of its own.
  EXPECT_EQ(engine.updates, 0);

  engine.log.clear();
  // Four steps from 0 to 1 give 0.25, 0.5, 0.75 and 1: the start value itself is not set, and the
  // end value is reached exactly.
  in.process_script_line("move master parameter, Temp, 0, 1, 4");
  EXPECT_EQ(engine.log, (std::vector<std::string>{"master Temp=0.25", "master Temp=0.5", "master Temp=0.75",
                                                   "master Temp=1"}));
  EXPECT_EQ(engine.updates, 4 + 1);  // one per step, then the command's own
  EXPECT_EQ(engine.plots, 4 + 1);
  engine.log.clear();
  // An unknown name sets nothing, not even once.
  in.process_script_line("move master parameter, Unknown, 0, 1, 4");
  EXPECT_TRUE(engine.log.empty());
}

TEST_F(script_commands, edit_fit_and_master_parameter_ask_until_a_number_is_given) {
  engine.fit_parameters = {{"Thickness", 100.0f, 1.0f, 1}};
  engine.masters = {{"Angle", 8.0f, 0}};
  // The first answer is no number and must lead to a second question, not to a changed value or an
  // end of the command.
  ui().queue_answer("abc");
  ui().queue_answer("120.5");
  EXPECT_TRUE(in.process_script_line("edit fit parameter, thickness"));
  EXPECT_FLOAT_EQ(engine.fit_parameters[0].best, 120.5f);
  auto log = ui().log();
  // The question, the complaint about "abc" and the question again. The caption of the question is
  // fixed, while its text repeats the name as typed in the script, "thickness", and not as the
  // parameter is called.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].caption, "Fit parameter value");
  EXPECT_EQ(log[0].text, "thickness: ");
  EXPECT_EQ(log[1].text, "abc could not be converted to a number. Please try again!");
  EXPECT_EQ(engine.updates, 1);

  ui().clear_log();
  // Cancel ends the asking at once, unlike an answer that does not convert.
  ui().queue_answer("<cancel>");
  in.process_script_line("edit master parameter, Angle");
  EXPECT_FLOAT_EQ(engine.masters[0].value, 8.0f);  // cancel keeps the value

  ui().clear_log();
  // A name that is not found is reported without any question: the log holds this one entry. The
  // message gives the name with its capitals, as the script wrote it.
  in.process_script_line("edit fit parameter, Width");
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].text, "Error: Fit parameter Width could not be found.");
  ui().clear_log();
  in.process_script_line("edit master parameter, Width");
  EXPECT_EQ(ui().log().at(0).text, "Error: Master parameter Width could not be found.");
}

TEST_F(script_commands, edit_username_keeps_the_name_on_cancel) {
  ui().queue_answer("Alice");
  in.process_script_line("edit username");
  EXPECT_EQ(engine.user, "Alice");
  EXPECT_EQ(ui().log().at(0).caption, "Username");
  EXPECT_EQ(ui().log().at(0).text, "Enter name of current user");
  ui().queue_answer("<cancel>");
  in.process_script_line("edit username");
  EXPECT_EQ(engine.user, "Alice");
  // Two commands, two recalculations: the cancelled one recalculates as well.
  EXPECT_EQ(engine.updates, 2);
}

TEST_F(script_commands, continue_if_fit_stopped_waits_for_the_fit_or_the_time) {
  in.process_script_line("start fit");
  // The fake counts down this number at every look at the fit and ends the fit at the last one; 0
  // lets it run on without end.
  engine.fit_polls_left = 3;  // the fit ends at the third look
  EXPECT_TRUE(in.process_script_line("continue if fit stopped, 60"));
  EXPECT_FALSE(engine.is_fitting);

  in.process_script_line("start fit");
  engine.fit_polls_left = 0;  // runs on
  // The result is true here too. Running out of time does not stop the script, so a script that
  // needs a finished fit cannot tell that from this command.
  EXPECT_TRUE(in.process_script_line("continue if fit stopped, 0.2"));
  EXPECT_TRUE(engine.is_fitting);  // a fit that outlasts the wait keeps running
  EXPECT_TRUE(in.process_script_line("continue if fit stopped, soon"));  // not a number: no wait
}

TEST_F(script_commands, a_script_mixes_commands_and_stops_at_a_failed_exit_verification) {
  const auto lines = lines_of_text(
      "// fit the sample\n"
      "set sample description, Plate 7\n"
      "create master parameter, Limit, 3, 0\n"
      "verify function value exit script when false, 5, 0, 4, deviation\n"
      "start fit\n");
  // The verification is given the value 5 with 0 and 4 and fails, which ends the script before
  // "start fit". What ran earlier is not undone: the sample description stays set.
  EXPECT_FALSE(in.execute_script(lines));
  EXPECT_EQ(engine.sample, "Plate 7");
  EXPECT_FALSE(engine.is_fitting);
}

// ---------------------------------------------------------------------------
// Parameter variation on a real main window: a film of n 2.0 on thick float
// glass (n 1.52, incoherent) in air, normal reflectance at 450 to 650 nm.
// The film's thickness steps over 0, a quarter wave and a half wave at
// 550 nm; the bare and the half-wave pane reflect alike, the quarter-wave
// film as the closed form of a quarter-wave layer says.

constexpr double n_film = 2.0, n_glass = 1.52;
// A quarter of the wavelength inside the film: 550 / (4 * 2.0) = 68.75 nm. Twice that, 137.5 nm,
// is the half wave and the upper end of the variations below.
constexpr float quarter_wave_nm = 550.0f / (4.0f * 2.0f);

// Reflectance of the glass pane whose front reflects r_front (back face bare).
double pane_reflectance(double r_front) {
  // The glass is incoherent, so intensities are added and not amplitudes: light passes the front,
  // is reflected at the back and leaves through the front, with all further round trips summed as
  // a geometric series. Transmission is taken as 1 - r, which holds without absorption. A bare
  // face reflects (0.52 / 2.52)^2 = 0.0426 and the whole bare pane about 0.082; with the
  // quarter-wave film it is about 0.229.
  const double r_back = std::pow((n_glass - 1.0) / (n_glass + 1.0), 2);
  return r_front + (1.0 - r_front) * (1.0 - r_front) * r_back / (1.0 - r_front * r_back);
}

class parameter_variation_commands : public ::testing::Test {
 protected:
  void SetUp() override {
    ui().clear_log();
    // Thickness is kept in centimetres, and 1 nm is 1e-7 cm: the film starts at 10 nm, the glass
    // in the next line is 4 mm thick. The 10 nm is none of the values the variations step over, so
    // a thickness that was not restored shows.
    film = layer(2, "Thin film", material("film", static_cast<float>(n_film)), 10.0f * 1e-7f, true);
    layer(3, "Thick layer", material("glass", static_cast<float>(n_glass)), 0.4f, false);
    r = m.the_spectra->spectrum(0);
    r->change_name("R");
    r->layer_stack = m.stacks->stack(0);
    r->spectrum_type = 0;
    // Five points from 450 to 650 nm lie 50 nm apart, which puts 550 nm exactly on the third
    // point, where the closed formulas apply.
    r->set_range(450.0f, 650.0f, 5, spec_unit_type::nanometer);
    m.update_data();
    // The spectrum with the 10 nm film, kept to show that a variation leaves the model as it found
    // it.
    before = r->y_data;
  }

  vexor_object* material(const std::string& name, float n) {
    auto* model = dynamic_cast<nv_df_model*>(m.the_df_list->new_item(type_name_df_model));
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_NE(model, nullptr);
    model->change_name(name);
    // Given in wavenumbers: 3000 to 27000 per cm is about 3333 down to 370 nm and covers the 450
    // to 650 nm of the spectrum. The 241 points lie 100 per cm apart.
    model->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
    auto* list = model->suscept_list.get();
    // The new term goes to the selected row, so the row after the last existing term is selected
    // first.
    list->grid_row = list->term_count();
    auto* term = dynamic_cast<const_refr_index*>(list->new_term("Constant refractive index"));
    EXPECT_NE(term, nullptr);
    term->the_value = n;
    // The value was written straight into the term, so the list is marked as changed before the
    // update that is to take it into account.
    list->data_changed = true;
    model->update_data();
    return model;
  }

  simple_layer* layer(int row, const std::string& type, vexor_object* df, float thickness_cm, bool coherent) {
    Tlayer_controller* stack = m.stacks->stack(0);
    // The selected row decides where the new layer goes; SetUp therefore adds the film at row 2
    // and then the glass at row 3, behind it.
    stack->grid_row = row;
    auto* l = dynamic_cast<simple_layer*>(stack->new_item(type));
    EXPECT_NE(l, nullptr);
    l->df_ptr = dynamic_cast<dielectric_function_link*>(df);
    l->thickness = thickness_cm;
    l->coherent = coherent;
    return l;
  }

  workbook_service& book() { return *m.workbook(); }

  // The three steps on the sheet "R": values in row 1, 550 nm in row 4.
  void expect_the_three_steps() {
    EXPECT_EQ(book().read_cell_text("R", 1, 1).empty(), false);
    // Column 1 holds the wavelengths from row 2 on, below the row of parameter values: 450, 500
    // and 550 nm make row 4 the one to compare.
    EXPECT_NEAR(book().read_cell_number("R", 4, 1), 550.0, 1e-3);
    EXPECT_EQ(book().read_cell_text("R", 8, 1), "nm");
    // The sheet gives the thickness in nanometres although the layer keeps it in centimetres.
    // Three points from 0 to 137.5 are 68.75 apart and fill columns 2 to 4.
    EXPECT_NEAR(book().read_cell_number("R", 1, 2), 0.0, 1e-6);
    EXPECT_NEAR(book().read_cell_number("R", 1, 3), quarter_wave_nm, 1e-3);
    EXPECT_NEAR(book().read_cell_number("R", 1, 4), 2 * quarter_wave_nm, 1e-3);
    const double bare = pane_reflectance(std::pow((n_glass - 1.0) / (n_glass + 1.0), 2));
    // At a quarter wave the film makes the glass act like a medium of index n_film^2 / n_glass,
    // which gives this reflectance of the front face, about 0.202.
    const double quarter = pane_reflectance(std::pow((n_glass - n_film * n_film) / (n_glass + n_film * n_film), 2));
    EXPECT_NEAR(book().read_cell_number("R", 4, 2), bare, 2e-4);
    EXPECT_NEAR(book().read_cell_number("R", 4, 3), quarter, 2e-4);
    EXPECT_NEAR(book().read_cell_number("R", 4, 4), bare, 2e-4);
    // A film of higher index than the glass reflects most where it is a quarter wave.
    EXPECT_LT(book().read_cell_number("R", 2, 3), book().read_cell_number("R", 4, 3));
    // Afterwards the film has its thickness again and the spectrum is its own.
    EXPECT_NEAR(film->thickness, 10.0f * 1e-7f, 1e-12f);
    // The sizes must agree before the loop indexes both vectors.
    ASSERT_EQ(r->y_data.size(), before.size());
    for (std::size_t j = 0; j < before.size(); ++j) EXPECT_NEAR(r->y_data[j], before[j], 1e-6) << j;
  }

  TVEXOR_98_main m;
  simple_layer* film = nullptr;
  TSpectrum_simulation* r = nullptr;
  std::vector<float> before;
};

TEST_F(parameter_variation_commands, repeat_steps_the_stored_parameter_and_writes_every_step) {
  // Describes the thickness of the film directly in the stored parameter, which is what the dialog
  // would otherwise have filled in; the command under test asks nothing.
  m.the_fit_parameters->set_dialog_fit_parameter(*m.parameter_variation_the_parameter, fit_source_layer,
                                                 m.stacks->layer_index(film), -1, -1, 1);
  m.parameter_variation_min = 0.0f;
  m.parameter_variation_max = 2 * quarter_wave_nm;
  m.parameter_variation_np = 3;
  // A sheet of that name from before is cleared first.
  book().make_sure_sheet_exists("R");
  // Column 9 lies outside the four columns that a variation of three steps writes, so the cell can
  // become empty only if the sheet is cleared, not by being written over.
  book().write_cell_text("R", 3, 9, "old");
  EXPECT_TRUE(m.process_script_line("repeat parameter variation"));
  expect_the_three_steps();
  EXPECT_TRUE(book().cell_is_empty("R", 3, 9));
}

TEST_F(parameter_variation_commands, repeat_without_a_parameter_or_with_one_point_changes_nothing) {
  // The number of points is valid here, so it is the missing parameter that stops the variation.
  m.parameter_variation_np = 3;
  EXPECT_TRUE(m.process_script_line("repeat parameter variation"));  // the script goes on
  // Asks for cells only if the workbook has a sheet at all. Cell 1, 1 of "R" is filled by every
  // variation that runs, as expect_the_three_steps checks, so finding it empty shows that none was
  // written.
  EXPECT_EQ(book().no_sheets() > 0 && !book().cell_is_empty("R", 1, 1), false);
  m.the_fit_parameters->set_dialog_fit_parameter(*m.parameter_variation_the_parameter, fit_source_layer,
                                                 m.stacks->layer_index(film), -1, -1, 1);
  // Now the parameter is there but a single point gives no step between minimum and maximum.
  m.parameter_variation_np = 1;
  EXPECT_TRUE(m.process_script_line("repeat parameter variation"));
  EXPECT_EQ(book().no_sheets() > 0 && !book().cell_is_empty("R", 1, 1), false);
  EXPECT_NEAR(film->thickness, 10.0f * 1e-7f, 1e-12f);
}

TEST_F(parameter_variation_commands, the_dialog_form_asks_for_parameter_and_range) {
  fit_parameter* thickness =
      m.the_fit_parameters->new_fit_parameter(fit_source_layer, m.stacks->layer_index(film), -1, -1, 1);
  ASSERT_TRUE(thickness && thickness->mode == fit_source_layer);
  // This name is expected at the head of the sheet further down.
  thickness->short_name = "d_film";

  // Entries that do not make a range: "Error in parameters!" and no variation.
  for (const char* points : {"1", "many"}) {
    ui().clear_log();
    // The answers follow the order of the questions: the parameter, minimum, maximum, then the
    // number of points. The first three are valid, so the refusal is due to "1", which is too few,
    // or "many", which is no number.
    for (const char* a : {"0", "0", "137.5"}) ui().queue_answer(a);
    ui().queue_answer(points);
    EXPECT_TRUE(m.process_script_line("parameter variation"));
    ASSERT_FALSE(ui().log().empty());
    EXPECT_EQ(ui().log().back().text, "Error in parameters!") << points;
    EXPECT_EQ(book().no_sheets() > 0 && !book().cell_is_empty("R", 1, 1), false) << points;
  }
  // Cancelled: nothing happens.
  ui().queue_answer("<cancel>");
  // The cancel meets the first question, so no range has been entered yet when the command ends.
  EXPECT_TRUE(m.process_script_line("parameter variation"));
  EXPECT_EQ(book().no_sheets() > 0 && !book().cell_is_empty("R", 1, 1), false);

  ui().clear_log();
  // The same answers as before with a usable number of points: 0 chooses the fit parameter created
  // above, and 0 to 137.5 in 3 points gives the steps of the stored variation.
  for (const char* a : {"0", "0", "137.5", "3"}) ui().queue_answer(a);
  EXPECT_TRUE(m.process_script_line("parameter variation"));
  const auto log = ui().log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0].caption, "Parameter variation");
  EXPECT_EQ(log[1].text, "Minimum: ");
  expect_the_three_steps();
  EXPECT_EQ(book().read_cell_text("R", 1, 1), "d_film");
  // The range is kept for "repeat parameter variation"; the fit parameters stay.
  EXPECT_FLOAT_EQ(m.parameter_variation_max, 137.5f);
  EXPECT_EQ(m.parameter_variation_np, 3);
  // The parameter chosen in the dialog is varied without being added to the list a second time.
  EXPECT_EQ(m.the_fit_parameters->no_fit_parameters(), 1);
  // No answers are queued for this run: parameter and range must come from what the dialog form
  // stored. The second run also starts from the restored film and must give the same sheet.
  EXPECT_TRUE(m.process_script_line("repeat parameter variation"));
  expect_the_three_steps();
}

}  // namespace
