// The running program with the ledger module: the year-end carry-forward
// dialog opened from the main window offers the ledger's four items and
// carries its accounts from the previous year's file.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include "forms/tests/other_writer.h"
#include "foundation/dao_query.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_data_type.h"
#include "shell/qz_carry_dlg.h"
#include "shell/qz_log_item.h"
#include "shell/tests/year_tools_fixture.h"
#include "testsupport/busy_file.h"
#include "testsupport/file_size_limit.h"
#include "ui/qz_list_commands.h"

namespace {

using qzshell_test::RunningProgram;
using qzshell_test::WhenShown;

// The running program with the ledger module, logged into 2006 with the
// file of 2005 before it.
class LedgerInTheRunningProgram : public ::testing::Test {
 protected:
  // Starts the program on 2006; login makes the ledger's tables in both
  // files, and `previous` are written into 2005's.
  ::testing::AssertionResult StartWithPrevious(const std::vector<std::string>& previous) {
    program.app.m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    program.MakeYear(2005);
    program.MakeYear(2006);
    if (!program.Start(2006))
      return ::testing::AssertionFailure() << "the program did not start on 2006";
    platform::db::Database prev;
    if (!OpenDaoDatabase(&prev, program.YearPath(2005)))
      return ::testing::AssertionFailure() << "2005 did not open";
    ledger.UpgradeTables(&prev);
    xm_test::Exec(prev, previous);
    return ::testing::AssertionSuccess();
  }

  CXmDataType ledger;
  RunningProgram program;
};

TEST_F(LedgerInTheRunningProgram, CarryDialogOffersTheFourLedgerItems) {
  ASSERT_TRUE(
      StartWithPrevious({"Insert Into XM (KNO, NA, CLAS, OP) Values ('101', '现金', 1, '1')"}));
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    ASSERT_EQ(dlg->List()->GetItemCount(), 4);
    EXPECT_EQ(dlg->Codes(), (std::vector<int>{2100, 2101, 2000, 2001}));
    EXPECT_EQ(dlg->List()->GetItemText(0, 0), "外币科目");
    EXPECT_EQ(dlg->List()->GetItemText(1, 0), "外币汇率");
    EXPECT_EQ(dlg->List()->GetItemText(2, 0), "单式账科目");
    EXPECT_EQ(dlg->List()->GetItemText(3, 0), "单式账账簿余额");
    EXPECT_EQ(dlg->GetDlgItemText(CQzCarryDlg::IDC_PREVIOUS), "2005");
    dlg->grab().save("/tmp/qz_carry_ledger.png");
    dlg->List()->SetItemSelected(2, true);
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "结转完毕！");
    EXPECT_EQ(dlg->Icons()[2], CQzCarryDlg::kIconCarried);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  EXPECT_TRUE(shown);
  EXPECT_EQ(DaoQueryString(program.app.m_env.GetDatabase(), "Select Max(NA) From XM"), "现金");
}

// How many year-end carries the open year's log holds.
int LoggedCarries(RunningProgram& program) {
  std::vector<CQzLogEntry> entries;
  CQzLogItem::ReadEntries(program.app.m_logTask.nTask, entries, program.app.GetLogDatabase());
  int carries = 0;
  for (const CQzLogEntry& e : entries) carries += e.nTaskID == 6;
  return carries;
}

// The new year's file busy in another program while the carry runs: every
// chosen item fails, is named with the data layer's reason, and leaves the
// file as it was; the carry is neither said to be done nor logged. Once the
// other program is done, the same carry goes through.
TEST_F(LedgerInTheRunningProgram, ACarryIntoAYearFileBusyElsewhereIsNotSaidToBeDone) {
  ASSERT_TRUE(StartWithPrevious(
      {xm_test::Account("101", "现金"), "Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
       "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20051105',100,725.5)",
       xm_test::Record("20050101", "", 0, "101", 1, 1234.56)}));
  platform::db::Database* year = program.app.m_env.GetDatabase();
  const auto rows = [&] {
    return xm_test::Rows(*year,
                         "Select (Select Count(*) From XM)||'/'||(Select Count(*) From PX)||'/'||"
                         "(Select Count(*) From WBT)||'/'||(Select Count(*) From WBR)");
  };
  const auto before = rows();
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    for (int row = 0; row < 4; ++row) dlg->List()->SetItemSelected(row, true);
    auto* carry = dlg->Item<QPushButton>(IDOK);
    program.messages.shown.clear();
    {
      testsupport::BusyFile busy(*year);
      QTest::mouseClick(carry, Qt::LeftButton);
    }
    std::vector<std::string> heads;
    for (const auto& m : program.messages.shown) {
      heads.push_back(m.text.substr(0, m.text.find('\n')));
      EXPECT_NE(m.text.find("\n数据库正被其他用户使用"), std::string::npos) << m.text;
    }
    EXPECT_EQ(heads,
              (std::vector<std::string>{"结转“外币科目”失败！", "结转“外币汇率”失败！",
                                        "结转“单式账科目”失败！", "结转“单式账账簿余额”失败！"}));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(dlg->Icons(), (std::vector<int>(4, CQzCarryDlg::kIconEmpty)));
    EXPECT_EQ(LoggedCarries(program), 0);

    program.messages.shown.clear();
    for (int row = 0; row < 4; ++row) dlg->List()->SetItemSelected(row, true);
    QTest::mouseClick(carry, Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "结转完毕！");
    EXPECT_EQ(LoggedCarries(program), 1);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  EXPECT_TRUE(shown);
  EXPECT_EQ(xm_test::Rows(*year, "Select KNO,MRY,MY From PX"),
            (std::vector<std::string>{"101|上年结转|1234.56"}));
  EXPECT_EQ(xm_test::Rows(*year, "Select WNO,T,MY2 From WBR"),
            (std::vector<std::string>{"0001|20051105|725.5"}));
}

