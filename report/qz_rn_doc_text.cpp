// Rich cell text operations and the selection's number formats and sums.

#include <algorithm>
#include <cstdio>

#include "foundation/qz_file_helper.h"
#include "foundation/qz_number.h"
#include "platform/text/gbk.h"
#include "report/qz_rn_doc_model.h"

namespace {

// One visible character of a rich text.
struct VisChar {
  std::size_t pos, len;  // raw bytes
  int vis, width;        // visible position and width
};

// Walks the text once and keeps the characters alone. Codes take no visible room, so `vis` grows
// by character widths only: with a character of width 2 between two of width 1 the positions are
// 0, 1 and 3.
std::vector<VisChar> VisibleChars(std::string_view text) {
  std::vector<VisChar> out;
  QzEscReader reader(text);
  QzEscPiece piece;
  int vis = 0;
  while (reader.Next(piece)) {
    if (piece.kind != QzEscPiece::Char) continue;
    out.push_back({piece.pos, piece.len, vis, piece.width});
    vis += piece.width;
  }
  return out;
}

int VisibleWidth(std::string_view text) { return platform::text::gbkWidth(QzStripEscCodes(text)); }

// The raw offset after `pos` visible bytes (leading codes passed, codes
// after the last character taken not).
std::size_t RawPos(std::string_view text, int pos) {
  // QzEscRawPos writes the position it settled on back into its argument. That result is dropped
  // here; CaretOnCharacter is the one that wants it.
  int v = pos;
  return QzEscRawPos(text, v);
}

// A caret kept from another cell (Up and Down keep its position) may stand
// inside a double-byte character or past the end of the text: it counts as
// standing after that character, or at the end, where an insertion goes.
int CaretOnCharacter(const std::string& text, int pos) {
  int v = std::max(0, pos);
  QzEscRawPos(text, v);
  return v;
}

// The text without the codes that lead it.
std::string WithoutLeadingCodes(const std::string& text) {
  // A text made of codes alone, or an empty one, gives an empty result, which the callers take to
  // mean that nothing follows the span.
  QzEscReader reader(text);
  QzEscPiece piece;
  while (reader.Next(piece))
    if (piece.kind == QzEscPiece::Char) return text.substr(piece.pos);
  return {};
}

QzTextState StateOf(const LOGFONT& f, std::uint32_t c) { return QzTextState{f, c}; }

}  // namespace

// The state a cell text starts in before its first code. NormalizeCodes and ApplyFontToText write
// the leading codes as a difference from it, so reading and writing must share this base.
QzTextState CQzrnDocModel::DefaultTextState() {
  QzTextState s;
  CQzFileHelper().GetDefaultFont(s.font);
  s.color = 0;
  return s;
}

// Reads the format in force at visible position `pos` by applying the codes from the start of the
// text. Codes right after the character that ends at `pos` stay out, so a caller that wants the
// format of the character beginning at `pos` asks for `pos` + 1. In "ab", a colour code, "c",
// position 2 gives the old colour and position 3 the new one. If the text ends before `pos`, its
// trailing codes count too.
void CQzrnDocModel::ParseCodes(const std::string& text, int pos, LOGFONT& font, std::uint32_t& color,
                               const LOGFONT* startFont, const std::uint32_t* startColor) {
  QzTextState state = DefaultTextState();
  if (startFont) state.font = *startFont;
  if (startColor) state.color = *startColor;
  QzEscReader reader(text);
  QzEscPiece piece;
  int vis = 0;
  while (reader.Next(piece)) {
    if (piece.kind == QzEscPiece::Char) {
      // Position 0: the leading codes only. Otherwise the character before
      // pos (one straddling it taken whole), and not the codes after it.
      if (pos <= 0 || vis >= pos) break;
      vis += piece.width;
      if (vis >= pos) break;
      continue;
    }
    QzApplyEscCode(piece, state);
  }
  font = state.font;
  color = state.color;
}

