/*
 * Runs two spectrometer channels as one device and joins their counts into a single raw spectrum
 * on the window's grid. A recording passes from record_data through raw_spectrum, which sends the
 * settings to the form and starts the measurement, to take_avantes_data, which waits, resamples
 * and exports. The form's measurement_in_progress_flag links the two sides: it is raised before
 * the start, and the wait ends when it falls. The busy flag covers the same span and is cleared on
 * both the success and the time-out path.
 */
#include "spectrometer_drivers/avantes_usb2_vis_nir.h"

#include <algorithm>

#include "core/generations.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {
void vis_nir_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}
}  // namespace

// Both channels must be set up and marked active before Initialize_spectrometer, which activates
// the form. The call is virtual, but during construction it runs this class's own version, not an
// override of a derived class.
Tavantes_main_usb2_vis_nir::Tavantes_main_usb2_vis_nir(std::string caption) : Tmain(std::move(caption)) {
  spectral_unit = spec_unit_type::nanometer;
  the_parameters = std::make_unique<Tavsmain_qx_5216_multi>("Avantes Vis/NIR");
  the_parameters->set_number_of_channels(2);
  the_parameters->channel_active[0] = the_parameters->channel_active[1] = 1;
  threshold_wavelength = 1050.0f;
  it_vis = 1.0f;
  it_nir = 20.0f;
  avg_vis = avg_nir = scans = 1;
  Initialize_spectrometer();
}

Tavantes_main_usb2_vis_nir::~Tavantes_main_usb2_vis_nir() = default;

// Communication is opened first, because the device count is asked of the library afterwards. A
// null library and a count of 0 both end in the message and false.
bool Tavantes_main_usb2_vis_nir::Initialize_spectrometer() {
  the_parameters->btnCommunicationClick();
  avaspec_library* lib = as5216_entry_points();
  if (lib && lib->AVS_GetNrOfDevices() > 0) {
    the_parameters->btnActivateClick();
    spectrometer_ready = true;
    return true;
  }
  vis_nir_message("Initialization of spectrometer failed! No spectrometer detected.");
  return false;
}

void Tavantes_main_usb2_vis_nir::send_acq_parameters() {
  const bool saved = use_country_specific_number_format();
  // The number format is a shared setting, so it is switched only while the cells are written and
  // then put back. A return added in between would leave it changed.
  set_use_country_specific_number_format(true);
  string_grid& g = the_parameters->sgMeasData;
  // Vis values go to row 1 and NIR values to row 2, with integration time in column 5 and
  // averaging in column 6.
  g.set_cell(5, 1, trim(single_to_string_cs(it_vis, 7, 2)));
  g.set_cell(6, 1, std::to_string(avg_vis));
  g.set_cell(5, 2, trim(single_to_string_cs(it_nir, 7, 2)));
  g.set_cell(6, 2, std::to_string(avg_nir));
  the_parameters->edtNrOfScans = std::to_string(scans);
  set_use_country_specific_number_format(saved);
}

void Tavantes_main_usb2_vis_nir::record_data() {
  if (!spectrometer_ready) {
    vis_nir_message("Spectrometer " + object_name + " not initialized!");
    return;
  }
  if (placeholder_while_busy()) return;
  busy = true;
  data_ready = false;
  raw_spectrum();
}

void Tavantes_main_usb2_vis_nir::raw_spectrum() {
  // The flag has to be up before the measurement starts. Otherwise the wait in take_avantes_data
  // would end at once and take the counts of an earlier scan.
  the_parameters->measurement_in_progress_flag = true;
  send_acq_parameters();
  the_parameters->do_a_measurement();
  take_avantes_data();
}

