/*
 * Holds one editable column of y values and runs operations on it that replace the values, and in
 * some cases the grid too. The operations work directly on y_data or hand a new column to
 * set_data, then end in changed(), which flags the data and redraws. The auxiliary fields C1 to C4
 * serve as inputs to the formula and to some fixed operations, which read them without altering
 * them. Saving and loading run through store_config and load_config, which must keep the same
 * record order.
 */
#include "optical_constants/data_factory.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/asked_numbers.h"
#include "core/drawing_surface.h"
#include "core/equation.h"
#include "core/fft.h"
#include "core/file_io.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "optical_constants/spline_w95.h"

Ty_field1::Ty_field1(std::string name)
    : Ty_field(std::move(name)),
      f1(std::make_unique<Tgeneric_y_field>("C1")),
      f2(std::make_unique<Tgeneric_y_field>("C2")),
      f3(std::make_unique<Tgeneric_y_field>("C3")),
      s1(std::make_unique<Tspline_field>("C4 (Spline definition)")) {
  type_spec = "Data factory";
  // The start formula is the identity, so applying it unedited leaves the values as they are.
  formula_editor = "Y";
  std::mt19937 generator{std::random_device{}()};
  std::uniform_real_distribution<float> r(0.0f, 1.0f);
  std::vector<float> values(200);
  // The start data are random values between 0.5 and 0.7, which fit the 0..1 axis set below.
  for (float& v : values) v = 0.5f + 0.2f * r(generator);
  set_data(100.0f, 900.0f, std::move(values));
  xy_plotparameter_object& p = *plotpara;
  p.title.clear();
  p.frame_mode = 3;
  p.x_axis->text = "x";
  p.x_axis->decimals = 0;
  p.x_axis->data_min = 0.0f;
  p.x_axis->data_max = 1000.0f;
  p.x_axis->tick_length = 200.0f;
  p.y_axis->text = "The data";
  p.y_axis->decimals = 1;
  p.y_axis->data_min = 0.0f;
  p.y_axis->data_max = 1.0f;
  p.y_axis->tick_length = 0.2f;
  backup_plotparas();
  // The auxiliary fields copy the finished plot settings, so this loop has to follow the axis
  // setup above.
  for (Tgeneric_y_field* f : {f1.get(), f2.get(), f3.get(), static_cast<Tgeneric_y_field*>(s1.get())}) {
    f->owner_object = this;
    f->plotpara->copy_from_object(p);
    f->backup_plotparas();
  }
}

// Defined here because the header merely forward-declares Tspline_field, and unique_ptr needs the
// complete type to delete it.
Ty_field1::~Ty_field1() = default;

void Ty_field1::changed() {
  data_changed = true;
  drawing().paint_mode = 10;
  update_plot();
}

float Ty_field1::c(const Tgeneric_y_field& f, float x) const { return f.interpol(x); }

bool Ty_field1::apply_formula() {
  // The formula is compiled before any value is touched, so a syntax error leaves the column
  // unchanged.
  equation::formula_ptr tree = equation::FunktionsAnalyse(formula_editor);
  if (!tree) {
    show_error_message("Error in formula");
    return false;
  }
  for (std::int32_t i = 0; i < no_points; ++i) {
    // X is the grid value in the field's own unit, while C1 to C4 are looked up by wavenumber, so
    // they may lie on other grids or units. Y is the point's old value; no other point is read,
    // which makes overwriting in place correct.
    const float x = xval(i), w = wavenumber_from_point(i);
    const auto r = equation::function_call_complete(tree.get(), x, y_data[static_cast<std::size_t>(i)], 0, 0, 0, 0, 0,
                                                    c(*f1, w), c(*f2, w), c(*f3, w), c(*s1, w), 0, 0);
    y_data[static_cast<std::size_t>(i)] = static_cast<float>(r.value);
  }
  changed();
  return true;
}

void Ty_field1::minus_log() {
  // 0.01 becomes 2. Zero gives infinity and a negative value gives NaN; neither is filtered out.
  for (float& y : y_data) y = static_cast<float>(-std::log(static_cast<double>(y)) / std::log(10.0));
  changed();
}

