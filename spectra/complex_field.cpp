/*
 * Keeps a complex function as two parallel arrays on one equidistant grid, and edits, stores and
 * draws it for a form-based and a non-visual base class. Grid changes go through change_no_points,
 * which holds both arrays at the length no_points; reading by index and the scaling code rely on
 * that. Loading fills a separate record first and then moves it into the field. For drawing, the
 * real part's plot parameters lead: scaling, zooming and cutting act on them, and the imaginary
 * part's are copied or followed from them as its frame mode asks.
 */
#include "spectra/complex_field.h"

#include <utility>

#include "core/drawing_surface.h"
#include "core/object_stream.h"
#include "core/plot_engine.h"
#include "core/plot_navigation.h"
#include "core/word_table.h"
#include "spectra/field_graph.h"
#include "core/text_routines.h"

namespace {

// Only the x axis depends on the kind of field: its range matches the min and max the constructor
// leaves, so a new field shows its whole grid.
void set_default_complex_plot_parameters(xy_plotparameter_object& p, bool form_based) {
  p.title = "Title";
  p.title_height = 7;
  p.frame_mode = 1;
  p.line_mode = 1;
  p.grid_line_mode = 1;
  p.pen_data = 4;
  p.pen_frame = 1;
  p.pen_grid = 5;
  if (form_based)
    p.x_axis->set_layout("x-axis", "x-axis", "", 1, 0, 2, 1, 50, 200);
  else
    p.x_axis->set_layout("x-axis", "x-axis", "nm", 0, 200, 2500, 500, 50, 200);
  p.y_axis->set_layout("y-axis", "y-axis", "", 1, -2, 2, 1, 35, 150);
}

}  // namespace

template <class Field>
basic_complex_field<Field>::basic_complex_field(std::string name)
    : Field(std::move(name)),
      plotpara_real(std::make_unique<xy_plotparameter_object>()),
      plotpara_real_bu(std::make_unique<xy_plotparameter_object>()),
      plotpara_imag(std::make_unique<xy_plotparameter_object>()),
      plotpara_imag_bu(std::make_unique<xy_plotparameter_object>()) {
  this->type_spec = type_name_complex_field;
  // Set directly, so the two assign calls below must use the same 20 to keep arrays and count in
  // step.
  this->no_points = 20;
  this->spectral_unit = spec_unit_type::nanometer;
  // The form-based field keeps 0 and 1 from the member initialisers.
  if constexpr (!form_based) {
    min = 200.0f;
    max = 2500.0f;
  }
  real_data.assign(20, 1.0f);
  imag_data.assign(20, 0.0f);
  set_default_complex_plot_parameters(*plotpara_real, form_based);
  plotpara_real_bu->copy_from_object(*plotpara_real);
  plotpara_imag->copy_from_object(*plotpara_real);
  // The changes come after the copy, which would overwrite them, and before the backup is taken,
  // so that restore_graphics_parameters brings back the imaginary part's own pen and frame mode.
  plotpara_imag->frame_mode = 0;
  plotpara_imag->line_mode = 1;
  plotpara_imag->pen_data = 2;
  plotpara_imag_bu->copy_from_object(*plotpara_imag);
}

template <class Field>
basic_complex_field<Field>::~basic_complex_field() = default;

