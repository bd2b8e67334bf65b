// Pictures inside enhanced metafiles: the recording surface writes a placed
// picture as a stretched device-independent bitmap, and the player draws
// such records of other programs' files.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/recording_surface.h"
#include "views/emf_picture.h"
#include "views/emf_recorder.h"
#include "views/tests/emf_test_support.h"

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int32_t i32(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::int32_t>(u32(b, at)); }

// The start of the first record of that type (walking the record chain), or 0.
std::size_t find_record(const std::vector<std::uint8_t>& b, std::uint32_t type) {
  std::size_t at = 0;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = u32(b, at + 4);
    if (u32(b, at) == type) return at;
    if (size < 8) break;
    at += size;
  }
  return 0;
}

// Keeps the pictures drawn on it with their rectangles.
class picture_catcher : public recording_surface {
 public:
  struct placed {
    int left, top, right, bottom;
    surface_picture picture;
  };
  void draw_picture(int left, int top, int right, int bottom, const surface_picture& picture) override {
    recording_surface::draw_picture(left, top, right, bottom, picture);
    pictures.push_back({left, top, right, bottom, picture});
  }
  std::vector<placed> pictures;
};

// A 3 x 2 picture of six distinct opaque colours, rows from the top.
surface_picture six_colours() {
  return {3, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF102030u, 0xFF405060u, 0xFF708090u}};
}

}  // namespace

TEST(emf_pictures, a_recorded_picture_is_a_stretched_32_bit_bitmap_record) {
  emf_recording_surface surface(100, 80);
  surface.draw_picture(10, 20, 40, 60, six_colours());
  const std::vector<std::uint8_t> b = surface.finish();
  const std::size_t r = find_record(b, 81);  // EMR_STRETCHDIBITS
  ASSERT_GT(r, 0u);
  // Fixed part (MS-EMF 2.3.1.7): bounds, destination, source, bitmap offsets.
  EXPECT_EQ(i32(b, r + 8), 10);    // bounds left
  EXPECT_EQ(i32(b, r + 20), 59);   // bounds bottom (inclusive)
  EXPECT_EQ(i32(b, r + 24), 10);   // xDest
  EXPECT_EQ(i32(b, r + 28), 20);   // yDest
  EXPECT_EQ(i32(b, r + 40), 3);    // cxSrc
  EXPECT_EQ(i32(b, r + 44), 2);    // cySrc
  EXPECT_EQ(u32(b, r + 48), 80u);  // offBmiSrc
  EXPECT_EQ(u32(b, r + 52), 40u);  // cbBmiSrc
  EXPECT_EQ(u32(b, r + 56), 120u);  // offBitsSrc
  EXPECT_EQ(u32(b, r + 60), 24u);   // cbBitsSrc: 3 x 2 x 4 bytes
  EXPECT_EQ(u32(b, r + 68), 0x00CC0020u);  // SRCCOPY
  EXPECT_EQ(i32(b, r + 72), 30);           // cxDest
  EXPECT_EQ(i32(b, r + 76), 40);           // cyDest
  // BITMAPINFOHEADER: 40 bytes, 3 x 2, one plane, 32 bits, BI_RGB.
  EXPECT_EQ(u32(b, r + 80), 40u);
  EXPECT_EQ(i32(b, r + 84), 3);
  EXPECT_EQ(i32(b, r + 88), 2);  // bottom-up
  EXPECT_EQ(b[r + 92] | (b[r + 93] << 8), 1);
  EXPECT_EQ(b[r + 94] | (b[r + 95] << 8), 32);
  EXPECT_EQ(u32(b, r + 96), 0u);
  // The bottom row comes first, each pixel as blue, green, red, alpha.
  const std::size_t bits = r + 120;
  EXPECT_EQ((std::vector<int>{b[bits], b[bits + 1], b[bits + 2]}), (std::vector<int>{0x30, 0x20, 0x10}));
  EXPECT_EQ(u32(b, bits + 12), 0xFFFF0000u);  // top-left pixel, first of the second row
  EXPECT_EQ(u32(b, r + 4), 120u + 24u);       // record size
  EXPECT_TRUE(emf_picture::valid(b));
}

TEST(emf_pictures, a_recorded_picture_plays_back_where_and_as_it_was_placed) {
  emf_recording_surface surface(100, 80);
  surface.set_pen({pen_style::solid, 1, 0});
  surface.draw_line(0, 0, 99, 79);
  surface.draw_picture(12, 20, 42, 60, six_colours());
  emf_picture picture;
  ASSERT_TRUE(picture.assign(surface.finish()));
  picture_catcher target;
  picture.play(target, 0, 0, 100, 80);
  ASSERT_EQ(target.pictures.size(), 1u);
  const auto& p = target.pictures[0];
  EXPECT_EQ((std::vector<int>{p.left, p.top, p.right, p.bottom}), (std::vector<int>{12, 20, 42, 60}));
  EXPECT_EQ(p.picture.width, 3);
  EXPECT_EQ(p.picture.height, 2);
  EXPECT_EQ(p.picture.pixels, six_colours().pixels);
  EXPECT_EQ(target.count(primitive_kind::polyline), 1u);  // the line is kept beside it
  // Played at twice the size, the picture's rectangle doubles.
  picture_catcher large;
  picture.play(large, 0, 0, 200, 160);
  ASSERT_EQ(large.pictures.size(), 1u);
  EXPECT_EQ((std::vector<int>{large.pictures[0].left, large.pictures[0].right}), (std::vector<int>{24, 84}));
}

TEST(emf_pictures, the_player_draws_a_24_bit_top_down_bitmap_and_passes_over_damaged_ones) {
  // A 2 x 2 top-down 24-bit bitmap (rows padded to 8 bytes): blue, white / red, black.
  auto dib_record = [](std::int32_t bits_bytes_declared) {
    std::vector<std::int32_t> d = {0, 0, 9, 9,          // bounds
                                   0, 0, 0, 0, 2, 2,    // destination, source
                                   80, 40, 120, bits_bytes_declared, 0, 0x00CC0020, 10, 10,
                                   40, 2, -2, 1 | (24 << 16), 0, 16, 0, 0, 0, 0};
    // Bits: B,G,R triples, 2 pixels + 2 padding bytes per row, as little-endian words.
    d.push_back(static_cast<std::int32_t>(0xFF0000FFu));  // blue (255,0,0), then 255
    d.push_back(static_cast<std::int32_t>(0x0000FFFFu));          // 255,255 white; padding
    d.push_back(static_cast<std::int32_t>(0x00FF0000u));          // (0,0,255) red, then 0
    d.push_back(0);                                               // 0,0 black; padding
    return d;
  };
  emf_writer good(10, 10);
  good.record(81, dib_record(16));
  emf_picture picture;
  ASSERT_TRUE(picture.assign(good.bytes()));
  picture_catcher target;
  picture.play(target, 0, 0, 10, 10);
  ASSERT_EQ(target.pictures.size(), 1u);
  EXPECT_EQ(target.pictures[0].picture.pixels,
            (std::vector<std::uint32_t>{0xFF0000FFu, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF000000u}));

  // Bits shorter than the bitmap needs: nothing is drawn, the rest plays.
  emf_writer damaged(10, 10);
  damaged.record(81, dib_record(8)).rectangle(1, 1, 5, 5);
  ASSERT_TRUE(picture.assign(damaged.bytes()));
  picture_catcher other;
  picture.play(other, 0, 0, 10, 10);
  EXPECT_TRUE(other.pictures.empty());
  EXPECT_EQ(other.count(primitive_kind::rectangle), 1u);
}
