#include "engine/automation_members.h"

#include "engine/automation_member_docs.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/asked_numbers.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "engine/automation_server.h"

namespace {


int fit_parameter_by_name(engine_operations& e, const std::string& name) {
  for (int i = 0; i < e.no_fit_parameters(); ++i)
    if (equal_ignoring_case(e.fit_parameter_display_name(i), name)) return i;
  return -1;
}

int master_parameter_by_name(engine_operations& e, const std::string& name) {
  for (int i = 0; i < e.no_master_parameters(); ++i)
    if (equal_ignoring_case(e.master_parameter_name(i), name)) return i;
  return -1;
}

bool in_range(int i, int count) { return i >= 1 && i <= count; }

// The value a Single takes from a number of a client; the wider number is
// narrowed as the late-bound callers narrow it.
float single(double v) { return static_cast<float>(v); }

std::vector<float> singles(const std::vector<double>& values, std::size_t n) {
  std::vector<float> out(n);
  for (std::size_t k = 0; k < n; ++k) out[k] = single(values[k]);
  return out;
}

std::string file_for_format(const std::string& file_without_extension, int format) {
  switch (format) {
    case 1:
      return file_without_extension + ".std";
    case 2:
      return file_without_extension + ".xy";
    case 4:
      return file_without_extension + ".spc";
    default:
      return {};
  }
}

// Asks for a number until the answer reads as one; none when cancelled.
std::optional<float> ask_value(const std::string& caption, const std::string& name, float current, int decimals) {
  const auto refused = [](const std::string& answer) {
    return answer + " could not be converted to a number. Please try again!";
  };
  return ask_single(caption, name + ": ", single_to_string(current, 10, decimals), {}, refusals_saying(refused));
}

}  // namespace

// ---------------------------------------------------------------------------
// Accessors

float fit_parameter_value(engine_operations& e, int i) {
  if (!in_range(i, e.no_fit_parameters())) return 0.0f;
  return e.fit_parameter_factor(i - 1) * e.fit_parameter_best_value(i - 1);
}
float fitparameter(engine_operations& e, int i) {
  return in_range(i, e.no_fit_parameters()) ? e.fit_parameter_best_value(i - 1) : 0.0f;
}
std::string fitparameter_name(engine_operations& e, int i) {
  return in_range(i, e.no_fit_parameters()) ? e.fit_parameter_display_name(i - 1) : std::string();
}
int fitparameter_decimals(engine_operations& e, int i) {
  return in_range(i, e.no_fit_parameters()) ? e.fit_parameter_decimals(i - 1) : 0;
}
float final_number_value(engine_operations& e, int i) {
  return in_range(i, e.no_final_numbers()) ? e.final_number_value(i - 1) : 0.0f;
}
std::string final_number_name(engine_operations& e, int i) {
  return in_range(i, e.no_final_numbers()) ? e.final_number_name(i - 1) : std::string("---");
}
int final_number_decimals(engine_operations& e, int i) {
  return in_range(i, e.no_final_numbers()) ? e.final_number_decimals(i - 1) : 0;
}
float optical_function(engine_operations& e, int i) {
  return in_range(i, e.no_optical_functions()) ? e.optical_function_value(i - 1) : 0.0f;
}
std::string optical_function_name(engine_operations& e, int i) {
  return in_range(i, e.no_optical_functions()) ? e.optical_function_name(i - 1) : std::string();
}
int optical_function_decimals(engine_operations& e, int i) {
  return in_range(i, e.no_optical_functions()) ? e.optical_function_decimals(i - 1) : 0;
}

// ---------------------------------------------------------------------------
// By name

bool get_fit_parameter_by_name(engine_operations& e, const std::string& name, float& value, int& decimals) {
  const int i = fit_parameter_by_name(e, name);
  if (i < 0) return false;
  value = e.fit_parameter_best_value(i);
  decimals = e.fit_parameter_decimals(i);
  return true;
}

bool set_fit_parameter_by_name(engine_operations& e, const std::string& name, float value) {
  const int i = fit_parameter_by_name(e, name);
  if (i < 0) return false;
  e.set_fit_parameter_best_value(i, value);
  return true;
}