template <class Field>
bool basic_complex_field<Field>::set_data(float new_min, float new_max, std::vector<float> re, std::vector<float> im) {
  // Checked before the first assignment, so a refusal leaves the field as it was. The upper bound
  // keeps the cast to a 32-bit count exact.
  if (re.size() != im.size() || re.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  min = new_min;
  max = new_max;
  // Called even though the arrays are replaced right after: it carries the new count to the base
  // class and to overrides in derived classes.
  change_no_points(static_cast<std::int32_t>(re.size()));
  real_data = std::move(re);
  imag_data = std::move(im);
  return true;
}

template <class Field>
void basic_complex_field<Field>::change_no_points(std::int32_t n) {
  if (n < 0) n = 0;
  // The array lengths are compared too, so a call with the present count still repairs arrays that
  // are out of step with it.
  if (n == this->no_points && real_data.size() == static_cast<std::size_t>(n) &&
      imag_data.size() == static_cast<std::size_t>(n))
    return;
  Field::change_no_points(n);
  // Values stay at their index, not at their x position: going from 3 to 5 points turns 1, 2, 3
  // into 1, 2, 3, 0, 0.
  real_data.resize(static_cast<std::size_t>(n), 0.0f);
  imag_data.resize(static_cast<std::size_t>(n), 0.0f);
}

template <class Field>
bool basic_complex_field<Field>::do_range_dialog(int mode) {
  const auto r = run_range_dialog(mode, min, max, this->no_points, this->spectral_unit,
                                  plotpara_real->x_axis->decimals + 2);
  // Cancel leaves before anything is assigned.
  if (!r) return false;
  this->spectral_unit = r->unit;
  if (mode == 0) {
    min = r->minimum;
    max = r->maximum;
    if (r->points != this->no_points) change_no_points(r->points);
  }
  set_spectrum_axis();
  return true;
}

template <class Field>
void basic_complex_field<Field>::set_range(float new_min, float new_max, std::int32_t n, spec_unit_type unit) {
  min = new_min;
  max = new_max;
  change_no_points(n);
  // Must precede set_spectrum_axis, which takes the axis texts from the unit.
  this->spectral_unit = unit;
  set_spectrum_axis();
}

template <class Field>
void basic_complex_field<Field>::set_spectrum_axis() {
  if (drawing().skip_automatic_graphics_title_generation) return;
  set_spectral_axis_texts(*plotpara_real->x_axis, this->spectral_unit);
}

template <class Field>
void basic_complex_field<Field>::restore_graphics_parameters() {
  plotpara_real->copy_from_object(*plotpara_real_bu);
  plotpara_imag->copy_from_object(*plotpara_imag_bu);
  redraw_field(*this);
}

template <class Field>
float basic_complex_field<Field>::reasonable_field_width() {
  return plotpara_real->reasonable_width();
}

template <class Field>
float basic_complex_field<Field>::reasonable_field_height() {
  return plotpara_real->reasonable_height();
}

template <class Field>
bool basic_complex_field<Field>::fill_field(const std::string& field_name, int np, float minimum, float maximum,
                                            spec_unit_type unit, std::vector<float>& f) {
  if (!function_string_names(field_name, this->object_name)) return false;
  const std::string quantity = lower_case(argument_from_function_string(field_name));
  const bool real = quantity == "real part";
  // True without touching f: the name was this field's, only the quantity is unknown.
  if (!real && quantity != "imaginary part") return true;
  f.assign(np > 0 ? static_cast<std::size_t>(np) : 0, 0.0f);
  for (int k = 0; k < np; ++k) {
    float re = 0.0f, im = 0.0f;
    // The position is in the caller's unit and goes through the wavenumber, because interpol
    // converts that to the field's own unit. A field kept in nanometer can thus fill a grid given
    // in another unit.
    interpol(wavenumber_from_spectral_position(fill_position(k, np, minimum, maximum), unit), re, im);
    f[static_cast<std::size_t>(k)] = real ? re : im;
  }
  return true;
}

// Fills only the record and leaves the field's own data alone, so reading that is broken off by an
// exception does not leave a half-loaded field. The order of the reads must match
// write_complex_record.
template <class Field>
void basic_complex_field<Field>::read_complex_record(object_stream& s, complex_field_record& r) {
  this->read_field_record(s, r.base, 8);
  const auto n = static_cast<std::size_t>(r.base.field.no_points);
  r.min = s.read_f32();
  r.max = s.read_f32();
  // Stands before the resizes so that the count is checked against the stream before memory is
  // claimed for it. A point takes two Singles of 4 bytes, so 1000 points need 8000 bytes.
  s.require(n, 8, "the values of a complex field");
  r.real_data.resize(n);
  r.imag_data.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    r.real_data[i] = s.read_f32();
    r.imag_data[i] = s.read_f32();
  }
  r.plotpara_real = std::make_unique<xy_plotparameter_object>();
  r.plotpara_real->load_config(s);
  r.plotpara_imag = std::make_unique<xy_plotparameter_object>();
  r.plotpara_imag->load_config(s);
  for (std::int32_t& v : r.sizes) v = s.read_i32();
  // Read only to move the stream past the field's block; the value is not used.
  s.read_u8();  // end mark
}

