/*
 * Keeps the installed dialog service in one place and runs the formula dialog through it. The
 * model's values go into the dialog as text, come back as text and reach the caller's arguments
 * only once all six numbers parse.
 */
#include "layers/layer_dialogs.h"

#include "core/master_parameters.h"
#include "core/message_board.h"
#include "core/text_routines.h"

namespace {
std::unique_ptr<layer_dialogs>& slot() {
  static std::unique_ptr<layer_dialogs> the_service;
  return the_service;
}
}  // namespace

layer_dialogs* layer_dialog_service() { return slot().get(); }

std::unique_ptr<layer_dialogs> set_layer_dialog_service(std::unique_ptr<layer_dialogs> service) {
  // After the swap the parameter holds the service installed before, which goes back to the
  // caller.
  std::swap(slot(), service);
  return service;
}

bool edit_formula_parameters(formula_dialog_values v, std::string& formula, std::array<float, 6>& values,
                             std::array<std::string, 6>& names) {
  layer_dialogs* d = layer_dialog_service();
  if (!d) return false;
  for (std::size_t k = 0; k < 6; ++k) {
    v.values[k] = single_to_string(values[k], 12, 6);
    v.names[k] = names[k];
  }
  v.formula = formula;
  for (;;) {
    if (!d->formula_parameters(v)) return false;
    // Parsed apart from `values`, so a later Cancel leaves the caller's numbers untouched.
    std::array<float, 6> parsed{};
    bool all = true;
    for (std::size_t k = 0; k < 6; ++k)
      if (!number_from_string(trim(v.values[k]), parsed[k])) {
        show_error_message("Warning: " + v.values[k] + " could not be converted to a number.");
        all = false;
      }
    if (!all) continue;  // shown again with the entries kept
    formula = v.formula;
    values = parsed;
    names = v.names;
    return true;
  }
}
