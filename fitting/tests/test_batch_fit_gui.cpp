// A batch fit over a folder of simulated measurements: 20 samples of
// y = A exp(-x / B) with known A and B and a little noise, one damaged file;
// then the statistics, the extremes and the PDF report, rasterised with
// pdftoppm.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "core/tests/qt_test_environment.h"
#include "core/text_routines.h"
#include "fitting/batch_fit.h"
#include "fitting/gui/batch_report.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "test_support.h"
#include "simplex_test_engine.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QApplication>("test_batch_fit_gui"));

// A workbook whose numbers also read back as their text, as a worksheet shows them.
class batch_workbook : public recording_workbook {
 public:
  std::map<std::tuple<std::string, int, int>, std::string> formulas;
  std::vector<std::string> sheets{"Sheet1"};
  void write_cell_number(const std::string& s, int r, int c, double v) override {
    cells[{s, r, c}] = cell{general_number_text(v, 7), v, -1, true};
  }
  void write_cell_number_and_format(const std::string& s, int r, int c, double v, int d) override {
    cells[{s, r, c}] = cell{trim(single_to_string(static_cast<float>(v), 12, d)), v, d, true};
  }
  void write_cell_formula(const std::string& s, int r, int c, const std::string& f) override { formulas[{s, r, c}] = f; }
  void make_sure_sheet_exists(const std::string& n) override {
    if (std::find(sheets.begin(), sheets.end(), n) == sheets.end()) sheets.push_back(n);
  }
  int no_sheets() const override { return static_cast<int>(sheets.size()); }
  std::string sheet_name(int i) const override { return i >= 0 && i < no_sheets() ? sheets[static_cast<std::size_t>(i)] : ""; }
  void clear_sheet() override {
    for (auto it = cells.begin(); it != cells.end();)
      it = std::get<0>(it->first) == active ? cells.erase(it) : std::next(it);
  }
};

// The engine: one input spectrum ("Decay"), masters A and B fitted by the
// simplex to the loaded measurement.
class decay_engine : public batch_engine {
 public:
  fit_test_engine fit;
  std::vector<double> x, y;
  std::string description;
  decay_engine() {
    fit.add_master("A", 1.0f).decimals = 4;
    fit.add_master("B", 2.0f).decimals = 4;
    fit.fit_master(0);
    fit.fit_master(1);
    fit.list.item(0)->decimals = 4;
    fit.list.item(1)->decimals = 4;
    fit.state.tolerance = 1e-9f;
    fit.state.time_threshold = 20.0f;
    fit.state.deviation_threshold = 0.0f;
    fit.model = [this] { return deviation(); };
  }
  float deviation() const {
    if (x.empty()) return 1e30f;
    double s = 0;
    const double a = fit.m(0), b = fit.m(1);
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double d = a * std::exp(-x[i] / b) - y[i];
      s += d * d;
    }
    return static_cast<float>(std::sqrt(s / static_cast<double>(x.size())));
  }
  bool global_fitting() override { return false; }
  void global_start() override { fit.run_fit(); }
  void set_sample_description(const std::string& n) override { description = n; }
  float fit_deviation() override { return deviation(); }
  void update_data() override { fit.update_data(); }
  bool function_evaluation(const std::string& r, float& v) override {
    if (r == "A/B") {
      v = fit.m(0) / fit.m(1);
      return true;
    }
    return false;
  }
  Tfit_parameter_list* batch_fit_parameters() override { return &fit.list; }
  int input_spectrum_count() override { return 1; }
  std::string input_spectrum_label(int) override { return "Decay"; }
  bool import_input_spectrum(int, const std::string& file, int, int, std::string& why) override {
    std::ifstream in(file);
    std::vector<double> nx, ny;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      double a = 0, b = 0;
      if (!(ls >> a >> b)) {
        why = "line \"" + line.substr(0, 20) + "\" holds no two numbers";
        return false;
      }
      nx.push_back(a);
      ny.push_back(b);
    }
    if (nx.size() < 5) {
      why = "too few points";
      return false;
    }
    x = nx;
    y = ny;
    return true;
  }
  int optical_function_count() override { return 1; }
  std::string optical_function_name(int) override { return "Amplitude"; }
  float optical_function_value(int) override { return fit.m(0); }
};

