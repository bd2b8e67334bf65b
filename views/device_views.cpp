#include "views/device_views.h"

#include <filesystem>

#include "core/asked_numbers.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/picture_views.h"
#include "views/view_drawing.h"

namespace {

constexpr const char* no_owner_message = "Error: VEXOR main window not found as owner of this list!";

// The default picture of an element from the program's pictures folder.
bool load_default_picture(emf_picture& picture, const char* file) {
  const std::string path = executable_directory() + "pictures/" + file;
  std::error_code ec;
  return std::filesystem::exists(path, ec) && picture.load_file(path) && !picture.empty();
}

// A text centred at the pixel x with its top at the pixel y.
void centred_text(drawing_surface& canvas, int x, int y, const std::string& text) {
  text_top_left(canvas, x - canvas.text_extent(text).width / 2, y, text);
}

}  // namespace

// ---------------------------------------------------------------------------
// spectrometer_view

spectrometer_view::spectrometer_view() {
  type_spec = "Spectrometer view";
  name = "Dummy name";
  required_object_generation = 1.0f;
  empty = !load_default_picture(the_metafile, "spectrometer.emf");
}

void spectrometer_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  list_index = stream.read_i32();
  empty = load_metafile_block(stream, the_metafile);
}

void spectrometer_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  list_index = -1;
  if (view_engine* e = engine()) {
    if (the_spectrometer) list_index = e->view_device_position(the_spectrometer);
  } else {
    show_error_message(no_owner_message);
  }
  stream.write_i32(list_index);
  save_metafile_block(stream, the_metafile, empty);
}

void spectrometer_view::update_pointers() {
  view_engine* e = engine();
  if (!e) {
    show_error_message(no_owner_message);
    return;
  }
  the_spectrometer = list_index >= 0 && list_index < e->view_device_count() ? e->view_device_at(list_index) : nullptr;
}

void spectrometer_view::take_source(vexor_object* object) {
  view_engine* e = engine();
  if (!object || !e || e->view_device_position(object) < 0) return;
  the_spectrometer = object;
  name = object->object_name;
}

bool spectrometer_view::delete_ok(vexor_object& object) {
  if (&object != the_spectrometer) return true;
  show_error_message("Object used in view - delete operation not allowed!");
  return false;
}

bool spectrometer_view::spectrometer_is_spectrometer() {
  view_engine* e = engine();
  if (!the_spectrometer || !e) return true;
  return e->view_device_state(the_spectrometer).kind == view_engine::device_kind::spectrometer;
}

void spectrometer_view::edit() {
  if (view_engine* e = engine(); e && the_spectrometer) e->view_device_edit(the_spectrometer);
}

void spectrometer_view::paste_action(int, int) {
  emf_picture p;
  if (!p.assign(picture_clipboard_service().metafile()) || p.empty()) return;
  the_metafile = std::move(p);
  empty = false;
}

std::string spectrometer_view::column_name(int column) {
  if (column == 1) return the_spectrometer ? the_spectrometer->object_name : std::string("No reference");
  if (column == 6) return "Spectrometer view";
  return generic_view::column_name(column);
}

void spectrometer_view::draw(drawing_surface& canvas) {
  if (!visible) return;
  const double w = width, h = height;
  const int name_x = page_px(left + 0.5 * w), name_y = page_py(top + 0.1 * h);
  transparent_brush_scope brush(canvas);
  if (spectrometer_is_spectrometer()) {
    if (!empty && !the_metafile.empty())
      the_metafile.play(canvas, page_px(left), page_py(top), page_px(left + w), page_py(top + h));
    if (!the_spectrometer) return;
    set_page_font(canvas, page_py(h * 0.25), 0);
    centred_text(canvas, name_x, name_y, the_spectrometer->object_name);
    return;
  }
  const view_engine::device_state state = engine()->view_device_state(the_spectrometer);
  if (state.kind == view_engine::device_kind::speech_reader) {
    set_page_font(canvas, page_py(h), 0);
    centred_text(canvas, name_x, page_py(top), state.spoken_number);
    return;
  }
  colorref colour = 0;
  if (state.kind == view_engine::device_kind::trigger)
    colour = state.trigger_active ? make_rgb(255, 0, 0) : make_rgb(128, 128, 128);
  set_page_font(canvas, page_py(h * 0.25), colour);
  centred_text(canvas, name_x, name_y, the_spectrometer->object_name);
}

void spectrometer_view::click(int x, int y, bool) {
  view_engine* e = engine();
  if (!e || !the_spectrometer || !spectrometer_is_spectrometer()) return;
  if (y <= (top + 0.5 * height) * static_cast<double>(pixel_factor_y)) return;
  auto& ui = user_interaction_service();
  const std::string device = the_spectrometer->object_name;
  if (x <= (left + 0.5 * width) * static_cast<double>(pixel_factor_x)) {
    ui.show_message("Dark measurement", "Prepare dark measurement of spectrometer " + device + ". Press OK when ready!");
    e->view_device_dark_spectrum(the_spectrometer);
    ui.show_message("Dark measurement", "Dark measurement of spectrometer " + device + " finished!");
  } else {
    ui.show_message("Background measurement",
                    "Prepare background measurement of spectrometer " + device + ". Press OK when ready!");
    e->view_device_reference_spectrum(the_spectrometer);
    ui.show_message("Background measurement", "Background measurement of spectrometer " + device + " finished!");
  }
}

// ---------------------------------------------------------------------------
// measurement_series_view

measurement_series_view::measurement_series_view() {
  type_spec = "Measurement series";
  name = "Dummy name";
  required_object_generation = 4.71f;
  empty = !load_default_picture(the_metafile, "measurement_series.emf");
}

void measurement_series_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  empty = load_metafile_block(stream, the_metafile);
}

