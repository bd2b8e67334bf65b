#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/recording_surface.h"
#include "core/tests/stream_test_support.h"
#include "views/picture_views.h"
#include "views/tests/emf_test_support.h"
#include "views/text_views.h"

namespace {

template <class T>
std::unique_ptr<T> reloaded(generic_view& e, float generation = current_object_generation,
                            std::vector<std::uint8_t>* bytes_out = nullptr) {
  std::vector<std::uint8_t> bytes;
  {
    generation_override g(generation);
    object_stream s;
    e.store_config(s);
    bytes = s.take_bytes();
  }
  if (bytes_out) *bytes_out = bytes;
  auto back = std::make_unique<T>();
  file_object_version = generation;
  object_stream s(bytes);
  back->load_config(s);
  EXPECT_TRUE(s.at_end()) << e.type_name();
  return back;
}

std::vector<std::uint8_t> picture_bmp(int w, int h) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
  for (int i = 0; i < w * h; ++i) px[static_cast<std::size_t>(i)] = i % 2 ? 0xFF0000 : 0x0000FF;
  return bmp_picture::encode(w, h, px);
}

class PictureViews : public ::testing::Test {
 protected:
  void SetUp() override { pixel_factor_x = pixel_factor_y = 0.1f; }
  recording_surface canvas;
};

TEST_F(PictureViews, AspectFitCentresThePicture) {
  struct c {
    int x1, y1, x2, y2;
    double ratio;
    int ex1, ey1, ex2, ey2;
  };
  for (const c& t : {c{0, 0, 400, 400, 0.5, 0, 100, 400, 300}, c{0, 0, 400, 100, 0.5, 100, 0, 300, 100},
                     c{0, 0, 400, 400, 2.0, 100, 0, 300, 400}}) {
    int x1 = t.x1, y1 = t.y1, x2 = t.x2, y2 = t.y2;
    aspect_fit(x1, y1, x2, y2, t.ratio);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{t.ex1, t.ey1, t.ex2, t.ey2})) << t.ratio;
  }
}

TEST_F(PictureViews, BitmapKeepsItsBytesAndDecodesItsPixels) {
  bitmap_view b;
  ASSERT_TRUE(b.the_bitmap.assign(picture_bmp(3, 2)));
  b.image_ratio = 2.0f / 3.0f;
  b.keep_aspect_ratio = true;
  b.source_file = std::string(300, 'a');
  auto back = reloaded<bitmap_view>(b);
  EXPECT_EQ(back->the_bitmap.bytes(), b.the_bitmap.bytes());
  EXPECT_EQ(back->source_file.size(), 255u);
  EXPECT_TRUE(back->keep_aspect_ratio);
  const surface_picture p = back->the_bitmap.decoded();
  ASSERT_EQ(p.pixels.size(), 6u);
  EXPECT_EQ(p.pixels[0] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(p.pixels[1] & 0xFFFFFF, 0xFF0000u);
  // Generation 3.2 stores no ratio; read back the aspect is not kept.
  auto old = reloaded<bitmap_view>(b, 3.2f);
  EXPECT_FALSE(old->keep_aspect_ratio);
  EXPECT_FLOAT_EQ(old->image_ratio, 2.0f / 3.0f);
  // An empty bitmap is stored as a 0 x 0 picture and read back empty.
  bitmap_view none;
  auto e = reloaded<bitmap_view>(none);
  EXPECT_TRUE(e->the_bitmap.empty());
}

TEST_F(PictureViews, BitmapDrawsStretchedFittedOrAtItsOwnSize) {
  bitmap_view b;
  b.the_bitmap.assign(picture_bmp(100, 50));
  b.left = 0;
  b.top = 0;
  b.width = 4000;
  b.height = 4000;
  b.image_ratio = 0.5f;
  b.draw(canvas);
  b.keep_aspect_ratio = true;
  b.draw(canvas);
  bitmap_view_no_stretch n;
  n.the_bitmap.assign(picture_bmp(100, 50));
  n.left = 1000;
  n.top = 2000;
  n.draw(canvas);
  const auto p = canvas.of_kind(primitive_kind::picture);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ((std::vector<int>{p[0].x1, p[0].y1, p[0].x2, p[0].y2}), (std::vector<int>{0, 0, 400, 400}));
  EXPECT_EQ((std::vector<int>{p[1].x1, p[1].y1, p[1].x2, p[1].y2}), (std::vector<int>{0, 100, 400, 300}));
  EXPECT_EQ((std::vector<int>{p[2].x1, p[2].y1, p[2].x2, p[2].y2}), (std::vector<int>{100, 200, 200, 250}));
}

TEST_F(PictureViews, MetafileRecordKeepsTheBytesAndThePlayerDrawsItsRecords) {
  const auto emf = emf_writer(200, 100)
                       .brush(1, 0x00FF00)
                       .select(1)
                       .rectangle(0, 0, 100, 50)
                       .polyline({{0, 0}, {200, 100}})
                       .text(10, 20, "Hi")
                       .bytes();
  metafile_view m;
  ASSERT_TRUE(m.the_metafile.assign(emf));
  m.empty = false;
  m.image_ratio = m.the_metafile.aspect_ratio();
  EXPECT_FLOAT_EQ(m.image_ratio, 0.5f);
  auto back = reloaded<metafile_view>(m);
  EXPECT_EQ(back->the_metafile.bytes(), emf);
  EXPECT_FALSE(back->empty);
  back->left = 0;
  back->top = 0;
  back->width = 4000;  // 400 x 400 px: the 200 x 100 frame is doubled in x, quadrupled in y
  back->height = 4000;
  back->draw(canvas);
  const auto r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ((std::vector<int>{r[0].x1, r[0].y1, r[0].x2, r[0].y2}), (std::vector<int>{0, 0, 200, 200}));
  EXPECT_EQ(r[0].brush.color, make_rgb(0, 255, 0));
  const auto l = canvas.of_kind(primitive_kind::polyline);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].points.back(), (pixel_point{400, 400}));
  EXPECT_EQ(canvas.texts(), std::vector<std::string>{"Hi"});
}

