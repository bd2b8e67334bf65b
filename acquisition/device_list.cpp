/*
 * Keeps the acquisition devices of a configuration as grid rows and passes calls made by device
 * name or index on to the devices. Creation runs from new_item through the list root to
 * create_item, which settles the type name and admits generic_spectrometer objects only;
 * afterwards new_item links the device to the list and runs the steps registered for its type.
 * Those steps are shared by the lists of the process and guarded by a mutex, so they must be
 * registered before a device of the type is created. Lookup by name comes in two kinds, exact and
 * without regard to case, and a name that is not found leads to a neutral result instead of an
 * error.
 */
#include "acquisition/device_list.h"

#include <cmath>
#include <map>
#include <mutex>

#include "core/load_refusal.h"
#include "core/text_routines.h"
#include "core/type_registry.h"

namespace {

// A function-local static is built on first use, so add_creation_step can already be called while
// other static objects are being initialised.
std::mutex& steps_mutex() {
  static std::mutex m;
  return m;
}
// The returned map may be touched only while steps_mutex is held. The steps of a type stay in the
// order in which they were added.
std::map<std::string, std::vector<device_creation_step>>& creation_steps() {
  static std::map<std::string, std::vector<device_creation_step>> steps;
  return steps;
}

// Stored type names hold at most 30 characters; these entries compare the
// first 30 characters of both names.
const char* const thirty_character_names[] = {
    "Avantes Ethernet (int. sphere)", "Avantes Avaspec USB (int. sphere)", "Avantes USB (int. sphere R only)",
    "Avantes Ethernet (R, int. sphere)", "Avantes Ethernet (integrating sphere"};

std::string setting_text(float value) { return general_number_text(static_cast<double>(value)); }

}  // namespace

// The device types are registered here, so a list that exists can create them. The widths are set
// to match col_count; the narrow column 0 takes the row name.
nv_spectrometer_list::nv_spectrometer_list(std::string name) : nv_generic_list(std::move(name)) {
  register_device_types();
  col_count = 10;
  col_widths.assign(10, 100);
  col_widths[0] = 30;
  online_help_link = "data_acquisition_overview.htm";
}

nv_spectrometer_list::~nv_spectrometer_list() = default;

// Adding a step for a type that already has one appends it and does not replace the earlier one.
// Devices created before the call do not get the step.
void nv_spectrometer_list::add_creation_step(const std::string& type_name, device_creation_step step) {
  std::lock_guard lock(steps_mutex());
  creation_steps()[type_name].push_back(std::move(step));
}

// The index counts from 0, while grid rows count from 1, so callers with a row pass row - 1. Out
// of range gives null, which the grid methods rely on for the header row. The static_cast holds
// because create_item rejects objects of other classes.
generic_spectrometer* nv_spectrometer_list::device(int index) const {
  if (index < 0 || index >= item_count()) return nullptr;
  return static_cast<generic_spectrometer*>(the_list[static_cast<std::size_t>(index)].get());
}

// ----- factory -----

std::unique_ptr<vexor_object> nv_spectrometer_list::create_item(const std::string& type_name,
                                                                const std::string& name) {
  // A name the registry knows is used unchanged. Otherwise a cut name is completed from the table:
  // "Avantes Ethernet (integrating " is exactly 30 characters long and becomes "Avantes Ethernet
  // (integrating sphere". No two entries share their first 30 characters, so at most one can
  // match; a new entry must keep that.
  std::string type = type_name;
  if (!object_types().knows(device_family, type))
    for (const char* entry : thirty_character_names)
      if (type.substr(0, 30) == std::string(entry).substr(0, 30)) type = entry;
  std::unique_ptr<vexor_object> object = object_types().create(device_family, type, name);
  // An object of the family that is not a generic_spectrometer is destroyed here and reported as
  // null, as is a type that could not be created. Without this test the static_cast in device
  // would be undefined behaviour.
  if (!dynamic_cast<generic_spectrometer*>(object.get())) return nullptr;
  return object;
}

