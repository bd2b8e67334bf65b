#include "spectrometer_drivers/avantes_usb2.h"

#include "spectrometer_drivers/device_type_registration.h"

#include <algorithm>
#include <cmath>

#include "acquisition/spectrum_ring_buffer.h"
#include "core/engine_services.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "spectra/spc_files.h"
#include "spectra/spectrum_exchange.h"

namespace {

void report_error(std::int32_t type, const std::string& text) {
  error_messages_add(type, 1, text);
  error_messages_show_messages();
}

}  // namespace

Tavantes_main_usb2::Tavantes_main_usb2(std::string caption) : Tmain(std::move(caption)) {
  spectral_unit = spec_unit_type::nanometer;
  dev_spec = spec_unit_type::nanometer;
  my_avantes = std::make_unique<Tavantes_avaspec_multichannel_form>();
  integration_time = 50;
  no_averages = 10;
  no_smoothing_pixels = 10;
  Initialize_spectrometer(true);
  set_dialog_editor_text();
  average_pixel_range_min = 1000;
  average_pixel_range_max = 1200;
}

Tavantes_main_usb2::~Tavantes_main_usb2() = default;

bool Tavantes_main_usb2::found_devices() {
  avaspec_library* lib = avaspec_entry_points();
  return lib && lib->AVS_GetNrOfDevices() > 0;
}

bool Tavantes_main_usb2::Initialize_spectrometer(bool ask) {
  if (!ask && !user_interaction_service().confirm("Avantes USB spectrometer",
                                                  "Want to initialize the Avantes spectrometer?", false))
    return false;
  const auto finish = [&](bool write_settings) {
    // The window works with the first device of the list.
    spectrometer_index = 0;
    my_avantes->sgShowList.row = spectrometer_index + 1;
    my_avantes->btnActivateClick();
    if (write_settings) set_dialog_editor_text();
    initialize_fields();
    spectrometer_ready = true;
    ring_buffer->set_spectral_range(dev_nop, spec_unit_type::nanometer, dev_min, dev_max);
    ring_buffer->automatic_pixel_range_selection();
    ring_buffer->compute_average_vector();
    return true;
  };
  my_avantes->ConnectRGrp = 0;
  my_avantes->btnCommunicationClick();
  if (found_devices()) return finish(false);
  my_avantes->ConnectRGrp = 1;
  my_avantes->btnCommunicationClick();
  if (found_devices()) return finish(true);
  report_error(1, "Initialization of spectrometer failed! No USB and ethernet spectrometer detected.");
  return false;
}

void Tavantes_main_usb2::initialize_fields() {
  const DeviceConfigType& c = my_avantes->table.m_Device[0].avsparam;
  dev_nop = static_cast<std::int32_t>(c.m_StopPixel) - static_cast<std::int32_t>(c.m_StartPixel) + 1;
}

void Tavantes_main_usb2::record_data() {
  if (!spectrometer_ready) {
    report_error(2, "Spectrometer " + object_name + " not initialized!");
    return;
  }
  if (placeholder_while_busy()) return;
  busy = true;
  data_ready = false;
  raw_spectrum();
}

void Tavantes_main_usb2::raw_spectrum() {
  my_avantes->sgShowList.row = spectrometer_index + 1;
  // The wait is bounded by the window's time-out settings.
  my_avantes->wait_limit_ms =
      static_cast<std::uint32_t>(std::max(time_out_check_ms, 1) * std::max(time_out_check_repetitions, 1));
  if (!my_avantes->do_a_measurement()) {
    user_interaction_service().show_message("Information", "No response from spectrometer hardware!",
                                            message_kind::information);
    busy = false;
    return;
  }
  take_avantes_data();
}

