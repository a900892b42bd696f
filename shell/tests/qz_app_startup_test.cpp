// Start-up, login, shut-down, the engine check, the commands of menu 128,
// compaction and the interface export of the application object.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_registry.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/tests/temp_home.h"
#include "platform/db/error.h"
#include "platform/framework/child_frame.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/services/clipboard.h"
#include "platform/services/fakes.h"
#include "platform/services/window_relations.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_operator.h"
#include "shell/tests/year_file.h"
#include "testsupport/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using qzshell_test::MakeYearFile;

// A main frame with a module box of three tabs that records what it is told.
class BoxFrame : public platform::MainFrame, public CQzTemplateBoxHost {
 public:
  BoxFrame() : platform::MainFrame(128) {}
  int GetTemplateTabCount() const override { return 3; }
  int GetSelectedTemplateTab() const override { return selected; }
  void SelectTemplateTab(int tab) override {
    selected = tab;
    selections.push_back(tab);
  }
  void PlaceTemplateBox(int w, int h, int bar) override { placed = {w, h, bar}; }
  void ShowTemplateBox(bool show) override { visible = show; }
  bool IsTemplateBoxVisible() const override { return visible; }
  int selected = -1;
  std::vector<int> selections;
  std::array<int, 3> placed{};
  bool visible = false;
};

// The program's application with recording stand-ins for its windows.
class TestApp : public CQzlvApp {
 public:
  explicit TestApp(std::string* trace) : trace_(trace) {
    m_hooks.desktopServices = false;
    m_hooks.splash = [this] {
      *trace_ += "splash;";
      return std::unique_ptr<QWidget>();
    };
    m_hooks.frame = [this](CQzApp&) {
      *trace_ += "frame;";
      auto frame = std::make_unique<BoxFrame>();
      box = frame.get();
      return std::unique_ptr<platform::MainFrame>(std::move(frame));
    };
    m_hooks.openData = [this](CQzApp&, CQzLoginRequest& req) {
      *trace_ += "login;";
      lastRequest = req;
      if (loginPath.empty()) return false;
      req.path = loginPath;
      req.opno = loginOperator;
      return true;
    };
    m_hooks.exit = [this](int code) { exitCodes.push_back(code); };
  }
  void GetDocTypeStrings() override {
    *trace_ += m_paramDb.isOpen() ? "doctypes(param open);" : "doctypes;";
    CQzlvApp::GetDocTypeStrings();
  }
  void RegisterDataTypes() override { *trace_ += "modules;"; }
  void BeginLogWork(const std::string& previous) override { *trace_ += "log(" + previous + ");"; }
  void WriteLog(int operation, const std::string& note) override {
    logRows.emplace_back(operation, note);
  }
  void UpgradePasswords(platform::db::Database* db) override {
    if (passwordUpgradeBusy)
      throw platform::db::Error(5, "数据库正被其他用户使用，请稍后再试。（database is locked）");
    CQzlvApp::UpgradePasswords(db);
  }

  std::string* trace_;
  std::string loginPath;
  std::string loginOperator = "101";
  CQzLoginRequest lastRequest;
  BoxFrame* box = nullptr;
  std::vector<int> exitCodes;
  std::vector<std::pair<int, std::string>> logRows;
  bool passwordUpgradeBusy = false;
};

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = home.home() + "/Ravonel数据/单位甲";
    fs::create_directories(folder);
    yearFile = folder + "/2006.lvd";
    MakeYearFile(yearFile, 2006);
  }
  void TearDown() override {
    if (app) {
      app->ExitInstance();
      app.reset();
    }
  }
  TestApp& MakeApp() {
    app = std::make_unique<TestApp>(&trace);
    return *app;
  }
  bool Start(const std::vector<std::string>& extra = {}) {
    QStringList args{"qzlv"};
    for (const std::string& a : extra) args << QString::fromStdString(a);
    return app->InitInstance(args);
  }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopedMessages{&messages};
  std::string folder, yearFile, trace;
  std::unique_ptr<TestApp> app;
};

