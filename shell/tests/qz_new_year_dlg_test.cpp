// New year files, dialog 813, opened by its command from the running
// program's main window, and its deletion before login.

#include "shell/qz_new_year_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "forms/qz_data_type.h"
#include "formula/qz_var.h"
#include "foundation/dao_query.h"
#include "foundation/qz_month.h"
#include "platform/db/error.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "platform/services/temp_files.h"
#include "shell/qz_environment.h"
#include "shell/qz_log_item.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/busy_wait_counter.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_edit.h"

namespace {

namespace fs = std::filesystem;
using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

// A module with one carry item that records where it carried from.
class YearModule : public CQzDataType {
 public:
  YearModule() { m_nSoft = 7; }
  void GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                     std::vector<std::string>* tables) override {
    *codes = {0};
    *names = {"测试"};
    *tables = {""};
  }
  bool CarryForward(int, int, platform::db::Database* from, platform::db::Database* to,
                    QWidget*) override {
    carried.emplace_back(DaoQueryInt(from, "Select Max(PY) From SYSTAB"), DaoQueryInt(to, "Select Max(PY) From SYSTAB"));
    return true;
  }
  std::vector<std::pair<int, int>> carried;
};

// A second module, registered by the tests that want it, whose first item
// fails with a database error; its second item carries.
class FailingYearModule : public CQzDataType {
 public:
  FailingYearModule() { m_nSoft = 8; }
  void GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                     std::vector<std::string>* tables) override {
    *codes = {0, 1};
    *names = {"失败", "随后"};
    *tables = {"", ""};
  }
  bool CarryForward(int, int item, platform::db::Database*, platform::db::Database* to,
                    QWidget*) override {
    calls.push_back(item);
    if (item == 0) to->execute("Insert Into NoSuchTable (A) Values (1)");
    return true;
  }
  std::vector<int> calls;
};

// A module whose carry shows its progress, as the modules do: the progress
// window lets events through while the carry works.
class ProgressYearModule : public CQzDataType {
 public:
  ProgressYearModule() { m_nSoft = 9; }
  void GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                     std::vector<std::string>* tables) override {
    *codes = {0};
    *names = {"进度"};
    *tables = {""};
  }
  bool CarryForward(int, int, platform::db::Database*, platform::db::Database*, QWidget*) override {
    ++carries;
    platform::ProgressSink& progress = platform::progressSink();
    progress.begin("进度", 2);
    progress.setPosition(1);
    progress.setPosition(2);
    progress.end();
    return true;
  }
  int carries = 0;
};

void SelectYear(CQzNewYearDlg* dlg, const char* year) {
  auto found = dlg->List()->findItems(year, Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << year;
  dlg->List()->setCurrentItem(found.front());
}

class NewYearDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    program.app.m_moduleRegistrars.push_back([this] { program.app.m_arDataType.push_back(&module); });
    program.MakeYear(2005);
    qzshell_test::Execute(program.YearPath(2005),
                          {"Update SYSTAB Set NA='乙''公司', KJ='王五', AN='A-1', T1='赵六'",
                           "Update SysCsTab Set CsVal='20041226' Where Cs=4 And CsN=1",
                           "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9000,1,'x','y')",
                           "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(6,1,'x','y')",
                           "Insert Into OPR(OPNO,NA,PSD) Values('103','出纳','')"});
  }
  YearModule module;
  FailingYearModule failing;  // outlives the program, which asks its modules when it ends
  ProgressYearModule progressing;  // registered by the tests that want it, as `failing`
  RunningProgram program;
};

TEST_F(NewYearDialog, MakesTheNextYearFromTheEarlierOneAndDeletesUnderTheLock) {
  ASSERT_TRUE(program.Start(2005));
  bool shown = false;
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    shown = true;
    EXPECT_EQ(fs::path(dlg->Folder()->text().toStdString()), fs::path(program.folder));
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2005}));
    auto* create = dlg->Item<QPushButton>(CQzNewYearDlg::IDC_CREATE);
    for (const auto& [year, enabled] : std::vector<std::pair<const char*, bool>>{
             {"1989", false}, {"1990", true}, {"2005", false}, {"200", false}, {"2006", true}}) {
      dlg->Year()->clear();
      QTest::keyClicks(dlg->Year(), year);
      EXPECT_EQ(create->isEnabled(), enabled) << year;
    }
    dlg->grab().save("/tmp/qz_new_year_dlg.png");
    program.messages.shown.clear();
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_EQ(program.messages.shown.size(), 2u);
    EXPECT_EQ(program.messages.shown[1].text, "年度文件“" + program.YearPath(2006) +
                                                  "” 创建成功！\n\n要执行2005─→2006年数据结转吗？");
    EXPECT_TRUE(module.carried.empty());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2005, 2006}));
    EXPECT_EQ(dlg->List()->currentItem()->text(), "2006");

    // The open year file cannot be deleted; the new one can.
    SelectYear(dlg, "2005");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg->List(), Qt::Key_Delete);
    EXPECT_EQ(program.LastMessage(),
              "删除年度数据文件：\n" + program.YearPath(2005) + "\n失败！\n" + QzYearFileInUseText());
    EXPECT_TRUE(fs::exists(program.YearPath(2005)));
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  ASSERT_TRUE(shown);

  platform::db::Database made;
  ASSERT_TRUE(OpenDaoDatabase(&made, program.YearPath(2006)));
  EXPECT_EQ(DaoQueryString(&made, "Select Max(NA) From SYSTAB"), "乙'公司");
  EXPECT_EQ(DaoQueryString(&made, "Select Max(KJ) From SYSTAB"), "王五");
  EXPECT_EQ(DaoQueryString(&made, "Select Max(AN) From SYSTAB"), "A-1");
  EXPECT_EQ(DaoQueryString(&made, "Select Max(T1) From SYSTAB"), "赵六");
  EXPECT_EQ(DaoQueryInt(&made, "Select Max(PY) From SYSTAB"), 2006);
  EXPECT_EQ(DaoQueryInt(&made, "Select Count(*) From OPR Where OPNO='103'"), 1);
  EXPECT_EQ(DaoQueryString(&made, "Select Max(CsVal) From SysCsTab Where Cs=4 And CsN=1"),
            "20051226");
  EXPECT_EQ(DaoQueryString(&made, "Select Max(CsVal) From SysCsTab Where Cs=4 And CsN=13"), "20061231");
  EXPECT_EQ(DaoQueryInt(&made, "Select Count(*) From SysCsTab Where Cs=9000 Or Cs=6"), 0);
  EXPECT_EQ(DaoQueryInt(&made, "Select Count(*) From SysCsTab Where Cs=9133 And CsN=1"), 1);
  EXPECT_EQ(DaoQueryInt(&made, "Select Count(*) From SysCsTab Where Cs=9133 And CsN=2"), 1);
  EXPECT_EQ(DaoQueryString(&made, "Select Max(CsVal) From SysCsTab Where Cs=9133 And CsN=1"),
            program.app.GetDataVersionText());
  made.close();

  // Deleting the new file (closed) works after the question.
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    SelectYear(dlg, "2006");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg->List(), Qt::Key_Delete);
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2005}));
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_FALSE(fs::exists(program.YearPath(2006)));
}