void Tavantes_main_usb2::take_avantes_data() {
  compute_dark_signal_factor();
  const std::vector<double>& W = my_avantes->my_wavelengths[0];
  const std::vector<double>& Y = my_avantes->my_spectral_data[0];
  // The stored scan may hold fewer values than the stand-alone range.
  const std::int32_t N =
      std::min({dev_nop, my_avantes->my_np[0], static_cast<std::int32_t>(W.size()), static_cast<std::int32_t>(Y.size())});
  if (N < 2) {
    busy = false;
    data_ready = true;
    export_data();
    return;
  }
  dev_min = static_cast<float>(W[0]);
  dev_max = static_cast<float>(W[static_cast<std::size_t>(N - 1)]);
  raw->min = dev_min;
  raw->max = dev_max;
  if (read_debug_info) message_board_message("Avantes pixels: " + std::to_string(N));
  double d = W[static_cast<std::size_t>(N - 1)] - W[0];
  for (std::int32_t p = 1; p < N; ++p) d = std::min(d, W[static_cast<std::size_t>(p)] - W[static_cast<std::size_t>(p - 1)]);
  std::int32_t M = raw->no_points;
  if (d <= 0.0) {
    report_error(2, "Problem with Avantes wavelength import: data interval is zero!");
  } else {
    M = static_cast<std::int32_t>(std::min<double>(std::trunc((W[static_cast<std::size_t>(N - 1)] - W[0]) / d) + 1.0, 10000.0));
    for (Tgeneric_y_field* f : {static_cast<Tgeneric_y_field*>(this), dark.get(), ref.get(), raw.get()}) f->change_no_points(M);
  }
  raw->set_range(dev_min, dev_max, M, spec_unit_type::nanometer);
  std::vector<float> values(static_cast<std::size_t>(std::max(M, 1)), 0.0f);
  values[0] = static_cast<float>(Y[0]);
  std::int32_t j = 1;
  for (std::int32_t i = 1; i < M; ++i) {
    const double x = dev_min + i * (static_cast<double>(dev_max) - dev_min) / (M - 1);
    while (j < N - 1 && W[static_cast<std::size_t>(j)] < x) ++j;
    const double w0 = W[static_cast<std::size_t>(j - 1)], w1 = W[static_cast<std::size_t>(j)];
    const double y0 = Y[static_cast<std::size_t>(j - 1)], y1 = Y[static_cast<std::size_t>(j)];
    values[static_cast<std::size_t>(i)] =
        x < dev_max && w1 != w0 ? static_cast<float>(y0 + (y1 - y0) * (x - w0) / (w1 - w0))
                                : static_cast<float>(Y[static_cast<std::size_t>(N - 1)]);
  }
  raw->y_data = std::move(values);
  min_signal = static_cast<std::int32_t>(std::lround(field_min(*raw)));
  max_signal = static_cast<std::int32_t>(std::lround(field_max(*raw)));
  bool ok = true;
  if (stability_check) do_stability_check_on_new_raw_data(ok);
  OK = ok;
  if (ok && typ >= measure_sample && typ <= measure_background) take_raw_data();
  busy = false;
  data_ready = true;
  export_data();
}

void Tavantes_main_usb2::prepare_click() {
  my_avantes->operation_mode = 0;
  my_avantes->edtNrOfScans = "1";
}
void Tavantes_main_usb2::ReflectanceClick() {
  prepare_click();
  Tmain::ReflectanceClick();
}
void Tavantes_main_usb2::TransmittanceClick() {
  prepare_click();
  Tmain::TransmittanceClick();
}
void Tavantes_main_usb2::EmissionClick() {
  prepare_click();
  Tmain::EmissionClick();
}
void Tavantes_main_usb2::DarkSpectrumClick() {
  prepare_click();
  Tmain::DarkSpectrumClick();
}
void Tavantes_main_usb2::BackgroundClick() {
  prepare_click();
  Tmain::BackgroundClick();
}

void Tavantes_main_usb2::Learn_buttonClick() {
  my_avantes->do_the_training(glass_gap_training_scans);
  my_avantes->operation_mode = 0;
}

void Tavantes_main_usb2::take_gap_as_background() {
  typ = measure_background;
  initialize_fields();
  take_avantes_data();
}

void Tavantes_main_usb2::take_pane_as_sample() {
  typ = measure_sample;
  set_range(ref->min, ref->max, ref->no_points, ref->spectral_unit);
  take_avantes_data();
}

void Tavantes_main_usb2::scan_buttonClick() {
  if (my_avantes->find_next_gap(glass_gap_max_reference_scans, glass_gap_avg_signal_threshold)) take_gap_as_background();
}

void Tavantes_main_usb2::scanfornextsample1Click() {
  if (my_avantes->find_next_sample(glass_gap_max_sample_scans, glass_gap_avg_signal_threshold)) take_pane_as_sample();
}

