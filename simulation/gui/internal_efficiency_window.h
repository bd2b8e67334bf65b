#pragma once
// The window of the internal emission spectrum ("Internal efficiency") of
// the emission and generation spectra: the spectrum window with the menu
// entry "Transitions" (the transition list "PL transitions"); its imports
// from a file or the clipboard go into the list's single imported-data term.

#include "simulation/other_spectrum_types.h"
#include "spectra/gui/y_field_window.h"

class Tv_internal_efficiency : public y_field_window<Tgeneric_y_field> {
 public:
  explicit Tv_internal_efficiency(TPL_internal_efficiency& efficiency);
  TPL_internal_efficiency& efficiency;
  // The transition list's window (the bar entry "transitions").
  void show_transitions();
  void import_from_file() override;
  void data_from_clipboard() override;
};

void install_internal_efficiency_window();
