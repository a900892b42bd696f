// Entry by account and month on an account of a billion: the balances of the
// head and foot are sums of amounts with cents, whose last bits must not show
// a balance that is nothing to the cent as no figure or as on a side.
#include <gtest/gtest.h>

#include "ledger/qzlv_doc1.h"
#include "ledger/tests/ledger_fixture.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Record;

namespace {

class Doc1LargeAmounts : public xm_test::EntryDocTest {};

TEST_F(Doc1LargeAmounts, ABankAccountEmptiedInAMonthShowsZeroAtItsEndAndNextMonth) {
  Exec(db, {Account("1002", "银行存款"), Record("20260101", "", 0, "1002", 1, 1000000000.10),
            Record("20260303", "0", 1, "1002", 1, 0.20),
            Record("20260320", "0", 2, "1002", -1, 1000000000.30)});
  {
    CQzlvDoc1 march;
    xm_test::OpenEntryByAccount(march, db, "202603", "1002");
    EXPECT_EQ(march.HeadFootText("月初余额"), "月初：1,000,000,000.10(借)");
    EXPECT_EQ(march.HeadFootText("月末余额"), "月末：0.00");
  }
  CQzlvDoc1 april;
  xm_test::OpenEntryByAccount(april, db, "202604", "1002");
  EXPECT_EQ(april.HeadFootText("月初余额"), "月初：0.00");
  EXPECT_EQ(april.HeadFootText("月末余额"), "月末：0.00");
}

}  // namespace
