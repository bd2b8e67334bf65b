// Bulk analysis: markers claimed and fitted, result files in both folders,
// the report over the result files, the mode-2 sorting of new spectra, the
// mode-1 acquisition names and the substrate exchange object; and, with
// real engine processes, 30 samples shared out between three engines while
// one of them is killed.

#include <gtest/gtest.h>

#include "core/tests/file_environment.h"
#include "core/tests/scoped_environment.h"
#include "core/tests/scripted_person.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include <unistd.h>

#include "acquisition/exchange_objects.h"
#include "core/bulk_analysis_folders.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/automation_client.h"
#include "engine/bulk_analysis.h"
#include "engine/progid_registry.h"
#include "engine/script_commands_automation.h"
#include "engine/engine_model.h"
#include "fitting/final_numbers.h"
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
#include "spectra/spectrum_exchange.h"
#include "views/report_window.h"

namespace fs = std::filesystem;

namespace {

#ifdef OPTICS_ENGINE_PATH
// The three-engine test starts this program as separate processes. Without a path from the build
// the string stays empty and that test skips itself.
const std::string engine_program = OPTICS_ENGINE_PATH;
#else
const std::string engine_program;
#endif

// 61 points from 400 to 1000 nm give a grid step of (1000 - 400) / 60 = 10 nm.
constexpr float range_min_nm = 400.0f, range_max_nm = 1000.0f;
constexpr int points = 61;

// Binary mode keeps the CR LF line ends, so two result files can be compared byte for byte. A file
// that cannot be opened gives an empty string, which then fails the caller's check.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An existing file is overwritten. With an empty text this makes a file of zero length, which is
// how the tests create markers.
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Accepts LF and CR LF. The line end after the last line adds no empty entry, so a result of three
// terminated lines counts as 3; empty lines inside the text do count.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// The value after the TAB of the line that starts with name.
double value_of(const std::string& text, const std::string& name) {
  // The first line with the prefix wins. std::stod skips the blanks that pad the number to its
  // width. A missing name gives NaN, for which EXPECT_NEAR and EXPECT_LT fail as well.
  for (const auto& l : lines_of(text))
    if (l.rfind(name, 0) == 0) return std::stod(l.substr(l.find('\t') + 1));
  ADD_FAILURE() << name << " not in\n" << text;
  return NAN;
}

// Either of two material classes can stand behind the pointer, each with its own list of terms, so
// both casts are tried. Returns null if the material is neither of them or has no list.
susceptibility* add_term(vexor_object* material, const std::string& type) {
  auto* model = dynamic_cast<nv_df_model*>(material);
  nv_susceptibility_controller* list = model ? model->suscept_list.get() : nullptr;
  if (!list) {
    auto* form = dynamic_cast<Tdf_model*>(material);
    list = form ? form->suscept_list.get() : nullptr;
  }
  if (!list) return nullptr;
  // The row is set to the number of terms present, one past the last when counted from 0, before
  // the new term is requested.
  list->grid_row = list->term_count();
  susceptibility* t = list->new_term(type);
  list->data_changed = true;
  return t;
}

// Builds a material whose only added term is a constant index n. The wavenumber range, read as
// 1/cm, reaches from 1e7 / 27000 = 370 nm to 1e7 / 3000 = 3333 nm and so encloses the 400 to 1000
// nm of the spectra.
vexor_object* constant_index_material(TVEXOR_98_main& m, const std::string& name, float n) {
  vexor_object* material = m.the_df_list->new_item(type_name_df_model);
  material->change_name(name);
  if (auto* model = dynamic_cast<nv_df_model*>(material)) model->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
  if (auto* model = dynamic_cast<Tdf_model*>(material)) model->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
  auto* term = dynamic_cast<const_refr_index*>(add_term(material, "Constant refractive index"));
  // The index must be in the term before update_data below computes the material from it.
  term->the_value = n;
  if (auto* model = dynamic_cast<nv_df_model*>(material)) model->update_data();
  if (auto* model = dynamic_cast<Tdf_model*>(material)) model->update_data();
  return material;
}

// A film of n 2.05 on 4 mm float glass (n 1.52) in air; one normal
// reflectance "R" of 400 to 1000 nm; the fit parameter "Thickness [micron]"
// is the film thickness shown in micrometres (factor 0.001 of nm).
struct film_model {
  TVEXOR_98_main m;
  simple_layer* film = nullptr;
  TSpectrum_simulation* r = nullptr;

