// The small files the engine reads beside configurations (a fit parameter
// file in JSON, the sample description of automatic imports, the list of
// recent configurations, a presentation's page list, the substrate update's
// index and n,k tables, the head of a bulk analysis measurement): each one
// of 2 GiB (sparse: no disk is used) is refused at once with its limit in
// the message and changes nothing, in a process that could not hold it; a
// file of normal size is still read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bulk_analysis_folders.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/huge_files.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "engine/automation_timer.h"
#include "engine/bulk_analysis.h"
#include "engine/engine_automation.h"
#include "engine/fit_parameter_json.h"
#include "engine/script_commands_automation.h"
#include "engine/substrate_wizard.h"
#include "engine/engine_model.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A sparse file of 2 GiB at p.
void write_huge(const fs::path& p) {
  fs::create_directories(p.parent_path());
  huge_file(p.parent_path(), p.filename().c_str());
}

bool told(const std::string& part) {
  for (const auto& l : message_board().lines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

bool told_refusal(const std::string& kind, const std::string& limit) {
  for (const auto& l : message_board().lines())
    if (refused_with(l, kind, limit)) return true;
  return false;
}

class ReceivedSmallFiles : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    dir = make_test_folder("engine_small_files");
    // The recent list lives in the application folder: this test's own, so
    // the person's list is never touched and parallel tests do not meet.
    config_home.emplace("XDG_CONFIG_HOME", (dir / "config").string());
    saved_path = bulk_analysis_path();
    saved_state = bulk_analysis();
    message_board().clear();
  }
  void TearDown() override {
    bulk_analysis_path() = saved_path;
    bulk_analysis() = saved_state;
    std::error_code ec;
    fs::remove_all(dir, ec);
    config_home.reset();
  }
  static fs::path recent_list() { return file_in_application_directory("recent filenames.txt"); }
  // A table material of two points for the substrate update.
  nv_dielectric_function& substrate_material() {
    auto* df = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
    df->object_name = "substrate";
    df->set_range(400.0f, 800.0f, 2, spec_unit_type::nanometer);
    m.automatic_substrate_update_material = "substrate";
    m.path_for_automatic_substrate_update = (dir / "substrate").string();
    return *df;
  }

  TVEXOR_98_main m;
  fs::path dir;
  std::string saved_path;
  bulk_analysis_state saved_state;
  std::optional<scoped_environment_variable> config_home;
};

}  // namespace

TEST_F(ReceivedSmallFiles, HugeFilesAreRefusedWithTheirLimitAndChangeNothing) {
  auto& df = substrate_material();
  const int points = df.no_points;
  m.filenames = {"/kept/one.vx2"};
  m.presentation_page_names = {"kept.vx2"};
  const std::string presentation_path = m.presentation_path;

  struct refusal {
    const char* what;
    std::function<void()> make;
    std::function<bool()> refused_and_unchanged;  // run in the bounded child
    const char* kind;
    const char* limit;
  };
  const std::vector<refusal> cases{
      {"fit parameter file in JSON", [&] { write_huge(dir / "huge.json"); },
       [&] {
         try {
           json_import_fit_parameters(m.automation_target(), (dir / "huge.json").string());
         } catch (const std::runtime_error& e) {
           message_board_message(e.what());
           return true;
         }
         return false;
       },
       "fit parameter set", "4 MB"},
      {"sample description", [&] { write_huge(sample_info_file((dir / "export").string())); },
       [&] {
         sample_info info{"kept", 1, 2, 3};
         load_sample_description_from_folder((dir / "export").string(), info);
         return info.description == "kept" && info.x == 1 && info.y == 2 && info.z == 3;
       },
       "sample description", "1 MB"},
      {"list of recent configurations", [&] { write_huge(recent_list()); },
       [&] {
         m.update_menu();
         return m.filenames == std::vector<std::string>{"/kept/one.vx2"};
       },
       "list of recent files", "1 MB"},
      {"page list of a presentation", [&] { write_huge(dir / "show" / "the_show.txt"); },
       [&] {
         return !m.open_presentation((dir / "show").string()) &&
                m.presentation_page_names == std::vector<std::string>{"kept.vx2"} &&
                m.presentation_path == presentation_path;
       },
       "page list", "1 MB"},
      {"index of the substrate update", [&] { write_huge(dir / "substrate" / "last_index.txt"); },
       [&] { return automatic_substrate_update_last_index(m) == 0 && !automatic_substrate_update_do_it(m); },
       "index file", "1 MB"},
      {"n,k table of the substrate update",
       [&] {
         write_text(dir / "substrate" / "last_index.txt", "3\r\n");
         write_huge(dir / "substrate" / "3.nk");
       },
       [&] { return !automatic_substrate_update_do_it(m) && df.no_points == points && !df.data_changed; },
       "table of optical constants", "64 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    df.data_changed = false;
    c.make();
    message_board().clear();
    EXPECT_TRUE(in_bounded_child([&] { return c.refused_and_unchanged() && told_refusal(c.kind, c.limit); }))
        << "read (or not refused with its limit)";
  }
}

// The counterparts of normal size are read as before.
TEST_F(ReceivedSmallFiles, FilesOfNormalSizeAreRead) {
  auto& df = substrate_material();
  write_text(sample_info_file((dir / "export").string()), "Pane 7\n1.5\n2\n3\n");
  sample_info info{"kept", 0, 0, 0};
  load_sample_description_from_folder((dir / "export").string(), info);
  EXPECT_EQ(info.description, "Pane 7");
  EXPECT_FLOAT_EQ(info.x, 1.5f);

  write_text(recent_list(), "/read/one.vx2\n/read/two.vx2\n");
  m.update_menu();
  EXPECT_EQ(m.filenames, (std::vector<std::string>{"/read/one.vx2", "/read/two.vx2"}));

  write_text(dir / "show" / "the_show.txt", "first.vx2\r\nsecond.vx2\r\n");
  ASSERT_TRUE(m.open_presentation((dir / "show").string()));
  EXPECT_EQ(m.presentation_page_names, (std::vector<std::string>{"first.vx2", "second.vx2"}));

  write_text(dir / "substrate" / "last_index.txt", "3\r\n");
  write_text(dir / "substrate" / "3.nk", "400 1.5 0\r\n600 1.55 0\r\n800 1.6 0\r\n");
  EXPECT_EQ(automatic_substrate_update_last_index(m), 3);
  EXPECT_TRUE(automatic_substrate_update_do_it(m));
  EXPECT_EQ(df.no_points, 3);
}

// A measurement in the watched folder of the bulk analysis is read no
// further than its head: one of 2 GiB whose head is no head (no line ends)
// names no sample and stays, without being held in memory.
TEST_F(ReceivedSmallFiles, TheBulkAnalysisReadsOnlyTheHeadOfANewMeasurement) {
  m.configuration_file = (dir / "received.vx2").string();  // the bulk folders lie beside it
  bulk_analysis_path() = dir.string() + "/";
  bulk_analysis().method = "m";
  bulk_analysis().file_processing_mode = 2;
  bulk_analysis().transfer_folder = (dir / "in").string() + "/";
  write_huge(dir / "in" / "huge.asc");
  EXPECT_TRUE(in_bounded_child([&] {
    m.script_operations().bulk().move_new_spectra_to_sample_folder();
    return fs::exists(dir / "in" / "huge.asc") && told("names no sample");
  }, std::size_t{256} << 20));
}
