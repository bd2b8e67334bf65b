#pragma once
// The parameter fluctuation run of the engine main window: how sensitive
// the simulated spectra are to the fit parameters. Each of
// parameter_fluctuation_np repetitions draws every fit parameter uniformly
// in [range_min, range_max) (value = range_min + u (range_max - range_min),
// u from one Mersenne twister seeded once per run), recalculates and writes
// per spectral point the running minimum, maximum and their difference
// into the workbook; the parameters get their values back at the end.
//
// Worksheet per spectrum: caption + " fluctuation" (ellipsometry: " Psi
// fluctuation" and " Delta fluctuation"). Row 1: x-axis text, "Minimum",
// "Maximum", "Difference", repetition numbers from column 6; rows 2 .. N+1:
// the positions, minimum, maximum, difference, then the values of
// repetition r in column r + 5; row N + 3 the unit name. Column 5 stays empty.

#include <cstdint>
#include <string>

class TVEXOR_98_main;
class TSpectrum_simulation;
class workbook_service;

inline constexpr int parameter_fluctuation_max_repetitions = 65000;

// The menu entry "Parameter fluctuation": asks for the repetitions (1 to
// 65000) and runs; false when the answer was refused or cancelled.
bool Parameterfluctuation1Click(TVEXOR_98_main& m);
// "Repeat parameter fluctuation": the run seeded from the clock.
void Repeatparameterfluctuation1Click(TVEXOR_98_main& m);
// The run with a given seed.
void run_parameter_fluctuation(TVEXOR_98_main& m, std::uint32_t seed);

void prepare_writing_fluctuation_results(TVEXOR_98_main& m);
// The worksheet of a simulated spectrum's results present, active and empty,
// with the spectrum's positions in column 1 from row 2 and its unit name in
// row N + 3: the layout the fluctuation and the variation sheets share.
void start_spectrum_result_sheet(workbook_service& wb, const std::string& sheet, const TSpectrum_simulation& s);
void write_fluctuation_results(TVEXOR_98_main& m, int repetition);

// "Parameter fluctuation settings": the text that the layer stacks and the
// master parameters give about their fluctuation settings.
std::string parameter_fluctuation_settings_text(TVEXOR_98_main& m);
void show_parameter_fluctuation_settings(TVEXOR_98_main& m);