bool Tavantes_main_usb2::find_next_sample() {
  if (!my_avantes->find_next_gap(glass_gap_max_reference_scans, glass_gap_avg_signal_threshold)) {
    my_avantes->operation_mode = 4;
    return false;
  }
  take_gap_as_background();
  if (!my_avantes->find_next_sample(glass_gap_max_sample_scans, glass_gap_avg_signal_threshold)) {
    my_avantes->operation_mode = 5;
    return false;
  }
  take_pane_as_sample();
  return true;
}

std::string Tavantes_main_usb2::status_text() {
  std::string t = my_avantes->sgShowList.cell(0, 1);
  if (stability_check) {
    t += learning ? "\n\rStability check on - learning ..." : "\n\rStability check on";
    t += "\n\r" + std::to_string(stability_check_classification) + "  " +
         stability_check_status(stability_check_classification);
    t += "\n\r" + general_number_text(field_mean(*raw), 7);
    t += "\n\r" + general_number_text(stability_check_difference, 7);
  }
  switch (my_avantes->operation_mode) {
    case 1: t += " Doing training ..."; break;
    case 2: t += " Finding next gap ..."; break;
    case 3: t += " Finding next sample ..."; break;
    default: break;
  }
  t += my_avantes->measurement_in_progress_flag ? "\n\r... busy ..." : "\n\r... idle ...";
  return t;
}

float Tavantes_main_usb2::avantes_average() {
  const auto& y = my_avantes->my_spectral_data[0];
  if (static_cast<std::int64_t>(y.size()) <= average_pixel_range_max || average_pixel_range_min < 0 ||
      average_pixel_range_min > average_pixel_range_max)
    return 0.0f;
  float sum = 0.0f;
  for (std::int32_t i = average_pixel_range_min; i <= average_pixel_range_max; ++i) sum += static_cast<float>(y[static_cast<std::size_t>(i)]);
  return sum / static_cast<float>(average_pixel_range_max - average_pixel_range_min + 1);
}

void Tavantes_main_usb2::set_dialog_editor_text() {
  my_avantes->sgMeasData.set_cell(5, 1, std::to_string(integration_time));
  my_avantes->sgMeasData.set_cell(6, 1, std::to_string(no_averages));
  my_avantes->sgMeasData.set_cell(7, 1, std::to_string(no_smoothing_pixels));
  my_avantes->edtNrOfScans = "1";
}

void Tavantes_main_usb2::get_dialog_editor_text() {
  const auto read = [](const std::string& cell, std::int32_t& field, const std::string& message) {
    double v = 0.0;
    if (double_from_string(trim(cell), v) && std::fabs(v) < 2.0e9) {
      field = static_cast<std::int32_t>(std::lround(v));
      return;
    }
    report_error(2, message + cell);
  };
  const std::string it = my_avantes->sgMeasData.cell(5, 1);
  std::size_t bad = 0;
  while (bad < it.size() && (std::isdigit(static_cast<unsigned char>(it[bad])) || it[bad] == '.' || it[bad] == ' ' ||
                             it[bad] == '-' || it[bad] == '+'))
    ++bad;
  read(it, integration_time,
       "Error " + std::to_string(bad + 1) + ": Integration time undefined. This string caused the problem: ");
  read(my_avantes->sgMeasData.cell(6, 1), no_averages,
       "Error: Number of averages undefined. This string caused the problem: ");
  read(my_avantes->sgMeasData.cell(7, 1), no_smoothing_pixels,
       "Error: Number of pixels for data smoothing undefined. This string caused the problem: ");
}

void Tavantes_main_usb2::store_config(object_stream& s) {
  Tmain::store_config(s);
  get_dialog_editor_text();
  if (generation_from(program_object_version, gate_avantes_usb2_settings)) {
    s.write_i32(integration_time);
    s.write_i32(no_averages);
  }
  if (generation_from(program_object_version, gate_avantes_usb2_smoothing)) s.write_i32(no_smoothing_pixels);
}

void Tavantes_main_usb2::load_config(object_stream& s) {
  Tmain::load_config(s);
  if (!generation_from(file_object_version, gate_avantes_usb2_settings)) return;
  integration_time = s.read_i32();
  no_averages = s.read_i32();
  no_smoothing_pixels = generation_from(file_object_version, gate_avantes_usb2_smoothing) ? s.read_i32() : 10;
  set_dialog_editor_text();
}

// ----- the adapter -----

