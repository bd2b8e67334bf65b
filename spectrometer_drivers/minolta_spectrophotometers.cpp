/*
 * Drives two serial-port spectrophotometers with text commands and turns their percent replies
 * into fractions in the raw spectrum. A measurement goes from raw_spectrum into measure_over_port,
 * which opens the port, runs the device's own reading step, closes the port and passes the raw
 * values on. Commands come from files in the program folder, with built-in commands as a fallback
 * for the initialisation and for the 39-point device's measurement. The dev_ members describe the
 * wavelength grid and must be set before the ranges, the axis or the probe use them.
 */
#include "spectrometer_drivers/minolta_spectrophotometers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/type_registry.h"
#include "spectrometer_drivers/driver_file_limits.h"
#include "core/user_interaction.h"

namespace {

void minolta_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

bool read_number(const std::string& text, float& v) { return number_from_string(text, v); }

}  // namespace

Tminolta_main::Tminolta_main(bool initialize) : Tmain("Minolta spectrometer") {
  serial_port.response_time = 1000;
  serial_port.lBaud = 9600;
  serial_port.nPort = 1;
  serial_port.boolShowErrors = true;
  // 39 points from 360 to 740 nm are 380 / 38 = 10 nm apart.
  dev_min = 360.0f, dev_max = 740.0f, dev_nop = 39, dev_spec = spec_unit_type::nanometer;
  initialize_subobjects();
  axis_follows_range();
  // During this constructor the virtual call to initializations reaches the version of this class,
  // even when a derived window is being built.
  if (initialize) probe_at_creation();
  log_transfer_data = false;
}

// The plot's wavelength axis spans the instrument's range, ticks every 50 nm.
void Tminolta_main::axis_follows_range() {
  if (!plotpara || !plotpara->x_axis) return;
  plotpara->x_axis->data_min = dev_min;
  plotpara->x_axis->data_max = dev_max;
  plotpara->x_axis->tick_length = 50.0f;
  plotpara->x_axis->decimals = 0;
}

// A new window initialises the instrument on the port the picker leaves,
// before anyone may have chosen one. An instrument that is there answers at
// once, so this first probe waits no longer than the response time (1000 ms)
// for an answer rather than the 8 s of a measurement's read: an engine that
// loads a configuration with a Minolta device on a port with nothing behind
// it is not held up.
void Tminolta_main::probe_at_creation() {
  const std::int32_t limit = serial_port.timeouttime;
  // Taking the smaller value means the probe can shorten the wait but never lengthen it: 8000 and
  // 1000 give 1000, while a limit already at 500 stays 500.
  serial_port.timeouttime = std::min(limit, serial_port.response_time);
  Parameters1Click();
  serial_port.timeouttime = limit;
}

void Tminolta_main::Parameters1Click() {
  serial_port.Pick();
  spectrometer_ready = true;
  // The window and its raw spectrum get the same grid, so that index k means the same wavelength
  // in both.
  set_range(dev_min, dev_max, dev_nop, dev_spec);
  raw->set_range(dev_min, dev_max, dev_nop, dev_spec);
  initializations();
}

bool Tminolta_main::run_command_file(const std::string& name) {
  // The whole text is read before anything is sent, so a file that cannot be read sends no
  // commands and the false result lets the caller use its fallback.
  const auto text =
      read_file_text_or_show_refusal(file_in_application_directory(name), command_file_limit, refusal_shown::as_error);
  if (!text) return false;
  run_commands(*text);
  return true;
}

// The special lines are matched exactly, including case; anything else goes to the instrument, and
// so does an empty line. Commands run in file order, so a "Check error" line belongs after the
// command whose reply it should read.
void Tminolta_main::run_commands(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // strip_line_feeds takes the "\r" of a line end written on Windows.
    line = strip_line_feeds(line);
    if (line == "Check error")
      check_error();
    else if (line == "#3")
      serial_port.Write(std::string(1, '\x03'));
    else
      serial_port.Write(line);
  }
}

void Tminolta_main::check_error() {
  std::string reply;
  if (!serial_port.Read_attempt(reply) || reply.empty()) {
    minolta_message("No response from spectrometer " + object_name);
    return;
  }
  // A reply starting with E is an error, so "ER07" is shown as "Code: ER07". The text after the
  // colon is cut to 255 characters, and the command file then continues with its next line.
  if (reply[0] == 'E') minolta_message("Error message from Minolta spectrometer: " + ("Code: " + reply).substr(0, 255));
}

