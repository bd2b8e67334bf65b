// The Corvus x-y table against a controller simulator on the other end of a
// socat pseudo-terminal pair: moves in user coordinates, position answers
// whole, in chunks, garbled and missing, and a reconnect.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "acquisition/corvus_xy_table.h"
#include "acquisition/device_list.h"
#include "acquisition/tests/pty_pair.h"
#include "core/generations.h"
#include "core/object_stream.h"

namespace {

// A Corvus controller: answers "p" with its position, takes "x y m" moves.
struct corvus_simulator {
  std::mutex m;
  float x = 0, y = 0;
  std::string position_answer;  // when set, the answer to "p" instead of x y
  bool silent = false;
  std::string line;
  std::string operator()(const std::string& chunk) {
    std::lock_guard lock(m);
    line += chunk;
    std::string reply;
    std::size_t end;
    while ((end = line.find("\r\n")) != std::string::npos) {
      const std::string cmd = line.substr(0, end);
      line.erase(0, end + 2);
      if (silent) continue;
      if (cmd == "p") {
        reply += position_answer.empty() ? std::to_string(x) + " " + std::to_string(y) + "\r\n" : position_answer;
      } else if (cmd.size() > 2 && cmd.substr(cmd.size() - 2) == " m") {
        std::sscanf(cmd.c_str(), "%f %f", &x, &y);
      }
    }
    return reply;
  }
};

}  // namespace