// Moves the arrays out of the record, so a record can be applied only once. The plot parameters
// are copied into the existing objects, which keeps pointers to them valid.
template <class Field>
void basic_complex_field<Field>::apply_complex_record(complex_field_record& r) {
  this->apply_field_record(r.base);
  min = r.min;
  max = r.max;
  real_data = std::move(r.real_data);
  imag_data = std::move(r.imag_data);
  plotpara_real->copy_from_object(*r.plotpara_real);
  plotpara_imag->copy_from_object(*r.plotpara_imag);
  // The indices follow the order in which write_complex_record lists the six numbers.
  x_size = r.sizes[0];
  x_decimals = r.sizes[1];
  real_size = r.sizes[2];
  real_decimals = r.sizes[3];
  imag_size = r.sizes[4];
  imag_decimals = r.sizes[5];
}

template <class Field>
void basic_complex_field<Field>::write_complex_record(object_stream& s) {
  this->write_field_record(s);
  s.write_f32(min);
  s.write_f32(max);
  for (std::int32_t i = 0; i < this->no_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // A missing value is written as 0, so that exactly no_points pairs go out whatever the array
    // lengths; a reader counts on that number to find the plot parameters behind them.
    s.write_f32(k < real_data.size() ? real_data[k] : 0.0f);
    s.write_f32(k < imag_data.size() ? imag_data[k] : 0.0f);
  }
  plotpara_real->store_config(s);
  plotpara_imag->store_config(s);
  for (std::int32_t v : {x_size, x_decimals, real_size, real_decimals, imag_size, imag_decimals}) s.write_i32(v);
  s.write_u8(1);
}

template <class Field>
void basic_complex_field<Field>::load_config(object_stream& s) {
  complex_field_record r;
  read_complex_record(s, r);
  apply_complex_record(r);
}

template <class Field>
void basic_complex_field<Field>::store_config(object_stream& s) {
  write_complex_record(s);
}


// ----- the two graphs -----

template <class Field>
void basic_complex_field<Field>::do_plot(drawing_surface& /*canvas*/) {
  if (translating()) {
    plotpara_real->translate(::translate);
    plotpara_imag->translate(::translate);
  }
  bare_plot({}, real_data, true, min, max, this->no_points, *plotpara_real);
  // Without range only the place and length of the axis are taken over, and the target keeps its
  // own data range and decimals.
  const auto follow = [](axis_object& to, const axis_object& from, bool range) {
    to.offset = from.offset;
    to.len = from.len;
    if (!range) return;
    to.data_min = from.data_min;
    to.data_max = from.data_max;
    to.decimals = from.decimals;
  };
  // Done at every drawing, so in this mode changes made to the imaginary part's axis ranges do not
  // last.
  if (plotpara_imag->frame_mode == 0) {
    follow(*plotpara_imag->x_axis, *plotpara_real->x_axis, true);
    follow(*plotpara_imag->y_axis, *plotpara_real->y_axis, true);
  } else if (imag_own_axis()) {
    follow(*plotpara_imag->x_axis, *plotpara_real->x_axis, true);
    // The y axis lines up with the real part's frame but keeps its own range, as the two parts may
    // differ widely in size.
    follow(*plotpara_imag->y_axis, *plotpara_real->y_axis, false);
  }
  bare_plot({}, imag_data, true, min, max, this->no_points, *plotpara_imag);
}

template <class Field>
void basic_complex_field<Field>::scale_axes(bool scale_x, bool scale_y) {
  xy_plotparameter_object& re = *plotpara_real;
  xy_plotparameter_object& im = *plotpara_imag;
  if (scale_x) autoscale_axis(*re.x_axis, min, max);
  const auto n = static_cast<std::int32_t>(real_data.size());
  if (!imag_own_axis()) {
    if (scale_y) {
      // One y axis serves both parts, so its range must cover both: real values from 1 to 3 and
      // imaginary ones from -0.5 to 0.2 are scaled from -0.5 to 3.
      std::vector<float> both(real_data);
      both.insert(both.end(), imag_data.begin(), imag_data.end());
      float lo = 0.0f, hi = 0.0f;
      value_range(both.data(), static_cast<int>(both.size()), lo, hi);
      at_least_5_mm(*re.x_axis);
      at_least_5_mm(*re.y_axis);
      autoscale_axis(*re.y_axis, lo, hi);
    }
    // Runs even when neither axis is scaled. The copy takes over frame mode and pen as well, so
    // both are set again after it; a frame mode other than 10 ends as 0.
    im.copy_from_object(re);
    im.frame_mode = 0;
    im.pen_data = 2;
    return;
  }
  at_least_5_mm(*re.x_axis);
  at_least_5_mm(*re.y_axis);
  // Copied after the length correction above, and also when only y is scaled, so that both parts
  // keep the same x axis.
  im.x_axis->copy_from_object(*re.x_axis);
  if (scale_y) {
    float lo = 0.0f, hi = 0.0f;
    value_range(real_data.data(), n, lo, hi);
    autoscale_axis(*re.y_axis, lo, hi);
    // n is the length of real_data, which is valid here only because both arrays have equal
    // length.
    value_range(imag_data.data(), n, lo, hi);
    autoscale_axis(*im.y_axis, lo, hi);
  }
}

