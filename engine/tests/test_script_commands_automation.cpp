// The acquisition, automation, timing, export, bulk-analysis, workbook,
// spreadsheet, file and program commands run by the script interpreter of a
// real engine main window: each command's effect on the model or on files,
// and its errors. The automatic export and import of measured spectra
// round-trip a series of samples in all three forms.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "core/bulk_analysis_folders.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/model_object.h"
#include "core/program_settings.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "engine/automation_protocol.h"
#include "engine/automation_server.h"
#include "engine/automation_timer.h"
#include "engine/configuration_database.h"
#include "engine/sql_connection.h"
#include "engine/engine_automation.h"
#include "engine/excel_command.h"
#include "engine/script_commands_automation.h"
#include "engine/customer_database_forms.h"
#include "engine/engine_model.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/report_window.h"
#include "views/script_views.h"
#include "views/text_views.h"

namespace fs = std::filesystem;

namespace {

// The search is for a substring and respects case, so callers give just the fixed part of a
// message. It sees whatever the board has gathered since its last clear, which is why tests clear
// the board before checking for a second message.
bool board_has(const std::string& part) {
  for (const std::string& l : message_board().lines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// Looks through the logged interactions with the person, in both text and caption, so that errors,
// questions and dialog titles can be checked the same way. Entries stay until clear_log, so an
// earlier match still counts.
bool asked(const std::string& part) {
  for (const auto& q : ui().log())
    if (q.text.find(part) != std::string::npos || q.caption.find(part) != std::string::npos) return true;
  return false;
}

// Binary mode keeps line ends as they are in the file. A file that cannot be opened reads as an
// empty string, not as an error.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier content. The stream is closed when the function returns, so the text is on
// file before the next command reads it.
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Stands in for a real spectrometer: an acquisition just raises a counter, so a test can tell how
// often the engine asked for a measurement.
class counting_device : public generic_spectrometer {
 public:
  int acquisitions = 0;
  void acquire() override { ++acquisitions; }
};

// Each test gets its own model and an emptied message log and board. The settings, bulk-analysis
// state, stopwatch and flags reached through free functions or globals belong to the whole
// process, so tests that change them put them back themselves.
class automation_commands : public ::testing::Test {
 protected:
  // The commands' errors are asked of the person (as at start-up), not
  // written to the board as earlier tests of the program may have left it.
  const scoped_error_popups popups_{true};
  void SetUp() override {
    dir = fs::temp_directory_path() / "automation_commands";
    fs::create_directories(dir);
    // The files of the commands lie beside the engine's configuration.
    m.configuration_file = (dir / "commands.vx2").string();
    // The model is constructed before SetUp runs, so clearing here also drops whatever its
    // construction reported.
    ui().clear_log();
    message_board().clear();
  }
  // The model still exists at this point, since fixture members are destroyed after TearDown. The
  // error_code form keeps a failed removal from throwing.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The result tells whether the script may go on, not whether the command succeeded: refused and
  // cancelled commands mostly return true as well. Tests therefore check the effect or the
  // reported message besides the result. Some excel commands throw instead.
  bool run(const std::string& line) { return m.process_script_line(line); }
  fs::path dir;
  TVEXOR_98_main m;
};

}  // namespace

// One row per command: the line and what it must have done afterwards.
TEST_F(automation_commands, each_command_changes_the_model_as_it_says) {
  // Pairs a script line with a check that runs directly after it. The check takes the model as an
  // argument, and those about process-wide state ignore it.
  struct row {
    std::string line;
    std::function<bool(TVEXOR_98_main&)> done;
  };
  // Folders named by the lines lie beside the configuration (other paths are refused).
  const std::string export_folder = (dir / "Auto Export").string(), bulk_root = (dir / "Bulk" / "Root").string(),
                    transfer = (dir / "Transfer").string();
  // The rows share one model and depend on their order: the timer starts with the interval of the
  // first row, the step counts 1, 2 and back to 0, and the cell commands use the sheet renamed
  // before them. Arguments differ in treatment: "Hello" is read back as "hello", while "S1" and
  // the folder paths keep their capitals. The mode "two" is not a number and gives 0.
  const row table[] = {
      {"set automation time interval, 500", [](TVEXOR_98_main& e) { return e.automation_time_interval == 500; }},
      {"start automation timer", [](TVEXOR_98_main& e) { return e.automation_timer_is_on(); }},
      // A new interval waits for the next start.
      {"set automation time interval, 700",
       [](TVEXOR_98_main& e) { return e.the_automation_timer().settings.interval == 500; }},
      {"toggle automation timer", [](TVEXOR_98_main& e) { return !e.automation_timer_is_on(); }},
      {"Toggle Automation Timer", [](TVEXOR_98_main& e) { return e.automation_timer_is_on(); }},
      {"stop automation timer", [](TVEXOR_98_main& e) { return !e.automation_timer_is_on(); }},
      {"increase automation step", [](TVEXOR_98_main& e) { return e.the_automation_timer().automation_step == 1; }},
      {"increase automation step", [](TVEXOR_98_main& e) { return e.the_automation_timer().automation_step == 2; }},
      {"reset automation step", [](TVEXOR_98_main& e) { return e.the_automation_timer().automation_step == 0; }},
      {"set path for automatic spectrum export, " + export_folder,
       [=](TVEXOR_98_main& e) { return e.path_for_automatic_spectrum_export == export_folder; }},
      {"set time marker", [](TVEXOR_98_main&) { return ms_since_last_time_marker() < 1000; }},
      {"show time since last time marker",
       [](TVEXOR_98_main&) { return board_has("Time since last time marker [ms]: "); }},
      {"data acquisition: edit number of measurements",
       [](TVEXOR_98_main& e) { return e.data_acquisition_series_no_points == 10; }},
      {"rename worksheet, Results", [](TVEXOR_98_main& e) { return e.workbook()->active_sheet_name() == "results"; }},
      {"workbook command, write cell text, Hello, Results, 2, 3",
       [](TVEXOR_98_main& e) { return e.workbook()->read_cell_text("results", 2, 3) == "hello"; }},
      {"clear workbook", [](TVEXOR_98_main& e) { return e.workbook()->read_cell_text("results", 2, 3).empty(); }},
      {"show message dialog, Insert Sample B", [](TVEXOR_98_main&) { return asked("insert sample b"); }},
      {"bulk analysis command, set path, " + bulk_root, [=](TVEXOR_98_main&) { return bulk_analysis_path() == bulk_root; }},
      {"bulk analysis command, set sample, S1", [](TVEXOR_98_main&) { return bulk_analysis().sample == "S1"; }},
      {"bulk analysis command, set method, M.vx2", [](TVEXOR_98_main&) { return bulk_analysis().method == "M.vx2"; }},
      {"bulk analysis command, set file processing mode, 2",
       [](TVEXOR_98_main&) { return bulk_analysis().file_processing_mode == 2; }},
      {"bulk analysis command, set file processing mode, two",
       [](TVEXOR_98_main&) { return bulk_analysis().file_processing_mode == 0; }},
      {"bulk analysis command, set transfer folder, " + transfer,
       [=](TVEXOR_98_main&) { return bulk_analysis().transfer_folder == transfer; }},
      // Only the lower-case sub-command matches.
      {"bulk analysis command, Set Sample, S2", [](TVEXOR_98_main&) { return bulk_analysis().sample == "S1"; }},
      {"bulk analysis command, set default sample",
       [](TVEXOR_98_main& e) { return bulk_analysis().sample == e.engine_settings::sample_description; }},
  };
  // The bulk-analysis path is process-wide. It is saved before the first row runs and restored
  // after the loop, so later tests find the earlier value.
  const std::string saved_root = bulk_analysis_path();
  for (const row& r : table) {
    // Names the script line in a failure message, as the expectations below are the same for each
    // row.
    SCOPED_TRACE(r.line);
    EXPECT_TRUE(run(r.line));
    EXPECT_TRUE(r.done(m));
  }
  bulk_analysis_path() = saved_root;
  bulk_analysis() = bulk_analysis_state{};
}

TEST_F(automation_commands, waits_last_as_long_as_asked) {
  // Measures the whole run of a line in milliseconds. The steady clock is used because it cannot
  // be set back during the wait.
  auto timed = [this](const std::string& line) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(run(line));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  // The bound lies 1 ms below the requested 120 ms to leave room for timer rounding.
  EXPECT_GE(timed("Delay , 120"), 119.0);
  EXPECT_GE(timed("delay since last time marker, 0"), 0.0);
  run("set time marker");
  // The wait counts from the marker, not from the start of this command. Time spent between the
  // two lines shortens the measured wait, so the bound is 100 ms and not 150.
  EXPECT_GE(timed("delay since last time marker, 150"), 100.0);
  // Already passed: returns at once (nothing to assert about speed); no wait for "delay" alone.
  EXPECT_TRUE(run("delay"));
}

TEST_F(automation_commands, acquisition_series_acquires_each_measurement_and_restores_the_description) {
  auto device = std::make_unique<counting_device>();
  // The device list takes ownership below, so the plain pointer is taken first. It stays usable as
  // long as the list keeps the device.
  counting_device* d = device.get();
  d->acquire_at_automation_steps = true;
  m.the_spectrometers->the_list.push_back(std::move(device));
  EXPECT_TRUE(run("acquire"));
  EXPECT_EQ(d->acquisitions, 1);

  // Asked again after a wrong answer, with the message.
  ui().queue_answer("zero");
  // Answers are used in the order they were queued: "zero" is rejected and the question repeated,
  // then "3" is accepted.
  ui().queue_answer("3");
  EXPECT_TRUE(run("data acquisition: edit number of measurements"));
  EXPECT_EQ(m.data_acquisition_series_no_points, 3);
  EXPECT_TRUE(asked("Error! zero could not be converted to a number of measurements. Try again!"));
  ui().queue_answer("-1");
  // The delay is answered in seconds and stored in milliseconds: 0.05 becomes 50. The -1 before it
  // is refused and asked again.
  ui().queue_answer("0.05");
  EXPECT_TRUE(run("data acquisition: edit delay"));
  EXPECT_EQ(m.data_acquisition_series_delay_ms, 50);
  EXPECT_TRUE(asked("Error! -1 could not be converted to a delay. Try again!"));

  m.engine_settings::sample_description = "plate";
  EXPECT_TRUE(run("data acquisition: do it"));
  // One acquisition came from "acquire" above and three from the series, so the counter stands at
  // 4.
  EXPECT_EQ(d->acquisitions, 4);
  // During the series the description carries the measurement number, as the column names below
  // show. Afterwards it must be the plain text again, or the next series would number an already
  // numbered name.
  EXPECT_EQ(m.engine_settings::sample_description, "plate");
  // Each measurement writes its own workbook column, named after the measurement.
  workbook_service& wb = *m.workbook();
  // Row 2 holds the names and column 1 is not a measurement, so measurement i sits in column 1 +
  // i: "plate.1" in column 2 up to "plate.3" in column 4.
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(wb.read_cell_text("Data acquisition results", 2, 1 + i), "plate." + std::to_string(i));
  // Column 5 would be a fourth measurement; empty means the series stopped at three.
  EXPECT_TRUE(wb.cell_is_empty("Data acquisition results", 2, 5));
}

TEST_F(automation_commands, customer_data_commands_set_the_search_flag_and_run_the_imports) {
  // Starts from true so that the first command has something to change; the second then has to
  // bring it back.
  m.quenta_51_path_search = true;
  EXPECT_TRUE(run("do not search path containing quenta csv files"));
  EXPECT_FALSE(m.quenta_51_path_search);
  EXPECT_TRUE(run("search path containing quenta csv files"));
  EXPECT_TRUE(m.quenta_51_path_search);
  // Each import asks for its file; cancelled, it reads nothing (the NGQ import says so).
  const scoped_error_popups popups(true);
  // Checks the kind of the logged interaction and not its wording, so a changed dialog title does
  // not matter.
  auto asked_for_file = [] {
    for (const auto& q : ui().log())
      if (q.kind == "open file") return true;
    return false;
  };
  for (const char* line : {"import all spectra from an quenta ngq exsitu file",
                           "import all spectra from a ostrand exsitu file"}) {
    SCOPED_TRACE(line);
    // Both logs are emptied for each line, otherwise the file question of the first import would
    // also satisfy the check for the second.
    message_board().clear();
    ui().clear_log();
    EXPECT_TRUE(run(line));
    // This message would mean that the command is known by name but does nothing here.
    EXPECT_FALSE(board_has("is not available in this engine."));
    EXPECT_TRUE(asked_for_file());
  }
  ui().clear_log();
  EXPECT_TRUE(run("import all spectra from an quenta ngq exsitu file"));
  EXPECT_TRUE(asked("No file selected - no import action!"));
}

TEST_F(automation_commands, select_database_takes_only_a_folder_with_the_database_subfolders) {
  // The database path is a program-wide setting, so the value found here is put back at the end.
  const std::string saved = program_wide_settings().database_path;
  const scoped_error_popups popups(true);
  fs::create_directories(dir / "good" / "materials");
  fs::create_directories(dir / "good" / "coatings");
  fs::create_directories(dir / "half" / "materials");
  // A valid folder is in use first, so a refusal can be told from a change by comparing the path.
  program_wide_settings().database_path = (dir / "good").string();
  // A folder without "coatings" is refused with the missing subfolder named; the path in use stays.
  ui().queue_answer((dir / "half").string());
  EXPECT_TRUE(run("select database"));
  EXPECT_TRUE(asked("Subfolder " + (dir / "half" / "coatings").string() + " not found."));
  EXPECT_EQ(program_wide_settings().database_path, (dir / "good").string());
  // Cancel changes nothing.
  EXPECT_TRUE(run("select database"));
  // No answer was queued for this second question, which counts as cancel.
  EXPECT_EQ(program_wide_settings().database_path, (dir / "good").string());
  // With the missing subfolder added, the same answer that was refused before is accepted. This
  // shows that the refusal depended on the subfolder and not on the path.
  fs::create_directories(dir / "half" / "coatings");
  ui().queue_answer((dir / "half").string());
  EXPECT_TRUE(run("select database"));
  EXPECT_EQ(program_wide_settings().database_path, (dir / "half").string());
  program_wide_settings().database_path = saved;
}

TEST_F(automation_commands, clock_commands_start_and_stop_the_program_stopwatch) {
  // A reference to the one stopwatch of the program, so the checks below see what the commands
  // did. It is reset before and after, because its state would otherwise pass between tests.
  view_stopwatch& clock = program_stopwatch();
  clock = view_stopwatch{};
  // Stopping a stopwatch that never ran keeps it at zero.
  EXPECT_TRUE(run("stop clock"));
  EXPECT_FALSE(clock.running);
  EXPECT_EQ(clock.stop_ms - clock.start_ms, 0);

  EXPECT_TRUE(run("start clock"));
  EXPECT_TRUE(clock.running);
  EXPECT_TRUE(run("delay, 30"));
  EXPECT_TRUE(run("stop clock"));
  EXPECT_FALSE(clock.running);
  const std::int64_t stopped = clock.stop_ms - clock.start_ms;
  // The clock ran across a delay of 30 ms; one millisecond is allowed for rounding.
  EXPECT_GE(stopped, 29);
  // A second stop shows the same stopped time.
  EXPECT_TRUE(run("delay, 20"));
  // If stopping again took a new stop time, the result would grow by about the 20 ms just waited,
  // and the comparison below would fail.
  EXPECT_TRUE(run("stop clock"));
  EXPECT_EQ(clock.stop_ms - clock.start_ms, stopped);
  clock = view_stopwatch{};
}

TEST_F(automation_commands, logging_commands_write_the_log_file) {
  m.automation_log_file = (dir / "log.csv").string();
  m.automation_clear_log_file = true;
  EXPECT_TRUE(run("write logging header"));
  EXPECT_TRUE(run("write logging line"));
  const std::string text = read_text(dir / "log.csv");
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // file begins with the header and not merely contains it.
  EXPECT_EQ(text.rfind("Time,Time since start,Step,Deviation", 0), 0u) << text;
  // Two line ends stand for the header and one data line. Although clearing is switched on,
  // writing the line must not have removed the header.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

// Nobody can close a modal window in a hidden engine: the script goes on and
// the board says why. A window that can show it gets the lower-case hint and
// the script waits for it.
TEST_F(automation_commands, the_modal_workbook_never_stops_an_unattended_script) {
  EXPECT_TRUE(run("show workbook as modal dialog, Check The Values"));
  EXPECT_TRUE(board_has("The workbook was not shown as a modal dialog (\"check the values\")"));
  EXPECT_TRUE(board_has("The script goes on."));

  // Installed by a window, but nobody to answer: still not shown.
  std::vector<std::string> shown;
  // Stands for the window that can show the workbook and records each hint it is given.
  m.show_workbook_as_model_dialog = [&shown](const std::string& hint) { shown.push_back(hint); };
  message_board().clear();
  EXPECT_TRUE(run("show workbook as modal dialog, Insert Sample B"));
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(board_has("nobody can close it"));

  // From here on somebody can answer, which is the condition the earlier call lacked. The previous
  // service is kept so that it can be put back.
  auto before = set_user_interaction_service(std::make_unique<scripted_person>());
  // The second command runs only if the first returned true, so went_on shows that the script
  // continued past the dialog.
  const bool went_on = run("show workbook as modal dialog, Insert Sample B") && run("rename worksheet, After");
  // Restored before the expectations, so the scripted person does not remain in place for later
  // tests.
  set_user_interaction_service(std::move(before));
  EXPECT_TRUE(went_on);
  // Exactly one entry: the unattended call added nothing, and the attended one passed its hint in
  // lower case.
  EXPECT_EQ(shown, std::vector<std::string>{"insert sample b"});
}

// Loading a configuration from the database is refused while a fit runs
// and without a database; the script goes on with the configuration it had.
TEST_F(automation_commands, database_configuration_load_is_refused_without_database_or_during_a_fit) {
  ASSERT_GT(m.the_spectra->count(), 0);
  // The changed name serves as a mark: a loaded configuration would bring its own spectra, so
  // finding "kept" at the end shows that none was loaded.
  m.the_spectra->spectrum(0)->change_name("kept");
  EXPECT_TRUE(run("load configuration from sql database, 3"));
  EXPECT_TRUE(board_has("The configuration of database row 3 was not loaded: no configuration database is connected."));
  message_board().clear();
  // The flag alone imitates a running fit, and it is taken back right after the command. The
  // message now gives the fit as the reason, although there is still no database either.
  m.fit.fitting = true;
  EXPECT_TRUE(run("load configuration from sql database, 3"));
  m.fit.fitting = false;
  EXPECT_TRUE(board_has("a configuration cannot be loaded while a fit runs"));
  EXPECT_EQ(m.the_spectra->spectrum(0)->object_name, "kept");
  // A refused load must not leave a request behind that would be carried out later.
  EXPECT_FALSE(m.script_operations().configuration_load_pending());
}

TEST_F(automation_commands, process_database_commands_keep_the_translation_and_search_the_sample) {
  // The per-user folder of this test.
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", (dir / "config").string());
  // Both variables are set before the first command that writes the translation file, and the
  // scoped objects end with the test. The user's real settings are thus not touched.
  const scoped_environment_variable data_home("XDG_DATA_HOME", (dir / "data").string());
  EXPECT_TRUE(run("set didavevadev spectrum nickname, Transmission 50%, T"));
  // The lookup goes from the nickname to the full spectrum name, which keeps its capitals and the
  // percent sign.
  EXPECT_EQ(didavevadev_name_of(m, "T"), "Transmission 50%");
  EXPECT_TRUE(fs::exists(didavevadev_translation_file()));
  // The search proposes the current sample description, not the item.
  m.engine_settings::sample_description = "LOAD-7";
  ui().clear_log();
  EXPECT_TRUE(run("select spectra from a zeiss didavevadev database, abc"));
  // This local variable hides the helper of the same name. The loop compares caption and text in
  // full and demands both in the same question, which the helper does not.
  bool asked = false;
  for (const auto& q : ui().log())
    asked = asked || (q.caption == "SQL database search" && q.text == "Enter search string for LoadId: ");
  EXPECT_TRUE(asked);
  // Headless, the answer is the proposed text: the description, so it stays.
  EXPECT_EQ(m.engine_settings::sample_description, "LOAD-7");
  // Without a connection string the connection says so on the board, nothing else.
  message_board().clear();
  EXPECT_TRUE(run("didavevadev connect"));
}

TEST_F(automation_commands, result_exports_fill_one_workbook_column_per_sample) {
  workbook_service& wb = *m.workbook();
  // The acquisition export replaces a foreign header without asking.
  for (const char* sample : {"A", "B"}) {
    // The sample description decides the column: "A" goes to column 2 and "B" to the next free
    // one, column 3, with the names in row 2.
    m.engine_settings::sample_description = sample;
    EXPECT_TRUE(run("export data acquisition results to workbook"));
  }
  EXPECT_EQ(wb.read_cell_text("Data acquisition results", 2, 2), "A");
  EXPECT_EQ(wb.read_cell_text("Data acquisition results", 2, 3), "B");
  // The fit export asks before it replaces one: refused, nothing is written; accepted, the column.
  m.engine_settings::sample_description = "S1";
  // The sheet's header does not match yet, so the export asks first. Cell (2, 2) staying empty
  // shows that "no" stopped it before the sample was written.
  ui().queue_answer("no");
  EXPECT_TRUE(run("export fit results to workbook"));
  EXPECT_TRUE(wb.cell_is_empty("Fit results", 2, 2));
  ui().queue_answer("yes");
  EXPECT_TRUE(run("export fit results to workbook"));
  EXPECT_EQ(wb.read_cell_text("Fit results", 4, 1), "Deviation");
  EXPECT_EQ(wb.read_cell_text("Fit results", 2, 2), "S1");
}

TEST_F(automation_commands, copy_file_copies_the_nth_file_and_never_replaces_one) {
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  write_text(dir / "in" / "a.txt", "first");
  write_text(dir / "in" / "b.txt", "second");
  write_text(dir / "in" / "c.dat", "other");
  const std::string in = (dir / "in").string(), out = (dir / "out").string();

  // The listing order is the folder's; find which file is second.
  std::vector<std::string> names;
  // The trailing slash belongs to the folder argument. The pattern leaves out c.dat, so two names
  // are expected.
  get_filenames(in + "/", "*.txt", names);
  ASSERT_EQ(names.size(), 2u);
  // The file number may be an expression: 2*1 gives 2. Numbers count from 1, so this is names[1],
  // and names[0] must not appear in the destination.
  EXPECT_TRUE(run("copy file, " + in + ", *.txt, " + out + ", 2*1"));
  EXPECT_EQ(read_text(dir / "out" / names[1]), read_text(dir / "in" / names[1]));
  EXPECT_FALSE(fs::exists(dir / "out" / names[0]));

  // Number 0 and a number beyond the listing copy nothing and are no error.
  ui().clear_log();
  EXPECT_TRUE(run("copy file, " + in + ", *.txt, " + out + ", 0"));
  EXPECT_TRUE(run("copy file, " + in + ", *.txt, " + out + ", 3"));
  EXPECT_FALSE(fs::exists(dir / "out" / names[0]));
  // An empty log shows that numbers outside the listing are passed over silently, so a script can
  // count upwards without knowing how many files there are.
  EXPECT_TRUE(ui().log().empty());

  // An existing file stays as it is, and the refusal is reported.
  write_text(dir / "out" / names[0], "keep me");
  EXPECT_TRUE(run("copy file, " + in + ", *.txt, " + out + ", 1"));
  EXPECT_EQ(read_text(dir / "out" / names[0]), "keep me");
  EXPECT_TRUE(asked("exists already and was not replaced"));

  // A missing destination folder is reported too.
  EXPECT_TRUE(run("copy file, " + in + ", *.dat, " + (dir / "nowhere").string() + ", 1"));
  EXPECT_TRUE(asked("does not exist"));
  // The command reports the missing folder and does not create it.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(automation_commands, exit_program_ends_only_when_the_close_question_allows_it) {
  int ended = 0;
  // Replaces the real ending of the program by a counter, so the test process survives and the
  // number of endings can be checked.
  m.script_operations().end_program = [&ended] { ++ended; };
  program_settings& s = program_wide_settings();
  // The setting is program-wide and is restored at the end of the test.
  const bool saved = s.do_not_ask_if_exit;
  s.do_not_ask_if_exit = false;
  // Headless, the question is answered "no": the engine stays and draws.
  EXPECT_TRUE(run("exit program"));
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(display_blocked);
  EXPECT_TRUE(asked("Are you sure to close the program?"));
  s.do_not_ask_if_exit = true;
  EXPECT_TRUE(run("exit program"));
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(display_blocked);
  // The flag is global and was set by the accepted exit. Left on, it would carry over into later
  // tests.
  display_blocked = false;
  s.do_not_ask_if_exit = saved;
}

TEST_F(automation_commands, script_execution_can_be_recovered_and_the_after_loading_script_set) {
  // Imitates a script that broke off and left the global busy flag set; recovering has to clear
  // it.
  doing_something = true;
  m.script_operations().recover_script_execution();
  EXPECT_FALSE(doing_something);
  m.after_loading_script = "start";
  ui().queue_answer("Prepare Page");
  m.script_operations().set_after_loading_script();
  EXPECT_EQ(m.after_loading_script, "Prepare Page");
  EXPECT_TRUE(asked("Set script to be executed after loading a configuration"));
  // Both numbers are exact in binary, so no rounding disturbs the text. The result is padded on
  // the left to eight characters with two decimals: four spaces before 1.50, three before -2.25.
  m.sample_position_x = 1.5f;
  m.sample_position_y = -2.25f;
  EXPECT_EQ(m.script_operations().sample_position_x_as_string(), "    1.50");
  EXPECT_EQ(m.script_operations().sample_position_y_as_string(), "   -2.25");
}

TEST_F(automation_commands, excel_command_works_on_the_workbook_file) {
  const fs::path file = dir / "Book One.xlsx";
  {
    // The inner block ends the life of this report window before the commands open the file, so
    // they depend only on what was saved.
    Treport_window book;
    book.write_cell_text(book.active_sheet_name(), 1, 1, "alpha");
    book.write_cell_text(book.active_sheet_name(), 2, 1, "beta");
    ASSERT_TRUE(book.savetofile(file.string(), "2007"));
  }
  // The commands below share this one session, which keeps whether it is connected, whether it is
  // visible and the last row found.
  excel_session& x = m.script_operations().excel();
  // Showing the book starts a program on it: the person let this
  // configuration (from an untrusted folder) run its scripts.
  m.configuration_allowed_by_person = true;
  std::vector<std::string> shown;
  x.show_value = [&shown](const std::string& t) { shown.push_back(t); };
  std::vector<std::string> opened;
  // Replaces the start of an external program. Returning true reports success, so the session
  // treats the book as shown.
  x.open_with_default_program = [&opened](const std::string& f) {
    opened.push_back(f);
    return true;
  };

  // Nothing works before "connect"; the script ends with the reason.
  EXPECT_THROW(run("excel command, open, " + file.string()), std::runtime_error);
  EXPECT_TRUE(run("Excel Command, CONNECT"));
  EXPECT_TRUE(x.connected);
  EXPECT_FALSE(x.visible);
  // Connecting is not enough: reading also needs an opened book. The order is therefore connect,
  // open, then the cell commands.
  EXPECT_THROW(run("excel command, read cell, 1, 1"), std::runtime_error);
  EXPECT_THROW(run("excel command, open, " + (dir / "missing.xlsx").string()), std::runtime_error);
  // The file name keeps its capitals.
  EXPECT_TRUE(run("excel command, open, " + file.string()));
  EXPECT_TRUE(run("excel command, read cell, 2, 1"));
  EXPECT_TRUE(run("excel command, read cell, 1, x"));  // column 0: empty
  // An empty cell is shown too, as an empty string, so two reads give two entries.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "beta");
  EXPECT_EQ(shown[1], "");
  EXPECT_TRUE(run("excel command, write cell number to first available cell in column, 1, 1"));
  // Rows 1 and 2 of column 1 hold "alpha" and "beta", so the first available cell is in row 3.
  EXPECT_EQ(x.last_found_row, 3);
  EXPECT_TRUE(run("excel command, write cell text, 3, 1, Gamma, delta"));
  EXPECT_TRUE(run("excel command, write cell number, 4, 1"));
  EXPECT_TRUE(run("excel command, show"));
  EXPECT_TRUE(x.visible);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], file.string());
  EXPECT_TRUE(run("excel command, hide"));
  EXPECT_FALSE(x.visible);
  // An unknown sub-command is passed over and the script continues, unlike a known one used in the
  // wrong state, which throws.
  EXPECT_TRUE(run("excel command, no such thing"));
  EXPECT_TRUE(run("excel command, close"));
  EXPECT_FALSE(x.connected);

  // The file holds the written text (lower case, cut at the comma); nothing
  // was written by "write cell number".
  Treport_window again;
  // Reads the file into a fresh window, so the checks concern what reached the file and not what
  // the session held in memory.
  ASSERT_TRUE(again.loadfromfile(file.string(), "2007"));
  const std::string sheet = again.active_sheet_name();
  EXPECT_EQ(again.read_cell_text(sheet, 1, 1), "alpha");
  EXPECT_EQ(again.read_cell_text(sheet, 3, 1), "gamma");
  EXPECT_TRUE(again.read_cell_text(sheet, 4, 1).empty());
  // The session was closed above, so closing once more fails like any other command before
  // "connect".
  EXPECT_THROW(run("excel command, close"), std::runtime_error);
}

// ---------------------------------------------------------------------------
// automatic export and import of measured spectra

namespace {

// Makes a curve that differs for each sample and spectrum, so exchanged files are noticed. The
// spectrum adds a constant 0.1 per number; the sample adds 0.01 and shifts the phase by one
// radian. For sample 1, spectrum 1, the first value is 0.05 + 0.01 + 0.1 + 0.3 sin(1), about
// 0.412.
std::vector<float> sample_values(int sample, int spectrum, int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<std::size_t>(i)] = 0.05f + 0.01f * static_cast<float>(sample) + 0.1f * static_cast<float>(spectrum) +
                                     0.3f * std::sin(0.2f * static_cast<float>(i) + static_cast<float>(sample));
  return v;
}

}  // namespace

