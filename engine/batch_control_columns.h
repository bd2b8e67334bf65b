#pragma once
// The measured spectra of the configuration exchanged with one sample column
// of the batch control's "Input spectra" sheet, the OPC writes that scripts
// and devices forward through the device list, and the automation step.
//
// "Input spectra" layout (rows and columns from 1): row 1 column c the
// sample heading (copied from "Results"); from row 3 one block per spectrum
// of the list: its name in column 1, then its points (x in column 1 with 2
// decimals, y in column c with 4 decimals), then one empty row. The x column
// is common to every sample column.
//
// "Input options" row k + 2 (k the spectrum's index from 0) holds from
// column 6 on triples of smoothing settings (lower and upper wavenumber,
// passes), ending at the first empty cell.

#include <cstdint>
#include <string>

class TVEXOR_98_main;

inline constexpr const char* input_spectra_sheet = "Input spectra";
inline constexpr const char* no_input_spectra_message = "Error: No input spectra found in batch control workbook!";

// Reads the measured data of every spectrum flagged for import from column c
// (x from column 1), each followed by its smoothing passes, then the
// transmittance and both reflectances of every measured plate (not glass
// coatings) in the blocks after the spectra. A block that does not read
// leaves that spectrum as it was; the row bookkeeping goes on, and `unread`
// (when given) counts such blocks. False when the workbook has no "Input
// spectra" sheet (reported).
bool import_all_spectra_from_batch_control_column(TVEXOR_98_main& m, int column, int* unread = nullptr);
// Writes the measured data of every spectrum of the list into column c.
void export_all_spectra_to_batch_control_column(TVEXOR_98_main& m, int column);

// Writes through the OPC client device of that name when the device list has
// one; otherwise nothing happens.
void opc_send_integer(TVEXOR_98_main& m, const std::string& device, const std::string& item, std::int32_t value);
void opc_send_boolean(TVEXOR_98_main& m, const std::string& device, const std::string& item, bool value);
