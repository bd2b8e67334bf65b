// Further engine instances driven over automation: reaching a wanted number,
// the retry of a creation without a new process, loading the method,
// arranging and showing the windows. The instances are automation servers
// in this process, each on its own private socket.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"
#include "engine/automation_client.h"
#include "engine/automation_server.h"
#include "engine/external_instances.h"
#include "engine/tests/qt_test_environment.h"

namespace {

const auto* const environment = add_qt_test_environment("engine_test_external_instances");

// One stand-in engine: records the members called on it.
struct instance_engine {
  int number;
  // Declared before the server whose members append to it, so it is destroyed after the server.
  std::vector<std::string> calls;
  automation_server server;
  explicit instance_engine(int n) : number(n) {
    using k = member_kind;
    using t = argument_type;
    // The lambda holds this and is copied into each member below, so an instance_engine must keep
    // its address; the fixture therefore holds the engines by unique_ptr, and growing the vector
    // does not move them.
    auto note = [this](std::string text) {
      calls.push_back(std::move(text));
      return automation_value();
    };
    server.add_member("hide", k::call, {}, [note](const auto&) { return note("hide"); });
    server.add_member("show", k::call, {}, [note](const auto&) { return note("show"); });
    server.add_member("prepare_shutdown", k::call, {}, [note](const auto&) { return note("prepare_shutdown"); });
    server.add_member("configuration_file", k::put, {t::string},
                      [note](const auto& a) { return note("configuration_file " + a[0].to_string()); });
    // The lambda keeps only the pointer m, which stays valid because it points to a string
    // literal.
    for (const char* m : {"main_window_left", "main_window_width", "main_window_top", "main_window_height"})
      server.add_member(m, k::put, {t::integer}, [note, m](const auto& a) {
        return note(std::string(m) + " " + std::to_string(a[0].to_integer()));
      });
  }
};

// The state is shared both ways: a test changes method, processes or fail_creations after make()
// and the object sees it at its next call, because the callbacks capture the fixture and the lists
// are not copied.
class external : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Only the owner may enter the directory that holds the sockets. A failed ASSERT here keeps
    // the test body from running.
    ASSERT_EQ(::chmod(dir_.path().toUtf8().constData(), 0700), 0);
    // The log outlives a single test, so messages left by an earlier one would upset the size
    // checks.
    ui().clear_log();
  }
  external_instances make() {
    return external_instances(
        servers, method,
        [this]() -> std::unique_ptr<automation_client> {
          // Counts attempts, not instances: a creation that is retried adds two.
          ++creations;
          if (fail_creations > 0) {
            // Even a creation that counts as failed returns a working client; the only sign of
            // failure is that the process count has not risen.
            --fail_creations;
            return start(false);
          }
          return start(true);
        },
        [this] { return processes; }, [this](unsigned ms) { waits.push_back(ms); });
  }
  // Starts a stand-in; a start that shows no new process leaves the count.
  std::unique_ptr<automation_client> start(bool new_process) {
    // Numbers follow the order of creation and engines are never removed, so the calls of an ended
    // or replaced instance can still be read. After one failed attempt, engine 2 holds the first
    // position.
    engines.push_back(std::make_unique<instance_engine>(static_cast<int>(engines.size()) + 1));
    const std::string path = dir_.path().toStdString() + "/e" + std::to_string(engines.size()) + ".sock";
    EXPECT_TRUE(engines.back()->server.listen(path));
    if (new_process) ++processes;
    return connect_automation_socket(path);
  }
  // Takes the number from 1; at() throws for an engine that was never started.
  instance_engine& engine(int n) { return *engines.at(static_cast<std::size_t>(n - 1)); }

  // Declared first and so removed last, after the engines that listen in it are gone.
  QTemporaryDir dir_;
  std::vector<std::unique_ptr<automation_client>> servers;
  std::string method;
  std::vector<std::unique_ptr<instance_engine>> engines;
  std::vector<unsigned> waits;
  int processes = 1, creations = 0, fail_creations = 0;
};

