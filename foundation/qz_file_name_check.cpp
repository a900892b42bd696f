/*
 * Splits a typed path into a root and the part below it, and records the verdict as a number in
 * m_nState that later steps read. Analyse and CreateFolder set the state to 1 before SplitRoot,
 * which writes it only to report a problem, so SplitRoot called alone keeps an older verdict.
 * CheckFileExists acts only on state 1, and GetMessage turns the final number into text.
 */
#include "foundation/qz_file_name_check.h"

#include <sys/stat.h>

#include <cerrno>

#include "foundation/qz_local_path.h"
#include "platform/text/ascii.h"

namespace {

// Characters that no name may hold, so that names stay usable on every
// system the data may travel to.
constexpr const char* kBadPathChars = "?*|<>\"";
// Adds ":" to the set above: a whole path may hold one after its drive, the part below the root
// may not.
constexpr const char* kBadNameChars = ":?*|<>\"";

bool hasAny(const std::string& s, const char* set) { return s.find_first_of(set) != std::string::npos; }


// stat follows links, so a link whose target is gone counts as missing.
bool entryExists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

bool isFolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void CQzFileNameCheck::SplitRoot(const std::string& input, std::string& root, std::string& rest) {
  root.clear();
  rest.clear();
  if (input.empty()) {
    m_nState = 0;
    return;
  }
  // A NUL ends the name for the system: "x\0y/z" would act on "x".
  if (hasAny(input, kBadPathChars) || input.find('\0') != std::string::npos) {
    m_nState = -1;
    return;
  }
  std::string path = input;
  // Later steps look for "/" alone; m_strPath keeps the spelling as typed.
  for (char& c : path)
    if (c == '\\') c = '/';

  if (path.compare(0, 2, "//") == 0) {  // network path
    root = "//";
    std::string remainder = path.substr(2);
    // Empty parts are refused here: "///a" and "//srv//a" both give -1.
    if (remainder.find("//") != std::string::npos || (!remainder.empty() && remainder[0] == '/')) {
      m_nState = -1;
      return;
    }
    std::size_t slash = remainder.find('/');
    if (slash == std::string::npos) {
      m_strServer = remainder;
      root += remainder;
      m_nState = 5;
      return;
    }
    m_strServer = remainder.substr(0, slash);
    root += remainder.substr(0, slash + 1);
    remainder = remainder.substr(slash + 1);
    slash = remainder.find('/');
    // With no further "/", substr up to npos takes the whole remainder: "//srv/share" gives the
    // share "share" and an empty rest.
    m_strDrive = remainder.substr(0, slash);
    if (slash == std::string::npos) {
      root += remainder;
    } else {
      root += remainder.substr(0, slash + 1);
      rest = remainder.substr(slash + 1);
    }
    if (!entryExists(root)) m_nState = 4;
    return;
  }
  if (path == ".") {
    root = "./";
    return;
  }
  if (path[0] == '/') {
    root = "/";
    rest = path.substr(1);
    return;
  }
  if (path.compare(0, 2, "./") == 0 || path == "..") {
    root = path.substr(0, 2);
    rest = path.substr(2);
    return;
  }
  if (path.compare(0, 3, "../") == 0) {
    root = "../";
    rest = path.substr(3);
    return;
  }
  std::size_t colon = path.find(':');
  if (colon != std::string::npos) {
    m_strDrive = path.substr(0, colon);
    rest = path.substr(colon + 1);
    // "D:\a" and "D:a" therefore both leave "a" as the rest.
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    if (colon == 1 && platform::text::isAsciiLetter(path[0])) {
      root = QzDriveFolder(path[0]);
      // A drive mapped to "/" already ends in its separator; a second one would make the root
      // "//".
      if (root != "/") root += "/";
    } else {
      root = path.substr(0, colon + 1) + "/";
      m_nState = 4;  // not a drive letter
      return;
    }
  } else {
    // Relative names, hidden ones (".name") included.
    root = "./";
    rest = path;
  }
  // Reached only by drive letters and plain relative names; the other forms have returned by now.
  if (!entryExists(root)) m_nState = 4;
}

void CQzFileNameCheck::Analyse(const std::string& path) {
  m_strPath = path;
  m_strExt.clear();
  m_strTitle.clear();
  m_strDrive.clear();
  m_strServer.clear();
  m_nState = 1;
  std::string root, rest;
  SplitRoot(path, root, rest);
  // The drive's own colon went into the root, so a colon found here is an extra one: "C:\a:b"
  // leaves "a:b" and gives -1.
  if (hasAny(rest, kBadNameChars)) {
    m_nState = -1;
    return;
  }
  std::size_t slash = rest.rfind('/');
  std::string file = slash == std::string::npos ? rest : rest.substr(slash + 1);
  // The last dot decides: "a.tar.gz" gives title "a.tar" and extension "gz", and ".name" gives an
  // empty title and extension "name".
  std::size_t dot = file.rfind('.');
  if (dot != std::string::npos) {
    m_strExt = file.substr(dot + 1);
    m_strTitle = file.substr(0, dot);
  } else {
    m_strTitle = file;
  }
}

void CQzFileNameCheck::CheckFileExists() {
  // Keeps an earlier verdict, such as a bad drive, from being replaced by 2.
  if (m_nState != 1 || m_strPath.empty()) return;
  std::string local = QzLocalPath(m_strPath);
  if (entryExists(local) && !isFolder(local)) m_nState = 2;
}

void CQzFileNameCheck::CreateFolder(const std::string& path) {
  m_strPath = path;
  m_strDrive.clear();
  m_strServer.clear();
  m_nState = 1;
  std::string root, rest;
  SplitRoot(path, root, rest);
  // Has to follow SplitRoot, which can still change the state, and come before the loop, so that a
  // path naming an existing file creates nothing.
  CheckFileExists();
  if (m_nState != 1) return;
  if (hasAny(rest, kBadNameChars)) {
    m_nState = -1;
    return;
  }
  std::string prefix = root;
  std::size_t start = 0;
  // Grows the prefix one part at a time because mkdir makes a single level: root "./" with rest
  // "a//b/" makes "./a", then "./a/b". Empty parts are skipped, so an empty rest creates nothing.
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    prefix += part;
    std::string local = QzLocalPath(prefix);
    // EEXIST is no failure: something else may have made the entry between the stat and the mkdir.
    if (!entryExists(local) && ::mkdir(local.c_str(), 0777) != 0 && errno != EEXIST) m_nState = -21;
    prefix += "/";
  }
}

int CQzFileNameCheck::GetMessage(std::string& out) const {
  switch (m_nState) {
    case 0: out = "文件名为空！"; break;
    case 1: out = "文件名正确！"; break;
    case 2: out = "文件名已存在！"; break;
    case 3: out = "非本机文件名！"; break;
    case 4: out = "文件名中含有无效驱动器名！"; break;
    case 5: out = "文件名无驱动器名！"; break;
    case 6: out = "此文件夹已经存在！"; break;
    case -1: out = "文件名不能包含以下字母！\n\n\t/ ? * | < > \""; break;
    case -2: out = "当前路径不存在！"; break;
    case -3: out = "此文件夹的父文件夹不存在！"; break;
    case -4: out = "文件名语法出错！"; break;
    case -5: out = "磁盘空间不够！"; break;
    case -20: out = "不是一个文件夹而是一个已存在的文件！"; break;
    case -21: out = "创建文件夹失败！"; break;
    // An unlisted state clears the text, so a string reused by the caller keeps no old message.
    default: out.clear();
  }
  return m_nState;
}
