#pragma once
// The person at the screen in window tests: a script of steps for the modal
// dialogs as they appear, the name of a file typed into Qt's file dialog,
// and the real Qt dialogs as the program's interaction service.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/qt_user_interaction.h"
#include "core/user_interaction.h"

// The person at the screen: each modal dialog that appears is handled by the
// next step of the script when it is of the step's kind; any other dialog
// is noted as unexpected and closed, so a test never waits for nobody.
class dialog_script {
 public:
  template <class D>
  dialog_script& then(std::function<void(D&)> act) {
    steps_.push_back([act](QWidget& w) {
      auto* d = qobject_cast<D*>(&w);
      if (!d) return false;
      act(*d);
      return true;
    });
    return *this;
  }
  dialog_script() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start();
  }
  bool finished() const { return next_ == steps_.size(); }
  std::vector<std::string> unexpected;

 private:
  void look() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (w->property("scripted").toBool()) {
      // A dialog the step did not close is closed after a while.
      if (w->property("since").toLongLong() + 4000 < clock()) {
        unexpected.push_back("left open: " + w->windowTitle().toStdString());
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      }
      return;
    }
    w->setProperty("scripted", true);
    w->setProperty("since", static_cast<qlonglong>(clock()));
    if (next_ < steps_.size() && steps_[next_](*w)) {
      ++next_;
      return;
    }
    std::string text = w->metaObject()->className() + std::string(" \"") + w->windowTitle().toStdString() + "\"";
    if (auto* box = qobject_cast<QMessageBox*>(w)) text += ": " + box->text().toStdString();
    unexpected.push_back(text);
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
  }
  static long long clock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  std::vector<std::function<bool(QWidget&)>> steps_;
  std::size_t next_ = 0;
  QTimer timer_;
};

// Goes to the file's folder, types its name into the name box and presses
// Enter.
inline void type_file_name(QFileDialog& d, const std::string& path) {
  d.setDirectory(QString::fromStdString(std::filesystem::path(path).parent_path().string()));
  auto* box = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(box, nullptr);
  // The dialog reads its folder in the background; when the listing arrives
  // while the name is typed (as on a busy machine) it can take the Return
  // (a completion list, the file selected at the start). The person then
  // sees the dialog still open and types the name again.
  for (int attempt = 0; attempt < 5 && d.isVisible(); ++attempt) {
    if (attempt > 0) QTest::qWait(300);
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, QString::fromStdString(std::filesystem::path(path).filename().string()));
    if (QCompleter* completer = box->completer(); completer && completer->popup()->isVisible())
      completer->popup()->hide();
    QTest::keyClick(box, Qt::Key_Return);
  }
}

// Clicks the toolbar button of an action as a person does.
inline void click_toolbar_button(QWidget* window, QAction* action) {
  ASSERT_NE(action, nullptr);
  for (QToolBar* bar : window->findChildren<QToolBar*>())
    if (QWidget* button = bar->widgetForAction(action)) {
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << "no toolbar button for " << action->text().toStdString();
}

// Clicks an entry that sits on a window's menu bar, the mouse coming to the
// bar first, as a person's does.
inline void click_menu_bar_entry(QMainWindow* window, QAction* entry) {
  ASSERT_NE(entry, nullptr);
  QMenuBar* bar = window->menuBar();
  const QRect r = bar->actionGeometry(entry);
  ASSERT_TRUE(r.isValid()) << entry->text().toStdString();
  QTest::mouseMove(bar, r.center());
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
}

// The real Qt dialogs as the program's interaction service while a test runs.
struct real_dialogs {
  real_dialogs() : previous(set_user_interaction_service(std::make_unique<qt_user_interaction>())) {}
  ~real_dialogs() { set_user_interaction_service(std::move(previous)); }
  std::unique_ptr<user_interaction> previous;
};
