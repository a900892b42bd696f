/*
 * Draws the button from two separate states: the frame follows isDown() and m_bHot, while the
 * icon's shift follows m_bPressed together with the mouse position. The mouse handlers update
 * these flags and then pass the event to QAbstractButton, which does the clicking.
 */
#include "ui/qz_button.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// A frame of one pixel: `topLeft` on the top and left edges, `bottomRight`
// on the bottom and right edges.
void draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
  p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

}  // namespace

CQzButton::CQzButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
}

void CQzButton::SetIcon(const QPixmap& icon, int width, int height) {
  m_icon = icon;
  m_cxIcon = width;
  m_cyIcon = height;
  update();
}

QSize CQzButton::sizeHint() const { return QSize(12, 12); }

QRect CQzButton::IconRect() const {
  QRect r = rect();
  // A 12 by 12 icon moves from 0..11 to 1..12, so its last row and column are clipped.
  if (m_bPressed && underMouse()) r.translate(1, 1);
  return r;
}

void CQzButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor face = pal.color(QPalette::Button);
  const QColor light = pal.color(QPalette::Light);
  const QColor shadow = pal.color(QPalette::Mid);
  const QColor dark = pal.color(QPalette::Shadow);
  const QRect r = rect();
  p.fillRect(r, face);
  const bool down = isDown();
  if (m_bFlat) {
    if (down) draw3dRect(p, r, shadow, light);
    else if (m_bHot) draw3dRect(p, r, light, shadow);
  } else if (!down) {
    draw3dRect(p, r, light, dark);
    // The second frame lies one pixel further in and makes the edge two pixels deep.
    draw3dRect(p, r.adjusted(1, 1, -1, -1), face, shadow);
  } else {
    draw3dRect(p, r, dark, light);
    draw3dRect(p, r.adjusted(1, 1, -1, -1), shadow, face);
  }
  if (!m_icon.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The pixmap fills the whole button; the nominal size from SetIcon plays no part.
    p.drawPixmap(IconRect(), m_icon);
  }
}

void CQzButton::enterEvent(QEnterEvent* event) {
  // A three-dimensional button never becomes hot.
  m_bHot = m_bFlat;
  update();
  QAbstractButton::enterEvent(event);
}

void CQzButton::leaveEvent(QEvent* event) {
  m_bHot = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void CQzButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_bPressed = true;
  QAbstractButton::mousePressEvent(event);
}

void CQzButton::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the base handler, which emits clicked, so connected slots already see the
  // button released.
  if (event->button() == Qt::LeftButton) m_bPressed = false;
  QAbstractButton::mouseReleaseEvent(event);
}
