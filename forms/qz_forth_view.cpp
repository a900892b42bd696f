// CForthView: the grid bound to a table document, its total rows, File New
// and Open inside a form, reloading and the overprint preview.

#include "forms/qz_forth_view.h"

#include <QPointer>

#include <algorithm>

#include "forms/form_data_type.h"
#include "forms/qz_doc_template.h"
#include "formula/caculate_child.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_number.h"
#include "foundation/qz_number_fit.h"
#include "platform/framework/command.h"
#include "platform/services/services.h"

namespace {

// The sign is tested before the cast, because a negative int cast to size_t becomes a huge value.
// Lookups can therefore pass on a -1 from TemplateColumn or FindLabelColumn and have it rejected
// here.
bool InRange(int i, size_t size) { return i >= 0 && static_cast<size_t>(i) < size; }

// The hint a view sends the other views of its document when it changed the
// body rows (their number or their order); cell changes send 0.
constexpr long kRowsChanged = 1;

}  // namespace

CForthView::CForthView() {
  mapCommand(kQzCmdOverprintPreview, [this] { OnOverprintPreview(); });
  // File New and File Open share one handler; the argument tells them apart, 0 for new and 1 for
  // open.
  mapCommand(platform::cmd::FileNew, [this] { ReopenEntry(0); });
  mapCommand(platform::cmd::FileOpen, [this] { ReopenEntry(1); });
}

CForthView::~CForthView() = default;

void CForthView::onUpdate(platform::ScrollView* sender, long hint) {
  // The cached totals are dropped for any hint, since a plain cell change in another window
  // arrives with hint 0 and alters the sums too.
  InvalidateTotals();
  CQzDoc* doc = GetDocument();
  // The sending view is left out because it already handles its own rows, caret and undo list
  // around the call that notifies the others.
  if (hint == kRowsChanged && doc && sender != this) {
    // Another window of the document added, removed or moved body rows:
    // this one takes the document's rows, or its row operations would work
    // on rows the document no longer has (and drop the other window's).
    // Its undo items name rows that may hold other data now.
    m_nBodyRows = std::max(1, static_cast<int>(doc->m_arRows.size()));
    ClearUndo();
    // With ten rows cut to seven, a caret on row 9 moves to row 6. The clamp has to precede
    // LoadCaretCellData, which would otherwise load a row the document no longer has.
    if (m_nCaretRow >= m_nBodyRows) m_nCaretRow = m_nBodyRows - 1;
    if (m_nAnchorRow >= m_nBodyRows) m_nAnchorRow = m_nBodyRows - 1;
    LoadCaretCellData();
    RecalcLayout(true);
  }
  CThirdView::onUpdate(sender, hint);
}

CQzFormTemplate* CForthView::GetFormTemplate() {
  CQzDoc* doc = GetDocument();
  return doc ? &doc->m_template : nullptr;
}

// ---------------------------------------------------------------------------
// Column facts

int CForthView::TemplateColumn(int col) const {
  // Translates a grid column into the template column that indexes the document's type, align,
  // kind, total, less and more arrays. If m_arColIndex holds {0, 2, 3}, grid column 1 gives 2.
  // Without a document or with a column out of range the result is -1, and the getters below then
  // return their defaults.
  const CQzDoc* doc = GetDocument();
  if (!doc || !InRange(col, doc->m_arColIndex.size())) return -1;
  return doc->m_arColIndex[static_cast<size_t>(col)];
}

std::string CForthView::GetColumnType(int col) const {
  const CQzDoc* doc = GetDocument();
  const int c = TemplateColumn(col);
  return doc && InRange(c, doc->m_arType.size()) ? doc->m_arType[static_cast<size_t>(c)] : std::string();
}

std::string CForthView::GetColumnAlign(int col) const {
  const CQzDoc* doc = GetDocument();
  const int c = TemplateColumn(col);
  // A column without a stored alignment is drawn as "LEFT", so callers need not handle an empty
  // value.
  return doc && InRange(c, doc->m_arAlign.size()) ? doc->m_arAlign[static_cast<size_t>(c)] : std::string("LEFT");
}

// Compares just the first six characters, so a type with a suffix such as "NUMBER(10,2)" counts as
// a number. An empty or shorter type compares unequal without an error.
bool CForthView::IsNumberColumn(int col) const { return GetColumnType(col).compare(0, 6, "NUMBER") == 0; }

