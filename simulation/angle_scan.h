#pragma once
// The angle scan ("Angle scan"): R, T, ATR, absorbance or 1-R-T of the
// stack over the angle of incidence theta (degrees, the grid positions with
// the spectral unit none) at one fixed spectral position, the wavenumber
//   nu = wavenumber of spectral_point in spectral_point_unit.
// Per grid point the value is that of an "R,T,ATR" spectrum at (nu, theta)
// by the older coherent kernel dispatch; mixed polarisation takes the
// s-fraction f at nu for the whole scan. The manipulation formula sees
// X = nu. Deviation: mean of W d^2 (W the weight formula of X = theta, 1
// without). No angle list, smoothing, penalty or interval fit.
//
// Stored: the spectrum record, then spectral_point (Single) and
// spectral_point_unit (1 byte).

#include <vector>

#include "layers/coherent_kernel.h"
#include "simulation/rtatr_spectrum.h"

inline constexpr const char* type_name_angle_scan = "Angle scan";

class Tangle_scan : public TSpectrum_simulation {
 public:
  explicit Tangle_scan(std::string name = "Dummy name");

  float spectral_point = 500.0f;
  spec_unit_type spectral_point_unit = spec_unit_type::nanometer;

  void recalc() override;
  std::string name_of_fit_parameter(int n) override;
  void get_fit_parameter(int n, int& decimals, float& value) override;
  void set_fit_parameter(int n, float value) override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // The range menu: the spectral point and its unit, then the angle grid.
  void set_scan(float point, spec_unit_type unit, float angle_min, float angle_max, std::int32_t n);

 protected:
  // The angle of incidence the kernel receives at grid position theta.
  virtual float kernel_angle(float theta) const { return theta; }

 private:
  // The value at grid position theta by the point-by-point path (the stack
  // prepared at theta, the kernel at kernel_angle(theta)); f is the
  // s-fraction of mixed polarisation.
  float point_value(float nu, float theta, float f);
  // Buffers of the whole-scan pass, kept between recalculations.
  std::vector<float> scan_angles_, scan_kernel_angles_;
  std::vector<layers::sp_results> scan_results_;
};
