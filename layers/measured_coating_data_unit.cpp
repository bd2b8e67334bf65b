/*
 * Keeps three measured spectra on the one grid the base field describes, and fills them from
 * files, commands or a stream. An import is read into a temporary field and then sampled at this
 * object's own grid points, so the grid stays as it is whatever range the file covers. The three
 * vectors share the base's point count, which is why resizing, loading and storing call the base
 * method first and take their length from no_points afterwards.
 */
#include "layers/measured_coating_data_unit.h"

#include <algorithm>
#include <cmath>

#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/text_routines.h"
#include "spectra/spectrum_formats.h"

Tmeasured_coating_data::Tmeasured_coating_data(std::string name) : Tgeneric_y_field(std::move(name)) {
  type_spec = type_name_measured_coating_data;
  required_object_generation = 2.76f;
  set_range(320.0f, 2500.0f, 500, spec_unit_type::nanometer);
  // Called here because a virtual call made while the base is being constructed cannot reach this
  // class's override, which sizes the three spectra.
  change_no_points(500);
  if (plotpara && plotpara->y_axis) plotpara->y_axis->text = "R / T";
}

float Tmeasured_coating_data::interpol_in(const std::vector<float>& y, float wavenumber) const {
  const auto n = static_cast<std::int32_t>(y.size());
  if (n == 0) return 0.0f;
  if (n == 1 || max == min) return y.front();
  const float x = x_from_wavenumber(wavenumber);
  // With the constructor's grid (320 to 2500, 500 points), x = 1410 gives r = 0.5 * 499 = 249.5,
  // the mean of y[249] and y[250].
  const float r = (x - min) / (max - min) * static_cast<float>(n - 1);
  // Must precede the integer cast, which is undefined for such values; NaN fails r > 0 and so
  // yields the first value.
  if (!std::isfinite(r)) return r > 0 ? y.back() : y.front();
  if (r <= -1.0f) return y.front();
  // Truncation turns r = -0.5 into i = 0 and f = -0.5, which extends the first interval downwards
  // to y[0] - 0.5 * (y[1] - y[0]).
  const auto i = static_cast<std::int32_t>(r);  // toward zero
  const float f = r - static_cast<float>(i);
  if (i < 0) return y.front();
  if (i < n - 1) return y[static_cast<std::size_t>(i)] + f * (y[static_cast<std::size_t>(i) + 1] - y[static_cast<std::size_t>(i)]);
  return y.back();
}

// Existing values keep their index, not their position on the axis: nothing is resampled, added
// points are 0 and surplus ones are dropped.
void Tmeasured_coating_data::change_no_points(std::int32_t n) {
  Tgeneric_y_field::change_no_points(n);
  const auto size = static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0));
  transmittance.resize(size, 0.0f);
  reflectance_top.resize(size, 0.0f);
  reflectance_bottom.resize(size, 0.0f);
}

void Tmeasured_coating_data::resample_into(std::vector<float>& target, const Tgeneric_y_field& source) {
  target.resize(static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0)));
  // The wavenumber links the two grids, so source and target may use different units.
  for (std::int32_t i = 0; i < no_points; ++i) target[static_cast<std::size_t>(i)] = source.interpol(wavenumber_from_point(i));
}

bool Tmeasured_coating_data::import_into(std::vector<float>& target, const std::string& filename, int format,
                                         int option) {
  Tgeneric_y_field temporary("temporary spectrum");
  if (!import_spectrum_into(temporary, filename, format, option, spectrum_family::form_based)) return false;
  resample_into(target, temporary);
  input_path = filename;
  last_importfilterindex = format;
  data_changed = true;
  return true;
}

bool Tmeasured_coating_data::import_t(const std::string& f, int format, int option) {
  return import_into(transmittance, f, format, option);
}
bool Tmeasured_coating_data::import_r_top(const std::string& f, int format, int option) {
  return import_into(reflectance_top, f, format, option);
}
bool Tmeasured_coating_data::import_r_bottom(const std::string& f, int format, int option) {
  return import_into(reflectance_bottom, f, format, option);
}

// Scales the stored values in place, so a second call divides them again.
void Tmeasured_coating_data::divide_by_100() {
  for (auto* v : {&transmittance, &reflectance_top, &reflectance_bottom})
    for (float& x : *v) x /= 100.0f;
  data_changed = true;
}

