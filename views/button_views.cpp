#include "views/button_views.h"

#include <filesystem>

#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/view_drawing.h"

view_button_engine* button_engine_of(vexor_object* boss) { return dynamic_cast<view_button_engine*>(boss); }

static video_player_handler& video_player() {
  static video_player_handler handler;
  return handler;
}

button_view::button_view(const char* type, const char* button_name, int l, int t, int w, int h, const char* picture,
                         const char* click_command)
    : command(click_command) {
  type_spec = type;
  name = button_name;
  left = l;
  top = t;
  width = w;
  height = h;
  load_face(picture);
}

bool button_view::load_face(const char* picture) {
  const std::string file = executable_directory() + "pictures/" + picture;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return false;
  if (!import_image(file)) return false;
  // The face is stretched over the rectangle and names no file of its own.
  source_file.clear();
  image_ratio = 1.0f;
  keep_aspect_ratio = false;
  return true;
}

void button_view::click(int, int, bool) {
  if (view_button_engine* e = button_engine(); e && !command.empty()) e->set_view_command(command);
}

// ---------------------------------------------------------------------------

std::string automation_time_text(std::int64_t ms) {
  if (ms < 0) ms = 0;
  const std::int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, r = ms % 1000;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld:%03lld", static_cast<long long>(h), static_cast<long long>(m),
                static_cast<long long>(s), static_cast<long long>(r));
  return buffer;
}

automation_button::automation_button()
    : button_view("Automation button", "Start/Stop automation", 1000, 9500, 500, 500, "automation_button.emf", "") {}

void automation_button::click(int, int, bool) {
  if (view_button_engine* e = button_engine()) e->toggle_automation_timer();
}

std::string automation_button::face_text() const {
  const view_button_engine* e = button_engine();
  if (!e) return {};
  if (show_time) return automation_time_text(e->automation_time_ms());
  return e->automation_timer_is_on() ? "Stop" : "Start";
}

void automation_button::draw(drawing_surface& canvas) {
  if (!visible) return;
  metafile_view::draw(canvas);
  if (!button_engine()) return;
  transparent_brush_scope brush(canvas);
  set_page_font(canvas, page_py(height / 3.0), the_color);
  const std::string text = face_text();
  const int w = canvas.text_extent(text).width;
  text_top_left(canvas, page_px(left + width * 0.5) - w / 2, page_py(top + height / 3), text);
}

void automation_button::edit() {
  metafile_view::edit();
  show_time = user_interaction_service().confirm("Automation view", "Show time in automation view element?", show_time);
}

void automation_button::load_config(object_stream& stream) {
  metafile_view::load_config(stream);
  the_color = stream.read_u32();
  show_time = generation_from(file_object_version, gate_automation_show_time) ? stream.read_bool() : true;
}

void automation_button::store_config(object_stream& stream) {
  metafile_view::store_config(stream);
  stream.write_u32(the_color);
  if (generation_from(program_object_version, gate_automation_show_time)) stream.write_bool(show_time);
}

// ---------------------------------------------------------------------------

project_control::project_control()
    : button_view("Presentation control", "Presentation control", 500, 9400, 1000, 500, "presentation_control.emf", "") {
  required_object_generation = 3.73f;
}

void project_control::click(int x, int, bool) {
  view_button_engine* e = button_engine();
  if (!e) return;
  const double a = (left + width * 0.6) * pixel_factor_x, b = (left + width * 0.4) * pixel_factor_x;
  if (x > a)
    e->set_view_command("Next presentation page");
  else if (x >= b)
    e->set_view_command("Presentation start");
  else
    e->set_view_command("Previous presentation page");
}

view_step_button::view_step_button(bool next)
    : button_view(next ? "Next view button" : "Previous view button", next ? "Next view" : "Previous view",
                  next ? 9500 : 9000, 9500, 500, 500, next ? "next_view_button.emf" : "previous_view_button.emf", ""),
      next_(next) {}

void view_step_button::click(int, int, bool) {
  view_button_engine* e = button_engine();
  if (!e) return;
  if (next_)
    e->show_next_view();
  else
    e->show_previous_view();
}

namespace {
// The buttons built as a next configuration button first keep its face
// when their own picture is missing.
std::unique_ptr<button_view> derived_configuration_button(const char* type, const char* name, int l, int t, int w,
                                                          int h, const char* picture, const char* command) {
  auto b = std::make_unique<button_view>(type, name, l, t, w, h, "next_configuration_button.emf", command);
  b->source_file.clear();
  const std::string file = executable_directory() + "pictures/" + picture;
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && b->import_image(file)) {
    b->source_file.clear();
    b->image_ratio = 1.0f;
  }
  return b;
}
}  // namespace

