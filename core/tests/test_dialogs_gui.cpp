#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/gui/basic_dialog.h"
#include "core/gui/message_board_window.h"
#include "core/gui/qt_dispatcher.h"
#include "core/gui/qt_event_pump.h"
#include "core/gui/qt_user_interaction.h"
#include "core/message_board.h"
#include "core/timing.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/qt_test_environment.h"

namespace {

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new qt_test_environment<QApplication>("test_dialogs_gui"));

// Handles events until the condition holds (or a generous limit passes). A
// timed processEvents returns at once when nothing is pending (a worker may
// not have posted its call yet), so the loop pauses between turns.
void process_until(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(std::chrono::seconds(60));
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done()) QThread::msleep(1);
  }
}

// A dialog with one number entry. Each time it is shown, the next step of
// the script acts as the user (types, presses a button).
class number_dialog : public TBasic_dialog {
 public:
  number_dialog() {
    entry = new QLineEdit(this);
    content_layout()->addWidget(entry);
  }
  void copy_original_values_to_dialog() override {
    TBasic_dialog::copy_original_values_to_dialog();
    ++copies;
    entry->setText(QLocale::c().toString(value));
  }
  bool user_values_are_ok() override {
    if (!TBasic_dialog::user_values_are_ok()) return false;
    ++checks;
    bool ok = false;
    const double v = QLocale::c().toDouble(entry->text(), &ok);
    if (!ok) return false;
    value = v;
    return true;
  }

  double value = 1.5;
  int copies = 0, checks = 0, shows = 0;
  QLineEdit* entry = nullptr;
  std::vector<QString> text_when_shown;
  std::vector<std::function<void(number_dialog&)>> script;

 protected:
  void showEvent(QShowEvent* event) override {
    TBasic_dialog::showEvent(event);
    text_when_shown.push_back(entry->text());
    const int step = shows++;
    QTimer::singleShot(0, this, [this, step] {
      if (step < static_cast<int>(script.size())) script[static_cast<std::size_t>(step)](*this);
      else CancelBtn->click();
    });
  }
};

TEST(BasicDialog, RejectedEntryShowsTheDialogAgainWithoutCopyingAgain) {
  number_dialog d;
  d.my_caption = "Pen";
  d.my_description = "Width of the pen";
  d.script = {[](number_dialog& x) {
                x.entry->setText("abc");
                x.OKBtn->click();
              },
              [](number_dialog& x) {
                x.entry->setText("2.25");
                x.OKBtn->click();
              }};
  EXPECT_TRUE(d.user_interaction());
  EXPECT_EQ(d.windowTitle(), "Pen");
  EXPECT_EQ(d.description_label->text(), "Width of the pen");
  EXPECT_EQ(d.copies, 1);
  EXPECT_EQ(d.shows, 2);
  ASSERT_EQ(d.text_when_shown.size(), 2u);
  EXPECT_EQ(d.text_when_shown[0], "1.5");
  EXPECT_EQ(d.text_when_shown[1], "abc");  // as the user left it
  EXPECT_EQ(d.value, 2.25);
}

TEST(BasicDialog, CancelEndsAtOnceWhateverTheEntries) {
  number_dialog d;
  d.script = {[](number_dialog& x) {
    x.entry->setText("abc");
    x.CancelBtn->click();
  }};
  EXPECT_FALSE(d.user_interaction());
  EXPECT_EQ(d.shows, 1);
  EXPECT_EQ(d.checks, 0);
  EXPECT_EQ(d.value, 1.5);
  EXPECT_FALSE(d.user_values_are_ok());
}

TEST(MessageBoardWindow, FollowsTheBoardAndClears) {
  message_board().clear();
  message_board_message("before the window");
  Tmessage_board window;
  EXPECT_EQ(window.windowTitle(), "Message board");
  EXPECT_EQ(window.Button1->text(), "Clear");
  EXPECT_EQ(window.messages->toPlainText(), "before the window");

  EXPECT_FALSE(message_board().visible());
  window.show();
  EXPECT_TRUE(message_board().visible());
  std::thread writer([] {
    message_board_message("from a worker");
    message_board_message("1 of 2");
    message_board_replace_last_line("2 of 2");
  });
  writer.join();
  const QString expected = "before the window\nfrom a worker\n2 of 2";
  process_until([&] { return window.messages->toPlainText() == expected; });
  EXPECT_EQ(window.messages->toPlainText(), expected);

  window.Button1->click();
  process_until([&] { return window.messages->toPlainText().isEmpty(); });
  EXPECT_EQ(message_board().line_count(), 0u);
  EXPECT_TRUE(window.messages->toPlainText().isEmpty());
  window.hide();
  EXPECT_FALSE(message_board().visible());
}

