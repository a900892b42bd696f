#pragma once
// The program's registry keys. Keys keep their Windows names
// ("Software\\VeZaruv\\Qzlv") and live in the settings store of
// platform/settings: the current user's keys in the per-user INI file, the
// machine-wide ones (HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT) in the read-only
// machine file. Every value is a string. No function shows a message.

#include <string>
#include <vector>

// The root a key path starts from. Only HKEY_CURRENT_USER can be changed.
enum HKEY { HKEY_CLASSES_ROOT = 1, HKEY_CURRENT_USER = 2, HKEY_LOCAL_MACHINE = 3 };

// Holds at most one open key; opening another closes the first.
class CQzRegKey {
 public:
  // Result codes of the operations that return one (the registry's numbers).
  enum : long {
    kSuccess = 0,
    kFileNotFound = 2,   // the key or the value does not exist
    kAccessDenied = 5,   // a machine-wide key was to be changed
    kInvalidHandle = 6,  // no key is open
    kNoMoreItems = 259,
  };

  CQzRegKey() = default;
  virtual ~CQzRegKey();
  CQzRegKey(const CQzRegKey&) = delete;
  CQzRegKey& operator=(const CQzRegKey&) = delete;

  // Opens root\subkey (an empty subkey opens the root itself): kSuccess, or
  // kFileNotFound when the key does not exist. Closes the key held before.
  long Open(HKEY root, const std::string& subkey = "");
  void Close();
  bool IsOpen() const { return m_bOpen; }

  // Reads a value of the open key into out: kSuccess; kFileNotFound for a
  // missing value or kInvalidHandle without an open key, out left unchanged.
  long QueryValue(std::string& out, const std::string& name);

  // Opens root\subkey, reads the value and closes the key again. False, with
  // out emptied, when the key or the value is missing.
  bool GetString(HKEY root, const std::string& subkey, const std::string& name, std::string& out);

  // Writes a string value, creating the key and its missing parents: 1 on
  // success, 0 otherwise (machine-wide roots are read-only). Leaves no key open.
  int SetString(HKEY root, const std::string& subkey, const std::string& name, const std::string& text);

  // Deletes a value of root\subkey: true when it existed and was deleted.
  bool DeleteValue(HKEY root, const std::string& subkey, const std::string& name);

  // Lists the values of `subkey` under the open key: both arrays are emptied,
  // then each value's name goes to names and its text to values, in the
  // store's order (numbered names "1", "2", ... "10" in number order).
  // kSuccess, kFileNotFound when the subkey is missing, kInvalidHandle
  // without an open key. The object keeps its own key open.
  long EnumValues(std::vector<std::string>& values, std::vector<std::string>& names,
                  const std::string& subkey);

 private:
  bool m_bOpen = false;
  HKEY m_root = HKEY_CURRENT_USER;
  std::string m_path;  // key path below the root, "\"-separated
};
