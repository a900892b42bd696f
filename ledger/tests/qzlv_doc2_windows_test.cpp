// Entry by date in two windows of one document: an account picked from the
// account list (F2) in one window shows in the other at once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>

#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "ledger/xm_account_dlg.h"
#include "platform/framework/command.h"
#include "platform/framework/main_frame.h"
#include "testsupport/second_window.h"
#include "testsupport/wait_window_probe.h"

namespace {

// Counts the paint events of one widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class DateEntryWindows : public ::testing::Test {
 protected:
  xm_test::EntryRun run;
  CQzlvDoc2* doc = nullptr;
  CQzlvView2* view = nullptr;
  CQzlvView2* other = nullptr;

  void TearDown() override {
    if (run.app) run.CloseWithoutSaving();
  }
  // Two plain accounts and a dollar account; two rows of account 1 on
  // 10 June; the entry by date of that day in two windows.
  void OpenTwoWindows() {
    run.MakeYear({"Insert Into WBT(WNO,NA,HO) Values('1','美元','')", xm_test::Account("1", "现金"),
                  xm_test::Account("2", "美元户", "0", "2", "1"), xm_test::Account("3", "银行"),
                  xm_test::Account("101", "备用金"),
                  "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                  "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                  "Values('20260610','0',1,'','甲','1',1,10,0,'4','06','102','0','0')",
                  "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                  "Values('20260610','0',2,'','乙','1',1,20,0,'4','06','102','0','0')"});
    run.DateEntryOn("20260610");
    ASSERT_TRUE(run.Start());
    doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
    ASSERT_NE(doc, nullptr);
    view = dynamic_cast<CQzlvView2*>(doc->firstView());
    other = testsupport::OpenSecondWindow<CQzlvView2>(doc);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(doc->m_entry.nForm, 0);
    // Both windows side by side, so that each one paints.
    ASSERT_NE(run.app->mainFrame(), nullptr);
    run.app->mainFrame()->onCommand(platform::cmd::WindowTileHorz);
    QApplication::processEvents();
  }
  // The account list of `on` picks `code`.
  static void PickWith(CQzlvView2* on, const char* code) {
    on->m_fnRunDialog = [code](CQzDlg& d) {
      auto& list = dynamic_cast<CQzAccountDlg&>(d);
      d.show();
      list.m_list.ClearSelection();
      list.m_list.SelectItemByText(code);
      list.OnOK();
      return d.result();
    };
  }
};

// A busy day takes a second or more to read and to look up its accounts: the
// wait window is up from the first read of the records, when the entry
// opens and when Ctrl+PageDown steps to the next day.
TEST_F(DateEntryWindows, ReadsTheDayUnderTheWaitWindow) {
  run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                "Values('20260610','0',1,'','甲','1',1,10,0,'4','06','102','0','0')",
                "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                "Values('20260611','0',1,'','乙','1',1,20,0,'4','06','102','0','0')"});
  run.DateEntryOn("20260610");
  ASSERT_TRUE(run.Start());
  {
    testsupport::RecordReads probe(run.app->GetYearDatabase()->handle());
    doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
    ASSERT_NE(doc, nullptr);
    EXPECT_GT(probe.reads, 0);
    EXPECT_EQ(probe.readsUnseen, 0);
  }
  view = dynamic_cast<CQzlvView2*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  testsupport::RecordReads probe(run.app->GetYearDatabase()->handle());
  view->setFocus();
  QTest::keyClick(view, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(doc->m_strDate, "20260611");
  EXPECT_GT(probe.reads, 0);
  EXPECT_EQ(probe.readsUnseen, 0);
  EXPECT_FALSE(testsupport::WaitWindowShown());
  ASSERT_EQ(doc->m_arRows.size(), 1u);
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc2::kAccount))],
            "1");
}

