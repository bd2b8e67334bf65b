#include "optical_constants/bergman_representation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/generations.h"
#include "core/mat_inv.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_navigation.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "spectra/field_graph.h"

namespace {

// Adds the integral of p(n)/(t - n) over one interval [xl, xr] to S, where
// p(n) = a + b s + c s^2 + d s^3, s = n - xl, and t = tr + i ti.
// With u = tr - n, 1/(t - n) = (u - i ti)/(u^2 + ti^2), and p written in u as
// c0 + c1 u + c2 u^2 + c3 u^3, the integral is
//   S_r += sum_m c_m I_(m+1),   S_i -= ti sum_m c_m I_m,
//   I_m = integral from u2 = tr - xr to u1 = tr - xl of u^m/(u^2 + ti^2) du:
//   I0 = (atan(u1/ti) - atan(u2/ti))/ti,  I1 = 1/2 ln((ti^2+u1^2)/(ti^2+u2^2)),
//   I2 = (u1 - u2) - ti A,  I3 = (u1^2 - u2^2)/2 - ti^2 I1,
//   I4 = (u1^3 - u2^3)/3 - ti^2 (u1 - u2) + ti^3 A,  A = atan(u1/ti) - atan(u2/ti);
// A and I0 are taken as 0 when |ti| < 1e-5.
void add_interval(double xl, double xr, double a, double b, double c, double d, double tr, double ti, double& sr,
                  double& si) {
  const double delta = tr - xl;
  const double c0 = a + b * delta + c * delta * delta + d * delta * delta * delta;
  const double c1 = -(b + 2.0 * c * delta + 3.0 * d * delta * delta);
  const double c2 = c + 3.0 * d * delta;
  const double c3 = -d;
  const double u1 = tr - xl;
  const double u2 = tr - xr;
  const double ti2 = ti * ti;
  const double log_ratio = std::log((ti2 + u1 * u1) / (ti2 + u2 * u2));
  const bool small = std::fabs(ti) < 1e-5;
  const double arc = small ? 0.0 : std::atan(u1 / ti) - std::atan(u2 / ti);
  const double i0 = small ? 0.0 : arc / ti;
  const double i1 = 0.5 * log_ratio;
  const double i2 = (u1 - u2) - ti * arc;
  const double i3 = 0.5 * (u1 * u1 - u2 * u2) - 0.5 * ti2 * log_ratio;
  const double i4 = (u1 * u1 * u1 - u2 * u2 * u2) / 3.0 - ti2 * (u1 - u2) + ti2 * ti * arc;
  sr += c0 * i1 + c1 * i2 + c2 * i3 + c3 * i4;
  si -= ti * (c0 * i0 + c1 * i1 + c2 * i2 + c3 * i3);
}

std::string edit_text(float v) { return trim(single_to_string(v, 14, -1)); }

}  // namespace

// ---------------------------------------------------------------------------
// The spectral density

Tspec_dens::Tspec_dens(std::string name) : Tspline_field(std::move(name)) {
  type_spec = "Spec Dens";
  plotpara->title = "Spectral Density";
  plotpara->x_axis->name = plotpara->x_axis->text = "n";
  plotpara->y_axis->name = plotpara->y_axis->text = "g(n)";
  spectral_unit = spec_unit_type::none;
  backup_plotparas();
  data_changed = true;  // normalised at the first recalculation
}

float Tspec_dens::fraction() const { return ptp ? ptp->volume_fraction : 0.0f; }
float Tspec_dens::percolation() const { return ptp ? ptp->percolation : 0.0f; }

float Tspec_dens::y_value_from_screen(float s) const {
  const axis_object& a = *plotpara->y_axis;
  // height = data_min + (s - offset)/len (data_max - data_min)
  return static_cast<float>(a.data_min + (static_cast<double>(s) - a.offset) / a.len * (a.data_max - a.data_min));
}

float Tspec_dens::screen_value_from_y(float v) const {
  const axis_object& a = *plotpara->y_axis;
  return static_cast<float>(a.offset + (static_cast<double>(v) - a.data_min) / (a.data_max - a.data_min) * a.len);
}

