// The main window's commands that work on the model: presentations, the
// parameter animation, the window arrangement, the database folder, and the
// drops of devices, device channels and layer rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/program_settings.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/drag_drop_routing.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_record.h"
#include "fitting/fit_parameter.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/layer_view.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

// Calls the commands of a TVEXOR_98_main model directly, with no window, and checks the model's
// fields and the texts it reported. Presentations are read from files the test has written,
// animation ticks are given by hand, and drops are described by plain source and target records.
// Each test has its own model, but the interaction service with its log and the program settings
// are shared by the whole program. The log is therefore cleared before a message is looked for,
// and the database test empties the path it stored.
headless_interaction& headless() {
  auto& h = dynamic_cast<headless_interaction&>(user_interaction_service());
  h.set_log_to_board(false);
  return h;
}

// Copies the texts of the logged questions and messages in their order, so a caller can go through
// them without holding on to the log.
std::vector<std::string> logged_texts() {
  std::vector<std::string> texts;
  for (const auto& q : headless().log()) texts.push_back(q.text);
  return texts;
}

// Finds the text anywhere inside an entry. It tells neither how often nor when it was logged, so
// the log has to be cleared before a case whose message is to be proved.
bool logged(const std::string& text) {
  for (const auto& t : logged_texts())
    if (t.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

// ----- presentations -----

class presentation_steps : public ::testing::Test {
 protected:
  void SetUp() override {
    headless().clear_log();
    folder = make_test_folder("presentation");
    // Three pages: the same configuration with three sample descriptions.
    std::ofstream show(folder / "the_show.txt");
    // Each page is saved from a fresh model whose sample description is the page's own file name.
    // That is how loaded() can later tell which file was read.
    for (const char* page : {"first.vx2", "second.vx2", "third.vx2"}) {
      TVEXOR_98_main page_model;
      page_model.engine_settings::sample_description = page;
      ASSERT_TRUE(page_model.save_configuration_file((folder / page).string(), 1));
      // The list has one name per line with a carriage return before the line feed; the names
      // expected in the tests have no carriage return. The stream closes at the end of SetUp, so
      // the list is complete on disk before a test opens it.
      show << page << "\r\n";
    }
  }
  void TearDown() override { fs::remove_all(folder); }

  // The page whose configuration is loaded now.
  std::string loaded() const { return m.engine_settings::sample_description; }

  fs::path folder;
  TVEXOR_98_main m;
};

TEST_F(presentation_steps, steps_load_the_pages_and_stop_at_both_ends) {
  int changes = 0;
  // Counts the notifications. The test asks only for more than none, so the number sent per step
  // is left open.
  m.presentation_changed = [&] { ++changes; };
  ASSERT_TRUE(m.open_presentation(folder.string()));
  EXPECT_TRUE(m.presentation_controls_visible);
  ASSERT_EQ(m.presentation_page_names, (std::vector<std::string>{"first.vx2", "second.vx2", "third.vx2"}));
  EXPECT_EQ(m.presentation_page_selected, 0);
  EXPECT_EQ(loaded(), "first.vx2");
  EXPECT_GT(changes, 0);

  struct step {
    // A pointer to the command, so that one loop can call previous, next and start on the same
    // model. The steps build on each other: the selection a step expects depends on the one before
    // it.
    void (TVEXOR_98_main::*command)();
    int selected;
    const char* page;
  };
  // Previous on the first page and next on the last keep the selection but
  // still show the page (a user's changes are replaced by the page file).
  const step steps[] = {{&TVEXOR_98_main::presentation_previous, 0, "first.vx2"},
                        {&TVEXOR_98_main::presentation_next, 1, "second.vx2"},
                        {&TVEXOR_98_main::presentation_next, 2, "third.vx2"},
                        {&TVEXOR_98_main::presentation_next, 2, "third.vx2"},
                        {&TVEXOR_98_main::presentation_previous, 1, "second.vx2"},
                        {&TVEXOR_98_main::presentation_start, 0, "first.vx2"}};
  for (const step& s : steps) {
    // This makes a reload visible. Previous on page 0 leaves the selection at 0 either way; only
    // reading the file again turns the description back into "first.vx2".
    m.engine_settings::sample_description = "changed by the user";
    (m.*s.command)();
    EXPECT_EQ(m.presentation_page_selected, s.selected) << s.page;
    EXPECT_EQ(loaded(), s.page);
  }
  // Previous remembers the page it left.
  m.presentation_next();
  m.presentation_previous();
  EXPECT_EQ(m.last_presentation_index, 0);
  m.presentation_select(2);
  EXPECT_EQ(loaded(), "third.vx2");
  // With three pages the valid entries are 0 to 2. Index 7 is ignored, not limited to the last
  // page or set back to the first.
  m.presentation_select(7);  // no such entry
  EXPECT_EQ(m.presentation_page_selected, 2);
}

TEST_F(presentation_steps, a_missing_folder_or_page_changes_only_what_it_says) {
  const std::string missing = (folder / "nowhere").string();
  EXPECT_FALSE(m.open_presentation(missing));
  // The path is taken over although opening failed, while the page names stay empty and the
  // controls stay hidden.
  EXPECT_EQ(m.presentation_path, missing);
  EXPECT_FALSE(m.presentation_controls_visible);
  EXPECT_TRUE(m.presentation_page_names.empty());

  // A page whose file is gone keeps the configuration that is open.
  fs::remove(folder / "second.vx2");
  // The list still names second.vx2, so opening succeeds; the absent file matters only when its
  // page is to be loaded.
  ASSERT_TRUE(m.open_presentation(folder.string()));
  m.presentation_next();
  // The selection moves on to 1 while the configuration of page 0 stays loaded, so after a failed
  // load the two do not name the same page.
  EXPECT_EQ(m.presentation_page_selected, 1);
  EXPECT_EQ(loaded(), "first.vx2");
}

// ----- parameter animation -----

class parameter_animation : public ::testing::Test {
 protected:
  // Adds one film of known thickness and records each report that the animation was switched on or
  // off. No parameter is bound here, because one test needs the state before any was chosen.
  void SetUp() override {
    headless().clear_log();
    Tlayer_controller* stack = m.stacks->stack(0);
    stack->grid_row = 2;
    film = dynamic_cast<simple_layer*>(stack->new_item("Thin film"));
    ASSERT_NE(film, nullptr);
    // The factor 1e-7 turns nanometres into the stored unit, centimetres: 10 nm are 1e-6.
    // thickness_nm() multiplies by 1e7 to get back to 10.
    film->thickness = 10.0f * 1e-7f;  // 10 nm
    m.parameter_animation_switched = [this](bool running, int interval) {
      switches.push_back(running);
      last_interval = interval;
    };
  }

  // Makes the film's thickness the animated parameter, addressed by the layer's index among the
  // stacks. It has to run before a start that is expected to succeed.
  void bind_thickness() {
    m.the_fit_parameters->set_dialog_fit_parameter(*m.parameter_animation_the_parameter, fit_source_layer,
                                                   m.stacks->layer_index(film), -1, -1, 1);
  }
  double thickness_nm() const { return film->thickness * 1e7; }

  TVEXOR_98_main m;
  simple_layer* film = nullptr;
  std::vector<bool> switches;
  int last_interval = 0;
};

TEST_F(parameter_animation, two_steps_show_minimum_then_maximum_and_restore_the_value) {
  bind_thickness();
  // The settings are passed as texts: minimum, maximum and number of steps. Two steps give just
  // the two end values.
  ASSERT_TRUE(m.start_parameter_animation("100", "200", "2"));
  EXPECT_EQ(switches, std::vector<bool>{true});
  EXPECT_EQ(last_interval, m.parameter_animation_interval);
  EXPECT_NEAR(thickness_nm(), 10.0, 1e-4);  // nothing before the first tick
  m.parameter_animation_tick();
  EXPECT_NEAR(thickness_nm(), 100.0, 1e-3);
  m.parameter_animation_tick();
  EXPECT_NEAR(thickness_nm(), 200.0, 1e-3);
  // The sweep still runs after its last value, so the maximum stays until a further tick. Two
  // steps therefore take three ticks, the third of which restores 10 nm.
  EXPECT_TRUE(m.parameter_animation_running);
  // The next tick ends the sweep with the old value.
  m.parameter_animation_tick();
  // One report for the start and one for the end; the tick after the end must not add another.
  EXPECT_EQ(switches, (std::vector<bool>{true, false}));
  EXPECT_FALSE(m.parameter_animation_running);
  EXPECT_NEAR(thickness_nm(), 10.0, 1e-3);
  m.parameter_animation_tick();  // ticks after the end do nothing
  EXPECT_NEAR(thickness_nm(), 10.0, 1e-3);
}

TEST_F(parameter_animation, five_steps_are_evenly_spaced) {
  bind_thickness();
  // The spacing is (40 - 0) / (5 - 1) = 10, which gives 0, 10, 20, 30 and 40. The blanks around
  // the first number are accepted.
  ASSERT_TRUE(m.start_parameter_animation(" 0 ", "40", "5"));
  for (const double expected : {0.0, 10.0, 20.0, 30.0}) {
    m.parameter_animation_tick();
    EXPECT_NEAR(thickness_nm(), expected, 1e-3);
  }
  // Four ticks have shown four of the five values, so the sweep is not over yet.
  EXPECT_TRUE(m.parameter_animation_running);
}

TEST_F(parameter_animation, refused_settings_and_a_running_fit_start_nothing) {
  bind_thickness();
  // One reason for refusal per row: a minimum that is no number, an empty maximum, fewer than two
  // steps, and a step count that is not whole.
  const char* const refused[][3] = {{"a", "200", "5"}, {"100", "", "5"}, {"100", "200", "1"}, {"100", "200", "2.5"}};
  for (const auto& r : refused) {
    headless().clear_log();
    EXPECT_FALSE(m.start_parameter_animation(r[0], r[1], r[2]));
    EXPECT_TRUE(logged("Error in animation parameters!")) << r[0] << " " << r[1] << " " << r[2];
  }
  // The flag alone stands for a running fit; no fit is started. The settings that follow are
  // valid, so the refusal can come only from the flag.
  m.fit.fitting = true;
  headless().clear_log();
  EXPECT_FALSE(m.start_parameter_animation("100", "200", "3"));
  EXPECT_TRUE(logged("Animation cannot be started while fitting!"));
  headless().clear_log();
  m.repeat_parameter_animation();
  EXPECT_TRUE(logged("Animation cannot be started while fitting!"));
  m.fit.fitting = false;
  // Refused starts report nothing at all, not even a switching off.
  EXPECT_TRUE(switches.empty());
  EXPECT_NEAR(thickness_nm(), 10.0, 1e-4);
}

TEST_F(parameter_animation, repeat_starts_the_last_sweep_or_stops_a_running_one) {
  // Without a parameter chosen before, nothing happens.
  m.repeat_parameter_animation();
  EXPECT_TRUE(switches.empty());

  bind_thickness();
  // Repeat takes the limits and the step count from these fields and not from texts. The spacing
  // is (60 - 50) / (3 - 1) = 5, so the second tick shows 55.
  m.parameter_animation_min = 50;
  m.parameter_animation_max = 60;
  m.parameter_animation_np = 3;
  m.repeat_parameter_animation();
  EXPECT_EQ(switches, std::vector<bool>{true});
  m.parameter_animation_tick();
  m.parameter_animation_tick();
  EXPECT_NEAR(thickness_nm(), 55.0, 1e-3);
  // A repeat while it runs stops it and puts the value back.
  m.repeat_parameter_animation();
  EXPECT_EQ(switches, (std::vector<bool>{true, false}));
  EXPECT_NEAR(thickness_nm(), 10.0, 1e-3);
}

TEST_F(parameter_animation, the_interval_takes_whole_numbers_of_at_least_one) {
  struct answer_case {
    const char* answer;
    int interval;
    bool refused;
  };
  // The interval is not reset between the cases, so their order matters: the refused ones come
  // first and expect the initial 200. A refused case placed after "350" would have to expect 350.
  const answer_case cases[] = {{"0", 200, true}, {"x", 200, true}, {"-5", 200, true}, {"350", 350, false},
                               {"1", 1, false}};
  m.parameter_animation_interval = 200;
  for (const auto& c : cases) {
    headless().clear_log();
    headless().queue_answer(c.answer);
    // A refused value leads to a second question, which needs an answer of its own; the cancel
    // ends the asking and makes the command return false.
    if (c.refused) headless().queue_answer("<cancel>");  // after being told why, asked again
    EXPECT_EQ(m.edit_parameter_animation_interval(), !c.refused) << c.answer;
    EXPECT_EQ(m.parameter_animation_interval, c.interval) << c.answer;
    // The message repeats the answer as it was typed. The comparison with c.refused also checks
    // that an accepted value is not complained about.
    EXPECT_EQ(logged(std::string("Selected refresh interval: ") + c.answer +
                     ".  This value is not accepted. Please try again!"),
              c.refused)
        << c.answer;
  }
}

// ----- window arrangement -----

TEST(window_arrangement, spectra_and_stacks_share_the_free_width_below_the_main_window) {
  TVEXOR_98_main m;
  // The window's left edge at 100 leaves 1300 - 100 = 1200 in width, and its lower edge at 20 +
  // 480 = 500 leaves 1000 - 500 = 500 in height.
  m.window_left = 100;
  m.window_top = 20;
  m.window_width = 900;
  m.window_height = 480;
  // Screen 1300 x 1000: free width 1200, free height 500.
  auto places = m.spectra_and_stack_places(1300, 1000);
  // One spectrum and one stack: each a third of the free width.
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].object, m.the_spectra->spectrum(0));
  // The width is 1200 / 3 = 400. The free height is halved between spectra and stacks, so the
  // spectra start at 500 and the stacks at 500 + 250 = 750.
  EXPECT_EQ((std::vector<int>{places[0].left, places[0].top, places[0].width, places[0].height}),
            (std::vector<int>{100, 500, 400, 250}));
  EXPECT_EQ(places[1].object, m.stacks->stack(0));
  EXPECT_EQ((std::vector<int>{places[1].left, places[1].top, places[1].width, places[1].height}),
            (std::vector<int>{100, 750, 400, 250}));

  // Two spectra keep the third; four split the width in four.
  m.the_spectra->new_item(type_name_rtatr);
  places = m.spectra_and_stack_places(1300, 1000);
  // The second spectrum follows the first without a gap: 100 + 400 = 500.
  EXPECT_EQ(places[1].left, 500);
  EXPECT_EQ(places[1].width, 400);
  for (int i = 0; i < 2; ++i) m.the_spectra->new_item(type_name_rtatr);
  places = m.spectra_and_stack_places(1300, 1000);
  // The places list the spectra first and then the stacks: four spectra at 0 to 3 and the one
  // stack at 4.
  ASSERT_EQ(places.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    // Four spectra share the width at 1200 / 4 = 300 each. The stack row is divided by its own
    // count, so the single stack keeps 400.
    EXPECT_EQ(places[static_cast<std::size_t>(i)].width, 300);
    EXPECT_EQ(places[static_cast<std::size_t>(i)].left, 100 + 300 * i);
  }
  EXPECT_EQ(places[4].width, 400);  // the one stack

  // Arranging writes the places into the objects.
  m.arrange_spectra_windows_and_layer_stacks(1300, 1000);
  // The fourth spectrum starts at 100 + 3 * 300 = 1000. Until this call the places were only
  // computed and returned.
  EXPECT_EQ(m.the_spectra->spectrum(3)->left, 1000);
  EXPECT_EQ(m.stacks->stack(0)->top, 750);
}

