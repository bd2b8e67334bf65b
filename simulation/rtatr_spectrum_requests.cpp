// The R,T,ATR spectrum's requests: numbers asked by name (deviation, values,
// extrema, colours), its script commands, and its angles and fit parameters.

#include "simulation/rtatr_spectrum.h"

#include "core/object_edits.h"
#include <algorithm>
#include <cmath>
#include "core/drawing_surface.h"
#include "core/file_access.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "simulation/spectra_list.h"
#include "layers/batch_kernel.h"
#include "layers/coherent_kernel.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "integral_quantities/color.h"
#include "integral_quantities/spectrum_color.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"
#include "spectra/spectrum_statistics.h"
#include "core/workbook_service.h"
#include "core/plot_parameters.h"
#include "spectra/field_graph.h"

namespace {

// The prefix must be given in lower case, because only the text is converted. A text shorter than
// the prefix does not match.
bool starts_with_lower(const std::string& text, const std::string& prefix) {
  return lower_case(text.substr(0, prefix.size())) == prefix;
}

// Smallest value between two positions of a field (interpolated ends and the
// grid points inside) and its position; largest when `largest`.
template <class Field>
float extremum_between(const Field& f, float a, float b, bool largest, float* position) {
  // The two positions may come in either order. Both are in the field's own unit and are converted
  // to wavenumbers for the interpolation.
  const float lo = std::min(a, b), hi = std::max(a, b);
  float best = f.interpol(f.wavenumber_from_x(lo));
  float best_x = lo;
  auto take = [&](float x, float v) {
    // Strict comparison keeps the first value found on a tie, so the lower end wins over the upper
    // end and over the grid points.
    if (largest ? v > best : v < best) {
      best = v;
      best_x = x;
    }
  };
  take(hi, f.interpol(f.wavenumber_from_x(hi)));
  // Looks at the whole grid rather than computing indices, so the direction in which the positions
  // run does not matter.
  for (std::int32_t i = 0; i < f.no_points; ++i) {
    const float x = f.xval(i);
    if (x >= lo && x <= hi) take(x, f.yval(i));
  }
  if (position) *position = best_x;
  return best;
}

}  // namespace

// ---------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------

