#pragma once
// The spreadsheet operations the exporters use: an application with its
// workbooks, a workbook's sheets, ranges named by their first and last cell,
// and the values, fonts, alignments, number formats, borders, merges, row
// heights and column widths of a range. The operations take the numbers of
// the spreadsheet object model (alignment -4108 centre, border index 7 left
// edge, line style -4119 double, weight 2 thin, ...) and record everything
// into a workbook that SaveAs writes as an .xlsx file.
//
// Every object is a cheap handle; copies refer to the same thing. A failing
// operation (a bad cell name, an unknown constant, merges that overlap, a
// closed workbook, a file that may not be replaced) throws
// platform::xlsx::Error with a message for the user.

#include <memory>
#include <string>

#include "platform/xlsx/workbook.h"

// Constants of the spreadsheet object model used by the exporters.
namespace excel_const {
inline constexpr int kAlignGeneral = 1;
inline constexpr int kAlignCenter = -4108;
inline constexpr int kAlignLeft = -4131;
inline constexpr int kAlignRight = -4152;
inline constexpr int kAlignTop = -4160;
inline constexpr int kAlignBottom = -4107;
inline constexpr int kEdgeLeft = 7;
inline constexpr int kEdgeTop = 8;
inline constexpr int kEdgeBottom = 9;
inline constexpr int kEdgeRight = 10;
inline constexpr int kInsideVertical = 11;
inline constexpr int kInsideHorizontal = 12;
inline constexpr int kLineContinuous = 1;
inline constexpr int kLineDot = -4118;
inline constexpr int kLineDouble = -4119;
inline constexpr int kLineNone = -4142;
inline constexpr int kWeightHairline = 1;
inline constexpr int kWeightThin = 2;
inline constexpr int kWeightMedium = -4138;
inline constexpr int kWeightThick = 4;
inline constexpr int kUnderlineNone = -4142;
inline constexpr int kUnderlineSingle = 2;
}  // namespace excel_const

struct ExcelSession;
struct ExcelBook;

// A block of cells on one sheet.
struct ExcelTarget {
  std::shared_ptr<ExcelBook> book;
  int sheet = 0;
  platform::xlsx::Area area;

  platform::xlsx::Worksheet& worksheet() const;  // throws when the workbook was closed
};

class ExcelBorder {
 public:
  ExcelBorder() = default;
  ExcelBorder(ExcelTarget target, int index) : target_(std::move(target)), index_(index) {}
  void SetLineStyle(int style);
  void SetWeight(int weight);

 private:
  ExcelTarget target_;
  int index_ = 0;
};

class ExcelBorders {
 public:
  ExcelBorders() = default;
  explicit ExcelBorders(ExcelTarget target) : target_(std::move(target)) {}
  // Border indexes 7 to 10 are the left, top, bottom and right edges of the
  // range, 11 and 12 the lines between its columns and between its rows.
  ExcelBorder GetItem(int index) const;

 private:
  ExcelTarget target_;
};

class ExcelFont {
 public:
  ExcelFont() = default;
  explicit ExcelFont(ExcelTarget target) : target_(std::move(target)) {}
  void SetBold(bool on);
  void SetItalic(bool on);
  void SetName(const std::string& name);
  void SetSize(double points);
  // -4142 or 0: none; 2, 1 or -1: single; -4119 double; 4 and 5 the
  // accounting single and double underlines.
  void SetUnderline(int underline);

 private:
  ExcelTarget target_;
};

class ExcelRange {
 public:
  ExcelRange() = default;
  explicit ExcelRange(ExcelTarget target) : target_(std::move(target)) {}

  ExcelBorders GetBorders() const;
  ExcelFont GetFont() const;
  // The range of that many rows and columns from the same first cell.
  ExcelRange GetResize(int rows, int columns) const;

  void SetColumnWidth(double width);
  void SetRowHeight(double points);
  void SetFormula(const std::string& formula);
  void SetHorizontalAlignment(int align);
  void SetVerticalAlignment(int align);
  void SetWrapText(bool on);
  void Merge(bool across = false);
  void SetNumberFormat(const std::string& format);
  void SetNumberFormatLocal(const std::string& format);
  // Text is taken as typed into the cells: in a cell without the text format
  // "@" a number text becomes a number. A text never becomes a formula.
  void SetValue(const std::string& text);
  void SetValue(const char* text) { SetValue(std::string(text)); }
  void SetValue(double number);
  void SetValue(int number) { SetValue(static_cast<double>(number)); }
  // The text as text, whatever the cells' number format.
  void SetText(const std::string& text);

  const ExcelTarget& target() const { return target_; }

 private:
  ExcelTarget target_;
};

class ExcelWorksheet {
 public:
  ExcelWorksheet() = default;
  ExcelWorksheet(std::shared_ptr<ExcelBook> book, int sheet) : book_(std::move(book)), sheet_(sheet) {}
  // The range between two cells named as "B3" (the second may be empty, or the
  // first may name a whole range as "B3:D9").
  ExcelRange GetRange(const std::string& first, const std::string& last = "") const;

 private:
  std::shared_ptr<ExcelBook> book_;
  int sheet_ = 0;
};

class ExcelSheets {
 public:
  ExcelSheets() = default;
  explicit ExcelSheets(std::shared_ptr<ExcelBook> book) : book_(std::move(book)) {}
  ExcelWorksheet GetItem(int index) const;  // from 1

 private:
  std::shared_ptr<ExcelBook> book_;
};

class ExcelWorkbook {
 public:
  ExcelWorkbook() = default;
  explicit ExcelWorkbook(std::shared_ptr<ExcelBook> book) : book_(std::move(book)) {}
  ExcelSheets GetSheets() const;
  // Writes the workbook. An existing file is replaced only when the caller
  // confirmed it (replaceExisting); the export dialog removes the old file
  // after asking, so exports pass false.
  void SaveAs(const std::string& path, bool replaceExisting = false);
  // Closes the workbook; with saveChanges it is saved first under fileName
  // (or where it was saved last). Only the file it was saved to itself may be
  // replaced.
  void Close(bool saveChanges = false, const std::string& fileName = "");

 private:
  std::shared_ptr<ExcelBook> book_;
};

class ExcelWorkbooks {
 public:
  ExcelWorkbooks() = default;
  explicit ExcelWorkbooks(std::shared_ptr<ExcelSession> session) : session_(std::move(session)) {}
  ExcelWorkbook Add();  // a new workbook of one sheet
  void Close();         // closes every workbook without saving

 private:
  std::shared_ptr<ExcelSession> session_;
};

class ExcelApplication {
 public:
  // Starts the spreadsheet service; true when it is available (the writer is
  // built in, so it always is).
  bool Create();
  ExcelWorkbooks GetWorkbooks() const;
  // Kept for the exporters' sequence. Alerts never allow a file to be
  // replaced silently: SaveAs decides that.
  void SetDisplayAlerts(bool on);
  void SetUserControl(bool on);
  void Quit();

 private:
  std::shared_ptr<ExcelSession> session_;
};
