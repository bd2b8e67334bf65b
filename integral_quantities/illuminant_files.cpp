/*
 * Brings additional illuminants into the colour factors from a semicolon separated text file, and
 * writes and reads the whole set in an object stream. A text file is parsed completely into a
 * separate structure before the import touches the shared arrays, and a stream block is likewise
 * read into local vectors first. The arrays for names, spectra and white points run in parallel,
 * so number_of_illuminants is set before set_array_sizes, and entries are filled in after that.
 * The built-in illuminants come first and imported ones follow them.
 */
#include "integral_quantities/illuminant_files.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "integral_quantities/color.h"
#include "integral_quantities/color_tables_data.h"

namespace {

// An illuminant file holds a column per illuminant on the 5 nm grid of the
// colour tables: some kilobytes even for hundreds of illuminants.
constexpr file_size_limit illuminant_file_limit{std::uint64_t{16} << 20, "illuminant file"};

constexpr int points = color_factors::colour_points;

// Smallest stored size of one illuminant: a name's count, 6 + 81 Singles.
constexpr std::size_t min_illuminant_bytes = 4 + 6 * 4 + points * 4;

// A single zero, negative or not finite component is enough to reject the white point; NaN fails
// the isfinite test.
bool white_point_usable(float x, float y, float z) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && x > 0 && y > 0 && z > 0;
}

}  // namespace

// Column 1 is skipped, and each further column is one illuminant with its name in the header line.
// An empty text is valid and gives no illuminants; just a file with too few lines gives an empty
// result.
std::optional<illuminant_file_contents> parse_illuminant_file(std::string_view text, std::string* error) {
  std::string decoded;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (!is_valid_utf8(text)) {
    decoded = cp1252_to_utf8(text);
    // text is a view, so it now points into decoded, which is declared at function level to stay
    // alive while the lines are used.
    text = decoded;
  }
  const auto lines = lines_of_text(text);
  illuminant_file_contents out;
  if (lines.empty()) return out;

  // The header's semicolons give the number of illuminants: "nm;L1;L2" has two semicolons and thus
  // two illuminants, in columns 2 and 3.
  const int additional = number_of_semicolons(lines[0]);
  // With 81 points a header and 81 lines make 82. A header without semicolons names no illuminant,
  // so its length does not matter.
  if (additional > 0 && lines.size() < 1 + static_cast<std::size_t>(points)) {
    if (error)
      *error = "The illuminant file has " + std::to_string(lines.size()) + " lines; a header and " +
               std::to_string(points) + " lines (380 to 780 nm in steps of 5 nm) are needed.";
    return std::nullopt;
  }
  out.names.resize(static_cast<std::size_t>(additional));
  out.spectra.resize(static_cast<std::size_t>(additional));
  for (int k = 1; k <= additional; ++k) {
    const auto idx = static_cast<std::size_t>(k - 1);
    out.names[idx] = trim(item_from_string_semicolon(lines[0], k + 1));
    for (int j = 0; j < points; ++j) {
      // The line decides the wavelength, as column 1 is not read: j = 0 is the line after the
      // header, for 380 nm, and j = 80 the one for 780 nm.
      const std::string field = trim(item_from_string_semicolon(lines[static_cast<std::size_t>(j) + 1], k + 1));
      float v = 0.0f;
      if (!number_from_string(field, v)) {
        // An unreadable field counts as 0 and is noted for a message; the rest of the file is
        // still used.
        v = 0.0f;
        out.conversion_errors.push_back(field);
      }
      out.spectra[idx][static_cast<std::size_t>(j)] = v;
    }
  }
  return out;
}

