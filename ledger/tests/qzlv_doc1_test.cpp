// Entry by account and month without windows: the variants and columns,
// other operators' rows, the save with faulty rows refused, the read-only
// document, the parameters and the head and foot texts.
#include <gtest/gtest.h>

#include "ledger/qzlv_doc1.h"
#include "ledger/zw_subt.h"
#include "ledger/tests/ledger_fixture.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

class Doc1Test : public xm_test::EntryDocTest {
 protected:
  void SetUp() override {
    EntryDocTest::SetUp();
    Exec(db, {Account("1", "现金"), Account("2", "美元户", "0", "2", "1"), Account("3", "往来"),
              Account("3-1", "甲"), "Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
              "'20260310','0',1,'0001','他人','1',-1,30,0,'4','03','103','0','0')",
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
              "'20260101','',0,'','期初','1',-1,250,0,'4','01','101','0','0')"});
  }
  void Open(CQzlvDoc1& doc, const std::string& month, const std::string& code) {
    xm_test::OpenEntryByAccount(doc, db, month, code);
  }
};

TEST_F(Doc1Test, RowsOfEveryOperatorAndTheSave) {
  CQzlvDoc1 doc;
  Open(doc, "202603", "1");
  EXPECT_EQ(doc.m_nColNum, 6);
  EXPECT_EQ(doc.FindShownColumn(CQzlvDoc1::kQuantity), -1);
  ASSERT_EQ(doc.m_arRows.size(), 1u);
  EXPECT_TRUE(doc.IsOtherOperatorRow(0));
  EXPECT_EQ(Cell(doc, 0, CQzlvDoc1::kDay), "10");
  EXPECT_EQ(Cell(doc, 0, CQzlvDoc1::kCredit), "30");
  EXPECT_EQ(doc.HeadFootText("月初余额"), "月初：250.00(贷)");
  EXPECT_EQ(doc.HeadFootText("时间"), "2026年3月");
  EXPECT_EQ(doc.HeadFootText("账户名称"), "现金");
  {
    // Without auxiliary accounting the head field shows nothing, not the
    // template's placeholder.
    CQzlvView1 view;
    view.attachDocument(&doc);
    CQzFormHeadNote field;
    field.sNote = "辅助核算";
    field.sWords = "系统生成";
    view.FillHeadNoteValue(nullptr, field);
    EXPECT_EQ(field.sWords, "");
    view.attachDocument(nullptr);
  }

  doc.AppendBlankRow();
  Cell(doc, 1, CQzlvDoc1::kDay) = "5";
  Cell(doc, 1, CQzlvDoc1::kSummary) = "收款";
  Cell(doc, 1, CQzlvDoc1::kVoucher) = "12";
  Cell(doc, 1, CQzlvDoc1::kDebit) = "400";
  doc.AppendBlankRow();  // empty: neither saved nor faulty
  EXPECT_EQ(doc.HeadFootText("月末余额"), "月末：120.00(借)");
  ASSERT_TRUE(doc.SaveData(0));
  EXPECT_EQ(Cell(doc, 1, CQzlvDoc1::kVoucher), "0012");
  EXPECT_EQ(Rows(db, "Select T,DZ,MRY,F,MY,OPNO,RN From PX Where RN>0 Order By OPNO"),
            (std::vector<std::string>{"20260305|0012|收款|1|400.0|102|1",
                                      "20260310|0001|他人|-1|30.0|103|1"}));
  EXPECT_EQ(app.logRows.back(), (std::pair<int, std::string>{202, "修改账户：现金(1)2026年3月的账簿记录"}));

  CQzlvDoc1 again;
  Open(again, "202603", "1");
  ASSERT_EQ(again.m_arRows.size(), 2u);
  EXPECT_EQ(Cell(again, 0, CQzlvDoc1::kSummary), "收款");
  EXPECT_FALSE(again.IsOtherOperatorRow(0));
  EXPECT_TRUE(again.IsOtherOperatorRow(1));
}

