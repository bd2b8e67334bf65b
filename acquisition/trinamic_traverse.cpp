/*
 * Drives a linear axis over a serial line with nine-byte TMCL frames and presents it as a device
 * with a control window, text commands and stored settings. The device object forwards commands,
 * value requests and stream traffic to its control form, which owns the line and the axis state.
 * Each request goes out through SendTMCL and is answered through show_response_from_trinamic,
 * which leaves the decoded number in last_value. Positions are kept in steps relative to
 * trinamic_offset, so moves are refused until find_origin or reset_axis_position has set an
 * origin. Window fields are texts; controls_to_parameters and parameters_to_controls carry them to
 * and from the numeric settings.
 */
#include "acquisition/sensor_actuator_helpers.h"
#include "acquisition/trinamic_traverse.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "acquisition/colour_sensor_source.h"
#include "acquisition/device_list.h"
#include "acquisition/stage_settings.h"
#include "core/asked_numbers.h"
#include "core/engine_services.h"
#include "core/equation.h"
#include "core/generations.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {

constexpr const char* type_name = "Trinamic traverse";
constexpr std::uint8_t module_address = 1;
// TMCL command numbers: MVP moves to a position, SAP sets an axis parameter and GAP reads one.
constexpr std::uint8_t MVP = 4, SAP = 5, GAP = 6;

// Items count from 1 and the first is the command word, so item 2 is the first argument.
std::string item(const std::string& command, int i) { return trim(item_from_string_comma(command, i)); }

void show(const std::string& text) { user_interaction_service().show_message("Trinamic traverse", text); }

// Rounds to the nearest whole number, with halves going away from zero: 2.5 gives 3 and -2.5 gives
// -3.
std::int32_t rounded(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// A number of a field; the message and false when the text is none.
bool field_number(const std::string& text, float& value) {
  float v = 0.0f;
  if (!number_from_string(trim(text), v)) {
    show("Error! This string could not be converted to a floating point number: \n\r" + text);
    return false;
  }
  // The target is written on success only, so a setting keeps its earlier value when its field
  // holds no number.
  value = v;
  return true;
}

// %g prints up to six significant digits: 1500 stays "1500", while 1234567 becomes "1.23457e+06".
std::string number_text(float v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
  return buffer;
}

// The value a text names: through the engine's value_from_name when the
// device list has it, else a number or a formula of numbers.
float formula_value(nv_spectrometer_list* list, const std::string& text) {
  // The engine's lookup takes precedence even for plain numbers; the code below is used when there
  // is no list or no lookup is installed.
  if (list && list->value_from_name) return list->value_from_name(trim(text));
  float v = 0.0f;
  if (number_from_string(trim(text), v)) return v;
  equation::formula_ptr f = equation::FunktionsAnalyse(trim(text));
  // Text that cannot be parsed or evaluated yields 0 rather than an error.
  if (!f) return 0.0f;
  const auto r = equation::FunktionsBerechnung(f.get(), 0, 0, 0, 0, 0);
  return r.ok() ? static_cast<float>(r.value) : 0.0f;
}

}  // namespace

// Lays out address, command, type, motor, the value with its high byte first, and a checksum that
// is the sum of the first eight bytes modulo 256. Moving to 1000 gives 01 04 00 00 00 00 03 E8,
// whose sum 1 + 4 + 3 + 232 = 240 makes the last byte F0.
tmcl_frame make_tmcl_frame(std::uint8_t address, std::uint8_t command, std::uint8_t type, std::uint8_t motor,
                           std::int32_t value) {
  // Shifting the unsigned form keeps the two's complement bits of negative positions, so -1 is
  // sent as FF FF FF FF.
  const auto v = static_cast<std::uint32_t>(value);
  tmcl_frame f{address,
               command,
               type,
               motor,
               static_cast<std::uint8_t>(v >> 24),
               static_cast<std::uint8_t>(v >> 16),
               static_cast<std::uint8_t>(v >> 8),
               static_cast<std::uint8_t>(v),
               0};
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) sum += f[static_cast<std::size_t>(i)];
  f[8] = static_cast<std::uint8_t>(sum & 0xFFu);
  return f;
}

