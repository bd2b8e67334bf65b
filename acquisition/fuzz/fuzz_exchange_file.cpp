// Fuzz target of the exchange file reader: the bytes are read as each
// exchange class; an accepted file must write and read back to the same
// bytes, a refused one must leave the object as it was. The result has bit
// k set when class k (generic, RT, substrate, n,k, tanPsi/cosDelta, ring
// buffer) accepted the bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "acquisition/exchange_objects.h"
#include "acquisition/spectrum_ring_buffer.h"

inline int exchange_file_check(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  std::unique_ptr<VAV> objects[] = {std::make_unique<vav_generic_spectrum>(), std::make_unique<vav_rt_spectra>(),
                                    std::make_unique<vav_substrate>(), std::make_unique<vav_nk_data>(),
                                    std::make_unique<vav_tanpsi_cosdelta_spectra>(),
                                    std::make_unique<vav_spectrum_ring_buffer>()};
  int accepted = 0;
  int k = -1;
  for (auto& object : objects) {
    ++k;
    const std::vector<std::uint8_t> before = object->exchange_bytes();
    if (!object->read_exchange_bytes(bytes)) {
      if (object->exchange_bytes() != before) std::abort();
      continue;
    }
    accepted |= 1 << k;
    const std::vector<std::uint8_t> written = object->exchange_bytes();
    std::unique_ptr<VAV> again = object->make_empty();
    if (!again->read_exchange_bytes(written) || again->exchange_bytes() != written) std::abort();
  }
  return accepted;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  exchange_file_check(data, size);
  return 0;
}
