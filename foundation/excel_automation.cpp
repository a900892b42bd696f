/*
 * Carries out calls coded with the numbers of the spreadsheet object model on a platform::xlsx
 * workbook held in memory. Handles share one ExcelBook or ExcelSession through a shared_ptr, and
 * the range, font and border handles also carry a sheet index and a cell area in an ExcelTarget. A
 * cell operation first resolves its target through openBook, then translates its codes, and only
 * then changes the sheet, so a closed book or an unknown code throws with no cell touched. Create
 * must come before GetWorkbooks and Add. Closing clears a flag in the shared book, which stops the
 * handles still pointing at it; the disk is written only by SaveAs.
 */
#include "foundation/excel_automation.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/qz_atomic_file.h"
#include "foundation/qz_string.h"
#include "platform/text/numbers.h"

using platform::xlsx::Area;
using platform::xlsx::Error;

struct ExcelBook {
  platform::xlsx::Workbook workbook;
  // Kept apart from the object's lifetime: handles can hold the book after it was closed, and
  // openBook reads this flag to refuse them.
  bool open = true;
  std::string savedPath;  // where SaveAs wrote it last
};

// Lists the books so that closing the whole session can reach them. A book closed on its own stays
// listed until then.
struct ExcelSession {
  std::vector<std::shared_ptr<ExcelBook>> books;
  bool displayAlerts = true;
  bool userControl = false;
};

namespace {

// Being noreturn, it lets the translators below end after their switch without a value. hAlign(3),
// for example, ends in the message "水平对齐方式的值 3 无效。".
[[noreturn]] void badConstant(const char* what, int value) {
  throw Error(std::string(what) + "的值 " + platform::text::formatInt(value) + " 无效。");
}

// Each kind of constant has its own table because the numbers overlap: 5 is Fill here, DashDotDot
// as a line style and DoubleAccounting as an underline.
platform::xlsx::HAlign hAlign(int v) {
  using platform::xlsx::HAlign;
  switch (v) {
    case 1: return HAlign::General;
    case -4131: return HAlign::Left;
    case -4108: return HAlign::Center;
    case -4152: return HAlign::Right;
    case 5: return HAlign::Fill;
    case -4130: return HAlign::Justify;
    case 7: return HAlign::CenterAcross;
    case -4117: return HAlign::Distributed;
  }
  badConstant("水平对齐方式", v);
}

platform::xlsx::VAlign vAlign(int v) {
  using platform::xlsx::VAlign;
  switch (v) {
    case -4160: return VAlign::Top;
    case -4108: return VAlign::Center;
    case -4107: return VAlign::Bottom;
    case -4130: return VAlign::Justify;
    case -4117: return VAlign::Distributed;
  }
  badConstant("垂直对齐方式", v);
}

platform::xlsx::LineStyle lineStyle(int v) {
  using platform::xlsx::LineStyle;
  switch (v) {
    case 1: return LineStyle::Continuous;
    case -4115: return LineStyle::Dash;
    case -4118: return LineStyle::Dot;
    case 4: return LineStyle::DashDot;
    case 5: return LineStyle::DashDotDot;
    case 13: return LineStyle::SlantDashDot;
    case -4119: return LineStyle::Double;
    case -4142: return LineStyle::None;
  }
  badConstant("边框线型", v);
}

// These codes are not ordered by thickness: medium is -4138, between 2 for thin and 4 for thick,
// so they must not be compared or counted up.
platform::xlsx::LineWeight lineWeight(int v) {
  using platform::xlsx::LineWeight;
  switch (v) {
    case 1: return LineWeight::Hairline;
    case 2: return LineWeight::Thin;
    case -4138: return LineWeight::Medium;
    case 4: return LineWeight::Thick;
  }
  badConstant("边框粗细", v);
}

platform::xlsx::Underline underline(int v) {
  using platform::xlsx::Underline;
  switch (v) {
    case -4142:
    case 0: return Underline::None;
    case 2:
    case 1:
    case -1: return Underline::Single;
    case -4119: return Underline::Double;
    case 4: return Underline::SingleAccounting;
    case 5: return Underline::DoubleAccounting;
  }
  badConstant("下划线", v);
}

platform::xlsx::Edge edge(int index) {
  using platform::xlsx::Edge;
  switch (index) {
    case 7: return Edge::Left;
    case 8: return Edge::Top;
    case 9: return Edge::Bottom;
    case 10: return Edge::Right;
    case 11: return Edge::InsideVertical;
    case 12: return Edge::InsideHorizontal;
  }
  badConstant("边框序号", index);
}

// Refuses a default-constructed handle, which has no book, in the same way as a closed one. The
// reference lives only as long as some shared_ptr holds the book.
ExcelBook& openBook(const std::shared_ptr<ExcelBook>& book) {
  if (!book || !book->open) throw Error("工作簿已经关闭。");
  return *book;
}

}  // namespace

