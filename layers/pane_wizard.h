#pragma once
// The pane wizard: optical constants of a glass pane or another thick,
// incoherent slab from its measured reflectance and transmittance and its
// thickness, through its own direct n,k inversion window (the plate
// inversion of optical_constants/direct_nk_inversion.h), stored as a new material
// of the material database. The starter reads valid_result, the name of the
// result material and the thickness (micrometres).

#include <memory>

#include "layers/wizard_steps.h"

class TMainWindow;

class Tpane_wizard : public Tgeneric_wizard {
 public:
  Tpane_wizard();
  ~Tpane_wizard() override;

  std::unique_ptr<TMainWindow> nk_inversion_window;

  void update() override;
  void do_it() override;
  void do_it_2() override;
  bool step_finished() override;
  void draw_display(drawing_surface& canvas, int width, int height) override;
};
