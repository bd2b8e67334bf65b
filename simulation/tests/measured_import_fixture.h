#pragma once
// A spectrum whose measured data tests import from files written by hand:
// a simulation of the given spectrum type on lo .. hi nm whose measured data
// hold 0.7 at three points, with the message board emptied, so a test sees
// what the import changed and said.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "layers/layer_stack.h"
#include "simulation/rtatr_spectrum.h"

namespace measured_import {

// Writes `text` as `name` into the temporary folder; the test removes it.
inline std::string write_file(const std::string& name, const std::string& text) {
  const std::string file = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

struct spectrum_fixture {
  const scoped_error_popups popups{false};
  TSpectrum_simulation s{"R"};
  explicit spectrum_fixture(int type, float lo = 400.0f, float hi = 800.0f) {
    s.spectrum_type = static_cast<std::uint8_t>(type);
    s.Ty_field::set_range(lo, hi, 5, spec_unit_type::nanometer);
    s.experiment->set_range(lo, hi, 3, spec_unit_type::nanometer);
    s.experiment->set_values({0.7f, 0.7f, 0.7f});
    message_board().clear();
  }
  bool import(const std::string& file, int format) {
    configuration_still_ok = false;  // no stack: only the import
    const bool ok = s.import_measured_file(file, format);
    configuration_still_ok = true;
    return ok;
  }
  bool board_says(const std::string& text) const {
    for (const std::string& l : message_board().lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // The measured data as the fixture made them.
  bool unchanged() const {
    return s.experiment->y_data == std::vector<float>{0.7f, 0.7f, 0.7f} && s.experiment->min == s.min &&
           s.experiment->max == s.max && s.experiment->spectral_unit == spec_unit_type::nanometer;
  }
};

}  // namespace measured_import
