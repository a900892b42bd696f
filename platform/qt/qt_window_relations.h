#pragma once
// The main window and window parents through Qt: handles are QWidget
// pointers (see qt_window_geometry.h).

#include <QPointer>
#include <QWidget>

#include "platform/services/window_relations.h"

namespace platform {

class QtWindowRelations : public WindowRelations {
 public:
  // The program's main window, set when it is created. Without one, the
  // first top-level QMainWindow of the application counts as it.
  void setMainWindow(QWidget* window) { main_ = window; }
  WindowHandle mainWindow() const override;
  // The widget's parent (a dialog's owner); null for a top-level widget
  // without one.
  WindowHandle parentWindow(WindowHandle window) const override;

 private:
  QPointer<QWidget> main_;
};

}  // namespace platform
