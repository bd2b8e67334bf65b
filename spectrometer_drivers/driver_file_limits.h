#pragma once
// Size limits of the files the drivers read beside the device: wavelength
// tables, command files and lists of network spectrometers. Each holds a
// line per pixel, command or device: a few thousand short lines at most.

#include <cstdint>

#include "core/file_size_limit.h"

inline constexpr file_size_limit wavelength_file_limit{std::uint64_t{16} << 20, "wavelength file"};
inline constexpr file_size_limit command_file_limit{std::uint64_t{1} << 20, "command file"};
inline constexpr file_size_limit device_list_file_limit{std::uint64_t{1} << 20, "list of network spectrometers"};
