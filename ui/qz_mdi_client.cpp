/*
 * Tiles an image behind the MDI windows by filtering the events of the area's viewport.
 * SubclassWindow moves the filter to an area, the setters change the image and request a repaint,
 * and eventFilter does the drawing. A bitmap wins over a picture when both are set.
 */
#include "ui/qz_mdi_client.h"

#include <QEvent>
#include <QMdiArea>
#include <QPainter>

CMdiClient::CMdiClient() = default;

CMdiClient::~CMdiClient() {
  // m_area is a QPointer, so it reads as null once the area has been destroyed.
  if (m_area) m_area->viewport()->removeEventFilter(this);
}

bool CMdiClient::SubclassWindow(QMdiArea* area) {
  if (!area) return false;
  if (m_area) m_area->viewport()->removeEventFilter(this);
  m_area = area;
  area->viewport()->installEventFilter(this);
  repaint();
  return true;
}

bool CMdiClient::SetBitmap(int resourceId) {
  QPixmap p(QString(":/qz/bitmaps/%1.bmp").arg(resourceId));
  if (p.isNull()) {
    m_pBitmap.reset();
    repaint();
    return false;
  }
  return SetBitmap(p);
}

bool CMdiClient::SetBitmap(const QPixmap& bitmap) {
  m_pBitmap = bitmap.isNull() ? nullptr : std::make_unique<QPixmap>(bitmap);
  repaint();
  return m_pBitmap != nullptr;
}

bool CMdiClient::SetPicture(const std::string& fileName) {
  m_picture = QPixmap();
  m_pDib = std::make_unique<CDib>();
  const bool ok = m_pDib->LoadFile(fileName);
  if (ok) m_picture = m_pDib->CreateDDB();
  repaint();
  return ok;
}

std::vector<QRect> CMdiClient::TileRects(QSize tile, QSize client) {
  std::vector<QRect> out;
  if (tile.width() <= 0 || tile.height() <= 0) return out;
  // Tiles at the right and bottom may overhang: 100 by 100 over 250 by 120 gives three columns of
  // two.
  for (int x = 0; x < client.width(); x += tile.width())
    for (int y = 0; y < client.height(); y += tile.height()) out.emplace_back(QPoint(x, y), tile);
  return out;
}

void CMdiClient::repaint() {
  if (m_area) m_area->viewport()->update();
}

bool CMdiClient::eventFilter(QObject* watched, QEvent* event) {
  if (!m_area || watched != m_area->viewport()) return false;
  if (event->type() == QEvent::Resize) {
    // The tiles start again from the top-left corner.
    if (m_pBitmap || !m_picture.isNull()) m_area->viewport()->update();
    return false;
  }
  if (event->type() != QEvent::Paint) return false;
  const QPixmap& tile = m_pBitmap ? *m_pBitmap : m_picture;
  if (tile.isNull() || tile.width() <= 0 || tile.height() <= 0) return false;
  QPainter p(m_area->viewport());
  for (const QRect& r : TileRects(tile.size(), m_area->viewport()->size())) p.drawPixmap(r.topLeft(), tile);
  // Returning true keeps the area's own paint handler from running and covering the tiles.
  return true;
}