// An empty name or a file that does not exist is no error: the set is then rebuilt with the
// built-in illuminants alone. A file that cannot be read or parsed returns before anything
// changes.
void color_factors::import_illuminants(const std::string& file_name) {
  std::optional<illuminant_file_contents> contents;
  std::error_code ec;
  if (!file_name.empty() && std::filesystem::is_regular_file(file_name, ec)) {
    std::string error;
    const auto text = read_file_text(file_name, illuminant_file_limit, &error);
    if (!text) {
      user_interaction_service().show_message("Error", "Cannot read " + file_name + ": " + error,
                                              message_kind::error);
      return;
    }
    contents = parse_illuminant_file(*text, &error);
    if (!contents) {
      user_interaction_service().show_message("Error", file_name + ": " + error, message_kind::error);
      return;
    }
  }

  // A, D65 and C keep their spectra (a loaded configuration may carry its
  // own); entries that were not there get the built-in ones.
  const int had = number_of_illuminants;
  const int additional = contents ? static_cast<int>(contents->names.size()) : 0;
  number_of_illuminants = builtin_illuminants + additional;
  set_array_sizes();
  // had is the count from before the resize. From 0 all three spectra are copied, from 2 just C,
  // and from 3 or more none.
  for (int i = std::max(had, 0); i < 3; ++i)
    std::copy(color_table_data::builtin_illuminants[i], color_table_data::builtin_illuminants[i] + points,
              illuminant[static_cast<std::size_t>(i)].begin());
  set_default_illuminant_values();
  add_15_illuminants();
  if (contents) {
    for (int k = 0; k < additional; ++k) {
      const auto i = static_cast<std::size_t>(builtin_illuminants + k);
      illuminant_name[i] = contents->names[static_cast<std::size_t>(k)];
      illuminant[i] = contents->spectra[static_cast<std::size_t>(k)];
    }
    // Reported after the new entries are stored, one message for each unreadable field.
    for (const auto& bad : contents->conversion_errors)
      user_interaction_service().show_message("Error", illuminant_conversion_error_prefix + bad,
                                              message_kind::error);
  }
  process_additional_illuminants();
}

// The order written here is the format that load_illuminants_from_stream expects: the count, then
// for each illuminant the name, two values each of xn, yn and zn, and the 81 spectrum values. A
// change must be made in both.
void color_factors::save_illuminants_to_stream(object_stream& stream) const {
  stream.write_i32(number_of_illuminants);
  for (int i = 0; i < number_of_illuminants; ++i) {
    const auto k = static_cast<std::size_t>(i);
    save_string_to_stream(illuminant_name[k], stream);
    for (const auto* wp : {&xn, &yn, &zn}) {
      stream.write_f32((*wp)[k][0]);
      stream.write_f32((*wp)[k][1]);
    }
    for (int j = 0; j < points; ++j) stream.write_f32(illuminant[k][static_cast<std::size_t>(j)]);
  }
}

// Reads the whole block before anything changes: a block cut short throws
// stream_error and leaves the set as it was. A stored white point that is not
// usable (0, negative, not finite) is computed from the spectrum. A block of
// three illuminants (A, D65, C) is completed with D50..F12 and all white
// points are computed.
void color_factors::load_illuminants_from_stream(object_stream& stream) {
  // The least size of an entry is 4 + 24 + 324 = 352 bytes. It goes along with the count, which
  // sizes the vectors below.
  const std::int32_t count = stream.read_count32(min_illuminant_bytes, "number of illuminants");
  const auto n = static_cast<std::size_t>(count);
  std::vector<std::string> names(n);
  std::vector<colour_row> spectra(n);
  std::vector<std::array<float, 2>> wx(n), wy(n), wz(n);
  for (std::size_t k = 0; k < n; ++k) {
    names[k] = load_string_from_stream(stream);
    for (auto* wp : {&wx, &wy, &wz}) {
      (*wp)[k][0] = stream.read_f32();
      (*wp)[k][1] = stream.read_f32();
    }
    for (int j = 0; j < points; ++j) spectra[k][static_cast<std::size_t>(j)] = stream.read_f32();
  }

  // Nothing is read from here on, so a short block cannot leave the members half replaced.
  number_of_illuminants = count;
  illuminant_name = std::move(names);
  illuminant = std::move(spectra);
  xn = std::move(wx);
  yn = std::move(wy);
  zn = std::move(wz);
  set_array_sizes();
  for (int i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Each illuminant has two white points, and one unusable of the two is enough to compute it
    // anew.
    if (!white_point_usable(xn[k][0], yn[k][0], zn[k][0]) || !white_point_usable(xn[k][1], yn[k][1], zn[k][1]))
      compute_white_point(i);
  }
  if (count == 3) {
    number_of_illuminants = builtin_illuminants;
    // The arrays held three entries until now and must grow before the further illuminants are
    // added.
    set_array_sizes();
    add_15_illuminants();
    process_additional_illuminants();
  }
}
