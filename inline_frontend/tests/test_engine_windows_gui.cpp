// The engine windows a station user looks at: an engine serving automation
// in this process (the designer variant that stations drive, its members on
// a socket, reached through the station's automation instance) makes its
// window on the first `show`, takes the placement puts, hides and shows
// again, and only hides when its window is closed; the station's placement
// of its instances (the screen's middle thirds, the product's placement
// files) arrives as that geometry. The installation is the demo product's.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/gui/object_window.h"
#include "core/message_board.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/user_interaction.h"
#include "engine/automation_client.h"
#include "engine/automation_server.h"
#include "engine/engine_automation.h"
#include "engine/gui/main_window.h"
#include "engine/gui/program_windows.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "inline_frontend/automation_engine_instance.h"
#include "inline_frontend/station.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env =
    add_window_test_environment("test_engine_windows_gui", install_program_windows);

// An embedded engine in this process, serving its automation members on a
// socket in a private folder, with its window made on the first show.
class in_process_engine {
 public:
  in_process_engine() {
    folder_ = fs::temp_directory_path() / ("ewin_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ::chmod(folder_.c_str(), 0700);
    model.process_command_line({"-Embedding"});
    make_engine_window_on_first_show(model, window);
    register_engine_automation_members(server_, model);
    std::string error;
    listening_ = server_.listen(socket(), &error);
    EXPECT_TRUE(listening_) << error;
  }
  ~in_process_engine() {
    window.reset();
    server_.close();
    fs::remove_all(folder_);
  }
  std::string socket() const { return (folder_ / "engine.sock").string(); }
  // A client as the station makes one.
  std::unique_ptr<engine_instance> connect() const {
    return make_automation_engine_instance(connect_automation_socket(socket()));
  }
  bool visible() const { return window && window->isVisible(); }

  TPallax_designer model;
  std::unique_ptr<Tv_vexor_98_main> window;

 private:
  fs::path folder_;
  automation_server server_;
  bool listening_ = false;
};

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The demo installation (product "demo_glass", head "H1") written into the
// folder; false when the generator is not built or fails.
bool write_demo_installation(const fs::path& root) {
#ifdef DEMO_PRODUCT_PATH
  QProcess p;
  p.start(QStringLiteral(DEMO_PRODUCT_PATH), {QString::fromStdString(root.string()), "--points", "40"});
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
#else
  (void)root;
  return false;
#endif
}

}  // namespace

TEST(engine_window, appears_on_show_with_the_put_geometry_hides_and_shows_again) {
  set_user_interaction_service(std::make_unique<headless_interaction>());
  in_process_engine engine;
  auto client = engine.connect();
  ASSERT_TRUE(client->alive());
  // The demo product's configuration, when there is one, so that the window
  // shows its spectra page.
  const fs::path demo = fs::temp_directory_path() / ("ewin_demo_" + std::to_string(::getpid()));
  if (write_demo_installation(demo))
    client->configuration_file((demo / "database/products/demo_glass/H1/quor.oqd").string());

  // Placement before the first show makes no window yet.
  client->main_window_left(120);
  client->main_window_top(90);
  client->main_window_width(640);
  client->main_window_height(420);
  EXPECT_FALSE(engine.window);

  client->show();
  ASSERT_TRUE(engine.window);
  Tv_vexor_98_main* const first = engine.window.get();
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->geometry(), QRect(120, 90, 640, 420));
  screenshot(first, "engine_window_shown_by_automation");

  client->hide();
  EXPECT_FALSE(engine.visible());
  // Placed while hidden, then shown: the same window, at the new place.
  client->main_window_left(30);
  client->main_window_width(700);
  client->show();
  EXPECT_EQ(engine.window.get(), first);
  EXPECT_TRUE(engine.visible());
  EXPECT_EQ(first->geometry(), QRect(30, 90, 700, 420));
  // Placed while shown.
  client->main_window_top(10);
  EXPECT_EQ(first->geometry(), QRect(30, 10, 700, 420));

  // Closing the window of an engine that serves a client only hides it: the
  // engine answers on, and the next show brings the same window back.
  EXPECT_TRUE(first->close());
  EXPECT_FALSE(engine.visible());
  EXPECT_TRUE(engine.model.hidden);
  EXPECT_EQ(engine.window.get(), first);
  EXPECT_EQ(client->fitting(), 0);
  client->show();
  EXPECT_EQ(engine.window.get(), first);
  EXPECT_TRUE(engine.visible());
  EXPECT_EQ(first->geometry(), QRect(30, 10, 700, 420));
  fs::remove_all(demo);
}

// The station's own placement: a product's placement file, and without one
// the engine hidden; the instance buttons place it over the screen's middle
// two thirds and hide it.
class station_engine_window : public ::testing::Test {
 protected:
  void SetUp() override {
    set_user_interaction_service(std::make_unique<headless_interaction>());
    message_board().clear();
    root = fs::temp_directory_path() / ("station_ewin_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    if (!write_demo_installation(root)) GTEST_SKIP() << "built without the demo generator";
    options.executable_path = (root / "lumexa_inline").string();
    options.retry_wait_ms = 0;
    options.screen_width = 1200;
    options.screen_height = 900;
  }
  void TearDown() override {
    // Not closed: prepare_shutdown would end this test program's event loop.
    station.reset();
    engine.reset();
    fs::remove_all(root);
  }
  fs::path product() const { return root / "database/products/demo_glass"; }
  void start_station() {
    engine = std::make_unique<in_process_engine>();
    in_process_engine* e = engine.get();
    station = std::make_unique<Tlumexa_inline_analysis>(
        options, [e](const std::string&) -> std::unique_ptr<engine_instance> { return e->connect(); });
    station->start();
    ASSERT_EQ(station->number_of_instances(), 1);
    ASSERT_TRUE(station->instance_present(0));
    // The station loaded the head's configuration into the engine.
    EXPECT_EQ(fs::path(engine->model.configuration_file).filename(), "quor.oqd");
  }

  fs::path root;
  station_options options;
  std::unique_ptr<in_process_engine> engine;
  std::unique_ptr<Tlumexa_inline_analysis> station;
};

TEST_F(station_engine_window, a_placement_file_of_the_product_places_and_shows_the_engine_window) {
  // "width" twice: the later pair wins; key case does not matter.
  write_text(product() / "quor_instance_display_1.ini",
             "left\n50\nTop\n40\nwidth\n300\nwidth\n520\nheight\n360\n");
  start_station();
  ASSERT_TRUE(engine->window) << "the product's placement did not show the engine";
  EXPECT_TRUE(engine->visible());
  EXPECT_EQ(engine->window->geometry(), QRect(50, 40, 520, 360));
  screenshot(engine->window.get(), "engine_window_placed_by_station");
}

TEST_F(station_engine_window, without_a_placement_file_the_engine_stays_hidden_until_an_instance_button_shows_it) {
  start_station();
  EXPECT_FALSE(engine->visible());
  // Numbers outside 1..N are ignored.
  station->show_instance(0);
  station->show_instance(2);
  EXPECT_FALSE(engine->visible());
  // 1200 x 900 screen: from (200, 150), four sixths wide and high.
  station->show_instance(1);
  ASSERT_TRUE(engine->window);
  EXPECT_TRUE(engine->visible());
  EXPECT_EQ(engine->window->geometry(), QRect(200, 150, 800, 600));
  station->hide_instance(1);
  EXPECT_FALSE(engine->visible());
  station->show_all_instances();
  EXPECT_TRUE(engine->visible());
  station->hide_all_instances();
  EXPECT_FALSE(engine->visible());
}
