/*
 * Records spectrometer counts and evaluates them as dark, background, reflectance, transmittance
 * or emission spectra. A measuring method sets typ and calls record_data; the counts go through
 * set_raw_values into raw, and take_raw_data combines them with dark, ref and corr before export
 * and signal checks follow. With stability recognition on, a ring buffer first averages the scans
 * and may renew dark and ref. High dynamic range types put the counts into rows per range, which
 * compute_hdr_spectrum merges. Settings are saved in a stream whose blocks depend on the object
 * generation.
 */
#include "acquisition/spectrometer_window_base.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/asked_numbers.h"
#include "core/equation.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "spectra/spectrum_formats.h"

namespace {

void window_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

void set_titles(Tgeneric_y_field& f, const std::string& title, const std::string& y_text, const std::string& unit,
                float y_min, float y_max, float ticks) {
  f.object_name = title;
  // A field without plot settings still gets its name; the axis values are skipped.
  if (!f.plotpara) return;
  f.plotpara->title = title;
  if (f.plotpara->y_axis) {
    f.plotpara->y_axis->text = y_text;
    f.plotpara->y_axis->unit_str = unit;
    f.plotpara->y_axis->data_min = y_min;
    f.plotpara->y_axis->data_max = y_max;
    f.plotpara->y_axis->tick_length = ticks;
  }
}

void fill_grid(Tgeneric_y_field& f, std::int32_t n, spec_unit_type unit, float lo, float hi, float value) {
  f.set_range(lo, hi, n, unit);
  // A negative point count gives an empty value list instead of a huge size after the cast.
  f.set_data(lo, hi, std::vector<float>(static_cast<std::size_t>(std::max(n, 0)), value));
}

// The target takes the raw spectrum's grid.
void take_grid(Tgeneric_y_field& target, const Tgeneric_y_field& raw) {
  target.set_range(raw.min, raw.max, raw.no_points, raw.spectral_unit);
}

bool append_log_line(const std::string& file, float value) {
  // Append mode keeps the earlier lines, so the file grows by one value and time per call.
  std::ofstream out(file, std::ios::app);
  out << general_number_text(value, 7) << '\t' << make_time_string() << '\n';
  return static_cast<bool>(out);
}

}  // namespace

Tmain::Tmain(std::string caption)
    : Tgeneric_y_field(std::move(caption)),
      dark(std::make_unique<Tgeneric_y_field>("Dark spectrum")),
      ref(std::make_unique<Tgeneric_y_field>("Background spectrum")),
      corr(std::make_unique<Tgeneric_y_field>("Correction spectrum")),
      raw(std::make_unique<Tgeneric_y_field>("Raw spectrum")),
      ring_buffer(std::make_unique<vav_spectrum_ring_buffer>()) {
  fill_grid(*this, dev_nop, dev_spec, dev_min, dev_max, 0.0f);
  if (plotpara) {
    plotpara->title = "Measured spectrum";
    if (plotpara->y_axis) {
      plotpara->y_axis->text = "Spectrum";
      plotpara->y_axis->data_min = 0.0f;
      plotpara->y_axis->data_max = 1.0f;
      plotpara->y_axis->tick_length = 0.2f;
      plotpara->y_axis->decimals = 1;
    }
    if (plotpara->x_axis) {
      plotpara->x_axis->data_min = dev_min;
      plotpara->x_axis->data_max = dev_max;
      plotpara->x_axis->tick_length = 100.0f;
    }
  }
  // The start values are neutral for the evaluation: with dark at 0 and both ref and corr at 1, a
  // sample measured before any calibration shows its plain counts.
  fill_grid(*dark, dev_nop, dev_spec, dev_min, dev_max, 0.0f);
  set_titles(*dark, "Dark spectrum", "Detector signal", "counts", 0.0f, 100.0f, 20.0f);
  fill_grid(*ref, dev_nop, dev_spec, dev_min, dev_max, 1.0f);
  set_titles(*ref, "Background spectrum", "Detector signal", "counts", 0.0f, 4096.0f, 500.0f);
  fill_grid(*corr, dev_nop, dev_spec, dev_min, dev_max, 1.0f);
  set_titles(*corr, "Correction factor", "Correction factor", "", 0.0f, 1.0f, 0.2f);
  fill_grid(*raw, dev_nop, dev_spec, dev_min, dev_max, 1.0f);
  set_titles(*raw, "Raw spectrum", "Detector signal", "counts", 0.0f, 4096.0f, 500.0f);
  // Creates the one range that the high dynamic range arrays need before they can be indexed.
  hdr_default_values();
}

Tmain::~Tmain() = default;

// ----- measurements -----

void Tmain::acquire_dark() {
  // typ has to be set before record_data, because it selects the formula and the target spectrum
  // in take_raw_data. It keeps its value until another measurement is started.
  typ = measure_dark;
  record_data();
}

void Tmain::acquire_sample() {
  typ = measure_sample;
  record_data();
  // The axis text is written after the recording, so it also applies when the data were simulated.
  y_axis_text = "Reflectance";
  if (plotpara && plotpara->y_axis) plotpara->y_axis->text = y_axis_text;
}

void Tmain::acquire_background() {
  typ = measure_background;
  record_data();
}

void Tmain::TransmittanceClick() {
  typ = measure_transmittance;
  record_data();
  y_axis_text = "Transmittance";
  if (plotpara && plotpara->y_axis) plotpara->y_axis->text = y_axis_text;
}

