/*
 * Simulates the reflectance of a layer stack while its layers are deposited or etched away, over
 * total thickness in TOpgromon and over time in TOpgromon_time, from which Ttirk derives. Both
 * calculations first take a working copy of the computed layers. For each spectral point they load
 * the optical constants into it, then step along the growth axis, changing only layer thicknesses
 * before each reflectance call. y_data holds one profile at a time, which add_profile must take up
 * before the next spectral point overwrites it. The copy is cleared at the end, so reflectance
 * needs a new build_working_copy first.
 */
#include "simulation/growth_monitors.h"

#include <cmath>
#include <complex>

#include "core/asked_numbers.h"
#include "core/drawing_surface.h"
#include "core/generations.h"
#include "core/graphic_primitives.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "layers/coherent_kernel.h"
#include "layers/layer_stack.h"
#include "layers/layers.h"
#include "spectra/data_column_field.h"

// The position in this list is the value of computed_quantity, which is also stored in files, so
// reordering the entries would change what stored objects show. Position 6 is only a separator.
const char* const TOpgromon::quantity_items[9] = {"Reflectance", "Reflectance+noise", "Raw signal",
                                                  "Raw signal+noise", "Slope", "Thickness error",
                                                  "------------------", "n (n + i k)", "k (n + i k)"};

namespace {
struct titles {
  const char* plot;
  const char* y;
};
// Parallel to quantity_items. The null pair at the separator makes set_titles leave the present
// titles alone.
const titles quantity_titles[9] = {{"Spectral value", "Reflectance"},
                                   {"Spectral value+noise", "Reflectance"},
                                   {"Raw signal", "Counts"},
                                   {"Raw signal+noise", "Counts"},
                                   {"Slope reflectance", "dR/dD"},
                                   {"Thickness error", "Thickness error [nm]"},
                                   {nullptr, nullptr},
                                   {"Refractive index (real part)", "Refractive index (real part n)"},
                                   {"Refractive index (imaginary part)", "Refractive index (imaginary part k)"}};
}  // namespace

// ---------------------------------------------------------------------------
// Growth over thickness
// ---------------------------------------------------------------------------

TOpgromon::TOpgromon(std::string name)
    : TElectric_field_distribution(std::move(name)),
      spectrometer_dark_signal(std::make_unique<nv_generic_y_field>("Spectrometer dark signal")),
      spectrometer_background_signal(std::make_unique<nv_generic_y_field>("Spectrometer background signal")) {
  type_spec = "Optical growth monitor";
  xy_plotparameter_object& p = *plotpara;
  p.title = "Reflectance vs. total thickness";
  p.y_axis->decimals = 1;
  p.y_axis->tick_length = 0.2f;
  p.y_axis->data_min = 0.0f;
  p.y_axis->data_max = 1.0f;
  p.y_axis->unit_str.clear();
  p.y_axis->text = "Reflectance";
  p_axis->tick_length = 100.0f;
  p_axis->decimals = 0;
}

TOpgromon::~TOpgromon() = default;

// Returns a uniform number between -1 and 1: a draw of 0.75 becomes 0.5. Each call advances the
// generator, so successive noise terms are independent draws.
float TOpgromon::u() {
  std::uniform_real_distribution<double> dist(0.0, 1.0);
  return static_cast<float>((dist(random_generator) - 0.5) * 2.0);
}

void TOpgromon::set_titles() {
  if (computed_quantity < 0 || computed_quantity > 8 || !quantity_titles[computed_quantity].plot) return;
  plotpara->title = quantity_titles[computed_quantity].plot;
  plotpara->y_axis->text = quantity_titles[computed_quantity].y;
}

// The walk changes thicknesses in work_ and leaves the stack's own layers as they are. names_ gets
// the size of work_, with blanks where no source layer exists, so any layer number of the copy can
// index it. At least two entries are required because the first and last are the surrounding
// media.
bool TOpgromon::build_working_copy(bool new_preparation) {
  if (!stack_ready(new_preparation)) return false;
  work_ = layer_stack->comp.simple_layer_list;
  sources_ = layer_stack->simple_layer_list;
  names_.assign(work_.size(), std::string());
  for (std::size_t m = 0; m < sources_.size() && m < names_.size(); ++m) names_[m] = sources_[m]->material_name();
  return work_.size() >= 2;
}

