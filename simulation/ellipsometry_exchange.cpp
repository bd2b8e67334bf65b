/*
 * Moves Psi and Delta between an ellipsometry spectrum and workbook cells, client arrays or
 * Woollam text lines, and converts the measured channels in place. Each import collects points,
 * lets sort_and_resample put them on an equidistant grid and hands the result to
 * apply_measurement. The workbook and array imports change the spectrum only after these steps
 * succeed, while the Woollam import calls delete_measurement first. The conversions and the
 * folding of Delta call measured_channels_back_to_degrees before they touch a value, because their
 * formulas expect degrees.
 */
#include "simulation/ellipsometry_exchange.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "simulation/ellipsometry_files.h"
#include "simulation/ellipsometry_spectrum.h"

namespace {

constexpr double rad = std::numbers::pi / 180.0;

void not_enough(const std::string& caption) {
  user_interaction_service().show_message(caption, "Warning: not enough data points!", message_kind::warning);
}

// Reversal and stable exchange sort (the resampling's own steps 2 and 3).
void sort_points(std::vector<ellipsometry_point>& p) {
  // Only the two ends decide on the reversal. It also reverses points of equal x, and the stable
  // sort then keeps that reversed order.
  if (p.size() >= 2 && p.front().x > p.back().x) std::reverse(p.begin(), p.end());
  std::stable_sort(p.begin(), p.end(), [](const ellipsometry_point& a, const ellipsometry_point& b) { return a.x < b.x; });
}

}  // namespace

// Expects ascending positions. For 0, 1, 1.5 and 3 the span is 3 and the finest step 0.5, which
// gives 7 grid points. A repeated position makes the step zero; the function then returns false
// and leaves grid_points as it was.
bool finest_step_grid(const std::vector<ellipsometry_point>& p, int& grid_points) {
  const std::size_t n = p.size();
  if (n < 2) return false;
  const float span = p.back().x - p.front().x;
  float d = span;
  for (std::size_t i = 1; i < n; ++i) d = std::min(d, p[i].x - p[i - 1].x);
  if (!(d > 0.0f)) return false;
  // The count stays in double until it has been limited, so a tiny step cannot overflow the
  // conversion to int.
  const double count = std::trunc(static_cast<double>(span) / d) + 1.0;
  grid_points = static_cast<int>(std::min<double>(count, variant_grid_point_limit));
  return true;
}

// ---------------------------------------------------------------------------

bool TEllipsometry::import_workbook(workbook_service& book, bool convert) {
  const std::string sheet = book.active_sheet_name();
  // The cursor position is raised by one before it serves as a cell index. The exports do the
  // same, so an export can be read back from the same cursor cell.
  const int row0 = book.row() + 1, col0 = book.col() + 1;
  int count = 0;
  while (!trim(book.read_cell_text(sheet, row0 + count, col0)).empty()) ++count;
  // The x column alone sets the length: the block ends at the first blank x cell, and at least
  // three rows are needed.
  if (count <= 2) {
    not_enough(object_name);
    return false;
  }
  std::vector<ellipsometry_point> points;
  for (int k = 0; k < count; ++k) {
    ellipsometry_point p;
    p.x = static_cast<float>(book.read_cell_number(sheet, row0 + k, col0));
    const double psi = book.read_cell_number(sheet, row0 + k, col0 + 1);
    const double delta = book.read_cell_number(sheet, row0 + k, col0 + 2);
    // With convert set, the cells hold degrees: Psi 45 becomes 1 and Delta 60 becomes 0.5.
    p.psi = static_cast<float>(convert ? std::tan(psi * rad) : psi);
    p.delta = static_cast<float>(convert ? std::cos(delta * rad) : delta);
    points.push_back(p);
  }
  ellipsometry_measurement m;
  // The grid gets as many points as there were rows.
  if (!sort_and_resample(std::move(points), count, m)) {
    user_interaction_service().show_message(object_name, elli_zero_interval, message_kind::warning);
    return false;
  }
  apply_measurement(m);
  return true;
}

void TEllipsometry::export_workbook(workbook_service& book) {
  const std::string sheet = book.active_sheet_name();
  const int row0 = book.row() + 1, col0 = book.col() + 1;
  // No heading row is written, since import_workbook takes the first row as data.
  for (std::int32_t i = 0; i < no_points; ++i) {
    book.write_cell_number(sheet, row0 + i, col0, xval(i));
    book.write_cell_number(sheet, row0 + i, col0 + 1, y_data[static_cast<std::size_t>(i)]);
    book.write_cell_number(sheet, row0 + i, col0 + 2, delta_sim[static_cast<std::size_t>(i)]);
  }
}

void TEllipsometry::export_measured_data_to_workbook(workbook_service& book) {
  const std::string sheet = book.active_sheet_name();
  const int row0 = book.row() + 1, col0 = book.col() + 1;
  for (std::int32_t j = 0; j < no_exp_points; ++j) {
    // Positions are rebuilt from the range: 400 to 800 with 5 points gives 500 for j = 1. The
    // single-point case avoids a division by zero.
    const float x = no_exp_points > 1 ? exp_min + (exp_max - exp_min) * j / (no_exp_points - 1) : exp_min;
    book.write_cell_number(sheet, row0 + j, col0, x);
    book.write_cell_number(sheet, row0 + j, col0 + 1, psi_exp[static_cast<std::size_t>(j)]);
    book.write_cell_number(sheet, row0 + j, col0 + 2, delta_exp[static_cast<std::size_t>(j)]);
  }
}