void Tavantes_main_usb2_vis_nir::take_avantes_data() {
  Tavsmain_qx_5216_multi& f = *the_parameters;
  // A repetition count below 1 would wait for ever.
  const std::int32_t repetitions = std::max(time_out_check_repetitions, 1);
  // With 100 ms and 50 repetitions the wait gives up after about 5 s. It ends early as soon as the
  // flag falls.
  for (std::int32_t count = 0; count < repetitions && f.measurement_in_progress_flag; ++count)
    delay_processing_messages(static_cast<std::uint32_t>(std::max(time_out_check_ms, 0)));
  // Data that arrived in the last check are taken.
  if (f.measurement_in_progress_flag || f.my_np[0] < 1 || f.my_np[1] < 1) {
    // data_ready stays false here, as record_data left it, so a time-out does not pass for a new
    // spectrum.
    vis_nir_message("No response from spectrometer hardware!");
    f.measurement_in_progress_flag = false;
    f.btnStopMeasurementClick();
    busy = false;
    return;
  }
  dev_min = min;
  dev_max = max;
  dev_nop = no_points;
  raw->set_range(dev_min, dev_max, dev_nop, spec_unit_type::nanometer);
  // If channel 0 starts at 900 nm and channel 1 at 300 nm, vis becomes 1 and nir 0.
  const int vis = f.my_wavelengths[0][0] > f.my_wavelengths[1][0] ? 1 : 0, nir = 1 - vis;
  const std::int32_t n = raw->no_points;
  std::vector<float> values(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  std::size_t k_vis = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    // From 400 to 1600 nm with 5 points, x is 400, 700, 1000, 1300 and 1600. A transition at 1050
    // then takes three points from Vis and two from NIR. The test on n avoids dividing by zero for
    // a single point.
    const double x = n > 1 ? dev_min + i * (static_cast<double>(dev_max) - dev_min) / (n - 1) : dev_min;
    const bool use_nir = x > threshold_wavelength;
    const int c = use_nir ? nir : vis;
    const std::vector<double>& W = f.my_wavelengths[static_cast<std::size_t>(c)];
    const std::vector<double>& Y = f.my_spectral_data[static_cast<std::size_t>(c)];
    const std::size_t np = std::min({W.size(), Y.size(), static_cast<std::size_t>(f.my_np[static_cast<std::size_t>(c)])});
    if (x <= W[0] || np == 1) {
      values[static_cast<std::size_t>(i)] = static_cast<float>(Y[0]);
      continue;
    }
    std::size_t nir_k = 0;
    // The Vis search goes on from the previous point's pixel, which relies on x rising with i. The
    // NIR search starts at pixel 0 for each point.
    std::size_t& k = use_nir ? nir_k : k_vis;
    while (W[k] < x && k + 1 < np) ++k;
    if (k == 0) k = 1;
    // With pixels at 700.0 and 700.5 nm and counts 1000 and 1200, x = 700.2 gives 1000 + 200 * 0.2
    // / 0.5 = 1080. Two equal wavelengths would divide by zero, so the count of pixel k is taken
    // instead.
    const double w0 = W[k - 1], w1 = W[k];
    values[static_cast<std::size_t>(i)] =
        w1 != w0 ? static_cast<float>(Y[k - 1] + (Y[k] - Y[k - 1]) * (x - w0) / (w1 - w0)) : static_cast<float>(Y[k]);
  }
  raw->y_data = std::move(values);
  // This range test depends on the order of the measurement type values. For a type outside it the
  // counts stay in raw only.
  if (typ >= measure_sample && typ <= measure_background) take_raw_data();
  busy = false;
  data_ready = true;
  export_data();
}

Tavantes_main_usb2_vis_nir::parameter_dialog_handler& Tavantes_main_usb2_vis_nir::parameter_dialog() {
  static parameter_dialog_handler handler;
  return handler;
}

Tavantes_main_usb2_vis_nir::parameter_values Tavantes_main_usb2_vis_nir::parameter_dialog_values() const {
  parameter_values v;
  v.wl_min = min;
  v.wl_max = max;
  v.np = no_points;
  v.it_vis = it_vis;
  v.avg_vis = avg_vis;
  v.it_nir = it_nir;
  v.avg_nir = avg_nir;
  v.scans = scans;
  v.transition_wl = threshold_wavelength;
  v.time_out_ms = time_out_check_ms;
  v.time_out_repetitions = time_out_check_repetitions;
  return v;
}

void Tavantes_main_usb2_vis_nir::apply_parameter_values(const parameter_values& v) {
  threshold_wavelength = v.transition_wl;
  // The window's own spectrum, raw, reference and dark get the same grid, so that equal indexes
  // mean equal wavelengths.
  for (Tgeneric_y_field* f : {static_cast<Tgeneric_y_field*>(this), raw.get(), ref.get(), dark.get()})
    f->set_range(v.wl_min, v.wl_max, v.np, spec_unit_type::nanometer);
  it_vis = v.it_vis;
  avg_vis = v.avg_vis;
  it_nir = v.it_nir;
  avg_nir = v.avg_nir;
  scans = v.scans;
  time_out_check_ms = v.time_out_ms;
  time_out_check_repetitions = v.time_out_repetitions;
  send_acq_parameters();
}

void Tavantes_main_usb2_vis_nir::edit_parameters() {
  const parameter_dialog_handler& dialog = parameter_dialog();
  if (!dialog) return;
  // An empty result from the dialog leaves all settings as they were.
  if (const std::optional<parameter_values> v = dialog(parameter_dialog_values())) apply_parameter_values(*v);
}

// The order of these fields is the file format and must match load_config. Writing is gated by the
// program's version, reading by the file's version.
void Tavantes_main_usb2_vis_nir::store_config(object_stream& s) {
  Tmain::store_config(s);
  if (!generation_from(program_object_version, gate_vis_nir_settings)) return;
  s.write_f32(threshold_wavelength);
  s.write_f32(it_vis);
  s.write_i32(avg_vis);
  s.write_f32(it_nir);
  s.write_i32(avg_nir);
  s.write_i32(scans);
}

void Tavantes_main_usb2_vis_nir::load_config(object_stream& s) {
  Tmain::load_config(s);
  if (generation_from(file_object_version, gate_vis_nir_settings)) {
    threshold_wavelength = s.read_f32();
    it_vis = s.read_f32();
    avg_vis = s.read_i32();
    it_nir = s.read_f32();
    avg_nir = s.read_i32();
    scans = s.read_i32();
  }
  // Sent for older files too, so that the form shows the values now in force.
  send_acq_parameters();
}

avantes_usb2_vis_nir::avantes_usb2_vis_nir(void* parent_window)
    : window_adapter<Tavantes_main_usb2_vis_nir>("Avantes USB2 Vis/NIR comb.", "Dummy name", 1,
                                                 std::make_unique<Tavantes_main_usb2_vis_nir>(), parent_window) {
  channel_names = {"Reflectance"};
}

void register_avantes_vis_nir_device_type() {
  object_types().add(device_family, "Avantes USB2 Vis/NIR comb.",
                     [](const std::string&) -> std::unique_ptr<vexor_object> {
                       return std::make_unique<avantes_usb2_vis_nir>();
                     });
}
