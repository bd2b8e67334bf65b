#pragma once
// Minolta colour spectrophotometers on a serial port, driven by ASCII
// command lines (built in or from the command files "minolta_initializations.ser",
// "minolta_acquire.ser" and "mino_r.ser" in the program folder; a line
// "Check error" reads one reply and reports an instrument error, "#3" sends
// the byte 0x03, any other line is sent as it stands). The reflectance
// values in percent become fractions in the raw spectrum:
//   CM-2600d: 39 values 360 .. 740 nm, one reply "OK00,v1,v2,..."
//   CM-2002:  31 values 400 .. 700 nm, one value a line.
// The windows store nothing beyond the window base.

#include <functional>
#include <string>
#include <vector>

#include "spectrometer_drivers/qccom_serial_port.h"
#include "spectrometer_drivers/driver_adapters.h"

class Tminolta_main : public Tmain {
 public:
  explicit Tminolta_main(bool initialize = true);
  T_QCCom32 serial_port;
  bool log_transfer_data = false;

  void Parameters1Click();
  void edit_parameters() override { Parameters1Click(); }
  virtual void initializations();
  void raw_spectrum() override;
  void logtransferdata1Click() { log_transfer_data = !log_transfer_data; }

  // Splits a CM-2600d reply into its values (percent / 100); `bad` tells
  // whether a value field did not parse; empty status: refused (message shown).
  std::vector<float> parse_cm2600d_reply(const std::string& reply, bool& accepted, bool& bad);
  // Runs the lines of a command file's text: "Check error" reads a reply and
  // reports an instrument error, "#3" sends the byte 3, any other line is sent.
  void run_commands(const std::string& text);

 protected:
  void axis_follows_range();
  // The initialisation of a new window, with a short answer limit.
  void probe_at_creation();
  // Runs the entries of a command file; false when it does not exist.
  bool run_command_file(const std::string& name);
  void check_error();
  void store_values(const std::vector<float>& values, std::size_t count);
  // One measurement over the open port: `take` reads the spectrum into the
  // raw spectrum for the types the instruments measure (sample,
  // transmittance); another type is refused with a message.
  void measure_over_port(const std::function<void()>& take);
};

class Tminolta_main_2 : public Tminolta_main {
 public:
  Tminolta_main_2();
  void initializations() override;
  void raw_spectrum() override;
  // Takes the 31 values (percent) of a reply, one per line after an "OK00"
  // line, into the raw spectrum; false when a field is missing or no number.
  bool take_reply(const std::string& reply);
};

class minolta_spectrometer : public window_adapter<Tminolta_main> {
 public:
  explicit minolta_spectrometer(void* parent_window = nullptr,
                                std::unique_ptr<Tminolta_main> window = std::make_unique<Tminolta_main>());
  void acquire() override { the_window->raw_spectrum(); }
  void dark_spectrum() override {}
  void reference_spectrum() override {}
  float get_value(float) override { return 0.0f; }
};

class minolta_2_spectrometer : public minolta_spectrometer {
 public:
  explicit minolta_2_spectrometer(void* parent_window = nullptr);
};

void register_minolta_device_types();
