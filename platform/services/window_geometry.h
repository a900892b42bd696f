#pragma once
// Window positions as the program stores and restores them: the screen's work
// area, a window's outer rectangle, its normal (restored) rectangle and its
// show state. Windows are passed as opaque handles so that code without a
// user interface library can hold them; the Qt implementation takes a
// QWidget* (see platform/qt/qt_window_geometry.h). A fake keeps rectangles in
// memory for tests.

#include <map>

namespace platform {

// A rectangle in screen pixels; right and bottom are exclusive.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ScreenRect&) const = default;
};

enum class ShowState { Normal, Minimized, Maximized, Hidden };

struct WindowPlacement {
  ScreenRect normal;  // the rectangle the window has when neither minimised nor maximised
  ShowState show = ShowState::Normal;
  bool operator==(const WindowPlacement&) const = default;
};

// Sizes of window decorations that placement code adds to rectangles.
struct FrameMetrics {
  int dialogFrameX = 3;   // width of a dialog frame
  int dialogFrameY = 3;   // height of a dialog frame
  int captionHeight = 22; // height of a caption bar
};

using WindowHandle = void*;

class WindowGeometry {
 public:
  virtual ~WindowGeometry() = default;
  // The whole primary screen and the part of it not taken by panels.
  virtual ScreenRect screenRect() const = 0;
  virtual ScreenRect workArea() const = 0;
  virtual FrameMetrics frameMetrics() const = 0;
  // The outer rectangle of a window as it is now; false for a null handle.
  virtual bool windowRect(WindowHandle window, ScreenRect& rect) const = 0;
  // Moves and sizes a window (outer rectangle) and repaints it.
  virtual bool setWindowRect(WindowHandle window, const ScreenRect& rect) = 0;
  virtual bool placement(WindowHandle window, WindowPlacement& placement) const = 0;
  virtual bool setPlacement(WindowHandle window, const WindowPlacement& placement) = 0;
};

// The geometry service in force. Until one is installed every request fails
// and the screen is taken as 1024 x 768.
WindowGeometry& windowGeometry();
void setWindowGeometry(WindowGeometry* geometry);

// Keeps windows in a map; unknown windows are added on their first set.
class FakeWindowGeometry : public WindowGeometry {
 public:
  ScreenRect screenRect() const override { return screen; }
  ScreenRect workArea() const override { return work; }
  FrameMetrics frameMetrics() const override { return metrics; }
  bool windowRect(WindowHandle window, ScreenRect& rect) const override;
  bool setWindowRect(WindowHandle window, const ScreenRect& rect) override;
  bool placement(WindowHandle window, WindowPlacement& placement) const override;
  bool setPlacement(WindowHandle window, const WindowPlacement& placement) override;

  ScreenRect screen{0, 0, 1280, 1024};
  ScreenRect work{0, 0, 1280, 984};
  FrameMetrics metrics;
  std::map<WindowHandle, WindowPlacement> windows;
};

class ScopedWindowGeometry {
 public:
  explicit ScopedWindowGeometry(WindowGeometry* g) { setWindowGeometry(g); }
  ~ScopedWindowGeometry() { setWindowGeometry(nullptr); }
  ScopedWindowGeometry(const ScopedWindowGeometry&) = delete;
  ScopedWindowGeometry& operator=(const ScopedWindowGeometry&) = delete;
};

}  // namespace platform
