// The measuring head (lumexa) with its settings and folders, its channels
// and their files, and the statistics of its parameters.

#include "inline_frontend/station_objects.h"

#include <algorithm>
#include <cmath>

#include "core/asked_numbers.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/settings_pairs.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectra/scan_data.h"
#include "inline_frontend/station_support.h"

using namespace station_support;

namespace {

std::function<bool(lumexa&)>& head_editor() {
  static std::function<bool(lumexa&)> e;
  return e;
}

}  // namespace

void set_lumexa_editor(std::function<bool(lumexa&)> editor) { head_editor() = std::move(editor); }

// ---- head ----

lumexa::lumexa() : sc_data(std::make_unique<scan_data>()) {
  name = "Lumexa";
  bk_color = 255;
  left = 20.0f;
  top = 20.0f;
  width = 1.0f;
  height = 5.0f;
}
lumexa::lumexa(lumexa&&) noexcept = default;
lumexa& lumexa::operator=(lumexa&&) noexcept = default;
lumexa::~lumexa() = default;

std::string lumexa::current_settings_folder() const {
  return head_settings_folder(kalda_objects().kalda_path, kalda_objects().product, name);
}

std::string lumexa::current_measurement_folder() const {
  return head_measurement_folder(kalda_objects().kalda_path, kalda_objects().product, name);
}

void lumexa::initialize(const std::string& product_name) { initialize(kalda_objects().kalda_path, product_name); }

bool lumexa::initialize(const std::string& kalda_path, const std::string& product) {
  base_object::initialize(info_file);
  settings_folder = head_settings_folder(kalda_path, product, name);
  measurement_folder = head_measurement_folder(kalda_path, product, name);
  max_no_positions = -1;
  const std::string info = settings_folder + "info.txt";
  if (!is_file(info)) {
    user_interaction_service().show_message("Lumexa", "File " + info + " not found!", message_kind::warning);
    return false;
  }
  settings_lines lines;
  std::string error;
  if (!read_settings_file(info, lines, &error)) {
    user_interaction_service().show_message("Lumexa", error, message_kind::warning);
    return false;
  }
  // Counts beyond what a head can hold are refused before anything changes:
  // every spectrum is named by a key of the file, and the spectrum buffer
  // keeps at most max_ring_buffer_places spectra.
  const std::int32_t n = get_integer_from_strings("Number of spectra", lines, 0);
  const std::int32_t buffer_size = get_integer_from_strings("Buffer size", lines, 1);
  if (n < 0 || static_cast<std::size_t>(n) > lines.size() || buffer_size > max_ring_buffer_places) {
    user_interaction_service().show_message(
        "Lumexa",
        info + ": the number of spectra (" + std::to_string(n) + ") or the buffer size (" +
            std::to_string(buffer_size) + ") is more than the head can hold.",
        message_kind::warning);
    return false;
  }
  left = get_single_from_strings("Left", lines, 10.0f);
  top = get_single_from_strings("Top", lines, 10.0f);
  height = get_single_from_strings("Height", lines, 8.0f);
  width = get_single_from_strings("Width", lines, 5.0f);

  the_spectra.clear();
  for (std::int32_t i = 1; i <= n; ++i) {
    a_kalda_spectrum channel;
    channel.name = get_string_from_strings("Spectrum " + std::to_string(i), lines, "");
    channel.option = get_integer_from_strings("Spectrum option " + std::to_string(i), lines, 1);
    remote_path = get_string_from_strings("Remote path", lines, "");
    default_extension = get_string_from_strings("Default extension", lines, "dat");
    channel.import_reference(settings_folder + "reference___" + channel.name + ".spc");
    channel.import_plotpara(settings_folder + "plotpara___" + channel.name + ".2d");
    the_spectra.push_back(std::move(channel));
  }
  // A remote folder is used by appending names to it.
  remote_path = with_slash_unless_empty(remote_path);

  change_ring_buffer_size(buffer_size);
  max_no_positions = get_integer_from_strings("Maximum number of positions", lines, -1);

  no_positions = 1;
  const std::string positions_file = settings_folder + "measuring_head_positions.txt";
  settings_lines positions;
  if (is_file(positions_file) && read_settings_file(positions_file, positions)) {
    no_positions = get_integer_from_strings("Number of positions", positions, 1);
    if (no_positions >= 2 && no_positions <= 100000) {
      position_x.assign(static_cast<std::size_t>(no_positions), 0);
      position_y = position_x;
      position_z = position_x;
      for (std::int32_t k = 1; k <= no_positions; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        position_x[i] = get_integer_from_strings("Pos_x " + std::to_string(k), positions, 0);
        position_y[i] = get_integer_from_strings("Pos_y " + std::to_string(k), positions, 0);
        position_z[i] = get_integer_from_strings("Pos_z " + std::to_string(k), positions, 0);
      }
    }
  }
  return true;
}

