/*
 * Drives tec5 spectrometers through the shared SDPROC32 entry points: as a single window, as a
 * controller holding two or three slave windows, and as the devices that wrap them. The single
 * window measures and reads its own channel in one step, while the buffer acquisitions of the
 * multi-channel devices call Take_Spectra once and then extract the wanted channels from that
 * exposure. Spectra are copied into numbered rows of spectrum_buffer, and the compute methods form
 * ratios from those rows, so the row numbers in both places must agree. The library is
 * process-wide, hence its channel settings are shared too.
 */
#include "spectrometer_drivers/tec5_spectrometers.h"

#include "core/asked_numbers.h"
#include "spectrometer_drivers/device_type_registration.h"

#include <algorithm>
#include <cmath>

#include "core/drawing_surface.h"
#include "core/engine_services.h"
#include "core/plot_engine.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/stream_strings.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {

void tec5_message(const std::string& text) {
  user_interaction_service().show_message("Information", text, message_kind::information);
}

constexpr const char* init_error = "Error initialzing tec5 hardware. Please check equipment!";

}  // namespace

// ----- the single-channel window -----

Ttec5_main::Ttec5_main(std::string caption) : Tmain(std::move(caption)) {
  // A start range of 200 points from 300 to 1000 nm for the window's own spectrum and its dark,
  // ref and corr fields. The raw field gets its range in read_channel, from the limits and point
  // count the library reports.
  dev_spec = spec_unit_type::nanometer;
  for (Tgeneric_y_field* f : {static_cast<Tgeneric_y_field*>(this), dark.get(), ref.get(), corr.get()})
    f->set_range(300.0f, 1000.0f, 200, spec_unit_type::nanometer);
}

// A failed load needs no message here because load_tec5_library shows its own. When the mode lies
// outside 0 to 3 no initialisation call is made and spectrometer_ready keeps its value. Channel 1,
// 10 ms and one average are set in the fields whatever the outcome; they are not sent to the
// library here.
void Ttec5_main::tec5_init() {
  if (load_tec5_library()) {
    std::int32_t result = 0;
    if (tec5_initialize_by_mode(*tec5_entry_points(), result)) {
      if (result == 0)
        spectrometer_ready = true;
      else
        tec5_message(init_error);
    }
  }
  my_channel = 1;
  int_time = 10;
  averaging = 1;
}

void Ttec5_main::tec5_de_init() {
  if (tec5_library* l = tec5_entry_points()) l->Deinitialize_OE();
}

// Readiness is withdrawn first and must be earned again: one of the two setup dialogs has to
// return 0 with its flag at 1. If neither does, or no library is loaded, the window stays not
// ready and record_data refuses to measure.
void Ttec5_main::edit_parameters() {
  spectrometer_ready = false;
  if (tec5_library* l = tec5_entry_points()) {
    std::int32_t flag = 0;
    if (l->Call_Options_SetupEx(flag) == 0 && flag == 1) spectrometer_ready = true;
    // Cleared so that a 1 left by the options dialog cannot count as the answer of the measurement
    // dialog.
    flag = 0;
    if (l->Call_Meas_SetupEx(2, flag) == 0 && flag == 1) spectrometer_ready = true;
  }
  if (!spectrometer_ready) tec5_message("Problem initializing tec5 spectrometer!");
}

// Sends the value to the library for this window's channel and leaves int_time alone; int_time is
// the value that store_config writes.
void Ttec5_main::set_integration_time(std::int32_t value) {
  if (tec5_library* l = tec5_entry_points()) l->Set_Inttime(my_channel, static_cast<double>(value));
}

void Ttec5_main::set_averaging(std::int32_t value) {
  if (tec5_library* l = tec5_entry_points()) l->Set_AverageNumber(my_channel, value);
}

// Works on counts divided by 10000 and scales the result back, so with all three coefficients 0
// the signal comes out unchanged. The correction grows with the square of x / 5000. Example: x =
// 500 gives s = 0.1; with a = 2 (20000 counts), c1 = 1 and c2 = c3 = 0 the result is (0.01 * 2 +
// 2) * 10000 = 20200.
float Ttec5_main::signal_after_nonlinearity_correction(float x, float a) const {
  const double c1 = nonlinearity_coefficient_1, c2 = nonlinearity_coefficient_2, c3 = nonlinearity_coefficient_3;
  const double s = static_cast<double>(x) / 5000.0, aa = a;
  return static_cast<float>((s * s * (c1 * aa + c2 * aa * aa + c3 * aa * aa * aa) + aa) * 10000.0);
}

// The missing library is tested before readiness, so the user is told which of the two conditions
// stopped the measurement. Tmain::record_data runs only when both are met.
void Ttec5_main::record_data() {
  if (!tec5_entry_points()) {
    tec5_message(library_missing_text(object_name, "SDPROC32"));
    return;
  }
  // A system that failed its initialisation measures nothing: no made-up
  // counts reach an unattended engine.
  if (!spectrometer_ready) {
    tec5_message(object_name + ": " + init_error);
    return;
  }
  Tmain::record_data();
}