TEST_F(external, more_instances_are_started_hidden_and_all_get_the_method) {
  auto x = make();
  method = "/methods/a.vx2";
  x.generate_ole_servers(1);
  std::vector<std::string> progress;
  x.generate_ole_servers(3, [&](int px, int py, const std::string& t) {
    progress.push_back(std::to_string(px) + "," + std::to_string(py) + " " + t);
  }, 50, 100, 20);
  ASSERT_EQ(x.number_of(), 3);
  // Engine 1 has the method twice because each generate call loads it into all instances, not just
  // the new ones.
  EXPECT_EQ(engine(1).calls, (std::vector<std::string>{"hide", "configuration_file /methods/a.vx2",
                                                       "configuration_file /methods/a.vx2"}));
  for (int n : {2, 3})
    EXPECT_EQ(engine(n).calls, (std::vector<std::string>{"hide", "configuration_file /methods/a.vx2"}));
  // The line position moves down by the step before each text: from 100 with step 20 come 120,
  // 140, 160 and 180. The text counts only the missing instances, 3 - 1 = 2.
  EXPECT_EQ(progress, (std::vector<std::string>{"50,120 Generate 2 new instances ...", "50,140 New instance finished ...",
                                                "50,160 New instance finished ...",
                                                "50,180 Loading default method into instances ..."}));
  // One wait of 500 ms per creation, over both generate calls.
  EXPECT_EQ(waits, (std::vector<unsigned>{500, 500, 500}));
}

TEST_F(external, surplus_instances_end_from_the_last) {
  auto x = make();
  x.generate_ole_servers(3);
  method = "/methods/b.vx2";
  x.generate_ole_servers(1);
  EXPECT_EQ(x.number_of(), 1);
  EXPECT_EQ(engine(3).calls.back(), "prepare_shutdown");
  EXPECT_EQ(engine(2).calls.back(), "prepare_shutdown");
  // Reducing the number also loads the method, but only into the instance that stays; the ended
  // ones have prepare_shutdown as their last call.
  EXPECT_EQ(engine(1).calls.back(), "configuration_file /methods/b.vx2");
  x.generate_ole_servers(0);
  EXPECT_EQ(x.number_of(), 0);
  EXPECT_EQ(engine(1).calls.back(), "prepare_shutdown");
}

TEST_F(external, a_creation_without_a_new_process_is_tried_once_more) {
  auto x = make();
  fail_creations = 1;
  x.generate_ole_servers(1);
  EXPECT_EQ(creations, 2);
  // The first attempt waits 500 ms before the process count is compared, the second 1500 ms. A
  // retry that succeeds leaves no message.
  EXPECT_EQ(waits, (std::vector<unsigned>{500, 1500}));
  EXPECT_TRUE(ui().log().empty());
  EXPECT_EQ(engine(2).calls, std::vector<std::string>{"hide"});  // the second attempt holds the position

  // Both attempts for the second position now fail, so creations goes from 2 to 4 and engine 4 is
  // the one that stays.
  fail_creations = 2;
  waits.clear();
  x.generate_ole_servers(2);
  EXPECT_EQ(creations, 4);
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].text, "Error creating external OLE server - second attempt failed!");
  EXPECT_EQ(x.number_of(), 2);  // the second attempt's instance stays and the loop goes on
  EXPECT_EQ(engine(4).calls, std::vector<std::string>{"hide"});
}

