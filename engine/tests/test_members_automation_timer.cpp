// The automation timer: steps, maximum time and cycles, the logging sheet and
// log file, the interval dialogs, the sample index and the sample
// information file with the automatic folders.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/equation.h"
#include "core/user_interaction.h"
#include "core/tests/null_workbook.h"
#include "core/tests/scripted_person.h"
#include "core/workbook_service.h"
#include "engine/automation_timer.h"
#include "test_members_fake_engine.h"

namespace {

// A workbook that keeps the cells of its sheets.
struct cell_book : null_workbook {
  std::map<std::string, std::map<std::pair<int, int>, std::string>> sheets;
  std::string active;
  bool select_sheet(const std::string& n) override {
    if (!sheets.count(n)) return false;
    active = n;
    return true;
  }
  void make_sure_sheet_exists(const std::string& n) override { sheets[n]; }
  void create_sheet(const std::string& n) override { sheets[n]; }
  int no_sheets() const override { return static_cast<int>(sheets.size()); }
  std::string active_sheet_name() const override { return active; }
  void clear_sheet() override { sheets[active].clear(); }
  std::string read_cell_text(const std::string& s, int r, int c) override {
    auto it = sheets[s].find({r, c});
    return it == sheets[s].end() ? std::string() : it->second;
  }
  bool cell_is_empty(const std::string& s, int r, int c) override { return read_cell_text(s, r, c).empty(); }
  void write_cell_text(const std::string& s, int r, int c, const std::string& t) override { sheets[s][{r, c}] = t; }
  void write_cell_number(const std::string& s, int r, int c, double v) override {
    sheets[s][{r, c}] = general_number_text(v);
  }
  void write_cell_number_and_format(const std::string& s, int r, int c, double v, int d) override {
    sheets[s][{r, c}] = single_to_string(static_cast<float>(v), 0, d);
  }
};

struct step_engine : fake_engine, automation_step_target {
  cell_book book;
  bool with_book = true;
  void acquire_spectra() override { note("acquire"); }
  void spectra_automation_step(std::int32_t t, std::int32_t s, const std::string&) override {
    note("spectra step " + std::to_string(t) + " " + std::to_string(s));
  }
  void views_automation_step(std::int32_t t, std::int32_t s, const std::string&) override {
    note("views step " + std::to_string(t) + " " + std::to_string(s));
  }
  void execute_triggers() override { note("triggers"); }
  workbook_service* workbook() override { return with_book ? &book : nullptr; }
};

std::vector<std::string> steps_of(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const auto& l : log)
    if (l.rfind("spectra step", 0) == 0) out.push_back(l.substr(13));
  return out;
}

TEST(automation_timer, steps_up_to_the_maximum_and_new_cycles) {
  step_engine e;
  automation_timer t(e);
  std::vector<std::string> switches;
  t.on_switch = [&](bool on, std::int32_t ms) { switches.push_back((on ? "on " : "off ") + std::to_string(ms)); };
  t.settings.maximum_time = 3000;
  t.start();
  for (int k = 0; k < 4; ++k) t.tick();
  EXPECT_EQ(steps_of(e.log), (std::vector<std::string>{"0 0", "1000 1", "2000 2", "3000 3"}));
  EXPECT_FALSE(t.is_on());  // the tick at 4000 stopped it without a step
  EXPECT_EQ(switches, (std::vector<std::string>{"on 1000", "off 1000"}));
  t.tick();  // no effect while off
  EXPECT_EQ(steps_of(e.log).size(), 4u);

  e.log.clear();
  t.settings.cycle = true;
  t.start();
  for (int k = 0; k < 4; ++k) t.tick();
  EXPECT_TRUE(t.is_on());
  EXPECT_EQ(steps_of(e.log), (std::vector<std::string>{"0 0", "1000 1", "2000 2", "3000 3", "0 0"}));
  EXPECT_FLOAT_EQ(equation::master_time, 0.0f);
}

TEST(automation_timer, a_step_acquires_recalculates_steps_draws_and_triggers_in_order) {
  step_engine e;
  automation_timer t(e);
  t.settings.acquire = true;
  t.start();
  EXPECT_EQ(e.log, (std::vector<std::string>{"acquire", "spectra step 0 0", "views step 0 0", "triggers"}));
  EXPECT_EQ(e.updates, 1);
  EXPECT_EQ(e.plots, 1);
  t.settings.interval = 250;
  t.tick();
  EXPECT_FLOAT_EQ(equation::master_time, 250.0f);
  t.toggle();
  EXPECT_FALSE(t.is_on());
  EXPECT_EQ(e.updates, 3);  // stop recalculates and redraws
  t.toggle();
  EXPECT_TRUE(t.is_on());
}

