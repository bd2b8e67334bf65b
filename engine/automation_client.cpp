#include "engine/automation_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/progid_registry.h"

namespace {

using std::chrono::milliseconds;

constexpr std::size_t stderr_tail_limit = 4096;
// Lines a remote command may print before the handshake (a login banner).
constexpr int lines_before_handshake_limit = 100;

std::string ms_text(milliseconds ms) { return std::to_string(ms.count()) + " ms"; }

// How a server process ended, in words: an exit code, a signal that ends a
// process on request (SIGTERM, SIGKILL, SIGINT, SIGHUP: "ended by signal"),
// or a fault of the process itself ("crashed").
std::string end_text(int code, QProcess::ExitStatus status) {
  if (status != QProcess::CrashExit) return "exit code " + std::to_string(code);
  // For a process that a signal ended, QProcess reports the signal's number.
  const char* name = ::strsignal(code);
  const std::string which = "signal " + std::to_string(code) + (name ? std::string(", ") + name : std::string());
  switch (code) {
    case SIGTERM:
    case SIGKILL:
    case SIGINT:
    case SIGHUP:
    case SIGQUIT:
    case SIGPIPE:
      return "ended by " + which;
    default:
      return "crashed, " + which;
  }
}

// Runs the thread's events until done() holds or the deadline passes; true
// when done() holds.
template <class Done>
bool wait_until(Done done, QDeadlineTimer deadline) {
  if (!QCoreApplication::instance())
    throw automation_error("Automation calls need a running Qt application object (QCoreApplication)");
  if (done()) return true;
  QTimer wake;  // makes the blocking event wait return at the deadline
  wake.setSingleShot(true);
  wake.start(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 24LL * 3600 * 1000)));
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!wake.isActive() && !deadline.hasExpired()) wake.start(static_cast<int>(deadline.remainingTime()));
  }
  return true;
}

void remove_socket_file(const std::string& path) {
  struct stat st {};
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
}

// Ends a process: waits for it to end by itself, then asks it, then kills it.
void end_process(QProcess& p, int own_ms) {
  if (p.state() == QProcess::NotRunning) return;
  if (p.waitForFinished(own_ms)) return;
  p.terminate();
  if (p.waitForFinished(2000)) return;
  p.kill();
  p.waitForFinished(2000);
}

std::string safe_file_part(const std::string& progid) {
  std::string r;
  for (char c : progid) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-';
    r += ok ? c : '_';
    if (r.size() >= 24) break;
  }
  return r.empty() ? "server" : r;
}

}  // namespace

struct automation_client::impl {
  std::string description;
  milliseconds time_limit{300000};
  std::unique_ptr<QProcess> process;      // the process this client started
  std::unique_ptr<QLocalSocket> socket;   // socket form
  bool standard_io = false;               // remote form: the process's standard input and output
  std::string socket_path;                // removed when the client goes (socket form, started process)
  line_splitter splitter;
  bool handshake_seen = false;
  int lines_before_handshake = 0;
  std::set<std::int64_t> pending;
  std::map<std::int64_t, automation_reply> replies;
  std::int64_t next_id = 0;
  bool gone = false;
  std::string gone_reason;
  std::string stderr_tail;
  std::unique_ptr<QObject> context = std::make_unique<QObject>();

  void mark_gone(std::string reason) {
    if (gone) return;
    gone = true;
    if (!stderr_tail.empty()) reason += " (" + stderr_tail + ")";
    gone_reason = std::move(reason);
  }

  void take_lines() {
    while (auto line = splitter.next_line()) {
      if (standard_io && !handshake_seen) {
        if (is_handshake_line(*line)) {
          handshake_seen = true;
        } else if (++lines_before_handshake > lines_before_handshake_limit) {
          mark_gone("The automation server " + description + " did not start the protocol");
        }
        continue;
      }
      automation_reply r;
      try {
        r = decode_reply(*line);
      } catch (const automation_error& ex) {
        mark_gone("The automation server " + description + " sent a reply that cannot be read: " + ex.what());
        return;
      }
      // Replies to calls given up after their time limit are dropped.
      if (r.id && pending.count(*r.id)) replies[*r.id] = std::move(r);
    }
    if (splitter.overflowed())
      mark_gone("The automation server " + description + " sent a reply longer than " +
                std::to_string(splitter.limit()) + " bytes");
  }

  void feed(const QByteArray& bytes) {
    splitter.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    take_lines();
  }

