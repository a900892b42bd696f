// The interest dialogs and the table document's parameters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include <sqlite3.h>

#include "books/interest_dlg.h"
#include "books/qzlv_doc3.h"
#include "books/tests/books_fixture.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_number.h"
#include "ledger/xm_account_dlg.h"
#include "platform/services/fakes.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/wait_window_probe.h"

namespace {

using books_test::Account;
using books_test::Rec;
using qzprog::WhenShown;

class InterestDialogs : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    fake.year = 2026;
    fake.yearDb = &db;
  }
  CInterestDlg* MakeDlg(double rate = 0.3, int unit = 0) {
    dlg = std::make_unique<CInterestDlg>(0, &db, "", "20260101", "20261231", unit, rate, 1, 1, 0, 0, 1, 0);
    return dlg.get();
  }
  std::string LastMessage() const { return messages.shown.empty() ? "" : messages.shown.back().text; }

  FakeQzApp fake;
  ScopedQzApp scope{&fake};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  std::unique_ptr<CInterestDlg> dlg;
};

TEST_F(InterestDialogs, AFileWithoutAccountsOrRecordsCancels) {
  EXPECT_EQ(MakeDlg()->DoModal(), IDCANCEL);
  EXPECT_EQ(LastMessage(), "本年度未建立账户无需计息！");
  Accounts({Account("1", "存款")});
  EXPECT_EQ(MakeDlg()->DoModal(), IDCANCEL);
  EXPECT_EQ(LastMessage(), "本年度无任何数据，无需计息！");
}

