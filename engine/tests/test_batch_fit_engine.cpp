// The batch fit driven by the engine main window: each sample column reads
// its own measured file into the spectrum (a sample measured on the model's
// own thickness gives a zero deviation, samples of other thicknesses do
// not), the results land in the sample's column, a sample whose file is
// missing is reported and skipped, and the script commands run the batch.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "core/folders.h"
#include "core/tests/bounded_memory.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/scripted_person.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/batch_fit_engine.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/report_window.h"
#include "engine/batch_control_columns.h"
#include "engine/customer_imports.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_record.h"
#include "layers/measured_coating_data.h"
#include "simulation/ellipsometry_spectrum.h"

#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

nv_dielectric_function* table_material(TVEXOR_98_main& m, const std::string& name, double n) {
  auto* df = dynamic_cast<nv_dielectric_function*>(m.the_df_list->new_item("Imported dielectric function"));
  df->object_name = name;
  df->set_range(100.0f, 5000.0f, 2, spec_unit_type::nanometer);
  for (int i = 0; i < 2; ++i) df->set_point(i, static_cast<float>(n * n), 0.0f);
  return df;
}

class BatchFitEngine : public ::testing::Test {
 protected:
  const scoped_error_popups popups_{false};
  void SetUp() override {
    dir = fs::temp_directory_path() / "batch_engine";
    fs::create_directories(dir);
    // The configuration's folder holds the batch's input files.
    m.configuration_file = (dir / "batch.vx2").string();
    while (m.the_spectra->item_count() > 0 && m.the_spectra->delete_last_item_no_question()) {}
    Tlayer_controller* stack = m.stacks->stack(0);
    ASSERT_NE(stack, nullptr);
    auto* air = table_material(m, "air", 1.0);
    auto* film_df = table_material(m, "film", 2.0);
    auto* glass = table_material(m, "glass", 1.5);
    stack->grid_row = stack->item_count();
    film = dynamic_cast<simple_layer*>(stack->new_item("Thin film"));
    ASSERT_NE(film, nullptr);
    film->df_ptr = film_df;
    static_cast<simple_layer*>(stack->item(0))->df_ptr = air;
    static_cast<simple_layer*>(stack->item(stack->item_count() - 1))->df_ptr = glass;
    m.the_spectra->grid_row = 1;
    spectrum = dynamic_cast<TSpectrum_simulation*>(m.the_spectra->new_item("R,T,ATR"));
    ASSERT_NE(spectrum, nullptr);
    spectrum->change_name("R");
    spectrum->spectrum_type = 0;
    spectrum->assign_layer_stack_position(0);
    spectrum->set_range(400.0f, 900.0f, 26, spec_unit_type::nanometer);
  }
  void TearDown() override {
    set_exsitu_import_dialog_handler(nullptr);
    fs::remove_all(dir);
  }
  void write(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
  }
  // Runs the batch to its end, letting each fit finish before the tick.
  void run_batch(Tbatch_control& batch) {
    for (int tick = 0; tick < 100 && batch.batch_operation; ++tick) {
      m.wait_for_fit();
      batch_timer_tick(m);
    }
  }

  // Measures the model at a film thickness (nm) into a standard file.
  void measure(const std::string& name, float thickness_nm) {
    film->thickness = thickness_nm * 1e-7f;
    m.update_data();
    spectrum->save_simulated_spectrum_as_measured_spectrum();
    ASSERT_TRUE(spectrum->export_original_experiment((dir / (name + ".std")).string(), 1));
  }

  TVEXOR_98_main m;
  simple_layer* film = nullptr;
  TSpectrum_simulation* spectrum = nullptr;
  fs::path dir;
};

TEST_F(BatchFitEngine, EachSampleReadsItsOwnFileAndAMissingFileIsSkipped) {
  measure("s1", 80.0f);
  measure("s2", 120.0f);
  measure("s3", 160.0f);
  film->thickness = 120.0f * 1e-7f;  // the model sits on sample s2

  Tbatch_control& batch = batch_control_of(m);
  EXPECT_EQ(batch.N(), 1);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  EXPECT_EQ(wb.read_cell_text("Results", 6, 1), "R");
  const std::vector<std::string> names{"s1", "s2", "s3", "gone"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int c = static_cast<int>(i) + 2;
    wb.write_cell_text("Results", 2, c, names[i]);
    wb.write_cell_text("Results", 6, c, names[i]);
  }
  wb.write_cell_text("Input options", 2, 2, dir.string());
  wb.write_cell_number("Input options", 2, 3, 1);
  wb.write_cell_text("Input options", 2, 5, "std");

  message_board().clear();
  batch.go();
  for (int tick = 0; tick < 20 && batch.batch_operation; ++tick) batch_timer_tick(m);
  EXPECT_FALSE(batch.batch_operation);

  const int row = batch.fit_deviation_row();
  EXPECT_EQ(row, 10);
  double d1 = -1, d2 = -1, d3 = -1;
  ASSERT_TRUE(double_from_string(trim(wb.read_cell_text("Results", row, 2)), d1));
  ASSERT_TRUE(double_from_string(trim(wb.read_cell_text("Results", row, 3)), d2));
  ASSERT_TRUE(double_from_string(trim(wb.read_cell_text("Results", row, 4)), d3));
  EXPECT_LT(d2, 1e-7);
  EXPECT_GT(d1, 1e-5);
  EXPECT_GT(d3, 1e-5);
  // The missing sample: reported, not fitted, its deviation left empty.
  EXPECT_TRUE(trim(wb.read_cell_text("Results", row, 5)).empty());
  EXPECT_EQ(wb.read_cell_text("Results", row - 1, 5), "Input not readable");
  bool reported = false;
  for (const std::string& line : message_board().lines())
    if (line.find("gone.std") != std::string::npos) reported = true;
  EXPECT_TRUE(reported);
  EXPECT_EQ(batch.fitted_samples.size(), 3u);
  EXPECT_EQ(batch.skipped_samples.size(), 1u);
}

