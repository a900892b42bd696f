#pragma once
// The report sheet: a grid of cells whose texts carry up to four layers
// (display text, fetch formula, audit formula, child-table value), per-cell
// attributes, per-grid-point lines and colours, row heights, column widths,
// the page layout, the editing position, the header texts and the report's
// formula variables, held as one value. Every storage form reads and writes
// it: report files (".RVN", ".QDX"), the report tables of a year data file,
// and the text and Excel exports.
//
// Cells are stored row-major: cell (column c, row r), both from 0, is element
// r * m_nCols + c of m_cellTexts and of every per-cell array. Grid points are
// stored row-major over (m_nRows + 1) x (m_nCols + 1). The borders of cell
// (c, r) are: left = first of point (c, r), top = second of point (c, r),
// right = first of point (c + 1, r), bottom = second of point (c, r + 1).
//
// Lengths are in tenths of a millimetre, colours are COLORREF (0x00BBGGRR).
// Texts are UTF-8 in memory; report files hold them as GBK bytes.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/qz_file_helper.h"
#include "formula/qz_var.h"

namespace platform::db {
class Database;
}
class CQzrnArchive;

// Two 32-bit integers: line styles (vertical, horizontal) of a grid point,
// alignments (horizontal, vertical), span corners (column, row) and number
// formats (minimum decimals, decimals) of a cell.
struct QzCellPair {
  std::int32_t first = 0;
  std::int32_t second = 0;
  bool operator==(const QzCellPair&) const = default;
};
// Colours of a grid point's vertical and horizontal lines.
using QzColorPair = QzCellPair;
// A cell's background colour.
using QzCellAttr = std::int32_t;

struct QzRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const QzRect&) const = default;
};

struct QzSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  bool operator==(const QzSize&) const = default;
};

// Limits of a sheet.
inline constexpr int kQzrnMaxRows = 900;
inline constexpr int kQzrnMaxCols = 60;
// Limits of the page geometry that a sheet takes from a file or a table, in
// 0.1 mm: a row or column up to 2 m (the editor sets up to 200 mm), paper
// and margins up to 9999 mm (the page setup's limit); print scale and
// screen zoom in percent.
inline constexpr int kQzrnMaxCellSize = 20000;
inline constexpr int kQzrnMaxPaper = 99990;
inline constexpr int kQzrnMinScale = 10, kQzrnMaxScale = 400;
inline constexpr int kQzrnMinZoom = 25, kQzrnMaxZoom = 200;

// The colours of a new cell: stored values, never the desktop theme's.
inline constexpr std::int32_t kQzrnTextColor = 0x000000;
inline constexpr std::int32_t kQzrnBkColor = 0xFFFFFF;
// Colour of the grid lines of a new sheet.
inline constexpr std::int32_t kQzrnGridColor = 0xC0C0C0;

// Separator of a cell text's layers; the marker of an unchanged cell in
// blocks of cell texts; the stand-in of a single quote in the report tables.
inline constexpr char kQzrnLayerSep = '\x01';

// The report tables of a year file that a save rewrites whole, each with a
// fingerprint of its stored rows (CQzrnData::m_storedStamps): the header,
// page, break, size, attribute and text rows, the open child table's
// values, and the formula variables. A set of them is one bit per table.
inline constexpr int kQzrnStampedTables = 8;
inline constexpr unsigned kQzrnAllStampedTables = (1u << kQzrnStampedTables) - 1;
// What a save refused because the report was saved elsewhere meanwhile
// says after the name of the table.
extern const char* const kQzrnChangedElsewhereText;
inline constexpr char kQzrnUnchanged = '\x03';
inline constexpr char kQzrnQuote = '\x0F';

// The signature that every report file begins with.
inline constexpr const char* kQzrnSignature = "Qzrn-> 1.0";

