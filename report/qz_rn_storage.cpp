// Report tables of a year data file: bbInfo (header) to bbInfo7 (catalogue),
// one reader, writer and comparer per table, and the whole-report loads and
// saves. Writers delete the report's rows of their table and insert the
// sheet's non-default rows through one prepared statement each; whole-report
// saves run as one transaction.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "foundation/dao_file.h"
#include "foundation/qz_local_path.h"
#include "platform/db/database.h"
#include "platform/db/prepared_statement.h"
#include "platform/db/row_fingerprint.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "report/qz_rn_data.h"

using platform::db::Database;
using platform::db::PreparedStatement;

namespace {

// Column widths of the report tables (GBK bytes).
constexpr int kNameWidth = 60;
constexpr int kSignatureWidth = 10;
constexpr int kPasswordWidth = 20;
constexpr int kRptNoWidth = 20;
constexpr int kSubNoWidth = 15;
constexpr int kValueWidth = 250;

// Defaults of values that the attribute table does not hold.
constexpr QzCellPair kDefLines{1, 1};
constexpr QzCellPair kDefColors{0, 0};
constexpr QzCellPair kDefPair{0, 0};
constexpr QzCellPair kDefFormat{2, 2};

std::string SubNoForStorage(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// The condition on the catalogue row of report nNo and child path subNo (the
// first parameter is the number, the second the path). A mother table's row
// has an empty path, which another program may have left NULL: that row is
// the mother's as well, so that its name and report-up number are read and
// a save replaces it instead of adding a second row beside it.
std::string CatalogueRowWhere(const std::string& subNo) {
  return subNo.empty() ? " Where nNo=? And (sSubNo='' Or sSubNo Is Null)"
                       : " Where nNo=? And sSubNo=?";
}

void BindCatalogueRow(PreparedStatement& st, int nNo, const std::string& subNo) {
  st.bind(1, nNo);
  if (!subNo.empty()) st.bind(2, subNo);
}

// Reads up to `n` integers separated by blanks ("%d %d ..."); values that
// cannot be read keep what `out` held.
void ScanInts(const std::string& text, std::int32_t* out[], int n) {
  std::string_view rest(text);
  for (int i = 0; i < n; ++i) {
    int v = 0;
    std::size_t used = 0;
    if (!platform::text::parseInt(rest, v, &used)) return;
    *out[i] = v;
    rest.remove_prefix(used);
  }
}

std::string PairText(const QzCellPair& p) {
  return platform::text::formatInt(p.first) + " " + platform::text::formatInt(p.second);
}

std::string RectText(const QzRect& r) {
  return platform::text::formatInt(r.left) + " " + platform::text::formatInt(r.top) + " " +
         platform::text::formatInt(r.right) + " " + platform::text::formatInt(r.bottom);
}

// A number column as an int: a value another program stored beyond the
// int range is taken at the range's end (brought into range later) instead
// of failing the whole load.
int SaturatedInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max()));
}

int IntOfText(const std::string& s) {
  int v = 0;
  return platform::text::parseInt(s, v) ? v : 0;
}

// Layer k (0, 1, 2) of a cell text as the text table stores it: layer 2
// ends at the third separator.
std::string Layer(const std::string& text, int k) {
  std::size_t start = 0;
  for (int i = 0; i < k; ++i) {
    const std::size_t sep = text.find(kQzrnLayerSep, start);
    if (sep == std::string::npos) return {};
    start = sep + 1;
  }
  const std::size_t end = text.find(kQzrnLayerSep, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Everything after the third separator ("" when there are fewer).
std::string ChildValue(const std::string& text) {
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t sep = text.find(kQzrnLayerSep, start);
    if (sep == std::string::npos) return {};
    start = sep + 1;
  }
  return text.substr(start);
}

// The note in pieces of 27 bytes (28 when a double-byte character
// straddles), whole characters only.
std::vector<std::string> NotePieces(const std::string& note) {
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos < note.size()) {
    const std::size_t start = pos;
    int width = 0;
    while (pos < note.size() && width <= 26) {
      width += platform::text::charWidth(note, pos);
      pos += platform::text::charLength(note, pos);
    }
    pieces.push_back(note.substr(start, pos - start));
  }
  return pieces;
}

std::string ColumnName(int col) {
  std::string s;
  int n = col;
  s.insert(s.begin(), static_cast<char>('A' + n % 26));
  while (n / 26 > 0) {
    n = n / 26 - 1;
    s.insert(s.begin(), static_cast<char>('A' + n % 26));
  }
  return s;
}