// The input files a batch page names keep to the permitted folders: a file
// elsewhere is not read, nor one whose folder is switched for a link after
// the check; the sample's spectrum keeps its data and the refusal is on the
// board.
TEST_F(BatchFitEngine, InputFilesKeepToThePermittedFolders) {
  measure("s1", 80.0f);
  const fs::path home = dir.parent_path() / ("batch_engine_home_" + std::to_string(::getpid()));
  const fs::path in = dir / "in";
  for (const fs::path& f : {home, in}) {
    fs::create_directories(f);
    fs::copy_file(dir / "s1.std", f / "s1.std", fs::copy_options::overwrite_existing);
  }
  Tbatch_control& batch = batch_control_of(m);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  wb.write_cell_text("Results", 2, 2, "s1");
  wb.write_cell_text("Results", 6, 2, "s1");
  wb.write_cell_number("Input options", 2, 3, 1);
  wb.write_cell_text("Input options", 2, 5, "std");
  const std::vector<float> kept(spectrum->experiment->y_data.size(), 0.5f);
  const auto board_has = [](const std::string& part) {
    for (const std::string& line : message_board().lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  };

  wb.write_cell_text("Input options", 2, 2, home.string());
  spectrum->experiment->y_data = kept;
  message_board().clear();
  EXPECT_FALSE(batch.loadspectra_at(2));
  EXPECT_EQ(spectrum->experiment->y_data, kept);
  EXPECT_TRUE(board_has(" was refused: it lies outside"));

  wb.write_cell_text("Input options", 2, 2, in.string());
  between_check_and_read() = [&](const std::string&) {
    if (fs::is_symlink(in)) return;
    fs::rename(in, dir / "in_kept");
    fs::create_symlink(home, in);
  };
  message_board().clear();
  EXPECT_FALSE(batch.loadspectra_at(2));
  between_check_and_read() = nullptr;
  ASSERT_TRUE(fs::is_symlink(in));
  fs::remove(in);
  fs::rename(dir / "in_kept", in);
  EXPECT_EQ(spectrum->experiment->y_data, kept);
  EXPECT_TRUE(board_has("no longer the folder that was checked"));

  EXPECT_TRUE(batch.loadspectra_at(2));
  EXPECT_NE(spectrum->experiment->y_data, kept);
  fs::remove_all(home);
}

TEST_F(BatchFitEngine, ScriptCommandsPrepareStartAndStopTheBatch) {
  measure("a", 100.0f);
  EXPECT_TRUE(m.execute_script({"prepare new batch fit"}));
  workbook_service& wb = *m.the_batch_control;
  EXPECT_EQ(wb.read_cell_text("Results", 2, 1), "Name");
  wb.write_cell_text("Results", 2, 2, "a");
  wb.write_cell_text("Results", 6, 2, "a");
  wb.write_cell_text("Input options", 2, 2, dir.string());
  wb.write_cell_number("Input options", 2, 3, 1);
  wb.write_cell_text("Input options", 2, 5, "std");
  EXPECT_TRUE(m.execute_script({"start batch fit"}));
  EXPECT_TRUE(batch_control_of(m).batch_operation);
  EXPECT_TRUE(m.execute_script({"stop batch fit"}));
  EXPECT_FALSE(batch_control_of(m).batch_operation);
}

// Samples held on the "Input spectra" page (path of the first input empty):
// five reflectance spectra simulated at known film thicknesses with noise of
// 0.001, fitted from the best of three pre-fit thicknesses; the thicknesses
// come back within a nanometre. A sample whose column holds no spectrum is
// reported and skipped.
TEST_F(BatchFitEngine, SamplesOnTheInputSpectraPageRecoverTheirThicknesses) {
  fit_parameter* p =
      m.the_fit_parameters->new_fit_parameter(fit_source_layer, m.stacks->layer_index(film), -1, -1, 1);
  ASSERT_TRUE(p && p->mode >= 0);
  p->factor = 1.0f;
  p->decimals = 3;
  p->range_min = 10.0f;
  p->range_max = 400.0f;
  m.tolerance = 1e-8f;
  m.time_threshold = 30.0f;
  m.max_fit_iterations = 2000;
  // The parameter's value per nanometre of film (read, not assumed).
  film->thickness = 100e-7f;
  p->get_initial_value();
  const double per_nm = p->best_value_applying_factor() / 100.0;
  ASSERT_GT(per_nm, 0.0);

  Tbatch_control& batch = batch_control_of(m);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  ASSERT_TRUE(trim(wb.read_cell_text("Input options", 2, 2)).empty());  // the page is the source
  const std::vector<float> thicknesses{85.0f, 105.0f, 130.0f, 150.0f, 175.0f};
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 0.001f);
  for (std::size_t i = 0; i < thicknesses.size(); ++i) {
    const int c = static_cast<int>(i) + 2;
    wb.write_cell_number("Results", 1, c, static_cast<double>(i + 1));
    wb.write_cell_text("Results", 2, c, "film " + std::to_string(i + 1));
    film->thickness = thicknesses[i] * 1e-7f;
    m.update_data();
    spectrum->save_simulated_spectrum_as_measured_spectrum();
    for (float& y : spectrum->experiment->y_data) y += noise(rng);
    export_all_spectra_to_batch_control_column(m, c);
  }
  // A sample named but without a spectrum on the page.
  wb.write_cell_text("Results", 2, 7, "empty");
  // Candidates 60, 120 and 180 nm; each sample starts from the best.
  wb.write_cell_text("Pre-fit", 1, 1, "Parameter set name");
  for (int set = 0; set < 3; ++set) {
    wb.write_cell_text("Pre-fit", 1, set + 2, "Set " + std::to_string(set + 1));
    wb.write_cell_number("Pre-fit", 3, set + 2, per_nm * (60.0 + 60.0 * set));
  }
  film->thickness = 120e-7f;
  m.update_data();

  message_board().clear();
  batch.go();
  run_batch(batch);
  EXPECT_FALSE(batch.batch_operation);
  EXPECT_EQ(batch.fitted_samples.size(), thicknesses.size());
  ASSERT_EQ(batch.skipped_samples, std::vector<std::string>{"empty"});
  for (std::size_t i = 0; i < thicknesses.size(); ++i) {
    const int c = static_cast<int>(i) + 2;
    SCOPED_TRACE(wb.read_cell_text("Results", 2, c));
    double value = 0;
    ASSERT_TRUE(double_from_string(trim(wb.read_cell_text("Results", batch.parameter_row(1), c)), value));
    EXPECT_NEAR(value / per_nm, thicknesses[i], 1.0);
  }
  EXPECT_EQ(wb.read_cell_text("Results", batch.fit_deviation_row() - 1, 7), "Input not readable");
  EXPECT_TRUE(trim(wb.read_cell_text("Results", batch.parameter_row(1), 7)).empty());
}

