#include "optical_constants/nv_KM_scatterer_unit.h"

#include <utility>

nv_KM_scatterer::nv_KM_scatterer(std::string name) : nv_generic_complex_field(std::move(name)) {
  type_spec = type_name_km_scatterer;
  required_object_generation = 3.71f;
  xy_plotparameter_object& p = *plotpara_real;
  p.title = "Scattering properties K and S";
  p.title_height = 7;
  p.frame_mode = 1;
  p.line_mode = 1;
  p.grid_line_mode = 1;
  p.pen_data = 4;
  p.pen_frame = 1;
  p.pen_grid = 5;
  axis_object& x = *p.x_axis;
  x.name = x.text = "Wavelength";
  x.unit_str = "nm";
  x.decimals = 0;
  x.data_min = 200;
  x.data_max = 2500;
  x.tick_length = 500;
  x.offset = 50;
  x.len = 200;
  x.factor = 1;
  x.letter_height = 7;
  axis_object& y = *p.y_axis;
  y.name = "K and S";
  y.text = "K, S";
  y.unit_str = "1/cm";
  y.decimals = 1;
  y.data_min = -2;
  y.data_max = 2;
  y.tick_length = 1;
  y.offset = 35;
  y.len = 150;
  y.factor = 1;
  y.letter_height = 7;
  plotpara_real_bu->copy_from_object(p);
  plotpara_imag->copy_from_object(p);
  plotpara_imag->frame_mode = 0;
  plotpara_imag->line_mode = 1;
  plotpara_imag->pen_data = 2;
  plotpara_imag_bu->copy_from_object(*plotpara_imag);
}