template <class Field>
void basic_complex_field<Field>::auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) {
  scale_axes(scale_x_axis, scale_y_axis);
  redraw_field(*this);
}

// The pointers are not owned and serve for the call at hand. Without its own axis the imaginary
// part is left out, as moving or zooming the real part's axes is enough in frame mode 0: do_plot
// copies them.
template <class Field>
std::vector<xy_plotparameter_object*> basic_complex_field<Field>::views() const {
  if (imag_own_axis()) return {plotpara_real.get(), plotpara_imag.get()};
  return {plotpara_real.get()};
}

template <class Field>
void basic_complex_field<Field>::move_graphic_view(int dx, int dy) {
  field_move(*this, views(), dx, dy);
}

template <class Field>
void basic_complex_field<Field>::zoom_graphic_view(bool in) {
  // Zooming out keeps the tick length of a y axis.
  field_key_zoom(*this, views(), this->zoom_x, in, in || this->zoom_x);
}

template <class Field>
void basic_complex_field<Field>::mouse_zoom_graphic_view(int x, int y, unsigned shift, bool in) {
  // The callback calls the virtual edit_plotpara_real, so a derived class's replacement is the one
  // that opens.
  field_mouse_zoom(*this, views(), x, y, shift, in, this->direct_plot_on_paint, [this] { edit_plotpara_real(); });
}

template <class Field>
void basic_complex_field<Field>::rescale_graph(int x_scale, int x_move, int y_scale, int y_move) {
  // Starts from the full data range, so the cut-out is relative to the whole graph and repeated
  // calls do not add up. Unlike auto_scale_graphics, this does not redraw.
  scale_axes(true, true);
  graph_cut_out(*plotpara_real, x_scale, x_move, y_scale, y_move);
  if (!imag_own_axis()) {
    // Needed again although scale_axes has just copied: that copy was made before the cut.
    plotpara_imag->copy_from_object(*plotpara_real);
    plotpara_imag->frame_mode = 0;
    plotpara_imag->pen_data = 2;
  } else {
    plotpara_imag->x_axis->copy_from_object(*plotpara_real->x_axis);
    // The same cut is applied to the imaginary part's own range, so both curves show the same
    // share of their axes.
    cut_out_axis(*plotpara_imag->y_axis, y_scale, y_move);
  }
}

template <class Field>
std::string basic_complex_field<Field>::cursor_position(float x, float y) {
  float w = 0.0f, h = 0.0f;
  if constexpr (form_based) {
    w = reasonable_field_width();
    h = reasonable_field_height();
  } else {
    w = drawing().pagewidth;
    h = drawing().pageheight;
  }
  // x and y are fractions of the page, and y is turned round: with h = 200, y = 0.25 gives py =
  // 150.
  const float px = x * w, py = (1.0f - y) * h;
  std::string text = cursor_text(*plotpara_real, px, py);
  // The imaginary part is asked only when the real part's graph has no text for the point, so the
  // real part wins where both graphs overlap.
  if (text.empty()) text = cursor_text(*plotpara_imag, px, py);
  return text;
}

template <class Field>
void basic_complex_field<Field>::edit_plotparameters() {
  edit_plotpara_real();
  redraw_field(*this);
}

template <class Field>
void basic_complex_field<Field>::edit_plotpara_real() {
  field_edit_plot_parameters(*this, *plotpara_real, *plotpara_real_bu);
}

template <class Field>
void basic_complex_field<Field>::edit_plotpara_imag() {
  field_edit_plot_parameters(*this, *plotpara_imag, *plotpara_imag_bu);
}

// The member definitions are visible only here, so a further base class needs its own
// instantiation line beside these two.
template class basic_complex_field<Tgeneric_field>;
template class basic_complex_field<nv_generic_field>;

Tgeneric_complex_field::Tgeneric_complex_field(std::string name)
    : basic_complex_field<Tgeneric_field>(std::move(name)) {}

nv_generic_complex_field::nv_generic_complex_field(std::string name)
    : basic_complex_field<nv_generic_field>(std::move(name)) {}
