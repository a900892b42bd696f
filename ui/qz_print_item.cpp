/*
 * Converts form items between their fields and one stored row each, and cuts an item's printed
 * text into lines. Load and LoadAll read rows and pass them to FromSysCs, which resets the item
 * first so that a short value leaves defaults behind. Save goes the other way through ToSysCs,
 * whose number order must stay the one FromSysCs reads.
 */
#include "ui/qz_print_item.h"

#include "foundation/qz_file_helper.h"
#include "foundation/qz_sys_cs.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}

}  // namespace

void CQzPrintItem::Reset() {
  LOGFONT lf;
  CQzFileHelper().GetDefaultFont(lf);
  m_strName.clear();
  m_strText.clear();
  m_nNumber = 0;
  m_nX = 0;
  m_nY = 0;
  m_nHeight = lf.lfHeight;
  m_nWeight = lf.lfWeight;
  m_nItalic = lf.lfItalic;
  m_nUnderline = lf.lfUnderline;
  m_nWidth = 0;
  m_strFace = lf.lfFaceName;
}

void CQzPrintItem::FromSysCs(const CQzSysCs& row) {
  Reset();
  m_nNumber = row.m_nCsN;
  m_strName = row.m_strCsNa;
  // The sixth number packs width and underline; when it is missing the
  // item keeps the default width and underline.
  int sixth = 10 * m_nWidth + m_nUnderline;
  // Stored order, the same as in ToSysCs. The loop writes through these pointers at once, so "100
  // 200" sets x and y and leaves the other four at their defaults.
  int* const fields[6] = {&m_nX, &m_nY, &m_nHeight, &m_nWeight, &m_nItalic, &sixth};
  // Stored values lose their trailing blanks when read, so a number is read
  // whether or not a blank follows it.
  std::string_view rest = skipBlanks(row.m_strCsVal);
  int read = 0;
  while (read < 6 && !rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    int value = 0;
    // A word that is no number ends the reading with read below 6, so the face keeps its default
    // too.
    if (!platform::text::parseInt(rest.substr(0, end), value)) break;
    *fields[read++] = value;
    rest = skipBlanks(rest.substr(end));
  }
  if (read == 6 && !rest.empty()) m_strFace = std::string(rest);
  // 201 gives width 20 and underline 1, so the underline has to stay a single digit.
  m_nWidth = sixth / 10;
  m_nUnderline = sixth % 10;
}

void CQzPrintItem::ToSysCs(CQzSysCs& row) const {
  using platform::text::formatInt;
  row.m_nCsN = m_nNumber;
  row.m_strCsNa = m_strName;
  row.m_strCsVal = formatInt(m_nX) + " " + formatInt(m_nY) + " " + formatInt(m_nHeight) + " " +
                   formatInt(m_nWeight) + " " + formatInt(m_nItalic) + " " +
                   formatInt(m_nUnderline + 10LL * m_nWidth) + " " + m_strFace;
}

int CQzPrintItem::Load(int kind, int number, platform::db::Database* db) {
  CQzSysCs row;
  const int found = CQzSysCs().Read(kind, number, row, db);
  FromSysCs(row);
  return found;
}

int CQzPrintItem::LoadAll(int kind, std::vector<CQzPrintItem>& items,
                          platform::db::Database* db) {
  std::vector<CQzSysCs> rows;
  CQzSysCs().ReadAll(kind, rows, db);
  for (const CQzSysCs& row : rows) {
    if (row.m_nCsN <= 0) continue;  // the paper row and anything before it
    CQzPrintItem item;
    item.FromSysCs(row);
    items.push_back(item);
  }
  return static_cast<int>(items.size());
}

void CQzPrintItem::Save(int kind, platform::db::Database* db) const {
  CQzSysCs row;
  ToSysCs(row);
  // ToSysCs leaves the kind alone because an item does not hold it, so it is set before the
  // insert.
  row.m_nCs = kind;
  CQzSysCs().Insert(row, db, 0);
}

int CQzPrintItem::SplitLines(std::vector<std::string>& lines) const {
  lines.clear();
  std::string_view rest = PrintedText();
  int width = m_nWidth;
  if (width <= 0) width = platform::text::gbkWidth(rest);
  // At width 1 a two-byte character would never fit, cut could stay 0 and the loop would not end.
  if (width <= 1) width = 2;  // room for one Chinese character
  while (platform::text::gbkWidth(rest) > width) {
    const std::size_t cut = platform::text::byteOffsetAtWidth(rest, width);
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
  }
  lines.emplace_back(rest);
  return static_cast<int>(lines.size());
}
