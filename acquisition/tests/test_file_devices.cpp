// File devices: re-reading the chosen file, the spectrum hand-over by
// channel, storage, and the folder wait of "Kill all and get next file".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acquisition/file_devices.h"
#include "acquisition/device_list.h"
#include "core/generations.h"
#include "core/object_stream.h"

namespace fs = std::filesystem;

namespace {
void write_xy(const fs::path& p, float scale) {
  std::ofstream out(p);
  for (int i = 0; i < 5; ++i) out << 400 + 100 * i << "\t" << scale * (i + 1) << "\r\n";
}
}  // namespace

TEST(FileDevices, FileImportReReadsItsFileAndHandsChannelOneOver) {
  const fs::path folder = fs::current_path() / "import";
  fs::create_directories(folder);
  write_xy(folder / "a.txt", 0.1f);
  nv_spectrometer_list list;
  auto* d = dynamic_cast<file_import_spectrometer*>(list.new_item("File import"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->the_data_field->no_points, 100);
  d->import_file_name = (folder / "a.txt").string();
  d->import_filter_index = 2;
  // Stored and loaded: the same file and format are read again.
  program_object_version = current_object_generation;
  object_stream s;
  d->store_config(s);
  s.seek(0);
  file_object_version = current_object_generation;
  file_import_spectrometer e;
  e.load_config(s);
  EXPECT_EQ(e.import_file_name, d->import_file_name);
  e.acquire();
  ASSERT_EQ(e.the_data_field->no_points, 5);
  EXPECT_FLOAT_EQ(e.the_data_field->y_data[2], 0.3f);
  write_xy(folder / "a.txt", 0.2f);
  e.acquire();
  EXPECT_FLOAT_EQ(e.the_data_field->y_data[2], 0.6f);
  float lo = 0, hi = 0;
  std::int32_t n = 0;
  spec_unit_type unit = spec_unit_type::none;
  std::vector<float> data;
  e.export_spectrum(lo, hi, n, unit, data, 2);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(data, std::vector<float>(5, 0.0f));
  e.export_spectrum(lo, hi, n, unit, data, 1);
  EXPECT_FLOAT_EQ(data[4], 1.0f);
  EXPECT_FLOAT_EQ(lo, 400.0f);
  EXPECT_FLOAT_EQ(hi, 800.0f);
  fs::remove_all(folder);
}

TEST(FileDevices, KillAllEmptiesTheFolderAndTakesTheNextFile) {
  const fs::path folder = fs::current_path() / "watched";
  fs::create_directories(folder);
  write_xy(folder / "old.txt", 0.5f);
  kill_all_and_get_next_file d;
  d.import_file_name = (folder / "old.txt").string();
  d.import_filter_index = 2;
  int looks = 0;
  // The outside program writes its file 3.5 s after the start: found at the
  // fourth look.
  d.wait = [&](std::chrono::milliseconds) {
    ++looks;
    if (looks == 4) {
      EXPECT_FALSE(fs::exists(folder / "old.txt"));
      write_xy(folder / "new.txt", 0.25f);
    }
  };
  d.acquire();
  EXPECT_EQ(looks, 4);
  EXPECT_EQ(fs::path(d.the_filename).filename(), "new.txt");
  EXPECT_FLOAT_EQ(d.the_data_field->y_data[3], 1.0f);
  // Another format: the folder is emptied, the file found but not read.
  d.import_filter_index = 1;
  d.the_data_field->set_values(std::vector<float>(5, 9.0f));
  looks = 0;
  d.acquire();
  EXPECT_EQ(d.the_data_field->y_data[0], 9.0f);
  // No file arrives: eleven looks, nothing imported.
  d.import_filter_index = 2;
  looks = 0;
  d.wait = [&](std::chrono::milliseconds) { ++looks; };
  d.acquire();
  EXPECT_EQ(looks, 11);
  EXPECT_EQ(d.the_data_field->y_data[0], 9.0f);
  fs::remove_all(folder);
}
