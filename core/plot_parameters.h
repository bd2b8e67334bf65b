#pragma once
// Plot parameters: the description of one 2-D graph (title, frame, line and
// grid line modes, three pen numbers, two axes, a file name) and of one axis
// (decimals, data range, tick distance, place on the page in mm, caption,
// unit, unit factor, letter height). A negative number of decimals makes an
// axis logarithmic.
//
// Streams from generation 3.2 on hold the fields one by one; older streams,
// and ".2d" plot parameter files, hold the fixed records `axis` (798 bytes)
// and `xy_plotparameter` (2380 bytes) with 255-character short strings.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class object_stream;

// Generation from which the plot parameters are stored field by field.
inline constexpr long double plot_parameter_field_layout_gate = 3.2L;

inline constexpr std::size_t axis_record_size = 798;
inline constexpr std::size_t xy_plotparameter_record_size = 2380;

// Translation of a nickname into the current language (the nickname itself
// when the word table has none).
using text_translation = std::function<std::string(const std::string&)>;

// Fixed axis record. Texts longer than 255 characters are cut when written.
struct axis {
  std::string name;
  std::int16_t decimals = 0;
  float data_min = 0, data_max = 0, tick_length = 0, offset = 0, len = 0;
  std::string text;
  std::string unit_str;
  float factor = 0, letter_height = 0;
};

struct xy_plotparameter {
  std::string name;
  std::string title;
  float title_height = 0;
  std::int16_t frame_mode = 0, line_mode = 0, grid_line_mode = 0;
  std::int16_t pen_data = 0, pen_frame = 0, pen_grid = 0;
  axis x_axis;
  axis y_axis;
  std::string filename;
};

// The packed little-endian records (798 and 2380 bytes).
void write_axis_record(object_stream& s, const axis& r);
axis read_axis_record(object_stream& s);
void write_xy_plotparameter_record(object_stream& s, const xy_plotparameter& r);
xy_plotparameter read_xy_plotparameter_record(object_stream& s);

class axis_object {
 public:
  std::string name;
  std::string translated_name;
  std::int16_t decimals = 0;
  float data_min = 0;
  float data_max = 0;
  float tick_length = 0;
  float offset = 0;
  float len = 0;
  std::string text;
  std::string unit_str;
  std::string translated_text;
  std::string translated_unit_str;
  float factor = 0;
  float letter_height = 0;

  bool logarithmic() const { return decimals < 0; }
  // Texts, decimals, data range and page layout at once; the factor becomes
  // 1 and the letter height 7.
  void set_layout(const std::string& axis_name, const std::string& axis_text, const std::string& unit,
                  int axis_decimals, float min, float max, float tick, float axis_offset, float axis_len);
  // Page position in mm of a data value, and back (linear, or logarithmic
  // with the logarithm held as a Single).
  float to_mm(float v) const;
  float from_mm(float m) const;

  // Reads at file_object_version, writes at program_object_version.
  void load_config(object_stream& s);
  void store_config(object_stream& s) const;
  void copy_from_object(const axis_object& other);
  void copy_from_record(const axis& r);
  void copy_to_record(axis& r) const;
  void translate(const text_translation& translation);
};

class xy_plotparameter_object {
 public:
  xy_plotparameter_object();
  ~xy_plotparameter_object();
  xy_plotparameter_object(const xy_plotparameter_object&) = delete;
  xy_plotparameter_object& operator=(const xy_plotparameter_object&) = delete;

  std::string name;
  std::string title;
  std::string translated_name;
  std::string translated_title;
  float title_height = 0;
  std::int16_t frame_mode = 0;
  std::int16_t line_mode = 0;
  std::int16_t grid_line_mode = 0;
  std::int16_t pen_data = 0;
  std::int16_t pen_frame = 0;
  std::int16_t pen_grid = 0;
  std::unique_ptr<axis_object> x_axis;
  std::unique_ptr<axis_object> y_axis;
  std::string filename;

  void load_config(object_stream& s);
  void store_config(object_stream& s) const;
  // Copies every stored field, both axes included; translated texts stay.
  void copy_from_object(const xy_plotparameter_object& other);
  void copy_from_record(const xy_plotparameter& r);
  void copy_to_record(xy_plotparameter& r) const;
  // Own texts first, then the y axis, then the x axis.
  void translate(const text_translation& translation);
  // Page size a plot of these parameters asks for: 1.2 axis lengths plus
  // the axis offset.
  float reasonable_width() const { return static_cast<float>(1.2 * x_axis->len + x_axis->offset); }
  float reasonable_height() const { return static_cast<float>(1.2 * y_axis->len + y_axis->offset); }
};

// The plot parameters of a new graph: the title "Title of test plot" 7 mm
// high, frame and lines drawn, the grid in both directions (mode 3), pen 4
// for the data, 1 for the frame and 2 for the grid; an x axis "x-axis" from
// 0 to 1 (ticks 0.1, offset 50, length 200) and a y axis "y-axis" from 0 to 2
// (ticks 1, offset 35, length 150), one decimal each.
void set_default_plot_parameters(xy_plotparameter_object& p);

// Reads one raw 2380-byte record from a ".2d" file. A missing, unreadable or
// short file returns false and leaves the object as it was; a file beyond
// 1 MB is refused unread with a message.
bool read_plotpara_object_from_file(const std::string& file_name, xy_plotparameter_object& para);
// Writes the object as one raw record (atomically). On failure shows "Saving
// plot parameter failed!" with the file name and returns false.
bool save_plotpara_object_to_file(const std::string& file_name, const xy_plotparameter_object& para);