vexor_object* nv_spectrometer_list::new_item(const std::string& type_name) {
  // The list root places the device (before the selected row or at the end)
  // and reports an unknown type.
  vexor_object* created = nv_generic_list::new_item(type_name);
  // The cast fails for null as well, so a failed creation is returned before the device is
  // touched.
  auto* device = dynamic_cast<generic_spectrometer*>(created);
  if (!device) return created;
  // The links are set before the creation steps run, so that a step finds a device that already
  // knows its list.
  device->the_boss = owner;
  device->owner = this;
  // The steps are copied out and run after the lock is released. std::mutex is not recursive, so a
  // step that called add_creation_step or created another device would otherwise lock up. They are
  // looked up by the name as passed in, not by the completed name from create_item.
  std::vector<device_creation_step> steps;
  {
    std::lock_guard lock(steps_mutex());
    auto it = creation_steps().find(type_name);
    if (it != creation_steps().end()) steps = it->second;
  }
  for (auto& step : steps) step(*device, *this);
  return device;
}

void nv_spectrometer_list::load_config(object_stream& stream) {
  // This has to come before the first read, because loading replaces the devices that others still
  // point at.
  refuse_reading_over_items_in_use(*this);  // spectra and views point at the devices
  nv_generic_list::load_config(stream);
  // Row 0 is the header, so row 1 selects the first device.
  grid_row = 1;
}

// ----- grid -----

std::string nv_spectrometer_list::column_name(int c) {
  if (c == 1) return "Name";
  if (c == 2) return "Type";
  return {};
}

// Column 0 is answered before the device lookup and so works for the header row too; the other
// columns are empty where no device stands. From column 3 on the spectrum index is c - 2, so
// column 3 shows spectrum 1.
std::string nv_spectrometer_list::cell_name(int r, int c) {
  if (c == 0) return row_name(r);
  generic_spectrometer* d = device(r - 1);
  if (!d) return {};
  if (c == 1) return d->name;
  if (c == 2) return d->type_spec;
  return d->name_of_spectrum(c - 2);
}

// Rows without a device, the header among them, get the button face colour.
colour_value nv_spectrometer_list::cell_color(int r, int /*c*/) {
  generic_spectrometer* d = device(r - 1);
  return d ? d->my_color_in_list() : colour_button_face;
}

void nv_spectrometer_list::edit_item() {
  if (generic_spectrometer* d = device(grid_row - 1)) d->edit();
  data_changed = true;
}

// The device decides whether the column can be edited and the text is valid. The list is marked as
// changed only when the device took the value.
bool nv_spectrometer_list::accept_cell(int column, int row, const std::string& text) {
  generic_spectrometer* d = device(row - 1);
  if (!d || !d->accept_value(column, text)) return false;
  data_changed = true;
  return true;
}

void nv_spectrometer_list::toggle_acquire_at_automation_steps() {
  if (generic_spectrometer* d = device(grid_row - 1)) d->acquire_at_automation_steps = !d->acquire_at_automation_steps;
  refresh_window();
}

// ----- by name -----

bool nv_spectrometer_list::object_exists(const std::string& name) {
  // This comparison is exact, unlike the one in object_by_name: with a device "Table", the name
  // "table" does not exist here but is found there.
  for (int i = 0; i < item_count(); ++i)
    if (device(i)->name == name) return true;
  return false;
}

// Of several names that differ only in case, the first in list order wins. Callers must expect
// null.
vexor_object* nv_spectrometer_list::object_by_name(const std::string& name) {
  for (int i = 0; i < item_count(); ++i)
    if (upper_case(device(i)->name) == upper_case(name)) return device(i);
  return nullptr;
}

generic_spectrometer* nv_spectrometer_list::device_by_lower_name(const std::string& name) const {
  for (int i = 0; i < item_count(); ++i)
    if (lower_case(device(i)->name) == lower_case(name)) return device(i);
  return nullptr;
}

// The list does not compare the name itself. It offers the command to the devices in list order,
// and the first one that returns true ends the search, so the order matters if two devices would
// accept the same command.
bool nv_spectrometer_list::object_command(const std::string& name, const std::string& command) {
  for (int i = 0; i < item_count(); ++i)
    if (device(i)->object_command(name, command)) return true;
  return false;
}

// The name must match exactly. The result of evaluate_request is dropped, so true does not mean
// that value was set; callers should give value a start value.
bool nv_spectrometer_list::evaluate_string(const std::string& name, const std::string& request, float& value) {
  for (int i = 0; i < item_count(); ++i) {
    if (device(i)->name == name) {
      device(i)->evaluate_request(request, value);
      return true;  // the device exists, whatever it answered
    }
  }
  return false;
}

