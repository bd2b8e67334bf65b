/*
 * Turns exchange objects into bytes or files and back, and derives pseudo optical constants from
 * ellipsometry data. The bytes are a generation number followed by what store_config writes, where
 * derived classes first call their base class and then append their own values; load_config must
 * read in the same order. Reading fills a fresh object and assigns it only on success, so a failed
 * read leaves the old contents in place. Both directions switch a shared object generation for
 * their duration, and the file methods report their outcome in state.
 */
#include "acquisition/exchange_objects.h"

#include <chrono>
#include <cmath>
#include <complex>
#include <iterator>
#include <thread>

#include "core/file_io.h"
#include "core/file_size_limit.h"
#include "core/generations.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

constexpr const char* nl = "\n\r";

std::string number(double v) { return general_number_text(v, 7); }

// The object generation of files written (or read) is 3.3 for the scope.
class generation_scope {
 public:
  generation_scope(float& generation) : generation_(generation), saved_(generation) {
    generation_ = vav_file_object_generation;
  }
  // Restoring in the destructor also covers the path on which load_config throws; otherwise later
  // reads or writes would go on with the wrong generation.
  ~generation_scope() { generation_ = saved_; }

 private:
  float& generation_;
  float saved_;
};

// The values alternate in the stream: a0, b0, a1, b1. The caller must have checked that n is not
// negative and that the stream holds 8 bytes per point, since the vectors are sized before
// anything is read.
void read_pairs(object_stream& s, std::int32_t n, std::vector<float>& a, std::vector<float>& b) {
  a.resize(static_cast<std::size_t>(n));
  b.resize(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    a[static_cast<std::size_t>(i)] = s.read_f32();
    b[static_cast<std::size_t>(i)] = s.read_f32();
  }
}

void write_pairs(object_stream& s, std::int32_t n, const std::vector<float>& a, const std::vector<float>& b) {
  for (std::int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Values missing from a short vector are written as 0, so the number of pairs always equals
    // the point count stored before them. With n = 3 and two values in a, the third pair starts
    // with 0.
    s.write_f32(k < a.size() ? a[k] : 0.0f);
    s.write_f32(k < b.size() ? b[k] : 0.0f);
  }
}

}  // namespace

std::string vav_type_string(std::int32_t n) {
  static const char* const texts[] = {"VAV",
                                      "VAV generic spectrum",
                                      "VAV single spectrum",
                                      "VAV RT spectra",
                                      "VAV n and k data",
                                      "VAV tanPsi cosDelta spectra",
                                      "VAV substrate",
                                      "VAV pelRI request",
                                      "VAV pelRI result",
                                      "VAV fit parameters",
                                      "VAV fit parameter correction data",
                                      "VAV KALDA result",
                                      "VAV KALDA results",
                                      "VAV spectrum ring buffer"};
  // The position in the table is the stored type number, so new texts belong at the end, and this
  // limit must grow with them.
  if (n < 0 || n > 13) return "Not defined";
  return texts[n];
}

// ----- VAV -----

void VAV::load_config(object_stream& stream) { vav_type = stream.read_i32(); }
void VAV::store_config(object_stream& stream) { stream.write_i32(vav_type); }
std::string VAV::info() { return vav_type_string(vav_type); }

// The generation goes first because read_exchange_bytes has to judge it before it can interpret
// the rest.
std::vector<std::uint8_t> VAV::exchange_bytes() {
  generation_scope scope(program_object_version);
  object_stream s;
  s.write_f32(vav_generation);
  store_config(s);
  return s.take_bytes();
}

bool VAV::read_exchange_bytes(const std::vector<std::uint8_t>& bytes, bool* newer) {
  generation_scope scope(file_object_version);
  if (newer) *newer = false;
  object_stream s(bytes);
  try {
    const float generation = s.read_f32();
    // Written as a negated comparison so that a NaN is refused too; a plain greater-than test
    // would let it through.
    if (!(generation <= vav_generation)) {
      if (newer) *newer = true;
      return false;
    }
    // load_config may throw halfway through. Reading into a separate object keeps this one whole
    // until the last value has been read.
    std::unique_ptr<VAV> fresh = make_empty();
    fresh->load_config(s);
    assign_from(*fresh);
    return true;
  } catch (const std::exception&) {
    // Short or malformed data ends here with newer still false, which lets the caller tell it from
    // a file of a later generation.
    return false;
  }
}

void VAV::writetofile(const std::string& target) {
  // The complete file replaces the target in one step.
  const std::vector<std::uint8_t> bytes = exchange_bytes();
  state = save_file_atomically(target, bytes) ? 0 : -2;
}

