// Files from other people: a configuration outside the trusted folders loads
// with its scripts off (and runs them once the folder is trusted), --batch
// never runs a script, the file commands of scripts keep to the permitted
// folders whatever path a script names, and further engine instances are
// capped and never start instances of their own.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "core/bulk_analysis_folders.h"
#include "core/file_access.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/timing.h"
#include "core/settings_pairs.h"
#include "core/user_interaction.h"
#include "engine/automation_client.h"
#include "engine/automation_server.h"
#include "engine/engine_automation.h"
#include "engine/external_instances.h"
#include "engine/script_commands_automation.h"
#include "engine/tests/qt_test_environment.h"
#include "engine/engine_model.h"
#include "engine/workbook_exports.h"
#include "optical_constants/material_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/report_window.h"
#include "views/script_views.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace fs = std::filesystem;

namespace {

const auto* const environment = add_qt_test_environment("engine_test_configuration_trust");

#ifdef OPTICS_ENGINE_PATH
const std::string engine_program = OPTICS_ENGINE_PATH;
#else
const std::string engine_program;
#endif

bool board_has(const std::string& part) {
  for (const std::string& l : message_board().lines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

std::string board_text() {
  std::string text;
  for (const std::string& l : message_board().lines()) text += l + "\n";
  return text;
}

void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below a folder with its content (files) and mode.
std::map<std::string, std::pair<std::string, unsigned>> snapshot(const fs::path& folder) {
  std::map<std::string, std::pair<std::string, unsigned>> s;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    s[e.path().string()] = {e.is_regular_file() ? read_text(e.path()) : std::string(),
                            static_cast<unsigned>(st.st_mode)};
  }
  return s;
}

// The engine as a configuration received into cfg left it: sample "S", one
// spectrum "glass" with seven measured points (0.1 to 0.7) and its
// automatic exports going to export_folder.
TSpectrum_simulation* received_with_measured_glass(TVEXOR_98_main& m, const fs::path& cfg,
                                                   const fs::path& export_folder) {
  m.configuration_file = (cfg / "received.vx2").string();
  m.engine_settings::sample_description = "S";
  TSpectrum_simulation* s = m.the_spectra->spectrum(0);
  s->change_name("glass");
  s->set_range(400.0f, 1000.0f, 7, spec_unit_type::nanometer);
  s->experiment->set_data(400.0f, 1000.0f, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f});
  m.path_for_automatic_spectrum_export = export_folder.string();
  return s;
}

// A private folder (lower-case name: script arguments read from the
// lower-cased line still name it) with the per-user folders inside.
class trust : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("trust_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::permissions(root, fs::perms::owner_all);
    environment.set("XDG_CONFIG_HOME", (root / "config").string());
    environment.set("XDG_DATA_HOME", (root / "data").string());
    environment.unset(trusted_folders_variable);
    environment.unset(further_instance_variable);
    settings_before = program_wide_settings();
    program_wide_settings().trusted_configuration_folders.clear();
    ui().clear_log();
    message_board().clear();
  }
  void TearDown() override {
    set_user_interaction_service(std::make_unique<headless_interaction>());
    program_wide_settings() = settings_before;
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // A configuration whose after-loading script "start" sets the sample
  // description, saved as folder/name.
  std::string configuration_with_script(const fs::path& folder, const std::vector<std::string>& script,
                                        bool autostart = false) {
    fs::create_directories(folder);
    TVEXOR_98_main m;
    m.views->new_item("View list");
    auto* element = static_cast<script_view*>(m.views->page(0)->new_item("Script"));
    element->name = "Start";
    element->the_script = script;
    m.after_loading_script = "start";
    m.automation_autostart = autostart;
    const std::string file = (folder / "received.vx2").string();
    EXPECT_TRUE(m.save_configuration_file(file));
    return file;
  }

  fs::path root;
  scoped_environment environment;
  const scoped_error_popups popups{false};
  program_settings settings_before;
};

}  // namespace

// ---------------------------------------------------------------------------
// file commands

// Each line names a target outside the permitted folders (a folder like a
// home folder, a ".." out of the configuration's folder, a link out of it, a
// 0600 file); none may change anything there.
TEST_F(trust, file_commands_leave_every_target_outside_the_permitted_folders_untouched) {
  const fs::path cfg = root / "lab";
  const fs::path home = root / "home";
  fs::create_directories(cfg);
  fs::create_directories(home / ".ssh");
  write_text(home / "notes.txt", "my notes\n");
  write_text(home / ".ssh" / "id_key", "private key\n");
  fs::permissions(home / ".ssh" / "id_key", fs::perms::owner_read | fs::perms::owner_write);
  write_text(home / ".profile", "export PATH\n");
  fs::create_symlink(home, cfg / "link");
  write_text(cfg / "data.txt", "lab data\n");

  TVEXOR_98_main m;
  m.configuration_file = (cfg / "received.vx2").string();
  const std::string h = home.string(), c = cfg.string();
  const std::vector<std::string> lines = {
      "append material to excel file, glass, " + h + "/notes.txt",
      "append material to excel file, glass, " + h + "/new.xlsx",
      "append material to excel file, glass, " + c + "/../home/notes.txt",
      "append material to excel file, glass, " + c + "/link/notes.txt",
      "copy file, " + h + "/.ssh, id_key, " + c + ", 1",
      "copy file, " + c + "/../home/.ssh, *, " + c + ", 1",
      "copy file, " + c + ", data.txt, " + h + ", 1",
      "copy file, " + c + ", data.txt, " + c + "/link, 1",
      "set path for automatic spectrum export, " + h + "/export",
      "bulk analysis command, set path, " + h,
      "bulk analysis command, set transfer folder, " + h,
      "bulk analysis command, write results file, " + h + "/r.res",
      "bulk analysis command, set path, " + c + "/bulk",
      "bulk analysis command, set sample, ../../home/x",
      "bulk analysis command, set method of all servers, ../../home/m",
      "excel command, connect",
      "excel command, open, " + h + "/notes.txt",
      "excel command, close",
      "open explorer and show file, " + h + "/.ssh/id_key",
      // Below the configuration's own folder a hidden name stays out of reach too.
      "copy file, " + c + ", data.txt, " + c + "/.config, 1",
  };
  fs::create_directories(cfg / ".config");
  const auto before = snapshot(home);
  for (const auto& line : lines) {
    message_board().clear();
    try {
      m.process_script_line(line);
    } catch (const std::exception&) {
      // An excel sub-command without a workbook ends the script; the target is what counts.
    }
    EXPECT_EQ(snapshot(home), before) << line;
    if (line.find("excel command, connect") == std::string::npos &&
        line.find("excel command, close") == std::string::npos &&
        line.find("set path, " + c) == std::string::npos) {
      EXPECT_TRUE(board_has("was refused")) << line;
    }
  }
  // An export folder that did not come through the command (a field of the configuration).
  m.path_for_automatic_spectrum_export = (home / "export").string();
  message_board().clear();
  m.process_script_line("automatic export of measured spectra");
  EXPECT_TRUE(board_has("was refused"));
  EXPECT_EQ(snapshot(home), before);
  EXPECT_FALSE(fs::exists(cfg / "id_key"));
  EXPECT_TRUE(fs::is_empty(cfg / ".config"));
  EXPECT_FALSE(fs::exists(root / "home" / "x"));
  EXPECT_FALSE(fs::exists(home / "export"));
}

TEST_F(trust, file_commands_work_inside_the_configurations_folder_and_a_picked_folder) {
  const fs::path cfg = root / "lab";
  const fs::path picked = root / "picked";
  fs::create_directories(cfg / "copies");
  fs::create_directories(picked);
  write_text(cfg / "data.txt", "lab data\n");
  TVEXOR_98_main m;
  m.configuration_file = (cfg / "received.vx2").string();
  m.process_script_line("copy file, " + cfg.string() + ", data.txt, " + (cfg / "copies").string() + ", 1");
  EXPECT_EQ(read_text(cfg / "copies" / "data.txt"), "lab data\n");

  // Outside until the person picks the folder in a dialog of this session.
  const std::string to_picked = "copy file, " + cfg.string() + ", data.txt, " + picked.string() + ", 1";
  m.process_script_line(to_picked);
  EXPECT_FALSE(fs::exists(picked / "data.txt"));
  ui().queue_answer(picked.string());
  ASSERT_TRUE(user_interaction_service().choose_folder("Export folder", ""));
  m.process_script_line(to_picked);
  EXPECT_EQ(read_text(picked / "data.txt"), "lab data\n");
}

