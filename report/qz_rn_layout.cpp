/*
 * Converts sheet sizes to device offsets, scrolls over them by whole columns or rows, and
 * measures, hit-tests and draws one line of rich cell text. For distributed text,
 * QzrnMarkTextBreaks inserts and counts the break marks, QzrnPlaceText turns that count and the
 * measured size into an origin and a gap, and QzrnLayoutText adds the gap at each mark while
 * drawing. Measuring replaces the caller's text by its visible form, so the rich text has to be
 * kept for a later drawing call. QzrnDcCanvas does the painting with fonts and prepared runs held
 * in a QzrnFontCache shared by reference.
 */
#include "report/qz_rn_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <QPainter>

#include "foundation/qz_drawing.h"
#include "foundation/qz_file_helper.h"
#include "foundation/qz_rich_text.h"
#include "platform/text/gbk.h"
#include "report/qz_rn_data.h"

// The product is formed in double, so large sizes don't overflow int. 254 tenths at zoom 100 and
// scale 0.379147 give 96.3, hence 96.
int QzrnDeviceLength(int tenths, int zoom, double scale) {
  return static_cast<int>(std::trunc(static_cast<double>(tenths) * zoom * scale * 0.01));
}

namespace {

// Sums sizes that are already truncated, so every border falls on a whole unit. Three sizes of 10
// at zoom 100 and scale 0.379147 give 0, 3, 6, 9, while 30 converted at once would give 11. Sizes
// missing from the vector count as 0, and a count of 0 or less yields the single element 0.
std::vector<int> Offsets(const std::vector<std::int32_t>& sizes, int count, int zoom, double scale) {
  std::vector<int> out(static_cast<std::size_t>(std::max(0, count)) + 1, 0);
  for (int i = 0; i < count; ++i) {
    const int size = i < static_cast<int>(sizes.size()) ? sizes[static_cast<std::size_t>(i)] : 0;
    out[static_cast<std::size_t>(i) + 1] = out[static_cast<std::size_t>(i)] + QzrnDeviceLength(size, zoom, scale);
  }
  return out;
}

// The cast matters: isalpha is undefined for negative char values, which bytes above 0x7F can be.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsOperator(char c) { return c == ')' || c == '*' || c == '+' || c == '-' || c == '/'; }
// '(' ends a word but is no operator, so the backward search for a word's start passes over it.
bool EndsWord(char c) { return c == '(' || IsOperator(c); }

}  // namespace

std::vector<int> QzrnColumnOffsets(const CQzrnData& sheet, int zoom, double scale) {
  return Offsets(sheet.m_colWidths, sheet.m_nCols, zoom, scale);
}

std::vector<int> QzrnRowOffsets(const CQzrnData& sheet, int zoom, double scale) {
  return Offsets(sheet.m_rowHeights, sheet.m_nRows, zoom, scale);
}

// A border belongs to the column before it: with offsets 0, 10, 20, 30, p = 10 gives 0, p = 11
// gives 1 and p = 25 gives 2. An empty sheet gives 0, so callers can't tell it from a hit on the
// first column.
int QzrnIndexAtOffset(const std::vector<int>& offsets, int p) {
  const int count = static_cast<int>(offsets.size()) - 1;
  if (count <= 0) return 0;
  if (count == 1 || p <= offsets[1]) return 0;
  for (int i = 0; i <= count - 2; ++i)
    if (offsets[static_cast<std::size_t>(i)] < p && p <= offsets[static_cast<std::size_t>(i) + 1]) return i;
  return count - 1;
}

