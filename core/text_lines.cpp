/*
 * Cuts a text into owned copies of its lines: one function searches for line feeds, the other
 * walks the bytes and takes three kinds of break.
 */
#include "core/text_lines.h"

std::vector<std::string> lines_of_text(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // Without a further feed, end is text.size(), so this passes the end and stops the loop.
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> lines_at_any_break(std::string_view text, after_last_break rest) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = rest == after_last_break::empty_line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = rest == after_last_break::empty_line;
      // Skips the feed of "\r\n", which would otherwise add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(current);
  return lines;
}
