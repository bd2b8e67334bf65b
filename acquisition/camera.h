#pragma once
// The camera of the sensor and actuator family: live video of a camera in a
// window, single frames into a picture, the colour of one pixel as a number,
// and the display modes of the video (normal, inverted, grey scale,
// difference map, highlighted differences, surveillance).
//
// Frames come from a frame_source. The live source is the one the windows
// install (the cameras of the system's multimedia service); without it, and
// on a computer without a camera, it lists no cameras ("No cameras found.")
// and its start fails. The image file source plays a list of binary PPM (P6)
// pictures as frames; tests and demonstrations use it.
//
// Frames are 24-bit rows of blue, green, red bytes without padding.
//
// Difference image of the previous frame p and the current frame c (same
// size): for every row and every byte x from the second pixel to the last
// but one,
//   s = ((p[x-3] + 2 p[x] + p[x+3]) - (c[x-3] + 2 c[x] + c[x+3])) / 4  (toward zero)
//   out[x] = DiffCol[s],  DiffCol[d] = 0 for |d| < 48, (|d| - 48) * 4 for |d| < 112, else 255
//   DiffRatio = sum(out) / (width * 3 * height * 255)
// Frames of different size give a 1 x 1 image and ratio 0.
// Grey scale: (100 b + 128 g + 28 r) / 256 in all three channels.
//
// Stored after the device: the camera list's text (stream string).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/peripheral_panel.h"

class object_window;

// The camera's own types live in a namespace of their own: the Public Lab
// spectrometer driver has a camera window and frame types of the same names.
namespace zamp_video {

struct video_frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgr;  // width * height * 3
  bool empty() const { return width <= 0 || height <= 0; }
  // b, g, r of a pixel; zeros outside.
  std::array<std::uint8_t, 3> pixel(int x, int y) const;
};

// A binary PPM (P6, maxval 255) as a frame; no value (and the reason) for a
// file that is none.
std::optional<video_frame> frame_from_ppm(const std::string& bytes, std::string* why = nullptr);
std::string ppm_from_frame(const video_frame& f);

class frame_source {
 public:
  virtual ~frame_source() = default;
  virtual std::vector<std::string> devices() = 0;
  // Starts device "#n" (1-based); 0 on success, else an error number.
  virtual int start(int device) = 0;
  virtual void pause() {}
  virtual void resume() {}
  virtual void stop() {}
  virtual std::optional<video_frame> current_frame() = 0;
  virtual std::vector<std::string> video_sizes() { return {}; }
  virtual double frame_rate() const { return 0.0; }
  // Called for every new frame.
  std::function<void()> on_new_frame;
};

// No camera service: no devices, and every start fails with error 1.
class unavailable_frame_source : public frame_source {
 public:
  std::vector<std::string> devices() override { return {}; }
  int start(int) override { return 1; }
  std::optional<video_frame> current_frame() override { return std::nullopt; }
};

// Picture files played as frames: next_frame() reads the next file (from
// the first again after the last) and reports it as new.
class image_file_frame_source : public frame_source {
 public:
  explicit image_file_frame_source(std::vector<std::string> files) : files_(std::move(files)) {}
  std::vector<std::string> devices() override { return {"Image files"}; }
  int start(int device) override;
  void pause() override { paused_ = true; }
  void resume() override { paused_ = false; }
  void stop() override { running_ = false; }
  std::optional<video_frame> current_frame() override { return current_; }
  // False (with a message on the board) when the file does not read.
  bool next_frame();

 private:
  std::vector<std::string> files_;
  std::size_t next_ = 0;
  bool running_ = false, paused_ = false;
  std::optional<video_frame> current_;
};

// The live source of this system: the installed one, else a source without
// cameras. An empty factory removes the installed one.
std::unique_ptr<frame_source> create_live_frame_source();
void set_live_frame_source_factory(std::function<std::unique_ptr<frame_source>()> factory);

// The video frame: camera list, play state, display mode, frame handling.
class TFrame1 {
 public:
  enum class display_mode { normal, inverted, gray_scale, difference_map, highlighted_differences, surveillance };
  enum class video_state { stopped, running, paused };
  static const std::vector<std::string>& display_mode_names();

  TFrame1();
  std::unique_ptr<frame_source> VideoImage;
  bool Initialized = false, OnNewFrameBusy = false;
  std::int32_t fFrameCnt = 0, fSkipCnt = 0, SpyIndex = 0;
  std::uint64_t f30FrameTick = 0;
  std::array<video_frame, 2> VideoBMP;
  std::int32_t VideoBMPIndex = 0;
  video_frame ModeBMP, CopyBMP;
  std::array<std::uint8_t, 511> DiffCol{};
  double DiffRatio = 0.0;
  std::string AppPath;
  display_mode mode = display_mode::normal;
  video_state state = video_state::stopped;
  std::vector<std::string> camera_list;
  std::int32_t camera_index = 0;
  std::string camera_text;
  std::string status_text, fps_text, diff_text;
  bool start_enabled = false;
  // Writes a surveillance picture (the windows install a JPEG writer);
  // false when it was not written.
  std::function<bool(const video_frame&, const std::string& file_name)> picture_writer;
  // Told after each new frame was taken (the camera control passes it on
  // to its window).
  std::function<void()> frame_taken;

  void InitFrame();
  void update_camera_list();
  void start_resume_video();
  void pause_video();
  void stop_video();
  void OnNewFrame();
  // The picture the window shows: the frame or the mode picture.
  const video_frame& shown_frame() const;
  // The spy picture's file name for an index, in spy_folder().
  std::string spy_file_name(int index);
  // "Spy/" in the program folder (AppPath); the per-user data folder's "Spy/"
  // when the program folder cannot take it, which the board is told once.
  std::string spy_folder();

  static std::uint8_t diff_col(int d);
  static video_frame inverted(const video_frame& f);
  static video_frame gray_scale(const video_frame& f);
  // The difference image of previous and current frame; ratio as above.
  video_frame difference_image(const video_frame& previous, const video_frame& current, double& ratio) const;

 private:
  bool showing_mode_ = false;
  std::string reported_spy_folder_;  // the fallback folder the board was told of
};

class Tcamera_control : public peripheral_panel {
 public:
  Tcamera_control();
  std::unique_ptr<TFrame1> frame_video1;
  video_frame Image1;  // the picture
  double SplitterRatio = 0.5;
  bool no_close_flag = false;
  // Puts a picture on the clipboard (the windows install it).
  std::function<void(const video_frame&)> clipboard_writer;

  void acquire();
  void copy();
  void set_camera_name(const std::string& name);
  std::string get_camera_name() const { return frame_video1->camera_text; }
  void set_camera_index(int index);
  int get_camera_index() const { return frame_video1->camera_index; }

  std::string panel_caption() const override { return "Camera control"; }
  std::vector<panel_field> panel_fields() override;
  std::vector<std::string> panel_labels() override;
  std::vector<panel_button> panel_buttons() override;
  panel_picture picture() override;
};

}  // namespace zamp_video

class zamp_camera : public generic_spectrometer, public has_peripheral_panel {
 public:
  explicit zamp_camera(void* parent_window = nullptr);
  ~zamp_camera() override;
  std::unique_ptr<zamp_video::Tcamera_control> the_camera;
  peripheral_panel& panel() override { return *the_camera; }

  std::string name_of_spectrum(int channel) override { return channel == 1 ? "Reflectance" : std::string(); }
  void edit() override;
  void acquire() override { the_camera->acquire(); }
  bool evaluate_request(const std::string& request, float& value) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 private:
  std::unique_ptr<object_window> window_;
};

void register_camera_device_type();