int CForthView::GetColumnKind(int col) const {
  const CQzDoc* doc = GetDocument();
  const int c = TemplateColumn(col);
  return doc && InRange(c, doc->m_arKind.size()) ? doc->m_arKind[static_cast<size_t>(c)] : 0;
}

int CForthView::GetColumnTotalMode(int col) const {
  const CQzDoc* doc = GetDocument();
  const int c = TemplateColumn(col);
  return doc && InRange(c, doc->m_arTotal.size()) ? doc->m_arTotal[static_cast<size_t>(c)] : 0;
}

int CForthView::GetColumnLess(int col) const {
  const CQzDoc* doc = GetDocument();
  const int c = TemplateColumn(col);
  return doc && InRange(c, doc->m_arLess.size()) ? doc->m_arLess[static_cast<size_t>(c)] : 0;
}

int CForthView::GetColumnMore(int col) const {
  const CQzDoc* doc = GetDocument();
  const int c = TemplateColumn(col);
  return doc && InRange(c, doc->m_arMore.size()) ? doc->m_arMore[static_cast<size_t>(c)] : 0;
}

// ---------------------------------------------------------------------------
// Layout and cells

void CForthView::SetupLayout() {
  InvalidateTotals();
  CQzDoc* doc = GetDocument();
  if (doc) {
    // The read-only state is refreshed first because m_bEditable is derived from it two lines
    // below.
    doc->UpdateReadOnly();
    m_nMarginLeft = m_nMarginTop = m_nMarginRight = m_nMarginBottom = 10;
    m_bEditable = !doc->m_bReadOnly;
    // The grid keeps at least one body row even when the document has none, so the caret has a row
    // to stand on.
    m_nBodyRows = std::max(1, static_cast<int>(doc->m_arRows.size()));
    // Takes the first m_nColNum widths, limited to those that exist: five columns with three
    // stored widths give three, and a negative column count gives an empty list.
    std::vector<int> widths(doc->m_arWidth.begin(),
                            doc->m_arWidth.begin() +
                                std::min<std::ptrdiff_t>(std::max(0, doc->m_nColNum),
                                                         static_cast<std::ptrdiff_t>(doc->m_arWidth.size())));
    TakeColumnWidths(widths);
  }
  // The base class lays out last, since it needs the margins, row count and column widths set
  // above.
  CThirdView::SetupLayout();
}

void CForthView::GetCellData(int row, int col, const std::string& region, std::string& text,
                             std::string& type, int& limit1, int& limit2, int flag) {
  CQzDoc* doc = GetDocument();
  if (!doc) {
    CThirdView::GetCellData(row, col, region, text, type, limit1, limit2, flag);
    return;
  }
  // The grid calls its lower region "TAIL" while the document calls it "FOOT"; SetCellData makes
  // the same translation, and both must agree for an edit to land in the cell that was shown.
  doc->GetCellData(row, col, region == "TAIL" ? "FOOT" : region, &text, &type, &limit1, &limit2, flag);
}

void CForthView::SetCellData(int row, int col, const std::string& region, const std::string& text) {
  if (CQzDoc* doc = GetDocument()) {
    doc->SetCellData(row, col, region == "TAIL" ? "FOOT" : region, text);
    // Totals are summed from body rows alone, so head and foot edits leave the cache standing.
    if (region == "TEXT") InvalidateTotals();
    // An edit makes the document modified, so that closing asks before the
    // typed data are dropped.
    if (m_bEditable) doc->setModifiedFlag(true);
    // Other windows of the document show the new text and totals.
    doc->updateAllViews(this, 0);
  }
}

void CForthView::ChangeRowCount(int count) {
  if (CQzDoc* doc = GetDocument()) {
    // The document changes before the other views are told, because their onUpdate reads the new
    // row count from m_arRows.
    doc->AddRowsAtEnd(count);
    // Removing rows marks the document modified; adding rows at the end does not do so here.
    if (m_bEditable && count < 0) doc->setModifiedFlag(true);
    doc->updateAllViews(this, kRowsChanged);
  }
  InvalidateTotals();
}

void CForthView::MoveRows(int at, int last, int count) {
  if (CQzDoc* doc = GetDocument()) {
    // As in ChangeRowCount, the rows are moved before the notification. The row count may stay the
    // same, but kRowsChanged is still sent because the other views' undo items name rows by
    // position.
    doc->ShiftRows(at, last, count);
    if (m_bEditable) doc->setModifiedFlag(true);
    doc->updateAllViews(this, kRowsChanged);
  }
  InvalidateTotals();
}

