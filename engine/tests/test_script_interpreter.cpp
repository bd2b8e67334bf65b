// The script language's rules: skipped lines, line and item commands, case,
// comma items, results that end a script, and the value verification.

#include <gtest/gtest.h>

#include <cmath>

#include "core/numeric_routines.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "engine/script_interpreter.h"

namespace {

// Runs script lines through an interpreter whose commands only leave a trace, then compares that
// trace with the expected one. In the first fixture each handler appends a text to calls and
// returns the result that lets a script go on or ends it. The second fixture registers the
// verification commands and reads their effect from the program-wide error messages and the user
// interface log, which it clears before each test. Handlers capture this, so a fixture object must
// stay where it was built.
struct recorder {
  std::vector<std::string> calls;
  script_interpreter in;
  recorder() {
    in.add_line_command("start fit", [this](const script_line&) {
      calls.push_back("start fit");
      return true;
    });
    in.add_item_command("delay", [this](const script_line& l) {
      // Items count from 1 and the command itself is item 1: "Delay, 500" has "500" as item 2 and
      // records "delay 500".
      calls.push_back("delay " + std::to_string(script_line::to_integer(l.lower(2))));
      return true;
    });
    in.add_item_command("show", [this](const script_line& l) {
      // Prints items both ways to show where the case survives: as_written keeps it for items 2 to
      // 4, while item 5 comes back lower-cased, "JkL" as "jkl". Item 9 is absent from the rows
      // below and reads as an empty text.
      calls.push_back("show [" + l.as_written(2) + "][" + l.as_written(3) + "][" + l.as_written(4) + "][" +
                      l.as_written(5) + "][" + l.lower(2) + "][" + l.lower(9) + "]");
      return true;
    });
    // The text is recorded before false is returned, so the ending command itself still appears in
    // calls.
    in.add_line_command("stop here", [this](const script_line&) {
      calls.push_back("stop here");
      return false;
    });
  }
};

TEST(script_interpreter, lines_match_by_the_rules_of_the_language) {
  struct row {
    const char* line;
    const char* expected;  // "" = nothing runs
  };
  const row table[] = {
      {"start fit", "start fit"},
      {"Start Fit", "start fit"},
      {"START FIT", "start fit"},
      {"start fit ", ""},       // a whole-line command allows nothing else on the line
      {" start fit", ""},
      {"start fit, now", ""},
      {"startfit", ""},
      {"Delay, 500", "delay 500"},
      {"  Delay  ,  500  ", "delay 500"},  // items are trimmed
      {"delay", "delay 0"},                // a missing item converts to 0
      {"delay, abc", "delay 0"},
      {"delay,\t250\t", "delay 250"},      // control characters are trimmed too
      {"// comment", ""},
      {"/delay, 5", ""},
      {"", ""},
      {" // comment", ""},  // not a comment, but it matches no command
      {"no such command, 1, 2", ""},
      {"Show, Ab C, DeF, GhI, JkL", "show [Ab C][DeF][GhI][jkl][ab c][]"},
      {"show,,x", "show [][x][][][][]"},
  };
  for (const auto& r : table) {
    // A new recorder for each row keeps the calls of one line out of the next comparison.
    recorder rec;
    // The result is true even for comments and unknown lines, so only calls tells whether a
    // command ran.
    EXPECT_TRUE(rec.in.process_script_line(r.line)) << r.line;
    if (*r.expected == 0)
      EXPECT_TRUE(rec.calls.empty()) << r.line;
    else
      EXPECT_EQ(rec.calls, std::vector<std::string>{r.expected}) << r.line;
  }
}

TEST(script_interpreter, argument_conversions) {
  EXPECT_EQ(script_line::to_integer("12"), 12);
  // The whole text must be an integer: "1.5" gives 0, not 1.
  EXPECT_EQ(script_line::to_integer("1.5"), 0);
  EXPECT_EQ(script_line::to_integer(""), 0);
  EXPECT_EQ(script_line::to_index("3"), 2);
  // Indexes start at 0, so "3" gives 2; a text that does not convert gives -1, which is no valid
  // index.
  EXPECT_EQ(script_line::to_index("x"), -1);
  EXPECT_FLOAT_EQ(script_line::to_number("12.5"), 12.5f);
  // NaN equals nothing, itself included, so a failed conversion has to be tested with isnan.
  EXPECT_TRUE(std::isnan(script_line::to_number("12,5")));
  EXPECT_TRUE(std::isnan(script_line::to_number("")));
  EXPECT_FLOAT_EQ(script_line::to_formula("2*3+1"), 7.0f);
}

TEST(script_interpreter, a_false_result_ends_the_script_but_not_the_execute_form) {
  const std::vector<std::string> lines{"delay, 1", "stop here", "delay, 2"};
  recorder a;
  EXPECT_FALSE(a.in.execute_script(lines));
  EXPECT_EQ(a.calls, (std::vector<std::string>{"delay 1", "stop here"}));
  recorder b;
  // Ignores the false of "stop here", so the third line runs as well.
  b.in.execute_all_lines(lines);
  EXPECT_EQ(b.calls, (std::vector<std::string>{"delay 1", "stop here", "delay 2"}));
  recorder c;
  // Unknown and empty lines count as success and do not end the script.
  EXPECT_TRUE(c.in.execute_script({"delay, 1", "unknown line", "", "delay, 3"}));
  EXPECT_EQ(c.calls, (std::vector<std::string>{"delay 1", "delay 3"}));
}

TEST(script_interpreter, exceptions_of_a_command_end_the_script_and_reach_the_caller) {
  recorder rec;
  // The body only throws, so without the written bool the lambda's return type would be deduced as
  // void.
  rec.in.add_line_command("fail", [](const script_line&) -> bool { throw std::runtime_error("boom"); });
  EXPECT_THROW(rec.in.execute_script({"delay, 1", "fail", "delay, 2"}), std::runtime_error);
  EXPECT_EQ(rec.calls, std::vector<std::string>{"delay 1"});
}

TEST(script_interpreter, command_texts_are_checked_when_registered) {
  script_interpreter in;
  auto ok = [](const script_line&) { return true; };
  in.add_line_command("update data", ok);
  // Line and item commands share one set of texts: a text taken by one kind is refused for the
  // other.
  EXPECT_THROW(in.add_item_command("update data", ok), std::logic_error);
  // Lines are matched without regard to case, and command texts must be registered in lower case.
  EXPECT_THROW(in.add_line_command("Update", ok), std::logic_error);
  // A comma separates items, so a first item could never equal "a,b".
  EXPECT_THROW(in.add_item_command("a,b", ok), std::logic_error);
  EXPECT_TRUE(in.knows("update data"));
}

class verification : public ::testing::Test {
 protected:
  void SetUp() override {
    error_messages_clear();
    ui().clear_log();
    add_verification_commands(in);
    // Counts how often a script got past the verification line before it.
    in.add_item_command("mark", [this](const script_line&) {
      ++marks;
      return true;
    });
  }
  void TearDown() override { error_messages_clear(); }
  script_interpreter in;
  int marks = 0;
};

TEST_F(verification, value_in_range_goes_on_silently) {
  // The value is a formula: 1/2 gives 0.5, which lies between 0 and 1.
  EXPECT_TRUE(in.execute_script({"verify function value exit script when false, 1/2, 0, 1, half", "mark"}));
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(error_messages_number_of, 0);
  EXPECT_TRUE(ui().log().empty());
  EXPECT_TRUE(verify_function_value("1", "1", "1", "edge"));  // both limits inclusive
}

TEST_F(verification, value_above_the_maximum_warns_and_ends_only_the_exit_form) {
  EXPECT_FALSE(in.execute_script({"verify function value exit script when false, 2, 0, 1, X Value", "mark"}));
  EXPECT_EQ(marks, 0);
  ASSERT_EQ(error_messages_number_of, 1);
  // Type 5 marks a value out of range; a limit that does not convert is reported as type 4.
  EXPECT_EQ(error_messages_type[0], 5);
  // Items read from the lower-cased line.
  EXPECT_EQ(error_messages_text[0],
            "Warning: x value out of range!     Tolerated minimum: 0     Tolerated maximum: 1     Actual value: 2");
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].text,
            "Warning: x value out of range!\n\r\n\rTolerated minimum: 0\n\rTolerated maximum: 1\n\r\n\rActual value: 2");

  // The form without "exit script when false" lets the script go on although 2 exceeds 1.
  EXPECT_TRUE(in.execute_script({"verify function value, 2, 0, 1, x value", "mark"}));
  EXPECT_EQ(marks, 1);
}

