/*
 * Determines two values per spectral point, K and S of a scattering layer or n and k of a
 * material, going through the points one after another. For each point the spectra are narrowed to
 * a tiny range there, start values come from a default or a grid search, and a Levenberg-Marquardt
 * fit refines them within bounds. Trial values are written straight into the fitted object and the
 * whole model is recalculated to judge them, so the object always holds the latest trial.
 * Afterwards the full range is set again. The dialog functions turn the stored settings into text
 * and back, and the menu handlers run them before the fit.
 */
#include "engine/point_fits.h"

#include <cmath>
#include <complex>

#include "core/message_board.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "engine/engine_model.h"
#include "fitting/point_fit.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/kubelka_munk_scatterer.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

// While this is null the menu handlers skip the dialog and fit with the stored settings.
point_fit_dialog_handler dialog_handler = nullptr;

lm_settings optimiser_settings() {
  lm_settings s;  // MaxIterations 100, Tolerance 1e-8, GradTolerance 1e-8, Lambda0 1
  return s;
}

// Gives null when no layer is chosen or the chosen one is of another kind.
scattering_layer* km_layer(TVEXOR_98_main& m) { return dynamic_cast<scattering_layer*>(m.km_fit_layer); }

// The pointwise material when it is still one of the material list's
// non-visual materials.
nv_dielectric_function* pointwise_material(TVEXOR_98_main& m) {
  // The stored pointer is compared with the list entries before it is used, so a material that has
  // left the list is not followed. Rows count from 1, hence i + 1.
  if (!m.pointwise_fit_df || !m.the_df_list) return nullptr;
  for (int i = 0; i < m.the_df_list->item_count(); ++i)
    if (m.the_df_list->item_of_row(i + 1) == m.pointwise_fit_df) return dynamic_cast<nv_dielectric_function*>(m.pointwise_fit_df);
  return nullptr;
}

// The flag tells whether the materials move along with the spectra: the pointwise fit sets it, the
// K and S fit leaves the material ranges alone.
void set_spectra(TVEXOR_98_main& m, float min, float max, int np, spec_unit_type unit, bool materials) {
  if (materials && m.the_df_list) m.the_df_list->set_all_ranges(min, max, np, unit);
  if (m.the_spectra) m.the_spectra->set_all_ranges(min, max, np, unit);
}

std::string point_label(int i, float x, double a, double b, int iterations) {
  return "Point " + std::to_string(i) + "  " + single_to_string(x, 6, 1) + "  " +
         single_to_string(static_cast<float>(a), 10, 8) + "  " + single_to_string(static_cast<float>(b), 10, 8) +
         "  Iterations: " + std::to_string(iterations);
}

void process_pending_events() { Delay(1); }

// Writes a value pair into point i of the fitted object.
using point_writer = void (*)(TVEXOR_98_main&, int, double, double);

void write_k_s(TVEXOR_98_main& m, int i, double K, double S) {
  // The layer is looked up again at each write, and the write is dropped if there is none.
  if (scattering_layer* l = km_layer(m)) l->scattering_properties->set_point(i, static_cast<float>(K), static_cast<float>(S));
}

void write_n_k(TVEXOR_98_main& m, int i, double n, double k) {
  if (nv_dielectric_function* df = pointwise_material(m)) {
    // The material stores the dielectric function, which is the square of n + ik: n = 2 and k =
    // 0.5 are written as 3.75 + 2i.
    const std::complex<double> eps = std::complex<double>(n, k) * std::complex<double>(n, k);
    df->set_point(i, static_cast<float>(eps.real()), static_cast<float>(eps.imag()));
  }
}

// Writes a trial pair, recalculates and returns the deviation, in this order, because the
// deviation belongs to the last calculation. The pair stays in the object after the call, so a
// search has to write its winner again.
double deviation_with(TVEXOR_98_main& m, point_writer write, int i, double a, double b) {
  write(m, i, a, b);
  m.update_data();
  return m.fit_deviation();
}

