#include "shell/qz_month_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "forms/tests/other_writer.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "platform/services/fakes.h"
#include "shell/tests/month_change_check.h"
#include "testsupport/paste_keys.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_edit.h"

namespace {

using platform::db::Database;

class MonthDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    db.create(dir.file("2006.lvd"));
    db.execute(qz_syscs::kCreateTable);
    db.execute(qz_syscs::kCreateIndex);
    QzSetDefaultMonths(&db, 2006);
    app.yearDb = &db;
    platform::setMessageService(&messages);
  }
  void TearDown() override { platform::setMessageService(nullptr); }

  std::string Stored(int csN) {
    return DaoQueryString(&db, "Select RTrim(CsVal) From SysCsTab Where CS=4 And CsN=" + std::to_string(csN));
  }
  // Selects a row, opens it for editing, types the date and confirms.
  void Enter(CQzMonthDlg& dlg, int row, const std::string& date) {
    dlg.m_pList->ClearSelection();
    dlg.m_pList->SetItemSelected(row, true);
    ASSERT_EQ(dlg.m_nSelected, row);
    dlg.m_pList->HandleDoubleClick();  // the open command
    auto* edit = dlg.Item<CQzEdit>(CQzMonthDlg::IDC_MONTH_DATE);
    ASSERT_TRUE(edit->isEnabled());
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(date));
    auto* button = dlg.Item<QPushButton>(CQzMonthDlg::IDC_MONTH_SET);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> out = messages.texts();
    messages.shown.clear();
    return out;
  }

  qztest::TempDir dir{"qzmonthdlg"};
  Database db;
  FakeQzApp app;
  ScopedQzApp scope{&app};
  platform::RecordingMessageService messages;
};

TEST_F(MonthDialog, ShowsTheCalendarAndStoresAGoodDate) {
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("设置业务月"));
  ASSERT_EQ(dlg.m_pList->GetItemCount(), 13);
  EXPECT_EQ(dlg.m_pList->GetItemText(12, 0), "十二月结束日");
  EXPECT_EQ(dlg.m_pList->GetItemText(12, 1), "20061231");
  EXPECT_EQ(dlg.m_pList->GetFirstSelected(), 0);
  EXPECT_EQ(dlg.m_nSelected, 0);
  EXPECT_EQ(dlg.GetDlgItemText(CQzMonthDlg::IDC_MONTH_NAME), "一月起始日");
  EXPECT_EQ(dlg.GetDlgItemText(CQzMonthDlg::IDC_MONTH_DATE), "20060101");
  EXPECT_FALSE(dlg.GetDlgItem(CQzMonthDlg::IDC_MONTH_DATE)->isEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(CQzMonthDlg::IDC_MONTH_SET)->isEnabled());
  EXPECT_TRUE(messages.shown.empty());

  // A bad year is refused with the message and nothing is stored.
  Enter(dlg, 4, "20050501");
  EXPECT_EQ(Shown(), std::vector<std::string>{"所设置的年份无效!"});
  EXPECT_EQ(Stored(5), "20060501");
  EXPECT_TRUE(app.logRows.empty());
  EXPECT_TRUE(dlg.GetDlgItem(CQzMonthDlg::IDC_MONTH_SET)->isEnabled());

  // A good date is asked of the modules, stored, logged and shown.
  Enter(dlg, 4, "20060505");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Stored(5), "20060505");
  EXPECT_EQ(dlg.m_pList->GetItemText(4, 1), "20060505");
  // They are asked before the file is held and again once it is.
  ASSERT_EQ(app.monthQuestions.size(), 2u);
  EXPECT_EQ(app.monthQuestions[0], std::make_tuple(5, std::string("20060501"), std::string("20060505")));
  EXPECT_EQ(app.monthQuestions[1], app.monthQuestions[0]);
  EXPECT_EQ(app.monthChanges.size(), 1u);
  ASSERT_EQ(app.logRows.size(), 1u);
  EXPECT_EQ(app.logRows[0], std::make_pair(7, std::string("修改业务月20060501为：20060505")));
  EXPECT_FALSE(dlg.GetDlgItem(CQzMonthDlg::IDC_MONTH_DATE)->isEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(CQzMonthDlg::IDC_MONTH_SET)->isEnabled());

  // The unchanged date does nothing and writes no log entry.
  Enter(dlg, 4, "20060505");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(app.logRows.size(), 1u);

  // A start not before the next month's is refused.
  Enter(dlg, 3, "20060505");
  EXPECT_EQ(Shown(), std::vector<std::string>{"设置无效\n本月份起始日已大于或等于所设置的下月起始!"});
  EXPECT_EQ(Stored(4), "20060401");

  // A module's refusal stores nothing and logs nothing.
  app.canChangeMonth = [](int, const std::string&, const std::string&) { return false; };
  Enter(dlg, 12, "20070110");
  EXPECT_EQ(Stored(13), "20061231");
  EXPECT_EQ(app.logRows.size(), 1u);

  // Enter never closes the dialog.
  QTest::keyClick(dlg.GetDlgItem(CQzMonthDlg::IDC_MONTH_DATE), Qt::Key_Return);
  QTest::keyClick(&dlg, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());

  dlg.m_pList->ClearSelection();
  dlg.m_pList->SetItemSelected(4, true);
  dlg.grab().save("/tmp/month_dlg.png");
}