// Opens and closes the port itself, so it has to run outside measure_over_port. If the command
// file runs, it replaces the built-in exchange completely. Otherwise CPR is sent, and CPS,0,0
// follows only when the answer differs from "OK00,0,0"; a silent instrument gets no second
// command.
void Tminolta_main::initializations() {
  serial_port.Open();
  serial_port.Flush();
  if (!run_command_file("minolta_initializations.ser")) {
    serial_port.Write("CPR");
    std::string reply;
    if (!serial_port.Read_attempt(reply) || reply.empty()) {
      minolta_message("No response from spectrometer " + object_name);
    } else if (trim(reply) != "OK00,0,0") {
      serial_port.Write("CPS,0,0");
      if (!serial_port.Read_attempt(reply) || reply.empty())
        minolta_message("No response from spectrometer " + object_name + "after sending the command \"CPS,0,0\".");
    }
  }
  serial_port.Flush();
  serial_port.Close();
}

void Tminolta_main::store_values(const std::vector<float>& values, std::size_t count) {
  raw->set_range(dev_min, dev_max, dev_nop, dev_spec);
  for (std::size_t k = 0; k < count && k < values.size() && k < raw->y_data.size(); ++k) raw->y_data[k] = values[k];
}

std::vector<float> Tminolta_main::parse_cm2600d_reply(const std::string& reply, bool& accepted, bool& bad) {
  std::vector<std::string> fields;
  std::string field;
  // The added comma closes the last field. Only digits, the decimal point and the letters of the
  // OK and ER codes are kept, so "OK00,12.5\r" yields the fields "OK00" and "12.5".
  for (char c : reply + ",") {
    if (c == ',') {
      fields.push_back(trim(field));
      field.clear();
    } else if (c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'K' || c == 'O' || c == 'R') {
      field.push_back(c);
    }
  }
  struct code {
    const char* status;
    const char* text;
  };
  static const code errors[] = {{"ER02", " Error ER02: Batteries too low."},
                                {"ER05", " Error ER05: Misfire of xenon lamp."},
                                {"ER07", " Error ER07: No valid calibration."},
                                {"ER13", " Error ER13: A/D conversion error."},
                                {"ER24", " Error ER24: No white calibration."},
                                {"ER25", " Error ER25: Incorrect lens position. Check aperture swithing lever."},
                                {"ER27", " Error ER27: Incorrect charging circuit operation."}};
  accepted = false;
  bad = false;
  std::vector<float> values;
  std::size_t i = 0;
  // Fields before a known status code are passed over. The loop still increments i after accepting
  // one, so i then points at the first value field. An ER code shows its message and returns no
  // values, with accepted still false.
  for (; i < fields.size() && !accepted; ++i) {
    const std::string& f = fields[i];
    if (f == "OK00") {
      accepted = true;
    } else if (f == "OK03") {
      minolta_message(object_name + " warning: Batteries are low.\n\rMeasured spectrum is still OK and will be imported.");
      accepted = true;
    } else if (f == "OK09") {
      minolta_message(object_name + " warning: Reflectance larger than 175%.\n\rMeasured spectrum is nevertheless imported.");
      accepted = true;
    } else {
      for (const code& e : errors)
        if (f == e.status) {
          minolta_message(object_name + e.text);
          return {};
        }
    }
  }
  if (!accepted) return {};
  for (; i < fields.size() && values.size() < 39; ++i) {
    // A reply ending in a comma, such as "OK00,12.5,", leaves an empty last field, which is no
    // value and does not count as bad. An empty field further forward does.
    if (i == fields.size() - 1 && fields[i].empty()) break;  // the comma added above
    float v = 0.0f;
    if (read_number(fields[i], v)) {
      values.push_back(0.01f * v);
    } else {
      bad = true;
      // The NaN holds the place of the unreadable field, so the values behind it stay at their
      // wavelengths. If the third value is damaged, index 2 (380 nm) is NaN and the fourth still
      // lands at 390 nm.
      values.push_back(std::nanf(""));
    }
  }
  return values;
}

// The raw spectrum is sized before take writes into it. A take that returns early still comes back
// here, so the port is closed, set_raw_values is called and busy is reset after a timeout or a
// refused type too.
void Tminolta_main::measure_over_port(const std::function<void()>& take) {
  raw->set_range(dev_min, dev_max, dev_nop, dev_spec);
  busy = true;
  serial_port.Open();
  serial_port.Flush();
  if (typ != measure_sample && typ != measure_transmittance)
    minolta_message("This spectrum type is not supported by Minolta spectrometers!");
  else
    take();
  serial_port.Flush();
  serial_port.Close();
  set_raw_values(raw->y_data);
  busy = false;
}