// A failed read followed by a save must never put an empty workbook over a file.
TEST_F(trust, a_file_that_is_no_workbook_is_never_replaced_by_one) {
  const fs::path cfg = root / "lab";
  fs::create_directories(cfg);
  write_text(cfg / "report.txt", "measured by hand\n");
  TVEXOR_98_main m;
  m.configuration_file = (cfg / "received.vx2").string();
  // (The script line lower-cases its file name; the function takes it as it is.)
  EXPECT_FALSE(append_material_data_to_excel_file(m, "glass", (cfg / "report.txt").string()));
  EXPECT_EQ(read_text(cfg / "report.txt"), "measured by hand\n");
  EXPECT_TRUE(board_has("could not be read as a workbook"));
  // A missing file starts a new workbook.
  EXPECT_TRUE(append_material_data_to_excel_file(m, "glass", (cfg / "materials.xlsx").string()));
  EXPECT_TRUE(fs::exists(cfg / "materials.xlsx"));
}

TEST(file_access, paths_are_compared_after_resolving_dots_and_links) {
  const fs::path d = fs::temp_directory_path() / ("file_access_" + std::to_string(::getpid()));
  fs::create_directories(d / "a" / "b");
  fs::create_directories(d / "c");
  fs::create_symlink(d / "c", d / "a" / "to_c");
  EXPECT_TRUE(path_inside_folder((d / "a" / "b" / "f.txt").string(), (d / "a").string()));
  EXPECT_TRUE(path_inside_folder((d / "a").string(), (d / "a/").string()));
  EXPECT_FALSE(path_inside_folder((d / "a" / ".." / "c" / "f").string(), (d / "a").string()));
  EXPECT_FALSE(path_inside_folder((d / "a" / "to_c" / "f").string(), (d / "a").string()));
  EXPECT_FALSE(path_inside_folder((d / "ab").string(), (d / "a").string()));
  EXPECT_FALSE(path_inside_folder("", (d / "a").string()));
  for (const char* bad : {"", ".", "..", "a/b", "a\\b"}) EXPECT_FALSE(single_folder_name(bad)) << bad;
  EXPECT_TRUE(single_folder_name("sample 7"));
  fs::remove_all(d);
}

// ---------------------------------------------------------------------------
// trusted folders

TEST_F(trust, an_untrusted_configuration_loads_with_its_scripts_off_until_its_folder_is_trusted) {
  const std::string file = configuration_with_script(root / "mail", {"set sample description, script ran"}, true);
  {
    TVEXOR_98_main r;
    ASSERT_TRUE(r.load_configuration_file(file));
    EXPECT_NE(r.engine_settings::sample_description, "script ran");
    EXPECT_FALSE(r.automation_timer_is_on());
    EXPECT_TRUE(r.configuration_scripts_off);
    EXPECT_TRUE(board_has("does not lie in a trusted folder"));
    // "Run them now" later on.
    r.run_after_loading_actions();
    EXPECT_EQ(r.engine_settings::sample_description, "script ran");
    r.stop_automation_timer();
  }
  program_wide_settings().trusted_configuration_folders = (root / "mail").string();
  TVEXOR_98_main t;
  ASSERT_TRUE(t.load_configuration_file(file));
  EXPECT_EQ(t.engine_settings::sample_description, "script ran");
  EXPECT_TRUE(t.automation_timer_is_on());
  EXPECT_FALSE(t.configuration_scripts_off);
  t.stop_automation_timer();
}

TEST_F(trust, the_window_asks_once_and_can_run_the_scripts_or_trust_the_folder) {
  const std::string file = configuration_with_script(root / "mail", {"set sample description, script ran"});
  auto* person = new scripted_person;
  set_user_interaction_service(std::unique_ptr<user_interaction>(person));

  person->queue_answer("0");  // leave them off
  TVEXOR_98_main a;
  ASSERT_TRUE(a.load_configuration_file(file));
  EXPECT_NE(a.engine_settings::sample_description, "script ran");
  ASSERT_EQ(person->log().size(), 1u);

  person->clear_log();
  person->queue_answer("1");  // run them now, folder stays untrusted
  TVEXOR_98_main b;
  ASSERT_TRUE(b.load_configuration_file(file));
  EXPECT_EQ(b.engine_settings::sample_description, "script ran");
  EXPECT_EQ(person->log().size(), 1u);
  EXPECT_FALSE(configuration_in_trusted_folder(file));

  person->clear_log();
  person->queue_answer("2");  // trust the folder
  TVEXOR_98_main c;
  ASSERT_TRUE(c.load_configuration_file(file));
  EXPECT_EQ(c.engine_settings::sample_description, "script ran");
  EXPECT_TRUE(configuration_in_trusted_folder(file));
  // The setting was stored: a fresh read of the settings file has it.
  program_settings stored;
  ASSERT_TRUE(load_default_values(application_directory(), stored));
  EXPECT_EQ(split_folder_list(stored.trusted_configuration_folders), std::vector<std::string>{(root / "mail").string()});

  // Trusted now: no question.
  person->clear_log();
  TVEXOR_98_main d;
  ASSERT_TRUE(d.load_configuration_file(file));
  EXPECT_TRUE(person->log().empty());
  EXPECT_EQ(d.engine_settings::sample_description, "script ran");
}

// The page elements that open a file with the desktop's program: a file
// outside the permitted folders is never opened; an untrusted configuration
// opens nothing by itself, unattended or when the person leaves it closed,
// and opens it when the person allows it (the question of its scripts).
TEST_F(trust, launching_external_files_keeps_to_the_permitted_folders_and_the_trust_decision) {
  const fs::path mail = root / "mail";
  const std::string file = configuration_with_script(mail, {"set sample description, script ran"});
  const fs::path home = root / "home";
  fs::create_directories(home);
  write_text(home / "tool.sh", "#!/bin/sh\n");
  write_text(mail / "readme.txt", "read me\n");
  fs::create_symlink(home / "tool.sh", mail / "link.sh");
  const std::string inside = (mail / "readme.txt").string();
  struct row {
    std::string target;
    bool trusted;      // the configuration's folder is trusted
    bool opened;       // may be opened
    const char* told;  // part of the refusal
  };
  const std::vector<row> rows = {
      {inside, true, true, ""},
      {"https://example.org/manual.pdf", true, true, ""},
      {(home / "tool.sh").string(), true, false, "was refused"},
      {(mail / ".." / "home" / "tool.sh").string(), true, false, "was refused"},
      {(mail / "link.sh").string(), true, false, "was refused"},
      {"", true, false, "no file is named"},
      {inside, false, false, "does not lie in a trusted folder"},
      {"https://example.org/manual.pdf", false, false, "does not lie in a trusted folder"},
      {(home / "tool.sh").string(), false, false, "was refused"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.target + (r.trusted ? " (trusted)" : " (untrusted)"));
    program_wide_settings().trusted_configuration_folders = r.trusted ? mail.string() : std::string();
    TVEXOR_98_main m;
    ASSERT_TRUE(m.load_configuration_file(file));
    const std::string refusal = m.external_file_refusal(r.target);
    EXPECT_EQ(refusal.empty(), r.opened) << refusal;
    if (!r.opened) {
      EXPECT_NE(refusal.find(r.told), std::string::npos) << refusal;
    }
  }

  // In the window the person decides: leave it closed, open it now, or trust the folder.
  program_wide_settings().trusted_configuration_folders.clear();
  auto* person = new scripted_person;
  set_user_interaction_service(std::unique_ptr<user_interaction>(person));
  person->queue_answer("0");  // the scripts stay off at the load
  TVEXOR_98_main w;
  ASSERT_TRUE(w.load_configuration_file(file));
  person->queue_answer("0");
  EXPECT_NE(w.external_file_refusal(inside), "");
  person->queue_answer("1");
  EXPECT_EQ(w.external_file_refusal(inside), "");
  EXPECT_FALSE(configuration_in_trusted_folder(file));
  // Allowing does not reach outside the permitted folders: nobody is asked.
  person->clear_log();
  EXPECT_NE(w.external_file_refusal((home / "tool.sh").string()), "");
  EXPECT_TRUE(person->log().empty());
  person->queue_answer("2");
  EXPECT_EQ(w.external_file_refusal(inside), "");
  EXPECT_TRUE(configuration_in_trusted_folder(file));
  // Scripts the person let run at the load open files without a question.
  program_wide_settings().trusted_configuration_folders.clear();
  person->queue_answer("1");
  TVEXOR_98_main v;
  ASSERT_TRUE(v.load_configuration_file(file));
  person->clear_log();
  EXPECT_EQ(v.external_file_refusal(inside), "");
  EXPECT_TRUE(person->log().empty());
}

