#pragma once
// The engine's answers to what spectra read of it, under names of their own.

#include <string>

#include "simulation/rtatr_spectrum.h"

// What spectra read of the engine main window, under names that do not meet
// the window's fields of the same names.
class engine_spectrum_context_bridge : public spectrum_engine_context {
 public:
  std::string path_for_automatic_spectrum_export() const override { return sc_export_path(); }
  std::string sample_description() const override { return sc_sample_description(); }
  float sample_position_x() const override { return sc_position(0); }
  float sample_position_y() const override { return sc_position(1); }
  float sample_position_z() const override { return sc_position(2); }
  std::string measurement_series_product() const override { return sc_series_text(0); }
  std::string measurement_series_sample() const override { return sc_series_text(1); }
  int measurement_series_n() const override { return sc_series_number(0); }
  int measurement_series_count() const override { return sc_series_number(1); }

 protected:
  virtual std::string sc_export_path() const = 0;
  virtual std::string sc_sample_description() const = 0;
  virtual float sc_position(int axis) const = 0;
  virtual std::string sc_series_text(int which) const = 0;
  virtual int sc_series_number(int which) const = 0;
};
