#pragma once
// How windows stand to each other, for code that places one window against
// another: the program's main window and a window's parent. Windows are the
// opaque handles of window_geometry.h; the window framework installs the
// implementation over its widgets, tests install the fake.

#include <map>

#include "platform/services/window_geometry.h"

namespace platform {

class WindowRelations {
 public:
  virtual ~WindowRelations() = default;
  // The program's main window; null when there is none (yet).
  virtual WindowHandle mainWindow() const = 0;
  // The window's parent (or owner); null for a top-level window.
  virtual WindowHandle parentWindow(WindowHandle window) const = 0;
};

// The relations in force. Until one is installed there is no main window and
// no window has a parent.
WindowRelations& windowRelations();
void setWindowRelations(WindowRelations* relations);

class FakeWindowRelations : public WindowRelations {
 public:
  WindowHandle mainWindow() const override { return main; }
  WindowHandle parentWindow(WindowHandle window) const override {
    auto it = parents.find(window);
    return it == parents.end() ? nullptr : it->second;
  }

  WindowHandle main = nullptr;
  std::map<WindowHandle, WindowHandle> parents;
};

class ScopedWindowRelations {
 public:
  explicit ScopedWindowRelations(WindowRelations* r) { setWindowRelations(r); }
  ~ScopedWindowRelations() { setWindowRelations(nullptr); }
  ScopedWindowRelations(const ScopedWindowRelations&) = delete;
  ScopedWindowRelations& operator=(const ScopedWindowRelations&) = delete;
};

}  // namespace platform