std::int32_t tmcl_reply_value(const tmcl_frame& r) {
  // The bytes are widened to unsigned before shifting, so a set top bit cannot overflow a signed
  // int. The cast at the end restores the sign: FF FF FF 38 becomes -200.
  const std::uint32_t v = (std::uint32_t{r[4]} << 24) | (std::uint32_t{r[5]} << 16) | (std::uint32_t{r[6]} << 8) |
                          std::uint32_t{r[7]};
  return static_cast<std::int32_t>(v);
}

bool tmcl_checksum_ok(const tmcl_frame& f) {
  // Same sum as in make_tmcl_frame; the ninth byte is compared and not added.
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) sum += f[static_cast<std::size_t>(i)];
  return static_cast<std::uint8_t>(sum & 0xFFu) == f[8];
}

// ----- the control form -----

Ttrinamic_control_form::Ttrinamic_control_form() {
  // Bytes collect in received_ whenever the line delivers a chunk. The callback holds this, so the
  // form must stay at one address while the line is in use; the device keeps it behind a
  // unique_ptr.
  line_.on_chunk = [this](const std::string& chunk) { received_ += chunk; };
}

void Ttrinamic_control_form::set_state(connection_state s) {
  state = s;
  // Both closed and active read "Not ready"; active means that the line is open but no origin is
  // known.
  status_label = s == connection_state::ready ? "Status: Ready" : "Status: Not ready";
}

void Ttrinamic_control_form::clear_reply_labels() { reply_labels.fill("---"); }

void Ttrinamic_control_form::SendTMCL(std::uint8_t address, std::uint8_t command, std::uint8_t type,
                                      std::uint8_t motor, std::int32_t value) {
  // Whatever is still waiting belongs to an earlier command.
  line_.read_available();
  // Clearing comes after the read, since the read itself appends late bytes to received_. Left
  // there, they would be taken for the reply to the new command.
  received_.clear();
  const tmcl_frame f = make_tmcl_frame(address, command, type, motor, value);
  line_.write(std::string(reinterpret_cast<const char*>(f.data()), f.size()));
}

// Waits in slices of 100 ms until nine bytes are there, the timeout is passed or the line is
// closed. A short or damaged reply returns false, resets the labels and leaves last_value as it
// was, so callers must test the result before using that number.
bool Ttrinamic_control_form::show_response_from_trinamic() {
  int waited = 0;
  while (received_.size() < 9 && waited <= reply_timeout_ms && line_.is_open()) {
    line_.wait_for_bytes(100);
    waited += 100;
  }
  if (received_.size() < 9) {
    clear_reply_labels();
    return false;
  }
  for (std::size_t i = 0; i < 9; ++i) TMCLReply[i] = static_cast<std::uint8_t>(received_[i]);
  // Removes just this frame; bytes that follow it stay until the next SendTMCL discards them.
  received_.erase(0, 9);
  if (!tmcl_checksum_ok(TMCLReply)) {
    clear_reply_labels();
    return false;
  }
  for (std::size_t i = 0; i < 4; ++i) reply_labels[i] = std::to_string(TMCLReply[i]);
  last_value = tmcl_reply_value(TMCLReply);
  reply_labels[4] = std::to_string(last_value);
  return true;
}

// Opens the selected port and sends speed and acceleration, each followed by half a second's
// pause. The result tells whether the port opened, not whether the module answered.
bool Ttrinamic_control_form::initialize() {
  const std::string path = stage_port_path(port_name, comm_port_index);
  if (path.empty() || !line_.open(path, serial_settings{9600, false})) {
    set_state(connection_state::closed);
    return false;
  }
  // An origin found earlier survives a disconnect, so reopening the line goes straight to ready.
  set_state(origin_searched ? connection_state::ready : connection_state::active);
  set_speed();
  Delay(500);
  set_acceleration();
  Delay(500);
  return true;
}

void Ttrinamic_control_form::disconnect() {
  line_.close();
  set_state(connection_state::closed);
}

bool Ttrinamic_control_form::get_position() {
  SendTMCL(module_address, GAP, 1, 0, 0);
  if (!show_response_from_trinamic()) return false;
  // Turns the module's count into steps from the origin: a count of 51200 with an offset of 50000
  // gives 1200. Without a valid reply the old position is kept.
  current_position = static_cast<float>(last_value) - trinamic_offset;
  position_mm_label = "Position [mm]: " + number_text(glass_position_mm());
  return true;
}