// A text column as the readers take it: without trailing blanks.
std::string Trimmed(const PreparedStatement& st, int column) {
  std::string s = st.getText(column);
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

const char* const kLayerNames[] = {"母表正文", "取数公式", "审核公式", "子表正文"};

std::string WithoutTrailingBlanks(std::string s) {
  const std::size_t end = s.find_last_not_of(' ');
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// The refusal when the report stored under the number is no longer the one
// loaded: renamed, or renumbered in the report tree and its number given to
// another report. Writing the changed tables would put this report's texts
// into the other one. Empty when the stored name is still the loaded one:
// the header's, or the mother's catalogue name, under which a mother table
// is loaded (the two differ only where another program wrote one of them).
std::string ReplacedBy(const CQzrnData& stored, const CQzrnData& saved, int nNo, Database* db) {
  const std::string name = WithoutTrailingBlanks(saved.m_strName);
  if (WithoutTrailingBlanks(stored.m_strName) == name) return {};
  PreparedStatement st(*db, "Select sNa From bbInfo7" + CatalogueRowWhere(""));
  BindCatalogueRow(st, nNo, "");
  if (st.step() && Trimmed(st, 0) == name) return {};
  return "该编号的报表已被改名或换成了另一张报表（" + stored.m_strName + "），修改失败！";
}

// The rows (axis "ny", size flag "1") or columns ("nx", "0") that the
// stored rows of report nNo show: one size row for each, the cells' texts,
// attributes and child values, and the grid points (one past the last
// cell); at most `max`.
int StoredExtent(int nNo, Database* db, const char* axis, const char* sizeFlag, int max) {
  const std::string a(axis);
  PreparedStatement st(
      *db, "Select Max(v) From (Select nxy v From bbInfo3 Where nNo=? And RTrim(sFlg)='" +
               std::string(sizeFlag) + "' Union All Select " + a +
               " From bbInfo5 Where nNo=? Union All Select " + a +
               " From bbInfo6 Where nNo=? Union All Select " + a +
               " From bbInfo4 Where nNo=? And RTrim(sFlg) In ('2','3','4','5','6')"
               " Union All Select " +
               a + "-1 From bbInfo4 Where nNo=? And RTrim(sFlg) In ('0','1'))");
  for (int i = 1; i <= 5; ++i) st.bind(i, nNo);
  if (!st.step() || st.isNull(0)) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(st.getInt64(0), 0, max));
}

// The tables of m_storedStamps, in its order: the columns a save writes
// (all but the report number) and the rows of one report; the child values
// are those of one child table.
struct QzrnStampedTable {
  const char* columns;
  int columnCount;
  const char* rows;
};
constexpr QzrnStampedTable kQzrnStamped[kQzrnStampedTables] = {
    {"sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,nColNum", 6, "bbInfo Where nNo=?"},
    {"rectBound,rectStatic,sizePaper,bIsRowFirst,nScrFact,nLpFact", 6, "bbInfo1 Where nNo=?"},
    {"sFlg,sValue", 2, "bbInfo2 Where nNo=?"},
    {"sFlg,nxy,nValue", 3, "bbInfo3 Where nNo=?"},
    {"sFlg,nx,ny,sValue", 4, "bbInfo4 Where nNo=?"},
    {"sFlg,nx,ny,sValue", 4, "bbInfo5 Where nNo=?"},
    {"nx,ny,sValue", 3, "bbInfo6 Where nNo=? And sSubNo=?"},
    {"SVAR,SEXP,SNOTE,NTYPE", 4, "QZVAR Where nSoft=3 And nNo=?"},
};
enum : unsigned {
  kStampHeader = 1u << 0,
  kStampPage = 1u << 1,
  kStampBreaks = 1u << 2,
  kStampSizes = 1u << 3,
  kStampAttributes = 1u << 4,
  kStampTexts = 1u << 5,
  kStampChild = 1u << 6,
  kStampVariables = 1u << 7,
};
constexpr int kStampChildTable = 6;

// A fingerprint of every column of the table's rows of the report, in the
// order they were stored. The child values of a mother table (no child path)
// have none: "".
std::string StampOfTable(Database* db, int table, int nNo, const std::string& subNo) {
  if (table == kStampChildTable && subNo.empty()) return {};
  const QzrnStampedTable& t = kQzrnStamped[table];
  PreparedStatement st(*db,
                       std::string("Select ") + t.columns + " From " + t.rows + " Order By rowid");
  st.bind(1, nNo);
  if (table == kStampChildTable) st.bind(2, subNo);
  return platform::db::FingerprintRows(st, t.columnCount);
}

}  // namespace

// ---------------------------------------------------------------- readers

bool CQzrnData::ReadHeaderRow(int nNo, Database* db) {
  PreparedStatement st(*db,
                       "Select sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,"
                       "nColNum From bbInfo Where nNo=?");
  st.bind(1, nNo);
  if (!st.step()) return false;
  m_strName = Trimmed(st, 0);
  m_strSignature = Trimmed(st, 1);
  m_strWritePsd = Trimmed(st, 2);
  m_strReadPsd = Trimmed(st, 3);
  // The counts are stored negative; either sign is read. A count that is
  // no number of rows or columns (none, zero, text, or beyond the largest
  // sheet: written by another program) is taken from the stored cells, so
  // that the report neither opens empty nor at the largest size and a save
  // does not write that size over its cells and child tables.
  const auto count = [&st](int column, int max) {
    if (st.isNull(column)) return 0;
    const std::int64_t v = st.getInt64(column);
    if (v == std::numeric_limits<std::int64_t>::min()) return 0;
    const std::int64_t n = std::llabs(v);
    return n <= max ? static_cast<int>(n) : 0;
  };
  m_nRows = count(4, kQzrnMaxRows);
  m_nCols = count(5, kQzrnMaxCols);
  if (m_nRows == 0) m_nRows = StoredExtent(nNo, db, "ny", "1", kQzrnMaxRows);
  if (m_nCols == 0) m_nCols = StoredExtent(nNo, db, "nx", "0", kQzrnMaxCols);
  m_strTitle = m_strName;
  return true;
}

bool CQzrnData::ReadPageRow(int nNo, Database* db) {
  PreparedStatement st(*db,
                       "Select rectBound,rectStatic,sizePaper,bIsRowFirst,nScrFact,"
                       "nLpFact From bbInfo1 Where nNo=?");
  st.bind(1, nNo);
  if (!st.step()) return false;
  m_nPrintFlags = SaturatedInt(st.getInt64(3));
  m_nScrFact = SaturatedInt(st.getInt64(4));
  m_nLpFact = SaturatedInt(st.getInt64(5));
  std::int32_t* bound[] = {&m_rectBound.left, &m_rectBound.top, &m_rectBound.right, &m_rectBound.bottom};
  ScanInts(st.getText(0), bound, 4);
  std::int32_t* fixed[] = {&m_rectStatic.left, &m_rectStatic.top, &m_rectStatic.right, &m_rectStatic.bottom};
  ScanInts(st.getText(1), fixed, 4);
  std::int32_t* paper[] = {&m_sizePaper.cx, &m_sizePaper.cy};
  ScanInts(st.getText(2), paper, 2);
  m_nCurCol = m_nCurRow = m_nTextFirst = m_nCaretPos = m_nSelMode = 0;
  m_rectSel = QzRect{0, 0, 0, 0};
  m_nSelStart = m_nSelEnd = 0;
  if (m_nPrintFlags / 2 != 0) std::swap(m_sizePaper.cx, m_sizePaper.cy);
  return true;
}

