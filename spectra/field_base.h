#pragma once
// The roots of every spectral data set: spectra on an equidistant grid,
// complex-valued fields (and through them every material), non-equidistant
// x-y data and formula fields.
//
// Two roots exist side by side, as for plain objects:
//   Tgeneric_field   form-based (root Tgeneric_vexor_object)
//   nv_generic_field non-visual (root nv_generic_vexor_object)
// Both hold the same six fields (field_base) and store the same block after
// the object's root part:
//   no_points int32 | reserved int32 (0) | zoom_x u8 | spectral_unit u8
//   | spectrum_weight Single | end byte 1
// The behaviour is written once: field_base holds the data and the virtual
// field protocol, basic_field<Root> joins it to either object root. The
// concrete fields (spectrum.h, complex_field.h,
// xy_field.h) follow the same scheme one level down.
//
// Every request another part of the system makes to a field passes a
// wavenumber in 1/cm; the field converts it into its own unit with
// x_from_wavenumber (8065.452 for eV, 0.02997925 for THz). The opposite
// direction (wavenumber_from_spectral_position, core/spectral_units.h) uses
// 8065.0 and 0.02998, so a round trip is not exact; stored spectra depend on
// both constants as they stand.
//
// Loading is all or nothing: a field reads its whole stored part into a
// record first and changes itself only when everything was there. A short
// stream, a negative point count or one whose data cannot follow in the
// stream fails with stream_error and leaves the field as it was.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/form_object.h"
#include "core/model_object.h"
#include "core/spectral_units.h"
#include "spectra/grid_reading_loops.h"

class type_registry;

// ---------------------------------------------------------------------------
// Unit conversion and the equidistant grid rule, shared by every field.
// ---------------------------------------------------------------------------

// Position in `unit` of a wavenumber k (1/cm), rounded to Single:
//   wavenumber k | nanometer 1e7/k | electronvolt k/8065.452
//   | micron 1e4/k | terahertz 0.02997925 k | none k.
// k = 0 gives an infinite position for nm and micron.
inline float x_from_wavenumber_in(spec_unit_type unit, float k) {
  const double kk = k;
  switch (unit) {
    case spec_unit_type::nanometer: return static_cast<float>(1.0e7 / kk);
    case spec_unit_type::electronvolt: return static_cast<float>(kk / 8065.452);
    case spec_unit_type::micron: return static_cast<float>(1.0e4 / kk);
    case spec_unit_type::terahertz: return static_cast<float>(0.02997925 * kk);
    default: return k;
  }
}

// Where a position falls on the equidistant grid of n points from x_0 = min
// to x_{n-1} = max (min may exceed max):
//   r = (x - min)/(max - min) (n - 1), rounded to Single;
//   i = r truncated toward zero, f = r - i (Single).
//   r <= -1 (i < 0)          -> first point
//   i < n - 1                -> between i and i + 1 with fraction f; for
//                               -1 < r < 0 this is i = 0 with a negative f,
//                               the first interval continued downward
//   otherwise                -> last point
// Guards that never divide by zero: n < 2 gives the last (only) point; on a
// grid with min = max every x below min gives the first point and every
// other x the last; a position whose r is not a number gives the first.
enum class grid_place : std::uint8_t { first, between, last };

struct grid_location {
  grid_place place;
  std::int32_t i;  // left neighbour when between
  float f;         // fraction toward i + 1 when between
};

inline grid_location locate_on_grid(float x, float min, float max, std::int32_t n) {
  if (n < 2) return {grid_place::last, 0, 0.0f};
  if (min == max) return {x < min ? grid_place::first : grid_place::last, 0, 0.0f};
  const float r = static_cast<float>((static_cast<double>(x) - min) / (static_cast<double>(max) - min) *
                                     static_cast<double>(n - 1));
  if (!(r > -1.0f)) return {grid_place::first, 0, 0.0f};  // r <= -1, or NaN
  if (r >= static_cast<float>(n - 1)) return {grid_place::last, 0, 0.0f};
  const std::int32_t i = static_cast<std::int32_t>(r);  // toward zero
  return {grid_place::between, i, static_cast<float>(r - static_cast<float>(i))};
}

// y_i + f (y_{i+1} - y_i), the difference rounded to Single first.
inline float interpolate_between(float y0, float y1, float f) {
  const float d = y1 - y0;
  return static_cast<float>(static_cast<double>(y0) + static_cast<double>(f) * d);
}