  // The materials come first because the layers keep pointers to them, and the layers come before
  // the spectrum that refers to their stack.
  film_model() {
    vexor_object* glass = constant_index_material(m, "float glass", 1.52f);
    vexor_object* coating = constant_index_material(m, "coating", 2.05f);
    Tlayer_controller* stack = m.stacks->stack(0);
    // Creates one layer at the given row of the stack and links it to its material. The thickness
    // is in cm: 100e-7 is 100 nm, 0.4 is 4 mm. The film is coherent and shows interference; the
    // glass is not, since fringes of a 4 mm plate lie far closer together than the 10 nm grid.
    auto layer = [&](int row, const std::string& type, vexor_object* material, float thickness_cm, bool coherent) {
      stack->grid_row = row;
      auto* l = dynamic_cast<simple_layer*>(stack->new_item(type));
      l->df_ptr = dynamic_cast<dielectric_function_link*>(material);
      l->thickness = thickness_cm;
      l->coherent = coherent;
      return l;
    };
    film = layer(2, "Thin film", coating, 100e-7f, true);
    layer(3, "Thick layer", glass, 0.4f, false);
    r = m.the_spectra->spectrum(0);
    r->change_name("R");
    r->layer_stack = stack;
    r->spectrum_type = 0;
    r->set_range(range_min_nm, range_max_nm, points, spec_unit_type::nanometer);
    m.update_data();
    // Copies the simulation into the measured data, so it has to follow update_data. The model
    // thus owns a measured spectrum, that of the 100 nm film, until a test loads another.
    r->save_simulated_spectrum_as_measured_spectrum();
  }

  // The simulated reflectance of a film thickness as x-y lines.
  std::string simulated_pairs(float thickness_nm) {
    // 1 nm is 1e-7 cm. The film keeps this thickness after the call, so successive calls overwrite
    // each other's value and save_method has to set its own start.
    film->thickness = thickness_nm * 1e-7f;
    m.update_data();
    const spectrum_record s = spectrum_record_of(*r);
    std::string out;
    for (int i = 0; i < s.no_points(); ++i)
      out += general_number_text(s.xval(i), 9) + "\t" + general_number_text(s.values[static_cast<std::size_t>(i)], 9) +
             "\r\n";
    return out;
  }