TEST_F(automation_commands, automatic_export_and_import_round_trip_a_series_in_every_form) {
  // 41 points from 400 to 800 give a step of 10.
  constexpr int n = 41;
  TSpectrum_simulation* r = m.the_spectra->spectrum(0);
  // The spectrum names become part of the file names, so they are fixed here to match the names
  // expected below.
  r->change_name("R");
  m.the_spectra->new_item("R,T,ATR");
  ASSERT_EQ(m.the_spectra->count(), 2);
  TSpectrum_simulation* t = m.the_spectra->spectrum(1);
  t->change_name("T");
  const std::string folder = (dir / "automatic").string();
  ASSERT_TRUE(run("set path for automatic spectrum export, " + folder));

  // One way of storing the spectra: its export command, the matching import command and the
  // extension of the files written.
  struct form {
    const char* export_line;
    const char* import_line;
    const char* extension;
  };
  const form forms[] = {
      {"automatic export of measured spectra", "automatic import of measured spectra", ".xy"},
      {"automatic export of measured spectra to csv files", "automatic import of measured spectra from csv files",
       ".csv"},
      {"automatic export of measured spectra to excel files", "automatic import of measured spectra from excel files",
       ".xlsx"},
  };
  // One row per sample with x, y and z. Whole numbers, because the file names checked below
  // contain them as integers; a negative value and a zero are included.
  const float positions[3][3] = {{1, 2, 3}, {10, 20, 30}, {-5, 0, 7}};
  for (const form& f : forms) {
    SCOPED_TRACE(f.extension);
    // Export the series.
    for (int s = 0; s < 3; ++s) {
      ASSERT_TRUE(run("set sample description, Pane " + std::to_string(s)));
      m.sample_position_x = positions[s][0];
      m.sample_position_y = positions[s][1];
      m.sample_position_z = positions[s][2];
      r->experiment->set_data(400.0f, 800.0f, sample_values(s, 0, n));
      t->experiment->set_data(400.0f, 800.0f, sample_values(s, 1, n));
      // All three samples go to the same folder before anything is read back, so their names have
      // to keep them apart.
      ASSERT_TRUE(run(f.export_line));
    }
    for (int s = 0; s < 3; ++s)
      for (const char* spectrum : {"R", "T"}) {
        // Builds the expected name from description, spectrum and the three coordinates, joined by
        // triple underscores, for example "Pane 2___T___-5___0___7.xy".
        const std::string name = std::string("Pane ") + std::to_string(s) + "___" + spectrum + "___" +
                                 std::to_string(static_cast<int>(positions[s][0])) + "___" +
                                 std::to_string(static_cast<int>(positions[s][1])) + "___" +
                                 std::to_string(static_cast<int>(positions[s][2])) + f.extension;
        EXPECT_TRUE(fs::exists(fs::path(folder) / name)) << name;
      }
    // Import each sample of the series: the information file names it.
    for (int s = 0; s < 3; ++s) {
      // The import takes the sample from this information file, so it is rewritten for each sample
      // before the import command runs.
      ASSERT_TRUE(store_sample_description_in_folder(
          folder, sample_info{"Pane " + std::to_string(s), positions[s][0], positions[s][1], positions[s][2]}));
      // The data are zeroed and the description and position set to wrong values, so what is found
      // afterwards must come from the import and not from the export loop.
      r->experiment->set_data(400.0f, 800.0f, std::vector<float>(n, 0.0f));
      t->experiment->set_data(400.0f, 800.0f, std::vector<float>(n, 0.0f));
      m.engine_settings::sample_description = "someone else";
      m.sample_position_x = m.sample_position_y = m.sample_position_z = 99;
      ASSERT_TRUE(run(f.import_line));
      EXPECT_EQ(m.engine_settings::sample_description, "Pane " + std::to_string(s));
      EXPECT_EQ(m.sample_position_y, positions[s][1]);
      for (int k = 0; k < 2; ++k) {
        const auto& field = *(k == 0 ? r : t)->experiment;
        const auto expected = sample_values(s, k, n);
        ASSERT_EQ(field.y_data.size(), expected.size());
        EXPECT_NEAR(field.min, 400.0f, 1e-3);
        EXPECT_NEAR(field.max, 800.0f, 1e-3);
        // The tolerance allows for the loss of digits on the way through a file. It is far below
        // the 0.1 that separates the two spectra.
        for (int i = 0; i < n; ++i) EXPECT_NEAR(field.y_data[i], expected[i], 1e-4) << k << " " << i;
      }
    }
    std::error_code ec;
    // The folder is emptied between the forms, so an import cannot find files of the previous
    // form.
    fs::remove_all(folder, ec);
  }

  // A sample whose files are missing: the data stay, the failure is reported.
  r->experiment->set_data(400.0f, 800.0f, sample_values(1, 0, n));
  // The last pass of the loop removed the folder, and the information file needs one to lie in.
  fs::create_directories(folder);
  ASSERT_TRUE(store_sample_description_in_folder(folder, sample_info{"Nobody", 0, 0, 0}));
  ui().clear_log();
  EXPECT_TRUE(run("automatic import of measured spectra"));
  EXPECT_TRUE(asked("could be read"));
  // One point is enough here: the sample was never exported, so the data must be the very values
  // set above, hence the tight tolerance.
  EXPECT_NEAR(r->experiment->y_data[3], sample_values(1, 0, n)[3], 1e-7);
  EXPECT_TRUE(r->last_import_failed);

  // Without an information file the description becomes "---".
  fs::remove(sample_info_file(folder));
  EXPECT_TRUE(run("automatic import of measured spectra"));
  EXPECT_EQ(m.engine_settings::sample_description, "---");

  // No folder at all: reported.
  ui().clear_log();
  // Clears the stored path directly, which makes the import fail before it looks for an
  // information file.
  m.path_for_automatic_spectrum_export.clear();
  EXPECT_TRUE(run("automatic import of measured spectra"));
  EXPECT_TRUE(asked("no folder for automatic spectrum files"));
}

