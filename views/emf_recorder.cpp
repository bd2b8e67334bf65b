// Recording a drawing as an enhanced metafile.

#include "views/emf_recorder.h"

#include <algorithm>
#include <cmath>

#include "core/text_encoding.h"

namespace {

// Turns drawing calls into the byte stream of an enhanced metafile. Each call first brings the
// recorded pen, brush or font up to date with the surface's current one, then builds its record's
// data in a small buffer and appends it, with type and size in front, to a shared record buffer.
// Objects are written again just when they change, so the recorder keeps a copy of what was last
// recorded. The header holds the total length and record count, so it is built at the end, when
// finish puts it before a copy of the records.
constexpr std::uint32_t emr_header = 1, emr_polygon = 3, emr_polyline = 4, emr_eof = 14, emr_settextalign = 22,
                        emr_setbkmode = 18, emr_settextcolor = 24, emr_selectobject = 37, emr_createpen = 38,
                        emr_createbrushindirect = 39, emr_deleteobject = 40, emr_ellipse = 42, emr_rectangle = 43,
                        emr_extcreatefontindirectw = 82, emr_exttextoutw = 84,
                        emr_stretchdibits = 81;
// Each kind of tool keeps one fixed handle for the whole picture; a changed tool takes over the
// number of its predecessor. The handle count in the header depends on these three.
constexpr std::uint32_t pen_handle = 1, brush_handle = 2, font_handle = 3;

// Low byte first, as the metafile format wants it on any host: 0x0102 becomes 02 01 00 00.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void puti(std::vector<std::uint8_t>& b, std::int32_t v) { put32(b, static_cast<std::uint32_t>(v)); }
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void pad4(std::vector<std::uint8_t>& b) {
  while (b.size() % 4) b.push_back(0);
}

}  // namespace

// Sizes below 1 are raised to 1. The bounds use the members, not the arguments, and so rely on
// width_ and height_ being declared before them. The two modes are recorded ahead of any drawing
// because text_out gives its position as the left end of the baseline.
emf_recording_surface::emf_recording_surface(int width, int height, drawing_surface* measure)
    : width_(std::max(1, width)), height_(std::max(1, height)), measure_(measure), min_x_(0), min_y_(0),
      max_x_(width_ - 1), max_y_(height_ - 1) {
  record_value(emr_setbkmode, 1);      // transparent
  record_value(emr_settextalign, 24);  // left, baseline
}

// The size counts the 8 bytes of type and size too, so a one-value record is 12 bytes long. A
// player steps from record to record by it, so data must come in multiples of 4 bytes. Everything
// but the header and end record must pass through here to be counted.
void emf_recording_surface::record(std::uint32_t type, const std::vector<std::uint8_t>& data) {
  put32(records_, type);
  put32(records_, static_cast<std::uint32_t>(8 + data.size()));
  records_.insert(records_.end(), data.begin(), data.end());
  ++count_;
}

void emf_recording_surface::record_value(std::uint32_t type, std::uint32_t value) {
  std::vector<std::uint8_t> d;
  put32(d, value);
  record(type, d);
}

void emf_recording_surface::replace_object(std::uint32_t handle, bool& have, std::uint32_t create_type,
                                           const std::vector<std::uint8_t>& create_data) {
  // The old object has to go first, since the new one is created under the same handle. On first
  // use there is nothing to delete.
  if (have) record_value(emr_deleteobject, handle);
  std::vector<std::uint8_t> d;
  put32(d, handle);
  d.insert(d.end(), create_data.begin(), create_data.end());
  record(create_type, d);
  record_value(emr_selectobject, handle);
  have = true;
}

void emf_recording_surface::select_tools(bool with_brush) {
  // The flag forces a record on first use, even when the wanted pen equals the default one in
  // pen_.
  if (!have_pen_ || !(pen_ == pen())) {
    pen_ = pen();
    std::vector<std::uint8_t> d;
    // 5 is the metafile's null pen style; the other styles are written with their own enum values.
    put32(d, pen_.style == pen_style::null ? 5u : static_cast<std::uint32_t>(pen_.style));
    puti(d, pen_.width);
    puti(d, 0);
    put32(d, pen_.color & 0xFFFFFF);
    replace_object(pen_handle, have_pen_, emr_createpen, d);
  }
  if (with_brush && (!have_brush_ || !(brush_ == brush()))) {
    brush_ = brush();
    std::vector<std::uint8_t> d;
    put32(d, brush_.solid ? 0u : 1u);
    put32(d, brush_.color & 0xFFFFFF);
    put32(d, 0);
    replace_object(brush_handle, have_brush_, emr_createbrushindirect, d);
  }
}

