// The station's engine instance over the automation protocol: member names,
// argument forms and results against a server in this process.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/automation_client.h"
#include "engine/automation_server.h"
#include "inline_frontend/automation_engine_instance.h"

namespace fs = std::filesystem;

namespace {

// Each test's application, and a folder of its own that only this user can
// enter, for the socket of the test's server (removed after the test).
class AutomationEngineInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    // Short: a socket path has room for 107 bytes.
    folder = fs::temp_directory_path() / ("station_engine_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
  }
  void TearDown() override {
    fs::remove_all(folder);
    app_.reset();
  }
  fs::path folder;

 private:
  int argc_ = 1;
  char name_[5] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

}  // namespace

TEST_F(AutomationEngineInstance, CallsMembersByNameWithTheirArgumentForms) {

  std::vector<std::string> seen;
  int fits = 1;
  automation_server server;
  auto record = [&](const std::string& what) {
    return [&seen, what](const std::vector<automation_value>& a) {
      // A spectrum the engine does not have, as the engine answers it.
      if (!a.empty() && a[0].kind() == automation_value::type::string && a[0].to_string() == "missing")
        throw automation_request_error("Spectrum \"missing\" not found - no data imported.");
      std::string s = what;
      for (const auto& v : a)
        s += " " + (v.kind() == automation_value::type::string ? v.to_string()
                    : v.kind() == automation_value::type::number_array
                        ? "[" + std::to_string(v.to_array().size()) + "]"
                        : std::to_string(v.to_number()));
      seen.push_back(s);
      return automation_value{};
    };
  };
  using at = argument_type;
  server.add_member("configuration_file", member_kind::put, {at::string}, record("configuration_file"));
  server.add_member("import_measurement_by_name", member_kind::call, {at::string, at::string, at::integer},
                    record("import"));
  server.add_member("set_correction_by_name", member_kind::call,
                    {at::string, at::number, at::number, at::integer, at::number_array}, record("correction"));
  server.add_member("import_measured_spectrum_via_variant", member_kind::call,
                    {at::integer, at::number, at::number, at::integer, at::string, at::number_array},
                    record("spectrum"));
  server.add_member("import_measured_sheet_resistance", member_kind::call, {at::number}, record("sheet"));
  server.add_member("fitting", {member_kind::call, member_kind::get}, {},
                    [&](const std::vector<automation_value>&) { return automation_value(fits-- > 0); });
  server.add_member("set_fit_parameter_by_name", member_kind::get, {at::string, at::number},
                    [&](const std::vector<automation_value>& a) { return automation_value(a[0].to_string() == "d"); });
  server.add_member("fit_parameter_name", member_kind::get, {at::integer},
                    [](const std::vector<automation_value>& a) {
                      return automation_value("p" + std::to_string(a[0].to_integer()));
                    });
  server.add_member("fit_deviation", member_kind::call, {},
                    [](const std::vector<automation_value>&) { return automation_value(0.5); });
  // Error replies of both kinds: the data refused, and the engine's own failure.
  server.add_member("fit_parameter_set", member_kind::put, {at::string},
                    [](const std::vector<automation_value>& a) -> automation_value {
                      throw automation_data_error("The fit parameter set \"" + a[0].to_string() + "\" could not be loaded.");
                    });
  server.add_member("update_data", member_kind::call, {}, [](const std::vector<automation_value>&) -> automation_value {
    throw automation_error("No configuration loaded");
  });
  const std::string socket = (folder / "engine.sock").string();
  std::string error;
  ASSERT_TRUE(server.listen(socket, &error)) << error;

  auto engine = make_automation_engine_instance(connect_automation_socket(socket));
  EXPECT_TRUE(engine->alive());
  engine->configuration_file("/p/quor.oqd");
  engine->import_measurement_by_name("T", "/m/S1___T.dat", 2);
  engine->set_correction_by_name("T", 400.0f, 800.0f, 3, {1.0f, 1.1f, 1.2f});
  engine->import_measured_spectrum_via_variant(2, 400.0f, 800.0f, 2, "", {0.5f, 0.25f});
  engine->import_measured_sheet_resistance(12.5f);
  EXPECT_EQ(seen, (std::vector<std::string>{"configuration_file /p/quor.oqd", "import T /m/S1___T.dat 2.000000",
                                            "correction T 400.000000 800.000000 3.000000 [3]",
                                            "spectrum 2.000000 400.000000 800.000000 2.000000  [2]",
                                            "sheet 12.500000"}));
  EXPECT_EQ(engine->fitting(), 1);  // a Boolean answer reads as 1 and 0
  EXPECT_EQ(engine->fitting(), 0);
  EXPECT_TRUE(engine->set_fit_parameter_by_name("d", 1.5f));
  EXPECT_FALSE(engine->set_fit_parameter_by_name("x", 1.5f));
  EXPECT_EQ(engine->fit_parameter_name(2), "p2");
  EXPECT_DOUBLE_EQ(engine->fit_deviation(), 0.5);
  // Error replies: refused data are `refused` (the sample's fault), and so
  // are requests the engine cannot serve (a spectrum it does not have, a
  // member it lacks): another engine would answer the same. Only the
  // engine's own failure is `engine_fault`.
  const std::vector<std::pair<std::function<void()>, engine_error::kind>> replies{
      {[&] { engine->fit_parameter_set("/p/fit.xyz"); }, engine_error::kind::refused},
      {[&] { engine->update_data(); }, engine_error::kind::engine_fault},
      {[&] { engine->start(); }, engine_error::kind::refused},
      {[&] { engine->import_measurement_by_name("missing", "/m/S1___T.dat", 2); }, engine_error::kind::refused},
  };
  for (const auto& [call, kind] : replies) {
    try {
      call();
      ADD_FAILURE() << "the call did not fail";
    } catch (const engine_error& e) {
      EXPECT_EQ(e.what_kind(), kind) << e.what();
    }
  }
  EXPECT_TRUE(engine->alive());
  // A server that has gone: the call failed.
  server.close();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (engine->alive() && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents();
  try {
    engine->fit_deviation();
    ADD_FAILURE() << "a call to a closed server did not fail";
  } catch (const engine_error& e) {
    EXPECT_EQ(e.what_kind(), engine_error::kind::failed) << e.what();
  }

  server.close();
  engine.reset();
}

// The readout of a finished fit sends its reads together (two turns) and
// gives what the reads one by one give: the same values and the same
// member calls in the same order, no names and values of a fit on invalid
// data, the error of a read that fails with its kind, and counts no model
// has refused as the engine's fault instead of being asked for.
TEST_F(AutomationEngineInstance, TheReadoutOfAFitSentTogetherGivesWhatTheReadsOneByOneGive) {

  std::vector<std::string> calls;
  std::string rating = "Good";
  std::int64_t parameters = 3;
  bool failing_value = false;
  automation_server server;
  using at = argument_type;
  using reply = std::function<automation_value(const std::vector<automation_value>&)>;
  auto answer = [&](const std::string& member, reply f) {
    return [&calls, member, f](const std::vector<automation_value>& a) {
      calls.push_back(member + (a.empty() ? std::string() : " " + std::to_string(a[0].to_integer())));
      return f(a);
    };
  };
  server.add_member("fit_iterations", member_kind::call, {}, answer("fit_iterations", [](const auto&) {
                      return automation_value(std::int64_t{412});
                    }));
  server.add_member("fit_deviation", member_kind::call, {}, answer("fit_deviation", [](const auto&) {
                      return automation_value(2.5e-6);
                    }));
  server.add_member("rating", member_kind::call, {},
                    answer("rating", [&](const auto&) { return automation_value(rating); }));
  server.add_member("number_of_fit_parameters", member_kind::call, {}, answer("number_of_fit_parameters", [&](const auto&) {
                      return automation_value(parameters);
                    }));
  server.add_member("no_final_numbers", member_kind::call, {}, answer("no_final_numbers", [](const auto&) {
                      return automation_value(2);
                    }));
  server.add_member("fit_parameter_name", member_kind::get, {at::integer}, answer("fit_parameter_name", [](const auto& a) {
                      return automation_value("p" + std::to_string(a[0].to_integer()));
                    }));
  server.add_member("fit_parameter_value", member_kind::get, {at::integer}, answer("fit_parameter_value", [](const auto& a) {
                      return automation_value(10.0 * static_cast<double>(a[0].to_integer()) + 0.25);
                    }));
  server.add_member("final_number_name", member_kind::get, {at::integer}, answer("final_number_name", [](const auto& a) {
                      return automation_value("f" + std::to_string(a[0].to_integer()));
                    }));
  server.add_member("final_number_value", member_kind::get, {at::integer},
                    answer("final_number_value", [&](const auto& a) -> automation_value {
                      if (failing_value) throw automation_error("No model for final number " + std::to_string(a[0].to_integer()));
                      return automation_value(-static_cast<double>(a[0].to_integer()));
                    }));
  const std::string socket = (folder / "engine.sock").string();
  std::string error;
  ASSERT_TRUE(server.listen(socket, &error)) << error;
  auto engine = make_automation_engine_instance(connect_automation_socket(socket));
  const auto valid = [](const std::string& r) { return r != "Invalid data"; };

  struct route {
    const char* name;
    std::function<engine_instance::fit_readout()> read;
  };
  const route routes[] = {{"together", [&] { return engine->read_fit_readout(valid); }},
                          {"one by one", [&] { return engine->engine_instance::read_fit_readout(valid); }}};
  for (const char* case_rating : {"Good", "Invalid data"}) {
    SCOPED_TRACE(case_rating);
    rating = case_rating;
    std::vector<std::vector<std::string>> seen;
    std::vector<engine_instance::fit_readout> read;
    for (const route& r : routes) {
      SCOPED_TRACE(r.name);
      calls.clear();
      read.push_back(r.read());
      seen.push_back(calls);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(read[0].iterations, 412);
    EXPECT_EQ(read[0].fit_deviation, 2.5e-6);
    EXPECT_EQ(read[0].rating, case_rating);
    using pairs = std::vector<std::pair<std::string, double>>;
    const bool values = rating == "Good";
    const pairs parameters_read = values ? pairs{{"p1", 10.25}, {"p2", 20.25}, {"p3", 30.25}} : pairs{};
    const pairs finals_read = values ? pairs{{"f1", -1.0}, {"f2", -2.0}} : pairs{};
    EXPECT_EQ(read[0].parameters, parameters_read);
    EXPECT_EQ(read[0].final_numbers, finals_read);
    EXPECT_EQ(read[1].iterations, read[0].iterations);
    EXPECT_EQ(read[1].fit_deviation, read[0].fit_deviation);
    EXPECT_EQ(read[1].rating, read[0].rating);
    EXPECT_EQ(read[1].parameters, read[0].parameters);
    EXPECT_EQ(read[1].final_numbers, read[0].final_numbers);
  }
  rating = "Good";
  failing_value = true;
  for (const route& r : routes) {
    SCOPED_TRACE(r.name);
    try {
      r.read();
      ADD_FAILURE() << "the failing read did not fail";
    } catch (const engine_error& e) {
      EXPECT_EQ(e.what_kind(), engine_error::kind::engine_fault) << e.what();
      EXPECT_NE(std::string(e.what()).find("No model for final number 1"), std::string::npos) << e.what();
    }
  }
  failing_value = false;
  parameters = std::int64_t{1} << 40;
  calls.clear();
  try {
    engine->read_fit_readout(valid);
    ADD_FAILURE() << "a count no model has was read on";
  } catch (const engine_error& e) {
    EXPECT_EQ(e.what_kind(), engine_error::kind::engine_fault) << e.what();
  }
  EXPECT_EQ(calls.size(), 5u);  // the counts, and no name or value after them
  EXPECT_TRUE(engine->alive());
  server.close();
  engine.reset();
}

// Calls made together reach the engine as the calls one by one do: the
// same members in the same order and the same answer read at the end, in
// one turn. A refused call is told with its kind where the next answer is
// read; the calls of the same turn after it were sent with it.
TEST_F(AutomationEngineInstance, CallsMadeTogetherReachTheEngineAsCallsOneByOne) {
  std::vector<std::string> calls;
  automation_server server;
  using at = argument_type;
  auto note = [&calls](const char* member) {
    return [&calls, member](const std::vector<automation_value>& a) {
      std::string line = member;
      for (const auto& v : a) line += " " + (v.kind() == automation_value::type::string ? v.to_string() : std::to_string(v.to_number()));
      calls.push_back(line);
      return automation_value{};
    };
  };
  server.add_member("import_measurement_by_name", member_kind::call, {at::string, at::string, at::integer},
                    [&](const std::vector<automation_value>& a) -> automation_value {
                      note("import")(a);
                      if (a[1].to_string() == "broken.dat")
                        throw automation_data_error("Import of \"broken.dat\" failed: line 7: \"x\" is not a number.");
                      return {};
                    });
  server.add_member("fit_parameter_set", member_kind::put, {at::string}, note("fit_parameter_set"));
  server.add_member("set_fit_parameter_by_name", member_kind::get, {at::string, at::number},
                    [&](const std::vector<automation_value>& a) {
                      note("set")(a);
                      return automation_value(true);
                    });
  server.add_member("sample_description", member_kind::put, {at::string}, note("sample_description"));
  server.add_member("update_data", member_kind::call, {}, note("update_data"));
  server.add_member("fit_deviation", member_kind::call, {}, [&](const std::vector<automation_value>& a) {
    note("fit_deviation")(a);
    return automation_value(0.125);
  });
  const std::string socket = (folder / "engine.sock").string();
  std::string error;
  ASSERT_TRUE(server.listen(socket, &error)) << error;
  auto engine = make_automation_engine_instance(connect_automation_socket(socket));

  auto hand_over = [&](const char* file) {
    double deviation = -1.0;
    return std::function<void()>([&engine, file, deviation]() mutable {
      engine->import_measurement_by_name("R", file, 2);
      engine->fit_parameter_set("/p/fit.fps");
      engine->send_fit_parameter_by_name("d", 41.5f);
      engine->sample_description("S1 10 20 0");
      engine->update_data();
      deviation = engine->fit_deviation();
      EXPECT_EQ(deviation, 0.125);
    });
  };
  struct route {
    const char* name;
    std::function<void(const std::function<void()>&)> run;
  };
  const route routes[] = {{"together", [&](const std::function<void()>& f) { engine->together(f); }},
                          {"one by one", [&](const std::function<void()>& f) { engine->engine_instance::together(f); }}};
  std::vector<std::vector<std::string>> seen;
  for (const route& r : routes) {
    SCOPED_TRACE(r.name);
    calls.clear();
    r.run(hand_over("S1___R.dat"));
    seen.push_back(calls);
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0].size(), 6u);

  // A refused import: told as refused, with the engine's words.
  calls.clear();
  try {
    engine->together(hand_over("broken.dat"));
    ADD_FAILURE() << "the refused import was not told";
  } catch (const engine_error& e) {
    EXPECT_EQ(e.what_kind(), engine_error::kind::refused) << e.what();
    EXPECT_NE(std::string(e.what()).find("line 7"), std::string::npos) << e.what();
  }
  EXPECT_EQ(calls.front(), "import R broken.dat 2.000000");
  // Calls not read at the end of `calls` are sent then.
  calls.clear();
  engine->together([&] { engine->sample_description("last"); });
  EXPECT_EQ(calls, std::vector<std::string>{"sample_description last"});
  server.close();
  engine.reset();
}

// On a thread of its own the instance serves members called from the test's
// thread while the test's events flow (the server here answers from them);
// a detached job runs on the instance's thread and its answer comes on the
// caller's thread from its events, or never when the instance is released first.
TEST_F(AutomationEngineInstance, OnItsOwnThreadAnswersJobsOnTheCallersThreadUnlessReleased) {
  automation_server server;
  server.add_member("fitting", {member_kind::call, member_kind::get}, {},
                    [](const std::vector<automation_value>&) { return automation_value(false); });
  const std::string socket = (folder / "engine.sock").string();
  std::string error;
  ASSERT_TRUE(server.listen(socket, &error)) << error;
  auto pump_until = [](const std::function<bool()>& done, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents();
    return done();
  };

  auto engine = make_threaded_automation_engine_instance([socket] { return connect_automation_socket(socket); });
  engine->wait_until_ready();
  EXPECT_TRUE(engine->runs_detached());
  EXPECT_TRUE(engine->alive());
  EXPECT_EQ(engine->fitting(), 0);

  const auto caller = std::this_thread::get_id();
  std::thread::id job_thread, answer_thread;
  std::int32_t fitting = -1;
  bool answered = false;
  engine->run_detached(
      [&](engine_instance& e) {
        job_thread = std::this_thread::get_id();
        fitting = e.fitting();
      },
      [&] {
        answer_thread = std::this_thread::get_id();
        answered = true;
      });
  EXPECT_FALSE(answered);  // the answer comes from the caller's events only
  ASSERT_TRUE(pump_until([&] { return answered; }));
  EXPECT_EQ(fitting, 0);
  EXPECT_NE(job_thread, caller);
  EXPECT_EQ(answer_thread, caller);

  // Released before its answer was taken: the answer is dropped.
  bool late = false;
  std::atomic<bool> ran{false};
  engine->run_detached([&](engine_instance&) { ran = true; }, [&] { late = true; });
  while (!ran) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine.reset();
  pump_until([&] { return late; }, 0.3);
  EXPECT_FALSE(late);

  // An engine that cannot be started: wait_until_ready and every call fail.
  auto broken = make_threaded_automation_engine_instance(
      []() -> std::unique_ptr<automation_client> { throw automation_error("no such engine"); });
  EXPECT_THROW(broken->wait_until_ready(), engine_error);
  EXPECT_THROW(broken->fitting(), engine_error);
  EXPECT_FALSE(broken->alive());
  broken.reset();

  server.close();
}
