// The ledger formula functions over records whose amounts another program
// left empty (NULL): such amounts count as nothing.
#include <gtest/gtest.h>

#include "ledger/tests/xm_functions_fixture.h"

namespace xm_null_test {

class XmFunctionsNull : public xm_test::FunctionsTest {
 protected:
  // The figures are read whatever the type of their value.
  XmFunctionsNull() : FunctionsTest("xm-functions-null", "2026.lvd") { markNonNumbers = false; }
  void SetUp() override {
    FunctionsTest::SetUp();
    xm_test::Exec(db, {
                          xm_test::Account("1", "资产"),
                          xm_test::Account("1-1", "现金"),
                          xm_test::Account("2", "负债"),
                          xm_test::Account("3", "其他"),
                          // 1-1: one amount and one empty row on the other side.
                          xm_test::Record("20260110", "1", 1, "1-1", 1, 100, 5),
                          xm_test::Record("20260111", "1", 2, "1-1", -1, 0),
                          // 2: only empty rows, on both sides.
                          xm_test::Record("20260112", "1", 3, "2", -1, 0),
                          xm_test::Record("20260113", "1", 4, "2", 1, 0),
                          // 3: an empty row under a code that is not all digits.
                          xm_test::Record("20260114", "1", 5, "3-a", -1, 0),
                          "Update PX Set MY=NULL,NU=NULL Where RN>1",
                      });
  }
};

TEST_F(XmFunctionsNull, EmptyAmountsCountAsNothing) {
  const struct {
    const char* formula;
    const char* value;
  } cases[] = {
      // Turnovers and balances of an account whose counted rows are all empty.
      {"xmfj(2,1)", "0"},
      {"xmfd(2,1)", "0"},
      {"xmn(2,1)", "0"},
      {"xmnd(2,1)", "0"},
      {"xmyjm(2,1)", "0"},
      {"xmydm(2,1)", "0"},
      {"xmydc(2,2)", "0"},
      {"xmFJ(2,1)", "0"},
      {"xmYD(2,1)", "0"},
      // Totals over single accounts, with codes of digits and otherwise.
      {"xmtjm(2,1)", "0"},
      {"xmtdm(2,1)", "0"},
      {"xmtdm(3,1)", "0"},
      {"xmtdc(3,2)", "0"},
      {"xmTDM(3,1)", "0"},
      // An empty row beside an amount leaves the amount.
      {"xmfj(1,1)", "100"},
      {"xmfd(1,1)", "0"},
      {"xmyjm(1,1)", "100"},
      {"xmFD(1,1)", "0"},
      {"xmY(1,1)", "5"},
      {"xmtjm(1,1)", "100"},
      {"xmtjm(\"1*\",1)", "100"},
      {"xmyjm(1;2;3,1)", "100"},
      {"xmfj(1,1)+xmfd(2,1)", "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.formula), c.value) << c.formula;
}

}  // namespace xm_null_test
