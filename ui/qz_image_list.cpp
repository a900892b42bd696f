/*
 * Cuts a pixmap strip into images of one width after turning the key colour transparent, and hands
 * them out by index.
 */
#include "ui/qz_image_list.h"

#include <QBitmap>
#include <QImage>

CQzImageList CQzImageList::FromStrip(const QPixmap& strip, int width, const QColor& mask) {
  CQzImageList list;
  if (strip.isNull() || width <= 0) return list;
  QImage img = strip.toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb key = mask.rgb() & 0xFFFFFF;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == key) img.setPixel(x, y, 0);
  // A strip of 50 pixels at width 16 gives pieces at 0, 16 and 32.
  for (int x = 0; x + width <= img.width(); x += width)
    list.Add(QPixmap::fromImage(img.copy(x, 0, width, img.height())));
  return list;
}

QPixmap CQzImageList::GetImage(int index) const {
  if (index < 0 || index >= GetImageCount()) return QPixmap();
  return m_images[static_cast<std::size_t>(index)];
}
