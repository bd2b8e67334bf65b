/*
 * Turns a complex field into text tables, SPC bytes or workbook cells. The text functions only
 * build strings, and the export functions hand them to save_file_atomically. In the dialog
 * variants ask_settings first stores the user's column settings in the field and the text is
 * formatted from them afterwards, so the field carries the settings from dialog to file and keeps
 * them. export_complex_by_filter_index picks among these exports.
 */
#include "spectra/complex_field_exports.h"

#include <algorithm>
#include <cmath>

#include "core/complex_math.h"
#include "core/file_io.h"
#include "core/message_board.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/workbook_service.h"
#include "spectra/spc_files.h"
#include "spectra/spectrum_formats.h"

namespace {

constexpr const char* crlf = "\r\n";

// Fixed form (w, d), or the 23-character scientific form for d < 0.
std::string number(float v, int w, int d) { return d < 0 ? single_to_string(v, 23, -1) : single_to_string(v, w, d); }

template <class Field>
std::string field_name(const basic_complex_field<Field>& f) {
  return f.object_name;
}

// In n,k mode the columns keep the field's settings: n is written with real_size and
// real_decimals, k with imag_size and imag_decimals. An empty field gives an empty text.
template <class Field>
std::string table_lines(const basic_complex_field<Field>& f, bool as_nk) {
  std::string s;
  for (std::int32_t i = 0; i < f.no_points; ++i) {
    float a = f.real_val(i), b = f.imag_val(i);
    if (as_nk) {
      float n = 0, k = 0;
      // A stored pair of -3 and 4 becomes n = 1, k = 2, since (1 + 2i) squared is -3 + 4i.
      c_sqrt(a, b, n, k);
      a = n;
      b = k;
    }
    s += number(f.xval(i), f.x_size, f.x_decimals) + " " + number(a, f.real_size, f.real_decimals) + " " +
         number(b, f.imag_size, f.imag_decimals) + " " + crlf;
  }
  return s;
}

bool write_text(const std::string& file, const std::string& text) {
  return save_file_atomically(file, text.data(), text.size());
}

// The "n,k" line of a wavelength in nm from the field's interpolation.
template <class Field>
std::string nk_line(const basic_complex_field<Field>& f, int lambda) {
  float re = 0, im = 0, n = 0, k = 0;
  // interpol is asked in wavenumbers: 500 nm becomes 10000000 / 500 = 20000 cm-1. The root is
  // taken afterwards, so the stored parts are interpolated, not n and k.
  f.interpol(static_cast<float>(10000000.0 / lambda), re, im);
  c_sqrt(re, im, n, k);
  return trim(single_to_string(static_cast<float>(lambda), 5, 0)) + "," + trim(single_to_string(n, 6, 4)) + "," +
         trim(single_to_string(k, 6, 4));
}

// Asks the sizes and decimals (and the comment) of a dialog export; false
// after Cancel or an entry that is no integer.
template <class Field>
bool ask_settings(basic_complex_field<Field>& f, bool standard) {
  export_dialog_request r;
  if (standard) {
    r.caption = "Export parameters";
    r.labels = {"Real part: Size", "Real part: Decimals", "Imaginary part: Size", "Imaginary part: Decimals",
                "Comment:"};
    r.values = {std::to_string(f.real_size), std::to_string(f.real_decimals), std::to_string(f.imag_size),
                std::to_string(f.imag_decimals), f.comment};
  } else {
    r.caption = "Table export";
    r.labels = {"x: Column size",          "x: Decimals",          "Real part: Column size",
                "Real part: Decimals",     "Imaginary part: Column size", "Imaginary part: Decimals"};
    r.values = {std::to_string(f.x_size),     std::to_string(f.x_decimals),    std::to_string(f.real_size),
                std::to_string(f.real_decimals), std::to_string(f.imag_size), std::to_string(f.imag_decimals)};
  }
  const auto answer = run_export_dialog_texts(r);
  const std::size_t numbers = standard ? 4 : 6;
  // Entries are parsed into v and reach the field only when all are valid, so Cancel or a bad last
  // number leaves every setting unchanged. The comment, entry five of the standard dialog, skips
  // the integer check.
  std::vector<std::int32_t> v(numbers, 0);
  bool ok = answer.has_value();
  // ok comes first, so an absent answer is never read and the first bad entry ends the loop.
  // Negative integers pass; as decimals they select the scientific form.
  for (std::size_t i = 0; ok && i < numbers; ++i) ok = integer_from_string(trim((*answer)[i]), v[i]);
  if (!ok) {
    show_error_message(complex_no_output_message);
    return false;
  }
  if (standard) {
    f.real_size = v[0];
    f.real_decimals = v[1];
    f.imag_size = v[2];
    f.imag_decimals = v[3];
    f.comment = (*answer)[4];
  } else {
    f.x_size = v[0];
    f.x_decimals = v[1];
    f.real_size = v[2];
    f.real_decimals = v[3];
    f.imag_size = v[4];
    f.imag_decimals = v[5];
  }
  return true;
}

}  // namespace

