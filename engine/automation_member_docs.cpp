#include "engine/automation_member_docs.h"

#include "engine/automation_server.h"

void describe_automation_members(automation_server& s) {
  using k = member_kind;
  s.describe_member("configuration_file", k::put, {"file"},
                    "Loads the configuration file (absolute path); a file that does not load leaves the open "
                    "configuration as it was and answers an error.");
  for (const char* side : {"left", "top", "width", "height"})
    s.describe_member(std::string("main_window_") + side, k::put, {"pixels"},
                      std::string("Places the engine window: its ") + side + " in screen pixels.");
  s.describe_member("show", k::call, {}, "Shows the engine window (where a display can be reached).");
  s.describe_member("hide", k::call, {}, "Hides the engine window.");
  s.describe_member("fit_parameter_set", k::put, {"file"},
                    "Loads a fit parameter set (\".fps\", \".fp2\" or \".fp\"); refused during a fit.");
  s.describe_member("fit_time_threshold_seconds", k::put, {"seconds"},
                    "Time limit of the next fits: a fit stops by itself after this many seconds (0: no limit).");
  s.describe_member("sample_description", k::put, {"text"},
                    "The sample's label, shown in the engine window and written into results.");
  s.describe_member("sample_description", k::get, {}, "The sample's label.");
  s.describe_member("update_data", k::call, {},
                    "Recomputes every material, stack, spectrum and number of the configuration.");
  s.describe_member("update_plot", k::call, {}, "Redraws the engine window's views.");
  s.describe_member("start", k::call, {},
                    "Starts a fit of the fit parameters in the engine's fit thread and answers at once; poll "
                    "`fitting` until it reads false.");
  s.describe_member("stop", k::call, {}, "Stops a running fit (its best values stay).");
  for (member_kind kind : {k::call, k::get})
    s.describe_member("fitting", kind, {}, "True while a fit runs.");
  s.describe_member("fit_deviation", k::call, {},
                    "The weighted deviation between simulated and measured spectra (smaller is better).");
  for (member_kind kind : {k::call, k::get})
    s.describe_member("fit_iterations", kind, {}, "Model evaluations of the last finished fit.");
  for (member_kind kind : {k::call, k::get})
    s.describe_member("rating", kind, {},
                      "The fit's rating from its deviation, by the configuration's five thresholds (by default "
                      "1e-5, 1e-4, 0.001, 0.01, 0.1): \"Excellent\", \"Good\", \"Acceptible\", \"Bad\" or "
                      "\"Rejected\"; \"Invalid data\" when a measurement failed its check; empty when the "
                      "configuration shows no rating.");
  s.describe_member("number_of_fit_parameters", k::call, {}, "The number n of fit parameters.");
  s.describe_member("fit_parameter_name", k::get, {"i"}, "The name of fit parameter i (1 to n); \"\" outside.");
  s.describe_member("fit_parameter_value", k::get, {"i"},
                    "The best value of fit parameter i (1 to n) times its factor; 0 outside.");
  s.describe_member("no_final_numbers", k::call, {}, "The number m of final numbers.");
  s.describe_member("final_number_name", k::get, {"i"}, "The name of final number i (1 to m); \"---\" outside.");
  s.describe_member("final_number_value", k::get, {"i"}, "The value of final number i (1 to m); 0 outside.");
  s.describe_member("set_fit_parameter_by_name", k::get, {"name", "value"},
                    "Sets the fit parameter of that name (case ignored) to the value, as a start value for the "
                    "next fit, without recomputing. A get, as old clients call it: it answers true when the "
                    "parameter was found and set, false when there is none of that name.");
  s.describe_member("set_correction_by_name", k::call, {"spectrum", "min", "max", "n", "values"},
                    "Gives the spectrum of that caption its correction (reference) data: n values from min to "
                    "max in the spectrum's unit; the array must hold at least n values.");
  s.describe_member("import_measurement_by_name", k::call, {"spectrum", "file", "format"},
                    "Reads the measurement file into the measured data of the spectrum of that caption (exact "
                    "case), through the import format of that number (see the format table below; 1 is the "
                    "standard text format \".std\" that the demo's measuring head writes).");
  s.describe_member("import_measured_spectrum_via_variant", k::call,
                    {"spectrum number", "min", "max", "n", "unit", "values"},
                    "Puts n values from min to max (unit name such as \"1/cm\" or \"nm\") into the measured "
                    "data of spectrum number 1 to count; the array must hold exactly n values.");
  s.describe_member("import_measured_sheet_resistance", k::call, {"ohms per square"},
                    "The measured sheet resistance, kept by the designer; the plain engine ignores it.");
  s.describe_member("read_quenta_halvar_spectra", k::call,
                    {"plate", "position", "light source", "x in mm", "y in mm"},
                    "Fills the measured data of every spectrum from the customer's production table; answers "
                    "an error when the table cannot be reached or cannot be read.");
  s.describe_member("automation_timer_state", k::call, {}, "True while the configuration's automation timer runs.");
  s.describe_member("prepare_shutdown", k::call, {},
                    "Answers, then ends the engine's further instances and the engine process without asking.");
  s.describe_member("bulk_analysis_file_processing_mode", k::put, {"mode"},
                    "The bulk-analysis file mode of the driving engine: 2 reads Perkin-Elmer ASCII files and "
                    "writes one \".res\" per marker; 0, 1, 3 and 4 read x-y files and write \"_FFT.res\" and "
                    "\"_Fit.res\".");
  s.describe_member("bulk_analysis_prepare_new_sample", k::call, {"sample"},
                    "Prepares the bulk-analysis folders of the sample.");
  s.describe_member("bulk_analysis_start_remote_fit", k::call, {"root", "sample", "method"},
                    "Fits the waiting markers of root/sample/method/ one after the other (see below).");
  s.describe_member("bulk_analysis_stop_remote_fit", k::call, {},
                    "Stops the bulk fit and hands its unfinished sample back.");
}