// An ellipsometry spectrum and a measured plate in the configuration: the
// labels follow the input order, the ellipsometry file fills Psi and Delta
// of that spectrum and the plate's three files fill its transmittance and
// both reflectances.
TEST_F(BatchFitEngine, EllipsometryAndMeasuredPlateInputsReachTheirObjects) {
  m.the_spectra->grid_row = m.the_spectra->count() + 1;
  auto* e = dynamic_cast<TEllipsometry*>(m.the_spectra->new_item("Ellipsometry spectrum"));
  ASSERT_NE(e, nullptr);
  e->change_name("E");
  Tlayer_controller* stack = m.stacks->stack(0);
  stack->grid_row = 1;
  auto* plate = dynamic_cast<Plate_measured*>(stack->new_item("Plate (measured spectra)"));
  ASSERT_NE(plate, nullptr);
  plate->set_coating_name("Pane");
  ASSERT_NE(plate->my_data, nullptr);

  Tbatch_control& batch = batch_control_of(m);
  ASSERT_EQ(batch.N(), 1 + 2 + 3);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  const std::vector<std::string> labels{"R", "E: Psi", "E: Delta", "Pane: T", "Pane: R top", "Pane: R bottom"};
  for (std::size_t k = 0; k < labels.size(); ++k)
    EXPECT_EQ(wb.read_cell_text("Results", 6 + static_cast<int>(k), 1), labels[k]);
  EXPECT_EQ(wb.read_cell_text("Results", batch.fit_deviation_row(), 1), "Fit deviation");
  EXPECT_EQ(batch.fit_deviation_row(), 15);

  // The sample's files: R as x-y, E in the standard format (400 .. 800 nm,
  // three points of Psi and Delta), the plate's spectra as x-y files of
  // distinct constant values.
  measure("r1", 100.0f);
  write(dir / "e1.std", "400\n800\n3 2\ncomment\n10 100\n20 110\n30 120\n");
  const std::vector<std::pair<std::string, double>> plate_files{{"t1", 0.8}, {"rt1", 0.1}, {"rb1", 0.12}};
  for (const auto& [name, value] : plate_files) {
    std::string text;
    for (int nm = 300; nm <= 2600; nm += 100) text += std::to_string(nm) + " " + std::to_string(value) + "\n";
    write(dir / (name + ".txt"), text);
  }
  const std::vector<std::string> cells{"r1", "e1", "e1", "t1", "rt1", "rb1"};
  const std::vector<std::string> exts{"std", "std", "std", "txt", "txt", "txt"};
  const std::vector<int> formats{1, 1, 1, 2, 2, 2};
  wb.write_cell_text("Results", 2, 2, "sample");
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const int row = static_cast<int>(k) + 2;
    wb.write_cell_text("Results", row + 4, 2, cells[k]);
    wb.write_cell_text("Input options", row, 2, dir.string());
    wb.write_cell_number("Input options", row, 3, formats[k]);
    wb.write_cell_text("Input options", row, 5, exts[k]);
  }
  message_board().clear();
  ASSERT_TRUE(batch.loadspectra_at(2));
  EXPECT_EQ(e->psi_exp, (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(e->delta_exp, (std::vector<float>{100, 110, 120}));
  const Tmeasured_coating_data& d = *plate->my_data;
  ASSERT_FALSE(d.transmittance.empty());
  for (std::size_t i = 0; i < d.transmittance.size(); i += 50) {
    EXPECT_NEAR(d.transmittance[i], 0.8f, 1e-6);
    EXPECT_NEAR(d.reflectance_top[i], 0.1f, 1e-6);
    EXPECT_NEAR(d.reflectance_bottom[i], 0.12f, 1e-6);
  }
  // A missing plate file: reported by name, the sample not readable.
  fs::remove(dir / "rb1.txt");
  EXPECT_FALSE(batch.loadspectra_at(2));
  bool reported = false;
  for (const std::string& line : message_board().lines()) reported = reported || line.find("rb1.txt") != std::string::npos;
  EXPECT_TRUE(reported);
}

// Workbook references ("sheet, row, column, count") into the program
// workbook; a reference that is not one, or names no sheet, is reported.
TEST_F(BatchFitEngine, WorkbookReferencesReadTheProgramWorkbook) {
  spectrum->experiment->spectral_unit = spec_unit_type::nanometer;
  workbook_service& book = *m.workbook();
  book.select_or_create_sheet("Data");
  for (int i = 0; i < 5; ++i) {
    book.write_cell_number("Data", 3 + i, 2, 400.0 + 100.0 * i);
    book.write_cell_number("Data", 3 + i, 4, 0.1 * (i + 1));  // two columns right of x
  }
  Tbatch_control& batch = batch_control_of(m);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  wb.write_cell_text("Input options", 2, 2, "workbook");
  wb.write_cell_text("Results", 2, 2, "a");
  wb.write_cell_text("Results", 6, 2, "Data, 3, 2, 2");
  wb.write_cell_text("Results", 2, 3, "b");
  wb.write_cell_text("Results", 6, 3, "Data, 3");
  wb.write_cell_text("Results", 2, 4, "c");
  wb.write_cell_text("Results", 6, 4, "Nowhere, 3, 2, 2");
  ASSERT_TRUE(batch.loadspectra_at(2));
  const std::vector<float>& y = spectrum->experiment->y_data;
  ASSERT_GE(y.size(), 5u);
  EXPECT_NEAR(y.front(), 0.1f, 1e-6);
  EXPECT_NEAR(y.back(), 0.5f, 1e-6);
  message_board().clear();
  EXPECT_FALSE(batch.loadspectra_at(3));
  EXPECT_FALSE(batch.loadspectra_at(4));
  EXPECT_NEAR(spectrum->experiment->y_data.back(), 0.5f, 1e-6);  // unchanged
  int reports = 0;
  for (const std::string& line : message_board().lines())
    if (line.find("Data, 3\"") != std::string::npos || line.find("Nowhere") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 2);
}

// "Store spectra to 'input spectra' page": each sample's files are read and
// written into its column; with the page as source the samples then read
// the same spectra back (to the page's four decimals). A sample whose file
// is missing leaves its column empty rather than holding another sample.
TEST_F(BatchFitEngine, StoredInputSpectraPageServesAsTheSource) {
  std::vector<std::vector<float>> measured;
  for (const auto& [name, nm] : std::vector<std::pair<std::string, float>>{{"s1", 80.0f}, {"s2", 140.0f}}) {
    measure(name, nm);
    measured.push_back(spectrum->experiment->y_data);
  }
  Tbatch_control& batch = batch_control_of(m);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  const std::vector<std::string> names{"s1", "s2", "gone"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    wb.write_cell_text("Results", 2, static_cast<int>(i) + 2, names[i]);
    wb.write_cell_text("Results", 6, static_cast<int>(i) + 2, names[i]);
  }
  wb.write_cell_text("Input options", 2, 2, dir.string());
  wb.write_cell_number("Input options", 2, 3, 1);
  wb.write_cell_text("Input options", 2, 5, "std");
  batch.store_spectra_to_input_spectra_page();
  EXPECT_EQ(wb.active_sheet_name(), "Input spectra");
  EXPECT_EQ(wb.read_cell_text("Input spectra", 3, 1), "R");
  EXPECT_TRUE(wb.cell_is_empty("Input spectra", 4, 4));  // "gone"

  wb.write_cell_text("Input options", 2, 2, "");
  for (int c : {3, 2}) {
    ASSERT_TRUE(batch.loadspectra_at(c));
    const std::vector<float>& y = spectrum->experiment->y_data;
    const std::vector<float>& want = measured[static_cast<std::size_t>(c - 2)];
    ASSERT_EQ(y.size(), want.size());
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], want[i], 5e-5) << c << " " << i;
  }
  EXPECT_FALSE(batch.loadspectra_at(4));
}

