/*
 * Keeps a page setup in three tables: QZPAGESET for 19 numbers, QZFONT for four fonts and
 * FIELDWIDTH for column widths. Rows are found by a flag and a trimmed field mode. The constant
 * column lists serve the queries, inserts and table definitions alike, so their order has to match
 * pageValues and the font code in Load and Save. Load falls back to Reset when the page row is
 * missing. Save checks the text widths first and then replaces the rows of its key in one
 * transaction.
 */
#include "ui/qz_page_setup.h"

#include <array>
#include <utility>

#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_file_helper.h"
#include "foundation/qz_string.h"
#include "platform/db/error.h"
#include "platform/db/null_value.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace {

using platform::text::formatInt;

// Column lists; the key columns stand only in inserts and the definitions.
constexpr char kPageKeys[] = "nFlag,sFieldMode,";
constexpr char kPageColumns[] =
    "AllPage,SelectPage,MaxPage,FromPage,ToPage,"
    "PageRow,PageWidth,PageLength,PageLeft,PageTop,"
    "PageRight,PageBottom,PageCopies,TopicColor,HeadColor,"
    "TextColor,TailColor,OutBox,FormLine";
constexpr char kFontKeys[] = "nFlag,sFieldMode,nOrd,";
// This list ends with a comma, unlike kPageColumns, because the face column is joined on after it
// in the select, the insert and the table definition.
constexpr char kFontNumbers[] =
    "lfHeight,lfWidth,lfEscapement,lfOrientation,"
    "lfWeight,lfItalic,lfUnderline,lfStrikeOut,"
    "lfCharSet,lfOutPrecision,lfClipPrecision,"
    "lfQuality,lfPitchAndFamily,";
constexpr int kPageValues = 19;
constexpr int kFontNumberCount = 13;

std::vector<std::string> splitNames(std::string_view list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    // Empty parts are skipped, so the closing comma of kFontNumbers does not produce a fourteenth
    // name.
    if (comma > start) names.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

std::string trimBlanks(const std::string& text) { return StrTrimSet(text, " "); }

// The 19 values in column order.
std::array<int*, kPageValues> pageValues(CQzPageSetup& ps) {
  // Slots 6 and 7 are the paper's width and length, which Save exchanges by index. A new column
  // must go in at the same place here and in kPageColumns.
  return {&ps.AllPage,    &ps.SelectPage, &ps.MaxPage,    &ps.FromPage,   &ps.ToPage,
          &ps.PageRow,    &ps.PageWidth,  &ps.PageLength, &ps.PageLeft,   &ps.PageTop,
          &ps.PageRight,  &ps.PageBottom, &ps.PageCopies, &ps.TopicColor, &ps.HeadColor,
          &ps.TextColor,  &ps.TailColor,  &ps.OutBox,     &ps.FormLine};
}

std::array<int, kPageValues> pageValues(const CQzPageSetup& ps) {
  std::array<int, kPageValues> out{};
  auto ptrs = pageValues(const_cast<CQzPageSetup&>(ps));
  for (int i = 0; i < kPageValues; ++i) out[i] = *ptrs[i];
  return out;
}

void tooWide(const std::string& what, const std::string& value, int width) {
  throw platform::db::Error(platform::db::errc::kFieldTooSmall,
                            what + "“" + value + "”超过" + std::to_string(width) +
                                "个字节，无法保存。");
}

}  // namespace

CQzPageSetup::CQzPageSetup() { SetDefaults(); }

CQzPageSetup::CQzPageSetup(const CQzPageSetup& other) = default;
CQzPageSetup& CQzPageSetup::operator=(const CQzPageSetup& other) = default;

bool CQzPageSetup::operator!=(const CQzPageSetup& other) const {
  // sFieldMode is left out, so two setups with equal values count as equal whatever mode they were
  // loaded for.
  return pageValues(*this) != pageValues(other) || nWidths != other.nWidths ||
         !(lfTopic == other.lfTopic) || !(lfHead == other.lfHead) || !(lfText == other.lfText) ||
         !(lfTail == other.lfTail);
}

LOGFONT& CQzPageSetup::Font(int nOrd) {
  // The order topic, head, text, tail is also the stored nOrd, so changing it would hand saved
  // fonts to other regions. Any number outside 0 to 2 gives the tail.
  switch (nOrd) {
    case 0: return lfTopic;
    case 1: return lfHead;
    case 2: return lfText;
    default: return lfTail;
  }
}

const LOGFONT& CQzPageSetup::Font(int nOrd) const {
  return const_cast<CQzPageSetup*>(this)->Font(nOrd);
}

int& CQzPageSetup::RegionColor(int nOrd) {
  switch (nOrd) {
    case 0: return TopicColor;
    case 1: return HeadColor;
    case 2: return TextColor;
    default: return TailColor;
  }
}

int CQzPageSetup::SetWidths(int count, const int* widths) {
  if (count < 1 || widths == nullptr) return 0;
  nWidths.assign(widths, widths + count);
  return count;
}

