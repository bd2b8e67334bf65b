#include "spectra/spc_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "core/asked_numbers.h"
#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

std::int32_t spectracalc_no_subfiles = 1;
float spectracalc_subfile_parameter = 0.0f;

namespace {

constexpr std::uint8_t new_layout_version = 75;
constexpr std::uint8_t old_layout_version = 77;
constexpr std::size_t new_header_size = 512;
constexpr std::size_t old_header_size = 256;
constexpr std::size_t subheader_size = 32;
constexpr std::uint8_t short_values_flag = 0x01;  // values of 16 bits
constexpr std::uint8_t multifile_flag = 0x04;      // several subfiles
constexpr std::uint8_t x_array_flag = 0x80;
constexpr std::uint8_t own_x_per_subfile_flag = 0x40;  // "XYXY" multifile
constexpr std::uint8_t single_values_exponent = 128;
constexpr std::size_t log_offset_position = 248;  // uint32, 0 without a log block

// Raised inside the reader for a refused file; turned into a message box.
struct spc_refusal {
  std::string message;
};

// The exponent byte read as a signed number: 0 to 128 as is, 129 to 255 minus 256.
int signed_exponent(std::uint8_t e) { return e <= 128 ? e : static_cast<int>(e) - 256; }

// How the values of a subfile are stored.
struct value_format {
  std::uint8_t exponent = 0;
  bool short_values = false;  // int16 instead of int32 (Singles ignore the flag)

