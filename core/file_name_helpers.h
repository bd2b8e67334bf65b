#pragma once
// Line and number helpers shared by the material database, the layer-stack
// text import, the file list and the depth-profile computations. The file
// name routines of the stored (Windows) form are in core/path_names.h; the
// spectral conversion convert_to_wn is in core/spectral_units.h.

#include <array>
#include <string>
#include <vector>

// The file list's element: file names and whether each file exists.
struct TFileListElement {
  std::vector<std::string> filename;
  std::vector<bool> exist;
};

// Numbers of one line: positions 0 to 500.
using line_values = std::array<double, 501>;

// Deletes everything from the first "#" on; true when text remains.
bool remove_comment(std::string& s);
// Reads the blank- or tab-separated numbers of a line (comments after "#"
// removed, commas read as points) into values (all set to 0 first). Each
// unreadable item is reported in a message box and skipped. Numbers past
// position 500 are dropped. Returns the count stored.
int evaluate_line(std::string s, line_values& values);
// Splits a trimmed text at tabs (runs of tabs and white space at the start of
// an item are skipped, blanks inside items kept). st holds the items and one
// empty entry after them; the result is the count of items.
int split_line(const std::string& my_s, std::vector<std::string>& st);
// The number's general text (15 significant digits) cut after its n-th
// character and read back: n = 6 gives 123.45 for 123.456789 and -0.012 for
// -0.0123456. An exponent is kept (1.23456789E-7 gives 1.2345E-7); n below 1
// returns the number; a cut that leaves no number ("-") gives 0.
double reduce_valid_digits(int n, double number);
// All 501 entries set to 0.
void null_array(line_values& values);
