#include "core/generations.h"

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

bool generation_is_newer(float file_generation, float tolerance) {
  return static_cast<double>(file_generation) >
         static_cast<double>(program_object_version) + static_cast<double>(tolerance);
}

std::string generation_text(float generation) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", static_cast<double>(generation));
  return buf;
}
