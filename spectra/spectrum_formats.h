#pragma once
// Spectrum files: the import and export tables chosen by dialog filter
// index, the standard text format ".std", x-y text, comma-separated text and
// xlsx workbook files.
//
// One reader and one writer per format serve both spectrum classes: they
// work on a spectrum_record (grid, values, unit, comment) and the field
// hooks at the end of this header move the record in and out of a field.
// Readers never change anything themselves: a file that does not parse
// gives no result and the field stays as it was. Writers build the whole
// file in memory and replace the target atomically (core/file_io.h), so a
// failed export leaves the old file.
//
// Text files are 8-bit (Windows-1252) with CR LF line ends; numbers are
// always written and read with "." (core/text_routines.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/spectral_units.h"
#include "spectra/column_text_import.h"

// A spectrum as the formats see it: values on min + (max - min) i / (n - 1).
struct spectrum_record {
  float min = 0.0f, max = 0.0f;
  std::vector<float> values;
  spec_unit_type unit = spec_unit_type::none;
  std::string comment;  // UTF-8

  std::int32_t no_points() const { return static_cast<std::int32_t>(values.size()); }
  // Grid position i, computed in double and rounded to Single; min when the
  // grid has fewer than 2 points.
  float xval(std::int32_t i) const;
};

// What a reader delivers: the grid always, the unit and comment only when
// the format names them, and whether the field counts as edited.
struct spectrum_import {
  spectrum_grid grid;
  std::optional<spec_unit_type> unit;
  std::optional<std::string> comment;
  bool marks_data_changed = false;
  // Texts of the graph's axes that a format names (JCAMP, Zeiss).
  std::optional<std::string> x_axis_unit_text, x_axis_text, y_axis_text;
  // The sample texts "SNM", "CNM" and "SFM" of an OPUS file.
  struct opus_texts {
    std::string snm, cnm, sfm;
  };
  std::optional<opus_texts> opus;
  // The angle of incidence a WVASE32 file gave its lines.
  std::optional<float> wvase32_file_angle;
  // The quantity the file declares for its values, as written ("%R",
  // "TRANSMITTANCE", "ABSORBANCE" ...), when it declares one.
  std::optional<std::string> ordinate;
  // The unit a file declares for its positions where the field it goes into
  // keeps its own unit (JCAMP-DX, SpectraCalc, JASCO): take_spectrum_import
  // converts the grid to the field's unit (bring_x_unit_to); a caller that
  // applies the data without that step gives the field this unit instead.
  std::optional<spec_unit_type> x_unit;
};

// What the x unit text of a file (JCAMP-DX ##XUNITS, JASCO XUNITS, a
// Perkin-Elmer x label) says, read by one rule for every reader. Letter
// case, blanks, brackets, commas and a leading quantity word ("Wavelength
// [nm]", "WAVELENGTH, NM", "Wavenumbers (cm-1)") do not matter; both code
// points of the micro sign (U+00B5, U+03BC, and the 8-bit 0xB5) read as "u".
//   unit          a spectral unit: 1/cm (cm-1, cm^-1, 1/cm, wavenumber(s)),
//                 nm (nanometer(s)), micron (um, micron(s), micrometer(s)),
//                 eV, THz
//   nothing       an empty text and "ARBITRARY" (units): nothing declared
//   not_spectral  times, frequencies, masses, volumes, pH, Raman shift,
//                 data points: the file is refused, naming the text
//   other         any other text: the positions are taken in the field's
//                 unit and the text goes to the axis, said on the board
struct x_unit_reading {
  enum class kind { nothing, unit, not_spectral, other } what = kind::nothing;
  spec_unit_type unit = spec_unit_type::none;
};
x_unit_reading read_x_unit_text(std::string_view text);
// The refusal of a file whose x unit is not spectral, naming it: "The file
// gives its x values in SECONDS, a unit this program does not know; it was
// not read."
std::string unknown_x_unit_message(std::string_view declared);
// A reader's x unit text into its import by read_x_unit_text: a unit
// becomes data.x_unit (converted to the field's unit on taking), or
// data.unit (the field takes the unit as it stands) when `field_takes_unit`;
// another text goes to the x axis's unit text with a board line naming it;
// a text that is not spectral puts the refusal into messages: false.
bool take_x_unit_text(spectrum_import& data, std::string_view text, import_messages& messages,
                      bool field_takes_unit = false);

