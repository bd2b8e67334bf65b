/*
 * Names the configuration file before loading, since load_configuration() takes no argument, and
 * refreshes the window only while one exists.
 */
#include "optical_constants/imported_dielectric_function.h"

#include <utility>

nv_dielectric_function::nv_dielectric_function(std::string name)
    : basic_dielectric_function<nv_generic_field>(std::move(name)) {}

bool nv_dielectric_function::import_object_content_from_binary_file(const std::string& file) {
  configuration_filename = file;
  return load_configuration();
}

void nv_dielectric_function::update_display_quantity_checks() {
  if (window()) window()->refresh();
}
