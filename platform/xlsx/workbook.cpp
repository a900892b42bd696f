/*
 * Holds a workbook's sheets in memory: names are parsed into zero-based positions, and setters
 * write values, formats, borders, merges and sizes for whole areas. Cells are kept sparsely,
 * ordered by row and then column, and are made when a setter first reaches them. Cell setters go
 * through forEach, border setters through forEdge, and both use forRow to walk a row cheaply.
 * Text, numbers and areas are checked before anything is changed, so a call refused with Error
 * leaves the sheet as it was. Typed text depends on order: setText looks at the number format a
 * cell already has.
 */
#include "platform/xlsx/workbook.h"

#include <algorithm>
#include <cmath>

#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace platform::xlsx {

namespace {

// Excel's limit on the characters of one cell.
constexpr std::size_t kMaxCellChars = 32767;

// Every cell of a formatted area is kept on its own; an area beyond this
// would exhaust the memory rather than make a useful workbook.
constexpr long long kMaxCellsPerArea = 4'000'000;

// Plain ASCII comparisons, independent of the locale; the bytes of a multi-byte UTF-8 character
// never match here or in isDigit.
bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Both ends of an area are included and count from zero, so a bottom equal to kMaxRows is one row
// too far. The loops over areas rely on the ends being in order.
void checkArea(const Area& a) {
  if (a.top < 0 || a.left < 0 || a.bottom < a.top || a.right < a.left || a.bottom >= kMaxRows ||
      a.right >= kMaxColumns)
    throw Error("单元格区域超出了工作表的范围。");
}

// Whether a (valid UTF-8) text holds U+FFFE or U+FFFF: no XML file may hold
// them, in any form, so a workbook with one could not be opened.
bool holdsNonCharacter(const std::string& text) {
  // Searching bytes is enough: in valid UTF-8 the first byte of a character cannot occur inside
  // another one, so a match is always the whole character.
  return text.find("\xEF\xBF\xBE") != std::string::npos ||
         text.find("\xEF\xBF\xBF") != std::string::npos;
}

void checkText(const std::string& text) {
  if (!text::isValidUtf8(text) || holdsNonCharacter(text))
    throw Error("单元格文字含有无效的字符编码。");
  // Measured in characters, not bytes: a Chinese character takes three bytes in UTF-8. Counting
  // comes after the encoding check, so it only meets valid text.
  if (text::charCount(text) > kMaxCellChars) throw Error("单元格文字超过了 32767 个字符。");
}

// The file writer keeps a font name or a number format in at most this many
// bytes: a longer one would be cut, perhaps inside a character.
constexpr std::size_t kMaxStyleBytes = 127;

// A formula, font name or number format goes into the file as it is, where a
// control character (other than tab and line breaks) is no XML; only the
// texts of cells are written with such characters escaped.
void checkMarkupText(const std::string& text, const char* what, std::size_t maxBytes) {
  checkText(text);
  // The cast matters where char is signed: bytes from 0x80 up would be negative there, and every
  // Chinese character would pass for a control character.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
      throw Error(std::string(what) + "含有不能写入文件的控制字符。");
  if (text.size() > maxBytes) throw Error(std::string(what) + "太长。");
}

void checkRange(double v, double low, double high, const char* what) {
  // Both bounds are allowed values. The finite test is needed for NaN, which compares false with
  // either bound and would slip through.
  if (!std::isfinite(v) || v < low || v > high)
    throw Error(std::string(what) + "超出了允许的范围（" + text::formatGeneral(low) + "～" +
                text::formatGeneral(high) + "）。");
}

constexpr std::size_t kMaxSignificantDigits = 15;

// Reads a typed number: blanks around it, an optional sign, digits grouped by
// commas in threes or not at all, an optional fraction and exponent; at most
// 15 significant digits.
bool readTypedNumber(const std::string& s, double& out) {
  std::size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  // Collects the number without blanks and commas, the form parseDouble gets at the end; the typed
  // text itself is not changed.
  std::string clean;
  if (i < n && (s[i] == '+' || s[i] == '-')) clean += s[i++];
  int digits = 0;
  int group = 0;        // digits since the last comma
  bool grouped = false;  // a comma was seen
  for (; i < n; ++i) {
    if (isDigit(s[i])) {
      clean += s[i];
      ++digits;
      ++group;
    } else if (s[i] == ',') {
      // The first comma may follow one to three digits, each later one exactly three. "1,234,567"
      // passes with groups of 1, 3 and 3, while "1234,567" fails at its comma because four digits
      // stand before it.
      if (digits == 0 || (grouped && group != 3) || (!grouped && group > 3)) return false;
      grouped = true;
      group = 0;
    } else {
      break;
    }
  }
  // The last group has no comma after it, so it is checked here: "12,34" ends with 2 digits and
  // "1,2345" with 4.
  if (grouped && group != 3) return false;
  if (i < n && s[i] == '.') {
    clean += s[i++];
    for (; i < n && isDigit(s[i]); ++i, ++digits) clean += s[i];
  }
  // Turns away texts without a digit before the exponent, such as an empty one, a lone sign or
  // "inf". Digits after the point count too, so ".5" goes on.
  if (digits == 0) return false;
  // A spreadsheet keeps 15 significant digits of a number: a longer digit
  // string (an account or identity number) would lose its last digits, so it
  // stays text.
  const std::size_t first = clean.find_first_of("123456789");
  // Counts from the first to the last nonzero digit, with zeros between them included: "1002" has
  // 4, "0.0012" has 2, "1000" has 1. A text of zeros only has nothing to count.
  if (first != std::string::npos) {
    const std::size_t last = clean.find_last_of("123456789");
    std::size_t significant = 0;
    for (std::size_t k = first; k <= last; ++k)
      if (isDigit(clean[k])) ++significant;
    if (significant > kMaxSignificantDigits) return false;
  }
  // Read after the count, so that the digits of the exponent are not taken for significant ones.
  // An exponent without digits, as in "1e+", makes the whole text no number.
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    clean += s[i++];
    if (i < n && (s[i] == '+' || s[i] == '-')) clean += s[i++];
    int expDigits = 0;
    for (; i < n && isDigit(s[i]); ++i, ++expDigits) clean += s[i];
    if (expDigits == 0) return false;
  }
  // Anything left over means text: "1001-01" stops at the dash.
  if (i != n) return false;
  std::size_t used = 0;
  return text::parseDouble(clean, out, &used) && used == clean.size() && std::isfinite(out);
}

}  // namespace