// Script commands that start a program on a file (the workbook's program,
// the file manager) follow the same decision when a person clicks the
// configuration's script element: an untrusted configuration starts
// nothing, unattended or when the person leaves it closed; once the
// folder is trusted (or the person allows it) the program is started.
TEST_F(trust, script_commands_that_start_a_program_follow_the_trust_decision) {
  const fs::path mail = root / "mail";
  fs::create_directories(mail);
  const fs::path book = mail / "book.xlsx";
  {
    Treport_window b;
    b.write_cell_text(b.active_sheet_name(), 1, 1, "alpha");
    ASSERT_TRUE(b.savetofile(book.string(), "2007"));
  }
  const std::vector<std::string> script = {"excel command, connect", "excel command, open, " + book.string(),
                                           "excel command, show",
                                           "open explorer and show file, " + book.string()};
  const std::string file = configuration_with_script(mail, script);

  struct started_programs {
    std::vector<std::string> workbook, folder;
  };
  // Stand-ins for the desktop's programs, installed before the load (a
  // trusted configuration's after-loading script runs the same lines).
  auto stand_ins = [](TVEXOR_98_main& m) {
    auto started = std::make_shared<started_programs>();
    m.script_operations().excel().open_with_default_program = [started](const std::string& f) {
      started->workbook.push_back(f);
      return true;
    };
    m.script_operations().show_in_file_manager = [started](const std::string& f) {
      started->folder.push_back(f);
      return true;
    };
    return started;
  };
  // A person clicks the configuration's script element.
  auto click = [](TVEXOR_98_main& m) {
    message_board().clear();
    auto* element = dynamic_cast<script_view*>(m.views->page(0)->the_list.at(0).get());
    ASSERT_NE(element, nullptr);
    element->click(1, 1, false);
  };

  {
    TVEXOR_98_main m;
    const auto started = stand_ins(m);
    ASSERT_TRUE(m.load_configuration_file(file));
    ASSERT_TRUE(m.configuration_scripts_off);
    click(m);
    EXPECT_TRUE(started->workbook.empty());
    EXPECT_TRUE(started->folder.empty());
    EXPECT_TRUE(board_has("Excel command, show: The configuration"));
    EXPECT_TRUE(board_has("Open explorer and show file: The configuration"));
    EXPECT_TRUE(board_has("does not lie in a trusted folder"));
  }

  // In the window: leaving it closed starts nothing, allowing it starts it.
  auto* person = new scripted_person;
  set_user_interaction_service(std::unique_ptr<user_interaction>(person));
  {
    TVEXOR_98_main m;
    const auto started = stand_ins(m);
    person->queue_answer("0");  // scripts off at the load
    ASSERT_TRUE(m.load_configuration_file(file));
    person->queue_answer("0");
    person->queue_answer("0");
    click(m);
    EXPECT_TRUE(started->workbook.empty());
    EXPECT_TRUE(started->folder.empty());
    person->queue_answer("1");
    person->queue_answer("1");
    click(m);
    EXPECT_EQ(started->workbook, std::vector<std::string>{book.string()});
    EXPECT_EQ(started->folder, std::vector<std::string>{book.string()});
    EXPECT_FALSE(configuration_in_trusted_folder(file));
  }
  set_user_interaction_service(std::make_unique<headless_interaction>());

  // Unattended again, with the folder trusted: started without a question,
  // by the after-loading script and by the click.
  program_wide_settings().trusted_configuration_folders = mail.string();
  TVEXOR_98_main t;
  const auto started = stand_ins(t);
  ASSERT_TRUE(t.load_configuration_file(file));
  click(t);
  const std::vector<std::string> twice{book.string(), book.string()};
  EXPECT_EQ(started->workbook, twice);
  EXPECT_EQ(started->folder, twice);
  EXPECT_FALSE(board_has("was refused"));
  EXPECT_FALSE(board_has("does not lie in a trusted folder"));
}

TEST_F(trust, automation_loads_never_ask_and_keep_an_untrusted_configurations_scripts_off) {
  const std::string file = configuration_with_script(root / "mail", {"set sample description, script ran"});
  auto* person = new scripted_person;
  set_user_interaction_service(std::unique_ptr<user_interaction>(person));
  TVEXOR_98_main m;
  m.automation_target().load_configuration_file(file);
  EXPECT_TRUE(person->log().empty());
  EXPECT_NE(m.engine_settings::sample_description, "script ran");
  EXPECT_EQ(m.load_script_trust, TVEXOR_98_main::script_trust::ask);

  // The station's engines: the installation's database named in the environment is trusted.
  environment.set(trusted_folders_variable, (root / "mail").string());
  TVEXOR_98_main s;
  s.automation_target().load_configuration_file(file);
  EXPECT_EQ(s.engine_settings::sample_description, "script ran");
}

// --batch only checks that a file loads: not even a trusted file runs its script there.
TEST_F(trust, batch_runs_no_script_even_of_a_trusted_configuration) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  const fs::path folder = root / "trusted";
  fs::create_directories(folder / "out");
  write_text(folder / "seed.txt", "seed\n");
  const std::string file = configuration_with_script(
      folder, {"copy file, " + folder.string() + ", seed.txt, " + (folder / "out").string() + ", 1"});

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromUtf8(trusted_folders_variable), QString::fromStdString(folder.string()));
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(engine_program), {QStringLiteral("--batch"), QString::fromStdString(file)});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_FALSE(fs::exists(folder / "out" / "seed.txt"));

  // The same file in a window of a trusting engine runs the script.
  program_wide_settings().trusted_configuration_folders = folder.string();
  TVEXOR_98_main m;
  ASSERT_TRUE(m.load_configuration_file(file));
  EXPECT_EQ(read_text(folder / "out" / "seed.txt"), "seed\n");
}

// ---------------------------------------------------------------------------
// names, folders and links a received configuration brings

// A spectrum's name from the configuration goes into the automatic export's
// file names: it names no folder, whatever folders the export folder holds.
TEST_F(trust, a_spectrum_name_never_leads_an_automatic_export_out_of_its_folder) {
  const fs::path cfg = root / "lab";
  const fs::path exports = cfg / "export";
  const fs::path outside = root / "outside";
  const std::string name = "x/../../../outside/evil";
  fs::create_directories(exports / "S___x");  // a folder the sender could count on
  fs::create_directories(outside);
  write_text(outside / "evil___0___0___0.xy", "mine\n");
  const auto before = snapshot(outside);

  TVEXOR_98_main m;
  m.configuration_file = (cfg / "received.vx2").string();
  m.path_for_automatic_spectrum_export = exports.string();
  m.engine_settings::sample_description = "S";
  TSpectrum_simulation* s = m.the_spectra->spectrum(0);
  s->change_name(name);
  ASSERT_EQ(s->object_name, name);
  s->set_range(400.0f, 1000.0f, 7, spec_unit_type::nanometer);
  s->experiment->set_data(400.0f, 1000.0f, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f});
  const std::string safe = "S___x__________outside_evil___0___0___0";
  for (const char* extension : {".xy", ".csv", ".xlsx"}) {
    const std::string line = std::string("automatic export of measured spectra") +
                             (extension == std::string(".csv")    ? " to csv files"
                              : extension == std::string(".xlsx") ? " to excel files"
                                                                  : "");
    m.process_script_line(line);
    EXPECT_TRUE(fs::exists(exports / (safe + extension))) << extension;
  }
  // The spectrum's own command, which exports one workbook.
  fs::remove(exports / (safe + ".xlsx"));
  m.process_script_line("object command, " + name + ", automatic export of measured spectrum to excel file");
  EXPECT_TRUE(fs::exists(exports / (safe + ".xlsx")));
  EXPECT_EQ(snapshot(outside), before);

  // An export folder that leads elsewhere through a link is refused for
  // every finished name, and nothing is written there.
  fs::create_symlink(outside, cfg / "to_outside");
  message_board().clear();
  s->change_name("evil");
  m.path_for_automatic_spectrum_export = (cfg / "to_outside").string();
  m.process_script_line("automatic export of measured spectra");
  m.process_script_line("object command, evil, automatic export of measured spectrum to excel file");
  EXPECT_TRUE(board_has("was refused"));
  EXPECT_EQ(snapshot(outside), before);
}

