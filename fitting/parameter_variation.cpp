#include "fitting/parameter_variation.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/equation.h"
#include "core/file_io.h"
#include "core/message_board.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/special_computations.h"

special_computation_engine* special_computation_engine_of(vexor_object* main_window) {
  return dynamic_cast<special_computation_engine*>(main_window);
}

float variation_range_value(float min, float max, int np, int i) {
  const double d = (static_cast<double>(max) - static_cast<double>(min)) / static_cast<double>(np - 1);
  return static_cast<float>(static_cast<double>(min) + static_cast<double>(i) * d);
}

float variation_parameter_value(int range_mode, float range_value, float c) {
  switch (range_mode) {
    case 1:
      return c + range_value;
    case 2:
      return static_cast<float>(static_cast<double>(c) * (1.0 + 0.01 * static_cast<double>(range_value)));
    default:
      return range_value;
  }
}

bool variation_settings_usable(int np, int range_mode) { return np >= 2 && range_mode >= 0 && range_mode <= 2; }

namespace {

void show_text(const std::string& text) { user_interaction_service().show_message("Special computation", text); }

// Parses a formula; on failure shows the message with the formula's text.
bool parse_or_tell(const std::string& text, equation::formula_ptr& into) {
  into = equation::FunktionsAnalyse(text);
  if (into) return true;
  show_text("Error in function evaluation!\n\r" + text);
  return false;
}

// A formula evaluated in the present model state with all variables 0.
float value_of(const equation::formula_tree* f) {
  return static_cast<float>(equation::FunktionsBerechnung(f, 0.0).value);
}

// Binds a working fit parameter with the record's settings to the source the
// binding names; false (and a board line naming the computation) when the
// source is not there.
bool bind_parameter(special_computation_engine& engine, const fit_parameter_record& record,
          const fit_parameter_binding& binding, fit_parameter& into, const std::string& who) {
  Tfit_parameter_list* list = engine.variation_fit_parameter_list();
  if (list) {
    static_cast<fit_parameter_record&>(into) = record;
    list->set_dialog_fit_parameter(into, binding.kind, binding.object_index, binding.sub_index,
                                   binding.third_index, binding.parameter);
    if (into.mode >= fit_source_material && into.mode <= fit_source_layer_stack) return true;
  }
  show_text(who + ": the parameter to be varied is not set or its object does not exist any more.");
  return false;
}

bool usable_or_tell(int np, int range_mode, const std::string& who) {
  if (variation_settings_usable(np, range_mode)) return true;
  if (np < 2)
    show_text(who + ": the number of parameter values must be at least 2.");
  else
    show_text(who + ": unknown parameter range mode " + std::to_string(range_mode) + ".");
  return false;
}

// The name a bound working copy gives; the record's own name otherwise.
std::string parameter_name(vexor_object* main_window, const fit_parameter_record& record,
                           const fit_parameter_binding& binding) {
  if (special_computation_engine* engine = special_computation_engine_of(main_window))
    if (Tfit_parameter_list* list = engine->variation_fit_parameter_list()) {
      fit_parameter p;
      static_cast<fit_parameter_record&>(p) = record;
      list->set_dialog_fit_parameter(p, binding.kind, binding.object_index, binding.sub_index, binding.third_index,
                                     binding.parameter);
      return p.name();
    }
  return record.short_name.empty() ? std::string("Noname") : record.short_name;
}

}  // namespace

// ---------------------------------------------------------------------------
// one parameter

