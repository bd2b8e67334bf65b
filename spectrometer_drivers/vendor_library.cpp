/*
 * Loads vendor libraries through QLibrary, holds the process-wide choice between installed and
 * simulated ones, and computes the simulated detector's counts. An acquisition goes from pixel to
 * wavelength to lamp rate to expected counts, then adds noise and clips. The choice and the named
 * instruments live in function-local statics, made on first use.
 */
#include "spectrometer_drivers/vendor_library.h"

#include <QLibrary>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

shared_vendor_library::shared_vendor_library(std::string name)
    : library_(std::make_unique<QLibrary>(QString::fromStdString(name))) {}

// Defaulted here because the header only forward-declares QLibrary, and unique_ptr needs the
// complete type to delete it.
shared_vendor_library::~shared_vendor_library() = default;

bool shared_vendor_library::load() { return library_->isLoaded() || library_->load(); }
bool shared_vendor_library::loaded() const { return library_->isLoaded(); }

void* shared_vendor_library::entry(const char* exported_name) const {
  if (!library_->isLoaded()) return nullptr;
  return reinterpret_cast<void*>(library_->resolve(exported_name));
}

std::string shared_vendor_library::error_text() const { return library_->errorString().toStdString(); }

namespace {
std::mutex& choice_mutex() {
  static std::mutex m;
  return m;
}
vendor_library_choice& choice() {
  static vendor_library_choice c = vendor_library_choice::installed;
  return c;
}
std::map<std::string, simulated_detector>& instruments() {
  static std::map<std::string, simulated_detector> m;
  return m;
}
}  // namespace

vendor_library_choice vendor_libraries() {
  std::lock_guard lock(choice_mutex());
  return choice();
}

void use_vendor_libraries(vendor_library_choice c) {
  std::lock_guard lock(choice_mutex());
  choice() = c;
}

double simulated_detector::wavelength(std::int32_t p) const {
  const double x = p;
  return a0 + x * (a1 + x * (a2 + x * a3));
}

std::vector<double> simulated_detector::wavelengths() const {
  std::vector<double> w(static_cast<std::size_t>(std::max(pixels, 0)));
  for (std::size_t p = 0; p < w.size(); ++p) w[p] = wavelength(static_cast<std::int32_t>(p));
  return w;
}

double simulated_detector::lamp(double lambda) const {
  const double u = (lambda - lamp_centre) / lamp_width;
  return lamp_peak * std::exp(-u * u);
}

double simulated_detector::expected_counts(std::int32_t p, double t) const {
  const double lambda = wavelength(p);
  const double light = shutter_closed ? 0.0 : t * lamp(lambda) * (sample ? sample(lambda) : 1.0);
  return offset + dark_rate * t + light;
}

std::vector<double> simulated_detector::acquire(double t, std::int32_t scans) {
  // Reseeds only when seed has changed, so successive acquisitions continue one random sequence
  // and differ from each other.
  if (seeded_ != seed) {
    random_.seed(seed);
    seeded_ = seed;
  }
  std::normal_distribution<double> gauss(0.0, 1.0);
  // Averaging shrinks the deviation: noise 10 over 4 scans gives 5. Scan counts below 1 are taken
  // as 1.
  const double sigma = noise / std::sqrt(static_cast<double>(std::max(scans, 1)));
  std::vector<double> counts(static_cast<std::size_t>(std::max(pixels, 0)));
  for (std::size_t p = 0; p < counts.size(); ++p) {
    double c = expected_counts(static_cast<std::int32_t>(p), t);
    if (sigma > 0.0) c += sigma * gauss(random_);
    // Clipped after the noise is added, so noise can push a count neither below zero nor above
    // saturation.
    counts[p] = std::clamp(c, 0.0, saturation);
  }
  return counts;
}

simulated_detector& simulated_instrument(const std::string& name) {
  static std::mutex m;
  std::lock_guard lock(m);
  // An unknown name creates a default instrument. Map references survive later insertions, but
  // reset_simulated_instruments ends them.
  return instruments()[name];
}

void reset_simulated_instruments() { instruments().clear(); }
