#pragma once
// The dialogs the layer objects and the stack open for editing: "Incoherence"
// (the incoherent reflection orders of a simple or thick layer), "Formula
// parameters" (the rough interface, the gradient profile and the stack's
// scattering-loss formula) and the parameter fluctuation dialog. The model
// fills and reads them through this interface; the windows library installs
// the dialogs, and without it (tests, hidden engines) every dialog answers
// Cancel, so nothing changes and nothing waits.

#include <array>
#include <memory>
#include <string>

class fluctuation_dialog;

struct formula_dialog_values {
  std::string caption = "Formula parameters";
  std::string explanation;              // lines above the formula (LF CR separated)
  std::string formula_label = "Y(X,C1,...,C6)=";
  std::string formula;
  std::array<std::string, 6> values;    // as shown (width 12, 6 decimals) and as entered
  std::array<std::string, 6> names;
};

struct incoherence_values {
  bool all_orders = true;
  std::array<std::string, 7> strengths;  // orders 0 .. 6 (width 10, 6 decimals)
};

class layer_dialogs {
 public:
  virtual ~layer_dialogs() = default;
  // True for OK; the entries are then in `v`.
  virtual bool formula_parameters(formula_dialog_values& v) = 0;
  virtual bool incoherence(incoherence_values& v) = 0;
  // A new fluctuation dialog, or none.
  virtual std::unique_ptr<fluctuation_dialog> fluctuation() = 0;
};

// The dialogs in use (none until the windows library installs them).
layer_dialogs* layer_dialog_service();
std::unique_ptr<layer_dialogs> set_layer_dialog_service(std::unique_ptr<layer_dialogs> service);

// Runs the formula dialog until every value parses or Cancel; on OK the
// formula, the six numbers and the six names are returned in the arguments.
bool edit_formula_parameters(formula_dialog_values v, std::string& formula, std::array<float, 6>& values,
                             std::array<std::string, 6>& names);
