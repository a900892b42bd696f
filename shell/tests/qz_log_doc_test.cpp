// The operation log browser: query dialog 859 and the log document, opened
// by command 43115 from the running program's main window.

#include "shell/qz_log_doc.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "forms/form_data_type.h"
#include "foundation/dao_query.h"
#include "foundation/qz_format.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/command.h"
#include "platform/framework/scroll_view.h"
#include "shell/tests/log_browser_fixture.h"
#include "ui/qz_list_commands.h"

namespace {

using qzshell_test::WhenShown;

using qzlog_test::Listed;

std::string EntryStartingWith(QComboBox* box, const std::string& prefix) {
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).toStdString().rfind(prefix, 0) == 0) return box->itemText(i).toStdString();
  return {};
}

class LogBrowser : public qzlog_test::LogProgramTest {
 protected:
  void SetUp() override {
    LogProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // Task 2 on another machine, earlier this month; task 3 began last month
    // and has an entry this month.
    const std::string now = program.app.m_logTask.sT1;
    month = now.substr(0, 6);
    day2 = now.substr(6, 2) == "01" ? "02" : "01";
    int y = std::stoi(now.substr(0, 4)), m = std::stoi(now.substr(4, 2)) - 1;
    if (m == 0) {
      m = 12;
      --y;
    }
    const std::string previous = StrFormat("%04d%02d", y, m);
    for (const std::string& sql :
         {"Insert Into QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) Values(2,77,'" + month + day2 +
              "080000','" + month + day2 + "093000','机器乙','张')",
          "Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(2,'出纳(103)','" + month + day2 +
              "080000',0,'开始')",
          "Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(2,'出纳(103)','" + month + day2 +
              "081000',5,'建立年数据文件：2007')",
          "Insert Into QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) Values(3,78,'" + previous +
              "15090000','" + previous + "15090000','机器乙','张')",
          "Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(3,'出纳(103)','" + month + day2 +
              "100000',5,'x')"})
      log->execute(sql);
  }

  std::string month, day2;
};

TEST_F(LogBrowser, FiltersClearsAndOpensATask) {
  bool shown = false;
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    shown = true;
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("操作日志"));
    // First opening: this month, every machine, operator and operation.
    EXPECT_EQ(Listed(dlg), (std::vector<int>{1, 2}));
    EXPECT_EQ(dlg->Box(CQzLogQueryDlg::IDC_MODULE)->currentText(), QStringLiteral("0 公共事务"));
    EXPECT_EQ(dlg->Tasks()->GetItemText(1, 2), "机器乙");
    dlg->grab().save("/tmp/qz_log_query_dlg.png");

    dlg->Choose(CQzLogQueryDlg::IDC_DAY, day2);
    EXPECT_EQ(Listed(dlg), (std::vector<int>{2}));
    dlg->Choose(CQzLogQueryDlg::IDC_DAY, "");
    EXPECT_EQ(Listed(dlg), (std::vector<int>{1, 2}));
    dlg->Choose(CQzLogQueryDlg::IDC_COMPUTER, "机器乙");
    EXPECT_EQ(Listed(dlg), (std::vector<int>{2}));
    dlg->Choose(CQzLogQueryDlg::IDC_COMPUTER, "");
    const std::string operation5 = EntryStartingWith(dlg->Box(CQzLogQueryDlg::IDC_OPERATION), "5 ");
    ASSERT_FALSE(operation5.empty());
    dlg->Choose(CQzLogQueryDlg::IDC_OPERATION, operation5);
    EXPECT_NE(dlg->EntryCondition().find("nTaskID=5"), std::string::npos);
    EXPECT_EQ(Listed(dlg), (std::vector<int>{2}));
    dlg->Choose(CQzLogQueryDlg::IDC_OPERATION, "");
    EXPECT_EQ(Listed(dlg), (std::vector<int>{1, 2}));

    // Clearing both: the current task is refused, the other is gone.
    dlg->Tasks()->SetItemSelected(0, true);
    dlg->Tasks()->SetItemSelected(1, true);
    program.messages.shown.clear();
    dlg->Tasks()->OnCommand(qz_list_cmd::kDelete);
    ASSERT_EQ(program.messages.shown.size(), 1u);
    EXPECT_EQ(program.messages.shown[0].text, "不能删除当前任务！");
    EXPECT_EQ(Listed(dlg), (std::vector<int>{1}));
    EXPECT_EQ(DaoQueryInt(log, "Select Count(*) From QzLog Where nTask=2"), 0);
    EXPECT_EQ(DaoQueryInt(log, "Select Count(*) From QzLog Where nTaskID=11 And sNote='清除任务：2 '"), 1);

    // OK without exactly one row keeps the dialog; with one it opens the task.
    dlg->Tasks()->ClearSelection();
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    dlg->Tasks()->SetItemSelected(0, true);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  ASSERT_TRUE(shown);

  platform::ChildFrame* frame = program.app.GetMainFrame()->activeChildFrame();
  ASSERT_NE(frame, nullptr);
  auto* doc = dynamic_cast<CQzLogDoc*>(frame->activeDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_task.nTask, 1);
  EXPECT_EQ(doc->m_nColNum, 4);  // time, operator, operation, note
  ASSERT_GE(doc->m_arRows.size(), 2u);
  // The start of work and the clearing (the same second, the higher
  // operation first), each with its time, operator and operation name.
  bool began = false, cleared = false;
  for (const auto& row : doc->m_arRows) {
    EXPECT_EQ(row[0].size(), 8u);
    EXPECT_EQ(row[1], CQzLogItem::OperatorLabel());
    began |= row[3] == "操作员：" + CQzLogItem::OperatorLabel() + " 开始工作";
    cleared |= row[3] == "清除任务：2";
  }
  EXPECT_TRUE(began);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(doc->m_strDate, month + "  ");
  program.app.GetMainFrame()->resize(900, 600);
  QApplication::processEvents();
  program.app.GetMainFrame()->grab().save("/tmp/qz_log_doc.png");

  std::string words;
  ASSERT_TRUE(CQzLogView::HeadNoteWords(doc->m_task, "操作时间", words));
  const std::string& t1 = doc->m_task.sT1;
  EXPECT_EQ(words, t1.substr(0, 4) + "年" + t1.substr(4, 2) + "月" + t1.substr(6, 2) + "日" + t1.substr(8, 2) +
                       ":" + t1.substr(10, 2) + ":" + t1.substr(12, 2) + "至 ?");
}

