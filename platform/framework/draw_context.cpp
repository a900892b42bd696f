/*
 * Paints text, lines, rectangles and images through a QPainter while keeping its own record of
 * units, origin, font, colours and pen. Changes of units, origin, font and pen are pushed to the
 * painter at once; text colours and alignment are read when text is drawn. Drawing text borrows
 * the painter's pen, so applyPen() puts the recorded one back afterwards. save() and restore()
 * move the record and the painter's state stack together. The free functions turn font descriptors
 * and system colour roles into their Qt counterparts.
 */
#include "platform/framework/draw_context.h"
#include "platform/qt/qt_text.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QApplication>
#include <QFontMetricsF>
#include <QPalette>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QTransform>

namespace platform {

Rect Rect::intersected(const Rect& o) const {
  Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
         std::min(bottom, o.bottom)};
  // Rectangles that do not meet would give crossed edges: 0..10 and 20..30 yield left 20, right
  // 10. They all come back as the same zero rectangle instead.
  if (r.isEmpty()) return {};
  return r;
}

namespace {

using platform::qt::qs;

QColor toQColor(ColorRef c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// The last family of each list is the Chinese font every installation has.
const std::map<std::string, std::vector<QString>>& substitutes() {
  // Built on the first call and kept for the life of the program, so references to its entries
  // stay valid.
  static const std::map<std::string, std::vector<QString>> table = {
      {"宋体", {"SimSun", "NSimSun", "AR PL UMing CN", "Noto Serif CJK SC", "WenQuanYi Micro Hei"}},
      {"新宋体", {"NSimSun", "SimSun", "AR PL UMing CN", "Noto Serif CJK SC", "WenQuanYi Micro Hei"}},
      {"黑体", {"SimHei", "Noto Sans CJK SC", "WenQuanYi Zen Hei", "WenQuanYi Micro Hei"}},
      {"楷体_GB2312", {"KaiTi", "KaiTi_GB2312", "AR PL UKai CN", "WenQuanYi Micro Hei"}},
      {"楷体", {"KaiTi", "KaiTi_GB2312", "AR PL UKai CN", "WenQuanYi Micro Hei"}},
      {"仿宋_GB2312", {"FangSong", "FangSong_GB2312", "AR PL UMing CN", "WenQuanYi Micro Hei"}},
      {"仿宋", {"FangSong", "FangSong_GB2312", "AR PL UMing CN", "WenQuanYi Micro Hei"}},
  };
  return table;
}

}  // namespace

ColorRef systemColor(SystemColor which) {
  const QPalette pal = QApplication::palette();
  QColor c;
  switch (which) {
    case SystemColor::WindowText: c = pal.color(QPalette::WindowText); break;
    case SystemColor::Window: c = pal.color(QPalette::Base); break;
    case SystemColor::ButtonFace: c = pal.color(QPalette::Button); break;
    case SystemColor::ButtonText: c = pal.color(QPalette::ButtonText); break;
    case SystemColor::Highlight: c = pal.color(QPalette::Highlight); break;
    case SystemColor::HighlightText: c = pal.color(QPalette::HighlightedText); break;
    case SystemColor::GrayText: c = pal.color(QPalette::Disabled, QPalette::Text); break;
  }
  // Only red, green and blue are packed; the palette colour's alpha is dropped.
  return rgb(c.red(), c.green(), c.blue());
}

std::vector<QString> fontFamiliesFor(const std::string& face) {
  // An empty face is looked up as "宋体", the same default that FontSpec has.
  auto it = substitutes().find(face.empty() ? std::string("宋体") : face);
  if (it != substitutes().end()) return it->second;
  // A Western face keeps its name; Chinese characters fall back to the
  // Chinese font.
  return {qs(face), "WenQuanYi Micro Hei"};
}

std::vector<std::string> mappedFaceNames() {
  std::vector<std::string> out;
  // The map is ordered by key, so the names come out in the same order on every call.
  for (const auto& entry : substitutes()) out.push_back(entry.first);
  return out;
}

QFont makeQFont(const FontSpec& spec, double scale) {
  QFont f;
  QStringList families;
  for (const QString& fam : fontFamiliesFor(spec.face)) families << fam;
  f.setFamilies(families);
  // Unhinted glyphs keep widths proportional to the height, so that a text
  // measures the same on the screen and on paper.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferOutline);
  // A weight of 0 or less means unspecified and becomes 400; other values are held to 1..1000, the
  // range Qt accepts.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight <= 0 ? 400 : spec.weight, 1, 1000)));
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  f.setStrikeOut(spec.strikeOut);
  double px;
  if (spec.height < 0) {
    px = -static_cast<double>(spec.height) * scale;  // no int negation: the least int has none
  } else if (spec.height > 0) {
    // A cell height: scale the em so that ascent + descent come to it.
    QFont probe = f;
    // Measures the cell at a known em of 100 pixels and scales by proportion. If ascent + descent
    // come to 125 there, a height of 20 at scale 1 gives 20 * 100 / 125 = 16 pixels.
    probe.setPixelSize(100);
    QFontMetricsF m(probe);
    const double cell = m.ascent() + m.descent();
    px = spec.height * scale * (cell > 0 ? 100.0 / cell : 1.0);
  } else {
    px = 16 * scale;  // 12 points at 96 pixels per inch
  }
  // Rounded to whole pixels and held to at least 1, since Qt rejects a pixel size of 0 or less.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  if (spec.width > 0) {
    // Measured after the pixel size is set, so the stretch compares widths at the final size. A
    // natural average of 8 and a wanted width of 6 at scale 1 give a stretch of 75 percent.
    QFontMetricsF m(f);
    const double natural = m.averageCharWidth();
    if (natural > 0)
      f.setStretch(std::clamp(static_cast<int>(std::lround(spec.width * scale * 100 / natural)), 1, 4000));
  }
  return f;
}

