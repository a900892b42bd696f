// The day the clock gives, proposed in the open file's year: on 29 February
// of a leap year the entry by date and the new exchange rate propose the
// 28th of a year without that day, and the entries propose a day and a
// month of the business year, which their own checks accept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "ledger/wb_currency_dlg.h"
#include "ledger/xm_entry_dlg.h"
#include "platform/services/fakes.h"
#include "shell/tests/qz_program_fixture.h"

namespace xm_today_in_year {

class TodayInYear : public ::testing::Test {
 protected:
  // The year file is of 2026; the clock stands on a leap day.
  void SetUp() override {
    run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                  "Insert Into WBT(WNO,NA,HO) Values('0001','美元','')"});
    ASSERT_TRUE(run.Start());
  }
  void TearDown() override {
    if (run.app) run.CloseWithoutSaving();
  }
  // The business year runs from 26 December 2025 to 25 December 2026; the
  // clock stands on 28 December 2025.
  void BusinessYearFromDecember() {
    xm_test::Exec(*run.app->GetYearDatabase(),
                  {"Update SysCsTab Set CsVal='20251226' Where Cs=4 And CsN=1",
                   "Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13"});
    clock.time = {2025, 12, 28, 9, 0, 0, 0};
  }
  // Opens entry by date on the day its dialog proposes ("YYYY-MM-DD").
  CQzlvDoc2* OpenEntryByDate(std::string* proposed) {
    qzprog::WhenShownClosing<CEntryByDateDlg>([&](CEntryByDateDlg* dlg) {
      *proposed = dlg->GetDlgItemText(CEntryByDateDlg::IDC_YEAR) + "-" +
                  dlg->GetDlgItemText(CEntryByDateDlg::IDC_MONTH) + "-" +
                  dlg->GetDlgItemText(CEntryByDateDlg::IDC_DAY);
      qzprog::Click(dlg, CEntryByDateDlg::IDC_OPEN);
    });
    return dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  }

  platform::FixedClock clock{{2024, 2, 29, 9, 0, 0, 4}};
  platform::ScopedClock scopedClock{&clock};
  xm_test::EntryRun run;
};

TEST_F(TodayInYear, EntryByDateProposesADayOfTheFilesYear) {
  std::string proposed;
  auto* doc = OpenEntryByDate(&proposed);
  EXPECT_EQ(proposed, "2026-02-28");
  EXPECT_TRUE(run.messages.shown.empty()) << run.messages.shown.back().text;
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_strDate, "20260228");
}

// A business year from 26 December 2025 to 25 December 2026: on 28
// December 2025 the entry by date proposes that day, which lies in the
// year, rather than 28 December 2026, which does not.
TEST_F(TodayInYear, EntryByDateProposesTheDayInABusinessYearFromDecember) {
  BusinessYearFromDecember();
  std::string proposed;
  auto* doc = OpenEntryByDate(&proposed);
  EXPECT_EQ(proposed, "2025-12-28");
  EXPECT_TRUE(run.messages.shown.empty()) << run.messages.shown.back().text;
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_strDate, "20251228");
}

// The same year holds two Decembers: on 28 December 2025 the entry by
// account proposes December 2025, the month of the day, not December 2026.
TEST_F(TodayInYear, EntryByAccountProposesTheMonthOfTheDayInABusinessYearFromDecember) {
  BusinessYearFromDecember();
  std::string proposed;
  qzprog::WhenShownClosing<CEntryByAccountDlg>([&](CEntryByAccountDlg* dlg) {
    proposed = dlg->GetDlgItemText(CEntryByAccountDlg::IDC_YEAR) + "-" +
               dlg->GetDlgItemText(CEntryByAccountDlg::IDC_MONTH);
    QTest::keyClicks(dlg->GetDlgItem(CEntryByAccountDlg::IDC_ACCOUNT), "1");
    qzprog::Click(dlg, CEntryByAccountDlg::IDC_OPEN);
  });
  auto* doc = dynamic_cast<CQzlvDoc1*>(run.ledger.OpenEntry(120, 0, {}));
  EXPECT_EQ(proposed, "2025-12");
  EXPECT_TRUE(run.messages.shown.empty()) << run.messages.shown.back().text;
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_strMonth, "202512");
}

// Entry by date opened as the year turns proposes one day, the old year's
// last or the new year's first, never the month of one and the day of the
// other (31 January, 1 December).
TEST_F(TodayInYear, EntryByDateProposesOneDayAsTheYearTurns) {
  platform::TurningClock turn({2025, 12, 31, 23, 59, 59, 3}, {2026, 1, 1, 0, 0, 0, 4}, true);
  platform::setClock(&turn);
  std::string proposed;
  CQzlvDoc2* doc = OpenEntryByDate(&proposed);
  platform::setClock(&clock);
  EXPECT_TRUE(proposed == "2026-12-31" || proposed == "2026-01-01") << proposed;
  EXPECT_NE(doc, nullptr);
}

TEST_F(TodayInYear, NewRateProposesADayOfTheFilesYear) {
  platform::db::Database* db = run.app->GetYearDatabase();
  CQzCurrencyDlg dlg(db);
  dlg.show();
  QApplication::processEvents();
  ASSERT_GE(dlg.m_pCurrencies->SelectNumber("0001"), 0);
  QApplication::processEvents();
  std::vector<std::string> proposed;
  dlg.m_pRates->m_fnRunEdit = [&](CRateDlg& d) {
    d.show();
    if (!proposed.empty()) {  // the add loop asks again: enough
      d.reject();
      return d.result();
    }
    proposed = {d.GetDlgItemText(CRateDlg::IDC_YEAR), d.GetDlgItemText(CRateDlg::IDC_MONTH),
                d.GetDlgItemText(CRateDlg::IDC_DAY)};
    d.SetDlgItemText(CRateDlg::IDC_BASE, "720");
    d.OnOK();
    return d.result();
  };
  dlg.m_pRates->OnNewItem();
  EXPECT_EQ(proposed, (std::vector<std::string>{"2026", "02", "28"}));
  EXPECT_TRUE(run.messages.shown.empty()) << run.messages.shown.back().text;
  EXPECT_EQ(xm_test::Rows(*db, "Select WNO,T,MY1,MY2 From Wbr"),
            std::vector<std::string>{"0001|20260228|100.0|720.0"});
  dlg.close();
}

}  // namespace xm_today_in_year
