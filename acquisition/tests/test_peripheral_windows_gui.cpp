// The peripheral control windows offscreen: the colour sensor's buttons read
// a module of a brick daemon simulator into its labels, the Trinamic
// traverse's buttons follow the connection state, a device's edit opens its
// window modally and OK writes the edited fields into the device; one
// screenshot per window into screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "acquisition/camera.h"
#include "acquisition/gui/peripheral_window.h"
#include "acquisition/speech_reader.h"
#include "acquisition/tests/brick_daemon_simulator.h"
#include "acquisition/trinamic_traverse.h"
#include "acquisition/sensor_actuator_devices.h"
#include "core/file_io.h"
#include "core/gui/object_window.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"

namespace {

[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_peripheral_windows_gui", [] {
  install_object_windows();
  install_peripheral_windows();
});

Tperipheral_window* window_of(object_window* w) { return dynamic_cast<Tperipheral_window*>(w); }

}  // namespace

TEST(PeripheralWindows, ColourSensorButtonsReadTheModule) {
  brick_daemon_simulator d;
  d.add_module("cs1", [](std::uint8_t f, const std::vector<std::uint8_t>&) -> std::optional<std::vector<std::uint8_t>> {
    if (f == 1) return brick_payload().u16(8192).u16(4096).u16(16384).u16(32768).bytes;
    return std::vector<std::uint8_t>{};
  });
  zamp_color_sensor sensor;
  Tcolor_sensor_control& w = *sensor.color_sensor_control_form;
  w.host = "127.0.0.1";
  w.port = d.port;
  w.uid = "cs1";
  auto window = create_object_window(sensor);
  Tperipheral_window* pw = window_of(window.get());
  ASSERT_NE(pw, nullptr);
  pw->show();
  QPushButton* get = pw->button(" Get color values");
  ASSERT_NE(get, nullptr);
  QTest::mouseClick(get, Qt::LeftButton);
  ASSERT_EQ(pw->state_labels.size(), 4u);
  EXPECT_EQ(pw->state_labels[0]->text(), "R: 8192");
  EXPECT_EQ(pw->state_labels[3]->text(), "C: 32768");
  EXPECT_EQ(pw->windowTitle(), "Color sensor");
  screenshot(pw, "zamp_color_sensor");
}

TEST(PeripheralWindows, TrinamicButtonsFollowTheConnection) {
  trinamic_traverse t;
  Ttrinamic_control_form& w = *t.trinamic_traverse_control_form;
  w.reply_timeout_ms = 100;
  auto window = create_object_window(t);
  Tperipheral_window* pw = window_of(window.get());
  ASSERT_NE(pw, nullptr);
  pw->show();
  EXPECT_EQ(pw->windowTitle(), "Trinamic motion control");
  EXPECT_TRUE(pw->button("Initialize")->isEnabled());
  EXPECT_FALSE(pw->button("Move to")->isEnabled());
  EXPECT_FALSE(pw->button("Find origin")->isEnabled());
  screenshot(pw, "trinamic_closed");
  // A port that does not open keeps the closed state.
  w.port_name = "/nonexistent/tty";
  QTest::mouseClick(pw->button("Initialize"), Qt::LeftButton);
  EXPECT_EQ(w.state, Ttrinamic_control_form::connection_state::closed);
  // Once the axis is reset, the move buttons are there.
  w.reset_axis_position();
  pw->refresh();
  EXPECT_TRUE(pw->button("Move to")->isEnabled());
  EXPECT_TRUE(pw->button("Go to dark position")->isEnabled());
  EXPECT_NE(pw->state_labels[2]->text().toStdString().find("Ready"), std::string::npos);
  screenshot(pw, "trinamic_ready");
}

TEST(PeripheralWindows, EditOpensTheWindowAndOkTakesTheFields) {
  person_at_the_screen person;  // the window waits for OK only when someone can give it
  zamp_dual_relay relay;
  relay.dual_relay->host.clear();  // nothing to connect to after OK
  when_dialog<Tperipheral_window>(
      [](Tperipheral_window& dialog) {
        auto* uid = dialog.findChild<QLineEdit*>("UID");
        ASSERT_NE(uid, nullptr);
        uid->setText("dr7");
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      },
      "zamp_dual_relay");
  relay.edit();
  EXPECT_EQ(relay.dual_relay->uid, "dr7");

  // The other windows of the family, each as it opens.
  zamp_shutter shutter;
  zamp_temperature_sensor temperature;
  zamp_solid_state_relay ssr;
  zamp_RGB_button button;
  zamp_traverse traverse;
  struct row {
    generic_spectrometer* device;
    const char* shot;
    const char* caption;
  };
  for (const row r : {row{&shutter, "zamp_shutter", "Shutter control"},
                      row{&temperature, "zamp_temperature_sensor", "Temperature sensor"},
                      row{&ssr, "zamp_solid_state_relay", "Solid state relay"},
                      row{&button, "zamp_rgb_button", "zamp_rgb_button_form"},
                      row{&traverse, "zamp_traverse", "ZAMP traverse control"}}) {
    auto window = create_object_window(*r.device);
    Tperipheral_window* pw = window_of(window.get());
    ASSERT_NE(pw, nullptr) << r.shot;
    pw->show();
    EXPECT_EQ(pw->windowTitle(), r.caption);
    screenshot(pw, r.shot);
  }
}

