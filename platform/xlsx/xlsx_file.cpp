// Writing a Workbook as an .xlsx file through libxlsxwriter.

#include <fcntl.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/services/temp_files.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "platform/xlsx/workbook.h"

namespace platform::xlsx {

namespace {

uint8_t lxwBorder(BorderLine line) {
  switch (line) {
    case BorderLine::None: return LXW_BORDER_NONE;
    case BorderLine::Thin: return LXW_BORDER_THIN;
    case BorderLine::Medium: return LXW_BORDER_MEDIUM;
    case BorderLine::Dashed: return LXW_BORDER_DASHED;
    case BorderLine::Dotted: return LXW_BORDER_DOTTED;
    case BorderLine::Thick: return LXW_BORDER_THICK;
    case BorderLine::Double: return LXW_BORDER_DOUBLE;
    case BorderLine::Hair: return LXW_BORDER_HAIR;
    case BorderLine::MediumDashed: return LXW_BORDER_MEDIUM_DASHED;
    case BorderLine::DashDot: return LXW_BORDER_DASH_DOT;
    case BorderLine::MediumDashDot: return LXW_BORDER_MEDIUM_DASH_DOT;
    case BorderLine::DashDotDot: return LXW_BORDER_DASH_DOT_DOT;
    case BorderLine::MediumDashDotDot: return LXW_BORDER_MEDIUM_DASH_DOT_DOT;
    case BorderLine::SlantDashDot: return LXW_BORDER_SLANT_DASH_DOT;
  }
  return LXW_BORDER_NONE;
}

uint8_t lxwHAlign(HAlign a) {
  switch (a) {
    case HAlign::General: return LXW_ALIGN_NONE;
    case HAlign::Left: return LXW_ALIGN_LEFT;
    case HAlign::Center: return LXW_ALIGN_CENTER;
    case HAlign::Right: return LXW_ALIGN_RIGHT;
    case HAlign::Fill: return LXW_ALIGN_FILL;
    case HAlign::Justify: return LXW_ALIGN_JUSTIFY;
    case HAlign::CenterAcross: return LXW_ALIGN_CENTER_ACROSS;
    case HAlign::Distributed: return LXW_ALIGN_DISTRIBUTED;
  }
  return LXW_ALIGN_NONE;
}

uint8_t lxwVAlign(VAlign a) {
  switch (a) {
    case VAlign::Top: return LXW_ALIGN_VERTICAL_TOP;
    case VAlign::Center: return LXW_ALIGN_VERTICAL_CENTER;
    case VAlign::Bottom: return LXW_ALIGN_VERTICAL_BOTTOM;
    case VAlign::Justify: return LXW_ALIGN_VERTICAL_JUSTIFY;
    case VAlign::Distributed: return LXW_ALIGN_VERTICAL_DISTRIBUTED;
  }
  return LXW_ALIGN_VERTICAL_BOTTOM;
}

uint8_t lxwUnderline(Underline u) {
  switch (u) {
    case Underline::None: return LXW_UNDERLINE_NONE;
    case Underline::Single: return LXW_UNDERLINE_SINGLE;
    case Underline::Double: return LXW_UNDERLINE_DOUBLE;
    case Underline::SingleAccounting: return LXW_UNDERLINE_SINGLE_ACCOUNTING;
    case Underline::DoubleAccounting: return LXW_UNDERLINE_DOUBLE_ACCOUNTING;
  }
  return LXW_UNDERLINE_NONE;
}

// One libxlsxwriter format per distinct cell format.
class FormatCache {
 public:
  explicit FormatCache(lxw_workbook* wb) : wb_(wb) {}

