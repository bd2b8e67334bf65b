// The runs, drawings and exports of the colour box, the two function
// fluctuations and the polynomial fit (the classes are declared in
// special_computations.h; the parameter variations are in
// parameter_variation.cpp).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "core/drawing_surface.h"
#include "core/asked_numbers.h"
#include "core/equation.h"
#include "core/file_io.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/plot_engine.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "fitting/parameter_variation.h"
#include "fitting/special_computations.h"
#include "integral_quantities/color_conversions.h"
#include "simulation/rtatr_spectrum.h"
#include "spectra/xy_field.h"
#include "spectra/data_column_field.h"
#include "spectra/formula_field.h"

namespace {

constexpr const char* wrong_main_window = "Main window of application has wrong type! Please contact Orvane.";
constexpr const char* evaluation_error = "Error in function evaluation!";

void show_text(const std::string& text) { user_interaction_service().show_message("Special computation", text); }

// The engine of the main window; none, with the message, for a main window
// of another type.
special_computation_engine* engine_or_tell(vexor_object* main_window) {
  special_computation_engine* engine = special_computation_engine_of(main_window);
  if (!engine) show_text(wrong_main_window);
  return engine;
}

// The simulated spectrum of a name, or none.
TSpectrum_simulation* simulated_spectrum(special_computation_engine& engine, const std::string& name) {
  if (name.empty()) return nullptr;
  // An object of another type fails the cast and gives null, just as an empty name does, so
  // callers have a single result to test.
  return dynamic_cast<TSpectrum_simulation*>(engine.spectrum_by_name(name));
}

}  // namespace

workbook_service* cleared_result_sheet(const std::string& name) {
  workbook_service* wb = report_window();
  if (!wb) return nullptr;
  // The sheet has to exist before it can be selected. Clearing it keeps rows of an earlier, longer
  // run from remaining below the new ones.
  wb->make_sure_sheet_exists(name);
  wb->select_sheet(name);
  wb->clear_sheet();
  return wb;
}

// ---------------------------------------------------------------------------
// colour box

namespace {

// One run of the colour box: the centre colour, the colour distances and
// the average spectrum.
struct color_box_run {
  color_box& box;
  special_computation_engine& engine;
  // l0, a0 and b0 are the centre colour. l holds the L* of the current variant, which is needed
  // only for its distance, while a* and b* of each variant are kept in the box.
  float l0 = 0.0f, a0 = 0.0f, b0 = 0.0f, l = 0.0f;
  double sum = 0.0;
  // Both pointers are looked up in prepare_average and stay null when no average is wanted.
  // Without a watched spectrum the averaging steps do nothing.
  TSpectrum_simulation* watched = nullptr;
  TSpectrum_simulation* exported = nullptr;

  // For a spectrum named R and the coordinate a* the request reads "R(a* D65 2°)".
  std::string request(const char* coordinate) const { return box.the_spectrum + "(" + coordinate + " D65 2\u00B0)"; }

  // A failed evaluation shows the message and leaves the target as it was; for an entry of a_star
  // or b_star that is the 0 written before the loop.
  void evaluate(const char* coordinate, float& into) {
    float v = 0.0f;
    if (engine.function_evaluation(request(coordinate), v))
      into = v;
    else
      show_text(evaluation_error);
  }

  // Has to run while the model is still unvaried, because variant() measures its distances from
  // these three numbers.
  void centre_colour() {
    evaluate("L*", l0);
    evaluate("a*", a0);
    evaluate("b*", b0);
  }

  void prepare_average() {
    if (!box.compute_average_spectrum) return;
    box.generate_average_spectrum_object_if_necessary();
    watched = simulated_spectrum(engine, box.the_spectrum);
    exported = simulated_spectrum(engine, box.the_export_spectrum);
    if (!watched) return;
    // The average adopts the grid and unit of the watched spectrum and starts from zero, since
    // add_to_average sums into it and finish_average divides only at the end.
    box.average_spectrum->set_range(watched->min, watched->max, watched->no_points, watched->spectral_unit);
    std::fill(box.average_spectrum->y_data.begin(), box.average_spectrum->y_data.end(), 0.0f);
  }

