#include "fitting/parameter_value_files.h"

#include <cmath>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/text_lines.h"
#include "core/text_routines.h"

std::string fpv_text(const fit_parameter_values& parameters) {
  std::string text;
  for (int i = 0; i < parameters.no_fit_parameters(); ++i) {
    text += parameters.fit_parameter_name(i) + "\r\n";
    text += general_number_text(parameters.fit_parameter_value(i)) + "\r\n";
  }
  return text;
}

bool fpv_export(const std::string& file_name, const fit_parameter_values& parameters, std::string* error) {
  return save_file_atomically(file_name, std::string_view(fpv_text(parameters)), error);
}

int fpv_import_from_stringlist(const std::vector<std::string>& lines, fit_parameter_values& parameters) {
  int set = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    int match = -1;
    for (int k = 0; k < parameters.no_fit_parameters() && match < 0; ++k)
      if (parameters.fit_parameter_name(k) == lines[i]) match = k;
    if (match < 0) continue;
    double value = 0.0;
    if (!double_from_string(trim(lines[i + 1]), value)) continue;
    const float factor = parameters.fit_parameter_factor(match);
    const double best = factor != 0.0f ? value / factor : value;
    if (!std::isfinite(static_cast<float>(best))) continue;
    parameters.set_fit_parameter_best_value(match, static_cast<float>(best));
    ++set;
  }
  return set;
}

bool fpv_import(const std::string& file_name, fit_parameter_values& parameters, std::string* error) {
  const std::optional<std::string> text = read_file_text(file_name, fit_parameter_set_file_limit, error);
  if (!text) return false;
  fpv_import_from_stringlist(lines_at_any_break(*text, after_last_break::no_line), parameters);
  return true;
}
