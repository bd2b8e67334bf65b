/*
 * Keeps pictures as their raw file bytes and shows them as page elements. A bitmap is checked
 * once, in assign, and stays encoded until drawing turns it into 32-bit pixels; the size accessors
 * and the decoder read the header without further tests because of that check. Imports and pastes
 * replace the picture first and then set image_ratio and source_file to match. Loading asks
 * file_object_version and storing asks program_object_version about the same gates, so a field
 * must keep its place and its gate on both sides.
 */
#include "views/picture_views.h"

#include <cmath>
#include <filesystem>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/path_names.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "views/text_views.h"
#include "views/view_drawing.h"

namespace {

// Little-endian read at any offset, with no demand on alignment. A field beyond the end reads as
// 0, so a caller that must tell a missing field from a zero checks the size first.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// Appends the low byte first, the order that u32 reads back.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// File header of 14 bytes plus the 40-byte info header: the shortest bitmap accepted.
constexpr std::size_t bmp_head = 14 + 40;
// A picture of 8192 x 8192 just reaches this bound, which also limits the memory that decoding
// takes.
constexpr std::int64_t max_pixels = 64LL * 1024 * 1024;

std::string pictures_folder() { return executable_directory() + "pictures/"; }

}  // namespace

// ---------------------------------------------------------------------------
// bmp_picture

bool bmp_picture::decodable(const std::vector<std::uint8_t>& b) {
  // The size in the header must equal the number of bytes, so one missing or extra byte is enough
  // to refuse the picture.
  if (b.size() < bmp_head || b[0] != 'B' || b[1] != 'M' || u32(b, 2) != b.size()) return false;
  const std::uint32_t info = u32(b, 14);
  // The info header may be longer than 40 bytes but must lie within the data, since the palette is
  // looked up behind it.
  if (info < 40 || 14 + static_cast<std::size_t>(info) > b.size()) return false;
  const std::int32_t w = static_cast<std::int32_t>(u32(b, 18)), h = static_cast<std::int32_t>(u32(b, 22));
  // A picture without pixels passes before its format is looked at. The 54 bytes that write stores
  // for an empty picture are of this kind and must be readable again.
  if (w == 0 || h == 0) return true;
  const int bpp = u16(b, 28);
  const std::uint32_t compression = u32(b, 30);
  // A negative height is allowed and means that the top row comes first. INT32_MIN is refused
  // because it has no positive counterpart for height() to return.
  if (w < 0 || h == INT32_MIN || compression != 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  const std::int64_t ah = std::abs(static_cast<std::int64_t>(h));
  if (static_cast<std::int64_t>(w) * ah > max_pixels) return false;
  // Rows are padded to whole groups of 4 bytes: 10 pixels of 24 bits take 30 bytes, and (240 + 31)
  // / 32 * 4 gives a stride of 32.
  const std::int64_t stride = ((static_cast<std::int64_t>(w) * bpp + 31) / 32) * 4;
  const std::uint32_t offset = u32(b, 10);
  // The offset is compared first because the subtraction is unsigned and would wrap for an offset
  // beyond the end.
  return offset <= b.size() && static_cast<std::int64_t>(b.size() - offset) >= stride * ah;
}

// A refused picture leaves the present one as it was.
bool bmp_picture::assign(std::vector<std::uint8_t> bytes) {
  if (!decodable(bytes)) return false;
  bytes_ = std::move(bytes);
  return true;
}

int bmp_picture::width() const { return bytes_.empty() ? 0 : static_cast<std::int32_t>(u32(bytes_, 18)); }
int bmp_picture::height() const {
  return bytes_.empty() ? 0 : std::abs(static_cast<std::int32_t>(u32(bytes_, 22)));
}

// The picture's own header gives its length, as the stream holds no separate count. Without a
// usable length the end of the record is unknown and the read throws. A block of known length that
// cannot be decoded is consumed, leaves the picture empty and shows a message, so the fields
// behind it can still be read.
void bmp_picture::read(object_stream& stream) {
  const std::size_t start = stream.position();
  if (stream.remaining() < bmp_head) throw stream_error("Stream too short for a bitmap picture");
  std::vector<std::uint8_t> head = stream.read_bytes(14);
  if (head[0] != 'B' || head[1] != 'M') throw stream_error("No bitmap picture in stream");
  const std::size_t length = u32(head, 2);
  // Goes back so that the 14 header bytes become part of the stored picture.
  stream.seek(start);
  if (length < bmp_head || length > stream.remaining()) throw stream_error("Stream too short for a bitmap picture");
  std::vector<std::uint8_t> all = stream.read_bytes(length);
  if (!assign(std::move(all))) {
    bytes_.clear();
    show_error_message("EInvalidGraphic error handled");
  }
}

// Builds an uncompressed 24-bit bitmap. rgb must hold w * h colours, top row first, with red in
// bits 16 to 23 and blue in the lowest byte. A 2 x 2 picture has a stride of 8 and gives 54 + 16 =
// 70 bytes.
std::vector<std::uint8_t> bmp_picture::encode(int w, int h, const std::vector<std::uint32_t>& rgb) {
  const std::size_t stride = ((static_cast<std::size_t>(w) * 24 + 31) / 32) * 4;
  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put32(b, static_cast<std::uint32_t>(bmp_head + stride * static_cast<std::size_t>(h)));
  put32(b, 0);
  put32(b, bmp_head);
  put32(b, 40);
  put32(b, static_cast<std::uint32_t>(w));
  put32(b, static_cast<std::uint32_t>(h));
  put16(b, 1);
  put16(b, 24);
  // Compression, image size, the two resolutions and the two palette counts, all zero.
  for (int i = 0; i < 6; ++i) put32(b, 0);
  for (int y = h - 1; y >= 0; --y) {  // bottom row first
    std::size_t written = 0;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
      // The file wants blue, green, red, which is the order of the bytes from the lowest up.
      b.push_back(static_cast<std::uint8_t>(c));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
      b.push_back(static_cast<std::uint8_t>(c >> 16));
      written += 3;
    }
    // Zero bytes fill the row up to the stride that the size in the header was computed with.
    for (; written < stride; ++written) b.push_back(0);
  }
  return b;
}

