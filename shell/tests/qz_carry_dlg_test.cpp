// The year-end carry-forward dialog 809, opened by its command from the
// running program's main window.

#include "shell/qz_carry_dlg.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "forms/qz_data_type.h"
#include "foundation/dao_query.h"
#include "platform/db/error.h"
#include "platform/services/services.h"
#include "shell/qz_log_item.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/busy_file.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

// A module with two carry items: item 0 fills table TSTCARRY, item 1 names
// a table that stays empty.
class CarryModule : public CQzDataType {
 public:
  CarryModule() {
    m_nSoft = 7;
    SetLabel("结转测试");
  }
  void UpgradeTables(platform::db::Database* db) override {
    if (!db->tableExists("TSTCARRY")) db->execute("Create Table TSTCARRY (N Long, Y Long)");
    if (!db->tableExists("TSTEMPTY")) db->execute("Create Table TSTEMPTY (N Long)");
  }
  void GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                     std::vector<std::string>* tables) override {
    *codes = {0, 1};
    *names = {"测试余额结转", "测试空项目"};
    *tables = {"TSTCARRY", " TSTEMPTY"};
  }
  bool CarryForward(int group, int item, platform::db::Database* from, platform::db::Database* to,
                    QWidget* status) override {
    calls.push_back(group * 100 + item);
    hadStatus = status != nullptr;
    if (item == 0) to->execute("Insert Into TSTCARRY (N, Y) Values (1, " + std::to_string(DaoQueryInt(from, "Select Max(PY) From SYSTAB")) + ")");
    return true;
  }
  std::vector<int> calls;
  bool hadStatus = false;
};

// A second module, registered by the tests that want it, whose first item
// fails with a database error (as when another program holds the file past
// the busy timeout); its second item carries.
class FailingCarryModule : public CQzDataType {
 public:
  FailingCarryModule() {
    m_nSoft = 8;
    SetLabel("失败测试");
  }
  void GetCarryItems(std::vector<int>* codes, std::vector<std::string>* names,
                     std::vector<std::string>* tables) override {
    *codes = {0, 1};
    *names = {"失败项目", "随后项目"};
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

class CarryDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    program.app.m_moduleRegistrars.push_back([this] { program.app.m_arDataType.push_back(&module); });
  }
  CarryModule module;
  FailingCarryModule failing;  // outlives the program, which asks its modules when it ends
  RunningProgram program;
};

TEST_F(CarryDialog, ListsItemsFindsTheYearAndCarriesTheSelected) {
  program.MakeYear(2003);
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("年末转账"));
    EXPECT_EQ(dlg->PreviousYear(), "2003");
    EXPECT_EQ(dlg->GetDlgItemText(CQzCarryDlg::IDC_PREVIOUS), "2003");
    EXPECT_EQ(dlg->GetDlgItemText(CQzCarryDlg::IDC_CURRENT), "2006");
    ASSERT_EQ(dlg->List()->GetItemCount(), 2);
    EXPECT_EQ(dlg->List()->GetItemText(0, 0), "测试余额结转");
    EXPECT_EQ(dlg->Codes(), (std::vector<int>{7000, 7001}));
    EXPECT_EQ(dlg->Icons(), (std::vector<int>{612, 612}));
    dlg->grab().save("/tmp/qz_carry_dlg.png");

    // Nothing selected: the message, and no module is asked.
    auto* carry = dlg->Item<QPushButton>(IDOK);
    QTest::mouseClick(carry, Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "未选择结转项目！");
    EXPECT_TRUE(module.calls.empty());

    dlg->List()->SetItemSelected(0, true);
    QTest::mouseClick(carry, Qt::LeftButton);
    EXPECT_EQ(module.calls, (std::vector<int>{0}));
    EXPECT_TRUE(module.hadStatus);
    EXPECT_EQ(program.LastMessage(), "结转完毕！");
    EXPECT_EQ(dlg->Icons(), (std::vector<int>{613, 612}));
    EXPECT_TRUE(carry->isEnabled());
    EXPECT_TRUE(dlg->GetDlgItem(CQzCarryDlg::IDC_ARROW)->isVisible());
    EXPECT_FALSE(dlg->GetDlgItem(CQzCarryDlg::IDC_PROGRESS)->isVisible());
    EXPECT_TRUE(dlg->isVisible());
    // The list's open command carries too.
    dlg->List()->ClearSelection();
    dlg->List()->SetItemSelected(1, true);
    dlg->List()->OnCommand(qz_list_cmd::kOpen);
    EXPECT_EQ(module.calls, (std::vector<int>{0, 1}));
    // The log busy in another program: the carry is done and said so, and
    // the log's failure is said. (No ASSERT here: the dialog must close.)
    {
      testsupport::BusyFile busy(program.app.m_logDb);
      program.messages.shown.clear();
      dlg->List()->SetItemSelected(1, true);
      dlg->List()->OnCommand(qz_list_cmd::kOpen);
      busy.Release();
      EXPECT_EQ(module.calls, (std::vector<int>{0, 1, 1}));
      std::vector<std::string> shownTexts;
      for (const auto& m : program.messages.shown) shownTexts.push_back(m.text.substr(0, 48));
      EXPECT_EQ(shownTexts,
                (std::vector<std::string>{
                    std::string("操作已完成，但未能写入操作日志：").substr(0, 48), "结转完毕！"}));
    }
    dlg->grab().save("/tmp/qz_carry_dlg_done.png");
    QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  EXPECT_TRUE(shown);
  EXPECT_EQ(DaoQueryInt(program.app.m_env.GetDatabase(), "Select Max(Y) From TSTCARRY"), 2003);

  // The carry is logged with both years.
  std::vector<CQzLogEntry> entries;
  CQzLogItem::ReadEntries(program.app.m_logTask.nTask, entries, program.app.GetLogDatabase());
  int carries = 0;
  for (const CQzLogEntry& e : entries)
    if (e.nTaskID == 6) {
      ++carries;
      EXPECT_EQ(e.sNote, "转账：2003到2006");
    }
  EXPECT_EQ(carries, 2);
}

