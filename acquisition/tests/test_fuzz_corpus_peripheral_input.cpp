// The peripheral input fuzz corpus as a regression test: whole pictures and
// packets are read, short, damaged and foreign ones are refused without
// harm.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#define LLVMFuzzerTestOneInput peripheral_input_entry
#include "acquisition/fuzz/fuzz_peripheral_input.cpp"
#undef LLVMFuzzerTestOneInput

namespace fs = std::filesystem;

TEST(PeripheralInputCorpus, WholePicturesAndPacketsAreReadTheRestRefused) {
  const fs::path dir = fs::path(PROJECT_SOURCE_DIR) / "acquisition" / "fuzz" / "corpus" / "peripheral_input";
  // bit 0: a picture, bit 1: at least one whole packet.
  const std::map<std::string, int> expected{{"picture_2x1.ppm", 1},   {"picture_short.ppm", 0},
                                            {"picture_ascii.ppm", 0}, {"picture_maxval.ppm", 0},
                                            {"packets_two", 2},       {"packet_callback", 2},
                                            {"packet_half", 0},       {"packet_bad_length", 0}};
  int seen = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(peripheral_input_entry(data.data(), data.size()), 0);
    const auto it = expected.find(e.path().filename().string());
    ASSERT_NE(it, expected.end()) << e.path();
    EXPECT_EQ(peripheral_input_check(data.data(), data.size()), it->second) << e.path();
    ++seen;
  }
  EXPECT_EQ(seen, static_cast<int>(expected.size()));
}