TEST_F(external, a_start_that_fails_leaves_an_empty_position_that_is_skipped) {
  // Built directly instead of through make(), whose creation callback returns a client and does
  // not throw.
  auto x = external_instances(
      servers, method, []() -> std::unique_ptr<automation_client> { throw automation_error("cannot start"); },
      [] { return 1; }, [](unsigned) {});
  method = "/m.vx2";
  x.generate_ole_servers(2);
  // A failed position still counts, so the number reaches 2 with one message for each.
  EXPECT_EQ(x.number_of(), 2);
  EXPECT_EQ(ui().log().size(), 2u);
  x.show_all(1000, 1000);  // nothing to reach, no fault
  x.hide_all();
  x.generate_ole_servers(0);
  EXPECT_EQ(x.number_of(), 0);
}

TEST_F(external, windows_are_stacked_in_the_right_quarter) {
  auto x = make();
  x.show_all(1600, 1000);  // no instance: nothing
  x.generate_ole_servers(3);
  x.show_all(1600, 1000);
  for (int n = 1; n <= 3; ++n) {
    const auto& c = engine(n).calls;
    ASSERT_EQ(c.size(), 6u);
    // Skips the "hide" from the creation. For a 1600 by 1000 screen the left edge is 1200 and the
    // width 400; the tops are 0, 332 and 664, so the last window ends at 996, within the height.
    EXPECT_EQ(std::vector<std::string>(c.begin() + 1, c.end()),
              (std::vector<std::string>{"main_window_left 1200", "main_window_width 400",
                                        "main_window_top " + std::to_string((n - 1) * 332), "main_window_height 332",
                                        "show"}));
  }
  x.hide_all();
  x.show_first();
  EXPECT_EQ(engine(1).calls.back(), "show");
  EXPECT_EQ(engine(2).calls.back(), "hide");
}

TEST_F(external, show_specific_asks_until_the_index_is_valid) {
  auto x = make();
  x.show_specific();  // no instance: nothing asked
  EXPECT_TRUE(ui().log().empty());
  x.generate_ole_servers(2);
  ui().queue_answer("3");
  ui().queue_answer("2");
  x.show_specific();
  // Question, refusal of 3, and the question again, which 2 answers.
  ASSERT_EQ(ui().log().size(), 3u);
  EXPECT_EQ(ui().log()[0].text, "Enter index of server to be shown [1 ... 2]: ");
  EXPECT_EQ(ui().log()[1].text, "The number must lie between 1 and 2. Try again!");
  EXPECT_EQ(engine(2).calls.back(), "show");
  EXPECT_EQ(engine(1).calls.back(), "hide");
}

TEST_F(external, number_dialog_method_dialog_and_method_loading) {
  auto x = make();
  // A negative number and a word are both turned down, and the dialog asks on until it gets 2.
  ui().queue_answer("-1");
  ui().queue_answer("two");
  ui().queue_answer("2");
  x.edit_number_of_ole_servers();
  EXPECT_EQ(x.number_of(), 2);
  ui().queue_answer("/methods/c.vx2");
  x.select_fit_method_of_ole_servers();
  EXPECT_EQ(method, "/methods/c.vx2");
  x.load_default_method();
  EXPECT_EQ(engine(2).calls.back(), "configuration_file /methods/c.vx2");
  ui().queue_answer("<cancel>");
  x.select_fit_method_of_ole_servers();
  // Cancelling clears the method instead of keeping the earlier one.
  EXPECT_EQ(method, "");
  engine(2).calls.clear();
  x.load_default_method();  // an empty method loads nothing
  EXPECT_TRUE(engine(2).calls.empty());
  x.load_method("");  // the explicit form passes even an empty name
  EXPECT_EQ(engine(2).calls, std::vector<std::string>{"configuration_file "});
}

TEST_F(external, a_member_call_on_an_ended_instance_goes_to_the_caller) {
  auto x = make();
  x.generate_ole_servers(1);
  engine(1).server.close();
  // The error is not swallowed when showing a window, whereas the release below must get past the
  // same dead connection.
  EXPECT_THROW(x.show_first(), automation_error);
  x.generate_ole_servers(0);  // an instance that has gone is still released
  EXPECT_EQ(x.number_of(), 0);
}

}  // namespace
