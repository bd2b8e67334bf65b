// Runs every file of the automation-line fuzz corpus through the fuzz entry,
// so that the corpus stays a regression test without a fuzzing compiler.
// The entry aborts when a reply cannot be read or a request does not travel
// unchanged; here the files named "valid_..." must also be answered with
// success and the others with an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput automation_line_entry
#include "engine/fuzz/fuzz_automation_line.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

TEST(AutomationLineCorpus, EveryLineIsAnsweredReadablyAndTravelsUnchanged) {
  const fs::path dir = fs::path(PROJECT_SOURCE_DIR) / "engine/fuzz/corpus/automation_line";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 8u);
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    while (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    EXPECT_EQ(automation_line_entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0) << f;
    const automation_reply reply = decode_reply(echo_server().handle_line(bytes));
    EXPECT_EQ(reply.ok, f.filename().string().rfind("valid_", 0) == 0) << f << ": " << reply.error;
  }
}

}  // namespace