// Levenberg-Marquardt for point i from the start values (a, b) within the
// bounds; answers the values and the iteration count.
struct point_result {
  // K and S, or n and k, depending on the writer that was used.
  double a = 0.0, b = 0.0;
  int iterations = 0;
};
// In c, entries 1 and 2 are the bounds of a, and 3 and 4 those of b; entry 0 is the point number,
// which arrives here as i. The optimiser works on unbounded variables, and inf_to_finite brings
// its trials back into the bounds, so it needs no limits of its own.
point_result optimise_point(TVEXOR_98_main& m, point_writer write, int i, double a, double b, const double c[5]) {
  Eigen::VectorXd u(2);
  u << finite_to_inf(a, c[1], c[2]), finite_to_inf(b, c[3], c[4]);
  const residual_function residuals = [&](const Eigen::VectorXd& v) {
    write(m, i, inf_to_finite(v(0), c[1], c[2]), inf_to_finite(v(1), c[3], c[4]));
    m.update_data();
    return deviation_residuals(m);
  };
  const lm_result r = levenberg_marquardt(residuals, u, optimiser_settings());
  point_result out;
  out.a = inf_to_finite(r.u(0), c[1], c[2]);
  out.b = inf_to_finite(r.u(1), c[3], c[4]);
  out.iterations = r.iterations;
  // The last trial of the optimiser need not be its best one, so the answer is written once more.
  // The model is not recalculated here; that happens with the next point or at the end of the fit.
  write(m, i, out.a, out.b);
  return out;
}

}  // namespace

// Builds the residuals so that their squares add up to the weighted deviations of the measured
// spectra. Spectra without measured data add nothing, and with none measured the vector is empty.
Eigen::VectorXd deviation_residuals(TVEXOR_98_main& m) {
  std::vector<double> r;
  if (m.the_spectra) {
    for (int s = 0; s < m.the_spectra->count(); ++s) {
      TSpectrum_simulation* sp = m.the_spectra->spectrum(s);
      if (!sp || !sp->has_measured_data()) continue;  // no measurement, no residuals
      const double w = sp->spectrum_weight;
      // Point-by-point residuals are used when the deviation is a plain mean of squares: no weight
      // function, penalty shape, interval amplitude fit or ellipsometry, and difference data that
      // match the point count. Otherwise the spectrum contributes one number.
      const bool plain = !sp->weight_func && !sp->penalty_shape_flag && !sp->interval_amplitude_fit &&
                         !sp->is_ellipsometry() && sp->deviation_valid && sp->no_points > 0 &&
                         static_cast<std::int32_t>(sp->difference_data.size()) == sp->no_points;
      if (plain) {
        // The factor spreads the weight over the points. Weight 2 with 50 points gives 0.2, so a
        // difference of 0.1 becomes a residual of 0.02. A negative weight counts as 0, which keeps
        // the root real.
        const double f = std::sqrt(std::max(0.0, w) / sp->no_points);
        for (float d : sp->difference_data) r.push_back(f * d);
      } else {
        // The square of this single residual is the weighted deviation: weight 1 and deviation
        // 0.04 give 0.2.
        r.push_back(std::sqrt(std::max(0.0, w * static_cast<double>(sp->fit_deviation))));
      }
    }
  }
  // The map only views r; returning it as a VectorXd copies the numbers before r is destroyed.
  return Eigen::Map<Eigen::VectorXd>(r.data(), static_cast<Eigen::Index>(r.size()));
}

// The deviation as a function of the two unbounded variables, with c laid out as in
// optimise_point. Without a scattering layer it answers a very large deviation instead of failing.
double vexor_deviation_k_m(TVEXOR_98_main& m, const Eigen::Vector2d& v, const double c[5]) {
  if (!km_layer(m)) return 1e10;
  // The point number travels as a double in c, so it is rounded and not cut off.
  const int point = static_cast<int>(std::lround(c[0]));
  return deviation_with(m, write_k_s, point, inf_to_finite(v(0), c[1], c[2]), inf_to_finite(v(1), c[3], c[4]));
}

double vexor_deviation_n_k(TVEXOR_98_main& m, const Eigen::Vector2d& v, const double c[5]) {
  if (!pointwise_material(m)) return 1e10;
  const int point = static_cast<int>(std::lround(c[0]));
  return deviation_with(m, write_n_k, point, inf_to_finite(v(0), c[1], c[2]), inf_to_finite(v(1), c[3], c[4]));
}

// ---------------------------------------------------------------------------