void CForthView::MoveRowExtras(int from, int to) {
  CQzDoc* doc = GetDocument();
  // Moving a row onto itself or to or from a row that the document lacks changes nothing.
  if (!doc || from == to || !InRange(from, doc->m_arRows.size()) || !InRange(to, doc->m_arRows.size()))
    return;
  // Copies what the grid does not show: with five grid columns and rows of eight cells, cells 5 to
  // 7 are copied, then the row's mark and scaled entry. The source row keeps its values. Both
  // references stay valid because no row is added or removed in between.
  const auto& source = doc->m_arRows[static_cast<size_t>(from)];
  auto& target = doc->m_arRows[static_cast<size_t>(to)];
  // The shown cells were moved cell by cell; the rest of the row follows.
  for (size_t c = static_cast<size_t>(std::max(0, m_nColumns)); c < source.size() && c < target.size(); ++c)
    target[c] = source[c];
  if (InRange(from, doc->m_arRowMark.size()) && InRange(to, doc->m_arRowMark.size()))
    doc->m_arRowMark[static_cast<size_t>(to)] = doc->m_arRowMark[static_cast<size_t>(from)];
  if (InRange(from, doc->m_arScaled.size()) && InRange(to, doc->m_arScaled.size()))
    doc->m_arScaled[static_cast<size_t>(to)] = doc->m_arScaled[static_cast<size_t>(from)];
}

void CForthView::DrawCell(platform::DrawContext* pDC, int row, int col, const std::string& region) {
  CQzDoc* doc = GetDocument();
  if (!doc || !pDC) return;
  const bool head = region == "HEAD";
  const bool text = region == "TEXT";
  // The filter applies to head and foot cells while overprinting on a printer; body cells and the
  // screen are unaffected.
  if (!text && pDC->isPrinting() && m_bOverprint) {
    // A value field not marked for overprinting stays off the form.
    const auto& notes = head ? doc->m_arHeadNote : doc->m_arFootNote;
    if (InRange(row, notes.size()) && InRange(col, notes[static_cast<size_t>(row)].size())) {
      // The note table holds, for each cell, an index into the template's note list. An index
      // outside that list marks no field, so the cell is drawn normally.
      const int n = notes[static_cast<size_t>(row)][static_cast<size_t>(col)];
      if (InRange(n, m_template.arHeadNote.size()) && !m_template.arHeadNote[static_cast<size_t>(n)].bIsUse)
        return;
    }
  }
  // A true result means the cell has been drawn already, and the standard drawing below is
  // skipped.
  if (DrawCellCustom(pDC, row, col, region)) return;
  std::string value, type;
  int l1 = 0, l2 = 0;
  GetCellData(row, col, region, value, type, l1, l2, 0);
  if (text) {
    if (IsNumberColumn(col)) {
      // The room the cell's text is drawn in, right-aligned up to half a
      // character before the cell's right edge.
      const platform::Rect rc = GetCellRect(row, col, "TEXT", pDC);
      // With a cell from 100 to 180 and a character width of 8, the room is 180 - 4 - 100 = 76.
      const int room = rc.right - GetCachedCharWidth("TEXT", pDC->isPrinting()) / 2 - rc.left;
      value = FitNumber(StrToDouble(value), col, room, "TEXT", pDC);
    }
    DrawCellString(row, col, pDC, value, GetColumnAlign(col), "TEXT", 0);
    return;
  }
  const auto& cells = head ? m_arHeadCells : m_arFootCells;
  // Head and foot cells are placed by the position stored with the cell, not by a grid column; a
  // cell missing from the table falls back to position 0.
  int position = 0;
  if (InRange(row, cells.size()) && InRange(col, cells[static_cast<size_t>(row)].size()))
    position = cells[static_cast<size_t>(row)][static_cast<size_t>(col)].first;
  DrawCellString(row, position, pDC, value, "PERCENT", head ? "HEAD" : "FOOT", 0);
}

void CForthView::DrawExtras(platform::DrawContext* pDC) {
  // The total texts go down before the base class draws its extras and the column lines after it,
  // so the lines end up on top.
  if (m_nFootFormRows > 0) DrawTotals(pDC);
  CThirdView::DrawExtras(pDC);
  if (m_nFootFormRows > 0) DrawTotalLine(pDC);
}

