#include "views/shape_views.h"

#include <cmath>

#include "core/equation.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "views/view_drawing.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// A formula with all variables 0: its value, or nothing when it does not
// parse (unparsed) or cannot be evaluated (failed).
enum class formula_outcome { value, unparsed, failed };
formula_outcome evaluate(const std::string& text, double& value) {
  equation::formula_ptr tree = equation::FunktionsAnalyse(text);
  if (!tree) return formula_outcome::unparsed;
  const equation::formula_result r = equation::FunktionsBerechnung(tree.get(), 0, 0, 0, 0, 0);
  if (!r.ok() || !std::isfinite(r.value) || std::fabs(r.value) > 3.0e38) return formula_outcome::failed;
  value = r.value;
  return formula_outcome::value;
}

// Sets a value from its formula: the value times the factor; the fallback when
// the formula does not parse; unchanged when it is empty or cannot be evaluated.
void from_formula(const std::string& text, float& field, double factor, float fallback) {
  if (text.empty()) return;
  double v = 0;
  switch (evaluate(text, v)) {
    case formula_outcome::value: field = static_cast<float>(v * factor); break;
    case formula_outcome::unparsed: field = fallback; break;
    case formula_outcome::failed: break;
  }
}

std::uint8_t low_byte(double v) { return static_cast<std::uint8_t>(round_to_int(v) & 0xFF); }

// An input box preset with a formula; the answer (the preset when cancelled)
// becomes the formula.
void ask_formula(const std::string& caption, const std::string& prompt, std::string& formula) {
  if (auto answer = user_interaction_service().input_box(caption, prompt, formula)) formula = *answer;
}

view_grid_dialog_handler& grid_dialog_handler() {
  static view_grid_dialog_handler handler;
  return handler;
}

}  // namespace

void set_view_grid_dialog_handler(view_grid_dialog_handler handler) { grid_dialog_handler() = std::move(handler); }

// ---------------------------------------------------------------------------
// rectangle

rectangle::rectangle() {
  type_spec = "Rectangle";
}

void rectangle::edit() {
  auto& ui = user_interaction_service();
  if (auto fill = ui.choose_color("Fill color", brush_color)) {
    brush_color = *fill;
    if (auto outline = ui.choose_color("Outline color", pen_color)) pen_color = *outline;
  }
}

void rectangle::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  brush_color = stream.read_u32();
  pen_color = stream.read_u32();
  pen_size = stream.read_i32();
}

void rectangle::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  stream.write_u32(brush_color);
  stream.write_u32(pen_color);
  stream.write_i32(pen_size);
}

void rectangle::draw(drawing_surface& canvas) {
  if (!visible) return;
  set_pen_and_brush(canvas, pen_color, brush_color, pen_size);
  draw_canvas_rectangle_floats(canvas, static_cast<float>(left * pixel_factor_x), static_cast<float>(top * pixel_factor_y),
                               static_cast<float>(width * pixel_factor_x), static_cast<float>(height * pixel_factor_y));
}

// ---------------------------------------------------------------------------
// view_grid

view_grid::view_grid() {
  type_spec = "Grid";
  position_fixed = true;
  required_object_generation = 3.35f;
}

const std::vector<std::string>& view_grid::color_scheme_names() {
  static const std::vector<std::string> names = {"Light gray filling with dark gray lines",
                                                 "Dark gray filling with light gray lines",
                                                 "Diagonal gradient of light gray",
                                                 "Deep sea",
                                                 "Dark red",
                                                 "Dark green",
                                                 "Dark gray"};
  return names;
}

