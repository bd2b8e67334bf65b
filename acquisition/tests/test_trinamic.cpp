// The Trinamic traverse against a TMCL module simulator on the other end of a
// socat pseudo-terminal pair: frame layout, moves before and after the
// origin, the optical origin search with a colour sensor that sees the
// marker, a module that stops answering, short and garbled replies, a
// reconnect and storage by generation.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <mutex>

#include "acquisition/colour_sensor_source.h"
#include "acquisition/device_list.h"
#include "acquisition/tests/pty_pair.h"
#include "acquisition/trinamic_traverse.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/tests/qt_test_environment.h"
#include "core/type_registry.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QCoreApplication>("test_trinamic"));

// A TMCL module with one axis that reaches every target at once.
struct tmcl_module {
  std::mutex m;
  std::int32_t position = 50000;
  std::int32_t speed = 0, acceleration = 0;
  enum class mode { normal, silent, short_reply, bad_checksum } answer = mode::normal;
  std::string pending;
  std::vector<tmcl_frame> commands;

  std::string operator()(const std::string& chunk) {
    std::lock_guard lock(m);
    pending += chunk;
    std::string out;
    while (pending.size() >= 9) {
      tmcl_frame f{};
      for (std::size_t i = 0; i < 9; ++i) f[i] = static_cast<std::uint8_t>(pending[i]);
      pending.erase(0, 9);
      commands.push_back(f);
      const std::int32_t v = tmcl_reply_value(f);
      std::int32_t reply = v;
      if (f[1] == 4) position = v;
      if (f[1] == 5 && f[2] == 4) speed = v;
      if (f[1] == 5 && f[2] == 5) acceleration = v;
      if (f[1] == 6 && f[2] == 1) reply = position;
      if (f[1] == 6 && f[2] == 8) reply = 1;
      tmcl_frame r = make_tmcl_frame(2, 1, 100, f[1], reply);
      if (answer == mode::silent) continue;
      if (answer == mode::bad_checksum) r[8] = static_cast<std::uint8_t>(r[8] + 1);
      std::string bytes(reinterpret_cast<const char*>(r.data()), r.size());
      if (answer == mode::short_reply) bytes.resize(5);
      out += bytes;
    }
    return out;
  }
  std::int32_t where() {
    std::lock_guard lock(m);
    return position;
  }
};

// A marker at module step 123457: blue / red is 1.0 beyond it and 0.2 before.
tmcl_module* the_module = nullptr;
constexpr std::int32_t marker = 123457;

class test_colour_sensor : public generic_spectrometer, public colour_sensor_source {
 public:
  test_colour_sensor() {
    type_spec = "Test colour sensor";
    name = "cs";
  }
  bool lamp = true;
  void light_on() override { lamp = true; }
  void light_off() override { lamp = false; }
  std::optional<colour_reading> get_color_values() override {
    const bool beyond = the_module && the_module->where() >= marker;
    colour_reading r;
    r.r = 10000;
    r.b = beyond ? 10000 : 2000;
    r.c = lamp ? 20000 : 100;
    return r;
  }
};

// An OPC client that keeps what it is asked to write.
class test_opc_client : public generic_spectrometer, public opc_client_role {
 public:
  test_opc_client() {
    type_spec = "Test OPC client";
    name = "opc1";
  }
  std::vector<std::string> writes;
  void send_integer(const std::string& item, std::int32_t value) override {
    writes.push_back(item + "=" + std::to_string(value));
  }
  void send_boolean(const std::string& item, bool value) override {
    writes.push_back(item + "=" + (value ? "true" : "false"));
  }
};
test_opc_client* the_opc = nullptr;

void register_test_sensor() {
  static bool done = false;
  if (done) return;
  done = true;
  object_types().add(device_family, "Test OPC client", [](const std::string&) -> std::unique_ptr<vexor_object> {
    auto c = std::make_unique<test_opc_client>();
    the_opc = c.get();
    return c;
  });
  object_types().add(device_family, "Test colour sensor",
                     [](const std::string&) -> std::unique_ptr<vexor_object> {
                       return std::make_unique<test_colour_sensor>();
                     });
}

}  // namespace

