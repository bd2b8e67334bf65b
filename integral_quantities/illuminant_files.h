#pragma once
// Illuminant files: additional illuminants for colour computations.
//
// The file is semicolon-separated text. Line 1: a heading (not read) and one
// name per additional illuminant; the number of ";" in line 1 is the number
// of additional illuminants. Lines 2..82: one line per wavelength 380, 385,
// ..., 780 nm (the first field is not read); field k + 1 is the relative
// spectral power of the k-th additional illuminant. Fields are trimmed of
// blanks and control characters; numbers are read with "." as the decimal
// mark whatever the locale. Further fields and lines are ignored.
//
// color_factors::import_illuminants reads such a file into the illuminant
// set; color_factors::save_illuminants_to_stream / load_illuminants_from_stream
// carry the whole set in configuration streams (illuminant_files.cpp):
//   int32 count, then per illuminant: stream string name, xn (2 x Single,
//   2 and 10 deg), yn (2 x Single), zn (2 x Single), 81 x Single spectrum.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text in front of every field that does not convert to a number.
inline constexpr const char* illuminant_conversion_error_prefix = "Error converting this string to a number: ";
// The open dialog of the import (filter and default extension).
inline constexpr const char* illuminant_file_filter = "Comma separated text file|*.csv|All files|*.*";
inline constexpr const char* illuminant_file_default_extension = "csv";

struct illuminant_file_contents {
  std::vector<std::string> names;
  std::vector<std::array<float, 81>> spectra;
  // Texts of the fields that did not convert (their values are 0), in the
  // order met: illuminant by illuminant, wavelength by wavelength.
  std::vector<std::string> conversion_errors;
};

// Parses the text of an illuminant file. A file that announces additional
// illuminants but has fewer than 82 lines cannot give all values: nothing is
// returned and *error says why. An empty text adds no illuminant.
std::optional<illuminant_file_contents> parse_illuminant_file(std::string_view text, std::string* error = nullptr);