// ---------------------------------------------------------------------------
// members that clients reach by name

namespace {
// Hands a call straight to the server's dispatcher, as a client's request would arrive, without
// any connection. Failures come back as ok being false with an error text.
automation_reply call_member(automation_server& server, const std::string& member, std::vector<automation_value> args) {
  automation_request r;
  r.id = 1;
  r.kind = member_kind::call;
  r.member = member;
  r.args = std::move(args);
  return server.dispatch(r);
}
}  // namespace

TEST_F(automation_commands, get_spectrum_and_ellipsometry_variants_are_members) {
  automation_server server;
  // The members work on the model of this test, so their effects can be checked directly on m.
  register_engine_automation_members(server, m);
  TSpectrum_simulation* r = m.the_spectra->spectrum(0);
  r->set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  // Calculates the spectrum on the new range, so that its y values belong to the five points asked
  // for.
  m.update_data();
  // Members count spectra from 1, so number 1 is spectrum(0) of the list.
  automation_reply reply = call_member(server, "get_spectrum", {1});
  ASSERT_TRUE(reply.ok) << reply.error;
  const std::vector<double>& a = reply.value.to_array();
  // The reply is one flat array, first the x values and then the y values: five points give ten
  // numbers, with x in 0 to 4 and y in 5 to 9.
  ASSERT_EQ(a.size(), 10u);
  EXPECT_NEAR(a[0], 400.0, 1e-3);
  EXPECT_NEAR(a[4], 800.0, 1e-3);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(a[5 + i], r->y_data[static_cast<std::size_t>(i)], 1e-6);
  reply = call_member(server, "get_spectrum", {7});
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.error.find("no spectrum 7"), std::string::npos) << reply.error;

  const std::vector<double> x{400, 500, 600, 700}, psi{10, 20, 30, 40}, delta{100, 110, 120, 130};
  reply = call_member(server, "import_measured_data_via_variants", {1, x, psi, delta, "nm", 0});
  // Spectrum 1 exists but is of another type, so the import is refused by type and not by number.
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.error.find("no ellipsometry spectrum"), std::string::npos) << reply.error;
  ASSERT_NE(m.the_spectra->new_item(type_name_ellipsometry), nullptr);
  // The cast gives null if the new item is of another type, which the next line catches before e
  // is used.
  auto* e = dynamic_cast<TEllipsometry*>(m.the_spectra->spectrum(1));
  ASSERT_NE(e, nullptr);
  // Number 2 is the ellipsometry spectrum just added at list index 1. The four arrays values per
  // quantity have equal length, as the import demands.
  reply = call_member(server, "import_measured_data_via_variants", {2, x, psi, delta, "nm", 0});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_NEAR(e->psi_exp.front(), 10.0, 1e-4);
  EXPECT_NEAR(e->psi_exp.back(), 40.0, 1e-4);
  EXPECT_NEAR(e->delta_exp.back(), 130.0, 1e-4);
  // Arrays of unequal length are refused and change nothing.
  reply = call_member(server, "import_measured_data_via_variants", {2, x, std::vector<double>{1, 2}, delta, "nm", 0});
  EXPECT_FALSE(reply.ok);
  // The first psi value is still that of the successful import before, so the lengths are checked
  // before anything is stored.
  EXPECT_NEAR(e->psi_exp.front(), 10.0, 1e-4);
}