// A folder pasted (Ctrl+V) that would pass the field's 260 bytes is refused
// whole with a message giving the limit: cut, it would name another folder.
TEST_F(NewYearDialog, AFolderPastedOverTheFieldWidthIsRefusedWhole) {
  ASSERT_TRUE(program.Start(2005));
  std::string kept;
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    dlg->Folder()->setFocus();
    dlg->Folder()->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("/home/") + QString(255, u'a'));  // 261 bytes
    QTest::keyClick(dlg->Folder(), Qt::Key_V, Qt::ControlModifier);
    kept = dlg->Folder()->text().toStdString();
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_EQ(fs::path(kept), fs::path(program.folder));
  EXPECT_EQ(program.LastMessage(),
            "文字太长，未能放入：最多260个字节（一个汉字占两个字节），放入后有261个字节！");
}

TEST_F(NewYearDialog, CarriesEveryItemWhenAskedAndTakesTheLowerYearAsSource) {
  ASSERT_TRUE(program.Start(2005));
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    QTest::keyClicks(dlg->Year(), "2003");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "结转完毕！");
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  // 2003 is below every listed year: it is made from the lowest, 2005.
  EXPECT_EQ(module.carried, (std::vector<std::pair<int, int>>{{2005, 2003}}));
  platform::db::Database made;
  ASSERT_TRUE(OpenDaoDatabase(&made, program.YearPath(2003)));
  EXPECT_EQ(DaoQueryString(&made, "Select Max(CsVal) From SysCsTab Where Cs=4 And CsN=1"),
            "20021226");
}

TEST_F(NewYearDialog, AFailedCarryItemIsShownAndTheOthersAreStillCarried) {
  program.app.m_moduleRegistrars.push_back([&] { program.app.m_arDataType.push_back(&failing); });
  ASSERT_TRUE(program.Start(2005));
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    QTest::keyClicks(dlg->Year(), "2006");
    program.messages.shown.clear();
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // carry
    EXPECT_NO_THROW(QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton));
    // The failed item is named with the reason; the rest, not the whole
    // carry, is said to be done.
    ASSERT_EQ(program.messages.shown.size(), 4u);
    EXPECT_EQ(program.messages.shown[2].text.rfind("结转“失败”失败！\n", 0), 0u)
        << program.messages.shown[2].text;
    EXPECT_NE(program.messages.shown[2].text.find("NoSuchTable"), std::string::npos)
        << program.messages.shown[2].text;
    EXPECT_EQ(program.messages.shown[2].icon, platform::MsgIcon::Error);
    EXPECT_EQ(program.messages.shown[3].text, "其余项目结转完毕！");
    EXPECT_EQ(dlg->List()->currentItem()->text(), "2006");
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_EQ(module.carried, (std::vector<std::pair<int, int>>{{2005, 2006}}));
  EXPECT_EQ(failing.calls, (std::vector<int>{0, 1}));
}

// A year file's operation log goes with the file: deleting the file keeps
// its log under another name, and a new file of the year, made where a log
// of a file deleted by hand was left, begins a log of its own; no other file
// of the year shows the old tasks.
TEST_F(NewYearDialog, DeletingOrMakingAYearFileLeavesNoOldLogUnderItsName) {
  using Logs = std::vector<std::pair<std::string, std::string>>;
  program.MakeYear(2006);
  const std::string year = program.YearPath(2006);
  qzshell_test::MakeLogOfYear(year, "旧机器");
  ASSERT_TRUE(program.Start(2005));
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    SelectYear(dlg, "2006");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg->List(), Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(year));
    EXPECT_EQ(qzshell_test::LogsOfYear(year), (Logs{{".deleted", "旧机器"}}));

    // The file is gone by hand, its log (and a journal a killed writer left)
    // stays; the year is made again.
    qzshell_test::MakeLogOfYear(year, "手删的");
    std::ofstream(CQzLogItem::LogFileNameOf(year) + "-journal") << "journal";
    QTest::keyClicks(dlg->Year(), "2006");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_TRUE(fs::exists(year));
    EXPECT_EQ(qzshell_test::LogsOfYear(year),
              (Logs{{".deleted", "旧机器"}, {".old", "手删的"}, {".old", ""}}));
    EXPECT_FALSE(fs::exists(CQzLogItem::LogFileNameOf(year) + "-journal"));
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  // The open year's own log is where it was.
  EXPECT_EQ(qzshell_test::LogsOfYear(program.YearPath(2005)).size(), 1u);
}

