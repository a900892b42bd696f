// The accountant-versus-cashier check of accounts in the tens of billions
// emptied to the cent: the balances are sums of amounts with cents whose
// last bits (90000000000.01 + 0.01 - 90000000000.02 is not 0 in binary) must
// not put a balance shown as nothing on a side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/tests/books_fixture.h"
#include "books/zw_xm_desh_doc.h"
#include "foundation/qz_app_fake.h"
#include "ledger/xm_data_type.h"
#include "ledger/zw_subt.h"

namespace {

using books_test::Rec;

// A row of P0: date, voucher number (empty for an opening row), account,
// direction and amount.
std::string P0(const std::string& date, const std::string& voucher, int rn, const std::string& code,
               int f, double my) {
  return "Insert Into P0(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" + SqlQuote(date) +
         "," + SqlQuote(voucher) + "," + std::to_string(rn) + ",'','x'," + SqlQuote(code) + "," +
         std::to_string(f) + "," + std::to_string(my) + ",0,'4'," + SqlQuote(date.substr(4, 2)) +
         ",'101','0','0')";
}

class CashCheckLargeAmounts : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    app.yearDb = &db;
    app.year = 2026;
    books_test::CreateDoubleEntryTables(db);
    Accounts({books_test::Account("2", "现金")});
  }

  FakeQzApp app;
  ScopedQzApp scope{&app};
};

TEST_F(CashCheckLargeAmounts, BalancesEmptiedToTheCentAreLevel) {
  const double big = 90000000000.01, out = 90000000000.02;
  xm_test::Exec(db, {"Insert Into Subt(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,K2,K3,K4) "
                     "Values('1','银行存款',1,'0','0','','0',0,0,'','','','','')",
                     P0("20260101", "", 1, "1", 1, big), P0("20260105", "1", 2, "1", 1, 0.01),
                     P0("20260120", "2", 3, "1", -1, out)});
  Add({{"20260101", "", "2", 1, big, 0, "期初"},
       {"20260105", "2", "2", 1, 0.01, 0, "利息", "1"},
       {"20260120", "2", "2", -1, out, 0, "划出", "2"}});
  CZwXmDeshDoc doc;
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  doc.m_nFlag = 131;
  doc.MakeTitle();
  doc.LoadTemplate();
  doc.SetParameters("01", "1", "2", 1, 1, 0);
  doc.LoadRows();
  ASSERT_GE(doc.m_arRows.size(), 2u);
  auto text = [&](std::size_t r) {
    std::string line;
    for (int code : {CZwXmDeshDoc::kSummary0, CZwXmDeshDoc::kSide0, CZwXmDeshDoc::kAmount0,
                     CZwXmDeshDoc::kSummary1, CZwXmDeshDoc::kSide1, CZwXmDeshDoc::kAmount1})
      line += doc.m_arRows[r][static_cast<std::size_t>(doc.FindShownColumn(code))] + "|";
    return line;
  };
  EXPECT_EQ(text(0), "  期初余额|借|90000000000.01|  期初余额|借|90000000000.01|");
  EXPECT_EQ(text(doc.m_arRows.size() - 1), "  期末余额|平||  期末余额|平||");
}

}  // namespace