// Reads this window's channel into raw. With take true a new exposure is made first; with false
// the last spectra are read again, which lets several slaves share one Take_Spectra call. Without
// a library it returns with the old values untouched.
void Ttec5_main::read_channel(bool take) {
  tec5_library* l = tec5_entry_points();
  if (!l) return;
  busy = true;
  l->Channel_GetWavelengthArea(my_channel, wl_min, wl_max);
  std::int32_t n = 0;
  l->Channel_GetDataAmount(my_channel, n);
  // Bounds the library's answer before it is used as a vector size and as the count for the two
  // transfer arrays. A negative answer becomes 0 and yields an empty spectrum; 5000 becomes 4096.
  dev_nop = std::clamp(n, 0, 4096);
  dev_min = static_cast<float>(wl_min);
  dev_max = static_cast<float>(wl_max);
  dev_spec = spec_unit_type::nanometer;
  // Must come before the loop below, since the nonlinearity correction takes its x from
  // raw->xval(i), which depends on this range.
  raw->set_range(dev_min, dev_max, dev_nop, dev_spec);
  if (take) l->Take_Spectra(0);
  // Goes in as the most points the library may fill and comes back as its count. The loop stops at
  // the smaller of this and dev_nop, so points not delivered stay 0.
  std::int32_t count = dev_nop;
  l->Channel_GetSpectra(my_channel, 1, wl_array.data(), spectrum_array.data(), count);
  std::vector<float> values(static_cast<std::size_t>(dev_nop), 0.0f);
  for (std::int32_t i = 0; i < dev_nop && i < count; ++i) {
    const double a = spectrum_array[static_cast<std::size_t>(i)];
    values[static_cast<std::size_t>(i)] =
        apply_nonlinearity_correction ? signal_after_nonlinearity_correction(raw->xval(i), static_cast<float>(a / 10000.0))
                                      : static_cast<float>(a);
  }
  set_raw_values(std::move(values));
  busy = false;
}

void Ttec5_main::raw_spectrum() { read_channel(true); }
void Ttec5_main::extract_raw_spectrum() { read_channel(false); }

void Ttec5_main::store_config(object_stream& s) {
  Tmain::store_config(s);
  s.write_i32(my_channel);
  s.write_i32(int_time);
  s.write_i32(averaging);
}

// Reads in the order store_config writes: the Tmain part, then channel, integration time and
// averaging as three 32-bit integers. A change to one of the two methods needs the same change in
// the other, or whatever follows in the stream is misread.
void Ttec5_main::load_config(object_stream& s) {
  Tmain::load_config(s);
  my_channel = s.read_i32();
  int_time = s.read_i32();
  averaging = s.read_i32();
}

// Loading the fields alone would leave the hardware at its former settings, so both are sent to
// the library. This comes after the base call because my_channel, just read from the stream,
// selects the channel they go to.
void Ttec5_slave::load_config(object_stream& s) {
  Ttec5_main::load_config(s);
  if (tec5_library* l = tec5_entry_points()) {
    l->Set_Inttime(my_channel, static_cast<double>(int_time));
    l->Set_AverageNumber(my_channel, averaging);
  }
}

// Sets start values only. The controller makes the library's initialisation call once for all its
// slaves, so a slave must not make one of its own.
void Ttec5_slave::tec5_init() {
  my_channel = 1;
  int_time = 8;
  averaging = 1;
}

// ----- the controllers -----

Tspectrometer_controller::Tspectrometer_controller(std::string caption) : Tgeneric_y_field(std::move(caption)) {}

void Tspectrometer_controller::set_spectrometers_ready() {
  for (Tmain* w : the_spectrometers) w->spectrometer_ready = true;
}
void Tspectrometer_controller::set_spectrometers_not_ready() {
  for (Tmain* w : the_spectrometers) w->spectrometer_ready = false;
}

// Two layouts. With no graphics options, one spectrometer fills the whole area, and several give
// one row each with the spectrum, reference and dark side by side. With options, the first line
// decides: "raw signals" overlays the raw curves of the first two spectrometers, and any other
// text draws nothing.
void Tspectrometer_controller::do_plot(drawing_surface& canvas) {
  const auto plot_field = [](Tgeneric_y_field& f, xy_plotparameter_object& para, std::int32_t pen) {
    // The plot parameters are shared with the other plots, so the pen is put back after the curve;
    // frame_mode is restored below for the same reason.
    const std::int16_t saved = para.pen_data;
    para.pen_data = static_cast<std::int16_t>(pen);
    bare_plot({}, f.y_data, true, f.min, f.max, f.no_points, para);
    para.pen_data = saved;
  };
  if (!graphics_options.empty()) {
    if (graphics_options.front() != "raw signals" || the_spectrometers.size() < 2 || !plotpara) return;
    plot_field(*the_spectrometers[0]->raw, *plotpara, 4);
    const std::int16_t frame = plotpara->frame_mode;
    plotpara->frame_mode = 0;  // the second curve into the same frame
    plot_field(*the_spectrometers[1]->raw, *plotpara, 2);
    plotpara->frame_mode = frame;
    return;
  }
  const drawing_state& d = drawing();
  const int rows = static_cast<int>(the_spectrometers.size());
  if (rows == 0) return;
  if (rows == 1) {
    the_spectrometers[0]->do_plot(canvas);
    return;
  }
  // Size and origin are copied before the loop, so cell positions do not depend on what
  // drawing_target_scope does to the drawing state. Example: an area of 900 by 600 with three rows
  // gives cells of 300 by 200, and the dark plot of the second row starts 600 right of and 200
  // below the origin.
  const int width = d.pixel_maxx / 3, height = d.pixel_maxy / rows;
  const int x0 = d.pixel_offset_x, y0 = d.pixel_offset_y;
  for (int r = 0; r < rows; ++r) {
    Tmain& w = *the_spectrometers[static_cast<std::size_t>(r)];
    Tgeneric_y_field* cells[3] = {&w, w.ref.get(), w.dark.get()};
    for (int c = 0; c < 3; ++c) {
      drawing_target_scope cell(d.current_dc, d.measure_textextent_dc, x0 + c * width, y0 + r * height, width, height);
      cells[c]->do_plot(canvas);
    }
  }
}