// Tries twice, 100 ms apart, which helps when the first attempt meets a file that is unavailable
// or incomplete at that moment. A file over the size limit ends the attempts at once. The state is
// 0 after success and -1 otherwise.
void VAV::readfromfile(const std::string& source) {
  state = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bool too_large = false;
    const auto bytes =
        read_file_bytes_or_show_refusal(source, measurement_file_limit, refusal_shown::as_error, nullptr, &too_large);
    if (too_large) break;
    if (!bytes) continue;
    bool newer = false;
    if (read_exchange_bytes(*bytes, &newer)) return;
    if (newer)
      user_interaction_service().show_message("Error", "Error: File version younger than current VAV version!",
                                              message_kind::error);
  }
  state = -1;
}

// ----- spectra -----

void vav_generic_spectrum::read_range(object_stream& s, std::size_t bytes_per_point) {
  VAV::load_config(s);
  min = s.read_f32();
  max = s.read_f32();
  const std::int32_t n = s.read_i32();
  const auto unit = s.read_u8();
  // The count comes from the file and later sizes the vectors, so it is checked before it is
  // stored. With 8 bytes per point, a count of 100 needs 800 more bytes in the stream.
  if (n < 0) throw stream_error("Negative number of points in an exchange object");
  if (n > vav_max_points) throw stream_error("Too many points in an exchange object");
  if (bytes_per_point > 0) s.require(static_cast<std::size_t>(n), bytes_per_point, "exchange object points");
  spectral_unit = static_cast<spec_unit_type>(unit);
  no_points = n;
}

void vav_generic_spectrum::load_config(object_stream& s) { read_range(s, 0); }

// The order and widths must match read_range, with the unit as a single byte.
void vav_generic_spectrum::store_config(object_stream& s) {
  VAV::store_config(s);
  s.write_f32(min);
  s.write_f32(max);
  s.write_i32(no_points);
  s.write_u8(static_cast<std::uint8_t>(spectral_unit));
}

std::string vav_generic_spectrum::info() {
  return vav_type_string(vav_type) + nl + "Data points: " + std::to_string(no_points) + nl +
         "Spectral range: " + number(min) + " ... " + number(max) + " " + unitstring_from_unit(spectral_unit);
}

void vav_generic_spectrum::set_spectral_range(std::int32_t n, spec_unit_type unit, float minimum, float maximum) {
  min = minimum;
  max = maximum;
  spectral_unit = unit;
  // In the derived classes set_no_points also resizes the value vectors;
  // ellipsometry_pseudo_nk_data depends on that before it writes by index.
  set_no_points(n);
}

void vav_generic_spectrum::assign_from(VAV& other) {
  VAV::assign_from(other);
  // If the other object is of a different class, only the parts both have in common are copied.
  // The derived versions work the same way, one level at a time.
  if (auto* o = dynamic_cast<vav_generic_spectrum*>(&other)) {
    min = o->min;
    max = o->max;
    no_points = o->no_points;
    spectral_unit = o->spectral_unit;
  }
}

void vav_rt_spectra::load_config(object_stream& s) {
  // One point is two 4-byte floats, hence 8.
  read_range(s, 8);
  read_pairs(s, no_points, r, t);
}
void vav_rt_spectra::store_config(object_stream& s) {
  vav_generic_spectrum::store_config(s);
  write_pairs(s, no_points, r, t);
}
void vav_rt_spectra::set_no_points(std::int32_t count) {
  no_points = count;
  // A negative count would turn into a huge size when converted, so it is raised to 0 first.
  r.resize(static_cast<std::size_t>(std::max(count, 0)));
  t.resize(static_cast<std::size_t>(std::max(count, 0)));
}
void vav_rt_spectra::assign_from(VAV& other) {
  vav_generic_spectrum::assign_from(other);
  if (auto* o = dynamic_cast<vav_rt_spectra*>(&other)) {
    r = o->r;
    t = o->t;
  }
}

void vav_substrate::load_config(object_stream& s) {
  vav_rt_spectra::load_config(s);
  // The thickness follows the pairs, so it can be read only after the base class has consumed
  // them.
  thickness_cm = s.read_f32();
}
void vav_substrate::store_config(object_stream& s) {
  vav_rt_spectra::store_config(s);
  s.write_f32(thickness_cm);
}
std::string vav_substrate::info() {
  std::string text = vav_generic_spectrum::info() + nl + "Thickness [cm]: " + number(thickness_cm) + nl;
  // Lists at most the first 11 points, numbered 0 to 10.
  for (std::int32_t i = 0; i < std::min<std::int32_t>(11, no_points); ++i)
    text += std::string(nl) + "Point " + std::to_string(i) + ":   " + number(r[static_cast<std::size_t>(i)]) + "    " +
            number(t[static_cast<std::size_t>(i)]);
  return text;
}
void vav_substrate::assign_from(VAV& other) {
  vav_rt_spectra::assign_from(other);
  if (auto* o = dynamic_cast<vav_substrate*>(&other)) thickness_cm = o->thickness_cm;
}

