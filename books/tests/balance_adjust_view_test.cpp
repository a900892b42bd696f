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

#include "books/balance_adjust_dlg.h"
#include "books/balance_adjust_install.h"
#include "books/qzlv_doc4.h"
#include "books/tests/books_fixture.h"
#include "forms/form_resources.h"
#include "foundation/paper_forms.h"
#include "foundation/tests/temp_home.h"
#include "ledger/xm_data_type.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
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
    // A parent account is refused and the dialog stays open on the code.
    QTest::keyClicks(dlg->Item<QLineEdit>(CBalanceAdjustDlg::IDC_ACCOUNT), "1");
    QTest::mouseClick(dlg->Item<QPushButton>(CBalanceAdjustDlg::IDC_CONFIRM), Qt::LeftButton);
    EXPECT_EQ(messages.shown.empty() ? "" : messages.shown.back().text,
              "指定账户不存在或非明细账户，请重输!");
    EXPECT_TRUE(dlg->isVisible());
    // The code is selected after the refusal: typing replaces it.
    QTest::keyClicks(dlg->Item<QLineEdit>(CBalanceAdjustDlg::IDC_ACCOUNT), "1-1");
    QTest::keyClicks(dlg->Item<QLineEdit>(CBalanceAdjustDlg::IDC_OTHER_BALANCE), "1030");
    QTest::mouseClick(dlg->Item<QPushButton>(CBalanceAdjustDlg::IDC_CONFIRM), Qt::LeftButton);
    if (dlg->isVisible()) {
      ADD_FAILURE() << "still open: " << (messages.shown.empty() ? "" : messages.shown.back().text);
      dlg->EndDialog(IDCANCEL);
    }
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

}  // namespace