void lumexa::save_settings(const std::string& file) {
  base_object::save_settings(file);
  settings_lines lines;
  write_single_to_strings("Left", lines, left);
  write_single_to_strings("Top", lines, top);
  write_single_to_strings("Height", lines, height);
  write_single_to_strings("Width", lines, width);
  write_integer_to_strings("BKcolor_R", lines, red_of(bk_color));
  write_integer_to_strings("BKcolor_G", lines, green_of(bk_color));
  write_integer_to_strings("BKcolor_B", lines, blue_of(bk_color));
  write_integer_to_strings("Edgecolor_R", lines, red_of(edge_color));
  write_integer_to_strings("Edgecolor_G", lines, green_of(edge_color));
  write_integer_to_strings("Edgecolor_B", lines, blue_of(edge_color));
  write_integer_to_strings("Number of spectra", lines, static_cast<std::int32_t>(the_spectra.size()));
  for (std::size_t i = 0; i < the_spectra.size(); ++i)
    write_string_to_strings("Spectrum " + std::to_string(i + 1), lines, the_spectra[i].name);
  for (std::size_t i = 0; i < the_spectra.size(); ++i)
    write_integer_to_strings("Spectrum option " + std::to_string(i + 1), lines, the_spectra[i].option);
  write_string_to_strings("Remote path", lines, remote_path);
  write_string_to_strings("Default extension", lines, default_extension);
  write_integer_to_strings("Buffer size", lines, ring_buffer_size);
  write_integer_to_strings("Maximum number of positions", lines, max_no_positions);
  const std::string folder = current_settings_folder();
  create_folder(folder);
  std::string error;
  if (!write_settings_file(folder + "info.txt", lines, &error))
    user_interaction_service().show_message("Lumexa", "Settings of " + name + " could not be saved: " + error,
                                            message_kind::error);
  else
    settings_folder = folder;
}

bool lumexa::edit() {
  if (!head_editor() || !head_editor()(*this)) return false;
  save_settings(info_file);
  return true;
}

void lumexa::draw_name(drawing_surface& canvas) {
  const pixel_rect r = rectangle();
  const auto& g = kalda_objects();
  const double wm = g.width_m > 0.0f ? g.width_m : 1.0;
  const int centre = r.x1 + static_cast<int>(std::lround(g.pixel_width * 0.5 * width / wm));
  canvas.set_text_color(0);
  const text_size size = canvas.text_extent(name);
  canvas.text_out(centre - size.width / 2, r.y1 + 5 + size.ascent, name);
}

void lumexa::draw(drawing_surface& canvas) {
  base_object::draw(canvas);
  draw_name(canvas);
}

void lumexa::zoom_draw(drawing_surface& canvas) {
  base_object::zoom_draw(canvas);
  draw_name(canvas);
}

void lumexa::give_info(std::vector<std::string>& lines) const {
  lines.push_back(name);
  lines.push_back("Remote path: " + remote_path);
  lines.push_back("Default extension: " + default_extension);
  for (const auto& c : the_spectra) lines.push_back("   " + c.name);
  lines.push_back("Buffer size: " + std::to_string(ring_buffer_size));
}

void lumexa::clean_folders() {
  const std::string m = current_measurement_folder();
  delete_all_Files_in_folder(m + "analyzed/", "*");
  delete_all_Files_in_folder(m + "new/", "*");
  if (!remote_path.empty()) delete_all_Files_in_folder(remote_path, "*");
  delete_all_Files_in_folder(m + "in progress/", "*");
  delete_all_Files_in_folder(m + "in progress/" + filing_slots_folder, "*");  // the records of what was there
  delete_all_Files_in_folder(results_folder(kalda_objects().kalda_path, kalda_objects().product), "*");
}

void lumexa::set_remote_path() {
  // A cancelled picker leaves the path as it was.
  if (auto chosen = user_interaction_service().choose_folder(name + ": Select remote path for spectra", remote_path))
    remote_path = with_slash_unless_empty(*chosen);
}

