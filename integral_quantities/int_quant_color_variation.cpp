/*
 * Measures how the colour of a simulated spectrum changes when fluctuating quantities are moved to
 * their high and low values or when the incidence angle is swept. color_fluctuation backs up the
 * engine values, recalculates the data for each variation, averages the colour distances from the
 * design and restores the values. color_variation and angle_variation share the sweep in run,
 * which fills the field arrays, compares them with curves computed from formulas and puts the old
 * angle back. The csv and workbook exports read the arrays that the last computation left.
 */
#include "integral_quantities/int_quant_color_variation.h"

#include <algorithm>
#include <cmath>

#include "core/asked_numbers.h"
#include "core/equation.h"
#include "core/file_io.h"
#include "core/file_name_helpers.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_navigation.h"
#include "core/plot_parameters.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "integral_quantities/color_conversions.h"

namespace {
const std::string crlf = "\r\n";
std::string num(float v, int decimals) { return trim(single_to_string(v, 8, decimals)); }
// Exports loop over counts that can differ from the length of the arrays, for instance when
// no_points changed after the last computation, so a missing entry reads as 0 or as an empty text.
float at(const std::vector<float>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0f; }
std::string at(const std::vector<std::string>& v, std::size_t i) { return i < v.size() ? v[i] : std::string(); }

bool save_text(const std::string& file, const std::string& text) {
  std::string error;
  if (save_file_atomically(file, std::string_view(text), &error)) return true;
  user_interaction_service().show_message("Export", error, message_kind::error);
  return false;
}

// Asks for a csv file (starting from the last one, which it remembers),
// then computes and saves the table there.
template <class Table>
void export_csv_file(Table& table, const char* caption) {
  const auto file = user_interaction_service().save_file(caption, "Comma separated text file (*.csv);;All files (*)",
                                                         table.last_export_filename);
  // A cancelled dialog ends the export before anything is computed; the chosen name is kept even
  // if saving then fails.
  if (!file) return;
  table.last_export_filename = *file;
  table.compute();
  save_text(*file, table.csv_text());
}
}  // namespace

// ---------------------------------------------------------------------------
// Colour fluctuation
// ---------------------------------------------------------------------------

color_fluctuation::color_fluctuation() { type_spec = "Color fluctuation"; }

// Both pointers have to be set and the list owned by the engine, as compute dereferences them
// without further tests.
bool color_fluctuation::engine_available() const {
  return the_spectrum_object && spec_list && spec_list->owned_by_engine();
}

// Measures from the members l_star, a_star and b_star, so compute has to load the design colour
// into them first. Differences of 2, 3 and 6 give sqrt(4 + 9 + 36) = 7 in modes 0 and 2, and
// sqrt(9 + 36) = 6.71 in modes 1 and 3.
float color_fluctuation::distance(float l, float a, float b) const {
  const float dl = l - l_star, da = a - a_star, db = b - b_star;
  switch (computation_mode) {
    case 0:
    case 2:
      return std::sqrt(dl * dl + da * da + db * db);
    case 1:
    case 3:
      return std::sqrt(da * da + db * db);
    default:
      return 0.0f;
  }
}

// Has the engine evaluate the name of the spectrum followed by each suffix. When an evaluation
// fails, the user gets a message and the target keeps its value, which within the loops of compute
// is the colour read before.
void color_fluctuation::read_colour(float& l, float& a, float& b) {
  const std::string name = the_spectrum_object->name();
  const char* suffix[3] = {"(L* D65 2°)", "(a* D65 2°)", "(b* D65 2°)"};
  float* target[3] = {&l, &a, &b};
  for (int k = 0; k < 3; ++k) {
    float v = 0.0f;
    if (spec_list->function_evaluation(name + suffix[k], v))
      *target[k] = v;
    else
      user_interaction_service().show_message("Color fluctuation", "Error in function evaluation!", message_kind::error);
  }
}

