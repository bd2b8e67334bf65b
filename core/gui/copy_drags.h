#pragma once
// Drags from a window's grid or list: a move with the left button held far
// enough from where it was pressed starts one, and the drag runs until the
// mouse lets go.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

// True when `e` moves with the left button held at least `distance` (the
// desktop's drag distance unless given) away from `press`.
inline bool drags_from(const QMouseEvent* e, QPoint press, int distance = QApplication::startDragDistance()) {
  return (e->buttons() & Qt::LeftButton) && (e->position().toPoint() - press).manhattanLength() >= distance;
}

// For the events of a grid's viewport: a left-button press keeps its point
// in `press`; a move that drags from there (drags_from) answers its mouse
// event, every other event nothing.
inline const QMouseEvent* drag_move(const QEvent* event, QPoint& press,
                                    int distance = QApplication::startDragDistance()) {
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* e = static_cast<const QMouseEvent*>(event);
    if (e->button() == Qt::LeftButton) press = e->position().toPoint();
  } else if (event->type() == QEvent::MouseMove) {
    const auto* e = static_cast<const QMouseEvent*>(event);
    if (drags_from(e, press, distance)) return e;
  }
  return nullptr;
}

// Runs a drag of `data` (the drag takes it over) from `source`, allowing
// `actions`; answers the action taken when the drag has ended.
inline Qt::DropAction run_drag(QObject* source, QMimeData* data, Qt::DropActions actions = Qt::CopyAction) {
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  return drag->exec(actions);
}