void CQzPageSetup::SetDefaults() {
  // The column widths and the field mode are not reset here.
  AllPage = 1;
  SelectPage = 0;
  MaxPage = 5;
  FromPage = 1;
  ToPage = 1;
  PageRow = 25;
  PageWidth = 2100;
  PageLength = 2970;
  PageLeft = 200;
  PageTop = 200;
  PageRight = 200;
  PageBottom = 200;
  PageCopies = 1;
  // Black, not the desktop's text colour: a dark theme's white text would
  // print white on white paper.
  TopicColor = HeadColor = TextColor = TailColor = OutBox = FormLine = 0;
  LOGFONT def;
  CQzFileHelper().GetDefaultFont(def);
  lfTopic = lfHead = lfText = lfTail = def;
  lfTopic.lfHeight = -29;
  lfTopic.lfFaceName = "黑体";
  lfHead.lfHeight = -14;
  lfHead.lfFaceName = "楷体_GB2312";
  lfText.lfHeight = -14;
  lfTail.lfHeight = -14;
  lfTail.lfFaceName = "楷体_GB2312";
}

void CQzPageSetup::Reset(int nFlag, const std::string& fieldMode) {
  SetDefaults();
  // This comes second so that any field it leaves alone already holds a default.
  QzGetApp().GetDefaultPageSetup(nFlag, fieldMode, this);
}

std::string CQzPageSetup::FieldModeLiteral(const std::string& fieldMode) {
  // Blanks are trimmed here as they are in the SQL, because a CHAR(20) column pads the mode it
  // stores.
  return SqlQuote(trimBlanks(fieldMode));
}

void CQzPageSetup::Load(platform::db::Database* db, int nFlag, const std::string& fieldMode) {
  const std::string key =
      " WHERE nFlag=" + formatInt(nFlag) + " And Trim(sFieldMode)=" + FieldModeLiteral(fieldMode);
  // A number another program left empty reads as 0, as a stored 0 does, so
  // that neither the layout nor a later save sees the null marker.
  const auto number = [](long value) { return static_cast<int>(platform::db::orZero(value)); };
  {
    QZ_Dbset rs(kPageValues, 0, 0, db);
    const std::vector<std::string> names = splitNames(kPageColumns);
    for (int i = 0; i < kPageValues; ++i) rs.m_strLongName[i] = names[i];
    rs.Open(std::string("SELECT ") + kPageColumns + " FROM QZPAGESET" + key);
    if (rs.IsEOF()) {
      Reset(nFlag, fieldMode);
    } else {
      auto values = pageValues(*this);
      for (int i = 0; i < kPageValues; ++i) *values[i] = number(rs.m_lValue[i]);
    }
  }
  // PageCopies 0 marks a paper to be turned: a stored 2100 by 2970 is used as 2970 by 2100. Save
  // undoes this before writing, or each load and save would turn the paper again.
  if (PageCopies == 0) std::swap(PageWidth, PageLength);

  const std::vector<std::string> fontNames = splitNames(kFontNumbers);
  for (int ord = 0; ord < 4; ++ord) {
    QZ_Dbset rs(kFontNumberCount, 0, 1, db);
    for (int i = 0; i < kFontNumberCount; ++i) rs.m_strLongName[i] = fontNames[i];
    // The face is the 14th column, an unnamed expression.
    rs.m_strTextName[0] = "Expr1013";
    rs.Open(std::string("SELECT ") + kFontNumbers + "rtrim(lfFaceName) FROM QZFONT" + key +
            " AND nOrd=" + formatInt(ord));
    // A font without a row stays as it is: the one from Reset if the page row was missing too,
    // otherwise whatever the object held before Load.
    if (rs.IsEOF()) continue;
    LOGFONT& lf = Font(ord);
    const auto& v = rs.m_lValue;
    auto low = [&](long value) { return static_cast<unsigned char>(number(value) & 0xFF); };
    lf.lfHeight = number(v[0]);
    lf.lfWidth = number(v[1]);
    lf.lfEscapement = number(v[2]);
    lf.lfOrientation = number(v[3]);
    lf.lfWeight = number(v[4]);
    lf.lfItalic = low(v[5]);
    lf.lfUnderline = low(v[6]);
    lf.lfStrikeOut = low(v[7]);
    lf.lfCharSet = low(v[8]);
    lf.lfOutPrecision = low(v[9]);
    lf.lfClipPrecision = low(v[10]);
    lf.lfQuality = low(v[11]);
    lf.lfPitchAndFamily = low(v[12]);
    lf.lfFaceName = rs.m_strValue[0];
  }
  LoadWidths(db, nFlag, fieldMode);
}

