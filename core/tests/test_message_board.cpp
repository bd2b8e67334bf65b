/*
 * Exercises the message board, the headless replacement for user dialogs, the file dialog helpers,
 * the direct dispatcher and the base fit object through their public calls. The board and the
 * interaction service are shared by the whole process, so the BoardTest fixture resets them before
 * a test and puts the earlier service back afterwards. Its tests write through free functions such
 * as message_board_message and read back through message_board(), while service_ takes queued
 * answers and shows the logged questions. The last three tests need none of that state and run
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/dispatcher.h"
#include "core/fit_object.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/user_interaction.h"

namespace {

// Each test starts with an empty board, error boxes on and a fresh
// headless service that records every question.
class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    message_board().clear();
    // Visibility and the debug flag are reset here and not in TearDown, so a test may leave them
    // switched on for the next fixture test to clear.
    message_board().set_visible(false);
    read_debug_info = false;
    auto h = std::make_unique<headless_interaction>();
    // The raw pointer must be taken before the move, which leaves h empty. The installed service
    // owns the object, so service_ may be used only until TearDown replaces it.
    service_ = h.get();
    previous_ = set_user_interaction_service(std::move(h));
  }
  void TearDown() override {
    set_user_interaction_service(std::move(previous_));
    // LineLimitDropsTheOldestLines lowers the limit to 3 and the board outlives the test, so
    // without this the 2000 lines of the thread test would not fit.
    message_board().set_line_limit(100000);
    message_board().clear();
  }
  std::vector<std::string> lines() const { return message_board().lines(); }
  const scoped_error_popups popups_{true};
  headless_interaction* service_ = nullptr;
  std::unique_ptr<user_interaction> previous_;
};

TEST_F(BoardTest, ReplaceLastLineUpdatesOneLine) {
  message_board_message("Loading");
  message_board_replace_last_line("1 of 3");
  message_board_replace_last_line("2 of 3");
  EXPECT_EQ(lines(), std::vector<std::string>{"2 of 3"});
  message_board().clear();
  // An empty board has no last line to replace, so the text has to become its first line.
  message_board_replace_last_line("first");
  EXPECT_EQ(lines(), std::vector<std::string>{"first"});
}

TEST_F(BoardTest, LineBreaksMakeSeveralLines) {
  // The pair \r\n counts as one break, and a lone \n or \r as one each. Three breaks therefore
  // give four lines, with no empty line between a and b.
  message_board_message("a\r\nb\nc\rd");
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Only the old last line d gives way: x takes its place and y is appended, so four lines become
  // five.
  message_board_replace_last_line("x\ny");
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b", "c", "x", "y"}));
  // An empty text is still a message and adds an empty sixth line.
  message_board_message("");
  EXPECT_EQ(message_board().line_count(), 6u);
  EXPECT_EQ(message_board().last_line(), "");
}

TEST_F(BoardTest, ConditionalMessagesAreNotKeptForLater) {
  message_board_message_if_visible("hidden");
  read_debug_info_message("trace");
  EXPECT_TRUE(lines().empty());
  message_board().set_visible(true);
  read_debug_info = true;
  EXPECT_TRUE(lines().empty());  // nothing kept from before
  message_board_message_if_visible("shown");
  read_debug_info_message("trace");
  EXPECT_EQ(lines(), (std::vector<std::string>{"shown", "trace"}));
}

TEST_F(BoardTest, ErrorMessagesGoToTheBoxOrToTheBoard) {
  // With logging to the board switched off, an empty board proves that the error went to the box
  // alone.
  service_->set_log_to_board(false);
  show_error_message("Disk full");
  ASSERT_EQ(service_->log().size(), 1u);
  EXPECT_EQ(service_->log()[0].kind, "error");
  EXPECT_EQ(service_->log()[0].text, "Disk full");
  EXPECT_TRUE(lines().empty());

  show_error_message_popups = false;
  show_error_message("Disk still full");
  // The count stays at 1 because the second error bypassed the service and went to the board.
  EXPECT_EQ(service_->log().size(), 1u);
  EXPECT_EQ(message_board().last_line(), "Disk still full");
}

TEST_F(BoardTest, ListenersFollowEveryChangeInOrder) {
  message_board_message("before");
  std::vector<std::string> seen, snapshot;
  // Registration fills snapshot with the lines already present, so "before" turns up there and not
  // in seen. Later changes reach only the callback.
  const int id = message_board().add_listener(
      [&](message_board_model::change c, const std::string& line) {
        const char* tag = c == message_board_model::change::appended        ? "+"
                          : c == message_board_model::change::replaced_last ? "="
                                                                            : "0";
        seen.push_back(tag + line);
      },
      &snapshot);
  EXPECT_EQ(snapshot, std::vector<std::string>{"before"});
  // A text of two lines notifies twice, as +a and +b; the replacement notifies once as =c, and
  // clearing sends an empty line, recorded as a bare 0.
  message_board_message("a\nb");
  message_board_replace_last_line("c");
  message_board().clear();
  // The callback refers to the local vector seen, so it has to be removed before the test returns;
  // the board lives on. It also keeps "after" out of the record.
  message_board().remove_listener(id);
  message_board_message("after");
  EXPECT_EQ(seen, (std::vector<std::string>{"+a", "+b", "=c", "0"}));
}

TEST_F(BoardTest, LineLimitDropsTheOldestLines) {
  message_board().set_line_limit(3);
  for (int i = 1; i <= 5; ++i) message_board_message(std::to_string(i));
  EXPECT_EQ(lines(), (std::vector<std::string>{"3", "4", "5"}));
}

TEST_F(BoardTest, WritersOnManyThreadsLoseNothing) {
  // Atomic, so that the count holds even if the callback runs on several writer threads at once.
  std::atomic<int> notified{0};
  const int id = message_board().add_listener([&](auto, const std::string&) { ++notified; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) message_board_message("line");
    });
  // Joining first makes sure that each of the 4 x 500 messages has been written before the
  // listener goes and the totals are compared.
  for (auto& t : threads) t.join();
  message_board().remove_listener(id);
  EXPECT_EQ(message_board().line_count(), 2000u);
  EXPECT_EQ(notified.load(), 2000);
}

TEST_F(BoardTest, HeadlessServiceAnswersFromTheQueueThenFromDefaults) {
  auto& ui = user_interaction_service();
  EXPECT_FALSE(ui.interactive());
  // Answers are used up in the order queued, one for each of the next three questions, whatever
  // the kind of question.
  service_->queue_answer("no");
  service_->queue_answer("<cancel>");
  service_->queue_answer("7");
  EXPECT_FALSE(ui.confirm("Delete", "Delete layer?", true));
  EXPECT_FALSE(ui.input_box("Version", "Enter version", "2.0").has_value());
  EXPECT_FALSE(ui.choose("Pick", "Which?", {"a", "b"}, 0).has_value());  // 7 is no item
  // The queue is empty from here on, so the last argument of each call is the answer. An empty
  // file name as default counts as no file.
  EXPECT_TRUE(ui.confirm("Delete", "Delete layer?", true));
  EXPECT_EQ(ui.confirm_cancel("Save", "Save changes?", -1), -1);
  EXPECT_EQ(ui.input_box("Version", "Enter version", "2.0").value(), "2.0");
  EXPECT_EQ(ui.choose("Pick", "Which?", {"a", "b"}, 1).value(), 1);
  EXPECT_FALSE(ui.open_file("Open", "*.std", "").has_value());
  EXPECT_EQ(ui.save_file("Save", "*.std", "/tmp/x.std").value(), "/tmp/x.std");
  EXPECT_EQ(service_->log().size(), 9u);
  EXPECT_EQ(message_board().line_count(), 9u);  // every question is logged
  EXPECT_EQ(lines()[0], "[question] Delete: Delete layer?");
}

TEST_F(BoardTest, FileDialogsNeverAnswerAPatternForAFileName) {
  struct name_case {
    const char* path;
    bool pattern;
    const char* suggestion;  // what the name box starts with
  };
  const name_case cases[] = {
      {"*.csv", true, ""},
      {"/data/run 7/*.std", true, "/data/run 7/"},
      {"C:\\spectra\\sample?.sp", true, "C:\\spectra\\"},
      {"/data/*/result.csv", false, "/data/*/result.csv"},  // a folder may hold a star; the name does not
      {"/data/result.csv", false, "/data/result.csv"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_a_file_pattern(c.path), c.pattern) << c.path;
    EXPECT_EQ(file_dialog_suggestion(c.path), c.suggestion) << c.path;
  }
  // Unattended, a pattern suggested or answered is no file: nothing is
  // opened or written under such a name.
  auto& ui = user_interaction_service();
  EXPECT_FALSE(ui.save_file("Export", "Comma separated text file (*.csv)", "*.csv").has_value());
  EXPECT_FALSE(ui.open_file("Import", "VEXOR standard format (*.std)", "/tmp/*.std").has_value());
  service_->queue_answer("/tmp/out/*.csv");
  EXPECT_FALSE(ui.save_file("Export", "Comma separated text file (*.csv)", "").has_value());
  service_->queue_answer("/tmp/out/a.csv");
  // A queued plain name wins over the suggested pattern. With value_or a missing answer fails the
  // comparison instead of throwing.
  EXPECT_EQ(ui.save_file("Export", "Comma separated text file (*.csv)", "*.csv").value_or(""), "/tmp/out/a.csv");
  EXPECT_FALSE(ui.open_file_of_type("Import", "x (*.*)", "/tmp/*.*", 2).has_value());
}

// The dialogs' filter from a format table, and the extension a save dialog
// adds under each filter.
TEST(UserInteraction, FilterEntriesFromFormatTablesAndTheirExtensions) {
  // A type local to this test: the filter function has to work with any row type that offers these
  // two member names.
  struct format {
    const char* filter_text;
    const char* pattern;
  };
  const format table[] = {{"JCAMP format", "*.dx;*.jdx;*.jcm"}, {"VEXOR standard format", "*.std"},
                          {"xy-format (spreadsheet)", "*.*"}};
  // Semicolons between patterns turn into blanks inside the brackets, and two semicolons separate
  // the entries.
  EXPECT_EQ(file_dialog_filter(table),
            "JCAMP format (*.dx *.jdx *.jcm);;VEXOR standard format (*.std);;xy-format (spreadsheet) (*.*)");
  EXPECT_EQ(file_dialog_filter(std::vector<format>{}), "");
  const struct {
    const char* entry;
    const char* extension;
  } cases[] = {
      {"JCAMP format (*.dx *.jdx *.jcm)", "dx"},
      {"Layer stack (text file) (*.ls)", "ls"},
      {"Log files (*.csv *.txt)", "csv"},
      {"xy-format (spreadsheet) (*.*)", ""},
      {"All files (*)", ""},
      {"Scans (scan*)", ""},
      {"Backups (*.std.bak)", ""},
      {"No patterns", ""},
      {"Broken (*.oqd", "oqd"},
      {"", ""},
  };
  // The first pattern in the last pair of brackets counts, so (spreadsheet) is passed over. It
  // yields an extension only in the form of a star, a dot and a plain name: scan* and *.std.bak
  // give none, while a missing closing bracket does no harm.
  for (const auto& c : cases) EXPECT_EQ(filter_extension(c.entry), c.extension) << c.entry;
}

TEST(Dispatcher, DirectDispatcherSerialisesCallersAndPassesExceptions) {
  int counter = 0;  // deliberately not atomic: the dispatcher serialises
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) run_on_model_thread([&] { ++counter; });
    });
  for (auto& t : threads) t.join();
  // Four threads add 1000 each; two increments overlapping on the plain int could lose one and
  // leave the sum short.
  EXPECT_EQ(counter, 4000);
  // Nested calls run at once.
  run_on_model_thread([&] { run_on_model_thread([&] { counter = -1; }); });
  // The inner call runs while the outer one is still active on the same thread, where a
  // non-recursive lock would hang.
  EXPECT_EQ(counter, -1);
  EXPECT_THROW(run_on_model_thread([] { throw std::runtime_error("fit failed"); }), std::runtime_error);
}

TEST(FitObject, BaseAnswers) {
  fit_object o;
  // Both outputs start at -1, so the 3 and the 0 expected below prove that the base class wrote
  // them.
  int decimals = -1;
  float value = -1;
  o.get_fit_parameter(1, decimals, value);
  EXPECT_EQ(o.no_of_fit_parameters(), 0);
  EXPECT_EQ(decimals, 3);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(o.name_of_fit_parameter(1), "noname");
  EXPECT_TRUE(o.fit_parameter_is_standard(1));
  EXPECT_TRUE(o.delete_ok(&o));
  EXPECT_FALSE(o.fit_parameter_is_level(1, 1));
}

}  // namespace