// One operator with the same account and month open twice (two windows,
// or two instances): a save over rows that were saved elsewhere since they
// were loaded is refused with what to do, keeps its grid and writes
// nothing; after reloading both saves' rows are kept. Other operators'
// rows, which no save of this operator replaces, do not refuse it.
TEST_F(Doc1Test, ASaveOverRowsChangedSinceLoadingIsRefusedAndKeepsTheGrid) {
  CQzlvDoc1 first, second;
  Open(first, "202603", "1");
  Open(second, "202603", "1");
  auto add = [](CQzlvDoc1& doc, const char* day, const char* summary, const char* debit) {
    doc.AppendBlankRow();
    const std::size_t r = doc.m_arRows.size() - 1;
    Cell(doc, r, CQzlvDoc1::kDay) = day;
    Cell(doc, r, CQzlvDoc1::kSummary) = summary;
    Cell(doc, r, CQzlvDoc1::kDebit) = debit;
  };
  const std::string mine = "Select MRY From PX Where RN>0 And OPNO='102' Order By RN";
  add(first, "5", "甲", "100");
  ASSERT_TRUE(first.SaveData(0));

  add(second, "6", "乙", "200");
  const auto grid = second.m_arRows;
  messages.shown.clear();
  EXPECT_FALSE(second.SaveData(0));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, kXmRowsChangedText);
  EXPECT_NE(messages.shown[0].text.find("重新打开"), std::string::npos);
  EXPECT_EQ(second.m_arRows, grid);
  EXPECT_EQ(Rows(db, mine), (std::vector<std::string>{"甲"}));

  // Reloaded, the grid shows the first window's row; its own row again.
  second.LoadRows();
  ASSERT_EQ(second.m_arRows.size(), 2u);
  add(second, "6", "乙", "200");
  ASSERT_TRUE(second.SaveData(0));
  EXPECT_EQ(Rows(db, mine), (std::vector<std::string>{"甲", "乙"}));

  // The first window has not seen that save: refused too.
  add(first, "7", "丙", "300");
  EXPECT_FALSE(first.SaveData(0));
  EXPECT_EQ(Rows(db, mine), (std::vector<std::string>{"甲", "乙"}));

  // Another operator's row of the month changes nothing of this operator's
  // rows; saving again after one's own save needs no reload.
  Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260311','0',1,'','别人','1',1,5,0,'4','03','104','0','0')"});
  Cell(second, 2, CQzlvDoc1::kSummary) = "乙改";
  ASSERT_TRUE(second.SaveData(0));
  Cell(second, 2, CQzlvDoc1::kDebit) = "250";
  ASSERT_TRUE(second.SaveData(0));
  EXPECT_EQ(Rows(db, mine), (std::vector<std::string>{"甲", "乙改"}));
}

// A record without an operator code (a file from before the operator
// column) is shown as the operator's own; a save replaces it like the
// operator's other rows instead of adding a copy, and a change to it made
// elsewhere since loading refuses the save.
TEST_F(Doc1Test, RowsWithoutAnOperatorCodeAreTheOperatorsOwn) {
  Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260505','0',1,'','旧','1',1,30,0,'4','05','','0','0')",
            "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260506','0',2,'','旧空','1',1,40,0,'4','05',NULL,'0','0')"});
  const std::string may = "Select MRY,MY,OPNO From PX Where T Like '202605%' Order By T,OPNO";
  CQzlvDoc1 doc;
  Open(doc, "202605", "1");
  ASSERT_EQ(doc.m_arRows.size(), 2u);
  EXPECT_FALSE(doc.IsOtherOperatorRow(0));
  EXPECT_FALSE(doc.IsOtherOperatorRow(1));
  for (int save = 0; save < 2; ++save) {
    doc.setModifiedFlag(true);
    ASSERT_TRUE(doc.SaveData(0)) << save;
    EXPECT_EQ(Rows(db, may), (std::vector<std::string>{"旧|30.0|102", "旧空|40.0|102"})) << save;
  }

  CQzlvDoc1 other;
  Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260507','0',1,'','无码','1',1,50,0,'4','05','','0','0')"});
  Open(other, "202605", "1");
  Exec(db, {"Update PX Set MY=55 Where MRY='无码'"});
  messages.shown.clear();
  EXPECT_FALSE(other.SaveData(0));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, kXmRowsChangedText);
  EXPECT_EQ(Rows(db, "Select MY,OPNO From PX Where MRY='无码'"), (std::vector<std::string>{"55.0|"}));
}

