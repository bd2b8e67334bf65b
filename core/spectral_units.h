#pragma once
// Spectral units of data sets and the conversions of a spectral position to
// a wavenumber (1/cm), the unit every request to a field is made in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Stored as one byte in streams.
enum class spec_unit_type : std::uint8_t {
  wavenumber = 0,    // 1/cm
  nanometer = 1,
  electronvolt = 2,
  micron = 3,
  terahertz = 4,
  none = 5,
};

// The unit named by a text (whole text, not trimmed): "cm^-1^" and "1/cm"
// and "|m|m" in exact case; "wavenumber", "wave number", "nm", "nanometer(s)",
// "micron(s)", "micrometer", "ev", "electronvolt", "electron volt", "thz" in
// any case; `none` otherwise.
spec_unit_type unit_from_string(std::string_view text);
// "1/cm", "nm", "eV", "micron", "THz", "" ...
std::string unitstring_from_unit(spec_unit_type unit);
// "Wavenumber", "Wavelength", "Energy", "Wavelength", "Frequency", "" ...
std::string axisstring_from_unit(spec_unit_type unit);

// A position in the given unit as a wavenumber in 1/cm, with the constants of
// the position readers: nm 1e7/x, eV 8065 x, micron 1e4/x, THz x/0.02998;
// wavenumber and none unchanged. (The field conversion back to a unit uses
// 8065.452 and 0.02997925, so a round trip is not exact.)
float wavenumber_from_spectral_position(float freq, spec_unit_type the_unit);
// The same for n positions: out[i] = wavenumber of x[i] (out may be x).
void wavenumbers_from_spectral_positions(const float* x, float* out, std::size_t n, spec_unit_type the_unit);

// "n at <position> <unit>" arguments of formulas and scripts: parses the
// position and the unit and gives the wavenumber. On a bad number or unit a
// message box says so and the result is false.
bool wavenumber_from_strings(std::string_view the_freq, std::string_view the_unit, float& the_wavenumber);

// The material database's conversion to wavenumbers: nm 1e7/x, eV 8065.452 x,
// micron 1e4/x, THz x/0.02997925; wavenumber and every code above 4
// unchanged. For nm and micron an x of at most 1e-10 gives 1e10.
float convert_to_wn(float x, spec_unit_type unit);