// An operator or machine remembered from an earlier browse that this log
// does not know (another year file's log): the box shows all, and so does
// the list.
TEST_F(LogBrowser, ARememberedFilterThisLogDoesNotKnowIsDropped) {
  log->execute("Insert Into QzLogOp(sOp) Values('出纳(103)')");
  CQzLogQueryDlg dlg(log, 0, month + "  ", "机器丙", "李四(105)", "");
  dlg.show();
  for (int id : {CQzLogQueryDlg::IDC_OPERATOR, CQzLogQueryDlg::IDC_COMPUTER}) {
    EXPECT_EQ(dlg.Box(id)->currentIndex(), 0) << id;
    EXPECT_TRUE(dlg.Box(id)->currentText().isEmpty()) << id;
  }
  EXPECT_EQ(dlg.EntryCondition().find("sOp"), std::string::npos) << dlg.EntryCondition();
  EXPECT_EQ(Listed(&dlg), (std::vector<int>{1, 2}));
  // One it knows stays chosen.
  CQzLogQueryDlg known(log, 0, month + "  ", "机器乙", "出纳(103)", "");
  known.show();
  EXPECT_EQ(known.Box(CQzLogQueryDlg::IDC_COMPUTER)->currentText(), QStringLiteral("机器乙"));
  EXPECT_EQ(Listed(&known), (std::vector<int>{2}));
}

TEST(LogBrowserRules, HeadFieldsOfAnEndedTask) {
  CQzLogItem task;
  task.nTask = 7;
  task.nThreadID = 4321;
  task.sT1 = "20060105083000";
  task.sT2 = "20060105174501";
  task.sComputer = "机器甲";
  std::string words;
  ASSERT_TRUE(CQzLogView::HeadNoteWords(task, "操作时间", words));
  EXPECT_EQ(words, "2006年01月05日08:30:00至17:45:01");
  ASSERT_TRUE(CQzLogView::HeadNoteWords(task, "任务号", words));
  EXPECT_EQ(words, "7");
  ASSERT_TRUE(CQzLogView::HeadNoteWords(task, "线程号", words));
  EXPECT_EQ(words, "4321");
  ASSERT_TRUE(CQzLogView::HeadNoteWords(task, "机器名", words));
  EXPECT_EQ(words, "机器甲");
  EXPECT_FALSE(CQzLogView::HeadNoteWords(task, "主管名", words));
}

TEST_F(LogBrowser, RefusedWhileLoggingIsOff) {
  program.app.m_nLogSwitch = 0;
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  EXPECT_EQ(program.LastMessage(), "日志开关未打开！");
  EXPECT_EQ(program.app.GetMainFrame()->activeChildFrame(), nullptr);
  program.app.m_nLogSwitch = 1;
}

}  // namespace

namespace {

// A machine filter remembered from the last browse: the box shows the name
// the list is filtered by, never a longer one that begins with it.
TEST_F(LogBrowser, TheMachineBoxShowsTheRememberedMachineItself) {
  // PC10 worked before PC1, so it is listed first in the machine box.
  for (const auto& [task, machine] : {std::pair{5, "PC10"}, std::pair{6, "PC1"}}) {
    const std::string t = month + day2 + StrFormat("08%02d00", task);
    log->execute(
        StrFormat("Insert Into QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) "
                  "Values(%d,77,'%s','%s','%s','张')",
                  task, t, t, machine));
    log->execute(StrFormat(
        "Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(%d,'出纳(103)','%s',0,'开始')", task,
        t));
  }
  // The administrator lists PC1's tasks and opens one.
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    dlg->Choose(CQzLogQueryDlg::IDC_COMPUTER, "PC1");
    ASSERT_EQ(Listed(dlg), (std::vector<int>{6}));
    dlg->Tasks()->SetItemSelected(0, true);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  ASSERT_NE(program.app.GetMainFrame()->activeChildFrame(), nullptr);
  ASSERT_TRUE(program.Trigger(platform::cmd::FileClose));
  QApplication::processEvents();
  ASSERT_EQ(program.app.GetMainFrame()->activeChildFrame(), nullptr);

  // Each case: the machines in the log besides task 1's, the machine box and
  // the tasks listed when the browser opens again.
  const struct {
    bool pc1InLog;
    const char* box;
    std::vector<int> listed;
  } cases[] = {
      {true, "PC1", {6}},
      // This log has no PC1 (its tasks were cleared): the filter is dropped
      // and every task is listed, not PC10 over an empty list.
      {false, "", {1, 2, 5}},
  };
  for (const auto& c : cases) {
    if (!c.pc1InLog) log->execute("Delete From QzTask Where sComputer='PC1'");
    bool shown = false;
    WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
      shown = true;
      EXPECT_EQ(dlg->Box(CQzLogQueryDlg::IDC_COMPUTER)->currentText().toStdString(), c.box);
      EXPECT_EQ(Listed(dlg), c.listed);
      dlg->EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog)) << c.box;
    EXPECT_TRUE(shown) << c.box;
  }
}

}  // namespace
