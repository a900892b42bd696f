/*
 * Provides the key and name rules for settings, a store that keeps its values in a vector, and the
 * choice of the user and machine stores in force. Key paths are split into parts before they are
 * compared, so separators and letter case don't affect a match, and listings are sorted by
 * valueNameLess. An installed store takes precedence over the default, which is an INI store built
 * on first need. Installed stores are borrowed, so whoever installs one must reset the pointer
 * before destroying it.
 */
#include "platform/settings/settings_store.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/services/places.h"

namespace platform {

namespace {

using text::asciiLower;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string joinKey(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

std::string envOr(const char* name, const std::string& fallback) {
  std::string v = environmentValue(name);
  return v.empty() ? fallback : v;
}

}  // namespace

bool valueNameLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      // Compare the numbers without leading zeros: longer is larger.
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Skipping zeros stops at the last digit, so "000" compares as "0". Digits are compared as
      // text, by length and then by content, so no run is too long: "a2" precedes "a10" because 1
      // < 2 digits.
      std::string_view na = a.substr(si, ei - si), nb = b.substr(sj, ej - sj);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      if (ei - i != ej - j) return ei - i < ej - j;  // "01" after "1"
      i = ei;
      j = ej;
      continue;
    }
    // Unsigned bytes make non-ASCII characters sort after ASCII even where char is signed.
    unsigned char ca = static_cast<unsigned char>(asciiLower(a[i]));
    unsigned char cb = static_cast<unsigned char>(asciiLower(b[j]));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  // One name is used up: the shorter rest comes first. Names differing only in case are equal
  // here, neither being less.
  return (a.size() - i) < (b.size() - j);
}

std::vector<std::string> splitKeyPath(std::string_view key) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : key) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// ---- MemorySettingsStore ---------------------------------------------------

namespace {

// True when `key` (already split) equals or lies under `prefix`.
bool keyUnder(const std::vector<std::string>& key, const std::vector<std::string>& prefix) {
  // Whole parts are compared, so "A\Bc" is not under "A\B". An empty prefix matches every key.
  if (key.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (!equalsIgnoreAsciiCase(key[i], prefix[i])) return false;
  return true;
}

}  // namespace

// Equal length plus keyUnder means the same key, not a sub-key. The iterator points into entries_,
// so adding or erasing an entry may invalidate it.
std::vector<MemorySettingsStore::Entry>::iterator MemorySettingsStore::find(std::string_view key,
                                                                            std::string_view name) {
  auto parts = splitKeyPath(key);
  return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    auto ek = splitKeyPath(e.key);
    return ek.size() == parts.size() && keyUnder(ek, parts) && equalsIgnoreAsciiCase(e.name, name);
  });
}

// Keys exist only through their entries: removing the last value at or below a key makes the key
// vanish too.
bool MemorySettingsStore::keyExists(std::string_view key) const {
  auto parts = splitKeyPath(key);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return keyUnder(splitKeyPath(e.key), parts); });
}

std::optional<std::string> MemorySettingsStore::value(std::string_view key, std::string_view name) const {
  auto it = const_cast<MemorySettingsStore*>(this)->find(key, name);
  if (it == entries_.end()) return std::nullopt;
  return it->text;
}

void MemorySettingsStore::preset(std::string_view key, std::string_view name, std::string_view text) {
  auto it = find(key, name);
  if (it != entries_.end()) {
    it->text = std::string(text);
    return;
  }
  // Joining the split parts normalises the path: "A//B/" is stored as "A\B". The overwrite above
  // leaves the first spelling of key and name.
  entries_.push_back({joinKey(splitKeyPath(key)), std::string(name), std::string(text)});
}

bool MemorySettingsStore::setValue(std::string_view key, std::string_view name, std::string_view text) {
  if (readOnly_) return false;
  preset(key, name, text);
  return true;
}

bool MemorySettingsStore::removeValue(std::string_view key, std::string_view name) {
  if (readOnly_) return false;
  auto it = find(key, name);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

std::vector<std::pair<std::string, std::string>> MemorySettingsStore::values(std::string_view key) const {
  auto parts = splitKeyPath(key);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : entries_) {
    auto ek = splitKeyPath(e.key);
    if (ek.size() == parts.size() && keyUnder(ek, parts)) out.emplace_back(e.name, e.text);
  }
  // Names that compare equal, such as "a" and "A" under two spellings, can't both be stored, since
  // find ignores case.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& x, const auto& y) { return valueNameLess(x.first, y.first); });
  return out;
}

// ---- default files and the stores in force -----------------------------------

std::string defaultUserSettingsFile() {
  return xdgConfigHome() + "/qzlv/qzlv.ini";
}

std::string defaultMachineSettingsFile() {
  // The first absolute folder of the list: a relative one would name a
  // folder below wherever the program was started, and an empty one none.
  const std::string dirs = envOr("XDG_CONFIG_DIRS", "/etc/xdg");
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The root folder is turned into "" to avoid a double slash, giving "/qzlv/qzlv.ini".
    if (!dir.empty() && dir.front() == '/') return (dir == "/" ? "" : dir) + "/qzlv/qzlv.ini";
    // Steps past the colon. For "rel", end is 3 and start becomes 4, which ends the loop and leads
    // to the fixed path.
    start = end + 1;
  }
  return "/etc/xdg/qzlv/qzlv.ini";
}

namespace {
SettingsStore* g_user = nullptr;
SettingsStore* g_machine = nullptr;
// These own the default stores, which stay alive while another store is installed, so resetting to
// nullptr brings the same object back.
std::unique_ptr<SettingsStore> g_defaultUser;
std::unique_ptr<SettingsStore> g_defaultMachine;
}  // namespace

// The default stores are made once, on first use from whichever thread.
std::once_flag g_defaultUserOnce, g_defaultMachineOnce;

SettingsStore& userSettings() {
  if (g_user) return *g_user;
  // The path is worked out only in this first call; later changes to the environment don't move
  // the store.
  std::call_once(g_defaultUserOnce,
                 [] { g_defaultUser = std::make_unique<IniSettingsStore>(defaultUserSettingsFile()); });
  return *g_defaultUser;
}

void setUserSettings(SettingsStore* store) { g_user = store; }

SettingsStore& machineSettings() {
  if (g_machine) return *g_machine;
  std::call_once(g_defaultMachineOnce, [] {
    g_defaultMachine = std::make_unique<IniSettingsStore>(defaultMachineSettingsFile(), true);
  });
  return *g_defaultMachine;
}

void setMachineSettings(SettingsStore* store) { g_machine = store; }

}  // namespace platform