namespace {

// Asks until the check accepts the answer (it shows its own message when
// it refuses). An unattended run that gives the same refused answer again
// ends the asking with nothing taken.
template <class Check>
std::optional<std::string> ask_until_valid(const std::string& caption, const std::string& prompt,
                                           const std::string& proposal, Check check) {
  auto& ui = user_interaction_service();
  std::optional<std::string> last;
  for (;;) {
    const std::string answer = ui.input_box(caption, prompt, proposal).value_or(proposal);
    if (check(answer)) return answer;
    if (!ui.interactive() && last == answer) return std::nullopt;
    last = answer;
  }
}

}  // namespace

void lumexa::set_default_extension() {
  const auto answer = ask_until_valid(name, "Set default extension for spectra: ", default_extension,
                                      [](const std::string& a) {
                                        if (a.find('.') == std::string::npos) return true;
                                        user_interaction_service().show_message(
                                            "Lumexa",
                                            "The default extension must not contain a period!\n\rYour input: " + a,
                                            message_kind::warning);
                                        return false;
                                      });
  if (answer) default_extension = *answer;
}

void lumexa::set_ring_buffer_size() {
  const auto refused = [](const std::string& a) {
    return a + " cannot be converted to a valid number for the size of the spectrum buffer.\n\rThe number must be an "
               "integer from 1 to " +
           std::to_string(max_ring_buffer_places) + ". Please try again!";
  };
  if (const auto n = ask_integer(name, "Set size of spectrum buffer: ", std::to_string(ring_buffer_size), 1,
                                 max_ring_buffer_places, refusals_saying(refused, "Lumexa")))
    change_ring_buffer_size(*n);
}

void lumexa::set_maximum_number_of_positions() {
  number_refusals refusals;
  refusals.not_a_number = [](const std::string& a) {
    return a + " cannot be converted to a valid number for the maximum number of positions.\n\rThe number must be an "
               "integer. Please try again!";
  };
  refusals.caption = "Lumexa";
  if (const auto n = ask_integer(name, "Set maximum number of positions: ", std::to_string(max_no_positions),
                                 INT32_MIN, INT32_MAX, refusals))
    max_no_positions = *n;
}

void lumexa::load_correction_data() {
  for (auto& channel : the_spectra) channel.import_correction(settings_folder + "correction___" + channel.name + ".spc");
}

void lumexa::change_ring_buffer_size(std::int32_t n) {
  ring_buffer_size = n;
  for (auto& channel : the_spectra)
    if (channel.my_ring_buffer) channel.my_ring_buffer->set_no_spectra(n);
}

void lumexa::activate_ring_buffers() {
  for (auto& channel : the_spectra) {
    channel.activate_ring_buffer();
    channel.my_ring_buffer->set_no_spectra(ring_buffer_size);
  }
}

