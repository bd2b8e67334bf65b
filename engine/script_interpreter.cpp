/*
 * Cuts a script line into items, finds the command registered for it and runs it; the value checks
 * at the end are such commands themselves. Registration fills two tables that share one set of
 * texts and must come before the lines that use them, since a line without a match is passed over
 * silently. The command's answer travels back through process_script_line to execute_script, which
 * stops on false, or to execute_all_lines, which ignores it.
 */
#include "engine/script_interpreter.h"

#include <cmath>
#include <stdexcept>

#include "core/equation.h"
#include "core/numeric_routines.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

// Item 1 is lower-cased and cut at the first comma, so an item text with a capital or a comma
// could never match. Throwing at registration keeps such a command from being silently
// unreachable.
void check_command_text(const std::string& text) {
  if (text.empty() || text.find(',') != std::string::npos || lower_case(text) != text)
    throw std::logic_error("Script command text must be lower case without commas: \"" + text + "\"");
}

}  // namespace

// ---------------------------------------------------------------------------

script_line::script_line(std::string_view raw) {
  // Cut from the raw line, before lower-casing, so that these items keep their case; item n lands
  // in written_[n - 2].
  for (int n = 2; n <= 4; ++n) written_[n - 2] = item_from_string_comma(raw, n);
  command_line_ = lower_case(raw);
  item1_ = item_from_string_comma(command_line_, 1);
}

std::string script_line::as_written(int n) const {
  if (n >= 2 && n <= 4) return written_[n - 2];
  return lower(n);
}

std::string script_line::lower(int n) const { return item_from_string_comma(command_line_, n); }

std::int32_t script_line::to_integer(std::string_view text) {
  std::int32_t v = 0;
  return integer_from_string(text, v) ? v : 0;
}

// Scripts count from 1, indexes from 0: "3" gives 2. Both "0" and unreadable text give -1, so one
// range check covers them.
std::int32_t script_line::to_index(std::string_view text) {
  std::int32_t v = 0;
  return integer_from_string(text, v) ? v - 1 : -1;
}

float script_line::to_number(std::string_view text) { return single_from_string_nan(text); }

float script_line::to_formula(std::string_view text) {
  return static_cast<float>(equation::funktionsberechnung_aus_string(text).value);
}

// ---------------------------------------------------------------------------

bool script_interpreter::knows(std::string_view text) const {
  // Both tables are searched because a text in both would let the line command hide the item
  // command on a line holding just that text.
  return line_commands_.find(text) != line_commands_.end() || item_commands_.find(text) != item_commands_.end();
}

void script_interpreter::add_line_command(std::string text, command c) {
  check_command_text(text);
  if (knows(text)) throw std::logic_error("Script command registered twice: \"" + text + "\"");
  line_commands_.emplace(std::move(text), std::move(c));
}

void script_interpreter::add_item_command(std::string text, command c) {
  check_command_text(text);
  if (knows(text)) throw std::logic_error("Script command registered twice: \"" + text + "\"");
  item_commands_.emplace(std::move(text), std::move(c));
}

bool script_interpreter::process_script_line(std::string_view line) {
  if (line.empty() || line.front() == '/') return true;
  script_line decomposed(line);
  // "verify function value,x,0,1" finds nothing here, as the whole line is compared, and is then
  // found by its item 1.
  if (auto it = line_commands_.find(decomposed.command_line()); it != line_commands_.end())
    return it->second(decomposed);
  if (auto it = item_commands_.find(decomposed.item1()); it != item_commands_.end())
    return it->second(decomposed);
  return true;
}

bool script_interpreter::execute_script(const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    if (!process_script_line(line)) return false;
  return true;
}

void script_interpreter::execute_all_lines(const std::vector<std::string>& lines) {
  // An exception from a command still ends the loop and leaves the later lines unrun.
  for (const auto& line : lines) process_script_line(line);
}

// ---------------------------------------------------------------------------

bool verify_function_value(const std::string& the_function, const std::string& tolerated_min_asstring,
                           const std::string& tolerated_max_asstring, const std::string& warning_text) {
  // Narrowed to float like the limits: a double 0.1 would lie just below a minimum of 0.1 held as
  // float.
  const float value = static_cast<float>(equation::funktionsberechnung_aus_string(the_function).value);
  float minimum = 0.0f;
  float maximum = 0.0f;
  for (const auto* limit : {&tolerated_min_asstring, &tolerated_max_asstring}) {
    float& target = limit == &tolerated_min_asstring ? minimum : maximum;
    // The first limit that does not convert ends the check, so an unreadable limit does not stop
    // the script even under the exit command.
    if (!number_from_string(*limit, target)) {
      error_messages_add(4, 0,
                         "Routine \"Verify function value\" failed - " + *limit + " could not be converted to a number!");
      error_messages_show_messages();
      return true;
    }
  }
  if (value >= minimum && value <= maximum) return true;  // NaN is never accepted

  const std::string br = "\n\r";
  const std::string v = general_number_text(value);
  const std::string lo = general_number_text(minimum);
  const std::string hi = general_number_text(maximum);
  const std::string head = "Warning: " + warning_text + " out of range!";
  std::string box;
  std::string entry;
  // The actual value is named on the side where it lies: with limits 1 and 2, 0.5 comes before
  // them and 3 after. NaN is not below the minimum, so it takes the second wording.
  if (value < minimum) {
    box = head + br + br + "Actual value: " + v + br + br + "Tolerated minimum: " + lo + br + "Tolerated maximum: " + hi;
    entry = head + "     Actual value: " + v + "     Tolerated minimum: " + lo + "     Tolerated maximum: " + hi;
  } else {
    box = head + br + br + "Tolerated minimum: " + lo + br + "Tolerated maximum: " + hi + br + br + "Actual value: " + v;
    entry = head + "     Tolerated minimum: " + lo + "     Tolerated maximum: " + hi + "     Actual value: " + v;
  }
  user_interaction_service().show_message("Verify function value", box, message_kind::warning);
  error_messages_add(5, 0, entry);
  return false;
}

void add_verification_commands(script_interpreter& interpreter) {
  // All four arguments come from the lower-cased line, so the warning text appears in lower case
  // however it was typed.
  auto run = [](const script_line& l) { return verify_function_value(l.lower(2), l.lower(3), l.lower(4), l.lower(5)); };
  interpreter.add_item_command("verify function value", [run](const script_line& l) {
    run(l);
    return true;
  });
  interpreter.add_item_command("verify function value exit script when false", run);
}