bool TEllipsometry::import_measured_data_via_variants(int /*unused*/, const std::vector<double>& positions,
                                                      const std::vector<double>& psi,
                                                      const std::vector<double>& delta, const std::string& unit_name,
                                                      int conversion_option) {
  const std::size_t n = positions.size();
  if (n <= 2) {
    not_enough(object_name);
    return false;
  }
  // Arrays of unequal length would be read beyond their end.
  if (psi.size() < n || delta.size() < n) {
    user_interaction_service().show_message(object_name, "Error: the arrays of positions, Psi and Delta differ in length!",
                                            message_kind::error);
    return false;
  }
  std::vector<ellipsometry_point> p(n);
  for (std::size_t i = 0; i < n; ++i) {
    p[i] = {static_cast<float>(positions[i]), static_cast<float>(psi[i]), static_cast<float>(delta[i])};
    if (conversion_option == 1) {
      p[i].psi = static_cast<float>(std::tan(std::numbers::pi * psi[i] / 180.0));
      p[i].delta = static_cast<float>(std::cos(std::numbers::pi * delta[i] / 180.0));
    }
  }
  // finest_step_grid compares neighbours, so the points must be in order before it runs.
  sort_points(p);
  int grid = static_cast<int>(n);
  // A repeated position is no reason to refuse the data: after the warning the grid falls back to
  // one point per input value. Positions 100, 110, 110, 140 give 4 grid points.
  if (!finest_step_grid(p, grid)) {
    user_interaction_service().show_message(object_name, elli_zero_interval, message_kind::warning);
    grid = static_cast<int>(n);
  }
  ellipsometry_measurement m;
  if (!sort_and_resample(std::move(p), grid, m)) return false;  // all positions equal: nothing to grid
  apply_measurement(m);
  // The unit changes only once the data have been accepted.
  spectral_unit = unit_from_string(unit_name);
  return true;
}

bool TEllipsometry::import_from_woollam_lines(const std::vector<std::string>& lines) {
  delete_measurement();
  // Angles are compared as whole degrees, so a line at 69.6 belongs to a spectrum at 70.4. Lines
  // of slightly different angles can therefore end up in one measurement.
  const long target = std::lrint(incidence_angle);  // halves to even
  std::vector<ellipsometry_point> points;
  for (const std::string& line : lines) {
    float angle = 0, x = 0, psi = 0, delta = 0;
    if (!number_from_string(item_from_string(line, 3), angle) || std::lrint(angle) != target) continue;
    // Lines without readable numbers are passed over, so headings need no special treatment.
    if (!number_from_string(item_from_string(line, 2), x) || !number_from_string(item_from_string(line, 4), psi) ||
        !number_from_string(item_from_string(line, 5), delta))
      continue;
    points.push_back({x, psi, delta});
  }
  if (points.size() <= 1) {
    message_board_message(object_name + ": nothing to import for me!");
    return false;
  }
  const int n = static_cast<int>(points.size());
  ellipsometry_measurement m;
  if (!sort_and_resample(std::move(points), n, m)) {
    message_board_message(object_name + ": " + elli_zero_interval);
    return false;
  }
  // Psi and Delta in degrees, held in the display type's quantities.
  return apply_measurement(m, true);
}

// For Psi 45 and Delta 60 the channels become 1 and 0.5.
void TEllipsometry::convert_measured_to_tan_cos() {
  measured_channels_back_to_degrees();
  for (std::int32_t j = 0; j < no_exp_points; ++j) {
    psi_exp[static_cast<std::size_t>(j)] = static_cast<float>(std::tan(psi_exp[static_cast<std::size_t>(j)] * rad));
    delta_exp[static_cast<std::size_t>(j)] = static_cast<float>(std::cos(delta_exp[static_cast<std::size_t>(j)] * rad));
  }
}

// The sine keeps the sign of Delta, which the cosine loses: 60 and -60 give 0.866 and -0.866, but
// the same cosine 0.5.
void TEllipsometry::convert_measured_to_tan_sin() {
  measured_channels_back_to_degrees();
  for (std::int32_t j = 0; j < no_exp_points; ++j) {
    psi_exp[static_cast<std::size_t>(j)] = static_cast<float>(std::tan(psi_exp[static_cast<std::size_t>(j)] * rad));
    delta_exp[static_cast<std::size_t>(j)] = static_cast<float>(std::sin(delta_exp[static_cast<std::size_t>(j)] * rad));
  }
}

void TEllipsometry::convert_measured_to_cos2psi() {
  measured_channels_back_to_degrees();
  for (std::int32_t j = 0; j < no_exp_points; ++j) {
    // Both angles are read before either channel is overwritten, because the new Delta value needs
    // the old Psi as well. Psi 30 and Delta 60 give -0.5 and 0.433.
    const float p = 2.0f * static_cast<float>(psi_exp[static_cast<std::size_t>(j)] * rad);
    const double d = delta_exp[static_cast<std::size_t>(j)] * rad;
    psi_exp[static_cast<std::size_t>(j)] = -std::cos(p);
    delta_exp[static_cast<std::size_t>(j)] = static_cast<float>(std::sin(p) * std::cos(d));
  }
}

void TEllipsometry::force_delta_range_0_360() {
  measured_channels_back_to_degrees();
  for (float& d : delta_exp) d = delta_in_0_360(d);
}

void TEllipsometry::set_measured_channels_to(float value) {
  // A negative point count is treated as zero, which gives empty channels. The constant channels
  // span the simulation range min to max, not the earlier measured range.
  const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0));
  set_measured_data(min, max, std::vector<float>(n, value), std::vector<float>(n, value));
}
