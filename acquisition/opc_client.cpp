/*
 * Talks to an OPC XML-DA server by SOAP over HTTP and offers the values read as a device's
 * answers. Requests pass through one blocking call; free functions parse the status, read and
 * browse answers. Topc_client_form must connect before poll reads the selected items; poll
 * compares them with the previous reading and passes the changed ones to data_change, which fills
 * the memo and the last value. opc_client owns the form, maps text commands to it and answers
 * requests from that stored state without contacting the server. Loading a configuration can
 * reconnect by itself.
 */
#include "acquisition/opc_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <cstdio>
#include <mutex>

#include "core/generations.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/xml_text.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"

namespace {

// Used both as the XML namespace of the requests and as the start of the SOAPAction header. The
// closing slash matters, because call appends the action name directly.
constexpr const char* xml_da_namespace = "http://opcfoundation.org/webservices/XMLDA/1.0/";
// The largest answer taken: the status, values or branches of a server are
// a few kilobytes; a larger answer is cut off, not held.
constexpr qint64 max_answer_bytes = qint64{16} << 20;

// The xsi and xsd prefixes declared here are used by write for the value's type. body goes in as
// it is, so callers must escape the texts they put into it.
std::string envelope(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                     "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>") +
         body + "</soap:Body></soap:Envelope>";
}

}  // namespace

// ----- the XML-DA connection -----

opc_xml_da_connection::opc_xml_da_connection() = default;
// Defined here, where QNetworkAccessManager is a complete type, as destroying network_ requires.
opc_xml_da_connection::~opc_xml_da_connection() = default;

// Posts one request and waits for it in a local event loop, so the caller blocks while other Qt
// events, timers included, are still handled and may run code that reaches this object again. On
// failure last_error says why and response is left untouched. time_out_ms limits the whole
// exchange, not only the connecting.
bool opc_xml_da_connection::call(const std::string& action, const std::string& body, std::string& response) {
  last_error.clear();
  const QUrl address(QString::fromStdString(url));
  if (!address.isValid() || address.scheme() != QStringLiteral("http")) {
    last_error = "no server address";
    return false;
  }
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=utf-8"));
  request.setRawHeader("SOAPAction", QByteArray("\"") + xml_da_namespace + action.c_str() + "\"");
  const std::string text = envelope(body);
  QNetworkReply* reply = network_->post(request, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  bool too_large = false;
  // Checked while data arrives, so an oversized answer is stopped early. A length the server does
  // not announce is reported as -1 and passes the second test, leaving the received count to
  // decide. abort makes the reply finish, which ends the loop; too_large keeps a further progress
  // signal from aborting again.
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 announced) {
    if (too_large || (received <= max_answer_bytes && announced <= max_answer_bytes)) return;
    too_large = true;
    reply->abort();
  });
  timer.start(time_out_ms);
  // A reply that has already finished would not signal again, and the loop would then run until
  // the timer ends it.
  if (!reply->isFinished()) loop.exec();
  bool ok = false;
  // Tested first, because an aborted reply also carries a network error, whose text would hide the
  // real cause.
  if (too_large) {
    last_error = "the answer is larger than " + std::to_string(max_answer_bytes >> 20) + " MB";
  } else if (!reply->isFinished()) {
    last_error = "time out";
    reply->abort();
  } else if (reply->error() != QNetworkReply::NoError) {
    last_error = reply->errorString().toStdString();
  } else {
    const QByteArray data = reply->readAll();
    response.assign(data.constData(), static_cast<std::size_t>(data.size()));
    ok = true;
  }
  // Deletion is left to the event loop, as Qt asks for replies, so that the reply is not destroyed
  // while its own signals are being handled.
  reply->deleteLater();
  return ok;
}

// name() leaves out the namespace prefix, so the server may choose its own. The loop runs on to
// the end after a match, so that a truncated answer shows up as an error and does not count as a
// status.
bool opc_status_response(const std::string& response) {
  QXmlStreamReader xml(QByteArray::fromStdString(response));
  bool status = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QStringLiteral("GetStatusResponse")) status = true;
  }
  return status && !xml.hasError();
}