int QzrnScrollIndex(const std::vector<int>& offsets, int c, QzrnScroll request, int visible, int thumb) {
  const int count = static_cast<int>(offsets.size()) - 1;
  if (count <= 0) return 0;
  const int last = count - 1;
  // A first index left over from a larger sheet is brought into range before it is used to read
  // offsets.
  c = std::clamp(c, 0, last);
  auto pos = [&](int i) { return offsets[static_cast<std::size_t>(i)]; };
  switch (request) {
    case QzrnScroll::LineBack: return std::max(c - 1, 0);
    case QzrnScroll::LineOn: return std::min(c + 1, last);
    case QzrnScroll::PageBack: {
      if (c == 0) return 0;
      // Goes back at least one column, then further while the columns before c still fit the pane.
      // With offsets 0, 10, 20, 30, 40, c = 3 and visible = 20, the result is 1.
      int i = c - 1;
      while (i - 1 >= 0 && pos(i - 1) >= pos(c) - visible) --i;
      return i;
    }
    case QzrnScroll::PageOn: {
      // Finds the last column that starts inside the pane, so a partly shown one becomes the
      // first. With offsets 0, 10, 20, 30, 40, c = 0 and visible = 25, the result is 2.
      int i = c;
      while (i + 1 <= last && pos(i + 1) < pos(c) + visible) ++i;
      // A column as wide as the pane or wider would otherwise hold the scrolling in place.
      if (i == c) i = c + 1;
      return std::min(i, last);
    }
    case QzrnScroll::Thumb: return QzrnIndexAtOffset(offsets, thumb);
    case QzrnScroll::First: return 0;
    case QzrnScroll::Last: return last;
  }
  return c;
}

// Goes back from the caret to find where the word may start, then forward to its first letter. In
// "1+SUM(A)" with the caret at 4, the '+' followed by 'S' sets the start and '(' ends the word:
// "SUM".
std::string QzrnHelpKeywordAt(const std::string& visible, int caret) {
  // One unit per character with its visible position; only ASCII matters to
  // the search, other characters are never letters or operators.
  struct Unit {
    std::size_t pos, len;
    int vis;
    char c;
  };
  std::vector<Unit> units;
  int vis = 0;
  for (std::size_t i = 0; i < visible.size();) {
    const std::size_t len = platform::text::charLength(visible, i);
    const unsigned char b = static_cast<unsigned char>(visible[i]);
    units.push_back({i, len, vis, b < 0x80 ? static_cast<char>(b) : '\0'});
    // Positions count a non-ASCII character as two, whatever its length in bytes; pos and len keep
    // the byte range for the final substr. A caret in the middle of such a character counts as
    // after it.
    vis += b < 0x80 ? 1 : 2;
    i += len;
  }
  const int n = static_cast<int>(units.size());
  // The unit at the caret: the first whose visible position is not before it.
  int at = 0;
  while (at < n && units[static_cast<std::size_t>(at)].vis < caret) ++at;
  // Stays 0 when no operator followed by a letter precedes the caret; the forward search then
  // begins at the start of the text.
  int start = 0;
  for (int i = at - 1; i >= 0; --i) {
    const char c = units[static_cast<std::size_t>(i)].c;
    if (c == '#') return "#";
    if (IsOperator(c) && i + 1 < n && IsLetter(units[static_cast<std::size_t>(i) + 1].c)) {
      start = i + 1;
      break;
    }
  }
  for (int i = start; i < n; ++i) {
    const char c = units[static_cast<std::size_t>(i)].c;
    if (c == '#') return "#";
    if (!IsLetter(c)) continue;
    int end = i;
    while (end < n && !EndsWord(units[static_cast<std::size_t>(end)].c)) ++end;
    const std::size_t from = units[static_cast<std::size_t>(i)].pos;
    const std::size_t to = end < n ? units[static_cast<std::size_t>(end)].pos : visible.size();
    return visible.substr(from, to - from);
  }
  return {};
}

