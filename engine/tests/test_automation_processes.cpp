// Automation against real server processes: the test server started by its
// ProgID from a temporary list, over a socket and over the standard input and
// output of a local stand-in for ssh, and the documented Python client.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/settings_pairs.h"
#include "engine/automation_client.h"
#include "engine/automation_server.h"
#include "engine/progid_registry.h"
#include "engine/tests/automation_error_text.h"
#include "engine/tests/qt_test_environment.h"

namespace {

const auto* const environment = add_qt_test_environment("engine_test_automation_processes");

const std::string test_server = AUTOMATION_TEST_SERVER;
const std::string progid = "test.engine";

bool process_exists(std::int64_t pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// Waits (bounded) until the process has gone; the client reaps its children.
bool process_gone(std::int64_t pid) {
  for (int i = 0; i < 300; ++i) {
    if (!process_exists(pid)) return true;
    ::usleep(10000);
  }
  return false;
}

class automation_processes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

  // A temporary list of automation servers, read back through its file form.
  progid_registry registry(const std::vector<std::pair<std::string, std::string>>& pairs) {
    settings_lines lines;
    for (const auto& [key, value] : pairs) write_string_to_strings(key, lines, value);
    std::string file = path("automation_servers.ini");
    std::string error;
    EXPECT_TRUE(write_settings_file(file, lines, &error)) << error;
    return progid_registry::load(file);
  }

  std::string script(const std::string& name, const std::string& text) {
    std::string p = path(name);
    std::ofstream(p) << text;
    ::chmod(p.c_str(), 0700);
    return p;
  }

  QTemporaryDir dir_;
  automation_start_options quick_{std::chrono::milliseconds(20000), std::chrono::milliseconds(60000), {}};
};

}  // namespace