TEST(Trinamic, FramesAndGlassPositions) {
  const tmcl_frame move = make_tmcl_frame(1, 4, 0, 0, 1000);
  EXPECT_EQ(move, (tmcl_frame{1, 4, 0, 0, 0, 0, 3, 232, 240}));
  const tmcl_frame minus_one = make_tmcl_frame(1, 4, 0, 0, -1);
  EXPECT_EQ(minus_one, (tmcl_frame{1, 4, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, (1 + 4 + 4 * 255) % 256}));
  EXPECT_EQ(tmcl_reply_value(minus_one), -1);
  EXPECT_TRUE(tmcl_checksum_ok(minus_one));

  Ttrinamic_control_form w;
  w.current_position = 2560;
  EXPECT_FLOAT_EQ(w.glass_position_mm(), 1010.0f);
  EXPECT_FLOAT_EQ(w.position_from_glass_position_mm(1013.0f), 3328.0f);
}

TEST(Trinamic, CommandsOriginSearchAndFailuresAgainstTheModule) {
  register_test_sensor();
  pty_pair pty("tmcl");
  ASSERT_TRUE(pty.ready());
  tmcl_module module;
  the_module = &module;
  pty.start_simulator([&](const std::string& c) { return module(c); });

  nv_spectrometer_list list;
  auto* t = dynamic_cast<trinamic_traverse*>(list.new_item("Trinamic traverse"));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(list.new_item("Test colour sensor"), nullptr);
  ASSERT_NE(list.new_item("Test OPC client"), nullptr);
  Ttrinamic_control_form& w = *t->trinamic_traverse_control_form;
  EXPECT_EQ(w.my_spectrometer_list, &list);
  w.port_name = pty.device_end;
  w.reply_timeout_ms = 500;
  w.opc_client_object = "opc1";
  ASSERT_TRUE(w.initialize());
  EXPECT_EQ(w.state, Ttrinamic_control_form::connection_state::active);
  {
    std::lock_guard lock(module.m);
    EXPECT_EQ(module.speed, 200000);
    EXPECT_EQ(module.acceleration, 10000);
  }

  // A move before the origin is known: error 1, nothing sent.
  pty.clear_received();
  EXPECT_TRUE(list.object_command("trinamic TRAVERSE", "move to position, 500"));
  EXPECT_EQ(w.error_code, 1);
  EXPECT_EQ(module.where(), 50000);
  EXPECT_TRUE(pty.received().empty());

  // The origin search walks onto the marker to within the search threshold.
  w.search_threshold_field = "1000";
  EXPECT_TRUE(list.object_command("Trinamic traverse", "find origin"));
  EXPECT_TRUE(w.origin_searched);
  EXPECT_EQ(w.state, Ttrinamic_control_form::connection_state::ready);
  EXPECT_NEAR(w.trinamic_offset, static_cast<float>(marker), 2000.0f);
  const float origin = w.trinamic_offset;

  // Moves are relative to the origin; the glass position in mm rounds to
  // whole millimetres, and "... and wait" is not also taken as the plain move.
  w.error_code = 0;
  EXPECT_TRUE(list.object_command("Trinamic traverse", "move to position, 500"));
  EXPECT_EQ(module.where(), static_cast<std::int32_t>(std::lround(origin + 500.0f)));
  {
    std::lock_guard lock(module.m);
    module.commands.clear();
  }
  EXPECT_TRUE(list.object_command("Trinamic traverse", "move to glass position and wait, 1012.7"));
  EXPECT_EQ(module.where(), static_cast<std::int32_t>(std::lround(origin + 3328.0f)));
  {
    std::lock_guard lock(module.m);
    int moves = 0;
    for (const auto& f : module.commands) moves += f[1] == 4;
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(module.commands.back()[1], 6);  // the wait polls the position-reached flag
  }
  float v = 0;
  EXPECT_TRUE(t->evaluate_request("position_mm", v));
  EXPECT_NEAR(v, 1013.0f, 1e-3);
  EXPECT_EQ(w.reply_labels[4], std::to_string(module.where()));

  // The OPC forwards write through the client named in the window.
  EXPECT_TRUE(list.object_command("Trinamic traverse", "opc send position, Line.Position"));
  EXPECT_TRUE(list.object_command("Trinamic traverse", "opc send error code, Line.Error"));
  EXPECT_TRUE(list.object_command("Trinamic traverse", "opc send status, Line.Ready"));
  ASSERT_NE(the_opc, nullptr);
  EXPECT_EQ(the_opc->writes, (std::vector<std::string>{"Line.Position=1013", "Line.Error=0", "Line.Ready=true"}));

  // A module that stops answering, answers short or garbled: no position,
  // the labels show "---", the request answers 0 and nothing hangs.
  for (auto mode : {tmcl_module::mode::silent, tmcl_module::mode::short_reply, tmcl_module::mode::bad_checksum}) {
    {
      std::lock_guard lock(module.m);
      module.answer = mode;
    }
    EXPECT_FALSE(w.get_position());
    EXPECT_EQ(w.reply_labels[0], "---");
    EXPECT_EQ(w.reply_labels[4], "---");
    EXPECT_TRUE(t->evaluate_request("position", v));
    EXPECT_EQ(v, 0.0f);
  }
  // With safety checks a wait that times out sets error 2.
  w.safety_checks = true;
  w.wait_for_position_reached(300, 100);
  EXPECT_EQ(w.error_code, 2);

  // Reconnect: the port is closed and opened again; the module talks.
  w.disconnect();
  EXPECT_EQ(w.state, Ttrinamic_control_form::connection_state::closed);
  EXPECT_FALSE(w.get_position());
  {
    std::lock_guard lock(module.m);
    module.answer = tmcl_module::mode::normal;
  }
  ASSERT_TRUE(w.initialize());
  EXPECT_EQ(w.state, Ttrinamic_control_form::connection_state::ready);
  ASSERT_TRUE(w.get_position());
  EXPECT_NEAR(w.current_position, 3328.0f, 1.0f);
  the_module = nullptr;
}

