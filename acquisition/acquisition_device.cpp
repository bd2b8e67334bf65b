/*
 * Gives every acquisition device its default behaviour: storing and loading, script commands,
 * value requests, placeholder spectra and workbook export. A command passes through
 * object_command, which checks the device name and turns the text into calls on mostly virtual
 * methods, so a subclass changes what a command does by overriding the method. store_config and
 * load_config mirror each other field by field, the one following the program's object generation,
 * the other that of the file. spectrum_buffer is what they persist and what the workbook export
 * reads. register_device_types has to run before devices can be created by type name.
 */
#include "acquisition/acquisition_device.h"

#include <functional>

#include <algorithm>
#include <mutex>

#include "core/file_access.h"
#include "core/equation.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/spectral_units.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "acquisition/corvus_xy_table.h"
#include "acquisition/file_devices.h"
#include "acquisition/mint_traverse.h"
#include "acquisition/opc_client.h"
#include "acquisition/trinamic_traverse.h"
#include "acquisition/camera.h"
#include "acquisition/speech_reader.h"
#include "acquisition/sensor_actuator_devices.h"
#include "acquisition/trigger.h"
#include "simulation/rtatr_spectrum.h"
#include "spectra/spectrum.h"

namespace {

// A stream string inside a device record; a count beyond the stream is a
// short stream.
std::string read_device_text(object_stream& stream) {
  // The count is only peeked at: it is read, checked and the position set back, so that
  // load_string_from_stream still finds the record from its first byte.
  if (stream.remaining() < 4) throw stream_error("Unexpected end of stream in device name");
  const std::size_t before = stream.position();
  const std::int32_t count = stream.read_i32();
  stream.seek(before);
  if (count < 0) throw stream_error("Negative text length in device name");
  // Newer files need as many bytes as the count says. Older ones are reckoned in blocks of 256
  // bytes per 255 characters: a count of 300 gives 300 / 255 + 1 = 2 blocks, or 512 bytes, and a
  // count of 0 still needs one block.
  const std::size_t needed = generation_above(file_object_version, stream_string_utf16_gate)
                                 ? static_cast<std::size_t>(count)
                                 : (static_cast<std::size_t>(count) / 255 + 1) * 256;
  // The 4 bytes of the count itself come off the remaining length; the first check makes sure this
  // subtraction cannot wrap below zero.
  if (needed > stream.remaining() - 4) throw stream_error("Stream too short for device name");
  return load_string_from_stream(stream);
}

// Line breaks of device messages: line feed, carriage return.
constexpr const char* nl = "\n\r";

}  // namespace

void device_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

// The name member is a reference to object_name, so the text handed to the root class is also the
// device's first name.
generic_spectrometer::generic_spectrometer(void* parent_window) : vexor_object("Dummy name"), parent(parent_window) {
  type_spec = "Dummy spectrometer";
  color_in_list = device_colour_silver;
  required_object_generation = 1.0f;
}

// Defined here because spectrum_link_ is a unique_ptr to a type the header only declares, and
// destroying it needs the complete type.
generic_spectrometer::~generic_spectrometer() = default;

// Worked out from the flag on each call; the stored color_in_list is neither read nor changed.
colour_value generic_spectrometer::my_color_in_list() const {
  return acquire_at_automation_steps ? device_colour_red : device_colour_silver;
}

// ----- persistence -----

void generic_spectrometer::store_config(object_stream& stream) {
  // The order of the writes and their gates must match load_config. A field added on one side only
  // would shift everything read after it, including the fields of subclasses.
  const float g = program_object_version;
  // The message does not stop the save: the fields that this generation allows are still written
  // below.
  if (g < required_object_generation) {
    device_message(name + nl + "Spectrometer object reports error!!" + nl +
                   "Object generation of file is too low to save the object." + nl +
                   "Required object generation: " + trim(single_to_string(required_object_generation, 10, 4)));
  }
  // This gate includes its own value while the later ones exclude it. At exactly 3.19 the name is
  // already a stream string, but at exactly 4.52 the buffers are still left out.
  if (generation_from(g, gate_device_name_stream_string))
    save_string_to_stream(name, stream);
  else
    write_short_string(stream, name.substr(0, device_short_name_capacity), device_short_name_capacity);
  if (generation_above(g, gate_device_colour)) stream.write_u32(color_in_list);
  if (generation_above(g, gate_device_acquire_flag)) stream.write_i32(acquire_at_automation_steps ? 1 : 0);
  // Each row carries its own length, so rows may differ in size and an empty row is stored as a
  // bare 0.
  if (generation_above(g, gate_device_buffers)) {
    stream.write_i32(static_cast<std::int32_t>(spectrum_buffer.size()));
    for (const auto& row : spectrum_buffer) {
      stream.write_i32(static_cast<std::int32_t>(row.size()));
      for (float v : row) stream.write_f32(v);
    }
  }
}

