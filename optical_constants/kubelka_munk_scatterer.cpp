#include "optical_constants/kubelka_munk_scatterer.h"

#include <utility>

nv_KM_scatterer::nv_KM_scatterer(std::string name) : nv_generic_complex_field(std::move(name)) {
  type_spec = type_name_km_scatterer;
  required_object_generation = 3.71f;
  // The complex field's plot defaults (set by its constructor) with the
  // texts of scattering coefficients over the wavelength.
  xy_plotparameter_object& p = *plotpara_real;
  p.title = "Scattering properties K and S";
  axis_object& x = *p.x_axis;
  x.name = x.text = "Wavelength";
  axis_object& y = *p.y_axis;
  y.name = "K and S";
  y.text = "K, S";
  y.unit_str = "1/cm";
  plotpara_real_bu->copy_from_object(p);
  plotpara_imag->copy_from_object(p);
  plotpara_imag->frame_mode = 0;
  plotpara_imag->line_mode = 1;
  plotpara_imag->pen_data = 2;
  plotpara_imag_bu->copy_from_object(*plotpara_imag);
}
