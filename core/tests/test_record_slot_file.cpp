#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/file_io.h"
#include "core/record_slot_file.h"
#include "core/tests/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t region = record_slot_region_bytes;
constexpr std::size_t whole_file = record_slot_regions * record_slot_region_bytes;

void put_le(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// One region as the layout describes it, built here by hand: magic, counter
// (u64 LE), length (u32 LE), CRC-32 of counter, length and record (u32 LE).
std::string hand_region(std::uint64_t counter, const std::string& record) {
  std::string r(24, '\0');
  r.replace(0, 8, "RSLOT001");
  put_le(r, 8, counter, 8);
  put_le(r, 16, record.size(), 4);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(r.data() + 8), 12);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(record.data()), static_cast<uInt>(record.size()));
  put_le(r, 20, crc, 4);
  return r + record;
}

class RecordSlotFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_test_folder("record_slot"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name = "slot") const { return (dir_ / name).string(); }
  std::string contents(const std::string& name = "slot") const {
    return read_file_text(path(name)).value_or("<missing>");
  }
  void put(const std::string& content, const std::string& name = "slot") const {
    std::ofstream(path(name), std::ios::binary | std::ios::trunc) << content;
  }
  record_slot_reading read(const std::string& name = "slot") const {
    record_slot_reading out;
    std::string error;
    EXPECT_TRUE(read_record_slot(path(name), out, &error)) << error;
    return out;
  }
  // Flips a byte of the record stored in the given region.
  void tear_region(std::size_t index) const {
    std::string bytes = contents();
    bytes[index * region + record_slot_header_bytes] ^= 0x5a;
    put(bytes);
  }
  fs::path dir_;
};

TEST_F(RecordSlotFile, RoundTripsEmptyAndFullRecordsAndRefusesLongerOnes) {
  record_slot_writer w;
  std::string error;
  ASSERT_TRUE(w.open(path(), &error)) << error;
  const std::string full(record_slot_capacity, 'x');
  for (const std::string& record : {std::string("job 17: filed"), std::string(), full}) {
    ASSERT_TRUE(w.write(record, &error)) << error;
    const record_slot_reading r = read();
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.bytes, record);
  }
  // The file has the documented layout: write 3 went to region 0.
  const std::string bytes = contents();
  ASSERT_EQ(bytes.size(), whole_file);
  EXPECT_EQ(bytes.substr(0, region), hand_region(3, full));
  EXPECT_EQ(bytes.substr(region, 24 + 13), hand_region(1, "job 17: filed"));
  EXPECT_EQ(bytes.substr(2 * region, 24), hand_region(2, ""));

  const std::string before = contents();
  error.clear();
  EXPECT_FALSE(w.write(std::string(record_slot_capacity + 1, 'y'), &error));
  EXPECT_NE(error.find("longer than"), std::string::npos) << error;
  EXPECT_EQ(contents(), before);
  ASSERT_TRUE(w.flush(&error)) << error;
  EXPECT_EQ(read().bytes, full);
}

TEST_F(RecordSlotFile, LatestWriteWinsAndTheCounterGoesOnAfterReopening) {
  std::string error;
  {
    record_slot_writer w;
    ASSERT_TRUE(w.open(path(), &error)) << error;
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(w.write("record " + std::to_string(i), &error)) << error;
  }
  EXPECT_EQ(read().bytes, "record 4");
  EXPECT_EQ(read().counter, 4u);
  record_slot_writer w;
  ASSERT_TRUE(w.open(path(), &error)) << error;
  for (int i = 5; i <= 8; ++i) {
    ASSERT_TRUE(w.write("record " + std::to_string(i), &error)) << error;
    const record_slot_reading r = read();
    EXPECT_EQ(r.counter, static_cast<std::uint64_t>(i));
    EXPECT_EQ(r.bytes, "record " + std::to_string(i));
    // Write i went to region i % 3, after the record before it.
    EXPECT_EQ(contents().substr((i % 3) * region, 24 + r.bytes.size()), hand_region(i, r.bytes));
  }
}

// After a torn write n the next write, also from a writer opened anew, goes
// to a region that does not hold n-1, so n-1 stays readable even when that
// next write is torn as well.
TEST_F(RecordSlotFile, WriteAfterATornOneNeverOverwritesTheRecordBeforeIt) {
  std::string error;
  {
    record_slot_writer w;
    ASSERT_TRUE(w.open(path(), &error)) << error;
    for (const char* r : {"one", "two", "three"}) ASSERT_TRUE(w.write(r, &error)) << error;
  }
  tear_region(0);  // write 3
  EXPECT_EQ(read().bytes, "two");
  EXPECT_EQ(read().counter, 2u);

  record_slot_writer w;
  ASSERT_TRUE(w.open(path(), &error)) << error;
  ASSERT_TRUE(w.write("four", &error)) << error;
  const record_slot_reading four = read();
  EXPECT_EQ(four.bytes, "four");
  EXPECT_EQ(four.counter, 4u);  // counted on past the torn write's header
  EXPECT_EQ(contents().substr(2 * region, 24 + 3), hand_region(2, "two"));
  // The new write torn as well, in its checksum this time.
  std::string bytes = contents();
  bytes[(four.counter % 3) * region + 20] ^= 1;
  put(bytes);
  EXPECT_EQ(read().bytes, "two");
}