// The carry lets the window take its events while it works: a second carry
// asked for meanwhile (Enter, or a double-click on the list) and a close
// are not taken, so the balances are carried once and the dialog stays
// until the carry has ended.
TEST_F(LedgerInTheRunningProgram, ACarryAskedForWhileOneRunsIsNotTaken) {
  ASSERT_TRUE(
      StartWithPrevious({xm_test::Account("101", "现金"), xm_test::Account("102", "银行存款"),
                         xm_test::Record("20050101", "", 0, "101", 1, 100.25),
                         xm_test::Record("20050301", "0", 1, "102", -1, 40)}));
  platform::db::Database* year = program.app.m_env.GetDatabase();
  xm_test::Exec(*year, {xm_test::Account("101", "现金"), xm_test::Account("102", "银行存款")});
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    dlg->List()->SetItemSelected(3, true);  // 单式账账簿余额
    // Arrive while the carry runs, as the user's keys and clicks would.
    QCoreApplication::postEvent(dlg,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QMetaObject::invokeMethod(
        dlg, [dlg] { dlg->List()->OnCommand(qz_list_cmd::kOpen); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        dlg, [dlg] { QTest::mouseClick(dlg->Item<QPushButton>(IDCANCEL), Qt::LeftButton); },
        Qt::QueuedConnection);
    program.messages.shown.clear();
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    std::vector<std::string> texts;
    for (const auto& m : program.messages.shown) texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"结转完毕！"}));
    EXPECT_EQ(LoggedCarries(program), 1);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  EXPECT_TRUE(shown);
  EXPECT_EQ(xm_test::Rows(*year, "Select KNO,MY From PX Order By KNO"),
            (std::vector<std::string>{"101|100.25", "102|-40.0"}));
}

// A full disk while the accounts and currencies are copied: each item says
// it failed with the data layer's reason on the next line, and the new
// year's file is as it was; with room again the same carry goes through.
TEST_F(LedgerInTheRunningProgram, ACopyThatFindsTheDiskFullSaysWhy) {
  ASSERT_TRUE(StartWithPrevious(
      {xm_test::Account("101", "现金"), "Insert Into WBT(WNO,NA,HO) Values('0001','美元','')"}));
  platform::db::Database* year = program.app.m_env.GetDatabase();
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    const auto select = [dlg] {
      for (int row : {0, 2}) dlg->List()->SetItemSelected(row, true);  // 外币科目, 单式账科目
    };
    select();
    program.messages.shown.clear();
    {
      testsupport::FileSizeLimit full(512);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    }
    std::vector<std::string> heads;
    for (const auto& m : program.messages.shown) {
      const std::size_t cut = m.text.find('\n');
      heads.push_back(m.text.substr(0, cut));
      EXPECT_TRUE(cut != std::string::npos && cut + 1 < m.text.size()) << m.text;
    }
    EXPECT_EQ(heads, (std::vector<std::string>{"结转外币科目失败！", "结转单式账科目失败！"}));
    EXPECT_EQ(LoggedCarries(program), 0);
    EXPECT_EQ(DaoQueryInt(year, "Select Count(*) From XM") +
                  DaoQueryInt(year, "Select Count(*) From WBT"),
              0);

    select();
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    EXPECT_EQ(program.LastMessage(), "结转完毕！");
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  EXPECT_TRUE(shown);
  EXPECT_EQ(xm_test::Rows(*year, "Select KNO From XM Union All Select WNO From WBT"),
            (std::vector<std::string>{"101", "0001"}));
}

// A currency copy that fails on the data (the previous year's currency table
// widened by another program with a column this year's lacks) says so after
// letting go of the new year's file: another program can write to it while
// the user reads the message, and nothing was copied.
TEST_F(LedgerInTheRunningProgram, AFailedCurrencyCopyIsSaidWithTheFileFree) {
  ASSERT_TRUE(StartWithPrevious({"Alter Table WBT Add HL DOUBLE",
                                 "Insert Into WBT(WNO,NA,HO,HL) Values('0001','美元','',1)"}));
  platform::db::Database* year = program.app.m_env.GetDatabase();
  platform::db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, program.YearPath(2006)));
  std::vector<bool> otherCouldWrite;
  bool shown = false;
  WhenShown<CQzCarryDlg>([&](CQzCarryDlg* dlg) {
    shown = true;
    dlg->List()->SetItemSelected(0, true);  // 外币科目
    program.messages.shown.clear();
    program.messages.onShow = [&](const platform::MessageRequest&) {
      otherCouldWrite.push_back(formtest::CanWriteNow(other));
    };
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    program.messages.onShow = nullptr;
    ASSERT_EQ(program.messages.shown.size(), 1u);
    const std::string& text = program.messages.shown[0].text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "结转外币科目失败！");
    EXPECT_NE(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(otherCouldWrite, std::vector<bool>{true});
    EXPECT_EQ(LoggedCarries(program), 0);
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(program.Trigger(qz_cmd::kYearEndCarry));
  EXPECT_TRUE(shown);
  EXPECT_EQ(DaoQueryInt(year, "Select Count(*) From WBT"), 0);
}

}  // namespace