// x ignores x_size and x_decimals and takes the 23-character form for every point, so the standard
// dialog has no entries for it.
template <class Field>
std::string complex_standard_text(const basic_complex_field<Field>& f) {
  std::string s = std::string("0.0") + crlf + "0.0" + crlf + std::to_string(f.no_points) + " 2" + crlf + f.comment + crlf;
  for (std::int32_t i = 0; i < f.no_points; ++i)
    s += single_to_string(f.xval(i), 23, -1) + " " + number(f.real_val(i), f.real_size, f.real_decimals) + " " +
         number(f.imag_val(i), f.imag_size, f.imag_decimals) + " " + crlf;
  return s;
}

template <class Field>
std::string complex_table_text(const basic_complex_field<Field>& f) {
  return table_lines(f, false);
}

template <class Field>
std::string complex_table_x_n_k_text(const basic_complex_field<Field>& f) {
  return table_lines(f, true);
}

// Decimals come from the arguments, not the field, while the imaginary width still comes from
// imag_size. A negative argument overrides the width too: xd = -1 gives x 23 characters instead of
// 12.
template <class Field>
std::string complex_table_no_dialog_text(const basic_complex_field<Field>& f, int xd, int rd, int id) {
  std::string s = unitstring_from_unit(f.spectral_unit) + " eps_real" + "  eps_imag" + crlf;
  for (std::int32_t i = 0; i < f.no_points; ++i)
    s += number(f.xval(i), 12, xd) + " " + number(f.real_val(i), 12, rd) + " " +
         number(f.imag_val(i), f.imag_size, id) + " " + crlf;
  return s;
}

// The unit line of the no-dialog table becomes the third line here, so the data start on line
// four, and a change to that table changes this format too.
template <class Field>
std::string complex_ddscat_text(const basic_complex_field<Field>& f, int xd, int rd, int id) {
  return field_name(f) + crlf + "1 0 0 2 3" + crlf + complex_table_no_dialog_text(f, xd, rd, id);
}

// The 951 table lines are written whatever the field covers; outside its range they hold what
// interpol gives there.
template <class Field>
std::string complex_nanocalc_text(const basic_complex_field<Field>& f) {
  // First and last whole wavelength whose wavenumber lies within the grid's.
  float lo = 0.0f, hi = 0.0f;
  if (f.no_points > 0) {
    // Wavenumbers fall as wavelengths rise, so an ascending nm grid has its larger wavenumber at
    // point 0; min and max order the ends for either direction.
    const float a = const_cast<basic_complex_field<Field>&>(f).wavenumber_from_point(0);
    const float b = const_cast<basic_complex_field<Field>&>(f).wavenumber_from_point(f.no_points - 1);
    lo = std::min(a, b);
    hi = std::max(a, b);
  }
  // Each start value lies one past the far end of 150 .. 1100, so the first hit replaces both and
  // no hit leaves 1101,149. Ends at 12500 and 25000 cm-1 give 400,800.
  int first = 1101, last = 149;
  for (int lambda = 150; lambda <= 1100; ++lambda) {
    const float nu = static_cast<float>(10000000.0 / lambda);
    if (f.no_points > 0 && nu >= lo && nu <= hi) {
      first = std::min(first, lambda);
      last = std::max(last, lambda);
    }
  }
  std::string s = replace_blanks_by_underscores(trim(field_name(f))) + crlf;
  s += nk_line(f, 633) + crlf;
  s += trim(integer_to_string(first, 4)) + "," + trim(integer_to_string(last, 4)) + crlf;
  s += std::string("Table") + crlf;
  for (int lambda = 150; lambda <= 1100; ++lambda) s += nk_line(f, lambda) + crlf;
  return s;
}

// The && fixes the order: the text is built after ask_settings has stored the new sizes, and
// Cancel leaves the file untouched. The other dialog exports rely on it too.
template <class Field>
bool export_standard(basic_complex_field<Field>& f, const std::string& file) {
  return ask_settings(f, true) && write_text(file, complex_standard_text(f));
}

template <class Field>
bool export_table(basic_complex_field<Field>& f, const std::string& file) {
  return ask_settings(f, false) && write_text(file, complex_table_text(f));
}

template <class Field>
bool export_table_x_n_k(basic_complex_field<Field>& f, const std::string& file) {
  return ask_settings(f, false) && write_text(file, complex_table_x_n_k_text(f));
}