TEST_F(StartUp, RunsInOrderAndLogsIn) {
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  ScopedQzApp scoped(&a);
  ASSERT_TRUE(Start());
  EXPECT_EQ(trace, "splash;doctypes(param open);modules;frame;login;log(());");
  EXPECT_TRUE(messages.shown.empty());
  // The version label names every key; the full version carries the revision.
  EXPECT_EQ(a.GetVersionLabel(), "S3.0");
  EXPECT_EQ(a.GetFullVersion(), "S3.0.26");
  EXPECT_EQ(a.GetSoftKey(), "Software\\RoDadi\\3\\S3.0");
  // The application answers for the logged-in operator and the year file.
  EXPECT_EQ(QzGetApp().GetOperatorNo(), "101");
  ASSERT_NE(QzGetApp().GetYearDatabase(), nullptr);
  EXPECT_EQ(fs::path(QzGetApp().GetYearDatabase()->name()), fs::path(yearFile));
  EXPECT_TRUE(a.IsTemplateBoxVisible());
  // No stored tab: tab 0.
  EXPECT_EQ(a.box->selections, std::vector<int>({0, 0}));
  // The login settings are stored under the version label.
  std::string path, opno, root;
  int mode = 0, style = 0;
  CQzEnvironment env;
  EXPECT_TRUE(env.ReadSettings(path, opno, "Qzlv", "S3.0", root, mode, style));
  EXPECT_EQ(opno, "101");
}

TEST_F(StartUp, APasswordUpgradeThatFailsIsSaidAndTheLoginGoesOn) {
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  a.passwordUpgradeBusy = true;
  ScopedQzApp scoped(&a);
  ASSERT_TRUE(Start());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("database is locked"), std::string::npos);
  EXPECT_EQ(QzGetApp().GetOperatorNo(), "101");
  EXPECT_EQ(a.m_env.GetRights(), "0001 ");  // read after the failed step
  EXPECT_NE(trace.find("log(());"), std::string::npos) << trace;
  EXPECT_TRUE(a.IsTemplateBoxVisible());
}

TEST_F(StartUp, EndsOnOptionsRejectedFilesAndCancelledLogin) {
  // Any option, or two files, ends start-up silently before the login.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--print", yearFile}, std::vector<std::string>{yearFile, yearFile}}) {
    trace.clear();
    TestApp& a = MakeApp();
    a.loginPath = yearFile;
    EXPECT_FALSE(Start(args));
    EXPECT_EQ(trace.find("login;"), std::string::npos) << trace;
    EXPECT_TRUE(messages.shown.empty());
    a.ExitInstance();
  }
  // A file the environment rejects: its message, no dialog.
  trace.clear();
  MakeApp().loginPath = yearFile;
  EXPECT_FALSE(Start({folder + "/1980.lvd"}));
  EXPECT_EQ(trace.find("login;"), std::string::npos);
  EXPECT_EQ(messages.shown.size(), 1u);
  app->ExitInstance();
  // A cancelled first login ends without a message.
  messages.shown.clear();
  trace.clear();
  MakeApp();
  EXPECT_FALSE(Start());
  EXPECT_NE(trace.find("login;"), std::string::npos);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StartUp, GivenFileIsOfferedInTheDialog) {
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  ASSERT_TRUE(Start({yearFile}));
  EXPECT_EQ(fs::path(a.lastRequest.path), fs::path(yearFile));
  EXPECT_FALSE(a.lastRequest.relogin);
}

TEST_F(StartUp, StoredTabAndBoxPlacementFromTheParameterFile) {
  {
    TestApp& a = MakeApp();
    a.loginPath = yearFile;
    ASSERT_TRUE(Start());
    CQzSysCs rows(a.GetParamDatabase());
    CQzSysCs row;
    row.Set(1201, -2, "初始模块标签索引", "2");
    rows.Replace(row);
    row.Set(1201, -1, "", "10 20 59421");  // too small: 250 x 150
    rows.Replace(row);
    a.ExitInstance();
  }
  trace.clear();
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  ASSERT_TRUE(Start());
  EXPECT_EQ(a.box->selections, std::vector<int>({0, 2}));
  EXPECT_EQ(a.box->placed, (std::array<int, 3>{250, 150, 59421 & 0xE81F}));
}