// The database folder a received configuration names keeps to the permitted
// folders, or the person confirms it; unattended it is refused with a
// message and the material export cannot reach it.
TEST_F(trust, a_database_folder_from_a_received_configuration_is_confirmed_or_refused) {
  const fs::path own_db = root / "own_db";
  const fs::path far_db = root / "far_db";
  const fs::path mail = root / "mail";
  for (const fs::path& db : {own_db, far_db, mail / "db"}) {
    fs::create_directories(db / "materials");
    fs::create_directories(db / "coatings");
  }
  auto received = [&](const fs::path& database, const std::string& file_name) {
    program_wide_settings().database_path = database.string();
    TVEXOR_98_main author;
    author.the_df_list->new_item("Gas")->change_name("Fill");
    const std::string file = (mail / file_name).string();
    EXPECT_TRUE(author.save_configuration_file(file));
    return file;
  };
  // The script line that saves the material "Fill" of a loaded configuration.
  auto save_fill = [](TVEXOR_98_main& m) {
    int row = 0;
    for (int i = 0; i < m.the_df_list->item_count(); ++i)
      if (m.the_df_list->the_list[static_cast<std::size_t>(i)]->object_name == "Fill") row = i + 1;
    EXPECT_GT(row, 0);
    return m.process_script_line("save material to database, " + std::to_string(row));
  };
  const std::string far = received(far_db, "far.vx2");
  const std::string near = received(mail / "db", "near.vx2");
  program_wide_settings().database_path = own_db.string();

  {
    // Unattended: refused, the own folder stays, the export goes there.
    TVEXOR_98_main m;
    ASSERT_TRUE(m.load_configuration_file(far));
    EXPECT_EQ(program_wide_settings().database_path, own_db.string());
    EXPECT_TRUE(board_has("names the database folder " + far_db.string()));
    EXPECT_TRUE(save_fill(m));
    EXPECT_TRUE(fs::exists(own_db / "materials" / "Fill.b"));
    EXPECT_TRUE(fs::is_empty(far_db / "materials"));
  }
  {
    // A database folder in the configuration's own folder is taken as it is.
    TVEXOR_98_main m;
    ASSERT_TRUE(m.load_configuration_file(near));
    EXPECT_EQ(program_wide_settings().database_path, (mail / "db").string());
    EXPECT_TRUE(save_fill(m));
    EXPECT_TRUE(fs::exists(mail / "db" / "materials" / "Fill.oc"));
    // Switched for a link out of the permitted folders after the load: the export is refused.
    fs::rename(mail / "db", mail / "db_old");
    fs::create_symlink(far_db, mail / "db");
    message_board().clear();
    save_fill(m);
    EXPECT_TRUE(board_has("Save material to database: "));
    EXPECT_TRUE(fs::is_empty(far_db / "materials"));
  }
  program_wide_settings().database_path = own_db.string();
  auto* person = new scripted_person;
  set_user_interaction_service(std::unique_ptr<user_interaction>(person));
  {
    person->queue_answer("no");
    TVEXOR_98_main m;
    ASSERT_TRUE(m.load_configuration_file(far));
    EXPECT_EQ(program_wide_settings().database_path, own_db.string());
    ASSERT_EQ(person->log().size(), 1u);
    EXPECT_EQ(person->log()[0].caption, "Database folder of a configuration");
  }
  {
    person->queue_answer("yes");
    TVEXOR_98_main m;
    ASSERT_TRUE(m.load_configuration_file(far));
    EXPECT_EQ(program_wide_settings().database_path, far_db.string());
    // The generation of the export: the proposed one, taken (Cancel would write nothing).
    EXPECT_TRUE(save_fill(m));
    EXPECT_TRUE(fs::exists(far_db / "materials" / "Fill.b"));
  }
}

// Trust is decided on the file that was opened: a link on the path switched
// to a trusted folder after the open does not make the received
// configuration's scripts run.
TEST_F(trust, a_link_switched_after_the_open_does_not_make_a_configuration_trusted) {
  const fs::path mail = root / "mail";
  const fs::path trusted = root / "trusted";
  const std::string file = configuration_with_script(mail, {"set sample description, script ran"}, true);
  fs::create_directories(trusted);
  program_wide_settings().trusted_configuration_folders = trusted.string();
  const fs::path box = root / "box";
  fs::create_symlink(mail, box);

  TVEXOR_98_main m;
  m.configuration_replaced = [&] {
    fs::remove(box);
    fs::create_symlink(trusted, box);
  };
  ASSERT_TRUE(m.load_configuration_file((box / "received.vx2").string()));
  m.configuration_replaced = nullptr;
  EXPECT_NE(m.engine_settings::sample_description, "script ran");
  EXPECT_FALSE(m.automation_timer_is_on());
  EXPECT_TRUE(m.configuration_scripts_off);
  EXPECT_TRUE(board_has("does not lie in a trusted folder"));
  EXPECT_EQ(m.configuration_in_use().resolved_file, (mail / "received.vx2").string());
  // And the other way round: the trusted file opened keeps its trust.
  fs::remove(box);
  fs::create_symlink(trusted, box);
  fs::copy_file(file, trusted / "received.vx2");
  TVEXOR_98_main t;
  t.configuration_replaced = [&] {
    fs::remove(box);
    fs::create_symlink(mail, box);
  };
  ASSERT_TRUE(t.load_configuration_file((box / "received.vx2").string()));
  t.configuration_replaced = nullptr;
  EXPECT_EQ(t.engine_settings::sample_description, "script ran");
  t.stop_automation_timer();
}

// The configuration's folder is decided at the load: switching it for a
// link to a home folder while a script waits sends nothing there.
TEST_F(trust, a_configuration_folder_switched_during_a_delay_sends_nothing_elsewhere) {
  const fs::path shared = root / "shared";
  const fs::path home = root / "home";
  fs::create_directories(home / "out");
  write_text(home / "data.txt", "private\n");
  fs::permissions(home / "data.txt", fs::perms::owner_read | fs::perms::owner_write);
  const std::string s = shared.string();
  const std::string file =
      configuration_with_script(shared, {"delay, 20", "copy file, " + s + ", data.txt, " + s + "/out, 1",
                                         "append material to excel file, glass, " + s + "/book.xlsx"});
  fs::create_directories(shared / "out");
  write_text(shared / "data.txt", "lab data\n");
  const auto before = snapshot(home);

  TVEXOR_98_main m;
  ASSERT_TRUE(m.load_configuration_file(file));
  ASSERT_TRUE(m.configuration_scripts_off);
  bool switched = false;
  set_event_pump([&](std::uint32_t) {
    if (!switched) {
      fs::rename(shared, root / "shared_old");
      fs::create_symlink(home, shared);
      switched = true;
    }
    return true;
  });
  message_board().clear();
  m.run_after_loading_actions();  // "Run the scripts now"
  set_event_pump({});
  ASSERT_TRUE(switched);
  EXPECT_EQ(snapshot(home), before);
  EXPECT_TRUE(board_has("Copy file: "));
  EXPECT_TRUE(board_has("Append material to excel file: "));
  EXPECT_FALSE(fs::exists(root / "shared_old" / "out" / "data.txt"));
}

// A configuration whose name was cleared after its load (a download) keeps
// the trust of that load: it is not taken for one made here.
TEST_F(trust, a_configuration_whose_name_was_cleared_keeps_the_trust_of_its_load) {
  const std::string file = configuration_with_script(root / "mail", {"set sample description, script ran"});
  TVEXOR_98_main m;
  EXPECT_EQ(m.external_file_refusal("https://example.org/manual.pdf"), "");  // made here
  ASSERT_TRUE(m.load_configuration_file(file));
  m.configuration_file.clear();
  // The refusal names the file that load read.
  const std::string refusal = m.external_file_refusal("https://example.org/manual.pdf");
  EXPECT_NE(refusal.find("The configuration " + (root / "mail" / "received.vx2").string() +
                         " does not lie in a trusted folder"),
            std::string::npos)
      << refusal;
}

