// CThirdView::ExportExcel: what a form view shows, as an .xlsx workbook.
//
// Sheet rows from the top: the title (merged over the shown columns), the
// page-head fields, the column-head blocks (merged), the body (typed
// cells), the total rows (one merged cell per column) and the page-foot
// fields. The table from the column heads to the totals is framed with
// double lines, thin lines inside.

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "forms/qz_forth_view.h"
#include "forms/qz_third_view.h"
#include "foundation/excel_automation.h"
#include "foundation/qz_column.h"
#include "foundation/qz_number.h"

namespace {

using platform::xlsx::kMaxPoints;

// The font size of a region in the workbook: |2 × height / 3|.
int FontPoints(const LOGFONT& lf) { return std::abs(2 * lf.lfHeight / 3); }

std::string FaceOf(const LOGFONT& lf) { return lf.lfFaceName.empty() ? std::string("宋体") : lf.lfFaceName; }

void SetFont(const ExcelRange& range, const LOGFONT& lf) {
  ExcelFont font = range.GetFont();
  font.SetName(FaceOf(lf));
  // A size larger than a workbook holds is written at the largest one.
  const int s = std::min(FontPoints(lf), kMaxPoints);
  if (s >= 1) font.SetSize(s);
}

int AlignOf(const std::string& align) {
  if (align == "LEFT") return excel_const::kAlignLeft;
  if (align == "RIGHT") return excel_const::kAlignRight;
  return excel_const::kAlignCenter;
}

std::string Cell(int col, int row) { return ExcelColumnLetters(col) + std::to_string(row); }

bool InRange(int i, size_t size) { return i >= 0 && static_cast<size_t>(i) < size; }

bool EndsWithColon(const std::string& s) {
  return (!s.empty() && s.back() == ':') || (s.size() >= 3 && s.compare(s.size() - 3, 3, "：") == 0);
}

bool HasColon(const std::string& s) {
  return s.find(':') != std::string::npos || s.find("：") != std::string::npos;
}

}  // namespace

std::string CThirdView::GetShownNoteText(platform::DrawContext* pDC, const CQzFormHeadNote& field) {
  CQzFormHeadNote copy = field;
  FillHeadNoteValue(pDC, copy);
  PrepareHeadNote(copy);
  return copy.sWords;
}

