// The two graphs of the ellipsometry spectrum, the range dialog of its
// measured data and the pseudo optical constants as a material.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/drawing_surface.h"
#include "core/plot_engine.h"
#include "core/plot_navigation.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "layers/layer_stack.h"
#include "optical_constants/material_list.h"
#include "simulation/ellipsometry_spectrum.h"
#include "spectra/field_graph.h"

namespace {

// Draws one further curve with the plot's settings changed for it; the
// plot's own settings come back afterwards.
void measured_curve(const std::vector<float>& values, float from, float to, std::int32_t n,
                    xy_plotparameter_object& p, std::int16_t line_mode) {
  // Testing n first keeps a negative count from turning into a huge size_t in the second test. A
  // spectrum without measured data, or a count larger than the vector, draws nothing instead of
  // having bare_plot asked for values that do not exist.
  if (n < 1 || values.size() < static_cast<std::size_t>(n)) return;
  // The plot object is shared with the simulated curve and the parameter dialogs, so each member
  // changed here has to be saved here and put back below. A further override needs the same pair
  // of lines, or it would stay in the user's settings.
  const std::int16_t frame = p.frame_mode, mode = p.line_mode, pen = p.pen_data;
  p.frame_mode = 0;
  p.line_mode = line_mode;
  p.pen_data = 2;
  bare_plot({}, values, true, from, to, n, p);
  p.frame_mode = frame;
  p.line_mode = mode;
  p.pen_data = pen;
}

// Takes over the interval and the tick spacing together, so that the ticks fit the new range. Axis
// text, decimals and the other settings of the target axis stay its own.
void copy_range(axis_object& to, const axis_object& from) {
  to.data_min = from.data_min;
  to.data_max = from.data_max;
  to.tick_length = from.tick_length;
}

}  // namespace

// Turns tan(Psi) and cos(Delta) into pseudo n and k point by point, at the one angle of incidence
// the exchange data carries. Range, point count and unit are passed on unchanged.
nk_exchange_data pseudo_nk_exchange_data(const tanpsi_cosdelta_exchange& data) {
  nk_exchange_data nk;
  nk.min = data.min;
  nk.max = data.max;
  nk.no_points = data.no_points;
  nk.spectral_unit = data.spectral_unit;
  // The shortest of the three lengths limits the loop: 100 announced points with 80 tan(Psi)
  // values give 80 results. A negative count is raised to 0 before the cast.
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(0, data.no_points)), data.tanpsi.size(),
                                  data.cosdelta.size()});
  nk.n.assign(n, 0.0f);
  nk.k.assign(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    // Interpolation or rounding can push the cosine slightly past 1, and the square root of a
    // negative number would give NaN. The sine comes out non-negative since the cosine carries no
    // sign of Delta: cos = 0 gives sin = 1, which is Delta = 90 degrees and not 270.
    const float c = std::clamp(data.cosdelta[i], -1.0f, 1.0f);
    pseudo_optical_constants(data.tanpsi[i], c, std::sqrt(1.0f - c * c), data.angle_of_incidence, nk.n[i], nk.k[i]);
  }
  return nk;
}

void TEllipsometry::do_plot(drawing_surface& /*canvas*/) {
  if (translating()) {
    plotpara->translate(::translate);
    plotpara_delta->translate(::translate);
  }
  // Measured Psi and Delta have no counterpart in the amplitude types.
  const bool measured = !(measured_degrees_ && (shown_display_type() == 10 || shown_display_type() == 11));
  // In each graph the simulated curve goes first with the plot's own frame mode. The measured
  // curve follows with frame mode 0 and is laid over it in the same axes.
  bare_plot({}, y_data, true, min, max, no_points, *plotpara);
  if (measured) measured_curve(psi_exp, exp_min, exp_max, no_exp_points, *plotpara, 1);
  bare_plot({}, delta_sim, true, min, max, no_points, *plotpara_delta);
  if (measured) measured_curve(delta_exp, exp_min, exp_max, no_exp_points, *plotpara_delta, 3);
}

void TEllipsometry::lock_delta_ranges(bool x_axis, bool y_axis) {
  if (x_axis) copy_range(*plotpara_delta->x_axis, *plotpara->x_axis);
  if (y_axis) copy_range(*plotpara_delta->y_axis, *plotpara->y_axis);
}