void CForthView::DrawDecorations(platform::DrawContext* pDC) {
  if (m_nFootFormRows > 0) DrawTotalDecorations(pDC);
  CThirdView::DrawDecorations(pDC);
}

// ---------------------------------------------------------------------------
// Totals

std::vector<QzTotalSpan> CForthView::GetTotalSpans(platform::DrawContext* pDC) {
  // Decides which body rows each foot row sums. On screen one block covers the whole table. In
  // print, take 50 body rows, 20 to a page, two foot rows and a second page starting at row 20:
  // the first foot row totals rows 20 to 39 and the second carries the running total of rows 0 to
  // 39. Without foot rows the list is empty.
  std::vector<QzTotalSpan> spans;
  const int F = m_nFootFormRows;
  if (F <= 0) return spans;
  const bool printing = pDC && pDC->isPrinting();
  const int B = m_nBodyRows;
  if (!printing) {
    spans.push_back({0, B - 1, 0, F - 1, "合"});
    return spans;
  }
  const int n = GetVisibleRowCount(true);
  const CQzDoc* doc = GetDocument();
  // A nonzero nMarker gives each page its own total and no running total.
  const bool perPage = doc && doc->m_entry.nMarker != 0;
  const int p0 = GetScrollOrigin(pDC);
  // On a last page that is not full the end is cut at the final body row: origin 40 with 20 rows
  // per page and 50 rows gives 49.
  const int last = std::min(p0 + std::max(n, 0), B) - 1;
  const bool several = !perPage && B > n;
  if (!several) {
    spans.push_back({p0, last, 0, F - 1, "合"});
  } else if (F == 1) {
    // With a single foot row there is no room for both totals, and the running one is kept.
    spans.push_back({0, last, 0, 0, "累"});
  } else {
    spans.push_back({p0, last, 0, 0, "合"});
    spans.push_back({0, last, 1, F - 1, "累"});
  }
  return spans;
}

// Adds one body row to two parallel sums: the doubles in the argument and the exact sums in
// m_exactSums, which GetTotalTexts must have sized and cleared beforehand. Rows the document lacks
// are skipped. A column takes part if it is numeric or has a nonzero kind, and its total mode is
// 1.
void CForthView::AccumulateRow(int row, std::vector<double>& sums) {
  CQzDoc* doc = GetDocument();
  if (!doc || !InRange(row, doc->m_arRows.size())) return;
  const auto& cells = doc->m_arRows[static_cast<size_t>(row)];
  for (int j = 0; j < doc->m_nColNum && InRange(j, sums.size()); ++j) {
    if (!(IsNumberColumn(j) || GetColumnKind(j) != 0) || GetColumnTotalMode(j) != 1) continue;
    if (!InRange(j, cells.size())) continue;
    sums[static_cast<size_t>(j)] += StrToDouble(cells[static_cast<size_t>(j)]);
    if (InRange(j, m_exactSums.size()))
      AddExact(m_exactSums[static_cast<size_t>(j)], cells[static_cast<size_t>(j)]);
  }
}

// Adds a cell's text as a whole number of millionths, so that decimal fractions sum without binary
// rounding. "1.5" is read as 15 with one decimal and padded to 1500000. "-12.3456785" gives
// 12345678, is rounded up to 12345679 by its seventh decimal and then subtracted. The sign is
// applied last, so halves round away from zero.
void CForthView::AddExact(ExactSum& sum, const std::string& text) {
  sum.used = true;
  // The loop below turns characters into digits without checking them, so it depends on this test
  // having passed.
  if (!IsNumberText(text, -1, -1)) return;  // read as 0
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  __int128 units = 0;
  int intDigits = 0, decimals = 0;
  bool point = false, roundUp = false, tooLong = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      point = true;
      continue;
    }
    const int digit = c - '0';
    if (!point) {
      // Leading zeros and the first nonzero digit are not counted, so 25 integer digits still
      // pass. With six decimals that makes 31 digits, which leaves __int128 ample room for adding
      // up rows.
      if (units > 0 && ++intDigits > 24) tooLong = true;
      units = units * 10 + digit;
    } else if (decimals < 6) {
      units = units * 10 + digit;
      // The counter runs on to 7 at the seventh decimal, so later decimals match neither branch's
      // condition and are ignored.
      ++decimals;
    } else if (decimals++ == 6) {
      roundUp = digit >= 5;  // the seventh decimal rounds the sixth
    }
  }
  if (tooLong) {
    // Numbers too long for the exact sum are collected as doubles; a nonzero rest makes ExactText
    // fall back to double output for the whole column.
    sum.rest += StrToDouble(text);
    return;
  }
  for (int d = std::min(decimals, 6); d < 6; ++d) units *= 10;
  if (roundUp) ++units;
  sum.units += negative ? -units : units;
}