bool CThirdView::ExportExcel(const std::string& path) {
  m_strExportError.clear();
  CQzDoc* doc = GetQzDoc();
  if (!doc) return false;
  const int cols = std::min<int>(doc->m_nColNum, static_cast<int>(doc->m_arColIndex.size()));
  if (cols <= 0) {
    m_strExportError = "没有可以导出的栏目！";
    return false;
  }
  const int H = m_nHeadRows;
  const int T = std::max(0, m_template.nTopNum);
  const int B = static_cast<int>(doc->m_arRows.size());
  const int F = m_nFootFormRows;
  auto* forth = dynamic_cast<CForthView*>(this);
  auto colIndex = [&](int j) { return doc->m_arColIndex[static_cast<size_t>(j)]; };
  auto typeOf = [&](int j) {
    const int c = colIndex(j);
    return InRange(c, doc->m_arType.size()) ? doc->m_arType[static_cast<size_t>(c)] : std::string();
  };
  auto alignOf = [&](int j) {
    const int c = colIndex(j);
    return InRange(c, doc->m_arAlign.size()) ? doc->m_arAlign[static_cast<size_t>(c)] : std::string();
  };
  // A number column shows its least decimals and up to its most, as the
  // view does; stored decimals beyond a workbook's most (written by another
  // program) are shown with these.
  auto numberFormatOf = [&](int j) {
    const int c = colIndex(j);
    const int less = InRange(c, doc->m_arLess.size()) ? doc->m_arLess[static_cast<size_t>(c)] : 0;
    const int more = InRange(c, doc->m_arMore.size()) ? doc->m_arMore[static_cast<size_t>(c)] : 0;
    return platform::xlsx::decimalsFormat(less, more);
  };
  // An amount closer to zero than the column's last decimal (stored so by
  // another program) shows blank in the view; written as it is, the
  // workbook would show it as 0.00 or -0.00. It is written as 0, which the
  // column's format shows blank as well.
  auto amountText = [&](int j, const std::string& text) {
    if (text.empty() || !IsNumberText(text, -1, -1)) return text;
    const int c = colIndex(j);
    const int less = InRange(c, doc->m_arLess.size()) ? doc->m_arLess[static_cast<size_t>(c)] : 0;
    const int more = InRange(c, doc->m_arMore.size()) ? doc->m_arMore[static_cast<size_t>(c)] : 0;
    return FormatNumber(StrToDouble(text), 0, less, more, 0).empty() ? std::string("0") : text;
  };
  auto totalOf = [&](int j) {
    const int c = colIndex(j);
    return InRange(c, doc->m_arTotal.size()) ? doc->m_arTotal[static_cast<size_t>(c)] : 0;
  };
  auto isNumber = [&](int j) { return typeOf(j).compare(0, 6, "NUMBER") == 0; };
  auto widthOf = [&](int j) {
    const int w = InRange(j, m_arColumnWidth.size()) ? m_arColumnWidth[static_cast<size_t>(j)] : 0;
    return std::clamp(w, 4, 99);
  };
  const LOGFONT& titleFont = m_pageSetup.lfTopic;
  const LOGFONT& bodyFont = m_pageSetup.lfText;
  const LOGFONT& footFont = m_pageSetup.lfTail;

  try {
    ExcelApplication app;
    app.Create();
    app.SetUserControl(true);
    app.SetDisplayAlerts(false);
    ExcelWorkbooks books = app.GetWorkbooks();
    ExcelWorkbook book = books.Add();
    ExcelWorksheet sheet = book.GetSheets().GetItem(1);
    std::vector<platform::xlsx::Area> merged;
    // Merges a range unless it overlaps one merged already (head blocks may
    // overlap after the template's warnings were passed over).
    auto mergeRange = [&](ExcelRange range) {
      const platform::xlsx::Area& a = range.target().area;
      if (a.rows() * a.columns() <= 1) return true;
      for (const auto& m : merged)
        if (m.overlaps(a)) return false;
      range.Merge();
      merged.push_back(a);
      return true;
    };

    // Title.
    ExcelRange title = sheet.GetRange("A1", "A1");
    title.SetNumberFormatLocal(platform::xlsx::kTextFormat);
    title.SetValue(m_template.sFna);
    title = title.GetResize(1, cols);
    mergeRange(title);
    title.SetVerticalAlignment(excel_const::kAlignCenter);
    title.SetHorizontalAlignment(excel_const::kAlignCenter);
    // A title font near a workbook's largest size gets its tallest row.
    title.SetRowHeight(std::min(FontPoints(titleFont) + 4, kMaxPoints));
    SetFont(title, titleFont);

    // Column heads: the blocks, clamped to the shown columns and head rows.
    for (const CQzFormTopWord& b : m_template.arTopWord) {
      const int c1 = std::max(0, b.nCol1 - 1), c2 = std::min(cols - 1, b.nCol2 - 1);
      const int r1 = std::max(1, b.nRow1), r2 = std::min(T, b.nRow2);
      if (c2 < c1 || r2 < r1) continue;
      ExcelRange range = sheet.GetRange(Cell(c1, r1 + H + 1));
      SetFont(range, bodyFont);
      if (c2 > c1 || r2 > r1) {
        range = range.GetResize(r2 - r1 + 1, c2 - c1 + 1);
        if (!mergeRange(range)) continue;
      }
      range.SetVerticalAlignment(excel_const::kAlignCenter);
      range.SetHorizontalAlignment(excel_const::kAlignCenter);
      range.SetWrapText(true);
      range.SetNumberFormatLocal(platform::xlsx::kTextFormat);
      std::string caption = b.sWords;
      caption.erase(std::remove(caption.begin(), caption.end(), '\\'), caption.end());
      ExcelRange(ExcelTarget{range.target().book, range.target().sheet,
                             {range.target().area.top, range.target().area.left,
                              range.target().area.top, range.target().area.left}})
          .SetValue(caption);
    }

    // Body.
    const int firstBody = H + T + 2;
    std::vector<std::string> formats(static_cast<size_t>(cols));
    for (int j = 0; j < cols; ++j)
      formats[static_cast<size_t>(j)] =
          isNumber(j) ? numberFormatOf(j) : platform::xlsx::kTextFormat;
    // The font and vertical alignment all body cells share are set on the
    // body at once; the rest cell by cell, row by row (the order the
    // workbook keeps its cells in).
    const ExcelTarget origin = sheet.GetRange("A1").target();
    const std::string face = FaceOf(bodyFont);
    const int points = std::min(FontPoints(bodyFont), kMaxPoints);
    if (B > 0) {
      ExcelRange body(
          ExcelTarget{origin.book, origin.sheet, {firstBody - 1, 0, firstBody + B - 2, cols - 1}});
      ExcelFont font = body.GetFont();
      font.SetName(face);
      if (points >= 1) font.SetSize(points);
      body.SetVerticalAlignment(excel_const::kAlignCenter);
    }
    std::vector<int> aligns(static_cast<size_t>(cols));
    for (int j = 0; j < cols; ++j) aligns[static_cast<size_t>(j)] = AlignOf(alignOf(j));
    for (int i = 0; i < B; ++i) {
      const auto& row = doc->m_arRows[static_cast<size_t>(i)];
      const int r = firstBody - 1 + i;
      for (int j = 0; j < cols; ++j) {
        ExcelRange cell(ExcelTarget{origin.book, origin.sheet, {r, j, r, j}});
        cell.SetHorizontalAlignment(aligns[static_cast<size_t>(j)]);
        cell.SetNumberFormat(formats[static_cast<size_t>(j)]);
        // A form view gives the text it shows (it may show other words than
        // the document's cell).
        std::string text =
            forth ? forth->GetShownCellText(i, j)
                  : (InRange(j, row.size()) ? row[static_cast<size_t>(j)] : std::string());
        // A text the workbook cannot hold (too long, no UTF-8) is named by
        // its place: among many rows the user could not find it otherwise.
        try {
          cell.SetValue(isNumber(j) ? amountText(j, text) : text);
        } catch (const platform::xlsx::Error& e) {
          throw platform::xlsx::Error("第 " + std::to_string(i + 1) + " 行第 " +
                                      std::to_string(j + 1) + " 栏：" + e.what());
        }
      }
    }

    // Totals, computed before any total cell is written.
    std::vector<std::string> totals;
    // As the total row shows them (a view may show words or other values).
    if (forth && F > 0) totals = forth->GetShownTotalTexts(forth->GetTotalTexts(0, B - 1));
    const int label = doc->FindLabelColumn();
    const int totalRow = H + T + B + 2;
    for (int j = 0; j < cols; ++j) {
      sheet.GetRange(Cell(j, firstBody)).SetColumnWidth(widthOf(j));
      if (F <= 0) continue;
      ExcelRange cell = sheet.GetRange(Cell(j, totalRow));
      if (F > 1) {
        cell = cell.GetResize(F, 1);
        mergeRange(cell);
      }
      cell.SetVerticalAlignment(excel_const::kAlignCenter);
      cell.SetHorizontalAlignment(AlignOf(alignOf(j)));
      SetFont(cell, bodyFont);
      ExcelRange first(ExcelTarget{cell.target().book, cell.target().sheet,
                                   {cell.target().area.top, j, cell.target().area.top, j}});
      if (isNumber(j)) {
        cell.SetNumberFormat(numberFormatOf(j));
        if (totalOf(j) != 0) {
          if (forth) {
            if (InRange(j, totals.size()))
              first.SetValue(amountText(j, totals[static_cast<size_t>(j)]));
          } else if (totalOf(j) == 1 && B > 0) {
            const std::string letters = ExcelColumnLetters(j);
            first.SetFormula("=SUM(" + letters + std::to_string(firstBody) + ":" + letters +
                             std::to_string(firstBody + B - 1) + ")");
          }
        }
      } else {
        cell.SetNumberFormatLocal(platform::xlsx::kTextFormat);
        if (j == label) {
          first.SetValue("合计");
          cell.SetHorizontalAlignment(excel_const::kAlignCenter);
        } else if (forth && forth->GetColumnKind(j) == 0 && InRange(j, totals.size()) &&
                   !totals[static_cast<size_t>(j)].empty()) {
          // A plain text column has no total of its own: words here are the
          // ones the view shows in its total row.
          first.SetValue(totals[static_cast<size_t>(j)]);
          cell.SetHorizontalAlignment(excel_const::kAlignCenter);
        }
      }
    }

    // The frame of the table.
    if (T + B + F > 0) {
      ExcelBorders borders = sheet.GetRange("A" + std::to_string(H + 2)).GetResize(T + B + F, cols).GetBorders();
      for (int edge = excel_const::kEdgeLeft; edge <= excel_const::kEdgeRight; ++edge) {
        ExcelBorder border = borders.GetItem(edge);
        border.SetLineStyle(excel_const::kLineDouble);
        border.SetWeight(excel_const::kWeightThick);
      }
      for (int edge : {excel_const::kInsideVertical, excel_const::kInsideHorizontal}) {
        ExcelBorder border = borders.GetItem(edge);
        border.SetLineStyle(excel_const::kLineDouble);
        border.SetWeight(excel_const::kWeightThin);
      }
    }

    // Page-head and page-foot fields, placed by their position in percent
    // of the table width.
    int W = 0;
    for (int j = 0; j < cols; ++j) W += widthOf(j);
    // Fixed texts are filled as on the screen (page fields stay empty).
    QImage canvas(1, 1, QImage::Format_RGB32);
    QPainter painter(&canvas);
    platform::DrawContext screen(painter, false);
    for (int side = 0; side < 2; ++side) {
      const int rows = side ? m_nFootRows : H;
      for (int r = 0; r < rows; ++r) {
        std::vector<std::string> texts(static_cast<size_t>(cols));
        for (const CQzFormHeadNote& note : m_template.arHeadNote) {
          if ((note.bIsTail ? 1 : 0) != side || note.nRow != r) continue;
          if (note.sNote == "页码" || note.sNote == "套打页码") continue;
          std::string text;
          if (note.bIsSystem) {
            int row = 0, field = 0, foot = 0;
            if (doc->FindHeadFootField(note.sNote, &row, &field, &foot) && foot == side && row == r) {
              std::string type;
              int l1 = 0, l2 = 0;
              GetCellData(row, field, side ? "FOOT" : "HEAD", text, type, l1, l2, 0);
            }
          } else {
            text = GetShownNoteText(&screen, note);
          }
          if (text.empty()) continue;
          int k = -1, c = 0;
          for (int j = 0; j < cols; ++j) {
            c += widthOf(j);
            if (note.nColPecent % 100 < c * 100 / W) {
              k = j;
              break;
            }
          }
          if (k < 0) continue;
          std::string& at = texts[static_cast<size_t>(k)];
          // A prompt ending in a colon takes its value directly; any other
          // texts meeting in one column (a head's account code and its
          // period, "5" and "2026 年…") are kept apart by blanks, on the
          // head as on the foot.
          if (!at.empty() && (!EndsWithColon(at) || HasColon(text))) at += "    ";
          at += text;
        }
        const int sheetRow = side ? H + T + B + F + r + 2 : r + 2;
        for (int j = 0; j < cols; ++j) {
          if (texts[static_cast<size_t>(j)].empty()) continue;
          int span = 1;
          while (j + span < cols && texts[static_cast<size_t>(j + span)].empty()) ++span;
          ExcelRange cell = sheet.GetRange(Cell(j, sheetRow));
          SetFont(cell, footFont);
          ExcelRange first = cell;
          if (span > 1) {
            cell = cell.GetResize(1, span);
            mergeRange(cell);
          }
          cell.SetVerticalAlignment(excel_const::kAlignCenter);
          cell.SetHorizontalAlignment(side == 1 && j + span == cols ? excel_const::kAlignRight
                                                                    : excel_const::kAlignLeft);
          cell.SetNumberFormatLocal(platform::xlsx::kTextFormat);
          first.SetValue(texts[static_cast<size_t>(j)]);
        }
      }
    }

    // The dialog asked before an existing file is replaced; the new file
    // appears whole or not at all.
    book.SaveAs(path, true);
    book.Close();
    books.Close();
    app.Quit();
  } catch (const platform::xlsx::Error& e) {
    m_strExportError = e.what();
    return false;
  } catch (const std::exception& e) {
    m_strExportError = e.what();
    return false;
  }
  return true;
}
