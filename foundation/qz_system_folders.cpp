/*
 * Answers where the machine's standard folders are and what the host and user are called, using
 * the environment, the user-dirs file and system calls. Failures come back as an empty text or a
 * zero drive letter, not as an exception of its own. The default data folder builds on the first
 * drive letter whose mapped folder exists.
 */
#include "foundation/qz_system_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "foundation/qz_local_path.h"
#include "platform/services/places.h"

namespace {

using platform::homeFolder;

std::string env(const char* name) { return platform::environmentValue(name); }

// Stops at one character so that the root "/" survives; "/tmp//" becomes "/tmp".
std::string noTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool isFolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_DESKTOP_DIR from user-dirs.dirs: a line XDG_DESKTOP_DIR="$HOME/桌面".
std::string desktopFolder() {
  std::ifstream in(platform::xdgConfigHome() + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=";
  while (std::getline(in, line)) {
    // The key must start the line, so commented-out and indented entries are passed over.
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // With a home of /home/u, "$HOME/桌面" becomes /home/u/桌面. The first usable line wins.
    if (v.compare(0, 5, "$HOME") == 0)
      v = homeFolder() + v.substr(5);
    else if (v.empty() || v[0] != '/')
      continue;  // only absolute paths and $HOME-relative ones are allowed
    return noTrailingSlash(v);
  }
  // Reached when the file cannot be opened or holds no usable entry.
  return noTrailingSlash(homeFolder()) + "/Desktop";
}

std::string dataHome() { return platform::xdgDataHome(); }

}  // namespace

std::string GetSpecialFolder(unsigned folder) {
  switch (folder) {
    case 0: return "/usr";
    case 1: return "/usr/lib";
    case 2: return "/opt";
    case 3: return desktopFolder();
    case 4:
    case 5: return dataHome() + "/applications";
    case 6: {
      std::string t = env("TMPDIR");
      return t.empty() ? std::string("/tmp") : noTrailingSlash(t);
    }
    case 7: {
      std::vector<char> buf(4096);
      while (!::getcwd(buf.data(), buf.size())) {
        // ERANGE means the buffer is too small, so it is doubled and tried again; another error,
        // such as a deleted current folder, gives the empty text.
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
      }
      return noTrailingSlash(buf.data());
    }
    case 8: return "/usr/share";
    default: return {};
  }
}

bool GetSpecialFolder(std::string& out, unsigned folder) {
  // out is overwritten even on failure, and is then empty.
  out = GetSpecialFolder(folder);
  return !out.empty();
}

char GetDataDrive() {
  for (char c = 'C'; c <= 'Z'; ++c)
    if (isFolder(QzDriveFolder(c))) return c;
  return 0;
}

std::string GetDefaultDataFolder() {
  char drive = GetDataDrive();
  if (!drive) return {};
  std::string folder = QzDriveFolder(drive);
  // A drive folder of "/" is dropped first, so the result does not begin with two slashes.
  return (folder == "/" ? std::string() : folder) + "/Ravonel数据";
}

std::string GetComputerNameStr() {
  char buf[256] = {};
  // The last byte of the zeroed buffer is held back, so the name stays terminated even if
  // gethostname cuts it off.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string GetUserNameStr() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no limit to report; 16384 bytes serve then.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  // Looks up the effective user. pw_name points into buf, so it must be copied into the returned
  // string before buf is destroyed.
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  std::string user = env("USER");
  return user.empty() ? env("LOGNAME") : user;
}