float TOpgromon::reflectance(float nu) {
  float R = 0.0f, T = 0.0f;
  layers::plain_multilayer_calculation(work_, ws_, nu, angle, static_cast<std::uint8_t>(polarization), R, T);
  return R;
}

// Clears the earlier curves and returns the step of the growth axis: 101 points from 0 to 1 give
// 0.01. A single point gives 0 instead of a division by zero.
double TOpgromon::start_curves() {
  clearlist();
  controls_to_parameters();
  parameters_to_controls();
  y_data.assign(static_cast<std::size_t>(no_points), 0.0f);
  return no_points > 1 ? (max - min) / static_cast<double>(no_points - 1) : 0.0;
}

float TOpgromon::prepare_spectral_point(int k, float x_k) {
  report_cell(1, k + 2, x_k);
  const float nu = convert_to_wn(x_k, spec_unit);
  layer_stack->prepare_wavenumber_new(nu, 0.0f);
  const auto& prepared = layer_stack->comp.simple_layer_list;
  // Only the optical constants are copied. Taking over whole layers would also bring back the full
  // thicknesses and undo the state of growth kept in work_.
  for (std::size_t i = 0; i < work_.size() && i < prepared.size(); ++i) {
    work_[i].re_epsilon = prepared[i].re_epsilon;
    work_[i].im_epsilon = prepared[i].im_epsilon;
  }
  return nu;
}

