#include "inline_frontend/automation_engine_instance.h"

#include <signal.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <type_traits>

#include "core/file_access.h"
#include "core/processor_placement.h"

namespace {

// Parent and state of a process from /proc (0 and ' ' when it cannot be read).
std::pair<int, char> parent_and_state(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat;
  std::getline(in, stat);
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return {0, ' '};
  std::istringstream rest(stat.substr(close + 1));
  char state = ' ';
  int ppid = 0;
  rest >> state >> ppid;
  return {ppid, state};
}

// Whether pid is a running child of this process: a number that another
// process took over meanwhile is not.
bool running_child(std::int64_t pid) {
  if (pid <= 0) return false;
  const auto [ppid, state] = parent_and_state(std::to_string(pid));
  return ppid == static_cast<int>(::getpid()) && state != 'Z';
}

// Ends a child process of this process at once (a frozen process cannot end
// by itself); a process that is no longer a running child is left alone.
void kill_child(std::int64_t pid) {
  if (running_child(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// The client lives in a thread of the instance's own, so that a wait for
// this engine (a call's reply, its start, its end) holds only that thread:
// the members called from elsewhere are handed to it and waited for with
// the caller's events flowing; run_detached hands a whole job over and
// returns at once.
class automation_engine_instance : public engine_instance {
 public:
  // A client made by the caller: no thread of its own, calls in the caller's thread.
  automation_engine_instance(std::unique_ptr<automation_client> c, automation_call_limits limits)
      : c_(std::move(c)), limits_(limits) {
    connected_ = c_ && c_->connected();
  }
  // The client is made by `make` on the instance's thread; calls meanwhile wait for it.
  automation_engine_instance(std::function<std::unique_ptr<automation_client>()> make, automation_call_limits limits)
      : limits_(limits), thread_(std::make_unique<QThread>()), worker_(new QObject), context_(new QObject) {
    worker_->moveToThread(thread_.get());
    thread_->start();
    ++jobs_;
    QMetaObject::invokeMethod(
        worker_,
        [this, make = std::move(make)] {
          try {
            c_ = make();
            if (!c_) start_error_ = "no engine was started";
          } catch (const std::exception& e) {
            start_error_ = e.what();
          }
          if (c_) pid_ = c_->process_id();
          connected_ = c_ && c_->connected();
          --jobs_;
        },
        Qt::QueuedConnection);
  }
  ~automation_engine_instance() override {
    *alive_ = false;
    if (!thread_) return;
    // A job still running or waiting may wait for a frozen engine: it is
    // ended, so that its calls fail at once.
    if (jobs_ > 0) kill_child(pid_);
    QMetaObject::invokeMethod(worker_, [this] { c_.reset(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete worker_;
    context_->deleteLater();
  }

  void wait_until_ready() override {
    on_worker([] {});
    if (!start_error_.empty()) throw engine_error(start_error_);
  }
  void keep_on_processor(int processor) override {
    if (processor < 0) return;
    const std::int64_t pid = pid_ ? pid_.load() : (c_ ? c_->process_id() : 0);
    if (running_child(pid)) keep_process_on(pid, processor);
  }
  bool runs_detached() const override { return thread_ != nullptr; }
  void run_detached(std::function<void(engine_instance&)> job, std::function<void()> done) override {
    if (!thread_) {
      job(*this);
      done();
      return;
    }
    ++jobs_;
    QMetaObject::invokeMethod(
        worker_,
        [this, job = std::move(job), done = std::move(done), context = context_, alive = alive_]() mutable {
          job(*this);
          --jobs_;
          QMetaObject::invokeMethod(
              context, [done = std::move(done), alive] { if (*alive) done(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
  }

  void configuration_file(const std::string& f) override { put("configuration_file", {f}); }
  void main_window_left(std::int32_t v) override { put("main_window_left", {v}); }
  void main_window_top(std::int32_t v) override { put("main_window_top", {v}); }
  void main_window_width(std::int32_t v) override { put("main_window_width", {v}); }
  void main_window_height(std::int32_t v) override { put("main_window_height", {v}); }
  void fit_parameter_set(const std::string& f) override { put("fit_parameter_set", {f}); }
  void sample_description(const std::string& t) override { put("sample_description", {t}); }
  void fit_time_threshold_seconds(float s) override { put("fit_time_threshold_seconds", {s}); }

  void show() override { call("show"); }
  void hide() override { call("hide"); }
  void set_correction_by_name(const std::string& name, float minimum, float maximum, std::int32_t n,
                              const std::vector<float>& values) override {
    call("set_correction_by_name",
         {name, minimum, maximum, n, std::vector<double>(values.begin(), values.end())});
  }
  void import_measurement_by_name(const std::string& name, const std::string& file, std::int32_t option) override {
    call("import_measurement_by_name", {name, file, option});
  }
  void import_measured_spectrum_via_variant(std::int32_t number, float x_min, float x_max, std::int32_t n,
                                            const std::string& text, const std::vector<float>& values) override {
    call("import_measured_spectrum_via_variant",
         {number, x_min, x_max, n, text, std::vector<double>(values.begin(), values.end())});
  }
  void import_measured_sheet_resistance(float value) override { call("import_measured_sheet_resistance", {value}); }
  void read_quenta_halvar_spectra(std::int32_t plate, std::int32_t position, const std::string& light_source,
                                  std::int32_t x, std::int32_t y) override {
    call("read_quenta_halvar_spectra", {plate, position, light_source, x, y});
  }
  void update_data() override { call("update_data"); }
  void update_plot() override { call("update_plot"); }
  double fit_deviation() override {
    return guarded([&] { return ask(member_kind::call, "fit_deviation").to_number(); });
  }
  void start() override { call("start"); }
  void stop() override { call("stop"); }
  std::int32_t fitting() override {
    return guarded([&] { return static_cast<std::int32_t>(ask(member_kind::call, "fitting").to_integer()); },
                   limits_.fitting);
  }
  std::int64_t fit_iterations() override {
    return guarded([&] { return ask(member_kind::call, "fit_iterations").to_integer(); });
  }
  std::string rating() override { return guarded([&] { return ask(member_kind::call, "rating").to_string(); }); }
  std::int32_t number_of_fit_parameters() override {
    return guarded(
        [&] { return static_cast<std::int32_t>(ask(member_kind::call, "number_of_fit_parameters").to_integer()); });
  }
  std::int32_t no_final_numbers() override {
    return guarded([&] { return static_cast<std::int32_t>(ask(member_kind::call, "no_final_numbers").to_integer()); });
  }
  void prepare_shutdown() override { call("prepare_shutdown"); }
  bool set_fit_parameter_by_name(const std::string& name, float value) override {
    return guarded([&] {
      const auto r = ask(member_kind::get, "set_fit_parameter_by_name", {name, value});
      return r.kind() == automation_value::type::boolean ? r.to_boolean() : false;
    });
  }
  std::string fit_parameter_name(std::int32_t i) override {
    return guarded([&] { return ask(member_kind::get, "fit_parameter_name", {i}).to_string(); });
  }
  double fit_parameter_value(std::int32_t i) override {
    return guarded([&] { return ask(member_kind::get, "fit_parameter_value", {i}).to_number(); });
  }
  std::string final_number_name(std::int32_t i) override {
    return guarded([&] { return ask(member_kind::get, "final_number_name", {i}).to_string(); });
  }
  double final_number_value(std::int32_t i) override {
    return guarded([&] { return ask(member_kind::get, "final_number_value", {i}).to_number(); });
  }
  // Two turns to the engine instead of one per read: the reads before the
  // counts, then every name and value and the last two reads.
  fit_readout read_fit_readout(const std::function<bool(const std::string& rating)>& with_values) override {
    return guarded([&] {
      auto read = [](const char* member, std::vector<automation_value> args = {}) {
        const member_kind kind = args.empty() ? member_kind::call : member_kind::get;
        return request_of(kind, member, std::move(args));
      };
      fit_readout r;
      const auto first = c_->invoke_all({read("fit_iterations"), read("fit_deviation"), read("rating"),
                                         read("number_of_fit_parameters"), read("no_final_numbers")});
      r.iterations = first[0].to_integer();
      const bool values = with_values(first[2].to_string());
      const std::int64_t n = first[3].to_integer(), m = first[4].to_integer();
      // Counts no model has are an engine's fault, not a reason to ask for ever.
      constexpr std::int64_t most = 1 << 16;
      if (n < 0 || m < 0 || n > most || m > most)
        throw engine_error("the engine counts " + std::to_string(n) + " fit parameters and " + std::to_string(m) +
                               " final numbers",
                           engine_error::kind::engine_fault);
      std::vector<automation_request> second;
      if (values) {
        for (std::int32_t i = 1; i <= n; ++i) {
          second.push_back(read("fit_parameter_name", {i}));
          second.push_back(read("fit_parameter_value", {i}));
        }
        for (std::int32_t i = 1; i <= m; ++i) {
          second.push_back(read("final_number_name", {i}));
          second.push_back(read("final_number_value", {i}));
        }
      }
      second.push_back(read("fit_deviation"));
      second.push_back(read("rating"));
      const auto answers = c_->invoke_all(std::move(second));
      std::size_t k = 0;
      if (values) {
        for (std::int32_t i = 1; i <= n; ++i, k += 2)
          r.parameters.emplace_back(answers[k].to_string(), answers[k + 1].to_number());
        for (std::int32_t i = 1; i <= m; ++i, k += 2)
          r.final_numbers.emplace_back(answers[k].to_string(), answers[k + 1].to_number());
      }
      r.fit_deviation = answers[k].to_number();
      r.rating = answers[k + 1].to_string();
      return r;
    });
  }
  void together(const std::function<void()>& calls) override {
    on_worker([&] {
      together_ = true;
      try {
        calls();
      } catch (...) {
        together_ = false;
        send_waiting();  // sent as they would have been before the failure
        throw;
      }
      together_ = false;
      send_waiting();
    });
  }
  void send_fit_parameter_by_name(const std::string& name, float value) override {
    if (!gathering()) {
      set_fit_parameter_by_name(name, value);
      return;
    }
    send(member_kind::get, "set_fit_parameter_by_name", {name, value});
  }
  bool alive() const override { return connected_; }

 private:
  // Runs f on the instance's thread and waits for it, the caller's events flowing.
  template <class F>
  auto on_worker(F f) -> decltype(f()) {
    using result = decltype(f());
    if (!thread_ || QThread::currentThread() == thread_.get()) return f();
    if constexpr (std::is_void_v<result>) {
      run_and_wait([&] { f(); });
    } else {
      std::optional<result> r;
      run_and_wait([&] { r.emplace(f()); });
      return std::move(*r);
    }
  }
  void run_and_wait(const std::function<void()>& job) {
    struct wait_state {
      std::mutex m;
      std::condition_variable cv;
      std::atomic<bool> done{false};
      std::exception_ptr error;
    };
    auto st = std::make_shared<wait_state>();
    QAbstractEventDispatcher* caller = QAbstractEventDispatcher::instance(QThread::currentThread());
    QMetaObject::invokeMethod(
        worker_,
        [&job, st, caller] {
          try {
            job();
          } catch (...) {
            st->error = std::current_exception();
          }
          {
            std::lock_guard<std::mutex> lock(st->m);
            st->done = true;
          }
          st->cv.notify_all();
          if (caller) caller->wakeUp();
        },
        Qt::QueuedConnection);
    if (caller && QCoreApplication::instance()) {
      QTimer wake;  // a safety net: the event wait returns now and then
      wake.start(100);
      while (!st->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
      std::unique_lock<std::mutex> lock(st->m);
      st->cv.wait(lock, [&] { return st->done.load(); });
    }
    if (st->error) std::rethrow_exception(st->error);
  }

  template <class F>
  auto guarded(F f, std::chrono::milliseconds limit) -> decltype(f()) {
    return on_worker([&] { return guarded_here(f, limit); });
  }
  template <class F>
  auto guarded_here(F& f, std::chrono::milliseconds limit) -> decltype(f()) {
    if (!c_) throw engine_error(start_error_.empty() ? "no engine was started" : start_error_);
    const auto started = std::chrono::steady_clock::now();
    try {
      if (c_->time_limit() != limit) c_->set_time_limit(limit);
      struct note_connection {
        automation_engine_instance* self;
        ~note_connection() { self->connected_ = self->c_ && self->c_->connected(); }
      } note{this};
      return f();
    } catch (const automation_data_error& e) {
      // The engine answered: the data of the call are at fault, not the engine.
      throw engine_error(e.what(), engine_error::kind::refused);
    } catch (const automation_request_error& e) {
      // The engine answered that the request names nothing it has (a
      // spectrum name or number, an over-long line): it works, and another
      // engine would answer the same.
      throw engine_error(e.what(), engine_error::kind::refused);
    } catch (const automation_error& e) {
      if (!c_->connected()) throw engine_error(e.what(), engine_error::kind::failed);
      if (std::chrono::steady_clock::now() - started >= limit) {
        // No answer in time: the engine is stuck (or frozen). It is ended
        // now; its client then fails every later call at once.
        kill_child(c_->process_id());
        throw engine_error(e.what(), engine_error::kind::no_answer);
      }
      // Any other error reply: the engine's own state (a configuration that
      // did not load, an internal failure) or a request it does not serve.
      throw engine_error(e.what(), engine_error::kind::engine_fault);
    }
  }
  template <class F>
  auto guarded(F f) -> decltype(f()) {
    return guarded(f, limits_.call);
  }
  // A call whose answer is read: sent with the calls that wait for it
  // (together), or alone.
  automation_value ask(member_kind kind, std::string_view member, std::vector<automation_value> args = {}) {
    if (waiting_.empty()) return c_->invoke(kind, member, std::move(args));
    std::vector<automation_request> requests = std::exchange(waiting_, {});
    requests.push_back(request_of(kind, member, std::move(args)));
    return std::move(c_->invoke_all(std::move(requests)).back());
  }
  static automation_request request_of(member_kind kind, std::string_view member, std::vector<automation_value> args) {
    automation_request r;
    r.kind = kind;
    r.member = std::string(member);
    r.args = std::move(args);
    return r;
  }
  // A call whose answer is not read: it waits for the next one that is, or
  // for the end, while calls go together; else it is sent now.
  void send(member_kind kind, std::string_view member, std::vector<automation_value> args) {
    if (gathering()) {
      waiting_.push_back(request_of(kind, member, std::move(args)));
      return;
    }
    guarded([&] { return c_->invoke(kind, member, std::move(args)); });
  }
  void put(std::string_view member, std::vector<automation_value> args) {
    send(member_kind::put, member, std::move(args));
  }
  void call(std::string_view member, std::vector<automation_value> args = {}) {
    send(member_kind::call, member, std::move(args));
  }
  // Whether this call is one of together()'s: made inside it, on the
  // instance's thread. A member called from another thread meanwhile waits
  // for the instance's thread and is sent alone.
  bool gathering() const { return together_ && (!thread_ || QThread::currentThread() == thread_.get()); }
  // Sends what waits.
  void send_waiting() {
    if (waiting_.empty()) return;
    guarded([&] { return c_->invoke_all(std::exchange(waiting_, {})).size(); });
  }

  std::unique_ptr<automation_client> c_;  // used on the instance's thread only
  // While together() runs (on the instance's thread): the calls whose
  // answers are not read, in their order, not sent yet.
  std::atomic<bool> together_{false};
  std::vector<automation_request> waiting_;
  automation_call_limits limits_;
  std::unique_ptr<QThread> thread_;
  QObject* worker_ = nullptr;   // lives in thread_: the jobs are its events
  QObject* context_ = nullptr;  // lives in the creator's thread: the jobs' done calls are its events
  std::string start_error_;
  std::atomic<std::int64_t> pid_{0};
  std::atomic<bool> connected_{false};
  std::atomic<int> jobs_{0};  // jobs handed over and not yet ended
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace

std::unique_ptr<engine_instance> make_automation_engine_instance(std::unique_ptr<automation_client> client,
                                                                 automation_call_limits limits) {
  return std::make_unique<automation_engine_instance>(std::move(client), limits);
}

std::unique_ptr<engine_instance> make_threaded_automation_engine_instance(
    std::function<std::unique_ptr<automation_client>()> make, automation_call_limits limits) {
  return std::make_unique<automation_engine_instance>(std::move(make), limits);
}

automation_start_options station_engine_start_options(const std::string& kalda_path) {
  automation_start_options options;
  std::string folders = kalda_path + "database";
  if (const char* inherited = std::getenv(trusted_folders_variable); inherited && *inherited)
    folders = std::string(inherited) + folder_list_separator + folders;
  options.environment.emplace_back(trusted_folders_variable, folders);
  return options;
}

engine_factory automation_engine_factory(automation_call_limits limits, automation_start_options start) {
  return [limits, start](const std::string& progid) -> std::unique_ptr<engine_instance> {
    // The engine starts on the instance's own thread, where a failed start
    // is kept; wait_until_ready tells whether it did.
    return make_threaded_automation_engine_instance(
        [progid, start] { return create_automation_object(progid, start); }, limits);
  };
}
