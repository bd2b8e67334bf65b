// The OPC client against a small OPC XML-DA server on loopback: connect,
// subscribed reads and the data change, integer and Boolean writes, the
// requests, a server that stops answering, a garbled answer, a reconnect,
// and a configuration that reconnects after loading.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <regex>

#include "acquisition/nv_spectrometer_list_unit.h"
#include "acquisition/opc_client_unit.h"
#include "core/generations.h"
#include "core/object_stream.h"
#include "core/tests/qt_test_environment.h"

namespace {

[[maybe_unused]] const auto* const qt_env =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QCoreApplication>("test_opc_client"));

// An XML-DA server of a few items: GetStatus, Read and Write over HTTP.
class xml_da_server : public QObject {
 public:
  std::map<std::string, std::string> items{{"Line.Speed", "245.5"}, {"Line.Ready", "false"}, {"Line.Count", "7"}};
  std::map<std::string, std::string> stamps;
  std::vector<std::string> writes;
  enum class mode { normal, silent, garbled } how = mode::normal;

  xml_da_server() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        auto* buffer = new QByteArray;
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          const int head = buffer->indexOf("\r\n\r\n");
          if (head < 0) return;
          const std::regex length("Content-Length: *([0-9]+)", std::regex::icase);
          std::smatch m;
          const std::string header = buffer->left(head).toStdString();
          const std::size_t n = std::regex_search(header, m, length) ? std::stoul(m[1]) : 0;
          if (static_cast<std::size_t>(buffer->size()) < head + 4 + n) return;
          const std::string body = buffer->mid(head + 4, static_cast<qsizetype>(n)).toStdString();
          buffer->clear();
          if (how == mode::silent) return;
          const std::string reply = how == mode::garbled ? std::string("<<<not xml") : answer(body);
          const std::string http = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                   std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply;
          s->write(http.data(), static_cast<qint64>(http.size()));
          s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
          delete buffer;
          s->deleteLater();
        });
      }
    });
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/opc"; }
  void close() { server_.close(); }
  void reopen(quint16 port) { server_.listen(QHostAddress::LocalHost, port); }
  quint16 port() const { return server_.serverPort(); }

 private:
  std::string answer(const std::string& body) {
    const std::string head =
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>";
    const std::string tail = "</soap:Body></soap:Envelope>";
    const std::string ns = " xmlns=\"http://opcfoundation.org/webservices/XMLDA/1.0/\"";
    if (body.find("<GetStatus") != std::string::npos)
      return head + "<GetStatusResponse" + ns + "><Status><StatusInfo>OK</StatusInfo></Status></GetStatusResponse>" + tail;
    const std::regex item("<Items ItemName=\"([^\"]*)\"(/>|>(<Value[^>]*>([^<]*)</Value>)?)");
    if (body.find("<Read") != std::string::npos) {
      std::string list;
      for (auto it = std::sregex_iterator(body.begin(), body.end(), item); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        list += "<Items ItemName=\"" + name + "\" Timestamp=\"" + stamps[name] + "\"><Value>" + items[name] +
                "</Value><Quality/></Items>";
      }
      return head + "<ReadResponse" + ns + "><RItemList>" + list + "</RItemList></ReadResponse>" + tail;
    }
    if (body.find("<Write") != std::string::npos) {
      for (auto it = std::sregex_iterator(body.begin(), body.end(), item); it != std::sregex_iterator(); ++it) {
        items[(*it)[1]] = (*it)[4];
        writes.push_back(std::string((*it)[1]) + "=" + std::string((*it)[4]));
      }
      return head + "<WriteResponse" + ns + "/>" + tail;
    }
    return head + "<Fault/>" + tail;
  }
  QTcpServer server_;
};

}  // namespace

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
