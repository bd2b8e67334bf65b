/*
 * Turns camera frames into a raw spectrum on an evenly spaced grid, using a calibration that gives
 * image columns their wavelengths. The camera control takes its frame source once, at
 * construction, and refuses frames until a camera was started, which load_config does from the
 * stored name. calibrate_from prepares a lower pixel index and a weight per grid point;
 * raw_spectrum sums the signal per column, blends neighbouring pixels with these weights and
 * passes the points to set_raw_values. Calibration must therefore precede a measurement and be
 * repeated when dev_min, dev_max, dev_nop or no_pixels change.
 */
#include "spectrometer_drivers/webcam_spectrometer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/asked_numbers.h"
#include "core/folders.h"
#include "core/stream_strings.h"
#include "core/type_registry.h"
#include "spectrometer_drivers/driver_file_limits.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/vendor_library.h"

namespace {
void webcam_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}
}  // namespace

// Each line falls to 1/e of its height 3 nm from its centre. At 546.1 nm the broad band adds about
// 0.078 to the line's 0.92, so the sum of 0.998 stays just below the limit of 1 that grey applies.
double simulated_camera::lamp(double l) {
  struct line {
    double centre, height;
  };
  static constexpr line lines[] = {{404.7, 0.25}, {435.8, 0.75}, {487.7, 0.35}, {546.1, 0.92},
                                   {577.0, 0.20}, {587.6, 0.30}, {611.6, 0.85}, {631.0, 0.18}};
  const double band = (l - 560.0) / 100.0;
  double v = 0.08 * std::exp(-band * band);
  for (const line& li : lines) {
    const double d = (l - li.centre) / 3.0;
    v += li.height * std::exp(-d * d);
  }
  return v;
}

bool simulated_camera::write_calibration(const std::string& path) {
  std::ofstream out(path);
  for (std::int32_t x = 0; x < 640; ++x) out << wavelength(x) << ',' << x << '\n';
  return static_cast<bool>(out);
}

bool simulated_camera::grab(video_frame& frame) {
  if (unplugged) return false;
  frame.width = 640;
  frame.height = 480;
  // Blackens the whole frame first, so a moved band_centre leaves no rows of the former band in a
  // reused frame.
  frame.rgb.assign(640u * 480u, 0u);
  // Clamped to the image rows; the default centre 240 paints rows 225 to 255, so a y_offset from
  // 235 to 245 keeps all 61 summed pixels inside the band.
  for (std::int32_t y = std::max(band_centre - 15, 0); y <= std::min(band_centre + 15, 479); ++y)
    for (std::int32_t x = 0; x < 640; ++x) {
      const std::uint32_t g = grey(x);
      frame.rgb[static_cast<std::size_t>(y) * 640 + x] = (g << 16) | (g << 8) | g;
    }
  return true;
}

namespace {
// Function-local, so the factory exists at its first use, even if it is installed during static
// initialisation.
std::function<std::unique_ptr<frame_source>()>& installed_frame_source() {
  static std::function<std::unique_ptr<frame_source>()> factory;
  return factory;
}
}  // namespace

void set_installed_frame_source_factory(std::function<std::unique_ptr<frame_source>()> factory) {
  installed_frame_source() = std::move(factory);
}

std::unique_ptr<frame_source> open_frame_source() {
  if (vendor_libraries() == vendor_library_choice::simulated) return std::make_unique<simulated_camera>();
  return installed_frame_source() ? installed_frame_source()() : nullptr;
}

Tcamera_control::Tcamera_control() : source(open_frame_source()) {
  if (source) ComboBox_Cams = source->cameras();
}

bool Tcamera_control::SpeedButton_RunVideoClick() {
  running = source && source->start(selected);
  return running;
}

// The running test comes first because source may be null; running becomes true only after a
// source has started. The caller's frame is overwritten only when the grab succeeded.
bool Tcamera_control::GetBitmap(video_frame& frame) {
  if (!running || !source->grab(image)) return false;
  frame = image;
  return true;
}

Tpublic_lab_diy_spectrometer::Tpublic_lab_diy_spectrometer()
    : Tmain("Public Lab DIY spectrometer"), the_camera(std::make_unique<Tcamera_control>()) {
  // These values must stand before wavelength_calibration, which sizes and fills its tables from
  // them: 321 points from 380 to 700 nm lie 1 nm apart.
  dev_min = 380.0f, dev_max = 700.0f, dev_spec = spec_unit_type::nanometer, dev_nop = 321;
  initialize_subobjects();
  update_y_offset();
  pixel_reversed = false;
  wavelength_calibration();
  ring_buffer->set_spectral_range(321, spec_unit_type::nanometer, 380.0f, 700.0f);
  ring_buffer->automatic_pixel_range_selection();
  spectrometer_ready = true;
}

