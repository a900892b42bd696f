// The review mark of a ledger record follows its reconciliation mark: MK is
// "0" exactly when CER is "1" (an unreconciled counterpart item), on every
// path that writes records -- the balance reconciliation's book balance
// relies on it.
#include <gtest/gtest.h>

#include <functional>

#include "books/interest.h"
#include "books/tests/books_fixture.h"
#include "foundation/dao_file.h"
#include "foundation/qz_app_fake.h"
#include "ledger/xm_carry.h"
#include "ledger/xm_entry_rows.h"
#include "ledger/xm_open_balance.h"
#include "platform/services/fakes.h"

namespace {

using books_test::Account;
using books_test::Rec;

CEntryRow Row(const std::string& date, int f, double my, const std::string& cer) {
  CEntryRow r;
  r.T = date;
  r.KNO = "1";
  r.F = f;
  r.MY = my;
  r.CER = cer;
  r.MRY = "往来";
  return r;
}

class RecordMarks : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    platform::setMessageService(&messages);
    app.yearDb = &db;
    app.operatorNo = "102";
    app.year = 2026;
    QzSetApp(&app);
    Accounts({Account("1", "银行存款"), Account("2", "现金")});
  }
  void TearDown() override {
    QzSetApp(nullptr);
    platform::setMessageService(nullptr);
  }
  int Count(const std::string& where) {
    return DaoQueryInt(&db, "Select Count(*) From PX Where " + where);
  }

  platform::RecordingMessageService messages;
  FakeQzApp app;
};

TEST_F(RecordMarks, EveryWriterKeepsReviewMarkWithReconciliationMark) {
  // Last year's file for the carry: a reviewed record and an unreconciled
  // counterpart item, which the carry leaves out.
  platform::db::Database previous;
  xm_test::MakeYearFile(previous, dir.file("2025.lvd"), 2025);
  xm_test::Exec(previous, {Account("1", "银行存款"), Account("2", "现金"),
                           books_test::Insert({"20250301", "2", "2", 1, 300}, 1),
                           books_test::Insert({"20250302", "1", "2", 1, 99, 0, "", "", "0"}, 2),
                           books_test::Insert({"20250303", "0", "1", 1, 40}, 3)});

  struct Writer {
    const char* name;
    std::function<void()> write;
  } writers[] = {
      {"entry save",
       [&] {
         ASSERT_TRUE(SaveEntryRows("1", "202601",
                                   {Row("20260105", 1, 10, "0"), Row("20260106", 1, 20, "1"),
                                    Row("20260107", -1, 5, "2")},
                                   &db, true));
       }},
      {"opening balance", [&] { ASSERT_TRUE(COpenBalance(0).Save("1", 1, 0, 500, &db)); }},
      {"carry", [&] { CarryForwardBalances(0, &previous, &db, nullptr); }},
      {"interest posting",
       [&] { EXPECT_EQ(PostInterest(&db, "20260131", "利息", {"1"}, {"12.5"}, "PX", 1).nPosted, 1); }},
  };
  int rows = 0;
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    w.write();
    const int now = Count("1=1");
    EXPECT_GT(now, rows);
    rows = now;
    EXPECT_EQ(Count("(Coalesce(MK,'')='0') <> (Coalesce(Trim(CER),'')='1')"), 0);
  }
  // The unreconciled item is among the records, held back from the count.
  EXPECT_EQ(Count("Trim(CER)='1' And MK='0'"), 1);
  EXPECT_EQ(Count("KNO='2' And MY=300 And MK='4'"), 1);
  EXPECT_EQ(Count("MY=99"), 0);
}

}  // namespace
