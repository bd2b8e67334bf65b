#pragma once
// Helpers of the window test programs: a widget's picture written into the
// build folder's screenshots/, a window's command run by its id, and an
// action run on the next modal dialog of a type once it is shown (optionally
// photographing it first); the person at the screen, or nobody, from
// core/tests/scripted_person.h.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/gui/command_table.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"

// The PNG file of a picture in the build folder's screenshots/ (made when
// missing), whatever the working folder of the test program.
inline std::string screenshot_file(const std::string& name) {
  std::filesystem::create_directories(SCREENSHOT_DIR);
  return std::string(SCREENSHOT_DIR) + "/" + name + ".png";
}

inline void screenshot(QWidget* w, const std::string& name) {
  const std::string file = screenshot_file(name);
  QApplication::processEvents();
  w->grab().save(QString::fromStdString(file));
}

// Drags the first handle of a splitter by dx pixels as a person does with
// the mouse (press, four moves, release; the points fixed on the screen).
inline void drag_splitter_handle(QSplitter* splitter, int dx) {
  QSplitterHandle* handle = splitter->handle(1);
  const QPoint from = handle->mapToGlobal(handle->rect().center());
  auto local = [handle](QPoint global) { return QPointF(handle->mapFromGlobal(global)); };
  QMouseEvent press(QEvent::MouseButtonPress, local(from), QPointF(from), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(handle, &press);
  for (int step = 1; step <= 4; ++step) {
    const QPoint at = from + QPoint(dx * step / 4, 0);
    QMouseEvent move(QEvent::MouseMove, local(at), QPointF(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
  }
  const QPoint to = from + QPoint(dx, 0);
  QMouseEvent release(QEvent::MouseButtonRelease, local(to), QPointF(to), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(handle, &release);
  QApplication::processEvents();
}

// Which entries a test may run: any, or only those a person can click (not
// greyed out).
enum class command_reach { any, enabled };

// Runs the command `id` of `window` as its menu entry or button does; a
// window without that command fails (ASSERT_TRUE(trigger_command(...)) ends
// the test there), and so does a greyed-out one when only enabled entries
// are in reach (it is not run then).
inline ::testing::AssertionResult trigger_command(const QWidget* window, const std::string& id,
                                                  command_reach reach = command_reach::any) {
  QAction* action = command_action(window, id);
  if (!action) return ::testing::AssertionFailure() << "the window has no command \"" << id << "\"";
  if (reach == command_reach::enabled && !action->isEnabled())
    return ::testing::AssertionFailure() << "the command \"" << id << "\" is greyed out";
  action->trigger();
  return ::testing::AssertionSuccess();
}

template <class D>
void when_dialog(std::function<void(D&)> act, const std::string& shot = {}) {
  QTimer::singleShot(0, [act, shot] {
    for (int tries = 0; tries < 200; ++tries) {
      if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
        if (!shot.empty()) screenshot(d, shot);
        act(*d);
        return;
      }
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ADD_FAILURE() << "no dialog appeared";
  });
}
