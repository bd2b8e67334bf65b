/*
 * Runs two or three Avantes channels as one device: a single shared form talks to the hardware,
 * and one slave window per channel holds that channel's raw, dark, reference and result spectra.
 * An acquisition sets the form's in-progress flag, starts the measurement, waits for the flag to
 * drop and resamples the form's pixel data into the slaves' raw fields. The conversions then work
 * on those raw fields without measuring again, so dark and reference have to be in place before a
 * result makes sense. The integrating sphere devices go one step further: numbered runs file
 * dark-corrected spectra in the slots of spectrum_buffer, and the compute methods combine slots
 * from several runs.
 */
#include "spectrometer_drivers/avantes_multichannel_devices.h"

#include "spectrometer_drivers/device_type_registration.h"

#include <algorithm>
#include <cmath>

#include "core/engine_services.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/timing.h"
#include "core/model_object.h"
#include "core/plot_engine.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "spectrometer_drivers/avsmain_qx_usb2_multi.h"

namespace {

void avantes_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

// Leaves channel untouched when the text is not an integer. The number is only parsed here;
// whether such a channel exists is not checked.
bool channel_number(const std::string& text, int& channel) {
  std::int32_t v = 0;
  if (!integer_from_string(trim(text), v)) return false;
  channel = v;
  return true;
}

// kind 0 is the average, 1 the maximum, anything else the minimum. evaluate_request relies on this
// numbering. An empty field gives 0 instead of calling the statistics routines without data.
float float_of_field_stat(const Tgeneric_y_field& f, int kind) {
  const std::int32_t n = static_cast<std::int32_t>(f.y_data.size());
  if (n == 0) return 0.0f;
  return kind == 0 ? average_of_field(f.y_data, n) : kind == 1 ? max_of_field(f.y_data, n) : min_of_field(f.y_data, n);
}

}  // namespace

// Linear interpolation of pixel counts onto n equally spaced points from lo to hi, both ends
// included. With lambda {400, 410}, counts {100, 200}, lo 400, hi 410 and n 3, the points are 400,
// 405 and 410 and the result is {100, 150, 200}. The wavelengths have to ascend. Points at or
// below the first wavelength get the first count. The result has n entries, all 0 if there is no
// input.
std::vector<float> avantes_resample(const std::vector<double>& lambda, const std::vector<double>& counts, float lo,
                                    float hi, std::int32_t n) {
  std::vector<float> out(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  // The two inputs may differ in length; only pixels that have both a wavelength and a count are
  // used.
  const std::size_t m = std::min(lambda.size(), counts.size());
  if (m == 0 || n <= 0) return out;
  // j is kept from one output point to the next: as x rises, the matching pixel interval can only
  // move upwards, so both arrays are walked once instead of being searched for each point.
  std::size_t j = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    // A single point sits at lo, which also avoids dividing by n - 1 = 0. The difference is formed
    // in double to keep float rounding out of the grid positions.
    const double x = n > 1 ? lo + (static_cast<double>(hi) - lo) * i / (n - 1) : lo;
    if (x <= lambda[0] || m == 1) {
      out[static_cast<std::size_t>(i)] = static_cast<float>(counts[0]);
      continue;
    }
    while (lambda[j] < x && j + 1 < m) ++j;
    // Keeps j - 1 a valid index when no comparison with x holds, as with a NaN. At this point m is
    // at least 2, so index 1 exists.
    if (j == 0) j = 1;
    const double l0 = lambda[j - 1], l1 = lambda[j];
    const double c0 = counts[j - 1], c1 = counts[j];
    // Two neighbouring pixels with the same wavelength would divide by zero; the count of the
    // later one is taken instead.
    out[static_cast<std::size_t>(i)] = l1 != l0 ? static_cast<float>(c0 + (x - l0) * (c1 - c0) / (l1 - l0))
                                                : static_cast<float>(c1);
  }
  return out;
}

// ----- the family base -----

avantes_multichannel_device::avantes_multichannel_device(int n, bool triple_behaviour, void* parent_window,
                                                         std::unique_ptr<avaspec_form_base> form)
    : generic_spectrometer(parent_window), triple_behaviour_(triple_behaviour) {
  name = "Avantes";
  no_spectra = n;
  ellipsometry = false;
  // A derived device may hand in its own form, as the USB2 triple does; otherwise the common
  // multi-channel form is created. The device owns it either way.
  the_avantes_spectrometers = form ? std::move(form) : std::make_unique<Tavaspec_multi_form_qx>(name);
  // These four vectors are indexed from 0 while channels count from 1, so channel k is found at k
  // - 1. Their length also fixes how many values store_config writes and load_config reads.
  integration_time.assign(static_cast<std::size_t>(n), 0.0f);
  averaging.assign(static_cast<std::size_t>(n), 0);
  smooth_pixels.assign(static_cast<std::size_t>(n), 0);
  serial_number.assign(static_cast<std::size_t>(n), std::string());
  required_object_generation = 4.64f;
}

// The slaves go first, last one before first, and the shared form is released only when no slave
// is left.
avantes_multichannel_device::~avantes_multichannel_device() {
  while (!slaves.empty()) slaves.pop_back();
  the_avantes_spectrometers.reset();
}

// Opens the communication and then activates the spectrometers by pressing the form's own buttons.
// The constructors have to set port_item and missing_message before they call this, because both
// are used here.
void avantes_multichannel_device::connect_to_spectrometer_hardware() {
  avaspec_form_base& f = form();
  if (!triple_behaviour_) f.caption = name;
  f.ConnectRGrp = port_item;
  f.btnCommunicationClick();
  // A disabled activate button after the communication step is taken as "nothing found", but only
  // devices with a missing_message report it and stop. With an empty message the activation is
  // tried regardless.
  if (!missing_message.empty() && !f.btnActivate_enabled) {
    error_messages_add(2, 1, missing_message);
    error_messages_show_messages();
    return;
  }
  f.btnActivateClick();
}

// Only column 1, the name, can be edited. The form's caption is changed along with it so that both
// show the same name.
bool avantes_multichannel_device::accept_value(int column, const std::string& text) {
  if (column != 1) return false;
  set_new_name(text);
  form().caption = text;
  return true;
}

