// The ledger formula functions on sums of large amounts: the figures read as
// the books show them, whatever bits the floating-point sum leaves.
#include <gtest/gtest.h>

#include "ledger/tests/xm_functions_fixture.h"

namespace xm_functions_sums_test {

using xm_test::Account;
using xm_test::Exec;
using xm_test::Record;

class XmFunctionSums : public xm_test::FunctionsTest {
 protected:
  XmFunctionSums() : FunctionsTest("xm-function-sums", "2026.lvd") {}
  void SetUp() override {
    FunctionsTest::SetUp();
    Exec(db, {Account("5", "银行"), Account("6", "存款"), Account("6-1", "甲", "0", "1", "件"),
              Account("6-2", "乙")});
    Exec(db, {
                 // Account 5 ends month 1 at zero; its sum in date order is 1.19e-7.
                 Record("20260105", "0", 1, "5", 1, 1000000000.10),
                 Record("20260106", "0", 2, "5", 1, 0.20),
                 Record("20260107", "0", 3, "5", -1, 1000000000.30),
                 // 6-1 too (a sum of 9.5e-7), with quantities; 6-2 holds a credit
                 // balance of 2.5 after large turnovers.
                 Record("20260105", "0", 1, "6-1", 1, 5000000000.10, 1.5),
                 Record("20260106", "0", 2, "6-1", 1, 0.10, 0.25),
                 Record("20260107", "0", 3, "6-1", -1, 5000000000.20, 1.75),
                 Record("20260105", "0", 1, "6-2", -1, 5000000000.10),
                 Record("20260106", "0", 2, "6-2", -1, 2.60),
                 Record("20260107", "0", 3, "6-2", 1, 5000000000.20),
             });
  }
};

// A balance that is zero reads "0" (not an empty text, nor 0.000001 on either
// side), and the other figures keep their cents.
TEST_F(XmFunctionSums, ZeroBalancesAfterLargeAmountsReadZero) {
  const struct {
    const char* formula;
    const char* value;
  } cases[] = {
      {"xmyjm(5,1)", "0"},
      {"xmydm(5,1)", "0"},
      {"xmnj(5,1)", "0"},
      {"xmyjc(5,2)", "0"},
      {"xmyjm(6-1,1)", "0"},
      {"xmydm(6-1,1)", "0"},
      {"xmnd(6-1,1)", "0"},
      {"xmyjm(5;6-1,1)", "0"},
      {"xmydm(6,1)", "2.5"},
      {"xmyjm(6,1)", "-2.5"},
      {"xmtdm(6,1)", "2.5"},
      {"xmtjm(6,1)", "0"},
      {"xmtdm(5;6-1,1)", "0"},
      {"xmfj(5,1)", "1000000000.3"},
      {"xmfd(6,1)", "10000000002.9"},
      {"xmyjm(5,1)+1", "1"},
      // Quantities keep their own decimals.
      {"xmY(6-1,1)", "0"},
      {"xmFJ(6-1,1)", "1.75"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.formula), c.value) << c.formula;
}

}  // namespace xm_functions_sums_test
