#pragma once
// Splitting a text into its lines.

#include <string>
#include <string_view>
#include <vector>

// The lines of a text, split at each line feed, a carriage return just
// before it dropped (so "\r\n" and "\n" end a line alike); text after the
// last line feed is a line, a final line feed starts none ("" has no lines).
std::vector<std::string> lines_of_text(std::string_view text);

// What follows the last line break of a text (or an empty text).
enum class after_last_break {
  no_line,     // "a\n" has the one line "a", "" none
  empty_line,  // "a\n" has the lines "a" and "", "" has one empty line
};
// The lines of a text broken at "\r\n", "\n" and "\r" alike, as texts of
// other systems and typed texts come.
std::vector<std::string> lines_at_any_break(std::string_view text, after_last_break rest);