int CQzrnData::ReadBreakRows(int nNo, Database* db) {
  m_colBreaks.clear();
  m_rowBreaks.clear();
  m_selAreas.clear();
  PreparedStatement st(*db, "Select sFlg,sValue From bbInfo2 Where nNo=?");
  st.bind(1, nNo);
  int n = 0;
  while (st.step()) {
    const int v = IntOfText(Trimmed(st, 1));
    (Trimmed(st, 0) == "0" ? m_colBreaks : m_rowBreaks).push_back(v);
    ++n;
  }
  return n;
}

int CQzrnData::ReadSizeRows(int nNo, Database* db) {
  m_rowHeights.resize(static_cast<std::size_t>(m_nRows));
  m_colWidths.resize(static_cast<std::size_t>(m_nCols));
  PreparedStatement st(*db, "Select sFlg,nxy,nValue From bbInfo3 Where nNo=?");
  st.bind(1, nNo);
  int n = 0;
  while (st.step()) {
    ++n;
    const std::int64_t xy = st.getInt64(1);
    if (xy <= 0) continue;
    const std::int32_t value = SaturatedInt(st.getInt64(2));
    if (Trimmed(st, 0) == "1") {
      if (xy <= m_nRows) m_rowHeights[static_cast<std::size_t>(xy - 1)] = value;
    } else if (xy <= m_nCols) {
      m_colWidths[static_cast<std::size_t>(xy - 1)] = value;
    }
  }
  return n;
}

int CQzrnData::ReadAttributeRows(int nNo, Database* db) {
  const std::size_t cells = static_cast<std::size_t>(m_nRows) * static_cast<std::size_t>(m_nCols);
  const std::size_t points = static_cast<std::size_t>(m_nRows + 1) * static_cast<std::size_t>(m_nCols + 1);
  m_gridLines.assign(points, kDefLines);
  m_gridColors.assign(points, kDefColors);
  m_cellBkColors.assign(cells, kQzrnBkColor);
  m_cellAligns.assign(cells, kDefPair);
  m_spanStarts.assign(cells, kDefPair);
  m_spanEnds.assign(cells, kDefPair);
  m_cellFormats.assign(cells, kDefFormat);
  m_strNote.clear();
  // The rows in the order of nx, then ny (sorted here, which keeps the
  // table's order among equal keys).
  struct Row {
    std::int64_t nx, ny;
    std::string flag, value;
  };
  std::vector<Row> rows;
  {
    PreparedStatement st(*db, "Select sFlg,nx,ny,sValue From bbInfo4 Where nNo=?");
    st.bind(1, nNo);
    while (st.step()) rows.push_back({st.getInt64(1), st.getInt64(2), Trimmed(st, 0), Trimmed(st, 3)});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.nx != b.nx ? a.nx < b.nx : a.ny < b.ny; });
  const std::string pieceEnd = std::string(" ") + kQzrnQuote;
  for (Row& row : rows) {
    const std::string& flag = row.flag;
    if (flag.empty()) continue;
    std::string& value = row.value;
    if (flag[0] == '7') {
      for (std::size_t p; (p = value.find(pieceEnd)) != std::string::npos;) value.erase(p, 2);
      m_strNote += value;
      continue;
    }
    const std::int64_t x = row.nx - 1;
    const std::int64_t y = row.ny - 1;
    QzCellPair pair;
    std::int32_t* two[] = {&pair.first, &pair.second};
    if (flag[0] == '0' || flag[0] == '1') {
      if (x < 0 || y < 0 || x > m_nCols || y > m_nRows) continue;
      const std::size_t idx = static_cast<std::size_t>(PointIndex(static_cast<int>(x), static_cast<int>(y)));
      pair = flag[0] == '0' ? m_gridLines[idx] : m_gridColors[idx];
      ScanInts(value, two, 2);
      (flag[0] == '0' ? m_gridLines : m_gridColors)[idx] = pair;
      continue;
    }
    if (x < 0 || y < 0 || x >= m_nCols || y >= m_nRows) continue;
    const std::size_t idx = static_cast<std::size_t>(CellIndex(static_cast<int>(x), static_cast<int>(y)));
    std::vector<QzCellPair>* target = nullptr;
    switch (flag[0]) {
      case '2': {
        std::int32_t* one[] = {&m_cellBkColors[idx]};
        ScanInts(value, one, 1);
        continue;
      }
      case '3': target = &m_cellAligns; break;
      case '4': target = &m_spanStarts; break;
      case '5': target = &m_spanEnds; break;
      case '6': target = &m_cellFormats; break;
      default: continue;
    }
    pair = (*target)[idx];
    ScanInts(value, two, 2);
    (*target)[idx] = pair;
  }
  return static_cast<int>(rows.size());
}

