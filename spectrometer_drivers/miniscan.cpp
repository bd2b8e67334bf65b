/*
 * Measures 31-point reflectance spectra over a serial port and hands them to plots and exports as
 * fractions. A measurement runs from acquire through acquire_data and measure_percent to
 * parse_reply, which cuts the answer into percent values. The plain window stores the readable
 * values directly, while the customer window combines three measurements with a stored mirror
 * spectrum to calculate a transmittance. Index i stands for 400 + 10 i nm in every array here, so
 * the arrays, the plot range and the exports have to keep the same grid.
 */
#include "spectrometer_drivers/miniscan.h"

#include "core/plot_engine.h"

#include <cmath>

#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "spectra/spectrum_formats.h"

namespace {

void miniscan_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

const std::string lf_cr = "\n\r";

void set_miniscan_plot(Tgeneric_y_field& f, const std::string& title, const std::string& y_text) {
  // The range is set before plotpara is tested, so the field gets its grid even without plot
  // parameters. 31 points from 400 to 700 nm give steps of 300 / 30 = 10 nm.
  f.set_range(400.0f, 700.0f, 31, spec_unit_type::nanometer);
  if (!f.plotpara) return;
  f.plotpara->title = title;
  if (f.plotpara->x_axis) {
    f.plotpara->x_axis->text = "Wavelength";
    f.plotpara->x_axis->unit_str = "nm";
    f.plotpara->x_axis->data_min = 400.0f;
    f.plotpara->x_axis->data_max = 700.0f;
    f.plotpara->x_axis->tick_length = 50.0f;
    f.plotpara->x_axis->decimals = 0;
  }
  if (f.plotpara->y_axis) {
    f.plotpara->y_axis->text = y_text;
    f.plotpara->y_axis->data_min = 0.0f;
    f.plotpara->y_axis->data_max = 1.0f;
    f.plotpara->y_axis->tick_length = 0.2f;
    f.plotpara->y_axis->decimals = 1;
  }
}

}  // namespace

Tminiscan_data::Tminiscan_data() : Tgeneric_y_field("MiniScan") {
  set_miniscan_plot(*this, "MiniScan spectrum", "Spectrum");
  serial_port.response_time = 10000;
  serial_port.lBaud = 9600;
  // Port 1 is only the starting value; load_config replaces it with the stored one.
  serial_port.nPort = 1;
  serial_port.boolShowErrors = true;
}

std::optional<std::array<float, 31>> Tminiscan_data::parse_reply(const std::string& reply,
                                                                 std::array<float, 31>& partial,
                                                                 std::array<bool, 31>& parsed) {
  // The flags are cleared first, so an answer refused below for a missing blank or too little text
  // marks no value as usable.
  parsed.fill(false);
  const std::size_t blank = reply.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  const std::string s = reply.substr(blank);
  // 31 fields of 7 characters need 217 characters, counted from the first blank, which itself
  // belongs to field 0. Field 4, the value at 440 nm, therefore covers characters 28 to 34 of s.
  if (s.size() < 217) return std::nullopt;
  bool all = true;
  for (std::size_t i = 0; i < 31; ++i) {
    float v = 0.0f;
    if (number_from_string(trim(s.substr(7 * i, 7)), v)) {
      partial[i] = v;
      parsed[i] = true;
    } else {
      // One unreadable field does not end the loop: the later ones are still converted, and
      // partial and parsed tell the caller which positions hold numbers.
      all = false;
    }
  }
  if (!all) return std::nullopt;
  return partial;
}