void km_fit(TVEXOR_98_main& m) {
  // With no layer chosen the fit ends silently; a layer that cannot scatter gets the message
  // below.
  if (!m.km_fit_layer) return;
  scattering_layer* layer = km_layer(m);
  if (!layer || !layer->scattering_properties) {
    show_error_message(no_scattering_layer_message);
    return;
  }
  const int np = m.km_fit_np;
  // Fewer than two points would make np - 1 zero in the position formula.
  if (np < 2) return;
  const auto unit = static_cast<spec_unit_type>(m.km_fit_unit);
  const float delta = m.km_fit_max - m.km_fit_min;
  // The layer gets its np points before the loop, because the trials write to them by index.
  layer->scattering_properties->set_range(m.km_fit_min, m.km_fit_max, np, unit);
  const double c_k[2] = {m.km_fit_k_min, m.km_fit_k_max}, c_s[2] = {m.km_fit_s_min, m.km_fit_s_max};
  for (int i = 0; i < np; ++i) {
    const float x = m.km_fit_min + static_cast<float>(i) * delta / static_cast<float>(np - 1);
    // Three points over a hundred-thousandth of the full range stand for a single position: a
    // range of 2000 gives a window 0.02 wide.
    set_spectra(m, x, x + delta / 100000.0f, 3, unit, false);
    // These start values are used without a grid search; with one, the best pair replaces them.
    double K = (c_k[0] + c_k[1]) / 5.0, S = (c_s[0] + c_s[1]) / 5.0;
    if (m.km_fit_grid) {
      // The start is so large that an ordinary first deviation beats it. The comparison is strict,
      // so the earlier of two equal pairs is kept. Each pair costs a full recalculation: a 10 by
      // 10 grid over 100 points takes 10000 of them.
      double best = 1e30;
      for (int j = 0; j < m.km_grid_s; ++j)
        for (int l = 0; l < m.km_grid_k; ++l) {
          const double k = km_grid_value(c_k[0], c_k[1], l, m.km_grid_k);
          const double s = km_grid_value(c_s[0], c_s[1], j, m.km_grid_s);
          const double d = deviation_with(m, write_k_s, i, k, s);
          if (d < best) {
            best = d;
            K = k;
            S = s;
          }
        }
      // The result of the previous point competes with the grid winner as a start value. This
      // belongs to the grid search, and the first point has no predecessor.
      if (m.km_fit_incl_nb && i > 0) {
        const float previous = m.km_fit_min + static_cast<float>(i - 1) * delta / static_cast<float>(np - 1);
        float re = 0.0f, im = 0.0f;
        // The layer's table is read at the previous position; re receives K and im receives S, the
        // order in which write_k_s stores them.
        layer->scattering_properties->interpol(wavenumber_from_spectral_position(previous, unit), re, im);
        if (deviation_with(m, write_k_s, i, re, im) < best) {
          K = re;
          S = im;
        }
      }
    }
    const double c[5] = {static_cast<double>(i), c_k[0], c_k[1], c_s[0], c_s[1]};
    const point_result r = optimise_point(m, write_k_s, i, K, S, c);
    m.fit_label = point_label(i, x, r.a, r.b, r.iterations);
    process_pending_events();
  }
  // Widens the spectra from the last narrow window to the full fit range, so that the final
  // calculation shows the fitted result as a whole.
  set_spectra(m, m.km_fit_min, m.km_fit_max, np, unit, false);
  m.update_data();
  m.update_plot();
}