std::string avantes_multichannel_device::name_of_spectrum(int channel) {
  if (channel < 1 || channel > channels()) return {};
  return "Spectrometer " + std::to_string(channel);
}

// Adds a node for the device and below it one per channel that refers to the slave window. Nothing
// is created without a tree view or when the parent is not part of a tree.
void avantes_multichannel_device::create_treeview_item(object_tree_node*& parent_node) {
  if (!use_treeview || !parent_node || !parent_node->in_tree()) return;
  my_tree_node = parent_node->add_child(name, this);
  if (!my_tree_node) return;
  for (int k = 1; k <= channels(); ++k) my_tree_node->add_child(name_of_spectrum(k), &slave(k));
}

// Polls the in-progress flag, pausing between the checks. With the defaults of 30 repetitions and
// 100 ms it gives up after about 3 s. The limits are clamped, so at least one check is made even
// with a zero or negative setting.
bool avantes_multichannel_device::response_before_timeout() {
  const std::int32_t repetitions = std::max(time_out_check_repetitions, 1);
  for (std::int32_t i = 0; i < repetitions; ++i) {
    if (!form().measurement_in_progress_flag) return true;
    // The wait has to process messages: a blocking sleep would hold up the handling of whatever
    // reports the end of the measurement, and the flag would stay set.
    delay_processing_messages(static_cast<std::uint32_t>(std::max(time_out_check_ms, 0)));
    // Stops waiting when the program is closing, so that shutdown is not held up for the rest of
    // the time-out.
    if (application_terminating()) break;
  }
  // A measurement that completed in the last check still counts as answered.
  return !form().measurement_in_progress_flag;
}

// Fetches all channels after a successful wait. On a time-out the raw fields keep their former
// content, the user is told, and false is returned.
bool avantes_multichannel_device::avantes_to_raw() {
  if (response_before_timeout()) {
    for (int k = 1; k <= channels(); ++k) copy_avantes_channel_to_raw_field(k, slave(k));
    return true;
  }
  avantes_message("No response from spectrometer hardware!");
  // The flag is reset by hand because the measurement did not do it; left set, it would make the
  // device look busy. The form is then told to stop.
  form().measurement_in_progress_flag = false;
  form().btnStopMeasurementClick();
  return false;
}

void avantes_multichannel_device::acquire_raw_data() {
  // Set before the start, not after: a measurement that ends during the click would otherwise have
  // its cleared flag set again, and the wait would run into the time-out.
  form().measurement_in_progress_flag = true;
  form().btnStartMeasurementClick();
  avantes_to_raw();
}

void avantes_multichannel_device::acquire() { acquire_raw_data(); }

// Moves channel k from the form into the raw field of w, resampled to the grid of that field, and
// updates the window's smallest and largest signal.
void avantes_multichannel_device::copy_avantes_channel_to_raw_field(int k, Tavantes_slave& w) {
  // With fewer devices than channels the last device stands in for the missing ones: with 2
  // devices, channel 3 gets the data of device 2. With no device k becomes 0 and the window is
  // left as it is.
  k = std::min(k, form().table.m_NrOfDevices);
  if (k < 1) return;
  // On the fixed grid the triples also move the window itself, and the dev_ values that mirror its
  // range, so that window and raw field agree. Other devices only change the raw field.
  if (triple_behaviour_ && fixed_grid_) {
    w.set_range(avantes_grid_min, avantes_grid_max, avantes_grid_points, spec_unit_type::nanometer);
    w.dev_min = w.min;
    w.dev_max = w.max;
    w.dev_nop = w.no_points;
    w.dev_spec = w.spectral_unit;
  }
  // Without the fixed grid the raw field follows the range and number of points the window has at
  // this moment.
  if (fixed_grid_)
    w.raw->set_range(avantes_grid_min, avantes_grid_max, avantes_grid_points, spec_unit_type::nanometer);
  else
    w.raw->set_range(w.min, w.max, w.no_points, w.spectral_unit);
  const std::size_t e = static_cast<std::size_t>(k - 1);
  // my_np tells how many leading entries are used. The vectors are cut in local copies, so the
  // form's data stay intact, and the minimum keeps resize from padding them with zeros.
  const std::int32_t np = std::max(form().my_np[e], 0);
  std::vector<double> lambda(form().my_wavelengths[e]), counts(form().my_spectral_data[e]);
  lambda.resize(std::min<std::size_t>(lambda.size(), static_cast<std::size_t>(np)));
  counts.resize(std::min<std::size_t>(counts.size(), static_cast<std::size_t>(np)));
  std::vector<float> values = avantes_resample(lambda, counts, w.raw->min, w.raw->max, w.raw->no_points);
  w.raw->y_data = values;
  // min_element and max_element return the end iterator for an empty vector, which must not be
  // dereferenced; the old limits then remain.
  if (!values.empty()) {
    w.min_signal = static_cast<std::int32_t>(std::lround(*std::min_element(values.begin(), values.end())));
    w.max_signal = static_cast<std::int32_t>(std::lround(*std::max_element(values.begin(), values.end())));
  }
  if (triple_behaviour_ && fixed_grid_ && debug_info_in_message_board) {
    const float maximum = values.empty() ? 0.0f : *std::max_element(values.begin(), values.end());
    message_board_message(w.object_name + "\n\rMax counts\n\r" + single_to_string(maximum, 10, 1) + "\n\r");
  }
}

// Copies range and values of the raw field and leaves the raw field unchanged, so several
// conversions can be made from one measurement. The target may be the dark or reference field or
// the window's own spectrum.
void avantes_multichannel_device::raw_to_field(Tavantes_slave& w, Tgeneric_y_field& target) {
  const Tgeneric_y_field& raw = *w.raw;
  target.set_range(raw.min, raw.max, raw.no_points, raw.spectral_unit);
  target.y_data = raw.y_data;
}

namespace {
// Points that a dark or reference spectrum does not have count as 0, so a dark spectrum that was
// never taken subtracts nothing.
float at(const std::vector<float>& v, std::size_t i) { return i < v.size() ? v[i] : 0.0f; }
}  // namespace