  void add_to_average() {
    if (!box.compute_average_spectrum || !watched) return;
    std::vector<float>& avg = box.average_spectrum->y_data;
    // The shorter length bounds the loop, so spectra of unequal length are not read or written
    // past their end.
    const std::size_t n = std::min(avg.size(), watched->y_data.size());
    for (std::size_t i = 0; i < n; ++i) avg[i] += watched->y_data[i];
  }

  void finish_average(int n) {
    if (!box.compute_average_spectrum || !watched) return;
    std::vector<float>& avg = box.average_spectrum->y_data;
    if (n > 0)
      for (float& v : avg) v /= static_cast<float>(n);
    // The finished average becomes the experimental data of the export spectrum, provided that
    // spectrum was found and has an experiment object. The range is set first so that the values
    // meet a matching grid.
    if (exported && exported->experiment) {
      exported->experiment->set_range(box.average_spectrum->min, box.average_spectrum->max,
                                      box.average_spectrum->no_points, box.average_spectrum->spectral_unit);
      exported->experiment->set_values(avg);
    }
  }

  // Colour of variant k (the model is in the variant's state).
  void variant(int k, int n) {
    evaluate("L*", l);
    evaluate("a*", box.a_star[static_cast<std::size_t>(k)]);
    evaluate("b*", box.b_star[static_cast<std::size_t>(k)]);
    // The colour distance is the Euclidean one in L*, a*, b*: differences of 1, 2 and 2 give 3.
    const double dl = l - l0, da = box.a_star[static_cast<std::size_t>(k)] - a0,
                 db = box.b_star[static_cast<std::size_t>(k)] - b0;
    sum += std::sqrt(dl * dl + da * da + db * db);
    add_to_average();
    // Reports the first, every hundredth and the last variant; a run of 250 reports 1, 100, 200
    // and 250.
    if ((k + 1) % 100 == 0 || k == 0 || k + 1 == n)
      engine.special_computation_progress(box.name + ": " + std::to_string(k + 1) + " / " + std::to_string(n));
  }
};

}  // namespace

