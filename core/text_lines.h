#pragma once
// Splitting a text into its lines.

#include <string>
#include <string_view>
#include <vector>

// The lines of a text, split at each line feed, a carriage return just
// before it dropped (so "\r\n" and "\n" end a line alike); text after the
// last line feed is a line, a final line feed starts none ("" has no lines).
std::vector<std::string> lines_of_text(std::string_view text);
