#pragma once
// Keys and focus changes reach a dialog only once it is the active window.
// The window system tells that a moment after the dialog shows, and the
// offscreen platform of the tests does not always tell it: tests that type
// into a dialog they found make it the active window first.

#include <QApplication>
#include <QWidget>

namespace testsupport {

inline void MakeActiveWindow(QWidget* window) {
  if (window == nullptr || window->isActiveWindow()) return;
  window->activateWindow();
  QApplication::setActiveWindow(window);
}

}  // namespace testsupport