void color_fluctuation::compute() {
  valid_result = false;
  if (!engine_available()) {
    thevalue = 0.0f;
    return;
  }
  integral_quantity_sources& engine = *spec_list;
  read_debug_info_message("color fluctuation int quant list doing backup now ...");
  // The backup comes before the first change, and each return after it restores the values.
  engine.fl_backup_values();
  // Design colour, read before anything is varied; distance refers to it from here on.
  read_colour(l_star, a_star, b_star);
  float sum = 0.0f;
  float l = l_star, a = a_star, b = b_star;
  const int n = engine.no_fluctuating_quantities();
  // The limit bounds both the time and the array sizes, which grow as 3^n: 3 quantities need 27
  // recalculations, 10 would need 59049.
  if (computation_mode >= 2 && n > max_detailed_fluctuating_quantities) {
    user_interaction_service().show_message(
        "Color fluctuation",
        "The detailed computation needs 3^n recalculations: at most " +
            std::to_string(max_detailed_fluctuating_quantities) + " fluctuating quantities are allowed, there are " +
            std::to_string(n) + ". Use a fast computation mode instead.",
        message_kind::error);
    engine.fl_restore_values();
    thevalue = 0.0f;
    return;
  }
  // Fast modes: one quantity at a time goes to its high and then its low value while the others
  // keep theirs, which takes 2n recalculations.
  if (computation_mode < 2) {
    const auto size = static_cast<std::size_t>(std::max(n, 0));
    for (auto* v : {&l_star_min, &l_star_max, &a_star_min, &a_star_max, &b_star_min, &b_star_max, &de_min, &de_max})
      v->assign(size, 0.0f);
    variation_ID_min.assign(size, {});
    variation_ID_max.assign(size, {});
    // The engine counts quantities from 1, the arrays from 0.
    for (int i = 1; i <= n; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      engine.fl_hi_value(i);
      variation_ID_max[k] = engine.fl_variation_ID(i);
      // The data have to be recalculated after each change, otherwise read_colour would see the
      // colour of the previous state.
      engine.update_data_without_integral_quantities_and_special_computations();
      read_colour(l, a, b);
      l_star_max[k] = l;
      a_star_max[k] = a;
      b_star_max[k] = b;
      de_max[k] = distance(l, a, b);
      sum += de_max[k];
      engine.fl_lo_value(i);
      variation_ID_min[k] = engine.fl_variation_ID(i);
      engine.update_data_without_integral_quantities_and_special_computations();
      read_colour(l, a, b);
      l_star_min[k] = l;
      a_star_min[k] = a;
      b_star_min[k] = b;
      de_min[k] = distance(l, a, b);
      sum += de_min[k];
      // Back to the design before the next quantity, so that variations do not add up.
      engine.fl_restore_values();
    }
    // Mean over the 2n distances: n = 2 with distances 1, 3, 2 and 2 gives 8 / 2 / 2 = 2.
    if (n > 0) thevalue = sum / static_cast<float>(n) / 2.0f;
  } else if (n > 0) {
    // Detailed modes: all 3^n combinations of high, remembered and low values are run, so joint
    // effects of several quantities enter as well.
    long long total = 1;
    for (int j = 0; j < n; ++j) total *= 3;
    const auto size = static_cast<std::size_t>(total);
    // The colours of the combinations go into the max arrays and the min arrays stay 0. de_min and
    // de_max are not touched and can keep the length of an earlier fast run, which is why the
    // exports look at the mode before they use de_min.size().
    for (auto* v : {&l_star_min, &l_star_max, &a_star_min, &a_star_max, &b_star_min, &b_star_max}) v->assign(size, 0.0f);
    variation_ID_min.assign(size, {});
    variation_ID_max.assign(size, {});
    for (long long k = 0; k < total; ++k) {
      // k in base 3, the most significant digit for quantity 1:
      // 0 high, 1 remembered, 2 low.
      long long d = total / 3, rest = k;
      // For n = 2 and k = 5, d starts at 3: digit 1 leaves quantity 1 at its remembered value,
      // then rest 2 with d = 1 gives digit 2 and sets quantity 2 low. As every quantity is set
      // anew for each k, no restore is needed between combinations.
      for (int j = 1; j <= n; ++j) {
        const long long digit = rest / d;
        rest -= digit * d;
        d = d > 1 ? d / 3 : 1;
        variation_ID_max[static_cast<std::size_t>(j - 1)] = engine.fl_variation_ID(j);
        if (digit == 0)
          engine.fl_hi_value(j);
        else if (digit == 1)
          engine.fl_original_value(j);
        else
          engine.fl_lo_value(j);
      }
      engine.update_data_without_integral_quantities_and_special_computations();
      read_colour(l, a, b);
      const auto s = static_cast<std::size_t>(k);
      l_star_max[s] = l;
      a_star_max[s] = a;
      b_star_max[s] = b;
      sum += distance(l, a, b);
    }
    engine.fl_restore_values();
    // The mean runs over all combinations, including the design itself, where all digits are 1.
    thevalue = sum / static_cast<float>(total);
  }
  read_debug_info_message("color fluctuation int quant list doing restore now ...");
  engine.fl_restore_values();
  // After the restore the data still belong to the last variation, so one more update brings them
  // back to the design.
  engine.update_data_without_integral_quantities_and_special_computations();
  valid_result = true;
}

