/*
 * Prints a list control as a ruled table over as many pages as its items need, using layout values
 * kept in the database. A setup object starts with defaults, Load overlays the rows of its key,
 * and Save writes back the texts plus whatever differs from the defaults. A print job has three
 * stages that depend on each other in order: OnPreparePrinting loads the setup, copies the columns
 * and fixes the rows per page, OnBeginPrinting converts lengths into device pixels, and OnPrint
 * draws one page from them. QzRunListPrint chooses between the setup dialog and a job.
 */
#include "ui/qz_list_print.h"

#include <QHeaderView>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>

#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_file_helper.h"
#include "foundation/qz_number.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "ui/qz_font_dlg.h"
#include "ui/qz_list_page_dlg.h"

namespace {

using platform::text::formatInt;

// The value of member m (0..13, 13 the face) of a font, as stored.
std::string fontMember(const LOGFONT& lf, int m) {
  // The case numbers are part of the stored codes and must agree with setFontMember, or rows
  // already saved would be read into other members.
  switch (m) {
    case 0: return formatInt(lf.lfHeight);
    case 1: return formatInt(lf.lfWidth);
    case 2: return formatInt(lf.lfEscapement);
    case 3: return formatInt(lf.lfOrientation);
    case 4: return formatInt(lf.lfWeight);
    case 5: return formatInt(lf.lfItalic);
    case 6: return formatInt(lf.lfUnderline);
    case 7: return formatInt(lf.lfStrikeOut);
    case 8: return formatInt(lf.lfCharSet);
    case 9: return formatInt(lf.lfOutPrecision);
    case 10: return formatInt(lf.lfClipPrecision);
    case 11: return formatInt(lf.lfQuality);
    case 12: return formatInt(lf.lfPitchAndFamily);
    default: return lf.lfFaceName;
  }
}

void setFontMember(LOGFONT& lf, int m, const std::string& value) {
  const int n = StrToInt(value);
  const auto byte = static_cast<unsigned char>(n);
  switch (m) {
    case 0: lf.lfHeight = n; break;
    case 1: lf.lfWidth = n; break;
    case 2: lf.lfEscapement = n; break;
    case 3: lf.lfOrientation = n; break;
    case 4: lf.lfWeight = n; break;
    case 5: lf.lfItalic = byte; break;
    case 6: lf.lfUnderline = byte; break;
    case 7: lf.lfStrikeOut = byte; break;
    case 8: lf.lfCharSet = byte; break;
    case 9: lf.lfOutPrecision = byte; break;
    case 10: lf.lfClipPrecision = byte; break;
    case 11: lf.lfQuality = byte; break;
    case 12: lf.lfPitchAndFamily = byte; break;
    default: lf.lfFaceName = value; break;
  }
}

// The integer members of the record by code (texts and fonts apart).
std::vector<std::pair<int, int*>> numberFields(CQzListPageSetup& s) {
  // The pointers lead into s itself and are valid only while it lives. The order is the same for
  // any object, so Save can compare entry i of two lists.
  return {{0, &s.m_heights[0]}, {1, &s.m_heights[1]}, {2, &s.m_heights[2]},
          {3, &s.m_heights[3]}, {20, &s.m_nLeft},     {21, &s.m_nTop},
          {22, &s.m_nRight},    {23, &s.m_nBottom},   {30, &s.m_nWidth},
          {31, &s.m_nLength},   {40, &s.m_colors[0]}, {41, &s.m_colors[1]},
          {42, &s.m_colors[2]}, {43, &s.m_colors[3]}, {50, &s.m_nOrientation}};
}

// Pixels per 0.1 mm for a resolution, with 1 mm counted as 0.03937824 inch.
double perTenthMm(int dpi) { return dpi * 0.003937824; }

}  // namespace

// ---- CQzListPageSetup ---------------------------------------------------------