// Collects into a local list and replaces values only when the XML is well formed and holds a
// ReadResponse; a response without items is still a success and empties the list.
bool opc_read_response(const std::string& response, std::vector<opc_item_value>& values) {
  std::vector<opc_item_value> result;
  bool in_response = false;
  QXmlStreamReader xml(QByteArray::fromStdString(response));
  opc_item_value* current = nullptr;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto name = xml.name();
    if (name == QStringLiteral("ReadResponse")) in_response = true;
    if (!in_response) continue;
    if (name == QStringLiteral("Items")) {
      result.emplace_back();
      // Taken anew after each emplace_back, since growth of the vector can move its elements.
      current = &result.back();
      current->name = xml.attributes().value(QStringLiteral("ItemName")).toString().toStdString();
      current->time_stamp = xml.attributes().value(QStringLiteral("Timestamp")).toString().toStdString();
    } else if (name == QStringLiteral("Value") && current) {
      // readElementText also steps to the closing tag. A Value with child elements is an error to
      // the reader, so the whole answer is then refused.
      current->text = xml.readElementText().toStdString();
      bool ok = false;
      current->number = QString::fromStdString(current->text).toDouble(&ok);
      current->is_number = ok;
      if (lower_case(current->text) == "true") current->number = 1.0, current->is_number = true;
      if (lower_case(current->text) == "false") current->number = 0.0, current->is_number = true;
    }
  }
  if (xml.hasError() || !in_response) return false;
  values = std::move(result);
  return true;
}

// Works like opc_read_response and leaves elements untouched on failure. Each Elements tag makes
// one entry, from its attributes alone.
bool opc_browse_response(const std::string& response, std::vector<opc_browse_element>& elements) {
  std::vector<opc_browse_element> result;
  bool in_response = false;
  QXmlStreamReader xml(QByteArray::fromStdString(response));
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto name = xml.name();
    if (name == QStringLiteral("BrowseResponse")) in_response = true;
    if (!in_response || name != QStringLiteral("Elements")) continue;
    const QXmlStreamAttributes a = xml.attributes();
    // A missing attribute yields an empty text and so counts as false.
    const auto flag = [&a](const char* key) {
      return a.value(QString::fromLatin1(key)).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    };
    opc_browse_element e;
    e.name = a.value(QStringLiteral("Name")).toString().toStdString();
    e.item_name = a.value(QStringLiteral("ItemName")).toString().toStdString();
    e.item_path = a.value(QStringLiteral("ItemPath")).toString().toStdString();
    e.is_item = flag("IsItem");
    e.has_children = flag("HasChildren");
    // Gives the entry a name to show when the server sent only its item name.
    if (e.name.empty()) e.name = e.item_name;
    result.push_back(std::move(e));
  }
  if (xml.hasError() || !in_response) return false;
  elements = std::move(result);
  return true;
}

// last_error tells two failures apart: call fills it when the exchange failed, and the text set
// here means that something answered, but not with an XML-DA status.
bool opc_xml_da_connection::get_status() {
  std::string response;
  if (!call("GetStatus", std::string("<GetStatus xmlns=\"") + xml_da_namespace + "\"/>", response)) return false;
  if (opc_status_response(response)) return true;
  last_error = "no XML-DA status";
  return false;
}

bool opc_xml_da_connection::read(const std::vector<std::string>& items, std::vector<opc_item_value>& values) {
  // Both options are needed: the returned names tie each value to its item in poll and
  // data_change, and the time stamps are part of poll's test for a change.
  std::string body = std::string("<Read xmlns=\"") + xml_da_namespace +
                     "\"><Options ReturnItemTime=\"true\" ReturnItemName=\"true\"/><ItemList>";
  // A name may contain characters such as & or a quote, which would break the attribute unless
  // escaped.
  for (const auto& item : items) body += "<Items ItemName=\"" + xml_escaped(item) + "\"/>";
  body += "</ItemList></Read>";
  std::string response;
  if (!call("Read", body, response)) return false;
  if (!opc_read_response(response, values)) {
    last_error = "no XML-DA read response";
    return false;
  }
  return true;
}

bool opc_xml_da_connection::browse(const std::string& item_path, const std::string& item_name,
                                   std::vector<opc_browse_element>& elements) {
  const std::string body = std::string("<Browse xmlns=\"") + xml_da_namespace + "\" ItemPath=\"" + xml_escaped(item_path) +
                           "\" ItemName=\"" + xml_escaped(item_name) +
                           "\" BrowseFilter=\"all\" ReturnAllProperties=\"false\" ReturnPropertyValues=\"false\" "
                           "ReturnErrorText=\"true\"/>";
  std::string response;
  if (!call("Browse", body, response)) return false;
  if (!opc_browse_response(response, elements)) {
    last_error = "no XML-DA browse response";
    return false;
  }
  return true;
}

// type goes in as it stands, so it has to be a plain name whose prefix envelope declares, such as
// xsd:int.
bool opc_xml_da_connection::write(const std::string& item, const std::string& value, const std::string& type) {
  const std::string body = std::string("<Write xmlns=\"") + xml_da_namespace +
                           "\" ReturnValuesOnReply=\"false\"><Options/><ItemList><Items ItemName=\"" + xml_escaped(item) +
                           "\"><Value xsi:type=\"" + type + "\">" + xml_escaped(value) + "</Value></Items></ItemList></Write>";
  std::string response;
  if (!call("Write", body, response)) return false;
  if (response.find("WriteResponse") == std::string::npos) {
    last_error = "no XML-DA write response";
    return false;
  }
  return true;
}

