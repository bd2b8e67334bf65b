#include "acquisition/camera.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <unistd.h>

#include "core/engine_services.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {
constexpr const char* type_name = "ZAMP camera";
constexpr int max_spy_pictures = 4000;
constexpr double surveillance_ratio = 0.0003;
}  // namespace

namespace zamp_video {

std::array<std::uint8_t, 3> video_frame::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return {bgr[i], bgr[i + 1], bgr[i + 2]};
}

namespace {
// The largest frame side taken from a picture file.
constexpr std::int32_t max_frame_side = 16384;
// A picture file holds one frame of at most that size (3 bytes a pixel)
// behind a short header.
constexpr file_size_limit frame_file_limit{
    std::uint64_t{max_frame_side} * max_frame_side * 3 + (std::uint64_t{1} << 20), "picture file"};
}  // namespace

std::optional<video_frame> frame_from_ppm(const std::string& bytes, std::string* why) {
  const auto fail = [why](const char* text) -> std::optional<video_frame> {
    if (why) *why = text;
    return std::nullopt;
  };
  std::size_t at = 0;
  // Header: "P6", width, height, maxval, separated by white space and comments.
  const auto token = [&]() -> std::string {
    for (;;) {
      while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
      if (at < bytes.size() && bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const std::size_t start = at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(start, at - start);
  };
  if (token() != "P6") return fail("The picture is no binary PPM file.");
  std::int32_t w = 0, h = 0, maxval = 0;
  if (!integer_from_string(token(), w) || !integer_from_string(token(), h) || !integer_from_string(token(), maxval))
    return fail("The PPM header does not read.");
  if (w <= 0 || h <= 0 || w > max_frame_side || h > max_frame_side || maxval != 255) return fail("The PPM picture size is not supported.");
  ++at;  // the one white-space character after maxval
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
  if (at > bytes.size() || bytes.size() - at < n) return fail("The PPM picture is shorter than its header says.");
  video_frame f;
  f.width = w;
  f.height = h;
  f.bgr.resize(n);
  for (std::size_t i = 0; i < n; i += 3) {  // PPM stores r, g, b
    f.bgr[i] = static_cast<std::uint8_t>(bytes[at + i + 2]);
    f.bgr[i + 1] = static_cast<std::uint8_t>(bytes[at + i + 1]);
    f.bgr[i + 2] = static_cast<std::uint8_t>(bytes[at + i]);
  }
  return f;
}

std::string ppm_from_frame(const video_frame& f) {
  std::string out = "P6\n" + std::to_string(f.width) + " " + std::to_string(f.height) + "\n255\n";
  for (std::size_t i = 0; i + 2 < f.bgr.size(); i += 3) {
    out += static_cast<char>(f.bgr[i + 2]);
    out += static_cast<char>(f.bgr[i + 1]);
    out += static_cast<char>(f.bgr[i]);
  }
  return out;
}

int image_file_frame_source::start(int device) {
  if (device != 1 || files_.empty()) return 2;
  running_ = true;
  paused_ = false;
  return next_frame() ? 0 : 3;
}

bool image_file_frame_source::next_frame() {
  if (!running_ || paused_ || files_.empty()) return false;
  const std::string& file = files_[next_ % files_.size()];
  ++next_;
  std::string error;
  bool too_large = false;
  const auto text = read_file_text_or_show_refusal(file, frame_file_limit, refusal_shown::on_board, &error, &too_large);
  std::string why;
  auto f = text ? frame_from_ppm(*text, &why) : std::nullopt;
  if (!f) {
    if (!too_large) message_board_message("Camera: " + file + ": " + (text ? why : error));
    return false;
  }
  current_ = std::move(*f);
  if (on_new_frame) on_new_frame();
  return true;
}

namespace {
std::function<std::unique_ptr<frame_source>()>& live_source_factory() {
  static std::function<std::unique_ptr<frame_source>()> factory;
  return factory;
}
}  // namespace

std::unique_ptr<frame_source> create_live_frame_source() {
  if (live_source_factory())
    if (auto source = live_source_factory()()) return source;
  return std::make_unique<unavailable_frame_source>();
}

void set_live_frame_source_factory(std::function<std::unique_ptr<frame_source>()> factory) {
  live_source_factory() = std::move(factory);
}

// ===== TFrame1 =====

const std::vector<std::string>& TFrame1::display_mode_names() {
  static const std::vector<std::string> n{"Normal", "Inverted", "Gray Scale", "Difference map",
                                          "Highlighted differences", "Surveillance"};
  return n;
}

TFrame1::TFrame1() { InitFrame(); }

std::uint8_t TFrame1::diff_col(int d) {
  const int a = std::abs(d);
  if (a < 48) return 0;
  if (a < 112) return static_cast<std::uint8_t>((a - 48) * 4);
  return 255;
}

void TFrame1::InitFrame() {
  if (Initialized) return;
  AppPath = executable_directory();
  if (!VideoImage) VideoImage = create_live_frame_source();
  VideoImage->on_new_frame = [this] { OnNewFrame(); };
  for (int d = -255; d <= 255; ++d) DiffCol[static_cast<std::size_t>(d + 255)] = diff_col(d);
  update_camera_list();
  Initialized = true;
}

void TFrame1::update_camera_list() {
  VideoImage->on_new_frame = [this] { OnNewFrame(); };
  camera_list = VideoImage->devices();
  if (camera_list.empty()) {
    camera_text = "No cameras found.";
    start_enabled = false;
    return;
  }
  if (camera_index < 0 || static_cast<std::size_t>(camera_index) >= camera_list.size()) camera_index = 0;
  camera_text = camera_list[static_cast<std::size_t>(camera_index)];
  start_enabled = true;
}

namespace {
std::string video_size_text(const video_frame& f) {
  return "Video size " + std::to_string(f.width) + " x " + std::to_string(f.height);
}
}  // namespace

void TFrame1::start_resume_video() {
  if (state == video_state::paused) {
    VideoImage->resume();
    state = video_state::running;
    start_enabled = false;
    return;
  }
  if (camera_list.empty()) return;
  const int error = VideoImage->start(camera_index + 1);
  if (error != 0) {
    user_interaction_service().show_message("Camera control",
                                            "Could not start video (Error " + std::to_string(error) + ")");
    state = video_state::stopped;
    return;
  }
  state = video_state::running;
  start_enabled = false;
  fFrameCnt = 0;
  fSkipCnt = 0;
  if (auto f = VideoImage->current_frame()) status_text = video_size_text(*f);
}

void TFrame1::pause_video() {
  if (state != video_state::running) return;
  VideoImage->pause();
  state = video_state::paused;
  start_enabled = true;
}

void TFrame1::stop_video() {
  VideoImage->stop();
  state = video_state::stopped;
  update_camera_list();
}

video_frame TFrame1::inverted(const video_frame& f) {
  video_frame o = f;
  for (auto& b : o.bgr) b = static_cast<std::uint8_t>(255 - b);
  return o;
}

video_frame TFrame1::gray_scale(const video_frame& f) {
  video_frame o = f;
  for (std::size_t i = 0; i + 2 < o.bgr.size(); i += 3) {
    const int v = (100 * f.bgr[i] + 128 * f.bgr[i + 1] + 28 * f.bgr[i + 2]) / 256;
    o.bgr[i] = o.bgr[i + 1] = o.bgr[i + 2] = static_cast<std::uint8_t>(v);
  }
  return o;
}

video_frame TFrame1::difference_image(const video_frame& p, const video_frame& c, double& ratio) const {
  ratio = 0.0;
  if (p.width != c.width || p.height != c.height || p.empty()) {
    video_frame one;
    one.width = one.height = 1;
    one.bgr.assign(3, 0);
    return one;
  }
  video_frame o;
  o.width = c.width;
  o.height = c.height;
  o.bgr.assign(c.bgr.size(), 0);
  const std::size_t row = static_cast<std::size_t>(c.width) * 3;
  double sum = 0.0;
  for (int y = 0; y < c.height; ++y) {
    const std::size_t base = static_cast<std::size_t>(y) * row;
    for (std::size_t x = 3; x + 3 < row; ++x) {
      const std::size_t i = base + x;
      const int sp = p.bgr[i - 3] + 2 * p.bgr[i] + p.bgr[i + 3];
      const int sc = c.bgr[i - 3] + 2 * c.bgr[i] + c.bgr[i + 3];
      const int s = (sp - sc) / 4;  // C++ division truncates toward zero
      o.bgr[i] = DiffCol[static_cast<std::size_t>(s + 255)];
      sum += o.bgr[i];
    }
  }
  ratio = sum / (static_cast<double>(c.width) * 3.0 * c.height * 255.0);
  return o;
}

namespace {
// Whether files can be made in a folder: it, or the nearest folder above it
// that exists, is a folder this process may write to.
bool folder_writable(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::path(folder).lexically_normal();
  while (!p.empty() && !fs::exists(p, ec)) {
    if (p == p.parent_path()) return false;
    p = p.parent_path();
  }
  return !p.empty() && fs::is_directory(p, ec) && ::access(p.c_str(), W_OK) == 0;
}
}  // namespace

std::string TFrame1::spy_folder() {
  const std::string own = AppPath + "Spy/";
  if (folder_writable(own)) return own;
  const std::string data = application_data_directory();
  if (data.empty()) return own;
  const std::string fallback = data + "Spy/";
  if (reported_spy_folder_ != fallback) {
    reported_spy_folder_ = fallback;
    message_board().append("The program folder " + AppPath + " is not writable: surveillance pictures go to " +
                           fallback);
  }
  return fallback;
}

std::string TFrame1::spy_file_name(int index) {
  char number[32];
  std::snprintf(number, sizeof number, "%04d", index);
  return spy_folder() + "Spy_" + number + ".jpg";
}

void TFrame1::OnNewFrame() {
  ++fFrameCnt;
  if (OnNewFrameBusy) {
    ++fSkipCnt;
    return;
  }
  OnNewFrameBusy = true;
  if (fFrameCnt % 30 == 0) {
    const std::uint64_t now = my_gettickcount();
    if (f30FrameTick != 0 && now > f30FrameTick) {
      char text[128];
      std::snprintf(text, sizeof text, "fps: %.1f [%.1f] (%d] skipped)", 30000.0 / static_cast<double>(now - f30FrameTick),
                    VideoImage->frame_rate(), fSkipCnt);
      fps_text = text;
    }
    f30FrameTick = now;
  }
  const video_frame& previous = VideoBMP[static_cast<std::size_t>(VideoBMPIndex)];
  VideoBMPIndex = 1 - VideoBMPIndex;
  video_frame& current = VideoBMP[static_cast<std::size_t>(VideoBMPIndex)];
  if (auto f = VideoImage->current_frame()) current = std::move(*f);
  if (!current.empty()) status_text = video_size_text(current);
  showing_mode_ = mode != display_mode::normal;
  switch (mode) {
    case display_mode::normal:
      break;
    case display_mode::inverted:
      ModeBMP = inverted(current);
      break;
    case display_mode::gray_scale:
      ModeBMP = gray_scale(current);
      break;
    case display_mode::difference_map:
      ModeBMP = difference_image(previous, current, DiffRatio);
      break;
    case display_mode::highlighted_differences:
    case display_mode::surveillance: {
      ModeBMP = difference_image(previous, current, DiffRatio);
      if (ModeBMP.bgr.size() == current.bgr.size())
        for (std::size_t i = 0; i < ModeBMP.bgr.size(); ++i) ModeBMP.bgr[i] |= current.bgr[i];
      break;
    }
  }
  if (showing_mode_) {
    char text[64];
    std::snprintf(text, sizeof text, "Diff-Ratio: %.4f%%", DiffRatio * 100.0);
    diff_text = text;
  }
  if (mode == display_mode::surveillance && DiffRatio > surveillance_ratio) {
    CopyBMP = current;
    ++SpyIndex;
    if (SpyIndex <= max_spy_pictures && picture_writer) picture_writer(CopyBMP, spy_file_name(SpyIndex));
  }
  OnNewFrameBusy = false;
  if (frame_taken) frame_taken();
}

const video_frame& TFrame1::shown_frame() const {
  return showing_mode_ ? ModeBMP : VideoBMP[static_cast<std::size_t>(VideoBMPIndex)];
}

// ===== Tcamera_control =====

Tcamera_control::Tcamera_control() : frame_video1(std::make_unique<TFrame1>()) {
  frame_video1->frame_taken = [this] {
    if (picture_changed) picture_changed();
  };
}

void Tcamera_control::acquire() {
  if (auto f = frame_video1->VideoImage->current_frame()) Image1 = std::move(*f);
}

void Tcamera_control::copy() {
  acquire();
  if (clipboard_writer && !Image1.empty()) clipboard_writer(Image1);
}

void Tcamera_control::set_camera_name(const std::string& name) {
  frame_video1->stop_video();
  frame_video1->camera_text = name;
  for (std::size_t i = 0; i < frame_video1->camera_list.size(); ++i)
    if (frame_video1->camera_list[i] == name) frame_video1->camera_index = static_cast<std::int32_t>(i);
}

void Tcamera_control::set_camera_index(int index) {
  frame_video1->stop_video();
  frame_video1->camera_index = index;
  frame_video1->update_camera_list();
}

std::vector<panel_field> Tcamera_control::panel_fields() {
  TFrame1& f = *frame_video1;
  panel_field camera{"Camera"};
  camera.choice = &f.camera_index;
  camera.choices = f.camera_list.empty() ? std::vector<std::string>{"No cameras found."} : f.camera_list;
  panel_field mode{"Display mode"};
  mode.choice = reinterpret_cast<std::int32_t*>(&f.mode);
  mode.choices = TFrame1::display_mode_names();
  return {camera, mode};
}

panel_picture Tcamera_control::picture() {
  const video_frame& f = frame_video1->state == TFrame1::video_state::stopped ? Image1 : frame_video1->shown_frame();
  if (f.empty()) return {};
  return {f.width, f.height, f.bgr.data()};
}

std::vector<std::string> Tcamera_control::panel_labels() {
  const TFrame1& f = *frame_video1;
  return {f.status_text.empty() ? "Video Size" : f.status_text, f.fps_text.empty() ? "Frames per second" : f.fps_text,
          f.diff_text.empty() ? "Difference" : f.diff_text};
}

std::vector<panel_button> Tcamera_control::panel_buttons() {
  TFrame1& f = *frame_video1;
  return {{"Start/Resume Video", [&f] { f.start_resume_video(); }, [&f] { return f.start_enabled; }},
          {"Pause Video", [&f] { f.pause_video(); }, [&f] { return f.state == TFrame1::video_state::running; }},
          {"Stop Video", [&f] { f.stop_video(); }, [&f] { return f.state != TFrame1::video_state::stopped; }},
          {"Copy", [this] { copy(); }, {}},
          {"Update list of cameras", [&f] { f.update_camera_list(); }, {}}};
}

}  // namespace zamp_video

// ===== the device =====

zamp_camera::zamp_camera(void* parent_window)
    : generic_spectrometer(parent_window), the_camera(std::make_unique<zamp_video::Tcamera_control>()) {
  type_spec = name = type_name;
  required_object_generation = 4.03f;
  no_spectra = 1;
  ellipsometry = false;
}

zamp_camera::~zamp_camera() = default;

void zamp_camera::edit() {
  if (!window_) window_ = create_object_window(*this);
  if (window_) window_->show();
}

bool zamp_camera::evaluate_request(const std::string& request, float& value) {
  if (lower_case(request.substr(0, 11)) == "illuminance") {
    the_camera->acquire();
    const auto p = the_camera->Image1.pixel(100, 100);
    value = static_cast<float>(65536 * p[0] + 256 * p[1] + p[2]);
    return true;
  }
  return generic_spectrometer::evaluate_request(request, value);
}

void zamp_camera::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  save_string_to_stream(the_camera->frame_video1->camera_text, s);
}

void zamp_camera::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  the_camera->frame_video1->camera_text = load_string_from_stream(s);
}

void register_camera_device_type() {
  static std::once_flag once;
  std::call_once(once, [] {
    object_types().add(device_family, type_name, [](const std::string&) -> std::unique_ptr<vexor_object> {
      return std::make_unique<zamp_camera>();
    });
  });
}