// An empty picture is still written as a bare header, because read expects a bitmap at this place
// in the stream.
void bmp_picture::write(object_stream& stream) const {
  if (bytes_.empty())
    stream.write_bytes(encode(0, 0, {}));
  else
    stream.write_bytes(bytes_);
}

surface_picture bmp_picture::decoded() const {
  surface_picture p;
  if (empty()) return p;
  const std::vector<std::uint8_t>& b = bytes_;
  const int w = width(), h = height();
  // The sign has to be taken from the header itself, as height() drops it.
  const bool top_down = static_cast<std::int32_t>(u32(b, 22)) < 0;
  const int bpp = u16(b, 28);
  const std::size_t stride = ((static_cast<std::size_t>(w) * static_cast<std::size_t>(bpp) + 31) / 32) * 4;
  const std::size_t offset = u32(b, 10);
  // The palette begins right behind the info header, whose length varies and is therefore read
  // from the file.
  const std::size_t palette = 14 + u32(b, 14);
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Palette entries are 4 bytes, stored blue, green, red. An index whose entry would lie beyond
  // the data gives opaque black, since the check on assign does not cover the palette's length.
  const auto colour_of = [&](std::size_t index) -> std::uint32_t {
    const std::size_t at = palette + 4 * index;
    if (at + 3 > b.size()) return 0xFF000000u;
    return 0xFF000000u | (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 1]) << 8) | b[at];
  };
  for (int y = 0; y < h; ++y) {
    // The result has its top row first. In a bottom-up bitmap of 3 rows, y = 0 is therefore taken
    // from stored row 2.
    const std::size_t row = offset + stride * static_cast<std::size_t>(top_down ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = 0xFF000000u;
      const std::size_t ux = static_cast<std::size_t>(x);
      switch (bpp) {
        // The leftmost pixel sits in the highest bit: x = 0 shifts by 7, x = 7 by 0.
        case 1: c = colour_of((b[row + ux / 8] >> (7 - ux % 8)) & 1); break;
        // Two pixels share a byte, the even x in the upper half.
        case 4: c = colour_of((b[row + ux / 2] >> (ux % 2 ? 0 : 4)) & 0xF); break;
        case 8: c = colour_of(b[row + ux]); break;
        case 24: c = 0xFF000000u | (static_cast<std::uint32_t>(b[row + 3 * ux + 2]) << 16) | (static_cast<std::uint32_t>(b[row + 3 * ux + 1]) << 8) | b[row + 3 * ux]; break;
        // The fourth byte is skipped and the pixel made opaque.
        case 32: c = 0xFF000000u | (static_cast<std::uint32_t>(b[row + 4 * ux + 2]) << 16) | (static_cast<std::uint32_t>(b[row + 4 * ux + 1]) << 8) | b[row + 4 * ux]; break;
        default: break;
      }
      p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + ux] = c;
    }
  }
  return p;
}