// The sheet is looked up afresh on each call instead of being cached, so a close between two
// operations is noticed. The const covers the handle, not the shared book, which can still be
// changed through it.
platform::xlsx::Worksheet& ExcelTarget::worksheet() const {
  return openBook(book).workbook.sheet(sheet);
}

void ExcelBorder::SetLineStyle(int style) {
  target_.worksheet().setBorderStyle(target_.area, edge(index_), lineStyle(style));
}

void ExcelBorder::SetWeight(int weight) {
  target_.worksheet().setBorderWeight(target_.area, edge(index_), lineWeight(weight));
}

ExcelBorder ExcelBorders::GetItem(int index) const {
  edge(index);  // refuses an unknown index at once
  // The result is dropped; the call makes a closed workbook fail here and not at the first
  // SetLineStyle or SetWeight.
  target_.worksheet();
  return ExcelBorder(target_, index);
}

void ExcelFont::SetBold(bool on) { target_.worksheet().setBold(target_.area, on); }
void ExcelFont::SetItalic(bool on) { target_.worksheet().setItalic(target_.area, on); }
void ExcelFont::SetName(const std::string& name) {
  target_.worksheet().setFontName(target_.area, name);
}
void ExcelFont::SetSize(double points) { target_.worksheet().setFontSize(target_.area, points); }
void ExcelFont::SetUnderline(int u) { target_.worksheet().setUnderline(target_.area, underline(u)); }

ExcelBorders ExcelRange::GetBorders() const {
  target_.worksheet();
  return ExcelBorders(target_);
}

ExcelFont ExcelRange::GetFont() const {
  target_.worksheet();
  return ExcelFont(target_);
}

ExcelRange ExcelRange::GetResize(int rows, int columns) const {
  target_.worksheet();
  // The limits are tested by subtraction, so a huge row or column count cannot overflow an
  // addition to the first cell's position.
  if (rows < 1 || columns < 1 || rows > platform::xlsx::kMaxRows - target_.area.top ||
      columns > platform::xlsx::kMaxColumns - target_.area.left)
    throw Error("区域大小 " + platform::text::formatInt(rows) + "×" +
                platform::text::formatInt(columns) + " 超出了工作表的范围。");
  ExcelTarget t = target_;
  // Both ends of an area are inclusive, hence the - 1: from top 2, 3 rows give bottom 4. The
  // former bottom and right play no part, so the range can grow as well as shrink.
  t.area.bottom = t.area.top + rows - 1;
  t.area.right = t.area.left + columns - 1;
  return ExcelRange(t);
}

void ExcelRange::SetColumnWidth(double width) {
  target_.worksheet().setColumnWidth(target_.area, width);
}
void ExcelRange::SetRowHeight(double points) {
  target_.worksheet().setRowHeight(target_.area, points);
}
void ExcelRange::SetFormula(const std::string& formula) {
  target_.worksheet().setFormula(target_.area, formula);
}
void ExcelRange::SetHorizontalAlignment(int align) {
  target_.worksheet().setHAlign(target_.area, hAlign(align));
}
void ExcelRange::SetVerticalAlignment(int align) {
  target_.worksheet().setVAlign(target_.area, vAlign(align));
}
void ExcelRange::SetWrapText(bool on) { target_.worksheet().setWrap(target_.area, on); }
void ExcelRange::Merge(bool across) { target_.worksheet().merge(target_.area, across); }
void ExcelRange::SetNumberFormat(const std::string& format) {
  target_.worksheet().setNumberFormat(target_.area, format);
}
// The local form of a format equals the general one for the formats the
// exporters use ("@", "#,##0.00").
void ExcelRange::SetNumberFormatLocal(const std::string& format) { SetNumberFormat(format); }
void ExcelRange::SetValue(const std::string& text) {
  target_.worksheet().setText(target_.area, text);
}
void ExcelRange::SetText(const std::string& text) {
  target_.worksheet().setString(target_.area, text);
}
void ExcelRange::SetValue(double number) { target_.worksheet().setNumber(target_.area, number); }