void Ty_field1::ten_to_minus_y() {
  for (float& y : y_data) y = static_cast<float>(std::exp(-static_cast<double>(y) * std::log(10.0)));
  changed();
}

void Ty_field1::one_minus_y() {
  for (float& y : y_data) y = 1.0f - y;
  changed();
}

// Unlike one_minus_y, the old values do not enter the result; they supply just the grid.
void Ty_field1::one_minus_c1_c2() {
  for (std::int32_t i = 0; i < no_points; ++i) {
    const float w = wavenumber_from_point(i);
    y_data[static_cast<std::size_t>(i)] = 1.0f - c(*f1, w) - c(*f2, w);
  }
  changed();
}

void Ty_field1::average_3_points() {
  // Integer division drops the incomplete triple: seven points at x = 0..6 give M = 2, and the
  // point at x = 6 is left out.
  const std::int32_t N = no_points, M = N / 3;
  std::vector<float> t(static_cast<std::size_t>(M));
  for (std::int32_t j = 0; j < M; ++j)
    t[static_cast<std::size_t>(j)] = (y_data[static_cast<std::size_t>(3 * j)] + y_data[static_cast<std::size_t>(3 * j + 1)] +
                                      y_data[static_cast<std::size_t>(3 * j + 2)]) / 3.0f;
  const float h = N > 1 ? (max - min) / static_cast<float>(N - 1) : 0.0f;
  // The first triple is centred on the second old point, and centres lie 3 h apart. Seven points
  // at x = 0..6 have h = 1, so the new grid runs from 1 to 4.
  const float new_min = min + h;
  const float new_max = new_min + 3.0f * h * static_cast<float>(M > 0 ? M - 1 : 0);
  set_data(new_min, new_max, std::move(t));
  changed();
}

void Ty_field1::smooth_3_points() {
  const std::int32_t N = no_points;
  if (N <= 2) return;
  // The means are taken from a copy, since y_data[i - 1] has already been overwritten when point i
  // is computed.
  const std::vector<float> y = y_data;
  y_data[0] = (y[0] + y[1]) / 2.0f;
  y_data[static_cast<std::size_t>(N) - 1] = (y[static_cast<std::size_t>(N) - 1] + y[static_cast<std::size_t>(N) - 2]) / 2.0f;
  for (std::int32_t i = 1; i + 1 < N; ++i)
    y_data[static_cast<std::size_t>(i)] =
        (y[static_cast<std::size_t>(i) - 1] + y[static_cast<std::size_t>(i)] + y[static_cast<std::size_t>(i) + 1]) / 3.0f;
  changed();
}

void Ty_field1::differentiate() {
  const std::int32_t N = no_points;
  if (N <= 2) return;
  // The grid step in x units, so the result is a slope per x unit. Values 0, 1, 4, 9 with step 1
  // become 1, 2, 4, 5.
  const double h = (static_cast<double>(max) - min) / (N - 1);
  const std::vector<float> y = y_data;
  y_data[0] = static_cast<float>((y[1] - y[0]) / h);
  y_data[static_cast<std::size_t>(N) - 1] = static_cast<float>((y[static_cast<std::size_t>(N) - 1] - y[static_cast<std::size_t>(N) - 2]) / h);
  for (std::int32_t i = 1; i + 1 < N; ++i)
    y_data[static_cast<std::size_t>(i)] = static_cast<float>((y[static_cast<std::size_t>(i) + 1] - y[static_cast<std::size_t>(i) - 1]) / (2.0 * h));
  changed();
}