  // The line and its end in one write.
  void write_line(std::string line) {
    line += '\n';
    QIODevice* device = standard_io ? static_cast<QIODevice*>(process.get()) : socket.get();
    if (device->write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size()))
      mark_gone("The connection to the automation server " + description + " is broken");
  }

  void attach_socket() {
    QObject::connect(socket.get(), &QLocalSocket::readyRead, context.get(), [this] { feed(socket->readAll()); });
    QObject::connect(socket.get(), &QLocalSocket::disconnected, context.get(), [this] {
      mark_gone(connection_end_reason());
    });
    QObject::connect(socket.get(), &QLocalSocket::errorOccurred, context.get(), [this](QLocalSocket::LocalSocketError e) {
      if (e == QLocalSocket::SocketTimeoutError || e == QLocalSocket::OperationError) return;
      if (e == QLocalSocket::PeerClosedError) {
        mark_gone(connection_end_reason());
        return;
      }
      mark_gone("The connection to the automation server " + description +
                " failed: " + socket->errorString().toStdString());
    });
  }

  // Why the socket closed: when the client started the process and it has
  // ended (it does so right after closing its socket), how it ended.
  std::string connection_end_reason() {
    if (process && process->state() != QProcess::NotRunning) process->waitForFinished(500);
    if (process && process->state() == QProcess::NotRunning && process->exitStatus() == QProcess::CrashExit)
      return "The automation server " + description + " has ended (" +
             end_text(process->exitCode(), QProcess::CrashExit) + ")";
    return "The automation server " + description + " has ended (its connection closed)";
  }

  void attach_process() {
    QObject::connect(process.get(), &QProcess::finished, context.get(), [this](int code, QProcess::ExitStatus status) {
      if (standard_io) feed(process->readAllStandardOutput());
      mark_gone("The automation server " + description + " has ended (" + end_text(code, status) + ")");
    });
    if (standard_io) {
      QObject::connect(process.get(), &QProcess::readyReadStandardOutput, context.get(),
                       [this] { feed(process->readAllStandardOutput()); });
      QObject::connect(process.get(), &QProcess::readyReadStandardError, context.get(), [this] {
        QByteArray b = process->readAllStandardError();
        stderr_tail.append(b.constData(), static_cast<std::size_t>(b.size()));
        if (stderr_tail.size() > stderr_tail_limit) stderr_tail.erase(0, stderr_tail.size() - stderr_tail_limit);
        while (!stderr_tail.empty() && (stderr_tail.back() == '\n' || stderr_tail.back() == '\r'))
          stderr_tail.pop_back();
      });
    }
  }

  ~impl() {
    context.reset();  // no signal of the transport reaches this client any more
    if (socket) {
      socket->disconnectFromServer();
      if (socket->state() != QLocalSocket::UnconnectedState) socket->waitForDisconnected(1000);
      socket.reset();
    }
    if (process) {
      if (standard_io) process->closeWriteChannel();  // end of input tells the server to end
      end_process(*process, 5000);
      process.reset();
    }
    remove_socket_file(socket_path);
  }
};

struct automation_client_factory {
  static std::unique_ptr<automation_client> make(std::unique_ptr<automation_client::impl> d) {
    return std::unique_ptr<automation_client>(new automation_client(std::move(d)));
  }
};

automation_client::automation_client(std::unique_ptr<impl> d) : d_(std::move(d)) {}
automation_client::~automation_client() = default;

automation_value automation_client::invoke(member_kind kind, std::string_view member,
                                           std::vector<automation_value> args) {
  automation_request request;
  request.kind = kind;
  request.member = std::string(member);
  request.args = std::move(args);
  std::vector<automation_request> one;
  one.push_back(std::move(request));
  return std::move(invoke_all(std::move(one)).front());
}

std::vector<automation_value> automation_client::invoke_all(std::vector<automation_request> requests) {
  if (d_->gone) throw automation_error(d_->gone_reason);
  std::string lines;
  for (auto& request : requests) {
    request.id = ++d_->next_id;
    d_->pending.insert(request.id);
    lines += encode_request(request) + (&request == &requests.back() ? "" : "\n");
  }
  if (!requests.empty()) d_->write_line(std::move(lines));
  const milliseconds limit = d_->time_limit;
  const auto answered = [&] {
    return std::all_of(requests.begin(), requests.end(), [&](const automation_request& r) {
      return d_->replies.count(r.id) > 0;
    });
  };
  wait_until([&] { return answered() || d_->gone; }, QDeadlineTimer(limit.count()));
  std::vector<automation_reply> replies;
  const automation_request* unanswered = nullptr;
  for (const auto& request : requests) {
    d_->pending.erase(request.id);
    auto it = d_->replies.find(request.id);
    if (it == d_->replies.end()) {
      if (!unanswered) unanswered = &request;
      replies.emplace_back();
      continue;
    }
    replies.push_back(std::move(it->second));
    d_->replies.erase(it);
  }
  std::vector<automation_value> values;
  for (std::size_t k = 0; k < requests.size(); ++k) {
    if (&requests[k] == unanswered) {
      if (d_->gone) throw automation_error(d_->gone_reason);
      throw automation_error("The automation server " + d_->description + " did not answer \"" +
                             requests[k].member + "\" within " + ms_text(limit));
    }
    automation_reply& reply = replies[k];
    if (!reply.ok) {
      if (reply.error_kind == error_kind_data) throw automation_data_error(reply.error);
      if (reply.error_kind == error_kind_request) throw automation_request_error(reply.error);
      throw automation_error(reply.error);
    }
    values.push_back(std::move(reply.value));
  }
  return values;
}

