/*
 * Turns the colour sums of one spectrum into coordinates, differences between simulation and
 * measurement, a displayable sRGB colour, and a dominant wavelength with its purity. The sums come
 * from quantity_color_sums, which reads data through the quantity itself, so spectrum_internal
 * decides whether simulated or measured values enter. A computation first clears valid_result and
 * sets it to true after the last check; without that flag the stored results do not count.
 * Dominant wavelength and purity share locate and one table of spectral locus points built on
 * first use.
 */
#include "integral_quantities/int_quant_color.h"

#include <cmath>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/user_interaction.h"

std::optional<color_sums> quantity_color_sums(const integral_quantity& q, int illuminant, int observer) {
  const color_factors& cf = ensure_color_factors();
  // Rejects indexes outside the tables before the sums are formed; observer has just the two
  // values 0 (2 deg) and 1 (10 deg).
  if (illuminant < 0 || illuminant >= cf.no_illus() || observer < 0 || observer > 1) return std::nullopt;
  return compute_color_sums_at_wavenumbers(cf, illuminant, observer,
                                           [&q](double wn) { return q.data_at(static_cast<float>(wn)); });
}

// ---------------------------------------------------------------------------
// color_coordinate and its differences
// ---------------------------------------------------------------------------

color_coordinate::color_coordinate() { type_spec = "Color coordinate"; }

// Works on whichever data spectrum_internal selects at the moment of the call, so the difference
// classes call it once per setting. On failure thevalue keeps its former content and valid_result
// is the sole sign of it.
void color_coordinate::compute_coordinate() {
  valid_result = false;
  if (!the_spectrum_object) return;
  const auto sums = quantity_color_sums(*this, illu, angle);
  if (!sums) return;
  const auto v = color_coordinate_value(colcord, *sums, white_point_of(ensure_color_factors(), illu, angle), angle);
  if (!v) return;
  thevalue = *v;
  valid_result = true;
}

void color_coordinate::compute() { compute_coordinate(); }

// The three integers follow the common record without a generation test, so load_config has to
// read them in exactly this order.
void color_coordinate::store_config(object_stream& stream) {
  store_root(stream);
  stream.write_i32(colcord);
  stream.write_i32(illu);
  stream.write_i32(angle);
}

void color_coordinate::load_config(object_stream& stream) {
  load_root(stream);
  colcord = stream.read_i32();
  illu = stream.read_i32();
  angle = stream.read_i32();
}

std::string color_coordinate::quantity() const {
  std::string s = colorcoordinate_string(colcord) + " / ";
  if (the_color_factors) s += the_color_factors->illu_string(illu) + " / ";
  if (angle == 0) s += "2°";
  if (angle == 1) s += "10°";
  return s;
}

void color_coordinate::edit() {
  integral_quantity::edit();
  if (edit_cancelled) return;
  show_iq_window(*this);
}

delta_color_coordinate::delta_color_coordinate() {
  type_spec = "Delta color coordinate";
  required_object_generation = 2.88f;
}

std::string delta_color_coordinate::quantity() const {
  std::string s = "Delta ";
  if (colcord >= 0 && colcord <= 15) s += colorcoordinate_string(colcord) + " / ";
  static const char* names[] = {"A / ", "D65 / ", "C / "};
  // The bounds keep illu inside names; another index leaves the illuminant out of the text.
  if (illu >= 0 && illu <= 2) s += names[illu];
  if (angle == 0) s += "2°";
  if (angle == 1) s += "10°";
  return s;
}

void delta_color_coordinate::compute() {
  // measured - simulated coordinate; spectrum_internal stays at 1
  spectrum_internal = 0;
  compute_coordinate();
  const float simulated = thevalue;
  // The second call overwrites both thevalue and valid_result, so value and success of the
  // simulation are copied first. A measured 52 and a simulated 50 give 2.
  const bool simulated_ok = valid_result;
  spectrum_internal = 1;
  compute_coordinate();
  if (valid_result && simulated_ok)
    thevalue = thevalue - simulated;
  else
    valid_result = false;
}

delta_e::delta_e() {
  type_spec = "Delta E";
  required_object_generation = 2.88f;
}