TEST_F(RecordSlotFile, HostileBytesGiveNoRecordAndNothingBeyondTheRegions) {
  const std::string good = hand_region(5, "kept");
  auto with = [](std::string r) {
    r.resize(region, '\0');
    return r;
  };
  std::string wrong_magic = hand_region(9, "bad");
  wrong_magic[0] = 'X';
  std::string long_length = hand_region(9, "bad");
  put_le(long_length, 16, record_slot_capacity + 1, 4);
  std::string past_end = hand_region(9, "bad");
  put_le(past_end, 16, 0xffffffffu, 4);
  struct hostile {
    const char* what;
    std::string region1;
  };
  const hostile cases[] = {
      {"counter 2^62", hand_region(std::uint64_t{1} << 62, "bad")},
      {"counter 2^64-1", hand_region(~std::uint64_t{0}, "bad")},
      {"wrong magic", wrong_magic},
      {"length beyond the region", long_length},
      {"length 2^32-1", past_end},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Alone: no record; beside a whole one: the whole one.
    EXPECT_FALSE(record_slot_from_bytes(with(c.region1)).found);
    const record_slot_reading r = record_slot_from_bytes(with(good) + with(c.region1));
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.bytes, "kept");
    EXPECT_EQ(r.counter, 5u);
  }
  // A header cut off by the end of the bytes, a record cut off, and the
  // right length of 16360 claimed in a short last region.
  EXPECT_FALSE(record_slot_from_bytes(good.substr(0, 20)).found);
  EXPECT_FALSE(record_slot_from_bytes(good.substr(0, good.size() - 1)).found);
  EXPECT_EQ(record_slot_from_bytes(good).bytes, "kept");
  const record_slot_reading cut =
      record_slot_from_bytes(with(good) + with(hand_region(6, "b")) + hand_region(7, std::string(100, 'z')).substr(0, 50));
  EXPECT_EQ(cut.counter, 6u);
  EXPECT_EQ(cut.bytes, "b");

  // A file of 10 MB: a record after the regions, with a higher counter, is
  // never looked at.
  std::string big = with(good) + std::string(2 * region, '\0') + with(hand_region(99, "beyond"));
  big.resize(10u << 20, '\x7f');
  put(big);
  const record_slot_reading r = read();
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.bytes, "kept");
  EXPECT_EQ(record_slot_from_bytes(big).bytes, "kept");
  // The writer counts on from the regions' headers only, and a used-up
  // counter is refused rather than wrapped.
  record_slot_writer w;
  std::string error;
  ASSERT_TRUE(w.open(path(), &error)) << error;
  ASSERT_TRUE(w.write("six", &error)) << error;
  EXPECT_EQ(read().counter, 6u);
  w.close();
  put(with(hand_region((std::uint64_t{1} << 62) - 1, "last")));
  EXPECT_EQ(read().bytes, "last");
  EXPECT_FALSE(w.open(path(), &error));
  EXPECT_NE(error.find("used up"), std::string::npos) << error;
}

TEST_F(RecordSlotFile, LinksFifosAndFoldersAreRefused) {
  put(hand_region(1, "linked"), "target");
  fs::create_symlink(path("target"), path("link"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directory(path("folder"));
  for (const char* name : {"link", "fifo", "folder"}) {
    SCOPED_TRACE(name);
    record_slot_reading out;
    std::string error;
    EXPECT_FALSE(read_record_slot(path(name), out, &error));
    EXPECT_NE(error.find(path(name)), std::string::npos) << error;
    EXPECT_FALSE(out.found);
    record_slot_writer w;
    error.clear();
    EXPECT_FALSE(w.open(path(name), &error));
    EXPECT_FALSE(w.is_open());
    EXPECT_NE(error.find(path(name)), std::string::npos) << error;
    EXPECT_FALSE(w.write("x"));
  }
  EXPECT_NE(contents("target"), "<missing>");
  EXPECT_EQ(read("target").bytes, "linked");  // untouched by the refused writer
  EXPECT_TRUE(fs::is_symlink(path("link")));
}

TEST_F(RecordSlotFile, MissingFileIsMadeAsAFreshSlotAndAShortFileGrows) {
  record_slot_reading out;
  std::string error;
  EXPECT_FALSE(read_record_slot(path(), out, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  record_slot_writer w;
  ASSERT_TRUE(w.open(path(), &error)) << error;
  EXPECT_TRUE(w.is_open());
  EXPECT_GE(w.fd(), 0);
  EXPECT_EQ(contents(), std::string(whole_file, '\0'));
  EXPECT_FALSE(read().found);
  for (const auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename(), "slot");  // no temporary left
  ASSERT_TRUE(w.write("first", &error)) << error;
  EXPECT_EQ(read().counter, 1u);
  EXPECT_TRUE(w.flush(&error)) << error;
  w.close();
  EXPECT_FALSE(w.is_open());
  EXPECT_EQ(w.fd(), -1);
  EXPECT_FALSE(w.flush(&error));

  // A file shorter than its regions, even empty: regions it lacks are written.
  put("");
  ASSERT_TRUE(w.open(path("slot"), &error)) << error;
  for (const char* r : {"a", "b", "c"}) ASSERT_TRUE(w.write(r, &error)) << error;
  EXPECT_EQ(read().bytes, "c");
  EXPECT_EQ(fs::file_size(path()), 2 * region + 24 + 1);
}

}  // namespace
