// Two windows of the entry by date, each opened through its dialog: the
// "只读打开" box chosen for one window does not change what the other may do.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "ledger/xm_entry_dlg.h"
#include "platform/framework/command.h"
#include "shell/tests/qz_program_fixture.h"

namespace {

using xm_test::Rows;

class ReadOnlyEntryWindows : public ::testing::Test {
 protected:
  xm_test::EntryRun run;

  void TearDown() override {
    if (run.app) run.CloseWithoutSaving();
  }
  void Start() {
    run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                  "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                  "Values('20260610','0',1,'','甲','1',1,10,0,'4','06','102','0','0')"});
    ASSERT_TRUE(run.Start());
  }
  // The entry by date of June `day`, opened through its dialog with the
  // read-only box as given.
  CQzlvDoc2* OpenDay(const char* day, bool readOnly) {
    qzprog::WhenShownClosing<CEntryByDateDlg>([day, readOnly](CEntryByDateDlg* dlg) {
      dlg->SetDlgItemText(CEntryByDateDlg::IDC_MONTH, "6");
      dlg->SetDlgItemText(CEntryByDateDlg::IDC_DAY, day);
      dlg->Item<QCheckBox>(CEntryByDateDlg::IDC_READ_ONLY)->setChecked(readOnly);
      qzprog::Click(dlg, CEntryByDateDlg::IDC_OPEN);
    });
    return dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  }
  std::vector<std::string> Stored() {
    platform::db::Database check;
    EXPECT_TRUE(OpenDaoDatabase(&check, run.yearFile));
    return Rows(check, "Select T,MY From PX Order By T,RN");
  }
};

// An amount changed in the window of 10 June; another day is then opened
// read-only to look at it. Closing the first window still asks to save, and
// saves (it was taken for read-only too and closed without a word, losing
// the change).
TEST_F(ReadOnlyEntryWindows, ADayOpenedReadOnlyLeavesTheOtherWindowWritable) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CQzlvDoc2* first = OpenDay("10", false);
  ASSERT_NE(first, nullptr);
  ASSERT_FALSE(first->m_bReadOnly);
  ASSERT_NO_FATAL_FAILURE(xm_test::RetypeFirstDebit(first, "15"));
  CQzlvDoc2* second = OpenDay("11", true);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->m_bReadOnly);

  run.messages.shown.clear();
  run.messages.queueAnswer(platform::MsgAnswer::Yes);
  EXPECT_TRUE(first->saveModified());
  ASSERT_EQ(run.messages.shown.size(), 1u);
  EXPECT_EQ(run.messages.shown[0].text, "当前文档已发生了变化，存盘吗？");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"20260610|15.0"}));
  // The read-only window stays read-only.
  EXPECT_TRUE(second->UpdateReadOnly());
}

// The other way round: a window opened read-only does not become writable
// because a later window of another day was opened for writing.
TEST_F(ReadOnlyEntryWindows, ADayOpenedForWritingLeavesTheReadOnlyWindowReadOnly) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CQzlvDoc2* first = OpenDay("10", true);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->m_bReadOnly);
  CQzlvDoc2* second = OpenDay("11", false);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->m_bReadOnly);

  run.messages.shown.clear();
  EXPECT_TRUE(first->UpdateReadOnly());
  EXPECT_FALSE(dynamic_cast<CQzlvView2*>(first->firstView())
                   ->IsContextCommandEnabled(platform::cmd::FileSave));
  EXPECT_TRUE(first->doFileSave());
  ASSERT_EQ(run.messages.shown.size(), 1u);
  EXPECT_EQ(run.messages.shown[0].text, "该文档是只读的，不能存盘！");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"20260610|10.0"}));
}

}  // namespace
