#pragma once
// Fit parameter set files: the changeable part of a fit set-up of one
// configuration (grids and plot parameters of materials and spectra, spectrum
// weights, the fit parameters with their limits, modes and formulas, the
// pre-fit sets). The extension alone selects the form:
//   ".fps"  Single generation | materials | spectra | fit parameters | pre-fit block
//   ".fp2"  no generation, read and written as generation 2.0, records F2
//   ".fp"   no generation, written as 1.0 and read as 2.0, records F98
// Materials and spectra are addressed by their positions in the lists, so a
// set fits only configurations whose lists have the same order.
//
// Loading is all or nothing: the whole file is read and checked against the
// open configuration before anything changes (point counts from 0 to
// fit_set_point_limit, finite ranges); a file that does not fit leaves the
// configuration as it was, and a step that fails while the set is applied
// puts back the materials, spectra and fit parameters as they were. Loading
// during a fit is refused.

#include <cstdint>
#include <string>
#include <vector>

class TVEXOR_98_main;

// The most points a set may give one material or spectrum grid. The set holds
// no data for its grids, so nothing in the file bounds the count: without
// this a few bytes could ask for billions of points.
inline constexpr std::int32_t fit_set_point_limit = 1000000;

enum class fps_form { fps, fp2, fp98, other };
fps_form fps_form_of(const std::string& file_name);

// The bytes of a set of the open configuration in the form of the file name
// (empty for another extension).
std::vector<std::uint8_t> fit_parameter_set_bytes(TVEXOR_98_main& main, fps_form form);
// Reads a set into the open configuration; false with *error when it was
// refused (nothing changed then).
bool apply_fit_parameter_set(TVEXOR_98_main& main, const std::vector<std::uint8_t>& bytes, fps_form form,
                             std::string* error);