TEST(automation_timer, logging_to_the_sheet_and_the_log_file) {
  QTemporaryDir dir;
  step_engine e;
  e.fit_parameters = {{"d", 100.0f, 1.0f, 1}, {"wp", 8000.0f, 1.0f, 0}};
  e.functions = {{"L", 91.5f, 2}};
  e.finals = {{"Rs", 4.25f, 2}};
  automation_timer t(e);
  t.time_text = [] { return "12:00:00"; };
  t.settings.logging = true;
  t.settings.clear_log_file = true;
  t.settings.log_file = dir.path().toStdString() + "/log.csv";
  t.start();
  t.tick();
  auto& sheet = e.book.sheets["Logging"];
  std::vector<std::string> header, row2, row3;
  for (int c = 1; c <= 9; ++c) {
    header.push_back(sheet[{1, c}]);
    row2.push_back(sheet[{2, c}]);
  }
  EXPECT_EQ(header, (std::vector<std::string>{"Time", "Time since start", "Step", "Deviation", "d", "wp", "L", "Rs",
                                              "Memory used"}));
  EXPECT_EQ(std::vector<std::string>(row2.begin(), row2.end() - 1),
            (std::vector<std::string>{"12:00:00", "1.0", "1", "0.5000000", "100.0", "8000", "91.50", "4.25"}));
  EXPECT_FALSE(row2.back().empty());  // memory text
  EXPECT_TRUE((sheet[{3, 1}].empty()));  // the first step's row was replaced by the header

  std::ifstream in(t.settings.log_file);
  std::string h, l, rest;
  std::getline(in, h);
  std::getline(in, l);
  EXPECT_FALSE(std::getline(in, rest));  // the first step's line came before the header
  EXPECT_EQ(h, "Time,Time since start,Step,Deviation,d,wp,L");
  EXPECT_EQ(l, "12:00:00,1000,1,0.5,100,8000,91.5");
  EXPECT_EQ(std::count(l.begin(), l.end(), ','), 6);  // 7 fields

  // Without a sheet no row is written (the line does not create it); the file goes on.
  e.book.sheets.clear();
  t.tick();
  EXPECT_TRUE(e.book.sheets.empty());
  e.with_book = false;
  t.tick();
  std::ifstream again(t.settings.log_file);
  int lines = 0;
  while (std::getline(again, rest)) ++lines;
  EXPECT_EQ(lines, 4);
}

TEST(automation_timer, interval_and_maximum_dialogs_validate) {
  step_engine e;
  automation_timer t(e);
  ui().clear_log();
  // A refused answer is told why and asked again; cancelled, nothing is set.
  ui().queue_answer("0");
  ui().queue_answer("<cancel>");
  EXPECT_FALSE(t.set_interval_dialog());
  EXPECT_EQ(ui().log().end()[-2].text,
            "Selected time interval: 0.  This value is not accepted. Please try again!");
  ui().queue_answer("500");
  EXPECT_TRUE(t.set_interval_dialog());
  EXPECT_EQ(t.settings.interval, 500);
  ui().queue_answer("-1");
  ui().queue_answer("<cancel>");
  EXPECT_FALSE(t.set_maximum_dialog());
  EXPECT_EQ(ui().log().end()[-2].text,
            "Selected time maximum: -1.  This value is not accepted. Please try again!");
  ui().queue_answer("0");
  EXPECT_TRUE(t.set_maximum_dialog());
  EXPECT_EQ(t.settings.maximum_time, 0);
}

TEST(sample_index, names_and_indexes) {
  EXPECT_EQ(generate_sample_description("Plate07", true, 12), "Plate000012");
  EXPECT_EQ(generate_sample_description("Plate07", false, 12), "Plate07000012");
  EXPECT_EQ(generate_sample_description("S", true, 7), "S000007");
  EXPECT_EQ(generate_sample_description("S", true, 1234567), "S1234567");
  EXPECT_EQ(sample_name_without_index("A12345678", true), "A12");  // at most 6 digits
  EXPECT_EQ(sample_index_of("Plate000012"), 12);
  EXPECT_EQ(sample_index_of("Plate"), 0);
}

TEST(sample_index, information_file_and_automatic_folders) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  std::string export_path, update_path;
  EXPECT_FALSE(generate_folders_for_automatic_actions("", export_path, update_path));
  ASSERT_TRUE(generate_folders_for_automatic_actions(base + "/", export_path, update_path));
  EXPECT_EQ(export_path, base + "/spectra/automatic");
  EXPECT_EQ(update_path, base + "/automatic_substrate_update");
  EXPECT_TRUE(std::filesystem::is_directory(export_path));
  EXPECT_TRUE(std::filesystem::is_directory(update_path));

  sample_info info{"Pane 4", 1.5f, -2.25f, 0};
  sample_info read;
  load_sample_description_from_folder(export_path, read);
  EXPECT_EQ(read.description, "---");
  ASSERT_TRUE(store_sample_description_in_folder(export_path, info));
  EXPECT_TRUE(std::filesystem::exists(export_path + "/_____last_sample_info.txt"));
  load_sample_description_from_folder(export_path, read);
  EXPECT_EQ(read.description, "Pane 4");
  EXPECT_FLOAT_EQ(read.x, 1.5f);
  EXPECT_FLOAT_EQ(read.y, -2.25f);
  std::ofstream(sample_info_file(export_path)) << "P\nx\n3\n";
  read = sample_info{"old", 9, 9, 9};
  load_sample_description_from_folder(export_path, read);
  EXPECT_EQ(read.description, "P");
  EXPECT_FLOAT_EQ(read.x, 9.0f);  // a line that does not read leaves the position
  EXPECT_FLOAT_EQ(read.y, 3.0f);
  EXPECT_FLOAT_EQ(read.z, 9.0f);
  // Written on Windows: the description keeps no carriage return.
  std::ofstream(sample_info_file(export_path), std::ios::binary) << "Pane 7\r\n1\r\n2\r\n3\r\n";
  load_sample_description_from_folder(export_path, read);
  EXPECT_EQ(read.description, "Pane 7");
  EXPECT_FLOAT_EQ(read.z, 3.0f);
}

}  // namespace
