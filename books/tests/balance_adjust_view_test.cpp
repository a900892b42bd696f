// The balance reconciliation table opened from the running program: dialog
// 882, the table with the marked items, its refresh and printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <utility>

#include "books/balance_adjust_dlg.h"
#include "books/balance_adjust_install.h"
#include "books/qzlv_doc4.h"
#include "books/tests/books_fixture.h"
#include "forms/form_resources.h"
#include "foundation/paper_forms.h"
#include "foundation/tests/temp_home.h"
#include "forms/qz_template_list.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/xm_data_type.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/tests/qz_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using books_test::Account;
using books_test::Rec;
using qzprog::WhenShown;

class BalanceAdjustView : public qzprog::ProgramTest<> {
 protected:
  void SetUp() override {
    MakeFolder("单位甲");
    {
      platform::db::Database db;
      xm_test::MakeYearFile(db, yearFile, 2026);
      xm_test::Exec(db, {Account("1", "银行存款"), Account("1-1", "工商银行"), Account("2", "现金")});
      db.execute("Delete From PWR Where OPNO='102'");
      db.execute("Insert Into PWR(OPNO,PWR) Values('102','0214')");
      int rn = 1;
      for (const Rec& r : std::vector<Rec>{{"20260101", "", "1-1", 1, 1000, 0, "期初"},
                                           {"20260110", "1", "1-1", 1, 50, 0, "银行收息", "", "0"},
                                           {"20260112", "1", "1-1", 1, 20, 0, "银行退款", "", "0"},
                                           {"20260111", "0", "1-1", -1, 40, 0, "开出支票"}})
        db.execute(books_test::Insert(r, rn++));
    }
    MakeApp();
    clock.time = {2026, 1, 20, 9, 0, 0, 2};
    BalanceAdjustRegisterFactories();
    app->m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    ASSERT_TRUE(StartProgram());
  }

  // Account 1-1 with the counterpart balance 1030 typed and confirmed; the
  // dialog must close.
  void ConfirmAccount11(CBalanceAdjustDlg* dlg) {
    // Typed over what the dialog proposes, as after Tab into each field.
    for (auto [id, text] : {std::pair{CBalanceAdjustDlg::IDC_ACCOUNT, "1-1"},
                            std::pair{CBalanceAdjustDlg::IDC_OTHER_BALANCE, "1030"}}) {
      dlg->Item<QLineEdit>(id)->selectAll();
      QTest::keyClicks(dlg->Item<QLineEdit>(id), text);
    }
    QTest::mouseClick(dlg->Item<QPushButton>(CBalanceAdjustDlg::IDC_CONFIRM), Qt::LeftButton);
    if (dlg->isVisible()) {
      ADD_FAILURE() << "still open: " << (messages.shown.empty() ? "" : messages.shown.back().text);
      dlg->EndDialog(IDCANCEL);
    }
  }

  CXmDataType ledger;
};

