#pragma once
// The graph operations of the fields with one plot parameter object
// (spectra, x-y fields): automatic scaling, moves, key and mouse zoom,
// cut-outs and the position readout, on top of core/plot_navigation.h.
// The fields call them from their operations of the same names and then
// redraw; nothing here draws.

#include <cstdint>
#include <functional>
#include <vector>

class axis_object;
class vexor_object;
class xy_plotparameter_object;
enum class spec_unit_type : std::uint8_t;

// paint_mode := 10, then the object's update_plot.
void redraw_field(vexor_object& object);
// The plot parameter dialog of one graph (the backup refreshed when it is
// taken), then a redraw unless the field draws on paint.
void field_edit_plot_parameters(vexor_object& field, xy_plotparameter_object& p, xy_plotparameter_object& backup);
// The spectral axis's name and text ("Wavelength", ...) and unit text of a
// unit.
void set_spectral_axis_texts(axis_object& axis, spec_unit_type unit);

// Automatic ranges: x from the grid (x_lo .. x_hi) with 5 % margins; y from
// the values (equal limits one apart), both axis lengths at least 5 mm, the
// same margins. Tick lengths 0.
void graph_auto_scale(xy_plotparameter_object& p, bool scale_x, bool scale_y, float x_lo, float x_hi,
                      const float* values, std::int32_t n);
// Moves by a quarter of the range: dx, dy in -1, 0, +1.
void graph_move(xy_plotparameter_object& p, int dx, int dy);
// Key zoom of the x axis (zoom_x) or the y axis.
void graph_key_zoom(xy_plotparameter_object& p, bool zoom_x, bool in);

enum class mouse_zoom_result { ignored, zoomed, outside };
// Mouse zoom at a pixel of the current drawing area: nothing without Ctrl;
// a point strictly inside both axes re-centres both axes (half or double
// range); otherwise `outside`.
mouse_zoom_result graph_mouse_zoom(xy_plotparameter_object& p, int x, int y, unsigned shift, bool in);
// Cut-out of the present ranges by percentages (width, centre) per axis.
void graph_cut_out(xy_plotparameter_object& p, int x_scale, int x_move, int y_scale, int y_move);

// ---------------------------------------------------------------------------
// The view operations the field families share, over the plot parameter
// objects a field draws (`views`, of which the first places a mouse click);
// each ends with a redraw of the field.

// Moves every view by a quarter of its range: dx, dy in -1, 0, +1.
void field_move(vexor_object& field, const std::vector<xy_plotparameter_object*>& views, int dx, int dy);
// Key zoom of every view's x axis (zoom_x) or y axis; clear_tick as zoom_axis.
void field_key_zoom(vexor_object& field, const std::vector<xy_plotparameter_object*>& views, bool zoom_x, bool in,
                    bool clear_tick = true);
// Mouse zoom (in) or dezoom at a pixel of the current drawing area: nothing
// without Ctrl; a point strictly inside the first view's axes re-centres
// every view on it (half or double range); outside them zoom calls
// `edit_plot_parameters` and dezoom toggles direct_plot_on_paint.
void field_mouse_zoom(vexor_object& field, const std::vector<xy_plotparameter_object*>& views, int x, int y,
                      unsigned shift, bool in, bool& direct_plot_on_paint,
                      const std::function<void()>& edit_plot_parameters);