// Saving a busy day checks and writes thousands of rows: the wait window is
// up for the save's reads of the records, and gone before anything the save
// says (a refusal, the faulty rows, the rows left out) and once it ends.
TEST_F(DateEntryWindows, SavesTheDayUnderTheWaitWindow) {
  run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')"});
  run.DateEntryOn("20260610");
  ASSERT_TRUE(run.Start());
  platform::db::Database* db = run.app->GetYearDatabase();
  struct Case {
    const char* what;
    int column;             // the cell of the first row typed over
    const char* typed;      // empty: the cell is emptied
    const char* elsewhere;  // a change saved elsewhere before this save
    const char* said;       // part of the one message the save gives
    const char* stored;     // the stored amount afterwards
  } cases[] = {
      {"saved", CQzlvDoc2::kDebit, "80", "", "", "8010.0"},  // typed before the 10
      {"left out", CQzlvDoc2::kDebit, "", "", "没有金额", "<none>"},
      {"faulty", CQzlvDoc2::kAccount, "9", "", "有错", "10.0"},
      {"changed elsewhere", CQzlvDoc2::kDebit, "80", "Update PX Set MY=11", "已在别处", "11.0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    db->execute("Delete From PX");
    db->execute(
        "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
        "Values('20260610','0',1,'','甲','1',1,10,0,'4','06','102','0','0')");
    doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
    ASSERT_NE(doc, nullptr);
    view = dynamic_cast<CQzlvView2*>(doc->firstView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(doc->m_arRows.size(), 1u);
    view->setFocus();
    view->SetCaretCell(0, doc->FindShownColumn(k.column), 0, "TEXT");
    if (*k.typed)
      QTest::keyClicks(view, k.typed);
    else
      QTest::keyClick(view, Qt::Key_Delete);
    if (*k.elsewhere) db->execute(k.elsewhere);
    run.messages.shown.clear();
    bool waitUnderMessage = false;
    run.messages.onShow = [&](const platform::MessageRequest&) {
      waitUnderMessage = waitUnderMessage || testsupport::WaitWindowShown();
    };
    {
      testsupport::RecordReads probe(db->handle());
      ASSERT_TRUE(run.app->dispatchCommand(platform::cmd::FileSave));  // Ctrl+S
      if (!*k.said) {
        EXPECT_GT(probe.reads, 0);
        EXPECT_EQ(probe.readsUnseen, 0);
      }
    }
    run.messages.onShow = nullptr;
    EXPECT_FALSE(waitUnderMessage);
    EXPECT_FALSE(testsupport::WaitWindowShown());
    if (*k.said) {
      ASSERT_EQ(run.messages.shown.size(), 1u);
      EXPECT_NE(run.messages.shown[0].text.find(k.said), std::string::npos)
          << run.messages.shown[0].text;
    } else {
      EXPECT_TRUE(run.messages.shown.empty());
    }
    const std::vector<std::string> stored = xm_test::Rows(*db, "Select MY From PX");
    EXPECT_EQ(stored.empty() ? "<none>" : stored[0], k.stored);
    run.messages.queueAnswer(platform::MsgAnswer::No);
    run.app->closeAllDocuments();
    run.messages.answers.clear();
  }
  doc = nullptr;
}

// F2, Enter on an emptied account cell and a double click all pick through the
// account list; each time the other window is drawn again with the picked
// account (and, for the dollar account, laid out with the quantity columns).
TEST_F(DateEntryWindows, PickedAccountIsDrawnInTheOtherWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenTwoWindows());
  struct Case {
    const char* code;
    int row;
    enum { F2, Enter, DoubleClick } how;
  };
  for (const Case c :
       {Case{"3", 0, Case::F2}, Case{"3", 1, Case::Enter}, Case{"2", 1, Case::DoubleClick}}) {
    SCOPED_TRACE(c.code + std::string(" row ") + std::to_string(c.row));
    const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
    view->setFocus();
    view->SetCaretCell(c.row, account, 1, "TEXT");
    // Enter opens the list on an account cell without an account.
    if (c.how == Case::Enter) QTest::keyClick(view, Qt::Key_Backspace);
    QApplication::processEvents();
    PaintCounter counter;
    other->viewport()->installEventFilter(&counter);
    PickWith(view, c.code);
    if (c.how == Case::F2)
      QTest::keyClick(view, Qt::Key_F2);
    else if (c.how == Case::Enter)
      QTest::keyClick(view, Qt::Key_Return);
    else
      view->OnDoubleClick();
    QApplication::processEvents();
    other->viewport()->removeEventFilter(&counter);
    ASSERT_EQ(doc->m_arRows[static_cast<std::size_t>(c.row)]
                           [static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc2::kAccount))],
              c.code);
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(other->m_nColumns, doc->m_nColNum);
    std::string text, type;
    int a = 0, b = 0;
    other->GetCellData(c.row, doc->FindShownColumn(CQzlvDoc2::kAccount), "TEXT", text, type, a, b);
    EXPECT_EQ(text, c.code);
  }
  EXPECT_EQ(doc->m_entry.nForm, 1);
}

// The other window's caret stood at the end of a longer code when a shorter
// one was picked in the first window: a digit typed there goes after the
// picked code, not past its end.
TEST_F(DateEntryWindows, CaretOfTheOtherWindowStaysInsideThePickedCode) {
  ASSERT_NO_FATAL_FAILURE(OpenTwoWindows());
  const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
  other->setFocus();
  other->SetCaretCell(0, account, 1, "TEXT");
  QTest::keyClicks(other, "01");
  ASSERT_EQ(doc->m_arRows[0][static_cast<std::size_t>(account)], "101");
  ASSERT_EQ(other->m_nCaretPos, 3);
  view->setFocus();
  view->SetCaretCell(0, account, 0, "TEXT");
  PickWith(view, "3");
  QTest::keyClick(view, Qt::Key_F2);
  QApplication::processEvents();
  ASSERT_EQ(doc->m_arRows[0][static_cast<std::size_t>(account)], "3");
  EXPECT_EQ(other->m_nCaretPos, 1);
  other->setFocus();
  QTest::keyClicks(other, "9");
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(account)], "39");
}

}  // namespace
