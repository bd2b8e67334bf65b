#pragma once
// Perkin-Elmer spectrum files.
//
// import_perkin_elmer (".sp") reads three binary layouts, told apart by the
// first bytes:
//   "PEPE"  the block layout of the instruments' current software: a
//           40-byte description, then blocks of (int16 id, int32 size,
//           body). Block 120 is the data set; its members (int16 id, int32
//           size, body starting with a 16-bit type tag) give the abscissa
//           range (id -29838: two doubles, first and last x), the point
//           count (-29835: int32), the x label (-29833: counted text) and
//           the values (-29828: uint32 byte count, then doubles). The x
//           label ("nm", "cm-1" ...) becomes the field's unit; a label that
//           names no unit this program knows refuses the file.
//   "PE "   a header layout: text lines after "#GR" (three skipped, then
//           factor G4, offset G5, first x G6, step G7, count G8, three
//           skipped lines and "#DATA"), then int32 values y = v * G4 + G5,
//           the first belonging to G6, the largest x.
//   other   the fixed 512-byte layout that export_sp writes: int32 N at 10,
//           int32 max*100 at 14, int32 min*100 at 18, int32 divisor at 28,
//           int32 numerator at 252, N int32 values from 512, each times
//           numerator * 0.0001 / divisor.
// import_pe_ascii reads x-y pairs after a "#DATA" line.
//
// Every offset, count and length is checked against the file before it is
// used; a file that does not hold what its header announces gives no data
// and a message, so the caller's field stays as it was.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/spectrum_formats.h"

class object_stream;

inline constexpr const char* pe_damaged_message =
    "The Perkin-Elmer file is damaged: it ends before the data its header announces.";
inline constexpr const char* pe_no_points_message = "The Perkin-Elmer file holds no data points.";
inline constexpr const char* pe_no_data_set_message = "The Perkin-Elmer file holds no data set.";
inline constexpr const char* pe_invalid_scale_message =
    "The Perkin-Elmer file is damaged: its range or value scale is not a finite number.";

// import_perkin_elmer on the bytes of a file.
spectrum_import_result read_perkin_elmer_bytes(std::string_view bytes);

// import_pe_ascii on the text of a file: pairs after the "#DATA" line, tab
// or blank separated, a comma read as the decimal point; at least 3 pairs;
// resampled with one grid point per pair.
spectrum_import_result read_pe_ascii_text(std::string_view text);

// write_sp_header: the 512 header bytes of the fixed layout; returns the
// value scale s (2^-22).
float write_sp_header(object_stream& stream, const spectrum_record& spectrum);
// The whole fixed-layout file: header, then per value the int32 nearest to
// value / s (limited to the int32 range, NaN written as 0).
std::vector<std::uint8_t> sp_file_bytes(const spectrum_record& spectrum);
// export_sp: writes the file by the atomic replacement; fewer than 2 points
// write nothing ("Warning: no output to file!").
export_result export_sp_file(const std::string& path, const spectrum_record& spectrum);
