/*
 * Obtains integral quantities from the layer stack behind the assigned spectrum, from a formula or
 * from lookup tables. The stack quantities fetch layer_stack() at each compute and clear its flip
 * stack before they ask it for results; without a spectrum or stack they end with valid_result
 * false. The formula quantity needs no spectrum, as its value comes from parsing and evaluating
 * its text. The sound insulation variants share one lookup and differ in the table column they
 * pass.
 */
#include "integral_quantities/int_quant_stack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "core/equation.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "integral_quantities/color.h"

front_pane_absorption::front_pane_absorption() { type_spec = "Front pane absorption"; }

void front_pane_absorption::compute() {
  valid_result = false;
  if (!the_spectrum_object) return;
  iq_layer_stack* stack = the_spectrum_object->layer_stack();
  if (!stack) return;
  // Read once, so both calls of rebuild act on the state found at entry, even if the first one
  // fails and clears the flag in the list. Without a spec_list the configuration counts as
  // consistent.
  const bool consistent = !spec_list || spec_list->configuration_still_ok();
  auto rebuild = [&] {
    if (!consistent) return;
    if (!stack->prepare_layer_list_new() && spec_list) spec_list->set_configuration_still_ok(false);
  };
  rebuild();
  int gaps = 0, g = -1;
  // Counting down makes the first gas layer met the one with the highest position. With gas at
  // thick positions 1 and 3, g becomes 3, and position 1 only raises the count.
  for (int j = stack->thick_layer_count() - 1; j >= 0; --j)
    if (stack->thick_layer_is_gas(j)) {
      if (gaps == 0) g = j;
      ++gaps;
    }
  const color_factors& cf = ensure_color_factors();
  std::array<float, 20> r{}, t{}, rbottom{}, rb{};
  stack->clear_flip_stack();
  rebuild();
  const int last = stack->interface_count() - 1;
  const std::span<const float> grid{cf.s_wavenumber_67507.data(), 20};
  std::array<float, 20> discard{};
  if (gaps == 0) {
    // rbottom and rb stay 0 here, so the sum below reduces to 1 - r - t, the absorption of the
    // whole stack.
    stack->compute_r_t_grid(grid, 0.0f, 0, r.data(), t.data());
  } else {
    // the whole stack, the room-side panes up to the gap and the exterior
    // panes seen from the gap
    stack->compute_r_t_grid(grid, 0.0f, 0, r.data(), discard.data());
    stack->compute_partial_r_t_grid(0, g, grid, 0.0f, 0, rbottom.data(), discard.data());
    stack->compute_partial_r_t_grid(g + 1, last, grid, 180.0f, 0, rb.data(), t.data());
  }
  // From the light the stack takes in, the net light passing from the front pane into the gap is
  // subtracted; the denominator sums the reflections to and fro across the gap. With r = 0.15, t =
  // 0.8 and rb = rbottom = 0.1, a point gives 0.85 - 0.9 * 0.8 / 0.99, about 0.123, before
  // weighting.
  float a = 0.0f;
  for (std::size_t i = 0; i < 20; ++i)
    a += cf.sol_67507[i] * ((1.0f - r[i]) - (1.0f - rbottom[i]) * t[i] / (1.0f - rb[i] * rbottom[i]));
  thevalue = a;
  valid_result = true;
}

sheet_resistance::sheet_resistance() { type_spec = "Sheet resistance"; }

void sheet_resistance::compute() {
  valid_result = false;
  thevalue = 0.0f;
  if (!the_spectrum_object) return;
  iq_layer_stack* stack = the_spectrum_object->layer_stack();
  if (!stack) return;
  stack->clear_flip_stack();
  thevalue = stack->sheet_resistance();
  valid_result = true;
}

iq_function::iq_function() {
  type_spec = "Function of int. quant.";
  required_object_generation = 2.86f;
}

void iq_function::compute() {
  auto tree = equation::FunktionsAnalyse(the_function);
  if (!tree) {
    thevalue = 0.0f;
    valid_result = false;
    return;
  }
  // The result is tested after narrowing to float: 1e300 is finite as a double but not as a float,
  // and is turned away.
  const equation::formula_result r = equation::function_call(tree.get(), 0, 0, 0, 0, 0, 0, 0);
  // An evaluation that failed is not reported as a result.
  if (!r.ok() || !std::isfinite(static_cast<float>(r.value))) {
    thevalue = 0.0f;
    valid_result = false;
    return;
  }
  thevalue = static_cast<float>(r.value);
  valid_result = true;
}

void iq_function::store_config(object_stream& stream) {
  store_root(stream);
  save_string_to_stream(the_function, stream);
}

void iq_function::load_config(object_stream& stream) {
  load_root(stream);
  load_string_from_stream(the_function, stream);
}

