#pragma once
// Object generations. Every object and configuration file starts with the
// Single generation of the program that wrote it; writers gate each field on
// program_object_version, readers on file_object_version, comparing the exact
// binary value of the Single with the exact decimal constant of the gate.
// A file of exactly generation g therefore passes a gate when the Single
// nearest to g lies above g (3.18, 4.98) and fails when it lies below (2.26).

#include <cstdint>
#include <string>
#include <vector>

class object_stream;

// The generation this program writes: the Single nearest to 4.98001
// (bytes 3E 5C 9F 40 in file order).
inline constexpr float current_object_generation = 4.98001f;

// The generation writers use; only writers for an older generation change it,
// for the duration of one write (see generation_override).
extern float program_object_version;
// The generation of the file being read; set by every loader from the file's
// first four bytes before anything else is read.
extern float file_object_version;

// "above" gate: the field is present when generation > g.
inline bool generation_above(float generation, long double g) {
  return static_cast<long double>(generation) > g;
}
// "from" gate: the field is present when generation >= g.
inline bool generation_from(float generation, long double g) {
  return static_cast<long double>(generation) >= g;
}

// Sets program_object_version for one write and restores it afterwards.
class generation_override {
 public:
  explicit generation_override(float generation) : saved_(program_object_version) {
    program_object_version = generation;
  }
  ~generation_override() { program_object_version = saved_; }
  generation_override(const generation_override&) = delete;
  generation_override& operator=(const generation_override&) = delete;

 private:
  float saved_;
};

// The refusal text of loaders that meet a newer file.
inline constexpr const char* newer_file_message =
    "Error: Object version in file younger than program version!";

// Writes program_object_version as the head of a file.
void write_generation(object_stream& s);
// Reads the head of a file into file_object_version; returns false (and
// leaves file_object_version unchanged) when the stream holds fewer than 4
// bytes.
bool read_generation(object_stream& s);
// True when the first four bytes of a file, which hold the object generation
// in every object file and configuration, cannot be a generation: fewer than
// four bytes, a UTF-8 byte-order mark, a Single that is not finite or lies
// outside [1, 100), or four characters of a text that read as 10 or more.
// Texts, pictures, archives and documents are so no object files of this
// program at all, not ones of a newer program. Printable characters alone do
// not decide: the head of generation 3.30 is "33S@".
bool no_generation_head(const std::vector<std::uint8_t>& bytes);
// The refusal of such a file: "Error: <file> is not <kind> of this program
// ...; nothing was loaded." (kind: "an object file", "a layer stack file",
// ...; an empty file name says "The file").
std::string no_object_file_message(const std::string& file, const std::string& kind = "an object file");
// A file newer than the program (with an optional tolerance) is refused.
bool generation_is_newer(float file_generation, float tolerance = 0.0f);

// Formats a generation for messages: 5 decimals in 10 characters, trimmed.
std::string generation_text(float generation);