avantes_usb2::avantes_usb2(void* parent_window)
    : window_adapter<Tavantes_main_usb2>("Avantes USB2", "Dummy name", 1, std::make_unique<Tavantes_main_usb2>(),
                                         parent_window) {
  channel_names = {"Reflectance"};
  no_spectra = 1;
}

void avantes_usb2::acquire() {
  Tavantes_main_usb2& w = *the_window;
  if (!w.stability_check) {
    w.ReflectanceClick();
    return;
  }
  w.record_data();
  if (w.stability_check_classification == 0 && w.OK) w.copy_spectrum_to_y_data();
}

void avantes_usb2::acquire_emission() {
  the_window->typ = measure_emission;
  the_window->record_data();
}

void avantes_usb2::acquire_spectrum_buffer(int k) {
  if (k < 0) return;
  acquire_emission();
  if (spectrum_buffer.size() < static_cast<std::size_t>(k + 1)) spectrum_buffer.resize(static_cast<std::size_t>(k + 1));
  const auto& y = the_window->y_data;
  spectrum_buffer[static_cast<std::size_t>(k)].assign(
      y.begin(), y.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(y.size()), std::max(the_window->no_points, 0)));
}

namespace {
// value_i = c_i B2 B3 / B1 / B4 with 0 where a row is short or a divisor 0.
void sphere_ratio(Tavantes_main_usb2& w, const std::vector<std::vector<float>>& b, bool with_correction) {
  std::vector<float>& v = w.y_data;
  if (b.size() <= 4) {
    std::fill(v.begin(), v.end(), 0.0f);
    return;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i >= b[1].size() || i >= b[2].size() || i >= b[3].size() || i >= b[4].size() || b[1][i] == 0.0f ||
        b[4][i] == 0.0f) {
      v[i] = 0.0f;
      continue;
    }
    const double c =
        with_correction ? w.corr->interpol(w.wavenumber_from_point(static_cast<std::int32_t>(i))) : 1.0;
    v[i] = static_cast<float>(c * b[2][i] * b[3][i] / b[1][i] / b[4][i]);
  }
}
}  // namespace

void avantes_usb2::compute_integrating_sphere_transmittance() { sphere_ratio(*the_window, spectrum_buffer, false); }
void avantes_usb2::compute_integrating_sphere_reflectance() { sphere_ratio(*the_window, spectrum_buffer, true); }

void avantes_usb2::dark_spectrum() {
  the_window->DarkSpectrumClick();
  debug_info();
}
void avantes_usb2::reference_spectrum() {
  the_window->BackgroundClick();
  debug_info();
}

float avantes_usb2::count_maximum() { return field_max(*the_window->raw); }
float avantes_usb2::count_minimum() { return field_min(*the_window->raw); }
float avantes_usb2::count_average() { return field_mean(*the_window->raw); }

bool avantes_usb2::object_command(const std::string& object_name, const std::string& command) {
  if (generic_spectrometer::object_command(object_name, command)) return true;
  if (lower_trimmed(object_name) != lower_trimmed(name)) return false;
  const std::string c = lower_trimmed(command);
  const auto starts = [&](const char* word) { return c.compare(0, std::char_traits<char>::length(word), word) == 0; };
  const auto value = [&] {
    float v = 0.0f;
    number_from_string(trim(item_from_string_comma(command, 2)), v);
    return static_cast<std::int32_t>(std::lround(v));
  };
  Tavantes_main_usb2* w = the_window.get();
  if (starts("set integration time")) {
    if (w) {
      w->integration_time = value();
      w->set_dialog_editor_text();
    }
  } else if (starts("set averaging")) {
    if (w) {
      w->no_averages = value();
      w->set_dialog_editor_text();
    }
  } else if (starts("start gap learning")) {
    if (w) {
      w->my_avantes->do_the_training(w->glass_gap_training_scans);
      w->my_avantes->operation_mode = 0;
      w->ring_buffer->floating_background_reset_data();
    }
  } else if (starts("find next pane")) {
    if (w && w->find_next_sample()) w->my_avantes->operation_mode = 0;
  } else if (starts("start external learning")) {
    if (w) w->start_external_learn();
  } else if (starts("start external scanning")) {
    if (w) w->start_external_scan();
  } else if (starts("stop learning")) {
    if (w) w->stop_learn();
  } else if (starts("export to clipboard")) {
    if (w) clipboard_service().set_text(clipboard_text({w->min, w->max, w->y_data, w->spectral_unit, {}}));
  } else {
    return false;
  }
  return true;
}