void lumexa::load_spectra(const std::string& pane, const std::string& x, const std::string& y, const std::string& z,
                          const std::string& px, const std::string& py, const std::string& pz) {
  const std::string m = measurement_folder.empty() ? current_measurement_folder() : measurement_folder;
  if (default_extension == "scn") {
    const std::string file = m + "in progress/" + pane + ".scn";
    if (!is_file(file)) {
      last_pane = pane;
      return;
    }
    auto scan = std::make_unique<scan_data>();
    try {
      scan->loadfromfile(file);
    } catch (const std::exception& e) {
      // A scan that does not read changes nothing; the file stays.
      message_board_message("The scan file " + file + " could not be read: " + e.what());
      return;
    }
    sc_data = std::move(scan);
    const auto& sc = *sc_data;
    for (std::int32_t k = 0; k < sc.no_spectra && static_cast<std::size_t>(k) < the_spectra.size(); ++k) {
      auto& c = the_spectra[static_cast<std::size_t>(k)];
      const std::int32_t n = std::clamp(sc.no_points[static_cast<std::size_t>(k)], 0, sc.max_no_points);
      if (sc.no_positions > 0) {
        const auto at = static_cast<std::size_t>(sc.the_index(0, k, 0));
        c.measured_data.assign(sc.spectral_data.begin() + static_cast<std::ptrdiff_t>(at),
                               sc.spectral_data.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
        c.no_points_measured_data = n;
      }
      c.min_measured = sc.x_min[static_cast<std::size_t>(k)];
      c.max_measured = sc.x_max[static_cast<std::size_t>(k)];
      if (c.my_ring_buffer) {
        c.my_ring_buffer->fill_with_scan_data(sc, pane, 2, k);
        c.get_prediction_spectrum_from_ring_buffer(px, py, pz);
      }
    }
    remove_file(file);
    remove_file(m + "analyzed/" + pane + ".scn");
    last_pane = pane;
    return;
  }
  for (auto& c : the_spectra) {
    const std::string base = m + "analyzed/" + pane + "___" + c.name;
    const std::string ext = "." + default_extension;
    for (const std::string& candidate :
         {base + ext, base + "___" + x + ext, base + "___" + x + "___" + y + ext,
          base + "___" + x + "___" + y + "___" + z + ext}) {
      if (!is_file(candidate)) continue;
      c.import_measured_data(candidate);
      break;
    }
    keep_in_ring_buffer(c, pane, x, y, z, x == px && y == py && z == pz);
  }
  last_pane = pane;
}

void lumexa::load_filed_spectra(const std::string& pane, const std::string& x, const std::string& y,
                                const std::string& z, const std::vector<std::string>& files) {
  for (std::size_t k = 0; k < the_spectra.size(); ++k) {
    auto& c = the_spectra[k];
    if (k < files.size()) c.import_measured_data(files[k]);
    keep_in_ring_buffer(c, pane, x, y, z, true);
  }
  last_pane = pane;
}

void lumexa::keep_in_ring_buffer(a_kalda_spectrum& c, const std::string& pane, const std::string& x,
                                 const std::string& y, const std::string& z, bool prediction) {
  if (!c.my_ring_buffer) return;
  c.save_to_ring_buffer(pane, x, y, z);
  if (prediction) c.save_to_prediction_buffer();
}

std::string lumexa::results_filename(const std::string& pane, const std::string& x, const std::string& y,
                                     const std::string& z) const {
  std::string s = measurement_folder + "analyzed/" + pane;
  for (const std::string* p : {&x, &y, &z})
    if (!p->empty()) s += "___" + *p;
  return s + ".txt";
}

std::string lumexa::spectrum_filename(const std::string& pane, const std::string& channel_name, const std::string& x,
                                      const std::string& y, const std::string& z) const {
  std::string s = measurement_folder + "analyzed/" + pane + "___" + channel_name;
  for (const std::string* p : {&x, &y, &z})
    if (!p->empty()) s += "___" + *p;
  return s + ".xy";
}

void lumexa::re_run_pane(const std::string& pane) {
  const std::string m = measurement_folder.empty() ? current_measurement_folder() : measurement_folder;
  const std::string target =
      !remote_path.empty() && !kalda_objects().ignore_remote_path ? with_slash_unless_empty(remote_path) : m + "new/";
  create_folder(target);
  if (default_extension == "scn") {
    if (!safe_filecopy(m + "analyzed/" + pane + ".scn", target + pane + ".scn"))
      message_board_message(m + "analyzed/" + pane + ".scn could not be copied to " + target);
  } else {
    std::vector<std::string> names;
    // The pane's measurement files only: its result files share the pane's
    // name but are written by the analysis, not measured.
    get_filenames_of_closed_files_only(m + "analyzed/", pane + "___*." + default_extension, names);
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
      if (!safe_filecopy(m + "analyzed/" + n, target + n))
        message_board_message(m + "analyzed/" + n + " could not be copied to " + target);
    }
  }
  user_interaction_service().show_message("Lumexa", name + " files copied for pane " + pane,
                                          message_kind::information);
}

a_kalda_spectrum* lumexa::channel(std::int32_t index) {
  if (index < 1 || index > static_cast<std::int32_t>(the_spectra.size())) return nullptr;
  return &the_spectra[static_cast<std::size_t>(index - 1)];
}

a_kalda_spectrum* lumexa::channel_by_name(const std::string& channel_name) {
  for (auto& c : the_spectra)
    if (c.name == channel_name) return &c;
  return nullptr;
}

void lumexa::display_spectrum(std::int32_t index, drawing_surface& canvas, const std::string&) {
  if (auto* c = channel(index)) c->display_spectrum(canvas, name, last_pane, 0);
}

void lumexa::display_spectrum_by_name(const std::string& channel_name, std::int32_t display_mode,
                                      drawing_surface& canvas, const std::string&) {
  if (auto* c = channel_by_name(channel_name)) c->display_spectrum(canvas, name, last_pane, display_mode);
}

std::string lumexa::get_cursor_text_spectrum_by_name(const std::string& channel_name, std::int32_t display_mode,
                                                     std::int32_t& x, std::int32_t& y, std::int32_t cursor_mode) {
  auto* c = channel_by_name(channel_name);
  return c ? c->get_cursor_text_spectrum(x, y, cursor_mode, display_mode) : std::string();
}

