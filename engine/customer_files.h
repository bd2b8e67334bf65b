#pragma once
// The layouts of customers' and instruments' measurement files as the engine
// main window reads them before it fills the spectra of a configuration:
// positions and colour rejection of Ostrand ex-situ and in-situ files, the
// Ostrand export, the position lines and plate number of Quenta NGQ and IIC
// files, the two Quenta CSV layouts split into single-spectrum ".xy" files,
// the positions of Woollam data files and the Sentech file set.
//
// Everything here works on texts and gives results; nothing touches a
// configuration or a file, so every routine can be fed any bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_lines.h"

// ---------------------------------------------------------------------------
// Ostrand ex-situ and in-situ files (comma-separated).
// ---------------------------------------------------------------------------

inline constexpr const char* ostrand_position_row_missing = "Error: row with measurement positions could not be found!";
inline constexpr const char* ostrand_first_position_missing = "Error: column with first position could not be found!";
inline constexpr const char* ostrand_transmittance_missing = "Error: line \"transmittance\" not found!";
inline constexpr const char* ostrand_transmittance_y_missing = "Error: line with transmittance Y values not found!";
inline constexpr const char* ostrand_reflectance_missing = "Error: line \"Reflectance\" not found!";
inline constexpr const char* ostrand_reflectance_y_missing = "Error: line with reflectance Y values not found!";
inline constexpr const char* rejected_position_text = "---";

struct ostrand_layout {
  bool ok = false;
  // The messages in the order the file's steps show them (only on failure).
  std::vector<std::string> messages;
  int position_row = -1;           // 0-based line
  int first_position_column = 0;   // 1-based comma item
  int no_positions = 0;
  int transmittance_y_row = -1, reflectance_y_row = -1;
  // One entry per position: its label, or "---" when it is rejected.
  std::vector<std::string> entries;
};

// Ex-situ: position row "Measurement position", transmittance and
// reflectance-coating "Y" lines; a position is rejected unless its Y(T) is a
// number below yt_maximum and its Y(R coating) a number above yr_minimum.
// In-situ: position row "Sub-ID" and the transmittance test alone.
ostrand_layout ostrand_positions(const std::vector<std::string>& lines, bool insitu, float yt_maximum,
                                 float yr_minimum);
// The entries as integers (0 for "---" and for labels that are no integer).
std::vector<int> ostrand_position_numbers(const std::vector<std::string>& entries);

// The ex-situ export: header, colour blocks and one block per spectrum
// (name, "Wave length [nm]", 380 .. 980 nm in 5 nm steps with the value in
// the fourth item, written with four decimals).
struct named_spectrum_values {
  std::string name;            // "Reflectance glass", "Reflectance coating" or "Transmittance"
  std::vector<float> values;   // 121 values at 380, 385, ..., 980 nm
};
std::string ostrand_exsitu_export_text(const std::vector<named_spectrum_values>& blocks);
// The wavelengths of the export (nm).
std::vector<int> ostrand_export_wavelengths();

// ---------------------------------------------------------------------------
// Quenta NGQ and IIC ex-situ files (semicolon-separated).
// ---------------------------------------------------------------------------

// The labels (item 4) of the position lines after the "stamp" head.
std::vector<std::string> quenta_positions(const std::vector<std::string>& lines);
// "Plate" and what follows up to the next point; without "Plate" the text up
// to its first point; empty when no point follows.
std::string quenta_plate_number(const std::string& sample_text);

// ---------------------------------------------------------------------------
// Quenta CSV files split into single-spectrum files.
// ---------------------------------------------------------------------------

struct single_spectrum_file {
  std::string name;      // file name without folder
  std::string contents;  // one "x<sep>y" line per point
};

// Rounds to the nearest integer, halves to the even neighbour.
long round_half_even(double x);

// Result-channel layout: one file per data line (only those of pane_id when
// given). Files whose name would leave the output folder (a separator, "..",
// a control character taken from the file) are not made; `refused` counts
// them.
std::vector<single_spectrum_file> quenta_result_channel_files(const std::vector<std::string>& lines,
                                                              std::optional<int> pane_id, int* refused = nullptr);

// Block layout: the pane id of the position head and one file per
// measurement of each block ("ruvo" blocks after the first are left out).
struct quenta_block_split {
  bool head_found = false;
  std::string pane_id;
  std::vector<single_spectrum_file> files;
  int refused = 0;
};
quenta_block_split quenta_block_layout_files(const std::vector<std::string>& lines);

// True when a text taken from a file may be part of a file name in a
// folder: not empty, no path separator, no "..", no control character.
bool safe_file_name_part(const std::string& text);

// ---------------------------------------------------------------------------
// Woollam data files and Sentech SpectraRay sets.
// ---------------------------------------------------------------------------

// Items of a line separated by runs of blanks and tabs (1-based; empty
// beyond the end).
std::string blank_tab_item(std::string_view line, int index);
// The position of an ellipsometry line ("E": items 8 and 9 joined by a
// blank), or nothing for other lines.
std::optional<std::string> woollam_ellipsometry_position(std::string_view line);
// The positions of the ellipsometry lines in order of first appearance.
std::vector<std::string> woollam_positions(const std::vector<std::string>& lines);
// The ellipsometry lines of one position, in file order.
std::vector<std::string> woollam_lines_of_position(const std::vector<std::string>& lines, const std::string& position);

// The sample of a Sentech set: the file name without folder, without its
// first two and last four characters.
std::string sentech_sample_name(const std::string& path);