bool Ttrinamic_control_form::position_reached() {
  SendTMCL(module_address, GAP, 8, 0, 0);
  // Axis parameter 8 reads 1 once the target is reached. A lost reply counts as not reached, so
  // the waiting loop simply asks again.
  return show_response_from_trinamic() && last_value == 1;
}

// Pauses first and asks afterwards, so even a finished move costs one poll interval. Nothing is
// returned on a timeout; it shows up as error_code 2, and that only while safety_checks is on.
void Ttrinamic_control_form::wait_for_position_reached(int timeout_ms, int poll_ms) {
  activity = 2;
  const std::uint64_t start = my_gettickcount();
  for (;;) {
    Delay(static_cast<std::uint32_t>(std::max(poll_ms, 0)));
    if (position_reached()) return;
    if (my_gettickcount() - start > static_cast<std::uint64_t>(std::max(timeout_ms, 0))) {
      if (safety_checks) error_code = 2;
      return;
    }
  }
}

void Ttrinamic_control_form::move_to_position(float steps) {
  // The activity number records the phase last begun, 1 for a move and 2 for waiting, and "opc
  // send activity" passes it on.
  activity = 1;
  // Without an origin the offset has no meaning, so the move is refused with error_code 1 and a
  // message, and nothing is sent.
  if (!origin_searched) {
    error_code = 1;
    show("Origin of traverse needs to be determined. No motion possible.\n\rExecute the routine to find origin first!");
    return;
  }
  // The offset is added back, the reverse of get_position: 1200 steps with an offset of 50000 are
  // sent as 51200. The call returns after the module's reply and does not wait for arrival.
  SendTMCL(module_address, MVP, 0, 0, rounded(static_cast<double>(trinamic_offset) + steps));
  show_response_from_trinamic();
}

void Ttrinamic_control_form::move_to_glass_position_and_wait(float mm) {
  move_to_glass_position(mm);
  // Gives the axis up to about 20 seconds, asking every 100 ms.
  wait_for_position_reached(20000, 100);
}

// Asks the module anew. A failed query gives 0, which the caller cannot tell from a real position
// of 0.
float Ttrinamic_control_form::get_position_mm() { return get_position() ? glass_position_mm() : 0.0f; }

void Ttrinamic_control_form::set_speed() {
  std::int32_t v = 0;
  // Text that is no whole number leaves the earlier speed in force, and that speed is sent.
  if (integer_from_string(trim(speed_field), v)) max_positioning_speed = v;
  SendTMCL(module_address, SAP, 4, 0, max_positioning_speed);
  show_response_from_trinamic();
}

void Ttrinamic_control_form::set_acceleration() {
  std::int32_t v = 0;
  if (integer_from_string(trim(acceleration_field), v)) max_positioning_acceleration = v;
  SendTMCL(module_address, SAP, 5, 0, max_positioning_acceleration);
  show_response_from_trinamic();
}

// Copies the window texts into the settings. A bad number in one of the four decimal fields brings
// up a message, while speed and acceleration keep their old values silently.
void Ttrinamic_control_form::controls_to_parameters() {
  color_sensor_name = trim(color_sensor_field);
  field_number(position_range_field, position_range);
  field_number(position_function_field, position_reference_value);
  field_number(sensor_threshold_field, sensor_intensity_threshold);
  field_number(search_threshold_field, search_threshold);
  std::int32_t v = 0;
  if (integer_from_string(trim(speed_field), v)) max_positioning_speed = v;
  if (integer_from_string(trim(acceleration_field), v)) max_positioning_acceleration = v;
  // The sensor is cleared before the lookup, so a name that is unknown or belongs to another kind
  // of device leaves no sensor, and the functional check then reports it.
  color_sensor = nullptr;
  if (my_spectrometer_list)
    color_sensor = dynamic_cast<colour_sensor_source*>(my_spectrometer_list->object_by_name(color_sensor_name));
}

