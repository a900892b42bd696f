// Writing a Workbook as an .xlsx file through libxlsxwriter.

#include <fcntl.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

std::uint32_t zipInt(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Whether one XML part, packed in `in` at `offset` (a deflated or stored
// zip member), ends with the end tag of its root element.
bool xmlPartWhole(std::ifstream& in, std::uint32_t offset, int method) {
  unsigned char local[30];
  in.seekg(offset);
  if (!in.read(reinterpret_cast<char*>(local), sizeof local) || zipInt(local, 4) != 0x04034b50)
    return false;
  in.seekg(static_cast<std::streamoff>(offset) + 30 + zipInt(local + 26, 2) +
           zipInt(local + 28, 2));
  // What the part begins with (its root element's name) and what it ends
  // with; the middle is not kept.
  std::string head, tail;
  const auto take = [&head, &tail](const char* p, std::size_t n) {
    if (head.size() < 512) head.append(p, std::min(n, 512 - head.size()));
    tail.append(p, n);
    if (tail.size() > 1024) tail.erase(0, tail.size() - 512);
  };
  std::vector<char> packed(1 << 16), plain(1 << 16);
  if (method == 0) {
    const std::uint32_t size = zipInt(local + 18, 4);
    for (std::uint32_t left = size; left > 0;) {
      const std::uint32_t n =
          std::min<std::uint32_t>(left, static_cast<std::uint32_t>(plain.size()));
      if (!in.read(plain.data(), n)) return false;
      take(plain.data(), n);
      left -= n;
    }
  } else {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    int rc = Z_OK;
    while (rc == Z_OK) {
      if (z.avail_in == 0) {
        in.read(packed.data(), static_cast<std::streamsize>(packed.size()));
        if (in.gcount() <= 0) break;
        in.clear();
        z.next_in = reinterpret_cast<Bytef*>(packed.data());
        z.avail_in = static_cast<uInt>(in.gcount());
      }
      z.next_out = reinterpret_cast<Bytef*>(plain.data());
      z.avail_out = static_cast<uInt>(plain.size());
      rc = inflate(&z, Z_NO_FLUSH);
      take(plain.data(), plain.size() - z.avail_out);
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return false;
  }
  std::size_t at = 0;
  if (head.rfind("<?", 0) == 0) {
    at = head.find("?>");
    if (at == std::string::npos) return false;
    at += 2;
  }
  at = head.find('<', at);
  if (at == std::string::npos) return false;
  const std::size_t end = head.find_first_of(" \t\r\n/>", at + 1);
  if (end == std::string::npos || end == at + 1) return false;
  const std::string endTag = "</" + head.substr(at + 1, end - at - 1) + ">";
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
    tail.pop_back();
  return tail.size() >= endTag.size() &&
         tail.compare(tail.size() - endTag.size(), endTag.size(), endTag) == 0;
}

// Whether every XML part of the finished workbook `file` is whole. The
// library writes each part into a temporary file of its own before packing
// it, and does not notice when a write into that file fails (a full disk or
// temporary folder, a file size limit): the part is packed cut short, and
// the workbook reported written would not open.
bool workbookPartsWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::int64_t>(in.tellg());
  // The end record of the directory, within the last 64 KB (its comment).
  const std::int64_t from = std::max<std::int64_t>(0, size - (65535 + 22));
  std::vector<unsigned char> end(static_cast<std::size_t>(size - from));
  in.seekg(from);
  if (!in.read(reinterpret_cast<char*>(end.data()), static_cast<std::streamsize>(end.size())))
    return false;
  std::int64_t record = -1;
  for (std::int64_t i = static_cast<std::int64_t>(end.size()) - 22; i >= 0; --i)
    if (zipInt(&end[static_cast<std::size_t>(i)], 4) == 0x06054b50) {
      record = i;
      break;
    }
  if (record < 0) return false;
  const unsigned char* e = &end[static_cast<std::size_t>(record)];
  const std::uint32_t count = zipInt(e + 10, 2);
  const std::uint32_t dirSize = zipInt(e + 12, 4);
  const std::uint32_t dirAt = zipInt(e + 16, 4);
  if (dirAt == 0xFFFFFFFFu) return true;  // a 64-bit archive: not judged
  std::vector<unsigned char> dir(dirSize);
  in.seekg(dirAt);
  if (!in.read(reinterpret_cast<char*>(dir.data()), static_cast<std::streamsize>(dir.size())))
    return false;
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (at + 46 > dir.size() || zipInt(&dir[at], 4) != 0x02014b50) return false;
    const unsigned char* d = &dir[at];
    const int method = static_cast<int>(zipInt(d + 10, 2));
    const std::uint32_t nameLen = zipInt(d + 28, 2);
    const std::uint32_t offset = zipInt(d + 42, 4);
    if (at + 46 + nameLen > dir.size()) return false;
    const std::string name(reinterpret_cast<const char*>(d + 46), nameLen);
    at += 46 + nameLen + zipInt(d + 30, 2) + zipInt(d + 32, 2);
    const bool xml = name.size() > 4 && (name.compare(name.size() - 4, 4, ".xml") == 0 ||
                                         name.compare(name.size() - 5, 5, ".rels") == 0);
    if (!xml || offset == 0xFFFFFFFFu || (method != 0 && method != 8)) continue;
    if (!xmlPartWhole(in, offset, method)) return false;
  }
  return true;
}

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

  if (!workbookPartsWhole(temp))
    throw Error("写文件“" + path +
                "”失败：工作簿的内容没有写完整，磁盘或临时文件夹的空间可能不足。");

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
