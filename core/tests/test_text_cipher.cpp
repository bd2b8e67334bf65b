/*
 * Checks RC4 coding at two levels: code_text codes a whole string under a password, while RC4Init,
 * RC4Code and RC4Done work on a context that keeps its place between calls. Known cipher texts fix
 * the output bytes. The other tests compare results with one another, for round trips, split calls
 * and coding in place.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text_cipher.h"

namespace {

std::string hex(const std::string& bytes) {
  std::string out;
  char buf[3];
  // Taking each byte as unsigned char stops values from 0x80 up from being sign-extended, so 0xBB
  // prints as BB and not as FFFFFFBB.
  for (const unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

TEST(TextCipher, PublishedRc4Vectors) {
  struct vector_case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const vector_case cases[] = {
      {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
      {"Wiki", "pedia", "1021BF0420"},
      {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(code_text(c.plain, c.key)), c.cipher) << c.key;

  // Key stream of the 40-bit key 01 02 03 04 05 at offset 0 (RFC 6229).
  const std::string key = {1, 2, 3, 4, 5};
  // XOR with zero changes nothing, so coding sixteen zero bytes yields the bare key stream.
  EXPECT_EQ(hex(code_text(std::string(16, '\0'), key)), "B2396305F03DC027CCC3524A0A1118A8");
}

TEST(TextCipher, TwiceGivesTheTextBackWithEqualLength) {
  const std::string text = std::string("layer 1: SiO2, 102.5 nm\r\n") + '\0' + "\xE4\xF6\xFC";
  for (const std::string& password : {std::string("secret"), std::string(), std::string(300, 'k')}) {
    const std::string coded = code_text(text, password);
    EXPECT_EQ(coded.size(), text.size());
    EXPECT_NE(coded, text);
    EXPECT_EQ(code_text(coded, password), text);
  }
  // An empty password is the single zero byte.
  EXPECT_EQ(code_text(text, ""), code_text(text, std::string(1, '\0')));
  EXPECT_EQ(code_text("", "x"), "");
}

TEST(TextCipher, StreamContinuesAcrossCallsAndDoneClearsTheContext) {
  TRC4Context a, b;
  RC4Init(a, "Key");
  RC4Init(b, "Key");
  const std::string plain = "Plaintext";
  std::string whole(plain.size(), '\0'), parts(plain.size(), '\0');
  RC4Code(a, plain.data(), whole.data(), plain.size());
  // Four bytes and then five equal nine at once only if b carries its state over from the first
  // call.
  RC4Code(b, plain.data(), parts.data(), 4);
  RC4Code(b, plain.data() + 4, parts.data() + 4, plain.size() - 4);
  EXPECT_EQ(whole, parts);
  // In place works too.
  TRC4Context c;
  RC4Init(c, "Key");
  std::string in_place = plain;
  RC4Code(c, in_place.data(), in_place.data(), in_place.size());
  EXPECT_EQ(in_place, whole);
  RC4Done(c);
  for (const auto byte : c.D) ASSERT_EQ(byte, 0);
  EXPECT_EQ(c.I, 0);
  EXPECT_EQ(c.J, 0);
}

}  // namespace
