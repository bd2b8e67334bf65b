#pragma once
// The edit window's model of a user-defined function (fitting/user_function.h):
// a formula-capable spectrum ("User function") whose grid, unit, plot
// settings and, for imported data, values are the function's while it is
// edited, with the window's source choice and "Active" switch.
//
// recalc: the source choice and the formula text go to the function (the
// formula parsed when used); then, unless the imported data are the source,
// value i := y(min + (max - min) i / (n - 1)) of the function. With imported
// data as the source the values are the data and stay as they are.
// take_back writes grid, unit, plot settings, switches and (for imported
// data) the values into the function: what closing the window does.
//
// Lookup-table exchange with the workbook's active sheet from its cursor
// (0-based row r, column c; the cursor cell is (r+1, c+1)):
//   columns: x in column c+1, y in column c+2, from row r+1 downwards
//   rows:    x in row r+1, y in row r+2, from column c+1 rightwards
// Imports read while the x cell holds text, need two points (else a warning
// and the table stays) and sort the pairs by x.

#include <string>

#include "fitting/user_function.h"
#include "spectra/formula_field.h"

class workbook_service;

class Tuser_function_display : public Ty_field {
 public:
  // The window set up for the function: formula, plot settings, grid, unit,
  // switches, and the imported data as values when they are the source.
  explicit Tuser_function_display(user_function& function);

  user_function* my_function = nullptr;  // not owned
  bool active = true;
  bool use_formula = true;
  bool use_lut = false;
  bool use_imported_data = false;

  void recalc() override;
  void take_back();

  bool import_lut_columns(workbook_service& book);
  bool import_lut_rows(workbook_service& book);
  void export_lut_columns(workbook_service& book) const;
  void export_lut_rows(workbook_service& book) const;

  // The spectrum, then the lookup-table points as symbols (frame mode 0,
  // line mode 14) with the same settings.
  void do_plot(drawing_surface& canvas) override;

  // "Report": every ladder entry as "i  value" followed by five blanks, a
  // line break after indexes 0, 10, 20, ...; then 100 draws as "k value"
  // and three blanks, a line break after every tenth.
  std::string ladder_report() const;
  std::string draws_report() const;
};
