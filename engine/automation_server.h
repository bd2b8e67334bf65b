#pragma once
// The automation server of an engine process: a table of members called late
// bound by name, served on the thread that owns the server (the engine's
// main thread, through its Qt event loop).
//
// Transports: a Unix domain socket in a folder closed to other users (every
// peer is checked to run as the same user), or the standard input and output
// of the process (the remote form: a command such as ssh started the process
// and carries the lines). The engine's command line "-Embedding <socket
// path>" or "-Embedding --stdio" selects the transport (serve_command_line).
//
// The server needs a QCoreApplication; calls are served while the thread's
// event loop runs. One call is served at a time per connection; a handler
// that keeps events flowing may see calls of other connections meanwhile.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automation_protocol.h"

// The argument types a member declares. A put declares its value as the last
// argument.
//   integer       a 32-bit integer (an integral number is accepted)
//   number        any number (integers too)
//   boolean       true/false, or 1/0
//   string        a text
//   number_array  an array of numbers (a variant array)
//   any           any value, including null
enum class argument_type { integer, number, boolean, string, number_array, any };

// Handlers get the arguments already checked against the declared types
// (integers as automation_value integers, numbers as numbers). An exception
// thrown by a handler becomes the error reply of the call.
using member_handler = std::function<automation_value(const std::vector<automation_value>& args)>;

// Most clients an engine serves at once unless set otherwise (program setting
// "Maximum automation connections").
inline constexpr int default_automation_connection_limit = 64;

// Longest time a connection may hold no request unless set otherwise
// (program setting "Automation idle time limit").
inline constexpr std::chrono::seconds default_automation_idle_limit{300};

class automation_server {
 public:
  automation_server();
  ~automation_server();
  automation_server(const automation_server&) = delete;
  automation_server& operator=(const automation_server&) = delete;

  // Registers one kind of a member. A member may have several kinds (a
  // property with get and put, a method also read as a property), each with
  // its own arguments and handler. Names are matched without regard to
  // case; registering the same name and kind twice throws std::logic_error.
  void add_member(std::string_view name, member_kind kind, std::vector<argument_type> arguments,
                  member_handler handler);
  // The same handler for several kinds (e.g. a method that clients also read
  // as a property).
  void add_member(std::string_view name, std::initializer_list<member_kind> kinds,
                  std::vector<argument_type> arguments, const member_handler& handler);
  bool has_member(std::string_view name) const;
  // Documents one registered kind of a member for its users: a name for each
  // declared argument and what the member does. Throws std::logic_error for
  // a member or kind that is not registered, or a count of names that is not
  // the count of arguments.
  void describe_member(std::string_view name, member_kind kind, std::vector<std::string> argument_names,
                       std::string what);
  // The member table in Markdown, one row per member and kind in the order
  // of the names: the member, the kind, the arguments with their names and
  // declared types (a put's value is the last) and what the member does.
  // docs/automation.md holds this table for users; a test checks that it is
  // the same.
  std::string member_table_markdown() const;

  // Answers one request line with one reply line (no line ends). Never
  // throws: every fault becomes an error reply.
  std::string handle_line(std::string_view line);
  // Dispatches one decoded request.
  automation_reply dispatch(const automation_request& request);

  // Longest request line accepted (default_automation_line_limit); a longer
  // line gets an error reply and the connection is closed.
  void set_line_limit(std::size_t bytes);
  // Most bytes of requests held for all connections together (unfinished
  // lines and lines not answered yet; by default twice the line limit). A
  // connection whose bytes would pass it gets an error reply and is closed,
  // so that many clients cannot fill the memory one line limit each.
  void set_total_request_limit(std::size_t bytes);
  // Bytes of requests held now for all connections.
  std::size_t held_request_bytes() const;
  // Most connections served at once (default_automation_connection_limit;
  // 0 or less: no limit). A client beyond it gets an error reply and its
  // connection is closed; the message board says so.
  void set_connection_limit(int connections);
  // A socket connection that has sent no request for this long since it
  // was made, or that has sent part of a request and not its end within
  // this long, is closed with an error reply and a line on the message
  // board. One that has made requests is kept however long it waits, except
  // that while the connection limit is reached a further client takes the
  // place of the one that has waited longest, when that is longer than
  // this. A client that keeps talking is never cut. Zero or less: no limit.
  void set_idle_limit(std::chrono::milliseconds limit);

  // Listens on the socket path, whose folder must be private to the user
  // (private_folder_problem). False with the reason in *error otherwise.
  bool listen(const std::string& socket_path, std::string* error = nullptr);
  // Serves the standard input and output of the process: requests are read
  // from standard input, replies written to standard output.
  bool serve_standard_io(std::string* error = nullptr);
  // Reads the engine command line: "-Embedding" as the first argument, then
  // "--stdio" or the socket path. Starts serving and writes the handshake
  // line to standard output. Returns false with the reason when the line
  // has another form or serving cannot start.
  bool serve_command_line(const std::vector<std::string>& arguments, std::string* error = nullptr);
  // Writes the handshake line to standard output (serve_command_line does).
  // Serving standard input and output moves the process's own standard
  // output to standard error, so that nothing else is written into the channel.
  void announce_ready();

  // Called when the last client has left (its connection closed or standard
  // input ended) after at least one had come: an engine started by a client
  // ends then, like an automation server whose last reference was released.
  void set_on_last_client_gone(std::function<void()> f);
  // Number of open client connections.
  int client_count() const;
  // True once a client has connected (the standard input and output count as
  // one from the start).
  bool had_client() const;
  bool serving_standard_io() const;
  // Stops listening, closes every connection and removes the socket file.
  void close();

 private:
  struct impl;
  std::unique_ptr<impl> d_;
};