void color_fluctuation::store_config(object_stream& stream) {
  store_root(stream);
  // Older formats have no place for the mode, so nothing is added; load_config uses the same gate
  // and then takes mode 0.
  if (!generation_above(program_object_version, gate_color_fluctuation_mode)) return;
  int mode = computation_mode;
  // A format from before the detailed computation knows modes 0 and 1. A higher mode is written as
  // 0 while the member computation_mode stays as it is.
  if (!generation_from(program_object_version, gate_color_fluctuation_detailed) && mode > 1) {
    user_interaction_service().show_message(
        "Color fluctuation",
        "Inconsistent data storage for color fluctuation object: \n\rYou cannot save a computation mode > 1 with this "
        "object generation!\n\rMode 0 saved instead.",
        message_kind::warning);
    mode = 0;
  }
  stream.write_i32(mode);
}

void color_fluctuation::load_config(object_stream& stream) {
  load_root(stream);
  computation_mode = generation_above(file_object_version, gate_color_fluctuation_mode) ? stream.read_i32() : 0;
}

std::string color_fluctuation::full_name() const {
  std::string s = "Color fluctuation of ";
  if (the_spectrum_object) {
    s += the_spectrum_object->name();
    if (spectrum_internal == 0) s += ", Simulation";
    if (spectrum_internal == 1) s += ", Experiment";
  }
  return s;
}

void color_fluctuation::edit() {
  integral_quantity::edit();
  if (edit_cancelled) return;
  auto& ui = user_interaction_service();
  const std::string prompt = "Enter computation mode\n\r0 : use L*,a*,b* (fast computation)\n\r1 : use a*,b* only (fast "
                             "computation)\n\r2 : use L*,a*,b* (detailed computation)\n\r3 : use a*,b* only (detailed "
                             "computation)  :";
  const auto refused = [](const std::string& answer) {
    return "Invalid user input: " + answer + "\n\rComputation mode must be in the range [0,3]";
  };
  // A cancelled box keeps the mode.
  if (auto mode = ask_integer(ui, full_name(), prompt, std::to_string(computation_mode), 0, 3,
                              refusals_saying(refused, "Color fluctuation")))
    computation_mode = *mode;
  // Runs also when the mode box was cancelled, since the base dialog before it was accepted.
  compute();
}

std::string color_fluctuation::csv_text() const {
  std::string t = "Variation;L*;a*;b*;Delta E" + crlf;
  // The design is the reference of the distances, so its Delta E is written as a plain 0.
  t += "Design;" + num(l_star, 3) + ";" + num(a_star, 3) + ";" + num(b_star, 3) + ";0" + crlf;
  if (engine_available()) {
    // Only the fast computation fills the per-quantity rows.
    const std::size_t n = computation_mode < 2 ? de_min.size() : 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Each quantity gets an empty line, then its low and its high variation.
      t += crlf;
      t += at(variation_ID_min, i) + ";" + num(at(l_star_min, i), 3) + ";" + num(at(a_star_min, i), 3) + ";" +
           num(at(b_star_min, i), 3) + ";" + num(at(de_min, i), 3) + crlf;
      t += at(variation_ID_max, i) + ";" + num(at(l_star_max, i), 3) + ";" + num(at(a_star_max, i), 3) + ";" +
           num(at(b_star_max, i), 3) + ";" + num(at(de_max, i), 3) + crlf;
    }
  }
  t += crlf + "Computation mode: " + std::to_string(computation_mode) + crlf;
  return t;
}

