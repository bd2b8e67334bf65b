/*
 * Stands in for a real optics engine: each scripted member passes through one gate that can record
 * the call, run a test's hook and throw, and then stores its arguments or returns a scripted
 * value. The script and the record share one state object, held by both the engine and the
 * factory, so a test can change the script during a run and read the record after the station has
 * destroyed the engine. A fit is simulated by counting polls rather than time: `start` loads the
 * counter and `fitting` uses it up.
 */
#pragma once
// A scripted engine for the station's tests: records every call, answers
// `fitting` with 1 for a set number of polls after `start`, and can fail a
// member, die or never end its fit.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inline_frontend/engine_instance.h"

struct fake_engine_state {
  // Off: calls and what they handed over are not recorded (a test that
  // measures what the station itself keeps over thousands of samples).
  bool records = true;
  // Member names in call order, including calls that then threw by script; calls on a dead engine
  // are not added.
  std::vector<std::string> calls;
  // `fitting` reads 1 this many times after `start`.
  int fit_polls = 1;
  bool never_finishes = false;  // until `stop`
  bool die_at_first_poll = false;
  std::string fail_on;          // member that throws while fail_times > 0
  // Counts down with each scripted failure, so 2 makes the first two calls of `fail_on` throw and
  // lets the third through.
  int fail_times = 1000;
  engine_error::kind fail_kind = engine_error::kind::failed;  // how it throws
  // Runs before the failure check, so a hook that sets `fail_on` affects the very call it is in.
  // Setting `dead` there takes effect only from the next call.
  std::function<void(const std::string& member)> on_call;     // called on entry of every member
  bool dead = false;
  std::string rating = "good";
  std::vector<std::pair<std::string, double>> parameters{{"thickness", 100.5}, {"n", 1.25}};
  std::vector<std::pair<std::string, double>> final_numbers{{"quality", 0.5}};
  // Files imported with whether they existed at the time.
  std::vector<std::pair<std::string, bool>> imports;
  std::vector<std::string> descriptions;
  std::vector<std::string> configurations;
  std::vector<std::string> parameter_sets;
  std::vector<float> time_thresholds;
  // Spectra handed over by import_measured_spectrum_via_variant.
  struct handed_spectrum {
    std::int32_t number;
    float x_min, x_max;
    // The count as the caller passed it, kept apart from `values` so that a test can compare the
    // two.
    std::int32_t points;
    std::string text;
    std::vector<float> values;
  };
  std::vector<handed_spectrum> spectra;
  std::vector<float> sheet_resistances;
  // Corrections handed over by set_correction_by_name.
  struct handed_correction {
    std::string name;
    float minimum, maximum;
    std::int32_t points;
    std::vector<float> values;
  };
  std::vector<handed_correction> corrections;
  // Counted even when `records` is off, but only for calls that got past the gate: a `start` that
  // throws by script appears in `calls` and not here.
  int starts = 0, stops = 0, shutdowns = 0;

  bool running = false;
  int polls_left = 0;

  // Matches the whole recorded string, so fit parameter calls are found only with their name
  // appended, as in "set_fit_parameter_by_name n".
  int count(const std::string& member) const {
    int n = 0;
    for (const auto& c : calls)
      if (c == member) ++n;
    return n;
  }
};

class fake_engine : public engine_instance {
 public:
  explicit fake_engine(std::shared_ptr<fake_engine_state> s) : s_(std::move(s)) {}

