#pragma once
// The document of one open report window. A report lives either in the
// report tables of the year data file (database form: report number m_nNo
// and child-table path m_sSubNo) or in report files (file form: a mother
// file ".RVN" m_sFilePath and, for a child table, a ".QDX" file
// m_sSubFilePath). The document holds the working sheet (m_data, from
// CQzrnDocModel) and a copy of it as last loaded or saved, opens the report
// (password prompts, size checks), saves it in either form, asks before
// closing, keeps the edit states and counters that the view and the editing
// commands share, and carries row and column insertions and deletions of a
// mother table into every child table before the mother table is saved.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/document.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_doc_model.h"

class CQzrnDoc;
class CQzrnDocTemplate;
struct CCaculateCode;
namespace platform::db {
class Database;
}

// Commands of the report document.
inline constexpr int kQzrnCmdSave = 57603;        // "保存(&S)\tCtrl+S"
inline constexpr int kQzrnCmdSaveAs = 57604;      // "另存为(&A)..."
inline constexpr int kQzrnCmdSaveToFile = 43349;  // "表保存格式：文件"
inline constexpr int kQzrnCmdSaveToDb = 32850;    // "表保存格式：数据库"

// A row or column insertion (positive counts) or deletion (negative counts)
// made in a mother table since its last save; one record may carry both.
struct StructureChange {
  int nCol = 0;
  int nRow = 0;
  int nCols = 0;
  int nRows = 0;
};

// A block of whole stored cell texts: cols x rows cells from the record's
// cell, row by row; a cell without a text is left as it is. Kept as a
// structure (not as TAB/LF text) so that texts holding line breaks, tabs or
// the character 3 come back whole.
struct QzrnTextBlock {
  int cols = 0;
  int rows = 0;
  std::vector<std::optional<std::string>> cells;
  bool empty() const {
    for (const auto& c : cells)
      if (c) return false;
    return true;
  }
};

// One undo or redo step of the report editor (the editing code fills it).
struct ReportUndoRecord {
  int nCaretPos = 0;
  int nCol = 0;
  int nRow = 0;
  int nLayer = 0;
  int nKind = 0;
  std::string sText;
  QzrnTextBlock block;  // kinds 2, 102 and 103
};

// The report password prompt: asks for `password` naming the report by
// `name`; true when the right password was given, false when cancelled.
using QzrnPasswordPrompt =
    std::function<bool(const std::string& name, const std::string& password)>;
// Installs the prompt that every report opening uses (the password dialog
// installs itself; tests script it). Without one a password is refused.
void QzrnSetPasswordPrompt(QzrnPasswordPrompt prompt);
bool QzrnAskReportPassword(const std::string& name, const std::string& password);

class CQzrnDoc : public platform::Document, public CQzrnDocModel {
  Q_OBJECT

 public:
  CQzrnDoc();
  ~CQzrnDoc() override;

  // --- Framework overrides ---------------------------------------------
  // A title wider than 30 bytes is cut to 28 (a double-byte character is
  // never split) and "..." added.
  void setTitle(const std::string& title) override;
  // Rebuilds the window title from the document's identity.
  void setPathName(const std::string& path, bool addToRecent = true) override;
  bool isModified() const override;
  bool onNewDocument() override;
  bool onOpenDocument(const std::string& path) override;
  void onCloseDocument() override;
  // The save prompt before closing: false keeps the window.
  bool saveModified() override;
  bool doFileSave() override;

  // Saves in the current storage form: a null or empty path in file form
  // asks for a file; nNo < 0 in database form runs the save dialog.
  virtual bool SaveReport(const char* path, int nNo);

