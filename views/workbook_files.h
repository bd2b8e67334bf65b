#pragma once
// Spreadsheet files of the workbook: xlsx (Office Open XML in a zip
// container) and xls 97 (BIFF8 in a compound file). Readers fill a new model
// and report failure with a message; they never touch the caller's model.
// Writers produce the whole file in memory, so the caller can save it
// atomically.

#include <cstdint>
#include <string>
#include <vector>

#include "views/workbook_model.h"

// xlsx
bool write_xlsx(const workbook_model& book, std::vector<std::uint8_t>& out, std::string& error);
bool read_xlsx(const std::vector<std::uint8_t>& bytes, workbook_model& book, std::string& error);

// xls 97. The writer stores texts, numbers, number formats and worksheet
// names (at most 65536 rows and 256 columns; cells beyond are left out and
// reported in error while the result is still true); formulas are written
// as their results.
bool write_xls(const workbook_model& book, std::vector<std::uint8_t>& out, std::string& error);
bool read_xls(const std::vector<std::uint8_t>& bytes, workbook_model& book, std::string& error);

// Texts in XML and zip helpers shared by the writers and the tests.
std::string xml_escape(const std::string& text);