// The account is re-coded or given a sub-account while its month is open:
// the save is refused with the reason, writes nothing and keeps the grid.
TEST_F(Doc1Test, ASaveUnderAnAccountThatCanNoLongerBeEnteredIsRefused) {
  auto type = [this](CQzlvDoc1& doc) {
    Cell(doc, 0, CQzlvDoc1::kDay) = "5";
    Cell(doc, 0, CQzlvDoc1::kSummary) = "收款";
    Cell(doc, 0, CQzlvDoc1::kDebit) = "400";
  };
  const std::string may = "Select KNO,MY From PX Where T Like '202605%'";
  CQzlvDoc1 renamed, parent;
  Open(renamed, "202605", "1");
  Open(parent, "202605", "3-1");
  type(renamed);
  type(parent);

  CZwSubt old;
  old.KNO() = "1";
  ASSERT_EQ(old.Select(&db, 0, 0), 1);
  CZwSubt changed(old);
  changed.KNO() = "7";
  ASSERT_TRUE(changed.Modify(&db, old, true));
  Exec(db, {Account("3-1-1", "乙")});

  for (CQzlvDoc1* doc : {&renamed, &parent}) {
    const auto grid = doc->m_arRows;
    messages.shown.clear();
    EXPECT_FALSE(doc->SaveData(0)) << doc->m_strAccount;
    ASSERT_EQ(messages.shown.size(), 1u) << doc->m_strAccount;
    EXPECT_EQ(messages.shown[0].text, "账户“" + doc->m_strAccount + "”不存在或还有子账户");
    EXPECT_EQ(doc->m_arRows, grid);
  }
  EXPECT_TRUE(Rows(db, may).empty());

  // The account as it stands can be saved under.
  Exec(db, {"Delete From XM Where KNO='3-1-1'"});
  messages.shown.clear();
  EXPECT_TRUE(parent.SaveData(0));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Rows(db, may), (std::vector<std::string>{"3-1|400.0"}));
}

TEST_F(Doc1Test, FaultyDayRefusesTheSaveAndMarksTheRow) {
  CQzlvDoc1 doc;
  Open(doc, "202604", "1");
  ASSERT_EQ(doc.m_arRows.size(), 1u);  // one blank row
  EXPECT_FALSE(doc.IsValidDay("31"));
  EXPECT_TRUE(doc.IsValidDay("30"));
  Cell(doc, 0, CQzlvDoc1::kDay) = "31";
  Cell(doc, 0, CQzlvDoc1::kSummary) = "错日";
  Cell(doc, 0, CQzlvDoc1::kDebit) = "5";
  EXPECT_FALSE(doc.SaveData(0));
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_NE(messages.shown.back().text.find("第1行"), std::string::npos);
  EXPECT_TRUE(XmIsFlagged(doc.m_arRowMark[0], doc.FindShownColumn(CQzlvDoc1::kDay)));
  EXPECT_TRUE(Rows(db, "Select * From PX Where T Like '202604%'").empty());
}

TEST_F(Doc1Test, CurrencyVariantAndReadOnly) {
  CQzlvDoc1 doc;
  Open(doc, "202606", "2");
  EXPECT_EQ(doc.m_entry.nForm, 2);
  EXPECT_EQ(doc.m_nColNum, 8);
  EXPECT_GE(doc.FindShownColumn(CQzlvDoc1::kRate), 0);
  EXPECT_EQ(doc.HeadFootText("辅助核算"), "美元");

  // Without the right of data entry nothing is saved.
  app.allPowers = false;
  app.powers = "0201";
  CQzlvDoc1 readOnly;
  Open(readOnly, "202603", "1");
  EXPECT_TRUE(readOnly.m_bReadOnly);
  readOnly.AppendBlankRow();
  Cell(readOnly, 1, CQzlvDoc1::kDay) = "6";
  Cell(readOnly, 1, CQzlvDoc1::kDebit) = "9";
  const std::size_t before = Rows(db, "Select * From PX").size();
  readOnly.SaveData(0);
  ASSERT_FALSE(messages.shown.empty());
  // The refusal names the missing right.
  EXPECT_EQ(messages.shown.back().text, "该文档是只读的，不能存盘！\n您没有操作权限（0213）！");
  EXPECT_EQ(Rows(db, "Select * From PX").size(), before);
}

TEST_F(Doc1Test, Parameters) {
  CQzlvDoc1 doc;
  doc.m_pDatabase = &db;
  doc.MakeTitle();
  EXPECT_FALSE(doc.SetParameters({"202613", "1"}));
  EXPECT_FALSE(doc.SetParameters({"202400", "1"}));
  EXPECT_FALSE(doc.SetParameters({"202603", "3"}));  // has sub-accounts
  EXPECT_FALSE(doc.SetParameters({"202603"}));
  EXPECT_TRUE(doc.SetParameters({"202512", "3-1"}));
  EXPECT_EQ(doc.m_strMonth, "202512");
}

}  // namespace