  // --- Operations -------------------------------------------------------
  // Cell (col, row)'s attributes: border styles and colours (left, top,
  // right, bottom), background, alignment and span corners.
  void GetCellAttributes(int col, int row, QzRect* lines, QzRect* colours, std::int32_t* bkColor,
                         QzCellPair* align, QzCellPair* spanStart, QzCellPair* spanEnd) const;
  void ResetNew();
  void ClearChangeState();
  bool LoadReport(const std::string& path);
  bool OpenFromDatabase();
  bool OpenFromFile(const std::string& path);
  bool SaveToFile(bool bAlsoMother);
  // Nothing the mother file holds differs from the sheet as last read or
  // written (a child table's window changed only its own values).
  bool HoldsNoMotherChange() const;
  // Saves a mother table whose rows or columns were inserted or deleted,
  // carrying the changes into every child table first. All or nothing: when
  // one child table fails (named in a message) or the save fails, the
  // mother and every child stay as they were.
  bool PropagateStructure();
  // Applies m_structChanges to the cell texts of `sheet`; on an error shows
  // `label` with its text and leaves the sheet unchanged.
  bool ApplyStructureChanges(const std::string& label, CQzrnData& sheet);
  // Applies m_structChanges to `sheet`: 0, or the error -2 to -5.
  int StructureChangeError(CQzrnData& sheet) const;
  bool RefuseIfRelativesOpen();
  void AfterDatabaseSave();
  // The sheet is now what is stored (opened, new or saved): the counters
  // start from zero, and the typing record under way is closed, so that
  // typing on in its cell counts as a new edit.
  void CountFromStoredSheet();
  // Whether any edit counter is nonzero, or the stored sheet can no longer
  // be reached by undo and redo.
  bool HasChanges() const;

  // --- Members ----------------------------------------------------------
  // m_data and m_nEditState come from CQzrnDocModel.
  CQzrnData m_savedData;
  bool m_bSaveChangedOnly = true;
  bool m_bPrintByRow = false;
  bool m_bPrintByCol = false;
  bool m_bBold = false;
  bool m_bItalic = false;
  bool m_bUnderline = false;
  LOGFONT m_caretFont{};
  std::uint32_t m_caretColor = 0;
  int m_nHorzAlign = 0;
  int m_nVertAlign = 0;
  double m_dScaleX = 1.0;
  double m_dScaleY = 1.0;
  double m_dPrintScaleX = 1.0;
  double m_dPrintScaleY = 1.0;
  std::array<int, 10> m_nChanges{};
  // A new edit was made after undo went back past the stored sheet: the
  // redo steps back to it are gone, whatever the counters say.
  bool m_bPastStoredSheet = false;
  std::string m_sFilePath;
  std::string m_sSubFilePath;
  bool m_bSubTable = false;
  bool m_bReadOnly = false;
  bool m_bSaveToDb = true;
  int m_nNo = -1;
  std::string m_sSubNo;
  // The open child table has its catalogue row in the year file (it had
  // one when opened, or was saved since): a save then needs it still there.
  bool m_bChildStored = false;
  // File form: fingerprints of the mother and the child-table file as this
  // document read or last wrote them ("" when not known), so that a save
  // does not write over what another window of the same files (the report
  // opened twice, or its mother and a child table at once) saved meanwhile.
  std::string m_sMotherFileStamp;
  std::string m_sChildFileStamp;
  int m_nPagesAcross = 0;
  int m_nPagesDown = 0;
  int m_nFirstPageCol = 0;
  int m_nFirstPageRow = 0;
  int m_nLastPageCol = 0;
  int m_nLastPageRow = 0;
  std::vector<ReportUndoRecord> m_undo;
  std::vector<ReportUndoRecord> m_redo;
  std::vector<CQzrnData> m_undoSheets;
  std::vector<CQzrnData> m_redoSheets;
  std::vector<StructureChange> m_structChanges;
  // The fetch (0) and audit (1) formulas of the cells as calculation and
  // audit last read them, kept for the next run; each is checked against
  // the cell's formula before it is used again.
  std::array<std::vector<std::shared_ptr<const CCaculateCode>>, 2> m_formulaCodes;
  // The formula texts of the last run, whose buffers the next run fills
  // again instead of allocating one per cell.
  std::array<std::vector<std::string>, 2> m_formulaTexts;
  // The same for the value texts calculation starts from.
  std::vector<std::string> m_valueTexts;

