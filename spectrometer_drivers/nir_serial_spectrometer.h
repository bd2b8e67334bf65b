#pragma once
// The spegg near-infrared spectrometer on a serial port (115200 baud, 8N1,
// no handshake), ASCII commands ending in LF CR:
//   "set_offset r 300", "get_flash c" (answer a<A>b<B>c<C>sf...: the
//   calibration), "set_integration_time n", "set_measurement_cycles n",
//   "measure" (answer: blank-separated hexadecimal integers, the temperature
//   followed by the counts of the N pixels, N = number of blanks - 1).
// The raw spectrum runs from A + B + C to N B + C (nm) with N points.
// Every wait is bounded: the calibration answer is awaited at most
// calibration_wait_ms; a measurement waits integration_time x averaging
// + 100 ms and takes what has arrived.
//
// Stored after the window base: temperature, integration_time, averaging
// (int32 each), the port name (stream string).

#include <memory>
#include <string>

#include "acquisition/serial_line.h"
#include "spectrometer_drivers/driver_adapters.h"

class Tspegg_main : public Tmain {
 public:
  Tspegg_main();
  ~Tspegg_main() override;

  serial_line zezez_com;
  std::string port_name = "COM5";
  float coeff_a = 0.0f, coeff_b = 0.0f, coeff_c = 0.0f;
  std::int32_t integration_time = 250, averaging = 1, temperature = 0;
  std::int32_t calibration_wait_ms = 3000;
  // The wait after "measure" of the last measurement (ms).
  std::int32_t last_measure_wait_ms = 0;

  bool connect();
  void initialize();
  void raw_spectrum() override;
  void set_integration_time(std::int32_t value) override;
  void set_averaging(std::int32_t value) override;
  void edit_integration_time();
  void edit_averaging();
  void SpeedButton2Click() {
    edit_integration_time();
    edit_averaging();
  }
  // Reads the calibration numbers from an answer (not-a-number where missing).
  void take_calibration(const std::string& answer);
  // Fills the raw spectrum from a spectrum answer; false when an item is no
  // hexadecimal number (the measurement then ends).
  bool take_spectrum_answer(const std::string& answer);

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 private:
  void send(const std::string& command);
  // Waits the given time, keeping what arrives meanwhile.
  std::string collect(std::int32_t ms, bool until_first_bytes = false);
};

// The spegg window of the process (the first one alive).
extern Tspegg_main* zezez_main;

class zezez : public window_adapter<Tspegg_main> {
 public:
  explicit zezez(void* parent_window = nullptr);
  void acquire_spectrum_buffer(int row) override;
  void set_spectrum_buffer_to_zero(int row) override;
  float count_maximum() override;
  float count_minimum() override;
  float count_average() override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  std::int32_t milliseconds_for_data_acquisition() override {
    return the_window->integration_time * the_window->averaging + 1;
  }
};

void register_zezez_device_type();
