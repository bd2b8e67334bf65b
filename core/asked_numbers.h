#pragma once
// Numbers asked for in the interaction service's input box, with the one rule
// of every number the program asks for: an answer that is no number or lies
// outside the range gets a message and the same box again; Cancel answers
// nothing. Without a person (a service that is not interactive) a refused
// answer that comes back unchanged is not asked again and nothing is
// answered, so an unattended program never waits; its default answer is
// taken when it is a number in range. Numbers are read without the locale.

#include <cfloat>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/user_interaction.h"

// The numbers an asked number may take; both ends belong to the range unless
// minimum_excluded says the minimum itself is refused ("greater than 0").
// Without limits, any number a Single holds. With decimal_comma a comma is
// read as the decimal point, as the layer grid's cells read it ("0,25").
struct number_range {
  double minimum = -FLT_MAX;
  double maximum = FLT_MAX;
  bool minimum_excluded = false;
  bool decimal_comma = false;
};

// What a refused answer is told, made from the answer's text; an empty
// function gives the standard message.
struct number_refusals {
  std::function<std::string(const std::string& answer)> not_a_number;
  std::function<std::string(const std::string& answer)> out_of_range;
  std::string caption;  // of the message; empty: the question's caption
};
// One message for an answer that is no number and for one out of range.
inline number_refusals refusals_saying(const std::function<std::string(const std::string& answer)>& message,
                                       const std::string& caption = {}) {
  return number_refusals{message, message, caption};
}
// The settings' refusal: "<label>: <answer>.  This value is not accepted.
// Please try again!" for an answer that is no number or out of range.
inline number_refusals refusals_not_accepted(const std::string& label, const std::string& caption = {}) {
  return refusals_saying(
      [label](const std::string& answer) {
        return label + ": " + answer + ".  This value is not accepted. Please try again!";
      },
      caption);
}

// A number asked through `ui`.
std::optional<double> ask_number(user_interaction& ui, const std::string& caption, const std::string& prompt,
                                 const std::string& default_text, const number_range& range = {},
                                 const number_refusals& refusals = {});
// A number for a Single field, asked through `ui`: the range holds for the
// value the field keeps, and an answer other than zero that a Single keeps
// only as zero, as infinity or as a subnormal (smaller in size than
// 1.17549435e-38, where it would keep a few digits or none) is refused with
// a message that says which numbers the field holds. A rule beyond the range
// (what the value becomes when it is stored in another unit), when given,
// must take the value too; an answer it refuses gets the out-of-range
// message.
std::optional<float> ask_single(user_interaction& ui, const std::string& caption, const std::string& prompt,
                                const std::string& default_text, const number_range& range = {},
                                const number_refusals& refusals = {},
                                const std::function<bool(float)>& rule = {});
// The value a Single field keeps for the number in `text` (blanks around it
// allowed; with decimal_comma a comma is the decimal point), by the rule of
// ask_single: none for a text that is no number, and none for a number other
// than zero that a Single keeps only as zero, as infinity or as a subnormal.
std::optional<float> single_kept(const std::string& text, bool decimal_comma = false);
// A whole number (decimal, or hexadecimal after "$" or "0x") from minimum to
// maximum, asked through `ui`. A rule beyond the range ("one of 1024, 2048,
// ..."), when given, must take the number too; an answer it refuses gets the
// out-of-range message.
std::optional<std::int32_t> ask_integer(user_interaction& ui, const std::string& caption, const std::string& prompt,
                                        const std::string& default_text, std::int32_t minimum = INT32_MIN,
                                        std::int32_t maximum = INT32_MAX, const number_refusals& refusals = {},
                                        const std::function<bool(std::int32_t)>& rule = {});

// The same through the service in use.
inline std::optional<double> ask_number(const std::string& caption, const std::string& prompt,
                                        const std::string& default_text, const number_range& range = {},
                                        const number_refusals& refusals = {}) {
  return ask_number(user_interaction_service(), caption, prompt, default_text, range, refusals);
}
inline std::optional<float> ask_single(const std::string& caption, const std::string& prompt,
                                       const std::string& default_text, const number_range& range = {},
                                       const number_refusals& refusals = {},
                                       const std::function<bool(float)>& rule = {}) {
  return ask_single(user_interaction_service(), caption, prompt, default_text, range, refusals, rule);
}
inline std::optional<std::int32_t> ask_integer(const std::string& caption, const std::string& prompt,
                                               const std::string& default_text, std::int32_t minimum = INT32_MIN,
                                               std::int32_t maximum = INT32_MAX,
                                               const number_refusals& refusals = {},
                                               const std::function<bool(std::int32_t)>& rule = {}) {
  return ask_integer(user_interaction_service(), caption, prompt, default_text, minimum, maximum, refusals, rule);
}
