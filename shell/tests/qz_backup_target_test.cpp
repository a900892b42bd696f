// The backup dialog opened from the running program's menu: the copy step
// never writes the archive over a file the program works in (the year file,
// its log file, the parameter file), whatever way its name is written.

#include <gtest/gtest.h>

#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/dao_file.h"
#include "foundation/qz_local_path.h"
#include "platform/db/database.h"
#include "shell/qz_backup_dlg.h"
#include "shell/tests/year_tools_fixture.h"

namespace backup_target_test {

using qzprog::Click;
using qzprog::TypeInto;
using qzprog::WhenShownClosing;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Target {
  const char* what;
  // The path typed, made from the program's folder, year, log and
  // parameter files and a scratch folder.
  std::string (*typed)(const std::string& folder, const std::string& param,
                       const std::string& scratch);
  bool logOff = false;         // the log switched off first (its file then not open)
  bool otherYearOpen = false;  // the year file 2025 made and held open elsewhere
  // The refusal, after the path: a file in use, or the copy of a year file
  // a restore kept (made here as the restore makes it) that no archive may
  // overwrite.
  const char* refusal = "”是正在使用的数据文件，不能作为备份件！";
};

constexpr const char* kSafetyRefusal = "”是数据恢复前保存的原数据文件，不能作为备份件！";

// Each target names a file the program works in, a data file open in
// another program, a restore's safety copy or a folder; the copy refuses it
// with
// a message naming the path typed (made plain), asks no overwrite question, leaves the
// file as it was and keeps the dialog with the typed text. A new name in
// the same folder is then copied to.
TEST(BackupTarget, FilesTheProgramWorksInAreRefusedAsTargets) {
  const std::vector<Target> targets = {
      {"year file", [](const std::string& f, const std::string&,
                       const std::string&) { return f + "/2026.lvd"; }},
      {"year file through . and ..",
       [](const std::string& f, const std::string&, const std::string&) {
         return f + "/./../第一单位/2026.lvd";
       }},
      {"year file through a link",
       [](const std::string& f, const std::string&, const std::string& s) {
         std::filesystem::create_symlink(f + "/2026.lvd", s + "/link.bak");
         return s + "/link.bak";
       }},
      {"log file", [](const std::string& f, const std::string&,
                      const std::string&) { return f + "/2026_lvd.qzg"; }},
      {"log file, log off",
       [](const std::string& f, const std::string&, const std::string&) {
         return f + "/2026_lvd.qzg";
       },
       true},
      {"parameter file",
       [](const std::string&, const std::string& p, const std::string&) { return p; }},
      {"another year file another program has open",
       [](const std::string& f, const std::string&, const std::string&) { return f + "/2025.lvd"; },
       false, true},
      {"the safety copy of the year file, in capitals",
       [](const std::string& f, const std::string&, const std::string&) {
         std::filesystem::copy_file(f + "/2026.lvd", f + "/2026.lvd.safety");
         return f + "/2026.LVD.SAFETY";
       },
       false, false, kSafetyRefusal},
      {"another year's safety copy through a link",
       [](const std::string& f, const std::string&, const std::string& s) {
         std::filesystem::copy_file(f + "/2026.lvd", f + "/2025.lvd.safety");
         std::filesystem::create_symlink(f + "/2025.lvd.safety", s + "/link.bak");
         return s + "/link.bak";
       },
       false, false, kSafetyRefusal},
      {"a folder",
       [](const std::string&, const std::string&, const std::string& s) {
         std::filesystem::create_directories(s + "/备份 2026.bak");
         return s + "/备份 2026.bak";
       },
       false, false, "”是文件夹，不能作为备份件！"},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.what);
    qzshell_test::RunningProgram program;
    program.MakeYear(2026);
    ASSERT_TRUE(program.Start(2026));
    const std::string yearFile = program.YearPath(2026);
    const std::string logFile = program.folder + "/2026_lvd.qzg";
    const std::string paramFile = program.app.GetParamDatabase()->name();
    if (t.logOff) {
      program.app.EndLogWork();
      program.app.m_nLogSwitch = 0;
    }
    platform::db::Database elsewhere;
    if (t.otherYearOpen) {
      program.MakeYear(2025);
      ASSERT_TRUE(OpenDaoDatabase(&elsewhere, program.YearPath(2025)));
    }
    const std::string scratch = program.home.home() + "/scratch";
    std::filesystem::create_directories(scratch);
    const std::string typed = t.typed(program.folder, paramFile, scratch);
    ASSERT_TRUE(std::filesystem::exists(logFile));
    const std::vector<std::string> kept = {Bytes(yearFile), Bytes(logFile), Bytes(paramFile)};
    std::vector<std::string> safetyCopies;
    for (const char* name : {"/2026.lvd.safety", "/2025.lvd.safety"})
      if (std::filesystem::exists(program.folder + name))
        safetyCopies.push_back(program.folder + name);
    std::vector<std::string> safetyKept;
    for (const std::string& copy : safetyCopies) safetyKept.push_back(Bytes(copy));

    bool shown = false;
    WhenShownClosing<CQzBackupDlg>([&](CQzBackupDlg* dlg) {
      shown = true;
      Click(dlg, IDOK);  // unload
      ASSERT_EQ(dlg->GetState(), 1);
      TypeInto(dlg->GetDlgItem(CQzBackupDlg::kTarget), typed);
      ASSERT_EQ(dlg->GetDlgItemText(CQzBackupDlg::kTarget), typed);
      program.messages.shown.clear();
      program.messages.queueAnswer(platform::MsgAnswer::Yes);  // were it asked to overwrite
      Click(dlg, IDOK);                                        // copy
      ASSERT_EQ(program.messages.shown.size(), 1u) << program.messages.shown.back().text;
      EXPECT_EQ(program.messages.shown[0].text, "“" + QzLocalPath(typed) + t.refusal);
      EXPECT_TRUE(dlg->isVisible());
      EXPECT_EQ(dlg->GetState(), 1);
      EXPECT_EQ(dlg->GetDlgItemText(CQzBackupDlg::kTarget), typed);

      // A new name beside the year file is copied to.
      const std::string beside = program.folder + "/2026副本.bak";
      TypeInto(dlg->GetDlgItem(CQzBackupDlg::kTarget), beside);
      program.messages.shown.clear();
      Click(dlg, IDOK);
      EXPECT_TRUE(program.messages.shown.empty()) << program.messages.shown.front().text;
      EXPECT_EQ(dlg->GetState(), 2);
      EXPECT_EQ(Bytes(beside), Bytes(yearFile + ".bak"));
      dlg->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kBackup));
    ASSERT_TRUE(shown);
    // The files are compared whole (an archive written over one differs).
    EXPECT_TRUE(Bytes(yearFile) == kept[0]);
    if (t.logOff) {
      EXPECT_TRUE(Bytes(logFile) == kept[1]);
    }
    EXPECT_TRUE(Bytes(paramFile) == kept[2]);
    for (std::size_t i = 0; i < safetyCopies.size(); ++i)
      EXPECT_TRUE(Bytes(safetyCopies[i]) == safetyKept[i]);
    EXPECT_TRUE(std::filesystem::is_symlink(scratch + "/link.bak") ||
                !std::filesystem::exists(scratch + "/link.bak"));
  }
}

