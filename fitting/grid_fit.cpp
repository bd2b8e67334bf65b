#include "fitting/grid_fit.h"

#include <cstdint>
#include <string>

#include "core/file_io.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/fit_engine_services.h"
#include "fitting/fit_parameter_list.h"

bool show_grid_fit_progress = false;

namespace {
constexpr const char* grid_results_sheet = "Grid fit results";
}

int Tfit_parameter_list::grid_points_of_mode(std::int32_t mode) const {
  switch (mode) {
    case var_mode_grid_10:
      return 10;
    case var_mode_grid_20:
      return 20;
    case var_mode_grid_50:
      return 50;
    case var_mode_grid_100:
      return 100;
    case var_mode_grid_n:
      return user_defined_number_of_grid_points;
    default:
      return 0;
  }
}

float Tfit_parameter_list::evaluate_point() {
  if (!the_boss) return 0.0f;
  the_boss->update_data();
  return the_boss->fit_deviation();
}

void Tfit_parameter_list::fit_the_grid(int number_of_points) {
  if (!the_boss || grid_row < 1 || grid_row > no_fit_parameters()) return;
  const fit_parameter* fp = item(grid_row - 1);
  fit_state& fs = the_boss->fit_settings();
  fs.grid_test_min = fp->range_min;
  fs.grid_test_max = fp->range_max;
  fs.grid_test_para = grid_row;
  fs.grid_test_no_points = number_of_points;
  grid_test();
  the_boss->update_data();
  the_boss->update_plot();
  if (visible()) refresh_window();
}

int Tfit_parameter_list::grid_test() {
  if (!the_boss) return 0;
  fit_state& fs = the_boss->fit_settings();
  fit_parameter* fp = item(fs.grid_test_para - 1);
  const int n = fs.grid_test_no_points;
  if (!fp || n < 1) return 0;
  const float lo = fs.grid_test_min, hi = fs.grid_test_max;

  workbook_service* wb = gridfit_export_to_file ? the_boss->workbook() : nullptr;
  if (wb) {
    wb->make_sure_sheet_exists(grid_results_sheet);
    wb->select_sheet(grid_results_sheet);
    wb->clear_sheet();
    wb->write_cell_text(grid_results_sheet, 1, 1, "Fit deviation");
    for (int i = 0; i < no_fit_parameters(); ++i) wb->write_cell_text(grid_results_sheet, 1, i + 2, fit_parameter_name(i));
  }

  if (n == 1) {
    fp->best_value = fp->var_mode == var_mode_start_center ? (lo + hi) * 0.5f
                     : fp->var_mode == var_mode_start_high ? hi
                                                            : lo;
    fp->send_best_value();
    const float d = evaluate_point();
    if (wb) {
      wb->write_cell_number(grid_results_sheet, 2, 1, d);
      for (int i = 0; i < no_fit_parameters(); ++i) wb->write_cell_number(grid_results_sheet, 2, i + 2, fit_parameter_value(i));
    }
  } else {
    float best = 0.0f, winner = lo;
    for (int k = 0; k < n; ++k) {
      const float v = lo + static_cast<float>(k) * (hi - lo) / static_cast<float>(n - 1);
      fp->best_value = v;
      fp->send_best_value();
      const float d = evaluate_point();
      // The first value with the smallest deviation wins.
      if (k == 0 || d < best) {
        best = d;
        winner = v;
      }
      if (wb) {
        wb->write_cell_number(grid_results_sheet, k + 2, 1, d);
        for (int i = 0; i < no_fit_parameters(); ++i)
          wb->write_cell_number(grid_results_sheet, k + 2, i + 2, fit_parameter_value(i));
      }
    }
    fp->best_value = winner;
    fp->send_best_value();
  }
  fp->range_min = lo;
  fp->range_max = hi;
  return n;
}