DrawContext::DrawContext(QPainter& painter, bool printing, bool preview)
    : painter_(painter), device_(painter.device()), printing_(printing), preview_(preview) {
  // Paired with the restore() in the destructor, which pops one level only. Every save() on this
  // context must therefore be matched before it is destroyed, or the caller's painter does not get
  // its own state back.
  painter_.save();
  setFont(font_);
  applyTransform();
  applyPen();
}

DrawContext::~DrawContext() { painter_.restore(); }

int DrawContext::horzRes() const { return device_ ? device_->width() : 0; }
int DrawContext::vertRes() const { return device_ ? device_->height() : 0; }
int DrawContext::horzSizeMm() const { return device_ ? device_->widthMM() : 0; }
int DrawContext::vertSizeMm() const { return device_ ? device_->heightMM() : 0; }
int DrawContext::logPixelsX() const { return deviceDpiX(); }
int DrawContext::logPixelsY() const { return deviceDpiY(); }

// Without a device the resolution falls back to 96 per inch, while the sizes above report 0.
int DrawContext::deviceDpiX() const { return device_ ? device_->logicalDpiX() : 96; }
int DrawContext::deviceDpiY() const { return device_ ? device_->logicalDpiY() : 96; }

int DrawContext::pixelsPerQuarterMm() const {
  if (!printing_) return 1;
  const int mm = horzSizeMm();
  if (mm <= 0) return 1;
  // 4800 pixels across 200 mm give 4800 / 800 = 6. The integer division rounds down, and max()
  // keeps coarse devices from reaching 0.
  return std::max(1, horzRes() / (mm * 4));
}

void DrawContext::setUnits(Units units) {
  units_ = units;
  setFont(font_);
  applyTransform();
}

void DrawContext::setViewportOrigin(QPoint origin) {
  origin_ = origin;
  applyTransform();
}

void DrawContext::applyTransform() {
  QTransform t;
  // Qt applies the last call to a point first: the point is scaled, then moved. The origin thus
  // stays in device pixels whatever the units are. At 600 dots per inch, 254 tenths of a
  // millimetre become 600 pixels.
  t.translate(origin_.x(), origin_.y());
  if (units_ == Units::TenthMm) t.scale(deviceDpiX() / 254.0, deviceDpiY() / 254.0);
  painter_.setWorldTransform(t);
}

QPoint DrawContext::logicalToDevice(QPoint p) const {
  // Mapping a QPoint rounds to whole coordinates. In tenths of a millimetre on a coarse screen
  // several logical points share one pixel, so a trip there and back need not return the same
  // point.
  return painter_.worldTransform().map(p);
}

QPoint DrawContext::deviceToLogical(QPoint p) const {
  return painter_.worldTransform().inverted().map(p);
}

void DrawContext::save() {
  // The values are matched to the fields of Saved by position, so both lists must keep the same
  // order. The current point pos_ is not part of the saved state.
  saved_.push_back({units_, origin_, font_, qfont_, textColor_, bkColor_, opaque_, align_,
                    penStyle_, penWidth_, penColor_});
  painter_.save();
}