std::string CQzrnDocModel::BuildCodeString(const LOGFONT& oldFont, const LOGFONT& newFont,
                                           std::uint32_t oldColor, std::uint32_t newColor) {
  return QzEscCodesBetween(StateOf(oldFont, oldColor), StateOf(newFont, newColor));
}

std::string CQzrnDocModel::FillCodeValues(const std::string& codeTemplate, const LOGFONT& font,
                                          std::uint32_t color) {
  return QzFillEscValues(codeTemplate, font, color);
}

// Tells whether the template sets what this code sets, judged by the code's letter, its second
// byte. Letters A to H work in pairs, and either letter of a pair conflicts with the other: 'C' is
// at offset 2, even, so its twin is 'D'; 'D' at offset 3 leads back to 'C'.
bool CQzrnDocModel::CodeConflicts(const std::string& code, const std::string& codeTemplate) {
  if (code.size() < 2) return false;
  const char letter = code[1];
  if (QzHasEscCode(codeTemplate, letter)) return true;
  if (letter >= 'A' && letter <= 'H') {
    const char twin = ((letter - 'A') % 2 == 0) ? static_cast<char>(letter + 1) : static_cast<char>(letter - 1);
    return QzHasEscCode(codeTemplate, twin);
  }
  return false;
}

std::string CQzrnDocModel::StripConflictingCodes(const std::string& span, const std::string& codeTemplate) {
  std::string out;
  QzEscReader reader(span);
  QzEscPiece piece;
  while (reader.Next(piece)) {
    const std::string bytes = span.substr(piece.pos, piece.len);
    // Only codes can be dropped; all other pieces are copied byte for byte. A conflicting code
    // left in the span would override the template's codes, which ApplyFontToText places in front
    // of it.
    if (piece.kind == QzEscPiece::Code && CodeConflicts(bytes, codeTemplate)) continue;
    out += bytes;
  }
  return out;
}

// The caret is settled first, so that the insertion cannot split a double-byte character. The text
// goes in before the codes that follow the character left of the caret, and so takes on that
// character's format. `pos` then moves by visible width alone: three characters of width 1
// inserted at 4 leave it at 7, whatever codes they carry.
void CQzrnDocModel::InsertTextAt(std::string& text, const std::string& inserted, int& pos) {
  pos = CaretOnCharacter(text, pos);
  text.insert(RawPos(text, pos), inserted);
  pos += VisibleWidth(inserted);
}

// Removes characters after the caret for a positive count and before it for a negative one. The
// count is in visible width, but characters go whole: a count of 1 in front of a character of
// width 2 removes all of it. Codes between removed characters stay at first, since the text behind
// them depends on them, and NormalizeCodes merges them at the end.
void CQzrnDocModel::DeleteTextChars(std::string& text, int& pos, int count) {
  pos = CaretOnCharacter(text, pos);
  std::vector<VisChar> chars = VisibleChars(text);
  const int need = count < 0 ? -count : count;
  int gone = 0;
  std::vector<std::pair<std::size_t, std::size_t>> cuts;  // raw ranges to remove
  if (count > 0) {
    for (const VisChar& c : chars) {
      if (gone >= need) break;
      if (c.vis < pos) continue;
      cuts.push_back({c.pos, c.len});
      gone += c.width;
    }
  } else if (count < 0) {
    for (auto it = chars.rbegin(); it != chars.rend() && gone < need; ++it) {
      // Characters that end past the caret are passed over. As `pos` moves back with each cut, the
      // next character to the left ends exactly at it.
      if (it->vis + it->width > pos) continue;
      cuts.push_back({it->pos, it->len});
      gone += it->width;
      pos -= it->width;
    }
  }
  // Erasing from the back keeps the raw offsets of the remaining cuts valid.
  std::sort(cuts.begin(), cuts.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (const auto& c : cuts) text.erase(c.first, c.second);
  pos = std::max(0, pos);
  const int length = VisibleWidth(text);
  // The caret is held at the end of what is left. When no character remains the codes are kept, so
  // an emptied cell does not lose its format.
  if (pos >= length) {
    pos = length;
    // The codes after the last visible character go.
    if (length > 0) text.resize(RawPos(text, length));
  }
  text = NormalizeCodes(text);
}

// Replaces each run of codes before a character by the codes that lead from the previous
// character's format to the new one, so a colour set and set back between two characters leaves
// only the net difference. Codes behind the last character are dropped, but a text without
// characters keeps its codes as one group.
std::string CQzrnDocModel::NormalizeCodes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  QzTextState before = DefaultTextState();
  QzTextState state = before;
  bool inGroup = false;
  bool anyVisible = false;
  QzEscReader reader(text);
  QzEscPiece piece;
  while (reader.Next(piece)) {
    if (piece.kind == QzEscPiece::Char) {
      if (inGroup) {
        out += QzEscCodesBetween(before, state);
        inGroup = false;
      }
      anyVisible = true;
      out.append(text, piece.pos, piece.len);
      // `before` moves only when a character is written, because the next difference must start
      // from the format the output has reached.
      before = state;
      continue;
    }
    if (piece.kind == QzEscPiece::Code) {
      QzApplyEscCode(piece, state);
      inGroup = true;
    }
  }
  if (inGroup && !anyVisible) out += QzEscCodesBetween(before, state);
  return out;
}