TEST_F(automation_processes, start_by_progid_and_call_members) {
  auto reg = registry({{"other.progid", "/bin/true"}, {"TEST.Engine", test_server}});
  std::int64_t pid = 0;
  {
    auto engine = create_automation_object(progid, reg, quick_);
    pid = engine->get("process_id").to_integer();
    EXPECT_NE(pid, ::getpid());
    EXPECT_EQ(engine->process_id(), pid) << "the client names the process it started";

    EXPECT_EQ(engine->get("ANSWER").to_integer(), 42);
    engine->put("sample_description", {"Pane 17, Pos. 3 \xc3\xa4"});
    EXPECT_EQ(engine->get("Sample_Description").to_string(), "Pane 17, Pos. 3 \xc3\xa4");

    // The front end's read-back loop over 1-based indexes.
    int n = static_cast<int>(engine->call("number_of_fit_parameters").to_integer());
    ASSERT_EQ(n, 3);
    EXPECT_EQ(engine->get("fit_parameter_name", {2}).to_string(), "drude_omega_p");
    EXPECT_EQ(engine->get("fit_parameter_value", {2}).to_number(), 8400.25);
    EXPECT_EQ(engine->get("fit_parameter_name", {n + 1}).to_string(), "");
    EXPECT_TRUE(engine->get("set_fit_parameter_by_name", {"THICKNESS", 99.5f}).to_boolean());
    EXPECT_EQ(engine->get("fit_parameter_value", {1}).to_number(), 99.5);
    EXPECT_FALSE(engine->get("set_fit_parameter_by_name", {"missing", 1.0}).to_boolean());
    EXPECT_EQ(engine->call("fitting").to_integer(), 0);

    // Variant arrays both ways, with values that need all 17 digits.
    std::vector<double> values(1000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.1 * static_cast<double>(i) + 1.0 / 3.0;
    EXPECT_EQ(engine->call("echo_array", {values}).to_array(), values);
    EXPECT_EQ(engine->call("sum_of_array", {std::vector<double>{0.5, 0.25, -2}}).to_number(), -1.25);
    EXPECT_EQ(engine->call("echo_array", {std::vector<double>{}}).to_array(), std::vector<double>{});

    EXPECT_NE(error_of([&] { engine->get("no_such_member"); }).find("Unknown member \"no_such_member\""),
              std::string::npos);
    EXPECT_NE(error_of([&] { engine->get("fit_parameter_value", {1, 2}); }).find("takes 1 argument, 2 given"),
              std::string::npos);
    EXPECT_NE(error_of([&] { engine->get("fit_parameter_value", {"1"}); }).find("must be an integer"),
              std::string::npos);
    EXPECT_NE(error_of([&] { engine->put("answer", {1}); }).find("does not support put"), std::string::npos);
    EXPECT_EQ(error_of([&] { engine->call("fail"); }), "No configuration loaded");
    EXPECT_TRUE(engine->connected());
    EXPECT_EQ(engine->get("answer").to_integer(), 42);
  }
  // Releasing the last client ends the server process.
  EXPECT_TRUE(process_gone(pid));
}

TEST_F(automation_processes, two_servers_at_once_are_separate_processes) {
  auto reg = registry({{progid, test_server}});
  auto a = create_automation_object(progid, reg, quick_);
  auto b = create_automation_object(progid, reg, quick_);
  auto pa = a->get("process_id").to_integer();
  auto pb = b->get("process_id").to_integer();
  EXPECT_NE(pa, pb);
  a->put("sample_description", {"first"});
  b->put("sample_description", {"second"});
  EXPECT_EQ(a->get("sample_description").to_string(), "first");
  EXPECT_EQ(b->get("sample_description").to_string(), "second");
  a->call("prepare_shutdown");
  a.reset();
  EXPECT_TRUE(process_gone(pa));
  EXPECT_EQ(b->get("sample_description").to_string(), "second");
  b.reset();
  EXPECT_TRUE(process_gone(pb));
}

TEST_F(automation_processes, a_server_killed_during_a_call_fails_the_call_and_every_later_one) {
  auto reg = registry({{progid, test_server}});
  auto engine = create_automation_object(progid, reg, quick_);
  auto pid = engine->get("process_id").to_integer();
  ASSERT_EQ(engine->process_id(), pid);
  // The member would take a minute; the process is killed after 300 ms.
  QTimer::singleShot(300, [pid] { ::kill(static_cast<pid_t>(pid), SIGKILL); });
  std::string error = error_of([&] { engine->call("slow", {60000}); });
  EXPECT_NE(error.find("has ended"), std::string::npos) << error;
  EXPECT_FALSE(engine->connected());
  // An ended process has no id any more (the number may be given to another process).
  for (int i = 0; i < 300 && engine->process_id() != 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(engine->process_id(), 0);
  error = error_of([&] { engine->get("answer"); });
  EXPECT_NE(error.find("has ended"), std::string::npos) << error;
  engine.reset();
  EXPECT_TRUE(process_gone(pid));
}

TEST_F(automation_processes, a_server_that_crashes_in_a_member_fails_the_call) {
  auto reg = registry({{progid, test_server}});
  auto engine = create_automation_object(progid, reg, quick_);
  auto pid = engine->get("process_id").to_integer();
  std::string error = error_of([&] { engine->call("crash"); });
  EXPECT_NE(error.find("has ended"), std::string::npos) << error;
  EXPECT_NE(error_of([&] { engine->call("fitting"); }), "(no error)");
  engine.reset();
  EXPECT_TRUE(process_gone(pid));
}

TEST_F(automation_processes, a_call_past_its_time_limit_fails_and_the_late_reply_is_dropped) {
  auto reg = registry({{progid, test_server}});
  auto engine = create_automation_object(progid, reg, quick_);
  engine->set_time_limit(std::chrono::milliseconds(200));
  std::string error = error_of([&] { engine->call("slow", {1500}); });
  EXPECT_NE(error.find("did not answer \"slow\" within 200 ms"), std::string::npos) << error;
  EXPECT_TRUE(engine->connected());
  engine->set_time_limit(std::chrono::milliseconds(20000));
  // The next answer is this call's, not the late one of "slow".
  EXPECT_EQ(engine->get("answer").to_integer(), 42);
}

TEST_F(automation_processes, only_listed_runnable_servers_are_started) {
  auto reg = registry({{progid, test_server}, {"missing.engine", path("no_such_program")},
                       {"relative.engine", "engine"}, {"silent.engine", script("silent.sh", "#!/bin/sh\nexec sleep 30\n")},
                       {"failing.engine", "/bin/false"}});
  struct refusal {
    std::string progid;
    std::string message_part;
  };
  const refusal refusals[] = {
      {"unlisted.engine", "is not listed in \"" + path("automation_servers.ini") + "\""},
      {"missing.engine", "does not exist"},
      {"relative.engine", "is not an absolute path"},
      {"failing.engine", "ended before it was ready"},
      {"silent.engine", "did not report ready within 500 ms"},
      {"", "is not listed"},
  };
  automation_start_options short_start{std::chrono::milliseconds(500), std::chrono::milliseconds(1000), {}};
  for (const auto& r : refusals) {
    std::string error = error_of([&] { create_automation_object(r.progid, reg, short_start); });
    EXPECT_NE(error.find("The automation server of type \"" + r.progid + "\" could not be created"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(r.message_part), std::string::npos) << r.progid << ": " << error;
  }
  // A missing list starts nothing.
  auto empty = progid_registry::load(path("no_list.ini"));
  EXPECT_NE(error_of([&] { create_automation_object(progid, empty, quick_); }).find("is not listed"),
            std::string::npos);
}

TEST_F(automation_processes, remote_form_runs_the_command_and_talks_over_its_standard_streams) {
  // A local stand-in for ssh: notes the machine, then runs the rest.
  std::string machine_file = path("machine.txt");
  std::string fake_ssh = script("fake_ssh.sh", "#!/bin/sh\necho \"$1\" > '" + machine_file + "'\nshift\nexec \"$@\"\n");
  auto reg = registry({{progid, test_server}, {"remote command", fake_ssh}});
  std::int64_t pid = 0;
  {
    auto engine = create_remote_automation_object(progid, "lab-host.example", reg, quick_);
    EXPECT_NE(engine->description().find("lab-host.example"), std::string::npos);
    pid = engine->get("process_id").to_integer();
    EXPECT_EQ(engine->process_id(), 0) << "the local process is the remote command, not the server";
    engine->put("sample_description", {"remote"});
    EXPECT_EQ(engine->get("sample_description").to_string(), "remote");
    std::vector<double> values{1.5, 2.5, 1e-12};
    EXPECT_EQ(engine->call("echo_array", {values}).to_array(), values);
    EXPECT_NE(error_of([&] { engine->get("nope"); }).find("Unknown member"), std::string::npos);
    // What the engine prints itself does not reach the channel.
    EXPECT_EQ(engine->call("chatty").to_string(), "said");
    EXPECT_EQ(engine->get("answer").to_integer(), 42);
  }
  EXPECT_TRUE(process_gone(pid)) << "the end of its input ends the server";
  std::ifstream in(machine_file);
  std::string machine;
  std::getline(in, machine);
  EXPECT_EQ(machine, "lab-host.example");

  // Machine names that the command would read as options or split are refused.
  for (std::string bad : {"-oProxyCommand=touch x", "host name", "", "host\n"})
    EXPECT_NE(error_of([&] { create_remote_automation_object(progid, bad, reg, quick_); })
                  .find("is not a valid machine name"),
              std::string::npos)
        << bad;
  auto odd = registry({{progid, "/opt/engine dir/engine;rm"}, {"remote command", fake_ssh}});
  EXPECT_NE(error_of([&] { create_remote_automation_object(progid, "host", odd, quick_); })
                .find("characters a remote shell would interpret"),
            std::string::npos);
}

TEST_F(automation_processes, remote_form_reports_a_command_that_fails) {
  std::string failing = script("failing_ssh.sh", "#!/bin/sh\necho 'Permission denied (publickey).' >&2\nexit 255\n");
  auto reg = registry({{progid, test_server}, {"remote command", failing}});
  std::string error = error_of([&] { create_remote_automation_object(progid, "host", reg, quick_); });
  EXPECT_NE(error.find("could not be created"), std::string::npos) << error;
  EXPECT_NE(error.find("exit code 255"), std::string::npos) << error;
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
}

TEST_F(automation_processes, the_documented_python_client_works) {
  // The client is taken from the documentation itself.
  std::ifstream doc(std::string(PROJECT_SOURCE_DIR) + "/docs/automation.md");
  ASSERT_TRUE(doc.good());
  std::stringstream text;
  text << doc.rdbuf();
  std::string md = text.str();
  auto start = md.find("```python\n");
  ASSERT_NE(start, std::string::npos);
  start += 10;
  auto end = md.find("```", start);
  ASSERT_NE(end, std::string::npos);
  // Beyond the documented lines: an error reply with its kind, and one
  // whose id is null (an id beyond 64 bits that the engine cannot repeat).
  std::string client = md.substr(start, end - start) +
                       "invoke(\"put\", \"sample_description\", \"Probe \\u00e4\")\n"
                       "print(invoke(\"get\", \"SAMPLE_DESCRIPTION\"))\n"
                       "try:\n    invoke(\"get\", \"fit_parameter_value\")\n"
                       "except EngineError as e:\n    print(\"error:\", e.kind, e)\n"
                       "invoke.__kwdefaults__[\"counter\"][0] = 2**63 - 1\n"
                       "try:\n    invoke(\"call\", \"fitting\")\n"
                       "except EngineError as e:\n    print(\"error:\", e.kind, e)\n"
                       "invoke.__kwdefaults__[\"counter\"][0] = 0\n"
                       "print(invoke(\"call\", \"fitting\"))\n";
  std::string client_file = script("client.py", client);

  // The server started by hand, as the documentation tells.
  std::string socket = automation_socket_folder() + "/python-" + std::to_string(::getpid()) + ".sock";
  ::unlink(socket.c_str());
  QProcess server;
  server.start(QString::fromStdString(test_server), {"-Embedding", QString::fromStdString(socket)});
  ASSERT_TRUE(server.waitForStarted(10000));
  ASSERT_TRUE(server.waitForReadyRead(10000));
  EXPECT_TRUE(is_handshake_line(server.readLine().trimmed().toStdString()));

  QProcess python;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PYTHONIOENCODING", "utf-8");
  python.setProcessEnvironment(env);
  python.start("python3", {QString::fromStdString(client_file), QString::fromStdString(socket)});
  ASSERT_TRUE(python.waitForStarted(10000));
  bool finished = python.waitForFinished(30000);
  if (!finished) python.kill(), python.waitForFinished(2000);
  EXPECT_TRUE(finished);
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  EXPECT_EQ(python.readAllStandardOutput().toStdString(),
            "thickness = 112.5\n"
            "drude_omega_p = 8400.25\n"
            "drude_damping = 310.0\n"
            "Probe \xc3\xa4\n"
            "error: request Member \"fit_parameter_value\" (get) takes 1 argument, 0 given\n"
            "error: request Malformed request: The request's \"id\" must be an integer from "
            "-9223372036854775808 to 9223372036854775807\n"
            "False\n");

  // The server ends by itself once the Python client has gone.
  if (!server.waitForFinished(10000)) {
    server.kill();
    server.waitForFinished(2000);
    ADD_FAILURE() << "the server did not end after its last client left";
  }
  EXPECT_NE(::access(socket.c_str(), F_OK), 0) << "the socket file stays";
}
