/*
 * Recognises spectral units by name, gives their display texts and converts positions to
 * wavenumbers. Text arguments are parsed and checked first, then take the same path as single
 * values and lists, all ending in wavenumbers_from_spectral_positions. convert_to_wn stands apart,
 * with its own constants and a limit for tiny wavelengths, so the two conversions give different
 * results and cannot replace each other.
 */
#include "core/spectral_units.h"

#include <algorithm>

#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

bool any_of_ignoring_case(std::string_view text, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return equal_ignoring_case(text, n); });
}

}  // namespace

spec_unit_type unit_from_string(std::string_view text) {
  // These symbols are compared exactly, the names below without regard to case. Text that matches
  // nothing falls through to none, which callers must treat as unrecognised.
  if (text == "cm^-1^" || text == "1/cm") return spec_unit_type::wavenumber;
  if (any_of_ignoring_case(text, {"wavenumber", "wave number"})) return spec_unit_type::wavenumber;
  if (any_of_ignoring_case(text, {"nm", "nanometer", "nanometers"})) return spec_unit_type::nanometer;
  if (text == "|m|m") return spec_unit_type::micron;
  if (any_of_ignoring_case(text, {"micron", "microns", "micrometer"})) return spec_unit_type::micron;
  if (any_of_ignoring_case(text, {"ev", "electronvolt", "electron volt"})) return spec_unit_type::electronvolt;
  if (any_of_ignoring_case(text, {"thz"})) return spec_unit_type::terahertz;
  return spec_unit_type::none;
}

// Each text returned here is understood by unit_from_string, so a unit survives the way to text
// and back; the empty text for none leads back to none.
std::string unitstring_from_unit(spec_unit_type unit) {
  switch (unit) {
    case spec_unit_type::wavenumber: return "1/cm";
    case spec_unit_type::nanometer: return "nm";
    case spec_unit_type::electronvolt: return "eV";
    case spec_unit_type::micron: return "micron";
    case spec_unit_type::terahertz: return "THz";
    default: return {};
  }
}

// Nanometer and micron share one label, so the unit cannot be recovered from the axis text.
std::string axisstring_from_unit(spec_unit_type unit) {
  switch (unit) {
    case spec_unit_type::wavenumber: return "Wavenumber";
    case spec_unit_type::nanometer: return "Wavelength";
    case spec_unit_type::electronvolt: return "Energy";
    case spec_unit_type::micron: return "Wavelength";
    case spec_unit_type::terahertz: return "Frequency";
    default: return {};
  }
}

namespace {
// The conversion of one unit, applied to every position of a list (one
// branch per list, so the loop vectorises).
template <class F>
void convert_positions(const float* x, float* out, std::size_t n, F f) {
  // Widening to double first means the arithmetic is rounded to float only once, at the end. Each
  // element is read before its slot is written, so out may be x itself.
  for (std::size_t i = 0; i < n; ++i) out[i] = f(static_cast<double>(x[i]));
}
}  // namespace

// Runs as a list of one, so single values and lists cannot drift apart in their constants.
float wavenumber_from_spectral_position(float freq, spec_unit_type the_unit) {
  float k = freq;
  wavenumbers_from_spectral_positions(&freq, &k, 1, the_unit);
  return k;
}

// Examples: 500 nm gives 10000000 / 500 = 20000, 10 micron gives 1000 and 2 eV gives 16130.
// Wavelengths have no lower limit here, unlike in convert_to_wn.
void wavenumbers_from_spectral_positions(const float* x, float* out, std::size_t n, spec_unit_type the_unit) {
  switch (the_unit) {
    case spec_unit_type::nanometer:
      return convert_positions(x, out, n, [](double v) { return static_cast<float>(10000000.0 / v); });
    case spec_unit_type::electronvolt:
      return convert_positions(x, out, n, [](double v) { return static_cast<float>(v * 8065.0); });
    case spec_unit_type::micron:
      return convert_positions(x, out, n, [](double v) { return static_cast<float>(10000.0 / v); });
    case spec_unit_type::terahertz:
      return convert_positions(x, out, n, [](double v) { return static_cast<float>(v / 0.02998); });
    default:
      // Only a separate output needs the copy; in place, the values already stand where they
      // belong.
      if (out != x) std::copy_n(x, n, out);
      return;
  }
}

// The number is checked before the unit, so at most one message appears. the_wavenumber is written
// only on success.
bool wavenumber_from_strings(std::string_view the_freq, std::string_view the_unit, float& the_wavenumber) {
  float value = 0;
  if (!number_from_string(the_freq, value)) {
    user_interaction_service().show_message(
        "Error", "Error in function argument! \"n at\" must be followed by a number!", message_kind::error);
    return false;
  }
  const spec_unit_type unit = unit_from_string(the_unit);
  // Needed because the conversion passes none through unchanged: without this test, a misspelt
  // unit would silently make the number a wavenumber.
  if (unit == spec_unit_type::none) {
    user_interaction_service().show_message(
        "Error", "Error identifying spectral unit from string \"" + std::string(the_unit) + "\" !",
        message_kind::error);
    return false;
  }
  the_wavenumber = wavenumber_from_spectral_position(value, unit);
  return true;
}

// 1 eV gives 8065.452 here but 8065 in the list conversion, so merging the two would change
// results.
float convert_to_wn(float x, spec_unit_type unit) {
  const double v = x;
  switch (unit) {
    // The limit avoids dividing by zero and also catches negative input: 0 and -5 both give 1e10.
    case spec_unit_type::nanometer: return v <= 1e-10 ? 1e10f : static_cast<float>(1e7 / v);
    case spec_unit_type::electronvolt: return static_cast<float>(8065.452 * v);
    case spec_unit_type::micron: return v <= 1e-10 ? 1e10f : static_cast<float>(1e4 / v);
    case spec_unit_type::terahertz: return static_cast<float>(v / 0.02997925);
    default: return x;
  }
}
