#pragma once
// X-ray reflectance ("XRR"): an angle scan whose grid holds the grazing
// angle omega (degrees from the surface); the kernel receives the angle of
// incidence 90 - omega, the stack's preparation and the measured data see
// omega. Measured curves come from XRDML files, read as XML through core's
// XML reading service: the Omega section (the first positions element with
// axis="Omega" and the elements after it in its dataPoints element), its
// start and end position and the counts of the first intensities element
// with unit="counts", normalised to a maximum of 1 on an equidistant omega
// grid. Comments, CDATA sections and attribute values are no elements.

#include <string>
#include <vector>

#include "simulation/angle_scan.h"

inline constexpr const char* type_name_xrr = "XRR";

class TXRR : public Tangle_scan {
 public:
  explicit TXRR(std::string name = "Dummy name");

  // Reads the file into the measured spectrum; false (nothing changed, the
  // reason shown) for a file that does not hold what is described above, or
  // whose counts are all zero or negative.
  bool import_data_reading_xrdml_file(const std::string& the_file);

 protected:
  float kernel_angle(float omega) const override { return 90.0f - omega; }
};

// The text part of the import: start, end and normalised values, or false
// with the reason in *error (also when no XML reader is installed).
bool parse_xrdml(const std::string& text, float& start, float& end, std::vector<float>& values,
                 std::string* error = nullptr);
