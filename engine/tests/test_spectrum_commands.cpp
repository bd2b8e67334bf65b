// The exchange commands of a simulated spectrum as scripts and automation
// clients reach them: "object command" lines of the script language offer
// them to the spectrum by name, the automation members fill the measured data
// they work on; workbook, clipboard and file round trips.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "engine/automation_protocol.h"
#include "engine/automation_server.h"
#include "engine/engine_automation.h"
#include "engine/engine_model.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"
#include "spectra/spectrum_statistics.h"

namespace fs = std::filesystem;

namespace {

automation_reply call(automation_server& server, const std::string& member, std::vector<automation_value> args) {
  automation_request r;
  r.id = 1;
  r.kind = member_kind::call;
  r.member = member;
  r.args = std::move(args);
  return server.dispatch(r);
}

class SpectrumCommands : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    register_engine_automation_members(server, m);
    r = m.the_spectra->spectrum(0);
    r->change_name("R");
    r->set_range(400.0f, 1000.0f, 7, spec_unit_type::nanometer);
    // The measured data come in through the automation member.
    const std::vector<double> values{0.10, 0.12, 0.15, 0.19, 0.24, 0.30, 0.37};
    const automation_reply reply =
        call(server, "import_measured_spectrum_via_variant", {1, 400.0, 1000.0, 7, "nm", automation_value(values)});
    ASSERT_TRUE(reply.ok) << reply.error;
    measured = r->experiment->y_data;
  }
  workbook_service& book() { return *m.workbook(); }

  TVEXOR_98_main m;
  automation_server server;
  TSpectrum_simulation* r = nullptr;
  std::vector<float> measured;
};

TEST_F(SpectrumCommands, MeasuredDataGoToTheWorkbookAndComeBack) {
  // Positions and measured values through the script's writers ...
  book().select_or_create_sheet("Data");
  EXPECT_TRUE(m.process_script_line("object command, R, write spectral positions to workbook, Data, 1, 1, 400, 100, 7"));
  EXPECT_TRUE(m.process_script_line("object command, R, write measured values to workbook, Data, 1, 2, 400, 100, 7"));
  EXPECT_NEAR(book().read_cell_number("Data", 7, 1), 1000.0, 1e-3);
  EXPECT_NEAR(book().read_cell_number("Data", 4, 2), 0.19, 1e-4);
  // ... then the measured data are gone, and the workbook import from the
  // cursor cell brings them back without asking for the range.
  r->delete_measurement();
  ASSERT_EQ(r->experiment->no_points, 1);
  ASSERT_TRUE(book().select_sheet("Data"));
  book().set_selection(1, 1, 1, 1);
  EXPECT_TRUE(m.process_script_line("object command, R, import from workbook"));
  EXPECT_FALSE(r->last_import_failed);
  EXPECT_FALSE(r->experiment->skip_range_dialog_after_import);  // the flag is back
  for (int i = 0; i < 7; ++i) {
    const float x = 400.0f + 100.0f * static_cast<float>(i);
    EXPECT_NEAR(r->experiment->interpol(1e7f / x), measured[static_cast<std::size_t>(i)], 1e-4) << x;
  }
  EXPECT_NEAR(r->experiment->min, 400.0f, 1e-3);
  EXPECT_NEAR(r->experiment->max, 1000.0f, 1e-3);

  // A sheet without data refuses the import and keeps the measured data.
  book().select_or_create_sheet("Empty");
  book().set_selection(1, 1, 1, 1);
  const std::vector<float> kept = r->experiment->y_data;
  EXPECT_TRUE(m.process_script_line("object command, R, import from workbook"));
  EXPECT_TRUE(r->last_import_failed);
  EXPECT_EQ(r->experiment->y_data, kept);
}

TEST_F(SpectrumCommands, CombinedWorkbookExportAndExportXyPutBothSpectraSideBySide) {
  m.update_data();
  r->export_data_to_workbook();
  // The simulated spectrum from A1 on the sheet named after it, the measured
  // spectrum from column 5.
  EXPECT_EQ(book().read_cell_text("R", 1, 2), "R");
  EXPECT_EQ(book().read_cell_text("R", 1, 6), r->experiment->object_name);
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(book().read_cell_number("R", 2 + i, 1), 400.0 + 100.0 * i, 1e-2);
    EXPECT_NEAR(book().read_cell_number("R", 2 + i, 2), r->y_data[static_cast<std::size_t>(i)], 1e-4);
    EXPECT_NEAR(book().read_cell_number("R", 2 + i, 6), measured[static_cast<std::size_t>(i)], 1e-4);
  }
  // "Export xy": position, simulated and measured value from the row below
  // the cursor cell, one column right of it.
  book().select_or_create_sheet("XY");
  book().set_selection(2, 3, 2, 3);  // cursor on B3
  r->export_xy_to_workbook();
  for (int i = 0; i < 7; ++i) {
    EXPECT_NEAR(book().read_cell_number("XY", 4 + i, 3), 400.0 + 100.0 * i, 1e-2) << i;
    EXPECT_NEAR(book().read_cell_number("XY", 4 + i, 4), r->y_data[static_cast<std::size_t>(i)], 1e-4) << i;
    EXPECT_NEAR(book().read_cell_number("XY", 4 + i, 5), measured[static_cast<std::size_t>(i)], 1e-4) << i;
  }
}