void view_grid::load_config(object_stream& stream) {
  rectangle::load_config(stream);
  sectors_x_ = stream.read_i32();
  sectors_y_ = stream.read_i32();
  adapt_arrays();
  draw_lines = stream.read_bool();
  for (std::string* f : {&fill_r, &fill_g, &fill_b, &line_r, &line_g, &line_b}) *f = read_record_text(stream, "grid formula");
  if (generation_from(file_object_version, gate_grid_colours)) {
    use_functions = stream.read_bool();
    line_color = stream.read_u32();
    color_scheme = stream.read_i32();
    if (!use_functions) {
      // The counts are checked against the colours the file holds before
      // anything is made, and each column is made for itself: a grid without
      // columns holds no colour, however many rows it names.
      if (sectors_x_ < 0 || sectors_y_ < 0 ||
          static_cast<std::uint64_t>(sectors_x_) * static_cast<std::uint64_t>(sectors_y_) * 4 > stream.remaining())
        throw stream_error("Stream too short for grid colours");
      fill_color.assign(static_cast<std::size_t>(sectors_x_), {});
      for (auto& column : fill_color) {
        column.resize(static_cast<std::size_t>(sectors_y_));
        for (auto& c : column) c = stream.read_u32();
      }
    }
  }
}

void view_grid::store_config(object_stream& stream) {
  rectangle::store_config(stream);
  stream.write_i32(sectors_x_);
  stream.write_i32(sectors_y_);
  stream.write_bool(draw_lines);
  for (const std::string* f : {&fill_r, &fill_g, &fill_b, &line_r, &line_g, &line_b}) save_string_to_stream(*f, stream);
  if (generation_from(program_object_version, gate_grid_colours)) {
    stream.write_bool(use_functions);
    stream.write_u32(line_color);
    stream.write_i32(color_scheme);
    if (!use_functions) {
      set_fill_color_array(false);
      for (const auto& column : fill_color)
        for (colorref c : column) stream.write_u32(c);
    }
  }
}

void view_grid::set_fill_color_array(bool apply) {
  const std::size_t nx = static_cast<std::size_t>(std::max(0, sectors_x_));
  const std::size_t ny = static_cast<std::size_t>(std::max(0, sectors_y_));
  fill_color.resize(nx);
  for (auto& column : fill_color) column.resize(ny, 0);
  if (!apply) return;
  for (std::size_t c = 0; c < nx; ++c)
    for (std::size_t r = 0; r < ny; ++r)
      fill_color[c][r] = fill_color_from_color_scheme(static_cast<int>(c), static_cast<int>(r), color_scheme);
  line_color = line_color_from_color_scheme(color_scheme);
}

colorref view_grid::fill_color_from_color_scheme(int c, int r, int scheme) const {
  const double sx = sectors_x_, sy = sectors_y_;
  const auto ramp = [&](double factor) { return low_byte((c / sx - 1.0) * factor * (r / sy - 1.0)); };
  switch (scheme) {
    case 0: return make_rgb(200, 200, 200);
    case 1: return make_rgb(100, 100, 100);
    case 2: {
      const float f = static_cast<float>((c + r) * 0.4 / (sectors_x_ + sectors_y_) + 0.6);
      const int g = static_cast<int>(std::trunc(255.0 * f)) & 0xFF;
      return make_rgb(g, g, g);
    }
    case 3: return make_rgb(0, 0, ramp(200));
    case 4: return make_rgb(ramp(120), 0, 0);
    case 5: return make_rgb(0, ramp(200), 0);
    case 6: {
      const int v = ramp(120);
      return make_rgb(v, v, v);
    }
    default: return make_rgb(220, 220, 220);
  }
}

colorref view_grid::line_color_from_color_scheme(int scheme) {
  switch (scheme) {
    case 0: return make_rgb(100, 100, 100);
    case 1: return make_rgb(200, 200, 200);
    case 2: case 3: return make_rgb(180, 180, 180);
    default: return 0;
  }
}