TEST_F(CarryDialog, AFailedItemIsShownAndTheOthersAreStillCarried) {
  program.app.m_moduleRegistrars.push_back([&] { program.app.m_arDataType.push_back(&failing); });
  program.MakeYear(2005);
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  platform::ProgressSink* before = &platform::progressSink();
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    ASSERT_EQ(dlg->Codes(), (std::vector<int>{7000, 7001, 8000, 8001}));
    // An item that carries, the failing one, and one after it.
    for (int row : {0, 2, 3}) dlg->List()->SetItemSelected(row, true);
    program.messages.shown.clear();
    auto* carry = dlg->Item<QPushButton>(IDOK);
    EXPECT_NO_THROW(QTest::mouseClick(carry, Qt::LeftButton));
    EXPECT_EQ(failing.calls, (std::vector<int>{0, 1}));
    EXPECT_EQ(module.calls, (std::vector<int>{0}));
    // The failed item is named with the data layer's reason on the next
    // line; the others are said to be done, not the whole carry.
    ASSERT_EQ(program.messages.shown.size(), 2u);
    EXPECT_EQ(program.messages.shown[0].text.rfind("结转“失败项目”失败！\n", 0), 0u)
        << program.messages.shown[0].text;
    EXPECT_NE(program.messages.shown[0].text.find("NoSuchTable"), std::string::npos)
        << program.messages.shown[0].text;
    EXPECT_EQ(program.messages.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(program.messages.shown[1].text, "其余项目结转完毕！");
    // The dialog is as before the carry, and the progress no longer goes to it.
    EXPECT_EQ(&platform::progressSink(), before);
    EXPECT_TRUE(carry->isEnabled());
    EXPECT_TRUE(dlg->GetDlgItem(CQzCarryDlg::IDC_ARROW)->isVisible());
    EXPECT_FALSE(dlg->GetDlgItem(CQzCarryDlg::IDC_PROGRESS)->isVisible());
    for (QTimer* timer : dlg->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(dlg->Icons()[0], CQzCarryDlg::kIconCarried);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  EXPECT_TRUE(shown);
  platform::setProgressSink(before);
}

TEST_F(CarryDialog, NoYearFileWithinTenYears) {
  program.MakeYear(1995);
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    dlg->EndDialog(IDCANCEL);
  });
  // The command runs the dialog modally, so it would have shown by now.
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  EXPECT_FALSE(shown);
  EXPECT_EQ(program.LastMessage(), "无最近十年内的年度数据文件，无法结转!");
  EXPECT_TRUE(module.calls.empty());
}

TEST_F(CarryDialog, APreviousYearFileThatDoesNotOpenIsNotPassedOverForAnOlderOne) {
  program.MakeYear(2004);
  program.MakeYear(2005);
  program.MakeYear(2006);
  ASSERT_TRUE(program.Start(2006));
  const std::string previous = program.YearPath(2005);
  // Read-only, then not a database at all: the 2004 file beside them must
  // not be carried into 2006 in their place.
  struct Case {
    std::function<void()> spoil;
    std::string reason;
  };
  const Case cases[] = {
      {[&] { ::chmod(previous.c_str(), 0444); }, "Ravonel账务数据文件不能是只读文件！"},
      {[&] {
         ::chmod(previous.c_str(), 0644);
         std::ofstream(previous, std::ios::trunc) << "not a year file";
       },
       "无法打开此文件！"},
  };
  for (const Case& c : cases) {
    c.spoil();
    {
      CQzCarryDlg dlg(&program.app.m_env);
      std::string path, reason;
      EXPECT_FALSE(dlg.FindPreviousYearFile(path, &reason));
      EXPECT_EQ(path, previous);
      EXPECT_EQ(reason, c.reason);
    }
    bool shown = false;
    WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
      shown = true;
      dlg->EndDialog(IDCANCEL);
    });
    program.messages.shown.clear();
    ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
    EXPECT_FALSE(shown);
    EXPECT_EQ(program.LastMessage(), "打开年度文件“" + previous + "” 失败！\n" + c.reason);
    EXPECT_TRUE(module.calls.empty());
  }
}

}  // namespace