int QzrnMarkTextBreaks(std::string& text) {
  const std::string mark{kQzEsc, qz_code::kBreak};
  std::string out;
  out.reserve(text.size() + 16);
  int count = 0;
  // True while a mark would be redundant: at the start of the text and directly after a mark. So
  // leading spaces vanish, and a run of spaces leaves one mark: "AB  C" becomes AB, mark, C with
  // count 1.
  bool afterMark = true;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char ch = text[i];
    if (ch == kQzEsc) {
      if (i + 1 >= n) break;  // a code that reaches the end ends the marking
      const char letter = text[i + 1];
      // Codes with a value run up to the closing kQzFs, the others are a single character after
      // the escape. Both are copied whole, so spaces inside a value aren't taken for word breaks.
      // afterMark is left as it is, so a code between a mark and the next character causes no
      // second mark.
      if (letter >= 'O' && QzEscHasValue(letter)) {
        const std::size_t fs = text.find(kQzFs, i + 2);
        if (fs == std::string::npos) break;
        out.append(text, i, fs + 1 - i);
        i = fs + 1;
      } else {
        const std::size_t len = 1 + platform::text::charLength(text, i + 1);
        out.append(text, i, len);
        i += len;
      }
      continue;
    }
    if (ch == ' ') {
      ++i;
      if (afterMark) continue;
      if (i >= n) break;
      out += mark;
      ++count;
      afterMark = true;
      continue;
    }
    const std::size_t len = platform::text::charLength(text, i);
    if (static_cast<unsigned char>(ch) < 0x80) {
      out += ch;
      afterMark = false;
      i += len;
      continue;
    }
    if (i + len > n) break;  // a cut character at the end
    // Skipped directly after a mark, so two adjacent double-byte characters share one mark between
    // them.
    if (!afterMark) {
      out += mark;
      ++count;
    }
    out.append(text, i, len);
    i += len;
    if (i >= n) break;
    out += mark;
    ++count;
    afterMark = true;
  }
  // Marks written before spaces or codes that end the text would stand at
  // the end: none are wanted there.
  while (count > 0 && out.size() >= 2 && out.compare(out.size() - 2, 2, mark) == 0) {
    // Keeps count equal to the marks left in the text, since distributed placement divides the
    // free width by it.
    out.resize(out.size() - 2);
    --count;
  }
  text = std::move(out);
  return count;
}

// --- Canvas on a DrawContext. ---

QFont QzrnMakeFont(const LOGFONT& font) {
  platform::FontSpec spec;
  spec.face = font.lfFaceName;
  spec.height = font.lfHeight;
  spec.width = font.lfWidth;
  // In a LOGFONT weight 0 means "don't care"; 400 is the normal weight.
  spec.weight = font.lfWeight <= 0 ? 400 : font.lfWeight;
  spec.italic = font.lfItalic != 0;
  spec.underline = font.lfUnderline != 0;
  spec.strikeOut = font.lfStrikeOut != 0;
  spec.charSet = font.lfCharSet;
  return platform::makeQFont(spec, 1.0);
}