std::string CForthView::ExactText(const ExactSum& sum) {
  if (sum.rest != 0) return DoubleToText(static_cast<double>(sum.units) / 1e6 + sum.rest);
  if (sum.units == 0) return DoubleToText(0);
  __int128 u = sum.units < 0 ? -sum.units : sum.units;
  std::string digits;
  // At least seven digits are produced, one before the point and six after it. A sum of 50000
  // millionths becomes "0050000", splits into "0" and "050000", and ends as "0.05" once the
  // trailing zeros are gone.
  for (; u > 0 || digits.size() < 7; u /= 10)
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
  std::string text = digits.substr(0, digits.size() - 6);
  std::string decimals = digits.substr(digits.size() - 6);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  if (!decimals.empty()) text += "." + decimals;
  return (sum.units < 0 ? "-" : "") + text;
}

// Returns the total texts for body rows first to last, both included, computing them once per
// range until the cache is dropped. The result refers into the cache, so use it before the next
// call, which may clear the cache, and before totals are invalidated.
const std::vector<std::string>& CForthView::GetTotalTexts(int first, int last) {
  CQzDoc* doc = GetDocument();
  const auto key = std::make_pair(first, last);
  auto it = m_totalCache.find(key);
  if (it != m_totalCache.end()) return it->second;
  // Each printed page can add new ranges, so the cache is emptied once it holds more than 64.
  if (m_totalCache.size() > 64) m_totalCache.clear();
  std::vector<std::string> texts;
  if (doc) {
    const int cols = std::max(0, doc->m_nColNum);
    std::vector<double> sums(static_cast<size_t>(cols), 0.0);
    // m_exactSums is scratch space shared with AccumulateRow; it is reset here so that sums of the
    // previous range do not leak into this one.
    m_exactSums.assign(static_cast<size_t>(cols), ExactSum());
    for (int i = std::max(0, first); i <= last; ++i) AccumulateRow(i, sums);
    auto total = [&](int j) {
      const ExactSum& exact = m_exactSums[static_cast<size_t>(j)];
      return exact.used ? ExactText(exact) : DoubleToText(sums[static_cast<size_t>(j)]);
    };
    std::string marks;
    doc->MakeBlankRow(&texts, &marks);
    texts.resize(std::max(texts.size(), sums.size()));
    // The sums go in before the formulas run, because the formulas read their operands from this
    // row.
    for (int j = 0; j < cols; ++j) texts[static_cast<size_t>(j)] = total(j);
    // Columns computed across the row take their formulas over the sums.
    // The totals are made while the window paints or prints: a formula that
    // cannot be read was said when the document opened, not again at every
    // repaint after an edit or on every printed page.
    CCaculateChild calc;
    std::vector<int> columns;
    std::vector<std::string> formulas;
    if (doc->CompileColumnFormula(calc, columns, formulas, false))
      doc->CalcRowFormulas(calc, columns, formulas, &texts);
    // Columns with mode 1 get their sum back if a formula overwrote it. With rows 2 x 3 and 4 x 5
    // the products sum to 26, while the formula over the sums would give 6 x 8 = 48. Columns with
    // another mode keep the formula's result.
    for (int j = 0; j < cols; ++j)
      if (GetColumnTotalMode(j) == 1) texts[static_cast<size_t>(j)] = total(j);
  }
  return m_totalCache.emplace(key, std::move(texts)).first->second;
}

void CForthView::DrawTotals(platform::DrawContext* pDC) {
  if (!pDC) return;
  for (const QzTotalSpan& s : GetTotalSpans(pDC))
    DrawTotalRow(s.firstRow, s.lastRow, GetTotalTexts(s.firstBody, s.lastBody), pDC);
}

