// The value-file and JSON commands of the fit parameter list's "File" menu.

#include <stdexcept>

#include "core/user_interaction.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/parameter_value_files.h"

namespace {

const char* const fpv_filter = "Fit parameter value file (*.fpv);;Text file (*.txt);;All files (*)";

// The list as the value files see it.
class list_values : public fit_parameter_values {
 public:
  // Keeps only a reference, so the list has to outlive the adapter; both users below create it for
  // a single call.
  explicit list_values(Tfit_parameter_list& list) : l(list) {}
  int no_fit_parameters() const override { return l.no_fit_parameters(); }
  std::string fit_parameter_name(int i) const override { return l.fit_parameter_name(i); }
  float fit_parameter_value(int i) const override { return l.fit_parameter_value(i); }
  // A position without an item reports 1, which leaves a value unchanged when multiplied or
  // divided by it.
  float fit_parameter_factor(int i) const override {
    const fit_parameter* p = l.item(i);
    return p ? p->factor : 1.0f;
  }
  // Takes the unscaled value, unlike the getter above: with factor 2 and best_value 3 the getter
  // reports 6, while 3 has to be passed here to restore the same state.
  void set_fit_parameter_best_value(int i, float value) override {
    if (fit_parameter* p = l.item(i)) {
      p->best_value = value;
      p->send_best_value();
    }
  }

 private:
  Tfit_parameter_list& l;
};

void refuse(const std::string& text) {
  user_interaction_service().show_message("Fit parameters", text, message_kind::error);
}

}  // namespace

bool Tfit_parameter_list::fpv_export_to(const std::string& file_name) {
  std::string why;
  if (fpv_export(file_name, list_values(*this), &why)) return true;
  refuse("The fit parameter values could not be written to " + file_name + ": " + why);
  return false;
}

bool Tfit_parameter_list::fpv_import_from(const std::string& file_name) {
  list_values values(*this);
  std::string why;
  if (!fpv_import(file_name, values, &why)) {
    refuse("The fit parameter values could not be read from " + file_name + ": " + why);
    return false;
  }
  // Runs once after the whole file was taken, not per value; a failed import returns before it.
  update();
  return true;
}

void Tfit_parameter_list::fpv_export_dialog() {
  const std::optional<std::string> file = user_interaction_service().save_file("Save configuration to", fpv_filter, "");
  // A cancelled dialog gives no file name and ends the command silently.
  if (file && !file->empty()) fpv_export_to(*file);
}

void Tfit_parameter_list::fpv_import_dialog() {
  const std::optional<std::string> file =
      user_interaction_service().open_file("Load configuration from", fpv_filter, "");
  if (file && !file->empty()) fpv_import_from(*file);
}

void Tfit_parameter_list::json_export() {
  // Calling an empty std::function would throw bad_function_call, and the handler below would then
  // report that instead of this reason.
  if (!json_export_fit_parameters) {
    refuse("The JSON export of fit parameters is not available without the engine main window.");
    return;
  }
  try {
    json_export_fit_parameters();
  } catch (const std::exception& e) {
    refuse(std::string("The fit parameters could not be exported: ") + e.what());
  }
}

void Tfit_parameter_list::json_import() {
  if (!json_import_fit_parameters) {
    refuse("The JSON import of fit parameters is not available without the engine main window.");
    return;
  }
  try {
    json_import_fit_parameters();
  } catch (const std::exception& e) {
    refuse(std::string("The fit parameters could not be imported: ") + e.what());
    // Leaves before update, so a failed import is reported without refreshing the list.
    return;
  }
  update();
}
