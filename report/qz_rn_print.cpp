// Printing of a report sheet: the page grid of the document (body between
// the fixed reference rows and columns, page columns and rows, breaks, the
// row-by-row and column-by-column states) and the view's print hooks on the
// framework's print loop (paper or PDF, preview).

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/qz_app_services.h"
#include "platform/framework/draw_context.h"
#include "platform/framework/print.h"
#include "platform/services/services.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_view.h"

namespace {

int SizeAt(const std::vector<std::int32_t>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : 0;
}

bool Contains(const std::vector<std::int32_t>& v, int i) {
  return std::find(v.begin(), v.end(), i) != v.end();
}

// The page ends of one direction: the indices after which a page ends,
// walking the body lo..hi-1. Every item costs its size, plus the fixed
// sum when each item repeats the fixed blocks; a break mark on item k ends
// the page after item k+1, and marks do not count in the repeating state.
std::vector<int> PageEnds(const std::vector<std::int32_t>& sizes, int lo, int hi, int fixed,
                          int budget, const std::vector<std::int32_t>& breaks, bool repeating) {
  std::vector<int> ends;
  const int extra = repeating ? fixed : 0;
  long long s = 0;
  // An item of no size (a hidden row or column) takes no room, not even
  // for the fixed blocks that repeat around the others.
  auto cost = [&](int i) -> long long {
    const int size = SizeAt(sizes, i);
    return size == 0 ? 0 : static_cast<long long>(size) + extra;
  };
  for (int i = lo; i < hi; ++i) {
    s += cost(i);
    const bool lookAhead = i + 1 < hi && s + cost(i + 1) >= budget;
    const bool marked = i > 0 && !repeating && Contains(breaks, i - 1);
    if (lookAhead || s >= budget || marked) {
      ends.push_back(i);
      s = 0;
    }
  }
  // A page end with nothing of the body after it (it fell on the last item,
  // or only items of no size follow) would give a page holding only the
  // fixed rows and columns: the end of the body ends that page instead.
  while (!ends.empty()) {
    bool rest = false;
    for (int i = ends.back() + 1; i < hi && !rest; ++i) rest = SizeAt(sizes, i) > 0;
    if (rest) break;
    ends.pop_back();
  }
  return ends;
}

// The items of page `page` of a walk: start and exclusive end.
std::pair<int, int> PageRange(const std::vector<int>& ends, int lo, int hi, int page) {
  const int n = static_cast<int>(ends.size());
  page = std::clamp(page, 0, n);
  const int start = page == 0 ? lo : ends[static_cast<std::size_t>(page - 1)] + 1;
  const int end = page < n ? ends[static_cast<std::size_t>(page)] + 1 : hi;
  return {std::min(start, hi), end};
}

}  // namespace

// --- Document: the page grid. ---

int CQzrnDoc::PrintScale() const { return std::clamp(m_data.m_nLpFact, 10, 400); }

std::pair<int, int> CQzrnDoc::SumSizes(int firstCol, int firstRow, int endCol, int endRow) const {
  long long w = 0, h = 0;
  for (int c = std::max(firstCol, 0); c < endCol; ++c) w += SizeAt(m_data.m_colWidths, c);
  for (int r = std::max(firstRow, 0); r < endRow; ++r) h += SizeAt(m_data.m_rowHeights, r);
  auto fit = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -0x7FFFFFFF, 0x7FFFFFFF)); };
  return {fit(w), fit(h)};
}

bool CQzrnDoc::GetBodyRect(QzRect* body) const {
  // The fixed reference rows and columns repeat around the body of every
  // page. Where they cover the whole table (a small new table keeps the
  // default two top rows, one bottom row and a column at each side), the
  // print keeps only as many as leave one body row and one body column,
  // giving up the bottom rows and right columns first: the table then
  // prints whole instead of not at all.
  const int rows = m_data.m_nRows, cols = m_data.m_nCols;
  const QzRect& f = m_data.m_rectStatic;
  const int top = std::clamp(f.top, 0, std::max(rows - 1, 0));
  const int bottom = std::clamp(f.bottom, 0, std::max(rows - 1 - top, 0));
  const int left = std::clamp(f.left, 0, std::max(cols - 1, 0));
  const int right = std::clamp(f.right, 0, std::max(cols - 1 - left, 0));
  const QzRect b{left, top, cols - right, rows - bottom};
  if (body) *body = b;
  return b.left < b.right && b.top < b.bottom;
}

