#pragma once
// Every window of the program opens on the screen. A top-level window whose
// frame would reach past the free area of its screen (the screen less its
// panels) is moved into that area when it is shown. A window as large as the
// area or larger (along one axis) keeps its size, and its place along that
// axis when its title bar is on the screen.

#include <QRect>

// Where a window whose frame is `frame` goes so that it lies within
// `available` (unchanged when it already does).
QRect frame_on_screen(const QRect& frame, const QRect& available);

// Installs the rule for every window of the application (once; later calls
// do nothing).
void keep_windows_on_screen();
