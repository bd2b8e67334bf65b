// libFuzzer target: the settings of a measuring head of the station from
// arbitrary bytes, as the head's initialisation interprets them.
//
// The first byte picks the file: 0 the head's "info.txt" (position, size,
// spectra, buffer size), 1 its "measuring_head_positions.txt" (with a small
// info file beside it). The head is initialised from a product folder in a
// private scratch folder. A refused file says so; an accepted one gives no
// more spectra than its lines name and no more positions than the limit.
// Nothing may crash, read out of bounds or allocate or loop beyond what the
// file holds.
//
// The corpus test (inline_frontend/tests/test_fuzz_corpus_station_settings.cpp)
// replays inline_frontend/fuzz/corpus/station_settings through this entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/fuzz/fuzz_support.h"
#include "core/message_board.h"
#include "core/user_interaction.h"
#include "inline_frontend/station_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  show_error_message_popups = false;
  if (auto* h = dynamic_cast<headless_interaction*>(&user_interaction_service())) {
    h->set_log_to_board(false);
    h->clear_log();
  }
  fuzz_support::fuzz_input in(data, size);
  const unsigned file = in.pick() % 2;
  const std::string root = (fuzz_support::scratch() / "kalda").string() + "/";
  const std::string folder = head_settings_folder(root, "P", "H");
  std::filesystem::create_directories(folder);
  const std::string relative = "kalda/database/products/P/H/";
  std::error_code ec;
  std::filesystem::remove(folder + "measuring_head_positions.txt", ec);
  if (file == 0) {
    fuzz_support::scratch_file(relative + "info.txt", in.rest_data(), in.rest_size());
  } else {
    const std::string info = "Number of spectra\r\n1\r\nSpectrum 1\r\nR\r\n";
    fuzz_support::scratch_file(relative + "info.txt", reinterpret_cast<const std::uint8_t*>(info.data()), info.size());
    fuzz_support::scratch_file(relative + "measuring_head_positions.txt", in.rest_data(), in.rest_size());
  }
  lumexa head;
  head.name = "H";
  if (head.initialize(root, "P")) {
    if (head.the_spectra.size() > in.rest_size() + 4) std::abort();
    if (head.position_x.size() > 100000) std::abort();
  }
  if (auto* h = dynamic_cast<headless_interaction*>(&user_interaction_service())) h->clear_log();
  message_board().clear();
  return 0;
}