// Fields are read into locals first, so a stream_error thrown halfway leaves the device as it was.
// A subclass that reads its own fields afterwards has to take care of those itself.
void generic_spectrometer::load_config(object_stream& stream) {
  const float g = file_object_version;
  const bool stream_string = generation_from(g, gate_device_name_stream_string);
  std::string new_name = stream_string ? read_device_text(stream)
                                       : read_short_string(stream, device_short_name_capacity);
  // These are the values for files too old to hold a field: colour and buffers stay as the device
  // has them now, while the acquire flag becomes true whatever it was.
  colour_value colour = color_in_list;
  bool acquire_flag = true;
  std::vector<std::vector<float>> buffers = spectrum_buffer;
  if (generation_above(g, gate_device_colour)) colour = stream.read_u32();
  // Only 1 counts as true, matching the 1 or 0 that store_config writes; a stored -1 would load as
  // false.
  if (generation_above(g, gate_device_acquire_flag)) acquire_flag = stream.read_i32() == 1;
  if (generation_above(g, gate_device_buffers)) {
    const std::int32_t rows = stream.read_count32(4, "spectrum buffers");
    // The former rows are dropped here, so a file with zero rows empties the buffers instead of
    // keeping the old ones.
    buffers.assign(static_cast<std::size_t>(rows), {});
    for (auto& row : buffers) {
      const std::int32_t n = stream.read_count32(4, "spectrum buffer values");
      row.resize(static_cast<std::size_t>(n));
      for (float& v : row) v = stream.read_f32();
    }
  }
  // Everything is read: take it.
  name = new_name;
  color_in_list = colour;
  acquire_at_automation_steps = acquire_flag;
  spectrum_buffer = std::move(buffers);
  // Comes after the name is taken, so the message shows the loaded name and not the previous one.
  read_debug_info_message(name + (stream_string ? "    Current object:" : "   Current object:") +
                          general_number_text(g) + " " + make_time_string());
}

// ----- editing and names -----

void generic_spectrometer::edit() { device_message("Dummy spectrometer: Nothing to edit!"); }

// Column 1 holds the name. Other columns are refused with false and change nothing.
bool generic_spectrometer::accept_value(int column, const std::string& text) {
  if (column != 1) return false;
  set_new_name(text);
  return true;
}

// Channels count from 1. create_treeview_item asks for each channel up to no_spectra, so a device
// with more than two spectra needs its own override, or the further nodes get empty labels.
std::string generic_spectrometer::name_of_spectrum(int channel) {
  if (channel == 1) return "First";
  if (channel == 2) return "Second";
  return {};
}

// set_new_name renames the device and its tree node; the window keeps a name of its own and has to
// be set separately to stay in step.
bool generic_spectrometer::accept_name(vexor_object& window, int column, const std::string& text) {
  if (column != 1) return false;
  set_new_name(text);
  window.object_name = text;
  return true;
}

void generic_spectrometer::export_field(const Tgeneric_y_field& w, float& x_min, float& x_max, std::int32_t& no_points,
                                        spec_unit_type& unit, std::vector<float>& data, bool fill) {
  x_min = w.min;
  x_max = w.max;
  no_points = w.no_points;
  unit = w.spectral_unit;
  // A negative number of points gives an empty vector, while no_points itself is handed on
  // unchanged.
  data.assign(static_cast<std::size_t>(std::max(no_points, 0)), 0.0f);
  if (fill)
    for (std::size_t i = 0; i < data.size() && i < w.y_data.size(); ++i) data[i] = w.y_data[i];
}

