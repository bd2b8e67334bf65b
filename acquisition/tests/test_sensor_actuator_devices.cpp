// The sensor and actuator devices against a brick daemon simulator on
// loopback TCP: packet layout and UIDs, the servo shutter's set-up and
// commands, the colour sensor's readings, the stepper traverse's moves, the
// temperature sensor with a daemon that stops answering, a packet that does
// not parse and a reconnect, the relays, the RGB button's events, and
// storage by generation.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "acquisition/device_list.h"
#include "acquisition/tests/brick_daemon_simulator.h"
#include "acquisition/sensor_actuator_devices.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/tests/qt_test_environment.h"

namespace {

// Device tests start a brick_daemon_simulator, register a module as a lambda from function id and
// payload to an answer, aim the device's form at it with connect_to, and drive the device by text
// commands and requests. They then compare what the simulator received with what the device shows.
// Setters get no answer, so a test waits for their arrival or makes an answered call before it
// looks. Timers and pushed events need a running Qt event loop, hence this QCoreApplication
// environment, registered during static initialisation, before the tests run. The storage test
// changes version globals that the whole program shares and puts them back.
[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QCoreApplication>("test_sensor_actuator_devices"));

std::vector<std::uint8_t> bytes(std::initializer_list<int> b) {
  std::vector<std::uint8_t> v;
  for (int x : b) v.push_back(static_cast<std::uint8_t>(x));
  return v;
}

// Setters expect no response: wait until the daemon has seen n requests.
void wait_requests(brick_daemon_simulator& d, std::size_t n) {
  // Polls every 5 ms for at most 2 s. It returns silently on time-out too, so the caller's own
  // expectations must catch a missing request.
  for (int i = 0; i < 400 && d.requests().size() < n; ++i) usleep(5000);
}

template <class Form>
void connect_to(Form& w, const brick_daemon_simulator& d, const char* uid) {
  // Only fills in the address. The device connects when it is first used, so this has to come
  // before initialize() or the first command.
  w.host = "127.0.0.1";
  w.port = d.port;
  w.uid = uid;
}

}  // namespace

TEST(BrickProtocol, UidsAndPacketLayout) {
  // Base 58: "1" is 0, "z" is 33, "21" is 58.
  struct row {
    const char* text;
    std::uint32_t value;
  };
  // Digits run from "1" = 0 to "Z" = 57, the most significant first: "21" is 1 x 58 + 0. The
  // result is an optional, so a failed parse would compare unequal to any number.
  for (const row r : {row{"1", 0}, row{"z", 33}, row{"21", 58}, row{"Z", 57}})
    EXPECT_EQ(brick_uid_from_text(r.text), r.value) << r.text;
  EXPECT_FALSE(brick_uid_from_text("0O"));  // no such digits
  EXPECT_FALSE(brick_uid_from_text(""));
  EXPECT_EQ(brick_uid_text(*brick_uid_from_text("5VF5vG")), "5VF5vG");

  brick_packet p;
  p.uid = 0x04030201;
  p.function_id = 14;
  p.sequence = 3;
  p.response_expected = true;
  p.payload = bytes({0, 0xE8, 0x03, 0xD0, 0x07});
  const auto b = encode_brick_packet(p);
  // UID in little-endian order, then the total length 13 (8 header bytes + 5 of payload), then
  // function 14. 0x38 packs sequence 3 into the high four bits and the response flag 0x08 into the
  // low ones.
  EXPECT_EQ(b, bytes({1, 2, 3, 4, 13, 14, 0x38, 0, 0, 0xE8, 0x03, 0xD0, 0x07}));
  // A buffer holding one and a half packets gives one.
  std::vector<std::uint8_t> buffer = b;
  buffer.insert(buffer.end(), b.begin(), b.begin() + 5);
  const auto back = take_brick_packet(buffer);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->uid, p.uid);
  EXPECT_EQ(back->sequence, 3);
  EXPECT_TRUE(back->response_expected);
  EXPECT_EQ(back->payload, p.payload);
  // Taking a packet removes its 13 bytes from the front of the 18 and leaves the started one for
  // later data to complete.
  EXPECT_EQ(buffer.size(), 5u);
  // Five bytes are less than a header: that means "not yet", an empty result and no exception.
  EXPECT_FALSE(take_brick_packet(buffer));
  // The length byte says 3, less than the 8 byte header. No further data could make this valid, so
  // it throws instead of waiting.
  std::vector<std::uint8_t> junk = bytes({1, 2, 3, 4, 3, 0, 0, 0});
  EXPECT_THROW(take_brick_packet(junk), brick_error);
}

