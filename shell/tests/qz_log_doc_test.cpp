// The operation log browser: query dialog 859 and the log document, opened
// by command 43115 from the running program's main window.

#include "shell/qz_log_doc.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QTest>

#include "forms/form_data_type.h"
#include "forms/qz_second_view.h"
#include "foundation/dao_query.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_date.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/command.h"
#include "platform/framework/scroll_view.h"
#include "platform/services/clipboard.h"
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

// The browser's context menu and tool bar offer find, and the menu names its
// keys: Ctrl+F opens the find dialog and F3 goes on to the next match, in
// the log, which nobody edits, as in the ledger windows.
TEST_F(LogBrowser, CtrlFAndF3FindInTheLog) {
  const std::string t = program.app.m_logTask.sT1;
  for (const char* note : {"甲备注", "乙备注"})
    log->execute("Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(1,'出纳(103)','" + t +
                 "',5,'" + note + "')");
  WhenShown<CQzLogQueryDlg>([](CQzLogQueryDlg* dlg) {
    dlg->Tasks()->ClearSelection();
    dlg->Tasks()->SetItemSelected(0, true);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  platform::ChildFrame* frame = program.app.GetMainFrame()->activeChildFrame();
  ASSERT_NE(frame, nullptr);
  auto* view = dynamic_cast<CQzLogView*>(frame->activeView());
  auto* doc = dynamic_cast<CQzLogDoc*>(frame->activeDocument());
  ASSERT_TRUE(view && doc);
  ASSERT_EQ(doc->m_task.nTask, 1);
  std::vector<int> noted;
  for (size_t r = 0; r < doc->m_arRows.size(); ++r)
    if (doc->m_arRows[r][3].find("备注") != std::string::npos) noted.push_back(static_cast<int>(r));
  ASSERT_EQ(noted.size(), 2u);
  view->SetCaretCell(static_cast<int>(doc->m_arRows.size()) - 1, 3, 0, "TEXT");
  view->setFocus();
  bool asked = false;
  WhenShown<CQzFindDlg>([&](CQzFindDlg* dlg) {
    asked = true;
    dlg->FindCombo()->setEditText(QStringLiteral("备注"));
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
  });
  QTest::keyClick(view->viewport(), Qt::Key_F, Qt::ControlModifier);
  for (int i = 0; i < 200 && !asked; ++i) QTest::qWait(10);
  ASSERT_TRUE(asked);
  EXPECT_EQ(view->m_strFind, "备注");
  const int first = view->m_nCaretRow;
  EXPECT_TRUE(first == noted[0] || first == noted[1]) << first;
  QTest::keyClick(view->viewport(), Qt::Key_F3);
  EXPECT_EQ(view->m_nCaretRow, first == noted[0] ? noted[1] : noted[0]);
  EXPECT_EQ(view->m_nCaretCol, 3);

  // Ctrl+A and Ctrl+C, which the menu names too, copy the whole log.
  platform::MemoryClipboard clip;
  platform::ScopedClipboard scopedClip{&clip};
  QTest::keyClick(view->viewport(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
  std::string copied;
  ASSERT_EQ(GetClipboardText(copied, CF_TEXT), 1);
  EXPECT_NE(copied.find("甲备注"), std::string::npos) << copied;
  EXPECT_NE(copied.find("乙备注"), std::string::npos) << copied;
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

namespace {

// A year of the log of several operators on three machines, written by the
// log's own writer: each filter the query dialog offers lists exactly the
// tasks the log table holds for it, and a clearing under a filter removes
// exactly the tasks chosen while a second copy writes meanwhile.
class LogBrowserYear : public qzlog_test::LogProgramTest {
 protected:
  void SetUp() override {
    LogProgramTest::SetUp();
    if (HasFatalFailure()) return;
    year = std::stoi(GetToday("%Y"));
    std::mt19937 random(20260101);
    const char* machines[] = {"PC1", "PC10", "机器乙"};
    const char* operators[] = {"主管(101)", "会计(102)", "出纳(103)", "张三(1)"};
    const int operations[] = {0, 2, 5, 7, 13, 17, 22, 901, 905};
    log->beginTrans();
    for (const char* op : operators) CQzLogItem::AddLogOperator(op, log);
    int task = 10;
    // Each month: a task on its first and its last day (the last one runs
    // past midnight into the next month), and tasks on days between.
    for (int m = 1; m <= 12; ++m) {
      const int last = QDate(year, m, 1).daysInMonth();
      std::vector<int> days = {1, last};
      for (int i = 0; i < 20; ++i) days.push_back(1 + static_cast<int>(random() % last));
      for (int d : days) {
        CQzLogItem t;
        t.nTask = ++task;
        t.nThreadID = 500 + task;
        t.sT1 = StrFormat("%d%02d%02d%02d%02d00", year, m, d, 8 + static_cast<int>(random() % 15),
                          task % 60);
        t.sT2 = t.sT1;
        t.sComputer = machines[random() % 3];
        t.sUser = "用户";
        ASSERT_EQ(CQzLogItem::InsertTask(t, log), 0);
        const std::string op = operators[random() % 4];
        CQzLogItem::InsertEntry(task, op, t.sT1, 0, "开始", log);
        for (int e = 0; e < 12; ++e) {
          // Some entries after midnight: the task stays with its start day.
          const std::string when =
              e == 11 && d == last
                  ? (m == 12 ? StrFormat("%d0101", year + 1) : StrFormat("%d%02d01", year, m + 1)) +
                        "000500"
                  : t.sT1.substr(0, 10) + StrFormat("%02d%02d", e, e);
          CQzLogItem::InsertEntry(task, random() % 3 ? op : operators[random() % 4], when,
                                  operations[1 + random() % 8], StrFormat("第%d项", e), log);
        }
      }
    }
    log->commitTrans();
  }

  // The tasks the log table holds for the filters, by plain SQL.
  std::vector<int> Stored(const std::string& date, const std::string& machine,
                          const std::string& op, const std::string& operations) {
    std::string sql = "Select nTask From QzTask Where substr(sT1,1," + std::to_string(date.size()) +
                      ")=" + SqlQuote(date);
    if (!machine.empty()) sql += " And sComputer=" + SqlQuote(machine);
    sql += " And nTask In (Select nTask From QzLog Where " + operations;
    if (!op.empty()) sql += " And sOp=" + SqlQuote(op);
    sql += ") Order By nTask";
    std::vector<int> out;
    QZ_Dbset rs(1, 0, 0, log);
    rs.m_strLongName = {"nTask"};
    rs.Open(sql);
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(static_cast<int>(rs.m_lValue[0]));
    return out;
  }

  int year = 0;

  static void Choose(CQzLogQueryDlg* dlg, int box, const std::string& text) {
    ASSERT_GE(dlg->Box(box)->findText(QString::fromStdString(text)), 0) << text;
    dlg->Choose(box, text);
  }
};

TEST_F(LogBrowserYear, EachFilterListsTheStoredTasks) {
  const struct {
    const char *month, *day, *machine, *op, *module, *operation;
    std::string monthDay, operations;
  } cases[] = {
      {"01", "", "", "", "0 公共事务", "", "01", "nTaskID>=0 And nTaskID<100"},
      {"01", "01", "", "", "0 公共事务", "", "0101", "nTaskID>=0 And nTaskID<100"},
      {"01", "31", "", "", "0 公共事务", "", "0131", "nTaskID>=0 And nTaskID<100"},
      {"02", "28", "", "", "0 公共事务", "", "0228", "nTaskID>=0 And nTaskID<100"},
      {"03", "", "PC1", "", "0 公共事务", "", "03", "nTaskID>=0 And nTaskID<100"},
      {"03", "", "PC10", "", "0 公共事务", "", "03", "nTaskID>=0 And nTaskID<100"},
      {"05", "", "", "会计(102)", "0 公共事务", "", "05", "nTaskID>=0 And nTaskID<100"},
      {"06", "", "", "", "0 公共事务", "5 建新年度数据文件", "06", "nTaskID=5"},
      {"07", "", "", "", "9 表单模块", "", "07", "nTaskID>=900 And nTaskID<1000"},
      {"08", "", "机器乙", "出纳(103)", "0 公共事务", "22 数据备份", "08", "nTaskID=22"},
      // Its task runs on into next year's first day.
      {"12", "31", "", "", "0 公共事务", "", "1231", "nTaskID>=0 And nTaskID<100"},
  };
  bool shown = false;
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    shown = true;
    Choose(dlg, CQzLogQueryDlg::IDC_YEAR, std::to_string(year));
    for (const auto& c : cases) {
      const std::string date = std::to_string(year) + c.monthDay;
      SCOPED_TRACE(date + " " + c.machine + " " + c.op + " " + c.module + " " + c.operation);
      Choose(dlg, CQzLogQueryDlg::IDC_MONTH, c.month);
      Choose(dlg, CQzLogQueryDlg::IDC_DAY, c.day);
      Choose(dlg, CQzLogQueryDlg::IDC_COMPUTER, c.machine);
      Choose(dlg, CQzLogQueryDlg::IDC_OPERATOR, c.op);
      Choose(dlg, CQzLogQueryDlg::IDC_MODULE, c.module);
      Choose(dlg, CQzLogQueryDlg::IDC_OPERATION, c.operation);
      const std::vector<int> stored = Stored(date, c.machine, c.op, c.operations);
      EXPECT_FALSE(stored.empty());
      EXPECT_EQ(Listed(dlg), stored);
    }
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  EXPECT_TRUE(shown);
}

// Clearing two tasks of this month while a second copy of the program
// begins its task and writes into a task of the list: exactly the two are
// gone with their entries, the rest stays as it was, and the list shows
// what the log holds afterwards, the second copy's new task too.
TEST_F(LogBrowserYear, AClearingRemovesTheChosenTasksAndListsWhatIsStored) {
  const std::string month = program.app.m_logTask.sT1.substr(0, 6);
  const std::string all = "nTaskID>=0 And nTaskID<100";
  auto count = [this](const std::string& sql) { return DaoQueryInt(log, sql); };
  bool shown = false;
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    shown = true;
    const std::vector<int> before = Listed(dlg);
    ASSERT_EQ(before, Stored(month, "", "", all));
    ASSERT_GE(before.size(), 4u);
    const int first = before[1], second = before[before.size() - 2], kept = before[2];
    const int entries = count("Select Count(*) From QzLog");
    const int entriesOfTwo =
        count(StrFormat("Select Count(*) From QzLog Where nTask In (%d,%d)", first, second));

    // The second copy, on another machine, begins its task and writes.
    CQzLogItem copy;
    copy.nTask = CQzLogItem::NextTaskNumber(log);
    copy.nThreadID = 4242;
    copy.sT1 = copy.sT2 = CQzLogItem::GetTimeText();
    copy.sComputer = "机器丙";
    copy.sUser = "用户";
    ASSERT_EQ(CQzLogItem::InsertTask(copy, log), 0);
    CQzLogItem::InsertEntry(copy.nTask, "出纳(103)", copy.sT1, 0, "开始工作", log);
    CQzLogItem::InsertEntry(kept, "出纳(103)", copy.sT1, 13, "打开文档", log);

    dlg->Tasks()->ClearSelection();
    dlg->Tasks()->SetItemSelected(1, true);
    dlg->Tasks()->SetItemSelected(static_cast<int>(before.size()) - 2, true);
    program.messages.shown.clear();
    dlg->Tasks()->OnCommand(qz_list_cmd::kDelete);
    EXPECT_TRUE(program.messages.shown.empty()) << program.LastMessage();

    EXPECT_EQ(count(StrFormat("Select Count(*) From QzTask Where nTask In (%d,%d)", first, second)),
              0);
    // Every other entry stays: the log's own entry of the clearing and the
    // second copy's two are added.
    EXPECT_EQ(count("Select Count(*) From QzLog"), entries - entriesOfTwo + 3);
    EXPECT_EQ(count(StrFormat("Select Count(*) From QzLog Where nTask=1 And nTaskID=11 And "
                              "sNote='清除任务：%d %d '",
                              first, second)),
              1);
    const std::vector<int> after = Stored(month, "", "", all);
    EXPECT_NE(std::find(after.begin(), after.end(), copy.nTask), after.end());
    EXPECT_EQ(Listed(dlg), after);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  EXPECT_TRUE(shown);
}

}  // namespace
namespace {

// Another copy of the program begins its task after the query dialog
// opened: the day chosen next lists it with the tasks the log holds.
TEST_F(LogBrowserYear, ADayChosenLaterListsATaskAnotherCopyBeganMeanwhile) {
  const std::string today = program.app.m_logTask.sT1.substr(0, 8);
  bool shown = false;
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    shown = true;
    CQzLogItem copy;
    copy.nTask = CQzLogItem::NextTaskNumber(log);
    copy.nThreadID = 4242;
    copy.sT1 = copy.sT2 = CQzLogItem::GetTimeText();
    copy.sComputer = "机器丙";
    copy.sUser = "用户";
    ASSERT_EQ(CQzLogItem::InsertTask(copy, log), 0);
    CQzLogItem::InsertEntry(copy.nTask, "出纳(103)", copy.sT1, 0, "开始工作", log);

    Choose(dlg, CQzLogQueryDlg::IDC_DAY, today.substr(6, 2));
    const std::vector<int> stored = Stored(today, "", "", "nTaskID>=0 And nTaskID<100");
    EXPECT_NE(std::find(stored.begin(), stored.end(), copy.nTask), stored.end());
    EXPECT_EQ(Listed(dlg), stored);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  EXPECT_TRUE(shown);
}

}  // namespace

namespace {

// The log file goes bad while the program runs (damaged on disk, or a full
// disk refuses the end-of-work entry): quitting says that the end was not
// written and the program closes its files, instead of ending in an
// uncaught error.
TEST(LogFileGoneBad, QuittingSaysTheEndWasNotWrittenAndCloses) {
  const struct {
    const char* name;
    std::function<void(platform::db::Database*)> spoil;
  } cases[] = {
      {"damaged",
       [](platform::db::Database* log) {
         FILE* f = std::fopen(log->name().c_str(), "r+b");
         ASSERT_NE(f, nullptr);
         std::fseek(f, 0, SEEK_END);
         const std::string junk(static_cast<std::size_t>(std::ftell(f)), '\x5a');
         std::fseek(f, 1024, SEEK_SET);
         std::fwrite(junk.data(), 1, junk.size(), f);
         std::fclose(f);
       }},
      {"full disk",
       [](platform::db::Database* log) {
         log->execute(
             "Create Trigger FullDisk Before Insert On QzLog "
             "Begin Select Raise(Abort, '磁盘已满'); End");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qzshell_test::RunningProgram running;
    running.MakeYear(2006);
    ASSERT_TRUE(running.Start(2006));
    platform::db::Database* log = running.app.GetLogDatabase();
    ASSERT_TRUE(log->isOpen());
    c.spoil(log);
    running.messages.shown.clear();
    running.app.GetMainFrame()->close();
    running.started = false;
    EXPECT_NO_THROW(running.app.ExitInstance());
    ASSERT_EQ(running.messages.shown.size(), 1u);
    EXPECT_EQ(running.messages.shown[0].text.rfind("操作已完成，但未能写入操作日志：", 0), 0u)
        << running.messages.shown[0].text;
    EXPECT_FALSE(log->isOpen());
    EXPECT_EQ(running.app.GetYearDatabase(), nullptr);
  }
}

}  // namespace
