#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/services/places.h"
#include "platform/settings/settings_store.h"
#include "testsupport/file_size_limit.h"

using platform::IniSettingsStore;
using platform::MemorySettingsStore;
using platform::SettingsStore;

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// Every store must behave the same; the INI store is also reopened from its
// file to show that what it wrote survives.
class StoreTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    file = dir.path().toStdString() + "/sub/qzlv.ini";
    if (GetParam())
      store = std::make_unique<IniSettingsStore>(file);
    else
      store = std::make_unique<MemorySettingsStore>();
  }
  // The store as another process would see it.
  SettingsStore& reopened() {
    if (!GetParam()) return *store;
    other = std::make_unique<IniSettingsStore>(file);
    return *other;
  }
  QTemporaryDir dir;
  std::string file;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<SettingsStore> other;
};

TEST_P(StoreTest, RoundTripsChineseKeysNamesAndValues) {
  const std::string key = "Software\\VeZaruv\\QzListCtrl\\科目列表 (2024)";
  ASSERT_TRUE(store->setValue(key, "1", "现金日记账"));
  ASSERT_TRUE(store->setValue(key, "名称", "第二, 条 = \"引号\"; 分号"));
  ASSERT_TRUE(store->setValue("Software\\RoDadi\\3\\", "BakPath", "C:\\Ravonel数据\\备份"));
  ASSERT_TRUE(store->setValue(key, "", "默认值"));
  ASSERT_TRUE(store->setValue(key, "a/b\\c%d@e", "odd name"));
  const std::string oddValues[] = {"@Variant(x)", "  blanks  ", "line\nbreak\ttab", "a,b", "#;[x]=y", "\\\"\\"};
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(store->setValue(key, "odd" + std::to_string(i), oddValues[i]));

  SettingsStore& s = reopened();
  EXPECT_EQ(s.value(key, "1"), "现金日记账");
  EXPECT_EQ(s.value(key, "名称"), "第二, 条 = \"引号\"; 分号");
  EXPECT_EQ(s.value("Software\\RoDadi\\3", "BakPath"), "C:\\Ravonel数据\\备份");
  EXPECT_EQ(s.value(key, ""), "默认值");
  EXPECT_EQ(s.value(key, "a/b\\c%d@e"), "odd name");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.value(key, "odd" + std::to_string(i)), oddValues[i]) << i;
  EXPECT_TRUE(s.keyExists("Software\\VeZaruv"));
  EXPECT_TRUE(s.keyExists(key));
}

TEST_P(StoreTest, MatchesKeysAndNamesWithoutAsciiCase) {
  ASSERT_TRUE(store->setValue("Software\\VeZaruv\\Qzlv", "DataDir", "x"));
  ASSERT_TRUE(store->setValue("SOFTWARE\\vezaruv\\QZLV", "DATADIR", "y"));
  SettingsStore& s = reopened();
  EXPECT_EQ(s.value("software/VEZARUV/qzlv", "datadir"), "y");
  EXPECT_EQ(s.values("Software\\VeZaruv\\Qzlv"), (Values{{"DataDir", "y"}}));
}

TEST_P(StoreTest, MissingKeysAndValues) {
  EXPECT_FALSE(store->value("No\\Such", "x").has_value());
  EXPECT_FALSE(store->keyExists("No\\Such"));
  EXPECT_TRUE(store->values("No\\Such").empty());
  EXPECT_FALSE(store->removeValue("No\\Such", "x"));
  ASSERT_TRUE(store->setValue("A\\B", "x", ""));
  EXPECT_EQ(store->value("A\\B", "x"), "");  // an empty value is still a value
  EXPECT_FALSE(store->value("A\\B", "y").has_value());
  EXPECT_FALSE(store->value("A", "x").has_value());  // values belong to one key only
}