// Returns the removed characters without codes and keeps the format of the text behind the cut. In
// "ab", a code, "cd", a code, "e", cutting 1 to 4 returns "bcd" and leaves "a", the codes from the
// format of "a" to that of "e", and "e".
std::string CQzrnDocModel::CutTextSpan(std::string& text, int start, int end) {
  if (start > end) std::swap(start, end);
  if (start == end) return {};
  const std::size_t rawS = RawPos(text, start);
  const std::size_t rawE = RawPos(text, end);
  if (rawE <= rawS) return {};
  const std::string removed = QzStripEscCodes(std::string_view(text).substr(rawS, rawE - rawS));
  LOGFONT cutFont, afterFont;
  std::uint32_t cutColor = 0, afterColor = 0;
  ParseCodes(text, start, cutFont, cutColor);
  // `end` + 1 reads the format of the first character behind the cut; `end` itself would miss the
  // codes standing in front of it.
  ParseCodes(text, end + 1, afterFont, afterColor);
  const std::string rest = WithoutLeadingCodes(text.substr(rawE));
  std::string out = text.substr(0, rawS);
  if (!rest.empty()) out += BuildCodeString(cutFont, afterFont, cutColor, afterColor) + rest;
  text = std::move(out);
  return removed;
}

// Puts the filled template in front of the span, strips the codes in the span that would undo it,
// and goes back to the old format behind it. In an empty text only the codes remain, so the cell
// still holds the chosen font.
void CQzrnDocModel::ApplyFontToText(std::string& text, int start, int end, const LOGFONT& font,
                                    std::uint32_t color, const std::string& codeTemplate) {
  if (start > end) std::swap(start, end);
  LOGFONT f1;
  std::uint32_t c1 = 0;
  ParseCodes(text, end + 1, f1, c1);
  const std::string inserted = FillCodeValues(codeTemplate, font, color);
  // At position 0 the span starts at the first raw byte, so the leading codes lie inside it and
  // the conflicting ones are stripped. RawPos would pass over them.
  const std::size_t rawS = start == 0 ? 0 : RawPos(text, start);
  const std::size_t rawE = std::max(rawS, RawPos(text, end));
  const std::string before = text.substr(0, rawS);
  const std::string span = StripConflictingCodes(text.substr(rawS, rawE - rawS), codeTemplate);
  const std::string rest = WithoutLeadingCodes(text.substr(rawE));
  std::string out = before + inserted + span;
  if (!rest.empty()) {
    // Codes that do not conflict survive in the span, so it may end in another format than it
    // began with. The way back starts from the state `out` really ends in.
    const QzTextState s2 = QzReadEscState(out, DefaultTextState());
    out += QzEscCodesBetween(s2, StateOf(f1, c1)) + rest;
  }
  // The leading codes, shortest.
  std::size_t lead = 0;
  {
    QzEscReader reader(out);
    QzEscPiece piece;
    lead = out.size();
    while (reader.Next(piece))
      if (piece.kind == QzEscPiece::Char) {
        lead = piece.pos;
        break;
      }
  }
  const QzTextState leadState = QzReadEscState(out, DefaultTextState(), lead);
  text = QzEscCodesBetween(DefaultTextState(), leadState) + out.substr(lead);
}

void CQzrnDocModel::AddCodeLetters(std::string& mixed, const std::string& codes) {
  QzAddEscLetters(mixed, codes);
}

// Adds to `mixed` the letters of the codes in which the span departs from the reference format.
// `mixed` is not cleared here, so that GetSelectionFormat can gather letters over many cells.
void CQzrnDocModel::CollectMixedCodes(const std::string& text, int start, int end, const LOGFONT& refFont,
                                      std::uint32_t refColor, std::string& mixed) {
  if (start > end) std::swap(start, end);
  LOGFONT f;
  std::uint32_t c = 0;
  ParseCodes(text, start + 1, f, c);
  AddCodeLetters(mixed, BuildCodeString(f, refFont, c, refColor));
  const std::size_t rawS = RawPos(text, start);
  const std::size_t rawE = std::max(rawS, RawPos(text, end));
  const std::string span = text.substr(rawS, rawE - rawS);
  // Every group of codes inside the span, applied alone to the reference.
  QzEscReader reader(span);
  QzEscPiece piece;
  // Each group starts from the reference and not from the running state, so it reports only what
  // its own codes change.
  QzTextState group = StateOf(refFont, refColor);
  bool inGroup = false;
  auto flush = [&] {
    if (inGroup) AddCodeLetters(mixed, QzEscCodesBetween(group, StateOf(refFont, refColor)));
    group = StateOf(refFont, refColor);
    inGroup = false;
  };
  while (reader.Next(piece)) {
    if (piece.kind == QzEscPiece::Code) {
      QzApplyEscCode(piece, group);
      inGroup = true;
    } else if (piece.kind == QzEscPiece::Char) {
      flush();
    }
  }
  flush();
}

void CQzrnDocModel::GetSelectionFormat(LOGFONT& font, std::uint32_t& color, std::string& mixed) const {
  mixed.clear();
  const CQzrnData& d = m_data;
  int col = d.m_nCurCol, row = d.m_nCurRow, pos = d.m_nCaretPos;
  // A text selection takes the format of its first character: a selection from 4 back to 2 gives
  // 3, and ParseCodes then reads the character that begins at 2.
  if (d.m_nSelMode == 1) pos = std::min(d.m_nSelStart, d.m_nSelEnd) + 1;
  if (d.m_nSelMode == 2) {
    col = d.m_rectSel.left;
    row = d.m_rectSel.top;
    pos = 0;
  }
  const std::string text = GetFormattedText(col, row, true, false);
  ParseCodes(text, pos, font, color);
  if (d.m_nSelMode == 1 && d.m_nSelStart != d.m_nSelEnd) {
    CollectMixedCodes(text, d.m_nSelStart, d.m_nSelEnd, font, color, mixed);
  } else if (d.m_nSelMode == 2) {
    for (const QzRect& a : SelectedAreas())
      for (int r = a.top; r <= a.bottom; ++r)
        for (int c = a.left; c <= a.right; ++c) {
          const std::string t = GetFormattedText(c, r, true, false);
          if (!t.empty()) CollectMixedCodes(t, 0, VisibleWidth(t), font, color, mixed);
        }
  }
}

