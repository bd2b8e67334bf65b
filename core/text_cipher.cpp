#include "core/text_cipher.h"

#include <cstring>
#include <utility>

void RC4Init(TRC4Context& context, std::string_view Key) {
  static constexpr char zero_key[1] = {0};
  if (Key.empty()) Key = std::string_view(zero_key, 1);
  for (int i = 0; i < 256; ++i) context.D[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + context.D[i] + static_cast<std::uint8_t>(Key[i % Key.size()]));
    std::swap(context.D[i], context.D[j]);
  }
  context.I = 0;
  context.J = 0;
}

void RC4Code(TRC4Context& context, const void* Source, void* Dest, std::size_t Count) {
  const auto* in = static_cast<const std::uint8_t*>(Source);
  auto* out = static_cast<std::uint8_t*>(Dest);
  std::uint8_t i = context.I, j = context.J;
  for (std::size_t n = 0; n < Count; ++n) {
    i = static_cast<std::uint8_t>(i + 1);
    j = static_cast<std::uint8_t>(j + context.D[i]);
    std::swap(context.D[i], context.D[j]);
    out[n] = in[n] ^ context.D[static_cast<std::uint8_t>(context.D[i] + context.D[j])];
  }
  context.I = i;
  context.J = j;
}

void RC4Done(TRC4Context& context) {
  // volatile so that the clearing of key material is not optimised away.
  volatile std::uint8_t* p = context.D;
  for (std::size_t k = 0; k < sizeof context.D; ++k) p[k] = 0;
  volatile std::uint8_t* ij = &context.I;
  *ij = 0;
  ij = &context.J;
  *ij = 0;
}

std::string code_text(std::string_view original_text, std::string_view password) {
  std::string dest(original_text.size(), '\0');
  TRC4Context context;
  RC4Init(context, password);
  RC4Code(context, original_text.data(), dest.data(), original_text.size());
  RC4Done(context);
  return dest;
}