void Tspectrometer_controller::edit_graphics_options() {
  std::string text;
  for (const std::string& line : graphics_options) text += line + "\n";
  const auto edited = user_interaction_service().edit_text("Graphics options", text);
  if (edited) set_graphics_options_text(*edited);
}

void Tspectrometer_controller::set_graphics_options_text(const std::string& text) {
  graphics_options = lines_of_text(text);
}

void Tspectrometer_controller::store_config(object_stream& s) {
  Tgeneric_y_field::store_config(s);
  // The options text is written only if the program's object version is above the gate.
  // load_config applies the same gate to the version of the file, so that for a file written
  // before this text existed no string is read and the stream stays aligned.
  if (generation_above(program_object_version, gate_controller_graphics_options)) {
    std::string text;
    for (const std::string& line : graphics_options) text += line + "\r\n";
    save_string_to_stream(text, s);
  }
}

void Tspectrometer_controller::load_config(object_stream& s) {
  Tgeneric_y_field::load_config(s);
  // Emptied before the gate, so that a file without the text does not leave the options of the
  // previous configuration in place.
  graphics_options.clear();
  if (generation_above(file_object_version, gate_controller_graphics_options))
    set_graphics_options_text(load_string_from_stream(s));
}

Ttec5_spectrometer_controller::Ttec5_spectrometer_controller(int channels)
    : Tspectrometer_controller(channels == 3 ? "tec5 triple spectrometer" : "tec5 double spectrometer") {
  // The unique_ptr members own the slaves; the_spectrometers receives plain pointers to the same
  // objects and must not delete them. The number of slaves is limited to two or three, and slave i
  // starts on library channel i.
  std::unique_ptr<Ttec5_slave>* fields[] = {&the_tec5_spectrometer_1, &the_tec5_spectrometer_2,
                                            &the_tec5_spectrometer_3};
  for (int i = 1; i <= std::clamp(channels, 2, 3); ++i) {
    auto& field = *fields[i - 1];
    field = std::make_unique<Ttec5_slave>(object_name + " channel " + std::to_string(i));
    field->my_channel = i;
    the_spectrometers.push_back(field.get());
  }
  // Has to follow the loop: initialisation marks the entries of the_spectrometers as ready or not
  // ready, and with an empty list no slave would be marked.
  tec5_init();
}

Ttec5_spectrometer_controller::~Ttec5_spectrometer_controller() { tec5_de_init(); }

// Takes numbers from 1 and pulls others into range, so in a double controller slave(0) gives the
// first and slave(7) the second. The cast relies on the constructor having put nothing but
// Ttec5_slave objects into the list.
Ttec5_slave& Ttec5_spectrometer_controller::slave(int i) {
  return *static_cast<Ttec5_slave*>(the_spectrometers[static_cast<std::size_t>(std::clamp(i, 1, channels()) - 1)]);
}

// One call covers all channels, so its result is applied to each slave alike. If the library does
// not load or the mode allows no call, the ready flags stay as they are.
void Ttec5_spectrometer_controller::tec5_init() {
  if (!load_tec5_library()) return;
  std::int32_t result = 0;
  if (!tec5_initialize_by_mode(*tec5_entry_points(), result)) return;
  if (result == 0) {
    set_spectrometers_ready();
  } else {
    tec5_message(init_error);
    set_spectrometers_not_ready();
  }
}

void Ttec5_spectrometer_controller::tec5_de_init() {
  if (tec5_library* l = tec5_entry_points()) l->Deinitialize_OE();
}

// Shows the options dialog and then the measurement dialog, the second even if the first reports
// an error. A flag of 1 from either makes all slaves ready. Unlike Ttec5_main::edit_parameters,
// nothing here withdraws readiness, so leaving the dialogs without a 1 keeps the former state.
void Ttec5_spectrometer_controller::SpeedButton2Click() {
  tec5_library* l = tec5_entry_points();
  if (!l) return;
  std::int32_t flag = 0;
  if (l->Call_Options_SetupEx(flag) != 0)
    tec5_message("Error: A problem occurred while trying to show the tec5 parameter dialog!");
  else if (flag == 1)
    set_spectrometers_ready();
  flag = 0;
  if (l->Call_Meas_SetupEx(2, flag) != 0)
    tec5_message("Error: A problem occurred while trying to show the tec5 parameter dialog!");
  else if (flag == 1)
    set_spectrometers_ready();
}

void Ttec5_spectrometer_controller::sample_click(int i) { slave(i).acquire_sample(); }
void Ttec5_spectrometer_controller::reference_click(int i) { slave(i).acquire_background(); }
void Ttec5_spectrometer_controller::dark_click(int i) { slave(i).acquire_dark(); }

namespace {
// An input box asked until its answer is an integer; none when cancelled.
std::optional<std::int32_t> ask_integer(const std::string& caption, const std::string& prompt, std::int32_t preset) {
  // The leading :: is needed: without it the name would find this very function, which takes an
  // integer preset, instead of the global one that takes text.
  return ::ask_integer(caption, prompt, std::to_string(preset));
}
}  // namespace