TEST(StartUpRules, ModuleTabAndBoxPlacement) {
  const std::string minus = "-1", big = "3", ok = "2", junk = "x";
  EXPECT_EQ(QzStoredModuleTab(nullptr, 3), 0);
  EXPECT_EQ(QzStoredModuleTab(&minus, 3), 0);
  EXPECT_EQ(QzStoredModuleTab(&big, 3), 0);
  EXPECT_EQ(QzStoredModuleTab(&junk, 3), 0);
  EXPECT_EQ(QzStoredModuleTab(&ok, 3), 2);

  struct Case {
    const char* stored;
    int w, h, bar;
  } cases[] = {
      {"", 250, 150, 0xE81C},               // no row: the defaults
      {"300 200 59419", 300, 200, 59419},   // inside the middle two thirds
      {"100 200 59423", 250, 150, 59423},   // width left of one sixth (1200/6 = 200)
      {"200 100 59420", 200, 100, 59420},   // the left and top edges are inside
      {"1000 200 59420", 250, 150, 59420},  // the right edge (5/6) is outside
      {"300 500 59422", 250, 150, 59422},   // the bottom edge (5/6 of 600) is outside
      {"300 200 65535", 300, 200, 0xE81F},  // the bar is masked
      {"300 600 59420", 300, 150, 59420},   // at a side only the width counts
      {"300 600 59421", 300, 150, 59421},
      {"1200 100 59419", 250, 100, 59419},  // at the top or bottom only the height
      {"100 200 59422", 250, 200, 59422},
      {"1200 600 59422", 250, 150, 59422},  // the height at the bottom is outside too
      {"300 600 65535", 250, 150, 0xE81F},  // floating: both count
  };
  for (const Case& c : cases) {
    int w = 0, h = 0, bar = 0;
    QzTemplateBoxPlacement(c.stored, 1200, 600, w, h, bar);
    EXPECT_EQ(w, c.w) << c.stored;
    EXPECT_EQ(h, c.h) << c.stored;
    EXPECT_EQ(bar, c.bar) << c.stored;
  }
}

TEST(StartUpRules, HasPowerNoBuildsTheModuleCode) {
  FakeQzApp fake;
  fake.allPowers = false;
  fake.powers = "0212 ";
  ScopedQzApp scoped(&fake);
  EXPECT_TRUE(CQzApp::HasPowerNo(2, "12"));
  EXPECT_FALSE(CQzApp::HasPowerNo(2, "11"));
  fake.powers = "10212 ";  // the code is the last four characters only
  EXPECT_TRUE(CQzApp::HasPowerNo(2, "12"));
}

TEST_F(StartUp, LoginRewritesVersionRowsAndRepairsMonths) {
  qzshell_test::Execute(yearFile, {"DELETE FROM SysCsTab WHERE CS=4 AND CSN=5",
                                   "UPDATE SysCsTab SET CSVAL='old' WHERE CS=9133 AND CSN=1"});
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  ASSERT_TRUE(Start());
  platform::db::Database* db = a.GetYearDatabase();
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From SysCsTab Where CS=4 And Len(RTrim(CsVal))=8"), 13);
  EXPECT_EQ(DaoQueryString(db, "Select RTrim(CsVal) From SysCsTab Where CS=9133 And CSN=1"), "7   26");
  const std::string program = "Ravonel单式账软件（S3.0.26版）";
  EXPECT_EQ(DaoQueryString(db, "Select RTrim(CsVal) From SysCsTab Where CS=9133 And CSN=2"), program);

  // A file whose rows are as they would be written is not written to at a
  // re-login (its change counter stays); a doubled row 1 is made single.
  auto changeCounter = [&] {
    std::ifstream in(yearFile, std::ios::binary);
    char header[28] = {};
    in.read(header, sizeof header);
    return std::string(header + 24, 4);
  };
  const std::string counter = changeCounter();
  ASSERT_TRUE(a.OpenYearFile(""));
  EXPECT_EQ(changeCounter(), counter);
  db->execute("INSERT INTO SysCsTab(CS,CSN,CSNA,CSVAL) VALUES(9133,1,'0','7   26')");
  ASSERT_TRUE(a.OpenYearFile(""));
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From SysCsTab Where CS=9133 And CSN=1"), 1);

  // Row 2 differing only in case stays as it is; row 1 differing is rewritten.
  db->execute("UPDATE SysCsTab SET CSVAL='Ravonel单式账软件（s3.0.26版）',CSNA='kept' WHERE CS=9133 AND CSN=2");
  db->execute("UPDATE SysCsTab SET CSNA='x' WHERE CS=9133 AND CSN=1");
  ASSERT_TRUE(a.OpenYearFile(""));  // re-login
  EXPECT_TRUE(a.lastRequest.relogin);
  EXPECT_EQ(DaoQueryString(db, "Select RTrim(CsNa) From SysCsTab Where CS=9133 And CSN=2"), "kept");
  EXPECT_EQ(DaoQueryString(db, "Select RTrim(CsNa) From SysCsTab Where CS=9133 And CSN=1"), "0");
  db->execute("UPDATE SysCsTab SET CSVAL='other' WHERE CS=9133 AND CSN=2");
  ASSERT_TRUE(a.OpenYearFile(""));
  EXPECT_EQ(DaoQueryString(db, "Select RTrim(CsVal) From SysCsTab Where CS=9133 And CSN=2"), program);
  EXPECT_TRUE(trace.ends_with("login;log(管理员(101));")) << trace;
}