bool bmp_picture::load_file(const std::string& file_name) {
  // The largest picture shown: max_pixels of 32 bits.
  constexpr file_size_limit bitmap_file_limit{std::uint64_t{max_pixels} * 4 + (std::uint64_t{1} << 20), "bitmap"};
  // Either a failed read or a refused bitmap gives false and keeps the present picture.
  auto bytes = read_file_bytes_or_show_refusal(file_name, bitmap_file_limit, refusal_shown::as_error);
  return bytes && assign(std::move(*bytes));
}

// Without a picture nothing is written and the result is false.
bool bmp_picture::save_file(const std::string& file_name) const {
  return !bytes_.empty() && save_file_atomically(file_name, bytes_);
}

// ---------------------------------------------------------------------------

void write_file_name_field(object_stream& stream, const std::string& name) {
  // One byte per character: the low byte of each character's code.
  std::u16string wide = utf8_to_utf16(name);
  // At most 255 characters, so that the 256-byte field always ends with a zero.
  if (wide.size() > 255) wide.resize(255);
  std::vector<std::uint8_t> field(256, 0);
  for (std::size_t i = 0; i < wide.size(); ++i) field[i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
  stream.write_bytes(field);
}

// Takes the whole 256-byte field even when the name ends early, so that the stream stands at the
// next field. Each byte becomes the character of the same code, the reverse of the writing side.
std::string read_file_name_field(object_stream& stream) {
  if (stream.remaining() < 256) throw stream_error("Stream too short for a picture file name");
  const std::vector<std::uint8_t> field = stream.read_bytes(256);
  std::u16string wide;
  for (std::uint8_t c : field) {
    if (c == 0) break;
    wide += static_cast<char16_t>(c);
  }
  return utf16_to_utf8(wide);
}

// Shrinks the box around its centre to the picture's height-to-width ratio. A box 200 wide and 100
// high with ratio 1 keeps its height and becomes 100 wide, from x1 + 50 to x1 + 150.
void aspect_fit(int& x1, int& y1, int& x2, int& y2, double image_ratio) {
  // Written as a negation so that NaN is turned away along with zero and negative ratios; the box
  // then stays as it is.
  if (!(image_ratio > 0.0)) return;
  // A box less than one pixel wide counts as square, which avoids dividing by zero.
  const double r = x2 - x1 >= 1 ? static_cast<double>(y2 - y1) / (x2 - x1) : 1.0;
  if (r <= image_ratio) {
    const int w = round_to_int((y2 - y1) / image_ratio);
    x1 = x1 + (x2 - x1 - w) / 2;
    x2 = x1 + w;
  } else {
    const int h = round_to_int((x2 - x1) * image_ratio);
    y1 = y1 + (y2 - y1 - h) / 2;
    y2 = y1 + h;
  }
}

// ---------------------------------------------------------------------------
// bitmap_view

bitmap_view::bitmap_view() {
  type_spec = "Bitmap view";
  name = "No picture yet";
  left = 100;
  top = 100;
  width = 4000;
  height = 4000;
}

void bitmap_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  source_file = read_file_name_field(stream);
  the_bitmap.read(stream);
  // Files before this gate hold neither field. The ratio then comes from the picture, 0.5 for 200
  // x 100 pixels and 1 without a width, and the picture fills the whole element.
  if (generation_from(file_object_version, gate_bitmap_ratio)) {
    image_ratio = stream.read_f32();
    keep_aspect_ratio = stream.read_bool();
  } else {
    const int w = the_bitmap.width();
    image_ratio = w < 1 ? 1.0f : static_cast<float>(the_bitmap.height()) / static_cast<float>(w);
    keep_aspect_ratio = false;
  }
}

