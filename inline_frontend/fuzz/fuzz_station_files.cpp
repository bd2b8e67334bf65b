// libFuzzer target: the station's files from arbitrary bytes.
//
// The first byte picks the reader: "kalda.ini", a head's product info file
// ("lumexa_inline.ini"), a measured spectrum of a head (with the file-import
// option of the second byte), a measurement file name or the station's lock
// file (with the check whether its holder runs). Each is read or
// refused with a message; nothing may crash, read out of bounds or allocate
// beyond what the file holds. (The record files of results being filed have
// their own target, fuzz_filing_record.)
//
// The corpus test (inline_frontend/tests/test_fuzz_corpus_station.cpp)
// replays inline_frontend/fuzz/corpus/station_files through this entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/fuzz/fuzz_support.h"
#include "core/message_board.h"
#include "core/text_routines.h"
#include "inline_frontend/station_objects.h"
#include "inline_frontend/station.h"
#include "inline_frontend/station_lock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  show_error_message_popups = false;
  fuzz_support::fuzz_input in(data, size);
  const unsigned reader = in.pick() % 5;
  const unsigned option = in.pick();
  std::string error;
  switch (reader) {
    case 0: {
      fuzz_support::scratch_file("kalda.ini", in.rest_data(), in.rest_size());
      (void)read_kalda_settings(fuzz_support::scratch().string() + "/");
      break;
    }
    case 1:
      (void)read_product_info(fuzz_support::scratch_file("lumexa_inline.ini", in.rest_data(), in.rest_size()), &error);
      break;
    case 2:
      (void)read_channel_spectrum(fuzz_support::scratch_file("head.std", in.rest_data(), in.rest_size()),
                                  static_cast<std::int32_t>(option % 28), &error);
      break;
    case 3: (void)get_name_and_position(std::string(in.rest_text())); break;
    default:
      if (const auto holder =
              read_station_lock(fuzz_support::scratch_file("station.lock", in.rest_data(), in.rest_size())))
        (void)station_lock_holder_running(*holder);
      break;
  }
  message_board().clear();
  return 0;
}
