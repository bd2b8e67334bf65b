/*
 * Runs a spectrometer window over the spec32 library, from opening the device to a corrected raw
 * spectrum on an evenly spaced wavelength grid. Initialisation fetches the pixel wavelengths,
 * takes the grid's ends from them and builds the pixel map; a measurement then resamples the
 * counts of each pass through that map, averages them and subtracts a scattering share. The
 * wavelength table, the map and the dev_ grid fields are shared state and must agree, so the map
 * has to be rebuilt whenever one of the others changes. The parameter dialog and the stored
 * settings change only the fields, which reach the controller at the next initialisation.
 */
#include "spectrometer_drivers/eta_spectrometers.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectrometer_drivers/driver_file_limits.h"
#include "spectrometer_drivers/serial_driver_settings.h"

Teta_main::Teta_main(std::string caption) : Tmain(std::move(caption)) {
  integration_time = 18;
  spectrum_averaging = 1;
  scan_averaging = 1;
  controller = 3;
  detector = 2;
  baudrate = 57600;
  the_com_port.clear();
  dev_min = 400.0f;
  dev_max = 900.0f;
  dev_nop = 100;
  dev_spec = spec_unit_type::nanometer;
  scattering_factor = 0.004f;
  initialize_subobjects();
}

Teta_main::~Teta_main() {
  // The handle is closed with the window, so that a new window can open the device.
  if (library && eta_handle != 0) library->eta_close(eta_handle);
}

void Teta_main::message(const std::string& text) const {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

// Leaves the spectra alone when the grid is unchanged, so initialising the same device again does
// not re-create them. The float comparison is exact, which suits limits cast from the same table;
// dark and ref are compared by point count only.
void Teta_main::take_device_grid() {
  const bool changed = raw->no_points != dev_nop || raw->min != dev_min || raw->max != dev_max ||
                       no_points != dev_nop || dark->no_points != dev_nop || ref->no_points != dev_nop;
  if (changed) initialize_subobjects();
}

// The order matters: the handle comes first, then the wavelength table, then the optional file
// over it, and only then the grid limits, the pixel map and the spectra that depend on them. A
// missing library or a zero handle ends it with false; later failures are reported and
// initialisation goes on.
bool Teta_main::Initialize_spectrometer() {
  if (!library) library = load_spec32_library();
  if (!library) {
    spectrometer_ready = false;
    message(library_missing_text(object_name, library_name));
    return false;
  }
  if (eta_handle != 0) library->eta_close(eta_handle);
  // Cleared so that the closed handle cannot be used or closed a second time.
  eta_handle = 0;
  dev_nop = detector == 1 ? 1024 : 512;
  std::u16string port(the_com_port.begin(), the_com_port.end());
  eta_handle = library->eta_init(detector, controller, port.c_str(), 1, static_cast<std::uint16_t>(dev_nop),
                                 integration_time, scan_averaging, 0);
  if (eta_handle == 0) message("Call eta_init failed!");
  library->eta_get_no_pixels(eta_handle);
  spectrometer_ready = eta_handle != 0;
  if (!spectrometer_ready) {
    message("Initialization of spectrometer failed!");
    return false;
  }
  // The EEPROM is read only when a port is set; here a result other than 0 means failure.
  if (!the_com_port.empty() && library->eta_loadparameterseprom(eta_handle) != 0)
    message("Reading from controller eprom failed!");
  if (detector == 1) {
    // These two calls answer 0 on failure, the reverse of the neighbouring calls, hence the test
    // for equality.
    if (library->eta_setstartpixel(eta_handle, 512) == 0) message("Setting startpixel failed!");
    if (library->eta_setcompression(eta_handle, 1) == 0) message("Setting compression failed!");
  }
  if (library->eta_getwavelengths(eta_handle, wavelengths) != 0) message("Error getting wavelengths information!");
  if (!import_wavelengths_file.empty()) {
    // Pixels the file does not reach keep the library's wavelengths; all
    // keep them when the file is beyond the limit.
    if (const auto text =
            read_file_text_or_show_refusal(import_wavelengths_file, wavelength_file_limit, refusal_shown::as_error)) {
      std::istringstream in(*text);
      read_wavelengths(in);
    }
  }
  dev_spec = spec_unit_type::nanometer;
  dev_min = static_cast<float>(wavelengths[0]);
  dev_max = static_cast<float>(wavelengths[static_cast<std::size_t>(dev_nop - 1)]);
  // Needs the final wavelengths as well as dev_min, dev_max and dev_nop, so it cannot move above
  // their assignments.
  wavelength_handling();
  take_device_grid();
  return true;
}

void Teta_main::read_wavelengths(std::istream& in) {
  std::string line;
  // The pixel limit is tested before getline, so no line beyond the last pixel is read. An empty
  // line still uses up a pixel: with the lines "400", "" and "402", pixels 0 and 2 are set and
  // pixel 1 keeps its value.
  for (std::int32_t p = 0; p < std::min(dev_nop, eta_array_size) && std::getline(in, line); ++p) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    double v = 0.0;
    if (double_from_string(first, v) && std::isfinite(v)) wavelengths[static_cast<std::size_t>(p)] = v;
  }
}

