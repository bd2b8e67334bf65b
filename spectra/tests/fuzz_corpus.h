#pragma once
// The files of a fuzz corpus (spectra/fuzz/corpus/<name>), in name order, so
// that every corpus also runs as an ordinary regression test. Each corpus
// test includes its fuzz program's source with the entry renamed, so that
// several corpora can share one test program.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz_corpus {

inline std::filesystem::path folder(const std::string& name) {
  return std::filesystem::path(PROJECT_SOURCE_DIR) / "spectra" / "fuzz" / "corpus" / name;
}

inline std::vector<std::filesystem::path> files(const std::string& name) {
  std::vector<std::filesystem::path> out;
  const auto dir = folder(name);
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

inline std::vector<std::uint8_t> read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool is_valid_sample(const std::filesystem::path& p) { return p.filename().string().rfind("valid_", 0) == 0; }

}  // namespace fuzz_corpus
