// Runs every file of the automation-line fuzz corpus through the fuzz entry,
// so that the corpus stays a regression test without a fuzzing compiler.
// The entry aborts when a reply cannot be read or a request does not travel
// unchanged; here the files named "valid_..." must also be answered with
// success and the others with an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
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

TEST(AutomationLineCorpus, QuickReadingOfUsualLinesGivesWhatTheFullReaderGives) {
  // Lines of the usual form, which the quick reading takes, next to lines
  // with what only the full reader takes or refuses: each must read the same
  // either way.
  const std::vector<std::string> lines{
      R"({"id":7,"kind":"call","member":"echo","args":[[0.1,-0,-0.0,1E+2,5e-324,null,2.5,1e308,-17]]})",
      R"({ "id" : -9223372036854775808 , "kind":"get", "member":"m", "args":[ null, true, false, -0, 12, 1.5, "t", [], [ 1 , 2 ] ] })",
      R"({"id":1,"kind":"get","member":"m","args":[[1e-400]]})",
      R"({"id":1,"kind":"get","member":"m","args":[[1e400]]})",
      R"({"id":1,"kind":"get","member":"m","args":[[18446744073709551616,-9223372036854775809]]})",
      R"({"id":18446744073709551615,"kind":"get","member":"m"})",
      R"({"id":1,"kind":"get","member":"m","args":null,"extra":[1,"x",[2]]})",
      R"({"id":1,"kind":"get","member":"m","id":2})",
      R"({"id":1,"kind":"GET","member":"m"})",
      R"({"id":1.0,"kind":"get","member":"m"})",
      R"({"id":1,"kind":"get","member":""})",
      R"({"id":1,"kind":"get","member":"m","args":[[1,"x"]]})",
      R"({"id":1,"kind":"get","member":"m","args":[[[1]]]})",
      R"({"id":1,"kind":"get","member":"m","args":[01]})",
      R"({"id":1,"kind":"get","member":"m","args":[1.]})",
      R"({"id":1,"kind":"get","member":"m","args":[.5]})",
      R"({"id":1,"kind":"get","member":"m","args":[+1]})",
      R"({"id":1,"kind":"get","member":"m","args":[1e]})",
      R"({"id":1,"kind":"get","member":"m","args":[nan]})",
      R"({"id":1,"kind":"get","member":"m","args":"x"})",
      R"({"id":1,"kind":"get","member":"m"} x)",
      R"({"id":1,"kind":"get","member":"m",})",
      "{\"id\":1,\"kind\":\"get\",\"member\":\"caf\xc3\xa9\"}",
      "{\"id\":1,\"kind\":\"get\",\"member\":\"a\\u0062\"}",
      "{\"id\":1,\"kind\":\"get\",\"member\":\"a\tb\"}",
      "\t{\"id\":1,\"kind\":\"get\",\"member\":\"m\"}\r",
      R"({"id":4,"value":[1,-0,null,2.5e-3]})",
      R"({"id":4,"value":-0})",
      R"({"id":4,"value":"text"})",
      R"({"id":"4","value":true})",
      R"({"value":null})",
      R"({"id":4,"value":1,"error":"bad","error_kind":"data"})",
      R"({"id":4,"error":"bad","error_kind":"nonsense"})",
      R"({"id":4,"error":"bad","error_kind":7})",
      R"({"id":4,"error":7})",
      R"({"id":4})",
      R"({"id":4,"value":[[1]]})",
      R"({"id":4,"value":[1,"x"]})",
      R"({})",
  };
  for (const std::string& line : lines) EXPECT_TRUE(quick_and_full_readings_agree(line)) << line;
  // The usual form does take the quick reading: the request above reads.
  const automation_request r = decode_request(lines[0]);
  ASSERT_EQ(r.args.size(), 1u);
  const std::vector<double> expected{0.1, 0.0, -0.0, 100.0, 5e-324, std::nan(""), 2.5, 1e308, -17.0};
  const std::vector<double>& got = r.args[0].to_array();
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_FALSE(std::signbit(got[1]));  // "-0" is the integer 0
  EXPECT_TRUE(std::signbit(got[2]));
  EXPECT_TRUE(std::isnan(got[5]));
  for (std::size_t i : {0u, 3u, 4u, 6u, 7u, 8u}) EXPECT_EQ(got[i], expected[i]) << i;
}

}  // namespace
