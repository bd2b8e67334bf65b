#pragma once
// Types the station's rooms share that its callers never see: what a job on
// an instance's thread found out, what an engine is given to start a
// fit, and a scan file as read for its analysis.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "inline_frontend/station.h"
#include "inline_frontend/station_support.h"
#include "spectra/scan_data.h"

// Whether a result named results_fn, or measurement files of these names,
// lie in "analyzed", the archive (when there is one) or "new_results".
bool filed_names_on_disk(const std::string& analyzed_path, const std::string& results_path,
                         const std::string& head_name, const std::string& archive_path, const std::string& results_fn,
                         const std::vector<std::string>& names);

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
  // The hand-over's job went on to watch the fit it started.
  bool watched = false;
  // The sample's own names looked at in the folders meanwhile (hand-over jobs only).
  filed_names_look names;
};

// What an engine is given to start a sample's fit, taken at hand-over so
// that an instance's own thread can give it.
struct Tlumexa_inline_analysis::fit_start {
  struct channel {
    std::string name, file;
    bool correction = false;
    float minimum = 0.0f, maximum = 0.0f;
    std::int32_t points = 0;
    std::vector<float> values;
    std::int32_t option = 0;
  };
  std::vector<channel> channels;
  // Reads a channel's spectrum into the engine: from its file, or what the
  // road of the sample has instead.
  std::function<void(engine_instance&, const channel&)> import = [](engine_instance& e, const channel& c) {
    e.import_measurement_by_name(c.name, c.file, c.option);
  };
  std::string fps;  // the head's fit parameter set; empty without one
  std::vector<std::pair<std::string, float>> start_values;
  std::string description;
  float time_limit = 0.0f;
};

// A scan file as read for its analysis: what the file was when it was read
// (only that file is filed as analysed), its scan, the sample its name
// gives and its date of measurement.
struct Tlumexa_inline_analysis::scan_file_read {
  file_entry seen;
  scan_data sc;
  std::string sample;
  std::chrono::system_clock::time_point date_of_measurement{};
};