// Must write the fields in the order in which load_config reads them.
void bitmap_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  write_file_name_field(stream, source_file);
  the_bitmap.write(stream);
  if (generation_from(program_object_version, gate_bitmap_ratio)) {
    stream.write_f32(image_ratio);
    stream.write_bool(keep_aspect_ratio);
  }
}

// source_file and image_ratio change only after the file has been accepted, so a failed import
// leaves the element consistent.
bool bitmap_view::import_image(const std::string& file_name) {
  if (!the_bitmap.load_file(file_name)) return false;
  const int w = the_bitmap.width();
  image_ratio = w < 1 ? 1.0f : static_cast<float>(the_bitmap.height()) / static_cast<float>(w);
  source_file = file_name;
  return true;
}

void bitmap_view::clear_image() { the_bitmap.clear(); }

// Cancelling the file dialog skips only the import; the question about the aspect ratio still
// follows.
void bitmap_view::edit() {
  auto& ui = user_interaction_service();
  if (auto file = ui.open_file("Open", "Bitmaps (*.bmp);;All files (*)", pictures_folder() + "*.bmp"))
    if (!import_image(*file)) show_error_message("Error: " + *file + " is not a bitmap that can be shown!");
  keep_aspect_ratio = ui.confirm("Bitmap display parameter", "Keep aspect ratio?", keep_aspect_ratio);
}

void bitmap_view::paste_from_stream_action(int, int, object_stream& stream) {
  // The picture is expected at the start of the stream, wherever the stream stands now.
  stream.seek(0);
  // Read into a local picture, so that an exception cannot leave the shown one half replaced.
  bmp_picture p;
  try {
    p.read(stream);
  } catch (const stream_error&) {
    return;  // no picture: nothing changes
  }
  the_bitmap = p;
  const int w = the_bitmap.width();
  image_ratio = w < 1 ? 1.0f : static_cast<float>(the_bitmap.height()) / static_cast<float>(w);
  source_file = "Memory stream";
}

void bitmap_view::paste_action(int, int) {
  std::vector<std::uint8_t> bytes = picture_clipboard_service().bitmap();
  bmp_picture p;
  // Returning before any assignment keeps picture, ratio and source together when the clipboard
  // has no usable bitmap.
  if (bytes.empty() || !p.assign(std::move(bytes))) return;
  the_bitmap = std::move(p);
  const int w = the_bitmap.width();
  image_ratio = w < 1 ? 1.0f : static_cast<float>(the_bitmap.height()) / static_cast<float>(w);
  source_file = "Clipboard";
}

void bitmap_view::copy_action() {
  if (!the_bitmap.empty()) picture_clipboard_service().set_bitmap(the_bitmap.bytes());
}

void bitmap_view::export_action() {
  if (auto file = user_interaction_service().save_file("Save", "Bitmaps (*.bmp)", pictures_folder() + "*.bmp"))
    the_bitmap.save_file(*file);
}

void bitmap_view::draw(drawing_surface& canvas) {
  if (!visible || the_bitmap.empty()) return;
  int x1 = page_px(left), y1 = page_py(top), x2 = page_px(static_cast<double>(left) + width),
      y2 = page_py(static_cast<double>(top) + height);
  if (keep_aspect_ratio) aspect_fit(x1, y1, x2, y2, image_ratio);
  canvas.draw_picture(x1, y1, x2, y2, the_bitmap.decoded());
}