// Where an export goes: the chosen file and its type (0 text, 1 Excel).
struct QzrnExportTarget {
  std::string path;
  int type = 0;
  // True when the user confirmed replacing an existing file of that name.
  bool replace = false;
};
// Asks the user for the export file, proposing `title` as its name. False
// when the user cancelled. The export file dialog fills this in; an existing
// file is to be replaced only when the dialog confirmed that.
using QzrnExportChooser = std::function<bool(const std::string& title, QzrnExportTarget& target)>;
// The chooser that Export(layer) asks: the export file dialog installs
// itself here; until then exports are cancelled.
void QzrnSetExportChooser(QzrnExportChooser chooser);
const QzrnExportChooser& QzrnGetExportChooser();

class CQzrnData {
 public:
  CQzrnData();
  ~CQzrnData() = default;
  // Copies go through CopyFrom: the target keeps its own formula variables.
  CQzrnData(const CQzrnData& other);
  CQzrnData& operator=(const CQzrnData& other);

  // --- Sheet values. ---
  // Copies every member except m_vars and m_fileHelper.
  void CopyFrom(const CQzrnData& other);
  // Writes a TAB/LF block of texts into the cells from (startCol, startRow),
  // clipped to the sheet; a field that is the character 3 leaves its cell.
  // Returns the previous texts of the covered cells in the same form (3 for
  // a cell whose text did not change), so that pasting it back restores them.
  std::string PasteText(const std::string& text, int startCol, int startRow);
  // The texts of `other` over the least rectangle (left, top, right, bottom)
  // that holds every cell whose text differs from this sheet's, in block
  // form with 3 for cells that do not differ. "" when nothing differs (the
  // rectangle is then (cols - 1, rows - 1, 0, 0)) or a sheet is empty (the
  // rectangle is not touched).
  std::string GetChangedRange(const CQzrnData& other, QzRect& rect) const;

  // Index helpers (row-major). Callers pass cells and points inside the sheet.
  int CellIndex(int col, int row) const { return row * m_nCols + col; }
  int PointIndex(int col, int row) const { return row * (m_nCols + 1) + col; }
  bool IsCellInside(int col, int row) const {
    return col >= 0 && row >= 0 && col < m_nCols && row < m_nRows;
  }

  // Brings the geometry that came from outside (a report file, the report
  // tables of a data file, an exchange file) into range: sizes, paper and
  // margins within their limits and not negative, fixed counts and break
  // marks within the largest sheet (each mark once), the current cell,
  // selections and spans inside the sheet, scale and zoom within their
  // limits.
  // Values in range are left as they are.
  void ClampGeometry();

  // --- Report files (".RVN" whole reports, ".QDX" child-table texts). ---
  // Reads a report file; with headerOnly just the signature and the
  // passwords, whatever the extension. On any failure the reason has been
  // shown (except for an empty file) and the sheet is unchanged.
  bool LoadFile(const std::string& path, bool headerOnly = false);
  // Writes the file by its extension through a temporary file beside it
  // that replaces the old file only when complete. An unknown extension, a
  // negative size or a write error is shown and gives false; the old file
  // stays.
  bool SaveFile(const std::string& path);
  bool ReadHeader(CQzrnArchive& ar);
  bool ReadChildFile(CQzrnArchive& ar);
  bool ReadReportFile(CQzrnArchive& ar);
  void WriteHeader(CQzrnArchive& ar);
  void WriteChildFile(CQzrnArchive& ar);
  void WriteReportFile(CQzrnArchive& ar);