TEST(PeripheralWindows, SpeechReaderAndCameraWindows) {
  speech_reader reader;
  auto voice = std::make_unique<recording_speech_engine>();
  recording_speech_engine& spoken = *voice;
  reader.main_form->voice = std::move(voice);
  auto window = create_object_window(reader);
  Tperipheral_window* pw = window_of(window.get());
  ASSERT_NE(pw, nullptr);
  pw->show();
  auto* text = pw->findChild<QLineEdit*>("Arbitrary text:");
  ASSERT_NE(text, nullptr);
  text->setText("Line four is ready");
  QTest::mouseClick(pw->button("Say it!"), Qt::LeftButton);
  EXPECT_EQ(spoken.spoken, (std::vector<std::string>{"Line four is ready"}));
  screenshot(pw, "speech_reader");

  // The camera plays a picture file: a colour gradient.
  zamp_camera camera;
  zamp_video::TFrame1& f = *camera.the_camera->frame_video1;
  zamp_video::video_frame gradient;
  gradient.width = 160;
  gradient.height = 120;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      gradient.bgr.insert(gradient.bgr.end(), {static_cast<std::uint8_t>(x * 255 / 159),
                                               static_cast<std::uint8_t>(y * 255 / 119), 128});
  const std::string file = std::string(SCREENSHOT_DIR) + "/camera_frame.ppm";
  std::filesystem::create_directories(SCREENSHOT_DIR);
  ASSERT_TRUE(save_file_atomically(file, zamp_video::ppm_from_frame(gradient)));
  auto source = std::make_unique<zamp_video::image_file_frame_source>(std::vector<std::string>{file});
  f.VideoImage = std::move(source);
  f.update_camera_list();
  auto camera_window = create_object_window(camera);
  Tperipheral_window* cw = window_of(camera_window.get());
  ASSERT_NE(cw, nullptr);
  cw->show();
  EXPECT_EQ(cw->windowTitle(), "Camera control");
  ASSERT_TRUE(cw->button("Start/Resume Video")->isEnabled());
  QTest::mouseClick(cw->button("Start/Resume Video"), Qt::LeftButton);
  EXPECT_FALSE(cw->button("Start/Resume Video")->isEnabled());
  EXPECT_TRUE(cw->button("Pause Video")->isEnabled());
  EXPECT_EQ(cw->state_labels[0]->text(), "Video size 160 x 120");
  ASSERT_FALSE(cw->picture_label->pixmap().isNull());
  screenshot(cw, "zamp_camera");
  // "Copy" puts the frame on the clipboard.
  QTest::mouseClick(cw->button("Copy"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(160, 120));
  // Surveillance pictures are JPEG files in the Spy folder: a change from a
  // black frame to the gradient writes the first one.
  const std::filesystem::path spy_root = std::filesystem::path(SCREENSHOT_DIR) / "spy_test";
  f.AppPath = spy_root.string() + "/";
  f.stop_video();
  zamp_video::video_frame black = gradient;
  std::fill(black.bgr.begin(), black.bgr.end(), 0);
  const std::string black_file = std::string(SCREENSHOT_DIR) + "/camera_black.ppm";
  ASSERT_TRUE(save_file_atomically(black_file, zamp_video::ppm_from_frame(black)));
  auto two = std::make_unique<zamp_video::image_file_frame_source>(std::vector<std::string>{black_file, file});
  zamp_video::image_file_frame_source* frames = two.get();
  f.VideoImage = std::move(two);
  f.update_camera_list();
  f.mode = zamp_video::TFrame1::display_mode::surveillance;
  f.start_resume_video();
  ASSERT_TRUE(frames->next_frame());
  const std::filesystem::path jpeg = spy_root / "Spy" / "Spy_0001.jpg";
  EXPECT_TRUE(std::filesystem::exists(jpeg));
  EXPECT_EQ(QImage(QString::fromStdString(jpeg.string())).size(), QSize(160, 120));
  std::filesystem::remove_all(spy_root);
  std::filesystem::remove(file);
  std::filesystem::remove(black_file);

  // Without any camera the list says so and the start button stays off.
  zamp_camera none;
  auto none_window = create_object_window(none);
  Tperipheral_window* nw = window_of(none_window.get());
  nw->show();
  EXPECT_FALSE(nw->button("Start/Resume Video")->isEnabled());
  auto* box = nw->findChild<QComboBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->currentText(), "No cameras found.");
}
