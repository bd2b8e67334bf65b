#pragma once
// Fit parameter value files (".fpv"): the values of all fit parameters by
// name, two lines per parameter in list order, the parameter's name and its
// value (factor times best value, general number format, "." as decimal
// separator). Importing matches names with case; every line but the last is
// tried as a name, and the first parameter of that name takes the number of
// the next line divided by its factor, so that a file written and read back
// gives the same values. Unknown names and lines that are no number are
// skipped.

#include <string>
#include <vector>

// The fit parameters as the value files see them (positions from 0).
class fit_parameter_values {
 public:
  virtual ~fit_parameter_values() = default;
  virtual int no_fit_parameters() const = 0;
  virtual std::string fit_parameter_name(int i) const = 0;
  // factor x best_value.
  virtual float fit_parameter_value(int i) const = 0;
  virtual float fit_parameter_factor(int i) const = 0;
  // best_value := value, and the value is sent to the parameter's source.
  virtual void set_fit_parameter_best_value(int i, float value) = 0;
};

// The file's text (lines ended by CR LF).
std::string fpv_text(const fit_parameter_values& parameters);
// Saves the text atomically; false and the reason in *error on failure.
bool fpv_export(const std::string& file_name, const fit_parameter_values& parameters, std::string* error = nullptr);
// Applies the lines; returns how many values were set.
int fpv_import_from_stringlist(const std::vector<std::string>& lines, fit_parameter_values& parameters);
// Reads the file (CR LF or LF lines) and applies it; false when it cannot be read.
bool fpv_import(const std::string& file_name, fit_parameter_values& parameters, std::string* error = nullptr);
