#include "engine/automation_server.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <sstream>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "core/path_names.h"
#include "core/text_routines.h"
#include "core/message_board.h"

namespace {

std::string type_text(argument_type t) {
  switch (t) {
    case argument_type::integer: return "an integer";
    case argument_type::number: return "a number";
    case argument_type::boolean: return "true or false";
    case argument_type::string: return "a text";
    case argument_type::number_array: return "an array of numbers";
    case argument_type::any: return "any value";
  }
  return "a value";
}

// The argument converted to the declared type; nullopt when it does not fit.
std::optional<automation_value> converted(const automation_value& v, argument_type t) {
  using vt = automation_value::type;
  switch (t) {
    case argument_type::any:
      return v;
    case argument_type::integer:
      if (v.kind() == vt::integer || v.kind() == vt::number) {
        try {
          std::int64_t i = v.to_integer();
          if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
          return automation_value(i);
        } catch (const automation_error&) {
          return std::nullopt;
        }
      }
      return std::nullopt;
    case argument_type::number:
      if (v.kind() == vt::integer || v.kind() == vt::number) return automation_value(v.to_number());
      return std::nullopt;
    case argument_type::boolean:
      if (v.kind() == vt::boolean) return v;
      if (v.kind() == vt::integer || v.kind() == vt::number) {
        try {
          return automation_value(v.to_boolean());
        } catch (const automation_error&) {
          return std::nullopt;
        }
      }
      return std::nullopt;
    case argument_type::string:
      if (v.kind() == vt::string) return v;
      return std::nullopt;
    case argument_type::number_array:
      if (v.kind() == vt::number_array) return v;
      return std::nullopt;
  }
  return std::nullopt;
}

// What the declared type asks for and what came instead, in plain words:
// "an integer from -2147483648 to 2147483647, not 4294967296".
std::string mismatch_text(const automation_value& given, argument_type t) {
  using vt = automation_value::type;
  std::string given_text;
  switch (given.kind()) {
    case vt::empty: given_text = "null (no value)"; break;
    case vt::boolean: given_text = given.to_boolean() ? "true" : "false"; break;
    case vt::integer: given_text = std::to_string(given.to_integer()); break;
    case vt::number: {
      std::ostringstream o;
      o.precision(17);
      o << given.to_number();
      given_text = o.str();
      break;
    }
    case vt::string: given_text = "a text"; break;
    case vt::number_array: given_text = "an array"; break;
  }
  if (t == argument_type::integer && (given.kind() == vt::integer || given.kind() == vt::number)) {
    double d = given.to_number();
    if (d == std::floor(d) || given.kind() == vt::integer)
      return "an integer from -2147483648 to 2147483647, not " + given_text;
    return "an integer (a whole number), not " + given_text;
  }
  if (t == argument_type::boolean && (given.kind() == vt::integer || given.kind() == vt::number))
    return "true or false (or 1 or 0), not " + given_text;
  return type_text(t) + ", not " + given_text;
}

std::string kinds_text(const std::map<member_kind, int>& kinds) {
  std::string r;
  for (const auto& [k, unused] : kinds) {
    (void)unused;
    if (!r.empty()) r += ", ";
    r += member_kind_name(k);
  }
  return r;
}

// Writes the whole text to a file descriptor; false when the reader is gone.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// Replies a client has not read yet, in bytes, beyond which its further
// requests wait; and the bytes of requests read ahead of their answers.
constexpr std::size_t reply_backlog_limit = std::size_t{4} << 20;
constexpr std::size_t request_buffer_limit = std::size_t{1} << 20;

struct automation_server::impl {
  struct member_entry {
    std::string name;  // as registered
    std::vector<argument_type> arguments;
    member_handler handler;
    std::vector<std::string> argument_names;  // for the documentation
    std::string what;
  };
  struct member {
    std::map<member_kind, member_entry> kinds;
  };

