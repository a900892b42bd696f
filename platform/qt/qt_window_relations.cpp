/*
 * Answers which widget is the main window and which is a widget's parent, handing both out as
 * untyped handles.
 */
#include "platform/qt/qt_window_relations.h"

#include <QApplication>
#include <QMainWindow>

namespace platform {

WindowHandle QtWindowRelations::mainWindow() const {
  // The QPointer turns null when its window is deleted, and the search below then takes over.
  if (main_) return static_cast<void*>(main_.data());
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(w)) return static_cast<void*>(w);
  }
  return nullptr;
}

WindowHandle QtWindowRelations::parentWindow(WindowHandle window) const {
  if (!window) return nullptr;
  return static_cast<void*>(static_cast<QWidget*>(window)->parentWidget());
}

}  // namespace platform
