#pragma once
// The webcam spectrometer: a spectrum projected onto a camera lies along one
// image row (y_offset). Per pixel x the signal sums the intensities
// sqrt(R^2 + G^2 + B^2) of 61 image pixels: (x, y) and, for k = 1 .. 10,
// (x, y -+ k), (x - 1, y - k), (x + 1, y + k), (x - 2, y - k), (x + 2, y + k)
// (pixels outside the image add nothing); no_scans frames are averaged and
// the pixels mapped to wavelengths by the calibration file
// "public lab DIY spectrometer.csv" (one wavelength per pixel line, first
// comma item), each raw point interpolated linearly between its two
// neighbouring calibration pixels.
//
// Frames come from a frame source. This build has no video capture library:
// the installed camera list is empty and the simulated camera ("Simulated
// spectrum camera") paints a known grey spectrum band for tests and demos.
//
// Stored after the window base: y_offset, no_scans (int32), the camera's
// name (stream string).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/driver_adapters.h"

struct video_frame {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB per pixel, row by row
  std::uint32_t at(std::int32_t x, std::int32_t y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

class frame_source {
 public:
  virtual ~frame_source() = default;
  virtual std::vector<std::string> cameras() = 0;
  virtual bool start(const std::string& camera) = 0;
  // The current frame; false when the camera delivers none.
  virtual bool grab(video_frame& frame) = 0;
};

// The simulated camera: 640 x 480, rows band_centre - 15 .. band_centre + 15
// hold per column x the grey level grey(x) (0 .. 255), the rest black. Its
// grating puts wavelength(x) = 330 nm + 0.625 nm x on column x (330 ..
// 729.4 nm), and by default it looks at a compact fluorescent lamp:
//   grey(x) = 240 min(1, lamp(wavelength(x)))
//   lamp(l) = 0.08 exp(-((l - 560) / 100)^2) + sum_i a_i exp(-((l - l_i) / 3 nm)^2)
// with the mercury lines 404.7, 435.8, 546.1, 577.0 nm and the phosphor
// lines 487.7, 587.6, 611.6, 631.0 nm (relative heights a_i below).
class simulated_camera : public frame_source {
 public:
  static constexpr const char* camera_name = "Simulated spectrum camera";
  static double wavelength(std::int32_t x) { return 330.0 + 0.625 * x; }
  static double lamp(double lambda_nm);
  // The calibration file of this camera: one line "wavelength,pixel" per column.
  static bool write_calibration(const std::string& path);
  std::int32_t band_centre = 240;
  std::function<std::uint8_t(std::int32_t)> grey = [](std::int32_t x) {
    return static_cast<std::uint8_t>(std::lround(240.0 * std::min(1.0, lamp(wavelength(x)))));
  };
  bool unplugged = false;
  std::vector<std::string> cameras() override { return unplugged ? std::vector<std::string>{} : std::vector<std::string>{camera_name}; }
  bool start(const std::string& camera) override { return !unplugged && camera == camera_name; }
  bool grab(video_frame& frame) override;
};

// The frame source by the program-wide library choice: the simulated camera,
// or the machine's cameras through the source the windows install (none
// without windows).
std::unique_ptr<frame_source> open_frame_source();
void set_installed_frame_source_factory(std::function<std::unique_ptr<frame_source>()> factory);

// The camera window: the camera list, the chosen camera and its current frame.
class Tcamera_control {
 public:
  Tcamera_control();
  std::unique_ptr<frame_source> source;
  std::vector<std::string> ComboBox_Cams;
  std::string selected;
  bool running = false;
  video_frame image;
  bool SpeedButton_RunVideoClick();
  bool GetBitmap(video_frame& frame);
};

class Tpublic_lab_diy_spectrometer : public Tmain {
 public:
  Tpublic_lab_diy_spectrometer();
  ~Tpublic_lab_diy_spectrometer() override;

  std::unique_ptr<Tcamera_control> the_camera;
  std::int32_t y_offset = 10, no_pixels = 640, no_scans = 10;
  std::vector<float> pixel_data, wavelength, pixel_weight;
  std::vector<std::int32_t> pixel_index_low_side;
  bool pixel_reversed = false;
  std::int32_t calibrated_pixels = 640;  // pixels with a calibration line
  std::string name_of_camera;
  std::string y_offset_label;
  video_frame video_image;

  void start_camera(const std::string& name);
  void wavelength_calibration();
  // The calibration from the file's text (none: the phantasy wavelengths
  // 1 .. no_pixels). A file of fewer lines than pixels calibrates the pixels
  // of its lines; an item that is no number is not-a-number.
  void calibrate_from(std::istream* in);
  void increase_y_offset() { ++y_offset, update_y_offset(); }
  void decrease_y_offset() { --y_offset, update_y_offset(); }
  void edit_y_offset();
  void update_y_offset() { y_offset_label = "Y offset: " + std::to_string(y_offset); }
  // The 61-pixel signal of an image at (x, y).
  static double signal(const video_frame& image, std::int32_t x, std::int32_t y);
  void raw_spectrum() override;
  void record_data() override;

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

class public_lab_diy_spectrometer : public window_adapter<Tpublic_lab_diy_spectrometer> {
 public:
  explicit public_lab_diy_spectrometer(void* parent_window = nullptr);
  bool accept_value(int column, const std::string& text) override { return generic_spectrometer::accept_value(column, text); }
  void dark_spectrum() override {}
  void reference_spectrum() override {}
  float get_value(float) override { return 0.0f; }
};

void register_webcam_device_type();
