// The ledger formula functions over records another program wrote without a
// reconciliation mark or row number: they read them as the books do.
#include <gtest/gtest.h>

#include "ledger/tests/xm_functions_fixture.h"

namespace xm_peer_rows_functions_test {

class XmFunctionsPeerRows : public xm_test::FunctionsTest {
 protected:
  XmFunctionsPeerRows() : FunctionsTest("xm-functions-peer-rows", "2026.lvd") {}
  void SetUp() override {
    FunctionsTest::SetUp();
    const std::string insert =
        "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(";
    xm_test::Exec(db, {
                          xm_test::Account("1", "现金"),
                          xm_test::Record("20260101", "", 0, "1", 1, 100),
                          // An opening row without a mark or row number.
                          insert + "'20260101',NULL,NULL,'','','1',1,20,0,'4','01','101','0','0')",
                          // Booked records of February: a blank mark and none.
                          insert + "'20260205','',3,'','','1',1,30,0,'4','02','101','0','0')",
                          insert + "'20260206',NULL,4,'','','1',-1,10,0,'4','02','101','0','0')",
                      });
  }
};

TEST_F(XmFunctionsPeerRows, RowsWithoutAMarkCountByTheBooksRule) {
  const struct {
    const char* formula;
    const char* value;
  } cases[] = {
      {"xmfj(1,2)", "30"},   {"xmfd(1,2)", "10"},   {"xmfj(1,1)", "0"},    {"xmyjc(1,1)", "120"},
      {"xmyjc(1,2)", "120"}, {"xmyjc(1,3)", "140"}, {"xmyjm(1,2)", "140"}, {"xmtjc(1,1)", "120"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.formula), c.value) << c.formula;
}

}  // namespace xm_peer_rows_functions_test