// A date pasted too long for its eight digits is refused whole: cut short,
// "151" over the selected day would make 15 May, "2006-05-15" "2006-05-".
TEST_F(MonthDialog, TooLongDatePasteIsRefusedWhole) {
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  dlg.m_pList->ClearSelection();
  dlg.m_pList->SetItemSelected(4, true);
  dlg.m_pList->HandleDoubleClick();  // the open command selects the day
  auto* edit = dlg.Item<CQzEdit>(CQzMonthDlg::IDC_MONTH_DATE);
  ASSERT_TRUE(edit->isEnabled());
  for (const bool whole : {false, true}) {
    messages.shown.clear();
    if (whole) edit->selectAll();
    testsupport::PasteKeys(edit, whole ? "2006-05-15" : "151");
    EXPECT_EQ(dlg.GetDlgItemText(CQzMonthDlg::IDC_MONTH_DATE), "20060501") << whole;
    ASSERT_EQ(messages.shown.size(), 1u) << whole;
    EXPECT_EQ(messages.shown[0].text.rfind("文字太长，未能放入：最多8个字节", 0), 0u)
        << messages.shown[0].text;
  }
}

TEST_F(MonthDialog, OrderIsCheckedAgainstDatesStoredByAnotherProgram) {
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  // While the dialog is open, month 5 moves to 20 April (as another
  // program logged in to the file would move it).
  db.execute("Update SysCsTab Set CsVal='20060420' Where CS=4 And CsN=5");
  // Month 4 on 25 April would start after month 5: refused, nothing stored.
  Enter(dlg, 3, "20060425");
  EXPECT_EQ(Shown(),
            std::vector<std::string>{"设置无效\n本月份起始日已大于或等于所设置的下月起始!"});
  EXPECT_EQ(Stored(4), "20060401");
  EXPECT_TRUE(app.logRows.empty());
  // The list shows the date as stored now, and month 6 is checked against it.
  EXPECT_EQ(dlg.m_pList->GetItemText(4, 1), "20060420");
  Enter(dlg, 5, "20060415");
  EXPECT_EQ(Shown(), std::vector<std::string>{"设置无效\n本月份起始日已小于或等于上月起始日!"});
  EXPECT_EQ(Stored(6), "20060601");
  // A date between the stored neighbours is taken.
  Enter(dlg, 3, "20060410");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Stored(4), "20060410");
}