void delta_e::compute() {
  // Delta E = sqrt(dL*^2 + da*^2 + db*^2), simulation minus measurement
  float d[3] = {0, 0, 0};
  bool ok = true;
  // Indexes 0 to 2 are L*, a* and b*. The loop overwrites the inherited colcord, which ends at 2,
  // and runs through even after a failure, so spectrum_internal ends at 1.
  for (int k = 0; k < 3; ++k) {
    colcord = k;
    spectrum_internal = 0;
    compute_coordinate();
    const float simulated = thevalue;
    // ok collects the success of all six calls, because valid_result tells about the latest one
    // alone.
    ok = ok && valid_result;
    spectrum_internal = 1;
    compute_coordinate();
    ok = ok && valid_result;
    d[k] = simulated - thevalue;
  }
  if (!ok) {
    valid_result = false;
    return;
  }
  // Differences of 3, 4 and 0 give ab = 25 and a result of 5.
  const float ab = d[1] * d[1] + d[0] * d[0];
  const float sum = d[2] * d[2] + ab;
  thevalue = std::sqrt(sum);
  valid_result = true;
}

fixed_color_coordinate::fixed_color_coordinate(const char* type_name, kind k, int observer)
    : kind_(k), observer_(observer) {
  type_spec = type_name;
}

void fixed_color_coordinate::compute() {
  valid_result = false;
  if (!the_spectrum_object) return;
  // Index 1 is D65. Its white point for the L, a and b cases is written into the formulas below
  // instead of being read from the colour factors.
  const auto s = quantity_color_sums(*this, 1, observer_);
  if (!s || s->sy == 0.0f) return;
  float v = 0;
  switch (kind_) {
    case kind::L:
      // With scaled_y = 100 the ratio is 1, whose cube root is 1, and L* becomes 116 - 16 = 100.
      v = 116.0f * lightness_function(s->scaled_y / 100.0f) - 16.0f;
      break;
    case kind::a:
      v = 500.0f * (lightness_function(s->scaled_x / 95.05f) - lightness_function(s->scaled_y / 100.0f));
      break;
    case kind::b:
      v = 200.0f * (lightness_function(s->scaled_y / 100.0f) - lightness_function(s->scaled_z / 108.9f));
      break;
    case kind::X: v = s->scaled_x; break;
    case kind::Y: v = s->scaled_y; break;
    case kind::Z: v = s->scaled_z; break;
  }
  thevalue = v;
  valid_result = true;
}

// ---------------------------------------------------------------------------
// color_view
// ---------------------------------------------------------------------------

color_view::color_view() { type_spec = "Color view"; }

void color_view::compute() {
  valid_result = false;
  if (!the_spectrum_object) return;
  const auto s = quantity_color_sums(*this, illu, angle);
  const white_point w = white_point_of(ensure_color_factors(), illu, angle);
  // The white point has to be valid because X, Y and Z are divided by its components below.
  if (!s || s->sy == 0.0f || !w.valid()) return;
  X = s->scaled_x;
  Y = s->scaled_y;
  Z = s->scaled_z;
  const float total = X + Y + Z;
  if (total == 0.0f) return;  // no chromaticity for a black spectrum
  small_x = X / total;
  small_y = Y / total;
  // Common denominator of the CIE 1976 u', v' coordinates, which are stored in u and v.
  const float d = -2.0f * small_x + 12.0f * small_y + 3.0f;
  u = 4.0f * small_x / d;
  v = 9.0f * small_y / d;
  const float fy = lightness_function(Y / w.y);
  l_star = 116.0f * fy - 16.0f;
  a_star = 500.0f * (lightness_function(X / w.x) - fy);
  b_star = 200.0f * (fy - lightness_function(Z / w.z));
  // The same hue at the chosen lightness (always the cube).
  l2_star = static_cast<float>(lightness_position);
  // Runs the L*a*b* formulas backwards with l2_star in place of l_star, while a_star and b_star
  // stay. For the default position 70, fy2 = 86 / 116 = 0.741 and Y2 is about 0.407 of w.y.
  const float fy2 = (l2_star + 16.0f) / 116.0f, fx2 = a_star / 500.0f + fy2, fz2 = fy2 - b_star / 200.0f;
  const float Y2 = fy2 * fy2 * fy2 * w.y, X2 = fx2 * fx2 * fx2 * w.x, Z2 = fz2 * fz2 * fz2 * w.z;
  r_normal = sR_from_XYZ(X, Y, Z, angle);
  g_normal = sG_from_XYZ(X, Y, Z, angle);
  b_normal = sB_from_XYZ(X, Y, Z, angle);
  spec = nickname.empty() ? the_spectrum_object->name() : nickname;
  r_bright = sR_from_XYZ(X2, Y2, Z2, angle);
  g_bright = sG_from_XYZ(X2, Y2, Z2, angle);
  b_bright = sB_from_XYZ(X2, Y2, Z2, angle);
  valid_result = true;
}