bool CQzrnDoc::GetPageBudget(int scale, int* width, int* height) const {
  QzRect body;
  const bool valid = GetBodyRect(&body);
  scale = std::clamp(scale, 10, 400);
  const CQzrnData& d = m_data;
  const auto fixedLeft = SumSizes(0, 0, body.left, body.top);
  const auto fixedRight = SumSizes(body.right, body.bottom, d.m_nCols, d.m_nRows);
  const int fx = fixedLeft.first + fixedRight.first;
  const int fy = fixedLeft.second + fixedRight.second;
  const QzRect& m = d.m_rectBound;
  const long long wb = (static_cast<long long>(d.m_sizePaper.cx) - m.left - m.right) * 100 / scale - fx;
  const long long hb = (static_cast<long long>(d.m_sizePaper.cy) - m.top - m.bottom) * 100 / scale - fy;
  if (width) *width = static_cast<int>(std::clamp<long long>(wb, -0x7FFFFFFF, 0x7FFFFFFF));
  if (height) *height = static_cast<int>(std::clamp<long long>(hb, -0x7FFFFFFF, 0x7FFFFFFF));
  return valid && wb > 0 && hb > 0;
}

namespace {

// The body's area and where its column and row pages end, for pages of
// `wb` × `hb` device units.
void BodyPageEnds(const CQzrnDoc& doc, int wb, int hb, QzRect* body, std::vector<int>* cols,
                  std::vector<int>* rows) {
  doc.GetBodyRect(body);
  const CQzrnData& d = doc.m_data;
  const auto fl = doc.SumSizes(0, 0, body->left, body->top);
  const auto fr = doc.SumSizes(body->right, body->bottom, d.m_nCols, d.m_nRows);
  *cols = PageEnds(d.m_colWidths, body->left, body->right, fl.first + fr.first, wb, d.m_colBreaks,
                   doc.m_bPrintByCol);
  *rows = PageEnds(d.m_rowHeights, body->top, body->bottom, fl.second + fr.second, hb, d.m_rowBreaks,
                   doc.m_bPrintByRow);
}

}  // namespace

std::pair<int, int> CQzrnDoc::CountPages(int scale) const {
  int wb = 0, hb = 0;
  if (!GetPageBudget(scale, &wb, &hb)) return {0, 0};
  QzRect body;
  std::vector<int> cols, rows;
  BodyPageEnds(*this, wb, hb, &body, &cols, &rows);
  return {static_cast<int>(cols.size()) + 1, static_cast<int>(rows.size()) + 1};
}

QzRect CQzrnDoc::GetPageRect(int pageCol, int pageRow) const {
  int wb = 0, hb = 0;
  if (!GetPageBudget(PrintScale(), &wb, &hb)) return {};
  QzRect body;
  std::vector<int> cols, rows;
  BodyPageEnds(*this, wb, hb, &body, &cols, &rows);
  const auto c = PageRange(cols, body.left, body.right, pageCol);
  const auto r = PageRange(rows, body.top, body.bottom, pageRow);
  return {c.first, r.first, c.second, r.second};
}

bool CQzrnDoc::IsColBreak(int col) const { return Contains(m_data.m_colBreaks, col); }
bool CQzrnDoc::IsRowBreak(int row) const { return Contains(m_data.m_rowBreaks, row); }

// --- View: printing. ---

namespace {
constexpr const char* kNoPagesText =
    "报表没有可打印的内容：固定参照行、栏和页边距没有给表体留出位置，请在“打印页面设置”中调整。";
}  // namespace