void CForthView::DrawTotalRow(int first, int last, const std::vector<std::string>& texts,
                              platform::DrawContext* pDC) {
  // Columns with total mode 0 stay blank. An empty text list, as cached when there is no document,
  // draws nothing.
  for (int j = 0; j < m_nColumns && InRange(j, texts.size()); ++j) {
    if (!(IsNumberColumn(j) || GetColumnKind(j) != 0) || GetColumnTotalMode(j) == 0) continue;
    // The block's room: between its lines, less the margins of its text.
    const bool printing = pDC->isPrinting();
    const int lw = printing ? pDC->pixelsPerQuarterMm() : 1;
    // On screen, column lines at 100 and 180 leave 80 - 2 - 5 = 73 pixels for the number.
    const int room = GetTextLeft(j + 1, printing, "FORMFOOT", 0) -
                     GetTextLeft(j, printing, "FORMFOOT", 0) - 2 * lw - 5;
    const std::string t =
        FitNumber(StrToDouble(texts[static_cast<size_t>(j)]), j, room, "FORMFOOT", pDC);
    DrawBlockText(pDC, t, j, first, j, last, "FORMFOOT", "RIGHT");
  }
}

std::string CForthView::FitNumber(double x, int col, int room, const std::string& region,
                                  platform::DrawContext* pDC) {
  // Formats with the column's own less and more settings first, then fits the text to the room. An
  // empty text, or a call without a drawing context to measure with, is returned as formatted.
  std::string text = FormatNumber(x, 0, GetColumnLess(col), GetColumnMore(col), 0, "");
  if (text.empty() || !pDC) return text;
  pDC->save();
  // The width has to be measured in the font of the region that will be drawn; save and restore
  // keep this font from reaching the caller's later drawing.
  pDC->setFont(GetRegionFontSpec(region, pDC->isPrinting()));
  text = FitNumberText(std::move(text), room,
                       [&](const std::string& t) { return pDC->textExtent(t).width(); });
  pDC->restore();
  return text;
}

std::string CForthView::GetShownCellText(int row, int col) {
  CQzDoc* doc = GetDocument();
  if (!doc || !InRange(row, doc->m_arRows.size())) return {};
  const auto& cells = doc->m_arRows[static_cast<size_t>(row)];
  return InRange(col, cells.size()) ? cells[static_cast<size_t>(col)] : std::string();
}

int CForthView::GetLabelColumn() {
  CQzDoc* doc = GetDocument();
  return doc ? doc->FindLabelColumn() : -1;
}

std::string CForthView::MakeTotalLabel(const std::string& first) {
  const CQzDoc* doc = GetDocument();
  const int lc = GetLabelColumn();
  const int w = doc && InRange(lc, doc->m_arWidth.size()) ? doc->m_arWidth[static_cast<size_t>(lc)] : 0;
  // Spaces spread the two characters of the label in wider columns: width 16 gives (16 - 4) / 3 =
  // 4 spaces, width 7 gives one, and narrower columns none. A missing label column counts as width
  // 0.
  const std::string pad = w >= 7 ? std::string(static_cast<size_t>((w - 4) / 3), ' ') : std::string();
  // The span's first character completes the label here: "合" becomes "合计" and "累" becomes "累计".
  return first + pad + "计";
}

void CForthView::DrawTotalLabels(platform::DrawContext* pDC) {
  const int lc = GetLabelColumn();
  // A document without a label column shows its totals unlabelled.
  if (lc < 0 || !pDC) return;
  for (const QzTotalSpan& s : GetTotalSpans(pDC))
    DrawBlockText(pDC, MakeTotalLabel(s.labelChar), lc, s.firstRow, lc, s.lastRow, "FORMFOOT", "MID");
}

void CForthView::DrawTotalDecorations(platform::DrawContext* pDC) {
  DrawTotalLabels(pDC);
  DrawTotalLine(pDC);
}

void CForthView::DrawTotalLine(platform::DrawContext* pDC) {
  if (!pDC) return;
  pDC->save();
  // A printed line is a quarter of a millimetre wide whatever the printer's resolution; on screen
  // it is one pixel.
  pDC->setPen(platform::PenStyle::Solid, pDC->isPrinting() ? pDC->pixelsPerQuarterMm() : 1,
              static_cast<platform::ColorRef>(m_pageSetup.FormLine));
  for (int j = 0; j < m_nColumns; ++j)
    if (IsNumberColumn(j)) DrawTotalColumnLines(j, pDC);
  pDC->restore();
}