TEST_F(verification, value_below_the_minimum_lists_the_actual_value_first) {
  EXPECT_FALSE(verify_function_value("0-3", "-1", "1", "offset"));
  ASSERT_EQ(error_messages_number_of, 1);
  EXPECT_EQ(error_messages_text[0],
            "Warning: offset out of range!     Actual value: -3     Tolerated minimum: -1     Tolerated maximum: 1");
  EXPECT_EQ(ui().log().at(0).text,
            "Warning: offset out of range!\n\r\n\rActual value: -3\n\r\n\rTolerated minimum: -1\n\rTolerated maximum: 1");
}

TEST_F(verification, a_limit_that_does_not_convert_is_reported_and_the_script_goes_on) {
  // 5 is above the maximum of 1, yet the single message is about "low": with an unusable limit no
  // range warning follows.
  EXPECT_TRUE(in.execute_script({"verify function value exit script when false, 5, low, 1, x", "mark"}));
  EXPECT_EQ(marks, 1);
  ASSERT_EQ(error_messages_number_of, 1);
  EXPECT_EQ(error_messages_type[0], 4);
  EXPECT_EQ(error_messages_text[0], "Routine \"Verify function value\" failed - low could not be converted to a number!");
  EXPECT_TRUE(verify_function_value("5", "0", "", "x"));  // an empty maximum does not convert either
}

TEST_F(verification, a_comma_in_a_limit_splits_it) {
  // "0,5" makes the minimum 0, the maximum 5 and the warning text "1".
  EXPECT_FALSE(in.execute_script({"verify function value exit script when false, 7, 0,5, 1", "mark"}));
  // 7 would also fail against 0.5 and 1, so only the warning text shows which limits were used.
  ASSERT_EQ(error_messages_number_of, 1);
  EXPECT_EQ(error_messages_text[0],
            "Warning: 1 out of range!     Tolerated minimum: 0     Tolerated maximum: 5     Actual value: 7");
}

TEST_F(verification, a_formula_that_does_not_parse_is_never_accepted) {
  // The limits are wide enough for any ordinary number, so the false comes from the unreadable
  // formula. An unreadable limit, by contrast, gives true.
  EXPECT_FALSE(verify_function_value("1+(", "-1e30", "1e30", "broken"));
}

}  // namespace