void measurement_series_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  save_metafile_block(stream, the_metafile, empty);
}

void measurement_series_view::edit() { user_interaction_service().show_message("Measurement series", "Nothing to edit yet ..."); }

void measurement_series_view::paste_action(int, int) {
  emf_picture p;
  if (!p.assign(picture_clipboard_service().metafile()) || p.empty()) return;
  the_metafile = std::move(p);
  empty = false;
}

std::string measurement_series_view::column_name(int column) {
  if (column == 1) return "Measurement series";
  if (column == 6) return {};
  return generic_view::column_name(column);
}

void measurement_series_view::draw(drawing_surface& canvas) {
  // Drawn whatever the visible flag says.
  const double w = width, h = height;
  const int L = page_px(left), T = page_py(top), R = page_px(left + w), B = page_py(top + h);
  if (!empty && !the_metafile.empty()) {
    the_metafile.play(canvas, L, T, R, B);
  } else {
    const surface_pen pen = canvas.pen();
    const auto fill = [&](colorref c, int x1, int y1, int x2, int y2) {
      canvas.set_brush(surface_brush{true, c});
      canvas.rectangle(x1, y1, x2, y2);
    };
    canvas.set_pen(pen);
    fill(make_rgb(255, 255, 255), L, T, R, B);
    fill(make_rgb(255, 255, 0), L, T, R, page_py(top + 0.14 * h));
    fill(make_rgb(255, 0, 0), L, page_py(top + 0.75 * h), R, B);
    fill(make_rgb(0, 128, 0), page_px(left + 0.5 * w), page_py(top + 0.55 * h), R, page_py(top + 0.75 * h));
  }
  transparent_brush_scope brush(canvas);
  set_page_font(canvas, page_py(h * 0.1), 0);
  const auto at = [&](double fx, double fy, const std::string& text, colorref colour) {
    canvas.set_text_color(colour);
    text_top_left(canvas, page_px(left + fx * w), page_py(top + fy * h), text);
  };
  const colorref black = 0, red = make_rgb(255, 0, 0);
  canvas.set_text_color(black);
  centred_text(canvas, page_px(left + 0.5 * w), page_py(top + 0.02 * h), "Measurement series");
  at(0.05, 0.2, "Product:", black);
  at(0.05, 0.3, "Sample:", black);
  at(0.05, 0.4, "Number of measurements:", black);
  at(0.05, 0.6, "Done:", black);
  at(0.15, 0.825, "Repeat measurement", black);
  at(0.65, 0.825, "Repeat fit", black);
  view_engine* e = engine();
  if (!e) return;
  const view_engine::series_panel_state s = e->view_measurement_series();
  at(0.6, 0.6, s.n > s.count ? "Acquire next" : "Start new series", red);
  at(0.35, 0.2, s.product, red);
  at(0.35, 0.3, s.sample, red);
  at(0.75, 0.4, std::to_string(s.n), red);
  at(0.35, 0.6, std::to_string(s.count) + " / " + std::to_string(s.n), red);
}

void measurement_series_view::element_command(const std::string& element) {
  if (the_boss) the_boss->object_command(element, "execute");
}

void measurement_series_view::one_measurement(view_engine& e, view_engine::series_panel_state& s) {
  e.set_view_measurement_series(s);
  e.set_view_sample_description(s.sample + "_" + std::to_string(s.count));
  element_command("measurement series measurement script");
}

void measurement_series_view::start_new_series(view_engine& e, view_engine::series_panel_state& s) {
  element_command("measurement series prepare new series");
  s = e.view_measurement_series();  // the preparation may have changed the series
  s.count = 1;
  one_measurement(e, s);
}

void measurement_series_view::click(int x, int y, bool) {
  view_engine* e = engine();
  if (!e || !(pixel_factor_x > 0.0f) || !(pixel_factor_y > 0.0f)) return;
  const double yr = y / static_cast<double>(pixel_factor_y) - top, xr = x / static_cast<double>(pixel_factor_x) - left;
  auto& ui = user_interaction_service();
  view_engine::series_panel_state s = e->view_measurement_series();
  if (yr <= 0.2 * height) return;
  if (yr < 0.3 * height) {
    if (auto a = ui.input_box("Measurement series", "Enter name of product: ", s.product)) s.product = *a;
    e->set_view_measurement_series(s);
  } else if (yr < 0.4 * height) {
    if (auto a = ui.input_box("Measurement series", "Enter name of sample: ", s.sample)) s.sample = *a;
    e->set_view_measurement_series(s);
  } else if (yr < 0.5 * height) {
    // A cancelled box keeps the number of measurements.
    const auto n =
        ask_integer(ui, "Measurement series", "Enter number of measurements to be taken: ", std::to_string(s.n), 1);
    if (!n) return;
    s.n = *n;
    e->set_view_measurement_series(s);
  } else if (yr < 0.75 * height && xr > 0.5 * width) {
    if (s.count >= s.n) {
      if (ui.confirm("Measurement series", "Series is finished, Want to save results before starting a new series?",
                     false)) {
        e->view_save_workbook_as();
        s = e->view_measurement_series();
        s.count = 0;
        e->set_view_measurement_series(s);
      } else {
        start_new_series(*e, s);
      }
    } else if (s.count != 0) {
      ++s.count;
      one_measurement(*e, s);
    } else {
      start_new_series(*e, s);
    }
  } else if (yr <= 0.75 * height) {
    return;
  } else if (xr < 0.6 * width) {
    one_measurement(*e, s);
  } else {
    element_command("measurement series repeat fit");
  }
}

void register_device_view_types() {
  object_types().add(view_element_family, "Spectrometer view", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<spectrometer_view>();
  });
  object_types().add(view_element_family, "Measurement series", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<measurement_series_view>();
  });
}