void Ttrinamic_control_form::parameters_to_controls() {
  color_sensor_field = color_sensor_name;
  position_range_field = number_text(position_range);
  position_function_field = number_text(position_reference_value);
  sensor_threshold_field = number_text(sensor_intensity_threshold);
  search_threshold_field = number_text(search_threshold);
  speed_field = std::to_string(max_positioning_speed);
  acceleration_field = std::to_string(max_positioning_acceleration);
}

float Ttrinamic_control_form::position_function_value() {
  colour_sensor_source* sensor = nullptr;
  // The name is looked up at each call, so a sensor can be found here even if it was absent when
  // the fields were last read.
  if (my_spectrometer_list)
    sensor = dynamic_cast<colour_sensor_source*>(my_spectrometer_list->object_by_name(color_sensor_name));
  if (!sensor) sensor = color_sensor;
  if (!sensor) return 0.0f;
  const auto reading = sensor->get_color_values();
  // A missing reading or a zero r would leave no usable ratio, so 0 is returned; find_origin
  // treats that like any other value when comparing with the reference.
  if (!reading || reading->r == 0) return 0.0f;
  return static_cast<float>(reading->b) / static_cast<float>(reading->r);
}

// Requires the intensity to lie below the threshold with the light off and above it with the light
// on; equality fails both tests. With a threshold of 100, readings of 20 and 600 pass. A
// successful check leaves the light on for the readings that find_origin takes next.
bool Ttrinamic_control_form::color_sensor_functional_check() {
  if (!color_sensor) {
    show("Warning! No color sensor in operation for traverse system!");
    return false;
  }
  color_sensor->light_off();
  Delay(500);
  auto reading = color_sensor->get_color_values();
  float c = reading ? reading->c : 0.0f;
  if (!reading || c >= sensor_intensity_threshold) {
    show("Color sensor intensity too high with light off!\n\rValue: " + std::to_string(rounded(c)) +
         "\n\r\n\rCheck color sensor!");
    return false;
  }
  color_sensor->light_on();
  Delay(500);
  reading = color_sensor->get_color_values();
  c = reading ? reading->c : 0.0f;
  if (!reading || c <= sensor_intensity_threshold) {
    show("Color sensor intensity too low with light on!\n\rValue: " + std::to_string(rounded(c)) +
         "\n\r\n\rCheck color sensor!");
    return false;
  }
  return true;
}

// Searches for the place where the position function crosses its reference value. The axis keeps
// stepping in one direction until the crossing is passed, then turns round with half the step.
// With a range of 9000 and a limit of 100 the step sizes are 3000, 1500, 750, 375 and 187.5; the
// next, 93.75, ends the search.
bool Ttrinamic_control_form::find_origin() {
  controls_to_parameters();
  if (!color_sensor_functional_check()) {
    show("Warning! Color sensor does not work correctly.\n\r\n\rDo not believe position information!!!");
    return false;
  }
  // Set ahead of the result because move_to_position refuses to move otherwise. The zero offset
  // makes the positions during the search raw module counts.
  origin_searched = true;
  trinamic_offset = 0.0f;
  const auto read_and_show = [this] {
    if (!get_position()) {
      show("No position info - stop!!!");
      return false;
    }
    if (safety_checks) show("Current position: " + std::to_string(rounded(current_position)));
    return true;
  };
  if (!read_and_show()) {
    // Without a position the search would run blind: the axis stays where
    // it is and moves stay refused.
    origin_searched = false;
    return false;
  }
  float f = position_function_value();
  // A value at or above the reference starts the search towards smaller positions, a lower one
  // towards larger positions.
  float step = f >= position_reference_value ? -position_range / 3.0f : position_range / 3.0f;
  // A limit of 0 or less would keep the halving going far below one step, so 1 takes its place.
  const float limit = search_threshold > 0.0f ? search_threshold : 1.0f;
  user_interaction& ui = user_interaction_service();
  while (std::fabs(step) > limit) {
    // Declining the question ends the stepping but not the routine: the place reached so far
    // becomes the origin.
    if (safety_checks &&
        !ui.confirm("Verify next move ...",
                    "Go to new position " + std::to_string(rounded(current_position + step)) + "?", true))
      break;
    move_to_position(current_position + step);
    wait_for_position_reached(50000, 100);
    if (!read_and_show()) {
      origin_searched = false;
      return false;
    }
    f = position_function_value();
    // The crossing has been passed when the value is below the reference after a negative step, or
    // at or above it after a positive one. Otherwise the same step is repeated.
    if ((f < position_reference_value && step < 0.0f) || (f >= position_reference_value && step > 0.0f))
      step = -step / 2.0f;
  }
  if (get_position()) {
    // The offset was 0 during the search, so this position is the raw count and can serve directly
    // as the new offset.
    trinamic_offset = current_position;
    current_position = 0.0f;
  }
  ready_flag = true;
  set_state(connection_state::ready);
  return true;
}