  // --- Undo and redo of the editing commands. ---
  static constexpr std::size_t kMaxUndo = 20;
  // Records a step: a new edit (toUndo, clearRedo) or the opposite step of
  // a replay (toUndo = not undo). takeCaret takes the current cell and the
  // caret; the layer is always the edit layer.
  void PushUndo(ReportUndoRecord rec, bool takeCaret, bool toUndo, bool clearRedo);
  bool PopUndo(ReportUndoRecord& rec, bool fromUndo);
  // A last typing record (kind 1) becomes an ordinary one (kind 0).
  void CloseTypingUndo();
  // Moves the edit counters by a step of `kind` in `layer`.
  void CountChange(bool add, int layer, int kind);
  // Replays the newest undo (or redo) record on the sheet and records the
  // opposite step; the kind replayed, or -1 when nothing was restored.
  int ReplayUndo(bool undo);
  // The texts of `before` over the least rectangle of cells whose stored
  // texts differ from the working sheet's; rect receives its corners.
  QzrnTextBlock CaptureBlock(const CQzrnData& before, QzRect& rect) const;
  // Writes a block from (col, row); returns the texts it replaced (only
  // cells that changed), clipped to the sheet.
  QzrnTextBlock ApplyBlock(const QzrnTextBlock& block, int col, int row);
  // Pushes a kind-2 step for the change of the working sheet from `before`;
  // false when no text changed.
  bool PushBlockUndo(const CQzrnData& before, int kind = 2);
  // Size, alignment and line records from copies taken before a change.
  bool BuildSizeUndo(const std::vector<std::int32_t>& colWidths, const std::vector<std::int32_t>& rowHeights,
                     ReportUndoRecord& rec) const;
  void ApplySizeUndo(const ReportUndoRecord& rec);
  bool BuildAlignUndo(const std::vector<QzCellPair>& aligns, const std::vector<QzCellPair>& spanStarts,
                      const std::vector<QzCellPair>& spanEnds, ReportUndoRecord& rec) const;
  void ApplyAlignUndo(const ReportUndoRecord& rec);
  bool BuildLineUndo(const std::vector<QzCellPair>& lines, const std::vector<QzColorPair>& colors,
                     const std::vector<QzCellAttr>& bkColors, ReportUndoRecord& rec) const;
  void ApplyLineUndo(const ReportUndoRecord& rec);
  // A row or column insertion or deletion about to be made: keeps a
  // snapshot of the sheet with a kind-10 record.
  void PushStructureUndo(const StructureChange& change);
  // The text undo record of a font change over the selection.
  void RecordTextUndo();
  // A font change over the selection (Part of the format commands): true
  // when whole cells changed (range mode). A change that changes no text
  // records nothing.
  bool ApplyFont(const LOGFONT& font, std::uint32_t color, const std::string& codeTemplate);
  // Border dragging: a width or height in device units stored in tenths of
  // a millimetre (the arrays grow with zeros up to the index), and a dragged
  // size handed to every row or column of a range that holds the cell.
  void SetColumnWidthFromDevice(int col, int w);
  void SetRowHeightFromDevice(int row, int h);
  void ApplyDraggedSize(int col, int row, int size);

  // --- Pages of a print (report/qz_rn_print.cpp) -----------------------
  // The body is the cells between the fixed reference rows and columns; the
  // page grid divides it into page columns and rows at a print scale.
  // Sums of column widths first..endCol-1 and row heights first..endRow-1.
  std::pair<int, int> SumSizes(int firstCol, int firstRow, int endCol, int endRow) const;
  // (L, T, C-R, N-B) with the fixed counts the table leaves room for (one
  // body row and column at least); true when the table has a row and a
  // column.
  bool GetBodyRect(QzRect* body) const;
  // Width and height budgets of a page at scale `scale` (clamped to 10-400);
  // true when the body is valid and both are above 0.
  bool GetPageBudget(int scale, int* width, int* height) const;
  // (pages across, pages down); (0, 0) without a budget.
  std::pair<int, int> CountPages(int scale) const;
  // The body cells of a page (right and bottom exclusive), at the print scale.
  QzRect GetPageRect(int pageCol, int pageRow) const;
  bool IsColBreak(int col) const;
  bool IsRowBreak(int row) const;
  // The print scale as used: the stored one kept within 10-400.
  int PrintScale() const;