// A cancelled box changes nothing. Otherwise the value is kept in the slave, from where it is
// saved and reported, and is also sent to the slave's assigned library channel, which need not be
// number i after set_channel_assignment. A result other than 0 is shown as a bare number.
void Ttec5_spectrometer_controller::int_time_click(int i) {
  Ttec5_slave& s = slave(i);
  const auto v = ask_integer("Channel " + std::to_string(i), "Set integration time [ms]: ", s.int_time);
  if (!v) return;
  s.int_time = *v;
  if (tec5_library* l = tec5_entry_points()) {
    const std::int32_t r = l->Set_Inttime(s.my_channel, static_cast<double>(*v));
    if (r != 0) tec5_message(std::to_string(r));
  }
}

void Ttec5_spectrometer_controller::averaging_click(int i) {
  Ttec5_slave& s = slave(i);
  const auto v = ask_integer("Channel " + std::to_string(i), "Set averaging: ", s.averaging);
  if (!v) return;
  s.averaging = *v;
  if (tec5_library* l = tec5_entry_points()) l->Set_AverageNumber(s.my_channel, *v);
}

void Ttec5_spectrometer_controller::set_channel_assignment(int i) {
  Ttec5_slave& s = slave(i);
  if (const auto v = ask_integer("Channel " + std::to_string(i), "Set tec5 channel: ", s.my_channel)) s.my_channel = *v;
}

// Slave names are built from the controller's name, so they are renewed with it: "Lab" gives "Lab
// channel 1", "Lab channel 2" and so on.
void Ttec5_spectrometer_controller::rename(const std::string& name) {
  object_name = name;
  for (int i = 1; i <= channels(); ++i) slave(i).object_name = name + " channel " + std::to_string(i);
}

void Ttec5_spectrometer_controller::store_config(object_stream& s) {
  Tspectrometer_controller::store_config(s);
  for (Tmain* w : the_spectrometers) w->store_config(s);
}

// The controller's part comes first, then each slave in list order, as in store_config. The stream
// holds no slave count, so it has to be read by a controller with as many slaves as the one that
// wrote it. Each slave sends its settings to the library while loading.
void Ttec5_spectrometer_controller::load_config(object_stream& s) {
  Tspectrometer_controller::load_config(s);
  for (Tmain* w : the_spectrometers) w->load_config(s);
}

// ----- channel settings through the library -----

double tec5_channel_settings::integration_time(std::int32_t c) {
  double ms = 0.0;
  if (tec5_library* l = tec5_entry_points()) l->Get_Inttime(c, ms);
  return ms;
}
void tec5_channel_settings::set_integration_time(std::int32_t c, double ms) {
  if (tec5_library* l = tec5_entry_points()) l->Set_Inttime(c, ms);
}
std::int32_t tec5_channel_settings::averaging(std::int32_t c) {
  std::int32_t n = 0;
  if (tec5_library* l = tec5_entry_points()) l->Get_AverageNumber(c, n);
  return n;
}
void tec5_channel_settings::set_averaging(std::int32_t c, std::int32_t n) {
  if (tec5_library* l = tec5_entry_points()) l->Set_AverageNumber(c, n);
}

namespace {
// Asks until the answer is a number; cancelling keeps the preset.
double ask_number(const std::string& caption, const std::string& prompt, double preset) {
  const auto refused = [](const std::string& answer) { return answer + " is not a valid choice. Please try again."; };
  return ::ask_number(caption, prompt, general_number_text(preset), {}, refusals_saying(refused, "Information"))
      .value_or(preset);
}
}  // namespace

void tec5_channel_settings::edit_integration_time(std::int32_t c) {
  set_integration_time(c, ask_number("Set integration time", "Enter integration time [ms]: ", integration_time(c)));
}
void tec5_channel_settings::edit_averaging(std::int32_t c) {
  // The box accepts any number, and the cast drops the fraction: 2.7 becomes 2 averages.
  set_averaging(c, static_cast<std::int32_t>(ask_number("Set averaging", "Enter number of averages: ", averaging(c))));
}
// Averages times integration time, cut to whole milliseconds, plus one so that the estimate lies
// above the product. Example: 3 averages of 10.5 ms make 31.5, cut to 31, giving 32. With no
// library the product is 0 and the answer 1.
std::int32_t tec5_channel_settings::milliseconds(std::int32_t c) {
  return static_cast<std::int32_t>(std::trunc(averaging(c) * integration_time(c))) + 1;
}

// Recognises four commands by their opening words, in any case, taking the channel from comma item
// 2 and a new value from item 3. True means that the command was recognised, not that the library
// accepted the value.
bool tec5_channel_settings::command(const std::string& command) {
  // Cuts as many characters as the word has before comparing, so the command must begin at its
  // first character: a leading blank would push the last letter out of the cut.
  const auto starts = [&](const std::string& word) {
    return lower_trimmed(command.substr(0, word.size())) == word;
  };
  const auto item = [&](int i) { return trim(item_from_string_comma(command, i)); };
  const auto channel = [&] { return integer_from_string_null_as_default(item(2)); };
  if (starts("set integration time")) {
    double ms = std::nan("");
    if (!double_from_string(item(3), ms)) ms = std::nan("");
    set_integration_time(channel(), ms);
    return true;
  }
  if (starts("set averaging")) {
    set_averaging(channel(), integer_from_string_null_as_default(item(3)));
    return true;
  }
  if (starts("edit integration time")) {
    edit_integration_time(channel());
    return true;
  }
  if (starts("edit averaging")) {
    edit_averaging(channel());
    return true;
  }
  return false;
}

