#pragma once
// Physical constants of the whole system. Where standards prescribe other
// values of a constant (their last digits differ), each keeps its own,
// named after it, so that results match the standards' own examples.

// The Stefan-Boltzmann constant sigma in W/(m^2 K^4).
// CODATA 2010: grey-body emission and the NFRC / ISO 15099 heat balance.
inline constexpr double stefan_boltzmann = 5.670373e-8;
// ISO 52022-3 (CODATA 2014).
inline constexpr double stefan_boltzmann_iso52022 = 5.670367e-8;
// EN 673 writes its radiative conductance with 4 sigma = 2.268e-7
// (sigma = 5.67e-8), a Single as its U-value computation runs in Singles.
inline constexpr float four_stefan_boltzmann_en673 = 2.268e-7f;

// 0 degrees Celsius in K, as a Double and as a Single (the nearest Single to
// 273.15, so Single temperatures are shifted as by the literal 273.15f).
inline constexpr double kelvin_at_zero_celsius = 273.15;
inline constexpr float kelvin_at_zero_celsius_f = static_cast<float>(kelvin_at_zero_celsius);