  // --- Report tables of a year data file (report number nNo). ---
  bool ReadHeaderRow(int nNo, platform::db::Database* db);
  bool ReadPageRow(int nNo, platform::db::Database* db);
  int ReadBreakRows(int nNo, platform::db::Database* db);
  int ReadSizeRows(int nNo, platform::db::Database* db);
  int ReadAttributeRows(int nNo, platform::db::Database* db);
  void ReadTextRows(int nNo, platform::db::Database* db);
  void LoadSubtableCells(int nNo, const std::string& sSubNo, bool cellsOnly, platform::db::Database* db);
  void ReadCatalogueRow(int nNo, const std::string& sSubNo, platform::db::Database* db);
  // Also writes the mother table's catalogue row; fromChild (a child
  // table's save) keeps that row's stored report-up number.
  void WriteHeaderRow(int nNo, platform::db::Database* db, bool fromChild = false);
  void WritePageRow(int nNo, platform::db::Database* db);
  void WriteBreakRows(int nNo, platform::db::Database* db);
  void WriteSizeRows(int nNo, platform::db::Database* db);
  void WriteAttributeRows(int nNo, platform::db::Database* db);
  void WriteTextRows(int nNo, platform::db::Database* db);
  void SaveSubtableCells(int nNo, const std::string& sSubNo, bool cellsOnly, platform::db::Database* db);
  void SaveSubtableNames(int nNo, const std::string& sSubNo, platform::db::Database* db);
  // withRptNo false leaves the report-up number out (a child table's own).
  bool EqualHeader(const CQzrnData& other, bool withRptNo = true) const;
  bool EqualPage(const CQzrnData& other) const;
  bool EqualBreaks(const CQzrnData& other) const;
  bool EqualSizes(const CQzrnData& other) const;
  bool EqualAttributes(const CQzrnData& other) const;
  // motherLayersOnly compares layers 0 to 2 alone (not the child values).
  bool EqualTexts(const CQzrnData& other, bool motherLayersOnly = false) const;
  bool EqualVariables(const CQzrnData& other) const;

  // False when report nNo does not exist. Database errors are thrown.
  bool LoadFromDatabase(int nNo, const std::string& sSubNo, bool cellsOnly, platform::db::Database* db);
  // Saves the report, with changedOnly only the tables that differ from
  // `saved`, as one transaction. Texts too wide for their columns are
  // refused first (the message names the cell and layer; false, nothing
  // written), and so is, with changedOnly, a child table whose mother's
  // row or column count is no longer that of `saved`, or which had its
  // catalogue row (childStored) and lost it, renamed or deleted elsewhere
  // (the message names the table; false, nothing written), and, with
  // changedOnly, a save that would rewrite a table another window or
  // program has saved since `saved` was loaded or saved
  // (ChangedElsewhereRefusal; false, nothing written); database errors
  // roll the whole save back and are thrown. The sheet then holds the
  // fingerprints of the tables it wrote, and `saved`'s of the others.
  bool SaveChangedToDatabase(const CQzrnData& saved, bool changedOnly, int nNo,
                             const std::string& sSubNo, platform::db::Database* db,
                             bool childStored = false);
  bool SaveToDatabase(int nNo, const std::string& sSubNo, bool cellsOnly, platform::db::Database* db);
  // Why report nNo as stored is no longer this loaded copy, as a message
  // naming it: deleted, of other row or column counts, or under another
  // name (renamed, or renumbered and the number given to another report).
  // Empty when it still is.
  std::string StoredCopyRefusal(int nNo, platform::db::Database* db) const;
  // Why child table sSubNo of report nNo can no longer be written as the
  // table this copy was loaded as, as a message naming it: the report or
  // (when it had its catalogue row, childStored) the child table is gone,
  // renamed or deleted elsewhere; or, for a child never saved, another
  // window or program has given its path to a table of its own, or its
  // parent child table is gone. Empty when it can be written.
  std::string ChildRowRefusal(int nNo, const std::string& sSubNo, bool childStored,
                              platform::db::Database* db) const;
  // Takes into m_storedStamps the fingerprints of the stored rows of report
  // nNo (and of its child table sSubNo's values) for the tables in
  // `tables`. Run inside the transaction that read or wrote those rows.
  void TakeStoredStamps(int nNo, const std::string& sSubNo, unsigned tables,
                        platform::db::Database* db);
  // Why a save of the tables in `tables` over this loaded (or last saved)
  // copy of report nNo, child table sSubNo, would overwrite what another
  // window or program has saved since: a table whose stored rows no longer
  // give its fingerprint. The message names the table; empty when none was
  // changed, and for tables without a fingerprint (not loaded from the
  // year file).
  std::string ChangedElsewhereRefusal(int nNo, const std::string& sSubNo, unsigned tables,
                                      platform::db::Database* db) const;
  // Loads the header and the child values of the report that a report
  // reference names ("<data file>\<number>\<levels>").
  bool LoadFromSpec(const std::string& spec, platform::db::Database* db);
  // The first text that does not fit its column, as a message naming the
  // cell and layer; empty when everything fits.
  std::string CheckColumnWidths(const std::string& sSubNo, bool cellsOnly) const;