void iq_function::edit() {
  integral_quantity::edit();
  if (edit_cancelled) return;
  auto& ui = user_interaction_service();
  for (;;) {
    const auto answer = ui.input_box("Integral quantity function", "Enter formula: ", the_function);
    if (!answer) return;
    const bool same = *answer == the_function;
    // Stored before it is tested, so the next prompt opens with the rejected text. Cancelling
    // there keeps that text, and compute then reports no valid result.
    the_function = *answer;
    if (equation::FunktionsAnalyse(the_function)) return;
    ui.show_message("Integral quantity function", the_function + "\n\ris not a valid function!", message_kind::warning);
    if (!ui.interactive() && same) return;  // an unattended service repeats its answer
  }
}

// ---------------------------------------------------------------------------

sound_insulation::sound_insulation() {
  type_spec = "Sound insulation";
  required_object_generation = 3.21f;
}

namespace {
float number_or_zero(const std::string& text) {
  float v = 0.0f;
  return number_from_string(trim(text), v) ? v : 0.0f;
}
// Millimetres of a thickness in um, halves to even.
std::string mm_text(float um) { return std::to_string(static_cast<long>(std::nearbyint(um / 1000.0f))); }

std::vector<std::string> split_terms(const std::string& key) {
  std::vector<std::string> terms;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = key.find('/', start);
    terms.push_back(key.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return terms;
}
}  // namespace

// my_int_quant_list must be set before the call; basic_computation tests it first. A name found in
// neither table is taken as glass.
std::string sound_insulation::glazing_key(const std::vector<std::string>& stack) const {
  const sprachen& foils = *my_int_quant_list->sound_insulation_foils;
  const sprachen& gases = *my_int_quant_list->sound_insulation_gases;
  std::vector<std::string> terms;
  for (std::size_t k = 0; k + 1 < stack.size(); k += 2) {
    const std::string& name = stack[k];
    const float t = number_or_zero(stack[k + 1]);
    const std::string foil = foils.translation(name, 1, "");
    if (!foil.empty()) {
      const float u = number_or_zero(foils.translation(name, 2, ""));
      const float r = t / u;
      // A foil thickness that is missing or 0 gives no whole number of foils.
      if (!std::isfinite(r)) continue;
      // The quotient is the number of foils: 760 over a foil thickness of 380 gives 2 and adds the
      // abbreviation twice, while 570 gives 1.5 and adds no term. The tolerance below absorbs
      // rounding in the division.
      const float n = std::nearbyint(r);
      if (std::fabs(r - n) < 0.001f && n > 0)
        for (int i = 0; i < static_cast<int>(n); ++i) terms.push_back(foil);
      continue;
    }
    const std::string gas = gases.translation(name, 1, "");
    terms.push_back((gas.empty() ? std::string("G") : gas) + mm_text(t));
  }
  std::string key;
  for (std::size_t i = 0; i < terms.size(); ++i) key += (i ? "/" : "") + terms[i];
  return key;
}

std::string sound_insulation::format_result(const std::string& text) {
  std::string s = trim(text);
  // A text such as "37 (-1; -4)" also has two blanks; the test for brackets and semicolons leaves
  // it unchanged.
  if (std::count(s.begin(), s.end(), ' ') == 2 && s.find_first_of("();") == std::string::npos)
    s = item_from_string_blank(s, 1) + " (" + item_from_string_blank(s, 2) + "; " + item_from_string_blank(s, 3) + ")";
  return s;
}

void sound_insulation::basic_computation(int column) {
  valid_result = false;
  thevalue = 0.0f;
  if (!the_spectrum_object) return;
  iq_layer_stack* stack = the_spectrum_object->layer_stack();
  if (stack) {
    stack->clear_flip_stack();
    the_stack = stack->sound_insulation_stack();
  } else {
    the_stack.clear();
  }
  if (!my_int_quant_list) return;
  if (stack) {
    const sprachen& table = *my_int_quant_list->sound_insulation_stacks;
    std::string key = glazing_key(the_stack);
    // If "G6/Ar16/G4" is not found, the second attempt looks up "G4/Ar16/G6". An empty text in the
    // requested column counts as a miss.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string value = table.translation(key, column, "");
      if (!value.empty()) {
        valid_result = true;
        thevalue = number_or_zero(value);
        // The text comes from column 2, whichever column supplied the number.
        result_string = format_result(table.translation(key, 2, ""));
        return;
      }
      std::vector<std::string> terms = split_terms(key);
      key.clear();
      for (std::size_t i = terms.size(); i-- > 0;) key += terms[i] + (i ? "/" : "");
    }
  }
  thevalue = 0.0f;
  result_string = warning_text;
  valid_result = false;
}
