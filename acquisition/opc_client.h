#pragma once
// The OPC client: an OPC XML-DA client of our own (SOAP over HTTP through
// QtNetwork). The server is addressed as http://<computer>/<server> (or the
// server text itself when it is a URL). Subscribed items are read together
// at the update rate (poll); items whose value or time stamp changed are the
// data change. Integer and Boolean writes go to subscribed items only.
// Every request waits at most `time_out_ms`; a server that does not answer,
// or answers with something that is no XML-DA response or with more than
// 16 MB (cut off as soon as it is), fails that request and changes nothing.
//
// Stored after the device: computer, server, watched item, nickname (stream
// strings) | last value Single, update rate int32 | > 4.5: item count int32,
// item names (stream strings), connected flag u8.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/device_list.h"

class QNetworkAccessManager;

struct opc_item_value {
  std::string name;
  std::string text;  // the value as text
  double number = 0.0;
  bool is_number = false;
  std::string time_stamp;
};

// One element of a server's address space: a branch (children) or an item.
struct opc_browse_element {
  std::string name;       // the element's own name
  std::string item_name;  // the full item name (what reads and writes use)
  std::string item_path;
  bool is_item = false;
  bool has_children = false;
};

// The answers of a server: true for a GetStatus response; the items of a
// Read response, the elements of a Browse response (false, with nothing
// given, for anything else).
bool opc_status_response(const std::string& response);
bool opc_read_response(const std::string& response, std::vector<opc_item_value>& values);
bool opc_browse_response(const std::string& response, std::vector<opc_browse_element>& elements);

// One XML-DA server.
class opc_xml_da_connection {
 public:
  opc_xml_da_connection();
  ~opc_xml_da_connection();
  std::string url;
  int time_out_ms = 2000;
  std::string last_error;
  // GetStatus: true when the server answers as an XML-DA server.
  bool get_status();
  bool read(const std::vector<std::string>& items, std::vector<opc_item_value>& values);
  // Browse: the elements below a branch (the root for an empty name).
  bool browse(const std::string& item_path, const std::string& item_name, std::vector<opc_browse_element>& elements);
  // type "xsd:int" or "xsd:boolean"
  bool write(const std::string& item, const std::string& value, const std::string& type);

 private:
  bool call(const std::string& action, const std::string& body, std::string& response);
  std::unique_ptr<QNetworkAccessManager> network_;
};

class Topc_client_form {
 public:
  Topc_client_form();
  float last_value = 0.0f;
  std::string nick_name, opc_parameter_name, opc_server_name, opc_computer_name;
  std::int32_t opc_update_rate = 1000;
  std::vector<std::string> my_selected_items;
  std::vector<std::string> log_memo, values_memo;
  std::string value_label = "---", opc_name_label = "---";
  std::string pause_button = "Pause listening";
  bool active = false;     // connected
  bool listening = true;   // group active
  opc_xml_da_connection server;

  void connect();
  void disconnect();
  void add_items(const std::vector<std::string>& items);
  void pause_listening();
  void continue_listening();
  // One update: reads the subscribed items and applies the data change.
  bool poll();
  void data_change(const std::vector<opc_item_value>& changed);
  bool write_integer(const std::string& item, std::int32_t value);
  bool write_boolean(const std::string& item, bool value);
  // The test button: the integers 8, 9 and 10 to the subscribed items 8, 9
  // and 10 (those that exist).
  void write_test();
  void update_form();
  void get_form_values();

 private:
  std::vector<opc_item_value> last_read_;
};

class opc_client : public generic_spectrometer, public opc_client_role {
 public:
  explicit opc_client(void* parent_window = nullptr);
  ~opc_client() override;
  std::unique_ptr<Topc_client_form> opc_form;

  std::string name_of_spectrum(int channel) override { return channel == 1 ? "---" : std::string(); }
  // Shows the window (not modally).
  void edit() override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  bool evaluate_request(const std::string& request, float& value) override;
  void send_integer(const std::string& item, std::int32_t value) override { opc_form->write_integer(item, value); }
  void send_boolean(const std::string& item, bool value) override { opc_form->write_boolean(item, value); }
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 private:
  std::unique_ptr<object_window> window_;
};

void register_opc_device_type();
