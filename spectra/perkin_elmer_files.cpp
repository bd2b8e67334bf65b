/*
 * Reads Perkin-Elmer spectra from three binary layouts and from ASCII text, and writes the fixed
 * 512-byte layout. The first bytes decide which binary reader runs; each reader throws pe_refusal,
 * and read_perkin_elmer_bytes turns that into a message box. All readers deliver a grid whose
 * values run from min to max, reversing them where the file stores them the other way. The writer
 * shares its header positions and scale formula with read_old_format, so the two must change
 * together.
 */
#include "spectra/perkin_elmer_files.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/file_io.h"
#include "core/object_stream.h"
#include "core/text_encoding.h"
#include "core/text_routines.h"

namespace {

// Raised inside a reader for a refused file; turned into a message box.
struct pe_refusal {
  std::string message;
};

spectrum_import_result refused(std::string message) {
  spectrum_import_result r;
  r.messages.box(std::move(message));
  return r;
}

object_stream stream_of(std::string_view bytes) {
  return object_stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

spectrum_import_result with_grid(spectrum_grid grid) {
  spectrum_import_result r;
  spectrum_import data;
  data.grid = std::move(grid);
  r.data = std::move(data);
  return r;
}

// ----- fixed 512-byte layout (read_old_format) -----

constexpr std::size_t sp_header_size = 512;

// The fields sit at fixed places: count at 10, limits at 14 and 18, divisor at 28, numerator at
// 252. write_sp_header puts the same fields there.
spectrum_import_result read_old_format(std::string_view bytes) {
  if (bytes.size() < sp_header_size) throw pe_refusal{pe_damaged_message};
  object_stream s = stream_of(bytes);
  s.seek(10);
  const std::int32_t n = s.read_i32();
  const std::int32_t max100 = s.read_i32();
  const std::int32_t min100 = s.read_i32();
  s.seek(28);
  const std::int32_t divisor = s.read_i32();
  s.seek(252);
  const std::int32_t numerator = s.read_i32();
  s.seek(sp_header_size);
  if (n <= 1) throw pe_refusal{pe_no_points_message};
  // The stream stands right behind the header here, so remaining() covers just the values, four
  // bytes each.
  if (static_cast<std::uint64_t>(n) > s.remaining() / 4) throw pe_refusal{pe_damaged_message};
  // s = (numerator * 0.0001) / divisor, held as a Single.
  const float scale = static_cast<float>((numerator * 0.0001) / divisor);
  // A zero divisor has already given infinity or NaN in the floating-point division, and no value
  // has been scaled yet.
  if (divisor == 0 || !std::isfinite(scale)) throw pe_refusal{pe_invalid_scale_message};
  spectrum_grid g;
  // Limits are stored in hundredths: 400000 means 4000.
  g.max = static_cast<float>(max100 / 100.0);
  g.min = static_cast<float>(min100 / 100.0);
  g.values.resize(static_cast<std::size_t>(n));
  for (auto& v : g.values) v = static_cast<float>(s.read_i32()) * scale;
  return with_grid(std::move(g));
}

// ----- "PE " header layout (read_new_format) -----

// get_string: bytes up to a carriage return; the byte after it is skipped.
std::string get_string(object_stream& s) {
  // For "ab" CR LF "cd" this returns "ab" and leaves the stream at "c". A carriage return as the
  // very last byte is accepted, but text that ends without one refuses the file.
  std::string line;
  while (!s.at_end()) {
    const std::uint8_t c = s.read_u8();
    if (c == 13) {
      if (!s.at_end()) s.skip(1);
      return line;
    }
    line += static_cast<char>(c);
  }
  throw pe_refusal{pe_damaged_message};
}

// Position (from 1) of the first character at which a number text fails.
std::size_t error_position(std::string_view text) {
  // Positions count within the trimmed text: "12x4" gives 3. If every character is allowed yet the
  // number is malformed, as in "1e5e", the result is the text's length, 4.
  const std::string t = trim(text);
  std::size_t pos = 1;
  for (char c : t) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return pos;
    ++pos;
  }
  return t.empty() ? 1 : t.size();
}

// Each call consumes one header line, so the calls must follow the order of the lines in the file.
double header_number(object_stream& s, const char* name) {
  const std::string line = get_string(s);
  double v = 0;
  if (!double_from_string(trim(line), v) || !std::isfinite(v)) {
    std::string m = std::string("Error converting string ") + name + " to floating point number!";
    if (std::string_view(name) == "G4") m += " Error code:" + std::to_string(error_position(line));
    throw pe_refusal{m};
  }
  return v;
}

// A header line that is an ordinate label of the instrument ("%T", "%R",
// "A" ...): the quantity the values are in.
bool is_ordinate_label(const std::string& line) {
  // The match is exact apart from surrounding blanks, and case counts: "abs" is no label.
  const std::string t = trim(line);
  for (const char* label : {"%T", "%R", "%A", "A", "ABS", "T", "R"})
    if (t == label) return true;
  return false;
}

spectrum_import_result read_new_format(std::string_view bytes) {
  const std::size_t gr = bytes.find("#GR");
  if (gr == std::string_view::npos) throw pe_refusal{pe_no_data_set_message};
  object_stream s = stream_of(bytes);
  if (gr + 5 > bytes.size()) throw pe_refusal{pe_damaged_message};
  s.seek(gr + 5);  // "#GR" and its two line-end bytes
  // The three lines after "#GR" are consumed whether or not they hold a label; if several do, the
  // last one counts.
  std::optional<std::string> ordinate;
  for (int i = 0; i < 3; ++i)
    if (const std::string label = get_string(s); is_ordinate_label(label)) ordinate = trim(label);
  const double g4 = header_number(s, "G4");
  const double g5 = header_number(s, "G5");
  const double g6 = header_number(s, "G6");
  const double g7 = header_number(s, "G7");
  std::int32_t g8 = 0;
  if (!integer_from_string(trim(get_string(s)), g8)) throw pe_refusal{"Error converting string G8 to integer!"};
  std::string line;
  // Three lines are read and dropped; the fourth must be exactly "#DATA", without blanks around
  // it. The binary values begin right after its line end.
  for (int i = 0; i < 4; ++i) line = get_string(s);
  if (line != "#DATA") throw pe_refusal{pe_no_data_set_message};
  if (g8 <= 1) throw pe_refusal{pe_no_points_message};
  if (static_cast<std::uint64_t>(g8) > s.remaining() / 4) throw pe_refusal{pe_damaged_message};
  spectrum_grid g;
  g.max = static_cast<float>(g6);
  // G7 is the step, and its sign does not matter: G6 4000, G7 -1 and 3601 points give a minimum of
  // 400.
  g.min = static_cast<float>(g6 - (g8 - 1) * std::fabs(g7));
  if (!std::isfinite(g.min) || !std::isfinite(g.max)) throw pe_refusal{pe_invalid_scale_message};
  // Each stored integer becomes raw * G4 + G5, so 5000 with G4 0.01 and G5 2 gives 52.
  g.values.resize(static_cast<std::size_t>(g8));
  // The first value belongs to G6, the largest x.
  for (std::int32_t i = g8 - 1; i >= 0; --i)
    g.values[static_cast<std::size_t>(i)] = static_cast<float>(s.read_i32() * g4 + g5);
  spectrum_import_result r = with_grid(std::move(g));
  r.data->ordinate = ordinate;
  return r;
}

// ----- "PEPE" block layout -----

constexpr std::size_t pepe_description_size = 40;
constexpr std::int16_t data_set_block = 120;
// The member ids are negative because walk_blocks reads ids as signed 16-bit numbers; -29838 has
// the same bits as unsigned 35698.
constexpr std::int16_t member_abscissa_range = -29838;
constexpr std::int16_t member_point_count = -29835;
constexpr std::int16_t member_x_label = -29833;
constexpr std::int16_t member_values = -29828;

struct pe_member {
  // The offset counts from the start of the file, not from the enclosing block, so it can be
  // passed to seek directly.
  std::size_t offset = 0, size = 0;  // of the body
};

// The blocks (or members) at [begin, end): id, then an int32 body size that
// must lie within the range.
std::vector<std::pair<std::int16_t, pe_member>> walk_blocks(object_stream& s, std::size_t begin, std::size_t end) {
  std::vector<std::pair<std::int16_t, pe_member>> out;
  std::size_t pos = begin;
  // Fewer than six bytes at the end cannot hold a block header and are ignored.
  while (pos + 6 <= end) {
    s.seek(pos);
    const std::int16_t id = s.read_i16();
    const std::int32_t size = s.read_i32();
    // The loop condition guarantees that end - pos - 6 does not wrap. A block at 44 with size 100
    // has its body at 50, and the next block starts at 150.
    if (size < 0 || static_cast<std::size_t>(size) > end - pos - 6) throw pe_refusal{pe_damaged_message};
    out.push_back({id, pe_member{pos + 6, static_cast<std::size_t>(size)}});
    pos += 6 + static_cast<std::size_t>(size);
  }
  return out;
}

// Blocks nest: the same walk runs first over the file and then over the body of the data set
// block, whose members hold the range, count, label and values.
spectrum_import_result read_block_format(std::string_view bytes) {
  object_stream s = stream_of(bytes);
  const std::size_t start = 4 + pepe_description_size;
  if (bytes.size() < start) throw pe_refusal{pe_damaged_message};
  std::optional<pe_member> data_set;
  // The first data set is taken, but the walk covers the whole file beforehand, so a bad size in a
  // later block refuses the file too.
  for (const auto& [id, b] : walk_blocks(s, start, bytes.size()))
    if (id == data_set_block && !data_set) data_set = b;
  if (!data_set) throw pe_refusal{pe_no_data_set_message};

  std::optional<pe_member> range, count, label, values;
  // Among members, unlike data sets, a later one replaces an earlier one with the same id.
  for (const auto& [id, m] : walk_blocks(s, data_set->offset, data_set->offset + data_set->size)) {
    if (id == member_abscissa_range) range = m;
    if (id == member_point_count) count = m;
    if (id == member_x_label) label = m;
    if (id == member_values) values = m;
  }
  if (!range || !values) throw pe_refusal{pe_no_data_set_message};
  // Two leading bytes are skipped in the member bodies; here two doubles follow them.
  if (range->size < 2 + 16) throw pe_refusal{pe_damaged_message};
  s.seek(range->offset + 2);
  const double first = s.read_f64();
  const double last = s.read_f64();
  if (values->size < 2 + 4) throw pe_refusal{pe_damaged_message};
  s.seek(values->offset + 2);
  const std::uint32_t byte_count = s.read_u32();
  // The subtraction is in order because the size was just found to be at least 6. A byte count of
  // 28800 means 3600 doubles.
  if (byte_count > values->size - 6 || byte_count % 8 != 0) throw pe_refusal{pe_damaged_message};
  const std::size_t n = byte_count / 8;
  // The count member is optional, but where it exists it must agree with the number of stored
  // values.
  if (count) {
    if (count->size < 6) throw pe_refusal{pe_damaged_message};
    s.seek(count->offset + 2);
    if (s.read_i32() != static_cast<std::int32_t>(n)) throw pe_refusal{pe_damaged_message};
  }
  if (n < 2) throw pe_refusal{pe_no_points_message};
  s.seek(values->offset + 6);
  spectrum_grid g;
  g.values.resize(n);
  for (auto& v : g.values) v = static_cast<float>(s.read_f64());
  g.min = static_cast<float>(first);
  g.max = static_cast<float>(last);
  if (!std::isfinite(g.min) || !std::isfinite(g.max)) throw pe_refusal{pe_invalid_scale_message};
  // Swapping the limits and reversing the values together keeps every value at its x, as for a
  // file running from 4000 down to 400.
  if (g.min > g.max) {
    std::swap(g.min, g.max);
    std::reverse(g.values.begin(), g.values.end());
  }
  spectrum_import_result r = with_grid(std::move(g));
  // The file names its x unit.
  if (label && label->size >= 4) {
    s.seek(label->offset + 2);
    const std::uint16_t length = s.read_u16();
    // A label whose length runs past its member is passed over and the grid stays as it is,
    // whereas a readable label with an unaccepted unit refuses the file.
    if (length <= label->size - 4) {
      const std::vector<std::uint8_t> text = s.read_bytes(length);
      const std::string unit(text.begin(), text.end());
      if (!take_x_unit_text(*r.data, unit, r.messages, true)) throw pe_refusal{unknown_x_unit_message(unit)};
    }
  }
  return r;
}

}  // namespace

