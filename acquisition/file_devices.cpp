#include "acquisition/file_devices.h"

#include <filesystem>
#include <mutex>
#include <thread>

#include "core/folders.h"
#include "core/generations.h"
#include "core/stream_strings.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "spectra/spectrum_formats.h"

namespace fs = std::filesystem;

file_import_spectrometer::file_import_spectrometer(void* parent_window)
    : generic_spectrometer(parent_window), the_data_field(std::make_unique<Tgeneric_y_field>("Dummy name")) {
  type_spec = "File import";
  no_spectra = 1;
  ellipsometry = false;
  Tgeneric_y_field& f = *the_data_field;
  f.set_range(200.0f, 2500.0f, 100, spec_unit_type::nanometer);
  f.set_data(200.0f, 2500.0f, std::vector<float>(100, 0.0f));
  if (f.plotpara) {
    f.plotpara->title = "Imported spectrum";
    f.plotpara->frame_mode = 3;
    f.plotpara->grid_line_mode = 1;
    f.plotpara->pen_data = 2;
    f.plotpara->pen_grid = 1;
    if (auto* x = f.plotpara->x_axis.get()) {
      x->text = "Wavelength";
      x->unit_str = "nm";
      x->data_min = 200.0f;
      x->data_max = 2500.0f;
      x->tick_length = 500.0f;
      x->decimals = 0;
    }
    if (auto* y = f.plotpara->y_axis.get()) {
      y->text = "Reflectance/Transmittance";
      y->unit_str = "";
      y->data_min = 0.0f;
      y->data_max = 1.0f;
      y->tick_length = 0.2f;
      y->decimals = 1;
    }
  }
}

file_import_spectrometer::~file_import_spectrometer() = default;

void file_import_spectrometer::edit() { the_data_field->show(); }

bool file_import_spectrometer::accept_value(int column, const std::string& text) {
  return accept_name(*the_data_field, column, text);
}

void file_import_spectrometer::acquire() {
  if (import_file_name.empty()) return;
  import_spectrum_into(*the_data_field, import_file_name, import_filter_index, 0, spectrum_family::form_based, true);
}

void file_import_spectrometer::save_spectrum() {
  const auto file = user_interaction_service().save_file(name + " export", "All files (*)", the_data_field->last_export_file);
  if (!file) return;
  export_spectrum_from(*the_data_field, *file, the_data_field->last_export_filter_index, false,
                       spectrum_family::form_based);
}

void file_import_spectrometer::export_spectrum(float& x_min, float& x_max, std::int32_t& no_points,
                                               spec_unit_type& unit, std::vector<float>& data, int channel) {
  export_field(*the_data_field, x_min, x_max, no_points, unit, data, channel == 1);
}

void file_import_spectrometer::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  save_string_to_stream(import_file_name, s);
  s.write_i32(import_filter_index);
  the_data_field->store_config(s);
}

void file_import_spectrometer::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  import_file_name = load_string_from_stream(s);
  import_filter_index = s.read_i32();
  the_data_field->load_config(s);
}

kill_all_and_get_next_file::kill_all_and_get_next_file(void* parent_window)
    : file_import_spectrometer(parent_window),
      wait([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }) {
  type_spec = "Kill all and get next file";
}

void kill_all_and_get_next_file::acquire() {
  the_filename = import_file_name;
  the_filter_index = import_filter_index;
  if (the_filename.empty()) return;
  const std::string folder = fs::path(the_filename).parent_path().string();
  delete_all_Files_in_folder(folder, "*.*");
  int counted = 0;
  std::string found;
  do {
    wait(std::chrono::milliseconds(1000));
    counted += 1000;
    int count = 0;
    found = get_first_File_in_folder(folder, "*.*", count);
  } while (found.empty() && counted <= 10000);
  if (found.empty() || the_filter_index != 2) return;
  the_filename = (fs::path(folder) / fs::path(found).filename()).string();
  import_spectrum_into(*the_data_field, the_filename, 2, 0, spectrum_family::form_based);
}

void register_file_device_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    object_types().add(device_family, "File import", [](const std::string&) -> std::unique_ptr<vexor_object> {
      return std::make_unique<file_import_spectrometer>();
    });
    object_types().add(device_family, "Kill all and get next file",
                       [](const std::string&) -> std::unique_ptr<vexor_object> {
                         return std::make_unique<kill_all_and_get_next_file>();
                       });
  });
}
