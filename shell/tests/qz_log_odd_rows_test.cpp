// The operation log browser over rows another program wrote with empty
// numbers, times and texts: nothing shows the empty-number marker, a task
// without a number opens and clears as task 0, and the next task's number
// is counted from the numbers there are.

#include <gtest/gtest.h>

#include <QComboBox>

#include "foundation/dao_query.h"
#include "foundation/qz_format.h"
#include "platform/framework/child_frame.h"
#include "shell/qz_log_doc.h"
#include "shell/tests/log_browser_fixture.h"
#include "ui/qz_list_commands.h"

namespace log_odd_rows_test {

using qzshell_test::WhenShown;

constexpr char kMarker[] = "1246576928";

class LogOddRows : public qzlog_test::LogProgramTest {
 protected:
  void SetUp() override {
    LogProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // A task without a number, thread, end, machine or user, earlier today,
    // with an entry without an operation and one with operation 0.
    const std::string t = program.app.m_logTask.sT1.substr(0, 8) + "000001";
    log->execute("Insert Into QzTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) Values(Null,Null,'" +
                 t + "',Null,Null,Null)");
    log->execute("Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(Null,Null,'" + t +
                 "',Null,'无操作号')");
    log->execute(
        "Insert Into QzLog(nTask,sOp,sT,nTaskID,sNote) Values(Null,'出纳(103)',Null,0,Null)");
  }
  // The texts of the task list, row by row.
  static std::vector<std::string> Lines(CQzLogQueryDlg* dlg) {
    std::vector<std::string> out;
    for (int row = 0; row < dlg->Tasks()->GetItemCount(); ++row) {
      std::string line;
      for (int c = 0; c < 4; ++c) line += dlg->Tasks()->GetItemText(row, c) + "|";
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(LogOddRows, ATaskWithoutNumberIsListedAndOpenedAsTaskZero) {
  bool shown = false;
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    shown = true;
    const std::vector<std::string> lines = Lines(dlg);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 2), "0|");
    for (const std::string& line : lines) EXPECT_EQ(line.find(kMarker), std::string::npos) << line;
    dlg->Tasks()->ClearSelection();
    dlg->Tasks()->SetItemSelected(0, true);
    dlg->OnOK();
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  ASSERT_TRUE(shown);
  platform::ChildFrame* frame = program.app.GetMainFrame()->activeChildFrame();
  ASSERT_NE(frame, nullptr);
  auto* doc = dynamic_cast<CQzLogDoc*>(frame->activeDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_task.nTask, 0);
  // Both entries, the one without an operation number naming none.
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  std::vector<std::string> notes;
  for (const auto& row : doc->m_arRows) {
    for (const std::string& cell : row) EXPECT_EQ(cell.find(kMarker), std::string::npos) << cell;
    notes.push_back(row[2] + "/" + row[3]);
  }
  EXPECT_NE(std::find(notes.begin(), notes.end(), "/无操作号"), notes.end());
  for (const char* note : {"任务号", "线程号"}) {
    std::string words;
    ASSERT_TRUE(CQzLogView::HeadNoteWords(doc->m_task, note, words));
    EXPECT_EQ(words, "0") << note;
  }
}

// Cleared, it is gone with its entries and its clearing is logged.
TEST_F(LogOddRows, ATaskWithoutNumberIsClearedWithItsEntries) {
  bool shown = false;
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    shown = true;
    dlg->Tasks()->ClearSelection();
    dlg->Tasks()->SetItemSelected(0, true);
    program.messages.shown.clear();
    dlg->Tasks()->OnCommand(qz_list_cmd::kDelete);
    EXPECT_TRUE(program.messages.shown.empty());
    EXPECT_EQ(qzlog_test::Listed(dlg), (std::vector<int>{1}));
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  ASSERT_TRUE(shown);
  EXPECT_EQ(DaoQueryInt(log, "Select Count(*) From QzTask Where nTask Is Null"), 0);
  EXPECT_EQ(DaoQueryInt(log, "Select Count(*) From QzLog Where nTask Is Null"), 0);
  EXPECT_EQ(
      DaoQueryInt(log, "Select Count(*) From QzLog Where nTaskID=11 And sNote='清除任务：0 '"), 1);
}

// Operators and machines another program left empty (or blank): the one
// blank entry of each box stays the only one, and it still means all.
TEST_F(LogOddRows, EmptyOperatorsAndMachinesGiveNoSecondBlankEntry) {
  for (const char* op : {"''", "'   '", "Null"})
    log->execute(std::string("Insert Into QzLogOp(sOp) Values(") + op + ")");
  log->execute("Update QzTask Set sComputer='  ' Where nThreadID Is Null");
  bool shown = false;
  WhenShown<CQzLogQueryDlg>([&](CQzLogQueryDlg* dlg) {
    shown = true;
    for (int id : {CQzLogQueryDlg::IDC_OPERATOR, CQzLogQueryDlg::IDC_COMPUTER}) {
      SCOPED_TRACE(id);
      QComboBox* box = dlg->Box(id);
      ASSERT_GE(box->count(), 2);
      EXPECT_TRUE(box->itemText(0).isEmpty());
      for (int i = 1; i < box->count(); ++i)
        EXPECT_FALSE(box->itemText(i).trimmed().isEmpty()) << i;
    }
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kViewLog));
  ASSERT_TRUE(shown);
}

// Tasks whose numbers are all empty: the next task is 1 (after task 0), not
// one past the marker.
TEST_F(LogOddRows, TheNextTaskNumberOverEmptyNumbersIsOne) {
  log->execute("Update QzTask Set nTask=Null");
  EXPECT_EQ(CQzLogItem::NextTaskNumber(log), 1);
  log->execute("Update QzTask Set nTask=7 Where nThreadID Is Not Null");
  EXPECT_EQ(CQzLogItem::NextTaskNumber(log), 8);
}

}  // namespace log_odd_rows_test