bool get_master_parameter_by_name(engine_operations& e, const std::string& name, float& value, int& decimals) {
  const int i = master_parameter_by_name(e, name);
  if (i < 0) return false;
  value = e.master_parameter_value(i);
  decimals = e.master_parameter_decimals(i);
  return true;
}

bool set_master_parameter_by_name(engine_operations& e, const std::string& name, float value) {
  const int i = master_parameter_by_name(e, name);
  if (i < 0) return false;
  e.set_master_parameter_value(i, value);
  return true;
}

bool create_master_parameter_by_name(engine_operations& e, const std::string& name, float value, int decimals) {
  e.create_master_parameter(name, value, decimals);
  return true;
}

bool move_master_parameter_by_name(engine_operations& e, const std::string& name, float start, float end,
                                   float steps) {
  const int i = master_parameter_by_name(e, name);
  if (i < 0) return false;
  // A step count that is not a number or lies beyond any sensible range moves nothing.
  if (!(std::fabs(steps) < 1e7f)) return true;
  const int n = static_cast<int>(std::lround(steps));
  for (int k = 1; k <= n; ++k) {
    e.set_master_parameter_value(i, start + (end - start) * static_cast<float>(k) / static_cast<float>(n));
    e.update_data();
    e.update_plot();
    Delay(25);
  }
  return true;
}

void edit_fit_parameter(engine_operations& e, const std::string& name) {
  const int i = fit_parameter_by_name(e, name);
  if (i < 0) {
    user_interaction_service().show_message("Fit parameter", "Error: Fit parameter " + name + " could not be found.",
                                            message_kind::error);
    return;
  }
  if (auto v = ask_value("Fit parameter value", name, e.fit_parameter_best_value(i), e.fit_parameter_decimals(i)))
    set_fit_parameter_by_name(e, name, *v);
}

void edit_master_parameter(engine_operations& e, const std::string& name) {
  const int i = master_parameter_by_name(e, name);
  if (i < 0) {
    user_interaction_service().show_message(
        "Master parameter", "Error: Master parameter " + name + " could not be found.", message_kind::error);
    return;
  }
  if (auto v = ask_value("Master parameter value", name, e.master_parameter_value(i), e.master_parameter_decimals(i)))
    set_master_parameter_by_name(e, name, *v);
}

// ---------------------------------------------------------------------------
// Spectra

int spectrum_by_caption(engine_operations& e, const std::string& caption) {
  for (int i = 0; i < e.no_spectra(); ++i)
    if (e.spectrum_caption(i) == caption) return i;
  return -1;
}

void export_measurement(engine_operations& e, int i, const std::string& file_without_extension, int format) {
  const std::string file = file_for_format(file_without_extension, format);
  if (file.empty() || !in_range(i, e.no_spectra())) return;
  e.export_measured_data(i - 1, file, format);
}

void export_measurement_by_name(engine_operations& e, const std::string& name,
                                const std::string& file_without_extension, int format) {
  const int i = spectrum_by_caption(e, name);
  if (i >= 0) export_measurement(e, i + 1, file_without_extension, format);
}

void export_simulated_spectrum(engine_operations& e, int i, const std::string& file_without_extension, int format) {
  const std::string file = file_for_format(file_without_extension, format);
  if (file.empty() || !in_range(i, e.no_spectra())) return;
  e.export_simulated_spectrum(i - 1, file, format);
}

void export_simulated_spectrum_by_name(engine_operations& e, const std::string& name,
                                       const std::string& file_without_extension, int format) {
  const int i = spectrum_by_caption(e, name);
  if (i >= 0) export_simulated_spectrum(e, i + 1, file_without_extension, format);
}

void export_simulated_spectrum_by_name_2(engine_operations& e, const std::string& name, const std::string& file_name,
                                         int format) {
  const int i = spectrum_by_caption(e, name);
  if (i < 0 || file_for_format(file_name, format).empty()) return;
  e.export_simulated_spectrum(i, file_name, format);
}

void import_measurement_by_name(engine_operations& e, const std::string& name, const std::string& file_name,
                                int format) {
  const int i = spectrum_by_caption(e, name);
  if (i < 0) throw automation_request_error("Spectrum " + quoted_text(name, 256) + " not found - no data imported.");
  std::string error;
  if (!e.import_measured_data(i, file_name, format, error))
    throw automation_data_error("Import of " + quoted_text(file_name) + " into spectrum " + quoted_text(name, 256) +
                                " failed" + (error.empty() ? std::string(".") : ": " + error));
}