// my_tree_node is set by create_treeview_item; until then only the name changes.
void generic_spectrometer::set_new_name(const std::string& text) {
  name = text;
  if (use_treeview && my_tree_node) my_tree_node->set_text(text);
}

// Without a parent that is already in the tree, nothing is added and my_tree_node keeps its value.
// The channel nodes below the device node carry the same device pointer, so a channel is told
// apart by its node and not by its object.
void generic_spectrometer::create_treeview_item(object_tree_node*& parent_node) {
  if (!use_treeview || !parent_node || !parent_node->in_tree()) return;
  my_tree_node = parent_node->add_child(name, this);
  if (!my_tree_node) return;
  for (int channel = 1; channel <= no_spectra; ++channel) my_tree_node->add_child(name_of_spectrum(channel), this);
}

void generic_spectrometer::debug_info() { message_board_message_if_visible("Test"); }

// ----- the spectrum hand-over -----

void generic_spectrometer::export_spectrum(float& x_min, float& x_max, std::int32_t& no_points, spec_unit_type& unit,
                                           std::vector<float>& data, int channel) {
  x_min = 400.0f;
  x_max = 700.0f;
  no_points = 200;
  unit = spec_unit_type::nanometer;
  // resize keeps what is there and adds zeros: a buffer of 50 values arriving for channel 3 leaves
  // with those 50 and 150 zeros. Channels 1 and 2 overwrite all 200.
  data.resize(200);
  // Other channels keep whatever values the caller's buffer holds.
  if (channel == 1)
    for (float& v : data) v = static_cast<float>(0.3 + 0.01 * equation::runtime_random());
  if (channel == 2)
    for (float& v : data) v = static_cast<float>(0.5 + 0.1 * equation::runtime_random());
}

// ----- commands and requests -----

bool generic_spectrometer::object_command(const std::string& object_name_text, const std::string& command) {
  // A command for another device ends here with false before any action has run.
  if (lower_trimmed(object_name_text) != lower_trimmed(name)) return false;
  const std::string whole = lower_trimmed(command);
  const std::string item1 = item_from_string_comma(command, 1);
  const auto item = [&](int i) { return item_from_string_comma(command, i); };
  const auto number = [&](int i) { return static_cast<int>(integer_from_string_null_as_default(item(i))); };
  bool handled = false;
  // Compares the whole command and not its beginning, so "acquire 1" does not also run the plain
  // "acquire". The texts all differ, so at most one of these actions runs.
  const auto on = [&](const char* text, auto action) {
    if (whole == text) {
      action();
      handled = true;
    }
  };
  on("acquire", [&] { acquire(); });
  on("acquire sample", [&] { acquire(); });
  on("acquire dark", [&] { dark_spectrum(); });
  on("acquire reference", [&] { reference_spectrum(); });
  // The numbered commands all end in the virtual acquire_spectrum_buffer with their number, so a
  // subclass overrides that one method for all nine.
  on("acquire 1", [&] { acquire_1(); });
  on("acquire 2", [&] { acquire_2(); });
  on("acquire 3", [&] { acquire_3(); });
  on("acquire 4", [&] { acquire_4(); });
  on("acquire 5", [&] { acquire_5(); });
  on("acquire 6", [&] { acquire_6(); });
  on("acquire 7", [&] { acquire_7(); });
  on("acquire 8", [&] { acquire_8(); });
  on("acquire 9", [&] { acquire_9(); });
  on("compute integrating sphere transmittance", [&] { compute_integrating_sphere_transmittance(); });
  on("compute integrating sphere reflectance subtract straylight",
     [&] { compute_integrating_sphere_reflectance_subtract_straylight(); });
  on("compute integrating sphere reflectance", [&] { compute_integrating_sphere_reflectance(); });
  on("edit", [&] { edit(); });
  on("compute (1-9)/(2-9)", [&] { compute_1_9_2_9(); });
  on("compute (3-9)/(4-9)", [&] { compute_3_9_4_9(); });
  on("compute (5-9)/(6-9)", [&] { compute_5_9_6_9(); });
  on("compute (7-9)/(8-9)", [&] { compute_7_9_8_9(); });
  // The text is exactly 27 characters long. Only this beginning is compared because the buffer
  // number follows as the second item: "set spectrum buffer to zero,3" clears buffer 3 in a device
  // that overrides the method.
  if (lower_trimmed(command.substr(0, 27)) == "set spectrum buffer to zero") {
    set_spectrum_buffer_to_zero(number(2));
    handled = true;
  }
  // These run their action and leave the result as it is.
  if (item1 == "adjust data acquisition parameters") adjust_data_acquisition_parameters(number(2), number(3), number(4));
  // A file named by a script keeps to the configuration's permitted folders
  // and is read or written through the folder that was checked.
  const std::string what = name + ": " + item1;
  // An empty refusal text means the file may be used. Otherwise the reason goes to the message
  // board and the import does not run.
  const auto import_from = [&](const std::function<void()>& import) {
    if (const std::string refusal = configuration_file_refusal(what, item(2)); !refusal.empty()) {
      message_board_message(refusal);
      return;
    }
    // This object has to live until import() returns, so the call must stay inside its scope.
    const checked_reads reads(what);
    import();
  };
  // The counterpart for writing, with its own refusal test and its own guard object. A new export
  // command should go through here and not call its method directly.
  const auto export_to = [&](const std::function<void()>& export_file) {
    if (const std::string refusal = configuration_file_write_refusal(what, item(2)); !refusal.empty()) {
      message_board_message(refusal);
      return;
    }
    const checked_writes writes(what);
    export_file();
  };
  // Item 2 is the file and item 3 the format. Scripts cannot choose the index or the factor of an
  // import; they are fixed at 1 and 1.0.
  if (item1 == "import dark spectrum") import_from([&] { import_dark_spectrum(item(2), number(3), 1, 1.0f); });
  if (item1 == "export dark spectrum") export_to([&] { export_dark_spectrum(item(2), number(3)); });
  if (item1 == "import background spectrum")
    import_from([&] { import_background_spectrum(item(2), number(3), 1, 1.0f); });
  if (item1 == "export background spectrum") export_to([&] { export_background_spectrum(item(2), number(3)); });
  if (item1 == "import correction spectrum")
    import_from([&] { import_correction_spectrum(item(2), number(3), 1, 1.0f); });
  if (item1 == "export correction spectrum") export_to([&] { export_correction_spectrum(item(2), number(3)); });
  return handled;
}

