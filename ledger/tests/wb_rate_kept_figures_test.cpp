// A rate whose amounts hold more decimals than the rate dialog's edits take
// (another program may store 1 = 7.2534): changing its date, or only one of
// its amounts, keeps the amount the user left as shown; a typed amount is
// stored with the 2 decimals the edit takes.
#include <gtest/gtest.h>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/wb_currency.h"
#include "ledger/wb_currency_dlg.h"

using xm_test::Exec;
using xm_test::Rows;

namespace {

class RateKeptFigures : public xm_test::YearFileTest {
 protected:
  RateKeptFigures() : YearFileTest("wb-rate-kept-figures") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.year = 2026;
  }
};

TEST_F(RateKeptFigures, AmountsLeftAsShownKeepTheirStoredDecimals) {
  const struct {
    const char* what;
    const char* day;      // typed
    const char* foreign;  // typed, or nullptr to leave as shown
    const char* base;
    std::vector<std::string> after;  // T|MY1|MY2
  } cases[] = {
      {"date", "15", nullptr, nullptr, {"20260115|1.0|7.2534"}},
      {"base", "01", nullptr, "7.26", {"20260101|1.0|7.26"}},
      {"foreign", "01", "2", nullptr, {"20260101|2.0|7.2534"}},
      {"both typed", "01", "100", "725.34", {"20260101|100.0|725.34"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exec(db, {"Delete From Wbt", "Delete From Wbr",
              "Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
              "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20260101',1,7.2534)"});
    std::vector<CWbrRate> rates;
    ASSERT_EQ(LoadWbrRates("0001", rates, &db), 1);
    CRateDlg dlg(&db, "0001", rates[0], 0);
    dlg.show();
    EXPECT_EQ(dlg.GetDlgItemText(CRateDlg::IDC_FOREIGN), "1.00");
    EXPECT_EQ(dlg.GetDlgItemText(CRateDlg::IDC_BASE), "7.25");
    dlg.SetDlgItemText(CRateDlg::IDC_DAY, c.day);
    if (c.foreign) dlg.SetDlgItemText(CRateDlg::IDC_FOREIGN, c.foreign);
    if (c.base) dlg.SetDlgItemText(CRateDlg::IDC_BASE, c.base);
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), IDOK) << ::testing::PrintToString(messages.texts());
    EXPECT_EQ(Rows(db, "Select T,MY1,MY2 From Wbr"), c.after);
  }
}

}  // namespace