// Value at position x of n values on the equidistant grid (rule above);
// 0 for an empty grid.
inline float interpolate_equidistant(const float* y, std::int32_t n, float min, float max, float x) {
  if (n <= 0) return 0.0f;
  const grid_location g = locate_on_grid(x, min, max, n);
  switch (g.place) {
    case grid_place::first: return y[0];
    case grid_place::between: return interpolate_between(y[g.i], y[g.i + 1], g.f);
    default: return y[n - 1];
  }
}

// Positions in `unit` of n wavenumbers: out[p] = x_from_wavenumber_in(unit,
// k[p]), the unit chosen once for the list (out may be k).
inline void x_from_wavenumbers_in(spec_unit_type unit, const float* k, float* out, std::size_t n) {
  auto each = [&](auto u) {
    for (std::size_t p = 0; p < n; ++p) out[p] = x_from_wavenumber_in(u(), k[p]);
  };
  using enum spec_unit_type;
  switch (unit) {
    case nanometer: return each([] { return nanometer; });
    case electronvolt: return each([] { return electronvolt; });
    case micron: return each([] { return micron; });
    case terahertz: return each([] { return terahertz; });
    default: return each([] { return wavenumber; });
  }
}

// Values of M fields on one equidistant grid (n points, min .. max in
// `unit`) at every wavenumber of a list: out[m][p] = the interpolation of
// y[m] at wavenumbers[p] by the rule of locate_on_grid, 0 for an empty grid.
// Position and grid coordinate come first for the whole list (loops without
// branches), the neighbours after; the results are those of the point-wise
// reading bit for bit. out[0] serves as scratch for the coordinates.
template <std::size_t M>
inline void interpolate_equidistant_grid(const std::array<const float*, M>& y, std::int32_t n, float min, float max,
                                         spec_unit_type unit, std::span<const float> wavenumbers,
                                         const std::array<float*, M>& out) {
  const std::size_t count = wavenumbers.size();
  if (n <= 0) {
    for (float* o : out) std::fill(o, o + count, 0.0f);
    return;
  }
  float* r = out[0];
  x_from_wavenumbers_in(unit, wavenumbers.data(), r, count);
  if (n < 2 || min == max) {
    for (std::size_t p = 0; p < count; ++p) {
      const grid_location g = locate_on_grid(r[p], min, max, n);
      const std::size_t k = g.place == grid_place::first ? 0 : static_cast<std::size_t>(n - 1);
      for (std::size_t m = 0; m < M; ++m) out[m][p] = y[m][k];
    }
    return;
  }
  grid_coordinates(r, count, min, static_cast<double>(max) - min, static_cast<double>(n - 1));
  // Fields in pairs, the pair holding out[0] (the coordinates) last.
  std::size_t m = M;
  while (m >= 2) {
    m -= 2;
    read_at_grid_coordinates(y[m], y[m + 1], n, r, out[m], out[m + 1], count);
  }
  if (m == 1) read_at_grid_coordinates(y[0], nullptr, n, r, out[0], nullptr, count);
}

// The last reading of interpolate_equidistant_grid by one caller, so that a
// field read again unchanged at the same wavenumbers is copied, not read
// again. Whether the reading still holds is decided by content, never by a
// version count: the field's values, its ends and unit and the wavenumber
// list, bit for bit (a value changed by a fit parameter, an import or a new
// range is therefore always seen). A memo belongs to one caller and serves
// one reading at a time.
template <std::size_t M>
struct grid_reading_memo {
  std::array<std::vector<float>, M> values;  // the field's values the reading was made from
  std::vector<float> wavenumbers;
  std::array<std::vector<float>, M> results;
  float min = 0.0f, max = 0.0f;
  spec_unit_type unit = spec_unit_type::none;
  bool valid = false;
};