// Another program deletes or adds calendar rows while the dialog is open:
// the selected line may no longer be the month it shows, so nothing is
// stored, the list shows the rows as they are and the damage is named.
TEST_F(MonthDialog, RowsDeletedOrAddedByAnotherProgramAreNotWrittenBlind) {
  struct Case {
    std::string change;
    std::string message;
  };
  const Case cases[] = {
      {"Delete From SysCsTab Where CS=4 And CsN=5", "月份参数已被破坏：缺少五月起始日!"},
      {"Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,14,'十三月起始日','20061215')",
       "月份参数已被破坏：多出序号为14的一行!"},
  };
  for (const Case& c : cases) {
    QzSetDefaultMonths(&db, 2006);
    app.logRows.clear();
    app.monthChanges.clear();
    CQzMonthDlg dlg(&db, 2006);
    dlg.show();
    db.execute(c.change);
    Enter(dlg, 4, "20060505");
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
    EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From SysCsTab Where CS=4 And CsVal='20060505'"), 0);
    EXPECT_TRUE(app.monthChanges.empty()) << c.change;
    EXPECT_TRUE(app.logRows.empty()) << c.change;
    EXPECT_NE(dlg.m_pList->GetItemText(4, 1), "20060505");
    EXPECT_FALSE(dlg.Item<CQzEdit>(CQzMonthDlg::IDC_MONTH_DATE)->isEnabled());
    EXPECT_EQ(dlg.m_pList->GetItemCount(), c.message.find("缺少") != std::string::npos ? 12 : 13);
  }
}

// Another program saves a journal entry into the dates a month start moves
// over while the change waits for the file: the modules are asked once the
// change holds the file, so they see the entry and the calendar stays.
TEST_F(MonthDialog, EntrySavedMeanwhileByAnotherProgramKeepsTheMonth) {
  // Opened shared, as the program opens its year file.
  db.close();
  ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2006.lvd")));
  db.execute("Create Table PX(T Text, Cer Text)");
  // What the journal module answers: no saved entry between the old and
  // the new date.
  app.canChangeMonth = qzmonth_test::NoSavedEntryBetween(&db);
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2006.lvd")));
  other.beginTrans();
  other.execute("Insert Into PX(T,Cer) Values('20060503','1')");
  {
    formtest::OtherWriter writer(db, other);
    Enter(dlg, 4, "20060505");
    EXPECT_GT(writer.waits, 0);
  }
  EXPECT_EQ(Shown(), std::vector<std::string>{"在修改的范围内已有单式账账簿记录，修改失败!"});
  EXPECT_EQ(Stored(5), "20060501");
  EXPECT_EQ(dlg.m_pList->GetItemText(4, 1), "20060501");
  EXPECT_TRUE(app.monthChanges.empty());
  EXPECT_TRUE(app.logRows.empty());
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From PX"), 1);
}

// A module's refusal, and a refused date, are shown while the change does not
// hold the file: another program can write while the user reads them.
TEST_F(MonthDialog, RefusalsAreShownWithoutHoldingTheFile) {
  db.close();
  ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2006.lvd")));
  Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2006.lvd")));
  std::vector<bool> otherCouldWrite;
  messages.onShow = [&](const platform::MessageRequest&) {
    otherCouldWrite.push_back(formtest::CanWriteNow(other));
  };
  app.canChangeMonth = [](int, const std::string&, const std::string&) {
    platform::messageBox("在修改的范围内已有单式账账簿记录，修改失败!", "");
    return false;
  };
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  Enter(dlg, 4, "20060505");
  Enter(dlg, 3, "20060505");
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"在修改的范围内已有单式账账簿记录，修改失败!",
                                      "设置无效\n本月份起始日已大于或等于所设置的下月起始!"}));
  EXPECT_EQ(otherCouldWrite, (std::vector<bool>{true, true}));
  EXPECT_EQ(Stored(5), "20060501");
  messages.onShow = nullptr;
}

