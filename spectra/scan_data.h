#pragma once
// One measurement scan as a cube: at each of no_positions sample positions
// the same no_spectra spectra, each with up to max_no_points values, plus one
// sheet resistance per position and the time of the measurement. Stored in
// scan files ".scn" (little-endian, no padding):
//
//   version Single (1.2 written) | no_positions N int32 | no_spectra S int32
//   | max_no_points M int32 | positions N x int32
//   | sheet_resistance N x Single          (version above 1.2)
//   | S x (x_min Single, x_max Single, no_points int32)
//   | spectral_data N x S x M Single        (position slowest, point fastest)
//   | time_of_measurement Double            (version above 1.1; days since
//                                            30 December 1899, local time)
//
// The gates compare the stored Single with the decimal numbers: the Single
// nearest to 1.2 lies above 1.2, so a file of version 1.2 has both optional
// blocks, one of 1.1 only the time, one of 1.0 neither.
//
// Reading checks every count against the bytes of the file before anything
// is allocated; a file whose cube does not fit is refused and the object
// stays as it was. Only the time may be missing (partial files carry none):
// the loading time stands in for it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/timing.h"  // local_time_as_days, the stamp of a scan without its time

// The error of loadfromfile: unreadable file or a cube that does not fit.
class scan_data_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class scan_data {
 public:
  scan_data();  // create: all counts 0, file_format 1.2

  std::int32_t no_positions = 0;
  std::int32_t no_spectra = 0;
  std::int32_t max_no_points = 0;
  std::vector<std::int32_t> positions;      // [no_positions]
  std::vector<float> sheet_resistance;      // [no_positions]
  std::vector<float> x_min, x_max;          // [no_spectra]
  std::vector<std::int32_t> no_points;      // [no_spectra], at most max_no_points
  std::vector<float> spectral_data;         // [no_positions x no_spectra x max_no_points]
  double time_of_measurement = 0.0;         // days since 1899-12-30, local time
  float file_format = 1.2f;

  // Sets the three counts and sizes every array; new elements are 0.
  // Negative counts are taken as 0; throws std::length_error when the cube
  // would be larger than the index type allows.
  void set_size(std::int32_t no_pos, std::int32_t no_spec, std::int32_t max_np);
  // (p x no_spectra + s) x max_no_points + w.
  std::int64_t the_index(std::int32_t p, std::int32_t s, std::int32_t w) const {
    return (static_cast<std::int64_t>(p) * no_spectra + s) * max_no_points + w;
  }

  // The file's bytes: the whole cube.
  std::vector<std::uint8_t> to_bytes() const;
  // The bytes of part this_part (1 .. no_parts): ceil(no_positions /
  // no_parts) positions per part, never a time.
  std::vector<std::uint8_t> part_to_bytes(std::int32_t this_part, std::int32_t no_parts) const;
  // Replaces the object by the cube in the bytes; throws scan_data_error and
  // changes nothing when they do not hold one.
  void load_from_bytes(const std::vector<std::uint8_t>& bytes);

  // Files, saved atomically. The savers return false (and set *error) when
  // the file could not be written; the old file then stays.
  bool savetofile(const std::string& a_filename, std::string* error = nullptr) const;
  bool save_partially_to_file(const std::string& a_filename, std::int32_t this_part, std::int32_t no_parts,
                              std::string* error = nullptr) const;
  // Throws scan_data_error when the file cannot be read or holds no cube.
  void loadfromfile(const std::string& a_filename);
};

// Test and fuzz entry: loads the bytes into a fresh scan and, when they hold
// a cube, writes it again, reads that back and writes it once more; the two
// writings must be identical.
enum class scan_round_trip { not_a_cube, identical, differs };
scan_round_trip scan_data_round_trip_check(const std::uint8_t* data, std::size_t size);