void Tmain::EmissionClick() {
  typ = measure_emission;
  record_data();
  y_axis_text = "Emission";
  if (plotpara && plotpara->y_axis) {
    plotpara->y_axis->text = y_axis_text;
    plotpara->y_axis->unit_str = "a.u.";
  }
}

void Tmain::show_error() { window_message("Error! Type: " + std::to_string(type_of_error)); }

// This implementation has nothing to edit, but it marks the spectrometer as ready. From then on
// record_data measures instead of simulating.
void Tmain::edit_parameters() {
  window_message("No parameters to edit!");
  spectrometer_ready = true;
}

void Tmain::record_data() {
  if (!spectrometer_ready) {
    simulated_data();
    return;
  }
  // A request that arrives during a running measurement is dropped, not queued.
  if (busy) return;
  measurement();
}

// Fills the existing points with a neutral value, 1 for a background and 0 for other types, and
// reports whether it did so. When the spectrometer is idle, the data stay as they are.
bool Tmain::placeholder_while_busy() {
  if (!busy) return false;
  std::fill(y_data.begin(), y_data.end(), typ == measure_background ? 1.0f : 0.0f);
  return true;
}

// Runs one complete measurement. Data are evaluated and exported only if get_OK and, when switched
// on, the stability check both leave OK set; data_ready stays false otherwise. The signal check
// runs in either case and uses the extremes of the newest raw counts.
void Tmain::measurement() {
  busy = true;
  data_ready = false;
  raw_spectrum();
  get_OK();
  if (OK) {
    // OK is passed by reference, and an unstable series clears it, which is why it is tested again
    // below.
    if (stability_check) do_stability_check_on_new_raw_data(OK);
    if (OK) {
      // While learning, the averaged raw counts are shown without evaluation, because dark and
      // background are still being determined.
      if (stability_check && learning)
        copy_raw_data_to_y_data();
      else
        take_raw_data();
      data_ready = true;
      export_data();
    }
  }
  check_signal(static_cast<float>(min_signal), static_cast<float>(max_signal));
  busy = false;
}

// Stands in for a measurement while the spectrometer is not ready. A cancelled question gives
// level 0. For level 5000 a random value of 0.4 yields 5002. The stability check is not part of
// this path.
void Tmain::simulated_data() {
  busy = true;
  const std::int32_t level =
      ask_integer("Spectrometer " + object_name + " not initialized! Generating simulated data ...",
                  "Enter average: ", "5000")
          .value_or(0);
  std::vector<float> counts(static_cast<std::size_t>(std::max(dev_nop, 0)));
  for (float& v : counts) v = static_cast<float>(level + 5.0 * equation::runtime_random());
  set_raw_values(std::move(counts));
  take_raw_data();
  data_ready = true;
  export_data();
  check_signal(static_cast<float>(min_signal), static_cast<float>(max_signal));
  busy = false;
}

