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
// Every generation a program wrote lies at or above the lowest one; no
// program comes near the implausible one. Four characters of a text that
// read as a Single in [1, 100) lie between 2 and 4 (fourth character "@"),
// between 8.5 and 9 (a tab or line end before an "A") or at 10 and above;
// the program generations with a printable head (3.30 is "33S@") all lie
// below 10.
constexpr float lowest_generation = 1.0f;
constexpr float implausible_generation = 100.0f;
constexpr float lowest_text_generation = 10.0f;

bool printable(std::uint8_t b) { return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n'; }
}  // namespace

bool no_generation_head(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 4) return true;
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return true;  // a UTF-8 text
  object_stream head(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4));
  const float g = head.read_f32();
  if (!std::isfinite(g) || g < lowest_generation || g >= implausible_generation) return true;
  const bool text = printable(bytes[0]) && printable(bytes[1]) && printable(bytes[2]) && printable(bytes[3]);
  return text && g >= lowest_text_generation;
}

std::string no_object_file_message(const std::string& file, const std::string& kind) {
  return "Error: " + (file.empty() ? std::string("The file") : file) + " is not " + kind +
         " of this program (it does not begin with an object generation); nothing was loaded.";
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
