// The video element on a page, offscreen: a short clip made for the test by
// GStreamer plays through the program's media player, its frames reach the
// display panel, and the control bar's buttons stop and start it. The page
// with the playing clip goes to the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/recording_surface.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "views/button_views.h"
#include "views/gui/video_player.h"
#include "views/tests/view_test_support.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_video_view_gui", {}, remove_video_player);

class video_engine : public fake_engine, public view_button_engine {
 public:
  std::string folder;
  void set_view_command(const std::string&) override {}
  void toggle_automation_timer() override {}
  bool automation_timer_is_on() const override { return false; }
  std::int64_t automation_time_ms() const override { return 0; }
  void show_next_view() override {}
  void show_previous_view() override {}
  std::string configuration_folder() const override { return folder; }
};

// A clip of 60 frames (4 s at 15 frames per second) of the colour bars.
bool make_clip(const fs::path& file) {
  const std::string command = "gst-launch-1.0 -q videotestsrc num-buffers=60 ! "
                              "video/x-raw,width=160,height=120,framerate=15/1 ! jpegenc ! avimux ! filesink location='" +
                              file.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && fs::exists(file) && fs::file_size(file) > 0;
}

TEST(VideoView, TheClipPlaysOnThePageAndTheControlBarStopsAndStartsIt) {
  const fs::path folder = make_test_folder("video_view");
  if (!make_clip(folder / "clip.avi"))
    GTEST_SKIP() << "gst-launch-1.0 with the base and good plug-ins is needed to make the clip (tools/setup.sh)";
  QWidget page;
  page.resize(640, 480);
  page.setStyleSheet(QStringLiteral("background: white"));
  page.show();
  install_video_player(&page);

  video_engine engine;
  engine.folder = folder.string() + "/";
  pixel_factor_x = 640 * 0.0001f;
  pixel_factor_y = 480 * 0.0001f;
  auto v = std::make_unique<video_view>();
  v->the_boss = &engine;
  v->left = 1000;
  v->top = 1000;
  v->width = 5000;
  v->height = 6000;
  v->source_file = "clip.avi";  // in the configuration's folder
  recording_surface canvas;
  v->draw(canvas);

  Tvideo_player* player = video_player_instance();
  ASSERT_NE(player, nullptr);
  // The panel lies at the element's rectangle, the bar under it.
  EXPECT_EQ(player->screen->geometry().topLeft(), QPoint(64, 48));
  EXPECT_EQ(player->screen->width(), 320);
  EXPECT_EQ(player->control_bar->y(), player->screen->geometry().bottom() + 1 + 2);
  EXPECT_EQ(player->control_bar->x(), 64 + 32);
  EXPECT_EQ(player->control_bar->height() + 2 + player->screen->height(), 288);
  QTRY_VERIFY_WITH_TIMEOUT(player->frames_received >= 3, 15000);
  EXPECT_EQ(player->last_frame.size(), QSize(160, 120));
  EXPECT_TRUE(player->playing());
  screenshot(&page, "video_view_playing");

  // Stop: no further frames; Play: they come again.
  QTest::mouseClick(player->stop_button, Qt::LeftButton);
  EXPECT_FALSE(player->playing());
  QTest::qWait(300);
  const int stopped_at = player->frames_received;
  QTest::qWait(500);
  EXPECT_EQ(player->frames_received, stopped_at);
  // A redraw of the page places the player again and keeps it stopped.
  v->draw(canvas);
  EXPECT_FALSE(player->playing());
  QTest::mouseClick(player->play_button, Qt::LeftButton);
  EXPECT_TRUE(player->playing());
  QTRY_VERIFY_WITH_TIMEOUT(player->frames_received > stopped_at, 15000);

  // The element goes: the player is hidden and closed.
  v.reset();
  EXPECT_FALSE(player->screen->isVisible());
  EXPECT_FALSE(player->control_bar->isVisible());
  EXPECT_EQ(player->player->playbackState(), QMediaPlayer::StoppedState);
  remove_video_player();
}

}  // namespace