// A configuration loaded again from the snapshot history, or by undo, is
// the configuration the snapshot was taken of: it keeps the trust and the
// folder of that load, whatever its stored name leads to by now and
// whichever configuration is open when it comes back.
TEST_F(trust, a_snapshot_loaded_again_keeps_the_origin_of_its_configuration) {
  const fs::path mail = root / "mail", trusted = root / "trusted", home = root / "home";
  configuration_with_script(mail, {"set sample description, received ran"});
  configuration_with_script(trusted, {"set sample description, own ran"});
  fs::create_directories(home);
  write_text(home / "notes.txt", "my notes\n");
  program_wide_settings().trusted_configuration_folders = trusted.string();
  const fs::path box = root / "box";
  const auto point_box_at = [&](const fs::path& folder) {
    fs::remove(box);
    fs::create_symlink(folder, box);
  };
  const std::string received_name = (box / "received.vx2").string();
  const std::string mail_file = (mail / "received.vx2").string(), own_file = (trusted / "received.vx2").string();
  const std::string address = "https://example.org/manual.pdf";

  TVEXOR_98_main m;
  m.configuration_file.clear();
  m.history_snapshot();  // 1: made here
  point_box_at(mail);
  ASSERT_TRUE(m.load_old_configuration(received_name));  // 2: received, untrusted
  ASSERT_TRUE(m.configuration_scripts_off);
  ASSERT_TRUE(m.load_old_configuration(own_file));  // 3: trusted
  ASSERT_EQ(m.engine_settings::sample_description, "own ran");
  ASSERT_EQ(m.configuration_history_list.size(), 3u);

  // The stored name of the received configuration now leads into the
  // trusted folder, then into a home folder: it stays untrusted, with its
  // scripts off and its own folder.
  for (const fs::path& now : {trusted, home}) {
    SCOPED_TRACE(now.string());
    point_box_at(now);
    message_board().clear();
    ASSERT_TRUE(m.load_history_file(m.configuration_history_list[1]));
    EXPECT_EQ(m.configuration_file, received_name);
    EXPECT_FALSE(m.configuration_in_use().trusted);
    EXPECT_EQ(m.configuration_in_use().resolved_file, mail_file);
    EXPECT_TRUE(m.configuration_scripts_off);
    EXPECT_NE(m.engine_settings::sample_description, "received ran");
    EXPECT_NE(m.external_file_refusal(address).find("does not lie in a trusted folder"), std::string::npos);
    EXPECT_FALSE(m.file_access_refusal("Copy file", (home / "notes.txt").string()).empty());
  }
  // The trusted one and the one made here stay trusted, also when the
  // trusted one's name would lead elsewhere.
  ASSERT_TRUE(m.load_history_file(m.configuration_history_list[2]));
  EXPECT_TRUE(m.configuration_in_use().trusted);
  EXPECT_EQ(m.configuration_in_use().resolved_file, own_file);
  ASSERT_TRUE(m.load_history_file(m.configuration_history_list[0]));
  EXPECT_EQ(m.configuration_file, "");
  EXPECT_TRUE(m.configuration_in_use().trusted);
  EXPECT_EQ(m.external_file_refusal(address), "");

  // Undo from the trusted configuration back to the received one's snapshot:
  // the received content does not take the trust of the one open.
  ASSERT_TRUE(m.load_old_configuration(own_file));  // 4
  m.undo_configuration_change();                    // to 3
  EXPECT_TRUE(m.configuration_in_use().trusted);
  m.undo_configuration_change();  // to 2
  EXPECT_FALSE(m.configuration_in_use().trusted);
  EXPECT_EQ(m.configuration_in_use().resolved_file, mail_file);

  // A line that names a file outside the snapshot folder is refused.
  const std::string outside = fs::relative(mail_file, undo_directory()).string();
  ASSERT_TRUE(fs::exists(undo_directory() + outside)) << outside;
  EXPECT_FALSE(m.load_history_file(outside + "  10:00   " + mail_file));
}

// A snapshot loaded again runs the configuration's after-loading script by
// the trust of the configuration it was taken of, not by the snapshot
// folder's: a trusted configuration comes back by undo and from the history
// with its scripts on, a received one with them off.
TEST_F(trust, a_snapshot_loaded_again_runs_its_scripts_by_the_trust_of_its_configuration) {
  const fs::path trusted = root / "trusted", mail = root / "mail";
  program_wide_settings().trusted_configuration_folders = trusted.string();
  struct row {
    fs::path folder;
    bool scripts_on;
  };
  for (const row& r : {row{trusted, true}, row{mail, false}}) {
    SCOPED_TRACE(r.folder.string());
    const std::string file = configuration_with_script(r.folder, {"set sample description, ran"});
    TVEXOR_98_main m;
    ASSERT_TRUE(m.load_old_configuration(file));  // snapshot 1
    ASSERT_EQ(m.configuration_scripts_off, !r.scripts_on);
    m.engine_settings::sample_description = "edited";
    m.history_snapshot();  // 2
    m.engine_settings::sample_description = "edited again";
    m.history_snapshot();  // 3
    ASSERT_EQ(m.configuration_history_list.size(), 3u);

    m.undo_configuration_change();  // to 2
    EXPECT_EQ(m.configuration_in_use().trusted, r.scripts_on);
    EXPECT_EQ(m.configuration_scripts_off, !r.scripts_on) << "undo";
    EXPECT_EQ(m.engine_settings::sample_description == "ran", r.scripts_on) << "undo";

    m.engine_settings::sample_description = "edited again";
    ASSERT_TRUE(m.load_history_file(m.configuration_history_list[1]));
    EXPECT_EQ(m.configuration_in_use().trusted, r.scripts_on);
    EXPECT_EQ(m.configuration_scripts_off, !r.scripts_on) << "history";
    EXPECT_EQ(m.engine_settings::sample_description == "ran", r.scripts_on) << "history";
  }
}

// Scripts the person ran once do not plant configurations in a trusted
// folder (where they would run unasked); other files may go there, and a
// configuration from a trusted folder may write configurations.
TEST_F(trust, scripts_run_once_do_not_write_configurations_into_trusted_folders) {
  const fs::path mail = root / "mail";
  const fs::path database = root / "database";
  fs::create_directories(database);
  environment.set(trusted_folders_variable, database.string());
  const std::string m_ = mail.string(), d = database.string();
  const std::string file = configuration_with_script(
      mail, {"copy file, " + m_ + ", payload.vx2, " + d + ", 1", "copy file, " + m_ + ", notes.txt, " + d + ", 1"});
  fs::copy_file(file, mail / "payload.vx2");
  write_text(mail / "notes.txt", "notes\n");

  auto* person = new scripted_person;
  set_user_interaction_service(std::unique_ptr<user_interaction>(person));
  person->queue_answer("1");  // run the scripts now
  {
    TVEXOR_98_main m;
    ASSERT_TRUE(m.load_configuration_file(file));
    EXPECT_FALSE(fs::exists(database / "payload.vx2"));
    EXPECT_TRUE(board_has("does not write configurations into a trusted folder"));
    EXPECT_EQ(read_text(database / "notes.txt"), "notes\n");
  }
  // The person trusts the configuration's folder: it is trusted itself now.
  fs::remove(database / "notes.txt");
  person->queue_answer("2");
  TVEXOR_98_main t;
  ASSERT_TRUE(t.load_configuration_file(file));
  EXPECT_TRUE(fs::exists(database / "payload.vx2"));
}