// With locked graphs the values of all four curves are pooled, so that one range holds both Psi
// and Delta: Psi from 10 to 45 and Delta from 0 to 180 are scaled as 0 to 180. Both axes are then
// rescaled, whatever the arguments ask for. Unlocked graphs are left to the base class.
void TEllipsometry::auto_scale_graphics(bool x_axis, bool y_axis) {
  if (!lock_graphics) return TSpectrum_simulation::auto_scale_graphics(x_axis, y_axis);
  std::vector<float> all;
  for (const std::vector<float>* v : {&y_data, &psi_exp, &delta_sim, &delta_exp}) all.insert(all.end(), v->begin(), v->end());
  graph_auto_scale(*plotpara, true, true, std::min({min, max, exp_min, exp_max}), std::max({min, max, exp_min, exp_max}),
                   all.data(), static_cast<std::int32_t>(all.size()));
  lock_delta_ranges(true, true);
  redraw_field(*this);
}

void TEllipsometry::move_graphic_view(int dx, int dy) {
  graph_move(*plotpara, dx, dy);
  // Just the axis that moved is copied, so a purely horizontal shift leaves the y range of the
  // Delta graph alone.
  if (lock_graphics) lock_delta_ranges(dx != 0, dy != 0);
  redraw_field(*this);
}

void TEllipsometry::zoom_graphic_view(bool in) {
  graph_key_zoom(*plotpara, zoom_x, in);
  // The key zoom acts on one axis, chosen by zoom_x, and the lock passes on that same axis.
  if (lock_graphics) lock_delta_ranges(zoom_x, !zoom_x);
  redraw_field(*this);
}

// Outside the axes zooming in opens the plot parameters, zooming out
// toggles the direct plot.
void TEllipsometry::mouse_zoom_graphic_view(int x, int y, unsigned shift, bool in) {
  const mouse_zoom_result r = graph_mouse_zoom(*plotpara, x, y, shift, in);
  if (r == mouse_zoom_result::ignored) return;
  if (r != mouse_zoom_result::outside) {
    if (lock_graphics) lock_delta_ranges(true, true);
  } else if (in) {
    edit_plotparameters();
  } else {
    direct_plot_on_paint = !direct_plot_on_paint;
  }
  redraw_field(*this);
}

void TEllipsometry::rescale_graph(int x_scale, int x_move, int y_scale, int y_move) {
  TSpectrum_simulation::rescale_graph(x_scale, x_move, y_scale, y_move);
  lock_delta_ranges(true, true);
}

// Goes back to the backup copies. For Delta, edit_delta_plotparameters renews that copy after an
// accepted dialog, so a later restore keeps the accepted settings and drops zooming and shifting
// done since.
void TEllipsometry::restore_graphics_parameters() {
  plotpara->copy_from_object(*plotpara_bu);
  plotpara_delta->copy_from_object(*plotpara_delta_bu);
  redraw_field(*this);
}

void TEllipsometry::set_spectrum_axis() {
  TSpectrum_simulation::set_spectrum_axis();
  // The base class call may come before the Delta plot exists, hence the null test. The drawing's
  // switch against automatic titles leaves the Delta axis text as it is.
  if (!plotpara_delta || drawing().skip_automatic_graphics_title_generation) return;
  set_spectral_axis_texts(*plotpara_delta->x_axis, spectral_unit);
}

std::string TEllipsometry::cursor_position(float x, float y) {
  // The position arrives as fractions of the field with y counted downwards, while the plot counts
  // upwards: y = 0.25 in a field of height 100 becomes 75. Where both graphs cover the point, the
  // Psi graph answers first.
  const float x_mm = x * reasonable_field_width(), y_mm = (1.0f - y) * reasonable_field_height();
  std::string text = cursor_text(*plotpara, x_mm, y_mm);
  if (text.empty()) text = cursor_text(*plotpara_delta, x_mm, y_mm);
  return text;
}

void TEllipsometry::edit_delta_plotparameters() {
  if (edit_plot_parameters_until_valid(*plotpara_delta).value_or(false)) plotpara_delta_bu->copy_from_object(*plotpara_delta);
  redraw_field(*this);
}

void TEllipsometry::set_display_axis_texts() {
  struct texts {
    const char *both, *psi, *delta;
  };
  // Indexed by spectrum_type, so the order of the rows must not change. The empty rows 6 to 9 keep
  // the numbering, and for them the axis texts stay untouched.
  static const texts table[12] = {
      {"tan |Y|, cos |D|", "tan |Y|", "cos |D|"},
      {"|Y|, |D|", "|Y|", "|D|"},
      {"sin(2|Y|)cos(|D|),sin(2|Y|)sin(|D|)", "sin(2|Y|)cos(|D|)", "sin(2|Y|)sin(|D|)"},
      {"-cos(2|Y|),sin(2|Y|)cos(|D|)", "-cos(2|Y|)", "sin(2|Y|)cos(|D|)"},
      {"tan |Y|, sin |D|", "tan |Y|", "sin |D|"},
      {"Pseudo n, pseudo k", "Pseudo n", "Pseudo k"},
      {nullptr, nullptr, nullptr},
      {nullptr, nullptr, nullptr},
      {nullptr, nullptr, nullptr},
      {nullptr, nullptr, nullptr},
      {"Amplitude refl. coeff. (s-pol)", "Amplitude refl. coeff. real part (s-pol)",
       "Amplitude refl. coeff. imaginary part (s-pol)"},
      {"Amplitude refl. coeff. (p-pol)", "Amplitude refl. coeff. real part (p-pol)",
       "Amplitude refl. coeff. imaginary part (p-pol)"},
  };
  // The bound is tested before the table is read; types from 12 on have no row.
  if (spectrum_type >= 12 || !table[spectrum_type].both) return;
  const texts& t = table[spectrum_type];
  // A Delta plot without its own frame shares the axes of the Psi plot, whose y axis then has to
  // name both quantities.
  if (plotpara_delta->frame_mode == 0) {
    plotpara->y_axis->text = t.both;
  } else {
    plotpara->y_axis->text = t.psi;
    plotpara_delta->y_axis->text = t.delta;
  }
}

