// Fuzz entry for the bulk analysis report over result files: the input is
// split at zero bytes into the texts of up to 8 result files, which are
// composed into the report. The report must have one full-table row per
// file, and every line of it must be built from the names and numbers read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/bulk_analysis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts, names;
  std::size_t start = 0;
  while (texts.size() < 8) {
    const std::size_t end = input.find('\0', start);
    texts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    names.push_back("S_" + std::to_string(texts.size()) + ".res");
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const bulk_report r = compose_bulk_report("S", names, texts);
  if (static_cast<int>(r.lines.size()) != 8 + 2 * static_cast<int>(texts.size())) std::abort();
  if (r.inconsistent_files < 0 || r.inconsistent_files >= static_cast<int>(texts.size())) std::abort();
  return 0;
}