void CQzrnData::ReadTextRows(int nNo, Database* db) {
  // Layers 0, 1 and 2 of every cell, each joined from its rows in the order
  // the table gives them; read in one pass over the report's rows.
  const std::size_t cells = static_cast<std::size_t>(m_nRows) * static_cast<std::size_t>(m_nCols);
  std::vector<std::string> layers(cells * 3);
  PreparedStatement st(*db, "Select sFlg,nx,ny,sValue From bbInfo5 Where nNo=?");
  st.bind(1, nNo);
  while (st.step()) {
    const std::string flag = Trimmed(st, 0);
    if (flag.size() != 1 || flag[0] < '0' || flag[0] > '2') continue;
    const std::int64_t x = st.getInt64(1) - 1;
    const std::int64_t y = st.getInt64(2) - 1;
    if (x < 0 || y < 0 || x >= m_nCols || y >= m_nRows) continue;
    std::string value = Trimmed(st, 3);
    std::replace(value.begin(), value.end(), kQzrnQuote, '\'');
    const std::size_t cell = static_cast<std::size_t>(CellIndex(static_cast<int>(x), static_cast<int>(y)));
    layers[cell * 3 + static_cast<std::size_t>(flag[0] - '0')] += value;
  }
  m_cellTexts.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    std::string& t = m_cellTexts[i];
    t.clear();
    t.reserve(layers[i * 3].size() + layers[i * 3 + 1].size() + layers[i * 3 + 2].size() + 2);
    t += layers[i * 3];
    t += kQzrnLayerSep;
    t += layers[i * 3 + 1];
    t += kQzrnLayerSep;
    t += layers[i * 3 + 2];
  }
}

void CQzrnData::LoadSubtableCells(int nNo, const std::string& sSubNo, bool cellsOnly, Database* db) {
  const std::string subNo = SubNoForStorage(sSubNo);
  const std::size_t cells = static_cast<std::size_t>(m_nRows) * static_cast<std::size_t>(m_nCols);
  m_cellTexts.resize(cells);
  for (auto& t : m_cellTexts) {
    if (cellsOnly)
      t.clear();
    else
      t += kQzrnLayerSep;
  }
  PreparedStatement st(*db, "Select nx,ny,sValue From bbInfo6 Where nNo=? And sSubNo=?");
  st.bind(1, nNo);
  st.bind(2, subNo);
  while (st.step()) {
    const std::int64_t x = st.getInt64(0) - 1;
    const std::int64_t y = st.getInt64(1) - 1;
    if (x < 0 || y < 0 || x >= m_nCols || y >= m_nRows) continue;
    m_cellTexts[static_cast<std::size_t>(CellIndex(static_cast<int>(x), static_cast<int>(y)))] += Trimmed(st, 2);
  }
  ReadCatalogueRow(nNo, subNo, db);
}

void CQzrnData::ReadCatalogueRow(int nNo, const std::string& sSubNo, Database* db) {
  const std::string subNo = SubNoForStorage(sSubNo);
  PreparedStatement st(*db, "Select sNa,srptNo From bbInfo7" + CatalogueRowWhere(subNo));
  BindCatalogueRow(st, nNo, subNo);
  if (!st.step()) return;
  (sSubNo.empty() ? m_strName : m_strTitle) = Trimmed(st, 0);
  m_strRptNo = Trimmed(st, 1);
}

// ---------------------------------------------------------------- writers

namespace {

void DeleteRows(Database* db, const char* table, int nNo) {
  PreparedStatement del(*db, std::string("Delete From ") + table + " Where nNo=?");
  del.bind(1, nNo);
  del.execute();
}

// Replaces the catalogue row (nNo, subNo) by one with the given name and
// report-up number.
void WriteCatalogueRow(Database* db, int nNo, const std::string& subNo, const std::string& name,
                       const std::string& rptNo) {
  {
    PreparedStatement del(*db, "Delete From bbInfo7" + CatalogueRowWhere(subNo));
    BindCatalogueRow(del, nNo, subNo);
    del.execute();
  }
  PreparedStatement ins(*db, "Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,?)");
  ins.bind(1, nNo);
  ins.bind(2, subNo);
  ins.bind(3, name);
  ins.bind(4, rptNo);
  ins.execute();
}

// The stored report-up number of report nNo's mother table ("" without a
// catalogue row).
std::string MotherRptNo(Database* db, int nNo) {
  PreparedStatement st(*db, "Select srptNo From bbInfo7" + CatalogueRowWhere(""));
  BindCatalogueRow(st, nNo, "");
  return st.step() ? Trimmed(st, 0) : std::string();
}

// Cell text up to its third separator: the layers 0 to 2 that the mother
// table owns (the whole text when it has fewer separators).
std::string_view MotherLayers(const std::string& text) {
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    pos = text.find(kQzrnLayerSep, pos);
    if (pos == std::string::npos) return text;
    if (i < 2) ++pos;
  }
  return std::string_view(text).substr(0, pos);
}

// Whether two cell texts have the same layers 0 to 2 (as the text table
// would store them).
bool SameMotherLayers(const std::string& a, const std::string& b) {
  if (MotherLayers(a) == MotherLayers(b)) return true;
  for (int k = 0; k < 3; ++k)
    if (Layer(a, k) != Layer(b, k)) return false;
  return true;
}

}  // namespace

void CQzrnData::WriteHeaderRow(int nNo, Database* db, bool fromChild) {
  DeleteRows(db, "bbInfo", nNo);
  PreparedStatement ins(*db,
                        "Insert Into bbInfo(nNo,sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,nColNum) "
                        "Values(?,?,?,?,?,?,?)");
  ins.bind(1, nNo);
  ins.bind(2, m_strName);
  ins.bind(3, m_strSignature);
  ins.bind(4, m_strWritePsd);
  ins.bind(5, m_strReadPsd);
  ins.bind(6, -static_cast<std::int64_t>(std::llabs(m_nRows)));
  ins.bind(7, -static_cast<std::int64_t>(std::llabs(m_nCols)));
  ins.execute();
  // A child table's sheet holds the child's report-up number: the mother
  // row then takes the report name and keeps its own number.
  if (fromChild)
    WriteCatalogueRow(db, nNo, "", m_strName, MotherRptNo(db, nNo));
  else
    SaveSubtableNames(nNo, "", db);
}

