#pragma once
// Types the station's rooms share that its callers never see: what a job on
// an instance's thread found out, and a file as the station saw it.

#include <cstdint>
#include <string>
#include <vector>

#include "inline_frontend/station.h"
#include "inline_frontend/station_support.h"

// What a job on an instance's thread found out; read on the station's thread.
struct Tlumexa_inline_analysis::job_outcome {
  bool failed = false;  // a call failed: error and kind say how
  std::string error;
  engine_error::kind kind = engine_error::kind::failed;
  bool started = true;  // the engine process started (a re-created instance)
  std::int32_t fitting = 0;
  double start_deviation = 0.0;
  bool configuration_loaded = false;
  std::string configuration_reason;  // why the configuration did not load
  std::vector<std::string> notes;    // for the message board
  // The result of a fit that ended, or why it could not be read.
  fit_result result;
  bool read_failed = false;
  std::string read_error;
  engine_error::kind read_kind = engine_error::kind::failed;
};

struct Tlumexa_inline_analysis::file_state : station_support::entry_state {
  file_state() = default;
  explicit file_state(const entry_state& e) : entry_state(e) {}
};