TEST_F(StartUp, LoginNamesACalendarThatPlacesNoDateAndOffersTheDefault) {
  // Thirteen rows of eight characters, one of them no date in the stored
  // form: the login names it; Yes puts the default calendar in its place,
  // No leaves the rows for the month dialog.
  struct Case {
    platform::MsgAnswer answer;
    std::string month2;
  };
  for (const Case& c :
       {Case{platform::MsgAnswer::Yes, "20060201"}, Case{platform::MsgAnswer::No, "2006-2-1"}}) {
    SCOPED_TRACE(c.month2);
    qzshell_test::Execute(yearFile, {"UPDATE SysCsTab SET CSVAL='2006-2-1' WHERE CS=4 AND CSN=2"});
    messages.shown.clear();
    messages.queueAnswer(c.answer);
    TestApp& a = MakeApp();
    a.loginPath = yearFile;
    ASSERT_TRUE(Start());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("月份参数已被破坏：二月起始日“2006-2-1”"),
              std::string::npos)
        << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find("是否恢复默认值?"), std::string::npos);
    EXPECT_EQ(DaoQueryString(a.GetYearDatabase(),
                             "Select RTrim(CsVal) From SysCsTab Where CS=4 And CsN=2"),
              c.month2);
    app->ExitInstance();
    app.reset();
  }
}

TEST_F(StartUp, CancelledReloginKeepsTheFileAndAFailedOneEndsWithZero) {
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  ASSERT_TRUE(Start());
  a.loginPath.clear();  // cancel
  EXPECT_TRUE(a.OpenYearFile(""));
  EXPECT_EQ(a.GetOperatorNo(), "101");
  EXPECT_TRUE(a.GetYearDatabase() != nullptr);
  // The file disappears meanwhile: the re-login ends the program with 0.
  fs::rename(yearFile, folder + "/2006.gone");
  EXPECT_FALSE(a.OpenYearFile(""));
  EXPECT_EQ(a.exitCodes, std::vector<int>({0}));
}

TEST_F(StartUp, AnOperatorNotInTheFileDoesNotLogIn) {
  // The login names operator 105, whom the file does not have: no login as
  // the default operator 102 instead.
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  a.loginOperator = "105";
  EXPECT_FALSE(Start());
  EXPECT_NE(a.GetOperatorNo(), "102");
  EXPECT_FALSE(a.GetYearDatabase() && a.GetYearDatabase()->isOpen());
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "无此操作员！");
  // Operator 102 himself logs in; his plain password from an older file is
  // stored salted from then on.
  app.reset();
  qzshell_test::Execute(yearFile, {"Update OPR Set PSD='abc9' Where OPNO='102'"});
  TestApp& b = MakeApp();
  b.loginPath = yearFile;
  b.loginOperator = "102";
  ASSERT_TRUE(Start());
  EXPECT_EQ(b.GetOperatorNo(), "102");
  const std::string stored = DaoQueryString(b.GetYearDatabase(), "Select RTrim(PSD) From OPR Where OPNO='102'");
  EXPECT_TRUE(QzIsCurrentPasswordForm(stored));
  EXPECT_TRUE(QzComparePassword("abc9", stored));
}