int non_white_pixels(const QImage& img) {
  int n = 0;
  for (int yy = 0; yy < img.height(); yy += 2)
    for (int xx = 0; xx < img.width(); xx += 2)
      if (img.pixelColor(xx, yy).lightness() < 128) ++n;
  return n;
}

}  // namespace

TEST(BatchFit, TwentySamplesRecoveredDamagedFileSkippedAndReported) {
  ui();
  const fs::path dir = fs::path(SCREENSHOT_DIR).parent_path() / "batch_fit_test_folder";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The measurements: A_i = 1 + 0.05 i, B_i = 2 + 0.1 i, noise sigma 0.002.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 0.002);
  for (int i = 1; i <= 20; ++i) {
    std::ofstream out(dir / ("Decay_s" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".dat"));
    for (int k = 0; k <= 40; ++k) {
      const double xv = 0.25 * k;
      out << xv << " " << (1 + 0.05 * i) * std::exp(-xv / (2 + 0.1 * i)) + noise(rng) << "\n";
    }
  }
  std::ofstream(dir / "Decay_s21.dat") << "0 1\n0.25 x\x01\x02 garbage\n";
  // Files of other spectra in the folder are not samples of this batch.
  std::ofstream(dir / "Growth_s01.dat") << "0 1\n";

  decay_engine e;
  batch_workbook wb;
  Tbatch_control b(&e, &wb);
  b.new_batch();
  wb.write_cell_text(batch_input_options_sheet, 2, 3, "1");
  wb.write_cell_text(batch_input_options_sheet, 2, 5, "dat");
  // The folder asked for; the scan names the samples 1, 2, ... and takes the
  // full file names, so the extension cell is emptied.
  ui().queue_answer(dir.string());
  ASSERT_EQ(b.scan_directory(true, false), 21);
  EXPECT_EQ(b.last_scan_folder, dir.string());
  EXPECT_EQ(wb.read_cell_text(batch_results_sheet, 2, 2), "1");
  EXPECT_EQ(wb.read_cell_text(batch_results_sheet, 6, 2), "Decay_s01.dat");
  EXPECT_EQ(wb.read_cell_text(batch_results_sheet, 2, 22), "21");
  EXPECT_TRUE(wb.read_cell_text(batch_results_sheet, 2, 23).empty());
  EXPECT_TRUE(wb.read_cell_text(batch_input_options_sheet, 2, 5).empty());
  // The "Functions" block: one formula row.
  wb.write_cell_text(batch_results_sheet, b.functions_row() + 1, 1, "A/B");
  // Two pre-fit candidates; the better one starts each fit.
  wb.write_cell_text(batch_prefit_sheet, 1, 2, "Set 1");
  wb.write_cell_text(batch_prefit_sheet, 3, 2, "0.1");
  wb.write_cell_text(batch_prefit_sheet, 4, 2, "0.2");
  wb.write_cell_text(batch_prefit_sheet, 1, 3, "Set 2");
  wb.write_cell_text(batch_prefit_sheet, 3, 3, "1.5");
  wb.write_cell_text(batch_prefit_sheet, 4, 3, "3");

  b.go();
  for (int ticks = 0; b.batch_operation && ticks < 100; ++ticks) b.timer_tick();
  EXPECT_FALSE(b.batch_operation);
  EXPECT_EQ(b.fitted_samples.size(), 20u);
  ASSERT_EQ(b.skipped_samples, std::vector<std::string>{"21"});
  // Every sample's parameters within the noise of the known ones.
  const std::string R = batch_results_sheet;
  for (int i = 1; i <= 20; ++i) {
    const int c = i + 1;
    SCOPED_TRACE(wb.read_cell_text(R, 2, c));
    EXPECT_NEAR(wb.read_cell_number(R, b.parameter_row(1), c), 1 + 0.05 * i, 0.01);
    EXPECT_NEAR(wb.read_cell_number(R, b.parameter_row(2), c), 2 + 0.1 * i, 0.05);
    EXPECT_LT(wb.read_cell_number(R, b.fit_deviation_row(), c), 0.004);
    EXPECT_EQ(wb.read_cell_text(R, b.fit_deviation_row() - 1, c), "Set 2");
    EXPECT_NEAR(wb.read_cell_number(R, b.functions_row() + 1, c), (1 + 0.05 * i) / (2 + 0.1 * i), 0.01);
  }
  EXPECT_EQ(wb.read_cell_text(R, b.functions_row() + 3, 1), "Amplitude");
  // The damaged sample: reported, not fitted, nothing filed under its name.
  EXPECT_EQ(wb.read_cell_text(R, b.fit_deviation_row() - 1, 22), batch_input_not_readable);
  EXPECT_TRUE(wb.read_cell_text(R, b.fit_deviation_row(), 22).empty());
  EXPECT_TRUE(wb.read_cell_text(R, b.parameter_row(1), 22).empty());
  bool reported = false;
  for (const std::string& l : message_board().lines()) reported = reported || l.find("Decay_s21") != std::string::npos;
  EXPECT_TRUE(reported);

  // "Fit all missing samples" tries only the damaged one again.
  b.fit_all_missing_samples();
  for (int ticks = 0; b.batch_operation && ticks < 10; ++ticks) b.timer_tick();
  EXPECT_TRUE(b.fitted_samples.empty());
  EXPECT_EQ(b.skipped_samples.size(), 1u);

  // Statistics formulas and extremes.
  b.statistics();
  const int r = b.parameter_row(1);
  EXPECT_EQ((wb.formulas[{batch_statistics_sheet, 4, 2}]), "AVERAGE(Results!A" + std::to_string(r) + ":IV" + std::to_string(r) + ")");
  EXPECT_EQ((wb.formulas[{batch_statistics_sheet, 5, 5}]), "MAX(Results!A" + std::to_string(r + 1) + ":IV" + std::to_string(r + 1) + ")");
  int best = 0, worst = 0;
  float bd = 0, wd = 0;
  b.search_extrema(best, worst, bd, wd);
  // Independently: the smallest and largest deviations over the fitted samples.
  double lo = 1e30, hi = -1;
  int lo_c = 0, hi_c = 0;
  for (int c = 2; c <= 21; ++c) {
    const double d = wb.read_cell_number(R, b.fit_deviation_row(), c);
    if (d < lo) lo = d, lo_c = c;
    if (d > hi) hi = d, hi_c = c;
  }
  EXPECT_EQ(best, lo_c);  // the skipped sample (column 22) is neither
  EXPECT_EQ(worst, hi_c);
  EXPECT_NE(b.find_best_fit().find("Column: " + std::to_string(lo_c)), std::string::npos);

  // The batch window: its buttons act on the batch.
  Tbatch_window window(b);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ui().clear_log();
  QTest::mouseClick(window.best_button, Qt::LeftButton);
  ASSERT_FALSE(ui().log().empty());
  EXPECT_NE(ui().log().back().text.find("Sample with smallest fit deviation: "), std::string::npos);
  window.current_column = 3;
  QTest::mouseClick(window.load_fp_button, Qt::LeftButton);
  EXPECT_NEAR(e.fit.m(0), 1.10f, 0.01f);  // sample 2's A back in the model
  b.sample_ID = "Fitting 2";
  window.sync();
  EXPECT_EQ(window.sample_ID->text(), "Fitting 2");
  fs::create_directories(SCREENSHOT_DIR);
  window.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/fitting_batch_window.png"));
  window.hide();

  // The PDF report: every page rasterises and shows its tables.
  const fs::path pdf = dir / "batch_report.pdf";
  std::string why;
  ASSERT_TRUE(write_batch_report_pdf(b, pdf.string(), why)) << why;
  const std::string cmd = "pdftoppm -r 100 -png '" + pdf.string() + "' '" + (dir / "page").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The statistics table's headers stand whole, none cut to fit its column.
  const fs::path text = dir / "report.txt";
  const std::string to_text = "pdftotext -f 1 -l 1 '" + pdf.string() + "' '" + text.string() + "'";
  ASSERT_EQ(std::system(to_text.c_str()), 0);
  {
    std::ifstream in(text);
    const std::string first_page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* header : {"Parameter", "Average", "Standard deviation", "Minimum", "Maximum"})
      EXPECT_NE(first_page.find(header), std::string::npos) << header;
  }
  fs::remove(text);
  int pages = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".png") {
      ++pages;
      const QImage img(QString::fromStdString(entry.path().string()));
      ASSERT_FALSE(img.isNull());
      EXPECT_GT(non_white_pixels(img), 500) << entry.path();
      fs::copy_file(entry.path(), fs::path(SCREENSHOT_DIR) / ("fitting_batch_report_" + entry.path().filename().string()),
                    fs::copy_options::overwrite_existing);
    }
  EXPECT_EQ(pages, 5);  // summary and statistics, then 21 samples six to a page
  fs::remove_all(dir);
}
