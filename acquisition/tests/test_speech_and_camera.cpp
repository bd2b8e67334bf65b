// The speech reader with a recording voice (commands, numbers by name,
// acquire, exact device names, storage, a missing speech program) and the
// camera with frames from picture files (display modes, the difference image
// and its ratio against hand-computed values, surveillance numbering and its
// limit, the pixel request, no camera, storage, a file that is no picture).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "acquisition/camera.h"
#include "acquisition/device_list.h"
#include "acquisition/speech_reader.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/tests/scoped_environment.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;
using namespace zamp_video;

namespace {

recording_speech_engine& record(speech_reader& s) {
  auto voice = std::make_unique<recording_speech_engine>();
  auto& r = *voice;
  s.main_form->voice = std::move(voice);
  return r;
}

video_frame uniform(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  video_frame f;
  f.width = w;
  f.height = h;
  for (int i = 0; i < w * h; ++i) f.bgr.insert(f.bgr.end(), {b, g, r});
  return f;
}

}  // namespace

TEST(Camera, SurveillancePicturesFallBackToTheUserDataFolder) {
  const fs::path dir = fs::temp_directory_path() / ("camera_spy_" + std::to_string(::getpid()));
  fs::create_directories(dir / "program");
  struct cleanup {
    fs::path p;
    ~cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } remove_at_end{dir};
  const scoped_environment_variable data_home("XDG_DATA_HOME", (dir / "data").string());
  ASSERT_TRUE(save_file_atomically((dir / "plain_file").string(), std::string("x")));

  zamp_camera cam;
  TFrame1& f = *cam.the_camera->frame_video1;
  // A writable program folder keeps the pictures, even before its Spy folder exists.
  f.AppPath = (dir / "program").string() + "/";
  message_board().clear();
  EXPECT_EQ(f.spy_file_name(7), f.AppPath + "Spy/Spy_0007.jpg");
  EXPECT_TRUE(message_board().lines().empty());
  EXPECT_FALSE(fs::exists(dir / "program" / "Spy"));  // asking makes no folder

  // A program folder that cannot hold a folder (here: a file) sends them to the user's data folder, once said.
  f.AppPath = (dir / "plain_file").string() + "/";
  const std::string expected = application_data_directory() + "Spy/Spy_0001.jpg";
  EXPECT_EQ(expected.rfind((dir / "data").string(), 0), 0u);
  EXPECT_EQ(f.spy_file_name(1), expected);
  ASSERT_EQ(message_board().lines().size(), 1u);
  EXPECT_NE(message_board().last_line().find("not writable"), std::string::npos);
  EXPECT_NE(message_board().last_line().find(application_data_directory() + "Spy/"), std::string::npos);
  EXPECT_EQ(f.spy_file_name(2), application_data_directory() + "Spy/Spy_0002.jpg");
  EXPECT_EQ(message_board().lines().size(), 1u);
}

TEST(SpeechReader, CommandsNumbersAndStorage) {
  nv_spectrometer_list list;
  list.value_from_name = [](const std::string& name) { return name == "thickness" ? 2.6f : 0.0f; };
  auto* s = dynamic_cast<speech_reader*>(list.new_item("Speech reader"));
  ASSERT_NE(s, nullptr);
  recording_speech_engine& voice = record(*s);

  struct row {
    const char* command;
    const char* spoken;  // nothing when empty
  };
  for (const row r : {row{"speak text Hello line 4", " Hello line 4"}, row{"Speak number thickness", "3"},
                      row{"speak number nothing", "0"}, row{"wobble", ""}}) {
    voice.spoken.clear();
    EXPECT_TRUE(list.object_command("Speech reader", r.command)) << r.command;  // answers true for any command
    if (*r.spoken) {
      ASSERT_EQ(voice.spoken.size(), 1u) << r.command;
      EXPECT_EQ(voice.spoken[0], r.spoken) << r.command;
    } else {
      EXPECT_TRUE(voice.spoken.empty()) << r.command;
    }
  }
  EXPECT_EQ(s->main_form->number_label, "0");
  // Another letter case is another name.
  voice.spoken.clear();
  EXPECT_FALSE(s->object_command("speech reader", "speak text x"));
  // acquire speaks the optical function's value, and nothing without one.
  s->acquire();
  EXPECT_TRUE(voice.spoken.empty());
  s->main_form->optical_function = "thickness";
  s->acquire();
  EXPECT_EQ(voice.spoken, (std::vector<std::string>{"3"}));
  s->main_form->say_it();
  EXPECT_EQ(voice.spoken.back(), "Hi, this is a test text!");

  object_stream st;
  s->store_config(st);
  st.seek(0);
  speech_reader back;
  back.load_config(st);
  EXPECT_EQ(back.main_form->optical_function, "thickness");

  // Without the speech program the reader says so instead of speaking.
  s->main_form->voice = std::make_unique<program_speech_engine>("no-such-speech-program");
  EXPECT_FALSE(s->main_form->voice->available());
  s->main_form->say_it();
  EXPECT_EQ(message_board().last_line(), speech_not_available_message);
}

