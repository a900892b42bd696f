#include "foundation/qz_file_helper.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "foundation/qz_local_path.h"
#include "foundation/qz_string.h"
#include "platform/text/gbk.h"
#include "platform/text/numbers.h"
#include "platform/text/ascii.h"

namespace {

constexpr char kEsc = 27;
constexpr char kFs = 28;
constexpr int kMaxSearchDepth = 32;

bool isSep(char c) { return c == '\\' || c == '/'; }

std::size_t lastSep(const std::string& s) { return s.find_last_of("\\/"); }

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(QzLocalPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// An entry that counts as a file: not a folder, a link only when it leads to
// something that is not a folder.
bool isFileEntry(const std::string& full) {
  struct stat st;
  if (::lstat(full.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return ::stat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  return !S_ISDIR(st.st_mode);
}

bool isRealFolder(const std::string& full) {
  struct stat st;
  return ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool searchFolder(const std::string& pattern, const std::string& folder, int depth, std::string& found) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  } else {
    return false;
  }
  const std::string base = folder == "/" ? folder : folder + "/";
  for (const auto& n : names) {
    if (::fnmatch(pattern.c_str(), n.c_str(), FNM_CASEFOLD) == 0 && isFileEntry(base + n)) {
      found = base + n;
      return true;
    }
  }
  if (depth >= kMaxSearchDepth) return false;
  for (const auto& n : names)
    if (isRealFolder(base + n) && searchFolder(pattern, base + n, depth + 1, found)) return true;
  return false;
}

// The last "\"-separated part (the whole text when there is no separator).
std::string lastPart(const std::string& s) {
  std::size_t sep = lastSep(s);
  return sep == std::string::npos ? s : s.substr(sep + 1);
}


// A name of letters followed by eight more characters (a form that names a
// root by itself): longer than 8 columns and all letters before the last 8.
bool isLetterRoot(const std::string& s) {
  int w = platform::text::gbkWidth(s);
  if (w <= 8) return false;
  std::size_t end = platform::text::byteOffsetAtWidth(s, w - 8);
  for (std::size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80 && !platform::text::isAsciiLetter(static_cast<char>(c))) return false;
  }
  return true;
}

}  // namespace

std::string CQzFileHelper::FindReportFile(const std::string& path) {
  std::string cur = path;
  std::size_t dot = cur.rfind('.');
  std::size_t sep = lastSep(cur);
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) cur.erase(dot);
  for (;;) {
    std::string name = lastPart(cur);
    std::string dir = GetPathDir(cur);
    if (name.empty() || dir.empty()) return {};
    std::string candidate = dir + "\\" + name + ".RVN";
    if (fileExists(candidate)) return QzLocalPath(candidate);
    cur = dir;
  }
}

int CQzFileHelper::FindSubTableFile(const std::string& reportPath) {
  std::string title = GetPathTitle(reportPath);
  std::string dir = GetPathDir(reportPath);
  if (dir.empty()) dir = ".";
  if (fileExists(dir + "\\" + title + ".QDX")) return 1;
  std::string folder = dir + "\\" + title;
  return FindFileRecursive("*.QDX", folder) ? 1 : 0;
}

bool CQzFileHelper::FindFileRecursive(const std::string& pattern, std::string& folder) {
  if (pattern.empty() || pattern.find_first_of(" #%;/\\") != std::string::npos) return false;
  std::string start = folder;
  if (!start.empty() && isSep(start.back())) start.pop_back();
  std::string local = QzLocalPath(start.empty() ? std::string(".") : start);
  std::string found;
  if (!searchFolder(pattern, local, 0, found)) return false;
  folder = found;
  return true;
}

