#pragma once
// The window of the device list (nv_spectrometer_list): the list window's
// grid with one row per device (name, type and the names of its channels),
// the type selector of the New button with the device types in the order
// users know them (types this program cannot make yet are disabled), F4 and
// F5 to switch a device's acquisition at automation steps (such devices'
// rows are tinted light red and marked before the name), name entries in
// the grid through the device, and "Export spectrum buffer data to workbook".
// A channel cell dragged with the left button goes, where the drag ends, to
// a spectrum (row of the spectra list's grid, or a spectrum window) or to a
// spectrometer view of a page (routed by the engine window).

#include "core/gui/list_window.h"

class nv_spectrometer_list;

class Tv_spectrometer_list : public Tv_generic_list {
  Q_OBJECT
 public:
  explicit Tv_spectrometer_list(nv_spectrometer_list& devices);

  nv_spectrometer_list& devices() const { return devices_; }
  void set_grid() override;
  void vk_f4_action() override { toggle_acquisition(); }
  void vk_f5_action() override { toggle_acquisition(); }
  void toggle_acquisition();
  void export_spectrum_buffer();
  // The channel of the cell (grid row from 1, list column) dropped onto the
  // widget at the global position; true when it was taken.
  bool drop_channel(int row, int column, QWidget* target, const QPoint& global_pos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint press_;
  int drag_row_ = -1, drag_column_ = -1;
  void take_grid_selection();
  nv_spectrometer_list& devices_;
  bool filling_grid_ = false;
  int first_enabled_type_ = -1;
};

// Adds the device list window to the window factory (after
// install_object_windows).
void install_device_list_window();