Tpublic_lab_diy_spectrometer::~Tpublic_lab_diy_spectrometer() = default;

void Tpublic_lab_diy_spectrometer::wavelength_calibration() {
  const std::string file = file_in_application_directory("public lab DIY spectrometer.csv");
  // A file beyond the limit calibrates like a missing one.
  const auto text = read_file_text_or_show_refusal(file, wavelength_file_limit, refusal_shown::as_error);
  if (!text) {
    calibrate_from(nullptr);
    return;
  }
  std::istringstream in(*text);
  calibrate_from(&in);
}

void Tpublic_lab_diy_spectrometer::calibrate_from(std::istream* in) {
  const auto n = static_cast<std::size_t>(std::max(no_pixels, 1));
  wavelength.assign(n, std::numeric_limits<float>::quiet_NaN());
  pixel_data.assign(n, 0.0f);
  pixel_weight.assign(static_cast<std::size_t>(std::max(dev_nop, 1)), 1.0f);
  pixel_index_low_side.assign(static_cast<std::size_t>(std::max(dev_nop, 1)), 0);
  std::size_t lines = 0;
  if (in) {
    std::string line;
    // A line counts by its position: the first belongs to pixel 0, and a pixel number in its
    // second item is not read. Lines beyond no_pixels stay unread.
    for (; lines < n && std::getline(*in, line); ++lines)
      wavelength[lines] = single_from_string_nan(trim(item_from_string_comma(strip_line_feeds(line), 1)));
  } else {
    webcam_message("No wavelength calibration data found. Using phantasy wavelengths ...");
    // Pixel i gets the value i + 1, so with 640 pixels the point at 380 reads pixel 379 and the
    // points above 640 all take the last pixel.
    for (std::size_t i = 0; i < n; ++i) wavelength[i] = static_cast<float>(i + 1);
    lines = n;
  }
  // A file with fewer lines than pixels calibrates the pixels of its lines.
  calibrated_pixels = static_cast<std::int32_t>(std::max<std::size_t>(lines, 1));
  // Only the calibrated part is compared and reversed; the not-a-number tail behind it would
  // otherwise move to the front. The minimum of one line above keeps calibrated - 1 valid for an
  // empty file.
  const auto calibrated = wavelength.begin() + calibrated_pixels;
  pixel_reversed = false;
  if (wavelength.front() > *(calibrated - 1)) {
    pixel_reversed = true;
    std::reverse(wavelength.begin(), calibrated);
  }
  const std::int32_t last = calibrated_pixels - 1;
  std::int32_t m = 0;
  // The search needs ascending wavelengths. Since L rises with j, m never has to go back, and one
  // pass over the pixels serves all points.
  for (std::int32_t j = 0; j < dev_nop; ++j) {
    const float L = dev_nop > 1 ? dev_min + static_cast<float>(j) * (dev_max - dev_min) / static_cast<float>(dev_nop - 1) : dev_min;
    while (m <= last && wavelength[static_cast<std::size_t>(m)] < L) ++m;
    // m is the first pixel not below L, so k is its lower neighbour. With 330 + 0.625 x nm, L =
    // 381 gives m = 82, k = 81 and g = (381.25 - 381) / 0.625 = 0.4: 40 % of pixel 81 and 60 % of
    // pixel 82.
    std::int32_t k = m > last ? last : std::max(m - 1, 0);
    float g = 1.0f;
    if (k < last) {
      const float lo = wavelength[static_cast<std::size_t>(k)], hi = wavelength[static_cast<std::size_t>(k + 1)];
      // Two equal neighbouring wavelengths would divide by zero; the lower pixel then takes the
      // full weight.
      g = hi != lo ? (hi - L) / (hi - lo) : 1.0f;
    }
    pixel_index_low_side[static_cast<std::size_t>(j)] = k;
    pixel_weight[static_cast<std::size_t>(j)] = g;
  }
}

// The name is looked up in the list read when the camera control was built. If it is absent,
// selected and name_of_camera stay as they were.
void Tpublic_lab_diy_spectrometer::start_camera(const std::string& name) {
  const auto& cams = the_camera->ComboBox_Cams;
  if (std::find(cams.begin(), cams.end(), name) != cams.end()) {
    the_camera->selected = name;
    name_of_camera = name;
    the_camera->SpeedButton_RunVideoClick();
  } else {
    webcam_message("The camera \"" + name + "\" is not available at present - no data acquisition!");
  }
}

void Tpublic_lab_diy_spectrometer::edit_y_offset() {
  const auto v = ask_integer("Y offset video image", "Change Y offset: ", std::to_string(y_offset), 1, INT32_MAX,
                             refusals_not_accepted("Selected Y offset", "Information"));
  if (!v) return;
  y_offset = *v;
  update_y_offset();
}