  // One client: a socket connection or standard input and output.
  struct connection {
    explicit connection(std::size_t limit) : splitter(limit) {}
    line_splitter splitter;
    bool busy = false;
    bool closed = false;
    // Its bytes would have passed the total of all connections: it is closed.
    bool over_total = false;
    std::function<void(std::string)> send;  // writes a line and its end, in one piece
    std::function<void()> shut;                    // closes the transport
    // Frees the transport once no call is being served on it any more.
    std::function<void()> release;
    // Takes bytes the transport holds but has not announced: a socket does
    // not signal new data again while its own signal is being handled, so
    // a request that came while a call waited would otherwise lie unread.
    std::function<void()> pull;
    // True while the replies that the client has not read yet exceed
    // reply_backlog_limit: no further request is taken until it reads them.
    std::function<bool()> congested;
    // A socket connection: it may be closed for waiting (standard input
    // and output never are).
    bool socket = false;
    bool requested = false;  // it has sent a complete request
    // When it was made, took its last complete request or got its last reply.
    std::chrono::steady_clock::time_point last_request = std::chrono::steady_clock::now();
  };

  automation_server* owner = nullptr;
  std::map<std::string, member> members;  // by lower-case name
  std::size_t line_limit = default_automation_line_limit;
  std::optional<std::size_t> total_limit;  // twice the line limit when not set
  int connection_limit = default_automation_connection_limit;
  std::chrono::milliseconds idle_limit = default_automation_idle_limit;
  // Looks for connections that waited too long (socket transport).
  std::unique_ptr<QTimer> idle_timer;
  // Receiver of the transport signals: replacing it cuts every connection to them.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
  std::unique_ptr<QLocalServer> local_server;
  std::unique_ptr<QSocketNotifier> stdin_notifier;
  std::vector<std::shared_ptr<connection>> connections;
  bool had_client = false;
  int protocol_out = STDOUT_FILENO;  // where the handshake goes (the channel itself in the stdio form)
  std::function<void()> on_last_client_gone;

  std::size_t held() const {
    std::size_t sum = 0;
    for (const auto& c : connections) sum += c->splitter.held();
    return sum;
  }

  // Hands bytes of a connection to its splitter (which keeps at most one
  // line of the line limit). When the bytes held for all connections then
  // pass the total, the connection is marked to be closed and what it held
  // is let go: beyond the total, memory grows by one read at the most.
  void feed(connection& c, std::string_view bytes) {
    if (c.over_total) return;
    c.splitter.feed(bytes);
    if (c.splitter.overflowed()) return;  // told as a line beyond the line limit
    if (held() > total_limit.value_or(2 * line_limit)) {
      c.over_total = true;
      c.splitter = line_splitter(c.splitter.limit());
    }
  }

  void serve(const std::shared_ptr<connection>& c) {
    if (c->busy) return;  // the running loop below picks the new lines up
    c->busy = true;
    while (!c->closed && !c->over_total) {
      if (c->congested && c->congested()) break;  // taken up again when the client reads
      auto line = c->splitter.next_line();
      if (!line && c->pull) {
        c->pull();
        line = c->splitter.next_line();
      }
      if (!line) break;
      c->requested = true;
      c->last_request = std::chrono::steady_clock::now();
      std::string reply = owner->handle_line(*line);
      if (!c->closed) c->send(std::move(reply));
      c->last_request = std::chrono::steady_clock::now();
    }
    if (!c->closed && c->splitter.overflowed()) {
      automation_reply r;
      r.ok = false;
      r.error = "Request line longer than " + std::to_string(c->splitter.limit()) + " bytes; connection closed";
      r.error_kind = error_kind_request;
      c->send(encode_reply(r));
      c->shut();
    } else if (!c->closed && c->over_total) {
      automation_reply r;
      r.ok = false;
      r.error = "The requests waiting in the engine would pass " + std::to_string(total_limit.value_or(2 * line_limit)) +
                " bytes for all its clients together; connection closed";
      r.error_kind = error_kind_request;
      c->send(encode_reply(r));
      c->shut();
    }
    c->busy = false;
    // A client that left while its call kept events flowing: its socket is
    // freed now, not under the call that was still running on it.
    if (c->closed && c->release) std::exchange(c->release, nullptr)();
  }

  void add_connection(const std::shared_ptr<connection>& c) {
    connections.push_back(c);
    had_client = true;
  }

  void drop_connection(const std::shared_ptr<connection>& c) {
    c->closed = true;
    if (std::erase(connections, c) == 0) return;  // dropped before
    if (connections.empty() && had_client && on_last_client_gone) {
      // Told from the event loop, not from inside the transport's signal.
      QTimer::singleShot(0, context.get(), [this] {
        if (connections.empty() && on_last_client_gone) on_last_client_gone();
      });
    }
  }

  std::string idle_limit_text() const {
    const auto ms = idle_limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  }