  bool singles() const { return exponent == single_values_exponent; }
  std::size_t bytes() const { return !singles() && short_values ? 2 : 4; }
};

// The values of a subfile: Singles when the file's exponent says so, or in
// a multifile the subfile's own (subheader byte 1); otherwise integers
// scaled by the subfile's own exponent in a multifile, and by the file's in
// a file of one spectrum (whose subheader writers leave zero).
value_format subfile_format(std::uint8_t file_exponent, std::uint8_t own_exponent, bool short_values, bool multifile) {
  value_format f;
  f.exponent = file_exponent == single_values_exponent ? single_values_exponent
                                                        : multifile ? own_exponent : file_exponent;
  f.short_values = short_values;
  return f;
}

// The units a header declares: x type (new layout byte 28, old layout byte
// 16) and y type (byte 29, old layout 17). An x type of 0 (arbitrary)
// declares nothing; 1, 2, 3 and 14 are wavenumbers, micrometres,
// nanometres and electronvolts; any other refuses the file, naming it. A y
// type becomes the ordinate the spectrum brings its values to; 0
// (arbitrary intensity) and codes the format does not define declare
// nothing.
void declare_units(std::uint8_t x_type, std::uint8_t y_type, spectrum_import& data) {
  switch (x_type) {
    case 0: break;
    case 1: data.x_unit = spec_unit_type::wavenumber; break;
    case 2: data.x_unit = spec_unit_type::micron; break;
    case 3: data.x_unit = spec_unit_type::nanometer; break;
    case 14: data.x_unit = spec_unit_type::electronvolt; break;
    default: {
      static const char* const names[] = {
          "", "", "", "", "seconds", "minutes", "hertz", "kilohertz", "megahertz", "mass (m/z)", "ppm", "days",
          "years", "Raman shift (1/cm)", "", "text labels", "diode numbers", "channels", "degrees",
          "degrees Fahrenheit", "degrees Celsius", "kelvin", "data points", "milliseconds", "microseconds",
          "nanoseconds", "gigahertz", "centimetres", "metres", "millimetres", "hours"};
      const std::string code = "SpectraCalc x type " + std::to_string(x_type);
      const std::string name = x_type < std::size(names) ? std::string(names[x_type]) + " (" + code + ")"
                               : x_type == 255            ? "a double interferogram (" + code + ")"
                                                          : code;
      throw spc_refusal{unknown_x_unit_message(name)};
    }
  }
  static const char* const y_names[] = {"",
                                        "Interferogram",
                                        "Absorbance",
                                        "Kubelka-Munk",
                                        "Counts",
                                        "Volts",
                                        "Degrees",
                                        "Milliamps",
                                        "Millimeters",
                                        "Millivolts",
                                        "Log(1/R)",
                                        "Percent",
                                        "Intensity",
                                        "Relative intensity",
                                        "Energy",
                                        "",
                                        "Decibel",
                                        "",
                                        "",
                                        "Temperature",
                                        "Temperature",
                                        "Temperature",
                                        "Index of refraction",
                                        "Extinction coefficient",
                                        "Real part",
                                        "Imaginary part",
                                        "Complex"};
  static const char* const high_y_names[] = {"Transmittance", "Reflectance", "Single beam", "Emission"};
  const char* name = y_type < std::size(y_names)                                 ? y_names[y_type]
                     : y_type >= 128 && y_type < 128 + std::size(high_y_names) ? high_y_names[y_type - 128]
                                                                                 : "";
  if (*name) data.ordinate = name;
}

// y = raw * 2^e / 2^32 for int32 and y = raw * 2^e / 2^16 for int16 values,
// computed in double and stored as Single.
float scaled_value(std::int32_t raw, int exponent, int bits) {
  return static_cast<float>(std::ldexp(static_cast<double>(raw), exponent - bits));
}

// Reads n values of the new layout at the stream's position.
void read_new_values(object_stream& s, std::int32_t n, value_format format, std::vector<float>& out) {
  s.require(static_cast<std::size_t>(n), format.bytes(), "values");
  out.resize(static_cast<std::size_t>(n));
  const int e = signed_exponent(format.exponent);
  if (format.singles()) {
    for (auto& v : out) v = s.read_f32();
  } else if (format.short_values) {
    for (auto& v : out) v = scaled_value(s.read_i16(), e, 16);
  } else {
    for (auto& v : out) v = scaled_value(s.read_i32(), e, 32);
  }
}

// The data of a file end where the header says the next block begins (the
// log block, and in an "XYXY" multifile the directory before it): data
// that would reach into it are read with the wrong layout, so the file is
// refused instead of read as wrong values. An offset of 0 names no block;
// a block placed beyond the file's end takes nothing from the data.
// Offsets inside the main header name no block.
void check_data_end(std::uint64_t data_end, std::uint64_t next_block) {
  if (next_block >= new_header_size && data_end > next_block) throw spc_refusal{spc_data_overlap_message};
}

// The grid of a spectrum without x array: a first x above the last gives an
// ascending grid with the values reversed.
spectrum_grid grid_from_range(double first, double last, std::vector<float> values) {
  const float lo = static_cast<float>(first), hi = static_cast<float>(last);
  if (!std::isfinite(lo) || !std::isfinite(hi)) throw spc_refusal{spc_invalid_range_message};
  spectrum_grid g;
  g.min = lo;
  g.max = hi;
  g.values = std::move(values);
  if (g.min > g.max) {
    std::swap(g.min, g.max);
    std::reverse(g.values.begin(), g.values.end());
  }
  return g;
}

// The subfile a read takes (1-based), or none with the message when a given
// one does not exist.
std::optional<std::int32_t> chosen_subfile(spc_subfile_choice choice, std::int32_t subfile, std::int32_t count,
                                           spectrum_import_result& r) {
  if (choice == spc_subfile_choice::given) {
    if (subfile < 1 || subfile > count) {
      r.messages.box("The SpectraCalc file holds " + std::to_string(count) + " subfiles; subfile " +
                     std::to_string(subfile) + " does not exist.");
      return std::nullopt;
    }
    return subfile;
  }
  return count > 1 ? ask_spc_subfile(count) : 1;
}

// x-y pairs in file order onto the grid: a strictly rising list is
// resampled, a strictly falling one reversed first (as a falling range
// without x array is); any other is refused with the resampling's message.
bool take_pairs(std::vector<float> x, std::vector<float> y, spectrum_import_result& r) {
  xy_pair_list pairs;
  pairs.x = std::move(x);
  pairs.y = std::move(y);
  resampling_options options;
  options.reverse_descending = true;
  options.sort = false;
  std::optional<spectrum_grid> grid = resample_pairs(std::move(pairs), options, r.messages);
  if (!grid) return false;
  spectrum_import data;
  data.grid = std::move(*grid);
  r.data = std::move(data);
  return true;
}

// A multifile whose subfiles carry their own x values ("XYXY"): after the
// main header, per subfile a 32-byte subheader (byte 1 the subfile's
// exponent, bytes 4 to 7 its z value, bytes 16 to 19 its number of points
// m as int32), then m x values (Singles) and m y values (int32, or int16
// when the file's flags say so, or Singles). The main header's point count
// is then the offset of a directory behind the subfiles, which is not
// needed. Every subfile is read as a spectrum of its own, chosen like the
// subfiles of the other multifiles.
spectrum_import_result read_xyxy_layout(object_stream& s, std::uint8_t flags, std::uint8_t exponent,
                                        std::int32_t directory, std::uint32_t log_offset, std::int32_t count,
                                        spc_subfile_choice choice, std::int32_t subfile, spc_file_info& info) {
  spectrum_import_result r;
  struct subfile_place {
    std::size_t values;  // position of the x array
    std::int32_t points;
    value_format format;
    float z;
  };
  // Every subfile the header announces must be in the file.
  std::vector<subfile_place> places;
  s.seek(new_header_size);
  for (std::int32_t k = 0; k < count; ++k) {
    if (s.remaining() < subheader_size) throw spc_refusal{spc_damaged_message};
    const std::size_t at = s.position();
    s.skip(1);
    subfile_place p;
    p.format = subfile_format(exponent, s.read_u8(), (flags & short_values_flag) != 0, true);
    s.skip(2);
    p.z = s.read_f32();
    s.skip(8);
    p.points = s.read_i32();
    s.seek(at + subheader_size);
    if (p.points < 1) throw spc_refusal{spc_no_points_message};
    const std::uint64_t bytes = static_cast<std::uint64_t>(p.points) * (4 + p.format.bytes());
    if (bytes > s.remaining()) throw spc_refusal{spc_damaged_message};
    p.values = s.position();
    s.skip(static_cast<std::size_t>(bytes));
    places.push_back(p);
  }
  check_data_end(s.position(), directory > 0 ? static_cast<std::uint64_t>(directory) : 0);
  check_data_end(s.position(), log_offset);
  // The pairs of a subfile onto its grid; a subfile whose x values do not
  // make one (they fall back, repeat or are not finite) damages the whole
  // file, so that no subfile of it is taken.
  const auto read_subfile = [&](const subfile_place& p, spectrum_import_result& into) {
    s.seek(p.values);
    std::vector<float> x(static_cast<std::size_t>(p.points));
    for (auto& v : x) v = s.read_f32();
    std::vector<float> y;
    read_new_values(s, p.points, p.format, y);
    return take_pairs(std::move(x), std::move(y), into);
  };
  for (std::size_t k = 0; k < places.size(); ++k) {
    spectrum_import_result check;
    if (!read_subfile(places[k], check)) {
      r.messages = std::move(check.messages);
      r.messages.box("The SpectraCalc file is damaged: the x values of subfile " + std::to_string(k + 1) + " of " +
                     std::to_string(count) + " give no spectrum, so no subfile of it is read.");
      return r;
    }
  }
  const std::optional<std::int32_t> chosen = chosen_subfile(choice, subfile, count, r);
  if (!chosen) return r;
  const subfile_place& p = places[static_cast<std::size_t>(*chosen - 1)];
  info.no_subfiles = count;
  info.subfile_parameter = p.z;
  read_subfile(p, r);
  return r;
}

// Subfiles on one x grid: the range of the header, or an x array of n
// Singles after the header. Per subfile a 32-byte subheader (byte 1 its
// exponent, bytes 4 to 7 its z value) and n values whose size its format
// gives, so the subfiles before the chosen one are walked, not counted.
spectrum_import_result read_common_x_layout(object_stream& s, std::uint8_t flags, value_format file_format,
                                            std::int32_t n, double first, double last, std::uint32_t log_offset,
                                            std::int32_t count, spc_subfile_choice choice, std::int32_t subfile,
                                            spc_file_info& info) {
  spectrum_import_result r;
  s.seek(new_header_size);
  if (n < 1) throw spc_refusal{spc_no_points_message};
  const bool multifile = (flags & multifile_flag) != 0 || count > 1;

  // Everything the header announces must be in the file, and end before the
  // log block: the x array and `count` subfiles of a subheader and n values
  // each.
  const bool has_x = (flags & x_array_flag) != 0;
  const std::uint64_t x_bytes = has_x ? static_cast<std::uint64_t>(n) * 4 : 0;
  if (x_bytes > s.remaining()) throw spc_refusal{spc_damaged_message};
  std::vector<float> x;
  if (has_x) {
    x.resize(static_cast<std::size_t>(n));
    for (auto& v : x) v = s.read_f32();
  }
  struct subfile_place {
    std::size_t at;  // of the subheader
    value_format format;
  };
  std::vector<subfile_place> places;
  for (std::int32_t k = 0; k < count; ++k) {
    if (s.remaining() < subheader_size) throw spc_refusal{spc_damaged_message};
    subfile_place p;
    p.at = s.position();
    s.skip(1);
    p.format = subfile_format(file_format.exponent, s.read_u8(), file_format.short_values, multifile);
    s.seek(p.at + subheader_size);
    const std::uint64_t values_bytes = static_cast<std::uint64_t>(n) * p.format.bytes();
    if (values_bytes > s.remaining()) throw spc_refusal{spc_damaged_message};
    s.skip(static_cast<std::size_t>(values_bytes));
    places.push_back(p);
  }
  check_data_end(s.position(), log_offset);

  const std::optional<std::int32_t> choice_made = chosen_subfile(choice, subfile, count, r);
  if (!choice_made) return r;
  const subfile_place& p = places[static_cast<std::size_t>(*choice_made - 1)];
  s.seek(p.at + 4);
  info.subfile_parameter = s.read_f32();
  s.seek(p.at + subheader_size);
  std::vector<float> y;
  read_new_values(s, n, p.format, y);
  info.no_subfiles = count;

  if (has_x) {
    take_pairs(std::move(x), std::move(y), r);
    return r;
  }
  spectrum_import data;
  data.grid = grid_from_range(first, last, std::move(y));
  r.data = std::move(data);
  return r;
}

spectrum_import_result read_new_layout(object_stream& s, spc_subfile_choice choice, std::int32_t subfile,
                                       spc_file_info& info) {
  spectrum_import_result r;
  if (s.size() < new_header_size) throw spc_refusal{spc_damaged_message};
  s.seek(0);
  const std::uint8_t flags = s.read_u8();
  s.skip(2);  // version, experiment type
  value_format format;
  format.exponent = s.read_u8();
  format.short_values = (flags & short_values_flag) != 0;
  const std::int32_t n = s.read_i32();
  const double first = s.read_f64();
  const double last = s.read_f64();
  std::int32_t count = s.read_i32();
  if (count < 1) count = 1;  // a file names at least the one spectrum it holds
  const std::uint8_t x_type = s.read_u8();
  const std::uint8_t y_type = s.read_u8();
  spectrum_import declared;
  declare_units(x_type, y_type, declared);
  s.seek(log_offset_position);
  const std::uint32_t log_offset = s.read_u32();
  if (flags & own_x_per_subfile_flag) {
    r = read_xyxy_layout(s, flags, format.exponent, n, log_offset, count, choice, subfile, info);
  } else {
    r = read_common_x_layout(s, flags, format, n, first, last, log_offset, count, choice, subfile, info);
  }
  if (r.data) {
    r.data->x_unit = declared.x_unit;
    r.data->ordinate = declared.ordinate;
  }
  return r;
}

// The old layout. Its header of 256 bytes ends with the subheader of the
// first subfile (from byte 224), whose values follow the header; in a
// multifile (flags bit 2) every further subfile follows as a subheader and
// n values, each subfile scaled by its own exponent. The header holds no
// subfile count: the subfiles are what the bytes after byte 224 hold, which
// must be whole ones. Forms of this layout whose storage is not certain
// (values of 16 bits, Singles, x values in the file) are refused, naming
// them, instead of read as integers.
spectrum_import_result read_old_layout(object_stream& s, spc_subfile_choice choice, std::int32_t subfile,
                                       spc_file_info& info) {
  spectrum_import_result r;
  if (s.size() < old_header_size) throw spc_refusal{spc_damaged_message};
  s.seek(0);
  const std::uint8_t flags = s.read_u8();
  s.skip(1);  // version
  const auto exponent = static_cast<std::uint8_t>(s.read_u16() & 0xFF);
  const float count_field = s.read_f32();
  const float first = s.read_f32();
  const float last = s.read_f32();
  const std::uint8_t x_type = s.read_u8();
  const std::uint8_t y_type = s.read_u8();
  spectrum_import data;
  declare_units(x_type, y_type, data);
  if (!std::isfinite(count_field)) throw spc_refusal{spc_damaged_message};
  const double rounded = std::nearbyint(count_field);
  if (rounded < 1) throw spc_refusal{spc_no_points_message};
  if (rounded > static_cast<double>((s.size() - old_header_size) / 4)) throw spc_refusal{spc_damaged_message};
  const auto n = static_cast<std::int32_t>(rounded);
  const bool multifile = (flags & multifile_flag) != 0;
  if (flags & (x_array_flag | own_x_per_subfile_flag)) throw spc_refusal{spc_old_layout_form_message("x values")};
  if (flags & short_values_flag) throw spc_refusal{spc_old_layout_form_message("values of 16 bits")};

  constexpr std::size_t first_subheader = old_header_size - subheader_size;
  const std::uint64_t subfile_bytes = subheader_size + static_cast<std::uint64_t>(n) * 4;
  std::int32_t count = 1;
  if (multifile) {
    const std::uint64_t held = s.size() - first_subheader;
    if (held % subfile_bytes != 0)
      throw spc_refusal{"The SpectraCalc file is damaged: its " + std::to_string(s.size()) +
                        " bytes hold no whole number of subfiles of " + std::to_string(n) +
                        " points in the old layout, so no subfile of it is read."};
    count = static_cast<std::int32_t>(held / subfile_bytes);
  }
  std::vector<value_format> formats;
  for (std::int32_t k = 0; k < count; ++k) {
    s.seek(first_subheader + static_cast<std::size_t>(k) * subfile_bytes + 1);
    const value_format f = subfile_format(exponent, s.read_u8(), false, multifile);
    if (f.singles()) throw spc_refusal{spc_old_layout_form_message("Singles")};
    formats.push_back(f);
  }

  const std::optional<std::int32_t> chosen = chosen_subfile(choice, subfile, count, r);
  if (!chosen) return r;
  const std::size_t at = first_subheader + static_cast<std::size_t>(*chosen - 1) * subfile_bytes;
  s.seek(at + 4);
  info.subfile_parameter = s.read_f32();
  info.no_subfiles = count;
  s.seek(at + subheader_size);
  const int e = signed_exponent(formats[static_cast<std::size_t>(*chosen - 1)].exponent);
  std::vector<float> y(static_cast<std::size_t>(n));
  for (auto& v : y) {
    const std::uint32_t high = s.read_u16();
    const std::uint32_t low = s.read_u16();
    v = scaled_value(static_cast<std::int32_t>((high << 16) | low), e, 32);
  }
  data.grid = grid_from_range(first, last, std::move(y));
  r.data = std::move(data);
  return r;
}

spectrum_import_result import_file(const std::string& path, spc_subfile_choice choice, std::int32_t subfile,
                                   spc_file_info* info_out) {
  spectracalc_no_subfiles = 1;
  spectrum_import_result r;
  std::optional<std::vector<std::uint8_t>> bytes = read_measurement_bytes(path, r.messages, &r.retry);
  if (!bytes) return r;
  spc_file_info info;
  r = read_spc_bytes(bytes->data(), bytes->size(), choice, subfile, &info);
  if (r.ok()) {
    spectracalc_no_subfiles = info.no_subfiles;
    spectracalc_subfile_parameter = info.subfile_parameter;
    if (info_out) *info_out = info;
  }
  return r;
}

// A transmittance or reflectance (y types 128 and 129) is a fraction of 0
// to 1; one whose values reach above 2 holds percent, as instruments write
// them (3.3 to 100): its ordinate becomes a percent one, so the spectrum
// it goes into divides it by 100.
void take_percent_fractions(spectrum_import& data, import_messages& messages) {
  if (!data.ordinate || (*data.ordinate != "Transmittance" && *data.ordinate != "Reflectance")) return;
  const auto& v = data.grid.values;
  const auto above = std::find_if(v.begin(), v.end(), [](float x) { return x > 2.0f; });
  if (above == v.end()) return;
  const float top = *std::max_element(v.begin(), v.end(), [](float a, float b) {
    return std::isnan(a) || (!std::isnan(b) && a < b);
  });
  messages.board("The SpectraCalc file's " + lower_case(*data.ordinate) + " values reach " +
                 trim(single_to_string(top, 12, 2)) + ", above 2: they are percent.");
  data.ordinate = "% " + *data.ordinate;
}

std::int32_t to_int32_saturated(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);  // halves to the even neighbour
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

}  // namespace