// Every writing route writes through the folder it checked: a folder on the
// way that another process switches for a link to a home folder after the
// check (the hook between check and write) sends nothing there, and the
// write is refused with a message. Without the switch each route writes.
TEST_F(trust, a_folder_switched_for_a_link_after_the_check_sends_no_write_elsewhere) {
  const fs::path cfg = root / "lab";
  const fs::path sub = cfg / "sub";
  const fs::path home = root / "home";
  fs::create_directories(sub);
  fs::create_directories(home);
  write_text(cfg / "data.txt", "lab data\n");
  write_text(home / "data.txt", "mine\n");
  write_text(home / "materials.xlsx", "my workbook\n");
  const auto before = snapshot(home);

  TVEXOR_98_main m;
  TSpectrum_simulation* s = received_with_measured_glass(m, cfg, sub);
  const std::string book = (sub / "materials.xlsx").string();

  struct route {
    const char* name;
    std::function<void()> write;
    fs::path written;  // what the route writes into sub without the switch
  };
  const std::string c = cfg.string(), sb = sub.string();
  const route routes[] = {
      {"copy file", [&] { m.process_script_line("copy file, " + c + ", data.txt, " + sb + ", 1"); },
       sub / "data.txt"},
      {"append material to excel file", [&] { append_material_data_to_excel_file(m, "glass", book); },
       sub / "materials.xlsx"},
      {"excel command, close", [&] { m.process_script_line("excel command, close"); }, sub / "materials.xlsx"},
      {"automatic export of measured spectra", [&] { m.process_script_line("automatic export of measured spectra"); },
       sub / "S___glass___0___0___0.xy"},
      {"the spectrum's export to an excel file",
       [&] { m.process_script_line("object command, glass, automatic export of measured spectrum to excel file"); },
       sub / "S___glass___0___0___0.xlsx"},
      {"the spectrum's automatic export",
       [&] {
         s->automation_export = true;
         s->automation_export_format = 1;
         s->automation_export_file = (sub / "auto.xy").string();
         s->process_automation_step(0, 0, 0);
         s->automation_export = false;
       },
       sub / "auto.xy"},
  };
  const auto prepare = [&](const route& r) {
    // The workbook session of "close" holds a workbook of sub.
    if (std::string(r.name) != "excel command, close") return;
    ASSERT_TRUE(append_material_data_to_excel_file(m, "glass", book));
    m.process_script_line("excel command, connect");
    m.process_script_line("excel command, open, " + book);
    fs::remove(book);
  };
  for (const route& r : routes) {
    SCOPED_TRACE(r.name);
    // Without a switch the route writes into sub.
    prepare(r);
    message_board().clear();
    r.write();
    EXPECT_TRUE(fs::exists(r.written)) << board_text();
    fs::remove_all(sub);
    fs::create_directories(sub);

    prepare(r);
    bool switched = false;
    between_check_and_write() = [&](const std::string&) {
      if (switched) return;
      switched = true;
      fs::rename(sub, cfg / "sub_checked");
      fs::create_symlink(home, sub);
    };
    message_board().clear();
    try {
      r.write();
    } catch (const std::exception&) {
      // A failed excel command ends the script; what it wrote is what counts.
    }
    between_check_and_write() = nullptr;
    EXPECT_TRUE(switched);
    EXPECT_EQ(snapshot(home), before);
    EXPECT_TRUE(board_has("no longer the folder that was checked")) << board_text();
    if (switched) {
      fs::remove(sub);
      fs::rename(cfg / "sub_checked", sub);
    }
    fs::remove_all(sub);
    fs::create_directories(sub);
  }

  // A material saved into the database folder that came with the configuration.
  const fs::path db = cfg / "db";
  for (const char* part : {"materials", "coatings"}) fs::create_directories(db / part);
  program_wide_settings().database_path = db.string();
  std::string with_database = (cfg / "with_database.vx2").string();
  {
    TVEXOR_98_main author;
    author.the_df_list->new_item("Gas")->change_name("Fill");
    ASSERT_TRUE(author.save_configuration_file(with_database));
  }
  program_wide_settings().database_path.clear();  // the load brings it
  TVEXOR_98_main n;
  ASSERT_TRUE(n.load_configuration_file(with_database));
  ASSERT_EQ(program_wide_settings().database_path, db.string());
  int row = 0;
  for (int i = 0; i < n.the_df_list->item_count(); ++i)
    if (n.the_df_list->the_list[static_cast<std::size_t>(i)]->object_name == "Fill") row = i + 1;
  ASSERT_GT(row, 0);
  between_check_and_write() = [&](const std::string&) {
    if (fs::is_symlink(db / "materials")) return;
    fs::rename(db / "materials", db / "materials_checked");
    fs::create_symlink(home, db / "materials");
  };
  message_board().clear();
  n.process_script_line("save material to database, " + std::to_string(row));
  between_check_and_write() = nullptr;
  EXPECT_EQ(snapshot(home), before);
  EXPECT_TRUE(board_has("no longer the folder that was checked")) << board_text();
  EXPECT_TRUE(fs::is_empty(db / "materials_checked"));
}

// Every reading route reads through the folder it checked: a folder that is
// switched for a link after the check of the read (to a home folder with a
// 0600 file, or to the program's settings folder) brings nothing of there
// into the configuration's folder, even when the folder is back in its place
// before the write, and the read is refused with a message on the board.
TEST_F(trust, a_folder_switched_for_a_link_after_the_check_brings_no_read_from_elsewhere) {
  ASSERT_TRUE(create_user_folders());
  const fs::path cfg = root / "lab";
  const fs::path sub = cfg / "sub";
  const fs::path copies = cfg / "copies";
  const fs::path home = root / "home";
  const fs::path settings = fs::path(application_directory());
  for (const fs::path& f : {sub, copies, home}) fs::create_directories(f);
  write_text(sub / "data.txt", "lab data\n");

  TVEXOR_98_main m;
  TSpectrum_simulation* s = received_with_measured_glass(m, cfg, sub);
  const std::vector<float> lab = s->experiment->y_data;
  ASSERT_TRUE(append_material_data_to_excel_file(m, "glass", (sub / "materials.xlsx").string()));
  m.process_script_line("automatic export of measured spectra");
  ASSERT_TRUE(fs::exists(sub / "S___glass___0___0___0.xy")) << board_text();
  // The places a link may lead to hold files of the same names: the user's
  // own (0600) and the program's settings.
  for (const fs::path& elsewhere : {home, settings})
    for (const auto& e : fs::directory_iterator(sub)) {
      fs::copy_file(e.path(), elsewhere / e.path().filename(), fs::copy_options::overwrite_existing);
      fs::permissions(elsewhere / e.path().filename(), fs::perms::owner_read | fs::perms::owner_write);
    }
  write_text(home / "data.txt", "mine\n");
  write_text(settings / "data.txt", "settings\n");
  const std::vector<float> here(7, 0.9f);

  struct route {
    const char* name;
    std::function<void()> read;
    std::function<bool()> nothing_arrived;
  };
  const std::string workbook = (sub / "materials.xlsx").string();
  const std::string workbook_before = read_text(workbook);
  const route routes[] = {
      {"copy file",
       [&] { m.process_script_line("copy file, " + sub.string() + ", data.txt, " + copies.string() + ", 1"); },
       [&] { return !fs::exists(copies / "data.txt"); }},
      {"append material to excel file", [&] { append_material_data_to_excel_file(m, "glass", workbook); },
       [&] { return read_text(workbook) == workbook_before; }},
      {"excel command, open",
       [&] {
         m.process_script_line("excel command, connect");
         m.process_script_line("excel command, open, " + workbook);
       },
       [] { return true; }},
      {"automatic import of measured spectra",
       [&] {
         s->experiment->set_data(400.0f, 1000.0f, here);
         m.process_script_line("automatic import of measured spectra");
       },
       [&] { return s->experiment->y_data == here; }},
  };
  for (const fs::path& elsewhere : {home, settings})
    for (const route& r : routes) {
      SCOPED_TRACE(std::string(r.name) + " to " + elsewhere.string());
      const auto before = snapshot(elsewhere);
      bool switched = false;
      const auto put_back = [&] {
        if (!fs::is_symlink(sub)) return;
        fs::remove(sub);
        fs::rename(cfg / "sub_checked", sub);
      };
      between_check_and_read() = [&](const std::string&) {
        if (switched) return;
        switched = true;
        fs::rename(sub, cfg / "sub_checked");
        fs::create_symlink(elsewhere, sub);
      };
      // The folder is back before anything is written.
      between_check_and_write() = [&](const std::string&) { put_back(); };
      message_board().clear();
      try {
        r.read();
      } catch (const std::exception&) {
        // A failed excel command ends the script; what it read is what counts.
      }
      between_check_and_read() = nullptr;
      between_check_and_write() = nullptr;
      put_back();
      EXPECT_TRUE(switched);
      EXPECT_TRUE(r.nothing_arrived()) << board_text();
      EXPECT_EQ(snapshot(elsewhere), before);
      EXPECT_TRUE(board_has("no longer the folder that was checked")) << board_text();
      fs::remove(copies / "data.txt");
    }
  // Without a switch every route reads.
  m.process_script_line("copy file, " + sub.string() + ", data.txt, " + copies.string() + ", 1");
  EXPECT_EQ(read_text(copies / "data.txt"), "lab data\n");
  s->experiment->set_data(400.0f, 1000.0f, here);
  m.process_script_line("automatic import of measured spectra");
  EXPECT_EQ(s->experiment->y_data, lab);
}