std::optional<std::array<float, 31>> Tminiscan_data::measure_percent(bool show_conversion_error) {
  // The port is opened on demand and not closed here, so the three measurements of the customer
  // window can run over the same open port.
  if (!serial_port.Opened() && !serial_port.Open()) {
    miniscan_message("Error! Serial port cannot be opened.");
    return std::nullopt;
  }
  std::string reply;
  serial_port.Write(std::string(1, '\xAA'));
  serial_port.Read_miniscan_ok(reply);
  serial_port.Write(std::string("\x01\x40\x45\x86", 4));
  serial_port.Read_miniscan_data(reply);
  std::array<float, 31> values{};
  std::array<bool, 31> parsed{};
  auto result = parse_reply(reply, values, parsed);
  if (!result && show_conversion_error) miniscan_message("Error converting MiniScan output!");
  // Values and flags are kept even if the conversion failed as a whole, because acquire_data takes
  // its data from these members and not from the returned optional.
  last_parsed_ = parsed;
  last_values_ = values;
  return result;
}

void Tminiscan_data::acquire_data() {
  miniscan_message("Prepare the MiniScan spectrometer for the measurement!" + lf_cr + lf_cr + "When ready, press OK!");
  measure_percent();
  // Every field that parsed is stored, also when another did not.
  for (std::size_t i = 0; i < 31 && i < y_data.size(); ++i)
    if (last_parsed_[i]) y_data[i] = 0.01f * last_values_[i];
  update_plot();
}

void Tminiscan_data::store_config(object_stream& s) {
  Tgeneric_y_field::store_config(s);
  s.write_i32(serial_port.nPort);
}

// Reads in the order store_config writes: first the base block, then the port number. Changing one
// side alone would misread everything that follows in the stream.
void Tminiscan_data::load_config(object_stream& s) {
  Tgeneric_y_field::load_config(s);
  serial_port.set_Port(s.read_i32());
}

Tminiscan_special1::Tminiscan_special1() : rs(std::make_unique<Tgeneric_y_field>("MiniScan reference mirror")) {
  set_miniscan_plot(*rs, "MiniScan mirror spectrum", "Reflectance");
}

void Tminiscan_special1::do_plot(drawing_surface& /*canvas*/) {
  if (!plotpara) return;
  xy_plotparameter_object& p = *plotpara;
  // The pen belongs to the plot parameters, which outlive this call. It is changed for each curve
  // and put back at the end, so drawing leaves the setting as it was.
  const std::int16_t pen = p.pen_data;
  p.pen_data = 2;
  bare_plot({}, rf, true, min, max, static_cast<std::int32_t>(rf.size()), p);
  p.pen_data = 3;
  draw_plot_data({}, t, true, min, max, static_cast<std::int32_t>(t.size()), p);
  p.pen_data = 4;
  draw_plot_data({}, rg, true, min, max, static_cast<std::int32_t>(rg.size()), p);
  p.pen_data = pen;
}

void Tminiscan_special1::acquire_data() {
  const std::string head = object_name + lf_cr + lf_cr;
  for (int i = 0; i <= 30; ++i)
    if (!(rs->interpol(1e7f / (400.0f + 10.0f * static_cast<float>(i))) > 0.0f)) {
      miniscan_message(head + "Warnung! Spektrum des hinterlegten Spiegels ist nicht korrekt." + "\n\r" +
                       "Es erfolgte keine Messung!");
      return;
    }
  struct step {
    const char* prompt;
    const char* failure;
    std::array<float, 31>* target;
  };
  const step steps[] = {
      {"MiniScan vorbereiten für Reflexionsmessung von der Filmseite ohne hinterlegten Spiegel!",
       "Warnung! Messung von der Filmseite nicht erfolgreich.", &rf},
      {"MiniScan vorbereiten für Reflexionsmessung von der Filmseite mit hinterlegtem Spiegel!",
       "Warnung! Messung von der Filmseite mit hinterlegtem Spiegel nicht erfolgreich.", &r_mirror},
      {"MiniScan vorbereiten für Reflexionsmessung von der Glasseite ohne hinterlegten Spiegel!",
       "Warnung! Messung von der Glasseite nicht erfolgreich.", &rg}};
  // The steps run in the order of the table, each storing into its own target array. The first
  // failure ends the run before t, y_data and the plot are updated.
  for (const step& s : steps) {
    miniscan_message(head + s.prompt + "\n\r" + "Weiter mit OK.");
    const auto values = measure_percent(false);
    if (!values) {
      miniscan_message(head + s.failure);
      return;
    }
    for (std::size_t i = 0; i < 31; ++i) (*s.target)[i] = (*values)[i] / 100.0f;
  }
  for (std::size_t i = 0; i < 31; ++i) {
    const double Rs = rs->interpol(1e7f / (400.0f + 10.0f * static_cast<float>(i)));
    // With Rs = 0.9, r_mirror = 0.6, rf = 0.1 and rg = 0.1 the radicand is 0.5 * 0.91 / 0.9 =
    // 0.506, which gives t = 0.711. A radicand that is not positive gives 0, so the square root
    // never sees a negative number.
    const double radicand = (static_cast<double>(r_mirror[i]) - rf[i]) * (1.0 - Rs * rg[i]) / Rs;
    t[i] = radicand > 0.0 ? static_cast<float>(std::sqrt(radicand)) : 0.0f;
  }
  for (std::size_t i = 0; i < 31 && i < y_data.size(); ++i) y_data[i] = rf[i];
  update_plot();
}