// An ellipsometry spectrum's reference names the cell of its x column, with
// Psi and Delta in the two columns to the right; its Delta row is not read.
TEST_F(BatchFitEngine, AnEllipsometryWorkbookReferenceReadsPsiAndDelta) {
  m.the_spectra->grid_row = m.the_spectra->count() + 1;
  auto* e = dynamic_cast<TEllipsometry*>(m.the_spectra->new_item("Ellipsometry spectrum"));
  ASSERT_NE(e, nullptr);
  e->change_name("E");
  spectrum->import_measured_data = false;
  workbook_service& book = *m.workbook();
  book.select_or_create_sheet("Elli");
  for (int i = 0; i < 4; ++i) {
    book.write_cell_number("Elli", 2 + i, 5, 400.0 + 100.0 * i);
    book.write_cell_number("Elli", 2 + i, 6, 10.0 + i);
    book.write_cell_number("Elli", 2 + i, 7, 100.0 + i);
  }
  Tbatch_control& batch = batch_control_of(m);
  ASSERT_EQ(batch.N(), 2);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  wb.write_cell_text("Input options", 2, 2, "workbook");
  wb.write_cell_text("Results", 2, 2, "a");
  wb.write_cell_text("Results", 6, 2, "Elli,2,5,1");
  ASSERT_TRUE(batch.loadspectra_at(2));
  ASSERT_EQ(e->psi_exp.size(), 4u);
  EXPECT_NEAR(e->psi_exp.front(), 10.0f, 1e-5);
  EXPECT_NEAR(e->psi_exp.back(), 13.0f, 1e-5);
  EXPECT_NEAR(e->delta_exp.front(), 100.0f, 1e-5);
  EXPECT_NEAR(e->delta_exp.back(), 103.0f, 1e-5);
}

// Customer position files prepared by script commands: the Quenta NGQ file
// gives one sample per position (named 1, 2, ..., the position as
// parameter) read from that file; a damaged Ostrand file is refused with
// its message and the next command of the script still runs.
TEST_F(BatchFitEngine, CustomerFilesPrepareTheBatchAndADamagedOneIsRefused) {
  spectrum->experiment->spectral_unit = spec_unit_type::nanometer;
  const fs::path ngq = dir / "Line3_Plate0815.csv";
  write(ngq,
        "Quenta NGQ export\n"
        "STAMP;head;x;Position\n"
        "2024;a;1;12\n"
        "2024;a;2;13\n"
        "end\n"
        ";;R coating\n"
        "Spectrum\n"
        "wavelengths\n"
        "400;500;600\n"
        "values\n"
        "0.11;0.12;0.13\n"
        "0.21;0.22;0.23\n");
  const fs::path damaged = dir / "damaged.csv";
  write(damaged, "Recipe name,R1,,\nY,,,1\n");
  Tbatch_control& batch = batch_control_of(m);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;

  message_board().clear();
  ui().queue_answer(damaged.string());
  ui().queue_answer(ngq.string());
  EXPECT_TRUE(m.execute_script({"prepare ostrand exsitu batch fit", "prepare quenta ngq batch fit"}));
  bool refused = false;
  for (const std::string& line : message_board().lines())
    refused = refused || line.find("Ostrand ex-situ") != std::string::npos;
  EXPECT_TRUE(refused);

  EXPECT_EQ(wb.read_cell_text("Results", 2, 1), "Name");
  EXPECT_EQ(wb.read_cell_text("Results", 2, 2), "1");
  EXPECT_EQ(wb.read_cell_text("Results", 2, 3), "2");
  EXPECT_TRUE(wb.read_cell_text("Results", 2, 4).empty());
  EXPECT_EQ(wb.read_cell_number("Results", 3, 2), 12.0);
  EXPECT_EQ(wb.read_cell_number("Results", 3, 3), 13.0);
  EXPECT_EQ(wb.read_cell_text("Input options", 2, 2), ngq.string());
  EXPECT_EQ(trim(wb.read_cell_text("Input options", 2, 3)), "-1");

  // Each sample reads its own position.
  ASSERT_TRUE(batch.loadspectra_at(3));
  EXPECT_EQ(spectrum->experiment->y_data.front(), 0.21f);
  EXPECT_EQ(spectrum->experiment->y_data.back(), 0.23f);
  ASSERT_TRUE(batch.loadspectra_at(2));
  EXPECT_EQ(spectrum->experiment->y_data.front(), 0.11f);

  // A damaged NGQ file (no position head) leaves the prepared pages alone.
  write(damaged, "Quenta NGQ export\nno head\n");
  ui().queue_answer(damaged.string());
  EXPECT_TRUE(m.execute_script({"prepare quenta ngq batch fit"}));
  EXPECT_EQ(wb.read_cell_text("Results", 2, 3), "2");
  EXPECT_EQ(wb.read_cell_text("Input options", 2, 2), ngq.string());
}

