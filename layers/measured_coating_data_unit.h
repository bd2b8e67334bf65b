#pragma once
// Measured spectra of a coating: its transmittance and its reflectances from
// the top and the bottom side on one equidistant grid (the grid of the
// spectrum it derives from; the base spectrum's own values are not used).
// Values are fractions (0 to 1).
//
// Stored after the base spectrum's record: for each point i in turn
// transmittance[i], reflectance_top[i], reflectance_bottom[i] (Singles).
//
// Interpolation at a wavenumber: x in the field's unit,
// r = (x - min) / (max - min) (N - 1) as a Single, i = trunc(r), f = r - i;
// i < 0: the first value; i < N - 1: y[i] + f (y[i+1] - y[i]); else the last
// value (so within one interval below the first point the first interval is
// continued).

#include <string>
#include <vector>

#include "spectra/generic_y_field_unit.h"

inline constexpr const char* type_name_measured_coating_data = "Measured coating data";

class Tmeasured_coating_data : public Tgeneric_y_field {
 public:
  explicit Tmeasured_coating_data(std::string name = {});

  std::vector<float> transmittance, reflectance_top, reflectance_bottom;
  std::string input_path;
  std::string user_title;
  std::int32_t last_importfilterindex = -1;

  float interpol_transmittance(float wavenumber) const { return interpol_in(transmittance, wavenumber); }
  float interpol_reflectance_top(float wavenumber) const { return interpol_in(reflectance_top, wavenumber); }
  float interpol_reflectance_bottom(float wavenumber) const { return interpol_in(reflectance_bottom, wavenumber); }

  // Reads a spectrum file in an import format (dialog filter index) and
  // resamples it onto the grid of one of the three spectra; false when the
  // file could not be read (the spectrum is then unchanged).
  bool import_t(const std::string& filename, int format, int option);
  bool import_r_top(const std::string& filename, int format, int option);
  bool import_r_bottom(const std::string& filename, int format, int option);
  // Resamples values given on another grid (min, max, unit) onto the grid.
  void resample_into(std::vector<float>& target, const Tgeneric_y_field& source);

  void divide_by_100();
  // "import transmittance", "import reflectance top", "import reflectance
  // bottom", each with ", file, format, divide by 100" as optional items.
  bool process_command(const std::string& text) override;

  void change_no_points(std::int32_t n) override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) override;

 private:
  float interpol_in(const std::vector<float>& y, float wavenumber) const;
  bool import_into(std::vector<float>& target, const std::string& filename, int format, int option);
};