// Growth over the total deposited thickness D (micrometres): the layers of
// the working copy (deposition order m = 1 .. n) are completed one after the
// other, the growing one holding D minus what lies below it.
void TOpgromon::recalc() {
  if (!configuration_still_ok || !build_working_copy(true)) return;
  prepare_report_sheet();
  // The layers that grow are 1 .. n; the media at both ends are left out. T is indexed the same
  // way, so T[0] is unused.
  const int n = static_cast<int>(work_.size()) - 2;
  std::vector<double> T(static_cast<std::size_t>(n) + 1, 0.0);
  // Stored thicknesses are in cm and the axis is in micrometres: 0.00005 cm becomes 0.5.
  for (int m = 1; m <= n; ++m) T[static_cast<std::size_t>(m)] = work_[static_cast<std::size_t>(m)].thickness * 10000.0;
  const double delta = start_curves();
  std::vector<float> c(static_cast<std::size_t>(no_points));
  std::vector<int> growing(static_cast<std::size_t>(no_points), -1);
  for (int k = 0; k < spec_points; ++k) {
    const float x_k = spectral_position(k);
    const float nu = prepare_spectral_point(k, x_k);
    // The previous spectral point left the layers fully or partly grown, so each walk starts from
    // empty ones.
    for (int m = 1; m <= n; ++m) work_[static_cast<std::size_t>(m)].thickness = 0.0;
    const float B = spectrometer_background_signal->interpol(nu);
    double passed = 0.0;
    int m = 1;
    // The span of 1e30 stands for endless time after the last layer; it ends the while loop and
    // keeps m from running on past n + 1.
    double span = n >= 1 ? T[1] : 1e30;
    for (int j = 0; j < no_points; ++j) {
      // passed, m and span carry over from point to point, so the walk relies on D not decreasing.
      // A negative D leaves all layers empty.
      const double D = min + j * delta;
      if (D >= 0.0) {
        // With layers of 0.1 and 0.2, D = 0.25 completes layer 1 and gives layer 2 the remaining
        // 0.15. D = 0.4 completes both, and nothing grows any more.
        while (passed + span < D) {
          passed += span;
          if (m <= n) work_[static_cast<std::size_t>(m)].thickness = T[static_cast<std::size_t>(m)] / 10000.0;
          ++m;
          span = m > n ? 1e30 : T[static_cast<std::size_t>(m)];
        }
        if (m <= n) work_[static_cast<std::size_t>(m)].thickness = (D - passed) / 10000.0;
      }
      const float R = reflectance(nu);
      growing[static_cast<std::size_t>(j)] = D >= 0.0 && m <= n ? m : -1;
      c[static_cast<std::size_t>(j)] = R;
      float y = R;
      switch (computed_quantity) {
        case 1: {
          const float u1 = u(), u2 = u(), u3 = u(), u4 = u();
          // A noisy signal is divided by a noisy reference, each with its own draws, and without
          // noise this is R again. For B = 10000 and R = 0.25 the signal is 2500 with a
          // square-root noise of up to 50, the reference 10000 with up to 100.
          y = (R * B + u1 * std::sqrt(std::max(0.0f, R * B)) + u2 * dark_signal_noise) /
              (B + u3 * std::sqrt(std::max(0.0f, B)) + u4 * dark_signal_noise);
          break;
        }
        case 2: y = B * R; break;
        case 3: {
          const float u1 = u(), u2 = u();
          y = R * B + u1 * std::sqrt(std::max(0.0f, R * B)) + u2 * dark_signal_noise;
          break;
        }
        case 7:
        case 8: {
          // Before growth starts the first medium is shown, after the last layer the last one, and
          // otherwise the layer now growing.
          const layers::computational_layer& L =
              D < 0.0 ? work_.front() : (m > n ? work_.back() : work_[static_cast<std::size_t>(m)]);
          const std::complex<double> nk = std::sqrt(std::complex<double>(L.re_epsilon, L.im_epsilon));
          // Of the two roots the one with a non-negative imaginary part is taken, so k is never
          // shown negative: a permittivity of -4 gives n = 0 and k = 2.
          const std::complex<double> r = nk.imag() < 0.0 ? -nk : nk;
          y = static_cast<float>(computed_quantity == 7 ? r.real() : r.imag());
          break;
        }
        default: break;
      }
      y_data[static_cast<std::size_t>(j)] = y;
    }
    // The slope needs neighbouring points, so it is formed after the whole walk. With fewer than
    // two points or a zero step, y_data keeps the plain reflectance.
    if ((computed_quantity == 4 || computed_quantity == 5) && no_points >= 2 && delta != 0.0) {
      const int N = no_points;
      for (int j = 0; j < N; ++j) {
        double s = 0.0;
        if (j == 0) s = (c[1] - c[0]) / delta;
        else if (j == N - 1) s = (c[static_cast<std::size_t>(N) - 1] - c[static_cast<std::size_t>(N) - 2]) / delta;
        else s = (c[static_cast<std::size_t>(j) + 1] - c[static_cast<std::size_t>(j) - 1]) / 2.0 / delta;
        if (computed_quantity == 4) {
          y_data[static_cast<std::size_t>(j)] = static_cast<float>(s);
        } else {
          const double cb = c[static_cast<std::size_t>(j)] * B, root = std::sqrt(std::max(0.0, cb));
          const double sb = std::sqrt(std::max(0.0f, B));
          // hi and lo are the reflectances read when all noise terms push the same way. Their
          // distance over the slope is a thickness in micrometres, times 1000 in nm: B = 10000, R
          // = 0.25, no dark noise and slope 3 give about 0.015 / 3 * 1000 = 5 nm. A zero slope is
          // reported as 0.
          const double hi = (cb + root + dark_signal_noise) / (B - sb - dark_signal_noise);
          const double lo = (cb - root - dark_signal_noise) / (B + sb + dark_signal_noise);
          y_data[static_cast<std::size_t>(j)] = static_cast<float>(s != 0.0 ? std::abs((hi - lo) / s) * 1000.0 : 0.0);
        }
      }
    }
    if (report_flag)
      for (int j = 0; j < no_points; ++j) {
        report_cell(j + 2, 1, (min + j * delta) * 1000.0);
        report_cell(j + 2, k + 2, y_data[static_cast<std::size_t>(j)]);
        const int g = growing[static_cast<std::size_t>(j)];
        // The layer name goes into the column after the last spectral point, and only in rows
        // where a layer is growing.
        if (g > 0 && static_cast<std::size_t>(g) < names_.size()) report_text(j + 2, spec_points + 2, names_[static_cast<std::size_t>(g)]);
      }
    add_profile(k, x_k);
  }
  finish_collection();
  R_.assign(layer_stack->simple_layer_list.rbegin(), layer_stack->simple_layer_list.rend());
  compute_interface_positions_reversed();
  set_titles();
  work_.clear();
}

void TOpgromon::Noiseamplitudedarksignal1Click() {
  // A cancelled question returns no value and leaves the amplitude unchanged.
  if (auto v = ask_single("Noise amplitude dark signal", "Enter the amplitude of the dark signal noise: ",
                          trim(single_to_string(dark_signal_noise, 10, 1)), {.minimum = 0.0}))
    dark_signal_noise = *v;
}