// The Ostrand ex-situ file: every position a sample, read from the position
// of its column.
TEST_F(BatchFitEngine, OstrandExsituFilePreparesOneSamplePerPosition) {
  spectrum->change_name("Reflectance coating");
  spectrum->experiment->spectral_unit = spec_unit_type::nanometer;
  const fs::path file = dir / "pane.csv";
  write(file,
        "Recipe name,R1,,\n"
        "Measurement position x [mm],,,100,200,300\n"
        "Sub-ID,,,0,0,0\n"
        "\n"
        "Reflectance coating\n"
        "Y,,,6,6,6\n"
        "\n"
        "Transmittance\n"
        "Y,,,80,80,80\n"
        "\n"
        "Reflectance coating\n"
        "Wave length [nm]\n"
        "400,,,0.11,0.12,0.13\n"
        "500,,,0.21,0.22,0.23\n"
        "600,,,0.31,0.32,0.33\n");
  Tbatch_control& batch = batch_control_of(m);
  batch.new_batch();
  workbook_service& wb = *m.the_batch_control;
  ui().queue_answer(file.string());
  EXPECT_TRUE(m.execute_script({"prepare ostrand exsitu batch fit"}));
  for (int c = 2; c <= 4; ++c) {
    EXPECT_EQ(wb.read_cell_text("Results", 2, c), std::to_string(c - 1));
    EXPECT_EQ(wb.read_cell_number("Results", 3, c), 100.0 * (c - 1));
  }
  EXPECT_EQ(trim(wb.read_cell_text("Input options", 2, 3)), "-2");
  ASSERT_TRUE(batch.loadspectra_at(4));
  EXPECT_NEAR(spectrum->experiment->y_data.front(), 0.13f, 1e-6);
  EXPECT_NEAR(spectrum->experiment->y_data.back(), 0.33f, 1e-6);
}

// Quenta 5.1 csv files: the pane's single spectra are extracted and scanned
// with their positions (the fourth "___" item of the file name).
TEST_F(BatchFitEngine, QuentaCsvFilesPrepareTheSamplesOfOnePane) {
  spectrum->change_name("Rf");
  spectrum->experiment->spectral_unit = spec_unit_type::nanometer;
  const fs::path root = dir / "quenta";
  fs::create_directories(root / "line1");
  write(root / "line1" / "run.csv",
        "Result Channel;first line is not looked at\n"
        "header\n"
        "Result Channel;Rf\n"
        "a;Plate Id;c;d;x;y;400;500;600\n"
        "r;7;c;d;2;31;0.1;0.2;0.3\n"
        "r;7;c;d;5;46;0.4;0.5;0.6\n"
        "r;8;c;d;1;1;0.7;0.8;0.9\n");
  m.quenta_51_path = root.string();
  m.quenta_51_path_search = false;
  EXPECT_TRUE(m.execute_script({"prepare new batch fit"}));
  ui().queue_answer("7");
  EXPECT_TRUE(m.execute_script({"prepare batch fit using quenta csv files"}));
  EXPECT_EQ(m.quenta_51_pane_id, 7);
  workbook_service& wb = *m.the_batch_control;
  EXPECT_EQ(wb.read_cell_text("Results", 2, 2), "1");
  EXPECT_EQ(wb.read_cell_text("Results", 2, 3), "2");
  EXPECT_TRUE(wb.read_cell_text("Results", 2, 4).empty());
  EXPECT_EQ(wb.read_cell_text("Results", 6, 2), "7___Rf___2___31___0.xy");
  EXPECT_EQ(wb.read_cell_number("Results", 3, 2), 31.0);
  EXPECT_EQ(wb.read_cell_number("Results", 3, 3), 46.0);
  Tbatch_control& batch = batch_control_of(m);
  ASSERT_TRUE(batch.loadspectra_at(3));
  EXPECT_NEAR(spectrum->experiment->y_data.front(), 0.4f, 1e-6);
  EXPECT_NEAR(spectrum->experiment->y_data.back(), 0.6f, 1e-6);
}

}  // namespace


// ---------------------------------------------------------------------------
// Preparations of the batch's pages.

#include "acquisition/device_list.h"
#include "spectrometer_drivers/virtual_spectrometer.h"

namespace {

// The cells of rows 1..rows, columns 1..cols of a sheet.
std::vector<std::string> snapshot(workbook_service& wb, const std::string& sheet, int rows, int cols) {
  std::vector<std::string> cells;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) cells.push_back(wb.read_cell_text(sheet, r, c));
  return cells;
}

}  // namespace

