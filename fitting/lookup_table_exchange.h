#pragma once
// Lookup tables of (x, y) points read from and written to the workbook's
// active worksheet (cells 1-based). A table is read from a start cell
// stepping along a row or a column while the x cell's text is not empty;
// y stands at a fixed offset from x. Reading needs at least two points and
// sorts the pairs by x ascending; otherwise the caller's table stays.

#include <string>
#include <vector>

class workbook_service;

inline constexpr const char* lookup_table_too_few_points = "Warning: not enough data points to create lookup table!";

struct lookup_table_cells {
  int x_row = 1, x_col = 1;  // first x cell
  int y_row = 1, y_col = 2;  // first y cell
  bool along_row = false;    // step to the next column (else to the next row)
};

// The pairs found; fewer than two points give the warning (when `warn`) and
// false, leaving x and y unchanged.
bool read_lookup_table(workbook_service& book, const lookup_table_cells& cells, std::vector<float>& x,
                       std::vector<float>& y, bool warn = true);
void write_lookup_table(workbook_service& book, const lookup_table_cells& cells, const std::vector<float>& x,
                        const std::vector<float>& y);
// Sorts the pairs by x ascending, pairs of equal x keeping their order.
void sort_lookup_table(std::vector<float>& x, std::vector<float>& y);