TEST(MessageBoardWindow, LongLinesWrapAtTheBoardsEdge) {
  message_board().clear();
  // A board of a working day: many short lines, then a line with a long path
  // (no blanks to break at) and one of many words.
  for (int i = 0; i < 400; ++i) message_board_message("Sample " + std::to_string(i) + " fitted");
  const std::string path = "/home/person/measurements/2026/december/coater_line_4/sample_" + std::string(60, '7') +
                           "/reflectance_top_side_after_annealing.csv";
  message_board_message("File could not be read: " + path);
  message_board_message("The fit stopped after 200 iterations because the deviation did not decrease any more; "
                        "change the starting values of the film thickness and try again");
  Tmessage_board window;
  window.resize(420, 300);
  window.show();
  QApplication::processEvents();
  window.messages->moveCursor(QTextCursor::End);
  window.messages->ensureCursorVisible();
  QApplication::processEvents();
  const int shown = window.messages->viewport()->width();
  int blocks = 0;
  for (QTextBlock b = window.messages->document()->firstBlock(); b.isValid(); b = b.next(), ++blocks) {
    QTextLayout* layout = b.layout();
    ASSERT_NE(layout, nullptr);
    // Blocks far above the shown end are laid out only when scrolled to.
    if (blocks >= 400) {
      ASSERT_GT(layout->lineCount(), 0) << "block " << blocks;
    }
    for (int l = 0; l < layout->lineCount(); ++l)
      EXPECT_LE(layout->lineAt(l).naturalTextWidth(), shown)
          << "block " << blocks << " line " << l << " runs past the board's edge";
  }
  EXPECT_EQ(blocks, 402);
  screenshot(&window, "message_board_long_lines");
  window.hide();
  message_board().clear();
}

TEST(QtDispatcher, WorkerCallsRunOnTheMainThreadAndWait) {
  qt_dispatcher d;
  std::atomic<bool> done{false};
  bool ran_on_main = false;
  bool caught = false;
  std::thread worker([&] {
    d.run_on_model_thread([&] { ran_on_main = QThread::currentThread() == qApp->thread(); });
    try {
      d.run_on_model_thread([] { throw std::runtime_error("bad"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    done = true;
  });
  process_until([&] { return done.load(); });
  worker.join();
  EXPECT_TRUE(ran_on_main);
  EXPECT_TRUE(caught);
  // On the main thread the call runs at once.
  int x = 0;
  d.run_on_model_thread([&] { x = 1; });
  EXPECT_EQ(x, 1);
}

TEST(QtEventPump, DelayKeepsEventsFlowing) {
  install_qt_event_pump();
  bool fired = false;
  QTimer::singleShot(10, [&] { fired = true; });
  Delay(200);
  EXPECT_TRUE(fired);
  set_event_pump({});
}

// Acts on the next modal dialog of type T as soon as it is shown. It keeps
// looking until one is there, so a slow machine that shows the dialog late
// does not leave it waiting for a person.
template <class T>
void answer_when_shown(std::function<void(T&)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(*dialog);
    }
  });
  timer->start();
}

TEST(QtUserInteraction, QuestionsAndInputBoxesAreAnsweredThroughDialogs) {
  qt_user_interaction ui;
  EXPECT_TRUE(ui.interactive());
  answer_when_shown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
  EXPECT_FALSE(ui.confirm("Delete", "Delete the layer?", true));

  answer_when_shown<QInputDialog>([](QInputDialog& input) {
    EXPECT_EQ(input.textValue(), "2.0");
    input.setTextValue("3.0");
    input.accept();
  });
  EXPECT_EQ(ui.input_box("Object version", "Enter version", "2.0").value_or(""), "3.0");

  // A password box hides the typing; the plain box shows it.
  for (const input_echo echo : {input_echo::password, input_echo::normal}) {
    QLineEdit::EchoMode shown_as = QLineEdit::NoEcho;
    answer_when_shown<QInputDialog>([&](QInputDialog& input) {
      shown_as = input.textEchoMode();
      input.setTextValue("open sesame");
      input.accept();
    });
    EXPECT_EQ(ui.input_box("Password Dialog", "Enter password:", "", echo).value_or(""), "open sesame");
    EXPECT_EQ(shown_as, echo == input_echo::password ? QLineEdit::Password : QLineEdit::Normal);
  }
  // Headless, a password box is answered like any input box.
  headless_interaction person;
  person.set_log_to_board(false);
  person.queue_answer("secret");
  EXPECT_EQ(person.input_box("Password Dialog", "Enter password:", "", input_echo::password).value_or(""), "secret");
  EXPECT_EQ(person.input_box("Password Dialog", "Enter password:", "x", input_echo::password).value_or(""), "x");

  // From a worker thread the question is carried to the main thread (the
  // box runs inside process_until's event handling; a timer answers it).
  std::atomic<int> answer{-2};
  bool on_main = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      on_main = true;
      box->button(QMessageBox::Cancel)->click();
    }
  });
  closer.start(10);
  std::thread worker([&] { answer = ui.confirm_cancel("Save", "Save changes?", 1); });
  process_until([&] { return answer.load() != -2; });
  closer.stop();
  EXPECT_TRUE(on_main);
  worker.join();
  EXPECT_EQ(answer.load(), -1);
}

// After QCoreApplication::exit() without a running main loop, Qt ends every
// later event loop of the thread at once: the exit is made in a process of
// its own (the test program run again for this test alone), so that the
// tests after this one keep their event loops.
TEST(QtEventPump, DelayEndsWhenTheApplicationExits) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_qt_event_pump();
        QTimer::singleShot(20, [] { QCoreApplication::exit(0); });
        const auto start = std::chrono::steady_clock::now();
        Delay(60000);
        const bool soon = std::chrono::steady_clock::now() - start < std::chrono::seconds(30);
        std::_Exit(soon && application_terminating() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
