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

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/qz_rich_text.h"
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
  // Where the number in the cell's formatted text (GetFormattedText with its
  // codes and format) begins, after the leading codes; -1 when the cell's
  // number format does not apply to its text.
  int FormattedNumberStart(int col, int row) const;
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
  // The same into `out`, whose buffer is re-used.
  static void GetPlainLayer(const std::string& cellText, int layer, std::string& out);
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
  // With neither Shift nor Ctrl: empties the extra areas (true when it held
  // any). With Ctrl alone (a mouse press): range mode, the normalised range
  // becomes an extra area and the anchor moves to (col, row). Shift: nothing.
  bool AddCtrlArea(int col, int row, bool shift, bool ctrl);
  // Limits m_rectSel to the sheet.
  void ClampSelection();
  // The cells of the range (or the current cell) and of the extra areas,
  // each area normalised and cut to the sheet.
  std::vector<QzRect> SelectedAreas() const;
  void GetUniformNumberFormat(QzCellPair& format, bool& uniform) const;
  // Gives the selected cells the format; the lines of the formats replaced
  // ("%d %d %d %d\n": column, row, minimum, decimals), empty without apply.
  std::string SetNumberFormat(int minimum, int decimals, bool apply);
  // Applies format lines; returns the lines of the formats they replaced.
  std::string ApplyNumberFormatText(const std::string& text);
  // The number texts of the selection joined with "+".
  std::string BuildSumExpression() const;

  // --- Rich cell text (positions are visible GBK widths). ---
  // The state at the start of every cell text: the default cell font, black.
  static QzTextState DefaultTextState();
  // The state of the character before visible position pos (pos 0: after
  // the leading codes), from the given start or the default state.
  static void ParseCodes(const std::string& text, int pos, LOGFONT& font, std::uint32_t& color,
                         const LOGFONT* startFont = nullptr, const std::uint32_t* startColor = nullptr);
  static std::string BuildCodeString(const LOGFONT& oldFont, const LOGFONT& newFont,
                                     std::uint32_t oldColor, std::uint32_t newColor);
  static std::string FillCodeValues(const std::string& codeTemplate, const LOGFONT& font,
                                    std::uint32_t color);
  static bool CodeConflicts(const std::string& code, const std::string& codeTemplate);
  static std::string StripConflictingCodes(const std::string& span, const std::string& codeTemplate);
  // Inserts `inserted` at visible position pos (after the leading codes at
  // 0, else after the character before pos and before the codes after it);
  // pos moves on by the inserted visible width.
  static void InsertTextAt(std::string& text, const std::string& inserted, int& pos);
  // Deletes whole characters after pos (count > 0) or before it (count < 0)
  // until |count| visible bytes are gone; Backspace moves pos back.
  static void DeleteTextChars(std::string& text, int& pos, int count);
  // Every group of adjacent codes as the shortest codes of its change; a
  // group at the end of a text with visible characters is dropped.
  static std::string NormalizeCodes(const std::string& text);
  // Removes the visible span [start, end) with its codes, keeping the look
  // of the text after it; returns the removed visible text.
  static std::string CutTextSpan(std::string& text, int start, int end);
  // Gives [start, end) of the text the codes of the template filled with
  // the font and colour, keeping the look of the rest.
  static void ApplyFontToText(std::string& text, int start, int end, const LOGFONT& font,
                              std::uint32_t color, const std::string& codeTemplate);
  // Adds each ESC + letter of `codes` that `mixed` does not hold yet.
  static void AddCodeLetters(std::string& mixed, const std::string& codes);
  // Adds the letters of the attributes that differ from the reference over
  // [start, end) of the text.
  static void CollectMixedCodes(const std::string& text, int start, int end, const LOGFONT& refFont,
                                std::uint32_t refColor, std::string& mixed);
  // The state at the caret or the selection's start, and the letters of the
  // attributes that are not the same over the selection.
  void GetSelectionFormat(LOGFONT& font, std::uint32_t& color, std::string& mixed) const;
  // The edit-layer texts of the selection after a font change (range mode:
  // every selected cell whole; else the text selection of the current
  // cell), as (cell index, new text) for the cells that change.
  std::vector<std::pair<int, std::string>> FontChangeTexts(const LOGFONT& font, std::uint32_t color,
                                                           const std::string& codeTemplate) const;

  CQzrnData m_data;      // the working sheet
  int m_nEditState = 0;  // the edit layer: 0 to 3
};
