#pragma once
// Size limits of the readers of files from other people. A received file
// may be of any size; each reader names the limit that fits its format and
// reads through these functions, so that a huge file is refused at once,
// before anything is read, instead of filling the memory. (load_object_file
// of core/file_io.h reads at most object_file_limit.)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The largest file a reader takes, and what the reader calls such a file in
// its refusal ("configuration", "measurement").
struct file_size_limit {
  std::uint64_t max_bytes = 0;
  const char* kind = "file";
};

// Object files of the lists and objects (materials, stacks, views): the
// largest of them hold a few megabytes.
inline constexpr file_size_limit object_file_limit{std::uint64_t{64} << 20, "object file"};
// Configurations: the largest realistic ones (many materials with tabulated
// constants, many spectra with measured data) hold a few megabytes.
inline constexpr file_size_limit configuration_file_limit{std::uint64_t{64} << 20, "configuration"};
// Fit parameter sets hold the grids' ranges and the fit parameters with
// their formulas: a few kilobytes even for the largest configurations.
inline constexpr file_size_limit fit_parameter_set_file_limit{std::uint64_t{4} << 20, "fit parameter set"};
// Measurements: a spectrum of the largest point limit written as text with
// many columns, or a multi-spectrum SPC file, holds a few megabytes.
inline constexpr file_size_limit measurement_file_limit{std::uint64_t{64} << 20, "measurement"};
// Page lists of presentations (the names of the pages, one a line) name a
// few hundred pages at most; each reader names the list in its own words.
inline constexpr std::uint64_t page_list_max_bytes = std::uint64_t{1} << 20;

// The refusal of a file beyond the limit ("The measurement x.dat is 2048 MB
// large; at most 64 MB are read, so it was not read"), or empty when its size
// is within the limit or cannot be told (reading it then tells why).
std::string file_size_refusal(const std::string& path, const file_size_limit& limit);
// Reads a whole file of at most limit.max_bytes. A larger file (also one
// that grows beyond the limit while it is read) is refused before anything
// is read or kept: nothing is returned, *error holds the refusal and
// *too_large is set, so that the caller does not try again. *resolved_path
// receives the resolved path of the file that was actually opened (taken
// from the open descriptor, so a link switched after the open does not
// change it; empty when the system cannot tell it).
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path, const file_size_limit& limit,
                                                         std::string* error, bool* too_large = nullptr,
                                                         std::string* resolved_path = nullptr);
std::optional<std::string> read_file_text(const std::string& path, const file_size_limit& limit, std::string* error,
                                          bool* too_large = nullptr);

// Where a reader shows the refusal of a file beyond its limit: through
// show_error_message (a box while error popups are on, the board otherwise)
// or as a line of the message board.
enum class refusal_shown { as_error, on_board };
// Read like read_file_bytes / read_file_text and show the refusal of a file
// beyond the limit where `shown` says. Any other failure shows nothing: the
// caller tells it in its own words (*error holds why) or keeps quiet (a
// missing optional file is no news); *too_large tells the two apart.
std::optional<std::vector<std::uint8_t>> read_file_bytes_or_show_refusal(const std::string& path,
                                                                         const file_size_limit& limit,
                                                                         refusal_shown shown,
                                                                         std::string* error = nullptr,
                                                                         bool* too_large = nullptr);
std::optional<std::string> read_file_text_or_show_refusal(const std::string& path, const file_size_limit& limit,
                                                          refusal_shown shown, std::string* error = nullptr,
                                                          bool* too_large = nullptr);