// ----- database folder -----

TEST(database_folder, a_folder_needs_materials_and_coatings) {
  headless().clear_log();
  const fs::path root = make_test_folder("database_folder");
  TVEXOR_98_main m;
  // Cancelled: the empty path lacks its materials folder.
  EXPECT_FALSE(m.select_database(""));
  EXPECT_TRUE(logged("Incorrect database structure\n\rSubfolder /materials not found."));
  // A refused folder must leave the stored path untouched. The check relies on the path being
  // empty when the test begins.
  EXPECT_TRUE(program_wide_settings().database_path.empty());

  fs::create_directories(root / "materials");
  headless().clear_log();
  EXPECT_FALSE(m.select_database(root.string()));
  // With materials present the check goes on to coatings, and the message names the full path of
  // the subfolder that is absent.
  EXPECT_TRUE(logged("Subfolder " + (root / "coatings").string() + " not found."));
  EXPECT_TRUE(program_wide_settings().database_path.empty());

  fs::create_directories(root / "coatings");
  // The closing slash is dropped from the stored path, while the materials path derived from it
  // ends with one.
  EXPECT_TRUE(m.select_database(root.string() + "/"));
  EXPECT_EQ(program_wide_settings().database_path, root.string());
  EXPECT_EQ(m.the_df_list->filepath_database(), (root / "materials").string() + "/");
  // The settings outlive this test, so the path is emptied before the folder it names is deleted.
  program_wide_settings().database_path.clear();
  fs::remove_all(root);
}

