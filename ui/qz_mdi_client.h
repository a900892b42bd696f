#pragma once
// The background of the main frame's MDI area: a bitmap or a picture file
// tiled from the area's top-left corner. Attached to the area with
// SubclassWindow; without a bitmap or picture the area keeps its own
// background.

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>

#include "ui/qz_dib.h"

#include <QMdiArea>

class CMdiClient : public QObject {
  Q_OBJECT

 public:
  CMdiClient();
  ~CMdiClient() override;

  // Paints the background of `area` from now on.
  bool SubclassWindow(QMdiArea* area);
  QMdiArea* Area() const { return m_area; }

  // The bitmap with a resource id (":/qz/bitmaps/<id>.bmp" in the program's
  // resources) replaces any earlier bitmap; false when it has none.
  bool SetBitmap(int resourceId);
  bool SetBitmap(const QPixmap& bitmap);
  // A picture file replaces any earlier picture; false (after the picture's
  // message) when it cannot be read.
  bool SetPicture(const std::string& fileName);

  // The places of the tiles of an image `tile` large over an area `client`
  // large: columns every tile width, rows every tile height, from (0, 0).
  // None when the tile or the area is empty.
  static std::vector<QRect> TileRects(QSize tile, QSize client);

  std::unique_ptr<QPixmap> m_pBitmap;
  std::unique_ptr<CDib> m_pDib;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void repaint();
  QPointer<QMdiArea> m_area;
  QPixmap m_picture;  // the picture made from m_pDib, kept while it is shown
};
