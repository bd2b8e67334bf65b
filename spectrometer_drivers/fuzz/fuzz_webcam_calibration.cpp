// Fuzz target of the reader of the webcam calibration file
// "public lab DIY spectrometer.csv": the whole input is the file. Whatever
// it holds, at least one pixel counts as calibrated, every raw point gets a
// lower neighbour among the calibrated pixels, and the neighbours never go
// back along the raw points.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "spectrometer_drivers/webcam_spectrometer.h"

inline int webcam_calibration_check(const std::uint8_t* data, std::size_t size) {
  static Tpublic_lab_diy_spectrometer window;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  window.calibrate_from(&in);
  if (window.calibrated_pixels < 1 || window.calibrated_pixels > window.no_pixels) std::abort();
  if (window.pixel_index_low_side.size() != static_cast<std::size_t>(window.dev_nop)) std::abort();
  std::int32_t previous = 0;
  for (std::int32_t k : window.pixel_index_low_side) {
    if (k < 0 || k >= window.calibrated_pixels || k < previous) std::abort();
    previous = k;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return webcam_calibration_check(data, size);
}