// interpolate_equidistant_grid, its results taken from `memo` when the
// memo's reading was made from the same values, ends, unit and wavenumbers.
template <std::size_t M>
inline void interpolate_equidistant_grid(const std::array<const float*, M>& y, std::int32_t n, float min, float max,
                                         spec_unit_type unit, std::span<const float> wavenumbers,
                                         const std::array<float*, M>& out, grid_reading_memo<M>& memo) {
  const std::size_t count = wavenumbers.size();
  const std::size_t values = n > 0 ? static_cast<std::size_t>(n) : 0;
  auto same = [](const std::vector<float>& kept, const float* now, std::size_t k) {
    return kept.size() == k && (k == 0 || std::memcmp(kept.data(), now, k * sizeof(float)) == 0);
  };
  bool hit = memo.valid && std::memcmp(&memo.min, &min, sizeof min) == 0 &&
             std::memcmp(&memo.max, &max, sizeof max) == 0 && memo.unit == unit &&
             same(memo.wavenumbers, wavenumbers.data(), count);
  for (std::size_t m = 0; hit && m < M; ++m) hit = same(memo.values[m], y[m], values);
  if (hit) {
    for (std::size_t m = 0; m < M; ++m) std::copy_n(memo.results[m].data(), count, out[m]);
    return;
  }
  memo.valid = false;
  interpolate_equidistant_grid<M>(y, n, min, max, unit, wavenumbers, out);
  for (std::size_t m = 0; m < M; ++m) {
    memo.values[m].assign(y[m], y[m] + values);
    memo.results[m].assign(out[m], out[m] + count);
  }
  memo.wavenumbers.assign(wavenumbers.begin(), wavenumbers.end());
  memo.min = min;
  memo.max = max;
  memo.unit = unit;
  memo.valid = true;
}

// Position of point i: (max - min)/(n - 1) i + min, rounded to Single;
// min for a grid of fewer than 2 points.
inline float equidistant_position(float min, float max, std::int32_t n, std::int32_t i) {
  if (n < 2) return min;
  return static_cast<float>((static_cast<double>(max) - min) / static_cast<double>(n - 1) * i + min);
}

// Position k of np points spread evenly from minimum to maximum (a single
// point lies at minimum).
inline float fill_position(int k, int np, float minimum, float maximum) {
  const double t = np > 1 ? static_cast<double>(k) / (np - 1) : 0.0;
  return static_cast<float>(t * (static_cast<double>(maximum) - minimum) + minimum);
}

// Nearest point index of a position (halves to the even neighbour), limited
// to 0 .. n-1; 0 on a grid of fewer than 2 points or with min = max.
std::int32_t closest_grid_point(float x, float min, float max, std::int32_t n);
// The same with truncation toward zero.
std::int32_t closest_grid_point_below(float x, float min, float max, std::int32_t n);

// ---------------------------------------------------------------------------
// Stream helpers of the fields.
// ---------------------------------------------------------------------------

// Reads a stream string and refuses (stream_error) one whose stored length
// runs past the end of the stream, so that a damaged string never shifts
// what follows it.
std::string read_checked_stream_string(object_stream& stream);

// The field block as stored.
struct field_block {
  std::int32_t no_points = 0;
  bool zoom_x = true;
  spec_unit_type spectral_unit = spec_unit_type::none;
  float spectrum_weight = 1.0f;
};

// ---------------------------------------------------------------------------
// Range dialog seam. The window library installs the dialog; without it
// (tests, hidden engines) no dialog runs and do_range_dialog changes nothing.
// ---------------------------------------------------------------------------

struct range_dialog_request {
  int mode = 0;                 // 0 all, 1 unit only, 2 angle range, 3 spectral point
  std::string caption;          // "Spectral range", "Angle range", "Spectral point"
  std::string minimum, maximum, points;  // texts shown in the editors
  spec_unit_type unit = spec_unit_type::none;
  bool show_minimum = true, show_maximum = true, show_points = true, show_unit = true;
  bool editors_enabled = true;
};
struct range_dialog_entries {
  std::string minimum, maximum, points, unit_text;
};
// Returns the entries after OK, nothing after Cancel.
using range_dialog_handler = std::function<std::optional<range_dialog_entries>(const range_dialog_request&)>;
void set_range_dialog_handler(range_dialog_handler handler);
const range_dialog_handler& current_range_dialog_handler();

// The result of an accepted range dialog.
struct range_dialog_result {
  float minimum = 0.0f, maximum = 0.0f;
  std::int32_t points = 0;
  spec_unit_type unit = spec_unit_type::none;
};
// Checks the entries of an equidistant field's dialog: modes 0 and 2 need
// numbers with minimum < maximum and an integer count of at least 1; mode 3
// needs the minimum; mode 1 always passes. A refusal shows "Error in dialog
// parameters" and gives nothing.
std::optional<range_dialog_result> check_range_entries(int mode, const range_dialog_entries& entries);
// The range dialog of an equidistant field: shows its minimum and maximum
// with `decimals` decimals, its point count and unit, by mode (0 all, 1 the
// unit only, 2 an angle range without unit, 3 one spectral point), and gives
// the checked entries after OK; nothing after Cancel, a refusal or without
// an installed dialog.
std::optional<range_dialog_result> run_range_dialog(int mode, float minimum, float maximum, std::int32_t points,
                                                    spec_unit_type unit, int decimals);

