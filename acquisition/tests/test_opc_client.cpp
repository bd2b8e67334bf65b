// The OPC client against a small OPC XML-DA server on loopback: connect,
// subscribed reads and the data change, integer and Boolean writes, the
// requests, a server that stops answering, a garbled answer, a reconnect,
// and a configuration that reconnects after loading.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "acquisition/device_list.h"
#include "acquisition/opc_client.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/tests/qt_test_environment.h"
#include "acquisition/tests/xml_da_test_server.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QCoreApplication>("test_opc_client"));

}  // namespace

// A server that answers without end: the answer is cut off at its limit
// and the request fails with the reason, long before the time out.
TEST(OpcClient, AnAnswerWithoutEndIsCutOffAtItsLimit) {
  xml_da_server server;
  server.how = xml_da_server::mode::flood;
  opc_xml_da_connection connection;
  connection.url = server.url();
  connection.time_out_ms = 60000;
  EXPECT_FALSE(connection.get_status());
  EXPECT_EQ(connection.last_error, "the answer is larger than 16 MB");
  EXPECT_LT(server.flood_sent, qint64{256} << 20);
}

TEST(OpcClient, ReadsWritesRequestsAndFailures) {
  xml_da_server server;
  nv_spectrometer_list list;
  auto* d = dynamic_cast<opc_client*>(list.new_item("OPC client"));
  ASSERT_NE(d, nullptr);
  Topc_client_form& w = *d->opc_form;
  w.server.time_out_ms = 500;
  // Without a server name: the message and no connection.
  w.connect();
  EXPECT_FALSE(w.active);
  w.opc_server_name = server.url();
  w.add_items({"Line.Speed", "Line.Ready", "Line.Count"});
  w.nick_name = "speed";
  EXPECT_TRUE(list.object_command("opc CLIENT", "connect"));
  ASSERT_TRUE(w.active);
  EXPECT_EQ(w.log_memo.back(), "connected to server " + server.url());
  ASSERT_TRUE(w.poll());
  EXPECT_EQ(w.values_memo.size(), 3u);
  EXPECT_FLOAT_EQ(w.last_value, 245.5f);
  float v = 0;
  EXPECT_TRUE(d->evaluate_request("speed of line 1", v));
  EXPECT_FLOAT_EQ(v, 245.5f);
  EXPECT_TRUE(d->evaluate_request("line.count", v));
  EXPECT_FLOAT_EQ(v, 7.0f);
  EXPECT_FALSE(d->evaluate_request("nothing", v));
  // Only changed items are a data change.
  server.items["Line.Count"] = "8";
  ASSERT_TRUE(w.poll());
  EXPECT_EQ(w.values_memo[0].rfind("Line.Count,   8", 0), 0u);
  // Writes: through the list, by script, an unknown item writes nothing.
  list.opc_send_integer("OPC client", "line.count", 42);
  list.opc_send_boolean("OPC client", "Line.Ready", true);
  EXPECT_TRUE(d->object_command("OPC client", "send integer, Line.Count, many"));
  EXPECT_FALSE(w.write_integer("Other.Item", 1));
  EXPECT_EQ(server.writes, (std::vector<std::string>{"Line.Count=42", "Line.Ready=true", "Line.Count=0"}));
  EXPECT_TRUE(d->object_command("OPC client", "anything at all"));
  // Paused: no reads.
  d->object_command("OPC client", "pause listening");
  EXPECT_FALSE(w.poll());
  d->object_command("OPC client", "continue listening");
  // A server that stops answering and a garbled answer: the read fails in
  // its time and the values stay.
  server.how = xml_da_server::mode::silent;
  EXPECT_FALSE(w.poll());
  server.how = xml_da_server::mode::garbled;
  EXPECT_FALSE(w.poll());
  EXPECT_FLOAT_EQ(w.last_value, 245.5f);
  // Reconnect after the server went away and came back.
  const quint16 port = server.port();
  server.close();
  w.disconnect();
  w.connect();
  EXPECT_FALSE(w.active);
  server.how = xml_da_server::mode::normal;
  server.reopen(port);
  w.connect();
  EXPECT_TRUE(w.active);
  server.items["Line.Speed"] = "250";
  ASSERT_TRUE(w.poll());
  EXPECT_FLOAT_EQ(w.last_value, 250.0f);
}

TEST(OpcClient, AConfigurationSavedWhileConnectedReconnectsAfterLoading) {
  xml_da_server server;
  opc_client a;
  a.opc_form->opc_server_name = server.url();
  a.opc_form->add_items({"Line.Count", "Line.Speed"});
  a.opc_form->connect();
  ASSERT_TRUE(a.opc_form->active);
  program_object_version = current_object_generation;
  object_stream s;
  a.store_config(s);
  s.seek(0);
  file_object_version = current_object_generation;
  opc_client b;
  b.load_config(s);
  EXPECT_TRUE(s.at_end());
  EXPECT_TRUE(b.opc_form->active);
  EXPECT_EQ(b.opc_form->my_selected_items, (std::vector<std::string>{"Line.Count", "Line.Speed"}));
  EXPECT_EQ(b.opc_form->opc_parameter_name, "Line.Count");
  ASSERT_TRUE(b.opc_form->poll());
  EXPECT_FLOAT_EQ(b.opc_form->last_value, 7.0f);
}

TEST(OpcClient, BrowsesTheServersBranchesAndItems) {
  xml_da_server server;
  opc_xml_da_connection c;
  c.url = server.url();
  c.time_out_ms = 500;
  std::vector<opc_browse_element> root;
  ASSERT_TRUE(c.browse("", "", root));
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].name, "Line");
  EXPECT_FALSE(root[0].is_item);
  EXPECT_TRUE(root[0].has_children);
  std::vector<opc_browse_element> line;
  ASSERT_TRUE(c.browse(root[0].item_path, root[0].item_name, line));
  ASSERT_EQ(line.size(), 3u);
  for (const auto& e : line) {
    EXPECT_TRUE(e.is_item);
    EXPECT_EQ(e.item_name, "Line." + e.name);
  }
  // A garbled answer: the browse fails and the elements stay.
  server.how = xml_da_server::mode::garbled;
  EXPECT_FALSE(c.browse("", "Line", line));
  EXPECT_EQ(c.last_error, "no XML-DA browse response");
  EXPECT_EQ(line.size(), 3u);
}