std::string bitmap_view::column_name(int column) {
  if (column == 6) return source_file;
  return generic_view::column_name(column);
}

bitmap_view_no_stretch::bitmap_view_no_stretch() { type_spec = "Bitmap view (no stretch)"; }

// Draws one picture pixel per surface pixel from the top left corner; the element's width, height
// and keep_aspect_ratio have no effect on the size.
void bitmap_view_no_stretch::draw(drawing_surface& canvas) {
  if (!visible || the_bitmap.empty()) return;
  const int x = page_px(left), y = page_py(top);
  canvas.draw_picture(x, y, x + the_bitmap.width(), y + the_bitmap.height(), the_bitmap.decoded());
}

// ---------------------------------------------------------------------------
// slide_show

slide_show::slide_show() {
  type_spec = "Slide show";
  name = "Slide show";
}

// Only the name of the list file is stored, so the list is read anew at each load and may have
// changed since. The position is not stored either, and the show begins with the first slide.
void slide_show::load_config(object_stream& stream) {
  bitmap_view::load_config(stream);
  bitmap_files = read_record_text(stream, "slide list file");
  time_interval = stream.read_i32();
  read_list_file();
  bitmap_index = 0;
}

void slide_show::store_config(object_stream& stream) {
  bitmap_view::store_config(stream);
  save_string_to_stream(bitmap_files, stream);
  stream.write_i32(time_interval);
}

// The old entries go first, so after a failed read the list is empty and current_file returns
// nothing. Blank lines are skipped and the rest trimmed.
bool slide_show::read_list_file() {
  the_files.clear();
  if (bitmap_files.empty()) return false;
  // A list of picture file names, one a line.
  constexpr file_size_limit slide_list_file_limit{std::uint64_t{1} << 20, "slide list"};
  auto text = read_file_text_or_show_refusal(bitmap_files, slide_list_file_limit, refusal_shown::as_error);
  if (!text) return false;
  for (const auto& line : lines_at_any_break(*text, after_last_break::no_line))
    if (!trim(line).empty()) the_files.push_back(trim(line));
  return true;
}

// The names in the list are taken relative to the folder of the list file. An index outside the
// list gives an empty name, which draw treats as no slide to load.
std::string slide_show::current_file() const {
  if (the_files.empty() || bitmap_index < 0 || bitmap_index >= static_cast<std::int32_t>(the_files.size())) return {};
  return with_slash_unless_empty(folder_part_of(bitmap_files)) + the_files[static_cast<std::size_t>(bitmap_index)];
}

// After the last slide comes the first; with an empty list the index returns to 0.
void slide_show::next_slide() {
  ++bitmap_index;
  if (bitmap_index >= static_cast<std::int32_t>(the_files.size())) bitmap_index = 0;
}

void slide_show::previous_slide() {
  --bitmap_index;
  // From the first slide back to the last: with 3 slides -1 becomes 2. The max keeps the index at
  // 0 when the list is empty, where the size less one would be -1.
  if (bitmap_index < 0) bitmap_index = std::max<std::int32_t>(0, static_cast<std::int32_t>(the_files.size()) - 1);
}

void slide_show::click(int x, int, bool) {
  // The middle of the element is converted to pixels to compare it with x: a click in the left
  // half goes back, one in the right half goes on.
  if (x <= (left + width * 0.5) * pixel_factor_x)
    previous_slide();
  else
    next_slide();
}

// Step 0 restarts the show. Later steps go on by one slide once more than time_interval has passed
// since the last change, however much more it was. With an interval of 1000 and calls at 900, 1800
// and 2700, only the call at 1800 changes the slide.
void slide_show::process_automation_step(double time, int automation_time, int automation_step) {
  generic_view::process_automation_step(time, automation_time, automation_step);
  if (automation_step == 0) {
    bitmap_index = 0;
    // The difference is taken in 64 bits so that it cannot overflow.
    time_count = 0;
  } else if (static_cast<std::int64_t>(automation_time) - time_count > time_interval) {
    time_count = automation_time;
    next_slide();
  }
}

