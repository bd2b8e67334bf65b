// Workbook exchange of the spectra collector: block imports with resampling,
// the block exports and Update from a stored sheet and cell.

#include <algorithm>
#include <utility>
#include <vector>

#include "core/message_board.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"
#include "core/workbook_service.h"
#include "spectra/collector_main.h"
#include "spectra/spectrum_exchange.h"

namespace {

// Sorts the pairs ascending by x (after reversing a descending block) and
// resamples them onto n equidistant points from the smallest to the largest
// x: value k by linear interpolation between the pairs around x_k, the pair
// index only moving forward.
std::vector<float> resample_pairs(std::vector<std::pair<float, float>> pairs, float& lo, float& hi) {
  // The list must not be empty, since front() and pairs[0] are read without a check;
  // import_workbook_line passes at least three pairs. Pairs (1,10), (2,20), (4,40) give the grid
  // 1, 2.5, 4 and the values 10, 25, 40.
  const std::size_t n = pairs.size();
  lo = 1e10f, hi = -1e10f;
  for (const auto& p : pairs) lo = std::min(lo, p.first), hi = std::max(hi, p.first);
  // Reversing first matters for equal x: the stable sort keeps their order, so in a descending
  // block they end up as if the block had been read from its far end.
  if (pairs.front().first > pairs.back().first) std::reverse(pairs.begin(), pairs.end());
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<float> values(n);
  values[0] = pairs[0].second;
  std::size_t j = 1;
  for (std::size_t k = 1; k < n; ++k) {
    // Computed from k each time and in double, so that rounding errors do not add up along the
    // grid. The divisor needs n to be at least 2.
    const float xk = static_cast<float>(lo + (static_cast<double>(hi) - lo) * k / static_cast<double>(n - 1));
    while (j < n - 1 && pairs[j].first < xk) ++j;
    const auto& a = pairs[j - 1];
    const auto& b = pairs[j];
    // Equal neighbours would divide by zero. This happens, for example, when all x are the same: j
    // then stays at 1 and every value after the first is the y of the second pair.
    values[k] = b.first == a.first ? b.second : a.second + (xk - a.first) / (b.first - a.first) * (b.second - a.second);
  }
  return values;
}

}  // namespace

namespace {
// Pairs of one column (by_rows false: x in column col, y in column col + i,
// from row row + offset down) or of one row (x in row row, y in row row + i,
// from column col + offset right), up to the first empty y cell.
std::vector<std::pair<float, float>> read_pairs(workbook_service& book, const std::string& sheet, int row, int col,
                                                int offset, int i, bool by_rows) {
  // With row 5, col 2, offset 1, i 3 and by_rows false, the first pair takes x from row 6, column
  // 2 and y from row 6, column 5.
  std::vector<std::pair<float, float>> pairs;
  for (int k = offset;; ++k) {
    const int xr = by_rows ? row : row + k, xc = by_rows ? col + k : col;
    const int yr = by_rows ? row + i : row + k, yc = by_rows ? col + k : col + i;
    // Only the y cell is tested, so y columns of different lengths can share one x column.
    if (book.cell_is_empty(sheet, yr, yc)) break;
    pairs.emplace_back(static_cast<float>(book.read_cell_number(sheet, xr, xc)),
                       static_cast<float>(book.read_cell_number(sheet, yr, yc)));
  }
  return pairs;
}
}  // namespace

// Replaces the collector's current data with one resampled line of the sheet, holding as many
// points as pairs were read. With fewer than three pairs it returns before set_data.
bool Tcollector_main::import_workbook_line(workbook_service& book, const std::string& sheet, int row, int col,
                                           int offset, int i, bool by_rows) {
  std::vector<std::pair<float, float>> pairs = read_pairs(book, sheet, row, col, offset, i, by_rows);
  if (pairs.size() < 3) {
    show_error_message("Warning: not enough data points!");
    return false;
  }
  float lo = 0.0f, hi = 0.0f;
  std::vector<float> values = resample_pairs(std::move(pairs), lo, hi);
  set_data(lo, hi, std::move(values));
  // The unit is taken from object_name, not from a cell of the sheet.
  spectral_unit = unit_from_string(object_name);
  set_spectrum_axis();
  return true;
}

bool Tcollector_main::import_workbook_from_col(workbook_service& book, const std::string& sheet, int row, int col,
                                               int offset, int i) {
  return import_workbook_line(book, sheet, row, col, offset, i, false);
}