void avantes_multichannel_device::raw_to_dark(int k) {
  if (k < 1 || k > channels()) return;
  raw_to_field(slave(k), *slave(k).dark);
}

// The reference is stored without dark correction. The dark is subtracted when a ratio is formed,
// so dark and background can be taken in either order and a new dark also applies to an older
// background.
void avantes_multichannel_device::raw_to_background(int k) {
  if (k < 1 || k > channels()) return;
  raw_to_field(slave(k), *slave(k).ref);
}

// Raw minus dark, matched by point index and not by wavelength: both spectra must have been taken
// on the same grid.
void avantes_multichannel_device::raw_to_emission(int k) {
  if (k < 1 || k > channels()) return;
  Tavantes_slave& w = slave(k);
  raw_to_field(w, w);
  for (std::size_t i = 0; i < w.y_data.size(); ++i) w.y_data[i] -= at(w.dark->y_data, i);
}

// (raw - dark) / (reference - dark) for each point. Raw 600, dark 100 and reference 1100 give 500
// / 1000 = 0.5. Where reference and dark are equal the result is 0 instead of a division by zero.
void avantes_multichannel_device::raw_to_transmittance(int k) {
  if (k < 1 || k > channels()) return;
  Tavantes_slave& w = slave(k);
  raw_to_field(w, w);
  for (std::size_t i = 0; i < w.y_data.size(); ++i) {
    const float d = at(w.dark->y_data, i), b = at(w.ref->y_data, i) - d;
    w.y_data[i] = b != 0.0f ? (w.y_data[i] - d) / b : 0.0f;
  }
}

// Like the transmittance, but multiplied by the correction spectrum. That one may have a grid of
// its own, so it is interpolated at the point's spectral position. Raw 600, dark 100, reference
// 1100 and a correction of 0.9 give 500 x 0.9 / 1000 = 0.45.
void avantes_multichannel_device::raw_to_reflectance(int k) {
  if (k < 1 || k > channels()) return;
  Tavantes_slave& w = slave(k);
  raw_to_field(w, w);
  for (std::size_t i = 0; i < w.y_data.size(); ++i) {
    const float d = at(w.dark->y_data, i), b = at(w.ref->y_data, i) - d;
    const float c = w.corr->interpol(w.wavenumber_from_point(static_cast<std::int32_t>(i)));
    w.y_data[i] = b != 0.0f ? (w.y_data[i] - d) * c / b : 0.0f;
  }
}

// Hands out the window's converted spectrum, not the raw counts. For a channel that does not exist
// the output arguments keep the values the caller gave them.
void avantes_multichannel_device::export_spectrum(float& x_min, float& x_max, std::int32_t& no_points,
                                                  spec_unit_type& unit, std::vector<float>& data, int channel) {
  if (channel < 1 || channel > channels()) return;
  const Tavantes_slave& w = slave(channel);
  x_min = w.min;
  x_max = w.max;
  no_points = w.no_points;
  unit = w.spectral_unit;
  data = w.y_data;
}

// ----- parameters between device and form -----

void avantes_multichannel_device::write_parameters_to_form() {
  // The number format is a program-wide switch, so the former state is saved and put back at the
  // end. In the grid, row k belongs to channel k; column 5 is the integration time, 6 the
  // averaging and 7 the smoothing.
  const bool saved = use_country_specific_number_format();
  set_use_country_specific_number_format(true);
  for (int k = 1; k <= channels(); ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    form().sgMeasData.set_cell(5, k, trim(single_to_string_cs(integration_time[i], 7, 2)));
    form().sgMeasData.set_cell(6, k, std::to_string(averaging[i]));
    form().sgMeasData.set_cell(7, k, std::to_string(smooth_pixels[i]));
  }
  set_use_country_specific_number_format(saved);
}

// Reads the grid back into the device's vectors. A cell that is not a number leads to a warning
// and the former value of that entry stays; the remaining cells are still read.
void avantes_multichannel_device::get_parameters_from_form() {
  const auto warn = [](const std::string& text) {
    avantes_message("Check Avantes parameters: " + text + " could not be converted to a number.");
  };
  for (int k = 1; k <= channels(); ++k) serial_number[static_cast<std::size_t>(k - 1)] = form().sgMeasData.cell(1, k);
  for (int k = 1; k <= channels(); ++k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    std::string t = trim(form().sgMeasData.cell(5, k));
    // write_parameters_to_form fills this column in the local number format, so the text is turned
    // back before it is parsed.
    change_number_format_local_to_us(t);
    float v = 0.0f;
    if (number_from_string(t, v))
      integration_time[i] = v;
    else
      warn(form().sgMeasData.cell(5, k));
    std::int32_t a = 0;
    if (integer_from_string(trim(form().sgMeasData.cell(6, k)), a))
      averaging[i] = a;
    else
      warn(form().sgMeasData.cell(6, k));
    std::int32_t s = 0;
    if (integer_from_string(trim(form().sgMeasData.cell(7, k)), s))
      smooth_pixels[i] = s;
    else
      warn(form().sgMeasData.cell(7, k));
  }
}

// Compares the stored serial numbers with those in the grid, position by position, so two
// exchanged spectrometers give a warning for both channels. It only warns: the loaded settings are
// kept.
void avantes_multichannel_device::check_spectrometer_sequence() {
  for (int k = 1; k <= channels(); ++k) {
    const std::string& stored = serial_number[static_cast<std::size_t>(k - 1)];
    const std::string& present = form().sgMeasData.cell(1, k);
    if (stored == present) continue;
    // Devices with this switch collect the warning in the error list; the others show a message
    // the user has to confirm.
    if (sequence_warning_in_error_list_) {
      error_messages_add(2, -1,
                         "Warning: Current Avantes configuration contains a different spectrometer!  Now it is " +
                             present + ".    When the configuration was made it was " + stored + ".");
      continue;
    }
    user_interaction_service().show_message(
        "Warning",
        "Warning: Current Avantes configuration contains a different spectrometer!\n\r\n\rNow it is " + present +
            "\n\rWhen the configuration was made it was " + stored,
        message_kind::warning);
  }
}

