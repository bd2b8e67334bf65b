/*
 * Turns a scan cube into bytes and back, whole or in parts, and moves those bytes to and from
 * files. Both writers go through cube_bytes, which takes a range of positions; load_from_bytes
 * mirrors its field order, so a change to one needs the same change in the other. Loading builds a
 * separate scan_data and moves it into the object last. The arrays must match the three counts,
 * since writing indexes them by those counts.
 */
#include "spectra/scan_data.h"

#include <algorithm>
#include <limits>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/object_stream.h"

namespace {

// A scan holds the spectra of every position of a map: a few thousand
// positions with a few spectra of a few thousand points take some hundred
// megabytes; a larger file is no scan of this system.
constexpr file_size_limit scan_file_limit{std::uint64_t{512} << 20, "scan file"};

// Gates of the optional blocks.
constexpr long double gate_sheet_resistance = 1.2L;
constexpr long double gate_time = 1.1L;

// Checked size of the cube; throws when it exceeds what a vector may hold.
std::size_t cube_size(std::int32_t n, std::int32_t s, std::int32_t m) {
  // Three factors below 2^31 can give a product near 2^93, so it is formed in 128 bits. The casts
  // to unsigned need counts that are not negative, which set_size ensures by clamping.
  const unsigned __int128 total = static_cast<unsigned __int128>(n) * static_cast<unsigned>(s) * static_cast<unsigned>(m);
  if (total > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max() / 8))
    throw std::length_error("scan cube too large");
  return static_cast<std::size_t>(total);
}

void write_head(object_stream& out, float version, std::int32_t n, std::int32_t s, std::int32_t m) {
  out.write_f32(version);
  out.write_i32(n);
  out.write_i32(s);
  out.write_i32(m);
}

bool save_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  return save_file_atomically(path, bytes, error);
}

}  // namespace

scan_data::scan_data() = default;

void scan_data::set_size(std::int32_t no_pos, std::int32_t no_spec, std::int32_t max_np) {
  no_pos = std::max(no_pos, 0);
  no_spec = std::max(no_spec, 0);
  max_np = std::max(max_np, 0);
  // Computed before any member changes, so a length_error leaves the counts and arrays as they
  // were.
  const std::size_t cube = cube_size(no_pos, no_spec, max_np);
  no_positions = no_pos;
  no_spectra = no_spec;
  max_no_points = max_np;
  positions.resize(static_cast<std::size_t>(no_pos), 0);
  sheet_resistance.resize(static_cast<std::size_t>(no_pos), 0.0f);
  x_min.resize(static_cast<std::size_t>(no_spec), 0.0f);
  x_max.resize(static_cast<std::size_t>(no_spec), 0.0f);
  no_points.resize(static_cast<std::size_t>(no_spec), 0);
  // resize keeps old values at their flat index, not at their position and point: growing
  // max_no_points from 3 to 4 with one spectrum moves the value of position 1, point 0 (index 3)
  // to position 0, point 3.
  spectral_data.resize(cube, 0.0f);
}

namespace {

// Writes positions [first, first + count) of the cube; the time only when
// with_time and the version has it.
std::vector<std::uint8_t> cube_bytes(const scan_data& d, std::int32_t first, std::int32_t count, bool with_time) {
  object_stream out;
  write_head(out, d.file_format, count, d.no_spectra, d.max_no_points);
  for (std::int32_t p = first; p < first + count; ++p) out.write_i32(d.positions[static_cast<std::size_t>(p)]);
  if (generation_above(d.file_format, gate_sheet_resistance))
    for (std::int32_t p = first; p < first + count; ++p) out.write_f32(d.sheet_resistance[static_cast<std::size_t>(p)]);
  for (std::int32_t s = 0; s < d.no_spectra; ++s) {
    out.write_f32(d.x_min[static_cast<std::size_t>(s)]);
    out.write_f32(d.x_max[static_cast<std::size_t>(s)]);
    out.write_i32(d.no_points[static_cast<std::size_t>(s)]);
  }
  // Position is the slowest index, so a range of positions is one contiguous run: with 2 spectra
  // of 3 points, first 1 and count 2 give indexes 6 to 17.
  const std::int64_t begin = d.the_index(first, 0, 0), end = d.the_index(first + count, 0, 0);
  for (std::int64_t i = begin; i < end; ++i) out.write_f32(d.spectral_data[static_cast<std::size_t>(i)]);
  if (with_time && generation_above(d.file_format, gate_time)) out.write_f64(d.time_of_measurement);
  return out.take_bytes();
}

}  // namespace

std::vector<std::uint8_t> scan_data::to_bytes() const { return cube_bytes(*this, 0, no_positions, true); }