namespace {
struct grid_formulas {
  equation::formula_ptr r, g, b;
  colorref at(double x, double y) const {
    // A formula that does not parse or evaluate gives the component 0.
    const auto component = [&](const equation::formula_ptr& t) -> int {
      if (!t) return 0;
      const equation::formula_result v = equation::FunktionsBerechnung(t.get(), x, y, 0, 0, 0);
      if (!v.ok() || !std::isfinite(v.value) || std::fabs(v.value) > 2.0e9) return 0;
      return low_byte(v.value);
    };
    return make_rgb(component(r), component(g), component(b));
  }
};
}  // namespace

colorref view_grid::cell_fill_colour(int i, int j) {
  if (use_functions) {
    grid_formulas f{equation::FunktionsAnalyse(fill_r), equation::FunktionsAnalyse(fill_g),
                    equation::FunktionsAnalyse(fill_b)};
    return f.at((i - 0.5) / sectors_x_, (j - 0.5) / sectors_y_);
  }
  set_fill_color_array(false);
  return fill_color[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
}

void view_grid::draw(drawing_surface& canvas) {
  grid_formulas fill, line;
  if (use_functions) {
    fill = {equation::FunktionsAnalyse(fill_r), equation::FunktionsAnalyse(fill_g), equation::FunktionsAnalyse(fill_b)};
    if (draw_lines)
      line = {equation::FunktionsAnalyse(line_r), equation::FunktionsAnalyse(line_g), equation::FunktionsAnalyse(line_b)};
  }
  // A grid of more cells than a page has pixels is not drawn.
  if (!visible || sectors_x_ < 1 || sectors_y_ < 1 ||
      static_cast<std::int64_t>(sectors_x_) * sectors_y_ > 4000000)
    return;
  if (!use_functions) set_fill_color_array(false);
  const double cw = static_cast<double>(width) / sectors_x_, ch = static_cast<double>(height) / sectors_y_;
  for (int i = 1; i <= sectors_x_; ++i) {
    const int X1 = page_px(left + cw * (i - 1)), X2 = page_px(left + cw * i) + 1;
    for (int j = 1; j <= sectors_y_; ++j) {
      const int Y1 = page_py(top + ch * (j - 1)), Y2 = page_py(top + ch * j) + 1;
      const double x = (i - 0.5) / sectors_x_, y = (j - 0.5) / sectors_y_;
      const colorref f =
          use_functions ? fill.at(x, y) : fill_color[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
      const colorref p = draw_lines ? (use_functions ? line.at(x, y) : line_color) : f;
      set_pen_and_brush(canvas, p, f, pen_size);
      canvas.rectangle(X1, Y1, X2, Y2);
    }
  }
}

void view_grid::edit() {
  if (grid_dialog_handler()) grid_dialog_handler()(*this);
}

void view_grid::paste_action(int x, int y) {
  if (use_functions || !(pixel_factor_x > 0.0f) || !(pixel_factor_y > 0.0f) || width == 0 || height == 0) return;
  const int c = static_cast<int>(std::trunc((x / static_cast<double>(pixel_factor_x) - left) / width * sectors_x_));
  const int r = static_cast<int>(std::trunc((y / static_cast<double>(pixel_factor_y) - top) / height * sectors_y_));
  if (c < 0 || r < 0 || c >= sectors_x_ || r >= sectors_y_) return;
  set_fill_color_array(false);
  colorref& cell = fill_color[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
  if (auto chosen = user_interaction_service().choose_color("Cell color", cell)) cell = *chosen & 0xFFFFFF;
}

bool view_grid::take_dialog_values(const std::string& sx, const std::string& sy, const std::string& fr,
                                   const std::string& fg, const std::string& fb, const std::string& lr,
                                   const std::string& lg, const std::string& lb, bool lines, bool functions,
                                   colorref line, int scheme, bool apply_scheme) {
  std::int32_t nx = 0, ny = 0;
  bool ok = true;
  const std::int32_t old_x = sectors_x_, old_y = sectors_y_;
  // Counts below 1 are refused like texts that are no integer.
  if (integer_from_string(trim(sx), nx) && nx >= 1 && nx <= 10000)
    sectors_x_ = nx;
  else
    ok = false;
  if (integer_from_string(trim(sy), ny) && ny >= 1 && ny <= 10000)
    sectors_y_ = ny;
  else
    ok = false;
  // More cells than a page has pixels are refused as well.
  if (static_cast<std::int64_t>(sectors_x_) * sectors_y_ > 4000000) {
    sectors_x_ = old_x;
    sectors_y_ = old_y;
    ok = false;
  }
  // The per-cell arrays always follow the counts in force.
  adapt_arrays();
  fill_r = fr;
  fill_g = fg;
  fill_b = fb;
  line_r = lr;
  line_g = lg;
  line_b = lb;
  draw_lines = lines;
  use_functions = functions;
  line_color = line;
  color_scheme = scheme;
  if (!use_functions) set_fill_color_array(apply_scheme);
  return ok;
}

// ---------------------------------------------------------------------------
// shapes

plateau::plateau() {
  type_spec = "Plateau";
  brush_color = make_rgb(0, 0, 255);
}

void plateau::edit() {
  if (auto c = user_interaction_service().choose_color("Plateau color", brush_color)) brush_color = *c;
}

void plateau::draw(drawing_surface& canvas) {
  if (!visible) return;
  const auto X = [&](double f) { return page_px(left + width * f); };
  const auto Y = [&](double f) { return page_py(top + height * f); };
  const auto face = [&](colorref c, std::vector<pixel_point> pts) {
    set_pen_and_brush(canvas, c, c, pen_size);
    canvas.polygon(pts);
  };
  const colorref white = make_rgb(255, 255, 255);
  face(white, {{X(0), Y(0)}, {X(0), Y(1)}, {X(0.008), Y(0.995)}, {X(0.008), Y(0.005)}});
  face(white, {{X(0.008), Y(0.005)}, {X(0.995), Y(0.005)}, {X(1), Y(0)}, {X(0), Y(0)}});
  face(make_rgb(192, 192, 192), {{X(0.008), Y(0.995)}, {X(0.995), Y(0.995)}, {X(1), Y(1)}, {X(0), Y(1)}});
  face(make_rgb(128, 128, 128), {{X(1), Y(0)}, {X(1), Y(1)}, {X(0.995), Y(0.995)}, {X(0.995), Y(0.005)}});
  face(brush_color, {{X(0.008), Y(0.005)}, {X(0.995), Y(0.005)}, {X(0.995), Y(0.995)}, {X(0.008), Y(0.995)}});
}

background::background() {
  type_spec = "Background";
  brush_color = make_rgb(128, 128, 128);
  pen_color = make_rgb(255, 255, 255);
  left = 0;
  top = 0;
  width = 10000;
  height = 10000;
}

colorref background::slice_colour(int i) const {
  const int n = no_slices;
  const auto mix = [&](int start, int end) {
    if (n < 2) return start;
    return round_to_int(static_cast<double>(end) * i / (n - 1) + static_cast<double>(start) * (n - 1 - i) / (n - 1));
  };
  return make_rgb(mix(red_of(pen_color), red_of(brush_color)), mix(green_of(pen_color), green_of(brush_color)),
                  mix(blue_of(pen_color), blue_of(brush_color)));
}

void background::draw(drawing_surface& canvas) {
  if (!visible || no_slices < 1) return;
  const int h = (static_cast<int>(std::trunc(height * pixel_factor_y)) + 1) / no_slices + 1;
  for (int i = 0; i < no_slices; ++i) {
    const colorref c = slice_colour(i);
    set_pen_and_brush(canvas, c, c, pen_size);
    draw_canvas_rectangle_floats(canvas, left * pixel_factor_x, top * pixel_factor_y + static_cast<float>(i * h),
                                 width * pixel_factor_x, static_cast<float>(h + 4));
  }
}

color_gradient_vertical::color_gradient_vertical() {
  type_spec = "Color gradient (vertical)";
  name = "Color gradient (vertical)";
  width = 5000;
  height = 5000;
}

color_gradient_horizontal::color_gradient_horizontal() {
  type_spec = "Color gradient (horizontal)";
  name = "Color gradient (horizontal)";
  width = 5000;
  height = 5000;
}

void color_gradient_horizontal::draw(drawing_surface& canvas) {
  if (!visible || no_slices < 1) return;
  const int w = (static_cast<int>(std::trunc(width * pixel_factor_x)) + 1) / no_slices + 1;
  for (int i = 0; i < no_slices; ++i) {
    const colorref c = slice_colour(i);
    set_pen_and_brush(canvas, c, c, pen_size);
    draw_canvas_rectangle_floats(canvas, left * pixel_factor_x + static_cast<float>(i * w), top * pixel_factor_y,
                                 static_cast<float>(w + 4), height * pixel_factor_y);
  }
}

ellipse::ellipse() {
  type_spec = "Ellipse";
  brush_color = make_rgb(128, 128, 128);
}

void ellipse::draw(drawing_surface& canvas) {
  if (!visible) return;
  set_pen_and_brush(canvas, pen_color, brush_color, pen_size);
  canvas.ellipse(page_px(left), page_py(top), page_px(static_cast<double>(left) + width),
                 page_py(static_cast<double>(top) + height));
}

// ----- animation time -----

namespace {
std::int64_t animation_time_ms = 0;
}
void set_view_animation_time(std::int64_t t) { animation_time_ms = t; }
double view_animation_phase() { return static_cast<double>(((animation_time_ms % 1000) + 1000) % 1000) / 1000.0; }

// ----- goniometer -----

goniometer::goniometer() {
  type_spec = "Goniometer";
  brush_color = make_rgb(128, 128, 128);
  required_object_generation = 3.77f;
}

void goniometer::load_config(object_stream& stream) {
  rectangle::load_config(stream);
  detector_angle = stream.read_f32();
  detector_angle_formula = read_record_text(stream, "goniometer formula");
  light_source_angle = stream.read_f32();
  light_source_angle_formula = read_record_text(stream, "goniometer formula");
  setup_definition = read_record_text(stream, "goniometer setup");
}

void goniometer::store_config(object_stream& stream) {
  rectangle::store_config(stream);
  stream.write_f32(detector_angle);
  save_string_to_stream(detector_angle_formula, stream);
  stream.write_f32(light_source_angle);
  save_string_to_stream(light_source_angle_formula, stream);
  save_string_to_stream(setup_definition, stream);
}

void goniometer::edit() {
  rectangle::edit();
  ask_formula("Goniometer angle", "Enter formula for detector angle: ", detector_angle_formula);
  ask_formula("Goniometer angle", "Enter formula for light source angle: ", light_source_angle_formula);
  ask_formula("Goniometer setup", "Enter the setup definition:", setup_definition);
}

void goniometer::set_string(const std::string& key, const std::string& value) {
  const std::string k = lower_case(key);
  if (k == "goniometer setup") setup_definition = value;
  if (k == "detector angle") detector_angle_formula = value;
  if (k == "light source angle") light_source_angle_formula = value;
}

void goniometer::draw(drawing_surface& canvas) {
  from_formula(detector_angle_formula, detector_angle, 1.0, 0.0f);
  from_formula(light_source_angle_formula, light_source_angle, 1.0, 0.0f);
  if (!visible) return;
  set_pen_and_brush(canvas, pen_color, brush_color, pen_size);
  const double phi = view_animation_phase();
  const double cx = page_px(left + 0.5 * width), cy = page_py(top + 0.5 * height);
  const double r = round_to_int(0.4 * width * pixel_factor_x);
  // Angle 0 points up the page; angles grow clockwise.
  const auto P = [&](double a, double d) {
    const double rad = a * pi / 180.0;
    return pixel_point{round_to_int(cx + d * std::sin(rad)), round_to_int(cy - d * std::cos(rad))};
  };
  const auto line = [&](pixel_point a, pixel_point b) { canvas.draw_line(a.x, a.y, b.x, b.y); };
  const auto source = [&](double a) {
    canvas.polyline({P(a - 1.5, 1.05 * r), P(a - 1.5, 1.2 * r), P(a + 1.5, 1.2 * r), P(a + 1.5, 1.05 * r),
                     P(a - 1.5, 1.05 * r)});
    for (int k = 1; k <= 25; ++k) line(P(a - 2, (k - phi) * r / 25), P(a + 2, (k - phi) * r / 25));
  };
  const auto outbound = [&](double a) {
    for (int k = 0; k <= 24; ++k) line(P(a - 2, (k + phi) * r / 25), P(a + 2, (k + phi) * r / 25));
  };
  const auto detector_part = [&](double a) {
    canvas.polyline({P(a - 2, 1.05 * r), P(a - 2, 1.2 * r), P(a + 2, 1.2 * r), P(a + 2, 1.05 * r)});
  };
  const double aL = light_source_angle, aD = detector_angle;
  const std::string setup = lower_case(setup_definition);
  if (setup == "shiny sample only" || setup == "shiny") {
    source(aL);
    outbound(360 - aL);
    outbound(180 + aL);
    if (setup == "shiny") detector_part(aD);
  } else if (setup == "diffuse sample only" || setup == "diffuse") {
    source(aL);
    for (int k = 0; k < 36; ++k) outbound(5 + 10 * k);
    if (setup == "diffuse") detector_part(aD);
  } else if (setup == "transmittance calibration") {
    detector_part(aD);
    source(aL);
    outbound(180 + aL);
  } else if (setup == "reflectance calibration") {
    detector_part(aD);
    source(aL);
    outbound(360 - aL);
  }
}

// ----- beam, light source, detector -----

beam::beam() {
  type_spec = "Beam";
  brush_color = make_rgb(128, 128, 128);
  required_object_generation = 3.77f;
}

void beam::load_config(object_stream& stream) {
  rectangle::load_config(stream);
  size = stream.read_f32();
  size_formula = read_record_text(stream, "beam formula");
  angle = stream.read_f32();
  angle_formula = read_record_text(stream, "beam formula");
  wavelength = stream.read_f32();
  wavelength_formula = read_record_text(stream, "beam formula");
  beam_length = stream.read_f32();
  beam_length_formula = read_record_text(stream, "beam formula");
}

void beam::store_config(object_stream& stream) {
  rectangle::store_config(stream);
  stream.write_f32(size);
  save_string_to_stream(size_formula, stream);
  stream.write_f32(angle);
  save_string_to_stream(angle_formula, stream);
  stream.write_f32(wavelength);
  save_string_to_stream(wavelength_formula, stream);
  stream.write_f32(beam_length);
  save_string_to_stream(beam_length_formula, stream);
}

void beam::edit() {
  rectangle::edit();
  edit_formulas();
}

void beam::edit_formulas() {
  ask_formula("Size", "Enter formula for size: ", size_formula);
  ask_formula("Angle", "Enter formula for angle: ", angle_formula);
  ask_formula("Beam length", "Enter formula for beam length: ", beam_length_formula);
  ask_formula("Wavelength", "Enter formula for wavelength: ", wavelength_formula);
}

void beam::set_string(const std::string& key, const std::string& value) {
  const std::string k = lower_case(key);
  if (k == "size") size_formula = value;
  if (k == "angle") angle_formula = value;
  if (k == "beam length") beam_length_formula = value;
  if (k == "wavelength") wavelength_formula = value;
}

void beam::evaluate_formulas() {
  from_formula(size_formula, size, 100.0, 1.0f);
  from_formula(angle_formula, angle, 1.0, 0.0f);
  from_formula(beam_length_formula, beam_length, 100.0, 2000.0f);
  from_formula(wavelength_formula, wavelength, 100.0, 4.0f);
}

void beam::draw_fronts(drawing_surface& canvas, double phase_sign, double offset) {
  // A wavelength of 0 (or one that gives an absurd number of fronts) draws none.
  if (!(std::fabs(wavelength) > 0.0f)) return;
  const double m_real = std::trunc(beam_length / wavelength);
  if (!(m_real >= 1.0) || m_real > 100000.0) return;
  const int m = static_cast<int>(m_real);
  const double cx = page_px(left + 0.5 * width), cy = page_py(top + 0.5 * height);
  const double rad = angle * pi / 180.0, s = std::sin(rad), c = std::cos(rad);
  const double lambda = wavelength * pixel_factor_y, Lb = beam_length * pixel_factor_y, hs = 0.5 * size * pixel_factor_y;
  const double phi = view_animation_phase();
  for (int k = 1; k <= m; ++k) {
    const double d = (k + phase_sign * phi) * lambda + offset * Lb;
    canvas.draw_line(round_to_int(cx + d * s + hs * c), round_to_int(cy - d * c + hs * s),
                     round_to_int(cx + d * s - hs * c), round_to_int(cy - d * c - hs * s));
  }
}

void beam::draw(drawing_surface& canvas) {
  evaluate_formulas();
  if (!visible) return;
  set_pen_and_brush(canvas, pen_color, brush_color, pen_size);
  draw_fronts(canvas, -1.0, -0.5);
}

light_source::light_source() { type_spec = "Light source"; }

void light_source::load_config(object_stream& stream) {
  beam::load_config(stream);
  housing_size = stream.read_f32();
  housing_size_formula = read_record_text(stream, "housing formula");
}

void light_source::store_config(object_stream& stream) {
  beam::store_config(stream);
  stream.write_f32(housing_size);
  save_string_to_stream(housing_size_formula, stream);
}

void light_source::edit_formulas() {
  beam::edit_formulas();
  ask_formula("Housing size", "Enter formula for housing size: ", housing_size_formula);
}

void light_source::set_string(const std::string& key, const std::string& value) {
  beam::set_string(key, value);
  if (lower_case(key) == "housing size") housing_size_formula = value;
}

void light_source::evaluate_formulas() {
  beam::evaluate_formulas();
  from_formula(housing_size_formula, housing_size, 100.0, 1.0f);
}

void light_source::draw_housing(drawing_surface& canvas, const std::vector<std::pair<double, double>>& uv) {
  const double cx = page_px(left + 0.5 * width), cy = page_py(top + 0.5 * height);
  const double rad = angle * pi / 180.0, s = std::sin(rad), c = std::cos(rad);
  const double hh = 0.5 * housing_size * pixel_factor_y;
  std::vector<pixel_point> pts;
  for (const auto& [u, v] : uv)
    pts.push_back({round_to_int(cx + u * hh * c + v * hh * s), round_to_int(cy + u * hh * s - v * hh * c)});
  canvas.polygon(pts);
}

void light_source::draw(drawing_surface& canvas) {
  evaluate_formulas();
  if (!visible) return;
  set_pen_and_brush(canvas, pen_color, brush_color, pen_size);
  draw_fronts(canvas, -1.0, -1.0);
  draw_housing(canvas, {{1.5, 0}, {-1.5, 0}, {-1.5, 4}, {1.5, 4}});
}

detector::detector() { type_spec = "Detector"; }

void detector::draw(drawing_surface& canvas) {
  evaluate_formulas();
  if (!visible) return;
  set_pen_and_brush(canvas, pen_color, brush_color, pen_size);
  draw_fronts(canvas, 1.0, -1.0);
  draw_housing(canvas, {{1.5, 0}, {2, 0}, {2, 4.5}, {-2, 4.5}, {-2, 0}, {-1.5, 0}, {-1.5, 4}, {1.5, 4}});
}

// ----- polygon -----

polygon::polygon() {
  type_spec = "Polygon";
  brush_color = make_rgb(128, 128, 128);
}

void polygon::load_config(object_stream& stream) {
  rectangle::load_config(stream);
  const std::int32_t count = stream.read_count32(8, "polygon corners");
  n = count;
  x_a.assign(static_cast<std::size_t>(count), 0);
  y_a.assign(static_cast<std::size_t>(count), 0);
  for (std::int32_t k = 0; k < count; ++k) {
    x_a[static_cast<std::size_t>(k)] = stream.read_i32();
    y_a[static_cast<std::size_t>(k)] = stream.read_i32();
  }
}

void polygon::store_config(object_stream& stream) {
  rectangle::store_config(stream);
  stream.write_i32(n);
  for (std::int32_t k = 0; k < n; ++k) {
    stream.write_i32(x_a[static_cast<std::size_t>(k)]);
    stream.write_i32(y_a[static_cast<std::size_t>(k)]);
  }
}

void polygon::draw(drawing_surface& canvas) {
  if (!visible || n < 1) return;
  set_pen_and_brush(canvas, pen_color, brush_color, pen_size);
  std::vector<pixel_point> pts;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int64_t wx = static_cast<std::int64_t>(width) * x_a[static_cast<std::size_t>(k)];
    const std::int64_t hy = static_cast<std::int64_t>(height) * y_a[static_cast<std::size_t>(k)];
    pts.push_back({page_px(left + wx / 10000.0), page_py(top + hy / 10000.0)});
  }
  canvas.polygon(pts);
}

void polygon::read_points_from_workbook() {
  workbook_service* book = report_window();
  if (!book) return;
  const std::string sheet = book->active_sheet_name();
  const int first = book->row() + 1, column = book->col() + 1;
  int rows = 0;
  while (rows < 100000 && !book->read_cell_text(sheet, first + rows, column).empty()) ++rows;
  if (rows <= 2) return;
  n = rows;
  x_a.assign(static_cast<std::size_t>(rows), 0);
  y_a.assign(static_cast<std::size_t>(rows), 0);
  for (int k = 0; k < rows; ++k) {
    x_a[static_cast<std::size_t>(k)] = round_to_int(book->read_cell_number(sheet, first + k, column));
    y_a[static_cast<std::size_t>(k)] = round_to_int(book->read_cell_number(sheet, first + k, column + 1));
  }
}

void polygon::edit() {
  if (!user_interaction_service().confirm("Polygon", "Read points from workbook position ?", false)) return;
  read_points_from_workbook();
  rectangle::edit();
}

// ---------------------------------------------------------------------------

void register_shape_view_types() {
  const auto add = [](const char* type, auto make) {
    object_types().add(view_element_family, type,
                       [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
  };
  add("Rectangle", [] { return std::make_unique<rectangle>(); });
  add("Grid", [] { return std::make_unique<view_grid>(); });
  add("Plateau", [] { return std::make_unique<plateau>(); });
  add("Background", [] { return std::make_unique<background>(); });
  add("Color gradient (vertical)", [] { return std::make_unique<color_gradient_vertical>(); });
  add("Color gradient (horizontal)", [] { return std::make_unique<color_gradient_horizontal>(); });
  add("Ellipse", [] { return std::make_unique<ellipse>(); });
  add("Goniometer", [] { return std::make_unique<goniometer>(); });
  add("Beam", [] { return std::make_unique<beam>(); });
  add("Light source", [] { return std::make_unique<light_source>(); });
  add("Detector", [] { return std::make_unique<detector>(); });
  add("Polygon", [] { return std::make_unique<polygon>(); });
}