// ----- the single device -----

tec5_USB_single::tec5_USB_single(void* parent_window)
    : window_adapter<Ttec5_main>("tec5 USB (single)", "Dummy name", 1, std::make_unique<Ttec5_main>(), parent_window) {
  // The window's constructor does not initialise the hardware, so it is done here; the destructor
  // makes the matching release call.
  the_window->tec5_init();
  the_window->object_name = name;
  channel_names = {"Channel 1"};
  required_object_generation = 3.41f;
}

tec5_USB_single::~tec5_USB_single() { the_window->tec5_de_init(); }

void tec5_USB_single::acquire_emission() {
  the_window->typ = measure_emission;
  the_window->record_data();
}

// Makes sure row r exists and fills it with zeros, one per point of the window's spectrum. Earlier
// contents of the row are lost, which is why set_spectrum_buffer_to_zero needs nothing more. A
// negative r is ignored.
void tec5_USB_single::grow_row(int r) {
  if (r < 0) return;
  if (static_cast<int>(spectrum_buffer.size()) < r + 1) spectrum_buffer.resize(static_cast<std::size_t>(r + 1));
  spectrum_buffer[static_cast<std::size_t>(r)].assign(static_cast<std::size_t>(std::max(the_window->no_points, 0)), 0.0f);
}

// The row is sized after the measurement because recording may change the number of points. A
// negative r still measures but stores nothing.
void tec5_USB_single::acquire_spectrum_buffer(int r) {
  acquire_emission();
  grow_row(r);
  if (r < 0) return;
  auto& row = spectrum_buffer[static_cast<std::size_t>(r)];
  for (std::size_t i = 0; i < row.size() && i < the_window->y_data.size(); ++i) row[i] = the_window->y_data[i];
}

void tec5_USB_single::set_spectrum_buffer_to_zero(int r) { grow_row(r); }

// Fits the new values to the present length of y_data, cutting the surplus or adding zeros, so the
// spectrum keeps its number of points.
void tec5_USB_single::set_window_values(std::vector<float> values) {
  values.resize(the_window->y_data.size(), 0.0f);
  the_window->y_data = std::move(values);
}

// Row r must exist; set_buffer_values sees to that by checking the row count before it calls the
// formulas. A point beyond the end of a row counts as 0.
double tec5_USB_single::buffer_count(int r, std::size_t i) const {
  const auto& row = spectrum_buffer[static_cast<std::size_t>(r)];
  return i < row.size() ? static_cast<double>(row[i]) : 0.0;
}

// Here rows is the highest row the formula uses plus one. If the buffer holds fewer, the formula
// is not called and the window shows zeros.
void tec5_USB_single::set_buffer_values(std::size_t rows, const std::function<float(std::size_t)>& value) {
  std::vector<float> v(the_window->y_data.size(), 0.0f);
  if (spectrum_buffer.size() >= rows)
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = value(i);
  set_window_values(std::move(v));
}

// Row 2 * row 3 / (row 1 * row 4) at each point, with 0 for a zero denominator. Five rows are
// required because row 4 is the highest one used. Example: rows 1 to 4 holding 100, 50, 200 and
// 200 give 50 * 200 / (100 * 200) = 0.5.
void tec5_USB_single::compute_integrating_sphere_transmittance() {
  set_buffer_values(5, [this](std::size_t i) {
    const double d = buffer_count(1, i) * buffer_count(4, i);
    return d != 0.0 ? static_cast<float>(buffer_count(2, i) * buffer_count(3, i) / d) : 0.0f;
  });
}

// Row 9 is subtracted as a common offset from rows 5 to 8 before the ratio is formed, and the
// result is multiplied by corr, interpolated at the point's position. Example: row 9 = 10, rows 5
// to 8 = 110, 60, 210, 210 and corr = 0.9 give 0.9 * 50 * 200 / (100 * 200) = 0.45.
void tec5_USB_single::compute_integrating_sphere_reflectance() {
  set_buffer_values(10, [this](std::size_t i) {
    const double c = the_window->corr->interpol(the_window->wavenumber_from_point(static_cast<std::int32_t>(i)));
    const double b9 = buffer_count(9, i);
    const double d = (buffer_count(5, i) - b9) * (buffer_count(8, i) - b9);
    return d != 0.0 ? static_cast<float>(c * (buffer_count(6, i) - b9) * (buffer_count(7, i) - b9) / d) : 0.0f;
  });
}

void tec5_USB_single::ratio_to_ninth(int a, int b) {
  set_buffer_values(10, [this, a, b](std::size_t i) {
    const double d = buffer_count(b, i) - buffer_count(9, i);
    return d != 0.0 ? static_cast<float>((buffer_count(a, i) - buffer_count(9, i)) / d) : 0.0f;
  });
}

float tec5_USB_single::count_maximum() { return field_max(*the_window->raw); }
float tec5_USB_single::count_minimum() { return field_min(*the_window->raw); }
float tec5_USB_single::count_average() { return field_mean(*the_window->raw); }

