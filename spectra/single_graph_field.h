#pragma once
// The view operations of a field that draws one graph with one plot
// parameter object and its backup (the spectrum, the x-y fields): moves,
// key and mouse zoom, the position readout, the plot parameter dialog and
// the backup. Each concrete field adds how it draws and scales its data.

#include <memory>
#include <string>

#include "core/plot_parameters.h"
#include "spectra/field_base.h"

template <class Field>
class single_graph_field : public Field {
 public:
  explicit single_graph_field(std::string name);
  ~single_graph_field() override;

  std::unique_ptr<xy_plotparameter_object> plotpara;
  std::unique_ptr<xy_plotparameter_object> plotpara_bu;

  // Moves by a quarter of the range, zooms, each followed by a redraw.
  void move_graphic_view(int dx, int dy) override;
  void zoom_graphic_view(bool in) override;
  // With Ctrl: re-centres on the clicked point of the current drawing area
  // (half or double range); outside the data window mouse_zoom opens the
  // plot parameter dialog and mouse_dezoom toggles direct_plot_on_paint.
  void mouse_zoom_graphic_view(int x, int y, unsigned shift, bool in) override;
  // "x,y" at fractions of the drawing (y from the top), or empty outside.
  std::string cursor_position(float x, float y) override;
  // The plot parameter dialog (when installed), backup refreshed, redraw
  // unless direct_plot_on_paint.
  void edit_plotparameters() override;

  // ----- plot parameters -----
  virtual void backup_plotparas();
  // The plot parameters from the backup, then a redraw.
  void restore_graphics_parameters() override;
  float reasonable_field_width() override { return plotpara->reasonable_width(); }
  float reasonable_field_height() override { return plotpara->reasonable_height(); }
};

extern template class single_graph_field<Tgeneric_field>;
extern template class single_graph_field<nv_generic_field>;
