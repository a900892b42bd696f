// The ledger formula functions through the data-bound evaluator.
#include <gtest/gtest.h>

#include "ledger/tests/xm_functions_fixture.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Record;

namespace {

class XmFunctions : public xm_test::FunctionsTest {
 protected:
  XmFunctions() : FunctionsTest("xm-functions", "f.lvd") {}
  void SetUp() override {
    FunctionsTest::SetUp();
    Exec(db, {Account("1", "资产"), Account("1-1", "现金", "0", "1", "公斤"), Account("1-2", "借款"),
              Account("2", "负债"), Account("3", "其他")});
    Exec(db, {
        Record("20260101", "", 0, "1-1", 1, 1000, 10),  // opening rows
        Record("20260101", "", 0, "2", -1, 500),
        Record("20260110", "0", 1, "1-1", 1, 200, 2),
        Record("20260111", "2", 2, "1-2", -1, 300),
        Record("20260205", "2", 1, "1-1", -1, 50),
        Record("20260206", "1", 2, "1-2", 1, 30, 0, "0"),  // counterpart item: not counted
        Record("20261210", "0", 1, "2", -1, 100),
        Record("20260315", "0", 1, "31", 1, 7),  // not below 3
    });
  }
};

struct FunctionCase {
  const char* formula;
  const char* value;
};

TEST_F(XmFunctions, FormsOverOneFixture) {
  const FunctionCase cases[] = {
      // Turnovers leave out opening rows and counterpart items.
      {"xmfj(1,1)", "200"},
      {"xmf(1,1)", "200"},
      {"xmjf(1)", "200"},  // the months of #y
      {"xmfd(1,1)", "300"},
      {"xmdf(1,\"1:2\")", "350"},
      {"xmn(1,\"1:2\")", "-150"},
      {"xmnd(1,\"1:2\")", "150"},
      // Balances: beginning of a month with its opening rows, end with all
      // months up to it.
      {"xmyjc(1,1)", "1000"},
      {"xmyc(1,2)", "900"},
      {"xmy(1,2)", "850"},
      {"xmyjm(1-1,12)", "1150"},
      {"xmydm(2,12)", "600"},
      {"xmydc(2,1)", "500"},
      // Totals over single accounts.
      {"xmtjm(1,2)", "1150"},
      {"xmtdm(1,2)", "300"},
      {"xmtc(1,1)", "1000"},
      {"xmtdc(2,12)", "500"},
      // Capitals sum quantities.
      {"xmFJ(1,1)", "2"},
      {"xmY(1-1,12)", "12"},
      {"xmNJ(1,1)", "2"},
      {"xmFd(1,1)", "0"},
      // Account lists with wildcards and several codes.
      {"xmfj(\"1-*\",1)", "200"},
      {"xmfd(?-2;2,1)", "300"},
      {"xmyjm(1;2,12)", "250"},
      {"xmfj(3,\"1:12\")", "0"},
      // Errors: two months for a balance, bad month.
      {"xmyjm(1,1;2)", "error -209"},
      {"xmyjm(1,\"1:2\")", "error -208"},
      {"xmfj(1,\"a\")", "error -207"},
      {"xmfj()", "error -11"},
      {"xmfj(1,1,\"\",4)", "error -12"},
  };
  for (const FunctionCase& c : cases) EXPECT_EQ(Eval(c.formula), c.value) << c.formula;
}

// A month outside 1 to 12 is the month error, whatever its number of digits
// (read as text, 100 would take the months 01 to 10) and wherever it stands.
TEST_F(XmFunctions, MonthsOutsideTheYearAreRefused) {
  const char* refused[] = {
      "xmydm(2,100)", "xmyjm(1,100)",      "xmyjc(1,0)",        "xmy(1,13)",
      "xmfj(1,100)",  "xmfj(1,\"1:100\")", "xmfd(1,\"0:2\")",   "xmn(1,\"2;100\")",
      "xmtjm(1,100)", "xmtdc(2,0)",        "xmFJ(1,\"12:13\")", "xmydm(2,\"010\"+\"0\")",
  };
  for (const char* formula : refused) EXPECT_EQ(Eval(formula), "error -207") << formula;
  // A month from #y is held to the same range.
  {
    CCaculateChild calc;
    calc.m_vars.Add(CQzVarItem("#z", "\"" + path + "\"", 5, ""));
    calc.m_vars.Add(CQzVarItem("#y", "100", 4, ""));
    std::string value;
    int type = 0;
    EXPECT_FALSE(calc.Calculate(value, type, "xmydm(2)"));
    EXPECT_EQ(calc.GetErrorCode(), kCalcErrMonth);
  }
  // Months written with a leading zero, the whole year and the last month
  // stay as they were.
  EXPECT_EQ(Eval("xmydm(2,\"012\")"), "600");
  EXPECT_EQ(Eval("xmfd(1,\"01:12\")"), "350");
  EXPECT_EQ(Eval("xmtdm(2,12)"), "600");
}

TEST_F(XmFunctions, NamesTheRuleRejectsAreNotLedgerFunctions) {
  CCaculateChild calc;
  std::string value;
  int type = 0;
  EXPECT_EQ(xm.CallFunction(&calc, "xmq", "1", &value, &type), 0);
  EXPECT_EQ(xm.CallFunction(&calc, "xyz", "1", &value, &type), 0);
  EXPECT_EQ(xm.CallFunction(&calc, "XMfj", "1", &value, &type), 0);
}

}  // namespace
