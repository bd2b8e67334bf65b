#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"

namespace {

float single_of(double g) { return static_cast<float>(g); }

struct gate_case {
  double g;
  bool passes;
};

TEST(GenerationGates, FileOfExactlyGenerationGPassesWhenItsSingleLiesAbove) {
  const gate_case cases[] = {{2.13, true},  {2.23, true},  {3.18, true},  {3.19, true},
                             {3.2, true},   {4.9, true},   {4.98, true},  {2.26, false},
                             {2.27, false}, {3.03, false}, {3.36, false}, {3.37, false}};
  for (const auto& c : cases) {
    const float file = single_of(c.g);
    const long double g = std::stold(std::to_string(c.g));
    EXPECT_EQ(generation_above(file, g), c.passes) << c.g;
    EXPECT_EQ(generation_from(file, g), c.passes) << c.g;
  }
}

TEST(GenerationGates, ProgramGenerationBytes) {
  object_stream s;
  write_generation(s);
  const std::uint8_t expected[4] = {0x3E, 0x5C, 0x9F, 0x40};
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(0, std::memcmp(s.bytes().data(), expected, 4));
  EXPECT_TRUE(generation_above(program_object_version, 4.98L));
}

struct generation_scope {
  float saved_p = program_object_version, saved_f = file_object_version;
  generation_scope(float g) { program_object_version = file_object_version = g; }
  ~generation_scope() { program_object_version = saved_p; file_object_version = saved_f; }
};

TEST(StreamStrings, EmptyTextInBothLayouts) {
  {
    generation_scope g(4.98001f);
    object_stream s;
    save_string_to_stream("", s);
    EXPECT_EQ(s.size(), 4u);
  }
  {
    generation_scope g(3.0f);
    object_stream s;
    save_string_to_stream("", s);
    EXPECT_EQ(s.size(), 260u);
    EXPECT_EQ(s.bytes()[4], 0);
  }
}

TEST(StreamStrings, BlockLayoutBlockCounts) {
  generation_scope g(3.0f);
  const struct { std::size_t n, bytes; } cases[] = {{254, 260}, {255, 516}, {300, 516}, {510, 772}};
  for (auto c : cases) {
    object_stream s;
    const std::string text(c.n, 'a');
    save_string_to_stream(text, s);
    EXPECT_EQ(s.size(), c.bytes) << c.n;
    s.seek(0);
    EXPECT_EQ(load_string_from_stream(s), text);
    EXPECT_TRUE(s.at_end());
  }
}

TEST(StreamStrings, RoundTripsUnicodeAndCodePage) {
  {
    generation_scope g(3.18f);  // 3.18 already stores UTF-16
    object_stream s;
    save_string_to_stream("Ω µm – ü", s);
    EXPECT_EQ(s.size(), 4u + 2u * 8u);
    s.seek(0);
    EXPECT_EQ(load_string_from_stream(s), "Ω µm – ü");
  }
  {
    generation_scope g(3.0f);
    object_stream s;
    save_string_to_stream("Ω µm – ü", s);  // Ω is not in the code page
    s.seek(0);
    EXPECT_EQ(load_string_from_stream(s), "? µm – ü");
  }
}

TEST(StreamStrings, ShortAndHostileStreams) {
  generation_scope g(4.98001f);
  {  // the stream has ended: no text
    object_stream s;
    EXPECT_EQ(load_string_from_stream(s), "");
  }
  // A count or a text cut short by the end of the stream is an error, as
  // every other short read is.
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{1, 2, 3},
                                                 std::vector<std::uint8_t>{100, 0, 0, 0, 'a', 0},
                                                 std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff, 'a', 0}}) {
    object_stream s(bytes);
    EXPECT_THROW(load_string_from_stream(s), stream_error) << bytes.size();
  }
  {  // odd byte count 7: three code units, 11 bytes consumed
    object_stream s(std::vector<std::uint8_t>{7, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 'x'});
    EXPECT_EQ(load_string_from_stream(s), "abc");
    EXPECT_EQ(s.position(), 11u);
  }
  {  // the block layout: a block cut short
    generation_scope old(3.0f);
    object_stream s;
    save_string_to_stream("abc", s);
    std::vector<std::uint8_t> bytes = s.bytes();
    bytes.resize(bytes.size() - 10);
    object_stream cut(bytes);
    EXPECT_THROW(load_string_from_stream(cut), stream_error);
  }
}