// The grid is read first because edits and script commands change only its cells, and they would
// be missing from the file otherwise. The order of the writes is the file format and has to match
// load_config. No counts are written; the number of channels follows from the device type.
void avantes_multichannel_device::store_config(object_stream& s) {
  get_parameters_from_form();
  generic_spectrometer::store_config(s);
  s.write_i32(time_out_check_ms);
  s.write_i32(time_out_check_repetitions);
  for (float v : integration_time) s.write_f32(v);
  for (std::int32_t v : averaging) s.write_i32(v);
  for (std::int32_t v : smooth_pixels) s.write_i32(v);
  for (const std::string& v : serial_number) save_string_to_stream(v, s);
  for (auto& w : slaves) w->store_config(s);
}

void avantes_multichannel_device::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  // The two stored time-out values are not used, but they must be read: skipping them would shift
  // all following reads by two integers.
  s.read_i32();
  s.read_i32();
  for (float& v : integration_time) v = s.read_f32();
  for (std::int32_t& v : averaging) v = s.read_i32();
  for (std::int32_t& v : smooth_pixels) v = s.read_i32();
  for (std::string& v : serial_number) v = load_string_from_stream(s);
  for (auto& w : slaves) w->load_config(s);
  // The time-out always starts from its defaults.
  time_out_check_ms = 100;
  time_out_check_repetitions = 30;
  form().caption = name;
  // The order matters: the form connects before the serial numbers are compared with the grid, and
  // the loaded parameters are written last so that they replace what the grid held until then.
  form().btnCommunicationClick();
  form().btnActivateClick();
  check_spectrometer_sequence();
  write_parameters_to_form();
}

// ----- per-channel operations -----

Tmain* avantes_multichannel_device::logical(int k) {
  // Channels count from 1. A number outside the range gives a null pointer, which the per-channel
  // methods below test before they use the window.
  if (k < 1 || k > channels()) return nullptr;
  return &slave(k);
}

Tmain* avantes_multichannel_device::logical(const std::string& channel) {
  int k = 0;
  // Text that is not a number is treated like a channel that does not exist.
  return channel_number(channel, k) ? logical(k) : nullptr;
}

// The new value goes into the grid only; integration_time follows when get_parameters_from_form is
// called. The matching getter reads the same cell, so it reports a new value at once.
void avantes_multichannel_device::set_integration_time_using_strings(const std::string& channel,
                                                                     const std::string& value) {
  int k = 0;
  if (channel_number(channel, k)) form().sgMeasData.set_cell(5, k, value);
}
void avantes_multichannel_device::set_averaging_using_strings(const std::string& channel, const std::string& value) {
  int k = 0;
  if (channel_number(channel, k)) form().sgMeasData.set_cell(6, k, value);
}
float avantes_multichannel_device::get_integration_time_using_strings(const std::string& channel) {
  int k = 0;
  return channel_number(channel, k) ? single_from_string_nan(trim(form().sgMeasData.cell(5, k))) : 0.0f;
}
std::int32_t avantes_multichannel_device::get_averaging_using_strings(const std::string& channel) {
  int k = 0;
  return channel_number(channel, k) ? integer_from_string_null_as_default(trim(form().sgMeasData.cell(6, k))) : 0;
}

// Generates a setter and a getter that take the channel as text, for one limit of the channel's
// window. With an unknown channel the setter does nothing and the getter returns 0.
#define AVANTES_FIELD_ACCESS(setter, getter, field)                                                  \
  void avantes_multichannel_device::setter(const std::string& c, const std::string& v) {             \
    if (Tmain* w = logical(c)) w->field = single_from_string_nan(v);                                 \
  }                                                                                                  \
  float avantes_multichannel_device::getter(const std::string& c) {                                  \
    Tmain* w = logical(c);                                                                           \
    return w ? w->field : 0.0f;                                                                      \
  }
AVANTES_FIELD_ACCESS(set_tolerated_minimum_dark_average, get_tolerated_minimum_dark_average,
                     tolerated_dark_average_minimum)
AVANTES_FIELD_ACCESS(set_tolerated_maximum_dark_average, get_tolerated_maximum_dark_average,
                     tolerated_dark_average_maximum)
AVANTES_FIELD_ACCESS(set_tolerated_minimum_background_average, get_tolerated_minimum_background_average,
                     tolerated_background_average_minimum)
AVANTES_FIELD_ACCESS(set_tolerated_maximum_background_average, get_tolerated_maximum_background_average,
                     tolerated_background_average_maximum)
AVANTES_FIELD_ACCESS(set_check_range_minimum, get_check_range_minimum, check_range_minimum)
AVANTES_FIELD_ACCESS(set_check_range_maximum, get_check_range_maximum, check_range_maximum)
AVANTES_FIELD_ACCESS(set_overload_threshold, get_overload_threshold, overload_threshold)
#undef AVANTES_FIELD_ACCESS

