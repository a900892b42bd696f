/*
 * Builds names for temporary files that carry the host and process of their maker, and later uses
 * those two parts to tell leftovers from files still being written. Building a name and judging it
 * rely on one layout, so a change to the prefix needs the same change in the parser. A finished
 * file gets its target name by a hard link where possible, since a link fails on an existing name,
 * and the folder is synced afterwards.
 */
#include "platform/services/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>

namespace platform {

namespace {

constexpr std::string_view kTempMark = ".qztmp-";

// Eight hex digits standing for this host's name (FNV-1a of it).
const std::string& hostTag() {
  static const std::string tag = [] {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    std::uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) {
      h ^= static_cast<unsigned char>(*p);
      h *= 16777619u;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out(8, '0');
    // Filled from the right, the lowest four bits going last: 0x1a2b3c4d gives "1a2b3c4d".
    for (int i = 7; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = digits[h & 0xF];
    return out;
  }();
  return tag;
}

// The start of a temporary file's path for `target`, up to the random part.
std::string tempPrefix(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // The target's name only tells a person what the file was for: a long one
  // is cut (at a character boundary) so that the whole name stays short.
  constexpr std::size_t kMaxName = 180;
  if (name.size() > kMaxName) {
    // Steps back while the first dropped byte continues a UTF-8 character. With one ASCII letter
    // followed by three-byte characters, bytes 178 to 180 are one character, so the cut moves from
    // 180 to 178.
    std::size_t cut = kMaxName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  prefix += "." + name;
  prefix += kTempMark;
  prefix += hostTag() + "-" + std::to_string(::getpid()) + "-";
  return prefix;
}

bool processGone(long pid) {
  // kill treats 0 and negative ids as process groups, so they are turned away first.
  if (pid <= 0 || pid == ::getpid()) return false;
  // Signal 0 only probes. EPERM means that the process exists under another user, so ESRCH alone
  // counts as gone.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

int createTempBeside(const std::string& target, std::string* path) {
  std::string name = tempPrefix(target) + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0 && path) *path = name;
  return fd;
}

std::string tempPathBeside(const std::string& target) {
  static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  // Two less than the array size: one for the closing zero, one because the upper bound is
  // inclusive, giving 0 to 61.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof chars) - 2);
  const std::string prefix = tempPrefix(target);
  for (;;) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += chars[pick(random)];
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
}

bool isStaleTempName(std::string_view fileName) {
  if (fileName.empty() || fileName.front() != '.') return false;
  // The last mark is taken, as the target's own name may contain one.
  const std::size_t mark = fileName.rfind(kTempMark);
  if (mark == std::string_view::npos) return false;
  std::string_view rest = fileName.substr(mark + kTempMark.size());
  // host tag "-" pid "-" random part
  if (rest.size() < 8 + 1 + 1 + 1 || rest.substr(0, 8) != hostTag() || rest[8] != '-') return false;
  rest.remove_prefix(9);
  long pid = 0;
  std::size_t i = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && i < 10; ++i) pid = pid * 10 + (rest[i] - '0');
  // At most ten digits are read, so an eleventh fails the dash test. For "4321-Ab12Cd" the loop
  // stops at i = 4 with pid 4321. Text after the dash is not examined, so names ending in
  // "-journal" pass too.
  if (i == 0 || i >= rest.size() || rest[i] != '-') return false;
  return processGone(pid);
}

int removeStaleTemps(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (!isStaleTempName(name)) continue;
    const std::string path = base + std::string(name);
    struct stat st {};
    // Only plain files: never a folder or what a link points to.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void removeStaleTempsOnce(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> done;
  {
    std::lock_guard lock(mutex);
    // Folders are compared as spelled, so "a" and "a/" are scanned separately. The lock ends
    // before the scan, so a slow folder does not hold up others, and a second caller may return
    // while the first is still removing.
    if (!done.insert(folder).second) return;
  }
  removeStaleTemps(folder);
}

int linkIntoPlace(const std::string& temp, const std::string& target,
                  const std::function<void()>& afterLink) {
  const bool linked = ::link(temp.c_str(), target.c_str()) == 0;
  if (!linked) {
    const int err = errno;
    if (err == EEXIST) return EEXIST;
    const bool noLinks =
        err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EXDEV;
    if (!noLinks) return err;
    // A file system without hard links: the check and the rename are two
    // steps, the best such a file system allows.
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) return EEXIST;
    if (std::rename(temp.c_str(), target.c_str()) != 0) return errno;
  }
  // On the link route both names exist here; after a rename temp is already gone.
  if (afterLink) afterLink();
  if (linked) ::unlink(temp.c_str());
  const std::filesystem::path p(target);
  syncFolder(p.has_parent_path() ? p.parent_path().string() : std::string("."));
  return 0;
}

std::string fileBehindLinks(const std::string& path) {
  namespace fs = std::filesystem;
  std::string file = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // A missing file or one that is not a link ends the walk, so a dangling link yields the path
    // it points to.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::error_code ec;
    const fs::path to = fs::read_symlink(file, ec);
    if (ec) break;
    // A relative link is read from the folder that holds it.
    const fs::path at(file);
    // The parts are joined without tidying: "/a/link" holding "../b/f" becomes "/a/../b/f".
    file = (to.is_absolute() ? to : (at.has_parent_path() ? at.parent_path() : fs::path(".")) / to)
               .string();
  }
  return file;
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace platform
