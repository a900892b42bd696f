#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings/settings_store.h"
#include "platform/text/gbk.h"

using platform::IniSettingsStore;

namespace {

std::string SettingsFileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A settings file edited by hand in a GBK editor: its Chinese texts are GBK
// bytes, beside a line the program wrote in UTF-8.
constexpr const char* kMixedFile =
    "[Software]\n"
    "RoDadi\\3\\BakPath=/home/u/\xb1\xb8\xb7\xdd\n"                             // 备份 in GBK
    "VeZaruv\\Qzlv\\Qzlv\\DataDir=/home/u/\xe8\xb4\xa6\xe5\xa5\x97/2024.lvd\n"  // 账套 in UTF-8
    "VeZaruv\\QzListCtrl\\%U79D1%U76EE\\1=\xcf\xd6\xbd\xf0\n";  // 科目: 现金 in GBK

// Texts written in GBK read as the characters they stand for, and the first
// change keeps them: the file is written in UTF-8 with every value it held.
TEST(IniSettingsStoreEncodings, AFileWrittenInGbkKeepsItsTextsAcrossAChange) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/qzlv.ini";
  std::ofstream(file, std::ios::binary) << kMixedFile;
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  {
    IniSettingsStore store(file);
    EXPECT_EQ(store.value("Software\\RoDadi\\3", "BakPath"), "/home/u/备份");
    EXPECT_EQ(store.value("Software\\VeZaruv\\QzListCtrl\\科目", "1"), "现金");
    ASSERT_TRUE(store.setValue("Software\\VeZaruv\\Qzlv\\Qzlv", "Opno", "102"));
  }
  const std::string written = SettingsFileBytes(file);
  EXPECT_TRUE(platform::text::isValidUtf8(written)) << written;
  IniSettingsStore again(file);
  EXPECT_EQ(again.value("Software\\RoDadi\\3", "BakPath"), "/home/u/备份");
  EXPECT_EQ(again.value("Software\\VeZaruv\\Qzlv\\Qzlv", "DataDir"), "/home/u/账套/2024.lvd");
  EXPECT_EQ(again.value("Software\\VeZaruv\\Qzlv\\Qzlv", "Opno"), "102");
  EXPECT_EQ(again.values("Software\\VeZaruv\\QzListCtrl\\科目"),
            (std::vector<std::pair<std::string, std::string>>{{"1", "现金"}}));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A file saved in UTF-16 with its byte order mark (an editor's "Unicode"),
// in either byte order, is read and kept as UTF-8.
TEST(IniSettingsStoreEncodings, AFileInUtf16IsReadAndKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text =
      QStringLiteral("[Software]\r\nRoDadi\\3\\BakPath=/home/u/备份\r\nA\\v=2\r\n");
  for (const bool bigEndian : {false, true}) {
    const std::string file = dir.path().toStdString() + (bigEndian ? "/be.ini" : "/le.ini");
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (const QChar c : text) {
      const char hi = static_cast<char>(c.unicode() >> 8),
                 lo = static_cast<char>(c.unicode() & 0xff);
      bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    std::ofstream(file, std::ios::binary) << bytes;
    {
      IniSettingsStore store(file);
      EXPECT_EQ(store.value("Software\\RoDadi\\3", "BakPath"), "/home/u/备份") << bigEndian;
      ASSERT_TRUE(store.setValue("Software\\A", "w", "3"));
    }
    IniSettingsStore again(file);
    EXPECT_EQ(again.values("Software\\A"),
              (std::vector<std::pair<std::string, std::string>>{{"v", "2"}, {"w", "3"}}))
        << bigEndian;
    EXPECT_EQ(again.value("Software\\RoDadi\\3", "BakPath"), "/home/u/备份") << bigEndian;
  }
}

// A store that may not write (the machine-wide file) leaves such a file as
// it is, and so does a store of a file in UTF-8 that it only reads.
TEST(IniSettingsStoreEncodings, OnlyAWritableGbkFileIsWrittenAnew) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string gbk = dir.path().toStdString() + "/gbk.ini";
  std::ofstream(gbk, std::ios::binary) << kMixedFile;
  EXPECT_TRUE(IniSettingsStore(gbk, true).keyExists("Software\\RoDadi"));
  EXPECT_EQ(SettingsFileBytes(gbk), kMixedFile);

  // Bytes that are neither UTF-8 nor GBK (a damaged file) are not read as
  // GBK: the file is left as it is until a change is made.
  const std::string damaged = dir.path().toStdString() + "/damaged.ini";
  const std::string noText = "[Software]\nA\\v=1\nA\\w=\xff\xfe\x80\n";
  std::ofstream(damaged, std::ios::binary) << noText;
  EXPECT_EQ(IniSettingsStore(damaged).value("Software\\A", "v"), "1");
  EXPECT_EQ(SettingsFileBytes(damaged), noText);

  const std::string utf8 = dir.path().toStdString() + "/utf8.ini";
  const std::string text = "[Software]\nA\\v=现金\n";
  std::ofstream(utf8, std::ios::binary) << text;
  EXPECT_EQ(IniSettingsStore(utf8).value("Software\\A", "v"), "现金");
  EXPECT_EQ(SettingsFileBytes(utf8), text);
}

// The machine-wide file (which may give the database passwords and the
// first password of new year files) is never looked for relative to the
// folder the program was started in: a relative folder in XDG_CONFIG_DIRS is
// no place and is passed over, as is an empty one.
TEST(MachineSettingsFile, RelativeConfigFoldersArePassedOver) {
  const char* old = std::getenv("XDG_CONFIG_DIRS");
  const std::string saved = old ? old : "";
  const struct {
    const char* dirs;
    const char* file;
  } cases[] = {
      {"etc/xdg:/opt/b", "/opt/b/qzlv/qzlv.ini"}, {"./x::~/y:/opt/c/", "/opt/c/qzlv/qzlv.ini"},
      {":/opt/d", "/opt/d/qzlv/qzlv.ini"},        {"rel", "/etc/xdg/qzlv/qzlv.ini"},
      {"/opt/a:etc", "/opt/a/qzlv/qzlv.ini"},
  };
  for (const auto& c : cases) {
    ::setenv("XDG_CONFIG_DIRS", c.dirs, 1);
    EXPECT_EQ(platform::defaultMachineSettingsFile(), c.file) << c.dirs;
  }
  if (old)
    ::setenv("XDG_CONFIG_DIRS", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace
