#pragma once
// Measured Psi and Delta of an ellipsometry spectrum: the readers of the
// ellipsometer data files and the common sorting and resampling of
// unevenly spaced points onto the equidistant measured grid
//   x_j = min + (max - min) j / (N - 1),  j = 0 .. N - 1,
// min and max the smallest and largest x read, N the number of points read.
//
// Every reader parses the whole file first and gives either a complete
// measurement or a message; the spectrum takes the result only when the file
// was read completely (TEllipsometry::import_* in ellipsometry_files.cpp), so
// a file that does not parse leaves the previous measured data untouched.
//
// Formats (x in the spectrum's unit unless the format names one):
//   standard  min / max / "n c" / comment / n point lines (x first when
//             min = max; with c >= 3 the user chooses the Psi and Delta column)
//   xy        x, Psi, Delta per line (comma, tab or blank separated), any order
//   mm302     6 header lines, point lines x Psi Delta, the last line unread
//   JASCO     header up to the line "XYDATA", then x Psi Delta lines
//   SOPRA     4 "label: value" lines (n, min, max, angle), then n lines
//             "x Psi Delta" on the equidistant grid
//   SOPRA PAE lines after "Energy (eV)" up to "********* End of Data",
//             tab-separated: item 1 x, item 3 Psi, item 4 Delta
//   Horiba    "# FIRST POINT", "# LAST POINT", "# NUMBER OF POINTS" (value on
//             the next line), points from two lines after "# DATA": items 4, 5
//   WVASE32   unit lines ("nm", "eV", "um", "1/cm", "Angstroms") and data lines
//             x angle Psi Delta; only lines at the spectrum's angle count;
//             x in angstrom unless a unit line says otherwise
// The readers give Psi and Delta as the file holds them; for the xy, mm302,
// JASCO and PAE readers Delta is folded to non-negative values (+ 360) when
// the display type is 1 (Psi, Delta). The spectrum holds the degrees of the
// instrument formats in the quantities of its display type; the standard and
// xy files, its own exports, hold the channels' values and are taken as
// they stand. At another angle than the spectrum's the WVASE32 reader finds
// no point and names the angles the file holds.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/spectral_units.h"

struct ellipsometry_point {
  float x = 0.0f, psi = 0.0f, delta = 0.0f;
};

// A complete measurement as a reader delivers it.
struct ellipsometry_measurement {
  float min = 0.0f, max = 0.0f;
  std::vector<float> psi, delta;
  std::optional<spec_unit_type> unit;   // when the format names the unit
  std::optional<float> incidence_angle;  // SOPRA ASCII
};

struct ellipsometry_read_result {
  std::optional<ellipsometry_measurement> data;
  std::string message;  // shown when not empty (also after success)
  bool ok() const { return data.has_value(); }
};

// What the readers need to know of the spectrum.
struct ellipsometry_read_context {
  float incidence_angle = 0.0f;
  int display_type = 0;   // spectrum_type of the spectrum
  spec_unit_type unit = spec_unit_type::wavenumber;
  // Column choice of the standard format for c >= 3 columns: asked through
  // the user interaction ("Import from standard format").
  bool ask_columns = true;
};

inline constexpr const char* elli_incorrect_file = "Incorrect data file!";
inline constexpr const char* elli_read_failed = "Input operation failed !";
inline constexpr const char* elli_not_enough_points = "Error: Not enough data points were found.";
inline constexpr const char* elli_zero_interval = "Problem with xy-import: data interval is zero!";
inline constexpr const char* elli_count_out_of_range =
    "Incorrect data file: the number of points or columns is not a count the file can hold.";

// Orders the points by x (reversed first when the first x exceeds the last,
// then a stable sort; a position that is not a number stays in its place and
// splits the sorting into runs) and resamples them linearly onto `grid_points`
// equidistant points from the smallest to the largest x. False (nothing
// written) for fewer than 2 points or when all x are equal.
bool sort_and_resample(std::vector<ellipsometry_point> points, int grid_points, ellipsometry_measurement& out);
// A negative Delta moved into [0, 360) by whole turns, for display type 1;
// non-negative and non-finite values stay.
void fold_negative_delta(std::vector<float>& delta);
// Delta folded into [0, 360] by whole turns (values in range stay as they
// are, 360 included); non-finite values stay.
float delta_in_0_360(float delta);

// The readers on the file's text.
ellipsometry_read_result read_ellipsometry_standard(const std::string& text, const ellipsometry_read_context& c);
ellipsometry_read_result read_ellipsometry_xy(const std::string& text, const ellipsometry_read_context& c);
ellipsometry_read_result read_ellipsometry_mm302(const std::string& text, const ellipsometry_read_context& c);
ellipsometry_read_result read_ellipsometry_jasco_m150(const std::string& text, const ellipsometry_read_context& c);
ellipsometry_read_result read_ellipsometry_sopra_ascii(const std::string& text, const ellipsometry_read_context& c);
ellipsometry_read_result read_ellipsometry_sopra_pae(const std::string& text, const ellipsometry_read_context& c);
ellipsometry_read_result read_ellipsometry_horiba(const std::string& text, const ellipsometry_read_context& c);
ellipsometry_read_result read_ellipsometry_wvase32(const std::string& text, const ellipsometry_read_context& c);

// One subfile of a multi-spectrum SPC file (SpectraRay exports), as the
// spectrum formats read it: the spectrum, the file's number of subfiles and
// the subfile's parameter (the angle of incidence).
struct spc_subfile {
  int subfiles = 0;
  float parameter = 0.0f;
  float min = 0.0f, max = 0.0f;
  std::vector<float> values;
};
using spc_subfile_reader = std::function<std::optional<spc_subfile>(const std::string& path, int subfile)>;

// Import dialog of the ellipsometry window (filter index from 1).
struct ellipsometry_format_entry {
  int index;
  const char* filter_text;
  const char* pattern;
};
const std::vector<ellipsometry_format_entry>& ellipsometry_import_formats();
const std::vector<ellipsometry_format_entry>& ellipsometry_export_formats();
