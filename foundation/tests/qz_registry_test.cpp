/*
 * Exercises CQzRegKey against settings held in a TempHome, which each test creates before the key
 * so that it also outlives it. SetString, GetString and DeleteValue name their root and key in
 * every call, while QueryValue and EnumValues work from the key last chosen with Open. User values
 * are written by the tests themselves; machine-wide ones are preset through the TempHome, since
 * the class refuses to write them.
 */
#include "foundation/qz_registry.h"

#include <gtest/gtest.h>

#include "foundation/tests/temp_home.h"
#include "platform/settings/settings_store.h"

namespace {

TEST(QzRegKey, WritesReadsAndDeletesUserValues) {
  TempHome home;
  CQzRegKey key;
  // The trailing backslash is deliberate: the value is later found in the file under the same path
  // without it, so both spellings name one key.
  const std::string sub = "Software\\VeZaruv\\Qzlv\\";
  EXPECT_EQ(key.SetString(HKEY_CURRENT_USER, sub, "DataDir", "C:\\Ravonel数据\\单位\\2024.lvd"), 1);
  EXPECT_EQ(key.SetString(HKEY_CURRENT_USER, sub, "tablabel_2", "单式账"), 1);

  // A leftover text in out shows that GetString replaces it, with the value on success and with
  // the empty text on failure.
  std::string out = "old";
  EXPECT_TRUE(key.GetString(HKEY_CURRENT_USER, sub, "DataDir", out));
  EXPECT_EQ(out, "C:\\Ravonel数据\\单位\\2024.lvd");
  // GetString leaves no key open behind it, so it cannot stand in for Open before a QueryValue.
  EXPECT_FALSE(key.IsOpen());

  // What was written is in the user's INI file.
  platform::IniSettingsStore reread(home.settings().fileName());
  // Reading through a second store on the same file proves that SetString's value had reached the
  // file, not just the first store's memory.
  EXPECT_EQ(reread.value("Software\\VeZaruv\\Qzlv", "tablabel_2"), "单式账");

  EXPECT_TRUE(key.DeleteValue(HKEY_CURRENT_USER, sub, "DataDir"));
  EXPECT_FALSE(key.DeleteValue(HKEY_CURRENT_USER, sub, "DataDir"));
  out = "old";
  EXPECT_FALSE(key.GetString(HKEY_CURRENT_USER, sub, "DataDir", out));
  EXPECT_EQ(out, "");
  out = "old";
  EXPECT_FALSE(key.GetString(HKEY_CURRENT_USER, "Software\\Missing", "x", out));
  EXPECT_EQ(out, "");
}

// Unlike GetString, QueryValue leaves out alone when it fails, so a caller can fill in a default
// beforehand.
TEST(QzRegKey, QueryValueNeedsAnOpenKeyAndKeepsOutOnFailure) {
  TempHome home;
  CQzRegKey key;
  std::string out = "keep";
  EXPECT_EQ(key.QueryValue(out, "x"), CQzRegKey::kInvalidHandle);
  EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\RoDadi\\3"), CQzRegKey::kFileNotFound);
  // Writing creates the missing key, which is why the same Open succeeds on the next line.
  ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, "Software\\RoDadi\\3", "BakMode", "1"), 1);
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\RoDadi\\3"), CQzRegKey::kSuccess);
  EXPECT_EQ(key.QueryValue(out, "BakTime"), CQzRegKey::kFileNotFound);
  EXPECT_EQ(out, "keep");
  // Value names match without regard to case: "BakMode" was written.
  EXPECT_EQ(key.QueryValue(out, "bakmode"), CQzRegKey::kSuccess);
  EXPECT_EQ(out, "1");
  // The explicit length of 7 carries the NUL and the text after it into the string; a bare literal
  // would end at "/b". Reading back yields only the part before the NUL.
  ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, "Software\\RoDadi\\3", "BakPath", std::string("/b\0junk", 7)), 1);
  EXPECT_TRUE(key.GetString(HKEY_CURRENT_USER, "Software\\RoDadi\\3", "BakPath", out));
  EXPECT_EQ(out, "/b");
}

