#include "inline_frontend/station_objects.h"

#include <algorithm>
#include <cmath>

#include "core/folders.h"
#include "core/graphic_primitives.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "spectra/spectrum_formats.h"
#include "views/emf_picture.h"
#include "inline_frontend/station_support.h"

using namespace station_support;

kalda_globals& kalda_objects() {
  static kalda_globals g;
  return g;
}

// ---- naming ----

std::string product_folder(const std::string& kalda_path, const std::string& product) {
  return kalda_path + "database/products/" + product + "/";
}

std::string head_settings_folder(const std::string& kalda_path, const std::string& product,
                                 const std::string& head) {
  return product_folder(kalda_path, product) + head + "/";
}

std::string head_measurement_folder(const std::string& kalda_path, const std::string& product,
                                    const std::string& head) {
  return product_folder(kalda_path, product) + "measurements/" + head + "/";
}

std::string results_folder(const std::string& kalda_path, const std::string& product) {
  return product_folder(kalda_path, product) + "measurements/new_results/";
}

std::string get_results_filename(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t z) {
  std::string s = name;
  if (x != missing_position) {
    s += "___" + std::to_string(x);
    if (y != missing_position) {
      s += "___" + std::to_string(y);
      if (z != missing_position) s += "___" + std::to_string(z);
    }
  }
  return s + ".txt";
}

std::vector<std::pair<std::string, std::string>>& decimals_lookup() {
  static std::vector<std::pair<std::string, std::string>> table;
  return table;
}

std::int32_t get_decimals_from_parameter_name(const std::string& name) {
  for (const auto& [key, text] : decimals_lookup()) {
    if (!equal_ignoring_case(key, name)) continue;
    std::int32_t value = 0;
    if (integer_from_string(text, value)) return value;
  }
  return 8;
}

std::optional<channel_spectrum> read_channel_spectrum(const std::string& path, std::int32_t option,
                                                      std::string* error) {
  spectrum_import_context context;
  context.family = spectrum_family::non_visual;
  const auto* entry = format_entry(import_format_table(context.family), option);
  if (!entry) {
    if (error) *error = "Unknown file input option " + std::to_string(option);
    return std::nullopt;
  }
  if (!entry->available) {
    if (error) *error = format_not_available_message(*entry, true);
    return std::nullopt;
  }
  auto result = import_spectrum_file(path, option, 0, context);
  if (!result.ok() || result.data->grid.values.empty()) {
    if (error) {
      std::string text;
      for (const auto& line : result.messages.boxes) text += (text.empty() ? "" : " ") + line;
      *error = text.empty() ? "Import of " + path + " failed" : text;
    }
    return std::nullopt;
  }
  channel_spectrum s;
  s.min = result.data->grid.min;
  s.max = result.data->grid.max;
  s.values = std::move(result.data->grid.values);
  return s;
}

// ---- parameters ----

void a_parameter::reset_statistics() {
  statistics_minimum = statistics_maximum = statistics_average = statistics_stddev = 0.0f;
  statistics_no_values = 0;
}

bool a_parameter::finalize_statistics() {
  const std::int32_t n = statistics_no_values;
  if (n < 2) return false;
  const double sum = statistics_average, sum2 = statistics_stddev;
  statistics_stddev = static_cast<float>(std::sqrt(std::fabs(sum2 - sum * sum / n) / (n - 1)));
  statistics_average = static_cast<float>(sum / n);
  return true;
}

void a_parameter::update_decimals() { decimals = get_decimals_from_parameter_name(name); }

float a_parameter::target_value() const {
  return kalda_objects().use_temporary_target_values ? temporary_target_value : permanent_target_value;
}

// ---- drawable objects ----

namespace {

kalda_object_editor& base_editor() {
  static kalda_object_editor e;
  return e;
}

}  // namespace

void set_base_object_editor(kalda_object_editor editor) { base_editor() = std::move(editor); }

base_object::base_object() = default;
base_object::base_object(base_object&&) noexcept = default;
base_object& base_object::operator=(base_object&&) noexcept = default;
base_object::~base_object() = default;

std::string base_object::picture_file() const {
  return kalda_objects().kalda_path + "database/object_images/" + name + ".emf";
}

