// A stand-in for the maker's as5216 library, built as libas5216.so for the
// tests of the installed binding: two spectrometers with the exported calls
// the binding looks up, plain arguments as the binding passes them, and what
// was called kept for the test to read.
#include <cstdint>
#include <cstring>

namespace {
struct fake_state {
  int devices = 2;
  int init_calls = 0, done_calls = 0;
  std::int32_t last_dig_out[3] = {-1, -1, -1};  // handle, port, value
  float last_analog_out = -1.0f;
};
fake_state state;
const char* const serials[2] = {"0912001U1", "0912002U1"};
}  // namespace

extern "C" {

// What the test reads: the last digital output (0 handle, 1 port, 2 value)
// and the last analog output.
__attribute__((visibility("default"))) std::int32_t fake_as5216_last_digital_output(int i) {
  return i >= 0 && i < 3 ? state.last_dig_out[i] : -1;
}
__attribute__((visibility("default"))) float fake_as5216_last_analog_output() { return state.last_analog_out; }
// Leaves the library without spectrometers, as if none were plugged in.
__attribute__((visibility("default"))) void fake_as5216_unplug() { state.devices = 0; }

__attribute__((visibility("default"))) std::int32_t AVS_Init(std::int16_t port) {
  ++state.init_calls;
  return port == 0 ? state.devices : 0;
}
__attribute__((visibility("default"))) std::int32_t AVS_Done() {
  ++state.done_calls;
  return 0;
}
__attribute__((visibility("default"))) std::int32_t AVS_GetNrOfDevices() { return state.devices; }
__attribute__((visibility("default"))) std::int32_t AVS_GetList(std::uint32_t size, std::uint32_t* required,
                                                               unsigned char* list) {
  *required = static_cast<std::uint32_t>(75 * state.devices);
  int n = 0;
  for (; n < state.devices && static_cast<std::uint32_t>(75 * (n + 1)) <= size; ++n) {
    unsigned char* r = list + 75 * n;
    std::memset(r, 0, 75);
    std::memcpy(r, serials[n], std::strlen(serials[n]));
    std::memcpy(r + 10, "AvaSpec-2048USB2", 16);
    r[74] = 1;  // available
  }
  return n;
}
__attribute__((visibility("default"))) std::int32_t AVS_Activate(unsigned char* identity) {
  for (int n = 0; n < state.devices; ++n)
    if (std::strncmp(reinterpret_cast<const char*>(identity), serials[n], 10) == 0) return 101 + n;
  return 1000;
}
__attribute__((visibility("default"))) std::int32_t AVS_UseHighResAdc(std::int32_t, bool) { return 0; }
__attribute__((visibility("default"))) std::int32_t AVS_SetSyncMode(std::int32_t, std::uint8_t) { return 0; }
__attribute__((visibility("default"))) std::int32_t AVS_StopMeasure(std::int32_t) { return 0; }
__attribute__((visibility("default"))) std::int32_t AVS_Deactivate(std::int32_t) { return 0; }
__attribute__((visibility("default"))) std::int32_t AVS_SetDigOut(std::int32_t handle, std::uint8_t port,
                                                                 std::uint8_t value) {
  state.last_dig_out[0] = handle;
  state.last_dig_out[1] = port;
  state.last_dig_out[2] = value;
  return 0;
}
__attribute__((visibility("default"))) std::int32_t AVS_GetDigIn(std::int32_t, std::uint8_t port, std::uint8_t* value) {
  if (port > 2) return -1;
  *value = static_cast<std::uint8_t>(port == 1);
  return 0;
}
__attribute__((visibility("default"))) std::int32_t AVS_SetAnalogOut(std::int32_t, std::uint8_t, float volts) {
  state.last_analog_out = volts;
  return 0;
}
__attribute__((visibility("default"))) std::int32_t AVS_GetAnalogIn(std::int32_t, std::uint8_t port, float* value) {
  *value = 0.5f * static_cast<float>(port);
  return 0;
}

}  // extern "C"