  lxw_format* get(const CellFormat& f) {
    if (f == CellFormat{}) return nullptr;
    for (auto& [key, fmt] : formats_)
      if (key == f) return fmt;
    lxw_format* fmt = workbook_add_format(wb_);
    if (!fmt) throw Error("写 Excel 文件时内存不足。");
    if (f.fontName) format_set_font_name(fmt, f.fontName->c_str());
    if (f.fontSize) format_set_font_size(fmt, *f.fontSize);
    if (f.bold.value_or(false)) format_set_bold(fmt);
    if (f.italic.value_or(false)) format_set_italic(fmt);
    if (f.underline) format_set_underline(fmt, lxwUnderline(*f.underline));
    if (f.hAlign) format_set_align(fmt, lxwHAlign(*f.hAlign));
    if (f.vAlign) format_set_align(fmt, lxwVAlign(*f.vAlign));
    if (f.wrap.value_or(false)) format_set_text_wrap(fmt);
    if (f.numberFormat) {
      if (*f.numberFormat == kTextFormat)
        format_set_num_format_index(fmt, 49);  // the file's built-in text format
      else
        format_set_num_format(fmt, f.numberFormat->c_str());
    }
    format_set_left(fmt, lxwBorder(f.left.line()));
    format_set_top(fmt, lxwBorder(f.top.line()));
    format_set_right(fmt, lxwBorder(f.right.line()));
    format_set_bottom(fmt, lxwBorder(f.bottom.line()));
    formats_.emplace_back(f, fmt);
    return fmt;
  }

 private:
  lxw_workbook* wb_;
  std::vector<std::pair<CellFormat, lxw_format*>> formats_;
};

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The file spells a character that XML cannot hold as "_xHHHH_", and a
// spreadsheet reads every such spelling back as that character. A cell text
// that holds one as it is ("_x0041_") gets its underscore spelt the same
// way, so that it is read back unchanged.
std::string keepEscapeLookalikes(const std::string& text) {
  std::string out;
  std::size_t from = 0;
  bool changed = false;
  for (std::size_t at = text.find("_x"); at != std::string::npos; at = text.find("_x", at + 1)) {
    if (at + 7 > text.size() || text[at + 6] != '_') continue;
    if (!isHexDigit(text[at + 2]) || !isHexDigit(text[at + 3]) || !isHexDigit(text[at + 4]) ||
        !isHexDigit(text[at + 5]))
      continue;
    out.append(text, from, at - from);
    out += "_x005F";
    from = at;
    changed = true;
  }
  if (!changed) return text;
  out.append(text, from, std::string::npos);
  // Spelt out, a text full of them may grow past what a cell holds (32767
  // characters): it is then written as it is rather than not at all.
  if (text::charCount(out) > 32767) return text;
  return out;
}

void check(lxw_error e) {
  if (e != LXW_NO_ERROR) throw Error(std::string("写 Excel 文件失败：") + lxw_strerror(e));
}

void writeSheet(lxw_workbook* wb, FormatCache& formats, const Worksheet& sheet) {
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name().c_str());
  if (!ws) throw Error("写 Excel 文件失败：不能添加工作表“" + sheet.name() + "”。");
  for (const auto& [col, width] : sheet.columnWidths())
    check(worksheet_set_column(ws, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width,
                               nullptr));
  for (const auto& [row, height] : sheet.rowHeights())
    check(worksheet_set_row(ws, static_cast<lxw_row_t>(row), height, nullptr));

  // The merges only mark their areas (without a format they write no cell);
  // the cells themselves are written below with their own formats.
  for (const Area& m : sheet.merges()) {
    check(worksheet_merge_range(ws, static_cast<lxw_row_t>(m.top), static_cast<lxw_col_t>(m.left),
                                static_cast<lxw_row_t>(m.bottom), static_cast<lxw_col_t>(m.right), "",
                                nullptr));
  }
  auto hidden = [&sheet](int r, int c) {
    for (const Area& m : sheet.merges())
      if (m.contains(r, c) && !(r == m.top && c == m.left)) return true;
    return false;
  };