LOGFONT CQzListPageSetup::DefaultFont(int which) {
  LOGFONT lf;
  CQzFileHelper().GetDefaultFont(lf);
  if (which == 0) {
    lf.lfHeight = 22;
    lf.lfFaceName = "黑体";
  } else if (which == 1 || which == 2) {
    lf.lfFaceName = "楷体_GB2312";
  }
  return lf;
}

CQzListPageSetup::CQzListPageSetup() {
  for (int i = 0; i < 4; ++i) m_fonts[static_cast<size_t>(i)] = DefaultFont(i);
}

void CQzListPageSetup::Load(platform::db::Database* db) {
  QZ_Dbset rs(1, 0, 1, db);
  // Both columns are unnamed expressions, which Jet names by position starting at Expr1000;
  // another expression in front would shift these names.
  rs.m_strLongName[0] = "Expr1000";
  rs.m_strTextName[0] = "Expr1001";
  rs.Open("Select Val(CsNA),RTrim(CsVal) From SysCsTab Where Cs=9002 And CsN=" +
          formatInt(m_nKey));
  auto fields = numberFields(*this);
  while (!rs.IsEOF()) {
    const int code = static_cast<int>(rs.m_lValue[0]);
    const std::string& value = rs.m_strValue[0];
    // Code 213 gives font 213 / 100 - 1 = 1, the head's, and member 213 % 100 = 13, the face. A
    // code such as 114 fails the remainder test, matches nothing in the number list either and is
    // ignored.
    if (code == 10) m_strTitle = value;
    else if (code == 11) m_strHead = value;
    else if (code == 12) m_strFoot = value;
    else if (code >= 100 && code <= 413 && code % 100 <= 13)
      setFontMember(m_fonts[static_cast<size_t>(code / 100 - 1)], code % 100, value);
    else
      for (auto& [c, member] : fields)
        if (c == code) *member = StrToInt(value);
    rs.MoveNext();
  }
  // The exchange waits for the end of the loop because the rows come in no fixed order and the
  // orientation may arrive after the width. RowsPerPage and OnBeginPrinting then see the page as
  // printed.
  if (m_nOrientation != 0) std::swap(m_nWidth, m_nLength);
}

void CQzListPageSetup::Save(platform::db::Database* db) const {
  // A right margin of 250 gets a row with code 22, one of 200 gets none. Changing a default in the
  // class therefore also changes every saved setup that has no row for it.
  const CQzListPageSetup defaults;
  CQzListPageSetup self = *this;
  auto mine = numberFields(self);
  auto base = numberFields(const_cast<CQzListPageSetup&>(defaults));
  const std::string key = formatInt(m_nKey);
  const std::string insert = "Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9002," + key + ",'";
  auto row = [&](int code, const std::string& value) {
    db->execute(insert + formatInt(code) + "'," + SqlQuote(value) + ")");
  };

  platform::db::Transaction transaction(*db);
  db->execute("Delete From SysCsTab Where Cs=9002 And CsN=" + key);
  for (size_t i = 0; i < mine.size(); ++i)
    if (*mine[i].second != *base[i].second) row(mine[i].first, formatInt(*mine[i].second));
  // The title needs its row even when empty: QzRunListPrint presets the request's title before
  // Load, and without a row that title would come back.
  row(10, m_strTitle);
  row(11, m_strHead);
  row(12, m_strFoot);
  for (int f = 0; f < 4; ++f)
    for (int m = 0; m <= 13; ++m) {
      const std::string value = fontMember(m_fonts[static_cast<size_t>(f)], m);
      if (value != fontMember(defaults.m_fonts[static_cast<size_t>(f)], m))
        row(100 * (f + 1) + m, value);
    }
  transaction.commit();
}

// ---- Texts ----------------------------------------------------------------------

std::string QzExpandPageText(const std::string& text, int page, int pages) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' takes just one character with it: with 5 pages "%12" becomes "52", and "%%" gives "%".
    // Stepping inside the test stops a final '%' from reading past the text.
    if (++i >= text.size()) break;
    if (text[i] == '0') out += formatInt(page);
    else if (text[i] == '1') out += formatInt(pages);
    else out += text[i];
  }
  return out;
}