automation_value automation_client::get(std::string_view member, std::vector<automation_value> args) {
  return invoke(member_kind::get, member, std::move(args));
}

void automation_client::put(std::string_view member, std::vector<automation_value> args_and_value) {
  if (args_and_value.empty()) throw automation_error("A put of \"" + std::string(member) + "\" needs a value");
  invoke(member_kind::put, member, std::move(args_and_value));
}

automation_value automation_client::call(std::string_view member, std::vector<automation_value> args) {
  return invoke(member_kind::call, member, std::move(args));
}

void automation_client::set_time_limit(std::chrono::milliseconds limit) { d_->time_limit = limit; }
std::chrono::milliseconds automation_client::time_limit() const { return d_->time_limit; }
void automation_client::set_line_limit(std::size_t bytes) { d_->splitter = line_splitter(bytes); }
bool automation_client::connected() const { return !d_->gone; }
const std::string& automation_client::description() const { return d_->description; }
std::int64_t automation_client::process_id() const {
  // QProcess answers 0 once it has seen the process end.
  return d_->process && !d_->standard_io ? static_cast<std::int64_t>(d_->process->processId()) : 0;
}

// ---- making clients ----

namespace {

// Connects the impl's socket to the path within the deadline and checks the
// peer; throws with the reason.
void connect_socket(automation_client::impl& d, const std::string& path, QDeadlineTimer deadline) {
  d.socket = std::make_unique<QLocalSocket>();
  d.socket->connectToServer(QString::fromStdString(path));
  if (!d.socket->waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 100))))
    throw automation_error("Cannot connect to the automation server " + d.description + ": " +
                           d.socket->errorString().toStdString());
  if (!peer_is_same_user(static_cast<int>(d.socket->socketDescriptor())))
    throw automation_error("The automation server " + d.description + " runs as another user; connection refused");
  d.attach_socket();
}

std::string not_created(const std::string& progid, const std::string& why) {
  return "The automation server of type \"" + progid + "\" could not be created: " + why;
}

// A switch of the server's command line as a remote shell reads it: only
// letters, digits and "/._+-=".
bool safe_remote_switch(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '.' || c == '_' || c == '+' || c == '-' || c == '=';
    if (!ok) return false;
  }
  return true;
}