// ----- the window -----

Topc_client_form::Topc_client_form() = default;

void Topc_client_form::update_form() {
  // The server's address follows the computer and server names.
  const std::string s = trim(opc_server_name);
  // A server name that already starts with the http scheme is taken as the full address. Otherwise
  // the two names are joined: computer "lab" and server "da/main" give host lab and path /da/main.
  server.url = s.rfind("http://", 0) == 0 ? s : "http://" + trim(opc_computer_name) + "/" + s;
}

// The first selected item is the one whose value data_change puts into last_value; with nothing
// selected the name is empty.
void Topc_client_form::get_form_values() {
  opc_parameter_name = my_selected_items.empty() ? std::string() : my_selected_items[0];
  update_form();
}

void Topc_client_form::connect() {
  if (trim(opc_server_name).empty()) {
    user_interaction_service().show_message(
        "Information", "No OPC server selected!\n\rSelect OPC Server first before you try to connect ...",
        message_kind::information);
    return;
  }
  update_form();
  // active records that a status request succeeded; each later read or write is a request of its
  // own.
  active = server.get_status();
  if (!active) {
    log_memo.push_back("could not connect to server " + opc_server_name + ": " + server.last_error);
    return;
  }
  log_memo.push_back("connected to server " + opc_server_name);
  // With no earlier reading to compare, the first poll passes on every value it receives and so
  // fills the display.
  last_read_.clear();
}

// Only local state changes; nothing is sent to the server.
void Topc_client_form::disconnect() {
  if (!active) return;
  active = false;
  last_read_.clear();
  log_memo.push_back("disconnected from server " + opc_server_name);
}

void Topc_client_form::add_items(const std::vector<std::string>& items) {
  for (const auto& item : items) {
    log_memo.push_back("Item " + item + " insert to group Group0");
    my_selected_items.push_back(item);
  }
  get_form_values();
}

void Topc_client_form::pause_listening() {
  listening = false;
  pause_button = "Continue listening";
}

void Topc_client_form::continue_listening() {
  listening = true;
  pause_button = "Pause listening";
}

// Returns true after a successful read even when nothing changed. A failed read is logged and
// leaves active and last_read_ alone, so the next poll tries again and compares with the last good
// values.
bool Topc_client_form::poll() {
  if (!active || !listening || my_selected_items.empty()) return false;
  std::vector<opc_item_value> values;
  if (!server.read(my_selected_items, values)) {
    log_memo.push_back("read failed: " + server.last_error);
    return false;
  }
  std::vector<opc_item_value> changed;
  for (const auto& v : values) {
    // A value counts as unchanged only if both text and time stamp are equal, so a fresh stamp on
    // the same text is passed on too. An item not read before has no match and counts as changed.
    bool same = false;
    for (const auto& old : last_read_)
      if (old.name == v.name) same = old.text == v.text && old.time_stamp == v.time_stamp;
    if (!same) changed.push_back(v);
  }
  last_read_ = values;
  data_change(changed);
  return true;
}

void Topc_client_form::data_change(const std::vector<opc_item_value>& changed) {
  for (std::size_t i = 0; i < changed.size(); ++i) {
    const opc_item_value& v = changed[i];
    if (v.name == opc_parameter_name) {
      opc_name_label = v.name;
      // For text that is no number this stores 0, while value_label still shows the text.
      last_value = static_cast<float>(v.number);
      value_label = v.text;
    }
    if (values_memo.size() < i + 1) values_memo.resize(i + 1);
    // evaluate_request splits this line at the commas again, name first and value second, so the
    // two must change together.
    values_memo[i] = v.name + ",   " + v.text + ",   " + v.time_stamp;
  }
}

// Only selected items can be written. Names are compared without regard to case, but the spelling
// from the list is sent. False means no match or a failed write.
bool Topc_client_form::write_integer(const std::string& item, std::int32_t value) {
  for (const auto& name : my_selected_items)
    if (lower_case(name) == lower_case(item)) return server.write(name, std::to_string(value), "xsd:int");
  return false;
}

bool Topc_client_form::write_boolean(const std::string& item, bool value) {
  for (const auto& name : my_selected_items)
    if (lower_case(name) == lower_case(item)) return server.write(name, value ? "true" : "false", "xsd:boolean");
  return false;
}