std::vector<std::string> QzSplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find("\r\n", start);
    if (at == std::string::npos) break;
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  // The remainder is added even when empty, so "a\r\n" gives two lines. An empty head or foot text
  // thus still takes up one row's height on the page.
  lines.push_back(text.substr(start));
  return lines;
}

// ---- CQzListPrintJob --------------------------------------------------------------

int CQzListPrintJob::RowsPerPage(const CQzListPageSetup& s, int headLines, int footLines) {
  // With the default setup and one head and one foot line, this is 2970 - 200 - 200 - 80 - 80 -
  // 120 - 80 = 2210, the last 80 being the caption row. At 80 a row, 27 body rows fit.
  const int rest = s.m_nLength - s.m_nTop - s.m_nBottom - headLines * s.m_heights[1] -
                   footLines * s.m_heights[2] - s.m_heights[0] - s.m_heights[3];
  if (s.m_heights[3] <= 0 || rest < s.m_heights[2] || rest < s.m_heights[3]) return 0;
  return rest / s.m_heights[3];
}

int CQzListPrintJob::PageCount(int items, int perPage) {
  // An empty list still gets one page. Otherwise the division rounds up: at 27 a page, 54 items
  // need 2 pages and 55 need 3.
  if (perPage <= 0 || items <= 0) return 1;
  return (items - 1) / perPage + 1;
}