spectrum_import_result read_spc_bytes(const std::uint8_t* data, std::size_t size, spc_subfile_choice choice,
                                      std::int32_t subfile, spc_file_info* info) {
  spectrum_import_result r;
  spc_file_info found;
  try {
    object_stream s(std::vector<std::uint8_t>(data, data + size));
    if (size < 2) throw spc_refusal{spc_damaged_message};
    s.seek(1);
    const std::uint8_t version = s.read_u8();
    if (version == new_layout_version)
      r = read_new_layout(s, choice, subfile, found);
    else if (version == old_layout_version)
      r = read_old_layout(s, choice, subfile, found);
    else
      r.messages.box(spc_unknown_version_message);
  } catch (const spc_refusal& refusal) {
    r = spectrum_import_result{};
    r.messages.box(refusal.message);
  } catch (const stream_error&) {
    // Every count is checked beforehand; this only guards the reads themselves.
    r = spectrum_import_result{};
    r.messages.box(spc_damaged_message);
  }
  if (r.ok()) take_percent_fractions(*r.data, r.messages);
  if (r.ok() && info) *info = found;
  return r;
}

std::string spc_old_layout_form_message(const std::string& form) {
  return "The SpectraCalc file has the old layout with " + form + ", which this program does not read.";
}

std::int32_t ask_spc_subfile(std::int32_t count) {
  const std::string count_text = integer_to_string(count, 3);
  const std::string prompt = "There are " + count_text + " subfiles. Read from ";
  return ask_integer("Select subfile", prompt, count_text, 1, count).value_or(count);
}

