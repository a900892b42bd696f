#pragma once
// A drawing context that paints the same way on the screen, in print preview,
// on paper and into an image: integer logical coordinates (pixels, or tenths
// of a millimetre), a viewport origin, fonts given as descriptors of face,
// height, weight, italic, underline and character set, colours as 0x00BBGGRR,
// and text placed by the corner or baseline point the caller measures from.
// Rectangles have exclusive right and bottom edges.

#include <cstdint>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPoint>
#include <QRect>

#include "platform/services/device_metrics.h"

class QImage;
class QPaintDevice;
class QPainter;

namespace platform {

using ColorRef = std::uint32_t;  // 0x00BBGGRR

constexpr ColorRef rgb(int r, int g, int b) {
  return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(ColorRef c) { return c & 0xFF; }
constexpr int greenOf(ColorRef c) { return (c >> 8) & 0xFF; }
constexpr int blueOf(ColorRef c) { return (c >> 16) & 0xFF; }

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  Rect intersected(const Rect& o) const;
  Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect inflated(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  QRect toQRect() const { return QRect(left, top, width(), height()); }
  static Rect fromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  bool operator==(const Rect&) const = default;
};

// A font as the stored descriptors give it. height < 0 is the character
// height (em size), height > 0 the cell height (ascent + descent), 0 a default
// of 12 points; heights are in the context's logical units.
struct FontSpec {
  std::string face = "宋体";
  int height = 0;
  int width = 0;        // average character width; 0 = natural
  int weight = 400;     // 100..900
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = 134;    // GB2312
  bool operator==(const FontSpec&) const = default;
};

// The installed families tried, in order, for a face name. Chinese faces of
// the stored documents map to the Chinese fonts found on Linux systems.
std::vector<QString> fontFamiliesFor(const std::string& face);
// The face names that stored documents use and that fontFamiliesFor maps to
// installed families ("宋体", "黑体", ...), for font choosers to offer.
std::vector<std::string> mappedFaceNames();

// Text alignment flags, combined with |.
namespace align {
inline constexpr int Top = 0;
inline constexpr int Left = 0;
inline constexpr int Right = 2;
inline constexpr int Center = 6;
inline constexpr int Bottom = 8;
inline constexpr int Baseline = 24;
}  // namespace align

enum class PenStyle { Solid, Dash, Dot, None };
enum class Units { Pixels, TenthMm };

// Colours of the desktop's scheme, by their use.
enum class SystemColor { WindowText, Window, ButtonFace, ButtonText, Highlight, HighlightText, GrayText };
ColorRef systemColor(SystemColor which);

// Qt's colour scheme for model code that asks for window text (install with
// setSystemColors at start-up).
class QtSystemColors : public SystemColors {
 public:
  Rgb windowText() const override { return systemColor(SystemColor::WindowText); }
};

class DrawContext : public DeviceMetrics {
 public:
  // Paints on the painter's device; printing is set for paper and preview.
  DrawContext(QPainter& painter, bool printing, bool preview = false);
  ~DrawContext() override;
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  bool isPrinting() const override { return printing_; }
  int horizontalPixels() const override { return horzRes(); }
  int horizontalMillimetres() const override { return horzSizeMm(); }
  bool isPreview() const { return preview_; }
  QPainter& painter() { return painter_; }

  // Device capabilities, in device pixels and millimetres.
  int horzRes() const;     // width of the drawing surface
  int vertRes() const;
  int horzSizeMm() const;  // its physical width
  int vertSizeMm() const;
  int logPixelsX() const;  // pixels per inch
  int logPixelsY() const;
  double pixelsPerTenthMmX() const { return logPixelsX() / 254.0; }
  double pixelsPerTenthMmY() const { return logPixelsY() / 254.0; }
  // Device pixels in a quarter millimetre, at least 1 (1 on the screen).
  int pixelsPerQuarterMm() const;

  // Logical units and origin. The viewport origin is in device pixels: the
  // logical point (0, 0) appears there.
  void setUnits(Units units);
  Units units() const { return units_; }
  void setViewportOrigin(QPoint origin);
  void offsetViewportOrigin(int dx, int dy) { setViewportOrigin(origin_ + QPoint(dx, dy)); }
  QPoint viewportOrigin() const { return origin_; }
  QPoint logicalToDevice(QPoint p) const;
  QPoint deviceToLogical(QPoint p) const;

  void save();
  void restore();

  // Text attributes.
  void setFont(const FontSpec& font);
  const FontSpec& font() const { return font_; }
  QFont qfont() const { return qfont_; }
  void setTextColor(ColorRef c) { textColor_ = c; }
  ColorRef textColor() const { return textColor_; }
  void setBkColor(ColorRef c) { bkColor_ = c; }
  ColorRef bkColor() const { return bkColor_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }  // text drawn on its background colour
  bool isOpaque() const { return opaque_; }
  void setTextAlign(int flags) { align_ = flags; }
  int textAlign() const { return align_; }

  // Text: the reference point is the top-left corner of the text's cell unless
  // the alignment says otherwise.
  void textOut(int x, int y, const std::string& text);
  // Text clipped to a rectangle; with opaque the rectangle is filled with the
  // background colour first.
  void textOutClipped(int x, int y, const Rect& clip, const std::string& text, bool opaque);
  // Width and height (ascent + descent) of a text in the current font.
  QSize textExtent(const std::string& text) const;
  int ascent() const;
  int descent() const;

  // Shapes. Lines include their start point and exclude their end point.
  void setPen(PenStyle style, int width, ColorRef color);
  void moveTo(int x, int y) { pos_ = QPoint(x, y); }
  void lineTo(int x, int y);
  void drawLine(int x1, int y1, int x2, int y2);
  void fillRect(const Rect& r, ColorRef color);
  void frameRect(const Rect& r, ColorRef color, int width = 1);
  // Inverts the colours of a rectangle on screens and images; nothing on paper.
  void invertRect(const Rect& r);
  void drawImage(int x, int y, const QImage& image);

  // Clipping, given in logical coordinates and fixed on the device when set
  // (later origin changes do not move it).
  void setClipRect(const Rect& r);
  void intersectClipRect(const Rect& r);
  void clearClip();

 private:
  void applyTransform();
  void applyPen();
  // In a print preview, a one-screen-pixel line along a drawn line.
  void previewHairline(const QLineF& line, const QColor& color, Qt::PenStyle style);
  int deviceDpiX() const;
  int deviceDpiY() const;

  QPainter& painter_;
  QPaintDevice* device_;
  bool printing_;
  bool preview_;
  Units units_ = Units::Pixels;
  QPoint origin_;
  FontSpec font_;
  QFont qfont_;
  ColorRef textColor_ = 0;
  ColorRef bkColor_ = rgb(255, 255, 255);
  bool opaque_ = false;
  int align_ = align::Top | align::Left;
  PenStyle penStyle_ = PenStyle::Solid;
  int penWidth_ = 1;
  ColorRef penColor_ = 0;
  QPoint pos_;
  struct Saved {
    Units units;
    QPoint origin;
    FontSpec font;
    QFont qfont;
    ColorRef textColor, bkColor;
    bool opaque;
    int align;
    PenStyle penStyle;
    int penWidth;
    ColorRef penColor;
  };
  std::vector<Saved> saved_;
};

// The Qt font for a descriptor on a device, with the height in device pixels
// (the descriptor's logical height times scale).
QFont makeQFont(const FontSpec& spec, double scale = 1.0);

}  // namespace platform