void Tminolta_main::raw_spectrum() {
  measure_over_port([this] {
    if (!run_command_file("minolta_acquire.ser")) serial_port.Write("MES");
    std::string reply;
    if (!serial_port.Read_attempt(reply) || reply.empty()) {
      minolta_message("Minolta CM-2600d timeout! No spectrum received.");
      return;
    }
    minolta_message(reply);
    if (log_transfer_data) {
      // The file is truncated on each measurement and so holds the latest reply only.
      std::ofstream out(file_in_application_directory("minolta_spectrum_output.txt"), std::ios::trunc);
      out << reply << "\n";
    }
    bool accepted = false, bad = false;
    const std::vector<float> values = parse_cm2600d_reply(reply, accepted, bad);
    for (std::size_t k = 0; k < values.size() && k < raw->y_data.size(); ++k)
      if (!std::isnan(values[k])) raw->y_data[k] = values[k];
    if (bad) minolta_message("Error in received data");
  });
}

// The base constructor has already set up and probed with the 360 to 740 nm grid. The steps are
// repeated after the change to 31 points, 400 to 700 nm in 10 nm steps, so that the axis and the
// raw spectrum follow the new range.
Tminolta_main_2::Tminolta_main_2() : Tminolta_main(true) {
  object_name = "Minolta XXX";
  dev_min = 400.0f, dev_max = 700.0f, dev_nop = 31;
  initialize_subobjects();
  axis_follows_range();
  probe_at_creation();
  log_transfer_data = false;
}

void Tminolta_main_2::initializations() { Tminolta_main::initializations(); }

bool Tminolta_main_2::take_reply(const std::string& reply) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : reply) {
    if (c == '\n') {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  // The text behind the last line feed counts as a field too, so a final value without a line end
  // is not lost.
  fields.push_back(field);
  bool bad = false;
  std::size_t k = 0;
  for (const std::string& f : fields) {
    // Stopping at 31 values means that the empty field left by a closing line feed is not judged
    // as a bad value.
    if (k >= 31) break;
    // The status line takes no index: "OK00\n45.2\n47.0" puts 0.452 at index 0 (400 nm) and 0.47
    // at index 1 (410 nm). An unreadable line does use up its index, which keeps later values at
    // their wavelengths.
    if (f == "OK00") continue;
    float v = 0.0f;
    if (read_number(f, v) && k < raw->y_data.size())
      raw->y_data[k] = 0.01f * v;
    else
      bad = true;
    ++k;
  }
  return k >= 31 && !bad;  // missing fields count as empty ones
}

void Tminolta_main_2::raw_spectrum() {
  // The instrument is initialised before each measurement. This comes first because
  // initializations closes the port when it ends, and measure_over_port then opens it again.
  initializations();
  measure_over_port([this] {
    // Unlike the other device, this one has no built-in measuring command, so without the file the
    // measurement stops here.
    if (!run_command_file("mino_r.ser")) {
      minolta_message("File not found: " + file_in_application_directory("mino_r.ser"));
      return;
    }
    std::string reply;
    serial_port.Read_attempt(reply);
    // The reply starts out empty, and an empty one fails in take_reply, so a silent instrument is
    // reported through this message as well.
    if (!take_reply(reply)) minolta_message("Error in received data");
  });
}

minolta_spectrometer::minolta_spectrometer(void* parent_window, std::unique_ptr<Tminolta_main> window)
    : window_adapter<Tminolta_main>("Minolta CM-2600d", "Dummy name", 1, std::move(window), parent_window) {
  // measure_over_port accepts only sample and transmittance, so the type is set here for acquire
  // to work from the start.
  the_window->typ = measure_sample;
  channel_names = {"Acquired spectrum"};
}

minolta_2_spectrometer::minolta_2_spectrometer(void* parent_window)
    : minolta_spectrometer(parent_window, std::make_unique<Tminolta_main_2>()) {
  // The base constructor passes the name of the other model; this replaces it with the name under
  // which this device is registered below.
  type_spec = "Minolta CM-2002";
}

void register_minolta_device_types() {
  object_types().add(device_family, "Minolta CM-2600d", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<minolta_spectrometer>();
  });
  object_types().add(device_family, "Minolta CM-2002", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<minolta_2_spectrometer>();
  });
}