bool CQzListPrintJob::OnPreparePrinting(platform::PrintInfo* pInfo) {
  if (!m_pDb || !m_pList) return false;
  // The title set by the caller is only a fallback, since Load overwrites it when the key has a
  // saved title row.
  m_setup.Load(m_pDb);

  m_widths.clear();
  m_aligns.clear();
  m_captions.clear();
  QStandardItemModel* model = m_pList->model();
  for (int c = 0; c < m_pList->GetColumnCount(); ++c) {
    m_widths.push_back(m_pList->GetColumnWidth(c));
    const QStandardItem* header = model->horizontalHeaderItem(c);
    m_captions.push_back(platform::text::cutToWidth(
        header ? header->text().toStdString() : std::string(), 254));
    const Qt::Alignment a = header ? header->textAlignment() : Qt::AlignLeft;
    m_aligns.push_back((a & Qt::AlignRight) ? 1 : (a & Qt::AlignHCenter) ? 2 : 0);
  }
  m_headLines = QzSplitCrLf(m_setup.m_strHead);
  m_footLines = QzSplitCrLf(m_setup.m_strFoot);

  m_nRowsPerPage = RowsPerPage(m_setup, static_cast<int>(m_headLines.size()),
                               static_cast<int>(m_footLines.size()));
  if (m_nRowsPerPage <= 0) {
    platform::messageBox(kTooShort, "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
  }
  m_nPages = PageCount(m_pList->GetItemCount(), m_nRowsPerPage);
  pInfo->minPage = 1;
  pInfo->maxPage = m_nPages;

  // The printer is asked for the paper as chosen, turned for landscape.
  int width = m_setup.m_nWidth, length = m_setup.m_nLength;
  // Load has already exchanged the two for landscape. Exchanging the local copies again restores
  // the chosen size, so 2970 by 2100 goes out as 2100 by 2970 beside the orientation.
  if (m_setup.m_nOrientation == 1) std::swap(width, length);
  std::array<int, 10> record = {width,          length,         0,
                                0,              m_setup.m_nLeft, m_setup.m_nTop,
                                m_setup.m_nRight, m_setup.m_nBottom, m_setup.m_nOrientation,
                                0};
  if (!QzGetApp().GetPrinterDC(record)) return false;
  return DoPreparePrinting(pInfo);
}

void CQzListPrintJob::OnBeginPrinting(platform::DrawContext* pDC, platform::PrintInfo*) {
  // At 600 dpi one unit of 0.1 mm is about 2.363 pixels, so a row height of 80 becomes 189 once
  // cut to whole pixels. The two directions are scaled apart because their resolutions can differ.
  const double sx = perTenthMm(pDC->logPixelsX());
  const double sy = perTenthMm(pDC->logPixelsY());
  const int ox = QzGetApp().GetPrintOffsetX();
  const int oy = QzGetApp().GetPrintOffsetY();
  for (size_t i = 0; i < 4; ++i) {
    m_px[i] = static_cast<int>(m_setup.m_heights[i] * sy);
    // Heights are vertical: hundredths of an inch at the vertical resolution.
    m_fontPx[i] = static_cast<int>(m_setup.m_fonts[i].lfHeight * pDC->logPixelsY() * 0.01);
  }
  // Device coordinates start at the printable area's top left corner. The
  // right and bottom margins are measured from the paper's edge, so the
  // page's extent is the paper less the unprintable left and top edges:
  // whatever the printer cannot print on the right and bottom does not move
  // the table.
  m_left = static_cast<int>((m_setup.m_nLeft - ox) * sx);
  m_top = static_cast<int>((m_setup.m_nTop - oy) * sy);
  m_right = static_cast<int>(m_setup.m_nRight * sx);
  m_bottom = static_cast<int>(m_setup.m_nBottom * sy);
  m_pageWidth = static_cast<int>((m_setup.m_nWidth - ox) * sx);
  m_pageLength = static_cast<int>((m_setup.m_nLength - oy) * sy);

  long long sum = 0;
  for (int w : m_widths) sum += w;
  // Columns share the space between the margins by proportion: widths 100 and 300 over 2000 pixels
  // become 500 and 1500. Shares are rounded down, so a few pixels may remain at the right. The
  // test avoids dividing by zero.
  if (sum > 0) {
    const long long space = m_pageWidth - m_right - m_left;
    for (int& w : m_widths) w = static_cast<int>(space * w / sum);
  }
}

void CQzListPrintJob::OnPrint(platform::DrawContext* pDC, platform::PrintInfo* pInfo) {
  const int page = pInfo->currentPage;
  const int n = m_nRowsPerPage;
  const int w = pDC->pixelsPerQuarterMm();
  const int right = m_pageWidth - m_right;
  auto font = [&](size_t i) {
    platform::FontSpec spec = QzFontSpecOf(m_setup.m_fonts[i]);
    spec.height = m_fontPx[i];
    spec.width = static_cast<int>(m_setup.m_fonts[i].lfWidth * pDC->logPixelsX() * 0.01);
    return spec;
  };

  pDC->save();
  pDC->setUnits(platform::Units::Pixels);
  pDC->setBkColor(platform::rgb(255, 255, 255));

  // Title.
  pDC->setFont(font(0));
  pDC->setTextColor(static_cast<platform::ColorRef>(m_setup.m_colors[0]));
  pDC->setTextAlign(platform::align::Top | platform::align::Center);
  // The x position is the middle between the margins, as the right edge lies at m_pageWidth -
  // m_right. Vertically, half the spare height goes above the text: a 283 pixel row with a 132
  // pixel font starts 75 down.
  pDC->textOutClipped((m_pageWidth + m_left - m_right) / 2, m_top + (m_px[0] - m_fontPx[0]) / 2,
                      {m_left, m_top, right, m_top + m_px[0]}, m_setup.m_strTitle, true);
  int y = m_top + m_px[0];

  // Head lines.
  pDC->setFont(font(1));
  pDC->setTextColor(static_cast<platform::ColorRef>(m_setup.m_colors[1]));
  pDC->setTextAlign(platform::align::Top | platform::align::Left);
  for (const std::string& line : m_headLines) {
    pDC->textOutClipped(m_left, y + (m_px[1] - m_fontPx[1]) / 2, {m_left, y, right, y + m_px[1]},
                        QzExpandPageText(line, page, m_nPages), false);
    y += m_px[1];
  }

  // The table's frame and rules.
  const int T = y;
  // One row more than n, for the captions. The whole grid is ruled even when the last page has
  // fewer items.
  const int H = (n + 1) * m_px[3];
  pDC->setPen(platform::PenStyle::Solid, w, 0);
  // The outer frame runs w outside the table's edges and the inner one along them, leaving only
  // the rules in between to the loops.
  pDC->frameRect({m_left - w, T - w, right + w, T + H + w}, 0, w);
  pDC->frameRect({m_left, T, right, T + H}, 0, w);
  for (int i = 1; i <= n; ++i) pDC->drawLine(m_left, T + i * m_px[3], right, T + i * m_px[3]);
  int x = m_left;
  for (int cw : m_widths) {
    x += cw;
    if (x < right) pDC->drawLine(x, T, x, T + H);
  }

  // Caption row and rows.
  pDC->setFont(font(3));
  pDC->setTextColor(static_cast<platform::ColorRef>(m_setup.m_colors[3]));
  auto cell = [&](int left, int width, int row, int align, const std::string& text) {
    const int top = T + row * m_px[3];
    const platform::Rect inset{left + w + 4, top + w, left + width - 5, top + m_px[3] - w - 4};
    int tx = inset.left;
    int flags = platform::align::Left;
    if (align == 1) {
      tx = inset.right;
      flags = platform::align::Right;
    } else if (align == 2) {
      tx = (inset.left + inset.right) / 2;
      flags = platform::align::Center;
    }
    pDC->setTextAlign(platform::align::Top | flags);
    pDC->textOutClipped(tx, inset.top + (m_px[3] - m_fontPx[3]) / 2, inset, text, true);
  };
  const int items = m_pList ? m_pList->GetItemCount() : 0;
  x = m_left;
  for (size_t c = 0; c < m_widths.size(); ++c) {
    const int cw = m_widths[c];
    cell(x, cw, 0, 2, m_captions[c]);
    // Items run on across pages: with 27 rows, page 2 covers items 27 to 53. The second test ends
    // the column at the list's last item, and j + 1 skips the caption row.
    for (int j = 0; j < n && j + (page - 1) * n < items; ++j)
      cell(x, cw, j + 1, m_aligns[c],
           m_pList->GetItemText(j + (page - 1) * n, static_cast<int>(c)));
    x += cw;
  }

  // Foot lines: clipped to their row and the left margin, not on the right.
  pDC->setFont(font(2));
  pDC->setTextColor(static_cast<platform::ColorRef>(m_setup.m_colors[2]));
  pDC->setTextAlign(platform::align::Top | platform::align::Left);
  // The outer frame reaches w below the table, so the foot lines start a further w down to stay
  // clear of it.
  y = T + H + 2 * w;
  for (const std::string& line : m_footLines) {
    pDC->textOutClipped(m_left, y + (m_px[2] - m_fontPx[2]) / 2,
                        {m_left, y, std::max(m_pageWidth, right) + 10000, y + m_px[2]},
                        QzExpandPageText(line, page, m_nPages), false);
    y += m_px[2];
  }
  pDC->restore();
}

// ---- The list's commands ------------------------------------------------------------

void QzRunListPrint(const QzListPrintRequest& request) {
  if (!request.list || !request.db) return;
  if (request.command == qz_list_cmd::kPageSetup) {
    CQzListPageDlg dlg(request.db, request.key, request.title);
    dlg.DoModal();
    return;
  }
  CQzListPrintJob job;
  job.m_setup.m_nKey = request.key;
  job.m_setup.m_strTitle = request.title;
  job.m_pList = request.list;
  job.m_pDb = request.db;
  job.m_pParent = request.list->window();
  // Load can throw while the job is being prepared; the error then ends the job with a message
  // instead of reaching the caller.
  try {
    job.Print(static_cast<unsigned>(request.command));
  } catch (const platform::db::Error& e) {
    platform::messageBox(e.message(), "", platform::MsgButtons::Ok, platform::MsgIcon::Error);
  }
}
