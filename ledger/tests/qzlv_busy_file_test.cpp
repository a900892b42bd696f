// Journal entry while another copy of the program holds the year file whole
// (a long save, a restore). By date, the save waits once and fails as busy,
// without calling the day's accounts missing and without writing; by
// account, a refresh waits once and leaves the window as it was. Once the
// file is free the same save or refresh goes through.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_entry_rows.h"
#include "platform/db/error.h"
#include "testsupport/busy_wait_counter.h"

namespace {

class DateEntryBusy : public xm_test::EntryDocTest {
 protected:
  void SetUp() override {
    EntryDocTest::SetUp();
    for (int i = 1; i <= 8; ++i) {
      const std::string code = std::to_string(i);
      db.execute(xm_test::Account(code, "户" + code));
      db.execute(
          "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260310','0'," +
          code + ",'','甲','" + code + "',1,10,0,'4','03','102','0','0')");
    }
  }
  void TearDown() override {
    if (other.held()) Release();
    EntryDocTest::TearDown();
  }
  // Another copy holds the file whole; each time this connection meets it
  // busy counts as one usual wait (none is slept).
  void Hold() {
    ASSERT_TRUE(other.Hold(db.name()));
    waits = 0;
    testsupport::CountBusyWaits(db.handle(), &waits);
    messages.shown.clear();
  }
  void Release() {
    other.Release();
    db.setBusyTimeout(platform::db::Database::kDefaultBusyTimeoutMs);
  }
  std::vector<std::string> Shown() const { return messages.texts(); }
  testsupport::HeldFile other;
  int waits = 0;
};

TEST_F(DateEntryBusy, TheSaveWaitsOnceAndFailsAsBusy) {
  CQzlvDoc2 doc;
  xm_test::OpenEntryByDate(doc, db, "20260310");
  ASSERT_EQ(doc.m_arRows.size(), 8u);
  Cell(doc, 0, CQzlvDoc2::kDebit) = "450";
  doc.setModifiedFlag(true);
  const auto rows = doc.m_arRows;
  const auto marks = doc.m_arRowMark;

  Hold();
  // The command that runs the save says the error once.
  std::string said;
  try {
    doc.doFileSave();
  } catch (const platform::db::Error& e) {
    EXPECT_TRUE(platform::db::isBusy(e));
    said = e.what();
  }
  EXPECT_EQ(said.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u) << said;
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(Shown().empty());  // no account called missing, no bare SQL
  EXPECT_TRUE(doc.isModified());
  EXPECT_EQ(doc.m_arRows, rows);
  EXPECT_EQ(doc.m_arRowMark, marks);

  // A look-up while typing finds nothing and says the file is busy.
  waits = 0;
  std::string kind;
  EXPECT_FALSE(doc.LookUpAccount("3", &kind, nullptr));
  EXPECT_EQ(waits, 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u);

  // The other copy is done: the same save goes through.
  Release();
  messages.shown.clear();
  EXPECT_TRUE(doc.doFileSave());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(xm_test::Rows(db, "Select KNO,MY From PX Where T='20260310' And KNO='1'"),
            std::vector<std::string>{"1|450.0"});
  EXPECT_EQ(xm_test::Rows(db, "Select Count(*) From PX Where T='20260310'"),
            std::vector<std::string>{"8"});
}

TEST_F(DateEntryBusy, ARefreshByAccountWaitsOnceAndKeepsTheWindow) {
  db.execute("Update XM Set FZ='1',FZN='吨' Where KNO='2'");
  CQzlvDoc1 doc;
  xm_test::OpenEntryByAccount(doc, db, "202603", "2");
  const auto rows = doc.m_arRows;
  ASSERT_EQ(doc.m_strAux, "吨");

  Hold();
  std::string said;
  try {
    doc.LoadRows();
  } catch (const platform::db::Error& e) {
    said = e.what();
  }
  EXPECT_EQ(said.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u) << said;
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(doc.m_arRows, rows);
  EXPECT_EQ(doc.m_strAux, "吨");
  EXPECT_EQ(doc.m_strName, "户2");

  Release();
  messages.shown.clear();
  db.execute("Update PX Set MY=70 Where KNO='2'");
  doc.LoadRows();
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Cell(doc, 0, CQzlvDoc1::kDebit), "70");
}

// A refresh of the window empties the grid before the read; when the read
// fails on the held file, a row typed into the emptied grid afterwards is
// not saved over the stored rows of the day or the month (which the grid
// no longer shows): the save is refused until a refresh reads them.
TEST_F(DateEntryBusy, ASaveAfterAFailedRefreshKeepsTheStoredRows) {
  CQzlvDoc1 byAccount;
  xm_test::OpenEntryByAccount(byAccount, db, "202603", "4");
  CQzlvDoc2 byDate;
  xm_test::OpenEntryByDate(byDate, db, "20260310");
  const std::vector<std::pair<CXmEntryDoc*, std::function<void()>>> windows{
      {&byAccount,
       [&] {
         Cell(byAccount, 0, CQzlvDoc1::kDay) = "12";
         Cell(byAccount, 0, CQzlvDoc1::kSummary) = "新";
         Cell(byAccount, 0, CQzlvDoc1::kDebit) = "5";
       }},
      {&byDate,
       [&] {
         Cell(byDate, 0, CQzlvDoc2::kAccount) = "4";
         Cell(byDate, 0, CQzlvDoc2::kDebit) = "5";
       }},
  };
  for (const auto& [doc, type] : windows) {
    Hold();
    doc->m_arRows.clear();  // as the window's refresh does
    doc->m_arRowMark.clear();
    doc->m_arScaled.clear();
    EXPECT_THROW(doc->LoadRows(), platform::db::Error);
    Release();

    doc->AppendBlankRow();
    type();
    doc->setModifiedFlag(true);
    messages.shown.clear();
    EXPECT_FALSE(doc->doFileSave());
    EXPECT_EQ(Shown(), std::vector<std::string>{kXmRowsChangedText});
    EXPECT_EQ(xm_test::Rows(db, "Select Count(*) From PX Where T='20260310'"),
              std::vector<std::string>{"8"});

    // A refresh on the free file reads the stored rows; saving works again.
    doc->LoadRows();
    messages.shown.clear();
    doc->setModifiedFlag(true);
    EXPECT_TRUE(doc->doFileSave());
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(xm_test::Rows(db, "Select Count(*) From PX Where T='20260310'"),
              std::vector<std::string>{"8"});
  }
}

}  // namespace