  // The method: start thickness 70 nm, the fit parameter and a final number.
  void save_method(const std::string& file) {
    // The start is 70 nm whatever simulated_pairs left behind. The single-engine tests use films
    // of 90 to 110 nm, so a result near the truth shows that a fit really moved the thickness.
    film->thickness = 70e-7f;
    fit_parameter* p =
        m.the_fit_parameters->new_fit_parameter(fit_source_layer, m.stacks->layer_index(film), -1, -1, 1);
    ASSERT_TRUE(p && p->mode >= 0);
    p->short_name = "Thickness [micron]";
    // The factor turns the 70 nm of the start into a shown 0.0700 micrometres. The limits 20 and
    // 200, read as nm, enclose the start and all film thicknesses used by the tests, 62 to 120.
    p->factor = 0.001f;
    p->decimals = 4;
    p->range_min = 20.0f;
    p->range_max = 200.0f;
    p->get_initial_value();
    final_number* twice = m.final_numbers->new_user_function();
    twice->name = "twice the film";
    // FP(1) delivers the shown value, not nm: a 90 nm film gives 0.09 * 2000 = 180.
    twice->formula = "FP(1)*2000";  // nm, from the micrometres of FP(1)
    twice->decimals = 1;
    // The tests demand a fit deviation below 1e-5; a tolerance a hundred times smaller keeps the
    // fit from ending near that limit.
    m.tolerance = 1e-7f;
    m.time_threshold = 30.0f;
    m.max_fit_iterations = 2000;
    m.update_data();
    ASSERT_TRUE(m.save_configuration_file(file));
  }
};

// A Perkin-Elmer ASCII file: a header of 8 lines, the sample in line 9, the data after "#DATA".
std::string pe_ascii(const std::string& sample_line, const std::string& pairs) {
  return "PE UV       SUBTECH     SPECTRUM    ASCII       PEDS        4.00        \r\n-1\r\nfile.sp\r\n19/11/27\r\n"
         "08:05:09\r\n19/11/27\r\n08:05:09\r\nuser\r\n" +
         sample_line + "\r\n#DATA\r\n" + pairs;
}

class bulk_analysis_test : public ::testing::Test {
 protected:
  // The path and the bulk analysis state belong to the whole process, not to an engine object.
  // They are copied here and put back in TearDown, so that no test inherits the sample, method or
  // mode of the one before it.
  void SetUp() override {
    root = fs::temp_directory_path() / "bulk";
    fs::create_directories(root);
    saved_path = bulk_analysis_path();
    saved_state = bulk_analysis();
    ui().clear_log();
  }
  void TearDown() override {
    bulk_analysis_path() = saved_path;
    bulk_analysis() = saved_state;
    // With an error code remove_all does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  std::string saved_path;
  bulk_analysis_state saved_state;
};

}  // namespace

TEST_F(bulk_analysis_test, mode_two_fits_each_marker_once_and_writes_its_result_twice) {
  // One model simulates the spectra and saves the method; a second engine object loads it. The
  // fits therefore depend only on what the file carries, not on the film thickness left in the
  // first model.
  film_model model;
  const std::string method = (root / "method.vx2").string();
  const float truth[3] = {90.0f, 100.0f, 110.0f};
  std::string data[3];
  for (int k = 0; k < 3; ++k) data[k] = model.simulated_pairs(truth[k]);
  model.save_method(method);

  TVEXOR_98_main m;
  ASSERT_TRUE(m.load_configuration_file(method));
  // ROOT stands for the test's folder, which is known only at run time. The path is given without
  // a closing slash here, while other tests assign it with one. m.vx2 serves as the name of the
  // method folder; the model that is fitted is the one loaded above from method.vx2.
  for (const char* line : {"bulk analysis command, set path, ROOT", "bulk analysis command, set sample, S1",
                           "bulk analysis command, set method, m.vx2", "bulk analysis command, set file processing mode, 2",
                           "bulk analysis command, start"}) {
    std::string l = line;
    if (auto at = l.find("ROOT"); at != std::string::npos) l.replace(at, 4, root.string());
    ASSERT_TRUE(m.process_script_line(l));
  }
  // The start made the sample and sample method folders (no instance runs).
  const fs::path sample = root / "S1", method_folder = root / "S1" / "m.vx2";
  ASSERT_TRUE(fs::is_directory(method_folder));
  // A sample is a pair of files with one base name: the spectrum S1_001.asc in the sample folder
  // and the empty marker S1_001.txt in the method folder. The marker is what stands for a fit
  // still to be done.
  for (int k = 0; k < 3; ++k) {
    const std::string name = "S1_00" + std::to_string(k + 1);
    write_text(sample / (name + ".asc"), pe_ascii("S1_" + std::to_string(k + 1), data[k]));
    write_text(method_folder / (name + ".txt"), "");
  }
  // A result that exists is never replaced.
  write_text(sample / "S1_003.res", "kept\r\n");

  // The long interval keeps the timer from adding fits of its own, so the three fits come from the
  // three script commands.
  m.automation_time_interval = 100000;
  m.start_automation_timer();
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(m.process_script_line("bulk analysis do one fit"));
  EXPECT_TRUE(m.automation_timer_is_on());  // given back after each fit
  m.stop_automation_timer();
  // Both counts must be 0: a marker that is still waiting and one that was claimed but never
  // removed would each mean unfinished work.
  EXPECT_EQ(bulk_analysis_number_of_fits_to_do(), 0);
  EXPECT_EQ(bulk_analysis_number_of_claims(method_folder.string()), 0);
  for (int k = 0; k < 3; ++k) {
    const std::string name = "S1_00" + std::to_string(k + 1) + ".res";
    SCOPED_TRACE(name);
    const std::string text = read_text(method_folder / name);
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0].rfind("fit deviation: \t", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Thickness [micron]: \t", 0), 0u);
    EXPECT_EQ(lines[2].rfind("twice the film: \t", 0), 0u);
    // Width 10 after the TAB; thickness with 4 decimals in micrometres.
    EXPECT_EQ(lines[1].size() - lines[1].find('\t') - 1, 10u);
    // 0.0006 micrometres is 0.6 nm. Writing four decimals already rounds by up to 0.05 nm; the
    // rest is room for the fit.
    EXPECT_LT(value_of(text, "fit deviation:"), 1e-5);
    EXPECT_NEAR(value_of(text, "Thickness [micron]:"), truth[k] / 1000.0, 0.0006);
    // The third sample has its older result in the sample folder, so only the first two copies can
    // equal the new text. Its result in the method folder is written all the same.
    if (k < 2) {
      EXPECT_EQ(read_text(sample / name), text);
    }
  }
  EXPECT_EQ(read_text(sample / "S1_003.res"), "kept\r\n");

  // Nothing waits: nothing is fitted and the timer keeps its state.
  m.fit.fit_iterations = 0;
  EXPECT_TRUE(m.process_script_line("bulk analysis do one fit"));
  EXPECT_EQ(m.fit.fit_iterations, 0);
  EXPECT_FALSE(m.automation_timer_is_on());

  // The report: statistics of the three results, computed here.
  ASSERT_TRUE(m.process_script_line("bulk analysis write report"));
  // The values are read back from the result files, because the report averages the rounded
  // numbers written there, not the true thicknesses.
  double t[3];
  for (int k = 0; k < 3; ++k)
    t[k] = value_of(read_text(method_folder / ("S1_00" + std::to_string(k + 1) + ".res")), "Thickness [micron]:");
  const double mean = (t[0] + t[1] + t[2]) / 3.0;
  double ss = 0;
  for (double v : t) ss += (v - mean) * (v - mean);
  // Sample standard deviation with divisor n - 1 = 2. For 0.09, 0.10 and 0.11 the squares sum to
  // 0.0002, which gives sqrt(0.0001) = 0.01. The allowed 0.00006 below is half a unit of the
  // fourth decimal plus a little slack.
  const double sample_stddev = std::sqrt(ss / 2.0);
  const std::string csv = read_text(method_folder / "S1.csv");
  const auto report = lines_of(csv);
  // Three results need 5 lines of summary, a heading, 3 rows, a separating line, the heading of
  // the file table and 3 more rows: 14 lines.
  ASSERT_GE(report.size(), 14u) << csv;
  EXPECT_EQ(report[0], "S1");
  EXPECT_NEAR(value_of(csv, "Average thickness [micron]:"), mean, 0.00006);
  EXPECT_NEAR(value_of(csv, "Standard deviation [micron]:"), sample_stddev, 0.00006);
  EXPECT_EQ(report[5], "Position\tThickness [micron]\tFit deviation\tCarrier conc.\tMobility");
  // A set is compared because the order of the rows is not part of what is tested. The rows start
  // at index 6, and column 1 is the first one.
  std::set<std::string> positions;
  for (int k = 0; k < 3; ++k) positions.insert(item_from_string_tab(report[6 + k], 1));
  EXPECT_EQ(positions, (std::set<std::string>{"1", "2", "3"}));
  workbook_service* book = m.workbook();
  ASSERT_TRUE(book->select_sheet("Bulk analysis report"));
  EXPECT_EQ(book->read_cell_text("Bulk analysis report", 1, 1), "S1");
  // On the sheet the file table starts at the fixed row 40, whereas in the text file it follows
  // the position table directly. Column 3 holds the thickness because the file name and the fit
  // deviation come before it.
  EXPECT_EQ(book->read_cell_text("Bulk analysis report", 40, 1), "File");
  EXPECT_EQ(book->read_cell_text("Bulk analysis report", 40, 3), "Thickness [micron]:");
}

TEST_F(bulk_analysis_test, the_report_averages_width_ten_numbers_and_flags_other_layouts) {
  bulk_analysis_path() = root.string() + "/";
  bulk_analysis().sample = "S9";
  bulk_analysis().method = "m";
  const fs::path folder = root / "S9" / "m";
  fs::create_directories(folder);
  // The mean is 1.22, and the deviations -0.02, 0 and 0.02 give sqrt(0.0008 / 2) = 0.02. Six
  // blanks and four characters make up the width of 10, and the report is expected to use the same
  // layout.
  const char* thickness[3] = {"1.20", "1.22", "1.24"};
  for (int k = 0; k < 3; ++k)
    write_text(folder / ("S9_00" + std::to_string(k + 1) + ".res"),
               std::string("fit deviation: \t  0.000100\r\nThickness [micron]: \t      ") + thickness[k] + "\r\n");
  TVEXOR_98_main m;
  m.configuration_file = (root / "driver.vx2").string();  // the bulk folders lie beside it
  ASSERT_TRUE(m.script_operations().bulk().write_report(m.workbook()));
  std::string csv = read_text(folder / "S9.csv");
  EXPECT_NE(csv.find("Average thickness [micron]:\t      1.22\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Standard deviation [micron]:\t      0.02\r\n"), std::string::npos) << csv;
  // In a cell the name and the padded number stand together without the TAB of the text file.
  EXPECT_EQ(m.workbook()->read_cell_text("Bulk analysis report", 3, 1), "Average thickness [micron]:      1.22");

  // A file of another layout: the message, its values count as 0.
  write_text(folder / "S9_004.res", "fit deviation: \t  0.000100\r\nThickness: \t      9.99\r\n");
  // Emptied so that the search below can find only messages of the second report.
  ui().clear_log();
  ASSERT_TRUE(m.script_operations().bulk().write_report(m.workbook()));
  bool told = false;
  for (const auto& q : ui().log()) told = told || q.text == "Inconsistent file structure";
  EXPECT_TRUE(told);
  csv = read_text(folder / "S9.csv");
  EXPECT_NE(csv.find("Average thickness [micron]:\t      0.92\r\n"), std::string::npos) << csv;  // 3.66 / 4

  // No result file: nothing is written.
  bulk_analysis().method = "empty";
  fs::create_directories(root / "S9" / "empty");
  EXPECT_FALSE(m.script_operations().bulk().write_report(m.workbook()));
  EXPECT_FALSE(fs::exists(root / "S9" / "empty" / "S9.csv"));
  // The three cases fix the rule: the extension goes, the text after the first underscore stays,
  // leading zeros go. A further underscore belongs to the index, and a name without one is used
  // whole.
  EXPECT_EQ(bulk_analysis_position_index("S1_007.res"), "7");
  EXPECT_EQ(bulk_analysis_position_index("S1_3_FFT.res"), "3_FFT");
  EXPECT_EQ(bulk_analysis_position_index("0042.res"), "42");
}

// A result named without a folder is written in the current folder, and a
// failure there names that folder ("./"), as it names any other.
TEST_F(bulk_analysis_test, a_result_named_without_a_folder_goes_to_the_current_folder) {
  TVEXOR_98_main m;
  bulk_analysis_engine& bulk = m.script_operations().bulk();
  bulk_analysis().file_processing_mode = 2;  // the long layout: the fit deviation and the parameters
  // The current folder belongs to the process. It is restored before the checks, so that neither
  // TearDown nor later tests run from a folder that is being removed.
  const fs::path here = fs::current_path();
  const fs::path work = root / "work";
  fs::create_directories(work);
  fs::current_path(work);
  const bool written = bulk.write_results_file("bare.res");
  // A current folder that is gone: no temporary file can be made in it.
  const fs::path gone = root / "gone";
  fs::create_directories(gone);
  fs::current_path(gone);
  fs::remove(gone);
  // Cleared so that the last line can only come from the failing write.
  message_board().clear();
  const bool written_in_gone = bulk.write_results_file("bare.res");
  fs::current_path(here);
  EXPECT_TRUE(written);
  EXPECT_NE(read_text(work / "bare.res").find("fit deviation: \t"), std::string::npos);
  EXPECT_FALSE(written_in_gone);
  EXPECT_EQ(message_board().last_line(), "Bulk analysis: no temporary file could be made in ./ for bare.res");
}

TEST_F(bulk_analysis_test, mode_zero_loads_spectrum_one_and_writes_the_short_layout_twice) {
  film_model model;
  const std::string pairs = model.simulated_pairs(95.0f);
  const std::string method = (root / "method.vx2").string();
  model.save_method(method);
  TVEXOR_98_main m;
  ASSERT_TRUE(m.load_configuration_file(method));
  bulk_analysis_path() = root.string() + "/";
  bulk_analysis().sample = "a";
  bulk_analysis().method = "m";
  bulk_analysis().file_processing_mode = 0;
  ASSERT_TRUE(bulk_analysis_create_sample_method_folder());
  // The marker is a_3 but the spectrum is a_1: in mode 0 the fit for a_3 takes its data from
  // spectrum 1 of the sample. The file holds plain x-y lines without the header that the mode 2
  // files have.
  write_text(root / "a" / "a_1.txt", pairs);
  write_text(root / "a" / "m" / "a_3.txt", "");
  ASSERT_TRUE(m.script_operations().bulk().fit_first_sample());
  EXPECT_EQ(m.engine_settings::sample_description, "a_3");
  // One fit leaves two result files, and each of them is present in the method folder and in the
  // sample folder with the same text.
  for (const char* name : {"a_3_FFT.res", "a_3_Fit.res"}) {
    SCOPED_TRACE(name);
    const std::string text = read_text(root / "a" / "m" / name);
    EXPECT_EQ(read_text(root / "a" / name), text);
    const auto lines = lines_of(text);
    // The short layout has these four lines only; neither the fit parameter's name nor the final
    // number of the method appears in it.
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0].rfind("fitdeviatie: \t", 0), 0u);
    EXPECT_EQ(lines[1].rfind("TL: \t", 0), 0u);
    EXPECT_EQ(lines[2].rfind("GL: \t", 0), 0u);
    EXPECT_EQ(lines[3].rfind("BL: \t", 0), 0u);
    EXPECT_LT(value_of(text, "fitdeviatie:"), 1e-5);
  }
  EXPECT_EQ(bulk_analysis().save_results_mode, 13);
  // The list counts from 0 while the formula's FP(1) counts from 1; both mean the film thickness,
  // here 95 nm shown as 0.095.
  EXPECT_NEAR(m.the_fit_parameters->fit_parameter_value(0), 0.095, 0.0006);
}

