#pragma once
// JCAMP-DX files and the text files of JASCO instruments.
//
// JCAMP-DX: labelled data records "##LABEL= value" (labels compared without
// blanks, dashes, slashes and underscores, in any case; "$$" starts a
// comment). A file holds one block or, as a LINK file, several, each opened
// by "##TITLE=" and closed by "##END=". Data tables read:
//   ##XYDATA= (X++(Y..Y))   one x and several y per line, y on the grid
//                           FIRSTX .. LASTX with NPOINTS points; the y
//                           values in any ASDF form: AFFN (separated by
//                           blanks, commas or signs), PAC, SQZ (@ A-I a-i),
//                           DIF (% J-R j-r) and DUP (S-Z s). A line that
//                           ends in DIF form repeats its last y as the first
//                           y of the next line (the y check); it is
//                           verified and read once.
//   ##XYPOINTS= (XY..XY)    (and ##XYDATA= (XY..XY)) x-y pairs in AFFN,
//                           resampled onto the grid; a pair that repeats
//                           an earlier one exactly is one point.
// y = value * YFACTOR; the pairs' x = value * XFACTOR. A table whose count
// differs from NPOINTS, or whose y check fails, is refused; so is a header
// without FIRSTX or LASTX before an (X++(Y..Y)) table, or with one of these
// labels or YFACTOR, XFACTOR or NPOINTS not holding a finite number (the
// message names the label). The x unit text
// goes to the x axis's unit text, the y unit text to the y axis's title.
// The x unit (read_x_unit_text: 1/CM, NANOMETERS, MICROMETERS ...) is the
// unit of the positions, which the field hook converts to the field's own
// unit; a block whose unit is plainly not spectral (seconds, Hz ...) is
// refused, naming it. Without ##XUNITS, with ARBITRARY UNITS or with a text
// that names no unit the positions are taken in the field's unit.
//
// JASCO text: "KEY<tab, comma or blanks>VALUE" header lines (DELTAX,
// FIRSTX, LASTX, NPOINTS, XUNITS), a line "XYDATA", then one x-y pair per
// line up to the first empty line (later text is a footer). The values fill
// the grid FIRSTX .. LASTX in the direction DELTAX gives. XUNITS
// "NANOMETERS" makes nanometres the field's unit; another known unit (1/CM
// ...) is converted to the field's unit, one that is not spectral refuses
// the file.
// YUNITS is the declared ordinate ("ABSORBANCE", "TRANSMITTANCE" ...).

#include <string>
#include <string_view>
#include <vector>

#include "spectra/spectrum_formats.h"

inline constexpr const char* jcamp_no_data_message = "The JCAMP-DX file holds no spectrum (no XYDATA or XYPOINTS table).";
inline constexpr const char* jcamp_check_message =
    "The JCAMP-DX file is damaged: a y check value of its data table does not match.";
inline constexpr const char* jcamp_count_message =
    "The JCAMP-DX file is damaged: its data table does not hold the number of points its header gives.";
inline constexpr const char* jcamp_bad_value_message =
    "The JCAMP-DX file is damaged: its data table holds a text that is not a number.";
// A header value a table needs is missing or no number; the message goes on
// with what is wrong ("the label ##LASTX is missing.", "##YFACTOR is not a
// finite number.").
inline constexpr const char* jcamp_header_damaged = "The JCAMP-DX file is damaged: ";

// A value of a data line: its text and its ASDF form.
enum class jcamp_value_form { affn, sqz, dif, dup, missing };
struct jcamp_token {
  jcamp_value_form form = jcamp_value_form::affn;
  std::string digits;  // the value as AFFN text ("-12", "3.5E2"); the repeat count of DUP
};

// find_next: the end (exclusive) of the value that starts at `start` of a
// data line (a sign, a compression character or a separator starts the next
// one). `compressed`: the line uses ASDF compression, so E and e are SQZ
// characters and never exponents.
std::size_t find_next(std::string_view line, std::size_t start, bool compressed);
// process_line: the values of a compressed (SQZ, DIF, DUP) data line;
// process_line_424: the values of an AFFN or PAC line (numbers separated by
// signs, tabs, blanks or commas). Both give nothing for a text that is no
// value.
std::optional<std::vector<jcamp_token>> process_line(std::string_view line);
std::optional<std::vector<jcamp_token>> process_line_424(std::string_view line);

// One block of a JCAMP-DX file that holds a spectrum.
struct jcamp_block {
  std::string title;
  std::string x_units, y_units;
  spectrum_grid grid;      // ascending
  std::vector<double> x;   // the positions in file order (pairs: as given)
  std::vector<double> y;   // the values in file order
};

// Every block with a data table, in file order; a damaged table refuses the
// whole file (messages say why).
std::optional<std::vector<jcamp_block>> read_jcamp_blocks(std::string_view text, import_messages& messages);

// Whether a text is a JCAMP-DX file: its first line that is not blank is a
// labelled data record, and the records before its first data table include
// ##TITLE= and ##JCAMP-DX= (a text of x-y columns whose comment lines begin
// with "##" is none).
bool is_jcamp_text(std::string_view text);

// import_jcamp: the first block with a spectrum (or block `block`, from 1).
spectrum_import_result read_jcamp_text(std::string_view text, int block = 1);

// import_jasco on the text of a file.
spectrum_import_result read_jasco_text(std::string_view text);
