#pragma once
// The arithmetic of the report view, free of windows: device lengths of the
// sheet's sizes, whole-column and whole-row scrolling, the one-line layout of
// a rich cell text (runs, break marks, selections, hit positions) through a
// small canvas interface, and the help keyword at the caret.
//
// The view (qz_rn_view.h) draws through a canvas on its DrawContext; tests
// give the layout a canvas with fixed-width metrics.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QSize>
#include <QStaticText>
#include <unordered_map>

#include "foundation/qz_logfont.h"
#include "platform/framework/draw_context.h"

class CQzrnData;

// Screen device units per tenth of a millimetre, whatever the display says.
inline constexpr double kQzrnScreenScale = 0.379147;

// trunc(L x zoom x scale x 0.01), toward zero.
int QzrnDeviceLength(int tenths, int zoom, double scale);

// Offsets of the column (row) borders in device units from column (row) 0:
// element i is the sum of the converted widths (heights) of 0 .. i-1, each
// converted by itself; count + 1 elements.
std::vector<int> QzrnColumnOffsets(const CQzrnData& sheet, int zoom, double scale);
std::vector<int> QzrnRowOffsets(const CQzrnData& sheet, int zoom, double scale);

// The index i (0 .. count-1) with pos(i) < p <= pos(i + 1), searched over
// 0 .. count-2: 0 when p <= pos(1), the last index when p lies beyond.
int QzrnIndexAtOffset(const std::vector<int>& offsets, int p);

// Scroll requests, by whole columns (rows).
enum class QzrnScroll { LineBack, LineOn, PageBack, PageOn, Thumb, First, Last };
// The new first visible index from first index c. `offsets` as above,
// `visible` the pane's length without the header, `thumb` the thumb
// position for Thumb.
int QzrnScrollIndex(const std::vector<int>& offsets, int c, QzrnScroll request, int visible,
                    int thumb = 0);

// The help keyword at the caret of a visible text: "#" when a '#' comes
// first going back from the caret (or, going on, before any letter), else
// the word of letters starting after the nearest ')', '*', '+', '-' or '/'
// that is followed by a letter, up to the next '(', ')', '*', '+', '-' or
// '/'. Empty when there is no letter.
std::string QzrnHelpKeywordAt(const std::string& visible, int caret);

// Writes a break mark (ESC I) between words and around every double-byte
// character of a rich text, dropping the spaces; returns the count.
int QzrnMarkTextBreaks(std::string& text);

// What the layout draws on and measures with.
class QzrnTextCanvas {
 public:
  virtual ~QzrnTextCanvas() = default;
  // Width and height of a run of visible text in a font whose height is
  // already in device units.
  virtual QSize MeasureRun(const LOGFONT& font, std::string_view text) = 0;
  // Draws a run with its bottom at y, opaque on `bk` over `clip` (or over
  // its own box when clip is null), clipped to `clip` when given.
  // `width` is the run's measured width.
  virtual void DrawRun(int x, int y, int width, const platform::Rect* clip, const LOGFONT& font,
                       std::string_view text, platform::Rgb fg, platform::Rgb bk) = 0;
  virtual void FillRect(const platform::Rect& r, platform::Rgb color) = 0;
  // Device pixels per quarter millimetre (1 on the screen).
  virtual int QuarterMm() const { return 1; }
  virtual bool IsPrinting() const { return false; }
};

// Qt fonts of cell fonts (heights in device units), made once per
// descriptor: a report uses a handful, and a font with a cell height is
// found by measuring a probe.
class QzrnFontCache {
 public:
  // A run of text laid out once in a font: its width and its glyphs.
  struct Run {
    int width = 0;
    QStaticText text;
  };
  struct Entry {
    QFont font;
    QFontMetricsF metrics;
    int height = 0;   // ascent + descent, rounded up
    int descent = 0;
    double ascent = 0;
    std::unordered_map<std::string, Run> runs;
  };
  const Entry& Get(const LOGFONT& font);
  // A run in a font, laid out on first use (the texts a pane shows repeat
  // from one repaint to the next).
  const Run& GetRun(const LOGFONT& font, std::string_view text);
  void Clear() { map_.clear(); }

 private:
  struct Key {
    std::string face;
    int height, width, weight;
    unsigned char italic, underline, strike;
    auto operator<=>(const Key&) const = default;
  };
  std::map<Key, Entry> map_;
};

// A canvas on a DrawContext (screen, paper, preview or image).
class QzrnDcCanvas : public QzrnTextCanvas {
 public:
  QzrnDcCanvas(platform::DrawContext& dc, QzrnFontCache& fonts) : dc_(dc), fonts_(fonts) {}
  QSize MeasureRun(const LOGFONT& font, std::string_view text) override;
  void DrawRun(int x, int y, int width, const platform::Rect* clip, const LOGFONT& font,
               std::string_view text, platform::Rgb fg, platform::Rgb bk) override;
  void FillRect(const platform::Rect& r, platform::Rgb color) override;
  int QuarterMm() const override;
  bool IsPrinting() const override { return dc_.isPrinting(); }
  platform::DrawContext& dc() { return dc_; }

 private:
  platform::DrawContext& dc_;
  QzrnFontCache& fonts_;
};

// The Qt font of a cell font whose height is in device units.
QFont QzrnMakeFont(const LOGFONT& font);

// What the layout needs besides the text.
struct QzrnLayoutEnv {
  double scale = 1.0;             // zoom x 0.01 (on paper times the printer scale ratio)
  bool printing = false;
  int printPage = 0;              // replaces character 0x14 while printing
  int printPages = 0;             // replaces character 0x15 while printing
  platform::Rgb textColor = 0;    // the window-text colour
  platform::Rgb bkColor = 0xFFFFFF;  // the context's background colour
  bool cellSelected = false;      // the cell lies in the range selection
  bool textSelection = false;     // a non-empty text selection of this cell is shown
  int selStart = 0;
  int selEnd = 0;
};

// Lays out one line of a rich cell text from the default font (height
// trunc(14 x scale)), measuring it and, with an origin, drawing it with its
// bottom at origin y. Returns (width, height). See the view's
// LayoutCellText for the arguments: gap is added at every break mark, runs
// before visible position `start` are skipped, the layout stops at visible
// position `max` (-1: none); with hit[0] != -1 hit[1] receives the visible
// position at x = hit[0]. `font` receives the state at the end, `color` the
// text colour there. Without an origin `text` becomes the visible text.
QSize QzrnLayoutText(QzrnTextCanvas& canvas, const QzrnLayoutEnv& env, const QPoint* origin,
                     const platform::Rect* clip, std::string& text, LOGFONT* font, int gap,
                     int start, int max, int* hit, platform::Rgb* color);

// Where a measured text of width w and height h goes in a text rectangle
// of width W and height H whose bottom-left corner is (x, y), by the
// horizontal code (0 left, 1 right, 2 centred, 3 distributed with n break
// marks) and the vertical code (0 centred, 2 top, else bottom). Gives the
// origin (the text's bottom-left point) and the gap of distributed text.
struct QzrnPlacement {
  int x = 0;
  int y = 0;
  int gap = 0;
};
QzrnPlacement QzrnPlaceText(int horz, int vert, int x, int y, int W, int H, int w, int h, int n);
