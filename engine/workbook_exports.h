#pragma once
// The results of many samples in the one workbook, one sample per column
// (the first column from 2 on whose row-2 cell is empty), with the row
// titles in column 1: "Data acquisition results" (sample, final numbers,
// per spectrum its unit and measured points) and "Fit results" (sample,
// deviation, measured files, fit parameters, optical functions, final
// numbers); and the optical constants of a material appended as a sheet
// to a spreadsheet file.

#include <string>

class TVEXOR_98_main;
class workbook_service;

inline constexpr const char* worksheet_mismatch_question =
    "Worksheet format does not match the present configuration! Erase the worksheet?";
inline constexpr const char* no_data_written_message = "No data written to the worksheet!";

// mode 0 header only, 1 a column (asks before replacing a header that does
// not match), 2 a column (replaces such a header without asking); other
// modes do nothing. False when nothing was written.
bool export_data_acquisition_results_to_workbook(TVEXOR_98_main& m, int mode);
bool export_fit_results_to_workbook(TVEXOR_98_main& m);
// The sheet named after the sample description: wavelength (nm, 2
// decimals), n and k (5 decimals) of every point of the material.
bool append_material_data_to_excel_file(TVEXOR_98_main& m, const std::string& material, const std::string& file);
