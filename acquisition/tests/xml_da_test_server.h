/*
 * Incoming bytes collect in a buffer per connection until the header and the announced body are
 * complete; then the current mode decides what goes back. In normal mode the body text alone
 * selects the operation, and the SOAP reply is put together from the item and stamp maps. A Write
 * changes the item map, so later Reads see the new value. There are no locks: requests are handled
 * in slots, so the event loop of the server's thread must run, and the public fields belong to
 * that thread.
 */
#pragma once
// A small OPC XML-DA server on loopback for the tests: GetStatus, Read,
// Write and Browse over HTTP on a few items; it can fall silent, answer
// with something that is no XML, or answer without end (flood: blanks of
// no announced length, sent as fast as they are taken, up to 1 GiB).

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

// An XML-DA server of a few items: GetStatus, Read and Write over HTTP.
class xml_da_server : public QObject {
 public:
  std::map<std::string, std::string> items{{"Line.Speed", "245.5"}, {"Line.Ready", "false"}, {"Line.Count", "7"}};
  // Timestamp text by item name; an item without an entry is sent with an empty Timestamp.
  std::map<std::string, std::string> stamps;
  std::vector<std::string> writes;
  // Looked at once per complete request, so a change takes effect with the next request and does
  // not end a flood already running.
  enum class mode { normal, silent, garbled, flood } how = mode::normal;
  // Bytes queued by all floods together; nothing here resets it, so the 1 GiB limit is shared by
  // the connections.
  qint64 flood_sent = 0;

  xml_da_server() {
    // Port 0 lets the system choose a free port, which url() and port() then report.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        auto* buffer = new QByteArray;
        // One request may arrive in several pieces, so each call appends and returns until all of
        // it is there.
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          const int head = buffer->indexOf("\r\n\r\n");
          if (head < 0) return;
          const std::regex length("Content-Length: *([0-9]+)", std::regex::icase);
          std::smatch m;
          const std::string header = buffer->left(head).toStdString();
          const std::size_t n = std::regex_search(header, m, length) ? std::stoul(m[1]) : 0;
          // With the blank line at offset 100 and a length of 50, 154 bytes are needed; without a
          // length header the body counts as empty.
          if (static_cast<std::size_t>(buffer->size()) < head + 4 + n) return;
          const std::string body = buffer->mid(head + 4, static_cast<qsizetype>(n)).toStdString();
          buffer->clear();
          // The connection stays open, so the client sees neither data nor an end.
          if (how == mode::silent) return;
          if (how == mode::flood) {
            const QByteArray head("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n");
            s->write(head);
            const auto more = [this, s] {
              const QByteArray chunk(1 << 20, ' ');
              // Stops queueing at about 4 MiB unsent, which bounds memory here; bytesWritten
              // resumes it as the client reads.
              while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 4 * chunk.size() &&
                     flood_sent < (qint64{1} << 30)) {
                s->write(chunk);
                flood_sent += chunk.size();
              }
            };
            QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
            more();
            return;
          }
          const std::string reply = how == mode::garbled ? std::string("<<<not xml") : answer(body);
          const std::string http = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                   std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply;
          s->write(http.data(), static_cast<qint64>(http.size()));
          // Closes only after the queued reply has been sent.
          s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
          delete buffer;
          // The socket is still emitting this signal, so its deletion waits for the event loop.
          s->deleteLater();
        });
      }
    });
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/opc"; }
  // Ends listening only; read port() beforehand if reopen() is to use the same one.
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
    // Group 1 is the name and group 4 the value text, which is empty for an element without a
    // Value.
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
    if (body.find("<Browse") != std::string::npos) {
      // The item names are a tree at their dots: "Line" holds "Line.Speed".
      const std::regex branch("ItemName=\"([^\"]*)\"");
      std::smatch b;
      const std::string below = std::regex_search(body, b, branch) ? std::string(b[1]) : std::string();
      const std::string prefix = below.empty() ? below : below + ".";
      std::string list;
      std::vector<std::string> seen;
      // At the root, "Line.Speed" gives the branch "Line", listed once for its three items; below
      // "Line" it gives the leaf "Speed".
      for (const auto& [name, value] : items) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const std::size_t dot = rest.find('.');
        const std::string own = rest.substr(0, dot);
        if (std::find(seen.begin(), seen.end(), own) != seen.end()) continue;
        seen.push_back(own);
        const bool leaf = dot == std::string::npos;
        list += "<Elements Name=\"" + own + "\" ItemPath=\"\" ItemName=\"" + prefix + own + "\" IsItem=\"" +
                (leaf ? "true" : "false") + "\" HasChildren=\"" + (leaf ? "false" : "true") + "\"/>";
      }
      return head + "<BrowseResponse" + ns + ">" + list + "</BrowseResponse>" + tail;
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

