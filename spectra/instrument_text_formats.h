#pragma once
// Text files of instruments, programs and customers' measuring systems:
//
//   WVASE32      lines "type x angle value ..." of one spectrum type and one
//                angle; a unit line "nm", "eV", "um", "1/cm" or
//                "Angstroms" (no unit line: Angstroms). Written back by
//                export_wvase32 (date line, unit line, then per point
//                type, x, angle, value and 0 joined by tabs).
//   NanoCalc     "x, y" lines after a "[data]" line.
//   NanoSpec     two header lines, then items 2 (x) and 4 (value).
//   tec5         tab-separated; a single spectrum on lines 4 to count - 2
//                (optionally divided by the reference file ".t5r" of the
//                same name), or spectrum k of a file with "*** Spectra data
//                ***" and "*** Result data ***" lines in items 2k-1 and 2k.
//   UltraScan    comma-separated sample lines, with a header of "400 nm"
//                wavelength fields, or 40 values 360 .. 750 nm after a label.
//   Minolta      tab-separated sample lines, 39 values 360 .. 740 nm from the
//                column headed "360nm".
//   Hitachi      count, first x, last x, check value 3, two unused lines,
//                then the values.
//   WINDOW       glazing tables: "{" comment lines, then wavelength (micron),
//                T, front R, back R.
//   Quenta P     a "Wavelength;" line and a "Spectrum;" line, each followed
//                by a line of semicolon-separated numbers.
//   Quenta and Ostrand ex-situ files (batch callers: one spectrum of one
//                sample position, result true when found).
//   Customer formats 1 to 5.
//
// Every reader works on the whole text and changes nothing unless it gives
// a result; where a file holds several spectra and the caller passes 0, the
// user is asked through the user-interaction service (unattended: the
// default answer).

#include <optional>
#include <string>
#include <string_view>

#include "spectra/spectrum_formats.h"

inline constexpr const char* customer_structure_message =
    "Unexpected file structure - please report problem to Orvane!";

// WVASE32. An empty type is asked for ("Import WVASE32 data", default "uT");
// a negative angle takes the angle of the first matching line.
spectrum_import_result read_wvase32_text(std::string_view text, std::string spectrum_type, float angle);
// The whole file; x, angle and value with widths 5, 4, 8 and decimals 3, 1, 5.
std::string wvase32_text(const spectrum_record& spectrum, const std::string& spectrum_type, float angle);
export_result export_wvase32_file(const std::string& path, const spectrum_record& spectrum,
                                  const std::string& spectrum_type, float angle);

spectrum_import_result read_nanocalc_text(std::string_view text);
spectrum_import_result read_nanospec_text(std::string_view text);
// reference: the text of the ".t5r" file, when the caller reads one.
spectrum_import_result read_tec5_text(std::string_view text, int spectrum,
                                      const std::optional<std::string>& reference);
// The reference file of a tec5 file: the same name with the extension ".t5r".
std::string tec5_reference_path(const std::string& path);

spectrum_import_result read_ultrascan_text(std::string_view text, int spectrum);
spectrum_import_result read_minolta_text(std::string_view text, int subfile);
spectrum_import_result read_hitachi_text(std::string_view text);

// spectrum_index 1 transmittance, 2 front reflectance, 3 back reflectance.
spectrum_import_result read_window_text(std::string_view text, int spectrum_index, const std::string& file_name);
spectrum_import_result read_quenta_p_text(std::string_view text);

// The ex-situ readers give data only when they found and read the spectrum.
std::optional<spectrum_import> quenta_exsitu_text(std::string_view text, const std::string& spectrum_name,
                                                  int position);
std::optional<spectrum_import> quenta_IIC_exsitu_text(std::string_view text, const std::string& spectrum_name,
                                                      int position);
// The form-based spectrum's reader: the table below the second line naming
// the spectrum, y in comma item position + first_position_column.
std::optional<spectrum_import> ostrand_exsitu_text(std::string_view text, const std::string& spectrum_name,
                                                   int position, int first_position_column,
                                                   import_messages& messages);
// The non-visual spectrum's reader: the name searched from the 30th line on,
// y in comma item position + 4.
std::optional<spectrum_import> ostrand_exsitu_text_nv(std::string_view text, const std::string& spectrum_name,
                                                      int position, import_messages& messages);

spectrum_import_result read_special_1_text(std::string_view text);
spectrum_import_result read_special_2_text(std::string_view text);
spectrum_import_result read_special_3_text(std::string_view text);
spectrum_import_result read_special_4_text(std::string_view text, int spectrum);
spectrum_import_result read_special_5_text(std::string_view text, int spectrum);

// Field hooks of the ex-situ readers: read the file, and on success put
// the spectrum into the field; true when found and read.
bool exsitu_file_text(const std::string& path, std::string& text);
template <class Field>
bool quenta_exsitu_import(Field& field, const std::string& path, const std::string& spectrum_name, int position) {
  std::string text;
  if (!exsitu_file_text(path, text)) return false;
  std::optional<spectrum_import> data = quenta_exsitu_text(text, spectrum_name, position);
  if (!data) return false;
  apply_spectrum_import(field, *data);
  return true;
}
template <class Field>
bool quenta_IIC_exsitu_import(Field& field, const std::string& path, const std::string& spectrum_name,
                              int position) {
  std::string text;
  if (!exsitu_file_text(path, text)) return false;
  std::optional<spectrum_import> data = quenta_IIC_exsitu_text(text, spectrum_name, position);
  if (!data) return false;
  apply_spectrum_import(field, *data);
  return true;
}
template <class Field>
bool ostrand_exsitu_import(Field& field, const std::string& path, const std::string& spectrum_name, int position,
                           int first_position_column) {
  std::string text;
  if (!exsitu_file_text(path, text)) return false;
  import_messages messages;
  std::optional<spectrum_import> data =
      ostrand_exsitu_text(text, spectrum_name, position, first_position_column, messages);
  messages.show();
  if (!data) return false;
  apply_spectrum_import(field, *data);
  return true;
}
// The non-visual spectrum's variant (no success result in its callers; true
// when the field took the data).
template <class Field>
bool ostrand_exsitu_import(Field& field, const std::string& path, const std::string& spectrum_name, int position) {
  std::string text;
  if (!exsitu_file_text(path, text)) return false;
  import_messages messages;
  std::optional<spectrum_import> data = ostrand_exsitu_text_nv(text, spectrum_name, position, messages);
  messages.show();
  if (!data) return false;
  apply_spectrum_import(field, *data);
  return true;
}
