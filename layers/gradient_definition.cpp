/*
 * Keeps the concentration profile of a gradient layer as a table of values computed from a
 * formula. Everything ends in recalc, which parses the editor text, evaluates it at the grid
 * points and stores results between 0 and 1. The parameter dialog works on copies and calls recalc
 * once they are accepted. Loading and storing add the six parameters and six names behind the
 * record of the base class, so both methods must keep the same order and text length.
 */
#include "layers/gradient_definition.h"

#include "layers/layer_dialogs.h"

#include <algorithm>
#include <cmath>

#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/stream_strings.h"

Tgradient_definition::Tgradient_definition(std::string name) : Ty_field(std::move(name)) {
  type_spec = type_name_gradient_definition;
  set_range(0.0f, 1.0f, 20, spec_unit_type::none);
  change_no_points(20);
  if (plotpara) {
    plotpara->title = "Concentration profile";
    for (auto* axis : {plotpara->x_axis.get(), plotpara->y_axis.get()}) {
      if (!axis) continue;
      axis->data_min = 0.0f;
      axis->data_max = 1.0f;
      axis->tick_length = 0.2f;
      axis->decimals = 1;
    }
    if (plotpara->x_axis) plotpara->x_axis->text = "Total layer";
    if (plotpara->y_axis) plotpara->y_axis->text = "Volume fraction";
  }
}

void Tgradient_definition::set_name(int k, const std::string& name) {
  if (k < 1 || k > 6) return;
  names[static_cast<std::size_t>(k - 1)] = name.substr(0, 30);
}

// y_i = min(1, max(0, F(X = x_i, Y = y_i, C1..C6 = d1..d6))), x_i equidistant from min to max.
void Tgradient_definition::recalc() {
  if (!formula_editor.empty()) {
    // The function in use is replaced only when there is an editor text; with an empty text the
    // existing one is evaluated again.
    equation::delete_function(func);
    func = equation::FunktionsAnalyse(formula_editor);
  }
  if (!func) {
    show_error_message("Error in formula");
    return;
  }
  const auto n = static_cast<std::int32_t>(y_data.size());
  for (std::int32_t i = 0; i < n; ++i) {
    const double x = xval(i);
    // The old table value goes in as Y, so a formula that uses Y builds on the previous result:
    // Y/2 turns 0.8 into 0.4 and, on the next call, into 0.2.
    const equation::formula_result r =
        equation::function_call_complete(func.get(), x, y_data[static_cast<std::size_t>(i)], 0, 0, 0, 0, 0, d[0], d[1],
                                         d[2], d[3], d[4], d[5]);
    // Infinite and undefined results become 0 before the clamp, because clamping does not bring a
    // NaN into the range. A finite 1.3 is stored as 1.
    double v = std::isfinite(r.value) ? r.value : 0.0;
    v = std::clamp(v, 0.0, 1.0);
    y_data[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  data_changed = true;
}

void Tgradient_definition::load_config(object_stream& stream) {
  Ty_field::load_config(stream);
  // Reading into locals first leaves the parameters and names as they were if a read throws
  // halfway.
  std::array<float, 6> values{};
  for (float& v : values) v = stream.read_f32();
  std::array<std::string, 6> texts;
  for (std::string& t : texts) t = read_short_string(stream, 30);
  d = values;
  names = texts;
}

void Tgradient_definition::store_config(object_stream& stream) {
  Ty_field::store_config(stream);
  for (float v : d) stream.write_f32(v);
  for (const std::string& t : names) write_short_string(stream, t.substr(0, 30), 30);
}

bool Tgradient_definition::parameters_click() {
  formula_dialog_values v;
  v.explanation = "Enter your formula for the concentration vs. depth below.\n\rThe symbol X represents the relative "
                  "position inside the gradient layer.\n\rX=0 is at the top, X=1 at the bottom of the layer.";
  v.formula_label = "Y(X,C1,...,C6)=";
  std::string f = formula_editor;
  std::array<float, 6> values = d;
  std::array<std::string, 6> n = names;
  if (!edit_formula_parameters(v, f, values, n)) return false;
  formula_editor = f;
  d = values;
  for (int k = 1; k <= 6; ++k) set_name(k, n[static_cast<std::size_t>(k - 1)]);
  recalc();
  return true;
}