  // --- Export. ---
  // Asks `chooser` for the file and type, exports under the wait window and
  // logs the export after it succeeded. Nothing happens without the export
  // right or when the chooser is cancelled.
  void Export(int layer, const QzrnExportChooser& chooser);
  // The same with the installed chooser (the Save As command's body).
  void Export(int layer) { Export(layer, QzrnGetExportChooser()); }
  // Tab-separated, CR LF between rows, no final line break, GBK. An
  // existing file is replaced only with replaceExisting; failures are shown.
  bool ExportText(const std::string& path, int layer, bool replaceExisting = false);
  // An .xlsx workbook with the sheet's heights, widths, spans, borders,
  // alignments, number formats and fonts.
  bool ExportExcel(const std::string& path, int layer, bool replaceExisting = false);
  // The font and colour in effect in a rich text after its leading codes
  // (limit 0) or after `limit` visible bytes (a character is never split),
  // starting from the given font and colour or from the default cell font
  // and black.
  void GetFontAt(const std::string& text, int limit, LOGFONT& font, std::uint32_t& color,
                 const LOGFONT* startFont = nullptr, const std::uint32_t* startColor = nullptr) const;
  // The value a cell exports: its display text without codes, or, when that
  // is blank, layer `layer` without codes.
  std::string GetExportValue(int col, int row, int layer) const;

  // --- Members. ---
  std::string m_strTitle;
  std::string m_strRptNo;
  std::string m_strNote;
  std::string m_strName;
  std::string m_strSignature = kQzrnSignature;
  std::string m_strWritePsd;
  std::string m_strReadPsd;
  int m_nRows = 0;
  int m_nCols = 0;
  std::vector<std::int32_t> m_rowHeights;
  std::vector<std::int32_t> m_colWidths;
  std::vector<QzCellPair> m_gridLines;
  std::vector<QzColorPair> m_gridColors;
  std::vector<QzCellAttr> m_cellBkColors;
  std::vector<QzCellPair> m_cellAligns;
  std::vector<QzCellPair> m_spanStarts;
  std::vector<QzCellPair> m_spanEnds;
  std::vector<QzCellPair> m_cellFormats;
  std::vector<std::string> m_cellTexts;
  QzRect m_rectBound{200, 250, 200, 200};
  QzRect m_rectStatic{1, 2, 1, 1};
  QzSize m_sizePaper{2100, 2970};
  std::vector<std::int32_t> m_colBreaks;
  std::vector<std::int32_t> m_rowBreaks;
  int m_nPrintFlags = 0;
  int m_nScrFact = 100;
  int m_nLpFact = 100;
  int m_nCurCol = 0;
  int m_nCurRow = 0;
  int m_nTextFirst = 0;
  int m_nCaretPos = 0;
  int m_nSelMode = 0;
  std::vector<QzRect> m_selAreas;
  QzRect m_rectSel{0, 0, 0, 0};
  int m_nSelStart = 0;
  int m_nSelEnd = 0;
  CQzVarSet m_vars;
  CQzFileHelper m_fileHelper;
  // The fingerprints of the report's stored rows as this sheet was loaded
  // from the year file or last saved to it, one per table (empty where it
  // was neither), so that a save can tell a table saved meanwhile elsewhere.
  std::array<std::string, kQzrnStampedTables> m_storedStamps;

 private:
  // Exchanges every member with `other`, the variables included.
  void SwapAll(CQzrnData& other);
  // Writes the tables as one transaction; with `saved`, a child table
  // refused as SaveChangedToDatabase says writes nothing and the message is
  // returned (empty when written).
  std::string WriteTables(const CQzrnData* saved, bool cellsOnly, int nNo, const std::string& sSubNo,
                          platform::db::Database* db, bool childStored = false);
};