namespace {


// The low byte is red, so 0x0000FF is pure red.
QColor ToColor(platform::Rgb c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// The returned reference points into a map node, so adding other fonts leaves it valid; Clear()
// ends its life.
const QzrnFontCache::Entry& QzrnFontCache::Get(const LOGFONT& font) {
  const Key key{font.lfFaceName, font.lfHeight, font.lfWidth, font.lfWeight,
                font.lfItalic, font.lfUnderline, font.lfStrikeOut};
  auto it = map_.find(key);
  if (it == map_.end()) {
    QFont f = QzrnMakeFont(font);
    QFontMetricsF m(f);
    // Ascent and descent are rounded up separately: 10.2 and 3.1 give 11 + 4 = 15, where rounding
    // the sum would give 14.
    const int h = static_cast<int>(std::ceil(m.ascent()) + std::ceil(m.descent()));
    Entry e{f, m, h, static_cast<int>(std::ceil(m.descent())), m.ascent(), {}};
    it = map_.emplace(key, std::move(e)).first;
  }
  return it->second;
}

// Use the returned run before asking for another one in the same font: that call may empty the
// font's run table when it has grown past its limit.
const QzrnFontCache::Run& QzrnFontCache::GetRun(const LOGFONT& font, std::string_view text) {
  Entry& e = const_cast<Entry&>(Get(font));
  auto it = e.runs.find(std::string(text));
  if (it == e.runs.end()) {
    // Bounded: a report shows a few thousand runs at a time.
    if (e.runs.size() > 20000) e.runs.clear();
    const QString s = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    Run run;
    run.width = text.empty() ? 0 : static_cast<int>(std::ceil(e.metrics.horizontalAdvance(s)));
    run.text.setText(s);
    run.text.setTextFormat(Qt::PlainText);
    run.text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared with the same font that DrawRun sets on the painter; with another font Qt would
    // have to lay the text out again on drawing.
    run.text.prepare(QTransform(), e.font);
    it = e.runs.emplace(std::string(text), std::move(run)).first;
  }
  return it->second;
}

QSize QzrnDcCanvas::MeasureRun(const LOGFONT& font, std::string_view text) {
  const QzrnFontCache::Entry& f = fonts_.Get(font);
  // An empty text still reports the font's height, which gives an empty cell its line height in
  // QzrnLayoutText.
  return QSize(text.empty() ? 0 : fonts_.GetRun(font, text).width, f.height);
}

void QzrnDcCanvas::DrawRun(int x, int y, int width, const platform::Rect* clip, const LOGFONT& font,
                           std::string_view text, platform::Rgb fg, platform::Rgb bk) {
  const QzrnFontCache::Entry& f = fonts_.Get(font);
  QPainter& p = dc_.painter();
  const platform::Rect box{x, y - f.height, x + width, y};
  if (clip) {
    if (clip->isEmpty()) return;
    p.fillRect(clip->toQRect(), ToColor(bk));
  } else {
    p.fillRect(box.toQRect(), ToColor(bk));
  }
  // Saving and clipping the painter is done only for a run whose box sticks out of the clip.
  const bool needClip = clip && (box.left < clip->left || box.right > clip->right ||
                                 box.top < clip->top || box.bottom > clip->bottom);
  if (needClip) {
    p.save();
    // Intersecting keeps a clip the painter already has in force.
    p.setClipRect(clip->toQRect(), Qt::IntersectClip);
  }
  const QzrnFontCache::Run& run = fonts_.GetRun(font, text);
  p.setFont(f.font);
  p.setPen(ToColor(fg));
  // The static text's origin is its top-left; the baseline lies ascent below.
  p.drawStaticText(QPointF(x, y - f.descent - f.ascent), run.text);
  if (needClip) p.restore();
}

void QzrnDcCanvas::FillRect(const platform::Rect& r, platform::Rgb color) { dc_.fillRect(r, color); }

int QzrnDcCanvas::QuarterMm() const { return PixelsPerQuarterMM(dc_); }

// --- The layout. ---

QSize QzrnLayoutText(QzrnTextCanvas& canvas, const QzrnLayoutEnv& env, const QPoint* origin,
                     const platform::Rect* clipIn, std::string& text, LOGFONT* fontOut, int gap,
                     int start, int max, int* hit, platform::Rgb* colorOut) {
  // Measuring, hit testing and drawing share this one pass, so that they agree on where each
  // character lies.
  const bool drawing = origin != nullptr;
  const bool hitting = hit && hit[0] != -1;
  // Page number and page count placeholders.
  std::string src;
  // Placeholders are replaced before the text is read, so visible positions count the digits of
  // the page number. When not printing they disappear.
  src.reserve(text.size());
  for (char ch : text) {
    if (ch == '\x14' || ch == '\x15') {
      if (env.printing) src += std::to_string(ch == '\x14' ? env.printPage : env.printPages);
    } else {
      src += ch;
    }
  }

  CQzFileHelper helper;
  QzTextState state;
  helper.GetDefaultFont(state.font);
  state.font.lfHeight = static_cast<int>(std::trunc(14 * env.scale));
  state.color = env.textColor;

  std::optional<platform::Rect> clip;
  if (clipIn) clip = *clipIn;
  int x = drawing ? origin->x() : 0;
  const int y = drawing ? origin->y() : 0;
  // With room left of the text, the clip grows by a quarter millimetre to the left, top and bottom
  // and twice that to the right, and the strip before the text is filled. The runs and the closing
  // fill below use the grown clip.
  if (drawing && clip && clip->left < x) {
    const int p = canvas.QuarterMm();
    clip = platform::Rect{clip->left - p, clip->top - p, clip->right + 2 * p, clip->bottom + p};
    canvas.FillRect({clip->left, clip->top, x, clip->bottom}, env.bkColor);
  }

  int selLo = std::min(env.selStart, env.selEnd);
  int selHi = std::max(env.selStart, env.selEnd);
  const bool textSel = env.textSelection && selLo != selHi;
  const bool invertOk = !env.printing && !canvas.IsPrinting();

  int width = 0;
  int height = 0;
  int vis = 0;            // visible bytes read so far
  bool stopped = false;
  int hitPos = -1;
  std::string shown;      // visible text laid out

  std::string run;        // the run being gathered
  int runStart = 0;       // its first visible position
  QzTextState runState = state;

  auto inSelection = [&](int pos) { return textSel && pos >= selLo && pos < selHi; };
  auto flush = [&]() -> bool {
    // Returns false when the layout stops (hit found).
    if (run.empty()) return true;
    // Runs before start take no width. isCut splits at start, so testing the run's first position
    // is enough.
    if (runStart < start) {
      run.clear();
      return true;
    }
    const QSize ext = canvas.MeasureRun(runState.font, run);
    // Takes the first run whose right edge lies beyond hit[0]. With characters 10 wide, hit[0] =
    // 25 passes the edges 10 and 20 and stops at 30, giving position 2. A point inside a gap goes
    // to the character after it.
    if (hitting && hit[0] < width + ext.width()) {
      hitPos = runStart;
      run.clear();
      return false;
    }
    if (drawing) {
      platform::Rgb fg = runState.color;
      platform::Rgb bk = env.bkColor;
      if (invertOk && env.cellSelected) fg = InvertColor(fg, 0);
      // Testing the first position is enough because isCut ends runs at both ends of the
      // selection. In a selected cell the text colour passes through InvertColor a second time
      // here.
      if (invertOk && inSelection(runStart)) {
        fg = InvertColor(fg, 0);
        bk = InvertColor(bk, 0);
      }
      // Clipped on paper too: a text never prints outside its cell (the rows
      // of a block laid across a page break would print below the table and
      // over the next page's head rows).
      if (clip) {
        // Covers the run's width but the clip's full height, so the background has no stripes
        // above or below text of mixed sizes. A run outside the clip isn't drawn, yet x still
        // advances.
        const platform::Rect part = clip->intersected({x, clip->top, x + ext.width(), clip->bottom});
        if (!part.isEmpty()) canvas.DrawRun(x, y, ext.width(), &part, runState.font, run, fg, bk);
      } else {
        canvas.DrawRun(x, y, ext.width(), nullptr, runState.font, run, fg, bk);
      }
    }
    x += ext.width();
    width += ext.width();
    height = std::max(height, ext.height());
    run.clear();
    return true;
  };
  auto isCut = [&](int p) {
    // A cut at visible position c falls before the first character at or
    // after it; so a character straddling c stays whole in the earlier run.
    auto cuts = [&](int c) { return c > runStart && c <= p; };
    // One character per run, so that flush can tell the exact character that was hit.
    if (hitting) return true;
    if (textSel && (cuts(selLo) || cuts(selHi))) return true;
    if (cuts(start)) return true;
    if (max != -1 && cuts(max)) return true;
    return false;
  };

  QzEscReader reader(src);
  QzEscPiece piece;
  while (!stopped && reader.Next(piece)) {
    if (piece.kind == QzEscPiece::Skip) continue;
    if (piece.kind == QzEscPiece::Code) {
      // The state at the caret is that of the character before it.
      if (max != -1 && vis >= max && vis > 0) break;
      if (piece.pos + piece.len >= src.size()) break;  // a code at the very end
      if (piece.letter == qz_code::kBreak) {
        if (!flush()) {
          stopped = true;
          break;
        }
        // The gap is added after the run before the mark has been flushed, so it falls between the
        // two words; marks before start add nothing.
        if (vis >= start && gap > 0) {
          if (drawing) {
            platform::Rect r{x, clip ? clip->top : y - height, x + gap, clip ? clip->bottom : y};
            if (clip) r = r.intersected(*clip);
            if (!r.isEmpty()) canvas.FillRect(r, env.bkColor);
          }
          x += gap;
          width += gap;
        }
        runStart = vis;
        continue;
      }
      // A change of state ends the run; the next run starts with it.
      if (!run.empty() && !flush()) {
        stopped = true;
        break;
      }
      // The run before the code has been flushed with runState, the old state. The size code then
      // needs its height set once more, scaled to device units.
      QzApplyEscCode(piece, state);
      if (piece.letter == qz_code::kSize)
        state.font.lfHeight = static_cast<int>(std::trunc(QzEscNumber(piece.value) * env.scale));
      runState = state;
      runStart = vis;
      continue;
    }
    // A visible character.
    if (max != -1 && vis >= max) break;
    if (!run.empty() && isCut(vis)) {
      if (!flush()) {
        stopped = true;
        break;
      }
    }
    if (run.empty()) {
      runStart = vis;
      runState = state;
    }
    run.append(src, piece.pos, piece.len);
    shown.append(src, piece.pos, piece.len);
    // shown also holds the characters before start, so positions in it match vis.
    vis += piece.width;
  }
  if (!stopped) {
    // The last run has no following character or code to flush it, and the hit may lie in it.
    if (!flush()) stopped = true;
  }
  if (drawing && clip && !stopped && x < clip->right)
    canvas.FillRect({std::max(x, clip->left), clip->top, clip->right, clip->bottom}, env.bkColor);
  // A point right of the last character gives the position after the text.
  if (hit) hit[1] = hitPos >= 0 ? hitPos : vis;
  if (width == 0 && height == 0) height = canvas.MeasureRun(state.font, "").height();
  if (!drawing) text = shown;
  if (fontOut) *fontOut = state.font;
  if (colorOut) {
    platform::Rgb c = state.color;
    // The colour at the caret follows the character before it, hence vis - 1.
    if (invertOk && (env.cellSelected || inSelection(std::max(0, vis - 1)))) c = InvertColor(c, 0);
    *colorOut = c;
  }
  return QSize(width, height);
}

QzrnPlacement QzrnPlaceText(int horz, int vert, int x, int y, int W, int H, int w, int h, int n) {
  // Without a matching case the text stays at the bottom-left corner. With y = 100, H = 20 and h =
  // 10, the vertical codes give y = 95 for centred and 90 for top.
  QzrnPlacement p{x, y, 0};
  // A span code's plain form is the code mod 4; a row span centres.
  if (horz >= 4) horz %= 4;
  if (vert == 4) vert = 0;
  // y is the bottom; the top is y - H.
  if (vert == 0 && h < H) p.y = y - (H - h) / 2;
  else if (vert == 2 && h < H) p.y = y - H + h;
  if (horz == 1 && w < W) p.x += W - w;
  else if (horz == 2) p.x += (W - w) / 2;
  else if (horz == 3 && w < W) {
    // The free width is split into n + 2 parts: one before the text, one at each mark and one left
    // over after it. W = 100, w = 60 and n = 2 give a gap of 10, and the text runs from 10 to 90.
    p.gap = (W - w) / (n + 2);
    p.x += p.gap;
  }
  return p;
}
