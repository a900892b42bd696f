/*
 * Checks how system folders are looked up and how a file type is registered for the current user
 * on a Linux desktop. Registration writes a MIME description and a desktop entry and then sets the
 * default in the user's association list; it returns 1 only if all of that worked. The tests
 * create a temporary home before calling in, since the expected paths lie under it, and then
 * compare the files byte for byte or by fragments. Repeated registration and association lists
 * that cannot be read get tests of their own.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/qz_file_type.h"
#include "foundation/qz_local_path.h"
#include "foundation/qz_system_folders.h"
#include "foundation/tests/temp_home.h"

namespace {

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SystemFolders, SpecialFolders) {
  TempHome home;
  // The slash at the end must go, so that callers can append a slash and a name.
  setenv("TMPDIR", "/var/tmp/", 1);
  EXPECT_EQ(GetSpecialFolder(6), "/var/tmp");
  unsetenv("TMPDIR");
  EXPECT_EQ(GetSpecialFolder(6), "/tmp");
  EXPECT_EQ(GetSpecialFolder(7), std::filesystem::current_path().string());
  EXPECT_EQ(GetSpecialFolder(4), home.home() + "/.local/share/applications");
  EXPECT_EQ(GetSpecialFolder(5), GetSpecialFolder(4));
  EXPECT_EQ(GetSpecialFolder(1), "/usr/lib");
  EXPECT_EQ(GetSpecialFolder(8), "/usr/share");
  EXPECT_EQ(GetSpecialFolder(9), "");
  // Holds old text to show that an unknown folder number also clears the output.
  std::string out = "x";
  EXPECT_FALSE(GetSpecialFolder(out, 99));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(GetSpecialFolder(out, 0));

  EXPECT_EQ(GetSpecialFolder(3), home.home() + "/Desktop");
  // The desktop folder was just read as the default; the next call must see this new file and put
  // the home folder in for $HOME, so the answer may not be kept from the first call.
  home.touch(".config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
  EXPECT_EQ(GetSpecialFolder(3), home.home() + "/桌面");
}

TEST(SystemFolders, DataDriveAndDefaultDataFolder) {
  TempHome home;
  EXPECT_EQ(GetDataDrive(), 'C');
  EXPECT_EQ(GetDefaultDataFolder(), home.home() + "/Ravonel数据");
  // A data root written on Windows names the same folder.
  EXPECT_EQ(QzLocalPath("C:\\Ravonel数据"), GetDefaultDataFolder());

  // Drive C mapped to a missing folder: the next drive that exists is used.
  ASSERT_TRUE(home.settings().setValue(kQzDriveMapKey, "C", home.root() + "/missing"));
  EXPECT_EQ(GetDataDrive(), 'D');
}

TEST(SystemFolders, ComputerAndUserNames) {
  // Zeroed and filled to one byte less than its size, so the name is terminated even if
  // gethostname cuts it.
  char buf[256] = {};
  ASSERT_EQ(gethostname(buf, sizeof buf - 1), 0);
  EXPECT_EQ(GetComputerNameStr(), buf);  // whole, however long
  EXPECT_FALSE(GetUserNameStr().empty());
}

TEST(FileType, RegistersMimeTypeDesktopEntryAndDefault) {
  TempHome home;
  // The list already has a default for this type between other entries: only that line may change,
  // and its place, the other group and the blank line must stay.
  home.touch(".config/mimeapps.list",
             "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
             "application/x-qzlv-lvd=old.desktop\nimage/png=viewer.desktop\n");
  // The quote, dollar and percent signs are special in an Exec line. Quoting puts a backslash
  // before the first two, and the entry's string rules double that backslash, so the file holds
  // two. The percent sign is doubled, or %1 would be read as a field code.
  const std::string program = "/opt/my app/q\"z$lv%1";
  ASSERT_EQ(RegisterFileType("lvd", "账套年度数据 <文件> & 更多", program), 1);

  std::string mime = readAll(home.home() + "/.local/share/mime/packages/qzlv-lvd.xml");
  EXPECT_NE(mime.find("<mime-type type=\"application/x-qzlv-lvd\">"), std::string::npos);
  // Only the XML file escapes the angle brackets and the ampersand; the desktop entry takes the
  // same description as it is.
  EXPECT_NE(mime.find("<comment>账套年度数据 &lt;文件&gt; &amp; 更多</comment>"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.lvd\"/>"), std::string::npos);

  std::string desktop = readAll(home.home() + "/.local/share/applications/qzlv-lvd.desktop");
  EXPECT_NE(desktop.find("Name=账套年度数据 <文件> & 更多\n"), std::string::npos);
  EXPECT_NE(desktop.find("Exec=\"/opt/my app/q\\\\\"z\\\\$lv%%1\" %f\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("MimeType=application/x-qzlv-lvd;\n"), std::string::npos);

  EXPECT_EQ(readAll(home.home() + "/.config/mimeapps.list"),
            "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
            "application/x-qzlv-lvd=qzlv-lvd.desktop\nimage/png=viewer.desktop\n");

  // Registering again changes nothing; a fresh list gets the group.
  ASSERT_EQ(RegisterFileType("LVD", "账套年度数据", program), 1);
  std::filesystem::remove(home.home() + "/.config/mimeapps.list");
  ASSERT_EQ(RegisterFileType("lvd", "账套年度数据", program), 1);
  EXPECT_EQ(readAll(home.home() + "/.config/mimeapps.list"),
            "[Default Applications]\napplication/x-qzlv-lvd=qzlv-lvd.desktop\n");
}

// A file replaced by a new one normally gets another inode even if the bytes are equal, which a
// comparison of contents would miss. 0 stands for a file that is not there.
ino_t FileTypeInode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The program registers its file type at every start: files that already
// hold what it writes are left as they are, a changed one is written again.
TEST(FileType, RegisteringAgainLeavesFilesThatHoldTheSameAlone) {
  TempHome home;
  ASSERT_EQ(RegisterFileType("lvd", "账套年度数据", "/opt/qzlv"), 1);
  const std::vector<std::string> files = {home.home() + "/.local/share/mime/packages/qzlv-lvd.xml",
                                          home.home() + "/.local/share/applications/qzlv-lvd.desktop",
                                          home.home() + "/.config/mimeapps.list"};
  std::vector<ino_t> inodes;
  for (const std::string& f : files) inodes.push_back(FileTypeInode(f));
  ASSERT_EQ(RegisterFileType("lvd", "账套年度数据", "/opt/qzlv"), 1);
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(FileTypeInode(files[i]), inodes[i]) << files[i];

  const std::string desktop = readAll(files[1]);
  // The changed entry keeps its length and differs only in the last byte, so comparing sizes would
  // not be enough to notice it.
  home.touch(".local/share/applications/qzlv-lvd.desktop", desktop.substr(0, desktop.size() - 1) + "x");
  ASSERT_EQ(RegisterFileType("lvd", "账套年度数据", "/opt/qzlv"), 1);
  EXPECT_EQ(readAll(files[1]), desktop);
  // Another program path is a new entry.
  ASSERT_EQ(RegisterFileType("lvd", "账套年度数据", "/usr/bin/qzlv"), 1);
  EXPECT_NE(readAll(files[1]).find("Exec=\"/usr/bin/qzlv\" %f\n"), std::string::npos);
}

TEST(FileType, RefusesUnsafeExtensionsAndReportsWriteFailures) {
  TempHome home;
  // The extension becomes part of file names and of lines in the written files, so separators,
  // blanks and line breaks are refused before anything is created.
  for (const char* bad : {"", "../x", "l v", "a/b", "lvd\n"}) EXPECT_EQ(RegisterFileType(bad, "d", "/p"), 0) << bad;
  EXPECT_FALSE(std::filesystem::exists(home.home() + "/.local/share/mime"));

  // The applications folder is a file: that write fails, so does the call.
  home.touch(".local/share/applications");
  EXPECT_EQ(RegisterFileType("lvd", "d", "/p"), 0);
}

// An association list that is a FIFO is never read (the read would wait
// for ever, at every start) and stays as it is.
TEST(FileType, LeavesAFifoInPlaceOfTheAssociationListAlone) {
  TempHome home;
  std::filesystem::create_directories(home.home() + "/.config");
  const std::string list = home.home() + "/.config/mimeapps.list";
  ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
  // Runs on another thread because reading a FIFO without a writer blocks; the test can then give
  // up after 60 seconds instead of hanging.
  auto work = std::async(std::launch::async, [] { return RegisterFileType("lvd", "d", "/p"); });
  if (work.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // The read waits on the FIFO: a writer that ends at once lets it go.
    const int fd = ::open(list.c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing succeeds only if a reader is waiting. Closing it gives that
    // reader an end of file, so the get below can return.
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << "the association list was read from the FIFO";
  }
  // The call reports failure although the desktop entry was written: 0 does not mean that nothing
  // was changed.
  EXPECT_EQ(work.get(), 0);
  EXPECT_TRUE(std::filesystem::is_fifo(list));
  EXPECT_TRUE(std::filesystem::exists(home.home() + "/.local/share/applications/qzlv-lvd.desktop"));
}

TEST(FileType, LeavesAnUnreadableAssociationListAlone) {
  // Permission bits do not stop root from reading, so the failure could not be provoked.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  TempHome home;
  home.touch(".config/mimeapps.list", "[Default Applications]\nimage/png=viewer.desktop\n");
  const std::string list = home.home() + "/.config/mimeapps.list";
  std::filesystem::permissions(list, std::filesystem::perms::none);
  EXPECT_EQ(RegisterFileType("lvd", "d", "/p"), 0);
  // Made readable again only so that the test can compare the content; a list that could not be
  // read must not be replaced by a fresh one, which would lose the user's other defaults.
  std::filesystem::permissions(list, std::filesystem::perms::owner_read);
  EXPECT_EQ(readAll(list), "[Default Applications]\nimage/png=viewer.desktop\n");
}

TEST(FileType, ServerLibrariesNeedNoRegistration) {
  // The path does not exist, yet both calls report success, so neither depends on the library
  // being there.
  EXPECT_EQ(RegisterServerDll("/nonexistent/dao350.dll"), 1);
  EXPECT_EQ(UnregisterServerDll("/nonexistent/dao350.dll"), 1);
}

}  // namespace
