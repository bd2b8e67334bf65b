#include "spectrometer_drivers/raw_data_file_spectrometer.h"

#include <filesystem>

#include "core/folders.h"
#include "core/stream_strings.h"
#include "core/timing.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "spectra/spectrum_formats.h"

namespace fs = std::filesystem;

void Tfile_import_raw_data_spectrometer::Delay(std::uint32_t ms) { ::Delay(ms); }

Tfile_import_raw_data_spectrometer::Tfile_import_raw_data_spectrometer() : Tmain("File scan spectrometer") {}

std::string Tfile_import_raw_data_spectrometer::attention_text() const {
  return "      !!! Attention !!!\n\r\n\rAcquiring a new spectrum will delete all files in the folder " + the_path + "!";
}

bool Tfile_import_raw_data_spectrometer::Initialize_spectrometer() {
  const auto choice = user_interaction_service().open_file_of_type(
      object_name + ": example file", dialog_filter(import_format_table(spectrum_family::form_based)), "", the_filter_index);
  if (!choice) return false;
  if (!import_spectrum_into(*this, choice->path, choice->filter_index, 0, spectrum_family::form_based)) return false;
  dev_spec = spectral_unit;
  dev_nop = no_points;
  dev_min = min;
  dev_max = max;
  const std::vector<float> kept = y_data;
  initialize_subobjects();
  y_data = kept;
  the_path = fs::path(choice->path).parent_path().string() + "/";
  the_filter_index = choice->filter_index;
  user_interaction_service().show_message("Information", attention_text(), message_kind::warning);
  return true;
}

void Tfile_import_raw_data_spectrometer::edit_parameters() {
  if (Initialize_spectrometer()) spectrometer_ready = true;
}

void Tfile_import_raw_data_spectrometer::raw_spectrum() {
  std::vector<std::string> files;
  get_filenames(the_path, "*.*", files);
  std::error_code ec;
  for (const std::string& f : files) fs::remove(fs::path(the_path) / f, ec);
  std::int32_t waited = 0;
  std::string found;
  do {
    wait(1000);
    waited += 1000;
    files.clear();
    get_filenames(the_path, "*.*", files);
    if (!files.empty()) found = files.front();
  } while (found.empty() && waited <= 10000);
  if (found.empty()) return;
  the_filename = (fs::path(the_path) / found).string();
  import_spectrum_into(*raw, the_filename, the_filter_index, 0, spectrum_family::form_based);
  set_raw_values(raw->y_data);
}

void Tfile_import_raw_data_spectrometer::store_config(object_stream& s) {
  Tmain::store_config(s);
  save_string_to_stream(the_path, s);
  save_string_to_stream(the_filename, s);
  s.write_i32(the_filter_index);
}

void Tfile_import_raw_data_spectrometer::load_config(object_stream& s) {
  Tmain::load_config(s);
  the_path = load_string_from_stream(s);
  the_filename = load_string_from_stream(s);
  the_filter_index = s.read_i32();
  user_interaction_service().show_message("Information", attention_text(), message_kind::warning);
  spectrometer_ready = true;
}

file_scan_spectrometer::file_scan_spectrometer(void* parent_window)
    : window_adapter<Tfile_import_raw_data_spectrometer>("File scan", "File scan", 1,
                                                         std::make_unique<Tfile_import_raw_data_spectrometer>(),
                                                         parent_window) {
  channel_names = {"Reflectance"};
}

void register_file_scan_device_type() {
  object_types().add(device_family, "File scan", [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<file_scan_spectrometer>();
  });
}
