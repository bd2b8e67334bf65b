#pragma once
// Test helpers shared by the subsystems' tests: an object's record written
// at a chosen generation, read back as from a file of a generation, and the
// texts the headless interaction service logged.

#include <cstdint>
#include <string>
#include <vector>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"

// The bytes store_config writes at `generation` (the program's own by default).
template <class Object>
std::vector<std::uint8_t> stored(Object& object, float generation = program_object_version) {
  generation_override g(generation);
  object_stream s;
  object.store_config(s);
  return s.take_bytes();
}

// load_config on `bytes` as from a file of `generation` (the program's own by
// default); file_object_version is restored afterwards, also on a throw.
template <class Object>
void load_at(Object& object, const std::vector<std::uint8_t>& bytes, float generation = program_object_version) {
  const float saved = file_object_version;
  file_object_version = generation;
  object_stream s(bytes);
  try {
    object.load_config(s);
  } catch (...) {
    file_object_version = saved;
    throw;
  }
  file_object_version = saved;
}

// The texts of every logged message and question, oldest first.
inline std::vector<std::string> messages() {
  std::vector<std::string> out;
  for (const auto& q : ui().log()) out.push_back(q.text);
  return out;
}

// True when some logged text contains `part`.
inline bool logged(const std::string& part) {
  for (const auto& q : ui().log())
    if (q.text.find(part) != std::string::npos) return true;
  return false;
}