void color_view::store_config(object_stream& stream) {
  store_root(stream);
  // load_config tests the same gate against file_object_version; for an older file the three
  // members keep the values they had.
  if (generation_from(program_object_version, gate_color_view_settings)) {
    stream.write_i32(illu);
    stream.write_i32(angle);
    stream.write_i32(lightness_position);
  }
}

void color_view::load_config(object_stream& stream) {
  load_root(stream);
  if (generation_from(file_object_version, gate_color_view_settings)) {
    illu = stream.read_i32();
    angle = stream.read_i32();
    lightness_position = stream.read_i32();
  }
}

std::string color_view::full_name() const {
  if (!the_spectrum_object) return {};
  std::string s = the_spectrum_object->name();
  if (spectrum_internal == 0) s += ", Simulation";
  if (spectrum_internal == 1) s += ", Experiment";
  return s;
}

void color_view::edit() {
  if (auto answer = user_interaction_service().input_box(full_name(), "Enter nickname:", nickname))
    nickname = *answer;
  // The first compute gives the window current results, the one after it picks up settings the
  // window may have changed.
  compute();
  show_iq_window(*this);
  compute();
}

// ---------------------------------------------------------------------------
// Dominant wavelength and purity
// ---------------------------------------------------------------------------

namespace {

// Chromaticity of the 2 deg colour-matching functions at 380 + 5 b nm,
// rounded to four decimals as the CIE tabulates them.
struct locus_table {
  std::array<float, 65> x{}, y{};
  locus_table() {
    const color_factors& cf = ensure_color_factors();
    for (int b = 0; b < 65; ++b) {
      const double sx = cf.x[0][static_cast<std::size_t>(b)], sy = cf.y[0][static_cast<std::size_t>(b)],
                   sz = cf.z[0][static_cast<std::size_t>(b)];
      const double t = sx + sy + sz;
      // The rounding is done in double, so 0.17411 becomes 0.1741 before the conversion to float.
      x[static_cast<std::size_t>(b)] = static_cast<float>(std::round(sx / t * 10000.0) / 10000.0);
      y[static_cast<std::size_t>(b)] = static_cast<float>(std::round(sy / t * 10000.0) / 10000.0);
    }
  }
};
// Built once at the first call and kept until the program ends, so colour factors changed later do
// not alter the locus.
const locus_table& locus() {
  static const locus_table table;
  return table;
}

// White point chromaticity of illuminant s, 2 deg observer.
void white_chromaticity(int s, float& x_w, float& y_w) {
  const white_point w = white_point_of(ensure_color_factors(), s, 0);
  const float t = w.x + w.y + w.z;
  x_w = w.x / t;
  y_w = w.y / t;
}

// Axis position on the page: offset + (value - min) * length / (max - min).
float page_position(float value, float offset) { return offset + value * 150.0f / 0.9f; }

}  // namespace

const std::array<float, 65>& dominant_wavelength::locus_x() { return locus().x; }
const std::array<float, 65>& dominant_wavelength::locus_y() { return locus().y; }

dominant_wavelength::dominant_wavelength() {
  type_spec = "Dominant wavelength";
  for (int s = 0; s < 3; ++s) {
    float x_w, y_w;
    white_chromaticity(s, x_w, y_w);
    // Fills the first 65 of the 71 places in a row; locate reads no index above 64. During
    // construction the virtual call reaches this class's get_angle, so an override in a derived
    // class would not shape the table.
    for (int b = 0; b < 65; ++b)
      dw_angles[static_cast<std::size_t>(s)][static_cast<std::size_t>(b)] =
          get_angle(locus_x()[static_cast<std::size_t>(b)], locus_y()[static_cast<std::size_t>(b)], x_w, y_w);
  }
}

float dominant_wavelength::get_angle(float x, float y, float x_w, float y_w) const {
  // atan alone yields -90 to 90 degrees, so the two corrections below spread it over the circle.
  // With the white point at (0.3, 0.3), the point (0.2, 0.2) gives 45, (0.2, 0.4) gives -45 + 180
  // = 135, (0.4, 0.4) gives 45 + 180 = 225, and (0.4, 0.2) gives 135 + 180 = 315.
  double theta = std::atan(static_cast<double>(x_w - x) / static_cast<double>(y_w - y)) * 57.29577951308232;
  if (theta < 0) theta += 180.0;
  if (x > x_w) theta += 180.0;
  return static_cast<float>(theta);
}