  for (const auto& [pos, cell] : sheet.cells()) {
    const auto row = static_cast<lxw_row_t>(pos.first);
    const auto col = static_cast<lxw_col_t>(pos.second);
    lxw_format* fmt = formats.get(cell.format);
    // A cell under a merge shows nothing but keeps its borders.
    const CellValue::Kind kind =
        hidden(pos.first, pos.second) ? CellValue::Kind::Empty : cell.value.kind;
    switch (kind) {
      case CellValue::Kind::Empty:
        check(worksheet_write_blank(ws, row, col, fmt));
        break;
      case CellValue::Kind::Number:
        check(worksheet_write_number(ws, row, col, cell.value.number, fmt));
        break;
      case CellValue::Kind::Text:
        check(worksheet_write_string(ws, row, col, keepEscapeLookalikes(cell.value.text).c_str(),
                                     fmt));
        break;
      case CellValue::Kind::Formula:
        check(worksheet_write_formula(ws, row, col, cell.value.text.c_str(), fmt));
        break;
    }
  }
}

struct WorkbookCloser {
  void operator()(lxw_workbook* wb) const {
    if (wb) workbook_close(wb);
  }
};

}  // namespace

void Workbook::saveAs(const std::string& path, bool replaceExisting) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty()) throw Error("没有给出 Excel 文件的名称。");
  if (!replaceExisting && fs::exists(fs::path(path), ec))
    throw Error("文件“" + path + "”已经存在，没有覆盖。");

  // Written beside the target first, then moved into place whole; a target
  // reached through a symbolic link is written where the link leads.
  const std::string real = fileBehindLinks(path);
  const fs::path target(real);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  removeStaleTempsOnce(folder.string());
  std::string temp;
  const int fd = createTempBeside(real, &temp);
  if (fd < 0) throw Error("不能写文件“" + path + "”：" + std::strerror(errno));
  // The finished file keeps the permissions, the group and (as far as the
  // user may) the owner of the file it replaces: one kept private stays
  // private, one shared with a group stays reachable by it. A new one gets
  // the permissions any new file of the user gets.
  struct stat old {};
  if (replaceExisting && ::stat(real.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  ::close(fd);
  struct TempRemover {
    std::string path;
    ~TempRemover() { std::remove(path.c_str()); }
  } remover{temp};

  {
    lxw_workbook_options options{};
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(temp.c_str(), &options));
    if (!wb) throw Error("不能写文件“" + path + "”。");
    FormatCache formats(wb.get());
    for (const Worksheet& sheet : sheets_) writeSheet(wb.get(), formats, sheet);
    errno = 0;
    const lxw_error e = workbook_close(wb.release());
    const int err = errno;
    if (e != LXW_NO_ERROR) {
      // A failed write into the file (a full disk, a file larger than the
      // system allows) comes back as the archive's system error: the
      // system's reason is the one the user can act on.
      const bool systemError = e == LXW_ERROR_ZIP_FILE_OPERATION && err != 0;
      throw Error("写文件“" + path + "”失败：" +
                  (systemError ? std::strerror(err) : lxw_strerror(e)));
    }
  }

  // The finished file is on disk before it takes its name.
  if (const int done = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC); done >= 0) {
    const bool synced = ::fsync(done) == 0 || errno == EINVAL;
    const int err = errno;
    ::close(done);
    if (!synced) throw Error("写文件“" + path + "”失败：" + std::strerror(err));
  }
  if (replaceExisting) {
    if (std::rename(temp.c_str(), real.c_str()) != 0)
      throw Error("不能写文件“" + path + "”：" + std::strerror(errno));
    syncFolder(folder.string());
    return;
  }
  const int err = linkIntoPlace(temp, real);
  if (err == EEXIST) throw Error("文件“" + path + "”已经存在，没有覆盖。");
  if (err != 0) throw Error("不能写文件“" + path + "”：" + std::strerror(err));
}

}  // namespace platform::xlsx
