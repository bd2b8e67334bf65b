// Where a drag from a grid starts: the point of the last left-button press,
// and a move with the left button held at least the drag distance away.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <optional>
#include <vector>

#include "core/gui/copy_drags.h"
#include "core/tests/qt_test_environment.h"

namespace {

[[maybe_unused]] const auto* const qt_env = ::testing::AddGlobalTestEnvironment(
    new qt_test_environment<QApplication>("test_copy_drags_gui", [] {}, [] {}));

QMouseEvent mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  return QMouseEvent(type, QPointF(at), QPointF(at), button, held, Qt::NoModifier);
}

}  // namespace

TEST(copy_drags, a_drag_starts_from_the_left_press_once_the_mouse_is_far_enough) {
  const int far = QApplication::startDragDistance();
  ASSERT_GT(far, 1);
  struct step {
    QEvent::Type type;
    QPoint at;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    int distance;  // 0: the desktop's
    bool drags;
  };
  const std::vector<step> steps = {
      {QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton, 0, false},
      {QEvent::MouseMove, {10 + far - 1, 10}, Qt::NoButton, Qt::LeftButton, 0, false},  // not yet far enough
      {QEvent::MouseMove, {10 + far, 10}, Qt::NoButton, Qt::LeftButton, 0, true},
      {QEvent::MouseMove, {10 + far, 10}, Qt::NoButton, Qt::NoButton, 0, false},       // no button held
      {QEvent::MouseMove, {10 + far, 10}, Qt::NoButton, Qt::RightButton, 0, false},    // not the left one
      {QEvent::MouseMove, {13, 12}, Qt::NoButton, Qt::LeftButton, 5, true},            // a distance of 5
      {QEvent::MouseMove, {13, 11}, Qt::NoButton, Qt::LeftButton, 5, false},
      // A right press keeps the left press's point.
      {QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton, 0, false},
      {QEvent::MouseMove, {10 + far, 10}, Qt::NoButton, Qt::LeftButton, 0, true},
      {QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton, 0, false},
      {QEvent::MouseMove, {10 + far, 10}, Qt::NoButton, Qt::LeftButton, 0, true},
      {QEvent::MouseMove, {100, 100 + far - 1}, Qt::NoButton, Qt::LeftButton, 0, false},
  };
  QPoint press;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const step& s = steps[i];
    QMouseEvent e = mouse(s.type, s.at, s.button, s.held);
    const QMouseEvent* answered = s.distance ? drag_move(&e, press, s.distance) : drag_move(&e, press);
    EXPECT_EQ(answered != nullptr, s.drags) << "step " << i;
    if (answered) {
      EXPECT_EQ(answered, &e);
    }
  }
  // Other events start nothing.
  QEnterEvent other(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  EXPECT_EQ(drag_move(&other, press), nullptr);
}