  // Closes a connection that waited too long: an error reply tells the
  // client why, the message board the engine's side.
  void close_waiting(const std::shared_ptr<connection>& c, const std::string& why) {
    message_board().append("Automation: a connection was closed: " + why + " (program setting \"Automation idle "
                           "time limit\").");
    automation_reply r;
    r.ok = false;
    r.error = "The connection was closed: " + why;
    r.error_kind = error_kind_request;
    c->send(encode_reply(r));
    c->shut();
    drop_connection(c);
  }

  // A socket connection that is waiting, not being served, and has waited
  // for the idle limit.
  bool waited_too_long(const connection& c, std::chrono::steady_clock::time_point now) const {
    return idle_limit.count() > 0 && c.socket && !c.busy && !c.closed && !c.splitter.holds_lines() &&
           now - c.last_request >= idle_limit;
  }

  // Closes the connections that sent no request since they were made, or
  // part of one without its end, within the idle limit.
  void close_idle() {
    const auto now = std::chrono::steady_clock::now();
    for (const auto& c : std::vector<std::shared_ptr<connection>>(connections)) {
      if (!waited_too_long(*c, now)) continue;
      if (c->splitter.holds_unfinished_line())
        close_waiting(c, "it sent part of a request and not its end within " + idle_limit_text());
      else if (!c->requested)
        close_waiting(c, "it sent no request for " + idle_limit_text());
    }
  }

  // At the connection limit: silent and stalled connections past the idle
  // limit go first; else the connection that has waited longest beyond it
  // gives its place to a further client. False when none has.
  bool make_room() {
    close_idle();
    if (connections.size() < static_cast<std::size_t>(connection_limit)) return true;
    const auto now = std::chrono::steady_clock::now();
    std::shared_ptr<connection> longest;
    for (const auto& c : connections)
      if (waited_too_long(*c, now) && (!longest || c->last_request < longest->last_request)) longest = c;
    if (!longest) return false;
    close_waiting(longest, "it had sent no request for " + idle_limit_text() + " while " +
                               std::to_string(connections.size()) + " clients were connected and a further one came");
    return true;
  }

  void start_idle_timer() {
    if (!local_server || idle_limit.count() <= 0) {
      idle_timer.reset();
      return;
    }
    if (!idle_timer) {
      idle_timer = std::make_unique<QTimer>();
      QObject::connect(idle_timer.get(), &QTimer::timeout, context.get(), [this] { close_idle(); });
    }
    // A look a few times per limit, at most once a second.
    idle_timer->start(std::clamp(idle_limit / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000)));
  }

  // A client beyond the connection limit learns why, then the connection
  // closes; the message board tells the engine's side.
  void refuse_beyond_limit(QLocalSocket* socket) {
    message_board().append("Automation: a connection was refused: " + std::to_string(connections.size()) +
                           " clients are connected, the most the engine serves at once (program setting "
                           "\"Maximum automation connections\").");
    automation_reply r;
    r.ok = false;
    r.error = "The engine serves at most " + std::to_string(connection_limit) +
              " automation clients at once; connection closed";
    r.error_kind = error_kind_request;
    const std::string line = encode_reply(r) + "\n";
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(line.data(), static_cast<qint64>(line.size()));
    socket->flush();
    socket->disconnectFromServer();
  }