void slide_show::draw(drawing_surface& canvas) {
  if (!visible) return;
  // The slide is read at every drawing; an unreadable or missing slide shows
  // the picture stored with the element.
  const std::string file = current_file();
  if (!file.empty()) {
    bmp_picture slide;
    // A slide that loads replaces the element's own picture, so it is also what the next
    // store_config writes and what stays visible if a later slide cannot be read.
    if (slide.load_file(file)) the_bitmap = slide;
  }
  if (the_bitmap.empty()) return;
  int x1 = page_px(left), y1 = page_py(top), x2 = page_px(static_cast<double>(left) + width),
      y2 = page_py(static_cast<double>(top) + height);
  const double ratio = std::fabs(static_cast<double>(the_bitmap.height()) / the_bitmap.width());
  const double r = x2 != x1 ? std::fabs(static_cast<double>(y2 - y1) / (x2 - x1)) : 1.0;
  // Fits the slide into the element whatever keep_aspect_ratio says, and computes the far edge
  // first. A box from 0 to 300, 100 high, with ratio 0.5 gives w = 200, x2 = (300 + 200) / 2 = 250
  // and x1 = 50.
  if (r <= ratio) {
    const int w = round_to_int((y2 - y1) / ratio);
    x2 = (x1 + x2 + w) / 2;
    x1 = x2 - w;
  } else {
    const int h = round_to_int((x2 - x1) * ratio);
    y2 = (y1 + y2 + h) / 2;
    y1 = y2 - h;
  }
  canvas.draw_picture(x1, y1, x2, y2, the_bitmap.decoded());
}

void slide_show::edit() {
  auto& ui = user_interaction_service();
  if (auto file = ui.open_file("Open", "Slide lists (*.txt);;All files (*)", executable_directory() + "*.txt")) {
    bitmap_files = *file;
    read_list_file();
    // The old position could lie outside the new list.
    bitmap_index = 0;
  }
  // Accepts 1 to INT32_MAX; without an answer the interval stays.
  if (auto v = ask_integer(ui, "Slide show", "Change time interval: ", std::to_string(time_interval), 1, INT32_MAX,
                           refusals_not_accepted("Selected time interval")))
    time_interval = *v;
}

// ---------------------------------------------------------------------------
// metafile_view

metafile_view::metafile_view() {
  type_spec = "Metafile view";
  name = "No picture yet";
  left = 100;
  top = 100;
  width = 4000;
  height = 4000;
}

namespace {
// The clipboard without a window system: the last picture put there.
class memory_picture_clipboard : public picture_clipboard {
 public:
  std::vector<std::uint8_t> metafile() override { return emf_; }
  std::vector<std::uint8_t> bitmap() override { return bmp_; }
  // Storing one kind drops the other, so a paste finds only what was copied last.
  void set_metafile(const std::vector<std::uint8_t>& bytes) override {
    emf_ = bytes;
    bmp_.clear();
  }
  void set_bitmap(const std::vector<std::uint8_t>& bytes) override {
    bmp_ = bytes;
    emf_.clear();
  }

 private:
  std::vector<std::uint8_t> emf_, bmp_;
};

// Created at the first call, which makes it independent of the order in which static objects are
// set up. The one slot serves all picture elements.
std::unique_ptr<picture_clipboard>& clipboard_slot() {
  static std::unique_ptr<picture_clipboard> clipboard = std::make_unique<memory_picture_clipboard>();
  return clipboard;
}
}  // namespace

picture_clipboard& picture_clipboard_service() { return *clipboard_slot(); }

