// The year-end carry of balances into a new year file holding records
// another program wrote without a reconciliation mark or row number.
#include <gtest/gtest.h>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_carry.h"

namespace xm_carry_peer_test {

using xm_test::Account;
using xm_test::Exec;
using xm_test::Record;
using xm_test::Rows;

// Last year's file and the new year's, both made by the program, with the
// messages recorded.
class XmCarryPeerRows : public ::testing::Test {
 protected:
  void SetUp() override {
    xm_test::MakeYearFile(source, dir.file("2025.lvd"), 2025);
    xm_test::MakeYearFile(target, dir.file("2026.lvd"), 2026);
  }
  qztest::TempDir dir{"xm-carry-peer"};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService messageScope{&messages};
  platform::db::Database source, target;
};

// The carried balance replaces the account's opening rows only (no mark and
// row number 0 or none). Records of the new year with a row number are
// booked records whatever their mark, and stay.
TEST_F(XmCarryPeerRows, BookedRecordsWithoutAMarkStayInTheNewYear) {
  Exec(source, {Account("1", "现金"), Record("20250101", "", 0, "1", 1, 200),
                Record("20250310", "0", 1, "1", 1, 100)});
  Exec(target, {Account("1", "现金"),
                "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
                "'20260101',NULL,NULL,'','旧期初','1',1,999,0,'4','01','101','0','0')",
                "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
                "'20260105','',3,'','空标记','1',1,8,0,'4','01','101','0','0')",
                "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
                "'20260106',NULL,4,'','无标记','1',-1,5,0,'4','01','101','0','0')"});
  CXmDataType xm;
  ASSERT_TRUE(xm.CarryItem(0, 1, &source, &target, nullptr));
  EXPECT_EQ(Rows(target, "Select MRY,RN,MY From PX Order By T,MRY"),
            (std::vector<std::string>{"上年结转|0|300.0", "空标记|3|8.0", "无标记|4|5.0"}));
}

// An account table another program widened with columns of its own is
// carried with them: the new year's table takes the columns it lacks, and
// every account keeps its values.
TEST_F(XmCarryPeerRows, AccountsWithColumnsOfAnotherProgramAreCarried) {
  Exec(source, {"Alter Table XM Add BANK CHAR(30)", "Alter Table XM Add LIMITS DOUBLE",
                Account("1", "现金"), Account("2", "银行存款"),
                "Update XM Set BANK='工行',LIMITS=5000.5 Where KNO='2'"});
  CXmDataType xm;
  EXPECT_TRUE(xm.CarryItem(0, 0, &source, &target, nullptr));
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_EQ(Rows(target, "Select KNO,NA,BANK,LIMITS From XM Order By KNO"),
            (std::vector<std::string>{"1|现金|<null>|<null>", "2|银行存款|工行|5000.5"}));
}

// A column the copy cannot carry fails the carry with its name, and the new
// year's table is left as it was.
TEST_F(XmCarryPeerRows, AnAccountColumnThatCannotBeCarriedIsNamed) {
  Exec(source, {"Alter Table XM Add BANK CHAR(30)", "Alter Table XM Add OPENED DATETIME",
                Account("1", "现金")});
  CXmDataType xm;
  EXPECT_FALSE(xm.CarryItem(0, 0, &source, &target, nullptr));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "结转单式账科目失败！\n目标账套中没有字段“OPENED”，且该字段的类型无法结转。");
  EXPECT_EQ(Rows(target, "Select Count(*) From XM"), (std::vector<std::string>{"0"}));
  EXPECT_FALSE(target.fieldExists("XM", "BANK"));
}

}  // namespace xm_carry_peer_test