// The decimals just stored in the field become arguments. The sizes entered for x and the real
// part are stored but do not enter this text, which uses 12 for both.
template <class Field>
bool export_ddscat(basic_complex_field<Field>& f, const std::string& file) {
  return ask_settings(f, false) && export_ddscat_no_dialog(f, file, f.x_decimals, f.real_decimals, f.imag_decimals);
}

template <class Field>
bool export_table_no_dialog(const basic_complex_field<Field>& f, const std::string& file, int xd, int rd, int id) {
  return write_text(file, complex_table_no_dialog_text(f, xd, rd, id));
}

template <class Field>
bool export_ddscat_no_dialog(const basic_complex_field<Field>& f, const std::string& file, int xd, int rd, int id) {
  return write_text(file, complex_ddscat_text(f, xd, rd, id));
}

template <class Field>
bool export_nanocalc(const basic_complex_field<Field>& f, const std::string& file) {
  return write_text(file, complex_nanocalc_text(f));
}

template <class Field>
bool export_re_spc(const basic_complex_field<Field>& f, const std::string& file) {
  const auto bytes = spc_part_file_bytes(f.min, f.max, f.real_data);
  return save_file_atomically(file, bytes.data(), bytes.size());
}

template <class Field>
bool export_im_spc(const basic_complex_field<Field>& f, const std::string& file) {
  const auto bytes = spc_part_file_bytes(f.min, f.max, f.imag_data);
  return save_file_atomically(file, bytes.data(), bytes.size());
}

// A cursor at row 4, column 2 puts point 0 in row 5, columns 3 to 5, and point i goes i rows
// lower. The sheet name is taken once, so the whole table goes to the sheet that was active at the
// start.
template <class Field>
void export_workbook(const basic_complex_field<Field>& f, workbook_service& book) {
  const std::string sheet = book.active_sheet_name();
  // The cursor is 0-based, the cells 1-based: from the cursor cell down.
  const int row = book.row() + 1, col = book.col() + 1;
  for (std::int32_t i = 0; i < f.no_points; ++i) {
    book.write_cell_number_and_format(sheet, row + i, col, f.xval(i), 2);
    book.write_cell_number_and_format(sheet, row + i, col + 1, f.real_val(i), 4);
    book.write_cell_number_and_format(sheet, row + i, col + 2, f.imag_val(i), 4);
  }
}

// Index 5 is refused for the non-form class before a dialog opens, because form_based is tested
// first. Unknown indexes give false without a message. NanoCalc is the one choice that asks for no
// settings.
template <class Field>
bool export_complex_by_filter_index(basic_complex_field<Field>& f, const std::string& file, int index) {
  switch (index) {
    case 1: return export_standard(f, file);
    case 2: return export_table(f, file);
    case 3: return export_nanocalc(f, file);
    case 4: return export_ddscat(f, file);
    case 5: return basic_complex_field<Field>::form_based && export_table_x_n_k(f, file);
    default: return false;
  }
}

// The templates are defined in this source file, so other files can link only the instantiations
// listed here. A new export or a changed signature needs its line in the macro, and a further
// field class needs one more use of it.
#define COMPLEX_EXPORTS(F)                                                                                       \
  template std::string complex_standard_text(const basic_complex_field<F>&);                                     \
  template std::string complex_table_text(const basic_complex_field<F>&);                                        \
  template std::string complex_table_x_n_k_text(const basic_complex_field<F>&);                                  \
  template std::string complex_table_no_dialog_text(const basic_complex_field<F>&, int, int, int);               \
  template std::string complex_ddscat_text(const basic_complex_field<F>&, int, int, int);                        \
  template std::string complex_nanocalc_text(const basic_complex_field<F>&);                                     \
  template bool export_standard(basic_complex_field<F>&, const std::string&);                                    \
  template bool export_table(basic_complex_field<F>&, const std::string&);                                       \
  template bool export_table_x_n_k(basic_complex_field<F>&, const std::string&);                                 \
  template bool export_ddscat(basic_complex_field<F>&, const std::string&);                                      \
  template bool export_table_no_dialog(const basic_complex_field<F>&, const std::string&, int, int, int);        \
  template bool export_ddscat_no_dialog(const basic_complex_field<F>&, const std::string&, int, int, int);       \
  template bool export_nanocalc(const basic_complex_field<F>&, const std::string&);                              \
  template bool export_re_spc(const basic_complex_field<F>&, const std::string&);                                \
  template bool export_im_spc(const basic_complex_field<F>&, const std::string&);                                \
  template void export_workbook(const basic_complex_field<F>&, workbook_service&);                               \
  template bool export_complex_by_filter_index(basic_complex_field<F>&, const std::string&, int);
COMPLEX_EXPORTS(Tgeneric_field)
COMPLEX_EXPORTS(nv_generic_field)
#undef COMPLEX_EXPORTS
