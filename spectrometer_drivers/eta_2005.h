#pragma once
// "Eta-Optik 2005": the ETA window on the specdrv library. The device is
// found by its connection port (1 USB, 2 serial, 3 no hardware) and serial
// number; its pixel count (at most 1024) and wavelengths come from the
// library. Measurement, pixel map, averaging and scattering correction as
// in eta_spectrometers.h; the window's spectra are re-created on the device
// grid at every initialisation.

#include "spectrometer_drivers/eta_spectrometers.h"

class Teta_2005 : public Teta_main {
 public:
  explicit Teta_2005(std::string caption = "ETA Optik 2005 spectrometer");
  ~Teta_2005() override;

  std::string serial_number = "000000";
  std::int32_t connection_port = 1;

  std::unique_ptr<eta_specdrv_library> specdrv;
  static constexpr const char* specdrv_name = "specdrv";

  bool Initialize_spectrometer() override;
  void raw_spectrum() override;
  parameter_request parameter_dialog_request() const override;
  std::string apply_parameter_entries(const parameter_entries& entries) override;

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 protected:
  bool library_present() const override { return specdrv != nullptr; }
  const char* used_library_name() const override { return specdrv_name; }
};

class eta_2005_spectrometer : public eta_spectrometer {
 public:
  explicit eta_2005_spectrometer(void* parent_window = nullptr);
  Teta_2005* the_eta_2005() { return static_cast<Teta_2005*>(the_window.get()); }
};