// ---------------------------------------------------------------------------
// The field protocol, shared by both roots.
// ---------------------------------------------------------------------------

class field_base : public plot_on_surface {
 public:
  ~field_base() override;

  // Draws the field into the current drawing area (drawing()); the root
  // fills the area yellow inside a red outline, every concrete field draws
  // its graph.
  void do_plot(drawing_surface& canvas) override;

  // ----- fields, in stored order where stored -----
  std::int32_t no_points = 20;
  std::string comment;
  bool zoom_x = true;  // keyboard zoom acts on x (true) or y
  spec_unit_type spectral_unit = spec_unit_type::nanometer;
  float spectrum_weight = 1.0f;
  float fit_deviation = 0.0f;  // not stored

  // The object this field is.
  virtual vexor_object& field_object() = 0;

  // ----- the field operations (root behaviour) -----
  // Sets no_points (below 0 taken as 0); concrete fields resize their data.
  virtual void change_no_points(std::int32_t n);
  virtual bool do_range_dialog(int /*mode*/) { return true; }
  virtual void set_range(float /*new_min*/, float /*new_max*/, std::int32_t /*n*/, spec_unit_type /*unit*/) {}
  virtual void recalc() {}
  virtual float wavenumber_from_point(std::int32_t /*i*/) { return 1.0f; }
  virtual float x_from_wavenumber(float wavenumber) const { return x_from_wavenumber_in(spectral_unit, wavenumber); }
  virtual float violation_of_experimental_limits() { return 0.0f; }
  virtual float violation_of_confidence_limits() { return 0.0f; }

  // The four report lines of level 1 ("Number of data points: " ...).
  std::vector<std::string> field_report_lines() const;

  // ----- the field block -----
  void write_field_block(object_stream& stream) const;
  // Reads the block; refuses a negative count, a unit byte above 5, and a
  // count of which bytes_per_point bytes each cannot follow in the stream.
  static field_block read_field_block(object_stream& stream, std::size_t bytes_per_point);
  // Applies a block read before: the count through change_no_points.
  void apply_field_block(const field_block& block);
};

// The root part of the object followed by the field block, as read.
struct field_record {
  root_part_record root;
  field_block field;
};

template <class Root>
class basic_field : public Root, public field_base {
 public:
  explicit basic_field(std::string name);

  vexor_object& field_object() override { return *this; }
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void write_report(workbook_service* workbook, std::uint8_t mode) override;
  // Redraws the window while the field is shown (the window draws through
  // do_plot); nothing without a window.
  void update_plot() override;

 protected:
  // Reading in two steps: everything into a record, then applied.
  void read_field_record(object_stream& stream, field_record& record, std::size_t bytes_per_point);
  void apply_field_record(const field_record& record);
  // Root part and field block.
  void write_field_record(object_stream& stream);
};

extern template class basic_field<Tgeneric_vexor_object>;
extern template class basic_field<nv_generic_vexor_object>;

// Form-based root: type "Generic field", 20 points, unit nanometer.
class Tgeneric_field : public basic_field<Tgeneric_vexor_object> {
 public:
  explicit Tgeneric_field(std::string name = {});
};

// Non-visual root: the same defaults except unit none.
class nv_generic_field : public basic_field<nv_generic_vexor_object> {
 public:
  explicit nv_generic_field(std::string name = {});
};

// Type names of the fields.
inline constexpr const char* type_name_generic_field = "Generic field";
inline constexpr const char* type_name_y_field = "Single data column field";
inline constexpr const char* type_name_complex_field = "Field of complex numbers";
inline constexpr const char* type_name_form_xy_field = "Field of (x,y)-data";
inline constexpr const char* type_name_nv_xy_field = "xy-field";

// Adds the field types to the lists' families:
//   non-visual lists: "Single data column field" -> nv_generic_y_field,
//     "Field of complex numbers" -> nv_generic_complex_field
//   form-based lists: "Single data column field" -> Tgeneric_y_field,
//     "Field of (x,y)-data" -> Tgeneric_xy_field,
//     "Field of complex numbers" -> Tgeneric_complex_field
void register_spectra_types(type_registry& registry);