// P_k = |sum_j s_j exp(-2 pi i j k / M)|^2 for k < M / 2, s_j the source
// resampled linearly onto M points over its own range.
void Ty_field1::power_spectrum_of(float source_min, float source_max, const std::vector<float>& values) {
  const std::int32_t N = static_cast<std::int32_t>(values.size());
  if (N <= 2) return;
  // M is a power of two not below N: 200 points use 512, 600 points use 1024.
  int M = 512;
  while (M < N) M *= 2;
  std::vector<float> re(static_cast<std::size_t>(M)), im(static_cast<std::size_t>(M), 0.0f);
  const double w = static_cast<double>(source_max) - source_min;
  for (int j = 0; j < M; ++j) {
    // Maps j = 0 to the first source point and j = M - 1 to the last. With N = 200 and M = 512, j
    // = 1 falls at 0.389, between points 0 and 1.
    const double pos = (N - 1) * static_cast<double>(j) / (M - 1);  // grid position of the sample
    const int i = static_cast<int>(pos);
    // The last point has no right neighbour, so it is taken directly instead of reading values[N].
    if (i >= N - 1) re[static_cast<std::size_t>(j)] = values[static_cast<std::size_t>(N) - 1];
    else if (i < 0) re[static_cast<std::size_t>(j)] = values[0];
    else {
      const double f = pos - i;
      re[static_cast<std::size_t>(j)] = static_cast<float>(values[static_cast<std::size_t>(i)] * (1.0 - f) +
                                                            values[static_cast<std::size_t>(i) + 1] * f);
    }
  }
  int error = 0;
  FastFT(M, re, im, false, error);
  std::vector<float> power(static_cast<std::size_t>(M / 2));
  // The input is real, so the upper half of the spectrum mirrors the lower one and is not kept.
  for (int k = 0; k < M / 2; ++k)
    power[static_cast<std::size_t>(k)] = re[static_cast<std::size_t>(k)] * re[static_cast<std::size_t>(k)] +
                                         im[static_cast<std::size_t>(k)] * im[static_cast<std::size_t>(k)];
  // Samples lie w / (M - 1) apart, so the axis ends at half the sampling rate: w = 800 and M = 512
  // give 511 / 1600 = 0.319. The factory's former grid is replaced by this one.
  set_data(0.0f, static_cast<float>((M - 1) / (2.0 * w)), std::move(power));
  changed();
}

// The copy keeps the source separate from y_data, which set_data replaces.
void Ty_field1::fft_power() { power_spectrum_of(min, max, std::vector<float>(y_data)); }

void Ty_field1::fft_power_c1() { power_spectrum_of(f1->min, f1->max, f1->y_data); }

void Ty_field1::recalc() {
  std::fill(y_data.begin(), y_data.end(), 0.0f);
  changed();
}

bool Ty_field1::edit_peak_search_setting(int which) {
  static const char* const prompts[4] = {"Position range minimum:", "Position range maximum:", "Peak search separation:",
                                         "Peak height threshold:"};
  if (which < 0 || which > 3) return false;
  // The order must match the prompts and the meaning of which: minimum, maximum, separation,
  // threshold.
  float* target[4] = {&peak_search_min, &peak_search_max, &peak_search_width, &peak_height_threshold};
  // The threshold is a y quantity and takes the y axis decimals; the other three lie along x. One
  // digit more than the axis shows is offered.
  const int decimals = (which == 3 ? plotpara->y_axis->decimals : plotpara->x_axis->decimals) + 1;
  const auto v = ask_single("Peak search", prompts[which], single_to_string(*target[which], 10, decimals));
  if (v) *target[which] = *v;
  return v.has_value();
}

void Ty_field1::store_config(object_stream& s) {
  Ty_field::store_config(s);
  f1->store_config(s);
  f2->store_config(s);
  f3->store_config(s);
  s1->store_config(s);
}

void Ty_field1::load_config(object_stream& s) {
  Ty_field::load_config(s);
  f1->load_config(s);
  f2->load_config(s);
  f3->load_config(s);
  // C4 comes last so that a stream ending after C3 can still be read.
  if (s.position() < s.bytes().size()) s1->load_config(s);
}

bool Ty_field1::save_dtf(const std::string& file_name, std::string* error) {
  return save_object_file(file_name, [this](object_stream& s) { store_config(s); }, error);
}

bool Ty_field1::load_dtf(const std::string& file_name, std::string* error) {
  // load_config overwrites the fields one after the other, so a failure halfway would leave a
  // mixture of old and new. The snapshot taken beforehand is put back, and the rethrow passes the
  // failure on to load_object_file.
  const std::vector<std::uint8_t> before = object_file_bytes();
  const bool ok = load_object_file(file_name, [this, &before](object_stream& s) {
    try {
      load_config(s);
    } catch (...) {
      restore_snapshot(before);
      throw;
    }
  }, error);
  if (ok) changed();
  return ok;
}
