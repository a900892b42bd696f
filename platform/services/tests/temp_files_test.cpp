#include "platform/services/temp_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    std::string t = (fs::temp_directory_path() / "qz-temps-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~Folder() { fs::remove_all(path); }
  std::string path;
};

// The name a process that has ended gave its temporary file.
std::string NameOfEndedProcess(const std::string& target) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    std::string path;
    const int fd = platform::createTempBeside(target, &path);
    if (fd >= 0) (void)!::write(pipefd[1], path.data(), path.size());
    std::_Exit(0);
  }
  ::close(pipefd[1]);
  std::string path;
  char buf[512];
  for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) path.append(buf, static_cast<std::size_t>(n));
  ::close(pipefd[0]);
  ::waitpid(child, nullptr, 0);
  return path;
}

TEST(TempFiles, NamesSayWhoMadeThemAndOnlyEndedWritersLeftoversGo) {
  Folder dir;
  const std::string target = dir.path + "/2026.lvd.bak";
  std::string mine;
  const int fd = platform::createTempBeside(target, &mine);
  ASSERT_GE(fd, 0);
  const std::string name = fs::path(mine).filename().string();
  EXPECT_EQ(name.rfind(".2026.lvd.bak.qztmp-", 0), 0u) << name;
  EXPECT_NE(name.find("-" + std::to_string(::getpid()) + "-"), std::string::npos) << name;
  EXPECT_FALSE(platform::isStaleTempName(name));  // this process runs

  const std::string ended = NameOfEndedProcess(target);
  ASSERT_TRUE(fs::exists(ended));
  EXPECT_TRUE(platform::isStaleTempName(fs::path(ended).filename().string()));
  // Its database journal goes with it.
  std::ofstream(ended + "-journal") << "j";

  // Not this program's, or of another host: never touched.
  std::string otherHost = fs::path(ended).filename().string();
  const std::size_t mark = otherHost.find(".qztmp-") + 7;
  otherHost[mark] = otherHost[mark] == '0' ? '1' : '0';
  for (const std::string& keep : {std::string(".2026.lvd.bak.Ab12Cd"), otherHost, std::string(".x.qztmp-"),
                                  std::string("plain.qztmp-00000000-1-abcdef")}) {
    std::ofstream(dir.path + "/" + keep) << "keep";
    EXPECT_FALSE(platform::isStaleTempName(keep)) << keep;
  }
  // A link named like a leftover is not followed nor removed.
  const std::string linkName = dir.path + "/" + fs::path(ended).filename().string() + "-link";
  fs::create_symlink(target, linkName);

  EXPECT_EQ(platform::removeStaleTemps(dir.path), 2);
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::exists(ended + "-journal"));
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(dir.path + "/" + otherHost));
  EXPECT_TRUE(fs::is_symlink(linkName));
  ::close(fd);

  // Names for writers that create the file themselves are free and fresh.
  const std::string a = platform::tempPathBeside(target), b = platform::tempPathBeside(target);
  EXPECT_NE(a, b);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(platform::isStaleTempName(fs::path(a).filename().string()));
  // A long target name is cut to keep the temporary name short enough.
  const std::string longName(250, 'a');
  std::string longTemp;
  const int lfd = platform::createTempBeside(dir.path + "/" + longName, &longTemp);
  ASSERT_GE(lfd, 0);
  EXPECT_LT(fs::path(longTemp).filename().string().size(), 255u);
  ::close(lfd);
}

}  // namespace
