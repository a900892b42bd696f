// Journal entry save on a full disk: the save fails before anything is
// changed, and the message says that it failed, not that another program
// is saving (which would have the user wait and try again in vain).
#include <gtest/gtest.h>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_entry_rows.h"
#include "testsupport/file_size_limit.h"

using xm_test::Account;
using xm_test::Dump;
using xm_test::Exec;

namespace {

class EntrySaveDiskFull : public xm_test::YearFileTest {
 protected:
  EntrySaveDiskFull() : YearFileTest("xm-entry-full") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    Exec(db, {Account("1", "现金")});
  }
  static CEntryRow Row(const std::string& t, double my) {
    CEntryRow r;
    r.T = t;
    r.KNO = "1";
    r.F = 1;
    r.MY = my;
    r.CER = "0";
    r.MRY = "摘要";
    return r;
  }
};

TEST_F(EntrySaveDiskFull, TheSaveFailsAsAFailureAndChangesNothing) {
  ASSERT_TRUE(SaveEntryRows("1", "202603", {Row("20260301", 10)}, &db, true));
  const std::string before = Dump(db);
  {
    testsupport::FileSizeLimit full(512);
    EXPECT_FALSE(SaveEntryRows("1", "202603", {Row("20260302", 20)}, &db, true));
  }
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_NE(messages.shown.back().text, "有人正在存盘！");
  EXPECT_EQ(messages.shown.back().text.rfind("存盘失败，数据未作改动：", 0), 0u)
      << messages.shown.back().text;
  EXPECT_EQ(messages.shown.back().icon, platform::MsgIcon::Error);
  EXPECT_EQ(Dump(db), before);
  // With room again, the same rows are saved.
  EXPECT_TRUE(SaveEntryRows("1", "202603", {Row("20260302", 20)}, &db, true));
  EXPECT_NE(Dump(db), before);
}

}  // namespace