void color_fluctuation::write_workbook(workbook_service& wb) const {
  const std::string sheet = "Color fluctuation results";
  wb.select_or_create_sheet(sheet);
  wb.clear_sheet();
  const char* titles[] = {"Variation", "L*", "a*", "b*", "Delta E"};
  for (int c = 0; c < 5; ++c) wb.write_cell_text(sheet, 1, c + 1, titles[c]);
  wb.write_cell_text(sheet, 2, 1, "Design");
  wb.write_cell_number(sheet, 2, 2, l_star);
  wb.write_cell_number(sheet, 2, 3, a_star);
  wb.write_cell_number(sheet, 2, 4, b_star);
  if (!engine_available()) return;
  const std::size_t n = computation_mode < 2 ? de_min.size() : 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Two rows per quantity with a blank one before them: i = 0 uses rows 4 and 5, i = 1 rows 7
    // and 8.
    const int row = 3 * static_cast<int>(i + 1) + 1;
    wb.write_cell_text(sheet, row, 1, at(variation_ID_min, i));
    wb.write_cell_number(sheet, row, 2, at(l_star_min, i));
    wb.write_cell_number(sheet, row, 3, at(a_star_min, i));
    wb.write_cell_number(sheet, row, 4, at(b_star_min, i));
    wb.write_cell_number(sheet, row, 5, at(de_min, i));
    wb.write_cell_text(sheet, row + 1, 1, at(variation_ID_max, i));
    wb.write_cell_number(sheet, row + 1, 2, at(l_star_max, i));
    wb.write_cell_number(sheet, row + 1, 3, at(a_star_max, i));
    wb.write_cell_number(sheet, row + 1, 4, at(b_star_max, i));
    wb.write_cell_number(sheet, row + 1, 5, at(de_max, i));
  }
  // Follows the last block after a blank row: row 10 for n = 2, and row 4 when there are no
  // blocks.
  wb.write_cell_text(sheet, 3 * static_cast<int>(n) + 4, 1, "Computation mode:");
  wb.write_cell_number(sheet, 3 * static_cast<int>(n) + 4, 2, computation_mode);
}

void color_fluctuation::export_data_to_workbook() {
  compute();
  // Without a report window the results are computed but written nowhere.
  if (workbook_service* wb = report_window()) write_workbook(*wb);
}

void color_fluctuation::export_data_to_csv_file() { export_csv_file(*this, "Export color fluctuation"); }

// ---------------------------------------------------------------------------
// Colour angle variation
// ---------------------------------------------------------------------------

namespace {
void default_plot(xy_plotparameter_object& p) {
  set_default_plot_parameters(p);
  p.title = "Color: angle variation";
}
}  // namespace

color_variation::color_variation()
    : plotpara(std::make_unique<xy_plotparameter_object>()),
      plotpara_mode_3(std::make_unique<xy_plotparameter_object>()) {
  type_spec = "Color angle variation";
  default_plot(*plotpara);
  default_plot(*plotpara_mode_3);
  // The two plots have separate parameters: plotpara shows the values against the angle,
  // plotpara_mode_3 shows b* against a*.
  plotpara->x_axis->set_layout("Angle", "Angle", "deg", 0, 0, 90, 10, 50, 200);
  plotpara->y_axis->set_layout("L*, a*, b*", "L*, a*, b*", "", 0, -30, 30, 5, 35, 150);
  plotpara_mode_3->x_axis->set_layout("a*", "a*", "", 0, -30, 30, 5, 50, 200);
  plotpara_mode_3->y_axis->set_layout("b*", "b*", "", 0, -30, 30, 5, 35, 150);
}
// Defaulted here, where xy_plotparameter_object is a complete type, as the deleter of unique_ptr
// requires.
color_variation::~color_variation() = default;

// Gives all seven arrays one zero per point. It has to run before compute_wanted_curves and the
// sweep, which write by index and do not resize.
void color_variation::set_fields() {
  const auto n = static_cast<std::size_t>(std::max(no_points, 0));
  for (auto* v : {&l_star_field, &a_star_field, &b_star_field, &l_star_wanted, &a_star_wanted, &b_star_wanted, &weight})
    v->assign(n, 0.0f);
}

float color_variation::angle_of_point(int i) const {
  // A single point sits at the minimum angle.
  if (no_points < 2) return angle_min;
  // The divisor is the number of intervals, so both ends are hit: 0 to 90 deg with 10 points puts
  // i = 3 at 30 deg.
  return angle_min + (angle_max - angle_min) * static_cast<float>(i) / static_cast<float>(no_points - 1);
}