ExcelRange ExcelWorksheet::GetRange(const std::string& first, const std::string& last) const {
  // Looked up only for its checks: a closed book or a bad sheet is reported before any complaint
  // about cell names.
  openBook(book_).workbook.sheet(sheet_);
  Area a, b;
  if (!platform::xlsx::parseAreaName(first, a)) throw Error("单元格名称“" + first + "”无效。");
  if (!last.empty()) {
    if (!platform::xlsx::parseAreaName(last, b)) throw Error("单元格名称“" + last + "”无效。");
    // Takes the smallest block that covers both areas, so the corners may come in any order: "D9"
    // with "B3" gives B3:D9, and "B3:C4" with "A9" gives A3:C9.
    a = {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
         std::max(a.right, b.right)};
  }
  return ExcelRange(ExcelTarget{book_, sheet_, a});
}

ExcelWorksheet ExcelSheets::GetItem(int index) const {
  openBook(book_).workbook.sheet(index - 1);  // refuses a sheet that does not exist
  return ExcelWorksheet(book_, index - 1);
}

ExcelSheets ExcelWorkbook::GetSheets() const {
  openBook(book_);
  return ExcelSheets(book_);
}

void ExcelWorkbook::SaveAs(const std::string& path, bool replaceExisting) {
  ExcelBook& book = openBook(book_);
  if (path.empty()) throw Error("没有给出 Excel 文件的名称。");
  std::error_code ec;
  // Refuses early, before anything is written. With ec a failing lookup does not throw but counts
  // as no file; Commit is given the same flag later.
  if (!replaceExisting && std::filesystem::exists(path, ec))
    throw Error("文件“" + path + "”已经存在，没有覆盖。");
  // The workbook is written whole beside the target and then moved into
  // place: a failed save leaves an existing file as it was.
  QzAtomicFile file(path);
  if (!file.Open()) throw Error(file.GetError());
  try {
    book.workbook.saveAs(file.TempPath(), true);
  } catch (const Error& e) {
    // The writer names the file it wrote, the temporary one; the user knows
    // the workbook by the name chosen.
    throw Error(StrReplaceAll(e.what(), file.TempPath(), path));
  }
  if (!file.Commit(replaceExisting)) throw Error(file.GetError());
  // Recorded only after the commit succeeded, because Close takes this path as its default and as
  // the one file it may replace.
  book.savedPath = path;
}

// Closing twice, or closing an empty handle, does nothing. If the save throws, the flag below is
// not reached and the book stays open, so the caller can try another name.
void ExcelWorkbook::Close(bool saveChanges, const std::string& fileName) {
  if (!book_ || !book_->open) return;
  if (saveChanges) {
    const std::string path = fileName.empty() ? book_->savedPath : fileName;
    if (path.empty()) throw Error("没有给出 Excel 文件的名称。");
    // Replacing is allowed only if the path is spelled exactly as in the last save. After a save
    // to "a.xlsx", an empty fileName overwrites that file, while an already existing "b.xlsx"
    // makes SaveAs throw.
    SaveAs(path, path == book_->savedPath);
  }
  book_->open = false;
}

ExcelWorkbook ExcelWorkbooks::Add() {
  if (!session_) throw Error("电子表格服务没有启动。");
  auto book = std::make_shared<ExcelBook>();
  session_->books.push_back(book);
  return ExcelWorkbook(book);
}

void ExcelWorkbooks::Close() {
  if (!session_) return;
  // The flags must be cleared before the list: workbook handles keep their books alive, and would
  // go on working on them if the books were merely dropped.
  for (auto& b : session_->books) b->open = false;
  session_->books.clear();
}

// A second call begins with an empty session; handles taken from the earlier one keep what they
// point to.
bool ExcelApplication::Create() {
  session_ = std::make_shared<ExcelSession>();
  return true;
}

ExcelWorkbooks ExcelApplication::GetWorkbooks() const {
  if (!session_) throw Error("电子表格服务没有启动。");
  return ExcelWorkbooks(session_);
}

// Without a session the setting is silently ignored, whereas GetWorkbooks throws.
void ExcelApplication::SetDisplayAlerts(bool on) {
  if (session_) session_->displayAlerts = on;
}

void ExcelApplication::SetUserControl(bool on) {
  if (session_) session_->userControl = on;
}

void ExcelApplication::Quit() {
  if (!session_) return;
  // Closing comes before the reset because other handles may share the session or its books, and
  // releasing this one pointer would leave those books open.
  ExcelWorkbooks(session_).Close();
  session_.reset();
}