// Runs either all high, original and low combinations of the fluctuating quantities or a number of
// random draws. Both ways keep the same order: back up the values, measure the centre colour,
// prepare the average, compute the variants, then restore the values and update the model. delta_e
// is the mean colour distance from the centre.
void color_box::re_compute() {
  special_computation_engine* engine = engine_or_tell(main_window);
  if (!engine) return;
  color_box_run run{*this, *engine};
  if (systematic_variation) {
    const int n = engine->no_fluctuating_quantities();
    if (n <= 0) return;
    // Tested before the power is formed, because the work triples with each quantity: ten
    // quantities already need 59049 computations.
    if (n > color_box_max_systematic_quantities) {
      show_text(name + ": a systematic variation of " + std::to_string(n) +
                " fluctuating quantities needs 3^" + std::to_string(n) + " computations; at most " +
                std::to_string(color_box_max_systematic_quantities) + " quantities can be varied systematically.");
      return;
    }
    std::int32_t count = 1;
    for (int i = 0; i < n; ++i) count *= 3;
    // The systematic run replaces the count set for random draws, as draw_it and export_to_file
    // compare or limit the arrays by this field.
    number_of_fluctuations = count;
    engine->fl_backup_values();
    a_star.assign(static_cast<std::size_t>(count), 0.0f);
    b_star.assign(static_cast<std::size_t>(count), 0.0f);
    std::vector<int> digit(static_cast<std::size_t>(n), 0);
    run.centre_colour();
    run.prepare_average();
    for (std::int32_t k = 0; k < count; ++k) {
      // k in base 3, the most significant digit for quantity 1.
      std::int32_t d = count / 3;
      // Example with three quantities (count 27) and k = 14: 14 / 9 gives 1 with rest 5, 5 / 3
      // gives 1 with rest 2, and 2 / 1 gives 2. Quantities 1 and 2 then keep their original values
      // and quantity 3 takes its low one.
      std::int32_t rest = k;
      for (int j = 0; j < n; ++j) {
        digit[static_cast<std::size_t>(j)] = rest / d;
        rest -= digit[static_cast<std::size_t>(j)] * d;
        d = std::max(d / 3, 1);
      }
      // Each quantity is set anew for every k, so nothing carries over from the variant before.
      // The engine counts quantities from 1, hence j + 1. The middle k has only digits of 1 and is
      // the unvaried model, which also counts in the mean.
      for (int j = 0; j < n; ++j) {
        switch (digit[static_cast<std::size_t>(j)]) {
          case 0: engine->fl_hi_value(j + 1); break;
          case 1: engine->fl_original_value(j + 1); break;
          default: engine->fl_lo_value(j + 1); break;
        }
      }
      // The setters change only the quantities; the model has to be updated before variant() asks
      // for its colours.
      engine->update_data_without_integral_quantities_and_special_computations();
      run.variant(k, count);
    }
    delta_e = static_cast<float>(run.sum / count);
    run.finish_average(count);
    // Restoring the values is not enough: without the update after it the model would still show
    // the last variant.
    engine->fl_restore_values();
    engine->update_data_without_integral_quantities_and_special_computations();
    return;
  }

  if (read_debug_info) message_board_message("color box stoachastic variation starts ...");
  const std::int32_t count = number_of_fluctuations;
  // A count of zero or less computes nothing and leaves the earlier points, delta_e and average as
  // they are.
  if (count > 0) {
    if (count > color_box_max_draws) {
      show_text(name + ": " + std::to_string(count) + " fluctuations are too many; at most " +
                std::to_string(color_box_max_draws) + " can be computed.");
      return;
    }
    engine->fl_backup_values();
    a_star.assign(static_cast<std::size_t>(count), 0.0f);
    b_star.assign(static_cast<std::size_t>(count), 0.0f);
    run.centre_colour();
    run.prepare_average();
    for (std::int32_t k = 0; k < count; ++k) {
      engine->fl_random_values();
      engine->update_data_without_integral_quantities_and_special_computations();
      run.variant(k, count);
    }
    delta_e = static_cast<float>(run.sum / count);
    run.finish_average(count);
    engine->fl_restore_values();
    engine->update_data_without_integral_quantities_and_special_computations();
  }
  if (read_debug_info) message_board_message("color box stoachastic variation finished");
}

namespace {
special_computation_editor& editor_slot() {
  // A local static is constructed on first use, so an editor can be registered even while other
  // static objects are still being initialised. Until then the slot is empty, which edit() tests.
  static special_computation_editor editor;
  return editor;
}
}  // namespace

void set_special_computation_editor(special_computation_editor editor) { editor_slot() = std::move(editor); }

void color_box::edit() {
  if (!engine_or_tell(main_window)) return;
  if (!editor_slot()) {
    show_text(name + ": the dialog is not available in this program.");
    return;
  }
  // When the editor returns false, neither the average spectrum object nor the points are touched.
  if (!editor_slot()(*this)) return;
  generate_average_spectrum_object_if_necessary();
  if (automatic_update) re_compute();
}

