#pragma once
// X-ray reflectance ("XRR"): an angle scan whose grid holds the grazing
// angle omega (degrees from the surface); the kernel receives the angle of
// incidence 90 - omega, the stack's preparation and the measured data see
// omega. Measured curves come from XRDML files: the Omega section
// (<positions axis="Omega" up to </dataPoints>), its start and end
// position and the counts of <intensities unit="counts">, normalised to a
// maximum of 1 on an equidistant omega grid.

#include <string>

#include "simulation/angle_scan.h"

inline constexpr const char* type_name_xrr = "XRR";

class TXRR : public Tangle_scan {
 public:
  explicit TXRR(std::string name = "Dummy name");

  // Reads the file into the measured spectrum; false (nothing changed) for
  // a file that does not hold what is described above, or whose counts are
  // all zero or negative.
  bool import_data_reading_xrdml_file(const std::string& the_file);

 protected:
  float kernel_angle(float omega) const override { return 90.0f - omega; }
};

// The text part of the import: start, end and normalised values, or false.
bool parse_xrdml(const std::string& text, float& start, float& end, std::vector<float>& values);