// The base class sees each command first, even one handled here. For another object's name its
// answer is passed on; for this device's name the channel settings are tried next, then the hdr
// commands.
bool tec5_USB_single::object_command(const std::string& object_name, const std::string& command) {
  const bool base = generic_spectrometer::object_command(object_name, command);
  if (lower_trimmed(object_name) != lower_trimmed(name)) return base;
  if (tec5_channel_settings::command(command)) return true;
  const std::string c = lower_trimmed(command);
  if (c == "hdr dark") the_window->hdr_dark_all();
  else if (c == "hdr reference") the_window->hdr_reference_all();
  else if (c == "hdr sample") the_window->hdr_sample_all();
  else return base;
  return true;
}

// ----- the multi-channel devices -----

tec5_USB_double::tec5_USB_double(void* parent_window, std::unique_ptr<Ttec5_spectrometer_controller> controller,
                                 int channels)
    : window_adapter<Ttec5_spectrometer_controller>(channels == 3 ? "tec5 USB (triple)" : "tec5 USB (double)",
                                                    "Dummy name", channels, std::move(controller), parent_window) {
  the_window->my_boss = this;
  the_window->rename(name);
  for (int i = 1; i <= channels; ++i) channel_names.push_back("Channel " + std::to_string(i));
  required_object_generation = channels == 3 ? 4.21f : 3.41f;
}

void tec5_USB_double::acquire() {
  slave(1).acquire_sample();
  slave(2).acquire_sample();
}

void tec5_USB_double::dark_spectrum() {
  for (int k = 1; k <= the_window->channels(); ++k) {
    tec5_message("Prepare dark spectrum recording of channel " + std::to_string(k));
    slave(k).acquire_dark();
  }
}

void tec5_USB_double::reference_spectrum() {
  for (int k = 1; k <= the_window->channels(); ++k) {
    tec5_message("Prepare reference spectrum recording of channel " + std::to_string(k));
    slave(k).acquire_background();
  }
}

void tec5_USB_double::save_spectrum() {
  for (int k = 1; k <= the_window->channels(); ++k) slave(k).Export1Click();
}

// The clamped number gives a valid slave in every case, and the last argument tells export_field
// whether the requested channel exists. Channel 5 of a double device passes slave 2 together with
// false.
void tec5_USB_double::export_spectrum(float& x_min, float& x_max, std::int32_t& no_points, spec_unit_type& unit,
                                      std::vector<float>& data, int channel) {
  const int k = std::clamp(channel, 1, the_window->channels());
  export_field(slave(k), x_min, x_max, no_points, unit, data, channel >= 1 && channel <= the_window->channels());
}

bool tec5_USB_double::accept_value(int column, const std::string& text) {
  if (column != 1) return false;
  set_new_name(text);
  the_window->rename(text);
  return true;
}

void tec5_USB_double::create_treeview_item(object_tree_node*& parent_node) {
  if (!use_treeview || !parent_node || !parent_node->in_tree()) return;
  my_tree_node = parent_node->add_child(name, this);
  if (!my_tree_node) return;
  for (int k = 1; k <= the_window->channels(); ++k) my_tree_node->add_child(name_of_spectrum(k), &slave(k));
}

bool tec5_USB_double::object_command(const std::string& object_name, const std::string& command) {
  const bool base = generic_spectrometer::object_command(object_name, command);
  if (lower_trimmed(object_name) != lower_trimmed(name)) return base;
  if (tec5_channel_settings::command(command)) return true;
  if (lower_trimmed(command) == "export spectrum buffer") {
    export_spectrum_buffer_data_to_workbook();
    return true;
  }
  return base;
}

// Integration time and averaging are answered here for two-channel devices, from the slave's own
// fields; with three channels such requests go on to the base class. The count requests are taken
// from the raw field, before any referencing.
bool tec5_USB_double::evaluate_request(const std::string& request, float& value) {
  const std::string r = trim(request);
  const int n = the_window->channels();
  if (n == 2) {
    for (int k = 1; k <= 2; ++k) {
      if (r == "integration time " + std::to_string(k)) {
        value = static_cast<float>(slave(k).int_time);
        return true;
      }
      if (r == "averaging " + std::to_string(k)) {
        value = static_cast<float>(slave(k).averaging);
        return true;
      }
    }
  }
  // "count average 1" is exactly 15 characters long, as are the maximum and minimum forms, so text
  // after the channel digit does not disturb the match.
  const std::string key = lower_case(request.substr(0, 15));
  for (int k = 1; k <= n; ++k) {
    const Tgeneric_y_field& raw = *slave(k).raw;
    if (key == "count average " + std::to_string(k)) value = field_mean(raw);
    else if (key == "count maximum " + std::to_string(k)) value = field_max(raw);
    else if (key == "count minimum " + std::to_string(k)) value = field_min(raw);
    else continue;
    return true;
  }
  return generic_spectrometer::evaluate_request(request, value);
}

// The largest time and not the sum, because one Take_Spectra call serves all channels together.
std::int32_t tec5_USB_double::milliseconds_for_data_acquisition() {
  std::int32_t ms = 0;
  for (int k = 1; k <= the_window->channels(); ++k) ms = std::max(ms, tec5_channel_settings::milliseconds(k));
  return ms;
}

void tec5_USB_double::take_all_spectra() {
  const std::uint64_t start = my_gettickcount();
  tec5_library* l = tec5_entry_points();
  // A missing library is treated like the driver's error answer -1, so the user gets the same
  // error message.
  const std::int32_t r = l ? l->Take_Spectra(0) : -1;
  if (r == 2)
    tec5_message("Trying to record spectra,a warning from tec5 drivers has been received!\n\r\n\rWarning code: " +
                 std::to_string(r));
  if (r == -1)
    tec5_message("Trying to record spectra,an error from tec5 drivers has been received!\n\r\n\rError code: " +
                 std::to_string(r));
  message_board_message_if_visible("Time for data acquisition [ms]: " + std::to_string(my_gettickcount() - start));
}