// Brings the positions of an import whose file declares their unit
// (data.x_unit) to `own`, the unit of the spectrum the data go into. Each
// grid position x becomes x' = x_from_wavenumber_in(own,
// wavenumber_from_spectral_position(x, declared)) (for nm and 1/cm:
// lambda = 1e7 / nu), and the pairs are resampled onto an equidistant grid
// in `own` by the one resampling rule (a falling list reversed first); one
// board line says so, data.unit becomes `own` and an x axis unit text the
// file gave becomes the name of `own` ("nm"). A spectrum without a
// unit (none) takes the declared one unconverted. Positions at or below 0
// (a reciprocal unit has none there) refuse the import with a message:
// false, the data untouched.
bool bring_x_unit_to(spectrum_import& data, spec_unit_type own, import_messages& messages);

// What the measured data of a spectrum hold, for the ordinates files declare.
enum class measured_quantity { reflectance, transmittance, other };

// Brings imported values to what a measured spectrum of that quantity holds
// (fractions), by the ordinate the file declares: percent values are divided
// by 100 (unless the spectrum divides every import by 100 itself); absorbance A into a transmittance spectrum becomes T = 10^-A
// (decadic); each change is said on the message board, naming the spectrum.
// A declared quantity that cannot become the spectrum's (absorbance,
// transmittance or reflectance into another of them, or another quantity
// such as Kubelka-Munk or a single channel intensity) refuses the import
// with a message: false, the data untouched. Without a declared ordinate, or
// with one that names no such quantity, nothing changes.
bool bring_ordinate_to(spectrum_import& data, measured_quantity quantity, const std::string& spectrum_name,
                       bool divides_by_100_itself, import_messages& messages);

// The one check of measured data entering a spectrum, whatever the route
// (a file, the workbook, a database, automation): the positions brought to
// the spectrum's unit by the x unit the data declare (bring_x_unit_to), the
// values to the fractions of the spectrum's quantity by the ordinate they
// declare (bring_ordinate_to). False refuses the import with a message.
bool check_measured_import(spectrum_import& data, spec_unit_type unit, measured_quantity quantity,
                           const std::string& spectrum_name, bool divides_by_100_itself, import_messages& messages);

// Result of an import: the data, or nothing; the messages to show either way.
// `retry` marks failures that a second attempt may cure (the file could not
// be read, the workbook did not load).
struct spectrum_import_result {
  std::optional<spectrum_import> data;
  import_messages messages;
  bool retry = false;
  bool ok() const { return data.has_value(); }
};

// Widths and decimals of the text exports (field width and decimals of
// single_to_string), as the field stores them.
struct text_export_format {
  int x_size = 10, x_decimals = 5, y_size = 10, y_decimals = 5;
};

// ---------------------------------------------------------------------------
// Filter tables
// ---------------------------------------------------------------------------

enum class spectrum_family { form_based, non_visual };

struct spectrum_format_entry {
  int index;                  // dialog filter index, from 1
  const char* filter_text;    // "VEXOR standard format"
  const char* pattern;        // "*.std"
  bool available;             // false: the reader or writer is not built in this version
};

// The 27 import entries and 7 export entries, in dialog order. The two
// spectrum classes name a few entries differently.
const std::vector<spectrum_format_entry>& import_format_table(spectrum_family family);
const std::vector<spectrum_format_entry>& export_format_table(spectrum_family family);
// "text|pattern|text|pattern..." in table order.
std::string dialog_filter(const std::vector<spectrum_format_entry>& table);
// The entry of an index, or nothing outside the table.
const spectrum_format_entry* format_entry(const std::vector<spectrum_format_entry>& table, int index);
// "Import of \"JCAMP format\" files is not available in this version."
std::string format_not_available_message(const spectrum_format_entry& entry, bool import);

// Everything a reader may need besides the file.
struct spectrum_import_context {
  spectrum_family family = spectrum_family::form_based;
  std::string wvase32_spectrum_type;
  float wvase32_search_angle = -1.0f;
};