TEST(ZampDevices, ShutterSetUpCommandsAndCurrents) {
  brick_daemon_simulator d;
  // Answers are little-endian 16 bit values. Only output 3 reports a current, so reading 250 later
  // proves that the output number in the request text reached the payload.
  d.add_module("6qZ", [](std::uint8_t f, const std::vector<std::uint8_t>& in) -> std::optional<std::vector<std::uint8_t>> {
    if (f == 20) return bytes({in.at(0) == 3 ? 250 : 0, 0});  // servo current of output 3: 250 mA
    if (f == 21) return bytes({0xE8, 0x03});                 // 1000 mA in all
    return std::vector<std::uint8_t>{};
  });
  nv_spectrometer_list list;
  auto* s = dynamic_cast<zamp_shutter*>(list.new_item("QX-SP shutter"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type_spec, "ZAMP shutter");  // the alias is stored under the family name
  Tshutter_control& w = *s->shutter_control_form;
  connect_to(w, d, "6qZ");
  w.channel = 2;
  w.pulse_width = 900;
  w.pulse_width_delta = 1200;
  w.initialize();
  // initialize() can return before the daemon has read all its setters, so the order is checked
  // only after the eighth has arrived.
  wait_requests(d, 8);
  // The set-up in its order; the first pulse width is overwritten by the second.
  std::vector<int> order;
  for (const auto& r : d.requests()) order.push_back(r.function_id);
  EXPECT_EQ(order, (std::vector<int>{12, 16, 14, 18, 10, 7, 14, 1}));
  EXPECT_EQ(d.calls("6qZ", 12).front(), bytes({0x88, 0x13}));                          // 5000 mV
  // Signed 16 bit limits after the channel byte: 0xD8F0 is -10000 and 0x2710 is 10000.
  EXPECT_EQ(d.calls("6qZ", 16).front(), bytes({2, 0xF0, 0xD8, 0x10, 0x27}));          // -10000..10000
  // The upper limit is the width plus the delta, 900 + 1200 = 2100 (0x0834). back() picks the
  // second of the two function 14 calls.
  EXPECT_EQ(d.calls("6qZ", 14).back(), bytes({2, 0x84, 0x03, 0x34, 0x08}));           // 900..2100 us

  struct row {
    const char* command;
    std::uint8_t function;
    std::vector<std::uint8_t> payload;
  };
  // The output comes from the command text, not from the form's channel 2. -500 travels as two's
  // complement 0xFE0C, and a period that is no number is sent as 0.
  for (const row& r : {row{"set pulse width, 0, 1000, 2000", 14, bytes({0, 0xE8, 0x03, 0xD0, 0x07})},
                       row{"disable, 0", 2, bytes({0})}, row{"enable, 0", 1, bytes({0})},
                       row{"Move to position, 1, -500", 4, bytes({1, 0x0C, 0xFE})},
                       row{"set period, 1, x", 18, bytes({1, 0, 0})}}) {
    // Without clearing, requests()[0] would still be the previous row's command.
    d.clear_requests();
    // The object name matches whatever its case: "zamp SHUTTER" finds "ZAMP shutter".
    EXPECT_TRUE(list.object_command("zamp SHUTTER", r.command)) << r.command;
    wait_requests(d, 1);
    ASSERT_EQ(d.requests().size(), 1u) << r.command;
    EXPECT_EQ(d.requests()[0].function_id, r.function) << r.command;
    EXPECT_EQ(d.requests()[0].payload, r.payload) << r.command;
  }
  // False has two causes: no object of that name in the list, or, on the next line, an object that
  // does not know the command.
  EXPECT_FALSE(list.object_command("other shutter", "set pulse width, 0, 1000, 2000"));
  EXPECT_FALSE(s->object_command("ZAMP shutter", "wobble"));

  // The starting value of -1 is none of the simulated currents, so a reading that was never
  // written shows up.
  float v = -1;
  EXPECT_TRUE(s->evaluate_request("channel current 3", v));
  EXPECT_EQ(v, 250.0f);
  v = -1;
  EXPECT_TRUE(s->evaluate_request("channel current x", v));  // not a number: unchanged
  EXPECT_EQ(v, -1.0f);
  EXPECT_TRUE(s->evaluate_request("Overall current", v));
  EXPECT_EQ(v, 1000.0f);
}

TEST(ZampDevices, ColourSensorReadingsAndTheTraverse) {
  brick_daemon_simulator d;
  // Red, green, blue, clear. The relative values divide by clear: 8192 / 32768 = 0.25, 4096 /
  // 32768 = 0.125, 16384 / 32768 = 0.5.
  std::array<int, 4> rgbc{8192, 4096, 16384, 32768};
  bool lamp = false;
  // Captured by reference, so the test can change the counts between readings and see the lamp
  // state the module was given.
  d.add_module("cs1", [&](std::uint8_t f, const std::vector<std::uint8_t>&) -> std::optional<std::vector<std::uint8_t>> {
    if (f == 1) {
      brick_payload p;
      for (int x : rgbc) p.u16(static_cast<std::uint16_t>(x));
      return p.bytes;
    }
    if (f == 10) lamp = true;
    if (f == 11) lamp = false;
    if (f == 15) return brick_payload().u32(123456).bytes;
    return std::vector<std::uint8_t>{};
  });
  nv_spectrometer_list list;
  auto* c = dynamic_cast<zamp_color_sensor*>(list.new_item("ZAMP color sensor"));
  ASSERT_NE(c, nullptr);
  // Without a host nothing connects: the readings say so.
  float v = 5;
  // Both requests overwrite the 5 in v even though they cannot measure: illuminance with -1, a
  // colour count with 0.
  EXPECT_TRUE(c->evaluate_request("illuminance", v));
  EXPECT_EQ(v, -1.0f);
  EXPECT_TRUE(c->evaluate_request("b", v));
  EXPECT_EQ(v, 0.0f);

  connect_to(*c->color_sensor_control_form, d, "cs1");
  EXPECT_TRUE(list.object_command("ZAMP color sensor", "acquire"));
  EXPECT_FLOAT_EQ(c->brightness_relative, 0.5f);
  EXPECT_FLOAT_EQ(c->r_relative, 0.25f);
  EXPECT_FLOAT_EQ(c->b_relative, 0.5f);
  struct row {
    const char* request;
    float value;
  };
  for (const row r : {row{"illuminance", 123456.0f}, row{"g_relative", 0.125f}, row{"brightness_relative", 0.5f},
                      row{"R", 8192.0f}, row{"clear", 32768.0f}}) {
    EXPECT_TRUE(c->evaluate_request(r.request, v)) << r.request;
    EXPECT_FLOAT_EQ(v, r.value) << r.request;
  }
  // With clear at 0 the ratios have no divisor; they must come out as 0 and not as infinity or
  // NaN.
  rgbc = {100, 100, 100, 0};
  c->acquire();
  EXPECT_EQ(c->r_relative, 0.0f);
  EXPECT_EQ(c->brightness_relative, 0.0f);
  EXPECT_TRUE(list.object_command("ZAMP color sensor", "light on"));
  c->get_color_values();  // a call with a response: the lamp order came before it
  EXPECT_TRUE(lamp);

  // The stepper traverse: a module that reaches its target at the next poll.
  std::int32_t position = 500, remaining = 0;
  d.add_module("st1", [&](std::uint8_t f, const std::vector<std::uint8_t>& in) -> std::optional<std::vector<std::uint8_t>> {
    brick_reader r(in);
    if (f == 8) return brick_payload().i32(position).bytes;
    // Answers with the distance left before the move and then completes it, so the first poll
    // after a move order still sees steps to go and the second sees 0.
    if (f == 13) {
      const std::int32_t left = remaining;
      position += remaining;
      remaining = 0;
      return brick_payload().i32(left).bytes;
    }
    // Function 11 takes a relative number of steps, function 7 an absolute position.
    if (f == 11) remaining = r.i32();
    if (f == 7) position = r.i32();
    return std::vector<std::uint8_t>{};
  });
  auto* t = dynamic_cast<zamp_traverse*>(list.new_item("ZAMP traverse"));
  ASSERT_NE(t, nullptr);
  Ttraverse_control& tw = *t->traverse_control_form;
  connect_to(tw, d, "st1");
  d.clear_requests();
  tw.initialize();
  wait_requests(d, 4);
  EXPECT_EQ(d.calls("st1", 22).front(), bytes({0x20, 0x03}));  // 800 mA
  EXPECT_EQ(d.calls("st1", 14).front(), bytes({8}));           // eighth steps

  d.clear_requests();
  // The command counts as handled although the target is refused: it returns true and wait_timer
  // is set, but no function 11 goes out.
  EXPECT_TRUE(list.object_command("ZAMP traverse", "move to position 150000"));  // beyond max_position
  EXPECT_TRUE(d.calls("st1", 11).empty());
  EXPECT_TRUE(tw.wait_timer);
  EXPECT_TRUE(list.object_command("ZAMP traverse", "move to position 2500"));
  // The text gives an absolute target, the module gets the difference: 2500 - 500 = 2000.
  EXPECT_EQ(d.calls("st1", 11).back(), brick_payload().i32(2000).bytes);
  // The label's own query for the steps left returned 2000 and thereby finished the simulated
  // move, so a later poll finds 0.
  EXPECT_EQ(tw.position_label, " ... moving ...(2000 steps to go)");
  // The 100 ms poll on the event loop finds the stepper at rest and
  // switches its driver off.
  QElapsedTimer clock;
  // The poll only fires while events are processed. The 3 s limit turns a timer that never stops
  // into a failed expectation instead of a hang.
  clock.start();
  while (tw.wait_timer && clock.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(tw.wait_timer);
  EXPECT_FALSE(d.calls("st1", 25).empty());  // sent before the label's reading, so already there
  // Steps, then millimetres in brackets: 2500 steps at 0.01 mm make 25.
  EXPECT_EQ(tw.position_label, "2500   (25)");
  EXPECT_TRUE(t->evaluate_request("position_mm", v));
  EXPECT_FLOAT_EQ(v, 25.0f);
  EXPECT_TRUE(t->evaluate_request("position", v));
  EXPECT_EQ(v, 2500.0f);
  EXPECT_TRUE(list.object_command("ZAMP traverse", "move to position abc"));  // no number: step 0
  // The target 0 lies 2500 steps below the present position, so the relative move is negative.
  EXPECT_EQ(d.calls("st1", 11).back(), brick_payload().i32(-2500).bytes);
}

TEST(ZampDevices, TemperatureSilenceGarbleAndReconnect) {
  brick_daemon_simulator d;
  d.add_module("tmp", [](std::uint8_t f, const std::vector<std::uint8_t>&) -> std::optional<std::vector<std::uint8_t>> {
    // The module reports hundredths of a degree: 2150 reads as 21.5.
    if (f == 1) return brick_payload().i16(2150).bytes;
    return std::nullopt;
  });
  zamp_temperature_sensor s;
  Ttemperature_sensor_form& w = *s.temperature_sensor;
  // The defaults have to be checked here, before connect_to overwrites them.
  EXPECT_EQ(w.host, brick_default_host);
  EXPECT_EQ(w.port, 4223);
  connect_to(w, d, "tmp");
  float v = 0;
  EXPECT_TRUE(s.evaluate_request("temperature", v));
  EXPECT_FLOAT_EQ(v, 21.5f);
  EXPECT_EQ(w.temperature_label, "21.5");

  // The daemon stops answering: the request ends after the time-out with a
  // message, the value stays as it was.
  w.ipcon->timeout_ms = 300;
  d.silent = true;
  v = -7;
  // True means that the request name is known, not that a value was read. A caller sees the
  // failure only from the unchanged value and the message.
  EXPECT_TRUE(s.evaluate_request("temperature", v));
  EXPECT_EQ(v, -7.0f);
  EXPECT_NE(message_board().last_line().find("No answer from the brick daemon"), std::string::npos);
  d.silent = false;

  // A packet that does not parse drops the connection; the next reading
  // connects again.
  d.garble_next = true;
  EXPECT_TRUE(s.evaluate_request("temperature", v));
  EXPECT_FALSE(w.connected());
  // Counted after the drop, so the comparison below shows that the next reading opens exactly one
  // new connection.
  const int before = d.connections();
  EXPECT_TRUE(s.evaluate_request("temperature", v));
  EXPECT_FLOAT_EQ(v, 21.5f);
  EXPECT_EQ(d.connections(), before + 1);
}

TEST(ZampDevices, RelaysAndTheButtonEvents) {
  brick_daemon_simulator d;
  bool ssr = false;
  std::array<bool, 2> dual{false, false};
  d.add_module("ssr", [&](std::uint8_t f, const std::vector<std::uint8_t>& in) -> std::optional<std::vector<std::uint8_t>> {
    if (f == 1) ssr = in.at(0) != 0;
    if (f == 2) return bytes({ssr ? 1 : 0});
    return std::vector<std::uint8_t>{};
  });
  d.add_module("dr", [&](std::uint8_t f, const std::vector<std::uint8_t>& in) -> std::optional<std::vector<std::uint8_t>> {
    // One call carries both relay states, so a command for a single relay has to send the other
    // one's present state along.
    if (f == 1) dual = {in.at(0) != 0, in.at(1) != 0};
    if (f == 2) return bytes({dual[0] ? 1 : 0, dual[1] ? 1 : 0});
    return std::vector<std::uint8_t>{};
  });
  std::array<int, 3> colour{10, 20, 30};
  d.add_module("rgb", [&](std::uint8_t f, const std::vector<std::uint8_t>& in) -> std::optional<std::vector<std::uint8_t>> {
    if (f == 1) colour = {in.at(0), in.at(1), in.at(2)};
    if (f == 2) return bytes({colour[0], colour[1], colour[2]});
    return std::vector<std::uint8_t>{};
  });
  nv_spectrometer_list list;
  std::vector<std::string> scripts;
  // Stands in for the script runner and records the names in the order in which they are asked
  // for.
  list.run_script_by_name = [&](const std::string& name) { scripts.push_back(name); };

  auto* relay = dynamic_cast<zamp_solid_state_relay*>(list.new_item("ZAMP solid state relay"));
  ASSERT_NE(relay, nullptr);
  connect_to(*relay->solid_state_relay, d, "ssr");
  EXPECT_TRUE(list.object_command("ZAMP solid state relay", "open"));
  EXPECT_TRUE(ssr);
  // For this relay the label runs opposite to the command: "open" sets the module's state to true
  // and shows "Closed". The dual relay's labels below follow the command.
  EXPECT_EQ(relay->solid_state_relay->state_label, "Closed");
  EXPECT_FALSE(relay->solid_state_relay->is_open);
  EXPECT_TRUE(list.object_command("ZAMP solid state relay", "close"));
  EXPECT_EQ(relay->solid_state_relay->state_label, "Open");

  auto* two = dynamic_cast<zamp_dual_relay*>(list.new_item("ZAMP dual relay"));
  ASSERT_NE(two, nullptr);
  connect_to(*two->dual_relay, d, "dr");
  struct row {
    const char* command;
    bool one, second;
    const char* label;
  };
  // The rows build on each other: "open 1" expects both relays open because "open 2" ran before
  // it. Reordering them changes the expected states.
  for (const row r : {row{"open 2", false, true, "Relay 1 closed - relay 2 open"},
                      row{"open 1", true, true, "Relay 1 open - relay 2 open"},
                      row{"close 2", true, false, "Relay 1 open - relay 2 closed"},
                      row{"close", false, false, "Relay 1 closed - relay 2 closed"},
                      row{"open", true, true, "Relay 1 open - relay 2 open"}}) {
    EXPECT_TRUE(list.object_command("ZAMP dual relay", r.command)) << r.command;
    EXPECT_EQ(dual[0], r.one) << r.command;
    EXPECT_EQ(dual[1], r.second) << r.command;
    EXPECT_EQ(two->dual_relay->state_label, r.label) << r.command;
  }

  auto* button = dynamic_cast<zamp_RGB_button*>(list.new_item("ZAMP RGB button"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->rgb_button_form->caption, "zamp_rgb_button_form");
  // From here the list finds the button as "door", and the name also becomes the prefix of the
  // script for a press, though not of the one for a release.
  button->set_new_name("door");
  connect_to(*button->rgb_button_form, d, "rgb");
  // Besides setting the colour, this opens the connection over which the daemon can push the
  // events below.
  EXPECT_TRUE(list.object_command("door", "green"));
  EXPECT_EQ(button->rgb_button_form->get_color(), (std::array<int, 3>{0, 255, 0}));
  // Press and release arrive from the daemon; their scripts run by name.
  d.push_callback("rgb", 4, bytes({0}));
  // In the event payload 0 is a press and 1 a release.
  d.push_callback("rgb", 4, bytes({1}));
  QElapsedTimer clock;
  clock.start();
  while (scripts.size() < 2 && clock.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(scripts, (std::vector<std::string>{"door: button pressed", "button released"}));
  // "Set color" shows the colour and lights the button blue.
  button->rgb_button_form->set_color_click();
  EXPECT_EQ(button->rgb_button_form->get_color(), (std::array<int, 3>{0, 0, 255}));
}

TEST(ZampDevices, StorageByGeneration) {
  struct row {
    float generation;
    std::int32_t pulse, delta;
    std::int32_t gain, time;
  };
  // At 4.16 the pulse, gain and time settings do not come back as stored but as 1000, 10, 2 and 3;
  // at 4.9 they survive. The UID and the traverse data survive in both.
  for (const row r : {row{4.16f, 1000, 10, 2, 3}, row{4.9f, 1500, 40, 0, 4}}) {
    // Writer and reader must agree on the generation, otherwise the reader would expect other
    // fields than the stream holds.
    program_object_version = r.generation;
    file_object_version = r.generation;
    zamp_shutter a;
    a.shutter_control_form->uid = "abc";
    a.shutter_control_form->pulse_width = 1500;
    a.shutter_control_form->pulse_width_delta = 40;
    zamp_color_sensor c;
    c.color_sensor_control_form->gain_selection = 0;
    c.color_sensor_control_form->integration_time_selection = 4;
    zamp_traverse t;
    t.traverse_control_form->sample_position = {5, 6, 7};
    t.traverse_control_form->mm_per_step = 0.02f;
    object_stream s;
    a.store_config(s);
    c.store_config(s);
    t.store_config(s);
    s.seek(0);
    zamp_shutter a2;
    zamp_color_sensor c2;
    zamp_traverse t2;
    // The three objects share one stream without a seek in between, so they must be loaded in the
    // order in which they were stored.
    a2.load_config(s);  // no host: the set-up fails with a message, the data stay
    c2.load_config(s);
    t2.load_config(s);
    // Shows that the readers consumed exactly what was written; a field read too few or too many
    // would shift whatever follows.
    EXPECT_TRUE(s.at_end()) << r.generation;
    EXPECT_EQ(a2.shutter_control_form->uid, "abc");
    EXPECT_EQ(a2.shutter_control_form->pulse_width, r.pulse);
    EXPECT_EQ(a2.shutter_control_form->pulse_width_delta, r.delta);
    EXPECT_EQ(c2.color_sensor_control_form->gain_selection, r.gain);
    EXPECT_EQ(c2.color_sensor_control_form->integration_time_selection, r.time);
    EXPECT_EQ(t2.traverse_control_form->sample_position, (std::vector<std::int32_t>{5, 6, 7}));
    EXPECT_FLOAT_EQ(t2.traverse_control_form->mm_per_step, 0.02f);
  }
  // These are globals. Left at an old generation, they would change the layout stored below and in
  // later tests.
  program_object_version = current_object_generation;
  file_object_version = current_object_generation;
  // A traverse whose sample count exceeds the stream fails to load cleanly.
  object_stream bad;
  zamp_traverse t;
  t.store_config(bad);
  std::vector<std::uint8_t> raw = bad.bytes();
  // The four-byte count sits just before the last four bytes. With its low byte 0xFF and high byte
  // 0x7F an empty list's count becomes 0x7F0000FF, over two thousand million and still positive.
  raw[raw.size() - 8] = 0xFF;  // the count, read as a huge number
  raw[raw.size() - 5] = 0x7F;
  object_stream s2(raw);
  zamp_traverse t2;
  // The type matters: an attempt to allocate that many entries would fail with another exception
  // and not pass here.
  EXPECT_THROW(t2.load_config(s2), stream_error);
}