// Evaluates the target formulas and the weight formula with the angle as their argument. When all
// is false, a* and b* are skipped and keep the zeros of set_fields.
void color_variation::compute_wanted_curves(bool all) {
  const std::string* formulas[4] = {&l_star_formula, &a_star_formula, &b_star_formula, &weight_formula};
  std::vector<float>* arrays[4] = {&l_star_wanted, &a_star_wanted, &b_star_wanted, &weight};
  for (int k = 0; k < 4; ++k) {
    if (!all && (k == 1 || k == 2)) continue;
    // Each formula is analysed once and then evaluated per point. A text that cannot be analysed
    // yields a null tree and a curve of zeros; for the weight that makes the deviation 0.
    auto tree = equation::FunktionsAnalyse(*formulas[k]);
    for (int i = 0; i < no_points; ++i) {
      float v = 0.0f;
      if (tree) {
        const auto r = equation::FunktionsBerechnung(tree.get(), angle_of_point(i));
        // A value the arrays cannot hold counts as 0.
        v = std::isfinite(static_cast<float>(r.value)) ? static_cast<float>(r.value) : 0.0f;
      }
      (*arrays[k])[static_cast<std::size_t>(i)] = v;
    }
  }
}

// reverse_plot mirrors the angle, so 30 is simulated as 150. The recalculation belongs to the
// change, since the spectrum would otherwise still be that of the old angle.
void color_variation::set_angle(float angle) {
  the_spectrum_object->set_incidence_angle(reverse_plot ? 180.0f - angle : angle);
  the_spectrum_object->recalc();
}

// Writes the three values of the chosen colour set for the spectrum as it is now calculated.
// Returns false for an illuminant or observer outside the tables or for a coordinate without a
// value; outputs before the failing one are then already written.
bool color_variation::colour_values(float& v1, float& v2, float& v3) const {
  const color_factors& cf = ensure_color_factors();
  if (illu < 0 || illu >= cf.no_illus() || observation_angle < 0 || observation_angle > 1) return false;
  const iq_spectrum& sim = *the_spectrum_object;
  const color_sums s = compute_color_sums_at_wavenumbers(
      cf, illu, observation_angle, [&sim](double wn) { return sim.interpol(static_cast<float>(wn)); });
  const white_point w = white_point_of(cf, illu, observation_angle);
  // The rows hold the coordinate indexes of colour sets 1 to 5; set 5 (L*, C*, h) takes L* from
  // index 0 again. Their order has to agree with colour_row_labels and header_of.
  static const int sets[5][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {0, 12, 13}};
  // color_set counts from 1; a value outside 1 to 5 is treated as set 1.
  const int set = color_set >= 1 && color_set <= 5 ? color_set - 1 : 0;
  float* out[3] = {&v1, &v2, &v3};
  for (int k = 0; k < 3; ++k) {
    const auto v = color_coordinate_value(sets[set][k], s, w, observation_angle);
    if (!v) return false;
    *out[k] = *v;
  }
  return true;
}

// Common sweep of color_variation and angle_variation. per_angle stores the values of one point
// and returns false to stop; deviation then sums the weighted squares over the filled arrays.
template <class PerAngle, class Deviation>
void color_variation::run(PerAngle per_angle, Deviation deviation) {
  valid_result = false;
  if (!the_spectrum_object) return;
  // The sweep recalculates the simulation, so another data source gives 0 and no valid result.
  if (spectrum_internal != 0) {
    thevalue = 0.0f;
    return;
  }
  set_fields();
  // An angle_variation compares a single curve, kept in the l_star arrays, so the a* and b*
  // formulas are not needed.
  compute_wanted_curves(dynamic_cast<angle_variation*>(this) == nullptr);
  const float step = no_points > 1 ? (angle_max - angle_min) / static_cast<float>(no_points - 1) : 0.0f;
  // The sweep changes the spectrum object itself, so its angle is noted here and put back after
  // the loop.
  const float kept = the_spectrum_object->incidence_angle();
  bool ok = true;
  try {
    for (int i = 0; i < no_points && ok; ++i) {
      set_angle(angle_min + static_cast<float>(i) * step);
      ok = per_angle(static_cast<std::size_t>(i));
    }
  } catch (const std::exception&) {
    // An exception ends the sweep like a false result, so that the restore below still runs.
    ok = false;
  }
  the_spectrum_object->set_incidence_angle(kept);
  the_spectrum_object->recalc();
  if (!ok || no_points < 1) return;
  // Dividing by the number of points keeps sweeps of different density comparable: a sum of 20
  // over 10 points gives 2.
  thevalue = deviation() / static_cast<float>(no_points);
  valid_result = true;
}