void Ttrinamic_control_form::get_position_click() {
  if (!get_position()) show("Warning! No position info from Trinamic electronics ...");
}

void Ttrinamic_control_form::set_current_position_as(stored_position which) {
  // The stored value is relative to the origin, because get_position has already subtracted the
  // offset; go_to can therefore pass it to move_to_position unchanged.
  if (!get_position()) {
    show("Warning! No position info from Trinamic electronics ...");
    return;
  }
  (which == stored_position::home ? home_position
   : which == stored_position::reference ? reference_position
                                         : dark_position) = current_position;
}

void Ttrinamic_control_form::go_to(stored_position which) {
  move_to_position(which == stored_position::home ? home_position
                   : which == stored_position::reference ? reference_position
                                                         : dark_position);
}

void Ttrinamic_control_form::move_to_click() {
  float steps = 0.0f;
  // Text that is no number is ignored without a message.
  if (number_from_string(trim(move_to_field), steps)) move_to_position(steps);
}

void Ttrinamic_control_form::reset_axis_position() {
  // Cleared first so that get_position returns the raw count. With the old offset still in place,
  // the new one would be measured from the old origin.
  trinamic_offset = 0.0f;
  if (get_position()) trinamic_offset = current_position;
  current_position = 0.0f;
  origin_searched = true;
  ready_flag = true;
  set_state(connection_state::ready);
}

void Ttrinamic_control_form::set_glass_position_factor() {
  // A factor of 0 would put every glass position at the offset.
  user_interaction& ui = user_interaction_service();
  for (;;) {
    const auto v =
        ask_single(ui, "Glass position factor", "Enter glass position factor: ", number_text(glass_position_mm_factor));
    if (!v) return;
    // Tests the magnitude, so negative factors are accepted.
    if (std::fabs(*v) > 1e-20) {
      glass_position_mm_factor = *v;
      return;
    }
    ui.show_message("Glass position factor", "The factor must not be 0. Try again!", message_kind::warning);
    // With nobody there to give another answer the loop would never end, so it gives up and keeps
    // the old factor.
    if (!ui.interactive()) return;
  }
}

void Ttrinamic_control_form::set_glass_position_offset() {
  // Any number is accepted, including 0; cancelling keeps the present offset.
  if (auto v = ask_single("Glass position offset",
                          "Enter glass position offset [mm]: ", number_text(glass_position_mm_offset)))
    glass_position_mm_offset = *v;
}

// ----- the window -----

std::vector<panel_field> Ttrinamic_control_form::panel_fields() {
  panel_field port{"Port"};
  // The choice is an index from 0 into the port list, whereas the "commport" request reports it
  // plus 1.
  port.choice = &comm_port_index;
  port.choices = stage_port_list();
  // The fields point at the form's own strings, so the form must outlive them. Edited numbers take
  // effect once controls_to_parameters or one of the setters reads the text.
  return {port,
          {"Move to", &move_to_field},
          {"Speed", &speed_field},
          {"Acceleration", &acceleration_field},
          {"Color sensor:", &color_sensor_field},
          {"Position range:", &position_range_field},
          {"Position function at origin:", &position_function_field},
          {"Sensor intensity threshold:", &sensor_threshold_field},
          {"Search threshold:", &search_threshold_field},
          {"OPC client object:", &opc_client_object}};
}

std::vector<std::string> Ttrinamic_control_form::panel_labels() {
  return {"Reply: " + reply_labels[0] + " " + reply_labels[1] + " " + reply_labels[2] + " " + reply_labels[3] +
              "  value " + reply_labels[4],
          "Position: " + number_text(current_position) + "   Home: " + number_text(home_position) +
              "   Reference: " + number_text(reference_position) + "   Dark: " + number_text(dark_position),
          status_label, position_mm_label};
}

