#pragma once
// Restarts the generator of random_gauss (core/numeric_routines.h), which is
// seeded from the clock, at a fixed seed: for tests that judge one fixed
// draw of simulated noise.
#include <cstdint>

void random_gauss_seed(std::uint64_t seed);
