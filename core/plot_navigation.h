#pragma once
// The view arithmetic of every graph: automatic scaling, moving by a quarter
// of the range, zooming by key and by mouse, cutting out a part of the
// automatic range, and the data position under the mouse. Each axis is
// treated by its own kind: linear when its decimals are 0 or more, otherwise
// logarithmic, where every change is computed on log10 of the limits and
// taken back as 10^v = exp(ln 10 v). Widths are rounded to Single.
//
// The objects that own plot parameters (spectra, complex and x-y fields,
// collectors) call these from their graph operations; the windows only pass
// keys and clicks to those operations.

#include <functional>
#include <optional>
#include <string>

class axis_object;
class xy_plotparameter_object;

// Key state bits of key and mouse events, as the object windows pass them.
inline constexpr unsigned shift_key_shift = 1;
inline constexpr unsigned shift_key_alt = 2;
inline constexpr unsigned shift_key_ctrl = 4;

// Ctrl held (the Ctrl bit, or the program-wide tablet_ctrl_down switch).
bool ctrl_held(unsigned shift);

// Limits of a range with 5 % margins: linear lo - 0.05 r .. hi + 0.05 r,
// logarithmic 0.95 lo .. 1.05 hi; tick length 0.
void autoscale_axis(axis_object& a, float lo, float hi);
// Data range of the values with the equal-limits rule: hi <= lo gives lo + 1.
void value_range(const float* values, int n, float& lo, float& hi);
// Raises an axis length below 5 mm to 5 mm.
void at_least_5_mm(axis_object& a);

// Moves both limits by direction (+1 or -1) times a quarter of the range.
// Tick lengths stay.
void shift_axis(axis_object& a, int direction);
// Zoom by key: in keeps the middle half (a quarter off each end), out adds
// half the range at each end. clear_tick: a linear axis gets tick length 0.
void zoom_axis(axis_object& a, bool in, bool clear_tick = true);
// Re-centres an axis on w: in gives w +- a quarter of the range (half the
// range), out w +- the whole range (double). Linear axes get tick length 0.
void center_axis(axis_object& a, float w, bool in);
// Cut-out of the present (automatic) range [a, b]: centre a + (b - a) move/100,
// width (b - a) scale/100; tick length 0.
void cut_out_axis(axis_object& a, int scale_percent, int move_percent);

// Whether a data point lies strictly inside both axes' limits.
bool inside_axes(const xy_plotparameter_object& p, float x, float y);

// The text "x,y" of a page position in mm (single_to_string width 6 with the
// axis decimals + 2), when the position lies strictly inside the axes;
// empty otherwise.
std::string cursor_text(const xy_plotparameter_object& p, float x_mm, float y_mm);

// ---------------------------------------------------------------------------
// The plot parameter dialog. The windows library installs it; without it
// (tests, hidden engines) no dialog opens and the parameters stay.
// The handler answers nothing after Cancel, otherwise whether the entries it
// wrote into the parameters were valid.
using plot_parameter_dialog_handler = std::function<std::optional<bool>(xy_plotparameter_object&)>;
void set_plot_parameter_dialog_handler(plot_parameter_dialog_handler handler);
// Runs the dialog until it ends with Cancel or with valid entries ("Error in
// graphics parameters - please correct!" after invalid ones); then the backup
// becomes a copy of the parameters (also after Cancel). True when a dialog ran.
bool run_plot_parameter_dialog(xy_plotparameter_object& para, xy_plotparameter_object& backup);
// The same loop without a backup: nothing when no dialog is installed or
// nobody can answer it, false after Cancel, true after valid entries.
std::optional<bool> edit_plot_parameters_until_valid(xy_plotparameter_object& para);
