// The account book refreshed while another copy of the program holds the
// year file whole (a long save, a restore), and after that copy deleted
// the account: one wait and one message, no book of other data shown as
// the account's, and a later refresh on the free file reads the book.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "books/interest.h"
#include "books/tests/books_fixture.h"
#include "books/zw_fasheng_doc.h"
#include "books/zw_sanl_doc.h"
#include "foundation/qz_app_fake.h"
#include "platform/services/fakes.h"
#include "testsupport/busy_wait_counter.h"

using books_test::Account;
using books_test::Rec;

namespace {

class ZwSanLBusy : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    platform::setMessageService(&messages);
    app.yearDb = &db;
    app.year = 2026;
    std::vector<std::string> accounts{Account("1002", "银行存款")};
    std::vector<Rec> recs;
    for (int i = 1; i <= 6; ++i) {
      const std::string code = "1002-0" + std::to_string(i);
      accounts.push_back(Account(code, "户" + std::to_string(i)));
      recs.push_back({"20260105", "0", code, 1, 100.0 * i, 0, "存入", "0001"});
      recs.push_back({"20260205", "0", code, -1, 10.0 * i, 0, "取出", "0002"});
    }
    Accounts(accounts);
    Add(recs);
  }
  void TearDown() override {
    other.Release();
    platform::setMessageService(nullptr);
  }
  // The books of `accounts`, months 01 to 12, the first one shown.
  void Open(const std::vector<std::string>& accounts, int choice) {
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 122;
    doc.MakeTitle();
    doc.m_strAccount = accounts.front();
    doc.m_arrAccounts = accounts;
    doc.m_strEndMonth = "12";
    doc.m_bOwnBook = 0;
    doc.m_nBookChoice = choice;
    doc.AcceptQuery();
    doc.LoadTemplate();
    doc.LoadRows();
    ASSERT_FALSE(doc.m_bReadFailed);
    ASSERT_GT(doc.m_arRows.size(), 1u);
  }
  // Another copy holds the file whole; each time this connection meets it
  // busy counts as one usual wait (none is slept).
  void Hold() {
    ASSERT_TRUE(other.Hold(path));
    testsupport::CountBusyWaits(db.handle(), &waits);
  }
  void Release() {
    other.Release();
    db.setBusyTimeout(platform::db::Database::kDefaultBusyTimeoutMs);
  }
  std::vector<std::string> Shown() const { return messages.texts(); }

  FakeQzApp app;
  ScopedQzApp scope{&app};
  platform::RecordingMessageService messages;
  CZwSanLDoc doc;
  testsupport::HeldFile other;
  int waits = 0;
};

TEST_F(ZwSanLBusy, AHeldFileIsWaitedForOnceAndSaidOnce) {
  // A parent's general and detail book, and a lowest-level account's book.
  for (const auto& [account, choice] :
       std::vector<std::pair<std::string, int>>{{"1002", 2}, {"1002", 1}, {"1002-03", 0}}) {
    SCOPED_TRACE(account + " " + std::to_string(choice));
    Open({account}, choice);
    const std::size_t rows = doc.m_arRows.size();
    Hold();
    waits = 0;
    messages.shown.clear();
    doc.LoadRows();
    EXPECT_EQ(waits, 1);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u) << Shown()[0];
    EXPECT_TRUE(doc.m_bReadFailed);
    EXPECT_EQ(doc.m_arRows.size(), 1u);  // one blank row, no other data

    Release();
    messages.shown.clear();
    doc.LoadRows();
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(doc.m_bReadFailed);
    EXPECT_EQ(doc.m_arRows.size(), rows);
  }
}

TEST_F(ZwSanLBusy, AnAccountDeletedElsewhereIsSaidNotShownEmpty) {
  Open({"1002-01", "1002-02"}, 0);
  // Meanwhile the second account is deleted with its records (by another
  // copy of the program: the book reads the file as it is now).
  db.execute("Delete From PX Where KNO='1002-02'");
  db.execute("Delete From XM Where KNO='1002-02'");
  messages.shown.clear();
  doc.m_nAccountIndex = 1;  // the next account's book
  doc.LoadRows();
  EXPECT_EQ(Shown(), std::vector<std::string>{"账户“1002-02”已不存在（可能已被其他用户删除）！"});
  EXPECT_TRUE(doc.m_bReadFailed);
  EXPECT_EQ(doc.m_arRows.size(), 1u);

  // The account still there reads as before.
  messages.shown.clear();
  doc.m_nAccountIndex = 0;
  doc.LoadRows();
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(doc.m_bReadFailed);
  EXPECT_GT(doc.m_arRows.size(), 1u);
}

// The balance table and the interest of the children of an account, each
// read while the file is held: one wait, and the failure is the busy file
// (said once by the command that ran it), with no bare error box before it.
TEST_F(ZwSanLBusy, BalanceTableAndInterestWaitOnce) {
  CZwFaShengEDoc table;
  table.m_pDatabase = &db;
  table.m_nSoft = 2;
  table.m_nFlag = 126;
  table.MakeTitle();
  table.m_nTurnover = 1;
  table.LoadTemplate();
  table.m_strAccount = "1002";
  table.m_strStartDate = "20260101";
  table.m_strEndDate = "20261231";
  table.LoadRows();
  const auto rows = table.m_arRows;
  ASSERT_EQ(rows.size(), 6u);
  std::vector<CInterestRow> interest;
  const std::vector<std::pair<const char*, std::function<void()>>> runs{
      {"balance table", [&] { table.LoadRows(); }},
      {"interest",
       [&] {
         ComputeInterest("1002", "20260101", "20261231", 0.1, 1, 0, 1, 0, 0, 0, interest, &db,
                         "PX");
       }},
  };
  Hold();
  for (const auto& [what, run] : runs) {
    SCOPED_TRACE(what);
    waits = 0;
    messages.shown.clear();
    std::string said;
    try {
      run();
    } catch (const platform::db::Error& e) {
      EXPECT_TRUE(platform::db::isBusy(e));
      said = e.what();
    }
    EXPECT_EQ(said.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u) << said;
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(Shown().empty());
  }
  EXPECT_EQ(table.m_arRows, rows);
  EXPECT_TRUE(interest.empty());

  Release();
  table.LoadRows();
  EXPECT_EQ(table.m_arRows, rows);
  EXPECT_EQ(
      ComputeInterest("1002", "20260101", "20261231", 0.1, 1, 0, 1, 0, 0, 0, interest, &db, "PX"),
      6);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