spectrum_import_result import_spc_file(const std::string& path, spc_file_info* info) {
  return import_file(path, spc_subfile_choice::ask, 1, info);
}

spectrum_import_result import_multi_spc_file(const std::string& path, std::int32_t subfile, spc_file_info* info) {
  return import_file(path, spc_subfile_choice::given, subfile, info);
}

std::int32_t spc_exponent_for(const std::vector<float>& values) {
  bool any = false;
  double hi = 0, lo = 0;
  for (float v : values) {
    if (!std::isfinite(v)) continue;
    if (!any) {
      hi = lo = v;
      any = true;
    } else {
      hi = std::max<double>(hi, v);
      lo = std::min<double>(lo, v);
    }
  }
  std::int32_t e = 0;
  if (lo > 0 || -lo < hi) {
    while (std::ldexp(hi, 32 - e) > 2147483647.0 && e < 126) ++e;
  } else {
    while (std::ldexp(lo, 32 - e) < -2147483646.0 && e < 126) ++e;
  }
  return e;
}

std::vector<std::uint8_t> spc_file_bytes(float min, float max, const std::vector<float>& values,
                                         std::int32_t exponent) {
  object_stream s;
  s.write_u8(0);
  s.write_u8(new_layout_version);
  s.write_u8(0);
  s.write_u8(static_cast<std::uint8_t>(exponent));
  s.write_i32(static_cast<std::int32_t>(values.size()));
  s.write_f64(min);
  s.write_f64(max);
  s.write_i32(1);
  s.write_zeros(new_header_size - 28);
  s.write_zeros(subheader_size);
  for (float v : values) s.write_i32(to_int32_saturated(std::ldexp(static_cast<double>(v), 32 - exponent)));
  return s.take_bytes();
}

