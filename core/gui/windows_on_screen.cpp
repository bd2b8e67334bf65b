#include "core/gui/windows_on_screen.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// Only windows a person moves about: menus, tool tips and splash screens
// place themselves.
bool placed_by_rule(const QWidget* w) {
  if (!w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
      return false;
    default:
      return true;
  }
}

class screen_keeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (placed_by_rule(w)) keep_on_screen(*w);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void keep_on_screen(QWidget& w) {
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame: the window with its title bar and borders, where the
    // platform already knows them.
    const QMargins margins = w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins();
    const QRect frame = w.geometry().marginsAdded(margins);
    const QRect placed = frame_on_screen(frame, screen->availableGeometry());
    if (placed.topLeft() != frame.topLeft()) w.move(placed.topLeft());
  }
};

}  // namespace

QRect frame_on_screen(const QRect& frame, const QRect& available) {
  if (available.isEmpty()) return frame;
  // Along each axis: a window that fits goes wholly inside; one as large as
  // the area or larger keeps its place when its top or left edge is inside
  // (its title bar shows), else starts at the area's edge.
  const auto place = [](int start, int size, int first, int extent) {
    if (size < extent) return std::clamp(start, first, first + extent - size);
    return start >= first && start < first + extent ? start : first;
  };
  return QRect(QPoint(place(frame.left(), frame.width(), available.left(), available.width()),
                      place(frame.top(), frame.height(), available.top(), available.height())),
               frame.size());
}

void keep_windows_on_screen() {
  // The application owns the rule: a new application (a test program's
  // next one) gets it again.
  static QPointer<screen_keeper> keeper;
  if (keeper || !qApp) return;
  keeper = new screen_keeper(qApp);
  qApp->installEventFilter(keeper);
}
