#include "fitting/lookup_table_exchange.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/user_interaction.h"
#include "core/workbook_service.h"

namespace {
// A bound on the cells read, so that a workbook that reports text
// everywhere cannot make the reading run without end.
constexpr int max_lookup_points = 1000000;
}  // namespace

bool read_lookup_table(workbook_service& book, const lookup_table_cells& c, std::vector<float>& x,
                       std::vector<float>& y, bool warn) {
  const std::string sheet = book.active_sheet_name();
  std::vector<float> xs, ys;
  for (int i = 0; i < max_lookup_points; ++i) {
    const int dr = c.along_row ? 0 : i, dc = c.along_row ? i : 0;
    if (book.read_cell_text(sheet, c.x_row + dr, c.x_col + dc).empty()) break;
    xs.push_back(static_cast<float>(book.read_cell_number(sheet, c.x_row + dr, c.x_col + dc)));
    ys.push_back(static_cast<float>(book.read_cell_number(sheet, c.y_row + dr, c.y_col + dc)));
  }
  if (xs.size() < 2) {
    if (warn) user_interaction_service().show_message("Lookup table", lookup_table_too_few_points, message_kind::warning);
    return false;
  }
  sort_lookup_table(xs, ys);
  x = std::move(xs);
  y = std::move(ys);
  return true;
}

void write_lookup_table(workbook_service& book, const lookup_table_cells& c, const std::vector<float>& x,
                        const std::vector<float>& y) {
  const std::string sheet = book.active_sheet_name();
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t k = 0; k < n; ++k) {
    const int i = static_cast<int>(k);
    const int dr = c.along_row ? 0 : i, dc = c.along_row ? i : 0;
    book.write_cell_number(sheet, c.x_row + dr, c.x_col + dc, x[k]);
    book.write_cell_number(sheet, c.y_row + dr, c.y_col + dc, y[k]);
  }
}

// Neighbour swaps until a pass swaps nothing leave equal x in their order:
// the same as a stable sort, which is used for its n log n.
void sort_lookup_table(std::vector<float>& x, std::vector<float>& y) {
  const std::size_t n = std::min(x.size(), y.size());
  std::vector<std::pair<float, float>> pairs(n);
  for (std::size_t i = 0; i < n; ++i) pairs[i] = {x[i], y[i]};
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    // Not-a-number x last, so that the order stays strict.
    if (std::isnan(a.first)) return false;
    return std::isnan(b.first) || a.first < b.first;
  });
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = pairs[i].first;
    y[i] = pairs[i].second;
  }
}