void base_object::initialize(const std::string&) {
  const std::string file = picture_file();
  if (!is_file(file)) return;
  auto picture = std::make_unique<emf_picture>();
  if (picture->load_file(file))
    the_metafile = std::move(picture);
  else
    message_board_message("The picture " + file + " could not be read.");
}

base_object::pixel_rect base_object::rectangle() const {
  const auto& g = kalda_objects();
  const double w = g.pixel_width, h = g.pixel_height;
  const double wm = g.width_m > 0.0f ? g.width_m : 1.0, hm = g.height_m > 0.0f ? g.height_m : 1.0;
  pixel_rect r;
  r.x1 = g.base_left + static_cast<int>(std::lround(w * left / wm)) - g.pixel_offset_x;
  r.y1 = g.base_top + static_cast<int>(std::lround(h * top / hm)) - g.pixel_offset_y;
  r.x2 = r.x1 + static_cast<int>(std::lround(w * width / wm));
  r.y2 = r.y1 + static_cast<int>(std::lround(h * height / hm));
  return r;
}

void base_object::draw(drawing_surface& canvas) {
  const pixel_rect r = rectangle();
  if (the_metafile && !the_metafile->empty()) {
    the_metafile->play(canvas, r.x1, r.y1, r.x2, r.y2);
    return;
  }
  canvas.set_pen({pen_style::solid, 1, edge_color});
  canvas.set_brush({true, bk_color});
  canvas.rectangle(r.x1, r.y1, r.x2, r.y2);
}

void base_object::zoom_draw(drawing_surface& canvas) { draw(canvas); }

void base_object::give_info(std::vector<std::string>& lines) const { lines.push_back(name); }

bool base_object::hit(int x, int y) {
  const pixel_rect r = rectangle();
  const bool inside = r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2;
  if (inside) click_action();
  return inside;
}

bool base_object::edit() {
  if (!base_editor() || !base_editor()(*this)) return false;
  save_settings(info_file);
  return true;
}

void base_object::save_settings(const std::string&) {
  const std::string file = picture_file();
  if (the_metafile && !the_metafile->empty()) {
    create_folder(kalda_objects().kalda_path + "database/object_images");
    if (!the_metafile->save_file(file)) message_board_message("The picture " + file + " could not be saved.");
  } else {
    remove_file(file);
  }
}

// ---- coating line ----

lumexa* coating_line::head(const std::string& head_name) const {
  for (base_object* o : the_objects)
    if (auto* h = dynamic_cast<lumexa*>(o); h && h->name == head_name) return h;
  return nullptr;
}

void coating_line::set_remote_path(const std::string& lx) {
  if (auto* h = head(lx)) h->set_remote_path();
}
void coating_line::delete_remote_path(const std::string& lx) {
  if (auto* h = head(lx)) h->delete_remote_path();
}
void coating_line::set_default_extension(const std::string& lx) {
  if (auto* h = head(lx)) h->set_default_extension();
}
void coating_line::set_ring_buffer_size(const std::string& lx) {
  if (auto* h = head(lx)) h->set_ring_buffer_size();
}
void coating_line::set_maximum_number_of_positions(const std::string& lx) {
  if (auto* h = head(lx)) h->set_maximum_number_of_positions();
}
bool coating_line::edit_graphics_by_name(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h && h->edit_graphics_by_name(channel);
}
void coating_line::edit_option_by_name(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->edit_option_by_name(channel);
}
bool coating_line::save_graphics_by_name(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h && h->save_graphics_by_name(channel);
}
xy_plotparameter_object* coating_line::get_graphics_by_name(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h ? h->get_graphics_by_name(channel) : nullptr;
}
std::string coating_line::get_reference_filename(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h ? h->get_reference_filename(channel) : std::string();
}
std::string coating_line::get_correction_filename(const std::string& lx, const std::string& channel) {
  auto* h = head(lx);
  return h ? h->get_correction_filename(channel) : std::string();
}
void coating_line::load_reference_file(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->load_reference_file(channel);
}
void coating_line::load_correction_file(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->load_correction_file(channel);
}
void coating_line::delete_reference_file(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->delete_reference_file(channel);
}
void coating_line::delete_correction_file(const std::string& lx, const std::string& channel) {
  if (auto* h = head(lx)) h->delete_correction_file(channel);
}
