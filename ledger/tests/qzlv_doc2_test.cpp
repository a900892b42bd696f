// Entry by date without windows: the operator's rows of a day, the variant
// that follows the accounts, moving to another date, and the save.
#include <gtest/gtest.h>

#include "forms/tests/other_writer.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

class Doc2Test : public xm_test::EntryDocTest {
 protected:
  void SetUp() override {
    EntryDocTest::SetUp();
    Exec(db, {Account("1", "现金"), Account("2", "银行"), Account("2-1", "美元户", "0", "2", "1"),
              "Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
              "'20260310','0',1,'','他人','1',1,9,0,'4','03','103','0','0')",
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
              "'20260311','0',1,'','结汇','2-1',1,720,100,'4','03','102','0','0')"});
  }
  void Open(CQzlvDoc2& doc, const std::string& date) { xm_test::OpenEntryByDate(doc, db, date); }
};

TEST_F(Doc2Test, DayVariantsAndSave) {
  CQzlvDoc2 doc;
  Open(doc, "20260310");
  // Another operator's row of the day is not shown.
  ASSERT_EQ(doc.m_arRows.size(), 1u);
  EXPECT_EQ(Cell(doc, 0, CQzlvDoc2::kAccount), "");
  EXPECT_EQ(doc.m_entry.nForm, 0);
  EXPECT_EQ(doc.FindShownColumn(CQzlvDoc2::kName), -1);  // hidden by default
  EXPECT_EQ(doc.m_strDateText, "2026 年 03 月 10 日");

  // A day with a currency account shows the quantity columns.
  doc.GoToDate("20260311");
  EXPECT_EQ(doc.m_entry.nForm, 1);
  ASSERT_EQ(doc.m_arRows.size(), 1u);
  EXPECT_EQ(Cell(doc, 0, CQzlvDoc2::kQuantity), "100");
  EXPECT_EQ(Cell(doc, 0, CQzlvDoc2::kRate), "7.2");
  EXPECT_EQ(doc.m_arRows[0][static_cast<std::size_t>(doc.m_nColNum + CQzlvDoc2::kExtraName)],
            "银行/美元户");

  // Back to the other day: no quantity columns; a row is added and saved.
  doc.GoToDate("20260310");
  EXPECT_EQ(doc.m_entry.nForm, 0);
  Cell(doc, 0, CQzlvDoc2::kAccount) = "1";
  Cell(doc, 0, CQzlvDoc2::kSummary) = "付款";
  Cell(doc, 0, CQzlvDoc2::kVoucher) = "7";
  Cell(doc, 0, CQzlvDoc2::kCredit) = "40";
  doc.AppendBlankRow();
  Cell(doc, 1, CQzlvDoc2::kAccount) = "2";  // has sub-accounts: the save is refused
  Cell(doc, 1, CQzlvDoc2::kDebit) = "5";
  EXPECT_FALSE(doc.SaveData(0));
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_NE(messages.shown.back().text.find("第2行"), std::string::npos);
  EXPECT_EQ(Rows(db, "Select Count(*) From PX Where T='20260310'"), (std::vector<std::string>{"1"}));
  Cell(doc, 1, CQzlvDoc2::kAccount) = "2-1";
  Cell(doc, 1, CQzlvDoc2::kDebit) = "";
  ASSERT_TRUE(doc.SaveData(0));
  EXPECT_EQ(Cell(doc, 0, CQzlvDoc2::kVoucher), "0007");
  EXPECT_EQ(Rows(db, "Select KNO,DZ,F,MY,OPNO From PX Where T='20260310' Order By OPNO"),
            (std::vector<std::string>{"1|0007|-1|40.0|102", "1||1|9.0|103"}));
  EXPECT_EQ(app.logRows.back().second, "修改：2026 年 03 月 10 日的账簿记录");
}

