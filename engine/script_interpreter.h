#pragma once
// The engine's script language: one command a line, items cut at every comma.
//
//   - A line that is empty or starts with "/" is skipped (the raw line is
//     tested, before any trimming).
//   - The line is cut at every comma into items from 1, each trimmed of
//     blanks and control characters; there is no quoting.
//   - Whole-line commands compare their text with the whole line in lower
//     case (not trimmed: nothing else may stand on the line); item commands
//     compare it with item 1 in lower case.
//   - Items 2 to 4 are also kept as written; every other argument is read
//     from the lower-cased line.
//   - A line that matches no command does nothing. A command returns "go
//     on"; only the commands that say so return false and end the script.
//
// The interpreter holds the command table; the command families register
// their commands into it (script_commands.h for the model, fit and sample
// commands). It runs in the interface thread.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One decomposed script line.
class script_line {
 public:
  explicit script_line(std::string_view raw);

  // The whole line in lower case, not trimmed.
  const std::string& command_line() const { return command_line_; }
  // Item 1, trimmed, lower case.
  const std::string& item1() const { return item1_; }
  // Items 2 to 4 trimmed and as written (any other n gives the lower-case item).
  std::string as_written(int n) const;
  // Item n (from 1) read from the lower-cased line, trimmed.
  std::string lower(int n) const;

  // Conversions of the language (each from the lower-cased item unless the
  // caller passes the text itself).
  static std::int32_t to_integer(std::string_view text);  // 0 when it does not convert
  static std::int32_t to_index(std::string_view text);    // integer - 1; -1 when it does not convert
  static float to_number(std::string_view text);          // Single; NaN when it does not convert
  static float to_formula(std::string_view text);         // formula evaluator's value as Single

 private:
  std::string command_line_;
  std::string item1_;
  std::string written_[3];
};

class script_interpreter {
 public:
  // A command returns "go on"; false ends the script.
  using command = std::function<bool(const script_line&)>;

  // Registers a command whose text is compared with the whole lower-cased
  // line, or with item 1. Texts are lower case without commas; registering
  // a text twice (in either table) throws std::logic_error.
  void add_line_command(std::string text, command c);
  void add_item_command(std::string text, command c);
  bool knows(std::string_view text) const;

  // Decomposes and runs one line; true when the script goes on.
  bool process_script_line(std::string_view line);
  // Runs the lines in order and stops after the first line that returns
  // false. Exceptions of commands go to the caller. Returns false when a
  // line stopped the script.
  bool execute_script(const std::vector<std::string>& lines);
  // Runs every line whatever each returns (the element command "execute").
  void execute_all_lines(const std::vector<std::string>& lines);

 private:
  std::map<std::string, command, std::less<>> line_commands_;
  std::map<std::string, command, std::less<>> item_commands_;
};

// The value check of the commands "verify function value" and "verify
// function value exit script when false": evaluates the formula, converts
// the two limits as numbers and warns when the value lies outside them.
// A limit that does not convert is reported through the error-message list
// and the result is true; an accepted value gives true; otherwise a warning
// box is shown, the warning is added to the error-message list and the
// result is false.
bool verify_function_value(const std::string& the_function, const std::string& tolerated_min_asstring,
                           const std::string& tolerated_max_asstring, const std::string& warning_text);

// Registers the two verification commands.
void add_verification_commands(script_interpreter& interpreter);