spectrum_import_result read_perkin_elmer_bytes(std::string_view bytes) {
  try {
    if (bytes.substr(0, 4) == "PEPE") return read_block_format(bytes);
    if (bytes.substr(0, 3) == "PE ") return read_new_format(bytes);
    // Everything without one of the two signatures is tried as the fixed layout, so a foreign file
    // is turned away only by the size, count and scale checks there.
    return read_old_format(bytes);
  } catch (const pe_refusal& refusal) {
    return refused(refusal.message);
  } catch (const stream_error&) {
    // Every count is checked beforehand; this only guards the reads themselves.
    return refused(pe_damaged_message);
  }
}

spectrum_import_result read_pe_ascii_text(std::string_view text) {
  const std::vector<std::string> lines = split_text_lines(text);
  std::size_t i = 0;
  std::optional<std::string> ordinate;
  // Labels are looked for in every line before "#DATA", and the last one found counts.
  for (; i < lines.size() && lines[i].substr(0, 255) != "#DATA"; ++i)
    if (is_ordinate_label(lines[i])) ordinate = trim(lines[i]);
  if (i == lines.size()) return refused("The Perkin-Elmer ASCII file holds no \"#DATA\" line.");
  spectrum_import_result r;
  xy_pair_list pairs;
  skipped_data_lines skipped("a position and a value separated by a tab or a blank");
  for (++i; i < lines.size(); ++i) {
    std::string line = lines[i].substr(0, 255);
    if (line.empty()) continue;
    // Leading blanks must go first, or the first of them would be taken as the separator. A line
    // of blanks only becomes empty and is reported as skipped, while a truly empty line is passed
    // over silently.
    const std::size_t first = line.find_first_not_of(' ');
    line = first == std::string::npos ? std::string() : line.substr(first);
    std::size_t sep = line.find('\t');
    // The blank is used only when there is no tab. In "4000   98,5" the cut is at the first blank,
    // and trimming the rest removes the others.
    if (sep == std::string::npos) sep = line.find(' ');
    float x = 0, y = 0;
    if (sep == std::string::npos || !number_from_string(replace_comma_by_point(line.substr(0, sep)), x) ||
        !number_from_string(replace_comma_by_point(trim(line.substr(sep + 1))), y)) {
      // The index starts at 0, the reported line number at 1.
      skipped.add(i + 1);
      continue;
    }
    pairs.add(x, y);
  }
  // Reported before the count is checked, so that the user also sees the skipped lines when too
  // few points are left.
  skipped.report_on_board(r.messages);
  if (pairs.size() < 3) {
    r.messages.box(not_enough_points_message);
    return r;
  }
  std::optional<spectrum_grid> grid = resample_pairs_same_count(std::move(pairs), true, r.messages);
  if (!grid) return r;
  spectrum_import data;
  data.grid = std::move(*grid);
  data.ordinate = ordinate;
  r.data = std::move(data);
  return r;
}