// Example with 4 pixels at 400, 410, 430 and 460 nm: the grid is 400, 420, 440, 460. For 420 the
// search stops at k = 2, and (420 - 410) / (430 - 410) = 0.5 gives position 1.5; 440 gives about
// 2.33. The end points map to the first and last pixel directly.
void Teta_main::wavelength_handling() {
  const std::int32_t n = std::clamp(dev_nop, 0, eta_array_size);
  if (n < 2) return;
  wl_array[0] = 0.0f;
  wl_array[static_cast<std::size_t>(n - 1)] = static_cast<float>(n - 1);
  // Kept across the grid points: x rises with j on an increasing table, so the search never has to
  // go back and the whole map takes one pass over the pixels.
  std::int32_t k = 0;
  for (std::int32_t j = 1; j <= n - 2; ++j) {
    const float x = dev_min + (dev_max - dev_min) * static_cast<float>(j) / static_cast<float>(n - 1);
    while (k < n - 1 && wavelengths[static_cast<std::size_t>(k)] < x) ++k;
    // The first pixel already reaches x, so there is no lower neighbour and k - 1 would index
    // before the table.
    if (k == 0) {
      wl_array[static_cast<std::size_t>(j)] = 0.0f;
      continue;
    }
    const double lo = wavelengths[static_cast<std::size_t>(k - 1)], hi = wavelengths[static_cast<std::size_t>(k)];
    // A table that does not increase (or a grid beyond single precision)
    // gives the lower pixel.
    double f = hi > lo ? (static_cast<double>(x) - lo) / (hi - lo) : 0.0;
    // Written as a negation so that a NaN also becomes 0.
    if (!(f >= 0.0)) f = 0.0;
    if (f > 1.0) f = 1.0;
    wl_array[static_cast<std::size_t>(j)] = static_cast<float>(f + (k - 1));
  }
}

void Teta_main::record_data() {
  if (!spectrometer_ready && !Initialize_spectrometer()) {
    // A missing library has already been reported during initialisation, so this second message is
    // kept for a device that did not open.
    if (library_present())
      message("Initialization of spectrometer " + object_name + " not successful. Try again!");
    return;
  }
  Tmain::record_data();
}

void Teta_main::add_spectrum(std::vector<double>& sum, const eta_array& d) const {
  const std::int32_t n = static_cast<std::int32_t>(sum.size());
  if (n < 1) return;
  sum[0] += d[0];
  if (n < 2) return;
  for (std::int32_t j = 1; j <= n - 2; ++j) {
    const float pos = wl_array[static_cast<std::size_t>(j)];
    // Limiting p to n - 2 keeps p + 1 inside the pixels. At position 1.5, p is 1 and f is 0.5, so
    // half of d[1] and half of d[2] are added.
    const std::int32_t p = std::clamp(static_cast<std::int32_t>(pos), 0, n - 2);
    const double f = static_cast<double>(pos) - p;
    sum[static_cast<std::size_t>(j)] += (1.0 - f) * d[static_cast<std::size_t>(p)] + f * d[static_cast<std::size_t>(p + 1)];
  }
  sum[static_cast<std::size_t>(n - 1)] += d[static_cast<std::size_t>(n - 1)];
}

void Teta_main::finish_raw_spectrum(std::vector<double>& sum) {
  const double averaging = std::max<int>(spectrum_averaging, 1);
  double mean = 0.0;
  for (double& v : sum) {
    v /= averaging;
    mean += v;
  }
  if (!sum.empty()) mean /= static_cast<double>(sum.size());
  std::vector<float> counts(sum.size());
  for (std::size_t i = 0; i < sum.size(); ++i) counts[i] = static_cast<float>(sum[i] - mean * scattering_factor);
  set_raw_values(std::move(counts));
}

