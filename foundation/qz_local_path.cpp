/*
 * Rewrites a path in three passes: a drive or leading separator becomes the start folder, the rest
 * is split and its dots are resolved in memory, and the remaining parts are matched one by one
 * against the directories on disk. The dots are gone before the disk is consulted, so symbolic
 * links do not influence what ".." removes.
 */
#include "foundation/qz_local_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/services/places.h"
#include "platform/settings/settings_store.h"
#include "platform/text/ascii.h"

namespace {


char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

using platform::homeFolder;

std::string dropTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool exists(const std::string& p) {
  // lstat also accepts a link whose target is missing, so such a name is kept as given.
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `folder` that equals `name` without ASCII case, or empty.
std::string findIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return {};
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    // Directory order is arbitrary; keeping the smallest name makes the result repeatable.
    if (platform::equalsIgnoreAsciiCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::string QzDriveFolder(char letter) {
  std::string name(1, upperAscii(letter));
  if (auto v = platform::userSettings().value(kQzDriveMapKey, name); v && !v->empty()) {
    std::string folder = *v;
    // The mapped folder is taken as stored apart from its slashes; QzLocalPath matches case only
    // below it.
    for (char& c : folder)
      if (c == '\\') c = '/';
    return dropTrailingSlashes(folder);
  }
  return dropTrailingSlashes(homeFolder());
}

std::string QzLocalPath(std::string_view path) {
  if (path.empty()) return {};
  std::string start;  // "" (relative), "/" or a drive's folder
  std::string_view rest = path;
  if (rest.size() >= 2 && platform::text::isAsciiLetter(rest[0]) && rest[1] == ':') {
    start = QzDriveFolder(rest[0]);
    rest.remove_prefix(2);
  } else if (rest[0] == '/' || rest[0] == '\\') {
    start = "/";
  }
  const bool absolute = !start.empty();

  // Split and resolve "." and ".." by name.
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&] {
    if (cur.empty() || cur == ".") {
    } else if (cur == "..") {
      // Relative "a/../../b" gives "../b", absolute "/a/../../b" gives "/b".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(cur);
    } else {
      parts.push_back(cur);
    }
    cur.clear();
  };
  for (char c : rest) {
    if (c == '/' || c == '\\')
      flush();
    else
      cur += c;
  }
  flush();

  std::string out = start;
  bool matching = true;
  for (const auto& p : parts) {
    std::string folder = out;
    std::string base = out.empty() ? std::string() : (out == "/" ? out : out + "/");
    std::string candidate = base + p;
    // After the first miss nothing more is looked up, since nothing can exist below a missing
    // folder. ".." is left alone: only the leading ones of a relative path get this far.
    if (matching && p != ".." && !exists(candidate)) {
      std::string found = findIgnoringCase(folder, p);
      if (found.empty())
        matching = false;
      else
        candidate = base + found;
    }
    out = candidate;
  }
  if (out.empty()) return absolute ? start : std::string(".");
  return out;
}