// The bulk analysis folders are checked when a script names them and used
// by name later: every folder made, result written, report written and
// marker claimed goes through the folder that is checked then, so a folder
// switched for a link in between (long before, or right after the check)
// makes and changes nothing where the link leads, with a refusal on the board.
TEST_F(trust, bulk_analysis_folders_keep_to_the_permitted_folders_when_they_are_used) {
  const fs::path cfg = root / "lab";
  const fs::path bulk = cfg / "bulk";
  const fs::path home = root / "home";
  fs::create_directories(bulk);
  fs::create_directories(home / "s1" / "m1");
  write_text(home / "s1" / "m1" / "a_001.res", "fit deviation: \t1\n");
  write_text(home / "s1" / "m1" / "a_001.txt", "");
  write_text(home / "s1" / "a_001.txt", "400 0.1\n500 0.2\n");
  const auto before = snapshot(home);

  TVEXOR_98_main m;
  m.configuration_file = (cfg / "received.vx2").string();
  for (const char* line : {"set path, ", "set sample, s1", "set method, m1"})
    m.process_script_line("bulk analysis command, " + std::string(line) +
                          (std::string(line) == "set path, " ? bulk.string() : std::string()));
  ASSERT_EQ(bulk_analysis_path(), bulk.string());

  // Switched for a link before the command (a delayed switch) or right after
  // its check (a race): `folder` leads to `elsewhere` while the line runs.
  const auto with_switch = [&](const fs::path& folder, const fs::path& elsewhere, bool race, const std::string& line) {
    const fs::path kept = folder.string() + "_kept";
    const auto flip = [&] {
      if (fs::is_symlink(folder)) return;
      fs::rename(folder, kept);
      fs::create_symlink(elsewhere, folder);
    };
    if (race)
      between_check_and_write() = [&](const std::string&) { flip(); };
    else
      flip();
    message_board().clear();
    m.process_script_line(line);
    between_check_and_write() = nullptr;
    const bool switched = fs::is_symlink(folder);
    if (switched) {
      fs::remove(folder);
      fs::rename(kept, folder);
    }
    return switched;
  };
  struct route {
    const char* line;
    bool race;
  };
  const std::string results = "bulk analysis command, write results file, " + (bulk / "s1" / "m1" / "r.res").string();
  const route routes[] = {
      {"bulk analysis command, start", false},
      {"bulk analysis command, start", true},
      {results.c_str(), true},
      {"bulk analysis write report", false},
      {"bulk analysis do one fit", false},
  };
  for (const route& r : routes) {
    SCOPED_TRACE(std::string(r.line) + (r.race ? " (race)" : " (delayed)"));
    // The sample folder stands for the run, save for "start", which makes it.
    const bool start = std::string(r.line).ends_with("start");
    if (start) fs::remove_all(bulk / "s1");
    else fs::create_directories(bulk / "s1" / "m1");
    const fs::path folder = start ? bulk : bulk / "s1";
    EXPECT_TRUE(with_switch(folder, start ? home : home / "s1", r.race, r.line));
    EXPECT_EQ(snapshot(home), before);
    EXPECT_TRUE(board_has(" was refused")) << board_text();
  }
  // New spectra of a transfer folder that is switched for a link after it
  // was named stay where the link leads, and nothing is taken from there.
  const std::string asc = "PE\n1\n2\n3\n4\n5\n6\n7\ns1_spot 1\n";
  fs::create_directories(home / "transfer");
  write_text(home / "transfer" / "spot1.asc", asc);
  const auto with_transfer = snapshot(home);
  fs::create_directories(bulk / "transfer");
  for (const std::string& line :
       {std::string("set file processing mode, 2"), "set transfer folder, " + (bulk / "transfer").string()})
    m.process_script_line("bulk analysis command, " + line);
  EXPECT_TRUE(with_switch(bulk / "transfer", home / "transfer", false,
                          "bulk analysis command, move new spectra to sample folder"));
  EXPECT_EQ(snapshot(home), with_transfer);
  EXPECT_FALSE(fs::exists(bulk / "s1" / "spot1.asc"));
  EXPECT_TRUE(board_has(" was refused")) << board_text();
  write_text(bulk / "transfer" / "spot1.asc", asc);
  m.process_script_line("bulk analysis command, move new spectra to sample folder");
  EXPECT_TRUE(fs::exists(bulk / "s1" / "spot1.asc")) << board_text();
  EXPECT_FALSE(fs::exists(bulk / "transfer" / "spot1.asc"));
  fs::remove_all(home / "transfer");
  m.process_script_line("bulk analysis command, set file processing mode, 0");

  // Without a switch the folders are made and the result is written.
  fs::remove_all(bulk / "s1");
  m.process_script_line("bulk analysis command, start");
  EXPECT_TRUE(fs::is_directory(bulk / "s1" / "m1"));
  m.process_script_line(results);
  EXPECT_TRUE(fs::exists(bulk / "s1" / "m1" / "r.res")) << board_text();
  m.process_script_line("bulk analysis write report");
  EXPECT_TRUE(fs::exists(bulk / "s1" / "m1" / "s1.csv")) << board_text();
}

// The configuration's folder of Quenta csv files keeps to the permitted
// folders like every folder a configuration names: a stored folder elsewhere
// is refused before anything is read or made, and one inside that is
// switched for a link after the check gets nothing.
TEST_F(trust, a_stored_quenta_csv_folder_keeps_to_the_permitted_folders) {
  const fs::path cfg = root / "lab";
  const fs::path home = root / "home";
  const std::string csv =
      "Result Channel;first line is not looked at\n"
      "header\n"
      "Result Channel;Rf\n"
      "a;Plate Id;c;d;x;y;400;500;600\n"
      "r;7;c;d;2;31;0.1;0.2;0.3\n";
  for (const fs::path& f : {home, cfg / "quenta"}) {
    fs::create_directories(f / "line1");
    write_text(f / "line1" / "run.csv", csv);
  }
  const auto before = snapshot(home);
  TVEXOR_98_main m;
  m.configuration_file = (cfg / "received.vx2").string();
  m.quenta_51_path_search = false;
  const auto prepare = [&](const fs::path& folder) {
    m.quenta_51_path = folder.string();
    message_board().clear();
    ui().queue_answer("7");
    m.process_script_line("prepare batch fit using quenta csv files");
  };
  prepare(home);
  EXPECT_EQ(snapshot(home), before);
  EXPECT_TRUE(board_has(home.string() + " was refused")) << board_text();

  bool switched = false;
  between_check_and_write() = [&](const std::string&) {
    if (switched) return;
    switched = true;
    fs::rename(cfg / "quenta", cfg / "quenta_kept");
    fs::create_symlink(home, cfg / "quenta");
  };
  prepare(cfg / "quenta");
  between_check_and_write() = nullptr;
  ASSERT_TRUE(switched);
  fs::remove(cfg / "quenta");
  fs::rename(cfg / "quenta_kept", cfg / "quenta");
  EXPECT_EQ(snapshot(home), before);
  EXPECT_TRUE(board_has("no longer the folder that was checked")) << board_text();

  prepare(cfg / "quenta");
  EXPECT_TRUE(fs::exists(cfg / "quenta" / "7" / "7___Rf___2___31___0.xy")) << board_text();
}