void Teta_main::raw_spectrum() {
  const std::int32_t n = std::clamp(dev_nop, 0, eta_array_size);
  // Set before measuring, so that raw has the current grid when finish_raw_spectrum hands over its
  // n values.
  raw->set_range(dev_min, dev_max, n, dev_spec);
  std::vector<double> sum(static_cast<std::size_t>(n), 0.0);
  for (int pass = 0; pass < std::max<int>(spectrum_averaging, 1); ++pass) {
    if (!library) break;
    const std::int16_t code = library->eta_measurement(eta_handle, the_data, 0);
    // The code stays in type_of_error and the remaining passes still run.
    if (code != 0) {
      type_of_error = code;
      message("Error code " + integer_to_string(code, 5));
      continue;
    }
    add_spectrum(sum, the_data);
  }
  finish_raw_spectrum(sum);
}

// Writes the_data as the latest eta_measurement call left it: counts per pixel of a single pass,
// before resampling, averaging and scattering correction.
bool Teta_main::Exportlastrawdata1Click() {
  workbook_service* book = report_window();
  if (!book) {
    message("The workbook is not available.");
    return false;
  }
  const std::string sheet = book->active_sheet_name();
  const int row = book->row() + 1, col = book->col() + 1;
  for (std::int32_t i = 0; i < std::clamp(dev_nop, 0, eta_array_size); ++i) {
    book->write_cell_number(sheet, row + i, col, wavelengths[static_cast<std::size_t>(i)]);
    book->write_cell_number(sheet, row + i, col + 1, the_data[static_cast<std::size_t>(i)]);
  }
  book->grid_update();
  return true;
}

// ----- the parameter dialog -----

Teta_main::parameter_dialog_handler& Teta_main::parameter_dialog() {
  // One handler shared by all windows; it is empty until assigned through the returned reference,
  // and edit_parameters tests for that.
  static parameter_dialog_handler handler;
  return handler;
}

namespace {
// Turns "COM3" into "Com 3", the form apply_parameter_entries matches; other text, including a
// bare "COM", passes unchanged.
std::string port_text(const std::string& port) {
  if (port.size() > 3 && port.compare(0, 3, "COM") == 0) return "Com " + port.substr(3);
  return port;
}
}  // namespace

Teta_main::parameter_request Teta_main::parameter_dialog_request() const {
  parameter_request r;
  parameter_entries& e = r.entries;
  e.controller_item = controller;
  e.detector_item = detector;
  // Stays -1 when the baud rate is not in the list; apply_parameter_entries ignores that index, so
  // the unlisted rate survives an OK.
  e.baudrate_item = -1;
  for (std::size_t i = 0; i < eta_baudrates.size(); ++i)
    if (eta_baudrates[i] == baudrate) e.baudrate_item = static_cast<int>(i);
  e.spectrum_averaging = integer_to_string(spectrum_averaging, 4);
  e.scan_averaging = integer_to_string(scan_averaging, 4);
  e.integration_time = integer_to_string(integration_time, 4);
  e.port = port_text(the_com_port);
  e.scattering_factor = single_to_string(scattering_factor, 0, 6);
  return r;
}

// Writes only to out, never to the window, so a caller can reject the entries with its settings
// untouched.
std::string Teta_main::read_common_entries(const parameter_entries& e, common_values& out) {
  std::int32_t v = 0;
  if (!integer_from_string(trim(e.integration_time), v)) return "Error: Check integration time input!";
  // Out-of-range times are limited rather than refused: 70000 becomes 65535 and -5 becomes 0.
  out.integration_time = static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
  if (!integer_from_string(trim(e.spectrum_averaging), v)) return "Error: Check spectrum aveaging input!";
  if (v < 1 || v > 1000) return "Error: Check spectrum aveaging input! Allowed range: 1 ... 1000";
  out.spectrum_averaging = static_cast<std::uint16_t>(v);
  if (!integer_from_string(trim(e.scan_averaging), v)) return "Error: Check scan aveaging input!";
  if (v < 1 || v > 32) return "Error: Check scan aveaging input! Allowed range: 1 ... 32";
  out.scan_averaging = static_cast<std::uint16_t>(v);
  double s = 0.0;
  if (!double_from_string(trim(e.scattering_factor), s)) return "Error: Check scattering factor input!";
  // The negated range test also refuses NaN.
  if (!(s >= 0.0 && s <= 1.0)) return "Error: Check scattering factor input! Allowed range: 0 ... 1";
  out.scattering_factor = static_cast<float>(s);
  return {};
}