bool CQzrnView::GetPrintableRect(platform::Rect* rect) const {
  const CQzrnDoc* doc = GetDocument();
  if (rect) *rect = {};
  if (!doc) return false;
  const CQzrnData& d = doc->m_data;
  const QzRect& m = d.m_rectBound;
  // In wide integers: geometry set by hand in the page setup is bounded,
  // but nothing here may overflow whatever it holds.
  const long long w = static_cast<long long>(d.m_sizePaper.cx) - m.left - m.right;
  const long long h = static_cast<long long>(d.m_sizePaper.cy) - m.top - m.bottom;
  if (w <= 0 || h <= 0 || w > kQzrnMaxPaper || h > kQzrnMaxPaper) return false;
  const int dx = static_cast<int>((m.left - QzGetApp().GetPrintOffsetX()) * doc->m_dPrintScaleX);
  const int dy = static_cast<int>((m.top - QzGetApp().GetPrintOffsetY()) * doc->m_dPrintScaleY);
  if (rect) {
    *rect = {0, 0, static_cast<int>(w * doc->m_dPrintScaleX), static_cast<int>(h * doc->m_dPrintScaleY)};
    *rect = rect->offset(dx, dy);
  }
  return true;
}

platform::Rect CQzrnView::GetPrintDrawRect(platform::DrawContext& dc) const {
  platform::Rect p;
  GetPrintableRect(&p);
  const QPoint shift = m_ptPrintBase - dc.viewportOrigin();
  return p.offset(shift.x(), shift.y());
}

bool CQzrnView::PrintedColumnSpan(int first, int last, int* left, int* right) const {
  int lo = 0, hi = 0;
  bool any = false;
  for (const PrintRun& run : m_printColRuns) {
    const int a = std::max(run.first, first), b = std::min(run.end, last + 1);
    if (a >= b) continue;
    const int x = run.at + SumDeviceSizes(run.first, 0, a, 0, true).width();
    const int w = SumDeviceSizes(a, 0, b, 0, true).width();
    lo = any ? std::min(lo, x) : x;
    hi = any ? std::max(hi, x + w) : x + w;
    any = true;
  }
  if (!any) return false;
  *left = lo - m_nPrintShiftX;
  *right = hi - m_nPrintShiftX;
  return true;
}

QSize CQzrnView::SumDeviceSizes(int firstCol, int firstRow, int endCol, int endRow, bool printing) const {
  int w = 0, h = 0;
  for (int c = std::max(firstCol, 0); c < endCol; ++c) w += ColumnWidth(c, printing);
  for (int r = std::max(firstRow, 0); r < endRow; ++r) h += RowHeight(r, printing);
  return {w, h};
}

void CQzrnView::DrawCellRange(int firstCol, int firstRow, int endCol, int endRow,
                              platform::DrawContext& dc, bool closeRight, bool closeBottom) {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  const bool printing = dc.isPrinting();
  const int limitCol = closeRight ? endCol - 1 : -1;
  const int limitRow = closeBottom ? endRow - 1 : -1;
  const QPoint origin = GetCellOrigin(dc, firstCol, firstRow);
  int y = origin.y();
  for (int r = firstRow; r < endRow; ++r) {
    const int h = RowHeight(r, printing);
    if (h == 0) continue;
    int x = origin.x();
    for (int c = firstCol; c < endCol; ++c) {
      const int w = ColumnWidth(c, printing);
      if (w == 0) continue;
      QzRect lines, colors;
      std::int32_t bk = static_cast<std::int32_t>(qzrn_color::kWindow);
      QzCellPair align{0, 0}, spanStart{c, r}, spanEnd{c, r};
      doc->GetCellAttributes(c, r, &lines, &colors, &bk, &align, &spanStart, &spanEnd);
      const platform::Rect cell{x, y, x + w, y + h};
      DrawCellText(dc, c, r, cell, static_cast<platform::Rgb>(bk), align.first, align.second,
                   spanStart, spanEnd, doc->GetFormattedText(c, r, true, true), lines);
      DrawCellFrame(dc, c, r, cell, limitCol, limitRow, lines, colors, align, spanStart);
      x += w;
    }
    y += h;
  }
}