void emf_recording_surface::select_font() {
  if (!have_font_ || !(font_ == font())) {
    font_ = font();
    std::vector<std::uint8_t> d;
    // At least 1, because a height of 0 would ask for a default size.
    puti(d, -std::max(1, font_.cell_height));  // height
    puti(d, 0);                                // width
    puti(d, font_.escapement);
    puti(d, font_.escapement);  // orientation
    puti(d, font_.bold ? 700 : 400);  // weight
    put32(d, 0);                // italic, underline, strike-out, charset
    put32(d, 0);                // precisions, quality, pitch and family
    const std::u16string face = utf8_to_utf16(font_.face);
    // The face name is a fixed field of 32 UTF-16 units. At most 31 are copied, so the last is
    // always the terminating zero.
    for (int i = 0; i < 32; ++i) put16(d, i < static_cast<int>(face.size()) && i < 31 ? face[static_cast<std::size_t>(i)] : 0);
    replace_object(font_handle, have_font_, emr_extcreatefontindirectw, d);
  }
  // Text colour is a state of its own, not part of the font object, so it can change without a new
  // font. The start value 0xFFFFFFFF differs from any 24-bit colour, which gets the first one
  // recorded.
  if (text_color_ != text_color()) {
    text_color_ = text_color();
    record_value(emr_settextcolor, text_color_ & 0xFFFFFF);
  }
}

void emf_recording_surface::poly(std::uint32_t type, const std::vector<pixel_point>& points) {
  if (points.empty()) return;
  // An open line has no inside, so a brush change waits until a shape that is filled.
  select_tools(type == emr_polygon);
  std::vector<std::uint8_t> d;
  // The bounds start from the first point, which the check for an empty list guarantees. Points
  // (5,9) and (2,12) give 2, 9, 5, 12.
  int l = points[0].x, t = points[0].y, r = l, b = t;
  for (const auto& p : points) {
    l = std::min(l, p.x);
    r = std::max(r, p.x);
    t = std::min(t, p.y);
    b = std::max(b, p.y);
  }
  puti(d, l);
  puti(d, t);
  puti(d, r);
  puti(d, b);
  put32(d, static_cast<std::uint32_t>(points.size()));
  for (const auto& p : points) {
    puti(d, p.x);
    puti(d, p.y);
  }
  record(type, d);
}

void emf_recording_surface::draw_line(int x1, int y1, int x2, int y2) {
  if (pen().style == pen_style::null) return;
  poly(emr_polyline, {{x1, y1}, {x2, y2}});
}

void emf_recording_surface::polyline(const std::vector<pixel_point>& points) { poly(emr_polyline, points); }

void emf_recording_surface::polygon(const std::vector<pixel_point>& points) { poly(emr_polygon, points); }

void emf_recording_surface::box(std::uint32_t type, int left, int top, int right, int bottom) {
  select_tools(true);
  std::vector<std::uint8_t> d;
  puti(d, std::min(left, right));
  puti(d, std::min(top, bottom));
  puti(d, std::max(left, right));
  puti(d, std::max(top, bottom));
  record(type, d);
}

void emf_recording_surface::rectangle(int left, int top, int right, int bottom) {
  box(emr_rectangle, left, top, right, bottom);
}

void emf_recording_surface::ellipse(int left, int top, int right, int bottom) {
  box(emr_ellipse, left, top, right, bottom);
}

void emf_recording_surface::text_out(int x, int y, const std::string& text) {
  if (text.empty()) return;
  select_font();
  const std::u16string s = utf8_to_utf16(text);
  // Measured with the current font, by the same method that callers use for layout, so recorded
  // spacing agrees with it.
  const text_size size = text_extent(text);
  std::vector<std::uint8_t> d;
  puti(d, x);
  // y is the baseline, so the box starts one ascent above it. The font's escapement is not taken
  // into account here.
  puti(d, y - size.ascent);
  puti(d, x + size.width);
  puti(d, y - size.ascent + size.height);
  put32(d, 1);  // GM_COMPATIBLE
  put32(d, 0);  // exScale, eyScale (floats 0)
  put32(d, 0);
  puti(d, x);
  puti(d, y);
  const std::uint32_t n = static_cast<std::uint32_t>(s.size());
  put32(d, n);
  // Offsets count from the start of the record: 8 bytes of header and 68 of fixed data make 76. A
  // field added or removed before the string changes this number.
  const std::uint32_t off_string = 8 + 76 - 8 + 0;  // record header + fixed part
  put32(d, off_string);
  put32(d, 0);  // options
  for (int i = 0; i < 4; ++i) put32(d, 0);  // clipping rectangle
  // Rounded up to whole 32-bit words, matching pad4 below: 3 characters take 6 bytes, padded to 8,
  // so the advances start at 84.
  const std::uint32_t string_bytes = ((2 * n + 3) / 4) * 4;
  put32(d, off_string + string_bytes);  // offDx
  for (char16_t c : s) put16(d, static_cast<std::uint16_t>(c));
  pad4(d);
  // One equal advance per UTF-16 unit, rounded down: a width of 50 over 3 units gives 16 each. The
  // test avoids dividing by zero if the conversion yields nothing.
  const std::uint32_t advance = n ? static_cast<std::uint32_t>(size.width) / n : 0;
  for (std::uint32_t i = 0; i < n; ++i) put32(d, advance);
  record(emr_exttextoutw, d);
}