void Tminiscan_special1::save_spectra() {
  const std::pair<const char*, const std::array<float, 31>*> parts[] = {
      {": Save Rf", &rf}, {": Save T", &t}, {": Save Rg", &rg}};
  for (const auto& [title, values] : parts) {
    // Each curve has its own file dialog, and cancelling one skips that curve only. The chosen
    // curve is copied into y_data first because the export is given this window object rather than
    // an array.
    const auto file = user_interaction_service().save_file(object_name + title, "All files (*)", "");
    if (!file) continue;
    y_data.assign(values->begin(), values->end());
    export_spectrum_from(*this, *file, 1, false, spectrum_family::form_based);
  }
}

void Tminiscan_special1::store_config(object_stream& s) {
  Tminiscan_data::store_config(s);
  rs->store_config(s);
}

void Tminiscan_special1::load_config(object_stream& s) {
  Tminiscan_data::load_config(s);
  rs->load_config(s);
}

miniscan_spectrometer::miniscan_spectrometer(void* parent_window)
    : window_adapter<Tminiscan_data>("MiniScan", "Dummy name", 1, std::make_unique<Tminiscan_data>(), parent_window) {
  channel_names = {"Acquired spectrum"};
}

void miniscan_spectrometer::save_spectrum() {
  if (const auto file = user_interaction_service().save_file(name + " export", "All files (*)", ""))
    export_spectrum_from(*the_window, *file, 1, false, spectrum_family::form_based);
}

miniscan_spectrometer_c1::miniscan_spectrometer_c1(void* parent_window)
    : window_adapter<Tminiscan_special1>("MiniScan (customer 1)", "Dummy name", 3,
                                         std::make_unique<Tminiscan_special1>(), parent_window) {
  channel_names = {"RF", "T", "RG"};
}

void miniscan_spectrometer_c1::export_spectrum(float& x_min, float& x_max, std::int32_t& no_points,
                                               spec_unit_type& unit, std::vector<float>& data, int channel) {
  // The base export fills in the range and the unit; the point count and data are then replaced by
  // the selected curve. Channels count from 1 in the order of channel_names, so 2 selects t, and
  // an unknown channel yields 31 zeros.
  export_field(*the_window, x_min, x_max, no_points, unit, data, false);
  const std::array<float, 31>* source = channel == 1 ? &the_window->rf : channel == 2 ? &the_window->t
                                       : channel == 3 ? &the_window->rg : nullptr;
  no_points = 31;
  data.assign(31, 0.0f);
  if (source) data.assign(source->begin(), source->end());
}

// The registered names are the same strings the two constructors pass to window_adapter. Keep both
// places in step when renaming a device.
void register_miniscan_device_types() {
  object_types().add(device_family, "MiniScan", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<miniscan_spectrometer>();
  });
  object_types().add(device_family, "MiniScan (customer 1)", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<miniscan_spectrometer_c1>();
  });
}
