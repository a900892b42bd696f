/*
 * Reads and sets window rectangles and show states by casting each handle to a QWidget and asking
 * Qt. Rectangles of top-level windows include the frame, whereas Qt places windows by their client
 * area, so the frame margins are added when reading a placement and removed when setting a
 * rectangle. The methods that take a window return false for a null handle. setPlacement builds on
 * setWindowRect and applies the show state last.
 */
#include "platform/qt/qt_window_geometry.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace platform {

namespace {

QWidget* widgetOf(WindowHandle h) { return static_cast<QWidget*>(h); }

// The right and bottom edges are one past the last pixel. QRect::right() would give left + width -
// 1, so the edge is computed from the width: a QRect at 100, 120 of size 400 x 300 becomes {100,
// 120, 500, 420}.
ScreenRect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

QRect toQRect(const ScreenRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// The frame's decorations around the client area (0 before it is shown).
QMargins frameMargins(QWidget* w) {
  const QRect outer = w->frameGeometry();
  const QRect inner = w->geometry();
  // Both right() values lie one short of the true edge, so the difference cancels that out.
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

}  // namespace

ScreenRect QtWindowGeometry::screenRect() const {
  QScreen* s = QApplication::primaryScreen();
  return s ? fromQRect(s->geometry()) : ScreenRect{0, 0, 1024, 768};
}

ScreenRect QtWindowGeometry::workArea() const {
  QScreen* s = QApplication::primaryScreen();
  return s ? fromQRect(s->availableGeometry()) : ScreenRect{0, 0, 1024, 768};
}

FrameMetrics QtWindowGeometry::frameMetrics() const {
  FrameMetrics m;
  if (QStyle* st = QApplication::style()) {
    m.captionHeight = st->pixelMetric(QStyle::PM_TitleBarHeight);
    m.dialogFrameX = m.dialogFrameY = st->pixelMetric(QStyle::PM_DefaultFrameWidth) + 1;
  }
  return m;
}

bool QtWindowGeometry::windowRect(WindowHandle window, ScreenRect& rect) const {
  QWidget* w = widgetOf(window);
  if (!w) return false;
  // A child widget's own position is relative to its parent, so it is mapped to the screen; it has
  // no frame to include.
  QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  rect = fromQRect(r);
  return true;
}

bool QtWindowGeometry::setWindowRect(WindowHandle window, const ScreenRect& rect) {
  QWidget* w = widgetOf(window);
  if (!w) return false;
  if (w->isWindow()) {
    const QMargins m = frameMargins(w);
    // setGeometry() takes the client area: with a 30 pixel caption and no other border, a top of
    // 120 puts the client area at 150.
    w->setGeometry(toQRect(rect).marginsRemoved(m));
  } else {
    // A child is placed in its parent's coordinates, so the screen position is mapped back first.
    const QPoint topLeft = w->parentWidget() ? w->parentWidget()->mapFromGlobal(QPoint(rect.left, rect.top))
                                             : QPoint(rect.left, rect.top);
    w->setGeometry(QRect(topLeft, QSize(rect.width(), rect.height())));
  }
  w->update();
  return true;
}

bool QtWindowGeometry::placement(WindowHandle window, WindowPlacement& p) const {
  QWidget* w = widgetOf(window);
  if (!w) return false;
  p.normal = fromQRect(w->isWindow() ? w->normalGeometry().marginsAdded(frameMargins(w)) : w->geometry());
  // Without a usable normal geometry the window's current rectangle stands in.
  if (w->isWindow() && p.normal.width() <= 0) windowRect(window, p.normal);
  // Hidden is tested first because a hidden widget can still carry the minimized or maximized
  // state.
  if (w->isHidden()) p.show = ShowState::Hidden;
  else if (w->isMinimized()) p.show = ShowState::Minimized;
  else if (w->isMaximized()) p.show = ShowState::Maximized;
  else p.show = ShowState::Normal;
  return true;
}

bool QtWindowGeometry::setPlacement(WindowHandle window, const WindowPlacement& p) {
  QWidget* w = widgetOf(window);
  if (!w) return false;
  // The window leaves its special state first, so that the rectangle is applied to the normal
  // state; the requested state follows below.
  if (w->isMaximized() || w->isMinimized()) w->showNormal();
  setWindowRect(window, p.normal);
  switch (p.show) {
    case ShowState::Normal: w->showNormal(); break;
    case ShowState::Minimized: w->showMinimized(); break;
    case ShowState::Maximized: w->showMaximized(); break;
    case ShowState::Hidden: w->hide(); break;
  }
  return true;
}

}  // namespace platform