void color_variation::compute() {
  run(
      [this](std::size_t i) { return colour_values(l_star_field[i], a_star_field[i], b_star_field[i]); },
      [this] {
        // S = sum over the used values of (computed - wanted)^2 weight
        float s = 0.0f;
        // Pairs each use flag with its computed and wanted array. A value switched off adds
        // nothing, and with all three off the result is 0.
        const std::pair<bool, std::pair<std::vector<float>*, std::vector<float>*>> used[3] = {
            {use_l_star, {&l_star_field, &l_star_wanted}},
            {use_a_star, {&a_star_field, &a_star_wanted}},
            {use_b_star, {&b_star_field, &b_star_wanted}}};
        for (const auto& u : used) {
          if (!u.first) continue;
          for (std::size_t i = 0; i < weight.size(); ++i) {
            // A difference of 2 with weight 0.5 adds 4 * 0.5 = 2.
            const float d = (*u.second.first)[i] - (*u.second.second)[i];
            s += d * d * weight[i];
          }
        }
        return s;
      });
}

// The record grows with the object generation: fields behind a gate are appended in the order of
// the gates. load_config has to test the same gates in the same order, or the later reads shift.
void color_variation::store_config(object_stream& s) {
  store_root(s);
  const float gen = program_object_version;
  s.write_f32(angle_min);
  s.write_f32(angle_max);
  s.write_i32(no_points);
  plotpara->store_config(s);
  for (const std::string* f : {&l_star_formula, &a_star_formula, &b_star_formula, &weight_formula})
    save_string_to_stream(*f, s);
  for (bool b : {use_l_star, use_a_star, use_b_star, plot_l_star, plot_a_star, plot_b_star, plot_weight}) s.write_bool(b);
  if (generation_above(gen, 3.0L)) {
    s.write_bool(reverse_plot);
    plotpara_mode_3->store_config(s);
  }
  if (generation_from(gen, 3.49L))
    for (int v : {illu, observation_angle, pen_lstar, pen_astar, pen_bstar}) s.write_i32(v);
  if (generation_above(gen, 3.78L)) s.write_i32(color_set);
}

void color_variation::load_config(object_stream& s) {
  load_root(s);
  const float gen = file_object_version;
  angle_min = s.read_f32();
  angle_max = s.read_f32();
  no_points = s.read_i32();
  plotpara->load_config(s);
  for (std::string* f : {&l_star_formula, &a_star_formula, &b_star_formula, &weight_formula}) load_string_from_stream(*f, s);
  for (bool* b : {&use_l_star, &use_a_star, &use_b_star, &plot_l_star, &plot_a_star, &plot_b_star, &plot_weight})
    *b = s.read_bool();
  if (generation_above(gen, 3.0L)) {
    reverse_plot = s.read_bool();
    plotpara_mode_3->load_config(s);
  } else {
    reverse_plot = false;
    plotpara_mode_3->copy_from_object(*plotpara);
  }
  if (generation_from(gen, 3.49L)) {
    illu = s.read_i32();
    observation_angle = s.read_i32();
    pen_lstar = s.read_i32();
    pen_astar = s.read_i32();
    pen_bstar = s.read_i32();
  } else {
    // Set explicitly, as the object may hold other settings when an older file is loaded into it.
    illu = 1;
    observation_angle = 0;
    pen_lstar = 1;
    pen_astar = 2;
    pen_bstar = 4;
  }
  color_set = generation_above(gen, 3.78L) ? s.read_i32() : 1;
}

void color_variation::edit() {
  integral_quantity::edit();
  if (edit_cancelled) return;
  // The two plot parameter dialogs ("Parameters for color vs. angle plot",
  // "Parameters for b* vs. a* plot"); Cancel ends the edit.
  for (xy_plotparameter_object* p : {plotpara.get(), plotpara_mode_3.get()}) {
    // Only an answer that holds false counts as a cancel; an empty optional does not compare equal
    // and the edit goes on.
    if (edit_plot_parameters_until_valid(*p) == std::optional<bool>(false)) {
      edit_cancelled = true;
      return;
    }
  }
  show_iq_window(*this);
}

