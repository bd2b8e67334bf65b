#pragma once
// The automation client: late-bound calls of an engine's members by name.
// The front end and engines that drive further engines use it.
//
//   auto engine = create_automation_object("quor.colors");   // starts a process
//   engine->put("configuration_file", {"/data/quor.oqd"});
//   engine->call("update_data");
//   double d = engine->call("fit_deviation").to_number();
//   std::string name = engine->get("fit_parameter_name", {1}).to_string();
//
// Every call is synchronous with a time limit; while it waits, the thread's
// events keep flowing (timers of the caller run, a server in the same thread
// is served). A QCoreApplication must exist. Calls fail with
// automation_error: an error reply of the server, the time limit, or a
// server that has ended (its process died or closed the connection); a
// client whose server has gone fails every later call at once.
//
// A client belongs to the thread that made it.
//
// Releasing the client (destroying it) closes the connection; a process the
// client started is then given a short time to end by itself and is ended
// otherwise.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/automation_protocol.h"

class progid_registry;

class automation_client {
 public:
  ~automation_client();
  automation_client(const automation_client&) = delete;
  automation_client& operator=(const automation_client&) = delete;

  // Property read (with arguments for indexed reads such as fit_parameter_name(i)).
  automation_value get(std::string_view member, std::vector<automation_value> args = {});
  // Property write: the value is the last element of args_and_value.
  void put(std::string_view member, std::vector<automation_value> args_and_value);
  // Method call.
  automation_value call(std::string_view member, std::vector<automation_value> args = {});
  automation_value invoke(member_kind kind, std::string_view member, std::vector<automation_value> args);
  // Several members in one go: every request is sent before the first
  // answer is waited for, and the server answers them in order, each as it
  // answers the member invoked alone (their ids are the client's). The
  // values in the order of the requests; where one failed, the error it
  // would have thrown alone is thrown once all have been answered. The time
  // limit holds for all of them together.
  std::vector<automation_value> invoke_all(std::vector<automation_request> requests);

  // Time limit of each call (default 300 s).
  void set_time_limit(std::chrono::milliseconds limit);
  std::chrono::milliseconds time_limit() const;
  // Longest reply line accepted (default_automation_line_limit); set it
  // before the first call.
  void set_line_limit(std::size_t bytes);

  // False once the server has gone; every call then fails.
  bool connected() const;
  // What the client reaches ("quor.colors", "quor.colors on host", a socket path).
  const std::string& description() const;
  // The id of the server process this client started on this machine
  // (create_automation_object); 0 once that process has ended, when the
  // client started none (a connection to a running server), and when the
  // server runs on another machine (the local process is the remote command).
  std::int64_t process_id() const;

  struct impl;

 private:
  explicit automation_client(std::unique_ptr<impl> d);
  friend struct automation_client_factory;
  std::unique_ptr<impl> d_;
};

struct automation_start_options {
  // Time for a started server to report ready.
  std::chrono::milliseconds start_time_limit{30000};
  // Initial time limit of each call of the new client.
  std::chrono::milliseconds call_time_limit{300000};
  // Variables added to (or replacing those of) the environment the started
  // server inherits.
  std::vector<std::pair<std::string, std::string>> environment = {};
};

// Connects to a server that listens on the socket path (a server of this user).
std::unique_ptr<automation_client> connect_automation_socket(const std::string& socket_path,
                                                             const automation_start_options& options = {});

// Starts the executable listed for the ProgID as "<executable> -Embedding
// <socket path>" (the socket in automation_socket_folder()), waits for its
// handshake and connects. A ProgID that is not listed, an executable that
// cannot be run, a process that ends or stays silent past the start time
// limit: automation_error with a message naming the ProgID. The default
// list is progid_registry::default_path().
std::unique_ptr<automation_client> create_automation_object(const std::string& progid,
                                                            const automation_start_options& options = {});
std::unique_ptr<automation_client> create_automation_object(const std::string& progid,
                                                            const progid_registry& registry,
                                                            const automation_start_options& options = {});

// The remote form: runs the list's remote command (default "ssh") as
// "<command...> <machine> <executable> -Embedding --stdio" and speaks the
// protocol over its standard input and output; authentication and
// encryption are the command's. The machine name must not begin with "-"
// and holds no blanks or control characters; the executable (the one listed
// for the ProgID, as a path on the other machine) holds only letters,
// digits and "/._+-", since the remote shell reads it.
std::unique_ptr<automation_client> create_remote_automation_object(const std::string& progid,
                                                                   const std::string& machine,
                                                                   const automation_start_options& options = {});
std::unique_ptr<automation_client> create_remote_automation_object(const std::string& progid,
                                                                   const std::string& machine,
                                                                   const progid_registry& registry,
                                                                   const automation_start_options& options = {});