TEST_F(bulk_analysis_test, new_spectra_of_mode_two_go_to_the_sample_of_their_ninth_line) {
  TVEXOR_98_main m;
  m.configuration_file = (root / "driver.vx2").string();  // the bulk folders lie beside it
  bulk_analysis_path() = root.string() + "/";
  bulk_analysis().method = "m";
  bulk_analysis().file_processing_mode = 2;
  fs::create_directories(root / "in");
  bulk_analysis().transfer_folder = (root / "in").string() + "/";
  write_text(root / "in" / "x.asc", pe_ascii("4711_23_B", "400\t0.1\r\n500\t0.2\r\n600\t0.3\r\n"));
  // This file has a single line, so there is no ninth line to take a sample from.
  write_text(root / "in" / "bad.asc", "too short\r\n");
  m.script_operations().bulk().move_new_spectra_to_sample_folder();
  EXPECT_TRUE(fs::exists(root / "4711" / "x.asc"));
  // Moving a spectrum also leaves its marker in the method folder, which queues it for a fit.
  EXPECT_TRUE(fs::exists(root / "4711" / "m" / "x.txt"));
  EXPECT_FALSE(fs::exists(root / "in" / "x.asc"));
  EXPECT_TRUE(fs::exists(root / "in" / "bad.asc"));  // names no sample: stays
  EXPECT_EQ(bulk_analysis().sample, "4711");
  // A second file of the same name never replaces the first.
  write_text(root / "in" / "x.asc", pe_ascii("4711_24", "1\t1\r\n2\t2\r\n3\t3\r\n"));
  m.script_operations().bulk().move_new_spectra_to_sample_folder();
  EXPECT_TRUE(fs::exists(root / "in" / "x.asc"));
  EXPECT_NE(read_text(root / "4711" / "x.asc").find("4711_23_B"), std::string::npos);
}

