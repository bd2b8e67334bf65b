#pragma once
// What every vendor-library binding of the drivers shares.
//
// A driver window calls its vendor through an interface with the operations
// it needs. Two implementations stand behind each interface: the vendor's
// own Linux shared library, loaded by name when it is installed on the
// machine (never shipped or fetched with this program), and a simulated
// library that behaves like the instrument. Which one a window gets is
// decided by the program-wide library choice below; without an installed
// library and without the simulation the window has no library and its
// device reports its own message instead of a spectrum.
//
// The simulated instrument (simulated_detector) follows one detector model,
// per pixel p with wavelength lambda_p = a0 + a1 p + a2 p^2 + a3 p^3 (nm),
// integration time t (ms), lamp rate L(lambda) (counts per ms) and the
// sample's reflectance or transmittance S(lambda) in front of it:
//   counts_p = min(saturation, offset + dark_rate t + t L(lambda_p) S(lambda_p) + noise_p)
// with L(lambda) = peak exp(-((lambda - centre) / width)^2), S = 1 for the
// reference, 0 with the shutter closed (dark), noise_p drawn from a seeded
// normal distribution of deviation `noise` divided by sqrt(scans averaged).
// So (sample - dark) / (reference - dark) = S(lambda) and the signal above
// dark grows in proportion to t: the truths the tests check the drivers by.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

class QLibrary;

// One loaded vendor library: entry points looked up by their exported names.
class shared_vendor_library {
 public:
  explicit shared_vendor_library(std::string name);
  ~shared_vendor_library();
  shared_vendor_library(const shared_vendor_library&) = delete;
  shared_vendor_library& operator=(const shared_vendor_library&) = delete;

  // Loads the library by its name (the system's search path); false when it
  // is not installed.
  bool load();
  bool loaded() const;
  // The entry point of the name, null when the library does not export it.
  void* entry(const char* exported_name) const;
  std::string error_text() const;

 private:
  std::unique_ptr<QLibrary> library_;
};

// How driver windows reach their vendor libraries: the installed library
// (the default) or the simulated instrument (tests, demonstrations).
enum class vendor_library_choice { installed, simulated };
vendor_library_choice vendor_libraries();
void use_vendor_libraries(vendor_library_choice choice);

// A window's own library of the choice: the simulated one, or the installed
// one when it opens (`Installed::open`), else none.
template <class Interface, class Simulated, class Installed>
std::unique_ptr<Interface> make_vendor_library() {
  if (vendor_libraries() == vendor_library_choice::simulated) return std::make_unique<Simulated>();
  auto lib = std::make_unique<Installed>();
  if (!lib->open()) return nullptr;
  return lib;
}

// A library the windows of a process share: the simulated one (made once)
// under the simulation, else the installed one, looked up once until it is
// unloaded; leaving the simulation looks it up again.
template <class Interface>
class shared_library_holder {
 public:
  template <class Simulated, class OpenInstalled>
  Interface* entry_points(const OpenInstalled& open_installed) {
    if (vendor_libraries() == vendor_library_choice::simulated) {
      if (!dynamic_cast<Simulated*>(held_.get())) held_ = std::make_unique<Simulated>();
      return held_.get();
    }
    if (dynamic_cast<Simulated*>(held_.get())) unload();
    if (!held_ && !tried_installed_) {
      tried_installed_ = true;
      held_ = open_installed();
    }
    return held_.get();
  }
  Interface* held() const { return held_.get(); }
  void unload() {
    held_.reset();
    tried_installed_ = false;
  }

 private:
  std::unique_ptr<Interface> held_;
  bool tried_installed_ = false;
};

// The simulated instrument behind every simulated library.
struct simulated_detector {
  std::int32_t pixels = 2048;
  double a0 = 350.0, a1 = 0.3, a2 = -2.0e-5, a3 = 0.0;  // lambda(p) in nm
  double offset = 800.0;                                // counts
  double dark_rate = 2.0;                               // counts per ms
  double lamp_peak = 300.0, lamp_centre = 600.0, lamp_width = 250.0;
  double noise = 0.0;                                   // counts, one scan
  double saturation = 65535.0;
  bool shutter_closed = false;
  bool present = true;  // false: the device was unplugged
  bool configured = false;  // a driver has given it its model's defaults
  std::function<double(double)> sample = [](double) { return 1.0; };
  std::uint64_t seed = 1;

  double wavelength(std::int32_t pixel) const;
  std::vector<double> wavelengths() const;
  double lamp(double lambda_nm) const;
  // The counts of one acquisition averaged over `scans` scans.
  std::vector<double> acquire(double integration_ms, std::int32_t scans);
  // The counts without noise and saturation: the known truth.
  double expected_counts(std::int32_t pixel, double integration_ms) const;

 private:
  std::mt19937_64 random_{1};
  std::uint64_t seeded_ = 0;
};

// The simulated instruments of the process, by a name the driver chooses
// (for example a serial number or "tec5 channel 2"); made on first use with
// the defaults above. Tests change them to set the known truth.
simulated_detector& simulated_instrument(const std::string& name);
void reset_simulated_instruments();