// The creations of year files in the operation log (operation 5).
std::vector<std::string> CreationsLogged(CQzApp& app) {
  std::vector<CQzLogEntry> entries;
  CQzLogItem::ReadEntries(app.m_logTask.nTask, entries, app.GetLogDatabase());
  std::vector<std::string> notes;
  for (const CQzLogEntry& e : entries)
    if (e.nTaskID == 5) notes.push_back(e.sNote);
  return notes;
}

TEST_F(NewYearDialog, OnlyAFileThatWasMadeIsLogged) {
  // Someone's file under the year's name: not a year file, so not listed,
  // and the new file cannot take its name.
  std::ofstream(program.YearPath(2006)) << "not a database, but someone's file";
  ASSERT_TRUE(program.Start(2005));
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    QTest::keyClicks(dlg->Year(), "2006");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "创建年度文件“" + program.YearPath(2006) + "” 失败！\n文件已经存在。");
    EXPECT_TRUE(CreationsLogged(program.app).empty());
    // Once the name is free the year is made, and logged once.
    fs::remove(program.YearPath(2006));
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2005, 2006}));
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_EQ(CreationsLogged(program.app), (std::vector<std::string>{"建立年数据文件：2006"}));
}

// Another program makes or deletes year files of the set while the dialog
// is open: a new year is made from the nearest year file the folder holds
// when it is made, not from the one the list showed.
TEST_F(NewYearDialog, TheSourceIsTheNearestYearFileTheFolderHoldsNow) {
  ASSERT_TRUE(program.Start(2005));
  std::string question;
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    ASSERT_EQ(dlg->ListedYears(), (std::vector<int>{2005}));
    program.MakeYear(2006);
    qzshell_test::Execute(program.YearPath(2006),
                          {"Insert Into OPR(OPNO,NA,PSD) Values('106','会计','')"});
    QTest::keyClicks(dlg->Year(), "2007");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    if (!program.messages.shown.empty()) question = program.LastMessage();
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2005, 2006, 2007}));
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_NE(question.find("要执行2006─→2007年数据结转吗？"), std::string::npos) << question;
  platform::db::Database made;
  ASSERT_TRUE(OpenDaoDatabase(&made, program.YearPath(2007)));
  EXPECT_EQ(DaoQueryInt(&made, "Select Count(*) From OPR Where OPNO='106'"), 1);
  made.close();

  // The nearest earlier year deleted meanwhile: the next one down serves.
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    ASSERT_EQ(dlg->ListedYears(), (std::vector<int>{2005, 2006, 2007}));
    ASSERT_NO_THROW(platform::db::Database::removeFile(program.YearPath(2007)));
    QTest::keyClicks(dlg->Year(), "2008");
    program.messages.shown.clear();
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_NE(program.LastMessage().find("要执行2006─→2008年数据结转吗？"), std::string::npos)
        << program.LastMessage();
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_TRUE(fs::exists(program.YearPath(2008)));

  // The nearest year held by another program (its restore or compaction):
  // listed, and not passed over for an older year; the creation fails
  // with its message and makes nothing.
  platform::db::Database held;
  held.open(program.YearPath(2008), platform::db::Sharing::Exclusive,
            platform::db::Access::ReadWrite, GetCurrentDbPassword());
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2005, 2006, 2008}));
    QTest::keyClicks(dlg->Year(), "2009");
    program.messages.shown.clear();
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "打开年度文件“" + program.YearPath(2008) + "” 失败！");
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_FALSE(fs::exists(program.YearPath(2009)));
}

// Folder names typed with characters that mean something elsewhere: a
// backslash separates folders wherever the program reads a path, so a
// folder named with one is refused before anything is made; other such
// characters make a folder whose year file is listed and opens.
TEST_F(NewYearDialog, AFolderNameWithABackslashIsRefusedOthersHoldTheirYearFile) {
  ASSERT_TRUE(program.Start(2005));
  const std::string sets = fs::path(program.folder).parent_path().string();
  struct Case {
    const char* name;
    bool made;
  };
  for (const Case& c :
       {Case{"甲\\乙", false}, Case{"乙\\", false}, Case{"a*b?c:d\"<e>f ;&#%_ ＡＢ（）", true}}) {
    const std::string folder = sets + "/" + c.name;
    WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
      qzshell_test::TypeThroughIme(dlg, CQzNewYearDlg::IDC_FOLDER, QString::fromStdString(folder));
      QTest::keyClicks(dlg->Year(), "2006");
      program.messages.shown.clear();
      program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      if (c.made) {
        EXPECT_EQ(program.LastMessage(), "年度文件“" + folder + "/2006.lvd” 创建成功！");
        EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2006}));
      } else {
        EXPECT_EQ(program.LastMessage(), "账套文件夹名无效！");
        EXPECT_TRUE(dlg->Folder()->hasFocus());
      }
      dlg->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile)) << c.name;
    EXPECT_EQ(fs::exists(folder), c.made) << c.name;
    if (c.made) {
      CQzEnvironment env;
      EXPECT_TRUE(env.Open(folder + "/2006.lvd", "101", false, "lvd")) << c.name;
      env.Close();
    }
  }
}

