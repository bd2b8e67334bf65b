#include "optical_constants/susceptibility_table.h"

#include "core/object_stream.h"

imported::imported() : the_df(std::make_unique<nv_dielectric_function>("Subobject of Noname")) {
  type_spec = "Imported data";
  name = "Noname";
}

imported::~imported() = default;

void imported::calc(float wavenumber, float& real_part, float& imag_part) {
  the_df->interpol(wavenumber, real_part, imag_part);
}

void imported::make_display() { display = ("Imported data: " + name).substr(0, susceptibility_display_capacity); }

void imported::edit() { the_df->show(); }

void imported::store_config(object_stream& s) {
  susceptibility::store_config(s);
  the_df->store_config(s);
}

void imported::load_config(object_stream& s) {
  susceptibility::load_config(s);
  // Read into a new material first, so that a damaged record changes nothing.
  auto df = std::make_unique<nv_dielectric_function>(the_df->object_name);
  df->load_config(s);
  the_df = std::move(df);
}