void set_correction_by_name(engine_operations& e, const std::string& name, float minimum, float maximum, int n,
                            const std::vector<double>& values) {
  const int i = spectrum_by_caption(e, name);
  if (i < 0) throw automation_request_error("Spectrum " + quoted_text(name, 256) + " not found - no correction set.");
  if (n < 0 || values.size() < static_cast<std::size_t>(n))
    throw automation_data_error("Inconsistent data found: the correction of " + quoted_text(name, 256) + " needs " +
                           std::to_string(n) + " values, the array holds " + std::to_string(values.size()) +
                           ". No correction is set.");
  e.set_correction(i, minimum, maximum, singles(values, static_cast<std::size_t>(n)));
}

void import_measured_spectrum_via_variant(engine_operations& e, int spectrum, float minimum, float maximum, int n,
                                          const std::string& unit, const std::vector<double>& values) {
  if (!in_range(spectrum, e.no_spectra()))
    throw automation_request_error("Spectrum number " + std::to_string(spectrum) + " does not exist - no data imported.");
  if (n < 0 || values.size() != static_cast<std::size_t>(n))
    throw automation_data_error(
        "Inconsistent data found: Number of array data points and specified number of points do not match. No data "
        "are imported ...");
  e.import_measured_values(spectrum - 1, minimum, maximum, unit, singles(values, values.size()));
}

// ---------------------------------------------------------------------------
// Registration