// A year file whose extension is written in capitals (2004.LVD, copied
// from another system) is a year file of the folder, as the account-set
// tree lists it: it is listed, its year cannot be made a second time, and
// a year made below it takes it as its source.
TEST_F(NewYearDialog, AYearFileWithItsExtensionInCapitalsIsListedAndServesAsSource) {
  program.MakeYear(2004);
  qzshell_test::Execute(program.YearPath(2004),
                        {"Insert Into OPR(OPNO,NA,PSD) Values('104','大写','')"});
  const std::string upper = program.folder + "/2004.LVD";
  fs::rename(program.YearPath(2004), upper);
  ASSERT_TRUE(program.Start(2005));
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2004, 2005}));
    QTest::keyClicks(dlg->Year(), "2004");
    EXPECT_FALSE(dlg->Item<QPushButton>(IDOK)->isEnabled());
    dlg->Year()->clear();
    QTest::keyClicks(dlg->Year(), "2003");
    program.messages.shown.clear();
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_NE(program.LastMessage().find("要执行2004─→2003年数据结转吗？"), std::string::npos)
        << program.LastMessage();
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_FALSE(fs::exists(program.YearPath(2004)));
  platform::db::Database made;
  ASSERT_TRUE(OpenDaoDatabase(&made, program.YearPath(2003)));
  EXPECT_EQ(DaoQueryInt(&made, "Select Count(*) From OPR Where OPNO='104'"), 1);
  made.close();

  // Deleting it deletes that file.
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    SelectYear(dlg, "2004");
    program.messages.shown.clear();
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg->List(), Qt::Key_Delete);
    EXPECT_EQ(program.messages.shown.at(0).text, upper + "\n真的要删除此年度数据文件吗？");
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2003, 2005}));
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_FALSE(fs::exists(upper));
}

// The log of a year file whose extension is in capitals is written under
// the program's own extension (2004.LVD logs into 2004_lvd.qzg): deleting
// the file keeps that log aside, so a new 2004 does not show its tasks.
TEST_F(NewYearDialog, DeletingAYearFileWithItsExtensionInCapitalsTakesItsLogAlong) {
  using Logs = std::vector<std::pair<std::string, std::string>>;
  program.MakeYear(2004);
  qzshell_test::MakeLogOfYear(program.YearPath(2004), "大写的");
  const std::string upper = program.folder + "/2004.LVD";
  fs::rename(program.YearPath(2004), upper);
  ASSERT_TRUE(program.Start(2005));
  // The open year's log and that of the file in capitals are named alike.
  EXPECT_EQ(CQzLogItem::LogFileNameOf(upper), program.folder + "/2004_lvd.qzg");
  EXPECT_EQ(CQzLogItem::LogFileNameOf(program.YearPath(2005)), CQzLogItem::GetLogFileName());
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    SelectYear(dlg, "2004");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg->List(), Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(upper));
    EXPECT_EQ(qzshell_test::LogsOfYear(program.YearPath(2004)), (Logs{{".deleted", "大写的"}}));
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
}

// The program's own progress window, installed for a test's scope.
struct ProgramProgress {
  ProgramProgress() { platform::setProgressSink(&sink); }
  ~ProgramProgress() { platform::setProgressSink(previous); }
  platform::ProgressSink* previous = &platform::progressSink();
  platform::QtProgressSink sink;
};

// Enter, a second click on 新建, Esc and a close that arrive while the new
// year is carried (its modules showing their progress) are not taken: one
// file is made, carried once, and the dialog stays until the carry has
// ended.
TEST_F(NewYearDialog, InputDuringTheCarryStartsNoSecondMakeNorClosesTheDialog) {
  program.app.m_moduleRegistrars.push_back(
      [&] { program.app.m_arDataType.push_back(&progressing); });
  ProgramProgress progress;
  ASSERT_TRUE(program.Start(2005));
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    QTest::keyClicks(dlg->Year(), "2006");
    QCoreApplication::postEvent(dlg,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QMetaObject::invokeMethod(
        dlg, [dlg] { QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton); },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        dlg, [dlg] { QTest::keyClick(dlg->Year(), Qt::Key_Escape); }, Qt::QueuedConnection);
    QCoreApplication::postEvent(dlg, new QCloseEvent);
    program.messages.shown.clear();
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // carry
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(program.messages.shown.size(), 3u);
    EXPECT_EQ(program.messages.shown[2].text, "结转完毕！");
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_EQ(progressing.carries, 1);
  EXPECT_EQ(module.carried, (std::vector<std::pair<int, int>>{{2005, 2006}}));
}