// Takes letters in either case and a $ before the column, the row or both. The position is written
// to out only on success and counts from zero.
bool parseCellName(std::string_view name, CellPos& out) {
  std::size_t i = 0;
  if (i < name.size() && name[i] == '$') ++i;
  long long col = 0;
  std::size_t letters = 0;
  for (; i < name.size(); ++i, ++letters) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!isUpperLetter(c)) break;
    // Letters are digits from 1 to 26 with no zero among them: "AA" is 1*26 + 1 = 27, index 26.
    // Checking the limit after every letter also keeps a very long name from overflowing.
    col = col * 26 + (c - 'A' + 1);
    if (col > kMaxColumns) return false;
  }
  if (letters == 0) return false;
  if (i < name.size() && name[i] == '$') ++i;
  // Refuses a missing row and a leading zero together, so "A", "A0" and "A01" all end here.
  if (i >= name.size() || name[i] == '0') return false;
  long long row = 0;
  for (; i < name.size(); ++i) {
    if (!isDigit(name[i])) return false;
    row = row * 10 + (name[i] - '0');
    if (row > kMaxRows) return false;
  }
  if (row == 0) return false;
  out = {static_cast<int>(row - 1), static_cast<int>(col - 1)};
  return true;
}

bool parseAreaName(std::string_view name, Area& out) {
  // Only the first colon splits the name; a second one stays in the right half and fails there,
  // since it is no digit.
  const std::size_t colon = name.find(':');
  CellPos a, b;
  if (colon == std::string_view::npos) {
    if (!parseCellName(name, a)) return false;
    b = a;
  } else if (!parseCellName(name.substr(0, colon), a) || !parseCellName(name.substr(colon + 1), b)) {
    return false;
  }
  // Rows and columns are sorted separately, so any two opposite corners give the same area:
  // "D3:B1" and "B3:D1" both become B1:D3.
  out = {std::min(a.row, b.row), std::min(a.col, b.col), std::max(a.row, b.row),
         std::max(a.col, b.col)};
  return true;
}

