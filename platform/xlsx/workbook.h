#pragma once
// A spreadsheet workbook built up cell by cell and written as an .xlsx file.
// Ranges are addressed by A1 names; values, fonts, alignments, number formats,
// borders, merges, row heights and column widths may be set in any order and
// are combined when the file is written. Mistakes (a bad cell name, a value
// out of range, merges that overlap, a file that may not be replaced) raise
// platform::xlsx::Error with a message for the user.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::xlsx {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// The largest font size and row height (points) and column width
// (characters) a workbook holds.
inline constexpr int kMaxPoints = 409;
inline constexpr int kMaxColumnWidth = 255;

// A cell position, both counted from 0.
struct CellPos {
  int row = 0;
  int col = 0;
};

// A rectangle of cells, corners included, counted from 0.
struct Area {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;

  int rows() const { return bottom - top + 1; }
  int columns() const { return right - left + 1; }
  bool contains(int row, int col) const {
    return row >= top && row <= bottom && col >= left && col <= right;
  }
  bool overlaps(const Area& o) const {
    return top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
  }
  bool operator==(const Area&) const = default;
};

// "B12" or "$B$12", letters in either case. False for anything else or a
// cell beyond the sheet.
bool parseCellName(std::string_view name, CellPos& out);
// "B12" or "B12:D14", corners in any order.
bool parseAreaName(std::string_view name, Area& out);
// 0 -> "A", 25 -> "Z", 26 -> "AA".
std::string columnName(int col);
std::string cellName(CellPos pos);
std::string areaName(const Area& area);

enum class HAlign { General, Left, Center, Right, Fill, Justify, CenterAcross, Distributed };
enum class VAlign { Top, Center, Bottom, Justify, Distributed };
enum class Underline { None, Single, Double, SingleAccounting, DoubleAccounting };
enum class LineStyle { None, Continuous, Dash, Dot, DashDot, DashDotDot, SlantDashDot, Double };
enum class LineWeight { Hairline, Thin, Medium, Thick };
enum class Edge { Left, Top, Bottom, Right, InsideVertical, InsideHorizontal };

// The line drawn on one side of a cell, as the file stores it.
enum class BorderLine {
  None, Thin, Medium, Dashed, Dotted, Thick, Double, Hair,
  MediumDashed, DashDot, MediumDashDot, DashDotDot, MediumDashDotDot, SlantDashDot
};

// A cell side as it was asked for: style and weight are set separately.
struct BorderSide {
  std::optional<LineStyle> style;
  std::optional<LineWeight> weight;

  // A weight without a style draws a continuous line; a double line has one
  // weight only, so a double line asked for thinner than thick is drawn as a
  // single line of that weight.
  BorderLine line() const;
  bool operator==(const BorderSide&) const = default;
};

struct CellFormat {
  std::optional<std::string> fontName;
  std::optional<double> fontSize;  // points
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<Underline> underline;
  std::optional<HAlign> hAlign;
  std::optional<VAlign> vAlign;
  std::optional<bool> wrap;
  std::optional<std::string> numberFormat;
  BorderSide left, top, right, bottom;

  bool operator==(const CellFormat&) const = default;
};

struct CellValue {
  enum class Kind { Empty, Number, Text, Formula };
  Kind kind = Kind::Empty;
  double number = 0;
  std::string text;  // the text, or the formula with its leading "="
};

struct Cell {
  CellValue value;
  CellFormat format;
};

// The number format that keeps typed text as text.
inline constexpr const char* kTextFormat = "@";

// The most decimals a number format shows.
inline constexpr int kMaxFormatDecimals = 30;

// The number format with thousands separators that shows a number as the
// program shows it: at least `least` decimals and, beyond them, up to `most`
// when they are not zero ("#,##0.00##" for 2 and 4). Without fixed decimals
// a whole number would end in a bare point, so `most` are then always shown
// ("#,##0.00" for 0 and 2). Both are taken within 0..kMaxFormatDecimals.
// A zero is shown as a blank cell, as the program shows it (the cell keeps
// its number), and a negative number with a leading minus sign:
// "#,##0.00;-#,##0.00;" for 2 and 2.
std::string decimalsFormat(int least, int most);

class Worksheet {
 public:
  explicit Worksheet(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // Puts text into every cell of the area as if typed: an empty text clears
  // the value; in a cell whose number format is not the text format "@", a
  // text that reads as a number ("1,234.50", " -7 ", "1e3") becomes that
  // number; anything else stays text. A text starting with "=" stays text:
  // formulas come only through setFormula.
  void setText(const Area& area, const std::string& text);
  // Puts text into every cell of the area as text, whatever its number
  // format ("1e5" or "+86" stays as written); an empty text clears the value.
  void setString(const Area& area, const std::string& text);
  void setNumber(const Area& area, double value);
  // Puts the same formula ("=SUM(B3:B9)") into every cell of the area.
  void setFormula(const Area& area, const std::string& formula);

  void setFontName(const Area& area, const std::string& name);
  void setFontSize(const Area& area, double points);  // 1 to kMaxPoints
  void setBold(const Area& area, bool on);
  void setItalic(const Area& area, bool on);
  void setUnderline(const Area& area, Underline underline);
  void setHAlign(const Area& area, HAlign align);
  void setVAlign(const Area& area, VAlign align);
  void setWrap(const Area& area, bool on);
  void setNumberFormat(const Area& area, const std::string& format);
  void setBorderStyle(const Area& area, Edge edge, LineStyle style);
  void setBorderWeight(const Area& area, Edge edge, LineWeight weight);

  // Merges the area into one cell (across: each row of it separately). A
  // single cell, or an area merged already, is left as it is; an area that
  // overlaps another merge is refused.
  void merge(const Area& area, bool across = false);

  void setRowHeight(const Area& area, double points);  // each row, 0 to kMaxPoints
  void setColumnWidth(const Area& area,
                      double width);  // each column, 0 to kMaxColumnWidth characters

  const Cell* cell(int row, int col) const;
  const std::map<std::pair<int, int>, Cell>& cells() const { return cells_; }
  const std::vector<Area>& merges() const { return merges_; }
  const std::map<int, double>& rowHeights() const { return rowHeights_; }
  const std::map<int, double>& columnWidths() const { return columnWidths_; }

 private:
  template <typename F>
  void forRow(int row, int left, int right, F f);
  template <typename F>
  void forEach(const Area& area, F f);
  template <typename F>
  void forEdge(const Area& area, Edge edge, F f);

  std::string name_;
  std::map<std::pair<int, int>, Cell> cells_;
  std::vector<Area> merges_;
  std::map<int, double> rowHeights_;
  std::map<int, double> columnWidths_;
};

class Workbook {
 public:
  Workbook();  // one sheet, "Sheet1"

  int sheetCount() const { return static_cast<int>(sheets_.size()); }
  // The sheet at a 0-based index; Error when there is none.
  Worksheet& sheet(int index);
  const Worksheet& sheet(int index) const;

  // Writes the workbook to an .xlsx file. An existing file is replaced only
  // when replaceExisting is set; otherwise Error and the file stays as it
  // was. The file appears complete or not at all.
  void saveAs(const std::string& path, bool replaceExisting) const;

 private:
  std::vector<Worksheet> sheets_;
};

}  // namespace platform::xlsx