// After login the system operator of the open account set needs no second
// password for its files; another set's files, typed in, ask for that set's
// own operator 101.
TEST_F(NewYearDialog, AnotherAccountSetsFilesAskForTheirOwnSystemOperator) {
  const std::string other = program.home.home() + "/Ravonel数据/第二单位";
  fs::create_directories(other);
  {
    platform::db::Database db;
    ASSERT_TRUE(CreateDaoDatabase(&db, other + "/2006.lvd"));
    program.app.CreateTables(&db);
    program.app.InsertDefaultRows(&db, 2006);
  }
  ASSERT_TRUE(program.Start(2005));
  std::vector<std::string> asked;
  auto answerWrong = [&] {
    WhenShown<CQzAdminPasswordDlg>([&](CQzAdminPasswordDlg* ask) {
      asked.push_back(ask->windowTitle().toStdString());
      QTest::keyClicks(ask->Password(), "wrong");
      QTest::mouseClick(ask->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
  };
  WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
    dlg->Folder()->setText(QString::fromStdString(other));
    dlg->ListYears();
    SelectYear(dlg, "2006");
    answerWrong();
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg->List(), Qt::Key_Delete);
    EXPECT_EQ(program.LastMessage(), "操作员口令不正确！");
    answerWrong();
    QTest::keyClicks(dlg->Year(), "2007");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "操作员口令不正确！");
    EXPECT_EQ(asked, (std::vector<std::string>{"删除年度数据文件", "建立新年度数据文件"}));

    // The open set's folder typed again: nothing is asked (a question would
    // be answered here and counted).
    WhenShown<CQzAdminPasswordDlg>([&](CQzAdminPasswordDlg* ask) {
      asked.push_back(ask->windowTitle().toStdString());
      ask->EndDialog(IDCANCEL);
    });
    dlg->Folder()->setText(QString::fromStdString(program.folder + "/"));
    dlg->ListYears();
    QTest::keyClicks(dlg->Year(), "2006");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
    program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2005, 2006}));
    SelectYear(dlg, "2006");
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg->List(), Qt::Key_Delete);
    EXPECT_EQ(dlg->ListedYears(), (std::vector<int>{2005}));
    EXPECT_EQ(asked.size(), 2u);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  EXPECT_TRUE(fs::exists(other + "/2006.lvd"));
  EXPECT_FALSE(fs::exists(other + "/2007.lvd"));
  EXPECT_FALSE(fs::exists(program.YearPath(2006)));
}

// The general formula variables of a year file, as "name=formula" joined
// by ";", in name order.
std::string GeneralVariables(const std::string& path) {
  platform::db::Database db;
  if (!OpenDaoDatabase(&db, path)) return "(cannot open)";
  CQzVarSet set;
  set.nSoft = 0;
  set.Load(&db);
  std::string out;
  for (const CQzVarItem& item : set.items) out += item.name + "=" + item.expression + ";";
  return out;
}

// A year file made by the dialog holds the general variables the formulas
// use: the defaults when it is made empty or from a year without them, and
// the source year's own when it has some.
TEST_F(NewYearDialog, ANewYearFileHoldsTheGeneralFormulaVariables) {
  const std::string defaults = "#y=pzt(1);#y1=\"1:\"+str(pzt(1));#z=zw();";
  const std::string other = program.home.home() + "/Ravonel数据/第二单位";
  ASSERT_TRUE(program.Start(2005));
  auto create = [&](const std::string& folder, const char* year, bool fromSource) {
    WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
      dlg->Folder()->setText(QString::fromStdString(folder));
      dlg->ListYears();
      QTest::keyClicks(dlg->Year(), year);
      program.messages.queueAnswer(platform::MsgAnswer::Yes);                 // create
      if (fromSource) program.messages.queueAnswer(platform::MsgAnswer::No);  // no carry
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      dlg->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
  };
  ASSERT_EQ(GeneralVariables(program.YearPath(2005)), "");
  create(program.folder, "2006", true);  // from 2005, which has none
  EXPECT_EQ(GeneralVariables(program.YearPath(2006)), defaults);
  create(other, "2010", false);  // a new account set: no source
  EXPECT_EQ(GeneralVariables(other + "/2010.lvd"), defaults);

  // A year whose general variables were edited hands them on as they are.
  qzshell_test::Execute(
      program.YearPath(2006),
      {"Delete From QZVAR Where nSoft=0",
       "Insert Into QZVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(0,0,'#q','2*3','',4)"});
  create(program.folder, "2007", true);  // from 2006
  EXPECT_EQ(GeneralVariables(program.YearPath(2007)), "#q=2*3;");
}