// The log cannot be written after a date is stored: the failure is shown,
// and the list shows the date the year file holds.
TEST_F(MonthDialog, ALogThatFailsLeavesTheStoredDateShown) {
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  app.logFailure = [] {
    throw platform::db::Error(platform::db::errc::kFileInUse, "日志文件正被其他用户使用");
  };
  Enter(dlg, 4, "20060505");
  EXPECT_EQ(Stored(5), "20060505");
  EXPECT_EQ(dlg.m_pList->GetItemText(4, 1), "20060505");
  EXPECT_EQ(Shown(),
            std::vector<std::string>{"操作已完成，但未能写入操作日志：日志文件正被其他用户使用"});
  app.logFailure = nullptr;
}

// Another program moves the next month's start while the change waits for
// the file: the order is checked against the dates as the change finds
// them once it holds the file.
TEST_F(MonthDialog, OrderIsCheckedAgainstAMoveThatWasWaitedFor) {
  db.close();
  ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2006.lvd")));
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2006.lvd")));
  other.beginTrans();
  other.execute("Update SysCsTab Set CsVal='20060503' Where CS=4 And CsN=6");
  {
    formtest::OtherWriter writer(db, other);
    Enter(dlg, 4, "20060505");
    EXPECT_GT(writer.waits, 0);
  }
  EXPECT_EQ(Shown(),
            std::vector<std::string>{"设置无效\n本月份起始日已大于或等于所设置的下月起始!"});
  EXPECT_EQ(Stored(5), "20060501");
  EXPECT_EQ(Stored(6), "20060503");
  EXPECT_EQ(dlg.m_pList->GetItemText(5, 1), "20060503");
  EXPECT_TRUE(app.monthChanges.empty());
  EXPECT_TRUE(app.logRows.empty());
  // A date before the moved start is taken.
  Enter(dlg, 4, "20060502");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Stored(5), "20060502");
}

TEST_F(MonthDialog, ContextMenuOffersNoEditingCommands) {
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  std::unique_ptr<QMenu> menu(dlg.m_pList->BuildContextMenu());
  for (int id : {qz_list_cmd::kNew, qz_list_cmd::kOpen, qz_list_cmd::kDelete, qz_list_cmd::kCopy,
                 qz_list_cmd::kCut, qz_list_cmd::kPaste})
    EXPECT_EQ(QzMenuFindCommand(menu.get(), id), nullptr) << id;
  EXPECT_NE(QzMenuFindCommand(menu.get(), qz_list_cmd::kModify), nullptr);
  // Modify (Ctrl+M) opens the date for editing with the day selected.
  dlg.m_pList->ClearSelection();
  dlg.m_pList->SetItemSelected(2, true);
  EXPECT_FALSE(dlg.GetDlgItem(CQzMonthDlg::IDC_MONTH_DATE)->isEnabled());
  dlg.m_pList->HandleKeyPress(Qt::Key_M, Qt::ControlModifier, QString());
  auto* edit = dlg.Item<CQzEdit>(CQzMonthDlg::IDC_MONTH_DATE);
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_EQ(edit->selectedText(), QStringLiteral("01"));
  for (int id : {qz_list_cmd::kNew, qz_list_cmd::kDelete, qz_list_cmd::kCopy, qz_list_cmd::kCut,
                 qz_list_cmd::kPaste})
    EXPECT_FALSE(dlg.m_pList->IsCommandEnabled(id)) << id;
  // Open and modify need exactly one selected row.
  dlg.m_pList->ClearSelection();
  EXPECT_FALSE(dlg.m_pList->IsCommandEnabled(qz_list_cmd::kOpen));
  EXPECT_FALSE(dlg.m_pList->IsCommandEnabled(qz_list_cmd::kModify));
}

TEST_F(MonthDialog, EnterPressedAgainAndAgainKeepsTheDialogOpen) {
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  // Enter goes to the dialog's own confirm, which refuses: the focus stays
  // on the list, and no button is reached that closes the dialog.
  dlg.m_pList->setFocus();
  for (int i = 0; i < 3; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << i;
    EXPECT_TRUE(dlg.m_pList->isAncestorOf(QApplication::focusWidget())) << i;
  }
  // Nor in the date opened for editing: it stays to be confirmed or changed.
  dlg.m_pList->ClearSelection();
  dlg.m_pList->SetItemSelected(3, true);
  dlg.m_pList->HandleDoubleClick();
  auto* edit = dlg.Item<CQzEdit>(CQzMonthDlg::IDC_MONTH_DATE);
  ASSERT_TRUE(edit->hasFocus());
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << i;
  }
  EXPECT_TRUE(edit->hasFocus());
}