void Teta_main::apply_common_values(const common_values& v) {
  integration_time = v.integration_time;
  spectrum_averaging = v.spectrum_averaging;
  scan_averaging = v.scan_averaging;
  scattering_factor = v.scattering_factor;
}

std::string Teta_main::apply_parameter_entries(const parameter_entries& e) {
  common_values v;
  // Has to precede every assignment, because a fault must leave all settings as they were.
  if (std::string fault = read_common_entries(e, v); !fault.empty()) return fault;
  if (e.detector_item >= 0 && e.detector_item < static_cast<int>(eta_detector_names.size()))
    detector = static_cast<std::uint16_t>(e.detector_item);
  if (e.controller_item >= 0 && e.controller_item < static_cast<int>(eta_controller_names.size()))
    controller = static_cast<std::uint16_t>(e.controller_item);
  if (e.baudrate_item >= 0 && e.baudrate_item < static_cast<int>(eta_baudrates.size()))
    baudrate = static_cast<std::uint16_t>(eta_baudrates[static_cast<std::size_t>(e.baudrate_item)]);
  const std::string port = trim(e.port);
  if (port.empty()) the_com_port.clear();
  // Only "Com 1" to "Com 6" are recognised. Any other text that is not empty keeps the present
  // port, so a stored "COM7" shown as "Com 7" is not lost.
  for (int i = 1; i <= 6; ++i)
    if (port == "Com " + std::to_string(i)) the_com_port = "COM" + std::to_string(i);
  apply_common_values(v);
  return {};
}

void Teta_main::edit_parameters() {
  const parameter_dialog_handler& dialog = parameter_dialog();
  // Without the dialog, or with nobody to answer it, the settings stay and
  // the device is initialised again. OK with a faulty entry shows the fault and the dialog
  // again with the texts as typed; Cancel ends the editing, and then nothing
  // was changed and the device is left as it is.
  if (dialog && user_interaction_service().interactive() &&
      !edit_until_valid(dialog, parameter_dialog_request(),
                        [this](const parameter_entries& e) { return apply_parameter_entries(e); },
                        [this](const std::string& fault) { message(fault); }))
    return;
  // Integration time and scan averaging are passed to the controller only by eta_init, so new
  // values need a fresh initialisation.
  Initialize_spectrometer();
}

// ----- stored settings -----

void Teta_main::store_config(object_stream& s) {
  Tmain::store_config(s);
  s.write_u16(integration_time);
  // Both counts share one word: scan 3 and spectrum 5 give 2 + 32 x 4 = 130. The dialog's upper
  // limits, 32 and 1000, give 31999, which fits 16 bits.
  write_averaging_word(s, scan_averaging, spectrum_averaging);
  s.write_u16(baudrate);
  s.write_u16(detector);
  s.write_u16(controller);
  write_port_field(s, the_com_port);
}

// Must read the same fields in the same order and widths as store_config, base part first, since
// the stream carries no field names here.
void Teta_main::load_config(object_stream& s) {
  Tmain::load_config(s);
  integration_time = s.read_u16();
  read_averaging_word(s, scan_averaging, spectrum_averaging);
  baudrate = s.read_u16();
  detector = s.read_u16();
  controller = s.read_u16();
  the_com_port = read_port_field(s);
}

// ----- the adapters -----

eta_spectrometer::eta_spectrometer(void* parent_window, std::unique_ptr<Teta_main> window)
    : window_adapter<Teta_main>("Eta-Optik reflectance", "Dummy name", 1, std::move(window), parent_window) {
  channel_names = {"Reflectance"};
}

// Uses the same window and measurement as the reflectance adapter; the base constructor runs
// first, and its type name and channel are then replaced.
eta_spectrometer_t::eta_spectrometer_t(void* parent_window) : eta_spectrometer(parent_window) {
  type_spec = "Eta-Optik transmittance";
  acquires_transmittance = true;
  channel_names = {"Transmittance"};
}
