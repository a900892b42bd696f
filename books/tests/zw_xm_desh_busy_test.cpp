// The account-versus-cashier check, the interest table and the balance
// table's move into an account while another copy of the program holds the
// year file whole: one wait, the file said busy once without a bare SQL
// text, and no account taken for one without sub-accounts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "books/qzlv_doc3.h"
#include "books/tests/books_fixture.h"
#include "books/zw_fasheng_doc.h"
#include "books/zw_xm_desh_doc.h"
#include "foundation/qz_app_fake.h"
#include "ledger/xm_data_type.h"
#include "ledger/zw_subt.h"
#include "platform/db/error.h"
#include "platform/services/fakes.h"
#include "testsupport/busy_wait_counter.h"

namespace {

const std::string kBusyWords = "数据库正被其他用户使用，请稍后再试。";

class BooksHeldFile : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    platform::setMessageService(&messages);
    app.yearDb = &db;
    app.year = 2026;
    books_test::CreateDoubleEntryTables(db);
    Accounts({books_test::Account("1", "银行存款"), books_test::Account("1-1", "工商银行"),
              books_test::Account("2", "现金")});
    Add({{"20260105", "0", "1-1", 1, 100, 0, "存入", "0001"}});
  }
  void TearDown() override {
    other.Release();
    platform::setMessageService(nullptr);
  }
  // Another copy holds the file whole; each time this connection meets it
  // busy counts as one usual wait (none is slept).
  void Hold() {
    ASSERT_TRUE(other.Hold(path));
    waits = 0;
    testsupport::CountBusyWaits(db.handle(), &waits);
    messages.shown.clear();
  }

  FakeQzApp app;
  ScopedQzApp scope{&app};
  platform::RecordingMessageService messages;
  testsupport::HeldFile other;
  int waits = 0;
};

TEST_F(BooksHeldFile, TheCashierCheckSaysTheFileIsBusyOnce) {
  CZwXmDeshDoc doc;
  doc.m_pDatabase = &db;
  doc.SetParameters("01", "1", "1", 1, 1, 0);
  Hold();
  doc.LoadRows();
  EXPECT_EQ(waits, 1);
  ASSERT_EQ(messages.texts().size(), 1u);
  const std::string said = messages.texts()[0];
  EXPECT_NE(said.find(kBusyWords), std::string::npos) << said;
  EXPECT_EQ(said.find("Select"), std::string::npos) << said;
  EXPECT_TRUE(doc.m_arRows.empty());
}

TEST_F(BooksHeldFile, TheInterestTableWaitsOnceForAHeldFile) {
  CQzlvDoc3 doc;
  doc.m_pDatabase = &db;
  doc.m_nSoft = 2;
  doc.MakeTitle();
  doc.m_strAccount = "1";
  doc.LoadRows();
  EXPECT_EQ(doc.m_strAccountName, "银行存款");
  Hold();
  doc.LoadRows();
  EXPECT_EQ(waits, 1);
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_EQ(messages.texts()[0].rfind(kBusyWords, 0), 0u) << messages.texts()[0];
}

TEST_F(BooksHeldFile, TheBalanceTableEntersNoAccountOfAHeldFile) {
  CZwFaShengEDoc table;
  table.m_pDatabase = &db;
  ASSERT_TRUE(table.EnterAccount("1", false));
  ASSERT_FALSE(table.EnterAccount("2", false));

  Hold();
  // Whether the command is enabled: no, quietly, after one wait.
  EXPECT_FALSE(table.EnterAccount("1", false));
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(messages.texts().empty());
  // The command itself fails as busy and keeps the account shown.
  waits = 0;
  bool busy = false;
  try {
    table.EnterAccount("1", true);
  } catch (const platform::db::Error& e) {
    busy = platform::db::isBusy(e);
  }
  EXPECT_TRUE(busy);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(messages.texts().empty());
  EXPECT_EQ(table.m_strAccount, "");
}

}  // namespace
