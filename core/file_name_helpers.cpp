/*
 * Turns text lines into numbers or tab-separated pieces, and shortens a number by cutting its text
 * form. evaluate_line uses null_array and remove_comment to prepare its input, and works on its
 * own copy of the line, so the caller's text stays whole.
 */
#include "core/file_name_helpers.h"

#include "core/text_routines.h"
#include "core/user_interaction.h"


bool remove_comment(std::string& s) {
  const std::size_t hash = s.find('#');
  if (hash != std::string::npos) s.erase(hash);
  return !s.empty();
}

// An item that is no number is reported and takes no slot, so later values move up: "1 x 2 # 3"
// stores 1 and 2 and returns 2. Items beyond the array's size are still checked but dropped.
int evaluate_line(std::string s, line_values& values) {
  null_array(values);
  remove_comment(s);
  int count = 0;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    const std::size_t end = s.find_first_of(" \t", i);
    const std::string item = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? s.size() : end;
    double v = 0;
    if (!double_from_string(replace_comma_by_point(item), v)) {
      user_interaction_service().show_message("Error", "Not able to read line!\n\r" + item, message_kind::error);
      continue;
    }
    if (count < static_cast<int>(values.size())) values[static_cast<std::size_t>(count++)] = v;
  }
  return count;
}

// st ends with one empty string more than the count returned: "a b", two tabs and "c" give "a b",
// "c", "" and 2, since the skipping of blanks swallows empty columns too.
int split_line(const std::string& my_s, std::vector<std::string>& st) {
  st.assign(1, std::string());
  const std::string text = trim(my_s);
  int count = 0;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    if (i >= text.size()) break;
    const std::size_t tab = text.find('\t', i);
    const std::size_t end = tab == std::string::npos ? text.size() : tab;
    st.back().append(text, i, end - i);
    i = end;
    ++count;
    st.emplace_back();
  }
  return count;
}

double reduce_valid_digits(int n, double number) {
  if (n < 1) return number;
  std::string text = general_number_text(number, 15);
  const std::size_t e = text.find('E');
  // The exponent is set aside and put back, so that cutting the mantissa cannot lose it.
  const std::string exponent = e == std::string::npos ? std::string() : text.substr(e);
  std::string mantissa = text.substr(0, e);
  if (mantissa.size() > static_cast<std::size_t>(n)) mantissa.resize(static_cast<std::size_t>(n));
  double v = 0;
  return double_from_string(mantissa + exponent, v) ? v : 0.0;
}

void null_array(line_values& values) { values.fill(0.0); }