void color_box::draw_it() {
  drawing_state& ds = drawing();
  drawing_surface* dc = ds.current_dc;
  xy_plotparameter_object& p = *graphics_parameters;
  const axis_object& ax = *p.x_axis;
  const axis_object& ay = *p.y_axis;
  if (dc) {
    // 1. colour background
    const int na = colorbackground_astar_intervals, nb = colorbackground_bstar_intervals;
    // The lower bounds prevent a division by zero interval counts, and the upper ones limit the
    // nested loops.
    if (show_color_background && na > 0 && nb > 0 && na <= 10000 && nb <= 10000) {
      const surface_pen old_pen = dc->pen();
      for (int i = 1; i <= na; ++i)
        for (int j = 1; j <= nb; ++j) {
          // Each cell takes the colour of its upper data edge, not of its centre: for -50 .. 50 in
          // 10 intervals the first cell is coloured for -40 and the last for 50.
          const float a = ax.data_min + static_cast<float>(i) * (ax.data_max - ax.data_min) / static_cast<float>(na);
          const float b = ay.data_min + static_cast<float>(j) * (ay.data_max - ay.data_min) / static_cast<float>(nb);
          // The lightness falls with the distance from the neutral point: a = 30 and b = 40 lie 50
          // away and give 85.
          const float lstar = 100.0f - 0.3f * std::sqrt(a * a + b * b);
          int r = 0, g = 0, bl = 0;
          convert_lstar_astar_bstar_to_rgb(lstar, a, b, 1, 0, r, g, bl);
          // Many a*, b* pairs have no displayable RGB colour. Clamping comes before the cast, as a
          // value such as 260 would otherwise wrap round to 4.
          const colorref c = make_rgb(static_cast<std::uint8_t>(std::clamp(r, 0, 255)),
                                      static_cast<std::uint8_t>(std::clamp(g, 0, 255)),
                                      static_cast<std::uint8_t>(std::clamp(bl, 0, 255)));
          dc->set_brush(surface_brush{true, c});
          dc->set_pen(surface_pen{pen_style::null, 1, c});
          const float x1 = ax.offset + static_cast<float>(i - 1) * ax.len / static_cast<float>(na);
          const float x2 = ax.offset + static_cast<float>(i) * ax.len / static_cast<float>(na);
          const float y1 = ay.offset + static_cast<float>(j - 1) * ay.len / static_cast<float>(nb);
          const float y2 = ay.offset + static_cast<float>(j) * ay.len / static_cast<float>(nb);
          dc->rectangle(round_pixel(xs(x1)), round_pixel(ys(y1)), round_pixel(xs(x2)) + 1, round_pixel(ys(y2)) + 1);
        }
      dc->set_pen(old_pen);
      dc->set_brush(surface_brush{});
    }
    // 2. target box
    if (show_targetbox && targetbox_astar_min < ax.data_max && targetbox_astar_max > ax.data_min &&
        targetbox_bstar_min < ay.data_max && targetbox_bstar_max > ay.data_min && ax.data_max != ax.data_min &&
        ay.data_max != ay.data_min) {
      auto map = [](const axis_object& a, float v) {
        // A corner beyond the axis is pulled back to its end: with offset 2, length 10 and data 0
        // .. 20, the value 25 maps to 14.5 and is cut to 12. The bounds are sorted because
        // std::clamp needs them in order even if the length is negative.
        float mm = a.offset + (v - a.data_min) * a.len / (a.data_max - a.data_min);
        return std::clamp(mm, std::min(a.offset, a.offset + a.len), std::max(a.offset, a.offset + a.len));
      };
      const colorref c = make_rgb(static_cast<std::uint8_t>(targetbox_r & 255), static_cast<std::uint8_t>(targetbox_g & 255),
                                  static_cast<std::uint8_t>(targetbox_b & 255));
      const surface_pen old_pen = dc->pen();
      dc->set_brush(surface_brush{true, c});
      dc->rectangle(round_pixel(xs(map(ax, targetbox_astar_min))), round_pixel(ys(map(ay, targetbox_bstar_min))),
                    round_pixel(xs(map(ax, targetbox_astar_max))), round_pixel(ys(map(ay, targetbox_bstar_max))));
      dc->set_pen(old_pen);
      dc->set_brush(surface_brush{});
    }
  }
  // 3. the diagram
  const bool with_points = show_data && number_of_fluctuations > 0 &&
                           a_star.size() == static_cast<std::size_t>(number_of_fluctuations) &&
                           b_star.size() == a_star.size();
  // The count can be changed without a new run. Points are passed on only when both arrays have
  // exactly that many entries, so the plot is not told to read more than they hold.
  const std::int32_t n = with_points ? number_of_fluctuations : 0;
  const std::uint8_t paint_mode = ds.paint_mode;
  // The background and the target box stay visible under the plot.
  if (show_color_background || show_targetbox) ds.paint_mode = 10;
  bare_plot(a_star, b_star, false, 0.0f, 0.0f, n, p);
  // The paint mode belongs to the shared drawing state, so the caller's value is put back for
  // whatever is drawn next.
  ds.paint_mode = paint_mode;
}