// Without the quantity columns a currency row's quantity, kept in its hidden
// cell, is saved; another row's hidden quantity is not.
TEST_F(Doc2Test, HiddenQuantityOfACurrencyRowIsSaved) {
  CQzlvDoc2 doc;
  Open(doc, "20260311");
  ASSERT_EQ(doc.m_entry.nForm, 1);
  // The layout without quantity columns, the rows kept as the view switches.
  const auto kept = doc.GridToRows();
  doc.m_entry.nForm = 0;
  doc.LoadTemplate();
  doc.FillRows(kept);
  ASSERT_EQ(doc.FindShownColumn(CQzlvDoc2::kQuantity), -1);
  ASSERT_EQ(doc.m_arRows.size(), 1u);
  doc.AppendBlankRow();
  Cell(doc, 1, CQzlvDoc2::kAccount) = "1";
  Cell(doc, 1, CQzlvDoc2::kDebit) = "3";
  doc.m_arRows[1][static_cast<std::size_t>(doc.m_nColNum + CQzlvDoc2::kExtraKind)] = "0";
  doc.m_arRows[1][static_cast<std::size_t>(doc.m_nColNum + CQzlvDoc2::kExtraQuantity)] = "5";
  ASSERT_TRUE(doc.SaveData(0));
  EXPECT_EQ(Rows(db, "Select KNO,F,MY,NU From PX Where T='20260311' And OPNO='102' Order By KNO"),
            (std::vector<std::string>{"1|1|3.0|0.0", "2-1|1|720.0|100.0"}));
  // The hidden cells stay as they were.
  EXPECT_EQ(doc.m_arRows[1][static_cast<std::size_t>(doc.m_nColNum + CQzlvDoc2::kExtraQuantity)], "5");
}

// An account on several rows of a day is read once per load, but every load
// and every save reads it afresh: a name or kind changed elsewhere shows at
// the next load, and an account deleted since the last load refuses the save.
TEST_F(Doc2Test, AccountsAreReadAfreshAtEveryLoadAndSave) {
  Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
            "'20260311','0',2,'','结汇','2-1',1,360,50,'4','03','102','0','0')"});
  CQzlvDoc2 doc;
  Open(doc, "20260311");
  const auto name = [&doc](std::size_t row) {
    return doc.m_arRows[row][static_cast<std::size_t>(doc.m_nColNum + CQzlvDoc2::kExtraName)];
  };
  ASSERT_EQ(doc.m_arRows.size(), 2u);
  EXPECT_EQ(name(0), "银行/美元户");
  EXPECT_EQ(name(1), "银行/美元户");
  Exec(db, {"Update XM Set NA='外币户' Where KNO='2-1'", "Update XM Set NA='存款' Where KNO='2'"});
  doc.LoadRows();
  EXPECT_EQ(name(0), "存款/外币户");
  EXPECT_EQ(name(1), "存款/外币户");
  Exec(db, {"Delete From XM Where KNO='2-1'"});
  messages.shown.clear();
  doc.setModifiedFlag(true);
  EXPECT_FALSE(doc.SaveData(0));
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_NE(messages.shown.back().text.find("账户“2-1”"), std::string::npos);
  EXPECT_EQ(Rows(db, "Select Count(*) From PX Where T='20260311'"),
            (std::vector<std::string>{"2"}));
}

// Accounts deleted or given sub-accounts by another program while the save
// waits for the file: the rows are not stored under them, the grid stays,
// and a save after the accounts are put right goes through.
TEST_F(Doc2Test, ASaveUnderAnAccountChangedMeanwhileIsRefused) {
  // Opened shared, as the program opens its year file.
  db.close();
  ASSERT_TRUE(OpenDaoDatabase(&db, dir.file("2026.lvd")));
  Exec(db, {Account("3", "应收")});
  CQzlvDoc2 doc;
  Open(doc, "20260312");
  Cell(doc, 0, CQzlvDoc2::kAccount) = "1";
  Cell(doc, 0, CQzlvDoc2::kDebit) = "40";
  doc.AppendBlankRow();
  Cell(doc, 1, CQzlvDoc2::kAccount) = "3";
  Cell(doc, 1, CQzlvDoc2::kCredit) = "40";
  platform::db::Database other;
  ASSERT_TRUE(OpenDaoDatabase(&other, dir.file("2026.lvd")));
  const std::string day = "Select KNO,F,MY From PX Where T='20260312' Order By RN";
  struct Change {
    const char* what;
    std::string sql, undo;
    const char* account;
  } changes[] = {{"sub-account", Account("1-1", "零钱"), "Delete From XM Where KNO='1-1'", "1"},
                 {"deleted", "Delete From XM Where KNO='3'", Account("3", "应收"), "3"}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    other.beginTrans();
    other.execute(c.sql);
    const auto grid = doc.m_arRows;
    messages.shown.clear();
    {
      formtest::OtherWriter writer(db, other);
      EXPECT_FALSE(doc.SaveData(0));
      EXPECT_GT(writer.waits, 0);
    }
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.back().text.find(std::string("账户“") + c.account + "”"),
              std::string::npos);
    EXPECT_EQ(doc.m_arRows, grid);
    EXPECT_TRUE(Rows(db, day).empty());
    Exec(db, {c.undo});
  }
  EXPECT_TRUE(doc.SaveData(0));
  EXPECT_EQ(Rows(db, day), (std::vector<std::string>{"1|1|40.0", "3|-1|40.0"}));
}

}  // namespace