void Topc_client_form::write_test() {
  log_memo.push_back("write test");
  // Items are counted from 1 and each receives its own position: with nine selected, the eighth
  // gets 8, the ninth gets 9 and the tenth is skipped.
  for (std::int32_t i = 8; i <= 10; ++i)
    if (static_cast<std::size_t>(i) <= my_selected_items.size())
      server.write(my_selected_items[static_cast<std::size_t>(i - 1)], std::to_string(i), "xsd:int");
}

// ----- the device -----

opc_client::opc_client(void* parent_window)
    : generic_spectrometer(parent_window), opc_form(std::make_unique<Topc_client_form>()) {
  type_spec = "OPC client";
  name = type_spec;
  required_object_generation = 4.27f;
  no_spectra = 0;
  ellipsometry = false;
}

opc_client::~opc_client() = default;

void opc_client::edit() {
  // The window is made at the first call and reused afterwards; nothing is shown if none could be
  // made.
  if (!window_) window_ = create_object_window(*this);
  if (window_) window_->show();
}

// The result says only that the command was addressed to this device: true is returned for unknown
// commands as well.
bool opc_client::object_command(const std::string& object_name_text, const std::string& command) {
  if (lower_case(object_name_text) != lower_case(name)) return false;
  const std::string c = lower_case(command);
  Topc_client_form& w = *opc_form;
  if (c == "pause listening" || c == "stop listening") w.pause_listening();
  if (c == "continue listening") w.continue_listening();
  if (c == "connect") w.connect();
  // The fields are taken from command, not from the lower-case copy, so the item keeps its
  // spelling. "send integer, Pump, 5" writes 5 to Pump if that item is selected; a third field
  // that does not convert counts as 0.
  if (lower_trimmed(item_from_string_comma(command, 1)) == "send integer") {
    std::int32_t v = 0;
    if (!integer_from_string(trim(item_from_string_comma(command, 3)), v)) v = 0;
    w.write_integer(trim(item_from_string_comma(command, 2)), v);
  }
  return true;
}

bool opc_client::evaluate_request(const std::string& request, float& value) {
  if (!opc_form) return false;
  const Topc_client_form& w = *opc_form;
  const std::string r = lower_case(request);
  // The empty test is needed because an empty nickname would be a prefix of every request. A
  // request only has to start with the nickname, so "level" also answers "level 2".
  if (!w.nick_name.empty() && r.substr(0, w.nick_name.size()) == lower_case(w.nick_name)) {
    value = w.last_value;
    return true;
  }
  for (const auto& line : w.values_memo) {
    if (lower_trimmed(item_from_string_comma(line, 1)) == r) {
      float v = 0;
      // The first line with this name decides: if its value is no number the result is false and
      // value keeps its content.
      const bool ok = number_from_string(trim(item_from_string_comma(line, 2)), v);
      if (ok) value = v;
      return ok;
    }
  }
  return false;
}

void opc_client::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  Topc_client_form& w = *opc_form;
  // Refreshes opc_parameter_name from the list first, so that the stored name is that of the first
  // item.
  w.get_form_values();
  for (const std::string* t : {&w.opc_computer_name, &w.opc_server_name, &w.opc_parameter_name, &w.nick_name})
    save_string_to_stream(*t, s);
  s.write_f32(w.last_value);
  s.write_i32(w.opc_update_rate);
  if (generation_above(program_object_version, 4.5L)) {
    s.write_i32(static_cast<std::int32_t>(w.my_selected_items.size()));
    for (const auto& item : w.my_selected_items) save_string_to_stream(item, s);
    s.write_bool(w.active);
  }
}

void opc_client::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  Topc_client_form& w = *opc_form;
  w.my_selected_items.clear();
  // Ends the old session before the settings change, so that neither the active flag nor old
  // readings carry over to the loaded server.
  w.disconnect();
  for (std::string* t : {&w.opc_computer_name, &w.opc_server_name, &w.opc_parameter_name, &w.nick_name})
    *t = load_string_from_stream(s);
  w.last_value = s.read_f32();
  w.opc_update_rate = s.read_i32();
  bool was_active = false;
  if (generation_above(file_object_version, 4.5L)) {
    const std::int32_t n = s.read_count32(4, "OPC items");
    for (std::int32_t i = 0; i < n; ++i) {
      w.my_selected_items.push_back(load_string_from_stream(s));
      w.log_memo.push_back("New item: " + w.my_selected_items.back());
    }
    was_active = s.read_bool();
  }
  w.update_form();
  // Comes after all fields are read, and waits until the server answers or the time runs out.
  // Files up to 4.5 hold no such flag and stay disconnected.
  if (was_active) w.connect();
}

void register_opc_device_type() {
  static std::once_flag once;
  std::call_once(once, [] {
    object_types().add(device_family, "OPC client", [](const std::string&) -> std::unique_ptr<vexor_object> {
      return std::make_unique<opc_client>();
    });
  });
}
