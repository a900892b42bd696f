#pragma once
// The windowless part of the report document: the working sheet, the edit
// layer, and the operations on the layers of cell
// texts that the document, its view and its commands call. The report
// document (a platform::Document) derives from this class, so the
// operations are the document's own; tests use it without windows.
//
// Layers of a cell text are separated by character 1: 0 the display text
// (the only layer with rich-text codes), 1 the fetch formula, 2 the audit
// formula, 3 the value of the open child table. A missing layer is empty.
// Cell indices are checked: a cell outside the sheet reads as "" and is not
// written.

#include <string>
#include <vector>

#include "report/qz_rn_data.h"

class CQzrnDocModel {
 public:
  CQzrnDocModel() = default;
  virtual ~CQzrnDocModel() = default;

  // The text of layer n of cell (col, row): the display text for 0, else
  // the display text's leading codes followed by layer n.
  std::string GetCellText(int col, int row, int layer) const;
  // The edit layer's text of a cell (GetCellLayer with m_nEditState), with
  // the cell's number format applied to a number text when applyFormat.
  std::string GetFormattedText(int col, int row, bool keepCodes, bool applyFormat) const;
  // Stores `text` as the edit layer of the cell (MergeCellLayer).
  void SetCellText(int col, int row, const std::string& text);
  // Layer n of every cell without codes, row by row.
  void GetAllCellTexts(std::vector<std::string>& texts, int layer) const;
  // Takes computed texts back as layer n (only when there is one per cell);
  // display texts keep the font their cell began with.
  void SetAllCellTexts(const std::vector<std::string>& texts, int layer);

  // Layer n of a cell text. Without keepCodes: layer n as stored when n > 0
  // and it is not empty, else the display text without codes. With
  // keepCodes: the display text as stored for n = 0 or an empty layer n,
  // else the display text's leading codes followed by layer n.
  static std::string GetCellLayer(const std::string& cellText, int layer, bool keepCodes);
  // Replaces layer n of a cell text by `text` (codes are kept only in layer
  // 0; a child value needs an empty or all-comma display text; a new
  // display text drops a fourth layer).
  static void MergeCellLayer(std::string& cellText, const std::string& text, int layer);
  // The visible text: every code removed.
  static std::string StripTextCodes(const std::string& text);
  // Layer n without codes; "" when the cell text has no layer n.
  static std::string GetPlainLayer(const std::string& cellText, int layer);
  // The leading codes of `base` (everything before its first visible
  // character) followed by `text`.
  static std::string ApplyLeadCodes(const std::string& base, const std::string& text);
  // The raw byte offset after `pos` visible bytes of a rich text. `text`
  // becomes the visible text taken and `pos` the visible bytes taken (one
  // more when a double-byte character straddles the count). Leading codes
  // are always passed; codes after the last byte taken are not.
  static int TextPosToRawPos(std::string& text, int& pos);
  // Layer n of a cell text cut at the separators ("" past the last one).
  static std::string LayerText(const std::string& cellText, int layer);

  // --- Selection (range mode 2: m_rectSel anchor and corner, m_selAreas
  // the extra areas added with Ctrl). ---
  // Whether a cell, a column header (row -1), a row header (column -1) or
  // the corner (-1, -1) counts as selected.
  bool IsCellSelected(int col, int row) const;
  // Whether an area (first column, first row, last column, last row, all
  // inclusive) holds the cell or header as IsCellSelected reads it.
  bool CellInArea(const QzRect& area, int col, int row) const;
  // m_rectSel with left <= right and top <= bottom.
  QzRect NormalizedSel() const;
  // Writes a break mark between words and around double-byte characters.
  static int MarkTextBreaks(std::string& text);

  CQzrnData m_data;      // the working sheet
  int m_nEditState = 0;  // the edit layer: 0 to 3
};