TEST_P(StoreTest, ListsValuesInNumberOrderAndRemoves) {
  const std::string key = "Software\\VeZaruv\\QzListCtrl\\Ravonel列表框";
  for (int i = 12; i >= 1; --i) ASSERT_TRUE(store->setValue(key, std::to_string(i), "t" + std::to_string(i)));
  ASSERT_TRUE(store->setValue(key + "\\Sub", "inner", "not listed"));
  Values all = reopened().values(key);
  ASSERT_EQ(all.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(all[i].first, std::to_string(i + 1));
  EXPECT_EQ(all[9].second, "t10");

  ASSERT_TRUE(store->removeValue(key, "10"));
  EXPECT_FALSE(store->removeValue(key, "10"));
  EXPECT_EQ(reopened().values(key).size(), 11u);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ini" : "Memory"; });

TEST(SettingsStore, ReadOnlyStoresRefuseChanges) {
  MemorySettingsStore mem(true);
  mem.preset("Software\\X", "v", "1");
  EXPECT_FALSE(mem.setValue("Software\\X", "v", "2"));
  EXPECT_FALSE(mem.removeValue("Software\\X", "v"));
  EXPECT_EQ(mem.value("Software\\X", "v"), "1");

  QTemporaryDir dir;
  std::string file = dir.path().toStdString() + "/machine.ini";
  {
    std::ofstream f(file);
    f << "[Software]\nX\\v=1\n";
  }
  IniSettingsStore ini(file, true);
  EXPECT_EQ(ini.value("Software\\X", "v"), "1");
  EXPECT_FALSE(ini.setValue("Software\\X", "v", "2"));
  EXPECT_FALSE(ini.removeValue("Software\\X", "v"));
  EXPECT_EQ(IniSettingsStore(file).value("Software\\X", "v"), "1");
}

TEST(SettingsStore, UnwritableFileFails) {
  QTemporaryDir dir;
  std::string blocker = dir.path().toStdString() + "/file";
  std::ofstream(blocker) << "x";
  IniSettingsStore ini(blocker + "/qzlv.ini");  // its folder is a file
  EXPECT_FALSE(ini.setValue("A", "b", "c"));
}

// A full disk: each change is refused, the file keeps what it held (neither
// cut short nor left with a temporary file beside it), the store reads what
// the file holds, and a later change with room writes only itself.
TEST(SettingsStore, AChangeOnAFullDiskFailsAndKeepsTheFile) {
  const std::string longer(4000, 'x');
  const struct {
    const char* what;
    std::function<bool(IniSettingsStore&)> change;
  } cases[] = {
      {"a value changed",
       [&](IniSettingsStore& s) { return s.setValue("Software\\A", "BakPath", longer); }},
      {"a value added",
       [&](IniSettingsStore& s) { return s.setValue("Software\\A", "BakTime", "2"); }},
      {"a value removed",
       [&](IniSettingsStore& s) { return s.removeValue("Software\\A", "BakPath"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.path().toStdString() + "/qzlv.ini";
    IniSettingsStore ini(file);
    ASSERT_TRUE(ini.setValue("Software\\A", "BakPath", "/media/备份"));
    auto bytes = [&] {
      std::ifstream in(file, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes();
    {
      testsupport::FileSizeLimit full(0);
      EXPECT_FALSE(c.change(ini));
    }
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1);
    const Values stored{{"BakPath", "/media/备份"}};
    EXPECT_EQ(ini.values("Software\\A"), stored);
    ASSERT_TRUE(ini.setValue("Software\\B", "v", "1"));
    EXPECT_EQ(IniSettingsStore(file).values("Software\\A"), stored);
    EXPECT_TRUE(c.change(ini));
  }
}

TEST(SettingsStore, NaturalValueNameOrder) {
  EXPECT_TRUE(platform::valueNameLess("2", "10"));
  EXPECT_FALSE(platform::valueNameLess("10", "2"));
  EXPECT_TRUE(platform::valueNameLess("tablabel_2", "tablabel_10"));
  EXPECT_TRUE(platform::valueNameLess("1", "01"));
  EXPECT_TRUE(platform::valueNameLess("abc", "ABD"));
  EXPECT_FALSE(platform::valueNameLess("a", "A"));
  EXPECT_TRUE(platform::valueNameLess("", "a"));
}

TEST(SettingsStore, DefaultFilesFollowXdg) {
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", "/tmp/h", 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(platform::defaultUserSettingsFile(), "/tmp/h/.config/qzlv/qzlv.ini");
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(platform::defaultUserSettingsFile(), "/tmp/cfg/qzlv/qzlv.ini");
  // A relative folder would be another one in each folder the program starts
  // in: it is no place, and the default is taken.
  for (const char* relative : {"cfg", "./cfg", "~/.config"}) {
    setenv("XDG_CONFIG_HOME", relative, 1);
    EXPECT_EQ(platform::defaultUserSettingsFile(), "/tmp/h/.config/qzlv/qzlv.ini") << relative;
  }
  const char* dataHome = getenv("XDG_DATA_HOME");
  const std::string oldDataHome = dataHome ? dataHome : "";
  setenv("XDG_DATA_HOME", "data", 1);
  EXPECT_EQ(platform::xdgDataHome(), "/tmp/h/.local/share");
  setenv("XDG_DATA_HOME", "/tmp/data/", 1);
  EXPECT_EQ(platform::xdgDataHome(), "/tmp/data");
  if (dataHome)
    setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  setenv("XDG_CONFIG_DIRS", "/opt/a:/opt/b", 1);
  EXPECT_EQ(platform::defaultMachineSettingsFile(), "/opt/a/qzlv/qzlv.ini");
  unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(platform::defaultMachineSettingsFile(), "/etc/xdg/qzlv/qzlv.ini");
  setenv("HOME", oldHome.c_str(), 1);
}

TEST(SettingsStore, ScopedStoresReplaceTheDefaults) {
  MemorySettingsStore user, machine(true);
  {
    platform::ScopedUserSettings u(&user);
    platform::ScopedMachineSettings m(&machine);
    EXPECT_EQ(&platform::userSettings(), &user);
    EXPECT_EQ(&platform::machineSettings(), &machine);
  }
}

}  // namespace

namespace {

// Year files are opened from worker threads, and each open reads settings;
// one store read and written from several threads at once stays whole.
TEST(IniSettingsStoreThreads, ReadersAndAWriterAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  IniSettingsStore store(dir.path().toStdString() + "/qzlv.ini");
  ASSERT_TRUE(store.setValue("Software\\A\\B", "Name", "v"));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        if (t == 0) store.setValue("Software\\A\\C", "N" + std::to_string(i % 7), "x");
        if (store.value("software\\a\\b", "name") != std::optional<std::string>("v")) ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(store.values("Software\\A\\C").size(), 7u);
}

}  // namespace

namespace {

// A settings file that is a FIFO is never read (the read would wait for a
// writer for ever, and start-up with it): the store holds nothing and
// refuses changes, and the FIFO stays as it was.
TEST(IniSettingsStoreFiles, AFifoInPlaceOfTheFileIsNeverRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string fifo = dir.path().toStdString() + "/qzlv.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Seen {
    std::optional<std::string> value;
    bool written = true;
  };
  auto work = std::async(std::launch::async, [&] {
    IniSettingsStore store(fifo);
    Seen seen;
    seen.value = store.value("Software\\A", "v");
    seen.written = store.setValue("Software\\A", "v", "1");
    return seen;
  });
  if (work.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // The store waits on the FIFO: a writer that ends at once lets it go.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << "the store waited on the FIFO";
  }
  const Seen seen = work.get();
  EXPECT_EQ(seen.value, std::nullopt);
  EXPECT_FALSE(seen.written);
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace

namespace {

ino_t SettingsFileInode(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A value the file already holds is not written again (the file is not
// replaced); a value another store changed meanwhile is written, even back
// to what this store read before.
TEST(IniSettingsStoreFiles, WritesOnlyValuesTheFileDoesNotHold) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/qzlv.ini";
  IniSettingsStore first(file);
  ASSERT_TRUE(first.setValue("Software\\A", "v", "1"));
  ASSERT_TRUE(first.setValue("Software\\A", "w", "路径"));
  const ino_t written = SettingsFileInode(file);
  ASSERT_NE(written, 0u);
  EXPECT_TRUE(first.setValue("Software\\a", "V", "1"));
  EXPECT_TRUE(first.setValue("Software\\A", "w", "路径"));
  EXPECT_EQ(SettingsFileInode(file), written);

  IniSettingsStore second(file);
  ASSERT_TRUE(second.setValue("Software\\A", "v", "2"));
  EXPECT_TRUE(first.setValue("Software\\A", "v", "1"));
  EXPECT_EQ(IniSettingsStore(file).value("Software\\A", "v"), "1");
  EXPECT_EQ(IniSettingsStore(file).value("Software\\A", "w"), "路径");
  // A new value, and an empty one, are written.
  EXPECT_TRUE(first.setValue("Software\\A", "x", ""));
  EXPECT_EQ(IniSettingsStore(file).value("Software\\A", "x"), "");
}

// A file damaged by hand (a line without "=", a section left open) keeps
// what can be read; the first change writes the file whole again, and it and
// every later change report success, in this store and in another.
TEST(IniSettingsStoreFiles, ChangesToADamagedFileSucceed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/qzlv.ini";
  std::ofstream(file) << "[Software]\nA\\v=1\nno equals sign here\n[broken\nw=2\n";
  IniSettingsStore store(file);
  EXPECT_EQ(store.value("Software\\A", "v"), "1");
  EXPECT_TRUE(store.setValue("Software\\A", "x", "新值"));
  EXPECT_TRUE(store.setValue("Software\\A", "y", "2"));
  EXPECT_TRUE(store.removeValue("Software\\A", "v"));
  const ino_t written = SettingsFileInode(file);
  EXPECT_TRUE(store.setValue("Software\\A", "y", "2"));  // held already: not written again
  EXPECT_EQ(SettingsFileInode(file), written);

  IniSettingsStore other(file);
  EXPECT_EQ(other.values("Software\\A"), (Values{{"x", "新值"}, {"y", "2"}}));
  EXPECT_TRUE(other.setValue("Software\\A", "z", "3"));
}

// Another program (here: a plain write of the file) may have changed the
// file since this store last read it: a value it added is removed all the same.
TEST(IniSettingsStoreFiles, RemovesAValueAnotherProgramWrote) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/qzlv.ini";
  IniSettingsStore store(file);
  ASSERT_TRUE(store.setValue("Software\\A", "keep", "1"));
  std::ofstream(file) << "[Software]\nA\\keep=1\nA\\BakMode=0\n";
  EXPECT_TRUE(store.removeValue("Software\\A", "BakMode"));
  EXPECT_EQ(IniSettingsStore(file).values("Software\\A"), (Values{{"keep", "1"}}));
}

// Two copies of the program share the file: what one copy wrote since the
// other last read the file is seen by the other's next read, so a list the
// other extends (a find history) keeps the entry instead of overwriting it.
TEST(IniSettingsStoreFiles, ReadsSeeWhatAnotherCopyWrote) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/qzlv.ini";
  const std::string key = "Software\\VeZaruv\\QzListCtrl\\科目表";
  IniSettingsStore first(file);
  ASSERT_TRUE(first.setValue(key, "1", "现金"));
  ASSERT_EQ(first.values(key), (Values{{"1", "现金"}}));

  // The other copy replaces the file whole, as every write does.
  const std::string other = file + ".other";
  std::filesystem::copy_file(file, other);
  {
    IniSettingsStore second(other);
    ASSERT_TRUE(second.setValue(key, "2", "银行存款"));
    ASSERT_TRUE(second.setValue("Software\\VeZaruv\\Qzlv", "DataDir", "/tmp/账套"));
  }
  ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);

  EXPECT_EQ(first.value(key, "2"), "银行存款");
  EXPECT_EQ(first.values(key), (Values{{"1", "现金"}, {"2", "银行存款"}}));
  EXPECT_TRUE(first.keyExists("Software\\VeZaruv\\Qzlv"));
  ASSERT_TRUE(first.setValue(key, "3", "应收账款"));
  EXPECT_EQ(IniSettingsStore(file).values(key),
            (Values{{"1", "现金"}, {"2", "银行存款"}, {"3", "应收账款"}}));
}

// A settings file written over keeps its owner, group and permissions (a
// file shared through a group stays reachable for it), and one reached
// through a symbolic link is written where the link leads.
TEST(IniSettingsStoreFiles, AWrittenFileKeepsItsGroupAndItsLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the right to give files away";
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/qzlv.ini";
  const std::string link = dir.path().toStdString() + "/link.ini";
  ASSERT_TRUE(IniSettingsStore(file).setValue("A", "b", "1"));
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
  std::filesystem::create_symlink("qzlv.ini", link);
  ASSERT_TRUE(IniSettingsStore(file).setValue("A", "b", "2"));
  ASSERT_TRUE(IniSettingsStore(link).setValue("A", "c", "3"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(IniSettingsStore(file).value("A", "c"), "3");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

}  // namespace
