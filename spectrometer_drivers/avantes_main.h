#pragma once
// "Avantes Vis": an Avantes spectrometer on the as161 library. The window's
// parameter form (avsmain_qx.h) measures and writes the master channel's
// spectrum into the hand-over file; the window reads it (x-y import, which
// gives the raw spectrum its range and number of points) and converts it by
// the measurement type, per point with S raw, D dark, B = max(background,
// 0.01), C the correction spectrum at the point:
//   1 sample (S - D) / B x C | 2 transmittance (S - D) / B | 3 emission S - D
//   4 dark: D := S           | 5 background: B := S - D
// The wait for the library's data-ready message sleeps 100 ms at most 500
// times (50 s). After the conversion (and export) the window's spectrum is
// smoothed with three passes.
//
// Stored after the window base from generation 2.47 on: integration time
// and number of scans, int32 each.

#include <memory>
#include <string>

#include "spectrometer_drivers/avsmain_qx.h"
#include "spectrometer_drivers/driver_adapters.h"

inline constexpr long double gate_avantes_vis_settings = 2.47L;

class Tavantes_spectrometer : public Tmain {
 public:
  explicit Tavantes_spectrometer(std::string caption = "Avantes spectrometer");
  ~Tavantes_spectrometer() override;

  std::unique_ptr<Tavantes_parameters> the_parameters;

  virtual bool Initialize_spectrometer();
  void record_data() override;
  void raw_spectrum() override;
  void edit_parameters() override;
  void take_avantes_data();
  void Parameters1Click();

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

class avantes_vis : public window_adapter<Tavantes_spectrometer> {
 public:
  explicit avantes_vis(void* parent_window = nullptr);

 protected:
  void after_loading() override { the_window->Initialize_spectrometer(); }
};

void register_avantes_vis_device_type();