TEST_F(bulk_analysis_test, mode_one_acquisition_names_and_substrate_exchange_object) {
  // A leading date in the name is replaced by the full time stamp: 20191127 and 08:05:09 become
  // 20191127080509, then _P42, three underscores and the position 3. A name without a date, as in
  // the next case, follows the time stamp whole. Parts of the time are padded to two digits.
  EXPECT_EQ(bulk_analysis_engine::custom1_name("20191127_P42", "3", 2019, 11, 27, 8, 5, 9), "20191127080509_P42___3");
  EXPECT_EQ(bulk_analysis_engine::custom1_name("P7", "12", 2020, 1, 2, 13, 14, 15), "20200102131415_P7___12");

  TVEXOR_98_main m;
  bulk_analysis_path() = root.string() + "/";
  bulk_analysis().sample = "S";
  bulk_analysis().method = "m";
  // The acquisition writes into both folders, so they are made first.
  ASSERT_TRUE(bulk_analysis_create_sample_method_folder());
  TSpectrum_simulation* r = m.the_spectra->spectrum(0);
  r->set_range(400.0f, 800.0f, 5, spec_unit_type::nanometer);
  // Five values from 400 to 800 nm are one per 100 nm, so 500 nm holds 0.2 and 700 nm holds 0.4.
  r->experiment->set_data(400.0f, 800.0f, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
  r->experiment->spectral_unit = spec_unit_type::nanometer;
  m.script_operations().bulk().acquire_custom1("20191127_P42", "3", 2019, 11, 27, 8, 5, 9, 123);
  // The call sets mode 1 itself; the test never does.
  EXPECT_EQ(bulk_analysis().file_processing_mode, 1);
  EXPECT_EQ(m.engine_settings::sample_description, "20191127080509_P42___3");
  EXPECT_TRUE(fs::exists(root / "S" / "20191127080509_P42___3 1.txt"));
  EXPECT_TRUE(fs::exists(root / "S" / "m" / "20191127080509_P42___3 1.txt"));

  // R and T from list positions 0 and 1: linear data read back at the grid.
  m.the_spectra->new_item("R,T,ATR");
  TSpectrum_simulation* t = m.the_spectra->spectrum(1);
  t->experiment->set_data(400.0f, 800.0f, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f});
  t->experiment->spectral_unit = spec_unit_type::nanometer;
  // The grid 500, 600, 700 nm falls on stored points: R is 0.2, 0.3, 0.4 and T is 0.8, 0.7, 0.6.
  // The last two arguments are list positions counted from 0.
  auto v = m.script_operations().bulk().generate_substrate_vav(500.0f, 700.0f, 3, spec_unit_type::nanometer, 0.4f, 0, 1);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->no_points, 3);
  EXPECT_FLOAT_EQ(v->thickness_cm, 0.4f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(v->r[i], 0.2f + 0.1f * i, 2e-3) << i;
    EXPECT_NEAR(v->t[i], 0.8f - 0.1f * i, 2e-3) << i;
  }
  // Position 5 holds no spectrum, and the result is then a null pointer instead of an object with
  // part of the data.
  EXPECT_FALSE(m.script_operations().bulk().generate_substrate_vav(500.0f, 700.0f, 3, spec_unit_type::nanometer, 0.4f, 0, 5));
}