void CQzrnData::WritePageRow(int nNo, Database* db) {
  DeleteRows(db, "bbInfo1", nNo);
  PreparedStatement ins(*db,
                        "Insert Into bbInfo1(nNo,rectBound,rectStatic,sizePaper,bIsRowFirst,nScrFact,nLpFact) "
                        "Values(?,?,?,?,?,?,?)");
  QzSize paper = m_sizePaper;
  if (m_nPrintFlags / 2 != 0) std::swap(paper.cx, paper.cy);
  ins.bind(1, nNo);
  ins.bind(2, RectText(m_rectBound));
  ins.bind(3, RectText(m_rectStatic));
  ins.bind(4, platform::text::formatInt(paper.cx) + " " + platform::text::formatInt(paper.cy));
  ins.bind(5, m_nPrintFlags);
  ins.bind(6, m_nScrFact);
  ins.bind(7, m_nLpFact);
  ins.execute();
}

void CQzrnData::WriteBreakRows(int nNo, Database* db) {
  DeleteRows(db, "bbInfo2", nNo);
  PreparedStatement ins(*db, "Insert Into bbInfo2(nNo,sFlg,sValue) Values(?,?,?)");
  ins.bind(1, nNo);
  ins.bind(2, "0");
  for (auto b : m_colBreaks) {
    ins.bind(3, platform::text::formatInt(b));
    ins.execute();
  }
  ins.bind(2, "1");
  for (auto b : m_rowBreaks) {
    ins.bind(3, platform::text::formatInt(b));
    ins.execute();
  }
}

void CQzrnData::WriteSizeRows(int nNo, Database* db) {
  DeleteRows(db, "bbInfo3", nNo);
  PreparedStatement ins(*db, "Insert Into bbInfo3(nNo,sFlg,nxy,nValue) Values(?,?,?,?)");
  ins.bind(1, nNo);
  ins.bind(2, "1");
  for (int r = 0; r < m_nRows; ++r) {
    ins.bind(3, r + 1);
    ins.bind(4, static_cast<std::size_t>(r) < m_rowHeights.size() ? m_rowHeights[static_cast<std::size_t>(r)] : 0);
    ins.execute();
  }
  ins.bind(2, "0");
  for (int c = 0; c < m_nCols; ++c) {
    ins.bind(3, c + 1);
    ins.bind(4, static_cast<std::size_t>(c) < m_colWidths.size() ? m_colWidths[static_cast<std::size_t>(c)] : 0);
    ins.execute();
  }
}

void CQzrnData::WriteAttributeRows(int nNo, Database* db) {
  DeleteRows(db, "bbInfo4", nNo);
  PreparedStatement ins(*db, "Insert Into bbInfo4(nNo,sFlg,nx,ny,sValue) Values(?,?,?,?,?)");
  ins.bind(1, nNo);
  auto put = [&](char code, int nx, int ny, const std::string& value) {
    ins.bind(2, std::string(1, code));
    ins.bind(3, nx);
    ins.bind(4, ny);
    ins.bind(5, value);
    ins.execute();
  };
  auto cellValue = [](const std::vector<QzCellPair>& v, std::size_t i, QzCellPair def) {
    return i < v.size() ? v[i] : def;
  };
  for (int i = 0; i <= m_nRows; ++i) {
    for (int j = 1; j <= m_nCols + 1; ++j) {
      const std::size_t p = static_cast<std::size_t>(PointIndex(j - 1, i));
      const QzCellPair lines = cellValue(m_gridLines, p, kDefLines);
      const QzCellPair colors = cellValue(m_gridColors, p, kDefColors);
      if (lines != kDefLines) put('0', j, i + 1, PairText(lines));
      if (colors != kDefColors) put('1', j, i + 1, PairText(colors));
      if (i < m_nRows && j <= m_nCols) {
        const std::size_t c = static_cast<std::size_t>(CellIndex(j - 1, i));
        const std::int32_t bk = c < m_cellBkColors.size() ? m_cellBkColors[c] : kQzrnBkColor;
        if (bk != kQzrnBkColor) put('2', j, i + 1, platform::text::formatInt(bk));
        const QzCellPair align = cellValue(m_cellAligns, c, kDefPair);
        if (align != kDefPair) put('3', j, i + 1, PairText(align));
        const QzCellPair start = cellValue(m_spanStarts, c, kDefPair);
        if (start != kDefPair) put('4', j, i + 1, PairText(start));
        const QzCellPair end = cellValue(m_spanEnds, c, kDefPair);
        if (end != kDefPair) put('5', j, i + 1, PairText(end));
        const QzCellPair format = cellValue(m_cellFormats, c, kDefFormat);
        if (format != kDefFormat) put('6', j, i + 1, PairText(format));
      }
    }
  }
  const std::vector<std::string> pieces = NotePieces(m_strNote);
  for (std::size_t k = 0; k < pieces.size(); ++k)
    put('7', 0, static_cast<int>(k), pieces[k] + " " + kQzrnQuote);
}

void CQzrnData::WriteTextRows(int nNo, Database* db) {
  DeleteRows(db, "bbInfo5", nNo);
  PreparedStatement ins(*db, "Insert Into bbInfo5(nNo,sFlg,nx,ny,sValue) Values(?,?,?,?,?)");
  ins.bind(1, nNo);
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nCols; ++c) {
      const std::size_t idx = static_cast<std::size_t>(CellIndex(c, r));
      if (idx >= m_cellTexts.size()) continue;
      const std::string& text = m_cellTexts[idx];
      if (text.empty()) continue;
      for (int k = 0; k < 3; ++k) {
        std::string layer = Layer(text, k);
        if (layer.empty()) continue;
        std::replace(layer.begin(), layer.end(), '\'', kQzrnQuote);
        ins.bind(2, std::string(1, static_cast<char>('0' + k)));
        ins.bind(3, c + 1);
        ins.bind(4, r + 1);
        ins.bind(5, layer);
        ins.execute();
      }
    }
  }
}