void special_computation_parameter_variation::re_compute() {
  const bool x_from_formula = !function_x.empty();
  equation::formula_ptr fx, fx_offset, fy, fy_offset;
  if (x_from_formula) {
    if (!parse_or_tell(function_x, fx)) return;
    if (!offset_function_x.empty() && !parse_or_tell(offset_function_x, fx_offset)) return;
  }
  if (!parse_or_tell(function_y, fy)) return;
  if (!offset_function_y.empty() && !parse_or_tell(offset_function_y, fy_offset)) return;

  special_computation_engine* engine = special_computation_engine_of(main_window);
  if (!engine) return;
  const int np = sc_parameter_variation_np;
  if (!usable_or_tell(np, range_mode, name)) return;
  fit_parameter p;
  if (!bind_parameter(*engine, sc_parameter_variation_the_parameter, the_parameter_binding, p, name)) return;

  engine->fl_backup_values();
  std::vector<float> xs(static_cast<std::size_t>(np), 0.0f), ys(static_cast<std::size_t>(np), 0.0f);
  const float x_offset = x_from_formula && fx_offset ? value_of(fx_offset.get()) : 0.0f;
  const float y_offset = fy_offset ? value_of(fy_offset.get()) : 0.0f;
  // The value the parameter has now; every range mode returns to it.
  p.get_original_value();
  const float c = p.best_value;
  auto put_back = [&] {
    p.best_value = c;
    p.send_best_value();
    engine->fl_restore_values();
  };
  try {
    for (int i = 0; i < np; ++i) {
      const float value =
          variation_parameter_value(range_mode, variation_range_value(sc_parameter_variation_min,
                                                                      sc_parameter_variation_max, np, i),
                                    c);
      p.best_value = value;
      p.send_best_value();
      engine->update_data_without_special_computations();
      const std::size_t k = static_cast<std::size_t>(i);
      xs[k] = x_from_formula ? value_of(fx.get()) + x_offset : value;
      ys[k] = value_of(fy.get()) + y_offset;
    }
  } catch (...) {
    put_back();
    throw;
  }
  put_back();

  a_star = std::move(xs);
  b_star = std::move(ys);
  minimum_y = maximum_y = b_star[0];
  minimum_x = maximum_x = a_star[0];
  for (std::size_t i = 1; i < b_star.size(); ++i) {
    if (b_star[i] < minimum_y) {
      minimum_y = b_star[i];
      minimum_x = a_star[i];
    } else if (b_star[i] > maximum_y) {
      maximum_y = b_star[i];
      maximum_x = a_star[i];
    }
  }
  sc_parameter_variation_the_parameter.best_value = c;
  sc_parameter_variation_the_parameter.decimals = p.decimals;
  engine->update_data_without_special_computations();
}