int Tfit_parameter_list::do_all_grid_fits() {
  if (!the_boss) return 0;
  int count = 0;
  if (!gridfit_multidimensional) {
    fit_state& fs = the_boss->fit_settings();
    for (int i = 0; i < no_fit_parameters(); ++i) {
      const fit_parameter* fp = item(i);
      if (!var_mode_is_grid(fp->var_mode)) continue;
      fs.grid_test_min = fp->range_min;
      fs.grid_test_max = fp->range_max;
      fs.grid_test_para = i + 1;
      fs.grid_test_no_points = grid_points_of_mode(fp->var_mode);
      grid_test();
      count += fs.grid_test_no_points;
      the_boss->update_data();
    }
  } else {
    // Export of every point when asked for and a file was chosen.
    bool exporting = false;
    std::string out;
    if (gridfit_export_to_file && show_grid_fit_progress) {
      const auto file = user_interaction_service().save_file("Grid fit export", "All file types|*.*", gridfit_filename);
      if (file) {
        gridfit_filename = *file;
        exporting = true;
      }
    }

    gridfit_min.clear();
    gridfit_delta.clear();
    gridfit_n.clear();
    fitparameter_index.clear();
    gridfit_divisor.clear();
    std::int64_t divisor = 1;
    for (int i = 0; i < no_fit_parameters(); ++i) {
      const fit_parameter* fp = item(i);
      if (!var_mode_is_grid(fp->var_mode)) continue;
      const int n = std::max(1, grid_points_of_mode(fp->var_mode));
      gridfit_min.push_back(fp->range_min);
      gridfit_delta.push_back(n < 2 ? 0.0f : (fp->range_max - fp->range_min) / static_cast<float>(n - 1));
      gridfit_n.push_back(n);
      fitparameter_index.push_back(i);
      gridfit_divisor.push_back(static_cast<std::int32_t>(divisor));
      divisor *= n;
      if (divisor > std::int64_t{1} << 30) {
        show_error_message("Grid fit: too many grid points (" + std::to_string(divisor) + " and more).");
        return 0;
      }
    }
    const std::size_t dims = gridfit_n.size();
    if (dims == 0) return 0;
    const int total = static_cast<int>(divisor);

    auto set_point = [&]() {
      for (std::size_t d = 0; d < dims; ++d) {
        fit_parameter* fp = item(fitparameter_index[d]);
        fp->best_value = gridfit_min[d] + static_cast<float>(indices[d]) * gridfit_delta[d];
        fp->send_best_value();
      }
    };
    auto export_line = [&](float deviation) {
      if (!exporting) return;
      for (std::size_t d = 0; d < dims; ++d)
        out += general_number_text(item(fitparameter_index[d])->best_value) + "\t";
      out += general_number_text(deviation) + "\n";
    };
    if (exporting) {
      for (std::size_t d = 0; d < dims; ++d) out += item(fitparameter_index[d])->name() + "\t";
      out += "Fit deviation\n";
    }

    indices.assign(dims, 0);
    winner.assign(dims, 0);
    set_point();
    float best = evaluate_point();
    export_line(best);
    for (int k = 0; k < total; ++k) {
      int rest = k;
      for (std::size_t d = dims - 1; d >= 1; --d) {
        indices[d] = rest / gridfit_divisor[d];
        rest %= gridfit_divisor[d];
      }
      indices[0] = rest;
      set_point();
      const float dev = evaluate_point();
      export_line(dev);
      // On equal deviations the later point wins.
      if (dev <= best) {
        best = dev;
        winner = indices;
      }
      if (k % 100 == 0) {
        if (show_grid_fit_progress) {
          the_boss->show_fit_label("Grid fit: " + single_to_string(100.0f * static_cast<float>(k) / total, 6, 2) + "%");
          the_boss->process_messages();
        }
        the_boss->update_plot();
      }
    }
    indices = winner;
    set_point();
    the_boss->update_data();
    if (exporting) {
      std::string error;
      if (!save_file_atomically(gridfit_filename, out.data(), out.size(), &error))
        show_error_message("Grid fit export failed: " + error);
    }
    count = total;
  }
  if (visible() && show_grid_fit_progress) refresh_window();
  return count;
}
