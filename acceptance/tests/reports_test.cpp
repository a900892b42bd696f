// Scenario 6: a report over the ledger. The bookkeeper designs a report in
// the report module -- its size, texts, fetch formulas over the ledger's
// balances and an audit formula -- saves it in the year file and as a
// report file, reopens the file, makes and calculates its January table,
// audits it and exports it to text and to a workbook; the figures are the
// balances the test computes from what it typed.

#include <gtest/gtest.h>

#include <QApplication>

#include <fstream>
#include <iterator>

#include "acceptance/tests/acceptance_output.h"
#include "acceptance/tests/acceptance_report.h"
#include "platform/text/gbk.h"
#include "report/qz_rn_doc_model.h"

namespace {

using namespace acceptance;

std::string ReadGbkFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string utf8;
  platform::text::gbkToUtf8(bytes, utf8);
  return utf8;
}

TEST(Acceptance, ReportOverTheLedger) {
  Session s;
  const std::string folder = s.home.home() + "/Ravonel数据/报表单位";
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1));
  Frame(p)->resize(1100, 700);
  Frame(p)->show();
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1200"}, {"2", "银行存款", true, "8000"}}));

  // ---- a new report in the report module's tab, designed ----
  CQzrnTree* tree = OpenReportTab(p);
  ASSERT_NE(tree, nullptr);
  CQzrnView* view = DesignFundReport(p, tree);
  ASSERT_NE(view, nullptr);
  CQzrnDoc* doc = view->GetDocument();
  EXPECT_EQ(doc->GetCellText(0, 1, 0), "现金");
  EXPECT_EQ(doc->GetCellText(1, 0, 0), "金额");
  EXPECT_EQ(doc->GetCellText(1, 3, 1), "get(\"B2\")+get(\"B3\")");
  EXPECT_EQ(doc->GetCellText(1, 3, 2), "get(\"B4\")=get(\"B2\")+get(\"B3\")");
  QApplication::processEvents();
  Frame(p)->grab().save("/tmp/acceptance_report_formulas.png");

  // ---- saved in the year file (Ctrl+S, dialog 832) ----
  ASSERT_TRUE(SaveInYearFile(view, "资金表")) << (s.messages.shown.empty() ? "" : s.messages.shown.back().text);

  // ---- and as a report file: "表保存格式：文件", then Ctrl+S ----
  const std::string rvn = s.home.home() + "/资金表.RVN";
  ASSERT_TRUE(TakeMenuCommand(p, kQzrnCmdSaveToFile));
  bool chosen = false;
  ChooseFileInDialog(rvn, &chosen);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(chosen) << (s.messages.shown.empty() ? "" : s.messages.shown.back().text) << doc->m_bSaveToDb;
  ASSERT_TRUE(std::filesystem::exists(rvn));
  CloseActiveWindow(p);
  ASSERT_EQ(ActiveReportView(p), nullptr);
  // The tree lists the report of the year file.
  QTreeWidgetItem* report = FindItem(tree, "(1)资金表");
  ASSERT_NE(report, nullptr);

  // ---- the report file reopened ("用文件对话框打开" of the tree): texts
  // and both formula layers as typed ----
  chosen = false;
  ChooseFileInDialog(rvn, &chosen);
  ASSERT_TRUE(TreeMenuCommand(tree, kQzrnCmdOpenFile));
  ASSERT_TRUE(chosen);
  view = ActiveReportView(p);
  ASSERT_NE(view, nullptr);
  doc = view->GetDocument();
  EXPECT_EQ(doc->m_sFilePath, rvn);
  EXPECT_EQ(doc->GetCellText(0, 2, 0), "银行存款");
  EXPECT_EQ(doc->GetCellText(1, 1, 1), "xmy(\"1\",\"1\")");
  EXPECT_EQ(doc->GetCellText(1, 3, 2), "get(\"B4\")=get(\"B2\")+get(\"B3\")");
  CloseActiveWindow(p);

  // ---- its January table (Ctrl+N on the report, dialog 832), calculated
  // (F5) ----
  view = NewChildTable(p, tree, report, "一月");
  ASSERT_NE(view, nullptr);
  doc = view->GetDocument();
  ASSERT_TRUE(doc->m_bSubTable);
  ASSERT_TRUE(Calculate(view));
  // The balances at the end of January: the opening balances typed.
  EXPECT_EQ(doc->GetCellText(1, 1, 3), "1200.00");
  EXPECT_EQ(doc->GetCellText(1, 2, 3), "8000.00");
  EXPECT_EQ(doc->GetCellText(1, 3, 3), "9200.00");
  // The table keeps the report's texts.
  EXPECT_EQ(doc->GetCellText(0, 0, 0), "项目");
  EXPECT_EQ(doc->GetCellText(0, 3, 0), "合计");
  QApplication::processEvents();
  Frame(p)->grab().save("/tmp/acceptance_report_calculated.png");

  // ---- audited (F7): the check of the total holds ----
  bool audited = false;
  WhenShown<CBbAuditDlg>([&](CBbAuditDlg* dlg) {
    audited = true;
    Click(dlg, CBbAuditDlg::IDC_START);
    QTreeWidget* list = dlg->List();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "B4");
    EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), "正确!");
    dlg->grab().save("/tmp/acceptance_report_audit.png");
    Click(dlg, IDCANCEL);
  });
  QTest::keyClick(view, Qt::Key_F7);
  ASSERT_TRUE(audited);

  // ---- exported ("另存为") to text and to a workbook ----
  qztest::TempDir out;
  const std::string txt = out.file("资金表.txt");
  ASSERT_TRUE(ExportAs(p, txt));
  EXPECT_EQ(ReadGbkFile(txt), "项目\t金额\r\n现金\t1200.00\r\n银行存款\t8000.00\r\n合计\t9200.00");
  const std::string xlsx = out.file("资金表.xlsx");
  ASSERT_TRUE(ExportAs(p, xlsx));
  EXPECT_EQ(XlsxNumbers(xlsx), (std::multiset<double>{1200, 8000, 9200}));
}

}  // namespace