void CQzrnData::SaveSubtableCells(int nNo, const std::string& sSubNo, bool cellsOnly, Database* db) {
  const std::string subNo = SubNoForStorage(sSubNo);
  {
    PreparedStatement del(*db, "Delete From bbInfo6 Where nNo=? And sSubNo=?");
    del.bind(1, nNo);
    del.bind(2, subNo);
    del.execute();
  }
  PreparedStatement ins(*db, "Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Values(?,?,?,?,?)");
  ins.bind(1, nNo);
  ins.bind(2, subNo);
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nCols; ++c) {
      const std::size_t idx = static_cast<std::size_t>(CellIndex(c, r));
      if (idx >= m_cellTexts.size()) continue;
      const std::string value = cellsOnly ? m_cellTexts[idx] : ChildValue(m_cellTexts[idx]);
      if (value.empty()) continue;
      ins.bind(3, c + 1);
      ins.bind(4, r + 1);
      ins.bind(5, value);
      ins.execute();
    }
  }
  SaveSubtableNames(nNo, subNo, db);
}

void CQzrnData::SaveSubtableNames(int nNo, const std::string& sSubNo, Database* db) {
  const std::string subNo = SubNoForStorage(sSubNo);
  WriteCatalogueRow(db, nNo, subNo, subNo.empty() ? m_strName : m_strTitle, m_strRptNo);
}

// ---------------------------------------------------------------- comparers

bool CQzrnData::EqualHeader(const CQzrnData& o, bool withRptNo) const {
  return m_strName == o.m_strName && (!withRptNo || m_strRptNo == o.m_strRptNo) &&
         m_strSignature == o.m_strSignature && m_strWritePsd == o.m_strWritePsd &&
         m_strReadPsd == o.m_strReadPsd && m_nRows == o.m_nRows && m_nCols == o.m_nCols;
}

bool CQzrnData::EqualPage(const CQzrnData& o) const {
  return m_nPrintFlags == o.m_nPrintFlags && m_nScrFact == o.m_nScrFact && m_nLpFact == o.m_nLpFact &&
         m_rectBound == o.m_rectBound && m_rectStatic == o.m_rectStatic && m_sizePaper == o.m_sizePaper;
}

bool CQzrnData::EqualBreaks(const CQzrnData& o) const {
  return m_colBreaks == o.m_colBreaks && m_rowBreaks == o.m_rowBreaks;
}

bool CQzrnData::EqualSizes(const CQzrnData& o) const {
  return m_rowHeights == o.m_rowHeights && m_colWidths == o.m_colWidths;
}

bool CQzrnData::EqualAttributes(const CQzrnData& o) const {
  return m_nRows == o.m_nRows && m_nCols == o.m_nCols && m_gridLines == o.m_gridLines &&
         m_gridColors == o.m_gridColors && m_cellBkColors == o.m_cellBkColors &&
         m_cellAligns == o.m_cellAligns && m_spanStarts == o.m_spanStarts && m_spanEnds == o.m_spanEnds &&
         m_cellFormats == o.m_cellFormats && m_strNote == o.m_strNote;
}

bool CQzrnData::EqualTexts(const CQzrnData& o, bool motherLayersOnly) const {
  if (m_nRows != o.m_nRows || m_nCols != o.m_nCols) return false;
  if (!motherLayersOnly) return m_cellTexts == o.m_cellTexts;
  if (m_cellTexts.size() != o.m_cellTexts.size()) return false;
  for (std::size_t i = 0; i < m_cellTexts.size(); ++i)
    if (!SameMotherLayers(m_cellTexts[i], o.m_cellTexts[i])) return false;
  return true;
}

bool CQzrnData::EqualVariables(const CQzrnData& o) const { return m_vars == o.m_vars; }

// ---------------------------------------------------------------- whole reports

bool CQzrnData::LoadFromDatabase(int nNo, const std::string& sSubNo, bool cellsOnly, Database* db) {
  // The tables are read as one state of the file: another program saving
  // the report meanwhile would otherwise give a sheet taken partly from
  // before its save and partly from after it (say the old column widths
  // with the new texts), which a later save of changed tables writes back.
  platform::db::ReadTransaction read(*db);
  if (!ReadHeaderRow(nNo, db)) return false;
  if (!cellsOnly) {
    ReadPageRow(nNo, db);
    ReadBreakRows(nNo, db);
    ReadSizeRows(nNo, db);
    ReadAttributeRows(nNo, db);
    ReadTextRows(nNo, db);
  }
  if (!sSubNo.empty())
    LoadSubtableCells(nNo, sSubNo, cellsOnly, db);
  else if (!cellsOnly)
    ReadCatalogueRow(nNo, "", db);  // the report-up number, which the header save writes back
  if (!cellsOnly) {
    m_vars.items.clear();
    m_vars.nSoft = 3;
    m_vars.nNo = nNo;
    m_vars.flag = 0;
    m_vars.Load(db);
    if (m_vars.items.empty()) m_vars.SetDefault();
  } else {
    m_vars.nSoft = 3;
    m_vars.nNo = nNo;
    m_vars.flag = 0;
  }
  // The tables may come from another installation (an exchange file).
  ClampGeometry();
  return true;
}