TEST(Corvus, MovesPositionsAndFailuresAgainstTheSimulator) {
  pty_pair pty("corvus");
  ASSERT_TRUE(pty.ready());
  corvus_simulator sim;
  pty.start_simulator([&](const std::string& c) { return sim(c); });
  nv_spectrometer_list list;
  auto* table = dynamic_cast<micos_corvus_x_y_table*>(list.new_item("Micos corvus x-y-table"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->name, "MICOS x-y-table");
  Tcorvus_control_form& w = *table->corvus_control;
  EXPECT_EQ(w.my_spectrometer_list, &list);
  w.port_name = pty.device_end;
  ASSERT_TRUE(w.initialize());

  w.user_origin_x = 10;
  w.user_origin_y = 20;
  EXPECT_TRUE(list.object_command("micos x-y-table", "Go to user position, 5 7.5"));
  EXPECT_FLOAT_EQ(list.table_position_x("MICOS x-y-table"), 5.0f);
  for (int i = 0; i < 100 && pty.received().find("15.00 27.50 m\r\n") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(pty.received().find("15.00 27.50 m\r\n"), std::string::npos);

  struct row {
    const char* answer;
    float x, y;
  };
  for (const row& r : {row{"12.5 -3\r\n", 12.5f, -3.0f}, row{"#?!\r\n", 0.0f, 0.0f}, row{"7 junk\r\n", 7.0f, 0.0f}}) {
    {
      std::lock_guard lock(sim.m);
      sim.position_answer = r.answer;
    }
    EXPECT_TRUE(table->object_command("MICOS x-y-table", "get position"));
    EXPECT_FLOAT_EQ(w.current_position_x, r.x) << r.answer;
    EXPECT_FLOAT_EQ(w.current_position_y, r.y) << r.answer;
    EXPECT_NE(w.memo.back(), "Time out occurred ...");
  }
  // A device that stops answering: the time-out line and no hang.
  {
    std::lock_guard lock(sim.m);
    sim.silent = true;
  }
  w.send_command("p");
  w.wait_for_response(300);
  EXPECT_EQ(w.memo.back(), "Time out occurred ...");
  // Reconnect: the port is closed and opened again, the controller talks.
  w.disconnect();
  EXPECT_FALSE(w.connection_active);
  {
    std::lock_guard lock(sim.m);
    sim.silent = false;
    sim.position_answer = "1.25 2.5\r\n";
  }
  ASSERT_TRUE(w.initialize());
  w.get_current_position();
  EXPECT_FLOAT_EQ(w.current_position_y, 2.5f);
  EXPECT_FLOAT_EQ(table->corvus_control->user_position_x(), 1.25f - 10.0f);
}

TEST(Corvus, AnAnswerInTwoChunksIsKeptWhole) {
  pty_pair pty("corvus2");
  ASSERT_TRUE(pty.ready());
  // The first chunk is written before the flag is raised, so the second
  // one can never overtake it however loaded the machine is.
  std::atomic<bool> first_chunk_sent{false};
  const auto write_to_device = [&](const char* text) {
    int fd = open(pty.simulator_end.c_str(), O_RDWR | O_NOCTTY);
    (void)!write(fd, text, std::strlen(text));
    close(fd);
  };
  pty.start_simulator([&](const std::string& c) -> std::string {
    if (c.find("p\r\n") == std::string::npos) return {};
    write_to_device("12.");  // the rest follows below
    first_chunk_sent = true;
    return {};
  });
  micos_corvus_x_y_table table;
  Tcorvus_control_form& w = *table.corvus_control;
  w.port_name = pty.device_end;
  ASSERT_TRUE(w.initialize());
  std::thread rest([&] {
    for (int i = 0; i < 300 && !first_chunk_sent; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    write_to_device("5 4\r\n");
  });
  w.get_current_position();
  rest.join();
  EXPECT_FLOAT_EQ(w.current_position_x, 12.5f);
  EXPECT_FLOAT_EQ(w.current_position_y, 4.0f);
}

TEST(Corvus, StorageByGenerationAndAPortThatDoesNotOpen) {
  for (float g : {4.8f, 4.9f}) {
    micos_corvus_x_y_table a;
    a.corvus_control->user_origin_x = 3;
    a.corvus_control->speed_field = "1234";
    a.corvus_control->opc_tag_ready = "ready";
    a.corvus_control->comm_port_index = 20;  // the empty entry: loading opens nothing
    program_object_version = g;
    object_stream s;
    a.store_config(s);
    s.seek(0);
    file_object_version = g;
    micos_corvus_x_y_table b;
    b.load_config(s);
    EXPECT_TRUE(s.at_end());
    EXPECT_EQ(b.corvus_control->max_positioning_speed, 1234);
    EXPECT_EQ(b.corvus_control->opc_tag_ready, "ready");
    EXPECT_EQ(b.corvus_control->user_origin_x, g > 4.85f ? 3.0f : 0.0f);
  }
  program_object_version = current_object_generation;
  file_object_version = current_object_generation;
  micos_corvus_x_y_table t;
  t.corvus_control->port_name = "/nonexistent/tty";
  EXPECT_FALSE(t.corvus_control->initialize());
  t.corvus_control->get_current_position();  // nothing open: no wait, no hang
  EXPECT_FALSE(t.corvus_control->connection_active);
}

// A file of an older generation gives the table the defaults of the fields it
// lacks, also when it is loaded over a table that had others (as the
// traverse, which stores the same settings, always did).
TEST(Corvus, AnOlderFileGivesTheDefaultsOfWhatItLacks) {
  micos_corvus_x_y_table old;
  old.corvus_control->comm_port_index = 20;  // the empty entry: loading opens nothing
  program_object_version = 4.2f;
  object_stream s;
  old.store_config(s);
  s.seek(0);
  micos_corvus_x_y_table b;
  Tcorvus_control_form& w = *b.corvus_control;
  w.position_range = 7.0f;
  w.color_sensor_name = "other";
  w.position_reference_value = 0.9f;
  w.sensor_intensity_threshold = 1.0f;
  w.glass_position_mm_factor = 2.0f;
  w.opc_client_object = "opc";
  w.opc_tag_ready = "ready";
  file_object_version = 4.2f;
  b.load_config(s);
  program_object_version = current_object_generation;
  file_object_version = current_object_generation;
  EXPECT_TRUE(s.at_end());
  EXPECT_FLOAT_EQ(w.position_range, 400000.0f);
  EXPECT_EQ(w.color_sensor_name, "cs");
  EXPECT_FLOAT_EQ(w.position_reference_value, 0.5f);
  EXPECT_FLOAT_EQ(w.sensor_intensity_threshold, 5000.0f);
  EXPECT_FLOAT_EQ(w.glass_position_mm_factor, 0.00390625f);
  EXPECT_EQ(w.opc_client_object, "");
  EXPECT_EQ(w.opc_tag_ready, "");
  EXPECT_EQ(w.comm_port_index, 20);
}

// The ports both stages offer and the device each entry opens on this system.
TEST(Corvus, StagePortsOpenTheSystemDeviceOfTheirEntry) {
  const auto& ports = stage_port_list();
  ASSERT_EQ(ports.size(), 21u);
  EXPECT_EQ(ports.front(), "COM1");
  EXPECT_EQ(ports[9], "\\\\.\\COM10");
  EXPECT_EQ(ports.back(), "");
  const struct {
    std::string port_name;
    std::int32_t index;
    std::string device;
  } cases[] = {
      {"", 0, "/dev/ttyS0"},        {"", 5, "/dev/ttyS5"},  {"", 10, "/dev/ttyS10"},
      {"", 20, ""},                 {"", 21, ""},           {"", -1, ""},
      {"/dev/pts/7", 3, "/dev/pts/7"},  // a device path given takes the entry's place
  };
  for (const auto& c : cases)
    EXPECT_EQ(stage_port_path(c.port_name, c.index), c.device) << c.port_name << " " << c.index;
}