// ----- drops of devices, channels and layer rows -----

class device_drops : public ::testing::Test {
 protected:
  // Provides one device and one spectrum with fixed names, because the messages checked below
  // quote both "probe" and "R".
  void SetUp() override {
    headless().clear_log();
    device = dynamic_cast<generic_spectrometer*>(m.the_spectrometers->new_item("Dummy spectrometer"));
    ASSERT_NE(device, nullptr);
    device->change_name("probe");
    spectrum = m.the_spectra->spectrum(0);
    spectrum->change_name("R");
  }
  TVEXOR_98_main m;
  generic_spectrometer* device = nullptr;
  TSpectrum_simulation* spectrum = nullptr;
};

TEST_F(device_drops, a_device_on_a_spectrum_window_takes_the_recording_of_the_dragged_name) {
  struct drop_case {
    const char* sub_item;
    int recording;
  };
  // The recording whose name the dragged node shows; the first when none matches.
  for (const drop_case& c : {drop_case{"Second", 2}, drop_case{"First", 1}, drop_case{"Third", 1}}) {
    // Zero is none of the expected recordings, so each case has to assign the number itself and
    // cannot pass on the result of the case before.
    spectrum->spectrometer_spectrum_index = 0;
    drag_source d;
    d.source = device;
    d.sub_item_name = c.sub_item;
    EXPECT_TRUE(process_dragdrop(m, d, {drop_target::control::window, spectrum, "", -1}, 5, 5));
    EXPECT_EQ(spectrum->spectrometer_spectrum_index, c.recording) << c.sub_item;
    // The spectrum holds the device's link object and not the device itself, so the comparison
    // goes through spectrum_link().
    EXPECT_EQ(spectrum->my_spectrometer, device->spectrum_link());
    EXPECT_EQ(spectrum->spectrometer_index, 1);
  }
  EXPECT_TRUE(logged("Spectrometer probe (recording First) assigned to spectrum R!"));
}