void vav_nk_data::load_config(object_stream& s) {
  read_range(s, 8);
  read_pairs(s, no_points, n, k);
}
void vav_nk_data::store_config(object_stream& s) {
  vav_generic_spectrum::store_config(s);
  write_pairs(s, no_points, n, k);
}
std::string vav_nk_data::info() {
  std::string text = vav_generic_spectrum::info() + nl;
  for (std::int32_t i = 0; i < std::min<std::int32_t>(11, no_points); ++i)
    text += std::string(nl) + "Point " + std::to_string(i) + ":   " + number(n[static_cast<std::size_t>(i)]) +
            " + i " + number(k[static_cast<std::size_t>(i)]);
  return text;
}
void vav_nk_data::set_no_points(std::int32_t count) {
  no_points = count;
  n.resize(static_cast<std::size_t>(std::max(count, 0)));
  k.resize(static_cast<std::size_t>(std::max(count, 0)));
}
void vav_nk_data::assign_from(VAV& other) {
  vav_generic_spectrum::assign_from(other);
  if (auto* o = dynamic_cast<vav_nk_data*>(&other)) {
    n = o->n;
    k = o->k;
  }
}

void vav_tanpsi_cosdelta_spectra::load_config(object_stream& s) {
  // The angle stands between the shared part and the pairs, so the length check is left out here
  // and made after the angle has been read.
  read_range(s, 0);
  angle_of_incidence = s.read_f32();
  s.require(static_cast<std::size_t>(no_points), 8, "exchange object points");
  read_pairs(s, no_points, tanpsi, cosdelta);
}
void vav_tanpsi_cosdelta_spectra::store_config(object_stream& s) {
  vav_generic_spectrum::store_config(s);
  s.write_f32(angle_of_incidence);
  write_pairs(s, no_points, tanpsi, cosdelta);
}
std::string vav_tanpsi_cosdelta_spectra::info() {
  std::string text = vav_generic_spectrum::info() + nl + "Angle of incidence: " + number(angle_of_incidence) + nl;
  for (std::int32_t i = 0; i < std::min<std::int32_t>(11, no_points); ++i)
    text += std::string(nl) + "Point " + std::to_string(i) + ":   " + number(tanpsi[static_cast<std::size_t>(i)]) +
            " + i " + number(cosdelta[static_cast<std::size_t>(i)]);
  return text;
}
void vav_tanpsi_cosdelta_spectra::set_no_points(std::int32_t count) {
  no_points = count;
  tanpsi.resize(static_cast<std::size_t>(std::max(count, 0)));
  cosdelta.resize(static_cast<std::size_t>(std::max(count, 0)));
}
void vav_tanpsi_cosdelta_spectra::assign_from(VAV& other) {
  vav_generic_spectrum::assign_from(other);
  if (auto* o = dynamic_cast<vav_tanpsi_cosdelta_spectra*>(&other)) {
    tanpsi = o->tanpsi;
    cosdelta = o->cosdelta;
    angle_of_incidence = o->angle_of_incidence;
  }
}

// Treats the sample as a single bulk material: rho = tanPsi * exp(i Delta) gives eps = sin² phi *
// (1 + tan² phi * ((1 - rho) / (1 + rho))²), and n + ik is its root. For tanPsi = 0 at 60 degrees,
// rho is 0 and eps is 0.75 * (1 + 3) = 3, so n is about 1.732 and k is 0.
std::unique_ptr<vav_nk_data> ellipsometry_pseudo_nk_data(const vav_tanpsi_cosdelta_spectra& data) {
  using cf = std::complex<float>;
  auto result = std::make_unique<vav_nk_data>();
  result->set_spectral_range(data.no_points, data.spectral_unit, data.min, data.max);
  const float phi = data.angle_of_incidence * 3.14159265358979f / 180.0f;
  const float s2 = std::sin(phi) * std::sin(phi);
  const float t2 = std::tan(phi) * std::tan(phi);
  for (std::int32_t i = 0; i < data.no_points; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const float tp = k < data.tanpsi.size() ? data.tanpsi[k] : 0.0f;
    const float cd = k < data.cosdelta.size() ? data.cosdelta[k] : 0.0f;
    // The data hold only cos Delta, so this is the size of sin Delta without its sign. Measured
    // values can slightly exceed 1: 1.02 would give the root of -0.0404, a NaN, without the limit
    // at 0.
    const float root = std::sqrt(std::max(0.0f, 1.0f - cd * cd));
    const auto eps_of = [&](float sd) {
      const cf rho(tp * cd, tp * sd);
      const cf q = (cf(1.0f) - rho) / (cf(1.0f) + rho);
      return s2 * (cf(1.0f) + t2 * q * q);
    };
    cf eps = eps_of(root);
    // The other sign of sin Delta turns eps into its complex conjugate. Taking the one whose
    // imaginary part is not negative makes k come out as absorption, not gain.
    if (eps.imag() < 0.0f) eps = eps_of(-root);
    const cf nk = std::sqrt(eps);
    result->n[k] = nk.real();
    result->k[k] = nk.imag();
  }
  return result;
}