namespace {

// The limits are compared as doubles before the cast, because casting a double outside the int32
// range is undefined. 1e10 becomes 2147483647, and NaN becomes 0.
std::int32_t to_int32_saturated(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::int16_t to_int16_saturated(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  // A step of 400, passed in as 40000 hundredths, is held at 32767.
  return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

}  // namespace

// Writes exactly 512 bytes and returns the scale by which the caller must divide the values. Since
// nothing seeks, every field's position depends on the sizes written before it; changing one width
// moves all later fields.
float write_sp_header(object_stream& s, const spectrum_record& spectrum) {
  const std::int32_t n = spectrum.no_points();
  // A single point has no step, and dividing by n - 1 would then divide by zero.
  const double step = n > 1 ? (static_cast<double>(spectrum.max) - spectrum.min) / (n - 1) : 0.0;
  s.write_zeros(8);
  s.write_u8(0);
  s.write_u8(4);
  s.write_i32(n);
  s.write_i32(to_int32_saturated(static_cast<double>(spectrum.max) * 100));
  s.write_i32(to_int32_saturated(static_cast<double>(spectrum.min) * 100));
  s.write_i16(to_int16_saturated(step * 100));
  s.write_u8(0);
  s.write_u8(2);
  s.write_zeros(2);
  // The divisor, which lands at byte 28.
  s.write_i32(4194304);
  s.write_i32(0);
  s.write_i32(100);
  s.write_i16(1);
  s.write_i32(1);
  s.write_u8(1);
  s.write_zeros(11);
  s.write_i16(19);
  s.write_u8(0);
  s.write_u8(1);
  s.write_i16(5);
  s.write_i16(1);
  s.write_i16(8200);
  s.write_u8(1);
  s.write_i16(1);
  s.write_u8(2);
  s.write_i16(1);
  s.write_i16(0);
  s.write_i32(1);
  s.write_i16(502);
  s.write_zeros(64);
  s.write_raw("%T", 2);
  s.write_zeros(2);
  s.write_raw("NM", 2);
  s.write_zeros(24);
  // The first 70 characters of the comment, one byte each, blanks after it.
  std::string comment = utf8_to_cp1252(spectrum.comment).substr(0, 70);
  // The padding keeps the field at 70 bytes, so the numerator below lands at 252. The cut was made
  // after the conversion to single-byte text, so it cannot split a character.
  comment.resize(70, ' ');
  s.write_raw(comment.data(), comment.size());
  s.write_zeros(4);
  s.write_i16(256);
  s.write_i32(10000);
  s.write_zeros(256);
  // The same formula as in read_old_format, about 2.38e-7 here. It must stay in step with the
  // divisor and numerator written above.
  return static_cast<float>((10000 * 0.0001) / 4194304);
}

std::vector<std::uint8_t> sp_file_bytes(const spectrum_record& spectrum) {
  object_stream s;
  const float scale = write_sp_header(s, spectrum);
  // A value of 98.5 is stored as 98.5 * 4194304 = 413138944. Values from 512 upward no longer fit
  // and are held at the largest int32.
  for (float v : spectrum.values) s.write_i32(to_int32_saturated(static_cast<double>(v) / scale));
  return s.take_bytes();
}

export_result export_sp_file(const std::string& path, const spectrum_record& spectrum) {
  export_result r;
  // read_old_format refuses files with fewer than two points, so none is written.
  if (spectrum.no_points() < 2) {
    r.messages.box(no_output_message);
    return r;
  }
  std::string error;
  if (save_file_atomically(path, sp_file_bytes(spectrum), &error)) {
    r.ok = true;
  } else {
    r.messages.board(not_exported_message);
    if (!error.empty()) r.messages.board(error);
  }
  return r;
}
