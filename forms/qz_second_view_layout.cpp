// CSecondView: the layout from its form template, the layout caches, cell
// texts and the fixed texts of the page (title, notes, column-head blocks).

#include <algorithm>
#include <cmath>

#include "forms/qz_second_view.h"
#include "platform/db/database.h"

namespace {

// Index of a region's character width in the cache.
int CharWidthSlot(const std::string& region) {
  // The returned slot indexes both LayoutCache::charWidth and kSlotRegion, so the three must keep
  // the same order. A region not named here, "FOOT" and "TAIL" included, falls to slot 3.
  if (region == "TEXT" || region == "FORMHEAD" || region == "FORMFOOT") return 2;
  if (region == "TOPIC") return 0;
  if (region == "HEAD") return 1;
  return 3;
}

const char* const kSlotRegion[4] = {"TOPIC", "HEAD", "TEXT", "TAIL"};

}  // namespace

// ---------------------------------------------------------------------------
// Layout

void CSecondView::InitViewState() {
  // The caches go first, so that a question the base asks while it resets cannot be answered from
  // the old geometry.
  for (LayoutCache& c : m_cache) c = LayoutCache();
  m_bOverprint = false;
  CQzFormView::InitViewState();
}

void CSecondView::SetupLayout() {
  // Existing formulas mean the template is already loaded, and it is not read again. The form
  // number must be set in m_template beforehand, because Bind is given the template's own nForm.
  if (m_template.arFormula.empty() && m_pDatabase) {
    m_template.Bind(m_pDatabase, m_nDocKind, m_template.nForm);
    try {
      if (m_template.LoadListRow() == 1) {
        m_template.LoadFormulas();
        m_template.LoadTopWords();
        m_template.LoadHeadNotes();
      }
    } catch (const platform::db::Error&) {
      // A year file without the template tables: no template.
    }
  }
  // Reached with an empty template when there is no database, no list row or a failed read.
  // m_bTemplateDriven is not set on this path, and DrawFixedTexts draws nothing while it is false.
  if (m_template.arFormula.empty() || m_template.nTopNum < 1) {
    // Nothing to lay out from: the demonstration layout.
    CQzFormView::SetupLayout();
    return;
  }
  m_bTemplateDriven = true;
  m_bFullGrid = false;
  LayoutFromTemplate();
}

void CSecondView::LayoutFromTemplate() {
  const CQzFormTemplate& t = m_template;
  // The method is public, so it repeats the test SetupLayout has made; without formulas there
  // would be no columns to set.
  if (t.arFormula.empty() || t.nTopNum < 1) return;
  m_arColumnWidth.clear();
  InitRegions(m_nBodyRows, t.nTopNum, m_nFootFormRows, t.NextNoteRow(0, true),
              t.NextNoteRow(1, true));
  // One column for each formula, all starting at width 8 until the page setup has been read and
  // SyncColumnWidths has run.
  SetColumnWidths(std::vector<int>(t.arFormula.size(), 8));
  // The form number as text is the key of the stored page setup. The template list saves setups
  // under the same text, so the two must be formed alike.
  m_pageSetup.sFieldMode = std::to_string(t.nForm);
  if (m_pDatabase) {
    try {
      m_pageSetup.Load(m_pDatabase, m_nDocKind, m_pageSetup.sFieldMode);
    } catch (const platform::db::Error&) {
      m_pageSetup.Reset(m_nDocKind, m_pageSetup.sFieldMode);
    }
  }
  SyncColumnWidths();
}

void CSecondView::resizeEvent(QResizeEvent* event) {
  // Must precede the base handler: a positive count would be returned for the old window height,
  // and it would also let GetColumnLeft skip its comparison of the contents width.
  m_cache[0].visibleRows = 0;
  CQzFormView::resizeEvent(event);
}

// ---------------------------------------------------------------------------
// Caches

void CSecondView::RefreshCaches(platform::DrawContext* pDC) {
  const bool printing = pDC && pDC->isPrinting();
  LayoutCache& c = m_cache[printing ? 1 : 0];
  // Zero in these two fields means "not cached". They are cleared before anything is measured so
  // that GetVisibleRowCount and GetTextTop compute afresh instead of returning values of the last
  // paint.
  c.visibleRows = 0;
  c.bodyTop = 0;
  c.visibleRows = CQzFormView::GetVisibleRowCount(printing);
  for (int i = 0; i < 4; ++i) c.charWidth[i] = GetCharWidth(kSlotRegion[i], printing);
  // With visibleRows already set, a key left in place would let GetColumnLeft return the old
  // boundaries. The empty key forces the full path, and the call below refills boundaries and key
  // at once.
  c.columnKey.clear();  // recomputed on the next question
  GetColumnLeft(0, printing, "TEXT", 0, false);
  const int r = GetScrollOrigin(pDC);
  // The base is called by name to measure the first scrolled row itself; GetTextTop then derives
  // the other body rows from this top and the row height.
  const int top = CQzFormView::GetTextTop(r, pDC, "TEXT");
  c.bodyRowHeight = GetRegionFontHeight("TEXT", printing) + GetRowSpacing(printing);
  c.bodyScrollRow = r;
  // A top that is not positive is stored as 0, which leaves the body rows to the base computation.
  c.bodyTop = top > 0 ? top : 0;
}