void avantes_multichannel_device::acquire_dark_by_channel(int c) {
  if (Tmain* w = logical(c)) w->acquire_dark();
}
void avantes_multichannel_device::acquire_background_by_channel(int c) {
  if (Tmain* w = logical(c)) w->acquire_background();
}
void avantes_multichannel_device::acquire_sample_by_channel(int c) {
  if (Tmain* w = logical(c)) w->acquire_sample();
}
// -1 means that there is no such channel; other values come from the window's own check. The two
// checks below do the same.
int avantes_multichannel_device::dark_signal_check(int c) {
  Tmain* w = logical(c);
  return w ? w->dark_signal_check() : -1;
}
int avantes_multichannel_device::background_signal_check(int c) {
  Tmain* w = logical(c);
  return w ? w->background_signal_check() : -1;
}
int avantes_multichannel_device::raw_signal_check(int c) {
  Tmain* w = logical(c);
  return w ? w->raw_signal_check() : -1;
}
void avantes_multichannel_device::sample_logging_on(int c) {
  if (Tmain* w = logical(c)) w->sample_logging_on();
}
void avantes_multichannel_device::sample_logging_off(int c) {
  if (Tmain* w = logical(c)) w->sample_logging_off();
}
std::vector<float> avantes_multichannel_device::raw_data(int c) {
  if (c < 1 || c > channels()) return {};
  return slave(c).raw->y_data;
}
// One position per raw value, so the result pairs with raw_data point by point. Both are empty for
// an unknown channel.
std::vector<float> avantes_multichannel_device::spectral_positions(int c) {
  if (c < 1 || c > channels()) return {};
  const Tgeneric_y_field& r = *slave(c).raw;
  std::vector<float> x(r.y_data.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = r.xval(static_cast<std::int32_t>(i));
  return x;
}

// ----- scripts -----

bool avantes_multichannel_device::evaluate_request(const std::string& request, float& value) {
  // Each phrase has 14 characters including its trailing blank, so 15 leave room for a one-digit
  // channel number. Text after that digit is ignored. For example, "Count maximum 2" becomes the
  // key for the maximum of channel 2.
  const std::string key = lower_case(request.substr(0, std::min<std::size_t>(15, request.size())));
  // The order gives the kind that is passed to float_of_field_stat: average, maximum, minimum.
  static const char* const words[] = {"count average ", "count maximum ", "count minimum "};
  for (int kind = 0; kind < 3; ++kind)
    for (int k = 1; k <= channels(); ++k)
      if (key == words[kind] + std::to_string(k)) {
        // The statistics are taken from the raw counts, without dark correction, as they were at
        // the last acquisition.
        value = float_of_field_stat(*slave(k).raw, kind);
        return true;
      }
  return false;
}

// The base class sees each command first. Its answer is returned if the command is meant for
// another object or is none of those handled here.
bool avantes_multichannel_device::object_command(const std::string& object_name, const std::string& command) {
  const bool base = generic_spectrometer::object_command(object_name, command);
  if (lower_trimmed(object_name) != lower_trimmed(name)) return base;
  const std::string c = lower_trimmed(command);
  // The items are cut from the original text, while the comparisons use the lower-case, trimmed
  // copy. Item 2 is the channel and item 3 the value.
  const auto item = [&](int i) { return item_from_string_comma(command, i); };
  if (c.compare(0, 20, "set integration time") == 0) {
    set_integration_time_using_strings(item(2), item(3));
    return true;
  }
  if (c.compare(0, 13, "set averaging") == 0) {
    set_averaging_using_strings(item(2), item(3));
    return true;
  }
  // This and the commands with a channel number below convert the raw data already there; none of
  // them starts a measurement.
  if (c == "dark all") {
    for (int k = 1; k <= channels(); ++k) raw_to_dark(k);
    return true;
  }
  for (int k = 1; k <= channels(); ++k) {
    const std::string n = " " + std::to_string(k);
    // The whole command has to match, so "dark 2" works on channel 2 and "dark 2 x" is not taken.
    // If nothing fits channel k, continue moves on to the next one.
    if (c == "dark" + n) raw_to_dark(k);
    else if (c == "background" + n) raw_to_background(k);
    else if (c == "emission" + n) raw_to_emission(k);
    else if (c == "transmittance" + n) raw_to_transmittance(k);
    else if (c == "reflectance" + n) raw_to_reflectance(k);
    else continue;
    return true;
  }
  if (c.compare(0, 22, "export spectrum buffer") == 0) {
    export_spectrum_buffer_data_to_workbook();
    return true;
  }
  return base;
}

// ----- the triple and the double -----

avantes_ethernet_triple::avantes_ethernet_triple(void* parent_window)
    : avantes_ethernet_triple(parent_window, "Avantes Ethernet triple", 1, "") {}

// type, port and message are stored before the connection because connect_to_spectrometer_hardware
// uses the last two. The shorter constructors of this and the derived devices differ only in these
// arguments.
avantes_ethernet_triple::avantes_ethernet_triple(void* parent_window, const std::string& type, std::int32_t port,
                                                 const std::string& missing)
    : avantes_multichannel_device(3, true, parent_window) {
  // At most 30 characters of the type are kept: "Avantes Avaspec USB (int. sphere)" has 33 and
  // becomes "Avantes Avaspec USB (int. sphe".
  type_spec = type.substr(0, 30);
  port_item = port;
  missing_message = missing;
  form().caption = name;
  connect_to_spectrometer_hardware();
  for (int k = 0; k < 3; ++k) slaves.push_back(std::make_unique<Tavantes_slave>());
  time_out_check_ms = 100;
  time_out_check_repetitions = 30;
}

avantes_avaspec_usb_triple::avantes_avaspec_usb_triple(void* parent_window)
    : avantes_ethernet_triple(parent_window, "Avantes Avaspec USB triple", 0, "") {}

avantes_ethernet_double::avantes_ethernet_double(void* parent_window)
    : avantes_ethernet_double(parent_window, "Avantes Ethernet double", 2, "Warning: No Avantes spectrometer found!") {}

// Works like the triple's constructor with two channels and without the triple behaviour, so the
// form's caption is set during the connection and incoming data do not change the range of the
// windows.
avantes_ethernet_double::avantes_ethernet_double(void* parent_window, const std::string& type, std::int32_t port,
                                                 const std::string& missing)
    : avantes_multichannel_device(2, false, parent_window) {
  type_spec = type.substr(0, 30);
  port_item = port;
  missing_message = missing;
  connect_to_spectrometer_hardware();
  for (int k = 0; k < 2; ++k) slaves.push_back(std::make_unique<Tavantes_slave>());
  time_out_check_ms = 100;
  time_out_check_repetitions = 30;
}

// Ends the use of the library. This body runs before the base destructor, so the slaves and the
// form still exist during the call. Without a library there is nothing to end.
avantes_ethernet_double::~avantes_ethernet_double() {
  if (avaspec_library* lib = avaspec_entry_points()) lib->AVS_Done();
}

bool avantes_ethernet_double::object_command(const std::string& object_name, const std::string& command) {
  const bool handled = avantes_multichannel_device::object_command(object_name, command);
  if (lower_trimmed(object_name) != lower_trimmed(name)) return handled;
  // Shows column 0 of both grid rows, the cells that reverse_spectrometer_order compares.
  if (lower_trimmed(command).compare(0, 18, "show serial number") == 0) {
    avantes_message(form().sgMeasData.cell(0, 1) + "\n\r" + form().sgMeasData.cell(0, 2));
    return true;
  }
  return handled;
}

// ----- integrating spheres -----

namespace {

// target_i = n1_i n2_i / d1_i / d2_i, formed from the left in extended
// precision; 0 where a value is missing or a divisor is 0.
std::vector<float> buffer_quotient(std::size_t points, const std::vector<float>& n1, const std::vector<float>& n2,
                                   const std::vector<float>& d1, const std::vector<float>& d2) {
  std::vector<float> out(points, 0.0f);
  for (std::size_t i = 0; i < points; ++i) {
    if (i >= n1.size() || i >= n2.size() || i >= d1.size() || i >= d2.size()) continue;
    if (d1[i] == 0.0f || d2[i] == 0.0f) continue;
    const long double v = static_cast<long double>(n1[i]) * n2[i] / d1[i] / d2[i];
    out[i] = static_cast<float>(v);
  }
  return out;
}

// Subtracts point by point. If b is shorter than a the result is empty, and buffer_quotient then
// gives 0 at all points. An empty slot therefore leads to a zero spectrum, not to an uncorrected
// one.
std::vector<float> minus(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> out(a.size(), 0.0f);
  if (b.size() < a.size()) return {};
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] - b[i];
  return out;
}

// take_raw_data has no argument for the kind of measurement, so typ has to be set before the call.
// It keeps that value afterwards.
void take(Tmain& w, std::int32_t type) {
  w.typ = type;
  w.take_raw_data();
}

// Gives the target the grid of the source's raw field, so that its number of points fits the
// buffered spectra before a quotient is written into it.
void take_range_of_raw(Tmain& target, const Tmain& source) {
  const Tgeneric_y_field& r = *source.raw;
  target.set_range(r.min, r.max, r.no_points, r.spectral_unit);
}

}  // namespace