// Evaluates channel i from the last exposure, so take_all_spectra has to run before it. The type
// is set ahead of take_raw_data, which then works on the freshly extracted raw values.
void tec5_USB_double::take_channel(int i, std::int32_t type) {
  Ttec5_slave& s = slave(i);
  if (!tec5_entry_points()) {
    tec5_message(library_missing_text(s.object_name, "SDPROC32"));
    return;
  }
  s.extract_raw_spectrum();
  s.typ = type;
  s.take_raw_data();
}

// Grows the buffer on demand, so r must not be negative. Growing can move the rows, and a
// reference obtained earlier is then invalid; code holding several references at once needs the
// highest row to exist beforehand.
std::vector<float>& tec5_USB_double::row(int r) {
  if (static_cast<int>(spectrum_buffer.size()) < r + 1) spectrum_buffer.resize(static_cast<std::size_t>(r + 1));
  return spectrum_buffer[static_cast<std::size_t>(r)];
}

void tec5_USB_double::copy_slave_to_row(int i, int r) { row(r) = slave(i).y_data; }

void tec5_USB_double::debug_info_of_channels() {
  message_board_message_if_visible("");
  message_board_message_if_visible(name);
  message_board_message_if_visible(local_time_text("%d.%m.%Y %H:%M:%S"));
  message_board_message_if_visible("");
  for (const char* what : {"dark signal", "raw signal"}) {
    for (int k = 1; k <= the_window->channels(); ++k) {
      // The conversion to std::string makes this a comparison of text; two plain character
      // pointers would be compared by address.
      const Tgeneric_y_field& f = std::string(what) == "dark signal" ? *slave(k).dark : *slave(k).raw;
      const std::string head = "spectrometer " + std::to_string(k) + ", " + what;
      message_board_message_if_visible(head + " minimum: " + std::to_string(std::lround(field_min(f))));
      message_board_message_if_visible(head + " maximum: " + std::to_string(std::lround(field_max(f))));
    }
    message_board_message_if_visible("");
  }
}

tec5_USB_triple::tec5_USB_triple(void* parent_window)
    : tec5_USB_double(parent_window, std::make_unique<Ttec5_triple_spectrometer_controller>(), 3) {}

void tec5_USB_triple::acquire() {
  take_all_spectra();
  for (int k = 1; k <= 3; ++k) take_channel(k, measure_emission);
}

// One exposure serves the slaves whose table entry is not 0. Example: r = 2 stores dark for slaves
// 1 and 2 and background for slave 3, while r = 1 touches slave 3 alone. The scheme relies on none
// of the measure_ types used being 0. Other values of r return before the hardware is triggered.
void tec5_USB_triple::acquire_spectrum_buffer(int r) {
  static const std::int32_t none = 0;
  // Types of slaves 1, 2, 3 for acquire 1 .. 4 (0: not read).
  static const std::int32_t types[5][3] = {{none, none, none},
                                           {none, none, measure_dark},
                                           {measure_dark, measure_dark, measure_background},
                                           {measure_background, measure_background, none},
                                           {measure_sample, measure_sample, measure_transmittance}};
  if (r < 1 || r > 4) return;
  take_all_spectra();
  for (int k = 1; k <= 3; ++k)
    if (types[r][k - 1] != none) take_channel(k, types[r][k - 1]);
  debug_info();
}

bool tec5_USB_triple::object_command(const std::string& object_name, const std::string& command) {
  const bool handled = tec5_USB_double::object_command(object_name, command);
  if (lower_trimmed(object_name) == lower_trimmed(name) && lower_trimmed(command) == "debug info") {
    debug_info();
    return true;
  }
  return handled;
}

tec5_integrating_sphere::tec5_integrating_sphere(void* parent_window) : tec5_USB_triple(parent_window) {
  type_spec = "tec5 (integrating sphere)";
  // Ten rows from the start, so that row() does not grow the buffer while the compute methods hold
  // references to several rows in one call.
  spectrum_buffer.assign(10, {});
}

// Step 1 records dark for all slaves. Step 2 puts slaves 1 and 2 into rows 1 and 3, step 3 puts
// slaves 3 and 2 into rows 5 and 7, and step 4 puts slaves 1, 2 and 3 into rows 2, 4 and 6. Each
// copy follows its take_channel call, since the next one for that slave replaces y_data.
void tec5_integrating_sphere::acquire_spectrum_buffer(int r) {
  if (r < 1 || r > 4) return;
  take_all_spectra();
  switch (r) {
    case 1:
      for (int k = 1; k <= 3; ++k) take_channel(k, measure_dark);
      break;
    case 2:
      take_channel(1, measure_emission);
      take_channel(2, measure_emission);
      copy_slave_to_row(1, 1);
      copy_slave_to_row(2, 3);
      take_channel(3, measure_dark);
      break;
    case 3:
      take_channel(3, measure_emission);
      take_channel(2, measure_emission);
      copy_slave_to_row(3, 5);
      copy_slave_to_row(2, 7);
      break;
    case 4:
      for (int k = 1; k <= 3; ++k) take_channel(k, measure_emission);
      copy_slave_to_row(1, 2);
      copy_slave_to_row(2, 4);
      copy_slave_to_row(3, 6);
      break;
  }
  debug_info();
}