int CSecondView::GetCachedCharWidth(const std::string& region, bool printing) const {
  const int slot = CharWidthSlot(region == "FOOT" ? "TAIL" : region);
  const int w = m_cache[printing ? 1 : 0].charWidth[slot];
  // A width of 0 has not been filled by RefreshCaches yet, so it is measured directly; this keeps
  // the method usable before the first paint.
  return w > 0 ? w : GetCharWidth(kSlotRegion[slot], printing);
}

int CSecondView::GetVisibleRowCount(bool printing) {
  // Only the screen count is served from the cache; for the printer it is computed at each call.
  if (!printing && m_cache[0].visibleRows > 0) return m_cache[0].visibleRows;
  return CQzFormView::GetVisibleRowCount(printing);
}

int CSecondView::GetColumnLeft(int col, bool printing, const std::string& region, int row,
                               bool useCellTable) {
  if (region != "TEXT" && region != "FORMHEAD" && region != "FORMFOOT")
    return CQzFormView::GetColumnLeft(col, printing, region, row, useCellTable);
  // n columns have n + 1 boundaries, the last being the right edge of the last column. A column
  // outside 0 to n is clamped, so -1 gives the first boundary and n + 5 the last.
  LayoutCache& c = m_cache[printing ? 1 : 0];
  const int n = m_nColumns;
  // During a paint the boundaries checked at its start hold.
  if (c.visibleRows > 0 && !c.columnKey.empty() && static_cast<int>(c.columnLeft.size()) == n + 1)
    return c.columnLeft[static_cast<size_t>(std::clamp(col, 0, n))];
  // The boundaries hold while the widths and the page they were computed
  // for are the same.
  int L, T, R, B;
  GetMargins(printing, L, T, R, B);
  const int w = GetCharWidth("TEXT", printing);
  std::vector<long long> key;
  key.reserve(static_cast<size_t>(n) + 5);
  // The key holds what the horizontal layout depends on: page or window width, side margins,
  // character width and column widths. A new input to the computation below must be added here, or
  // stale boundaries would be kept.
  key.push_back(printing ? GetPageExtent(true).width() : contentsRect().width());
  key.push_back(L);
  key.push_back(R);
  key.push_back(w);
  for (int i = 0; i < n; ++i) key.push_back(m_arColumnWidth[static_cast<size_t>(i)]);
  if (static_cast<int>(c.columnLeft.size()) != n + 1 || key != c.columnKey) {
    c.columnLeft.assign(static_cast<size_t>(n) + 1, 0);
    if (!printing) {
      // The qualified call is needed, since the virtual one would come back here without end.
      for (int i = 0; i <= n; ++i)
        c.columnLeft[static_cast<size_t>(i)] = CQzFormView::GetColumnLeft(i, false, "TEXT", 0, true);
    } else {
      // On paper the inner width is the page extent (printer offsets left
      // out) less the margins; the last boundary is the extent less the
      // right margin.
      const long long P = GetPageExtent(true).width();
      const std::vector<long long> widths = PrintedColumnWidths(P - R - L, w);
      // The first boundary lies one character width inside the left margin. With P 2100, both
      // margins 100 and w 20, it is 120 and the last is 2000. The last is set directly and not
      // summed, so the last column takes up any difference left by the widths.
      long long left = L + w;
      for (int i = 0; i < n; ++i) {
        c.columnLeft[static_cast<size_t>(i)] = static_cast<int>(left);
        left += widths[static_cast<size_t>(i)];
      }
      c.columnLeft[static_cast<size_t>(n)] = static_cast<int>(P - R);
    }
    c.columnKey = std::move(key);
  }
  return c.columnLeft[static_cast<size_t>(std::clamp(col, 0, n))];
}

int CSecondView::GetTextLeft(int col, bool printing, const std::string& region, int row) {
  // Shifts the boundary left by about half a character: a width of 9 gives 4, a width of 8 gives
  // 3. The head blocks use the result as the position of their edges.
  return GetColumnLeft(col, printing, region, row, true) -
         (GetCachedCharWidth(region, printing) - 1) / 2;
}

