/*
 * Checks that plot parameters and their two axes survive the trip through the fixed 2380-byte
 * record, the versioned object stream and a file on disk. The tests start from one filled sample
 * object, send it through a writer and a reader, then compare single fields or whole byte
 * sequences. Two global version numbers steer the stream tests: one is set before storing, the
 * other before loading. The later tests cover copying, translation and the failure paths, where
 * the target object must keep its values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/tests/scripted_person.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"

namespace {

// Sets up the shared sample. Assertions further down repeat these values as literals, so a change
// here has to be made there too. The translated strings are left untouched.
void fill(xy_plotparameter_object& p) {
  p.name = "plotpara";
  p.title = "Reflectance";
  p.title_height = 4.5f;
  p.frame_mode = 3;
  p.line_mode = 2;
  p.grid_line_mode = 7;
  p.pen_data = 2;
  p.pen_frame = 1;
  p.pen_grid = 10;
  p.filename = "/tmp/r.2d";
  axis_object& x = *p.x_axis;
  x.name = "x";
  x.decimals = 1;
  x.data_min = 400;
  x.data_max = 800;
  x.tick_length = 50;
  x.offset = 25;
  x.len = 240;
  x.text = "Wavelength";
  x.unit_str = "nm";
  x.factor = 1;
  x.letter_height = 4;
  axis_object& y = *p.y_axis;
  y.name = "y";
  y.decimals = -2;  // logarithmic
  y.data_min = 0.01f;
  y.data_max = 100;
  y.tick_length = 0;
  y.offset = 30;
  y.len = 150;
  y.text = "Transmittance";
  y.unit_str = "%";
  y.factor = 1000;
  y.letter_height = 3.5f;
}

// Copies the bytes instead of casting the pointer because record offsets need not be aligned: the
// x axis minimum sits at 528 + 258 = 786, which is not a multiple of 4. The value is read in the
// byte order of the host.
float f32_at(const std::vector<std::uint8_t>& b, std::size_t off) {
  float v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}
std::int16_t i16_at(const std::vector<std::uint8_t>& b, std::size_t off) {
  std::int16_t v;
  std::memcpy(&v, b.data() + off, 2);
  return v;
}
// The byte at the offset holds the length and the characters follow it, so "nm" is stored as 2,
// 'n', 'm'. One length byte limits such a string to 255 characters.
std::string short_at(const std::vector<std::uint8_t>& b, std::size_t off) {
  return std::string(reinterpret_cast<const char*>(b.data() + off + 1), b[off]);
}

// Compares by serializing both objects under the same generation, so it covers just what the
// stream carries. Translated strings are not part of that: CopyAndTranslate passes this check with
// differing ones.
void expect_same(const xy_plotparameter_object& a, const xy_plotparameter_object& b) {
  object_stream sa, sb;
  generation_override g(current_object_generation);
  a.store_config(sa);
  b.store_config(sb);
  EXPECT_EQ(sa.bytes(), sb.bytes());
}

// Puts both version globals back to the current generation at scope exit, also when a failed
// ASSERT returns early. It does not remember earlier values, so it resets rather than restores.
class generation_guard {
 public:
  ~generation_guard() {
    program_object_version = current_object_generation;
    file_object_version = current_object_generation;
  }
};

// Pins the binary layout. The size adds up as 528 bytes of head, two axis records of 798 bytes
// each and 256 bytes for the file name: 528 + 1596 + 256 = 2380. The second axis therefore starts
// at 528 + 798 = 1326 and the file name at 2124.
TEST(PlotParameterRecord, FieldsSitAtTheirOffsets) {
  xy_plotparameter_object p;
  fill(p);
  xy_plotparameter r;
  p.copy_to_record(r);
  object_stream s;
  write_xy_plotparameter_record(s, r);
  const auto& b = s.bytes();
  ASSERT_EQ(b.size(), 2380u);
  EXPECT_EQ(short_at(b, 0), "plotpara");
  EXPECT_EQ(short_at(b, 256), "Reflectance");
  EXPECT_FLOAT_EQ(f32_at(b, 512), 4.5f);
  EXPECT_EQ(i16_at(b, 516), 3);
  EXPECT_EQ(i16_at(b, 518), 2);
  EXPECT_EQ(i16_at(b, 520), 7);
  EXPECT_EQ(i16_at(b, 522), 2);
  EXPECT_EQ(i16_at(b, 524), 1);
  EXPECT_EQ(i16_at(b, 526), 10);
  // x axis record at 528, y axis record at 1326.
  EXPECT_EQ(short_at(b, 528), "x");
  EXPECT_EQ(i16_at(b, 528 + 256), 1);
  EXPECT_FLOAT_EQ(f32_at(b, 528 + 258), 400);
  EXPECT_FLOAT_EQ(f32_at(b, 528 + 262), 800);
  EXPECT_FLOAT_EQ(f32_at(b, 528 + 266), 50);
  EXPECT_FLOAT_EQ(f32_at(b, 528 + 270), 25);
  EXPECT_FLOAT_EQ(f32_at(b, 528 + 274), 240);
  EXPECT_EQ(short_at(b, 528 + 278), "Wavelength");
  EXPECT_EQ(short_at(b, 528 + 534), "nm");
  EXPECT_FLOAT_EQ(f32_at(b, 528 + 790), 1);
  EXPECT_FLOAT_EQ(f32_at(b, 528 + 794), 4);
  EXPECT_EQ(short_at(b, 1326), "y");
  EXPECT_EQ(i16_at(b, 1326 + 256), -2);
  EXPECT_FLOAT_EQ(f32_at(b, 1326 + 790), 1000);
  EXPECT_EQ(short_at(b, 2124), "/tmp/r.2d");

  object_stream axis_stream;
  write_axis_record(axis_stream, r.y_axis);
  EXPECT_EQ(axis_stream.size(), 798u);

  // Reading the record and writing it again gives the same bytes.
  s.seek(0);
  xy_plotparameter_object back;
  back.copy_from_record(read_xy_plotparameter_record(s));
  xy_plotparameter r2;
  back.copy_to_record(r2);
  object_stream again;
  write_xy_plotparameter_record(again, r2);
  EXPECT_EQ(again.bytes(), b);
  expect_same(p, back);
}

TEST(PlotParameterStreams, LayoutFollowsTheGeneration) {
  generation_guard guard;
  struct layout_case {
    float generation;
    bool field_layout;
  };
  // 3.2 is stored as 3.2000000477 and takes the field layout; 3.18 the record.
  for (const layout_case c : {layout_case{3.2f, true}, layout_case{4.98001f, true}, layout_case{3.18f, false},
                              layout_case{2.0f, false}}) {
    xy_plotparameter_object p;
    fill(p);
    // Longer than a length byte can express, which makes the layouts distinguishable: the field
    // layout returns 300 characters, the record cuts the title to 255.
    p.title = std::string(300, 't');
    object_stream s;
    program_object_version = c.generation;
    p.store_config(s);
    if (!c.field_layout) {
      EXPECT_EQ(s.size(), 2380u) << c.generation;
    }
    else EXPECT_NE(s.size(), 2380u) << c.generation;
    s.write_u8(0x5A);  // whatever follows stays unread
    s.seek(0);
    file_object_version = c.generation;
    xy_plotparameter_object back;
    back.load_config(s);
    // Exactly the extra byte is left, so loading consumed the layout it chose and no more.
    EXPECT_EQ(s.remaining(), 1u) << c.generation;
    EXPECT_EQ(back.title.size(), c.field_layout ? 300u : 255u) << c.generation;
    EXPECT_EQ(back.y_axis->decimals, -2);
    EXPECT_FLOAT_EQ(back.y_axis->factor, 1000);
    EXPECT_EQ(back.x_axis->unit_str, "nm");
    EXPECT_EQ(back.pen_grid, 10);
    EXPECT_EQ(back.filename, "/tmp/r.2d");
  }
}

TEST(PlotParameterStreams, FieldLayoutRoundTripIsByteExact) {
  generation_guard guard;
  xy_plotparameter_object p;
  fill(p);
  p.title = "T\xC3\xA4tigkeit \xCE\xB1";  // non-ANSI text survives the UTF-16 stream strings
  object_stream s;
  p.store_config(s);
  s.seek(0);
  xy_plotparameter_object back;
  back.load_config(s);
  EXPECT_TRUE(s.at_end());
  EXPECT_EQ(back.title, p.title);
  object_stream again;
  back.store_config(again);
  EXPECT_EQ(again.bytes(), s.bytes());
}

// 2000 bytes are fewer than the 2380 of a record. The title check shows that the failed load did
// not overwrite the object before throwing.
TEST(PlotParameterStreams, ShortRecordThrowsStreamError) {
  generation_guard guard;
  file_object_version = 3.0f;
  object_stream s(std::vector<std::uint8_t>(2000, 0));
  xy_plotparameter_object p;
  fill(p);
  EXPECT_THROW(p.load_config(s), stream_error);
  EXPECT_EQ(p.title, "Reflectance");
}

TEST(PlotParameterObject, CopyAndTranslate) {
  xy_plotparameter_object a;
  fill(a);
  a.x_axis->data_min = 900;  // reversed axis is kept as it is
  a.x_axis->data_max = 300;
  std::vector<std::string> order;
  a.translate([&order](const std::string& s) {
    order.push_back(s);
    return "<" + s + ">";
  });
  // Name and title come first, then the y axis before the x axis, each as name, text and unit. The
  // order in which the callback is called is part of what is checked.
  const std::vector<std::string> expected{"plotpara", "Reflectance", "y", "Transmittance", "%", "x", "Wavelength", "nm"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(a.translated_title, "<Reflectance>");
  EXPECT_EQ(a.x_axis->translated_unit_str, "<nm>");

  xy_plotparameter_object b;
  b.translated_title = "old";
  b.x_axis->translated_text = "old x";
  b.copy_from_object(a);
  // Copying leaves the target's own translations in place while the source fields, including the
  // reversed range, are taken over.
  EXPECT_EQ(b.translated_title, "old");
  EXPECT_EQ(b.x_axis->translated_text, "old x");
  EXPECT_FLOAT_EQ(b.x_axis->data_min, 900);
  EXPECT_FLOAT_EQ(b.x_axis->data_max, 300);
  expect_same(a, b);
  // Each object keeps its own axis objects; a shared axis would let a change in one plot show up
  // in the other.
  EXPECT_NE(b.x_axis.get(), a.x_axis.get());
}

// Gives each file test a folder made before it runs and deleted with its contents afterwards.
class plot_file_test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_test_folder("plotpara_test");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// The file has the record's size and limits although no generation is set here, so a 300-character
// title comes back with 255 characters.
TEST_F(plot_file_test, FileHoldsOneRawRecord) {
  xy_plotparameter_object p;
  fill(p);
  p.title = std::string(300, 'q');
  p.x_axis->data_min = 900;
  p.x_axis->data_max = 300;
  const std::string file = (dir_ / "graph.2d").string();
  ASSERT_TRUE(save_plotpara_object_to_file(file, p));
  EXPECT_EQ(std::filesystem::file_size(file), 2380u);
  xy_plotparameter_object back;
  ASSERT_TRUE(read_plotpara_object_from_file(file, back));
  EXPECT_EQ(back.title, std::string(255, 'q'));
  EXPECT_FLOAT_EQ(back.x_axis->data_min, 900);
  EXPECT_FLOAT_EQ(back.x_axis->data_max, 300);
  EXPECT_EQ(back.y_axis->text, "Transmittance");
  // The bytes on disk are the record the object writes.
  xy_plotparameter r;
  back.copy_to_record(r);
  object_stream s;
  write_xy_plotparameter_record(s, r);
  EXPECT_EQ(*read_file_bytes(file), s.bytes());
}

// Both failures are reported through the return value, and the object keeps its earlier contents.
// The short file has 1000 of the 2380 bytes needed.
TEST_F(plot_file_test, MissingOrShortFileLeavesTheObject) {
  xy_plotparameter_object p;
  fill(p);
  EXPECT_FALSE(read_plotpara_object_from_file((dir_ / "missing.2d").string(), p));
  const std::string short_file = (dir_ / "short.2d").string();
  ASSERT_TRUE(save_file_atomically(short_file, std::vector<std::uint8_t>(1000, 7)));
  EXPECT_FALSE(read_plotpara_object_from_file(short_file, p));
  EXPECT_EQ(p.title, "Reflectance");
  EXPECT_FLOAT_EQ(p.x_axis->len, 240);
}

TEST_F(plot_file_test, FailedSaveIsReported) {
  std::unique_ptr<user_interaction> previous;
  headless_interaction& ui = install_headless(&previous);
  xy_plotparameter_object p;
  fill(p);
  // The parent folder does not exist, which makes the save fail.
  const std::string file = (dir_ / "no_such_folder" / "graph.2d").string();
  EXPECT_FALSE(save_plotpara_object_to_file(file, p));
  const auto log = ui.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Saving plot parameter failed!\n\rFile: " + file);
  // Hands the earlier service back so that later tests do not run with the headless one.
  set_user_interaction_service(std::move(previous));
}

}  // namespace
