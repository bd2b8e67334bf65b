// The camera device's Qt Multimedia sources, offscreen: this machine's
// cameras (none: the device says so), and the same frame path fed by a short
// clip that GStreamer makes for the test, shown in the camera window. The
// window with the clip's frame goes to the build folder's screenshots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCameraDevice>
#include <QLabel>
#include <QMediaDevices>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "acquisition/camera.h"
#include "acquisition/gui/peripheral_window.h"
#include "acquisition/gui/qt_frame_sources.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment(
    "test_camera_sources_gui",
    [] {
      install_object_windows();
      install_peripheral_windows();
      install_live_camera_source();
    },
    [] { zamp_video::set_live_frame_source_factory(nullptr); });

// 60 frames of the colour bars, 160 x 120 pixels.
bool make_clip(const fs::path& file) {
  const std::string command = "gst-launch-1.0 -q videotestsrc num-buffers=60 ! "
                              "video/x-raw,width=160,height=120,framerate=15/1 ! jpegenc ! avimux ! filesink location='" +
                              file.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && fs::exists(file) && fs::file_size(file) > 0;
}

TEST(CameraSources, WithoutACameraTheDeviceSaysSo) {
  if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this machine has a camera";
  zamp_camera camera;
  zamp_video::TFrame1& f = *camera.the_camera->frame_video1;
  ASSERT_NE(dynamic_cast<zamp_video::qt_camera_frame_source*>(f.VideoImage.get()), nullptr);
  EXPECT_EQ(f.camera_text, "No cameras found.");
  EXPECT_FALSE(f.start_enabled);
  EXPECT_EQ(f.VideoImage->start(1), 1);
}

TEST(CameraSources, AClipsFramesReachTheCameraWindow) {
  const fs::path folder = make_test_folder("camera_clip");
  if (!make_clip(folder / "bars.avi"))
    GTEST_SKIP() << "gst-launch-1.0 with the base and good plug-ins is needed to make the clip (tools/setup.sh)";
  zamp_camera camera;
  zamp_video::TFrame1& f = *camera.the_camera->frame_video1;
  auto* clip = new zamp_video::qt_video_file_frame_source(QString::fromStdString((folder / "bars.avi").string()));
  f.VideoImage.reset(clip);
  f.update_camera_list();
  EXPECT_EQ(f.camera_text, "bars.avi");
  auto window = create_object_window(camera);
  auto* w = dynamic_cast<Tperipheral_window*>(window.get());
  ASSERT_NE(w, nullptr);
  w->show();
  QTest::mouseClick(w->button("Start/Resume Video"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.fFrameCnt >= 3, 15000);
  const auto frame = f.VideoImage->current_frame();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->width, 160);
  EXPECT_EQ(frame->height, 120);
  // The bars from the left: white, then yellow (red and green full, no
  // blue); JPEG keeps them within a few steps.
  const auto white = frame->pixel(10, 20);
  for (int c = 0; c < 3; ++c) EXPECT_GE(white[static_cast<std::size_t>(c)], 235) << c;
  const auto yellow = frame->pixel(34, 20);
  EXPECT_LE(yellow[0], 30);
  EXPECT_GE(yellow[1], 235);
  EXPECT_GE(yellow[2], 235);
  QApplication::processEvents();
  // The window shows the frames as they come, without a button pressed.
  ASSERT_TRUE(w->picture_label->isVisible());
  const QPixmap shown = w->picture_label->pixmap();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.width() * 120, shown.height() * 160);  // the clip's aspect ratio
  const QImage picture = shown.toImage();
  const QColor bar = picture.pixelColor(picture.width() * 34 / 160, picture.height() / 6);
  EXPECT_GE(bar.red(), 220);  // the yellow bar at the same place
  EXPECT_GE(bar.green(), 220);
  EXPECT_LE(bar.blue(), 40);
  EXPECT_EQ(w->state_labels[0]->text(), "Video size 160 x 120");
  screenshot(w, "camera_clip_frames");
  QTest::mouseClick(w->button("Stop Video"), Qt::LeftButton);
  w->hide();
}

}  // namespace
