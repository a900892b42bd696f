// The ledger formula functions with account lists that name no account:
// a code never set up, or one pasted with full-width digits, is refused with
// a message instead of reading as a zero balance.
#include <gtest/gtest.h>

#include "ledger/tests/xm_functions_fixture.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Record;

namespace {

class XmFunctionsCodes : public xm_test::FunctionsTest {
 protected:
  XmFunctionsCodes() : FunctionsTest("xm-functions-codes", "2026.lvd") {}
  void SetUp() override {
    FunctionsTest::SetUp();
    Exec(db, {Account("1", "资产"), Account("1-1", "现金"), Account("1-1-1", "零用"),
              Account("1-2", "借款"), Account("2", "负债"), Account("3", "未用")});
    Exec(db,
         {
             Record("20260101", "", 0, "1-1-1", 1, 1000),
             Record("20260110", "0", 1, "1-1-1", 1, 200),
             Record("20260131", "2", 2, "1-2", -1, 300), Record("20260228", "0", 1, "2", -1, 100),
             Record("20260301", "0", 1, "41", 1, 7),  // a record whose account is not in the chart
         });
  }

  // The message of a formula that fails.
  std::string Message(const std::string& formula) {
    CCaculateChild calc;
    calc.m_vars.Add(CQzVarItem("#z", "\"" + path + "\"", 5, ""));
    calc.m_vars.Add(CQzVarItem("#y", "1", 4, ""));
    std::string value;
    int type = 0;
    if (calc.Calculate(value, type, formula)) return "value " + value;
    int code = 0, pos = 0;
    std::string text;
    calc.GetErrorText(code, text, pos);
    return text;
  }
};

TEST_F(XmFunctionsCodes, ListsNamingNoAccountAreRefused) {
  const struct {
    const char* formula;
    const char* value;
  } cases[] = {
      // No such account, in every form of function and code.
      {"xmfj(9,1)", "error -216"},
      {"xmyjm(\"9\",2)", "error -216"},
      {"xmY(1-3,2)", "error -216"},
      {"xmtdm(9,2)", "error -216"},
      {"xmfj(a,1)", "error -216"},
      // Full-width digits pasted, written bare or quoted.
      {"xmfj(１,1)", "error -216"},
      {"xmyjm(\"１-１\",2)", "error -216"},
      // Accounts that exist read their figures, with or without records.
      {"xmyjm(3,2)", "0"},
      {"xmtjm(3,2)", "0"},
      {"xmfj(1,1)", "200"},
      {"xmfj(\"1-1 \",1)", "200"},
      {"xmfj(\"1;9\",1)", "200"},
      {"xmfj(4*,3)", "7"},
      {"xmyjm(41,3)", "7"},
      // A pattern is a filter: matching nothing, it reads 0.
      {"xmtjc(5*,2)", "0"},
      {"xmfj(\"1-3?;9*\",1)", "0"},
      {"xmydm(1,2)", "-900"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.formula), c.value) << c.formula;
  EXPECT_EQ(Message("xmfj(9,1)"), "账户不存在：9");
  EXPECT_EQ(Message("xmyjm(\"１００１\",2)"), "账户不存在：\"１００１\"");
}

// Another year file read for an account set up only in the open one reads
// 0 there, as a column of last year's figures does for a new account.
TEST_F(XmFunctionsCodes, AccountOfTheOpenYearReadsZeroInAnotherFile) {
  platform::db::Database other;
  const std::string last = dir.file("2025.lvd");
  xm_test::MakeYearFile(other, last, 2025);
  Exec(other, {Account("1", "资产"), Record("20250110", "0", 1, "1", 1, 50)});
  other.close();
  const std::string file = ",\"" + last + "\")";
  EXPECT_EQ(Eval("xmfj(1,1" + file), "50");
  EXPECT_EQ(Eval("xmyjm(3,12" + file), "0");
  EXPECT_EQ(Eval("xmtjm(2,12" + file), "0");
  EXPECT_EQ(Eval("xmfj(9,1" + file), "error -216");
}

}  // namespace
