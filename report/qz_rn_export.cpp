// Export of a report to a tab-separated text file or an .xlsx workbook, and
// the font in effect at a place of a rich cell text.

#include <algorithm>

#include "foundation/excel_automation.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_atomic_file.h"
#include "foundation/qz_column.h"
#include "foundation/qz_number.h"
#include "foundation/qz_rich_text.h"
#include "foundation/value_check.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "report/qz_rn_data.h"

namespace {

// Layer n of a cell text (cut at the separators; "" when it has none).
std::string LayerOf(const std::string& text, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t sep = text.find(kQzrnLayerSep, start);
    if (sep == std::string::npos) return {};
    start = sep + 1;
  }
  const std::size_t end = text.find(kQzrnLayerSep, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

using platform::xlsx::kMaxColumnWidth;
using platform::xlsx::kMaxPoints;

bool IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Sets one edge of a range from a line style of the sheet: 1 thin, 2 thick,
// 3 dotted; anything else leaves the edge without a line.
void SetEdge(const ExcelRange& range, int edge, int style) {
  int lineStyle = 0, weight = 0;
  switch (style) {
    case 1: lineStyle = excel_const::kLineContinuous; weight = excel_const::kWeightThin; break;
    case 2: lineStyle = excel_const::kLineContinuous; weight = excel_const::kWeightThick; break;
    case 3: lineStyle = excel_const::kLineDot; weight = excel_const::kWeightThin; break;
    default: return;
  }
  ExcelBorder border = range.GetBorders().GetItem(edge);
  border.SetLineStyle(lineStyle);
  border.SetWeight(weight);
}

}  // namespace

std::string CQzrnData::GetExportValue(int col, int row, int layer) const {
  const std::size_t idx = static_cast<std::size_t>(CellIndex(col, row));
  if (idx >= m_cellTexts.size()) return {};
  const std::string& text = m_cellTexts[idx];
  std::string value = QzStripEscCodes(LayerOf(text, 0));
  if (IsBlank(value)) value = QzStripEscCodes(LayerOf(text, layer));
  return value;
}

void CQzrnData::GetFontAt(const std::string& text, int limit, LOGFONT& font, std::uint32_t& color,
                          const LOGFONT* startFont, const std::uint32_t* startColor) const {
  QzTextState state;
  if (startFont)
    state.font = *startFont;
  else
    CQzFileHelper().GetDefaultFont(state.font);
  state.color = startColor ? *startColor : static_cast<std::uint32_t>(kQzrnTextColor);
  QzEscReader reader(text);
  QzEscPiece piece;
  int passed = 0;
  while (reader.Next(piece)) {
    if (piece.kind == QzEscPiece::Code) {
      QzApplyEscCode(piece, state);
    } else if (piece.kind == QzEscPiece::Char) {
      if (limit <= 0) break;
      passed += piece.width;
      if (passed >= limit) break;
    }
  }
  font = state.font;
  color = state.color;
}

bool CQzrnData::ExportText(const std::string& path, int layer, bool replaceExisting) {
  std::string out;
  for (int r = 0; r < m_nRows; ++r) {
    // The progress window's cancel button stops the export before anything
    // is written: an existing file of that name stays as it was.
    if (platform::progressSink().poll()) return false;
    if (r > 0) out += "\r\n";
    for (int c = 0; c < m_nCols; ++c) {
      if (c > 0) out += '\t';
      // A tab or line break inside a value (a formula of several lines)
      // would start a further column or row of the file: it is written as
      // a blank.
      for (const char ch : GetExportValue(c, r, layer))
        out += ch == '\t' || ch == '\r' || ch == '\n' ? ' ' : ch;
    }
  }
  std::string gbk;
  platform::text::utf8ToGbk(out, gbk, platform::text::BadBytes::Replace);
  QzAtomicFile file(path);
  if (!file.Open() || !file.Write(gbk) || !file.Commit(replaceExisting)) {
    platform::errorBox(file.GetError());
    return false;
  }
  if (const std::string lost = GbkLossMessage(out); !lost.empty())
    platform::messageBox("“" + path + "”已导出，但" + lost, "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Warning);
  return true;
}

bool CQzrnData::ExportExcel(const std::string& path, int layer, bool replaceExisting) {
  ExcelApplication app;
  if (!app.Create()) {
    platform::errorBox("创建 Excel 服务失败，可能是你没有安装Microsoft Excel软件！");
    return false;
  }
  try {
    app.SetUserControl(true);
    app.SetDisplayAlerts(false);
    ExcelWorkbooks books = app.GetWorkbooks();
    ExcelWorkbook book = books.Add();
    ExcelWorksheet sheet = book.GetSheets().GetItem(1);

    // A row or column larger than a workbook allows (a row of 146 mm and
    // more) is written at the largest size; a negative size keeps the
    // default one.
    for (int r = 0; r < m_nRows && static_cast<std::size_t>(r) < m_rowHeights.size(); ++r) {
      const long long points = m_rowHeights[static_cast<std::size_t>(r)] * 28LL / 100;
      if (points >= 0)
        sheet.GetRange("A" + std::to_string(r + 1))
            .SetRowHeight(static_cast<double>(std::min<long long>(points, kMaxPoints)));
    }
    for (int c = 0; c < m_nCols && static_cast<std::size_t>(c) < m_colWidths.size(); ++c) {
      const long long width = m_colWidths[static_cast<std::size_t>(c)] * 46LL / 1000;
      if (width >= 0)
        sheet.GetRange(ExcelColumnLetters(c) + "1")
            .SetColumnWidth(static_cast<double>(std::min<long long>(width, kMaxColumnWidth)));
    }

    auto point = [this](int c, int r, bool second) -> int {
      const std::size_t p = static_cast<std::size_t>(PointIndex(c, r));
      if (p >= m_gridLines.size()) return 0;
      return second ? m_gridLines[p].second : m_gridLines[p].first;
    };
    auto cellPair = [](const std::vector<QzCellPair>& v, std::size_t i, QzCellPair def) {
      return i < v.size() ? v[i] : def;
    };

    for (int r = 0; r < m_nRows; ++r) {
      // Cancelled from the progress window: the workbook is given up
      // unsaved, so no file is written and an existing one stays.
      if (platform::progressSink().poll()) {
        book.Close(false);
        books.Close();
        app.Quit();
        return false;
      }
      for (int c = 0; c < m_nCols; ++c) {
        const std::size_t idx = static_cast<std::size_t>(CellIndex(c, r));
        const std::string value = GetExportValue(c, r, layer);
        LOGFONT font;
        std::uint32_t color = 0;
        GetFontAt(idx < m_cellTexts.size() ? LayerOf(m_cellTexts[idx], 0) : std::string(), 0, font, color);

        int left = point(c, r, false), top = point(c, r, true);
        int bottom = point(c, r + 1, true), right = point(c + 1, r, false);
        const std::string name = ExcelColumnLetters(c) + std::to_string(r + 1);
        ExcelRange range = sheet.GetRange(name);

        // A text span over several cells: only its first cell is written,
        // over the whole span, merged. A span that does not hold the cell or
        // leaves the sheet is taken as the cell alone. As on the screen, the
        // span runs across columns only for a horizontal code of 4 or more
        // and across rows only for the vertical code 4; in the other
        // direction it is the cell's own column or row (the stored value
        // there is 0).
        const QzCellPair align = cellPair(m_cellAligns, idx, {0, 0});
        QzCellPair s = cellPair(m_spanStarts, idx, {0, 0});
        QzCellPair e = cellPair(m_spanEnds, idx, {0, 0});
        if (align.first < 4) s.first = e.first = c;
        if (align.second != 4) s.second = e.second = r;
        const int spanCols = e.first - s.first + 1;
        const int spanRows = e.second - s.second + 1;
        const bool validSpan = s.first >= 0 && s.second >= 0 && e.first < m_nCols && e.second < m_nRows &&
                               s.first <= c && c <= e.first && s.second <= r && r <= e.second;
        if (validSpan && (spanCols > 1 || spanRows > 1)) {
          if ((spanCols > 1 && c != s.first) || (spanRows > 1 && r != s.second)) continue;
          const int cols = e.first - c + 1;
          const int rows = e.second - r + 1;
          range = range.GetResize(rows, cols);
          try {
            range.Merge(false);
          } catch (const platform::xlsx::Error&) {
            range = sheet.GetRange(name);  // overlaps another span: the cell alone
          }
          if (rows > 1) range.SetWrapText(true);
          right = point(c + cols, r, false);
          bottom = point(c, r + rows, true);
        }

        SetEdge(range, excel_const::kEdgeLeft, left);
        SetEdge(range, excel_const::kEdgeTop, top);
        SetEdge(range, excel_const::kEdgeBottom, bottom);
        SetEdge(range, excel_const::kEdgeRight, right);

        range.SetVerticalAlignment(align.second == 1   ? excel_const::kAlignBottom
                                   : align.second == 2 ? excel_const::kAlignTop
                                                       : excel_const::kAlignCenter);
        range.SetHorizontalAlignment(align.first == 0 || align.first == 4   ? excel_const::kAlignLeft
                                     : align.first == 1 || align.first == 5 ? excel_const::kAlignRight
                                                                            : excel_const::kAlignCenter);
        const QzCellPair format = cellPair(m_cellFormats, idx, {2, 2});
        if (format.first < 0)
          range.SetNumberFormatLocal("@");
        else  // the decimals the sheet shows: at least the first, up to the second
          range.SetNumberFormat(platform::xlsx::decimalsFormat(format.first, format.second));

        ExcelFont f = range.GetFont();
        // A face name the workbook cannot hold (empty, too long) leaves the
        // cell in the workbook's default font.
        try {
          f.SetName(font.lfFaceName);
        } catch (const platform::xlsx::Error&) {
        }
        const int points = font.lfHeight * 3 / 4;
        if (points >= 1 && points <= kMaxPoints) f.SetSize(points);
        if (font.lfWeight == 700) f.SetBold(true);
        if (font.lfItalic) f.SetItalic(true);
        if (font.lfUnderline) f.SetUnderline(excel_const::kUnderlineSingle);
        // A number cell holds a number where the sheet shows the text as
        // one; any other text ("1e5", "+86", " 12", a dash or point
        // without a digit) stays as written.
        const bool hasDigit =
            std::any_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (format.first >= 0 && hasDigit && IsNumberText(value, -1, -1)) {
          // An amount closer to zero than the cell's last decimal shows
          // blank on the sheet; written as it is, the workbook would show
          // 0.00 or -0.00. It is written as 0, which the format leaves blank.
          const double number = StrToDouble(value);
          const bool shown = !FormatNumber(number, 0, format.first, format.second, 0).empty();
          range.SetValue(shown ? number : 0.0);
        } else {
          // A text the workbook cannot hold (too long, no UTF-8) is named
          // by its cell, so that the user can find it.
          try {
            range.SetText(value);
          } catch (const platform::xlsx::Error& e) {
            throw platform::xlsx::Error("第 " + std::to_string(r + 1) + " 行第 " +
                                        std::to_string(c + 1) + " 列（" + name + "）：" + e.what());
          }
        }
      }
    }
    book.SaveAs(path, replaceExisting);
    book.Close(false, path);
    books.Close();
    app.Quit();
  } catch (const platform::xlsx::Error& e) {
    platform::errorBox(e.what());
    return false;
  }
  return true;
}

namespace {
QzrnExportChooser& InstalledChooser() {
  static QzrnExportChooser chooser;
  return chooser;
}
}  // namespace

void QzrnSetExportChooser(QzrnExportChooser chooser) { InstalledChooser() = std::move(chooser); }

const QzrnExportChooser& QzrnGetExportChooser() { return InstalledChooser(); }

void CQzrnData::Export(int layer, const QzrnExportChooser& chooser) {
  if (!QzGetApp().CanExport() || !chooser) return;
  const std::string title = m_strName.empty() ? std::string("Ravonel报表") : m_strName;
  QzrnExportTarget target;
  if (!chooser(title, target)) return;
  if (target.type != 0 && target.type != 1) return;
  platform::ProgressSink& wait = platform::progressSink();
  wait.begin("正在导出报表，请稍候...", 0);
  const bool ok = target.type == 0 ? ExportText(target.path, layer, target.replace)
                                   : ExportExcel(target.path, layer, target.replace);
  // A cancel is only taken while the rows are written, and stops them.
  const bool cancelled = wait.cancelled();
  wait.end();
  if (cancelled) {
    platform::messageBox("操作已被用户取消。", "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Information);
    return;
  }
  // The file is written: a log that cannot be written does not make the
  // export a failure.
  if (ok) QzLogStored(29, "“" + title + "”导出：“" + target.path + "”");
}