TEST_F(device_drops, a_channel_goes_to_the_spectrum_of_the_row_or_window_it_is_dropped_on) {
  drag_source channel;
  channel.source = device;
  // Channels count from 1, so 2 is the recording that the message calls "Second".
  channel.channel = 2;
  // The spectra list's grid: the row names the spectrum; the header row none.
  EXPECT_FALSE(process_dragdrop(m, channel, {drop_target::control::grid, m.the_spectra.get(), "", 0}, 5, 5));
  // The refused drop on the header row must not leave a half-made link behind.
  EXPECT_EQ(spectrum->my_spectrometer, nullptr);
  EXPECT_TRUE(process_dragdrop(m, channel, {drop_target::control::grid, m.the_spectra.get(), "", 1}, 5, 5));
  EXPECT_EQ(spectrum->my_spectrometer, device->spectrum_link());
  EXPECT_EQ(spectrum->spectrometer_spectrum_index, 2);
  EXPECT_TRUE(logged("Spectrometer probe (recording Second) assigned to spectrum R!"));

  // The spectrum's own window; a channel the device does not have is refused.
  channel.channel = 1;
  EXPECT_TRUE(process_dragdrop(m, channel, {drop_target::control::window, spectrum, "", -1}, 5, 5));
  EXPECT_EQ(spectrum->spectrometer_spectrum_index, 1);
  // The device's recordings are First and Second, so channel 3 does not exist. The drop is refused
  // and the earlier choice, 1, stays.
  channel.channel = 3;
  EXPECT_FALSE(process_dragdrop(m, channel, {drop_target::control::window, spectrum, "", -1}, 5, 5));
  EXPECT_EQ(spectrum->spectrometer_spectrum_index, 1);
}

TEST(layer_row_drops, a_running_layer_index_names_the_stack_and_its_layer) {
  TVEXOR_98_main m;
  Tlayer_controller* first = m.stacks->stack(0);
  Tlayer_controller* second = m.stacks->new_layer_stack();
  ASSERT_NE(second, nullptr);
  const int n_first = first->item_count();
  // The test asks for layer 1 of the second stack, which exists only if that stack has at least
  // two layers.
  ASSERT_GT(second->item_count(), 1);
  // The index runs on through the stacks from 0. If the first stack had three layers, index 3
  // would be layer 0 of the second stack and 4 its layer 1.
  drag_source d = layer_row_source(m, n_first + 1);
  EXPECT_EQ(d.source, second);
  EXPECT_EQ(d.sub_item_index, 1);
  d = layer_row_source(m, 0);
  EXPECT_EQ(d.source, first);
  EXPECT_EQ(d.sub_item_index, 0);
  // One past the last layer of both stacks, and below it a negative index: either gives a source
  // without an object, which a caller has to check for.
  EXPECT_EQ(layer_row_source(m, n_first + second->item_count()).source, nullptr);
  EXPECT_EQ(layer_row_source(m, -1).source, nullptr);
}