// ---------------------------------------------------------------------------
// Three engine processes share 30 samples; one is killed while it fits.

namespace {

// The event loop of the clients lives as long as the tests.
class application_environment : public ::testing::Environment {
 public:
  // An application that exists already is used as it is, since Qt allows only one per process. In
  // that case app_ stays empty and TearDown destroys nothing.
  void SetUp() override {
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  // QCoreApplication keeps referring to argc and argv, so they are members that outlive it. The
  // name is a writable array because argv takes char*, and app_ is declared last so that it is
  // destroyed first.
  char name_[32] = "engine_test_bulk_analysis";
  int argc_ = 1;
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};
::testing::Environment* const application = add_file_environment(new application_environment);

// The extension includes its dot. A claimed marker ends in a process id, so it does not count as
// .txt. A folder that cannot be opened counts as 0.
int count_files(const fs::path& folder, const std::string& extension) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == extension) ++n;
  return n;
}

// The engines (process ids) seen holding each marker.
void note_claims(const fs::path& folder, std::map<std::string, std::set<std::string>>& owners) {
  // A name of the form M.claimed.812 adds 812 to the set of M: the marker is what precedes
  // .claimed. and the id follows the last dot. The sets grow over repeated calls, and claims that
  // come and go between two calls are not seen.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    const auto at = name.find(".claimed.");
    if (at == std::string::npos) continue;
    owners[name.substr(0, at)].insert(name.substr(name.rfind('.') + 1));
  }
}