int CQzFileHelper::CutEscText(std::string& text, int& width) {
  const std::string in = text;
  const std::size_t n = in.size();
  std::string visible;
  int kept = 0;
  std::size_t pos = 0;
  bool stop = false;
  while (pos < n && !stop) {
    // Codes at the current position.
    while (pos < n && in[pos] == kEsc) {
      if (pos + 1 == n) {  // a lone ESC at the end
        pos = n;
        stop = true;
        break;
      }
      const char next = in[pos + 1];
      if (next == 'O' || next == 'P' || next == 'Q') {
        std::size_t fs = in.find(kFs, pos + 2);
        pos = fs == std::string::npos ? pos + 1 : fs + 1;
      } else if (static_cast<signed char>(next) <= 'I') {
        pos += 1 + platform::text::charLength(in, pos + 1);  // ESC and one character
      } else {
        pos += 1;  // the ESC alone; the byte after it is text
      }
    }
    if (stop || pos >= n || width <= 0) break;
    // The visible run up to the next code, cut at the remaining width; a
    // character that straddles the limit is kept whole.
    std::size_t end = in.find(kEsc, pos);
    if (end == std::string::npos) end = n;
    const int remaining = width - kept;
    std::size_t i = pos;
    int w = 0;
    while (i < end && w < remaining) {
      w += platform::text::charWidth(in, i);
      i += platform::text::charLength(in, i);
    }
    if (i > end) i = end;  // a bad byte sequence cut by a code
    visible.append(in, pos, i - pos);
    kept += w;
    pos = i;
    if (kept >= width) break;
  }
  text = visible;
  width = kept;
  return static_cast<int>(pos);
}

LOGFONT CQzFileHelper::GetDefaultFont(LOGFONT& out) {
  out = LOGFONT{};
  out.lfHeight = 14;
  out.lfWeight = 400;
  out.lfCharSet = 134;
  out.lfPitchAndFamily = 32;
  out.lfFaceName = kQzDefaultFontFace;
  return out;
}

int CQzFileHelper::ParseReportPath(const std::string& path, std::string& root, int& year,
                                   std::string& rel, bool keepCase) {
  rel.clear();
  year = 0;
  std::string p = path;
  for (char& c : p) {
    if (c == '/') c = '\\';
    if (!keepCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  root = p;
  const std::string ext = GetPathExt(p);
  if (ext == "RVN") return 2;
  if (ext == "QDX") return 3;
  if (!ext.empty()) return -2;
  // A mother table is named with an empty child-table path after its number
  // ("<data file>\5\"): the separator that ends the name closes the number.
  if (root.size() > 1 && root.back() == '\\') root.pop_back();
  std::string prev;
  for (;;) {
    std::string t = lastPart(root);
    if (t.empty()) break;
    if (!GetPathExt(root).empty()) break;
    if (root.find('\\') == std::string::npos && isLetterRoot(root)) break;
    root = GetPathDir(root);
    rel = rel.empty() ? prev : prev + "\\" + rel;
    prev = t;
  }
  int number = 0;
  if (platform::text::parseInt(prev, number)) year = number;
  return 1;
}

void CQzFileHelper::ResolveReportPath(std::string& ref, const std::string& base) {
  for (char& c : ref)
    if (c == '/') c = '\\';
  const std::string given = ref;
  std::string root1, rel1, root2, rel2;
  int year1 = 0, year2 = 0;
  const bool inDataFile = ParseReportPath(base, root1, year1, rel1, true) == 1;
  if (ParseReportPath(given, root2, year2, rel2, true) != 1) return;  // a file reference
  // The referring report's data file keeps the spelling of the referring
  // report's name (its "/" included), so that a reference to that report
  // itself, or to any table of the same file, gives the same name as the
  // report has: the open report is then found by its name and its values of
  // this calculation are read, not the stored ones. Only "/" is changed by
  // the split, so the root is a prefix of the name of the same length.
  if (inDataFile && !root1.empty()) {
    const std::string spelled = base.substr(0, root1.size());
    if (root2 == root1 || (!root2.empty() && QzLocalPath(root2) == QzLocalPath(root1)))
      root2 = spelled;
    root1 = spelled;
  }
  ref = root2 + "\\" + std::to_string(year2) + "\\" + rel2;
  if (!root2.empty()) return;
  std::string folder = std::to_string(year1) + "\\" + rel1;
  const int parts = GetFieldCount(given, '\\', '"');
  for (int i = 0; i < parts; ++i) folder = GetPathDir(folder);
  ref = folder.empty() ? root1 + "\\" + given : root1 + "\\" + folder + "\\" + given;
  // A mother table reached this way is named as every mother table is, with
  // the separator after its number.
  std::string root3, rel3;
  int year3 = 0;
  if (ParseReportPath(ref, root3, year3, rel3, true) == 1 && rel3.empty() && year3 > 0 &&
      ref.back() != '\\')
    ref += '\\';
}