bool safe_remote_word(const std::string& s, bool path) {
  if (s.empty() || s.front() == '-') return false;
  for (unsigned char c : s) {
    if (path) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
                c == '_' || c == '+' || c == '-';
      if (!ok) return false;
    } else if (c <= ' ' || c == 127) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<automation_client> connect_automation_socket(const std::string& socket_path,
                                                             const automation_start_options& options) {
  auto d = std::make_unique<automation_client::impl>();
  d->description = "at \"" + socket_path + "\"";
  d->time_limit = options.call_time_limit;
  connect_socket(*d, socket_path, QDeadlineTimer(options.start_time_limit.count()));
  return automation_client_factory::make(std::move(d));
}

std::unique_ptr<automation_client> create_automation_object(const std::string& progid,
                                                            const automation_start_options& options) {
  return create_automation_object(progid, progid_registry::load(progid_registry::default_path()), options);
}

std::unique_ptr<automation_client> create_automation_object(const std::string& progid,
                                                            const progid_registry& registry,
                                                            const automation_start_options& options) {
  auto exe = registry.executable(progid);
  if (!exe)
    throw automation_error(not_created(progid, "it is not listed in \"" + registry.source() + "\""));
  std::string problem = executable_problem(*exe);
  if (!problem.empty()) throw automation_error(not_created(progid, problem));

  static std::atomic<int> counter{0};
  std::string path = automation_socket_folder() + "/" + safe_file_part(progid) + "-" + std::to_string(::getpid()) +
                     "-" + std::to_string(++counter) + ".sock";
  if (path.size() > unix_socket_path_limit)
    throw automation_error(not_created(progid, "the socket path \"" + path + "\" is too long"));
  remove_socket_file(path);  // left by an ended process of an earlier client with the same number

  auto d = std::make_unique<automation_client::impl>();
  d->description = "\"" + progid + "\"";
  d->time_limit = options.call_time_limit;
  d->socket_path = path;
  d->process = std::make_unique<QProcess>();
  QProcess& p = *d->process;
  p.setProgram(QString::fromStdString(*exe));
  QStringList arguments;
  for (const auto& a : registry.arguments(progid)) arguments << QString::fromStdString(a);
  arguments << "-Embedding" << QString::fromStdString(path);
  p.setArguments(arguments);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardInputFile(QProcess::nullDevice());
  if (!options.environment.empty()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : options.environment)
      environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    p.setProcessEnvironment(environment);
  }
  QDeadlineTimer deadline(options.start_time_limit.count());
  p.start();
  if (!p.waitForStarted(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 100))))
    throw automation_error(not_created(progid, "\"" + *exe + "\" cannot be started: " + p.errorString().toStdString()));

  // The handshake line on the server's standard output.
  line_splitter out(4096);
  bool ready = false;
  QObject watcher;
  QObject::connect(&p, &QProcess::readyReadStandardOutput, &watcher, [&] {
    QByteArray b = p.readAllStandardOutput();
    out.feed(std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
    while (auto line = out.next_line())
      if (is_handshake_line(*line)) ready = true;
  });
  bool settled = wait_until([&] { return ready || p.state() == QProcess::NotRunning; }, deadline);
  QObject::disconnect(&p, nullptr, &watcher, nullptr);
  if (!ready) {
    std::string why = !settled ? "\"" + *exe + "\" did not report ready within " + ms_text(options.start_time_limit)
                               : "\"" + *exe + "\" ended before it was ready (exit code " +
                                     std::to_string(p.exitCode()) + ")";
    p.kill();
    p.waitForFinished(2000);
    throw automation_error(not_created(progid, why));
  }
  // Later output of the server is not read: the pipe is closed so that it can never fill up.
  p.closeReadChannel(QProcess::StandardOutput);
  d->attach_process();
  connect_socket(*d, path, deadline);
  return automation_client_factory::make(std::move(d));
}

std::unique_ptr<automation_client> create_remote_automation_object(const std::string& progid,
                                                                   const std::string& machine,
                                                                   const automation_start_options& options) {
  return create_remote_automation_object(progid, machine, progid_registry::load(progid_registry::default_path()),
                                         options);
}

std::unique_ptr<automation_client> create_remote_automation_object(const std::string& progid,
                                                                   const std::string& machine,
                                                                   const progid_registry& registry,
                                                                   const automation_start_options& options) {
  auto exe = registry.executable(progid);
  if (!exe)
    throw automation_error(not_created(progid, "it is not listed in \"" + registry.source() + "\""));
  if (!safe_remote_word(machine, false))
    throw automation_error(not_created(progid, "\"" + machine + "\" is not a valid machine name"));
  if (!safe_remote_word(*exe, true))
    throw automation_error(
        not_created(progid, "the executable \"" + *exe + "\" holds characters a remote shell would interpret"));
  const std::vector<std::string> switches = registry.arguments(progid);
  for (const auto& a : switches)
    if (!safe_remote_switch(a))
      throw automation_error(
          not_created(progid, "the argument \"" + a + "\" holds characters a remote shell would interpret"));
  std::vector<std::string> command = registry.remote_command();

  auto d = std::make_unique<automation_client::impl>();
  d->description = "\"" + progid + "\" on " + machine;
  d->time_limit = options.call_time_limit;
  d->standard_io = true;
  d->process = std::make_unique<QProcess>();
  QProcess& p = *d->process;
  QStringList args;
  for (std::size_t i = 1; i < command.size(); ++i) args << QString::fromStdString(command[i]);
  args << QString::fromStdString(machine) << QString::fromStdString(*exe);
  for (const auto& a : switches) args << QString::fromStdString(a);
  args << "-Embedding" << "--stdio";
  p.setProgram(QString::fromStdString(command[0]));
  p.setArguments(args);
  d->attach_process();
  QDeadlineTimer deadline(options.start_time_limit.count());
  p.start();
  if (!p.waitForStarted(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 100))))
    throw automation_error(
        not_created(progid, "\"" + command[0] + "\" cannot be started: " + p.errorString().toStdString()));
  automation_client::impl& di = *d;
  bool settled = wait_until([&] { return di.handshake_seen || di.gone; }, deadline);
  if (!di.handshake_seen) {
    std::string why = !settled ? "no answer within " + ms_text(options.start_time_limit) : di.gone_reason;
    if (!settled && !di.stderr_tail.empty()) why += " (" + di.stderr_tail + ")";
    p.kill();
    p.waitForFinished(2000);
    throw automation_error(not_created(progid, why));
  }
  return automation_client_factory::make(std::move(d));
}