bool claim_of(const fs::path& folder, std::int64_t pid) {
  // The dot in front of the id prevents 12 from matching a name that ends in 812. The size test
  // comes before the subtraction, which would otherwise wrap around for a short name.
  const std::string tail = "." + std::to_string(pid);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(".claimed.") != std::string::npos && name.size() > tail.size() &&
        name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
      return true;
  }
  return false;
}

}  // namespace

TEST_F(bulk_analysis_test, three_engines_fit_thirty_samples_once_and_a_killed_engine_loses_none) {
  if (engine_program.empty()) GTEST_SKIP() << "built without the engine program";
  ASSERT_NE(QCoreApplication::instance(), nullptr);

  // The engines' own settings: claims not refreshed for 4 s come back.
  const fs::path home = root / "home";
  fs::create_directories(home);
  const scoped_environment_variable config("XDG_CONFIG_HOME", home.string());
  const scoped_environment_variable data("XDG_DATA_HOME", home.string());
  {
    program_settings s;
    // A short timeout lets the sample of the killed engine come back within the time the test
    // allows.
    s.bulk_analysis_claim_timeout_s = 4.0f;
    const fs::path folder = home / application_name_of(engine_program);
    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(save_default_values(folder.string(), s, &error)) << error;
  }
  // Maps the ProgID to the engine program of this build, in a registry file of the test's own, so
  // that no other registration decides which program is started.
  settings_lines lines;
  write_string_to_strings(engine_progid, lines, engine_program);
  const std::string registry_file = (root / "automation_servers.ini").string();
  std::string error;
  ASSERT_TRUE(write_settings_file(registry_file, lines, &error)) << error;
  const progid_registry registry = progid_registry::load(registry_file);

  // The method and 30 samples of known film thickness.
  constexpr int samples = 30;
  std::map<std::string, float> truth;
  {
    film_model model;
    std::vector<std::string> data;
    // All spectra are simulated before save_method, which resets the film to its start value. k =
    // 1 gives 62 nm and k = 30 gives 120 nm, 2 nm apart, so mixed-up samples would exceed the 0.6
    // nm allowed below.
    for (int k = 1; k <= samples; ++k) data.push_back(model.simulated_pairs(60.0f + 2.0f * static_cast<float>(k)));
    fs::create_directories(root / "analysis_methods");
    model.save_method((root / "analysis_methods" / "m.vx2").string());
    fs::create_directories(root / "S1" / "m.vx2");
    for (int k = 1; k <= samples; ++k) {
      char base[16];
      std::snprintf(base, sizeof base, "S1_%03d", k);
      write_text(root / "S1" / (std::string(base) + ".asc"), pe_ascii(std::string("S1_") + base, data[k - 1]));
      truth[std::string(base) + ".res"] = 60.0f + 2.0f * static_cast<float>(k);
    }
    // The markers follow in a loop of their own, once every spectrum is complete: a marker
    // promises that its spectrum can be read.
    for (int k = 1; k <= samples; ++k) {
      char base[16];
      std::snprintf(base, sizeof base, "S1_%03d", k);
      write_text(root / "S1" / "m.vx2" / (std::string(base) + ".txt"), "");
    }
  }

  TVEXOR_98_main driver;
  driver.configuration_file = (root / "driver.vx2").string();  // the bulk folders lie beside it
  const automation_start_options options{std::chrono::milliseconds(30000), std::chrono::milliseconds(120000)};
  // The clients go into the driver's list, and index 1 is the one to be killed. Its process id is
  // needed both for the signal and to recognise its claims.
  for (int i = 0; i < 3; ++i) driver.external_ole_servers.push_back(create_automation_object(engine_progid, registry, options));
  const std::int64_t victim = driver.external_ole_servers[1]->process_id();
  ASSERT_GT(victim, 0);

  // The commands go to the driver alone. Apart from the shutdown at the end, the test itself calls
  // none of the three engines.
  for (const std::string& line :
       {"bulk analysis command, set path, " + root.string(), std::string("bulk analysis command, set sample, S1"),
        std::string("bulk analysis command, set method, m.vx2"),
        std::string("bulk analysis command, set file processing mode, 2"),
        std::string("bulk analysis command, start")})
    ASSERT_TRUE(driver.process_script_line(line));

  const fs::path method_folder = root / "S1" / "m.vx2";
  // An upper limit only. If it is reached, the loop just ends and the checks below report what is
  // lacking.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
  bool killed = false;
  std::map<std::string, std::set<std::string>> owners;
  while (std::chrono::steady_clock::now() < end) {
    // The clients depend on the Qt event loop, which nobody else runs here. Without this call
    // their work would stall while the test waits.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
    note_claims(method_folder, owners);
    // Kill the second engine while it holds a sample, once some are done.
    if (!killed && count_files(method_folder, ".res") >= 6 && claim_of(method_folder, victim)) {
      ASSERT_EQ(::kill(static_cast<pid_t>(victim), SIGKILL), 0);
      killed = true;
    }
    // Thirty results alone are not enough, since a claim may still be held after its result is
    // written. The loop ends only when markers and claims are gone too.
    if (killed && count_files(method_folder, ".res") == samples && count_files(method_folder, ".txt") == 0 &&
        bulk_analysis_number_of_claims(method_folder.string()) == 0)
      break;
  }
  ASSERT_TRUE(killed) << "the second engine never held a sample";
  EXPECT_EQ(count_files(method_folder, ".res"), samples);
  EXPECT_EQ(count_files(method_folder, ".txt"), 0);
  EXPECT_EQ(bulk_analysis_number_of_claims(method_folder.string()), 0);
  // Results pass through temporary files; none may remain, not even one of the killed engine.
  EXPECT_EQ(count_files(method_folder, ".tmp"), 0);
  // No sample was seen in the hands of two engines that lived; the sample
  // of the killed engine went to another one after the claim timeout.
  const std::string victim_id = std::to_string(victim);
  int victim_samples = 0;
  for (auto& [marker, ids] : owners) {
    SCOPED_TRACE(marker);
    // erase returns 1 if the killed engine was seen with this marker and 0 otherwise, so the sum
    // is the number of its samples. What is left are the ids of living engines: at most one, or
    // none if their claim was never caught by the polling.
    victim_samples += static_cast<int>(ids.erase(victim_id));
    EXPECT_LE(ids.size(), 1u);
  }
  EXPECT_GE(victim_samples, 1);

  // Every sample's result, in both folders, matches its film.
  std::vector<double> thickness;
  for (const auto& [file, nm] : truth) {
    SCOPED_TRACE(file);
    const std::string text = read_text(method_folder / file);
    EXPECT_EQ(read_text(root / "S1" / file), text);
    EXPECT_LT(value_of(text, "fit deviation:"), 1e-5);
    const double t = value_of(text, "Thickness [micron]:");
    EXPECT_NEAR(t, nm / 1000.0, 0.0006);
    // The thickness is in micrometres with four decimals, so twice its value in nm is uncertain by
    // 0.1 from rounding alone; 1.0 leaves ample room.
    EXPECT_NEAR(value_of(text, "twice the film:"), 2.0 * t * 1000.0, 1.0);
    thickness.push_back(t);
  }

  // The report of the driving engine over the 30 results.
  ASSERT_TRUE(driver.process_script_line("bulk analysis write report"));
  const double mean = std::accumulate(thickness.begin(), thickness.end(), 0.0) / samples;
  double ss = 0;
  for (double t : thickness) ss += (t - mean) * (t - mean);
  const std::string csv = read_text(method_folder / "S1.csv");
  EXPECT_NEAR(value_of(csv, "Average thickness [micron]:"), mean, 0.00006);
  EXPECT_NEAR(value_of(csv, "Standard deviation [micron]:"), std::sqrt(ss / (samples - 1)), 0.00006);
  const auto report = lines_of(csv);
  // 5 + 1 + 30 + 1 + 1 + 30 = 68 lines. The positions take the indices 6 to 35, 36 separates, and
  // the heading of the file table is at 6 + 30 + 1 = 37.
  ASSERT_EQ(report.size(), 5u + 1u + samples + 1u + 1u + samples) << csv;
  EXPECT_EQ(report[6 + samples + 1], "File\tfit deviation:\tThickness [micron]:\ttwice the film:");

  // The two engines that live end cleanly.
  for (int i : {0, 2}) driver.external_ole_servers[static_cast<std::size_t>(i)]->call("prepare_shutdown");
  driver.external_ole_servers.clear();
}
