// Logging in to a year file while another copy of the program is in the
// middle of saving into it: a current file needs no write at login, so the
// login neither waits for that save nor reports a failed upgrade.

#include <gtest/gtest.h>

#include "foundation/dao_file.h"
#include "ledger/tests/ledger_program.h"

namespace {

using xm_test::Rows;

// The other copy: its own connection, holding the file's write lock as a
// save of many entries does until it commits.
class SavingCopy {
 public:
  explicit SavingCopy(const std::string& file) {
    db_.open(file, platform::db::Sharing::Shared, platform::db::Access::ReadWrite,
             GetCurrentDbPassword());
  }
  void BeginSave() {
    db_.beginTrans();
    db_.execute(
        "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
        "'20260616','0',2,'','另一份','2',1,5,0,'4','06','102','0','0')");
  }
  void Commit() { db_.commitTrans(); }

 private:
  platform::db::Database db_;
};

TEST(XmLoginWhileAnotherCopySaves, ACurrentFileLogsInWithoutWaitingAndTheSaveCommits) {
  xm_test::EntryRun run;
  run.MakeYear({xm_test::Account("2", "现金"),
                "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
                "'20260615','0',1,'','旧的','2',1,9,0,'4','06','102','0','0')"});
  // A first login brings the file up to date, as any earlier session did.
  ASSERT_TRUE(run.Start());
  run.app->ExitInstance();
  run.app.reset();
  QzSetApp(nullptr);
  ASSERT_TRUE(run.messages.shown.empty()) << run.messages.shown.front().text;

  SavingCopy other(run.yearFile);
  other.BeginSave();
  ASSERT_TRUE(run.Start());
  for (const auto& m : run.messages.shown) ADD_FAILURE() << m.text;
  platform::db::Database* year = run.app->GetYearDatabase();
  ASSERT_NE(year, nullptr);
  // The login left no transaction open that would keep the other copy
  // from committing.
  EXPECT_EQ(year->transactionDepth(), 0);
  other.Commit();
  EXPECT_EQ(Rows(*year, "Select MRY From PX Order By RN"),
            (std::vector<std::string>{"旧的", "另一份"}));
}

}  // namespace