avantes_ethernet_integrating_sphere::avantes_ethernet_integrating_sphere(void* parent_window)
    : avantes_ethernet_integrating_sphere(parent_window, "Avantes Ethernet (int. sphere)", 1, "") {}

avantes_ethernet_integrating_sphere::avantes_ethernet_integrating_sphere(void* parent_window, const std::string& type,
                                                                         std::int32_t port, const std::string& missing)
    : avantes_ethernet_triple(parent_window, type, port, missing) {
  required_object_generation = 4.64f;
  // Ten empty slots, so index 9 is the highest that exists from the start.
  spectrum_buffer.assign(10, {});
}

// Stores a copy of the window's present spectrum, so the window has to be converted first. The
// buffer grows if slot k does not exist yet.
void avantes_ethernet_integrating_sphere::fill_spectrum_buffer(Tmain& w, int k) {
  if (spectrum_buffer.size() < static_cast<std::size_t>(k + 1)) spectrum_buffer.resize(static_cast<std::size_t>(k + 1));
  spectrum_buffer[static_cast<std::size_t>(k)] = w.y_data;
}

// Each run is one acquisition for all three channels, followed by the conversions and the filling
// of slots: run 1 takes the darks, run 2 fills slots 1 and 3, run 3 slots 5 and 7, run 4 slots 2,
// 4 and 6. The darks come first since emission subtracts them. Other numbers return before
// anything is measured.
void avantes_ethernet_integrating_sphere::acquire_spectrum_buffer(int r) {
  if (r < 1 || r > 4) return;
  acquire_raw_data();
  switch (r) {
    case 1:
      for (int k = 1; k <= 3; ++k) take(slave(k), measure_dark);
      break;
    case 2:
      take(slave(1), measure_emission);
      take(slave(2), measure_emission);
      // Channel 3 takes its dark from this run, which replaces the one of run 1 for its emission
      // spectra in runs 3 and 4.
      take(slave(3), measure_dark);
      fill_spectrum_buffer(slave(1), 1);
      fill_spectrum_buffer(slave(2), 3);
      break;
    case 3:
      take(slave(3), measure_emission);
      take(slave(2), measure_emission);
      fill_spectrum_buffer(slave(3), 5);
      fill_spectrum_buffer(slave(2), 7);
      break;
    default:
      for (int k = 1; k <= 3; ++k) take(slave(k), measure_emission);
      fill_spectrum_buffer(slave(1), 2);
      fill_spectrum_buffer(slave(2), 4);
      fill_spectrum_buffer(slave(3), 6);
      break;
  }
  debug_info();
}

// Needs runs 2 and 4. Channel 1 gives slot 2 / slot 1; channel 2, read in the same two runs, gives
// slot 3 / slot 4 and cancels a change of intensity between them. Slots 1 to 4 with 800, 400, 1000
// and 1250 give 400 x 1000 / 800 / 1250 = 0.4. The result goes to channel 1.
void avantes_ethernet_integrating_sphere::compute_integrating_sphere_transmittance() {
  // Makes sure the slots used below can be indexed. Slots that were never filled are empty and
  // give 0.
  spectrum_buffer.resize(std::max<std::size_t>(spectrum_buffer.size(), 10));
  Tmain& w = slave(1);
  take_range_of_raw(w, w);
  const auto& b = spectrum_buffer;
  w.y_data = buffer_quotient(static_cast<std::size_t>(w.no_points), b[2], b[3], b[1], b[4]);
}

// Needs runs 3 and 4: slot 6 / slot 5 from channel 3, times slot 7 / slot 4 from channel 2 as the
// correction between the two runs. The result goes to channel 3.
void avantes_ethernet_integrating_sphere::compute_integrating_sphere_reflectance() {
  spectrum_buffer.resize(std::max<std::size_t>(spectrum_buffer.size(), 10));
  Tmain& w = slave(3);
  take_range_of_raw(w, w);
  const auto& b = spectrum_buffer;
  w.y_data = buffer_quotient(static_cast<std::size_t>(w.no_points), b[6], b[7], b[5], b[4]);
}

