#pragma once
// The exports of a complex field (both classes): texts end with CR LF.
//   standard   "0.0", "0.0", "N 2", the comment, then per point x in the
//              23-character scientific form, real part (real_size,
//              real_decimals), imaginary part (imag_size, imag_decimals),
//              each followed by a blank (the zero limits mark pairs)
//   table      x (x_size, x_decimals), real part, imaginary part, blanks after each
//   x, n, k    the table with n + ik = sqrt(real + i imag), Im >= 0
//   no dialog  line "<unit> eps_real  eps_imag", then x (12, xd), real
//              (12, rd), imaginary (imag_size, id), blanks after each
//   DDSCAT     the field's name, "1 0 0 2 3", then the no-dialog table
//   NanoCalc   the name with blanks as underscores, the n,k line of 633 nm,
//              "first,last" whole wavelength inside the field (1101,149 when
//              none), "Table", the n,k lines of 150 .. 1100 nm (951 lines);
//              an n,k line is "lambda,n,k" with 0, 4 and 4 decimals
//   SPC        one part as a SpectraCalc file (exponent 16 while it fits)
//   workbook   x (2 decimals), real and imaginary part (4 decimals) down
//              from the selected cell of the active sheet
// A decimals setting below 0 writes that column in the scientific form.
// The dialog exports ask their settings first ("Export parameters",
// "Table export"); Cancel or an entry that is no integer writes nothing and
// says "Warning: no output to file!".

#include <string>

#include "spectra/complex_field.h"

class workbook_service;

inline constexpr const char* complex_no_output_message = "Warning: no output to file!";

template <class Field>
std::string complex_standard_text(const basic_complex_field<Field>& f);
template <class Field>
std::string complex_table_text(const basic_complex_field<Field>& f);
template <class Field>
std::string complex_table_x_n_k_text(const basic_complex_field<Field>& f);
template <class Field>
std::string complex_table_no_dialog_text(const basic_complex_field<Field>& f, int x_decimals, int real_decimals,
                                         int imag_decimals);
template <class Field>
std::string complex_ddscat_text(const basic_complex_field<Field>& f, int x_decimals, int real_decimals,
                                int imag_decimals);
template <class Field>
std::string complex_nanocalc_text(const basic_complex_field<Field>& f);

// The file operations; false when nothing was written.
template <class Field>
bool export_standard(basic_complex_field<Field>& f, const std::string& file);
template <class Field>
bool export_table(basic_complex_field<Field>& f, const std::string& file);
template <class Field>
bool export_table_x_n_k(basic_complex_field<Field>& f, const std::string& file);
template <class Field>
bool export_ddscat(basic_complex_field<Field>& f, const std::string& file);
template <class Field>
bool export_table_no_dialog(const basic_complex_field<Field>& f, const std::string& file, int x_decimals,
                            int real_decimals, int imag_decimals);
template <class Field>
bool export_ddscat_no_dialog(const basic_complex_field<Field>& f, const std::string& file, int x_decimals,
                             int real_decimals, int imag_decimals);
template <class Field>
bool export_nanocalc(const basic_complex_field<Field>& f, const std::string& file);
template <class Field>
bool export_re_spc(const basic_complex_field<Field>& f, const std::string& file);
template <class Field>
bool export_im_spc(const basic_complex_field<Field>& f, const std::string& file);
template <class Field>
void export_workbook(const basic_complex_field<Field>& f, workbook_service& book);
// By the save dialog's filter index: 1 standard, 2 table, 3 NanoCalc,
// 4 DDSCAT, 5 x, n, k (form class only).
template <class Field>
bool export_complex_by_filter_index(basic_complex_field<Field>& f, const std::string& file, int index);
