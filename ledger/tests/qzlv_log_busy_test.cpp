// Journal entry (by account and by date) when the operation log cannot be
// written after the records are stored (busy in another program, a full
// disk): the save stands and is taken as done, the log's failure is said
// once, and the window is no longer marked modified.
#include <gtest/gtest.h>

#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "platform/db/error.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace entry_log_busy_test {

const std::string kLogFailed = "操作已完成，但未能写入操作日志：日志文件正被其他用户使用";

class EntryWithBusyLog : public xm_test::EntryDocTest {
 protected:
  void SetUp() override {
    EntryDocTest::SetUp();
    Exec(db, {Account("1", "现金"), Account("2", "银行")});
    app.logFailure = [] {
      throw platform::db::Error(platform::db::errc::kFileInUse, "日志文件正被其他用户使用");
    };
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& m : messages.shown) texts.push_back(m.text);
    return texts;
  }
  const std::string mine = "Select T,KNO,F,MY From PX Where RN>0 And OPNO='102' Order By RN";
};

TEST_F(EntryWithBusyLog, ByAccountTheSaveIsDoneOnceAndTheWindowIsSaved) {
  CQzlvDoc1 doc;
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  doc.m_nFlag = 120;
  doc.MakeTitle();
  ASSERT_TRUE(doc.SetParameters({"202603", "1"}));
  doc.UpdateReadOnly();
  doc.LoadRows();
  doc.AppendBlankRow();
  Cell(doc, 0, CQzlvDoc1::kDay) = "5";
  Cell(doc, 0, CQzlvDoc1::kSummary) = "收款";
  Cell(doc, 0, CQzlvDoc1::kDebit) = "400";
  doc.setModifiedFlag(true);

  EXPECT_TRUE(doc.doFileSave());
  EXPECT_EQ(Shown(), std::vector<std::string>{kLogFailed});
  EXPECT_FALSE(doc.isModified());
  EXPECT_EQ(Rows(db, mine), std::vector<std::string>{"20260305|1|1|400.0"});

  // Closing asks nothing more; a later change is saved over the stored rows
  // (no refusal as changed elsewhere, no second copy).
  std::string question;
  EXPECT_FALSE(doc.IsDataModified(&question));
  Cell(doc, 0, CQzlvDoc1::kDebit) = "450";
  doc.setModifiedFlag(true);
  messages.shown.clear();
  EXPECT_TRUE(doc.doFileSave());
  EXPECT_EQ(Shown(), std::vector<std::string>{kLogFailed});
  EXPECT_EQ(Rows(db, mine), std::vector<std::string>{"20260305|1|1|450.0"});
  EXPECT_TRUE(app.logRows.empty());
}

// By date, moving to another day saves the day first (saveModified): a save
// that stored the rows lets the move go on.
TEST_F(EntryWithBusyLog, ByDateTheSaveBeforeMovingOnIsTakenAsDone) {
  CQzlvDoc2 doc;
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  doc.m_nFlag = 121;
  doc.MakeTitle();
  doc.m_strDate = "20260310";
  doc.UpdateReadOnly();
  doc.LoadTemplate();
  doc.LoadRows();
  ASSERT_FALSE(doc.m_arRows.empty());
  Cell(doc, 0, CQzlvDoc2::kAccount) = "1";
  Cell(doc, 0, CQzlvDoc2::kDebit) = "40";
  doc.AppendBlankRow();
  Cell(doc, 1, CQzlvDoc2::kAccount) = "2";
  Cell(doc, 1, CQzlvDoc2::kCredit) = "40";
  doc.setModifiedFlag(true);

  messages.queueAnswer(platform::MsgAnswer::Yes);  // save the day's rows
  EXPECT_TRUE(doc.saveModified());
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[1], kLogFailed);
  EXPECT_FALSE(doc.isModified());
  EXPECT_EQ(Rows(db, mine), (std::vector<std::string>{"20260310|1|1|40.0", "20260310|2|-1|40.0"}));
}

}  // namespace entry_log_busy_test