// While reading, the stored curve (spline and bump) stays as stored; only
// the spline through the nodes is set up.
void Tspec_dens::update_spline_field() {
  if (loading_)
    compute_spline();
  else
    update_specdens();
}

void Tspec_dens::load_config(object_stream& s) {
  loading_ = true;
  try {
    Tspline_field::load_config(s);
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  data_changed = true;
}

double Tspec_dens::bump_value(double n) const {
  const double nq = n_quer;
  const double g = ga;
  if (correction_left) {
    // h = 2 ga/nq, k = 8 h/nq^2 on [0, nq]
    const double hh = 2.0 * g / nq, kk = 8.0 * hh / (nq * nq);
    if (n > 0.0 && n < nq / 4.0) return kk * n * n;
    if (n >= nq / 4.0 && n < 3.0 * nq / 4.0) return hh - kk * (n - nq / 2.0) * (n - nq / 2.0);
    if (n >= 3.0 * nq / 4.0 && n < nq) return kk * (n - nq) * (n - nq);
    return 0.0;
  }
  const double w = 1.0 - nq;
  const double hh = 2.0 * g / w, kk = 8.0 * hh / (w * w);
  if (n > nq && n < nq + w / 4.0) return kk * (n - nq) * (n - nq);
  if (n >= nq + w / 4.0 && n < nq + 3.0 * w / 4.0) return hh - kk * (n - nq - w / 2.0) * (n - nq - w / 2.0);
  if (n >= nq + 3.0 * w / 4.0 && n <= 1.0) return kk * (n - 1.0) * (n - 1.0);
  return 0.0;
}

// Normalisation: spline through the nodes, its exact moments
//   M0 = sum (a w + b w^2/2 + c w^3/3 + d w^4/4),
//   M1 = sum (x_j (M0 term) + a w^2/2 + b w^3/3 + c w^4/4 + d w^5/5),
// then corr and ga from  M0 corr + ga = 1 - g0,  M1 corr + c_b ga = (1 - f)/3.
void Tspec_dens::update_specdens() {
  const double f = fraction();
  const double g0 = percolation();
  const int nodes = number_intervals + 1;
  compute_spline();
  double m0 = 0.0, m1 = 0.0;
  for (int j = 1; j < nodes; ++j) {
    const double w = static_cast<double>(g_x[j + 1]) - g_x[j];
    const double a = spline_a[j], b = spline_b[j], c = spline_c[j], d = spline_d[j];
    const double term = a * w + b * w * w / 2.0 + c * std::pow(w, 3) / 3.0 + d * std::pow(w, 4) / 4.0;
    m0 += term;
    m1 += g_x[j] * term + a * w * w / 2.0 + b * std::pow(w, 3) / 3.0 + c * std::pow(w, 4) / 4.0 +
          d * std::pow(w, 5) / 5.0;
  }
  const double nq = (1.0 - f) / 3.0;
  n_quer = static_cast<float>(nq);
  double new_corr = 1.0, new_ga = 1.0 - g0;
  if (nodes >= 2) {
    const double mean = m1 / (m0 + g0);
    correction_left = nq < mean;
    const double cb = correction_left ? (1.0 - f) / 6.0 : nq + (1.0 - nq) / 2.0;
    matrix_type m;
    m(1, 1) = m0;
    m(1, 2) = 1.0;
    m(2, 1) = m1;
    m(2, 2) = cb;
    double det = 0.0;
    invertiere(m, 2, det);
    if (det == 0.0) {
      panel_text = "Update of spectral density failed!";
      return;
    }
    new_corr = m(1, 1) * (1.0 - g0) + m(1, 2) * nq;
    new_ga = m(2, 1) * (1.0 - g0) + m(2, 2) * nq;
  } else {
    correction_left = true;
  }
  // A density that already obeys the sum rules (corr = 1 within rounding)
  // keeps its heights bit for bit.
  if (std::fabs(new_corr - 1.0) < 1e-6) new_corr = 1.0;
  corr = static_cast<float>(new_corr);
  ga = static_cast<float>(new_ga);
  if (new_corr <= 0.0) {
    panel_text = "Update of spectral density failed!";
    return;
  }
  for (int j = 1; j <= nodes; ++j) g_y[j] = static_cast<float>(g_y[j] * new_corr);
  compute_spline();
  panel_text.clear();
  const double w = correction_left ? nq : 1.0 - nq;
  h = static_cast<float>(2.0 * new_ga / w);
  k = static_cast<float>(8.0 * h / (w * w));
  refill_values();
  for (std::int32_t i = 0; i < no_points; ++i) set_value(i, static_cast<float>(yval(i) + bump_value(xval(i))));
  update_point_list();
}

void Tspec_dens::update_data() {
  Tspline_field::update_data();
  recalc();
}

void Tspec_dens::mouse_zoom(int x, int y, unsigned shift) {
  if (!ctrl_held(shift)) return;
  Tspline_field::mouse_zoom(x, y, shift);
  update_specdens();
}

void Tspec_dens::mouse_dezoom(int x, int y, unsigned shift) {
  if (!ctrl_held(shift)) return;
  recalc();
  Tspline_field::mouse_dezoom(x, y, shift);
  update_specdens();
}

std::complex<double> Tspec_dens::calc_effeps(std::complex<double> e_m, std::complex<double> t) {
  if (same_df) return e_m;
  if (ptp && (!ptp->matrix || !ptp->particle)) message_board_message("DFs undefined!");
  const double f = fraction();
  const double g0 = percolation();
  const double tr = t.real(), ti = t.imag();
  double sr = 0.0, si = 0.0;
  for (int j = 1; j <= number_intervals; ++j)
    add_interval(g_x[j], g_x[j + 1], spline_a[j], spline_b[j], spline_c[j], spline_d[j], tr, ti, sr, si);
  // percolation: g0/t
  const double t2 = tr * tr + ti * ti;
  sr += g0 * tr / t2;
  si -= g0 * ti / t2;
  // The bump's three quadratic pieces, each written from its left bound.
  const double nq = n_quer;
  const double w = correction_left ? nq : 1.0 - nq;
  const double x0 = correction_left ? 0.0 : nq;
  const double kk = 16.0 * ga / (w * w * w);
  const double hh = 2.0 * ga / w;
  k = static_cast<float>(kk);
  const double q = w * w / 16.0;
  add_interval(x0, x0 + w / 4.0, 0.0, 0.0, kk, 0.0, tr, ti, sr, si);
  add_interval(x0 + w / 4.0, x0 + 3.0 * w / 4.0, hh - kk * q, kk * w / 2.0, -kk, 0.0, tr, ti, sr, si);
  add_interval(x0 + 3.0 * w / 4.0, x0 + w, kk * q, -kk * w / 2.0, kk, 0.0, tr, ti, sr, si);
  return e_m * (1.0 - f * std::complex<double>(sr, si));
}

// ---------------------------------------------------------------------------
// The t function

TBergman_t_function::TBergman_t_function(std::string name) : Tgeneric_complex_field(std::move(name)) {
  plotpara_real->title = "t function";
  plotpara_real->y_axis->name = plotpara_real->y_axis->text = "t (real and imaginary part)";
}

void TBergman_t_function::update_t() {
  if (!ptp || !ptp->matrix_df || !ptp->particle_df) return;
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    float mr = 0, mi = 0, pr = 0, pi = 0;
    ptp->matrix_interpol(x, mr, mi);
    ptp->particle_interpol(x, pr, pi);
    const std::complex<double> em(mr, mi), ep(pr, pi);
    const std::complex<double> d = em - ep;
    const std::complex<double> t = std::norm(d) >= 1e-10 ? em / d : std::complex<double>(0.0, 0.0);
    set_point(i, static_cast<float>(t.real()), static_cast<float>(t.imag()));
  }
  update_data();
}

