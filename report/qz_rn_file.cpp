// Report files: ".RVN" holds a whole report, ".QDX" a child table's cell
// texts. Both are read whole into memory and parsed with every count and
// length checked against the bytes left and the sheet's limits, into a copy
// of the sheet that replaces it only when the file was read completely.
// Writing goes through a temporary file beside the target.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/qz_atomic_file.h"
#include "platform/services/services.h"
#include "report/qz_rn_archive.h"
#include "report/qz_rn_data.h"

namespace {

void Warn(const std::string& text) {
  platform::messageBox(text, "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

// The extension of a path without its point, upper-cased ("" when none).
std::string UpperExtension(const std::string& path) {
  // A point counts only after the last separator: "/a.b/list" gives "" because its point belongs
  // to the directory. Both slash forms are looked for.
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

// A count of elements of `size` bytes each that the rest of the file can
// hold; anything else is a damaged file.
void CheckCount(const CQzrnArchive& ar, std::int64_t n, std::size_t size) {
  // Dividing the bytes left, instead of multiplying n, cannot overflow. With 159 bytes left and
  // size 16, 159 / 16 is 9, so a count of 10 throws; LoadFile catches it and drops its copy.
  if (n < 0 || static_cast<std::uint64_t>(n) > ar.Remaining() / size) throw QzrnArchiveEnd();
}

// Lets the writers fill up a vector that is shorter than the sheet. The cell and grid arrays are
// stored without a count of their own, so exactly one element per cell or point must go out. The
// result refers to the fallback itself, which must therefore outlive its use.
template <typename T>
const T& At(const std::vector<T>& v, std::size_t i, const T& fallback) {
  return i < v.size() ? v[i] : fallback;
}

void WritePair(CQzrnArchive& ar, const QzCellPair& p) {
  ar.WriteInt(p.first);
  ar.WriteInt(p.second);
}

// Two separate statements fix the order of the reads: first, then second, as WritePair stores
// them.
QzCellPair ReadPair(CQzrnArchive& ar) {
  QzCellPair p;
  p.first = ar.ReadInt();
  p.second = ar.ReadInt();
  return p;
}

void WriteRect(CQzrnArchive& ar, const QzRect& r) {
  ar.WriteInt(r.left);
  ar.WriteInt(r.top);
  ar.WriteInt(r.right);
  ar.WriteInt(r.bottom);
}

QzRect ReadRect(CQzrnArchive& ar) {
  QzRect r;
  r.left = ar.ReadInt();
  r.top = ar.ReadInt();
  r.right = ar.ReadInt();
  r.bottom = ar.ReadInt();
  return r;
}

// Values written for cells and points without an entry. A format pair holds the least and the most
// decimals, so {2, 2} means exactly two; a line pair holds the left and the top edge at a point,
// and 1 is a thin line.
const QzCellPair kZeroPair{0, 0};
const QzCellPair kFormatPair{2, 2};
const QzCellPair kLinePair{1, 1};
const QzCellPair kGridColorPair{kQzrnGridColor, kQzrnGridColor};

}  // namespace

// Overwrites the members even when the signature is then refused, so it must run on a copy that
// can be thrown away, as LoadFile does.
bool CQzrnData::ReadHeader(CQzrnArchive& ar) {
  if (!ar.IsLoading()) return false;
  m_strSignature = ar.ReadText();
  if (m_strSignature != kQzrnSignature) {
    Warn("非Ravonel报表软件！");
    return false;
  }
  m_strWritePsd = ar.ReadText();
  m_strReadPsd = ar.ReadText();
  return true;
}

// A dimension of zero or less is reported here and returns false, while a damaged file throws and
// is reported by LoadFile. Only the dimensions and the texts are set; the other arrays of the
// sheet are left to ReadReportFile. The dimensions change before the texts are read, so a throw in
// between leaves the object inconsistent.
bool CQzrnData::ReadChildFile(CQzrnArchive& ar) {
  if (!ar.IsLoading()) return false;
  const int cols = ar.ReadInt();
  if (cols <= 0) {
    Warn("空文件！");
    return false;
  }
  const int rows = ar.ReadInt();
  if (rows <= 0) {
    Warn("空文件！");
    return false;
  }
  // Beyond the sheet's limits, or more texts than bytes left (each text
  // takes at least its length byte): a damaged file.
  if (cols > kQzrnMaxCols || rows > kQzrnMaxRows) throw QzrnArchiveEnd();
  CheckCount(ar, static_cast<std::int64_t>(rows) * cols, 1);
  m_nCols = cols;
  m_nRows = rows;
  std::vector<std::string> texts(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  for (std::string& t : texts) t = ar.ReadText();
  m_cellTexts.swap(texts);
  return true;
}

// Fields carry no tags and are known by position alone, so the order here must match
// WriteReportFile step by step. A field added, dropped or moved in one needs the same change in
// the other, and shifts everything after it in files already saved.
bool CQzrnData::ReadReportFile(CQzrnArchive& ar) {
  if (!ar.IsLoading()) return false;
  if (!ReadHeader(ar) || !ReadChildFile(ar)) return false;
  const std::size_t cells = static_cast<std::size_t>(m_nRows) * static_cast<std::size_t>(m_nCols);
  // Lines belong to grid points, one more in each direction than cells, because the last column's
  // right edge and the last row's bottom edge need a place. A sheet of 3 columns and 2 rows has 6
  // cells and 12 points.
  const std::size_t points = static_cast<std::size_t>(m_nRows + 1) * static_cast<std::size_t>(m_nCols + 1);
  // Per cell: 24 bytes for the three pairs, 4 for the background colour, 8 for the format. 100
  // cells need 3600 bytes, checked before the first resize so that a damaged size cannot ask for
  // huge vectors.
  CheckCount(ar, static_cast<std::int64_t>(cells), 24 + 4 + 8);

  m_cellAligns.resize(cells);
  m_spanStarts.resize(cells);
  m_spanEnds.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    m_cellAligns[i] = ReadPair(ar);
    m_spanStarts[i] = ReadPair(ar);
    m_spanEnds[i] = ReadPair(ar);
  }
  m_cellBkColors.resize(cells);
  for (auto& c : m_cellBkColors) c = ar.ReadInt();
  m_cellFormats.resize(cells);
  for (auto& f : m_cellFormats) f = ReadPair(ar);
  // 16 bytes per point: a line pair and a colour pair of 8 each.
  CheckCount(ar, static_cast<std::int64_t>(points), 16);
  m_gridLines.resize(points);
  for (auto& p : m_gridLines) p = ReadPair(ar);
  m_gridColors.resize(points);
  for (auto& p : m_gridColors) p = ReadPair(ar);

  // No count is stored for widths and heights; their number follows from the dimensions, which
  // ReadChildFile has already held to the limits.
  m_colWidths.resize(static_cast<std::size_t>(m_nCols));
  for (auto& w : m_colWidths) w = ar.ReadInt();
  m_rowHeights.resize(static_cast<std::size_t>(m_nRows));
  for (auto& h : m_rowHeights) h = ar.ReadInt();

  m_nLpFact = ar.ReadInt();
  m_nScrFact = ar.ReadInt();
  m_nCurCol = ar.ReadInt();
  m_nCurRow = ar.ReadInt();
  m_nTextFirst = ar.ReadInt();
  m_nCaretPos = ar.ReadInt();
  m_nSelMode = ar.ReadInt();
  m_nSelStart = ar.ReadInt();
  m_nSelEnd = ar.ReadInt();
  m_rectSel = ReadRect(ar);

  // A count of zero or less stands for an empty list. The list is cleared first, so that areas of
  // the sheet held before do not remain.
  int n = ar.ReadInt();
  m_selAreas.clear();
  if (n > 0) {
    CheckCount(ar, n, 16);
    m_selAreas.resize(static_cast<std::size_t>(n));
    for (auto& r : m_selAreas) r = ReadRect(ar);
  }

  m_rectBound = ReadRect(ar);
  m_rectStatic = ReadRect(ar);
  m_sizePaper.cx = ar.ReadInt();
  m_sizePaper.cy = ar.ReadInt();

  // Column breaks come first, then row breaks, each list led by its own count.
  for (auto* breaks : {&m_colBreaks, &m_rowBreaks}) {
    n = ar.ReadInt();
    breaks->clear();
    if (n > 0) {
      CheckCount(ar, n, 4);
      breaks->resize(static_cast<std::size_t>(n));
      for (auto& b : *breaks) b = ar.ReadInt();
    }
  }
  m_nPrintFlags = ar.ReadInt();

  n = ar.ReadInt();
  m_vars.items.clear();
  if (n > 0) {
    // Each variable takes at least three length bytes and its type.
    CheckCount(ar, n, 3 + 4);
    m_vars.items.resize(static_cast<std::size_t>(n));
    for (auto& item : m_vars.items) {
      item.name = ar.ReadText();
      item.expression = ar.ReadText();
      item.type = ar.ReadInt();
      item.note = ar.ReadText();
    }
  }
  // A report stored without variables therefore comes back with the default set, not with an empty
  // list.
  if (m_vars.items.empty()) m_vars.SetDefault();

  // The flags follow the paper size in the file, so the swap has to wait until they are read. With
  // flags 2, a size of 297 x 210 is written as 210, 297 and turned back here; with flags 0 or 1 it
  // stays as read.
  if (m_nPrintFlags / 2 != 0) std::swap(m_sizePaper.cx, m_sizePaper.cy);
  return true;
}

void CQzrnData::WriteHeader(CQzrnArchive& ar) {
  if (!ar.IsStoring()) return;
  ar.WriteText(m_strSignature);
  ar.WriteText(m_strWritePsd);
  ar.WriteText(m_strReadPsd);
}

// Returns nothing, so a caller cannot tell that a negative dimension left the archive without
// data; SaveFile tests for that beforehand. In a report file this block stands between the header
// and the cell arrays.
void CQzrnData::WriteChildFile(CQzrnArchive& ar) {
  if (!ar.IsStoring()) return;
  if (m_nRows < 0 || m_nCols < 0) {
    Warn("空文件，不予存盘");
    return;
  }
  ar.WriteInt(m_nCols);
  ar.WriteInt(m_nRows);
  static const std::string empty;
  const std::size_t cells = static_cast<std::size_t>(m_nRows) * static_cast<std::size_t>(m_nCols);
  for (std::size_t i = 0; i < cells; ++i) ar.WriteText(At(m_cellTexts, i, empty));
}

void CQzrnData::WriteReportFile(CQzrnArchive& ar) {
  if (!ar.IsStoring()) return;
  if (m_nRows < 0 || m_nCols < 0) {
    Warn("空文件，不予存盘");
    return;
  }
  {
    // One allocation for the whole file: fixed fields plus the texts.
    std::size_t size = 256 + static_cast<std::size_t>(m_nRows + 1) * static_cast<std::size_t>(m_nCols + 1) * 64;
    // The 64 bytes per point above cover 36 for a cell and 16 for a point's lines and colours; the
    // 3 added here allow for each text's length prefix.
    for (const auto& t : m_cellTexts) size += t.size() + 3;
    ar.Reserve(size);
  }
  WriteHeader(ar);
  WriteChildFile(ar);
  const std::size_t cells = static_cast<std::size_t>(m_nRows) * static_cast<std::size_t>(m_nCols);
  const std::size_t points = static_cast<std::size_t>(m_nRows + 1) * static_cast<std::size_t>(m_nCols + 1);
  for (std::size_t i = 0; i < cells; ++i) {
    WritePair(ar, At(m_cellAligns, i, kZeroPair));
    WritePair(ar, At(m_spanStarts, i, kZeroPair));
    WritePair(ar, At(m_spanEnds, i, kZeroPair));
  }
  for (std::size_t i = 0; i < cells; ++i) ar.WriteInt(At(m_cellBkColors, i, kQzrnBkColor));
  for (std::size_t i = 0; i < cells; ++i) WritePair(ar, At(m_cellFormats, i, kFormatPair));
  for (std::size_t i = 0; i < points; ++i) WritePair(ar, At(m_gridLines, i, kLinePair));
  for (std::size_t i = 0; i < points; ++i) WritePair(ar, At(m_gridColors, i, kGridColorPair));
  // A typed constant, because At deduces one type from both the vector's elements and the
  // fallback.
  const std::int32_t zero = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(m_nCols); ++i) ar.WriteInt(At(m_colWidths, i, zero));
  for (std::size_t i = 0; i < static_cast<std::size_t>(m_nRows); ++i) ar.WriteInt(At(m_rowHeights, i, zero));
  ar.WriteInt(m_nLpFact);
  ar.WriteInt(m_nScrFact);
  ar.WriteInt(m_nCurCol);
  ar.WriteInt(m_nCurRow);
  ar.WriteInt(m_nTextFirst);
  ar.WriteInt(m_nCaretPos);
  ar.WriteInt(m_nSelMode);
  ar.WriteInt(m_nSelStart);
  ar.WriteInt(m_nSelEnd);
  WriteRect(ar, m_rectSel);
  ar.WriteInt(static_cast<std::int32_t>(m_selAreas.size()));
  for (const auto& r : m_selAreas) WriteRect(ar, r);
  WriteRect(ar, m_rectBound);
  WriteRect(ar, m_rectStatic);
  // Counterpart of the swap at the end of ReadReportFile; the two conditions must stay the same,
  // or the paper changes its orientation with each save and load.
  if (m_nPrintFlags / 2 != 0) {
    ar.WriteInt(m_sizePaper.cy);
    ar.WriteInt(m_sizePaper.cx);
  } else {
    ar.WriteInt(m_sizePaper.cx);
    ar.WriteInt(m_sizePaper.cy);
  }
  ar.WriteInt(static_cast<std::int32_t>(m_colBreaks.size()));
  for (auto b : m_colBreaks) ar.WriteInt(b);
  ar.WriteInt(static_cast<std::int32_t>(m_rowBreaks.size()));
  for (auto b : m_rowBreaks) ar.WriteInt(b);
  ar.WriteInt(m_nPrintFlags);
  ar.WriteInt(static_cast<std::int32_t>(m_vars.items.size()));
  for (const auto& item : m_vars.items) {
    ar.WriteText(item.name);
    ar.WriteText(item.expression);
    ar.WriteInt(item.type);
    ar.WriteText(item.note);
  }
}

// The extension picks the reader, except for headerOnly, which takes a path of any extension and
// replaces just the three header texts. An empty file or another extension returns false without a
// message.
bool CQzrnData::LoadFile(const std::string& path, bool headerOnly) {
  std::string bytes;
  {
    // Cleared so that an error left by an earlier call is not reported as the reason; if it is
    // still 0 after a failed open, the general message is shown.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      const int err = errno;
      Warn(err ? "不能打开文件“" + path + "”：" + std::strerror(err) + "。" : std::string("打开文档失败。"));
      return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      Warn("打开文档失败。");
      return false;
    }
  }
  if (bytes.empty()) return false;

  const std::string ext = UpperExtension(path);
  if (!headerOnly && ext != "RVN" && ext != "QDX") return false;

  // Read into a copy, so that a damaged file leaves this sheet as it was.
  CQzrnData sheet;
  sheet.CopyFrom(*this);
  // A .QDX or header-only read does not touch the variables, so the copy must already hold the
  // sheet's own before everything is swapped.
  sheet.m_vars = m_vars;
  CQzrnArchive ar(bytes);
  bool ok = false;
  try {
    if (headerOnly)
      ok = sheet.ReadHeader(ar);
    else if (ext == "RVN")
      ok = sheet.ReadReportFile(ar);
    else
      ok = sheet.ReadChildFile(ar);
  } catch (const QzrnArchiveEnd&) {
    Warn("非预期的文件格式。");
    return false;
  } catch (const std::exception&) {
    // Takes other failures, such as a vector that cannot be allocated; this sheet is still
    // unchanged then.
    Warn("打开文档失败。");
    return false;
  }
  // No message here: the reader that returned false has already shown its own.
  if (!ok) return false;
  // Done on the copy before the swap, so this sheet never holds the geometry as read. A
  // header-only read leaves the geometry alone.
  if (!headerOnly) sheet.ClampGeometry();
  SwapAll(sheet);
  return true;
}

// The whole file is built in memory before the temporary file is opened, so a refused name, sheet
// or target ends the save with nothing written.
bool CQzrnData::SaveFile(const std::string& path) {
  const std::string ext = UpperExtension(path);
  if (ext != "RVN" && ext != "QDX") {
    Warn("无效的文件名。");
    return false;
  }
  // The writers would only warn and return; without this test the save would go on and replace the
  // target with an empty file.
  if (m_nRows < 0 || m_nCols < 0) {
    Warn("空文件，不予存盘");
    return false;
  }
  // A file its owner made read-only is not replaced (the temporary file
  // would otherwise be renamed over it, whatever its permissions say).
  if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                        (!(st.st_mode & S_IWUSR) || ::access(path.c_str(), W_OK) != 0)) {
    // The owner's write bit is tested as well as access(), because access() lets root write
    // regardless of it. The bit test sets no errno, so the reason is taken from EACCES directly.
    Warn("不能写文件“" + path + "”：" + std::strerror(EACCES) + "。");
    return false;
  }
  CQzrnArchive ar;
  if (ext == "RVN")
    WriteReportFile(ar);
  else
    WriteChildFile(ar);
  QzAtomicFile file(path);
  if (!file.Open()) {
    Warn(file.GetError());
    return false;
  }
  if (!file.Write(ar.Bytes()) || !file.Commit(true)) {
    Warn("保存文档失败。" + file.GetError());
    return false;
  }
  return true;
}
