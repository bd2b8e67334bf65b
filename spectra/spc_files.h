#pragma once
// SpectraCalc files ".spc": binary spectra, little-endian.
//
// New layout (version byte 75, "K"): a main header of 512 bytes
//   0 flags (bit 0: values of 16 bits; bit 7: an x array of N Singles
//     follows the header)
//   1 version 75 | 2 experiment type | 3 exponent e
//   4 int32 N | 8 double first x | 16 double last x | 24 int32 subfile count
//   28 x type | 29 y type | 248 uint32 offset of the log block (0: none)
// then the optional x array, then per subfile a 32-byte subheader (byte 1
// the subfile's exponent, bytes 4 to 7 its z value, a Single) and N values.
// The exponent e of a file of one spectrum is the header's; in a multifile
// (flags bit 2, or more than one subfile) every subfile has its own, and a
// subfile exponent of 128 marks Singles there. With e = 128 the values are
// Singles; otherwise int32 scaled as y = int32 * 2^e / 2^32, or with flags
// bit 0 int16 scaled as y = int16 * 2^e / 2^16, e read as a signed byte.
// The x type declares the unit of the positions (0 arbitrary: none; 1
// wavenumbers, 2 micrometres, 3 nanometres, 14 electronvolts; any other
// refuses the file with a message naming it), converted by the field hook to
// the unit of the spectrum the data go into; the y type declares the
// quantity of the values ("Absorbance", "Kubelka-Munk", "Transmittance" ...,
// the ordinate of spectrum_import), which the spectrum brings its values to
// or refuses. A multifile flagged "XYXY" (flags bit 6: every subfile
// carries its own x values) holds per subfile a subheader (byte 1 the
// subfile's exponent, bytes 4 to 7 its z value, bytes 16 to 19 its number
// of points m) followed by m x Singles and m values; its main N is the
// offset of a directory behind the subfiles (0: none). Its subfiles are
// read one at a time like those of other multifiles, each resampled onto
// its own grid; a subfile whose x values give no grid refuses the whole
// file. An x array (of the file or of a subfile) that falls
// strictly is reversed before the resampling.
// Old layout (version byte 77, "M"): a header of 256 bytes
//   0 flags (bit 2: multifile) | 2 int16 exponent (its low byte counts)
//   4 Single N | 8 Single first x | 12 Single last x | 16 x type
//   17 y type | 224 the 32-byte subheader of the first subfile
// then N values of 4 bytes, the high 16-bit word first, forming a signed
// int32 scaled as above. In a multifile every further subfile follows as a
// subheader and N such values, and each subfile is scaled by its own
// exponent; the header holds no subfile count, so the bytes after byte 224
// must be whole subfiles. An old-layout file flagged for values of 16 bits
// or x values, or whose exponent marks Singles, is refused, naming the form.
//
// Readers check every count against the bytes of the file before anything
// is read or allocated, and the end of the data against the directory and
// log block the header places behind them: a file that is short, damaged,
// of another kind or laid out otherwise than its header says gives no data
// and a message, so the caller's field stays as it was. Writers build the whole file in memory and
// replace the target atomically.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "spectra/spectrum_formats.h"

// The reader's messages.
inline constexpr const char* spc_unknown_version_message =
    "This is no SpectraCalc file: its version byte is neither 75 nor 77.";
inline constexpr const char* spc_damaged_message =
    "The SpectraCalc file is damaged: it ends before the data its header announces.";
inline constexpr const char* spc_data_overlap_message =
    "The SpectraCalc file is damaged: its data reach into the block its header places behind them.";
inline constexpr const char* spc_no_points_message = "The SpectraCalc file holds no data points.";
inline constexpr const char* spc_invalid_range_message =
    "The SpectraCalc file is damaged: its spectral range is not a finite number.";
// An old-layout file of a form the reader does not take ("values of 16 bits",
// "Singles", "x values").
std::string spc_old_layout_form_message(const std::string& form);

// Program-wide state of the last read (callers that walk all subfiles of a
// file read them): the subfile count, set to 1 at the start of every read
// and then to the count of the file, and the z value of the subfile read
// last.
extern std::int32_t spectracalc_no_subfiles;
extern float spectracalc_subfile_parameter;