// ---------------------------------------------------------------------------

void set_video_player_handler(video_player_handler handler) { video_player() = std::move(handler); }

void view_button_engine::play_video(const std::string& file, int left, int top, int width, int height) {
  if (video_player()) video_player()(file, left, top, width, height);
}

video_view::video_view() {
  type_spec = "Video view";
  name = "Video";
}

video_view::~video_view() {
  if (played_ && video_player()) video_player()("", 0, 0, 0, 0);
}

std::string video_view::played_file() const {
  // An absolute name is played as it is, another from the configuration's folder.
  view_button_engine* e = button_engine_of(the_boss);
  const bool absolute = source_file.find(':') != std::string::npos || (!source_file.empty() && source_file[0] == '/');
  return absolute || !e ? source_file : e->configuration_folder() + source_file;
}

void video_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  if (stream.remaining() < 512) throw stream_error("Stream too short for a video file name");
  const std::vector<std::uint8_t> field = stream.read_bytes(512);
  std::u16string wide;
  for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(field[i] | (field[i + 1] << 8));
    if (c == 0) break;
    wide += c;
  }
  source_file = utf16_to_utf8(wide);
}

void video_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  std::u16string wide = utf8_to_utf16(source_file);
  if (wide.size() > 255) wide.resize(255);
  std::vector<std::uint8_t> field(512, 0);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    field[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
    field[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
  }
  stream.write_bytes(field);
}

std::string video_view::stored_name(const std::string& file, const std::string& folder) {
  if (!folder.empty() && upper_case(file).rfind(upper_case(folder), 0) == 0) return file.substr(folder.size());
  return file;
}

void video_view::edit() {
  auto file = user_interaction_service().open_file("Open", "Videos (*.*)", "");
  if (!file) return;
  view_button_engine* e = button_engine_of(the_boss);
  if (!e) {
    show_error_message("Error creting video player!");
    return;
  }
  source_file = stored_name(*file, e->configuration_folder());
  // The player opens the chosen file at once.
  e->play_video(played_file(), page_px(left), page_py(top), page_px(width), page_py(height));
  played_ = true;
}

void video_view::draw(drawing_surface&) {
  if (!visible) return;
  view_button_engine* e = button_engine_of(the_boss);
  if (!e || source_file.empty()) return;
  e->play_video(played_file(), page_px(left), page_py(top), page_px(width), page_py(height));
  played_ = true;
}

std::string video_view::column_name(int column) {
  if (column == 6) return source_file;
  return generic_view::column_name(column);
}

// ---------------------------------------------------------------------------

void register_button_view_types() {
  const auto add = [](const char* type, auto make) {
    object_types().add(view_element_family, type,
                       [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
  };
  add("Parameter animation button", [] {
    return std::make_unique<button_view>("Parameter animation button", "Start animation", 1000, 9500, 500, 500,
                                         "parameter_animation_button.emf", "Animation");
  });
  add("Automation button", [] { return std::make_unique<automation_button>(); });
  add("Parameter variation button", [] {
    return std::make_unique<button_view>("Parameter variation button", "Start parameter variation", 1500, 9500, 500,
                                         500, "parameter_variation_button.emf", "Variation");
  });
  add("Parameter fluctuation button", [] {
    return std::make_unique<button_view>("Parameter fluctuation button", "Start fluctuation", 2000, 9500, 500, 500,
                                         "parameter_fluctuation_button.emf", "Fluctuation");
  });
  add("Presentation control", [] { return std::make_unique<project_control>(); });
  add("Project control", [] { return std::make_unique<project_control>(); });
  add("Next configuration button", [] {
    return std::make_unique<button_view>("Next configuration button", "Next configuration", 500, 9500, 500, 500,
                                         "next_configuration_button.emf", "Next presentation page");
  });
  add("Previous configuration button", [] {
    return derived_configuration_button("Previous configuration button", "Previous configuration", 0, 9500, 500, 500,
                                        "previous_configuration_button.emf", "Previous presentation page");
  });
  add("Acquire button", [] {
    return derived_configuration_button("Acquire button", "Acquire spectra", 100, 100, 2000, 1000,
                                        "acquire_button.emf", "Acquire");
  });
  add("Start button", [] {
    return derived_configuration_button("Start button", "Start simulation", 100, 100, 2000, 1000, "start_button.emf",
                                        "Start button action");
  });
  add("Next view button", [] { return std::make_unique<view_step_button>(true); });
  add("Previous view button", [] { return std::make_unique<view_step_button>(false); });
  add("Video view", [] { return std::make_unique<video_view>(); });
}