TEST_F(BatchFitEngine, NewBatchKeepingSpectraAndSampleSeriesBuildTheirPages) {
  fit_parameter* p =
      m.the_fit_parameters->new_fit_parameter(fit_source_layer, m.stacks->layer_index(film), -1, -1, 1);
  ASSERT_TRUE(p && p->mode >= 0);
  p->factor = 1.0f;
  m.the_fit_parameters->set_fit_parameter_value_by_index(0, 95.0f);
  m.update_data();
  Tbatch_control& batch = batch_control_of(m);
  workbook_service& wb = *m.the_batch_control;
  batch.new_batch();
  // "Pre-fit": the current values as "Set 1".
  EXPECT_EQ(wb.read_cell_text("Pre-fit", 1, 1), "Parameter set name");
  EXPECT_EQ(wb.read_cell_text("Pre-fit", 1, 2), "Set 1");
  EXPECT_EQ(wb.read_cell_text("Pre-fit", 3, 1), p->name());
  EXPECT_NEAR(wb.read_cell_number("Pre-fit", 3, 2), 95.0, 0.01);

  // Samples with their files, and old results below.
  wb.write_cell_text("Results", 2, 2, "a");
  wb.write_cell_text("Results", 6, 2, "a.std");
  wb.write_cell_text("Results", 2, 3, "b");
  wb.write_cell_text("Results", 6, 3, "b.std");
  const int n = batch.N();
  wb.write_cell_text("Results", n + 8, 2, "old set");
  wb.write_cell_number("Results", n + 9, 2, 0.5);
  wb.write_cell_text("Results", n + 30, 4, "stray");
  wb.write_cell_text("Pre-fit", 1, 3, "Set 2");
  m.the_fit_parameters->set_fit_parameter_value_by_index(0, 60.0f);
  m.update_data();
  batch.prepare_new_batch_fit_keeping_spectra();
  EXPECT_EQ(wb.read_cell_text("Results", 2, 2), "a");
  EXPECT_EQ(wb.read_cell_text("Results", 6, 3), "b.std");
  EXPECT_EQ(wb.read_cell_text("Results", 6, 1), "R");
  EXPECT_TRUE(wb.read_cell_text("Results", n + 8, 2).empty());
  EXPECT_TRUE(wb.read_cell_text("Results", n + 9, 2).empty());
  EXPECT_TRUE(wb.read_cell_text("Results", n + 30, 4).empty());
  EXPECT_EQ(wb.read_cell_text("Results", n + 7, 1), "Fit");
  EXPECT_EQ(wb.read_cell_text("Results", n + 9, 1), "Fit deviation");
  EXPECT_EQ(wb.read_cell_text("Results", batch.parameter_row(1), 1), p->name());
  EXPECT_EQ(wb.read_cell_text("Results", batch.functions_row(), 1), "Functions");
  EXPECT_TRUE(wb.read_cell_text("Pre-fit", 1, 3).empty());
  EXPECT_NEAR(wb.read_cell_number("Pre-fit", 3, 2), 60.0, 0.01);

  // A series: a count that is no whole number above 0 is asked again.
  for (const char* a : {"0", "twelve", "12", "Sample"}) ui().queue_answer(a);
  EXPECT_EQ(batch.prepare_sample_series(), 12);
  for (int i = 1; i <= 12; ++i)
    EXPECT_EQ(wb.read_cell_text("Results", 2, i + 1), "Sample" + std::string(i < 10 ? "0000" : "000") + std::to_string(i));
  EXPECT_TRUE(wb.read_cell_text("Results", 2, 14).empty());
  // The fresh "Results" page: the old samples are gone.
  EXPECT_TRUE(wb.read_cell_text("Results", 6, 2).empty());
}

TEST_F(BatchFitEngine, AddedFilesFillTheRowFromItsFirstEmptyColumn) {
  Tbatch_control& batch = batch_control_of(m);
  workbook_service& wb = *m.the_batch_control;
  batch.new_batch();
  wb.write_cell_text("Input options", 2, 2, "/elsewhere/");
  wb.write_cell_text("Input options", 2, 5, "std");
  wb.write_cell_text("Results", 6, 2, "x1");
  wb.write_cell_text("Results", 6, 3, "x2");
  wb.write_cell_text("Results", 2, 5, "kept");
  const std::string folder = dir.string() + "/";
  ui().clear_log();
  ui().queue_answer(folder + "f1.dat\n" + folder + "f2.dat\n" + folder + "f3.dat");
  batch.Addmultiplefiles1Click(6);
  EXPECT_EQ(wb.read_cell_text("Results", 6, 4), "f1.dat");
  EXPECT_EQ(wb.read_cell_text("Results", 6, 5), "f2.dat");
  EXPECT_EQ(wb.read_cell_text("Results", 6, 6), "f3.dat");
  // Empty names get the file's number in the selection; a name stays.
  EXPECT_EQ(wb.read_cell_text("Results", 2, 4), "1");
  EXPECT_EQ(wb.read_cell_text("Results", 2, 5), "kept");
  EXPECT_EQ(wb.read_cell_text("Results", 2, 6), "3");
  // Another folder: warned, the path replaced, the extension emptied.
  auto warned = [this] {
    for (const auto& q : ui().log())
      if (q.text == "Warning! File path is replaced!") return true;
    return false;
  };
  EXPECT_TRUE(warned());
  EXPECT_EQ(wb.read_cell_text("Input options", 2, 2), folder);
  EXPECT_TRUE(wb.read_cell_text("Input options", 2, 5).empty());
  // The same folder again: no warning; cancelled: nothing.
  ui().clear_log();
  ui().queue_answer(folder + "f4.dat");
  batch.Addmultiplefiles1Click(6);
  EXPECT_EQ(wb.read_cell_text("Results", 6, 7), "f4.dat");
  EXPECT_FALSE(warned());
  ui().queue_answer("<cancel>");
  batch.Addmultiplefiles1Click(6);
  EXPECT_TRUE(wb.read_cell_text("Results", 6, 8).empty());
}

