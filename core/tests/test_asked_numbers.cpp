#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/asked_numbers.h"
#include "core/message_board.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"

namespace {

struct asked {
  std::vector<std::string> answers;
  std::optional<double> expected;
  std::vector<std::string> messages;  // refusals shown, in order
};

std::vector<std::string> messages_of(const headless_interaction& ui) {
  std::vector<std::string> out;
  for (const auto& q : ui.log())
    if (q.kind != "input") out.push_back(q.caption + ": " + q.text);
  return out;
}

class AskedNumbers : public ::testing::Test {
 protected:
  void SetUp() override { message_board().clear(); }
  void TearDown() override { message_board().clear(); }
};

TEST_F(AskedNumbers, RefusedAnswersAreAskedAgainWithAMessageUntilOneIsTaken) {
  const number_range zero_to_ten{.minimum = 0.0, .maximum = 10.0};
  const std::vector<asked> cases = {
      {{"2.5"}, 2.5, {}},
      {{" -0.0 "}, 0.0, {}},
      {{"abc", "12", "1e2", "10"},
       10.0,
       {"Step: abc could not be converted to a number. Try again!",
        "Step: The number must lie between 0 and 10. Try again!",
        "Step: The number must lie between 0 and 10. Try again!"}},
      {{"1,5", "1.5"}, 1.5, {"Step: 1,5 could not be converted to a number. Try again!"}},
      {{"", "<cancel>"}, std::nullopt, {"Step:  could not be converted to a number. Try again!"}},
      {{"-1", "<cancel>"}, std::nullopt, {"Step: The number must lie between 0 and 10. Try again!"}},
  };
  for (const auto& c : cases) {
    scripted_person ui;
    ui.set_log_to_board(false);
    for (const auto& a : c.answers) ui.queue_answer(a);
    EXPECT_EQ(ask_number(ui, "Step", "Enter step [nm]: ", "5", zero_to_ten), c.expected) << c.answers.front();
    EXPECT_EQ(messages_of(ui), c.messages) << c.answers.front();
  }
}

TEST_F(AskedNumbers, TheBoxComesBackAsItWas) {
  scripted_person ui;
  ui.set_log_to_board(false);
  for (const char* a : {"7x", "70", "7"}) ui.queue_answer(a);
  EXPECT_EQ(ask_integer(ui, "Slide show", "Change time interval: ", "3", 1, 60), 7);
  std::vector<std::string> inputs;
  for (const auto& q : ui.log())
    if (q.kind == "input") inputs.push_back(q.caption + "|" + q.text);
  EXPECT_EQ(inputs, std::vector<std::string>(3, "Slide show|Change time interval: "));
  EXPECT_EQ(ui.shown_defaults, (std::vector<std::string>(3, "3")));
}

TEST_F(AskedNumbers, WholeNumbersAndTheirLimits) {
  struct whole {
    std::vector<std::string> answers;
    std::int32_t minimum, maximum;
    std::optional<std::int32_t> expected;
    std::vector<std::string> messages;
  };
  const std::vector<whole> cases = {
      {{"3"}, 1, 3, 3, {}},
      {{"$10"}, 1, 100, 16, {}},
      {{"2.5", "2"}, 1, 3, 2, {"Pick: 2.5 could not be converted to a whole number. Try again!"}},
      {{"0", "4", "1"},
       1,
       3,
       1,
       {"Pick: The number must lie between 1 and 3. Try again!", "Pick: The number must lie between 1 and 3. Try again!"}},
      {{"9999999999", "5"}, 1, INT32_MAX, 5,
       {"Pick: 9999999999 could not be converted to a whole number. Try again!"}},
      {{"0", "5"}, 1, INT32_MAX, 5, {"Pick: The number must be at least 1. Try again!"}},
      {{"50", "5"}, INT32_MIN, 10, 5, {"Pick: The number must not be greater than 10. Try again!"}},
  };
  for (const auto& c : cases) {
    scripted_person ui;
    ui.set_log_to_board(false);
    for (const auto& a : c.answers) ui.queue_answer(a);
    EXPECT_EQ(ask_integer(ui, "Pick", "Column: ", "1", c.minimum, c.maximum), c.expected) << c.answers.front();
    EXPECT_EQ(messages_of(ui), c.messages) << c.answers.front();
  }
}

TEST_F(AskedNumbers, AnExcludedMinimumAndGivenMessages) {
  scripted_person ui;
  ui.set_log_to_board(false);
  for (const char* a : {"0", "-2", "x", "0.5"}) ui.queue_answer(a);
  const number_range positive{.minimum = 0.0, .minimum_excluded = true};
  number_refusals refusals;
  refusals.not_a_number = [](const std::string& a) { return "Error! " + a + " is no magic number."; };
  EXPECT_EQ(ask_number(ui, "Import protection", "Enter magic number: ", "1.00", positive, refusals), 0.5);
  EXPECT_EQ(messages_of(ui), (std::vector<std::string>{"Import protection: The number must be greater than 0. Try again!",
                                                       "Import protection: The number must be greater than 0. Try again!",
                                                       "Import protection: Error! x is no magic number."}));
  // The message may carry a caption of its own.
  ui.clear_log();
  refusals.caption = "Information";
  for (const char* a : {"y", "3"}) ui.queue_answer(a);
  EXPECT_EQ(ask_number(ui, "Import protection", "Enter magic number: ", "1.00", positive, refusals), 3.0);
  EXPECT_EQ(messages_of(ui), (std::vector<std::string>{"Information: Error! y is no magic number."}));
  // A Single holds no more than about 3.4e38.
  ui.clear_log();
  for (const char* a : {"1e39", "2"}) ui.queue_answer(a);
  EXPECT_EQ(ask_number(ui, "Big", "Value: ", "1"), 2.0);
  EXPECT_EQ(messages_of(ui).size(), 1u);
}

TEST_F(AskedNumbers, ASingleFieldRefusesAnswersItWouldKeepAsZeroInfinityOrSubnormal) {
  // "greater than 0" alone lets 1e-50 through, and a float field then keeps
  // 0. The smallest normal Single is 1.17549435e-38, the largest
  // 3.40282347e38; subnormals keep too few digits and are refused as well.
  const number_range positive{.minimum = 0.0, .minimum_excluded = true};
  // The refusal names the numbers the field holds, not the question's range
  // (which 1e-50 and 1e39 both satisfy).
  const auto refused = [](const std::string& answer) {
    return "Gamma: " + answer +
           " cannot be stored: a number other than 0 must lie between 1.175494E-38 and 3.402823E38 in magnitude. "
           "Try again!";
  };
  struct single_case {
    std::string answer;
    std::optional<float> expected;  // nothing: refused, then cancelled
  };
  const std::vector<single_case> cases = {
      {"1e-50", std::nullopt},          // below the smallest subnormal: would be 0
      {"1e-400", std::nullopt},         // below even a double's range
      {"1e-39", std::nullopt},          // subnormal
      {"1.1e-38", std::nullopt},        // subnormal, just below the smallest normal
      {"1e39", std::nullopt},           // would be infinity
      {"3.5e38", std::nullopt},         // above the largest Single
      {"1.2e-38", 1.2e-38f},            // normal
      {"3.4e38", 3.4e38f},              // normal, near the top
      {"2.5", 2.5f},
      {"0.1", 0.1f},
  };
  for (const auto& c : cases) {
    scripted_person ui;
    ui.set_log_to_board(false);
    ui.queue_answer(c.answer);
    ui.queue_answer("<cancel>");
    EXPECT_EQ(ask_single(ui, "Gamma", "Gamma [1/cm]: ", "1", positive), c.expected) << c.answer;
    EXPECT_EQ(messages_of(ui), c.expected ? std::vector<std::string>{} : std::vector<std::string>{refused(c.answer)})
        << c.answer;
  }
  // Zero written in any way is zero, and the given refusal is the one shown.
  const number_range any{};
  for (const char* zero : {"0", "-0.0", "0e-50", "0.000e5"}) {
    scripted_person ui;
    ui.set_log_to_board(false);
    ui.queue_answer(zero);
    EXPECT_EQ(ask_single(ui, "Offset", "Offset: ", "1", any), 0.0f) << zero;
  }
  scripted_person ui;
  ui.set_log_to_board(false);
  for (const char* a : {"-1e-45", "x", "-2"}) ui.queue_answer(a);
  EXPECT_EQ(ask_single(ui, "Offset", "Offset: ", "1", any, refusals_not_accepted("Offset")), -2.0f);
  EXPECT_EQ(messages_of(ui), (std::vector<std::string>{
                                 "Offset: Offset: -1e-45.  This value is not accepted. Please try again!",
                                 "Offset: Offset: x.  This value is not accepted. Please try again!"}));
  // The range holds for the value kept: 1.00000001 is kept as 1.
  ui.clear_log();
  for (const char* a : {"1.00000001", "1.5"}) ui.queue_answer(a);
  EXPECT_EQ(ask_single(ui, "Maximum", "Maximum: ", "2", {.minimum = 1.0, .minimum_excluded = true}), 1.5f);
  EXPECT_EQ(messages_of(ui), (std::vector<std::string>{"Maximum: The number must be greater than 1. Try again!"}));
  // Unattended, a refused default ends the question with nothing.
  ui.present = false;
  EXPECT_EQ(ask_single(ui, "Gamma", "Gamma [1/cm]: ", "1e-50", positive), std::nullopt);
}

TEST_F(AskedNumbers, AWholeNumberMayHaveToFollowARuleBeyondItsRange) {
  const auto power_of_two = [](std::int32_t n) { return n == 1024 || n == 2048 || n == 4096 || n == 8192; };
  const std::function<std::string(const std::string&)> told = [](const std::string& a) {
    return a + " points: use 1024, 2048, 4096 or 8192.";
  };
  const number_refusals refusals = refusals_saying(told);
  scripted_person ui;
  ui.set_log_to_board(false);
  for (const char* a : {"3000", "16384", "4096"}) ui.queue_answer(a);
  EXPECT_EQ(ask_integer(ui, "Points", "Data points: ", "1024", 1, INT32_MAX, refusals, power_of_two), 4096);
  EXPECT_EQ(messages_of(ui), (std::vector<std::string>{"Points: 3000 points: use 1024, 2048, 4096 or 8192.",
                                                       "Points: 16384 points: use 1024, 2048, 4096 or 8192."}));
  ui.present = false;
  EXPECT_EQ(ask_integer(ui, "Points", "Data points: ", "1000", 1, INT32_MAX, refusals, power_of_two), std::nullopt);
}

TEST_F(AskedNumbers, ADecimalCommaIsReadAsThePointWhenAsked) {
  const number_range fraction{.minimum = 0.0, .maximum = 1.0, .decimal_comma = true};
  const std::vector<asked> cases = {
      {{"0,25"}, 0.25, {}},
      {{" 0.5 "}, 0.5, {}},
      {{"1,2,3", "1,5", "1"},
       1.0,
       {"Area: 1,2,3 could not be converted to a number. Try again!",
        "Area: The number must lie between 0 and 1. Try again!"}},
  };
  for (const auto& c : cases) {
    scripted_person ui;
    ui.set_log_to_board(false);
    for (const auto& a : c.answers) ui.queue_answer(a);
    EXPECT_EQ(ask_number(ui, "Area", "Fraction: ", "0,1", fraction), c.expected) << c.answers.front();
    EXPECT_EQ(messages_of(ui), c.messages) << c.answers.front();
  }
  // Unattended the default is read the same way.
  scripted_person ui;
  ui.present = false;
  ui.set_log_to_board(false);
  EXPECT_EQ(ask_number(ui, "Area", "Fraction: ", "0,1", fraction), 0.1);
}

TEST_F(AskedNumbers, UnattendedTheDefaultIsTakenOrNothingWithoutWaiting) {
  scripted_person ui;
  ui.present = false;
  ui.set_log_to_board(false);
  // No script: the caller's default, when it is a number in range.
  EXPECT_EQ(ask_number(ui, "Step", "Enter step: ", "5", {.minimum = 0.0, .maximum = 10.0}), 5.0);
  EXPECT_EQ(ask_integer(ui, "Step", "Enter count: ", "12", 1, 10), std::nullopt);
  EXPECT_EQ(ask_integer(ui, "Step", "Enter count: ", "", 1, 10), std::nullopt);
  // Scripted answers still take the retry path; after them the default is
  // answered, and a refused answer coming back unchanged ends it with nothing.
  for (const char* a : {"abc", "20", "4"}) ui.queue_answer(a);
  EXPECT_EQ(ask_integer(ui, "Step", "Enter count: ", "1", 1, 10), 4);
  ui.queue_answer("abc");
  EXPECT_EQ(ask_number(ui, "Step", "Enter step: ", "1"), 1.0);
  ui.queue_answer("abc");
  EXPECT_EQ(ask_number(ui, "Step", "Enter step: ", "abc"), std::nullopt);
  // The standard headless service is unattended in the same way and logs the
  // refusal to the board.
  headless_interaction plain;
  plain.queue_answer("nine");
  EXPECT_EQ(ask_integer(plain, "Count", "How many: ", "3"), 3);
  const auto lines = message_board().lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[warning] Count: nine could not be converted to a whole number. Try again!"),
            lines.end());
}

}  // namespace