  // As in the other setters, the value is stored after the gate, so a call that fails by script
  // leaves its name in `calls` but no value.
  void configuration_file(const std::string& f) override {
    enter("configuration_file");
    if (s_->records) s_->configurations.push_back(f);
  }
  void main_window_left(std::int32_t) override { enter("main_window_left"); }
  void main_window_top(std::int32_t) override { enter("main_window_top"); }
  void main_window_width(std::int32_t) override { enter("main_window_width"); }
  void main_window_height(std::int32_t) override { enter("main_window_height"); }
  void fit_parameter_set(const std::string& f) override {
    enter("fit_parameter_set");
    if (s_->records) s_->parameter_sets.push_back(f);
  }
  void sample_description(const std::string& t) override {
    enter("sample_description");
    if (s_->records) s_->descriptions.push_back(t);
  }
  void fit_time_threshold_seconds(float seconds) override {
    enter("fit_time_threshold_seconds");
    if (s_->records) s_->time_thresholds.push_back(seconds);
  }
  void show() override { enter("show"); }
  void hide() override { enter("hide"); }
  void set_correction_by_name(const std::string& name, float minimum, float maximum, std::int32_t n,
                              const std::vector<float>& values) override {
    enter("set_correction_by_name");
    if (s_->records) s_->corrections.push_back({name, minimum, maximum, n, values});
  }
  void import_measurement_by_name(const std::string&, const std::string& file, std::int32_t) override {
    enter("import_measurement_by_name");
    std::error_code ec;
    // Looked up during the call because the file may be moved or deleted later; with the error
    // code a failed lookup gives false instead of throwing.
    if (s_->records) s_->imports.emplace_back(file, std::filesystem::is_regular_file(file, ec));
  }
  void import_measured_spectrum_via_variant(std::int32_t number, float x_min, float x_max, std::int32_t n,
                                            const std::string& text, const std::vector<float>& values) override {
    enter("import_measured_spectrum_via_variant");
    if (s_->records) s_->spectra.push_back({number, x_min, x_max, n, text, values});
  }
  void read_quenta_halvar_spectra(std::int32_t, std::int32_t, const std::string&, std::int32_t,
                                  std::int32_t) override {
    enter("read_quenta_halvar_spectra");
  }
  void import_measured_sheet_resistance(float value) override {
    enter("import_measured_sheet_resistance");
    if (s_->records) s_->sheet_resistances.push_back(value);
  }
  void update_data() override { enter("update_data"); }
  void update_plot() override { enter("update_plot"); }
  double fit_deviation() override {
    enter("fit_deviation");
    return 0.125;
  }
  void start() override {
    enter("start");
    ++s_->starts;
    s_->running = true;
    s_->polls_left = s_->fit_polls;
  }
  void stop() override {
    enter("stop");
    ++s_->stops;
    s_->running = false;
  }
  // With `fit_polls` 2, the polls after `start` give 1, 1, 0, and then 0 until the next `start`.
  // Death is checked before `never_finishes`, and neither matters unless a fit is running.
  std::int32_t fitting() override {
    enter("fitting");
    if (!s_->running) return 0;
    if (s_->die_at_first_poll) {
      s_->dead = true;
      throw engine_error("the engine process has ended");
    }
    if (s_->never_finishes) return 1;
    if (s_->polls_left-- > 0) return 1;
    s_->running = false;
    return 0;
  }
  std::int64_t fit_iterations() override {
    enter("fit_iterations");
    return 42;
  }
  std::string rating() override {
    enter("rating");
    return s_->rating;
  }
  std::int32_t number_of_fit_parameters() override {
    enter("number_of_fit_parameters");
    return static_cast<std::int32_t>(s_->parameters.size());
  }
  std::int32_t no_final_numbers() override {
    enter("no_final_numbers");
    return static_cast<std::int32_t>(s_->final_numbers.size());
  }
  void prepare_shutdown() override {
    enter("prepare_shutdown");
    ++s_->shutdowns;
  }
  bool set_fit_parameter_by_name(const std::string& name, float) override {
    enter("set_fit_parameter_by_name " + name);
    return true;
  }
  // Indices start at 1: with the default script, 1 gives "thickness" and 2 gives "n". Index 0 or 3
  // makes `at` throw std::out_of_range, not an engine_error.
  std::string fit_parameter_name(std::int32_t i) override {
    enter("fit_parameter_name");
    return s_->parameters.at(static_cast<std::size_t>(i - 1)).first;
  }
  double fit_parameter_value(std::int32_t i) override {
    enter("fit_parameter_value");
    return s_->parameters.at(static_cast<std::size_t>(i - 1)).second;
  }
  std::string final_number_name(std::int32_t i) override {
    enter("final_number_name");
    return s_->final_numbers.at(static_cast<std::size_t>(i - 1)).first;
  }
  double final_number_value(std::int32_t i) override {
    enter("final_number_value");
    return s_->final_numbers.at(static_cast<std::size_t>(i - 1)).second;
  }
  // Bypasses the gate, so it can be asked of a dead engine without throwing and leaves no entry in
  // `calls`.
  bool alive() const override { return !s_->dead; }

 private:
  // The order matters: a dead engine throws before anything is recorded, while a scripted failure
  // comes last, after the call has been recorded and the hook has run.
  void enter(const std::string& member) {
    if (s_->dead) throw engine_error("the engine process has ended");
    if (s_->records) s_->calls.push_back(member);
    if (s_->on_call) s_->on_call(member);
    if (!s_->fail_on.empty() && member == s_->fail_on && s_->fail_times > 0) {
      --s_->fail_times;
      throw engine_error("scripted failure of " + member, s_->fail_kind);
    }
  }
  std::shared_ptr<fake_engine_state> s_;
};

// Creates fake engines and keeps their states; `setup` scripts each new one.
struct fake_engine_factory {
  std::vector<std::shared_ptr<fake_engine_state>> created;
  std::function<void(fake_engine_state&, int index)> setup;
  int failures_left = 0;  // creations that fail first

  // The returned function keeps a pointer to this object, which must therefore stay in place and
  // outlive it.
  engine_factory make() {
    return [this](const std::string&) -> std::unique_ptr<engine_instance> {
      if (failures_left > 0) {
        --failures_left;
        throw engine_error("cannot start the engine");
      }
      auto s = std::make_shared<fake_engine_state>();
      // The index is the engine's later position in `created`. Failed creations use none: with
      // `failures_left` 2, the third attempt gets index 0.
      if (setup) setup(*s, static_cast<int>(created.size()));
      created.push_back(s);
      return std::make_unique<fake_engine>(s);
    };
  }
};