int CSecondView::GetTextTop(int row, platform::DrawContext* pDC, const std::string& region) {
  if (region == "TEXT") {
    const bool printing = pDC && pDC->isPrinting();
    const LayoutCache& c = m_cache[printing ? 1 : 0];
    // The cached top belongs to one scroll position and is ignored once the origin has moved. With
    // top 60, scroll row 3 and row height 20, row 5 lies at 100.
    if (c.bodyTop > 0 && c.bodyScrollRow == GetScrollOrigin(pDC))
      return c.bodyTop + (row - c.bodyScrollRow) * c.bodyRowHeight;
  }
  return CQzFormView::GetTextTop(row, pDC, region);
}

// ---------------------------------------------------------------------------
// Drawing

void CSecondView::DrawBody(platform::DrawContext* pDC) {
  RefreshCaches(pDC);
  const bool printing = pDC && pDC->isPrinting();
  if (GetVisibleRowCount(printing) > 0) {
    CQzFormView::DrawBody(pDC);
    // On paper the grid goes over the cells once more.
    if (printing && !m_bOverprint) DrawGrid(pDC);
  }
  // Ends the use of the cached body top, so later questions about row positions are computed by
  // the base. The visible rows and column boundaries stay until the next refresh or reset.
  m_cache[printing ? 1 : 0].bodyTop = 0;
}

void CSecondView::DrawCellText(int row, int colOrPos, platform::DrawContext* pDC,
                               const std::string& text, const std::string& align,
                               const std::string& region, int offsetY) {
  if (!pDC) return;
  const bool printing = pDC->isPrinting();
  pDC->save();
  pDC->setFont(GetRegionFontSpec(region, printing));
  pDC->setTextAlign(platform::align::Top | platform::align::Left);
  const int tw = pDC->textExtent(text).width();
  const int y = GetTextTop(row, pDC, region) + offsetY;
  if (align == "PERCENT") {
    // colOrPos is a position here, not a column, so the colour is the region's and
    // GetCellTextColor is not asked.
    const int x = GetColumnLeft(colOrPos, printing, region, 0, false);
    pDC->setTextColor(GetRegionColor(region));
    pDC->setOpaque(false);
    pDC->textOut(x, y, text);
    pDC->restore();
    return;
  }
  const platform::Rect rc = GetCellRect(row, colOrPos, region, pDC);
  const int w = GetCachedCharWidth(region, printing);
  // The text keeps half a character from each side. With inner edges 10 and 90, a "MID" text 40
  // wide starts at 30; one 100 wide starts at 0 and is cut by the clip.
  const int innerLeft = rc.left + w / 2;
  const int innerRight = rc.right - w / 2;
  int x;
  if (align == "MID") x = innerLeft + (innerRight - tw - innerLeft) / 2;
  else if (align == "RIGHT") x = innerRight - tw;
  else x = innerLeft;
  pDC->setTextColor(GetCellTextColor(colOrPos, row, region));
  pDC->setBkColor(platform::systemColor(platform::SystemColor::Window));
  // std::max keeps the clip from turning inside out in a cell narrower than its insets.
  const platform::Rect clip{rc.left, rc.top, std::max(rc.left, innerRight - 1), rc.bottom};
  pDC->textOutClipped(x, y, clip, text, true);
  // The rest of the cell is cleared, so a shorter text covers a longer one.
  const platform::Rect rest{std::max(rc.left, innerRight - 1), rc.top, rc.right, rc.bottom};
  if (!rest.isEmpty()) pDC->fillRect(rest, platform::systemColor(platform::SystemColor::Window));
  pDC->restore();
}

void CSecondView::DrawFixedTexts(platform::DrawContext* pDC) {
  if (!m_bTemplateDriven || !pDC || GetVisibleRowCount(pDC->isPrinting()) < 1) return;
  DrawLineText(0, pDC, m_template.sFna, "MID", "TOPIC");
  for (const CQzFormHeadNote& stored : m_template.arHeadNote) {
    // PrepareHeadNote works on a copy, so an override can change the words for this paint without
    // altering the template.
    CQzFormHeadNote note = stored;
    PrepareHeadNote(note);
    // Tested after PrepareHeadNote, which may therefore fill an empty note or hide one. A stored
    // position of 1250 becomes 50 percent, passed on as 500 thousandths.
    if (note.sWords.empty() || !note.bIsUse) continue;
    // The position is the last two digits (percent); the hundreds are the
    // edit-box length.
    DrawCellText(note.nRow, (note.nColPecent % 100) * 10, pDC, note.sWords, "PERCENT",
                 note.bIsTail ? "FOOT" : "HEAD", 0);
  }
  DrawHeadBlocks(pDC, m_template.arTopWord, "FORMHEAD", "MID");
}

std::vector<std::string> CSecondView::SplitBlockLines(const std::string& text) {
  // Starting with one line means even an empty caption returns one, and DrawBlockLines can divide
  // by the count. A single backslash at the end adds an empty last line.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      lines.back() += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      lines.back() += '\\';
      ++i;
    } else {
      lines.emplace_back();
    }
  }
  return lines;
}