void TEllipsometry::exp_range_dialog() {
  const range_dialog_handler& handler = current_range_dialog_handler();
  if (!handler) return;
  range_dialog_request q;
  q.mode = 1;
  q.caption = "Range of measured data";
  const int decimals = plotpara->x_axis->decimals + 2;
  q.minimum = single_to_string(exp_min, 10, decimals);
  q.maximum = single_to_string(exp_max, 10, decimals);
  q.points = std::to_string(no_exp_points);
  q.unit = spectral_unit;
  // The entries are for display only and nothing is written back to the spectrum. The unit
  // returned by the dialog is merely compared with the simulation's unit, and a difference leads
  // to a warning.
  q.editors_enabled = false;
  const auto entries = handler(q);
  if (!entries) return;
  const auto chosen = check_range_entries(1, *entries);
  if (chosen && chosen->unit != spectral_unit)
    user_interaction_service().show_message(
        object_name, "Warning!\n\rSpectral units of experimental data and simulation do not match!");
}

// Samples the measured curves on the simulation's grid, not on the measured one, so the result has
// no_points values between min and max. Only types 0 and 1 can be expressed as tan(Psi) and
// cos(Delta); others give a message and no data.
std::optional<tanpsi_cosdelta_exchange> TEllipsometry::generate_vav_object() {
  if (spectrum_type != 0 && spectrum_type != 1) {
    user_interaction_service().show_message(
        object_name, "Error: The current settings do not allow to store tan(Psi) and cos(Delta) in a VAV object!");
    return std::nullopt;
  }
  tanpsi_cosdelta_exchange v;
  v.min = min;
  v.max = max;
  v.no_points = no_points;
  v.spectral_unit = spectral_unit;
  v.angle_of_incidence = incidence_angle;
  v.tanpsi.resize(static_cast<std::size_t>(std::max(0, no_points)));
  v.cosdelta.resize(v.tanpsi.size());
  constexpr double degree = std::numbers::pi / 180.0;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    float t = psi_exp_interpol(x), c = delta_exp_interpol(x);
    // Type 0 already holds tan(Psi) and cos(Delta) and is passed through. Type 1 holds degrees:
    // Psi = 45 and Delta = 180 become 1 and -1.
    if (spectrum_type == 1) {
      t = static_cast<float>(std::tan(t * degree));
      c = static_cast<float>(std::cos(c * degree));
    }
    v.tanpsi[static_cast<std::size_t>(i)] = t;
    v.cosdelta[static_cast<std::size_t>(i)] = c;
  }
  return v;
}

vexor_object* TEllipsometry::generate_pseudo_material(bool assign_to_bottom_halfspace) {
  const auto exchange = generate_vav_object();
  if (!exchange) return nullptr;
  // The cast gives null for a missing list as well as for a list of another type. Past the
  // following check layer_stack is therefore known to exist, which the assignment to the bottom
  // halfspace relies on.
  auto* materials = layer_stack ? dynamic_cast<Tdf_list*>(layer_stack->the_df_list) : nullptr;
  if (!materials) {
    user_interaction_service().show_message(object_name, "No material list: the spectrum has no layer stack.");
    return nullptr;
  }
  const nk_exchange_data nk = pseudo_nk_exchange_data(*exchange);
  const auto name = user_interaction_service().input_box("Generate new material", "Name of new material: ",
                                                         "Ellipsometry result");
  // A cancelled dialog or a name of blanks ends here, before the material list has been changed.
  if (!name || trim(*name).empty()) return nullptr;
  vexor_object* material = materials->generate_new_material_from_vav(nk, trim(*name));
  if (material && assign_to_bottom_halfspace) layer_stack->assign_material_to_bottom_halfspace(material->object_name);
  return material;
}