  // --- Table lines of the current range; report/qz_rn_doc_lines.cpp. ---
  // Frame sides are left, top, right, bottom; styles 0 none, 1 thin, 2 thick.
  struct RangeLines {
    int styles[4] = {};
    std::int32_t colors[4] = {};
    int inner = 0;
    std::int32_t innerColor = 0;
    std::int32_t bk = 0;
  };
  // Which parts of a RangeLines: the same over the range (read) or to be
  // written (set).
  struct RangeLineFlags {
    bool styles[4] = {};
    bool colors[4] = {};
    bool inner = false;
    bool innerColor = false;
    bool bk = false;
  };
  // The range the line commands work on: the selected range or the current
  // cell; false with no cells or with further Ctrl areas.
  bool GetLineRange(QzRect& range) const;
  bool GetRangeLines(RangeLines& values, RangeLineFlags& same) const;
  bool SetRangeLines(const RangeLines& values, const RangeLineFlags& set);

  // --- Rows, columns, alignment and sizes; report/qz_rn_doc_format.cpp. ---
  // Inserts count rows (columns) at start (below 0 or past the end: append).
  // New rows copy the heights, lines, backgrounds, alignments and spans of
  // the row at start (or the last row) and get the format (2, 2) and empty
  // texts; a span holding that row grows with them.
  void InsertRows(int start, int count);
  void InsertColumns(int start, int count);
  // Removes a band of columns and rows (a band outside the sheet changes
  // nothing); spans shrink, the current cell and the range move out of the
  // band, range mode ends, and page breaks and fixed rows and columns that
  // no longer fit the sheet are dropped or cut down.
  void DeleteRowsCols(int col, int row, int colCount, int rowCount);
  // A point of the sheet after such a deletion, kept inside the sheet.
  void AdjustPointAfterDelete(std::int32_t& x, std::int32_t& y, int col, int row, int colCount,
                              int rowCount) const;
  // The codes of the current cell or the range's anchor cell, whether each
  // is the same over every selected cell, and whether Ctrl areas are
  // selected.
  void GetRangeAlignment(QzCellPair& codes, bool& uniformH, bool& uniformV, bool& several);
  // Stores alignment codes (a span code gives every cell of a range the
  // range as its span); false when nothing may have changed or a span over
  // several areas was refused.
  bool SetAlignment(int h, int v, bool setH, bool setV);
  void ApplyAlignmentToRange(int h, int v, const QzRect& r, bool setH, bool setV);
  void ClearSpansInRange(const QzRect& r, bool setH, bool setV);
  // Dissolves the span that cell (col, row) belongs to: every cell of it
  // loses the span codes and extents of the kinds being set.
  void ClearSpan(int col, int row, bool setH, bool setV);
  // The range of the size command (the range or the current cell), the
  // width of its first column and height of its first row, and whether all
  // its columns and rows have them.
  bool GetSizeRange(QzRect& range, int& width, int& height, bool& sameWidth, bool& sameHeight) const;
  void ApplySizes(const QzRect& range, int width, int height, bool setWidths, bool setHeights);

 private:
  // Takes the grid and cell members of a snapshot (and its current cell and
  // selection, its page breaks and fixed rows and columns); passwords, the
  // rest of the page layout, zoom and the aggregation program stay as they
  // are.
  void RestoreGridAndCells(const CQzrnData& snapshot);
  using ChildSheets = std::vector<std::pair<std::string, CQzrnData>>;
  bool PropagateToDatabase(platform::db::Database* db);
  bool PropagateToFolder(const std::string& folder, const std::string& pattern, ChildSheets& out);
  bool PropagateToFile(const std::string& path, ChildSheets& out);
  static void ShowStructureError(const std::string& label, int code);
};