void CQzPageSetup::LoadWidths(platform::db::Database* db, int nFlag,
                              const std::string& fieldMode) {
  sFieldMode = fieldMode;
  // Old widths go even if no rows follow. Each width lands at the next free position in NFIELD
  // order, so fields 0 and 2 would become entries 0 and 1; Save numbers them without gaps.
  nWidths.clear();
  QZ_Dbset rs(1, 0, 0, db);
  rs.m_strLongName[0] = "NWIDTH";
  rs.Open("SELECT NWIDTH FROM FIELDWIDTH WHERE NFLAG=" + formatInt(nFlag) +
          " AND Trim(SFIELDMODE)=" + FieldModeLiteral(fieldMode) + " ORDER BY NFIELD");
  while (!rs.IsEOF()) {
    nWidths.push_back(platform::db::orZero(rs.m_lValue[0]));
    rs.MoveNext();
  }
}

void CQzPageSetup::Save(platform::db::Database* db, int nFlag,
                        const std::string& fieldMode) const {
  if (db == nullptr) return;
  // Refused before anything is deleted, so the stored rows stay whole.
  const std::string mode = trimBlanks(fieldMode);
  // Both limits are counted in GBK bytes, not characters, so a Chinese character uses two.
  if (platform::text::gbkWidth(mode) > kFieldModeWidth) tooWide("栏目方式", mode, kFieldModeWidth);
  for (int ord = 0; ord < 4; ++ord) {
    const std::string& face = Font(ord).lfFaceName;
    if (platform::text::gbkWidth(face) > kFaceWidth) tooWide("字体", face, kFaceWidth);
  }
  const std::string flag = formatInt(nFlag);
  const std::string literal = SqlQuote(mode);
  // Rows stored under the untrimmed form of the mode go as well.
  const std::string key = " WHERE nFlag=" + flag + " AND Trim(SFIELDMODE) = " + literal;

  // The commit comes after the last width, so an error thrown on the way skips it and the deletes
  // are not kept on their own.
  platform::db::Transaction tx(*db);
  db->execute("DELETE FROM QZPAGESET" + key);
  db->execute("DELETE FROM QZFONT" + key);

  // The exchange below works on this copy, so the object keeps its turned paper. The values then
  // follow flag and mode in the order of the column lists.
  std::array<int, kPageValues> values = pageValues(*this);
  if (PageCopies == 0) std::swap(values[6], values[7]);  // the paper's own width and length
  std::string sql = std::string("INSERT INTO QZPAGESET(") + kPageKeys + kPageColumns +
                    ") VALUES(" + flag + "," + literal;
  for (int v : values) sql += "," + formatInt(v);
  db->execute(sql + ")");

  for (int ord = 0; ord < 4; ++ord) {
    const LOGFONT& lf = Font(ord);
    const long long numbers[kFontNumberCount] = {
        lf.lfHeight,     lf.lfWidth,          lf.lfEscapement,    lf.lfOrientation,
        lf.lfWeight,     lf.lfItalic,         lf.lfUnderline,     lf.lfStrikeOut,
        lf.lfCharSet,    lf.lfOutPrecision,   lf.lfClipPrecision, lf.lfQuality,
        lf.lfPitchAndFamily};
    std::string font = std::string("INSERT INTO QZFONT(") + kFontKeys + kFontNumbers +
                       "lfFaceName) VALUES(" + flag + "," + literal + "," + formatInt(ord);
    for (long long n : numbers) font += "," + formatInt(n);
    db->execute(font + "," + SqlQuote(lf.lfFaceName) + ")");
  }

  db->execute("DELETE FROM FIELDWIDTH" + key);
  // NFIELD is the entry's index from 0, which LoadWidths sorts by to get the same order back.
  for (std::size_t i = 0; i < nWidths.size(); ++i) {
    db->execute("INSERT INTO FIELDWIDTH(NFLAG,SFIELDMODE,NFIELD,NWIDTH) VALUES(" + flag + "," +
                literal + "," + formatInt(static_cast<long long>(i)) + "," +
                formatInt(nWidths[i]) + ")");
  }
  tx.commit();
}

void CQzPageSetup::CreatePageTables(platform::db::Database* db) {
  // Every comma becomes " LONG,", giving "nFlag LONG,sFieldMode LONG,AllPage LONG" and so on, and
  // then the mode's type is replaced by CHAR(20). The last name has no comma after it, so its type
  // is added in the statement below.
  const std::string page = StrReplaceAll(
      StrReplaceAll(std::string(kPageKeys) + kPageColumns, ",", " LONG,"), "sFieldMode LONG",
      "sFieldMode CHAR(20)");
  db->execute("CREATE TABLE QZPAGESET(" + page + " LONG)");
  db->execute("CREATE TABLE FIELDWIDTH(NFLAG LONG,SFIELDMODE CHAR(20),NFIELD LONG,NWIDTH LONG)");
}

void CQzPageSetup::CreateFontTable(platform::db::Database* db) {
  // The replacement works as for the page table, but the name left without a type is lfFaceName,
  // which gets CHAR(60) below.
  const std::string font =
      StrReplaceAll(StrReplaceAll(std::string(kFontKeys) + kFontNumbers + "lfFaceName", ",",
                                  " LONG,"),
                    "sFieldMode LONG", "sFieldMode CHAR(20)");
  db->execute("CREATE TABLE QZFONT(" + font + " CHAR(60))");
}
