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

// Runs a drag of `data` (the drag takes it over) from `source`, allowing
// `actions`; answers the action taken when the drag has ended.
inline Qt::DropAction run_drag(QObject* source, QMimeData* data, Qt::DropActions actions = Qt::CopyAction) {
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  return drag->exec(actions);
}
