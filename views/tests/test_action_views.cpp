/*
 * Clicks, stores and draws action views against a fake engine. A click hands a command text to
 * set_view_command, where the engine keeps just the latest one for the test to compare. Storage is
 * checked by writing a view and reading it into a fresh object under the same generation. The
 * pixel factors and the file version are shared globals that keep their values after a test.
 */
#include <gtest/gtest.h>

#include "core/folders.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "views/action_views.h"
#include "views/button_views.h"
#include "views/tests/view_test_support.h"

namespace {

class action_engine : public fake_engine, public view_button_engine {
 public:
  // A starting value that no view sends, so a test can tell that a click left no command at all.
  std::string command = "untouched";
  void set_view_command(const std::string& c) override { command = c; }
  void toggle_automation_timer() override {}
  bool automation_timer_is_on() const override { return false; }
  std::int64_t automation_time_ms() const override { return 0; }
  void show_next_view() override {}
  void show_previous_view() override {}
  std::string configuration_folder() const override { return {}; }
};

// Writes the element under the given generation, then reads it into a new object. The inner braces
// end the override before loading, which goes by file_object_version instead. The at_end check
// catches a gate that differs between store and load, since bytes would then be left over.
template <class T>
std::unique_ptr<T> reloaded(T& e, float generation) {
  object_stream s;
  {
    generation_override g(generation);
    e.store_config(s);
  }
  file_object_version = generation;
  object_stream in(s.take_bytes());
  auto back = std::make_unique<T>();
  back->load_config(in);
  EXPECT_TRUE(in.at_end());
  return back;
}

TEST(ActionViews, ConfigurationJumpsLeaveLoadCommands) {
  action_engine engine;
  jump_to_configuration j;
  j.the_boss = &engine;
  j.the_external_file = "/data/a.vx2";
  j.click(0, 0, false);
  EXPECT_EQ(engine.command, "Load /data/a.vx2");
  j.the_external_file = "b.vx2";
  j.click(0, 0, true);  // drags act as well
  EXPECT_EQ(engine.command, "Load " + file_in_executable_directory("b.vx2"));
  launch_external_file l;
  l.the_boss = &engine;
  l.the_external_file = "/docs/manual.pdf";
  l.click(0, 0, false);
  EXPECT_EQ(engine.command, "Shellexecute /docs/manual.pdf");
  engine.command = "untouched";
  l.the_external_file = "no_such_file_here.pdf";  // relative and missing: nothing
  l.click(0, 0, false);
  EXPECT_EQ(engine.command, "untouched");
  start_stop_action_view s;
  s.the_boss = &engine;
  s.click(0, 0, false);
  EXPECT_EQ(engine.command, "Start button action");
}

// Each flag is tried just below and exactly at its gate: at 3.42 database_check falls back to
// false, at 3.43 it survives.
TEST(ActionViews, RecordsFollowTheirGates) {
  jump_to_configuration j;
  j.the_external_file = "x.vx2";
  j.database_check = true;
  EXPECT_FALSE(reloaded(j, 3.42f)->database_check);
  auto back = reloaded(j, 3.43f);
  EXPECT_TRUE(back->database_check);
  EXPECT_EQ(back->the_external_file, "x.vx2");
  jump_to_database_configuration d;
  d.ftp_check = true;
  EXPECT_FALSE(reloaded(d, 3.43f)->ftp_check);
  EXPECT_TRUE(reloaded(d, 3.44f)->ftp_check);
}

TEST(ActionViews, StartStopTextFollowsTheFit) {
  pixel_factor_x = pixel_factor_y = 0.1f;
  action_engine engine;
  start_stop_action_view s;
  s.the_boss = &engine;
  s.auto_word_wrap = false;
  s.check_back = true;
  s.backup_back_color = make_rgb(0, 128, 0);
  recording_surface canvas;
  s.draw(canvas);
  EXPECT_EQ(canvas.texts(), std::vector<std::string>{"Click here or press \"f\" to start fitting"});
  EXPECT_EQ(canvas.of_kind(primitive_kind::rectangle)[0].brush.color, make_rgb(0, 128, 0));
  // The same view object is drawn again, so text and background must follow the engine's state at
  // draw time.
  engine.is_fitting = true;
  canvas.clear();
  s.draw(canvas);
  EXPECT_EQ(canvas.texts(), std::vector<std::string>{"Click here or press \"f\" to stop fitting"});
  EXPECT_EQ(canvas.of_kind(primitive_kind::rectangle)[0].brush.color, make_rgb(255, 0, 0));
  // The stored background is the chosen one, not the red of a running fit.
  auto back = reloaded(s, current_object_generation);
  EXPECT_EQ(back->backup_back_color, make_rgb(0, 128, 0));
}

}  // namespace