void pointwise_fit(TVEXOR_98_main& m) {
  nv_dielectric_function* df = pointwise_material(m);
  if (!df) {
    show_error_message(material_selection_invalid_message);
    return;
  }
  const int np = m.pointwise_fit_np;
  if (np < 2) return;
  const auto unit = static_cast<spec_unit_type>(m.pointwise_fit_unit);
  const float delta = m.pointwise_fit_max - m.pointwise_fit_min;
  auto x_of = [&](int i) { return m.pointwise_fit_min + static_cast<float>(i) * delta / static_cast<float>(np - 1); };
  // The old n and kappa are read at the new positions before set_range changes the material's
  // points. The n values then set the upper search bound of each point.
  std::vector<float> prev_n(static_cast<std::size_t>(np)), prev_k(static_cast<std::size_t>(np));
  for (int i = 0; i < np; ++i)
    df->get_n_kappa(wavenumber_from_spectral_position(x_of(i), unit), prev_n[static_cast<std::size_t>(i)],
                    prev_k[static_cast<std::size_t>(i)]);
  // The label is overwritten with the progress of each point and put back at the end.
  const std::string kept_label = m.fit_label;
  df->set_range(m.pointwise_fit_min, m.pointwise_fit_max, np, unit);
  for (int i = 0; i < np; ++i) {
    const float x = x_of(i);
    // The same narrow window as in km_fit, here applied to the materials too.
    set_spectra(m, x, x + delta / 100000.0f, 3, unit, true);
    const double n_min = 0.001;
    // The upper bound follows the old index: 1.5 gives 2.7. An old index of 0.4 gives 0.72, which
    // is below 1, so the bound becomes 10.
    double n_max = 1.8 * prev_n[static_cast<std::size_t>(i)];
    if (n_max < 1.0) n_max = 10.0;
    const double k_min = 0.0, k_max = 0.5;
    double n = (n_min + n_max) / 2.0, k = (k_min + k_max) / 2.0;
    if (m.pointwise_fit_grid) {
      double best = 1e30;
      for (int a = 1; a <= m.pointwise_fit_grid_n; ++a)
        for (int b = 1; b <= m.pointwise_fit_grid_k; ++b) {
          // The grid indices run from 1 to the grid size here, whereas km_grid_value counts from
          // 0.
          const double tn = pointwise_grid_value(n_min, n_max, a, m.pointwise_fit_grid_n);
          const double tk = pointwise_grid_value(k_min, k_max, b, m.pointwise_fit_grid_k);
          const double d = deviation_with(m, write_n_k, i, tn, tk);
          if (d < best) {
            best = d;
            n = tn;
            k = tk;
          }
        }
      if (m.pointwise_fit_incl_nb && i > 0) {
        float pn = 0.0f, pk = 0.0f;
        // Reads the values just fitted at the previous point; they replace the grid winner if they
        // describe this point better.
        df->get_n_kappa(wavenumber_from_spectral_position(x_of(i - 1), unit), pn, pk);
        if (deviation_with(m, write_n_k, i, pn, pk) < best) {
          n = pn;
          k = pk;
        }
      }
    }
    // Start values exactly at a bound would map to infinity: the transform
    // needs them strictly inside.
    const double c[5] = {static_cast<double>(i), n_min, n_max, k_min, k_max};
    // The margin is a billionth of the range: k = 0 within 0 to 0.5 becomes 5e-10. Values from the
    // neighbouring point can lie outside this point's bounds, and they are drawn inside as well.
    auto inside = [](double v, double lo, double hi) {
      const double margin = 1e-9 * (hi - lo);
      return std::min(std::max(v, lo + margin), hi - margin);
    };
    const point_result r = optimise_point(m, write_n_k, i, inside(n, n_min, n_max), inside(k, k_min, k_max), c);
    m.fit_label = point_label(i, x, r.a, r.b, r.iterations);
    process_pending_events();
  }
  // Returns the materials and spectra to the full range before the final calculation and
  // redrawing.
  set_spectra(m, m.pointwise_fit_min, m.pointwise_fit_max, np, unit, true);
  m.update_data();
  m.update_plot();
  m.fit_label = kept_label;
}

// ---------------------------------------------------------------------------
// Dialog values

namespace {

// Accepts whole numbers from 2 upwards, the least point count the fits work with. The field keeps
// its old value when the text is refused.
bool take_integer(const std::string& text, std::int32_t& field) {
  std::int32_t v = 0;
  if (!integer_from_string(trim(text), v) || v < 2) return false;
  field = v;
  return true;
}
bool take_positive(const std::string& text, float& field) {
  float v = 0.0f;
  // Written as a negated comparison so that a value that is not a number is refused together with
  // zero and negative ones.
  if (!number_from_string(trim(text), v) || !(v > 0.0f)) return false;
  field = v;
  return true;
}

}  // namespace

point_fit_dialog_entries km_fit_dialog_values(TVEXOR_98_main& m) {
  point_fit_dialog_entries e;
  e.np = std::to_string(m.km_fit_np);
  e.min = trim(single_to_string(m.km_fit_min, 10, 2));
  e.max = trim(single_to_string(m.km_fit_max, 10, 2));
  e.grid_1 = std::to_string(m.km_grid_k);
  e.grid_2 = std::to_string(m.km_grid_s);
  e.k_min = trim(single_to_string(m.km_fit_k_min, 10, 3));
  e.k_max = trim(single_to_string(m.km_fit_k_max, 10, 3));
  e.s_min = trim(single_to_string(m.km_fit_s_min, 10, 3));
  e.s_max = trim(single_to_string(m.km_fit_s_max, 10, 3));
  e.unit = m.km_fit_unit;
  e.grid = m.km_fit_grid;
  e.neighbourhood = m.km_fit_incl_nb;
  // The layer is described by the index of its stack and its place within it. If no stack contains
  // it, the stack index is -1.
  if (m.km_fit_layer) {
    Tlayer_controller* stack = m.the_layer_controller_of_layer(m.km_fit_layer);
    e.stack = stack ? m.the_layer_controller_index(stack) : -1;
    if (stack)
      for (int j = 0; j < stack->item_count(); ++j)
        if (stack->item(j) == m.km_fit_layer) e.layer = j;
  }
  return e;
}