TEST(Trinamic, StorageByGenerationAndAPortThatDoesNotOpen) {
  struct row {
    float generation;
    float factor;
    const char* opc;
  };
  for (const row r : {row{4.23f, 0.00390625f, ""}, row{4.9f, 0.5f, "opc1"}}) {
    trinamic_traverse a;
    Ttrinamic_control_form& w = *a.trinamic_traverse_control_form;
    w.glass_position_mm_factor = 0.5f;
    w.opc_client_object = "opc1";
    w.opc_tag_ready = "ready";
    w.speed_field = "1234";
    w.comm_port_index = 20;  // the empty entry: loading opens nothing
    program_object_version = r.generation;
    object_stream s;
    a.store_config(s);
    s.seek(0);
    file_object_version = r.generation;
    trinamic_traverse b;
    b.load_config(s);
    EXPECT_TRUE(s.at_end()) << r.generation;
    const Ttrinamic_control_form& x = *b.trinamic_traverse_control_form;
    EXPECT_EQ(x.max_positioning_speed, 1234);
    EXPECT_FLOAT_EQ(x.glass_position_mm_factor, r.factor);
    EXPECT_FLOAT_EQ(x.glass_position_mm_offset, 1000.0f);
    EXPECT_EQ(x.opc_client_object, r.opc);
    EXPECT_EQ(x.state, Ttrinamic_control_form::connection_state::closed);
  }
  program_object_version = current_object_generation;
  file_object_version = current_object_generation;
  trinamic_traverse t;
  t.trinamic_traverse_control_form->port_name = "/nonexistent/tty";
  EXPECT_FALSE(t.trinamic_traverse_control_form->initialize());
  EXPECT_FALSE(t.trinamic_traverse_control_form->get_position());
}