bool CQzrnView::onPreparePrinting(platform::PrintInfo& info) {
  CQzrnDoc* doc = GetDocument();
  if (!doc || !HasSheet()) return false;
  const CQzrnData& d = doc->m_data;
  const bool landscape = d.m_nPrintFlags / 2 != 0;
  // The paper as it lies in the printer, margins, orientation.
  std::array<int, 10> record{};
  record[0] = landscape ? d.m_sizePaper.cy : d.m_sizePaper.cx;
  record[1] = landscape ? d.m_sizePaper.cx : d.m_sizePaper.cy;
  record[4] = d.m_rectBound.left;
  record[5] = d.m_rectBound.top;
  record[6] = d.m_rectBound.right;
  record[7] = d.m_rectBound.bottom;
  record[8] = landscape ? 1 : 0;
  if (!QzGetApp().GetPrinterDC(record)) return false;  // the service has said why
  const auto [across, down] = doc->CountPages(doc->PrintScale());
  if (across <= 0 || down <= 0) {
    platform::messageBox(kNoPagesText, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return false;
  }
  doc->m_nPagesAcross = across;
  doc->m_nPagesDown = down;
  doc->m_nFirstPageCol = doc->m_nFirstPageRow = 0;
  doc->m_nLastPageCol = across - 1;
  doc->m_nLastPageRow = down - 1;
  m_nPrintPages = across * down;
  info.maxPage = m_nPrintPages;
  return platform::doPreparePrinting(info, this);
}

void CQzrnView::onBeginPrinting(platform::DrawContext& dc, platform::PrintInfo& info) {
  UpdateDeviceScale(&dc);
  m_bPreviewToolBarHidden = false;
  if (info.preview) {
    CQzrnChildFrm* frame = GetFrame();
    if (frame && frame->m_wndToolBar && frame->m_wndToolBar->isVisible()) {
      frame->m_wndToolBar->hide();
      m_bPreviewToolBarHidden = true;
    }
  }
}

void CQzrnView::onEndPrinting(platform::DrawContext&, platform::PrintInfo&) {
  if (m_bPreviewToolBarHidden) {
    CQzrnChildFrm* frame = GetFrame();
    if (frame && frame->m_wndToolBar) frame->m_wndToolBar->show();
    m_bPreviewToolBarHidden = false;
  }
  m_nPrintPage = 0;
}

void CQzrnView::onPrint(platform::DrawContext& dc, platform::PrintInfo& info) {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  const CQzrnData& d = doc->m_data;
  platform::Rect page;
  QzRect body;
  if (!GetPrintableRect(&page) || !doc->GetBodyRect(&body)) return;
  m_nPrintPage = info.currentPage;
  const int k = info.currentPage - 1;
  const int nc = std::max(doc->m_nLastPageCol - doc->m_nFirstPageCol + 1, 1);
  const int nr = std::max(doc->m_nLastPageRow - doc->m_nFirstPageRow + 1, 1);
  int pc = 0, pr = 0;
  if (d.m_nPrintFlags & 1) {  // across first
    pc = k % nc;
    pr = k / nc;
  } else {
    pc = k / nr;
    pr = k % nr;
  }
  const QzRect cells = doc->GetPageRect(pc + doc->m_nFirstPageCol, pr + doc->m_nFirstPageRow);
  // Column blocks: left fixed, the page's body, right fixed; rows likewise.
  std::array<std::pair<int, int>, 3> colBlock{{{0, body.left}, {cells.left, cells.right},
                                                {body.right, d.m_nCols}}};
  std::array<std::pair<int, int>, 3> rowBlock{{{0, body.top}, {cells.top, cells.bottom},
                                                {body.bottom, d.m_nRows}}};
  m_ptPrintBase = dc.viewportOrigin();
  const bool noRightFixed = body.right >= d.m_nCols;
  const bool noBottomFixed = body.bottom >= d.m_nRows;

  auto blockWidth = [&](const std::pair<int, int>& b) {
    return SumDeviceSizes(b.first, 0, b.second, 0, true).width();
  };
  auto blockHeight = [&](const std::pair<int, int>& b) {
    return SumDeviceSizes(0, b.first, 0, b.second, true).height();
  };
  auto printBlock = [&](int ci, const std::pair<int, int>& cb, int x, int ri,
                        const std::pair<int, int>& rb, int y) {
    if (cb.first >= cb.second || rb.first >= rb.second) return;
    dc.setViewportOrigin(m_ptPrintBase);
    const QPoint o = GetCellOrigin(dc, cb.first, rb.first);
    dc.setViewportOrigin(m_ptPrintBase + QPoint(x - o.x(), y - o.y()));
    m_nPrintShiftX = x - o.x();
    const bool closeRight = ci == 2 || (ci == 1 && noRightFixed);
    const bool closeBottom = ri == 2 || (ri == 1 && noBottomFixed);
    DrawCellRange(cb.first, rb.first, cb.second, rb.second, dc, closeRight, closeBottom);
  };
  // Positions of three blocks from a start.
  auto place = [](int start, int s0, int s1) { return std::array<int, 3>{start, start + s0, start + s0 + s1}; };
  // The columns of the strip being printed, as they lie on the paper.
  auto setRuns = [&](const std::array<std::pair<int, int>, 3>& cb, const std::array<int, 3>& xs) {
    for (int i = 0; i < 3; ++i)
      m_printColRuns[static_cast<std::size_t>(i)] = {cb[static_cast<std::size_t>(i)].first,
                                                     cb[static_cast<std::size_t>(i)].second,
                                                     xs[static_cast<std::size_t>(i)]};
    m_bPrintRuns = true;
  };

  if (doc->m_bPrintByCol) {
    const auto ys = place(page.top, blockHeight(rowBlock[0]), blockHeight(rowBlock[1]));
    for (int ri = 0; ri < 3; ++ri) {
      int offset = 0;
      for (int j = cells.left; j < cells.right; ++j) {
        // A hidden column prints nothing, not even its copies of the fixed columns.
        if (SizeAt(d.m_colWidths, j) == 0) continue;
        const std::array<std::pair<int, int>, 3> cb{{colBlock[0], {j, j + 1}, colBlock[2]}};
        const int w0 = blockWidth(cb[0]), w1 = blockWidth(cb[1]), w2 = blockWidth(cb[2]);
        const auto xs = place(page.left + offset, w0, w1);
        setRuns(cb, xs);
        for (int ci = 0; ci < 3; ++ci) printBlock(ci, cb[ci], xs[ci], ri, rowBlock[ri], ys[ri]);
        offset += w0 + w1 + w2;
      }
    }
  } else if (doc->m_bPrintByRow) {
    const auto xs = place(page.left, blockWidth(colBlock[0]), blockWidth(colBlock[1]));
    setRuns(colBlock, xs);
    for (int ci = 0; ci < 3; ++ci) {
      int offset = 0;
      for (int j = cells.top; j < cells.bottom; ++j) {
        // A hidden row prints nothing, not even its copies of the fixed rows.
        if (SizeAt(d.m_rowHeights, j) == 0) continue;
        const std::array<std::pair<int, int>, 3> rb{{rowBlock[0], {j, j + 1}, rowBlock[2]}};
        const int h0 = blockHeight(rb[0]), h1 = blockHeight(rb[1]), h2 = blockHeight(rb[2]);
        const auto ys = place(page.top + offset, h0, h1);
        for (int ri = 0; ri < 3; ++ri) printBlock(ci, colBlock[ci], xs[ci], ri, rb[ri], ys[ri]);
        offset += h0 + h1 + h2;
      }
    }
  } else {
    const auto xs = place(page.left, blockWidth(colBlock[0]), blockWidth(colBlock[1]));
    setRuns(colBlock, xs);
    const auto ys = place(page.top, blockHeight(rowBlock[0]), blockHeight(rowBlock[1]));
    for (int ri = 0; ri < 3; ++ri)
      for (int ci = 0; ci < 3; ++ci) printBlock(ci, colBlock[ci], xs[ci], ri, rowBlock[ri], ys[ri]);
  }
  dc.setViewportOrigin(m_ptPrintBase);
  m_bPrintRuns = false;
}