std::string CQzrnData::CheckColumnWidths(const std::string& sSubNo, bool cellsOnly) const {
  using platform::text::gbkWidth;
  auto tooWide = [](const std::string& what, const std::string& text, int limit) {
    return what + "太长（" + std::to_string(gbkWidth(text)) + "字节，最多" + std::to_string(limit) +
           "字节），报表没有存盘。";
  };
  const std::string subNo = SubNoForStorage(sSubNo);
  if (gbkWidth(subNo) > kSubNoWidth) return tooWide("子表编号“" + subNo + "”", subNo, kSubNoWidth);
  if (gbkWidth(m_strName) > kNameWidth) return tooWide("报表名称", m_strName, kNameWidth);
  if (!subNo.empty() && gbkWidth(m_strTitle) > kNameWidth) return tooWide("子表名称", m_strTitle, kNameWidth);
  if (gbkWidth(m_strRptNo) > kRptNoWidth) return tooWide("上报编号", m_strRptNo, kRptNoWidth);
  if (gbkWidth(m_strSignature) > kSignatureWidth) return tooWide("报表标志", m_strSignature, kSignatureWidth);
  if (gbkWidth(m_strWritePsd) > kPasswordWidth) return tooWide("修改密码", m_strWritePsd, kPasswordWidth);
  if (gbkWidth(m_strReadPsd) > kPasswordWidth) return tooWide("只读密码", m_strReadPsd, kPasswordWidth);
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nCols; ++c) {
      const std::size_t idx = static_cast<std::size_t>(CellIndex(c, r));
      if (idx >= m_cellTexts.size()) continue;
      const std::string& text = m_cellTexts[idx];
      const std::string cell = "单元格" + ColumnName(c) + std::to_string(r + 1) + "的";
      if (!cellsOnly) {
        for (int k = 0; k < 3; ++k) {
          const std::string layer = Layer(text, k);
          if (gbkWidth(layer) > kValueWidth) return tooWide(cell + kLayerNames[k], layer, kValueWidth);
        }
      }
      if (!subNo.empty()) {
        const std::string value = cellsOnly ? text : ChildValue(text);
        if (gbkWidth(value) > kValueWidth) return tooWide(cell + kLayerNames[3], value, kValueWidth);
      }
    }
  }
  return {};
}

std::string CQzrnData::WriteTables(const CQzrnData* saved, bool cellsOnly, int nNo, const std::string& sSubNo,
                                   Database* db, bool childStored) {
  platform::db::Transaction tx(*db);
  // A child table saved over its loaded copy belongs to its catalogue row
  // and is laid out on the mother's rows and columns as they were loaded.
  // Another program may meanwhile have renamed or deleted the child in the
  // report tree, or inserted or deleted rows or columns of the mother
  // (carried into every child table): writing the sheet would then bring the
  // child back or put its values on the old layout, so nothing is written.
  // A child table never saved yet (childStored false) has no row to lose.
  if (saved && !sSubNo.empty()) {
    const std::string label =
        "(" + std::to_string(nNo) + ")" + saved->m_strName + "/" + SubNoForStorage(sSubNo) + "\n\n";
    if (std::string refused = saved->ChildRowRefusal(nNo, sSubNo, childStored, db);
        !refused.empty())
      return refused;
    CQzrnData stored;
    stored.ReadHeaderRow(nNo, db);
    if (stored.m_nRows != saved->m_nRows || stored.m_nCols != saved->m_nCols)
      return label + "该表和母表的栏、行数目不相等，修改失败！";
    if (const std::string other = ReplacedBy(stored, *saved, nNo, db); !other.empty())
      return label + other;
  }
  // The same for a mother table saved over its loaded copy: when another
  // window or program has meanwhile saved rows or columns inserted or
  // deleted (and carried them into the child tables), the tables that
  // differ here would be written on the old layout beside the others on the
  // new one, and the texts would no longer match the formats and the
  // children. Nothing is written.
  if (saved && sSubNo.empty())
    if (std::string refused = saved->StoredCopyRefusal(nNo, db); !refused.empty()) return refused;
  // With a child table open, its report-up number and its values (layer 3)
  // are the child's own and go to its rows below; only changes of what the
  // mother table owns rewrite the mother's tables, so that a child save
  // does not put back an older copy of them saved meanwhile elsewhere.
  const bool child = !sSubNo.empty();
  unsigned rewritten = kQzrnAllStampedTables;
  if (saved) {
    rewritten = 0;
    if (!EqualHeader(*saved, !child)) rewritten |= kStampHeader;
    if (!EqualPage(*saved)) rewritten |= kStampPage;
    if (!EqualBreaks(*saved)) rewritten |= kStampBreaks;
    if (!EqualSizes(*saved)) rewritten |= kStampSizes;
    if (!EqualAttributes(*saved)) rewritten |= kStampAttributes;
    if (!EqualTexts(*saved, child)) rewritten |= kStampTexts;
    if (child) rewritten |= kStampChild;
    if (!EqualVariables(*saved)) rewritten |= kStampVariables;
    // Each of these tables is written whole: when another window (another
    // document of the same report) or program has saved it since this copy
    // was loaded, writing it would put back the rows as loaded and lose
    // that save. Nothing is written; the tables this save leaves alone may
    // have been changed elsewhere.
    if (std::string refused = saved->ChangedElsewhereRefusal(nNo, sSubNo, rewritten, db);
        !refused.empty())
      return refused;
  }
  if (rewritten & kStampHeader) WriteHeaderRow(nNo, db, child);
  if (rewritten & kStampPage) WritePageRow(nNo, db);
  if (rewritten & kStampBreaks) WriteBreakRows(nNo, db);
  if (rewritten & kStampSizes) WriteSizeRows(nNo, db);
  if (rewritten & kStampAttributes) WriteAttributeRows(nNo, db);
  if (rewritten & kStampTexts) WriteTextRows(nNo, db);
  if (child) {
    // The child's name and report-up number, unchanged here since it was
    // loaded, are taken as the catalogue holds them now: renamed in the
    // report tree meanwhile, the table keeps its new name instead of
    // getting the loaded one back.
    if (saved && m_strTitle == saved->m_strTitle && m_strRptNo == saved->m_strRptNo)
      ReadCatalogueRow(nNo, sSubNo, db);
    SaveSubtableCells(nNo, sSubNo, cellsOnly, db);
  }
  CQzVarSet vars = m_vars;
  vars.nSoft = 3;
  vars.nNo = nNo;
  vars.flag = 0;
  if (rewritten & kStampVariables) vars.Save(db);
  // The sheet now stands for the rows it wrote; for the other tables it
  // still stands for the rows it was loaded with.
  if (saved) m_storedStamps = saved->m_storedStamps;
  TakeStoredStamps(nNo, sSubNo, rewritten, db);
  tx.commit();
  m_vars.nSoft = 3;
  m_vars.nNo = nNo;
  m_vars.flag = 0;
  return {};
}