std::string columnName(int col) {
  std::string s;
  // The inverse of the letter reading in parseCellName; taking 1 off before each division makes up
  // for the missing zero. Index 702 starts at n = 703 and gives A, then n = 27 gives A, then n = 1
  // gives A: "AAA".
  for (int n = col + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

std::string cellName(CellPos pos) { return columnName(pos.col) + text::formatInt(pos.row + 1); }

std::string areaName(const Area& a) {
  std::string s = cellName({a.top, a.left});
  if (a.bottom != a.top || a.right != a.left) s += ":" + cellName({a.bottom, a.right});
  return s;
}

// Fixed decimals are written as 0, optional ones as #: 2 and 4 give "#,##0.00##".
std::string decimalsFormat(int least, int most) {
  least = std::clamp(least, 0, kMaxFormatDecimals);
  // The clamped least is the lower bound, so a most below it is raised: 3 and 1 become 3 and 3.
  // This also keeps the bounds of the clamp in order.
  most = std::clamp(most, least, kMaxFormatDecimals);
  // With no least, the decimals up to most all become fixed: 0 and 2 give "0.00", not "0.##".
  if (least == 0) least = most;
  std::string format = "#,##0";
  if (most > 0) {
    format += '.';
    format.append(static_cast<std::size_t>(least), '0');
    format.append(static_cast<std::size_t>(most - least), '#');
  }
  // Positive; negative; zero (an empty section shows nothing).
  return format + ";-" + format + ";";
}

// Style and weight are set by separate calls in either order and only combined here, when the line
// is asked for.
BorderLine BorderSide::line() const {
  if (!style && !weight) return BorderLine::None;
  const LineStyle s = style.value_or(LineStyle::Continuous);
  // An unset weight equals neither value, so a dashed style without a weight gets its light form.
  const bool heavy = weight == LineWeight::Medium || weight == LineWeight::Thick;
  switch (s) {
    case LineStyle::None: return BorderLine::None;
    case LineStyle::Dash: return heavy ? BorderLine::MediumDashed : BorderLine::Dashed;
    case LineStyle::Dot: return BorderLine::Dotted;
    case LineStyle::DashDot: return heavy ? BorderLine::MediumDashDot : BorderLine::DashDot;
    case LineStyle::DashDotDot: return heavy ? BorderLine::MediumDashDotDot : BorderLine::DashDotDot;
    case LineStyle::SlantDashDot: return BorderLine::SlantDashDot;
    case LineStyle::Double:
      if (!weight || *weight == LineWeight::Thick) return BorderLine::Double;
      break;  // drawn single at the asked weight
    case LineStyle::Continuous: break;
  }
  // Reached by continuous lines, by a weight without a style, and by a double line with a weight
  // other than Thick. An unset weight counts as Thin.
  switch (weight.value_or(LineWeight::Thin)) {
    case LineWeight::Hairline: return BorderLine::Hair;
    case LineWeight::Thin: return BorderLine::Thin;
    case LineWeight::Medium: return BorderLine::Medium;
    case LineWeight::Thick: return BorderLine::Thick;
  }
  return BorderLine::Thin;
}

void checkCellCount(const Area& a) {
  // Widened before multiplying: a whole sheet has 1048576 * 16384 = 17179869184 cells, more than
  // an int of 32 bits can hold.
  if (static_cast<long long>(a.rows()) * a.columns() > kMaxCellsPerArea)
    throw Error("单元格区域 " + areaName(a) + " 太大。");
}

// The cells of one row from left to right, made where missing. The cells are
// kept in row order, so each one after the first is found (or made) next to
// the one before it instead of being searched for from the top.
template <typename F>
void Worksheet::forRow(int row, int left, int right, F f) {
  // The first cell at or after the left end. It may lie further right, in a later row, or be the
  // end of the map, which is why the loop tests for the end before looking at the key.
  auto at = cells_.lower_bound({row, left});
  for (int c = left; c <= right; ++c, ++at) {
    // A missing cell goes in just before the one found, which is the right place in the order, so
    // the hint makes this cheap. The step to the next column then lands on that later cell again.
    if (at == cells_.end() || at->first != std::pair<int, int>{row, c})
      at = cells_.emplace_hint(at, std::pair<int, int>{row, c}, Cell{});
    f(at->second);
  }
}

// Both checks come before the first row, so a refused area makes no cells. Every cell of an
// accepted area exists afterwards, even if f only set a format.
template <typename F>
void Worksheet::forEach(const Area& area, F f) {
  checkArea(area);
  checkCellCount(area);
  for (int r = area.top; r <= area.bottom; ++r) forRow(r, area.left, area.right, f);
}

template <typename F>
void Worksheet::forEdge(const Area& a, Edge edge, F f) {
  checkArea(a);
  // Only the inside edges visit the whole block. An outer edge touches one row or one column,
  // which is at most 1048576 cells and so under the limit by itself.
  if (edge == Edge::InsideVertical || edge == Edge::InsideHorizontal) checkCellCount(a);
  // Makes the cell if it is missing. Used for the left and right edges, where each cell lies in
  // another row and the walk along a row gains nothing.
  auto at = [this](int r, int c) -> CellFormat& { return cells_[{r, c}].format; };
  switch (edge) {
    case Edge::Left:
      for (int r = a.top; r <= a.bottom; ++r) f(at(r, a.left).left);
      break;
    case Edge::Right:
      for (int r = a.top; r <= a.bottom; ++r) f(at(r, a.right).right);
      break;
    case Edge::Top:
      forRow(a.top, a.left, a.right, [&](Cell& cell) { f(cell.format.top); });
      break;
    case Edge::Bottom:
      forRow(a.bottom, a.left, a.right, [&](Cell& cell) { f(cell.format.bottom); });
      break;
    case Edge::InsideVertical:
      if (a.left == a.right) break;
      for (int r = a.top; r <= a.bottom; ++r) {
        // Each inner line is stored on both cells that share it: for B2:D2 these are the right
        // sides of B and C, then the left sides of C and D.
        forRow(r, a.left, a.right - 1, [&](Cell& cell) { f(cell.format.right); });
        forRow(r, a.left + 1, a.right, [&](Cell& cell) { f(cell.format.left); });
      }
      break;
    case Edge::InsideHorizontal:
      // Each step handles the line between row r and the next, so it stops one row early; an area
      // of one row has no such line and makes no cells.
      for (int r = a.top; r < a.bottom; ++r) {
        forRow(r, a.left, a.right, [&](Cell& cell) { f(cell.format.bottom); });
        forRow(r + 1, a.left, a.right, [&](Cell& cell) { f(cell.format.top); });
      }
      break;
  }
}

void Worksheet::setText(const Area& area, const std::string& text) {
  checkText(text);
  double number = 0;
  // The text is read once, but the format is looked at cell by cell, so one call may leave a
  // number in some cells and text in those with the text format.
  const bool numeric = readTypedNumber(text, number);
  forEach(area, [&](Cell& cell) {
    if (text.empty()) {
      // Clears the value only; the cell and its format stay.
      cell.value = {};
    } else if (numeric && cell.format.numberFormat != kTextFormat) {
      cell.value = {CellValue::Kind::Number, number, {}};
    } else {
      cell.value = {CellValue::Kind::Text, 0, text};
    }
  });
}

// Unlike setText, this never reads a number: "0012" stays text whatever the format of the cell.
void Worksheet::setString(const Area& area, const std::string& text) {
  checkText(text);
  forEach(area, [&](Cell& cell) {
    cell.value = text.empty() ? CellValue{} : CellValue{CellValue::Kind::Text, 0, text};
  });
}

// The text format is not consulted here: the cell holds a number even where setText would have
// kept the digits as text.
void Worksheet::setNumber(const Area& area, double value) {
  if (!std::isfinite(value)) throw Error("单元格的值不是有效的数值。");
  forEach(area, [&](Cell& cell) { cell.value = {CellValue::Kind::Number, value, {}}; });
}

void Worksheet::setFormula(const Area& area, const std::string& formula) {
  checkMarkupText(formula, "公式", std::string::npos);
  // A lone equals sign is refused too. The formula is stored with its sign.
  if (formula.size() < 2 || formula[0] != '=') throw Error("公式“" + formula + "”不以“=”开头。");
  forEach(area, [&](Cell& cell) { cell.value = {CellValue::Kind::Formula, 0, formula}; });
}

void Worksheet::setFontName(const Area& area, const std::string& name) {
  checkMarkupText(name, "字体名称", kMaxStyleBytes);
  if (name.empty()) throw Error("字体名称不能为空。");
  forEach(area, [&](Cell& cell) { cell.format.fontName = name; });
}

void Worksheet::setFontSize(const Area& area, double points) {
  checkRange(points, 1, kMaxPoints, "字号");
  forEach(area, [&](Cell& cell) { cell.format.fontSize = points; });
}

void Worksheet::setBold(const Area& area, bool on) {
  forEach(area, [&](Cell& cell) { cell.format.bold = on; });
}

void Worksheet::setItalic(const Area& area, bool on) {
  forEach(area, [&](Cell& cell) { cell.format.italic = on; });
}

void Worksheet::setUnderline(const Area& area, Underline u) {
  forEach(area, [&](Cell& cell) { cell.format.underline = u; });
}

void Worksheet::setHAlign(const Area& area, HAlign align) {
  forEach(area, [&](Cell& cell) { cell.format.hAlign = align; });
}

void Worksheet::setVAlign(const Area& area, VAlign align) {
  forEach(area, [&](Cell& cell) { cell.format.vAlign = align; });
}

void Worksheet::setWrap(const Area& area, bool on) {
  forEach(area, [&](Cell& cell) { cell.format.wrap = on; });
}

// Changes the format only. Values already in the cells keep their kind, so the text format must be
// set before setText to keep digits as typed.
void Worksheet::setNumberFormat(const Area& area, const std::string& format) {
  checkMarkupText(format, "数字格式", kMaxStyleBytes);
  forEach(area, [&](Cell& cell) { cell.format.numberFormat = format; });
}

// Leaves the weight of each side alone, as setBorderWeight leaves the style.
void Worksheet::setBorderStyle(const Area& area, Edge edge, LineStyle style) {
  forEdge(area, edge, [&](BorderSide& s) { s.style = style; });
}

void Worksheet::setBorderWeight(const Area& area, Edge edge, LineWeight weight) {
  forEdge(area, edge, [&](BorderSide& s) { s.weight = weight; });
}

// Works in two passes: all parts are checked against the present merges first and added together
// at the end, so an overlap found in a later row leaves no earlier row merged.
void Worksheet::merge(const Area& area, bool across) {
  checkArea(area);
  std::vector<Area> parts;
  if (across) {
    for (int r = area.top; r <= area.bottom; ++r) parts.push_back({r, area.left, r, area.right});
  } else {
    parts.push_back(area);
  }
  std::vector<Area> added;
  for (const Area& part : parts) {
    // A single cell is skipped before the overlap test, so it is no error even inside a merge.
    // Merging one column across therefore adds nothing.
    if (part.rows() == 1 && part.columns() == 1) continue;
    bool same = false;
    for (const Area& m : merges_) {
      // Equality is tested first because an area also overlaps itself. Parts of one call need no
      // test among themselves: they lie in different rows.
      if (m == part) {
        same = true;
      } else if (m.overlaps(part)) {
        throw Error("单元格区域 " + areaName(part) + " 与已合并的区域 " + areaName(m) +
                    " 重叠，不能合并。");
      }
    }
    if (!same) added.push_back(part);
  }
  merges_.insert(merges_.end(), added.begin(), added.end());
}

// Kept per row: the columns of the area play no part, no cells are made and the cell limit does
// not apply. A height of 0 is allowed.
void Worksheet::setRowHeight(const Area& area, double points) {
  checkArea(area);
  checkRange(points, 0, kMaxPoints, "行高");
  for (int r = area.top; r <= area.bottom; ++r) rowHeights_[r] = points;
}

void Worksheet::setColumnWidth(const Area& area, double width) {
  checkArea(area);
  checkRange(width, 0, kMaxColumnWidth, "列宽");
  for (int c = area.left; c <= area.right; ++c) columnWidths_[c] = width;
}

// Gives null where no cell was made, and unlike the setters never makes one. A cell that is found
// may still hold an empty value.
const Cell* Worksheet::cell(int row, int col) const {
  auto it = cells_.find({row, col});
  return it == cells_.end() ? nullptr : &it->second;
}

// There is one sheet from the start, so sheet(0) can be used at once.
Workbook::Workbook() { sheets_.emplace_back("Sheet1"); }

Worksheet& Workbook::sheet(int index) {
  if (index < 0 || index >= sheetCount()) throw Error("工作簿中没有这张工作表。");
  return sheets_[static_cast<std::size_t>(index)];
}

const Worksheet& Workbook::sheet(int index) const {
  if (index < 0 || index >= sheetCount()) throw Error("工作簿中没有这张工作表。");
  return sheets_[static_cast<std::size_t>(index)];
}

}  // namespace platform::xlsx