TEST(QzRegKey, EnumeratesValuesUnderTheOpenKey) {
  TempHome home;
  CQzRegKey key;
  std::vector<std::string> values{"stale"}, names{"stale"};
  // Both lists are emptied even when the call fails, so stale entries cannot pass for results.
  EXPECT_EQ(key.EnumValues(values, names, "Software"), CQzRegKey::kInvalidHandle);
  EXPECT_TRUE(values.empty() && names.empty());

  const std::string list = "Software\\VeZaruv\\QzListCtrl\\Ravonel列表框";
  // Eleven entries expose a sort by text, which would put "10" and "11" right after "1"; names[1]
  // must be "2".
  for (int i = 1; i <= 11; ++i)
    ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, list, std::to_string(i), "查找" + std::to_string(i)), 1);
  // Only the child gets a value, so "Empty" exists merely as its parent.
  ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, "Software\\VeZaruv\\Empty\\Child", "v", "1"), 1);

  ASSERT_EQ(key.Open(HKEY_CURRENT_USER), CQzRegKey::kSuccess);
  ASSERT_EQ(key.EnumValues(values, names, list), CQzRegKey::kSuccess);
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names[1], "2");
  EXPECT_EQ(names[10], "11");
  EXPECT_EQ(values[10], "查找11");

  // A key with sub-keys but no values of its own, and a missing key.
  EXPECT_EQ(key.EnumValues(values, names, "Software\\VeZaruv\\Empty"), CQzRegKey::kSuccess);
  EXPECT_TRUE(values.empty() && names.empty());
  // A missing key is told apart from one without values by the return code, and the failure leaves
  // the open key open.
  EXPECT_EQ(key.EnumValues(values, names, "Software\\Nothing"), CQzRegKey::kFileNotFound);
  EXPECT_TRUE(key.IsOpen());

  // Relative to a deeper open key.
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\VeZaruv"), CQzRegKey::kSuccess);
  EXPECT_EQ(key.EnumValues(values, names, "QzListCtrl\\Ravonel列表框"), CQzRegKey::kSuccess);
  EXPECT_EQ(names.size(), 11u);
}

// A key outlives its last value, as a registry key does.
TEST(QzRegKey, KeyWhoseLastValueWasDeletedListsNoValues) {
  TempHome home;
  CQzRegKey key;
  const std::string sub = "Software\\VeZaruv\\Qzlv\\Once";
  ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, sub, "only", "1"), 1);
  ASSERT_TRUE(key.DeleteValue(HKEY_CURRENT_USER, sub, "only"));
  std::vector<std::string> values{"stale"}, names{"stale"};
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER), CQzRegKey::kSuccess);
  EXPECT_EQ(key.EnumValues(values, names, sub), CQzRegKey::kSuccess);
  EXPECT_TRUE(values.empty() && names.empty());
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, sub), CQzRegKey::kSuccess);
  // An empty path lists the open key itself.
  EXPECT_EQ(key.EnumValues(values, names, ""), CQzRegKey::kSuccess);
  EXPECT_TRUE(values.empty() && names.empty());
  std::string out;
  // The emptied key must not answer to this name as though it held such a value.
  EXPECT_EQ(key.QueryValue(out, "qz.key-kept"), CQzRegKey::kFileNotFound);
  // A value written again is listed alone.
  ASSERT_EQ(key.SetString(HKEY_CURRENT_USER, sub, "again", "2"), 1);
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER), CQzRegKey::kSuccess);
  EXPECT_EQ(key.EnumValues(values, names, sub), CQzRegKey::kSuccess);
  // Comparing the whole list also rules out any extra name left from the time the key was empty.
  EXPECT_EQ(names, std::vector<std::string>{"again"});
}

TEST(QzRegKey, MachineWideKeysAreReadOnly) {
  TempHome home;
  home.machine().preset("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "/opt");
  // This entry is read below as ".lvd" under HKEY_CLASSES_ROOT, which maps to Software\Classes in
  // the machine-wide settings. The empty name is the key's default value.
  home.machine().preset("Software\\Classes\\.lvd", "", "lvdFile");
  CQzRegKey key;
  std::string out;
  EXPECT_TRUE(key.GetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                            "ProgramFilesDir", out));
  EXPECT_EQ(out, "/opt");
  EXPECT_TRUE(key.GetString(HKEY_CLASSES_ROOT, ".lvd", "", out));
  EXPECT_EQ(out, "lvdFile");
  EXPECT_EQ(key.SetString(HKEY_LOCAL_MACHINE, "Software\\X", "v", "1"), 0);
  EXPECT_EQ(key.SetString(HKEY_CLASSES_ROOT, ".lvd", "", "other"), 0);
  EXPECT_FALSE(key.DeleteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                               "ProgramFilesDir"));
  // The refused machine-wide write must not have landed among the user's values instead.
  EXPECT_FALSE(key.GetString(HKEY_CURRENT_USER, "Software\\X", "v", out));
}

}  // namespace
