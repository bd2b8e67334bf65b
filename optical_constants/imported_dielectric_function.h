#pragma once
// The non-visual material ("Imported dielectric function"), base of every
// newer material type; its window exists only while it is shown. The
// behaviour it shares with the form-based material is in material.h.

#include <string>

#include "optical_constants/material.h"

class nv_dielectric_function : public basic_dielectric_function<nv_generic_field> {
 public:
  explicit nv_dielectric_function(std::string name = {});

  // Sets configuration_filename to the file and loads it (object file or old
  // 16-bit file); false and the material unchanged when it cannot be read.
  bool import_object_content_from_binary_file(const std::string& file);
  // Sets the display menu checks from display_quantity while the window is open.
  void update_display_quantity_checks();
};
