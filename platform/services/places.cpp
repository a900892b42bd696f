#include "platform/services/places.h"

#include <cstdlib>

namespace platform {

namespace {

std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A relative value is no place (the desktop conventions say to ignore it):
// taken as it stands it would name another folder from each folder the
// program is started in, and the files kept there would seem lost.
std::string folderOr(const char* name, const char* underHome) {
  std::string v = environmentValue(name);
  if (v.empty() || v.front() != '/') {
    v = homeFolder();
    if (v != "/") v += '/';
    v += underHome;
  }
  return withoutTrailingSlash(v);
}

}  // namespace

std::string environmentValue(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string();
}

std::string homeFolder() {
  std::string h = environmentValue("HOME");
  return h.empty() ? std::string("/") : withoutTrailingSlash(h);
}

std::string xdgConfigHome() { return folderOr("XDG_CONFIG_HOME", ".config"); }

std::string xdgDataHome() { return folderOr("XDG_DATA_HOME", ".local/share"); }

}  // namespace platform