// Whether the year has records is all the dialog needs to know before it
// opens: on a busy year it opens without reading them all, and records not
// yet posted still count as none.
TEST_F(InterestDialogs, OpensWithoutReadingEveryRecord) {
  Accounts({Account("1", "存款")});
  Add({{"20260101", "0", "1", 1, 10, 0, "", "", "0"}});
  EXPECT_EQ(MakeDlg()->DoModal(), IDCANCEL);
  EXPECT_EQ(LastMessage(), "本年度无任何数据，无需计息！");
  constexpr int kRecords = 5000;
  ASSERT_EQ(
      sqlite3_exec(db.handle(),
                   "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                   "With Recursive n(i) As (Select 1 Union All Select i+1 From n Where i<5000) "
                   "Select '20260102','1',i,'','','1',1,10,0,'4','01','101','0','0' From n",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  messages.shown.clear();
  bool opened = false;
  testsupport::RecordTableSteps read(db.handle());
  WhenShown<CInterestDlg>([&](CInterestDlg* shown) {
    opened = true;
    shown->EndDialog(IDCANCEL);
  });
  MakeDlg()->DoModal();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_LT(read.steps, kRecords);
}

TEST_F(InterestDialogs, AMonthlyRateIsHandedOnAsADailyRate) {
  Accounts({Account("1", "存款"), Account("1-1", "活期")});
  Add({{"20260101", "", "1", 1, 10}});
  CInterestDlg* d = MakeDlg(0.3, 1);
  WhenShown<CInterestDlg>([&](CInterestDlg* shown) {
    EXPECT_EQ(shown->GetDlgItemText(CInterestDlg::IDC_RATE), "9");
    // 浏览... shows the account list; a picked account lands in 1211.
    WhenShown<CQzAccountDlg>([&](CQzAccountDlg* list) {
      list->grab().save("/tmp/qz_dlg866_browse.png");
      list->EndDialog(IDCANCEL);
    });
    QTest::mouseClick(shown->Item<QPushButton>(CInterestDlg::IDC_BROWSE), Qt::LeftButton);
    EXPECT_EQ(shown->GetDlgItemText(CInterestDlg::IDC_ACCOUNT), "");
    shown->m_fnRunAccountDlg = [](CQzAccountDlg& list) {
      EXPECT_EQ(list.m_nMode, 3);
      list.m_strCode = "1";
      return static_cast<int>(IDOK);
    };
    QTest::mouseClick(shown->Item<QPushButton>(CInterestDlg::IDC_BROWSE), Qt::LeftButton);
    EXPECT_EQ(shown->GetDlgItemText(CInterestDlg::IDC_ACCOUNT), "1");
    // The counter-accounts box decides status flag 1 in the single-entry mode.
    shown->Item<QCheckBox>(CInterestDlg::IDC_COUNTER)->setChecked(true);
    QTest::mouseClick(shown->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
  });
  std::string code, start, end;
  int direction = 0, method = 0, unit = 0;
  double rate = 0;
  ASSERT_EQ(d->Query(&code, &start, &end, &direction, &method, &rate, &unit), 1);
  EXPECT_DOUBLE_EQ(rate, 0.3);
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(start, "20260101");
  EXPECT_EQ(end, "20261231");
  EXPECT_EQ(direction, 1);
  EXPECT_EQ(method, 1);
  EXPECT_TRUE(d->m_bUnreviewed);
  EXPECT_EQ(code, "1");
}

// The rate the dialog is given shows as a text that reads back as that
// rate, and confirming without touching it hands the same rate on.
TEST_F(InterestDialogs, AGivenRateShowsAsItReadsAndIsHandedOnUnchanged) {
  Accounts({Account("1", "存款"), Account("1-1", "活期")});
  Add({{"20260101", "", "1", 1, 10}});
  struct Case {
    double daily;
    int unit;
    const char* shown;
  } cases[] = {
      {0.3, 0, "0.3"},
      {0.3, 2, "108"},
      {0.00015, 0, "0.00015"},  // not 0.0002
      {0.00004, 0, "0.00004"},  // not an empty box
      {0.000001, 0, "0.000001"},
      {0.000004, 1, "0.00012"},
      {3.5 / 360, 2, "3.5"},
      // A yearly rate shown per day has no short text: 4 decimals.
      {3.5 / 360, 0, "0.0097"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    CInterestDlg* d = MakeDlg(c.daily, c.unit);
    std::string seen;
    // A refused rate leaves the dialog open: it is then cancelled.
    qzprog::WhenShownClosing<CInterestDlg>([&](CInterestDlg* shown) {
      seen = shown->GetDlgItemText(CInterestDlg::IDC_RATE);
      QTest::mouseClick(shown->Item<QPushButton>(CInterestDlg::IDC_OK), Qt::LeftButton);
    });
    std::string code, start, end;
    int direction = 0, method = 0, unit = -1;
    double rate = 0;
    EXPECT_EQ(d->Query(&code, &start, &end, &direction, &method, &rate, &unit), 1) << LastMessage();
    EXPECT_EQ(seen, c.shown);
    EXPECT_EQ(rate, c.daily);
    EXPECT_EQ(unit, c.unit);
  }
}

TEST_F(InterestDialogs, PostingDateMustLieInTheBusinessYear) {
  CInterestPostDlg post(&db, "20261231");
  EXPECT_EQ(post.m_strYear, "2026");
  EXPECT_EQ(post.m_strMonth, "12");
  struct Case {
    const char *year, *month, *day, *summary, *message;
  } cases[] = {
      {"1989", "1", "1", "利息", "记账日期的年度不合理，请重输!"},
      {"2026", "13", "1", "利息", "记账日期的月份不合理，请重输!"},
      {"2026", "2", "29", "利息", "记账日期的日不合理，请重输!"},
      {"2027", "1", "1", "利息", "记账日期已不在当前注册年度内，请重输!"},
      {"2026", "12", "31", "", "摘要不能为空，请重输!"},
      {"2026", "12", "31", "利息", nullptr},
  };
  for (const Case& c : cases) {
    post.m_strYear = c.year;
    post.m_strMonth = c.month;
    post.m_strDay = c.day;
    post.m_strSummary = c.summary;
    const std::size_t before = messages.shown.size();
    EXPECT_EQ(post.CheckData(), c.message == nullptr) << c.year << c.month << c.day;
    if (c.message) {
      EXPECT_EQ(LastMessage(), c.message);
    } else {
      EXPECT_EQ(messages.shown.size(), before);
    }
  }
  std::string date, summary;
  post.GetResult(&date, &summary);
  EXPECT_EQ(date, "20261231");
}

TEST_F(InterestDialogs, StartDayOfThirtiethFebruaryIsRefused) {
  Accounts({Account("1", "存款")});
  CInterestDlg* d = MakeDlg();
  struct Case {
    const char *start, *end, *message;
  } cases[] = {
      {"20260230", "20261231", "起息日的日不合理，请重输!"},
      {"20260101", "20270229", "止息日的日不合理，请重输!"},
      {"20260301", "20260301", "止息日不合理，请重输!"},
      {"20260301", "20260302", nullptr},
  };
  for (const Case& c : cases) {
    d->m_strStartYear = std::string(c.start, 4);
    d->m_strStartMonth = std::string(c.start + 4, 2);
    d->m_strStartDay = std::string(c.start + 6, 2);
    d->m_strEndYear = std::string(c.end, 4);
    d->m_strEndMonth = std::string(c.end + 4, 2);
    d->m_strEndDay = std::string(c.end + 6, 2);
    d->m_strRate = "0.3";
    EXPECT_EQ(d->CheckData(), c.message == nullptr) << c.start;
    if (c.message) {
      EXPECT_EQ(LastMessage(), c.message);
    }
  }
}

// Interest is computed for the accounts below the one given: a code
// without accounts below it is refused with a reason, not left to give an
// empty table.
TEST_F(InterestDialogs, AnAccountWithoutSubAccountsIsRefused) {
  Accounts(
      {Account("1", "存款"), Account("1-1", "活期"), Account("1-1-1", "甲"), Account("2", "现金")});
  CInterestDlg* d = MakeDlg();
  const struct {
    const char *account, *message;
  } cases[] = {
      {"", nullptr},
      {"1", nullptr},
      {"1-1", nullptr},
      {"1-1-1", "指定账户没有下级账户，请重输!"},
      {"2", "指定账户没有下级账户，请重输!"},
      {"9", "指定账户不存在，请重输!"},
  };
  for (const auto& c : cases) {
    d->m_strStartYear = "2026";
    d->m_strStartMonth = "03";
    d->m_strStartDay = "01";
    d->m_strEndYear = "2026";
    d->m_strEndMonth = "03";
    d->m_strEndDay = "31";
    d->m_strRate = "0.3";
    d->m_strAccount = c.account;
    const std::size_t before = messages.shown.size();
    EXPECT_EQ(d->CheckData(), c.message == nullptr) << c.account;
    if (c.message)
      EXPECT_EQ(LastMessage(), c.message) << c.account;
    else
      EXPECT_EQ(messages.shown.size(), before) << c.account;
  }
}

TEST_F(InterestDialogs, StoredParametersOpenInTheFilesYear) {
  CQzlvDoc3 doc;
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  // A new file: the whole year, 0.3 per day, 等月法, debit, next level.
  doc.MakeTitle();
  EXPECT_EQ(doc.m_strStartDate, "20260101");
  EXPECT_EQ(doc.m_strEndDate, "20261231");
  EXPECT_DOUBLE_EQ(doc.m_dRate, 0.3);
  EXPECT_EQ(doc.m_nMethod, 1);
  EXPECT_EQ(doc.m_nDirection, 1);
  EXPECT_EQ(doc.m_nAllLevels, 0);
  EXPECT_EQ(doc.m_nStatusB, 1);
  // A stored list of another year keeps its month and day.
  doc.Parameters() = {"2019", "03", "15", "2019", "06", "30", "1-2", "0.05555555555555555", "0",
                          "0", "2", "1", "1", "0", "1"};
  doc.MakeTitle();
  EXPECT_EQ(doc.m_strStartDate, "20260315");
  EXPECT_EQ(doc.m_strEndDate, "20260630");
  EXPECT_EQ(doc.m_strAccount, "1-2");
  EXPECT_EQ(doc.m_nUnit, 2);
  EXPECT_EQ(InterestRateText(InterestRateInUnit(doc.m_dRate, doc.m_nUnit)), "20");
  // Stored again, the rate keeps its digits.
  doc.m_dRate = 20.0 / 360;
  doc.StoreParameters();
  EXPECT_EQ(StrToDouble(doc.Parameters()[7]), 20.0 / 360);
  // Tiny rates too: stored without an exponent, they do not reopen as 0.
  for (double rate : {4e-05, 8.3e-07, 1e-06 / 360, 0.3, 12.5}) {
    doc.m_dRate = rate;
    doc.StoreParameters();
    EXPECT_EQ(doc.Parameters()[7].find_first_of("eE"), std::string::npos) << doc.Parameters()[7];
    doc.MakeTitle();
    EXPECT_EQ(doc.m_dRate, rate) << doc.Parameters()[7];
  }
  // A list of another length is reset.
  doc.Parameters() = {"2026", "01"};
  doc.MakeTitle();
  EXPECT_EQ(doc.Parameters().size(), 15u);
  EXPECT_EQ(doc.m_strAccount, "");
}

}  // namespace
