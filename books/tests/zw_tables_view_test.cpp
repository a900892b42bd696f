// The account table and the balance-and-turnover table opened from the
// running program: their views, level commands, total row and printing.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QApplication>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>

#include "books/bal_query_dlg.h"
#include "books/tests/books_fixture.h"
#include "books/zw_fasheng_view.h"
#include "books/zw_subt_prn.h"
#include "books/zw_tables_install.h"
#include "forms/form_resources.h"
#include "forms/qz_doc.h"
#include "foundation/paper_forms.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_column.h"
#include "foundation/qz_number.h"
#include "foundation/qz_sys_cs.h"
#include "foundation/tests/temp_home.h"
#include "ledger/xm_data_type.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/busy_wait_counter.h"
#include "testsupport/second_window.h"
#include "testsupport/sheet_row.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_window_probe.h"

namespace {

namespace fs = std::filesystem;
using books_test::Account;
using books_test::Rec;
using qzprog::PdfText;
using qzprog::WhenShown;

class TableViews : public qzprog::ProgramTest<> {
 protected:
  void SetUp() override {
    MakeFolder("单位甲");
    {
      platform::db::Database db;
      xm_test::MakeYearFile(db, yearFile, 2026);
      xm_test::Exec(db, {Account("101", "现金"), Account("101-1", "人民币"), Account("101-2", "外币现金"),
                         Account("102", "存货"), Account("102-1", "钢材", 0, 0, "1", "吨"),
                         Account("102-2", "木材", 0, 0, "1", "方"), Account("103", "费用"),
                         Account("103-1", "工资", -1), Account("103-2", "福利", 1),
                         Account("104", "外汇"), Account("104-1", "美元户", 0, 0, "2", "0001")});
      db.execute("Update XM Set DL='1' Where KNO='103'");
      db.execute("Delete From PWR Where OPNO='102'");
      for (const char* power : {"0206", "0209"})
        db.execute(std::string("Insert Into PWR(OPNO,PWR) Values('102','") + power + "')");
      int rn = 1;
      for (const Rec& r : std::vector<Rec>{{"20260101", "", "101-1", 1, 1000},
                                           {"20260105", "0", "101-1", 1, 300},
                                           {"20260106", "0", "101-1", -1, 100},
                                           {"20260107", "0", "101-2", -1, 250},
                                           {"20260108", "0", "102-1", 1, 100, 8},
                                           {"20260109", "0", "102-2", 1, 10, 3},
                                           {"20260110", "0", "103-1", 1, 40},
                                           {"20260111", "0", "104-1", 1, 720, 100}})
        db.execute(books_test::Insert(r, rn++));
    }
    MakeApp();
    clock.time = {2026, 1, 20, 9, 0, 0, 2};
    ZwTablesRegisterFactories();
    app->m_moduleRegistrars.push_back([this] { ledger.Initialize(); });
    ASSERT_TRUE(StartProgram());
  }