void special_computation_parameter_variation::export_to_workbook() {
  workbook_service* wb = cleared_result_sheet(name);
  if (!wb) return;
  wb->write_cell_text(name, 1, 1, "Parameter variation");
  wb->write_cell_text(name, 2, 1, parameter_name(main_window, sc_parameter_variation_the_parameter,
                                                 the_parameter_binding));
  wb->write_cell_text(name, 2, 2, function_x);
  wb->write_cell_text(name, 2, 3, function_y);
  wb->write_cell_text(name, 2, 4, offset_function_x);
  wb->write_cell_text(name, 2, 5, offset_function_y);
  const int np = sc_parameter_variation_np;
  if (np < 2) return;
  const std::size_t n = std::min({static_cast<std::size_t>(np), a_star.size(), b_star.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const int row = static_cast<int>(i) + 3;
    wb->write_cell_number(name, row, 1,
                          variation_range_value(sc_parameter_variation_min, sc_parameter_variation_max, np,
                                                static_cast<int>(i)));
    wb->write_cell_number(name, row, 2, a_star[i]);
    wb->write_cell_number(name, row, 3, b_star[i]);
  }
}

void special_computation_parameter_variation::export_to_file() {
  const std::optional<std::string> file =
      user_interaction_service().save_file("Export parameter variation", "Text files (*.txt);;All files (*)", "");
  if (!file || file->empty()) return;
  const int np = sc_parameter_variation_np;
  std::string text;
  if (np >= 2) {
    const std::size_t n = std::min({static_cast<std::size_t>(np), a_star.size(), b_star.size()});
    for (std::size_t i = 0; i < n; ++i) {
      const float r =
          variation_range_value(sc_parameter_variation_min, sc_parameter_variation_max, np, static_cast<int>(i));
      text += trim(single_to_string(r, 12, 5)) + " " + trim(single_to_string(a_star[i], 12, 5)) + " " +
              trim(single_to_string(b_star[i], 12, 5)) + "\r\n";
    }
  }
  std::string error;
  if (!save_file_atomically(*file, std::string_view(text), &error))
    show_error_message("Error: " + *file + " could not be written: " + error);
}

// ---------------------------------------------------------------------------
// two parameters

void special_computation_2_parameter_variation::re_compute() {
  equation::formula_ptr fz = equation::FunktionsAnalyse(z_function);
  if (!fz) return;
  special_computation_engine* engine = special_computation_engine_of(main_window);
  if (!engine) return;
  const int n1 = sc_parameter_variation_1_np, n2 = sc_parameter_variation_2_np;
  if (!usable_or_tell(n1, range_mode_1, name + " (parameter 1)") ||
      !usable_or_tell(n2, range_mode_2, name + " (parameter 2)"))
    return;
  fit_parameter p1, p2;
  if (!bind_parameter(*engine, sc_parameter_variation_the_parameter_1, the_parameter_1_binding, p1, name + " (parameter 1)") ||
      !bind_parameter(*engine, sc_parameter_variation_the_parameter_2, the_parameter_2_binding, p2, name + " (parameter 2)"))
    return;

  p1.get_original_value();
  p2.get_original_value();
  const float cx = p1.best_value, cy = p2.best_value;
  std::vector<float> xs(static_cast<std::size_t>(n1)), ys(static_cast<std::size_t>(n2));
  for (int i = 0; i < n1; ++i)
    xs[static_cast<std::size_t>(i)] = variation_parameter_value(
        range_mode_1, variation_range_value(sc_parameter_variation_1_min, sc_parameter_variation_1_max, n1, i), cx);
  for (int j = 0; j < n2; ++j)
    ys[static_cast<std::size_t>(j)] = variation_parameter_value(
        range_mode_2, variation_range_value(sc_parameter_variation_2_min, sc_parameter_variation_2_max, n2, j), cy);

  std::vector<std::vector<float>> zs(static_cast<std::size_t>(n1), std::vector<float>(static_cast<std::size_t>(n2)));
  float lo = 1e30f, hi = -1e30f;
  std::int32_t lo_i = 0, lo_j = 0, hi_i = 0, hi_j = 0;
  auto put_back = [&] {
    p1.best_value = cx;
    p1.send_best_value();
    p2.best_value = cy;
    p2.send_best_value();
  };
  try {
    for (int i = 0; i < n1; ++i) {
      p1.best_value = xs[static_cast<std::size_t>(i)];
      p1.send_best_value();
      for (int j = 0; j < n2; ++j) {
        p2.best_value = ys[static_cast<std::size_t>(j)];
        p2.send_best_value();
        engine->update_data_without_special_computations();
        const float z = value_of(fz.get());
        zs[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = z;
        if (z < lo) {
          lo = z;
          lo_i = i;
          lo_j = j;
        }
        if (z > hi) {
          hi = z;
          hi_i = i;
          hi_j = j;
        }
      }
    }
  } catch (...) {
    put_back();
    throw;
  }

  the_x_data = std::move(xs);
  the_y_data = std::move(ys);
  the_xy_data = std::move(zs);
  min = lo;
  max = hi;
  min_i = lo_i;
  min_j = lo_j;
  max_i = hi_i;
  max_j = hi_j;
  if (automatic_export_to_workbook) {
    export_to_workbook();
    engine->broadcast(variation_finished_broadcast);
  }
  put_back();
  sc_parameter_variation_the_parameter_1.best_value = cx;
  sc_parameter_variation_the_parameter_1.decimals = p1.decimals;
  sc_parameter_variation_the_parameter_2.best_value = cy;
  sc_parameter_variation_the_parameter_2.decimals = p2.decimals;
  engine->update_data_without_special_computations();
}

void special_computation_2_parameter_variation::export_to_workbook() {
  workbook_service* wb = cleared_result_sheet(name);
  if (!wb) return;
  const std::size_t n1 = the_x_data.size(), n2 = the_y_data.size();
  const bool have = n1 > 0 && n2 > 0 && the_xy_data.size() == n1;
  const std::string name1 =
      parameter_name(main_window, sc_parameter_variation_the_parameter_1, the_parameter_1_binding);
  const std::string name2 =
      parameter_name(main_window, sc_parameter_variation_the_parameter_2, the_parameter_2_binding);
  auto extreme_row = [&](int row, const char* label, float z, std::int32_t i, std::int32_t j) {
    wb->write_cell_text(name, row, 1, label);
    wb->write_cell_number_and_format(name, row, 2, z, 4);
    wb->write_cell_text(name, row, 4, name1);
    wb->write_cell_text(name, row, 7, name2);
    if (!have || i < 0 || j < 0 || static_cast<std::size_t>(i) >= n1 || static_cast<std::size_t>(j) >= n2) return;
    wb->write_cell_number_and_format(name, row, 5, the_x_data[static_cast<std::size_t>(i)], 4);
    wb->write_cell_number_and_format(name, row, 8, the_y_data[static_cast<std::size_t>(j)], 4);
  };
  extreme_row(1, "Minimum: ", min, min_i, min_j);
  extreme_row(2, "Maximum: ", max, max_i, max_j);
  if (!have) return;
  for (std::size_t i = 0; i < n1; ++i)
    wb->write_cell_number_and_format(name, 5, static_cast<int>(i) + 2, the_x_data[i], 4);
  for (std::size_t j = 0; j < n2; ++j) {
    wb->write_cell_number_and_format(name, static_cast<int>(j) + 6, 1, the_y_data[j], 4);
    for (std::size_t i = 0; i < n1 && j < the_xy_data[i].size(); ++i)
      wb->write_cell_number_and_format(name, static_cast<int>(j) + 6, static_cast<int>(i) + 2, the_xy_data[i][j], 4);
  }
}

// ---------------------------------------------------------------------------
// graph synchronisation

generic_special_computation* special_computation_parameter_variation::synchronized_computation() const {
  if (synchronize_graph_index < 1) return nullptr;
  special_computation_engine* engine = special_computation_engine_of(main_window);
  generic_special_computation* other = engine ? engine->special_computation_at(synchronize_graph_index) : nullptr;
  return other == this ? nullptr : other;
}

vexor_object* special_computation_parameter_variation::synchronized_view_object() const {
  generic_special_computation* other = synchronized_computation();
  return other ? other->my_view_object : nullptr;
}

void special_computation_parameter_variation::draw_it() {
  generic_special_computation* other = synchronized_computation();
  if (!other) {
    // The colour box draws as many points as it has draws: here the steps.
    const std::int32_t draws = number_of_fluctuations;
    number_of_fluctuations = sc_parameter_variation_np;
    color_box::draw_it();
    number_of_fluctuations = draws;
    return;
  }
  // The other diagram's axes (a parameter variation's; otherwise this
  // object's own), this object's data pen, no second frame, only the data;
  // the page is measured like the other diagram's so both map alike.
  xy_plotparameter_object p;
  auto* variation = dynamic_cast<special_computation_parameter_variation*>(other);
  p.copy_from_object(variation && variation->graphics_parameters ? *variation->graphics_parameters
                                                                  : *graphics_parameters);
  p.pen_data = graphics_parameters->pen_data;
  p.frame_mode = 0;
  drawing_state& d = drawing();
  d.pagewidth = p.reasonable_width();
  d.pageheight = p.reasonable_height();
  const bool with_points = show_data && sc_parameter_variation_np > 0 &&
                           a_star.size() == static_cast<std::size_t>(sc_parameter_variation_np) &&
                           b_star.size() == a_star.size();
  if (with_points) bare_plot(a_star, b_star, false, 0.0f, 0.0f, sc_parameter_variation_np, p);
}
