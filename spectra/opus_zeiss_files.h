#pragma once
// Bruker OPUS files and Zeiss spectrum files.
//
// OPUS (little-endian): int32 magic at 0, double version at 4, int32
// directory offset at 12, int32 entry count at 20. Directory entries of 12
// bytes: int32 type, int32 length (in 32-bit words), int32 offset. The type
// splits into bit fields (dir_block): 0-1 complex kind, 2-3 spectrum kind
// (dbsstyp), 4-8 parameter block kind (dbsparm: 1 data status, 10 sample
// origin), 10-16 data kind (dbsdata), 17-18 derivative, 19-20 extension
// (dbsextnd), 22 the integration bit. Parameter blocks are records of a
// 4-byte name, an int16 type, an int16 size in 16-bit words and the value,
// ended by "END". The data status block gives NPT (int32), FXV and LXV (the
// x of the first and the last stored value) and CSF (the factor of every
// value); the data block holds NPT Singles.
//
// A data block is chosen with spectrum kind 3 (then 1 or 2), data kind at
// least 1, parameter kind not 1, no extension and no integration bit, a
// later one replacing an earlier one; its data status block is the one of
// the same type with parameter kind 1 (else the last of that spectrum
// kind). Every offset, length and count is checked against the file.
//
// Zeiss: 8-bit text header lines ended by CR LF (keys "TYP=", "NCYCL=",
// "FIRSTX", "LASTX=", "NPOINT", "XUNITS", "YUNITS"; the line starting with
// "XYDATA" or "XDATA=" ends it), then Singles: with TYP 4 N x values, 10
// unused bytes and NCYCL blocks of N y values; otherwise the y blocks alone
// on the grid FIRSTX .. LASTX.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/spectrum_formats.h"

inline constexpr const char* opus_no_data_message = "This OPUS-File contains no valid data!";
inline constexpr const char* opus_old_structure_message =
    "This OPUS-File has an old structure - at the moment not readable !";
inline constexpr const char* opus_unknown_error_message =
    "An unknown error during reading the OPUS-File occured / please contact Orvane";
inline constexpr const char* zeiss_damaged_message =
    "The Zeiss file is damaged: it ends before the data its header announces.";
inline constexpr const char* zeiss_no_points_message = "The Zeiss file holds no data points.";

// One directory entry with its type split into the fields the reader uses.
struct dir_block {
  std::uint32_t type = 0;
  std::int32_t length = 0;  // 32-bit words
  std::int32_t offset = 0;
  int dbscplx = 0, dbsstyp = 0, dbsparm = 0, dbsdata = 0, dbsderiv = 0, dbsextnd = 0, integr_bit = 0;
};
dir_block split_dir_type(std::uint32_t type, std::int32_t length, std::int32_t offset);

// import_opus_partial on the bytes of a file: both limits negative read the
// whole spectrum, otherwise the points from wanted_min to wanted_max
// (wavenumbers). The unit is the one the data's DXU record names:
// wavenumbers ("WN", also without the record) or micrometres ("MI", read
// whole only); any other (data points, minutes ...) refuses the file,
// naming it. The comment is the sample name,
// two blanks, the sample form, two blanks, the chemist's name. The data
// kind of the chosen block is the declared ordinate ("ABSORBANCE",
// "TRANSMITTANCE", "REFLECTANCE", "KUBELKA-MUNK", "SINGLE CHANNEL" ...;
// transmittance and reflectance as fractions).
spectrum_import_result read_opus_bytes(std::string_view bytes, float wanted_min = -1.0f, float wanted_max = -1.0f);
// read_comment: the text of a named record of the sample origin block, or
// an empty text.
std::string read_opus_comment(std::string_view bytes, const std::string& name);

// import_zeiss on the bytes of a file; a file of several spectra asks which
// one ("Zeiss import"; unattended: the last).
spectrum_import_result read_zeiss_bytes(std::string_view bytes);