void emf_recording_surface::draw_picture(int left, int top, int right, int bottom, const surface_picture& picture) {
  const int w = picture.width, h = picture.height;
  // Pictures without area or with fewer pixels than their size claims are dropped, so the copying
  // loop cannot read past the end.
  if (w <= 0 || h <= 0 || picture.pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return;
  const int l = std::min(left, right), t = std::min(top, bottom);
  // Right and bottom are exclusive, the recorded bounds inclusive: 10 to 30 gives a width of 20
  // and bounds 10 to 29. Swapped corners are put in order, so they do not mirror the picture.
  const int cx = std::max(1, std::abs(right - left)), cy = std::max(1, std::abs(bottom - top));
  // EMR_STRETCHDIBITS: bounds, destination, source rectangle, offsets and
  // sizes of the bitmap header and bits (after the 80-byte fixed part),
  // colour usage, raster operation SRCCOPY, destination size; then a
  // BITMAPINFOHEADER of a bottom-up 32-bit BI_RGB bitmap and its rows.
  const std::uint32_t header_bytes = 40, bits_bytes = 4u * static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);
  std::vector<std::uint8_t> d;
  puti(d, l);
  puti(d, t);
  puti(d, l + cx - 1);
  puti(d, t + cy - 1);
  puti(d, l);
  puti(d, t);
  puti(d, 0);
  puti(d, 0);
  puti(d, w);
  puti(d, h);
  put32(d, 80);
  put32(d, header_bytes);
  put32(d, 80 + header_bytes);
  put32(d, bits_bytes);
  put32(d, 0);           // DIB_RGB_COLORS
  put32(d, 0x00CC0020);  // SRCCOPY
  puti(d, cx);
  puti(d, cy);
  put32(d, header_bytes);
  puti(d, w);
  puti(d, h);  // positive: the bottom row first
  put16(d, 1);
  put16(d, 32);
  put32(d, 0);  // BI_RGB
  put32(d, bits_bytes);
  for (int i = 0; i < 4; ++i) put32(d, 0);
  // 0xAARRGGBB little-endian is the B, G, R, A byte order of the bitmap.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) put32(d, picture.pixels[static_cast<std::size_t>(y) * w + x]);
  record(emr_stretchdibits, d);
}

text_size emf_recording_surface::text_extent(const std::string& text) {
  if (measure_) {
    // This leaves the measuring surface with the recorder's font selected.
    measure_->set_font(font());
    return measure_->text_extent(text);
  }
  const int h = std::max(1, font().cell_height);
  // The estimate takes half the height per UTF-16 unit and puts the baseline at 0.8 of the height:
  // 5 letters at height 20 give width 50, ascent 16.
  return {static_cast<int>(std::lround(0.5 * h * static_cast<double>(utf8_to_utf16(text).size()))), h,
          static_cast<int>(std::lround(0.8 * h))};
}

std::vector<std::uint8_t> emf_recording_surface::finish() {
  std::vector<std::uint8_t> eof;
  put32(eof, 0);   // palette entries
  put32(eof, 16);  // offPalEntries
  put32(eof, 20);  // nSizeLast
  // Working on a copy leaves the recorder unchanged, so drawing can go on and finish can be called
  // again.
  std::vector<std::uint8_t> body = records_;
  put32(body, emr_eof);
  put32(body, 20);
  body.insert(body.end(), eof.begin(), eof.end());
  // The header and end records are added here without record(), hence the 2.
  const std::uint32_t records = count_ + 2;
  // Frame in 0.01 mm on a reference device of the surface's pixels at 0.25 mm each.
  const int mm_x = std::max(1, width_ / 4), mm_y = std::max(1, height_ / 4);
  std::vector<std::uint8_t> h;
  put32(h, emr_header);
  put32(h, 88);
  puti(h, min_x_);
  puti(h, min_y_);
  puti(h, max_x_);
  puti(h, max_y_);
  puti(h, 0);
  puti(h, 0);
  // Whole millimetres times 100: a width of 801 pixels gives 200 mm, a frame of 20000. The same
  // millimetres go into the device size below, keeping frame and device in step.
  puti(h, mm_x * 100);
  puti(h, mm_y * 100);
  put32(h, 0x464D4520);
  put32(h, 0x10000);
  // Length of the whole picture, the 88 header bytes included; it must equal the sum of all record
  // sizes.
  put32(h, static_cast<std::uint32_t>(88 + body.size()));
  put32(h, records);
  // The three tool handles plus entry 0, which the format reserves.
  put16(h, 4);  // handles
  put16(h, 0);
  put32(h, 0);  // description
  put32(h, 0);
  put32(h, 0);  // palette entries
  puti(h, width_);
  puti(h, height_);
  puti(h, mm_x);
  puti(h, mm_y);
  h.insert(h.end(), body.begin(), body.end());
  return h;
}
