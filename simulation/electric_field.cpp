/*
 * Computes how strongly light penetrates a layer stack, as one depth profile per spectral
 * position, and derives the absorbed power per depth from the same field. A recalculation prepares
 * the stack, keeps its entries in R_ with the incidence medium first, and then for each spectral
 * position updates the dielectric functions, builds the transfer matrices and evaluates every
 * depth point. That order is binding, because the index and field routines read what the previous
 * step left in the layers and in the members. The virtual recompute turns the field modulus into
 * the stored value, which is where the absorption distribution differs. Depths are micrometres on
 * the grid and in the plot but centimetres inside the optics.
 */
#include "simulation/electric_field.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/drawing_surface.h"
#include "core/generations.h"
#include "core/graphic_primitives.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/workbook_service.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "simulation/local_absorption.h"
#include "simulation/growth_monitors.h"
#include "simulation/propagation_factors.h"
#include "spectra/field_graph.h"

namespace {

using cd = std::complex<double>;
constexpr double pi = std::numbers::pi;

// Square root with a non-negative imaginary part.
cd imag_sqrt(cd z) {
  // std::sqrt returns the root with a non-negative real part, so a negative imaginary part in z
  // gives a root in the lower half plane. Example: z = 3 - 4i gives 2 - i, which is turned into -2
  // + i. With phases written as exp(i 2 pi nu q d), this sign makes a wave decay, not grow, along
  // its direction of travel.
  cd r = std::sqrt(z);
  if (r.imag() < 0.0) r = -r;
  return r;
}

bool is_halfspace(const simple_layer* l) { return l->type_id == halfspace_id; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

TElectric_field_distribution::TElectric_field_distribution(std::string name) : Tcollector_main(std::move(name)) {
  // The depth grid starts as 200 zero values from -1 to 5 micrometres, and the x axis gets the
  // same limits, so an uncalculated object already plots consistently.
  type_spec = "Electric field distribution";
  set_data(-1.0f, 5.0f, std::vector<float>(200, 0.0f));
  spectral_unit = spec_unit_type::none;
  xy_plotparameter_object& p = *plotpara;
  p.title = "Field distribution";
  p.x_axis->decimals = 0;
  p.x_axis->tick_length = 1.0f;
  p.x_axis->data_min = -1.0f;
  p.x_axis->data_max = 5.0f;
  p.x_axis->text = "z";
  p.x_axis->unit_str = "|m|m";
  p.y_axis->decimals = 1;
  p.y_axis->tick_length = 0.5f;
  p.y_axis->data_min = 0.0f;
  p.y_axis->data_max = 2.0f;
  p.y_axis->unit_str.clear();
  p.y_axis->text = "Electric field amplitude";
  // A virtual call during construction reaches this class's version even when a subclass overrides
  // it, so a subclass with controls of its own has to fill them in its own constructor.
  parameters_to_controls();
}

TElectric_field_distribution::~TElectric_field_distribution() = default;

// The label is a copy of the name taken at this moment; renaming the stack later does not change
// it. A null stack detaches the distribution and empties the label.
void TElectric_field_distribution::set_layer_stack(Tlayer_controller* stack) {
  layer_stack = stack;
  stack_name = stack ? stack->object_name : std::string();
}

bool TElectric_field_distribution::delete_ok(vexor_object& object) {
  // Only the attached stack is refused here. For any other object the collector decides, so its
  // own reasons for a veto stay in force.
  if (layer_stack && static_cast<vexor_object*>(layer_stack) == &object) {
    show_error_message("Object cannot be deleted. It is used by the distribution " + object_name + ".");
    return false;
  }
  return Tcollector_main::delete_ok(object);
}

// ---------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------

void TElectric_field_distribution::controls_to_parameters() {
  // Each unreadable entry is reported and replaced by a fallback: 0 for the angle and the depth
  // limits, 200 for the number of points. An angle that can be read but lies out of range is
  // reported and still stored.
  float v = 0.0f;
  if (!number_from_string(angle_editor, v)) {
    angle = 0.0f;
    show_error_message("Check angle of incidence!");
  } else {
    angle = v;
    if (angle < 0.0f) show_error_message("Error: Angle of incidence negative");
    if (angle > 180.0f) show_error_message("Error: Angle of incidence larger than 180\xC2\xB0!");
    flip_stack = angle > 90.0f && angle <= 180.0f;
  }
  // Any selection other than 1, including none, counts as s polarisation.
  polarization = polarization_editor == 1 ? 1 : 0;
  float zmin = min, zmax = max;
  if (!number_from_string(z_min_editor, zmin)) {
    zmin = 0.0f;
    show_error_message("Check z_min!");
  }
  if (!number_from_string(z_max_editor, zmax)) {
    zmax = 0.0f;
    show_error_message("Check z_max!");
  }
  float points = 0.0f;
  std::int32_t np = 200;
  // Accepts whole numbers from 1 to below ten million. The upper limit is tested before the cast,
  // so the conversion to a 32-bit integer cannot overflow; entries such as 0 or 2.5 leave np at
  // 200.
  if (number_from_string(z_points_editor, points) && points >= 1.0f && points < 1e7f && points == std::floor(points))
    np = static_cast<std::int32_t>(points);
  else
    show_error_message("Check number of points!");
  min = zmin;
  max = zmax;
  change_no_points(np);
}

void TElectric_field_distribution::parameters_to_controls() {
  // Singles in full precision, so that reading the texts back changes nothing.
  angle_editor = general_number_text(angle, 7);
  polarization_editor = polarization;
  z_min_editor = general_number_text(min, 7);
  z_max_editor = general_number_text(max, 7);
  z_points_editor = std::to_string(no_points);
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

int TElectric_field_distribution::calc_index_of_layer(float z) {
  // Walks from the exit side and adds up thicknesses until the sum reaches z. Example with R_ =
  // air, 0.5 um, 1 um, glass: z = 1.2e-4 cm passes entry 2 (sum 1e-4) and stops at entry 1 (sum
  // 1.5e-4). A depth exactly on a boundary belongs to the entry on its exit side, so z = 0 yields
  // the exit medium.
  const int N = static_cast<int>(R_.size());
  if (z < 0.0f) return N - 1;
  int i = N - 1;
  double s = 0.0;
  while (s < z && i > 0) {
    --i;
    // A halfspace has no usable thickness; setting the sum to 2 z, which exceeds any positive z,
    // ends the search in it.
    if (is_halfspace(R_[static_cast<std::size_t>(i)])) s = 2.0 * z;
    else s += R_[static_cast<std::size_t>(i)]->thickness;
  }
  return i;
}

// The plain field distribution stores the modulus unchanged; subclasses override this to store a
// derived quantity.
float TElectric_field_distribution::recompute(float /*z*/, float /*wn*/, float ab) { return ab; }

void TElectric_field_distribution::update_materials(float wavenumber) {
  // Leaves the values in each layer's re_epsilon and im_epsilon, where q_of and init_calc pick
  // them up. It therefore has to run for each new wavenumber before them. The angle of incidence
  // enters later, through q_of.
  for (simple_layer* l : R_) l->update_dielectric_functions(wavenumber, 0.0f);
}

std::complex<double> TElectric_field_distribution::q_of(int j) const {
  // Only the squared sine is used, so 100 degrees gives the same result as 80. Example: 30 degrees
  // from air (eps 1) into eps 2.25 gives S = 0.25 and q = sqrt(2), about 1.414.
  const double S = std::pow(std::sin(angle * pi / 180.0), 2);
  const simple_layer* l = R_[static_cast<std::size_t>(j)];
  const cd eps(l->re_epsilon, l->im_epsilon);
  return imag_sqrt(eps - S * static_cast<double>(R_.front()->re_epsilon));
}

// ---------------------------------------------------------------------------
// Transfer matrices (2 x 2, complex, stored row by row [11, 12, 21, 22])
//   interface i | i+1:  I_i = (1/t) [[1, r], [r, 1]],
//     r = (Y_i - Y_{i+1}) / (Y_i + Y_{i+1}), t = 2 Y_i / (Y_i + Y_{i+1}),
//     Y_j = q_j (s) or eps_j / q_j (p)
//   layer i:  P_i = diag(exp(-i delta_i), exp(i delta_i)), delta_i = 2 pi nu d_i q_i
//   M(i) = I_i P_{i+1} I_{i+1} ... P_{N-2} I_{N-2},  M(N-1) = 1
//   exit medium amplitudes (t0m, 0), t0m = 1 / M(0)_11 (unit incident wave)
//   depth z in entry i, Delta from its exit-side boundary, phi = exp(i 2 pi nu q_i Delta):
//   (a, b) = diag(1/phi, phi) M(i) (t0m, 0),  |E| = |a + b| (s);
//   p: |E| = cos theta_0 sqrt(|a + b|^2 + |xi / q_i|^2 |a - b|^2), the normal
//   component included (field_squared) and the field taken relative to the
//   incident wave's, cos theta_0 = |q_0| / |sqrt(eps_0)|
// ---------------------------------------------------------------------------

namespace {
using m2 = std::array<cd, 4>;
// Matrix product a times b in the row-by-row layout. The factors do not commute, so the order of
// the arguments matters.
m2 mul(const m2& a, const m2& b) {
  return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3]};
}
const m2 identity{cd(1), cd(0), cd(0), cd(1)};
}  // namespace

// Fills partial_, t0m_ and wn_ for calc_alpha_beta at one wavenumber. R_ must be filled and its
// dielectric functions updated for the same wavenumber. False means that hardly any amplitude
// reaches the exit medium, and the caller then must not use the matrices.
bool TElectric_field_distribution::init_calc(float wavenumber) {
  const int N = static_cast<int>(R_.size());
  wn_ = wavenumber;
  listprop_.assign(static_cast<std::size_t>(N), identity);
  listinter_.assign(static_cast<std::size_t>(N), identity);
  std::vector<cd> q(static_cast<std::size_t>(N)), Y(static_cast<std::size_t>(N));
  for (int j = 0; j < N; ++j) {
    q[static_cast<std::size_t>(j)] = q_of(j);
    const simple_layer* l = R_[static_cast<std::size_t>(j)];
    const cd eps(l->re_epsilon, l->im_epsilon);
    const cd qj = q[static_cast<std::size_t>(j)];
    // For p light q = 0 would divide by zero, which happens for a lossless entry exactly at its
    // critical angle; a very large admittance stands in for the limit.
    Y[static_cast<std::size_t>(j)] = polarization == 0 ? qj : (std::abs(qj) > 0.0 ? eps / qj : cd(1e10, 1e10));
  }
  for (int i = 0; i + 1 < N; ++i) {
    // Example at normal incidence from index 1 to 1.5: r = -0.2, t = 0.8 and f = 1.25, so the
    // matrix is 1.25, -0.25, -0.25, 1.25. With just these two media t0m_ becomes 1 / 1.25 = 0.8.
    // The guards on sum and t keep the quotients finite.
    const cd Yi = Y[static_cast<std::size_t>(i)], Yn = Y[static_cast<std::size_t>(i) + 1];
    const cd sum = Yi + Yn;
    const cd r = std::abs(sum) > 0.0 ? (Yi - Yn) / sum : cd(1.0);
    const cd t = std::abs(sum) > 0.0 ? 2.0 * Yi / sum : cd(1.0);
    const cd f = std::abs(t) > 0.0 ? 1.0 / t : cd(1e10);
    listinter_[static_cast<std::size_t>(i)] = {f, f * r, f * r, f};
    // Only the inner entries 1 to N-2 have a thickness to cross; the incidence and exit media keep
    // the identity.
    if (i > 0) {
      // Thickness in cm times wavenumber in 1/cm gives a pure number. Example: 100 nm = 1e-5 cm at
      // 20000 1/cm with q = 1.5 gives 2 pi times 0.3, about 1.885.
      const cd delta = 2.0 * pi * static_cast<double>(wavenumber) *
                       static_cast<double>(R_[static_cast<std::size_t>(i)]->thickness) * q[static_cast<std::size_t>(i)];
      listprop_[static_cast<std::size_t>(i)] = {std::exp(cd(0, -1) * delta), cd(0), cd(0), std::exp(cd(0, 1) * delta)};
    }
  }
  // partial products M(i), built from the exit side
  partial_.assign(static_cast<std::size_t>(N), identity);
  // Each new factor is multiplied from the left, so one pass from the exit side yields M(i) for
  // every entry and a depth point later needs only a lookup. The entry next to the exit medium
  // starts with its interface alone, because no layer lies behind that interface.
  m2 M = identity;
  for (int i = N - 2; i >= 0; --i) {
    if (i < N - 2) M = mul(listprop_[static_cast<std::size_t>(i) + 1], M);
    M = mul(listinter_[static_cast<std::size_t>(i)], M);
    partial_[static_cast<std::size_t>(i)] = M;
  }
  const cd m11 = N >= 2 ? partial_[0][0] : cd(1.0);
  // Scaling the exit amplitude by 1 / M(0)_11 makes the incident amplitude at the first boundary
  // equal to 1. Thick absorbing layers make M(0)_11 huge and t0m_ tiny; below 1e-8 the calculation
  // is given up.
  t0m_ = std::abs(m11) > 0.0 ? 1.0 / m11 : cd(0.0);
  return std::abs(t0m_) > 1e-8;
}

// Needs a successful init_calc for the current R_. Takes z in cm and returns the field modulus
// relative to the incident wave.
float TElectric_field_distribution::calc_alpha_beta(float z) {
  const int N = static_cast<int>(R_.size());
  const int i = calc_index_of_layer(z);
  // Removes the layers between the holding entry and the exit medium, leaving the distance from
  // the entry's exit-side boundary. In the example of 0.5 um over 1 um, z = 1.2e-4 cm gives 1.2e-4
  // - 1e-4 = 2e-5 cm. In the exit medium delta is z itself, zero or negative.
  double delta = z;
  if (i < N - 1)
    for (int j = i + 1; j <= N - 2; ++j) delta -= R_[static_cast<std::size_t>(j)]->thickness;
  const cd phi = std::exp(cd(0, 1) * 2.0 * pi * wn_ * q_of(i) * delta);
  const m2& M = partial_[static_cast<std::size_t>(i)];
  // Forward and backward amplitude at this depth. In the exit medium M is the identity, so b is 0
  // and just the transmitted wave remains.
  const cd a = M[0] * t0m_ / phi;
  const cd b = M[2] * t0m_ * phi;
  if (polarization != 1) return static_cast<float>(std::abs(a + b));
  // p: the tangential and the normal component, relative to the incident
  // wave's whole field (its tangential part is cos theta_0 = q_0 / n_0 of it)
  const simple_layer* l = R_[static_cast<std::size_t>(i)];
  const cd eps(l->re_epsilon, l->im_epsilon);
  const cd eps_0(R_.front()->re_epsilon, R_.front()->im_epsilon);
  // For a lossless incidence medium this is the cosine of the angle of incidence: 60 degrees in
  // air gives q_0 = 0.5 and cos_0 = 0.5. A vanishing eps_0 falls back to 1 to avoid a division by
  // zero.
  const double cos_0 = std::norm(eps_0) > 0.0 ? std::abs(q_of(0)) / std::sqrt(std::abs(eps_0)) : 1.0;
  return static_cast<float>(cos_0 * std::sqrt(field_squared(1, eps, q_of(i), a, b)));
}

// ---------------------------------------------------------------------------
// Recalculation
// ---------------------------------------------------------------------------

bool TElectric_field_distribution::stack_ready(bool new_preparation) {
  // Passing true skips the test of configuration_still_ok. The preparation has to come before the
  // size test and before recalc copies the list; at least two entries are required, an incidence
  // and an exit medium.
  if (!layer_stack) return false;
  if (!new_preparation && !configuration_still_ok) return false;
  if (!layer_stack->prepare_layer_list_new()) return false;
  return layer_stack->simple_layer_list.size() >= 2;
}

void TElectric_field_distribution::prepare_report_sheet() {
  // Clearing the sheet first keeps values of a longer earlier table from surviving beside the new
  // ones.
  if (!report_flag) return;
  workbook_service* book = report_window();
  if (!book) return;
  book->make_sure_sheet_exists("Last distribution");
  book->select_sheet("Last distribution");
  book->clear_sheet();
}

void TElectric_field_distribution::report_cell(int row, int col, double value) {
  if (!report_flag) return;
  if (workbook_service* book = report_window()) book->write_cell_number("Last distribution", row, col, value);
}

void TElectric_field_distribution::report_text(int row, int col, const std::string& text) {
  if (!report_flag) return;
  if (workbook_service* book = report_window()) book->write_cell_text("Last distribution", row, col, text);
}

float TElectric_field_distribution::spectral_position(int k) const {
  // Both end points are included. Example: 10 points from 200 to 800 put k = 3 at 400. A single
  // point sits at spec_min, which also avoids dividing by zero.
  if (spec_points > 1) return spec_min + (spec_max - spec_min) * static_cast<float>(k) / static_cast<float>(spec_points - 1);
  return spec_min;
}

void TElectric_field_distribution::add_profile(int /*k*/, float x_k) {
  // The position is rounded to the decimals of the parameter axis, so positions closer together
  // than that get the same text.
  std::string text = single_to_string(x_k, 10, p_axis->decimals);
  text.erase(0, text.find_first_not_of(' '));
  copy_to_new_object_3(text + " " + unitstring_from_unit(spec_unit), text);
}

void TElectric_field_distribution::finish_collection() {
  p_axis->unit_str = unitstring_from_unit(spec_unit);
  p_axis->text = "Spectral position";
  // The computed flag, set once profiles exist, is what lets do_plot draw the layer boundaries.
  sort();
  computed = true;
}

void TElectric_field_distribution::compute_interface_positions_reversed() {
  const int N = static_cast<int>(R_.size());
  // Entry k holds the depth of the incidence-side boundary of layer k, summed from the exit side
  // and converted from cm to micrometres. For air, 0.5 um, 1 um, glass the result is 0, 1.5, 1, 0.
  // Element 0 has no boundary of its own and stays at 0.
  interface_positions.assign(static_cast<std::size_t>(N), 0.0f);
  if (N < 1) return;
  interface_positions[static_cast<std::size_t>(N) - 1] = 0.0f;
  for (int k = N - 2; k >= 1; --k)
    interface_positions[static_cast<std::size_t>(k)] =
        interface_positions[static_cast<std::size_t>(k) + 1] + R_[static_cast<std::size_t>(k)]->thickness * 10000.0f;
}

void TElectric_field_distribution::recalc() {
  // If the stack cannot be prepared, the earlier profiles are left untouched, because clearing
  // happens only inside this branch.
  if (stack_ready(false)) {
    prepare_report_sheet();
    // The stack lists the exit side first in this reading, hence the reverse iterators. R_ holds
    // plain pointers and is taken anew after each preparation.
    R_.assign(layer_stack->simple_layer_list.rbegin(), layer_stack->simple_layer_list.rend());
    clearlist();
    // Reading the texts and writing them back replaces a rejected entry in the window by the value
    // that is really used.
    controls_to_parameters();
    parameters_to_controls();
    y_data.assign(static_cast<std::size_t>(no_points), 0.0f);
    for (int k = 0; k < spec_points; ++k) {
      const float x_k = spectral_position(k);
      // Table layout: spectral positions in row 1 from column 2, depths in column 1 from row 2,
      // and the value of point j in profile k at row j + 2, column k + 2.
      report_cell(1, k + 2, x_k);
      const float nu = convert_to_wn(x_k, spec_unit);
      update_materials(nu);
      if (!init_calc(nu)) {
        show_error_message("Transmittance too low!");
        // A failed position still yields a profile, of zeros, so the number of curves matches
        // spec_points. Without the fill the values of the previous position would be collected
        // again.
        std::fill(y_data.begin(), y_data.end(), 0.0f);
      } else {
        for (int j = 0; j < no_points; ++j) {
          const float z = depth_point(j);
          // The grid is in micrometres while thicknesses and wavenumbers use cm, so 1.2 um is
          // passed on as 1.2e-4 cm.
          const float y = recompute(z / 10000.0f, nu, calc_alpha_beta(z / 10000.0f));
          y_data[static_cast<std::size_t>(j)] = y;
          report_cell(j + 2, 1, z);
          report_cell(j + 2, k + 2, y);
        }
      }
      listprop_.clear();
      listinter_.clear();
      add_profile(k, x_k);
    }
    finish_collection();
    compute_interface_positions_reversed();
  }
  if (automatic_update) update_plot();
}

void TElectric_field_distribution::update_data() {
  recalc();
  drawing().paint_mode = 10;
}

void TElectric_field_distribution::Update1Click() {
  update_data();
  update_plot();
}

void TElectric_field_distribution::Report1Click() {
  // The flag is raised for this one recalculation only, so ordinary recalculations do not write to
  // the workbook.
  report_flag = true;
  recalc();
  report_flag = false;
  redraw_field(*this);
}

void TElectric_field_distribution::Range1Click() {
  // The collector's grid members describe the depth axis. They are lent to the spectral grid while
  // the dialog runs and restored before the answer is examined, so the depth grid survives both
  // acceptance and cancelling. Accepted values are only stored here; the profiles change with the
  // next recalculation.
  const float saved_min = min, saved_max = max;
  const std::int32_t saved_np = no_points;
  const spec_unit_type saved_unit = spectral_unit;
  min = spec_min;
  max = spec_max;
  no_points = spec_points;
  spectral_unit = spec_unit;
  float a = spec_min, b = spec_max;
  std::int32_t n = spec_points;
  spec_unit_type u = spec_unit;
  const bool ok = plain_range_dialog(0, a, b, n, u);
  min = saved_min;
  max = saved_max;
  no_points = saved_np;
  spectral_unit = saved_unit;
  if (ok) {
    spec_min = a;
    spec_max = b;
    spec_points = n;
    spec_unit = u;
  }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void TElectric_field_distribution::plot_interfaces() {
  const xy_plotparameter_object& p = *plotpara;
  const float lo = p.x_axis->data_min, hi = p.x_axis->data_max;
  for (float pos : interface_positions) {
    // Boundaries on or outside the axis limits are skipped, for example that of a millimetre-thick
    // substrate when the axis ends at 5 um. The negated test also drops a NaN position.
    if (!(pos > lo && pos < hi)) continue;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    world_to_mm(pos, p.y_axis->data_min, p, x1, y1);
    world_to_mm(pos, p.y_axis->data_max, p, x2, y2);
    tline(x1, y1, x2, y2, p.pen_grid, 1).plot();
  }
}

void TElectric_field_distribution::do_plot() {
  // A 3D display needs more than one profile. With a single one the backed-up frame mode is
  // restored if it is below 31, otherwise mode 1 is used.
  if (spec_points <= 1 && collector_3d_frame_mode(plotpara->frame_mode))
    plotpara->frame_mode = static_cast<std::int16_t>(f_mode_bu < 31 ? f_mode_bu : 1);
  Tcollector_main::do_plot();
  // The lines come after the collector's plot and so lie on top of the curves; they are drawn only
  // for frame modes below 31.
  if (computed && plotpara->frame_mode < 31) plot_interfaces();
}

// ---------------------------------------------------------------------------
// Persistence
// ---------------------------------------------------------------------------

void TElectric_field_distribution::load_distribution_record(object_stream& s) {
  // Everything is read into locals first, so an unknown unit or a failing read leaves the object
  // as it was. The order of the reads must match store_distribution_record.
  const std::int32_t pol = s.read_i32();
  const float a = s.read_f32(), smin = s.read_f32(), smax = s.read_f32();
  const std::int32_t sp = s.read_i32();
  const std::uint8_t unit = s.read_u8();
  if (unit > static_cast<std::uint8_t>(spec_unit_type::none))
    throw object_load_error("Depth distribution: unknown spectral unit " + std::to_string(unit));
  const std::int32_t position = s.read_i32();
  // Records from generations without this field keep the current setting.
  bool automatic = automatic_update;
  if (generation_above(file_object_version, gate_distribution_automatic_update)) automatic = s.read_bool();
  s.read_u8();
  polarization = pol;
  angle = a;
  spec_min = smin;
  spec_max = smax;
  spec_points = sp;
  spec_unit = static_cast<spec_unit_type>(unit);
  automatic_update = automatic;
  // The stack is stored as a position in the list, so layer_stacks must be set before loading;
  // otherwise the distribution ends up with no stack.
  set_layer_stack(layer_stacks ? layer_stacks->stack(position) : nullptr);
  parameters_to_controls();
}

void TElectric_field_distribution::store_distribution_record(object_stream& s) {
  s.write_i32(polarization);
  s.write_f32(angle);
  s.write_f32(spec_min);
  s.write_f32(spec_max);
  s.write_i32(spec_points);
  s.write_u8(static_cast<std::uint8_t>(spec_unit));
  // Writes -1 when no stack is attached or no list is known.
  s.write_i32(layer_stack && layer_stacks ? layer_stacks->index_of(layer_stack) : -1);
  if (generation_above(program_object_version, gate_distribution_automatic_update)) s.write_bool(automatic_update);
  s.write_u8(1);
}

void TElectric_field_distribution::load_config(object_stream& s) {
  // The collector's part precedes the own record in the stream, here and in store_config; a
  // changed order would misread existing configurations.
  Tcollector_main::load_config(s);
  load_distribution_record(s);
}

void TElectric_field_distribution::store_config(object_stream& s) {
  Tcollector_main::store_config(s);
  store_distribution_record(s);
}

// ---------------------------------------------------------------------------
// Absorption distribution
// ---------------------------------------------------------------------------

TAbsorption_distribution::TAbsorption_distribution(std::string name) : TElectric_field_distribution(std::move(name)) {
  // The base constructor has already set the grid and the depth axis; only the type name, the
  // title and the y axis are replaced.
  type_spec = "Absorption distribution";
  xy_plotparameter_object& p = *plotpara;
  p.title = "Absorption distribution";
  p.y_axis->decimals = 1;
  p.y_axis->tick_length = 0.5f;
  p.y_axis->data_min = 0.0f;
  p.y_axis->data_max = 2.0f;
  p.y_axis->unit_str = "1/|m|m";
  p.y_axis->text = "dA/dz";
}

// dA/dz = 2 kappa k0 n / n_inc |E|^2 / 10000 per micrometre, with k0 = 2 pi nu
// (1/cm), q = n + i kappa the generalised index of the entry holding z and
// n_inc = Re q of the incidence medium; the power flow of the incident wave
// of unit amplitude is n_inc (normal incidence).
float TAbsorption_distribution::recompute(float z, float wn, float ab) {
  // Example: q = 4 + 0.1i, n_inc = 1, wn = 20000 1/cm and ab = 1 give k0 of about 125664 and a
  // result of about 10.05 per micrometre. Without absorption kappa is 0 and so is the result.
  const int i = calc_index_of_layer(z);
  // q_of reads the values stored in the layers, so both entries involved are brought to wn before
  // it is called.
  R_[static_cast<std::size_t>(i)]->update_dielectric_functions(wn, 0.0f);
  R_.front()->update_dielectric_functions(wn, 0.0f);
  const cd q = q_of(i), q_inc = q_of(0);
  const float n = static_cast<float>(q.real()), kappa = static_cast<float>(q.imag());
  const float n_inc = static_cast<float>(q_inc.real());
  const float k0 = static_cast<float>(2.0 * pi * wn);
  // Guards the division below, for instance at grazing incidence where n_inc approaches 0; a NaN
  // also returns 0 here.
  if (!(n_inc > 0.0f)) return 0.0f;
  return 2.0f * kappa * k0 * n / n_inc * ab * ab / 10000.0f;
}

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

namespace {
// Wraps the constructor of T in a function that creates an object from its name and hands
// ownership to the caller.
template <class T>
object_factory distribution_factory() {
  return [](const std::string& name) -> std::unique_ptr<vexor_object> { return std::make_unique<T>(name); };
}
}  // namespace

// The first two names equal the type_spec set by the matching constructors, so a renamed type has
// to be changed in both places.
void register_distribution_types(type_registry& registry) {
  registry.add(distribution_list_family, "Electric field distribution", distribution_factory<TElectric_field_distribution>());
  registry.add(distribution_list_family, "Absorption distribution", distribution_factory<TAbsorption_distribution>());
  registry.add(distribution_list_family, "Local absorption", distribution_factory<TLocal_absorption>());
  registry.add(distribution_list_family, "Local field", distribution_factory<TLocal_field>());
  registry.add(distribution_list_family, "Optical growth monitor", distribution_factory<TOpgromon>());
  registry.add(distribution_list_family, "Opt. growth mon. (time)", distribution_factory<TOpgromon_time>());
  registry.add(distribution_list_family, "TIRK etching monitor", distribution_factory<Ttirk>());
}
