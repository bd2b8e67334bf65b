// What the spectrometer and measurement series views of a page need of the
// engine: the devices of its device list and the series state it keeps.

#include <array>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"
#include "acquisition/speech_reader.h"
#include "acquisition/trigger.h"
#include "core/file_name_helpers.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "engine/engine_model.h"

namespace {
// The device types a spectrometer view shows as a text.
bool peripheral_type(const std::string& type) {
  // The match is exact, including case and spaces. A device type that is missing here and has no
  // class test in view_device_state keeps the default state.
  static const std::array<const char*, 12> names = {
      "Trigger",           "ZAMP trigger",       "ZAMP camera",        "ZAMP shutter",  "QX-SP shutter",
      "ZAMP color sensor", "QX-SP color sensor", "Speech reader",      "MINT traverse", "Trinamic traverse",
      "ZAMP traverse",     "QX-SP traverse"};
  for (const char* n : names)
    if (type == n) return true;
  return false;
}
}  // namespace

int TVEXOR_98_main::view_device_count() { return the_spectrometers ? the_spectrometers->device_count() : 0; }

vexor_object* TVEXOR_98_main::view_device_at(int index) {
  // Indices count from 0. Without a device list the count is 0 and the answer is null.
  return the_spectrometers && index >= 0 && index < view_device_count() ? the_spectrometers->device(index) : nullptr;
}

int TVEXOR_98_main::view_device_position(const vexor_object* device) {
  // Only addresses are compared, so the object itself is not read before it is known to be in the
  // list. A null device or a missing list gives -1.
  for (int i = 0; device && i < view_device_count(); ++i)
    if (the_spectrometers->device(i) == device) return i;
  return -1;
}

view_engine::device_state TVEXOR_98_main::view_device_state(vexor_object* device) {
  device_state state;
  // An object that is not in the device list gets the default state.
  if (view_device_position(device) < 0) return state;
  // The class tests must come before the test by name: "ZAMP trigger" and "Speech reader" are also
  // among the peripheral names and would otherwise lose their own kind and details.
  if (auto* trigger = dynamic_cast<zamp_trigger*>(device)) {
    state.kind = device_kind::trigger;
    state.trigger_active = trigger->active;
  } else if (auto* speech = dynamic_cast<speech_reader*>(device)) {
    state.kind = device_kind::speech_reader;
    // Without a form the spoken number keeps its default.
    if (speech->main_form) state.spoken_number = speech->main_form->number_label;
  } else if (peripheral_type(device->type_spec)) {
    state.kind = device_kind::peripheral;
  }
  return state;
}

void TVEXOR_98_main::view_device_dark_spectrum(vexor_object* device) {
  if (view_device_position(device) < 0) return;
  // A listed device that is no generic_spectrometer is passed over silently, here and in the two
  // methods below.
  if (auto* d = dynamic_cast<generic_spectrometer*>(device)) d->dark_spectrum();
}

void TVEXOR_98_main::view_device_reference_spectrum(vexor_object* device) {
  if (view_device_position(device) < 0) return;
  if (auto* d = dynamic_cast<generic_spectrometer*>(device)) d->reference_spectrum();
}

void TVEXOR_98_main::view_device_edit(vexor_object* device) {
  if (view_device_position(device) < 0) return;
  if (auto* d = dynamic_cast<generic_spectrometer*>(device)) d->view_edit();
}

view_engine::series_panel_state TVEXOR_98_main::view_measurement_series() {
  // The values fill the structure by position, so their order must follow its fields: product,
  // sample, n, count. The setter below writes the same four settings back.
  return {engine_settings::measurement_series_product, engine_settings::measurement_series_sample,
          engine_settings::measurement_series_n, engine_settings::measurement_series_count};
}

void TVEXOR_98_main::set_view_measurement_series(const series_panel_state& series) {
  engine_settings::measurement_series_product = series.product;
  engine_settings::measurement_series_sample = series.sample;
  engine_settings::measurement_series_n = series.n;
  engine_settings::measurement_series_count = series.count;
}

void TVEXOR_98_main::view_save_workbook_as() {
  // Tested before the dialog opens, so nobody picks a file name when there is no workbook to save.
  workbook_service* book = workbook();
  if (!book) return;
  auto file = user_interaction_service().save_file("Save workbook", "Workbook (*.xlsx);;Workbook 97 (*.xls)", "");
  if (!file) return;
  // Only ".xls" selects the 97 format; ".xlsx", another extension or none at all is written as
  // 2007.
  const std::string version = get_extension(*file) == ".xls" ? "97" : "2007";
  // The reason is taken from the workbook right after the failed save, while it still belongs to
  // this attempt.
  if (!book->savetofile(*file, version))
    show_error_message("The workbook could not be saved to " + *file + ": " + book->last_error());
}
