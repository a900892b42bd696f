/*
 * Returns the installed window geometry, or a fallback that refuses window requests while none is
 * set, and implements the in-memory fake. The fake's four window methods share one map from handle
 * to placement, so a rectangle set through one is seen by the others.
 */
#include "platform/services/window_geometry.h"

namespace platform {

namespace {

class NullWindowGeometry : public WindowGeometry {
 public:
  ScreenRect screenRect() const override { return {0, 0, 1024, 768}; }
  ScreenRect workArea() const override { return {0, 0, 1024, 768}; }
  FrameMetrics frameMetrics() const override { return {}; }
  bool windowRect(WindowHandle, ScreenRect&) const override { return false; }
  bool setWindowRect(WindowHandle, const ScreenRect&) override { return false; }
  bool placement(WindowHandle, WindowPlacement&) const override { return false; }
  bool setPlacement(WindowHandle, const WindowPlacement&) override { return false; }
};

NullWindowGeometry g_nullGeometry;
WindowGeometry* g_geometry = nullptr;

}  // namespace

WindowGeometry& windowGeometry() { return g_geometry ? *g_geometry : g_nullGeometry; }
void setWindowGeometry(WindowGeometry* geometry) { g_geometry = geometry; }

bool FakeWindowGeometry::windowRect(WindowHandle window, ScreenRect& rect) const {
  auto it = windows.find(window);
  if (!window || it == windows.end()) return false;
  // The stored normal rectangle is given whatever the show state, so a maximised window reports
  // its restored size here.
  rect = it->second.normal;
  return true;
}

bool FakeWindowGeometry::setWindowRect(WindowHandle window, const ScreenRect& rect) {
  if (!window) return false;
  // Only the rectangle changes: a known window keeps its show state, a new one starts as Normal.
  windows[window].normal = rect;
  return true;
}

bool FakeWindowGeometry::placement(WindowHandle window, WindowPlacement& p) const {
  auto it = windows.find(window);
  if (!window || it == windows.end()) return false;
  p = it->second;
  return true;
}

bool FakeWindowGeometry::setPlacement(WindowHandle window, const WindowPlacement& p) {
  if (!window) return false;
  windows[window] = p;
  return true;
}

}  // namespace platform