void color_box::export_to_workbook() {
  workbook_service* wb = cleared_result_sheet(name);
  if (!wb) return;
  wb->write_cell_text(name, 1, 1, "Colorbox data");
  wb->write_cell_text(name, 2, 1, "a*");
  wb->write_cell_text(name, 2, 2, "b*");
  const std::size_t n = std::min(a_star.size(), b_star.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Row 1 holds the title and row 2 the headings, so point 0 goes to row 3.
    wb->write_cell_number(name, static_cast<int>(i) + 3, 1, a_star[i]);
    wb->write_cell_number(name, static_cast<int>(i) + 3, 2, b_star[i]);
  }
}

void color_box::export_to_file() {
  const std::optional<std::string> file =
      user_interaction_service().save_file("Export " + name, "Text files (*.txt);;All files (*)", "");
  if (!file || file->empty()) return;
  std::string text;
  // The count is limited by the field as well as by both arrays; a negative field counts as 0 and
  // gives an empty text, which is still written.
  const std::size_t n = std::min({a_star.size(), b_star.size(),
                                  static_cast<std::size_t>(std::max<std::int32_t>(number_of_fluctuations, 0))});
  for (std::size_t i = 0; i < n; ++i)
    text += trim(single_to_string(a_star[i], 8, 3)) + " " + trim(single_to_string(b_star[i], 8, 3)) + "\r\n";
  std::string error;
  if (!save_file_atomically(*file, std::string_view(text), &error))
    show_error_message("Error: " + *file + " could not be written: " + error);
}

// ---------------------------------------------------------------------------
// function fluctuations

namespace {

// N random draws of the fluctuating quantities; `values` fills x and y of
// draw k in the drawn model state.
template <typename F>
void fluctuation_draws(color_box& box, special_computation_engine& engine, F&& values) {
  // A negative count is treated as 0: the old points are then cleared and no draw is made.
  const std::int32_t count = std::max<std::int32_t>(box.number_of_fluctuations, 0);
  if (count > color_box_max_draws) {
    show_text(box.name + ": " + std::to_string(count) + " fluctuations are too many; at most " +
              std::to_string(color_box_max_draws) + " can be computed.");
    return;
  }
  engine.fl_backup_values();
  box.a_star.assign(static_cast<std::size_t>(count), 0.0f);
  box.b_star.assign(static_cast<std::size_t>(count), 0.0f);
  for (std::int32_t k = 0; k < count; ++k) {
    engine.fl_random_values();
    // The model must be updated between drawing the values and evaluating them, or each point
    // would show the state of the draw before.
    engine.update_data_without_special_computations();
    // The callback writes straight into the slots of draw k, which start at 0; a coordinate it
    // does not set stays 0.
    values(box.a_star[static_cast<std::size_t>(k)], box.b_star[static_cast<std::size_t>(k)]);
  }
  engine.fl_restore_values();
  engine.update_data_without_special_computations();
}

// Shared by both kinds of function fluctuation, which differ only in the title. The function texts
// serve as column headings.
void export_fluctuation(color_box& box, const char* title, const std::string& fx, const std::string& fy) {
  workbook_service* wb = cleared_result_sheet(box.name);
  if (!wb) return;
  wb->write_cell_text(box.name, 1, 1, title);
  wb->write_cell_text(box.name, 2, 1, fx);
  wb->write_cell_text(box.name, 2, 2, fy);
  const std::size_t n = std::min(box.a_star.size(), box.b_star.size());
  for (std::size_t i = 0; i < n; ++i) {
    wb->write_cell_number(box.name, static_cast<int>(i) + 3, 1, box.a_star[i]);
    wb->write_cell_number(box.name, static_cast<int>(i) + 3, 2, box.b_star[i]);
  }
}

}  // namespace