// Another program deleted the system operator 101. His own login names the
// damage; another operator logs in and is told as well. Nobody is made the
// system operator: whoever logged in would learn his password.
TEST_F(StartUp, AMissingSystemOperatorIsNamedAndNotMadeAgain) {
  qzshell_test::Execute(yearFile,
                        {"Delete From OPR Where OPNO='101'", "Delete From PWR Where OPNO='101'"});
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  EXPECT_FALSE(Start());
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_NE(messages.shown.back().text.find("本账套无系统管理员(101)！"), std::string::npos)
      << messages.shown.back().text;
  app.reset();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    messages.shown.clear();
    TestApp& b = MakeApp();
    b.loginPath = yearFile;
    b.loginOperator = "102";
    ASSERT_TRUE(Start());
    EXPECT_EQ(b.GetOperatorNo(), "102");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("系统管理员(101)已丢失"), std::string::npos)
        << messages.shown[0].text;
    platform::db::Database* db = b.GetYearDatabase();
    EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From OPR Where OPNO='101'"), 0);
    EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From PWR Where OPNO='101'"), 0);
    // 102 keeps his rights.
    EXPECT_EQ(b.m_env.GetRights().find("0001"), std::string::npos);
    EXPECT_TRUE(b.HasPower("0006"));
    app->ExitInstance();
    app.reset();
  }
}

// A year file without the rights table: the login makes it again and says
// that the rights are gone; 101 holds 0001 again, the others nothing until
// he grants it.
TEST_F(StartUp, AMissingRightsTableIsMadeAgainAndSaid) {
  for (const char* opno : {"101", "102"}) {
    SCOPED_TRACE(opno);
    qzshell_test::Execute(yearFile, {"Drop Table PWR"});
    messages.shown.clear();
    TestApp& a = MakeApp();
    a.loginPath = yearFile;
    a.loginOperator = opno;
    ASSERT_TRUE(Start());
    EXPECT_EQ(a.GetOperatorNo(), opno);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("操作权限"), std::string::npos) << messages.shown[0].text;
    platform::db::Database* db = a.GetYearDatabase();
    ASSERT_TRUE(db->tableExists("PWR"));
    EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From PWR"), 1);
    EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From PWR Where OPNO='101' And PWR='0001'"), 1);
    EXPECT_EQ(a.m_env.GetRights(), std::string(opno) == "101" ? "0001 " : "");
    app->ExitInstance();
    app.reset();
  }
}

// A module whose tables cannot be upgraded (a full disk, a file busy in
// another program): the file keeps the version it had, so that the next
// login asks again and an older program still opens it; once every module
// upgraded, the file is this program's.
TEST_F(StartUp, VersionRowsAreWrittenOnlyOnceEveryModuleUpgraded) {
  class Module : public CQzDataType {
   public:
    void UpgradeTables(platform::db::Database*) override {
      if (fail) throw platform::db::Error(13, "磁盘已满。（database or disk is full）");
    }
    bool fail = true;
  } module;
  qzshell_test::Execute(yearFile,
                        {"UPDATE SysCsTab SET CSVAL='7   20' WHERE CS=9133 AND CSN=1",
                         "DELETE FROM SysCsTab WHERE CS=9133 AND CSN=2",
                         "INSERT INTO SysCsTab(CS,CSN,CSNA,CSVAL) VALUES(9133,2,'','旧版')"});
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  a.m_arDataType = {&module};
  ASSERT_TRUE(Start());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("disk is full"), std::string::npos);
  platform::db::Database* db = a.GetYearDatabase();
  auto row = [&](int n) {
    return DaoQueryString(
        db, "Select RTrim(CsVal) From SysCsTab Where CS=9133 And CSN=" + std::to_string(n));
  };
  EXPECT_EQ(row(1), "7   20");
  EXPECT_EQ(row(2), "旧版");

  module.fail = false;
  ASSERT_TRUE(a.OpenYearFile(""));  // re-login
  EXPECT_EQ(row(1), "7   26");
  EXPECT_EQ(row(2), "Ravonel单式账软件（S3.0.26版）");
  a.m_arDataType.clear();
}

