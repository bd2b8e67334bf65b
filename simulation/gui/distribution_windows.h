#pragma once
// Windows of the depth distributions: the distribution window (the
// collector's graph with the stack label, angle, polarisation, depth range
// and point count, the menus Update, Report, Range, Options > Automatic
// update and the 2-D / 3-D views; the local field adds its quantity, the
// growth monitor its quantity, noise and signal objects, the time monitors
// their rate sheet) and the distribution list window Tv_distribution_list.
// Each edits its object through the object's own operations.
//
// install_distribution_windows() adds their creators to the window factory.

#include "core/gui/list_window.h"
#include "spectra/gui/field_windows.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TElectric_field_distribution;
class nv_distribution_list;

class Tv_electric_field_distribution : public Tv_generic_field {
  Q_OBJECT
 public:
  explicit Tv_electric_field_distribution(TElectric_field_distribution& d);

  // The controls from the object's fields and texts.
  void refresh() override;

  QLabel *stack_label = nullptr, *stack_name = nullptr, *range_label = nullptr;
  QLineEdit *angle_editor = nullptr, *z_min_editor = nullptr, *z_max_editor = nullptr, *z_points_editor = nullptr;
  QComboBox* polarization_editor = nullptr;
  QComboBox* quantity_selection = nullptr;  // local field and growth monitor
  // Menu entries by id: view.2d_curves, view.3d_cross_hatch,
  // view.3d_wire_frame, view.grey_map, options.automatic_update; growth
  // monitors also options.noise_amplitude_dark_signal, objects.dark_signal,
  // objects.background_signal, and "rates" on the bar of the time monitor.

 private:
  void take_texts();
  void redraw();
  TElectric_field_distribution& d_;
  bool filling_ = false;
};

class Tv_distribution_list : public Tv_generic_list {
  Q_OBJECT
 public:
  explicit Tv_distribution_list(nv_distribution_list& list);
  // The items the type drop-down offers, in order (an empty separator line).
  static const char* const offered_types[6];
  // A right click on a data row opens that distribution.
  void open_row(int row);
};

void install_distribution_windows();