std::string lumexa::get_cursor_text_spectrum_by_index(std::int32_t index, std::int32_t display_mode, std::int32_t& x,
                                                      std::int32_t& y, std::int32_t cursor_mode) {
  auto* c = channel(index);
  return c ? c->get_cursor_text_spectrum(x, y, cursor_mode, display_mode) : std::string();
}

bool lumexa::edit_graphics(std::int32_t index) {
  auto* c = channel(index);
  return c && c->edit_graphics();
}

bool lumexa::edit_graphics_by_name(const std::string& channel_name) {
  auto* c = channel_by_name(channel_name);
  return c && c->edit_graphics();
}

namespace {

void ask_option(a_kalda_spectrum& c) {
  if (const auto v = ask_integer(c.name, "Enter file input option: ", std::to_string(c.option))) c.option = *v;
}

}  // namespace

void lumexa::edit_option(std::int32_t index) {
  if (auto* c = channel(index)) ask_option(*c);
}

void lumexa::edit_option_by_name(const std::string& channel_name) {
  if (auto* c = channel_by_name(channel_name)) ask_option(*c);
}

bool lumexa::save_graphics_by_name(const std::string& channel_name) {
  auto* c = channel_by_name(channel_name);
  if (!c) return false;
  create_folder(current_settings_folder());
  return c->export_plotpara(current_settings_folder() + "plotpara___" + channel_name + ".2d");
}

xy_plotparameter_object* lumexa::get_graphics_by_name(const std::string& channel_name) {
  auto* c = channel_by_name(channel_name);
  return c ? c->plotpara.get() : nullptr;
}

std::string lumexa::get_reference_filename(const std::string& channel_name) const {
  return current_settings_folder() + "reference___" + channel_name + ".spc";
}

std::string lumexa::get_correction_filename(const std::string& channel_name) const {
  return current_settings_folder() + "correction___" + channel_name + ".spc";
}

void lumexa::load_reference_file(const std::string& channel_name) {
  if (auto* c = channel_by_name(channel_name)) c->import_reference(get_reference_filename(channel_name));
}

void lumexa::load_correction_file(const std::string& channel_name) {
  if (auto* c = channel_by_name(channel_name)) c->import_correction(get_correction_filename(channel_name));
}

void lumexa::delete_reference_file(const std::string& channel_name) { remove_file(get_reference_filename(channel_name)); }

void lumexa::delete_correction_file(const std::string& channel_name) {
  remove_file(get_correction_filename(channel_name));
}

void lumexa::add_statistics_parameter(const std::string& parameter_name) {
  a_parameter p;
  p.name = parameter_name;
  the_statistics_parameters.push_back(std::move(p));
}

void lumexa::reset_statistics() {
  for (auto& p : the_statistics_parameters) p.reset_statistics();
}

void lumexa::update_statistics(const std::string& parameter_name, const std::string& value_text) {
  auto it = std::find_if(the_statistics_parameters.begin(), the_statistics_parameters.end(),
                         [&](const a_parameter& p) { return p.name == parameter_name; });
  if (it == the_statistics_parameters.end()) return;
  double v = 0.0;
  if (!double_from_string(trim(value_text), v)) {
    message_board_message("Error in update statistics: " + value_text + " could not be converted to a number!");
    return;
  }
  if (parameter_name == "Quality_number") v = -std::log(v) / std::log(10.0);
  auto& p = *it;
  ++p.statistics_no_values;
  const auto f = static_cast<float>(v);
  if (p.statistics_no_values == 1) {
    p.statistics_minimum = p.statistics_maximum = f;
  } else {
    p.statistics_minimum = std::min(p.statistics_minimum, f);
    p.statistics_maximum = std::max(p.statistics_maximum, f);
  }
  p.statistics_average = static_cast<float>(p.statistics_average + v);
  p.statistics_stddev = static_cast<float>(p.statistics_stddev + v * v);
}

bool lumexa::finalize_statistics() {
  bool any = false;
  for (auto& p : the_statistics_parameters) any = p.finalize_statistics() || any;
  return any;
}

bool lumexa::finalize_statistics_check() const {
  return std::any_of(the_statistics_parameters.begin(), the_statistics_parameters.end(),
                     [&](const a_parameter& p) { return p.statistics_no_values == max_no_positions; });
}