// Reads the text or bytes of a file (already in memory) with the reader of
// import index `index`: what import_spectrum_file does after reading the
// file, for the formats that need nothing else (fuzz targets and tests).
// `companion` is the text of a companion file where a format has one (the
// tec5 reference ".t5r"); empty otherwise.
spectrum_import_result import_spectrum_bytes(std::string_view bytes, int index, int option,
                                             const spectrum_import_context& context,
                                             const std::string& file_name = {},
                                             const std::optional<std::string>& companion = std::nullopt);

// Reads `path` with the reader of import index `index` (option: value
// column, spectrum or line number where the reader takes one). An index
// outside the table gives no data and no message.
spectrum_import_result import_spectrum_file(const std::string& path, int index, int option,
                                            const spectrum_import_context& context);

// import_action: up to five attempts while the failure is one that may pass,
// waiting 5 x 100 ms between them; after the fifth "Importing data failed 5
// times - I have given up!" is added to the messages.
spectrum_import_result import_spectrum_file_with_retries(const std::string& path, int index, int option,
                                                         const spectrum_import_context& context);
inline constexpr const char* import_given_up_message = "Importing data failed 5 times - I have given up!";

// ---------------------------------------------------------------------------
// Standard text format ".std"
//   line 1: min, 23 characters (" 1.00000000000000E+0003")
//   line 2: max, the same
//   line 3: point count, blank, number of data columns
//   line 4: comment
//   then one line per point: the value(s); when min = max the lines hold
//   x followed by the value(s) (pairs, resampled on reading).
// ---------------------------------------------------------------------------

// The whole file; the value fixed with y_decimals, right-aligned to y_size.
std::string standard_text(const spectrum_record& spectrum, int y_size, int y_decimals);

// Reads the standard format. column: the data column (1-based, counted
// after x for pairs); 0 asks the user through the user-interaction service
// when the file has more than one (default: the last column for values, 1
// for pairs). Refuses fewer than 2 points ("Number of data points incorrect
// !") and any read error ("Input operation failed !" followed by where and
// why: source, the line and the fault). A line must hold exactly the data
// columns that line 3 declares (and the x value before them for pairs): a
// file whose lines hold more or fewer numbers is refused, not read off by
// one. source names the file in messages.
spectrum_import_result read_standard_text(std::string_view text, int column, std::string_view source = {});

// The first fault of a standard text's structure in words ("line 7: \"abc\"
// is not a number"), none when it reads. A point count below 2 is left to
// the reader's own message.
std::optional<std::string> standard_text_fault(std::string_view text);

// The column question of a standard file of c > 1 data columns ("Standard
// file import"), asked until the answer is an integer from 1 to c; Cancel
// and an unattended process give the default (c for values, 1 for pairs).
int ask_standard_column(int c, bool pairs);

// The head of a standard text: minimum, maximum (equal when the lines hold
// x-y pairs), point count and comment, and the data column to read (the
// given one, or asked for as read_standard_text does).
struct standard_text_head {
  float min = 0.0f, max = 0.0f;
  std::int32_t points = 0;
  bool pairs = false;
  int column = 1;
  std::string comment;
};
// Reads the head of `text` from r. A read error, fewer than 2 points or more
// points than the text can hold put their message box into messages and
// give none.
std::optional<standard_text_head> read_standard_text_head(number_text_reader& r, std::string_view text, int column,
                                                          import_messages& messages);

// ---------------------------------------------------------------------------
// x-y and comma-separated text
// ---------------------------------------------------------------------------

// Per point x (x_size, x_decimals) directly followed by y (y_size,
// y_decimals); the blanks of the right alignment separate them.
std::string xy_text(const spectrum_record& spectrum, const text_export_format& format);
// Per point x "," y with the same widths.
std::string csv_text(const spectrum_record& spectrum, const text_export_format& format);
// export_csv_2: x and y each 12 characters with 6 decimals.
std::string csv_text_fixed(const spectrum_record& spectrum);

// ---------------------------------------------------------------------------
// Exports to files
// ---------------------------------------------------------------------------

inline constexpr const char* no_output_message = "Warning: no output to file!";
inline constexpr const char* not_exported_message = "Error - file not exported!";

struct export_result {
  bool ok = false;
  import_messages messages;
};