void optical_function_fluctuation::re_compute() {
  special_computation_engine* engine = engine_or_tell(main_window);
  if (!engine) return;
  float v = 0.0f;
  // Tries both functions once before the model is touched, so a wrong one ends the run with one
  // message instead of one for each draw. The value in v is not used.
  for (const std::string* f : {&function_x, &function_y})
    if (f->empty() || !engine->function_evaluation(*f, v)) {
      show_text(std::string(evaluation_error) + "\n\r" + *f);
      return;
    }
  fluctuation_draws(*this, *engine, [&](float& x, float& y) {
    // The result goes through r, so x and y are written only after a successful evaluation.
    float r = 0.0f;
    if (engine->function_evaluation(function_x, r)) x = r;
    else show_text(evaluation_error);
    if (engine->function_evaluation(function_y, r)) y = r;
    else show_text(evaluation_error);
  });
}

void optical_function_fluctuation::export_to_workbook() {
  export_fluctuation(*this, "Optical function fluctuation", function_x, function_y);
}

void function_fluctuation::re_compute() {
  special_computation_engine* engine = engine_or_tell(main_window);
  if (!engine) return;
  // Both formulas are parsed once, before any quantity is varied, and only evaluated in the draws.
  // fx and fy own the parsed forms and must outlive fluctuation_draws, since the callback refers
  // to them.
  equation::formula_ptr fx = equation::FunktionsAnalyse(function_x);
  if (!fx) {
    show_text(std::string(evaluation_error) + "\n\r" + function_x);
    return;
  }
  equation::formula_ptr fy = equation::FunktionsAnalyse(function_y);
  if (!fy) {
    show_text(std::string(evaluation_error) + "\n\r" + function_y);
    return;
  }
  fluctuation_draws(*this, *engine, [&](float& x, float& y) {
    x = static_cast<float>(equation::FunktionsBerechnung(fx.get(), 0.0).value);
    y = static_cast<float>(equation::FunktionsBerechnung(fy.get(), 0.0).value);
  });
}

void function_fluctuation::export_to_workbook() { export_fluctuation(*this, "Function fluctuation", function_x, function_y); }

// ---------------------------------------------------------------------------
// polynomial fit

std::vector<double> least_squares_polynomial(const std::vector<double>& x, const std::vector<double>& y, int degree) {
  const std::size_t n = std::min(x.size(), y.size());
  // An empty result means that no fit was possible; surplus entries of the longer array are
  // ignored.
  if (degree < 0 || n == 0) return {};
  // Columns scaled to the largest |x| so that high powers stay well conditioned.
  double scale = 0.0;
  for (std::size_t i = 0; i < n; ++i) scale = std::max(scale, std::fabs(x[i]));
  // If all x are 0 the scale would be 0 too, and x / scale undefined.
  if (scale == 0.0) scale = 1.0;
  Eigen::MatrixXd a(static_cast<Eigen::Index>(n), degree + 1);
  Eigen::VectorXd b(static_cast<Eigen::Index>(n));
  for (std::size_t i = 0; i < n; ++i) {
    double t = 1.0;
    // Row i holds the powers of the scaled x: with x = 4, a scale of 8 and degree 2 it is 1, 0.5,
    // 0.25.
    const double u = x[i] / scale;
    for (int k = 0; k <= degree; ++k) {
      a(static_cast<Eigen::Index>(i), k) = t;
      t *= u;
    }
    b(static_cast<Eigen::Index>(i)) = y[i];
  }
  // Minimum-norm least squares: also answers when there are fewer points
  // than coefficients.
  const Eigen::VectorXd c = a.completeOrthogonalDecomposition().solve(b);
  std::vector<double> out(static_cast<std::size_t>(degree + 1));
  double s = 1.0;
  for (int k = 0; k <= degree; ++k) {
    // Undoes the scaling: coefficient k belongs to (x / scale)^k and is divided by scale^k. With a
    // scale of 10, a fitted 5 for the square becomes 0.05.
    out[static_cast<std::size_t>(k)] = c(k) / s;
    s *= scale;
  }
  return out;
}

