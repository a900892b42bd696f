#include "resources/qz_resources.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTransform>

// Outside any namespace, as Qt's resource registration requires.
static void initQzResourceFile() { Q_INIT_RESOURCE(resources); }
static void initQzManualFile() { Q_INIT_RESOURCE(help); }

void QzInitResources() {
  static const bool done = [] {
    initQzResourceFile();
    initQzManualFile();
    QDir::addSearchPath(kQzIconPrefix, ":/qz/icons/adwaita");
    return true;
  }();
  (void)done;
}

namespace {

QString iconPath(const QString& name) { return ":/qz/icons/adwaita/" + name + ".png"; }

// An icon drawn into a square of `size` on green: pixels that are more than
// half transparent become green, the others take the icon's colour, so that
// the green can be masked out again without a fringe.
QImage onGreen(const QString& name, int size, int rotate = 0) {
  QImage src(iconPath(name));
  QImage out(size, size, QImage::Format_RGB32);
  out.fill(QColor(0, 255, 0));
  if (src.isNull()) return out;
  src = src.convertToFormat(QImage::Format_ARGB32);
  // The theme's 16-pixel icons keep a margin: a smaller square is cut from
  // their middle when it holds the whole picture, else they are scaled.
  if (src.width() > size) {
    const int m = (src.width() - size) / 2;
    bool inside = true;
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x)
        if (qAlpha(src.pixel(x, y)) >= 128 && (x < m || y < m || x >= m + size || y >= m + size))
          inside = false;
    src = inside ? src.copy(m, m, size, size)
                 : src.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  if (rotate) src = src.transformed(QTransform().rotate(rotate));
  const int dx = (size - src.width()) / 2;
  const int dy = (size - src.height()) / 2;
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      const QRgb p = src.pixel(x, y);
      if (qAlpha(p) < 128) continue;
      // The theme's symbolic icons are light grey for dark panels; caption
      // buttons sit on the button face, so they are drawn dark.
      const int grey = qGray(p) > 150 ? 48 : qGray(p);
      const bool symbolic = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
      out.setPixel(x + dx, y + dy, symbolic ? qRgb(grey, grey, grey) : (p | 0xFF000000u));
    }
  return out;
}

}  // namespace

QIcon QzIcon(const QString& name) {
  QzInitResources();
  if (!QFile::exists(iconPath(name))) return QIcon();
  return QIcon(iconPath(name));
}

QPixmap QzIconPixmap(const QString& name, int size) {
  QzInitResources();
  QPixmap p(iconPath(name));
  if (p.isNull()) return p;
  if (p.width() != size || p.height() != size)
    p = p.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return p;
}

QPixmap QzLoadBitmap(int id) {
  QzInitResources();
  if (id == kQzBitmapBarButtons) {
    const int side = 13;
    QImage strip(side * 3, side, QImage::Format_RGB32);
    QPainter p(&strip);
    p.drawImage(0, 0, onGreen("window-close-symbolic", side));
    p.drawImage(side, 0, onGreen("window-restore-symbolic", side));
    p.drawImage(2 * side, 0, onGreen("window-restore-symbolic", side, 90));
    p.end();
    return QPixmap::fromImage(strip);
  }
  return QPixmap();
}