TEST_F(BatchFitEngine, DirectoryScanUsesTheMasksAndReadsPositions) {
  Tbatch_control& batch = batch_control_of(m);
  workbook_service& wb = *m.the_batch_control;
  // Spectrum "R": files whose names hold "R"; the fourth "___" item is the position.
  for (const char* f : {"run___R___a___35___x.dat", "run___R___b___3x5___y.dat", "zzz.dat"}) write(dir / f, "1 2\n");
  m.the_spectra->grid_row = m.the_spectra->count() + 1;
  auto* e = dynamic_cast<TEllipsometry*>(m.the_spectra->new_item("Ellipsometry spectrum"));
  ASSERT_NE(e, nullptr);
  spectrum->import_measured_data = false;  // only the ellipsometry spectrum is an input
  e->change_name("E");
  e->import_measured_data = true;
  for (const char* f : {"E_psi_1.txt", "E_psi_2.txt", "E_delta_1.txt", "E_delta_2.txt"}) write(dir / f, "1 2\n");
  batch.new_batch();
  ASSERT_EQ(batch.N(), 2);
  // Asked for the folder; cancelled, nothing happens.
  ui().queue_answer("<cancel>");
  EXPECT_EQ(batch.scan_directory(true, false), 0);
  ui().queue_answer(dir.string());
  EXPECT_EQ(batch.scan_directory(true, true), 2);
  EXPECT_EQ(wb.read_cell_text("Results", 2, 2), "1");
  EXPECT_EQ(wb.read_cell_text("Results", 2, 3), "2");
  EXPECT_TRUE(wb.read_cell_text("Results", 2, 4).empty());
  EXPECT_EQ(wb.read_cell_text("Results", 6, 2), "E_psi_1.txt");
  EXPECT_EQ(wb.read_cell_text("Results", 7, 3), "E_delta_2.txt");
  // Ellipsometry samples take no position.
  EXPECT_TRUE(wb.read_cell_text("Results", 3, 2).empty());
  EXPECT_EQ(wb.read_cell_text("Input options", 2, 2), dir.string() + "/");

  // The plain spectrum with positions: 35 read, "3x5" none.
  e->import_measured_data = false;
  spectrum->import_measured_data = true;
  batch.new_batch();
  ASSERT_EQ(batch.N(), 1);
  EXPECT_EQ(batch.scan_directory(false, true), 2);
  EXPECT_EQ(wb.read_cell_text("Results", 6, 2), "run___R___a___35___x.dat");
  EXPECT_EQ(wb.read_cell_text("Results", 3, 2), "35");
  EXPECT_TRUE(wb.read_cell_text("Results", 3, 3).empty());
}

TEST_F(BatchFitEngine, CumulativeZeissFileGivesOneSamplePerLineAndADamagedOneIsRefused) {
  // Four lines before the header on line 5, then 15 measurements (20 lines).
  std::string text = "Zeiss export\nInstrument;X\n\nOperator;me\n";
  text += "Timestamp;Sample;Operator;Recipe;Position;Angle;400;500;600;700\n";
  for (int j = 1; j <= 15; ++j) {
    text += "2026-01-01 10:" + std::to_string(j) + ";P" + std::to_string(j) + ";me;r;" + std::to_string(10 * j) +
            ";8";
    for (int w = 0; w < 4; ++w) text += ";" + std::to_string(j) + "," + std::to_string(w);  // decimal commas
    text += "\n";
  }
  write(dir / "cumulative.csv", text);
  Tbatch_control& batch = batch_control_of(m);
  workbook_service& wb = *m.the_batch_control;
  ui().queue_answer((dir / "cumulative.csv").string());
  ASSERT_TRUE(batch.prepare_batch_fit_for_cumulative_Zeiss_csv_file());
  const std::string IS = "Input spectra";
  for (int w = 0; w < 4; ++w) EXPECT_DOUBLE_EQ(wb.read_cell_number(IS, 4 + w, 1), 400.0 + 100 * w);
  for (int j = 1; j <= 15; ++j) {
    SCOPED_TRACE(j);
    const int c = j + 1;
    EXPECT_EQ(wb.read_cell_text("Results", 1, c), std::to_string(j));
    EXPECT_EQ(wb.read_cell_text("Results", 2, c), "P" + std::to_string(j));
    EXPECT_DOUBLE_EQ(wb.read_cell_number("Results", 3, c), 10.0 * j);
    EXPECT_DOUBLE_EQ(wb.read_cell_number("Results", 4, c), 8.0);
    for (int w = 0; w < 4; ++w) EXPECT_NEAR(wb.read_cell_number(IS, 4 + w, c), j + 0.1 * w, 1e-5);
  }
  EXPECT_TRUE(wb.read_cell_text("Results", 2, 17).empty());
  EXPECT_TRUE(wb.read_cell_text("Input options", 2, 2).empty());
  // The page is the batch's source: sample 3 reads all four points.
  ASSERT_TRUE(batch.loadspectra_at(4));
  EXPECT_EQ(spectrum->experiment->no_points, 4);

  // Damaged files change nothing.
  const auto results = snapshot(wb, "Results", 8, 17);
  const auto spectra = snapshot(wb, IS, 8, 17);
  std::string damaged = text;
  damaged.replace(damaged.find(";7,2;"), 5, ";7,x;");
  write(dir / "damaged.csv", damaged);
  write(dir / "no_header.csv", "Time;a;b\n1;2;3\n");
  write(dir / "short.csv", "Timestamp;a;b;c;d;e;400;500\nt;S;o;r;1;2;0.5\n");
  for (const char* f : {"damaged.csv", "no_header.csv", "short.csv", "missing.csv"}) {
    SCOPED_TRACE(f);
    message_board().clear();
    EXPECT_FALSE(batch.prepare_batch_fit_for_cumulative_Zeiss_csv_file((dir / f).string()));
    EXPECT_EQ(snapshot(wb, "Results", 8, 17), results);
    EXPECT_EQ(snapshot(wb, IS, 8, 17), spectra);
    bool reported = false;
    for (const std::string& l : message_board().lines()) reported = reported || l.find(f) != std::string::npos;
    EXPECT_TRUE(reported);
  }
  // A 2 GiB file (sparse) is refused at once with the measurement limit.
  const auto huge = dir / "huge.csv";
  write(huge, text);
  std::filesystem::resize_file(huge, std::uint64_t{2} << 30);
  EXPECT_TRUE(in_bounded_child([&] {
    message_board().clear();
    if (batch.prepare_batch_fit_for_cumulative_Zeiss_csv_file(huge.string())) return false;
    bool told = false;
    for (const std::string& l : message_board().lines()) told = told || l.find("at most 64 MB") != std::string::npos;
    return told && snapshot(wb, "Results", 8, 17) == results;
  })) << "the huge file was read (or not refused with its limit)";
  // Only for configurations with exactly one spectrum.
  m.the_spectra->grid_row = m.the_spectra->count() + 1;
  ASSERT_NE(m.the_spectra->new_item("R,T,ATR"), nullptr);
  EXPECT_FALSE(batch.prepare_batch_fit_for_cumulative_Zeiss_csv_file((dir / "cumulative.csv").string()));
}