std::vector<std::uint8_t> spc_file_bytes(const spectrum_record& spectrum) {
  return spc_file_bytes(spectrum.min, spectrum.max, spectrum.values, spc_exponent_for(spectrum.values));
}

std::vector<std::uint8_t> spc_part_file_bytes(float min, float max, const std::vector<float>& values) {
  constexpr std::int32_t fixed = 16;
  const bool fits = std::all_of(values.begin(), values.end(), [](float v) {
    return !std::isfinite(v) || std::fabs(std::ldexp(static_cast<double>(v), 32 - fixed)) <= 2147483647.0;
  });
  return spc_file_bytes(min, max, values, fits ? fixed : spc_exponent_for(values));
}

namespace {

export_result write_spc(const std::string& path, const std::vector<std::uint8_t>& bytes, bool empty) {
  export_result r;
  if (empty) {
    r.messages.box(no_output_message);
    return r;
  }
  std::string error;
  if (save_file_atomically(path, bytes, &error)) {
    r.ok = true;
  } else {
    r.messages.board(not_exported_message);
    if (!error.empty()) r.messages.board(error);
  }
  return r;
}

}  // namespace

export_result export_spc_file(const std::string& path, const spectrum_record& spectrum) {
  return write_spc(path, spc_file_bytes(spectrum), spectrum.values.empty());
}