TEST_F(PictureViews, EmptyMetafileStoresOnlyItsFlag) {
  metafile_view m;
  std::vector<std::uint8_t> bytes;
  auto back = reloaded<metafile_view>(m, current_object_generation, &bytes);
  EXPECT_TRUE(back->empty);
  back->draw(canvas);
  EXPECT_TRUE(canvas.items().empty());
  // Before the empty flag an empty picture is written as a blank metafile.
  auto old = reloaded<metafile_view>(m, 2.7f);
  EXPECT_TRUE(old->empty);
}

TEST_F(PictureViews, DamagedMetafileRecordsAreReportedAndLoadingGoesOn) {
  auto emf = emf_writer(10, 10).rectangle(0, 0, 5, 5).bytes();
  emf[88 + 4] = 200;  // the rectangle record claims too much
  metafile_view m;
  object_stream s;
  {
    generation_override g(current_object_generation);
    m.generic_view::store_config(s);
    write_file_name_field(s, "x");
    s.write_bool(false);
    s.write_bytes(emf);
    s.write_f32(1.0f);
    s.write_bool(true);
  }
  file_object_version = current_object_generation;
  object_stream in(s.take_bytes());
  metafile_view back;
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_TRUE(back.the_metafile.empty());
  EXPECT_TRUE(back.keep_aspect_ratio);
  // A stream too short for the length in the header throws.
  auto good = emf_writer(10, 10).bytes();
  good.resize(good.size() - 4);
  object_stream cut(good);
  emf_picture p;
  EXPECT_THROW(p.read(cut), stream_error);
}

TEST_F(PictureViews, SlideShowStepsByClicksAndAutomationTime) {
  slide_show s;
  s.the_files = {"a.bmp", "b.bmp", "c.bmp"};
  s.left = 0;
  s.width = 4000;  // centre at pixel 200
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    s.click(201, 0, false);
    seen.push_back(s.bitmap_index);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  s.click(200, 0, false);
  EXPECT_EQ(s.bitmap_index, 2);
  s.process_automation_step(0, 100, 0);
  EXPECT_EQ(s.bitmap_index, 0);
  s.process_automation_step(0, 5100, 1);  // exactly 5000 after: stays
  EXPECT_EQ(s.bitmap_index, 1);           // 5100 - 0 > 5000 advances
  s.process_automation_step(0, 10100, 2);
  EXPECT_EQ(s.bitmap_index, 1);
  s.process_automation_step(0, 10101, 3);
  EXPECT_EQ(s.bitmap_index, 2);
}

TEST_F(PictureViews, SlideShowReadsItsListAndSlideFiles) {
  const auto dir = std::filesystem::temp_directory_path() / "views_slide_test";
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "slides.txt") << "one.bmp\r\ntwo.bmp\r\n";
    const auto a = picture_bmp(4, 2), b = picture_bmp(2, 4);
    std::ofstream(dir / "one.bmp", std::ios::binary).write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
    std::ofstream(dir / "two.bmp", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  slide_show s;
  s.bitmap_files = (dir / "slides.txt").string();
  s.time_interval = 700;
  auto back = reloaded<slide_show>(s);
  EXPECT_EQ(back->the_files, (std::vector<std::string>{"one.bmp", "two.bmp"}));
  EXPECT_EQ(back->time_interval, 700);
  back->left = back->top = 0;
  back->width = back->height = 4000;
  back->next_slide();
  back->draw(canvas);  // 2 x 4 picture: half as wide as the square element, centred
  const auto p = canvas.of_kind(primitive_kind::picture);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ((std::vector<int>{p[0].x1, p[0].y1, p[0].x2, p[0].y2}), (std::vector<int>{100, 0, 300, 400}));
  std::filesystem::remove_all(dir);
}

TEST_F(PictureViews, LinesElementWithPictureFitsItsRatio) {
  lines_view l;
  l.the_metafile.assign(emf_writer(100, 200).rectangle(0, 0, 100, 200).bytes());
  l.use_metafile = true;
  l.left = l.top = 0;
  l.width = l.height = 4000;
  l.draw(canvas);
  const auto r = canvas.of_kind(primitive_kind::rectangle);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ((std::vector<int>{r[0].x1, r[0].x2}), (std::vector<int>{100, 300}));
  auto back = reloaded<lines_view>(l);
  EXPECT_TRUE(back->use_metafile);
  EXPECT_EQ(back->the_metafile.bytes(), l.the_metafile.bytes());
  auto old = reloaded<lines_view>(l, 3.71f);
  EXPECT_FALSE(old->use_metafile);
}

}  // namespace
