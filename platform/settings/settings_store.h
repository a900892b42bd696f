#pragma once
// Per-user settings kept as string values under backslash-separated key
// paths ("Software\\VeZaruv\\Qzlv"), the way the program's registry keys are
// named. Key and value names are matched without regard to ASCII case, as the
// registry matches them. Model code reaches the store through userSettings()
// and machineSettings(); tests install a MemorySettingsStore or an INI store
// in a temporary folder.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/ascii.h"

namespace platform {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // A read-only store refuses every change.
  virtual bool readOnly() const = 0;

  // True when the key holds at least one value or sub-key.
  virtual bool keyExists(std::string_view key) const = 0;

  // The value, or nothing when the key or the value is missing.
  virtual std::optional<std::string> value(std::string_view key, std::string_view name) const = 0;

  // Writes a value, creating the key and its parents. False when the store is
  // read-only or cannot be written.
  virtual bool setValue(std::string_view key, std::string_view name, std::string_view text) = 0;

  // Removes a value. False when it did not exist or the store is read-only.
  virtual bool removeValue(std::string_view key, std::string_view name) = 0;

  // The values of one key as (name, value) pairs in the order of
  // compareValueNames (numbered entries "1", "2", ... "10" in number order).
  // Empty when the key is missing or has no values.
  virtual std::vector<std::pair<std::string, std::string>> values(std::string_view key) const = 0;
};

// Orders value names with runs of digits compared by their number, other
// characters byte by byte after ASCII case folding.
bool valueNameLess(std::string_view a, std::string_view b);

// Splits "A\\B/C" into its non-empty parts; both separators are accepted.
std::vector<std::string> splitKeyPath(std::string_view key);

// ASCII case-insensitive equality (non-ASCII bytes compare exactly).
using text::equalsIgnoreAsciiCase;

// A store kept in memory only (tests, and the machine-wide store when no
// file exists).
class MemorySettingsStore : public SettingsStore {
 public:
  explicit MemorySettingsStore(bool readOnly = false) : readOnly_(readOnly) {}

  bool readOnly() const override { return readOnly_; }
  bool keyExists(std::string_view key) const override;
  std::optional<std::string> value(std::string_view key, std::string_view name) const override;
  bool setValue(std::string_view key, std::string_view name, std::string_view text) override;
  bool removeValue(std::string_view key, std::string_view name) override;
  std::vector<std::pair<std::string, std::string>> values(std::string_view key) const override;

  // Writes even when the store is read-only (for preparing test fixtures).
  void preset(std::string_view key, std::string_view name, std::string_view text);

 private:
  struct Entry {
    std::string key;   // key path joined with "\\" as first written
    std::string name;  // value name as first written
    std::string text;
  };
  std::vector<Entry>::iterator find(std::string_view key, std::string_view name);
  std::vector<Entry> entries_;
  bool readOnly_;
};

// A store in an INI file, through QSettings. Key paths become nested groups;
// the file is written after every change. Needs no QCoreApplication. Only a
// regular file is read or written: in place of anything else (a FIFO, a
// device) the store holds nothing and refuses changes.
class IniSettingsStore : public SettingsStore {
 public:
  explicit IniSettingsStore(const std::string& file, bool readOnly = false);
  ~IniSettingsStore() override;
  IniSettingsStore(const IniSettingsStore&) = delete;
  IniSettingsStore& operator=(const IniSettingsStore&) = delete;

  const std::string& fileName() const { return file_; }

  bool readOnly() const override { return readOnly_; }
  bool keyExists(std::string_view key) const override;
  std::optional<std::string> value(std::string_view key, std::string_view name) const override;
  bool setValue(std::string_view key, std::string_view name, std::string_view text) override;
  bool removeValue(std::string_view key, std::string_view name) override;
  std::vector<std::pair<std::string, std::string>> values(std::string_view key) const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string file_;
  bool readOnly_;
};

// The per-user settings file: $XDG_CONFIG_HOME/qzlv/qzlv.ini, or
// ~/.config/qzlv/qzlv.ini when XDG_CONFIG_HOME is not set.
std::string defaultUserSettingsFile();

// The machine-wide settings file: qzlv/qzlv.ini in the first absolute folder
// of $XDG_CONFIG_DIRS (default /etc/xdg; relative and empty entries are
// passed over). Opened read-only.
std::string defaultMachineSettingsFile();

// The stores in force. Until set, the per-user store is an INI store on
// defaultUserSettingsFile() (opened on first use) and the machine store a
// read-only INI store on defaultMachineSettingsFile(). Setting nullptr
// restores the default.
SettingsStore& userSettings();
void setUserSettings(SettingsStore* store);
SettingsStore& machineSettings();
void setMachineSettings(SettingsStore* store);

// Installs stores for the life of a scope.
class ScopedUserSettings {
 public:
  explicit ScopedUserSettings(SettingsStore* s) { setUserSettings(s); }
  ~ScopedUserSettings() { setUserSettings(nullptr); }
  ScopedUserSettings(const ScopedUserSettings&) = delete;
  ScopedUserSettings& operator=(const ScopedUserSettings&) = delete;
};

class ScopedMachineSettings {
 public:
  explicit ScopedMachineSettings(SettingsStore* s) { setMachineSettings(s); }
  ~ScopedMachineSettings() { setMachineSettings(nullptr); }
  ScopedMachineSettings(const ScopedMachineSettings&) = delete;
  ScopedMachineSettings& operator=(const ScopedMachineSettings&) = delete;
};

}  // namespace platform