void polynomial_fit::re_compute() {
  const std::size_t n = std::min(the_points->x_data.size(), the_points->y_data.size());
  // With fewer than two points the earlier coefficients and curve stay as they are.
  if (n < 2) return;
  if (polynome_degree < 1 || polynome_degree > polynomial_fit_max_degree) {
    show_text(name + ": the degree of the polynome must be between 1 and " +
              std::to_string(polynomial_fit_max_degree) + ".");
    return;
  }
  const int d = polynome_degree;
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = the_points->x_data[i];
    y[i] = the_points->y_data[i];
  }
  const std::vector<double> c = least_squares_polynomial(x, y, d);
  coefficient.assign(c.size(), 0.0f);
  std::string formula;
  for (std::size_t k = 0; k < c.size(); ++k) {
    coefficient[k] = static_cast<float>(c[k]);
    if (k > 0) formula += "+";
    // The formula is written from the stored float, so the curve uses the same rounded
    // coefficients that evaluate_request reports. The brackets keep negative numbers valid after a
    // plus sign, as in (1)*x^0+(-2)*x^1.
    formula += "(" + general_number_text(static_cast<double>(coefficient[k])) + ")*x^" + std::to_string(k);
  }
  the_polynome->the_formula = formula;
  // The formula text has just changed, so func is dropped before recalc, in the same way as for
  // "clear points".
  the_polynome->func.reset();
  the_polynome->recalc();
}

bool polynomial_fit::object_command(const std::string& object_name, const std::string& command) {
  // False means only that the command is for another object. Once the name matches the answer is
  // true, even for an unknown command or a number that does not parse.
  if (lower_case(object_name) != lower_case(name)) return false;
  if (command == "clear points") {
    the_points->set_data({}, {});
    the_polynome->the_formula = "1";
    the_polynome->func.reset();
    the_polynome->recalc();
    the_polynome->update_plot();
  } else if (command.rfind("add point", 0) == 0) {
    // "add point" has nine characters; from "add point 1.5;2" the rest " 1.5;2" is split at the
    // semicolon into 1.5 and 2.
    const std::string rest = command.size() > 9 ? command.substr(9) : std::string();
    const std::string xs_text = trim(item_from_string_semicolon(rest, 1));
    const std::string ys_text = trim(item_from_string_semicolon(rest, 2));
    float xv = 0.0f, yv = 0.0f;
    if (!number_from_string(xs_text, xv)) {
      show_text(xs_text + " could not be converted to a floating point number");
      return true;
    }
    if (!number_from_string(ys_text, yv)) {
      show_text(ys_text + " could not be converted to a floating point number");
      return true;
    }
    // Reached only when both numbers have parsed, so x and y grow together. The curve is not
    // refitted here; that waits for the next re_compute.
    std::vector<float> px = the_points->x_data, py = the_points->y_data;
    px.push_back(xv);
    py.push_back(yv);
    the_points->set_data(std::move(px), std::move(py));
  } else if (command.substr(0, 15) == "automatic range") {
    const auto& px = the_points->x_data;
    // Without points there is no smallest or largest x, and the range of the curve stays
    // unchanged.
    if (!px.empty()) {
      const auto [lo, hi] = std::minmax_element(px.begin(), px.end());
      the_polynome->set_range(*lo, *hi, 200, static_cast<spec_unit_type>(0));
      the_polynome->recalc();
    }
  } else if (command.substr(0, 15) == "automatic scale") {
    the_points->auto_scale_graphics(true, true);
    the_polynome->auto_scale_graphics(true, true);
    axis_object& cy = *the_polynome->plotpara->y_axis;
    const axis_object& py = *the_points->plotpara->y_axis;
    // The curve's y axis is widened to cover both data sets: points from 2 to 8 and a curve from 1
    // to 7 give 1 .. 8. Only this axis needs it, because draw_it plots both with the curve's
    // parameters.
    cy.data_min = std::min(cy.data_min, py.data_min);
    cy.data_max = std::max(cy.data_max, py.data_max);
  }
  return true;
}

