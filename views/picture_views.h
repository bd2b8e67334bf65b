#pragma once
// Picture elements: bitmap views (stretched or at their own size), the slide
// show and the metafile view (the base of the button elements).
//
// Stored after the element base:
//   bitmap_view: source_file as 256 bytes | the picture as a BMP file (its
//     length from its file header; an empty picture as a 0 x 0 BMP)
//     | from 3.23: image_ratio Single, keep_aspect_ratio byte
//   slide_show: bitmap part | bitmap_files (stream string) | time_interval int32
//   metafile_view: source_file as 256 bytes | from 2.72 the byte `empty` and,
//     when false, the EMF picture (below 2.72 the EMF alone) | from 3.52:
//     image_ratio Single, keep_aspect_ratio byte
// Picture bytes are kept exactly as read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "views/emf_picture.h"
#include "views/view_element.h"

inline constexpr long double gate_bitmap_ratio = 3.23L;
inline constexpr long double gate_metafile_empty_flag = 2.72L;
inline constexpr long double gate_metafile_ratio = 3.52L;

// A BMP picture: the file's bytes kept as read, decoded for drawing.
class bmp_picture {
 public:
  // Whether the bytes form a BMP file this program can draw (uncompressed 1,
  // 4, 8, 24 or 32 bits per pixel, or 0 x 0).
  static bool decodable(const std::vector<std::uint8_t>& bytes);
  bool assign(std::vector<std::uint8_t> bytes);
  void clear() { bytes_.clear(); }
  bool empty() const { return width() <= 0 || height() <= 0; }
  int width() const;
  int height() const;
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // Reads a BMP file from a stream (its length from the file header); throws
  // stream_error when there is none or the stream is too short.
  void read(object_stream& stream);
  // Writes the BMP file (a 0 x 0 picture when empty).
  void write(object_stream& stream) const;
  surface_picture decoded() const;
  bool load_file(const std::string& file_name);
  bool save_file(const std::string& file_name) const;
  // A BMP file of 24-bit pixels (rows from the top, 0xRRGGBB).
  static std::vector<std::uint8_t> encode(int width, int height, const std::vector<std::uint32_t>& rgb);

 private:
  std::vector<std::uint8_t> bytes_;
};

// The 256-byte file name field: one byte per character, zero-ended.
void write_file_name_field(object_stream& stream, const std::string& name);
std::string read_file_name_field(object_stream& stream);

// The clipboard's pictures: an enhanced metafile or a BMP file, each as its
// file bytes. The windowed programs install the system clipboard; without
// one (tests, hidden engines) the last picture put there is kept in memory.
// Putting a picture on the clipboard replaces whatever it held.
class picture_clipboard {
 public:
  virtual ~picture_clipboard() = default;
  // The picture in that format; empty when the clipboard holds none.
  virtual std::vector<std::uint8_t> metafile() = 0;
  virtual std::vector<std::uint8_t> bitmap() = 0;
  virtual void set_metafile(const std::vector<std::uint8_t>& bytes) = 0;
  virtual void set_bitmap(const std::vector<std::uint8_t>& bytes) = 0;
};
picture_clipboard& picture_clipboard_service();
std::unique_ptr<picture_clipboard> set_picture_clipboard_service(std::unique_ptr<picture_clipboard> clipboard);

// The picture block of the elements that keep a metafile: from 2.72 on the
// empty flag and, when not empty, the picture; before, the picture alone (an
// empty one written as a picture without a frame). load answers `empty`.
void save_metafile_block(object_stream& stream, const emf_picture& picture, bool empty);
bool load_metafile_block(object_stream& stream, emf_picture& picture);

// Fits a picture of the ratio (height / width) into the pixel rectangle,
// centred; unchanged for a ratio that is not above 0.
void aspect_fit(int& x1, int& y1, int& x2, int& y2, double image_ratio);

class bitmap_view : public generic_view, public picture_element_role {
 public:
  bitmap_view();
  bmp_picture the_bitmap;
  std::string source_file;
  bool keep_aspect_ratio = false;
  float image_ratio = 0.0f;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void paste_from_stream_action(int x, int y, object_stream& stream) override;
  // The clipboard's bitmap, when it holds one, becomes the picture.
  void paste_action(int x, int y) override;
  void copy_action() override;
  void export_action() override;
  void draw(drawing_surface& canvas) override;
  std::string column_name(int column) override;
  void set_keep_aspect_ratio(bool keep) override { keep_aspect_ratio = keep; }
  bool import_image(const std::string& file_name) override;
  void clear_image() override;
};

class bitmap_view_no_stretch : public bitmap_view {
 public:
  bitmap_view_no_stretch();
  void draw(drawing_surface& canvas) override;
};

class slide_show : public bitmap_view {
 public:
  slide_show();
  std::int32_t time_count = 0;
  std::int32_t time_interval = 5000;
  std::int32_t bitmap_index = 0;
  std::vector<std::string> the_files;
  std::string bitmap_files;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  void click(int x, int y, bool flag) override;
  void process_automation_step(double time, int automation_time, int automation_step) override;
  void next_slide();
  void previous_slide();
  // Reads the list file into the_files; false when it cannot be read.
  bool read_list_file();
  // The file of the slide shown (empty without slides).
  std::string current_file() const;
};

class metafile_view : public generic_view, public picture_element_role {
 public:
  metafile_view();
  emf_picture the_metafile;
  std::string source_file;
  bool keep_aspect_ratio = false;
  float image_ratio = 1.0f;
  bool empty = true;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void paste_from_stream_action(int x, int y, object_stream& stream) override;
  // The clipboard's metafile, when it holds one, becomes the picture.
  void paste_action(int x, int y) override;
  void copy_action() override;
  // Rebuilds the picture through the clipboard (copy, then paste).
  void repair() override;
  void export_action() override;
  void draw(drawing_surface& canvas) override;
  void draw_with_comment(drawing_surface& canvas) override;
  std::string column_name(int column) override;
  void set_keep_aspect_ratio(bool keep) override { keep_aspect_ratio = keep; }
  bool import_image(const std::string& file_name) override;
  void clear_image() override;
  virtual void save_metafile(object_stream& stream);
  virtual void load_metafile(object_stream& stream);
};

void register_picture_view_types();