TEST_F(StartUp, DesktopServicesAndWindowRelationsAreQts) {
  TestApp& a = MakeApp();
  a.m_hooks.desktopServices = true;
  a.loginPath = yearFile;
  ASSERT_TRUE(Start());
  EXPECT_NE(dynamic_cast<platform::QtClipboard*>(&platform::clipboard()), nullptr);
  EXPECT_EQ(platform::windowRelations().mainWindow(), static_cast<QWidget*>(a.GetMainFrame()));
  a.ExitInstance();
  EXPECT_EQ(dynamic_cast<platform::QtClipboard*>(&platform::clipboard()), nullptr);
}

// The engine check: no value tests and stores "1", "1" stays and tests,
// "0" repairs without a test and stores "1".
TEST(EngineCheck, StatesMove) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped(&messages);
  CQzlvApp app;
  app.GetDocTypeStrings();
  const std::string key = "Software\\RoDadi\\3\\";
  const std::string testDb = app.GetEngineTestFolder() + "/DaoJet.MDB";
  CQzRegKey reg;
  std::string value;

  struct Case {
    const char* before;  // nullptr: no value
    bool fileAfter;
    const char* after;
  } cases[] = {{"0", false, "1"}, {nullptr, true, "1"}, {"1", true, "1"}};
  for (const Case& c : cases) {
    if (c.before)
      reg.SetString(HKEY_CURRENT_USER, key, "DaoJet", c.before);
    else
      reg.DeleteValue(HKEY_CURRENT_USER, key, "DaoJet");
    EXPECT_TRUE(app.CheckDatabaseEngine());
    EXPECT_EQ(fs::exists(testDb), c.fileAfter) << (c.before ? c.before : "none");
    ASSERT_TRUE(reg.GetString(HKEY_CURRENT_USER, key, "DaoJet", value));
    EXPECT_EQ(value, c.after);
  }
  // A test database that does not open: "0", the message, and start-up fails.
  { std::ofstream(testDb, std::ios::trunc) << "not a database file at all, just text"; }
  EXPECT_FALSE(app.CheckDatabaseEngine());
  ASSERT_TRUE(reg.GetString(HKEY_CURRENT_USER, key, "DaoJet", value));
  EXPECT_EQ(value, "0");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Access数据库引擎无法正常工作，请重新启动软件，系统会为您自动配置！");
  // The next start repairs (the damaged file is put away), the one after tests.
  EXPECT_TRUE(app.CheckDatabaseEngine());
  EXPECT_TRUE(app.CheckDatabaseEngine());
  EXPECT_TRUE(fs::exists(testDb));

  // Two programs starting at once: the other one has just made the test
  // database and holds it. This start goes on, without a message.
  for (const char* before : {static_cast<const char*>(nullptr), "1"}) {
    fs::remove(testDb);
    if (before)
      reg.SetString(HKEY_CURRENT_USER, key, "DaoJet", before);
    else
      reg.DeleteValue(HKEY_CURRENT_USER, key, "DaoJet");
    platform::db::Database other;
    other.create(testDb);
    messages.shown.clear();
    EXPECT_TRUE(app.CheckDatabaseEngine()) << (before ? before : "none");
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_TRUE(reg.GetString(HKEY_CURRENT_USER, key, "DaoJet", value));
    EXPECT_EQ(value, "1");
  }
}

// --- Commands of menu 128 ---

