/*
 * Declares the Qt implementation of the window geometry interface, together with the conversion
 * that makes a handle from a widget.
 */
#pragma once
// Window geometry through Qt: window handles are QWidget pointers.

#include "platform/services/window_geometry.h"

class QWidget;

namespace platform {

// The QWidget* parameter converts a derived pointer before its type is lost, so the cast back from
// the handle yields the same widget.
inline WindowHandle windowHandleOf(QWidget* w) { return static_cast<void*>(w); }

class QtWindowGeometry : public WindowGeometry {
 public:
  ScreenRect screenRect() const override;
  ScreenRect workArea() const override;
  FrameMetrics frameMetrics() const override;
  bool windowRect(WindowHandle window, ScreenRect& rect) const override;
  bool setWindowRect(WindowHandle window, const ScreenRect& rect) override;
  bool placement(WindowHandle window, WindowPlacement& placement) const override;
  bool setPlacement(WindowHandle window, const WindowPlacement& placement) override;
};

}  // namespace platform