TEST_F(MonthDialog, DamagedCalendarIsRestoredOnRequest) {
  db.execute("Delete From SysCsTab Where CS=4 And CsN>4");
  {
    messages.queueAnswer(platform::MsgAnswer::No);
    CQzMonthDlg dlg(&db, 2006);
    dlg.show();
    EXPECT_EQ(Shown(), std::vector<std::string>{"警告：\n\n\t月份参数已被破坏，是否恢复默认值?"});
    EXPECT_EQ(dlg.m_pList->GetItemCount(), 4);
  }
  {
    messages.queueAnswer(platform::MsgAnswer::Yes);
    CQzMonthDlg dlg(&db, 2006);
    dlg.show();
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(dlg.m_pList->GetItemCount(), 13);
  }
  db.execute("Delete From SysCsTab Where CS=4");
  CQzMonthDlg dlg(&db, 2007);
  dlg.show();
  EXPECT_TRUE(Shown().empty());  // no rows: restored without asking
  EXPECT_EQ(dlg.m_pList->GetItemText(12, 1), "20071231");
}

TEST_F(MonthDialog, ACalendarThatPlacesNoDateIsNamedAndCanBeMended) {
  struct Case {
    std::string damage;
    std::string question;
    int row;           // the row mended on No
    std::string date;  // its date
  };
  const Case cases[] = {
      {"Update SysCsTab Set CsVal='2006-2-1' Where CS=4 And CsN=2",
       "二月起始日“2006-2-1”不是8位数字的日期", 1, "20060201"},
      {"Update SysCsTab Set CsVal='20060229' Where CS=4 And CsN=13",
       "十二月结束日“20060229”不是有效的日期", 12, "20061231"},
      {"Update SysCsTab Set CsVal='20060415' Where CS=4 And CsN=6",
       "六月起始日“20060415”已小于或等于五月起始日“20060501”", 5, "20060601"},
      {"Update SysCsTab Set CsVal='20050801' Where CS=4 And CsN=8",
       "八月起始日“20050801”的年份无效", 7, "20060801"},
      {"Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,14,'十三月起始日','20061215')",
       "多出序号为14的一行", -1, ""},
  };
  for (const Case& c : cases) {
    QzSetDefaultMonths(&db, 2006);
    db.execute(c.damage);
    const std::string question =
        "警告：\n\n\t月份参数已被破坏：" + c.question + "!\n\n是否恢复默认值?";
    {
      messages.queueAnswer(platform::MsgAnswer::Yes);
      CQzMonthDlg dlg(&db, 2006);
      dlg.show();
      EXPECT_EQ(Shown(), std::vector<std::string>{question});
      std::vector<QzNameTriple> months;
      QzLoadMonths(months, &db);
      std::string message;
      EXPECT_TRUE(QzCheckMonths(months, 2006, message)) << message;
      EXPECT_EQ(Stored(2), "20060201");
    }
    if (c.row < 0) continue;
    db.execute(c.damage);
    messages.queueAnswer(platform::MsgAnswer::No);
    CQzMonthDlg dlg(&db, 2006);
    dlg.show();
    EXPECT_EQ(Shown(), std::vector<std::string>{question});
    Enter(dlg, c.row, c.date);
    EXPECT_TRUE(Shown().empty()) << c.question;
    EXPECT_EQ(Stored(c.row + 1), c.date);
    std::vector<QzNameTriple> months;
    QzLoadMonths(months, &db);
    std::string message;
    EXPECT_TRUE(QzCheckMonths(months, 2006, message)) << message;
  }
  // A sound calendar asks nothing.
  QzSetDefaultMonths(&db, 2006);
  CQzMonthDlg dlg(&db, 2006);
  dlg.show();
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