// Returns the former clipboard so that the caller can put it back later. Null installs a fresh
// in-memory one, so the slot is never empty. A reference obtained before the exchange belongs to
// the returned object and ends with it.
std::unique_ptr<picture_clipboard> set_picture_clipboard_service(std::unique_ptr<picture_clipboard> clipboard) {
  std::unique_ptr<picture_clipboard> previous = std::move(clipboard_slot());
  clipboard_slot() = clipboard ? std::move(clipboard) : std::make_unique<memory_picture_clipboard>();
  return previous;
}

namespace {
// An empty picture (header and end record) for files older than the empty flag.
std::vector<std::uint8_t> blank_emf() {
  std::vector<std::uint8_t> b;
  put32(b, 1);
  put32(b, 88);
  for (int i = 0; i < 8; ++i) put32(b, 0);  // bounds and frame
  put32(b, 0x464D4520);
  put32(b, 0x10000);
  // Total length of 108 bytes, followed by the number of records.
  put32(b, 88 + 20);
  put32(b, 2);
  put16(b, 1);
  put16(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  // Device size in pixels and in millimetres, kept at 1 so that a scale computed from them is
  // defined.
  put32(b, 1);
  put32(b, 1);
  put32(b, 1);
  put32(b, 1);
  // The end record: type 14, 20 bytes long, without palette entries and with its own length
  // repeated at the end.
  put32(b, 14);
  put32(b, 20);
  put32(b, 0);
  put32(b, 16);
  put32(b, 20);
  return b;
}
}  // namespace

// From the gate on, a flag comes first and the picture follows only when there is one. Older forms
// have no flag and need a picture in any case, so an empty one is replaced by the blank picture.
void save_metafile_block(object_stream& stream, const emf_picture& picture, bool empty) {
  if (generation_from(program_object_version, gate_metafile_empty_flag)) {
    const bool none = empty || picture.empty();
    stream.write_bool(none);
    if (!none) picture.write(stream);
  } else if (picture.empty()) {
    stream.write_bytes(blank_emf());
  } else {
    picture.write(stream);
  }
}

// Returns true when there is nothing to show, which the caller keeps as its empty flag. A set flag
// means that no picture bytes follow, so reading on would take those of the next field.
bool load_metafile_block(object_stream& stream, emf_picture& picture) {
  if (generation_from(file_object_version, gate_metafile_empty_flag)) {
    if (stream.read_bool()) {
      picture.clear();
      return true;
    }
  }
  picture.read(stream);
  // Before the empty flag an empty picture was written as one without a frame.
  return picture.empty() || (!generation_from(file_object_version, gate_metafile_empty_flag) &&
                             picture.frame_width() == 0 && picture.frame_height() == 0);
}

void metafile_view::save_metafile(object_stream& stream) { save_metafile_block(stream, the_metafile, empty); }

void metafile_view::load_metafile(object_stream& stream) { empty = load_metafile_block(stream, the_metafile); }

void metafile_view::paste_action(int, int) {
  emf_picture p;
  // The clipboard's bytes are tried on a local picture, so the present one survives when they are
  // refused or hold nothing.
  if (!p.assign(picture_clipboard_service().metafile()) || p.empty()) return;
  the_metafile = std::move(p);
  image_ratio = the_metafile.aspect_ratio();
  source_file = "Clipboard";
  empty = false;
}

void metafile_view::copy_action() {
  if (!empty && !the_metafile.empty()) picture_clipboard_service().set_metafile(the_metafile.bytes());
}

// Passes the picture through the clipboard and takes it back through the checks of a paste. This
// replaces what the clipboard held and leaves "Clipboard" as the source.
void metafile_view::repair() {
  copy_action();
  paste_action(0, 0);
}

// The ratio for older files can only be taken after load_metafile has filled the picture.
void metafile_view::load_config(object_stream& stream) {
  generic_view::load_config(stream);
  source_file = read_file_name_field(stream);
  load_metafile(stream);
  if (generation_from(file_object_version, gate_metafile_ratio)) {
    image_ratio = stream.read_f32();
    keep_aspect_ratio = stream.read_bool();
  } else {
    image_ratio = the_metafile.aspect_ratio();
    keep_aspect_ratio = false;
  }
}

void metafile_view::store_config(object_stream& stream) {
  generic_view::store_config(stream);
  write_file_name_field(stream, source_file);
  save_metafile(stream);
  if (generation_from(program_object_version, gate_metafile_ratio)) {
    stream.write_f32(image_ratio);
    stream.write_bool(keep_aspect_ratio);
  }
}

bool metafile_view::import_image(const std::string& file_name) {
  if (!the_metafile.load_file(file_name)) return false;
  image_ratio = the_metafile.aspect_ratio();
  source_file = file_name;
  empty = false;
  return true;
}

// draw looks only at the flag, so it has to change together with the picture.
void metafile_view::clear_image() {
  the_metafile.clear();
  empty = true;
}

void metafile_view::edit() {
  auto& ui = user_interaction_service();
  if (auto file = ui.open_file("Open", "Metafiles (*.emf);;All files (*)", pictures_folder() + "*.emf"))
    if (!import_image(*file)) show_error_message("Error: " + *file + " is not a metafile that can be shown!");
  keep_aspect_ratio = ui.confirm("Metafile display parameter", "Keep aspect ratio?", keep_aspect_ratio);
}

// An unreadable stream and an empty picture both leave the element as it was.
void metafile_view::paste_from_stream_action(int, int, object_stream& stream) {
  stream.seek(0);
  emf_picture p;
  try {
    p.read(stream);
  } catch (const stream_error&) {
    return;
  }
  if (p.empty()) return;
  the_metafile = p;
  image_ratio = the_metafile.aspect_ratio();
  source_file = "Memory stream";
  empty = false;
}

void metafile_view::export_action() {
  if (auto file = user_interaction_service().save_file("Save", "Metafiles (*.emf)", pictures_folder() + "*.emf"))
    the_metafile.save_file(*file);
}

void metafile_view::draw(drawing_surface& canvas) {
  if (!visible || empty) return;
  int x1 = page_px(left), y1 = page_py(top), x2 = page_px(static_cast<double>(left) + width),
      y2 = page_py(static_cast<double>(top) + height);
  if (keep_aspect_ratio) aspect_fit(x1, y1, x2, y2, image_ratio);
  the_metafile.play(canvas, x1, y1, x2, y2);
}

// Draws the picture with the comment above it. For a width of 4000 the picture runs from left +
// 200 to left + 3800 and starts 400 below the top, while the note starts at left + 400 and is 3200
// wide. The picture fills its area without regard to keep_aspect_ratio, and the note is drawn even
// when there is no picture.
void metafile_view::draw_with_comment(drawing_surface& canvas) {
  if (visible && !empty)
    the_metafile.play(canvas, page_px(left + width / 20), page_py(top + width / 10),
                      page_px(left + width * 19 / 20), page_py(static_cast<double>(top) + height));
  // A text element that lives only for this drawing, so the comment gets its line wrapping from
  // there.
  lines_view note;
  note.left = left + width / 10;
  note.top = top;
  note.width = width * 4 / 5;
  note.height = height / 50;
  note.the_text = lines_at_any_break(comment, after_last_break::no_line);
  note.auto_word_wrap = true;
  note.check_back = false;
  note.first_line_bold = false;
  note.translate();
  note.draw(canvas);
}

std::string metafile_view::column_name(int column) {
  if (column == 6) return source_file;
  return generic_view::column_name(column);
}

// ---------------------------------------------------------------------------

void register_picture_view_types() {
  // Wraps each maker so that the registry gets one signature returning the common base, whatever
  // type is made.
  const auto add = [](const char* type, auto make) {
    object_types().add(view_element_family, type,
                       [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
  };
  add("Bitmap view", [] { return std::make_unique<bitmap_view>(); });
  add("Bitmap view (no stretch)", [] { return std::make_unique<bitmap_view_no_stretch>(); });
  add("Slide show", [] { return std::make_unique<slide_show>(); });
  add("Metafile view", [] { return std::make_unique<metafile_view>(); });
}