// Works out the new texts without touching the sheet, so that ApplyFont can record a step only
// when something changes. An entry holds a cell index and the whole stored text of that cell, all
// layers included.
std::vector<std::pair<int, std::string>> CQzrnDocModel::FontChangeTexts(const LOGFONT& font, std::uint32_t color,
                                                                        const std::string& codeTemplate) const {
  std::vector<std::pair<int, std::string>> out;
  const CQzrnData& d = m_data;
  auto change = [&](int c, int r, int start, int end) {
    if (!d.IsCellInside(c, r)) return;
    const std::string old = GetCellText(c, r, m_nEditState);
    std::string text = old;
    ApplyFontToText(text, start, end, font, color, codeTemplate);
    std::string full = d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(c, r))];
    const std::string before = full;
    MergeCellLayer(full, text, m_nEditState);
    // Codes stay in the display text alone: in another layer the text comes
    // back as it was, and the separators added for it change nothing.
    if (LayerText(full, m_nEditState) != LayerText(before, m_nEditState))
      out.push_back({d.CellIndex(c, r), full});
  };
  if (d.m_nSelMode == 2) {
    std::vector<int> seen;
    for (const QzRect& a : SelectedAreas())
      for (int r = a.top; r <= a.bottom; ++r)
        for (int c = a.left; c <= a.right; ++c) {
          const int idx = d.CellIndex(c, r);
          // Areas added with Ctrl may overlap, and a cell must be listed once.
          if (std::find(seen.begin(), seen.end(), idx) != seen.end()) continue;
          seen.push_back(idx);
          change(c, r, 0, VisibleWidth(GetCellText(c, r, m_nEditState)));
        }
  } else {
    change(d.m_nCurCol, d.m_nCurRow, d.m_nSelStart, d.m_nSelEnd);
  }
  return out;
}

// --- Selection. ---

bool CQzrnDocModel::AddCtrlArea(int col, int row, bool shift, bool ctrl) {
  // Returns true only when areas were dropped, which happens without Shift and Ctrl. Shift keeps
  // the areas as they are; Ctrl alone adds the current selection to them and moves the left and
  // top corner to the given cell.
  CQzrnData& d = m_data;
  if (!shift && !ctrl) {
    const bool had = !d.m_selAreas.empty();
    d.m_selAreas.clear();
    return had;
  }
  if (shift) return false;
  d.m_nSelMode = 2;
  // The current selection has to be stored before its corner moves below.
  d.m_selAreas.push_back(NormalizedSel());
  d.m_rectSel.left = col;
  d.m_rectSel.top = row;
  return false;
}

void CQzrnDocModel::ClampSelection() {
  CQzrnData& d = m_data;
  // The outer max wins when the count is 0, giving 0 and not -1. With 5 columns, 7 becomes 4.
  auto clamp = [](std::int32_t& v, int count) { v = std::max(0, std::min(v, count - 1)); };
  clamp(d.m_rectSel.left, d.m_nCols);
  clamp(d.m_rectSel.right, d.m_nCols);
  clamp(d.m_rectSel.top, d.m_nRows);
  clamp(d.m_rectSel.bottom, d.m_nRows);
}

// Gives the selection as ordered rectangles clipped to the sheet, so that callers can loop from
// left to right and top to bottom. They may overlap, and the list is empty when nothing lies
// inside the sheet.
std::vector<QzRect> CQzrnDocModel::SelectedAreas() const {
  const CQzrnData& d = m_data;
  std::vector<QzRect> out;
  auto add = [&](QzRect a) {
    if (a.left > a.right) std::swap(a.left, a.right);
    if (a.top > a.bottom) std::swap(a.top, a.bottom);
    a.left = std::max(a.left, 0);
    a.top = std::max(a.top, 0);
    a.right = std::min(a.right, d.m_nCols - 1);
    a.bottom = std::min(a.bottom, d.m_nRows - 1);
    // An area wholly outside drops out: with 5 columns, 6 to 8 is clipped to 6 to 4.
    if (a.left <= a.right && a.top <= a.bottom) out.push_back(a);
  };
  if (d.m_nSelMode != 2) {
    add({d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow});
    return out;
  }
  // The areas added with Ctrl count in range mode alone, as IsCellSelected
  // reads them.
  add(d.m_rectSel);
  for (const QzRect& a : d.m_selAreas) add(a);
  return out;
}

