#include "core/asked_numbers.h"

#include <cmath>

#include "core/text_routines.h"

namespace {
// Asks until `accept` takes the answer's text, which it reads into the
// value; it answers the refusal message, or nothing when the answer is taken.
template <typename T>
std::optional<T> ask_until_taken(user_interaction& ui, const std::string& caption, const std::string& prompt,
                                 const std::string& default_text, const std::string& message_caption,
                                 const std::function<std::optional<std::string>(const std::string&, T&)>& accept) {
  std::optional<std::string> refused;  // the last answer refused
  // A person may take as long as needed; a service without one gets a
  // bounded number of changing (scripted) answers.
  constexpr int unattended_answers = 100;
  for (int asked = 0;; ++asked) {
    const auto answer = ui.input_box(caption, prompt, default_text);
    if (!answer) return std::nullopt;
    if (!ui.interactive() && (answer == refused || asked >= unattended_answers)) return std::nullopt;
    T value{};
    const auto refusal = accept(trim(*answer), value);
    if (!refusal) return value;
    ui.show_message(message_caption.empty() ? caption : message_caption, *refusal, message_kind::warning);
    refused = answer;
  }
}

std::string range_text(double minimum, bool minimum_excluded, double maximum, double no_minimum, double no_maximum) {
  const std::string lo = general_number_text(minimum, 7), hi = general_number_text(maximum, 7);
  if (minimum == no_minimum) return "The number must not be greater than " + hi + ". Try again!";
  if (maximum == no_maximum)
    return std::string("The number must be ") + (minimum_excluded ? "greater than " : "at least ") + lo +
           ". Try again!";
  return "The number must lie between " + lo + " and " + hi + (minimum_excluded ? " (" + lo + " excluded)" : "") +
         ". Try again!";
}

std::string refusal(const std::function<std::string(const std::string&)>& given, const std::string& answer,
                     const std::string& standard) {
  return given ? given(answer) : standard;
}


std::string not_a_number_refusal(const number_refusals& refusals, const std::string& text) {
  return refusal(refusals.not_a_number, text, text + " could not be converted to a number. Try again!");
}

std::string out_of_range_refusal(const number_refusals& refusals, const number_range& range,
                                 const std::string& text) {
  return refusal(refusals.out_of_range, text,
                 range_text(range.minimum, range.minimum_excluded, range.maximum, -FLT_MAX, FLT_MAX));
}

// An answer a Single field would keep only as 0, as a subnormal or as
// infinity: the range of the field's numbers, whatever the question's range.
std::string not_kept_refusal(const std::string& text) {
  return text + " cannot be stored: a number other than 0 must lie between " + general_number_text(FLT_MIN, 7) +
         " and " + general_number_text(FLT_MAX, 7) + " in magnitude. Try again!";
}

bool in_range(double value, const number_range& range) {
  const bool below = range.minimum_excluded ? value <= range.minimum : value < range.minimum;
  return !below && value <= range.maximum;
}
}  // namespace

std::optional<double> ask_number(user_interaction& ui, const std::string& caption, const std::string& prompt,
                                 const std::string& default_text, const number_range& range,
                                 const number_refusals& refusals) {
  return ask_until_taken<double>(
      ui, caption, prompt, default_text, refusals.caption,
      [&](const std::string& text, double& value) -> std::optional<std::string> {
        if (!double_from_string(range.decimal_comma ? replace_comma_by_point(text) : text, value))
          return not_a_number_refusal(refusals, text);
        if (!in_range(value, range)) return out_of_range_refusal(refusals, range, text);
        return std::nullopt;
      });
}

std::optional<float> ask_single(user_interaction& ui, const std::string& caption, const std::string& prompt,
                                const std::string& default_text, const number_range& range,
                                const number_refusals& refusals, const std::function<bool(float)>& rule) {
  return ask_until_taken<float>(
      ui, caption, prompt, default_text, refusals.caption,
      [&](const std::string& text, float& value) -> std::optional<std::string> {
        double as_double = 0.0;
        if (!double_from_string(range.decimal_comma ? replace_comma_by_point(text) : text, as_double))
          return not_a_number_refusal(refusals, text);
        const auto kept = single_kept(text, range.decimal_comma);
        if (!kept) return refusal(refusals.out_of_range, text, not_kept_refusal(text));
        if (!in_range(*kept, range) || (rule && !rule(*kept))) return out_of_range_refusal(refusals, range, text);
        value = *kept;
        return std::nullopt;
      });
}

std::optional<float> single_kept(const std::string& text, bool decimal_comma) {
  const std::string read = trim(decimal_comma ? replace_comma_by_point(text) : text);
  // The value kept is read as a Single directly; a zero is one whose digits
  // before the exponent are all 0.
  const bool zero = trim(read.substr(0, read.find_first_of("eE"))).find_first_of("123456789") == std::string::npos;
  float value = 0.0f;
  if (!number_from_string(read, value) || !std::isfinite(value) || !(zero || std::fabs(value) >= FLT_MIN))
    return std::nullopt;
  return value;
}

std::optional<std::int32_t> ask_integer(user_interaction& ui, const std::string& caption, const std::string& prompt,
                                        const std::string& default_text, std::int32_t minimum, std::int32_t maximum,
                                        const number_refusals& refusals,
                                        const std::function<bool(std::int32_t)>& rule) {
  return ask_until_taken<std::int32_t>(
      ui, caption, prompt, default_text, refusals.caption,
      [&](const std::string& text, std::int32_t& value) -> std::optional<std::string> {
        if (!integer_from_string(text, value))
          return refusal(refusals.not_a_number, text,
                         text + " could not be converted to a whole number. Try again!");
        if (value < minimum || value > maximum || (rule && !rule(value)))
          return refusal(refusals.out_of_range, text, range_text(minimum, false, maximum, INT32_MIN, INT32_MAX));
        return std::nullopt;
      });
}