TEST_F(BalanceAdjustView, DialogRefusesThenTableOpensAndPrints) {
  bool asked = false;
  WhenShown<CBalanceAdjustDlg>([&](CBalanceAdjustDlg* dlg) {
    asked = true;
    dlg->grab().save("/tmp/qz_dlg882.png");
    // The year edits of a calendar-year file are fixed.
    EXPECT_FALSE(dlg->GetDlgItem(CBalanceAdjustDlg::IDC_START_YEAR)->isEnabled());
    EXPECT_EQ(dlg->GetDlgItemText(CBalanceAdjustDlg::IDC_END_DAY), "31");
    // A counterpart balance left half-typed is named, not read as 0.
    dlg->Item<QLineEdit>(CBalanceAdjustDlg::IDC_OTHER_BALANCE)->selectAll();
    QTest::keyClicks(dlg->Item<QLineEdit>(CBalanceAdjustDlg::IDC_OTHER_BALANCE), "-");
    QTest::mouseClick(dlg->Item<QPushButton>(CBalanceAdjustDlg::IDC_CONFIRM), Qt::LeftButton);
    EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.back().text,
              "“-”还没有输完整！请输完整后再确认，或清空该栏。");
    EXPECT_TRUE(dlg->isVisible());
    dlg->Item<QLineEdit>(CBalanceAdjustDlg::IDC_OTHER_BALANCE)->clear();
    // A parent account is refused and the dialog stays open on the code.
    QTest::keyClicks(dlg->Item<QLineEdit>(CBalanceAdjustDlg::IDC_ACCOUNT), "1");
    QTest::mouseClick(dlg->Item<QPushButton>(CBalanceAdjustDlg::IDC_CONFIRM), Qt::LeftButton);
    EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.back().text,
              "指定账户不存在或非明细账户，请重输!");
    EXPECT_TRUE(dlg->isVisible());
    // The code is selected after the refusal: typing replaces it.
    ConfirmAccount11(dlg);
  });
  auto* doc = qobject_cast<CQzlvDoc4*>(ledger.OpenEntry(129, 0, {}));
  ASSERT_TRUE(asked) << (messages.shown.empty() ? "" : messages.shown.back().text);
  ASSERT_NE(doc, nullptr) << (messages.shown.empty() ? "" : messages.shown.back().text);
  auto* view = dynamic_cast<CQzlvView4*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(doc->m_strAccount, "1-1");
  EXPECT_EQ(doc->m_strAccountName, "工商银行");
  EXPECT_EQ(doc->m_strPeriod, "2026年01月01日至2026年12月31日");
  const std::vector<std::string> remembered = {"2026", "01", "01", "2026", "12", "31", "1-1", "1030"};
  EXPECT_EQ(doc->Parameters(), remembered);
  ASSERT_EQ(doc->m_arRows.size(), 6u);
  EXPECT_EQ(doc->m_arRows[2][0], "2026.01.10");
  EXPECT_EQ(doc->m_arRows[2][4], "减：未达支出");
  EXPECT_EQ(doc->m_arRows[3][3], "2026.01.11");
  EXPECT_EQ(doc->m_arRows[5][2], "1030");
  EXPECT_EQ(doc->m_arRows[5][5], "990");
  EXPECT_EQ(view->m_nFootFormRows, 0);
  EXPECT_FALSE(view->IsCommandEnabled(43013));
  view->window()->resize(1100, 500);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/qz_view129.png");

  EXPECT_TRUE(view->filePrint(57608));
  const std::string text = qzprog::PdfText(app->pdf);
  for (const char* s : {"本账账户", "对账账户", "调节前本账户余额", "银行收息", "开出支票",
                        "调节后对方账户余额", "工商银行", "2026年01月01日至2026年12月31日"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;

  // 刷新 after another mark: the item is gone from the statement.
  doc->m_pDatabase->execute("Update PX Set CER='2' Where MRY='银行退款'");
  view->SetCaretCell(5, 0, 0, "TEXT");
  view->onCommand(CQzlvView4::kRefresh);
  EXPECT_EQ(doc->m_arRows.size(), 5u);
  EXPECT_LE(view->m_nCaretRow, 4);
  doc->onCloseDocument();

  // Cancel opens nothing; the dialog proposes the last parameters.
  WhenShown<CBalanceAdjustDlg>([&](CBalanceAdjustDlg* dlg) {
    EXPECT_EQ(dlg->GetDlgItemText(CBalanceAdjustDlg::IDC_ACCOUNT), "1-1");
    EXPECT_EQ(dlg->GetDlgItemText(CBalanceAdjustDlg::IDC_OTHER_BALANCE), "1030");
    dlg->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(ledger.OpenEntry(129, 0, {}), nullptr);
}

// A business year from 26 December 2025 to 25 December 2026: the period
// first proposed is that year, which the dialog accepts, not 01/01 to
// 12/31, whose end lies after the year end.
TEST_F(BalanceAdjustView, FirstProposalIsTheBusinessYear) {
  xm_test::Exec(*app->GetYearDatabase(),
                {"Update SysCsTab Set CsVal='20251226' Where Cs=4 And CsN=1",
                 "Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13"});
  std::string proposed;
  WhenShown<CBalanceAdjustDlg>([&](CBalanceAdjustDlg* dlg) {
    for (int id : {CBalanceAdjustDlg::IDC_START_YEAR, CBalanceAdjustDlg::IDC_START_MONTH,
                   CBalanceAdjustDlg::IDC_START_DAY, CBalanceAdjustDlg::IDC_END_YEAR,
                   CBalanceAdjustDlg::IDC_END_MONTH, CBalanceAdjustDlg::IDC_END_DAY})
      proposed += dlg->GetDlgItemText(id) + (id == CBalanceAdjustDlg::IDC_END_DAY ? "" : "/");
    ConfirmAccount11(dlg);
  });
  auto* doc = qobject_cast<CQzlvDoc4*>(ledger.OpenEntry(129, 0, {}));
  EXPECT_EQ(proposed, "2025/12/26/2026/12/25");
  ASSERT_NE(doc, nullptr) << LastMessage();
  EXPECT_EQ(doc->m_strPeriod, "2025年12月26日至2026年12月25日");
  ASSERT_EQ(doc->m_arRows.size(), 6u);
  EXPECT_EQ(doc->m_arRows[5][5], "990");
  doc->onCloseDocument();
}

// The marks typed in the entry grid are what the statement lists.
class BalanceAdjustFromEntry : public BalanceAdjustView {
 protected:
  void SetUp() override {
    XmRegisterEntryFactories();
    BalanceAdjustView::SetUp();
    // Journal entry besides the statement.
    app->GetYearDatabase()->execute("Insert Into PWR(OPNO,PWR) Values('102','0213')");
    // The records are the logged-in operator's own, so the grid lets them
    // change, and the opening row is numbered 0 as opening rows are.
    app->GetYearDatabase()->execute("Update PX Set OPNO='102'");
    app->GetYearDatabase()->execute("Update PX Set RN=0 Where CER=''");
    app->m_env.LoadRights();
    ledger.RefreshPane();  // the box enables the entries the rights allow
  }
};

TEST_F(BalanceAdjustFromEntry, MarksTypedInEntryReachTheStatementAndItsPrint) {
  auto* entry = qobject_cast<CQzlvDoc1*>(ledger.OpenEntry(120, 0, {"202601", "1-1"}));
  ASSERT_NE(entry, nullptr) << LastMessage();
  auto* grid = dynamic_cast<CQzlvView1*>(entry->firstView());
  ASSERT_NE(grid, nullptr);
  const int summary = entry->FindShownColumn(CQzlvDoc1::kSummary);
  const int mark = entry->FindShownColumn(CQzlvDoc1::kMark);
  ASSERT_GE(mark, 0);
  auto rowOf = [&](const std::string& text) {
    for (std::size_t r = 0; r < entry->m_arRows.size(); ++r)
      if (entry->m_arRows[r][static_cast<std::size_t>(summary)] == text) return static_cast<int>(r);
    return -1;
  };
  // The refund is now shown by the bank too ("2"); the cheque stays open on
  // the bank's side and the interest on ours.
  const int refund = rowOf("银行退款");
  ASSERT_GE(refund, 0);
  grid->setFocus();
  grid->SetCaretCell(refund, mark, 0, "TEXT");
  QTest::keyClick(grid, Qt::Key_Delete);
  QTest::keyClicks(grid, "2");
  grid->SetCaretCell(refund, summary, 0, "TEXT");
  EXPECT_EQ(entry->m_arRows[static_cast<std::size_t>(refund)][static_cast<std::size_t>(mark)], "2");
  ASSERT_TRUE(entry->doFileSave());
  EXPECT_EQ(xm_test::Rows(*app->GetYearDatabase(),
                          "Select Rtrim(MRY),Rtrim(CER),MK From PX Where RN>0 Order By T"),
            (std::vector<std::string>{"银行收息|1|0", "开出支票|0|4", "银行退款|2|4"}));
  entry->onCloseDocument();

  // "余额调节表" from the module box: dialog 882, then the statement.
  auto* frame = dynamic_cast<CQzMainFrm*>(app->GetMainFrame());
  ASSERT_NE(frame, nullptr);
  CQzTemplateList* list = nullptr;
  for (CQzTemplateList* l : frame->findChildren<CQzTemplateList*>())
    if (l->GetSoft() == 2) list = l;
  ASSERT_NE(list, nullptr);
  WhenShown<CBalanceAdjustDlg>([&](CBalanceAdjustDlg* dlg) {
    ConfirmAccount11(dlg);
  });
  list->SelectEntry(129, 0);
  list->OnOpenItem();
  QApplication::processEvents();
  auto views = frame->findChildren<CQzlvView4*>();
  ASSERT_FALSE(views.isEmpty()) << LastMessage();
  CQzlvView4* view = views.back();
  CQzlvDoc4* doc = view->GetDoc();
  std::vector<std::string> lines;
  for (const auto& row : doc->m_arRows) lines.push_back(row[0] + "|" + row[1] + "|" + row[2] + "|" +
                                                       row[3] + "|" + row[4] + "|" + row[5]);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "|调节前本账户余额|980||调节前对方账户余额|1030",
                       "|加：未达收入|50||加：未达收入|",
                       "2026.01.10|银行收息|50||减：未达支出|40",
                       "|减：未达支出||2026.01.11|开出支票|40",
                       "|调节后本账户余额|1030||调节后对方账户余额|990",
                   }));
  ASSERT_TRUE(view->filePrint(57608));
  const std::string text = qzprog::PdfText(app->pdf);
  for (const char* s : {"银行收息", "开出支票", "调节后本账户余额"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_EQ(text.find("银行退款"), std::string::npos) << text;
  doc->onCloseDocument();
}

}  // namespace