std::vector<panel_button> Ttrinamic_control_form::panel_buttons() {
  // The conditions read the state when they are called, so they follow later changes. Commands
  // that rely on a known origin ask for ready; finding the origin needs just an open line, as the
  // state before it is active.
  const auto closed = [this] { return state == connection_state::closed; };
  const auto open = [this] { return state != connection_state::closed; };
  const auto ready = [this] { return state == connection_state::ready; };
  using P = stored_position;
  return {{"Initialize", [this] { initialize(); }, closed},
          {"Disconnect", [this] { disconnect(); }, open},
          {"Move to", [this] { move_to_click(); }, ready},
          {"Speed", [this] { set_speed(); }, open},
          {"Acceleration", [this] { set_acceleration(); }, open},
          {"Show response", [this] { show_response_from_trinamic(); }, open},
          {"Get position", [this] { get_position_click(); }, open},
          {"Set current positon as home", [this] { set_current_position_as(P::home); }, ready},
          {"Go home", [this] { go_to(P::home); }, ready},
          {"Set current positon as reference position", [this] { set_current_position_as(P::reference); }, ready},
          {"Go to reference mirror", [this] { go_to(P::reference); }, ready},
          {"Set current positon as dark position", [this] { set_current_position_as(P::dark); }, ready},
          {"Go to dark position", [this] { go_to(P::dark); }, ready},
          {"Find origin", [this] { find_origin(); }, open},
          // Reachable from an open connection: it is the other way to a known origin.
          {"Reset axis position", [this] { reset_axis_position(); }, open},
          {"Test button",
           [this] {
             wait_for_position_reached(20000, 100);
             show("We are here!");
           },
           ready},
          {"Set glass position factor", [this] { set_glass_position_factor(); }, ready},
          {"Set glass position offset", [this] { set_glass_position_offset(); }, ready}};
}

// ----- the device -----

trinamic_traverse::trinamic_traverse(void* parent_window)
    : generic_spectrometer(parent_window), trinamic_traverse_control_form(std::make_unique<Ttrinamic_control_form>()) {
  type_spec = type_name;
  // The same constant is used for registration, so the device's name and its registered type
  // cannot drift apart.
  name = type_name;
  required_object_generation = 4.21f;
  no_spectra = 0;
  ellipsometry = false;
}

trinamic_traverse::~trinamic_traverse() = default;

void trinamic_traverse::edit() {
  Ttrinamic_control_form& w = *trinamic_traverse_control_form;
  // The fields are filled before the window appears and read back after it closes. Initialization
  // comes last, so it works with the port and settings just chosen.
  w.parameters_to_controls();
  if (auto window = create_object_window(*this)) window->show_modal();
  w.controls_to_parameters();
  w.initialize();
}