TEST_F(BatchFitEngine, TemplateSaveAndLoadRoundTripAndStartValuePageIsSelected) {
  const scoped_environment_variable config_home("XDG_CONFIG_HOME", (dir / "config").string());
  fs::create_directories(fs::path(application_directory()));
  Tbatch_control& batch = batch_control_of(m);
  workbook_service& wb = *m.the_batch_control;
  batch.new_batch();
  wb.write_cell_text("Results", 2, 2, "first");
  wb.write_cell_text("Input options", 2, 2, "/data/");
  wb.write_cell_number("Pre-fit", 3, 3, 1.25);
  EXPECT_FALSE(batch.create_start_value_page());
  wb.make_sure_sheet_exists("Start values");
  EXPECT_TRUE(batch.create_start_value_page());
  EXPECT_EQ(wb.active_sheet_name(), "Start values");
  EXPECT_TRUE(batch.save_template());
  EXPECT_TRUE(fs::exists(application_directory() + "batch_control_template.xlsx"));
  // Changed, then the template back.
  wb.write_cell_text("Results", 2, 2, "changed");
  wb.write_cell_text("Results", 2, 3, "extra");
  wb.write_cell_text("Input options", 2, 2, "");
  EXPECT_TRUE(batch.load_template());
  EXPECT_EQ(wb.read_cell_text("Results", 2, 2), "first");
  EXPECT_TRUE(wb.read_cell_text("Results", 2, 3).empty());
  EXPECT_EQ(wb.read_cell_text("Input options", 2, 2), "/data/");
  EXPECT_DOUBLE_EQ(wb.read_cell_number("Pre-fit", 3, 3), 1.25);
  EXPECT_EQ(wb.read_cell_text("Results", 6, 1), "R");
  // Without a template file: reported, the workbook kept.
  fs::remove(application_directory() + "batch_control_template.xlsx");
  wb.write_cell_text("Results", 2, 2, "mine");
  message_board().clear();
  EXPECT_FALSE(batch.load_template());
  EXPECT_EQ(wb.read_cell_text("Results", 2, 2), "mine");
  EXPECT_FALSE(message_board().lines().empty());
}

TEST_F(BatchFitEngine, AcquiredSeriesFillsOneColumnPerSampleFromTheSimulatedSpectrometer) {
  // The simulated spectrometer hands the spectrum's simulation back as measured.
  auto* device = dynamic_cast<get_simulated_spectrum*>(m.the_spectrometers->new_item("Get simulated spectrum"));
  ASSERT_NE(device, nullptr);
  device->acquire_at_automation_steps = true;
  Tvirtual_r_t& w = *device->the_virtual_spectrometer;
  w.dev_min = 400.0f;
  w.dev_max = 900.0f;
  w.dev_nop = 26;
  // No random factors: the device measures the simulation as it stands.
  w.dark_parameter_sigma = w.light_source_parameter_sigma = 0.0f;
  w.detector_parameter_sigma = w.alignment_parameter_sigma = 0.0f;
  w.initialize_subobjects();
  spectrum->spectrometer_index = m.the_spectrometers->device_count();
  spectrum->spectrometer_spectrum_index = 1;
  m.update_spectrometer_pointers();
  ASSERT_EQ(spectrum->my_spectrometer, device->spectrum_link());

  Tbatch_control& batch = batch_control_of(m);
  workbook_service& wb = *m.the_batch_control;
  batch.new_batch();
  wb.write_cell_text("Input options", 2, 2, dir.string());
  wb.write_cell_number("Input options", 2, 3, 1);
  wb.write_cell_text("Input options", 2, 5, "std");
  // 3 samples named "Disc", without prompts, no delay.
  for (const char* a : {"3", "Disc", "yes", "-5", "0"}) ui().queue_answer(a);
  ui().clear_log();
  film->thickness = 100.0f * 1e-7f;
  m.update_data();
  batch.Acquireaseriesofspectra1Click();
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const int c = i + 1;
    const std::string name = "Disc0000" + std::to_string(i);
    EXPECT_EQ(wb.read_cell_text("Results", 2, c), name);
    EXPECT_EQ(wb.read_cell_text("Results", 3, c), std::to_string(i));
    EXPECT_EQ(wb.read_cell_text("Results", 6, c), "R_" + name);
    EXPECT_TRUE(fs::exists(dir / ("R_" + name + ".std")));
  }
  EXPECT_TRUE(wb.read_cell_text("Results", 2, 5).empty());
  bool done = false, prompted = false;
  for (const auto& q : ui().log()) {
    done = done || q.text == "All spectra have been measured!";
    prompted = prompted || q.text.rfind("Prepare sample ", 0) == 0;
  }
  EXPECT_TRUE(done);
  EXPECT_FALSE(prompted);

  // One sample at a time ("Acquire"): each file holds the spectrum of its
  // own film. Thin films of 80 and 160 nm differ; each file reads back as
  // the simulation it was measured from.
  std::vector<std::vector<float>> simulated;
  for (int c : {2, 3}) {
    film->thickness = (c == 2 ? 80.0f : 160.0f) * 1e-7f;
    m.update_data();
    std::vector<float> sim;
    for (std::int32_t i = 0; i < spectrum->no_points; ++i) sim.push_back(spectrum->interpol(spectrum->wavenumber_from_point(i)));
    simulated.push_back(sim);
    ASSERT_TRUE(batch.acquire_spectra_at(c));
  }
  for (int c : {2, 3}) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(batch.loadspectra_at(c));
    float largest = 0.0f, apart = 0.0f;
    const std::vector<float>& own = simulated[static_cast<std::size_t>(c - 2)];
    const std::vector<float>& other = simulated[static_cast<std::size_t>(3 - c)];
    for (std::int32_t i = 0; i < spectrum->no_points; ++i) {
      const float v = spectrum->experiment->interpol(spectrum->wavenumber_from_point(i));
      largest = std::max(largest, std::fabs(v - own[static_cast<std::size_t>(i)]));
      apart = std::max(apart, std::fabs(v - other[static_cast<std::size_t>(i)]));
    }
    EXPECT_LT(largest, 0.005f);
    EXPECT_GT(apart, 0.03f);
  }
  // Without a spectrometer nothing is acquired, and that is reported.
  m.the_spectrometers->the_list.clear();
  m.update_spectrometer_pointers();
  message_board().clear();
  EXPECT_FALSE(batch.acquire_spectra_at(2));
}