void avantes_ethernet_integrating_sphere::compute_integrating_sphere_reflectance_subtract_straylight() {
  spectrum_buffer.resize(std::max<std::size_t>(spectrum_buffer.size(), 10));
  Tmain& w = slave(3);
  take_range_of_raw(w, w);
  const auto& b = spectrum_buffer;
  // Slot 9 is subtracted from the two channel 3 spectra only; the channel 2 spectra in slots 7 and
  // 4 enter as they are.
  w.y_data = buffer_quotient(static_cast<std::size_t>(w.no_points), minus(b[6], b[9]), b[7], b[4], minus(b[5], b[9]));
}

avantes_avaspec_usb_integrating_sphere::avantes_avaspec_usb_integrating_sphere(void* parent_window)
    : avantes_ethernet_integrating_sphere(parent_window, "Avantes Avaspec USB (int. sphere)", 0,
                                          "Warning: No Avantes spectrometer found!") {}

avantes_ethernet_integrating_sphere_R_only::avantes_ethernet_integrating_sphere_R_only(void* parent_window)
    : avantes_ethernet_integrating_sphere_R_only(parent_window, "Avantes Ethernet (R, int. sphere)", 2,
                                                 "Warning: No Avantes spectrometer found!") {}

avantes_ethernet_integrating_sphere_R_only::avantes_ethernet_integrating_sphere_R_only(void* parent_window,
                                                                                       const std::string& type,
                                                                                       std::int32_t port,
                                                                                       const std::string& missing)
    : avantes_ethernet_double(parent_window, type, port, missing) {
  required_object_generation = 4.64f;
  spectrum_buffer.assign(10, {});
  // The base constructor has already connected the form, so the grid can be read here.
  // report_order needs both entries.
  serial_number[0] = form().sgMeasData.cell(1, 1);
  serial_number[1] = form().sgMeasData.cell(1, 2);
  report_order();
}

void avantes_ethernet_integrating_sphere_R_only::report_order() {
  message_board_message(serial_number[0]);
  message_board_message(serial_number[1]);
  message_board_message(reverse_spectrometer_order() ? "Spectrometer order must be reversed!"
                                                     : "Original spectrometer order is correct");
}

// The order is reversed when the text in row 1 sorts before that in row 2. This is a comparison of
// characters, not of numbers: "10" comes before "9". It is evaluated at each call and so follows
// changes in the grid.
bool avantes_ethernet_integrating_sphere_R_only::reverse_spectrometer_order() const {
  const auto& g = the_avantes_spectrometers->sgMeasData;
  return g.cell(0, 1) < g.cell(0, 2);
}

// Maps the channel number of the measurement to the spectrometer that serves it: 3 - c exchanges 1
// and 2. Code that uses slave() directly bypasses this exchange.
Tmain* avantes_ethernet_integrating_sphere_R_only::logical(int c) {
  if (c < 1 || c > 2) return nullptr;
  const bool reversed = reverse_spectrometer_order();
  return &slave(reversed ? 3 - c : c);
}

// Applies the same exchange as logical(), so that settings for a channel reach the row of the
// spectrometer that measures it: in reversed order "1" gives row 2. Text that is not a number
// gives -1, which the four methods below test for.
int avantes_ethernet_integrating_sphere_R_only::grid_row(const std::string& channel) const {
  int c = 0;
  if (!channel_number(channel, c)) return -1;
  return reverse_spectrometer_order() ? 3 - c : c;
}

void avantes_ethernet_integrating_sphere_R_only::set_integration_time_using_strings(const std::string& channel,
                                                                                    const std::string& value) {
  const int row = grid_row(channel);
  if (row >= 0) form().sgMeasData.set_cell(5, row, value);
}
void avantes_ethernet_integrating_sphere_R_only::set_averaging_using_strings(const std::string& channel,
                                                                             const std::string& value) {
  const int row = grid_row(channel);
  if (row >= 0) form().sgMeasData.set_cell(6, row, value);
}
float avantes_ethernet_integrating_sphere_R_only::get_integration_time_using_strings(const std::string& channel) {
  const int row = grid_row(channel);
  return row >= 0 ? single_from_string_nan(trim(form().sgMeasData.cell(5, row))) : 0.0f;
}
std::int32_t avantes_ethernet_integrating_sphere_R_only::get_averaging_using_strings(const std::string& channel) {
  const int row = grid_row(channel);
  return row >= 0 ? integer_from_string_null_as_default(trim(form().sgMeasData.cell(6, row))) : 0;
}

void avantes_ethernet_integrating_sphere_R_only::fill_spectrum_buffer(Tmain& w, int k) {
  if (spectrum_buffer.size() < static_cast<std::size_t>(k + 1)) spectrum_buffer.resize(static_cast<std::size_t>(k + 1));
  spectrum_buffer[static_cast<std::size_t>(k)] = w.y_data;
}

// Measures only the sample, run 4. Slots 5, 7 and 9 are taken from earlier runs 3 and 9, which
// must have been made before; with one of them empty the result is 0.
void avantes_ethernet_integrating_sphere_R_only::acquire() {
  acquire_spectrum_buffer(4);
  compute_integrating_sphere_reflectance_subtract_straylight();
}

// Both spectrometers are converted by their physical number, but the slots are filled by the
// logical one: logical channel 2 supplies slots 5, 6 and 9, logical channel 1 the slots 7 and 4.
// The formulas therefore need not know the order of the devices. Run numbers without a case
// measure nothing.
void avantes_ethernet_integrating_sphere_R_only::acquire_spectrum_buffer(int r) {
  // Can be dereferenced without a test, since logical() returns a window for both 1 and 2.
  Tmain& l1 = *logical(1);
  Tmain& l2 = *logical(2);
  switch (r) {
    case 1:
      // With dynamic dark correction no separate dark is taken; the request for it becomes run 9,
      // which fills the straylight slot.
      if (slave(1).dynamic_dark_correction) return acquire_spectrum_buffer(9);
      acquire_raw_data();
      take(slave(1), measure_dark);
      take(slave(2), measure_dark);
      break;
    case 3:
      acquire_raw_data();
      take(slave(2), measure_emission);
      take(slave(1), measure_emission);
      fill_spectrum_buffer(l2, 5);
      fill_spectrum_buffer(l1, 7);
      debug_info();
      break;
    case 4:
      acquire_raw_data();
      take(slave(1), measure_emission);
      take(slave(2), measure_emission);
      fill_spectrum_buffer(l1, 4);
      fill_spectrum_buffer(l2, 6);
      debug_info();
      break;
    case 9:
      acquire_raw_data();
      take(l2, measure_emission);
      fill_spectrum_buffer(l2, 9);
      break;
    default:
      break;
  }
}