std::array<std::string, 3> color_variation::colour_row_labels(int set) {
  switch (set) {
    case 2: return {"X", "Y", "Z"};
    case 3: return {"x", "y", "z"};
    case 4: return {"L", "a", "b"};
    case 5: return {"L*", "C*", "h"};
    default: return {"L*", "a*", "b*"};
  }
}

color_variation_entries color_variation::dialog_entries() const {
  color_variation_entries e;
  // Two decimals more than the axis uses, so an axis with 0 decimals gives angles such as 12.50.
  const int d = plotpara && plotpara->x_axis ? plotpara->x_axis->decimals + 2 : 2;
  e.angle_min = trim(single_to_string(angle_min, 10, std::max(d, 0)));
  e.angle_max = trim(single_to_string(angle_max, 10, std::max(d, 0)));
  e.no_points = std::to_string(no_points);
  e.pens = {std::to_string(pen_lstar), std::to_string(pen_astar), std::to_string(pen_bstar)};
  e.formulas = {l_star_formula, a_star_formula, b_star_formula, weight_formula};
  // the_formula exists in angle_variation alone; for a plain color_variation the entry keeps its
  // default.
  if (auto* a = dynamic_cast<const angle_variation*>(this)) e.the_formula = a->the_formula;
  e.use = {use_l_star, use_a_star, use_b_star};
  e.show = {plot_l_star, plot_a_star, plot_b_star};
  e.plot_weight = plot_weight;
  e.reverse = reverse_plot;
  e.illu = illu;
  e.observer = observation_angle;
  e.color_set = color_set;
  return e;
}

// Apart from color_set, members change after all checks have passed, so a refused dialog leaves
// range, formulas and pens as they were.
bool color_variation::take_dialog_entries(const color_variation_entries& e, bool angle_variant) {
  if (!angle_variant) color_set = e.color_set;
  float lo = 0, hi = 0;
  std::int32_t n = 0;
  // At least one point and a strictly rising range are required, so 0 to 0 is refused.
  bool ok = number_from_string(trim(e.angle_min), lo) && number_from_string(trim(e.angle_max), hi) &&
            integer_from_string(trim(e.no_points), n) && n >= 1 && lo < hi;
  std::array<std::int32_t, 3> pens{};
  // Formulas 0 and 3 are the first wanted curve and the weight. angle_variation has no use for the
  // a* and b* formulas, so errors in those do not block it.
  const std::vector<std::size_t> checked = angle_variant ? std::vector<std::size_t>{0, 3}
                                                         : std::vector<std::size_t>{0, 1, 2, 3};
  if (ok && !angle_variant)
    for (std::size_t k = 0; k < 3; ++k) ok = ok && integer_from_string(trim(e.pens[k]), pens[k]);
  for (std::size_t k : checked) ok = ok && equation::FunktionsAnalyse(e.formulas[k]) != nullptr;
  if (!ok) {
    show_error_message("Error in dialog parameters");
    return false;
  }
  angle_min = lo;
  angle_max = hi;
  no_points = n;
  l_star_formula = e.formulas[0];
  weight_formula = e.formulas[3];
  plot_weight = e.plot_weight;
  reverse_plot = e.reverse;
  if (angle_variant) {
    if (auto* a = dynamic_cast<angle_variation*>(this)) a->the_formula = e.the_formula;
    // The angle variant stops here and leaves pens, use and show flags, illuminant and observer
    // untouched.
    return true;
  }
  a_star_formula = e.formulas[1];
  b_star_formula = e.formulas[2];
  pen_lstar = pens[0];
  pen_astar = pens[1];
  pen_bstar = pens[2];
  use_l_star = e.use[0];
  use_a_star = e.use[1];
  use_b_star = e.use[2];
  plot_l_star = e.show[0];
  plot_a_star = e.show[1];
  plot_b_star = e.show[2];
  illu = e.illu;
  observation_angle = e.observer;
  return true;
}