bool TSpectrum_simulation::evaluate_request(const std::string& arg, float& the_number) {
  // Items are counted from 1: in "value at 500 nm" the number is item 3 and the unit item 4. A
  // longer request name therefore moves its first number further back, which explains the
  // differing item numbers below.
  auto item = [&](int k) { return item_from_string(arg, k); };
  // num does not report an unreadable item, while parses does. Requests that must refuse bad input
  // use parses.
  auto num = [&](int k) {
    float v = 0.0f;
    number_from_string(item(k), v);
    return v;
  };
  auto parses = [&](int k, float& v) { return number_from_string(item(k), v); };
  // Number and unit are read together and turned into a wavenumber. If that fails, a message
  // appears, the_number keeps the caller's value, and the request still counts as handled.
  auto value_at = [&](int number_item, auto&& reader) {
    float wn = 0.0f;
    if (wavenumber_from_strings(item(number_item), item(number_item + 1), wn)) the_number = reader(wn);
    else user_interaction_service().show_message(object_name, "Error in function evaluation! Argument:" + arg);
    return true;
  };
  auto sim = [&](float wn) { return interpol(wn); };
  auto meas = [&](float wn) { return experiment->interpol(wn); };

  if (starts_with_lower(arg, "value at")) return value_at(3, sim);
  if (starts_with_lower(arg, "simulated value at")) return value_at(4, sim);
  if (starts_with_lower(arg, "measured value at")) return value_at(4, meas);

  struct interval_row {
    const char* text;
    bool measured, largest, position;
  };
  // Each "position" row stands before its shorter form. The first matching prefix wins, and
  // "measured interval minimum" would also match "measured interval minimum position".
  static const interval_row interval_rows[] = {
      {"measured interval minimum position", true, false, true}, {"measured interval minimum", true, false, false},
      {"measured interval maximum position", true, true, true},  {"measured interval maximum", true, true, false},
      {"simulated interval minimum position", false, false, true}, {"simulated interval minimum", false, false, false},
      {"simulated interval maximum position", false, true, true},  {"simulated interval maximum", false, true, false},
  };
  for (const interval_row& r : interval_rows) {
    if (!starts_with_lower(arg, r.text)) continue;
    // In "measured interval minimum 400 800" the limits are items 4 and 5. The word "position"
    // shifts them to 5 and 6.
    const int k = r.position ? 5 : 4;
    float pos = 0.0f;
    const float v = r.measured ? extremum_between(*experiment, num(k), num(k + 1), r.largest, &pos)
                               : extremum_between(*this, num(k), num(k + 1), r.largest, &pos);
    the_number = r.position ? pos : v;
    return true;
  }

  // Averages and integrals at n mid-points.
  struct mean_row {
    const char* text;
    bool measured, integral;
  };
  static const mean_row mean_rows[] = {{"measured average", true, false},
                                       {"simulated average", false, false},
                                       {"measured integral", true, true},
                                       {"simulated integral", false, true}};
  for (const mean_row& r : mean_rows) {
    if (!starts_with_lower(arg, r.text)) continue;
    float from = 0, to = 0, count = 0;
    if (!parses(3, from) || !parses(4, to) || !parses(5, count)) return false;
    const long n = std::lround(count);
    if (n < 1) return false;
    // The n samples lie in the middle of n equal steps. From 400 to 500 with n = 2 the step is 50
    // and the positions are 425 and 475.
    const double step = (static_cast<double>(to) - from) / static_cast<double>(n);
    // Refuses an upper limit that is not above the lower one. Written this way, the test also
    // catches a NaN.
    if (!(step > 0.0)) return false;
    double sum = 0.0;
    for (long k = 1; k <= n; ++k) {
      const float pos = static_cast<float>(from - step / 2 + k * step);
      // Limits and samples are in the simulation's unit for measured data too. The conversion to a
      // wavenumber makes both fields comparable.
      const float wn = wavenumber_from_spectral_position(pos, spectral_unit);
      sum += r.measured ? experiment->interpol(wn) : interpol(wn);
    }
    // With a constant value of 0.5 in that example the sum is 1, so the average is 0.5 and the
    // integral is 1 * 50 = 50.
    the_number = static_cast<float>(r.integral ? sum * step : sum / static_cast<double>(n));
    return true;
  }

  // These requests use the stored data points directly, without interpolation, so each point
  // counts equally however the points are spaced. Empty data answer 0, which also keeps the
  // dereferencing of lo and hi valid. An ending that matches none of the forms falls through to
  // the later tests.
  const std::vector<float>& mv = experiment->y_data;
  if (starts_with_lower(arg, "whole range measured")) {
    if (mv.empty()) {
      the_number = 0.0f;
      return true;
    }
    const auto [lo, hi] = std::minmax_element(mv.begin(), mv.end());
    if (starts_with_lower(arg, "whole range measured average")) {
      double sum = 0.0;
      for (float v : mv) sum += v;
      the_number = static_cast<float>(sum / static_cast<double>(mv.size()));
      return true;
    }
    if (starts_with_lower(arg, "whole range measured amplitude")) {
      the_number = *hi - *lo;
      return true;
    }
    if (starts_with_lower(arg, "whole range measured minimum")) {
      the_number = *lo;
      return true;
    }
    if (starts_with_lower(arg, "whole range measured maximum")) {
      the_number = *hi;
      return true;
    }
  }

  // type is the code used by difference_extremum: 1 for the largest magnitude, 2 for the signed
  // maximum, 3 for the signed minimum. The values depend on the difference_data of the last
  // compute_deviation.
  struct difference_row {
    const char* text;
    int type;
    bool position;
  };
  static const difference_row difference_rows[] = {
      {"largest difference in interval", 1, false},          {"minimum difference in interval", 3, false},
      {"maximum difference in interval", 2, false},          {"largest difference position in interval", 1, true},
      {"minimum difference position in interval", 3, true}, {"maximum difference position in interval", 2, true},
  };
  for (const difference_row& r : difference_rows) {
    if (!starts_with_lower(arg, r.text)) continue;
    const int k = r.position ? 6 : 5;
    the_number = r.position ? difference_extremum_position_of_interval(num(k), num(k + 1), r.type)
                            : difference_extremum_of_interval(num(k), num(k + 1), r.type);
    return true;
  }

  struct fft_row {
    const char* text;
    int first_item;
    fft_variant variant;
    bool simulated, strength;
  };
  // The plain "fft thickness" and "fft strength" come after their longer forms, which they would
  // otherwise catch. first_item is the place of the first of six numbers, so each extra word in
  // the name raises it by one.
  static const fft_row fft_rows[] = {
      {"fft thickness 2", 4, fft_variant::peak_centroid, false, false},
      {"fft thickness 3", 4, fft_variant::window_centroid, false, false},
      {"fft thickness 4", 4, fft_variant::reference_centroid, false, false},
      {"fft thickness sim 2", 5, fft_variant::peak_centroid, true, false},
      {"fft thickness", 3, fft_variant::peak, false, false},
      {"fft strength 2", 4, fft_variant::peak_centroid, false, true},
      {"fft strength 3", 4, fft_variant::window_centroid, false, true},
      {"fft strength 4", 4, fft_variant::reference_centroid, false, true},
      {"fft strength", 3, fft_variant::peak, false, true},
  };
  for (const fft_row& r : fft_rows) {
    if (!starts_with_lower(arg, r.text)) continue;
    // All six numbers are read before the first is stored, so a request with an unreadable item
    // leaves the FFT settings as they were. Settings that are stored remain in force after the
    // request.
    float v[6];
    for (int k = 0; k < 6; ++k)
      if (!parses(r.first_item + k, v[k])) return false;
    fft.wn_min = v[0];
    fft.wn_max = v[1];
    fft.np = static_cast<int>(std::lround(v[2]));
    fft.d_min = v[3];
    fft.d_max = v[4];
    fft.n = v[5];
    run_fft(r.variant, r.simulated);
    // The result is taken before the peak search below, so a command that runs there cannot change
    // the answer of this request.
    the_number = r.strength ? fft_strength : fft_d;
    if (global_peak_search_after_fft) {
      const bool trace = read_debug_info && std::string(r.text) == "fft thickness 2";
      if (trace) message_board_message(object_name + ": before global peak search");
      // Sends the configured command to this same spectrum by its own name. It may search the
      // power spectrum that run_fft has just filled.
      object_command(object_name, global_peak_search_after_fft_command);
      if (trace) message_board_message(object_name + ": after global peak search");
    }
    return true;
  }

  if (starts_with_lower(arg, "violation of confidence limits")) {
    the_number = violation_of_confidence_limits();
    return true;
  }
  if (starts_with_lower(arg, "violation of measurement limits") ||
      starts_with_lower(arg, "violation of experimental limits")) {
    the_number = violation_of_experimental_limits();
    return true;
  }
  if (starts_with_lower(arg, "thickness from fringes")) {
    // Items 4 to 9 are the range, the height, the separation, the layer number and the peak
    // distance m. The last two are rounded to whole numbers and passed first.
    float v[6];
    for (int k = 0; k < 6; ++k)
      if (!parses(4 + k, v[k])) return false;
    the_number = thickness_from_fringes_advanced(static_cast<int>(std::lround(v[4])), static_cast<int>(std::lround(v[5])),
                                                 v[0], v[1], v[2], v[3]);
    return true;
  }
  if (starts_with_lower(arg, "refractive index from fringes")) {
    // Items 5 to 9 are the range, the height, the separation and the known thickness in microns.
    float v[5];
    for (int k = 0; k < 5; ++k)
      if (!parses(5 + k, v[k])) return false;
    the_number = refractive_index_from_fringes(v[0], v[1], v[2], v[3], v[4]);
    return true;
  }
  if (starts_with_lower(arg, "angle of incidence")) {
    the_number = incidence_angle;
    return true;
  }
  // Colour coordinates: "<coordinate> <illuminant> <observer> [measured]",
  // the coordinate name compared case-sensitively in the colour module's order.
  for (int k = 0; k < no_colorcoordinates(); ++k) {
    const std::string name = colorcoordinate_string(k);
    // Compares only the start of the request, so the first coordinate name that fits is taken. The
    // order of the names in the colour module therefore matters when one begins with another.
    if (arg.compare(0, name.size(), name) != 0) continue;
    const int illu = ensure_color_factors().illu_index(item(2));
    const int angle = observation_angle(item(3));
    // A negative index stands for an unknown illuminant or observer, and the request is refused
    // instead of calculating with it.
    if (illu < 0 || angle < 0) return false;
    // Any other word here, or none, selects the simulated spectrum.
    const bool measured = lower_case(item(4)) == "measured";
    the_number = measured ? compute_color(*experiment, k, illu, angle) : compute_color(*this, k, illu, angle);
    return true;
  }
  // No request matched. Callers such as check_validation_rule turn this into their own message.
  return false;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

void TSpectrum_simulation::write_values_to_workbook(const std::string& command, int kind) {
  // kind selects the content: 0 positions, 1 simulated and 2 measured values, 3 and 4 the same two
  // as a column of a measurement series, 5 and 6 the average over such a series. The command's
  // comma-separated items 2 to 7 are sheet, row, column, start, step and number of values.
  workbook_service* book = report_window();
  if (!book) return;
  auto item = [&](int k) { return item_from_string_comma(command, k); };
  const std::string sheet = item(2);
  const int row = integer_from_string_minus_one_as_default(item(3));
  int col = integer_from_string_minus_one_as_default(item(4));
  const float start = single_from_string_nan(item(5));
  const float step = single_from_string_nan(item(6));
  const int count = integer_from_string_minus_one_as_default(item(7));
  // An unreadable row or column arrives as -1 and an unreadable step as NaN, and this one test
  // refuses all three. An unreadable count is also -1, which leaves the loops below without a
  // pass.
  if (row < 0 || col < 0 || !(step > 0.0f)) return;
  // Three digits more than the plot's y axis shows: an axis with 2 decimals gives 5 in the cells.
  const int decimals = plotpara->y_axis->decimals + 3;
  spectrum_engine_context* engine = find_spectrum_engine_context(this);
  // Fills the four rows above the first data row. It uses engine without a test, so both callers
  // check the pointer first.
  auto header = [&](int column, const std::string& last) {
    book->write_cell_text(sheet, row - 4, column, make_date_string());
    book->write_cell_text(sheet, row - 3, column, engine->measurement_series_product());
    book->write_cell_text(sheet, row - 2, column, engine->measurement_series_sample());
    book->write_cell_text(sheet, row - 1, column, last);
  };
  // Both kinds do the same here. Whether measured or simulated values are averaged follows from
  // the start column given in the command.
  if (kind == 5 || kind == 6) {  // series averages
    if (!engine) return;
    const int n = engine->measurement_series_n();
    // The average is formed only when the series is complete, so calls after the earlier
    // measurements do nothing.
    if (n < 1 || n != engine->measurement_series_count()) return;
    header(col + n + 1, "Average");
    for (int k = 0; k < count; ++k) {
      double sum = 0.0;
      // The single measurements sit in the n columns after col and the average goes into the next
      // one. With col = 2 and n = 3, columns 3 to 5 are read and column 6 is written. This layout
      // must match the column shift used for kinds 3 and 4 below.
      for (int j = 1; j <= n; ++j) sum += book->read_cell_number(sheet, row + k, col + j);
      book->write_cell_number_and_format(sheet, row + k, col + n + 1, sum / n, decimals);
    }
    return;
  }
  if (kind == 3 || kind == 4) {
    if (engine) {
      // Each measurement of a series gets its own column: with col = 2, the second one goes to
      // column 4. Without an engine the values go to the given column and no header is written.
      col += engine->measurement_series_count();
      header(col, std::to_string(engine->measurement_series_count()));
    }
  }
  for (int k = 0; k < count; ++k) {
    // Multiplying by k instead of adding the step repeatedly keeps rounding errors from piling up
    // over long columns.
    const float x = start + static_cast<float>(k) * step;
    if (kind == 0) {
      book->write_cell_number(sheet, row + k, col, x);
      continue;
    }
    const float wn = wavenumber_from_spectral_position(x, spectral_unit);
    const bool measured = kind == 2 || kind == 4;
    book->write_cell_number_and_format(sheet, row + k, col, measured ? experiment->interpol(wn) : interpol(wn),
                                       decimals);
  }
}

// The result only says whether the command was meant for this spectrum. An unknown command, or one
// whose action fails, still returns true, and the failure shows up in messages or flags.
bool TSpectrum_simulation::object_command(const std::string& the_object, const std::string& the_command) {
  if (upper_case(the_object) != upper_case(object_name)) return false;
  // c is for comparing only, and parameters are read from the original text so that sheet names
  // keep their case. item1 also keeps its case, so the commands compared with it must be written
  // in lower case.
  const std::string c = lower_case(the_command);
  const std::string item1 = trim(item_from_string_comma(the_command, 1));
  // Suppresses the range dialog during a scripted import and then restores the user's setting. The
  // commands "skip range dialog after import" and "do range dialog after import" change it for
  // good.
  auto with_flag = [&](auto&& action) {
    const bool saved = experiment->skip_range_dialog_after_import;
    experiment->skip_range_dialog_after_import = true;
    action();
    experiment->skip_range_dialog_after_import = saved;
  };
  // The full form runs the whole import with its check, actions and recalculation. The other puts
  // the data straight into the experiment, without scaling, smoothing or reference. A cancelled
  // dialog changes nothing.
  auto import_dialog = [&](bool full) {
    const auto file = user_interaction_service().open_file(object_name + " data import", "All files (*)",
                                                           experiment->last_import_file);
    if (!file) return;
    if (full) {
      import_measured_file(*file, experiment->last_import_filter_index);
    } else if (!import_spectrum_into(*experiment, *file, experiment->last_import_filter_index, 0,
                                     spectrum_family::form_based)) {
      last_import_failed = true;
      measured_data_validation_ok = false;
    } else {
      last_import_failed = false;
    }
  };

  // The first match in this chain wins. "power spectrum get global peaks averaged" must therefore
  // stay ahead of its shorter form, and a new command tested by prefix must not hide a longer one
  // after it.
  if (c == "acquire") {
    if (my_spectrometer)
      get_acquired_spectrum();
    else
      message_board_message(object_name + ": no spectrometer is assigned - acquiring is not available.");
  }
  else if (starts_with_lower(c, "automatic export of measured spectrum to excel file")) {
    const std::string file = filename_for_automatic_spectrum_export("xlsx");
    // An empty name means that the export was refused or impossible, so nothing is written.
    if (!file.empty()) {
      const checked_writes checked(object_name + ": automatic export of measured spectra");
      export_result r = export_xlsx_file(file, spectrum_record_of(*experiment), experiment->x_decimals,
                                         experiment->y_decimals);
      r.messages.show();
    }
  } else if (starts_with_lower(c, "data smoothing")) {
    // The command reads "data smoothing 400 800 3": two positions on the experiment's axis and the
    // number of passes. If one of them is unreadable, the data stay as they are.
    float a = 0, b = 0;
    std::int32_t times = 0;
    if (number_from_string(item_from_string(the_command, 3), a) && number_from_string(item_from_string(the_command, 4), b) &&
        integer_from_string(item_from_string(the_command, 5), times))
      smooth_measured_data(a, b, times);
  } else if (c == "divide by 100") experiment->divide_by_100();
  else if (c == "subtract average") subtract_average();
  else if (c == "do range dialog") do_range_dialog(0);
  else if (c == "do range dialog after import") experiment->skip_range_dialog_after_import = false;
  else if (starts_with_lower(c, "export measured spectrum to workbook")) experiment->export_data_to_workbook();
  else if (c == "export simulated spectrum") export_simulated_spectrum_dialog();
  else if (c == "import from clipboard") with_flag([&] { import_measured_from_clipboard(); });
  else if (c == "import from workbook") with_flag([&] { import_measured_from_workbook(false); });
  else if (c == "import measured spectrum") with_flag([&] { import_dialog(true); });
  else if (c == "import measured spectrum ignoring reference") with_flag([&] { import_dialog(false); });
  else if (item1 == "measurement series write measured average to workbook") write_values_to_workbook(the_command, 6);
  else if (item1 == "measurement series write measured values to workbook") write_values_to_workbook(the_command, 4);
  else if (item1 == "measurement series write simulated average to workbook") write_values_to_workbook(the_command, 5);
  else if (item1 == "measurement series write simulated values to workbook") write_values_to_workbook(the_command, 3);
  else if (starts_with_lower(c, "power spectrum get global peaks averaged")) power_spectrum_global_peaks(the_command, true);
  else if (starts_with_lower(c, "power spectrum get global peaks")) power_spectrum_global_peaks(the_command, false);
  else if (c == "skip range dialog after import") experiment->skip_range_dialog_after_import = true;
  else if (item1 == "write measured values to workbook") write_values_to_workbook(the_command, 2);
  else if (item1 == "write simulated values to workbook") write_values_to_workbook(the_command, 1);
  else if (item1 == "write spectral positions to workbook") write_values_to_workbook(the_command, 0);
  return true;
}

// ---------------------------------------------------------------------------
// Editing and fit parameters
// ---------------------------------------------------------------------------

void TSpectrum_simulation::set_angle_text(const std::string& text) {
  // Unreadable text sets the angle to 0. A readable value is stored even if it lies outside 0 to
  // 180, and the message only informs the user.
  float v = 0.0f;
  if (!number_from_string(trim(text), v)) {
    incidence_angle = 0.0f;
    show_error_message("Check angle of incidence!");
  } else {
    incidence_angle = v;
    if (v < 0.0f) show_error_message("Error: Angle of incidence negative");
    else if (v > 180.0f) show_error_message("Error: Angle of incidence larger than 180\xC2\xB0!");
  }
  // Angles above 90° mean light from the back of the stack. Exactly 90 does not flip it, and
  // neither do values beyond 180.
  flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
}

void TSpectrum_simulation::set_atr_text(const std::string& text) {
  float v = 0.0f;
  if (!number_from_string(trim(text), v)) {
    // Unreadable text falls back to this fixed index, so atr_n never keeps a value that differs
    // from what the user was told.
    atr_n = 11.7f;
    show_error_message("Check refractive index of ATR element!");
  } else {
    atr_n = v;
  }
}

// An angle distribution with at least one point takes effect and an empty one switches it off.
void TSpectrum_simulation::update_angles() { use_angle_distribution = angle_distribution->get_no_points() > 0; }

void TSpectrum_simulation::angle_up() {
  // The limit is tested before the step, so the angle cannot pass 180: 175 becomes 180, while 176
  // stays.
  if (incidence_angle <= 175.0f) incidence_angle += 5.0f;
  flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
  recalc();
}

void TSpectrum_simulation::angle_down() {
  // Counterpart of the upper limit: 5 becomes 0, while 4 stays, so the angle does not turn
  // negative here.
  if (incidence_angle >= 5.0f) incidence_angle -= 5.0f;
  flip_stack = incidence_angle > 90.0f && incidence_angle <= 180.0f;
  recalc();
}

// Parameter 1 is the angle, and 2 to 7 stand for the six entries 0 to 5 of names and d. The getter
// and setter below use the same numbering, so all three must change together.
std::string TSpectrum_simulation::name_of_fit_parameter(int n) {
  if (n == 1) return "Angle of incidence";
  if (n >= 2 && n <= 7) return names[static_cast<std::size_t>(n - 2)];
  return "Noname";
}

void TSpectrum_simulation::get_fit_parameter(int n, int& decimals, float& value) {
  if (n == 1) {
    decimals = 2;
    value = incidence_angle;
  } else if (n >= 2 && n <= 7) {
    decimals = 6;
    value = d[static_cast<std::size_t>(n - 2)];
  } else {
    decimals = 2;
    value = 0.0f;
  }
}

// Only stores the value, so the caller has to recalculate. A number outside 1 to 7 is ignored.
void TSpectrum_simulation::set_fit_parameter(int n, float value) {
  if (n == 1) incidence_angle = value;
  else if (n >= 2 && n <= 7) d[static_cast<std::size_t>(n - 2)] = value;
}

colour_value TSpectrum_simulation::parameter_color(int i, int /*j*/) { return i == 1 ? color_in_list : 0xC0C0C0; }

bool TSpectrum_simulation::delete_ok(vexor_object& object) {
  // The cast to the common base makes the pointers comparable even if the base does not lie at the
  // start of the object.
  const bool is_stack = layer_stack && static_cast<vexor_object*>(layer_stack) == &object;
  const bool is_device =
      my_spectrometer && (my_spectrometer->links(object) || dynamic_cast<spectrum_device*>(&object) == my_spectrometer);
  if (is_stack || is_device) {
    show_error_message("Object cannot be deleted. It is used by the spectrum " + object_name + ".");
    return false;
  }
  return true;
}

void TSpectrum_simulation::change_name(const std::string& name) {
  // Goes first because the names below are all built from object_name, which must already hold the
  // new name. A further field owned by the spectrum needs its own line here, or it keeps the old
  // name.
  Ty_field::change_name(name);
  experiment->change_name(object_name + ": Measured data");
  polarization_field->change_name(object_name + ": User-defined polarization");
  reference_field->change_name(object_name + ": Reference");
  target_spectrum->change_name(object_name + ": Target spectrum");
  power_spectrum->change_name(object_name + ": Power spectrum");
  angle_distribution->change_name(object_name + ": Angle distribution");
  experimental_error_lower_limit->change_name(object_name + ": Experimental error lower limit");
  experimental_error_upper_limit->change_name(object_name + ": Experimental error upper limit");
}