// ---------------------------------------------------------------------------
// The material

Tbergman_df::Tbergman_df(std::string name)
    : basic_mix_df<TDielectric_function, TPara_bergman_df>(std::move(name)),
      spectral(std::make_unique<Tspec_dens>()),
      t_function(std::make_unique<TBergman_t_function>()) {
  type_spec = type_name_bergman_df;
  plotpara_real->title = "Bergman DF";
  link_parts();
  t_function->set_range(min, max, no_points, spectral_unit);
  // The default density is normalised from the start, so that what is
  // stored is what a loading recalculation gives back.
  spectral->recalc();
}

Tbergman_df::~Tbergman_df() = default;

void Tbergman_df::link_parts() {
  spectral->owner = this;
  spectral->ptp = &parameters();
  parameters().point_to_spectral = spectral.get();
  t_function->owner = this;
  t_function->ptp = &parameters();
}

std::complex<double> Tbergman_df::calc_t(std::complex<double> e_m, std::complex<double> e_p) {
  const std::complex<double> d = e_m - e_p;
  if (std::norm(d) < 1e-10) {
    spectral->same_df = true;
    return {-1e10, -1e10};
  }
  spectral->same_df = false;
  return e_m / d;
}

std::complex<float> Tbergman_df::mix_on_grid(std::complex<float> e_m, std::complex<float> e_p) {
  const std::complex<double> em(e_m.real(), e_m.imag());
  const std::complex<double> t = calc_t(em, {e_p.real(), e_p.imag()});
  const std::complex<double> e = spectral->calc_effeps(em, t);
  return {static_cast<float>(e.real()), static_cast<float>(e.imag())};
}