bool polynomial_fit::evaluate_request(const std::string& request, float& value) {
  value = 0.0f;
  // The refit comes first, so that the answer reflects points added since the last fit.
  if (automatic_update) re_compute();
  const std::string r = lower_case(request);
  // A coefficient that has not been computed, for instance before the first fit, reads as 0.
  auto c = [&](int k) { return k < static_cast<int>(coefficient.size()) ? coefficient[static_cast<std::size_t>(k)] : 0.0f; };
  if (r == "parabola extremum x" || r == "parabola extremum y") {
    if (polynome_degree != 2) return false;
    const float c1 = c(1), c2 = c(2);
    // Vertex of c0 + c1 x + c2 x^2: x = -c1 / (2 c2), y = c0 - c1^2 / (4 c2).
    if (c2 == 0.0f) return false;
    // With c0 = 3, c1 = -4 and c2 = 1 the extremum lies at x = 2 and y = 3 - 16 / 4 = -1. The last
    // letter of the request selects the coordinate.
    value = r.back() == 'x' ? -0.5f * c1 / c2 : c(0) - c1 * c1 / (4.0f * c2);
    return true;
  }
  if (r.size() >= 2 && r[0] == 'c') {
    std::int32_t k = -1;
    const std::string digits = r.substr(1);
    // Accepts c2 or c10 but refuses c02, c123 and c2x. At most two plain digits remain, so
    // std::stoi can neither throw nor overflow.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 2 ||
        (digits.size() == 2 && digits[0] == '0'))
      return false;
    k = std::stoi(digits);
    if (k < 0 || k > 10 || k > polynome_degree) return false;
    value = c(k);
    return true;
  }
  return false;
}

void polynomial_fit::draw_it() {
  xy_plotparameter_object& p = *the_polynome->plotpara;
  const std::int16_t line_mode = p.line_mode;
  // Points and curve share the curve's plot parameters, and with them its axes. Only the line mode
  // is borrowed from the points for the first plot and then put back.
  p.line_mode = the_points->plotpara->line_mode;
  bare_plot(the_points->x_data, the_points->y_data, false, 0.0f, 0.0f,
            static_cast<std::int32_t>(std::min(the_points->x_data.size(), the_points->y_data.size())), p);
  p.line_mode = line_mode;
  const std::uint8_t paint_mode = drawing().paint_mode;
  drawing().paint_mode = 10;
  // No x values are passed for the curve; its minimum, maximum and number of points describe them
  // instead.
  bare_plot({}, the_polynome->y_data, true, the_polynome->min, the_polynome->max, the_polynome->no_points, p);
  drawing().paint_mode = paint_mode;
}

void polynomial_fit::edit() {
  // A cancelled question keeps the present degree, and both object dialogs still open afterwards.
  // Nothing is refitted here.
  if (auto d = ask_integer("Degree of polynome", "Enter degree of the wanted polynome: ", std::to_string(polynome_degree),
                           1, polynomial_fit_max_degree))
    polynome_degree = *d;
  the_points->showmodal();
  the_polynome->showmodal();
}