namespace {
// Seven fields separated by semicolons; csv_text writes the line as it is and write_workbook
// splits it into cells, so the count has to match the seven columns of the data rows.
const char* header_of(int set) {
  switch (set) {
    case 2: return "Angle;X simulated;Y simulated;Z simulated;X target;Y target;Z target";
    case 3: return "Angle;x simulated;y simulated;z simulated;x target;y target;z target";
    case 4: return "Angle;L simulated;a simulated;b simulated;L target;a target;b target";
    case 5: return "Angle;L* simulated;C* simulated;h simulated;L* target;C* target;h target";
    default: return "Angle;L* simulated;a* simulated;b* simulated;L* target;a* target;b* target";
  }
}
}  // namespace

std::string color_variation::csv_text() const {
  std::string t = std::string(header_of(color_set)) + crlf;
  for (int i = 0; i < no_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    t += num(angle_of_point(i), 2);
    for (const auto* v : {&l_star_field, &a_star_field, &b_star_field, &l_star_wanted, &a_star_wanted, &b_star_wanted})
      t += ";" + num(at(*v, k), 2);
    t += crlf;
  }
  return t;
}

void color_variation::write_workbook(workbook_service& wb) const {
  const std::string sheet = "Color variation with angle";
  wb.select_or_create_sheet(sheet);
  wb.clear_sheet();
  const std::string header = header_of(color_set);
  for (int c = 1; c <= 7; ++c) wb.write_cell_text(sheet, 1, c, item_from_string_semicolon(header, c));
  for (int i = 0; i < no_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Row 1 holds the headings, so point i goes to row i + 2.
    wb.write_cell_number(sheet, i + 2, 1, angle_of_point(i));
    int c = 2;
    for (const auto* v : {&l_star_field, &a_star_field, &b_star_field, &l_star_wanted, &a_star_wanted, &b_star_wanted})
      wb.write_cell_number(sheet, i + 2, c++, at(*v, k));
  }
}

void color_variation::export_data_to_workbook() {
  // Writes what the last compute left in the arrays; export_data_to_csv_file, in contrast,
  // computes anew first.
  if (workbook_service* wb = report_window()) write_workbook(*wb);
}

void color_variation::export_data_to_csv_file() { export_csv_file(*this, "Export angle variation"); }

// ---------------------------------------------------------------------------

angle_variation::angle_variation() {
  type_spec = "Angle variation";
  required_object_generation = 3.96f;
}

void angle_variation::compute() {
  run(
      [this](std::size_t i) {
        // Objects that depend on the spectrum have to follow the new angle before the_formula is
        // evaluated, else it would work with values of the previous angle.
        if (spec_list && spec_list->owned_by_engine()) spec_list->update_objects_depending_on_spectrum(*the_spectrum_object, this);
        float v = 0.0f;
        if (auto tree = equation::FunktionsAnalyse(the_formula)) {
          // The argument is a constant 0, not the angle, so the value varies over the sweep
          // through what the formula refers to. A formula that cannot be analysed or a result that
          // is not finite counts as 0.
          const auto r = equation::FunktionsBerechnung(tree.get(), 0.0);
          if (std::isfinite(static_cast<float>(r.value))) v = static_cast<float>(r.value);
        }
        // The value goes into the inherited l_star_field, where the exports and the deviation
        // below find it. As the function returns true each time, an exception alone can end this
        // sweep early.
        l_star_field[i] = v;
        return true;
      },
      [this] {
        float s = 0.0f;
        for (std::size_t i = 0; i < weight.size(); ++i) {
          // The use flags play no part here; the one curve is compared at every point.
          const float d = l_star_field[i] - l_star_wanted[i];
          s += d * d * weight[i];
        }
        return s;
      });
}

void angle_variation::store_config(object_stream& s) {
  color_variation::store_config(s);
  // Appended after the complete base record, so load_config has to call the base first.
  save_string_to_stream(the_formula, s);
}

void angle_variation::load_config(object_stream& s) {
  color_variation::load_config(s);
  load_string_from_stream(the_formula, s);
}

void angle_variation::edit() {
  // This edit does not go through integral_quantity::edit, so the flag of an earlier cancelled
  // edit has to be cleared here.
  edit_cancelled = false;
  // "Parameters for angle plot"; Cancel ends the edit.
  if (edit_plot_parameters_until_valid(*plotpara) == std::optional<bool>(false)) {
    edit_cancelled = true;
    return;
  }
  show_iq_window(*this);
}