// The result tells whether the command was recognised, not whether the import worked: a failed
// read still returns true.
bool Tmeasured_coating_data::process_command(const std::string& text) {
  const bool has_comma = text.find(',') != std::string::npos;
  const std::string command = has_comma ? item_from_string_comma(text, 1) : trim(text);
  std::vector<float>* target = nullptr;
  if (command == "import transmittance") target = &transmittance;
  else if (command == "import reflectance top") target = &reflectance_top;
  else if (command == "import reflectance bottom") target = &reflectance_bottom;
  if (!target) return false;
  input_path = has_comma ? item_from_string_comma(text, 2) : std::string{};
  std::int32_t format = 0;
  // A missing or unreadable format item leaves the last used index in force; an index of 0 or
  // below falls back to 1 below.
  if (has_comma && integer_from_string(item_from_string_comma(text, 3), format)) last_importfilterindex = format;
  // Without a window the dialog answers with the proposed file and format.
  const int use_format = last_importfilterindex > 0 ? last_importfilterindex : 1;
  if (!input_path.empty() && import_into(*target, input_path, use_format, 0)) {
    std::string option = has_comma ? item_from_string_comma(text, 4) : std::string{};
    std::transform(option.begin(), option.end(), option.begin(), [](unsigned char c) { return std::tolower(c); });
    // Only the spectrum just imported is scaled, unlike divide_by_100, which changes all three.
    if (trim(option) == "divide by 100")
      for (float& x : *target) x /= 100.0f;
  }
  update_plot();
  return true;
}

void Tmeasured_coating_data::load_config(object_stream& stream) {
  Tgeneric_y_field::load_config(stream);
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0));
  // 12 is the size of one point, three Singles of 4 bytes, so 500 points take 6000 bytes.
  stream.require(n, 12, "measured coating spectra");
  std::vector<float> t(n), rt(n), rb(n);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = stream.read_f32();
    rt[i] = stream.read_f32();
    rb[i] = stream.read_f32();
  }
  // The members are replaced only after the last value has been read, so they change together.
  transmittance = std::move(t);
  reflectance_top = std::move(rt);
  reflectance_bottom = std::move(rb);
}

void Tmeasured_coating_data::store_config(object_stream& stream) {
  Tgeneric_y_field::store_config(stream);
  const auto n = static_cast<std::size_t>(std::max<std::int32_t>(no_points, 0));
  // The vectors are public and may have another length; exactly n triples must be written because
  // load_config reads that many.
  transmittance.resize(n, 0.0f);
  reflectance_top.resize(n, 0.0f);
  reflectance_bottom.resize(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    stream.write_f32(transmittance[i]);
    stream.write_f32(reflectance_top[i]);
    stream.write_f32(reflectance_bottom[i]);
  }
}

void Tmeasured_coating_data::auto_scale_graphics(bool scale_x_axis, bool scale_y_axis) {
  if (!plotpara || !plotpara->x_axis || !plotpara->y_axis) return;
  auto margins = [](axis_object& a, float lo, float hi) {
    const float s = hi - lo;
    // For limits 0.2 and 0.8 this branch widens by 5 % of the span, to 0.17 and 0.83; the other
    // scales each limit itself, to 0.19 and 0.84.
    if (a.decimals >= 0) {
      a.data_min = lo - 0.05f * s;
      a.data_max = hi + 0.05f * s;
    } else {
      a.data_min = 0.95f * lo;
      a.data_max = 1.05f * hi;
    }
    a.tick_length = 0;
  };
  if (scale_x_axis) margins(*plotpara->x_axis, min, max);
  if (scale_y_axis) {
    float lo = 0, hi = 0;
    bool first = true;
    for (const auto* v : {&transmittance, &reflectance_top, &reflectance_bottom})
      for (float x : *v) {
        if (first) lo = hi = x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        first = false;
      }
    // Constant or empty spectra would give an axis of zero length; all values at 0.4 give 0.4 to
    // 1.4 before the margins.
    if (hi <= lo) hi = lo + 1.0f;
    margins(*plotpara->y_axis, lo, hi);
    plotpara->x_axis->len = std::max(plotpara->x_axis->len, 5.0f);
    plotpara->y_axis->len = std::max(plotpara->y_axis->len, 5.0f);
  }
  update_plot();
}
