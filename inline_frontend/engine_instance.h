#pragma once
// What the station needs of one engine instance: the automation members it
// calls, each named after the member, with the argument forms the engine
// serves. An instance is a separate engine process; every call is
// synchronous and fails with engine_error (an error reply about the data, any
// other error reply, the call's time limit, or a process that has ended;
// engine_error::what_kind tells which). The station never calls an engine in
// any other way.
//
// Indexes of the indexed reads run from 1. `fitting` answers 1 while a fit
// runs and 0 otherwise; the station treats an instance as idle only on 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class engine_error : public std::runtime_error {
 public:
  enum class kind {
    failed,        // the call failed (for example the process has ended)
    refused,       // the engine refused the data or the request of the call (a measurement it cannot
                   // read, a spectrum it does not have): it works
    engine_fault,  // the engine answered with an error of its own (its state, an internal failure)
    no_answer,     // the engine did not answer within the call's time limit
  };
  explicit engine_error(const std::string& what, kind k = kind::failed) : std::runtime_error(what), kind_(k) {}
  kind what_kind() const { return kind_; }

 private:
  kind kind_;
};

class engine_instance {
 public:
  virtual ~engine_instance() = default;

  // Property puts.
  virtual void configuration_file(const std::string& file_name) = 0;
  virtual void main_window_left(std::int32_t pixels) = 0;
  virtual void main_window_top(std::int32_t pixels) = 0;
  virtual void main_window_width(std::int32_t pixels) = 0;
  virtual void main_window_height(std::int32_t pixels) = 0;
  virtual void fit_parameter_set(const std::string& file_name) = 0;
  virtual void sample_description(const std::string& text) = 0;
  virtual void fit_time_threshold_seconds(float seconds) = 0;

  // Methods.
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void set_correction_by_name(const std::string& spectrum_name, float minimum, float maximum,
                                      std::int32_t number_of_points, const std::vector<float>& values) = 0;
  virtual void import_measurement_by_name(const std::string& spectrum_name, const std::string& file_name,
                                          std::int32_t import_option) = 0;
  // The instance's spectrum `spectrum_number` (from 1) takes the values as
  // measured data on x_min .. x_max; `text` is passed on empty.
  virtual void import_measured_spectrum_via_variant(std::int32_t spectrum_number, float x_min, float x_max,
                                                    std::int32_t number_of_points, const std::string& text,
                                                    const std::vector<float>& values) = 0;
  virtual void import_measured_sheet_resistance(float value) = 0;
  // The engine fills all its spectra from the production table's rows of
  // plate, position and light source (the positions are the rounded mm).
  virtual void read_quenta_halvar_spectra(std::int32_t plate, std::int32_t position, const std::string& light_source,
                                          std::int32_t position_x_mm, std::int32_t position_y_mm) = 0;
  virtual void update_data() = 0;
  virtual void update_plot() = 0;
  virtual double fit_deviation() = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual std::int32_t fitting() = 0;
  virtual std::int64_t fit_iterations() = 0;
  virtual std::string rating() = 0;
  virtual std::int32_t number_of_fit_parameters() = 0;
  virtual std::int32_t no_final_numbers() = 0;
  virtual void prepare_shutdown() = 0;

  // Property read with two arguments; true when the engine found the name.
  virtual bool set_fit_parameter_by_name(const std::string& name, float value) = 0;
  // Indexed property reads (1-based).
  virtual std::string fit_parameter_name(std::int32_t index) = 0;
  virtual double fit_parameter_value(std::int32_t index) = 0;
  virtual std::string final_number_name(std::int32_t index) = 0;
  virtual double final_number_value(std::int32_t index) = 0;

  // What a finished fit leaves, read through the members above in this
  // order: fit_iterations, fit_deviation, rating, number_of_fit_parameters,
  // no_final_numbers, each parameter's and each final number's name and
  // value (only where `with_values` says so for the rating read), then
  // fit_deviation and rating once more, which the readout holds. An
  // instance may send the reads that need no answer before them together;
  // the engine answers them as called one by one.
  struct fit_readout {
    std::int64_t iterations = 0;
    double fit_deviation = 0.0;
    std::string rating;
    std::vector<std::pair<std::string, double>> parameters, final_numbers;
  };
  virtual fit_readout read_fit_readout(const std::function<bool(const std::string& rating)>& with_values) {
    fit_readout r;
    r.iterations = fit_iterations();
    fit_deviation();
    const bool values = with_values(rating());
    const std::int32_t n = number_of_fit_parameters(), m = no_final_numbers();
    if (values) {
      for (std::int32_t i = 1; i <= n; ++i) {
        std::string name = fit_parameter_name(i);
        r.parameters.emplace_back(std::move(name), fit_parameter_value(i));
      }
      for (std::int32_t i = 1; i <= m; ++i) {
        std::string name = final_number_name(i);
        r.final_numbers.emplace_back(std::move(name), final_number_value(i));
      }
    }
    r.fit_deviation = fit_deviation();
    r.rating = rating();
    return r;
  }

  // The calls `calls` makes may be sent together: a call whose answer is
  // not read (a put, a method without a result, send_fit_parameter_by_name)
  // waits for the next call whose answer is read, or for the end of
  // `calls`, and goes with it. The engine answers them in order as called
  // one by one; the error of the first that failed is thrown where the
  // answer is read (or at the end), after the others of that turn were
  // answered too. By default every call is sent at once.
  virtual void together(const std::function<void()>& calls) { calls(); }
  // set_fit_parameter_by_name whose answer (whether the engine knew the
  // name) is not asked for.
  virtual void send_fit_parameter_by_name(const std::string& name, float value) {
    set_fit_parameter_by_name(name, value);
  }

  // False once the engine process has gone; every call then fails.
  virtual bool alive() const = 0;

  // Waits until the engine process has started; engine_error when it could
  // not be started (the instance then fails every call).
  virtual void wait_until_ready() {}
  // Keeps the engine's process, once it has started, on one processor (see
  // core/processor_placement.h); nothing for a processor < 0 (none chosen)
  // or an instance without a process of its own.
  virtual void keep_on_processor(int processor) { (void)processor; }
  // True when run_detached runs its job away from the caller's thread.
  virtual bool runs_detached() const { return false; }
  // Runs job(*this) where a wait for the engine holds no one else (the
  // automation instance: a thread of its own), then done() on the caller's
  // thread from its event loop; done is dropped when the instance is
  // released first. Without a thread of its own both run at once. The job
  // touches nothing but the instance and what it holds itself.
  virtual void run_detached(std::function<void(engine_instance&)> job, std::function<void()> done) {
    job(*this);
    done();
  }
};

// Creates an instance (starts an engine process) for the ProgID; throws
// engine_error when it cannot, or finishes the start in the background
// (wait_until_ready tells the outcome).
using engine_factory = std::function<std::unique_ptr<engine_instance>(const std::string& progid)>;