TEST_F(StartUp, CommandsFollowOperatorRightsAndOpenDocuments) {
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  a.loginOperator = "102";
  ScopedQzApp scoped(&a);
  ASSERT_TRUE(Start());
  std::vector<int> ran;
  using namespace qz_cmd;
  for (int id : {kPassword, kRelationCheck, kSpecialPrint, kYearFileInfo, kNewYearFile, kYearEndCarry,
                 kOperators, kBackup, kRestore, kSqlMaintenance, kCurrencies, kAccounts, kOpeningBalances})
    a.SetCommandAction(id, [&ran, id] {
      ran.push_back(id);
      return false;
    });
  auto runs = [&](int id) {
    ran.clear();
    a.dispatchCommand(id);
    return !ran.empty();
  };
  // 102 holds the default rights 0006, 0003, 0004, 0005, 0007, 0012.
  EXPECT_TRUE(runs(kPassword));
  EXPECT_TRUE(runs(kRelationCheck));
  EXPECT_TRUE(runs(kSpecialPrint));
  EXPECT_TRUE(runs(kBackup));
  EXPECT_TRUE(runs(kSqlMaintenance));
  EXPECT_TRUE(runs(kAccounts));
  for (int id : {kYearFileInfo, kNewYearFile, kYearEndCarry, kOperators, kRestore, kCurrencies,
                 kOpeningBalances})
    EXPECT_FALSE(runs(id)) << id;
  EXPECT_FALSE(a.queryCommand(kCompactYearFile).enabled);
  EXPECT_FALSE(a.queryCommand(kExportInterface).enabled);

  // With a document open, backup and SQL maintenance wait.
  auto* child = new platform::ChildFrame;
  QMdiSubWindow* sub = a.GetMainFrame()->mdiArea()->addSubWindow(child);
  sub->show();
  a.GetMainFrame()->mdiArea()->setActiveSubWindow(sub);
  ASSERT_TRUE(QzHasActiveDocument());
  EXPECT_FALSE(runs(kBackup));
  EXPECT_FALSE(runs(kSqlMaintenance));
  EXPECT_FALSE(a.queryCommand(kRelogin).enabled);
  EXPECT_TRUE(runs(kRelationCheck));
}

TEST_F(StartUp, SystemOperatorNeedsNoCodeButHoldsNoOther) {
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  ScopedQzApp scoped(&a);
  ASSERT_TRUE(Start());
  std::vector<int> ran;
  using namespace qz_cmd;
  for (int id : {kRelationCheck, kSpecialPrint, kOperators, kBackup, kRestore, kOpeningBalances})
    a.SetCommandAction(id, [&ran, id] {
      ran.push_back(id);
      return false;
    });
  for (int id : {kRelationCheck, kSpecialPrint, kOperators, kBackup, kRestore, kOpeningBalances})
    a.dispatchCommand(id);
  EXPECT_EQ(ran, std::vector<int>({kOperators, kBackup, kRestore}));
  EXPECT_FALSE(a.HasPower("0005"));
  EXPECT_TRUE(a.queryCommand(kCompactYearFile).enabled);
  EXPECT_TRUE(a.queryCommand(kExportInterface).enabled);
}

TEST_F(StartUp, CompactionReplacesOnlyWhenSmaller) {
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  ASSERT_TRUE(Start());
  platform::db::Database* db = a.GetYearDatabase();
  qzshell_test::LeaveFreePages(db, 400);
  const auto before = fs::file_size(yearFile);

  messages.shown.clear();
  a.dispatchCommand(qz_cmd::kCompactYearFile);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("当前年度文件：“" + db->name() + "”\n\t整理前："),
            std::string::npos);
  EXPECT_LT(fs::file_size(yearFile), before);
  EXPECT_TRUE(db->isOpen());
  EXPECT_FALSE(fs::exists(yearFile + "_qzCopy"));
  EXPECT_EQ(a.logRows, (std::vector<std::pair<int, std::string>>{{8, ""}}));
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From OPR"), 2);

  // Nothing more to gain: unchanged, 0 bytes saved.
  const auto compacted = fs::file_size(yearFile);
  messages.shown.clear();
  a.dispatchCommand(qz_cmd::kCompactYearFile);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("压缩了：0个字节"), std::string::npos) << messages.shown[0].text;
  EXPECT_EQ(fs::file_size(yearFile), compacted);

  // A leftover copy is refused and removed; the next run works.
  { std::ofstream(yearFile + "_qzCopy") << "old"; }
  messages.shown.clear();
  a.dispatchCommand(qz_cmd::kCompactYearFile);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "“" + db->name() + "_qzCopy” 已存在！");
  EXPECT_FALSE(fs::exists(yearFile + "_qzCopy"));
  EXPECT_TRUE(db->isOpen());
  messages.shown.clear();
  a.dispatchCommand(qz_cmd::kCompactYearFile);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("整理前"), std::string::npos);

  // Another program holding the file: refused, the file stays.
  platform::db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, yearFile));
  messages.shown.clear();
  a.dispatchCommand(qz_cmd::kCompactYearFile);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("正在被使用"), std::string::npos);
  EXPECT_TRUE(db->isOpen());
  other.close();

  // The log switch off: only its message.
  a.m_nLogSwitch = 0;
  messages.shown.clear();
  a.dispatchCommand(qz_cmd::kCompactLogFile);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "日志开关未打开！");
}