// The result is shown in physical channel 1, on the grid of channel 2's raw field. The slots are
// combined by point index, so both channels have to use the same grid.
void avantes_ethernet_integrating_sphere_R_only::compute_integrating_sphere_reflectance() {
  spectrum_buffer.resize(std::max<std::size_t>(spectrum_buffer.size(), 10));
  Tmain& w = slave(1);
  take_range_of_raw(w, slave(2));
  const auto& b = spectrum_buffer;
  w.y_data = buffer_quotient(static_cast<std::size_t>(w.no_points), b[6], b[7], b[5], b[4]);
}

// (slot 6 - slot 9) x slot 7 / (slot 5 - slot 9) / slot 4. With 650, 50, 1000, 1250 and 800 for
// slots 6, 9, 7, 5 and 4 this is 600 x 1000 / 1200 / 800 = 0.625. Slot 9 is taken off the logical
// channel 2 spectra only.
void avantes_ethernet_integrating_sphere_R_only::compute_integrating_sphere_reflectance_subtract_straylight() {
  spectrum_buffer.resize(std::max<std::size_t>(spectrum_buffer.size(), 10));
  Tmain& w = slave(1);
  take_range_of_raw(w, slave(2));
  const auto& b = spectrum_buffer;
  w.y_data = buffer_quotient(static_cast<std::size_t>(w.no_points), minus(b[6], b[9]), b[7], minus(b[5], b[9]), b[4]);
  if (debug_info_in_message_board)
    for (std::size_t p : {std::size_t{5}, std::size_t{1000}}) {
      // The slots can differ in length or be empty, so each one is checked before the two sample
      // points are written to the message board.
      if (p >= w.y_data.size() || p >= b[6].size() || p >= b[7].size() || p >= b[5].size() || p >= b[4].size() ||
          p >= b[9].size())
        continue;
      const auto t = [](float v) { return general_number_text(v, 7); };
      message_board_message("Point " + std::to_string(p) + "\n\r" + t(b[6][p]) + "\n\r" + t(b[7][p]) + "\n\r" +
                            t(b[5][p]) + "\n\r" + t(b[4][p]) + "\n\r" + t(b[9][p]) + "\n\r\n\r" + t(w.y_data[p]));
    }
}

// With dynamic dark correction the three methods here ignore the channel and start a run for both
// spectrometers: 9 for dark, 3 for background, 4 for sample. The switch is read from the first
// slave for either channel.
void avantes_ethernet_integrating_sphere_R_only::acquire_dark_by_channel(int c) {
  if (slave(1).dynamic_dark_correction) return acquire_spectrum_buffer(9);
  if (Tmain* w = logical(c)) w->acquire_dark();
}
void avantes_ethernet_integrating_sphere_R_only::acquire_background_by_channel(int c) {
  if (slave(1).dynamic_dark_correction) return acquire_spectrum_buffer(3);
  if (Tmain* w = logical(c)) w->acquire_background();
}
void avantes_ethernet_integrating_sphere_R_only::acquire_sample_by_channel(int c) {
  if (slave(1).dynamic_dark_correction) return acquire_spectrum_buffer(4);
  if (Tmain* w = logical(c)) w->acquire_sample();
}

avantes_avaspec_usb_integrating_sphere_r_only::avantes_avaspec_usb_integrating_sphere_r_only(void* parent_window)
    : avantes_ethernet_integrating_sphere_R_only(parent_window, "Avantes USB (int. sphere R only)", 0,
                                                 "No spectrometers found - check hardware!") {}

avantes_USB2_triple::avantes_USB2_triple(void* parent_window)
    : avantes_multichannel_device(3, true, parent_window, std::make_unique<Tavsmain_qx_5216_multi>("Avantes")) {
  type_spec = "Avantes USB2 triple";
  // The raw fields keep the range and number of points of their windows instead of the common
  // grid.
  fixed_grid_ = false;
  sequence_warning_in_error_list_ = true;
  // The cast is valid because the constructor has just passed a form of this type to the base. The
  // form gets a pointer back to the device that owns it.
  static_cast<Tavsmain_qx_5216_multi&>(form()).my_boss = this;
  form().caption = name;
  // Connected by the form's buttons or by loading, not here.
  for (int k = 0; k < 3; ++k) slaves.push_back(std::make_unique<Tavantes_slave>());
  time_out_check_ms = 100;
  time_out_check_repetitions = 30;
  // Replaces the value that the base constructor has set.
  required_object_generation = 4.22f;
}

// ----- registration -----


void register_avantes_multichannel_device_types() {
  add_device<avantes_ethernet_triple>("Avantes Ethernet triple");
  add_device<avantes_avaspec_usb_triple>("Avantes Avaspec USB triple");
  add_device<avantes_ethernet_double>("Avantes Ethernet double");
  add_device<avantes_ethernet_integrating_sphere>("Avantes Ethernet (int. sphere)");
  add_device<avantes_avaspec_usb_integrating_sphere>("Avantes Avaspec USB (int. sphere)");
  add_device<avantes_ethernet_integrating_sphere_R_only>("Avantes Ethernet (R, int. sphere)");
  // The same class under a second type name, so either name creates this device.
  add_device<avantes_ethernet_integrating_sphere_R_only>("Avantes Ethernet (integrating sphere");
  add_device<avantes_avaspec_usb_integrating_sphere_r_only>("Avantes USB (int. sphere R only)");
  add_device<avantes_USB2_triple>("Avantes USB2 triple");
}