  void accept_pending() {
    while (local_server && local_server->hasPendingConnections()) {
      QLocalSocket* socket = local_server->nextPendingConnection();
      if (!peer_is_same_user(static_cast<int>(socket->socketDescriptor()))) {
        message_board().append("Automation: a connection from another user was refused.");
        socket->abort();
        socket->deleteLater();
        continue;
      }
      if (connection_limit > 0 && connections.size() >= static_cast<std::size_t>(connection_limit) && !make_room()) {
        refuse_beyond_limit(socket);
        continue;
      }
      auto c = std::make_shared<connection>(line_limit);
      c->socket = true;
      c->send = [socket, raw = c.get()](std::string line) {
        if (raw->closed) return;
        line += '\n';
        socket->write(line.data(), static_cast<qint64>(line.size()));
        // Handed to the system now: a process that ends right after a
        // reply (prepare_shutdown) still delivers it.
        socket->flush();
      };
      c->shut = [socket] { socket->disconnectFromServer(); };
      c->pull = [this, socket, raw = c.get()] {
        if (raw->closed || socket->bytesAvailable() <= 0) return;
        const QByteArray bytes = socket->readAll();
        feed(*raw, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      };
      c->congested = [socket] { return socket->bytesToWrite() > static_cast<qint64>(reply_backlog_limit); };
      // Requests wait in the socket, not in this process: what the client
      // sends beyond this buffer waits in the system until it is taken.
      socket->setReadBufferSize(static_cast<qint64>(request_buffer_limit));
      std::weak_ptr<connection> weak = c;
      // New bytes are taken by the serving loop (pull), so that requests are
      // read only as fast as they are answered.
      auto read_socket = [this, weak] {
        auto conn = weak.lock();
        if (!conn || conn->closed) return;
        serve(conn);
      };
      QObject::connect(socket, &QLocalSocket::readyRead, context.get(), read_socket);
      QObject::connect(socket, &QLocalSocket::bytesWritten, context.get(), read_socket);
      QObject::connect(socket, &QLocalSocket::disconnected, context.get(), [this, socket, weak] {
        if (auto conn = weak.lock()) {
          drop_connection(conn);
          if (conn->busy) {
            conn->release = [alive = QPointer<QLocalSocket>(socket)] {
              if (alive) alive->deleteLater();
            };
            return;
          }
        }
        socket->deleteLater();
      });
      add_connection(c);
      if (socket->bytesAvailable() > 0) read_socket();  // bytes that came with the connection
    }
  }
};

automation_server::automation_server() : d_(std::make_unique<impl>()) { d_->owner = this; }

automation_server::~automation_server() { close(); }

void automation_server::add_member(std::string_view name, member_kind kind, std::vector<argument_type> arguments,
                                   member_handler handler) {
  if (name.empty()) throw std::logic_error("automation member without a name");
  auto& m = d_->members[lower_case(name)];
  if (m.kinds.count(kind))
    throw std::logic_error("automation member " + std::string(name) + " registered twice as " +
                           std::string(member_kind_name(kind)));
  impl::member_entry entry;
  entry.name = std::string(name);
  entry.arguments = std::move(arguments);
  entry.handler = std::move(handler);
  m.kinds.emplace(kind, std::move(entry));
}

void automation_server::add_member(std::string_view name, std::initializer_list<member_kind> kinds,
                                   std::vector<argument_type> arguments, const member_handler& handler) {
  for (member_kind k : kinds) add_member(name, k, arguments, handler);
}

void automation_server::describe_member(std::string_view name, member_kind kind,
                                        std::vector<std::string> argument_names, std::string what) {
  auto m = d_->members.find(lower_case(name));
  impl::member_entry* entry = nullptr;
  if (m != d_->members.end()) {
    auto k = m->second.kinds.find(kind);
    if (k != m->second.kinds.end()) entry = &k->second;
  }
  if (!entry)
    throw std::logic_error("no automation member " + std::string(name) + " (" +
                           std::string(member_kind_name(kind)) + ") to describe");
  if (argument_names.size() != entry->arguments.size())
    throw std::logic_error("automation member " + std::string(name) + " declares " +
                           std::to_string(entry->arguments.size()) + " arguments, described are " +
                           std::to_string(argument_names.size()));
  entry->argument_names = std::move(argument_names);
  entry->what = std::move(what);
}

bool automation_server::has_member(std::string_view name) const {
  return d_->members.count(lower_case(name)) > 0;
}

std::string automation_server::member_table_markdown() const {
  auto type_name = [](argument_type t) -> std::string {
    switch (t) {
      case argument_type::integer: return "integer";
      case argument_type::number: return "number";
      case argument_type::boolean: return "Boolean";
      case argument_type::string: return "text";
      case argument_type::number_array: return "array";
      case argument_type::any: return "any";
    }
    return "any";
  };
  std::string out =
      "| member | kind | arguments | what it does |\n|--------|------|-----------|--------------|\n";
  for (const auto& [key, m] : d_->members) {
    (void)key;
    for (const auto& [kind, entry] : m.kinds) {
      std::string args;
      for (std::size_t i = 0; i < entry.arguments.size(); ++i) {
        if (!args.empty()) args += ", ";
        const bool named = i < entry.argument_names.size() && !entry.argument_names[i].empty();
        args += named ? entry.argument_names[i] + " (" + type_name(entry.arguments[i]) + ")"
                      : type_name(entry.arguments[i]);
        if (kind == member_kind::put && i + 1 == entry.arguments.size() && !named) args += " (the value)";
      }
      out += "| `" + entry.name + "` | " + std::string(member_kind_name(kind)) + " | " + (args.empty() ? "-" : args) +
             " | " + (entry.what.empty() ? "-" : entry.what) + " |\n";
    }
  }
  return out;
}

automation_reply automation_server::dispatch(const automation_request& request) {
  automation_reply reply;
  reply.id = request.id;
  auto fail = [&reply](std::string text, const char* kind = error_kind_request) {
    reply.ok = false;
    if (text.size() > reply_error_limit) {
      const std::string_view mark = " ... (message cut)";
      text = std::string(cut_at_character(text, reply_error_limit - mark.size())) + std::string(mark);
    }
    reply.error = std::move(text);
    reply.error_kind = kind;
    return reply;
  };
  auto m = d_->members.find(lower_case(request.member));
  if (m == d_->members.end()) return fail("Unknown member " + quoted_text(request.member, 256));
  std::map<member_kind, int> kinds;
  for (const auto& [k, e] : m->second.kinds) kinds[k] = 0;
  auto e = m->second.kinds.find(request.kind);
  if (e == m->second.kinds.end())
    return fail("Member \"" + m->second.kinds.begin()->second.name + "\" does not support " +
                std::string(member_kind_name(request.kind)) + " (it supports " + kinds_text(kinds) + ")");
  const impl::member_entry& entry = e->second;
  const std::string label = "\"" + entry.name + "\" (" + std::string(member_kind_name(request.kind)) + ")";
  if (request.args.size() != entry.arguments.size()) {
    auto n = entry.arguments.size();
    return fail("Member " + label + " takes " + std::to_string(n) + (n == 1 ? " argument, " : " arguments, ") +
                std::to_string(request.args.size()) + " given");
  }
  std::vector<automation_value> args;
  args.reserve(request.args.size());
  for (std::size_t i = 0; i < request.args.size(); ++i) {
    auto v = converted(request.args[i], entry.arguments[i]);
    if (!v)
      return fail("Argument " + std::to_string(i + 1) + " of member " + label + " must be " +
                  mismatch_text(request.args[i], entry.arguments[i]));
    // A NUL would end the text for the system: "/etc/hostname\0.fps" would
    // pass a test of the extension and open another file.
    if (v->kind() == automation_value::type::string && v->to_string().find('\0') != std::string::npos)
      return fail("Argument " + std::to_string(i + 1) + " of member " + label +
                  " holds a NUL character, which no text of the protocol may hold");
    args.push_back(std::move(*v));
  }
  try {
    automation_value result = entry.handler(args);
    if (request.kind != member_kind::put) reply.value = std::move(result);
  } catch (const automation_data_error& ex) {
    return fail(ex.what(), error_kind_data);
  } catch (const automation_request_error& ex) {
    return fail(ex.what(), error_kind_request);
  } catch (const std::exception& ex) {
    return fail(ex.what(), error_kind_engine);
  } catch (...) {
    return fail("Member " + label + " failed", error_kind_engine);
  }
  return reply;
}

std::string automation_server::handle_line(std::string_view line) {
  try {
    automation_request request = decode_request(line);
    return encode_reply(dispatch(request));
  } catch (const std::exception& ex) {
    automation_reply r;
    r.ok = false;
    r.error = std::string("Malformed request: ") + ex.what();
    r.error_kind = error_kind_request;
    try {
      r.id = request_id_of(line);
      return encode_reply(r);
    } catch (...) {
      return R"({"id":null,"error":"Malformed request","error_kind":"request"})";
    }
  }
}

void automation_server::set_line_limit(std::size_t bytes) { d_->line_limit = bytes; }
void automation_server::set_total_request_limit(std::size_t bytes) { d_->total_limit = bytes; }
void automation_server::set_connection_limit(int connections) { d_->connection_limit = connections; }
void automation_server::set_idle_limit(std::chrono::milliseconds limit) {
  d_->idle_limit = limit;
  d_->start_idle_timer();
}
std::size_t automation_server::held_request_bytes() const { return d_->held(); }

bool automation_server::listen(const std::string& socket_path, std::string* error) {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  if (d_->local_server) return fail("The automation server is listening already");
  if (socket_path.empty() || socket_path.front() != '/') return fail("The socket path must be absolute");
  if (socket_path.size() > unix_socket_path_limit)
    return fail("The socket path \"" + socket_path + "\" is longer than " + std::to_string(unix_socket_path_limit) +
                " bytes");
  const std::string folder = folder_of(socket_path);
  std::string problem = private_folder_problem(folder);
  if (!problem.empty()) return fail("The automation socket needs a private folder: " + problem);
  struct stat st {};
  if (::lstat(socket_path.c_str(), &st) == 0) return fail("The socket path \"" + socket_path + "\" exists already");

  std::signal(SIGPIPE, SIG_IGN);  // a vanished client must not end the engine
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(QString::fromStdString(socket_path)))
    return fail("Cannot listen on \"" + socket_path + "\": " + server->errorString().toStdString());
  QObject::connect(server.get(), &QLocalServer::newConnection, d_->context.get(), [this] { d_->accept_pending(); });
  d_->local_server = std::move(server);
  d_->start_idle_timer();
  return true;
}