// Writes text (UTF-8 inside, converted to the 8-bit file text) by the
// atomic replacement; on failure "Error - file not exported!" goes to the
// board and the old file stays.
export_result write_text_file(const std::string& path, std::string_view text);

// The parameter dialogs of the text exports ("Standard data format
// parameters": y size and decimals; "x-y format (spreadsheet)" or, for the
// comma-separated file, "Comma separated text file": all four).
// The window library installs the dialog; without it (tests, hidden
// engines) the stored values are taken as confirmed. The handler returns the
// edited texts, nothing on Cancel.
struct export_dialog_request {
  std::string caption;
  std::vector<std::string> labels;
  std::vector<std::string> values;
};
using export_dialog_handler =
    std::function<std::optional<std::vector<std::string>>(const export_dialog_request&)>;
void set_export_dialog_handler(export_dialog_handler handler);
// The texts of an export dialog: the handler's answer (nothing after Cancel),
// or the request's values as they are when no handler is installed.
std::optional<std::vector<std::string>> run_export_dialog_texts(const export_dialog_request& request);

// Runs the dialog for the standard format (two entries) or the x-y / csv
// formats (four entries, captioned by the format chosen); stores the parsed
// integers into `format` and answers true, or answers false ("Warning: no
// output to file!" in messages) after Cancel or an entry that is no integer.
bool ask_standard_export_format(text_export_format& format, import_messages& messages);
bool ask_xy_export_format(text_export_format& format, import_messages& messages,
                          const std::string& caption = "x-y format (spreadsheet)");

// ---------------------------------------------------------------------------
// xlsx workbook files, through a private workbook of the workbook service
// ---------------------------------------------------------------------------

// Column A positions (x_decimals as cell format), column B values
// (y_decimals), from row 1; saved as "2007".
export_result export_xlsx_file(const std::string& path, const spectrum_record& spectrum, int x_decimals,
                               int y_decimals);
// Rows from 1 while columns A and B both hold numbers; at least 3 rows;
// resampled with at most 100000 points.
spectrum_import_result import_xlsx_file(const std::string& path);

// Export dispatch. Export index (save dialog, 1 to 7) or, for
// export_spectrum_file_by_import_index, the import numbering of
// export_to_file_2 (1 std, 2 xy, 4 spc, 5 sp, 27 xlsx).
struct spectrum_export_request {
  spectrum_record spectrum;
  text_export_format format;
  std::string wvase32_spectrum_type;  // the WVASE32 export's line type
  float wvase32_file_angle = -1.0f;   // and its angle
  int x_axis_decimals = 1, y_axis_decimals = 1;
  bool ask_parameters = true;  // the dialog writers; false for the silent ones
};
export_result export_spectrum_file(const std::string& path, int index, spectrum_export_request& request,
                                   spectrum_family family = spectrum_family::form_based);
export_result export_spectrum_file_by_import_index(const std::string& path, int import_index,
                                                   spectrum_export_request& request);

// ---------------------------------------------------------------------------
// Field hooks. Field is Tgeneric_y_field or nv_generic_y_field (public
// members min, max, y_data, no_points, comment, spectral_unit, data_changed,
// x_size, x_decimals, y_size, y_decimals, plotpara and set_data).
// ---------------------------------------------------------------------------

template <class Field>
spectrum_record spectrum_record_of(const Field& field) {
  spectrum_record r;
  r.min = field.min;
  r.max = field.max;
  r.values = field.y_data;
  r.unit = field.spectral_unit;
  r.comment = field.comment;
  return r;
}

template <class Field>
text_export_format text_export_format_of(const Field& field) {
  return {field.x_size, field.x_decimals, field.y_size, field.y_decimals};
}

template <class Field>
void store_text_export_format(Field& field, const text_export_format& f) {
  field.x_size = static_cast<decltype(field.x_size)>(f.x_size);
  field.x_decimals = static_cast<decltype(field.x_decimals)>(f.x_decimals);
  field.y_size = static_cast<decltype(field.y_size)>(f.y_size);
  field.y_decimals = static_cast<decltype(field.y_decimals)>(f.y_decimals);
}