void register_automation_members(automation_server& server, engine_operations& e) {
  using k = member_kind;
  using t = argument_type;
  using args = std::vector<automation_value>;
  const automation_value none;
  auto i32 = [](const automation_value& v) { return static_cast<int>(v.to_integer()); };
  auto num = [](const automation_value& v) { return single(v.to_number()); };

  server.add_member("configuration_file", k::put, {t::string}, [&e, none](const args& a) {
    e.load_configuration_file(a[0].to_string());
    return none;
  });
  server.add_member("main_window_left", k::put, {t::integer}, [&e, none, i32](const args& a) {
    e.set_main_window_left(i32(a[0]));
    return none;
  });
  server.add_member("main_window_top", k::put, {t::integer}, [&e, none, i32](const args& a) {
    e.set_main_window_top(i32(a[0]));
    return none;
  });
  server.add_member("main_window_width", k::put, {t::integer}, [&e, none, i32](const args& a) {
    e.set_main_window_width(i32(a[0]));
    return none;
  });
  server.add_member("main_window_height", k::put, {t::integer}, [&e, none, i32](const args& a) {
    e.set_main_window_height(i32(a[0]));
    return none;
  });
  server.add_member("show", k::call, {}, [&e, none](const args&) {
    e.show_main_window();
    return none;
  });
  server.add_member("hide", k::call, {}, [&e, none](const args&) {
    e.hide_main_window();
    return none;
  });
  server.add_member("fit_parameter_set", k::put, {t::string}, [&e, none](const args& a) {
    e.load_fit_parameter_set(a[0].to_string());
    return none;
  });
  server.add_member("fit_time_threshold_seconds", k::put, {t::number}, [&e, none, num](const args& a) {
    e.set_fit_time_threshold_seconds(num(a[0]));
    return none;
  });
  server.add_member("sample_description", k::put, {t::string}, [&e, none](const args& a) {
    e.set_sample_description(a[0].to_string());
    return none;
  });
  server.add_member("sample_description", k::get, {}, [&e](const args&) { return automation_value(e.sample_description()); });
  server.add_member("update_data", k::call, {}, [&e, none](const args&) {
    e.update_data();
    return none;
  });
  server.add_member("update_plot", k::call, {}, [&e, none](const args&) {
    e.update_plot();
    return none;
  });
  server.add_member("start", k::call, {}, [&e, none](const args&) {
    e.start_fit();
    return none;
  });
  server.add_member("stop", k::call, {}, [&e, none](const args&) {
    e.stop_fit();
    return none;
  });
  server.add_member("fitting", {k::call, k::get}, {}, [&e](const args&) { return automation_value(e.fitting()); });
  server.add_member("fit_deviation", k::call, {}, [&e](const args&) { return automation_value(e.fit_deviation()); });
  server.add_member("fit_iterations", {k::call, k::get}, {},
                    [&e](const args&) { return automation_value(e.fit_iterations()); });
  server.add_member("rating", {k::call, k::get}, {}, [&e](const args&) { return automation_value(e.rating()); });
  server.add_member("number_of_fit_parameters", k::call, {},
                    [&e](const args&) { return automation_value(e.no_fit_parameters()); });
  server.add_member("fit_parameter_name", k::get, {t::integer},
                    [&e, i32](const args& a) { return automation_value(fitparameter_name(e, i32(a[0]))); });
  server.add_member("fit_parameter_value", k::get, {t::integer},
                    [&e, i32](const args& a) { return automation_value(fit_parameter_value(e, i32(a[0]))); });
  server.add_member("no_final_numbers", k::call, {},
                    [&e](const args&) { return automation_value(e.no_final_numbers()); });
  server.add_member("final_number_name", k::get, {t::integer},
                    [&e, i32](const args& a) { return automation_value(final_number_name(e, i32(a[0]))); });
  server.add_member("final_number_value", k::get, {t::integer},
                    [&e, i32](const args& a) { return automation_value(final_number_value(e, i32(a[0]))); });
  server.add_member("set_fit_parameter_by_name", k::get, {t::string, t::number}, [&e, num](const args& a) {
    return automation_value(set_fit_parameter_by_name(e, a[0].to_string(), num(a[1])));
  });
  server.add_member("set_correction_by_name", k::call, {t::string, t::number, t::number, t::integer, t::number_array},
                    [&e, none, num, i32](const args& a) {
                      set_correction_by_name(e, a[0].to_string(), num(a[1]), num(a[2]), i32(a[3]), a[4].to_array());
                      return none;
                    });
  server.add_member("import_measurement_by_name", k::call, {t::string, t::string, t::integer},
                    [&e, none, i32](const args& a) {
                      import_measurement_by_name(e, a[0].to_string(), a[1].to_string(), i32(a[2]));
                      return none;
                    });
  server.add_member("import_measured_spectrum_via_variant", k::call,
                    {t::integer, t::number, t::number, t::integer, t::string, t::number_array},
                    [&e, none, num, i32](const args& a) {
                      import_measured_spectrum_via_variant(e, i32(a[0]), num(a[1]), num(a[2]), i32(a[3]),
                                                           a[4].to_string(), a[5].to_array());
                      return none;
                    });
  server.add_member("import_measured_sheet_resistance", k::call, {t::number}, [&e, none, num](const args& a) {
    e.import_measured_sheet_resistance(num(a[0]));
    return none;
  });
  server.add_member("read_quenta_halvar_spectra", k::call,
                    {t::integer, t::integer, t::string, t::integer, t::integer}, [&e, none, i32](const args& a) {
                      e.read_quenta_halvar_spectra(i32(a[0]), i32(a[1]), a[2].to_string(), i32(a[3]), i32(a[4]));
                      return none;
                    });
  server.add_member("automation_timer_state", k::call, {},
                    [&e](const args&) { return automation_value(e.automation_timer_is_on()); });
  server.add_member("prepare_shutdown", k::call, {}, [&e, none](const args&) {
    e.prepare_shutdown();
    return none;
  });
  server.add_member("bulk_analysis_file_processing_mode", k::put, {t::integer}, [&e, none, i32](const args& a) {
    e.set_bulk_analysis_file_processing_mode(i32(a[0]));
    return none;
  });
  server.add_member("bulk_analysis_prepare_new_sample", k::call, {t::string}, [&e, none](const args& a) {
    e.bulk_analysis_prepare_new_sample(a[0].to_string());
    return none;
  });
  server.add_member("bulk_analysis_start_remote_fit", k::call, {t::string, t::string, t::string},
                    [&e, none](const args& a) {
                      e.bulk_analysis_start_remote_fit(a[0].to_string(), a[1].to_string(), a[2].to_string());
                      return none;
                    });
  server.add_member("bulk_analysis_stop_remote_fit", k::call, {}, [&e, none](const args&) {
    e.bulk_analysis_stop_remote_fit();
    return none;
  });
  describe_automation_members(server);
}
