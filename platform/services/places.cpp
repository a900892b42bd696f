#include "platform/services/places.h"

#include <cstdlib>

namespace platform {

namespace {

std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string folderOr(const char* name, const char* underHome) {
  std::string v = environmentValue(name);
  if (v.empty()) {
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
