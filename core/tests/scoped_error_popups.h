#pragma once
// The program-wide error-box setting (show_error_message_popups) for a
// scope: the value it had before comes back when the scope ends, also when a
// test ends early, so that the tests after it in the same test program find
// the setting the program starts with.
//
//   const scoped_error_popups popups(false);  // errors go to the board only

#include "core/message_board.h"

class scoped_error_popups {
 public:
  explicit scoped_error_popups(bool show) : before_(show_error_message_popups) { show_error_message_popups = show; }
  ~scoped_error_popups() { show_error_message_popups = before_; }
  scoped_error_popups(const scoped_error_popups&) = delete;
  scoped_error_popups& operator=(const scoped_error_popups&) = delete;

 private:
  bool before_;
};
