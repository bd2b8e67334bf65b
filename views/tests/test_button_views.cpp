#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/type_registry.h"
#include "views/button_views.h"
#include "views/script_views.h"
#include "views/view_page.h"
#include "views/tests/emf_test_support.h"
#include "views/tests/view_test_support.h"

namespace {

class button_engine : public fake_engine, public view_button_engine {
 public:
  std::vector<std::string> commands;
  bool timer = false;
  std::int64_t time_ms = 0;
  int next = 0, previous = 0;
  std::string video;
  void set_view_command(const std::string& c) override { commands.push_back(c); }
  void toggle_automation_timer() override { timer = !timer; }
  bool automation_timer_is_on() const override { return timer; }
  std::int64_t automation_time_ms() const override { return time_ms; }
  void show_next_view() override { ++next; }
  void show_previous_view() override { ++previous; }
  std::string configuration_folder() const override { return "/data/configs/"; }
  void play_video(const std::string& f, int, int, int, int) override { video = f; }
};

std::unique_ptr<generic_view> make(const std::string& type, vexor_object* boss) {
  register_view_element_types();
  auto o = object_types().create(view_element_family, type, "x");
  auto* e = dynamic_cast<generic_view*>(o.release());
  e->the_boss = boss;
  return std::unique_ptr<generic_view>(e);
}

class ButtonViews : public ::testing::Test {
 protected:
  void SetUp() override { pixel_factor_x = pixel_factor_y = 0.1f; }
  button_engine engine;
};

TEST_F(ButtonViews, ClicksWriteTheirViewCommands) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Parameter animation button", "Animation"},  {"Parameter variation button", "Variation"},
      {"Parameter fluctuation button", "Fluctuation"}, {"Next configuration button", "Next presentation page"},
      {"Previous configuration button", "Previous presentation page"}, {"Acquire button", "Acquire"},
      {"Start button", "Start button action"}};
  for (const auto& [type, command] : cases) {
    auto b = make(type, &engine);
    EXPECT_EQ(b->type_name(), type);
    b->click(0, 0, false);
    ASSERT_FALSE(engine.commands.empty()) << type;
    EXPECT_EQ(engine.commands.back(), command);
  }
  make("Next view button", &engine)->click(0, 0, false);
  make("Previous view button", &engine)->click(0, 0, false);
  EXPECT_EQ(engine.next, 1);
  EXPECT_EQ(engine.previous, 1);
  // Without an engine a click does nothing.
  engine.commands.clear();
  make("Acquire button", nullptr)->click(0, 0, false);
  EXPECT_TRUE(engine.commands.empty());
}

TEST_F(ButtonViews, PresentationControlActsByPosition) {
  auto p = make("Presentation control", &engine);
  p->left = 500;
  p->width = 1000;
  for (int x : {120, 100, 80}) p->click(x, 0, false);
  EXPECT_EQ(engine.commands, (std::vector<std::string>{"Next presentation page", "Presentation start",
                                                       "Previous presentation page"}));
}

TEST_F(ButtonViews, AutomationButtonTextAndRecord) {
  automation_button a;
  a.the_boss = &engine;
  a.show_time = false;
  a.the_metafile.assign(emf_writer(10, 10).rectangle(0, 0, 10, 10).bytes());
  a.empty = false;
  recording_surface canvas;
  a.draw(canvas);
  EXPECT_EQ(canvas.texts(), std::vector<std::string>{"Start"});
  a.click(0, 0, false);
  canvas.clear();
  a.draw(canvas);
  EXPECT_EQ(canvas.texts(), std::vector<std::string>{"Stop"});
  EXPECT_EQ(canvas.count(primitive_kind::rectangle), 1u);  // the face
  EXPECT_EQ(automation_time_text(3723004), "1:02:03:004");
  // Generation 2.9 has no show_time: read back true.
  object_stream s;
  {
    generation_override g(2.9f);
    a.store_config(s);
  }
  file_object_version = 2.9f;
  object_stream in(s.take_bytes());
  automation_button back;
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_TRUE(back.show_time);
  EXPECT_EQ(back.the_metafile.bytes(), a.the_metafile.bytes());
}

TEST_F(ButtonViews, VideoNamesAreStoredRelativeToTheConfiguration) {
  EXPECT_EQ(video_view::stored_name("/data/configs/clips/a.mp4", "/data/configs/"), "clips/a.mp4");
  EXPECT_EQ(video_view::stored_name("/other/a.mp4", "/data/configs/"), "/other/a.mp4");
  video_view v;
  v.the_boss = &engine;
  v.source_file = "clips/ä.mp4";
  object_stream s;
  v.store_config(s);
  file_object_version = current_object_generation;
  object_stream in(s.take_bytes());
  video_view back;
  back.the_boss = &engine;
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back.source_file, "clips/ä.mp4");
  recording_surface canvas;
  back.draw(canvas);
  EXPECT_EQ(engine.video, "/data/configs/clips/ä.mp4");
}

TEST_F(ButtonViews, ScriptElementRunsItsScriptAndKeepsOnlyAOneWayPassword) {
  std::vector<std::string> ran;
  script_runner().execute_script = [&](vexor_object* boss, const std::vector<std::string>& lines) {
    EXPECT_EQ(boss, &engine);
    ran.insert(ran.end(), lines.begin(), lines.end());
    return true;
  };
  script_runner().process_script_line = [&](vexor_object*, const std::string& line) {
    ran.push_back("line: " + line);
    return false;  // a failing line does not stop the next ones
  };
  script_view s;
  s.the_boss = &engine;
  s.the_script = {"a", "b"};
  s.click(0, 0, true);  // a drag does nothing
  EXPECT_TRUE(ran.empty());
  s.click(0, 0, false);
  s.execute_command("Execute");
  s.execute_command("execute");
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "line: a", "line: b"}));
  // A plain password of an older file is read into its one-way form.
  s.the_password = "secret";
  s.check_the_password = true;
  object_stream out;
  s.store_config(out);
  const auto bytes = out.take_bytes();
  file_object_version = current_object_generation;
  object_stream in(bytes);
  script_view back;
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back.the_script, s.the_script);
  EXPECT_TRUE(back.check_the_password);
  EXPECT_NE(back.the_password, "secret");
  EXPECT_TRUE(page_password_matches(back.the_password, "secret"));
  script_runner() = {};
}

}  // namespace
