/*
 * Builds a metafile in memory as plain bytes. Each drawing call appends one finished record to a
 * shared buffer and returns the writer, so calls can be chained. bytes() works on a copy of that
 * buffer, adds the end record and puts the header in front last, because the header states the
 * total size and record count. Coordinates and brush handles are written as given, without checks.
 */
#pragma once
// A small writer of enhanced metafiles for the picture tests: a header whose
// reference device has 10 pixels per millimetre, records appended in order
// and the end record.

#include <cstdint>
#include <string>
#include <vector>

class emf_writer {
 public:
  // Frame in pixels of the reference device (0.1 mm each).
  emf_writer(int frame_width_px, int frame_height_px) : w_(frame_width_px), h_(frame_height_px) {}
  // The size field includes the eight bytes of type and size, so a rectangle with four values
  // takes 8 + 16 = 24 bytes. Data consists of whole 32-bit values, which keeps every record a
  // multiple of four bytes long.
  emf_writer& record(std::uint32_t type, const std::vector<std::int32_t>& data) {
    put(records_, type);
    put(records_, static_cast<std::uint32_t>(8 + 4 * data.size()));
    for (auto v : data) put(records_, static_cast<std::uint32_t>(v));
    ++count_;
    return *this;
  }
  emf_writer& rectangle(int l, int t, int r, int b) { return record(43, {l, t, r, b}); }
  emf_writer& ellipse(int l, int t, int r, int b) { return record(42, {l, t, r, b}); }
  emf_writer& brush(std::uint32_t handle, std::uint32_t colour) {
    return record(39, {static_cast<std::int32_t>(handle), 0, static_cast<std::int32_t>(colour), 0});
  }
  emf_writer& select(std::uint32_t handle) { return record(37, {static_cast<std::int32_t>(handle)}); }
  emf_writer& polyline(const std::vector<std::pair<int, int>>& pts) {
    std::vector<std::int32_t> d = {0, 0, 0, 0, static_cast<std::int32_t>(pts.size())};
    for (auto [x, y] : pts) {
      d.push_back(x);
      d.push_back(y);
    }
    return record(4, d);
  }
  emf_writer& text(int x, int y, const std::string& ascii) {
    // bounds, graphics mode, scales, EMRTEXT (reference, count, offset, options, rect, offDx), string
    const std::int32_t offset = 8 + 16 + 12 + 40;
    // These 17 values take 68 bytes after the 8-byte record head, so the string starts at 76, the
    // offset stored among them. Adding a field means changing that sum too.
    std::vector<std::int32_t> d = {0, 0, 0, 0, 1, 0, 0, x, y, static_cast<std::int32_t>(ascii.size()), offset, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> chars;
    for (char c : ascii) {
      chars.push_back(static_cast<std::uint8_t>(c));
      chars.push_back(0);
    }
    while (chars.size() % 4) chars.push_back(0);
    for (std::size_t i = 0; i < chars.size(); i += 4)
      d.push_back(static_cast<std::int32_t>(chars[i] | (chars[i + 1] << 8) | (chars[i + 2] << 16) | (chars[i + 3] << 24)));
    return record(84, d);
  }
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> body = records_;
    put(body, 14);
    put(body, 20);
    put(body, 0);
    put(body, 16);
    put(body, 20);
    std::vector<std::uint8_t> b;
    put(b, 1);
    put(b, 88);
    // Bounds are inclusive pixels, the frame is in hundredths of a millimetre: 100 x 50 pixels
    // give a last pixel of 99, 49 and a frame of 1000 x 500.
    for (std::int32_t v : {0, 0, w_ - 1, h_ - 1, 0, 0, w_ * 10, h_ * 10}) put(b, static_cast<std::uint32_t>(v));
    put(b, 0x464D4520);
    put(b, 0x10000);
    put(b, static_cast<std::uint32_t>(88 + body.size()));
    // The header and the end record do not pass through record(), hence the two extra.
    put(b, count_ + 2);
    b.push_back(1);
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    put(b, 0);
    put(b, 0);
    put(b, 0);
    for (std::int32_t v : {1000, 1000, 100, 100}) put(b, static_cast<std::uint32_t>(v));  // 10 px per mm
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }

 private:
  static void put(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  int w_, h_;
  std::uint32_t count_ = 0;
  std::vector<std::uint8_t> records_;
};