bool CQzrnData::SaveChangedToDatabase(const CQzrnData& saved, bool changedOnly, int nNo,
                                      const std::string& sSubNo, Database* db, bool childStored) {
  const std::string problem = CheckColumnWidths(sSubNo, false);
  if (!problem.empty()) {
    platform::messageBox(problem, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return false;
  }
  const std::string refused = WriteTables(changedOnly ? &saved : nullptr, false, nNo, sSubNo, db, childStored);
  if (!refused.empty()) {
    platform::errorBox(refused);
    return false;
  }
  return true;
}

std::string CQzrnData::StoredCopyRefusal(int nNo, Database* db) const {
  const std::string label = "(" + std::to_string(nNo) + ")" + m_strName + "\n\n";
  CQzrnData stored;
  if (!stored.ReadHeaderRow(nNo, db)) return label + "源报表已不存在！";
  if (stored.m_nRows != m_nRows || stored.m_nCols != m_nCols)
    return label + "该表和母表的栏、行数目不相等，修改失败！";
  if (const std::string other = ReplacedBy(stored, *this, nNo, db); !other.empty())
    return label + other;
  return {};
}

std::string CQzrnData::ChildRowRefusal(int nNo, const std::string& sSubNo, bool childStored,
                                       Database* db) const {
  const std::string label =
      "(" + std::to_string(nNo) + ")" + m_strName + "/" + SubNoForStorage(sSubNo) + "\n\n";
  CQzrnData stored;
  bool there = stored.ReadHeaderRow(nNo, db);
  bool listed = false;
  if (there) {
    PreparedStatement st(*db, "Select Count(*) From bbInfo7 Where nNo=? And RTrim(sSubNo)=?");
    st.bind(1, nNo);
    st.bind(2, SubNoForStorage(sSubNo));
    listed = st.step() && st.getInt64(0) > 0;
  }
  if (childStored) there = there && listed;
  if (!there) return label + "源报表已不存在！";
  // A new child table whose path another program has meanwhile given to a
  // child table of its own: writing would replace that table, its name
  // and values, as the save dialog refuses for a path already taken.
  if (!childStored && listed) return label + "该子表已存在！";
  // A new child table below another one that was deleted or renumbered
  // meanwhile would be written below nothing: the tree never shows it.
  if (!childStored) {
    const std::string path = SubNoForStorage(sSubNo);
    const std::size_t cut = path.rfind('\\');
    if (cut != std::string::npos) {
      PreparedStatement st(*db, "Select Count(*) From bbInfo7 Where nNo=? And RTrim(sSubNo)=?");
      st.bind(1, nNo);
      st.bind(2, path.substr(0, cut));
      if (!st.step() || st.getInt64(0) == 0) return label + "该子表无父级！";
    }
  }
  return {};
}

const char* const kQzrnChangedElsewhereText =
    "该表在您打开之后已在别处（另一个窗口或另一个程序）被修改并存了盘。"
    "为免覆盖那些修改，本次什么也没有写，窗口中的表保持不变。\n"
    "请记下您的改动，关闭本窗口，重新打开该表后再修改并存盘。";

void CQzrnData::TakeStoredStamps(int nNo, const std::string& sSubNo, unsigned tables,
                                 Database* db) {
  for (int i = 0; i < kQzrnStampedTables; ++i)
    if (tables & (1u << i))
      m_storedStamps[static_cast<std::size_t>(i)] =
          StampOfTable(db, i, nNo, SubNoForStorage(sSubNo));
}

std::string CQzrnData::ChangedElsewhereRefusal(int nNo, const std::string& sSubNo, unsigned tables,
                                               Database* db) const {
  for (int i = 0; i < kQzrnStampedTables; ++i) {
    const std::string& loaded = m_storedStamps[static_cast<std::size_t>(i)];
    if (!(tables & (1u << i)) || loaded.empty()) continue;
    if (StampOfTable(db, i, nNo, SubNoForStorage(sSubNo)) == loaded) continue;
    const std::string child = sSubNo.empty() ? "" : "/" + SubNoForStorage(sSubNo);
    return "(" + std::to_string(nNo) + ")" + m_strName + child + "\n\n" + kQzrnChangedElsewhereText;
  }
  return {};
}

bool CQzrnData::SaveToDatabase(int nNo, const std::string& sSubNo, bool cellsOnly, Database* db) {
  const std::string problem = CheckColumnWidths(sSubNo, cellsOnly);
  if (!problem.empty()) {
    platform::messageBox(problem, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return false;
  }
  WriteTables(nullptr, cellsOnly, nNo, sSubNo, db);
  return true;
}

bool CQzrnData::LoadFromSpec(const std::string& spec, Database* db) {
  std::string root, rel;
  int nNo = 0;
  if (m_fileHelper.ParseReportPath(spec, root, nNo, rel, true) != 1) return false;
  Database own;
  Database* use = db;
  if (!root.empty()) {
    if (!OpenDaoDatabase(&own, QzLocalPath(root))) return false;
    use = &own;
  } else if (!db || !db->isOpen()) {
    return false;
  }
  if (!ReadHeaderRow(nNo, use)) return false;
  LoadSubtableCells(nNo, rel, true, use);
  return true;
}