void DrawContext::restore() {
  // A restore() without a matching save() does nothing; otherwise it would pop the level that the
  // constructor pushed.
  if (saved_.empty()) return;
  const Saved s = saved_.back();
  saved_.pop_back();
  // Clipping is not recorded in Saved; it comes back through the painter's own stack.
  painter_.restore();
  units_ = s.units;
  origin_ = s.origin;
  font_ = s.font;
  qfont_ = s.qfont;
  textColor_ = s.textColor;
  bkColor_ = s.bkColor;
  opaque_ = s.opaque;
  align_ = s.align;
  penStyle_ = s.penStyle;
  penWidth_ = s.penWidth;
  penColor_ = s.penColor;
  painter_.setFont(qfont_);
  applyTransform();
  applyPen();
}

void DrawContext::setFont(const FontSpec& font) {
  font_ = font;
  // Heights are logical; the painter's transform carries them to the device.
  qfont_ = makeQFont(font, 1.0);
  painter_.setFont(qfont_);
}

int DrawContext::ascent() const { return static_cast<int>(std::ceil(QFontMetricsF(qfont_).ascent())); }
int DrawContext::descent() const { return static_cast<int>(std::ceil(QFontMetricsF(qfont_).descent())); }

QSize DrawContext::textExtent(const std::string& text) const {
  QFontMetricsF m(qfont_);
  // Ascent and descent are rounded up separately, as in textOut(), so the height equals that of
  // the background box: 10.2 and 3.1 give 11 + 4 = 15.
  return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(qs(text)))), ascent() + descent());
}

void DrawContext::textOut(int x, int y, const std::string& text) {
  const QString s = qs(text);
  QFontMetricsF m(qfont_);
  const int w = static_cast<int>(std::ceil(m.horizontalAdvance(s)));
  const int a = ascent();
  const int d = descent();
  int left = x;
  // Center (6) contains the bit of Right (2), so the whole mask is compared and Center is tested
  // first. With x = 100 and w = 41, Center starts at 80 and Right at 59.
  if ((align_ & align::Center) == align::Center) left = x - w / 2;
  else if (align_ & align::Right) left = x - w;
  int baseline = y + a;
  // Baseline (24) contains the bit of Bottom (8) in the same way. With y = 50, ascent 12 and
  // descent 3, the baseline lies at 62 for Top, 47 for Bottom and 50 for Baseline.
  if ((align_ & align::Baseline) == align::Baseline) baseline = y;
  else if (align_ & align::Bottom) baseline = y - d;
  if (opaque_) painter_.fillRect(QRect(left, baseline - a, w, a + d), toQColor(bkColor_));
  painter_.setPen(toQColor(textColor_));
  painter_.drawText(QPointF(left, baseline), s);
  // Text is drawn with the painter's pen, so the line pen has to be set again for later shapes.
  applyPen();
}

void DrawContext::textOutClipped(int x, int y, const Rect& clip, const std::string& text,
                                 bool opaque) {
  painter_.save();
  if (opaque) fillRect(clip, bkColor_);
  painter_.setClipRect(clip.toQRect(), Qt::IntersectClip);
  const bool wasOpaque = opaque_;
  // Turned off so that textOut() does not paint its own background box as well; the opaque
  // argument alone decides whether the clip rectangle is filled.
  opaque_ = false;
  textOut(x, y, text);
  opaque_ = wasOpaque;
  // Also removes the clip set above, leaving the one that was in force before the call.
  painter_.restore();
}

void DrawContext::setPen(PenStyle style, int width, ColorRef color) {
  penStyle_ = style;
  penWidth_ = std::max(1, width);
  penColor_ = color;
  applyPen();
}

void DrawContext::applyPen() {
  if (penStyle_ == PenStyle::None) {
    painter_.setPen(Qt::NoPen);
    return;
  }
  QPen pen(toQColor(penColor_));
  pen.setWidth(penWidth_);
  // Flat caps end the stroke at its end points, whereas Qt's default square cap would lengthen it
  // by half the pen width.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setStyle(penStyle_ == PenStyle::Dot ? Qt::DotLine
               : penStyle_ == PenStyle::Dash ? Qt::DashLine
                                              : Qt::SolidLine);
  painter_.setPen(pen);
}

void DrawContext::lineTo(int x, int y) {
  drawLine(pos_.x(), pos_.y(), x, y);
  pos_ = QPoint(x, y);
}

void DrawContext::previewHairline(const QLineF& line, const QColor& color, Qt::PenStyle style) {
  // A print preview shows the page scaled down to the screen: a line a few
  // printer pixels wide covers less than one screen pixel there and would
  // vanish, though the paper shows it. A cosmetic pen keeps one screen pixel
  // along its middle at every zoom; on paper it lies inside the line.
  if (!preview_) return;
  painter_.save();
  QPen hair(color, 0, style);
  hair.setCosmetic(true);
  painter_.setPen(hair);
  painter_.drawLine(line);
  painter_.restore();
}