bool Tcollector_main::import_workbook_from_row(workbook_service& book, const std::string& sheet, int row, int col,
                                               int offset, int i) {
  return import_workbook_line(book, sheet, row, col, offset, i, true);
}

// The y columns are counted in the first row of the block, up to the first empty cell: with B1 and
// C1 filled and D1 empty, a block at A1 takes two passes. The result counts the copies that
// copy_to_new_object confirmed; 0 also stands for a missing workbook.
int Tcollector_main::Import_x_y1y2_from_data_columns(const std::string& sheet, int row, int col) {
  workbook_service* book = report_window();
  if (!book) return 0;
  int added = 0;
  for (int i = 1; !book->cell_is_empty(sheet, row, col + i); ++i) {
    // Each column passes through the collector's own data, so it has to be copied before the next
    // pass overwrites it.
    import_workbook_from_col(*book, sheet, row, col, 0, i);
    if (copy_to_new_object("Column " + std::to_string(i))) ++added;
  }
  update_plot();
  return added;
}

int Tcollector_main::Import_p1p2_x_y1y2_from_data_columns(const std::string& sheet, int row, int col) {
  workbook_service* book = report_window();
  if (!book) return 0;
  // The corner cell, above the x column, supplies the text of the parameter axis.
  p_axis->text = book->read_cell_text(sheet, row, col);
  int added = 0;
  for (int i = 1; !book->cell_is_empty(sheet, row, col + i); ++i) {
    // Offset 1 starts x and y one row lower, because the row itself holds the headings, which go
    // to copy_to_new_object_3 as text.
    import_workbook_from_col(*book, sheet, row, col, 1, i);
    if (copy_to_new_object_3("Column " + std::to_string(i), book->read_cell_text(sheet, row, col + i))) ++added;
  }
  // Sorting waits until all columns are in; list and mode are both settled before the redraw.
  list->sort();
  list->update_lists();
  parameter.mode = 2;
  update_plot();
  return added;
}

int Tcollector_main::Import_x_y1y2_from_data_rows(const std::string& sheet, int row, int col) {
  workbook_service* book = report_window();
  if (!book) return 0;
  int added = 0;
  for (int i = 1; !book->cell_is_empty(sheet, row + i, col); ++i) {
    import_workbook_from_row(*book, sheet, row, col, 0, i);
    if (copy_to_new_object("Row " + std::to_string(i))) ++added;
  }
  update_plot();
  return added;
}

// Reads the layout that export_workbook_row writes: x in the first row, one entry per row below
// it, its parameter in the first column.
int Tcollector_main::Import_p1p2_x_y1y2_from_data_rows(const std::string& sheet, int row, int col) {
  workbook_service* book = report_window();
  if (!book) return 0;
  int added = 0;
  for (int i = 1; !book->cell_is_empty(sheet, row + i, col); ++i) {
    import_workbook_from_row(*book, sheet, row, col, 1, i);
    if (copy_to_new_object_3("Row " + std::to_string(i), book->read_cell_text(sheet, row + i, col))) ++added;
  }
  list->sort();
  list->update_lists();
  parameter.mode = 1;
  update_plot();
  return added;
}

bool Tcollector_main::import_xy_downwards() {
  workbook_service* book = report_window();
  if (!book) return false;
  spectrum_import_result r = import_workbook(*book);
  // The data are dereferenced below, so a good status alone is not enough.
  const bool ok = r.ok() && r.data;
  if (ok) {
    apply_spectrum_import(*this, *r.data);
    copy_to_new_object("Workbook");
  } else {
    show_error_message("Error occured during reading data !");
  }
  update_plot();
  return ok;
}

// Unlike in import_xy_downwards, a missing workbook also ends in the error message and a redraw.
bool Tcollector_main::import_xy_from_left_to_right() {
  workbook_service* book = report_window();
  bool ok = false;
  if (book) {
    spectrum_import_result r = import_workbook_row(*book);
    ok = r.ok() && r.data;
    if (ok) {
      apply_spectrum_import(*this, *r.data);
      copy_to_new_object("Workbook");
    }
  }
  if (!ok) show_error_message("Error occured during reading data !");
  update_plot();
  return ok;
}