TEST_F(StartUp, ExportWritesAnEmptyFormatFile) {
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  ASSERT_TRUE(Start());
  const std::string out = home.mkdir("export");
  a.m_hooks.chooseFolder = [&](std::string& folderOut) {
    folderOut = out + "/";
    return true;
  };
  const std::string cwd = fs::current_path().string();
  a.dispatchCommand(qz_cmd::kExportInterface);
  std::ifstream in(out + "/ZEVO.TXT", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "\xFF\xFE");
  EXPECT_EQ(fs::current_path().string(), cwd);
  // A folder that cannot take the file: the message.
  messages.shown.clear();
  EXPECT_FALSE(a.ExportInterfaceData(out + "/missing"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "创建格式文件失败！");
}

// Compaction and the interface export on a full disk: each says that it
// failed and why, the files already there stay as they were, and the same
// command works once there is room.
TEST_F(StartUp, CompactionAndExportOnAFullDiskSayItAndKeepTheFiles) {
  TestApp& a = MakeApp();
  a.loginPath = yearFile;
  ASSERT_TRUE(Start());
  platform::db::Database* db = a.GetYearDatabase();
  qzshell_test::LeaveFreePages(db, 400);
  const auto before = fs::file_size(yearFile);
  messages.shown.clear();
  {
    testsupport::FileSizeLimit full(4096);
    a.dispatchCommand(qz_cmd::kCompactYearFile);
  }
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.rfind(
                "创建 “" + db->name() + "_qzCopy” 失败！\n磁盘已满，不能写入。", 0),
            0u)
      << messages.shown[0].text;
  EXPECT_EQ(fs::file_size(yearFile), before);
  EXPECT_FALSE(fs::exists(yearFile + "_qzCopy"));
  ASSERT_TRUE(db->isOpen());
  EXPECT_EQ(DaoQueryInt(db, "Select Count(*) From OPR"), 2);
  messages.shown.clear();
  a.dispatchCommand(qz_cmd::kCompactYearFile);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("整理前"), std::string::npos) << messages.shown[0].text;
  EXPECT_LT(fs::file_size(yearFile), before);

  const std::string out = home.mkdir("export");
  { std::ofstream(out + "/ZEVO.TXT", std::ios::binary) << "earlier"; }
  a.m_hooks.chooseFolder = [&](std::string& folderOut) {
    folderOut = out;
    return true;
  };
  auto exported = [&] {
    std::ifstream in(out + "/ZEVO.TXT", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  messages.shown.clear();
  {
    testsupport::FileSizeLimit full(1);
    a.dispatchCommand(qz_cmd::kExportInterface);
  }
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "创建格式文件失败！");
  EXPECT_EQ(exported(), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  messages.shown.clear();
  a.dispatchCommand(qz_cmd::kExportInterface);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(exported(), "\xFF\xFE");
}

TEST(MainMenu, HoldsTheApplicationCommands) {
  const platform::Menu menu = QzMainMenu();
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[1].text, "系统(&X)");
  std::vector<int> ids;
  for (const auto& item : menu[1].items) ids.push_back(item.id);
  EXPECT_EQ(ids, std::vector<int>({43108, 43107, 43109, 43110, 0, 43104, 43115, 0, 43117, 43118, 43132,
                                   0, 43130, 0, 43113, 43114}));
}

}  // namespace
