#pragma once
// Handing an operation's error text to a caller that may not want it: the
// optional `std::string* error` that failing operations fill.

#include <string>

// Sets *error to text when the caller asked for it.
inline void set_error(std::string* error, const std::string& text) {
  if (error) *error = text;
}
