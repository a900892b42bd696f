// Scenario 6, the reports of two account sets: the head office and its
// branch keep the same accounts with their own opening balances, and each
// its fund report with a calculated January table. In the branch a table
// aggregates both January tables (F8, the sources generated from the
// aggregation program); the report and that table are exported into a
// report data file and loaded into the head office's year file, where the
// loaded table shows the sums.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "acceptance/tests/acceptance_output.h"
#include "acceptance/tests/acceptance_report.h"
#include "foundation/qz_string.h"
#include "report/bb_sum_dlg.h"
#include "report_edit/bb_exchange_dlg.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace acceptance;

struct Balances {
  double cash, bank;
};

std::string LastMessage(const Session& s) { return s.messages.shown.empty() ? "" : s.messages.shown.back().text; }

TEST(Acceptance, ReportsOfTwoAccountSetsAggregatedAndExchanged) {
  Session s;
  const std::string root = s.home.home() + "/Ravonel数据";
  const std::string office = root + "/总部", branch = root + "/分部";
  const Balances officeBalances{1200, 8000}, branchBalances{300.5, 4500};
  QzProgram p(QzProgram::kWithoutDesktop);

  // ---- the head office: accounts, balances, the fund report and its
  // calculated January table ----
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, office, 1));
  Frame(p)->resize(1100, 700);
  Frame(p)->show();
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, Money(officeBalances.cash)},
                                {"2", "银行存款", true, Money(officeBalances.bank)}}));
  ASSERT_NE(FundReportWithJanuaryTable(p), nullptr) << LastMessage(s);

  // ---- the branch: a new account set through a new login, the same
  // accounts with its own balances, the same report ----
  ASSERT_TRUE(LogInToNewAccountSetByRelogin(p, s.messages, branch));
  ASSERT_EQ(p.app.GetYearDatabase()->name(), branch + "/2026.lvd");
  OpenLedgerTab(p);
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, Money(branchBalances.cash)},
                                {"2", "银行存款", true, Money(branchBalances.bank)}}));
  CQzrnTree* tree = OpenReportTab(p);
  ASSERT_NE(tree, nullptr);
  // The branch's report tree starts empty.
  EXPECT_EQ(FindItem(tree, "(1)资金表"), nullptr);
  tree = FundReportWithJanuaryTable(p);
  ASSERT_NE(tree, nullptr) << LastMessage(s);

  // ---- the aggregate table of both account sets (F8) ----
  QTreeWidgetItem* report = FindItem(tree, "(1)资金表");
  ASSERT_NE(report, nullptr);
  CQzrnView* view = NewChildTable(p, tree, report, "汇总");
  ASSERT_NE(view, nullptr);
  CQzrnDoc* doc = view->GetDocument();
  const std::string program =
      "开始\r\n  文件 lvd\r\n  账套位置 " + root + "\r\n  年度 2026\r\n  母表号 1\r\n  子表号 1\r\n结束";
  bool summed = false;
  std::string sources;
  WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
    summed = true;
    dlg->grab().save("/tmp/acceptance_839_program.png");
    dlg->SetDlgItemText(CBbSumDlg::IDC_TEXT, program);
    Click(dlg, CBbSumDlg::IDC_GENERATE);
    sources = dlg->GetDlgItemText(CBbSumDlg::IDC_TEXT);
    dlg->grab().save("/tmp/acceptance_839_sources.png");
    Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  s.messages.shown.clear();
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F8);
  ASSERT_TRUE(summed);
  // Nothing to ask or tell: every source opened, sizes alike, no text in a
  // number cell.
  for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
  // Both account sets' January tables, the folders in name order.
  EXPECT_EQ(sources, branch + "/2026.lvd\\1\\1\n" + office + "/2026.lvd\\1\\1\n");
  const Balances sum{officeBalances.cash + branchBalances.cash, officeBalances.bank + branchBalances.bank};
  const auto value = [](CQzrnDoc* d, int row) { return std::stod("0" + d->GetCellText(1, row, 3)); };
  EXPECT_DOUBLE_EQ(value(doc, 1), sum.cash);
  EXPECT_DOUBLE_EQ(value(doc, 2), sum.bank);
  EXPECT_DOUBLE_EQ(value(doc, 3), sum.cash + sum.bank);
  QApplication::processEvents();
  Frame(p)->grab().save("/tmp/acceptance_report_aggregated.png");
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(doc->isModified());
  CloseActiveWindow(p);
  // Reopened, the table remembers its program.
  view = OpenFromReportTree(p, tree, FindItem(tree, "(2)汇总"));
  ASSERT_NE(view, nullptr);
  std::string remembered;
  WhenShown<CBbSumDlg>([&](CBbSumDlg* dlg) {
    remembered = dlg->GetDlgItemText(CBbSumDlg::IDC_TEXT);
    Click(dlg, IDCANCEL);
    if (dlg->isVisible()) dlg->reject();
  });
  QTest::keyClick(view, Qt::Key_F8);
  EXPECT_EQ(remembered, StrReplaceAll(program, "\r\n", "\n"));
  CloseActiveWindow(p);

  // ---- the report and its aggregate table exported ("导出报表 ...") ----
  qztest::TempDir out;
  const std::string file = out.file("分部报表数据.bbdata");
  bool exported = false;
  WhenShown<CBbExChangeDlg>([&](CBbExChangeDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle().toStdString(), "导出报表");
    // "此表导出" (Ctrl+O) in the dialog's tree: the report, then its
    // aggregate table.
    for (const char* table : {"(1)资金表", "(2)汇总"}) {
      ClickItem(dlg->m_tree, FindItem(dlg->m_tree, table));
      QTest::keyClick(dlg->m_tree, Qt::Key_O, Qt::ControlModifier);
    }
    ASSERT_EQ(dlg->m_list->GetItemCount(), 2);
    // The report-up numbers, typed in place (Ctrl+M): the report stays
    // report 1, the aggregate table goes below it as child table 2.
    for (const auto& [row, upNo] : {std::pair{0, "1"}, std::pair{1, "1\\2"}}) {
      ClickRow(dlg->m_list, row);
      QTest::keyClick(dlg->m_list->reportView(), Qt::Key_M, Qt::ControlModifier);
      ASSERT_NE(dlg->m_list->LabelEditor(), nullptr);
      TypeInto(dlg->m_list->LabelEditor(), upNo);
      QTest::keyClick(dlg->m_list->LabelEditor(), Qt::Key_Return);
      EXPECT_EQ(dlg->m_list->GetItemText(row, 0), upNo);
    }
    TypeInto(dlg->m_editUnit, "分部");
    ChooseFileInDialog(file);
    Click(dlg, CBbExChangeDlg::IDC_BROWSE);
    EXPECT_EQ(dlg->GetDlgItemText(CBbExChangeDlg::IDC_FILE), file);
    dlg->grab().save("/tmp/acceptance_794_export.png");
    Click(dlg, IDOK);
    exported = LastMessage(s) == "已成功地将报表卸出到文件：\n\t" + file + "！";
    Click(dlg, IDCANCEL);
    if (dlg->isVisible()) dlg->reject();
  });
  ClickItem(tree, FindItem(tree, "(1)资金表"));
  ASSERT_TRUE(TreeMenuCommand(tree, kQzrnCmdExport));
  ASSERT_TRUE(exported) << LastMessage(s);
  ASSERT_TRUE(fs::exists(file));

  // ---- loaded into the head office's year file ("载入报表 ...") ----
  ASSERT_TRUE(LogInToYearFile(p, "总部", "2026"));
  ASSERT_EQ(p.app.GetYearDatabase()->name(), office + "/2026.lvd");
  tree = OpenReportTab(p);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(FindItem(tree, "(1)一月"), nullptr);
  bool loaded = false;
  WhenShown<CBbExChangeDlg>([&](CBbExChangeDlg* dlg) {
    EXPECT_EQ(dlg->windowTitle().toStdString(), "载入报表");
    ChooseFileInDialog(file);
    Click(dlg, CBbExChangeDlg::IDC_BROWSE);
    EXPECT_EQ(dlg->m_editUnit->text().toStdString(), "分部");
    EXPECT_EQ(dlg->m_list->GetItemCount(), 2);
    QApplication::processEvents();
    dlg->grab().save("/tmp/acceptance_794_load.png");
    Click(dlg, IDOK);
    loaded = LastMessage(s) == "数据载入完毕！";
    Click(dlg, IDCANCEL);
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(TreeMenuCommand(tree, kQzrnCmdLoad));
  ASSERT_TRUE(loaded) << LastMessage(s);
  // The module box's tree shows the branch's table below the report, named
  // after the branch; the head office's own January table stays.
  QTreeWidgetItem* fund = FindItem(tree, "(1)资金表");
  ASSERT_NE(fund, nullptr);
  std::vector<std::string> children;
  for (int i = 0; i < fund->childCount(); ++i) children.push_back(fund->child(i)->text(0).toStdString());
  EXPECT_EQ(children, (std::vector<std::string>{"(1)一月", "(2)分部"}));
  QApplication::processEvents();
  Frame(p)->grab().save("/tmp/acceptance_report_loaded_tree.png");

  // Opened, the loaded table shows the sums; the January table the head
  // office's own balances.
  view = OpenFromReportTree(p, tree, FindItem(tree, "(2)分部"));
  ASSERT_NE(view, nullptr);
  doc = view->GetDocument();
  EXPECT_TRUE(doc->m_bSubTable);
  EXPECT_EQ(doc->GetCellText(0, 1, 0), "现金");
  EXPECT_DOUBLE_EQ(value(doc, 1), sum.cash);
  EXPECT_DOUBLE_EQ(value(doc, 2), sum.bank);
  EXPECT_DOUBLE_EQ(value(doc, 3), sum.cash + sum.bank);
  QApplication::processEvents();
  Frame(p)->grab().save("/tmp/acceptance_report_loaded.png");
  CloseActiveWindow(p);
  view = OpenFromReportTree(p, tree, FindItem(tree, "(1)一月"));
  ASSERT_NE(view, nullptr);
  doc = view->GetDocument();
  EXPECT_DOUBLE_EQ(value(doc, 1), officeBalances.cash);
  EXPECT_DOUBLE_EQ(value(doc, 3), officeBalances.cash + officeBalances.bank);
  CloseActiveWindow(p);
}

}  // namespace