bool avantes_usb2::evaluate_request(const std::string& request, float& value) {
  const std::string r = lower_case(request);
  const auto starts = [&](const char* word) { return r.compare(0, std::char_traits<char>::length(word), word) == 0; };
  Tavantes_main_usb2* w = the_window.get();
  if (starts("avantes average")) value = w ? w->avantes_average() : 0.0f;
  else if (starts("count average")) value = w ? count_average() : 0.0f;
  else if (starts("count maximum")) value = w ? count_maximum() : 0.0f;
  else if (starts("count minimum")) value = w ? count_minimum() : 0.0f;
  else if (starts("integration time")) value = w ? static_cast<float>(w->integration_time) : 0.0f;
  else if (starts("averaging")) value = w ? static_cast<float>(w->no_averages) : 1.0f;
  else if (starts("operation mode")) value = w ? static_cast<float>(w->my_avantes->operation_mode) : -1000.0f;
  else if (starts("stability class")) value = w ? static_cast<float>(w->stability_check_classification) : -2.0f;
  else return false;
  return true;
}

void avantes_usb2::debug_info() {
  if (!message_board().visible()) return;
  const Tgeneric_y_field& raw = *the_window->raw;
  std::int32_t position = 0;
  for (std::size_t i = 1; i < raw.y_data.size(); ++i)
    if (raw.y_data[i] > raw.y_data[static_cast<std::size_t>(position)]) position = static_cast<std::int32_t>(i);
  for (const std::string& line :
       {std::string(), name, make_time_string(), std::string(),
        "Integration time: " + std::to_string(the_window->integration_time),
        "Count min: " + std::to_string(std::lround(count_minimum())),
        "Count max: " + std::to_string(std::lround(count_maximum())),
        "Position max: " + std::to_string(std::lround(raw.xval(position))), std::string()})
    message_board_message_if_visible(line);
}

void avantes_usb2::adjust_data_acquisition_parameters(int channel, int wanted_maximum, int total_time) {
  Tavantes_main_usb2* w = the_window.get();
  if (!w) return;
  // Nothing to scale from a dark or empty spectrum.
  const float maximum = count_maximum();
  if (maximum <= 0.0f) return;
  const double factor = static_cast<double>(wanted_maximum) / maximum;
  w->integration_time = static_cast<std::int32_t>(std::lround(w->integration_time * factor));
  if (w->integration_time < 1) w->integration_time = 1;
  w->no_averages = std::max(1, total_time / w->integration_time);
  w->set_dialog_editor_text();
  message_board_message_if_visible(
      "Adjust data acquisition parameters:\n\rChannel: " + std::to_string(channel) + "\n\r" +
      "Wanted count maxiumum: " + std::to_string(wanted_maximum) + "\n\r" +
      "Total measuring time [ms]: " + std::to_string(total_time) + "\n\r\n\r" +
      "New integration time [ms]: " + std::to_string(w->integration_time) + "\n\r" +
      "New averaging: " + std::to_string(w->no_averages) + "\n\r" +
      "New measuring time [ms]: " + std::to_string(w->integration_time * w->no_averages));
}

void avantes_usb2::store_position_dependent_reference(int, float x, float y, float z) {
  const Tgeneric_y_field& b = *the_window->ref;
  const export_result r = export_spc_part_file(position_dependent_reference_filename(x, y, z), b.min, b.max, b.y_data);
  (void)r;
}

void avantes_usb2::load_position_dependent_reference(int, float x, float y, float z) {
  const spectrum_import_result r = import_spc_file(position_dependent_reference_filename(x, y, z));
  if (!r.ok()) return;  // the background stays as it was
  Tgeneric_y_field& b = *the_window->ref;
  const spectrum_grid& g = r.data->grid;
  b.set_range(g.min, g.max, static_cast<std::int32_t>(g.values.size()), r.data->unit.value_or(b.spectral_unit));
  b.y_data = g.values;
}

avantes_ethernet::avantes_ethernet(void* parent_window) : generic_spectrometer(parent_window) {
  type_spec = "Avantes Ethernet";
  name = "Dummy name";
  no_spectra = 1;
}


void register_avantes_usb2_device_types() {
  add_device<avantes_usb2>("Avantes USB2");
  add_device<avantes_ethernet>("Avantes Ethernet");
}