bool trinamic_traverse::object_command(const std::string& object_name_text, const std::string& command) {
  if (lower_trimmed(object_name_text) != lower_trimmed(name)) return false;
  Ttrinamic_control_form& w = *trinamic_traverse_control_form;
  const std::string c = lower_trimmed(command);
  const std::string first = lower_trimmed(item_from_string_comma(command, 1));
  bool handled = false;
  // The text after the command word (a comma or a blank separates it).
  const auto rest = [&](std::size_t n) { return rest_after(command, n); };
  // Commands with arguments are matched by their beginning, those without by the whole text.
  if (c.compare(0, 9, "set speed") == 0) {
    w.speed_field = item(command, 2);
    w.set_speed();
    handled = true;
  }
  if (c.compare(0, 16, "set acceleration") == 0) {
    w.acceleration_field = item(command, 2);
    w.set_acceleration();
    handled = true;
  }
  if (c.compare(0, 16, "move to position") == 0) {
    w.move_to_position(static_cast<float>(rounded(formula_value(w.my_spectrometer_list, rest(16)))));
    handled = true;
  }
  // The longer command is tested first because "move to glass position" is also its beginning. The
  // handled flag then keeps the shorter branch from starting a second move.
  if (!handled && c.compare(0, 31, "move to glass position and wait") == 0) {
    // The value is rounded to whole millimetres, so 12.6 moves to 13.
    w.move_to_glass_position_and_wait(static_cast<float>(rounded(formula_value(w.my_spectrometer_list, rest(31)))));
    handled = true;
  }
  if (!handled && c.compare(0, 22, "move to glass position") == 0) {
    w.move_to_glass_position(static_cast<float>(rounded(formula_value(w.my_spectrometer_list, rest(22)))));
    handled = true;
  }
  if (c == "move to dark position") {
    w.go_to(Ttrinamic_control_form::stored_position::dark);
    handled = true;
  }
  if (c == "move to home position") {
    w.go_to(Ttrinamic_control_form::stored_position::home);
    handled = true;
  }
  if (c == "move to reference position") {
    w.go_to(Ttrinamic_control_form::stored_position::reference);
    handled = true;
  }
  if (c == "find origin") {
    w.find_origin();
    handled = true;
  }
  if (c == "wait for position reached") {
    w.wait_for_position_reached(20000, 100);
    handled = true;
  }
  if (c == "edit") {
    edit();
    handled = true;
  }
  // OPC forwards: the client named in the window, the item from the command.
  nv_spectrometer_list* list = w.my_spectrometer_list;
  // For "opc send position, tag1" the first item selects the branch and the second, "tag1", names
  // the item to write.
  const std::string tag = item(command, 2);
  if (first == "opc send position") {
    // Sends the position from the last successful reading, without asking the module again. With
    // no device list nothing is sent, yet the command still counts as handled.
    if (list) list->opc_send_integer(w.opc_client_object, tag, rounded(w.glass_position_mm()));
    handled = true;
  } else if (first == "opc send status") {
    if (list) list->opc_send_boolean(w.opc_client_object, tag, w.ready_flag);
    handled = true;
  } else if (first == "opc send error code") {
    if (list) list->opc_send_integer(w.opc_client_object, tag, w.error_code);
    handled = true;
  } else if (first == "opc send warning") {
    if (list) list->opc_send_integer(w.opc_client_object, tag, w.warning);
    handled = true;
  } else if (first == "opc send activity") {
    if (list) list->opc_send_integer(w.opc_client_object, tag, w.activity);
    handled = true;
  }
  return handled;
}

bool trinamic_traverse::evaluate_request(const std::string& request, float& value) {
  Ttrinamic_control_form& w = *trinamic_traverse_control_form;
  const std::string r = lower_case(request);
  const auto starts = [&](const char* key) { return r.rfind(key, 0) == 0; };
  // Requests match by their beginning, so "position_mm" and "position function" must come before
  // the plain "position", which would catch them both. An unknown request returns false and leaves
  // value untouched.
  if (starts("position_mm")) value = w.get_position_mm();
  else if (starts("error_code")) value = static_cast<float>(w.error_code);
  else if (starts("position function")) value = w.position_function_value();
  else if (starts("position")) value = w.get_position_mm();
  else if (starts("commport")) value = static_cast<float>(w.comm_port_index + 1);
  else return false;
  return true;
}

void trinamic_traverse::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  Ttrinamic_control_form& w = *trinamic_traverse_control_form;
  // Reads the fields first so that texts typed but not yet taken over are stored too.
  w.controls_to_parameters();
  store_stage_settings(w, s, program_object_version);
}

void trinamic_traverse::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  Ttrinamic_control_form& w = *trinamic_traverse_control_form;
  load_stage_settings(w, s, file_object_version);
  // The fields must be refreshed before initialize, because set_speed and set_acceleration read
  // the texts and would otherwise replace the loaded values with the old ones.
  w.parameters_to_controls();
  w.initialize();
}

void register_trinamic_device_type() {
  static std::once_flag once;
  std::call_once(once, [] {
    object_types().add(device_family, type_name, [](const std::string&) -> std::unique_ptr<vexor_object> {
      return std::make_unique<trinamic_traverse>();
    });
    // Runs for a newly created device of this type and hands it the list, through which the form
    // finds its colour sensor, evaluates names and sends OPC values.
    nv_spectrometer_list::add_creation_step(type_name, [](generic_spectrometer& d, nv_spectrometer_list& list) {
      if (auto* t = dynamic_cast<trinamic_traverse*>(&d)) t->set_spectrometer_list(&list);
    });
  });
}