std::optional<dominant_wavelength::locus_hit> dominant_wavelength::locate() {
  valid_result = false;
  const int s = illu_choice;
  // dw_angles has rows for illuminants 0 to 2, so another choice ends here.
  if (!the_spectrum_object || s < 0 || s > 2) return std::nullopt;
  const auto sums = quantity_color_sums(*this, s, 0);
  if (!sums) return std::nullopt;
  locus_hit h;
  const float total = sums->x + sums->y + sums->z;
  h.x = sums->x / total;
  h.y = sums->y / total;
  white_chromaticity(s, h.x_w, h.y_w);
  // The markers are set before the direction test, so they move even when no wavelength can be
  // given. A chromaticity x of 0.3 lands at 70 + 0.3 * 150 / 0.9 = 120 mm.
  film_marker_x = page_position(h.x, 70.0f);
  film_marker_y = page_position(h.y, 35.0f);
  white_marker_x = page_position(h.x_w, 70.0f);
  white_marker_y = page_position(h.y_w, 35.0f);
  float theta = get_angle(h.x, h.y, h.x_w, h.y_w);
  // A sample on the white point's horizontal (or on it) has no direction
  // that the angle rule can give.
  if (!std::isfinite(theta) || !std::isfinite(h.x) || h.y == h.y_w) return std::nullopt;
  const auto& d = dw_angles[static_cast<std::size_t>(s)];
  // An angle outside the range of the locus lies towards the purples, so the opposite direction is
  // looked up instead: 300 becomes 120, and 10 becomes -170 and then 190.
  if (theta > d[64] || theta < d[0]) {
    h.purple = true;
    theta -= 180.0f;
    if (theta < 0) theta += 360.0f;
  }
  // Finds the segment with d[i - 1] <= theta < d[i], relying on angles that rise along the table.
  // The stop at 64 lets theta = d[64] fall into the last segment with f = 1.
  int i = 1;
  while (d[static_cast<std::size_t>(i)] <= theta && i < 64) ++i;
  h.i = i;
  h.f = (theta - d[static_cast<std::size_t>(i - 1)]) / (d[static_cast<std::size_t>(i)] - d[static_cast<std::size_t>(i - 1)]);
  const auto k = static_cast<std::size_t>(i);
  sample_x = h.x;
  sample_y = h.y;
  white_x = h.x_w;
  white_y = h.y_w;
  locus_point_x = (1.0f - h.f) * locus_x()[k - 1] + h.f * locus_x()[k];
  locus_point_y = (1.0f - h.f) * locus_y()[k - 1] + h.f * locus_y()[k];
  // A later failure leaves this flag and the chromaticities above as they are, so they describe
  // the last sample that was found.
  located = true;
  return h;
}

void dominant_wavelength::compute() {
  const auto h = locate();
  if (!h) return;
  // i = 35 and f = 0.4 give p = 34.4 and 380 + 172 = 552 nm, or -552 for a purple.
  const float p = static_cast<float>(h->i - 1) + h->f;
  thevalue = h->purple ? -(380.0f + 5.0f * p) : 380.0f + 5.0f * p;
  valid_result = true;
}

void dominant_wavelength::edit() {
  integral_quantity::edit();
  if (!edit_cancelled) show_iq_window(*this);
}

purity::purity() { type_spec = "Purity"; }

void purity::compute() {
  // sqrt(|sample - white|^2 / |locus point - white|^2)
  const auto h = locate();
  // locate has already cleared valid_result, so a plain return is enough to report the failure.
  if (!h) return;
  const auto i = static_cast<std::size_t>(h->i);
  const float x_l = (1.0f - h->f) * locus_x()[i - 1] + h->f * locus_x()[i];
  const float y_l = (1.0f - h->f) * locus_y()[i - 1] + h->f * locus_y()[i];
  const float num = (h->x - h->x_w) * (h->x - h->x_w) + (h->y - h->y_w) * (h->y - h->y_w);
  const float den = (x_l - h->x_w) * (x_l - h->x_w) + (y_l - h->y_w) * (y_l - h->y_w);
  // The result is 0 at the white point and 1 on the locus. For purples the reference is the
  // complementary locus point, on the other side of the white point.
  thevalue = std::sqrt(num / den);
  valid_result = true;
}
