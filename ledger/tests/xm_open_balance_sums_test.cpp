// The opening-balance sums of the account list: each opening row counts on
// the first listed account that is its code or a part of it ending before a
// "-", on a small chart with awkward codes and on one of thousands of
// accounts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_open_balance.h"
#include "ledger/zw_subt.h"
#include "platform/db/prepared_statement.h"

using xm_test::Exec;
using xm_test::Record;

namespace {

class OpenBalanceSumsTest : public xm_test::YearFileTest {
 protected:
  OpenBalanceSumsTest() : YearFileTest("xm-open-sums") {}
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true)); }

  static std::vector<CZwSubt> Listed(const std::vector<std::string>& codes) {
    std::vector<CZwSubt> out;
    for (const std::string& code : codes) {
      out.emplace_back();
      out.back().KNO() = code;
      out.back().FZ() = "1";
    }
    return out;
  }
  std::vector<double> Amounts(const std::string& parent, std::vector<CZwSubt> listed) {
    std::vector<COpenBalance> sums;
    COpenBalance(0).LoadAll(parent, listed, sums, &db);
    std::vector<double> out;
    for (const COpenBalance& b : sums) out.push_back(b.m_dAmount);
    return out;
  }
};

TEST_F(OpenBalanceSumsTest, EachRowCountsOnTheFirstListedAccountThatHoldsIt) {
  auto opening = [](const std::string& code, int f, double my) {
    return Record("20260101", "", 0, code, f, my);
  };
  Exec(db, {opening("1-2-1", 1, 1), opening("1-3", 1, 2), opening("1", 1, 4), opening("10-1", 1, 8),
            opening("1-2", -1, 16), opening("100", 1, 32), opening("3-1-1", 1, 64),
            opening("3-5  ", 1, 128), opening("2-1", 1, 256),
            // A booked record is no opening row.
            Record("20260105", "0", 1, "3-1-1", 1, 512)});
  struct Case {
    const char* parent;
    std::vector<std::string> listed;
    std::vector<double> amounts;
  };
  const Case cases[] = {
      // "1-2" is listed before "1" and takes its rows; "10" is not a part of
      // "1"; the second "1" gets nothing; "100" and "2-1" have no account.
      {"", {"1-2", "1", "10", "1", "3"}, {1 - 16, 2 + 4, 8, 0, 64 + 128}},
      {"", {"1", "1-2", "10"}, {1 + 2 + 4 - 16, 0, 8}},
      {"", {}, {}},
      // Below a parent the parent's own row belongs to none of its
      // sub-accounts.
      {"1", {"1-2", "1-3", "1-4"}, {1 - 16, 2, 0}},
      {"3", {"3-1", "3-5"}, {64, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("parent '") + c.parent + "', first " +
                 (c.listed.empty() ? "none" : c.listed[0]));
    EXPECT_EQ(Amounts(c.parent, Listed(c.listed)), c.amounts);
  }
}

// A chart of 12,000 top-level accounts, each with two sub-accounts holding
// opening rows of both sides, the list showing them in code order.
TEST_F(OpenBalanceSumsTest, ThousandsOfTopLevelAccounts) {
  constexpr int kAccounts = 12000;
  {
    platform::db::Transaction tx(db);
    platform::db::PreparedStatement insert(
        db,
        "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
        "Values('20260101','',0,'','期 初 余 额',?,?,?,?,'4','01','101','0','0')");
    for (int i = 0; i < kAccounts; ++i)
      for (int j = 1; j <= 2; ++j) {
        insert.bind(1, StrFormat("%d-%d", 10000 + i, j));
        insert.bind(2, j == 1 ? 1 : -1);
        insert.bind(3, (i % 97) * j + 0.25);
        insert.bind(4, j);
        insert.execute();
      }
    tx.commit();
  }
  std::vector<std::string> codes;
  for (int i = 0; i < kAccounts; ++i) codes.push_back(StrFormat("%d", 10000 + i));
  std::vector<CZwSubt> listed = Listed(codes);
  std::vector<COpenBalance> sums;
  COpenBalance(0).LoadAll("", listed, sums, &db);
  ASSERT_EQ(sums.size(), codes.size());
  // Each account: (i % 97) + 0.25 debit, 2 * (i % 97) + 0.25 credit.
  XmBalanceTotals totals;
  double credit = 0;
  int wrong = 0;
  for (int i = 0; i < kAccounts; ++i) {
    if (sums[i].m_dAmount != -(i % 97) || sums[i].m_dQuantity != -1) ++wrong;
    totals.Add(sums[i]);
    credit += i % 97;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(totals.DebitText(), FormatNumber(0, 17, 2, 2, 1));
  EXPECT_EQ(totals.CreditText(), FormatNumber(credit, 17, 2, 2, 1));
  EXPECT_EQ(totals.DifferenceText(), FormatNumber(-credit, 17, 2, 2, 1));
}

}  // namespace