// Entry point for new counts: it replaces the raw spectrum and renews min_signal and max_signal,
// which bookkeeping and check_signal read later. The number of points follows the counts passed
// in, not dev_nop. An empty list sets both extremes to 0.
void Tmain::set_raw_values(std::vector<float> counts) {
  // The size must be read here, before the next line moves the vector away.
  raw->set_range(dev_min, dev_max, static_cast<std::int32_t>(counts.size()), dev_spec);
  raw->set_data(dev_min, dev_max, std::move(counts));
  if (raw->y_data.empty()) {
    min_signal = max_signal = 0;
    return;
  }
  float lo = raw->y_data[0], hi = raw->y_data[0];
  for (float v : raw->y_data) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Whole counts, held to the 32-bit range of the signal fields (a reply's
  // counts are floats of any size).
  const auto whole = [](float v) -> std::int32_t {
    // Converting NaN to an integer is undefined in C++, so it is mapped to 0 first.
    if (std::isnan(v)) return 0;
    // The limits are compared as double, since a float cannot hold 2147483647 and would round it
    // up to a value outside the range.
    const double r = std::clamp(std::nearbyint(static_cast<double>(v)),
                                static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(r);
  };
  min_signal = whole(lo);
  max_signal = whole(hi);
}

// This implementation produces random counts and needs no device: a random value of 0.5 gives
// 5100. It fills raw through set_raw_values, so the extremes are renewed as well.
void Tmain::raw_spectrum() {
  std::vector<float> counts(static_cast<std::size_t>(std::max(dev_nop, 0)));
  for (float& v : counts) v = static_cast<float>(100.0 + 10000.0 * equation::runtime_random());
  set_raw_values(std::move(counts));
}

void Tmain::compute_dark_signal_factor() {
  if (!dynamic_dark_correction) {
    dark_signal_factor = 1.0f;
    return;
  }
  // The window reaches w pixels to both sides of the center: center 6 and range 5 cover pixels 1
  // to 11. With a raw sum of 1100 and a dark sum of 1000 the factor becomes 1.1, and the dark
  // spectrum is scaled up by that amount before it is subtracted.
  const std::int32_t c = dark_signal_correction_center_point, w = dark_signal_correction_range;
  float s = 0.0f, d = 0.0f;
  for (std::int32_t i = c - w; i <= c + w; ++i) {
    // Pixels outside either spectrum do not count.
    if (i < 0 || static_cast<std::size_t>(i) >= raw->y_data.size() || static_cast<std::size_t>(i) >= dark->y_data.size())
      continue;
    s += raw->y_data[static_cast<std::size_t>(i)];
    d += dark->y_data[static_cast<std::size_t>(i)];
  }
  // A dark sum of zero leaves the dark spectrum unscaled.
  dark_signal_factor = d != 0.0f ? s / d : 1.0f;
}

// Evaluates raw according to typ and writes the result to dark, ref or this spectrum. The dark
// factor is renewed first because the formulas below use it.
void Tmain::take_raw_data() {
  compute_dark_signal_factor();
  const float f = dark_signal_factor;
  const std::vector<float>& S = raw->y_data;
  const std::size_t n = S.size();
  // Calibration spectra may be shorter than raw: missing dark points count as 0 and missing
  // reference points as 1.
  const auto D = [&](std::size_t i) { return i < dark->y_data.size() ? dark->y_data[i] : 0.0f; };
  const auto B = [&](std::size_t i) {
    const float b = i < ref->y_data.size() ? ref->y_data[i] : 1.0f;
    // The lower limit keeps the quotients finite; zero and negative reference values are raised to
    // 0.01 too.
    return b < 0.01f ? 0.01f : b;
  };
  const auto hdr_row = [&](std::vector<std::vector<std::int32_t>>& rows, int k) {
    // k counts from 1. A range outside the configured ones is ignored, and nothing is stored.
    if (k < 1 || k > hdr_no_dynamic_ranges || static_cast<std::size_t>(k) > rows.size()) return;
    auto& row = rows[static_cast<std::size_t>(k - 1)];
    row.resize(n);
    for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::int32_t>(std::trunc(S[i]));
  };
  // These types only fill a row: 203, for example, goes to hdr_reference at index 2. They return
  // before the target spectra, the plot and the bookkeeping are touched.
  if (typ >= 101 && typ <= 199) return hdr_row(hdr_dark, typ - 100);
  if (typ >= 201 && typ <= 299) return hdr_row(hdr_reference, typ - 200);
  if (typ >= 301 && typ <= 399) return hdr_row(hdr_sample, typ - 300);
  std::vector<float> result(n);
  switch (typ) {
    case measure_sample:
      // The grid must be set before the loop, since wavenumber_from_point(i) converts with this
      // spectrum's own grid.
      take_grid(*this, *raw);
      for (std::size_t i = 0; i < n; ++i) {
        const float numerator = S[i] - f * D(i);
        const float quotient = numerator / B(i);
        // With 600 counts, dark 100, factor 1, reference 1000 and correction 0.9 the result is 500
        // / 1000 * 0.9 = 0.45. The correction is looked up by wavenumber, so its grid may differ
        // from the raw one.
        result[i] = quotient * corr->interpol(wavenumber_from_point(static_cast<std::int32_t>(i)));
      }
      break;
    case measure_transmittance:
      // Same quotient as for a sample, but without the correction spectrum.
      for (std::size_t i = 0; i < n; ++i) result[i] = (S[i] - f * D(i)) / B(i);
      break;
    case measure_emission:
      for (std::size_t i = 0; i < n; ++i) result[i] = S[i] - f * D(i);
      break;
    case measure_dark:
    case measure_raw:
      // Dark counts are stored unchanged, because the other types subtract them later.
      result = S;
      break;
    case measure_background:
      // The reference is stored with the dark signal already removed. That is why the quotients
      // above divide by B(i) without subtracting dark from it again.
      for (std::size_t i = 0; i < n; ++i) result[i] = S[i] - f * D(i);
      break;
    default:
      // An unknown type leaves the spectra, the plot and the statistics unchanged.
      return;
  }
  Tgeneric_y_field& target = typ == measure_dark ? *dark : typ == measure_background ? *ref : *this;
  take_grid(target, *raw);
  target.set_data(raw->min, raw->max, std::move(result));
  target.update_plot();
  bookkeeping(typ == measure_dark ? 4 : typ == measure_background ? 5 : 1);
}

// Records extremes and average for one kind of spectrum: 4 is dark, 5 is background, other values
// count as sample. The average comes from the raw counts in the check interval, not from the
// evaluated result.
void Tmain::bookkeeping(int kind) {
  const float average = check_interval_average(*raw);
  std::string suffix;
  bool log = false;
  if (kind == 4) {
    dark_min = min_signal;
    dark_max = max_signal;
    average_dark_signal = average;
    log = log_dark_signal;
    suffix = " dark signal.txt";
  } else if (kind == 5) {
    background_min = min_signal;
    background_max = max_signal;
    average_background_signal = average;
    log = log_background_signal;
    suffix = " background raw signal.txt";
  } else {
    signal_min = min_signal;
    signal_max = max_signal;
    average_sample_signal = average;
    log = log_sample_signal;
    suffix = " sample raw signal.txt";
  }
  if (log) append_log_line(file_in_application_directory(object_name + suffix), average);
}

void Tmain::copy_raw_data_to_y_data() {
  take_grid(*this, *raw);
  set_data(raw->min, raw->max, raw->y_data);
  update_plot();
}

void Tmain::copy_spectrum_to_y_data() {
  take_grid(*this, *raw);
  std::vector<float> result(raw->y_data.size());
  for (std::size_t i = 0; i < result.size(); ++i) {
    const float d = i < dark->y_data.size() ? dark->y_data[i] : 0.0f;
    const float b = i < ref->y_data.size() ? ref->y_data[i] : 1.0f;
    result[i] = (raw->y_data[i] - d) / (b - d);
  }
  set_data(raw->min, raw->max, std::move(result));
  update_plot();
}

// Resets the spectra to the current device grid, for use after dev_nop, dev_spec or the limits
// have changed. The correction spectrum is not reset here and keeps its values.
void Tmain::initialize_subobjects() {
  fill_grid(*this, dev_nop, dev_spec, dev_min, dev_max, 0.0f);
  fill_grid(*dark, dev_nop, dev_spec, dev_min, dev_max, 0.0f);
  fill_grid(*ref, dev_nop, dev_spec, dev_min, dev_max, 1.0f);
  fill_grid(*raw, dev_nop, dev_spec, dev_min, dev_max, 0.0f);
  ole_raw_data.assign(static_cast<std::size_t>(std::max(dev_nop, 0)), 0.0f);
  ole_spectral_points.assign(static_cast<std::size_t>(std::max(dev_nop, 0)), 0.0f);
  update_plot();
}

// ----- signal checks -----

float Tmain::check_interval_average(const Tgeneric_y_field& field) const {
  // Mean of the spectrum over [check_range_minimum, check_range_maximum] in
  // the spectrum's own unit (the detector's): midpoint sum of interpol over
  // about ten samples per point, divided by the interval's width.
  const float a = check_range_minimum, b = check_range_maximum;
  const float width = b - a;
  // The negated comparison also catches NaN limits. An empty or reversed interval, or a field
  // without points, gives 0.
  if (!(width > 0.0f) || field.no_points < 1) return 0.0f;
  const double grid_step = std::fabs(static_cast<double>(field.max) - field.min) / field.no_points / 10.0;
  // A field from 400 to 1000 with 600 points has a step of 0.1 here, so the full interval takes
  // about 6000 samples. The bounds keep narrow intervals accurate and limit the time spent on wide
  // ones.
  const int samples = std::clamp(static_cast<int>(width / std::max(grid_step, 1e-12)), 100, 100000);
  const double s = static_cast<double>(width) / samples;
  double sum = 0.0;
  for (int k = 0; k < samples; ++k) {
    const float x = static_cast<float>(a + (k + 0.5) * s);
    // interpol expects a wavenumber, so the position is converted from the field's unit first.
    sum += field.interpol(wavenumber_from_spectral_position(x, field.spectral_unit));
  }
  return static_cast<float>(sum * s / width);
}

// Sets the three status flags and their labels. Overload is judged by the extremes passed in,
// while dark and background are judged by their averages in the check interval. A value equal to a
// limit still passes.
void Tmain::check_signal(float minimum, float maximum) {
  signal_ok = !(minimum > overload_threshold) && !(maximum > overload_threshold);
  signal_label = signal_ok ? "" : "Overload!";
  const float a_d = check_interval_average(*dark);
  dark_ok = !(a_d > tolerated_dark_average_maximum) && !(a_d < tolerated_dark_average_minimum);
  dark_label = dark_ok ? "" : "Check dark spectrum!";
  const float a_b = check_interval_average(*ref);
  background_ok = !(a_b > tolerated_background_average_maximum) && !(a_b < tolerated_background_average_minimum);
  background_label = background_ok ? "" : "Check background spectrum!";
}

// Returns 0 within the limits, 1 above the maximum and 2 below the minimum, and renews the dark
// flag and label on the way.
int Tmain::dark_signal_check() {
  const float a_d = check_interval_average(*dark);
  int result = 0;
  if (a_d > tolerated_dark_average_maximum) result = 1;
  if (a_d < tolerated_dark_average_minimum) result = 2;
  dark_ok = result == 0;
  dark_label = dark_ok ? "" : "Check dark spectrum!";
  return result;
}

// Uses the same codes as the dark check: 1 for too high, 2 for too low.
int Tmain::background_signal_check() {
  const float a_b = check_interval_average(*ref);
  int result = 0;
  if (a_b > tolerated_background_average_maximum) result = 1;
  if (a_b < tolerated_background_average_minimum) result = 2;
  background_ok = result == 0;
  background_label = background_ok ? "" : "Check background spectrum!";
  return result;
}

// Compares the interval average with the threshold, so a single high peak that check_signal
// reports may pass here. It changes the label but not signal_ok.
int Tmain::raw_signal_check() {
  if (check_interval_average(*raw) > overload_threshold) {
    signal_label = "Signal overload!";
    return 1;
  }
  signal_label.clear();
  return 0;
}

// ----- continuous recording and export -----

void Tmain::start_continuous_recording() {
  // Scans from an earlier run must not count as part of the new series, so the buffer starts over.
  if (stability_check) initialize_ring_buffer();
  timer_enabled = true;
  file_count = 1;
}

void Tmain::stop_continuous_recording() { timer_enabled = false; }

void Tmain::Timer2Timer() {
  // The three flags are independent; if several are set, one tick records them one after the
  // other.
  if (timer_reflectance) ReflectanceClick();
  if (timer_transmittance) TransmittanceClick();
  if (timer_emission) EmissionClick();
}

std::string Tmain::numbered_file_name(const std::string& file_name, std::int32_t number) {
  std::string digits = std::to_string(number);
  // Pads to five digits: 7 turns "scan.txt" into "scan00007.txt", while 12345 is inserted as it
  // is. A name without an extension gets the digits at its end.
  if (number < 10000 && digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  const std::string extension = std::filesystem::path(file_name).extension().string();
  if (extension.empty()) return file_name + digits;
  const std::size_t at = file_name.find(extension);
  std::string result = file_name;
  result.insert(at, digits);
  return result;
}

void Tmain::export_data() {
  // Automatic export works only during continuous recording; a single measurement leaves no file
  // here.
  if (!export_to_file || !timer_enabled) return;
  std::string file = export_file_name;
  if (increment_filename) {
    file = numbered_file_name(file, file_count);
    // The counter advances with each attempt, saved or not, so a number is not used twice within
    // one recording.
    ++file_count;
  }
  // Maps the filter, counted from 1, to the import index, which leaves out 3: filter 2 gives 2,
  // filter 3 gives 4. Entry 0 only fills the place before the first filter.
  static const int import_index[] = {0, 1, 2, 4, 5};
  if (export_filter_index < 1 || export_filter_index > 4) return;
  spectrum_export_request request;
  request.spectrum = spectrum_record_of(*this);
  request.format = text_export_format_of(*this);
  request.ask_parameters = false;
  export_result r = export_spectrum_file_by_import_index(file, import_index[export_filter_index], request);
  r.messages.show();
  last_file_label = r.ok ? file : "Not saved yet";
}

bool Tmain::Export1Click() {
  const auto choice = user_interaction_service().save_file(object_name + " export", "All files (*)", export_file_name);
  if (!choice) return false;
  // The chosen name is kept even if the export fails. It is the next suggestion in the dialog and
  // also the base name of the automatic export.
  export_file_name = *choice;
  const bool ok = export_spectrum_from(*this, *choice, export_filter_index, false, spectrum_family::form_based);
  if (ok) last_file_label = *choice;
  return ok;
}

// The factor is applied only after a successful import; a failed one returns false before any
// scaling.
bool Tmain::import_correction_spectrum(const std::string& file, int format, int index, float factor) {
  if (!import_spectrum_into(*corr, file, format, index, spectrum_family::form_based)) return false;
  corr->multiply_by(factor);
  return true;
}
bool Tmain::import_dark_spectrum(const std::string& file, int format, int index, float factor) {
  if (!import_spectrum_into(*dark, file, format, index, spectrum_family::form_based)) return false;
  dark->multiply_by(factor);
  return true;
}
// The quotients use ref without subtracting dark from it, so an imported background has to be free
// of the dark signal already.
bool Tmain::import_background_spectrum(const std::string& file, int format, int index, float factor) {
  if (!import_spectrum_into(*ref, file, format, index, spectrum_family::form_based)) return false;
  ref->multiply_by(factor);
  return true;
}
bool Tmain::export_correction_spectrum(const std::string& file, int format) {
  return export_spectrum_from(*corr, file, format, false, spectrum_family::form_based);
}
bool Tmain::export_dark_spectrum(const std::string& file, int format) {
  return export_spectrum_from(*dark, file, format, false, spectrum_family::form_based);
}
bool Tmain::export_background_spectrum(const std::string& file, int format) {
  return export_spectrum_from(*ref, file, format, false, spectrum_family::form_based);
}

// ----- stability recognition -----

void Tmain::initialize_ring_buffer() {
  // The buffer needs at least one slot before it can take a spectrum. It then adopts the device
  // grid, and position -1 marks that nothing has been absorbed yet.
  if (ring_buffer->buffer_size < 1) ring_buffer->set_buffer_size(1);
  ring_buffer->set_spectral_range(dev_nop, dev_spec, dev_min, dev_max);
  ring_buffer->set_buffer_position(-1);
}

// Gives the text for the codes that do_stability_check_on_new_raw_data leaves in
// stability_check_classification.
std::string Tmain::stability_check_status(std::int32_t c) {
  switch (c) {
    case -1: return "... instable ...";
    case 0: return "Sample spectrum";
    case 1: return "Background spectrum";
    case 2: return "Dark spectrum";
    default: return "---";
  }
}

void Tmain::take_dark_from_ring_buffer() {
  // The buffer must save its dark spectrum first, because the lines below copy exactly that one
  // into the window's dark.
  ring_buffer->save_as_dark();
  dark->set_range(ring_buffer->min, ring_buffer->max, ring_buffer->no_points, ring_buffer->spectral_unit);
  dark->set_data(ring_buffer->min, ring_buffer->max, ring_buffer->dark_spectrum);
  dark->update_plot();
}

void Tmain::update_background_from_ring_buffer() {
  vav_spectrum_ring_buffer& rb = *ring_buffer;
  rb.save_as_background();
  ref->set_range(rb.min, rb.max, rb.no_points, rb.spectral_unit);
  std::vector<float> values(rb.background_spectrum.size());
  // Without a floating background the dark signal is subtracted here, so 900 counts with a dark of
  // 100 give 800. This matches take_raw_data, which also stores the reference without its dark
  // part.
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = rb.floating_background_no_spectra > 1
                    ? rb.floating_background_pixel_value(static_cast<std::int32_t>(i))
                    : rb.background_spectrum[i] - (i < rb.dark_spectrum.size() ? rb.dark_spectrum[i] : 0.0f);
  ref->set_data(rb.min, rb.max, std::move(values));
  ref->update_plot();
}

void Tmain::do_stability_check_on_new_raw_data(bool& ok) {
  vav_spectrum_ring_buffer& rb = *ring_buffer;
  // Scans with a different number of points cannot be compared, so a changed grid restarts the
  // series.
  if (rb.buffer_size < 1 || rb.no_points != raw->no_points) initialize_ring_buffer();
  rb.absorb_new_data(raw->y_data);
  // The result goes back to measurement through the reference. An unstable series is classified as
  // -1, and its counts are not evaluated.
  ok = rb.spectra_are_stable(stability_check_difference);
  if (!ok) {
    stability_check_classification = -1;
    return;
  }
  // From here on raw holds the average of the buffered scans, so the evaluation that follows uses
  // the mean and not just the newest scan.
  rb.export_average(raw->y_data);
  if (learning) {
    // The first stable spectrum serves as the starting point for both extremes: it becomes dark
    // and background at once. Later stable spectra replace the dark if they are darker, or the
    // background if they are brighter. With dynamic correction the buffer's dark is set to zero
    // instead and is not learned.
    if (learning_first_round) {
      if (!dynamic_dark_correction)
        take_dark_from_ring_buffer();
      else
        rb.zero_dark_spectrum();
      update_background_from_ring_buffer();
      learning_first_round = false;
      stability_check_classification = 1;
    } else if (!dynamic_dark_correction && rb.darker_than_dark()) {
      take_dark_from_ring_buffer();
      stability_check_classification = 2;
    } else if (rb.brighter_than_background()) {
      update_background_from_ring_buffer();
      stability_check_classification = 1;
    } else {
      stability_check_classification = 0;
    }
    return;
  }
  // After learning, a stable spectrum that resembles the dark or the background is taken as its
  // new version, so both follow slow changes. Whatever resembles neither is a sample, class 0.
  if (!dynamic_dark_correction && rb.is_like_dark()) {
    take_dark_from_ring_buffer();
    stability_check_classification = 2;
  } else if (rb.is_like_background()) {
    update_background_from_ring_buffer();
    stability_check_classification = 1;
  } else {
    stability_check_classification = 0;
  }
}

void Tmain::update_stability_check_settings() {
  stability_label = stability_check ? "Stability check on" : "Stability check off";
}

void Tmain::start_scan() {
  // Must be set before start_continuous_recording, which resets the ring buffer only when this
  // flag is on.
  stability_check = true;
  learning = false;
  start_continuous_recording();
  update_stability_check_settings();
}
void Tmain::stop_scan() {
  stability_check = false;
  learning = false;
  stop_continuous_recording();
  update_stability_check_settings();
}
void Tmain::start_learn() {
  stability_check = true;
  learning = true;
  // Makes the next stable spectrum the new start for dark and background, whatever was learned
  // before.
  learning_first_round = true;
  start_continuous_recording();
  update_stability_check_settings();
}
void Tmain::stop_learn() { stop_scan(); }
// Does not start the timer, so the recordings have to be triggered from outside. The ring buffer
// is not reset here either.
void Tmain::start_external_scan() {
  stability_check = true;
  learning = false;
  update_stability_check_settings();
}
void Tmain::start_external_learn() {
  // The reset is done here because start_continuous_recording, which does it for start_learn, is
  // not called.
  initialize_ring_buffer();
  stability_check = true;
  learning = true;
  learning_first_round = true;
  update_stability_check_settings();
}

// ----- high dynamic range -----

float Tmain::hdr_weight(std::int32_t counts) {
  // Counts above 90 percent of the maximum are treated as saturated and get weight 0. For a
  // maximum of 32767 the limit is about 29490; 14745 counts then give x = 0.5 and a weight of
  // about 0.079. The weight reaches 0 at the limit and is very small near zero counts.
  const float limit = 0.9f * static_cast<float>(hdr_max_counts);
  if (static_cast<float>(counts) > limit) return 0.0f;
  const float x = static_cast<float>(counts) / limit;
  const float e = (x - 0.8f) / 0.28f;
  return (1.0f - x) * (1.0f - x) * std::exp(-e * e);
}

// Merges the ranges into one spectrum, pixel by pixel, as a weighted mean of the quotients (S - D)
// / (R - D). The weight depends on the reference counts alone, so a sample does not change the mix
// of ranges.
void Tmain::compute_hdr_spectrum() {
  const std::size_t n = raw->y_data.size();
  std::vector<float> values(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    float w_sum = 0.0f, q_sum = 0.0f;
    for (int k = 0; k < hdr_no_dynamic_ranges; ++k) {
      const auto at = [&](const std::vector<std::vector<std::int32_t>>& rows) {
        const auto kk = static_cast<std::size_t>(k);
        // Missing rows or pixels read as 0. A range that has neither dark nor reference thus has R
        // equal to D and is skipped.
        return kk < rows.size() && i < rows[kk].size() ? rows[kk][i] : 0;
      };
      const std::int32_t D = at(hdr_dark), R = at(hdr_reference), S = at(hdr_sample);
      const float w = hdr_weight(R);
      // A reference equal to its dark has no defined quotient and no weight.
      if (R == D || w == 0.0f) continue;
      // Two ranges with quotients 0.5 and 0.6 and weights 0.08 and 0.02 give 0.052 / 0.10 = 0.52.
      w_sum += w;
      q_sum += w * (static_cast<float>(S - D) / static_cast<float>(R - D));
    }
    // A pixel without any usable range gets 0.
    values[i] = w_sum > 0.0f ? q_sum / w_sum : 0.0f;
  }
  set_range(dev_min, dev_max, static_cast<std::int32_t>(n), dev_spec);
  set_data(dev_min, dev_max, std::move(values));
  update_plot();
}

void Tmain::hdr_dark_measurement(int k) {
  // k counts from 1: range 3 becomes type 103, which take_raw_data stores at index 2. Each kind
  // has codes for 99 ranges.
  typ = 100 + k;
  record_data();
}
void Tmain::hdr_reference_measurement(int k) {
  typ = 200 + k;
  record_data();
}
void Tmain::hdr_sample_measurement(int k) {
  typ = 300 + k;
  record_data();
}
void Tmain::hdr_dark_all() {
  for (int k = 1; k <= hdr_no_dynamic_ranges; ++k) {
    // Time and averaging must be set before the range is measured, otherwise its row would hold
    // counts taken with the settings of the range before.
    set_integration_time(hdr_integration_time[static_cast<std::size_t>(k - 1)]);
    set_averaging(hdr_averaging[static_cast<std::size_t>(k - 1)]);
    hdr_dark_measurement(k);
  }
}
void Tmain::hdr_reference_all() {
  for (int k = 1; k <= hdr_no_dynamic_ranges; ++k) {
    set_integration_time(hdr_integration_time[static_cast<std::size_t>(k - 1)]);
    set_averaging(hdr_averaging[static_cast<std::size_t>(k - 1)]);
    hdr_reference_measurement(k);
  }
}
void Tmain::hdr_sample_all() {
  for (int k = 1; k <= hdr_no_dynamic_ranges; ++k) {
    set_integration_time(hdr_integration_time[static_cast<std::size_t>(k - 1)]);
    set_averaging(hdr_averaging[static_cast<std::size_t>(k - 1)]);
    hdr_sample_measurement(k);
  }
  // The merge needs the dark and reference rows of the same ranges, so those series have to be
  // recorded before the sample series.
  compute_hdr_spectrum();
}

// Has to run after each change of hdr_no_dynamic_ranges, because the loops over the ranges index
// these arrays without a check. Ranges that remain keep their values; new ones start with time 0,
// averaging 0 and empty rows.
void Tmain::hdr_adjust_arrays() {
  const auto n = static_cast<std::size_t>(std::max(hdr_no_dynamic_ranges, 0));
  hdr_integration_time.resize(n, 0);
  hdr_averaging.resize(n, 0);
  hdr_dark.resize(n);
  hdr_reference.resize(n);
  hdr_sample.resize(n);
}

void Tmain::hdr_default_values() {
  hdr_no_dynamic_ranges = 1;
  hdr_max_counts = 32767;
  // The arrays must have their one entry before index 0 is written below.
  hdr_adjust_arrays();
  hdr_integration_time[0] = 100;
  hdr_averaging[0] = 1;
}

void Tmain::glass_gap_set_default_values() {
  glass_gap_training_scans = glass_gap_max_reference_scans = glass_gap_max_sample_scans = 100;
  glass_gap_avg_signal_threshold = 0.02f;
}

// ----- persistence -----

void Tmain::store_config(object_stream& s) {
  // Writing compares the gates with the program's generation, reading with that of the file. The
  // order and width of the items here are the file format, so a change must be repeated in
  // load_config, and new items need a gate of their own.
  const float g = program_object_version;
  Tgeneric_y_field::store_config(s);
  s.write_i32(timer_interval);
  dark->store_config(s);
  ref->store_config(s);
  corr->store_config(s);
  raw->store_config(s);
  s.write_f32(dev_min);
  s.write_f32(dev_max);
  s.write_i32(dev_nop);
  s.write_u8(static_cast<std::uint8_t>(dev_spec));
  if (generation_above(g, gate_tmain_checks)) {
    for (float v : {overload_threshold, check_range_minimum, check_range_maximum, tolerated_dark_average_minimum,
                    tolerated_dark_average_maximum, tolerated_background_average_minimum,
                    tolerated_background_average_maximum})
      s.write_f32(v);
    s.write_bool(log_dark_signal);
    s.write_bool(log_background_signal);
    s.write_bool(log_sample_signal);
    s.write_f32(average_dark_signal);
    s.write_f32(average_background_signal);
    s.write_f32(average_sample_signal);
  }
  if (generation_above(g, gate_tmain_time_out)) {
    s.write_i32(time_out_check_ms);
    s.write_i32(time_out_check_repetitions);
  }
  if (generation_above(g, gate_tmain_stability)) {
    // Written as a 32-bit integer, not as a bool; the loader accepts only 1 as on.
    s.write_i32(stability_check ? 1 : 0);
    s.write_i32(ring_buffer->buffer_size);
    s.write_f32(ring_buffer->tolerated_deviation_in_percent);
  }
  if (generation_above(g, gate_tmain_hdr)) {
    s.write_i32(hdr_no_dynamic_ranges);
    s.write_i32(hdr_max_counts);
    // Writes two 32-bit values, eight bytes, per range. The measured rows are not stored.
    for (int k = 0; k < hdr_no_dynamic_ranges; ++k) {
      s.write_i32(hdr_integration_time[static_cast<std::size_t>(k)]);
      s.write_i32(hdr_averaging[static_cast<std::size_t>(k)]);
    }
  }
  if (generation_above(g, gate_tmain_nonlinearity_flag)) s.write_bool(apply_nonlinearity_correction);
  if (generation_above(g, gate_tmain_nonlinearity)) {
    s.write_f32(nonlinearity_coefficient_1);
    s.write_f32(nonlinearity_coefficient_2);
    s.write_f32(nonlinearity_coefficient_3);
    s.write_i32(dark_signal_correction_center_point);
    s.write_i32(dark_signal_correction_range);
    s.write_bool(dynamic_dark_correction);
  }
  if (generation_above(g, gate_tmain_glass_gap)) {
    s.write_i32(glass_gap_training_scans);
    s.write_i32(glass_gap_max_reference_scans);
    s.write_i32(glass_gap_max_sample_scans);
    s.write_f32(glass_gap_avg_signal_threshold);
  }
}

// Reads the blocks in the order of store_config. Where a file is too old to hold a block, defaults
// are assigned, so that an object used before does not keep its former settings.
void Tmain::load_config(object_stream& s) {
  const float g = file_object_version;
  Tgeneric_y_field::load_config(s);
  timer_interval = s.read_i32();
  dark->load_config(s);
  ref->load_config(s);
  corr->load_config(s);
  raw->load_config(s);
  dev_min = s.read_f32();
  dev_max = s.read_f32();
  dev_nop = s.read_i32();
  dev_spec = static_cast<spec_unit_type>(s.read_u8());
  if (generation_above(g, gate_tmain_checks)) {
    for (float* v : {&overload_threshold, &check_range_minimum, &check_range_maximum, &tolerated_dark_average_minimum,
                     &tolerated_dark_average_maximum, &tolerated_background_average_minimum,
                     &tolerated_background_average_maximum})
      *v = s.read_f32();
    log_dark_signal = s.read_bool();
    log_background_signal = s.read_bool();
    log_sample_signal = s.read_bool();
    average_dark_signal = s.read_f32();
    average_background_signal = s.read_f32();
    average_sample_signal = s.read_f32();
  } else {
    overload_threshold = 64000.0f;
    check_range_minimum = 400.0f;
    check_range_maximum = 1000.0f;
    tolerated_dark_average_minimum = 0.0f;
    tolerated_dark_average_maximum = 1.0f;
    tolerated_background_average_minimum = 10.0f;
    tolerated_background_average_maximum = 1000.0f;
    log_dark_signal = log_background_signal = log_sample_signal = false;
    average_dark_signal = average_background_signal = average_sample_signal = 0.0f;
  }
  if (generation_above(g, gate_tmain_time_out)) {
    time_out_check_ms = s.read_i32();
    time_out_check_repetitions = s.read_i32();
  } else {
    time_out_check_ms = 100;
    time_out_check_repetitions = 500;
  }
  if (generation_above(g, gate_tmain_stability)) {
    stability_check = s.read_i32() == 1;
    const std::int32_t size = s.read_count32(0, "ring buffer size");
    // The size is capped at 10000 so that a damaged file cannot ask for an enormous buffer. A size
    // of 0 may come through here; initialize_ring_buffer raises it to 1.
    ring_buffer->set_buffer_size(std::min<std::int32_t>(size, 10000));
    ring_buffer->tolerated_deviation_in_percent = s.read_f32();
  } else {
    stability_check = false;
    ring_buffer->set_buffer_size(1);
    ring_buffer->tolerated_deviation_in_percent = 5.0f;
  }
  if (generation_above(g, gate_tmain_hdr)) {
    const std::int32_t ranges = s.read_count32(8, "dynamic ranges");
    // At least one range is kept for the arrays, but the loop below runs over the count in the
    // file. A stored count of 0 therefore reads no entries, and the following items stay aligned.
    hdr_no_dynamic_ranges = std::max<std::int32_t>(ranges, 1);
    hdr_max_counts = s.read_i32();
    // Resizes the arrays to the loaded number of ranges before the loop writes into them.
    hdr_adjust_arrays();
    for (int k = 0; k < ranges; ++k) {
      hdr_integration_time[static_cast<std::size_t>(k)] = s.read_i32();
      hdr_averaging[static_cast<std::size_t>(k)] = s.read_i32();
    }
  } else {
    hdr_default_values();
  }
  if (generation_above(g, gate_tmain_nonlinearity_flag)) apply_nonlinearity_correction = s.read_bool();
  else apply_nonlinearity_correction = false;
  if (generation_above(g, gate_tmain_nonlinearity)) {
    nonlinearity_coefficient_1 = s.read_f32();
    nonlinearity_coefficient_2 = s.read_f32();
    nonlinearity_coefficient_3 = s.read_f32();
    dark_signal_correction_center_point = s.read_i32();
    dark_signal_correction_range = s.read_i32();
    dynamic_dark_correction = s.read_bool();
  } else {
    nonlinearity_coefficient_1 = default_nonlinearity_coefficient_1;
    nonlinearity_coefficient_2 = default_nonlinearity_coefficient_2;
    nonlinearity_coefficient_3 = default_nonlinearity_coefficient_3;
    // Center 6 and range 5 select pixels 1 to 11 for the dark factor.
    dark_signal_correction_center_point = 6;
    dark_signal_correction_range = 5;
    // The factor is not part of the stream; take_raw_data computes it anew for each evaluation.
    dark_signal_factor = 1.0f;
    dynamic_dark_correction = false;
  }
  if (generation_above(g, gate_tmain_glass_gap)) {
    glass_gap_training_scans = s.read_i32();
    glass_gap_max_reference_scans = s.read_i32();
    glass_gap_max_sample_scans = s.read_i32();
    glass_gap_avg_signal_threshold = s.read_f32();
  } else {
    glass_gap_set_default_values();
  }
}
