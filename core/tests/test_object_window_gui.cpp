// The generic object window, offscreen: opened by show() through the window
// factory, keys forwarded to the object's graph operations by their exact
// key state, the Save button saving under a new name, closing by the user
// freeing the window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/gui/object_window.h"
#include "core/nv_generic_vexor_object.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;

namespace {

class qt_environment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_object_window_gui";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    install_object_windows();
  }
  void TearDown() override {
    set_object_window_factory(nullptr);
    delete app_;
  }

 private:
  QApplication* app_ = nullptr;
};
const auto* const qt_env = ::testing::AddGlobalTestEnvironment(new qt_environment);

// An object that counts the operations its window calls.
class counting_object : public nv_generic_vexor_object {
 public:
  counting_object() : nv_generic_vexor_object("Counting object") {}
  std::map<std::string, int> calls;
  void move_graphic_view_up() override { ++calls["up"]; }
  void move_graphic_view_right_up() override { ++calls["right_up"]; }
  void move_graphic_view_left_down() override { ++calls["left_down"]; }
  void auto_scale_graphics(bool x, bool y) override { ++calls[std::string("auto") + (x ? "x" : "") + (y ? "y" : "")]; }
  void key_zoom() override { ++calls["zoom"]; }
  void key_dezoom() override { ++calls["dezoom"]; }
  void restore_graphics_parameters() override { ++calls["restore"]; }
  void update_data() override { ++calls["update_data"]; }
  void update_plot() override { ++calls["update_plot"]; }
};

QAction* action_named(QWidget* w, const QString& text) {
  for (QAction* a : w->findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

TEST(object_window, keys_reach_the_object_by_their_exact_key_state) {
  counting_object o;
  o.show();
  auto* w = dynamic_cast<Tv_generic_vexor_object*>(o.window());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Counting object");
  struct key {
    int k;
    Qt::KeyboardModifiers m;
    const char* call;  // nullptr: nothing
  };
  const key keys[] = {
      {Qt::Key_Up, Qt::NoModifier, "up"},
      {Qt::Key_PageUp, Qt::NoModifier, "right_up"},
      {Qt::Key_End, Qt::NoModifier, "left_down"},
      {Qt::Key_A, Qt::NoModifier, "autoxy"},
      {Qt::Key_A, Qt::AltModifier, "autoxy"},
      {Qt::Key_A, Qt::ControlModifier, nullptr},
      {Qt::Key_X, Qt::AltModifier, "autox"},
      {Qt::Key_Y, Qt::AltModifier, "autoy"},
      {Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, nullptr},
      {Qt::Key_R, Qt::NoModifier, "restore"},
      {Qt::Key_R, Qt::AltModifier, nullptr},
      {Qt::Key_R, Qt::ControlModifier, nullptr},
      {Qt::Key_Plus, Qt::KeypadModifier, "zoom"},
      {Qt::Key_Minus, Qt::KeypadModifier, "dezoom"},
      {Qt::Key_Plus, Qt::NoModifier, nullptr},
  };
  for (const key& k : keys) {
    SCOPED_TRACE(k.k);
    const auto before = o.calls;
    QTest::keyClick(w, static_cast<Qt::Key>(k.k), k.m);
    if (k.call) EXPECT_EQ(o.calls[k.call], before.count(k.call) ? before.at(k.call) + 1 : 1);
    else {
      o.calls.erase("update_plot");
      auto b = before;
      b.erase("update_plot");
      EXPECT_EQ(o.calls, b);
    }
  }
  action_named(w, "&Update")->trigger();
  EXPECT_EQ(o.calls["update_data"], 1);
  o.hide();
}

TEST(object_window, save_button_keeps_the_new_name_and_close_frees_the_window) {
  const fs::path dir = fs::temp_directory_path() / ("object_window_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto person = std::make_unique<headless_interaction>();
  person->set_log_to_board(false);
  headless_interaction& p = *person;
  set_user_interaction_service(std::move(person));
  {
    counting_object o;
    o.show();
    auto* w = dynamic_cast<Tv_generic_vexor_object*>(o.window());
    ASSERT_NE(w, nullptr);
    const std::string file = (dir / "object.vx98").string();
    p.queue_answer(file);
    w->savebutton->trigger();
    EXPECT_EQ(o.configuration_filename, file);
    EXPECT_TRUE(fs::exists(file));
    // The user closes the window: it goes, and the object knows.
    w->move(123, 77);
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(o.window(), nullptr);
    EXPECT_FALSE(o.visible());
    EXPECT_EQ(o.left, 123);
    // A window far right of the screen comes back at a tenth of its width.
    o.left = QApplication::primaryScreen()->geometry().width() + 500;
    o.show();
    auto* again = dynamic_cast<QWidget*>(o.window());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->x(), QApplication::primaryScreen()->geometry().width() / 10);
    o.hide();
  }
  set_user_interaction_service(std::make_unique<headless_interaction>());
  fs::remove_all(dir);
}