TEST(Camera, DisplayModesAndTheDifferenceImage) {
  // Grey stays grey; pure blue gives 100 * 255 / 256 = 99.
  EXPECT_EQ(TFrame1::gray_scale(uniform(1, 1, 200, 200, 200)).pixel(0, 0), (std::array<std::uint8_t, 3>{200, 200, 200}));
  EXPECT_EQ(TFrame1::gray_scale(uniform(1, 1, 255, 0, 0)).pixel(0, 0), (std::array<std::uint8_t, 3>{99, 99, 99}));
  EXPECT_EQ(TFrame1::inverted(uniform(1, 1, 0, 10, 255)).pixel(0, 0), (std::array<std::uint8_t, 3>{255, 245, 0}));
  struct row {
    int d, value;
  };
  for (const row r : {row{47, 0}, row{48, 0}, row{-80, 128}, row{111, 252}, row{112, 255}, row{-255, 255}})
    EXPECT_EQ(TFrame1::diff_col(r.d), r.value) << r.d;

  // Black to white over 4 x 2 pixels: every inner byte sees s = -255 (255 on
  // output), the first and last pixel of a row stay 0, so the ratio is
  // (width - 2) / width = 0.5.
  TFrame1 f;
  double ratio = -1;
  const video_frame d = f.difference_image(uniform(4, 2, 0, 0, 0), uniform(4, 2, 255, 255, 255), ratio);
  EXPECT_DOUBLE_EQ(ratio, 0.5);
  EXPECT_EQ(d.pixel(0, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(d.pixel(1, 1), (std::array<std::uint8_t, 3>{255, 255, 255}));
  // A small change (s = 10) shows nothing; frames of different size give
  // 1 x 1 and ratio 0.
  f.difference_image(uniform(4, 2, 40, 40, 40), uniform(4, 2, 50, 50, 50), ratio);
  EXPECT_EQ(ratio, 0.0);
  const video_frame one = f.difference_image(uniform(4, 2, 0, 0, 0), uniform(3, 2, 9, 9, 9), ratio);
  EXPECT_EQ(one.width, 1);
  EXPECT_EQ(ratio, 0.0);
}

TEST(Camera, FramesFromFilesSurveillanceAndRequests) {
  const fs::path dir = fs::temp_directory_path() / ("camera_frames_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct cleanup {
    fs::path p;
    ~cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } remove_at_end{dir};
  const std::string black = (dir / "black.ppm").string(), white = (dir / "white.ppm").string(),
                    junk = (dir / "junk.ppm").string();
  ASSERT_TRUE(save_file_atomically(black, ppm_from_frame(uniform(120, 120, 0, 0, 0))));
  ASSERT_TRUE(save_file_atomically(white, ppm_from_frame(uniform(120, 120, 255, 255, 255))));
  ASSERT_TRUE(save_file_atomically(junk, std::string("P6\n120 120\n255\nshort")));

  zamp_camera cam;
  TFrame1& f = *cam.the_camera->frame_video1;
  // The live source of this system finds no camera.
  EXPECT_EQ(f.camera_text, "No cameras found.");
  EXPECT_FALSE(f.start_enabled);

  auto files = std::make_unique<image_file_frame_source>(std::vector<std::string>{black, white, junk});
  image_file_frame_source* source = files.get();
  f.VideoImage = std::move(files);
  f.update_camera_list();
  EXPECT_EQ(f.camera_text, "Image files");
  ASSERT_TRUE(f.start_enabled);
  std::vector<std::string> written;
  f.picture_writer = [&](const video_frame&, const std::string& name) {
    written.push_back(name);
    return true;
  };
  f.mode = TFrame1::display_mode::surveillance;
  f.start_resume_video();
  EXPECT_EQ(f.state, TFrame1::video_state::running);
  EXPECT_EQ(f.status_text, "Video size 120 x 120");
  ASSERT_TRUE(source->next_frame());  // black to white: a change
  EXPECT_GT(f.DiffRatio, 0.9);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(fs::path(written[0]).filename(), "Spy_0001.jpg");
  EXPECT_EQ(fs::path(written[0]).parent_path().filename(), "Spy");

  float v = 0;
  EXPECT_TRUE(cam.evaluate_request("Illuminance", v));
  EXPECT_EQ(v, 16777215.0f);  // the white frame's pixel (100, 100)

  // A file that is no whole picture: the frame stays, the board says why.
  EXPECT_FALSE(source->next_frame());
  EXPECT_NE(message_board().last_line().find("shorter"), std::string::npos);
  EXPECT_TRUE(cam.evaluate_request("illuminance", v));
  EXPECT_EQ(v, 16777215.0f);

  // Beyond 4000 pictures nothing more is written.
  f.SpyIndex = 3999;
  written.clear();
  ASSERT_TRUE(source->next_frame());  // white to black
  ASSERT_TRUE(source->next_frame());  // black to white
  EXPECT_EQ(f.SpyIndex, 4001);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(fs::path(written[0]).filename(), "Spy_4000.jpg");

  // Pause, a frame while paused changes nothing, stop.
  f.pause_video();
  EXPECT_FALSE(source->next_frame());
  f.start_resume_video();
  EXPECT_EQ(f.state, TFrame1::video_state::running);
  f.stop_video();
  EXPECT_EQ(f.state, TFrame1::video_state::stopped);

  object_stream s;
  cam.store_config(s);
  s.seek(0);
  zamp_camera back;
  back.load_config(s);
  EXPECT_EQ(back.the_camera->frame_video1->camera_text, "Image files");
}
