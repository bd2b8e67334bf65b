// The operator window drives the station model and shows its state.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "core/tests/qt_test_environment.h"
#include "inline_frontend/gui/station_window.h"
#include "inline_frontend/tests/fake_engine.h"

namespace fs = std::filesystem;

namespace {

// The program's one application: a whole-program run shares the one the
// first window test file made, as a second application object is not allowed.
[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QApplication>("test_station_window_gui"));

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An installation below root whose current product P1 has one head H1 with
// one T channel and its "new", "in progress" and "analyzed" folders; the
// product's folder.
fs::path one_head_product(const fs::path& root) {
  const fs::path pf = root / "database/products/P1";
  write_text(root / "database/current_product/P1", "");
  write_text(pf / "lumexa_inline.ini", "x\nLine 4 glass\nx\nx\nx\n1\nh\nH1\np\nH1\nt\n30\n");
  write_text(pf / "H1/info.txt", "Number of spectra\n1\nSpectrum 1\nT\n");
  write_text(pf / "H1/quor.oqd", "c");
  for (const char* sub : {"new", "in progress", "analyzed"}) fs::create_directories(pf / "measurements/H1" / sub);
  return pf;
}

TEST(StationWindow, ShowsTheRoadAndClosesTheStation) {
  const fs::path root = fs::temp_directory_path() / ("station_window_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path pf = one_head_product(root);
  write_text(pf / "measurements/H1/new/S1___T___1___2___3.dat", "400 0.5\n");
  write_text(root / "kalda.ini", "Online color R\n10\nOnline color G\n20\nOnline color B\n30\n");

  station_options options;
  options.executable_path = (root / "lumexa_inline").string();
  options.closed_file_interval_ms = 0;  // taken at the first look
  fake_engine_factory factory;
  auto window = std::make_unique<lumexa_gui::Tlumexa_inline_analysis>(
      std::make_unique<Tlumexa_inline_analysis>(options, factory.make()));
  ASSERT_TRUE(window->start());
  window->show();
  EXPECT_EQ(window->windowTitle(), "Line 4 glass");
  EXPECT_EQ(window->online_panel()->text(), "Online");
  EXPECT_TRUE(window->online_panel()->styleSheet().contains("rgb(10, 20, 30)"));

  for (int i = 0; i < 5; ++i) window->poll();
  bool result_shown = false;
  for (int i = 0; i < window->messages()->count(); ++i)
    result_shown = result_shown || window->messages()->item(i)->text() == "Results for sample S1  2";
  EXPECT_TRUE(result_shown);
  EXPECT_TRUE(window->message_line()->text().contains("No files to be analyzed"));
  EXPECT_EQ(window->message_line_2()->text(), "Product P1 investigated by H1");

  window->heartbeat();
  EXPECT_TRUE(fs::exists(root / "live_signals/lumexa_inline.alv"));

  window->online_panel()->click();
  EXPECT_EQ(window->online_panel()->text(), "Offline");
  EXPECT_FALSE(window->model().online());

  window->close();
  EXPECT_EQ(factory.created[0]->shutdowns, 1);
  window.reset();
  fs::remove_all(root);
}

// The window's message list shows what the model keeps: the newest lines,
// however many samples the station files.
TEST(StationWindow, TheMessageListKeepsTheNewestLines) {
  const fs::path root = fs::temp_directory_path() / ("station_window_list_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path pf = one_head_product(root);

  station_options options;
  options.executable_path = (root / "lumexa_inline").string();
  options.closed_file_interval_ms = 0;
  options.message_lines_kept = 20;
  fake_engine_factory factory;
  auto window = std::make_unique<lumexa_gui::Tlumexa_inline_analysis>(
      std::make_unique<Tlumexa_inline_analysis>(options, factory.make()));
  ASSERT_TRUE(window->start());
  window->show();
  for (int sample = 1; sample <= 30; ++sample) {
    write_text(pf / ("measurements/H1/new/S" + std::to_string(sample) + "___T___1___2___3.dat"),
               "400 0.5\n600 0.55\n800 0.6\n");
    for (int i = 0; i < 4; ++i) window->poll();
    EXPECT_LE(window->messages()->count(), 20);
  }
  ASSERT_EQ(window->messages()->count(), 20);
  const auto& kept = window->model().messages();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(window->messages()->item(i)->text().toStdString(), kept[static_cast<std::size_t>(i)]);
  EXPECT_TRUE(window->messages()->findItems("Results for sample S30  2", Qt::MatchExactly).size() == 1);
  window->close();
  window.reset();
  fs::remove_all(root);
}

}  // namespace
