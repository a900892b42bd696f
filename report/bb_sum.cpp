#include "report/bb_sum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/dao_file.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_file_helper.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/prepared_statement.h"
#include "report/bb_table_id.h"

namespace fs = std::filesystem;
using platform::db::PreparedStatement;

namespace {

const char* const kKeyNames[] = {"文件", "账套位置", "年度", "母表号", "子表号"};
const char* const kWhite = " \t\r\n";

std::string Trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(kWhite);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(kWhite) - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::vector<std::string> SplitAt(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = s.find(sep, start);
    parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void SplitRange(const std::string& part, std::string& from, std::string& to) {
  const std::size_t colon = part.find(':');
  from = colon == std::string::npos ? part : part.substr(0, colon);
  to = colon == std::string::npos ? part : part.substr(colon + 1);
}

// The text with every line ending (CR LF, or a lone CR) a line feed: the
// dialog's edit gives its lines back so, whatever they were stored with.
std::string LineFeeds(const std::string& text) {
  std::string s = StrReplaceAll(text, "\r\n", "\n");
  std::replace(s.begin(), s.end(), '\r', '\n');
  return s;
}

std::string Normalized(const std::string& text) {
  std::string s = LineFeeds(text);
  std::replace(s.begin(), s.end(), '\t', ' ');
  return s;
}

}  // namespace

std::string BbDefaultSumProgram(const std::string& ext) {
  return "开始\r\n"
         "  文件 " + ext + " //在此输入要汇总的文件类型标识\r\n"
         "  账套位置  //请在此处输入要汇总的账套位置\r\n"
         "  年度    //请在此处输入要汇总的年份\r\n"
         "  母表号  //请在此处输入要汇总的母表号\r\n"
         "  子表号  //请在此处输入要汇总的子表号\r\n"
         "结束\r\n";
}

BbSumSettings BbReadSumNote(const std::string& note) {
  BbSumSettings s;
  const std::size_t esc = note.find('\x1b');
  if (esc == std::string::npos) {
    s.program = note;
    return s;
  }
  if (esc == 3) {
    const auto digit = [&note](int i) { return std::clamp(note[static_cast<std::size_t>(i)] - '0', 0, 6); };
    s.nScale = digit(0);
    s.nDecimals = digit(1);
    s.bClearTarget = digit(2) != 0;
  }
  s.program = note.substr(esc + 1);
  return s;
}

std::string BbWriteSumNote(const BbSumSettings& settings, const std::string& ext) {
  const std::string program = Trim(settings.program);
  std::string prefix;
  if (settings.nScale != 0 || settings.nDecimals != 2 || !settings.bClearTarget) {
    prefix = std::to_string(std::clamp(settings.nScale, 0, 6)) + std::to_string(std::clamp(settings.nDecimals, 0, 6)) +
             (settings.bClearTarget ? "1" : "0") + '\x1b';
  }
  if (Lower(LineFeeds(program)) == Lower(LineFeeds(Trim(BbDefaultSumProgram(ext)))))
    return prefix.empty() ? std::string() : prefix + program;
  return prefix + program;
}

bool BbSameSumNote(const std::string& a, const std::string& b) {
  return LineFeeds(a) == LineFeeds(b);
}

void BbRemoveDuplicates(std::vector<std::string>& names) {
  std::vector<std::string> kept, seen;
  for (const std::string& n : names) {
    const std::string key = Lower(n);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    kept.push_back(n);
  }
  names.swap(kept);
}

std::vector<std::string> BbSplitSourceList(const std::string& text) {
  std::vector<std::string> names;
  for (const std::string& line : SplitAt(Normalized(text), '\n')) {
    const std::string t = Trim(line);
    if (!t.empty()) names.push_back(t);
  }
  BbRemoveDuplicates(names);
  return names;
}

bool BbDataFileBusy(const std::string& path) { return DaoFileHeldElsewhere(path); }

std::string BbBusyFileMessage(const std::string& path) {
  return "数据文件" + path + "正被其他用户使用（可能正在存盘），暂时不能读取，请稍后再试。";
}

// ---- The program ---------------------------------------------------------------

bool CBbSumProgram::Fail(int line, const char* what) {
  m_strError = "第" + std::to_string(line + 1) + "行错误：\n\n" + what;
  return false;
}

bool CBbSumProgram::Parse(const std::string& program, std::vector<std::string>& list) {
  m_strError.clear();
  m_openFailures.clear();
  // Paths and names keep their case: the file system matches them case-free
  // through QzLocalPath, and the catalogue's LIKE ignores ASCII case.
  const std::string text = Normalized(program);
  std::string values[kKeys];
  int lines[kKeys];
  int key = -1;
  bool inBlock = false;
  int line = 0;
  const auto reset = [&] {
    for (int k = 0; k < kKeys; ++k) {
      values[k].clear();
      lines[k] = -1;
    }
    key = -1;
  };
  reset();
  const auto at = [&text](std::size_t i, const char* word) { return text.compare(i, std::strlen(word), word) == 0; };
  // Blanks are left out of the values, except those between two characters
  // of 账套位置 on one line ("/home/张 三/Ravonel数据"): they are part of a
  // folder's name. `joined` holds while the value's last character was the
  // last thing read on this line.
  std::string blanks;
  bool joined = false;
  bool ok = true;
  for (std::size_t i = 0; i < text.size() && ok;) {
    if (at(i, "/*")) {
      blanks.clear();
      joined = false;
      const std::size_t end = text.find("*/", i + 2);
      for (std::size_t j = i; j < (end == std::string::npos ? text.size() : end); ++j)
        if (text[j] == '\n') ++line;
      i = end == std::string::npos ? text.size() : end + 2;
      continue;
    }
    if (at(i, "//")) {
      blanks.clear();
      joined = false;
      const std::size_t end = text.find('\n', i);
      i = end == std::string::npos ? text.size() : end;
      continue;
    }
    if (at(i, "开始") || at(i, "结束")) {
      blanks.clear();
      joined = false;
    }
    if (at(i, "开始")) {
      if (inBlock) {
        ok = Fail(line, "“开始”无“”配对！");
        break;
      }
      inBlock = true;
      reset();
      i += std::strlen("开始");
      continue;
    }
    if (at(i, "结束")) {
      if (!inBlock) {
        ok = Fail(line, "“结束”无“开始”配对！");
        break;
      }
      ok = RunBlock(values, lines, list);
      inBlock = false;
      i += std::strlen("结束");
      continue;
    }
    int found = -1;
    for (int k = 0; k < kKeys && found < 0; ++k)
      if (at(i, kKeyNames[k])) found = k;
    if (found >= 0) {
      blanks.clear();
      joined = false;
      key = found;
      lines[key] = line;
      i += std::strlen(kKeyNames[found]);
      continue;
    }
    const char c = text[i];
    if (c == '\n') ++line;
    if (c == ' ' && key == kPlace && joined) {
      blanks += c;
    } else if (c != ' ' && c != '\n') {
      if (key < 0) {
        ok = Fail(line, "无先导词！");
        break;
      }
      values[key] += blanks + c;
      joined = true;
    }
    if (c != ' ') blanks.clear();
    if (c == '\n') joined = false;
    ++i;
  }
  BbRemoveDuplicates(list);
  return ok;
}

void CBbSumProgram::AddFolderTree(const std::string& folder, int depth, std::vector<std::string>& folders) {
  folders.push_back(folder);
  if (depth >= m_nMaxDepth) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  std::vector<std::string> subs;
  for (; !ec && it != end; it.increment(ec)) {
    // Links are not followed, so a link loop cannot make the walk endless.
    if (it->is_symlink(ec) || !it->is_directory(ec)) continue;
    subs.push_back(it->path().string());
  }
  std::sort(subs.begin(), subs.end());
  for (const std::string& s : subs) AddFolderTree(s, depth + 1, folders);
}

bool CBbSumProgram::RunBlock(const std::string (&in)[kKeys], const int (&lines)[kKeys],
                             std::vector<std::string>& list) {
  std::string v[kKeys];
  for (int k = 0; k < kKeys; ++k) v[k] = in[k];
  const std::string yearLocal = QzLocalPath(m_strYearFile);
  const fs::path yearPath(yearLocal);
  const std::string yearDir = yearPath.parent_path().string();
  if (v[kFile].empty()) v[kFile] = m_strExt;
  if (v[kPlace].empty()) v[kPlace] = yearDir;
  if (v[kYear].empty()) {
    const std::string stem = yearPath.filename().string();
    v[kYear] = stem.size() >= 8 ? stem.substr(stem.size() - 8, 4) : std::string();
  }
  if (v[kMother].empty()) v[kMother] = std::to_string(m_nNo);
  if (v[kChild].empty()) v[kChild] = m_sSubNo;

  // Folders: relative places count from the year file's folder.
  std::vector<std::string> folders;
  for (const std::string& part : SplitAt(v[kPlace], ';')) {
    std::string p = Trim(part);
    if (p.empty()) continue;
    std::string local = QzLocalPath(p);
    if (!local.empty() && local[0] != '/') local = QzLocalPath(yearDir + "/" + p);
    while (local.size() > 1 && local.back() == '/') local.pop_back();
    AddFolderTree(local, 0, folders);
  }

  const std::string lastLevel = m_sSubNo.substr(m_sSubNo.find_last_of('\\') + 1);
  for (const std::string& folder : folders) {
    for (const std::string& part : SplitAt(v[kYear], ';')) {
      if (part.empty()) continue;
      std::string from, to;
      SplitRange(part, from, to);
      if (from.size() != 4 || to.size() != 4 || !AllDigits(from) || !AllDigits(to) || from > to)
        return Fail(lines[kYear] < 0 ? 0 : lines[kYear], "年度错误！");
      for (int year = std::stoi(from); year <= std::stoi(to); ++year) {
        const std::string file = QzLocalPath(folder + "/" + std::to_string(year) + "." + v[kFile]);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        platform::db::Database db;
        db.setBusyTimeout(kBbSourceBusyWaitMs);
        bool opened = false;
        try {
          opened = OpenDaoDatabase(&db, file) != 0;
        } catch (const std::exception&) {
          opened = false;
        }
        if (!opened) {
          m_openFailures.push_back(BbDataFileBusy(file) ? BbBusyFileMessage(file)
                                                        : "打开数据库" + file + "失败！");
          continue;
        }
        // A file that opens but is no year file with report tables (another
        // kind of database, or one damaged) is passed over like one that
        // cannot be opened, with the names it gave taken back.
        const std::size_t listed = list.size();
        try {
          for (const std::string& mpart : SplitAt(v[kMother], ';')) {
            if (mpart.empty()) continue;
            std::string mf, mt;
            SplitRange(mpart, mf, mt);
            if (!AllDigits(mf) || !AllDigits(mt) || mf.size() > 9 || mt.size() > 9 ||
                std::stoll(mf) > std::stoll(mt))
              return Fail(lines[kMother] < 0 ? 0 : lines[kMother], "母表号错误！");
            // Only the numbers the catalogue holds are looked at: a wide
            // range such as 1:999999999 would otherwise ask once per number.
            const long long from = std::stoll(mf);
            std::vector<long long> numbers;
            {
              PreparedStatement st(
                  db, "Select Distinct nNo From bbInfo7 Where nNo>=? And nNo<=? Order By nNo");
              st.bind(1, static_cast<std::int64_t>(from));
              st.bind(2, static_cast<std::int64_t>(std::stoll(mt)));
              while (st.step()) numbers.push_back(st.getInt64(0));
            }
            for (const long long n : numbers) {
              const std::string nText = n == from ? mf : std::to_string(n);
              for (const std::string& cpart : SplitAt(v[kChild], ';')) {
                std::string pattern = StrReplaceAll(Trim(cpart), ".", m_sSubNo);
                if (!m_sSubNo.empty()) pattern = StrReplaceAll(pattern, "#XH", lastLevel);
                if (pattern.empty()) continue;
                // "*" and "?" stay as written: they are the wildcards of Like.
                CBbTableIdArray rows;
                CBbTableId id;
                id.List("Where nNo=" + std::to_string(n) + " And Rtrim(sSubNo) Like '" +
                            StrReplaceAll(pattern, "'", "''") + "' Order By sSubNo",
                        rows, &db);
                for (const CBbTableId& r : rows)
                  list.push_back(file + "\\" + nText + "\\" + r.sSubNo);
              }
            }
          }
        } catch (const platform::db::Error& e) {
          list.resize(listed);
          m_openFailures.push_back(platform::db::isBusy(e) ? BbBusyFileMessage(file)
                                                           : "打开数据库" + file + "失败！");
        }
      }
    }
  }
  return true;
}

// ---- Summing -------------------------------------------------------------------

CBbSumRun::CBbSumRun(const std::string& name, int rows, int cols, const std::vector<std::string>& values,
                     const std::vector<QzCellPair>& formats) {
  m_target.SetReport(name, rows, cols, values);
  for (const QzCellPair& f : formats) m_flags.push_back({f.first, f.second});
}

void CBbSumRun::ClearTarget() {
  auto& cells = m_target.GetCellsForWrite();
  // A number written with thousands separators is summed as a number, so
  // it is emptied as one: left standing, it would be added into the sums.
  double value = 0;
  for (std::size_t i = 0; i < cells.size() && i < m_flags.size(); ++i)
    if (m_flags[i].first >= 0 && CQzReportRef::CellNumber(cells[i], value)) cells[i].clear();
  m_sums.clear();
  m_summed.clear();
}

bool CBbBusyAwareLoader::LoadFromSpec(const std::string& ref, platform::db::Database* db,
                                      QzReportCells& out) {
  m_strBusy.clear();
  std::string root, rel, local;
  int nNo = 0;
  if (CQzFileHelper().ParseReportPath(ref, root, nNo, rel, true) == 1 && !root.empty())
    local = QzLocalPath(root);
  if (!local.empty() &&
      std::find(m_busyFiles.begin(), m_busyFiles.end(), local) != m_busyFiles.end()) {
    m_strBusy = local;
    return false;
  }
  // The open year file is read through the program's own connection; any
  // other data file through `db`, which waits only briefly.
  if (db) db->setBusyTimeout(kBbSourceBusyWaitMs);
  if (m_inner.LoadFromSpec(ref, db, out)) return true;
  if (!local.empty() && BbDataFileBusy(local)) {
    m_busyFiles.push_back(local);
    m_strBusy = local;
  }
  return false;
}

bool CBbSumRun::Open(const std::string& name, CQzReportRef& source, bool* busy) const {
  if (busy) *busy = false;
  if (!GetPathExt(name).empty()) return source.Open(name);
  CBbBusyAwareLoader loader(QzGetReportLoader());
  platform::db::Database db;
  QzReportCells sheet;
  if (loader.LoadFromSpec(name, &db, sheet) && sheet.rows >= 0 && sheet.cols >= 0) {
    source.SetReport(name, sheet.rows, sheet.cols, std::move(sheet.cells));
    return true;
  }
  if (busy) *busy = !loader.m_strBusy.empty();
  return false;
}

void CBbSumRun::Add(const CQzReportRef& source, int scale, int decimals) {
  // A report file's cell text carries the cell's formula layers and text
  // codes after its value: the sums take the value alone, or every such
  // cell would be passed over as a non-number.
  CQzReportRef plain = source;
  if (PathExtIs(source.m_strName, "RVN")) {
    const std::vector<std::string>& texts = source.GetCells();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string text = texts[i];
      source.PlainCellText(text);
      if (text != texts[i]) plain.GetCellsForWrite()[i] = std::move(text);
    }
  }
  // Each cell keeps its running total unrounded: rounded at every source,
  // small amounts (4000 at 一万倍 with no decimals) would each vanish and
  // the total with them. The text shown is the total at the decimals asked.
  std::vector<std::string>& cells = m_target.GetCellsForWrite();
  if (m_sums.size() != cells.size()) {
    m_sums.assign(cells.size(), 0.0);
    m_summed.assign(cells.size(), false);
  }
  const double factor = std::pow(10.0, -std::clamp(scale, 0, 6));
  const int rows = std::min(plain.m_nRows, m_target.m_nRows);
  const int cols = std::min(plain.m_nCols, m_target.m_nCols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * m_target.m_nCols + c);
      if (i >= m_flags.size() || i >= cells.size() || m_flags[i].first < 0) continue;
      // Counted as the sums read it: a number with thousands separators is summed.
      double value = 0, start = 0;
      const bool summable = CQzReportRef::CellNumber(cells[i], start);  // a text stays as it is
      const std::string& text = plain.GetCellText(c, r);
      if (!CQzReportRef::CellNumber(text, value)) {
        // A report file holds its captions among its values: the caption
        // the target shows in the same cell is no value passed over.
        const bool caption = i < m_captions.size() && text == m_captions[i];
        if (summable && !caption) ++m_nSkipped;
        continue;
      }
      if (!summable) continue;
      if (!m_summed[i]) {
        m_sums[i] = start;
        m_summed[i] = true;
      }
      m_sums[i] += value * factor;
      std::string sum = FormatNumber(m_sums[i], 0, 0, std::clamp(decimals, 0, 6), 0);
      sum.erase(std::remove(sum.begin(), sum.end(), ','), sum.end());
      cells[i] = std::move(sum);
    }
}