void CSecondView::DrawHeadBlocks(platform::DrawContext* pDC,
                                 const std::vector<CQzFormTopWord>& blocks,
                                 const std::string& region, const std::string& align) {
  const bool printing = pDC->isPrinting();
  const int lw = printing ? pDC->pixelsPerQuarterMm() : 1;
  pDC->save();
  pDC->setPen(platform::PenStyle::Solid, lw, static_cast<platform::ColorRef>(m_pageSetup.FormLine));
  pDC->setFont(GetRegionFontSpec(region, printing));
  pDC->setTextColor(GetRegionColor(region));
  const int lineHeight = GetRegionFontHeight(region, printing);
  for (const CQzFormTopWord& b : blocks) {
    // Clamped to the shown columns and the column-head rows.
    const int c1 = std::clamp(b.nCol1 - 1, 0, m_nColumns);
    // Block numbers count from 1 and include both ends, while boundaries count from 0: columns 2
    // to 3 give boundaries 1 and 3. With six columns shown, 4 to 9 is cut to 3 and 6, and 8 to 9
    // collapses to 6 and 6 and is skipped.
    const int c2 = std::clamp(b.nCol2, 0, m_nColumns);
    const int r1 = std::clamp(b.nRow1 - 1, 0, m_nHeadFormRows);
    const int r2 = std::clamp(b.nRow2, 0, m_nHeadFormRows);
    if (c2 <= c1 || r2 <= r1) continue;
    const int left = GetTextLeft(c1, printing, region, 0);
    const int right = GetTextLeft(c2, printing, region, 0);
    const int top = GetRowTop(r1, pDC, region);
    const int bottom = GetRowTop(r2, pDC, region);
    if (left > 0) pDC->drawLine(left, top, left, bottom);
    if (top > 0) pDC->drawLine(left, top, right, top);
    DrawBlockLines(pDC, left, top, right, bottom, b.sWords, lineHeight, region, align);
  }
  pDC->restore();
}

void CSecondView::DrawBlockLines(platform::DrawContext* pDC, int left, int top, int right,
                                 int bottom, const std::string& text, int lineHeight,
                                 const std::string& region, const std::string& align) {
  const bool printing = pDC->isPrinting();
  const std::vector<std::string> lines = SplitBlockLines(text);
  const int n = static_cast<int>(lines.size());
  const int g = lineHeight;
  const int H = bottom - top;
  // m is the space above and below each line. Two lines of height 20 in a height of 100 give 15,
  // so the strips are 50 high and the texts start at 15 and 65. When the lines do not fit, m is 0
  // and they are stacked from the top.
  const int m = H >= n * g ? (H - n * g) / (2 * n) : 0;
  pDC->save();
  pDC->setFont(GetRegionFontSpec(region, printing));
  pDC->setTextColor(GetRegionColor(region));
  pDC->setTextAlign(platform::align::Top | platform::align::Left);
  pDC->setOpaque(false);
  const int width = right - left;
  for (int i = 0; i < n; ++i) {
    const std::string& line = lines[static_cast<size_t>(i)];
    const int stripTop = top + i * (g + 2 * m);
    const int stripBottom = top + (i + 1) * (g + 2 * m);
    const int lw = pDC->textExtent(line).width();
    int x;
    // A line that does not fit with its insets starts at the left edge whatever the alignment, so
    // its beginning stays readable and the clip cuts its end.
    if (width < lw + 5) x = left;
    else if (align == "MID") x = left + (width - lw) / 2;
    else if (align == "LEFT") x = left + 2;
    else x = right - lw - 2;
    pDC->textOutClipped(x, stripTop + m, {left, stripTop, right, stripBottom}, line, false);
  }
  pDC->restore();
}

void CSecondView::DrawBlockText(platform::DrawContext* pDC, const std::string& text, int col1,
                                int row1, int col2, int row2, const std::string& region,
                                const std::string& align) {
  const bool printing = pDC->isPrinting();
  const int lw = printing ? pDC->pixelsPerQuarterMm() : 1;
  // The rectangle is drawn in by one line width on each side so that clearing it does not wipe the
  // grid lines around the block.
  const int left = GetTextLeft(col1, printing, region, 0) + lw;
  const int right = GetTextLeft(col2 + 1, printing, region, 0) - lw;
  const int top = GetRowTop(row1, pDC, region) + lw;
  const int bottom = GetRowTop(row2 + 1, pDC, region) - lw;
  if (right <= left || bottom <= top) return;
  // In overprint mode the background is left alone and just the text is put on the paper.
  if (!IsOverprinting(pDC))
    pDC->fillRect({left, top, right, bottom}, platform::systemColor(platform::SystemColor::Window));
  DrawBlockLines(pDC, left, top, right, bottom, text, GetRegionFontHeight(region, printing), region,
                 align);
}
