// Runs every file of the workbook fuzz corpora (views/fuzz/corpus/<name>)
// through the fuzz entries, so that the corpora stay regression tests
// without a fuzzing compiler. The entries abort when a refused file changes
// the caller's workbook or a loaded one does not store and read back; here
// the valid files must also load and the damaged ones be refused. Files
// whose name starts with "found_" are inputs a fuzzer once found faults
// with: they only must not crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define LLVMFuzzerTestOneInput workbook_xlsx_entry
#include "views/fuzz/fuzz_workbook_xlsx.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput workbook_xls_entry
#include "views/fuzz/fuzz_workbook_xls.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus(const std::string& name) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::path(PROJECT_SOURCE_DIR) / "views" / "fuzz" / "corpus" / name))
    if (e.is_regular_file()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool starts_with(const fs::path& p, const char* prefix) { return p.filename().string().rfind(prefix, 0) == 0; }

template <class Outcome, class Check>
void run_corpus(const std::string& name, Check check, int (*entry)(const std::uint8_t*, std::size_t)) {
  const std::vector<fs::path> files = corpus(name);
  ASSERT_GE(files.size(), 8u);
  for (const auto& f : files) {
    const auto data = read_all(f);
    EXPECT_EQ(entry(data.data(), data.size()), 0) << f;
    const Outcome o = check(data.data(), data.size());
    if (starts_with(f, "valid_")) {
      EXPECT_EQ(o, Outcome::loaded) << f;
    } else if (starts_with(f, "damaged_")) {
      EXPECT_EQ(o, Outcome::refused) << f;
    }
  }
}

TEST(WorkbookCorpus, EveryXlsxFileLoadsOrIsRefused) {
  run_corpus<workbook_xlsx_fuzz::outcome>("workbook_xlsx", workbook_xlsx_fuzz::check, workbook_xlsx_entry);
}

TEST(WorkbookCorpus, EveryXlsFileLoadsOrIsRefused) {
  run_corpus<workbook_xls_fuzz::outcome>("workbook_xls", workbook_xls_fuzz::check, workbook_xls_entry);
}

}  // namespace