// The sample dialog asks for the sample state when a configuration database
// is connected; cancelling it cancels the dialog.
TEST_F(automation_commands, the_sample_dialog_offers_the_sample_states_of_the_database) {
  Tconfig_db_access& db = *m.MySQL_database_window;
  // Connects to a database file in the test's own folder, so no server is needed and each run
  // starts with a new one.
  ASSERT_TRUE(db.local_connect((dir / "configurations.sqlite").string()));
  sql_connection& c = db.MySQL_Connection;
  std::string error;
  ASSERT_TRUE(c.execute("insert into sample_state (idx, state, description) values (5, 1, 'raw')", {}, &error)) << error;
  ASSERT_TRUE(c.execute("insert into sample_state (idx, state, description) values (7, 2, 'coated')", {}, &error))
      << error;
  // The answers are used in the order of the questions: description, x, y, z and finally the
  // sample state, which is asked only because a database is connected.
  for (const char* a : {"Plate 9", "1.5", "2", "3", "1"}) ui().queue_answer(a);
  EXPECT_TRUE(run("edit sample description"));
  EXPECT_EQ(m.engine_settings::sample_description, "Plate 9");
  EXPECT_FLOAT_EQ(m.sample_position_x, 1.5f);
  EXPECT_TRUE(asked("Sample state: "));
  for (const char* a : {"Plate 10", "1", "2", "3", "<cancel>"}) ui().queue_answer(a);
  // This form of the command returns false on cancel, which ends the script.
  EXPECT_FALSE(run("edit sample description exit script after cancel"));
  // "Plate 10" had already been answered when the last question was cancelled, so the dialog may
  // take over its answers only after the final one.
  EXPECT_EQ(m.engine_settings::sample_description, "Plate 9");
  // Closed before TearDown, because some platforms refuse to delete a database file that is still
  // open.
  db.MySQL_Connection.close();
}
