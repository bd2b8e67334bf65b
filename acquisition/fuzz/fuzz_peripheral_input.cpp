// Fuzz target of the peripherals' readers of outside bytes: the camera's
// PPM pictures and the brick daemon's packet stream. An accepted picture
// must write and read back to the same frame; the packet reader must take
// whole packets only, never more bytes than the buffer holds, and refuse a
// stream that does not parse with brick_error. The result has bit 0 set
// when the bytes were a picture and bit 1 when they held a whole packet.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/brick_bus.h"
#include "acquisition/camera.h"

inline int peripheral_input_check(const std::uint8_t* data, std::size_t size) {
  int result = 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (const auto f = zamp_video::frame_from_ppm(bytes)) {
    result |= 1;
    if (f->bgr.size() != static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height) * 3) std::abort();
    const auto again = zamp_video::frame_from_ppm(zamp_video::ppm_from_frame(*f));
    if (!again || again->bgr != f->bgr || again->width != f->width) std::abort();
  }
  std::vector<std::uint8_t> buffer(data, data + size);
  try {
    while (auto p = take_brick_packet(buffer)) {
      result |= 2;
      if (p->payload.size() + 8 > size) std::abort();
      const auto encoded = encode_brick_packet(*p);
      std::vector<std::uint8_t> copy = encoded;
      const auto back = take_brick_packet(copy);
      if (!back || back->payload != p->payload || back->uid != p->uid || !copy.empty()) std::abort();
    }
  } catch (const brick_error&) {
  }
  return result;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  peripheral_input_check(data, size);
  return 0;
}