// Writes an import into the field: the grid (min, max, change_no_points,
// y_data), then unit, comment and the edited flag where the reader set them.
template <class Field>
void apply_spectrum_import(Field& field, const spectrum_import& data) {
  field.set_data(data.grid.min, data.grid.max, data.grid.values);
  if (data.unit) field.spectral_unit = *data.unit;
  if (data.x_unit) field.spectral_unit = *data.x_unit;
  if (data.comment) field.comment = *data.comment;
  if (data.marks_data_changed) field.data_changed = true;
  if constexpr (requires { field.plotpara->x_axis->unit_str; }) {
    if (field.plotpara && field.plotpara->x_axis) {
      if (data.x_axis_unit_text) field.plotpara->x_axis->unit_str = *data.x_axis_unit_text;
      if (data.x_axis_text) field.plotpara->x_axis->text = *data.x_axis_text;
    }
    if (field.plotpara && field.plotpara->y_axis && data.y_axis_text) field.plotpara->y_axis->text = *data.y_axis_text;
  }
  if constexpr (requires { field.SNM_comment; }) {
    if (data.opus) {
      field.SNM_comment = data.opus->snm;
      field.CNM_comment = data.opus->cnm;
      field.SFM_comment = data.opus->sfm;
    }
  }
  if constexpr (requires { field.wvase32_file_angle; }) {
    if (data.wvase32_file_angle) {
      field.wvase32_file_angle = *data.wvase32_file_angle;
      field.wvase32_angle_detected = true;
    }
  }
}

// A read result into a field: the field's own check of the data (its
// declared ordinate, and the unit of the spectrum it belongs to) may refuse
// it; positions the file declares in another unit are converted to the
// field's; applied when taken; the messages shown either way. True when the
// field took new data.
template <class Field>
bool take_spectrum_import(Field& field, spectrum_import_result& r) {
  if constexpr (requires { field.import_check; }) {
    if (r.data && field.import_check && !field.import_check(*r.data, r.messages)) r.data.reset();
  }
  if (r.data && !bring_x_unit_to(*r.data, field.spectral_unit, r.messages)) r.data.reset();
  if (r.data) apply_spectrum_import(field, *r.data);
  r.messages.show();
  return r.ok();
}

// Makes every import into `field` (a field of measured values of
// `quantity` that other code resamples, such as a wizard's or a coating's
// import field) pass check_measured_import in the field's unit at the time.
// The check lives in the field and reads it: the field is not moved.
template <class Field>
void check_imports_as_measured(Field& field, measured_quantity quantity, std::string name) {
  field.import_check = [&field, quantity, name = std::move(name)](spectrum_import& data, import_messages& messages) {
    return check_measured_import(data, field.spectral_unit, quantity, name, false, messages);
  };
}

// import_data_from_file of a field: reads, applies on success, shows the
// messages; true when the field took new data.
template <class Field>
bool import_spectrum_into(Field& field, const std::string& path, int index, int option, spectrum_family family,
                          bool with_retries = false) {
  spectrum_import_context context;
  context.family = family;
  context.wvase32_spectrum_type = field.wvase32_spectrum_type;
  context.wvase32_search_angle = field.wvase32_search_angle;
  spectrum_import_result r = with_retries ? import_spectrum_file_with_retries(path, index, option, context)
                                          : import_spectrum_file(path, index, option, context);
  return take_spectrum_import(field, r);
}

// export of a field by export index; the dialog writers store the widths
// back into the field after a confirmed dialog.
template <class Field>
bool export_spectrum_from(Field& field, const std::string& path, int index, bool ask_parameters,
                          spectrum_family family) {
  spectrum_export_request request;
  request.spectrum = spectrum_record_of(field);
  request.format = text_export_format_of(field);
  if constexpr (requires { field.wvase32_file_angle; }) {
    request.wvase32_spectrum_type = field.wvase32_spectrum_type;
    request.wvase32_file_angle = field.wvase32_file_angle;
  }
  if (field.plotpara && field.plotpara->x_axis) request.x_axis_decimals = field.plotpara->x_axis->decimals;
  if (field.plotpara && field.plotpara->y_axis) request.y_axis_decimals = field.plotpara->y_axis->decimals;
  request.ask_parameters = ask_parameters;
  export_result r = export_spectrum_file(path, index, request, family);
  store_text_export_format(field, request.format);
  r.messages.show();
  return r.ok;
}
