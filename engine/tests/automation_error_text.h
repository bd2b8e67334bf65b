#pragma once
// The message of the automation error a call throws, for tests that check
// what a failing member or start-up reports.

#include <functional>
#include <string>

#include "engine/automation_protocol.h"

// The text of the automation_error `f` throws; "(no error)" when it throws none.
inline std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const automation_error& e) {
    return e.what();
  }
  return "(no error)";
}
