#include "core/generations.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/object_stream.h"

float program_object_version = current_object_generation;
float file_object_version = current_object_generation;

void write_generation(object_stream& s) { s.write_f32(program_object_version); }

bool read_generation(object_stream& s) {
  if (s.remaining() < 4) return false;
  file_object_version = s.read_f32();
  return true;
}

namespace {
// No program generation comes near this head value.
constexpr float implausible_generation = 100.0f;
}  // namespace

bool no_generation_head(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 4) return true;
  bool text = bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  if (!text) {
    text = true;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint8_t b = bytes[i];
      if (!((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n')) text = false;
    }
  }
  if (text) return true;
  object_stream head(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4));
  const float g = head.read_f32();
  return !std::isfinite(g) || g <= 0.0f || g >= implausible_generation;
}

std::string no_object_file_message(const std::string& file) {
  return "Error: " + (file.empty() ? std::string("The file") : file) +
         " is not an object file of this program (it does not begin with an object generation); nothing was loaded.";
}

bool generation_is_newer(float file_generation, float tolerance) {
  return static_cast<double>(file_generation) >
         static_cast<double>(program_object_version) + static_cast<double>(tolerance);
}

std::string generation_text(float generation) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", static_cast<double>(generation));
  return buf;
}