TEST_F(SpectrumCommands, ClipboardImportTakesTheGridAndRefusesOtherText) {
  spectrum_record other;
  other.min = 500.0f;
  other.max = 900.0f;
  other.unit = spec_unit_type::nanometer;
  other.values = {0.5f, 0.6f, 0.7f};
  clipboard_service().set_text(clipboard_text(other));
  EXPECT_TRUE(m.process_script_line("object command, R, import from clipboard"));
  EXPECT_FALSE(r->last_import_failed);
  EXPECT_EQ(r->experiment->y_data, other.values);
  EXPECT_FLOAT_EQ(r->experiment->min, 500.0f);
  // The simulation keeps its grid and was recalculated.
  EXPECT_EQ(r->no_points, 7);

  clipboard_service().set_text("no spectrum at all");
  EXPECT_TRUE(m.process_script_line("object command, R, import from clipboard"));
  EXPECT_TRUE(r->last_import_failed);
  EXPECT_EQ(r->experiment->y_data, other.values);
}

TEST_F(SpectrumCommands, ExportOfTheSimulatedSpectrumWritesTheChosenFile) {
  m.update_data();
  const fs::path file = fs::temp_directory_path() / "simulated.std";
  ui().queue_answer(file.string());
  EXPECT_TRUE(m.process_script_line("object command, R, export simulated spectrum"));
  ASSERT_TRUE(fs::exists(file));
  const spectrum_import_result back = import_spectrum_file(file.string(), 1, 0, {});
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back.data->grid.values.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(back.data->grid.values[i], r->y_data[i], 1e-4) << i;
  // A cancelled dialog writes nothing.
  fs::remove(file);
  ui().queue_answer("<cancel>");
  EXPECT_TRUE(m.process_script_line("object command, R, export simulated spectrum"));
  EXPECT_FALSE(fs::exists(file));
}

// The FFT of a fringe spectrum of a 20 micron film with n = 1.5: the power
// spectrum's axis is the optical path 2 n d (10000 i / (4L) micron for bin
// i), so the global peak search finds the fringe peak at 60 micron.
TEST_F(SpectrumCommands, GlobalPeaksOfThePowerSpectrumFindTheFilmThickness) {
  const double n = 1.5, d_cm = 20e-4;
  std::vector<double> fringes;
  for (int i = 0; i < 2001; ++i) {
    const double nu = 500.0 + 4500.0 * i / 2000.0;
    fringes.push_back(0.3 + 0.1 * std::cos(4 * std::numbers::pi * n * d_cm * nu));
  }
  ASSERT_TRUE(call(server, "import_measured_spectrum_via_variant",
                   {1, 500.0, 5000.0, 2001, "1/cm", automation_value(fringes)})
                  .ok);
  float d = 0.0f;
  ASSERT_TRUE(r->evaluate_request("fft thickness 500 5000 1024 5 50 1.5", d));
  EXPECT_NEAR(d, 20.0f, 0.5f);
  global_peaks = {};
  EXPECT_TRUE(m.process_script_line("object command, R, power spectrum get global peaks, 30, 100, 0, 1, 1"));

  ASSERT_GE(global_peaks.number_of, 1);
  EXPECT_NEAR(global_peaks.position[0], 60.0f, 1.0f);  // sorted by height: the strongest first
  global_peaks = {};
  EXPECT_TRUE(m.process_script_line("object command, R, power spectrum get global peaks averaged, 30, 100, 0, 1, 1, 2"));
  ASSERT_GE(global_peaks.number_of, 1);
  EXPECT_NEAR(global_peaks.position[0], 60.0f, 1.0f);
  // An item that does not parse runs nothing.
  global_peaks = {};
  EXPECT_TRUE(m.process_script_line("object command, R, power spectrum get global peaks, 30, x, 0, 1, 1"));
  EXPECT_EQ(global_peaks.number_of, 0);
}

// "object command" joins the items after the name with commas, trimmed and
// in lower case; "simple object command" offers item 3 as written.
TEST_F(SpectrumCommands, ObjectCommandLinesReachTheSpectrumByName) {
  r->experiment->skip_range_dialog_after_import = false;
  EXPECT_TRUE(m.process_script_line("object command, r, Skip Range Dialog After Import"));
  EXPECT_TRUE(r->experiment->skip_range_dialog_after_import);
  EXPECT_TRUE(m.process_script_line("simple object command, R, do range dialog after import, ignored"));
  EXPECT_FALSE(r->experiment->skip_range_dialog_after_import);
  // The plain form joins the further items, so the command is "divide by
  // 100,twice" and matches nothing; the simple form offers item 3 alone.
  EXPECT_TRUE(m.process_script_line("object command, R, Divide By 100, twice"));
  EXPECT_FLOAT_EQ(r->experiment->y_data[0], measured[0]);
  EXPECT_TRUE(m.process_script_line("simple object command, R, Divide By 100, twice"));
  EXPECT_FLOAT_EQ(r->experiment->y_data[0], measured[0] / 100.0f);
  // An unknown name does nothing and the script goes on.
  EXPECT_TRUE(m.process_script_line("object command, nobody, divide by 100"));
}

}  // namespace
