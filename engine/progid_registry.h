#pragma once
// The list of automation servers that clients may start: each ProgID names
// the executable that serves it. Only executables listed here are ever
// started by create_automation_object.
//
// The file keeps the line-pair form of the settings files (a key line, then
// its value line; keys compared without regard to case, the last pair of a
// key wins):
//
//   quor.colors
//   /opt/thin_film/bin/optics_engine
//   quor.colors arguments
//   --designer
//   remote command
//   ssh
//
// "<ProgID> arguments" (optional) holds switches that go before
// "-Embedding" on the server's command line, split into words like a
// command line: the engine program serves the designer with "--designer".
// "remote command" is the command that starts an engine on another machine
// for create_remote_automation_object (default "ssh"); it is split into
// words like a command line, and the machine, the executable, "-Embedding"
// and "--stdio" are appended as separate arguments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class progid_registry {
 public:
  progid_registry() = default;
  explicit progid_registry(std::vector<std::string> lines, std::string source = {});

  // "<configuration base>/AUTOMATION/automation_servers.ini" in the user's
  // configuration folder ($XDG_CONFIG_HOME or ~/.config).
  static std::string default_path();
  // Reads the file; a missing file gives an empty list (no server may be
  // started). Throws automation_error when the file exists but cannot be read.
  static progid_registry load(const std::string& path);

  // The executable listed for the ProgID (compared without regard to case);
  // none when the ProgID is not listed or its line is empty.
  std::optional<std::string> executable(std::string_view progid) const;
  // The switches listed under "<ProgID> arguments" (none by default).
  std::vector<std::string> arguments(std::string_view progid) const;
  // The remote command split into program and arguments ("ssh" by default).
  std::vector<std::string> remote_command() const;
  // The file the list came from (for messages).
  const std::string& source() const { return source_; }

 private:
  std::vector<std::string> lines_;
  std::string source_;
};

// Empty when the path names an existing regular file that this user may
// execute, given as an absolute path; the reason otherwise.
std::string executable_problem(const std::string& path);