// The spectral density is normalised again when it changed or when f or g0
// were edited (its sum rules depend on both).
void Tbergman_df::recalc() {
  TPara_bergman_df& p = parameters();
  if (spectral->data_changed || p.topology_changed) spectral->recalc();
  reported_ = false;
  if (!p.matrix_df || !p.particle_df) {
    report_once(" One or two dielectric functions undefined ! ");
    return;
  }
  real_data.resize(static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0)));
  imag_data.resize(real_data.size());
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float x = wavenumber_from_point(i);
    float mr = 0, mi = 0, pr = 0, pi = 0;
    p.matrix_interpol(x, mr, mi);
    p.particle_interpol(x, pr, pi);
    const std::complex<float> e = mix_on_grid({mr, mi}, {pr, pi});
    real_data[static_cast<std::size_t>(i)] = e.real();
    imag_data[static_cast<std::size_t>(i)] = e.imag();
  }
  data_changed = true;
  spectral->data_changed = false;
}

void Tbergman_df::update_data() {
  TPara_bergman_df& p = parameters();
  if (p.matrix_df && p.particle_df) {
    p.update_subobjects();
    recalc();
    p.topology_changed = false;
  }
  update_color();
}

void Tbergman_df::update_plot() {
  TDielectric_function::update_plot();
  spectral->update_plot();
}

void Tbergman_df::range_command() {
  if (!do_range_dialog(0)) return;
  if (parameters().matrix_df && parameters().particle_df) {
    recalc();
    redraw_field(*this);
  } else {
    show_error_message(" One or two dielectric functions undefined ! ");
  }
}

int Tbergman_df::no_of_fit_parameters() { return spectral->number_of_nodes() + 2; }

std::string Tbergman_df::name_of_fit_parameter(int n) {
  if (n == 1) return "Volume fraction";
  if (n == 2) return "Percolation";
  const int j = n - 2;
  if (j < 1 || j > spectral->number_of_nodes()) return "";
  return "Def. point #" + std::to_string(j) + " (at n=" + single_to_string(spectral->g_x[j], 8, 6) + ")";
}

void Tbergman_df::get_fit_parameter(int n, int& decimals, float& value) {
  decimals = 6;
  value = 0.0f;
  if (n == 1) value = parameters().volume_fraction;
  else if (n == 2) value = parameters().percolation;
  else {
    const std::size_t j = static_cast<std::size_t>(n - 3);
    if (n >= 3 && j < spectral->point_list.size()) value = spectral->y_value_from_screen(spectral->point_list[j].y);
  }
}