namespace {
// The block downwards at A1: grid positions in column 1 from row 2, one
// column per entry with its heading in row 1 and its values below.
template <class Heading>
void write_block_downwards(Tcollector_main& c, workbook_service& book, const Heading& heading) {
  const std::string sheet = book.active_sheet_name();
  // Three decimals more than the axis setting: an axis with 2 decimals writes with 5.
  const int xd = c.plotpara->x_axis->decimals + 3, yd = c.plotpara->y_axis->decimals + 3;
  for (std::int32_t k = 0; k < c.no_points; ++k)
    book.write_cell_number_and_format(sheet, k + 2, 1, equidistant_position(c.min, c.max, c.no_points, k), xd);
  std::vector<float> values;
  for (int j = 0; j < c.list->count(); ++j) {
    heading(sheet, j);
    // Every entry is requested on the collector's own grid and in its unit, so that its values
    // line up with the positions in column 1.
    c.list->give_selected_field(j, c.no_points, c.min, c.max, c.spectral_unit, values);
    // Bounded by the values received rather than by no_points, so a shorter result leaves the rest
    // of its column unwritten.
    for (std::size_t k = 0; k < values.size(); ++k)
      book.write_cell_number_and_format(sheet, static_cast<int>(k) + 2, j + 2, values[k], yd);
  }
  book.grid_update();
}
}  // namespace

// Uses the parameter of each entry as heading and writes nothing to cell A1.
void Tcollector_main::export_workbook() {
  workbook_service* book = report_window();
  if (!book) return;
  const int pd = p_axis->decimals + 3;
  write_block_downwards(*this, *book, [&](const std::string& sheet, int j) {
    book->write_cell_number_and_format(sheet, 1, j + 2, list->item(j).parameter, pd);
  });
}

void Tcollector_main::export_workbook_using_spectrumnames() {
  workbook_service* book = report_window();
  if (!book) return;
  book->write_cell_text(book->active_sheet_name(), 1, 1, unitstring_from_unit(spectral_unit));
  write_block_downwards(*this, *book, [&](const std::string& sheet, int j) {
    book->write_cell_text(sheet, 1, j + 2, list->item(j).name);
  });
}

void Tcollector_main::export_workbook_row() {
  workbook_service* book = report_window();
  if (!book) return;
  const std::string sheet = book->active_sheet_name();
  // The block starts at the workbook's current cell; row() and col() of 0 give the sheet cell 1,
  // 1. The corner itself is not written.
  const int r0 = book->row() + 1, c0 = book->col() + 1;
  for (std::int32_t k = 0; k < no_points; ++k)
    book->write_cell_number(sheet, r0, c0 + 1 + k, equidistant_position(min, max, no_points, k));
  std::vector<float> values;
  for (int j = 0; j < list->count(); ++j) {
    book->write_cell_number(sheet, r0 + 1 + j, c0, list->item(j).parameter);
    list->give_selected_field(j, no_points, min, max, spectral_unit, values);
    for (std::size_t k = 0; k < values.size(); ++k)
      book->write_cell_number(sheet, r0 + 1 + j, c0 + 1 + static_cast<int>(k), values[k]);
  }
  book->grid_update();
}

void Tcollector_main::open_workbook() {
  if (workbook_service* book = report_window()) book->show_as_form();
  else show_error_message("No workbook found!");
}

// Runs when either source flag is set, but only the workbook flag leads to an import. The checks
// go from sheet name to cell origin to source, and the first one that fails gives the message.
void Tcollector_main::update_from_workbook() {
  if (read_data_from_workbook || read_data_from_batch_control) {
    if (worksheet.empty()) {
      show_error_message("Cannot read from workbook - no worksheet defined.");
    } else if (cell_origin.empty()) {
      show_error_message("Cannot read from workbook - no cell origin defined.");
    } else if (!read_data_from_workbook) {
      show_error_message("Sorry - not yet implemented!");
    } else {
      int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
      // A single cell such as B3 stops before the ":" of a range.
      const int error = decompose_range_quiet(cell_origin, r1, c1, r2, c2);
      // Code 3 is accepted next to 0 because a single cell is enough: only r1 and c1 are used
      // below.
      if (error != 0 && error != 3) {
        show_error_message("Error in range conversion: " + std::to_string(error));
      } else if (workbook_service* book = report_window()) {
        // The list is emptied only after the origin was decoded and a workbook found, so a wrong
        // setting does not cost the existing entries.
        clearlist();
        // A number in the origin cell means the x values start right there; anything else is taken
        // as the corner of a block with a heading row.
        if (book->cell_contains_number(worksheet, r1, c1)) Import_x_y1y2_from_data_columns(worksheet, r1, c1);
        else Import_p1p2_x_y1y2_from_data_columns(worksheet, r1, c1);
      }
    }
  }
  update_plot();
}

void Tcollector_main::parameter_variation_finished_action() {
  if (update_data_after_parameter_variation) update_from_workbook();
}