void CQzrnDocModel::GetUniformNumberFormat(QzCellPair& format, bool& uniform) const {
  const CQzrnData& d = m_data;
  auto at = [&](int c, int r) {
    const std::size_t i = static_cast<std::size_t>(d.CellIndex(c, r));
    // The format list may be shorter than the sheet; a missing entry reads as the default pair.
    return i < d.m_cellFormats.size() ? d.m_cellFormats[i] : QzCellPair{};
  };
  format = d.IsCellInside(d.m_nCurCol, d.m_nCurRow) ? at(d.m_nCurCol, d.m_nCurRow) : QzCellPair{};
  uniform = true;
  for (const QzRect& a : SelectedAreas())
    for (int r = a.top; r <= a.bottom; ++r)
      for (int c = a.left; c <= a.right; ++c)
        if (!(at(c, r) == format)) uniform = false;
}

// Returns the undo text, one line per changed cell with its column, row and old pair.
// ApplyNumberFormatText reads this form back.
std::string CQzrnDocModel::SetNumberFormat(int minimum, int decimals, bool apply) {
  if (!apply) return {};
  CQzrnData& d = m_data;
  std::string undo;
  const QzCellPair want{minimum, decimals};
  for (const QzRect& a : SelectedAreas())
    for (int r = a.top; r <= a.bottom; ++r)
      for (int c = a.left; c <= a.right; ++c) {
        const std::size_t i = static_cast<std::size_t>(d.CellIndex(c, r));
        if (i >= d.m_cellFormats.size()) d.m_cellFormats.resize(i + 1, QzCellPair{});
        const QzCellPair old = d.m_cellFormats[i];
        // This also keeps overlapping areas right: on a second visit the cell already has the new
        // pair, and a second line would record that as the old one.
        if (old == want) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%d %d %d %d\n", c, r, old.first, old.second);
        undo += line;
        d.m_cellFormats[i] = want;
      }
  return undo;
}

// Applies the lines and returns the same form with the pairs they replaced, so one call's result
// reverses it. For "3 1 0 4" the cell in column 3, row 1 gets the pair 0, 4. An empty result means
// that no cell changed.
std::string CQzrnDocModel::ApplyNumberFormatText(const std::string& text) {
  CQzrnData& d = m_data;
  std::string reverse;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos || lf == pos) break;
    const std::string line = text.substr(pos, lf - pos);
    pos = lf + 1;
    int c = 0, r = 0, mn = 2, dec = 2;
    // A line needs at least the column and row; a missing number of the pair stays 2.
    if (std::sscanf(line.c_str(), "%d%d%d%d", &c, &r, &mn, &dec) < 2) continue;
    if (!d.IsCellInside(c, r)) continue;
    const std::size_t i = static_cast<std::size_t>(d.CellIndex(c, r));
    if (i >= d.m_cellFormats.size()) d.m_cellFormats.resize(i + 1, QzCellPair{});
    const QzCellPair old = d.m_cellFormats[i];
    if (old == QzCellPair{mn, dec}) continue;
    char out[64];
    std::snprintf(out, sizeof out, "%d %d %d %d\n", c, r, old.first, old.second);
    reverse += out;
    d.m_cellFormats[i] = {mn, dec};
  }
  return reverse;
}

// Joins the numbers of the selected cells with plus signs and skips empty cells and other text: "1
// 200", "abc" and "3" give "1200+3". Without a selection the result is empty.
std::string CQzrnDocModel::BuildSumExpression() const {
  const CQzrnData& d = m_data;
  if (d.m_nSelMode <= 0) return {};
  std::vector<QzRect> areas;
  if (d.m_nSelMode == 2) areas = SelectedAreas();
  else areas = {{d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow}};
  std::string out;
  for (const QzRect& a : areas)
    for (int r = a.top; r <= a.bottom; ++r)
      for (int c = a.left; c <= a.right; ++c) {
        std::string t = StripTextCodes(GetCellText(c, r, m_nEditState));
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        if (t.empty() || !IsNumberText(t, -1, -1)) continue;
        out += t + "+";
      }
  if (!out.empty()) out.pop_back();
  return out;
}