void CForthView::DrawTotalColumnLines(int col, platform::DrawContext* pDC) {
  // Overprinting leaves these lines out, as it does the fields not marked for it.
  if (col < 0 || !pDC || IsOverprinting(pDC)) return;
  const bool printing = pDC->isPrinting();
  // At the grid's column lines.
  const int top = GetRowTop(0, pDC, "FORMFOOT");
  // The row index one past the last foot row gives the lower edge of the block.
  const int bottom = GetRowTop(m_nFootFormRows, pDC, "FORMFOOT");
  for (int x : {GetTextLeft(col, printing, "TEXT", 0), GetTextLeft(col + 1, printing, "TEXT", 0)})
    pDC->drawLine(x, top, x, bottom);
}

void CForthView::RedrawTotals() {
  if (m_nFootFormRows <= 0) return;
  // The cache is dropped before the repaint is requested, otherwise the paint would show the old
  // texts again.
  InvalidateTotals();
  viewport()->update();
}

// ---------------------------------------------------------------------------
// Commands

void CForthView::OnOverprintPreview() {
  // DrawCell reads this flag while the pages are drawn, so it is set just around the print call;
  // the layout is then recalculated for normal display.
  m_bOverprint = true;
  filePrint(platform::cmd::FilePrintPreview);
  m_bOverprint = false;
  RecalcLayout(true);
}

void CForthView::ReopenEntry(int open) {
  CQzDoc* doc = GetDocument();
  if (!doc) return;
  // The window's template was deleted or renumbered since it opened: its
  // entry opened again would store a default template under the old number
  // (the deleted template back, or a second one beside the renumbered).
  // The window stays as it is.
  if (!doc->TemplateStillNumbered()) {
    platform::messageBox("文档模板已被删除或改号，不能新建或打开！", "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
    return;
  }
  // Everything needed afterwards is copied: closing the document closes
  // this view as well.
  const CQzTemplateEntry entry = doc->m_entry;
  CQzDocTemplate* tmpl = nullptr;
  // The template is looked up by the document's type and flag; if the type is not found or is of
  // another class, the document's own template serves instead.
  if (auto* type = dynamic_cast<CFormDataType*>(QzGetApp().FindDataType(doc->m_nSoft)))
    tmpl = type->FindTemplate(doc->m_nFlag);
  if (!tmpl) tmpl = doc->GetQzTemplate();
  // The guarded pointer turns null if the close deletes the document, so the test below does not
  // touch a deleted object.
  QPointer<CQzDoc> guard(doc);
  bool closed = false;
  {
    platform::Document::Use use(doc);
    doc->onCommand(platform::cmd::FileClose);
    closed = guard.isNull() || doc->isClosing();
  }
  // Cancel at the save question keeps the document: nothing more happens.
  if (!closed || !tmpl) return;
  // A disabled entry is opened neither way, and an open-only entry refuses File New.
  if (!entry.bEnabled || (open == 0 && entry.bOpenOnly)) return;
  if (tmpl->OpenEntry(entry, open != 0, true, false)) {
    QzGetApp().ShowTemplateBox(false);
    QzGetApp().PendingKinds().clear();
  }
}

void CForthView::ReloadRows() {
  CQzDoc* doc = GetDocument();
  if (!doc) return;
  // Rows, marks and scaled entries are indexed by the same row number, so all three are emptied
  // together before loading.
  doc->m_arRows.clear();
  doc->m_arRowMark.clear();
  doc->m_arScaled.clear();
  doc->LoadRows();
  // An empty load still leaves one blank row, which keeps m_nBodyRows at 1 or more and the caret
  // clamp below from reaching -1.
  if (doc->m_arRows.empty()) doc->AppendBlankRow();
  m_nBodyRows = static_cast<int>(doc->m_arRows.size());
  // The undo items refer to rows that have just been replaced.
  ClearUndo();
  doc->CalcFormulaColumns();
  doc->ApplyScaleFactors();
  InvalidateTotals();
  if (m_nCaretRow >= m_nBodyRows) m_nCaretRow = m_nBodyRows - 1;
  EnsureCaretVisible();
  LoadCaretCellData();
  RecalcLayout(true);
  // The other windows are told last, when the rows are loaded and computed, since they read the
  // document at once.
  doc->updateAllViews(this, kRowsChanged);
}