// The heading brings its own line end, so separators are added only from the second device on. An
// empty list gives the heading alone.
std::string nv_spectrometer_list::status_text() {
  std::string text = "Spectrometer status\n\r";
  for (int i = 0; i < item_count(); ++i) {
    if (i > 0) text += "\n\r";
    text += device(i)->status();
  }
  return text;
}

// The role class is unrelated to generic_spectrometer, so the cast must be dynamic; devices
// without the role are passed over. Handing over the runner at each firing lets run_script_by_name
// be set or changed after the devices were created.
void nv_spectrometer_list::execute_triggers() {
  for (int i = 0; i < item_count(); ++i)
    if (auto* t = dynamic_cast<trigger_device_role*>(device(i))) {
      t->script_runner = run_script_by_name;
      t->trigger();
    }
}

void nv_spectrometer_list::opc_send_integer(const std::string& device_name, const std::string& item,
                                            std::int32_t value) {
  // This test makes the device name case-sensitive, although object_by_name alone would not be. A
  // device without the OPC role is ignored silently.
  if (!object_exists(device_name)) return;
  if (auto* opc = dynamic_cast<opc_client_role*>(object_by_name(device_name))) opc->send_integer(item, value);
}

void nv_spectrometer_list::opc_send_boolean(const std::string& device_name, const std::string& item, bool value) {
  if (!object_exists(device_name)) return;
  if (auto* opc = dynamic_cast<opc_client_role*>(object_by_name(device_name))) opc->send_boolean(item, value);
}

void nv_spectrometer_list::load_angle_dependent_reference(const std::string& device_name, int index, float a,
                                                          float b, float c) {
  // The name is compared without regard to case, and an unknown one changes nothing.
  if (auto* d = dynamic_cast<generic_spectrometer*>(object_by_name(device_name)))
    d->load_position_dependent_reference(index, a, b, c);
}

void nv_spectrometer_list::store_angle_dependent_reference(const std::string& device_name, int index, float a,
                                                           float b, float c) {
  if (auto* d = dynamic_cast<generic_spectrometer*>(object_by_name(device_name)))
    d->store_position_dependent_reference(index, a, b, c);
}

void nv_spectrometer_list::all_import_the_same_correction_spectrum(const std::string& file, int format, int index,
                                                                   float factor) {
  for (int i = 0; i < item_count(); ++i) device(i)->import_correction_spectrum(file, format, index, factor);
}

// The index counts from 0, as in device, and null is returned when it is out of range.
vexor_object* nv_spectrometer_list::the_field_of_object_by_index(int index) {
  generic_spectrometer* d = device(index);
  return d ? d->default_field() : nullptr;
}

// ----- settings by name -----

#define DEVICE_SETTER(op, device_op)                                                  \
  void nv_spectrometer_list::op(const std::string& name, int channel, float value) { \
    if (generic_spectrometer* d = device_by_lower_name(name))                         \
      d->device_op(std::to_string(channel), setting_text(value));                     \
  }
// The devices take channel and value as texts, so channel 3 arrives as "3" and the value as the
// text made by setting_text. An unknown name is ignored by the setters, while the getters further
// down answer it with 0, which cannot be told from a real setting of 0.
DEVICE_SETTER(set_integration_time, set_integration_time_using_strings)
DEVICE_SETTER(set_averaging, set_averaging_using_strings)
DEVICE_SETTER(set_tolerated_minimum_dark_average, set_tolerated_minimum_dark_average)
DEVICE_SETTER(set_tolerated_maximum_dark_average, set_tolerated_maximum_dark_average)
DEVICE_SETTER(set_tolerated_minimum_background_average, set_tolerated_minimum_background_average)
DEVICE_SETTER(set_tolerated_maximum_background_average, set_tolerated_maximum_background_average)
DEVICE_SETTER(set_check_range_minimum, set_check_range_minimum)
DEVICE_SETTER(set_check_range_maximum, set_check_range_maximum)
DEVICE_SETTER(set_overload_threshold, set_overload_threshold)
#undef DEVICE_SETTER