void TOpgromon::store_config(object_stream& s) {
  TElectric_field_distribution::store_config(s);
  // The fields and their order must match load_config, which tests the same gate against the
  // version of the file being read.
  if (!generation_above(program_object_version, gate_monitor_signals)) return;
  spectrometer_dark_signal->store_config(s);
  spectrometer_background_signal->store_config(s);
  s.write_f32(dark_signal_noise);
  s.write_f32(dark_signal_drift);
  s.write_f32(intensity_drift_factor);
  s.write_i32(computed_quantity);
}

void TOpgromon::load_config(object_stream& s) {
  TElectric_field_distribution::load_config(s);
  if (!generation_above(file_object_version, gate_monitor_signals)) return;
  spectrometer_dark_signal->load_config(s);
  spectrometer_background_signal->load_config(s);
  const float noise = s.read_f32(), drift = s.read_f32(), factor = s.read_f32();
  const std::int32_t q = s.read_i32();
  // The quantity is checked before the four values are assigned, so a refused record leaves these
  // members as they were, although the base part and both signal fields have been loaded by then.
  // The range check also protects the title table.
  if (q < 0 || q > 8) throw object_load_error("Optical growth monitor: unknown quantity " + std::to_string(q));
  dark_signal_noise = noise;
  dark_signal_drift = drift;
  intensity_drift_factor = factor;
  computed_quantity = q;
}

// ---------------------------------------------------------------------------
// Growth and etching over time
// ---------------------------------------------------------------------------

TOpgromon_time::TOpgromon_time(std::string name) : TOpgromon(std::move(name)) {
  type_spec = "Opt. growth mon. (time)";
  xy_plotparameter_object& p = *plotpara;
  p.title = "Reflectance vs. time";
  p.x_axis->decimals = 0;
  p.x_axis->tick_length = 1.0f;
  p.x_axis->data_min = min;
  p.x_axis->data_max = max;
  p.x_axis->unit_str = "s";
  p.x_axis->text = "Time";
}

// Returns the rate in micrometres per second from a sheet that lists material names in column 1
// and nm/s in column 2; an entry of 2 gives 0.002. Without a workbook the rate is 1 nm/s.
float TOpgromon_time::rate(const std::string& material) {
  workbook_service* book = report_window();
  if (!book) return 1.0f * 0.001f;
  const std::string sheet = rate_sheet();
  book->make_sure_sheet_exists(sheet);
  book->select_sheet(sheet);
  for (int r = 1; r < 100000; ++r) {
    const std::string text = book->read_cell_text(sheet, r, 1);
    if (text == material) return static_cast<float>(book->read_cell_number(sheet, r, 2)) * 0.001f;
    // The first blank name ends the search: the material is entered there and its rate asked for,
    // so the next call finds it. Names below a gap are not reached.
    if (text.empty()) {
      book->write_cell_text(sheet, r, 1, material);
      // A cancelled question keeps the default.
      const float v =
          ask_single(rate_caption(), std::string(rate_prompt()) + material + " (" + object_name + ") [in nm/s]:", "1.0")
              .value_or(1.0f);
      book->write_cell_number(sheet, r, 2, v);
      return v * 0.001f;
    }
  }
  return 0.001f;
}

void TOpgromon_time::Rates1Click() {
  if (workbook_service* book = report_window()) {
    book->make_sure_sheet_exists(rate_sheet());
    book->select_sheet(rate_sheet());
    book->show_as_form();
  }
}

