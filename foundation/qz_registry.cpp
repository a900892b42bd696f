#include "foundation/qz_registry.h"

#include "platform/settings/settings_store.h"

namespace {

platform::SettingsStore& storeOf(HKEY root) {
  return root == HKEY_CURRENT_USER ? platform::userSettings() : platform::machineSettings();
}

// The key path inside the store. The classes root is kept under
// "Software\Classes" of the machine-wide settings, as on the original
// platform.
std::string storePath(HKEY root, const std::string& path) {
  if (root != HKEY_CLASSES_ROOT) return path;
  return path.empty() ? std::string("Software\\Classes") : "Software\\Classes\\" + path;
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\\" + b;
}

// The store holds keys only while they hold values; a registry key outlives
// its last value. Deleting the last value leaves this hidden value behind so
// that the key still opens and lists no values.
constexpr const char* kKeptKey = "qz.key-kept";

bool isKeptMarker(const std::string& name) { return platform::equalsIgnoreAsciiCase(name, kKeptKey); }

bool validRoot(HKEY root) {
  return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE;
}

}  // namespace

CQzRegKey::~CQzRegKey() { Close(); }

void CQzRegKey::Close() {
  m_bOpen = false;
  m_path.clear();
}

long CQzRegKey::Open(HKEY root, const std::string& subkey) {
  Close();
  if (!validRoot(root)) return kInvalidHandle;
  std::string path = joinPath(std::string(), subkey);
  if (!platform::splitKeyPath(path).empty() && !storeOf(root).keyExists(storePath(root, path)))
    return kFileNotFound;
  m_bOpen = true;
  m_root = root;
  m_path = path;
  return kSuccess;
}

long CQzRegKey::QueryValue(std::string& out, const std::string& name) {
  if (!m_bOpen) return kInvalidHandle;
  auto v = storeOf(m_root).value(storePath(m_root, m_path), name);
  if (!v || isKeptMarker(name)) return kFileNotFound;
  out = *v;
  return kSuccess;
}

bool CQzRegKey::GetString(HKEY root, const std::string& subkey, const std::string& name,
                          std::string& out) {
  bool ok = Open(root, subkey) == kSuccess && QueryValue(out, name) == kSuccess;
  Close();
  if (!ok) out.clear();
  return ok;
}

int CQzRegKey::SetString(HKEY root, const std::string& subkey, const std::string& name,
                         const std::string& text) {
  Close();
  if (!validRoot(root)) return 0;
  platform::SettingsStore& store = storeOf(root);
  if (root != HKEY_CURRENT_USER || store.readOnly()) return 0;
  // A string value ends at its first zero, as it is read back.
  return store.setValue(storePath(root, subkey), name, text.substr(0, text.find('\0'))) ? 1 : 0;
}

bool CQzRegKey::DeleteValue(HKEY root, const std::string& subkey, const std::string& name) {
  Close();
  if (root != HKEY_CURRENT_USER || isKeptMarker(name)) return false;
  platform::SettingsStore& store = platform::userSettings();
  if (!store.removeValue(subkey, name)) return false;
  if (!platform::splitKeyPath(subkey).empty() && !store.keyExists(subkey)) store.setValue(subkey, kKeptKey, "");
  return true;
}

long CQzRegKey::EnumValues(std::vector<std::string>& values, std::vector<std::string>& names,
                           const std::string& subkey) {
  values.clear();
  names.clear();
  if (!m_bOpen) return kInvalidHandle;
  std::string path = joinPath(m_path, subkey);
  platform::SettingsStore& store = storeOf(m_root);
  std::string inStore = storePath(m_root, path);
  if (!platform::splitKeyPath(path).empty() && !store.keyExists(inStore)) return kFileNotFound;
  for (auto& [name, text] : store.values(inStore)) {
    if (isKeptMarker(name)) continue;
    names.push_back(name);
    values.push_back(text);
  }
  return kSuccess;
}
