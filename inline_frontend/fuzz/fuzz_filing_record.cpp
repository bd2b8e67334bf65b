// libFuzzer target: reads a station filing record from arbitrary bytes.
//
// Every input must either be refused (read_filing_record answers false) or
// read into a record whose lines read back to the same record: writing,
// reading and writing again gives identical lines. Anything else aborts.
//
// The corpus regression test (inline_frontend/tests/test_fuzz_corpus_filing_record.cpp)
// includes this file and runs every corpus file through the same entry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/settings_pairs.h"
#include "inline_frontend/station.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const settings_lines lines =
      settings_lines_from_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  station_filing f;
  if (!read_filing_record(lines, f)) return 0;
  const auto written = filing_record_lines(f);
  station_filing again;
  if (!read_filing_record(written, again)) std::abort();
  if (filing_record_lines(again) != written) std::abort();
  return 0;
}