// Growth over time t (seconds): layer m takes T[m] = thickness / V[m]
// seconds at its rate V[m] (micrometres per second).
void TOpgromon_time::recalc() {
  if (!configuration_still_ok || !build_working_copy(false)) return;
  prepare_report_sheet();
  const int n = static_cast<int>(work_.size()) - 2;
  std::vector<double> T(static_cast<std::size_t>(n) + 1, 0.0), V(static_cast<std::size_t>(n) + 1, 1e-3);
  for (int m = 1; m <= n; ++m) {
    // rate can put a question to the user, so it is called once per layer before the loops rather
    // than for each point.
    const double v = rate(names_[static_cast<std::size_t>(m)]);
    // The sheet may hold zero or a negative number. The tiny substitute keeps the division finite
    // and makes the layer last practically for ever: 0.1 micrometres take 1e29 seconds.
    V[static_cast<std::size_t>(m)] = v > 0.0 ? v : 1e-30;
    T[static_cast<std::size_t>(m)] = work_[static_cast<std::size_t>(m)].thickness * 10000.0 / V[static_cast<std::size_t>(m)];
  }
  const double delta = start_curves();
  for (int k = 0; k < spec_points; ++k) {
    const float x_k = spectral_position(k);
    const float nu = prepare_spectral_point(k, x_k);
    // Recovers the full thickness in cm from duration and rate, since the value in work_ is
    // overwritten during the walk.
    auto full = [&](int m) { return T[static_cast<std::size_t>(m)] * V[static_cast<std::size_t>(m)] / 10000.0; };
    double passed = 0.0;
    // Etching starts with all layers complete and removes layer n first, counting down; growth
    // starts empty at layer 1 and counts up.
    int m = etching() ? n : 1;
    for (int i = 1; i <= n; ++i) work_[static_cast<std::size_t>(i)].thickness = etching() ? full(i) : 0.0;
    double span = n >= 1 ? T[static_cast<std::size_t>(m)] : 1e30;
    for (int j = 0; j < no_points; ++j) {
      const double t = min + j * delta;
      bool active = false;
      if (t >= 0.0) {
        if (!etching()) {
          while (passed + span < t) {
            passed += span;
            if (m <= n) work_[static_cast<std::size_t>(m)].thickness = full(m);
            ++m;
            span = m > n ? 1e30 : T[static_cast<std::size_t>(m)];
          }
          if (m <= n) {
            work_[static_cast<std::size_t>(m)].thickness = (t - passed) * V[static_cast<std::size_t>(m)] / 10000.0;
            active = true;
          }
        } else {
          while (passed + span < t) {
            passed += span;
            if (m >= 1) work_[static_cast<std::size_t>(m)].thickness = 0.0;
            --m;
            span = m < 1 ? 1e30 : T[static_cast<std::size_t>(m)];
          }
          if (m >= 1) {
            // What remains is the time left for this layer times its rate: 100 s at 0.001 leave
            // 0.07 micrometres at t = 30.
            work_[static_cast<std::size_t>(m)].thickness = (passed + span - t) * V[static_cast<std::size_t>(m)] / 10000.0;
            active = true;
          }
        }
      }
      const float R = reflectance(nu);
      y_data[static_cast<std::size_t>(j)] = R;
      report_cell(j + 2, 1, t);
      report_cell(j + 2, k + 2, R);
      if (active) report_text(j + 2, spec_points + 2, names_[static_cast<std::size_t>(m)]);
    }
    add_profile(k, x_k);
  }
  finish_collection();
  work_.clear();
  if (etching() && configuration_still_ok && layer_stack) layer_stack->prepare_layer_list_new();
}

// Marks the times at which one layer ends and the next begins, adding up durations in the order
// recalc uses, so that lines and curve agree. Layers of 0.1 and 0.2 micrometres at rates 0.001 and
// 0.002 take 100 s each and give marks at 0, 100 and 200.
void TOpgromon_time::plot_interfaces() {
  if (!layer_stack) return;
  const auto& L = layer_stack->simple_layer_list;
  const int N = static_cast<int>(L.size());
  std::vector<float> times{0.0f};
  double t = 0.0;
  auto add = [&](int i) {
    const double v = rate(L[static_cast<std::size_t>(i)]->material_name());
    t += L[static_cast<std::size_t>(i)]->thickness * 10000.0 / (v > 0.0 ? v : 1e-30);
    times.push_back(static_cast<float>(t));
  };
  if (!etching())
    for (int i = 1; i <= N - 2; ++i) add(i);
  else
    for (int i = N - 2; i >= 1; --i) add(i);
  const xy_plotparameter_object& p = *plotpara;
  for (float pos : times) {
    // Marks on or outside the axis limits are left out, which also drops those of layers with the
    // tiny substitute rate.
    if (!(pos > p.x_axis->data_min && pos < p.x_axis->data_max)) continue;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    world_to_mm(pos, p.y_axis->data_min, p, x1, y1);
    world_to_mm(pos, p.y_axis->data_max, p, x2, y2);
    tline(x1, y1, x2, y2, 1, 1).plot();
  }
}

Ttirk::Ttirk(std::string name) : TOpgromon_time(std::move(name)) {
  // The base constructors have already set a type name and a title; these assignments replace
  // them.
  type_spec = "TIRK etching monitor";
  plotpara->title = "Reflectance vs. etching time";
}

void Ttirk::recalc() { TOpgromon_time::recalc(); }