bool read_km_fit_dialog(TVEXOR_98_main& m, const point_fit_dialog_entries& e) {
  // The entries are taken in this order and the chain stops at the first bad one. If grid_1 is
  // wrong, the new np is already stored while the later fields keep their old values.
  const bool ok = take_integer(e.np, m.km_fit_np) && take_integer(e.grid_1, m.km_grid_k) &&
                  take_integer(e.grid_2, m.km_grid_s) && take_positive(e.min, m.km_fit_min) &&
                  take_positive(e.max, m.km_fit_max) && take_positive(e.s_min, m.km_fit_s_min) &&
                  take_positive(e.s_max, m.km_fit_s_max) && take_positive(e.k_min, m.km_fit_k_min) &&
                  take_positive(e.k_max, m.km_fit_k_max);
  // The unit, the layer and the switches are taken over even if a number was refused. A unit
  // outside 0 to 5 leaves the stored one in place.
  if (e.unit >= 0 && e.unit <= 5) m.km_fit_unit = static_cast<std::uint8_t>(e.unit);
  Tlayer_controller* stack = m.the_layer_controller(e.stack);
  m.km_fit_layer = stack ? stack->item(e.layer) : nullptr;
  m.km_fit_grid = e.grid;
  m.km_fit_incl_nb = e.neighbourhood;
  return ok;
}

point_fit_dialog_entries pointwise_fit_dialog_values(TVEXOR_98_main& m) {
  point_fit_dialog_entries e;
  e.np = std::to_string(m.pointwise_fit_np);
  e.min = trim(general_number_text(m.pointwise_fit_min, 7));
  e.max = trim(general_number_text(m.pointwise_fit_max, 7));
  e.grid_1 = std::to_string(m.pointwise_fit_grid_n);
  e.grid_2 = std::to_string(m.pointwise_fit_grid_k);
  e.unit = m.pointwise_fit_unit;
  e.grid = m.pointwise_fit_grid;
  e.neighbourhood = m.pointwise_fit_incl_nb;
  // Proposes the chosen material if it is still valid, otherwise the first one in the list; with
  // an empty list the name keeps its initial value.
  if (nv_dielectric_function* df = pointwise_material(m)) e.material = df->object_name;
  else if (m.the_df_list && m.the_df_list->item_count() > 0) e.material = m.the_df_list->item_of_row(1)->object_name;
  return e;
}

bool read_pointwise_fit_dialog(TVEXOR_98_main& m, const point_fit_dialog_entries& e) {
  const bool ok = take_integer(e.np, m.pointwise_fit_np) && take_integer(e.grid_1, m.pointwise_fit_grid_n) &&
                  take_integer(e.grid_2, m.pointwise_fit_grid_k) && take_positive(e.min, m.pointwise_fit_min) &&
                  take_positive(e.max, m.pointwise_fit_max);
  if (e.unit >= 0 && e.unit <= 5) m.pointwise_fit_unit = static_cast<std::uint8_t>(e.unit);
  // Cleared first, so an unknown name or a material of another kind leaves no choice, and
  // pointwise_fit then shows its message.
  m.pointwise_fit_df = nullptr;
  if (m.the_df_list)
    if (vexor_object* o = m.the_df_list->object_by_name(e.material))
      if (dynamic_cast<nv_dielectric_function*>(o)) m.pointwise_fit_df = o;
  m.pointwise_fit_grid = e.grid;
  m.pointwise_fit_incl_nb = e.neighbourhood;
  return ok;
}

void set_point_fit_dialog_handler(point_fit_dialog_handler handler) { dialog_handler = handler; }

void KMfit1Click(TVEXOR_98_main& m) {
  point_fit_dialog_entries e = km_fit_dialog_values(m);
  // The handler is told by true that this is the K and S fit, and its answer false ends the
  // command before a setting is changed.
  if (dialog_handler && !dialog_handler(m, true, e)) return;
  // The settings that could be read are stored by now even when the error message appears; only
  // the fit is left out.
  if (!read_km_fit_dialog(m, e)) {
    show_error_message(parameters_error_message);
    return;
  }
  km_fit(m);
}

void Pointwiseopticalconstantfitting1Click(TVEXOR_98_main& m) {
  point_fit_dialog_entries e = pointwise_fit_dialog_values(m);
  // The same sequence as in KMfit1Click, with false telling the handler that the entries belong to
  // the optical constant fit.
  if (dialog_handler && !dialog_handler(m, false, e)) return;
  if (!read_pointwise_fit_dialog(m, e)) {
    show_error_message(parameters_error_message);
    return;
  }
  pointwise_fit(m);
}
