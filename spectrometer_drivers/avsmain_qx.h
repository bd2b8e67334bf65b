#pragma once
// The parameter form of the "Avantes Vis" spectrometer ("Avantes
// spectrometer configuration"): it owns the connection to the as161 library,
// reads the channels' settings and wavelength tables, starts measurements
// and receives the library's data-ready message (1025), shows the counts and
// wavelength at one pixel for every channel and the master channel's
// spectrum, and hands the master spectrum to its device window through the
// file "____last_spectrum.txt" in the per-user folder: one line per pixel
// from the start to the stop pixel, the wavelength with 2 decimals (width
// 10), a blank and the counts with 5 decimals (width 12).
//
// The form's controls are kept here as their texts and states; its window
// (gui/) shows them and runs the handlers.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spectrometer_drivers/as161_library.h"
#include "spectrometer_drivers/window_messages.h"

class TAVS_HardwareF;

// Text to number by the decimal separator of the system: a comma becomes a
// point where the point is the separator, and the other way round. A text
// that is no number shows "<text after the swap> is not a valid value.  "
// and answers false.
bool StringToFloat(const std::string& text, double& value);

class Tavantes_parameters : public message_window {
 public:
  Tavantes_parameters();
  ~Tavantes_parameters() override;

  std::string caption = "Avantes spectrometer configuration";
  bool hardware_check = false;
  bool measurement_in_progress = false;
  std::vector<std::vector<double>> ScopeData;
  std::vector<std::vector<std::uint32_t>> SaturatedData;
  std::vector<std::vector<double>> wlarray;
  std::uint32_t TotalPixels = 0;
  std::uint8_t TotalChannels = 0;
  std::array<float, as161_max_channels> gain{}, offset{};
  std::array<std::uint16_t, as161_max_channels> startpix{}, stoppix{};
  std::string detectorname, serialnr;
  std::array<std::array<float, 5>, as161_max_channels> XFit{};
  std::uint32_t inttime = 100, avg = 1;
  std::unique_ptr<TAVS_HardwareF> my_hardware_access;

  // Controls.
  std::string edtInttime = "100", edtAvg = "1", edtPixnr = "200", edtDLL;
  std::array<std::string, as161_max_channels> counts_fields{};      // edtM, edtS1 .. edtS7
  std::array<std::string, as161_max_channels> wavelength_fields{};  // edtMwav, edtS1wav .. edtS7wav
  bool lblSaturated = false;
  std::vector<std::string> spectrum_table;
  struct chart_point {
    double x, y;
    bool saturated;  // drawn in red
  };
  std::vector<chart_point> Series1;
  bool visible = false;

  // The library (null without an installed or simulated as161).
  as161_library* library = nullptr;

  void handle_message(std::uint32_t message, std::uint64_t wparam, std::intptr_t lparam) override;
  void AVSDataIsHere(std::uint64_t wparam);
  // Starts a measurement with the integration time and scans of the edit
  // fields; false when none was started (no hardware, a field that is no
  // whole number, or the library's refusal, entered in the driver error list).
  bool do_a_measurement();
  void processdata();
  void edtPixnrExit();
  void btnMeasure1xClick() { do_a_measurement(); }
  void Button1Click() { processdata(); }
  void Exit1Click() { visible = false; }
  // Shows the hardware dialog modally (the windows library installs the
  // dialog; without it nothing is shown).
  void ConfigureHardware1Click();
  static std::function<void(Tavantes_parameters&)>& hardware_dialog();
  // Shows the form (the windows library installs the window).
  void show();
  static std::function<void(Tavantes_parameters&)>& form_window();

  // Re-sizes ScopeData, SaturatedData and wlarray to channels x pixels.
  void size_arrays();
  // The wavelength fields of every existing channel at pixel edtPixnr;
  // the fields of channels that do not exist are emptied.
  void show_wavelengths_at_pixel();
  static std::string hand_over_file();

 private:
  void library_start();
};
