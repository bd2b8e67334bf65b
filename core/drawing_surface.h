#pragma once
// The drawing surface of every graph: an abstract device with a pen, a
// brush, a font and a text colour on which lines, polylines, rectangles,
// ellipses, polygons, texts and pictures are drawn in integer pixel coordinates (y
// downward), and the program-wide drawing state that the plot engine, the
// graphic primitives, the legends and every window that draws a graph share:
// the device and the measuring device, the page in millimetres with its size
// and offsets in pixels, the numbered pens 0 to 16, the dash state of the line
// modes and the text switches.
//
// Graph geometry is given in page millimetres (origin at the bottom left,
// y upward) and converted with xs/ys. Two surfaces exist: the recording
// surface (core/recording_surface.h, for tests and benchmarks) and the Qt
// painter surface (core/gui/qt_drawing_surface.h, widgets, images, PDF, SVG).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class xy_plotparameter_object;

// A colour value with red in the lowest byte, green in the next, blue above.
using colorref = std::uint32_t;
constexpr colorref make_rgb(int r, int g, int b) {
  return static_cast<colorref>(r & 0xFF) | (static_cast<colorref>(g & 0xFF) << 8) |
         (static_cast<colorref>(b & 0xFF) << 16);
}
constexpr int red_of(colorref c) { return static_cast<int>(c & 0xFF); }
constexpr int green_of(colorref c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blue_of(colorref c) { return static_cast<int>((c >> 16) & 0xFF); }

// Pen styles with the values the pen table keeps.
enum class pen_style : std::int32_t { solid = 0, dash = 1, dot = 2, dash_dot = 3, dash_dot_dot = 4, null = 5 };

struct surface_pen {
  pen_style style = pen_style::solid;
  int width = 1;  // pixels
  colorref color = 0;
  bool operator==(const surface_pen&) const = default;
};

struct surface_brush {
  bool solid = false;  // false: the null brush (outlines only)
  colorref color = make_rgb(255, 255, 255);
  bool operator==(const surface_brush&) const = default;
};

struct surface_font {
  std::string face = "Times New Roman";
  int cell_height = 15;  // pixels, ascent plus descent
  int escapement = 0;    // tenths of a degree, counter-clockwise
  bool bold = false;
  bool operator==(const surface_font&) const = default;
};

struct pixel_point {
  int x = 0;
  int y = 0;
  bool operator==(const pixel_point&) const = default;
};

struct text_size {
  int width = 0;
  int height = 0;  // cell height
  int ascent = 0;  // from the top of the cell to the baseline
};

// A picture to place on a surface: width x height pixels 0xAARRGGBB, rows from the top.
struct surface_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class drawing_surface {
 public:
  virtual ~drawing_surface() = default;

  void set_pen(const surface_pen& p) { pen_ = p; }
  void set_brush(const surface_brush& b) { brush_ = b; }
  void set_font(const surface_font& f) { font_ = f; }
  void set_text_color(colorref c) { text_color_ = c; }
  const surface_pen& pen() const { return pen_; }
  const surface_brush& brush() const { return brush_; }
  const surface_font& font() const { return font_; }
  colorref text_color() const { return text_color_; }

  // Current position, as move-to / line-to drawing uses it.
  void move_to(int x, int y) { pos_ = {x, y}; }
  void line_to(int x, int y) {
    draw_line(pos_.x, pos_.y, x, y);
    pos_ = {x, y};
  }
  pixel_point position() const { return pos_; }

  // A line with the current pen (nothing for the null pen).
  virtual void draw_line(int x1, int y1, int x2, int y2) = 0;
  virtual void polyline(const std::vector<pixel_point>& points) = 0;
  // A rectangle filled with the current brush and outlined with the current
  // pen; the corners may come in any order.
  virtual void rectangle(int left, int top, int right, int bottom) = 0;
  virtual void ellipse(int left, int top, int right, int bottom) = 0;
  // A closed polygon through the points, filled with the current brush by
  // the even-odd rule (areas crossed an odd number of times from outside)
  // and outlined with the current pen, the last point joined to the first.
  virtual void polygon(const std::vector<pixel_point>& points) = 0;
  // Text in the current font and text colour, transparent background, the
  // baseline's left end at (x, y), turned about that point by the font's
  // escapement.
  virtual void text_out(int x, int y, const std::string& text) = 0;
  // Advance width and cell height of a text in the current font (unturned).
  virtual text_size text_extent(const std::string& text) = 0;
  virtual void draw_picture(int left, int top, int right, int bottom, const surface_picture& picture) = 0;

 private:
  surface_pen pen_{};
  surface_brush brush_{};
  surface_font font_{};
  colorref text_color_ = 0;
  pixel_point pos_{};
};

// One entry of the pen table: style, width in 1/100 mm, colour.
struct pen_entry {
  pen_style style = pen_style::solid;
  std::int32_t width = 60;
  colorref color = 0;
  bool operator==(const pen_entry&) const = default;
};

inline constexpr int pen_count = 17;  // pens 0 (draws nothing) to 16

// Dash pattern of a line mode: intervals in mm, even ones drawn, odd ones gaps.
struct line_mode_rec {
  std::int32_t no_intervals = 0;
  std::array<float, 10> length_of_interval{};
};

// Patterns of line modes 2 to 9 (index = line mode; entries 0 and 1 are empty: solid).
extern const std::array<line_mode_rec, 10> line_mode_def;

struct drawing_state {
  drawing_surface* current_dc = nullptr;             // where everything is drawn
  drawing_surface* measure_textextent_dc = nullptr;  // where texts are measured
  float pagewidth = 297.0f;                          // mm
  float pageheight = 210.0f;                         // mm
  std::int32_t pixel_maxx = 500;                     // pixels across pagewidth
  std::int32_t pixel_maxy = 300;                     // pixels across pageheight
  std::int32_t pixel_offset_x = 0;                   // pixel x of the page's left edge
  std::int32_t pixel_offset_y = 0;                   // pixel y of the page's top edge
  std::uint8_t paint_mode = 10;                      // 0: the plot engine paints the view port white
  std::int32_t actual_pen = 1;
  surface_pen current_pen{pen_style::solid, 10, make_rgb(0, 255, 0)};
  std::array<pen_entry, pen_count> pen_info{};
  float line_mode_left = 0.0f;  // mm still to go in the current dash interval
  std::int32_t line_mode_last = 0;  // index of the current dash interval
  std::string font_string = "Times New Roman";
  // Text switches: control characters (^ _ |) in drawn texts.
  bool use_subscript_superscript_control_chars = true;
  bool ignore_control_char_file_setting = false;
  bool always_use_control_chars = false;
  bool skip_automatic_graphics_title_generation = false;
  // The latched modifiers of the tablet key panel (at most one is set):
  // Ctrl, Shift and Shift+Alt for the mouse editing of a page.
  bool tablet_ctrl_down = false;
  bool tablet_shift_down = false;
  bool tablet_shift_alt_down = false;
  // Whether the word table translates interface texts; while it is off the
  // plot engine draws the untranslated texts of the plot parameters.
  bool translations_in_use = false;
};

// The program-wide drawing state (pens at their defaults from the start).
drawing_state& drawing();

// Writes the default pens 0 to 16 into pen_info.
void set_default_pen_values();
// Makes pen n (0 to 16) current; other numbers leave the current pen in place.
void select_pen(std::int32_t n);
// A pen with pen 1's style and width and the colour (r, g, b), low bytes taken.
void SELECT_PEN_rgb(std::int32_t r, std::int32_t g, std::int32_t b);
// A solid pen one pixel wide of the colour.
void select_pen_color(colorref color);
// Pixel width of a pen table width (1/100 mm) on the current page: rounded
// to the nearest integer, halves to even, at least 1.
int pen_pixel_width(std::int32_t width_hundredths_mm);
// Whether drawn texts interpret the control characters.
bool control_chars_in_use();

// Pixel rounding of the surface: nearest integer, halves to even; values
// beyond +-2^30 (and NaN) are held at those limits.
int round_pixel(double v);

// Page millimetres and pixels.
float xs(float x_mm);
float ys(float y_mm);
float xmm(std::int32_t px);
float ymm(std::int32_t py);

// Data and page coordinates through the axes of a plot parameter set.
void world_to_mm(float x, float y, const xy_plotparameter_object& para, float& x_mm, float& y_mm);
void mm_to_world(float x_mm, float y_mm, const xy_plotparameter_object& para, float& x, float& y);
// Pixel coordinates not strictly between -32000 and 32000 come back as -32001.
void world_to_screen(float x, float y, const xy_plotparameter_object& para, std::int32_t& xscreen,
                     std::int32_t& yscreen);
void screen_to_world(std::int32_t xscreen, std::int32_t yscreen, const xy_plotparameter_object& para, float& x,
                     float& y);

// Sets the drawing target and area for one drawing and restores the previous
// target, area, paint mode and pen afterwards.
class drawing_target_scope {
 public:
  drawing_target_scope(drawing_surface* dc, drawing_surface* measure_dc, int offset_x, int offset_y, int width,
                       int height);
  ~drawing_target_scope();
  drawing_target_scope(const drawing_target_scope&) = delete;
  drawing_target_scope& operator=(const drawing_target_scope&) = delete;

 private:
  drawing_surface* dc_;
  drawing_surface* measure_;
  std::int32_t ox_, oy_, mx_, my_;
  std::uint8_t paint_mode_;
  std::int32_t actual_pen_;
  surface_pen pen_;
};

// Fits the drawing area (offsets and sizes) to the page's width/height ratio,
// first taking a margin of `margin` pixels on every side, and centres it:
// the wider side is narrowed (pixels of equal size in x and y assumed).
void fit_area_to_page(int margin);

// Model objects that plot themselves into the current drawing area of the
// drawing state (fields, collectors, views): the window, the page image, the
// PNG, SVG and PDF pictures and the printer all draw through do_plot.
class plot_on_surface {
 public:
  virtual ~plot_on_surface() = default;
  virtual void do_plot(drawing_surface& canvas) = 0;
};