export_result export_spc_part_file(const std::string& path, float min, float max, const std::vector<float>& values) {
  return write_spc(path, spc_part_file_bytes(min, max, values), values.empty());
}

namespace {

bool rewrites_consistently(const spectrum_grid& g) {
  const std::vector<std::uint8_t> written = spc_file_bytes(g.min, g.max, g.values, spc_exponent_for(g.values));
  const std::int32_t e = spc_exponent_for(g.values);
  spectrum_import_result back =
      read_spc_bytes(written.data(), written.size(), spc_subfile_choice::given, 1, nullptr);
  if (!back.ok()) return false;
  const spectrum_grid& h = back.data->grid;
  if (h.values.size() != g.values.size()) return false;
  // The writer orders the range; a read always gives min <= max already.
  if (h.min != g.min || h.max != g.max) return false;
  const double step = std::ldexp(1.0, e - 32);
  for (std::size_t i = 0; i < g.values.size(); ++i) {
    const double v = g.values[i];
    if (!std::isfinite(v) || std::fabs(v) / step > 2147483647.0) continue;  // written saturated or as 0
    if (std::fabs(static_cast<double>(h.values[i]) - v) > step + std::fabs(v) * std::ldexp(1.0, -23)) return false;
  }
  return true;
}

}  // namespace

spc_round_trip spc_round_trip_check(const std::uint8_t* data, std::size_t size) {
  spc_file_info info;
  spectrum_import_result first = read_spc_bytes(data, size, spc_subfile_choice::given, 1, &info);
  if (!first.ok()) return spc_round_trip::refused;
  if (!rewrites_consistently(first.data->grid)) return spc_round_trip::differs;
  if (info.no_subfiles > 1) {
    spectrum_import_result last = read_spc_bytes(data, size, spc_subfile_choice::given, info.no_subfiles, nullptr);
    if (!last.ok() || !rewrites_consistently(last.data->grid)) return spc_round_trip::differs;
  }
  return spc_round_trip::consistent;
}