// A year made from an earlier one is used by the same people: it gets the
// earlier year file's permissions (shared with a group, or private).
TEST_F(NewYearDialog, ANewYearTakesThePermissionsOfItsSourceYear) {
  ASSERT_TRUE(program.Start(2005));
  int year = 2006;
  for (const mode_t mode : {mode_t{0660}, mode_t{0600}}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(program.YearPath(year - 1).c_str(), mode), 0);
    const std::string text = std::to_string(year);
    WhenShown<CQzNewYearDlg>([&](CQzNewYearDlg* dlg) {
      QTest::keyClicks(dlg->Year(), QString::fromStdString(text));
      program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
      program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
      dlg->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kNewYearFile));
    struct stat st {};
    ASSERT_EQ(::stat(program.YearPath(year).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    ++year;
  }
}

TEST(NewYearRules, SourceYearAndFolder) {
  const std::vector<int> years{2004, 2006};
  EXPECT_EQ(CQzNewYearDlg::SourceYear(years, 2005), 2004);
  EXPECT_EQ(CQzNewYearDlg::SourceYear(years, 2007), 2006);
  EXPECT_EQ(CQzNewYearDlg::SourceYear(years, 2003), 2004);
  EXPECT_EQ(CQzNewYearDlg::SourceYear({}, 2003), 0);
  EXPECT_EQ(CQzNewYearDlg::NormalFolder("/a/b/"), "/a/b");
  EXPECT_EQ(CQzNewYearDlg::NormalFolder("/a//b"), "");
  EXPECT_EQ(CQzNewYearDlg::NormalFolder("a/b"), "");
}

TEST(NewYearBeforeLogin, DeletingNeedsTheSystemOperatorsPassword) {
  RunningProgram program;
  program.MakeYear(2006);
  CQzNewYearDlg dlg(program.folder);
  dlg.show();
  SelectYear(&dlg, "2006");
  // A wrong password keeps the file.
  WhenShown<CQzAdminPasswordDlg>([](CQzAdminPasswordDlg* ask) {
    QTest::keyClicks(ask->Password(), "wrong");
    ask->grab().save("/tmp/qz_admin_password_dlg.png");
    QTest::mouseClick(ask->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  program.messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(dlg.List(), Qt::Key_Delete);
  EXPECT_EQ(program.LastMessage(), "操作员口令不正确！");
  EXPECT_TRUE(fs::exists(program.YearPath(2006)));
  // Cancelled: kept too.
  WhenShown<CQzAdminPasswordDlg>([](CQzAdminPasswordDlg* ask) { ask->EndDialog(IDCANCEL); });
  program.messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(dlg.List(), Qt::Key_Delete);
  EXPECT_TRUE(fs::exists(program.YearPath(2006)));
  // The right (initial, empty) password deletes it.
  WhenShown<CQzAdminPasswordDlg>([](CQzAdminPasswordDlg* ask) {
    QTest::mouseClick(ask->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  program.messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(dlg.List(), Qt::Key_Delete);
  EXPECT_FALSE(fs::exists(program.YearPath(2006)));
  EXPECT_TRUE(dlg.ListedYears().empty());
}

// An account-set folder whose name ends in a blank is that folder, never
// the one named without the blank beside it: its years are listed, a new
// year is made in it from its own earlier year, and Delete takes its file.
TEST(NewYearBeforeLogin, AFolderNamedWithATrailingBlankIsItsOwnAccountSet) {
  RunningProgram program;
  program.MakeYear(2006);  // in "第一单位"
  const std::string blank = program.folder + " ";
  fs::create_directories(blank);
  {
    platform::db::Database db;
    ASSERT_TRUE(CreateDaoDatabase(&db, blank + "/2010.lvd"));
    program.app.CreateTables(&db);
    program.app.InsertDefaultRows(&db, 2010);
  }
  CQzNewYearDlg dlg(blank);
  dlg.show();
  EXPECT_EQ(dlg.ListedYears(), std::vector<int>{2010});

  // Made from 2010 (whose operator 101 is asked for), not from 2006.
  std::vector<std::string> asked;
  auto answer = [&] {
    WhenShown<CQzAdminPasswordDlg>([&](CQzAdminPasswordDlg* ask) {
      asked.push_back(ask->findChildren<QLabel*>().front()->text().toStdString());
      QTest::mouseClick(ask->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
  };
  answer();
  QTest::keyClicks(dlg.Year(), "2011");
  program.messages.queueAnswer(platform::MsgAnswer::Yes);  // create
  program.messages.queueAnswer(platform::MsgAnswer::No);   // no carry
  QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
  EXPECT_EQ(asked, std::vector<std::string>{"2010.lvd：请输入系统管理员(101)的口令"});
  EXPECT_TRUE(fs::exists(blank + "/2011.lvd"));
  EXPECT_FALSE(fs::exists(program.YearPath(2011)));
  EXPECT_EQ(dlg.m_strCreated, blank + "/2011.lvd");
  EXPECT_EQ(dlg.ListedYears(), (std::vector<int>{2010, 2011}));

  answer();
  SelectYear(&dlg, "2010");
  program.messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(dlg.List(), Qt::Key_Delete);
  EXPECT_FALSE(fs::exists(blank + "/2010.lvd"));
  EXPECT_TRUE(fs::exists(program.YearPath(2006)));
}

// Before login, deleting a year file that another program deleted or holds
// since the list was filled says so, instead of ending without a word after
// the question.
TEST(NewYearBeforeLogin, DeletingAYearFileGoneOrHeldSinceTheListingIsSaidSo) {
  testsupport::BusyWaitCounter noWaits;
  RunningProgram program;
  program.MakeYear(2006);
  const std::string file = program.YearPath(2006);
  testsupport::HeldFile other;
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"held", [&] { ASSERT_TRUE(other.Hold(file)); }, "数据库正被其他用户使用，请稍后再试。"},
      {"deleted", [&] { fs::remove(file); }, "打开年度文件“" + file + "” 失败！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQzNewYearDlg dlg(program.folder);
    dlg.show();
    ASSERT_EQ(dlg.ListedYears(), std::vector<int>{2006});
    c.meanwhile();
    // No password is asked: the question would be answered here and counted.
    int asked = 0;
    WhenShown<CQzAdminPasswordDlg>([&](CQzAdminPasswordDlg* ask) {
      ++asked;
      ask->EndDialog(IDCANCEL);
    });
    SelectYear(&dlg, "2006");
    program.messages.shown.clear();
    program.messages.queueAnswer(platform::MsgAnswer::Yes);
    QTest::keyClick(dlg.List(), Qt::Key_Delete);
    ASSERT_EQ(program.messages.shown.size(), 2u);
    EXPECT_EQ(program.LastMessage(), c.message);
    EXPECT_EQ(asked, 0);
    other.Release();
  }
  EXPECT_FALSE(fs::exists(file));
}

// A year file that another program holds whole is listed, and a new year
// that would be made from it says it is busy, never falls back on an older
// year.
TEST(NewYearBeforeLogin, AYearHeldByAnotherProgramIsNeverPassedOverAsSource) {
  testsupport::BusyWaitCounter noWaits;
  RunningProgram program;
  program.MakeYear(2005);
  program.MakeYear(2006);
  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(program.YearPath(2006)));
  CQzNewYearDlg dlg(program.folder);
  dlg.show();
  EXPECT_EQ(dlg.ListedYears(), (std::vector<int>{2005, 2006}));
  int asked = 0;
  WhenShown<CQzAdminPasswordDlg>([&](CQzAdminPasswordDlg* ask) {
    ++asked;
    QTest::mouseClick(ask->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  QTest::keyClicks(dlg.Year(), "2007");
  program.messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::mouseClick(dlg.Item<QPushButton>(IDOK), Qt::LeftButton);
  EXPECT_EQ(program.LastMessage(), "数据库正被其他用户使用，请稍后再试。");
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(fs::exists(program.YearPath(2007)));
}

// A year file that the program can use: it opens as a year file and logs in
// as operator 101, as the listing and the login require.
bool UsableYearFile(const std::string& path) {
  CQzEnvironment probe;
  if (!probe.Open(path, "101", false, "lvd")) return false;
  probe.Close();
  return true;
}

// The files of a folder, temporary ones included.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The building of a new year file killed at each of its steps, in a child
// process, with and without a source year: what the kill leaves is either
// no year file (and the year is made again at once) or a whole one, and
// its temporary file goes at the next creation.
TEST(NewYearKilled, NeverLeavesAFileThatBlocksTheYear) {
  GTEST_FLAG_SET(death_test_style, "fast");
  qztest::TempDir dir("qz-newyear-kill");
  const std::string folder = dir.path().string();
  CQzApp app;
  ASSERT_EQ(CQzNewYearDlg::BuildYearFile(&app, folder + "/2025.lvd", 2025, nullptr), CQzNewYearDlg::kBuilt);
  platform::db::Database source;
  ASSERT_TRUE(OpenDaoDatabase(&source, folder + "/2025.lvd"));
  const std::string path = folder + "/2026.lvd";
  for (bool withSource : {false, true}) {
    platform::db::Database* from = withSource ? &source : nullptr;
    for (const char* point : {"newyear-created", "newyear-tables", "newyear-rows", "newyear-synced",
                              "newyear-linked"}) {
      SCOPED_TRACE(std::string(point) + (withSource ? " from 2025" : ""));
      EXPECT_EXIT(
          {
            ::setenv("QZLV_KILL_AT", point, 1);
            CQzNewYearDlg::BuildYearFile(&app, path, 2026, from);
            std::_Exit(0);
          },
          ::testing::KilledBySignal(SIGKILL), "");
      const bool exists = fs::exists(path);
      // Only the last step, after the name was given, leaves the year file.
      EXPECT_EQ(exists, std::string(point) == "newyear-linked");
      if (exists) {
        EXPECT_TRUE(UsableYearFile(path));
        ASSERT_NO_THROW(platform::db::Database::removeFile(path));
      }
      // A temporary file stays behind until the next creation removes it.
      EXPECT_EQ(FilesIn(folder).size(), 2u) << ::testing::PrintToString(FilesIn(folder));
      ASSERT_EQ(CQzNewYearDlg::BuildYearFile(&app, path, 2026, from), CQzNewYearDlg::kBuilt);
      EXPECT_TRUE(UsableYearFile(path));
      EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"2025.lvd", "2026.lvd"}));
      if (withSource) {
        platform::db::Database made;
        ASSERT_TRUE(OpenDaoDatabase(&made, path));
        EXPECT_EQ(DaoQueryInt(&made, "Select Max(PY) From SYSTAB"), 2026);
      }
      ASSERT_NO_THROW(platform::db::Database::removeFile(path));
    }
  }
}

// A disk that fills up while a new year file is made, at every size the
// writes stop at (from the first page of the file on, with and without a
// source year): the creation fails with the system's reason for the user,
// and leaves no year file and no temporary file.
TEST(NewYearFullDisk, SaysWhyAndLeavesNoFile) {
  qztest::TempDir dir("qz-newyear-full");
  const std::string folder = dir.path().string();
  CQzApp app;
  ASSERT_EQ(CQzNewYearDlg::BuildYearFile(&app, folder + "/2025.lvd", 2025, nullptr),
            CQzNewYearDlg::kBuilt);
  platform::db::Database source;
  ASSERT_TRUE(OpenDaoDatabase(&source, folder + "/2025.lvd"));
  const std::string path = folder + "/2026.lvd";
  for (bool withSource : {false, true}) {
    for (rlim_t bytes : {rlim_t{0}, rlim_t{1000}, rlim_t{5000}, rlim_t{40000}}) {
      SCOPED_TRACE(std::to_string(bytes) + (withSource ? " from 2025" : ""));
      std::string detail;
      CQzNewYearDlg::BuildResult result;
      {
        testsupport::FileSizeLimit limit(bytes);
        result =
            CQzNewYearDlg::BuildYearFile(&app, path, 2026, withSource ? &source : nullptr, &detail);
      }
      EXPECT_EQ(result, CQzNewYearDlg::kCreateFailed);
      EXPECT_FALSE(detail.empty());
      EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"2025.lvd"});
    }
  }
}

// The calendar of a new year made from another year's file keeps its
// months where they were; a date that does not exist in the new year
// (29 February) is never stored, and the last day of February stays the
// last day of February. The stored calendar passes the checks of the
// month dialog row by row.
TEST(NewYearCalendar, FebruaryBoundariesMoveToValidDates) {
  qztest::TempDir dir("qz-newyear-months");
  CQzApp app;
  struct Case {
    int from, to;
    std::vector<std::pair<int, std::string>> rows;      // changed rows of the source
    std::vector<std::pair<int, std::string>> expected;  // the same rows in the new year
  };
  const Case cases[] = {
      // The year ends on the last day of February: 29th to 28th and back.
      {2027, 2028, {{13, "20280229"}}, {{12, "20281201"}, {13, "20290228"}}},
      {2026, 2027, {{13, "20270228"}}, {{13, "20280229"}}},
      {2026, 2028, {{13, "20270228"}}, {{13, "20290228"}}},
      // A month starting on 29 February starts on 1 March where there is
      // none; the month before still ends on the 28th.
      {2028, 2029, {{3, "20280229"}}, {{2, "20290201"}, {3, "20290301"}, {4, "20290401"}}},
      // A start on the 28th stays on the 28th; in a leap year the 29th
      // falls in that month.
      {2027, 2028, {{3, "20270228"}}, {{3, "20280228"}}},
      {2029, 2027, {{3, "20290228"}, {13, "20300228"}}, {{3, "20270228"}, {13, "20280229"}}},
      // A one-day month on 29 February has no place in a year without it:
      // the new year takes the default calendar.
      {2028, 2029, {{3, "20280229"}, {4, "20280301"}}, {{3, "20290301"}, {4, "20290401"}}},
      // A source calendar that places no date (a start written by another
      // program as "2026-2-1", an impossible year end, months out of
      // order) is not carried on: the new year takes the default calendar.
      {2026, 2027, {{2, "2026-2-1"}}, {{2, "20270201"}}},
      {2029, 2030, {{13, "20290229"}}, {{13, "20301231"}}},
      {2026, 2027, {{6, "20260415"}}, {{5, "20270501"}, {6, "20270601"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    const std::string sourcePath = dir.file(std::to_string(c.from) + ".lvd");
    const std::string path = dir.file(std::to_string(c.to) + ".lvd");
    qzshell_test::MakeYearFile(sourcePath, c.from);
    std::vector<std::string> changes;
    for (const auto& [row, date] : c.rows)
      changes.push_back("Update SysCsTab Set CsVal='" + date +
                        "' Where Cs=4 And CsN=" + std::to_string(row));
    qzshell_test::Execute(sourcePath, changes);
    {
      platform::db::Database source;
      ASSERT_TRUE(OpenDaoDatabase(&source, sourcePath));
      ASSERT_EQ(CQzNewYearDlg::BuildYearFile(&app, path, c.to, &source), CQzNewYearDlg::kBuilt);
    }
    platform::db::Database made;
    ASSERT_TRUE(OpenDaoDatabase(&made, path));
    std::vector<QzNameTriple> months;
    QzLoadMonths(months, &made);
    made.close();
    ASSERT_EQ(months.size(), 13u);
    for (const auto& [row, date] : c.expected)
      EXPECT_EQ(months[static_cast<std::size_t>(row) - 1].strValue, date) << "row " << row;
    std::string damage;
    EXPECT_TRUE(QzCheckMonths(months, c.to, damage)) << damage;
    for (int i = 0; i < 13; ++i) {
      std::vector<QzNameTriple> others = months;
      others[static_cast<std::size_t>(i)].strValue.clear();
      std::string message;
      EXPECT_EQ(
          QzCheckMonthDate(others, i, months[static_cast<std::size_t>(i)].strValue, c.to, message),
          QzMonthDateCheck::kOk)
          << "row " << i + 1 << " " << months[static_cast<std::size_t>(i)].strValue << " "
          << message;
    }
    fs::remove(sourcePath);
    fs::remove(path);
  }
}

// Files that an earlier program left half-made under the year's name (an
// empty file, tables without rows) give way to the new file; a file that
// is not one of them (not a database, or a whole year file) stays and the
// creation is refused.
TEST(NewYearKilled, HalfMadeFilesOfEarlierRunsGiveWay) {
  qztest::TempDir dir("qz-newyear-half");
  const std::string path = dir.file("2026.lvd");
  CQzApp app;
  auto tablesOnly = [&] {
    platform::db::Database db;
    ASSERT_TRUE(CreateDaoDatabase(&db, path));
    app.CreateTables(&db);
  };
  auto empty = [&] { std::ofstream(path).flush(); };
  auto noTables = [&] {
    platform::db::Database db;
    ASSERT_TRUE(CreateDaoDatabase(&db, path));
  };
  for (const auto& make : std::vector<std::function<void()>>{empty, noTables, tablesOnly}) {
    make();
    EXPECT_TRUE(CQzNewYearDlg::IsHalfMadeYearFile(path));
    EXPECT_FALSE(UsableYearFile(path));
    ASSERT_EQ(CQzNewYearDlg::BuildYearFile(&app, path, 2026, nullptr), CQzNewYearDlg::kBuilt);
    EXPECT_TRUE(UsableYearFile(path));
    EXPECT_FALSE(CQzNewYearDlg::IsHalfMadeYearFile(path));
    fs::remove(path);
  }
  // Rows of its own (here an operator, with no identity row): someone's
  // data, whatever else is wrong with the file. It stays.
  tablesOnly();
  {
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, path));
    db.execute("INSERT INTO OPR(OPNO,NA,PSD) VALUES('103','出纳','')");
  }
  EXPECT_FALSE(CQzNewYearDlg::IsHalfMadeYearFile(path));
  EXPECT_EQ(CQzNewYearDlg::BuildYearFile(&app, path, 2026, nullptr), CQzNewYearDlg::kCreateFailed);
  EXPECT_FALSE(CQzNewYearDlg::IsHalfMadeYearFile(path));
  fs::remove(path);

  std::ofstream(path) << "not a database, but someone's file";
  EXPECT_FALSE(CQzNewYearDlg::IsHalfMadeYearFile(path));
  EXPECT_EQ(CQzNewYearDlg::BuildYearFile(&app, path, 2026, nullptr), CQzNewYearDlg::kCreateFailed);
  std::ifstream in(path);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "not a database, but someone's file");
  EXPECT_EQ(FilesIn(dir.path().string()), (std::vector<std::string>{"2026.lvd"}));
}

}  // namespace