// What a read found besides the spectrum.
struct spc_file_info {
  std::int32_t no_subfiles = 1;
  float subfile_parameter = 0.0f;  // z value of the subfile read
};

// How a read chooses its subfile.
enum class spc_subfile_choice {
  ask,    // import_spc: the question when the file holds several, x arrays resampled
  given,  // import_multi_spc: the given subfile, no question
};

// Reads the bytes of a file. With spc_subfile_choice::ask the subfile
// question runs through the user-interaction service (the last subfile
// unattended); with ::given `subfile` is read (1-based; outside 1 to the
// count the read is refused). An x array is resampled onto the grid (at most
// 10000 points). A first x above the last gives an ascending grid with the
// values reversed. `info` receives the subfile count and z value of a
// successful read.
spectrum_import_result read_spc_bytes(const std::uint8_t* data, std::size_t size, spc_subfile_choice choice,
                                      std::int32_t subfile = 1, spc_file_info* info = nullptr);

// The subfile question: caption "Select subfile", prompt "There are " + the
// count in three characters + " subfiles. Read from ", default the count;
// asked until the answer is an integer from 1 to the count. Cancel and an
// unattended process give the count.
std::int32_t ask_spc_subfile(std::int32_t count);

// import_spc / import_multi_spc on a file: read_spc_bytes on its content;
// both also set spectracalc_no_subfiles and spectracalc_subfile_parameter
// (and *info, when given, after a successful read). An unreadable file
// marks the result for a retry.
spectrum_import_result import_spc_file(const std::string& path, spc_file_info* info = nullptr);
spectrum_import_result import_multi_spc_file(const std::string& path, std::int32_t subfile,
                                             spc_file_info* info = nullptr);

// The exponent of export_spc: the smallest e (at most 126) for which the
// value of larger magnitude fits an int32 as 2^(32 - e) * value.
std::int32_t spc_exponent_for(const std::vector<float>& values);

// A new-layout file of one subfile: flags 0, version 75, the exponent, N,
// min, max, 1 subfile, zero bytes to 512, a zero subheader, then per value
// the int32 nearest to 2^(32 - e) * value (halves to even; limited to the
// int32 range, NaN written as 0).
std::vector<std::uint8_t> spc_file_bytes(float min, float max, const std::vector<float>& values,
                                         std::int32_t exponent);
// export_spc: the computed exponent.
std::vector<std::uint8_t> spc_file_bytes(const spectrum_record& spectrum);
// The exports of one part of a complex field: exponent 16 (int32 = 65536 *
// value) while every value fits, otherwise the computed exponent.
std::vector<std::uint8_t> spc_part_file_bytes(float min, float max, const std::vector<float>& values);

// Writes the bytes by the atomic replacement; "Error - file not exported!"
// on failure, the old file staying. An empty spectrum writes nothing
// ("Warning: no output to file!").
export_result export_spc_file(const std::string& path, const spectrum_record& spectrum);
export_result export_spc_part_file(const std::string& path, float min, float max, const std::vector<float>& values);

// export_re_spc / export_im_spc of a complex field (Tgeneric_complex_field,
// nv_generic_complex_field: members min, max, real_data, imag_data).
template <class ComplexField>
bool export_re_spc(const ComplexField& field, const std::string& path) {
  export_result r = export_spc_part_file(path, field.min, field.max, field.real_data);
  r.messages.show();
  return r.ok;
}
template <class ComplexField>
bool export_im_spc(const ComplexField& field, const std::string& path) {
  export_result r = export_spc_part_file(path, field.min, field.max, field.imag_data);
  r.messages.show();
  return r.ok;
}

// import_multi_spc of a spectrum field: the given subfile into the field
// (through the field's checks, as every file import); true when the field
// took it.
template <class Field>
bool import_multi_spc(Field& field, const std::string& path, std::int32_t subfile) {
  spectrum_import_result r = import_multi_spc_file(path, subfile);
  return take_spectrum_import(field, r);
}

// Test and fuzz entry: reads the bytes (subfile 1, and the last subfile when
// there are several) and, when they hold a spectrum, writes it with
// spc_file_bytes and reads that back: the grid must be the same and every
// finite value within the writer's resolution.
enum class spc_round_trip { refused, consistent, differs };
spc_round_trip spc_round_trip_check(const std::uint8_t* data, std::size_t size);