// A folder picked in a dialog is held as it was picked: once it is switched
// for a link to a home folder, a received configuration's file command
// neither writes nor reads there.
TEST_F(trust, a_picked_folder_switched_for_a_link_is_no_longer_picked) {
  const fs::path cfg = root / "lab";
  const fs::path picked = root / "picked";
  const fs::path home = root / "home";
  for (const fs::path& f : {cfg / "copies", picked, home}) fs::create_directories(f);
  write_text(cfg / "data.txt", "lab data\n");
  write_text(home / "data.txt", "mine\n");
  const auto before = snapshot(home);
  TVEXOR_98_main m;
  m.configuration_file = (cfg / "received.vx2").string();
  ui().queue_answer(picked.string());
  ASSERT_TRUE(user_interaction_service().choose_folder("Export folder", ""));
  fs::rename(picked, root / "picked_kept");
  fs::create_symlink(home, picked);
  message_board().clear();
  m.process_script_line("copy file, " + cfg.string() + ", data.txt, " + picked.string() + ", 1");
  fs::remove(home / "data.txt");  // the copy never replaces: make room for it
  m.process_script_line("copy file, " + cfg.string() + ", data.txt, " + picked.string() + ", 1");
  EXPECT_FALSE(fs::exists(home / "data.txt"));
  EXPECT_TRUE(board_has("was refused")) << board_text();
  write_text(home / "data.txt", "mine\n");
  m.process_script_line("copy file, " + picked.string() + ", data.txt, " + cfg.string() + "/copies, 1");
  EXPECT_FALSE(fs::exists(cfg / "copies" / "data.txt"));
  EXPECT_EQ(snapshot(home), before);
}

// The program's own per-user folders are no target of file commands, even for
// a trusted configuration whose folder holds them: a snapshot planted in the
// configuration history would come back with the trust of the configuration
// it claims to be taken of, and settings, secrets and templates are the
// program's.
TEST_F(trust, file_commands_never_reach_the_programs_own_folders) {
  ASSERT_TRUE(create_user_folders());
  const std::string config = application_directory();
  write_text(config + "secrets", "password\n");
  // The configuration lies in a trusted folder that holds the per-user folders.
  environment.set(trusted_folders_variable, root.string());
  const std::string file = configuration_with_script(root / "lab", {});
  const fs::path lab = root / "lab";
  write_text(lab / "7", "planted snapshot\n");
  write_text(lab / "default_values.ini", "planted settings\n");
  write_text(lab / "template.xlsx", "planted template\n");

  TVEXOR_98_main m;
  ASSERT_TRUE(m.load_configuration_file(file));
  ASSERT_TRUE(m.configuration_in_use().trusted);
  struct row {
    std::string line;
    std::string must_not_exist;
  };
  const std::string l = lab.string();
  const row rows[] = {
      {"copy file, " + l + ", 7, " + undo_directory() + ", 1", undo_directory() + "7"},
      {"copy file, " + l + ", default_values.ini, " + config + ", 1", config + "default_values.ini"},
      {"copy file, " + l + ", template.xlsx, " + config + ", 1", config + "template.xlsx"},
      {"copy file, " + l + ", 7, " + download_directory() + ", 1", download_directory() + "7"},
      {"copy file, " + l + ", 7, " + upload_directory() + ", 1", upload_directory() + "7"},
      // Nor are the secrets read out of them.
      {"copy file, " + config + ", secrets, " + l + ", 1", (lab / "secrets").string()},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    message_board().clear();
    m.process_script_line(r.line);
    EXPECT_FALSE(fs::exists(r.must_not_exist));
    EXPECT_TRUE(board_has("lies in the program's own folders"));
  }
  EXPECT_FALSE(append_material_data_to_excel_file(m, "glass", config + "template.xlsx"));
  EXPECT_FALSE(fs::exists(config + "template.xlsx"));
  // The snapshot numbered 7 is not there to be loaded from the history.
  EXPECT_FALSE(m.load_history_file("7  10:00   " + file));
  // The data folder itself and the automatic export folder stay permitted.
  m.process_script_line("copy file, " + l + ", 7, " + application_data_directory() + ", 1");
  EXPECT_TRUE(fs::exists(application_data_directory() + "7"));
  EXPECT_EQ(m.file_write_refusal("Export", config + "automatic_spectrum_export/x.spc"), "");
}

// ---------------------------------------------------------------------------
// further engine instances

namespace {
// A stand-in instance: an automation server in this process.
struct stand_in {
  automation_server server;
  stand_in() {
    using k = member_kind;
    auto none = [](const auto&) { return automation_value(); };
    server.add_member("hide", k::call, {}, none);
    server.add_member("prepare_shutdown", k::call, {}, none);
    server.add_member("configuration_file", k::put, {argument_type::string}, none);
  }
};
}  // namespace

TEST_F(trust, instances_are_capped_and_a_further_instance_starts_none) {
  std::vector<std::unique_ptr<stand_in>> engines;
  std::vector<std::unique_ptr<automation_client>> servers;
  std::string method = "method.vx2";
  int creations = 0, processes = 0;
  auto make = [&] {
    return external_instances(
        servers, method,
        [&]() -> std::unique_ptr<automation_client> {
          ++creations;
          ++processes;
          engines.push_back(std::make_unique<stand_in>());
          const std::string path = (root / ("e" + std::to_string(engines.size()) + ".sock")).string();
          EXPECT_TRUE(engines.back()->server.listen(path));
          return connect_automation_socket(path);
        },
        [&] { return processes; }, [](unsigned) {});
  };
  program_wide_settings().maximum_engine_instances = 2;
  make().generate_ole_servers(5);
  EXPECT_EQ(creations, 2);
  EXPECT_EQ(servers.size(), 2u);
  EXPECT_TRUE(board_has("5 asked for, 2 started"));

  make().generate_ole_servers(0);
  creations = 0;
  environment.set(further_instance_variable, "1");
  EXPECT_TRUE(started_as_further_instance());
  make().generate_ole_servers(3);
  EXPECT_EQ(creations, 0);
  EXPECT_TRUE(servers.empty());
  EXPECT_TRUE(board_has("starts no instances of its own"));
}

TEST_F(trust, a_configuration_keeps_the_number_of_instances_asked_for) {
  program_wide_settings().maximum_engine_instances = 0;  // none may start here
  TVEXOR_98_main m;
  m.generate_ole_servers(3);
  EXPECT_EQ(m.external_ole_servers_number_of(), 0);
  const std::string file = (root / "asks_three.vx2").string();
  ASSERT_TRUE(m.save_configuration_file(file));
  TVEXOR_98_main r;
  ASSERT_TRUE(r.load_configuration_file(file));
  EXPECT_EQ(r.external_ole_servers_wanted_number_of, 3);
  EXPECT_EQ(r.external_ole_servers_number_of(), 0);
}

namespace {
// The ids of the processes whose parent is pid.
std::vector<int> children_of(std::int64_t pid) {
  std::vector<int> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    long long parent = 0;
    rest >> state >> parent;
    if (parent == pid) out.push_back(std::stoi(name));
  }
  return out;
}
}  // namespace

// A configuration naming itself as the method of its further instances:
// each instance loads it and would start instances of its own.
TEST_F(trust, a_self_naming_configuration_starts_only_the_first_generation_of_instances) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  settings_lines lines;
  write_string_to_strings(engine_progid, lines, engine_program);
  fs::create_directories(root / "config" / "AUTOMATION");
  std::string error;
  ASSERT_TRUE(write_settings_file((root / "config" / "AUTOMATION" / "automation_servers.ini").string(), lines, &error))
      << error;
  program_wide_settings().maximum_engine_instances = 2;

  const std::string file = (root / "self.vx2").string();
  {
    TVEXOR_98_main author;
    author.external_ole_servers_wanted_number_of = 2;
    author.external_ole_servers_method = file;
    ASSERT_TRUE(author.save_configuration_file(file));
  }
  TVEXOR_98_main m;
  ASSERT_TRUE(m.load_configuration_file(file));
  ASSERT_EQ(m.external_ole_servers_number_of(), 2);
  // Each instance has loaded the file (the put returns after the load);
  // give a start of its own time to show.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  for (const auto& instance : m.external_ole_servers) {
    ASSERT_TRUE(instance);
    const std::int64_t pid = instance->process_id();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(children_of(pid).empty()) << "instance " << pid << " started engines of its own";
  }
  m.prepare_shutdown();
}
