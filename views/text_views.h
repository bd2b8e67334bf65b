#pragma once
// Text elements of a page: the text element (its own name in a colour,
// turned or aligned at its anchor), the label (a text of its own), the
// text-lines element (several lines with word wrap, background, bold first
// line or a picture instead) and the three lines elements that fill their
// lines themselves (device status, driver error messages, further engine
// instances of a bulk analysis).
//
// Stored after the element base:
//   text_view:  the_color | angle (>= 2.92) | ta_vertical, ta_horizontal (> 3.0)
//   label:      text_view part | the_color | display_text
//   lines_view: text_view part | the_color | int32 line count, lines
//               | auto_word_wrap, check_back (> 3.25) | back_color (> 3.26)
//               | use_metafile (>= 3.72) [picture as EMF] metafile_aspect_ratio
//                 Single, keep_aspect_ratio byte
// In the text elements the element height is the font height; in the lines
// elements the height of one line.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "views/emf_picture.h"
#include "views/view_element.h"

inline constexpr long double gate_text_angle = 2.92L;
inline constexpr long double gate_text_alignment = 3.0L;
inline constexpr long double gate_lines_wrap = 3.25L;
inline constexpr long double gate_lines_back_color = 3.26L;
inline constexpr long double gate_lines_picture = 3.72L;

class text_view : public generic_view {
 public:
  text_view();
  colorref the_color = make_rgb(255, 0, 0);
  std::int32_t angle = 0;
  std::int32_t ta_vertical = 1;    // 1 top, 0 centre, -1 bottom
  std::int32_t ta_horizontal = 1;  // 1 left, 0 centre, -1 right

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  bool selected(int x, int y) override;
  int sector(int x, int y) override;
  void translate() override;
  void snap_to_grid(generic_view& grid) override;

 protected:
  // The text the element shows.
  virtual std::string shown_text() const;
  // Draws one text with the element's settings.
  void draw_text(drawing_surface& canvas, const std::string& text);
};

// The label: shows display_text instead of its name.
class external_text_view : public text_view, public label_element_role {
 public:
  external_text_view();
  std::string display_text;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void set_label_text(const std::string& text) override { display_text = text; }

 protected:
  std::string shown_text() const override { return translated_text_of(display_text); }

 private:
  static std::string translated_text_of(const std::string& text);
};

// What the text-lines editor shows of a lines element and gives back on OK.
struct lines_editor_values {
  std::string caption;  // empty: the editor's own caption
  std::vector<std::string> lines;
  bool word_wrap = true, background = false;
  colorref text_color = 0, back_color = 0;
  // The picture settings: offered only where the element passes them.
  bool offers_picture = false, use_picture = false;
  std::int32_t dialog_left = 100, dialog_top = 100;
};
// The text-lines editor the windows install; true when closed with OK.
// Without it, or with nobody to answer, the lines are asked for in an input
// box.
using lines_editor_handler = std::function<bool(lines_editor_values& values)>;
void set_lines_editor_handler(lines_editor_handler handler);

class lines_view : public text_view, public label_element_role {
 public:
  lines_view();
  std::vector<std::string> the_text, the_translated_text;
  bool auto_word_wrap = true;
  bool check_back = false;
  bool first_line_bold = false;
  std::int32_t dialog_position_left = 100, dialog_position_top = 100;
  std::int32_t no_lines = 0;
  colorref back_color = make_rgb(128, 128, 128);
  emf_picture the_metafile;
  bool use_metafile = false;
  bool keep_aspect_ratio = true;
  float metafile_aspect_ratio = 1.0f;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  bool selected(int x, int y) override;
  int sector(int x, int y) override;
  void shift_action(int x0, int y0, int x1, int y1, bool resize) override;
  void size_action(int /*x*/, int /*y0*/, int /*y1*/) override {}
  void translate() override;
  void snap_to_grid(generic_view& grid) override;
  void set_label_text(const std::string& text) override;

  // The element's settings as the text-lines editor shows them, and taking
  // them back after OK.
  lines_editor_values editor_values(const std::string& caption, bool with_picture) const;
  void take_editor_values(const lines_editor_values& values);
  // The text-lines editor on the element; true after OK (then translated).
  bool edit_lines(const std::string& caption, bool with_picture);

 protected:
  void draw_lines(drawing_surface& canvas);
  void draw_picture(drawing_surface& canvas);
};

// Lines from the device list's status text.
class spectrometer_status : public lines_view {
 public:
  spectrometer_status();
  void draw(drawing_surface& canvas) override;
};

// The program-wide driver error messages.
class error_messages_view : public lines_view {
 public:
  error_messages_view();
  void draw(drawing_surface& canvas) override;
};

// The state of the further engine instances of a bulk analysis.
class external_fit_view : public lines_view {
 public:
  external_fit_view();
  void update_data_before_drawing() override;
};

// ----- status elements: text views that write the text they show into their name -----

// The program's stopwatch that clock views show.
struct view_stopwatch {
  bool running = false;
  std::int64_t start_ms = 0, stop_ms = 0;
  void start();
  void stop();
  // The millisecond tick count the stopwatch reads.
  static std::int64_t now_ms();
};
view_stopwatch& program_stopwatch();

class clock_view : public text_view {
 public:
  clock_view();
  void draw(drawing_surface& canvas) override;
};
class sample_view : public text_view {
 public:
  sample_view();
  void draw(drawing_surface& canvas) override;
  void edit() override;
};
class version_view : public text_view {
 public:
  version_view();
  void draw(drawing_surface& canvas) override;
};
class memory_usage_view : public text_view {
 public:
  memory_usage_view();
  void draw(drawing_surface& canvas) override;
};
class rating_view : public text_view {
 public:
  rating_view();
  void draw(drawing_surface& canvas) override;
};
class database_view : public text_view {
 public:
  database_view();
  void draw(drawing_surface& canvas) override;
};
class fp_set_view : public text_view {
 public:
  fp_set_view();
  void draw(drawing_surface& canvas) override;
};
class deviation_view : public text_view {
 public:
  deviation_view();
  void draw(drawing_surface& canvas) override;
};

// The working set of this process in bytes (0 when it cannot be read).
std::int64_t current_memory_usage();
// The program file's name as the version view shows it.
void set_program_file_name(const std::string& path);

void register_text_view_types();
