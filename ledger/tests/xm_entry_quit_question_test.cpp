// Closing the program with two entry windows that hold unsaved rows: the
// same question ("当前文档已发生了变化，存盘吗？") comes once for each window,
// and each time the window it is about is the one in front, so that the
// answer goes to the rows the user sees.

#include <gtest/gtest.h>

#include <QTest>

#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "ledger/xm_entry_dlg.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/main_frame.h"
#include "shell/tests/qz_program_fixture.h"

namespace xm_entry_quit_question {

using xm_test::Rows;

// The entry by date of June `day`, opened through its dialog.
CQzlvDoc2* OpenJuneDay(xm_test::EntryRun& run, const char* day) {
  qzprog::WhenShownClosing<CEntryByDateDlg>([day](CEntryByDateDlg* dlg) {
    dlg->SetDlgItemText(CEntryByDateDlg::IDC_MONTH, "6");
    dlg->SetDlgItemText(CEntryByDateDlg::IDC_DAY, day);
    qzprog::Click(dlg, CEntryByDateDlg::IDC_OPEN);
  });
  return dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
}

// The window of 10 June was opened first, that of 11 June last and is in
// front. Closing the main window asks about 10 June first: that window comes
// to the front for its question (it was shown over 11 June, and 是 saved
// 10 June's rows, not the ones in view). 取消 at the second question keeps
// the program open with 11 June's rows as typed.
TEST(EntryQuitQuestion, EachQuestionShowsOverTheWindowItIsAbout) {
  xm_test::EntryRun run;
  auto record = [](const char* day, int amount) {
    return std::string(
               "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('202606") +
           day + "','0',1,'','甲','1',1," + std::to_string(amount) + ",0,'4','06','102','0','0')";
  };
  run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                record("10", 10), record("11", 20)});
  ASSERT_TRUE(run.Start());
  platform::MainFrame* frame = run.app->mainFrame();
  ASSERT_NE(frame, nullptr);
  CQzlvDoc2* tenth = OpenJuneDay(run, "10");
  ASSERT_NE(tenth, nullptr);
  ASSERT_NO_FATAL_FAILURE(xm_test::RetypeFirstDebit(tenth, "15"));
  CQzlvDoc2* eleventh = OpenJuneDay(run, "11");
  ASSERT_NE(eleventh, nullptr);
  ASSERT_NO_FATAL_FAILURE(xm_test::RetypeFirstDebit(eleventh, "25"));
  ASSERT_EQ(frame->activeChildFrame()->activeDocument(), eleventh);

  std::vector<platform::Document*> inFront;
  run.messages.shown.clear();
  run.messages.onShow = [&](const platform::MessageRequest&) {
    platform::ChildFrame* active = frame->activeChildFrame();
    inFront.push_back(active ? active->activeDocument() : nullptr);
  };
  run.messages.queueAnswer(platform::MsgAnswer::Yes);
  run.messages.queueAnswer(platform::MsgAnswer::Cancel);
  EXPECT_FALSE(frame->close());
  run.messages.onShow = nullptr;

  ASSERT_EQ(run.messages.texts(), (std::vector<std::string>{"当前文档已发生了变化，存盘吗？",
                                                            "当前文档已发生了变化，存盘吗？"}));
  platform::db::Database check;
  ASSERT_TRUE(OpenDaoDatabase(&check, run.yearFile));
  EXPECT_EQ(Rows(check, "Select T,MY From PX Order By T"),
            (std::vector<std::string>{"20260610|15.0", "20260611|20.0"}));
  ASSERT_EQ(inFront.size(), 2u);
  EXPECT_EQ(inFront[0], tenth);
  EXPECT_EQ(inFront[1], eleventh);

  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(eleventh->isModified());
  EXPECT_EQ(
      eleventh->m_arRows[0][static_cast<std::size_t>(eleventh->FindShownColumn(CQzlvDoc2::kDebit))],
      "25");
  run.CloseWithoutSaving();
}

}  // namespace xm_entry_quit_question