bool automation_server::serve_standard_io(std::string* error) {
  if (d_->stdin_notifier) {
    if (error) *error = "Standard input is served already";
    return false;
  }
  std::signal(SIGPIPE, SIG_IGN);
  // The protocol keeps standard output for itself; whatever else the
  // process prints goes to standard error and cannot break a reply.
  std::fflush(stdout);
  int channel = ::dup(STDOUT_FILENO);
  if (channel < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    if (channel >= 0) ::close(channel);
    if (error) *error = std::string("Standard output cannot be taken over: ") + std::strerror(errno);
    return false;
  }
  d_->protocol_out = channel;
  auto c = std::make_shared<impl::connection>(d_->line_limit);
  c->send = [raw = c.get(), channel](std::string line) {
    if (raw->closed) return;
    line += '\n';
    if (!write_all(channel, line)) raw->closed = true;
  };
  std::weak_ptr<impl::connection> weak = c;
  c->shut = [this, weak] {
    if (d_->stdin_notifier) d_->stdin_notifier->setEnabled(false);
    if (auto conn = weak.lock()) d_->drop_connection(conn);
  };
  d_->stdin_notifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(d_->stdin_notifier.get(), &QSocketNotifier::activated, d_->context.get(), [this, weak] {
    auto conn = weak.lock();
    if (!conn || conn->closed) return;
    char buffer[65536];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {  // end of input: the client has gone
      d_->stdin_notifier->setEnabled(false);
      d_->drop_connection(conn);
      return;
    }
    d_->feed(*conn, std::string_view(buffer, static_cast<std::size_t>(n)));
    d_->serve(conn);
    if (conn->closed) {
      d_->stdin_notifier->setEnabled(false);
      d_->drop_connection(conn);
    }
  });
  d_->add_connection(c);
  return true;
}