  // Opens the balance-and-turnover table (entry 126) from January 1st to
  // the given end date through its query dialog, turnovers shown.
  CZwFaShengEDoc* OpenBalanceTable(const char* endMonth, const char* endDay) {
    bool asked = false;
    WhenShown<CBalQueryDlg>([&](CBalQueryDlg* dlg) {
      asked = true;
      dlg->SetDlgItemText(CBalQueryDlg::IDC_START_MONTH, "01");
      dlg->SetDlgItemText(CBalQueryDlg::IDC_START_DAY, "01");
      dlg->SetDlgItemText(CBalQueryDlg::IDC_END_MONTH, endMonth);
      dlg->SetDlgItemText(CBalQueryDlg::IDC_END_DAY, endDay);
      dlg->Item<QRadioButton>(CBalQueryDlg::IDC_TURNOVER)->click();
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    auto* doc = qobject_cast<CZwFaShengEDoc*>(ledger.OpenEntry(126, 0, {}));
    EXPECT_TRUE(asked);
    return doc;
  }

  CXmDataType ledger;
};

TEST_F(TableViews, AccountTableBrowsesAndPrints) {
  CQzDoc* opened = ledger.OpenEntry(130, 0, {});
  auto* doc = qobject_cast<CZwSubtPrnDoc*>(opened);
  ASSERT_NE(doc, nullptr) << (messages.shown.empty() ? "" : messages.shown.back().text);
  auto* view = dynamic_cast<CZwSubtPrnView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(doc->m_arRows.size(), 11u);
  view->window()->resize(1000, 600);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/qz_view130.png");

  EXPECT_TRUE(view->filePrint(57608));
  const std::string text = PdfText(app->pdf);
  // Codes and indented names in tree order; the head block and the date.
  const auto at = [&](const std::string& s) { return text.find(s); };
  ASSERT_NE(at("101-1"), std::string::npos) << text;
  EXPECT_LT(at("现金"), at("人民币"));
  EXPECT_LT(at("人民币"), at("存货"));
  EXPECT_LT(at("103-2"), at("104"));
  EXPECT_NE(at("辅 助 核 算"), std::string::npos) << text;
  EXPECT_NE(at("2026 年 01 月 20 日"), std::string::npos);
  EXPECT_NE(at("数量核算"), std::string::npos);

  // 前进 into 103 from its row, 后退 back onto it.
  view->SetCaretCell(6, 0, 0, "TEXT");
  EXPECT_FALSE(view->IsCommandEnabled(CZwSubtPrnView::kBack));
  ASSERT_TRUE(view->IsCommandEnabled(CZwSubtPrnView::kForward));
  view->onCommand(CZwSubtPrnView::kForward);
  EXPECT_EQ(doc->m_strCode, "103");
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  EXPECT_EQ(doc->m_arRows[0][4], "贷");  // the side under a multi-column parent
  view->onCommand(CZwSubtPrnView::kBack);
  EXPECT_EQ(doc->m_strCode, "");
  EXPECT_EQ(doc->m_arRows.size(), 11u);
  EXPECT_EQ(view->m_nCaretRow, 6);
  doc->onCloseDocument();
}

// While another copy of the program holds the year file, 前进 stays on in the
// menus without an error, and choosing it says the file is busy once and
// leaves the table where it was; once the file is free it goes in.
TEST_F(TableViews, AccountTableForwardOnAHeldFileSaysBusy) {
  auto* doc = qobject_cast<CZwSubtPrnDoc*>(ledger.OpenEntry(130, 0, {}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CZwSubtPrnView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  view->SetCaretCell(6, 0, 0, "TEXT");

  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(yearFile));
  int waits = 0;
  testsupport::CountBusyWaits(doc->m_pDatabase->handle(), &waits);
  messages.shown.clear();
  EXPECT_TRUE(view->IsCommandEnabled(CZwSubtPrnView::kForward));
  EXPECT_TRUE(messages.shown.empty());
  waits = 0;
  platform::Application::instance()->runGuarded([&] { view->onCommand(CZwSubtPrnView::kForward); });
  EXPECT_EQ(waits, 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u)
      << messages.shown[0].text;
  EXPECT_EQ(doc->m_strCode, "");
  EXPECT_EQ(doc->m_arRows.size(), 11u);

  other.Release();
  view->onCommand(CZwSubtPrnView::kForward);
  EXPECT_EQ(doc->m_strCode, "103");
  doc->onCloseDocument();
}

TEST_F(TableViews, BalanceTableQueryDrillAndTotals) {
  auto* doc = OpenBalanceTable("01", "31");
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CZwFaShengEView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(doc->m_nTurnover, 1);
  EXPECT_EQ(doc->m_entry.nForm, 1);  // the level-1 accounts keep no quantities
  ASSERT_EQ(doc->m_arRows.size(), 4u);
  view->window()->resize(1100, 600);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/qz_view126.png");

  // Totals: opening 1000, debit 300+100+10+40+720, credit 100+250, closing.
  const auto& totals = view->GetTotalTexts(0, static_cast<int>(doc->m_arRows.size()) - 1);
  auto total = [&](int code) { return StrToDouble(totals[static_cast<std::size_t>(doc->FindShownColumn(code))]); };
  EXPECT_DOUBLE_EQ(total(CZwFaShengEDoc::kOpenAmount), 1000);
  EXPECT_DOUBLE_EQ(total(CZwFaShengEDoc::kDebit), 1170);
  EXPECT_DOUBLE_EQ(total(CZwFaShengEDoc::kCredit), 350);
  EXPECT_DOUBLE_EQ(total(CZwFaShengEDoc::kCloseAmount), 1820);
  EXPECT_TRUE(view->filePrint(57608));
  const std::string text = PdfText(app->pdf);
  EXPECT_NE(text.find("1,820.00"), std::string::npos) << text;
  EXPECT_NE(text.find("1,170.00"), std::string::npos) << text;
  EXPECT_NE(text.find("期初余额"), std::string::npos);

  // 子目余额 into 102 (quantity sub-accounts): the quantity variant's columns.
  view->SetCaretCell(1, 0, 0, "TEXT");
  ASSERT_TRUE(view->IsCommandEnabled(CZwFaShengEView::kEnter));
  view->onCommand(CZwFaShengEView::kEnter);
  EXPECT_EQ(doc->m_strAccount, "102");
  EXPECT_EQ(doc->m_entry.nForm, 5);
  EXPECT_EQ(doc->m_template.arFormula.size(), 16u);
  EXPECT_EQ(view->m_nCaretRow, 0);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/qz_view126_qty.png");
  // 后退 comes back with the caret on 102.
  view->onCommand(CZwFaShengEView::kBack);
  EXPECT_EQ(doc->m_strAccount, "");
  EXPECT_EQ(doc->m_entry.nForm, 1);
  EXPECT_EQ(view->m_nCaretRow, 1);
  // All levels: no total row.
  view->onCommand(CZwFaShengEView::kAllLevels);
  EXPECT_EQ(doc->m_strLevel, "0");
  EXPECT_EQ(view->m_nFootFormRows, 0);
  EXPECT_TRUE(view->IsCommandChecked(CZwFaShengEView::kAllLevels));
  EXPECT_FALSE(view->IsCommandChecked(CZwFaShengEView::kNextLevel));
  EXPECT_EQ(doc->m_arRows.size(), 11u);
  view->onCommand(CZwFaShengEView::kRefresh);
  EXPECT_EQ(doc->m_arRows.size(), 11u);
  // Reopened after closing while the quantity variant was shown, the
  // parameters are found under form 0.
  view->SetCaretCell(4, 0, 0, "TEXT");
  view->onCommand(CZwFaShengEView::kEnter);
  doc->onCloseDocument();
  bool again = false;
  WhenShown<CBalQueryDlg>([&](CBalQueryDlg* dlg) {
    again = true;
    EXPECT_TRUE(dlg->Item<QRadioButton>(CBalQueryDlg::IDC_TURNOVER)->isChecked());
    EXPECT_EQ(dlg->GetDlgItemText(CBalQueryDlg::IDC_END_DAY), "31");
    dlg->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(ledger.OpenEntry(126, 0, {}), nullptr);
  EXPECT_TRUE(again);
}

// A period remembered from a year whose months follow calendar months (1 to
// 31 December 2025), proposed in a business year from 26 December 2025 to
// 25 December 2026: its start moves to 1 December 2026, and its end, which
// alone would move to 31 December 2025, runs to the year end, so the
// dialog accepts what it proposes.
TEST_F(TableViews, BalanceTablePeriodFromAnotherCalendarIsProposedInOrder) {
  xm_test::Exec(*app->GetYearDatabase(),
                {"Update SysCsTab Set CsVal='20251226' Where Cs=4 And CsN=1",
                 "Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13"});
  platform::db::Database* param = QzGetParamDatabase();
  ASSERT_NE(param, nullptr);
  CQzSysCs(param).ReplaceList(kQzRememberedTextsGroup, 126, 0,
                              {"20251201", "20251231", "", "1", "0", "1", "0", "0", "1"}, param);
  std::string proposed;
  WhenShown<CBalQueryDlg>([&](CBalQueryDlg* dlg) {
    for (int id :
         {CBalQueryDlg::IDC_START_YEAR, CBalQueryDlg::IDC_START_MONTH, CBalQueryDlg::IDC_START_DAY,
          CBalQueryDlg::IDC_END_YEAR, CBalQueryDlg::IDC_END_MONTH, CBalQueryDlg::IDC_END_DAY})
      proposed += dlg->GetDlgItemText(id) + (id == CBalQueryDlg::IDC_END_DAY ? "" : "/");
    QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);  // refused
  });
  auto* doc = qobject_cast<CZwFaShengEDoc*>(ledger.OpenEntry(126, 0, {}));
  EXPECT_EQ(proposed, "2026/12/01/2026/12/25");
  ASSERT_NE(doc, nullptr) << LastMessage();
  EXPECT_EQ(doc->m_strEndDate, "20261225");
  doc->onCloseDocument();
}

// The sums of the table read every record of the period, which on a busy
// year takes a second or more: the wait window is up from the first read of
// the records, when the table opens and when it is refreshed.
TEST_F(TableViews, BalanceTableReadsItsRecordsUnderTheWaitWindow) {
  CZwFaShengEDoc* doc = nullptr;
  {
    testsupport::RecordReads probe(app->GetYearDatabase()->handle());
    doc = OpenBalanceTable("12", "31");
    ASSERT_NE(doc, nullptr);
    EXPECT_GT(probe.reads, 0);
    EXPECT_EQ(probe.readsUnseen, 0);
  }
  auto* view = dynamic_cast<CZwFaShengEView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  testsupport::RecordReads probe(app->GetYearDatabase()->handle());
  view->onCommand(CZwFaShengEView::kRefresh);
  EXPECT_GT(probe.reads, 0);
  EXPECT_EQ(probe.readsUnseen, 0);
  EXPECT_FALSE(testsupport::WaitWindowShown());
  ASSERT_EQ(doc->m_arRows.size(), 4u);
}

// The workbook holds what the table shows: the account names in the code
// column (the name column is hidden), and in the total row the balances'
// sides with the balances as numbers without their sign.
TEST_F(TableViews, BalanceTableExportsWhatItShows) {
  app->GetYearDatabase()->execute(books_test::Insert({"20260101", "", "103-2", -1, 5000}, 9));  // credit opening
  auto* doc = OpenBalanceTable("01", "31");
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CZwFaShengEView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(doc->m_arRows.size(), 4u);
  ASSERT_LT(doc->FindShownColumn(CZwFaShengEDoc::kName), 0);
  const int code = doc->FindShownColumn(CZwFaShengEDoc::kCode);
  ASSERT_GE(code, 0);
  EXPECT_EQ(view->GetShownCellText(0, code), "现金");
  EXPECT_TRUE(view->filePrint(57608));
  const std::string text = PdfText(app->pdf);
  EXPECT_NE(text.find("4,000.00"), std::string::npos) << text;
  EXPECT_NE(text.find("3,180.00"), std::string::npos) << text;

  qztest::TempDir dir{"balance"};
  const std::string path = dir.file("余额表.xlsx");
  ASSERT_TRUE(view->ExportExcel(path)) << view->GetExportError();
  auto letter = [&](int kind) { return ExcelColumnLetters(doc->FindShownColumn(kind)); };
  // Title, head field rows, column heads, then the body.
  const int firstBody = view->m_nHeadRows + view->m_template.nTopNum + 2;
  EXPECT_EQ(qztest::sheetRow(path, firstBody)[letter(CZwFaShengEDoc::kCode)], "现金");
  EXPECT_EQ(qztest::sheetRow(path, firstBody + 3)[letter(CZwFaShengEDoc::kCode)], "外汇");
  // Opening 1000 - 5000, closing 1820 - 5000: both on the credit side.
  auto totals = qztest::sheetRow(path, firstBody + 4);
  EXPECT_EQ(totals[letter(CZwFaShengEDoc::kCode)], "合计");
  EXPECT_EQ(totals[letter(CZwFaShengEDoc::kOpenSide)], "贷");
  EXPECT_EQ(totals[letter(CZwFaShengEDoc::kOpenAmount)], "4000");
  EXPECT_EQ(totals[letter(CZwFaShengEDoc::kDebit)], "1170");
  EXPECT_EQ(totals[letter(CZwFaShengEDoc::kCredit)], "350");
  EXPECT_EQ(totals[letter(CZwFaShengEDoc::kCloseSide)], "贷");
  EXPECT_EQ(totals[letter(CZwFaShengEDoc::kCloseAmount)], "3180");

  // The sides shown for each sign; a zero balance shows none.
  struct Case {
    const char *open, *close, *openSide, *openShown, *closeSide, *closeShown;
  };
  for (const Case& c : {Case{"-1000", "-1450", "贷", "1000", "贷", "1450"},
                        Case{"0", "250.5", "", "0", "借", "250.5"}}) {
    std::vector<std::string> texts = view->GetTotalTexts(0, 3);
    auto at = [&](std::vector<std::string>& v, int kind) -> std::string& {
      return v.at(static_cast<std::size_t>(doc->FindShownColumn(kind)));
    };
    at(texts, CZwFaShengEDoc::kOpenAmount) = c.open;
    at(texts, CZwFaShengEDoc::kCloseAmount) = c.close;
    std::vector<std::string> shown = view->GetShownTotalTexts(texts);
    EXPECT_EQ(at(shown, CZwFaShengEDoc::kOpenSide), c.openSide) << c.open;
    EXPECT_EQ(at(shown, CZwFaShengEDoc::kOpenAmount), c.openShown) << c.open;
    EXPECT_EQ(at(shown, CZwFaShengEDoc::kCloseSide), c.closeSide) << c.close;
    EXPECT_EQ(at(shown, CZwFaShengEDoc::kCloseAmount), c.closeShown) << c.close;
  }
  doc->onCloseDocument();
}

// A computed column keeps its values when the rows are read again: after
// 刷新, an option toggled, 子目余额 and 后退.
TEST_F(TableViews, BalanceTableComputesAddedColumnsAfterReloads) {
  auto* doc = OpenBalanceTable("01", "31");
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(doc, nullptr);
  const int close = doc->FindShownColumn(CZwFaShengEDoc::kCloseAmount);
  ASSERT_GE(close, 0);
  CQzFormFormula twice;
  twice.Set(100, 1212, 2, 2, "两倍/NUMBER/RIGHT/12/0/#c" + std::to_string(close + 1) + "*2");
  doc->m_template.arFormula.push_back(twice);
  doc->m_template.StoreWhole();
  doc->onCloseDocument();
  app->closeAllDocuments();
  QApplication::processEvents();
  doc = OpenBalanceTable("01", "31");
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CZwFaShengEView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  const int computed = doc->FindShownColumn(0);
  ASSERT_GE(computed, 0);
  auto expectTwice = [&](const char* step) {
    ASSERT_FALSE(doc->m_arRows.empty()) << step;
    const auto& row = doc->m_arRows[0];
    EXPECT_NE(row[static_cast<std::size_t>(computed)], "") << step;
    EXPECT_DOUBLE_EQ(StrToDouble(row[static_cast<std::size_t>(computed)]),
                     2 * StrToDouble(row[static_cast<std::size_t>(close)]))
        << step;
  };
  expectTwice("opened");
  view->onCommand(CZwFaShengEView::kRefresh);
  expectTwice("刷新");
  view->onCommand(CZwFaShengEView::kInclude);
  expectTwice("toggled");
  view->SetCaretCell(0, 0, 0, "TEXT");
  ASSERT_TRUE(view->IsCommandEnabled(CZwFaShengEView::kEnter));
  view->onCommand(CZwFaShengEView::kEnter);
  ASSERT_EQ(doc->m_strAccount, "101");
  expectTwice("子目余额");
  view->onCommand(CZwFaShengEView::kBack);
  expectTwice("后退");
  doc->onCloseDocument();
}

// A table of the whole year names its months, in its head and its window.
TEST_F(TableViews, BalanceTableOfTheYearNamesItsMonths) {
  auto* doc = OpenBalanceTable("12", "31");
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CZwFaShengEView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(doc->PeriodText(), "2026年01月～12月");
  EXPECT_EQ(doc->title(), doc->m_entry.sTitle + "：2026年01月～12月");
  EXPECT_TRUE(view->filePrint(57608));
  const std::string text = PdfText(app->pdf);
  EXPECT_NE(text.find("2026年01月～12月"), std::string::npos) << text;
  view->window()->resize(1100, 600);
  QApplication::processEvents();
  view->window()->grab().save("/tmp/qz_view126_year.png");
  // One month keeps the common caption.
  doc->m_strEndDate = "20260131";
  EXPECT_EQ(doc->PeriodText(), "2026年01月");
  doc->onCloseDocument();
}

// Moving through the levels in one window of a table moves the other window
// of the same document along: all the rows, the columns of the new form and
// the total row only while one level is listed.
TEST_F(TableViews, SecondWindowsFollowTheLevelCommands) {
  auto* accounts = qobject_cast<CZwSubtPrnDoc*>(ledger.OpenEntry(130, 0, {}));
  ASSERT_NE(accounts, nullptr);
  auto* view = dynamic_cast<CZwSubtPrnView*>(accounts->firstView());
  auto* other = testsupport::OpenSecondWindow<CZwSubtPrnView>(accounts);
  ASSERT_NE(other, nullptr);
  view->SetCaretCell(6, 0, 0, "TEXT");
  view->onCommand(CZwSubtPrnView::kForward);
  ASSERT_EQ(accounts->m_arRows.size(), 2u);
  EXPECT_EQ(other->m_nBodyRows, 2);
  view->onCommand(CZwSubtPrnView::kBack);
  EXPECT_EQ(other->m_nBodyRows, 11);
  EXPECT_EQ(view->m_nCaretRow, 6);

  auto* doc = OpenBalanceTable("01", "31");
  ASSERT_NE(doc, nullptr);
  auto* first = dynamic_cast<CZwFaShengEView*>(doc->firstView());
  auto* second = testsupport::OpenSecondWindow<CZwFaShengEView>(doc);
  ASSERT_NE(second, nullptr);
  auto same = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(second->m_nBodyRows, static_cast<int>(doc->m_arRows.size()));
    EXPECT_EQ(second->m_nColumns, doc->m_nColNum);
    EXPECT_EQ(second->m_nFootFormRows, first->m_nFootFormRows);
  };
  first->SetCaretCell(1, 0, 0, "TEXT");  // 102 with its quantity accounts
  first->onCommand(CZwFaShengEView::kEnter);
  ASSERT_EQ(doc->m_strAccount, "102");
  same("子目余额");
  first->onCommand(CZwFaShengEView::kBack);
  same("后退");
  first->onCommand(CZwFaShengEView::kAllLevels);
  EXPECT_EQ(first->m_nFootFormRows, 0);
  same("所有下级账户");
}

// While another copy of the program holds the year file, a command of the
// balance table that reads the records again (刷新, an option, a level,
// 后退) says the file is busy and leaves the table as it was: its
// rows, the account shown and the options with their check marks. Once the
// file is free the command does its work.
TEST_F(TableViews, BalanceTableKeepsWhatItShowsWhileTheFileIsHeld) {
  auto* doc = OpenBalanceTable("01", "31");
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CZwFaShengEView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  view->onCommand(CZwFaShengEView::kRefresh);
  const auto shown = doc->m_arRows;
  ASSERT_EQ(shown.size(), 4u);
  const int close = doc->FindShownColumn(CZwFaShengEDoc::kCloseAmount);
  ASSERT_GE(close, 0);
  EXPECT_EQ(shown[0][static_cast<std::size_t>(close)], "950");

  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(yearFile));
  int waits = 0;
  testsupport::CountBusyWaits(doc->m_pDatabase->handle(), &waits);
  struct Step {
    const char* name;
    int command;
    int caretRow;
  };
  for (const Step& step : {Step{"刷新", CZwFaShengEView::kRefresh, 3},
                           Step{"含对方账户账簿记录", CZwFaShengEView::kInclude, 3},
                           Step{"所有下级账户", CZwFaShengEView::kAllLevels, 3},
                           Step{"去掉余额平的账户", CZwFaShengEView::kDropClosing, 3}}) {
    SCOPED_TRACE(step.name);
    view->SetCaretCell(step.caretRow, 0, 0, "TEXT");
    messages.shown.clear();
    platform::Application::instance()->runGuarded([&] { view->onCommand(step.command); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u)
        << messages.shown[0].text;
    EXPECT_EQ(doc->m_arRows, shown);
    EXPECT_EQ(view->m_nBodyRows, 4);
    EXPECT_EQ(doc->m_strAccount, "");
    EXPECT_EQ(doc->m_strLevel, "1");
    EXPECT_EQ(doc->m_nInclude, 0);
    EXPECT_EQ(doc->m_nDropClosing, 0);
    EXPECT_FALSE(view->IsCommandChecked(CZwFaShengEView::kInclude));
    EXPECT_TRUE(view->IsCommandChecked(CZwFaShengEView::kNextLevel));
  }
  other.Release();
  view->SetCaretCell(0, 0, 0, "TEXT");
  view->onCommand(CZwFaShengEView::kEnter);
  EXPECT_EQ(doc->m_strAccount, "101");
  ASSERT_EQ(doc->m_arRows.size(), 2u);

  // 后退 on a held file stays in 101.
  ASSERT_TRUE(other.Hold(yearFile));
  const auto inside = doc->m_arRows;
  messages.shown.clear();
  platform::Application::instance()->runGuarded([&] { view->onCommand(CZwFaShengEView::kBack); });
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(doc->m_strAccount, "101");
  EXPECT_EQ(doc->m_arRows, inside);
  other.Release();
  doc->onCloseDocument();
}

// The account table on a held file: 刷新 and 后退 say the file is busy and
// keep the rows and the account browsed (also the one it reopens at).
TEST_F(TableViews, AccountTableKeepsWhatItShowsWhileTheFileIsHeld) {
  auto* doc = qobject_cast<CZwSubtPrnDoc*>(ledger.OpenEntry(130, 0, {}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CZwSubtPrnView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  view->SetCaretCell(6, 0, 0, "TEXT");
  view->onCommand(CZwSubtPrnView::kForward);
  ASSERT_EQ(doc->m_strCode, "103");
  const auto shown = doc->m_arRows;
  ASSERT_EQ(shown.size(), 2u);

  testsupport::HeldFile other;
  ASSERT_TRUE(other.Hold(yearFile));
  int waits = 0;
  testsupport::CountBusyWaits(doc->m_pDatabase->handle(), &waits);
  for (int command : {CZwSubtPrnView::kRefresh, CZwSubtPrnView::kBack}) {
    SCOPED_TRACE(command);
    messages.shown.clear();
    platform::Application::instance()->runGuarded([&] { view->onCommand(command); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("数据库正被其他用户使用，请稍后再试。", 0), 0u)
        << messages.shown[0].text;
    EXPECT_EQ(doc->m_arRows, shown);
    EXPECT_EQ(view->m_nBodyRows, 2);
    EXPECT_EQ(doc->m_strCode, "103");
  }
  other.Release();
  doc->onCloseDocument();
  doc = qobject_cast<CZwSubtPrnDoc*>(ledger.OpenEntry(130, 0, {}));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_strCode, "103");
  EXPECT_EQ(doc->m_arRows, shown);
  view = dynamic_cast<CZwSubtPrnView*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  view->onCommand(CZwSubtPrnView::kBack);
  EXPECT_EQ(doc->m_strCode, "");
  EXPECT_EQ(doc->m_arRows.size(), 11u);
  doc->onCloseDocument();
}

}  // namespace