// Requests are matched by their first characters without regard to case, and text after the key is
// ignored. Each length must equal that of its key, 13 or 33, or the comparison can never succeed.
// A request shorter than the key simply does not match, and value is left untouched when the
// result is false.
bool generic_spectrometer::evaluate_request(const std::string& request, float& value) {
  const auto key = [&](std::size_t n) {
    return lower_case(request.substr(0, n));
  };
  if (key(13) == "count maximum") {
    value = count_maximum();
    return true;
  }
  if (key(13) == "count minimum") {
    value = count_minimum();
    return true;
  }
  if (key(13) == "count average") {
    value = count_average();
    return true;
  }
  if (key(33) == "milliseconds for data acquisition") {
    value = static_cast<float>(milliseconds_for_data_acquisition());
    return true;
  }
  return false;
}

// ----- settings as texts -----

void generic_spectrometer::set_integration_time_using_strings(const std::string& channel, const std::string& value) {
  // This setter and those below it only show the text and store nothing; the matching getters of
  // this class return fixed numbers, such as 10 for the integration time, whatever was set before.
  device_message("New integration time for channel " + channel + ": " + value);
}
void generic_spectrometer::set_averaging_using_strings(const std::string& channel, const std::string& value) {
  device_message("New averaging for " + channel + ": " + value);
}
void generic_spectrometer::set_tolerated_minimum_dark_average(const std::string& channel, const std::string& value) {
  device_message("New tolerated minimum for dark average of " + channel + ": " + value);
}
void generic_spectrometer::set_tolerated_maximum_dark_average(const std::string& channel, const std::string& value) {
  device_message("New tolerated maximum for dark average of " + channel + ": " + value);
}
void generic_spectrometer::set_tolerated_minimum_background_average(const std::string& channel,
                                                                    const std::string& value) {
  device_message("New tolerated minimum for background average of " + channel + ": " + value);
}
void generic_spectrometer::set_tolerated_maximum_background_average(const std::string& channel,
                                                                    const std::string& value) {
  device_message("New tolerated maximum for background average of " + channel + ": " + value);
}
void generic_spectrometer::set_check_range_minimum(const std::string& channel, const std::string& value) {
  device_message("New range check minimum of " + channel + ": " + value);
}
void generic_spectrometer::set_check_range_maximum(const std::string& channel, const std::string& value) {
  device_message("New range check maximum of " + channel + ": " + value);
}
void generic_spectrometer::set_overload_threshold(const std::string& channel, const std::string& value) {
  device_message("New overload threshold of " + channel + ": " + value);
}

