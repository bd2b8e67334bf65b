// libFuzzer target: customers' and instruments' measurement files as the
// engine reads them before filling spectra. The first byte chooses the
// layout (Ostrand ex-situ, Ostrand in-situ, Quenta NGQ positions, Quenta CSV
// result channels, Quenta CSV blocks, Woollam positions); the rest is the
// file. Aborts when a result breaks its layout's promises: one entry per
// position, entries that are labels of the position row or "---", and
// single-spectrum files whose names stay inside their folder.
//
// The corpus regression test (engine/tests/test_fuzz_corpus_customer_files.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/customer_files.h"

namespace {

void check_files(const std::vector<single_spectrum_file>& files) {
  for (const auto& f : files) {
    if (f.name.find('/') != std::string::npos || f.name.find("..") != std::string::npos) std::abort();
    if (f.name.size() < 3 || f.name.substr(f.name.size() - 3) != ".xy") std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int selector = data[0] % 6;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto lines = lines_of_text(text);
  switch (selector) {
    case 0:
    case 1: {
      const auto layout = ostrand_positions(lines, selector == 1, 98.0f, 2.0f);
      if (layout.ok) {
        if (static_cast<int>(layout.entries.size()) != layout.no_positions) std::abort();
        if (layout.first_position_column < 1) std::abort();
        if (ostrand_position_numbers(layout.entries).size() != layout.entries.size()) std::abort();
      } else if (layout.messages.empty()) {
        std::abort();
      }
      break;
    }
    case 2: {
      for (const auto& p : quenta_positions(lines))
        if (p.empty()) std::abort();
      (void)quenta_plate_number(std::string(text.substr(0, 200)));
      break;
    }
    case 3:
      check_files(quenta_result_channel_files(lines, std::nullopt));
      check_files(quenta_result_channel_files(lines, 7));
      break;
    case 4:
      check_files(quenta_block_layout_files(lines).files);
      break;
    case 5: {
      const auto positions = woollam_positions(lines);
      for (const auto& p : positions)
        if (woollam_lines_of_position(lines, p).empty()) std::abort();
      (void)sentech_sample_name(std::string(text.substr(0, 200)));
      break;
    }
  }
  return 0;
}
