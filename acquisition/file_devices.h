#pragma once
// Devices that take "measured" spectra from files: "File import" re-reads
// the file of its import dialog at every acquisition; "Kill all and get next
// file" empties that file's folder and waits up to eleven seconds, one look
// a second, for the next file an outside program writes there.
//
// Stored after the device: the import dialog's file name (stream string),
// its filter index (int32), then the spectrum window's own data.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/acquisition_device.h"
#include "spectra/spectrum.h"

class file_import_spectrometer : public generic_spectrometer {
 public:
  explicit file_import_spectrometer(void* parent_window = nullptr);
  ~file_import_spectrometer() override;

  std::unique_ptr<Tgeneric_y_field> the_data_field;
  // The window's import dialog: file and format (filter index; 2 is the
  // "xy-format (spreadsheet)").
  std::string import_file_name;
  std::int32_t import_filter_index = 1;
  std::string the_filename;
  std::int32_t the_filter_index = 0;

  vexor_object* get_subobject() override { return the_data_field.get(); }
  void edit() override;
  bool accept_value(int column, const std::string& text) override;
  std::string name_of_spectrum(int channel) override { return channel == 1 ? "Imported spectrum" : std::string(); }
  void acquire() override;
  void save_spectrum() override;
  void export_spectrum(float& x_min, float& x_max, std::int32_t& no_points, spec_unit_type& unit,
                       std::vector<float>& data, int channel) override;
  float get_value(float wavenumber) override { return the_data_field->interpol(wavenumber); }
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
};

class kill_all_and_get_next_file : public file_import_spectrometer {
 public:
  explicit kill_all_and_get_next_file(void* parent_window = nullptr);
  // The one-second wait between looks (tests replace it).
  std::function<void(std::chrono::milliseconds)> wait;
  void acquire() override;
};

void register_file_device_types();