// ----- measurements and checks by channel -----

void generic_spectrometer::acquire_dark_by_channel(int channel) {
  device_message("Generic spectrometer: Dark measurement of channel " + std::to_string(channel));
}
void generic_spectrometer::acquire_background_by_channel(int channel) {
  device_message("Generic spectrometer: Backgroun measurement of channel " + std::to_string(channel));
}
void generic_spectrometer::acquire_sample_by_channel(int channel) {
  device_message("Generic spectrometer: Sample measurement of channel " + std::to_string(channel));
}
int generic_spectrometer::dark_signal_check(int channel) {
  // No signal is measured here or in the next two checks: they show their message and report 0,
  // the code for within range.
  device_message("Generic spectrometer: Dark signal check of channel " + std::to_string(channel));
  return 0;
}
int generic_spectrometer::background_signal_check(int channel) {
  device_message("Generic spectrometer: Background signal check of channel " + std::to_string(channel));
  return 0;
}
int generic_spectrometer::raw_signal_check(int channel) {
  device_message("Generic spectrometer: Raw signal check of channel " + std::to_string(channel));
  return 0;
}
void generic_spectrometer::sample_logging_on(int channel) {
  device_message("Generic spectrometer: Sample logging on for channel " + std::to_string(channel));
}
void generic_spectrometer::sample_logging_off(int channel) {
  device_message("Generic spectrometer: Sample logging off for channel " + std::to_string(channel));
}

std::vector<float> generic_spectrometer::raw_data(int /*channel*/) { return std::vector<float>(100, 0.0f); }

// Position i belongs to value i of raw_data, so both must have the same length. The positions run
// from 300 in steps of 10 up to 300 + 10 * 99 = 1290.
std::vector<float> generic_spectrometer::spectral_positions(int /*channel*/) {
  std::vector<float> p(100);
  for (int i = 0; i < 100; ++i) p[static_cast<std::size_t>(i)] = static_cast<float>(300 + 10 * i);
  return p;
}

// ----- workbook -----

void generic_spectrometer::export_spectrum_buffer_data_to_workbook() {
  workbook_service* book = report_window();
  // Without a workbook the export ends silently.
  if (!book) return;
  book->select_or_create_sheet(name);
  const int rows = static_cast<int>(spectrum_buffer.size());
  // Row 0 is stored but not exported, so ten rows give the buffers 1 to 9. With one row or none,
  // only the sheet is created or selected.
  for (int r = 1; r < rows; ++r) {
    book->write_cell_number_and_format(name, 1, r + 1, r, 0);
    const auto& row = spectrum_buffer[static_cast<std::size_t>(r)];
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Sheet row 1 holds the buffer numbers and column 1 the running index, which moves the
      // values one further each way: the first value of buffer 3 lands in row 2, column 4. The
      // index column is written again for each buffer, so it reaches as far as the longest one.
      const int cell_row = static_cast<int>(i) + 2;
      book->write_cell_number_and_format(name, cell_row, 1, static_cast<double>(i + 1), 2);
      book->write_cell_number_and_format(name, cell_row, r + 1, row[i], 2);
    }
  }
}

void register_device_types() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The name is the same text the constructor puts into type_spec; the two have to stay equal
    // for a stored device to be found again by its type.
    object_types().add(device_family, "Dummy spectrometer", [](const std::string&) -> std::unique_ptr<vexor_object> {
      return std::make_unique<generic_spectrometer>();
    });
  });
  // call_once covers only the entry above; these registrations run on each call of this function.
  register_trigger_device_type();
  register_file_device_types();
  register_corvus_device_type();
  register_trinamic_device_type();
  register_zamp_device_types();
  register_speech_device_type();
  register_camera_device_type();
  register_mint_device_type();
  register_opc_device_type();
}