TEST(TypeNames, ThirtyCharactersAndTerminator) {
  object_stream s;
  const std::string name(30, 'x');
  write_type_name(s, name + "overflow");
  ASSERT_EQ(s.size(), 31u);
  EXPECT_EQ(s.bytes()[29], 'x');
  EXPECT_EQ(s.bytes()[30], 0);
  s.seek(0);
  EXPECT_EQ(read_type_name(s), name);
  object_stream shorter(std::vector<std::uint8_t>(30, 'a'));
  EXPECT_THROW(read_type_name(shorter), stream_error);
}

TEST(ObjectStream, BoundsAndExtended) {
  object_stream s;
  s.write_i32(5);
  s.write_f80(-1234.5625);
  s.write_f80(0.0);
  s.seek(0);
  EXPECT_THROW(s.read_count32(8), stream_error);  // 5 x 8 bytes are not there
  s.seek(0);
  EXPECT_EQ(s.read_count32(4), 5);  // 5 x 4 bytes are
  s.seek(4);
  EXPECT_DOUBLE_EQ(s.read_f80(), -1234.5625);
  EXPECT_DOUBLE_EQ(s.read_f80(), 0.0);
  EXPECT_THROW(s.read_u8(), stream_error);
  object_stream w;
  EXPECT_THROW(w.write_count16(40000), stream_error);
}

}  // namespace

TEST(TextEncoding, EveryCodePageByteRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(all)), all);
  // Bytes that are not UTF-8 pass unchanged; a real U+FFFD has no code page
  // character and becomes "?".
  EXPECT_EQ(utf8_to_cp1252("caf\xe9 \xff\xc3"), "caf\xe9 \xff\xc3");
  EXPECT_EQ(utf8_to_cp1252("\xef\xbf\xbd"), "?");
}

TEST(TextEncoding, InvalidSequencesGiveOneReplacementPerMaximalSubpart) {
  // The replacement practice of the Unicode standard (chapter 3, "U+FFFD
  // substitution of maximal subparts"): an overlong form, an encoded
  // surrogate or a value beyond U+10FFFF is no character, and each of its
  // bytes stands alone; a lead byte with some of its continuation bytes cut
  // short by another character is one replacement.
  constexpr char16_t r = 0xFFFD;
  struct row {
    const char* utf8;
    std::u16string utf16;
  };
  const row rows[] = {
      {"\xC0\x80", {r, r}},                             // overlong NUL
      {"\xC1\xBF", {r, r}},                             // overlong U+007F
      {"\xE0\x80\x80", {r, r, r}},                      // overlong NUL in three bytes
      {"\xE0\x9F\xBF", {r, r, r}},                      // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", {r, r, r, r}},               // overlong U+FFFF
      {"\xED\xA0\x80", {r, r, r}},                      // the surrogate U+D800
      {"\xF4\x90\x80\x80", {r, r, r, r}},               // U+110000
      {"\xF5\x80", {r, r}},                             // no lead byte
      {"\xE2\x82" "A", {r, u'A'}},                      // the euro sign cut short
      {"\xF0\x9F\x98" "A", {r, u'A'}},                  // four bytes cut short
      {"\x80\xBF", {r, r}},                             // stray continuation bytes
      {"\xE2\x82", {r}},                                // cut short by the end
      {"\xED\x9F\xBF", {0xD7FF}},                       // the last character before the surrogates
      {"\xEF\xBF\xBD", {r}},                            // U+FFFD itself
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},           // U+10FFFF
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},           // U+1F600
  };
  for (const row& c : rows) EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
  // The UTF-8 check and the cleaned text follow the same reading.
  for (const row& c : rows) {
    const bool replaced = c.utf16.find(r) != std::u16string::npos && std::string(c.utf8) != "\xEF\xBF\xBD";
    EXPECT_EQ(is_valid_utf8(c.utf8), !replaced) << c.utf8;
    EXPECT_EQ(valid_utf8(c.utf8), utf16_to_utf8(c.utf16)) << c.utf8;
  }
  // Characters are counted the same way.
  EXPECT_EQ(utf8_length("\xC0\x80"), 2u);
  EXPECT_EQ(utf8_length("\xE2\x82" "A"), 2u);
  EXPECT_EQ(utf8_length("\xF0\x9F\x98\x80"), 1u);
  // To the code page, the bytes of an overlong form stay the bytes they were
  // (never a NUL).
  EXPECT_EQ(utf8_to_cp1252("a\xC0\x80z"), "a\xC0\x80z");
  EXPECT_EQ(utf8_to_cp1252("\xED\xA0\x80"), "\xED\xA0\x80");
}