double Tpublic_lab_diy_spectrometer::signal(const video_frame& image, std::int32_t x, std::int32_t y) {
  const auto intensity = [&](std::int32_t px, std::int32_t py) {
    // Lets the sum run over the image border, as with y_offset 5, where the rows above 0
    // contribute nothing.
    if (px < 0 || py < 0 || px >= image.width || py >= image.height) return 0.0;
    const std::uint32_t c = image.at(px, py);
    const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return std::sqrt(r * r + g * g + b * b);
  };
  double s = intensity(x, y);
  for (std::int32_t k = 1; k <= 10; ++k)
    s += intensity(x, y - k) + intensity(x, y + k) + intensity(x - 1, y - k) + intensity(x + 1, y + k) +
         intensity(x - 2, y - k) + intensity(x + 2, y + k);
  return s;
}

// Tests the camera before the base class begins its recording, so a missing camera is reported
// without starting one.
void Tpublic_lab_diy_spectrometer::record_data() {
  if (!the_camera->running) {
    webcam_message("The camera \"" + name_of_camera + "\" is not available at present - no data acquisition!");
    return;
  }
  Tmain::record_data();
}

void Tpublic_lab_diy_spectrometer::raw_spectrum() {
  if (!the_camera->running) {
    webcam_message("The camera \"" + name_of_camera + "\" is not available at present - no data acquisition!");
    return;
  }
  busy = true;
  std::fill(pixel_data.begin(), pixel_data.end(), 0.0f);
  std::vector<double> sum(pixel_data.size(), 0.0);
  const std::int32_t scans = std::max(no_scans, 1);
  for (std::int32_t s = 0; s < scans; ++s) {
    if (!the_camera->GetBitmap(video_image)) continue;
    for (std::int32_t x = 0; x < no_pixels; ++x) sum[static_cast<std::size_t>(x)] += signal(video_image, x, y_offset);
  }
  for (std::size_t i = 0; i < sum.size(); ++i) pixel_data[i] = static_cast<float>(sum[i] / scans);
  const std::int32_t last = calibrated_pixels - 1;
  // The table indices refer to the ascending wavelengths, while pixel_data keeps the image order.
  // For a reversed calibration of 640 pixels, index 0 therefore reads pixel 639.
  const auto P = [&](std::int32_t i) {
    return static_cast<double>(pixel_data[static_cast<std::size_t>(pixel_reversed ? last - i : i)]);
  };
  std::vector<float> v(static_cast<std::size_t>(dev_nop), 0.0f);
  for (std::int32_t j = 0; j < dev_nop; ++j) {
    const std::int32_t k = pixel_index_low_side[static_cast<std::size_t>(j)];
    const double g = pixel_weight[static_cast<std::size_t>(j)];
    // The last calibrated pixel has no upper neighbour, so it is taken alone and P(k + 1) is not
    // read.
    v[static_cast<std::size_t>(j)] = static_cast<float>(k >= last ? P(k) : g * P(k) + (1.0 - g) * P(k + 1));
  }
  set_raw_values(std::move(v));
  // Marks the evaluated row in white. This follows the summing and touches only the window's own
  // copy of the frame, so the line does not enter the signal.
  if (y_offset >= 0 && y_offset < video_image.height)
    for (std::int32_t x = 0; x < video_image.width; ++x)
      video_image.rgb[static_cast<std::size_t>(y_offset) * video_image.width + x] = 0xFFFFFF;
  busy = false;
}

void Tpublic_lab_diy_spectrometer::store_config(object_stream& s) {
  Tmain::store_config(s);
  s.write_i32(y_offset);
  s.write_i32(no_scans);
  // With no camera selected, the loaded name is written back, so saving while the camera is absent
  // does not lose it.
  save_string_to_stream(the_camera->selected.empty() ? name_of_camera : the_camera->selected, s);
}

void Tpublic_lab_diy_spectrometer::load_config(object_stream& s) {
  Tmain::load_config(s);
  // The reads must keep the order and types of store_config; the camera starts last, when its name
  // is known.
  y_offset = s.read_i32();
  no_scans = s.read_i32();
  name_of_camera = load_string_from_stream(s);
  update_y_offset();
  start_camera(name_of_camera);
}

public_lab_diy_spectrometer::public_lab_diy_spectrometer(void* parent_window)
    : window_adapter<Tpublic_lab_diy_spectrometer>("Public Lab DIY spectrometer", "Public Lab DIY spectrometer", 1,
                                                   std::make_unique<Tpublic_lab_diy_spectrometer>(), parent_window) {
  the_window->object_name = "Public Lab DIY spectrometer";
  channel_names = {"Reflectance"};
  required_object_generation = 4.0f;
}

void register_webcam_device_type() {
  object_types().add(device_family, "Public Lab DIY spectrometer", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<public_lab_diy_spectrometer>();
  });
}