std::vector<std::uint8_t> scan_data::part_to_bytes(std::int32_t this_part, std::int32_t no_parts) const {
  if (no_parts < 1 || this_part < 1 || this_part > no_parts) throw std::invalid_argument("no such part of the scan");
  // Rounded up, in 64 bits because the sum could pass the int32 range: 10 positions in 4 parts
  // give 13 / 4 = 3 per part, so the parts hold 3, 3, 3 and 1.
  const std::int32_t per_part = static_cast<std::int32_t>((static_cast<std::int64_t>(no_positions) + no_parts - 1) /
                                                          no_parts);
  const std::int64_t first = static_cast<std::int64_t>(this_part - 1) * per_part;
  // Rounding up can use up the positions early: 5 in 4 parts give 2, 2, 1 and then first = 6. Such
  // a part still holds the head and the spectrum ranges, with a position count of 0.
  if (first >= no_positions) return cube_bytes(*this, no_positions, 0, false);
  const std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(per_part, no_positions - first));
  return cube_bytes(*this, static_cast<std::int32_t>(first), count, false);
}

void scan_data::load_from_bytes(const std::vector<std::uint8_t>& bytes) {
  try {
    object_stream in(bytes);
    const float version = in.read_f32();
    const std::int32_t n = in.read_i32(), s = in.read_i32(), m = in.read_i32();
    if (n < 0 || s < 0 || m < 0) throw scan_data_error("Scan file with a negative count");
    const bool has_resistance = generation_above(version, gate_sheet_resistance);
    const bool has_time = generation_above(version, gate_time);
    // Everything but the time must be in the file.
    in.require(static_cast<std::size_t>(n), has_resistance ? 8 : 4, "positions");
    in.require(static_cast<std::size_t>(s), 12, "spectra");
    const unsigned __int128 cube = static_cast<unsigned __int128>(n) * static_cast<unsigned>(s) * static_cast<unsigned>(m);
    const std::size_t head = static_cast<std::size_t>(n) * (has_resistance ? 8 : 4) + static_cast<std::size_t>(s) * 12;
    // The head is compared first because the unsigned difference would otherwise wrap. For 2
    // positions with resistance, 1 spectrum and 3 points the head is 2 * 8 + 12 = 28 bytes and the
    // cube 6 * 4 = 24, so 52 must remain.
    if (head > in.remaining() || cube > (in.remaining() - head) / 4) throw scan_data_error("Scan file too short for its data");

    scan_data d;
    // The file's version steers only the reading; the object keeps its own file_format. A 1.0 file
    // loaded into a fresh scan is therefore written back as 1.2, with sheet resistances of 0.
    d.file_format = file_format;
    d.set_size(n, s, m);
    for (auto& p : d.positions) p = in.read_i32();
    if (has_resistance)
      for (auto& r : d.sheet_resistance) r = in.read_f32();
    for (std::int32_t k = 0; k < s; ++k) {
      d.x_min[static_cast<std::size_t>(k)] = in.read_f32();
      d.x_max[static_cast<std::size_t>(k)] = in.read_f32();
      const std::int32_t np = in.read_i32();
      if (np < 0 || np > m) throw scan_data_error("Scan file with a spectrum of more points than reserved");
      d.no_points[static_cast<std::size_t>(k)] = np;
    }
    for (auto& v : d.spectral_data) v = in.read_f32();
    d.time_of_measurement = local_time_as_days();
    if (has_time && in.remaining() >= 8) d.time_of_measurement = in.read_f64();
    *this = std::move(d);
  } catch (const stream_error& e) {
    throw scan_data_error(std::string("Scan file damaged: ") + e.what());
  } catch (const std::length_error& e) {
    throw scan_data_error(std::string("Scan file damaged: ") + e.what());
  }
}

bool scan_data::savetofile(const std::string& a_filename, std::string* error) const {
  return save_bytes(a_filename, to_bytes(), error);
}

bool scan_data::save_partially_to_file(const std::string& a_filename, std::int32_t this_part, std::int32_t no_parts,
                                       std::string* error) const {
  // Tested here as well because part_to_bytes throws invalid_argument, while the savers report
  // through the result and *error.
  if (no_parts < 1 || this_part < 1 || this_part > no_parts) {
    if (error) *error = "No part " + std::to_string(this_part) + " of " + std::to_string(no_parts);
    return false;
  }
  return save_bytes(a_filename, part_to_bytes(this_part, no_parts), error);
}

void scan_data::loadfromfile(const std::string& a_filename) {
  std::string error;
  auto bytes = read_file_bytes(a_filename, scan_file_limit, &error);
  if (!bytes) throw scan_data_error("Cannot open scan file " + a_filename + (error.empty() ? "" : ": " + error));
  load_from_bytes(*bytes);
}

scan_round_trip scan_data_round_trip_check(const std::uint8_t* data, std::size_t size) {
  scan_data first;
  try {
    first.load_from_bytes(std::vector<std::uint8_t>(data, data + size));
  } catch (const scan_data_error&) {
    return scan_round_trip::not_a_cube;
  }
  // The input itself is not compared with this writing, as it may have another version, lack the
  // time or carry bytes after the cube.
  const std::vector<std::uint8_t> written = first.to_bytes();
  scan_data second;
  try {
    second.load_from_bytes(written);
  } catch (const scan_data_error&) {
    return scan_round_trip::differs;
  }
  return second.to_bytes() == written ? scan_round_trip::identical : scan_round_trip::differs;
}
