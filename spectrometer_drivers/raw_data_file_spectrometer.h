#pragma once
// The raw-data file spectrometer: another program writes one spectrum file
// per measurement into a folder. Each acquisition empties the folder, then
// waits in steps of 1000 ms (at most 11 steps, until more than 10000 ms
// have passed) for the next file and imports the first one as the raw
// spectrum; without a file the raw spectrum stays as it was.
//
// Stored after the window base: the folder and the last file name (stream
// strings), the import format's filter index (int32).

#include <cstdint>
#include <functional>
#include <string>

#include "spectrometer_drivers/driver_adapters.h"

class Tfile_import_raw_data_spectrometer : public Tmain {
 public:
  Tfile_import_raw_data_spectrometer();

  std::string the_path;
  std::int32_t the_filter_index = 1;
  std::string the_filename;
  // One waiting step (ms); Delay unless a test replaces it.
  std::function<void(std::uint32_t)> wait = [](std::uint32_t ms) { Delay(ms); };

  virtual bool Initialize_spectrometer();
  void edit_parameters() override;
  void raw_spectrum() override;
  std::string attention_text() const;

  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 private:
  static void Delay(std::uint32_t ms);
};

class file_scan_spectrometer : public window_adapter<Tfile_import_raw_data_spectrometer> {
 public:
  explicit file_scan_spectrometer(void* parent_window = nullptr);
};

void register_file_scan_device_type();
