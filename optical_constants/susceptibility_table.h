#pragma once
// "Imported data": a tabulated contribution held in a material of its own
// (the_df, "Subobject of Noname"), read at a wavenumber by the material's
// grid interpolation. Stream after the shared part: the_df's object part.

#include <memory>

#include "optical_constants/imported_dielectric_function.h"
#include "optical_constants/susceptibility_terms.h"

class imported : public susceptibility {
 public:
  imported();
  ~imported() override;

  std::unique_ptr<nv_dielectric_function> the_df;

  void calc(float wavenumber, float& real_part, float& imag_part) override;
  void make_display() override;
  // Shows the_df's window, where the data are imported or edited.
  void edit() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};