void automation_server::announce_ready() {
  std::fflush(stdout);
  write_all(d_->protocol_out, handshake_line() + "\n");
}

bool automation_server::serve_command_line(const std::vector<std::string>& arguments, std::string* error) {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  if (arguments.empty() || lower_case(arguments[0]) != "-embedding")
    return fail("The first argument is not \"-Embedding\"");
  if (arguments.size() != 2) return fail("\"-Embedding\" needs one argument: a socket path or \"--stdio\"");
  bool ok = arguments[1] == "--stdio" ? serve_standard_io(error) : listen(arguments[1], error);
  if (ok) announce_ready();
  return ok;
}

void automation_server::set_on_last_client_gone(std::function<void()> f) { d_->on_last_client_gone = std::move(f); }

int automation_server::client_count() const { return static_cast<int>(d_->connections.size()); }
bool automation_server::had_client() const { return d_->had_client; }
bool automation_server::serving_standard_io() const { return d_->stdin_notifier != nullptr; }

void automation_server::close() {
  if (!d_) return;
  // No transport signal reaches this server any more.
  d_->context = std::make_unique<QObject>();
  d_->on_last_client_gone = nullptr;
  d_->idle_timer.reset();
  for (auto& c : d_->connections) c->closed = true;
  d_->connections.clear();
  d_->stdin_notifier.reset();
  if (d_->local_server) {
    // Closing the server removes its socket file; the sockets of accepted
    // connections are its children and go with it.
    d_->local_server->close();
    d_->local_server.reset();
  }
}
