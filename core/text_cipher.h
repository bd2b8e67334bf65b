#pragma once
// The symmetric text cipher with which protected layer-stack files hide
// their definition lines: RC4 as published, keyed with a password that the
// caller always supplies (no key is built in).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct TRC4Context {
  std::uint8_t D[256];  // the permutation of the byte values
  std::uint8_t I;
  std::uint8_t J;
};

// Key schedule: S[i] = i; for i = 0..255: j = j + S[i] + key[i mod length],
// swap S[i] and S[j]. An empty key is used as a single zero byte.
void RC4Init(TRC4Context& context, std::string_view Key);
// XORs Count bytes of the key stream onto Source into Dest (they may be the
// same buffer): i = i + 1, j = j + S[i], swap, out = in XOR S[S[i] + S[j]].
void RC4Code(TRC4Context& context, const void* Source, void* Dest, std::size_t Count);
// Sets all 258 bytes of the context to 0.
void RC4Done(TRC4Context& context);

// The text enciphered (or, applied to a cipher text, deciphered) with the
// password as RC4 key. Texts are 8-bit byte strings; the result has the same
// length and may hold any byte value, 0 included.
std::string code_text(std::string_view original_text, std::string_view password);
