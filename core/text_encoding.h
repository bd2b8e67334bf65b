#pragma once
// Conversions at the file boundary. Texts are UTF-8 inside the program;
// stored files hold UTF-16LE or 8-bit Windows-1252 text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Decodes the UTF-8 character at s[i] (i < s.size()) and advances i past
// it. Where no valid character begins (a stray continuation byte, an
// overlong form, a surrogate, a value above U+10FFFF, a sequence cut short)
// it gives U+FFFD and passes over the lead byte and the continuation bytes
// that were still valid, at least one byte: "\xE2\x82A" gives U+FFFD, 'A'.
char32_t next_code_point(std::string_view s, std::size_t& i);

// The length of the valid UTF-8 character at s[i] (i < s.size()), 0 where
// none begins (as next_code_point tells).
std::size_t valid_utf8_length(std::string_view s, std::size_t i);
// True when the whole text is valid UTF-8.
bool is_valid_utf8(std::string_view s);
// The text with each sequence that is no valid character replaced by U+FFFD,
// as next_code_point reads it.
std::string valid_utf8(std::string_view s);

// UTF-8 to UTF-16 code units (invalid sequences become U+FFFD).
std::u16string utf8_to_utf16(std::string_view utf8);
// UTF-16 code units to UTF-8 (unpaired surrogates become U+FFFD).
std::string utf16_to_utf8(std::u16string_view utf16);

// Windows-1252, the 8-bit code page of the stored texts. Characters that the
// code page does not hold become '?', its substitute character.
std::string utf8_to_cp1252(std::string_view utf8);
std::string cp1252_to_utf8(std::string_view bytes);
// Appends one code point (at most U+10FFFF) as UTF-8.
void append_utf8(std::string& out, char32_t cp);
// Number of characters (code points) of a UTF-8 text.
std::size_t utf8_length(std::string_view utf8);
// The first n characters of a UTF-8 text, and the rest from character n on.
// A character is what utf8_length counts as one: a whole sequence, or of an
// invalid or cut one the bytes up to where it breaks off (kept, never
// dropped, so a text within the count comes back whole).
std::string utf8_substr(std::string_view utf8, std::size_t first, std::size_t count);
// The characters of a UTF-8 text, each as its bytes (joined, the text again).
std::vector<std::string> utf8_characters(std::string_view utf8);