void Tbergman_df::set_fit_parameter(int n, float value) {
  TPara_bergman_df& p = parameters();
  if (n == 1) {
    p.volume_fraction = std::clamp(value, 0.0f, 1.0f);
    p.vf_edit = edit_text(p.volume_fraction);
  } else if (n == 2) {
    p.percolation = std::clamp(value, 0.0f, 1.0f);
    p.perc_edit = edit_text(p.percolation);
  } else {
    const std::size_t j = static_cast<std::size_t>(n - 3);
    if (n < 3 || j >= spectral->point_list.size()) return;
    spectral->point_list[j].y = spectral->screen_value_from_y(value);
  }
  update_color();
  spectral->data_changed = true;
}

void Tbergman_df::do_plot(drawing_surface& canvas) {
  TDielectric_function::do_plot(canvas);
  if (show_spectral_density) spectral->do_plot(canvas);
  if (show_t_function) t_function->do_plot(canvas);
}

void Tbergman_df::create_treeview_item(object_tree_node*& parent) {
  TDielectric_function::create_treeview_item(parent);
  if (!my_tree_node) return;
  spectral->create_treeview_item(my_tree_node);
  t_function->create_treeview_item(my_tree_node);
}

void Tbergman_df::store_config(object_stream& s) {
  TDielectric_function::store_config(s);
  const TPara_bergman_df& p = parameters();
  s.write_f32(p.volume_fraction);
  s.write_f32(p.percolation);
  const auto position = [this](dielectric_function_link* df) -> std::int32_t {
    if (!df || !df_list) return -1;
    return df_list->index_of(&df->df_object());
  };
  s.write_i32(p.matrix ? position(p.matrix_df) : -1);
  s.write_i32(p.particle ? position(p.particle_df) : -1);
  spectral->store_config(s);
  t_function->store_config(s);
  if (generation_above(program_object_version, gate_bergman_show_flags)) {
    s.write_bool(show_spectral_density);
    s.write_bool(show_t_function);
  }
  s.write_u8(1);
}

// Everything is read into new objects first; a damaged record leaves the
// material as it was.
void Tbergman_df::load_config(object_stream& s) {
  material_record r;
  read_material_record(s, r);
  const float f = s.read_f32();
  const float g0 = s.read_f32();
  const std::int32_t m = s.read_i32();
  const std::int32_t p = s.read_i32();
  auto new_spectral = std::make_unique<Tspec_dens>();
  new_spectral->load_config(s);
  auto new_t = std::make_unique<TBergman_t_function>();
  new_t->load_config(s);
  bool show_sd = false, show_t = false;
  if (generation_above(file_object_version, gate_bergman_show_flags)) {
    show_sd = s.read_bool();
    show_t = s.read_bool();
  }
  s.read_u8();

  apply_material_record(r);
  TPara_bergman_df& para = parameters();
  para.volume_fraction = f;
  para.percolation = g0;
  para.vf_edit = edit_text(f);
  para.perc_edit = edit_text(g0);
  temp_matrix = m;
  temp_particle = p;
  spectral = std::move(new_spectral);
  t_function = std::move(new_t);
  show_spectral_density = show_sd;
  show_t_function = show_t;
  link_parts();
  // The nodes stay as stored; the density is normalised at the first
  // recalculation.
  spectral->data_changed = true;
}

void Tbergman_df::update_after_loading() {
  TPara_bergman_df& p = parameters();
  const int count = df_list ? df_list->item_count() : 0;
  if (temp_matrix < 0 || temp_matrix >= count) {
    p.matrix_df = nullptr;
    p.matrix = false;
    p.matrix_label = "none";
  }
  if (temp_particle < 0 || temp_particle >= count) {
    p.particle_df = nullptr;
    p.particle = false;
    p.particle_label = "none";
  }
  basic_mix_df<TDielectric_function, TPara_bergman_df>::update_after_loading();
}

void register_bergman_type(type_registry& registry) {
  registry.add(material_family, type_name_bergman_df, [](const std::string& name) -> std::unique_ptr<vexor_object> {
    return std::make_unique<Tbergman_df>(name);
  });
}
