#pragma once
// Workbook cells of fuzz input: lines of tab-separated cells written from A1
// into the active sheet of a private workbook (at most 64 rows and 16
// columns; empty cells stay empty).

#include <cstddef>
#include <string>
#include <string_view>

#include "spectra/column_text_import.h"
#include "views/report_window.h"

namespace fuzz_support {

inline void fill_cells(Treport_window& book, std::string_view text) {
  const std::string sheet = book.active_sheet_name();
  int row = 1;
  for (const std::string& line : split_text_lines(text)) {
    if (row > 64) break;
    int col = 1;
    std::size_t start = 0;
    while (col <= 16) {
      const std::size_t tab = line.find('\t', start);
      const std::string cell = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      if (!cell.empty()) book.write_cell_text(sheet, row, col, cell);
      ++col;
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    ++row;
  }
}

}  // namespace fuzz_support
