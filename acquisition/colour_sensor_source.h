#pragma once
// What the traverses need of a colour sensor device: its lamp and one raw
// reading of the red, green, blue and clear channels (16-bit counts). The
// sensor and actuator family's colour sensor implements it; a traverse finds
// the sensor by its device name in the device list.

#include <cstdint>
#include <optional>

struct colour_reading {
  std::uint16_t r = 0, g = 0, b = 0, c = 0;
};

class colour_sensor_source {
 public:
  virtual ~colour_sensor_source() = default;
  virtual void light_on() = 0;
  virtual void light_off() = 0;
  // No value when the sensor cannot be reached.
  virtual std::optional<colour_reading> get_color_values() = 0;
};