void DrawContext::drawLine(int x1, int y1, int x2, int y2) {
  if (penStyle_ == PenStyle::None) return;
  if (x1 == x2 && y1 == y2) return;
  // A line covers its start and stops short of its end, as rectangles do.
  // A pen of width w is centred on the line.
  const int w = penWidth_;
  // The extra row of an odd width is the line itself: width 3 at y = 10 fills rows 9 to 11. An
  // even width leans to the top or left, so width 2 fills rows 9 and 10.
  const int lo = w / 2;
  const QColor c = toQColor(penColor_);
  if ((x1 == x2 || y1 == y2) && penStyle_ == PenStyle::Solid) {
    if (y1 == y2) {
      // The start pixel is kept and the end pixel left out in both directions. From 4 to 10 covers
      // 4..9; from 10 to 4 gives from = 5 and to = 11, which covers 5..10.
      const int from = x2 > x1 ? x1 : x2 + 1;
      const int to = x2 > x1 ? x2 : x1 + 1;
      painter_.fillRect(QRect(from, y1 - lo, to - from, w), c);
      // The middle of the filled band, not the given y: width 3 at y = 10 fills 9 up to 12, so the
      // hairline runs at 10.5.
      const double mid = y1 - lo + w / 2.0;
      previewHairline(QLineF(from, mid, to, mid), c, Qt::SolidLine);
    } else {
      const int from = y2 > y1 ? y1 : y2 + 1;
      const int to = y2 > y1 ? y2 : y1 + 1;
      painter_.fillRect(QRect(x1 - lo, from, w, to - from), c);
      const double mid = x1 - lo + w / 2.0;
      previewHairline(QLineF(mid, from, mid, to), c, Qt::SolidLine);
    }
    return;
  }
  // Slanted, dashed and dotted lines go through the pen that applyPen() set, since a filled
  // rectangle cannot show them.
  painter_.drawLine(QPoint(x1, y1), QPoint(x2, y2));
  previewHairline(QLineF(x1, y1, x2, y2), c, painter_.pen().style());
}

void DrawContext::fillRect(const Rect& r, ColorRef color) {
  if (r.isEmpty()) return;
  painter_.fillRect(r.toQRect(), toQColor(color));
}

void DrawContext::frameRect(const Rect& r, ColorRef color, int width) {
  if (r.isEmpty()) return;
  const QColor c = toQColor(color);
  const int w = std::max(1, width);
  // All four strips lie inside the rectangle. With right and bottom exclusive, a rectangle from 0
  // to 10 and width 1 gets its strips at 0 and 9.
  painter_.fillRect(QRect(r.left, r.top, r.width(), w), c);
  painter_.fillRect(QRect(r.left, r.bottom - w, r.width(), w), c);
  painter_.fillRect(QRect(r.left, r.top, w, r.height()), c);
  painter_.fillRect(QRect(r.right - w, r.top, w, r.height()), c);
  const double in = w / 2.0;
  previewHairline(QLineF(r.left, r.top + in, r.right, r.top + in), c, Qt::SolidLine);
  previewHairline(QLineF(r.left, r.bottom - in, r.right, r.bottom - in), c, Qt::SolidLine);
  previewHairline(QLineF(r.left + in, r.top, r.left + in, r.bottom), c, Qt::SolidLine);
  previewHairline(QLineF(r.right - in, r.top, r.right - in, r.bottom), c, Qt::SolidLine);
}

void DrawContext::invertRect(const Rect& r) {
  if (r.isEmpty() || printing_) return;
  QPaintEngine* engine = painter_.paintEngine();
  // The XOR mode used below is a raster operation, so other paint engines are left untouched.
  if (!engine || engine->type() != QPaintEngine::Raster) return;
  painter_.save();
  painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // XOR with white flips every colour bit, so inverting the same rectangle a second time brings
  // the first colours back.
  painter_.fillRect(r.toQRect(), Qt::white);
  painter_.restore();
}

void DrawContext::drawImage(int x, int y, const QImage& image) {
  painter_.drawImage(QPoint(x, y), image);
}

void DrawContext::setClipRect(const Rect& r) { painter_.setClipRect(r.toQRect(), Qt::ReplaceClip); }

void DrawContext::intersectClipRect(const Rect& r) {
  // Existing clipping can only shrink: 0..100 with 50..150 leaves 50..100. With clipping off, the
  // rectangle becomes the clip as it stands.
  if (painter_.hasClipping()) painter_.setClipRect(r.toQRect(), Qt::IntersectClip);
  else painter_.setClipRect(r.toQRect(), Qt::ReplaceClip);
}

void DrawContext::clearClip() { painter_.setClipping(false); }

}  // namespace platform