#define DEVICE_GETTER(type, op, device_op)                                    \
  type nv_spectrometer_list::op(const std::string& name, int channel) {       \
    generic_spectrometer* d = device_by_lower_name(name);                     \
    return d ? d->device_op(std::to_string(channel)) : type{};                \
  }
DEVICE_GETTER(float, get_integration_time, get_integration_time_using_strings)
DEVICE_GETTER(std::int32_t, get_averaging, get_averaging_using_strings)
DEVICE_GETTER(float, get_tolerated_minimum_dark_average, get_tolerated_minimum_dark_average)
DEVICE_GETTER(float, get_tolerated_maximum_dark_average, get_tolerated_maximum_dark_average)
DEVICE_GETTER(float, get_tolerated_minimum_background_average, get_tolerated_minimum_background_average)
DEVICE_GETTER(float, get_tolerated_maximum_background_average, get_tolerated_maximum_background_average)
DEVICE_GETTER(float, get_check_range_minimum, get_check_range_minimum)
DEVICE_GETTER(float, get_check_range_maximum, get_check_range_maximum)
DEVICE_GETTER(float, get_overload_threshold, get_overload_threshold)
#undef DEVICE_GETTER

void nv_spectrometer_list::acquire_dark(const std::string& name, int channel) {
  // The measurement calls find the device without regard to case and do nothing if there is none.
  if (generic_spectrometer* d = device_by_lower_name(name)) d->acquire_dark_by_channel(channel);
}
void nv_spectrometer_list::acquire_background(const std::string& name, int channel) {
  if (generic_spectrometer* d = device_by_lower_name(name)) d->acquire_background_by_channel(channel);
}
void nv_spectrometer_list::acquire_sample(const std::string& name, int channel) {
  if (generic_spectrometer* d = device_by_lower_name(name)) d->acquire_sample_by_channel(channel);
}
// The three checks answer 0 for an unknown name, so 0 alone does not prove that a device was
// checked.
int nv_spectrometer_list::dark_signal_check(const std::string& name, int channel) {
  generic_spectrometer* d = device_by_lower_name(name);
  return d ? d->dark_signal_check(channel) : 0;
}
int nv_spectrometer_list::background_signal_check(const std::string& name, int channel) {
  generic_spectrometer* d = device_by_lower_name(name);
  return d ? d->background_signal_check(channel) : 0;
}
int nv_spectrometer_list::raw_signal_check(const std::string& name, int channel) {
  generic_spectrometer* d = device_by_lower_name(name);
  return d ? d->raw_signal_check(channel) : 0;
}
void nv_spectrometer_list::sample_logging_on(const std::string& name, int channel) {
  if (generic_spectrometer* d = device_by_lower_name(name)) d->sample_logging_on(channel);
}
void nv_spectrometer_list::sample_logging_off(const std::string& name, int channel) {
  if (generic_spectrometer* d = device_by_lower_name(name)) d->sample_logging_off(channel);
}
std::vector<float> nv_spectrometer_list::raw_data(const std::string& name, int channel) {
  generic_spectrometer* d = device_by_lower_name(name);
  return d ? d->raw_data(channel) : std::vector<float>{};
}
std::vector<float> nv_spectrometer_list::spectral_positions(const std::string& name, int channel) {
  generic_spectrometer* d = device_by_lower_name(name);
  return d ? d->spectral_positions(channel) : std::vector<float>{};
}

// ----- positions -----

float nv_spectrometer_list::rounded_request(const std::string& name, const char* request) {
  generic_spectrometer* d = device_by_lower_name(name);
  if (!d) return 0.0f;
  // The start value of 0 is what gets returned if the device does not answer the request.
  float value = 0.0f;
  d->evaluate_request(request, value);
  // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4, so callers never see fractions
  // of a millimetre.
  return static_cast<float>(std::nearbyint(static_cast<double>(value)));  // halves to even
}

float nv_spectrometer_list::traverse_position(const std::string& name) { return rounded_request(name, "position_mm"); }
float nv_spectrometer_list::table_position_x(const std::string& name) {
  return rounded_request(name, "user_position_x_mm");
}
float nv_spectrometer_list::table_position_y(const std::string& name) {
  return rounded_request(name, "user_position_y_mm");
}