// A target typed without its folder (or with a folder relative to it) goes
// into the folder the dialog shows, wherever the program was started from;
// the overwrite question and the copy name that place.
TEST(BackupTarget, ANameWithoutAFolderGoesIntoTheFolderShown) {
  qzshell_test::RunningProgram program;
  program.MakeYear(2026);
  ASSERT_TRUE(program.Start(2026));
  const std::string startedIn = program.home.home() + "/启动处";
  std::filesystem::create_directories(startedIn);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(startedIn);
  const std::string yearFile = program.YearPath(2026);
  bool shown = false;
  WhenShownClosing<CQzBackupDlg>([&](CQzBackupDlg* dlg) {
    shown = true;
    Click(dlg, IDOK);  // unload
    ASSERT_EQ(dlg->GetState(), 1);
    const std::string folder = dlg->GetDlgItemText(CQzBackupDlg::kFolder);
    ASSERT_EQ(folder.back(), '/');
    std::filesystem::create_directories(folder + "子");
    struct Case {
      const char* typed;
      const char* lands;  // in the folder shown
    };
    for (const Case& c : {Case{"bak.qz", "bak.qz"}, Case{"子/副 本.bak", "子/副 本.bak"},
                          Case{"./子/../二.bak", "二.bak"}}) {
      SCOPED_TRACE(c.typed);
      TypeInto(dlg->GetDlgItem(CQzBackupDlg::kTarget), c.typed);
      program.messages.shown.clear();
      Click(dlg, IDOK);
      EXPECT_TRUE(program.messages.shown.empty()) << program.messages.shown.front().text;
      EXPECT_TRUE(Bytes(folder + c.lands) == Bytes(yearFile + ".bak"));
      EXPECT_FALSE(std::filesystem::exists(startedIn + "/" + c.lands));
    }
    // Again: the question names the file in the folder shown.
    TypeInto(dlg->GetDlgItem(CQzBackupDlg::kTarget), "bak.qz");
    program.messages.shown.clear();
    program.messages.queueAnswer(platform::MsgAnswer::No);
    Click(dlg, IDOK);
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, "“" + folder + "bak.qz”已存在，覆盖它吗？");
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kBackup));
  std::filesystem::current_path(before);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(std::filesystem::is_empty(startedIn));
}

}  // namespace backup_target_test