namespace {
// target := num1 num2 / (den1 den2) over the points of `points`; a missing
// value or a zero denominator gives 0.
void buffer_ratio(std::vector<float>& target, std::size_t points, const std::vector<float>& n1,
                  const std::vector<float>& n2, const std::vector<float>& d1, const std::vector<float>& d2) {
  // Clears the target before the inputs are read, so none of the four inputs may be the target
  // itself.
  target.assign(points, 0.0f);
  for (std::size_t i = 0; i < points; ++i) {
    if (i >= n1.size() || i >= n2.size() || i >= d1.size() || i >= d2.size()) continue;
    const double d = static_cast<double>(d1[i]) * d2[i];
    if (d != 0.0) target[i] = static_cast<float>(static_cast<double>(n1[i]) * n2[i] / d);
  }
}
}  // namespace

// Slave 1 supplies rows 1 and 2, slave 2 rows 3 and 4. The change of slave 1 between steps 2 and 4
// is thus divided by the change slave 2 saw between the same steps, which cancels a drift common
// to both.
void tec5_integrating_sphere::compute_integrating_sphere_transmittance() {
  buffer_ratio(slave(1).y_data, slave(1).y_data.size(), row(2), row(3), row(1), row(4));
}

void tec5_integrating_sphere::compute_integrating_sphere_reflectance() {
  const std::size_t n = slave(1).y_data.size();
  std::vector<float> v;
  // Slave 3's step 4 over step 3, corrected by slave 2's step 3 over step 4. The ratio is formed
  // over slave 1's point count, then cut or filled with zeros to the length of slave 3, which
  // displays it.
  buffer_ratio(v, n, row(6), row(7), row(5), row(4));
  v.resize(slave(3).y_data.size(), 0.0f);
  slave(3).y_data = std::move(v);
}

tec5_integrating_sphere_R_only::tec5_integrating_sphere_R_only(void* parent_window) : tec5_USB_double(parent_window) {
  type_spec = "tec5 (integrating sphere, R)";
  required_object_generation = 4.36f;
  spectrum_buffer.assign(10, {});
}

// The step numbers 1, 3, 4 and 9 are the accepted ones; others return without an exposure. Step 3
// fills rows 7 and 5 and step 4 rows 4 and 6 from slaves 1 and 2, and step 9 stores slave 2 in row
// 9 for the straylight subtraction.
void tec5_integrating_sphere_R_only::acquire_spectrum_buffer(int r) {
  switch (r) {
    case 1:
      take_all_spectra();
      take_channel(1, measure_dark);
      take_channel(2, measure_dark);
      break;
    case 3:
      take_all_spectra();
      take_channel(2, measure_emission);
      take_channel(1, measure_emission);
      copy_slave_to_row(1, 7);
      copy_slave_to_row(2, 5);
      break;
    case 4:
      take_all_spectra();
      take_channel(1, measure_emission);
      take_channel(2, measure_emission);
      copy_slave_to_row(1, 4);
      copy_slave_to_row(2, 6);
      break;
    case 9:
      take_all_spectra();
      take_channel(2, measure_emission);
      copy_slave_to_row(2, 9);
      break;
    default: return;
  }
  debug_info();
}

void tec5_integrating_sphere_R_only::compute_integrating_sphere_reflectance() {
  const std::size_t n = slave(1).y_data.size();
  std::vector<float> v;
  buffer_ratio(v, n, row(6), row(7), row(5), row(4));
  v.resize(slave(2).y_data.size(), 0.0f);
  slave(2).y_data = std::move(v);
}

// Computes (row 6 - row 9) * row 7 / (row 4 * (row 5 - row 9)). Row 9 comes from slave 2, as do
// rows 5 and 6, so only these are reduced. Example: rows 4 to 7 = 200, 110, 60, 200 and row 9 = 10
// give 50 * 200 / (200 * 100) = 0.5.
void tec5_integrating_sphere_R_only::compute_integrating_sphere_reflectance_subtract_straylight() {
  const std::size_t n = slave(1).y_data.size();
  // Copies, so the stored rows keep their measured values and a second computation does not
  // subtract the straylight twice.
  std::vector<float> b6 = row(6), b5 = row(5);
  const std::vector<float>& b9 = row(9);
  for (std::size_t i = 0; i < b6.size(); ++i) b6[i] -= i < b9.size() ? b9[i] : 0.0f;
  for (std::size_t i = 0; i < b5.size(); ++i) b5[i] -= i < b9.size() ? b9[i] : 0.0f;
  std::vector<float> v;
  buffer_ratio(v, n, b6, row(7), row(4), b5);
  v.resize(slave(2).y_data.size(), 0.0f);
  slave(2).y_data = std::move(v);
}

// Each name equals the type name its class passes to the adapter or assigns to type_spec in the
// constructor; a change to one has to be made in the other.
void register_tec5_device_types() {
  add_device<tec5_USB_single>("tec5 USB (single)");
  add_device<tec5_USB_double>("tec5 USB (double)");
  add_device<tec5_USB_triple>("tec5 USB (triple)");
  add_device<tec5_integrating_sphere>("tec5 (integrating sphere)");
  add_device<tec5_integrating_sphere_R_only>("tec5 (integrating sphere, R)");
}
